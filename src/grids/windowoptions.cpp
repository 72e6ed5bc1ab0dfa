/*
 * Builds a fresh GridStyleOptions on each call from the program settings and the checks of three
 * menu items, so a grid that asks again at its next refresh picks up a changed colour, font choice
 * or menu check.
 */
#include "grids/windowoptions.h"

#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"

#include <QAction>

using namespace Qt::StringLiterals;

namespace vantrel {

bool MenuChecked(TfrmMain &window, const QString &name)
{
    const QAction *action = window.menus().item(name);
    // A name without a menu item gives null and reads as unchecked.
    return action && action->isChecked();
}

GridStyleOptions WindowGridStyle(TfrmMain &window)
{
    const ProgramSettings &s = window.settings();
    GridStyleOptions o;
    o.TitleColor = s.Colors.Title;
    o.ShadeColor = s.Colors.Shaded;
    o.RowsToShade = s.RowsToShade;
    o.TeamCarColor = s.Colors.TeamCar;
    o.HighlightColor = s.Colors.Highlight;
    o.GrowFont = s.GrowFont;
    o.BoldFont = s.BoldFont;
    o.TeamCarNumbers = s.TeamCars;
    o.ShadeRows = MenuChecked(window, u"mnuShadeRows"_s);
    o.CarColorRows = MenuChecked(window, u"mnuCarColorRows"_s);
    o.UseAlternateSectionNames = MenuChecked(window, u"mnuUseAlternateSectionNames"_s);
    return o;
}

} // namespace vantrel
