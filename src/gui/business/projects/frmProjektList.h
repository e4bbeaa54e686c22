#pragma once
// TfrmProjektList: the list form of projects. Without a stored column
// definition it shows the project code, description and subject
// (read-only), the project type (translated) and the project manager.
#include <vector>

#include "gui/forms/frmQorKernSingle.h"

namespace kalmor {

class TfrmProjektList : public TProvidedFrm<TfrmQorKernGridList> {
    KERN_CLASS(TfrmProjektList, TProvidedForm)
public:
    TfrmProjektList();

protected:
    std::vector<TDesignColumn> DesignColumns() override;
};

TFormClass ProjektListFormClass();

}  // namespace kalmor
