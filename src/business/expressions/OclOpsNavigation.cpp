// Navigation in expressions: the entries linked through a link role, and an
// entry's project, phase and employee.
#include "business/BusinessClasses.h"
#include "business/expressions/OclOpsSupport.h"
#include "kern/KernList.h"

namespace kalmor {

namespace {

using namespace oclops;

// Lets expressions walk from an entry to its linked entries, project, phase or employee, and from
// a phase to its project. Each evaluation casts the receiver, calls the matching method of the
// business object and stores a list or a reference in the result. A missing receiver gives an
// empty list or a null reference. AddNavigationOperations makes the operations known by name.
KALMOR_OCL_OPERATION(GetLinks)
void TBOS_GetLinks::Init() {
    InitSymbol("getLinks", {ModelClass(GetHelp(), "UserEintrag"), GetHelp()->StringType}, dmNone,
               ModelList(GetHelp(), "UserEintrag"), true);
}
KALMOR_OCL_EVALUATE(GetLinks) {
    // A role name that is not a text is an error, raised before the result is touched.
    if (!IsString(a1)) throw Exception("getLinks: the role name must be a text");
    // The list is stored first, so a missing entry, an unknown role or refused access all leave an
    // empty list.
    TKernObjectList* links = NewObjectListResult(result);
    auto* entry = ObjectOf<TUserEintrag>(*this, a0);
    if (!entry) return;
    TLinkRolle* role = entry->GetLinkRolleFor(entry, ElementAsString(a1));
    // Access is tested before any link is read. The test receives the subscriber too, so it is
    // passed on even when access is refused.
    if (role && role->MayAccessLinks(entry, subscriber, RequestReevaluate))
        role->GetLinks(entry, links, subscriber, RequestReevaluate);
}

// The entry's project, phase or employee as a reference, subscribed.
#define KALMOR_ENTRY_NAVIGATION(Class, Name, Target, Call)                                               \
    KALMOR_OCL_OPERATION(Class)                                                                           \
    void TBOS_##Class::Init() {                                                                           \
        InitSymbol(Name, {ModelClass(GetHelp(), "ProjektEintrag")}, dmNone, ModelClass(GetHelp(), Target), true); \
    }                                                                                                     \
    KALMOR_OCL_EVALUATE(Class) {                                                                          \
        auto* entry = ObjectOf<TProjektEintrag>(*this, a0);                                               \
        result->SetReferenceValue(entry ? entry->Call(subscriber, RequestReevaluate) : nullptr);          \
    }
// The last argument is the TProjektEintrag method the evaluation calls; the third is the model
// class of the result.
KALMOR_ENTRY_NAVIGATION(GetProjekt, "getProjekt", "Projekt", GetProjekt)
KALMOR_ENTRY_NAVIGATION(GetPhase, "getPhase", "ProjektPhase", GetPhase)
KALMOR_ENTRY_NAVIGATION(GetBearbeiter, "getBearbeiter", "Projektbearbeiter", GetBearbeiter)

KALMOR_OCL_OPERATION(PhaseGetProjekt)
void TBOS_PhaseGetProjekt::Init() {
    InitSymbol("phaseGetProjekt", {ModelClass(GetHelp(), "ProjektPhase")}, dmNone, ModelClass(GetHelp(), "Projekt"),
               true);
}
// Written out because the receiver is a phase, while the macro above casts to TProjektEintrag.
KALMOR_OCL_EVALUATE(PhaseGetProjekt) {
    auto* phase = ObjectOf<TProjektPhase>(*this, a0);
    result->SetReferenceValue(phase ? phase->GetProjekt() : nullptr);
}

}  // namespace

// The keys match the names given to InitSymbol.
void oclops::AddNavigationOperations(Table& table) {
    table["getLinks"] = Make<TBOS_GetLinks>;
    table["getProjekt"] = Make<TBOS_GetProjekt>;
    table["getPhase"] = Make<TBOS_GetPhase>;
    table["getBearbeiter"] = Make<TBOS_GetBearbeiter>;
    table["phaseGetProjekt"] = Make<TBOS_PhaseGetProjekt>;
}

}  // namespace kalmor
