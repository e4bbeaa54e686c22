/*
 * Builds the editing pages for expense and outlay types: a shared base constructor lays out the
 * bound controls, and the two derived forms set their own name and title afterwards. Rows are
 * placed through counters held in the form, so construction order decides the layout. Button
 * clicks go through handlers that either open a picker or defer to the entry type form.
 */
#include "gui/business/expenses/frmAuslageBaseTyp.h"

#include "business/BusinessClasses.h"
#include "gui/business/expenses/MoneyFormControls.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLinkEdit.h"

namespace kalmor {

TfrmAuslageBaseTyp::TfrmAuslageBaseTyp() {
    setObjectName("frmAuslageBaseTyp");
    moneyforms::TitleByCaption(*this);
    resize(620, 600);
    TFormRows& rows = StandardRows();
    // A reference, so each row++ advances standardRow_ itself and a derived constructor can append
    // below. If it starts at r, the text takes r, the four amounts r+1 to r+4, the gross check box
    // r+5, and the expense form's check box r+6.
    int& row = standardRow_;
    rows.Caption("Text aktuelle Sprache:", row, 0);
    edtText = rows.Edit("edtText", "text", "", false, row++, 1, 2);
    struct Amount {
        // A reference to the form's pointer member: the assignment in the loop below fills that
        // member, where a plain pointer would leave it unset.
        TKernEdit*& edit;
        const char* caption;
        const char* name;
        const char* expression;
        const char* renderer;
    };
    const Amount amounts[] = {
        {edtWertProEinheitInt, "Stückwert (intern):", "edtWertProEinheitInt", "wertproeinheitint",
         "TwoDigitCurrencyRenderer"},
        {edtWertProEinheitExt, "Stückwert (extern):", "edtWertProEinheitExt", "wertproeinheitext",
         "TwoDigitCurrencyRenderer"},
        {edtWertProEinheitKosten, "Stückwert (Kosten):", "edtWertProEinheitKosten", "wertproeinheitkosten", ""},
        {edtMargin, "Marge:", "edtMargin", "margin", ""},
    };
    for (const Amount& amount : amounts) {
        rows.Caption(amount.caption, row, 0);
        amount.edit = rows.Edit(amount.name, amount.expression, amount.renderer, true, row++, 1);
        amount.edit->setMaximumWidth(120);
    }
    chkIsBrutto = rows.Check("chkIsBrutto", "Eingabe als Bruttobetrag", "isbrutto", row++, 1);

    TFormRows& accounts = BuchhaltungRows();
    int& line = accountRow_;
    accounts.Caption("Lohn-Art:", line, 0);
    edtLohnart = accounts.Edit("edtLohnart", "lohnart", "", false, line++, 1);
    edtMWSTEk = AddVatRow("MWST-Kürzel Einkauf:", "edtMWSTEk", "mwsttypEk");
    AddArtikelNrRow();
    accounts.Caption("Aufwandkonto:", line, 0);
    edtAufwandkonto = accounts.Edit("edtAufwandkonto", "aufwandkonto", "", false, line++, 1);
    edtAufwandkonto->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtAufwandkonto->OnButtonClick = [this] { RunReported([this] { edtAufwandkontoButtonClick(); }); };
}

void TfrmAuslageBaseTyp::FormCreate() {
    // The base runs first, so nothing it does here can show the check box again after it is
    // hidden.
    TfrmProjektEintragsTyp::FormCreate();
    chkVerrechenbar->setVisible(false);
}

void TfrmAuslageBaseTyp::edtAufwandkontoButtonClick() { ChooseInto("aufwandkonto", Pickers().Konto); }

// Only an expense type takes its article number from the order interface.
void TfrmAuslageBaseTyp::edtArtikelNrButtonClick() {
    // The cast also yields null when GetTyp() returns null, so the click then does nothing, as for
    // an outlay type.
    if (dynamic_cast<TSpesentyp*>(GetTyp())) TfrmProjektEintragsTyp::edtArtikelNrButtonClick();
}

// ------------------------------------------------------------ the two forms

TfrmSpesenTyp::TfrmSpesenTyp() {
    setObjectName("frmSpesenTyp");
    setWindowTitle(FormText("Spesentyp"));
    chkRueckerstatten =
        StandardRows().Check("chkRueckerstatten", "Rückerstatten?", "ruckerstatten", standardRow_++, 1);
}

TfrmAuslageTyp::TfrmAuslageTyp() {
    setObjectName("frmAuslageTyp");
    setWindowTitle(FormText("Auslagentyp"));
}

TFormClass SpesenTypFormClass() { return ProvidedFormClass<TfrmSpesenTyp>(); }
TFormClass AuslageTypFormClass() { return ProvidedFormClass<TfrmAuslageTyp>(); }

}  // namespace kalmor
