#pragma once
// TfrmAbwesenheitList: the list form of absences (TAbwesenheit) of an
// employee or a group. Shown for an employee (a wrapper link container whose
// parent entry is the employee), the panel pnlGroupAbwesenheiten below adds
// the read-only absences of the employee's groups; for anything else the
// panel is hidden and its list handle off.
// Main thread only.
#include "app/GridDefColumns.h"
#include "binding/KernListHandles.h"
#include "gui/forms/frmQorKernSingle.h"

class QLabel;

namespace kalmor {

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

    void SetRootObject(TKernObject* container) override;

protected:
    std::vector<TDesignColumn> DesignColumns() override;

private:
    TSharedColumnRenderers renderers_;
};

TFormClass AbwesenheitListFormClass();

}  // namespace kalmor
