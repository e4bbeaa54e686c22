#pragma once
// TfrmVorschuss: the detail form of an advance (TVorschuss). "Standard":
// date, project (by code and by description, offered from the projects
// the logged-in user may record on), its subject and language, title,
// remark, VAT type with its rate, the net and the gross amount, the open
// invoice of the project it is settled on, the advance account (ellipsis:
// the accounting extension's choice into the advance's own override),
// "Ausgleichen", "autom. auf Rechnung" and the open amount. "Weitere Info"
// gains the net-deduction flag with its warning and the cost centre
// (ellipsis: the debtor extension's choice).
//
// The two amounts are typed through rndNetto and rndBrutto: shown as the
// shared default renderer shows them, modifiable where the advance's
// "betrag" may be written, typed text read as an amount (thousands
// separators ignored) and handed to SetNettoBetrag or SetBruttoBetrag,
// which derive the other amount and the VAT.
#include "gui/business/core/frmUserEintrag.h"
#include "gui/business/expenses/MoneyFormControls.h"

class QFormLayout;

namespace kalmor {

class TKernCheckBox;
class TKernCombo;
class TKernEdit;
class TKernLabel;
class TKernMemo;
class TVorschuss;

class TfrmVorschuss : public TfrmUserEintrag {
    KERN_CLASS(TfrmVorschuss, TProvidedForm)
public:
    TfrmVorschuss();
    ~TfrmVorschuss() override;

    // The account and cost-centre choosers (a test may answer): the
    // current text in, the chosen one out.
    using TChoose = std::function<std::string(const std::string& current)>;
    static TChoose& ChooseVorschusskonto();
    static TChoose& ChooseKostenstelle();

    TKernEdit* edtDatum;
    TKernCombo* cbxProjekt;
    TKernCombo* cbxProjektBeschrieb;
    TKernLabel* lblBetreffend;
    TKernLabel* lblSprache;
    TKernEdit* edtBezeichnung;
    TKernMemo* memBemerkung;
    TKernCombo* cbxMWST;
    TKernLabel* lblMWSTSatz;
    TKernEdit* edtNetto;
    TKernEdit* edtBrutto;
    TKernCombo* cbxRechnung;
    TKernEdit* edtVorschusskonto;
    TKernCheckBox* chkAusgleichen;
    TKernCheckBox* chkAutoAufRechnung;
    TKernLabel* lblBetragOffen;
    TKernCheckBox* chkIsNetto;
    TKernEdit* edtKostenstelle;
    TKernAsStringRenderer rndNetto;
    TKernAsStringRenderer rndBrutto;
    moneyforms::TSharedControlRenderer rndCascString{"CascStringRenderer"};
    moneyforms::TSharedControlRenderer rndTwoDigits{"TwoDigitCurrencyRenderer"};

    void edtVorschusskontoButtonClick();
    void edtKostenstelleButtonClick();

private:
    TVorschuss* Vorschuss();

};

TFormClass VorschussFormClass();

}  // namespace kalmor
