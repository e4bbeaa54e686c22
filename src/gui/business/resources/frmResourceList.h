#pragma once
// TfrmResourceList: the resource planning grid of a resource container
// (TResourceContainer): one row per employee, project or phase, and per
// interval of the container's window (days, weeks or months) its columns
// as the container derives them from its grid template (derivedGridCols).
// Above the grid the interval kind, the window's start and end, the
// reference date and a step back or forward by one interval; the grid's
// first header row names each interval over its columns (ResourceListRules.h)
// with a black line after each group.
//
// Planned cells show minutes by "AnzeigeMinuten" (green when set, orange
// when mixed with finer plans), are typed in minutes (an empty text removes
// the interval's plan) and may be changed only with the write right on the
// column's plan; their background follows the column's colour expression,
// read on the container's first row when it hangs off an employee. The
// project rows of a grid of phases are bold.
//
// The pop-up menu offers "Zeile hinzufügen..." and "Zeile entfernen" when
// the container lets rows be added, and "Planwerte setzen..." (the dialog of
// dlgResourceValues.h) on a row with a writable interval. With the setting
// "ShowResourceSubDetail" a second grid below shows the plan of the current
// row's object through the first link role that leads back to the owner's
// class (selecting a project in an employee's plan shows all employees of
// that project).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/forms/frmQorKernSingle.h"

class QAction;
class QComboBox;
class QMenu;
class QSplitter;
class QToolButton;

namespace kalmor {

class TResourceContainer;
class TResourceSpalte;
class TResourceZeile;
class TXonKernDatePickerEdit;
class TfrmResourceList;

// The cell renderers of the grid: planned minutes, available minutes and
// the row names.
class TResourceCellRenderer : public TKernAsStringRenderer {
    KERN_CLASS(TResourceCellRenderer, TKernAsStringRenderer)
public:
    enum class TKind { Plan, Available, RowName };
    TResourceCellRenderer(TfrmResourceList& form, TKind kind);
    std::string GetAsStringAndSubscribe(TKernElement* element, int32_t representation, const std::string& expression,
                                        TKernSubscriber* subscriber) override;
    void SetAsString(TKernElement* element, const std::string& value, int32_t representation,
                     const std::string& expression) override;
    bool ValidateCharacter(TKernElement* element, char32_t character, int32_t representation,
                           const std::string& expression) override;
    bool ValidateString(TKernElement* element, const std::string& value, int32_t representation,
                        const std::string& expression) override;
    bool DefaultMayModify(TKernElement* element, int32_t representation, const std::string& expression,
                          TKernSubscriber* subscriber) override;

private:
    TKernAsStringRenderer* Minutes() const;
    TfrmResourceList& form_;
    TKind kind_;
};

class TfrmResourceList : public TProvidedFrm<TfrmQorKernGridList> {
    KERN_CLASS(TfrmResourceList, TProvidedForm)
public:
    TfrmResourceList();
    ~TfrmResourceList() override;

    // ---- components
    QWidget* pnlTop;
    QComboBox* cmbIntervall;
    TXonKernDatePickerEdit* dtpStart;
    TXonKernDatePickerEdit* dtpEnd;
    TXonKernDatePickerEdit* dtpStichdatum;
    QToolButton* btnPrev;
    QToolButton* btnNext;
    QSplitter* splSubDetail;
    QWidget* pnlSubDetail;
    QLabel* lblSubDetail;
    QWidget* pnlSubForm;
    QMenu* popResource;
    QAction* mnuAddRow;
    QAction* mnuRemoveRow;
    QAction* mnuSetValues;
    TResourceCellRenderer rndPlanMinuten{*this, TResourceCellRenderer::TKind::Plan};
    TResourceCellRenderer rndMinuten{*this, TResourceCellRenderer::TKind::Available};
    TResourceCellRenderer rndResourceList{*this, TResourceCellRenderer::TKind::RowName};
    TxonKernPlaceableQueue queColumns;
    TxonKernPlaceableQueue queTop;
    TxonKernPlaceableQueue queSubDetail;

    TResourceContainer* GetResourceContainer();
    // The interval column of a row that a column expression reads; nullptr
    // for none.
    static TResourceSpalte* ColumnOf(TKernElement* row, const std::string& expression);
    // Whether rows show in bold: project rows of a grid of phases.
    bool IsBoldRow(TKernElement* row);
    // The header over the grid column (empty outside the interval groups).
    std::string HeaderOf(int column);
    // Whether the header of the column runs on into the next.
    bool JoinsNext(int column);
    // Sets the menu's items for the row (nullptr: none) and remembers it.
    void PreparePopup(TKernObject* row);
    // The sub-detail's hosted grid; nullptr until first shown.
    TfrmResourceList* SubForm() const { return subForm_.get(); }
    TSharedColumnRenderers& SharedRenderers() { return shared_; }
    // How often the columns were built (diagnostics).
    int ColumnBuilds = 0;
    // A form that is itself the sub-detail of another.
    bool IsSubDetail = false;

    // ---- handlers
    void btnPrevClick();
    void btnNextClick();
    void cmbIntervallChange();
    void mnuAddRowClick();
    void mnuRemoveRowClick();
    void mnuSetValuesClick();

    // The object chosen to become a row (the object pop-up, sorted), and
    // the plan-value dialog: tests replace them.
    using TChooseRow = std::function<TKernObject*(const std::string& expression)>;
    using TSetValues = std::function<int(TResourceZeile* row, QWidget* owner)>;
    static TChooseRow& ChooseRow();
    static TSetValues& SetValues();

    // ---- TfrmQorKernGridList
    void SetRootObject(TKernObject* container) override;
    void OpenObject(TKernObject* object) override;
    void CreateGridDef() override {}
    void DeleteGridDef() override;
    void RestoreDesignColumns() override {}

protected:
    std::vector<TDesignColumn> DesignColumns() override;
    void ColumnsShown() override;
    void showEvent(QShowEvent* event) override;

private:
    void queColumnsMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void queTopMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void queSubDetailMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void DrawHeader(int column, const TKernRect& rect, ICanvas& canvas);
    void ColumnWidthsChanged();
    int GroupIndexOf(int column);

    TSharedColumnRenderers shared_;
    // Colour expression and tab stop of the columns, by expression.
    std::map<std::string, std::pair<std::string, bool>> columnExtras_;
    std::map<std::string, std::string> templateOf_;
    TKernObject* popupRow_ = nullptr;
    std::unique_ptr<TfrmResourceList> subForm_;
    TResourceContainer* subContainer_ = nullptr;
    bool syncingTop_ = false;
};

TFormClass ResourceListFormClass();

}  // namespace kalmor
