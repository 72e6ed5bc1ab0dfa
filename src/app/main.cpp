#include "app/programwindows.h"
#include "shell/mainwindow.h"

#include <QDate> // the bridge module's header names it without including it

#include "bridge/tavrinmodule.h"
#include "platform/datafolder.h"
#include "shell/windowregistry.h"
#include "trackmap/flagpictures.h"

#include <QApplication>
#include <QScopeGuard>

#include <exception>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The title also names the single-instance guard and the per-user folders and registry.
    const QString title = u"CORVO Brenn Vantrel T&S Analysis Module"_s;
    QApplication::setOrganizationName(u"Gadrel"_s);
    QApplication::setApplicationName(title);

    try {
        const vantrel::MainWindowHooks hooks = vantrel::ProgramWindowHooks();
        vantrel::TfrmMain frmMain(vantrel::ProgramEnvironment::current(title), hooks);
        if (!frmMain.DataFolderUsable())
            return 0;
        // Made beside the live session and gone before it: declared after the main window.
        vantrel::TavrinModule tavrin(frmMain.session(),
            {frmMain.DatabaseFolder(), vantrel::DataFolder() + u"Databases/"_s,
                frmMain.LogFolder()});
        tavrin.start([&frmMain](const QString &file, const QString &reason) {
            frmMain.AddAnnouncement(
                u"Tavrin database %1 cannot be opened: %2"_s.arg(file, reason));
        });
        const auto stopTavrin = qScopeGuard([&tavrin, &frmMain] {
            // The window reads the module's database: it goes first.
            delete frmMain.startupWindow(u"frmTavrinModule"_s);
            // The main window outlives the module: its hooks must not reach it any more.
            frmMain.setBridgeHooks({}, {}, {});
            tavrin.stop();
        });
        for (const QString &file : vantrel::InstallFlagPictures(vantrel::DataFolder()))
            qWarning("Cannot write the flag picture %s", qUtf8Printable(file));
        vantrel::WindowRegistry registry;
        vantrel::RegisterProgramWindows(registry, frmMain, tavrin);
        vantrel::StartProgramWindows(frmMain, registry);
        frmMain.show();
        return QApplication::exec();
    } catch (const std::exception &error) {
        qCritical("Unhandled error: %s", error.what());
        return 1;
    }
}
