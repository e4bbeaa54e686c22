/*
 * Builds the invoice form in code and keeps its controls in step with the invoice. Most controls
 * are bound to KernExpressionHandle with an expression, so they read and write the invoice without
 * code of their own. The constructor creates the pages, the command proxies and the click
 * connections; FormCreate then fits the form to the installed extensions and activates
 * queVerrechnet. From there queVerrechnetMakeKernCurrent applies the result of RechnungState to
 * the controls and subscribes to what it depends on. Clicks run through RunReported into handlers
 * that use a proxy, the invoice rules or a dialog.
 */
#include "gui/business/invoicing/frmRechnung.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "business/common/ExtensionKinds.h"
#include "app/dbmMultilizerU.h"
#include "app/dbmQorU.h"
#include "app/qorRechnungCommands.h"
#include "base/ProcessValue.h"
#include "binding/FontSpec.h"
#include "business/BusinessClasses.h"
#include "business/common/CmdFactory.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "gui/business/invoicing/RechnungRules.h"
#include "gui/business/invoicing/SharedDisplay.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/controls/KernMemo.h"
#include "gui/dialogs/ObjectPopup.h"
#include "gui/dialogs/SqlOrdnerDlg.h"
#include "gui/platform/QtText.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"

namespace kalmor {

namespace {

QString Tr(const char* text) { return ToQString(Translate(text)); }

constexpr const char* kTwoDigits = "TwoDigitCurrencyRenderer";
constexpr const char* kMinutes = "MinuteRenderer";

// Replaceable steps of the form: a handler calls the function set here and falls back to its own
// dialog or export when none is set. constinit rules out dynamic initialisation, so they can be
// used from other static initialisers whatever the order of the source files.
constinit ProcessValue<TfrmRechnung::TPromptAmount> promptAmount{"guiBusiness.Rechnung.PromptAmount"};
constinit ProcessValue<TfrmRechnung::TShowMessage> invalidAmount{"guiBusiness.Rechnung.InvalidAmount"};
constinit ProcessValue<TfrmRechnung::TPickObject> pickObject{"guiBusiness.Rechnung.PickObject"};
constinit ProcessValue<TfrmRechnung::TExportInvoice> exportInvoice{"guiBusiness.Rechnung.ExportInvoice"};

// The window colour of writable edits.
constexpr TColor clWindow{static_cast<std::int32_t>(0x80000005u)};

QLabel* Caption(QWidget* parent, const char* text) { return new QLabel(Tr(text), parent); }

// The persistence states in which the form works with an invoice. In any other state GetRechnung
// gives null, and the callers that use it leave the object alone.
bool Shown(TKernPersistenceState s) {
    return s == bpsVirgin || s == bpsModifiedNew || s == bpsOld || s == bpsModified;
}

}  // namespace

// The accessors hand out references, so a caller can assign a replacement; it then applies to all
// invoice forms, not just to one.
TfrmRechnung::TPromptAmount& TfrmRechnung::PromptAmount() { return *promptAmount; }
TfrmRechnung::TShowMessage& TfrmRechnung::ShowInvalidAmount() { return *invalidAmount; }
TfrmRechnung::TPickObject& TfrmRechnung::PickObject() { return *pickObject; }
TfrmRechnung::TExportInvoice& TfrmRechnung::ExportInvoice() { return *exportInvoice; }

// Prepares everything but starts no evaluation: queVerrechnet gets its callback as the last step
// and is activated in FormCreate, once hasAuftrag_ is known.
TfrmRechnung::TfrmRechnung() : queVerrechnet(this) {
    setObjectName("frmRechnung");
    // The summary's values through the main data module's amount and
    // minute displays.
    ShowThroughShared(rndAmount_, kTwoDigits);
    ShowThroughShared(rndMinutes_, kMinutes);
    lblWaehrung = new TKernLabel(pnlTitle, "lblWaehrung");
    lblWaehrung->setObjectName("lblWaehrung");
    lblWaehrung->KernProperties().SetExpression("waehrung");
    lblWaehrung->Alignment = TKernAlignment::Right;
    lblWaehrung->ParentColor = true;
    TFontSpec titleFont;
    titleFont.Name = "DejaVu Sans";
    titleFont.Size = 12;
    lblWaehrung->SetBaseFont(titleFont);
    lblWaehrung->Binding().SetKernHandle(&KernExpressionHandle);
    pnlTitle->layout()->addWidget(lblWaehrung);
    // These calls create the buttons that the connections below refer to, for example btnBuchen in
    // BuildBuchhaltung, so they have to come before them.
    BuildStandard();
    BuildWeitereInfo();
    BuildAdresse();
    BuildBuchhaltung();

    prxManipulationen = cmdRechnung.AddProxy("CMDRECHMANIPULIEREN");
    prxManipulationen->Caption = Translate("&Manipulationen");
    prxOriginalzustand = cmdRechnung.AddProxy("CMDRECHORIGINALZUSTAND");
    prxOriginalzustand->Caption = Translate("&Originalzustand herstellen");
    // Billing and its reversal are two commands behind the single button btnVerrechnen;
    // btnVerrechnenClick picks the proxy by the invoice's state.
    prxVerrechnen = cmdRechnung.AddProxy("CMDRECHVERRECHNEN");
    prxVerrechnen->Caption = Translate("Rechnung &verrechnen");
    prxVerrechnenRueck = cmdRechnung.AddProxy("CMDRECHVERRECHNENRUECK");
    prxVerrechnenRueck->Caption = Translate("verrechnen rückgängig");
    // The errors of the business operation reach the user inside the
    // proxies' message.
    for (TCmdProxy* proxy : {prxManipulationen, prxOriginalzustand, prxVerrechnen, prxVerrechnenRueck})
        proxy->BeforeExecute = [this](TCmdProxy*, TCommand* command) {
            // The invoice is looked up when the command runs and not when the proxy is set up, so
            // the command acts on whatever the form shows at that moment. Without a command or a
            // usable invoice nothing is executed.
            if (command)
                if (TKernObject* invoice = GetRechnung()) TCmdFactory::ExecuteOnEach(*command, {invoice});
            // The answer is false whether or not the command ran, since the execution has already
            // been dealt with here.
            return false;
        };
    cmdRechnung.OnGetCommandsExt = [](TKernElement* object, std::vector<std::string>& ids, TContextList&,
                                      const std::set<int32_t>&, TKernSubscriber* subscriber, int32_t requestedEvent) {
        // The invoice itself names its commands. An empty form or an object of another class fails
        // the cast and leaves the list as it was; the subscriber is passed on so that the list can
        // follow the invoice.
        if (auto* invoice = dynamic_cast<TRechnung*>(object ? object->GetValue() : nullptr))
            invoice->GetCommandNames(ids, 0, subscriber, requestedEvent);  // the commands other than creation
    };
    cmdRechnung.SetKernHandle(&KernExpressionHandle);
    // A handler may throw, as BuchenOderStornieren does for an invoice that is not billed, and Qt
    // does not support exceptions leaving a slot. Each handler is therefore given to RunReported
    // and not connected directly. A new button should be wired the same way.
    connect(btnManipulationen, &QPushButton::clicked, this,
            [this] { RunReported([this] { prxManipulationen->Execute(); }); });
    connect(btnOrginalzustand, &QPushButton::clicked, this,
            [this] { RunReported([this] { prxOriginalzustand->Execute(); }); });
    connect(btnVerrechnen, &QPushButton::clicked, this, [this] { RunReported([this] { btnVerrechnenClick(); }); });
    connect(btnBuchen, &QPushButton::clicked, this, [this] { RunReported([this] { btnBuchenClick(); }); });
    connect(btnBezahlen, &QPushButton::clicked, this, [this] { RunReported([this] { btnBezahlenClick(); }); });
    connect(btnExportieren, &QPushButton::clicked, this, [this] { RunReported([this] { btnExportierenClick(); }); });

    queVerrechnet.Name = "queVerrechnet";
    queVerrechnet.OnMakeKernCurrent = [this](TKernSubscriber* s, bool r) { queVerrechnetMakeKernCurrent(s, r); };
}

// The renderers are members and are destroyed right after this body, whereas the controls, as
// child widgets, live until the base class destructor. A control that is given a renderer must
// therefore be entered in rendered_ or renderedEdits_, or it keeps a dangling pointer in between.
TfrmRechnung::~TfrmRechnung() {
    // The renderers go before the controls that show through them.
    for (TKernLabel* label : rendered_) label->KernProperties().SetRenderer(nullptr);
    for (TKernEdit* edit : renderedEdits_) edit->KernProperties().SetRenderer(nullptr);
    // The grid's columns hold renderers taken from shared_, so they are dropped as a whole.
    grdBuchungen->Grid().Columns().Clear();
}

// Creates an edit bound to the form's invoice. A renderer name that is not empty does three
// things: it fetches the renderer from shared_, aligns the text to the right as for an amount, and
// enters the edit in the list the destructor walks. The name is dereferenced, so it must be an
// empty string and not null when no renderer is wanted.
TKernEdit* TfrmRechnung::Edit(QWidget* parent, const char* name, const char* expression, const char* renderer) {
    auto* edit = new TKernEdit(parent, name);
    edit->setObjectName(name);
    edit->KernProperties().SetExpression(expression);
    if (*renderer) {
        edit->KernProperties().SetRenderer(shared_.Find("dbmQOR", renderer));
        edit->SetAlignment(TKernAlignment::Right);
        renderedEdits_.push_back(edit);
    }
    edit->Binding().SetKernHandle(&KernExpressionHandle);
    return edit;
}

// Creates a read-only value whose object name comes from its expression: "stdsatzint" becomes
// "lbl_stdsatzint". The renderer is one of the form's own two, unlike in Edit.
TKernLabel* TfrmRechnung::Value(QWidget* parent, const char* expression, const char* renderer) {
    auto* label = new TKernLabel(parent, "lblValue");
    label->setObjectName(QString("lbl_") + expression);
    label->KernProperties().SetExpression(expression);
    // Compared as a string, because equal literals need not share an address. Any name other than
    // kMinutes selects the amount display.
    label->KernProperties().SetRenderer(std::string(renderer) == kMinutes ? &rndMinutes_ : &rndAmount_);
    rendered_.push_back(label);
    label->Alignment = TKernAlignment::Right;
    label->setMinimumWidth(80);
    label->Binding().SetKernHandle(&KernExpressionHandle);
    return label;
}

TKernCheckBox* TfrmRechnung::Check(QWidget* parent, const char* name, const char* caption, const char* expression) {
    auto* box = new TKernCheckBox(parent, name);
    box->setObjectName(name);
    box->setText(Tr(caption));
    box->KernProperties().SetExpression(expression);
    // A tick is applied to the invoice as it changes, so the rest of the form reacts without
    // waiting for the focus to leave the box.
    box->KernProperties().ApplyPolicy = TKernApplyPolicy::bapChange;
    box->Binding().SetKernHandle(&KernExpressionHandle);
    return box;
}

// Lays out the main tab from top to bottom: header inputs, effort and rates, amounts, buttons. On
// the way it fills the two lists through which billing locks the tab.
void TfrmRechnung::BuildStandard() {
    auto* page = new QVBoxLayout(tabStandard);
    page->setContentsMargins(6, 6, 6, 6);
    auto* header = new QGridLayout;
    header->setHorizontalSpacing(6);
    header->setVerticalSpacing(3);
    lblKunde = new TKernLabel(tabStandard, "lblKunde");
    lblKunde->setObjectName("lblKunde");
    lblKunde->KernProperties().SetExpression("projekt.kundenadressname");
    lblKunde->Binding().SetKernHandle(&KernExpressionHandle);
    header->addWidget(Caption(tabStandard, "Kunde:"), 0, 0);
    header->addWidget(lblKunde, 0, 1, 1, 5);
    edtDatum = Edit(tabStandard, "edtDatum", "datum");
    edtNummer = Edit(tabStandard, "edtNummer", "nummer");
    header->addWidget(Caption(tabStandard, "Rechnungsdatum:"), 1, 0);
    header->addWidget(edtDatum, 1, 1);
    header->addWidget(Caption(tabStandard, "Rechnung Nr:"), 1, 2);
    header->addWidget(edtNummer, 1, 3);
    edtVon = Edit(tabStandard, "edtVon", "von");
    edtBis = Edit(tabStandard, "edtBis", "bis");
    header->addWidget(Caption(tabStandard, "Periode:"), 2, 0);
    header->addWidget(edtVon, 2, 1);
    header->addWidget(Caption(tabStandard, "bis:"), 2, 2);
    header->addWidget(edtBis, 2, 3);
    chkPauschal = Check(tabStandard, "chkPauschal", "Pauschale Rechnung?", "pauschal");
    edtPauschalbetrag = Edit(tabStandard, "edtPauschalbetrag", "pauschalbetrag", kTwoDigits);
    header->addWidget(chkPauschal, 3, 0);
    header->addWidget(Caption(tabStandard, "Pauschalbetrag:"), 3, 2);
    header->addWidget(edtPauschalbetrag, 3, 3);
    chkSpesenpauschale = Check(tabStandard, "chkSpesenpauschale", "Spesenpauschale?", "pauschalspesen");
    edtSpesenProzent = Edit(tabStandard, "edtSpesenProzent", "pauschalSpesenProzent", kTwoDigits);
    edtSpesenBetrag = Edit(tabStandard, "edtSpesenBetrag", "pauschalSpesenBetrag", kTwoDigits);
    header->addWidget(chkSpesenpauschale, 4, 0);
    header->addWidget(Caption(tabStandard, "Prozent:"), 4, 2);
    header->addWidget(edtSpesenProzent, 4, 3);
    header->addWidget(Caption(tabStandard, "Betrag:"), 4, 4);
    header->addWidget(edtSpesenBetrag, 4, 5);
    chkUseSpesen = Check(tabStandard, "chkUseSpesen", "Speseneinträge?", "useSpesen");
    header->addWidget(chkUseSpesen, 5, 0);
    chkRabatt = Check(tabStandard, "chkRabatt", "Rabatt?", "rabatt");
    edtRabattProzent = Edit(tabStandard, "edtRabattProzent", "rabattProzent", kTwoDigits);
    edtRabattBetrag = Edit(tabStandard, "edtRabattBetrag", "rabattBetrag", kTwoDigits);
    header->addWidget(chkRabatt, 6, 0);
    header->addWidget(Caption(tabStandard, "Prozent:"), 6, 2);
    header->addWidget(edtRabattProzent, 6, 3);
    header->addWidget(Caption(tabStandard, "Betrag:"), 6, 4);
    header->addWidget(edtRabattBetrag, 6, 5);
    header->setColumnStretch(1, 1);
    header->setColumnStretch(3, 1);
    header->setColumnStretch(5, 1);
    page->addLayout(header);
    // These edits turn read-only and grey once the invoice is billed, but stay enabled so that
    // their text can still be selected. An added input that billing must freeze belongs in this
    // list, or in disabledByBilling_ if it has no read-only state to switch.
    frozenByBilling_ = {edtNummer,        edtDatum,        edtVon,           edtBis,         edtPauschalbetrag,
                        edtSpesenProzent, edtSpesenBetrag, edtRabattProzent, edtRabattBetrag};

    // The effort, the rates and the norm costs.
    auto* effort = new QGroupBox(Tr("Aufwand / Stundensätze / Kosten"), tabStandard);
    effort->setObjectName("grpAufwand");
    auto* e = new QGridLayout(effort);
    e->setVerticalSpacing(2);
    const char* effortTitles[] = {"erfasst", "verrechnet", "effektiv"};
    // Column 0 belongs to the row captions, so the titles start one column to the right.
    for (int i = 0; i < 3; ++i) {
        auto* title = Caption(effort, effortTitles[i]);
        title->setAlignment(Qt::AlignRight);
        e->addWidget(title, 0, i + 1);
    }
    e->addWidget(Caption(effort, "Total Aufwand:"), 1, 0);
    e->addWidget(Value(effort, "leistminutenint", kMinutes), 1, 1);
    e->addWidget(Value(effort, "leistminutenext", kMinutes), 1, 2);
    e->addWidget(Caption(effort, "Stundensatz:"), 2, 0);
    e->addWidget(Value(effort, "stdsatzint", kTwoDigits), 2, 1);
    e->addWidget(Value(effort, "stdsatzext", kTwoDigits), 2, 2);
    // The one value under "effektiv"; the effort and cost rows leave that column to other content
    // or empty.
    e->addWidget(Value(effort, "stdsatzeffektiv", kTwoDigits), 2, 3);
    e->addWidget(Caption(effort, "Norm-Kosten:"), 3, 0);
    e->addWidget(Value(effort, "leistwertintkosten", kTwoDigits), 3, 1);
    lblNormKostenText = new TKernLabel(effort, "lblNormKostenText");
    lblNormKostenText->setObjectName("lblNormKostenText");
    // "self" passes the whole invoice to the renderer, since the text is worked out from several
    // members and not from a single expression.
    lblNormKostenText->KernProperties().SetExpression("self");
    lblNormKostenText->KernProperties().SetRenderer(&TextNormKostenRenderer);
    rendered_.push_back(lblNormKostenText);
    lblNormKostenText->Binding().SetKernHandle(&KernExpressionHandle);
    e->addWidget(lblNormKostenText, 3, 2, 1, 2);
    e->setColumnStretch(0, 1);
    page->addWidget(effort);
    // The cast gives null for an empty form, and NormKosten answers that with an empty text.
    TextNormKostenRenderer.OnGetAsString = [](TKernDirectElement* element, int32_t, const std::string&) {
        return NormKosten(dynamic_cast<TRechnung*>(element ? element->GetValue() : nullptr), BusinessSession()).Text;
    };
    // Called for its subscriptions alone and the result is dropped. Using the same function for
    // text and subscriptions keeps the watched members equal to those the text is made of.
    TextNormKostenRenderer.OnSubscribe = [](TKernElement* element, int32_t, const std::string&,
                                            TKernSubscriber* subscriber) {
        NormKosten(dynamic_cast<TRechnung*>(element ? element->GetValue() : nullptr), BusinessSession(), subscriber);
    };
    TextNormKostenRenderer.OnSetFont = [](TKernDirectElement* element, TFontSpec& font, int32_t, const std::string&) {
        const auto* invoice = dynamic_cast<TRechnung*>(element ? element->GetValue() : nullptr);
        // The colour is worked out afresh without a subscriber, as OnSubscribe has already
        // registered the dependencies. Red sits in the lowest byte of the colour value. The cast
        // removes const only because NormKosten takes a changeable invoice; it does not modify it.
        font.Color = invoice && NormKosten(const_cast<TRechnung*>(invoice), BusinessSession()).Red
                         ? TColor{0x0000FF}
                         : clWindowText;
    };

    // The amounts.
    auto* amounts = new QGroupBox(Tr("Rechnungsbeträge"), tabStandard);
    amounts->setObjectName("grpBetraege");
    auto* a = new QGridLayout(amounts);
    a->setVerticalSpacing(2);
    const char* amountTitles[] = {"erfasst / Einkauf", "verrechnet", "MWST", "Total"};
    for (int i = 0; i < 4; ++i) {
        auto* title = Caption(amounts, amountTitles[i]);
        title->setAlignment(Qt::AlignRight);
        a->addWidget(title, 0, i + 1);
    }
    struct Row {
        const char* caption;
        const char* columns[4];
    };
    // A cell is an expression evaluated on the invoice, and an empty one gets no label. The
    // discount is negated so that it reads as a deduction: 50 appears as -50. The sums are
    // expressions too, so they follow the invoice without code here.
    const Row rows[] = {
        {"Leistungen:", {"leistwertint", "leistwertext", "", ""}},
        {"Rabatt:", {"", "-totalRabattBetrag", "", ""}},
        {"Total nach Rabatt:", {"", "leistWertExtNachRabatt", "leistmwst", "leistwertextmitmwst"}},
        {"Spesen:", {"spesenint", "spesenext", "spesenmwst", "spesenextmitmwst"}},
        {"Auslagen:", {"auslagenint", "auslagenext", "auslagenmwst", "auslagenextmitmwst"}},
        {"Vorschüsse:", {"", "vorschussbetrag", "vorschussmwst", "vorschussbetrag+vorschussmwst"}},
        {"Total:",
         {"", "umsatz+vorschussbetrag", "leistmwst + spesenmwst + auslagenmwst + vorschussmwst",
          "leistSpesenExtMitMWST + vorschussbetrag + vorschussmwst"}},
        {"-/- geleistete Vorschüsse:",
         {"", "vorschusseffektiv", "vorschusseffektivMWST", "vorschusseffektivMitMWST"}},
        {"Total nach Vorschuss (gerundet):", {"", "", "", "total"}},
    };
    // Row 0 holds the titles. The last entry therefore lands in row 9, and its "total", at index
    // 3, in column 4.
    int r = 1;
    for (const Row& row : rows) {
        a->addWidget(Caption(amounts, row.caption), r, 0);
        for (int c = 0; c < 4; ++c)
            if (*row.columns[c]) a->addWidget(Value(amounts, row.columns[c], kTwoDigits), r, c + 1);
        ++r;
    }
    a->setColumnStretch(0, 1);
    page->addWidget(amounts);

    auto* buttons = new QHBoxLayout;
    btnManipulationen = new QPushButton(Tr("&Manipulationen"), tabStandard);
    btnManipulationen->setObjectName("btnManipulationen");
    btnOrginalzustand = new QPushButton(Tr("&Originalzustand herstellen"), tabStandard);
    btnOrginalzustand->setObjectName("btnOrginalzustand");
    btnVerrechnen = new QPushButton(Tr("&verrechnen"), tabStandard);
    btnVerrechnen->setObjectName("btnVerrechnen");
    buttons->addWidget(btnManipulationen);
    buttons->addWidget(btnOrginalzustand);
    buttons->addStretch(1);
    buttons->addWidget(btnVerrechnen);
    page->addLayout(buttons);
    page->addStretch(1);
    // btnVerrechnen is left out on purpose of the locking: on a billed invoice it is the way back.
    // The two manipulation buttons are also subject to a right, which queVerrechnetMakeKernCurrent
    // applies after this list.
    disabledByBilling_ = {chkPauschal, chkSpesenpauschale, chkUseSpesen, chkRabatt, btnManipulationen,
                          btnOrginalzustand};
}

void TfrmRechnung::BuildWeitereInfo() {
    QWidget* area = pnlCustomFields;
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setVerticalSpacing(3);
    lblBetragOffen = Value(area, "betragoffen", kTwoDigits);
    // Replaces the name that Value derived from the expression.
    lblBetragOffen->setObjectName("lblBetragOffen");
    grid->addWidget(Caption(area, "Ausstehender Betrag:"), 0, 0);
    grid->addWidget(lblBetragOffen, 0, 1);
    btnBezahlen = new QPushButton(Tr("Bezahlen..."), area);
    btnBezahlen->setObjectName("btnBezahlen");
    grid->addWidget(btnBezahlen, 0, 2);
    edtMahnstufe = Edit(area, "edtMahnstufe", "mahnstufe");
    grid->addWidget(Caption(area, "Mahnstufe:"), 1, 0);
    grid->addWidget(edtMahnstufe, 1, 1);
    chkBezahlt = Check(area, "chkBezahlt", "bezahlt", "bezahlt");
    grid->addWidget(chkBezahlt, 2, 1);
    // The check box and the button share a panel, so FormCreate can hide both at once when the
    // order extension is absent.
    pnlExport = new QWidget(area);
    pnlExport->setObjectName("pnlExport");
    auto* exportRow = new QHBoxLayout(pnlExport);
    exportRow->setContentsMargins(0, 0, 0, 0);
    chkExportiert = Check(pnlExport, "chkExportiert", "Rechnung exportiert", "exportiert");
    // The box just displays the flag; neither the user nor the state evaluation unlocks it.
    chkExportiert->SetReadOnly(true);
    chkExportiert->setEnabled(false);
    btnExportieren = new QPushButton(Tr("Exportieren"), pnlExport);
    btnExportieren->setObjectName("btnExportieren");
    exportRow->addWidget(chkExportiert);
    exportRow->addWidget(btnExportieren);
    exportRow->addStretch(1);
    grid->addWidget(pnlExport, 3, 1, 1, 2);
    edtBelegnummer = Edit(area, "edtBelegnummer", "belegnr");
    // Stays read-only in any state. The same number can be edited on the accounting tab, in
    // edtBelegNr, until the invoice is posted.
    edtBelegnummer->SetReadOnly(true);
    grid->addWidget(Caption(area, "Belegnummer:"), 4, 0);
    grid->addWidget(edtBelegnummer, 4, 1);
    chkProforma = Check(area, "chkProforma", "Proforma Rechnung (kann nicht gebucht werden)", "proforma");
    grid->addWidget(chkProforma, 5, 1, 1, 2);
    hdlMWST.SetName("hdlMWST");
    hdlMWST.SetExpression("mwsttyp");
    hdlMWST.SetKernHandle(&KernExpressionHandle);
    edtMWST = new TKernLinkEdit(area, "edtMWST");
    edtMWST->setObjectName("edtMWST");
    edtMWST->KernProperties().SetRenderer(shared_.Find("dbmQOR", "CascStringRenderer"));
    // The renderer was set directly and not through Edit, so the entry for the destructor has to
    // be made by hand.
    renderedEdits_.push_back(edtMWST);
    edtMWST->Binding().SetKernHandle(&KernExpressionHandle);
    edtMWST->KernProperties().SetExpression("mwsttyp");
    edtMWST->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtMWST->SetShowRemoveButton(true);
    edtMWST->Rules().RendererControlsButton = true;
    // The handler receives the selected object by reference and replaces it after a valid choice
    // only.
    edtMWST->Rules().OnSelectObject = [this](TKernObject*& object) { edtMWSTSelectObject(object); };
    grid->addWidget(Caption(area, "MWST:"), 6, 0);
    grid->addWidget(edtMWST, 6, 1);
    grid->setColumnStretch(1, 1);
}

// Adds the address tab. The upper field links an address entry to the invoice; the group below
// shows the salutation, address text and closing formula through expressions of their own.
void TfrmRechnung::BuildAdresse() {
    tabAdresse = new QWidget;
    tabAdresse->setObjectName("tabAdresse");
    PageControl->addTab(tabAdresse, Tr("Adresse"));
    auto* page = new QVBoxLayout(tabAdresse);
    page->setContentsMargins(6, 6, 6, 6);
    hdlRechnungsadresse.SetName("hdlRechnungsadresse");
    hdlRechnungsadresse.SetExpression("xRechnungsadresse");
    hdlRechnungsadresse.SetKernHandle(&KernExpressionHandle);
    auto* own = new QHBoxLayout;
    own->addWidget(Caption(tabAdresse, "Rechnungsadresse:"));
    edtRechnungsadresse = new TKernLinkEdit(tabAdresse, "edtRechnungsadresse");
    edtRechnungsadresse->setObjectName("edtRechnungsadresse");
    edtRechnungsadresse->KernProperties().SetExpression("xRechnungsadresse");
    // No renderer is set on this link edit, which is why it is missing from renderedEdits_.
    edtRechnungsadresse->Binding().SetKernHandle(&KernExpressionHandle);
    edtRechnungsadresse->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtRechnungsadresse->SetShowRemoveButton(true);
    edtRechnungsadresse->Rules().RendererControlsButton = true;
    edtRechnungsadresse->Rules().OnSelectObject = [this](TKernObject*& object) {
        edtRechnungsadresseSelectObject(object);
    };
    own->addWidget(edtRechnungsadresse, 1);
    page->addLayout(own);
    auto* effective = new QGroupBox(Tr("Effektive Rechnungsadresse"), tabAdresse);
    auto* g = new QGridLayout(effective);
    edtBriefanrede = Edit(effective, "edtBriefanrede", "rechnungsbriefanrede");
    g->addWidget(Caption(effective, "Briefanrede:"), 0, 0);
    g->addWidget(edtBriefanrede, 0, 1);
    memAdresse = new TKernMemo(effective, "memAdresse");
    memAdresse->setObjectName("memAdresse");
    memAdresse->KernProperties().SetExpression("rechnungsadresstext");
    memAdresse->Binding().SetKernHandle(&KernExpressionHandle);
    memAdresse->setFixedHeight(110);
    g->addWidget(Caption(effective, "Adresse:"), 1, 0, Qt::AlignTop);
    g->addWidget(memAdresse, 1, 1);
    edtGrussformel = Edit(effective, "edtGrussformel", "rechnungsgrussformel");
    g->addWidget(Caption(effective, "Grussformel:"), 2, 0);
    g->addWidget(edtGrussformel, 2, 1);
    page->addWidget(effective);
    page->addStretch(1);
}

void TfrmRechnung::BuildBuchhaltung() {
    tabBuchhaltung = new QWidget;
    tabBuchhaltung->setObjectName("tabBuchhaltung");
    PageControl->addTab(tabBuchhaltung, Tr("Buchhaltung"));
    auto* page = new QVBoxLayout(tabBuchhaltung);
    page->setContentsMargins(6, 6, 6, 6);
    auto* g = new QGridLayout;
    edtBelegNr = Edit(tabBuchhaltung, "edtBelegNr", "belegnr");
    g->addWidget(Caption(tabBuchhaltung, "Beleg-Nr:"), 0, 0);
    g->addWidget(edtBelegNr, 0, 1);
    edtValutadatum = Edit(tabBuchhaltung, "edtValutadatum", "valutadatum");
    // The displayed date and the stored one are different attributes: the control shows
    // "valutadatum", while the two callbacks below write and check the attribute with the leading
    // x. The default renderer could not make that distinction, as it uses one expression for both.
    edtValutadatum->KernProperties().SetRenderer(&rndValutadatum);
    renderedEdits_.push_back(edtValutadatum);
    g->addWidget(Caption(tabBuchhaltung, "Datum:"), 1, 0);
    g->addWidget(edtValutadatum, 1, 1);
    rndValutadatum.OnGetAsString = [](TKernDirectElement* element, int32_t representation,
                                      const std::string& expression) {
        return xonRendererGetAsString(element, representation, expression, nullptr);
    };
    rndValutadatum.OnSubscribe = [](TKernElement* element, int32_t representation, const std::string& expression,
                                    TKernSubscriber* subscriber) {
        xonRendererSubscribe(element, representation, expression, subscriber);
    };
    rndValutadatum.OnSetAsString = [this](TKernDirectElement*, const std::string& value, int32_t representation,
                                          const std::string&) {
        // A date typed while no usable invoice is shown is discarded. Otherwise the write goes to
        // the form's current element, not to the element passed in.
        if (GetRechnung())
            xonStringRendererSetAsString(KernExpressionHandle.GetValueElement(), value, representation, "xValutaDatum");
    };
    rndValutadatum.OnMayModify = [this](TKernElement*, int32_t representation, const std::string&,
                                        TKernSubscriber* subscriber) {
        // Asks about the attribute that a change would be written to; asking about the displayed
        // expression could give a different answer.
        return xonRendererMayModify(KernExpressionHandle.GetValueElement(), representation, "xValutadatum",
                                    subscriber);
    };
    pnlStorno = new QWidget(tabBuchhaltung);
    pnlStorno->setObjectName("pnlStorno");
    auto* storno = new QHBoxLayout(pnlStorno);
    storno->setContentsMargins(0, 0, 0, 0);
    // This caption lies in the grid's first column and outside pnlStorno, so hiding the panel does
    // not hide it. FormCreate has to switch both.
    lblStorno = Caption(tabBuchhaltung, "Stornobeleg-Nr:");
    auto* stornoNr = Edit(pnlStorno, "edtStornobelegnr", "stornobelegnr");
    stornoNr->SetReadOnly(true);
    storno->addWidget(stornoNr);
    storno->addWidget(Caption(pnlStorno, "Stornodatum:"));
    storno->addWidget(Edit(pnlStorno, "edtStornodatum", "stornodatum"));
    g->addWidget(lblStorno, 2, 0);
    g->addWidget(pnlStorno, 2, 1);
    edtDebiKond = new TKernLinkEdit(tabBuchhaltung, "edtDebiKond");
    edtDebiKond->setObjectName("edtDebiKond");
    edtDebiKond->KernProperties().SetExpression("debikondition");
    edtDebiKond->KernProperties().SetRenderer(shared_.Find("dbmQOR", "CascStringRenderer"));
    renderedEdits_.push_back(edtDebiKond);
    edtDebiKond->Binding().SetKernHandle(&KernExpressionHandle);
    edtDebiKond->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtDebiKond->SetShowRemoveButton(true);
    edtDebiKond->Rules().RendererControlsButton = true;
    edtDebiKond->Rules().OnSelectObject = [this](TKernObject*& object) { edtDebiKondSelectObject(object); };
    g->addWidget(Caption(tabBuchhaltung, "Zahlungskonditionen:"), 3, 0);
    g->addWidget(edtDebiKond, 3, 1);
    btnBuchen = new QPushButton(Tr("&Buchen"), tabBuchhaltung);
    btnBuchen->setObjectName("btnBuchen");
    g->addWidget(btnBuchen, 0, 2);
    g->setColumnStretch(1, 1);
    page->addLayout(g);
    page->addWidget(Caption(tabBuchhaltung, "Buchungen:"));

    // Two chained handles lead from the invoice to its booking document and from there to the
    // bookings. The grid hangs on the last one, so it follows a change of the invoice as well as a
    // change of the document.
    hdlBeleg.SetName("hdlBeleg");
    hdlBeleg.SetExpression("buchungsbeleg");
    hdlBeleg.SetKernHandle(&KernExpressionHandle);
    hdlBuchungen.SetName("hdlBuchungen");
    hdlBuchungen.SetExpression("buchungen");
    hdlBuchungen.SetKernHandle(&hdlBeleg);
    grdBuchungen = BookingsGrid(tabBuchhaltung, hdlBuchungen, shared_);
    page->addWidget(grdBuchungen, 1);
}

// The order counts: hasAuftrag_ is read by the state evaluation, so it must be set before
// queVerrechnet is activated. Activated earlier, the first pass would treat the export as absent.
void TfrmRechnung::FormCreate() {
    TfrmUserEintrag::FormCreate();
    hasAuftrag_ = TExtensionKinds::HasAuftragExtension();
    pnlExport->setVisible(hasAuftrag_);
    const bool debi = TExtensionKinds::HasDebiExtension();
    pnlStorno->setVisible(debi);
    lblStorno->setVisible(debi);
    queVerrechnet.SetActive(true);
}

// Gives null for an empty form, for a root object of another class and for an invoice outside the
// states accepted by Shown. Callers have to test the result or pass it to a function that accepts
// null.
TRechnung* TfrmRechnung::GetRechnung() {
    auto* invoice = dynamic_cast<TRechnung*>(GetRootObject());
    return invoice && Shown(invoice->GetPersistenceState()) ? invoice : nullptr;
}

// Applies the invoice's state to the controls. It sets both directions of nearly every switch, so
// undoing the billing unlocks what billing had locked.
void TfrmRechnung::queVerrechnetMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    // On a pass without resubscription the existing subscriptions still hold; a null subscriber
    // makes the calls below read without registering again.
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    // Comes before the early return, so that a form without an invoice is still told when one
    // arrives.
    if (watch) KernExpressionHandle.GetValueElement()->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
    TRechnung* invoice = GetRechnung();
    if (!invoice) return;
    const TRechnungState state = RechnungState(invoice, BusinessSession(), hasAuftrag_, watch);
    for (TKernEdit* edit : frozenByBilling_) {
        edit->SetReadOnly(state.Verrechnet);
        edit->SetBaseColor(state.Verrechnet ? clBtnFace : clWindow);
    }
    // Has to run before the ManipulationenEnabled step: on an unbilled invoice it enables both
    // manipulation buttons, and that step takes them away again if the project leader right is
    // missing.
    for (QWidget* control : disabledByBilling_) control->setEnabled(!state.Verrechnet);
    btnVerrechnen->setText(Tr(state.Verrechnet ? "&verrechnen rückgängig" : "&verrechnen"));
    // These two follow the posting and not the billing, so a billed invoice still accepts a
    // document number and date until it is posted.
    for (TKernEdit* edit : {edtBelegNr, edtValutadatum}) {
        edit->SetReadOnly(state.Gebucht);
        edit->SetBaseColor(state.Gebucht ? clBtnFace : clWindow);
    }
    // Looked up on each pass, as the position depends on the tabs added before it. The tab
    // disappears for users who may not read the booking document.
    const int buchhaltung = PageControl->indexOf(tabBuchhaltung);
    PageControl->setTabVisible(buchhaltung, state.ShowBuchhaltung);
    // RechnungState watches Gebucht but not IsGebucht, so this subscription is made here.
    // BuchenOderStornieren decides by the same member, which keeps the caption true to what a
    // click does.
    if (watch) invoice->IsGebuchtMember()->DefaultSubscribe(watch, RequestResubscribe);
    btnBuchen->setText(Tr(invoice->IsGebuchtMember()->GetAsBoolean() ? "&Stornieren" : "&Buchen"));
    btnBuchen->setEnabled(state.BuchenEnabled);
    btnVerrechnen->setEnabled(state.VerrechnenEnabled);
    // Only the negative case needs action: ManipulationenEnabled implies an unbilled invoice, for
    // which the loop above has just enabled both buttons.
    if (!state.ManipulationenEnabled) {
        btnManipulationen->setEnabled(false);
        btnOrginalzustand->setEnabled(false);
    }
    // Without the order extension the button lies in a hidden panel and is left as it is.
    if (hasAuftrag_) btnExportieren->setEnabled(state.ExportierenEnabled);
    btnBezahlen->setEnabled(state.BezahlenEnabled);
}

void TfrmRechnung::btnVerrechnenClick() {
    TRechnung* invoice = GetRechnung();
    if (!invoice) return;
    // Brings the proxies up to the invoice's present state before one of them is executed.
    cmdRechnung.UpdateProxies(nullptr, false);
    if (invoice->VerrechnetMember()->GetAsBoolean())
        prxVerrechnenRueck->Execute();
    else
        prxVerrechnen->Execute();
}

// A missing invoice needs no test here, because BuchenOderStornieren returns at once for null.
void TfrmRechnung::btnBuchenClick() { BuchenOderStornieren(GetRechnung()); }

// Asks for an amount and hands the raw text to ZahlungErfassen, which checks and books it. One
// click is one attempt: after an invalid amount the user gets a message and has to press the
// button again.
void TfrmRechnung::btnBezahlenClick() {
    auto* invoice = dynamic_cast<TRechnung*>(GetRootObject());
    if (!invoice) return;
    const std::string caption = Translate("Zahlung erfassen");
    const std::string prompt = Translate("Bezahlter Betrag:");
    std::string text;
    bool entered;
    if (PromptAmount()) {
        // The replacement fills in the text by reference and returns whether the input was
        // confirmed, which matches the ok flag of the Qt dialog.
        entered = PromptAmount()(this, caption, prompt, text);
    } else {
        bool ok = false;
        text = QInputDialog::getText(this, ToQString(caption), ToQString(prompt), QLineEdit::Normal, {}, &ok)
                   .toStdString();
        entered = ok;
    }
    // Keeps a cancelled prompt apart from a confirmed but unusable text; only the latter leads to
    // the message.
    if (!entered) return;
    // A refusal ends without a message, as success does. The same two rights already decide
    // whether btnBezahlen is enabled.
    if (ZahlungErfassen(invoice, BusinessSession(), text) != TZahlungErfassen::Ungueltig) return;
    const std::string message = Translate("Betrag ungültig");
    if (ShowInvalidAmount())
        ShowInvalidAmount()(this, message);
    else
        QMessageBox::information(this, windowTitle(), ToQString(message));
}

void TfrmRechnung::btnExportierenClick() {
    auto* invoice = dynamic_cast<TRechnung*>(GetRootObject());
    if (!invoice) return;
    if (ExportInvoice())
        ExportInvoice()(invoice);
    else
        ExportInvoiceToOrder(invoice);
    // Disables the button at once after a successful export. If the flag is still unset, for
    // instance because the export was given up, the button stays available.
    if (invoice->ExportiertMember()->GetAsBoolean()) btnExportieren->setEnabled(false);
}

// Chooses the selection dialog by a key, which a function set in PickObject receives as well. Tax
// types are limited to active ones and payment terms are sorted by code. Any other key falls
// through to the address search, so a new kind of object needs its own branch before it.
TKernObject* TfrmRechnung::Pick(const std::string& which) {
    if (PickObject()) return PickObject()(this, which);
    if (which == "MWST") return SelectObjectFromList("mwsttyp->select(aktiv)", nullptr, true);
    if (which == "DebiKond") return SelectObjectFromList("debikondition->orderby(code)", nullptr, false);
    return ShowSqlSearchDialog(TSqlSearchDialogKind::Adressen, Translate("Rechnungsadresse auswählen"), "Adresseintrag",
                               "", "", "", nullptr, false, false, this);
}

// A cancelled dialog or an object of another class fails the cast and leaves the present tax type
// in place, so clearing the field is left to the remove button.
void TfrmRechnung::edtMWSTSelectObject(TKernObject*& object) {
    if (auto* picked = dynamic_cast<TMWSTTyp*>(Pick("MWST"))) object = picked;
}

void TfrmRechnung::edtDebiKondSelectObject(TKernObject*& object) {
    if (auto* picked = dynamic_cast<TDebiKondition*>(Pick("DebiKond"))) object = picked;
}

// The address search returns a general object, so the cast also makes sure that nothing but an
// address entry is linked.
void TfrmRechnung::edtRechnungsadresseSelectObject(TKernObject*& object) {
    if (auto* picked = dynamic_cast<TAdresseintrag*>(Pick("Rechnungsadresse"))) object = picked;
}

TFormClass RechnungFormClass() { return ProvidedFormClass<TfrmRechnung>(); }

}  // namespace kalmor
