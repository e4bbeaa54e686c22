#pragma once
// TfrmBearbeiterVorgabe: the detail form of one staff target
// (TBearbeiterVorgabe): whose it is, from and until when, the weekly target
// (its ellipsis opens the weekday dialog, gui/business/worktime/dlgWTage.h),
// the monthly target, the carry-overs, the holiday entitlement, salary and
// overhead, and the remarks. Durations are minutes as typed, amounts with
// two digits.
// Main thread only.
#include <vector>

#include "gui/business/core/frmUserEintrag.h"
#include "gui/business/projects/FormRows.h"

namespace kalmor {

class TKernEdit;

class TfrmBearbeiterVorgabe : public TfrmUserEintrag {
    KERN_CLASS(TfrmBearbeiterVorgabe, TProvidedForm)
public:
    TfrmBearbeiterVorgabe();
    ~TfrmBearbeiterVorgabe() override;

    QWidget* pnlStandard;
    TKernEdit* edtWSoll;

    void edtWtageButtonClick();

private:
    TSharedControlRenderers renderers_;
    std::vector<QWidget*> ownWidgets_;
};

TFormClass BearbeiterVorgabeFormClass();

}  // namespace kalmor
