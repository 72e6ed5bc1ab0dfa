/*
 * Reads a track or pit-lane polyline from text, one line at a time, and stops at the first line
 * that breaks a limit or cannot be parsed. ReadMapPolyline holds each line back until its
 * successor arrives, then parsePoint decodes it and takes its columns from left to right. The
 * points reach the result only after the whole input has been read, so a failed read returns none.
 */
#include "analysis/trackmap/mapfilereader.h"

#include "common/textutils.h"
#include "platform/win1252.h"

#include <QIODevice>
#include <QLocale>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

std::optional<double> mapNumber(const QString &field)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(field.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<TTrackArray> parsePoint(const QByteArray &bytes, bool pitLane)
{
    QString line = isValidUtf8(bytes) ? QString::fromUtf8(bytes) : decodeWindows1252(bytes);
    const QString comma = u","_s;
    // Drops column 1. Each NextField call takes the front field off line, so the calls must stay
    // in column order.
    NextField(comma, line);
    const std::optional<double> distance = mapNumber(NextField(comma, line));
    const std::optional<double> x = mapNumber(NextField(comma, line));
    const std::optional<double> y = mapNumber(NextField(comma, line));
    if (!distance || !x || !y)
        return std::nullopt;
    TTrackArray point;
    point.Distance = *distance;
    point.X = *x;
    point.Y = *y;
    if (pitLane || line.isEmpty())
        return point;
    const std::optional<double> aux = mapNumber(NextField(comma, line));
    if (!aux)
        return std::nullopt;
    point.Aux = *aux;
    // Compared without trimming: only an exact "T" marks the point.
    point.Marked = NextField(comma, line) == u"T"_s;
    return point;
}

QByteArray withoutLineEnd(QByteArray line)
{
    // The line feed has to go first, or the carriage return of a "\r\n" pair would not be at the
    // end.
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

MapPolylineRead ReadMapPolyline(QIODevice &device, bool pitLane)
{
    MapPolylineRead result;
    std::vector<TTrackArray> points;
    // A line is only read as data once the next one has been seen: the file's
    // last line is never data.
    std::optional<QByteArray> pending;
    int64_t nonEmptyLines = 0;
    for (;;) {
        // A few bytes beyond the limit let the line end show whether the line fits.
        const QByteArray raw = device.readLine(MaxMapLineBytes + 3);
        // A blank line still holds its line feed, so an empty result means that nothing more could
        // be read.
        if (raw.isEmpty())
            break;
        const bool complete = raw.endsWith('\n') || device.atEnd();
        const QByteArray line = withoutLineEnd(raw);
        // This is tested before the pending line is parsed, so an overlong line is reported even
        // if the line before it is bad, and even if it is the last one.
        if (line.size() > MaxMapLineBytes || !complete) {
            result.outcome = MapPolylineRead::Outcome::LineTooLong;
            result.line = nonEmptyLines + 1;
            return result;
        }
        if (pending && !pending->isEmpty()) {
            // Every earlier non-empty line has become a point, so the count of points plus one is
            // the number of this line. It is reset to 0 once the line has parsed.
            result.line = int64_t(points.size()) + 1;
            if (int64_t(points.size()) >= MaxMapPoints) {
                result.outcome = MapPolylineRead::Outcome::TooManyPoints;
                return result;
            }
            const std::optional<TTrackArray> point = parsePoint(*pending, pitLane);
            if (!point) {
                result.outcome = MapPolylineRead::Outcome::BadLine;
                return result;
            }
            points.push_back(*point);
            result.line = 0;
        }
        if (!line.isEmpty())
            ++nonEmptyLines;
        // "A\nB\n" yields only A, because B is still pending when the input ends; with a further
        // blank line after it, B is read too.
        pending = line;
    }
    if (points.empty())
        return result;
    result.points = TTrackPolyline::fromVector(std::move(points));
    PadTrackPolyline(result.points);
    result.outcome = MapPolylineRead::Outcome::Read;
    return result;
}

} // namespace vantrel
