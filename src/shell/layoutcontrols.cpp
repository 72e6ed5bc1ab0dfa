/*
 * Writes the state of form controls to a settings file and puts it back. SaveControlState and
 * RestoreControlState switch on the kind of the registered entry, cast the control to the matching
 * Qt class and hand the larger kinds to the local helpers. A control that fails its cast is
 * skipped, and the current state of a control is the usual default for a missing key. Both
 * directions build their section and key names separately, so a changed name must be changed in
 * both. The columns of a database grid go to a file of their own, while its bounds and font stay
 * in the settings file.
 */
#include "shell/layoutcontrols.h"

#include "platform/inifile.h"
#include "platform/tcolor_gui.h"
#include "shell/columnset.h"
#include "shell/layoutcodes.h"
#include "shell/menustates.h"
#include "shell/usermessage.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

using Kind = FormLayout::Kind;

// The side codes a splitter understands in its "_Align" key. Saving writes only top or left;
// reading also takes bottom and right, which give the same orientations.
constexpr int32_t AlignTop = 1;
constexpr int32_t AlignBottom = 2;
constexpr int32_t AlignLeft = 3;
constexpr int32_t AlignRight = 4;

// Stands for a line break in a stored item list. ComboItemsFromValue searches for this exact text,
// so a changed mark would no longer split the lists already saved.
const QString CrLfMark = u"<CRLF>"_s;

// A widget placed by a layout or a splitter: its saved bounds would be undone
// at the next layout pass, so they are not applied.
bool placedByParent(const QWidget *widget)
{
    // A top-level window has no parent that could place it, so its bounds count as its own.
    const QWidget *parent = widget->parentWidget();
    if (!parent)
        return false;
    // A splitter manages its children without a QLayout, so the layout test below would not find
    // them.
    if (qobject_cast<const QSplitter *>(parent))
        return true;
    return parent->layout() && parent->layout()->indexOf(const_cast<QWidget *>(widget)) >= 0;
}

// Shared by panels, list boxes and database grids. The geometry is set only when it differs, which
// spares a needless resize.
void restoreBounds(QWidget *widget, const IniFile &ini, const QString &section)
{
    const QRect bounds = ReadBoundsKeys(ini, section, widget->geometry());
    if (!placedByParent(widget) && bounds != widget->geometry())
        widget->setGeometry(bounds);
}

// ---- buttons

// Blocks the signals of a set of buttons for its lifetime.
class ButtonBlocker
{
public:
    explicit ButtonBlocker(const QList<QAbstractButton *> &buttons)
    {
        // Each blocker gives its button back the blocking state it found. A button that was
        // already blocked by the caller therefore stays blocked when this object goes.
        for (QAbstractButton *button : buttons)
            m_blockers.emplace_back(std::make_unique<QSignalBlocker>(button));
    }

private:
    std::vector<std::unique_ptr<QSignalBlocker>> m_blockers;
};

// The buttons that checking this one may clear.
QList<QAbstractButton *> exclusiveMates(QAbstractButton *button)
{
    // A button group rules over its members wherever they sit, so the parent does not matter here.
    if (button->group())
        return button->group()->buttons();
    // Nothing else can change with this button, but it is still returned so that the caller blocks
    // at least the button itself.
    if (!button->autoExclusive() || !button->parentWidget())
        return {button};
    QList<QAbstractButton *> mates;
    const QList<QAbstractButton *> siblings
        = button->parentWidget()->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly);
    for (QAbstractButton *sibling : siblings) {
        // Follows Qt's own rule: auto-exclusive buttons exclude each other among the direct
        // children of one parent, and those in a button group are left out of it. The button
        // itself is among the results.
        if (sibling->autoExclusive() && !sibling->group())
            mates.append(sibling);
    }
    return mates;
}

// The position in the group's button list, not the button's id, so adding buttons in another order
// changes what a saved number means. With nothing checked, indexOf finds no null entry and gives
// -1, the value restoreRadioGroup takes for clearing.
int32_t radioGroupIndex(const QButtonGroup *group)
{
    return int32_t(group->buttons().indexOf(group->checkedButton()));
}

// An index out of range is refused; -1 clears the group.
void restoreRadioGroup(QButtonGroup *group, int32_t index)
{
    const QList<QAbstractButton *> buttons = group->buttons();
    const ButtonBlocker blocker(buttons);
    // With three buttons, 0 to 2 check one of them, -1 clears the group, and 3 or -2 matches
    // neither branch and changes nothing.
    if (index >= 0 && index < buttons.size()) {
        buttons.at(index)->setChecked(true);
    } else if (index == -1 && group->checkedButton()) {
        // An exclusive group keeps one button checked unless told otherwise.
        const bool exclusive = group->exclusive();
        group->setExclusive(false);
        group->checkedButton()->setChecked(false);
        group->setExclusive(exclusive);
    }
}

// ---- splitters: the first handle stands for the splitter bar

int32_t splitterAlign(const QSplitter *splitter)
{
    return splitter->orientation() == Qt::Horizontal ? AlignLeft : AlignTop;
}

// QSplitter numbers its handles from 0, but handle 0 is hidden; handle 1 is the one between the
// first two panes. With fewer than two panes there is no such handle and the origin is returned.
QPoint handlePosition(const QSplitter *splitter)
{
    return splitter->count() >= 2 ? splitter->handle(1)->pos() : QPoint();
}

// Moves the handle by shifting space between the first two panes; their sum stays the same, so
// further panes are not asked to change.
void moveFirstHandle(QSplitter *splitter, int position)
{
    if (splitter->count() < 2)
        return;
    const QPoint at = handlePosition(splitter);
    const int current = splitter->orientation() == Qt::Horizontal ? at.x() : at.y();
    QList<int> sizes = splitter->sizes();
    // The limits keep both panes from going below zero. With sizes 200 and 300 and the handle at
    // 200, position 260 gives a delta of 60 and sizes 260 and 240; position 900 is cut to a delta
    // of 300 and gives 500 and 0.
    const int delta = std::clamp(position - current, -sizes[0], sizes[1]);
    if (delta == 0)
        return;
    sizes[0] += delta;
    sizes[1] -= delta;
    splitter->setSizes(sizes);
}

// The keys carry the splitter's name as a prefix because they share the window's section with
// other controls. Both coordinates are written, though reading uses only the one along the
// splitter's orientation.
void saveSplitter(const QSplitter *splitter, IniFile &ini, const QString &section)
{
    const QString name = splitter->objectName();
    const QPoint at = handlePosition(splitter);
    ini.writeInteger(section, name + u"_Align"_s, splitterAlign(splitter));
    ini.writeInteger(section, name + u"_Top"_s, at.y());
    ini.writeInteger(section, name + u"_Left"_s, at.x());
}

void restoreSplitter(QSplitter *splitter, const IniFile &ini, const QString &section)
{
    const QString name = splitter->objectName();
    // Taken before the orientation may change, since it supplies the defaults for missing keys.
    const QPoint at = handlePosition(splitter);
    const int32_t top = ini.readInteger(section, name + u"_Top"_s, at.y());
    const int32_t left = ini.readInteger(section, name + u"_Left"_s, at.x());
    const int32_t align = ini.readInteger(section, name + u"_Align"_s, splitterAlign(splitter));
    // Any other code, such as 0 or 5, leaves the orientation as it is.
    if (align == AlignTop || align == AlignBottom)
        splitter->setOrientation(Qt::Vertical);
    else if (align == AlignLeft || align == AlignRight)
        splitter->setOrientation(Qt::Horizontal);
    // The orientation must be settled first: it decides which of the two coordinates is the
    // handle's position.
    moveFirstHandle(splitter, splitter->orientation() == Qt::Horizontal ? left : top);
}

// ---- lists

QFileSystemModel *fileModel(const QAbstractItemView *view)
{
    // Null when the view has no model or one of another class; callers then leave the view out.
    return qobject_cast<QFileSystemModel *>(view->model());
}

void saveCheckList(const QListWidget *list, IniFile &ini)
{
    const QString section = list->objectName();
    // The item texts are the keys, so without this the entries of items since removed would stay
    // and be added again when an empty list is filled from the section.
    ini.eraseSection(section);
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem *item = list->item(row);
        // Two items with the same text share one key and so come back with the same state. A
        // partly checked item is saved as unchecked.
        ini.writeBool(section, item->text(), item->checkState() == Qt::Checked);
    }
}

void restoreCheckList(QListWidget *list, const IniFile &ini)
{
    const QString section = list->objectName();
    // An empty list takes its items from the saved keys. A list that already has items keeps
    // exactly those, and only their check marks are read.
    if (list->count() == 0) {
        for (const QString &key : ini.readSection(section)) {
            // Constructing the item with the list as parent appends it and makes the list its
            // owner.
            auto *item = new QListWidgetItem(key, list);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
    // Runs over the items just added as well, which start unchecked. An item without a saved key
    // keeps its checked or unchecked state.
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem *item = list->item(row);
        const bool checked = ini.readBool(section, item->text(), item->checkState() == Qt::Checked);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

// Stores the texts only; data attached to the items is not part of the value.
void saveCombo(const QComboBox *combo, IniFile &ini, const QString &section)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    ini.writeString(section, combo->objectName() + u"_Items"_s, ComboItemsValue(items));
    ini.writeString(section, combo->objectName() + u"_Text"_s, combo->currentText());
}

void restoreCombo(QComboBox *combo, const IniFile &ini, const QString &section)
{
    const QString itemsKey = combo->objectName() + u"_Items"_s;
    if (ini.valueExists(section, itemsKey)) {
        const QStringList items = ComboItemsFromValue(ini.readString(section, itemsKey, QString()));
        // A blank value yields no items and leaves the present list alone instead of emptying the
        // box.
        if (!items.isEmpty()) {
            combo->clear();
            combo->addItems(items);
        }
    }
    // Read after the list may have been refilled, so without a "_Text" key the default is the text
    // current in the new list.
    const QString text
        = ini.readString(section, combo->objectName() + u"_Text"_s, combo->currentText());
    int index = -1;
    for (int i = 0; i < combo->count(); ++i) {
        // Case does not count and the first match wins: a saved "red" selects "Red".
        if (combo->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    }
    // Comes before the typed text is set, because index -1 also clears the edit field of an
    // editable box. A box that is not editable ends up with no selection when nothing matches.
    combo->setCurrentIndex(index);
    // An editable box keeps a typed text that is none of its items (an address, a sheet name
    // not yet listed) rather than going blank.
    if (index < 0 && combo->isEditable())
        combo->setCurrentText(text);
}

// ---- database grids

void saveDBGrid(const FormLayout &layout, const QTableView *grid, IniFile &ini)
{
    // A grid with no model or a single column writes nothing at all, so what was saved for it
    // earlier stays.
    if (!grid->model() || grid->model()->columnCount() < 2)
        return;
    const QString section = grid->objectName();
    WriteBoundsKeys(ini, section, grid->geometry());
    ini.writeInteger(section, u"Align"_s, AlignCode(grid));
    WriteFontKeys(ini, section, grid, QPalette::Text);
    SaveColumnSet(*grid, layout.columnSetFile(section));
}

void restoreDBGrid(const FormLayout &layout, QTableView *grid, const IniFile &ini)
{
    const QString section = grid->objectName();
    const QString file = layout.columnSetFile(section);
    // The column set file decides for the whole grid: without it the bounds and font in the
    // settings file are not read either.
    if (!QFile::exists(file))
        return;
    // Bounds, align code and font go in before the columns are loaded, so they remain applied even
    // when the column set fails to load.
    restoreBounds(grid, ini, section);
    SetAlignCode(grid, ini.readInteger(section, u"Align"_s, AlignCode(grid)));
    ReadFontKeys(ini, section, grid, QPalette::Text);
    // The saved set names the fields of the data set it was saved with; a grid whose table is
    // built later (the pit stops' work table gets its section fields at its first refresh)
    // does not have them all yet, and that is no damage.
    if (LoadColumnSet(*grid, file, UnknownFields::Skip))
        return;
    // The file is kept: it may hold a layout a later version reads, or one the user mends.
    ShowUserMessage(UserMessageKind::Error,
        section + u" grid cannot be restored. Error loading "_s + layout.windowName() + u'_'
            + section + u".dbg"_s + u"; the file is kept as it is."_s);
    ResetColumnSet(*grid);
}

} // namespace

QString ComboItemsValue(const QStringList &items)
{
    QString value;
    for (const QString &item : items) {
        QString line = item;
        // The pair is replaced before the single characters; otherwise "\r\n" would become two
        // marks and read back with an empty item between them.
        line.replace(u"\r\n"_s, CrLfMark);
        // A bare line break inside an item cannot stand in a settings value.
        line.replace(u'\r', CrLfMark);
        line.replace(u'\n', CrLfMark);
        // The mark ends each item rather than separating them, so a list holding one empty item
        // gives "<CRLF>" and differs from an empty list, which gives an empty value.
        value += line + CrLfMark;
    }
    return value;
}

// Brings either stored form down to plain line breaks and splits there. "Red<CRLF>Green<CRLF>" has
// text after its first mark, becomes two lines and gives Red and Green; "Red,Green" has no mark
// and is split at the comma.
QStringList ComboItemsFromValue(const QString &value)
{
    if (value.trimmed().isEmpty())
        return {};
    QString text = value;
    const qsizetype first = text.indexOf(CrLfMark);
    const bool oldForm = first < 0 || text.size() - (first + CrLfMark.size()) <= 1;
    // The search starts at the second character, so a comma in first place alone does not make a
    // list: ",Red" stays one item.
    if (oldForm && text.indexOf(u',', 1) >= 1)
        text.replace(u',', u'\n');
    else
        text.replace(CrLfMark, u"\r\n"_s);
    // The pair is listed first so that it counts as one break and not two.
    static const QRegularExpression lineBreak(u"\r\n|\r|\n"_s);
    QStringList items = text.split(lineBreak);
    // A line break ends the last line; it does not start an empty one.
    if (!items.isEmpty() && items.back().isEmpty())
        items.removeLast();
    return items;
}

// Depending on the kind, keys go to the window's section under the control's name or to a section
// named after the control.
void SaveControlState(const FormLayout &layout, const FormLayout::Entry &entry, IniFile &ini)
{
    QObject *control = entry.control;
    const QString window = layout.windowName();
    const QString name = control->objectName();
    auto *widget = qobject_cast<QWidget *>(control);
    switch (entry.kind) {
    case Kind::Menu:
        SaveMenuChecks(control, ini, window);
        break;
    case Kind::CheckBox:
    case Kind::RadioButton:
        if (auto *button = qobject_cast<QAbstractButton *>(control))
            ini.writeBool(window, name, button->isChecked());
        break;
    case Kind::Edit:
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            ini.writeString(window, name, edit->text());
        break;
    case Kind::Timer:
        // Goes through the property by name, so the control need not be cast to a timer class.
        ini.writeInteger(window, name, control->property("interval").toInt());
        break;
    case Kind::RadioGroup:
        if (auto *group = qobject_cast<QButtonGroup *>(control))
            ini.writeInteger(window, name, radioGroupIndex(group));
        break;
    case Kind::CheckListBox:
        if (auto *list = qobject_cast<QListWidget *>(control))
            saveCheckList(list, ini);
        break;
    case Kind::ComboBox:
        if (auto *combo = qobject_cast<QComboBox *>(control))
            saveCombo(combo, ini, window);
        break;
    case Kind::FileListBox:
        // The folder shown is the view's root index, which need not be the root path of the model.
        if (auto *view = qobject_cast<QAbstractItemView *>(control); view && fileModel(view))
            ini.writeString(
                window, name + u"_Directory"_s, fileModel(view)->filePath(view->rootIndex()));
        break;
    case Kind::Grid:
        if (widget)
            WriteFontKeys(ini, name, widget, QPalette::Text);
        break;
    case Kind::Splitter:
        if (auto *splitter = qobject_cast<QSplitter *>(control))
            saveSplitter(splitter, ini, window);
        break;
    case Kind::Panel:
        if (widget) {
            WriteBoundsKeys(ini, name, widget->geometry());
            const auto *label = qobject_cast<const QLabel *>(widget);
            // A panel that is not a label has no alignment of its own, so the code for centred is
            // written; restoring reads the key only for labels.
            ini.writeInteger(name, u"Alignment"_s,
                label ? AlignmentCode(label->alignment()) : AlignmentCode(Qt::AlignHCenter));
            WriteFontKeys(ini, name, widget, QPalette::WindowText);
        }
        break;
    case Kind::ListBox:
        if (widget) {
            WriteBoundsKeys(ini, name, widget->geometry());
            ini.writeInteger(name, u"Align"_s, AlignCode(widget));
            WriteFontKeys(ini, name, widget, QPalette::Text);
        }
        break;
    case Kind::Shape:
        if (widget)
            ini.writeInteger(name, u"BrushColor"_s,
                fromQColor(widget->palette().color(widget->backgroundRole())));
        break;
    case Kind::DBGrid:
        if (auto *grid = qobject_cast<QTableView *>(control))
            saveDBGrid(layout, grid, ini);
        break;
    }
}

void RestoreControlState(
    const FormLayout &layout, const FormLayout::Entry &entry, const IniFile &ini)
{
    QObject *control = entry.control;
    const QString window = layout.windowName();
    const QString name = control->objectName();
    auto *widget = qobject_cast<QWidget *>(control);

    if (entry.kind == Kind::Menu) {
        // Not blocked: an exclusive action group learns of a checked mate
        // through QAction::changed. Click logic hangs on triggered(), which
        // setting a check state never emits.
        RestoreMenuChecks(control, ini, u"Menu"_s);
        // Read second so that the window's own section is applied over the common "Menu" section.
        // Saving writes the window's section only.
        RestoreMenuChecks(control, ini, window);
        return;
    }

    // Restoring is not a click: no handler runs for the values that go in.
    const QSignalBlocker blocker(control);
    switch (entry.kind) {
    case Kind::Menu:
        break;
    case Kind::CheckBox:
    case Kind::RadioButton:
        if (auto *button = qobject_cast<QAbstractButton *>(control)) {
            // Checking a radio button clears its mates, which must not report it either.
            const ButtonBlocker mates(exclusiveMates(button));
            // The group reports toggles through its own signals, so blocking the buttons is not
            // enough. QSignalBlocker accepts null, which covers a button without a group.
            const QSignalBlocker group(button->group());
            button->setChecked(ini.readBool(window, name, button->isChecked()));
        }
        break;
    case Kind::Edit:
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            edit->setText(ini.readString(window, name, edit->text()));
        break;
    case Kind::Timer:
        control->setProperty(
            "interval", ini.readInteger(window, name, control->property("interval").toInt()));
        break;
    case Kind::RadioGroup:
        if (auto *group = qobject_cast<QButtonGroup *>(control))
            restoreRadioGroup(group, ini.readInteger(window, name, radioGroupIndex(group)));
        break;
    case Kind::CheckListBox:
        if (auto *list = qobject_cast<QListWidget *>(control))
            restoreCheckList(list, ini);
        break;
    case Kind::ComboBox:
        if (auto *combo = qobject_cast<QComboBox *>(control))
            restoreCombo(combo, ini, window);
        break;
    case Kind::FileListBox:
        if (auto *view = qobject_cast<QAbstractItemView *>(control); view && fileModel(view)) {
            const QString current = fileModel(view)->filePath(view->rootIndex());
            const QString folder = ini.readString(window, name + u"_Directory"_s, current);
            // A folder that no longer exists is passed over, and the view stays where it is.
            // setRootPath makes the model load the folder and returns its index, which the view
            // then shows.
            if (folder != current && QDir(folder).exists())
                view->setRootIndex(fileModel(view)->setRootPath(folder));
        }
        break;
    case Kind::Grid:
        if (widget)
            ReadFontKeys(ini, name, widget, QPalette::Text);
        break;
    case Kind::Splitter:
        if (auto *splitter = qobject_cast<QSplitter *>(control))
            restoreSplitter(splitter, ini, window);
        break;
    case Kind::Panel:
        if (widget) {
            restoreBounds(widget, ini, name);
            if (auto *label = qobject_cast<QLabel *>(widget)) {
                const int32_t code
                    = ini.readInteger(name, u"Alignment"_s, AlignmentCode(label->alignment()));
                label->setAlignment(AlignmentFromCode(code, label->alignment()));
            }
            ReadFontKeys(ini, name, widget, QPalette::WindowText);
        }
        break;
    case Kind::ListBox:
        if (widget) {
            restoreBounds(widget, ini, name);
            SetAlignCode(widget, ini.readInteger(name, u"Align"_s, AlignCode(widget)));
            ReadFontKeys(ini, name, widget, QPalette::Text);
        }
        break;
    case Kind::Shape:
        if (widget) {
            const QPalette::ColorRole role = widget->backgroundRole();
            const TColor current = fromQColor(widget->palette().color(role));
            const TColor brush = ini.readInteger(name, u"BrushColor"_s, current);
            // Setting the palette only for a different colour keeps an unchanged widget following
            // its style or parent.
            if (brush != current) {
                QPalette palette = widget->palette();
                palette.setColor(role, toQColor(brush));
                widget->setPalette(palette);
                // A plain widget does not paint its background role by itself; without this the
                // new colour could stay invisible.
                widget->setAutoFillBackground(true);
            }
        }
        break;
    case Kind::DBGrid:
        if (auto *grid = qobject_cast<QTableView *>(control))
            restoreDBGrid(layout, grid, ini);
        break;
    }
}

} // namespace vantrel
