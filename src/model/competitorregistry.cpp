#include "model/competitorregistry.h"

#include "common/textutils.h"
#include "model/fueleconomy.h"
#include "model/tracklookups.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "platform/tcolor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>
#include <time.h>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Car numbers and run types come from the feed; the parts of file names built
// from them are cut to this length.
constexpr qsizetype MaxNameStemLength = 64;
// A number picture is a small image; anything larger is not read into memory.
constexpr qint64 MaxCarImageBytes = 16 * 1024 * 1024;

// The whole field is searched for the number of every record: most cars differ in the first
// character already, which is tested here before the library compares the texts.
bool sameNumber(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    if (!a.isEmpty() && a.front() != b.front())
        return false;
    return a == b;
}

bool matchesKeys(const TCompetitorInfo &car, const QString &number, int32_t classIndex,
    int32_t transponder, int32_t qualId, bool anyNegativeTransponder)
{
    if (!sameNumber(car.Number, number))
        return false;
    if (classIndex >= 0 && car.ClassIndex != -1 && car.ClassIndex != classIndex)
        return false;
    const bool carHasNoTransponder
        = anyNegativeTransponder ? car.TransponderID < 0 : car.TransponderID == -1;
    if (transponder >= 0 && !carHasNoTransponder && car.TransponderID != transponder)
        return false;
    if (qualId >= 0 && car.QualId > 0 && car.QualId != qualId)
        return false;
    return true;
}

// A file name part made from outside text: cleaned of path and reserved
// characters and cut short, so that the name stays a single entry of its folder.
QString fileNameStem(const QString &text)
{
    return SanitizeName(text).left(MaxNameStemLength);
}

// The path of name inside folder, or empty when name would leave the folder.
// Without a folder (the data folder not decided yet) there is no file at all,
// never one in the working folder.
QString pathInFolder(const QString &folder, const QString &name)
{
    // Every new car asks for several of these: the name alone tells, without the file system.
    if (folder.isEmpty() || name.isEmpty() || name == u"."_s || name == u".."_s
        || name.contains(u'/'))
        return {};
    return QDir(folder).filePath(name);
}

// The settings files every new car reads (colours, fuel figures, practice times, points): each
// is read once and kept while it stays the same file with the same size and change times. A
// file that changed in the last two seconds is read again each time, as a change within the
// file system's time-stamp step would not show; the program's own writes replace the file
// (a new file identity), so they show at once. A missing file is an empty one.
class SettingsFiles
{
public:
    std::shared_ptr<const IniFile> read(const QString &path)
    {
        static const auto none = std::make_shared<const IniFile>();
        struct stat status {};
        if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0
            || !S_ISREG(status.st_mode))
            return none;
        const Stamp stamp {status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec,
            status.st_mtim.tv_nsec, status.st_ctim.tv_sec, status.st_ctim.tv_nsec};
        const std::lock_guard lock(m_mutex);
        if (const auto it = m_files.find(path); it != m_files.end() && it->second.stamp == stamp)
            return it->second.ini;
        auto ini = std::make_shared<const IniFile>(path);
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const bool settled = now.tv_sec - std::max(stamp.modified, stamp.changed) > SettleSeconds;
        if (settled) {
            // Only files that exist are kept, so the names come from the disk, not the feed;
            // the bound is for folders that hold many.
            if (m_files.size() >= MaxKeptFiles)
                m_files.clear();
            m_files.insert_or_assign(path, Kept {stamp, ini});
        } else {
            m_files.erase(path);
        }
        return ini;
    }

private:
    static constexpr time_t SettleSeconds = 2;
    static constexpr size_t MaxKeptFiles = 32;

    struct Stamp
    {
        dev_t device;
        ino_t inode;
        off_t size;
        time_t modified;
        long modifiedNs;
        time_t changed;
        long changedNs;
        bool operator==(const Stamp &) const = default;
    };
    struct Kept
    {
        Stamp stamp;
        std::shared_ptr<const IniFile> ini;
    };

    std::mutex m_mutex;
    std::unordered_map<QString, Kept> m_files;
};

std::shared_ptr<const IniFile> readSettingsFile(const QString &path)
{
    static SettingsFiles files;
    return files.read(path);
}

std::shared_ptr<CarNumberImage> readImageFile(const QString &path)
{
    QFile file(path);
    if (file.size() > MaxCarImageBytes || !file.open(QIODevice::ReadOnly))
        return nullptr;
    auto image = std::make_shared<CarNumberImage>();
    image->fileName = path;
    image->bytes = file.readAll();
    if (image->bytes.isEmpty())
        return nullptr;
    return image;
}

// Loads path into the car's image slot; a file that cannot be read leaves the
// car without an image. The window that shows the image decodes it.
void loadCarImage(SessionModel &model, TCompetitorInfo &car, const QString &path)
{
    car.CarImage = readImageFile(path);
    if (!car.CarImage)
        model.DiagnosticLog.writeLine(u"*** Could not load "_s + path);
}

// The first existing number picture of the car: each extension in order, in
// the data folder's "CarNumbers" folder first, then in the one beside the
// program. Empty when there is none.
QString findNumberImage(const QString &number, const CarSettingsFolders &folders,
    const std::array<QString, 3> &extensions)
{
    const QString stem = fileNameStem(number);
    if (stem.isEmpty())
        return {};
    for (const QString &base : {folders.dataFolder, folders.programFolder}) {
        if (base.isEmpty())
            continue;
        const QString folder = QDir(base).filePath(u"CarNumbers"_s);
        // Most installations have no number pictures: one look at the folder spares a look
        // for each picture it could hold.
        if (!QFileInfo(folder).isDir())
            continue;
        for (const QString &extension : extensions) {
            const QString path = pathInFolder(folder, stem + extension);
            if (!path.isEmpty() && QFileInfo(path).isFile())
                return path;
        }
    }
    return {};
}

void loadCarColors(SessionModel &model, TCompetitorInfo &car, const CarSettingsFolders &folders)
{
    const std::shared_ptr<const IniFile> file
        = readSettingsFile(CarColorsFileName(model.LiveSessionInfo, folders.dataFolder));
    const IniFile &ini = *file;
    const QString &section = car.Number;
    car.CarImage.reset(); // a reload shows what the files hold now
    if (ini.sectionExists(section)) {
        car.Selected = ini.readBool(section, u"Selected"_s, false);
        car.CarColor = ini.readInteger(section, u"CarColor"_s, model.DefaultCarColor);
        car.PenColor = ini.readInteger(section, u"PenColor"_s, 0);
        car.GraphColor = ini.readInteger(section, u"GraphColor"_s, -1);
        car.GraphShape = ini.readInteger(section, u"GraphShape"_s, -1);
        car.GraphSize = ini.readInteger(section, u"GraphSize"_s, -1);
        car.GraphWidth = ini.readInteger(section, u"GraphWidth"_s, -1);
        const QString bitmap = ini.readString(section, u"bitmap"_s, QString());
        if (!bitmap.isEmpty()) {
            // The user named this picture; a missing file means no picture,
            // not a fall-back to the number folder.
            if (QFileInfo(bitmap).isFile())
                loadCarImage(model, car, bitmap);
            return;
        }
        const QString path
            = findNumberImage(car.Number, folders, {u".bmp"_s, u".png"_s, u".jpg"_s});
        if (!path.isEmpty())
            loadCarImage(model, car, path);
        return;
    }

    car.CarColor = model.DefaultCarColor;
    car.Selected = false;
    car.GraphColor = -1;
    car.GraphShape = -1;
    car.GraphSize = -1;
    car.GraphWidth = -1;
    // A black car gets a white number unless the file says otherwise.
    car.PenColor = ini.readInteger(
        u"default"_s, u"PenColor"_s, model.DefaultCarColor == 0 ? Colors::White : 0);
    const QString path = findNumberImage(car.Number, folders, {u".png"_s, u".jpg"_s, u".bmp"_s});
    if (!path.isEmpty())
        loadCarImage(model, car, path);
}

void loadFuelEconomy(SessionModel &model, TCompetitorInfo &car, const QString &dataFolder)
{
    const std::shared_ptr<const IniFile> file
        = readSettingsFile(pathInFolder(dataFolder, u"FuelEconomy.ini"_s));
    const IniFile &ini = *file;
    const QString common = u"FuelEconomy"_s;
    if (model.LiveSessionInfo.PaceLaps == 0)
        model.LiveSessionInfo.PaceLaps
            = ini.readInteger(common, u"PaceLaps"_s, DefaultFuelPaceLaps);
    ReadCarFuelFigures(ini, car, model.FuelCapacity);
}

void loadPracticeTime(TCompetitorInfo &car, const QString &dataFolder)
{
    const std::shared_ptr<const IniFile> file
        = readSettingsFile(pathInFolder(dataFolder, u"PracticeTimes.ini"_s));
    const IniFile &ini = *file;
    car.PracticeTime = ini.readInt64(car.Number, u"PracticeTime"_s, 0);
}

// The first of the driver name, the full name and the car number that is a key
// of section; false when none is.
bool readPoints(
    const IniFile &ini, const QString &section, const TCompetitorInfo &car, int32_t &points)
{
    const QString fullName = (car.FirstName + u' ' + car.LastName).trimmed();
    for (const QString &key : {car.Driver, fullName, car.Number}) {
        if (!key.isEmpty() && ini.valueExists(section, key)) {
            points = ini.readInteger(section, key, points);
            return true;
        }
    }
    return false;
}

void loadPoints(const SessionModel &model, TCompetitorInfo &car, const QString &dataFolder)
{
    const std::shared_ptr<const IniFile> file
        = readSettingsFile(pathInFolder(dataFolder, u"CurrentPoints.Txt"_s));
    const IniFile &ini = *file;
    const ArrayOfLeaders &classes = model.ClassList;
    if (car.ClassIndex >= 0 && car.ClassIndex < classes.length() && classes.length() > 1) {
        const QString className = classes[car.ClassIndex].Name;
        if (ini.sectionExists(className) && readPoints(ini, className, car, car.Points))
            return;
    }
    if (ini.sectionExists(u"CurrentPoints"_s))
        readPoints(ini, u"CurrentPoints"_s, car, car.Points);
}

} // namespace

CarSettingsFolders CarSettingsFolders::current()
{
    return {DataFolder(), QCoreApplication::applicationDirPath()};
}

QString CarColorsFileName(const TSessionInfo &session, const QString &dataFolder)
{
    if (session.SessionCode.size() > 2) {
        const QString ownFile
            = pathInFolder(dataFolder, u"CarColors"_s + fileNameStem(session.RunType) + u".ini"_s);
        if (!ownFile.isEmpty() && QFileInfo(ownFile).isFile())
            return ownFile;
    }
    return pathInFolder(dataFolder, u"CarColors.ini"_s);
}

void LoadCompetitorSettings(SessionModel &model, int32_t index, const CarSettingsFolders &folders)
{
    TCompetitorInfo &car = model.LiveCompetitors[index];
    loadCarColors(model, car, folders);
    loadFuelEconomy(model, car, folders.dataFolder);
    loadPracticeTime(car, folders.dataFolder);
    loadPoints(model, car, folders.dataFolder);
}

int32_t FindOrAddCompetitor(SessionModel &model, const QString &number, int32_t classIndex,
    bool add, int32_t transponder, int32_t qualId, bool reload, const CarSettingsFolders &folders)
{
    if (number.trimmed().isEmpty())
        return -1;

    int32_t found = -1;
    // Runs for nearly every record over the whole field; i stays under its length.
    const std::vector<TCompetitorInfo> &field = model.LiveCompetitors.vector();
    for (size_t i = 0; i < field.size(); ++i) {
        if (matchesKeys(field[i], number, classIndex, transponder, qualId, false))
            found = static_cast<int32_t>(i);
    }
    const bool loadSettings = number != u"PPS"_s;
    if (found >= 0) {
        if (reload && loadSettings)
            LoadCompetitorSettings(model, found, folders);
        return found;
    }
    if (!add)
        return -1;
    // Every new number would otherwise add a car and read its settings files
    // under the model lock, for as long as a feed sends new numbers.
    if (model.LiveCompetitors.length() >= MaxFieldCars)
        throw FieldFullError("car " + number.left(MaxNameStemLength).toStdString()
            + " not added: the field already holds " + std::to_string(MaxFieldCars) + " cars");

    // A live view is a second handle on the field's buffer, and growing a shared buffer copies
    // every car in it. The view lets go of the buffer for the append, so the field grows in
    // place, and then follows it again; it would otherwise miss the new car until the next
    // view switch.
    const bool viewOnLive
        = model.ReplayState.Active == 0 && model.ViewCompetitors.sharesWith(model.LiveCompetitors);
    if (viewOnLive)
        model.ViewCompetitors = {};
    // The new car is made in place (setLength value-initialises it, as a new one would be).
    const auto index = static_cast<int32_t>(model.LiveCompetitors.length());
    model.LiveCompetitors.setLength(index + 1);
    if (viewOnLive)
        model.ViewCompetitors = model.LiveCompetitors;

    const int32_t pitInLine = FindOrAddTimeLine(model, u"PI"_s, false);
    const int32_t pitLaneSection = FindSectionIndex(model, u"L2"_s);
    TCompetitorInfo &car = model.LiveCompetitors[index];
    car.CarImage.reset();
    car.Number = number;
    car.DisplayNumber = number;
    car.TransponderID = transponder;
    car.ClassIndex = -1;
    car.Marker = -1;
    car.ElapsedTime = -1;
    car.CurrentStint = -1;
    car.Laps = 0;
    car.CurrentLap = 0;
    car.Int4249 = 0;
    car.Status = u"IN PIT"_s;
    car.Telemetry.LastLineIndex = pitInLine >= 0 ? pitInLine : 0;
    car.Telemetry.CurrentSectionIndex = pitLaneSection;

    if (loadSettings)
        LoadCompetitorSettings(model, index, folders);
    return index;
}

int32_t FindCompetitorIndices(const SessionModel &model, const QString &number,
    std::span<int32_t> indices, int32_t classIndex, int32_t transponder, int32_t qualId)
{
    if (number.trimmed().isEmpty())
        return 0;
    int32_t count = 0;
    const ArrayOfCompetitors &field = model.LiveCompetitors;
    for (int64_t i = 0; i < field.length(); ++i) {
        if (!matchesKeys(field[i], number, classIndex, transponder, qualId, true))
            continue;
        if (static_cast<size_t>(count) < indices.size())
            indices[static_cast<size_t>(count)] = static_cast<int32_t>(i);
        ++count;
    }
    return count;
}

int32_t FindLiveCar(const SessionModel &model, const QString &number)
{
    if (number.trimmed().isEmpty())
        return -1;
    const ArrayOfCompetitors &field = model.LiveCompetitors;
    for (int64_t i = field.length() - 1; i >= 0; --i) {
        if (field[i].Number == number)
            return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t FindOrAddTeamDriver(const QString &name, TCompetitorInfo &car)
{
    for (int64_t i = 0; i < car.Drivers.length(); ++i) {
        if (car.Drivers[i].DisplayName == name)
            return static_cast<int32_t>(i);
    }
    TTeamDriver driver;
    driver.DisplayName = name;
    return static_cast<int32_t>(car.Drivers.append(driver));
}

} // namespace vantrel
