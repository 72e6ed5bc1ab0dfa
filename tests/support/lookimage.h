#pragma once

#include <QDir>
#include <QImage>
#include <QString>

namespace vantrel::test {

// A picture to look at, not to compare: written into the folder VANTREL_GRAB_DIR names, and
// nowhere when it names none, so parallel runs never write over each other's files. False only
// when asked for and not written.
inline bool SaveImageToLookAt(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("VANTREL_GRAB_DIR");
    return folder.isEmpty() || image.save(QDir(folder).filePath(name));
}

} // namespace vantrel::test
