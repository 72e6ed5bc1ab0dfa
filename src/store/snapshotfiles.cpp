#include "store/snapshotfiles.h"

#include "common/textutils.h"
#include "model/recordfields.h"
#include "model/sessionmodel.h"
#include "model/voskdynamic.h"
#include "platform/deflatedevice.h"
#include "platform/inflatedevice.h"
#include "platform/streams.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Keeps "<name>.db" within the 255-byte file-name limit whatever the text.
constexpr qsizetype MaxDatabaseBaseNameLength = 80;
constexpr uint16_t TelemetryLogVersion = 1;
// "<base>_2.bin" .. "<base>_1000.bin": enough for any day's sessions of one name.
constexpr int MaxSnapshotNameVariants = 1000;
// zlib level of snapshot files and transfers. Any level inflates the same way, so files written
// at level 9 load as before. Level 1 keeps the save of a full race (44 MB encoded) within a
// fraction of a second: level 9 spends seconds on it for a file only a fifth smaller.
constexpr int SnapshotCompressionLevel = 1;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

namespace {

// Encodes the snapshot straight into the compressor: the plain bytes of a full race (tens of
// megabytes) are never held whole. A failure is the encoder's unless the destination refused
// bytes or the compressor failed.
SnapshotFileFailure writeCompressedSnapshot(
    const SessionModel &model, QFileDevice &destination, QString *error)
{
    DeflateDevice deflater(destination, SnapshotCompressionLevel);
    if (!SaveSessionSnapshot(model, deflater, error)) {
        if (destination.error() == QFileDevice::NoError)
            return SnapshotFileFailure::Encoding;
        setError(error, destination.errorString());
        return SnapshotFileFailure::Writing;
    }
    if (!deflater.finish()) {
        setError(error, deflater.errorString());
        return SnapshotFileFailure::Writing;
    }
    return SnapshotFileFailure::None;
}

} // namespace

QByteArray CompressedSessionSnapshot(const SessionModel &model)
{
    QBuffer packed;
    packed.open(QIODevice::WriteOnly);
    QString failure;
    DeflateDevice deflater(packed, SnapshotCompressionLevel);
    if (!SaveSessionSnapshot(model, deflater, &failure))
        throw EVoskDynamic(failure.toStdString());
    if (!deflater.finish())
        throw CompressionError(deflater.errorString().toStdString());
    return packed.data();
}

bool SaveSnapshotFile(const SessionModel &model, const QString &fileName, QString *error,
    SnapshotFileFailure *failure)
{
    const auto failed = [failure](SnapshotFileFailure step) {
        if (failure)
            *failure = step;
        return false;
    };
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, file.errorString());
        return failed(SnapshotFileFailure::Writing);
    }
    // The unfinished file is dropped with the QSaveFile.
    if (const SnapshotFileFailure step = writeCompressedSnapshot(model, file, error);
        step != SnapshotFileFailure::None)
        return failed(step);
    // Bytes still buffered are written here: a failure at this last step (a full disk) must not
    // be committed, and commit() alone does not report it.
    if (!file.flush() || file.error() != QFileDevice::NoError || !file.commit()) {
        setError(error, file.errorString());
        return failed(SnapshotFileFailure::Writing);
    }
    if (failure)
        *failure = SnapshotFileFailure::None;
    return true;
}

bool LoadCompressedSnapshot(SessionModel &model, const QByteArray &compressed,
    const SnapshotLoadHooks &hooks, QString *error)
{
    // Inflated block by block as the decoder reads: a damaged stream fails the decoding, which
    // leaves the model untouched.
    InflateDevice plain(compressed, MaxSnapshotBytes);
    return LoadSessionSnapshot(model, plain, hooks, error);
}

bool ReadSnapshotFile(const QString &fileName, QByteArray &compressed, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, file.errorString());
        return false;
    }
    if (file.size() > MaxSnapshotBytes) {
        setError(error, u"The session file is too large: %1"_s.arg(fileName));
        return false;
    }
    compressed = file.readAll();
    if (compressed.size() != file.size()) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}

bool LoadSnapshotFile(
    SessionModel &model, const QString &fileName, const SnapshotLoadHooks &hooks, QString *error)
{
    QByteArray compressed;
    return ReadSnapshotFile(fileName, compressed, error)
        && LoadCompressedSnapshot(model, compressed, hooks, error);
}

bool ReadSnapshotSessionInfo(const QString &fileName, TSessionInfo &session, QString *error)
{
    QByteArray compressed;
    if (!ReadSnapshotFile(fileName, compressed, error))
        return false;
    // Only the start of the stream is inflated.
    InflateDevice plain(compressed, MaxSnapshotBytes);
    try {
        TTrackData track;
        TSessionInfo header;
        if (!TVoskDynamic::ReadFrom(plain, track, SessionSnapshotVersion, false)
            || !TVoskDynamic::ReadFrom(plain, header, SessionSnapshotVersion, false)) {
            setError(error, u"The session snapshot has another format or version."_s);
            return false;
        }
        session = std::move(header);
    } catch (const std::exception &e) {
        setError(error, u"The session snapshot is damaged: %1"_s.arg(QString::fromUtf8(e.what())));
        return false;
    }
    return true;
}

QString SnapshotFileForSession(const QString &automaticPath, const SessionModel &model)
{
    const TSessionInfo &live = model.LiveSessionInfo;
    const auto usable = [&live](const QString &path) {
        if (!QFileInfo::exists(path))
            return true;
        TSessionInfo other;
        // An unreadable file may still be the only copy of another session: it is kept.
        return ReadSnapshotSessionInfo(path, other) && other.SessionCode == live.SessionCode
            && other.EventName == live.EventName;
    };
    if (usable(automaticPath))
        return automaticPath;
    const QFileInfo info(automaticPath);
    const QString suffix = info.suffix().isEmpty() ? QString() : u"."_s + info.suffix();
    const QString stem = info.dir().filePath(info.completeBaseName());
    for (int n = 2; n <= MaxSnapshotNameVariants; ++n) {
        const QString candidate = stem + u"_"_s + QString::number(n) + suffix;
        if (usable(candidate))
            return candidate;
    }
    return {};
}

QString SnapshotDatabaseFileName(const TSessionInfo &info)
{
    QString base = SanitizeName(info.EventName + u'_' + info.SessionCode);
    if (base.size() > MaxDatabaseBaseNameLength) {
        qsizetype cut = MaxDatabaseBaseNameLength;
        if (base.at(cut - 1).isHighSurrogate())
            --cut; // never split a character
        base.truncate(cut);
    }
    return base + u".db"_s;
}

void LoadTelemetryLog(ArrayOfTelemLog &telemetryLog, int64_t competitorCount, QIODevice &stream)
{
    telemetryLog.setLength(competitorCount);
    try {
        for (int64_t i = 0; i < competitorCount; ++i) {
            ArrayOfTelemetryData entry;
            if (!TVoskDynamic::ReadFrom(stream, entry, TelemetryLogVersion))
                return;
            telemetryLog[i] = std::move(entry);
        }
    } catch (const std::exception &) {
        // A short or damaged log ends the reading; what was read stays.
    }
}

} // namespace vantrel
