// Grouped service sums, plan values of phases and exchange rates in
// expressions.
//
// The sums read the database through the group processor: they save the
// pending changes first (SaveBeforeReading: a failing save is logged and the
// read covers the stored rows), subscribe to the session's
// LeistSumsOutOfDate and reset it. The von and bis texts are read as dates
// (German d.m.y or ISO 8601) and reach the statements only as dialect date
// literals; an open bis reaches to the end of time without empty periods
// after the last one with work.
#include <cmath>

#include "business/BusinessClasses.h"
#include "business/core/Sync.h"
#include "business/evaluations/GroupProcessor.h"
#include "business/expressions/OclOpsSupport.h"
#include "business/common/glbProjekt.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"

namespace kalmor {

namespace {

using namespace oclops;

// Chooses which list of the group processor takes the receiver. With None no list is set; for
// groupLeistungenW the receiver then only decides whether anything is computed, because an empty
// list ends the call early.
enum class Filter { None, Projekte, Bearbeiter, Phasen };

// The operation macro fills this by position from its trailing arguments, so the field order is
// part of every declaration below: "Filter::None, false, true" sets byCurrency, not onePass. Put a
// new field at the end, or the existing declarations change their meaning.
struct GroupOptions {
    Filter filter = Filter::None;
    bool onePass = false;
    bool byCurrency = false;  // a fifth argument names the currency
};

// Shared body of all the group operations. The four nodes are the receiver, von, bis and the
// grouping text; what differs between the operations comes from the options alone.
void GroupLeistungen(const TKernOclSymbol& s, const GroupOptions& options, TKernOclNode* a0, TKernOclNode* a1,
                     TKernOclNode* a2, TKernOclNode* a3, TKernOclNode* result, TKernSubscriber* subscriber) {
    // The list is created first so that every return below leaves an empty list as the result
    // instead of no value.
    TKernObjectList* sums = NewObjectListResult(result);
    // The pointer is null when the receiver is no list, as with a session, and the call goes on;
    // only an existing but empty list stops here, before saving and subscribing.
    TKernObjectList* receiver = ObjectListOf(a0);
    if (receiver && receiver->Count() == 0) return;
    // The texts are read before anything is saved: an unreadable one ends the
    // evaluation with nothing done.
    const std::string von = s.ElementAsString(a1), bis = s.ElementAsString(a2);
    TGroupProcessor processor;
    // One text is enough to switch the date condition on; the missing side is passed as 0. With
    // von "1.3.2024" and an empty bis, DateFrom is that day and DateTo is 0. With both empty,
    // neither field is touched.
    processor.UseDateCondition = !von.empty() || !bis.empty();
    if (processor.UseDateCondition) {
        processor.DateFrom = von.empty() ? 0 : DateOfText(von);
        processor.DateTo = bis.empty() ? 0 : DateOfText(bis);
    }
    std::string currency;
    if (options.byCurrency) {
        // Evaluate passes only four argument nodes, so the fifth is fetched from the call itself.
        // This relies on the result node being the operation node of the call; index 4 is the
        // argument after a3.
        auto* call = static_cast<TKernOclOperation*>(result);
        if (call->Arguments.Count() > 4) currency = s.ElementAsString(call->Arguments.Get(4));
    }

    SaveBeforeReading();
    // Only some of the operations have a session as receiver; the others fall back to the
    // program's session. Without either, the sums are still computed, but nothing is subscribed or
    // reset.
    auto* session = ObjectOf<TQorSession>(s, a0);
    if (!session) session = glbProjekt::Session();
    if (session) {
        if (subscriber) session->LeistSumsOutOfDateMember()->DefaultSubscribe(subscriber, RequestReevaluate);
        // The reset happens with or without a subscriber. Only from false is a later setting to
        // true a change of the value again.
        session->LeistSumsOutOfDateMember()->SetAsBoolean(false);
    }
    processor.ApplyDiscount = true;
    switch (options.filter) {
        case Filter::Projekte: processor.ProjektList = receiver; break;
        case Filter::Bearbeiter: processor.BearbeiterList = receiver; break;
        case Filter::Phasen: processor.PhaseList = receiver; break;
        case Filter::None: break;
    }
    processor.SetGroupBy(s.ElementAsString(a3));
    processor.NoConversion = options.onePass;
    // Without a fifth argument, or with an empty one, the processor keeps its own currency
    // setting.
    if (!currency.empty()) processor.Waehrung = TWaehrung::GetWaehrung(currency);
    processor.Execute();
    // This call puts the sums into the result list; until here it is empty. All settings of the
    // processor must be made before Execute.
    processor.SortResult(sums);
}

// Impure because a call saves, queries the database and resets a session flag: folded to a
// constant, it would do so once and keep the old sums.
KALMOR_OCL_IMPURE_OPERATION(GroupLeistungen)
KALMOR_OCL_IMPURE_OPERATION(GroupLeistungenW)
KALMOR_OCL_IMPURE_OPERATION(GroupLeistungenP)
KALMOR_OCL_IMPURE_OPERATION(GroupLeistungenPW)
KALMOR_OCL_IMPURE_OPERATION(GroupLeistungenB)
KALMOR_OCL_IMPURE_OPERATION(GroupLeistungenPh)
KALMOR_OCL_IMPURE_OPERATION(GroupLeistungenPhW)
KALMOR_OCL_IMPURE_OPERATION(GroupLeistungenPWG)

#define KALMOR_GROUP_OPERATION(Class, Name, Receiver, ...)                                                \
    void TBOS_##Class::Init() {                                                                           \
        TKernOclSymbolHelp& h = *GetHelp();                                                               \
        std::vector<TKernValueTypeInfo*> formals = {Receiver, h.StringType, h.StringType, h.StringType};  \
        if (GroupOptions{__VA_ARGS__}.byCurrency) formals.push_back(h.StringType);                        \
        InitSymbol(Name, formals, dmNone, ModelList(GetHelp(), "LeistSum"), true);                       \
    }                                                                                                     \
    KALMOR_OCL_EVALUATE(Class) { GroupLeistungen(*this, GroupOptions{__VA_ARGS__}, a0, a1, a2, a3, result, subscriber); }

KALMOR_GROUP_OPERATION(GroupLeistungen, "groupLeistungen", ModelClass(GetHelp(), "QorSession"), Filter::None)
KALMOR_GROUP_OPERATION(GroupLeistungenPWG, "groupLeistungenPWG", ModelClass(GetHelp(), "QorSession"),
                       Filter::None, true)
KALMOR_GROUP_OPERATION(GroupLeistungenW, "groupLeistungenW", ModelList(GetHelp(), "UserEintrag"), Filter::None,
                       false, true)
KALMOR_GROUP_OPERATION(GroupLeistungenP, "groupleistungenP", ModelList(GetHelp(), "Projekt"), Filter::Projekte)
KALMOR_GROUP_OPERATION(GroupLeistungenPW, "groupleistungenPW", ModelList(GetHelp(), "Projekt"), Filter::Projekte,
                       true)
KALMOR_GROUP_OPERATION(GroupLeistungenB, "groupleistungenB", ModelList(GetHelp(), "Projektbearbeiter"),
                       Filter::Bearbeiter)
KALMOR_GROUP_OPERATION(GroupLeistungenPh, "groupleistungenPh", ModelList(GetHelp(), "ProjektPhase"),
                       Filter::Phasen)
KALMOR_GROUP_OPERATION(GroupLeistungenPhW, "groupleistungenPhW", ModelList(GetHelp(), "ProjektPhase"),
                       Filter::Phasen, true)

// --------------------------------------------------------- budget and rate

KALMOR_OCL_OPERATION(BdgValue)
KALMOR_OCL_IMPURE_OPERATION(Kurs)

void TBOS_BdgValue::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("bdgValue", {ModelClass(GetHelp(), "ProjektPhase"), h.StringType, h.DateTimeType, h.IntegerType},
               dmNone, h.CurrencyType, true);
}
KALMOR_OCL_EVALUATE(BdgValue) {
    auto* phase = ObjectOf<TProjektPhase>(*this, a0);
    Currency value{};
    if (phase) {
        // The date is checked only when there is a phase. Without one the result is 0, even if the
        // date argument is unusable.
        const TDateTime date = DateArgument(a2, "bdgValue");
        SubscribeArgument(a2, subscriber, RequestResubscribe);
        // The date and the plan value use the same resubscribe event: another date can lead the
        // calculation to other objects, so the subscriptions must be built anew, not just the
        // value.
        value = phase->GetPlanWert(ElementAsString(a1), date, ArgAsInteger(a3), subscriber, RequestResubscribe);
    }
    GetHelp()->SetCurrencyResult(result, GetHelp()->CurrencyType, value.Scaled);
}

void TBOS_Kurs::Init() {
    InitSymbol("kurs", {ModelClass(GetHelp(), "Waehrung"), GetHelp()->DateTimeType}, dmNone, GetHelp()->CurrencyType,
               true);
}
// Gives nil for a missing currency, date or rate, where bdgValue raises an error on a null date.
// The rate is rounded to the nearest ten-thousandth before the cast, which alone would cut off:
// 0.93456 becomes 9345.6, then 9346, which stands for 0.9346.
KALMOR_OCL_EVALUATE(Kurs) {
    auto* currency = ObjectOf<TWaehrung>(*this, a0);
    auto* date = dynamic_cast<TBADateTime*>(ValueOf(a1));
    if (!currency || !date || date->IsNull()) return SetNil(result);
    SubscribeArgument(a1, subscriber);
    TKurs* rate = currency->GetKurs(date->GetAsDateTime(), subscriber);
    if (!rate || rate->KursMember()->IsNull()) return SetNil(result);
    if (subscriber) rate->KursMember()->DefaultSubscribe(subscriber, RequestReevaluate);
    // The rate is a float of the model; as an amount it has four decimals.
    GetHelp()->SetCurrencyResult(result, GetHelp()->CurrencyType,
                                 static_cast<int64_t>(std::nearbyint(rate->KursMember()->GetAsFloat() * 10000.0)));
}

}  // namespace

// The keys must match the names given to InitSymbol, and the map distinguishes upper and lower
// case: "groupLeistungen" has a capital L, "groupleistungenP" has not. A key assigned twice
// silently keeps the last factory.
void oclops::AddSumOperations(Table& table) {
    table["groupLeistungen"] = Make<TBOS_GroupLeistungen>;
    table["groupLeistungenW"] = Make<TBOS_GroupLeistungenW>;
    table["groupleistungenP"] = Make<TBOS_GroupLeistungenP>;
    table["groupleistungenPW"] = Make<TBOS_GroupLeistungenPW>;
    table["groupleistungenB"] = Make<TBOS_GroupLeistungenB>;
    table["groupleistungenPh"] = Make<TBOS_GroupLeistungenPh>;
    table["groupleistungenPhW"] = Make<TBOS_GroupLeistungenPhW>;
    table["groupLeistungenPWG"] = Make<TBOS_GroupLeistungenPWG>;
    table["bdgValue"] = Make<TBOS_BdgValue>;
    table["kurs"] = Make<TBOS_Kurs>;
}

}  // namespace kalmor
