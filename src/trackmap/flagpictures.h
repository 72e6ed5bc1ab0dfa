#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace vantrel {

// The program's own flag pictures: the map window shows one per track status
// from the data folder's "images" folder. Main thread, no lock.

// The picture of a flag file name ("flag_green.png" and the others the map
// reads); a null image for any other name.
QImage FlagPicture(const QString &fileName);

// Writes every flag picture that the data folder does not hold yet; pictures
// already there (the user's own) are kept. Returns the files that could not be
// written, for the log.
QStringList InstallFlagPictures(const QString &dataFolder);

} // namespace vantrel
