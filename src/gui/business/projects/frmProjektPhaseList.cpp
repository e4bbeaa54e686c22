/*
 * Turns a container's entries into the rows of the phase grid and lets the user renumber them. The
 * constructor gives KernListHandle a callback that builds the row list and subscribes to whatever
 * it read, so a changed order index asks for a new run instead of touching the grid directly.
 * SetRootObject decides whether the order buttons show; they hand the current row to MovePhase,
 * which has new indexes written. Callback and MovePhase both go through OrderedPhases, so the
 * phases renumbered are chosen by the same filter and order as the rows.
 */
#include "gui/business/projects/frmProjektPhaseList.h"

#include <QPushButton>

#include <algorithm>
#include <memory>

#include "business/BusinessClasses.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "foundation/TranslationManager.h"
#include "gui/business/projects/FormRows.h"
#include "gui/business/projects/ProjektFormRules.h"
#include "gui/business/projects/ProjektPages.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernGridView.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernSubscription.h"

namespace kalmor {

namespace {

// Direct elements are watched through their default subscription, others for a changed value only.
// A null element or subscriber makes this a no-op, so callers may pass their arguments untested.
void Watch(TKernElement* element, TKernSubscriber* subscriber) {
    if (!element || !subscriber) return;
    if (auto* direct = dynamic_cast<TKernDirectElement*>(element)) direct->DefaultSubscribe(subscriber, RequestResubscribe);
    else element->AddEventSubscription(subscriber, EventValueChanged, RequestResubscribe);
}

// The phases among the entries (exactly of the phase class), by order index.
std::vector<TProjektPhase*> OrderedPhases(TKernObjectList* entries, TKernSubscriber* subscriber) {
    std::vector<TProjektPhase*> phases;
    for (int i = 0; i < entries->Count(); ++i) {
        TKernObject* entry = entries->GetKernObject(i);
        // The exact class test also drops objects of classes derived from the phase, and it
        // justifies the static_cast below.
        if (!entry || entry->GetKernClassRTInfo()->GetObjectClass() != TProjektPhase::StaticClass()) continue;
        auto* phase = static_cast<TProjektPhase*>(entry);
        if (subscriber) phase->orderIdxMember()->DefaultSubscribe(subscriber, RequestResubscribe);
        phases.push_back(phase);
    }
    // Stable, so phases with equal indexes keep their entry order: A, B, C with 2, 1, 1 come out
    // as B, C, A.
    std::stable_sort(phases.begin(), phases.end(), [](TProjektPhase* a, TProjektPhase* b) {
        return a->orderIdxMember()->GetAsInteger() < b->orderIdxMember()->GetAsInteger();
    });
    return phases;
}

}  // namespace

TfrmProjektPhaseList::TfrmProjektPhaseList() {
    setObjectName("frmProjektPhaseList");
    const TOrderPanel order = AddOrderPanel(MainPanel, "(erste Projektphase ist Standard)");
    pnlOrder = order.Panel;
    btnUp = order.Up;
    btnDown = order.Down;
    pnlOrder->hide();
    connect(btnUp, &QPushButton::clicked, this, [this] { RunReported([this] { btnUpClick(); }); });
    connect(btnDown, &QPushButton::clicked, this, [this] { RunReported([this] { btnDownClick(); }); });

    KernListHandle.SetOnMakeKernCurrent([](TObject*, TKernElement* root, const std::string&, TKernSubscriber* subscriber,
                                           TKernIndirectElement* result, bool resubscribe) {
        TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
        // Watched before the container test: a root that holds no container yet can still trigger
        // a new run once its value changes.
        Watch(root, watch);
        auto* container = dynamic_cast<TContainer*>(root ? root->GetValue() : nullptr);
        if (!container) {
            result->SetReferenceValue(nullptr);
            return;
        }
        TKernObjectList* entries = container->EintraegeMember();
        if (watch) entries->DefaultSubscribe(watch, RequestResubscribe);
        // Made anew on each run and handed over by SetOwnedValue below, so it must not be deleted
        // here.
        TKernObjectList* shown = TKernObjectList::CreateTypedList(container->GetKernSystem(), TProjektPhase::StaticClass());
        for (TProjektPhase* phase : OrderedPhases(entries, watch)) shown->AddKernObject(phase);
        result->SetOwnedValue(shown);
    });
}

std::vector<TDesignColumn> TfrmProjektPhaseList::DesignColumns() {
    const auto column = [](const char* expression, const char* caption, int width, const char* renderer, bool summed) {
        TDesignColumn c;
        c.Expression = expression;
        c.Caption = Translate(caption);
        c.Width = width;
        // "MinuteRenderer" becomes "dbmQOR.MinuteRenderer" and aligns right; a null renderer
        // leaves the name empty and the alignment at its default.
        c.RendererName = renderer ? std::string("dbmQOR.") + renderer : std::string();
        c.Summed = summed;
        if (renderer) c.Alignment = TKernAlignment::Right;
        return c;
    };
    std::vector<TDesignColumn> columns{
        column("code", "Code", 60, nullptr, false),
        column("beschreibung", "Beschreibung", 180, nullptr, false),
        column("status", "Status", 90, nullptr, false),
        column("sumMinutenInt", "Aufwand", 60, "MinuteRenderer", true),
        column("planWertExt", "Bdg. Honorare", 95, "BudgetWertRenderer", true),
        column("sumWertExt", "Eff. Honorare", 95, "TwoDigitCurrencyRenderer", true),
        column("planwertext-sumwertext", "Arbeitsvorrat", 95, "TwoDigitCurrencyRenderer", true),
        column("sumWertExtOffen", "Honorare offen", 105, "TwoDigitCurrencyRenderer", true),
    };
    // Index 3 is "sumMinutenInt" in the list above; a column inserted before it shifts this
    // number.
    columns[3].Renderer = renderers_.Find("MinuteRenderer");
    return columns;
}

void TfrmProjektPhaseList::FormCreate() {
    TfrmQorKernGridList::FormCreate();
    TxonKernGrid& grid = theGrid->Grid();
    // Fixed columns come first, so their count is the index of the first data column. The test
    // skips a grid without data columns.
    if (grid.Columns().Count() > grid.GetFixedCols()) grid.Columns().GetItem(grid.GetFixedCols())->SetOrder(coNone);
}

void TfrmProjektPhaseList::SetRootObject(TKernObject* container) {
    TfrmQorKernGridList::SetRootObject(container);
    pnlOrder->setVisible(ShowsPhaseOrder(dynamic_cast<TContainer*>(container)));
}

void TfrmProjektPhaseList::MovePhase(TProjektPhase* phase, int delta) {
    TContainer* container = GetContainer();
    if (!phase || !container) return;
    // The listed phases are the ones renumbered.
    std::unique_ptr<TKernObjectList> listed(
        TKernObjectList::CreateTypedList(container->GetKernSystem(), TProjektPhase::StaticClass()));
    for (TProjektPhase* each : OrderedPhases(container->EintraegeMember(), nullptr)) listed->AddKernObject(each);
    IncOrderIdx(listed.get(), phase, delta, "orderidx");
    TxonKernGrid& grid = theGrid->Grid();
    for (int i = 0; i < grid.Columns().Count(); ++i) grid.Columns().GetItem(i)->SetOrder(coNone);
}

namespace {

// The current element may be the phase itself or hold it as its value. Anything else gives null,
// which MovePhase ignores.
TProjektPhase* PhaseOf(TKernElement* element) {
    if (auto* phase = dynamic_cast<TProjektPhase*>(element)) return phase;
    return dynamic_cast<TProjektPhase*>(element ? element->GetValue() : nullptr);
}

}  // namespace

void TfrmProjektPhaseList::btnUpClick() { MovePhase(PhaseOf(GetCurrentObject()), -1); }

void TfrmProjektPhaseList::btnDownClick() { MovePhase(PhaseOf(GetCurrentObject()), 1); }

TFormClass ProjektPhaseListFormClass() { return ProvidedFormClass<TfrmProjektPhaseList>(); }

}  // namespace kalmor
