#pragma once
// TfrmBerichtList: the list of all report definitions ("Name", sorted
// ascending, "Klassen", "Aktiv?", "Typ"). TfrmOrdnerList: the subfolders of
// a folder in their "idx" order, each by its text, always with the designed
// column (no list settings, no stored column definitions).
#include <vector>

#include "gui/forms/frmQorKernSingle.h"

namespace kalmor {

class TfrmBerichtList : public TProvidedFrm<TfrmQorKernGridList> {
    KERN_CLASS(TfrmBerichtList, TProvidedForm)
public:
    TfrmBerichtList();

protected:
    std::vector<TDesignColumn> DesignColumns() override;
};

class TfrmOrdnerList : public TProvidedFrm<TfrmQorKernGridList> {
    KERN_CLASS(TfrmOrdnerList, TProvidedForm)
public:
    TfrmOrdnerList();

protected:
    void FormCreate() override;
    std::vector<TDesignColumn> DesignColumns() override;
};

TFormClass BerichtListFormClass();
TFormClass OrdnerListFormClass();

}  // namespace kalmor
