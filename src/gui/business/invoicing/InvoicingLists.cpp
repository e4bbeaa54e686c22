/*
 * Drives the invoicing list forms from one static table: a form's name picks its row, and the row
 * gives the columns, the in-place combos and whether new rows may be added. TInvoicingListParts
 * makes the combos and shared renderers when the form is constructed and turns the row's columns
 * into design columns on request; those columns point at renderers the parts own. Two lists add
 * behaviour of their own. The services of an invoice keep three buttons enabled or disabled
 * through a display queue that subscribes to what it read, and the outlay positions fill their
 * grid from an expression ordered by orderidx and move entries by renumbering that member.
 */
#include "gui/business/invoicing/InvoicingLists.h"

#include <QHBoxLayout>
#include <QLabel>

#include "app/dbmMultilizerU.h"
#include "app/dbmQorU.h"
#include "app/qorRechnungCommands.h"
#include "business/BusinessClasses.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "gui/business/invoicing/SharedDisplay.h"
#include "gui/business/projects/frmProjektEintragsTyp.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/platform/QtText.h"
#include "kern/KernList.h"
#include "kern/KernMLString.h"

namespace kalmor {

namespace {

// Names without a "translate", "minutes:" or "lang:" mark are handed on unchanged by DesignColumns
// as the column's RendererName.
constexpr const char* kTwoDigits = "dbmQOR.TwoDigitCurrencyRenderer";
constexpr const char* kCasc = "dbmQOR.CascCurrencyRenderer";
// Minute columns show their sums as minutes too (SharedDisplay.h).
constexpr const char* kMinutes = "minutes:MinuteRenderer";
// DesignColumns compares with kMinutes alone and takes the second renderer for every other
// "minutes:" name, so a third minute display needs its own branch there and its own slot in
// minutes_.
constexpr const char* kMinutesExt = "minutes:MinutenExtRenderer";
constexpr const char* kEntryValue = "dbmQOR.ProjektEintragWertRenderer";
// The position here is the index into languages_: the constructor sets up languages_[i] for
// kLanguages[i], and DesignColumns finds it again by the same index. A further language needs both
// arrays and both loops enlarged.
constexpr const char* kLanguages[4] = {"DE", "FR", "IT", "EN"};

// For widget captions. Column captions go through Translate directly, as they stay std::string.
QString Tr(const char* text) { return ToQString(Translate(text)); }

// The combos the lists of project entries share (besides the base's
// project and phase combos).
TInvoicingCombo BearbeiterCombo() { return {"cmbBearbeiter", TLookupOn::BearbeiterCurrentUser, "", {{"self", 200}}}; }
TInvoicingCombo WaehrungCombo() {
    return {"cmbWaehrung", TLookupOn::Space, "Waehrung.allInstances->select(aktiv)", {{"self", 120}}};
}

}  // namespace

// Built once on first use and kept to the end of the program, so pointers into it stay valid; each
// form's parts hold one. The fields are positional: {"Totalbetrag", "total", 100, true, true} is
// 100 wide, right-aligned and summed, while {"Nummer", "nummer", 90, false, false, true} is
// left-aligned, not summed and read-only. A combo named in a column's last field must be among the
// row's combos or come from the base form, as cmbProjekt and cmbPhase do in the entry lists.
const std::vector<TInvoicingList>& InvoicingLists() {
    // Caption, expression, width, amount, summed, read-only, sort, renderer.
    static const std::vector<TInvoicingList> lists{
        {"TfrmRechnungList",
         {{"Datum", "datum", 80},
          {"Nummer", "nummer", 90, false, false, true},
          {"Projekt", "projekt.code", 100, false, false, true},
          {"Status", "if verrechnet then 'definitiv' else 'provisorisch' endif", 90, false, false, true, coNone,
           "translate"},
          {"Totalbetrag", "total", 100, true, true}},
         false},
        {"TfrmLeistungInRechnungList",
         {{"Projekt", "projekt", 70, false, false, false, coNone, "", "cmbProjekt"},
          {"Phase", "phase", 60, false, false, false, coNone, "", "cmbPhase"},
          {"Datum", "datum", 78},
          {"Bearbeiter", "bearbeiter", 80, false, false, false, coNone, "", "cmbBearbeiter"},
          {"Tätigkeit", "typ", 70, false, false, false, coNone, "", "cmbTaetigkeit"},
          {"Text", "text", 200},
          {"int. Aufwand", "minutenInt", 88, true, true, true, coNone, kMinutes},
          {"ext. Aufwand", "minutenext", 88, true, true, false, coNone, kMinutesExt},
          {"ext. Ansatz", "ansatzext", 80, true, false, false, coNone, kTwoDigits},
          {"int. Honorar", "wertInt", 88, true, true, true, coNone, kEntryValue},
          {"ext. Honorar", "wertext", 88, true, true, false, coNone, kEntryValue}},
         false,
         {BearbeiterCombo(),
          {"cmbTaetigkeit", TLookupOn::Row, "taetigkeitenlookup", {{"code", 120}, {"text", 300}}}}},
        {"TfrmVorschussList",
         {{"Datum", "datum", 80, false, false, false, coDescending},
          {"Projekt", "projekt", 160, false, false, false, coNone, "", "cmbProjekt"},
          {"Betrag", "bruttobetrag", 100, true, true, false, coNone, kTwoDigits},
          {"Betrag offen", "betragoffen", 100, true, true, true, coNone, kTwoDigits}},
         false,
         {{"cmbProjekt", TLookupOn::CurrentUser, "erfprojekte", {{"code", 120}, {"betreffend", 186}}}}},
        {"TfrmSpesenList",
         {{"Projekt", "projekt", 80, false, false, false, coNone, "", "cmbProjekt"},
          {"Phase", "phase", 80, false, false, false, coNone, "", "cmbPhase"},
          {"Datum", "datum", 78},
          {"Bearbeiter", "bearbeiter", 80, false, false, false, coNone, "", "cmbBearbeiter"},
          {"Code", "typ", 72, false, false, false, coNone, "", "cmbTyp"},
          {"Anz/Betrag", "anzahl", 72, true},
          {"int. Wert", "wertintFW", 80, true, true, false, coNone, kCasc},
          {"ext. Wert", "wertext", 80, true, true, false, coNone, kCasc},
          {"Text", "text", 160}},
         true,
         {BearbeiterCombo(),
          {"cmbTyp", TLookupOn::Row, "spesentypenlookup", {{"code", 120}, {"text", 300}}}, WaehrungCombo()}},
        {"TfrmAuslageList",
         {{"Projekt", "projekt", 80, false, false, false, coAscending, "", "cmbProjekt"},
          {"Phase", "phase", 80, false, false, false, coNone, "", "cmbPhase"},
          {"Datum", "datum", 78},
          {"Bearbeiter", "bearbeiter", 80, false, false, false, coNone, "", "cmbBearbeiter"},
          {"Code", "typ", 72, false, false, false, coNone, "", "cmbTyp"},
          {"Anzahl", "anzahl", 60, true},
          {"Preis Einkauf", "wertproeinheitint", 92, true},
          {"Preis Verkauf", "wertproeinheitext", 92, true, true},
          {"Total Einkauf", "wertint", 92, true},
          {"Total Verkauf", "wertext", 92, true, true, false, coNone, kCasc},
          {"Text", "text", 160}},
         true,
         {BearbeiterCombo(),
          {"cmbTyp", TLookupOn::Row, "auslagetypenlookup", {{"code", 120}, {"text", 300}}}, WaehrungCombo(),
          {"cmbStatus", TLookupOn::ValueSet, "AuslageStatus", {{"self", 120}}}}},
        {"TfrmAuslagePositionList",
         {{"Text", "text", 220},
          {"Anzahl", "anzahl", 60, true},
          {"Preis EK", "wertproeinheitint", 80, true, false, false, coNone, kTwoDigits},
          {"Betrag EK", "wertint", 90, true, true, true, coNone, kTwoDigits},
          {"Betrag VK", "wertext", 90, true, true, true, coNone, kTwoDigits}},
         true},
        {"TfrmSpesenTypList",
         {{"Code", "code", 72, false, false, false, coAscending},
          {"Stückwert Intern", "wertproeinheitint", 100, true},
          {"Stückwert Extern", "wertproeinheitext", 100, true},
          {"Stückwert Kosten", "wertproeinheitkosten", 100, true},
          {"Text aktuelle Sprache", "text", 160},
          {"Deutsch", "text", 120, false, false, false, coNone, "lang:DE"},
          {"Français", "text", 120, false, false, false, coNone, "lang:FR"},
          {"Italiano", "text", 120, false, false, false, coNone, "lang:IT"},
          {"English", "text", 120, false, false, false, coNone, "lang:EN"}},
         false},
        {"TfrmKreditorList",
         {{"Lieferant", "lieferant", 140, false, false, false, coAscending},
          {"Datum", "datum", 78},
          {"Nummer intern", "nummerintern", 90},
          {"Nummer extern", "nummer", 90},
          {"Status", "konsistenzMsg", 200},
          {"", "gebucht", 40},
          {"", "weitergeleitet", 40}},
         false},
        {"TfrmZahlungList",
         {{"Datum", "datum", 80, false, false, false, coAscending},
          {"Konto", "typ", 80, false, false, false, coNone, "", "cmbKonto"},
          {"Text", "text", 200},
          {"Betrag", "betrag", 100, true, true}},
         true,
         {{"cmbKonto", TLookupOn::Space, "ZahlungsTyp.allInstances->select(aktiv)->orderby(code)",
           {{"code", 80}, {"bezeichnung", 200}}, "code"}}},
        {"TfrmZahlungstypList",
         {{"Code", "code", 80, false, false, false, coAscending}, {"Bezeichnung", "bezeichnung", 200}},
         false},
    };
    return lists;
}

// The name has to match exactly, including case. For an unknown name the nullptr leads to a form
// without designed columns, without combos of its own and without a new-entry command.
const TInvoicingList* InvoicingListColumns(const std::string& formName) {
    for (const TInvoicingList& list : InvoicingLists())
        if (formName == list.FormName) return &list;
    return nullptr;
}

// Works out the enabling from the invoice's current state and, given a subscriber, subscribes it
// to each member read on the way, so that a change makes the caller compute again. Example: an
// open invoice whose project has three phases gives true, true, true; without a project it gives
// true, true, false; once billed it gives false for the three.
TInvoiceServiceButtons InvoiceServiceButtons(TRechnung* invoice, TQorSession* session, TKernSubscriber* subscriber) {
    TInvoiceServiceButtons buttons;
    if (!invoice) return buttons;
    // Subscribed before the branch, so a billed invoice is watched too and the buttons come back
    // when it is opened again.
    if (subscriber) invoice->VerrechnetMember()->DefaultSubscribe(subscriber, RequestResubscribe);
    if (!invoice->VerrechnetMember()->GetAsBoolean()) {
        buttons.Manipulationen = buttons.Originalzustand = true;
        TProjekt* projekt = invoice->ProjektObject();
        // The link itself is watched even while it is empty; otherwise a project assigned later
        // would not enable the phase button.
        if (subscriber) invoice->ProjektMember()->DefaultSubscribe(subscriber, RequestResubscribe);
        if (projekt) {
            TKernObjectList* phases = projekt->AllePhasenMember();
            // Watches the list and not only its present count, so the first phase added or the
            // last one removed is noticed.
            if (subscriber) phases->DefaultSubscribe(subscriber, RequestResubscribe);
            buttons.PhasenAuswaehlen = phases->Count() > 0;
        }
    }
    // Checked last because it overrides the rest: without the right even an open invoice with
    // phases ends with the three flags false. The subscriber goes along here as well.
    if (!invoice->CheckRight(session, kRightWrite, "rabattbetrag", subscriber)) buttons = {};
    return buttons;
}

// ---- the common parts of the lists

TInvoicingListParts::TInvoicingListParts(TfrmQorKernGridList& form, const char* formName, TKernElementHandle* row)
    : form_(form), list_(InvoicingListColumns(formName)) {
    // May be null; the lookups that stand on the module then get a null handle instead of being
    // dereferenced.
    TdbmQOR* module = dbmQOR();
    // The conditional yields a temporary copy of the combos, which the loop keeps alive until it
    // ends. Don't store a reference or pointer to c beyond the loop; the character pointers inside
    // it are literals and stay valid.
    for (const TInvoicingCombo& c : list_ ? list_->Combos : std::vector<TInvoicingCombo>{}) {
        TKernElementHandle* lookup = nullptr;
        std::string expression = c.Lookup;
        switch (c.On) {
            case TLookupOn::CurrentUser: lookup = module ? &module->hdlCurrentUser : nullptr; break;
            case TLookupOn::BearbeiterCurrentUser: lookup = module ? &module->hdlBearbeiterCurrentUser : nullptr; break;
            // Null unless the form stands on the project entry list base, see RowHandle. In the
            // table, Row lookups therefore occur only in lists of that kind.
            case TLookupOn::Row: lookup = row; break;
            case TLookupOn::Space: lookup = &form.hdlContainer; break;
            // The only case that creates its handle. For "AuslageStatus" it makes a handle named
            // "hdlAuslageStatus" that lists that value set.
            case TLookupOn::ValueSet: {
                auto values = std::make_unique<TKernValueSetHandle>();
                values->SetName(std::string("hdl") + c.Lookup);
                values->SetKernHandle(module ? &module->hdlQorSystem : nullptr);
                values->SetValueSetName(c.Lookup);
                values->Sorted = true;
                values->BuildValueList();
                // The plain pointer is taken before ownership moves into valueSets_. The handle
                // lives on the heap, so its address holds when the vector grows.
                lookup = values.get();
                valueSets_.push_back(std::move(values));
                // Here Lookup held the name of a value set and not an expression, so it must not
                // be evaluated on the handle.
                expression.clear();
                break;
            }
        }
        combos_.push_back(NewColumnCombo(&form.theGrid->View(), c.Name, lookup, expression, c.Columns, c.Shown));
    }
    // Index 0 must stay the plain minutes and index 1 the external ones, as DesignColumns chooses
    // by these positions.
    ShowThroughShared(minutes_[0], "MinuteRenderer");
    ShowThroughShared(minutes_[1], "MinutenExtRenderer");
    for (int i = 0; i < 4; ++i) MakeLanguageRenderer(languages_[i], kLanguages[i], false);
}

// The parts are a member of the class derived from the form base, so the base and its grid still
// exist while this runs and form_ may be used. An open in-place editor is closed first, then each
// combo is detached; the value set handles in valueSets_ are destroyed only after this body.
TInvoicingListParts::~TInvoicingListParts() {
    // The combos (children of the grid) let go of the handles they look up
    // on before those go.
    form_.theGridEditing->CloseEditor(false);
    for (TKernCombo* combo : combos_) combo->Combo().SetLookupHandle(nullptr);
}

// Searches all descendants of the form by object name and type, which is why combos made by the
// base form are found as well as those of the table.
TKernCombo* InvoicingListCombo(const TfrmQorKernGridList& form, const std::string& name) {
    return form.findChild<TKernCombo*>(ToQString(name));
}

// Translates the table row into the grid's column definitions, in table order. The renderers are
// passed as pointers to members of these parts, so the columns must not be used after the parts
// are gone.
std::vector<TDesignColumn> TInvoicingListParts::DesignColumns() {
    std::vector<TDesignColumn> columns;
    if (!list_) return columns;
    for (const TInvoicingColumn& c : list_->Columns) {
        TDesignColumn d;
        d.Expression = c.Expression;
        // An empty caption stays empty and is not sent through the translation; the "gebucht" and
        // "weitergeleitet" columns of the creditor list have none.
        d.Caption = *c.Caption ? Translate(c.Caption) : std::string();
        d.Width = c.Width;
        d.Alignment = c.Amount ? TKernAlignment::Right : TKernAlignment::Left;
        d.Summed = c.Summed;
        d.ReadOnly = c.ReadOnly;
        d.Order = c.Order;
        d.Control = c.Control;
        // Copied into a string so that the comparisons below are by text and not by pointer.
        const std::string renderer = c.Renderer;
        if (renderer == "translate") {
            // Used where the expression itself yields a word to translate, such as 'definitiv' or
            // 'provisorisch' in the invoice status. Without the translation module the column gets
            // no renderer.
            d.Renderer = dbmMultilizer() ? &dbmMultilizer()->rndTranslate() : nullptr;
        } else if (renderer.rfind("minutes:", 0) == 0) {
            d.Renderer = &minutes_[renderer == kMinutes ? 0 : 1];
        } else if (renderer.rfind("lang:", 0) == 0) {
            // "lang:FR" leaves "FR" after the five characters of the prefix, which is index 1. A
            // language not in kLanguages leaves the renderer unset.
            for (int i = 0; i < 4; ++i)
                if (renderer.substr(5) == kLanguages[i]) d.Renderer = &languages_[i];
        } else {
            // Columns with no renderer in the table come here too and get an empty name.
            d.RendererName = renderer;
        }
        columns.push_back(std::move(d));
    }
    return columns;
}

// ---- the services of an invoice

TfrmLeistungInRechnungList::TfrmLeistungInRechnungList()
    : TfrmInvoicingEntryList("TfrmLeistungInRechnungList"), queVerrechnet(this) {
    auto* buttons = new QWidget(MainPanel);
    buttons->setObjectName("pnlButtons");
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(4, 2, 4, 2);
    btnManipulationen = new QPushButton(Tr("&Manipulationen"), buttons);
    btnManipulationen->setObjectName("btnManipulationen");
    btnOriginalzustand = new QPushButton(Tr("&Originalzustand herstellen"), buttons);
    btnOriginalzustand->setObjectName("btnOriginalzustand");
    btnPhaseAuswaehlen = new QPushButton(Tr("&Projektphasen auswählen..."), buttons);
    btnPhaseAuswaehlen->setObjectName("btnPhaseAuswaehlen");
    for (QPushButton* b : {btnManipulationen, btnOriginalzustand, btnPhaseAuswaehlen}) row->addWidget(b);
    row->addStretch(1);
    // Position 0 puts the buttons above whatever the base form has already placed in the panel.
    if (auto* layout = qobject_cast<QBoxLayout*>(MainPanel->layout())) layout->insertWidget(0, buttons);
    connect(btnManipulationen, &QPushButton::clicked, this, [this] { RunReported([this] { btnManipulationenClick(); }); });
    connect(btnOriginalzustand, &QPushButton::clicked, this,
            [this] { RunReported([this] { btnOriginalzustandClick(); }); });
    connect(btnPhaseAuswaehlen, &QPushButton::clicked, this,
            [this] { RunReported([this] { btnPhaseAuswaehlenClick(); }); });
    queVerrechnet.Name = "queVerrechnet";
    queVerrechnet.OnMakeKernCurrent = [this](TKernSubscriber* s, bool r) { queVerrechnetMakeKernCurrent(s, r); };
    // Activated last: the handler has to be set and the three buttons have to exist, because the
    // handler dereferences them without a check.
    queVerrechnet.SetActive(true);
}

// The cast also yields nullptr when there is no owner, so callers test the result before use.
TRechnung* TfrmLeistungInRechnungList::GetRechnung() { return dynamic_cast<TRechnung*>(GetContainerOrdner()); }

// The invoice is looked up at the click and not remembered, as the form can be given another root
// while it is open. The other two handlers do the same.
void TfrmLeistungInRechnungList::btnManipulationenClick() {
    if (TRechnung* invoice = GetRechnung()) ShowManipulationen(invoice);
}

void TfrmLeistungInRechnungList::btnOriginalzustandClick() {
    if (TRechnung* invoice = GetRechnung()) invoice->ManipulateToOriginalState();
}

void TfrmLeistungInRechnungList::btnPhaseAuswaehlenClick() {
    if (TRechnung* invoice = GetRechnung()) SelectPhasen(invoice);
}

// Handler of queVerrechnet. It sets the buttons from the current state and, when asked to
// resubscribe, registers for the changes that make the queue run it again.
void TfrmLeistungInRechnungList::queVerrechnetMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    // Null when no subscription is wanted; passed on, it makes InvoiceServiceButtons only read.
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    // Must come before the early return below: with no invoice shown, this is the subscription
    // that runs the handler again when the form gets another container.
    if (watch) hdlContainer.GetValueElement()->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
    TRechnung* invoice = GetRechnung();
    if (!invoice) return;
    const TInvoiceServiceButtons enabled = InvoiceServiceButtons(invoice, BusinessSession(), watch);
    btnManipulationen->setEnabled(enabled.Manipulationen);
    btnOriginalzustand->setEnabled(enabled.Originalzustand);
    btnPhaseAuswaehlen->setEnabled(enabled.PhasenAuswaehlen);
}

// ---- outlay positions

TfrmAuslagePositionList::TfrmAuslagePositionList() : TfrmInvoicingList("TfrmAuslagePositionList") {
    // The container's positions in their stored order.
    KernListHandle.SetOnMakeKernCurrent([](TObject*, TKernElement* root, const std::string&, TKernSubscriber* subscriber,
                                           TKernIndirectElement* result, bool resubscribe) {
        // The root can be null, and its value can be something other than a container. In both
        // cases, and when the evaluation reports failure, the result is set to a null reference,
        // so no rows of an earlier container remain.
        TKernElement* container = root ? root->GetValue() : nullptr;
        if (!dynamic_cast<TContainer*>(container) ||
            !TryEvaluateOcl(container, "eintraege->oclAsType(AuslagePosition)->orderby(orderidx)", result, resubscribe,
                            resubscribe ? subscriber : nullptr))
            result->SetReferenceValue(nullptr);
    });
    auto* bar = new QWidget(MainPanel);
    bar->setObjectName("pnlReihenfolge");
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(new QLabel(Tr("Reihenfolge:"), bar));
    btnOrderUp = new QToolButton(bar);
    btnOrderUp->setObjectName("btnOrderUp");
    btnOrderUp->setArrowType(Qt::UpArrow);
    btnOrderDown = new QToolButton(bar);
    btnOrderDown->setObjectName("btnOrderDown");
    btnOrderDown->setArrowType(Qt::DownArrow);
    row->addWidget(btnOrderUp);
    row->addWidget(btnOrderDown);
    row->addStretch(1);
    // Appended at the end of the panel, whereas the button row of the invoice services is inserted
    // at the front.
    if (auto* layout = qobject_cast<QBoxLayout*>(MainPanel->layout())) layout->addWidget(bar);
    connect(btnOrderUp, &QToolButton::clicked, this, [this] { RunReported([this] { btnOrderUpClick(); }); });
    connect(btnOrderDown, &QToolButton::clicked, this, [this] { RunReported([this] { btnOrderDownClick(); }); });
}

// The table allows new rows for this list, so the inherited method would return the base form's
// command; this override names the one that creates an outlay position.
std::string TfrmAuslagePositionList::GetNewEntryClassName() { return "CmdCreateObject_AuslagePosition"; }

// Up means towards the smaller order index, hence the negative step.
void TfrmAuslagePositionList::btnOrderUpClick() { Move(-1); }
void TfrmAuslagePositionList::btnOrderDownClick() { Move(+1); }

// Moves the grid's current position by one place among the positions shown and renumbers them.
// Does nothing without a current outlay position or without a list.
void TfrmAuslagePositionList::Move(int step) {
    auto* position = dynamic_cast<TAuslagePosition*>(GetCurrentObject());
    TKernList* shown = KernListHandle.GetList();
    if (!position || !shown) return;
    // Works on a separate list in the displayed order. The shown list is an evaluation ordered by
    // orderidx, so writing that member can reorder it during the renumbering.
    TKernObjectList positions(nullptr);
    for (int i = 0; i < shown->Count(); ++i)
        if (auto* object = dynamic_cast<TKernObject*>(shown->GetElement(i))) positions.AddKernObject(object);
    // With A, B, C shown and C current, a step of -1 leads to A 0, C 1, B 2.
    IncOrderIdx(&positions, position, step, "orderidx");
    // A column sort still in force would hide the new sequence, so the order of each column is
    // cleared and the rows follow orderidx. This happens even when the position was already at the
    // end and did not move.
    xongrid::TKernGridColumns& columns = theGrid->Grid().Columns();
    for (int i = 0; i < columns.Count(); ++i) columns.GetItem(i)->SetOrder(coNone);
}

// One function for each row of InvoicingLists, in the same order. A new list needs a table row, a
// class and a function here, and the class has to pass its constructor the exact FormName of the
// row, as that string is the lookup key.
TFormClass RechnungListFormClass() { return ProvidedFormClass<TfrmRechnungList>(); }
TFormClass LeistungInRechnungListFormClass() { return ProvidedFormClass<TfrmLeistungInRechnungList>(); }
TFormClass VorschussListFormClass() { return ProvidedFormClass<TfrmVorschussList>(); }
TFormClass SpesenListFormClass() { return ProvidedFormClass<TfrmSpesenList>(); }
TFormClass AuslageListFormClass() { return ProvidedFormClass<TfrmAuslageList>(); }
TFormClass AuslagePositionListFormClass() { return ProvidedFormClass<TfrmAuslagePositionList>(); }
TFormClass SpesenTypListFormClass() { return ProvidedFormClass<TfrmSpesenTypList>(); }
TFormClass KreditorListFormClass() { return ProvidedFormClass<TfrmKreditorList>(); }
TFormClass ZahlungListFormClass() { return ProvidedFormClass<TfrmZahlungList>(); }
TFormClass ZahlungstypListFormClass() { return ProvidedFormClass<TfrmZahlungstypList>(); }

}  // namespace kalmor
