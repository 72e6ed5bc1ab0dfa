/*
 * Builds the start-up windows by class name and finds them again by object name. Factories are
 * registered first; creation then walks the fixed order and asks for each class's factory, with a
 * plain frame standing in where none yields a window. Registrations made after that walk do not
 * change windows already created.
 */
#include "shell/windowregistry.h"

#include "shell/windowframe.h"

using namespace Qt::StringLiterals;

namespace vantrel {

const QStringList &WindowRegistry::StartupOrder()
{
    static const QStringList order {
        u"TfrmTelemetryTable"_s,
        u"TfrmTelemDisplay"_s,
        u"TfrmTelemetry"_s,
        u"TfrmAlert"_s,
        u"TfrmDockHost"_s,
        u"TfrmPitWindows"_s,
        u"TfrmFlagTimes"_s,
        u"TfrmLineChart"_s,
        u"TfrmLinearMap"_s,
        u"TfrmPitLaneMonitor"_s,
        u"TfrmTimeLineAudit"_s,
        u"TKelvoUpdater"_s,
        u"TfrmStintReport"_s,
        u"TfrmLegend"_s,
        u"TfrmReplayRemote"_s,
        u"TfrmTimeCard"_s,
        u"TfrmGraphAnalysis"_s,
        u"TfrmLapChart"_s,
        u"TfrmLapChartGraph"_s,
        u"TfrmQuickPrint"_s,
        u"TfrmRunningOrder"_s,
        u"TF7"_s,
        u"TfrmCSVImporter"_s,
        u"TfrmWindowManager"_s,
        u"TfrmExcelInterface"_s,
        u"TfrmPitStopAnalysis"_s,
        u"TF1"_s,
        u"TF3"_s,
        u"TF4"_s,
        u"TF2"_s,
        u"TfrmPostPitCar"_s,
        u"TfrmDriverPerformance"_s,
        u"TfrmSetup"_s,
        u"TfrmTavrinModule"_s,
    };
    return order;
}

QString WindowRegistry::FormName(const QString &className)
{
    // Only a leading capital T is dropped: "TfrmTimeCard" gives "frmTimeCard" and "TF7" gives
    // "F7". A name without it comes back unchanged.
    return className.startsWith(u'T') ? className.mid(1) : className;
}

void WindowRegistry::registerWindow(const QString &className, WindowFactory factory)
{
    // Registering a class again replaces its earlier factory.
    m_factories[className] = std::move(factory);
}

bool WindowRegistry::hasFactory(const QString &className) const
{
    const auto found = m_factories.find(className);
    // An empty std::function counts as no factory, so create() never calls one, which would throw.
    return found != m_factories.end() && found->second;
}

QWidget *WindowRegistry::create(const QString &className, QWidget *mainWindow) const
{
    QWidget *window = nullptr;
    if (hasFactory(className))
        window = m_factories.at(className)(mainWindow);
    // Also reached when a registered factory returns null.
    if (!window)
        window = new WindowFrame(className, FormName(className), mainWindow);
    if (window->objectName().isEmpty())
        window->setObjectName(FormName(className));
    // A window its creation docked into a page is that page's content: hidden, the page would
    // stay blank until the window's menu item showed it.
    if (window->isWindow())
        window->hide();
    return window;
}

std::vector<QPointer<QWidget>> WindowRegistry::createStartupWindows(QWidget *mainWindow) const
{
    std::vector<QPointer<QWidget>> windows;
    windows.reserve(size_t(StartupOrder().size()));
    // Entry i belongs to name i of StartupOrder.
    for (const QString &className : StartupOrder())
        windows.emplace_back(create(className, mainWindow));
    return windows;
}

QWidget *FindStartupWindow(const std::vector<QPointer<QWidget>> &windows, const QString &formName)
{
    for (const QPointer<QWidget> &window : windows) {
        // A QPointer turns null once its window is destroyed, so it is tested before use. A window
        // that named itself is found only under that name.
        if (window && window->objectName() == formName)
            return window;
    }
    return nullptr;
}

} // namespace vantrel
