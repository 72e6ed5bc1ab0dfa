#pragma once

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace vantrel {

// The announcement list of the main window (`lstAnnouncements`) without its list box: the lines
// newest first, and the time of the last one, which the session panel shows. The feed, the
// session changes and many commands add lines; the shell mirrors each added line into the list
// box (at the top, scrolled up, in the highlight colour). Owned by the program; main thread only.
class AnnouncementLines : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    explicit AnnouncementLines(QObject *parent = nullptr);

    // Local time of the announcements; tests pin it.
    void setClock(Clock clock);

    // Records the time and puts the line first. Lines are never merged: the same text added
    // twice is listed twice (the feed tests for repeats before it adds).
    void AddAnnouncement(const QString &text);

    bool contains(const QString &text) const { return m_known.contains(text); }
    const QStringList &lines() const { return m_lines; } // newest first
    QDateTime lastAnnouncementTime() const { return m_lastTime; }
    void clear();

signals:
    void announcementAdded(const QString &text);
    void cleared();

private:
    QStringList m_lines;
    QSet<QString> m_known;
    QDateTime m_lastTime;
    Clock m_clock;
};

} // namespace vantrel
