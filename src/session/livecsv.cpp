/*
 * Hangs a callback on the decoder that appends completed laps to a CSV, and writes a whole-session
 * CSV at close. Turning the option off clears the callback and also makes the closing save return
 * an empty name. Settings and date source are shared by both writers and change only under the
 * input lock.
 */
#include "session/livecsv.h"

#include "feed/timegear.h"
#include "model/sessionmodel.h"

#include <QFileInfo>
#include <QMutexLocker>

#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

LiveCsv::LiveCsv(TTimeGear &decoder, ModelLock &inputLock)
    : m_decoder(decoder)
    , m_inputLock(inputLock)
    , m_date([] { return QDate::currentDate(); })
{ }

LiveCsv::~LiveCsv()
{
    // The callback captures this object, so it is cleared under the lock before the members it
    // uses are destroyed.
    const QMutexLocker lock(&m_inputLock);
    m_decoder.OnLapCompleted = nullptr;
}

void LiveCsv::apply(const Settings &settings)
{
    const QMutexLocker lock(&m_inputLock);
    m_settings = settings;
    if (!settings.autoSave) {
        m_decoder.OnLapCompleted = nullptr;
        return;
    }
    // Thrown write errors reach the decoder, which logs them and keeps the lap.
    m_decoder.OnLapCompleted = [this](const TCompetitorInfo &car, int32_t laps) {
        // Settings and date are read anew for each lap, so a lap completed after midnight is
        // passed the new date.
        AppendLiveCsvLine(
            m_decoder.session(), car, laps, m_settings.logFolder, m_settings.options, m_date());
    };
}

LiveCsv::Settings LiveCsv::settings() const
{
    const QMutexLocker lock(&m_inputLock);
    return m_settings;
}

bool LiveCsv::attached() const
{
    const QMutexLocker lock(&m_inputLock);
    return bool(m_decoder.OnLapCompleted);
}

void LiveCsv::setDateSource(DateSource date)
{
    const QMutexLocker lock(&m_inputLock);
    // An empty source restores the computer's date, because the writers call it unchecked.
    m_date = date ? std::move(date) : DateSource([] { return QDate::currentDate(); });
}

QString LiveCsv::saveOnSessionClose(const QString &folder)
{
    const QMutexLocker lock(&m_inputLock);
    if (!m_settings.autoSave)
        return {};
    const QString fileName
        = SessionCsvFileName(m_decoder.session().LiveSessionInfo, folder, m_date());
    try {
        SaveSessionCsv(m_decoder.session(), fileName, m_settings.options);
    } catch (const std::exception &e) {
        m_decoder.logLine(
            u"*** Error saving "_s + fileName + u": "_s + QString::fromUtf8(e.what()));
        return {};
    }
    return QFileInfo(fileName).fileName();
}

} // namespace vantrel
