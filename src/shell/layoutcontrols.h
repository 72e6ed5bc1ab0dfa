#pragma once

#include "shell/formlayout.h"

#include <QString>
#include <QStringList>

namespace vantrel {

class IniFile;

// The saved value of each kind of control registered in a FormLayout: which
// keys it has in which section, how it is read back. Main thread.

// Writes one control's keys: simple controls in the window's section, panels,
// lists, grids and shapes in a section named after the control.
void SaveControlState(const FormLayout &layout, const FormLayout::Entry &entry, IniFile &ini);

// Reads one control back with its signals blocked, so that no handler runs;
// a value the control refuses (an index out of range, a folder that is gone)
// leaves it as it is.
void RestoreControlState(
    const FormLayout &layout, const FormLayout::Entry &entry, const IniFile &ini);

// A combo box item list as the "_Items" value: one line per item, each ending
// with a line break written "<CRLF>".
QString ComboItemsValue(const QStringList &items);
// The items of an "_Items" value, also in the older comma form ("Red,Green");
// an empty list when the value is blank.
QStringList ComboItemsFromValue(const QString &value);

} // namespace vantrel
