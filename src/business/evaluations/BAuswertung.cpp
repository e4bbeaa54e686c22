// The transient sum objects: a service sum (TLeistSum) with its display text
// and the read rights on its amounts, and the expense overview of an
// employee (TSpesenUebersicht) with its rows and day columns (TSpesenSum).
//
// A service sum refuses writing and allows deleting. Reading is granted,
// except that a user who is no supervisor, looks at another employee's sum
// and does not lead its project reads the minutes and the internal,
// external, employee and cost values (their unproductive parts too) only
// with the read right on the matching member of services (minutenint,
// minutenext, wertint, wertext, wertbearbeiter, wertkosten); counts stay
// readable.
//
// The rows of an expense overview are the employee's open, then billed
// expenses between the two dates (both included), one row per expense type
// in the order of the type codes (expenses without type under "ZZZZZZ",
// so last), each with one column per day of the range when groupSpalten is
// "DAY".
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassSupport.h"
#include "business/core/ListedObjects.h"
#include "business/evaluations/SumValues.h"
#include "business/users/BUsers.h"
#include "business/users/RightKinds.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/CurrencyMath.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateTime.h"
#include "platform/LocaleCompare.h"

namespace kalmor {

// ------------------------------------------------------------------ TLeistSum

void TLeistSum::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                             TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    // Reading and deleting start out granted and writing refused; the rest of the method can only
    // take the read right away again. isFinal is cleared on each path, so the answer is not marked
    // as final.
    isFinal = false;
    result = right != kRightWrite;
    if (right != kRightRead) return;
    TProjektbearbeiter* login = SessionLogin(session);
    // Without a login the read right granted above stands, and so it does for a supervisor. The
    // subscriber goes along with the right queries, so the checks here and below are asked on its
    // behalf.
    if (!login || login->HasClassRight(kRightSupervisor, nullptr, "", false, subscriber)) return;
    // The employee reference is subscribed to before it is read, and the project reference
    // likewise below. The answer depends on whom and what the sum points to, so a new employee or
    // project must lead to a new check.
    Subscribe(BearbeiterMember(), subscriber, RequestResubscribe);
    if (BearbeiterMember()->GetKernObject() == login) return;
    Subscribe(ProjektMember(), subscriber, RequestResubscribe);
    if (auto* projekt = dynamic_cast<TProjekt*>(ProjektMember()->GetKernObject()))
        if (projekt->HasProjektleiterRight(session, subscriber)) return;
    // The member name is upper-cased before the lookup, so the caller's spelling does not matter.
    // An empty guard means that no member of services protects this one, and the granted right
    // stays.
    const std::string guard = auswertung::GuardingServiceMember(text::UpperCase(memberName));
    if (!guard.empty()) result = login->HasClassRight(kRightRead, TLeistung::StaticClass(), guard, true, subscriber);
}

// Builds the text from project, phase code, employee, activity and month, in that order, unless
// xonGetStringRep already answers for the requested representation.
// SubscribeToStringRepresentation follows the same parts, so a part added here needs its
// subscription there.
std::string TLeistSum::GetStringRepresentation(int32_t representation) {
    std::string text;
    if (xonGetStringRep(representation, text)) return text;
    auto append = [&text](const std::string& part) {
        // An empty part is dropped before the separator is written, so a missing project or phase
        // leaves no stray comma.
        if (part.empty()) return;
        text += (text.empty() ? "" : ", ") + part;
    };
    if (TKernObject* projekt = ProjektMember()->GetKernObject()) append(projekt->GetStringRepresentation(1));
    if (auto* phase = dynamic_cast<TProjektPhase*>(PhaseMember()->GetKernObject())) append(phase->CodeMember()->GetAsString());
    if (TKernObject* employee = BearbeiterMember()->GetKernObject()) append(employee->GetStringRepresentation(1));
    if (TKernObject* activity = TypMember()->GetKernObject()) append(activity->GetStringRepresentation(1));
    if (!datumMember()->IsNull() && datumMember()->GetAsDateTime() > 0) {
        // Only year and month are shown, with the month padded to two digits: a date in March 2024
        // gives 2024-03. A null date or one that is not above zero adds nothing.
        const DateParts d = DecodeDate(datumMember()->GetAsDateTime());
        append(Format("%d-%2.2d", {d.Year, d.Month}));
    }
    return text;
}

void TLeistSum::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    if (xonSubscribeToStringRep(subscriber, requestedEvent)) return;
    // Subscribes to the reference itself and then returns the object behind it. When the reference
    // changes, the subscriber has to subscribe anew, because its other subscriptions still hang on
    // the former object.
    auto follow = [&](TKernObjectReference* key) {
        Subscribe(key, subscriber, RequestResubscribe);
        return key->GetKernObject();
    };
    if (TKernObject* projekt = follow(ProjektMember())) projekt->SubscribeToStringRepresentation(1, subscriber, requestedEvent);
    // The text takes only the code of a phase, so the code member is followed here and not the
    // whole representation of the phase.
    if (auto* phase = dynamic_cast<TProjektPhase*>(follow(PhaseMember())))
        Subscribe(phase->CodeMember(), subscriber, requestedEvent);
    if (TKernObject* employee = follow(BearbeiterMember())) employee->SubscribeToStringRepresentation(1, subscriber, requestedEvent);
    if (TKernObject* activity = follow(TypMember())) activity->SubscribeToStringRepresentation(1, subscriber, requestedEvent);
    Subscribe(datumMember(), subscriber, requestedEvent);
}

// ------------------------------------------------------ the expense overview

void TSpesenSum::Delete() {
    TKernMultiLink* columns = spaltenMember();
    // Counts down so that the indexes still to be visited stay valid if deleting a column takes it
    // out of the link. The columns go before the row itself, since each of them is an object of
    // its own.
    for (int i = columns->Count() - 1; i >= 0; --i)
        if (auto* column = dynamic_cast<TSpesenSum*>(columns->GetKernObject(i))) column->Delete();
    TBusinessClassesRoot::Delete();
}

void TSpesenUebersicht::FreeZeilen() {
    DeleteListedObjects(ZeilenMember());
}

void TSpesenUebersicht::Delete() {
    FreeZeilen();
    TBusinessClassesRoot::Delete();
}

namespace {

constexpr const char* kWithoutType = "ZZZZZZ";

// The sort key of an expense type. The code is looked up by member name, so it works for whatever
// class the type has; a type without such an attribute gets an empty key.
std::string TypeCode(TKernObject* type) {
    if (!type) return kWithoutType;
    auto* code = dynamic_cast<TKernAttribute*>(type->FindMemberByName("Code"));
    return code ? code->GetStringRepresentation(1) : std::string();
}

// Creates either a row or a day column: day 0 leaves the date unset, which marks a row. Count and
// amounts are set to zero because AddTo and Count add to the value they find.
TSpesenSum* NewSum(TKernSystem* system, TKernObject* type, TDateTime day) {
    auto* sum = TKernObject::CreateOfClass<TSpesenSum>(system);
    sum->typMember()->SetKernObject(type);
    if (day != 0) sum->DatumMember()->SetAsDate(day);
    sum->SpesenCountMember()->SetAsInteger(0);
    for (TxonCurrency* m : {(sum->AnzahlOffenMember()), sum->AnzahlVerrechnetMember(),
                           sum->WertIntOffenMember(), sum->WertIntVerrechnetMember(), sum->WertExtOffenMember(),
                           sum->WertExtVerrechnetMember()})
        m->SetAsCurrency(Currency{});
    return sum;
}

// The day without its time. A sum without a date counts as day 0 and thus lies before the real
// days that ColumnOf compares it with.
TDateTime DayOf(TSpesenSum* column) {
    return column->DatumMember()->IsNull() ? 0 : DateOf(column->DatumMember()->GetAsDateTime());
}

// The column of the day, inserted before the first later one when missing.
TSpesenSum* ColumnOf(TSpesenSum* row, TDateTime day) {
    TKernMultiLink* columns = row->spaltenMember();
    // The columns are kept in ascending order of days. With columns for the 3rd and the 7th, the
    // 5th is inserted at index 1, while the 9th finds no later column and goes to the end.
    int at = columns->Count();
    for (int i = 0; i < columns->Count(); ++i) {
        auto* column = static_cast<TSpesenSum*>(columns->GetKernObject(i));
        if (DayOf(column) == day) return column;
        if (DayOf(column) > day) {
            at = i;
            break;
        }
    }
    TSpesenSum* column = NewSum(row->GetKernSystem(), row->typMember()->GetKernObject(), day);
    columns->InsertKernObject(at, column);
    return column;
}

void AddTo(TBACurrency* member, Currency value) { member->SetAsCurrency(curr::Add(member->GetAsCurrency(), value)); }

// DeriveZeilen calls this for the row and, when grouping by day, again for the day column, so a
// row's amounts equal the sums over its columns. The count takes in open and billed expenses
// alike.
void Count(TSpesenSum* sum, TSpesen* expense, bool billed) {
    AddTo(billed ? sum->AnzahlVerrechnetMember() : sum->AnzahlOffenMember(), expense->AnzahlMember()->GetAsCurrency());
    AddTo(billed ? sum->WertIntVerrechnetMember() : sum->WertIntOffenMember(), expense->WertIntMember()->GetAsCurrency());
    AddTo(billed ? sum->WertExtVerrechnetMember() : sum->WertExtOffenMember(), expense->WertExtMember()->GetAsCurrency());
    sum->SpesenCountMember()->SetAsInteger(sum->SpesenCountMember()->GetAsInteger() + 1);
}

}  // namespace

void TSpesenUebersicht::DeriveZeilen(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? ZeilenSubscriber_.get() : nullptr;
    // The old rows go first, so an overview without an employee ends up with no rows and not with
    // those of an earlier evaluation.
    FreeZeilen();
    Subscribe(vonDatumMember(), s, RequestReevaluate);
    Subscribe(bisDatumMember(), s, RequestReevaluate);
    Subscribe(EintragMember(), s, RequestResubscribe);
    auto* employee = dynamic_cast<TProjektbearbeiter*>(EintragMember()->GetKernObject());
    if (!employee) return;
    // Both ends lose their time of day, so that the condition and the loop over the days below
    // work with whole days.
    const TDateTime from = DateOf(vonDatumMember()->GetAsDateTime());
    const TDateTime to = DateOf(bisDatumMember()->GetAsDateTime());
    const std::string where = SqlHelper().BetweenDates("datum", from, to);
    const bool byDay = groupSpaltenMember()->GetAsString() == "DAY";
    // The rows are collected and sorted here and enter the member only at the end, when they are
    // complete.
    std::vector<TSpesenSum*> rows;
    for (const bool billed : {false, true}) {
        TKernMultiLink* expenses = billed ? employee->VerrechneteSpesenMember() : employee->OffeneSpesenMember();
        WatchMember(expenses, s, RequestResubscribe);
        std::unique_ptr<TKernObjectList> found(
            TKernObjectList::CreateTypedList(GetKernSystem(), TSpesen::StaticClass()));
        expenses->FetchBySQLCondition(found.get(), where, "");
        for (int i = 0; i < found->Count(); ++i) {
            auto* expense = dynamic_cast<TSpesen*>(found->GetKernObject(i));
            if (!expense) continue;
            TKernObject* type = expense->typObject();
            // Rows are matched by the type object and not by its code. Expenses without a type
            // share the row whose type is null.
            auto it = rows.begin();
            for (; it != rows.end(); ++it)
                if ((*it)->typMember()->GetKernObject() == type) break;
            if (it == rows.end()) {
                const std::string code = TypeCode(type);
                // The new row goes behind those with a smaller or equal code: with rows A and C, a
                // type B lands between them. The iterator returned by insert must be taken over,
                // since inserting invalidates the old one.
                it = rows.begin();
                while (it != rows.end() && LocaleCompareText(TypeCode((*it)->typMember()->GetKernObject()), code) <= 0) ++it;
                it = rows.insert(it, NewSum(GetKernSystem(), type, 0));
            }
            Count(*it, expense, billed);
            Subscribe(expense->DatumMember(), s, RequestReevaluate);
            Subscribe(expense->AnzahlMember(), s, RequestReevaluate);
            Subscribe(expense->WertIntMember(), s, RequestReevaluate);
            Subscribe(expense->WertExtMember(), s, RequestReevaluate);
            if (byDay) Count(ColumnOf(*it, DateOf(expense->DatumMember()->GetAsDateTime())), expense, billed);
        }
    }
    // Adds the days on which a row has no expense; ColumnOf returns existing columns unchanged.
    // For the 1st to the 3rd with one expense on the 2nd, empty columns are put before and behind
    // it.
    if (byDay)
        for (TSpesenSum* row : rows)
            for (TDateTime day = from; day <= to; day += 1) ColumnOf(row, day);
    TKernObjectList* list = ZeilenMember();
    for (TSpesenSum* row : rows) list->AddKernObject(row);
}

}  // namespace kalmor
