/*
 * Turns the settings file into the decoder's in-memory settings and back, and picks which file
 * that is. A table of captions drives the switches: a position in it is the switch index, and its
 * text is the key the state is stored under. Loading rebuilds the switch list from that table, and
 * saving walks the list, so a save before a load or after the list is freed writes no switch
 * states. The static lookups work from the table alone, while the state accessors depend on the
 * list being filled.
 */
#include "feed/timegearsettings.h"

#include "platform/inifile.h"

#include <QFileInfo>

#include <array>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString TimeGearSection = u"TimeGear"_s;
const QString EncryptionSection = u"Encryption"_s;
const QString LogTelemetryKey = u"LogTelemetry"_s;
const QString MissCountThresholdKey = u"MissCountThreshold"_s;
const QString MaxTelemSizeKey = u"MaxTelemSize"_s;
const QString UseMavixTimesKey = u"useMavixTimes"_s;
const QString EncryptionKeyKey = u"Key"_s;

// The order must match SwitchIndex, since load() pairs caption and state by position. Changing a
// text also changes its key, so a state saved under the old text is no longer found and the
// default applies.
constexpr std::array<const char16_t *, TimeGearSettings::SwitchCount> Captions = {
    u"$A - Announcement",
    u"$B - Biometric",
    u"$C - Completed Lap",
    u"$E - Entry Information",
    u"$F - Flag Information",
    u"$H - HeartBeat",
    u"$I - Invalid Lap",
    u"$L - Line Crossing",
    u"$N - New Leader",
    u"$O - Ostrel Overall message",
    u"$P - Pi Telemetry",
    u"$Q - Ostrel Qualifying message",
    u"$R - Run Information",
    u"$S - Section Information",
    u"$T - Track Information",
    u"$V - Version Information",
    u"$X - Ostrel heartbeat",
    u"use 0.1ms",
    u"Use AltName",
    u"OverRide Session",
    u"Monitor Timelines",
    u"Group T/P Lines",
    u"$D - Delete Lap",
    u"$M - Mav Message",
    u"$U - Mav Track Timeline message",
    u"$G - Mav Pit Stop Time",
};

bool validIndex(int32_t index)
{
    return index >= 0 && index < TimeGearSettings::SwitchCount;
}

} // namespace

QString TimeGearSettings::DefaultEncryptionKey()
{
    return u"Qm7XvR2kTn9WbE4yHc6PzL1sGd8JfA3uKq5VrN0xMhB_wYtCjS"_s;
}

QString TimeGearSettings::SwitchCaption(int32_t index)
{
    return validIndex(index) ? QString::fromUtf16(Captions[size_t(index)]) : QString();
}

// Indexes 18 to 21 start off and the other valid ones on: 17 gives true, 18 and 21 false, 22 true.
// An index outside 0..25 gives false.
bool TimeGearSettings::SwitchDefault(int32_t index)
{
    return validIndex(index) && !(index >= SwitchUseAltName && index <= SwitchGroupTPLines);
}

bool TimeGearSettings::switchExists(int32_t index) const
{
    // The negative test must come before the cast, because -1 as size_t becomes a huge value.
    return index >= 0 && size_t(index) < Switches.size();
}

bool TimeGearSettings::switchOn(int32_t index) const
{
    return switchExists(index) && Switches[size_t(index)].Checked;
}

void TimeGearSettings::setSwitch(int32_t index, bool on)
{
    if (switchExists(index))
        Switches[size_t(index)].Checked = on;
}

void TimeGearSettings::load(const IniFile &ini)
{
    // The loop below appends, so without this a second load would leave 52 entries, with the old
    // states still at indexes 0 to 25.
    freeSwitches();
    LogTelemetry = ini.readBool(TimeGearSection, LogTelemetryKey, false);
    MissCountThreshold
        = ini.readInteger(TimeGearSection, MissCountThresholdKey, MissCountThreshold);
    MaxTelemSize = ini.readInteger(TimeGearSection, MaxTelemSizeKey, 36000);
    EncryptionKey = ini.readString(EncryptionSection, EncryptionKeyKey, DefaultEncryptionKey());
    UseMavixTimes = ini.readBool(TimeGearSection, UseMavixTimesKey, true);

    Switches.reserve(SwitchCount);
    for (int32_t i = 0; i < SwitchCount; ++i) {
        TimeGearSwitch s;
        s.Caption = SwitchCaption(i);
        s.Checked = ini.readBool(TimeGearSection, s.Caption, SwitchDefault(i));
        Switches.push_back(std::move(s));
    }
}

void TimeGearSettings::save(IniFile &ini) const
{
    ini.writeBool(TimeGearSection, LogTelemetryKey, LogTelemetry);
    ini.writeInteger(TimeGearSection, MissCountThresholdKey, MissCountThreshold);
    ini.writeInteger(TimeGearSection, MaxTelemSizeKey, MaxTelemSize);
    ini.writeString(EncryptionSection, EncryptionKeyKey, EncryptionKey);
    for (const TimeGearSwitch &s : Switches)
        ini.writeBool(TimeGearSection, s.Caption, s.Checked);
}

void TimeGearSettings::freeSwitches()
{
    Switches.clear();
}

QString TimeGearSettings::settingsFileForLoad(
    const QString &settingsBasePath, const QString &programFilePath)
{
    const QString primary = settingsFileForSave(settingsBasePath);
    if (QFileInfo::exists(primary))
        return primary;
    if (!programFilePath.isEmpty()) {
        const QFileInfo program(programFilePath);
        // Only the last suffix is replaced: "/opt/app.v2.exe" gives "/opt/app.v2.ini".
        const QString beside = program.path() + u'/' + program.completeBaseName() + u".ini"_s;
        if (QFileInfo::exists(beside))
            return beside;
    }
    return primary;
}

QString TimeGearSettings::settingsFileForSave(const QString &settingsBasePath)
{
    return settingsBasePath + u".ini"_s;
}

} // namespace vantrel
