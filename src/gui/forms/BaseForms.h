#pragma once
// The bases of the desktop's windows.
// - TfrmBase: every window. Made through Create (or CreateWithOwnerWindow):
//   the constructors run, then FormCreate (the program's icon, the log line
//   "%s.FormCreate, name=%s." with class and object name, debug, category
//   "forms"), then the post-create message is posted to the form; when it
//   arrives, from the event loop, PostCreate runs: once, after the creator
//   set the form up. A form destroyed before the message arrives never runs
//   it. Closing logs "%s.FormClose, name=%s.", destroying
//   "%s.FormDestroy, name=%s.". CreateWithOwnerWindow keeps a window that
//   the shown form stays above.
// - TfrmObjectBase: every window that shows business objects. Its virtual
//   queries are how the explorer, the commands and the context menus ask any
//   object form for its root, current and selected objects, its embedded
//   form and its context objects; it drops dragged objects (the GUI
//   handler's, binding/KernGUIHandler.h) onto folders, link containers and
//   entries by the rules of app/ObjectDrop.h: a refused drop shows
//   msgOrdnerDrop, a drop onto an entry offers the fitting link roles in the
//   pop-up popDragDropLinks above its separator and "Abbrechen" (a further
//   drop replaces them).
// - TdlgBase: the OK/Cancel dialog (pnlBottom with btnOK and btnCancel).
// - TfrmQor, TfrmQorDialog: lighter bases for plain windows and dialogs
//   (the program's icon; a dialog border centred on its owner).
// - TfmeQor: the base of the settings frames hosted in a form panel.
// Main thread only; a form is never freed inside its own close handler.
#include <QDialog>
#include <QFrame>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/AbstractGui.h"
#include "gui/dialogs/MessageDialogs.h"

class QMenu;
class QAction;
class QPushButton;

namespace kalmor {

class TCmdMakeLink;
class TKernElement;
class TKernObject;
class TKernSubscriber;
class TKernGridView;

// The private event a form posts to itself when it is made.
inline constexpr int kPostCreateEvent = 1024 + 50;

class TfrmBase : public QDialog {
public:
    template <class F, class... A>
    static F* Create(A&&... arguments) {
        auto* form = new F(std::forward<A>(arguments)...);
        form->AfterConstruction();
        return form;
    }
    // As Create; the shown form stays above the owner window.
    template <class F, class... A>
    static F* CreateWithOwnerWindow(WindowHandle ownerWindow, A&&... arguments) {
        auto* form = new F(std::forward<A>(arguments)...);
        form->ownerWindow_ = ownerWindow;
        form->AfterConstruction();
        return form;
    }
    ~TfrmBase() override;

    // Runs once after construction, from the event loop.
    virtual void PostCreate() {}
    virtual void FocusFirstControl() {}

    // The form's class name (without namespaces), as the log lines give it.
    const std::string& FormClassName() const { return className_; }
    WindowHandle OwnerWindow() const { return ownerWindow_; }

    // The outermost widget of the control's parent chain when it is a form;
    // nullptr otherwise (a form docked in another gets that one).
    static TfrmBase* GetTopLevelForm(QWidget* control);

protected:
    explicit TfrmBase(QWidget* owner = nullptr);
    // Called by Create after the constructors; an override calls the base.
    virtual void FormCreate();
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void AfterConstruction();

    std::string className_;
    WindowHandle ownerWindow_;
};

class TfrmObjectBase : public TfrmBase {
public:
    ~TfrmObjectBase() override;

    using TObjects = std::vector<TKernObject*>;

    virtual TKernElement* GetDropTarget(QWidget* control, QPoint position);
    virtual void SetRootObject(TKernObject*) {}
    virtual TKernObject* GetRootObject() { return nullptr; }
    virtual bool GetHandlesEnabled() { return false; }
    virtual void SetHandlesEnabled(bool) {}
    virtual TfrmBase* GetSubForm(TKernSubscriber* = nullptr) { return nullptr; }
    virtual void StartQuickSearch(QObject*) {}
    // The base: the root object.
    virtual TKernElement* GetCurrentObject(TKernSubscriber* subscriber = nullptr, bool resubscribe = false);
    virtual TKernElement* GetObjectAt(QWidget*, QPoint) { return nullptr; }
    // The object of the object grid's cell under a position of its viewport:
    // none on a fixed row, below the last row or on a row without data (the
    // empty row of an empty list, the new row); else the element the cell
    // follows when it is an object. List forms answer GetObjectAt with it.
    static TKernObject* GetGridObjectAt(TKernGridView& grid, QPoint position);
    virtual void GetSelectedObjects(QWidget*, TObjects&) {}
    // The base adds the root object unless it is none or already the last.
    virtual void AddContextObjects(TObjects& list, TKernSubscriber* subscriber);

    // The form's context objects, then those of every enclosing object form,
    // innermost first (the list is the form's, reused by every call).
    const TObjects& GetContextObjects(TKernSubscriber* subscriber = nullptr);
    // The context objects with the object at the position in front.
    const TObjects& GetContextObjectsAt(QWidget* control, QPoint position);
    // The context objects with the current object in front.
    const TObjects& GetCurrentContextObjects(TKernSubscriber* subscriber = nullptr);
    // Follows GetSubForm while it answers an object form.
    static TfrmObjectBase* GetInnermostSubForm(TfrmObjectBase* form, TKernSubscriber* subscriber = nullptr);

    // Whether dragged objects may be dropped at the position of the control.
    bool DoDragOver(QWidget* sender, QPoint position);
    void DoDragDrop(QWidget* sender, QPoint position);
    // Links every dragged object through the item's prepared command.
    void OnClickMenuItemDragDropLink(QAction* item);

    QMenu& DropMenu() const { return *popDragDropLinks_; }
    TxonMessageDlg msgOrdnerDrop;

protected:
    explicit TfrmObjectBase(QWidget* owner = nullptr);
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void RemoveLinkItems();

    TObjects dragList_;
    TObjects contextList_;
    TObjects currentContextList_;
    QMenu* popDragDropLinks_;
    std::vector<std::pair<QAction*, std::unique_ptr<TCmdMakeLink>>> linkItems_;
};

class TdlgBase : public TfrmBase {
public:
    // The panel above the buttons, for the dialog's own controls.
    QWidget& Client() const { return *client_; }
    QPushButton& OkButton() const { return *ok_; }
    QPushButton& CancelButton() const { return *cancel_; }

protected:
    explicit TdlgBase(QWidget* owner = nullptr);

private:
    QWidget* client_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

class TfrmQor : public QDialog {
public:
    explicit TfrmQor(QWidget* owner = nullptr);
};

class TfrmQorDialog : public TfrmQor {
public:
    explicit TfrmQorDialog(QWidget* owner = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};

class TfmeQor : public QFrame {
public:
    explicit TfmeQor(QWidget* parent = nullptr);
};

}  // namespace kalmor
