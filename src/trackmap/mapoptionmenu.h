#pragma once

#include <QMenu>
#include <QString>

#include <vector>

class QAction;

namespace vantrel {

class IniFile;

// The option menu ("ppmMenu") of a track-map window: every command and display option as a
// named QAction in a fixed tree. Each named item, submenu headers and separators included, is
// a Boolean key of the window's settings section. Owned by its map window; main thread.
class MapOptionMenu : public QMenu
{
    Q_OBJECT

public:
    explicit MapOptionMenu(QWidget *parent = nullptr);

    // The item of that object name anywhere in the tree, or null.
    QAction *item(const QString &name) const;
    bool checked(const QString &name) const;
    // Every named item in menu order (submenu headers before their items).
    const std::vector<QAction *> &items() const { return m_items; }

    // Sets the check states from section; a missing key keeps the item's state. No item's
    // handler runs; optionsChanged is emitted once afterwards.
    void restoreChecks(const IniFile &ini, const QString &section);
    void saveChecks(IniFile &ini, const QString &section);

signals:
    // A check item was toggled by the user (once per click), or a restore finished.
    void optionsChanged();

private:
    std::vector<QAction *> m_items;
};

} // namespace vantrel
