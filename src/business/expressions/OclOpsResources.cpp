// The resource plan in expressions: the resource links of employees,
// projects or phases in a period, the planned minutes of links or of an
// employee, and the minutes an employee is available for planning.
//
// The links are read from the database after the ordinary save before a
// read; a subscribed evaluation hears of every new or deleted link through
// the extent of ResourceLink. The von and bis texts are read as dates
// (German d.m.y or ISO 8601; empty: open on that side) before anything is
// saved, and reach the statements only as dialect date literals. The planned
// minutes are read under the logged-in user's read right on planMinuten, as
// an expression reading the member itself would be.
#include <cmath>
#include <memory>
#include <string>

#include "business/BusinessClasses.h"
#include "business/expressions/OclOpsSupport.h"
#include "business/resources/ResourcePlan.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/users/BUsers.h"
#include "business/worktime/Arbeitszeiten.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"

namespace kalmor {

namespace {

using namespace oclops;

// A von or bis text as a date, -1 when empty.
TDateTime OpenDateOfText(const std::string& text) { return text.empty() ? -1 : DateOfText(text); }

void WatchResourceLinks(TKernSubscriber* subscriber) {
    if (subscriber) WatchMember(TKernSystem::DefaultSystem()->FindClassByExpressionName("ResourceLink"), subscriber,
                                RequestResubscribe);
}

// The planned minutes of the links in von..bis (-1: open), rounded; every
// link's plan must be readable.
int32_t PlanMinutes(TKernObjectList* links, TDateTime von, TDateTime bis, TKernSubscriber* subscriber) {
    if (!links) return 0;
    for (int i = 0; i < links->Count(); ++i)
        if (auto* link = dynamic_cast<TResourceLink*>(links->GetKernObject(i))) ReadCheck(link->planMinutenMember());
    bool hasValue = false;
    return static_cast<int32_t>(
        std::nearbyint(SumResourcePlanMinutes(links, hasValue, subscriber, RequestReevaluate, von, bis)));
}

KALMOR_OCL_IMPURE_OPERATION(GetResLinksB)
KALMOR_OCL_IMPURE_OPERATION(GetResLinksP)
KALMOR_OCL_IMPURE_OPERATION(GetResLinksPh)
KALMOR_OCL_IMPURE_OPERATION(SumResPlanMinuten)
KALMOR_OCL_IMPURE_OPERATION(GetResPlanMinuten)
KALMOR_OCL_IMPURE_OPERATION(GetResRsrcMinuten)

// The stored links of the receiver's employees, projects or phases that can
// overlap von..bis.
#define KALMOR_RESOURCE_LINKS(Class, Name, Receiver)                                                      \
    void TBOS_##Class::Init() {                                                                           \
        TKernOclSymbolHelp& h = *GetHelp();                                                               \
        InitSymbol(Name, {ModelList(GetHelp(), Receiver), h.StringType, h.StringType}, dmNone,            \
                   ModelList(GetHelp(), "ResourceLink"), true);                                           \
    }                                                                                                     \
    KALMOR_OCL_EVALUATE(Class) {                                                                          \
        TKernObjectList* links = NewObjectListResult(result);                                             \
        TKernObjectList* receiver = ObjectListOf(a0);                                                     \
        if (!receiver || receiver->Count() == 0) return;                                                  \
        const TDateTime von = OpenDateOfText(ElementAsString(a1)), bis = OpenDateOfText(ElementAsString(a2)); \
        WatchResourceLinks(subscriber);                                                                   \
        LoadResourceLinks(receiver, links, von, bis);                                                     \
    }
KALMOR_RESOURCE_LINKS(GetResLinksB, "getResLinksB", "Projektbearbeiter")
KALMOR_RESOURCE_LINKS(GetResLinksP, "getResLinksP", "Projekt")
KALMOR_RESOURCE_LINKS(GetResLinksPh, "getResLinksPh", "ProjektPhase")

void TBOS_SumResPlanMinuten::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("sumResPlanMinuten", {ModelList(GetHelp(), "ResourceLink"), h.StringType, h.StringType}, dmNone,
               h.IntegerType, true);
}
KALMOR_OCL_EVALUATE(SumResPlanMinuten) {
    const TDateTime von = OpenDateOfText(ElementAsString(a1)), bis = OpenDateOfText(ElementAsString(a2));
    GetHelp()->SetIntegerResult(result, PlanMinutes(ObjectListOf(a0), von, bis, subscriber));
}

void TBOS_GetResPlanMinuten::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("getResPlanMinuten", {ModelClass(GetHelp(), "Projektbearbeiter"), h.DateTimeType, h.DateTimeType},
               dmNone, h.IntegerType, true);
}
KALMOR_OCL_EVALUATE(GetResPlanMinuten) {
    auto* employee = ObjectOf<TProjektbearbeiter>(*this, a0);
    int32_t minutes = 0;
    if (employee) {
        const TDateTime von = DateOf(DateArgument(a1, "getResPlanMinuten"));
        const TDateTime bis = DateOf(DateArgument(a2, "getResPlanMinuten"));
        SubscribeArgument(a1, subscriber);
        SubscribeArgument(a2, subscriber);
        WatchResourceLinks(subscriber);
        std::unique_ptr<TKernObjectList> links(
            TKernObjectList::CreateTypedList(TKernSystem::DefaultSystem(), TResourceLink::StaticClass()));
        LoadResourceLinks(std::vector<TKernObject*>{employee}, links.get(), von, bis);
        minutes = PlanMinutes(links.get(), von, bis, subscriber);
    }
    GetHelp()->SetIntegerResult(result, minutes);
}

void TBOS_GetResRsrcMinuten::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("getResRsrcMinuten", {ModelClass(GetHelp(), "Projektbearbeiter"), h.DateTimeType, h.DateTimeType},
               dmNone, h.IntegerType, true);
}
KALMOR_OCL_EVALUATE(GetResRsrcMinuten) {
    auto* employee = ObjectOf<TProjektbearbeiter>(*this, a0);
    int32_t minutes = 0;
    if (employee) {
        const TDateTime von = DateArgument(a1, "getResRsrcMinuten"), bis = DateArgument(a2, "getResRsrcMinuten");
        SubscribeArgument(a1, subscriber);
        SubscribeArgument(a2, subscriber);
        const int64_t holidays =
            HolidayServiceMinutes(employee, DayOf(von), DayOf(bis), subscriber, RequestResubscribe);
        TArbeitszeitCalc calc(employee, von, bis, subscriber, subscriber != nullptr);
        minutes = static_cast<int32_t>(calc.GetVerfuegbar() - holidays);
    }
    GetHelp()->SetIntegerResult(result, minutes);
}

}  // namespace

void oclops::AddResourceOperations(Table& table) {
    table["getResLinksB"] = Make<TBOS_GetResLinksB>;
    table["getResLinksP"] = Make<TBOS_GetResLinksP>;
    table["getResLinksPh"] = Make<TBOS_GetResLinksPh>;
    table["sumResPlanMinuten"] = Make<TBOS_SumResPlanMinuten>;
    table["getResPlanMinuten"] = Make<TBOS_GetResPlanMinuten>;
    table["getResRsrcMinuten"] = Make<TBOS_GetResRsrcMinuten>;
}

}  // namespace kalmor
