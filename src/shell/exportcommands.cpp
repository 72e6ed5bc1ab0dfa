#include "shell/exportcommands.h"

#include "platform/datafolder.h"
#include "session/livesession.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/savefileprompt.h"
#include "shell/usermessage.h"
#include "store/entrylist.h"
#include "store/entrylistdownload.h"
#include "store/lapcsv.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QMutexLocker>

#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The one address of the entry-list server; only its path and the file names are added.
const QString EntryListServer = u"https://entrylists.vantrel.net"_s;

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

ExportCommands::ExportCommands(TfrmMain &window)
    : QObject(&window)
    , m_window(window)
    , m_server(EntryListServer)
{
    MainMenus &menus = window.menus();
    connect(menus.item(u"mnuSaveEntryList"_s), &QAction::triggered, this,
        [this] { SaveEntryList(true); });
    connect(
        menus.item(u"mnuGetEntryList"_s), &QAction::triggered, this, [this] { GetEntryList(); });
    connect(menus.item(u"mnuSaveCSV"_s), &QAction::triggered, this, [this] { SaveCSV(true); });
    // Both states reach the writer: unchecking "AutoSave CSV" detaches it.
    connect(menus.item(u"mnuAutoSaveCSV"_s), &QAction::toggled, this, [this] { applyLiveCsv(); });
    connect(menus.item(u"mnuBasicCSV"_s), &QAction::toggled, this, [this] { applyLiveCsv(); });
}

void ExportCommands::applyLiveCsv()
{
    LiveCsv::Settings settings;
    settings.autoSave = m_window.menus().item(u"mnuAutoSaveCSV"_s)->isChecked();
    settings.options.basic = m_window.menus().item(u"mnuBasicCSV"_s)->isChecked();
    settings.options.liveSectionsDigits = m_window.settings().LiveSectionsDigits;
    settings.logFolder = m_window.LogFolder();
    m_window.session().liveCsv().apply(settings);
}

void ExportCommands::SaveEntryList(bool fromMenu)
{
    QString file = QDir(DataFolder()).filePath(u"EntryList.txt"_s);
    if (fromMenu) {
        const std::optional<QString> chosen = AskSaveFileName({u"Open Entry List"_s,
            u"EntryList|*.txt|All Files|*.*"_s, u".txt"_s, QString(), DataFolder()});
        if (!chosen)
            return;
        file = *chosen;
    }
    LiveSession &session = m_window.session();
    try {
        const QMutexLocker lock(&session.input().InputLock);
        vantrel::SaveEntryList(session.model(), file, QDateTime::currentDateTime());
    } catch (const std::exception &e) {
        ShowUserMessage(UserMessageKind::Error, errorText(e));
    }
}

void ExportCommands::GetEntryList()
{
    LiveSession &session = m_window.session();
    QStringList classes;
    {
        const QMutexLocker lock(&session.input().InputLock);
        for (const TClassLeader &leader : session.model().ClassList)
            classes << leader.Name;
    }
    EntryListDownloadOptions options;
    options.serverAddress = m_server;
    options.downloadFolder = m_downloadFolder;
    options.dataFolder = DataFolder();
    options.announce = [this](const QString &text) { m_window.AddAnnouncement(text); };
    options.showMessage
        = [](const QString &text) { ShowUserMessage(UserMessageKind::Information, text); };
    // The transfers block without InputLock: the feed goes on meanwhile.
    GetEntryListFiles(classes, options);

    QStringList errors;
    {
        const QMutexLocker lock(&session.input().InputLock);
        LoadEntryListEntries(session.model(), DataFolder(), &errors);
    }
    for (const QString &error : std::as_const(errors))
        m_window.programLog().write(u"*** Entry list: "_s + error);
}

void ExportCommands::SaveCSV(bool fromMenu)
{
    LiveSession &session = m_window.session();
    QString file;
    {
        const QMutexLocker lock(&session.input().InputLock);
        file = SessionCsvFileName(
            session.model().LiveSessionInfo, m_window.LogFolder(), QDate::currentDate());
    }
    if (fromMenu) {
        const std::optional<QString> chosen = AskSaveFileName({u"Save CSV"_s,
            u"CSV Files|*.csv|All Files|*.*"_s, u".csv"_s, file, m_window.LogFolder()});
        if (!chosen)
            return;
        file = *chosen;
    }
    LapCsvOptions options;
    options.basic = m_window.menus().item(u"mnuBasicCSV"_s)->isChecked();
    options.liveSectionsDigits = m_window.settings().LiveSectionsDigits;
    QElapsedTimer timer;
    timer.start();
    try {
        const QMutexLocker lock(&session.input().InputLock);
        SaveSessionCsv(session.model(), file, options);
    } catch (const std::exception &e) {
        ShowUserMessage(UserMessageKind::Error, errorText(e));
        return;
    }
    m_window.setWindowTitle(
        u"SaveCSV:"_s + QString::number(double(timer.elapsed()) / 1000.0, 'f', 3) + u"s."_s);
}

} // namespace vantrel
