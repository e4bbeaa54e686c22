#pragma once
// The common base of the office add-in dialogs "DocumentImport" and
// "PrepareEmail": on the tab "Suchen" a search for projects or addresses
// (AddinRules.h), on the tab "Auswählen" a tree of the entries related to
// the chosen ones (the logged-in user, the chosen entries, the projects
// used in the last twelve months, the customer projects and the link
// roles), and at the right the selection list that the derived dialog
// answers to its caller. The panel pnlDatei takes the derived dialog's file
// controls; it shows only without a document store extension.
#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/GridDefColumns.h"
#include "binding/KernStringPack.h"
#include "binding/xonKernHandles.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace kalmor {

class TKernObject;
class TKernObjectGrid;
class TKernObjectList;
class TKernSystem;
class Variant;

// How the add-in dialogs run modally: remember the foreground window, run
// the dialog, bring that window back (also on an error); answers the
// dialog's result. Tests set the runner that answers in place of the user.
std::function<int(QDialog& dialog)>& AddinDialogRunner();
int RunAddinDialog(QDialog& dialog);
// The "resultlist" answer of the entries: the list's automation interface
// when the automation adapters are there (keeper holds the list until the
// dialog's next run), else the entries' ids as comma text.
Variant AddinResultList(TKernSystem* system, const std::vector<TKernObject*>& entries,
                        std::unique_ptr<TKernObjectList>& keeper);
// The system of the logged-in user; raises when nobody is logged in.
TKernSystem* AddinSystem();
// The text of the expression on the object as the shared renderers show it:
// "####" when the logged-in user may not read it; an entry's own text
// ("self") translated.
std::string AddinShownText(TKernObject* object, const std::string& expression = "self");

// A column of a search grid: caption, expression, width in pixels.
struct TAddinColumn {
    const char* Caption;
    const char* Expression;
    int Width;
};

// The renderers of the search grids: the shared first-column renderer and,
// for the other columns, the read-checked texts of the shared renderers.
class TAddinGridRenderers {
public:
    TAddinGridRenderers();
    TKernAsStringRenderer* First();
    TKernAsStringRenderer* Text() { return &text_; }

private:
    TSharedColumnRenderers shared_;
    TKernAsStringRenderer text_;
};
// A read-only object grid of the columns over the renderers (which outlive
// it), without added rows, drag or drop; unbound.
TKernObjectGrid* AddinSearchGrid(const char* name, const std::vector<TAddinColumn>& columns,
                                 TAddinGridRenderers& renderers);
// Makes the list the value of the handle (rooted on the system) and takes it
// anew after it was filled in place.
void ShowAddinList(TxonListHandle& handle, TKernSystem* system, TKernObjectList* list);

class TdlgAddinBase : public QDialog {
public:
    TdlgAddinBase(TKernSystem* system, QWidget* owner = nullptr);
    ~TdlgAddinBase() override;

    // The entry under the cursor: the current search row on "Suchen", the
    // selected tree node's entry on "Auswählen"; nullptr unless it is a user
    // entry.
    TKernObject* CurrentEntry() const;
    // Adds the selectable objects of the comma text of ids to the selection
    // and the preselection.
    void PreselectIds(const std::string& ids);
    std::string PreferredDocumentPath() const;
    const std::vector<TKernObject*>& Selection() const { return selection_; }
    void AddToSelection(TKernObject* entry);
    void RemoveFromSelection(TKernObject* entry);
    void SetSenderEmail(const std::string& email);
    const std::vector<TKernObject*>& UsedProjectList() const { return usedProjects_; }
    // Chooses "Projekte" or "Adressen" and binds its grid.
    void SetSearchProjects(bool projects);

    void btnSearchClick();
    virtual void btnSelectClick();
    void btnDeselectClick();
    virtual void btnOKClick();

    // How information is shown: caption and text (tests answer here).
    std::function<void(const std::string& caption, const std::string& text)> ShowInfo;

    QTabWidget* PageControl;
    QLineEdit* edtSearch;
    QPushButton* btnSearch;
    QRadioButton* rdoProjekte;
    QRadioButton* rdoAdressen;
    QCheckBox* chkInaktive;
    TKernObjectGrid* grdProjekte;
    TKernObjectGrid* grdAdressen;
    // The search result, the list both grids show.
    TxonListHandle hdlSQL;
    QTreeWidget* TreeView;
    QPushButton* btnSelect;
    QPushButton* btnDeselect;
    QLabel* lblAuswahl;
    QListWidget* lstSelected;
    QMenu* popRemove;
    QWidget* pnlRight;
    QVBoxLayout* pnlRightLayout;
    QWidget* pnlDatei;
    QVBoxLayout* pnlDateiLayout;
    QCheckBox* chkOpenActivity;
    QPushButton* btnOK;
    QPushButton* btnAbbrechen;

protected:
    // After every change of the selection (the tree is rebuilt before).
    virtual void SelectionChanged() {}
    // Whether the selection list box shows the entry.
    virtual bool ListShows(TKernObject* entry) const;
    // A key in the tree on its current entry (default: the space key adds).
    virtual void TreeKey(int key);
    // The space key in a search grid on its current row.
    virtual void GridSpace() { btnSelectClick(); }
    bool eventFilter(QObject* watched, QEvent* event) override;
    TKernSystem* System() const { return system_; }
    TKernObject* SelectedListEntry() const;

private:
    void BuildTree();
    void FillEntryNode(QTreeWidgetItem* item);
    void BindGrid();
    void Changed();

    TKernSystem* system_;
    std::vector<TKernObject*> selection_;
    std::vector<TKernObject*> preselection_;
    std::vector<TKernObject*> treeRoot_;
    std::vector<TKernObject*> usedProjects_;
    std::unique_ptr<TKernObjectList> usedList_;
    std::unique_ptr<TKernObjectList> result_;
    std::string senderEmail_;
    TAddinGridRenderers renderers_;
};

}  // namespace kalmor
