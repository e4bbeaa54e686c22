#pragma once
// What the explorer window offers the user to do: its main menu, its tool
// bar, the context menu of the navigation and of docked list forms, and the
// three command lists through which the business commands reach them
// (app/xonCommands.h):
// - cmlMain follows the window's selection and holds the creation proxies
//   ("CmdCreateObject_<class>"), the properties, own-window, system-edit,
//   delete and accounting proxies; cmlDetail holds the delete proxy of the
//   docked form's current object (the tool bar's "Löschen"); cmlPopups has
//   no handle: the context menu hands it explicit objects.
// - The before-execute handlers do the work of the ids without a command
//   class (own window, properties, system edit, the SQL folder dialog, the
//   balance carry-over, the payroll exports, internal billing) and ask
//   before a deletion: an entry in a folder offers "&Referenz entfernen"
//   and "Eintrag &löschen", in a link container what its role admits
//   (reference removal when the link may be destroyed, deletion when the
//   role can create targets); with neither the command does not run.
// - The menus "&Eintrag", "Dr&ucken", "&Optionen", "&Bearbeiten",
//   "&Fenster", "&?" and the context menu are filled when they open:
//   creation commands under "Neu", the object's other commands, the script
//   entries that apply to the object (right 18 "Ausführen"), the reports of
//   the report manager that apply, sorted by group, order and name, with a
//   separator where the group changes. "Debug Log..." and "System Edit..."
//   show only while Ctrl is held; administrator items only for users with
//   right 6.
// - "Neu:" creates an object of the selected entry's class (for a project
//   phase in the context of the phase's project); the change of user runs
//   the login loop and re-roots the window.
//
// The window is reached through IExplorerHost, which TfrmExplorer
// implements; windows of other parts (evaluation, settings, language,
// extensions, script editors, about) are opened through TExplorerOpeners,
// and an item whose opener is not set stays hidden.
// Main thread only.
#include <QKeySequence>
#include <QObject>
#include <QPoint>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/xonCommands.h"
#include "gui/dialogs/MessageDialogs.h"

class QAction;
class QIcon;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

namespace kalmor {

class TBericht;
class TCommand;
class TKernElementHandle;
class TKernObject;
class TKernObjectList;
class TKernSubscriber;
class TScriptEintrag;
class TfrmObjectBase;
class TUserEintrag;

// What the menus need of the explorer window.
class IExplorerHost {
public:
    virtual ~IExplorerHost() = default;
    // The window itself: the owner of the dialogs, the form asked for
    // context objects.
    virtual TfrmObjectBase& ExplorerForm() = 0;
    virtual bool IsMainWindow() = 0;
    // The selection of the navigation (cmlMain follows it) and the current
    // object of the docked form (cmlDetail follows it).
    virtual TKernElementHandle& SelectedHandle() = 0;
    virtual TKernElementHandle& DetailObjectHandle() = 0;
    // The selected object, none when the selection is no object.
    virtual TKernObject* SelectedEntry() = 0;
    // The context objects of the innermost docked object form.
    virtual std::vector<TKernObject*> DetailContextObjects(TKernSubscriber* subscriber) = 0;
    virtual bool IsNavigationShown() = 0;
    virtual bool IsShortcutBarMode() = 0;
    // The actions "als Baum" and "als Outlookbar".
    virtual void ViewAsTree() = 0;
    virtual void ViewAsShortcutBar() = 0;
    // The navigation history (none when the window has none).
    virtual QAction* HistoryAction(bool next) = 0;
    // The window's actions of the two views; none: the menus make their own
    // over ViewAsTree and ViewAsShortcutBar.
    virtual QAction* ViewAction(bool tree) = 0;
    // A further window for the object.
    virtual void OpenFurtherWindow(TKernObject* object) = 0;
    // The object becomes the window's root and the docked form gets the
    // focus.
    virtual void MakeRootAndFocus(TKernObject* object) = 0;
    // Attaches the close subscriber to the root handle again.
    virtual void AttachCloseSubscriber() = 0;
    // Roots the window on the logged-in user's root entries.
    virtual void RootOnUser() = 0;
    virtual void ShowUserStartContainer() = 0;
    virtual void QuickSearch() = 0;
    // Closes the window ("Fenster Schliessen", "Be&enden").
    virtual void CloseWindow() = 0;
    // What the docked form selects (a list's rows, a calendar's events) when
    // there are several (the delete button then acts on all of them); empty
    // otherwise.
    virtual std::vector<TKernObject*> DetailSelection() { return {}; }
    // A line of the window's status bar (after a save, after a delete).
    virtual void ShowStatus(const std::string& text) { (void)text; }
    // The window's delete of the docked form's current object (the tool
    // bar's "Löschen"), for a docked form that keeps the key for itself.
    virtual void DeleteDetail() {}
    // The window's context menu for the objects of a control of a docked
    // form at a position of the control.
    virtual void PopupObjectMenu(QWidget* control, QPoint position) {
        (void)control;
        (void)position;
    }
};

// Openers of windows that other parts of the desktop build; each gets the
// explorer window as owner. An item whose opener is empty is hidden.
struct TExplorerOpeners {
    std::function<void(QWidget*)> Evaluation;        // "Bench&marking..."
    std::function<void(QWidget*)> SystemProperties;  // "Systemeinstellungen..."
    std::function<void(QWidget*)> Language;          // "Sprache ändern..."
    std::function<void(QWidget*)> Conflicts;         // "Konfliktsuche..."
    std::function<void(QWidget*)> Extensions;        // "Extensions..."
    std::function<void(QWidget*)> ScriptEditor;      // "VB Script Editor..."
    std::function<void(QWidget*)> PythonEditor;      // "Python Script Editor...."
    std::function<void(QWidget*)> About;             // "Über %s..."
    // The dialog of the incomplete entries before a change of user (modal
    // result: Yes = mrYes); empty: a confirmation listing them.
    std::function<int(QWidget*)> ConfirmDeleteInvalidObjects;
    // The login loop of a change of user; empty: the main data module's.
    std::function<bool()> LoginLoop;
    // The picture of an index of the program's image list; empty: drawn
    // letters.
    std::function<QIcon(int index)> Icon;
    // Chooses a report template for the object.
    std::function<void(TKernObject*, QWidget*)> PrintTemplate;
};
TExplorerOpeners& ExplorerOpeners();

// Whether the Ctrl key (with the left Shift: both) is held; the keyboard's
// state unless a test put another in.
std::function<Qt::KeyboardModifiers()>& HeldModifiers();

class TExplorerCommands : public QObject {
public:
    // Fills the window's menu bar and tool bar when given (a tool bar that
    // already holds the history and the views gets only the commands), else
    // makes its own.
    explicit TExplorerCommands(IExplorerHost& host, QMenuBar* menuBar = nullptr, QToolBar* toolBar = nullptr);
    ~TExplorerCommands() override;

    // The three command lists.
    TCmdProxyList cmlMain;
    TCmdProxyList cmlDetail;
    TCmdProxyList cmlPopups;

    // The menu bar, the tool bar and the context menu, for the window to
    // place (not owned by the window until it places them).
    QMenuBar& MenuBar() const { return *menuBar_; }
    QToolBar& ToolBar() const { return *toolBar_; }
    QMenu& ContextMenu() const { return *popExplorerContext_; }
    // A menu or an item by its object name ("itmEintrag", "itmNeuThis",
    // "itmLogviewer", ...); nullptr when none.
    QMenu* Menu(const std::string& name) const;
    QAction* Item(const std::string& name) const;
    // The proxy's action in the tool bar or menus (made on first use).
    QAction* ActionOf(TCmdProxy* proxy);

    // Menu visibility by rights (on show, on a change of view and of user).
    void UpdateMenus();
    // The context menu of a control at a position of it: filled, not shown.
    void PreparePopup(QWidget* control, QPoint position);
    void PopupAt(QWidget* control, QPoint position);
    // Filling of the menus, as when they open.
    void FillEintragMenu();
    void FillDruckenMenu();
    void FillOptionenMenu();
    void FillBearbeitenMenu();
    void FillFensterMenu();
    void FillHelpMenu();

    // The items a report list gives for the object: appended to the menu,
    // or before the item.
    void AddReportItems(TKernObject* object, QMenu& menu, QAction* before);
    // The script entries that apply to the object and that the user may
    // run, in the order of the scripts.
    static std::vector<TScriptEintrag*> ScriptsFor(TKernObject* object);
    void RunScript(TScriptEintrag* script);

    // "Neu:" (Ctrl+N).
    void NewOfSelectedClass();
    // After the window showed an object: "Neu:" is offered, as "Neu: <the
    // class's display name>", for an entry of a class the user may create.
    void UpdateNeuThis(TKernObject* object);
    // "&Benutzer wechseln...".
    void ChangeUser();
    // True when nobody runs a service timer or the user let it be stopped.
    bool StopRunningTimer();
    // The delete confirmation before CmdDeleteObject; true: run.
    bool ConfirmDelete(TCmdProxy* proxy, TCommand* command);
    // The delete button, Ctrl+D and Delete: the detail object, or the rows
    // selected in the docked list.
    void DeleteDetail();
    // A delete proxy run; the status bar tells what it did.
    void RunDelete(TCmdProxy* proxy);
    // What the window's creation commands do after running.
    std::function<void(TCommand*)> CmdNewAfterDoIt;
    void DefaultCmdNewAfterDoIt(TCommand* command);

    TKernObject* PrintObject() const { return printObject_; }
    TKernObject* ScriptObject() const { return scriptObject_; }

    TxonMessageDlg msgDeleteConfirm;
    TxonMessageDlg msgDeleteMultiConfirm;
    TxonMessageDlg msgDeleteRefConfirm;
    TxonMessageDlg msgMultiDeleteRefConfirm;
    TxonCustomDlg msgDeleteRefOrObject;
    TxonCustomDlg msgDeleteMultiRefOrObject;
    TxonMessageDlg dlgNotValid;
    TxonMessageDlg msgStopTimer;

private:
    void BuildMainMenu();
    void BuildProxies();
    void BuildToolBar();
    void WireLists();
    QAction* AddItem(QMenu& menu, const char* name, const std::string& caption, std::function<void()> onClick,
                     const QKeySequence& shortcut = QKeySequence());
    QMenu* AddMenu(QMenu* parent, const char* name, const std::string& caption);
    void Run(const std::function<void()>& step);
    void RunProxy(TCmdProxy* proxy);
    // Places the model's items into the Qt menu (before the action, else at
    // the end).
    void PlaceItems(QMenu& menu, const TMenuItem& model, QAction* before);
    void ClearAdded(QMenu& menu);
    void CleanUpMenuCommands();
    void CommandsOf(TCmdProxyList& list, TKernObject* object, int category, bool keepExisting,
                    const TContextList& context, QMenu& menu, QAction* before);
    void AddScriptItems(TKernObject* object, QMenu& menu, QAction* before, bool reverseAtAnchor);
    void SetCtrlItems(QMenu& menu);
    bool IsAdministrator() const;
    TKernObjectList& Selection();

    IExplorerHost& host_;
    QMenuBar* menuBar_;
    QToolBar* toolBar_;
    QMenu* popExplorerContext_;
    // What the last delete confirmation let run: how many entries, and
    // whether only their references go.
    struct TConfirmed {
        int Count = 0;
        bool RemoveOnly = false;
    } confirmed_;
    std::map<std::string, QMenu*> menus_;
    std::map<std::string, QAction*> items_;
    std::map<TCmdProxy*, QAction*> proxyActions_;
    std::vector<std::unique_ptr<TMenuItem>> models_;
    std::unique_ptr<TKernObjectList> selection_;
    TKernObject* printObject_ = nullptr;
    TKernObject* scriptObject_ = nullptr;
};

// "&Hilfethemen...": opens the help address with the desktop's opener when
// it is an http or https address; false (nothing opened) otherwise.
bool OpenHelpAddress(const std::string& address);

// The caption of a proxy whose id carries a class after "_": the class's
// caption for new objects, translated; the class name when it has none.
std::string NewObjectCaption(const std::string& commandId);

}  // namespace kalmor
