/*
 * Keeps the board's column codes and widths as two parallel lists, one width per code, and mirrors
 * them onto both grids. The edits here work on those lists first and then call showColumns, which
 * rebuilds the grids' models; the settings are saved once the lists are final. Inserting, editing
 * and deleting act on the column that setClickedCell stored last, so a click has to come before
 * them. For one edit, control runs from EditColumn, which lays the field list over the header, to
 * ChangeField, which takes the choice back and hides the list.
 */
#include "windows/tf7.h"

#include "analysis/scoreboard/scoreboardfields.h"
#include "analysis/scoreboard/scoreboardfiles.h"
#include "grids/gridtablemodel.h"
#include "platform/datafolder.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/savefileprompt.h"
#include "shell/userquestion.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableView>

#include <algorithm>

// The scoreboard's columns: their codes and widths, the field list that edits one, and the
// ".fields" files that keep them.

using namespace Qt::StringLiterals;

namespace vantrel {

void TF7::setColumns(const QStringList &codes, const std::vector<int32_t> &widths)
{
    // Codes past the cap are dropped. The widths are then fitted to the codes: surplus ones fall
    // away and missing ones become 64, so 10 codes with 7 widths get three columns of 64.
    m_columns.Codes = codes.mid(0, MaxScoreboardColumns * 4);
    m_columns.Widths = widths;
    m_columns.Widths.resize(size_t(m_columns.Codes.size()), 64);
    showColumns();
}

void TF7::showColumns()
{
    // The grids show the codes at once; the next fill brings the rows.
    for (QTableView *view : {grid(), m_grid2}) {
        GridTableModel *model = GridModelOf(view);
        // At least one row, so that a grid without data still gets a table to show its titles on.
        const int32_t rows = std::max(1, model->rowCount());
        CellTable table(rows, int32_t(m_columns.Codes.size()));
        for (int32_t c = 0; c < table.columnCount(); ++c) {
            table.title(c).Text = m_columns.Codes[c];
            table.title(c).Style.DrawnText = m_columns.Codes[c];
            table.title(c).Style.Align = CellAlign::Centre;
            // A column whose code is unchanged at the same position keeps its cells, which spares
            // it a blank moment; a moved or new code starts empty until the next fill.
            if (c < model->columnCount() && model->titles().value(c) == m_columns.Codes[c]) {
                for (int32_t r = 0; r < rows && r < model->rowCount(); ++r)
                    table.at(r, c) = model->cells().at(r, c);
            }
        }
        // With the header's signals blocked, the widths set below are not announced as if the user
        // had dragged them.
        const QSignalBlocker block(view->horizontalHeader());
        model->setCells(std::move(table));
        for (int32_t c = 0; c < int32_t(m_columns.Widths.size()); ++c)
            view->setColumnWidth(c, m_columns.Widths[size_t(c)]);
    }
}

void TF7::LocateNrColumn()
{
    vantrel::LocateNrColumn(m_columns);
}

// Each width is the widest of the code and the cell texts plus 10 pixels: a code 30 wide over a
// longest text of 52 gives 62. A hidden view is left alone, and the second grid counts only while
// it is visible. Both grids then get the same widths.
void TF7::AutoSizeColumns(QTableView *view)
{
    if (!view)
        view = grid();
    if (!view->isVisibleTo(this))
        return;
    const bool both = m_grid2->isVisibleTo(this);
    const QFontMetrics metrics(view->font());
    const GridTableModel *first = GridModelOf(view);
    const GridTableModel *second = GridModelOf(m_grid2);
    for (int32_t c = 0; c < int32_t(m_columns.Codes.size()); ++c) {
        const QString &code = m_columns.Codes[c];
        // This column has a floor, the width of the sample text, so that it does not shrink with
        // short values.
        int w = code == u"P"_s ? metrics.horizontalAdvance(u"X XX"_s) + 10 : 0;
        w = std::max(w, metrics.horizontalAdvance(code) + 10);
        for (const GridTableModel *model : {first, second}) {
            if (model == second && !both)
                continue;
            if (c >= model->columnCount())
                continue;
            for (int32_t r = 0; r < model->rowCount(); ++r)
                w = std::max(w, metrics.horizontalAdvance(model->cells().at(r, c).Text) + 10);
        }
        if (size_t(c) < m_columns.Widths.size())
            m_columns.Widths[size_t(c)] = w;
    }
    for (QTableView *target : {grid(), m_grid2}) {
        const QSignalBlocker block(target->horizontalHeader());
        for (int32_t c = 0; c < int32_t(m_columns.Widths.size()); ++c)
            target->setColumnWidth(c, m_columns.Widths[size_t(c)]);
    }
}

void TF7::setClickedCell(int32_t column, int32_t row)
{
    m_clickedCol = column;
    m_clickedRow = row;
}

void TF7::InsertColumn()
{
    // The new column becomes the clicked one, and the grids must show it before EditColumn runs,
    // since that asks the header for the column's position and size.
    const int32_t column = InsertScoreboardColumn(m_columns, m_clickedCol);
    m_clickedCol = column;
    showColumns();
    EditColumn();
}

void TF7::EditColumn()
{
    if (m_clickedCol < 0 || m_clickedCol >= m_columns.Codes.size())
        return;
    QHeaderView *header = grid()->horizontalHeader();
    int left = header->sectionViewportPosition(m_clickedCol);
    if (left < 1 && !docked()) {
        // The cell is off screen or first: the window takes the width of all its columns.
        int total = 0;
        for (const int32_t w : m_columns.Widths)
            total += w;
        // The difference between window and viewport is what surrounds the cells: a window of 800
        // with a viewport of 760 and columns totalling 1000 becomes 1040 wide. The position is
        // read again because the resize can shift the columns.
        resize(width() - grid()->viewport()->width() + total, height());
        left = header->sectionViewportPosition(m_clickedCol);
    }
    const QPoint at = grid()->mapTo(this, QPoint(std::max(0, left), 0));
    m_fieldList->setFont(grid()->font());
    // A font sized in pixels reports a point size of -1, hence the inner lower bound. At 12 points
    // the list is at least 120 wide, even over a column of 64.
    const int width
        = std::max(10 * std::max(1, grid()->font().pointSize()), header->sectionSize(m_clickedCol));
    m_fieldList->setGeometry(at.x(), at.y(), width, m_fieldList->sizeHint().height());
    m_fieldList->setCurrentText(m_columns.Codes[m_clickedCol]);
    m_fieldList->show();
    m_fieldList->raise();
    m_fieldList->setFocus();
    if (m_columns.Codes[m_clickedCol] == u"Nr"_s)
        m_columns.NrColumn = m_clickedCol;
}

void TF7::ChangeField()
{
    // A hidden list has no choice to take over, so a second call after the list has closed changes
    // nothing.
    if (m_fieldList->isHidden())
        return;
    if (m_clickedCol >= 0)
        ChangeScoreboardField(
            m_columns, m_clickedCol, m_fieldList->currentText(), ScoreboardColumnChoices());
    m_fieldList->hide();
    showColumns();
    SaveFields(false);
    SaveSettings(nullptr, QString(), u"F7"_s);
}

void TF7::DeleteColumn()
{
    if (!DeleteScoreboardColumn(m_columns, m_clickedCol))
        return;
    showColumns();
    SaveSettings(nullptr, QString(), u"F7"_s);
    FormResize();
}

// The visual positions serve as list indexes, which holds because the views are put back to
// logical order after each move. Moving 3 to 1 turns A, B, C, D into A, D, B, C; the width travels
// with its code.
void TF7::columnMoved(int fromVisual, int toVisual)
{
    if (fromVisual < 0 || toVisual < 0 || fromVisual >= m_columns.Codes.size()
        || toVisual >= m_columns.Codes.size())
        return;
    // The column set takes the new order; the views go back to showing it in logical order.
    const QString code = m_columns.Codes.takeAt(fromVisual);
    m_columns.Codes.insert(toVisual, code);
    const int32_t width = m_columns.Widths[size_t(fromVisual)];
    m_columns.Widths.erase(m_columns.Widths.begin() + fromVisual);
    m_columns.Widths.insert(m_columns.Widths.begin() + toVisual, width);
    for (QTableView *view : {grid(), m_grid2}) {
        QHeaderView *header = view->horizontalHeader();
        const QSignalBlocker block(header);
        // Going upwards, each section is put at its own index while the earlier ones stay settled,
        // so the header ends in logical order. The blocker keeps these moves from being reported
        // as new ones.
        for (int logical = 0; logical < header->count(); ++logical)
            header->moveSection(header->visualIndex(logical), logical);
    }
    showColumns();
    SaveFields(false);
    SaveSettings(nullptr, QString(), u"F7"_s);
    // The move may have shifted the number column, and the mouse handlers read its stored index.
    LocateNrColumn();
}

void TF7::SaveFields(bool askName)
{
    // The name follows the live session's code; the dialog only offers it as a proposal, and
    // cancelling writes nothing.
    QString name = ScoreboardFieldsFile(DataFolder(), liveKind().SessionCode);
    if (askName) {
        const std::optional<QString> chosen = AskSaveFileName({u"Save Fields"_s,
            u"Fields|*.fields|All Files|*.*"_s, u"fields"_s, name, DataFolder()});
        if (!chosen)
            return;
        name = *chosen;
    }
    // A folder that cannot be written keeps the file it has.
    WriteScoreboardFields(name, m_columns.Codes);
}

void TF7::LoadFields()
{
    const std::optional<QString> chosen = AskOpenFileName({u"Load Fields"_s,
        u"Fields|*.fields|All Files|*.*"_s, u"fields"_s, QString(), DataFolder()});
    if (chosen) {
        QStringList codes = ReadScoreboardFields(*chosen).value_or(QStringList());
        // A shorter list is filled up with empty codes to MaxScoreboardColumns. The widths stay
        // with their positions, not with the codes that had them before.
        while (codes.size() < MaxScoreboardColumns)
            codes.append(QString());
        setColumns(codes, m_columns.Widths);
        LocateNrColumn();
    }
    SaveSettings(nullptr, QString(), u"F7"_s);
}

void TF7::CopyFieldsfromSessionResults()
{
    // The titles of the results grid serve as codes; without that grid the columns stay as they
    // are.
    if (const QTableView *results = m_main.ui().sgdSessionResults)
        setColumns(GridModelOf(results)->titles(), m_columns.Widths);
    LocateNrColumn();
    SaveSettings(nullptr, QString(), u"F7"_s);
}
} // namespace vantrel
