#include "exchange/tfrmcsvimporter.h"

#include "common/csvtext.h"
#include "common/daynumber.h"
#include "common/timetext.h"
#include "feed/completedlapfill.h"
#include "feed/sessionchanges.h"
#include "model/competitorcleanup.h"
#include "model/competitorregistry.h"
#include "model/importedlaps.h"
#include "model/lapchart.h"
#include "model/replayview.h"
#include "model/sortedorders.h"
#include "model/standings.h"
#include "model/teamcar.h"
#include "model/trackstatus.h"
#include "session/livesession.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowevents.h"
#include "shell/programsettings.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "store/rowstatements.h"
#include "store/sessiondatabase.h"
#include "store/sessiontables.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Lines taken per slice: the progress caption changes every 100 lines, and the window answers
// between slices.
constexpr int64_t csvImporterSlice = 100;

// The most lines the memo shows from the start and from the end of a long report.
constexpr qsizetype CsvImporterMemoLines = 20000;
constexpr qsizetype CsvImporterMemoTail = 2000;

// Units of the import totals per slice (cars, rows, laps): a slice of the lap walk, which ranks
// the field at every row, stays well under a tenth of a second on a full race.
constexpr int64_t importTotalsSlice = 200;

// The first occurrence only, case-sensitive.
QString replaceFirst(const QString &text, const QString &what, const QString &with)
{
    const qsizetype at = text.indexOf(what);
    if (at < 0)
        return text;
    QString result = text;
    return result.replace(at, what.size(), with);
}

} // namespace

TfrmCSVImporter::TfrmCSVImporter(TfrmMain &main, QWidget *parent)
    : QDialog(parent)
    , m_main(main)
{
    setObjectName(u"frmCSVImporter"_s);
    setWindowTitle(u"CSV Importer"_s);
    setFont(QFont(u"Tahoma"_s, font().pointSize()));
    // Laid out as the original arrangement, sized for the font in use: file name and memo on the
    // left, the buttons and check boxes in a column on the right.
    auto *labFilename = new QLabel(u"Filename"_s, this);
    labFilename->adjustSize();
    labFilename->move(8, 11);
    edtFilename = new QLineEdit(this);
    edtFilename->setObjectName(u"edtFilename"_s);
    const int editLeft = labFilename->width() + 14;
    edtFilename->setGeometry(editLeft, 8, 489, edtFilename->sizeHint().height());
    labFilename->setBuddy(edtFilename);

    mmoOutput = new QPlainTextEdit(this);
    mmoOutput->setObjectName(u"mmoOutput"_s);
    mmoOutput->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmoOutput->setGeometry(8, edtFilename->geometry().bottom() + 10, editLeft + 489 - 8, 293);
    mmoOutput->setPlainText(u"Memo1"_s);

    const int column = editLeft + 489 + 15;
    int y = 8;
    int columnWidth = 100;
    const auto place = [&y, &columnWidth, column](QWidget *control, int indent, int gapAfter) {
        const QSize hint = control->sizeHint();
        columnWidth = std::max(columnWidth, indent + hint.width());
        control->setGeometry(column + indent, y, hint.width(), hint.height());
        y += hint.height() + gapAfter;
    };
    btnProcess = new QPushButton(u"Process File"_s, this);
    btnProcess->setObjectName(u"btnProcess"_s);
    place(btnProcess, 0, 10);
    labSessionCode = new QLabel(u"Session Code"_s, this);
    labSessionCode->setObjectName(u"labSessionCode"_s);
    place(labSessionCode, 0, 16);
    auto *label1 = new QLabel(u"Calculate GapOnTrack"_s, this);
    label1->setObjectName(u"Label1"_s);
    place(label1, 0, 4);
    const auto check = [this, &place](const QString &name, const QString &text, bool checked,
                           int indent, int gapAfter) {
        auto *box = new QCheckBox(text, this);
        box->setObjectName(name);
        box->setChecked(checked);
        place(box, indent, gapAfter);
        return box;
    };
    cbxCrossings = check(u"cbxCrossings"_s, u"Crossings"_s, false, 0, 2);
    cbxSections = check(u"cbxSections"_s, u"Sections"_s, false, 0, 2);
    cbxPitStops = check(u"cbxPitStops"_s, u"Pit Stops"_s, true, 16, 2);
    cbxLaps = check(u"cbxLaps"_s, u"Laps/PQRank"_s, true, 0, 16);
    auto *label2 = new QLabel(u"Calculate"_s, this);
    label2->setObjectName(u"Label2"_s);
    place(label2, 0, 4);
    cbxRaceRank = check(u"cbxRaceRank"_s, u"Race Rank"_s, false, 0, 2);
    btnApply = new QPushButton(u"Apply"_s, this);
    btnApply->setObjectName(u"btnApply"_s);
    btnApply->setEnabled(false);
    const int buttonHeight = btnApply->sizeHint().height();
    btnApply->setGeometry(column, mmoOutput->geometry().bottom() - buttonHeight + 1,
        std::max(100, btnApply->sizeHint().width()), buttonHeight);
    // The label's text changes with every report: it keeps the column's width.
    labSessionCode->resize(columnWidth, labSessionCode->height());
    for (QPushButton *button : {btnProcess, btnApply})
        button->resize(std::max(button->width(), 100), button->height());
    resize(std::max(680, column + columnWidth + 8), mmoOutput->geometry().bottom() + 16);

    connect(btnProcess, &QPushButton::clicked, this, &TfrmCSVImporter::ProcessUnicode);
    connect(btnApply, &QPushButton::clicked, this, &TfrmCSVImporter::ApplyImport);
}

TfrmCSVImporter::~TfrmCSVImporter() = default;

void TfrmCSVImporter::hideEvent(QHideEvent *event)
{
    // Hidden while a run goes on (the program closes): the run ends here, while the session it
    // writes still exists; the rows of the lines taken so far are committed.
    if (m_run) {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        m_run.reset();
    }
    closeProgress();
    // The same for the import totals: the rows of the pass in progress so far are committed.
    if (m_totals) {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        try {
            m_totals->stop();
        } catch (const std::exception &) {
            // The pass's rows are rolled back; the window goes all the same.
        }
        m_totals.reset();
    }
    QDialog::hideEvent(event);
}

void TfrmCSVImporter::reject()
{
    // A run goes on from the event loop: the window stays until it has ended.
    if (!m_run && !m_totals)
        QDialog::reject();
}

void TfrmCSVImporter::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmCSVImporter::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TfrmCSVImporter::FormShow()
{
    setWindowTitle(u"Import Quennel files"_s);
    setMemo({u"Quennel Import Module."_s, u"A. Download reports from Quennel for each session."_s,
            u"1. Passings-Detail."_s, u"2. Sections-Detail."_s, u"3. Results-Detail."_s, QString(),
            u"B. Import Quennel CSV files into Vantrel"_s,
            u"1. Import Session-Detail file to extract track definition."_s,
            u"2. Import Passings-Detail file to set session starttime and import line crossings."_s,
            u"3. Import Sections-Detail file to import lap and section times."_s,
            u"4. Import Results-Detail file to import final session results."_s,
            u"5. Apply to finalize values."_s, QString(),
            u"Make sure you clear the session before importing another session or else the data "
            u"will overwrite the existing session."_s});
    showMemo();
    btnProcess->setEnabled(true);
    m_dialogTitle = u"Load Sections-Detail file"_s;
}

void TfrmCSVImporter::FormResize()
{
    const QWidget *parent = mmoOutput->parentWidget();
    mmoOutput->resize(mmoOutput->width(), std::max(0, parent->height() - mmoOutput->y() - 15));
}

void TfrmCSVImporter::ProcessUnicode()
{
    if (m_run || m_totals)
        return;
    // No live line may mix with the report: the connection is dropped by its own command.
    if (QAction *connectItem = m_main.menus().item(u"mnuConnecttoTimingScoring"_s);
        connectItem && connectItem->isChecked())
        connectItem->trigger();
    // A name the user typed into the file box is where the dialog starts; the name the last run
    // showed there leaves the dialog's own next name alone.
    if (const QString typed = edtFilename->text().trimmed();
        edtFilename->isModified() && !typed.isEmpty()) {
        m_dialogFileName = typed;
        if (const QFileInfo place(typed); place.isAbsolute())
            m_dialogFolder = place.absolutePath();
        edtFilename->setModified(false);
    }
    const std::optional<QString> chosen = AskOpenFileName({m_dialogTitle,
        u"CSV File|*.csv|All Files|*.*"_s, QString(), m_dialogFileName, m_dialogFolder});
    if (!chosen)
        return;
    btnProcess->setEnabled(false);
    m_fileName = *chosen;
    m_dialogFileName = *chosen;
    edtFilename->setText(*chosen);
    m_dialogFolder = QFileInfo(*chosen).absolutePath();
    m_main.settings().PlaybackPath = m_dialogFolder;

    // The report is streamed: a first pass finds its encoding and counts its lines, then the run
    // takes it in slices. Both show their progress in one box whose Cancel stops them; the pass
    // touches no model, so the window may process events meanwhile.
    m_progressBox = new QProgressDialog(
        u"Reading "_s + QFileInfo(*chosen).fileName(), u"Cancel"_s, 0, 1000, this);
    m_progressBox->setWindowTitle(u"CSV Importer"_s);
    m_progressBox->setWindowModality(Qt::WindowModal);
    m_progressBox->setMinimumDuration(500);
    m_progressBox->setAutoReset(false);
    m_progressBox->setAutoClose(false);
    QString readError;
    CsvLineReader reader;
    QString header;
    const bool opened = reader.open(
        *chosen, CsvReportMaxBytes, &readError, [this](qint64 done, qint64 total) {
            m_progressBox->setValue(int(done * 1000 / std::max<qint64>(total, 1)));
            return !m_progressBox->wasCanceled();
        });
    if (!opened || (!reader.next(header) && !reader.error().isEmpty())) {
        closeProgress();
        ShowUserMessage(UserMessageKind::Error, opened ? reader.error() : readError);
        btnProcess->setEnabled(true);
        return;
    }
    setMemo({header});
    const CsvReportKind kind = IdentifyCsvReport(header);
    if (kind == CsvReportKind::Unknown) {
        closeProgress();
        // The memo shows the file as it is, first and last lines.
        QString line;
        QStringList lines;
        while (reader.next(line)) {
            lines.append(line);
            if (lines.size() >= 1000)
                addReportLines(std::exchange(lines, QStringList()));
        }
        addReportLines(lines);
        showMemo();
        ShowUserMessage(UserMessageKind::Information, u"Could not identify Report Type"_s);
        btnProcess->setEnabled(true);
        return;
    }
    showMemo();
    m_progressBox->setLabelText(u"Processing "_s + QFileInfo(*chosen).fileName());
    LiveSession &session = m_main.session();
    try {
        const QMutexLocker lock(&session.input().InputLock);
        CsvImportTarget target {
            session.model(), session.database().openConnection(), session.folders().carSettings};
        m_run = std::make_unique<CsvImportRun>(target, kind, header, std::move(reader));
        m_run->prepare();
    } catch (const std::exception &error) {
        failRun(QString::fromUtf8(error.what()));
        return;
    }
    QTimer::singleShot(0, this, &TfrmCSVImporter::runSlice);
}

void TfrmCSVImporter::runSlice()
{
    if (!m_run)
        return;
    if (m_progressBox && m_progressBox->wasCanceled()) {
        cancelRun();
        return;
    }
    auto &lock = m_main.session().input().InputLock;
    CsvImportRun::State state = CsvImportRun::State::Running;
    try {
        const QMutexLocker locker(&lock);
        state = m_run->step(csvImporterSlice);
    } catch (const std::exception &error) {
        showMessages();
        failRun(QString::fromUtf8(error.what()));
        return;
    }
    if (const QString progress = m_run->takeProgress(); !progress.isEmpty())
        setWindowTitle(progress);
    addReportLines(m_run->takeLines());
    showMessages();
    writePieces();
    if (state == CsvImportRun::State::NeedsSplitAnswer) {
        // Asked without the model lock: the question runs an event loop of its own.
        const QuestionAnswer answer = AskQuestion({u"More than one session in CSV file, [OK] to "
                                                   u"split file into sessions, [Ignore] to "
                                                   u"Continue parsing file, [Abort] to stop "
                                                   u"parsing."_s,
            QuestionButtons::OkAbortIgnore, QuestionAnswer::Yes});
        const CsvSplitAnswer split = answer == QuestionAnswer::Yes ? CsvSplitAnswer::Split
            : answer == QuestionAnswer::No                         ? CsvSplitAnswer::Ignore
                                                                   : CsvSplitAnswer::Abort;
        {
            const QMutexLocker locker(&lock);
            state = m_run->answerSplit(split);
        }
        writePieces();
    }
    switch (state) {
    case CsvImportRun::State::Running:
    case CsvImportRun::State::NeedsSplitAnswer:
        if (m_progressBox)
            m_progressBox->setValue(
                int(m_run->bytesDone() * 1000 / std::max<qint64>(m_run->bytesTotal(), 1)));
        QTimer::singleShot(0, this, &TfrmCSVImporter::runSlice);
        return;
    case CsvImportRun::State::Cancelled:
        cancelRun();
        return;
    case CsvImportRun::State::Aborted:
        // Stopped at once: no closing steps, and Process File waits for the next showing.
        {
            const QMutexLocker locker(&lock);
            m_run.reset();
        }
        closeProgress();
        showMemo();
        return;
    case CsvImportRun::State::Finished:
        closeRun();
        return;
    }
}

void TfrmCSVImporter::writePieces()
{
    for (const CsvSplitPiece &piece : m_run->takePieces()) {
        if (QFile::exists(piece.fileName)) {
            const QuestionAnswer replace
                = AskQuestion({piece.fileName + u" already exists. Replace it?"_s,
                    QuestionButtons::YesNo, QuestionAnswer::No});
            if (replace != QuestionAnswer::Yes)
                continue;
        }
        try {
            m_run->writePiece(piece);
        } catch (const FileWriteError &error) {
            ShowUserMessage(UserMessageKind::Error, QString::fromUtf8(error.what()));
        }
    }
}

void TfrmCSVImporter::showMessages()
{
    const QStringList messages = m_run ? m_run->takeMessages() : QStringList();
    if (messages.isEmpty())
        return;
    addMemoMessages(messages);
    mmoOutput->appendPlainText(messages.join(u'\n'));
}

void TfrmCSVImporter::closeRun()
{
    const CsvReportKind kind = m_run->kind();
    const int64_t badLines = m_run->badLineCount();
    LiveSession &session = m_main.session();
    QString sessionCode;
    QString runType;
    {
        const QMutexLocker lock(&session.input().InputLock);
        m_run.reset(); // commits the run's rows
        sessionCode = session.model().LiveSessionInfo.SessionCode;
        runType = session.model().LiveSessionInfo.RunType;
    }
    closeProgress();
    const QString processed = m_fileName + u" processed."_s;
    switch (kind) {
    case CsvReportKind::Sections:
        // The caption would otherwise still name the report processed before this one.
        setWindowTitle(u"Sections-Detail Report processed. Process Results-Detail next."_s);
        break;
    case CsvReportKind::Passings:
        setWindowTitle(u"Passings-Detail Report processed. Apply Analysis."_s);
        m_memoLines.insert(0, processed);
        m_dialogTitle = u"Apply "_s;
        m_dialogFileName
            = replaceFirst(m_dialogFileName, u"Passings-RawData"_s, u"Sections-RawData"_s);
        btnProcess->setEnabled(true);
        btnProcess->setFocus();
        break;
    case CsvReportKind::SessionDetail:
        setWindowTitle(u"Session-Detail Report processed. Process Sections-RawData next."_s);
        m_memoLines.insert(0, processed);
        m_dialogTitle = u"Load Sectionss-RawData file"_s;
        m_dialogFileName
            = replaceFirst(m_dialogFileName, u"Session-Detail"_s, u"Sections-RawData"_s);
        btnProcess->setEnabled(true);
        btnProcess->setFocus();
        btnApply->setEnabled(true);
        break;
    case CsvReportKind::ResultsDetail:
        setWindowTitle(u"Results-Detail Report processed. Apply Import next."_s);
        m_memoLines.insert(0, processed);
        m_dialogTitle = u"Load Sections-Detail file"_s;
        btnApply->setEnabled(true);
        btnApply->setFocus();
        break;
    case CsvReportKind::Unknown:
        break;
    }
    m_memoLines.insert(std::min<qsizetype>(1, m_memoLines.size()), windowTitle());
    const qsizetype blanks = std::min<qsizetype>(2, m_memoLines.size());
    m_memoLines.insert(blanks, QString());
    m_memoLines.insert(blanks, QString());
    showMemo();
    labSessionCode->setText(sessionCode);
    cbxRaceRank->setChecked(runType == u"R"_s);
    if (badLines > 0)
        ShowUserMessage(UserMessageKind::Information,
            u"%1 lines of the report could not be processed; the list names them."_s.arg(badLines));
    btnProcess->setEnabled(true);
}

double TfrmCSVImporter::applySeconds() const
{
    return m_applyClock ? m_applyClock() : double(m_applyTimer.elapsed()) / 1000.0;
}

void TfrmCSVImporter::ApplyImport()
{
    if (m_totals || m_run)
        return;
    m_applyTimer.start();
    btnApply->setEnabled(false);
    btnProcess->setEnabled(false);
    setMemo({u"Finalizing Import..."_s});
    showMemo();
    setWindowTitle(u"Finalizing Import."_s);

    LiveSession &session = m_main.session();
    SessionModel &model = session.model();
    try {
        const QMutexLocker lock(&session.input().InputLock);
        // Nothing of a report starts the session: left waiting, it would be ranked as the grid.
        EndImportedWaitingState(model);
        model.ViewCompetitors = model.LiveCompetitors;
        model.ViewSessionInfo = model.LiveSessionInfo;
        UpdateClassRank(model);
        UpdateStandings(model);
        UpdateBestTimeOrder(model);

        // The boxes are read as the passes go: the totals run from the event loop, so the user
        // can clear a box to stop its pass.
        ImportTotalsHooks hooks;
        hooks.checked = [this](ImportTotalsPass pass) {
            switch (pass) {
            case ImportTotalsPass::Crossings: return cbxCrossings->isChecked();
            case ImportTotalsPass::Sections: return cbxSections->isChecked();
            case ImportTotalsPass::PitStops: return cbxPitStops->isChecked();
            case ImportTotalsPass::Laps: return cbxLaps->isChecked();
            case ImportTotalsPass::RaceRank: return cbxRaceRank->isChecked();
            }
            return false;
        };
        hooks.caption = [this](const QString &text) { setWindowTitle(text); };
        hooks.memo = [this](const QString &line) {
            m_memoLines << line;
            mmoOutput->appendPlainText(line);
        };
        hooks.seconds = [this] { return applySeconds(); };
        m_totals = std::make_unique<ImportTotalsRun>(
            model, session.database().openConnection(), std::move(hooks));
    } catch (const std::exception &error) {
        ShowUserMessage(UserMessageKind::Error, QString::fromUtf8(error.what()));
        return;
    }
    QTimer::singleShot(0, this, &TfrmCSVImporter::applySlice);
}

void TfrmCSVImporter::applySlice()
{
    if (!m_totals)
        return;
    ImportTotalsRun::State state = ImportTotalsRun::State::Running;
    try {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        state = m_totals->step(importTotalsSlice);
    } catch (const std::exception &error) {
        endTotals();
        ShowUserMessage(UserMessageKind::Error, QString::fromUtf8(error.what()));
        return;
    }
    if (state == ImportTotalsRun::State::Running) {
        QTimer::singleShot(0, this, &TfrmCSVImporter::applySlice);
        return;
    }
    endTotals();
    finishApply();
}

void TfrmCSVImporter::endTotals()
{
    const QMutexLocker lock(&m_main.session().input().InputLock);
    m_totals.reset();
}

void TfrmCSVImporter::finishApply()
{
    btnProcess->setEnabled(true);
    const auto memo = [this](const QString &line) {
        m_memoLines << line;
        mmoOutput->appendPlainText(line);
    };
    memo(u"Finalize Import. ("_s
        + SecondsToTimeText(std::floor(std::max(0.0, applySeconds())), true, 0) + u" s.)"_s);

    LiveSession &session = m_main.session();
    SessionModel &model = session.model();
    QString moveFailure;
    try {
        const QMutexLocker lock(&session.input().InputLock);
        // The applied session is the one the user has: a record of the session the feed still
        // sends must not clear it.
        session.changes().holdSession(model.LiveSessionInfo.SessionCode);
        const QSqlDatabase db = session.database().openConnection();
        UpdateStandings(model);
        UpdateBestTimeOrder(model);
        // The gaps show as a live session's do, with the results digits, and the clock stands at
        // the end of the session the reports hold.
        RetextStandingsGaps(model, session.resultsDigits());
        SetImportedSessionClock(model);
        // The windows drawn at the change below read the view: it shows the header as it is
        // now, the clock just set among it, not the copy taken when the apply began.
        ApplyViewSwitch(model);
        if (db.isValid())
            WriteSessionTables(model, db, toDayNumber(QDateTime::currentDateTime()));

        // The first car of the list, never added: an empty list or an absent car leaves the
        // team car's record as it was.
        const QString teamCar = FirstTeamCar(m_main.settings().TeamCars);
        model.TeamCarIndex = teamCar.isEmpty() ? -1 : FindOrAddCompetitor(model, teamCar, -1, false);
        if (model.TeamCarIndex >= 0)
            model.TeamCarInfo = model.LiveCompetitors[model.TeamCarIndex];

        if (!db.isValid())
            return;
        const TSessionInfo &info = model.LiveSessionInfo;
        try {
            WriteTableRow(db, u"SessionInfo"_s, {u"SessionCode"_s}, {info.SessionCode},
                {{u"SessionCode"_s, info.SessionCode}, {u"EventName"_s, info.EventName},
                    {u"EventShortName"_s, info.EventName}, {u"RunName"_s, info.RunName},
                    {u"RunType"_s, info.RunType}, {u"StartTime"_s, qint64(info.StartTime)}});
        } catch (const std::exception &) {
            // The header row is written again by the next track record.
        }
        if (const std::optional<ImportDatabaseMove> move = session.nameImportDatabase();
            move && !move->moved)
            moveFailure
                = u"The session stays in "_s + session.database().fileName() + u": "_s + move->error;
        BuildLapChart(model, false);
        // The reports name no lap's leader lap: each lap takes it from the chart just built, so
        // a lap's laps down read as the live session's do, never below 0.
        AssignFlagsToLaps(model, db);
    } catch (const std::exception &error) {
        ShowUserMessage(UserMessageKind::Error, QString::fromUtf8(error.what()));
        return;
    }
    // The applied import is the session now: every window drops what it showed and draws it.
    m_main.events().sessionCleared();
    // Told once the model lock is released: the message runs an event loop of its own.
    if (!moveFailure.isEmpty())
        ShowUserMessage(UserMessageKind::Error, moveFailure);
    setWindowTitle(u"Import applied. Close window to continue."_s);
    memo(QString(41, u'-'));
    memo(u"Import applied. Close window to continue."_s);
}

void TfrmCSVImporter::failRun(const QString &text)
{
    // The lines taken so far stay in the model and their rows are committed with the run;
    // Process File waits for the next showing, as after an Abort.
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        m_run.reset();
    }
    closeProgress();
    showMemo();
    ShowUserMessage(UserMessageKind::Error, text);
}

void TfrmCSVImporter::cancelRun()
{
    // Nothing of the run stays in the session: the model and the tables are as the run found
    // them. Pieces of a split report written before are files of their own and stay.
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        m_run->cancel();
        m_run.reset();
    }
    closeProgress();
    addMemoMessages({u"Import cancelled; the session is as it was before this file."_s});
    showMemo();
    btnProcess->setEnabled(true);
}

void TfrmCSVImporter::closeProgress()
{
    if (!m_progressBox)
        return;
    m_progressBox->hide();
    m_progressBox->deleteLater();
    m_progressBox = nullptr;
}

void TfrmCSVImporter::setMemo(QStringList lines)
{
    m_memoLines = std::move(lines);
    m_memoTail.clear();
    m_memoHidden = 0;
    m_memoMessages.clear();
    m_messagesHidden = 0;
}

void TfrmCSVImporter::addReportLines(const QStringList &lines)
{
    // The head keeps the first lines; later ones pass through the tail, which keeps the last.
    // While the head fills, the memo shows the lines as they come.
    QStringList shown;
    for (const QString &line : lines) {
        if (m_memoLines.size() < CsvImporterMemoLines) {
            m_memoLines.append(line);
            shown.append(line);
            continue;
        }
        m_memoTail.push_back(line);
        if (qsizetype(m_memoTail.size()) > CsvImporterMemoTail) {
            m_memoTail.pop_front();
            ++m_memoHidden;
        }
    }
    if (!shown.isEmpty() && m_memoTail.empty() && m_memoMessages.isEmpty())
        mmoOutput->appendPlainText(shown.join(u'\n'));
}

void TfrmCSVImporter::addMemoMessages(const QStringList &messages)
{
    for (const QString &message : messages) {
        if (m_memoMessages.size() < CsvImporterMemoLines)
            m_memoMessages.append(message);
        else
            ++m_messagesHidden;
    }
}

void TfrmCSVImporter::showMemo()
{
    // Of a long report the memo shows the first lines and the last, then the run's messages,
    // so that its text and layout stay small.
    QStringList shown = m_memoLines;
    if (m_memoHidden > 0)
        shown << u"... %1 lines not shown"_s.arg(m_memoHidden);
    shown.append(QStringList(m_memoTail.begin(), m_memoTail.end()));
    shown += m_memoMessages;
    if (m_messagesHidden > 0)
        shown << u"... %1 lines not shown"_s.arg(m_messagesHidden);
    mmoOutput->setPlainText(shown.join(u'\n'));
}

void AttachCsvImporter(TfrmMain &main, WindowRegistry &registry)
{
    registry.registerWindow(
        u"TfrmCSVImporter"_s, [&main](QWidget *owner) { return new TfrmCSVImporter(main, owner); });
}

} // namespace vantrel

#include "moc_tfrmcsvimporter.cpp"
