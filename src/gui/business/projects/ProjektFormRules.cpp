/*
 * Decides what the project and phase forms show, with free functions whose only stored data are
 * two constant tables of budget rows. A rule gets a root element or a phase, casts it to the type
 * it needs and returns a flag or a text; a missing or unsuitable root gives a neutral answer
 * instead of an error. Where a rule takes a subscriber, it can be called once for the value and
 * again to place subscriptions, as the rule renderers do. The row tables are the input of the
 * budget table builder, and a planned member leads back to its phase row by search.
 */
#include "gui/business/projects/ProjektFormRules.h"

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"
#include "base/Exception.h"

namespace kalmor {

namespace {

// A null element, or one whose value is no object, gives nullptr, so callers need only one test.
TKernObject* ObjectOf(TKernElement* element) { return dynamic_cast<TKernObject*>(element ? element->GetValue() : nullptr); }

// A missing object, a result that is no boolean and a null value all count as false. The
// subscription comes before the read, so a flag that is null now still wakes the subscriber once
// it is set.
bool BoolMember(TKernObject* object, const std::string& member, TKernSubscriber* subscriber) {
    if (!object) return false;
    if (subscriber) object->SubscribeToExpression(member, subscriber, true);
    auto* value = dynamic_cast<TBABoolean*>(object->EvaluateExpressionAsDirectElement(member));
    return value && !value->IsNull() && value->GetAsBoolean();
}

}  // namespace

// Built on the first call and kept for the rest of the program, so references to the rows stay
// valid. Rows of one group must stay together: the table builder writes a bold caption each time
// the group differs from the row before.
const std::vector<TBudgetRow>& ProjektBudgetRows() {
    static const std::vector<TBudgetRow> rows{
        {"Leistungen", "Aufwand:", "planMinutenInt", "sumMinutenInt", "planMinutenInt - sumMinutenInt", true, nullptr,
         nullptr},
        {"Leistungen", "Honorare:", "planWertExt", "sumWertext", "planWertext - sumWertExt", false, nullptr, nullptr},
        {"Leistungen", "Honorare intern:", "planWertInt", "sumLeistungWertInt", "planWertint - sumLeistungWertint", false,
         nullptr, nullptr},
        {"Leistungen", "Kosten:", "planKostenLeistung", "sumLeistungwertKosten",
         "planKostenLeistung - sumLeistungWertKosten", false, nullptr, nullptr},
        {"Spesen", "Betrag:", "planSpesenWert", "sumSpesenWert", "planSpesenWert - sumspesenWert", false, nullptr, nullptr},
        {"Spesen", "Kosten:", "planKostenSpesen", "sumKostenSpesen", "planKostenSpesen - sumKostenSpesen", false, nullptr,
         nullptr},
        {"Auslagen", "Betrag:", "planAuslagenWert", "sumAuslagenWert", "planAuslagenWert - sumAuslagenWert", false,
         nullptr, nullptr},
        {"Auslagen", "Kosten:", "planKostenAuslagen", "sumKostenAuslagen", "planKostenAuslagen - sumKostenAuslagen", false,
         nullptr, nullptr},
    };
    return rows;
}

// The log title names the group where the caption alone would be ambiguous: "Betrag:" occurs
// twice, but the titles are "Betrag Spesen" and "Betrag Auslagen". A flat-rate flag belongs on one
// row per group, since each row that has one gets its own box.
const std::vector<TBudgetRow>& PhaseBudgetRows() {
    static const std::vector<TBudgetRow> rows{
        {"Leistungen", "Aufwand:", "planMinutenInt", "sumMinutenInt", "planMinutenInt - sumMinutenInt", true, "Aufwand",
         "pauschal"},
        {"Leistungen", "Honorare:", "planWertExt", "sumWertext", "planWertext - sumWertExt", false, "Honorare", nullptr},
        {"Leistungen", "Honorar intern:", "planWertInt", "sumWertint", "planWertInt - sumWertInt", false,
         "Honorare intern", nullptr},
        {"Leistungen", "Kosten:", "planKostenLeistung", "sumKostenLeistung", "planKostenLeistung - sumKostenLeistung",
         false, "Kosten Leistungen", nullptr},
        {"Spesen", "Betrag:", "planSpesenWert", "sumSpesenWert", "planSpesenWert - sumspesenWert", false, "Betrag Spesen",
         "pauschalSpesen"},
        {"Spesen", "Kosten:", "planKostenSpesen", "sumKostenSpesen", "planKostenSpesen - sumKostenSpesen", false,
         "Kosten Spesen", nullptr},
        {"Auslagen", "Betrag:", "planAuslagenWert", "sumAuslagenWert", "planAuslagenWert - sumAuslagenWert", false,
         "Betrag Auslagen", "pauschalAuslagen"},
        {"Auslagen", "Kosten:", "planKostenAuslagen", "sumKostenAuslagen", "planKostenAuslagen - sumKostenAuslagen", false,
         "Kosten Auslagen", nullptr},
    };
    return rows;
}

// Both sides are lowered before comparing, so "PLANWERTINT" finds the "planWertInt" row. The
// result points into the static table and must not be deleted.
const TBudgetRow* PhaseBudgetRowOf(const std::string& planMember) {
    const std::string wanted = text::LowerCase(planMember);
    for (const TBudgetRow& row : PhaseBudgetRows())
        if (text::LowerCase(row.Plan) == wanted) return &row;
    return nullptr;
}

bool UseExtAdressen(TKernSubscriber* subscriber) {
    // A missing setting counts as off.
    return GetBoolProperty("UseExtAdressen", subscriber);
}

// A root that is no project answers false before any right is asked.
bool ShowsBuchhaltung(TKernElement* root, TKernSubscriber* subscriber) {
    auto* project = dynamic_cast<TProjekt*>(ObjectOf(root));
    return project && project->CheckRight(BusinessSession(), kRightWrite, "XPERSONENKONTO", subscriber);
}

// For example "personenkonto" becomes "xpersonenkonto", the member that holds the project's own
// value.
std::string OverrideMemberName(const std::string& expression) { return "x" + expression; }

std::string WeiterleitenText(TKernElement* root, TKernSubscriber* subscriber) {
    TKernObject* object = ObjectOf(root);
    if (!dynamic_cast<TProjekt*>(object) && !dynamic_cast<TProjektPhase*>(object)) return {};
    return Translate(BoolMember(object, "auslagenWeiterleiten", subscriber) ? "weiterleiten" : "verrechnen");
}

std::string ResourcePlanPhasesText(TKernElement* root, TKernSubscriber* subscriber) {
    auto* project = dynamic_cast<TProjekt*>(ObjectOf(root));
    if (!project) return {};
    return Translate(BoolMember(project, "resourcePlanPhases", subscriber) ? "Phasen" : "Projekt");
}

// Without a phase the box counts as visible. The parent list itself is subscribed to as well as
// each flag read, so adding or removing a parent also triggers a new evaluation. The loop stops at
// the first parent with the flag set; later parents cannot change the answer until that one does.
bool FlatRateBoxVisible(TProjektPhase* phase, const std::string& flag, TKernSubscriber* subscriber) {
    if (!phase) return true;
    TKernObjectList* parents = phase->parentlistMember();
    if (subscriber) parents->DefaultSubscribe(subscriber, RequestReevaluate);
    for (int i = 0; i < parents->Count(); ++i)
        if (BoolMember(parents->GetKernObject(i), flag, subscriber)) return false;
    return true;
}

std::string KontoProjektText(TProjektPhase* phase, const std::string& member, bool& own, TKernSubscriber* subscriber) {
    // Set first, so that own is false on every early return and true only when the phase's own
    // text is used.
    own = false;
    TKernMember* mine = phase ? phase->MemberByName(member) : nullptr;
    if (!mine) return {};
    if (subscriber) mine->DefaultSubscribe(subscriber, RequestReevaluate);
    std::string text = mine->GetStringRepresentation(1);
    if (!text.empty()) {
        own = true;
        return text;
    }
    // Reached only when the phase's text is empty. The project's member is subscribed to here and
    // not earlier, because it has no influence while the phase has a text of its own; a change of
    // the phase's member runs the rule again anyway.
    TProjekt* project = phase->GetProjekt();
    TKernMember* inherited = project ? project->MemberByName(member) : nullptr;
    if (!inherited) return {};
    if (subscriber) inherited->DefaultSubscribe(subscriber, RequestReevaluate);
    return inherited->GetStringRepresentation(1);
}

// Takes no subscriber: the answer holds for the moment of the call, so ask again each time the log
// is to be opened.
bool MayOpenBudgetLog(TProjektPhase* phase) {
    return phase && GetBoolProperty("LogBudgetChanges") &&
           phase->CheckRight(BusinessSession(), kRightWrite, "budgetChanges");
}

// The pattern is translated with its %s still in place and the title separately, so one translated
// pattern serves all titles.
std::string BudgetLogCaption(const std::string& title) {
    return Format(Translate("Änderungsprotokoll für %s"), {Translate(title)});
}

bool ShowsPhaseOrder(TContainer* container) {
    auto* wrapper = dynamic_cast<TWrapperLinkContainer*>(container);
    auto* role = wrapper ? dynamic_cast<TWrapperLinkRolle*>(wrapper->RolleObject()) : nullptr;
    if (!role) return false;
    // The whole expression must match after trimming and lowering: " Phasen " shows the buttons,
    // while "phasen->select(aktiv)" does not.
    const std::string expression = text::LowerCase(text::Trim(role->EintraegeExpMember()->GetAsString()));
    return expression == "phasen" || expression == "subphasen";
}

}  // namespace kalmor
