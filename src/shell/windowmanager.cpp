/*
 * Shows every monitor scaled down in one picture, with a thumbnail label over it for each visible
 * top-level window it is given, and turns mouse actions on a thumbnail into actions on its window.
 * RefreshDisplay, run by the timer and when the window is shown, recomputes the desktop rectangle
 * and the scale, repaints the picture and pairs thumbnails with windows through two parallel
 * lists. The mouse handling reads the same scale and lists, so a drag is converted with the values
 * of the last refresh. An application-wide event filter numbers windows as they come to the front,
 * and the refresh stacks the thumbnails by these numbers.
 */
#include "shell/windowmanager.h"

#include "shell/formlayout.h"
#include "shell/userquestion.h"
#include "shell/windowcommands.h"
#include "shell/windowmanagergeometry.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Set on a window each time it comes to the front (shown or activated): the thumbnails stack as
// the windows do.
constexpr char FrontSerial[] = "vantrelFrontSerial";

// The order of the screens is kept, because DrawDesktopPicture paints a monitor's index in this
// list as its number; the first monitor is 0.
std::vector<QRect> monitorRects()
{
    std::vector<QRect> monitors;
    for (const QScreen *screen : QGuiApplication::screens())
        monitors.push_back(screen->geometry());
    return monitors;
}

} // namespace

void DrawDesktopPicture(QPainter &painter, QSize picture, const std::vector<QRect> &monitors,
    const QRect &desktop, double scale, const QRect &managerRect, const QString &managerName)
{
    painter.save();
    painter.fillRect(QRect(QPoint(0, 0), picture), Qt::black);
    for (size_t i = 0; i < monitors.size(); ++i) {
        const QRect rect = PictureRect(monitors[i], desktop, scale);
        painter.fillRect(rect, QColor(0xC0, 0xC0, 0xC0));
        painter.setPen(Qt::white);
        painter.drawText(
            rect.topLeft() + QPoint(rect.width() / 2, rect.height() / 2 + 10), QString::number(i));
        // An outline drawn with a one-pixel pen covers one pixel more than the rectangle's width
        // and height, so the rectangle is made smaller to keep the frame inside the filled area.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    // An empty rectangle leaves the manager out of the picture.
    if (managerRect.isValid()) {
        const QRect rect = PictureRect(managerRect, desktop, scale);
        painter.fillRect(rect, QColor(0, 0xFF, 0, 128));
        painter.setPen(Qt::white);
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::black);
        // drawText takes the baseline of the text, so the ascent is added to put the top of the
        // letters 2 pixels below the rectangle's top.
        painter.drawText(
            rect.topLeft() + QPoint(2, 2 + painter.fontMetrics().ascent()), managerName);
    }
    painter.restore();
}

TfrmWindowManager::TfrmWindowManager(QWidget *owner, Forms forms)
    : QWidget(owner, Qt::Window)
    , m_forms(std::move(forms))
{
    setObjectName(u"frmWindowManager"_s);
    setWindowTitle(u"Window Manager"_s);
    setFont(QFont(u"Tahoma"_s, 8));
    m_menuBar = new QMenuBar(this);
    m_refreshItem = m_menuBar->addAction(u"Refresh Display"_s);
    m_refreshItem->setObjectName(u"mnuRefreshDisplay"_s);
    // The item starts unchecked although the timer already runs, so the first click checks it and
    // asks for the rate. The signal comes after the toggle, and refreshRateClicked reads the new
    // state.
    m_refreshItem->setCheckable(true);
    m_windowsMenu = m_menuBar->addMenu(u"Windows"_s);
    m_windowsMenu->menuAction()->setObjectName(u"mnuWindows"_s);
    const auto add = [this](const QString &name, const QString &caption, auto handler) {
        QAction *item = m_windowsMenu->addAction(caption);
        item->setObjectName(name);
        connect(item, &QAction::triggered, this, handler);
    };
    add(u"mnuCascadeWindows"_s, u"Cascade"_s, [this] { cascadeWindows(); });
    add(u"mnuStackWindows"_s, u"Stack"_s, [this] { stackWindows(); });
    add(u"mnuCenterWindows"_s, u"Center"_s, [this] { centerWindows(); });
    m_windowsMenu->addSeparator();
    add(u"mnuRestoreMinimized"_s, u"Restore Minimized"_s, [this] { restoreMinimized(); });
    connect(m_refreshItem, &QAction::triggered, this, [this] { refreshRateClicked(); });

    m_picture = new QLabel(this);
    m_picture->setObjectName(u"imgDesktop"_s);
    m_picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Without a minimum of its own, the label would ask for at least the size of its pixmap, and
    // the window could not be made smaller than the last picture.
    m_picture->setMinimumSize(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(m_menuBar);
    layout->addWidget(m_picture, 1);
    // The picture starts at 635 x 337 pixels; the menu bar's height is added because the bar takes
    // its room from the same window.
    resize(635, 337 + m_menuBar->sizeHint().height());

    m_timer.setObjectName(u"tmrRefreshDisplay"_s);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &TfrmWindowManager::RefreshDisplay);
    m_timer.start(); // a refresh does nothing while the window is hidden
    // Which window came to the front last is seen only as it happens.
    QCoreApplication::instance()->installEventFilter(this);
}

void TfrmWindowManager::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show fits the window, so a size given to it later survives hiding and showing
    // again.
    if (!m_pictureFitted) {
        // The first picture shows the whole desktop, without a black band beside it.
        m_pictureFitted = true;
        const QSize picture = size() - QSize(0, m_menuBar->sizeHint().height());
        const QSize fitted = FittedPictureSize(picture, DesktopRect(monitorRects()));
        // The window changes by the difference only, which leaves the menu bar its height. On a
        // 1920 x 1080 desktop a 635 x 337 picture becomes 635 x 357, so the window grows by 20
        // pixels.
        resize(size() + (fitted - picture));
    }
    KeepFormOnDesktop(this);
    RefreshDisplay();
}

// Qt counts a minimised window as visible, so such windows are arranged too. The order is that of
// m_forms, which fixes each window's place in a cascade or stack.
QList<QWidget *> TfrmWindowManager::arranged() const
{
    QList<QWidget *> forms;
    for (QWidget *form : m_forms()) {
        if (form != this && form->isWindow() && form->isVisible())
            forms.append(form);
    }
    return forms;
}

void TfrmWindowManager::RefreshDisplay()
{
    if (!isVisible())
        return;
    const std::vector<QRect> monitors = monitorRects();
    m_desktop = DesktopRect(monitors);
    const QSize picture = m_picture->size();
    m_scale = DesktopScale(picture, m_desktop);
    setWindowTitle(WindowManagerCaption(m_desktop));

    // A new QImage holds undefined pixels; the black fill in DrawDesktopPicture covers all of
    // them.
    QImage image(picture, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    DrawDesktopPicture(
        painter, picture, monitors, m_desktop, m_scale, frameGeometry(), objectName());
    painter.end();
    m_picture->setPixmap(QPixmap::fromImage(image));

    // k counts only the windows that are shown, so thumbnails are not tied to a window for good.
    // With A, B and C visible they take 0, 1 and 2; when B is hidden, C moves to thumbnail 1 and
    // thumbnail 2 is put away below.
    int k = 0;
    std::vector<std::pair<QLabel *, const QWidget *>> shown;
    for (QWidget *form : m_forms()) {
        if (form == this || !form->isWindow() || !form->isVisible())
            continue;
        // Thumbnails are made when first needed and then reused. Both lists must grow together,
        // since one index serves for both.
        if (k >= m_thumbnails.size()) {
            auto *thumbnail = new QLabel(m_picture);
            thumbnail->setScaledContents(true);
            thumbnail->installEventFilter(this);
            m_thumbnails.append(thumbnail);
            m_thumbnailWindows.append(nullptr);
            bool listed = false;
            for (const QAction *item : m_windowsMenu->actions())
                listed = listed || SameMenuCaption(item->text(), form->objectName());
            if (!listed) {
                QString caption = form->objectName();
                // A doubled "&" is shown as one character in a menu, while a single one would mark
                // an accelerator.
                QAction *item = m_windowsMenu->addAction(caption.replace(u"&"_s, u"&&"_s));
                connect(item, &QAction::triggered, this, [this, item] { selectWindow(item); });
            }
        }
        QLabel *thumbnail = m_thumbnails.at(k);
        m_thumbnailWindows[k] = form;
        // The frame is included, which matches QWidget::move: that also places the frame's
        // top-left corner when a thumbnail is dragged.
        thumbnail->setGeometry(PictureRect(form->frameGeometry(), m_desktop, m_scale));
        thumbnail->setToolTip(QString::number(k) + u'-' + form->objectName());
        // grab() renders the window itself, so windows lying over it do not appear in the
        // thumbnail.
        thumbnail->setPixmap(form->grab());
        thumbnail->show();
        shown.emplace_back(thumbnail, form);
        ++k;
    }
    // Back to front as on the screen: the windows that stay on top over the others, each group
    // in the order its windows last came to the front.
    const auto frontKey = [](const QWidget *form) {
        // Pairs compare by the flag first, so a window that stays on top with serial 3 still sorts
        // after an ordinary one with serial 9. A window without a serial reads as 0 and goes to
        // the back of its group.
        return std::pair(bool(form->windowFlags() & Qt::WindowStaysOnTopHint),
            form->property(FrontSerial).toULongLong());
    };
    // The stable sort keeps windows with equal keys in list order. Raising the labels in sorted
    // order then leaves the last one on top.
    std::stable_sort(shown.begin(), shown.end(),
        [&](const auto &a, const auto &b) { return frontKey(a.second) < frontKey(b.second); });
    for (const auto &[thumbnail, form] : shown)
        thumbnail->raise();
    for (int unused = k; unused < m_thumbnails.size(); ++unused) {
        m_thumbnails.at(unused)->hide();
        m_thumbnails.at(unused)->resize(1, 1);
        m_thumbnailWindows[unused] = nullptr;
    }
}

// The label is only compared with the list, never changed. The list holds guarded pointers, so a
// destroyed window reads as null here, even between two refreshes.
QWidget *TfrmWindowManager::windowOf(const QLabel *thumbnail) const
{
    const int index = m_thumbnails.indexOf(const_cast<QLabel *>(thumbnail));
    return index >= 0 ? m_thumbnailWindows.at(index).data() : nullptr;
}

// The window's spot is worked out from the thumbnail's new position, not from the offset. At a
// scale of 0.25 a drag of 10 pixels puts the window 40 desktop pixels further, and it lands on
// multiples of 4 counted from the desktop's corner.
void TfrmWindowManager::moveThumbnail(QLabel *thumbnail, QPoint offset)
{
    QWidget *form = windowOf(thumbnail);
    if (!form || form == this)
        return;
    thumbnail->move(thumbnail->pos() + offset);
    form->move(WindowSpotOfThumbnail(thumbnail->pos(), m_desktop, m_scale));
}

// The frameless flag itself records which of the two states the window is in. The redraw comes 100
// ms later, so that the event loop can show the window again before it is grabbed.
void TfrmWindowManager::toggleFullScreen(QWidget *form)
{
    if (!form)
        return;
    if (!(form->windowFlags() & Qt::FramelessWindowHint)) {
        const QScreen *monitor = form->screen();
        if (monitor)
            form->setGeometry(monitor->geometry());
        form->setWindowFlag(Qt::FramelessWindowHint, true);
    } else {
        form->setWindowFlag(Qt::FramelessWindowHint, false);
    }
    form->show(); // new flags hide a window
    QTimer::singleShot(100, this, &TfrmWindowManager::RefreshDisplay);
}

bool TfrmWindowManager::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Only top-level windows are numbered, and the event goes on to its receiver. Setting the
    // property sends an event that passes through this filter again, but its type matches none of
    // those tested here.
    if ((type == QEvent::WindowActivate || type == QEvent::Show) && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->isWindow())
        watched->setProperty(FrontSerial, ++m_frontSerial);
    // Every event of the program passes here; only the mouse on a thumbnail is the manager's.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease
        && type != QEvent::MouseButtonDblClick && type != QEvent::ContextMenu)
        return QWidget::eventFilter(watched, event);
    auto *thumbnail = qobject_cast<QLabel *>(watched);
    if (!thumbnail || !m_thumbnails.contains(thumbnail))
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Positions are relative to the thumbnail, and mouse moves are not handled, so the drag is
        // the release point less this one: from (5, 5) to (25, 12) gives an offset of (20, 7).
        m_startPosition = static_cast<QMouseEvent *>(event)->position().toPoint();
        return true;
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            moveThumbnail(thumbnail, mouse->position().toPoint() - m_startPosition);
        return true;
    }
    case QEvent::MouseButtonDblClick:
        toggleFullScreen(windowOf(thumbnail));
        return true;
    case QEvent::ContextMenu:
        if (QWidget *form = windowOf(thumbnail)) {
            // The first menu found among the window's children is used. Without one, or with an
            // empty one, nothing opens, but the event is still consumed.
            if (auto *menu = form->findChild<QMenu *>(); menu && !menu->actions().isEmpty())
                menu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
        }
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

// Each window is raised in turn, so later windows lie over earlier ones and every title bar stays
// in reach.
void TfrmWindowManager::cascadeWindows()
{
    const QList<QWidget *> forms = arranged();
    const QRect desktop = DesktopRect(monitorRects());
    for (int j = 0; j < forms.size(); ++j) {
        forms.at(j)->move(CascadeSpot(j, desktop));
        forms.at(j)->raise();
    }
}

// Only the top edge changes; each window keeps its left edge and its size.
void TfrmWindowManager::stackWindows()
{
    const QList<QWidget *> forms = arranged();
    const QRect desktop = DesktopRect(monitorRects());
    for (int j = 0; j < forms.size(); ++j)
        forms.at(j)->move(forms.at(j)->x(), StackTop(j, int(forms.size()), desktop));
}

void TfrmWindowManager::centerWindows()
{
    const QRect desktop = DesktopRect(monitorRects());
    for (QWidget *form : arranged())
        form->move(CenterSpot(form->frameGeometry().size(), desktop));
}

// This walks the full list rather than arranged(), so the manager itself is restored too if the
// list holds it.
void TfrmWindowManager::restoreMinimized()
{
    for (QWidget *form : m_forms()) {
        if (form->isWindow() && form->isMinimized())
            form->showNormal();
    }
}

void TfrmWindowManager::selectWindow(QAction *item)
{
    QWidget *form = FindListedForm(m_forms(), item->text());
    // The window found must bear exactly the item's name, upper and lower case included; otherwise
    // the click does nothing.
    if (!form || form->objectName() != QString(item->text()).remove(u'&'))
        return;
    BringForward(form);
    // A window that has no thumbnail at the moment gives -1. The raise holds until the next
    // refresh, which stacks the thumbnails again by their serials.
    const int index = m_thumbnailWindows.indexOf(form);
    if (index >= 0)
        m_thumbnails.at(index)->raise();
}

void TfrmWindowManager::refreshRateClicked()
{
    if (!m_refreshItem->isChecked()) {
        m_timer.stop();
        return;
    }
    const QString answer = QInputDialog::getText(this, u"Refresh Rate"_s, u"ms between updates"_s,
        QLineEdit::Normal, QString::number(m_timer.interval()), nullptr, PromptFlags)
                               .trimmed();
    bool ok = false;
    const int interval = answer.toInt(&ok);
    // A cancelled box gives an empty answer, which is no number, so the old interval stays and the
    // timer starts all the same. Negative numbers are passed over too; 0 is accepted and makes the
    // timer fire whenever the event loop is idle.
    if (ok && interval >= 0)
        m_timer.setInterval(interval);
    m_timer.start();
}

} // namespace vantrel

#include "moc_windowmanager.cpp"
