/*
 * Keeps the hooks that each window kind registers and the lists of open instances, and runs a hook
 * by looking it up in a map. Registration has to come first: an unregistered family or an empty
 * hook makes a call do nothing or return null. Creating a window does not enter it in a list,
 * while destroying works from the lists alone.
 */
#include "shell/templatewindows.h"

#include "platform/inifile.h"

#include <QVariant>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const char TagProperty[] = "Tag";

} // namespace

int32_t WindowTag(const QWidget *window)
{
    // A null window and a window without the property both read as 0, since an invalid QVariant
    // converts to 0.
    return window ? window->property(TagProperty).toInt() : 0;
}

void SetWindowTag(QWidget *window, int32_t tag)
{
    if (window)
        window->setProperty(TagProperty, tag);
}

void TemplateWindows::registerFamily(WindowFamily family, WindowFamilyHooks hooks)
{
    m_families[family] = std::move(hooks);
}

bool TemplateWindows::hasFamily(WindowFamily family) const
{
    const auto found = m_families.find(family);
    return found != m_families.end() && found->second.create;
}

void TemplateWindows::registerLayout(const QString &formName, WindowLayoutHooks hooks)
{
    m_layouts[formName] = std::move(hooks);
}

const WindowLayoutHooks *TemplateWindows::layout(const QString &formName) const
{
    const auto found = m_layouts.find(formName);
    // The pointer leads into the map and stays valid when other forms register.
    return found == m_layouts.end() ? nullptr : &found->second;
}

QWidget *TemplateWindows::create(WindowFamily family) const
{
    if (!hasFamily(family))
        return nullptr;
    QWidget *window = m_families.at(family).create(m_owner);
    if (window)
        window->hide();
    return window;
}

void TemplateWindows::loadSettings(
    WindowFamily family, QWidget *window, const IniFile &ini, const QString &section) const
{
    const auto found = m_families.find(family);
    if (window && found != m_families.end() && found->second.loadSettings)
        found->second.loadSettings(window, ini, section);
}

void TemplateWindows::saveSettings(
    WindowFamily family, QWidget *window, IniFile &ini, const QString &section) const
{
    const auto found = m_families.find(family);
    if (window && found != m_families.end() && found->second.saveSettings)
        found->second.saveSettings(window, ini, section);
}

std::vector<QPointer<QWidget>> &TemplateWindows::list(WindowFamily family)
{
    // The enumerator is the index, Scoreboard 0 to Graph 3, so a new family needs a larger array
    // and a place in destroyAll.
    return m_lists.at(size_t(family));
}

const std::vector<QPointer<QWidget>> &TemplateWindows::list(WindowFamily family) const
{
    return m_lists.at(size_t(family));
}

void TemplateWindows::destroyAll(bool keepMaps)
{
    for (const WindowFamily family :
        {WindowFamily::Scoreboard, WindowFamily::Clock, WindowFamily::Map, WindowFamily::Graph}) {
        if (keepMaps && family == WindowFamily::Map)
            continue;
        std::vector<QPointer<QWidget>> &windows = list(family);
        for (const QPointer<QWidget> &window : windows) {
            if (window) {
                window->hide();
                // Deleting at once, not later, frees the object name for the next
                // freeInstanceName.
                delete window.data();
            }
        }
        windows.clear();
    }
}

QString TemplateWindows::freeInstanceName(const QString &base) const
{
    const auto inUse = [this](const QString &name) {
        if (!m_owner)
            return false;
        if (m_owner->objectName() == name)
            return true;
        return m_owner->findChild<QWidget *>(name) != nullptr;
    };
    // Gaps are filled: with base_1 and base_3 in use the result is base_2. Nothing is reserved, so
    // the window must take the name before the next call.
    for (int n = 1;; ++n) {
        const QString name = base + u'_' + QString::number(n);
        if (!inUse(name))
            return name;
    }
}

} // namespace vantrel
