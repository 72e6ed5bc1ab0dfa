/*
 * Updates the list and the set behind contains() together before each signal goes out, so slots
 * see both changed; clearing leaves the last announcement time as it was.
 */
#include "feed/announcementlines.h"

namespace vantrel {

AnnouncementLines::AnnouncementLines(QObject *parent)
    : QObject(parent)
{ }

void AnnouncementLines::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void AnnouncementLines::AddAnnouncement(const QString &text)
{
    m_lastTime = m_clock ? m_clock() : QDateTime::currentDateTime();
    m_lines.prepend(text);
    m_known.insert(text);
    emit announcementAdded(text);
}

void AnnouncementLines::clear()
{
    m_lines.clear();
    m_known.clear();
    emit cleared();
}

} // namespace vantrel

#include "moc_announcementlines.cpp"
