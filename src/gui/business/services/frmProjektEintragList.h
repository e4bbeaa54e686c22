#pragma once
// TfrmProjektEintragList: the base of the lists of project entries (services,
// weekly tables, the entries of an invoice). Above the grid a date filter
// panel: "Einzelner Tag" shows one date row ("von:"), "Datumsintervall" two
// ("von:" and "bis:"), each with a picker and buttons for the previous and
// the next day. The filter is carried by the root when it is an SQL link
// container (its Filtered, a date filter container also its VonDatum and
// BisDatum), otherwise by the list handle's filter that the filter manager
// keeps per root, so that opening the same container again restores it
// (ProjektEintragListRules.h). New rows of a filtered date filter container
// are dated on its first day.
//
// Column editors and renderers that descendants and stored column
// definitions name: the project combos over the lookup employee's
// "erfProjekte", the phase combos over the row's phase lookups, the project
// and phase edits whose ellipsis opens the search dialogs, the renderers
// that set a phase from its typed code and those that show a project's or
// phase's texts read-only. Registers no form of its own.
#include <QCheckBox>
#include <QLabel>
#include <QToolButton>

#include <string>
#include <vector>

#include "binding/KernHandles.h"
#include "binding/KernStringPack.h"
#include "binding/xonKernHandles.h"
#include "gui/forms/QorKernGridList.h"

namespace kalmor {

class TKernCombo;
class TKernLinkEdit;
class TXonDatePickerEdit;
class TqorKernFilter;

class TfrmProjektEintragList : public TfrmQorKernGridList {
public:
    explicit TfrmProjektEintragList(QWidget* owner = nullptr);
    ~TfrmProjektEintragList() override;

    // ---- the date filter panel
    QWidget* pnlDateFilter;
    QCheckBox* chkEinzelnerTag;
    QCheckBox* chkDatumsintervall;
    QLabel* lblVon;
    TXonDatePickerEdit* dtpVon;
    QToolButton* btnVonZurueck;
    QToolButton* btnVonVor;
    QLabel* lblBis;
    TXonDatePickerEdit* dtpBis;
    QToolButton* btnBisZurueck;
    QToolButton* btnBisVor;

    // ---- handles, editors and renderers
    TKernExpressionHandle hdlCurrentProjekt;
    TKernExpressionHandle hdlCurrentEintrag;
    TxonExpressionHandle hdlLookupBearbeiter;
    TKernCombo* cmbProjekt;
    TKernCombo* cmbProjektbeschrieb;
    TKernCombo* cmbProjektBetreffend;
    TKernCombo* cmbPhase;
    TKernCombo* cmbPhaseRestricted;
    TKernCombo* cmbPhaseBeschreibung;
    TKernLinkEdit* edtProjekt;
    TKernLinkEdit* edtPhase;
    TKernAsStringRenderer rndSubPhaseLookup;
    TKernAsStringRenderer rndMainPhaseLookup;
    TKernAsStringRenderer rndProjektbeschrieb;
    TKernAsStringRenderer rndProjektBetreffend;
    TKernAsStringRenderer rndPhaseBeschreibung;

    void SetRootObject(TKernObject* root) override;
    void RestoreDesignColumns() override;

    // ---- handlers
    void chkEinzelnerTagClick();
    void chkDatumsintervallClick();
    void dtpVonChange();
    void dtpBisChange();
    // Moves a picker by the days and runs its change step.
    void MoveDay(TXonDatePickerEdit* picker, int days);
    // The list filter in the list handle (nullptr for none).
    TqorKernFilter* ListFilter();

protected:
    void FormCreate() override;
    // A combo of activities ("code", "text") over the current row's lookup
    // member, for a descendant's activity column.
    TKernCombo* NewActivityCombo(const char* name, const char* lookup);
    // Attaches a form control as the editor of every designed column whose
    // expression is the given one.
    void AttachColumnEditor(const std::string& expression, QWidget* control);
    // The designed columns' editors, by expression (set by descendants).
    std::vector<std::pair<std::string, QWidget*>> ColumnEditors;
    // Switches the filter: the Filtered of an SQL link container root, else
    // the root's list filter from the filter manager in the list handle.
    void SetFilterActive(bool active);
    // Runs after a date box's handling (also when a root ticks one).
    virtual void DateBoxChanged() {}

private:
    void DateBoxClicked(bool single);
    void ShowRows(bool von, bool bis);
    void SetFilterPanelFromRoot();
    void hdlLookupBearbeiterMakeKernCurrent(TKernElement* root, TKernIndirectElement* result, TKernSubscriber* subscriber, bool resubscribe);
    void DefaultDatum(const std::string& expression, TKernElement* ghost, TKernSubscriber* subscriber);
    void ReleaseListFilter(TqorKernFilter* keep);

    TqorKernFilter* ownFilter_ = nullptr;
    bool settingPanel_ = false;
    std::vector<int> editorColumns_;
};

}  // namespace kalmor
