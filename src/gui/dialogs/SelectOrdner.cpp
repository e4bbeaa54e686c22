/*
 * Shows a folder tree whose nodes and permitted choices come from a TFolderChoice, and keeps it in
 * step with the object space. Refresh matches the roots and the levels already filled with the
 * current objects, while AddChildren fills a level when it is first opened; both use the object
 * pointer and filled mark stored in the items. A queue pass hands Refresh a subscriber, which goes
 * along with the reads so that they are watched. The free functions and the proxy differ in mode,
 * classes and extra button, but run the same dialog.
 */
#include "gui/dialogs/SelectOrdner.h"

#include <QApplication>
#include <QIcon>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "business/BusinessClasses.h"
#include "business/common/ObjectInterface.h"
#include "business/common/glbProjekt.h"
#include "foundation/TranslationManager.h"
#include "gui/controls/EntryIcons.h"
#include "gui/platform/QtText.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"

namespace kalmor {

namespace {

constexpr int kObjectRole = Qt::UserRole;
constexpr int kFilledRole = Qt::UserRole + 1;

TKernObject* ObjectOf(const QTreeWidgetItem* item) {
    return item ? static_cast<TKernObject*>(item->data(0, kObjectRole).value<void*>()) : nullptr;
}

// The node's text and icon; with a subscriber both are watched.
void ShowNode(QTreeWidgetItem* item, TKernSubscriber* subscriber) {
    // The object is used without a check, so an item must have its pointer stored before it is
    // shown.
    TKernObject* object = ObjectOf(item);
    if (subscriber) object->SubscribeToStringRepresentation(0, subscriber, RequestResubscribe);
    const QString text = ToQString(Translate(object->GetStringRepresentation(0)));
    // Text that has not changed is not set again, which spares the tree a change notice for each
    // node on every pass.
    if (item->text(0) != text) item->setText(0, text);
    item->setIcon(0, QIcon(EntryIcon(object, 16, subscriber)));
}

// The item belongs to no tree yet; the caller inserts it and corrects the arrow, which is on at
// first. Nothing is watched until a Refresh with a subscriber reaches the node.
QTreeWidgetItem* MakeItem(TKernObject* object) {
    auto* item = new QTreeWidgetItem;
    item->setData(0, kObjectRole, QVariant::fromValue(static_cast<void*>(object)));
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    ShowNode(item, nullptr);
    return item;
}

// Only one chooser with a caller's button is open at a time.
bool extraDialogOpen = false;

// An empty name, a missing system and an unknown class name all give null.
TClass ClassNamed(const std::string& name) {
    if (name.empty()) return nullptr;
    TKernSystem* system = TKernSystem::DefaultSystem();
    TKernClassRTInfo* info = system ? system->GetSystemRTInfo()->FindClassByExpressionName(name) : nullptr;
    return info ? info->GetObjectClass() : nullptr;
}

TProjektbearbeiter* LoggedInUser() {
    TQorSession* session = glbProjekt::Session();
    return session ? session->LoginObject() : nullptr;
}

TKernObject* RunChooser(TProjektbearbeiter* user, TFolderChoice choice, QWidget* owner, QPushButton* extra) {
    // The dialog lives only for this call, so its destructor has handed the extra button back by
    // the time the caller gets the answer.
    TfrmSelectOrdner dialog(owner, user, choice, extra);
    return dialog.Execute();
}

}  // namespace

TfrmSelectOrdner::TfrmSelectOrdner(QWidget* owner, TProjektbearbeiter* user, TFolderChoice choice,
                                   QPushButton* extra)
    : QDialog(owner),
      choice_(choice),
      user_(user),
      tree_(new QTreeWidget),
      ok_(new QPushButton),
      extra_(extra),
      queTree_(this) {
    setObjectName("frmSelectOrdner");
    setWindowTitle(ToQString(Translate("Ordner auswählen")));
    tree_->setObjectName("treeView");
    tree_->setHeaderHidden(true);
    tree_->setIndentation(20);
    ok_->setText(ToQString(Translate("&OK")));
    ok_->setObjectName("btnOK");
    ok_->setDefault(true);
    ok_->setEnabled(false);
    auto* cancel = new QPushButton(ToQString(Translate("&Abbrechen")));
    cancel->setObjectName("btnCancel");
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { AddChildren(item); });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { SelectionChanged(); });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (ok_->isEnabled()) accept();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    // The button is only borrowed: it becomes a child for the dialog's lifetime and the destructor
    // releases it. It stays disabled until SelectionChanged finds an object that may be chosen.
    if (extra_) {
        extra_->setParent(this);
        buttons->addSpacing(15);
        buttons->addWidget(extra_);
        extra_->setEnabled(false);
        extraDialogOpen = true;
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree_, 1);
    layout->addLayout(buttons);
    resize(340, 420);
    queTree_.Name = "queTree";
    queTree_.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool) { Refresh(subscriber); };
    queTree_.SetActive(true);
    // Fills the tree at once without watching anything; the passes of the queue activated above
    // bring the subscriber.
    Refresh(nullptr);
}

TfrmSelectOrdner::~TfrmSelectOrdner() {
    // The queue stops first, so that no pass can call Refresh on a dialog being torn down.
    queTree_.SetActive(false);
    if (extra_) {
        // Without this the QWidget destructor would delete the caller's button along with the
        // other children.
        extra_->setParent(nullptr);
        extraDialogOpen = false;
    }
}

void TfrmSelectOrdner::AddChildren(QTreeWidgetItem* parent) {
    if (parent->data(0, kFilledRole).toBool()) return;
    parent->setData(0, kFilledRole, true);
    const auto children = choice_.Children(ObjectOf(parent));
    for (TKernObject* child : children) {
        QTreeWidgetItem* item = MakeItem(child);
        parent->addChild(item);
        // The child's own children are asked for only to decide on its arrow; no items are made
        // for them until the child is opened.
        if (choice_.Children(child).empty()) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    }
    if (children.empty()) parent->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    // The queue watches the new level from its next pass on.
    queTree_.SetActive(true);
}

void TfrmSelectOrdner::Refresh(TKernSubscriber* subscriber) {
    // The nodes as the object space holds them now: kept where their object
    // stays, new ones added, gone ones removed, in the order of the rules.
    const auto sync = [this, subscriber](QTreeWidgetItem* parent, const std::vector<TKernObject*>& objects,
                                         const auto& self) -> void {
        const int count = parent ? parent->childCount() : tree_->topLevelItemCount();
        const auto child = [this, parent](int i) { return parent ? parent->child(i) : tree_->topLevelItem(i); };
        // Runs backwards because deleting an item moves the later ones up. The delete takes the
        // item out of the tree together with everything below it.
        for (int i = count - 1; i >= 0; --i)
            if (std::find(objects.begin(), objects.end(), ObjectOf(child(i))) == objects.end())
                delete child(i);
        // Before step i the places 0 to i-1 already match the objects, so the search starts at i.
        // Example: nodes A, B, C and objects C, A, D. B has been deleted above; step 0 moves C to
        // the front, step 1 finds A in place, step 2 inserts a new D.
        for (int i = 0; i < static_cast<int>(objects.size()); ++i) {
            QTreeWidgetItem* item = nullptr;
            const int now = parent ? parent->childCount() : tree_->topLevelItemCount();
            for (int k = i; k < now && !item; ++k)
                if (ObjectOf(child(k)) == objects[static_cast<size_t>(i)]) item = child(k);
            if (!item) {
                item = MakeItem(objects[static_cast<size_t>(i)]);
                if (parent) parent->insertChild(i, item);
                else tree_->insertTopLevelItem(i, item);
            } else if (child(i) != item) {
                // Taking an item out of the tree loses its expanded and current state, so both are
                // noted first and put back after the move.
                const bool expanded = item->isExpanded();
                const bool current = tree_->currentItem() == item;
                // The target i lies before the item's old place, so taking the item out does not
                // shift it.
                if (parent) parent->insertChild(i, parent->takeChild(parent->indexOfChild(item)));
                else tree_->insertTopLevelItem(i, tree_->takeTopLevelItem(tree_->indexOfTopLevelItem(item)));
                item->setExpanded(expanded);
                if (current) tree_->setCurrentItem(item);
            }
            ShowNode(item, subscriber);
            // A node shows its arrow exactly while it has children.
            const auto children = choice_.Children(ObjectOf(item), subscriber);
            // Only levels already filled are followed down. For an unopened node the children were
            // still read with the subscriber, so its arrow can change without the node being
            // opened. The lambda gets itself as an argument because it cannot name itself inside
            // its own body.
            if (item->data(0, kFilledRole).toBool()) self(item, children, self);
            item->setChildIndicatorPolicy(children.empty() ? QTreeWidgetItem::DontShowIndicator
                                                           : QTreeWidgetItem::ShowIndicator);
        }
    };
    sync(nullptr, choice_.Roots(user_, subscriber), sync);
    // An object may become choosable or cease to be while the same node stays current, which sends
    // no selection signal, so the buttons are set again after every pass.
    SelectionChanged();
}

TKernObject* TfrmSelectOrdner::Selected() const { return ObjectOf(tree_->currentItem()); }

QTreeWidgetItem* TfrmSelectOrdner::ItemOf(TKernObject* object) const {
    // Visits the items that exist, including those under a collapsed node; an object on a level
    // not yet filled is not found.
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if (ObjectOf(*it) == object) return *it;
    return nullptr;
}

void TfrmSelectOrdner::SelectionChanged() {
    // Without a current node the rules are asked with null.
    const bool allowed = choice_.MayChoose(Selected());
    ok_->setEnabled(allowed);
    if (extra_) extra_->setEnabled(allowed);
}

TKernObject* TfrmSelectOrdner::Execute() { return exec() == QDialog::Accepted ? Selected() : nullptr; }

TKernObject* SelectOrdnerDialog(TProjektbearbeiter* user, TClass entryClass, QWidget* owner, QPushButton* extraButton) {
    // A second request with a button is refused while one is open, and the caller sees the same
    // null as on cancel. Requests without a button neither check nor set the flag.
    if (extraButton && extraDialogOpen) return nullptr;
    return RunChooser(user, TFolderChoice(TFolderChoice::TMode::Folders, entryClass), owner, extraButton);
}

TKernObject* SelectAbstractOrdnerDialog(TProjektbearbeiter* user, TClass entryClass, QWidget* owner) {
    return RunChooser(user, TFolderChoice(TFolderChoice::TMode::AbstractFolders, entryClass), owner, nullptr);
}

TKernObject* SelectContainerDialog(TProjektbearbeiter* user, TClass entryClass, QWidget* owner) {
    return RunChooser(user, TFolderChoice(TFolderChoice::TMode::Containers, entryClass), owner, nullptr);
}

bool TSelectOrdnerProxy::Execute(const Variant& arguments) {
    IDialogValues* values = DialogValuesOf(arguments);
    // Missing arguments or a missing entry read as an empty name, which ClassNamed turns into
    // null. A call without "folderclass" thus passes a null kind to the choice.
    const auto text = [values](const char* name) {
        return values && values->Exists(name) ? values->Item(name).AsString() : std::string();
    };
    const TClass entryClass = ClassNamed(text("entryclass"));
    const TClass kind = ClassNamed(text("folderclass"));
    // Taken before the dialog opens, since the dialog itself becomes the active window. It serves
    // as owner and is activated again after OK and cancel alike; it is null if no window of the
    // application was active.
    QWidget* foreground = QApplication::activeWindow();
    TfrmSelectOrdner dialog(foreground, LoggedInUser(),
                            TFolderChoice(TFolderChoice::TMode::AbstractFolders, entryClass, kind));
    TKernObject* chosen = dialog.Execute();
    if (foreground) foreground->activateWindow();
    // Cancel leaves "resultobj" untouched. With a choice the answer is true even if there are no
    // dialog values to write the object to.
    if (!chosen) return false;
    if (values) values->SetItem("resultobj", Variant(ObjectAsInterface(chosen)));
    return true;
}

}  // namespace kalmor
