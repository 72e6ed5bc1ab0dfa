/*
 * Installs the flag pictures into a folder that already holds one file of the user's, then reads
 * the results back from disk. Four plain flags are checked by their centre pixel and the chequered
 * one by two pixels 8 apart.
 */
#include "trackmap/flagpictures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

TEST(FlagPictures, InstallsTheMissingPicturesAndKeepsTheUsersOwn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"images"_s));
    // The user's file holds plain text and no picture, so if the installation wrote over it, the
    // comparison of its bytes at the end would fail.
    const QString own = dir.filePath(u"images/flag_red.png"_s);
    {
        QFile file(own);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("mine");
    }
    EXPECT_TRUE(InstallFlagPictures(dir.path()).isEmpty());

    const std::vector<std::pair<QString, QRgb>> centres {{u"flag_green.png"_s, qRgb(0, 160, 0)},
        {u"flag_yellow.png"_s, qRgb(255, 215, 0)}, {u"flag_white.png"_s, qRgb(255, 255, 255)},
        {u"flag_unflagged.png"_s, qRgb(128, 128, 128)}};
    for (const auto &[name, colour] : centres) {
        const QImage image(dir.filePath(u"images/"_s + name));
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2), colour) << name.toStdString();
    }
    const QImage checker(dir.filePath(u"images/flag_checker.png"_s));
    ASSERT_FALSE(checker.isNull());
    EXPECT_NE(checker.pixel(4, 4), checker.pixel(12, 4)); // neighbouring squares differ

    QFile file(own);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("mine"));
    // A name outside the known flags gives a null image.
    EXPECT_TRUE(FlagPicture(u"flag_purple.png"_s).isNull());
}

} // namespace
} // namespace vantrel
