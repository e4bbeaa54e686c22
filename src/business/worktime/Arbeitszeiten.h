#pragma once
// Working time: the target of a user (an employee or a group) over a period
// from his dated target records, and what his absences and those of his
// groups take off it.
//
// - The weekly distribution: a comma text of minutes per weekday, Monday
//   first ("480,480,480,480,480,0,0"). Items are separated by commas or
//   blanks, a blank after a comma is skipped, two commas in a row leave an
//   empty item, an item in double quotes keeps its blanks; each item is a
//   number with "." as decimal point, anything else and a missing item count
//   0.
// - TBearbeitervorgabeCalc sums one member of the target records over a
//   period, taking for every day the record valid on that day (GetValue).
// - TArbeitszeitCalc splits a period wherever the set of active absences
//   changes, asks a TBearbeitervorgabeCalc for the target of each piece and
//   takes off free time first, then holidays from what is left, then
//   compensation from what is left after holidays.
//
// Minutes and amounts are exact: values with fractions travel as fixed
// point with four decimals (Currency, or an int64 of ten-thousandths), every
// rounding goes to the nearest integer with halves to the even neighbour.
// Dates are day values; their time part is ignored.
//
// The calculators are short-lived: made, read and dropped by their caller.
// With a subscriber they subscribe it to everything they read; without one
// they leave no subscription behind.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Variant.h"

namespace kalmor {

class TAbstractUser;
class TAbwesenheit;
class TAbwesenheitsTyp;
class TBearbeiterVorgabe;
class TKernSubscriber;
class TProjektbearbeiter;

// --- Days ------------------------------------------------------------------
// The whole day of a date value.
int32_t DayOf(TDateTime date);
// Mondays to Fridays in first..last, both included (0 when last < first).
int32_t WorkdaysBetween(TDateTime last, TDateTime first);
// The day of a calendar date, and the first and last day of a day's month.
int32_t DayFrom(int year, int month, int day);
int32_t FirstDayOfMonth(int32_t day);
int32_t LastDayOfMonth(int32_t day);
// value * num / den, exact, rounded once (halves to even).
int64_t MulDivRound(int64_t value, int64_t num, int64_t den);

// --- Weekly distributions --------------------------------------------------
// A distribution whose items or sum hold more than 2147483647 minutes either
// way is refused with EConvertError "'<text>' is not a valid integer value"
// by every reader below.
// The items of the text as minutes (exact to four decimals).
std::vector<Currency> WeekDistributionItems(const std::string& distribution);
// The sum of all items; WeekDistributionTotal rounds it to whole minutes.
Currency WeekDistributionSum(const std::string& distribution);
int32_t WeekDistributionTotal(const std::string& distribution);
// The sum, over every day of first..last, of the item of that day's weekday
// (0 when last < first); beyond the range of Currency "Currency overflow".
Currency WeekDistributionDays(const std::string& distribution, TDateTime last, TDateTime first);
// WeekDistributionSum / 7 per calendar day of first..last, in minutes.
double WeekDistributionAverage(const std::string& distribution, TDateTime last, TDateTime first);
// The positions of the text as they stand, Monday first: a position that
// holds no number (or more minutes than a distribution may) is empty.
std::vector<std::optional<Currency>> WeekDistributionPositions(const std::string& distribution);
// Minutes as an item of a distribution: "." as decimal point, no trailing
// zeros ("425.2", "480").
std::string WeekDistributionItemText(Currency minutes);
// Five fifths of the week total and two zeros: as integers each fifth
// rounded, else each fifth to four decimals, written with "." as decimal
// point and no trailing zeros (2126 gives "425.2,425.2,425.2,425.2,425.2,0,0"),
// the ten-thousandths that do not divide by five added one each to the first
// days, so that the text reads back to the same total. A total beyond what a
// distribution may hold is refused as above.
std::string MakeWeekDistribution(bool asIntegers, Currency weekTotal);

// --- Absences ----------------------------------------------------------------
// The active and valid absences of the kind (-1: every kind) that apply to
// the user: his own and, for an employee, those of each of his groups,
// ordered by their first day.
void LoadAbwesenheiten(TAbstractUser* user, int32_t kind, std::vector<TAbwesenheit*>& target,
                       TKernSubscriber* subscriber);

// --- Target records over a period ---------------------------------------------
class TBearbeitervorgabeCalc {
public:
    TBearbeitervorgabeCalc(TAbstractUser* user, int32_t eventCode, TKernSubscriber* subscriber, TDateTime von,
                           TDateTime bis);

    // The sum of the named member ("wtage", "soll", "ferien", "ferienabsolut",
    // "ferienvortrag", "ueberzeitvortrag", "lohn", "gemeinkosten"; any case)
    // over von..bis, in ten-thousandths (an amount's own fixed point for
    // "lohn" and "gemeinkosten"). The carry-overs are not summed: the value of
    // the record that served the last piece. Another name raises
    // "BearbeitervorgabeCalc.GetValue: unsupported member <name>".
    int64_t GetValue(const std::string& memberName);
    // The weekly target summed over the period: rounded to minutes, exact, and
    // (average mode: a seventh of the week for every calendar day) in
    // ten-thousandths, for ratios.
    int32_t GetWTage();
    Currency GetWTageExact();
    int64_t GetWTageAverage();
    // The carry-over of the record that carries one and is valid on bis
    // (each valid from its date until the next one's), 0 without one.
    int32_t GetUeberzeitvortrag();
    int32_t GetFerienvortrag();
    // The holiday entitlement earned in the period, in minutes.
    int32_t GetFerien();
    // Salary and overhead of the period, rounded to the lead currency.
    Currency GetLohn();
    Currency GetGemeinkosten();
    // Whether the record carries a value for the member: a weekly
    // distribution falls back to Soll, Ferien to FerienAbsolut.
    bool IsAssingned(const std::string& memberName, TBearbeiterVorgabe* record);

    void SetVon(TDateTime von) { von_ = DayOf(von); }
    void SetBis(TDateTime bis) { bis_ = DayOf(bis); }
    // The record that served the last piece of the most recent value.
    TBearbeiterVorgabe* LastDefault() const { return lastDefault_; }

    // Cut the period to the employee's entry and exit (default on).
    bool ClipToEmployment = true;
    // Skip the user's own records.
    bool OnlyGroupDefaults = false;

private:
    int64_t Walk(const std::string& name);
    void AddMemberValue(const std::string& name, TBearbeiterVorgabe* record, int64_t& result, int32_t from, int32_t to);
    int64_t GetZeitAnteil(bool onlyGroup, bool isMonth, int32_t periodStart, int32_t from, int32_t to, int64_t amount);
    bool IsOwn(TBearbeiterVorgabe* record) const;

    TAbstractUser* user_;
    int32_t eventCode_;
    TKernSubscriber* subscriber_;
    int32_t von_;
    int32_t bis_;
    TBearbeiterVorgabe* lastDefault_ = nullptr;
    bool averageMode_ = false;
    bool simpleWalk_ = false;
};

// A monthly (isMonth) or yearly amount spread over the Mondays to Fridays of
// from..to, in proportion to the workdays of from's month or year.
int64_t GetSollAnteil(bool isMonth, int32_t from, int32_t to, int64_t amount);

// --- Working time of a period ---------------------------------------------------
class TArbeitszeitCalc {
public:
    // resubscribe: the subscriptions to the minutes of holiday and
    // compensation absences ask for a new subscription, not only a new value.
    TArbeitszeitCalc(TAbstractUser* user, TDateTime von, TDateTime bis, TKernSubscriber* subscriber, bool resubscribe);

    // Each calculates once, until Reset.
    int32_t GetSollzeit();      // target minus free time
    int32_t GetFerienbezug();   // holiday minutes taken
    int32_t GetVerfuegbar();    // target minus free time, holidays and compensation
    int32_t GetFreiMinuten();   // free-time minutes
    void SetVon(TDateTime von);
    void SetBis(TDateTime bis);
    // Clears the results; loaded absences stay loaded.
    void Reset();
    void Calculate();
    // The absences covering the last sub-period of the calculation.
    const std::vector<TAbwesenheit*>& ActiveAbsences() const { return active_; }

    bool ClipToEmployment = true;
    // Free time counts only absences of this type.
    TAbwesenheitsTyp* FreeType = nullptr;
    // Personal absences are ignored and only group records count.
    bool OnlyGroup = false;
    // Personal absences are ignored; all records count.
    bool OnlyGroupAbsences = false;

private:
    bool NextPeriod();
    TAbwesenheit* SelectAbwesenheit(int32_t kind);
    int64_t GetFreiForTyp(TAbwesenheitsTyp* type, int64_t target) const;

    TAbstractUser* user_;
    int32_t von_;
    int32_t bis_;
    TKernSubscriber* subscriber_;
    int32_t minutesEvent_;
    bool calculated_ = false;
    bool loaded_ = false;
    int32_t sollzeit_ = 0;
    int32_t ferienbezug_ = 0;
    int32_t verfuegbar_ = 0;
    int32_t frei_ = 0;
    std::vector<TAbwesenheit*> all_;
    size_t cursor_ = 0;
    std::vector<TAbwesenheit*> active_;
    std::vector<TAbwesenheit*> free_;
    int32_t periodStart_ = 0;
    int32_t periodEnd_ = 0;  // excluded
};

// --- Shared by the employee's balances -------------------------------------------
// Internal minutes of the employee's stored services dated from..to: open
// ones (kind 0 or 1) and billed ones (kind 0 or 2).
int64_t StoredServiceMinutes(TProjektbearbeiter* employee, int32_t from, int32_t to, int32_t kind);
// Minutes of the employee's stored services dated from..to, open and billed,
// on the holiday activity (the setting "FerienTaetigkeit"); 0 without one.
int64_t HolidayServiceMinutes(TProjektbearbeiter* employee, int32_t from, int32_t to, TKernSubscriber* subscriber,
                              int32_t requestedEvent);

}  // namespace kalmor
