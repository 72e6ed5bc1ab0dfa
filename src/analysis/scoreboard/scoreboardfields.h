#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>

namespace vantrel {

// The scoreboard's row fields: the column codes a board can show besides "POS" and "LD".
// Plain constants; any thread.

enum class ScoreboardFieldType : uint8_t { AutoIncrement, String, Integer, Float, Boolean };

struct ScoreboardField
{
    const char16_t *Name;
    ScoreboardFieldType Type;
    int32_t Size; // characters of a string field, else 0
};

constexpr int32_t ScoreboardFieldCount = 96;

// The fields in their order; their names are the codes the column editor offers.
const std::array<ScoreboardField, ScoreboardFieldCount> &ScoreboardFields();

// The index of the field of that name, compared without regard to case; -1 for none.
int32_t ScoreboardFieldIndex(QStringView name);

// The column editor's list: the field names in field order, then "POS" and "LD".
QStringList ScoreboardColumnChoices();

// Named indexes of the fields the rebuild writes by name.
namespace sf {
enum : int32_t {
    IDX, CK, P, Nr, ResultID, QualID, Name, FastTime, Gap, GapSPD, FL, ElapsedTime, Laps, LapTime,
    PlusMinusFLT, PTS, PTime, PlusMinusPT, Gap2Us, Diff, DiffSPD, CLASS, Status, PIC, STINT, LSP,
    Pits, BestSpeed, LastSpeed, Pace, Make, Sponsor, Average, OR, LapsDown, BestTime, St, Led,
    LPit, OutingLaps, MSP, ThisPit, LastPit, MaxL, L2G, RollAvg, GapOnTrack, GapToNext, Optimal,
    Proj, PPlus, LLR, Imp, Chassis, TireSupplier, Team, Engine, BP, WP, TowFL, TowLL, NTR, NTFLap,
    NTFTime, NTFSpeed, QSpeed, QLTime, QAttempt, QDay, QTarget, QTotalPlus, QRank, QLaps, QWU, QL1,
    QL2, QL3, QL4, QTotal, QStatus, OverallBT, OverallBS, Session, Tire, P2P, EntrantPTS,
    ChassisPTS, EnginePTS, Passes, Aero, GLSP, LST, TCL, Hybrid, DeployActive, RegenActive
};
} // namespace sf

} // namespace vantrel
