/*
 * Takes a form from construction to its logged end, gathers the business objects around it and
 * carries out drops onto it. AfterConstruction runs on the complete object, so the class name and
 * FormCreate are those of the final class. The context queries walk the parent chain and refill
 * member lists, so a returned reference changes with the next call. A drag asks DoDragOver for
 * permission and DoDragDrop for the effect; if roles are offered, dragList_ and linkItems_ hold
 * the pending drop until a menu item is clicked.
 */
#include "gui/forms/BaseForms.h"

#include <QAction>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWindow>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "app/ExceptionsGui.h"
#include "app/ObjectDrop.h"
#include "binding/KernGUIHandler.h"
#include "business/BusinessClasses.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonLoggerU.h"
#include "gui/controls/KernGridView.h"
#include "gui/platform/ProgramIcon.h"
#include "gui/platform/QtText.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"

namespace kalmor {

namespace {

std::string PlainClassName(const std::type_info& type) {
    int status = 0;
    // The buffer comes from malloc and must go back through std::free, which accepts the null of a
    // failed call. On failure the raw type name is used.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    // "kalmor::TfrmBase" has its colons at 6, so the name from 8 on, "TfrmBase", remains.
    const size_t colons = name.rfind("::");
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

void LogForm(const char* step, const std::string& className, const QObject& form) {
    LogDebug("forms", Format("%s.%s, name=%s.", {className, std::string(step), FromQString(form.objectName())}));
}

}  // namespace

// ------------------------------------------------------------------ TfrmBase

TfrmBase::TfrmBase(QWidget* owner) : QDialog(owner, Qt::Window) {}

TfrmBase::~TfrmBase() {
    // The stored name is needed because typeid would answer TfrmBase by now. It is empty, and
    // nothing is logged, when AfterConstruction never ran.
    if (!className_.empty()) LogForm("FormDestroy", className_, *this);
}

void TfrmBase::AfterConstruction() {
    // Inside the constructor of TfrmBase, typeid would still answer TfrmBase; here the derived
    // constructors are done.
    className_ = PlainClassName(typeid(*this));
    FormCreate();
    // Qt takes ownership of the event and deletes it after delivery, or together with the form if
    // that goes first.
    QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(kPostCreateEvent)));
}

void TfrmBase::FormCreate() {
    setWindowIcon(ProgramIcon());
    LogForm("FormCreate", className_, *this);
}

void TfrmBase::closeEvent(QCloseEvent* event) {
    LogForm("FormClose", className_, *this);
    QDialog::closeEvent(event);
}

void TfrmBase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The native window must exist before it can get a transient parent, so this waits for the
    // show. A form embedded in another is no window of its own and is left out.
    if (!ownerWindow_ || !windowHandle() || !isWindow()) return;
    // The owner is known only by its native id, so it is looked up among the windows of this
    // process. Without a match no transient parent is set.
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->winId() == static_cast<WId>(ownerWindow_.Value) && window != windowHandle())
            windowHandle()->setTransientParent(window);
}

bool TfrmBase::event(QEvent* event) {
    if (event->type() == static_cast<QEvent::Type>(kPostCreateEvent)) {
        PostCreate();
        return true;
    }
    return QDialog::event(event);
}

TfrmBase* TfrmBase::GetTopLevelForm(QWidget* control) {
    if (!control) return nullptr;
    // parentWidget() also leads from an owned window to its owner, so a control in an owned dialog
    // ends at the outermost owner, not at the dialog.
    QWidget* outer = control;
    while (outer->parentWidget()) outer = outer->parentWidget();
    return dynamic_cast<TfrmBase*>(outer);
}

// ------------------------------------------------------------ TfrmObjectBase

TfrmObjectBase::TfrmObjectBase(QWidget* owner) : TfrmBase(owner), msgOrdnerDrop(this), popDragDropLinks_(new QMenu(this)) {
    popDragDropLinks_->setObjectName("popDragDropLinks");
    // DoDragDrop finds this separator as the second action from the end. An action added behind
    // "Abbrechen" would break that.
    QAction* dash = popDragDropLinks_->addSeparator();
    dash->setObjectName("itmDDdash");
    QAction* cancel = popDragDropLinks_->addAction(ToQString(Translate("Abbrechen")));
    cancel->setObjectName("itmDDCancel");
    msgOrdnerDrop.Message = kFolderRefusesDrop;
    msgOrdnerDrop.DlgType = TMsgDlgType::mtInformation;
    msgOrdnerDrop.Buttons = {TMsgDlgBtn::mbOK};
    setAcceptDrops(true);
}

TfrmObjectBase::~TfrmObjectBase() {
    dragList_.clear();
    contextList_.clear();
    currentContextList_.clear();
    // The menu is a child of the form and dies only in the QObject destructor, so its items can
    // still be removed here.
    RemoveLinkItems();
}

void TfrmObjectBase::showEvent(QShowEvent* event) {
    TfrmBase::showEvent(event);
    LogFormEvent("Form.DoShow", FormClassName(), GetRootObject());
}

TKernObject* TfrmObjectBase::GetGridObjectAt(TKernGridView& grid, QPoint position) {
    // The title and fixed rows lie outside the viewport, so that no index
    // answers them; neither below the last row.
    const QModelIndex index = grid.indexAt(position);
    if (!index.isValid()) return nullptr;
    TxonKernGrid& rules = grid.Grid();
    // A row without a follower behind it stops here, before GetCellFollower is asked for it.
    if (index.row() >= rules.RowFollowerCount()) return nullptr;
    TKernFollower* cell = rules.GetCellFollower(index.column(), index.row());
    return cell ? dynamic_cast<TKernObject*>(cell->GetElement()) : nullptr;
}

TKernElement* TfrmObjectBase::GetDropTarget(QWidget* control, QPoint position) {
    return GetObjectAt(control, position);
}

TKernElement* TfrmObjectBase::GetCurrentObject(TKernSubscriber*, bool) { return GetRootObject(); }

void TfrmObjectBase::AddContextObjects(TObjects& list, TKernSubscriber*) {
    TKernObject* root = GetRootObject();
    // Only the last entry is compared, so an object can recur: roots A, B and A from the inside
    // out give A, B, A.
    if (root && (list.empty() || list.back() != root)) list.push_back(root);
}

const TfrmObjectBase::TObjects& TfrmObjectBase::GetContextObjects(TKernSubscriber* subscriber) {
    contextList_.clear();
    AddContextObjects(contextList_, subscriber);
    // Parents that are no object forms are skipped without ending the walk.
    for (QWidget* outer = parentWidget(); outer; outer = outer->parentWidget())
        if (auto* form = dynamic_cast<TfrmObjectBase*>(outer)) form->AddContextObjects(contextList_, subscriber);
    return contextList_;
}

const TfrmObjectBase::TObjects& TfrmObjectBase::GetContextObjectsAt(QWidget* control, QPoint position) {
    // Refills the list that GetContextObjects returns, so a reference kept from that call sees the
    // object in front as well.
    GetContextObjects(nullptr);
    auto* object = dynamic_cast<TKernObject*>(GetObjectAt(control, position));
    if (object && !contextList_.empty() && contextList_.front() != object)
        contextList_.insert(contextList_.begin(), object);
    return contextList_;
}

const TfrmObjectBase::TObjects& TfrmObjectBase::GetCurrentContextObjects(TKernSubscriber* subscriber) {
    // This list is separate from contextList_, so that a result of GetContextObjects is not
    // overwritten here.
    currentContextList_.clear();
    AddContextObjects(currentContextList_, subscriber);
    for (QWidget* outer = parentWidget(); outer; outer = outer->parentWidget())
        if (auto* form = dynamic_cast<TfrmObjectBase*>(outer)) form->AddContextObjects(currentContextList_, subscriber);
    auto* current = dynamic_cast<TKernObject*>(GetCurrentObject(subscriber, true));
    if (current && (currentContextList_.empty() || currentContextList_.front() != current))
        currentContextList_.insert(currentContextList_.begin(), current);
    return currentContextList_;
}

TfrmObjectBase* TfrmObjectBase::GetInnermostSubForm(TfrmObjectBase* form, TKernSubscriber* subscriber) {
    while (form) {
        // The cast also gives null when there is no embedded form, so the last object form reached
        // is the answer. A null start gives null back.
        auto* inner = dynamic_cast<TfrmObjectBase*>(form->GetSubForm(subscriber));
        if (!inner) break;
        form = inner;
    }
    return form;
}

bool TfrmObjectBase::DoDragOver(QWidget* sender, QPoint position) {
    // Only asks whether something is dragged and a target lies there, with the position in the
    // sender's coordinates. The drop rules run in DoDragDrop, so a permitted drop can still be
    // refused.
    return KernGUIHandler().DraggedObjects().Count() > 0 && GetDropTarget(sender, position) != nullptr;
}

void TfrmObjectBase::DoDragDrop(QWidget* sender, QPoint position) {
    TKernElement* target = GetDropTarget(sender, position);
    dragList_.clear();
    TKernObjectList& dragged = KernGUIHandler().DraggedObjects();
    // Copied because a role is chosen later from the menu, when the clicked item still needs the
    // objects of this drop.
    for (int i = 0; i < dragged.Count(); ++i) dragList_.push_back(dragged.GetKernObject(i));
    const TDropAnswer answer = DropObjects(target, dragList_);
    if (answer.Outcome == TDropOutcome::Refused) {
        msgOrdnerDrop.Execute(Translate(msgOrdnerDrop.Message));
        return;
    }
    if (answer.Outcome != TDropOutcome::Roles) return;
    // The old items carry commands prepared for the former target, so they go before new ones are
    // made.
    RemoveLinkItems();
    // The unchecked cast relies on DropObjects answering Roles only for a target that is a
    // TUserEintrag.
    auto* targetEntry = static_cast<TUserEintrag*>(DropTargetObject(target));
    // The separator is second from the end: with only the two fixed actions, size 2 gives index 0.
    // Each role goes in before it, so the roles keep their order.
    QAction* dash = popDragDropLinks_->actions().value(popDragDropLinks_->actions().size() - 2);
    for (TLinkRolle* role : answer.Roles) {
        // The role's caption (its string representation names only its class
        // and id).
        std::string caption = role->BezeichnungMember()->GetAsString();
        if (caption.empty()) caption = role->GetStringRepresentation(1);
        auto* item = new QAction(ToQString(caption), popDragDropLinks_);
        popDragDropLinks_->insertAction(dash, item);
        // Caught here because an exception must not pass through Qt's signal and event handling.
        connect(item, &QAction::triggered, this, [this, item] {
            try {
                OnClickMenuItemDragDropLink(item);
            } catch (...) {
                ApplicationErrorHandler(std::current_exception(), 0);
            }
        });
        linkItems_.emplace_back(item, PrepareDropLink(targetEntry, role));
    }
    QWidget* origin = sender ? sender : this;
    // popup() returns at once, unlike exec(), so everything the click needs has to live in
    // members.
    popDragDropLinks_->popup(origin->mapToGlobal(position));
}

void TfrmObjectBase::OnClickMenuItemDragDropLink(QAction* item) {
    for (auto& [action, command] : linkItems_) {
        if (action != item) continue;
        for (TKernObject* object : dragList_) {
            // One command serves all dragged objects, its Target being set anew before each run.
            // An exception ends the loop: if the second of three fails, the third is not tried.
            command->Target = static_cast<TUserEintrag*>(object);
            command->Execute();
        }
        return;
    }
}

void TfrmObjectBase::RemoveLinkItems() {
    for (auto& [action, command] : linkItems_) {
        // removeAction only detaches the action; the menu would own it until its own end, hence
        // the delete.
        popDragDropLinks_->removeAction(action);
        delete action;
    }
    linkItems_.clear();
}

void TfrmObjectBase::dragEnterEvent(QDragEnterEvent* event) {
    const QPoint at = event->position().toPoint();
    QWidget* control = childAt(at);
    // childAt gives null over bare form area, and the form itself then stands in. Otherwise the
    // point is converted: a direct child at (100, 40) and a pointer at (130, 60) give (30, 20).
    if (DoDragOver(control ? control : this, control ? control->mapFrom(this, at) : at))
        event->acceptProposedAction();
}

void TfrmObjectBase::dragMoveEvent(QDragMoveEvent* event) {
    const QPoint at = event->position().toPoint();
    QWidget* control = childAt(at);
    // Asked again on every move, since the control and the object under the pointer change.
    if (DoDragOver(control ? control : this, control ? control->mapFrom(this, at) : at))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TfrmObjectBase::dropEvent(QDropEvent* event) {
    const QPoint at = event->position().toPoint();
    QWidget* control = childAt(at);
    // Accepted before the drop is worked out, so a refusal message or an error does not change the
    // answer given to the drag's source.
    event->acceptProposedAction();
    try {
        DoDragDrop(control ? control : this, control ? control->mapFrom(this, at) : at);
    } catch (...) {
        ApplicationErrorHandler(std::current_exception(), 0);
    }
}

// ------------------------------------------------------------------ TdlgBase

TdlgBase::TdlgBase(QWidget* owner)
    : TfrmBase(owner), client_(new QWidget), ok_(new QPushButton(ToQString(Translate("OK")))),
      cancel_(new QPushButton(ToQString(Translate("Abbrechen")))) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ok_->setObjectName("btnOK");
    ok_->setDefault(true);
    cancel_->setObjectName("btnCancel");
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    auto* bottom = new QWidget;
    bottom->setObjectName("pnlBottom");
    bottom->setFixedHeight(35);
    auto* buttons = new QHBoxLayout(bottom);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    // client_ and bottom are made without a parent; adding them to the layout of the dialog makes
    // them its children.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(client_, 1);
    layout->addWidget(bottom);
}

// ------------------------------------------------------ TfrmQor, TfmeQor

TfrmQor::TfrmQor(QWidget* owner) : QDialog(owner) { setWindowIcon(ProgramIcon()); }

TfrmQorDialog::TfrmQorDialog(QWidget* owner) : TfrmQor(owner) {
    // CustomizeWindowHint switches off the default decorations, which leaves a title without a
    // close button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
}

void TfrmQorDialog::showEvent(QShowEvent* event) {
    // An owner centred at (500, 400) puts a 200 by 100 dialog at (400, 350). This runs on every
    // show, so a dialog the user moved is centred again when reopened.
    if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr)
        move(owner->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    TfrmQor::showEvent(event);
}

TfmeQor::TfmeQor(QWidget* parent) : QFrame(parent) {}

}  // namespace kalmor
