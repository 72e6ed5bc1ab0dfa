#include "shell/mainmenus.h"

#include "offlineprogram.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <map>

namespace vantrel {
namespace {

using namespace Qt::StringLiterals;

// Whether a key can reach the action: it and every menu above it are visible. Qt passes over
// the items of a hidden menu.
bool reachable(const QAction *action)
{
    if (!action->isVisible())
        return false;
    for (const QObject *object : action->associatedObjects()) {
        const auto *menu = qobject_cast<const QMenu *>(object);
        // A popup menu has no item that opens it.
        if (menu && !menu->menuAction()->associatedObjects().isEmpty()
            && !reachable(menu->menuAction()))
            return false;
    }
    return true;
}

// Each action of the menu and its submenus once, under "<menu>/<item>".
void collect(const QMenu *menu, std::map<QString, const QAction *> &actions)
{
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        actions.emplace(menu->objectName() + u'/' + action->objectName(), action);
        if (action->menu())
            collect(action->menu(), actions);
    }
}

// Qt fires neither action of a key two of them share ("Ambiguous shortcut overload"), and a
// key that is also the mnemonic of a menu bar title reaches neither.
TEST(MenuShortcuts, EveryKeyOfTheMainWindowReachesOneCommand)
{
    test::OfflineProgram program;
    TfrmMain &window = *program.window;
    std::map<QString, const QAction *> actions;
    for (const QAction *action : window.menus().bar()->actions()) {
        actions.emplace(u"MainMenu/"_s + action->objectName(), action);
        if (action->menu())
            collect(action->menu(), actions);
    }
    for (const QAction *action : window.actions())
        actions.emplace(u"frmMain/"_s + action->objectName(), action);
    ASSERT_GT(actions.size(), 100U);

    struct Owner
    {
        QString name;
        const QAction *action;
    };
    std::map<QKeySequence, Owner> owners;
    for (const QAction *title : window.menus().bar()->actions()) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(title->text());
        if (!mnemonic.isEmpty() && title->isVisible())
            owners.emplace(mnemonic, Owner {u"the title "_s + title->text(), title});
    }
    for (const auto &[name, action] : actions) {
        if (!reachable(action))
            continue;
        for (const QKeySequence &key : action->shortcuts()) {
            const auto [owner, added] = owners.emplace(key, Owner {name, action});
            // A popup's item is the window's too: one action under two names.
            EXPECT_TRUE(added || owner->second.action == action)
                << key.toString().toStdString() << ": " << name.toStdString() << " and "
                << owner->second.name.toStdString();
        }
    }
}

} // namespace
} // namespace vantrel
