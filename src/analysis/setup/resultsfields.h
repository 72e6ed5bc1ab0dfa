#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace vantrel {

// What the setup window's Session Results lists offer and explain: the codes a column can be
// given, where a removed code goes back, the hint of a code, and the section names the custom
// column box lists. The code table is passed in (the main window keeps it); pure functions, any
// thread.

// The hint of a column code, exactly as the lists show it; a code nobody describes is its own
// hint.
QString ResultFieldHint(const QString &code);

// The grid's column titles as the Selected list shows them: left to right, each once.
QStringList SelectedResultFields(const QStringList &titles);

// The codes of the table, in table order, that neither list holds yet: the resync appends them
// to the Available list, which it never clears.
QStringList ResultFieldsToOffer(
    const QStringList &available, const QStringList &selected, const QStringList &codes);

// Where a code taken off the Selected list goes back into the Available list: right after the
// nearest table code before it that the list holds, else at the top. nullopt for a code outside
// the table ("TOP_" and section columns, codes typed in the grid): it is not offered again.
std::optional<qsizetype> ReturnedFieldPosition(
    const QStringList &available, const QStringList &codes, const QString &code);

// The track's section names (with their positions in the section list) that the custom
// column's section box does not list yet, in section-list order, each once.
std::vector<std::pair<QString, qsizetype>> SectionItemsToAdd(
    const QStringList &items, const QStringList &sectionNames);

} // namespace vantrel
