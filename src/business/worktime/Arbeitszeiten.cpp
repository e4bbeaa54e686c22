// Working time: weekly distributions, absences, the target-record and the
// working-time calculators.
#include "business/worktime/Arbeitszeiten.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/core/Sync.h"
#include "business/core/UpdateDbTracker.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/ObjectValues.h"
#include "business/users/BUsers.h"
#include "foundation/CurrencyMath.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernObjectId.h"
#include "kern/KernStrings.h"
#include "persistence/db/KernDBInterfaces.h"
#include "kern/KernPersistenceMapper.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "persistence/sql/SqlUtils.h"
#include "persistence/sysdb/qorSystemDb.h"
#include "business/common/SystemDatabase.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"

namespace kalmor {
namespace {

int64_t RoundDiv(int64_t value, int64_t den) { return curr::detail::DivHalfEven(value, den); }
// Scaled values count ten-thousandths of a minute, so 4252000 is 425.2 and becomes 425. Halves go
// to the even neighbour: 424.5 gives 424 and 425.5 gives 426. The result is narrowed to 32 bits,
// so the minutes must fit there.
int32_t Minutes(int64_t scaled) { return static_cast<int32_t>(RoundDiv(scaled, 10000)); }

bool IsNull(TKernAttribute* member) { return member->IsNull(); }
// A null member counts as 0, so callers that must tell "not set" from zero have to test IsNull
// themselves.
int32_t IntOf(TBAInteger* member) { return member->IsNull() ? 0 : member->GetAsInteger(); }
// Reads the date without a null test, so the optional entry, exit and end dates are tested by the
// callers first.
int32_t DayOfMember(TBADateTime* member) { return DayOf(member->GetAsDateTime()); }

void Watch(TKernMember* member, TKernSubscriber* subscriber, int32_t event) { WatchMember(member, subscriber, event); }

DateParts PartsOf(int32_t day) { return DecodeDate(static_cast<TDateTime>(day)); }
// The day moved by months, its day clamped to the length of the month.
int32_t AddMonths(int32_t day, int months) {
    const DateParts p = PartsOf(day);
    // Months are counted in one running number so that a step over a year end needs no special
    // case. 31 January 2023 plus 1 gives 2023 * 12 + 0 + 1 = 24277, which splits into year 2023
    // and month 2, and the day 31 is clamped to 28.
    int index = p.Year * 12 + (p.Month - 1) + months;
    const int year = index / 12;
    const int month = index % 12 + 1;
    return DayFrom(year, month, std::min(p.Day, DaysInMonth(year, month)));
}
// Monday 0 .. Sunday 6 (1 January 1900, day 2, was a Monday).
int Weekday(int32_t day) { return ((day - 2) % 7 + 7) % 7; }

// The most minutes, either way, that an item and the sum of a weekly
// distribution may hold: its total is read as whole minutes of 32 bits.
constexpr int64_t kMaxDistributionScaled = int64_t{INT32_MAX} * 10000;

// The helpers' conversion error for a distribution text (or a total) that
// holds more minutes than a distribution may.
[[noreturn]] void RefuseDistribution(const std::string& text) {
    throw EConvertError(Format("'%s' is not a valid integer value", {text}));
}

// The callers treat the outcomes differently: ReadDistribution counts NotANumber as zero minutes
// but throws on TooLarge, while WeekDistributionPositions turns both into an empty position.
enum class ItemKind { NotANumber, Number, TooLarge };

// A number with "." as decimal point, exact to four decimals (further digits
// round, halves to even); NotANumber for anything else, TooLarge for a
// number beyond the minutes a distribution may hold.
ItemKind ParseMinutes(const std::string& item, Currency& value) {
    size_t i = 0;
    bool negative = false;
    // One sign is accepted, and only in front. It is applied after rounding, so the rounding works
    // on the magnitude and is the same for both signs.
    if (i < item.size() && (item[i] == '+' || item[i] == '-')) negative = item[i++] == '-';
    __int128 whole = 0;
    int digits = 0;
    bool tooLarge = false;
    while (i < item.size() && item[i] >= '0' && item[i] <= '9') {
        // Once the bound is passed no more digits are accumulated, so a very long number cannot
        // overflow. The scan still goes on, because a stray character further right must make the
        // text NotANumber rather than TooLarge.
        if (!tooLarge) whole = whole * 10 + (item[i] - '0');
        if (whole > kMaxDistributionScaled) tooLarge = true;
        ++i;
        ++digits;
    }
    int64_t fraction = 0;
    int fractionDigits = 0;
    // The fifth decimal decides the rounding, and later non-zero digits only matter when it is a
    // 5. 0.00005 stays 0 because 0 is even, 0.00015 becomes 0.0002 because 1 is odd, and 0.000051
    // becomes 0.0001 because it lies above the half.
    bool roundUp = false, sticky = false, half = false;
    if (i < item.size() && item[i] == '.') {
        ++i;
        while (i < item.size() && item[i] >= '0' && item[i] <= '9') {
            const int d = item[i++] - '0';
            ++digits;
            if (fractionDigits < 4) {
                fraction = fraction * 10 + d;
                ++fractionDigits;
            } else if (fractionDigits == 4) {
                half = d == 5;
                roundUp = d > 5;
                ++fractionDigits;
            } else if (d != 0) {
                sticky = true;
            }
        }
    }
    // Leftover characters or a missing digit reject the text, so an empty item, a lone sign, a
    // lone point and "12a" are not numbers, while "5." and ".5" are.
    if (i != item.size() || digits == 0) return ItemKind::NotANumber;
    if (tooLarge) return ItemKind::TooLarge;
    // Pads the fraction to four places so that it adds to the scaled whole part: for "425.2" the 2
    // becomes 2000 and the scaled value 4252000.
    while (fractionDigits < 4) {
        fraction *= 10;
        ++fractionDigits;
    }
    __int128 scaled = whole * 10000 + fraction;
    if (roundUp || (half && (sticky || (scaled & 1)))) ++scaled;
    // The check during the digit scan is only a coarse guard against overflow. The exact bound is
    // tested here, after the fraction and the rounding are in, and it makes the narrowing to 64
    // bits below lossless.
    if (scaled > kMaxDistributionScaled) return ItemKind::TooLarge;
    value = Currency::FromScaled(static_cast<int64_t>(negative ? -scaled : scaled));
    return ItemKind::Number;
}

// The items of the text and their sum, exact; a text whose items or sum hold
// more minutes than a distribution may is refused.
std::vector<Currency> ReadDistribution(const std::string& distribution, Currency& sum) {
    std::vector<Currency> values;
    // Summed in 128 bits and tested only after the last item, so a large intermediate sum is
    // accepted when later items of the opposite sign bring it back into range.
    __int128 total = 0;
    for (const std::string& item : KernCommaTextItems(distribution, true)) {
        Currency value;
        const ItemKind kind = ParseMinutes(item, value);
        if (kind == ItemKind::TooLarge) RefuseDistribution(distribution);
        // An unreadable item keeps its place as zero. Dropping it would move the items after it to
        // the wrong weekday.
        if (kind == ItemKind::NotANumber) value = Currency{};
        total += value.Scaled;
        values.push_back(value);
    }
    if (total > kMaxDistributionScaled || total < -kMaxDistributionScaled) RefuseDistribution(distribution);
    sum = Currency::FromScaled(static_cast<int64_t>(total));
    return values;
}

// Ten-thousandths of a minute written with "." as decimal point and no
// trailing zeros ("425.2", "-0.0001", "480").
std::string DistributionItemText(int64_t scaled) {
    // The magnitude is formed in unsigned arithmetic because the smallest 64-bit value has no
    // positive counterpart.
    const uint64_t magnitude = scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
    // The sign is written separately: for -1 the whole part is 0, and "-0.0001" would otherwise
    // lose its minus.
    std::string text = (scaled < 0 ? "-" : "") + std::to_string(magnitude / 10000);
    // Adding 10000 and cutting the leading 1 keeps the inner zeros: 2000 gives "2000" and 1 gives
    // "0001".
    std::string decimals = std::to_string(10000 + magnitude % 10000).substr(1);
    while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
    if (!decimals.empty()) text += "." + decimals;
    return text;
}

// Returns null for a null user and for a user that is not an employee, such as a group. Callers
// take null to mean that there are no employment dates and no group memberships.
TProjektbearbeiter* EmployeeOf(TAbstractUser* user) { return dynamic_cast<TProjektbearbeiter*>(user); }

// The employee's entry and exit cut a period.
void ClipToEmployee(TProjektbearbeiter* employee, TKernSubscriber* subscriber, int32_t& from, int32_t& to) {
    // Both dates are watched before they are tested, so filling in a date that is still empty also
    // reaches the subscriber.
    Watch(employee->EintrittPerMember(), subscriber, RequestResubscribe);
    Watch(employee->AustrittPerMember(), subscriber, RequestResubscribe);
    // The period is only ever narrowed. If it lies wholly outside the employment, from ends up
    // after to, and the loops of the callers then do not run.
    if (!IsNull(employee->EintrittPerMember())) from = std::max(from, DayOfMember(employee->EintrittPerMember()));
    if (!IsNull(employee->AustrittPerMember())) to = std::min(to, DayOfMember(employee->AustrittPerMember()));
}

// The member of a target record that a calculator name stands for.
TKernAttribute* RecordMember(TBearbeiterVorgabe* record, const std::string& name) {
    // The names must arrive in lower case. Null means an unknown name: IsAssingned then searches
    // the record's own members, while AddMemberValue throws.
    if (name == "wtage") return record->WTageMember();
    if (name == "soll") return record->SollMember();
    if (name == "ferien") return record->FerienMember();
    if (name == "ferienabsolut") return record->FerienAbsolutMember();
    if (name == "ferienvortrag") return record->FerienvortragMember();
    if (name == "ueberzeitvortrag") return record->UeberzeitvortragMember();
    if (name == "lohn") return record->LohnMember();
    if (name == "gemeinkosten") return record->GemeinkostenMember();
    return nullptr;
}

[[noreturn]] void Unsupported(const std::string& name) {
    throw Exception("BearbeitervorgabeCalc.GetValue: unsupported member " + name);
}

// The last day of the piece of a record that starts on pieceStart: monthly
// records are cut at month ends, yearly ones without a distribution at year
// ends; records with a carry-over are not cut.
int32_t GetAbschnittEnde(TBearbeiterVorgabe* record, int32_t segmentEnd, int32_t pieceStart) {
    int32_t end = segmentEnd;
    // The shares for monthly and yearly amounts take their base period from the first day of the
    // piece alone, hence the cuts. A monthly record from 15 January to 10 March is handed on as 15
    // to 31 January, the whole of February and 1 to 10 March.
    if (IsNull(record->FerienvortragMember()) && IsNull(record->UeberzeitvortragMember())) {
        if (IsTrue(record->IsMonthMember()))
            end = LastDayOfMonth(pieceStart);
        else if (text::Trim(TextOf(record->WTageMember())).empty())
            end = DayFrom(PartsOf(pieceStart).Year, 12, 31);
    }
    return std::min(end, segmentEnd);
}

}  // namespace

// ------------------------------------------------------------ days

int32_t DayOf(TDateTime date) { return static_cast<int32_t>(std::floor(date)); }

int32_t DayFrom(int year, int month, int day) { return DayOf(EncodeDate(year, month, day)); }

int32_t FirstDayOfMonth(int32_t day) {
    const DateParts p = DecodeDate(day);
    return DayFrom(p.Year, p.Month, 1);
}

int32_t LastDayOfMonth(int32_t day) {
    const DateParts p = DecodeDate(day);
    return DayFrom(p.Year, p.Month, DaysInMonth(p.Year, p.Month));
}

// Computes value * num / den. Currency only carries the integer here: the value may be scaled
// minutes or, as in GetSollAnteil, a plain count of days.
int64_t MulDivRound(int64_t value, int64_t num, int64_t den) {
    return curr::MulDiv(Currency::FromScaled(value), num, den).Scaled;
}

// The last day comes first in the parameter list, and both days count. Only Saturdays and Sundays
// are left out; no holidays are considered here.
int32_t WorkdaysBetween(TDateTime last, TDateTime first) {
    const int32_t a = DayOf(first), b = DayOf(last);
    if (b < a) return 0;
    const int32_t days = b - a + 1;
    // Every full week holds five workdays wherever it starts, so only the remaining days, at most
    // six, are tested one by one. Monday to Wednesday of the next week is 10 days: 5 for the full
    // week plus 3, which makes 8.
    int32_t result = days / 7 * 5;
    for (int32_t d = a + days / 7 * 7; d <= b; ++d)
        if (Weekday(d) < 5) ++result;
    return result;
}

// ------------------------------------------------------------ weekly distributions

std::vector<Currency> WeekDistributionItems(const std::string& distribution) {
    Currency sum;
    return ReadDistribution(distribution, sum);
}

Currency WeekDistributionSum(const std::string& distribution) {
    Currency sum;
    ReadDistribution(distribution, sum);
    return sum;
}

// The narrowing to 32 bits holds because ReadDistribution refuses a sum beyond that range.
int32_t WeekDistributionTotal(const std::string& distribution) { return Minutes(WeekDistributionSum(distribution).Scaled); }

// Gives each day of the period the minutes of its weekday, both ends included, with the last day
// again as the first date parameter. For "480,480,480,480,480,0,0" from Monday to Wednesday of the
// next week the result is 2400 + 3 * 480 = 3840 minutes.
Currency WeekDistributionDays(const std::string& distribution, TDateTime last, TDateTime first) {
    const int32_t a = DayOf(first), b = DayOf(last);
    if (b < a) return Currency{};
    const std::vector<Currency> items = WeekDistributionItems(distribution);
    __int128 week = 0;
    int64_t perDay[7] = {};
    // The first seven items stand for Monday to Sunday. Weekdays without an item stay at zero.
    for (size_t i = 0; i < 7 && i < items.size(); ++i) {
        perDay[i] = items[i].Scaled;
        week += perDay[i];
    }
    const int64_t weeks = (static_cast<int64_t>(b) - a + 1) / 7;
    __int128 sum = week * weeks;
    // Full weeks leave the weekday unchanged, so the remainder starts on the weekday of the first
    // day. The 64-bit counter keeps the loop from overflowing when the last day is near the 32-bit
    // limit.
    for (int64_t d = a + weeks * 7; d <= b; ++d) sum += perDay[Weekday(static_cast<int32_t>(d))];
    // The bound on a distribution limits one week, not a long period, so the sum over all weeks
    // needs its own test before it is narrowed.
    if (sum > INT64_MAX || sum < INT64_MIN) curr::RaiseOverflow();
    return Currency::FromScaled(static_cast<int64_t>(sum));
}

double WeekDistributionAverage(const std::string& distribution, TDateTime last, TDateTime first) {
    const int64_t days = static_cast<int64_t>(DayOf(last)) - DayOf(first) + 1;
    // The divisor joins the scale of 10000 and the seven days of a week: 2400 minutes a week are
    // 24000000 scaled and give about 342.86 minutes per calendar day. The result is not rounded.
    return static_cast<double>(WeekDistributionSum(distribution).Scaled) / 70000.0 * static_cast<double>(days);
}

// Keeps apart what ReadDistribution merges: an unreadable item stays an empty position instead of
// a zero. An item that is too large is also left empty, and no sum is checked, so such a text does
// not throw for its size here.
std::vector<std::optional<Currency>> WeekDistributionPositions(const std::string& distribution) {
    std::vector<std::optional<Currency>> positions;
    for (const std::string& item : KernCommaTextItems(distribution, true)) {
        Currency value;
        if (ParseMinutes(item, value) == ItemKind::Number)
            positions.emplace_back(value);
        else
            positions.emplace_back();
    }
    return positions;
}

std::string WeekDistributionItemText(Currency minutes) { return DistributionItemText(minutes.Scaled); }

std::string MakeWeekDistribution(bool asIntegers, Currency weekTotal) {
    // Applies the limit that reading applies, so that no text is built whose total
    // ReadDistribution would refuse.
    if (weekTotal.Scaled > kMaxDistributionScaled || weekTotal.Scaled < -kMaxDistributionScaled)
        RefuseDistribution(CurrToStr(weekTotal));
    std::string text;
    if (asIntegers) {
        // Divides by 5 and by the scale of 10000 in one rounding. The rounded fifth is repeated,
        // so the text may read back to another total: 2502 minutes give five times 500, which is
        // 2500.
        const std::string fifth = std::to_string(RoundDiv(weekTotal.Scaled, 50000));
        for (int i = 0; i < 5; ++i) text += fifth + ",";
    } else {
        // Five equal fifths to four decimals; what does not divide by five
        // goes a ten-thousandth each to the first days, so that the text
        // reads back to the same total.
        const int64_t fifth = weekTotal.Scaled / 5;
        // Integer division truncates toward zero, so the rest has the sign of the total. A scaled
        // total of 7 gives fifth 1 and rest 2, hence 2, 2, 1, 1, 1; a total of -7 gives the same
        // numbers with a minus.
        const int64_t rest = weekTotal.Scaled % 5;
        for (int64_t i = 0; i < 5; ++i)
            text += DistributionItemText(fifth + (i < (rest < 0 ? -rest : rest) ? (rest < 0 ? -1 : 1) : 0)) + ",";
    }
    // The loops leave a trailing comma, and these two zeros are Saturday and Sunday.
    return text + "0,0";
}

// ------------------------------------------------------------ absences

void LoadAbwesenheiten(TAbstractUser* user, int32_t kind, std::vector<TAbwesenheit*>& target,
                       TKernSubscriber* subscriber) {
    // Cleared before the user is tested, so a call without a user leaves an empty list and not the
    // result of an earlier call.
    target.clear();
    if (!user) return;
    // The user's own list goes in first and the lists of the groups follow. The stable sort at the
    // end keeps that order for absences that start on the same day.
    std::vector<TKernMultiLink*> lists = {user->abwesenheitenMember()};
    if (auto* employee = EmployeeOf(user)) {
        TKernMultiLink* groups = employee->gruppenMember();
        // Joining or leaving a group changes which lists have to be read, so the membership itself
        // is watched.
        Watch(groups, subscriber, RequestResubscribe);
        for (int i = 0; i < groups->Count(); ++i)
            if (auto* group = dynamic_cast<TAbstractUser*>(groups->GetKernObject(i)))
                lists.push_back(group->abwesenheitenMember());
    }
    for (TKernMultiLink* list : lists) {
        Watch(list, subscriber, RequestResubscribe);
        for (int i = 0; i < list->Count(); ++i) {
            auto* absence = dynamic_cast<TAbwesenheit*>(list->GetKernObject(i));
            if (!absence) continue;
            // The members that decide the filter are watched before it is applied. An absence that
            // is left out now can thus still notify the subscriber when it becomes active, valid
            // or of the wanted type.
            Watch(absence->TypMember(), subscriber, RequestReevaluate);
            Watch(absence->AktivMember(), subscriber, RequestReevaluate);
            Watch(absence->IsValidMember(), subscriber, RequestReevaluate);
            // A kind of -1 accepts every type; Calculate loads that way and selects by kind later.
            if ((kind == -1 || absence->TypMember()->GetAsInteger() == kind) && IsTrue(absence->AktivMember()) &&
                IsTrue(absence->IsValidMember()))
                target.push_back(absence);
        }
    }
    // Ascending start days are a precondition of NextPeriod, which stops at the first absence that
    // starts after the current day.
    std::stable_sort(target.begin(), target.end(), [](TAbwesenheit* a, TAbwesenheit* b) {
        return DayOfMember(a->DatumMember()) < DayOfMember(b->DatumMember());
    });
}

// ------------------------------------------------------------ target records

TBearbeitervorgabeCalc::TBearbeitervorgabeCalc(TAbstractUser* user, int32_t eventCode, TKernSubscriber* subscriber,
                                               TDateTime von, TDateTime bis)
    : user_(user), eventCode_(eventCode), subscriber_(subscriber), von_(DayOf(von)), bis_(DayOf(bis)) {}

// Everything that is not the user's own record is treated as a group record throughout the walk.
bool TBearbeitervorgabeCalc::IsOwn(TBearbeiterVorgabe* record) const { return record->bearbeiterObject() == user_; }

// Tells whether a record has something to say about a value. The walk skips records that do not,
// so they neither supply the value nor end the validity of another record.
bool TBearbeitervorgabeCalc::IsAssingned(const std::string& memberName, TBearbeiterVorgabe* record) {
    if (!record) return false;
    const std::string name = text::LowerCase(memberName);
    TKernMember* member = RecordMember(record, name);
    if (!member) member = record->FindMemberByName(memberName);
    if (!member) Unsupported(name);
    // Watched before it is tested, because a member filled in later brings the record into the
    // walk.
    Watch(member, subscriber_, RequestResubscribe);
    bool set = false;
    if (auto* textMember = dynamic_cast<TBAString*>(member))
        set = !TextOf(textMember).empty();
    else if (auto* number = dynamic_cast<TBANumeric*>(member))
        set = !number->IsNull();
    else
        throw Exception("TBearbeitervorgabeCalc.IsAssingned: unsupported type for member " + name);
    if (set) return true;
    // A missing distribution can be replaced by a target amount, and a missing relative value by
    // an absolute one, as AddMemberValue computes both pairs. The two substitutes have no fallback
    // of their own, so the recursion is one level deep.
    if (name == "wtage") return IsAssingned("soll", record);
    if (name == "ferien") return IsAssingned("ferienabsolut", record);
    return false;
}

// The result is in ten-thousandths. Lower-casing the name here matters, since the walk and
// RecordMember compare with lower-case names.
int64_t TBearbeitervorgabeCalc::GetValue(const std::string& memberName) { return Walk(text::LowerCase(memberName)); }

// Moves through the records by date and finds which one applies on each stretch of the period. An
// own record goes before a group record, and a later own record goes before an earlier one until
// it ends. Each stretch is cut into pieces, and AddMemberValue adds the value of each piece to the
// result.
int64_t TBearbeitervorgabeCalc::Walk(const std::string& name) {
    int64_t result = 0;
    // Cleared for each walk and set again by AddMemberValue, so afterwards it holds the last
    // record that contributed, or null if none did.
    lastDefault_ = nullptr;
    if (!user_) return 0;
    // A name the sums do not know is refused by the record's member test on
    // the walk, or when a value is added.
    int32_t start = von_, end = bis_;
    if (ClipToEmployment)
        if (auto* employee = EmployeeOf(user_)) ClipToEmployee(employee, subscriber_, start, end);
    // The walk looks at only one candidate ahead and ends a stretch on the day before that
    // candidate starts. It therefore depends on this list being in ascending order of start dates.
    TKernObjectList* ordered = user_->orderedvorgabenMember();
    Watch(ordered, subscriber_, RequestResubscribe);
    std::vector<TBearbeiterVorgabe*> records;
    for (int i = 0; i < ordered->Count(); ++i)
        if (auto* record = dynamic_cast<TBearbeiterVorgabe*>(ordered->GetKernObject(i))) records.push_back(record);

    auto isGroup = [&](TBearbeiterVorgabe* r) { return !IsOwn(r); };
    auto datum = [](TBearbeiterVorgabe* r) { return DayOfMember(r->datumMember()); };
    auto endDatum = [](TBearbeiterVorgabe* r) { return DayOfMember(r->EndDatumMember()); };
    auto hasEnd = [](TBearbeiterVorgabe* r) { return !r->EndDatumMember()->IsNull(); };

    // Own records that were interrupted by later own records wait here and resume when those end.
    // With A for the whole year and B for March, A applies until the end of February, B in March
    // and A again from 1 April.
    std::vector<TBearbeiterVorgabe*> stack;
    TBearbeiterVorgabe* lastGroup = nullptr;
    size_t i = 0;
    int32_t cursor = start;
    // Starts before the cursor. Records that begin before the period produce stretches that end
    // too early to be added, yet they still pass through current, so the right one is in force on
    // the first day.
    int32_t segmentEnd = start - 1;
    TBearbeiterVorgabe* current = nullptr;
    TBearbeiterVorgabe* next = nullptr;
    // When an own record runs out, the most recently interrupted own record follows, then the
    // latest group record, and null if there is neither. A resumed record that has itself ended
    // adds nothing and is replaced on the next pass.
    auto popOrGroup = [&]() {
        if (stack.empty()) return lastGroup;
        TBearbeiterVorgabe* top = stack.back();
        stack.pop_back();
        return top;
    };
    while (cursor <= end) {
        // Settles two things for the current record: the last day on which it applies and the
        // record that follows. It repeats only when a group record was merely noted and the next
        // candidate has to be looked at.
        for (;;) {
            TBearbeiterVorgabe* candidate = nullptr;
            while (i < records.size()) {
                TBearbeiterVorgabe* c = records[i];
                // The member test comes first, so its subscription is also made for own records
                // that are then skipped because only group defaults are wanted.
                if (!IsAssingned(name, c) || (OnlyGroupDefaults && IsOwn(c))) {
                    ++i;
                    continue;
                }
                candidate = c;
                break;
            }
            if (simpleWalk_) {
                // In the simple walk end dates and the distinction between own and group records
                // play no part: each record applies until the day before the next one.
                next = candidate;
                ++i;
                segmentEnd = candidate ? datum(candidate) - 1 : end;
                break;
            }
            // A record that ends before it begins is open-ended.
            if (current && hasEnd(current) && datum(current) > endDatum(current)) current->EndDatumMember()->SetToNull();
            // With no record, or only a group record, in force, the next candidate takes over
            // whoever owns it. Without a candidate the stretch runs to the end of the period.
            if (!current || isGroup(current)) {
                next = candidate;
                segmentEnd = candidate ? datum(candidate) - 1 : end;
                if (candidate && isGroup(candidate)) lastGroup = candidate;
                ++i;
                break;
            }
            if (!hasEnd(current)) {
                ++i;
                if (candidate && isGroup(candidate)) {
                    // Group records do not interrupt an own open-ended record.
                    lastGroup = candidate;
                    continue;
                }
                next = candidate;
                segmentEnd = candidate ? datum(candidate) - 1 : end;
                // An open-ended record cannot run out, so nothing that waited beneath it can come
                // back, and it replaces the whole stack.
                stack.assign(1, current);
                break;
            }
            // The candidate starts while the current own record is still valid. A group record is
            // only noted for later; an own record interrupts, and the current one is put on the
            // stack to resume.
            if (candidate && endDatum(current) >= datum(candidate)) {
                ++i;
                if (isGroup(candidate)) {
                    lastGroup = candidate;
                    continue;
                }
                next = candidate;
                segmentEnd = datum(candidate) - 1;
                stack.push_back(current);
                break;
            }
            // The record ends before the candidate starts. The index is not advanced, so the same
            // candidate is looked at again with the follower as the current record.
            segmentEnd = endDatum(current);
            next = popOrGroup();
            break;
        }
        segmentEnd = std::min(segmentEnd, end);
        if (current && subscriber_) {
            Watch(current->datumMember(), subscriber_, RequestResubscribe);
            Watch(current->EndDatumMember(), subscriber_, RequestResubscribe);
            Watch(current->IsMonthMember(), subscriber_, RequestResubscribe);
        }
        // Stretches that end before the cursor add nothing, but the walk still moves on to the
        // next record. Days without a record in force are passed over here and count as zero.
        if (segmentEnd >= cursor) {
            if (current) {
                int32_t pieceStart = cursor;
                do {
                    const int32_t pieceEnd = GetAbschnittEnde(current, segmentEnd, pieceStart);
                    AddMemberValue(name, current, result, pieceStart, pieceEnd);
                    pieceStart = pieceEnd + 1;
                } while (pieceStart <= segmentEnd);
            }
            cursor = segmentEnd + 1;
        }
        current = next;
    }
    return result;
}

void TBearbeitervorgabeCalc::AddMemberValue(const std::string& memberName, TBearbeiterVorgabe* record,
                                            int64_t& result, int32_t from, int32_t to) {
    lastDefault_ = record;
    std::string name = memberName;
    // A record with a target amount is computed from it even if it also holds a distribution. This
    // matches IsAssingned, which accepts either for this name.
    if (name == "wtage" && !record->SollMember()->IsNull()) name = "soll";
    TKernAttribute* member = RecordMember(record, name);
    if (!member) Unsupported(name);
    Watch(member, subscriber_, RequestReevaluate);
    const bool groupFlag = record->bearbeiterObject() != user_;
    const bool isMonth = IsTrue(record->IsMonthMember());
    if (name == "ferienvortrag") {
        // Carry-overs are assigned, not added, so the last record reached in the walk determines
        // the result. The cast to 64 bits comes before the scaling because the product can exceed
        // 32 bits.
        result = static_cast<int64_t>(IntOf(record->FerienvortragMember())) * 10000;
    } else if (name == "ueberzeitvortrag") {
        result = static_cast<int64_t>(IntOf(record->UeberzeitvortragMember())) * 10000;
    } else if (name == "wtage") {
        const std::string distribution = TextOf(record->WTageMember());
        // In average mode a seventh of the week for every calendar day,
        // rounded once to ten-thousandths.
        const int64_t value = averageMode_ ? MulDivRound(WeekDistributionSum(distribution).Scaled,
                                                         static_cast<int64_t>(to) - from + 1, 7)
                                           : WeekDistributionDays(distribution, to, from).Scaled;
        result = curr::Add(Currency::FromScaled(result), Currency::FromScaled(value)).Scaled;
    } else if (name == "soll") {
        result += GetSollAnteil(isMonth, from, to, static_cast<int64_t>(IntOf(record->SollMember())) * 10000);
    } else if (name == "ferien" || name == "ferienabsolut") {
        // Zero tells GetZeitAnteil to use the calendar month or year. For an employee's yearly
        // records the start is asked from the employee instead, since the period need not begin on
        // 1 January.
        int32_t periodStart = 0;
        TProjektbearbeiter* employee = EmployeeOf(user_);
        if (employee && !isMonth) periodStart = DayOf(employee->GetFerienPeriodeStart(from, subscriber_, eventCode_));
        // Which branch runs depends on this member being null, so it is watched even when the
        // relative value is the one requested.
        Watch(record->FerienAbsolutMember(), subscriber_, RequestReevaluate);
        // A relative value is measured against the group's target time and an absolute one against
        // the user's own, unless the record belongs to a group. With 9600 relative minutes for a
        // full year, 2400 minutes a week in the group and 1200 for the user, the result is 4800.
        if (record->FerienAbsolutMember()->IsNull())
            result += GetZeitAnteil(true, isMonth, periodStart, from, to,
                                    static_cast<int64_t>(IntOf(record->FerienMember())) * 10000);
        else
            result += GetZeitAnteil(groupFlag, isMonth, periodStart, from, to,
                                    static_cast<int64_t>(IntOf(record->FerienAbsolutMember())) * 10000);
    } else if (name == "lohn" || name == "gemeinkosten") {
        TxonCurrency* amount = name == "lohn" ? record->LohnMember() : record->GemeinkostenMember();
        // Amounts of money are shared out over the calendar month or year, hence the period start
        // of zero. A null amount adds nothing.
        result += GetZeitAnteil(groupFlag, isMonth, 0, from, to, amount->IsNull() ? 0 : amount->GetAsCurrency().Scaled);
    } else {
        Unsupported(name);
    }
}

// Shares a monthly or yearly amount by workdays, with the month or year of the first day as the
// base. A monthly 9600 minutes for 1 to 15 June 2023 gives 9600 * 11 / 22 = 4800.
int64_t GetSollAnteil(bool isMonth, int32_t from, int32_t to, int64_t amount) {
    if (to < from) return 0;
    const DateParts p = PartsOf(from);
    const int32_t baseFrom = isMonth ? DayFrom(p.Year, p.Month, 1) : DayFrom(p.Year, 1, 1);
    const int32_t baseTo = isMonth ? LastDayOfMonth(from) : DayFrom(p.Year, 12, 31);
    const int32_t workdays = WorkdaysBetween(baseTo, baseFrom);
    if (workdays <= 0) return 0;
    return MulDivRound(WorkdaysBetween(to, from), amount, workdays);
}

// Shares an amount by target time: the average target time of the piece divided by that of the
// whole month or year. The two nested calculators ask only for "wtage", which does not lead back
// here, so the nesting ends.
int64_t TBearbeitervorgabeCalc::GetZeitAnteil(bool onlyGroup, bool isMonth, int32_t periodStart, int32_t from,
                                              int32_t to, int64_t amount) {
    if (to < from) return 0;
    if (periodStart == 0) {
        const DateParts p = PartsOf(from);
        periodStart = isMonth ? DayFrom(p.Year, p.Month, 1) : DayFrom(p.Year, 1, 1);
    }
    // Moving by whole months and stepping back one day gives the inclusive last day, also for a
    // yearly period that starts within a calendar year.
    const int32_t periodEnd = AddMonths(periodStart, isMonth ? 1 : 12) - 1;
    TBearbeitervorgabeCalc full(user_, eventCode_, subscriber_, periodStart, periodEnd);
    // The base is the whole period regardless of entry and exit. Clipping it would shrink the
    // divisor and give somebody who joins during the year too large a share.
    full.ClipToEmployment = false;
    full.OnlyGroupDefaults = onlyGroup;
    const int64_t h = full.GetWTageAverage();
    TBearbeitervorgabeCalc part(user_, eventCode_, subscriber_, from, to);
    // Both walks run before the divisor is tested, so the subscriptions of both exist even when
    // the result is zero.
    const int64_t share = part.GetWTageAverage();
    // Without any target time in the whole period there is nothing to share by, and the division
    // would fail.
    if (h == 0) return 0;
    return MulDivRound(amount, share, h);
}

// Rounds once, after all pieces have been added; GetWTageExact returns the same sum unrounded.
int32_t TBearbeitervorgabeCalc::GetWTage() { return Minutes(GetValue("wtage")); }

Currency TBearbeitervorgabeCalc::GetWTageExact() { return Currency::FromScaled(GetValue("wtage")); }

int64_t TBearbeitervorgabeCalc::GetWTageAverage() {
    // AddMemberValue reads this flag for distributions; target amounts are computed the same way
    // in both modes. It must be cleared on an exception too, or later calls for exact days would
    // return averages.
    averageMode_ = true;
    try {
        const int64_t value = GetValue("wtage");
        averageMode_ = false;
        return value;
    } catch (...) {
        averageMode_ = false;
        throw;
    }
}

namespace {
// The carry-over walk: no clipping, every record valid until the next one.
int64_t CarryOverWalk(bool& clip, bool& simple, const std::function<int64_t()>& walk) {
    // Both parameters are references to the calculator's own settings, so the walk sees the
    // changed values. They are put back on return and on an exception.
    const bool oldClip = clip, oldSimple = simple;
    clip = false;
    simple = true;
    try {
        const int64_t value = walk();
        clip = oldClip;
        simple = oldSimple;
        return value;
    } catch (...) {
        clip = oldClip;
        simple = oldSimple;
        throw;
    }
}
}  // namespace

int32_t TBearbeitervorgabeCalc::GetUeberzeitvortrag() {
    return Minutes(CarryOverWalk(ClipToEmployment, simpleWalk_, [this] { return GetValue("ueberzeitvortrag"); }));
}

int32_t TBearbeitervorgabeCalc::GetFerienvortrag() {
    return Minutes(CarryOverWalk(ClipToEmployment, simpleWalk_, [this] { return GetValue("ferienvortrag"); }));
}

int32_t TBearbeitervorgabeCalc::GetFerien() { return Minutes(GetValue("ferien")); }

Currency TBearbeitervorgabeCalc::GetLohn() {
    // The monetary rounding is applied once to the sum, not to each piece of the walk.
    return RoundToCurrency(nullptr, subscriber_, Currency::FromScaled(GetValue("lohn")));
}

Currency TBearbeitervorgabeCalc::GetGemeinkosten() {
    return RoundToCurrency(nullptr, subscriber_, Currency::FromScaled(GetValue("gemeinkosten")));
}

// ------------------------------------------------------------ working time

TArbeitszeitCalc::TArbeitszeitCalc(TAbstractUser* user, TDateTime von, TDateTime bis, TKernSubscriber* subscriber,
                                   bool resubscribe)
    : user_(user),
      von_(DayOf(von)),
      bis_(DayOf(bis)),
      subscriber_(subscriber),
      minutesEvent_(resubscribe ? RequestResubscribe : RequestReevaluate) {}

// The four getters share one calculation: the first call runs Calculate, and the others read the
// stored results until a setter resets them.
int32_t TArbeitszeitCalc::GetSollzeit() {
    Calculate();
    return sollzeit_;
}
int32_t TArbeitszeitCalc::GetFerienbezug() {
    Calculate();
    return ferienbezug_;
}
int32_t TArbeitszeitCalc::GetVerfuegbar() {
    Calculate();
    return verfuegbar_;
}
int32_t TArbeitszeitCalc::GetFreiMinuten() {
    Calculate();
    return frei_;
}
void TArbeitszeitCalc::SetVon(TDateTime von) {
    von_ = DayOf(von);
    Reset();
}
void TArbeitszeitCalc::SetBis(TDateTime bis) {
    bis_ = DayOf(bis);
    Reset();
}
// Discards the results but keeps the loaded absences, so a calculator that is moved from period to
// period reads them only once.
void TArbeitszeitCalc::Reset() {
    calculated_ = false;
    sollzeit_ = ferienbezug_ = verfuegbar_ = frei_ = 0;
}

namespace {
bool IsGroupAbsence(TAbwesenheit* a) { return dynamic_cast<TBenutzerGruppe*>(a->bearbeiterObject()) != nullptr; }
bool IsEmployeeAbsence(TAbwesenheit* a) { return dynamic_cast<TProjektbearbeiter*>(a->bearbeiterObject()) != nullptr; }
// An absence without an end date lasts one day.
int32_t EndOf(TAbwesenheit* a) {
    return a->BisDatumMember()->IsNull() ? DayOfMember(a->DatumMember()) : DayOfMember(a->BisDatumMember());
}
// Null minutes mean a whole day and have no number, so the callers test for null before they call
// this.
int64_t AbsentScaled(TAbwesenheit* a) { return static_cast<int64_t>(a->MinutenAbwesendMember()->GetAsInteger()) * 10000; }

// Free-time absences in the order they share a day: higher type priority,
// then more minutes (whole days first), then a fixed order of objects.
bool FreeBefore(TAbwesenheit* x, TAbwesenheit* y) {
    TAbwesenheitsTyp* tx = x->typlinkObject();
    TAbwesenheitsTyp* ty = y->typlinkObject();
    // Priorities are compared only between two different types. With the same type, or with a type
    // missing, the minutes decide.
    if (tx && ty && tx != ty) {
        const int32_t px = IntOf(tx->PriorityMember()), py = IntOf(ty->PriorityMember());
        if (px != py) return px > py;
    }
    // A whole day has no minutes stored, and the largest 32-bit value places it before any smaller
    // number of minutes.
    const int64_t mx = x->MinutenAbwesendMember()->IsNull() ? INT32_MAX : x->MinutenAbwesendMember()->GetAsInteger();
    const int64_t my = y->MinutenAbwesendMember()->IsNull() ? INT32_MAX : y->MinutenAbwesendMember()->GetAsInteger();
    if (mx != my) return mx > my;
    return std::less<TAbwesenheit*>()(x, y);
}
}  // namespace

// Splits the period into stretches with the same absences, picks one absence of each kind per
// stretch and takes them off the target time in a fixed order: kind 0, then 1, then 2.
void TArbeitszeitCalc::Calculate() {
    if (calculated_) return;
    // This narrows the stored dates themselves. Running it again after a setter does no harm,
    // because clipping an already clipped date leaves it unchanged.
    if (ClipToEmployment)
        if (auto* employee = EmployeeOf(user_)) ClipToEmployee(employee, subscriber_, von_, bis_);
    if (!loaded_) {
        LoadAbwesenheiten(user_, -1, all_, subscriber_);
        for (TAbwesenheit* a : all_) {
            Watch(a->DatumMember(), subscriber_, RequestResubscribe);
            Watch(a->BisDatumMember(), subscriber_, RequestResubscribe);
        }
        loaded_ = true;
    }
    cursor_ = 0;
    active_.clear();
    // NextPeriod begins each stretch where the previous one ended, so the first has to be primed
    // with the start day.
    periodEnd_ = von_;
    TBearbeitervorgabeCalc targets(user_, RequestReevaluate, subscriber_, von_, von_);
    targets.OnlyGroupDefaults = OnlyGroup;
    int64_t sollzeit = 0, ferien = 0, verfuegbar = 0, frei = 0;
    while (NextPeriod()) {
        // The selection of kind 0 also fills free_, which GetFreiForTyp reads further down, so it
        // must come before the daily loop.
        TAbwesenheit* f = SelectAbwesenheit(0);
        TAbwesenheit* h = SelectAbwesenheit(1);
        TAbwesenheit* k = SelectAbwesenheit(2);
        auto partial = [](TAbwesenheit* a) { return a && !a->MinutenAbwesendMember()->IsNull(); };
        // Absence minutes apply to each day, so a partial absence forces single days. With
        // whole-day absences only, or none, the stretch is computed in one step. The period end is
        // exclusive and later than the start, so the step is at least 1.
        const int32_t step = partial(f) || partial(h) || partial(k) ? 1 : periodEnd_ - periodStart_;
        for (int32_t m = periodStart_; m < periodEnd_; m += step) {
            targets.SetVon(m);
            targets.SetBis(m + step - 1);
            const int64_t t = targets.GetWTageExact().Scaled;
            int64_t v = 0;
            if (f) {
                if (FreeType)
                    v = GetFreiForTyp(FreeType, t);
                else if (f->MinutenAbwesendMember()->IsNull())
                    v = t;
                else
                    v = std::min(AbsentScaled(f), t);
            }
            // Each deduction works on what the one before left. With 480 target minutes, 60 of
            // kind 0, 240 of kind 1 and 120 of kind 2, the target drops to 420, 240 are taken and
            // 60 remain available.
            const int64_t u = t - v;
            int64_t taken = 0;
            if (h) {
                Watch(h->MinutenAbwesendMember(), subscriber_, minutesEvent_);
                taken = h->MinutenAbwesendMember()->IsNull() ? u : std::min(u, AbsentScaled(h));
            }
            int64_t r = u - taken;
            if (k) {
                Watch(k->MinutenAbwesendMember(), subscriber_, minutesEvent_);
                r = k->MinutenAbwesendMember()->IsNull() ? 0 : std::max<int64_t>(0, r - AbsentScaled(k));
            }
            // Each figure is rounded to whole minutes per step, so the totals are sums of rounded
            // values and can differ slightly from a rounded exact sum.
            sollzeit += Minutes(u);
            ferien += Minutes(taken);
            verfuegbar += Minutes(r);
            frei += Minutes(v);
        }
    }
    sollzeit_ = static_cast<int32_t>(sollzeit);
    ferienbezug_ = static_cast<int32_t>(ferien);
    verfuegbar_ = static_cast<int32_t>(verfuegbar);
    frei_ = static_cast<int32_t>(frei);
    calculated_ = true;
}

// Delivers the next stretch in which the set of active absences does not change, with an exclusive
// end. For days 1 to 31 and an absence from 10 to 12, the stretches are 1 to 9, 10 to 12 and 13 to
// 31.
bool TArbeitszeitCalc::NextPeriod() {
    const int32_t p = periodEnd_;
    int32_t q = bis_ + 1;
    // Also ends at once when clipping has left an empty period.
    if (p > bis_) return false;
    while (cursor_ < all_.size()) {
        TAbwesenheit* a = all_[cursor_];
        if (a->DatumMember()->IsNull()) {
            ++cursor_;
            continue;
        }
        const int32_t first = DayOfMember(a->DatumMember());
        // The next start cuts the stretch. The cursor stays on this absence, which is taken in
        // once a stretch begins on its start day.
        if (first > p) {
            q = std::min(q, first);
            break;
        }
        ++cursor_;
        // An absence that was already over before this stretch is passed without becoming active.
        if (EndOf(a) >= p) active_.push_back(a);
    }
    std::erase_if(active_, [p](TAbwesenheit* a) { return EndOf(a) < p; });
    // The stretch ends with the earliest end among the active absences. Those over before p were
    // removed above, so the cut lies after p and the stretch has at least one day.
    for (TAbwesenheit* a : active_) q = std::min(q, EndOf(a) + 1);
    periodStart_ = p;
    periodEnd_ = q;
    return true;
}

// Reduces the active absences of one kind to the one that counts: whole days go before partial
// ones, an employee's before a group's for the same type, and more minutes before fewer between
// different types.
TAbwesenheit* TArbeitszeitCalc::SelectAbwesenheit(int32_t kind) {
    if (kind == 0) free_.clear();
    TAbwesenheit* chosen = nullptr;
    for (TAbwesenheit* a : active_) {
        // Watched before the filter, since a changed type can move an absence into this kind.
        Watch(a->TypMember(), subscriber_, RequestResubscribe);
        Watch(a->MinutenAbwesendMember(), subscriber_, RequestResubscribe);
        if (a->TypMember()->GetAsInteger() != kind) continue;
        if ((OnlyGroup || OnlyGroupAbsences) && a->bearbeiterObject() == user_) continue;
        if (kind == 0) free_.push_back(a);
        if (!chosen) {
            chosen = a;
            continue;
        }
        const bool aWhole = a->MinutenAbwesendMember()->IsNull();
        const bool cWhole = chosen->MinutenAbwesendMember()->IsNull();
        if (aWhole || cWhole) {
            if (aWhole && cWhole) {
                // Of two whole-day absences the later in the list wins, except that a group's does
                // not displace an employee's.
                if (!(IsGroupAbsence(a) && IsEmployeeAbsence(chosen))) chosen = a;
            } else if (aWhole) {
                chosen = a;
            }
        } else if (a->typlinkObject() == chosen->typlinkObject()) {
            if (IsGroupAbsence(a) && IsEmployeeAbsence(chosen)) {
                // The losing group absence also leaves free_, so that GetFreiForTyp does not count
                // the same type twice for the group and the employee.
                if (kind == 0) std::erase(free_, a);
            } else if (IsEmployeeAbsence(a) && IsGroupAbsence(chosen)) {
                if (kind == 0) std::erase(free_, chosen);
                chosen = a;
            } else {
                chosen = a;
            }
        } else if (a->MinutenAbwesendMember()->GetAsInteger() > chosen->MinutenAbwesendMember()->GetAsInteger()) {
            // Between different types an equal number of minutes keeps the absence chosen first.
            // Both stay in free_, because GetFreiForTyp weighs the types against each other.
            chosen = a;
        }
    }
    if (kind == 0) std::stable_sort(free_.begin(), free_.end(), FreeBefore);
    return chosen;
}

// Returns the part of the target time that goes to one type, reading free_ in the order of
// FreeBefore. A type without an active absence gets zero.
int64_t TArbeitszeitCalc::GetFreiForTyp(TAbwesenheitsTyp* type, int64_t target) const {
    auto first = std::find_if(free_.begin(), free_.end(), [type](TAbwesenheit* a) { return a->typlinkObject() == type; });
    if (first == free_.end()) return 0;
    int64_t c = (*first)->MinutenAbwesendMember()->IsNull() ? target : std::min(AbsentScaled(*first), target);
    for (auto it = first + 1; it != free_.end(); ++it) {
        // Further entries of the same type are passed over. The next entry of another type is
        // subtracted and ends the search: 240 minutes followed by 60 of another type leave 180,
        // and a whole day there leaves nothing.
        if ((*it)->typlinkObject() == type) continue;
        if ((*it)->MinutenAbwesendMember()->IsNull()) return 0;
        c -= AbsentScaled(*it);
        break;
    }
    return std::max<int64_t>(c, 0);
}

// ------------------------------------------------------------ service sums

int64_t StoredServiceMinutes(TProjektbearbeiter* employee, int32_t from, int32_t to, int32_t kind) {
    // A missing employee or a reversed period yields zero without a query.
    if (!employee || to < from) return 0;
    auto* stored = dynamic_cast<TKernBDEObjectId*>(employee->GetId());
    // An employee whose id has no database value cannot be matched in the tables, so the sum is
    // zero.
    if (!stored || !stored->HasDbValue()) return 0;
    const int32_t id = KernDbValueOf(stored);
    const std::string where = " WHERE Bearbeiter = " + std::to_string(id) + " AND " +
                              SqlHelper().BetweenDates("Datum", from, to);
    int64_t minutes = 0;
    for (const char* table : {"OffeneLeistung", "VerrechneteLeistung"}) {
        // Kind 1 reads only the first table and kind 2 only the second; any other value adds up
        // both.
        if ((kind == 1 && std::string(table) == "VerrechneteLeistung") ||
            (kind == 2 && std::string(table) == "OffeneLeistung"))
            continue;
        const Variant sum = ExecuteSqlScalar(std::string("SELECT SUM(MinutenInt) FROM ") + table + where);
        // SUM over no matching rows gives null in SQL, which here counts as no minutes.
        if (!sum.IsEmpty() && !sum.IsNull()) minutes += sum.AsInt64();
    }
    return minutes;
}

}  // namespace kalmor
