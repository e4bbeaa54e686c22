#pragma once
// TfrmPraesenzZeit: the detail form of a presence time (TPraesenzZeit): an
// employee's attendance on a day from one time to another. Page
// "Standard": the day, the two times (through the main data module's
// presence-time display: the time alone on the presence's day, with the
// date on another) and the text, each an edit under the rights check of
// its member.
#include "gui/business/core/frmUserEintrag.h"

namespace kalmor {

class TfrmPraesenzZeit : public TfrmUserEintrag {
    KERN_CLASS(TfrmPraesenzZeit, TfrmUserEintrag)
public:
    TfrmPraesenzZeit();
    ~TfrmPraesenzZeit() override;

    TKernEdit* edtDatum;
    TKernEdit* edtVon;
    TKernEdit* edtBis;
    TKernEdit* edtText;

private:
    TSharedColumnRenderers shared_;
};

TFormClass PraesenzZeitFormClass();

}  // namespace kalmor
