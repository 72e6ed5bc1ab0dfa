/*
 * Recognises timing reports by their header line, loads a report's lines into memory and offers
 * the import a few text helpers. Loading goes through CsvLineReader, which passes over the file
 * once to settle the encoding and count the lines, then hands out the decoded lines that are
 * collected here. The quote test needs the report kind, because the kind decides the delimiters a
 * line is cut by.
 */
#include "analysis/exchange/csvimport.h"
#include "analysis/exchange/csvimportvalues.h"

#include "common/csvtext.h"
#include "common/textutils.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString csvImportSectionsHeader = u"CarNumber,FirstName,LastName,SectionName,ShortName,Time,"
                                        u"Speed,EntryTime,ExitTime,Lap,LeaderLap,AccumulatedTime,"
                                        u"Difference,Flag,EntryTOD"_s;
const QString csvImportPassingsHeader = u"CarNumber,FirstName,LastName,TimelineName,PassingTime,"
                                        u"ElapsedTime,Pit,Lap,LeaderLap,Flag,PassingTOD"_s;
const QString csvImportRawPassingsHeader = u"EventName,TrackName,RunName,StartTime,RunType,No,"
                                           u"LastName,FirstName,TeamName,Equipment,DecoderID,"
                                           u"LoopID"_s;
const QString csvImportSessionHeader = u"EventName,TrackName,RunName,StartTime,RunType,No,"
                                       u"LastName,TeamName,Equipment,License,StartPosition"_s;
const QString csvImportResultsHeader = u"Position,CarNumber,LastName,FirstName,CET,"
                                       u"StartPosition,Laps,Difference,GapRace,BestLap,"
                                       u"BestLapTime,BestSpeed,AvgSpeed,PitStops,LastPitLap,"
                                       u"SincePit,Comment"_s;

constexpr qsizetype csvImportCodeCap = 20; // session codes in split file names

} // namespace

// Headers are compared case-sensitively and mostly as prefixes, so extra columns may follow but
// none may be missing or moved. The raw passings and session headers agree up to LastName and part
// only after it, so a shorter prefix would not tell them apart.
CsvReportKind IdentifyCsvReport(const QString &header)
{
    if (header.startsWith(csvImportSectionsHeader))
        return CsvReportKind::Sections;
    // Two layouts count as passings. The raw one may stand anywhere in the line, so text before
    // EventName does not hide it.
    if (header.contains(csvImportRawPassingsHeader) || header.startsWith(csvImportPassingsHeader))
        return CsvReportKind::Passings;
    if (header.startsWith(csvImportSessionHeader))
        return CsvReportKind::SessionDetail;
    if (header.startsWith(csvImportResultsHeader))
        return CsvReportKind::ResultsDetail;
    return CsvReportKind::Unknown;
}

// Gives all the lines or none: a failed or cancelled read drops what was collected. An empty file
// succeeds with an empty list.
std::optional<QStringList> ReadCsvReportFile(
    const QString &fileName, QString *error, const CsvReadProgress &progress)
{
    CsvLineReader reader;
    // open() gets no callback, so progress is told of the second pass only and runs through the
    // file's size once.
    if (!reader.open(fileName, CsvReportMaxBytes, error))
        return std::nullopt;
    QStringList lines;
    lines.reserve(reader.lineCount());
    qint64 reported = 0;
    constexpr qint64 progressStep = qint64(1) << 20;
    QString line;
    while (reader.next(line)) {
        lines.append(std::move(line));
        if (progress && reader.position() - reported >= progressStep) {
            reported = reader.position();
            if (!progress(reported, reader.size())) {
                if (error)
                    *error = u"Reading "_s + fileName + u" was cancelled"_s;
                return std::nullopt;
            }
        }
    }
    // next() answers false both at the end and on a read error; without this test a partly read
    // report would pass as complete.
    if (!reader.error().isEmpty()) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }
    return lines;
}

// The line is taken by value because the loop consumes it field by field until nothing is left.
bool CsvLineHasOpenQuote(CsvReportKind kind, QString line)
{
    const QStringList delimiters = kind == CsvReportKind::SessionDetail
        ? csvSessionDetailDelimiters()
        : QStringList {u","_s};
    // Only a value that opens with a quote is quoted (the field cutter's rule): a quote further
    // in is part of the value, as in 12" in a team's name.
    for (qsizetype i = 0; !line.isEmpty(); ++i) {
        const QString &delimiter = delimiters.at(std::min<qsizetype>(i, delimiters.size() - 1));
        if (line.startsWith(u'"')) {
            bool closed = false;
            // The search starts at 2 so that the opening quote cannot also count as the closing
            // one. In "a, b",5 the comma at 2 follows a letter and is part of the value, while the
            // one at 6 follows a quote and closes it.
            for (qsizetype at = line.indexOf(delimiter, 2); at >= 0 && !closed;
                 at = line.indexOf(delimiter, at + 1))
                closed = line.at(at - 1) == u'"';
            // The last value has no delimiter after it and may close at the line's end, but a lone
            // quote is only an opening one.
            if (!closed && (line.size() < 2 || !line.endsWith(u'"')))
                return true;
        } else if (delimiter.startsWith(u'"') && !line.contains(delimiter)
            && !line.endsWith(u'"')) {
            // Here the closing quote belongs to the delimiter, so the value need not start with a
            // quote itself.
            return true; // a quoted column that is never closed
        }
        NextField(delimiter, line);
    }
    return false;
}

QString CsvImportProgressText(CsvReportKind kind, int64_t line, int64_t lineCount)
{
    QString prefix;
    switch (kind) {
    case CsvReportKind::Sections:
        prefix = u"Processing Sections-RawData Report "_s;
        break;
    case CsvReportKind::Passings:
        prefix = u"Processing Passings-Detail Report "_s;
        break;
    case CsvReportKind::ResultsDetail:
        prefix = u"Processing Results-Detail Report "_s;
        break;
    case CsvReportKind::SessionDetail:
    case CsvReportKind::Unknown:
        return {};
    }
    const double share = lineCount > 0 ? double(line) / double(lineCount) * 100.0 : 0.0;
    return prefix + QLocale().toString(share, 'f', 1) + u'%';
}

QString CsvSplitFileName(const QString &reportFile, const QString &sessionCode)
{
    const QFileInfo info(reportFile);
    const QString code = SanitizeName(sessionCode).left(csvImportCodeCap);
    // The new file lies beside the report. Only the last suffix is dropped, so day.1.csv with a
    // cleaned code of R1 becomes day.1_R1.csv.
    return info.dir().filePath(info.completeBaseName() + u'_' + code + u".csv"_s);
}
} // namespace vantrel
