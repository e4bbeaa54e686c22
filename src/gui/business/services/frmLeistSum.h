#pragma once
// TfrmLeistSum: the detail form of a service sum (TLeistSum), a read-only
// total of the services of one project, phase, employee, activity and date.
// Page "Standard": the keys and the number of services as labels, then a
// table of the internal and external effort (minutes) and fees (amounts,
// right-aligned) split into open, billed and their total. Nothing on it
// is editable.
#include <string>
#include <vector>

#include "gui/business/core/frmUserEintrag.h"

namespace kalmor {

class TfrmLeistSum : public TfrmUserEintrag {
    KERN_CLASS(TfrmLeistSum, TfrmUserEintrag)
public:
    TfrmLeistSum();
    ~TfrmLeistSum() override;

    // The label bound to that expression; nullptr for none.
    TKernLabel* ValueLabel(const std::string& expression) const;

private:
    TSharedColumnRenderers shared_;
    std::vector<TKernLabel*> values_;
};

TFormClass LeistSumFormClass();

}  // namespace kalmor
