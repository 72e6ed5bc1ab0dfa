#pragma once

#include "platform/modellock.h"
#include "store/lapcsv.h"

#include <QDate>
#include <QString>

#include <functional>

namespace vantrel {

class TTimeGear;

// The "AutoSave CSV" side of the lap CSV: while it is on, the decoder's completed-lap event
// appends each lap to the day's live CSV, and a closing session writes its session CSV. Owned by
// the live session and configured on the main thread; the writer runs on the decoding thread
// under InputLock, which apply() takes too, so a lap never sees half-changed settings.
class LiveCsv
{
public:
    struct Settings
    {
        bool autoSave = false; // "AutoSave CSV"
        LapCsvOptions options;
        QString logFolder;
    };
    using DateSource = std::function<QDate()>;

    LiveCsv(TTimeGear &decoder, ModelLock &inputLock);
    ~LiveCsv(); // detaches the writer
    LiveCsv(const LiveCsv &) = delete;
    LiveCsv &operator=(const LiveCsv &) = delete;

    // Takes the settings and attaches the writer to the decoder while autoSave is on, detaches
    // it otherwise. Call on every change of the check items and after the start-up restored them.
    void apply(const Settings &settings);
    Settings settings() const;
    bool attached() const;

    // The computer's date names the files; tests pin it.
    void setDateSource(DateSource date);

    // With autoSave on: writes the session's default CSV into folder (the closed log's folder)
    // and returns its file name without folder, for the log's archive. Empty when off or when
    // the file could not be written (the reason goes to the decoder's program log).
    QString saveOnSessionClose(const QString &folder);

private:
    TTimeGear &m_decoder;
    ModelLock &m_inputLock;
    Settings m_settings; // under m_inputLock
    DateSource m_date;
};

} // namespace vantrel
