#include "grids/resultspictures.h"

#include "analysis/results/cellimages.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

const QSize Cell(80, 20);

class ResultsPicturesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.isValid());
        ASSERT_TRUE(QDir(m_data.path()).mkpath(u"images"_s));
        m_folder = m_data.path();
    }

    QString dataPath(const QString &name) const { return QDir(m_data.path()).filePath(name); }

    static void writeImage(const QString &path, const QSize &size, const QColor &colour)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(path, "PNG")) << path.toStdString();
    }

    QImage logoFor(const QString &text, const QSize &cell = Cell)
    {
        return m_pictures.picture(LogoImageKey(LogoFileName(text)), cell);
    }

    QTemporaryDir m_data;
    QString m_folder;
    ResultsPictures m_pictures {[this] { return m_folder; }};
};

TEST_F(ResultsPicturesTest, LogosComeFromTheImagesFolderOnly)
{
    writeImage(dataPath(u"images/Honda.png"_s), QSize(6, 4), Qt::blue);
    writeImage(dataPath(u"x.png"_s), QSize(6, 4), Qt::red); // beside "images", not in it
    QFile broken(dataPath(u"images/Broken.png"_s));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();

    const QImage honda = logoFor(u" Honda "_s);
    ASSERT_FALSE(honda.isNull());
    EXPECT_EQ(honda.size(), QSize(6, 4));
    EXPECT_EQ(honda.pixelColor(0, 0), QColor(Qt::blue));

    EXPECT_TRUE(logoFor(u"Missing"_s).isNull());
    EXPECT_TRUE(logoFor(u"Broken"_s).isNull()) << "unreadable: the cell shows its name";
    EXPECT_TRUE(logoFor(u"../x"_s).isNull());
    // Even a key that did not come through the name cleaner reads nothing outside "images".
    EXPECT_TRUE(m_pictures.picture(u"logo:../x.png"_s, Cell).isNull());
    EXPECT_TRUE(m_pictures.picture(u"unknown"_s, Cell).isNull());
}

TEST_F(ResultsPicturesTest, LogosAreReadOncePerDataFolder)
{
    writeImage(dataPath(u"images/Honda.png"_s), QSize(6, 4), Qt::blue);
    EXPECT_FALSE(logoFor(u"Honda"_s).isNull());
    ASSERT_TRUE(QFile::remove(dataPath(u"images/Honda.png"_s)));
    EXPECT_FALSE(logoFor(u"Honda"_s).isNull()) << "kept: painting does not read the file again";

    QTemporaryDir other;
    m_folder = other.path();
    EXPECT_TRUE(logoFor(u"Honda"_s).isNull()) << "another data folder, other logos";
    m_folder = m_data.path();
    EXPECT_TRUE(logoFor(u"Honda"_s).isNull()) << "read anew after the change";
}

TEST_F(ResultsPicturesTest, ALogoLargerThanItsCellIsScaledToFit)
{
    writeImage(dataPath(u"images/Wide.png"_s), QSize(200, 40), Qt::green);
    const QImage fitted = logoFor(u"Wide"_s);
    EXPECT_EQ(fitted.size(), QSize(80, 16));
    EXPECT_EQ(logoFor(u"Wide"_s, QSize(400, 50)).size(), QSize(200, 40));
}

// The gauge in a 105 x 20 cell: segment s spans x = 10s + 2 .. 10s + 9, the body's frame runs
// along x = 1 and x = 99, the terminal from x = 100 to 102 between y = 5 and 13.
QImage gauge(ResultsPictures &pictures, double percent, bool regen, bool deploy, bool dark)
{
    return pictures.picture(
        GaugeImageKey(HybridGaugeOf(percent, regen, deploy, dark)), QSize(105, 20));
}

TEST_F(ResultsPicturesTest, GaugeSegmentsFollowThePercentage)
{
    const QColor silver(0xC0, 0xC0, 0xC0);
    const QColor red(0xFF, 0, 0), yellow(0xFF, 0xFF, 0), orange(0xFF, 0xA5, 0), green(0, 0xFF, 0),
        cyan(0, 0xFF, 0xFF);

    const QImage empty = gauge(m_pictures, 0.0, false, false, false);
    ASSERT_EQ(empty.size(), QSize(105, 20));
    EXPECT_EQ(empty.pixelColor(1, 9), silver);
    EXPECT_EQ(empty.pixelColor(99, 9), silver);
    EXPECT_EQ(empty.pixelColor(50, 1), silver);
    EXPECT_EQ(empty.pixelColor(50, 17), silver);
    EXPECT_EQ(empty.pixelColor(100, 9), silver);
    EXPECT_EQ(empty.pixelColor(102, 9), silver);
    EXPECT_EQ(empty.pixelColor(101, 5), silver);
    EXPECT_EQ(empty.pixelColor(101, 9), QColor(Qt::white));
    EXPECT_EQ(empty.pixelColor(101, 3), QColor(Qt::white)) << "the terminal is shorter";
    for (int s = 0; s < 10; ++s)
        EXPECT_EQ(empty.pixelColor(10 * s + 5, 9), QColor(Qt::white)) << s;

    const QImage third = gauge(m_pictures, 35.0, false, false, false);
    const std::vector<QColor> lit = {red, red, yellow, yellow};
    for (int s = 0; s < 10; ++s) {
        const QColor expected = s < 4 ? lit[size_t(s)] : QColor(Qt::white);
        EXPECT_EQ(third.pixelColor(10 * s + 5, 9), expected) << s;
    }
    EXPECT_EQ(third.pixelColor(11, 9), QColor(Qt::white)) << "a pixel between two segments";

    const QImage full = gauge(m_pictures, 100.0, false, false, false);
    const std::vector<QColor> levels
        = {red, red, yellow, yellow, orange, orange, green, green, cyan, cyan};
    for (int s = 0; s < 10; ++s)
        EXPECT_EQ(full.pixelColor(10 * s + 5, 9), levels[size_t(s)]) << s;
}

TEST_F(ResultsPicturesTest, GaugeColoursForRegenerationDeploymentAndADarkGrid)
{
    const QImage regen = gauge(m_pictures, 100.0, true, true, true);
    EXPECT_EQ(regen.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(regen.pixelColor(103, 9), QColor(Qt::black));
    for (int s = 0; s < 10; ++s)
        EXPECT_EQ(regen.pixelColor(10 * s + 5, 9), QColor(0xF5, 0xF5, 0xF5)) << s;
    const QImage deploy = gauge(m_pictures, 55.0, false, true, false);
    EXPECT_EQ(deploy.pixelColor(5, 9), QColor(0, 0, 0xFF));
    EXPECT_EQ(deploy.pixelColor(55, 9), QColor(0, 0, 0xFF));
    EXPECT_EQ(deploy.pixelColor(65, 9), QColor(Qt::white));
    // Too narrow for segments: the background alone.
    const QImage narrow
        = m_pictures.picture(GaugeImageKey(HybridGaugeOf(100, false, false, false)), QSize(12, 20));
    EXPECT_EQ(narrow.pixelColor(1, 1), QColor(Qt::white));
}

} // namespace
} // namespace vantrel
