// Entry tables: one employee's week as a grid of rows and weekday cells,
// each cell standing for the detail objects (services, presence times) of
// its row and day. The generic table (`TTabellenContainer`, `TTabellenZeile`)
// owns the row derivation, the cell expressions and the editing rules; the
// weekly service and presence tables supply the detail class, how a detail
// falls into a row and how a detail is made.
//
// Rows: the container derives `zeilen` from its `detailObjekte`: every
// detail finds (or makes) the row that selects it, rows sorted by
// `CompareTo`, then the fixed rows (the holiday row) and the one new row the
// user added. Rows without details that are not fixed are deleted.
//
// Cells: a column expression "<prefix><day>->oclAsType(<class>).<member>"
// names a day (0 Monday .. 6 Sunday, a letter the whole week) and a member
// of the detail. A cell shows the member of its single detail, the sum of
// the details' values when there are several (numbers), nothing when there
// is none. Writing a cell creates, changes or deletes the detail and saves
// every change at once; SetWithExpression asks MayModifyWithExpression first
// (and, for a detail it would create, MayCreateDetail), so a script cannot
// write a cell the table refuses. A detail created for a value that then
// cannot be set is deleted again: no empty detail stays behind.
#include "business/projects/Tabellen.h"

#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassSupport.h"
#include "business/core/Sync.h"
#include "business/projects/BProjekte.h"
#include "business/common/glbProjekt.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/common/SettingsByName.h"
#include "business/users/BUsers.h"
#include "business/users/RightKinds.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/CurrencyMath.h"
#include "foundation/xonErrors.h"
#include "foundation/xonLoggerU.h"
#include "foundation/xonUtils.h"
#include "kern/KernEvaluator.h"
#include "kern/KernList.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "persistence/sql/SqlRegex.h"
#include "platform/DateCalc.h"
#include "platform/DateTime.h"
#include "platform/LocaleCompare.h"

namespace kalmor {

namespace tabellen {

// The time of day is cut off, so adding whole days later gives plain dates. Without a container,
// or with an empty date, the result is 0, which callers do not get reported as an error.
TDateTime WeekStart(TTabellenContainer* container) {
    return container && !container->DatumMember()->IsNull() ? DateOf(container->DatumMember()->GetAsDateTime()) : 0;
}

// Adds the weekday to the Monday of the week: day 2 of a week starting on the 12th is the 14th. A
// negative day, the whole week, has no date of its own, so MayModifyWithExpression turns it away
// before it calls this.
TDateTime DayDate(TTabellenZeile* row, int32_t day) { return WeekStart(row->ownerObject()) + day; }

void SaveEdit() { GetSyncManager().UpdateDatabase(); }

// Shared start for loading details: empties the list and returns the employee to load for, or null
// when there is nothing to load. Employee and date are both subscribed before the first return, so
// a table that is empty for lack of an employee is still derived again when one is set.
TProjektbearbeiter* StartLoading(TTabellenContainer* container, TKernSubscriber* subscriber) {
    container->detailObjekteMember()->Clear();
    TProjektbearbeiter* employee = container->GetBearbeiter(subscriber, RequestResubscribe);
    Subscribe(container->DatumMember(), subscriber, RequestResubscribe);
    if (!employee) return nullptr;
    SaveBeforeReading();
    // An employee with the id -1 counts as none, so the caller loads nothing.
    return employee->GetId()->AsInteger() == -1 ? nullptr : employee;
}

// The pattern must have two groups: the day sign and the expression for the detail. A single digit
// becomes its number, so "3" gives 3; a letter or an empty group gives -1, the whole week. An
// expression the pattern does not match throws with the caller's text.
void ParseCell(const TSqlRegex& pattern, const std::string& expression, const char* error, bool lowerCase,
               int32_t& day, std::string& detailExpression) {
    TSqlRegexMatch match;
    if (!pattern.Find(expression, 0, match)) throw Exception(error);
    const std::string digit = match.Group(expression, 1);
    day = digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9' ? digit[0] - '0' : -1;
    detailExpression = match.Group(expression, 2);
    if (lowerCase) detailExpression = text::LowerCase(detailExpression);
}

// Filling in the detail and saving it form one step: if either throws, the detail is deleted and
// the error goes on to the caller. After success the detail list is marked out of date, so its
// next derivation can take the new detail in.
void SaveNewDetail(TTabellenZeile* row, TUserEintrag* detail, const std::function<void()>& setUp) {
    try {
        setUp();
        SaveEdit();
    } catch (...) {
        detail->Delete();
        throw;
    }
    if (TTabellenContainer* container = row->ownerObject())
        container->detailObjekteMember()->SetDeriverState(KernDeriverSubscriptionsOutOfDate);
}

// For callers that go on after a failure: a standard exception is logged behind the given text and
// turned into false. An exception not derived from std::exception still passes through.
bool DeleteLogged(TUserEintrag* detail, const std::string& errorText) {
    try {
        detail->DeleteEintrag();
        return true;
    } catch (const std::exception& e) {
        LogError("bprojekte", errorText + e.what());
        return false;
    }
}

}  // namespace tabellen

namespace {

using tabellen::WeekStart;

TKernObject* ObjectAt(TKernObjectList* list, int index) { return list->GetKernObject(index); }

// Null when the entry is not a row, so the loops below test the result before they use it.
TTabellenZeile* RowAt(TKernObjectList* list, int index) { return dynamic_cast<TTabellenZeile*>(ObjectAt(list, index)); }

// Whether the class of the object conforms to the type.
bool Conforms(TKernObject* object, TKernValueTypeInfo* type) {
    // A missing object or a missing type counts as not conforming, which lets callers pass both
    // unchecked.
    return object && type && object->GetKernClassRTInfo()->GetClassTypeInfo()->ConformsTo(type);
}

}  // namespace

// ------------------------------------------------------------- the container

void TTabellenContainer::InitializeNew() {
    TWrapperLinkContainer::InitializeNew();
    // A new table opens on the current week, already on its first day, so QorMemberChanged has
    // nothing to move.
    DatumMember()->SetAsDate(FirstDayOfWeek(Today()));
}

void TTabellenContainer::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TWrapperLinkContainer::QorMemberChanged(Session, Sender);
    // Only the date matters here. An emptied date is left alone and keeps the rows as they are.
    if (Sender != DatumMember() || DatumMember()->IsNull()) return;
    const TDateTime datum = DatumMember()->GetAsDateTime();
    // With a Wednesday the 14th set, the date is moved to Monday the 12th. That nested call finds
    // the two dates equal and does the work on the rows.
    if (datum != FirstDayOfWeek(datum)) {
        // Moving the date to the Monday of its week runs this handler again.
        DatumMember()->SetAsDate(FirstDayOfWeek(datum));
        // The nested call has already cleared the row flags, so the outer one must stop here.
        return;
    }
    // The empty rows of the week left behind go at the next derivation.
    TKernMultiLink* rows = xzeilenMember();
    // Only the flag is cleared. Without it the base IsFixZeile no longer holds a row, and
    // Derivezeilen deletes it unless a detail of the new week selects it.
    for (int i = 0; i < rows->Count(); ++i)
        if (TTabellenZeile* row = RowAt(rows, i)) row->zeileNeuMember()->SetAsBoolean(false);
}

bool TTabellenContainer::DoCheckCreate(TQorSession*, TKernSubscriber*, bool&) { return true; }

// The table shows open and billed services together, so the login needs the read right on both. A
// parent that is not an employee gets no table.
bool TTabellenContainer::MayCreateContainer(TUserEintrag* parentEintrag, TKernSubscriber* subscriber,
                                            int32_t requestedEvent) {
    if (!TLinkContainer::MayCreateContainer(parentEintrag, subscriber, requestedEvent)) return false;
    auto* employee = dynamic_cast<TProjektbearbeiter*>(parentEintrag);
    if (!employee) return false;
    TQorSession* session = glbProjekt::Session();
    return employee->CheckRight(session, kRightRead, "offeneLeistungen", subscriber) &&
           employee->CheckRight(session, kRightRead, "verrechneteLeistungen", subscriber);
}

// Grants everything on the table object itself. What may be edited is decided per cell in
// MayModifyWithExpression.
void TTabellenContainer::DoCheckRight(TQorSession*, int32_t, const std::string&, TKernSubscriber*, bool&,
                                      bool& result) {
    result = true;
}

bool TTabellenContainer::GetExpandable() { return false; }

// The parent is subscribed before it is read, so a null answer, for no parent or one that is not
// an employee, is also asked again when the parent changes.
TProjektbearbeiter* TTabellenContainer::GetBearbeiter(TKernSubscriber* subscriber, int32_t requestedEvent) {
    Subscribe(ParentEintragMember(), subscriber, requestedEvent);
    return dynamic_cast<TProjektbearbeiter*>(ParentEintragMember()->GetKernObject());
}

void TTabellenContainer::DerivedetailObjekte(TKernElement*, bool) { detailObjekteMember()->Clear(); }

// Derivezeilen calls this for each detail, but only when it subscribes, before it looks for the
// detail's row. It is the place to watch the values on which the choice of row depends.
void TTabellenContainer::SubscribeToDetailGroup(TUserEintrag*, TKernSubscriber*) {}

// The base never makes a row. For a detail it returns null at once; without one, the call for a
// new row by the user, it first takes the flag from the rows already there and leaves making the
// row to the derived table.
TTabellenZeile* TTabellenContainer::CreateZeile(TUserEintrag* detail) {
    if (detail) return nullptr;
    // One new row at a time: the others go at the next derivation unless
    // details hold them.
    TKernMultiLink* rows = xzeilenMember();
    for (int i = 0; i < rows->Count(); ++i)
        if (TTabellenZeile* row = RowAt(rows, i)) row->zeileNeuMember()->SetAsBoolean(false);
    return nullptr;
}

// Looks first in the list being built, then among the rows now shown, and only then makes a new
// one. Taking a shown row keeps the same row object from one derivation to the next. The chosen
// row goes into the list at its sorted place.
TTabellenZeile* TTabellenContainer::FindZeile(TKernObjectList* list, TUserEintrag* detail) {
    for (int i = 0; i < list->Count(); ++i)
        if (TTabellenZeile* row = RowAt(list, i); row && row->SelectDetail(detail)) return row;
    TTabellenZeile* found = nullptr;
    TKernObjectList* current = zeilenMember();
    for (int i = 0; i < current->Count() && !found; ++i)
        if (TTabellenZeile* row = RowAt(current, i); row && row->SelectDetail(detail)) found = row;
    if (!found) found = CreateZeile(detail);
    // No row selects the detail and none was made for it: the detail then appears in no row.
    if (!found) return nullptr;
    for (int i = 0; i < list->Count(); ++i) {
        TTabellenZeile* row = RowAt(list, i);
        // Inserts before the first greater row: "B" into "A", "C" lands at index 1. The strict
        // comparison places a row behind its equals, so equal rows keep the order of their
        // details.
        if (row && found->CompareTo(row) < 0) {
            list->InsertKernObject(i, found);
            return found;
        }
    }
    list->AddKernObject(found);
    return found;
}

// Builds the wanted order in a list of its own and then changes zeilen step by step to match. Rows
// already in the right place are not touched, and rows that drop out are deleted.
void TTabellenContainer::Derivezeilen(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? zeilenSubscriber_.get() : nullptr;
    WatchMember(xzeilenMember(), s, RequestResubscribe);
    TKernObjectList* details = detailObjekteMember();
    WatchMember(details, s, RequestResubscribe);
    std::unique_ptr<TKernObjectList> ordered(TKernObjectList::CreateTypedList(GetKernSystem(), TTabellenZeile::StaticClass()));
    for (int i = 0; i < details->Count(); ++i) {
        auto* detail = dynamic_cast<TUserEintrag*>(ObjectAt(details, i));
        if (!detail) continue;
        if (s) SubscribeToDetailGroup(detail, s);
        FindZeile(ordered.get(), detail);
    }
    // zeilen takes the new order position by position.
    TKernObjectList* rows = zeilenMember();
    // Example: ordered is A, C and zeilen is B, C. A is unknown and inserted, giving A, B, C; C is
    // found at 2 and moved to 1, giving A, C, B. B is left for the loop below. Places before i are
    // settled, so a found row lies behind i.
    for (int i = 0; i < ordered->Count(); ++i) {
        TKernObject* row = ObjectAt(ordered.get(), i);
        if (i >= rows->Count()) {
            rows->AddKernObject(row);
            continue;
        }
        if (ObjectAt(rows, i) == row) continue;
        const int at = rows->IndexOf(row);
        if (at >= 0) rows->Move(at, i);
        else rows->InsertKernObject(i, row);
    }
    // Behind them only fixed rows stay.
    for (int i = rows->Count() - 1; i >= ordered->Count(); --i) {
        TTabellenZeile* row = RowAt(rows, i);
        if (row && row->IsFixZeile()) continue;
        rows->RemoveByIndex(i);
        if (row) row->Delete();
    }
    // A held row that shows nothing is kept only as the new row.
    TKernMultiLink* held = xzeilenMember();
    for (int i = held->Count() - 1; i >= 0; --i) {
        // Guards the index in case deleting a row took more than one entry out of the held list.
        if (i >= held->Count()) continue;
        TTabellenZeile* row = RowAt(held, i);
        if (!row || rows->IndexOf(row) >= 0) continue;
        if (projekte::IsTrue(row->zeileNeuMember())) rows->AddKernObject(row);
        else row->Delete();
    }
}

// ------------------------------------------------------------------- a row

void TTabellenZeile::InitializeNew() {
    TUserEintrag::InitializeNew();
    // A new row has no details yet; the flag is what keeps it through the next derivation.
    zeileNeuMember()->SetAsBoolean(true);
}

bool TTabellenZeile::DoCheckCreate(TQorSession*, TKernSubscriber*, bool&) { return true; }

void TTabellenZeile::DoCheckRight(TQorSession*, int32_t, const std::string&, TKernSubscriber*, bool&, bool& result) {
    result = true;
}

bool TTabellenZeile::MayCreateDetail(int32_t, TKernSubscriber*, int32_t) { return true; }

bool TTabellenZeile::IsFixZeile() { return projekte::IsTrue(zeileNeuMember()); }

// The first question MayModifyWithExpression asks. A false answer locks the cells of the whole
// row.
bool TTabellenZeile::AssociationsComplete(TKernSubscriber*, int32_t) { return true; }

// Sorts by the shown text in the order of the locale. A missing row compares like an empty text.
int32_t TTabellenZeile::CompareTo(TTabellenZeile* zeile) {
    return LocaleCompareStr(GetStringRepresentation(1), zeile ? zeile->GetStringRepresentation(1) : std::string());
}

// False means nothing was deleted; SetWithExpression then goes on and writes the empty value into
// the member.
bool TTabellenZeile::DeleteDetail(TUserEintrag*, const std::string&) { return false; }

// Collects the row's details between two dates. Day 2 gives start + 2 for both; the whole week
// runs from start to start + 6. A row without a container gets an empty list. The list is cleared
// first, so one list can be used again.
void TTabellenZeile::GetDetailsForDay(int32_t day, TKernObjectList* resList, TKernSubscriber* subscriber,
                                      int32_t requestedEvent) {
    resList->Clear();
    TTabellenContainer* container = ownerObject();
    if (!container) return;
    Subscribe(container->DatumMember(), subscriber, RequestReevaluate);
    const TDateTime start = WeekStart(container);
    const TDateTime from = day < 0 ? start : start + day;
    const TDateTime to = day < 0 ? start + 6 : start + day;
    TKernObjectList* details = container->detailObjekteMember();
    WatchMember(details, subscriber, requestedEvent);
    for (int i = 0; i < details->Count(); ++i) {
        auto* detail = dynamic_cast<TUserEintrag*>(ObjectAt(details, i));
        if (detail && SelectDetail(detail, from, to, subscriber, requestedEvent)) resList->AddKernObject(detail);
    }
}

// Returns the detail only when the cell has exactly one; an empty cell and one with several both
// give null, so null does not mean that the cell is empty.
TUserEintrag* TTabellenZeile::DeriveDetailObject(int32_t day, TKernSubscriber* subscriber, bool resubscribe) {
    std::unique_ptr<TKernObjectList> details(TKernObjectList::CreateTypedList(GetKernSystem(), TUserEintrag::StaticClass()));
    GetDetailsForDay(day, details.get(), subscriber, resubscribe ? RequestResubscribe : RequestReevaluate);
    return details->Count() == 1 ? dynamic_cast<TUserEintrag*>(ObjectAt(details.get(), 0)) : nullptr;
}

// Fills the result by the number of details: none gives an empty value, one gives its own value,
// several give the sum for integers and amounts or the value of one detail for other types.
void TTabellenZeile::SumDayValue(int32_t day, const std::string& expression, TKernIndirectElement* resultElem,
                                 TKernSubscriber* subscriber, int32_t requestedEvent) {
    std::unique_ptr<TKernObjectList> details(TKernObjectList::CreateTypedList(GetKernSystem(), TUserEintrag::StaticClass()));
    GetDetailsForDay(day, details.get(), subscriber, requestedEvent);
    TKernSystemTypeInfo* types = GetKernSystem()->GetSystemTypeInfo();
    const bool resubscribe = requestedEvent == RequestResubscribe;
    if (details->Count() == 0) {
        // The empty cell carries a null amount rather than 0, whatever type the expression has.
        // The result element takes ownership, and the value is set to null through the pointer
        // kept here.
        TKernDirectElement* none = types->GetAttributeTypeInfoByName("Currency")->NewDirectElementWithType(nullptr);
        resultElem->SetOwnedValue(none);
        if (auto* attribute = dynamic_cast<TKernAttribute*>(none)) attribute->SetToNull();
        return;
    }
    if (details->Count() == 1) {
        EvaluateOclReadChecked(ObjectAt(details.get(), 0), expression, resultElem, resubscribe, subscriber);
        return;
    }
    TKernValueTypeInfo* detailType = DetailTypeInfo();
    // The type comes from the detail class, not from the values, so it is settled once for the
    // whole cell, even if the first values are null.
    TKernValueTypeInfo* type =
        TKernValueTypeInfo::Of(GetKernSystem()->GetEvaluator()->ExpressionType(expression, detailType, true));
    TKernAttributeTypeInfo* integer = types->GetAttributeTypeInfoByName("Integer");
    TKernAttributeTypeInfo* currency = types->GetAttributeTypeInfoByName("Currency");
    const bool isInteger = type && integer && type->ConformsTo(integer);
    const bool isCurrency = !isInteger && type && currency && type->ConformsTo(currency);
    if (!isInteger && !isCurrency) {
        // Texts and the like cannot be added, so the last detail of the expected class speaks for
        // the cell: "a" and "b" show "b". If none conforms, the last of the list is taken.
        TKernObject* last = nullptr;
        for (int i = 0; i < details->Count(); ++i)
            if (Conforms(ObjectAt(details.get(), i), detailType)) last = ObjectAt(details.get(), i);
        if (!last) last = ObjectAt(details.get(), details->Count() - 1);
        EvaluateOclReadChecked(last, expression, resultElem, resubscribe, subscriber);
        return;
    }
    int64_t integers = 0;
    Currency amounts{};
    for (int i = 0; i < details->Count(); ++i) {
        TKernIndirectElement value;
        EvaluateOclReadChecked(ObjectAt(details.get(), i), expression, &value, resubscribe, subscriber);
        auto* attribute = dynamic_cast<TKernAttribute*>(value.GetValue());
        // Null values are passed over: 30, null and 45 give 75. If all are null the sum is 0,
        // unlike the null of a cell without details.
        if (!attribute || attribute->IsNull()) continue;
        if (isInteger) integers += attribute->GetAsVariant().AsInt64();
        else amounts = curr::Add(amounts, attribute->GetAsVariant().AsCurrency());
    }
    TKernDirectElement* sum = type->NewDirectElementWithType(nullptr);
    resultElem->SetOwnedValue(sum);
    if (isInteger) static_cast<TBANumeric*>(sum)->SetAsInteger(static_cast<int32_t>(integers));
    else static_cast<TKernAttribute*>(sum)->SetAsVariant(Variant(amounts));
}

// Takes the whole week as well as a single day, since a total can be read but not written.
void TTabellenZeile::SumWithExpression(const std::string& expression, TKernIndirectElement* resultElem,
                                       TKernSubscriber* subscriber, int32_t requestedEvent) {
    int32_t day = 0;
    std::string detailExpression;
    ParseExpression(expression, day, detailExpression);
    SumDayValue(day, detailExpression, resultElem, subscriber, requestedEvent);
}

// Goes from the general to the single: the row's associations, the day, the employee's lock period
// and right, the number of details, and last the right on the member itself. The first refusal
// ends it.
bool TTabellenZeile::MayModifyWithExpression(const std::string& expression, TKernSubscriber* subscriber,
                                             int32_t requestedEvent) {
    if (!AssociationsComplete(subscriber, requestedEvent)) return false;
    int32_t day = 0;
    std::string detailExpression;
    ParseExpression(expression, day, detailExpression);
    if (day < 0) return false;
    TTabellenContainer* container = ownerObject();
    TQorSession* session = glbProjekt::Session();
    if (TProjektbearbeiter* employee = container ? container->GetBearbeiter(subscriber, requestedEvent) : nullptr) {
        TProjektbearbeiter* login = SessionLogin(session);
        // All three must hold: the setting, a login, and the login being a supervisor or a team
        // leader of the employee. A supervisor with the setting off is bound by the lock like
        // anyone else.
        const bool breaksLocks =
            GetBoolProperty("SupervisorBrichtSperren", subscriber, requestedEvent) && login &&
            (login->HasClassRight(kRightSupervisor, nullptr, "", false, subscriber, requestedEvent) ||
             employee->HasTeamleiterRight(login, subscriber, requestedEvent, nullptr));
        if (!breaksLocks && employee->CheckSperrperiode(tabellen::DayDate(this, day), subscriber)) return false;
        // Breaking a lock does not replace the write right; it is asked in either case.
        if (!employee->CheckRight(session, kRightWrite, "offeneLeistungen", subscriber)) return false;
    }
    std::unique_ptr<TKernObjectList> details(TKernObjectList::CreateTypedList(GetKernSystem(), TUserEintrag::StaticClass()));
    GetDetailsForDay(day, details.get(), subscriber, requestedEvent);
    // The cell shows a sum or one of several values, and a written value could not be divided
    // among the details.
    if (details->Count() > 1) return false;
    if (details->Count() == 0) return MayCreateDetail(day, subscriber, requestedEvent);
    TKernIndirectElement result;
    EvaluateOclReadChecked(ObjectAt(details.get(), 0), detailExpression, &result, requestedEvent == RequestResubscribe,
                           subscriber);
    // The expression has to end at a member, since a computed value cannot be written. This throws
    // instead of returning false, because the expression is wrong and not the user's right.
    auto* member = dynamic_cast<TKernMember*>(result.GetHeldValue());
    if (!member)
        throw Exception(Format("TTabellenZeile.MayModifyWithExpression: %s does not denote a member.", {expression}));
    // The right is asked of the object the member belongs to, which need not be the detail if the
    // expression navigates further.
    auto* owner = dynamic_cast<TBusinessClassesRoot*>(member->GetOwningElement());
    return !owner || owner->CheckMemberRight(session, kRightWrite, member, subscriber);
}

// An empty value deletes the detail or empties its member; any other value goes into the single
// detail or one made for it.
void TTabellenZeile::SetWithExpression(const std::string& expression, const std::string& value) {
    int32_t day = 0;
    std::string detailExpression;
    ParseExpression(expression, day, detailExpression);
    // Tested before the rights, which would also refuse a total, so that the caller gets this
    // message and not a rights error.
    if (day < 0) throw Exception("TTabellenZeile.SetWithExpression: not allowed for total-expression.");
    if (!MayModifyWithExpression(expression)) throw ExonMemberRightError(this, "SetWithExpression", this, expression);
    std::unique_ptr<TKernObjectList> details(TKernObjectList::CreateTypedList(GetKernSystem(), TUserEintrag::StaticClass()));
    GetDetailsForDay(day, details.get(), nullptr, RequestReevaluate);
    auto* single = details->Count() == 1 ? dynamic_cast<TUserEintrag*>(ObjectAt(details.get(), 0)) : nullptr;
    const bool create = !value.empty() && details->Count() <= 1;
    // The row may answer an empty value by deleting the whole detail; the deletion is then saved
    // and no member is written.
    if (single && value.empty() && DeleteDetail(single, detailExpression)) {
        tabellen::SaveEdit();
        return;
    }
    TUserEintrag* created = nullptr;
    if (!single && create) {
        if (!MayCreateDetail(day)) throw ExonMemberRightError(this, "SetWithExpression", this, expression);
        single = created = CreateNewDetail(day);
    }
    // An empty value on an empty cell made no detail and ends here without a change.
    if (!single || !Conforms(single, DetailTypeInfo())) return;
    try {
        TKernIndirectElement result;
        EvaluateOclReadChecked(single, detailExpression, &result);
        auto* member = dynamic_cast<TKernMember*>(result.GetHeldValue());
        if (!member)
            throw Exception(Format("TTabellenZeile.SetWithExpression: %s does not denote a member.", {expression}));
        member->SetStringRepresentation(1, value);
        tabellen::SaveEdit();
    } catch (...) {
        // A detail that was there before stays; only one made by this call is taken back.
        if (!created) throw;
        // The detail made for the value goes again, saved or not.
        created->Delete();
        if (TTabellenContainer* container = ownerObject())
            container->detailObjekteMember()->SetDeriverState(KernDeriverSubscriptionsOutOfDate);
        // Saves the deletion. An error here is swallowed, and once the inner handler has ended,
        // the throw below passes on the first exception.
        try {
            tabellen::SaveEdit();
        } catch (const std::exception&) {
            // The first error is the one the caller hears of.
        }
        throw;
    }
}

}  // namespace kalmor
