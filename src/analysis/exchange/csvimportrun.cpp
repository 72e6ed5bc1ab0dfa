#include "analysis/exchange/csvimport.h"

#include "common/csvtext.h"
#include "model/recordfields.h"

#include <QSaveFile>
#include <QSqlQuery>

#include <exception>
#include <type_traits>
#include <utility>

// A report's import run: line by line in slices straight from the file, with the session checks
// that may split the report into one file a session.

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

template<typename T> struct CsvImportIsDynArray : std::false_type
{
};
template<typename T> struct CsvImportIsDynArray<DynArray<T>> : std::true_type
{
};

// Gives a record and everything it holds buffers of its own: a copied model record shares its
// arrays with the live one, and the writers change those arrays in place.
template<typename T> void csvImportUnshare(T &value)
{
    if constexpr (CsvImportIsDynArray<T>::value) {
        value = value.copy();
        for (auto &element : value)
            csvImportUnshare(element);
    } else if constexpr (HasRecordLayout<T>) {
        forEachField(value, [](const FieldDesc &, auto &member) { csvImportUnshare(member); });
    }
}

template<typename T> T csvImportUnsharedCopy(const T &value)
{
    T copy = value;
    csvImportUnshare(copy);
    return copy;
}

} // namespace

// What the writers change in the model, as it was before the run.
struct CsvImportRun::ModelBefore
{
    ArrayOfCompetitors competitors;
    TSessionInfo info;
    TTrackData track;
    TLapTimes bestSections;
    QString pitInLine;
    QString pitOutLine;
};

CsvImportRun::CsvImportRun(
    CsvImportTarget target, CsvReportKind kind, QString header, CsvLineReader reader)
    : m_target(std::move(target))
    , m_kind(kind)
    , m_header(std::move(header))
    , m_reader(std::move(reader))
    , m_lineStart(m_reader.position())
    , m_pieceStart(m_reader.position())
{ }

CsvImportRun::~CsvImportRun()
{
    end(m_state);
}

void CsvImportRun::prepare()
{
    const SessionModel &model = m_target.model;
    m_before = std::make_unique<ModelBefore>(ModelBefore {csvImportUnsharedCopy(model.LiveCompetitors),
        csvImportUnsharedCopy(model.LiveSessionInfo), csvImportUnsharedCopy(model.TrackData),
        csvImportUnsharedCopy(model.SessionBestSections), model.PitInLine, model.PitOutLine});
    if (m_target.db.isValid() && m_target.db.isOpen())
        m_transaction.emplace(m_target.db);
    PrepareCsvImport(m_kind, m_target);
}

CsvImportRun::State CsvImportRun::step(int64_t maxLines)
{
    m_lines.clear();
    if (m_state != State::Running)
        return m_state;
    const int64_t count = lineCount();
    try {
        QString line;
        for (int64_t taken = 0; taken < maxLines && m_next < count; ++taken) {
            if (!m_reader.next(line))
                break;
            const int64_t index = m_next++;
            m_lineStart = m_reader.lineStart();
            m_lines.append(line);
            processLine(index, line);
            if (m_kind == CsvReportKind::Passings || m_kind == CsvReportKind::ResultsDetail) {
                sessionCheck();
                if (m_state != State::Running)
                    return m_state;
            }
            if (index % 100 == 0)
                m_progress = CsvImportProgressText(m_kind, index, count);
        }
    } catch (...) {
        end(State::Aborted);
        throw;
    }
    if (!m_reader.error().isEmpty()) {
        // Half a report is no report: what it gave so far goes with it.
        cancel();
        throw CsvImportError(m_reader.error().toStdString());
    }
    if (m_next >= count || m_reader.position() >= m_reader.size())
        finish();
    return m_state;
}

void CsvImportRun::processLine(int64_t index, const QString &line)
{
    QString message;
    try {
        if (m_reader.lineCut())
            message = u"Error processing line: longer than %1 bytes"_s.arg(
                CsvLineReader::MaxLineBytes);
        else
            message = importLine(line);
    } catch (const FieldFullError &error) {
        message = QString::fromUtf8(error.what()); // this car is one too many; the others go on
    }
    if (!message.isEmpty()) {
        ++m_badLines;
        m_messages.append(u"Line %1: %2"_s.arg(index).arg(message));
    }
}

QString CsvImportRun::importLine(const QString &line)
{
    // A quote opened and never closed swallows the rest of the line into one value: every value
    // after it would read as empty, and the car would stand with blank standings.
    if (CsvLineHasOpenQuote(m_kind, line))
        return u"Error processing line: a quote is not closed"_s;
    QString message;
    switch (m_kind) {
    case CsvReportKind::Sections:
        message = ImportSections(m_target, line);
        break;
    case CsvReportKind::Passings:
        message = ImportPassings(m_target, line);
        break;
    case CsvReportKind::SessionDetail:
        message = ImportSessionDetail(m_target, line);
        break;
    case CsvReportKind::ResultsDetail:
        message = ImportResults(m_target, line);
        break;
    case CsvReportKind::Unknown:
        break;
    }
    return message;
}

void CsvImportRun::sessionCheck()
{
    const QString &code = m_target.model.LiveSessionInfo.SessionCode;
    if (!m_previousCode.isEmpty() && m_previousCode != code) {
        if (!m_answer) {
            m_state = State::NeedsSplitAnswer; // the caller asks, then answerSplit goes on
            return;
        }
        if (*m_answer == CsvSplitAnswer::Abort) {
            end(State::Aborted);
            return;
        }
        if (*m_answer == CsvSplitAnswer::Split) {
            m_splitting = true;
            pieceUpTo(m_lineStart);
            m_pieceStart = m_lineStart;
        }
    }
    m_previousCode = code;
}

CsvImportRun::State CsvImportRun::answerSplit(CsvSplitAnswer answer)
{
    if (m_state != State::NeedsSplitAnswer)
        return m_state;
    m_answer = answer;
    m_state = State::Running;
    sessionCheck();
    if (m_state == State::Running && m_next >= lineCount())
        finish();
    return m_state;
}

void CsvImportRun::cancel()
{
    if (m_state == State::Finished || m_state == State::Aborted || m_state == State::Cancelled)
        return;
    m_state = State::Cancelled;
    m_pieces.clear();
    if (m_transaction) {
        try {
            m_transaction->rollback();
        } catch (const std::exception &) {
            // A failed rollback leaves the transaction to its destructor, which rolls back too.
        }
        m_transaction.reset();
        // A large report spills its pages into the write-ahead log before it commits, and the
        // log file keeps that size after the rollback until a checkpoint truncates it. A busy
        // reader only makes the checkpoint wait for a later one.
        QSqlQuery checkpoint(m_target.db);
        checkpoint.exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
    }
    if (!m_before)
        return;
    SessionModel &model = m_target.model;
    // The cars the run added own what it loaded for them; the others own what they owned.
    for (int64_t i = m_before->competitors.length(); i < model.LiveCompetitors.length(); ++i)
        releaseOwnedObjects(model.LiveCompetitors[i]);
    const bool viewOnLive = model.ViewCompetitors.sharesWith(model.LiveCompetitors);
    model.LiveCompetitors = std::move(m_before->competitors);
    if (viewOnLive)
        model.ViewCompetitors = model.LiveCompetitors;
    model.LiveSessionInfo = std::move(m_before->info);
    model.TrackData = std::move(m_before->track);
    model.SessionBestSections = std::move(m_before->bestSections);
    model.PitInLine = std::move(m_before->pitInLine);
    model.PitOutLine = std::move(m_before->pitOutLine);
    m_before.reset();
}

void CsvImportRun::pieceUpTo(qint64 end)
{
    m_pieces.push_back({CsvSplitFileName(m_reader.fileName(), m_previousCode), m_pieceStart, end});
}

void CsvImportRun::writePiece(const CsvSplitPiece &piece) const
{
    const QString name = CsvFileName(piece.fileName);
    const auto fail = [&name](const QString &why) {
        throw FileWriteError((u"Cannot write "_s + name + u": "_s + why).toStdString());
    };
    CsvLineReader source;
    QString error;
    if (!source.openLike(m_reader, piece.begin, &error))
        fail(error);
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    QByteArray chunk = m_header.toUtf8() + "\r\n";
    QString line;
    while (source.position() < piece.end && source.next(line)) {
        chunk += line.toUtf8();
        chunk += "\r\n";
        if (chunk.size() >= (1 << 20)) {
            if (file.write(chunk) != chunk.size())
                fail(file.errorString());
            chunk.clear();
        }
    }
    if (!source.error().isEmpty())
        fail(source.error());
    if (file.write(chunk) != chunk.size() || !file.commit())
        fail(file.errorString());
}

void CsvImportRun::finish()
{
    if (m_splitting)
        pieceUpTo(m_reader.size());
    try {
        SettleCsvImport(m_kind, m_target);
    } catch (...) {
        end(State::Aborted);
        throw;
    }
    end(State::Finished);
}

void CsvImportRun::end(State state)
{
    m_state = state;
    m_before.reset();
    if (!m_transaction)
        return;
    try {
        m_transaction->commit();
    } catch (const std::exception &) {
        // Rolled back by the failed commit; the model keeps what the lines gave it.
    }
    m_transaction.reset();
}

QString CsvImportRun::takeProgress()
{
    return std::exchange(m_progress, QString());
}

QStringList CsvImportRun::takeLines()
{
    return std::exchange(m_lines, QStringList());
}

QStringList CsvImportRun::takeMessages()
{
    return std::exchange(m_messages, QStringList());
}

std::vector<CsvSplitPiece> CsvImportRun::takePieces()
{
    return std::exchange(m_pieces, std::vector<CsvSplitPiece>());
}

} // namespace vantrel
