#pragma once

#include "model/sessionmodel.h"
#include "platform/datafolder.h"
#include "platform/tcolor.h"

#include <QString>

#include <cstdint>

namespace vantrel {

// The class list of the session and the colour settings of classes and cars:
// a class's colour, drive-time limits and laps-since-pit threshold are read
// from "ClassColors.ini" and "ClassMenus.ini" in the data folder the first
// time the class is met; car colours are written to "CarColors.ini". Callers
// hold the model lock (InputLock); the files are read and written on the
// calling thread. The two class files are read once and kept, and read again
// only when they changed on disk, so a field of new classes costs no file
// reads.

// The most classes a session holds: well above any real field, and a bound on
// what a feed of ever new class names can make the list cost.
inline constexpr int32_t MaxClasses = 255;

// Index in ClassList of the class whose trimmed name equals the trimmed name
// without regard to case; -1 for a blank name, or when the class is missing
// and add is false, or when it is missing and the list already holds MaxClasses.
// Adding appends the class under its trimmed name and loads its colour, drive
// times and threshold.
int32_t FindOrAddClass(
    SessionModel &model, const QString &name, bool add, const QString &dataFolder = DataFolder());

// The class name at index, or an empty string outside the list.
QString ClassNameByIndex(const SessionModel &model, int32_t index);

// The colour of the class, adding the class when it is missing. A loaded
// colour is served from the list; a colour of 0 means "not loaded" and is read
// again from "ClassColors.ini" (section "ClassColors", key = class name), else
// taken from the built-in colours, whose class names match case-sensitively;
// any other class is white. A blank name is white.
TColor GetClassColor(
    SessionModel &model, const QString &name, const QString &dataFolder = DataFolder());

// Stores the class's colour in the list and in "ClassColors.ini", adding the
// class when it is missing. A blank name changes nothing.
void SetClassColor(SessionModel &model, const QString &name, TColor color,
    const QString &dataFolder = DataFolder());

// The laps-since-pit threshold of the class from "ClassMenus.ini", 0 when none.
int32_t ReadClassLSPThreshold(const QString &name, const QString &dataFolder = DataFolder());

// Rewrites the car's section of "CarColors.ini": a colour only when it differs
// from the model's DefaultCarColor, "Selected" only when set, graph values
// only when above -1; other keys of the section (such as "bitmap") are
// dropped, so a car with nothing of its own loses its section. Always this
// file, also while the registry reads a run type's own file. A car without a
// number changes nothing. Returns false when the file could not be saved.
bool SaveCarColors(const SessionModel &model, const TCompetitorInfo &car,
    const QString &dataFolder = DataFolder());

// Refills CarColorPalette with count colours. A hue of 0 steps each colour
// round the colour circle by the golden ratio; a lightness of 0 takes the
// lightness from a table by groups of 13 colours.
void GenerateColorPalette(
    SessionModel &model, int32_t count, float hue, float lightness, float saturation);

// The dark theme: every colour of CarColorPalette lightened by percent (LightenColor).
void LightenCarColorPalette(SessionModel &model, int32_t percent);

} // namespace vantrel
