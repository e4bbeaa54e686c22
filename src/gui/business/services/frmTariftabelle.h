#pragma once
// TfrmTariftabelle: the editor of all rate tables, the detail form of the
// folder of rate tables. Left: the active currencies (the lead currency
// first), the activities with a table of their own for the current
// currency (pop-up "Tätigkeit hinzufügen", "Tätigkeit entfernen") and the
// rate kind shown ("Externer Ansatz", "Kostensatz", "Ansatz Bearbeiter",
// "Tagespauschale"). Right: the table shown (hdlTariftabelle) as a grid,
// one row per active employee level and one column per active rate level,
// both by idx and following their lists. A cell shows the table's rate of
// the kind; text typed into it is stored as the rate (an empty text
// clears it, text that is no number is dropped), with the write right on
// the table only. The tool bar's button hands the grid to the grid export
// (only with the export right, kind 24), titled by the kind, activity and
// currency. Rules that need no widget: TariftabelleRules.h.
// Main thread only.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "binding/KernHandles.h"
#include "binding/KernStringPack.h"
#include "binding/xonKernCtrl.h"
#include "binding/xonKernHandles.h"
#include "gui/forms/frmQorKernSingle.h"

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QToolButton;

namespace kalmor {

class TBAInteger;
class TGridCell;
class TKernGridCellEditing;
class TKernObjectGrid;
class TTaetigkeit;
class TTariftabelle;
class TTarifstufe;
class TWaehrung;

class TfrmTariftabelle : public TProvidedFrm<TfrmObjectBase> {
    KERN_CLASS(TfrmTariftabelle, TProvidedForm)
public:
    TfrmTariftabelle();
    ~TfrmTariftabelle() override;

    // The activity picker (a test may answer): the object list pop-up over
    // the activities, sorted; nullptr when cancelled.
    using TChooseActivity = std::function<TKernObject*()>;
    static TChooseActivity& ChooseActivity();

    // ---- components
    QWidget* pnlTitle;
    QLabel* imgTitle;
    QListWidget* lbxWaehrungen;
    QListWidget* lbxTaetigkeiten;
    QMenu* popTaetigkeiten;
    QAction* itmTaetigkeitHinzufuegen;
    QAction* itmTaetigkeitEntfernen;
    std::array<QToolButton*, 4> btnAnsatz;
    TKernObjectGrid* grdTarif;
    TKernGridCellEditing* grdTarifEditing;
    QToolButton* btnExcel;
    TKernExpressionHandle hdlTariftabelle;
    // The shown folder; the employee levels are evaluated on it.
    TKernExpressionHandle hdlRoot;
    TxonListHandle hdlBearbeiterStufen;
    TxonKernPlaceableQueue queWaehrungen;
    TxonKernPlaceableQueue queTarifstufen;
    TKernAsStringRenderer rndStufe;

    void SetRootObject(TKernObject* root) override;
    TKernObject* GetRootObject() override;

    TWaehrung* CurrentWaehrung() const;
    TTariftabelle* ShownTable();
    int RateKind() const;
    // The rate levels by grid column (nullptr for the fixed columns).
    TTarifstufe* RateLevelOfColumn(int column) const;
    std::string ExportTitle();
    // The grid export's cell-value callback.
    void ExportCell(int column, int row, TGridCell& cell);

    // ---- handlers
    void lbxWaehrungenChange();
    void lbxTaetigkeitenClick();
    void itmTaetigkeitHinzufuegenClick();
    void itmTaetigkeitEntfernenClick();
    void btnAnsatzClick();
    void btnExcelClick();

protected:
    void FormCreate() override;

private:
    void FillTaetigkeiten();
    void ShowTable(TTaetigkeit* activity);
    void queWaehrungenMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void queTarifstufenMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void SetUpColumnRenderer(TKernAsStringRenderer& renderer, TTarifstufe* step);

    TKernObject* root_ = nullptr;
    std::unique_ptr<TBAInteger> kind_;
    std::vector<TWaehrung*> currencies_;
    std::vector<TTaetigkeit*> activities_;
    std::vector<TTarifstufe*> steps_;
    std::vector<std::unique_ptr<TKernAsStringRenderer>> columnRenderers_;
    bool filling_ = false;
};

TFormClass TariftabelleFormClass();

}  // namespace kalmor
