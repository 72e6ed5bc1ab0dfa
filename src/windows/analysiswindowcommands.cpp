// The analysis windows' shared popup commands: print, Save CSV, the text and picture copies,
// the font, and the time card on a double click.

#include "windows/analysiswindow.h"

#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "session/livesession.h"
#include "shell/gridcopy.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/printcanvas.h"
#include "shell/programsettings.h"
#include "shell/savefileprompt.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowopencommands.h"
#include "windows/windowsupport.h"

#include <QAction>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QTableView>

#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

QString AnalysisWindow::printTitle(const QDateTime &printedAt)
{
    return SessionPrintTitle(m_main, windowTitle(), printedAt, m_traits.viewSessionTitle);
}

void AnalysisWindow::printPages(PrintCanvas &canvas, int offsetY, const QDateTime &printedAt)
{
    PrintGridPages(m_main, canvas, offsetY, m_grid, printTitle(printedAt));
}

void AnalysisWindow::mnuPrintClick()
{
    PrintWindowPages(this, [this](PrintCanvas &canvas, int offsetY, const QDateTime &printedAt) {
        printPages(canvas, offsetY, printedAt);
    });
}

void AnalysisWindow::mnuSaveCSVClick()
{
    // Only a window with csvInLogFolder names a starting folder; the others pass an empty one.
    const QString folder = m_traits.csvInLogFolder ? m_main.settings().LogFolder : QString();
    const std::optional<QString> file = AskSaveFileName(
        {u"Save CSV"_s, u"CSV|*.csv|All Files|*.*"_s, u"csv"_s, QString(), folder});
    // No file name means nothing is written.
    if (!file)
        return;
    // A write that throws ends here as an error message, so the exception does not leave the
    // command.
    try {
        SaveGridToCsv(m_grid, *file);
    } catch (const std::exception &error) {
        ShowUserMessage(UserMessageKind::Error, QString::fromUtf8(error.what()));
    }
}

void AnalysisWindow::CopytoClipboard()
{
    // The copy alone gets the aliases: the grid on screen keeps its own titles.
    TextGrid text = TextGridOf(m_grid);
    const QAction *aliases = m_main.menus().item(u"mnuUseAlternateSectionNames"_s);
    // The menu item can be null, so it is tested before isChecked(). The row count test keeps
    // rows.front() away from an empty list.
    if (m_traits.aliasesInCopy && aliases && aliases->isChecked() && text.rowCount() > 0) {
        // InputLock is held while the section list is searched and its aliases are read. It is
        // released at the end of this block, before the clipboard is touched.
        const QMutexLocker lock(&m_main.session().input().InputLock);
        const SessionModel &model = m_main.session().model();
        for (QString &title : text.rows.front()) {
            // Not every column title is a section. One with no match, or an index outside the
            // list, keeps its own text.
            const int32_t section = FindSectionIndex(model, title);
            if (section >= 0 && section < model.TrackData.SectionList.length())
                title = model.TrackData.SectionList[section].Alias;
        }
    }
    QGuiApplication::clipboard()->setText(GridCopyText(text, false, u"\t"_s));
}

void AnalysisWindow::CopyGraphicToClipboard()
{
    vantrel::CopyToClipboard(m_grid);
}

void AnalysisWindow::mnuSetFontClick()
{
    const std::optional<QFont> chosen = AskFont({m_traits.fontCaption, m_grid->font(), this});
    if (!chosen)
        return;
    // The choice is kept in m_dialogFont and applied to the window before layoutColumns(), so that
    // an override lays out the columns with the new font in place.
    m_dialogFont = *chosen;
    applyFont(*chosen);
    layoutColumns();
}

void AnalysisWindow::sgdResultsDblClick(int row)
{
    const int column = m_traits.carNumberColumn;
    // The car number column comes from the window's traits and the row from the click, so both are
    // checked against the model before the cell is read.
    if (row < 0 || row >= m_model->rowCount() || column < 0 || column >= m_model->columnCount())
        return;
    // A row with a blank car number, spaces included, opens no card.
    const QString number = m_model->index(row, column).data().toString().trimmed();
    if (number.isEmpty())
        return;
    try {
        m_main.openCommands().ShowTimeCard(number);
    } catch (const std::exception &) {
        // The card is not opened; the window stays as it is.
    }
}

} // namespace vantrel
