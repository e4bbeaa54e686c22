#pragma once
// TfrmUserEintragList: the list form of every container whose entry class
// has no list form of its own (registered as the list form of every
// business class). It is the generic list form (gui/forms/QorKernGridList.h)
// with its own designed columns: the entry's icon, its text translated
// (read-only, sorted ascending, 380 wide) and "Typ", its class translated.
#include <vector>

#include "gui/forms/frmQorKernSingle.h"

namespace kalmor {

class TfrmUserEintragList : public TProvidedFrm<TfrmQorKernGridList> {
    KERN_CLASS(TfrmUserEintragList, TProvidedForm)
public:
    TfrmUserEintragList();

protected:
    std::vector<TDesignColumn> DesignColumns() override;
};

TFormClass UserEintragListFormClass();

// A designed column of a business list: the expression, its caption
// translated, the width, and optionally a renderer and right alignment.
TDesignColumn ListColumn(const char* expression, const char* caption, int width, TKernRenderer* renderer = nullptr,
                         bool number = false);

}  // namespace kalmor
