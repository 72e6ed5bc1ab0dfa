/*
 * Checks the CSV files written while a session runs and when it closes. apply() connects the
 * writer to the decoder's completed-lap hook or disconnects it, depending on the auto-save
 * setting. The fixture calls that hook itself, under the input lock, and the tests compare the
 * resulting files. Errors take two ways: a failed lap line throws to the caller of the hook, while
 * a failed session file is logged and gives an empty name.
 */
#include "common/csvtext.h"
#include "feed/timegear.h"
#include "model/sessionmodel.h"
#include "platform/modellock.h"
#include "session/livecsv.h"
#include "store/lapcsv.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// A decoder over a model with one car of two completed laps (lap 3 in progress).
class LiveCsvTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_model.LiveSessionInfo.EventName = u"Cup"_s;
        m_model.LiveSessionInfo.RunName = u"Heat"_s;
        m_model.LiveSessionInfo.RunType = u"P"_s;
        m_model.LiveSessionInfo.TimeUnit = 1;
        m_model.LiveSessionInfo.Decimals = 3;
        TCompetitorInfo car;
        car.Number = u"5"_s;
        car.Laps = 2;
        // Laps are stored at their own number, so three laps need four places and index 0 is no
        // lap.
        car.LapList.setLength(4);
        for (int32_t lap = 1; lap <= 3; ++lap) {
            car.LapList[lap].Lap = lap;
            // Each lap has a different time, so a line in the file can be traced to its lap.
            car.LapList[lap].LapTime = 60000 + lap;
        }
        m_model.LiveCompetitors.append(car);
        m_decoder.setProgramLog([this](const QString &line) { m_log << line; });
        // The date is part of the file names; a fixed one keeps them predictable.
        m_csv.setDateSource([] { return QDate(2026, 5, 3); });
    }

    LiveCsv::Settings settings(bool autoSave, const QString &folder) const
    {
        LiveCsv::Settings s;
        s.autoSave = autoSave;
        s.options.basic = true;
        s.logFolder = folder;
        return s;
    }

    // What the completed-lap handler does for a stored lap.
    void lapCompleted(int32_t lap)
    {
        // The guard also releases the lock when the hook throws, as it does in the write error
        // test.
        const QMutexLocker lock(&m_inputLock);
        if (m_decoder.OnLapCompleted)
            m_decoder.OnLapCompleted(m_model.LiveCompetitors[0], lap);
    }

    QString liveFile() const { return m_dir.filePath(u"Cup-Heat_P_2026-05-03_live.csv"_s); }

    QTemporaryDir m_dir;
    SessionModel m_model;
    ModelLock m_inputLock;
    TTimeGear m_decoder {m_model};
    // Declared after the decoder and the lock it is built on, so it is destroyed before them.
    LiveCsv m_csv {m_decoder, m_inputLock};
    QStringList m_log;
};

TEST_F(LiveCsvTest, WriterFollowsTheAutoSaveState)
{
    lapCompleted(1); // never attached
    m_csv.apply(settings(true, m_dir.path()));
    EXPECT_TRUE(m_csv.attached());
    lapCompleted(1);
    m_csv.apply(settings(false, m_dir.path()));
    EXPECT_FALSE(m_csv.attached());
    lapCompleted(2); // detached again
    // Attaching again continues the same file: the expected text has one header, then laps 1 and
    // 3. Lap 2 fell in the gap and is not made up later.
    m_csv.apply(settings(true, m_dir.path()));
    lapCompleted(3);

    LapCsvOptions basic;
    basic.basic = true;
    const TCompetitorInfo &car = m_model.LiveCompetitors[0];
    EXPECT_EQ(test::FileContents(liveFile()),
        (LapCsvHeader(m_model, basic) + u"\r\n"_s + LapCsvLine(m_model, car, 1, basic) + u"\r\n"_s
            + LapCsvLine(m_model, car, 3, basic) + u"\r\n"_s)
            .toUtf8());
}

TEST_F(LiveCsvTest, WriteErrorReachesTheDecoderAsAnException)
{
    // A missing folder is no error yet; it shows only when a lap is written.
    m_csv.apply(settings(true, m_dir.filePath(u"no/such/folder"_s)));
    EXPECT_THROW(lapCompleted(1), FileWriteError);
}

TEST_F(LiveCsvTest, SessionCloseWritesTheSessionCsvOnlyWhileAutoSaveIsOn)
{
    // An empty name means that no file was written.
    EXPECT_EQ(m_csv.saveOnSessionClose(m_dir.path()), QString());
    EXPECT_TRUE(QDir(m_dir.path()).isEmpty());

    m_csv.apply(settings(true, m_dir.path()));
    EXPECT_EQ(m_csv.saveOnSessionClose(m_dir.path()), u"Cup-Heat_P_2026-05-03.csv"_s);
    const QList<QByteArray> lines
        = test::FileContents(m_dir.filePath(u"Cup-Heat_P_2026-05-03.csv"_s)).split('\n');
    EXPECT_EQ(lines.size(), 4); // header, laps 1 and 2, the empty end

    // The result is the same empty name as with auto-save off, so only the log tells a failure
    // apart. Its single line also shows that the two calls before logged nothing.
    EXPECT_EQ(m_csv.saveOnSessionClose(m_dir.filePath(u"gone"_s)), QString());
    ASSERT_EQ(m_log.size(), 1);
    EXPECT_TRUE(m_log[0].startsWith(u"*** Error saving "_s)) << m_log[0].toStdString();
}

} // namespace
} // namespace vantrel
