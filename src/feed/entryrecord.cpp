#include "feed/entryrecord.h"

#include "common/textutils.h"
#include "feed/feedlimits.h"
#include "feed/feednumbers.h"
#include "feed/feedtext.h"
#include "feed/qualifyingstatus.h"
#include "feed/timegear.h"
#include "model/classes.h"
#include "model/sessionmodel.h"
#include "platform/win1252.h"

#include <exception>
#include <string>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr int CountField = 9;

// Extra fields by index.
constexpr int ClassField = 0;
constexpr int SupplierField = 3;
constexpr int TeamField = 5;
constexpr int EngineField = 7;
constexpr int HomeTownField = 9;

// A hexadecimal field, or nothing when it is no such number.
std::optional<int32_t> hexOrNothing(const QByteArray &field)
{
    try {
        return ParseFeedHex(field);
    } catch (const FeedConversionError &) {
        return std::nullopt;
    }
}

// One entry record on its way through the model.
class Entry
{
public:
    Entry(TTimeGear &gear, const QByteArray &record, const EntryRecordHooks &hooks)
        : m_gear(gear)
        , m_model(gear.session())
        , m_hooks(hooks)
        , m_rest(record)
    { }

    void run();

private:
    TCompetitorInfo &car() { return m_model.LiveCompetitors[m_index]; }
    void takeDriver(const QString &name);
    void takeEntryFields(int32_t count);
    void writeRow();

    TTimeGear &m_gear;
    SessionModel &m_model;
    const EntryRecordHooks &m_hooks;
    QByteArray m_rest;
    QByteArray m_f[CountField + 1]; // m_f[n] is field n
    CarSettingsFolders m_folders;
    CompetitorEntryRow m_row;
    int32_t m_index = -1;
    bool m_driverChanged = false;
};

void Entry::run()
{
    for (int n = 1; n <= CountField; ++n) {
        m_f[n] = NextFieldAnsi(FeedSeparator(), m_rest);
        if (n >= 5)
            m_f[n] = m_f[n].trimmed();
    }
    const int32_t transponder = hexOrNothing(m_f[6]).value_or(-1);

    const QString number = decodeWindows1252(m_f[5]);
    if (number.isEmpty())
        return;
    m_folders
        = m_hooks.carSettingsFolders ? m_hooks.carSettingsFolders() : CarSettingsFolders::current();
    m_index = FindOrAddCompetitor(m_model, number, -1, true, transponder, -1, false, m_folders);
    if (m_index < 0)
        return;

    m_row.SessionCode = decodeWindows1252(m_f[4]);
    m_row.Number = number;
    m_row.TransponderID = transponder;
    takeDriver(decodeWindows1252(m_f[7]));
    car().TransponderID = transponder;
    if (!m_f[8].isEmpty()) {
        if (const std::optional<int32_t> start = hexOrNothing(m_f[8])) {
            car().StartPosition = *start;
            m_row.StartPosition = *start;
        }
    }

    const std::optional<int32_t> count = hexOrNothing(m_f[CountField]);
    if (!count || *count < -1)
        return;
    takeEntryFields(*count);
    writeRow();
}

// Names, the driver in the car and its roster entry.
void Entry::takeDriver(const QString &name)
{
    TCompetitorInfo &c = car();
    QString rest = name;
    const QString first = NextField(u" "_s, rest);
    c.FirstName = first;
    c.LastName = rest.trimmed();
    m_row.ShortName = rest;

    if (c.Driver.isEmpty() || !name.contains(u'/')) {
        const QString driver = (c.FirstName + u' ' + c.LastName).trimmed();
        m_driverChanged = driver != c.Driver;
        c.Driver = driver;
    }
    const int32_t roster = FindOrAddTeamDriver(c.Driver, c);
    c.Drivers[roster].DisplayName = c.Driver;
    m_row.FirstName = c.FirstName;
    m_row.LastName = c.LastName;
    m_row.FullName = c.Driver;
}

// The extra fields, the class, team and engine they name, and the makers of
// the supplier code.
void Entry::takeEntryFields(int32_t count)
{
    // Real entry lists carry about a dozen; the bound keeps a damaged count from sizing the list.
    RequireFeedRange(count, -1, MaxFeedEntryFields, "entry field count");
    // The list keeps count + 1 texts: a record that carries exactly count
    // fields leaves the last one empty.
    DynArray<QString> fields;
    fields.setLength(int64_t(count) + 1);
    for (int32_t i = 0; i <= count; ++i)
        fields[i] = decodeWindows1252(NextFieldAnsi(FeedSeparator(), m_rest).trimmed());

    TCompetitorInfo &c = car();
    c.DriverID = fields;
    if (count > ClassField)
        c.ClassName = fields[ClassField];
    if (count > TeamField)
        c.TeamName = fields[TeamField];
    if (count > EngineField)
        c.Engine = fields[EngineField];
    if (count >= SupplierField)
        DecodeSupplierCode(c, fields[SupplierField], SupplierGates::Entry);
    if (!c.ClassName.isEmpty()) {
        const int32_t classIndex = FindOrAddClass(m_model, c.ClassName, true, m_folders.dataFolder);
        if (classIndex < 0) // the name is not blank: the list is full
            throw FeedRecordError("class list full (" + std::to_string(MaxClasses)
                + " classes): " + c.ClassName.toStdString());
        car().ClassIndex = classIndex;
    }

    if (count > HomeTownField)
        m_row.HomeTown = fields[HomeTownField];
    if (count > ClassField)
        m_row.Class = fields[ClassField];
    if (count > SupplierField)
        m_row.Chassis = fields[SupplierField];
    if (count > TeamField)
        m_row.TeamName = fields[TeamField];
    if (count > EngineField - 1)
        m_row.Engine = fields[EngineField];
}

void Entry::writeRow()
{
    if (!m_gear.session().DatabaseLogging || !m_hooks.rows || !m_hooks.rows->competitorsTableExists())
        return;
    try {
        m_hooks.rows->writeCompetitorRow(m_row);
    } catch (const std::exception &e) {
        // The car is entered all the same; its row follows with the next record.
        m_gear.logLine(u"*** Error in $E record: "_s + QString::fromUtf8(e.what()));
    }
    if (m_driverChanged && m_hooks.applyDriverChange)
        m_hooks.applyDriverChange(m_model, m_index);
}

} // namespace

int32_t ProcessEntry(TTimeGear &gear, const QByteArray &record, const EntryRecordHooks &hooks)
{
    // The entry list goes on past a record that cannot be applied; what it
    // stored before stays.
    try {
        Entry(gear, record, hooks).run();
    } catch (const std::exception &e) {
        gear.logLine(u"*** Error in $E record: "_s + QString::fromUtf8(e.what()));
    }
    return TTimeGear::ResultEntry;
}

void registerEntryHandler(TTimeGear &gear, EntryRecordHooks hooks)
{
    gear.setHandler('E', [&gear, hooks = std::move(hooks)](const QByteArray &record) {
        return ProcessEntry(gear, record, hooks);
    });
}

} // namespace vantrel
