#pragma once

#include <QString>

class QTableView;

namespace vantrel {

// The column set of a database grid (each column's field, title, width,
// visibility and order) in a small settings file of its own. Main thread.
//
// [Columns] Count=<n>; then [Column<i>] for each column in display order with
// "Field", "Title", "Width" (pixels) and "Visible" (1 or 0).

// Returns false when the file could not be written.
bool SaveColumnSet(const QTableView &grid, const QString &fileName);

// Applies the saved set: columns in the saved order first, with their titles,
// widths and visibility; columns the file does not name keep their place after
// them. Returns false, and changes nothing, when the file is missing or damaged
// (a bad count, an unknown or repeated field, a missing key, a negative width)
// or names none of the grid's fields. With UnknownFields::Skip a saved field the
// grid does not have now is passed over instead: a work table whose fields
// follow the session (its track sections) has fewer of them before it is built.
enum class UnknownFields { Fail, Skip };
bool LoadColumnSet(
    QTableView &grid, const QString &fileName, UnknownFields unknown = UnknownFields::Fail);

// The columns as the dataset gives them: every column shown, in model order,
// titled with its field name, at the default width.
void ResetColumnSet(QTableView &grid);

} // namespace vantrel
