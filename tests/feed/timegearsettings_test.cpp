/*
 * Checks how TimeGearSettings moves its values to and from an IniFile: the defaults when the file
 * says nothing, switches read by caption, a save and load round trip, and the choice of settings
 * file. The switch list is filled by a load and emptied by freeSwitches, so tests that change a
 * switch load an empty IniFile first. The last test alone creates files on disk; the others parse
 * text in memory.
 */
#include "feed/timegearsettings.h"

#include "platform/inifile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using vantrel::IniFile;
using vantrel::TimeGearSettings;

namespace {

IniFile fromText(const QString &text)
{
    IniFile ini;
    ini.setText(text);
    return ini;
}

void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(TimeGearSettings, FileWithoutSectionGivesDefaults)
{
    TimeGearSettings s;
    s.MissCountThreshold = 7; // its default is the value it holds
    s.load(fromText(u"[Other]\nx=1\n"_s));

    ASSERT_EQ(s.Switches.size(), 26u);
    for (int i = 0; i < 26; ++i) {
        // Indexes 18 to 21 start off and the other 22 start on. Index 21 is Group T/P Lines, so
        // that switch reads false here, while use 0.1ms at index 17 reads true.
        const bool off = i == 18 || i == 19 || i == 20 || i == 21;
        EXPECT_EQ(s.switchOn(i), !off) << i;
    }
    EXPECT_EQ(s.Switches[0].Caption, u"$A - Announcement"_s);
    EXPECT_EQ(s.Switches[17].Caption, u"use 0.1ms"_s);
    EXPECT_EQ(s.Switches[21].Caption, u"Group T/P Lines"_s);
    EXPECT_EQ(s.Switches[25].Caption, u"$G - Mav Pit Stop Time"_s);
    EXPECT_FALSE(s.LogTelemetry);
    EXPECT_EQ(s.MissCountThreshold, 7);
    EXPECT_EQ(s.MaxTelemSize, 36000);
    EXPECT_TRUE(s.UseMavixTimes);
    EXPECT_EQ(s.EncryptionKey.size(), 50);
}

TEST(TimeGearSettings, ReadsSwitchesByCaption)
{
    TimeGearSettings s;
    // Group T/P Lines is off and use 0.1ms is on by default, so both values below must come from
    // the file; $A is not listed and keeps its default.
    s.load(fromText(u"[TimeGear]\n$P - Pi Telemetry=0\nGroup T/P Lines=1\nuse 0.1ms=0\n"
                    "useMavixTimes=0\nMaxTelemSize=500\n[Encryption]\nKey=abc\n"_s));
    EXPECT_FALSE(s.switchOn(TimeGearSettings::SwitchP));
    EXPECT_TRUE(s.switchOn(TimeGearSettings::SwitchGroupTPLines));
    EXPECT_FALSE(s.switchOn(TimeGearSettings::SwitchUseTenthMs));
    EXPECT_TRUE(s.switchOn(TimeGearSettings::SwitchA));
    EXPECT_FALSE(s.UseMavixTimes);
    EXPECT_EQ(s.MaxTelemSize, 500);
    EXPECT_EQ(s.EncryptionKey, u"abc"_s);
}

TEST(TimeGearSettings, SaveAndLoadKeepValuesButNotMavixTimes)
{
    TimeGearSettings s;
    // The load fills the switch list; on an empty list setSwitch changes nothing, and the two
    // calls below would be lost.
    s.load(IniFile());
    s.setSwitch(TimeGearSettings::SwitchC, false);
    s.setSwitch(TimeGearSettings::SwitchMonitorTimelines, true);
    s.MissCountThreshold = 12;
    s.MaxTelemSize = 1234;
    s.LogTelemetry = true;
    // Set away from its default, since the reload below must give true again: save leaves
    // useMavixTimes out, so load finds no value for it.
    s.UseMavixTimes = false;

    IniFile ini = fromText(u"[Playback]\nSpeed=4\n"_s);
    s.save(ini);
    EXPECT_EQ(ini.readString(u"TimeGear"_s, u"$C - Completed Lap"_s, {}), u"0"_s);
    EXPECT_EQ(ini.readString(u"Playback"_s, u"Speed"_s, {}), u"4"_s);
    EXPECT_FALSE(ini.valueExists(u"TimeGear"_s, u"useMavixTimes"_s));

    TimeGearSettings again;
    again.load(ini);
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(again.switchOn(i), s.switchOn(i)) << i;
    EXPECT_EQ(again.MissCountThreshold, 12);
    EXPECT_EQ(again.MaxTelemSize, 1234);
    EXPECT_TRUE(again.LogTelemetry);
    EXPECT_TRUE(again.UseMavixTimes);
    EXPECT_EQ(again.EncryptionKey, s.EncryptionKey);
}

TEST(TimeGearSettings, LoadingAgainTakesStatesFromTheFile)
{
    TimeGearSettings s;
    s.load(IniFile());
    s.setSwitch(TimeGearSettings::SwitchA, false);
    // The second load has to reset the switch and refill the list; appending would leave 52
    // entries.
    s.load(IniFile());
    EXPECT_TRUE(s.switchOn(TimeGearSettings::SwitchA));
    EXPECT_EQ(s.Switches.size(), 26u);
}

TEST(TimeGearSettings, FreedSwitchesAreOff)
{
    TimeGearSettings s;
    EXPECT_FALSE(s.switchOn(TimeGearSettings::SwitchA)); // before loading
    s.load(IniFile());
    s.freeSwitches();
    EXPECT_TRUE(s.Switches.empty());
    EXPECT_FALSE(s.switchOn(TimeGearSettings::SwitchA));
    s.setSwitch(TimeGearSettings::SwitchA, true); // nothing to change
    EXPECT_TRUE(s.Switches.empty());
}

TEST(TimeGearSettings, SettingsFileFallsBackBesideTheProgram)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.filePath(u"settings/Vantrel"_s);
    const QString program = dir.filePath(u"bin/vantrel.exe"_s);
    // touch creates a file but no directory, so both folders have to be there first.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(u"settings"_s)));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(u"bin"_s)));

    // Neither exists: the base name, which a later save creates.
    EXPECT_EQ(TimeGearSettings::settingsFileForLoad(base, program), base + u".ini"_s);
    touch(dir.filePath(u"bin/vantrel.ini"_s));
    EXPECT_EQ(
        TimeGearSettings::settingsFileForLoad(base, program), dir.filePath(u"bin/vantrel.ini"_s));
    // With both files present, the one at the base name wins over the one beside the program.
    touch(base + u".ini"_s);
    EXPECT_EQ(TimeGearSettings::settingsFileForLoad(base, program), base + u".ini"_s);
    EXPECT_EQ(TimeGearSettings::settingsFileForSave(base), base + u".ini"_s);
}

} // namespace
