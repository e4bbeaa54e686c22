#pragma once
// TfrmProjektPhaseList: the list form of the phases of a container, on the
// list form of the desktop (gui/forms/QorKernGridList.h): the container's
// phases in their stored order, the columns "Code", "Beschreibung",
// "Status", "Aufwand", "Bdg. Honorare", "Eff. Honorare", "Arbeitsvorrat"
// and "Honorare offen" (the last five summed), the first data column
// unsorted at start. Above the grid, for the phases of a project or of a
// phase (a wrapper link container over "phasen" or "subphasen"), the order
// panel: up and down move the current phase one place (the first phase is
// the standard one) and clear every column's sort so that the stored order
// shows. Main thread only.
#include <vector>

#include "gui/business/projects/FormRows.h"
#include "gui/forms/frmQorKernSingle.h"

class QPushButton;

namespace kalmor {

class TProjektPhase;

class TfrmProjektPhaseList : public TProvidedFrm<TfrmQorKernGridList> {
    KERN_CLASS(TfrmProjektPhaseList, TProvidedForm)
public:
    TfrmProjektPhaseList();

    QWidget* pnlOrder;
    QPushButton* btnUp;
    QPushButton* btnDown;

    void SetRootObject(TKernObject* container) override;
    // Moves the phase by delta places in the listed order.
    void MovePhase(TProjektPhase* phase, int delta);
    void btnUpClick();
    void btnDownClick();

protected:
    std::vector<TDesignColumn> DesignColumns() override;
    void FormCreate() override;

private:
    // The minutes column, whose sum shows as minutes too.
    TSharedControlRenderers renderers_;
};

TFormClass ProjektPhaseListFormClass();

}  // namespace kalmor
