/*
 * Checks that the log writer adds each message as one line at the end of its file, keeping what
 * was there, and that a path it cannot write to neither throws nor stops the caller.
 */
#include "model/diagnosticlogwriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vantrel;

namespace {

TEST(DiagnosticLogWriter, AppendsWholeLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("diagnostic.log"));
    {
        // The inner scope closes this file, so its text is on disk before the writer appends to
        // it.
        QFile existing(path);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("earlier\n");
    }
    const DiagnosticLogWriter log(path);
    log.writeLine(QStringLiteral("*** UpdatePasses took 120ms."));
    log.writeLine(QStringLiteral("Error sort track in LoadCustomSections"));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
        QByteArray("earlier\n*** UpdatePasses took 120ms.\n"
                   "Error sort track in LoadCustomSections\n"));
}

TEST(DiagnosticLogWriter, FailuresAreSilent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DiagnosticLogWriter none;
    none.writeLine(QStringLiteral("dropped")); // no path: nothing happens

    // A folder where the file should be: the write fails and is ignored.
    const DiagnosticLogWriter blocked(dir.path());
    blocked.writeLine(QStringLiteral("lost"));
    EXPECT_TRUE(QDir(dir.path()).exists());

    // The missing parent folders are not created, so no file appears.
    const DiagnosticLogWriter missing(dir.filePath(QStringLiteral("no/such/folder/log.txt")));
    missing.writeLine(QStringLiteral("lost"));
    EXPECT_FALSE(QFile::exists(missing.filePath()));
}

} // namespace
