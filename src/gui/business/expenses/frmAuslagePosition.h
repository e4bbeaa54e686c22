#pragma once
// TfrmAuslagePosition: the detail form of one position of an outlay
// (TAuslagePosition): text (focused when the form opens), quantity, the
// purchase price (gross or net as the outlay is entered), the selling
// price (net, green while its own value is set) and the two amounts.
#include "gui/business/core/frmUserEintrag.h"
#include "gui/business/expenses/MoneyFormControls.h"

namespace kalmor {

class TKernEdit;
class TKernLabel;

class TfrmAuslagePosition : public TfrmUserEintrag {
    KERN_CLASS(TfrmAuslagePosition, TProvidedForm)
public:
    TfrmAuslagePosition();
    ~TfrmAuslagePosition() override;

    TKernEdit* edtText;
    TKernEdit* edtAnzahl;
    TKernEdit* edtPreisEK;
    TKernLabel* lblPreisEKArt;
    TKernEdit* edtPreis;
    TKernLabel* lblWertInt;
    TKernLabel* lblWertExt;
    moneyforms::TSharedControlRenderer rndTwoDigits{"TwoDigitCurrencyRenderer"};
    moneyforms::TSharedControlRenderer rndCascCurrency{"CascCurrencyRenderer"};

protected:
    void showEvent(QShowEvent* event) override;
};

TFormClass AuslagePositionFormClass();

}  // namespace kalmor
