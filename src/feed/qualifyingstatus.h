#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace vantrel {

class SessionModel;
struct TCompetitorInfo;

// The pieces that the entry, qualifying and overall records share: the
// qualifying status codes and their texts, the re-formatting of the gap texts,
// a car's place in the overall, qualifying and best-time orders, and the maker
// letters of the supplier code. Stateless; the callers run on the decoding
// thread under InputLock.

// The text of a qualifying status code; "UNKNOWN (<code>)" for a code
// without one.
QString QualifyingStatusText(int32_t code);

// Reads the status field and applies it to the car at carIndex. With
// rawStatus set, or a field that is empty, 5 characters or longer or no
// number by the protocol's rule (numbersHex), the field itself becomes the
// car's status text and -1 is returned. Otherwise the code's text is taken,
// the session's qualifying lap count is set (2 for 100-199, 202 and 204, else
// 1), and codes 100 and 200 make the car the current qualifier, 115 marks it
// "DQ". Returns the code.
int32_t ApplyQualifyingStatus(SessionModel &model, int32_t carIndex, const QByteArray &field,
    bool rawStatus, bool numbersHex);

// Takes the record's diff and gap texts into the car. They are copied as
// received when displayDigits equals feedDecimals, when diff is "--.---" or
// when copyAsReceived is set; otherwise each is read as seconds and written
// with min(displayDigits, feedDecimals) decimals (and at most six significant
// digits) with the locale's separator.
void TakeGapTexts(TCompetitorInfo &car, const QString &diff, const QString &gap,
    int32_t displayDigits, int32_t feedDecimals, bool copyAsReceived = false);

// Places the car in OverallScoreboard at its Rank and in QualifyingScoreboard
// and BestTimeScoreboard at its QualifyingPosition (with its QLaps as the
// value), each as PlaceInOrder does: the car leaves its old place, the cars
// between shift, and no order holds a car twice or a blank place. A position
// of 0 writes the placeholder entry 0 of its orders. A position below 0 or
// beyond the feed's position limit throws FeedRecordError before anything
// changes.
void PlaceInStandingOrders(SessionModel &model, int32_t carIndex);

// Which makers a record takes from its supplier code, and when.
enum class SupplierGates {
    Entry, // long code: engine only while Engine is empty; short code: all only while Engine is
           // empty
    Qualifying, // long code: every maker; short code: all only while Engine is empty
};

// Decodes a supplier code into the car's Chassis, Aero, Engine and Tires.
// A code of 7 characters or more reads chassis, aero, engine and tyre letters
// at characters 1, 3, 5 and 7; one of 5 or 6 reads chassis, engine and tyre
// at 1, 3 and 5; a shorter code names nothing.
void DecodeSupplierCode(TCompetitorInfo &car, const QString &code, SupplierGates gates);

// The overall record's reading: a code longer than 4 characters names the
// engine by its character 3 while the car's Engine is empty; a letter that
// names no engine maker leaves it empty.
void DecodeOverallEngineLetter(TCompetitorInfo &car, const QString &code);

} // namespace vantrel
