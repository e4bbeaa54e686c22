#pragma once
// TfrmBearbeiterList: the list form of employees: name, short name, level,
// whether active, entry and leaving date.
// Main thread only.
#include <vector>

#include "gui/forms/frmQorKernSingle.h"

namespace kalmor {

class TfrmBearbeiterList : public TProvidedFrm<TfrmQorKernGridList> {
    KERN_CLASS(TfrmBearbeiterList, TProvidedForm)
public:
    TfrmBearbeiterList();

protected:
    std::vector<TDesignColumn> DesignColumns() override;
};

TFormClass BearbeiterListFormClass();

}  // namespace kalmor
