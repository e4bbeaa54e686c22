#include "gui/dialogs/SelectOrdner.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "business/BusinessClasses.h"
#include "business/common/ObjectInterface.h"
#include "business/common/glbProjekt.h"
#include "foundation/TranslationManager.h"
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

QTreeWidgetItem* MakeItem(TKernObject* object) {
    auto* item = new QTreeWidgetItem({ToQString(Translate(object->GetStringRepresentation(0)))});
    item->setData(0, kObjectRole, QVariant::fromValue(static_cast<void*>(object)));
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return item;
}

// Only one chooser with a caller's button is open at a time.
bool extraDialogOpen = false;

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
    TfrmSelectOrdner dialog(owner, user, choice, extra);
    return dialog.Execute();
}

}  // namespace

TfrmSelectOrdner::TfrmSelectOrdner(QWidget* owner, TProjektbearbeiter* user, TFolderChoice choice,
                                   QPushButton* extra)
    : QDialog(owner), choice_(choice), tree_(new QTreeWidget), ok_(new QPushButton), extra_(extra) {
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
    for (TKernObject* root : choice_.Roots(user)) tree_->addTopLevelItem(MakeItem(root));
    resize(340, 420);
}

TfrmSelectOrdner::~TfrmSelectOrdner() {
    if (extra_) {
        extra_->setParent(nullptr);
        extraDialogOpen = false;
    }
}

void TfrmSelectOrdner::AddChildren(QTreeWidgetItem* parent) {
    if (parent->data(0, kFilledRole).toBool()) return;
    parent->setData(0, kFilledRole, true);
    const auto children = choice_.Children(ObjectOf(parent));
    for (TKernObject* child : children) parent->addChild(MakeItem(child));
    if (children.empty()) parent->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

TKernObject* TfrmSelectOrdner::Selected() const { return ObjectOf(tree_->currentItem()); }

QTreeWidgetItem* TfrmSelectOrdner::ItemOf(TKernObject* object) const {
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if (ObjectOf(*it) == object) return *it;
    return nullptr;
}

void TfrmSelectOrdner::SelectionChanged() {
    const bool allowed = choice_.MayChoose(Selected());
    ok_->setEnabled(allowed);
    if (extra_) extra_->setEnabled(allowed);
}

TKernObject* TfrmSelectOrdner::Execute() { return exec() == QDialog::Accepted ? Selected() : nullptr; }

TKernObject* SelectOrdnerDialog(TProjektbearbeiter* user, TClass entryClass, QWidget* owner, QPushButton* extraButton) {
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
    const auto text = [values](const char* name) {
        return values && values->Exists(name) ? values->Item(name).AsString() : std::string();
    };
    const TClass entryClass = ClassNamed(text("entryclass"));
    const TClass kind = ClassNamed(text("folderclass"));
    QWidget* foreground = QApplication::activeWindow();
    TfrmSelectOrdner dialog(foreground, LoggedInUser(),
                            TFolderChoice(TFolderChoice::TMode::AbstractFolders, entryClass, kind));
    TKernObject* chosen = dialog.Execute();
    if (foreground) foreground->activateWindow();
    if (!chosen) return false;
    if (values) values->SetItem("resultobj", Variant(ObjectAsInterface(chosen)));
    return true;
}

}  // namespace kalmor
