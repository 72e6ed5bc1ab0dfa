#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace vantrel {

class IniFile;

// A settings file that could not be written; the message names the file.
class SettingsFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One record-kind switch: its caption, which is also its key in [TimeGear],
// and its state.
struct TimeGearSwitch
{
    QString Caption;
    bool Checked = false;
};

// The decoder's settings: the 26 record-kind switches and the values of the
// [TimeGear] and [Encryption] sections of the program settings file. Owned by
// the decoder; read and changed by the thread that decodes (under InputLock) or
// by the main thread while no decoding runs.
struct TimeGearSettings
{
    // Indexes into Switches; other code reads a switch by these.
    enum SwitchIndex : int32_t {
        SwitchA = 0,
        SwitchB = 1,
        SwitchC = 2,
        SwitchE = 3,
        SwitchF = 4,
        SwitchH = 5,
        SwitchI = 6,
        SwitchL = 7,
        SwitchN = 8,
        SwitchO = 9,
        SwitchP = 10,
        SwitchQ = 11,
        SwitchR = 12,
        SwitchS = 13,
        SwitchT = 14,
        SwitchV = 15,
        SwitchX = 16,
        SwitchUseTenthMs = 17,
        SwitchUseAltName = 18,
        SwitchOverrideSession = 19,
        SwitchMonitorTimelines = 20,
        SwitchGroupTPLines = 21,
        SwitchD = 22,
        SwitchM = 23,
        SwitchU = 24,
        SwitchG = 25,
        SwitchCount = 26
    };

    // Empty until load(); exactly SwitchCount entries after it.
    std::vector<TimeGearSwitch> Switches;
    bool LogTelemetry = false; // kept and written back; the decoder does not read it
    int32_t MissCountThreshold = 0; // timeline monitor
    int32_t MaxTelemSize = 36000; // kept and written back only
    bool UseMavixTimes = true; // read from the file, never written back
    QString EncryptionKey = DefaultEncryptionKey(); // kept; the decoder does not use it

    static QString DefaultEncryptionKey();
    // Caption (= settings key) and default state of a switch; index 0..25.
    static QString SwitchCaption(int32_t index);
    static bool SwitchDefault(int32_t index);

    // A switch that does not exist (before loading, after freeing) is off.
    bool switchOn(int32_t index) const;
    bool switchExists(int32_t index) const;
    // Changes an existing switch; does nothing for a missing one.
    void setSwitch(int32_t index, bool on);

    // Recreates the 26 switches with the states of the file (missing keys give
    // their defaults) and reads the other values; nothing is kept from memory
    // except MissCountThreshold, whose default is the value it already holds.
    void load(const IniFile &ini);
    // Writes every value except useMavixTimes, and the switches in index order.
    void save(IniFile &ini) const;
    // Empties Switches (at program close).
    void freeSwitches();

    // The file to load: base + ".ini" when it exists, else the program file
    // with its extension changed to ".ini" when that exists, else base + ".ini"
    // (which a later save creates). Saving always uses base + ".ini".
    static QString settingsFileForLoad(
        const QString &settingsBasePath, const QString &programFilePath);
    static QString settingsFileForSave(const QString &settingsBasePath);
};

} // namespace vantrel
