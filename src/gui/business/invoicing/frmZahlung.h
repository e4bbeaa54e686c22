#pragma once
// TfrmZahlung: the detail form of a payment of an invoice (TZahlung): the
// invoice's number, date, project, customer and total, the amount
// outstanding before this payment ("rechnung.betragoffen+betrag") and
// after it, the payment's date, amount, text and type, "Rechnung als
// bezahlt markieren", and its posting state.
// TfrmZahlungstyp: the detail form of a payment type (TZahlungsTyp) with
// its account (ellipsis: the accounting extension's choice, put into the
// edit's text) and the payment-slip settings.
#include "gui/business/core/frmUserEintrag.h"
#include "gui/business/expenses/MoneyFormControls.h"

namespace kalmor {

class TKernCheckBox;
class TKernCombo;
class TKernEdit;
class TKernLabel;
class TKernMemo;

class TfrmZahlung : public TfrmUserEintrag {
    KERN_CLASS(TfrmZahlung, TProvidedForm)
public:
    TfrmZahlung();
    ~TfrmZahlung() override;

    TKernLabel* lblRechnungNr;
    TKernLabel* lblRechnungsdatum;
    TKernLabel* lblProjekt;
    TKernLabel* lblKunde;
    TKernLabel* lblRechnungsbetrag;
    TKernLabel* lblAusstehend;
    TKernLabel* lblSaldo;
    TKernEdit* edtDatum;
    TKernEdit* edtBetrag;
    TKernEdit* edtText;
    TKernCombo* cbxTyp;
    TKernLabel* lblTypBezeichnung;
    TKernCheckBox* chkBezahlt;
    TKernLabel* lblStatus;
    TKernLabel* lblBuchdatum;
    TKernLabel* lblKonto;
    TKernLabel* lblBelegnummer;
    moneyforms::TSharedControlRenderer rndTwoDigits{"TwoDigitCurrencyRenderer"};
};

class TfrmZahlungstyp : public TfrmUserEintrag {
    KERN_CLASS(TfrmZahlungstyp, TProvidedForm)
public:
    TfrmZahlungstyp();

    // The account chooser (a test may answer): the edit's text in, the
    // chosen account out.
    using TChoose = std::function<std::string(const std::string& current)>;
    static TChoose& ChooseKonto();

    TKernEdit* edtCode;
    TKernEdit* edtBezeichnung;
    TKernEdit* edtKonto;
    TKernCheckBox* chkAktiv;
    TKernEdit* edtESRTeilnehmer;
    TKernEdit* edtESRPKStellen;
    TKernCheckBox* chkESRReferenz27;
    TKernCheckBox* chkESRPlus;
    TKernCheckBox* chkBESR;
    TKernEdit* edtBESRKunde;
    TKernMemo* memBESRBank;

    void edtKontoButtonClick();
};

TFormClass ZahlungFormClass();
TFormClass ZahlungstypFormClass();

}  // namespace kalmor
