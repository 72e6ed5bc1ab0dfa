#pragma once

#include "shell/templaterules.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <vector>

class QAction;
class QWidget;

namespace vantrel {

class IniFile;
class TemplateWindows;
class TfrmMain;
class WindowOpenCommands;
struct MainWindowHooks;

// The main window's display templates: LoadTemplate lays the screen out from a template file
// (the main window's grids and values, which windows are open and their layouts, the windows of
// which there are several), SaveTemplate writes the current layout to one. Driven by the Layout
// menu, start-up, closing and the feed's automatic choice. Windows take part through what they
// registered with TemplateWindows; a window that does not exist is passed over. Owned by the
// main window; main thread (the feed's call comes from the parse pass on the main thread, with
// InputLock held, which this class takes again where it touches the model).
class DisplayTemplates : public QObject
{
    Q_OBJECT

public:
    DisplayTemplates(TfrmMain &window, TemplateWindows &windows, WindowOpenCommands &commands);

    // sender: the main window (start-up: the program settings file), a session-type item, the
    // Load item (open dialog) or anything else (the file loaded last). Errors reach the caller.
    void LoadTemplate(QObject *sender);
    // sender: the Save item (save dialog), null (closing: the program settings were just saved),
    // anything else: the preset file of the checked session type without a dialog.
    void SaveTemplate(QObject *sender);
    // The save of the closing step, which has just saved the program settings itself.
    void saveOnClosing();

    // The file a save without dialog writes now.
    QString presetFile() const;
    QString lastLoadedFile() const { return m_lastLoaded; }
    const TemplateExtras &extras() const { return m_extras; }
    // The pit-stop times the pit-lane monitor's prompts set (time units); a save writes them.
    void setMinimumRequiredTime(int32_t units) { m_extras.MinimumRequiredTime = units; }
    void setPitBoxToPitOutTime(int32_t units) { m_extras.PitBoxToPitOutTime = units; }
    // Points by finishing position (index p: position p), read with every load.
    const std::vector<int32_t> &pointsTable() const { return m_pointsTable; }
    const MapFiles &mapFiles() const { return m_mapFiles; }

    // While one lives, a load is the feed's choice of layout for a session that starts: the
    // layout changes, but the maps the user has open stay open.
    class SessionStart
    {
    public:
        explicit SessionStart(DisplayTemplates *templates)
            : m_templates(templates)
        {
            if (m_templates)
                m_templates->m_sessionStart = true;
        }
        ~SessionStart()
        {
            if (m_templates)
                m_templates->m_sessionStart = false;
        }
        SessionStart(const SessionStart &) = delete;
        SessionStart &operator=(const SessionStart &) = delete;

    private:
        DisplayTemplates *m_templates;
    };

private:
    // keepOpenMaps: a session that starts switches the layout but closes no map the user has open.
    void loadFile(const QString &file, bool startup, QObject *sender, bool keepOpenMaps);
    void applyMainWindow(const IniFile &ini, bool startup);
    void loadSingleWindows(const IniFile &ini, const QString &file);
    void loadFamilies(const IniFile &ini, const QString &file, bool keepOpenMaps);
    void saveFile(const QString &file, bool onClosing);
    void saveWindows(IniFile &ini, const QString &file);
    QWidget *window(const QString &formName) const;
    QAction *item(const QString &name) const;

    TfrmMain &m_window;
    TemplateWindows &m_windows;
    WindowOpenCommands &m_commands;
    TemplateExtras m_extras;
    QString m_lastLoaded;
    std::vector<int32_t> m_pointsTable;
    MapFiles m_mapFiles;
    bool m_sessionStart = false;
};

// Points the main window's template hooks (start-up, closing, the feed's choice) at its display
// templates.
void AttachDisplayTemplates(MainWindowHooks &hooks);

} // namespace vantrel
