#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace vantrel::test {

// A file's bytes, or "<missing>" when it cannot be read, so a missing file fails a comparison
// with a readable message instead of comparing equal to an empty expectation.
inline QByteArray FileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Writes a file, making its folder first.
inline void WriteFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Writes a text file as UTF-8, making its folder first.
inline void WriteTextFile(const QString &path, const QString &text)
{
    WriteFile(path, text.toUtf8());
}

} // namespace vantrel::test
