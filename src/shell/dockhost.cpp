/*
 * Builds a stay-on-top tool window that holds nothing but a page control with its tabs at the
 * bottom, and keeps its place and Visible flag in ini files. The constructor restores the place
 * before the visibility, so the window appears where it belongs. A show writes the flag as true, a
 * close turns into a hide and writes it as false, and hiding emits hidden.
 */
#include "shell/dockhost.h"

#include "platform/inifile.h"
#include "shell/formlayout.h"

#include <QCloseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString Section = u"frmDockHost"_s;
const QString VisibleKey = u"Visible"_s;

// An empty std::function throws when called, so an unset name ends as an empty string, which the
// callers take as no file.
QString fileOf(const std::function<QString()> &name)
{
    return name ? name() : QString();
}

} // namespace

TfrmDockHost::TfrmDockHost(QWidget *owner, SettingsFiles files)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_files(std::move(files))
{
    setObjectName(Section);
    setWindowTitle(u"Vantrel"_s);
    resize(635, 337);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(u"pgPageControl"_s);
    m_pages->setTabPosition(QTabWidget::South);
    m_pages->setDocumentMode(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    const QString file = fileOf(m_files.lookup);
    if (file.isEmpty())
        return;
    const IniFile ini(file);
    FormLayout formLayout(this); // position only: the page control holds no saved values
    RestoreFormLayout(formLayout, ini, true);
    setVisible(ini.readBool(Section, VisibleKey, isVisible()));
}

TfrmDockHost::~TfrmDockHost()
{
    // Only the place is written, so Visible keeps the value it has in the file; the third argument
    // has no effect here.
    const QString base = fileOf(m_files.basePath);
    if (!base.isEmpty())
        writeLayout(base, false, false);
}

int TfrmDockHost::visiblePageCount() const
{
    int count = 0;
    for (int index = 0; index < m_pages->count(); ++index)
        count += m_pages->isTabVisible(index) ? 1 : 0;
    return count;
}

void TfrmDockHost::writeLayout(const QString &fileName, bool withVisible, bool visible)
{
    IniFile ini(fileName);
    FormLayout formLayout(this);
    SaveFormLayoutToIniFile(formLayout, ini, true);
    if (withVisible)
        ini.writeBool(Section, VisibleKey, visible);
    ini.updateFile();
}

void TfrmDockHost::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const QString base = fileOf(m_files.basePath);
    if (!base.isEmpty()) {
        IniFile ini(base);
        ini.writeBool(Section, VisibleKey, true);
        ini.updateFile();
    }
    KeepFormOnDesktop(this);
}

void TfrmDockHost::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    emit hidden();
}

void TfrmDockHost::closeEvent(QCloseEvent *event)
{
    // Closing hides: the host and its tabs live as long as the program.
    event->ignore();
    // For a host on screen hideEvent runs inside this call, so hidden is emitted before the file
    // is written.
    hide();
    const QString file = fileOf(m_files.lookup);
    if (!file.isEmpty())
        writeLayout(file, true, false);
}

void TfrmDockHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LimitHeightToWorkArea(this);
}

} // namespace vantrel

#include "moc_dockhost.cpp"
