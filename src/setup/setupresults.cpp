// The Session Results tab: the Available and Selected column lists over the main window's
// results columns, the "TOP_" and section columns, the hints of the codes, and the results
// options that mirror the main window's check items.

#include "setup/tfrmsetup.h"

#include "analysis/setup/resultsfields.h"
#include "model/sessionmodel.h"
#include "session/livesession.h"
#include "setup/setupcontrols.h"
#include "shell/mainframecommands.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/resultscolumns.h"
#include "shell/usermessage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QListWidget>
#include <QMutexLocker>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// One results option: the object name and caption of its box, and the main menu item it mirrors.
struct SetupResultsCheck
{
    const char16_t *name;
    const char16_t *caption;
    const char16_t *item;
};

// The boxes take the grid rows from 0 in this order, so the five of them fill rows 0 to 4 and the
// digits box follows on row 5.
constexpr SetupResultsCheck SetupResultsChecks[] = {
    {u"ckFullName", u"Full Name", u"mnuFullName"},
    {u"ckResultsShowAsSpeed", u"Show As Speed", u"mnuResultsShowAsSpeed"},
    {u"ckSortByQRank", u"Sort by QRank", u"mnuSortbyQRank"},
    {u"ckCarColorRows", u"Car Color Row", u"mnuCarColorRows"},
    {u"ckIncludeTowCar", u"Include Tow Car", u"mnuIncludeTowCar"},
};

// Stands in both editable combo boxes until something is chosen. AddCustomField compares the
// section text with it, so it must differ from any real section name.
const QString ResultsSelectText = u"Select"_s;

// Reads the texts from top to bottom, so the result keeps the order of the list.
QStringList resultsListTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

// The column titles are the field codes, returned here in the order of the grid.
QStringList resultsTitles(const ResultsColumnSet &set)
{
    QStringList titles;
    for (const GridColumn &column : set.columns)
        titles.append(column.Title);
    return titles;
}

} // namespace

// Builds the controls and connects them, but leaves the two field lists empty; refreshResultsLists
// fills them from the grid's columns.
void TfrmSetup::buildResults(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    // Both helpers capture only this pointer, so the mirror can go on using copies of them after
    // this method has returned.
    const auto lookup = [this](const QString &name) { return m_main.menus().item(name); };
    const auto apply = [this](QAction *item) { m_main.toggleMenuItem(item); };

    m_lbxFields = new QListWidget;
    m_lbxFields->setObjectName(u"lbxFields"_s);
    m_lbxSelected = new QListWidget;
    m_lbxSelected->setObjectName(u"lbxSelected"_s);
    auto *fieldsColumn = new QVBoxLayout;
    fieldsColumn->addWidget(new QLabel(u"Available Fields"_s));
    fieldsColumn->addWidget(m_lbxFields, 1);
    auto *selectedColumn = new QVBoxLayout;
    selectedColumn->addWidget(new QLabel(u"Selected Fields"_s));
    selectedColumn->addWidget(m_lbxSelected, 1);
    for (QListWidget *list : {m_lbxFields, m_lbxSelected}) {
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->viewport()->installEventFilter(this); // a click anywhere sets the hint
    }

    QPushButton *btnRight = setupButton(u"btnRight"_s, u"\u02c3"_s);
    QPushButton *btnLeft = setupButton(u"btnLeft"_s, u"\u02c2"_s);
    QPushButton *btnUP = setupButton(u"btnUP"_s, u"\u02c4"_s);
    QPushButton *btnDown = setupButton(u"btnDown"_s, u"\u02c5"_s);
    auto *addRemove = new QVBoxLayout;
    addRemove->addStretch(1);
    addRemove->addWidget(btnRight);
    addRemove->addWidget(btnLeft);
    addRemove->addStretch(1);
    auto *upDown = new QVBoxLayout;
    upDown->addStretch(1);
    upDown->addWidget(btnUP);
    upDown->addWidget(btnDown);
    upDown->addStretch(1);
    for (QPushButton *button : {btnRight, btnLeft, btnUP, btnDown})
        button->setFixedWidth(32);

    grid->addLayout(fieldsColumn, 0, 0, 3, 1);
    grid->addLayout(addRemove, 0, 1, 3, 1);
    grid->addLayout(selectedColumn, 0, 2, 3, 1);
    grid->addLayout(upDown, 0, 3, 3, 1);

    // Columns built here.
    auto *custom = new QGroupBox(u"Custom Fields"_s);
    auto *customGrid = new QGridLayout(custom);
    m_edtTopLaps = setupLineEdit(u"edtTopLaps"_s, 60);
    m_edtTopLaps->setToolTip(u"Average of top lap times"_s);
    QPushButton *btnAddTopLaps = setupButton(u"btnAddTopLaps"_s, u"\u02c3"_s);
    customGrid->addWidget(setupCaption(u"TOP_"_s, m_edtTopLaps), 0, 0);
    customGrid->addWidget(m_edtTopLaps, 0, 1);
    customGrid->addWidget(btnAddTopLaps, 0, 2);
    m_cbxFieldType = new QComboBox;
    m_cbxFieldType->setObjectName(u"cbxFieldType"_s);
    m_cbxFieldType->setEditable(true);
    m_cbxFieldType->setInsertPolicy(QComboBox::NoInsert);
    m_cbxFieldType->addItems({u"BL_"_s, u"BLD_"_s, u"BS_"_s, u"BSD_"_s});
    // Adding entries to an empty combo box makes the first one current and puts it in the edit
    // field. The prompt is therefore written after the entries, or "BL_" would look like the
    // user's choice.
    m_cbxFieldType->setEditText(ResultsSelectText);
    auto *sections = new DropDownComboBox;
    m_cbxFieldSection = sections;
    m_cbxFieldSection->setObjectName(u"cbxFieldSection"_s);
    m_cbxFieldSection->setEditable(true);
    m_cbxFieldSection->setInsertPolicy(QComboBox::NoInsert);
    m_cbxFieldSection->setEditText(ResultsSelectText);
    // The section names are fetched when the list is opened, so they come from the track as it is
    // then and not from when the window was built.
    sections->onDropDown = [this] { UpdateSectionsList(); };
    QPushButton *btnAddCustomField = setupButton(u"btnAddCustomField"_s, u"\u02c3"_s);
    customGrid->addWidget(m_cbxFieldType, 1, 0);
    customGrid->addWidget(m_cbxFieldSection, 1, 1);
    customGrid->addWidget(btnAddCustomField, 1, 2);
    grid->addWidget(custom, 0, 4);

    // Results options.
    auto *options = new QGroupBox(u"Results Options"_s);
    auto *optionsGrid = new QGridLayout(options);
    int row = 0;
    for (const SetupResultsCheck &check : SetupResultsChecks) {
        QCheckBox *box = setupCheckBox(
            QString::fromUtf16(check.name), QString::fromUtf16(check.caption));
        optionsGrid->addWidget(box, row++, 0, 1, 2);
        m_mirror.addCheck(
            box, lookup, QString::fromUtf16(check.item), MirrorForm::SetAndApply, apply);
    }
    QLineEdit *digits = numericEdit(u"edtResultsDigits"_s);
    QLineEdit *holdTime = numericEdit(u"edtHoldTime"_s);
    optionsGrid->addWidget(setupCaption(u"Results Digits"_s, digits), row, 0);
    optionsGrid->addWidget(digits, row++, 1);
    optionsGrid->addWidget(setupCaption(u"Highlight Time (seconds)"_s, holdTime), row, 0);
    optionsGrid->addWidget(holdTime, row++, 1);
    auto *font = new SwatchLabel(u"Results Font"_s);
    m_labResultsFont = font;
    font->setObjectName(u"labResultsFont"_s);
    font->setAutoFillBackground(true);
    font->setFrameShape(QFrame::Box);
    font->setMargin(3);
    // The main window's own command changes the font; the settings are refreshed once it has
    // returned.
    font->onDoubleClick = [this] {
        m_main.frameCommands().setResultsFont();
        RefreshSettings();
    };
    optionsGrid->addWidget(font, row++, 0, 1, 2);
    grid->addWidget(options, 1, 4);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);

    // Double clicks and the arrow buttons share the same methods. These take no argument and work
    // on the list's current entry.
    connect(m_lbxFields, &QListWidget::itemDoubleClicked, this, &TfrmSetup::addField);
    connect(m_lbxSelected, &QListWidget::itemDoubleClicked, this, &TfrmSetup::removeField);
    connect(btnRight, &QPushButton::clicked, this, &TfrmSetup::addField);
    connect(btnLeft, &QPushButton::clicked, this, &TfrmSetup::removeField);
    connect(btnUP, &QPushButton::clicked, this, &TfrmSetup::btnUPClick);
    connect(btnDown, &QPushButton::clicked, this, &TfrmSetup::btnDownClick);
    connect(btnAddTopLaps, &QPushButton::clicked, this, &TfrmSetup::addTopAverageLaptimes);
    connect(btnAddCustomField, &QPushButton::clicked, this, &TfrmSetup::AddCustomField);
}

// The Selected list is rebuilt from the grid, while the Available list is only added to, so its
// entries keep their places.
void TfrmSetup::refreshResultsLists()
{
    MainFrameCommands &frame = m_main.frameCommands();
    ResultsColumnSet set = frame.resultsColumns();
    // The columns are handed back to the grid only if a column without a title was really dropped.
    if (DropUntitledColumns(set))
        frame.setResultsColumns(set);
    const QStringList selected = SelectedResultFields(resultsTitles(set));
    m_lbxSelected->clear();
    m_lbxSelected->addItems(selected);
    // The texts already listed are passed in along with the selected ones, and only the codes that
    // come back are appended.
    m_lbxFields->addItems(
        ResultFieldsToOffer(resultsListTexts(m_lbxFields), selected, ResultFieldCodes()));
}

// Adds a code to both the Selected list and the grid, so that the two stay together. Standard,
// "TOP_" and section columns all come through here.
void TfrmSetup::appendResultsColumn(const QString &code)
{
    m_lbxSelected->addItem(code);
    MainFrameCommands &frame = m_main.frameCommands();
    QTableView *grid = m_main.ui().sgdSessionResults;
    ResultsColumnSet set = frame.resultsColumns();
    // The index returned here is used for the title and the popup cell. A row number from the list
    // would not do, because list and grid can differ in length.
    const int32_t column
        = InsertColumn(set, -1, grid->horizontalHeader()->defaultSectionSize());
    ChangeResultsField(set, column, code);
    frame.setResultsColumns(set);
    // Set after the new columns are in place, so that the index refers to a column the grid
    // already has.
    frame.setPopupCell(grid, column, 0);
}

void TfrmSetup::addField()
{
    // An entry can be current without being selected, so both are tested; otherwise the button
    // could move an entry that is not highlighted.
    QListWidgetItem *item = m_lbxFields->currentItem();
    if (!item || !item->isSelected())
        return;
    appendResultsColumn(item->text());
    // takeItem gives up the list's ownership, so the entry must be deleted here. It comes last
    // because its text is needed above.
    delete m_lbxFields->takeItem(m_lbxFields->row(item));
}

void TfrmSetup::removeField()
{
    QListWidgetItem *item = m_lbxSelected->currentItem();
    if (!item || !item->isSelected())
        return;
    // Kept as a copy, since the list entry is destroyed at the end.
    const QString code = item->text();
    // The code goes back to the position worked out for it. When there is no position, it is not
    // put back among the available fields.
    if (const std::optional<qsizetype> position
        = ReturnedFieldPosition(resultsListTexts(m_lbxFields), ResultFieldCodes(), code))
        m_lbxFields->insertItem(int(*position), code);
    MainFrameCommands &frame = m_main.frameCommands();
    ResultsColumnSet set = frame.resultsColumns();
    const int32_t column = set.find(code);
    // Done while the column is still in the grid, before it is deleted below.
    frame.setPopupCell(m_main.ui().sgdSessionResults, column, 0);
    if (column >= 0) {
        DeleteColumn(set, column);
        frame.setResultsColumns(set);
    }
    delete m_lbxSelected->takeItem(m_lbxSelected->row(item));
}

// Moves the selected entry by one row, and its grid column by one place. A step of -1 is up in the
// list and towards the front of the grid, 1 is the reverse.
void TfrmSetup::moveResultsColumn(int step)
{
    QListWidgetItem *item = m_lbxSelected->currentItem();
    if (!item || !item->isSelected())
        return;
    const int row = m_lbxSelected->row(item);
    const int target = row + step;
    // The ends do not wrap: row 0 with step -1 gives target -1, and the last row with step 1 gives
    // the count, so both return before anything is changed.
    if (target < 0 || target >= m_lbxSelected->count())
        return;
    // The list holds each code once while the grid may hold it twice: the column that moves is
    // the first one carrying the code, not the one at the list's position.
    MainFrameCommands &frame = m_main.frameCommands();
    ResultsColumnSet set = frame.resultsColumns();
    const int32_t column = set.find(item->text());
    // The grid has its own bounds, because the column's index can differ from the list row. The
    // list entry moves even when the column cannot.
    if (column >= 0 && column + step >= 0 && column + step < set.count()) {
        MoveColumn(set, column, column + step);
        frame.setResultsColumns(set);
    }
    // The entry is taken out before it is put back, so the target counts rows without it. Moving
    // row 2 down removes it, then inserts it at 3, which is its final row.
    m_lbxSelected->insertItem(target, m_lbxSelected->takeItem(row));
    // Selects the moved entry again, so that repeated clicks carry the same field further.
    m_lbxSelected->setCurrentRow(target);
}

void TfrmSetup::btnUPClick()
{
    moveResultsColumn(-1);
}

void TfrmSetup::btnDownClick()
{
    moveResultsColumn(1);
}

void TfrmSetup::addTopAverageLaptimes()
{
    // Trimmed, so that an entry of blanks counts as empty and only puts the cursor back in the
    // box.
    const QString laps = m_edtTopLaps->text().trimmed();
    if (laps.isEmpty()) {
        m_edtTopLaps->setFocus();
        return;
    }
    // The grid reads what follows "TOP_" (a count of laps, or a percentage) when it fills.
    appendResultsColumn(u"TOP_"_s + laps);
}

void TfrmSetup::AddCustomField()
{
    const QString type = m_cbxFieldType->currentText();
    // The box is editable, so the text must equal one of the listed types, including case: "bl_"
    // is refused, and so is the prompt "Select".
    if (m_cbxFieldType->findText(type, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        m_cbxFieldType->setFocus();
        ShowUserMessage(UserMessageKind::Information, u"Select Field Type"_s);
        return;
    }
    const QString section = m_cbxFieldSection->currentText();
    // Only the prompt is refused. A section name typed by hand is accepted without being in the
    // list.
    if (section == ResultsSelectText) {
        m_cbxFieldSection->setFocus();
        ShowUserMessage(UserMessageKind::Information, u"Select Section"_s);
        return;
    }
    // The two parts are joined as they stand: type "BLD_" with a section named "S1" gives the code
    // "BLD_S1".
    appendResultsColumn(type + section);
}

// Adds the track's sections that the box does not offer yet; entries already there are kept.
void TfrmSetup::UpdateSectionsList()
{
    QStringList names;
    {
        // The names are copied under the lock, which ends with this block, so the input is not
        // held up while the combo box is updated.
        const QMutexLocker lock(&m_main.session().input().InputLock);
        const SessionModel &model = m_main.session().model();
        for (int64_t n = 0; n < model.TrackData.SectionList.length(); ++n)
            names.append(model.TrackData.SectionList[n].Name);
    }
    QStringList items;
    for (int i = 0; i < m_cbxFieldSection->count(); ++i)
        items.append(m_cbxFieldSection->itemText(i));
    // Adding to an empty combo box would replace the edit text with the first entry, so the text
    // is saved here and restored at the end.
    const QString typed = m_cbxFieldSection->currentText();
    const QSignalBlocker blocker(m_cbxFieldSection);
    // Each new entry carries the position delivered with its name as its data.
    for (const auto &[name, position] : SectionItemsToAdd(items, names))
        m_cbxFieldSection->addItem(name, QVariant::fromValue(position));
    m_cbxFieldSection->setEditText(typed);
}

// Sets the tooltip of the whole list from its selected entry. With nothing selected the tooltip is
// cleared, so the hint of an earlier field does not linger.
void TfrmSetup::UpdateHint(QListWidget *list)
{
    const QList<QListWidgetItem *> chosen = list->selectedItems();
    list->setToolTip(chosen.isEmpty() ? QString() : ResultFieldHint(chosen.first()->text()));
}

} // namespace vantrel
