#pragma once
// TfrmAbwesenheitList: the list form of absences (TAbwesenheit) of an
// employee or a group. Shown for an employee (a wrapper link container whose
// parent entry is the employee), the panel pnlGroupAbwesenheiten below adds
// the read-only absences of the employee's groups, sorted by the column
// whose order is set (none: as the groups hold them); for anything else the
// panel is hidden and its list handle off. The type is chosen in place from
// the active types.
// Main thread only.
#include "app/GridDefColumns.h"
#include "binding/KernListHandles.h"
#include "kern/xonSortComparer.h"
#include "gui/forms/frmQorKernSingle.h"

class QLabel;

namespace kalmor {

class TKernCombo;
class TKernObjectGrid;

class TfrmAbwesenheitList : public TProvidedFrm<TfrmQorKernGridList> {
    KERN_CLASS(TfrmAbwesenheitList, TProvidedForm)
public:
    TfrmAbwesenheitList();
    ~TfrmAbwesenheitList() override;

    QLabel* lblBearbeiterAbwesenheiten;
    QWidget* pnlGroupAbwesenheiten;
    TKernObjectGrid* grdAbwesenheitenGruppe;
    TKernListHandle hdlGroupAbwesenheiten;
    TxonSortComparer cmpGroupList;
    TKernCombo* cmbAbwesenheitsTyp;

    void SetRootObject(TKernObject* container) override;
    void grdAbwesenheitenGruppeSetOrder(const std::string& expression, TxonSortOrder order);

protected:
    std::vector<TDesignColumn> DesignColumns() override;
    void ColumnsShown() override;

private:
    TSharedColumnRenderers renderers_;
    int typColumn_ = -1;
};

TFormClass AbwesenheitListFormClass();

}  // namespace kalmor
