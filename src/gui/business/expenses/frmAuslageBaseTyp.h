#pragma once
// The detail forms of expense types (TfrmSpesenTyp, TSpesentyp) and outlay
// types (TfrmAuslageTyp, TAuslageTyp) over their base TfrmAuslageBaseTyp
// (not registered), on the entry type form (gui/business/projects/
// frmProjektEintragsTyp.h): the defaults a new expense or outlay takes
// over. "Standard" adds to the entry type's fields the text in the current
// language, the unit values (internal, external, cost), the margin and
// gross entry; expense types add "Rückerstatten?"; "Verrechenbar" is
// hidden. "Buchhaltung" adds the payroll type, the purchase VAT type, the
// article number (chosen through the order interface for expense types
// only) and the expense account (the accounting extension's choice).
#include "gui/business/projects/frmProjektEintragsTyp.h"

namespace kalmor {

class TKernCheckBox;
class TKernEdit;
class TKernLinkEdit;

class TfrmAuslageBaseTyp : public TfrmProjektEintragsTyp {
    KERN_CLASS(TfrmAuslageBaseTyp, TfrmProjektEintragsTyp)
public:
    TfrmAuslageBaseTyp();

    TKernEdit* edtText;
    TKernEdit* edtWertProEinheitInt;
    TKernEdit* edtWertProEinheitExt;
    TKernEdit* edtWertProEinheitKosten;
    TKernEdit* edtMargin;
    TKernCheckBox* chkIsBrutto;
    TKernEdit* edtLohnart;
    TKernLinkEdit* edtMWSTEk;
    TKernEdit* edtAufwandkonto;

    void edtArtikelNrButtonClick() override;
    void edtAufwandkontoButtonClick();

protected:
    void FormCreate() override;
};

class TfrmSpesenTyp : public TfrmAuslageBaseTyp {
    KERN_CLASS(TfrmSpesenTyp, TfrmAuslageBaseTyp)
public:
    TfrmSpesenTyp();
    TKernCheckBox* chkRueckerstatten;
};

class TfrmAuslageTyp : public TfrmAuslageBaseTyp {
    KERN_CLASS(TfrmAuslageTyp, TfrmAuslageBaseTyp)
public:
    TfrmAuslageTyp();
};

TFormClass SpesenTypFormClass();
TFormClass AuslageTypFormClass();

}  // namespace kalmor
