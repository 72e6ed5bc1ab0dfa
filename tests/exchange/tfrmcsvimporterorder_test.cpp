// The CSV importer as the user clicks it: the race's reports in every order through the window,
// and the applied race on the time card.

#include "csvimporterfixture.h"

#include <QTimer>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {
using namespace test_csvimporter;
namespace {

// The race's four reports processed through the window in one order, with the open dialog
// answered by the test, and applied: what the session file then holds, table by table, every
// column but the time a row was written, the rows sorted (a report that comes first adds its
// cars first).
class ImportInOrder : public CsvImporterWindow
{
public:
    void TestBody() override { }
    void start() { SetUp(); }
    void stop() { TearDown(); }

    QStringList importIn(const QStringList &order)
    {
        // The Import command opens the window modally; the user processes the reports, applies
        // them and closes the window.
        QTimer::singleShot(0, window, [this, order] {
            const QDir data(QStringLiteral(VANTREL_TEST_DATA_DIR));
            for (const QString &report : order) {
                process(data.filePath(u"Race "_s + report + u"-Detail.csv"_s));
                EXPECT_TRUE(messages.isEmpty())
                    << qPrintable(report + u": "_s + messages.join(u'\n'));
            }
            applyAndWait();
            window->close(); // as the window manager's close does
        });
        m_window->openCommands().Import();
        EXPECT_FALSE(window->isVisible());
        QApplication::processEvents();
        // Nothing modal is left holding the program once the importer closed.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        QStringList held;
        const QSqlDatabase db = m_window->session().database().connection();
        const QStringList tables = tableRows(db,
            u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
            u"ORDER BY name"_s);
        for (const QString &table : tables) {
            QStringList columns = tableRows(db, u"SELECT name FROM pragma_table_info('%1')"_s.arg(table));
            columns.removeAll(u"TimeStamp"_s);
            QStringList quoted;
            for (const QString &column : columns)
                quoted << u"\"%1\""_s.arg(column);
            QStringList rows = tableRows(
                db, u"SELECT %1 FROM \"%2\""_s.arg(quoted.join(u", "_s), table));
            rows.sort();
            for (const QString &row : rows)
                held << table + u": "_s + row;
        }
        return held;
    }
};

const QStringList memoOrder {u"Session"_s, u"Passings"_s, u"Sections"_s, u"Results"_s};

// The session of the order the importer's instructions give, imported once for the suite.
const QStringList &memoOrderSession()
{
    static const QStringList held = [] {
        ImportInOrder program;
        program.start();
        QStringList imported = program.importIn(memoOrder);
        program.stop();
        return imported;
    }();
    return held;
}

std::vector<QStringList> otherOrders()
{
    std::vector<QStringList> orders;
    QStringList order = memoOrder;
    std::sort(order.begin(), order.end());
    do {
        if (order != memoOrder)
            orders.push_back(order);
    } while (std::next_permutation(order.begin(), order.end()));
    return orders;
}

class CsvImporterOrder : public ImportInOrder, public testing::WithParamInterface<QStringList>
{
protected:
    void SetUp() override
    {
        memoOrderSession();
        ImportInOrder::SetUp();
    }
};

// Every order of the four reports, clicked through the window, gives the session file the
// instructions' order gives: its section list holds the reports' sections.
TEST_P(CsvImporterOrder, GivesTheSessionOfTheInstructionsOrder)
{
    const QStringList &expected = memoOrderSession();
    EXPECT_EQ(expected.filter(u"SectionInfo: "_s).join(u"; "_s).toStdString(),
        "SectionInfo: 1|R|0|S1|0|SF|I1; SectionInfo: 2|R|1|L2|0|PI|PO");
    EXPECT_EQ(expected.filter(u"LineCrossingLog: "_s).size(), 12);
    const QStringList held = importIn(GetParam());
    QStringList missing = expected;
    QStringList added;
    for (const QString &row : held) {
        if (!missing.removeOne(row))
            added << row;
    }
    EXPECT_EQ(missing.join(u'\n').toStdString(), "") << "held by the instructions' order only";
    EXPECT_EQ(added.join(u'\n').toStdString(), "") << "held by this order only";
}

INSTANTIATE_TEST_SUITE_P(Reports, CsvImporterOrder, testing::ValuesIn(otherOrders()),
    [](const testing::TestParamInfo<QStringList> &info) {
        return info.param.join(QString()).toStdString();
    });


// The importer with the time cards attached as the program attaches them.
class CsvImporterWithTimeCards : public CsvImporterWindow
{
protected:
    CsvImporterWithTimeCards()
    {
        m_attach = [this](TfrmMain &main, WindowRegistry &registry) {
            m_cards = AttachTimeCards(main, registry);
        };
    }

    // The texts of the named columns, joined by "|", per row of a grid.
    static QStringList columns(const QAbstractItemModel &grid, const QStringList &titles)
    {
        QStringList shown;
        for (int c = 0; c < grid.columnCount(); ++c)
            shown << grid.headerData(c, Qt::Horizontal).toString();
        QStringList rows;
        for (int r = 0; r < grid.rowCount(); ++r) {
            QStringList texts;
            for (const QString &title : titles) {
                const qsizetype c = shown.indexOf(title);
                EXPECT_GE(c, 0) << qPrintable(title + u" among "_s + shown.join(u','));
                texts << (c < 0 ? QString() : grid.index(r, int(c)).data().toString());
            }
            rows << texts.join(u'|');
        }
        return rows;
    }

    TimeCardWindows *m_cards = nullptr;
};

// The applied race on the time card: each lap with its time since the start the passings give
// (the race began 1000 s into the day) and car 3's stop on its second lap, where its pit-lane
// passage and its pit crossing both are.
TEST_F(CsvImporterWithTimeCards, AppliedRaceShowsEachLapsTimesAndStopsAsTheReportsGiveThem)
{
    processRaceReports();
    applyAndWait();
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(u'\n'));
    ASSERT_NE(m_cards, nullptr);
    TfrmTimeCard *card = m_cards->ShowTimeCard(u"3"_s);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(columns(*card->gridModel(), {u"Lap"_s, u"P"_s, u"LapTime"_s, u"ElapsedTime"_s,
                  u"TOD"_s, u"Flag"_s, u"Status"_s})
                  .join(u"; "_s)
                  .toStdString(),
        "1|3|1:33.0000|1:33.0000|18:13.0000|G| ; 2|3|1:34.0000|3:07.0000|19:47.0000|G|P");

}

} // namespace
} // namespace vantrel
