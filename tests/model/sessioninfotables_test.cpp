/*
 * Checks how a session's track goes into the SessionInfo and SectionInfo tables and comes back.
 * Most tests build a track in the fixture's model with addSection and then setTrack, write it with
 * SaveSessionInfo and compare the stored rows as joined texts; the restore tests read a header row
 * back and check the model's fields. The database lives in memory, while the ini file and the
 * diagnostic log go to a temporary directory. The last group needs no database: it types sections
 * one by one as a restore would meet them.
 */
#include "model/sessioninfotables.h"
#include "store/sessionschema.h"
#include "store/tabledefinition.h"

#include "common/dbtools.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "model/trackmodel.h"
#include "platform/inifile.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

// Fixture with its own database, directory and model: GoogleTest builds a new object for each
// test, so rows and model changes do not carry over.
class SessionTables : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Qt keeps connections by name for the whole process, so each test takes a new one:
        // sessioninfotables1, then sessioninfotables2.
        static int connection = 0;
        m_connection = u"sessioninfotables%1"_s.arg(++connection);
        m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connection);
        m_db.setDatabaseName(u":memory:"_s);
        ASSERT_TRUE(m_db.open());
        // The two tables as the session store creates them.
        createTable(m_db, *findTableDef(u"SessionInfo"_s));
        createTable(m_db, *findTableDef(u"SectionInfo"_s));

        // These settings reach only the fixture's model. A test that makes a second one repeats
        // those it needs, as the round trip does.
        m.BlendLine.clear();
        m.LiveSessionInfo.TimeUnit = 1;
        m.DiagnosticLog.setFilePath(m_dir.filePath(u"diag.txt"_s));
        m.TrackData.ControlLine = u"SF"_s;
        m_iniFile = m_dir.filePath(u"road.ini"_s);
    }

    void TearDown() override
    {
        // The order matters: Qt warns of a connection still in use if removeDatabase runs while a
        // QSqlDatabase copy or a query holds it, so the member is emptied first. Closing also
        // discards the in-memory tables.
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
    }

    // A failed ASSERT leaves only this function, not the test that called it: the failure is
    // recorded and the test runs on.
    void run(const QString &sql)
    {
        QSqlQuery query(m_db);
        ASSERT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
    }

    // Rows of a query as "a|b|c" texts.
    QStringList rows(const QString &sql)
    {
        // A failing query is reported and yields an empty list. NULL and an empty string both come
        // out as empty text, so a comparison cannot tell them apart.
        QStringList result;
        QSqlQuery query(m_db);
        EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                values << query.value(i).toString();
            result << values.join(u'|');
        }
        return result;
    }

    // The header row of one session in the form RestoreSessionInfo takes. The record carries
    // values only because next() has moved onto the row; it stays usable after the query is gone.
    QSqlRecord sessionRow(const QString &code)
    {
        QSqlQuery query(m_db);
        query.prepare(u"SELECT * FROM \"SessionInfo\" WHERE \"SessionCode\" = ?"_s);
        query.addBindValue(code);
        EXPECT_TRUE(query.exec());
        EXPECT_TRUE(query.next());
        return query.record();
    }

    // Lengths are given in miles, but SectionInfo stores inches: 0.5 is written as 31680. The
    // section count is not updated here; setTrack does that.
    void addSection(const QString &name, double miles, const QString &start, const QString &end,
        const QString &alias = {})
    {
        TSectionData s;
        s.Name = name;
        s.Alias = alias;
        s.Length = miles;
        s.StartLine = start;
        s.EndLine = end;
        m.TrackData.SectionList.append(s);
    }

    // Call after the last addSection, since the section count is taken from the list as it stands.
    // The venue R is one that restores as no oval, unlike O.
    void setTrack(const QString &code, const QString &name, double miles)
    {
        m.LiveSessionInfo.SessionCode = code;
        m.TrackData.TrackName = name;
        m.TrackData.Venue = u"R"_s;
        m.TrackData.TrackLength = miles;
        m.TrackData.Sections = static_cast<int32_t>(m.TrackData.SectionList.length());
    }

    // A log that cannot be opened reads as empty, so a test that expects an entry fails on its own
    // check.
    QByteArray diagnostics() const
    {
        QFile log(m_dir.filePath(u"diag.txt"_s));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    // Declared first and so destroyed last: the directory outlives the model whose log lies in it.
    QTemporaryDir m_dir;
    QString m_connection;
    QSqlDatabase m_db;
    QString m_iniFile;
    SessionModel m;
};

// The session code decides whether a save replaces or adds: the second save under R1 changes the
// name in its row, while Q1 gets a row of its own.
TEST_F(SessionTables, SavingTwiceWithOneCodeKeepsOneHeaderRow)
{
    addSection(u"S1"_s, 0.5, u"SF"_s, u"T1"_s);
    setTrack(u"R1"_s, u"Road"_s, 2.5);
    SaveSessionInfo(m, m_db, m_iniFile);
    m.TrackData.TrackName = u"Road Course"_s;
    SaveSessionInfo(m, m_db, m_iniFile);
    m.LiveSessionInfo.SessionCode = u"Q1"_s;
    SaveSessionInfo(m, m_db, m_iniFile);

    EXPECT_EQ(rows(u"SELECT SessionCode, Venue, TrackLength, Sections, TrackName "
                   "FROM SessionInfo ORDER BY IDX"_s),
        (QStringList {u"R1|R|2.5|1|Road Course"_s, u"Q1|R|2.5|1|Road Course"_s}));
}

// An emptied model has no session code until the next session's first record: a track saved
// then heads no session, and the session's own code gets the only rows.
TEST_F(SessionTables, NoRowsWithoutASessionCode)
{
    addSection(u"S1"_s, 0.5, u"SF"_s, u"T1"_s);
    // A null, an empty and a blank code count alike as no code.
    for (const QString &code : {QString(), u""_s, u"  "_s}) {
        setTrack(code, u"Road"_s, 2.3997);
        SaveSessionInfo(m, m_db, m_iniFile);
    }
    EXPECT_TRUE(rows(u"SELECT SessionCode FROM SessionInfo"_s).isEmpty());
    EXPECT_TRUE(rows(u"SELECT SessionCode FROM SectionInfo"_s).isEmpty());
    // The flag is on although no row was written, so it says nothing about whether the track was
    // stored.
    EXPECT_TRUE(m.TrackData.TrackChanged);

    setTrack(u"R1"_s, u"Road"_s, 2.5);
    SaveSessionInfo(m, m_db, m_iniFile);
    EXPECT_EQ(rows(u"SELECT SessionCode, Sections FROM SessionInfo"_s), QStringList {u"R1|1"_s});
    EXPECT_EQ(rows(u"SELECT SessionCode, Name FROM SectionInfo"_s), QStringList {u"R1|S1"_s});
}

TEST_F(SessionTables, SectionRowsAreReplacedForThisSessionOnly)
{
    // Both sessions have a row with ID 0, so a delete by ID alone would take Q1's row too.
    run(u"INSERT INTO SectionInfo (SessionCode, ID, Name, Length, Start, \"End\") "
        "VALUES ('R1', 0, 'OLD', 1, 'A', 'B'), ('Q1', 0, 'S9', 2, 'C', 'D')"_s);
    addSection(u"S1"_s, 0.5, u"SF"_s, u"T1"_s, u"Turn 1"_s);
    addSection(u"S2"_s, 1.5, u"T1"_s, u"SF"_s);
    setTrack(u"R1"_s, u"Road"_s, 2.0);

    SaveSessionInfo(m, m_db, m_iniFile);

    // Q1 comes first because R1's old row is deleted and its new ones are added at the end.
    // Lengths are miles times 63360: 1.5 gives 95040.
    EXPECT_EQ(rows(u"SELECT SessionCode, ID, Name, Length, Start, \"End\" FROM SectionInfo "
                   "ORDER BY IDX"_s),
        (QStringList {u"Q1|0|S9|2|C|D"_s, u"R1|0|S1|31680|SF|T1"_s, u"R1|1|S2|95040|T1|SF"_s}));
    EXPECT_TRUE(m.TrackData.TrackChanged);
    const IniFile ini(m_iniFile);
    EXPECT_EQ(ini.readString(u"Alias"_s, u"S1"_s, {}), u"Turn 1"_s);
    // A section without an alias still gets its key in the ini file.
    EXPECT_TRUE(ini.valueExists(u"Alias"_s, u"S2"_s));
}

// A section renamed during the session (S1 became S01): its passages stored under the old name
// take the new one when the list is written, by either writer, so that the file's list names
// them; another session's passages under that name stay its own.
TEST_F(SessionTables, WrittenListTakesTheRenamedSectionsPassagesAlong)
{
    // SetUp does not create this table. The other tests save without it, so a save with no renames
    // has to work when it is missing.
    createTable(m_db, *findTableDef(u"SectionLog"_s));
    addSection(u"S01"_s, 0.5, u"SF"_s, u"T1"_s);
    addSection(u"S2"_s, 1.5, u"T1"_s, u"SF"_s);
    setTrack(u"R1"_s, u"Road"_s, 2.0);
    m.SectionRenames.insert(u"S1"_s, u"S01"_s);
    const std::vector<std::function<void()>> writers {
        [this] { SaveSessionInfo(m, m_db, m_iniFile); },
        [this] { SaveSectionInfo(u"R1"_s, CurrentSectionInfoRows(m), m.SectionRenames, m_db); }};
    // Both writers start from the same four rows. The second reads SectionRenames after the first
    // has run, so SaveSessionInfo must leave the renames in place.
    for (const auto &write : writers) {
        run(u"DELETE FROM SectionLog"_s);
        run(u"INSERT INTO SectionLog (SessionCode, Number, Section, Lap) VALUES "
            "('R1', '7', 'S1', 1), ('R1', '7', 'S2', 1), ('R1', '7', 'S01', 2), "
            "('Q1', '7', 'S1', 1)"_s);
        write();
        EXPECT_EQ(rows(u"SELECT SessionCode, Section, Lap FROM SectionLog ORDER BY IDX"_s)
                      .join(u' ')
                      .toStdString(),
            "R1|S01|1 R1|S2|1 R1|S01|2 Q1|S1|1");
    }
}

// A missing end line does not keep the section from being stored; it only keeps TrackChanged off.
TEST_F(SessionTables, SectionWithoutEndLineLeavesTrackUnchangedFlagOff)
{
    addSection(u"S1"_s, 0.5, u"SF"_s, QString());
    setTrack(u"R1"_s, u"Road"_s, 2.0);

    SaveSessionInfo(m, m_db, QString());

    EXPECT_FALSE(m.TrackData.TrackChanged);
    EXPECT_EQ(rows(u"SELECT count(*) FROM SectionInfo"_s), QStringList {u"1"_s});
}

TEST_F(SessionTables, TableWithoutVenueIsSavedWithoutIt)
{
    // The model does have a venue, set by setTrack, so the save must leave out a column the table
    // lacks instead of failing on it.
    run(u"DROP TABLE SessionInfo"_s);
    run(u"CREATE TABLE SessionInfo (IDX INTEGER PRIMARY KEY, SessionCode VARCHAR(4), "
        "TrackName VARCHAR(80), TrackLength DOUBLE, Sections INTEGER)"_s);
    setTrack(u"R1"_s, u"Road"_s, 2.0);

    SaveSessionInfo(m, m_db, QString());

    EXPECT_EQ(rows(u"SELECT SessionCode, TrackName, TrackLength FROM SessionInfo"_s),
        QStringList {u"R1|Road|2"_s});
}

TEST_F(SessionTables, FailedSaveRollsBackTheHeaderRow)
{
    // Without this table the section rows cannot be written. The header must then go as well, or
    // the file would name a session without its sections.
    run(u"DROP TABLE SectionInfo"_s);
    addSection(u"S1"_s, 0.5, u"SF"_s, u"T1"_s);
    setTrack(u"R1"_s, u"Road"_s, 2.0);

    EXPECT_THROW(SaveSessionInfo(m, m_db, QString()), DatabaseError);

    EXPECT_EQ(rows(u"SELECT count(*) FROM SessionInfo"_s), QStringList {u"0"_s});
}

TEST_F(SessionTables, FailedSectionDeleteAbortsTheInserts)
{
    addSection(u"S1"_s, 0.5, u"SF"_s, u"T1"_s);
    setTrack(u"R1"_s, u"Road"_s, 2.0);
    SaveSessionInfo(m, m_db, QString());
    // SQLite fires the trigger per deleted row, so it needs the row the first save left; a delete
    // that matches nothing would pass.
    run(u"CREATE TRIGGER keep BEFORE DELETE ON SectionInfo "
        "BEGIN SELECT RAISE(ABORT, 'rows kept'); END"_s);
    setTrack(u"R1"_s, u"Road"_s, 3.0);

    EXPECT_THROW(SaveSessionInfo(m, m_db, QString()), DatabaseError);

    // Neither a second set of sections nor the new header.
    EXPECT_EQ(rows(u"SELECT count(*) FROM SectionInfo"_s), QStringList {u"1"_s});
    EXPECT_EQ(rows(u"SELECT TrackLength FROM SessionInfo"_s), QStringList {u"2"_s});
}

TEST_F(SessionTables, SaveAndRestoreRoundTripTheTrack)
{
    addSection(u"S1"_s, 0.5, u"SF"_s, u"T1"_s);
    addSection(u"S2"_s, 1.0, u"T1"_s, u"T2"_s);
    addSection(u"S3"_s, 0.5, u"T2"_s, u"SF"_s);
    setTrack(u"R1"_s, u"Road"_s, 2.0);
    SaveSessionInfo(m, m_db, QString());
    // Added after the save so that the restore has a foreign row to skip: reading it would make
    // four sections out of three.
    run(u"INSERT INTO SectionInfo (SessionCode, ID, Name, Length, Start, \"End\") "
        "VALUES ('Q1', 0, 'S9', 1, 'X', 'Y')"_s);

    SessionModel restored;
    restored.BlendLine.clear();
    restored.LiveSessionInfo.TimeUnit = 1;
    restored.TrackData.ControlLine = u"SF"_s;
    // Set beforehand to show that a restore clears it.
    restored.TrackData.LastTrackRecord = u"$T..."_s;
    RestoreSessionInfo(restored, m_db, sessionRow(u"R1"_s), {});

    const TTrackData &track = restored.TrackData;
    EXPECT_EQ(track.SessionCode, u"R1"_s);
    EXPECT_EQ(track.TrackName, u"Road"_s);
    EXPECT_EQ(restored.LiveSessionInfo.Title2, u"Road"_s);
    EXPECT_EQ(restored.LiveSessionInfo.Title, u"R"_s);
    EXPECT_FALSE(track.IsOval);
    EXPECT_EQ(track.Sections, 3);
    EXPECT_TRUE(track.LastTrackRecord.isEmpty());
    EXPECT_TRUE(track.TrackChanged);
    ASSERT_EQ(track.SectionList.length(), 3);
    EXPECT_EQ(track.SectionList[0].Name, u"S1"_s);
    EXPECT_DOUBLE_EQ(track.SectionList[0].Length, 0.5);
    // The running distance is in metres: 0.5 and 1.0 miles make 1.5, times 1609.344.
    EXPECT_DOUBLE_EQ(track.SectionList[1].EndDistance, 2414.016); // rebuilt
    EXPECT_EQ(track.SectionList[2].SectionType, u"S"_s);
    // Three sections share three lines, SF, T1 and T2: the end of one is the start of the next,
    // and SF closes the lap.
    EXPECT_EQ(track.TimeLines.length(), 3);
    EXPECT_EQ(FindSectionIndex(restored, u"S9"_s), -1); // another session's row
}

struct TrackLengthCase
{
    double stored;
    double restored;
};

// SessionTables is already a testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RestoredTrackLength : public SessionTables,
                            public testing::WithParamInterface<TrackLengthCase>
{
};

// A stored length above 100 is taken as thousandths, so 2500 becomes 2.5. The limit itself is not
// above it: 100 stays 100.
TEST_P(RestoredTrackLength, ThousandthsAbove100)
{
    run(u"INSERT INTO SessionInfo (SessionCode, TrackLength) VALUES ('R1', %1)"_s.arg(
        GetParam().stored));

    RestoreSessionInfo(m, m_db, sessionRow(u"R1"_s), {});

    EXPECT_DOUBLE_EQ(m.LiveSessionInfo.TrackLength, GetParam().restored);
    EXPECT_DOUBLE_EQ(m.TrackData.TrackLength, GetParam().restored);
}

INSTANTIATE_TEST_SUITE_P(Lengths, RestoredTrackLength,
    testing::Values(
        TrackLengthCase {2500, 2.5}, TrackLengthCase {2.5, 2.5}, TrackLengthCase {100, 100}));

TEST_F(SessionTables, RestoreReadsTheOptionalHeaderColumns)
{
    // The start values agree: 43200000 milliseconds are 12 hours, the half day in 45000.5. PitLaps
    // is the column behind QLaps.
    run(u"INSERT INTO SessionInfo (SessionCode, PitLaps, StartTime, StartDate, StartDateTime, "
        "Venue, Sections) VALUES ('R1', 4, 43200000, 45000, 45000.5, 'O', 7)"_s);

    RestoreSessionInfo(m, m_db, sessionRow(u"R1"_s), {});

    EXPECT_EQ(m.LiveSessionInfo.QLaps, 4);
    EXPECT_EQ(m.LiveSessionInfo.StartTime, 43200000);
    EXPECT_EQ(m.LiveSessionInfo.StartDate, 45000);
    EXPECT_DOUBLE_EQ(m.LiveSessionInfo.StartDateTime, 45000.5);
    EXPECT_EQ(m.TrackData.Venue, u"O"_s);
    EXPECT_TRUE(m.TrackData.IsOval);
    EXPECT_EQ(m.TrackData.Sections, 7); // no section rows: the header's count
}

TEST_F(SessionTables, NullAbsentAndUnfitValuesLeaveFieldsAlone)
{
    // This table gives three kinds of gap: PitLaps, StartDate and StartDateTime are absent, the
    // name, venue and length are NULL, and StartTime holds a number too large for its field.
    // Sections is still read from the same row.
    run(u"DROP TABLE SessionInfo"_s);
    run(u"CREATE TABLE SessionInfo (IDX INTEGER PRIMARY KEY, SessionCode VARCHAR(4), "
        "TrackName VARCHAR(80), Venue VARCHAR(20), TrackLength DOUBLE, Sections INTEGER, "
        "StartTime BIGINT)"_s);
    run(u"INSERT INTO SessionInfo (SessionCode, Sections, StartTime) VALUES ('R1', 2, 1e12)"_s);
    m.LiveSessionInfo.Title2 = u"Kept"_s;
    m.LiveSessionInfo.TrackLength = 1.5;
    m.LiveSessionInfo.QLaps = 3;
    m.LiveSessionInfo.StartDate = 44000;
    m.LiveSessionInfo.StartTime = 1000;
    m.TrackData.IsOval = true;

    RestoreSessionInfo(m, m_db, sessionRow(u"R1"_s), {});

    EXPECT_EQ(m.LiveSessionInfo.Title2, u"Kept"_s);
    EXPECT_DOUBLE_EQ(m.LiveSessionInfo.TrackLength, 1.5);
    EXPECT_EQ(m.LiveSessionInfo.QLaps, 3);
    EXPECT_EQ(m.LiveSessionInfo.StartDate, 44000);
    EXPECT_EQ(m.LiveSessionInfo.StartTime, 1000); // 1e12 does not fit
    EXPECT_TRUE(m.TrackData.IsOval);
    EXPECT_EQ(m.TrackData.Sections, 2);
    EXPECT_TRUE(diagnostics().contains("column StartTime"));
}

TEST_F(SessionTables, RestoreWithoutRowTakesTheFirstHeaderRow)
{
    run(u"INSERT INTO SessionInfo (SessionCode, TrackName) VALUES ('A1', 'First'), "
        "('B2', 'Second')"_s);

    // With no row passed in, the session code too comes from the header row found.
    RestoreSessionInfo(m, m_db, TrackModelContext {});

    EXPECT_EQ(m.TrackData.TrackName, u"First"_s);
    EXPECT_EQ(m.TrackData.SessionCode, u"A1"_s);
}

struct TypingCase
{
    const char *names; // read in this order, comma-separated; "name:start:end" gives lines
    const char *kinds; // the kind of each, comma-separated
    int32_t loops;
    int32_t splits;
    int32_t traps;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of TypingCase.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const TypingCase &c, std::ostream *os)
{
    *os << c.names;
}

class RestoredSectionTypes : public testing::TestWithParam<TypingCase>
{
};

TEST_P(RestoredSectionTypes, ByNameAmongTheSectionsReadSoFar)
{
    const TypingCase &c = GetParam();
    SessionModel m;
    const QStringList entries = QString::fromUtf8(c.names).split(u',');
    for (const QString &text : entries) {
        const QStringList parts = text.split(u':');
        TSectionData s;
        s.Name = parts.value(0);
        // A bare name gets the lines A and B, so that its name alone settles the kind.
        s.StartLine = parts.value(1, u"A"_s);
        s.EndLine = parts.value(2, u"B"_s);
        const int64_t index = m.TrackData.SectionList.append(s);
        // Typed right after it is appended, before the next one is read, so a section can be
        // judged only against those ahead of it.
        typeRestoredSection(m, index);
    }
    QStringList kinds;
    for (const TSectionData &s : m.TrackData.SectionList)
        kinds << s.SectionType;
    EXPECT_EQ(kinds.join(u','), QString::fromUtf8(c.kinds));
    EXPECT_EQ(m.TrackData.LSections, c.loops);
    EXPECT_EQ(m.TrackData.SSections, c.splits);
    EXPECT_EQ(m.TrackData.SPSections, c.traps);
    EXPECT_EQ(m.TrackData.TrapSections.length(), c.traps);
}

// S1 is a loop only if S1A and S1B came before it, otherwise a split. SPD and spd give the same
// kind, so case does not matter. Lines can change the kind as well: S1 on plain lines is S, while
// S5 ending at SFP is SP.
INSTANTIATE_TEST_SUITE_P(Names, RestoredSectionTypes,
    testing::Values(TypingCase {"S1,S1A,S1B", "S,S,S", 0, 3, 0}, // halves not read yet
        TypingCase {"S1A,S1B,S1", "S,S,L", 1, 2, 0},
        TypingCase {"T1,P1,PIT,SPD,spd", "T,TP,TP,TP,TP", 0, 0, 5},
        TypingCase {"PITIN,SPS", "LP,LP", 2, 0, 0}, TypingCase {"IN,IL", "I,L", 1, 0, 0},
        TypingCase {"L3:PI:T4,S5:T5:SFP", "LP,SP", 1, 1, 0},
        TypingCase {"SFT,TSF", "S,T", 0, 1, 1})); // "SFT" is a split first

} // namespace
