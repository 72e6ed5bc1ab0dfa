/*
 * Reads and writes entry lists as text and INI files, one main pair plus one pair per class.
 * Loading goes through loadEntry, which settles the car's class, derives the file name with
 * EntryListClassFileName and hands the car to readIniEntry or, when there is no INI file, to
 * readTextEntry. EntryFiles keeps the parsed files of one load, so cars of the same class share
 * one read. SaveEntryList walks the live cars once, collects main and class output in memory and
 * then writes it. The field order of textLine and the keys of writeIniEntry must stay in step with
 * readPipeLine and readIniEntry.
 */
#include "store/entrylist.h"

#include "common/textutils.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Stems longer than this are cut: class names come from the feed and the entry-list server.
constexpr qsizetype MaxStemLength = 120;
// A driver-count field of a "|" line is believed only from 1 to this.
constexpr int32_t MaxTextDrivers = 9;

const QString Pipe = u"|"_s;

// Builds the per-driver INI keys shared by reader and writer. The index counts from 0, so the
// first driver's grade is "Driver0_Grade".
QString driverKey(int64_t index, const char16_t *suffix)
{
    return u"Driver"_s + QString::number(index) + QString::fromUtf16(suffix);
}

// The name of a file beside another: the extension replaced.
QString withExtension(const QString &path, const QString &extension)
{
    const QFileInfo info(path);
    // completeBaseName drops only the last suffix, so a class called "GT.Pro" keeps its dot:
    // "GT.Pro.txt" with ".ini" becomes "GT.Pro.ini".
    return QDir(info.path()).filePath(info.completeBaseName() + extension);
}

// The stamp goes to the second and the old extension is lost: "EntryList.txt" becomes
// "EntryList_2031-05-04_130709.bak".
QString backupName(const QString &path, const QDateTime &now)
{
    return withExtension(path, u'_' + now.toString(u"yyyy-MM-dd_hhmmss"_s) + u".bak"_s);
}

// ---- reading ----

QString withoutQuotes(QString text)
{
    return text.remove(u'"');
}

// Cuts the next field off the front of line, which shrinks with each call. The readers below
// therefore depend on calling it once per field, in file order.
QString cutField(const QString &delimiter, QString &line)
{
    return withoutQuotes(NextField(delimiter, line));
}

// Each read passes the car's present value as the default, so a key missing from the section
// leaves that field as it was.
void readIniEntry(TCompetitorInfo &car, const IniFile &ini)
{
    const QString &section = car.Number;
    car.TeamName = ini.readString(section, u"Team"_s, car.TeamName);
    car.Make = ini.readString(section, u"Make"_s, car.Make);
    car.Sponsor = ini.readString(section, u"Sponsor"_s, car.Sponsor);
    const int64_t current = car.Drivers.length();
    const int32_t count = ini.readInteger(section, u"NumDrivers"_s, int32_t(current));
    // A negative or absurd count is not believed: the drivers the car has are refreshed.
    if (count >= 0 && count <= MaxEntryDrivers)
        car.Drivers.setLength(count);
    // Runs over the length settled above: a smaller NumDrivers has dropped the drivers at the end,
    // a larger one has added entries that are filled here.
    for (int64_t i = 0; i < car.Drivers.length(); ++i) {
        TTeamDriver &d = car.Drivers[i];
        d.DisplayName = ini.readString(section, driverKey(i, u"_DisplayName"), d.DisplayName);
        d.Hometown = ini.readString(section, driverKey(i, u"_Hometown"), d.Hometown);
        d.Nationality = ini.readString(section, driverKey(i, u"_Nationality"), d.Nationality);
        d.Grade = ini.readString(section, driverKey(i, u"_Grade"), d.Grade);
    }
}

// Expects the layout of textLine: number, class, driver with residence, team, make, sponsor,
// driver count, then four fields per driver. The line is taken by value because cutting the fields
// uses it up.
void readPipeLine(TCompetitorInfo &car, QString line)
{
    cutField(Pipe, line); // the number, matched by the caller
    cutField(Pipe, line);
    cutField(Pipe, line);
    // Team and sponsor are replaced even by an empty field, unlike the make below.
    car.TeamName = cutField(Pipe, line).trimmed();
    const QString make = cutField(Pipe, line).trimmed();
    // The make joins engine and chassis; a file's make replaces it only when it says more.
    if (!make.isEmpty() && !car.Make.contains(make, Qt::CaseInsensitive))
        car.Make = make;
    car.Sponsor = cutField(Pipe, line).trimmed();
    // The length test admits one or two characters, and the range test below then refuses
    // two-digit counts above MaxTextDrivers. With "12", for instance, the car keeps its drivers
    // while team, make and sponsor have already been taken.
    const QString countText = cutField(Pipe, line);
    if (countText.isEmpty() || countText.size() >= 3)
        return;
    const int32_t count = countText.toInt(); // no number reads as 0
    if (count < 1 || count > MaxTextDrivers)
        return;
    car.Drivers.setLength(count);
    int64_t read = 0;
    // Stops at the end of the line or at the stated count, whichever comes first.
    while (!line.isEmpty() && read < car.Drivers.length()) {
        TTeamDriver &d = car.Drivers[read];
        d.DisplayName = cutField(Pipe, line);
        // A blank value keeps what the driver at this position had before; the display name above
        // is replaced even by a blank.
        for (QString *target : {&d.Hometown, &d.Nationality, &d.Grade}) {
            const QString value = cutField(Pipe, line).trimmed();
            if (!value.isEmpty())
                *target = value;
        }
        ++read;
    }
    // Drops the entries the line had no fields for: a count of 3 followed by the fields of two
    // drivers leaves two.
    car.Drivers.setLength(read);
}

// Handles the tab and comma layouts, whose columns differ from the "|" layout and carry no driver
// list. The first eight fields are passed over, and the next eight go into the car in the order
// listed, blanks included.
void readQuotedLine(TCompetitorInfo &car, const QString &delimiter, QString line)
{
    for (int field = 1; field <= 8; ++field)
        cutField(delimiter, line);
    for (QString *target : {&car.Make, &car.Reserved48 /* the entry note */, &car.TeamName,
             &car.Sponsor, &car.HomeTown, &car.Chassis, &car.Engine, &car.Tires})
        *target = cutField(delimiter, line).trimmed();
}

// The files of one load, each read once however many cars take their entry from it.
class EntryFiles
{
public:
    explicit EntryFiles(qint64 maxBytes)
        : m_maxBytes(maxBytes)
    { }

    // The returned reference stays valid while further files are added, because std::map does not
    // move its elements. It ends with this EntryFiles object.
    const QStringList &lines(const QString &fileName)
    {
        auto found = m_lines.find(fileName);
        if (found == m_lines.end()) {
            // "\r\n" stands first in the pattern so that such a break counts once; otherwise an
            // empty line would appear after each line. A read that throws stores nothing, so the
            // next car asking for the file tries again.
            QStringList lines
                = IniFile::decodeText(read(fileName)).split(QRegularExpression(u"\r\n|\r|\n"_s));
            found = m_lines.emplace(fileName, std::move(lines)).first;
        }
        return found->second;
    }

    // Works like lines(), but keeps the parsed INI form. The object gets its text through setText
    // and no file name, as it serves for reading alone.
    const IniFile &ini(const QString &fileName)
    {
        auto found = m_inis.find(fileName);
        if (found == m_inis.end()) {
            IniFile ini;
            ini.setText(IniFile::decodeText(read(fileName)));
            found = m_inis.emplace(fileName, std::move(ini)).first;
        }
        return found->second;
    }

private:
    // Failures become exceptions here, before an entry field of a car has been touched;
    // LoadEntryListEntries turns them into error lines.
    QByteArray read(const QString &fileName) const
    {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(
                (u"Cannot read "_s + fileName + u": "_s + file.errorString()).toStdString());
        // A file far beyond any entry list would take the program's memory many times over.
        if (file.size() > m_maxBytes)
            throw std::runtime_error((u"Not read: "_s + fileName + u" is larger than "_s
                + QString::number(m_maxBytes) + u" bytes"_s)
                                         .toStdString());
        // The limit is given to the read as well, so a file that grows after the size check still
        // cannot bring in more than m_maxBytes.
        return file.read(m_maxBytes);
    }

    qint64 m_maxBytes;
    std::map<QString, QStringList> m_lines;
    std::map<QString, IniFile> m_inis;
};

// Finds the car's line by its DisplayNumber and leaves the car alone when no line matches.
void readTextEntry(TCompetitorInfo &car, const QStringList &lines)
{
    if (lines.isEmpty() || car.DisplayNumber.isEmpty())
        return;
    const QString &first = lines.constFirst();
    // The first line decides the delimiter for the whole file: "|" wins over a tab, and a comma is
    // assumed when neither occurs.
    const QString delimiter = first.contains(u'|') ? Pipe
        : first.contains(u'\t')                    ? u"\t"_s
                                                   : u","_s;
    // The key includes the closing delimiter or quotes, so car 12 matches "12|" but not "123|".
    const QString key
        = delimiter == Pipe ? car.DisplayNumber + Pipe : u'"' + car.DisplayNumber + u'"';
    for (const QString &line : lines) {
        if (!line.startsWith(key))
            continue;
        if (delimiter == Pipe)
            readPipeLine(car, line);
        else
            readQuotedLine(car, delimiter, line);
        // The first matching line wins; a repeated number further down is not looked at.
        return;
    }
}

// ---- writing ----

// A value for a text line: "|", CR and LF would split it into further fields or lines.
QString textValue(QString value)
{
    for (QChar &c : value) {
        if (c == u'|' || c == u'\r' || c == u'\n')
            c = u' ';
    }
    return value;
}

// A value for an INI file: a line break would end the value.
QString iniValue(QString value)
{
    for (QChar &c : value) {
        if (c == u'\r' || c == u'\n')
            c = u' ';
    }
    return value;
}

// Gives an empty name when ClassIndex lies outside the list, which callers treat as a car without
// class.
QString carClassName(const TCompetitorInfo &car, const ArrayOfLeaders &classes)
{
    if (car.ClassIndex >= 0 && car.ClassIndex < classes.length())
        return classes[car.ClassIndex].Name;
    return {};
}

QString driverName(const TCompetitorInfo &car)
{
    return (car.FirstName + u' ' + car.LastName).trimmed();
}

// Builds one line in the field order that readPipeLine expects, closed by CR LF. The line serves
// the main file and the class file alike.
QString textLine(const TCompetitorInfo &car, const QString &className)
{
    // A home town containing ";" together with a last name containing "/" stands alone in this
    // field. Otherwise name and home town are joined by a comma, and trimming removes the blank
    // left in front by an empty first name.
    const QString driverAndResidence = car.HomeTown.contains(u';') && car.LastName.contains(u'/')
        ? car.HomeTown.trimmed()
        : (car.FirstName + u' ' + car.LastName + u',' + car.HomeTown).trimmed();
    QStringList fields {car.Number, className, driverAndResidence, car.TeamName, car.Make,
        car.Sponsor, QString::number(car.Drivers.length())};
    for (const TTeamDriver &d : car.Drivers)
        fields << d.DisplayName << d.Hometown << d.Nationality << d.Grade;
    // Cleaning comes before joining: a "|" inside a value would shift the fields after it when the
    // line is read back.
    for (QString &field : fields)
        field = textValue(field);
    return fields.join(Pipe) + u"\r\n"_s;
}

// The section is the car's number, as in readIniEntry. That reader does not take ClassName,
// Residence and Driver back.
void writeIniEntry(IniFile &ini, const TCompetitorInfo &car, const QString &className)
{
    const QString &section = car.Number;
    ini.writeString(section, u"ClassName"_s, iniValue(className));
    ini.writeString(section, u"Residence"_s, iniValue(car.HomeTown.trimmed()));
    ini.writeString(section, u"Driver"_s, iniValue(driverName(car)));
    ini.writeString(section, u"Team"_s, iniValue(car.TeamName));
    ini.writeString(section, u"Make"_s, iniValue(car.Make));
    ini.writeString(section, u"Sponsor"_s, iniValue(car.Sponsor));
    // The count limits what readIniEntry looks at, so keys of higher-numbered drivers left by an
    // earlier save are not read as long as this count is believed.
    ini.writeInteger(section, u"NumDrivers"_s, int32_t(car.Drivers.length()));
    for (int64_t i = 0; i < car.Drivers.length(); ++i) {
        const TTeamDriver &d = car.Drivers[i];
        ini.writeString(section, driverKey(i, u"_DisplayName"), iniValue(d.DisplayName));
        ini.writeString(section, driverKey(i, u"_Hometown"), iniValue(d.Hometown));
        ini.writeString(section, driverKey(i, u"_Nationality"), iniValue(d.Nationality));
        ini.writeString(section, driverKey(i, u"_Grade"), iniValue(d.Grade));
    }
}

// QSaveFile collects the bytes in a temporary file and replaces the target on commit. The
// conditions run from left to right, so a failed open or a short write never reaches commit and
// the earlier file stays.
void writeTextFile(const QString &fileName, const QString &text)
{
    QSaveFile file(fileName);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw EntryListSaveError(
            (u"Cannot write "_s + fileName + u": "_s + file.errorString()).toStdString());
    }
}

// Turns a false result of updateFile into the same exception type as a failed text file, so
// callers handle one kind of save error.
void writeIniFile(IniFile &ini)
{
    if (!ini.updateFile()) {
        throw EntryListSaveError(
            (u"Cannot write "_s + ini.fileName() + u": "_s + ini.errorString()).toStdString());
    }
}

// One class's pair of files; classes whose names clean to the same file share it.
struct ClassFiles
{
    QString text;
    IniFile ini;
    // Set once a car has been written to the pair; it decides whether SaveEntryList updates the
    // INI file or moves it aside.
    bool hasCars = false;
};

} // namespace

QString EntryListClassFileName(const QString &className, const QString &extension)
{
    QString stem = SanitizeNameWithDashes(className.trimmed());
    // Characters below 0x20 are replaced here, after the general cleaning, so a tab inside a class
    // name becomes "-".
    for (QChar &c : stem) {
        if (c.unicode() < 0x20)
            c = u'-';
    }
    // The limit counts UTF-16 units. If the 120th unit is the first half of a surrogate pair, the
    // cut falls one earlier, at 119, so that no half character ends the name.
    if (stem.size() > MaxStemLength)
        stem.truncate(
            stem.at(MaxStemLength - 1).isHighSurrogate() ? MaxStemLength - 1 : MaxStemLength);
    if (stem.isEmpty())
        return {};
    return stem + extension;
}

namespace {

// Settles the class, then the file, then the entry; each step that finds nothing returns quietly.
void loadEntry(TCompetitorInfo &car, const ArrayOfLeaders &classes, const QString &dataFolder,
    EntryFiles &files)
{
    // The name taken from the class list stays in the car even when no file or entry is found
    // afterwards.
    if (car.ClassName.isEmpty())
        car.ClassName = carClassName(car, classes);
    if (car.ClassName.isEmpty())
        return;
    const QString iniName = EntryListClassFileName(car.ClassName, u".ini"_s);
    if (iniName.isEmpty())
        return;
    const QDir folder(dataFolder);
    const QString iniFile = folder.filePath(iniName);
    const QString textFile = folder.filePath(EntryListClassFileName(car.ClassName, u".txt"_s));
    // The INI file takes precedence by existing. If it has no section for this car, the text file
    // is not tried.
    if (QFileInfo::exists(iniFile)) {
        const IniFile &ini = files.ini(iniFile);
        if (ini.sectionExists(car.Number))
            readIniEntry(car, ini);
    } else if (QFileInfo::exists(textFile)) {
        readTextEntry(car, files.lines(textFile));
    }
}

} // namespace

// Uses its own EntryFiles, so each call reads the file afresh; LoadEntryListEntries is the cheaper
// way for a whole field. A read failure goes through to the caller.
void LoadEntryListEntry(
    TCompetitorInfo &car, const ArrayOfLeaders &classes, const QString &dataFolder)
{
    EntryFiles files(EntryListMaxBytes);
    loadEntry(car, classes, dataFolder, files);
}

void LoadEntryListEntries(
    SessionModel &model, const QString &dataFolder, QStringList *errors, qint64 maxFileBytes)
{
    // One cache for the whole loop, which is what limits each successfully read file to a single
    // read.
    EntryFiles files(maxFileBytes);
    for (int64_t i = 0; i < model.LiveCompetitors.length(); ++i) {
        TCompetitorInfo &car = model.LiveCompetitors[i];
        // The try block sits inside the loop so that one unreadable class file does not keep the
        // cars of other classes from loading.
        try {
            loadEntry(car, model.ClassList, dataFolder, files);
        } catch (const std::exception &e) {
            if (errors)
                errors->append(u"Car "_s + car.Number + u": "_s + QString::fromUtf8(e.what()));
        }
    }
}

// Runs in three stages: back up the main text file, gather the output of the cars in memory, then
// write the main pair before the class pairs.
void SaveEntryList(const SessionModel &model, const QString &mainFile, const QDateTime &now)
{
    const QString folder = QFileInfo(mainFile).path();
    const QString closingLine
        = u"Entry List saved at "_s + now.toString(u"yyyy-MM-dd h:mm:ss"_s) + u"\r\n"_s;

    // A failed backup is ignored: the save goes on and replaces the file.
    if (QFileInfo::exists(mainFile))
        QFile::copy(mainFile, backupName(mainFile, now));
    QString mainText;
    IniFile mainIni(withExtension(mainFile, u".ini"_s));

    std::map<QString, ClassFiles> classFiles; // by text file name
    // Maps a class index to its files. The pointers stay valid while classes are added because
    // std::map keeps its elements in place; nullptr marks a class whose name yields no file name.
    std::vector<ClassFiles *> classOfIndex(size_t(model.ClassList.length()), nullptr);
    for (int64_t i = 0; i < model.ClassList.length(); ++i) {
        const QString name = EntryListClassFileName(model.ClassList[i].Name, u".txt"_s);
        if (name.isEmpty())
            continue;
        // A second class with the same file name gets the existing entry, so the cars of both end
        // up in one pair.
        auto [it, added] = classFiles.try_emplace(name);
        if (added)
            it->second.ini.setFileName(QDir(folder).filePath(withExtension(name, u".ini"_s)));
        classOfIndex[size_t(i)] = &it->second;
    }

    for (const TCompetitorInfo &car : model.LiveCompetitors) {
        // The number is the INI section and the start of the text line, so a car without one
        // cannot be stored under a key.
        if (car.Number.isEmpty())
            continue;
        const QString className = carClassName(car, model.ClassList);
        const QString line = textLine(car, className);
        mainText += line;
        writeIniEntry(mainIni, car, className);
        // The same range test as in carClassName, needed here because the index goes straight into
        // the vector.
        ClassFiles *files = car.ClassIndex >= 0 && car.ClassIndex < model.ClassList.length()
            ? classOfIndex[size_t(car.ClassIndex)]
            : nullptr;
        if (!files)
            continue;
        files->text += line;
        writeIniEntry(files->ini, car, className);
        files->hasCars = true;
    }

    writeTextFile(mainFile, mainText + closingLine);
    writeIniFile(mainIni);
    // The text file is written even for a class without cars and then holds just the closing line.
    // The INI file depends on hasCars.
    for (auto &[name, files] : classFiles) {
        writeTextFile(QDir(folder).filePath(name), files.text + closingLine);
        const QString iniFile = files.ini.fileName();
        if (files.hasCars) {
            if (QFileInfo::exists(iniFile))
                QFile::copy(iniFile, backupName(iniFile, now));
            writeIniFile(files.ini);
        } else if (QFileInfo::exists(iniFile)) {
            // A class without cars keeps no INI file; the old one becomes its backup.
            QFile::rename(iniFile, backupName(iniFile, now));
        }
    }
}

} // namespace vantrel
