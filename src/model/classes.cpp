#include "model/classes.h"

#include "common/colorutils.h"
#include "platform/inifile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Without a data folder there is no settings file: nothing is read, and
// nothing is written into the working folder.
QString dataFile(const QString &dataFolder, const QString &name)
{
    return dataFolder.isEmpty() ? QString() : QDir(dataFolder).filePath(name);
}

// Colours of the series' usual classes, for classes the colours file does not
// name. The names match exactly, case included.
TColor builtInClassColor(const QString &name)
{
    struct Entry
    {
        QStringView name;
        TColor color;
    };
    static constexpr Entry entries[] = {
        {u"DPi", 0x0000FF},
        {u"GTLM", 0x8080FF},
        {u"LMP2", 0x008000},
        {u"GTD", 0x80FF80},
        {u"GS", 0x008000},
        {u"ST", 0x80FF80},
    };
    for (const Entry &entry : entries) {
        if (name == entry.name)
            return entry.color;
    }
    return Colors::White;
}

// The class settings files as last read, per path. Entry records bring new
// classes under InputLock; reading the files for each would make a field of
// new names cost a file read per name. A file whose time or size changed since
// is read again. Both the parse worker and the main thread ask, hence the mutex.
class ClassFileCache
{
public:
    std::shared_ptr<const IniFile> file(const QString &path)
    {
        const QFileInfo info(path);
        const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
        const qint64 size = info.exists() ? info.size() : -1;
        const QMutexLocker lock(&m_mutex);
        Entry &entry = m_files[path];
        if (!entry.ini || entry.modified != modified || entry.size != size) {
            entry.ini = std::make_shared<const IniFile>(path);
            entry.modified = modified;
            entry.size = size;
        }
        return entry.ini;
    }

    // After this program wrote the file: within the clock's resolution a
    // rewrite of the same size would look unchanged.
    void forget(const QString &path)
    {
        const QMutexLocker lock(&m_mutex);
        m_files.remove(path);
    }

private:
    struct Entry
    {
        std::shared_ptr<const IniFile> ini;
        QDateTime modified;
        qint64 size = -1;
    };
    QMutex m_mutex;
    QHash<QString, Entry> m_files;
};

ClassFileCache &classFiles()
{
    static ClassFileCache cache;
    return cache;
}

float paletteLightness(int32_t index)
{
    static constexpr float groups[]
        = {0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.55f, 0.45f, 0.65f, 0.35f};
    const int32_t group = index / 13;
    return group < static_cast<int32_t>(std::size(groups)) ? groups[group] : 0.5f;
}

} // namespace

int32_t FindOrAddClass(
    SessionModel &model, const QString &name, bool add, const QString &dataFolder)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return -1;
    for (int64_t i = 0; i < model.ClassList.length(); ++i) {
        if (model.ClassList[i].Name.trimmed().compare(trimmed, Qt::CaseInsensitive) == 0)
            return static_cast<int32_t>(i);
    }
    if (!add || model.ClassList.length() >= MaxClasses)
        return -1;

    TClassLeader entry;
    entry.Name = trimmed;
    const auto index = static_cast<int32_t>(model.ClassList.append(entry));
    // GetClassColor finds the new entry and fills its colour and drive times.
    const TColor color = GetClassColor(model, trimmed, dataFolder);
    TClassLeader &added = model.ClassList[index];
    added.Color = color;
    added.SpareInt2 = 0;
    added.LSPThreshold = ReadClassLSPThreshold(trimmed, dataFolder);
    return index;
}

QString ClassNameByIndex(const SessionModel &model, int32_t index)
{
    if (index < 0 || index >= model.ClassList.length())
        return {};
    return model.ClassList[index].Name;
}

TColor GetClassColor(SessionModel &model, const QString &name, const QString &dataFolder)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return Colors::White;
    const int32_t index = FindOrAddClass(model, trimmed, true, dataFolder);
    if (index < 0)
        return Colors::White;
    if (model.ClassList[index].Color != 0)
        return model.ClassList[index].Color;

    const std::shared_ptr<const IniFile> file
        = classFiles().file(dataFile(dataFolder, u"ClassColors.ini"_s));
    const IniFile &ini = *file;
    TClassLeader &entry = model.ClassList[index];
    entry.Color = ini.valueExists(u"ClassColors"_s, trimmed)
        ? ini.readInteger(u"ClassColors"_s, trimmed, Colors::White)
        : builtInClassColor(trimmed);
    entry.MinimumDriveTime = ini.readInteger(u"MinimumDriveTimes"_s, trimmed, 0);
    entry.MaximumDriveTime = ini.readInteger(u"MaximumDriveTimes"_s, trimmed, 0);
    return entry.Color;
}

void SetClassColor(
    SessionModel &model, const QString &name, TColor color, const QString &dataFolder)
{
    const QString trimmed = name.trimmed();
    const int32_t index = FindOrAddClass(model, trimmed, true, dataFolder);
    if (index < 0)
        return;
    model.ClassList[index].Color = color;
    const QString fileName = dataFile(dataFolder, u"ClassColors.ini"_s);
    IniFile ini(fileName);
    if (ini.writeInteger(u"ClassColors"_s, trimmed, color) && !ini.updateFile())
        model.DiagnosticLog.writeLine(
            u"*** Could not save "_s + ini.fileName() + u": "_s + ini.errorString());
    classFiles().forget(fileName);
}

int32_t ReadClassLSPThreshold(const QString &name, const QString &dataFolder)
{
    return classFiles()
        .file(dataFile(dataFolder, u"ClassMenus.ini"_s))
        ->readInteger(u"LSP Threshold"_s, name.trimmed(), 0);
}

bool SaveCarColors(const SessionModel &model, const TCompetitorInfo &car, const QString &dataFolder)
{
    if (car.Number.isEmpty())
        return true;
    IniFile ini(dataFile(dataFolder, u"CarColors.ini"_s));
    const QString &section = car.Number;
    ini.eraseSection(section);
    if (car.CarColor != model.DefaultCarColor) {
        ini.writeInteger(section, u"CarColor"_s, car.CarColor);
        ini.writeInteger(section, u"PenColor"_s, car.PenColor);
    }
    if (car.Selected)
        ini.writeBool(section, u"Selected"_s, true);
    const std::pair<QString, int32_t> graphValues[] = {
        {u"GraphColor"_s, car.GraphColor},
        {u"GraphShape"_s, car.GraphShape},
        {u"GraphSize"_s, car.GraphSize},
        {u"GraphWidth"_s, car.GraphWidth},
    };
    for (const auto &[key, value] : graphValues) {
        if (value > -1)
            ini.writeInteger(section, key, value);
        else
            ini.deleteKey(section, key);
    }
    return ini.updateFile();
}

void GenerateColorPalette(
    SessionModel &model, int32_t count, float hue, float lightness, float saturation)
{
    model.CarColorPalette.setLength(count);
    for (int32_t i = 0; i < count; ++i) {
        float h = hue;
        if (hue == 0.0f) {
            // Stepping by the golden ratio keeps neighbouring colours far apart
            // on the colour circle. The product is rounded to single precision
            // before its fraction is taken.
            const auto turns = static_cast<float>((i + 1) * 0.618033988749895);
            h = turns - std::trunc(turns);
        }
        const float l = lightness == 0.0f ? paletteLightness(i) : lightness;
        model.CarColorPalette[i] = HSLToColor(h, saturation, l);
    }
}

void LightenCarColorPalette(SessionModel &model, int32_t percent)
{
    DynArray<int32_t> &colours = model.CarColorPalette;
    for (int64_t i = 0; i < colours.length(); ++i)
        colours[i] = LightenColor(colours[i], percent);
}

} // namespace vantrel
