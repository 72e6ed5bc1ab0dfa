/*
 * Checks what a car-tracker map draws on paper and what state it is in afterwards. The fixture
 * loads the demo map into a model of its own and shows a numbered map over it; its tests then
 * print to an image or a PDF and look at pixels, file bytes, or the screen points taken before
 * printing. Printer set-up goes through a callback, so no dialog is needed. The last test instead
 * builds the main window, replays the demo log and prints the primary map's comparison page. User
 * messages and questions go to handlers that the tests install and later clear.
 */
#include "trackmap/tfrmcartracker.h"

#include "analysis/trackmap/trackmapfile.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "platform/modellock.h"
#include "replayer.h"
#include "session/livesession.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/restorecommand.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "trackmap/mapoptionmenu.h"
#include "trackmap/mapprintenvironment.h"
#include "trackmap/trackmapwindows.h"

#include "../shell/offlinewindow.h"
#include "support/demorestore.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMutexLocker>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// A pixel with any other value counts as drawn, so white areas and black lines both show up
// against it.
constexpr QRgb Paper = 0xFF808080; // neither white nor black

// A numbered map over the demo race's map in a model of its own, shown at 600 x 400, with
// margins of 1 inch left and 0.5 inch top.
class MapPrinting : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The handler captures this fixture, which is why TearDown has to clear it.
        SetUserMessageHandler([this](UserMessageKind, const QString &text) { m_shown << text; });
        const QDir demo(QStringLiteral(VANTREL_DEMO_DIR));
        for (const QString &name : {u"demo_race.csv"_s, u"demo_race_Pit.csv"_s})
            ASSERT_TRUE(QFile::copy(demo.filePath(name), m_dir.filePath(name)));
        TrackMapLoadOptions options;
        options.mapFolder = m_dir.path();
        MapWindowDefinition definition;
        const TrackMapLoad load
            = LoadTrackMapFile(m_model, definition, m_dir.filePath(u"demo_race.csv"_s), options);
        ASSERT_EQ(load.outcome, TrackMapLoad::Outcome::Loaded) << load.message.toStdString();
        // These five values make up the title "Car #7 - Ann Lee (Spring R1)" that the PDF test
        // looks for.
        m_model.TeamCarInfo.Number = u"7"_s;
        m_model.TeamCarInfo.FirstName = u"Ann"_s;
        m_model.TeamCarInfo.LastName = u"Lee"_s;
        m_model.ViewSessionInfo.EventName = u"Spring"_s;
        m_model.ViewSessionInfo.SessionCode = u"R1"_s;

        MapWindowServices services;
        services.model = &m_model;
        services.lock = &m_lock;
        services.printEnvironment = [] {
            MapPrintEnvironment environment;
            environment.margins.left = 1.0;
            environment.margins.top = 0.5;
            return environment;
        };
        m_map = std::make_unique<TfrmCarTracker>(TfrmCarTracker::Kind::Numbered, services);
        const IniFile none;
        m_map->FormCreate(&none);
        m_map->resize(600, 400);
        m_map->show();
        // Showing and resizing take effect through events, so they are delivered before the screen
        // points are read.
        QApplication::processEvents();
        ASSERT_FALSE(m_map->screenTrackPoints().empty());
    }

    // GoogleTest calls this even when an assertion in SetUp failed; m_map may then be null, and
    // reset() does nothing.
    void TearDown() override
    {
        // The map holds pointers to m_model and m_lock, so it goes while both still exist. The
        // message handler outlasts it, so a message raised during destruction still lands in
        // m_shown.
        m_map.reset();
        SetUserMessageHandler({});
    }

    // The map block drawn with zeros onto an 800 x 1000 image of 96 pixels an inch.
    QImage printedBlock(int *result = nullptr)
    {
        QImage page(800, 1000, QImage::Format_ARGB32);
        // 3780 dots a metre times 0.0254 is 96.01 an inch, so the 1 inch left margin becomes 96
        // pixels and the 0.5 inch top margin 48.
        page.setDotsPerMeterX(3780); // 96 an inch
        page.setDotsPerMeterY(3780);
        page.fill(Paper);
        QPainter painter(&page);
        const int below = m_map->PrintComparisonMap(painter, 0, 0, 0, 0);
        if (result)
            *result = below;
        return page;
    }

    QTemporaryDir m_dir;
    SessionModel m_model;
    ModelLock m_lock;
    std::unique_ptr<TfrmCarTracker> m_map;
    QStringList m_shown;
};

TEST_F(MapPrinting, ZeroArgumentsFillThePageInsideTheLeftAndTopMargins)
{
    int below = 0;
    const QImage page = printedBlock(&below);
    test::SaveImageToLookAt(page, u"mapprint-block.png"_s);
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence the <=
    // in both loops: a rectangle 96 wide from 0 covers columns 0 to 95.
    const auto paperOnly = [&](const QRect &area) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (page.pixel(x, y) != Paper)
                    return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(paperOnly(QRect(0, 0, 96, 1000))) << "left margin";
    EXPECT_TRUE(paperOnly(QRect(0, 0, 800, 48))) << "top margin";
    // What the margins leave of the page: 800 - 96 = 704 wide and 1000 - 48 = 952 high.
    EXPECT_FALSE(paperOnly(QRect(96, 48, 704, 952))) << "the map";
    // The map spans most of the width inside the margins (the page is taller than the map).
    int left = 800;
    // The extremes start crossed over, so a blank page gives 0 - 800 = -800 and fails the width
    // check. Rows start at 80, which keeps anything drawn in the first 32 rows below the margin
    // out of the measurement.
    int right = 0;
    for (int y = 80; y < 1000; ++y) {
        for (int x = 96; x < 800; ++x) {
            if (page.pixel(x, y) != Paper) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    // 704 * 8 / 10 is 563 in integer arithmetic, so the drawing has to span at least 564 pixels.
    EXPECT_GT(right - left, 704 * 8 / 10) << left << ' ' << right;
    EXPECT_GT(below, 1000) << "top + title line + the page height below the top margin";
    EXPECT_EQ(m_map->printTop(), 0);
}

TEST_F(MapPrinting, HiddenMapStillPrints)
{
    m_map->hide();
    const QImage page = printedBlock();
    // Every second pixel in each direction is sampled, 450 rows by 352 columns; more than 500 of
    // those 158,400 samples must differ from the paper.
    int drawn = 0;
    for (int y = 100; y < 1000; y += 2) {
        for (int x = 96; x < 800; x += 2)
            drawn += page.pixel(x, y) != Paper;
    }
    EXPECT_GT(drawn, 500);
    EXPECT_TRUE(m_map->isHidden());
}

TEST_F(MapPrinting, PrintingRestoresTheScreenFit)
{
    // Taken as copies, so the comparison is with the points as they stood before printing, even if
    // printing refits the map in place.
    const std::vector<QPoint> track = m_map->screenTrackPoints();
    const std::vector<QPoint> pit = m_map->screenPitPoints();
    const MapTransform fit = m_map->transform();
    printedBlock();
    EXPECT_EQ(m_map->screenTrackPoints(), track);
    EXPECT_EQ(m_map->screenPitPoints(), pit);
    EXPECT_EQ(m_map->transform().Scale, fit.Scale);
    EXPECT_EQ(m_map->transform().OffsetX, fit.OffsetX);
    // Getting the old points back is not enough; the map must also still be able to draw itself on
    // screen.
    m_map->DrawTrackMap();
    EXPECT_FALSE(m_map->drawBitmap().isNull());
}

TEST_F(MapPrinting, WhiteTrackPrintsBlackAndStaysWhite)
{
    m_map->settings().TrackColor = 0xFFFFFF;
    // The page has the size the map window was given, which lets screen points serve as page
    // coordinates below.
    QImage page(600, 400, QImage::Format_ARGB32);
    page.fill(Paper);
    {
        QPainter painter(&page);
        ASSERT_TRUE(m_map->DrawMapPage(painter, 0, 0, 600, 400));
    }
    // Every tenth screen point is a curve point; every third of them ends a segment.
    const std::vector<QPoint> &track = m_map->screenTrackPoints();
    // The integer division comes first, so the index is a multiple of 30 about halfway along the
    // track: 1234 points give 20 * 30 = 600. That lands on a segment end, where the track colour
    // is expected.
    ASSERT_GT(track.size(), 1000u);
    EXPECT_EQ(page.pixel(track[track.size() / 60 * 30]), qRgb(0, 0, 0));
    // Black is used for the paper only; the setting itself must not be changed by printing.
    EXPECT_EQ(m_map->settings().TrackColor, 0xFFFFFF);
}

TEST_F(MapPrinting, AFailingPageLeavesTheMapDrawingAgain)
{
    const std::vector<QPoint> track = m_map->screenTrackPoints();
    // Never begun on a device, so it cannot paint. The call must throw, and must undo its changes
    // to the map on the way out.
    QPainter inactive;
    EXPECT_THROW(m_map->PrintComparisonMap(inactive, 10, 10, 500, 500), std::exception);
    EXPECT_EQ(m_map->printTop(), 0);
    EXPECT_EQ(m_map->screenTrackPoints(), track);
    m_map->DrawTrackMap();
    EXPECT_FALSE(m_map->drawBitmap().isNull()) << "the busy flag was cleared";
}

TEST_F(MapPrinting, PrintedPdfCarriesTheDocumentTitle)
{
    const QString file = m_dir.filePath(u"map.pdf"_s);
    // Takes the place of the user's printer choice; returning true lets the printing go ahead.
    const auto toPdf = [&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return true;
    };
    ASSERT_TRUE(m_map->PrintMapPage(nullptr, toPdf));
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    // Document information strings are UTF-16 bytes, each parenthesis byte escaped.
    QByteArray utf16;
    // High byte first, with a backslash before a byte that PDF strings reserve: 'C' becomes 00 43,
    // and '(' becomes 00 5C 28.
    for (const QChar c : u"Car #7 - Ann Lee (Spring R1)"_s) {
        for (const char byte : {char(c.unicode() >> 8), char(c.unicode() & 0xFF)}) {
            if (byte == '(' || byte == ')' || byte == '\\')
                utf16.append('\\');
            utf16.append(byte);
        }
    }
    EXPECT_TRUE(bytes.contains(utf16));
    EXPECT_EQ(m_map->printTop(), 0);
}

TEST_F(MapPrinting, UnknownCompareCarPrintsNothingAndUnchecksTheItem)
{
    QAction *compare2Cars = m_map->menu()->item(u"mnuCompare2Cars"_s);
    ASSERT_NE(compare2Cars, nullptr);
    compare2Cars->setCheckable(true);
    compare2Cars->setChecked(true);
    // The fixture's model has no competitors, so neither number can be found.
    m_map->settings().RegNr1 = u"44"_s;
    m_map->settings().RegNr2 = u"45"_s;
    bool asked = false;
    const QString file = m_dir.filePath(u"none.pdf"_s);
    EXPECT_FALSE(m_map->PrintMapPage(nullptr, [&](QPrinter &printer) {
        asked = true;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return true;
    }));
    // The printer is set up before the cars are checked, so the callback runs although nothing is
    // printed.
    EXPECT_TRUE(asked);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(m_shown,
        (QStringList {
            u"Car #1:44 not valid for comparison"_s, u"Car #2:45 not valid for comparison"_s}));
    EXPECT_FALSE(compare2Cars->isChecked());
    // Looking up an unknown number must not add a competitor to the model.
    EXPECT_EQ(m_model.LiveCompetitors.length(), 0);
}

// The demo race replayed and restored in the program, then the primary map's best-lap
// splits comparison of the third car printed: a page to look at.
TEST(MapPrintingDemo, ComparisonPageOfTheDemoRace)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
    SetUserMessageHandler([](UserMessageKind, const QString &) {});
    auto window
        = std::make_unique<TfrmMain>(test::OfflineEnvironment(dir.path()), MainWindowHooks {});
    {
        // The map is copied: the restored session writes its track definition beside it.
        const QDir demo(QStringLiteral(VANTREL_DEMO_DIR));
        for (const QString &name : {u"demo_race.csv"_s, u"demo_race_Pit.csv"_s})
            ASSERT_TRUE(QFile::copy(demo.filePath(name), QDir(dir.path()).filePath(name)));
        IniFile ini(window->ProgramSettingsFileName());
        ini.writeString(
            u"TrackMap"_s, u"filename"_s, QDir(dir.path()).filePath(u"demo_race.csv"_s));
        ASSERT_TRUE(ini.updateFile());
    }
    // Locals are destroyed in reverse order, so the registry would go before the window; the
    // explicit reset() at the end lets the window go first.
    WindowRegistry registry;
    window->setStartupWindows(registry.createStartupWindows(window.get()));
    TfrmCarTracker *map = InstallTrackMaps(*window);
    ASSERT_NE(map, nullptr);
    window->resize(1200, 800);
    window->show();
    QApplication::processEvents();

    // An empty string means success; otherwise the text says what went wrong.
    const QString restored = test::ReplayAndRestore(
        *window, QStringLiteral(VANTREL_DEMO_DIR "/demo_race.log"), dir.path());
    ASSERT_TRUE(restored.isEmpty()) << restored.toStdString();

    {
        SessionModel &model = window->session().model();
        // Held while the team car is switched, and released at the end of the block, before
        // printing starts.
        const QMutexLocker lock(&window->session().input().InputLock);
        ASSERT_GT(model.ViewScoreboard.length(), 3);
        // Places count from 1 here, so index 3 is the third car and the length must exceed 3. The
        // row gives an index into ViewCompetitors, and TeamCarIndex and TeamCarInfo are set
        // together so that they name the same car.
        model.TeamCarIndex = model.ViewScoreboard[3].CompetitorIndex;
        model.TeamCarInfo = model.ViewCompetitors[model.TeamCarIndex];
    }
    // The demo's best laps carry no intermediate sections; optimal laps cover them all.
    map->menu()->item(u"mnuDisplayTypeVsBestSplits"_s)->setChecked(true);

    const QString file = dir.filePath(u"comparison.pdf"_s);
    ASSERT_TRUE(map->PrintMapPage(nullptr, [&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return true;
    }));
    EXPECT_GT(QFileInfo(file).size(), 2000);
    // The screen fit comes back after the page, and the screen pass captions the primary map,
    // drawn in the main window, with the docked short caption.
    EXPECT_EQ(map->windowTitle(), u"Best Splits"_s);

    QImage page(1275, 1650, QImage::Format_ARGB32); // letter at 150 an inch
    // 5906 * 0.0254 is 150.01 dots an inch, and 8.5 by 11 inches at 150 gives the 1275 x 1650
    // pixels.
    page.setDotsPerMeterX(5906);
    page.setDotsPerMeterY(5906);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        map->PrintComparisonMap(painter, 0, 0, 0, 0);
    }
    EXPECT_TRUE(test::SaveImageToLookAt(page, u"mapprint-demo-comparison.png"_s));
    const QString grabs = qEnvironmentVariable("VANTREL_GRAB_DIR");
    if (!grabs.isEmpty()) {
        // QFile::copy does not overwrite, so a PDF left by an earlier run has to be removed first.
        QFile::remove(QDir(grabs).filePath(u"mapprint-demo-comparison.pdf"_s));
        QFile::copy(file, QDir(grabs).filePath(u"mapprint-demo-comparison.pdf"_s));
    }
    // The handlers stay in place until the window is gone, so a question or message raised while
    // closing does not wait for a user.
    window->close();
    window.reset();
    SetQuestionHandler({});
    SetUserMessageHandler({});
}

} // namespace
} // namespace vantrel
