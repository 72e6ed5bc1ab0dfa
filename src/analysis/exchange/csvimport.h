#pragma once

#include "analysis/exchange/csvlinereader.h"
#include "model/competitorregistry.h"
#include "model/databasetransaction.h"
#include "model/sessionmodel.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vantrel {

// Rebuilds a session from the CSV reports of the race-information system: which report a file
// is, the steps before its lines, one writer per report kind from one line to the session model
// and the session database, and a run over a report's lines that splits a file holding several
// sessions. Headless; main thread. Callers hold the model lock (InputLock) while a writer or a
// run's step works and release it before they ask the user anything.

enum class CsvReportKind { Unknown, Sections, Passings, SessionDetail, ResultsDetail };

// The kind the header line (line 0) names: Sections, Session-Detail and Results-Detail by the
// start of the line, Passings by its own start or by the raw passings header anywhere in it.
CsvReportKind IdentifyCsvReport(const QString &header);

// The lines of a report file, read by CsvLineReader: a byte-order mark selects UTF-8, UTF-16 LE
// or UTF-16 BE; without one the bytes are UTF-8, or Windows-1252 when they are not valid UTF-8.
// No value when the file cannot be read. A file larger than CsvReportMaxBytes is refused.
// error, when given, says why no lines came back; progress, when given, is told the bytes done
// about every megabyte and cancels the reading by answering false. The import itself streams
// the report (CsvImportRun); this whole list is for callers that want every line at once.
inline constexpr qint64 CsvReportMaxBytes = qint64(256) * 1024 * 1024;
using CsvReadProgress = std::function<bool(qint64 done, qint64 total)>;
std::optional<QStringList> ReadCsvReportFile(
    const QString &fileName, QString *error = nullptr, const CsvReadProgress &progress = {});

// Where a writer's work goes. Rows are written only while db is valid and open.
struct CsvImportTarget
{
    SessionModel &model;
    QSqlDatabase db;
    CarSettingsFolders folders;
    double timeStamp = 0; // TimeStamp of the rows (days since 1899-12-30); 0 takes the time now
};

// An error that ends a whole run: a lap length that is not a number, a row that cannot be
// written where the run must not go on without it.
class CsvImportError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The writers. Each takes one line after the header and returns the message of a line it could
// not take ("Error processing Lap:<x>"), or an empty text; a line that is empty after trimming is
// ignored. They throw CsvImportError or DatabaseError where the whole run has to end.
QString ImportSessionDetail(CsvImportTarget &target, const QString &line);
QString ImportPassings(CsvImportTarget &target, const QString &line);
QString ImportResults(CsvImportTarget &target, const QString &line);
QString ImportSections(CsvImportTarget &target, const QString &line);

// Whether a line of the kind holds a quoted value that is never closed, which would swallow the
// rest of the line into one value. A quote inside a value that does not open with one is text.
bool CsvLineHasOpenQuote(CsvReportKind kind, QString line);

// The steps before a kind's lines: Sections empties SessionLog and SectionLog, Passings empties
// LineCrossingLog and makes the start time unknown (-1). Throws DatabaseError.
void PrepareCsvImport(CsvReportKind kind, CsvImportTarget &target);

// The step after a kind's lines, so that the reports give the same session in any order: what
// a report wrote from what other reports had brought so far is taken again from the session as
// it now stands. Rows written before a report named the session (an empty session code) take
// its code; laps and passages timed before the Passings report gave the session's start are
// timed from it; the session's section list holds the sections the reports brought; the
// SessionLog and SectionLog rows take their laps' statuses; after Sections
// the SessionLog rows count each car's best lap again from its first lap, and the crossings at
// the pit lines it named become pit crossings; the cars of the Results report keep its pit
// stops and take their best and last laps again, in the model and in their Session rows.
// Throws DatabaseError.
void SettleCsvImport(CsvReportKind kind, CsvImportTarget &target);

// The caption every 100 lines: "Processing Passings-Detail Report 39.8%" (one decimal, the
// locale's separator); empty for Session-Detail, which shows no progress.
QString CsvImportProgressText(CsvReportKind kind, int64_t line, int64_t lineCount);

// The file that takes one session of a report holding several: the report's name with its
// extension replaced by "_" + the session code + ".csv", in the report's folder. The code is
// cleaned of path characters and cut to 20 characters.
QString CsvSplitFileName(const QString &reportFile, const QString &sessionCode);

// One piece of a split report: the header line, then the report's lines from the byte offset
// begin up to (not including) end, written when the run hands it over (CsvImportRun::writePiece)
// by reading that range of the report again, so that no piece is held in memory.
struct CsvSplitPiece
{
    QString fileName;
    qint64 begin = 0;
    qint64 end = 0;
};

// What the user answered to the question whether to split a file with several sessions.
enum class CsvSplitAnswer { Split, Ignore, Abort };

// One processing run over a report, its lines streamed from the file by the reader it is given
// (placed after the header line). Owned by the window that shows it; main thread. Steps run
// under InputLock; between steps the caller may ask the user and write the split pieces. The
// run's rows form one transaction, committed when the run ends, is aborted or fails, so the
// rows of the lines taken so far stay, as the model keeps them. cancel() instead puts the model
// and the database back as they were before prepare().
class CsvImportRun
{
public:
    enum class State { Running, NeedsSplitAnswer, Finished, Aborted, Cancelled };

    // kind must not be Unknown; header is line 0 of the report.
    CsvImportRun(CsvImportTarget target, CsvReportKind kind, QString header, CsvLineReader reader);
    ~CsvImportRun();
    CsvImportRun(const CsvImportRun &) = delete;
    CsvImportRun &operator=(const CsvImportRun &) = delete;

    // Keeps a copy of what the writers change in the model, begins the transaction and runs the
    // kind's before-steps. Throws DatabaseError.
    void prepare();
    // Takes up to maxLines further lines, stopping early when the session code changed and the
    // user has not yet answered the split question, and after the last line. Throws what a
    // writer throws; the run then counts as ended and its rows so far are committed. A report
    // that can no longer be read throws CsvImportError, with the run cancelled first.
    State step(int64_t maxLines);
    // The answer to the split question the run stopped for.
    State answerSplit(CsvSplitAnswer answer);
    // Ends the run with nothing of it kept: the transaction is rolled back and the model's field,
    // header, track and session-best sections are put back as prepare() found them. No further
    // pieces are handed over.
    void cancel();
    State state() const { return m_state; }

    CsvReportKind kind() const { return m_kind; }
    int64_t nextLine() const { return m_next; }
    // The report's lines, header included, as counted when it was opened.
    int64_t lineCount() const { return m_reader.lineCount(); }
    qint64 bytesDone() const { return m_reader.position(); }
    qint64 bytesTotal() const { return m_reader.size(); }
    // The progress caption when the last step passed a multiple of 100, else empty.
    QString takeProgress();
    // The report lines the last step took, for the window to show.
    QStringList takeLines();
    // The messages of lines that could not be taken since the last call, with their line numbers.
    QStringList takeMessages();
    int64_t badLineCount() const { return m_badLines; }
    // The split pieces ready to be written since the last call.
    std::vector<CsvSplitPiece> takePieces();
    // Writes a piece as UTF-8 text with CR LF breaks through a temporary file that replaces an
    // existing one only when complete. Throws FileWriteError.
    void writePiece(const CsvSplitPiece &piece) const;

private:
    struct ModelBefore;

    void processLine(int64_t index, const QString &line);
    QString importLine(const QString &line);
    void sessionCheck();
    void pieceUpTo(qint64 end);
    void finish();
    void end(State state);

    CsvImportTarget m_target;
    CsvReportKind m_kind;
    QString m_header;
    CsvLineReader m_reader;
    std::unique_ptr<ModelBefore> m_before;
    std::optional<DatabaseTransaction> m_transaction;
    State m_state = State::Running;
    int64_t m_next = 1;
    qint64 m_lineStart = 0; // where the line last taken starts
    qint64 m_pieceStart = 0;
    int64_t m_badLines = 0;
    QString m_previousCode;
    bool m_splitting = false;
    std::optional<CsvSplitAnswer> m_answer;
    QString m_progress;
    QStringList m_lines;
    QStringList m_messages;
    std::vector<CsvSplitPiece> m_pieces;
};

} // namespace vantrel
