#pragma once
// Approvals (TFreigabe): an employee's approval of his entries for a
// period, given by himself and by another person.
// - TfrmFreigabe: the group "Zuordnung" with the employee and the other
//   person (the active employees), "Periode" with two date pickers,
//   "Freigabe" with the two approvals (applied on each click), each followed
//   by the bold date and time the system stamped, and "Bemerkung".
// - TfrmFreigabeList: the approvals as rows with their periods and stamps.
// Main thread only.
#include <vector>

#include "gui/business/core/frmUserEintrag.h"
#include "gui/business/projects/FormRows.h"
#include "gui/forms/frmQorKernSingle.h"

namespace kalmor {

class TKernCheckBox;
class TKernCombo;
class TKernLabel;
class TXonKernDatePickerEdit;

class TfrmFreigabe : public TfrmUserEintrag {
    KERN_CLASS(TfrmFreigabe, TProvidedForm)
public:
    TfrmFreigabe();
    ~TfrmFreigabe() override;

    QWidget* pnlStandard;
    TKernCombo* cmbBearbeiter;
    TKernCombo* cmbAnderer;
    TXonKernDatePickerEdit* dtpVon;
    TXonKernDatePickerEdit* dtpBis;
    TKernCheckBox* chkFreigabeSelbst;
    TKernCheckBox* chkFreigabeAnderer;
    TKernLabel* lblFreigabeSelbstDatum;
    TKernLabel* lblFreigabeAndererDatum;

private:
    TSharedControlRenderers renderers_;
    std::vector<QWidget*> ownWidgets_;
};

class TfrmFreigabeList : public TProvidedFrm<TfrmQorKernGridList> {
    KERN_CLASS(TfrmFreigabeList, TProvidedForm)
public:
    TfrmFreigabeList();

protected:
    std::vector<TDesignColumn> DesignColumns() override;
};

TFormClass FreigabeFormClass();
TFormClass FreigabeListFormClass();

}  // namespace kalmor
