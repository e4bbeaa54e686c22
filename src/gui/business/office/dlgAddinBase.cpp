/*
 * Builds the dialog frame in which an office add-in lets the user pick projects and addresses,
 * from a search page or from a tree of related entries, and the helpers that run it and pack its
 * result. Picking, removing and preselecting change selection_ and end in Changed(), which refills
 * the selection list, works out the used projects and rebuilds the tree. A search fills result_ in
 * place, and BindGrid() then shows it through hdlSQL in the grid of the chosen kind. Tree nodes
 * below an entry are loaded when the entry is first expanded.
 */
#include "gui/business/office/dlgAddinBase.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/DesktopSession.h"
#include "app/dbmQorU.h"
#include "base/Text.h"
#include "binding/xonKernDatePickerRules.h"
#include "business/BusinessClasses.h"
#include "business/common/DocStore.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/common/SettingsByName.h"
#include "business/core/UpdateDbTracker.h"
#include "foundation/TranslationManager.h"
#include "gui/business/office/AddinRules.h"
#include "binding/Color.h"
#include "gui/controls/EntryIcons.h"
#include "gui/controls/KernGridView.h"
#include "gui/dialogs/MessageDialogs.h"
#include "gui/platform/dmIcons.h"
#include "gui/platform/QtText.h"
#include "base/Exception.h"
#include "base/Variant.h"
#include "kern/KernAdapter.h"
#include "kern/KernList.h"
#include "kern/KernObjectId.h"
#include "kern/KernSystem.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"

namespace kalmor {
namespace {

// Data roles of the list and tree items: the object as a void pointer, whether a tree entry has
// loaded its children, and the node kind. A role that was not set reads as null, false or 0, so a
// fresh item counts as not yet filled.
constexpr int kAddinObjectRole = Qt::UserRole + 1;
constexpr int kAddinFilledRole = Qt::UserRole + 2;
constexpr int kAddinKindRole = Qt::UserRole + 3;
// nkEntry is 0, which is also what an unset kind reads as, so container and group nodes must set
// theirs or they would pass for entries. A container node carries an object but cannot be picked;
// a group node carries none.
enum TAddinNodeKind { nkEntry = 0, nkContainer, nkGroup };
// The tree images of the group nodes: the projects, and a role without its
// own icon.
constexpr int kAddinProjectsIcon = 6;
constexpr int kAddinRoleIcon = 1;

// The void pointer must have been made from a TKernObject*, as the setData calls here do; storing
// a pointer of a derived class directly could come back with a wrong address. Null item or group
// node: nullptr.
TKernObject* AddinObjectOf(const QTreeWidgetItem* item) {
    return item ? static_cast<TKernObject*>(item->data(0, kAddinObjectRole).value<void*>()) : nullptr;
}

}  // namespace

// Returned by reference so that a caller can put its own function in place of the modal loop. The
// function is one for the whole process and starts empty, which makes RunAddinDialog() use exec().
std::function<int(QDialog& dialog)>& AddinDialogRunner() {
    static std::function<int(QDialog&)> runner;
    return runner;
}

// Notes the active window before the dialog opens and activates it again afterwards, whether the
// dialog returns or throws. The QPointer turns null when that window is destroyed meanwhile, and
// the activation is then skipped.
int RunAddinDialog(QDialog& dialog) {
    QPointer<QWidget> foreground = QApplication::activeWindow();
    const auto restore = [&foreground] {
        if (foreground) foreground->activateWindow();
    };
    try {
        const int result = AddinDialogRunner() ? AddinDialogRunner()(dialog) : dialog.exec();
        restore();
        return result;
    } catch (...) {
        restore();
        throw;
    }
}

// Gives the entries to the calling program in one of two forms: the adapter of a typed list when
// an adapter factory is hooked in, else their ids as a comma text. Entries with the ids 12 and 7
// give "12,7", no entries an empty text. The keeper owns the list in both cases and loses what it
// held before. The entries must not be null.
Variant AddinResultList(TKernSystem* system, const std::vector<TKernObject*>& entries,
                        std::unique_ptr<TKernObjectList>& keeper) {
    keeper.reset(TKernObjectList::CreateTypedList(system, TUserEintrag::StaticClass()));
    for (TKernObject* entry : entries) keeper->Add(entry);
    if (KernAdapter::GetAdapterFactoryHook()) {
        // A standard exception from the adapter is not passed on: control falls through to the id
        // text, so the caller still gets an answer.
        try {
            return Variant(keeper->GetAdapterInterface());
        } catch (const std::exception&) {
        }
    }
    std::string ids;
    for (TKernObject* entry : entries) ids += (ids.empty() ? "" : ",") + std::to_string(entry->GetId()->AsInteger());
    return Variant(ids);
}

// Raises the translated message when nobody is logged in, so callers need no null check for a
// missing user.
TKernSystem* AddinSystem() {
    TProjektbearbeiter* user = LoggedInUser();
    if (!user) throw Exception(Translate("Nicht angemeldet."));
    return user->GetKernSystem();
}

// The default text of an object or the value of an expression on it. For "self" the read right is
// checked here, and a forbidden object shows kUnreadableText in place of its name; other
// expressions go to the renderer function as they are.
std::string AddinShownText(TKernObject* object, const std::string& expression) {
    if (expression != "self") return xonRendererGetAsString(object, 1, expression, nullptr);
    if (!object) return {};
    // The object's own read right guards its text (the evaluation of "self"
    // passes the object it starts from).
    return ReadAllowed(object) ? Translate(object->GetStringRepresentation(1)) : std::string(kUnreadableText);
}

// The callback captures nothing, so it stays valid independently of this object; the renderer
// text_ itself is a member, and grids using it must be gone before this object is.
TAddinGridRenderers::TAddinGridRenderers() {
    text_.OnGetAsString = [](TKernDirectElement* element, int32_t representation, const std::string& expression) {
        return xonRendererGetAsString(element, representation, expression, nullptr);
    };
}

// Falls back to the plain text renderer when the shared one cannot be found, so the first column
// has a renderer in either case.
TKernAsStringRenderer* TAddinGridRenderers::First() {
    TKernAsStringRenderer* first = shared_.Find("dbmQOR", "rndGridFirstColumn");
    return first ? first : &text_;
}

// Creates a read-only grid without a parent: the caller places it and sees to its deletion. The
// columns are given renderers out of the passed object, which therefore has to outlive the grid.
TKernObjectGrid* AddinSearchGrid(const char* name, const std::vector<TAddinColumn>& columns,
                                 TAddinGridRenderers& renderers) {
    auto* widget = new TKernObjectGrid(nullptr, name);
    widget->setObjectName(name);
    TxonKernGrid& grid = widget->Grid();
    grid.SetAddMode(TxonAddMode::amNone);
    grid.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing);
    grid.DefaultRowHeight = 17;
    grid.SetShowSummary(false);
    grid.SetFixedCols(0);  // the first column is a data column of its own colour
    for (const TAddinColumn& c : columns) {
        xongrid::TKernGridColumn* column = grid.AddColumn();
        column->Title().SetCaption(Translate(c.Caption));
        column->KernProperties().SetExpression(c.Expression);
        column->ColReadOnly = true;
        // Read after AddColumn(), so a count of 1 means the column just added is the first; it
        // gets the shared renderer and the button colour.
        const bool isFirst = grid.Columns().Count() == 1;
        column->KernProperties().SetRenderer(isFirst ? renderers.First() : renderers.Text());
        if (isFirst) column->SetColor(clBtnFace);
        column->SetWidth(c.Width);
    }
    return widget;
}

// Lets the handle deliver a list that was filled in memory. The callback keeps the bare list
// pointer, so the list must live until the callback is replaced or removed, as the destructor of
// the dialog does.
void ShowAddinList(TxonListHandle& handle, TKernSystem* system, TKernObjectList* list) {
    handle.SetOnMakeKernCurrent([list](TObject*, TKernElement*, const std::string&, TKernSubscriber* subscriber,
                                       TKernIndirectElement* result, bool resubscribe) {
        // Subscribing to the list lets a later change of it make the handle ask for its value
        // again; without a subscriber there is nobody to notify.
        if (resubscribe && subscriber) list->DefaultSubscribe(subscriber, RequestResubscribe);
        result->SetReferenceValue(list);
    });
    // The root is taken away and set again because setting the system a second time could pass as
    // no change, and the handle would keep its earlier value.
    handle.SetRoot(nullptr);
    handle.SetRoot(system);
}

TdlgAddinBase::TdlgAddinBase(TKernSystem* system, QWidget* owner)
    : QDialog(owner), system_(system) {
    // Comes before the lists and the tree are built, since RunSearch() works on what is saved in
    // the database.
    GetUpdateDbTracker().UpdateDatabase();
    setObjectName("dlgAddinBase");
    // A replaceable function, so that messages such as the one for an empty search text can be
    // routed elsewhere; by default it opens a message box over this dialog.
    ShowInfo = [this](const std::string& caption, const std::string& text) {
        ShowMessageBox(this, text, caption, TMsgStyle{TMsgButtons::Ok, TMsgIcon::Information, 0});
    };
    // Typed by the common class TUserEintrag because the same list takes project hits and address
    // hits in turn; the list of used projects can be narrower. Both must exist before
    // SetSearchProjects() below clears and binds result_.
    result_.reset(TKernObjectList::CreateTypedList(system, TUserEintrag::StaticClass()));
    usedList_.reset(TKernObjectList::CreateTypedList(system, TProjekt::StaticClass()));

    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    auto* search = new QWidget(PageControl);
    auto* searchLayout = new QVBoxLayout(search);
    auto* line = new QHBoxLayout;
    edtSearch = new QLineEdit(search);
    edtSearch->setObjectName("edtSearch");
    btnSearch = new QPushButton(ToQString(Translate("Suchen")), search);
    btnSearch->setObjectName("btnSearch");
    // Without this, Qt would make the button the default whenever it has the focus. Here the
    // default is moved between btnSearch and btnOK by eventFilter() alone.
    btnSearch->setAutoDefault(false);
    line->addWidget(edtSearch, 1);
    line->addWidget(btnSearch);
    searchLayout->addLayout(line);
    auto* kinds = new QHBoxLayout;
    rdoProjekte = new QRadioButton(ToQString(Translate("Projekte")), search);
    rdoProjekte->setObjectName("rdoProjekte");
    rdoProjekte->setChecked(true);
    rdoAdressen = new QRadioButton(ToQString(Translate("Adressen")), search);
    rdoAdressen->setObjectName("rdoAdressen");
    chkInaktive = new QCheckBox(ToQString(Translate("auch deaktivierte durchsuchen")), search);
    chkInaktive->setObjectName("chkInaktive");
    kinds->addWidget(rdoProjekte);
    kinds->addWidget(rdoAdressen);
    kinds->addStretch(1);
    kinds->addWidget(chkInaktive);
    searchLayout->addLayout(kinds);
    searchLayout->addWidget(new QLabel(ToQString(Translate("Suchergebnisse:")), search));
    hdlSQL.SetName("hdlSQL");
    grdProjekte = AddinSearchGrid(
        "grdProjekte", {{"Code", "code", 90}, {"Beschrieb", "beschrieb", 220}, {"Betreffend", "betreffend", 160}},
        renderers_);
    grdAdressen = AddinSearchGrid("grdAdressen",
                                  {{"Name / Firma", "self", 140},
                                   {"Zusatz", "zusatz", 80},
                                   {"Adresse", "standardadresse", 120},
                                   {"PLZ", "standardplz", 45},
                                   {"Ort", "standardort", 85}},
                                  renderers_);
    for (TKernObjectGrid* grid : {grdProjekte, grdAdressen})
        grid->Grid().OnDblClick = [this](TxonKernCustomGrid*) { btnSelectClick(); };
    // The page becomes the Qt parent for the layout, yet the grids are not left to Qt's child
    // deletion: the destructor deletes them itself, earlier.
    grdProjekte->setParent(search);
    grdAdressen->setParent(search);
    searchLayout->addWidget(grdProjekte, 1);
    searchLayout->addWidget(grdAdressen, 1);
    PageControl->addTab(search, ToQString(Translate("Suchen")));
    TreeView = new QTreeWidget(PageControl);
    TreeView->setObjectName("TreeView");
    TreeView->setHeaderHidden(true);
    PageControl->addTab(TreeView, ToQString(Translate("Auswählen")));
    body->addWidget(PageControl, 3);

    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    btnSelect = new QPushButton(">", this);
    btnSelect->setObjectName("btnSelect");
    btnDeselect = new QPushButton("<", this);
    btnDeselect->setObjectName("btnDeselect");
    for (QPushButton* b : {btnSelect, btnDeselect}) {
        b->setAutoDefault(false);
        b->setFixedWidth(32);
        middle->addWidget(b);
    }
    middle->addStretch(1);
    body->addLayout(middle);

    pnlRight = new QWidget(this);
    pnlRight->setObjectName("pnlRight");
    pnlRightLayout = new QVBoxLayout(pnlRight);
    pnlRightLayout->setContentsMargins(0, 0, 0, 0);
    lblAuswahl = new QLabel(ToQString(Translate("Auswahl")), pnlRight);
    lblAuswahl->setObjectName("lblAuswahl");
    lstSelected = new QListWidget(pnlRight);
    lstSelected->setObjectName("lstSelected");
    lstSelected->setIconSize(QSize(16, 16));
    lstSelected->setContextMenuPolicy(Qt::CustomContextMenu);
    pnlRightLayout->addWidget(lblAuswahl);
    pnlRightLayout->addWidget(lstSelected, 1);
    pnlDatei = new QWidget(pnlRight);
    pnlDatei->setObjectName("pnlDatei");
    pnlDateiLayout = new QVBoxLayout(pnlDatei);
    pnlDateiLayout->setContentsMargins(0, 0, 0, 0);
    pnlRightLayout->addWidget(pnlDatei);
    pnlDatei->setVisible(!DocStore::IsActive());
    body->addWidget(pnlRight, 2);

    auto* bottom = new QHBoxLayout;
    chkOpenActivity = new QCheckBox(ToQString(Translate("Aktivität anschliessend öffnen")), this);
    chkOpenActivity->setObjectName("chkOpenActivity");
    bottom->addWidget(chkOpenActivity);
    bottom->addStretch(1);
    btnOK = new QPushButton(ToQString(Translate("OK")), this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnAbbrechen = new QPushButton(ToQString(Translate("Abbrechen")), this);
    btnAbbrechen->setObjectName("btnAbbrechen");
    btnAbbrechen->setAutoDefault(false);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnAbbrechen);
    outer->addLayout(bottom);

    popRemove = new QMenu(this);
    QAction* itmEntfernen = popRemove->addAction(ToQString(Translate("entfernen")));
    itmEntfernen->setObjectName("itmEntfernen");

    connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });
    // One connection serves both directions: the radio buttons share a parent and exclude each
    // other, so choosing the addresses switches this one off and arrives here as false.
    connect(rdoProjekte, &QRadioButton::toggled, this, [this](bool on) { SetSearchProjects(on); });
    connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelectClick(); });
    connect(btnDeselect, &QPushButton::clicked, this, [this] { btnDeselectClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstSelected, &QListWidget::itemDoubleClicked, this, [this] { btnDeselectClick(); });
    connect(TreeView, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { FillEntryNode(item); });
    connect(lstSelected, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A right click on a row makes it current first, because "entfernen" works on the current
        // row. A click beside the rows leaves the current row as it is, and the menu then applies
        // to that one.
        if (QListWidgetItem* item = lstSelected->itemAt(at)) lstSelected->setCurrentItem(item);
        popRemove->popup(lstSelected->viewport()->mapToGlobal(at));
    });
    connect(itmEntfernen, &QAction::triggered, this, [this] { btnDeselectClick(); });
    // For the grids the filter sits on the inner View(), which is the widget eventFilter()
    // compares with when it handles Space.
    for (QWidget* w : {static_cast<QWidget*>(edtSearch), static_cast<QWidget*>(&grdProjekte->View()),
                       static_cast<QWidget*>(&grdAdressen->View()), static_cast<QWidget*>(TreeView),
                       static_cast<QWidget*>(lstSelected)})
        w->installEventFilter(this);

    chkInaktive->setChecked(GetBoolProperty("SearchInactiveEntries"));
    PageControl->setCurrentIndex(0);
    // Called by hand because rdoProjekte was checked before its signal was connected, so no toggle
    // has shown and bound the project grid yet.
    SetSearchProjects(true);
    edtSearch->setFocus();
    resize(820, 520);
    // treeRoot_ and usedProjects_ are still empty here, so the tree starts with the logged-in
    // user, if there is one.
    BuildTree();
}

TdlgAddinBase::~TdlgAddinBase() {
    // The grids go before the handle and the renderers they use.
    for (TKernObjectGrid* grid : {grdProjekte, grdAdressen}) {
        // Detached first so that the grid no longer refers to the handle while it is being
        // deleted. The delete also takes it out of its Qt parent, which therefore does not delete
        // it a second time.
        grid->Grid().SetKernHandle(nullptr);
        delete grid;
    }
    // The callback still points at result_, which as a member lives until this body has ended;
    // root and callback are dropped here so that the handle cannot ask for the list later.
    hdlSQL.SetRoot(nullptr);
    hdlSQL.SetOnMakeKernCurrent(nullptr);
}

// The keyboard rules of the dialog: Return in the search edit searches, Space picks in the grids
// and the tree and removes in the selection list. True swallows the key; false lets the widget
// handle it as usual.
bool TdlgAddinBase::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtSearch && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // While the search edit has the focus, Return searches.
        const bool in = event->type() == QEvent::FocusIn;
        btnSearch->setDefault(in);
        btnOK->setDefault(!in);
        return false;
    }
    if (watched == edtSearch && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            btnSearchClick();
            // The key has to stop here: a line edit passes Return on to the dialog, which would
            // click the default button, at this moment btnSearch, and search a second time.
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Printable keys in the tree are offered to TreeKey(), but just Space is swallowed; letters go
    // on to the tree, whose own jump to a matching item keeps working.
    if (watched == TreeView && !key->text().isEmpty() && key->text().at(0).isPrint()) {
        TreeKey(key->key());
        return key->key() == Qt::Key_Space;
    }
    if (key->key() != Qt::Key_Space) return false;
    if (watched == &grdProjekte->View() || watched == &grdAdressen->View()) {
        GridSpace();
        return true;
    }
    if (watched == lstSelected) {
        btnDeselectClick();
        return true;
    }
    return false;
}

void TdlgAddinBase::TreeKey(int key) {
    if (key == Qt::Key_Space) btnSelectClick();
}

// Decides what lstSelected displays, not what is selected: an entry refused here would still be in
// selection_ and still take part in the tree.
bool TdlgAddinBase::ListShows(TKernObject*) const { return true; }

// The entry the ">" button would take, from the page in front: index 0 is the search page, as it
// was added first. Container and group nodes give nullptr, and so does an object that is no
// TUserEintrag.
TKernObject* TdlgAddinBase::CurrentEntry() const {
    TKernObject* entry = nullptr;
    if (PageControl->currentIndex() == 0) {
        entry = const_cast<TxonListHandle&>(hdlSQL).GetCurrentKernObject();  // reads the cursor only
    } else {
        QTreeWidgetItem* item = TreeView->currentItem();
        if (item && item->data(0, kAddinKindRole).toInt() == nkEntry) entry = AddinObjectOf(item);
    }
    return dynamic_cast<TUserEintrag*>(entry) ? entry : nullptr;
}

// Reads the object from the row and not from selection_ by row number, since the two differ as
// soon as ListShows() leaves an entry out. nullptr without a current row.
TKernObject* TdlgAddinBase::SelectedListEntry() const {
    QListWidgetItem* item = lstSelected->currentItem();
    return item ? static_cast<TKernObject*>(item->data(kAddinObjectRole).value<void*>()) : nullptr;
}

// Adds the entries to two lists: selection_, from which the user may remove them, and
// preselection_, which keeps them in the tree afterwards so that they can be picked again. Ids
// "5,9,5" enter each list as 5 and 9 once. Changed() runs once at the end and not for each id, as
// it rebuilds everything.
void TdlgAddinBase::PreselectIds(const std::string& ids) {
    for (TKernObject* entry : addin::PreselectedEntries(ids)) {
        if (std::find(preselection_.begin(), preselection_.end(), entry) == preselection_.end())
            preselection_.push_back(entry);
        if (std::find(selection_.begin(), selection_.end(), entry) == selection_.end()) selection_.push_back(entry);
    }
    Changed();
}

std::string TdlgAddinBase::PreferredDocumentPath() const { return addin::PreferredDocumentPath(selection_); }

// An entry that is not selectable or already chosen changes nothing and saves the rebuild in
// Changed(). The order of picking is kept; PreferredDocumentPath() depends on it.
void TdlgAddinBase::AddToSelection(TKernObject* entry) {
    if (!addin::IsSelectable(entry) || std::find(selection_.begin(), selection_.end(), entry) != selection_.end())
        return;
    selection_.push_back(entry);
    Changed();
}

void TdlgAddinBase::RemoveFromSelection(TKernObject* entry) {
    auto it = std::find(selection_.begin(), selection_.end(), entry);
    if (it == selection_.end()) return;
    selection_.erase(it);
    Changed();
}

// The sender is one of the criteria of UsedProjects(), so the used projects and the tree have to
// be worked out again.
void TdlgAddinBase::SetSenderEmail(const std::string& email) {
    senderEmail_ = email;
    Changed();
}

// Must follow each change of selection_, preselection_ or senderEmail_. The order matters: the
// tree reads treeRoot_ and usedProjects_, so both are renewed before BuildTree(), and
// SelectionChanged() comes last to find everything up to date. List and tree items are created
// anew, so item pointers kept from before are dead and expanded nodes are closed again.
void TdlgAddinBase::Changed() {
    lstSelected->clear();
    for (TKernObject* entry : selection_) {
        if (!ListShows(entry)) continue;
        auto* item = new QListWidgetItem(QIcon(EntryIcon(entry, 16)), ToQString(AddinShownText(entry)));
        item->setData(kAddinObjectRole, QVariant::fromValue(static_cast<void*>(entry)));
        item->setSizeHint(QSize(0, 20));
        lstSelected->addItem(item);
    }
    // The tree root: the preselection and the selection, each entry once.
    treeRoot_ = preselection_;
    // Preselected entries come first: preselection A, B and selection B, C give the root A, B, C.
    for (TKernObject* entry : selection_)
        if (std::find(treeRoot_.begin(), treeRoot_.end(), entry) == treeRoot_.end()) treeRoot_.push_back(entry);
    addin::UsedProjects(system_, treeRoot_, senderEmail_, usedList_.get());
    usedProjects_.clear();
    for (int i = 0; i < usedList_->Count(); ++i) usedProjects_.push_back(usedList_->GetKernObject(i));
    BuildTree();
    SelectionChanged();
}

// Works in two passes when the radio buttons do not match yet. SetSearchProjects(false) with the
// projects checked only checks rdoAdressen; the resulting toggle calls this method again with
// false, and that inner call does the work. Going on after it would do everything twice.
void TdlgAddinBase::SetSearchProjects(bool projects) {
    if (rdoProjekte->isChecked() != projects) {
        (projects ? rdoProjekte : rdoAdressen)->setChecked(true);
        return;  // the toggle comes back here
    }
    // Both grids are hidden, unbound and taken out of the focus order before the list is cleared,
    // so neither shows hits of the other kind. BindGrid() then brings back the one that is wanted.
    for (TKernObjectGrid* grid : {grdProjekte, grdAdressen}) {
        grid->setVisible(false);
        grid->Grid().SetKernHandle(nullptr);
        grid->View().setFocusPolicy(Qt::NoFocus);
    }
    result_->Clear();
    BindGrid();
}

// Runs after a change of kind and after a search, so the grid may already be bound to the handle.
// The handle gets the list before the grid gets the handle.
void TdlgAddinBase::BindGrid() {
    TKernObjectGrid* grid = rdoProjekte->isChecked() ? grdProjekte : grdAdressen;
    // The list was filled in place: the handle takes it anew.
    ShowAddinList(hdlSQL, system_, result_.get());
    grid->Grid().SetKernHandle(&hdlSQL);
    grid->View().setFocusPolicy(Qt::StrongFocus);
    grid->setVisible(true);
}

void TdlgAddinBase::btnSearchClick() {
    const std::string typed = FromQString(edtSearch->text());
    // Trimming serves the check alone: a text of nothing but blanks is refused, any other goes to
    // SearchCondition() exactly as typed.
    if (text::Trim(typed).empty()) {
        ShowInfo(Translate("Suchen in Kalmor"), Translate("Bitte geben Sie einen Suchbegriff an."));
        return;
    }
    addin::RunSearch(system_, addin::SearchCondition(rdoProjekte->isChecked(), chkInaktive->isChecked(), typed),
                     result_.get());
    BindGrid();
    TKernObjectGrid* grid = rdoProjekte->isChecked() ? grdProjekte : grdAdressen;
    if (result_->Count() > 0) {
        // With hits the first row becomes current and the grid gets the focus, so Space can pick
        // it at once; without hits the focus returns to the search text for another try.
        hdlSQL.SetCurrentIndex(0);
        grid->View().setFocus();
    } else {
        edtSearch->setFocus();
    }
}

void TdlgAddinBase::btnSelectClick() { AddToSelection(CurrentEntry()); }

void TdlgAddinBase::btnDeselectClick() {
    if (TKernObject* entry = SelectedListEntry()) RemoveFromSelection(entry);
}

void TdlgAddinBase::btnOKClick() { accept(); }

// Fills the top level in a fixed order: the logged-in user, the root entries, the used projects,
// the customer projects, then one group per link role. Phases get no node of their own at this
// level, but the full treeRoot_ with them goes to the functions that find the groups.
void TdlgAddinBase::BuildTree() {
    TreeView->clear();
    const auto entryNode = [this](QTreeWidgetItem* parent, TKernObject* entry) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView);
        item->setText(0, ToQString(AddinShownText(entry)));
        item->setIcon(0, QIcon(EntryIcon(entry, 16)));
        item->setData(0, kAddinObjectRole, QVariant::fromValue(static_cast<void*>(entry)));
        item->setData(0, kAddinKindRole, nkEntry);
        // Shows the expand arrow although there are no children yet; without it the node could not
        // be opened and FillEntryNode() would never be called for it.
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        return item;
    };
    const auto groupNode = [this, &entryNode](const std::string& caption, const std::vector<TKernObject*>& entries,
                                              int iconIndex) {
        // A group without entries is left out rather than shown empty.
        if (entries.empty()) return;
        auto* group = new QTreeWidgetItem(TreeView);
        group->setText(0, ToQString(caption));
        group->setIcon(0, IconByIndex(iconIndex));
        group->setData(0, kAddinKindRole, nkGroup);
        for (TKernObject* entry : entries) entryNode(group, entry);
    };
    if (TProjektbearbeiter* user = LoggedInUser()) entryNode(nullptr, user);
    std::vector<TKernObject*> roots;
    for (TKernObject* entry : treeRoot_)
        if (!addin::IsPhase(entry)) roots.push_back(entry);
    // Sorted by class name first, which keeps entries of one kind together, then by their text.
    // Being stable, the sort leaves entries with equal class and text in the order of treeRoot_.
    std::stable_sort(roots.begin(), roots.end(), [](TKernObject* a, TKernObject* b) {
        const std::string ca = a->ClassName(), cb = b->ClassName();
        if (ca != cb) return ca < cb;
        return a->GetStringRepresentation(1) < b->GetStringRepresentation(1);
    });
    for (TKernObject* entry : roots) entryNode(nullptr, entry);
    groupNode(Translate("verwendete Projekte"), usedProjects_, kAddinProjectsIcon);
    groupNode(Translate("Projekte als Kunde"), addin::CustomerProjects(treeRoot_), kAddinProjectsIcon);
    for (TLinkRolle* role : addin::LinkRoles(treeRoot_)) {
        // The stored designation is what RoleEntries() compares with; the caption is fetched
        // separately, because a shown text may differ from the stored one.
        const std::string name = role->BezeichnungMember()->GetAsString();
        // -1 stands for a role without an icon of its own and is replaced by kAddinRoleIcon.
        const int icon = role->PersistentIconMember()->GetAsInteger();
        groupNode(AddinShownText(role, "bezeichnung"), addin::RoleEntries(treeRoot_, name),
                  icon == -1 ? kAddinRoleIcon : icon);
    }
}

// Loads two levels below an entry when it is expanded: its containers and their entries. The flag
// is set first, so closing and reopening a node does not add the children again. Since deeper
// entries wait for their own expansion, entries linked to each other cannot lead to endless
// loading.
void TdlgAddinBase::FillEntryNode(QTreeWidgetItem* item) {
    if (!item || item->data(0, kAddinFilledRole).toBool() || item->data(0, kAddinKindRole).toInt() != nkEntry) return;
    item->setData(0, kAddinFilledRole, true);
    for (TKernObject* container : addin::EntryContainers(AddinObjectOf(item))) {
        auto* node = new QTreeWidgetItem(item);
        node->setText(0, ToQString(AddinShownText(container)));
        node->setIcon(0, QIcon(EntryIcon(container, 16)));
        node->setData(0, kAddinObjectRole, QVariant::fromValue(static_cast<void*>(container)));
        node->setData(0, kAddinKindRole, nkContainer);
        for (TKernObject* entry : addin::ListOf(container, "eintraege->orderby(stringrepresentation(1))")) {
            auto* child = new QTreeWidgetItem(node);
            child->setText(0, ToQString(AddinShownText(entry)));
            child->setIcon(0, QIcon(EntryIcon(entry, 16)));
            child->setData(0, kAddinObjectRole, QVariant::fromValue(static_cast<void*>(entry)));
            child->setData(0, kAddinKindRole, nkEntry);
            child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        }
    }
    // Nothing was found, so the arrow promised by ShowIndicator is taken away again.
    if (item->childCount() == 0) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

}  // namespace kalmor
