#pragma once
// The detail forms of expense types (TfrmSpesenTyp, TSpesentyp) and outlay
// types (TfrmAuslageTyp, TAuslageTyp) over their base TfrmAuslageBaseTyp
// (not registered): the defaults a new expense or outlay takes over.
// "Standard": code, the text in the current language, "Aktiv", the unit
// values (internal, external, cost), the margin, gross entry and the
// remark; expense types add "Rückerstatten?". "Buchhaltung": revenue
// account, VAT code and cost centre of the entry type, then payroll type,
// purchase VAT type, article number (shown only while an order interface
// is installed, looked again at each time the form is shown; chosen
// through it for expense types only) and expense account.
#include <functional>
#include <string>

#include "gui/business/core/frmUserEintrag.h"
#include "gui/business/expenses/MoneyFormControls.h"

class QLabel;

namespace kalmor {

class TKernCheckBox;
class TKernEdit;
class TKernLinkEdit;
class TKernMemo;

class TfrmAuslageBaseTyp : public TfrmUserEintrag {
    KERN_CLASS(TfrmAuslageBaseTyp, TProvidedForm)
public:
    TfrmAuslageBaseTyp();
    ~TfrmAuslageBaseTyp() override;

    // The choosers of the ellipsis buttons (a test may answer): the current
    // text in, the chosen one out. Account: the accounting extension's;
    // cost centre: the debtor extension's; article number: the order
    // interface's "SelectArtikelNr"; VAT type: the object list pop-up.
    using TChoose = std::function<std::string(const std::string& current)>;
    using TSelectVat = std::function<TKernObject*()>;
    static TChoose& ChooseKonto();
    static TChoose& ChooseKostenstelle();
    static TChoose& ChooseArtikelNr();
    static TSelectVat& SelectVat();

    TKernEdit* edtCode;
    TKernEdit* edtText;
    TKernCheckBox* chkVerrechenbar;
    TKernCheckBox* chkAktiv;
    TKernEdit* edtWertProEinheitInt;
    TKernEdit* edtWertProEinheitExt;
    TKernEdit* edtWertProEinheitKosten;
    TKernEdit* edtMargin;
    TKernCheckBox* chkIsBrutto;
    TKernMemo* memBemerkung;
    QWidget* tabBuchhaltung;
    TKernEdit* edtErtragskonto;
    TKernLinkEdit* edtMWST;
    TKernEdit* edtKostenstelle;
    TKernEdit* edtLohnart;
    TKernLinkEdit* edtMWSTEk;
    QLabel* lblArtikelNr;
    TKernEdit* edtArtikelNr;
    TKernEdit* edtAufwandkonto;
    moneyforms::TSharedControlRenderer rndTwoDigits{"TwoDigitCurrencyRenderer"};

    void edtErtragskontoButtonClick();
    void edtKostenstelleButtonClick();
    void edtArtikelNrButtonClick();
    void edtAufwandkontoButtonClick();

protected:
    void FormCreate() override;
    void showEvent(QShowEvent* event) override;
    QFormLayout* standard_;

private:
    // The article number field by the order interface.
    void ShowArtikelNr();
    // The chooser's answer for the text member, written as typed text
    // would be; nothing without the write right.
    void ChooseInto(const char* member, const TChoose& choose);
};

class TfrmSpesenTyp : public TfrmAuslageBaseTyp {
    KERN_CLASS(TfrmSpesenTyp, TProvidedForm)
public:
    TfrmSpesenTyp();
    TKernCheckBox* chkRueckerstatten;
};

class TfrmAuslageTyp : public TfrmAuslageBaseTyp {
    KERN_CLASS(TfrmAuslageTyp, TProvidedForm)
public:
    TfrmAuslageTyp();
};

TFormClass SpesenTypFormClass();
TFormClass AuslageTypFormClass();

}  // namespace kalmor
