#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace vantrel {

class IniFile;

// The windows of which the user opens several; display templates destroy and re-create them.
enum class WindowFamily { Scoreboard, Clock, Map, Graph };

// What a family's own code registers: how to make one window and how it reads and writes its
// section of a settings file. An empty function skips its step.
struct WindowFamilyHooks
{
    // A new window owned by owner, hidden; it may name itself.
    std::function<QWidget *(QWidget *owner)> create;
    std::function<void(QWidget *window, const IniFile &ini, const QString &section)> loadSettings;
    std::function<void(QWidget *window, IniFile &ini, const QString &section)> saveSettings;
};

// What a window created once at start-up registers for the templates: its layout routines over
// a template file (its own section, named after the window). fileName is the file the INI came
// from, for windows that keep more files beside it.
struct WindowLayoutHooks
{
    std::function<void(QWidget *window, const IniFile &ini, const QString &fileName)> loadLayout;
    std::function<void(QWidget *window, IniFile &ini, const QString &fileName)> saveLayout;
    // The window's set-up from the program settings again, after Load Settings chose a file.
    // Defaulted, so brace lists that give only the first two routines stay warning-free.
    std::function<void(QWidget *window)> reload = {};
};

// A window's Tag: the number of its settings section within its family.
int32_t WindowTag(const QWidget *window);
void SetWindowTag(QWidget *window, int32_t tag);

// The multi-instance window lists of the main window (scoreboards, clocks, extra maps, graphs)
// and the template routines that each window kind registers, so the templates and the commands
// that open windows work for kinds whose code arrives later. Owned by the main window; main
// thread.
class TemplateWindows
{
public:
    explicit TemplateWindows(QWidget *owner)
        : m_owner(owner)
    { }

    void registerFamily(WindowFamily family, WindowFamilyHooks hooks);
    bool hasFamily(WindowFamily family) const;
    void registerLayout(const QString &formName, WindowLayoutHooks hooks);
    // The layout hooks of a window, or null.
    const WindowLayoutHooks *layout(const QString &formName) const;
    const std::map<QString, WindowLayoutHooks> &layouts() const { return m_layouts; }

    // A new window of the family, owned by the main window; null when the family has no code.
    QWidget *create(WindowFamily family) const;
    void loadSettings(
        WindowFamily family, QWidget *window, const IniFile &ini, const QString &section) const;
    void saveSettings(
        WindowFamily family, QWidget *window, IniFile &ini, const QString &section) const;

    // The family's list; an element whose window went away is null.
    std::vector<QPointer<QWidget>> &list(WindowFamily family);
    const std::vector<QPointer<QWidget>> &list(WindowFamily family) const;

    // Hides and destroys every scoreboard, clock, map and graph window, in that order of lists,
    // and empties the lists; with keepMaps the map windows and their list stay.
    void destroyAll(bool keepMaps);

    // A further instance's name: base + "_" + the lowest number from 1 that no window of the
    // owner carries.
    QString freeInstanceName(const QString &base) const;

    QWidget *owner() const { return m_owner; }

private:
    QWidget *m_owner;
    std::map<WindowFamily, WindowFamilyHooks> m_families;
    std::map<QString, WindowLayoutHooks> m_layouts;
    std::array<std::vector<QPointer<QWidget>>, 4> m_lists;
};

} // namespace vantrel
