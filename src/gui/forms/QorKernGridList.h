#pragma once
// The list form of the desktop: the entries of one container (a folder, a
// link container, a table of entries) as rows of the object grid, the base
// of the list forms of the business classes.
//
// Columns: a stored grid definition (TGridDef with its TGridColDef objects)
// of the container for the entry class in force decides them when there is
// one (binding/GridDefRules.h plans them: hidden members skipped, the last
// sort order wins, the summary, colours, fonts and renderers); otherwise the
// form's designed columns (DesignColumns, in code) are shown. A colour
// expression of a stored definition is evaluated with the user's read check.
// A user with the write right on the member "GRIDDEFS" of the object that
// holds the definitions sees btnColEdit and may move columns; his first
// resize or move stores a definition of the columns shown, one column
// definition per column after the fixed one. An empty title in the current
// language takes the translation of the German one, which is stored.
//
// Rows: the container's entries, with EntryClassFilter only those of that
// class and its subclasses. The new row creates an entry by the command that
// GetNewEntryClassName names; typing starts a quick search over the sort
// column. The grid edits its cells (gui/controls/KernGridEditing.h): the
// new row's first key creates the entry through GridNewAtEnd, its
// placeholders take their defaults from the container's entry class and the
// form's context; a column definition with the control "CMBZUSATZFELD" edits
// an additional field in a lookup combo, and a column definition or a
// designed column that names another control edits its cells in the
// form's control of that object name (a lookup combo or an edit with
// buttons). An activities list is refreshed
// every 60 s on the form's event loop while it is shown. Main thread only.
#include <QLineEdit>
#include <QToolButton>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "binding/KernHandles.h"
#include "binding/KernStringPack.h"
#include "binding/ToolkitServices.h"
#include "binding/xonKernCtrl.h"
#include "binding/xonKernHandles.h"
#include "app/GridDefColumns.h"
#include "gui/forms/BaseForms.h"
#include "kern/KernAttributes.h"
#include "kern/xonSortComparer.h"

namespace kalmor {

class TContainer;
class TEintrag;
class TGridDef;
class TGridColDef;
class TKernCombo;
class TKernGridCellEditing;
class TKernObjectGrid;
class TKernMember;
class TQtToolkit;
struct TGridColumnPlan;

// A timer on an event loop that fires while enabled.
class TLoopTimer {
public:
    ~TLoopTimer();
    std::chrono::milliseconds Interval{60000};
    std::function<void()> OnTimer;
    void SetEventLoop(IEventLoop* loop);
    bool GetEnabled() const { return enabled_; }
    void SetEnabled(bool enabled);

private:
    void Restart();
    IEventLoop* loop_ = nullptr;
    TTimerId id_ = 0;
    bool enabled_ = false;
};

// A column the list form shows without a grid definition.
struct TDesignColumn {
    std::string Expression;
    std::string Caption;
    int Width = 64;
    TKernAlignment Alignment = TKernAlignment::Left;
    bool Summed = false;
    TxonSortOrder Order = coNone;
    // A renderer as a grid definition names it ("dbmQOR.MinuteRenderer"),
    // or the renderer itself (which goes first).
    std::string RendererName;
    TKernRenderer* Renderer = nullptr;
    bool ReadOnly = false;
    // The object name of the form's control that edits the column's cells
    // (a lookup combo or an edit with buttons), as a column definition
    // names it; empty: the cells edit their text.
    std::string Control = {};
};

class TfrmQorKernGridList : public TfrmObjectBase {
public:
    explicit TfrmQorKernGridList(QWidget* owner = nullptr);
    ~TfrmQorKernGridList() override;

    // ---- components
    QWidget* MainPanel;
    TKernObjectGrid* theGrid;
    // The grid's cell editors and new row.
    TKernGridCellEditing* theGridEditing;
    QLineEdit* edtSearch;
    QWidget* pnlBottom;
    QWidget* tlbGridBottom;
    QToolButton* btnOpenDokpfad;
    QToolButton* btnExcelExport;
    QToolButton* btnColEdit;
    TKernExpressionHandle hdlContainer;
    TxonListHandle KernListHandle;
    TxonExpressionHandle hdlGridDef;
    TxonListHandle hdlGridCols;
    TxonKernPlaceableQueue queGridCols;
    TxonSortComparer ListComparer;
    TKernAsStringRenderer rndFirstColumn;
    TKernAsStringRenderer rndZusatzfeld;
    TLoopTimer tmrRefresh;

    // ---- state
    TBAString EntryClassFilter{nullptr};
    bool UpdatingColumns = false;
    bool UseGridDefs = true;
    bool MayEditGridDefs = false;
    bool DesignColumnsShown = true;

    // ---- operations of list forms
    // The id of the command that creates an entry on the new row.
    virtual std::string GetNewEntryClassName();
    virtual void OpenObject(TKernObject* object);
    virtual void CreateGridDef();
    virtual void DeleteGridDef();
    virtual void RestoreDesignColumns();

    // ---- TfrmObjectBase
    void FocusFirstControl() override;
    TKernElement* GetDropTarget(QWidget* control, QPoint position) override;
    void SetRootObject(TKernObject* container) override;
    TKernObject* GetRootObject() override;
    bool GetHandlesEnabled() override;
    void SetHandlesEnabled(bool enabled) override;
    void StartQuickSearch(QObject* sender) override;
    TKernElement* GetCurrentObject(TKernSubscriber* subscriber = nullptr, bool resubscribe = false) override;
    TKernElement* GetObjectAt(QWidget* control, QPoint position) override;
    void GetSelectedObjects(QWidget* control, TObjects& list) override;
    void AddContextObjects(TObjects& list, TKernSubscriber* subscriber) override;

    // Shows the entries of the class of that expression name (empty: all)
    // under the grid definition for it.
    void SetSearchText(const std::string& className);
    // The class of the entries shown: EntryClassFilter's, else the
    // container's entry class; nullptr for none.
    TKernClassRTInfo* GetEntryTypeInfo();
    TContainer* GetContainer();
    // The entry behind the root: the owner of a link container, the parent
    // folder of a folder.
    TEintrag* GetContainerOrdner();
    // The grid definition in force; nullptr for none.
    TGridDef* GridDefInForce();
    // The loop the refresh timer runs on (nullptr: the widget library's).
    void SetEventLoop(IEventLoop* loop);
    // The additional-field combo of a grid column; nullptr for none.
    TKernCombo* ZusatzfeldCombo(int column) const;

    // ---- handlers (the grid's and the edit's)
    // The new row's element: the entry the new-entry command created.
    TKernObject* GridNewAtEnd();
    // A default value of the new row's member from the context.
    void theGridGetDefaultValues(const std::string& expression, TKernMember* member);
    void theGridSetOrder(const std::string& expression, TxonSortOrder order);
    void theGridColWidthsChanged();
    void theGridColumnMoved(int fromIndex, int toIndex);
    void theGridDblClick();
    void tmrRefreshTimer();
    // rndZusatzfeld's text: the read-checked value ("####" when it may not
    // be read); a choice field's value picks an item of its field class's
    // comma list (none for null or outside the list).
    static std::string ZusatzfeldText(TKernElement* element, int32_t representation, const std::string& expression);

protected:
    // The designed columns after the fixed one.
    virtual std::vector<TDesignColumn> DesignColumns();
    // Runs once the designed columns or those of the definition in force
    // are shown.
    virtual void ColumnsShown() {}
    // A renderer of the form's own that a definition names without a module
    // (nullptr for none), and the name it is stored under (empty for none).
    virtual TKernAsStringRenderer* FindFormRenderer(const std::string& /*component*/) { return nullptr; }
    virtual std::string FormRendererName(TKernRenderer* /*renderer*/) { return {}; }
    void FormCreate() override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hdlGridDefMakeKernCurrent(TKernElement* root, TKernIndirectElement* result, TKernSubscriber* subscriber,
                                   bool resubscribe);
    void KernListHandleMakeKernCurrent(TKernElement* root, TKernSubscriber* subscriber,
                                       TKernIndirectElement* result, bool resubscribe);
    void queGridColsMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void RemoveHiddenColumns();
    // The definition in force builds the columns, or the designed ones show.
    void ShowColumnsInForce();
    bool MemberVisible(const std::string& expression);
    TClass EntryClass();
    // The column definitions of the definition in OrderIdx order.
    std::vector<TGridColDef*> OrderedColumnDefs(TGridDef* definition);
    // The renderer a definition names; nullptr for none.
    TKernAsStringRenderer* FindColumnRenderer(const std::string& owner, const std::string& component);
    std::string RendererNameOf(TKernRenderer* renderer);
    void PlaceSearchEdit(int column);
    // The lookup combo of an additional-field column (nothing when the
    // expression names no field or no field class serves the entry class).
    void AddZusatzfeldCombo(int column, const TGridColumnPlan& plan);
    // A lookup combo or an edit with buttons of the form, by its name.
    void AttachNamedControl(int column, const std::string& name);
    // Frees the additional-field combos and detaches the named controls.
    void RemoveZusatzfeldCombos();
    void edtSearchChange();
    void HideSearch();
    // Opens the column editor on the definition in force (made from the
    // columns shown when there is none).
    void btnColEditClick();
    // Exports the grid (the dialog of gui/dialogs/GridToExcelDialog.h), titled
    // with the window's title; errors are shown.
    void btnExcelExportClick();

    // Renderers of the main data module as grid columns use them, by name.
    TSharedColumnRenderers sharedRenderers_;
    int searchColumn_ = -1;
    std::unique_ptr<TQtToolkit> toolkit_;
    struct TZusatzfeldControl {
        TKernCombo* Combo;
        std::unique_ptr<TKernExpressionHandle> Lookup;
    };
    std::map<int, TZusatzfeldControl> zusatzfeldCombos_;
    std::vector<int> namedControlColumns_;
};

}  // namespace kalmor
