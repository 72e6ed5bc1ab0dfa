/*
 * Saves windows, their controls and their grid columns to an IniFile, restores them and compares
 * the two. TestWindow registers one control of several kinds with a FormLayout, and object names
 * supply the ini sections and keys, so they have to be set before saving. The last argument of the
 * save functions decides whether placement is written along with the control values. Most checks
 * read the IniFile in memory, while grids also keep a column set file in a folder of their own.
 * Many tests restore into a second window with different starting values, so that a restore that
 * did nothing would be noticed.
 */
#include "shell/formlayout.h"

#include "platform/inifile.h"
#include "shell/layoutcontrols.h"
#include "shell/usermessage.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// Bounding rectangle of all screens. It starts from a null rectangle, which united() ignores, so
// the first screen does not get the origin added to it.
QRect desktopRect()
{
    QRect desktop;
    for (const QScreen *screen : QGuiApplication::screens())
        desktop = desktop.united(screen->geometry());
    return desktop;
}

// A window with one control of several kinds, as an analysis window builds it.
struct TestWindow
{
    TestWindow()
        : layout(&window)
    {
        // This name is the ini section in which the tests look for the window's values.
        window.setObjectName(u"F3"_s);
        auto *box = new QVBoxLayout(&window);
        showPits = new QCheckBox(u"Show pits"_s);
        showPits->setObjectName(u"ckShowPits"_s);
        box->addWidget(showPits);
        port = new QLineEdit;
        port->setObjectName(u"edtBridgePort"_s);
        box->addWidget(port);
        fields = new QComboBox;
        fields->setObjectName(u"cbxFieldList"_s);
        fields->addItems({u"Designed"_s, u"Items"_s});
        box->addWidget(fields);
        classes = new QListWidget;
        classes->setObjectName(u"clbClasses"_s);
        box->addWidget(classes);
        for (const QString &text : {u"Left"_s, u"Right"_s, u"Both"_s}) {
            auto *button = new QRadioButton(text);
            box->addWidget(button);
            // Buttons are added without an id, so Qt assigns negative ones. The tests therefore
            // address them by their position in buttons().
            sides.addButton(button);
        }
        sides.setObjectName(u"rgSides"_s);
        timer.setObjectName(u"tmrUpdate"_s);
        timer.setInterval(30000);

        layout.add(showPits, FormLayout::Kind::CheckBox);
        layout.add(port, FormLayout::Kind::Edit);
        layout.add(fields, FormLayout::Kind::ComboBox);
        layout.add(classes, FormLayout::Kind::CheckListBox);
        // The group and the timer are not widgets of the window, so they are registered by address
        // like the controls.
        layout.add(&sides, FormLayout::Kind::RadioGroup);
        layout.add(&timer, FormLayout::Kind::Timer);
    }

    // window comes first and layout last, so the layout is built after the objects it refers to
    // and destroyed before them.
    QWidget window;
    // The widgets behind these pointers belong to window, since adding them to its box layout
    // makes them its children.
    QCheckBox *showPits = nullptr;
    QLineEdit *port = nullptr;
    QComboBox *fields = nullptr;
    QListWidget *classes = nullptr;
    QButtonGroup sides;
    QTimer timer;
    FormLayout layout;
};

class FormLayoutTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // This only names the file. Nothing reaches the disk until a test saves.
        m_ini.setFileName(m_dir.filePath(u"settings.ini"_s));
    }
    QTemporaryDir m_dir;
    IniFile m_ini;
};

TEST_F(FormLayoutTest, MaximizedWindowComesBackMaximizedWithNormalBounds)
{
    {
        TestWindow saved;
        // The normal bounds are set before maximizing, because these and not the maximized size
        // are to be saved.
        saved.window.setGeometry(100, 120, 400, 300);
        saved.window.show();
        saved.window.setWindowState(Qt::WindowMaximized);
        // SaveFormLayout also writes the file, which onDisk reads below. The other tests use
        // SaveFormLayoutToIniFile and look at m_ini directly.
        ASSERT_TRUE(SaveFormLayout(saved.layout, m_ini, true));
    }
    const IniFile onDisk(m_ini.fileName());
    // The code 2 stands for maximized. The defaults passed in these reads differ from the expected
    // values, so a missing key fails the check.
    EXPECT_EQ(onDisk.readInteger(u"F3"_s, u"WindowState"_s, -1), 2);
    EXPECT_EQ(onDisk.readInteger(u"F3"_s, u"Top"_s, -1), 120);
    EXPECT_EQ(onDisk.readInteger(u"F3"_s, u"Left"_s, -1), 100);
    EXPECT_EQ(onDisk.readInteger(u"F3"_s, u"Width"_s, -1), 400);
    EXPECT_EQ(onDisk.readInteger(u"F3"_s, u"Height"_s, -1), 300);
    EXPECT_FALSE(onDisk.readBool(u"F3"_s, u"Docked"_s, true));
    EXPECT_TRUE(onDisk.readBool(u"F3"_s, u"Visible"_s, false));
    EXPECT_EQ(onDisk.readInteger(u"F3"_s, u"BorderStyle"_s, -1), 2);
    // An unset window colour is written as the system colour it follows.
    EXPECT_EQ(onDisk.readInteger(u"F3"_s, u"Color"_s, 0), int32_t(0xFF00000Fu));

    TestWindow restored;
    // Other bounds than the saved ones, so the final comparison can only succeed if the restore
    // set them.
    restored.window.setGeometry(10, 10, 200, 100);
    RestoreFormLayout(restored.layout, onDisk, true);
    restored.window.show();
    EXPECT_TRUE(restored.window.windowState().testFlag(Qt::WindowMaximized));
    EXPECT_EQ(restored.window.normalGeometry(), QRect(100, 120, 400, 300));
}

TEST_F(FormLayoutTest, MinimizedWindowIsSavedAndRestoredNormal)
{
    TestWindow saved;
    saved.window.setGeometry(50, 60, 500, 400);
    saved.window.show();
    saved.window.setWindowState(Qt::WindowMinimized);
    // Saving has a side effect on a minimized window: it is brought back to normal first, so that
    // its bounds can be written. It is stored with state 0 and without a Visible key.
    SaveFormLayoutToIniFile(saved.layout, m_ini, true);
    EXPECT_EQ(m_ini.readInteger(u"F3"_s, u"WindowState"_s, -1), 0);
    EXPECT_FALSE(m_ini.valueExists(u"F3"_s, u"Visible"_s));
    EXPECT_FALSE(saved.window.windowState().testFlag(Qt::WindowMinimized));

    m_ini.writeInteger(u"F3"_s, u"WindowState"_s, 1); // as an older program may have left it
    TestWindow restored;
    restored.window.show();
    RestoreFormLayout(restored.layout, m_ini, true);
    // The mask leaves out other state bits, such as the one for the active window, which may be
    // set after show().
    EXPECT_EQ(restored.window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized),
        Qt::WindowNoState);
    EXPECT_EQ(restored.window.geometry(), QRect(50, 60, 500, 400));
}

TEST_F(FormLayoutTest, WindowBelowTheDesktopIsMovedUp)
{
    const QRect desktop = desktopRect();
    // On a desktop of 800 by 600 at the origin, bottom() is 599, so the saved top is 1099 and the
    // saved left is -40. The window must come back at left 0 and top 599 + 1 - 400 = 200, resting
    // on the lower edge. The 1 is needed because QRect::bottom() is the last row inside.
    m_ini.writeInteger(u"F3"_s, u"Top"_s, desktop.bottom() + 500);
    m_ini.writeInteger(u"F3"_s, u"Left"_s, desktop.left() - 40);
    m_ini.writeInteger(u"F3"_s, u"Width"_s, 500);
    m_ini.writeInteger(u"F3"_s, u"Height"_s, 400);
    TestWindow restored;
    RestoreFormLayout(restored.layout, m_ini, true);
    EXPECT_EQ(
        restored.window.geometry(), QRect(desktop.left(), desktop.bottom() + 1 - 400, 500, 400));

    // A corner on the desktop is enough, however much lies outside.
    restored.window.setGeometry(desktop.right() - 10, desktop.top() + 5, 500, 400);
    // On the same desktop the window starts at x = 789 and 489 of its 500 columns lie outside, yet
    // it must not move.
    KeepFormOnDesktop(&restored.window);
    EXPECT_EQ(
        restored.window.geometry().topLeft(), QPoint(desktop.right() - 10, desktop.top() + 5));
}

TEST_F(FormLayoutTest, DockedWindowWritesItsDockSite)
{
    QTabWidget pages;
    pages.setObjectName(u"pgMaster"_s);
    TestWindow docked;
    // addTab makes the window a child of the tab widget. The DockSite value expected below is that
    // tab widget's object name.
    pages.addTab(&docked.window, u"Lap Times"_s);
    SaveFormLayoutToIniFile(docked.layout, m_ini, true);
    EXPECT_TRUE(m_ini.readBool(u"F3"_s, u"Docked"_s, false));
    EXPECT_EQ(m_ini.readString(u"F3"_s, u"DockSite"_s, QString()), u"pgMaster"_s);
    // Restoring neither docks nor undocks.
    RestoreFormLayout(docked.layout, m_ini, true);
    EXPECT_EQ(pages.indexOf(&docked.window), 0);
    // removeTab neither deletes the page nor clears its parent. The window is a member of docked,
    // so it is detached by hand before the two are destroyed.
    pages.removeTab(0);
    docked.window.setParent(nullptr);
}

TEST_F(FormLayoutTest, ControlsRoundTripWithoutRunningHandlers)
{
    TestWindow saved;
    saved.showPits->setChecked(true);
    saved.port->setText(u"23230"_s);
    // The designed items are replaced, so the restored window, which still starts with Designed
    // and Items, shows whether the list itself was saved.
    saved.fields->clear();
    saved.fields->addItems({u"Laps"_s, u"Best, Lap"_s});
    saved.fields->setCurrentIndex(1);
    for (const QString &text : {u"GTP"_s, u"GTD"_s}) {
        auto *item = new QListWidgetItem(text, saved.classes);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(text == u"GTD"_s ? Qt::Checked : Qt::Unchecked);
    }
    saved.sides.buttons().at(2)->setChecked(true);
    saved.timer.setInterval(500);
    // With false the placement is left out, hence no Top key, while the control values are still
    // written.
    SaveFormLayoutToIniFile(saved.layout, m_ini, false);
    EXPECT_FALSE(m_ini.valueExists(u"F3"_s, u"Top"_s));
    EXPECT_EQ(m_ini.readString(u"F3"_s, u"cbxFieldList_Items"_s, QString()),
        u"Laps<CRLF>Best, Lap<CRLF>"_s);
    // A check list gets a section named after the control, with one key per item and 1 for a
    // checked one.
    EXPECT_EQ(m_ini.readSectionValues(u"clbClasses"_s), (QStringList {u"GTP=0"_s, u"GTD=1"_s}));

    TestWindow restored;
    // The slots are connected before the restore and must not run during it, since a window's
    // handlers would otherwise react to half-restored controls.
    int handlers = 0;
    QObject::connect(restored.showPits, &QCheckBox::toggled, [&] { ++handlers; });
    QObject::connect(restored.fields, &QComboBox::currentIndexChanged, [&] { ++handlers; });
    QObject::connect(&restored.sides, &QButtonGroup::buttonToggled, [&] { ++handlers; });
    QObject::connect(restored.classes, &QListWidget::itemChanged, [&] { ++handlers; });
    RestoreFormLayout(restored.layout, m_ini, true);
    EXPECT_EQ(handlers, 0);
    EXPECT_TRUE(restored.showPits->isChecked());
    EXPECT_EQ(restored.port->text(), u"23230"_s);
    EXPECT_EQ(restored.fields->count(), 2);
    EXPECT_EQ(restored.fields->currentText(), u"Best, Lap"_s);
    // The empty list was filled from its section's keys.
    ASSERT_EQ(restored.classes->count(), 2);
    EXPECT_EQ(restored.classes->item(0)->text(), u"GTP"_s);
    EXPECT_EQ(restored.classes->item(1)->checkState(), Qt::Checked);
    EXPECT_TRUE(restored.sides.buttons().at(2)->isChecked());
    EXPECT_EQ(restored.timer.interval(), 500);
}

TEST_F(FormLayoutTest, BadValuesLeaveControlsAlone)
{
    // The group has three buttons, so index 7 matches none and the checked one must stay.
    m_ini.writeInteger(u"F3"_s, u"rgSides"_s, 7);
    // A blank item list counts as no list, so the two designed items remain. The saved text is
    // then looked up among them: items finds Items at index 1.
    m_ini.writeString(u"F3"_s, u"cbxFieldList_Items"_s, u"   "_s);
    m_ini.writeString(u"F3"_s, u"cbxFieldList_Text"_s, u"items"_s);
    TestWindow restored;
    restored.sides.buttons().at(1)->setChecked(true);
    RestoreFormLayout(restored.layout, m_ini, true);
    EXPECT_TRUE(restored.sides.buttons().at(1)->isChecked());
    EXPECT_EQ(restored.fields->count(), 2);
    EXPECT_EQ(restored.fields->currentIndex(), 1); // matched without regard to case
}

TEST_F(FormLayoutTest, ComboInOldCommaFormRestoresItsItems)
{
    // With no CRLF mark in the value, the commas separate the items. GREEN then selects Green at
    // index 1 without regard to case.
    m_ini.writeString(u"F3"_s, u"cbxFieldList_Items"_s, u"Red,Green,Blue"_s);
    m_ini.writeString(u"F3"_s, u"cbxFieldList_Text"_s, u"GREEN"_s);
    TestWindow restored;
    RestoreFormLayout(restored.layout, m_ini, true);
    ASSERT_EQ(restored.fields->count(), 3);
    EXPECT_EQ(restored.fields->itemText(2), u"Blue"_s);
    EXPECT_EQ(restored.fields->currentIndex(), 1);
}

struct ComboCase
{
    const char *value;
    QStringList items;
};

// GoogleTest finds this function by its name and argument type, so it must stay in the namespace
// of ComboCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ComboCase &c, std::ostream *os)
{
    *os << '"' << c.value << '"';
}


class ComboItems : public testing::TestWithParam<ComboCase>
{
};

TEST_P(ComboItems, ReadsBothForms)
{
    const ComboCase &c = GetParam();
    EXPECT_EQ(ComboItemsFromValue(QString::fromUtf8(c.value)), c.items) << c.value;
}

// A CRLF mark at the end does not settle the form. Red,Green with one mark splits at the comma and
// keeps the mark as text, while A,B and C with two marks split at the marks and keep the comma. A
// single name followed by a mark loses the mark, a comma in first place does not split, an empty
// item between two marks is kept, and a blank value gives no items.
INSTANTIATE_TEST_SUITE_P(Values, ComboItems,
    testing::Values(ComboCase {"A<CRLF>B<CRLF>", {u"A"_s, u"B"_s}},
        ComboCase {"Red,Green,Blue", {u"Red"_s, u"Green"_s, u"Blue"_s}},
        ComboCase {"Red,Green<CRLF>", {u"Red"_s, u"Green<CRLF>"_s}},
        ComboCase {"A,B<CRLF>C<CRLF>", {u"A,B"_s, u"C"_s}}, ComboCase {"Solo<CRLF>", {u"Solo"_s}},
        ComboCase {",lead", {u",lead"_s}},
        ComboCase {"A<CRLF><CRLF>B<CRLF>", {u"A"_s, u""_s, u"B"_s}}, ComboCase {"  ", {}}));

// The mark ends items and does not separate them, so two items carry two marks and an empty list
// carries none.
TEST(ComboItemsValue, EveryItemEndsWithTheMark)
{
    EXPECT_EQ(ComboItemsValue({u"A"_s, u"B"_s}), u"A<CRLF>B<CRLF>"_s);
    EXPECT_EQ(ComboItemsValue({}), QString());
}

// Adds a window with a three-column grid to the base fixture and collects user messages instead of
// showing them. The window and grid names together form the column set's file name,
// frmStints_dbgStints.dbg.
class DBGridLayout : public FormLayoutTest
{
protected:
    DBGridLayout()
        : m_layout(&m_window)
    {
        m_window.setObjectName(u"frmStints"_s);
        m_model.setHorizontalHeaderLabels({u"Car"_s, u"Driver"_s, u"Laps"_s});
        m_grid = new QTableView(&m_window);
        m_grid->setObjectName(u"dbgStints"_s);
        m_grid->setModel(&m_model);
        m_layout.add(m_grid, FormLayout::Kind::DBGrid);
    }
    void SetUp() override
    {
        // The override replaces the base SetUp, so it has to be called here, or m_ini would have
        // no file name.
        FormLayoutTest::SetUp();
        m_layout.setColumnSetFolder(m_dir.path());
        m_previous = SetUserMessageHandler(
            [this](UserMessageKind, const QString &text) { m_messages.append(text); });
    }
    // The installed handler captures this, so the previous one must be back before the fixture is
    // destroyed.
    void TearDown() override { SetUserMessageHandler(m_previous); }

    QWidget m_window;
    QStandardItemModel m_model {1, 3};
    QTableView *m_grid = nullptr;
    FormLayout m_layout;
    QStringList m_messages;
    UserMessageHandler m_previous;
};

TEST_F(DBGridLayout, ColumnSetRoundTrip)
{
    m_grid->horizontalHeader()->moveSection(2, 0); // Laps, Car, Driver
    // Widths and hiding go by logical column, whatever the visual order. Column 0 is still Car and
    // column 1 still Driver, although Laps now stands first.
    m_grid->setColumnWidth(0, 44);
    m_grid->setColumnHidden(1, true);
    SaveFormLayoutToIniFile(m_layout, m_ini, false);
    const QString file = m_dir.filePath(u"frmStints_dbgStints.dbg"_s);
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_TRUE(m_ini.sectionExists(u"dbgStints"_s));

    // Order, hiding and width are all changed away from what was saved, so the restore has
    // something to undo.
    m_grid->horizontalHeader()->moveSection(0, 2); // back to Car, Driver, Laps
    m_grid->setColumnHidden(1, false);
    m_grid->setColumnWidth(0, 100);
    RestoreFormLayout(m_layout, m_ini, true);
    const QHeaderView *header = m_grid->horizontalHeader();
    // logicalIndex takes a visual position: place 0 must hold column 2, Laps, and place 1 column
    // 0, Car.
    EXPECT_EQ(header->logicalIndex(0), 2);
    EXPECT_EQ(header->logicalIndex(1), 0);
    EXPECT_EQ(m_grid->columnWidth(0), 44);
    EXPECT_TRUE(m_grid->isColumnHidden(1));
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(DBGridLayout, DamagedColumnSetIsReportedKeptAndReset)
{
    const QString file = m_dir.filePath(u"frmStints_dbgStints.dbg"_s);
    IniFile damaged(file);
    // The column set announces two columns but describes one, and that one names a field the grid
    // does not have.
    damaged.writeInteger(u"Columns"_s, u"Count"_s, 2);
    damaged.writeString(u"Column0"_s, u"Field"_s, u"NoSuchField"_s);
    damaged.writeString(u"Column0"_s, u"Title"_s, u"x"_s);
    ASSERT_TRUE(damaged.updateFile());
    // A hidden column and a changed order make the reset at the end visible.
    m_grid->setColumnHidden(2, true);
    m_grid->horizontalHeader()->moveSection(0, 1);

    // The bytes are taken before the restore, so the comparison below shows that a file which
    // fails to load is not rewritten.
    const QByteArray saved = [&file] {
        QFile stored(file);
        return stored.open(QIODevice::ReadOnly) ? stored.readAll() : QByteArray();
    }();

    // m_ini holds nothing in this test, so the column set file alone is enough to make the restore
    // try to load it.
    RestoreFormLayout(m_layout, m_ini, true);
    EXPECT_EQ(m_messages,
        QStringList {u"dbgStints grid cannot be restored. Error loading "
                     "frmStints_dbgStints.dbg; the file is kept as it is."_s});
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), saved);
    // After the failure the grid returns to its plain state, with the hidden column shown and
    // column 0 in first place.
    EXPECT_FALSE(m_grid->isColumnHidden(2));
    EXPECT_EQ(m_grid->horizontalHeader()->logicalIndex(0), 0);
}

// A grid with a single column leaves neither an ini section nor a column set file behind.
TEST_F(DBGridLayout, OneColumnGridWritesNothing)
{
    m_model.setColumnCount(1);
    SaveFormLayoutToIniFile(m_layout, m_ini, false);
    EXPECT_FALSE(m_ini.sectionExists(u"dbgStints"_s));
    EXPECT_TRUE(QDir(m_dir.path()).entryList({u"*.dbg"_s}).isEmpty());
}

TEST_F(FormLayoutTest, WindowFontAndColours)
{
    TestWindow saved;
    QFont font = saved.window.font();
    font.setPointSize(12);
    font.setBold(true);
    font.setItalic(true);
    saved.window.setFont(font);
    QPalette palette = saved.window.palette();
    palette.setColor(QPalette::Window, QColor(0x12, 0x34, 0x56));
    saved.window.setPalette(palette);
    SaveFormLayoutToIniFile(saved.layout, m_ini, false);
    EXPECT_EQ(m_ini.readInteger(u"F3"_s, u"FontSize"_s, 0), 12);
    // Bold and italic together are stored as 3.
    EXPECT_EQ(m_ini.readInteger(u"F3"_s, u"FontStyle"_s, 0), 3);
    // The stored colour has red in its lowest byte, the reverse of the usual hex notation: red
    // 0x12, green 0x34 and blue 0x56 become 0x563412.
    EXPECT_EQ(m_ini.readInteger(u"F3"_s, u"Color"_s, 0), 0x563412);
    EXPECT_EQ(m_ini.readInteger(u"F3"_s, u"FontColor"_s, 0), int32_t(0xFF000008u));

    // By the same byte order 0x0000FF is pure red, which comes back as QColor(255, 0, 0).
    m_ini.writeInteger(u"F3"_s, u"FontColor"_s, 0x0000FF);
    TestWindow restored;
    RestoreFormLayout(restored.layout, m_ini, true);
    EXPECT_EQ(restored.window.font().pointSize(), 12);
    EXPECT_TRUE(restored.window.font().bold());
    EXPECT_TRUE(restored.window.font().italic());
    EXPECT_EQ(restored.window.palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(restored.window.palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

TEST_F(FormLayoutTest, StaysOnTopAndToolWindowCodes)
{
    // FormStyle 3 stands for a window that stays on top and BorderStyle 4 for a tool window.
    m_ini.writeInteger(u"F3"_s, u"FormStyle"_s, 3);
    m_ini.writeInteger(u"F3"_s, u"BorderStyle"_s, 4);
    TestWindow restored;
    RestoreFormLayout(restored.layout, m_ini, true);
    EXPECT_TRUE(restored.window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(restored.window.windowType(), Qt::Tool);

    // Saving goes to an empty IniFile, so the codes found there come from the window's flags and
    // not from the values written above.
    IniFile again;
    SaveFormLayoutToIniFile(restored.layout, again, true);
    EXPECT_EQ(again.readInteger(u"F3"_s, u"FormStyle"_s, -1), 3);
    EXPECT_EQ(again.readInteger(u"F3"_s, u"BorderStyle"_s, -1), 4);
}

} // namespace
} // namespace vantrel
