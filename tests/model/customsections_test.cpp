/*
 * Checks how LoadCustomSections adds the sections described in a track's ini file to those already
 * in the model, and when it rebuilds the track. The fixture supplies a small track with one
 * section; each test sets flags, usually writes an ini file, calls the function once and looks at
 * the section list or the diagnostic log. With CustomDefined set the list is taken as it is,
 * otherwise a rebuild follows.
 */
#include "model/customsections.h"

#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "model/trackmodel.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

// A 2-mile track whose lines T1 (300 m) and T2 (2900 m) are placed.
class LoadCustomSectionsTest : public testing::Test
{
protected:
    // Line distances are in metres, while track and section lengths are in miles. S1 therefore has
    // its 300 metres divided by 1609.344.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m.BlendLine.clear();
        m.TrackData.TrackLength = 2.0;
        m.TrackData.ControlLine = u"SF"_s;
        m.LiveSessionInfo.TimeUnit = 1;
        m.DiagnosticLog.setFilePath(m_dir.filePath(u"diag.txt"_s));
        for (const auto &[name, metres] :
            {std::pair {u"SF"_s, 0.0}, std::pair {u"T1"_s, 300.0}, std::pair {u"T2"_s, 2900.0}}) {
            TTimeLine line;
            line.Name = name;
            line.LapDistance = metres;
            m.TrackData.TimeLines.append(line);
        }
        TSectionData s1;
        s1.Name = u"S1"_s;
        s1.Length = 300.0 / 1609.344; // ends at T1
        s1.StartLine = u"SF"_s;
        s1.EndLine = u"T1"_s;
        m.TrackData.SectionList.append(s1);
        m.TrackData.Sections = 1;
        m_context.trackIniFile = m_dir.filePath(u"road.ini"_s);
    }

    void writeTrackIni(const QString &text)
    {
        QFile file(m_context.trackIniFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    // A log that was never written cannot be opened and gives an empty array, the same as an empty
    // log.
    QByteArray diagnostics() const
    {
        QFile log(m_dir.filePath(u"diag.txt"_s));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    // The pointer leads into the section list and holds until that list changes. It is null for an
    // unknown name, so tests check it before use where the section might be missing.
    const TSectionData *section(const QString &name) const
    {
        const int32_t index = FindSectionIndex(m, name);
        return index < 0 ? nullptr : &m.TrackData.SectionList[index];
    }

    QTemporaryDir m_dir;
    TrackModelContext m_context;
    SessionModel m;
};

TEST_F(LoadCustomSectionsTest, SectionEndingBeforeItsStartWrapsAcrossTheControlLine)
{
    m.TrackData.CustomDefined = true; // the definition's own list: no rebuild
    // Sections=0 still reads Section_0, because the value is the highest number to read and not a
    // count. The blanks around "Back" are dropped.
    writeTrackIni(u"[Track]\nSections=0\n[Sections]\nSection_0= Back \n"
                  "[Back]\nType=C\nStart=T2\nEnd=T1\n[Alias]\nBack=Back Stretch\n"_s);

    LoadCustomSections(m, m_context);

    const TSectionData *back = section(u"Back"_s);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->SectionType, u"C"_s);
    EXPECT_EQ(back->Alias, u"Back Stretch"_s);
    EXPECT_EQ(back->StartLine, u"T2"_s);
    EXPECT_EQ(back->EndLine, u"T1"_s);
    EXPECT_DOUBLE_EQ(back->StartDistance, 2900);
    EXPECT_DOUBLE_EQ(back->EndDistance, 300);
    // The 2-mile track is 3218.688 metres long. From T2 at 2900 it is 318.688 metres to the
    // control line and 300 more to T1, together 618.688 metres or 0.38443 miles.
    EXPECT_NEAR(back->Length, 0.38443490018293175, 1e-12);
    EXPECT_FALSE(back->Enabled);
    EXPECT_EQ(m.TrackData.Sections, 2);
}

// The ini file writes "l5" and the list has "L5", so names are compared without regard to case.
// The length stays 2, made up of S1 and the loop section with its new type.
TEST_F(LoadCustomSectionsTest, ExistingLoopSectionIsRetypedNotDuplicated)
{
    m.TrackData.CustomDefined = true;
    TSectionData loop;
    loop.Name = u"L5"_s;
    loop.SectionType = u"LP"_s;
    m.TrackData.SectionList.append(loop);
    writeTrackIni(u"[Track]\nSections=0\n[Sections]\nSection_0=l5\n[l5]\nType=C\n"_s);

    LoadCustomSections(m, m_context);

    EXPECT_EQ(m.TrackData.SectionList.length(), 2);
    EXPECT_EQ(section(u"L5"_s)->SectionType, u"C"_s);
}

TEST_F(LoadCustomSectionsTest, ReadsNumbersUpToTheCountAndOnlyCustomKinds)
{
    m.TrackData.CustomDefined = true;
    // Sections=2 covers the numbers 0, 1 and 2, in whatever order the file lists them. The types
    // "C" and "CUSTOM" are both taken, "L" is passed over.
    writeTrackIni(u"[Track]\nSections=2\n[Sections]\nSection_0=C0\nSection_2=C2\nSection_3=C3\n"
                  "Section_1=X1\n[C0]\nType=C\n[C2]\nType=CUSTOM\n[C3]\nType=C\n[X1]\nType=L\n"_s);

    LoadCustomSections(m, m_context);

    EXPECT_NE(section(u"C0"_s), nullptr);
    EXPECT_NE(section(u"C2"_s), nullptr);
    EXPECT_EQ(section(u"C3"_s), nullptr); // beyond [Track] Sections
    EXPECT_EQ(section(u"X1"_s), nullptr); // not a custom kind
}

TEST_F(LoadCustomSectionsTest, RebuildsWhenTheFeedSectionsAreInForce)
{
    m.TrackData.TrackChanged = true;
    writeTrackIni(u"[Track]\nSections=0\n[Sections]\nSection_0=Back\n"
                  "[Back]\nType=C\nStart=T2\nEnd=T1\n"_s);

    LoadCustomSections(m, m_context);

    EXPECT_FALSE(m.TrackData.TrackChanged);
    // Two miles at 250 mph take 28.8 seconds, which is 28800 in thousandths.
    EXPECT_EQ(m.TrackData.MinLapTime, 28800);
    EXPECT_NEAR(section(u"Back"_s)->Length, 0.38443490018293175, 1e-12);
}

// A missing ini file is no error: the one section stays and TrackChanged is still cleared.
TEST_F(LoadCustomSectionsTest, WithoutIniItOnlyRebuilds)
{
    m.TrackData.TrackChanged = true;
    m_context.trackIniFile = m_dir.filePath(u"missing.ini"_s);

    LoadCustomSections(m, m_context);

    EXPECT_EQ(m.TrackData.SectionList.length(), 1);
    EXPECT_FALSE(m.TrackData.TrackChanged);
}

// A count this large refuses the whole list instead of being cut to a usable size, so even the
// well-formed Section_0 is not read.
TEST_F(LoadCustomSectionsTest, DamagedCountIsLoggedAndReadsNothing)
{
    m.TrackData.CustomDefined = true;
    writeTrackIni(u"[Track]\nSections=2000000000\n[Sections]\nSection_0=C0\n[C0]\nType=C\n"_s);

    LoadCustomSections(m, m_context);

    EXPECT_EQ(section(u"C0"_s), nullptr);
    EXPECT_TRUE(diagnostics().startsWith("*** Error in LoadCustomSections"));
}

TEST_F(LoadCustomSectionsTest, FailedRebuildIsLogged)
{
    // A section far longer than any lap: its 250 mph time does not fit.
    m.TrackData.SectionList[0].Length = 1e9;

    LoadCustomSections(m, m_context);

    EXPECT_EQ(diagnostics(), "Error sort track in LoadCustomSections\n");
}

} // namespace
