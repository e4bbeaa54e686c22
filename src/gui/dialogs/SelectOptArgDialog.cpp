/*
 * Extends the inherited address search with a second tab: the base dialog's two panels move onto
 * the first page, and a tree filled on demand takes the second. ShowSelectOptArgDialog roots the
 * tree and then runs the inherited Execute. The tab in front decides where GetSelectedObject
 * looks, and btnOKClick accepts only if that answer is an address entry. Tree nodes carry their
 * object pointer and a filled mark as item data, which keeps a node from being filled twice.
 */
#include "gui/dialogs/SelectOptArgDialog.h"

#include <QHBoxLayout>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "foundation/TranslationManager.h"
#include "gui/dialogs/MessageDialogs.h"
#include "gui/platform/QtText.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"

namespace kalmor {
namespace {

constexpr int kObjectRole = Qt::UserRole + 1;
constexpr int kFilledRole = Qt::UserRole + 2;

// The pointer has to be stored as a TKernObject* turned into void*, because the cast back assumes
// exactly that type. A null item, such as no current node, gives null.
TKernObject* ObjectOf(const QTreeWidgetItem* item) {
    return item ? static_cast<TKernObject*>(item->data(0, kObjectRole).value<void*>()) : nullptr;
}

// The objects of an expression's list on the object, read-checked.
std::vector<TKernObject*> ListOf(TKernObject* object, const std::string& expression) {
    std::vector<TKernObject*> objects;
    TKernIndirectElement result;
    try {
        // A null object, a failed evaluation or an exception ends in an empty list, so the tree
        // shows no children there instead of breaking off.
        if (!object || !TryEvaluateOcl(object, expression, &result)) return objects;
    } catch (const std::exception&) {
        return objects;
    }
    if (auto* list = dynamic_cast<TKernObjectList*>(result.GetHeldValue()))
        for (int i = 0; i < list->Count(); ++i) objects.push_back(list->GetKernObject(i));
    return objects;
}

// A link container whose entries the tree shows.
bool ShowsEntriesOf(TKernObject* object) {
    auto* container = dynamic_cast<TLinkContainer*>(object);
    if (!container) return false;
    // The declared entry type decides, not the entries present, so an empty container of a fitting
    // type is shown too. Subclasses of the four classes count as well.
    TClass entries = container->GetEintraegeType();
    return entries && (entries->InheritsFrom(TProjekt::StaticClass()) ||
                       entries->InheritsFrom(TProjektPhase::StaticClass()) ||
                       entries->InheritsFrom(TAbstractAdresseintrag::StaticClass()) ||
                       entries->InheritsFrom(TZusatzKlasseBase::StaticClass()));
}

}  // namespace

TdlgSelectOptArg::TdlgSelectOptArg(QWidget* owner) : TfrmSqlAdressenDlg(owner) {
    setObjectName("dlgSelectOptArg");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* outer = static_cast<QVBoxLayout*>(layout());
    // Taking the panels out of the outer layout does not delete them; adding them to the search
    // page's layout below gives them their new parent. The inherited code goes on using the same
    // widgets.
    outer->removeWidget(pnlTop);
    outer->removeWidget(pnlList);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    auto* search = new QWidget(PageControl);
    auto* searchLayout = new QVBoxLayout(search);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->addWidget(pnlTop);
    searchLayout->addWidget(pnlList, 1);
    PageControl->addTab(search, ToQString(Translate("Suchen")));
    TreeView = new QTreeWidget(PageControl);
    TreeView->setObjectName("TreeView");
    TreeView->setHeaderHidden(true);
    PageControl->addTab(TreeView, ToQString(Translate("Auswählen")));
    outer->addWidget(PageControl, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 4, 8, 8);
    buttons->addStretch(1);
    btnOK = new QPushButton(ToQString(Translate("OK")), this);
    btnOK->setObjectName("btnOK");
    btnAbbrechen = new QPushButton(ToQString(Translate("Abbrechen")), this);
    btnAbbrechen->setObjectName("btnAbbrechen");
    buttons->addWidget(btnOK);
    buttons->addWidget(btnAbbrechen);
    outer->addLayout(buttons);
    btnGoto->hide();
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    connect(TreeView, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { FillEntry(item); });
    // The Return key follows the tab: it starts the search on the first page and means OK on the
    // tree page.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 0) btnSearch->setDefault(true);
        else btnOK->setDefault(true);
    });
    PageControl->setCurrentIndex(0);
    // Called here because a virtual call made during the base constructor cannot reach this
    // class's override, which needs the finished tabs.
    UpdateLayout();
}

void TdlgSelectOptArg::InitSearchFields() {
    TfrmSqlAdressenDlg::InitSearchFields();
    // The inherited step has already run, so switching the tab comes last and the focus ends in
    // the tree. A change of tab also makes OK the default button through the handler above.
    if (GetBoolProperty("ShowOptargTree")) {
        PageControl->setCurrentIndex(1);
        TreeView->setFocus();
    }
}

void TdlgSelectOptArg::UpdateLayout() {
    TfrmSqlAdressenDlg::UpdateLayout();
    pnlList->show();
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    // With a size hint of 120 for the search panel the dialog becomes 470 high; the width stays.
    resize(width(), pnlTop->sizeHint().height() + 350);
}

void TdlgSelectOptArg::AddEntry(QTreeWidgetItem* parent, TKernObject* entry) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView);
    item->setText(0, ToQString(entry->GetStringRepresentation(1)));
    item->setData(0, kObjectRole, QVariant::fromValue(static_cast<void*>(entry)));
    // Its containers come when it opens.
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

void TdlgSelectOptArg::FillEntry(QTreeWidgetItem* item) {
    if (!item || item->data(0, kFilledRole).toBool()) return;
    // Marked before the work starts, so opening the node again adds nothing twice, even if it
    // turned out to have no children.
    item->setData(0, kFilledRole, true);
    TKernObject* entry = ObjectOf(item);
    if (!dynamic_cast<TUserEintrag*>(entry)) return;
    for (TKernObject* container : ListOf(entry, "containers.list")) {
        if (!ShowsEntriesOf(container)) continue;
        auto* node = new QTreeWidgetItem(item);
        node->setText(0, ToQString(container->GetStringRepresentation(1)));
        node->setData(0, kObjectRole, QVariant::fromValue(static_cast<void*>(container)));
        // The container's entries are added right here, so its node counts as filled and opening
        // it makes FillEntry return at once. The entries below it stay unmarked and fill when they
        // are opened.
        node->setData(0, kFilledRole, true);
        for (TKernObject* child : ListOf(container, "eintraege->orderby(stringrepresentation(1))")) AddEntry(node, child);
    }
    if (item->childCount() == 0) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void TdlgSelectOptArg::SetTreeRoot(TKernObject* root) {
    TreeView->clear();
    if (!root) return;
    AddEntry(nullptr, root);
    QTreeWidgetItem* top = TreeView->topLevelItem(0);
    // Filled by hand before expanding; the itemExpanded signal then finds the mark set and does
    // nothing more.
    FillEntry(top);
    top->setExpanded(true);
}

// On the tree page this may also be a container node's object or null, so callers have to check
// the class, as btnOKClick does.
TKernObject* TdlgSelectOptArg::GetSelectedObject() {
    if (PageControl->currentIndex() == 1) return ObjectOf(TreeView->currentItem());
    return TfrmSqlAdressenDlg::GetSelectedObject();
}

void TdlgSelectOptArg::btnOKClick() {
    // The cast of a null selection gives null too, so choosing nothing and choosing something
    // other than an address take the same path.
    if (!dynamic_cast<TAdresseintrag*>(GetSelectedObject())) {
        const std::string text = Translate("Bitte wählen Sie einen Adresseintrag aus");
        if (Inform) {
            Inform(text);
        } else {
            TxonMessageDlg message(this);
            message.DlgType = TMsgDlgType::mtInformation;
            message.Buttons = {TMsgDlgBtn::mbOK};
            message.Execute(text);
        }
        return;
    }
    accept();
}

TKernObject* ShowSelectOptArgDialog(QWidget* owner, const std::string& caption, const std::string& className,
                                    TKernObject* context) {
    TdlgSelectOptArg dialog(owner);
    dialog.SetTreeRoot(context);
    return dialog.Execute(caption, className, "", "", "", nullptr, false, true);
}

}  // namespace kalmor
