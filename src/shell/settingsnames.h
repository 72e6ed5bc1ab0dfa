#pragma once

#include <QString>

// Section and key names of the program settings file that its reader and writer and the display
// templates, which carry a part of it, share.
namespace vantrel::SettingsNames {

inline const QString Application = QStringLiteral("Application");
inline const QString ColorsSection = QStringLiteral("Colors");
inline const QString PitStops = QStringLiteral("PitStops");
inline const QString Layout = QStringLiteral("Layout");
inline const QString SessionResults = QStringLiteral("SessionResults");
inline const QString LiveSections = QStringLiteral("LiveSections");
inline const QString Reports = QStringLiteral("Reports");
inline const QString QRank = QStringLiteral("QRank");

inline const QString ColumnTitle = QStringLiteral("ColumnTitle_");
inline const QString ColumnWidth = QStringLiteral("ColumnWidth_");
inline const QString Digits = QStringLiteral("Digits");

} // namespace vantrel::SettingsNames
