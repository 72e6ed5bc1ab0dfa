#pragma once

#include "platform/tcolor.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>

namespace vantrel {

// How the setup window reads and shows its numeric edits, keeps the server address list and
// picks the files its Clean commands may delete. Pure functions (the file routines touch only the
// files they name); texts are read and written in the default QLocale's format. Any thread.

// An integer edit (digits, laps to average) as typed; nullopt for anything else.
std::optional<int32_t> ReadSetupInteger(const QString &text);
// A time edit: seconds as typed, in time units (x 1000 x timeUnit, rounded), which must fit 32
// bits; nullopt otherwise. An empty text is no number.
std::optional<int32_t> ReadSetupSeconds(const QString &text, int32_t timeUnit);
// Max Track Time as its edit stores it on leaving: seconds as typed x 1000 x timeUnit, cut
// toward zero (Apply rounds instead), within 32 bits; nullopt otherwise.
std::optional<int32_t> ReadSetupSecondsTruncated(const QString &text, int32_t timeUnit);
// The two questions of Custom $T: characters 1 to 255 and 256 to 510 of the record.
std::pair<QString, QString> CustomTrackRecordParts(const QString &record);
// One answer to those questions: at most 255 characters.
QString CustomTrackRecordAnswer(const QString &answer);
// A stored time (time units) as a time edit shows it: seconds with the given decimals.
QString SetupSecondsText(double units, int32_t timeUnit, int32_t decimals);
// US gallons per second as the fuel flow edit shows it: litres per second when metric, three
// decimals.
QString FuelFlowRateText(double gallonsPerSecond, bool metric);
// The fuel flow rate typed into its box (litres per second when metric) in US gallons per
// second; nothing when the text is not a number.
std::optional<double> ReadFuelFlowRate(const QString &text, bool metric);

// "Rows to Group" as typed: a whole number, at least 1; nullopt (keep the setting) for an empty
// text, "0" or a text that is no number.
std::optional<int32_t> RowsToShadeFromText(const QString &text);

// The address list after the user entered address: a new one goes on top; one further down goes
// on top and its other copies and every empty line go; one already on top changes nothing.
// Addresses compare without regard to case, as host names do.
QStringList UpdateAddressList(const QStringList &list, const QString &address);
// "ServerAddress.txt": one address a line, newest first. Read as UTF-8, or as code page 1252
// when the bytes are no UTF-8; LF and CR LF both end a line. Written as UTF-8 with CR LF.
QStringList ReadAddressList(const QByteArray &bytes);
QByteArray AddressListBytes(const QStringList &list);
// The file's lines; empty when it is missing or unreadable.
QStringList ReadAddressListFile(const QString &fileName);
// Replaces the file in one step, so a failed write leaves the old list; false on failure.
bool SaveAddressListFile(const QString &fileName, const QStringList &list);

// The text colour of a colour swatch: unchanged while label and text differ in lightness by 51
// or more, else white on a label of lightness below 50 and black on a lighter one.
TColor SwatchTextColor(TColor label, TColor text);

// What a Clean command may delete: the regular files directly in folder whose names end with one
// of suffixes (without regard to case), without links, subfolders and every file of openFiles
// (paths of the files the program holds open). Sorted by name.
QStringList FilesToClean(
    const QString &folder, const QStringList &suffixes, const QStringList &openFiles);

} // namespace vantrel
