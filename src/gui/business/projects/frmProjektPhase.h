#pragma once
// TfrmProjektPhase: the detail form of a project phase, on the entry form
// base (gui/business/core/frmUserEintrag.h).
// - "Standard": master data, the active flag (shows "aktiv", writes the
//   phase's own "xAktiv": ticked, cleared or grey for none), the status,
//   the closing of the flat rates and the budget: planned values (a change
//   with the setting "LogBudgetChanges" is logged), effective sums and
//   differences while "Werte anzeigen ?" is ticked (ticked at start unless
//   "DispPhasenSummen" is false), and a "Pauschal" box per group, hidden
//   while a parent phase has the same flag. A double click on a plan edit
//   opens its change log (dlgBudgetLog.h) with "LogBudgetChanges" and the
//   write right on "budgetChanges".
// - "Weitere Info" gains the offer, order, closing and refusal dates.
// - "Vorgaben": rates, the assignment rules and the outlay handling.
// - "Buchhaltung": per account and cost centre the effective value (the
//   phase's own in green, else the project's) and an edit of the phase's
//   own value whose ellipsis and double click ask the accounting
//   extension.
// Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "app/GridDefColumns.h"
#include "gui/business/projects/FormRows.h"
#include "binding/KernCheckBoxPack.h"
#include "binding/KernListHandles.h"
#include "binding/KernStringPack.h"
#include "binding/xonKernCtrl.h"
#include "gui/business/core/frmUserEintrag.h"

class QCheckBox;
class QDialog;

namespace kalmor {

class TKernCheckBox;
class TKernEdit;
class TKernLabel;
class TProjektPhase;

class TfrmProjektPhase : public TfrmUserEintrag {
    KERN_CLASS(TfrmProjektPhase, TfrmUserEintrag)
public:
    TfrmProjektPhase();
    ~TfrmProjektPhase() override;

    // The accounting extension's account and cost-centre pickers (current
    // text and the phase's own project link in, the chosen text out) and how
    // a made dialog runs (modally unless a test answers).
    struct TPickers {
        std::function<std::string(const std::string&, TKernObject*)> Konto;
        std::function<std::string(const std::string&, TKernObject*)> Kostenstelle;
        std::function<void(QDialog&)> RunDialog;
    };
    static TPickers& Pickers();

    // ---- components
    QWidget* pnlStandard;
    QCheckBox* chkWerteAnzeigen;
    TKernCheckBox* chkAktiv;
    QWidget* pnlDaten;
    QWidget* tabVorgaben;
    QWidget* tabBuchhaltung;
    TKernAsCheckBoxStateRenderer rndAktiv;
    TKernAsStringRenderer rndWeiterleiten;
    TKernAsStringRenderer rndKontoProjekt;
    TxonKernPlaceableQueue quePauschal;
    TKernValueSetHandle hdlValueSetStatus;

    TProjektPhase* GetPhase();
    // By row of PhaseBudgetRows.
    const std::vector<TKernEdit*>& PlanEdits() const { return planEdits_; }
    const std::vector<TKernLabel*>& SumLabels() const { return sumLabels_; }
    // The "Pauschal" boxes: services, expenses, outlays.
    const std::vector<TKernCheckBox*>& FlatRateBoxes() const { return flatRateBoxes_; }
    // The account labels and edits of "Buchhaltung" (revenue accounts of
    // services, expenses, outlays, then the cost centres).
    const std::vector<TKernLabel*>& AccountLabels() const { return accountLabels_; }
    const std::vector<TKernEdit*>& AccountEdits() const { return accountEdits_; }

    // ---- handlers
    void chkWerteAnzeigenClick();
    void AccountButtonClick(TKernEdit* sender, bool costCentre);
    void PlanEditDblClick(TKernEdit* sender, const char* title);

protected:
    void FormCreate() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildStandard();
    void BuildWeitereInfo();
    void BuildVorgaben();
    void BuildBuchhaltung();
    void quePauschalMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);

    TSharedControlRenderers renderers_;
    std::vector<TKernEdit*> planEdits_;
    std::vector<TKernLabel*> sumLabels_;
    std::vector<TKernCheckBox*> flatRateBoxes_;
    std::vector<TKernLabel*> accountLabels_;
    std::vector<TKernEdit*> accountEdits_;
    std::vector<QWidget*> ownWidgets_;
};

TFormClass ProjektPhaseFormClass();

}  // namespace kalmor
