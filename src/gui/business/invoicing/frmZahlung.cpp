/*
 * Builds the detail forms of a payment and of a payment type. Each constructor creates its
 * controls on the standard tab, binds them by expression to the form's KernExpressionHandle and
 * then lays them out, so the values follow the object behind that handle. The payment form lends
 * its own two-digit renderer to three labels and has to take it back in its destructor. The
 * payment type form sends its account button through a replaceable chooser and writes the answer
 * by way of the string renderer, under the same write right it checks first.
 */
#include "gui/business/invoicing/frmZahlung.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/dbmMultilizerU.h"
#include "app/dbmQorU.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernMemo.h"
#include "gui/platform/QtText.h"
#include "kern/KernObject.h"

namespace kalmor {

using namespace moneyforms;

TfrmZahlung::TfrmZahlung() {
    setObjectName("frmZahlung");
    setWindowTitle(Tr("Zahlung"));
    TitleByCaption(*this);
    resize(560, 520);
    TKernElementHandle* root = &KernExpressionHandle;
    TdbmQOR* module = dbmQOR();
    // Without the multilizer module this stays null. The combo then keeps its own renderer, and
    // the two labels further down are created without one.
    TKernRenderer* translate = dbmMultilizer() ? &dbmMultilizer()->rndTranslate() : nullptr;
    QWidget* tab = tabStandard;
    lblRechnungNr = Label(tab, "lblRechnungNr", "rechnung.nummer", root);
    lblRechnungsdatum = Label(tab, "lblRechnungsdatum", "rechnung.datum", root);
    lblProjekt = Label(tab, "lblProjekt", "rechnung.projekt", root);
    lblKunde = Label(tab, "lblKunde", "rechnung.projekt.kundenadressname", root);
    lblRechnungsbetrag = Label(tab, "lblRechnungsbetrag", "rechnung.total", root, &rndTwoDigits, true);
    // Adds this payment back onto what is still open: with 800 open after a payment of 200 it
    // shows 1000, while lblSaldo shows the 800.
    lblAusstehend = Label(tab, "lblAusstehend", "rechnung.betragoffen+betrag", root, &rndTwoDigits, true);
    lblSaldo = Label(tab, "lblSaldo", "rechnung.betragoffen", root, &rndTwoDigits, true);
    edtDatum = Edit(tab, "edtDatum", "datum", root);
    edtBetrag = AmountEdit(tab, "edtBetrag", "betrag", root, nullptr);
    edtText = Edit(tab, "edtText", "text", root);
    // The lookup runs on the system handle, not on the payment, and offers the active types sorted
    // by code. Without the module the combo gets no lookup handle. The link is shown by its code,
    // and the drop-down adds the designation.
    cbxTyp = LinkCombo(tab, "cbxTyp", "typ", "code", root, module ? &module->hdlQorSystem : nullptr,
                       "zahlungstyp->select(aktiv)->orderby(code)", {"code", "bezeichnung"});
    if (translate) {
        cbxTyp->Combo().KernProperties().SetRenderer(translate);
        cbxTyp->Combo().Columns().GetItem(1)->KernProperties().SetRenderer(translate);
    }
    lblTypBezeichnung = Label(tab, "lblTypBezeichnung", "typ.bezeichnung", root, translate);
    chkBezahlt = CheckBox(tab, "chkBezahlt", "Rechnung als bezahlt markieren", "rechnung.bezahlt", root);
    // The expression yields one of two German literals, which then pass through the translating
    // renderer like stored text. Changing a literal therefore also changes the text that is looked
    // up for translation.
    lblStatus = Label(tab, "lblStatus", "if gebucht then 'gebucht' else 'nicht gebucht' endif", root, translate);
    lblBuchdatum = Label(tab, "lblBuchdatum", "buchdatum", root);
    lblKonto = Label(tab, "lblKonto", "konto", root);
    lblBelegnummer = Label(tab, "lblBelegnummer", "belegnummer", root);

    auto* page = new QVBoxLayout(tab);
    auto* fields = new QFormLayout;
    page->addLayout(fields);
    for (TKernLabel* amount : {lblRechnungsbetrag, lblAusstehend, lblSaldo}) amount->setFixedWidth(120);
    edtBetrag->setFixedWidth(120);
    fields->addRow(Tr("Rechnung Nr:"), lblRechnungNr);
    fields->addRow(Tr("Rechnungsdatum:"), lblRechnungsdatum);
    fields->addRow(Tr("Projekt:"), lblProjekt);
    fields->addRow(Tr("Kunde:"), lblKunde);
    fields->addRow(Tr("Rechnungsbetrag:"), lblRechnungsbetrag);
    fields->addRow(Tr("ausstehend:"), lblAusstehend);
    fields->addRow(Tr("Zahlungsdatum:"), edtDatum);
    fields->addRow(Tr("Betrag:"), edtBetrag);
    fields->addRow(Tr("Text:"), edtText);
    auto* type = new QHBoxLayout;
    cbxTyp->setFixedWidth(120);
    type->addWidget(cbxTyp);
    type->addWidget(lblTypBezeichnung, 1);
    fields->addRow(Tr("Zahlungstyp:"), type);
    fields->addRow(Tr("Saldo (noch ausstehend):"), lblSaldo);
    // The empty caption keeps the box in the field column, since its own text already labels it.
    fields->addRow(QString(), chkBezahlt);
    auto* accounting = new QGroupBox(Tr("Buchhaltung"), tab);
    auto* booked = new QFormLayout(accounting);
    booked->addRow(Tr("Status:"), lblStatus);
    booked->addRow(Tr("Buchungsdatum:"), lblBuchdatum);
    booked->addRow(Tr("Konto:"), lblKonto);
    booked->addRow(Tr("Belegnummer:"), lblBelegnummer);
    page->addWidget(accounting);
    page->addStretch(1);
}

// The member rndTwoDigits dies right after this body, whereas the labels are child widgets that
// the base class deletes later. They are detached here so that they don't keep a pointer to a
// destroyed renderer. A further label given rndTwoDigits in the constructor belongs in this list
// too.
TfrmZahlung::~TfrmZahlung() {
    for (TKernLabel* label : {lblRechnungsbetrag, lblAusstehend, lblSaldo}) {
        label->Binding().SetKernHandle(nullptr);
        label->KernProperties().SetRenderer(nullptr);
    }
}

// Returns a reference to one chooser shared by all forms of this class, so assigning to it
// replaces the choice until it is assigned again. Setting it to nullptr doesn't bring the default
// back: calling an empty std::function throws.
TfrmZahlungstyp::TChoose& TfrmZahlungstyp::ChooseKonto() {
    static TChoose choose = [](const std::string& current) { return ChooseAccount(current); };
    return choose;
}

TfrmZahlungstyp::TfrmZahlungstyp() {
    setObjectName("frmZahlungstyp");
    setWindowTitle(Tr("Zahlungstyp"));
    TitleByCaption(*this);
    resize(560, 520);
    TKernElementHandle* root = &KernExpressionHandle;
    QWidget* tab = tabStandard;
    edtCode = Edit(tab, "edtCode", "code", root);
    edtBezeichnung = Edit(tab, "edtBezeichnung", "bezeichnung", root);
    edtKonto = Edit(tab, "edtKonto", "konto", root);
    edtKonto->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtKonto->OnButtonClick = [this] { edtKontoButtonClick(); };
    chkAktiv = CheckBox(tab, "chkAktiv", "Aktiv", "aktiv", root);
    edtESRTeilnehmer = Edit(tab, "edtESRTeilnehmer", "esrteilnehmer", root);
    edtESRPKStellen = Edit(tab, "edtESRPKStellen", "esrpkstellen", root);
    chkESRReferenz27 = CheckBox(tab, "chkESRReferenz27", "27-stellig  (sonst 16-stellig)", "esrreferenz27", root);
    chkESRPlus = CheckBox(tab, "chkESRPlus", "ESR+ verwenden", "esrplus", root);
    chkBESR = CheckBox(tab, "chkBESR", "BESR verwenden", "besr", root);
    edtBESRKunde = Edit(tab, "edtBESRKunde", "besrkunde", root);
    memBESRBank = Memo(tab, "memBESRBank", "besrbank", root, 70);

    auto* page = new QVBoxLayout(tab);
    auto* fields = new QFormLayout;
    page->addLayout(fields);
    fields->addRow(Tr("Code:"), edtCode);
    fields->addRow(Tr("Bezeichnung:"), edtBezeichnung);
    fields->addRow(Tr("Konto (Fibu):"), edtKonto);
    fields->addRow(QString(), chkAktiv);
    auto* esr = new QGroupBox(Tr("ESR Angaben"), tab);
    auto* slip = new QFormLayout(esr);
    slip->addRow(Tr("Teilnehmer-Nr:"), edtESRTeilnehmer);
    slip->addRow(Tr("Anzahl Stellen für Personenkonto:"), edtESRPKStellen);
    slip->addRow(Tr("Länge Referenznummer:"), chkESRReferenz27);
    slip->addRow(Tr("Einzahlungsschein ohne Betrag (ESR+):"), chkESRPlus);
    slip->addRow(Tr("Banken ESR (BESR):"), chkBESR);
    slip->addRow(Tr("Kunden-Nummer:"), edtBESRKunde);
    slip->addRow(Tr("Adresse der Bank:"), memBESRBank);
    page->addWidget(esr);
    page->addStretch(1);
}

void TfrmZahlungstyp::edtKontoButtonClick() {
    // Asked before the chooser opens, so a user who may not write the account isn't offered a
    // choice that would be dropped.
    if (!MayWrite(GetRootObject(), "konto")) return;
    // Written as typed text would be.
    xonStringRendererSetAsString(GetRootObject(), ChooseKonto()(edtKonto->text().toStdString()), 0, "konto");
}

TFormClass ZahlungFormClass() { return ProvidedFormClass<TfrmZahlung>(); }
TFormClass ZahlungstypFormClass() { return ProvidedFormClass<TfrmZahlungstyp>(); }

}  // namespace kalmor
