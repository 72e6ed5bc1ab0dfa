#include "analysis/exchange/csvimport.h"

#include <exception>
#include <utility>

// A report's import run: line by line in slices, with the session checks that may split the
// report into one file a session.

using namespace Qt::StringLiterals;

namespace vantrel {

CsvImportRun::CsvImportRun(
    CsvImportTarget target, CsvReportKind kind, QString reportFile, QStringList lines)
    : m_target(std::move(target))
    , m_kind(kind)
    , m_reportFile(std::move(reportFile))
    , m_lines(std::move(lines))
{ }

CsvImportRun::~CsvImportRun()
{
    end(m_state);
}

void CsvImportRun::prepare()
{
    if (m_target.db.isValid() && m_target.db.isOpen())
        m_transaction.emplace(m_target.db);
    PrepareCsvImport(m_kind, m_target);
}

CsvImportRun::State CsvImportRun::step(int64_t maxLines)
{
    if (m_state != State::Running)
        return m_state;
    const int64_t count = lineCount();
    try {
        for (int64_t taken = 0; taken < maxLines && m_next < count; ++taken) {
            const int64_t index = m_next++;
            processLine(index);
            if (m_kind == CsvReportKind::Passings || m_kind == CsvReportKind::ResultsDetail) {
                sessionCheck(index);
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
    if (m_next >= count)
        finish();
    return m_state;
}

void CsvImportRun::processLine(int64_t index)
{
    const QString &line = m_lines.at(index);
    QString message;
    try {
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
    if (line.count(u'"') % 2 != 0)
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

void CsvImportRun::sessionCheck(int64_t index)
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
            pieceUpTo(index - 1);
            m_pieceStart = index;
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
    sessionCheck(m_next - 1);
    if (m_state == State::Running && m_next >= lineCount())
        finish();
    return m_state;
}

void CsvImportRun::pieceUpTo(int64_t lastLine)
{
    CsvSplitPiece piece;
    piece.fileName = CsvSplitFileName(m_reportFile, m_previousCode);
    QStringList text {m_lines.value(0)};
    for (int64_t i = m_pieceStart; i <= lastLine; ++i)
        text.append(m_lines.at(i));
    piece.text = text.join(u"\r\n"_s) + u"\r\n"_s;
    m_pieces.push_back(std::move(piece));
}

void CsvImportRun::finish()
{
    if (m_splitting)
        pieceUpTo(lineCount() - 1);
    end(State::Finished);
}

void CsvImportRun::end(State state)
{
    m_state = state;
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

QStringList CsvImportRun::takeMessages()
{
    return std::exchange(m_messages, QStringList());
}

std::vector<CsvSplitPiece> CsvImportRun::takePieces()
{
    return std::exchange(m_pieces, std::vector<CsvSplitPiece>());
}

} // namespace vantrel
