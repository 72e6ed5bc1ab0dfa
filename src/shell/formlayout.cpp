/*
 * Writes a window's placement, styles, font and colour and its registered controls' values to an
 * ini file, and puts them back. Both save functions go through saveLayout, which writes the
 * window's own keys and then walks the entries in the order they were added; restoring follows the
 * same order, with the optional move onto the desktop between window and controls. The style codes
 * live in the FormLayout, so saving and restoring change that object as well as the file or the
 * window. The functions at the end work from screen geometry alone and need no layout.
 */
#include "shell/formlayout.h"

#include "platform/inifile.h"
#include "shell/layoutcodes.h"
#include "shell/layoutcontrols.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The states in which geometry() is not the normal placement. WindowActive is left out, so masking
// with ~SizeStates keeps the activation bit.
constexpr Qt::WindowStates SizeStates
    = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

// The bounds the window has, or will have again, in the normal state.
QRect normalBounds(const QWidget *window)
{
    // normalGeometry() has a meaning for top-level windows only and can be invalid, for instance
    // before the window was ever shown; geometry() is then the best answer.
    if (window->isWindow() && (window->windowState() & SizeStates)
        && window->normalGeometry().isValid())
        return window->normalGeometry();
    return window->geometry();
}

bool isTabPageStack(const QWidget *widget)
{
    // QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the stack's
    // parent. Testing both keeps a free-standing stack from passing for a tab widget.
    return qobject_cast<const QStackedWidget *>(widget)
        && qobject_cast<const QTabWidget *>(widget->parentWidget());
}

// Where a docked window sits: a page of a tab widget is named by the tab
// widget, any other container (a panel) by itself.
QString dockSite(const QWidget *parent)
{
    // Here the window is itself the page: window, stack, tab widget.
    if (isTabPageStack(parent))
        return parent->parentWidget()->objectName();
    // Here the window lies inside a page: window, page, stack, tab widget, hence one more step up.
    if (parent->parentWidget() && isTabPageStack(parent->parentWidget()))
        return parent->parentWidget()->parentWidget()->objectName();
    return parent->objectName();
}

// The rectangle spanning all screens.
QRect desktopRect()
{
    // Starts as a null rectangle, which united() ignores, so the result is empty only without
    // screens. Two 1920 by 1080 screens side by side give 3840 by 1080; with screens of unequal
    // size the rectangle also covers spots that no screen shows.
    QRect desktop;
    for (const QScreen *screen : QGuiApplication::screens())
        desktop = desktop.united(screen->geometry());
    return desktop;
}

void writeWindowKeys(FormLayout &layout, IniFile &ini, bool includePosition, bool withVisible)
{
    QWidget *window = layout.window();
    const QString section = layout.windowName();
    // Null exactly for a top-level window, which may still have an owner as its parentWidget();
    // that owner is not a dock site.
    QWidget *parent = window->isWindow() ? nullptr : window->parentWidget();
    ini.writeBool(section, u"Docked"_s, parent != nullptr);
    if (parent) {
        ini.writeString(section, u"DockSite"_s, dockSite(parent));
        ini.writeString(
            section, u"DockParentClass"_s, QString::fromLatin1(parent->metaObject()->className()));
    }
    if (includePosition) {
        WriteBoundsKeys(ini, section, normalBounds(window));
        // The flags of a docked window say nothing about its styles, so the codes held by the
        // layout are written unchanged for it.
        if (window->isWindow()) {
            layout.setFormStyle(FormStyleCode(window->windowFlags(), layout.formStyle()));
            layout.setBorderStyle(BorderStyleCode(window->windowFlags(), layout.borderStyle()));
        }
        ini.writeInteger(section, u"FormStyle"_s, layout.formStyle());
        ini.writeInteger(section, u"BorderStyle"_s, layout.borderStyle());
        // Minimized is written as normal: a window never comes back minimized.
        const int32_t state = WindowStateCode(window->windowState());
        ini.writeInteger(section, u"WindowState"_s, state == 1 ? 0 : state);
        // The left margin stands for all four sides; restoring sets the four alike.
        ini.writeInteger(section, u"BorderWidth"_s, window->contentsMargins().left());
    }
    WriteFontKeys(ini, section, window, QPalette::WindowText);
    ini.writeInteger(
        section, u"Color"_s, PaletteColorCode(window, QPalette::Window, Colors::SysBtnFace));
    // isHidden() asks for the window's own flag, so a window inside a hidden container still
    // counts as visible.
    if (withVisible)
        ini.writeBool(section, u"Visible"_s, !window->isHidden());
}

void saveLayout(FormLayout &layout, IniFile &ini, bool includePosition, bool withVisible)
{
    QWidget *window = layout.window();
    if (!window)
        return;
    writeWindowKeys(layout, ini, includePosition, withVisible);
    for (const FormLayout::Entry &entry : layout.entries()) {
        // The pointer turns null when a control is destroyed after it was added, so such entries
        // drop out by themselves.
        if (entry.control && !entry.control->objectName().isEmpty())
            SaveControlState(layout, entry, ini);
    }
}

// Saving leaves a minimized window in the normal state.
void leaveMinimized(QWidget *window)
{
    // Only the minimized bit is cleared; a maximized bit set beside it survives.
    if (window && window->isWindow() && window->windowState().testFlag(Qt::WindowMinimized))
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
}

void applyWindowStyles(FormLayout &layout, const IniFile &ini)
{
    QWidget *window = layout.window();
    const QString section = layout.windowName();
    // The codes are read for docked windows too, before the return below, so that a later save can
    // write them back.
    layout.setFormStyle(ini.readInteger(section, u"FormStyle"_s, layout.formStyle()));
    layout.setBorderStyle(ini.readInteger(section, u"BorderStyle"_s, layout.borderStyle()));
    if (!window->isWindow())
        return;
    const Qt::WindowFlags flags
        = WindowFlagsFor(layout.formStyle(), layout.borderStyle(), window->windowFlags());
    if (flags == window->windowFlags())
        return;
    // New flags re-create the native window, which hides it and forgets its
    // place; bounds and state are set again by the caller.
    const bool wasVisible = window->isVisible();
    window->setWindowFlags(flags);
    if (wasVisible)
        window->show();
}

void restoreWindowKeys(FormLayout &layout, const IniFile &ini)
{
    QWidget *window = layout.window();
    const QString section = layout.windowName();
    // Bounds and state are taken before applyWindowStyles, because their defaults come from the
    // live window and new flags would disturb it.
    const QRect bounds = ReadBoundsKeys(ini, section, normalBounds(window));
    const Qt::WindowStates before = window->windowState();
    int32_t state = ini.readInteger(section, u"WindowState"_s, WindowStateCode(before));
    if (state == 1)
        state = 0;

    applyWindowStyles(layout, ini);
    // The saved bounds have to be set in the normal state and the maximized bit added last. With
    // WindowState 2 and an 800 by 600 rectangle the window opens maximized and shrinks to that
    // rectangle when the user restores it.
    if (window->isWindow() && (window->windowState() & SizeStates))
        window->setWindowState(window->windowState() & ~SizeStates);
    window->setGeometry(bounds);
    if (window->isWindow()) {
        // Only code 2 adds a state, so other values in the file open the window normal.
        Qt::WindowStates states = window->windowState() & ~SizeStates;
        if (state == 2)
            states |= Qt::WindowMaximized;
        window->setWindowState(states);
    }

    const int32_t margin
        = ini.readInteger(section, u"BorderWidth"_s, window->contentsMargins().left());
    // A negative width is ignored, and margins whose left side already matches are not touched.
    if (margin >= 0 && margin != window->contentsMargins().left())
        window->setContentsMargins(margin, margin, margin, margin);
    ReadFontKeys(ini, section, window, QPalette::WindowText);
    const TColor colour = PaletteColorCode(window, QPalette::Window, Colors::SysBtnFace);
    ApplyPaletteColorCode(window, QPalette::Window, ini.readInteger(section, u"Color"_s, colour));
}

} // namespace

FormLayout::FormLayout(QWidget *window)
    : m_window(window)
{
    // A docked window keeps the default codes 0 and 2 until keys are read.
    if (window && window->isWindow()) {
        m_formStyle = FormStyleCode(window->windowFlags(), m_formStyle);
        m_borderStyle = BorderStyleCode(window->windowFlags(), m_borderStyle);
    }
}

QString FormLayout::windowName() const
{
    return m_window ? m_window->objectName() : QString();
}

void FormLayout::add(QObject *control, Kind kind)
{
    if (control)
        m_entries.push_back({control, kind});
}

QString FormLayout::columnSetFolder() const
{
    if (!m_columnSetFolder.isEmpty())
        return m_columnSetFolder;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

QString FormLayout::columnSetFile(const QString &gridName) const
{
    // Window "Main" and grid "Laps" give "Main_Laps.dbg" in the folder.
    return QDir(columnSetFolder()).filePath(windowName() + u'_' + gridName + u".dbg"_s);
}

bool SaveFormLayout(FormLayout &layout, IniFile &ini, bool includePosition)
{
    saveLayout(layout, ini, includePosition, true);
    // The file result is kept aside, so a minimized window returns to normal even when writing
    // fails.
    const bool written = ini.updateFile();
    leaveMinimized(layout.window());
    return written;
}

void SaveFormLayoutToIniFile(FormLayout &layout, IniFile &ini, bool includePosition)
{
    saveLayout(layout, ini, includePosition, false);
    leaveMinimized(layout.window());
}

void RestoreFormLayout(FormLayout &layout, const IniFile &ini, bool keepOnDesktop)
{
    QWidget *window = layout.window();
    if (!window)
        return;
    restoreWindowKeys(layout, ini);
    // Must follow the bounds just read, which may belong to a screen that is no longer attached.
    if (keepOnDesktop)
        KeepFormOnDesktop(window);
    for (const FormLayout::Entry &entry : layout.entries()) {
        if (entry.control && !entry.control->objectName().isEmpty())
            RestoreControlState(layout, entry, ini);
    }
}

void LimitHeightToWorkArea(QWidget *window)
{
    // A work area 1040 pixels high gives a limit of 1055.
    if (const QScreen *nearest = window ? window->screen() : nullptr)
        window->setMaximumHeight(nearest->availableGeometry().height() + 15);
}

void ClampFormToDesktop(QWidget *window)
{
    if (!window || !window->isWindow())
        return;
    const QRect desktop = desktopRect();
    if (desktop.isEmpty())
        return;
    QRect bounds = window->geometry();
    // The far edge is applied last and so wins. On a desktop from 0 to 1920, a window 800 wide at
    // 1500 moves to 1120, and one 2000 wide at 0 moves to -80.
    const int left = std::min(
        std::max(bounds.left(), desktop.left()), desktop.left() + desktop.width() - bounds.width());
    const int top = std::min(
        std::max(bounds.top(), desktop.top()), desktop.top() + desktop.height() - bounds.height());
    if (left == bounds.left() && top == bounds.top())
        return;
    bounds.moveTo(left, top);
    window->setGeometry(bounds);
}

void KeepFormOnDesktop(QWidget *window)
{
    if (!window || !window->isWindow())
        return;
    const QRect desktop = desktopRect();
    if (desktop.isEmpty())
        return;

    const Qt::WindowStates states = window->windowState();
    // The normal bounds are tested even for a maximized window, so that it does not shrink to a
    // place off the desktop later.
    QRect bounds = normalBounds(window);
    const QRect before = bounds;
    // QRect's bottom() and right() are the last pixel row and column inside.
    if (bounds.top() < desktop.top())
        bounds.moveTop(desktop.top());
    else if (bounds.top() > desktop.bottom())
        bounds.moveTop(desktop.bottom() + 1 - bounds.height());
    // On a desktop 1920 wide right() is 1919: a window 800 wide at 2000 moves to 1120 and ends at
    // column 1919, while one at 1900 stays.
    if (bounds.left() < desktop.left())
        bounds.moveLeft(desktop.left());
    else if (bounds.left() > desktop.right())
        bounds.moveLeft(desktop.right() + 1 - bounds.width());
    // Leaving here spares a maximized window a needless trip through the normal state.
    if (bounds == before)
        return;
    // The normal bounds can only be set in the normal state.
    if (states & SizeStates)
        window->setWindowState(states & ~SizeStates);
    window->setGeometry(bounds);
    if (states & SizeStates)
        window->setWindowState(states);
}

} // namespace vantrel
