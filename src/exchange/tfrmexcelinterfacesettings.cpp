/*
 * Carries the window's state between its controls and an ini file, in both directions. Opening
 * reads the program's settings file with the controls' signals blocked, while loading a chosen
 * file lets a check box that changes run its handler. Each path combines the window's own keys,
 * the shared form layout held in m_layout and the list of cars. On saving, the keys go into the
 * IniFile first, because the layout writer called last is what puts the file on disk. The cars are
 * stored in sections numbered without gaps, so on reading the first missing number ends the list.
 */
#include "exchange/tfrmexcelinterface.h"

#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/savefileprompt.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>

// The window's settings in the program's settings file or one the user chooses: the controls of
// the pages by their names, the window's place and the Lap Times list in its "Car_" sections.

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString ExcelSection = u"Excel"_s;
const QString SettingsFileFilter = u"Configuration Files|*.ini|All Files|*.*"_s;

// The row's index follows directly, so the first row of the list is stored in [Car_0].
const QString CarSectionPrefix = u"Car_"_s;

// The keys of a "Car_" section that name cell boxes, in writing order, with their boxes.
constexpr std::pair<const char16_t *, LapTimeCell> StoredLapTimeCells[]
    = {{u"CarNrCell", LapTimeCell::CarNr}, {u"LapCell", LapTimeCell::Lap},
        {u"LapTimeCell", LapTimeCell::LapTime}, {u"FlagCell", LapTimeCell::Flag},
        {u"CrossingCell", LapTimeCell::Crossing}};

} // namespace

// Every read passes the present value as its default, so a missing key leaves that edge or control
// as it stands.
void TfrmExcelInterface::readSettings()
{
    const IniFile ini(m_main.ProgramSettingsFileName());
    QRect bounds = geometry();
    // moveTop and moveLeft shift the rectangle without resizing it: one at top 100 with height
    // 400, moved to top 50, still has height 400. The width and height are therefore still the
    // present ones when they serve as defaults below.
    bounds.moveTop(ini.readInteger(ExcelSection, u"Top"_s, bounds.top()));
    bounds.moveLeft(ini.readInteger(ExcelSection, u"Left"_s, bounds.left()));
    bounds.setWidth(ini.readInteger(ExcelSection, u"Width"_s, bounds.width()));
    bounds.setHeight(ini.readInteger(ExcelSection, u"Height"_s, bounds.height()));
    setGeometry(bounds);
    ClampFormToDesktop(this);
    // Texts first from the window's own keys, then the shared layout with the sheet lists;
    // restoring runs no handler.
    for (const FormLayout::Entry &entry : m_layout.entries()) {
        // The blocker lives for one turn of the loop, which is enough because the text is set
        // within it.
        const QSignalBlocker block(entry.control);
        if (auto *box = qobject_cast<QComboBox *>(entry.control))
            box->setCurrentText(
                ini.readString(ExcelSection, box->objectName(), box->currentText()));
        else if (auto *edit = qobject_cast<QLineEdit *>(entry.control))
            edit->setText(ini.readString(ExcelSection, edit->objectName(), edit->text()));
    }
    restoreLayout(ini);
    // After the layout: a row's sheet drop-down copies the restored sheet list.
    readLapTimeSettings(ini);
}

void TfrmExcelInterface::restoreLayout(const IniFile &ini)
{
    // Blockers made as locals of the loop would end with each turn. Held in the vector, they keep
    // every control of the layout silent until the restore below has returned.
    std::vector<std::unique_ptr<QSignalBlocker>> blocks;
    for (const FormLayout::Entry &entry : m_layout.entries())
        blocks.push_back(std::make_unique<QSignalBlocker>(entry.control));
    RestoreFormLayout(m_layout, ini, true);
}

// The sender decides the target. A QAction, such as a menu entry, asks for a file; any other
// sender, null included, saves to the program's settings file without a question.
void TfrmExcelInterface::SaveSettings(QObject *sender)
{
    QString file = ProgramSettingsSaveFile(SettingsBasePath());
    if (qobject_cast<QAction *>(sender)) {
        SaveFilePrompt prompt;
        prompt.title = u"Save Excel Export Module Settings"_s;
        prompt.filter = SettingsFileFilter;
        prompt.defaultExtension = u".ini"_s;
        const std::optional<QString> chosen = AskSaveFileName(prompt);
        // Leaving here, before the IniFile is made, means that a cancelled prompt changes no file.
        if (!chosen)
            return;
        file = *chosen;
        // suffix() is the text after the last dot, so "race" becomes "race.ini" while "race.txt"
        // keeps its name.
        if (QFileInfo(file).suffix().isEmpty())
            file += u".ini"_s;
    }
    IniFile ini(file);
    const QRect bounds = geometry();
    ini.writeInteger(ExcelSection, u"Top"_s, bounds.top());
    ini.writeInteger(ExcelSection, u"Left"_s, bounds.left());
    ini.writeInteger(ExcelSection, u"Width"_s, bounds.width());
    ini.writeInteger(ExcelSection, u"Height"_s, bounds.height());
    for (const FormLayout::Entry &entry : m_layout.entries()) {
        if (auto *check = qobject_cast<QCheckBox *>(entry.control))
            ini.writeBool(ExcelSection, check->objectName(), check->isChecked());
        else if (auto *box = qobject_cast<QComboBox *>(entry.control))
            ini.writeString(ExcelSection, box->objectName(), box->currentText());
        else if (auto *edit = qobject_cast<QLineEdit *>(entry.control))
            ini.writeString(ExcelSection, edit->objectName(), edit->text());
    }
    writeLapTimeSettings(ini);
    // The layout writer writes the file to disk with the keys above.
    if (!SaveFormLayout(m_layout, ini, true))
        ShowUserMessage(UserMessageKind::Error,
            u"Could not write the settings file "_s + ini.fileName() + u'.');
}

// Fills the IniFile; both callers follow it with SaveFormLayout, which writes the file. With five
// sections stored and two rows left, [Car_0] and [Car_1] are rewritten, [Car_2] is erased, and
// [Car_3] and [Car_4] remain but are not reached on reading.
void TfrmExcelInterface::writeLapTimeSettings(IniFile &ini) const
{
    for (size_t i = 0; i < m_lapTimeExportSettings.size(); ++i) {
        const TLapTimeSettings &row = m_lapTimeExportSettings[i];
        const QString section = CarSectionPrefix + QString::number(i);
        ini.eraseSection(section); // the keys go in their order, with nothing left of before
        ini.writeString(section, u"RegNr"_s, row.Enabled->text());
        ini.writeString(section, u"Enabled"_s, row.Enabled->isChecked() ? u"1"_s : u"0"_s);
        ini.writeString(section, u"Sheet"_s, row.Sheet->currentText());
        // The boxes are indexed by the value of LapTimeCell, so each cell named in
        // StoredLapTimeCells needs its place in what cellBoxes() returns.
        const auto boxes = row.cellBoxes();
        for (const auto &[key, cell] : StoredLapTimeCells)
            ini.writeString(section, QString::fromUtf16(key), boxes[size_t(cell)]->text());
    }
    // Loading stops at the first missing index, so the sections beyond it may stay.
    ini.eraseSection(CarSectionPrefix + QString::number(m_lapTimeExportSettings.size()));
}

// Replaces the list instead of adding to it. A row left from before would make its car count as
// listed below, and the section read for it would be skipped, so the list is cleared first.
void TfrmExcelInterface::readLapTimeSettings(const IniFile &ini)
{
    mnuClearCarListClick();
    for (int i = 0; ini.sectionExists(CarSectionPrefix + QString::number(i)); ++i) {
        const QString section = CarSectionPrefix + QString::number(i);
        const QString number = ini.readString(section, u"RegNr"_s, {});
        const bool listed
            = std::any_of(m_lapTimeExportSettings.begin(), m_lapTimeExportSettings.end(),
                [&number](const TLapTimeSettings &row) { return row.Enabled->text() == number; });
        // A skipped section does not end the loop; only a missing index does. The rows after it
        // move up, so the next save stores them under lower numbers.
        if (number.isEmpty() || listed) {
            qWarning("Lap Times list: [%s] of %s names no car or one listed before; skipped",
                qUtf8Printable(section), qUtf8Printable(ini.fileName()));
            continue;
        }
        AddCarToList(number);
        // Relies on AddCarToList having put the new row at the end of the list.
        TLapTimeSettings &row = m_lapTimeExportSettings.back();
        // Text that is missing or is not a whole number leaves the check box as AddCarToList set
        // it. "0" clears it, and any other whole number, such as "1", checks it.
        bool whole = false;
        const int enabled = ini.readString(section, u"Enabled"_s, {}).trimmed().toInt(&whole);
        if (whole)
            row.Enabled->setChecked(enabled != 0);
        row.Sheet->setCurrentText(ini.readString(section, u"Sheet"_s, row.Sheet->currentText()));
        const auto boxes = row.cellBoxes();
        for (const auto &[key, cell] : StoredLapTimeCells) {
            QLineEdit *edit = boxes[size_t(cell)];
            edit->setText(ini.readString(section, QString::fromUtf16(key), edit->text()));
        }
    }
}

// An empty name stands for the program's settings file. Only the list and the shared layout are
// written, not the window's place or the keys of its own controls.
void TfrmExcelInterface::SaveLapTimeSettings(const QString &fileName)
{
    IniFile ini(fileName.isEmpty() ? ProgramSettingsSaveFile(SettingsBasePath()) : fileName);
    writeLapTimeSettings(ini);
    if (!SaveFormLayout(m_layout, ini, true))
        ShowUserMessage(UserMessageKind::Error,
            u"Could not write the settings file "_s + ini.fileName() + u'.');
}

// An empty name reads the program's settings file, the same one readSettings uses.
void TfrmExcelInterface::LoadLapTimeSettings(const QString &fileName)
{
    const IniFile ini(fileName.isEmpty() ? m_main.ProgramSettingsFileName() : fileName);
    readLapTimeSettings(ini);
    restoreLayout(ini);
}

void TfrmExcelInterface::mnuLoadSettingsClick()
{
    OpenFilePrompt prompt;
    prompt.title = u"Load Excel Export Module Settings"_s;
    prompt.filter = SettingsFileFilter;
    prompt.defaultExtension = u".ini"_s;
    const std::optional<QString> chosen = AskOpenFileName(prompt);
    if (!chosen)
        return;
    const IniFile ini(*chosen);
    // The place stays; the size comes from the file.
    resize(ini.readInteger(ExcelSection, u"Width"_s, width()),
        ini.readInteger(ExcelSection, u"Height"_s, height()));
    // Comes after the resize, since a size taken from the file may no longer fit at the place the
    // window has kept.
    ClampFormToDesktop(this);
    // A box without its key is unchecked here; a box that changes runs its handler.
    for (const FormLayout::Entry &entry : m_layout.entries()) {
        if (auto *check = qobject_cast<QCheckBox *>(entry.control)) {
            const bool on = ini.readBool(ExcelSection, check->objectName(), false);
            if (check->isChecked() != on)
                check->setChecked(on);
        } else if (auto *box = qobject_cast<QComboBox *>(entry.control)) {
            // Unlike the check boxes, texts are set silently here, so no selection or edit handler
            // runs during the load.
            const QSignalBlocker block(box);
            box->setCurrentText(
                ini.readString(ExcelSection, box->objectName(), box->currentText()));
        } else if (auto *edit = qobject_cast<QLineEdit *>(entry.control)) {
            const QSignalBlocker block(edit);
            edit->setText(ini.readString(ExcelSection, edit->objectName(), edit->text()));
        }
    }
    restoreLayout(ini);
    readLapTimeSettings(ini);
}
} // namespace vantrel
