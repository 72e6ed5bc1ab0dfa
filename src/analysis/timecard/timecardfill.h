#pragma once

#include "analysis/timecard/timecardcompare.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
#include <optional>

namespace vantrel {

class SessionModel;
struct TSessionInfo;

// The option checks of a time card that its fill reads.
struct TimeCardOptions
{
    bool ShowAll = false; // mnuShowAll; an all-cars fill checks it
    bool IncludeInvalid = false; // mnuIncludeInvalid: laps come from the session database
    bool ShowSpeed = false; // mnuShowSpeed: section columns show speeds
    bool ExcludeTowLaps = false; // mnuExcludeTowLaps
    bool IncludeSessionSummary = false; // mnuIncludeSessionSummary
    bool ExcludeOtherClasses = false; // the model's class choice for the summary's P1
};

// What the fill knows of one time card and keeps between fills. The card
// window owns it; the fill runs on the main thread.
struct TimeCardData
{
    int32_t Tag = -1; // numbers the card's work table; a negative tag is never filled
    QString WorkTable; // the work table's name; empty until the first fill or show
    QStringList CarList; // the cars the card shows; only grows here
    bool Floating = true; // the card has no parent: the fill writes its caption
    QString Caption;
    bool HasPushToPass = false;
    bool HasAltTires = false;
    bool IsFilling = false; // set while a fill runs
    TimeCardOptions Options;
    // The tow filter of the rows shown: MinGapOnStraight above this many
    // seconds. Unset shows every row.
    std::optional<double> TowFilterSeconds;
    // The two-car comparison's window on ElapsedTime; it stays until the table is dropped, so
    // later fills show their rows under it.
    std::optional<TimeCardElapsedFilter> CompareFilter;
};

struct TimeCardFillResult
{
    // The work table was (re)created by this fill: the window lays out its
    // grid columns again.
    bool tableCreated = false;
};

// Makes sure the card's work table exists on the connection: names it on the
// first call and creates it with the columns of the model's track when it is
// missing (the first show, or after a database switch dropped the
// connection's temporary tables). Returns whether it was created. A negative
// tag gets no table. Throws DatabaseError.
bool EnsureTimeCardTable(TimeCardData &card, const SessionModel &model, const QSqlDatabase &db);

// Fills the card's work table for a car list ("12 15", "12,15,"; empty means
// every car of the field): one row per completed lap that the table does not
// hold yet, from the model, or from the session database's lap and section
// logs when Include Invalidated Laps is checked; then the tow filter and, for
// a card of one car, the session summary rows. A failing step of one car or
// lap is skipped; an error of the database fill or the summary rows ends the
// fill and reaches the caller, the card's state left consistent. The caller
// holds the model lock: the fill reads the model and writes the ElapsedTime
// of a lap that has none. db is the main thread's session connection.
TimeCardFillResult RefreshTimeCard(
    TimeCardData &card, SessionModel &model, const QSqlDatabase &db, const QString &carList);

// The end of a floating card's caption: "[" event "-" second title " " session code " at " the
// session clock "]".
QString TimeCardCaptionTail(const TSessionInfo &session);

// The condition on the rows a card shows (" WHERE ...", empty for every row) with the values
// bound to it, in order: the tow filter when towFilter, and the comparison window.
struct TimeCardRowFilter
{
    QString Where;
    QVariantList Values;
};
TimeCardRowFilter TimeCardRowFilterOf(const TimeCardData &card, bool towFilter);

// The rows the card shows, in elapsed-time order: with the tow filter set,
// only rows whose MinGapOnStraight is above it; with a comparison, only the
// rows inside its window. The query is executed;
// throws DatabaseError when it fails.
QSqlQuery SelectTimeCardRows(const TimeCardData &card, const QSqlDatabase &db);

} // namespace vantrel
