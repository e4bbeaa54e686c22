#pragma once
// The explorer: the desktop's main window and the window of every further
// object window ("in eigenem Fenster zeigen").
//
// On the left the navigation, the object tree (TreeView) or the shortcut
// bar (OutlookBar), both over the same node descriptions: the current user
// (main window only), then the window's root (the user's root entries, or
// the object of a further window); a folder shows its subfolders and its
// entries, an entry its link containers, a container its entries. On the
// right pnlDetail docks the form of the selected object, which the form
// provider answers (binding/FormProvider.h, app/dbmQorU.h MainFormProvider;
// gui/forms/frmQorKernSingle.h registers the default forms): a container
// always gets a fresh form, another object keeps the docked form of the same
// class and only receives the new root; without right 20 the panel stays
// empty. An SQL folder opens its search dialog when it has ShowDialog (not
// when reached as a search result), else it is refreshed.
//
// Above them the menu bar, which the menus fill (InstallMenus: the one
// place where the menus and the tool bar's commands are installed), the
// tool bar with the history and the two views, and the search field
// (gui/controls/SearchPanel.h; F6 goes there when it is shown, else the key
// goes to the docked form).
//
// hdlDetailForm follows the selection (the object when it gets a form) and
// hdlDetailObject the current object of the innermost docked object form:
// it asks through GetSubForm with its subscriber, so a new selection, a new
// docked form (AfterShowForm), a page change of a single-object form and a
// new current row of a list form each derive it again.
//
// The caption: "%s %s(%s)%s: %s" with the application title, the instance
// name and a blank, the logged-in user's name, " SUPER " in super-user
// mode, and the selected object's kind and name ("####" when it may not be
// read); a further window shows only the kind and name. The position is
// stored per user in FormPosMain as "%d,%d,%d,%d,%d" (left, top, width,
// height, navigation width) when the main window closes.
//
// Closing: pending edits are applied; an incomplete new entry of the user
// asks dlgNotValid and is deleted on Yes; the main window asks msgExitOK
// ("Wollen Sie %s wirklich beenden ?"), the running timer's stop and the
// deletion of the session's incomplete entries; only when closing goes
// ahead are the position and the pending changes saved. Main thread only.
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "binding/KernCaptionController.h"
#include "binding/KernHandles.h"
#include "binding/KernStringPack.h"
#include "binding/xonKernHandles.h"
#include "gui/forms/BaseForms.h"
#include "gui/forms/ExplorerCommands.h"

class QMenuBar;
class QSplitter;
class QStatusBar;
class QToolBar;
class QAction;

namespace kalmor {

class TFormPanel;
class TKernCaptionTarget;
class TKernTreeNode;
class TProjektbearbeiter;
class TSearchPanel;
class TSqlOrdner;
class TUserEintrag;
class TxonKernShortCutBarWidget;
class TxonKernTreeWidget;

class TfrmExplorer : public TfrmObjectBase, public IExplorerHost {
public:
    // isMain: the main window (the program's one), else a further window.
    explicit TfrmExplorer(bool isMain, QWidget* owner = nullptr);
    ~TfrmExplorer() override;

    // A further window on the object (not shown); nullptr for none or
    // without right 20 on a business object.
    static TfrmExplorer* CreateExplorerFor(TKernObject* object);
    static TfrmExplorer* ShowExplorerFor(TKernObject* object);

    // ---- components
    QMenuBar* MainMenu1;
    QWidget* pnlTop;
    QToolBar* ToolBar1;
    TSearchPanel* pnlSearch;
    QSplitter* MainPanel;
    QWidget* pnlMaster;
    TxonKernTreeWidget* TreeView;
    TxonKernShortCutBarWidget* OutlookBar;
    TFormPanel* pnlDetail;
    // A line on what the last save or delete did.
    QStatusBar* StatusBar;
    QAction* actHistoryPrev;
    QAction* actHistoryNext;
    QAction* actBrowserTree;
    QAction* actBrowserOutlook;
    TKernExpressionHandle Expressionhandle;
    TKernExpressionHandle hdlTreeViewSelected;
    // The selected object when the user holds right 20 on it, else none:
    // it changes whenever another object gets a form, and GetSubForm
    // subscribes its subscriber to it for re-subscription.
    TxonExpressionHandle hdlDetailForm;
    // The current object of the innermost docked object form (none without
    // one), following what that form and the forms around it answer to the
    // subscriber; the delete button acts on it.
    TxonExpressionHandle hdlDetailObject;
    TKernAsStringRenderer rndCaptionController;
    TKernCaptionController ExplorerCaptioncontroller;
    // A further window closes when its object is deleted.
    TKernPlaceableSubscriber FormCloseSubscriber;
    TxonMessageDlg msgExitOK;
    TxonMessageDlg dlgNotValid;

    // ---- state
    bool IsMain() const { return isMain_; }
    bool DetailVisible = true;
    bool NavigationVisible = true;
    bool ShortcutBarMode = false;
    bool TreeViewAllowed = false;
    bool SkipSqlFolderStep = false;

    // ---- operations
    void ShowObject(TKernObject* object);
    void SetDetailVisible(bool visible);
    void SetNavigationVisible(bool visible);
    void SetShortcutBarMode(bool on);
    void ApplyLayout();
    void RestoreWindowPos();
    void SaveWindowPos();
    void ShowStartContainer();
    void SelectInNavigation(TKernObject* object);
    void ShowSearchResult(TKernObject* object);
    void RebuildSearchMenu();
    TKernObject* GetSelectedEntry();
    // The navigation panel's width (the stored one while it is hidden).
    int NavigationPanelWidth() const { return navigationWidth_; }
    // The form docked in pnlDetail; nullptr for none.
    QWidget* DockedForm() const;
    // The caption's text part for the selected object ("" without one).
    static std::string CaptionText(TKernElement* element);
    // The main window's caption around that text.
    static std::string MainCaption(const std::string& text);
    // Whether the window may close now (FormCloseQuery); saves when it may.
    bool FormCloseQuery();
    // A key the window's controls left: answers whether it was handled.
    bool FormShortCut(QKeyEvent* key);

    // Where the menu bar and the tool bar's commands are installed: the
    // installer fills MainMenu1 and ToolBar1 of the window (the view
    // actions and the history are there before it runs). Set once for the
    // program; each new window runs it.
    using TMenuInstaller = std::function<void(TfrmExplorer& window)>;
    static void SetMenuInstaller(TMenuInstaller installer);
    void InstallMenus();
    // The menus, the tool bar's commands and the context menu of the
    // navigation (gui/forms/ExplorerCommands.h); the installer's when one is
    // set, else these.
    std::unique_ptr<TExplorerCommands> Commands;

    // ---- IExplorerHost
    TfrmObjectBase& ExplorerForm() override { return *this; }
    bool IsMainWindow() override { return isMain_; }
    TKernElementHandle& SelectedHandle() override { return hdlTreeViewSelected; }
    TKernElementHandle& DetailObjectHandle() override { return hdlDetailObject; }
    TKernObject* SelectedEntry() override { return GetSelectedEntry(); }
    std::vector<TKernObject*> DetailContextObjects(TKernSubscriber* subscriber) override;
    bool IsNavigationShown() override { return NavigationVisible; }
    bool IsShortcutBarMode() override { return ShortcutBarMode; }
    void ViewAsTree() override { actBrowserTree->trigger(); }
    void ViewAsShortcutBar() override { actBrowserOutlook->trigger(); }
    QAction* HistoryAction(bool next) override { return next ? actHistoryNext : actHistoryPrev; }
    QAction* ViewAction(bool tree) override { return tree ? actBrowserTree : actBrowserOutlook; }
    void OpenFurtherWindow(TKernObject* object) override { ShowExplorerFor(object); }
    void MakeRootAndFocus(TKernObject* object) override;
    void AttachCloseSubscriber() override {}
    void RootOnUser() override;
    void ShowUserStartContainer() override { ShowStartContainer(); }
    void QuickSearch() override { StartQuickSearch(nullptr); }
    void CloseWindow() override { close(); }
    std::vector<TKernObject*> DetailSelection() override;
    void ShowStatus(const std::string& text) override;
    void DeleteDetail() override {
        if (Commands) Commands->DeleteDetail();
    }
    void PopupObjectMenu(QWidget* control, QPoint position) override {
        if (Commands) Commands->PopupAt(control, position);
    }

    // What the window leaves to others: the screen's size for the position
    // (the primary screen's without it), the SQL folder dialog, the stop of
    // the running service timer, the question before deleting the session's
    // incomplete entries (Yes: true; the window of
    // gui/shell/frmDeleteInvalidObjects.h unless a test put another in).
    std::function<QSize()> ScreenSize;
    std::function<void(TSqlOrdner* folder)> OpenSqlFolderDialog;
    std::function<bool()> StopRunningTimer;
    std::function<bool()> ConfirmDeleteInvalidObjects;
    // After the main window closed (the desktop ends its message loop there,
    // also while further windows are open).
    std::function<void()> OnMainWindowClosed;

    // ---- TfrmObjectBase
    void SetRootObject(TKernObject* object) override;
    TKernObject* GetRootObject() override;
    TfrmBase* GetSubForm(TKernSubscriber* subscriber = nullptr) override;
    void StartQuickSearch(QObject* sender) override;
    TKernElement* GetObjectAt(QWidget* control, QPoint position) override;
    void AddContextObjects(TObjects& list, TKernSubscriber* subscriber) override;
    void FocusFirstControl() override;

protected:
    void FormCreate() override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Escape never closes the explorer; other keys: FormShortCut.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void DescribeNavigation();
    void TreeViewChange();
    void OutlookBarItemClick();
    void FocusTimer();
    void hdlDetailFormMakeKernCurrent(TKernElement* root, TKernIndirectElement* result, TKernSubscriber* subscriber,
                                      bool resubscribe);
    void hdlDetailObjectMakeKernCurrent(TKernIndirectElement* result, TKernSubscriber* subscriber, bool resubscribe);
    void pnlDetailAfterShowForm();
    // The docked list forms' grids open the context menu of the navigation.
    void ConnectDockedLists();
    // The width of the navigation area (panel and splitter, visible ones).
    int NavigationWidth() const;

    bool isMain_;
    bool shownOnce_ = false;
    bool forwarding_ = false;
    int navigationWidth_ = 220;
    int detailWidth_ = 0;
    std::unique_ptr<TKernCaptionTarget> captionTarget_;
};

}  // namespace kalmor
