/*
 * Turns class names into menu item names and sorts mouse clicks on the results grid into gestures,
 * without changing any state.
 */
#include "shell/carselection.h"

#include "common/textutils.h"
#include "model/classes.h"

using namespace Qt::StringLiterals;

namespace vantrel {

QString ClassItemName(const QString &className)
{
    // "GT-3 Pro" becomes "GT_3Pro", so SanitizeName receives "mnuGT_3Pro".
    QString name = className;
    name.replace(u'-', u'_');
    name.remove(u' ');
    return SanitizeName(u"mnu"_s + name);
}

QStringList SessionClassNames(const SessionModel &model)
{
    QStringList names;
    for (int64_t i = 0; i < model.ClassList.length(); ++i) {
        if (!model.ClassList[i].Name.isEmpty())
            names.append(model.ClassList[i].Name);
    }
    return names;
}

GridGesture ClassifyGridClick(const GridClick &c)
{
    if (!c.resultsGrid || !c.leftButton)
        return GridGesture::None;
    // Tested before the row check below because row 0, the title row, counts here.
    if (c.ctrl && c.columnTitle == u"CLASS"_s && c.row >= 0)
        return GridGesture::ClassColor;
    if (c.row < 1)
        return GridGesture::None;
    if (c.ctrl && c.columnTitle == u"Nr"_s)
        return GridGesture::CarColors;
    // Ctrl+Shift reaches this only outside "Nr" and, on data rows, "CLASS"; the tests above take
    // those first.
    if (c.ctrl && c.shift && c.columnTitle != u"Nr"_s)
        return GridGesture::ClearTeamCars;
    if (c.shift && !c.ctrl)
        return c.alt ? GridGesture::AppendTeamCar : GridGesture::ToggleTeamCar;
    return GridGesture::None;
}

} // namespace vantrel
