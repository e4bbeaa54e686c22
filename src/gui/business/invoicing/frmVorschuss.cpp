/*
 * Builds the detail form of an advance and passes its edits on to the advance object. The
 * constructor creates the controls, binds each to an expression on the form's root handle, lays
 * them out and then installs the handlers of the two amount renderers. Display and subscription of
 * the amounts go through the shared xonRenderer functions, while typed text is parsed and given to
 * the advance's net or gross setter. The two ellipsis handlers take the current advance from the
 * root handle, check that the member may be written and run its text through a replaceable
 * chooser. The destructor detaches the controls whose renderers are members of the form.
 */
#include "gui/business/invoicing/frmVorschuss.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/dbmMultilizerU.h"
#include "app/dbmQorU.h"
#include "business/BusinessClasses.h"
#include "gui/business/expenses/MoneyFormControls.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernMemo.h"

namespace kalmor {

using namespace moneyforms;

namespace {

// A null element and a value that is not a TKernObject both give nullptr, so callers need a single
// check.
TKernObject* ObjectOf(TKernElement* element) { return dynamic_cast<TKernObject*>(element ? element->GetValue() : nullptr); }

}  // namespace

// The function-local static is shared by all instances of the form, and the returned reference
// lets a caller replace the chooser. The replacement must not be an empty std::function, because
// the click handler calls it without testing it.
TfrmVorschuss::TChoose& TfrmVorschuss::ChooseVorschusskonto() {
    static TChoose choose = [](const std::string& current) { return ChooseAccount(current); };
    return choose;
}

// Kept in a static of its own, so that replacing the account chooser leaves this one as it was.
TfrmVorschuss::TChoose& TfrmVorschuss::ChooseKostenstelle() {
    static TChoose choose = [](const std::string& current) { return ChooseCostCentre(current); };
    return choose;
}

TfrmVorschuss::TfrmVorschuss() {
    setObjectName("frmVorschuss");
    setWindowTitle(Tr("Vorschuss"));
    TitleByCaption(*this);
    resize(620, 560);
    TKernElementHandle* root = &KernExpressionHandle;
    TdbmQOR* module = dbmQOR();
    // Both data modules may be absent. The context handles or the translating renderer are then
    // nullptr, and the form is still built.
    TKernElementHandle* currentUser = module ? &module->hdlCurrentUser : nullptr;
    TKernElementHandle* system = module ? &module->hdlQorSystem : nullptr;
    TKernRenderer* translate = dbmMultilizer() ? &dbmMultilizer()->rndTranslate() : nullptr;
    QWidget* tab = tabStandard;

    edtDatum = Edit(tab, "edtDatum", "datum", root);
    // Both project combos are bound to the same "projekt" link and draw on the same list of the
    // current user. They differ in the expression shown and in the columns of the drop-down.
    cbxProjekt = LinkCombo(tab, "cbxProjekt", "projekt", "self", root, currentUser, "erfprojekte",
                           {"self", "beschrieb", "betreffend"});
    cbxProjektBeschrieb = LinkCombo(tab, "cbxProjektBeschrieb", "projekt", "beschrieb", root, currentUser,
                                    "erfprojekte", {"beschrieb", "betreffend"});
    lblBetreffend = Label(tab, "lblBetreffend", "projekt.betreffend", root);
    lblSprache = Label(tab, "lblSprache", "projekt.sprache", root, translate);
    edtBezeichnung = Edit(tab, "edtBezeichnung", "bezeichnung", root);
    memBemerkung = Memo(tab, "memBemerkung", "bemerkung", root, 60);
    // The choice comes from the system object, not from the advance, and is limited to the active
    // VAT types.
    cbxMWST = LinkCombo(tab, "cbxMWST", "mwsttyp", "self", root, system, "mwsttyp->select(aktiv)", {"self"});
    if (translate) cbxMWST->Combo().KernProperties().SetRenderer(translate);
    lblMWSTSatz = Label(tab, "lblMWSTSatz", "mwstsatz", root);
    // The renderers get their handlers further down. Passing their addresses here already works
    // because they are members, constructed before this body runs.
    edtNetto = AmountEdit(tab, "edtNetto", "nettobetrag", root, &rndNetto);
    edtBrutto = AmountEdit(tab, "edtBrutto", "bruttobetrag", root, &rndBrutto);
    // The root serves twice, as the object edited and as the context of the list, so the choice
    // depends on the advance's own project. If that project has three invoices and one is
    // "verrechnet", two are offered.
    cbxRechnung = LinkCombo(tab, "cbxRechnung", "vorschussrechnung", "nummer", root, root,
                            "projekt.rechnungen->select(not verrechnet)", {"nummer"});
    edtVorschusskonto = Edit(tab, "edtVorschusskonto", "vorschusskonto", root);
    edtVorschusskonto->KernProperties().SetRenderer(&rndCascString);
    edtVorschusskonto->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtVorschusskonto->OnButtonClick = [this] { edtVorschusskontoButtonClick(); };
    chkAusgleichen = CheckBox(tab, "chkAusgleichen", "Ausgleichen", "ausgleichen", root);
    chkAutoAufRechnung = CheckBox(tab, "chkAutoAufRechnung", "autom. auf Rechnung", "autoaufrechnung", root);
    lblBetragOffen = Label(tab, "lblBetragOffen", "internbetragOffen", root,
                           &rndTwoDigits, true);

    auto* page = new QVBoxLayout(tab);
    auto* fields = new QFormLayout;
    fields->setLabelAlignment(Qt::AlignLeft);
    page->addLayout(fields);
    page->addStretch(1);
    fields->addRow(Tr("Datum:"), edtDatum);
    fields->addRow(Tr("Projekt:"), cbxProjekt);
    fields->addRow(Tr("Projektbeschrieb:"), cbxProjektBeschrieb);
    fields->addRow(Tr("Betreffend:"), lblBetreffend);
    fields->addRow(Tr("Sprache:"), lblSprache);
    fields->addRow(Tr("Bezeichnung:"), edtBezeichnung);
    fields->addRow(Tr("Bemerkung:"), memBemerkung);
    auto* vat = new QHBoxLayout;
    vat->addWidget(cbxMWST, 1);
    vat->addWidget(lblMWSTSatz);
    fields->addRow(Tr("MWST:"), vat);
    for (TKernEdit* amount : {edtNetto, edtBrutto}) amount->setFixedWidth(140);
    fields->addRow(Tr("Nettobetrag:"), edtNetto);
    fields->addRow(Tr("Bruttobetrag:"), edtBrutto);
    fields->addRow(Tr("Rechnung:"), cbxRechnung);
    fields->addRow(Tr("Vorschusskonto:"), edtVorschusskonto);
    auto* flags = new QHBoxLayout;
    flags->addWidget(chkAusgleichen);
    flags->addWidget(chkAutoAufRechnung);
    flags->addStretch(1);
    fields->addRow(QString(), flags);
    lblBetragOffen->setFixedWidth(140);
    fields->addRow(Tr("Betrag Offen:"), lblBetragOffen);

    // "Weitere Info": the net deduction and the cost centre.
    QWidget* custom = pnlCustomFields;
    chkIsNetto = CheckBox(custom, "chkIsNetto", "Vorschussabzug aufgrund von Nettobetrag berechnen ", "isnetto", root);
    auto* warning = new QLabel(Tr("Achtung: diese Einstellung kann zu inkonsistenten MWST-Buchungen führen. "), custom);
    warning->setWordWrap(true);
    edtKostenstelle = Edit(custom, "edtKostenstelle", "kostenstelle", root);
    edtKostenstelle->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtKostenstelle->OnButtonClick = [this] { edtKostenstelleButtonClick(); };
    auto* more = new QFormLayout(custom);
    more->addRow(chkIsNetto);
    more->addRow(warning);
    more->addRow(Tr("Kostenstelle:"), edtKostenstelle);

    // ---- the amount renderers
    for (TKernAsStringRenderer* renderer : {&rndNetto, &rndBrutto}) {
        // Net and gross share the handlers for reading, subscribing and the write check; the
        // expression passed in tells them apart. Only the setters below differ.
        renderer->OnGetAsString = [](TKernDirectElement* element, int32_t representation,
                                     const std::string& expression) {
            return xonRendererGetAsString(element, representation, expression, nullptr);
        };
        renderer->OnSubscribe = [](TKernElement* element, int32_t representation, const std::string& expression,
                                   TKernSubscriber* subscriber) {
            xonRendererSubscribe(element, representation, expression, subscriber);
        };
        // The bound expression is ignored and "betrag" is checked instead, so net and gross are
        // open or locked together. The subscriber is passed along so that the answer can be
        // renewed when its grounds change.
        renderer->OnMayModify = [](TKernElement* element, int32_t representation, const std::string&,
                                   TKernSubscriber* subscriber) {
            return xonRendererMayModify(element, representation, "betrag", subscriber);
        };
    }
    // Text goes to the setter, not straight into the member, because the setter also derives the
    // other amount and the VAT. If the element holds no advance, the input is dropped.
    rndNetto.OnSetAsString = [](TKernDirectElement* element, const std::string& text, int32_t, const std::string&) {
        if (auto* advance = dynamic_cast<TVorschuss*>(ObjectOf(element))) advance->SetNettoBetrag(TypedAmount(text));
    };
    // Mirror image of the net handler: here the gross amount is the one given and the net amount
    // is derived.
    rndBrutto.OnSetAsString = [](TKernDirectElement* element, const std::string& text, int32_t, const std::string&) {
        if (auto* advance = dynamic_cast<TVorschuss*>(ObjectOf(element))) advance->SetBruttoBetrag(TypedAmount(text));
    };
}

// Members are destroyed before the base class deletes the child widgets, so without this the
// controls would outlive the renderers they point to. Each control loses its handle first, so that
// it is no longer bound when its renderer is taken away. A further control that uses a renderer of
// the form has to be added here.
TfrmVorschuss::~TfrmVorschuss() {
    for (TKernEdit* edit : {edtNetto, edtBrutto, edtVorschusskonto}) {
        edit->Binding().SetKernHandle(nullptr);
        edit->KernProperties().SetRenderer(nullptr);
    }
    lblBetragOffen->Binding().SetKernHandle(nullptr);
    lblBetragOffen->KernProperties().SetRenderer(nullptr);
}

// Gives nullptr when the root is empty or of another class; both click handlers rely on this.
TVorschuss* TfrmVorschuss::Vorschuss() { return dynamic_cast<TVorschuss*>(ObjectOf(KernExpressionHandle.GetValue())); }

// The right is checked before the chooser opens, so nobody picks an account that could not be
// stored. Check, reading and writing all use the override xVorschusskonto, whereas the edit
// displays "vorschusskonto"; the chooser therefore starts from the override's text, which can
// differ from the text on screen.
void TfrmVorschuss::edtVorschusskontoButtonClick() {
    TVorschuss* advance = Vorschuss();
    if (!advance || !MayWrite(advance, "xVorschusskonto")) return;
    // The result is written without comparison, even if it is empty. A chooser that is cancelled
    // must therefore return the text it was given.
    advance->xVorschusskontoMember()->SetAsString(
        ChooseVorschusskonto()(advance->xVorschusskontoMember()->GetAsString()));
}

// Same sequence as for the account, but the edit and the member written share the name
// "kostenstelle", so there is no separate override.
void TfrmVorschuss::edtKostenstelleButtonClick() {
    TVorschuss* advance = Vorschuss();
    if (!advance || !MayWrite(advance, "kostenstelle")) return;
    advance->KostenstelleMember()->SetAsString(ChooseKostenstelle()(advance->KostenstelleMember()->GetAsString()));
}

TFormClass VorschussFormClass() { return ProvidedFormClass<TfrmVorschuss>(); }

}  // namespace kalmor
