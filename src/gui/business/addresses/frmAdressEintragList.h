#pragma once
// TfrmAdressEintragList: the list form of address entries, the generic list
// form (gui/forms/QorKernGridList.h) with the address columns: the entry's
// text, "Zusatz", the standard address, postcode, place, telephone and
// mobile.
#include <vector>

#include "gui/forms/frmQorKernSingle.h"

namespace kalmor {

class TfrmAdressEintragList : public TProvidedFrm<TfrmQorKernGridList> {
    KERN_CLASS(TfrmAdressEintragList, TProvidedForm)
public:
    TfrmAdressEintragList();

protected:
    std::vector<TDesignColumn> DesignColumns() override;
};

TFormClass AdressEintragListFormClass();

}  // namespace kalmor
