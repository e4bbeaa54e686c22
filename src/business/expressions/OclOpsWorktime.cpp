// The working time of an employee in expressions: targets, employment
// level, holidays and their periods, holiday and overtime balances with their
// carry-overs, worked minutes, salary and overhead, the years of a period,
// the absences of a day and the free time of one absence type.
//
// Each is a thin wrapper over the employee's operations or the calculators
// of the working time: it checks the receiver (a neutral value for any other
// one), reads the dates (a null date raises the null-value error, an argument
// that is no date-time is a fault of the expression), subscribes the dates
// and hands the subscriber on.
#include "business/BusinessClasses.h"
#include "business/expressions/OclOpsSupport.h"
#include "business/worktime/Arbeitszeiten.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"
#include "platform/DateCalc.h"
#include "platform/DateTime.h"

namespace kalmor {

namespace {

using namespace oclops;

// The dates of a call, read and subscribed.
struct Dates {
    // The float operations with a single date use only von and leave bis at 0, so their call
    // expressions must not read bis.
    TDateTime von = 0, bis = 0;
};
// The argument is checked before it is subscribed: a null date or a node that is no date-time
// raises an error in DateArgument, and no subscription is placed on it. The time of day is kept;
// callers that need whole days cut it themselves.
TDateTime DateOf1(TKernOclNode* node, const char* operation, TKernSubscriber* subscriber,
                  int32_t requestedEvent = RequestReevaluate) {
    const TDateTime value = DateArgument(node, operation);
    SubscribeArgument(node, subscriber, requestedEvent);
    return value;
}
// Reads and subscribes von completely before bis, so when both are unusable the error is the one
// for von. The order of the two dates is not checked; a von after bis goes on to the caller as it
// is.
Dates DatesOf(TKernOclNode* von, TKernOclNode* bis, const char* operation, TKernSubscriber* subscriber,
              int32_t requestedEvent = RequestReevaluate) {
    Dates d;
    d.von = DateOf1(von, operation, subscriber, requestedEvent);
    d.bis = DateOf1(bis, operation, subscriber, requestedEvent);
    return d;
}

// Declares an employee operation with date arguments.
#define KALMOR_EMPLOYEE_OPERATION(Class, Name, Count, Result)                                             \
    KALMOR_OCL_OPERATION(Class)                                                                           \
    void TBOS_##Class::Init() {                                                                           \
        TKernOclSymbolHelp& h = *GetHelp();                                                               \
        std::vector<TKernValueTypeInfo*> formals = {ModelClass(GetHelp(), "Projektbearbeiter")};          \
        for (int i = 0; i < (Count); ++i) formals.push_back(h.DateTimeType);                              \
        InitSymbol(Name, formals, dmNone, Result, true);                                                  \
    }

// An integer of the employee over von..bis; 0 for another receiver.
#define KALMOR_PERIOD_INTEGER(Class, Name, Call)                                                          \
    KALMOR_EMPLOYEE_OPERATION(Class, Name, 2, GetHelp()->IntegerType)                                     \
    KALMOR_OCL_EVALUATE(Class) {                                                                          \
        auto* e = ObjectOf<TProjektbearbeiter>(*this, a0);                                                \
        int32_t value = 0;                                                                                \
        if (e) {                                                                                          \
            const Dates d = DatesOf(a1, a2, Name, subscriber);                                            \
            value = (Call);                                                                               \
        }                                                                                                 \
        GetHelp()->SetIntegerResult(result, value);                                                       \
    }

// An integer of the employee at a date; 0 for another receiver.
#define KALMOR_DAY_INTEGER(Class, Name, Call)                                                             \
    KALMOR_EMPLOYEE_OPERATION(Class, Name, 1, GetHelp()->IntegerType)                                     \
    KALMOR_OCL_EVALUATE(Class) {                                                                          \
        auto* e = ObjectOf<TProjektbearbeiter>(*this, a0);                                                \
        int32_t value = 0;                                                                                \
        if (e) {                                                                                          \
            const TDateTime date = DateOf1(a1, Name, subscriber);                                         \
            value = (Call);                                                                               \
        }                                                                                                 \
        GetHelp()->SetIntegerResult(result, value);                                                       \
    }

// A date of the employee at a date (taken as a whole day); nil for another
// receiver.
#define KALMOR_DAY_DATE(Class, Name, Call)                                                                \
    KALMOR_EMPLOYEE_OPERATION(Class, Name, 1, GetHelp()->DateTimeType)                                    \
    KALMOR_OCL_EVALUATE(Class) {                                                                          \
        auto* e = ObjectOf<TProjektbearbeiter>(*this, a0);                                                \
        if (!e) return SetNil(result);                                                                    \
        const TDateTime date = DateOf(DateOf1(a1, Name, subscriber));                                     \
        GetHelp()->SetDateTimeResult(result, (Call));                                                     \
    }

// The third macro argument is pasted into Evaluate as an expression, so it can use the locals e, d
// and subscriber there. It runs only when the receiver is an employee, which is why it needs no
// null check of e.
KALMOR_PERIOD_INTEGER(GetSollzeit, "getSollzeit", e->GetSollZeitVonBis(d.von, d.bis, subscriber, RequestReevaluate))
KALMOR_PERIOD_INTEGER(GetSollzeitGroup, "getSollzeitGroup", ([&] {
    // A lambda called on the spot lets several statements serve as the one expression the macro
    // expects, and the outer parentheses keep it a single macro argument. The calculator lives
    // only for this call. The dates go in with their time of day, not cut to whole days.
    TArbeitszeitCalc calc(e, d.von, d.bis, subscriber, false);
    // The switch must be set between construction and GetSollzeit, which does the calculation; set
    // afterwards, it would not affect the returned value.
    calc.OnlyGroup = true;
    return calc.GetSollzeit();
}()))
KALMOR_PERIOD_INTEGER(GetSollzeitOnlyGroupAbw, "getSollzeitOnlyGroupAbw", ([&] {
    TArbeitszeitCalc calc(e, d.von, d.bis, subscriber, false);
    // The only difference from getSollzeitGroup is this switch: OnlyGroup stays at its default
    // here, and OnlyGroupAbsences is set instead.
    calc.OnlyGroupAbsences = true;
    return calc.GetSollzeit();
}()))
KALMOR_PERIOD_INTEGER(GetFerienvorgabe, "getFerienvorgabe", e->GetFerienVorgabe(d.von, d.bis, subscriber))
KALMOR_PERIOD_INTEGER(GetFerienbezug, "getFerienbezug", e->GetFerien(d.von, d.bis, subscriber))
KALMOR_PERIOD_INTEGER(GetArbeitszeit, "getArbeitszeit", e->GetArbeitsZeit(DayOf(d.von), DayOf(d.bis), subscriber, 0))

KALMOR_DAY_INTEGER(GetFerienvortrag, "getFerienvortrag", e->GetFerienVortrag(date, subscriber))
KALMOR_DAY_INTEGER(GetFeriensaldo, "getFeriensaldo", e->GetFerienSaldo(date, subscriber))
KALMOR_DAY_INTEGER(GetFeriensaldoAbgegrenzt, "getFeriensaldoAbgegrenzt", e->GetFerienSaldoAbgegrenzt(date, subscriber))
KALMOR_DAY_INTEGER(GetUeberzeitVortrag, "getUeberzeitVortrag", e->GetUeberzeitVortrag(date, subscriber))
KALMOR_DAY_INTEGER(GetUeberzeitsaldo, "getUeberzeitsaldo", e->GetUeberzeitSaldo(date, subscriber))

KALMOR_DAY_DATE(GetFerienPeriodeStart, "getFerienPeriodeStart", e->GetFerienPeriodeStart(date, subscriber))
KALMOR_DAY_DATE(GetFerienEnd, "getFerienEnd", IncMonth(e->GetFerienPeriodeStart(date, subscriber), 12) - 1)
KALMOR_DAY_DATE(GetFerienVortragDatum, "getFerienVortragDatum", e->GetFerienVortragDatum(date, subscriber))
KALMOR_DAY_DATE(GetUeberzeitVortragDatum, "getUeberzeitVortragDatum", e->GetUeberzeitVortragDatum(date, subscriber))

// The start of the holiday period in which the holiday carry-over that
// applies at the date was made.
TDateTime FerienStart(TProjektbearbeiter* e, TDateTime date, TKernSubscriber* subscriber) {
    // The calculation starts at 0, the beginning of the date scale, and ends at the date, so that
    // defaults from long before the date are within its range.
    TBearbeitervorgabeCalc calc(e, RequestReevaluate, subscriber, 0, date);
    // Called for its effect on the calculator: LastDefault is read right after it, while the
    // returned carry-over itself is not used. Without this call there would be no calculation
    // behind LastDefault.
    calc.GetFerienvortrag();
    if (TBearbeiterVorgabe* v = calc.LastDefault()) {
        // The time of day is cut off so that the comparison below works on days. A default dated
        // on the first day of a period, but with a time, would otherwise count as later than the
        // start.
        const TDateTime datum = DateOf(v->datumMember()->GetAsDateTime());
        const TDateTime start = e->GetFerienPeriodeStart(datum, subscriber);
        // A carry-over dated after the start of its period counts for the next one. If the period
        // of the date starts on 1 January 2023, a default of 31 December 2023 gives 1 January
        // 2024, while one of 1 January 2023 gives that same day.
        return datum > start ? IncMonth(start, 12) : start;
    }
    // Without any default the period follows from the employee's entry date; if that is null too,
    // 1 January 1990 serves as the date whose period is taken. The null test must come first,
    // because the entry date is read on the next line.
    if (e->EintrittPerMember()->IsNull()) return e->GetFerienPeriodeStart(EncodeDate(1990, 1, 1));
    return e->GetFerienPeriodeStart(e->EintrittPerMember()->GetAsDate(), subscriber);
}
// The macro hands over the date as a whole day. This start and getFerienEnd are computed
// independently: getFerienEnd takes GetFerienPeriodeStart at the date itself, adds 12 months and
// subtracts a day, so 1 January 2024 leads to 31 December 2024. The two need not describe the same
// period.
KALMOR_DAY_DATE(GetFerienStart, "getFerienStart", FerienStart(e, date, subscriber))

// A float of the employee; 0.0 for another receiver.
#define KALMOR_EMPLOYEE_FLOAT(Class, Name, DateCount, Call)                                               \
    KALMOR_EMPLOYEE_OPERATION(Class, Name, DateCount, GetHelp()->FloatType)                               \
    KALMOR_OCL_EVALUATE(Class) {                                                                          \
        auto* e = ObjectOf<TProjektbearbeiter>(*this, a0);                                                \
        double value = 0;                                                                                 \
        if (e) {                                                                                          \
            const Dates d = DateCount == 2 ? DatesOf(a1, a2, Name, subscriber)                            \
                                           : Dates{DateOf1(a1, Name, subscriber), 0};                     \
            value = (Call);                                                                               \
        }                                                                                                 \
        GetHelp()->SetFloatResult(result, value);                                                         \
    }
KALMOR_EMPLOYEE_FLOAT(GetSollzeitVorgabe, "getSollzeitVorgabe", 2, e->GetSollVorgabe(d.von, d.bis, subscriber))
KALMOR_EMPLOYEE_FLOAT(GetSollzeitGroupVorgabe, "getSollzeitGroupVorgabe", 2,
                      e->GetSollGroupVorgabe(d.von, d.bis, subscriber))
KALMOR_EMPLOYEE_FLOAT(GetBeschaeftigungsgrad, "getBeschaeftigungsgrad", 1, e->GetBeschaeftigungsGradPer(d.von, subscriber))

// An amount of the employee over the whole days von..bis; 0 otherwise.
#define KALMOR_EMPLOYEE_AMOUNT(Class, Name, Method)                                                       \
    KALMOR_EMPLOYEE_OPERATION(Class, Name, 2, GetHelp()->CurrencyType)                                    \
    KALMOR_OCL_EVALUATE(Class) {                                                                          \
        auto* e = ObjectOf<TProjektbearbeiter>(*this, a0);                                                \
        Currency value{};                                                                                 \
        if (e) {                                                                                          \
            const Dates d = DatesOf(a1, a2, Name, subscriber);                                            \
            value = e->Method(DateOf(d.von), DateOf(d.bis), subscriber, 0);                               \
        }                                                                                                 \
        GetHelp()->SetCurrencyResult(result, GetHelp()->CurrencyType, value.Scaled);                      \
    }
KALMOR_EMPLOYEE_AMOUNT(GetLohn, "getLohn", GetLohn)
KALMOR_EMPLOYEE_AMOUNT(GetGemeinkosten, "getGemeinkosten", GetGemeinkosten)

KALMOR_EMPLOYEE_OPERATION(GetFerienbezugAbw, "getFerienbezugAbw", 2, GetHelp()->IntegerType)
KALMOR_OCL_EVALUATE(GetFerienbezugAbw) {
    auto* e = ObjectOf<TProjektbearbeiter>(*this, a0);
    // Gives nil for another receiver, unlike the integer operations built by the macros, which
    // give 0. Expressions can therefore tell "no employee" from "no holidays taken" here.
    if (!e) return SetNil(result);
    const Dates d = DatesOf(a1, a2, "getFerienbezugAbw", subscriber);
    // Takes the holidays from the calculator over whole days, whereas getFerienbezug asks the
    // employee's GetFerien with the dates as they come. A change to one does not carry over to the
    // other.
    TArbeitszeitCalc calc(e, DateOf(d.von), DateOf(d.bis), subscriber, false);
    GetHelp()->SetIntegerResult(result, calc.GetFerienbezug());
}

// Returns the default object itself, not a number as getSollzeitVorgabe does, so the declared
// result type is the model class.
KALMOR_EMPLOYEE_OPERATION(GetSollzeitVorgabeObj, "getSollzeitVorgabeObj", 2, ModelClass(GetHelp(), "BearbeiterVorgabe"))
KALMOR_OCL_EVALUATE(GetSollzeitVorgabeObj) {
    auto* e = ObjectOf<TProjektbearbeiter>(*this, a0);
    if (!e) return SetNil(result);
    // Changed dates ask for a resubscription instead of a mere re-evaluation, because another
    // period can select another default object. The calculator below still gets the re-evaluation
    // event for what it subscribes.
    const Dates d = DatesOf(a1, a2, "getSollzeitVorgabeObj", subscriber, RequestResubscribe);
    TBearbeitervorgabeCalc calc(e, RequestReevaluate, subscriber, d.von, d.bis);
    // Run only so that LastDefault is determined; the returned value is dropped. The call has to
    // stay before the next line.
    calc.GetWTage();
    // LastDefault can be null when no default applies, as FerienStart also allows for; the null is
    // passed on as the reference.
    result->SetReferenceValue(calc.LastDefault());
}

KALMOR_EMPLOYEE_OPERATION(GetJahre, "getJahre", 2, ModelList(GetHelp(), "BearbJahr"))
KALMOR_OCL_EVALUATE(GetJahre) {
    // Created before the receiver is checked, so a receiver that is no employee gives an empty
    // list and not nil.
    TKernObjectList* years = NewObjectListResult(result);
    auto* e = ObjectOf<TProjektbearbeiter>(*this, a0);
    if (!e) return;
    const Dates d = DatesOf(a1, a2, "getJahre", subscriber);
    // Both ends are cut to whole days, so a time of day in von or bis neither shifts the parts nor
    // adds or drops one.
    const TDateTime bis = DateOf(d.bis);
    // Splits the period at the turns of the year. From 15 November 2022 to 10 February 2024 it
    // yields three parts: 15 November to 31 December 2022, the whole of 2023, and 1 January to 10
    // February 2024. A von after bis gives no pass and an empty list; equal days give one part of
    // one day.
    for (TDateTime day = DateOf(d.von); day <= bis;) {
        const DateParts parts = DecodeDate(day);
        // The part ends with the calendar year or with bis, whichever comes first, so the last
        // part never reaches beyond the requested period.
        const TDateTime end = std::min(EncodeDate(parts.Year, 12, 31), bis);
        // Every evaluation creates new objects, so two calls with the same dates return equal
        // years but not the same objects. The static cast relies on the model name "BearbJahr"
        // being mapped to TBearbJahr; the two must be changed together.
        auto* year = static_cast<TBearbJahr*>(e->GetKernSystem()->CreateNewObjectByExpressionName("BearbJahr"));
        year->bearbeiterMember()->SetKernObject(e);
        year->jahrMember()->SetAsInteger(parts.Year);
        year->vonDatumMember()->SetAsDate(day);
        year->bisDatumMember()->SetAsDate(end);
        years->AddKernObject(year);
        // Moves to 1 January of the next year, or to the day after bis, which ends the loop. As
        // end is never before day, each pass advances and the parts neither overlap nor leave
        // gaps.
        day = end + 1;
    }
}

// ------------------------------------------------------------ absences

KALMOR_OCL_OPERATION(CurrentAbwesenheiten)
void TBOS_CurrentAbwesenheiten::Init() {
    // The receiver is declared as the more general AbstractUser, not as Projektbearbeiter, so the
    // employee macro does not fit and the symbol is declared by hand.
    InitSymbol("currentAbwesenheiten", {ModelClass(GetHelp(), "AbstractUser"), GetHelp()->DateTimeType}, dmNone,
               ModelList(GetHelp(), "Abwesenheit"), true);
}
KALMOR_OCL_EVALUATE(CurrentAbwesenheiten) {
    TKernObjectList* absences = NewObjectListResult(result);
    auto* user = ObjectOf<TAbstractUser>(*this, a0);
    // Another receiver is an error here, where the employee operations answer with a neutral
    // value. The check comes before the date is read, so with both arguments wrong this is the
    // message that appears.
    if (!user) throw Exception("currentAbwesenheiten: the receiver must be a user");
    const TDateTime day = DateOf(DateArgument(a1, "currentAbwesenheiten"));
    // The same day as start and end limits the calculation to this one day, and the time of day
    // has been cut off above.
    TArbeitszeitCalc calc(user, day, day, nullptr, false);
    // The target time is not needed; the run collects the absences that ActiveAbsences returns.
    // Without it the loop would have nothing computed to read.
    calc.GetSollzeit();
    for (TAbwesenheit* a : calc.ActiveAbsences()) absences->AddKernObject(a);
}

KALMOR_OCL_OPERATION(GetAbwesenheitFrei)
void TBOS_GetAbwesenheitFrei::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    // The code of the absence type comes second, which moves the dates to the third and fourth
    // arguments; Evaluate therefore reads them from a2 and a3, not from a1 and a2 like the
    // employee operations.
    InitSymbol("getAbwesenheitFrei", {ModelClass(GetHelp(), "AbstractUser"), h.StringType, h.DateTimeType, h.DateTimeType},
               dmNone, h.IntegerType, true);
}
// The result is 0 in several cases: the receiver is no user, no type has the given code, or the
// type's Art is null or not 0. An expression cannot tell these from a real result of 0 minutes.
KALMOR_OCL_EVALUATE(GetAbwesenheitFrei) {
    auto* user = ObjectOf<TAbstractUser>(*this, a0);
    int32_t minutes = 0;
    if (user) {
        // The dates are read and subscribed before the type is looked up, so an unusable date
        // raises its error even when the code is unknown.
        const Dates d = DatesOf(a2, a3, "getAbwesenheitFrei", subscriber);
        // The type is searched by its Code. The cast is fitting because the search is given the
        // class TAbwesenheitsTyp, and a search without a match is caught by the null test below.
        auto* type = static_cast<TAbwesenheitsTyp*>(
            TBusinessClassesRoot::GetByAttr(TAbwesenheitsTyp::StaticClass(), "Code", ElementAsString(a1)));
        // The order of the three tests matters: the type must exist before its Art is touched, and
        // the Art must have a value before it is read as a number.
        if (type && !type->ArtMember()->IsNull() && type->ArtMember()->GetAsInteger() == 0) {
            TArbeitszeitCalc calc(user, DateOf(d.von), DateOf(d.bis), subscriber, false);
            // Must be set before GetFreiMinuten, since it tells the calculator which absence type
            // the minutes are asked for.
            calc.FreeType = type;
            minutes = calc.GetFreiMinuten();
        }
    }
    GetHelp()->SetIntegerResult(result, minutes);
}

}  // namespace

// An operation becomes reachable by its row here, so a new one needs both its class and a row. The
// key repeats the name its Init declares, and the class word is the key with a capital first
// letter.
void oclops::AddWorktimeOperations(Table& table) {
    table["getSollzeit"] = Make<TBOS_GetSollzeit>;
    table["getSollzeitGroup"] = Make<TBOS_GetSollzeitGroup>;
    table["getSollzeitOnlyGroupAbw"] = Make<TBOS_GetSollzeitOnlyGroupAbw>;
    table["getSollzeitVorgabe"] = Make<TBOS_GetSollzeitVorgabe>;
    table["getSollzeitGroupVorgabe"] = Make<TBOS_GetSollzeitGroupVorgabe>;
    table["getSollzeitVorgabeObj"] = Make<TBOS_GetSollzeitVorgabeObj>;
    table["getBeschaeftigungsgrad"] = Make<TBOS_GetBeschaeftigungsgrad>;
    table["getFerienvorgabe"] = Make<TBOS_GetFerienvorgabe>;
    table["getFerienPeriodeStart"] = Make<TBOS_GetFerienPeriodeStart>;
    table["getFerienStart"] = Make<TBOS_GetFerienStart>;
    table["getFerienEnd"] = Make<TBOS_GetFerienEnd>;
    table["getFerienbezug"] = Make<TBOS_GetFerienbezug>;
    table["getFerienbezugAbw"] = Make<TBOS_GetFerienbezugAbw>;
    // The spelling differs between related names: "getFerienvortrag" has a small v, but
    // "getFerienVortragDatum" and "getUeberzeitVortrag" have a capital one. The map compares
    // exactly, so evening them out would break expressions that use the present names.
    table["getFerienvortrag"] = Make<TBOS_GetFerienvortrag>;
    table["getFerienVortragDatum"] = Make<TBOS_GetFerienVortragDatum>;
    table["getFeriensaldo"] = Make<TBOS_GetFeriensaldo>;
    table["getFeriensaldoAbgegrenzt"] = Make<TBOS_GetFeriensaldoAbgegrenzt>;
    table["getUeberzeitVortrag"] = Make<TBOS_GetUeberzeitVortrag>;
    table["getUeberzeitVortragDatum"] = Make<TBOS_GetUeberzeitVortragDatum>;
    table["getUeberzeitsaldo"] = Make<TBOS_GetUeberzeitsaldo>;
    table["getArbeitszeit"] = Make<TBOS_GetArbeitszeit>;
    table["getLohn"] = Make<TBOS_GetLohn>;
    table["getGemeinkosten"] = Make<TBOS_GetGemeinkosten>;
    table["getJahre"] = Make<TBOS_GetJahre>;
    table["currentAbwesenheiten"] = Make<TBOS_CurrentAbwesenheiten>;
    table["getAbwesenheitFrei"] = Make<TBOS_GetAbwesenheitFrei>;
}

}  // namespace kalmor
