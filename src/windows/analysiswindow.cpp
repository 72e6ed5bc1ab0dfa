/*
 * Gives the analysis and monitor windows their common body: a results grid with a popup menu that
 * floats or docks, with its differences set by AnalysisWindowTraits. FormCreate runs after
 * construction and calls LoadLayout, which places, docks and shows the window and sets its font;
 * SaveLayout writes that state back. Showing, the Refresh item and a replaced session lead to
 * FormShow, which calls compute unless the window is docked out of sight. WindowPosition holds the
 * last floating rectangle across docking, so code that docks or floats must keep the order of
 * steps used here.
 */
#include "windows/analysiswindow.h"

#include "grids/gridtablemodel.h"
#include "grids/resultsgrid.h"
#include "platform/inifile.h"
#include "shell/dockmanager.h"
#include "shell/layoutcodes.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/menustates.h"
#include "shell/sessioncommands.h"
#include "shell/templatewindows.h"
#include "shell/windowregistry.h"
#include "trackmap/trackmapwindows.h"
#include "windows/windowsupport.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QHideEvent>
#include <QLayout>
#include <QMenu>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShowEvent>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Qt::Window makes the widget a top-level window even though it has a parent.
constexpr Qt::WindowFlags FloatingFlags = Qt::Window | Qt::WindowStaysOnTopHint;

// The form-layout routines' "BorderStyle" codes.
constexpr int32_t BorderNone = 0;
constexpr int32_t BorderSizeable = 2;

} // namespace

// No settings are read here. FormCreate has to follow once the whole window is constructed, since
// it calls functions that specific windows fill in, such as loadOwnKeys.
AnalysisWindow::AnalysisWindow(TfrmMain &main, AnalysisWindowTraits traits, QWidget *parent)
    : QWidget(parent, FloatingFlags)
    , m_main(main)
    , m_traits(std::move(traits))
    , m_layout(this)
{
    setObjectName(m_traits.formName);
    setWindowTitle(m_traits.caption);
    resize(m_traits.designSize);
    m_detached = OwnTaskbarEntry(m_traits.taskbar, main.environment().arguments);

    m_grid = MakeGridView(this);
    m_grid->setObjectName(u"sgdResults"_s);
    m_model = GridModelOf(m_grid);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    m_dialogFont = m_grid->font();
    buildMenu();
    if (m_traits.formLayoutKeys)
        m_layout.add(m_menu, FormLayout::Kind::Menu);

    connect(m_grid, &QTableView::doubleClicked, this,
        [this](const QModelIndex &index) { sgdResultsDblClick(index.row()); });
    connect(m_grid, &QTableView::customContextMenuRequested, this,
        [this](const QPoint &at) { m_menu->popup(m_grid->viewport()->mapToGlobal(at)); });
    // Taken here, not by each window: no window kind can keep the session before.
    connect(&main.sessionCommands(), &SessionCommands::sessionWindowsCleared, this,
        &AnalysisWindow::sessionReplaced);
}

AnalysisWindow::~AnalysisWindow() = default;

// The object name wins when the traits ask for it and it is not empty. Otherwise the section is
// the form name, or the numbered prefix plus the window tag: prefix "Grid_" and tag 2 give
// "Grid_2".
QString AnalysisWindow::settingsSection() const
{
    if (m_traits.sectionFromObjectName && !objectName().isEmpty())
        return objectName();
    if (m_traits.numberedSection.isEmpty())
        return m_traits.formName;
    return m_traits.numberedSection + QString::number(WindowTag(this));
}

void AnalysisWindow::buildMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(u"ppmMenu"_s);
    const auto add = [this](const QString &name, const QString &caption, const QString &keys,
                         void (AnalysisWindow::*handler)()) {
        // An empty caption in the traits leaves the item out, so item() returns null for that name
        // and callers must test it.
        if (caption.isEmpty())
            return;
        QAction *action = m_menu->addAction(caption);
        action->setObjectName(name);
        setItemKeys(action, keys);
        connect(action, &QAction::triggered, this, handler);
    };
    add(u"mnuPrint"_s, u"Print"_s, u"Ctrl+P"_s, &AnalysisWindow::mnuPrintClick);
    add(u"mnuSaveCSV"_s, u"Save CSV"_s, u"Ctrl+S"_s, &AnalysisWindow::mnuSaveCSVClick);
    add(u"mnuCopytoClipboard"_s, u"Copy to Clipboard"_s, u"Ctrl+C"_s,
        &AnalysisWindow::CopytoClipboard);
    add(u"mnuCopyGraphicToClipboard"_s, m_traits.imageCopyCaption, u"Shift+Ctrl+C"_s,
        &AnalysisWindow::CopyGraphicToClipboard);
    add(u"mnuSetFont"_s, m_traits.fontCaption, QString(), &AnalysisWindow::mnuSetFontClick);
    // Refresh recomputes the contents through FormShow; it is more than a repaint.
    add(u"mnuRefresh"_s, u"Refresh"_s, u"F5"_s, &AnalysisWindow::FormShow);
    add(u"mnuClose"_s, u"Close"_s, m_traits.closeShortcut, &AnalysisWindow::mnuCloseClick);
}

QAction *AnalysisWindow::item(const QString &name) const
{
    return m_menu->findChild<QAction *>(name);
}

// Hands over menu items under new names. Removing an action from the menu does not delete it: it
// stays the menu's child, so the menu still owns it, item() finds it by its new name, and its
// shortcut remains registered on this window.
std::map<QString, QAction *> AnalysisWindow::takeFrameItems(std::span<const FrameItemName> items)
{
    std::map<QString, QAction *> taken;
    for (const auto &[frameName, name] : items) {
        if (QAction *action = item(QString::fromUtf16(frameName))) {
            action->setObjectName(QString::fromUtf16(name));
            taken[QString::fromUtf16(name)] = action;
            m_menu->removeAction(action);
        }
    }
    return taken;
}

void AnalysisWindow::setItemKeys(QAction *action, const QString &keys)
{
    if (keys.isEmpty())
        return;
    action->setShortcut(QKeySequence(keys));
    // Limits the keys to the window holding the focus, grid included. Several of these windows can
    // be open, and with a wider context their common Ctrl+P would be ambiguous.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action); // the shortcuts work while the window has the focus
}

void AnalysisWindow::sessionReplaced()
{
    clearSession();
    // A window that is not drawn now draws when it is shown; until then its grid holds nothing
    // of the session before.
    CellTable blank = m_model->cells();
    // Only the contents are emptied; the copy keeps its row and column counts, so the grid's shape
    // survives until the next compute.
    for (int32_t row = 0; row < blank.rowCount(); ++row) {
        for (int32_t column = 0; column < blank.columnCount(); ++column)
            blank.at(row, column) = GridCell {};
    }
    m_model->setCells(std::move(blank));
    m_stale = true;
    refreshIfStale();
}

void AnalysisWindow::refreshIfStale()
{
    // A window that is hidden or docked out of sight stays stale and keeps its blank grid.
    if (!m_stale || !isVisible() || (docked() && !SeenWhereDocked(*this)))
        return;
    // Cleared before FormShow, so a nested call during the computation does not start another one.
    m_stale = false;
    FormShow();
}

void AnalysisWindow::FormShow()
{
    const bool floating = !docked();
    // Set before the early return, so a window docked out of sight also gets its flag updated.
    // With acceptWhileLocked a refresh under locked docking still sets the flag, and a drop is
    // accepted once docking is unlocked, because dropWindow tests the lock itself.
    m_acceptDrops = m_traits.dropHandler && floating
        && (m_traits.acceptWhileLocked || !m_main.docking().locked());
    if (docked() && !SeenWhereDocked(*this))
        return;
    compute();
}

// Empty for a floating window or one without a known site; SaveLayout then leaves the DockSite key
// untouched.
QString AnalysisWindow::dockSiteName() const
{
    if (!docked())
        return QString();
    const DockSite site = m_main.docking().siteOf(this);
    return site == DockSite::None ? QString() : DockSiteName(site);
}

bool AnalysisWindow::dropWindow(QWidget *dropped)
{
    if (docked() || m_main.docking().locked() || !m_acceptDrops)
        return false;
    // Until its next refresh the window takes no further drop.
    m_acceptDrops = false;
    return m_main.docking().dropOnto(dropped, this);
}

void AnalysisWindow::floatAt(const QRect &rect)
{
    if (rect.isValid()) {
        setGeometry(rect);
        return;
    }
    // Never floated yet: its design size, centred on the main window's screen.
    const QScreen *screen = m_main.screen() ? m_main.screen() : QGuiApplication::primaryScreen();
    // A 400 by 300 design size on a free area of 1920 by 1040 starting at 0,0 is placed at
    // 760,370.
    QRect place(QPoint(0, 0), m_traits.designSize);
    if (screen)
        place.moveCenter(screen->availableGeometry().center());
    setGeometry(place);
}

// Once the window no longer counts as docked, moveEvent and resizeEvent write each interim
// rectangle into WindowPosition, which is why the copy is taken first.
void AnalysisWindow::UnDock()
{
    // Floating moves the window before it is placed: keep the rectangle it returns to.
    const QRect floatingRect = WindowPosition;
    m_main.docking().floatWindow(this);
    floatAt(floatingRect);
    m_layout.setBorderStyle(BorderSizeable);
}

void AnalysisWindow::dockIntoMainForm(const QString &site)
{
    m_main.docking().dock(this, site == u"pnlTop"_s ? DockSite::pnlTop : DockSite::frmMain);
}

void AnalysisWindow::dockByName(const QString &site)
{
    // A hidden window gets its move and resize events only when shown, by then docked: the
    // rectangle it floated at is taken here.
    if (!docked())
        WindowPosition = geometry();
    if (m_traits.mainFormSites && (site == u"frmMain"_s || site == u"pnlTop"_s)) {
        dockIntoMainForm(site);
        m_layout.setBorderStyle(BorderSizeable); // these sites keep the window's border
        return;
    }
    // The fallback for an empty or unknown name and for a site the traits do not permit:
    // "pnlRightSide" without rightSideSite ends up in pgMaster, as does "frmMain" without
    // mainFormSites.
    DockSite target = DockSite::pgMaster;
    if (m_traits.rightSideSite && site == u"pnlRightSide"_s)
        target = DockSite::pnlRightSide;
    else if (site == u"pgMain"_s)
        target = DockSite::pgMain;
    else if (site == u"pgPageControl"_s)
        target = DockSite::pgPageControl; // the dock manager makes the host when needed
    m_main.docking().dock(this, target);
    m_layout.setBorderStyle(BorderNone);
}

void AnalysisWindow::applyFont(const QFont &font)
{
    setFont(font);
    m_grid->setFont(font);
    // Columns fit a time such as "0:00.0000" plus 10 pixels, so a text 63 pixels wide gives 73.
    // "Xg" has both a capital and a descender, so the row height covers both.
    const QFontMetrics metrics(font);
    m_grid->horizontalHeader()->setDefaultSectionSize(
        metrics.horizontalAdvance(u"0:00.0000"_s) + 10);
    m_grid->verticalHeader()->setDefaultSectionSize(metrics.boundingRect(u"Xg"_s).height());
}

// Empty by default. LoadLayout calls it after reading the font keys and before docking or showing
// the window, so values read here are in place for the first compute that showing causes.
void AnalysisWindow::loadOwnKeys(const IniFile &, const QString &)
{ }

void AnalysisWindow::saveOwnKeys(IniFile &, const QString &)
{ }

// The form-layout routines handle the whole layout, or else bounds and menu ticks are read
// separately. Bounds are skipped while docked, because the host decides the geometry then.
void AnalysisWindow::restoreLayoutKeys(const IniFile &ini, const QString &section)
{
    if (m_traits.formLayoutKeys) {
        RestoreFormLayout(m_layout, ini, true);
        return;
    }
    if (!docked()) {
        setGeometry(ReadBoundsKeys(ini, section, geometry()));
        KeepFormOnDesktop(this);
    }
    RestoreMenuChecks(m_menu, ini, section);
}

// The second branch writes no bounds, since SaveLayout does that itself for a floating window.
void AnalysisWindow::saveLayoutKeys(IniFile &ini, const QString &section)
{
    if (m_traits.formLayoutKeys)
        SaveFormLayoutToIniFile(m_layout, ini, true);
    else
        SaveMenuChecksToIniFile(m_menu, ini, section);
}

// Works on the caller's ini if there is one, otherwise on the named file, or on the program
// settings file when the name is empty. Placement comes before docking, so that dockByName records
// the restored rectangle as the floating position.
void AnalysisWindow::LoadLayout(const QString &fileName, const IniFile *ini)
{
    std::optional<IniFile> own;
    if (!ini) {
        own.emplace(fileName.isEmpty() ? m_main.ProgramSettingsFileName() : fileName);
        ini = &*own;
    }
    const QString s = settingsSection();
    const QScopedValueRollback loading(m_loading, true);
    if (m_traits.placementDefaults && !docked()) {
        // Keys match in any case: "width" reads what "Width" wrote.
        const QRect d = *m_traits.placementDefaults;
        setGeometry(ini->readInteger(s, u"Left"_s, d.x()), ini->readInteger(s, u"Top"_s, d.y()),
            ini->readInteger(s, u"width"_s, d.width()),
            ini->readInteger(s, u"height"_s, d.height()));
    }
    if (!m_traits.formLayoutLast)
        restoreLayoutKeys(*ini, s);
    // The grid's present font is the default, so missing keys change nothing. The result is only
    // stored here and is applied once docking is settled.
    m_dialogFont.setFamily(ini->readString(s, u"Font"_s, m_grid->font().family()));
    m_dialogFont.setPointSize(ini->readInteger(s, u"FontSize"_s, m_grid->font().pointSize()));
    loadOwnKeys(*ini, s);
    if (m_traits.formLayoutLast)
        restoreLayoutKeys(*ini, s);

    const QString dock = dockStateSection();
    // Three outcomes: the settings say docked, and the window is docked and shown; it is docked
    // but should float, and is undocked and stays hidden unless Visible is true; or it floats
    // already, and its visibility changes only if the traits ask for it and the key exists.
    if (ini->readBool(dock, u"Docked"_s, m_traits.dockedByDefault)) {
        // With defaultDockSiteAtCreateOnly, a later load without a DockSite key passes an empty
        // name, which dockByName sends to pgMaster.
        const bool useDefault = m_creating || !m_traits.defaultDockSiteAtCreateOnly;
        dockByName(ini->readString(
            dock, u"DockSite"_s, useDefault ? m_traits.defaultDockSite : QString()));
        show();
    } else if (docked()) {
        UnDock();
        setVisible(ini->readBool(dock, u"Visible"_s, false));
    } else if (m_traits.visibleFromSection && ini->valueExists(dock, u"Visible"_s)) {
        setVisible(ini->readBool(dock, u"Visible"_s, false));
    }
    applyFont(m_dialogFont);
    if (m_traits.clampToDesktop)
        ClampFormToDesktop(this);
}

// Mirrors LoadLayout, including whether the layout keys come first or last. A docked window writes
// its site and, if the traits ask, its size, but no position, because its geometry is relative to
// the host.
void AnalysisWindow::SaveLayout(const QString &fileName, IniFile *ini)
{
    std::optional<IniFile> own;
    if (!ini) {
        own.emplace(fileName.isEmpty() ? m_main.ProgramSettingsFileName() : fileName);
        ini = &*own;
    }
    const QString s = settingsSection();
    if (!m_traits.formLayoutLast)
        saveLayoutKeys(*ini, s);
    if (docked()) {
        ini->writeBool(s, u"Docked"_s, true);
        if (const QString site = dockSiteName(); !site.isEmpty())
            ini->writeString(s, u"DockSite"_s, site);
        if (m_traits.sizeKeysWhenDocked) {
            ini->writeInteger(s, u"Width"_s, width());
            ini->writeInteger(s, u"Height"_s, height());
        }
    } else {
        ini->writeBool(s, u"Docked"_s, false);
        WriteBoundsKeys(*ini, s, geometry());
    }
    ini->writeString(s, u"Font"_s, font().family());
    ini->writeInteger(s, u"FontSize"_s, font().pointSize());
    ini->writeBool(s, u"Visible"_s, isVisible());
    saveOwnKeys(*ini, s);
    if (m_traits.formLayoutLast)
        saveLayoutKeys(*ini, s);
    // Only a file opened here is flushed; a caller that passes its own ini must update it itself.
    if (own)
        own->updateFile();
}

// Runs once after construction and again as the reload hook, so windowResets and windowSetUp must
// bear being repeated on the same window. m_creating is set for the duration so that LoadLayout
// may use the default dock site.
void AnalysisWindow::FormCreate()
{
    const QScopedValueRollback creating(m_creating, true);
    windowResets();
    {
        const IniFile ini(m_main.ProgramSettingsFileName());
        LoadLayout(QString(), &ini);
    }
    // A window not shown yet has received no move or resize event, so its restored rectangle is
    // recorded by hand.
    if (m_traits.recordPositionAtCreate && !docked())
        WindowPosition = geometry();
    applyFont(m_dialogFont);
    windowSetUp();
}

void AnalysisWindow::focusMain()
{
    if (!m_main.isVisible())
        return;
    m_main.activateWindow();
    m_main.setFocus();
}

void AnalysisWindow::mnuCloseClick()
{
    // Taken before the window is hidden or closed. A docked window returns the focus from here;
    // for a floating one that is hidden, hideEvent does it.
    const bool wasDocked = docked();
    switch (m_traits.close) {
    case CloseRule::Hide:
        hide();
        break;
    case CloseRule::HideWhileFloating:
        // A docked window ignores Close under this rule.
        if (wasDocked)
            return;
        hide();
        break;
    case CloseRule::CloseForm:
        close();
        break;
    }
    if (wasDocked)
        focusMain();
}

void AnalysisWindow::setVisible(bool visible)
{
    // Qt can deliver the show event inside QWidget::setVisible, and showEvent reads m_ownShow to
    // tell the window's own show from a page switch. The outer value is put back so that nested
    // calls keep their own meaning.
    const bool outer = m_ownShow;
    m_ownShow = visible;
    QWidget::setVisible(visible);
    m_ownShow = outer;
}

void AnalysisWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Without a transient parent the window manager lists the window on its own.
    if (m_detached && isWindow() && windowHandle())
        windowHandle()->setTransientParent(nullptr);
    // A page coming into view shows its docked window without the window's own setVisible.
    if (!event->spontaneous() && (m_ownShow || m_traits.pageShowRefreshes || !docked()))
        FormShow();
}

void AnalysisWindow::updateMenuItem()
{
    // A null ini and an empty name make SaveLayout write and flush the program settings file
    // before the contents are recomputed.
    SaveLayout(QString(), nullptr);
    FormShow();
    update();
    runSetupTabHook();
}

namespace {

// One table for all windows, created at first use and keyed by form name, so windows of the same
// form share a hook.
QHash<QString, std::function<void()>> &setupTabHooks()
{
    static QHash<QString, std::function<void()>> hooks;
    return hooks;
}

} // namespace

void AnalysisWindow::setSetupTabHook(const QString &formName, std::function<void()> hook)
{
    // A second hook for the same form replaces the first.
    setupTabHooks().insert(formName, std::move(hook));
}

void AnalysisWindow::runSetupTabHook() const
{
    // value returns a copy, or an empty function when none is registered, so a hook may replace
    // itself while it runs.
    if (const std::function<void()> hook = setupTabHooks().value(m_traits.formName))
        hook();
}

void AnalysisWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A page switch or a minimised main window hides the window as well; that is no hide of
    // the window itself.
    if (event->spontaneous() || !isHidden())
        return;
    // Docking and floating hide the window while they move it and show it again at once: only
    // a window still hidden once they are done was hidden by the user.
    QTimer::singleShot(0, this, [this] {
        if (!isHidden())
            return;
        if (m_traits.saveOnHide)
            saveWhenHidden();
        focusMain();
    });
}

void AnalysisWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Recorded only while floating, so the size given by a host never overwrites the rectangle
    // that UnDock returns to.
    if (!docked())
        WindowPosition = geometry();
}

void AnalysisWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (!docked())
        WindowPosition = geometry();
}

AnalysisWindowTraits MonitorWindowTraits(const QString &formName, const QString &caption)
{
    AnalysisWindowTraits traits;
    traits.formName = formName;
    traits.caption = caption;
    const std::optional<MonitorFrameRow> row = MonitorFrameRowOf(formName);
    // A form without a row keeps the default traits apart from its name and caption.
    if (!row)
        return traits;
    traits.taskbar = row->taskbar;
    traits.dropHandler = row->dropHandler;
    traits.dockedByDefault = row->dockedByDefault;
    traits.defaultDockSite = row->defaultDockSite;
    traits.clampToDesktop = row->clampToDesktop;
    traits.rightSideSite = row->rightSideSite;
    traits.closeShortcut = row->closeShortcut;
    return traits;
}

// Registers how the window is made and how its layout is handled. The factory must return a
// window, as FormCreate is called on it at once, and the main window must outlive the registry
// entry that refers to it.
void AttachAnalysisWindow(TfrmMain &main, WindowRegistry &registry, const QString &className,
    std::function<AnalysisWindow *(TfrmMain &main, QWidget *owner)> factory)
{
    registry.registerWindow(className, [&main, factory](QWidget *owner) -> QWidget * {
        AnalysisWindow *window = factory(main, owner);
        window->FormCreate();
        return window;
    });
    WindowLayoutHooks layout = WindowLayoutHooksOf<AnalysisWindow>();
    // Reloading repeats the whole FormCreate and not just LoadLayout, so the window's resets and
    // set-up run again too.
    layout.reload = [](QWidget *window) {
        if (auto *analysis = qobject_cast<AnalysisWindow *>(window))
            analysis->FormCreate();
    };
    main.templateWindows().registerLayout(WindowRegistry::FormName(className), std::move(layout));
}

} // namespace vantrel

#include "moc_analysiswindow.cpp"
