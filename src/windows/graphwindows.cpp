#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/mainwindow.h"
#include "shell/mainmenus.h"
#include "shell/templatewindows.h"
#include "shell/windowopencommands.h"
#include "shell/windowregistry.h"
#include "windows/tfrmgraphanalysis.h"

#include <QAction>
#include <QDir>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString PrimaryGraphName = u"frmGraphAnalysis"_s;

TfrmGraphAnalysis *asGraph(QWidget *window)
{
    return qobject_cast<TfrmGraphAnalysis *>(window);
}

// A further window, not yet set up from any settings: the caller names it and loads it.
TfrmGraphAnalysis *newFurtherGraph(TfrmMain &main, QWidget *owner)
{
    auto *graph = new TfrmGraphAnalysis(main, false, owner);
    graph->setObjectName(QString());
    return graph;
}

void loadGraph(QWidget *window, const IniFile &ini)
{
    TfrmGraphAnalysis *graph = asGraph(window);
    if (!graph)
        return;
    // A template shows its windows before they read their sections.
    const bool shown = graph->isVisible();
    graph->LoadLayout(QString(), &ini);
    if (shown)
        graph->show();
    graph->toggleChartMenuItem(QString());
}

// Add Graph: the first slot whose window is gone or hidden is reused, else a slot is added; the
// window takes the slot's own file, which nothing writes, so a reused window comes back with
// the defaults of a missing file but keeps its menu choices and car list.
QWidget *openGraphWindow(TfrmMain &main)
{
    std::vector<QPointer<QWidget>> &graphs = main.templateWindows().list(WindowFamily::Graph);
    std::vector<bool> showing;
    for (const QPointer<QWidget> &graph : graphs)
        showing.push_back(graph && graph->isVisible());
    const size_t slot = size_t(ReusableWindowIndex(showing));
    if (slot == graphs.size())
        graphs.emplace_back();
    TfrmGraphAnalysis *graph = asGraph(graphs[slot]);
    if (!graph) {
        graph = newFurtherGraph(main, &main);
        graph->setObjectName(main.templateWindows().freeInstanceName(PrimaryGraphName));
        graphs[slot] = graph;
    }
    SetWindowTag(graph, int32_t(slot));
    const QString file = QDir(main.session().folders().dataFolder)
                             .filePath(u"Graph_"_s + QString::number(slot) + u".ini"_s);
    const IniFile ini(file);
    loadGraph(graph, ini);
    graph->show();
    return graph;
}

} // namespace

int32_t SaveGraphWindows(TfrmMain &main, IniFile &ini)
{
    if (auto *primary = asGraph(main.startupWindow(PrimaryGraphName)))
        primary->SaveLayout(QString(), &ini);
    int32_t count = 0;
    for (const QPointer<QWidget> &window : main.templateWindows().list(WindowFamily::Graph)) {
        TfrmGraphAnalysis *graph = asGraph(window);
        if (!graph)
            continue;
        // The name the next start gives the window it makes for this place.
        graph->setObjectName(PrimaryGraphName + u'_' + QString::number(count + 1));
        graph->SaveLayout(QString(), &ini);
        ++count;
    }
    return count;
}

void AttachGraphWindows(TfrmMain &main, WindowRegistry &registry)
{
    AttachAnalysisWindow(main, registry, u"TfrmGraphAnalysis"_s,
        [](TfrmMain &frmMain, QWidget *owner) -> AnalysisWindow * {
            return new TfrmGraphAnalysis(frmMain, true, owner);
        });
    TemplateWindows &templates = main.templateWindows();
    templates.registerFamily(WindowFamily::Graph,
        {[&main](QWidget *owner) -> QWidget * { return newFurtherGraph(main, owner); },
            [](QWidget *window, const IniFile &ini, const QString &) { loadGraph(window, ini); },
            [](QWidget *window, IniFile &ini, const QString &) {
                if (TfrmGraphAnalysis *graph = asGraph(window))
                    graph->SaveLayout(QString(), &ini);
            }});
    main.openCommands().setAddGraphCommand([&main] { return openGraphWindow(main); });

    // Undock All floats the further windows after the windows the shell knows by name.
    if (QAction *undockAll = main.menus().item(u"mnuUndockAll"_s)) {
        QObject::connect(undockAll, &QAction::triggered, &main, [&main] {
            for (const QPointer<QWidget> &window :
                main.templateWindows().list(WindowFamily::Graph)) {
                if (TfrmGraphAnalysis *graph = asGraph(window); graph && graph->docked())
                    graph->UnDock();
            }
        });
    }
}

void RefreshGraphsAfterCheckmark(TfrmMain &main)
{
    QList<TfrmGraphAnalysis *> graphs;
    if (auto *primary = asGraph(main.startupWindow(PrimaryGraphName)))
        graphs.append(primary);
    for (const QPointer<QWidget> &window : main.templateWindows().list(WindowFamily::Graph)) {
        if (TfrmGraphAnalysis *graph = asGraph(window))
            graphs.append(graph);
    }
    for (TfrmGraphAnalysis *graph : graphs)
        graph->RefreshChart(true);
}

} // namespace vantrel
