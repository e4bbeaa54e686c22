// Dates in expressions: today, the parts of a date and a time, month and day
// offsets, the first and last day of month, quarter and year, the Monday of
// a week (weeks begin on Monday), and a date from its parts.
//
// A receiver that is no date-time, or a null date, leaves the result without
// a value; the time parts (hours … milliseconds) give 0 instead.
#include "business/expressions/OclOpsSupport.h"
#include "foundation/xonUtils.h"
#include "kern/KernAttributes.h"
#include "platform/DateCalc.h"
#include "platform/DateTime.h"

namespace kalmor {

namespace {

using namespace oclops;

// The receiver's date-time; false for no date-time or a null one.
bool DateOfReceiver(TKernOclNode* node, TDateTime& value) {
    auto* date = dynamic_cast<TBADateTime*>(ValueOf(node));
    // The null test has to precede GetAsDateTime, which raises an error on a null date. On false,
    // value stays as the caller set it.
    if (!date || date->IsNull()) return false;
    value = date->GetAsDateTime();
    return true;
}

// These two stand apart from the list below because they declare no receiver type and never read
// a0. Each name in that list needs a body from one of the macros further down, or the class lacks
// its Init and evaluation.
KALMOR_OCL_IMPURE_OPERATION(Date)
KALMOR_OCL_IMPURE_OPERATION(EncodeDate)
#define KALMOR_DATE_OPERATIONS(X)                                                                         \
    X(Year) X(Month) X(Day) X(IncMonth) X(IncDay) X(FirstOfMonth) X(LastOfMonth) X(FirstOfQuarter)       \
    X(LastOfQuarter) X(FirstOfYear) X(LastOfYear) X(MondayOfWeek) X(Hours) X(Minutes) X(Seconds)          \
    X(Milliseconds)
KALMOR_DATE_OPERATIONS(KALMOR_OCL_OPERATION)

void TBOS_Date::Init() { InitSymbol("date", {nullptr}, dmNone, GetHelp()->DateTimeType, true); }
// The day is read at each evaluation, so the same expression gives another result tomorrow
// although none of its arguments changed.
KALMOR_OCL_EVALUATE(Date) { GetHelp()->SetDateTimeResult(result, Today()); }

// A part of the date as an integer.
#define KALMOR_DATE_PART(Class, Name, Part)                                                               \
    void TBOS_##Class::Init() { InitSymbol(Name, {GetHelp()->DateTimeType}, dmNone, GetHelp()->IntegerType, true); } \
    KALMOR_OCL_EVALUATE(Class) {                                                                          \
        TDateTime value = 0;                                                                              \
        if (!DateOfReceiver(a0, value)) return SetNil(result);                                            \
        GetHelp()->SetIntegerResult(result, DecodeDate(value).Part);                                      \
    }
// The last macro argument is the field picked from the decoded date: 15 March 2024 gives year
// 2024, month 3 and day 15. Without a date the result is nil, as 0 would be no month or day.
KALMOR_DATE_PART(Year, "year", Year)
KALMOR_DATE_PART(Month, "month", Month)
KALMOR_DATE_PART(Day, "day", Day)

// A date computed from the receiver's date.
#define KALMOR_DATE_OF(Class, Name, Expression)                                                           \
    void TBOS_##Class::Init() { InitSymbol(Name, {GetHelp()->DateTimeType}, dmNone, GetHelp()->DateTimeType, true); } \
    KALMOR_OCL_EVALUATE(Class) {                                                                          \
        TDateTime value = 0;                                                                              \
        if (!DateOfReceiver(a0, value)) return SetNil(result);                                            \
        GetHelp()->SetDateTimeResult(result, Expression);                                                 \
    }
KALMOR_DATE_OF(FirstOfMonth, "firstOfMonth", FirstDayOfMonth(value))
KALMOR_DATE_OF(LastOfMonth, "lastOfMonth", LastDayOfMonth(value))
KALMOR_DATE_OF(FirstOfQuarter, "firstOfQuarter", FirstDayOfQuarter(value))
KALMOR_DATE_OF(LastOfQuarter, "lastOfQuarter", LastDayOfQuarter(value))
KALMOR_DATE_OF(FirstOfYear, "firstOfYear", FirstDayOfYear(value))
KALMOR_DATE_OF(LastOfYear, "lastOfYear", LastDayOfYear(value))
KALMOR_DATE_OF(MondayOfWeek, "mondayOfWeek", FirstDayOfWeek(value))

// The receiver's date moved by the integer argument.
#define KALMOR_DATE_MOVE(Class, Name, Expression)                                                         \
    void TBOS_##Class::Init() {                                                                           \
        InitSymbol(Name, {GetHelp()->DateTimeType, GetHelp()->IntegerType}, dmNone, GetHelp()->DateTimeType, true); \
    }                                                                                                     \
    KALMOR_OCL_EVALUATE(Class) {                                                                          \
        TDateTime value = 0;                                                                              \
        if (!DateOfReceiver(a0, value) || !IsInteger(a1)) return SetNil(result);                          \
        const int32_t n = ArgAsInteger(a1);                                                               \
        GetHelp()->SetDateTimeResult(result, Expression);                                                 \
    }
KALMOR_DATE_MOVE(IncMonth, "incMonth", IncMonth(value, n))
KALMOR_DATE_MOVE(IncDay, "incDay", AddDays(n, value))

void TBOS_EncodeDate::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    // The first entry describes the receiver and the others the arguments, matching a0 to a3 in
    // the evaluation. The nullptr leaves the receiver's type open.
    InitSymbol("encodeDate", {nullptr, h.IntegerType, h.IntegerType, h.IntegerType}, dmNone, h.DateTimeType, true);
}
KALMOR_OCL_EVALUATE(EncodeDate) {
    // One argument that is no integer, or is missing, makes the whole result nil. Only the types
    // are tested here; a combination such as 31 February goes on to kalmor::EncodeDate as it is.
    if (!IsInteger(a1) || !IsInteger(a2) || !IsInteger(a3)) return SetNil(result);
    GetHelp()->SetDateTimeResult(result, kalmor::EncodeDate(ArgAsInteger(a1), ArgAsInteger(a2), ArgAsInteger(a3)));
}

// A part of the time of day; 0 without a date.
#define KALMOR_TIME_PART(Class, Name, Part)                                                               \
    void TBOS_##Class::Init() { InitSymbol(Name, {GetHelp()->DateTimeType}, dmNone, GetHelp()->IntegerType, true); } \
    KALMOR_OCL_EVALUATE(Class) {                                                                          \
        TDateTime value = 0;                                                                              \
        GetHelp()->SetIntegerResult(result, DateOfReceiver(a0, value) ? DecodeTime(value).Part : 0);      \
    }
// For 14:05:09.250 the four operations give 14, 5, 9 and 250. A missing or null date gives 0,
// which an expression cannot tell from midnight.
KALMOR_TIME_PART(Hours, "hours", Hour)
KALMOR_TIME_PART(Minutes, "minutes", Minute)
KALMOR_TIME_PART(Seconds, "seconds", Second)
KALMOR_TIME_PART(Milliseconds, "milliseconds", MSec)

}  // namespace

// Stores the factories without calling them; objects are made only when a dictionary is
// registered. Each key must match the spelling in kOrder, by which it is looked up, and should
// equal the name given to InitSymbol, so a renamed operation changes in all three places.
void oclops::AddDateOperations(Table& table) {
    table["date"] = Make<TBOS_Date>;
    table["year"] = Make<TBOS_Year>;
    table["month"] = Make<TBOS_Month>;
    table["day"] = Make<TBOS_Day>;
    // Both moving operations take a signed count, so a negative one goes back in time. A count
    // that is no integer gives nil, not the unmoved date.
    table["incMonth"] = Make<TBOS_IncMonth>;
    // AddDays takes the count first and the date second, the reverse of IncMonth. For example, 30
    // January 2024 moved by 3 becomes 2 February.
    table["incDay"] = Make<TBOS_IncDay>;
    table["firstOfMonth"] = Make<TBOS_FirstOfMonth>;
    table["lastOfMonth"] = Make<TBOS_LastOfMonth>;
    // The quarter is that of the receiver's date: 15 May 2024 gives 1 April here and 30 June for
    // lastOfQuarter.
    table["firstOfQuarter"] = Make<TBOS_FirstOfQuarter>;
    table["lastOfQuarter"] = Make<TBOS_LastOfQuarter>;
    table["firstOfYear"] = Make<TBOS_FirstOfYear>;
    table["lastOfYear"] = Make<TBOS_LastOfYear>;
    // Sunday closes the week, so Sunday 19 May 2024 gives Monday 13 May, not the day after.
    table["mondayOfWeek"] = Make<TBOS_MondayOfWeek>;
    table["encodeDate"] = Make<TBOS_EncodeDate>;
    // Unlike the date operations above, the four time parts never pass nil on: in a chain such as
    // incDay followed by hours, a nil from incDay turns into 0.
    table["hours"] = Make<TBOS_Hours>;
    table["minutes"] = Make<TBOS_Minutes>;
    table["seconds"] = Make<TBOS_Seconds>;
    table["milliseconds"] = Make<TBOS_Milliseconds>;
}

}  // namespace kalmor
