#pragma once
// TdlgBudgetLog: the change log of one planned value of a phase, opened by
// the phase form from a plan edit. The edit's handle must hold a phase
// (else EKernInternal "Handle.value is no Phase"); its expression names the
// member. The grid lists the member's change entries ("changes" + member):
// "Datum", "Wert alt" and "Wert neu" (read-only; amounts with two decimals,
// minutes as the minute renderer shows them), "Bemerkung" (editable) and
// "MA" (read-only); no new rows. "Zeile löschen" deletes the current entry
// under the delete right, "Schliessen" and Escape close. Caption: the
// translated "Änderungsprotokoll für %s" with the title. Main thread only.
#include <QDialog>

#include <string>

#include "app/GridDefColumns.h"
#include "binding/KernHandles.h"
#include "binding/KernListHandles.h"

class QPushButton;

namespace kalmor {

class TKernEdit;
class TKernGridCellEditing;
class TKernObjectGrid;
class TProjektPhase;

class TdlgBudgetLog : public QDialog {
public:
    TdlgBudgetLog(TKernEdit* owner, const std::string& title);
    ~TdlgBudgetLog() override;

    TKernObjectGrid* grdChanges;
    TKernGridCellEditing* grdChangesEditing;
    QPushButton* btnDelete;
    QPushButton* btnClose;
    TKernExpressionHandle hdlPhase;
    TKernListHandle hdlChanges;

    // False (nothing to show) when the user may not read the member.
    bool MayShow() const { return mayShow_; }
    const std::string& Member() const { return member_; }

    void btnDeleteClick();

private:
    TSharedColumnRenderers renderers_;
    TProjektPhase* phase_ = nullptr;
    std::string member_;
    bool mayShow_ = false;
};

}  // namespace kalmor
