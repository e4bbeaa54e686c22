/*
 * Builds the creditor invoice form and connects it to the business rules. Controls read and write
 * through expressions on KernExpressionHandle, while two subscriber queues keep the outlay and
 * post buttons in step with the invoice. The queues get their handlers in the constructor but
 * start only in SetRootObject, once there is an object to evaluate. Button clicks fetch the
 * invoice afresh through Kreditor() and leave the changes to kreditorrules or to the invoice
 * itself. Dialogs and the outlay search go through replaceable static functions, and the
 * destructor takes queues, handles and renderers apart in a fixed order.
 */
#include "gui/business/expenses/frmKreditor.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/dbmQorU.h"
#include "binding/Color.h"
#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"
#include "foundation/TranslationManager.h"
#include "gui/business/expenses/KreditorRules.h"
#include "gui/business/invoicing/SharedDisplay.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/controls/KernMemo.h"
#include "gui/dialogs/MessageDialogs.h"
#include "gui/dialogs/ObjectPopup.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"

namespace kalmor {

using namespace moneyforms;

// The function-local static is created on the first call and returned by reference. Assigning to
// the result therefore replaces the prompt for every form in the process until it is assigned
// again, so whoever replaces it must put the old one back. The three functions below work the same
// way.
TfrmKreditor::TPromptCode& TfrmKreditor::PromptCode() {
    static TPromptCode prompt = [](QWidget* owner, const std::string& caption, const std::string& text,
                                   std::string& answer) { return PromptForString(owner, caption, text, answer); };
    return prompt;
}

TfrmKreditor::TInform& TfrmKreditor::Inform() {
    static TInform inform = [](QWidget* owner, const std::string& text) {
        ShowMessageBox(owner, text, Translate("Information"), {TMsgButtons::Ok, TMsgIcon::Information, 0});
    };
    return inform;
}

TfrmKreditor::TFindOutlays& TfrmKreditor::FindOutlays() {
    static TFindOutlays find = [](TKernSystem* system, const std::string& code) {
        return kreditorrules::UnassignedOutlays(system, code);
    };
    return find;
}

// The default offers the payment conditions sorted by code. The result may be null or of another
// class, which edtKrediKondSelectObject sorts out.
TfrmKreditor::TSelectKondition& TfrmKreditor::SelectKondition() {
    static TSelectKondition select = [] { return SelectObjectFromList("kredikondition->orderby(code)", nullptr, false); };
    return select;
}

// Both queues receive this form as owner, but they stay without handlers until the end of the
// constructor, when the buttons those handlers touch exist.
TfrmKreditor::TfrmKreditor() : queBetragButton(this), queGebucht(this) {
    setObjectName("frmKreditor");
    setWindowTitle(Tr("Kreditor"));
    TitleByCaption(*this);
    resize(720, 640);
    TKernElementHandle* root = &KernExpressionHandle;
    TdbmQOR* module = dbmQOR();
    QWidget* tab = tabStandard;

    edtLieferant = Bound(new TKernLinkEdit(tab, "edtLieferant"), "lieferant", root);
    edtLieferant->setObjectName("edtLieferant");
    edtLieferant->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtLieferant->SetShowRemoveButton(true);
    // The handler gets the object by reference and may replace it. Leaving it untouched keeps what
    // the caller passed in.
    edtLieferant->Rules().OnSelectObject = [this](TKernObject*& object) { edtLieferantSelectObject(object); };
    edtDatum = Edit(tab, "edtDatum", "datum", root);
    edtNummer = Edit(tab, "edtNummer", "nummer", root);
    edtNummerIntern = Edit(tab, "edtNummerIntern", "nummerIntern", root);
    edtBelegnummer = Edit(tab, "edtBelegnummer", "belegnummer", root);
    edtBelegnummer->SetReadOnly(true);
    edtText = Edit(tab, "edtText", "text", root);
    // The list of currencies comes from the system handle of dbmQOR, not from the invoice, and
    // offers just the active ones. Without that module the combo gets no list handle.
    cbxWaehrung = LinkCombo(tab, "cbxWaehrung", "waehrung", "self", root, module ? &module->hdlQorSystem : nullptr,
                            "waehrung->select(aktiv)", {"self"});
    edtKrediCode = Edit(tab, "edtKrediCode", "krediCode", root);
    edtKrediCode->SetReadOnly(true);
    edtESRCode = Edit(tab, "edtESRCode", "esrcode", root);
    edtESRTeilnehmer = Edit(tab, "edtESRTeilnehmer", "esrteilnehmer", root);
    edtFaelligDatum = Edit(tab, "edtFaelligDatum", "faelligDatum", root);
    edtFaelligDatum->KernProperties().SetRenderer(&rndCascDate);
    edtKrediKond = Bound(new TKernLinkEdit(tab, "edtKrediKond"), "kredikondition", root);
    edtKrediKond->setObjectName("edtKrediKond");
    edtKrediKond->KernProperties().SetRenderer(&rndCascString);
    edtKrediKond->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtKrediKond->SetShowRemoveButton(true);
    edtKrediKond->Rules().OnSelectObject = [this](TKernObject*& object) { edtKrediKondSelectObject(object); };
    // The renderer is set up before the label receives its address. The label is bound to "self",
    // so the renderer gets the whole invoice and not a single member.
    ShowWeiterleiten(rndWeiterleiten);
    lblWeiterleiten = Label(tab, "lblWeiterleiten", "self", root, &rndWeiterleiten);
    chkWeiterleiten = CheckBox(tab, "chkWeiterleiten", "weiterleiten?", "xweiterleiten", root);
    // The third state lets the box show a value that is neither yes nor no, which a two-state box
    // could not tell from no.
    chkWeiterleiten->setTristate(true);
    chkWeitergeleitet = CheckBox(tab, "chkWeitergeleitet", "Weitergeleitet", "weitergeleitet", root);

    auto* amounts = new QGroupBox(Tr("Betrag:"), tab);
    amounts->setObjectName("grpBetrag");
    edtBetragBrutto = AmountEdit(amounts, "edtBetragBrutto", "betragBrutto", root, &rndTwoDigits);
    lblSumNetto = Label(amounts, "lblSumNetto", "sumnetto", root, &rndTwoDigits, true);
    lblSumMWST = Label(amounts, "lblSumMWST", "sumMWST", root, &rndTwoDigits, true);
    lblSumBrutto = Label(amounts, "lblSumBrutto", "sumBrutto", root, &rndTwoDigits, true);
    auto* sums = new QGridLayout(amounts);
    // Column 0 is kept for the row captions, so the headings land in columns 1 to 3: Netto 1, MWST
    // 2, Brutto 3. The amounts added below must use the same numbers.
    int column = 1;
    for (const char* title : {"Netto", "MWST", "Brutto"}) {
        auto* head = new QLabel(Tr(title), amounts);
        head->setAlignment(Qt::AlignRight);
        sums->addWidget(head, 0, column++);
    }
    sums->addWidget(new QLabel(Tr("Brutto"), amounts), 1, 0);
    // The entered gross amount sits in column 3, straight above lblSumBrutto, so the two figures
    // that should agree can be compared at a glance. Columns 1 and 2 of this row stay empty.
    sums->addWidget(edtBetragBrutto, 1, 3);
    sums->addWidget(new QLabel(Tr("Auslagen, Spesen:"), amounts), 2, 0);
    sums->addWidget(lblSumNetto, 2, 1);
    sums->addWidget(lblSumMWST, 2, 2);
    sums->addWidget(lblSumBrutto, 2, 3);
    for (QWidget* amount : std::initializer_list<QWidget*>{edtBetragBrutto, lblSumNetto, lblSumMWST, lblSumBrutto})
        amount->setFixedWidth(100);
    sums->setColumnStretch(4, 1);
    memKonsistenz = Memo(tab, "memKonsistenz", "konsistenzMsg", root, 44);
    memKonsistenz->SetReadOnly(true);
    btnAddAuslagen = new QPushButton(Tr("Auslagen zuordnen..."), tab);
    btnAddAuslagen->setObjectName("btnAddAuslagen");
    btnBetragAuslage = new QPushButton(Tr("Betrag auf Auslage"), tab);
    btnBetragAuslage->setObjectName("btnBetragAuslage");
    // The click runs inside RunReported; a direct call of the public handler does not, and an
    // exception then reaches the caller.
    connect(btnAddAuslagen, &QPushButton::clicked, this, [this] { RunReported([this] { btnAddAuslagenClick(); }); });
    connect(btnBetragAuslage, &QPushButton::clicked, this,
            [this] { RunReported([this] { btnBetragAuslageClick(); }); });

    auto* page = new QVBoxLayout(tab);
    auto* fields = new QFormLayout;
    page->addLayout(fields);
    fields->addRow(Tr("Lieferant:"), edtLieferant);
    auto* dated = new QHBoxLayout;
    edtDatum->setFixedWidth(100);
    dated->addWidget(edtDatum);
    dated->addSpacing(12);
    dated->addWidget(new QLabel(Tr("Fälligkeitsdatum:"), tab));
    edtFaelligDatum->setFixedWidth(100);
    dated->addWidget(edtFaelligDatum);
    dated->addStretch(1);
    fields->addRow(Tr("Datum:"), dated);
    auto* numbers = new QHBoxLayout;
    numbers->addWidget(edtNummer, 1);
    numbers->addWidget(new QLabel(Tr("interne Nummer:"), tab));
    numbers->addWidget(edtNummerIntern, 1);
    fields->addRow(Tr("externe Nummer:"), numbers);
    fields->addRow(Tr("Belegnummer:"), edtBelegnummer);
    fields->addRow(Tr("Text:"), edtText);
    auto* currency = new QHBoxLayout;
    cbxWaehrung->setFixedWidth(90);
    currency->addWidget(cbxWaehrung);
    currency->addSpacing(12);
    currency->addWidget(new QLabel(Tr("Personenkonto:"), tab));
    currency->addWidget(edtKrediCode, 1);
    fields->addRow(Tr("Währung:"), currency);
    auto* slip = new QHBoxLayout;
    slip->addWidget(edtESRCode, 2);
    slip->addWidget(new QLabel(Tr("ESR Konto:"), tab));
    slip->addWidget(edtESRTeilnehmer, 1);
    fields->addRow(Tr("ESR Referenz:"), slip);
    fields->addRow(Tr("Zahlungskonditionen:"), edtKrediKond);
    auto* charged = new QHBoxLayout;
    charged->addWidget(lblWeiterleiten);
    charged->addSpacing(12);
    charged->addWidget(chkWeiterleiten);
    charged->addWidget(chkWeitergeleitet);
    charged->addStretch(1);
    fields->addRow(Tr("Verrechnungsart:"), charged);
    page->addWidget(amounts);
    auto* report = new QFormLayout;
    report->addRow(Tr("Problembericht:"), memKonsistenz);
    page->addLayout(report);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnAddAuslagen);
    buttons->addWidget(btnBetragAuslage);
    page->addLayout(buttons);
    page->addStretch(1);

    // ---- "Buchhaltung", after "Standard"
    tabBuchhaltung = new QWidget;
    tabBuchhaltung->setObjectName("tabBuchhaltung");
    // The position is taken from tabStandard and not fixed: with that page at index 0 the new one
    // becomes 1, and the base's later pages move back by one.
    PageControl->insertTab(PageControl->indexOf(tabStandard) + 1, tabBuchhaltung, Tr("Buchhaltung"));
    edtBelegNr = Edit(tabBuchhaltung, "edtBelegNr", "belegnummer", root);
    edtBelegNr->SetReadOnly(true);
    edtBuchDatum = Edit(tabBuchhaltung, "edtBuchDatum", "datum", root);
    edtBuchDatum->SetReadOnly(true);
    btnBuchen = new QPushButton(Tr("&Buchen"), tabBuchhaltung);
    btnBuchen->setObjectName("btnBuchen");
    connect(btnBuchen, &QPushButton::clicked, this, [this] { RunReported([this] { btnBuchenClick(); }); });
    // The handles form a chain: the invoice gives its "buchungsbeleg", and hdlBuchungen evaluates
    // "buchungen" on that voucher. The grid therefore follows when the form shows another invoice
    // or the voucher changes.
    hdlBeleg.SetName("hdlBeleg");
    hdlBeleg.SetExpression("buchungsbeleg");
    hdlBeleg.SetKernHandle(root);
    hdlBuchungen.SetName("hdlBuchungen");
    hdlBuchungen.SetExpression("buchungen");
    hdlBuchungen.SetKernHandle(&hdlBeleg);
    auto* booking = new QVBoxLayout(tabBuchhaltung);
    auto* head = new QGridLayout;
    head->addWidget(new QLabel(Tr("Beleg-Nr:"), tabBuchhaltung), 0, 0);
    head->addWidget(edtBelegNr, 0, 1);
    head->addWidget(btnBuchen, 0, 2);
    head->addWidget(new QLabel(Tr("Datum:"), tabBuchhaltung), 1, 0);
    head->addWidget(edtBuchDatum, 1, 1);
    head->setColumnStretch(1, 1);
    booking->addLayout(head);
    booking->addWidget(new QLabel(Tr("Buchungen:"), tabBuchhaltung));
    grdBuchungen = BookingsGrid(tabBuchhaltung, hdlBuchungen, shared_);
    booking->addWidget(grdBuchungen, 1);

    // The read-only edits take the button face colour, so they don't look like fields to type
    // into.
    for (TKernEdit* fixed : {edtBelegnummer, edtKrediCode, edtBelegNr, edtBuchDatum}) fixed->SetBaseColor(clBtnFace);

    // The handlers are only stored here. They call Kreditor() and set button states, so the queues
    // are left for SetRootObject to activate.
    queBetragButton.Name = "queBetragButton";
    queBetragButton.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool resubscribe) {
        queBetragButtonMakeKernCurrent(subscriber, resubscribe);
    };
    queGebucht.Name = "queGebucht";
    queGebucht.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool resubscribe) {
        queGebuchtMakeKernCurrent(subscriber, resubscribe);
    };
}

// The queues stop first, so that no handler runs while the form is being dismantled. The grid is
// then detached before its list handle, and hdlBuchungen before hdlBeleg, from the end of the
// chain back to its source. Last come the controls using renderers that are members here: these
// die before the base class deletes the child widgets. A new control with such a renderer must be
// added below.
TfrmKreditor::~TfrmKreditor() {
    for (TxonKernPlaceableQueue* q : {&queBetragButton, &queGebucht}) q->SetActive(false);
    grdBuchungen->Grid().SetKernHandle(nullptr);
    hdlBuchungen.SetKernHandle(nullptr);
    hdlBeleg.SetKernHandle(nullptr);
    for (TKernLinkEdit* edit : {edtLieferant, edtKrediKond}) {
        edit->Binding().SetKernHandle(nullptr);
        edit->KernProperties().SetRenderer(nullptr);
    }
    edtFaelligDatum->Binding().SetKernHandle(nullptr);
    edtFaelligDatum->KernProperties().SetRenderer(nullptr);
    edtBetragBrutto->Binding().SetKernHandle(nullptr);
    edtBetragBrutto->KernProperties().SetRenderer(nullptr);
    for (TKernLabel* label : {lblWeiterleiten, lblSumNetto, lblSumMWST, lblSumBrutto}) {
        label->Binding().SetKernHandle(nullptr);
        label->KernProperties().SetRenderer(nullptr);
    }
}

// The result is null when the handle has no element, when the element holds no object, and when
// the object is not a TKreditor. Callers have to expect null.
TKreditor* TfrmKreditor::Kreditor() {
    TKernElement* value = KernExpressionHandle.GetValue();
    return dynamic_cast<TKreditor*>(value ? value->GetValue() : nullptr);
}

// The base class sets the object first, so the queues evaluate the new invoice and not the
// previous one.
void TfrmKreditor::SetRootObject(TKernObject* object) {
    TfrmUserEintrag::SetRootObject(object);
    for (TxonKernPlaceableQueue* q : {&queBetragButton, &queGebucht}) q->SetActive(true);
}

// Subscribes the queue to a change of the root value itself, so that showing another invoice
// evaluates the button again. The returned pointer goes on to the rule functions, which receive
// null when no new subscriptions are wanted.
TKernSubscriber* TfrmKreditor::WatchRoot(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    if (watch) KernExpressionHandle.GetValueElement()->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
    return watch;
}

// The rule gets the same subscriber as the root, so what it reads can trigger the next evaluation.
// A null result disables the button.
void TfrmKreditor::queBetragButtonMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = WatchRoot(subscriber, resubscribe);
    btnBetragAuslage->setEnabled(kreditorrules::SingleOutlay(Kreditor(), watch) != nullptr);
}

// The caption names what a click would do: a posted invoice offers "&Stornieren", an unposted one
// or none at all "&Buchen". The caption and the branch in btnBuchenClick both rest on
// gebuchtMember and must stay in step.
void TfrmKreditor::queGebuchtMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = WatchRoot(subscriber, resubscribe);
    TKreditor* invoice = Kreditor();
    const bool posted = invoice && invoice->gebuchtMember()->GetAsBoolean();
    btnBuchen->setText(Tr(posted ? "&Stornieren" : "&Buchen"));
    btnBuchen->setEnabled(kreditorrules::PostingEnabled(invoice, glbProjekt::Session(), watch));
}

// The write right on "auslagen" is checked before the prompt, so nobody types a code in vain.
// Cancelling or confirming an empty code ends silently; a code without hits is the one case that
// shows a message. The invoice is changed only in the last step.
void TfrmKreditor::btnAddAuslagenClick() {
    TKreditor* invoice = Kreditor();
    if (!invoice || !MayWrite(invoice, "auslagen")) return;
    std::string code;
    if (!PromptCode()(this, Translate("Auslagen zuordnen"), Translate("Bitte Bestell-Code eingeben"), code) ||
        code.empty())
        return;
    const std::vector<TAuslage*> found = FindOutlays()(invoice->GetKernSystem(), code);
    if (found.empty()) {
        Inform()(this, Translate("Es wurden keine Auslagen gefunden."));
        return;
    }
    kreditorrules::AssignOutlays(invoice, found, glbProjekt::Session());
}

void TfrmKreditor::btnBetragAuslageClick() { kreditorrules::AmountOntoOutlay(Kreditor(), glbProjekt::Session()); }

// The rule is asked again at the moment of the click, this time without a subscriber, because the
// handler is public and can be called without the button. After that the posted state decides: a
// posted invoice is cancelled, an unposted one is posted.
void TfrmKreditor::btnBuchenClick() {
    TKreditor* invoice = Kreditor();
    if (!kreditorrules::PostingEnabled(invoice, glbProjekt::Session())) return;
    if (invoice->gebuchtMember()->GetAsBoolean())
        invoice->Stornieren();
    else
        invoice->Buchen();
}

// A null answer leaves the object as it was, so cancelling the search does not clear the supplier.
void TfrmKreditor::edtLieferantSelectObject(TKernObject*& object) {
    if (TKernObject* chosen = ChooseAddress(this, "Lieferant auswählen", true)) object = chosen;
}

// The dynamic_cast rejects null and objects of another class in one test, so only a
// TKrediKondition ever replaces the current value.
void TfrmKreditor::edtKrediKondSelectObject(TKernObject*& object) {
    TKernObject* chosen = SelectKondition()();
    if (dynamic_cast<TKrediKondition*>(chosen)) object = chosen;
}

TFormClass KreditorFormClass() { return ProvidedFormClass<TfrmKreditor>(); }

}  // namespace kalmor
