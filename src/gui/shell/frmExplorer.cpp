/*
 * Runs the explorer window: a navigation, as tree or shortcut bar, picks an object, and a docked
 * form beside it shows that object. Clicks, search hits and new roots lead to ShowObject, which
 * sets hdlTreeViewSelected and docks the fitting form; the caption and the detail handles follow
 * from there. FormCreate roots the main window on the user's entries, while CreateExplorerFor
 * gives a further window one object as root. InstallMenus comes after creation, as the context
 * menus need Commands. Closing passes through FormCloseQuery, which may ask, delete and save
 * first.
 */
#include "gui/shell/frmExplorer.h"
#include "gui/forms/EntryTree.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "app/DesktopSession.h"
#include "app/ExceptionsGui.h"
#include "app/dbmQorU.h"
#include "base/Exception.h"
#include "binding/FormProvider.h"
#include "binding/KernDisplayQueue.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "business/common/glbProjekt.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/common/qorSessionAccess.h"
#include "business/core/UpdateDbTracker.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonLoggerU.h"
#include "gui/controls/KernCaptionTarget.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernTreeWidget.h"
#include "gui/controls/SearchPanel.h"
#include "gui/controls/ShortcutWidgets.h"
#include "gui/dialogs/SqlOrdnerDlg.h"
#include "gui/forms/BerichtForms.h"
#include "gui/forms/FormPanel.h"
#include "gui/forms/QorKernGridList.h"
#include "gui/forms/frmQorKernSingle.h"
#include "gui/platform/QtText.h"
#include "gui/platform/dmIcons.h"
#include "gui/shell/WindowPosition.h"
#include "gui/shell/frmDeleteInvalidObjects.h"
#include "gui/shell/frmSplash.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"
#include "gui/platform/Guarded.h"

namespace kalmor {

namespace {

// One installer for the whole program, empty until SetMenuInstaller is called. Being a local
// static, it is ready on first use, whatever the order of initialisation.
TfrmExplorer::TMenuInstaller& MenuInstaller() {
    static TfrmExplorer::TMenuInstaller installer;
    return installer;
}

// Gives null for a missing element, for an element without a value and for a value that is not an
// object, so callers can pass on what a handle returns without testing it.
TKernObject* ObjectOf(TKernElement* element) {
    return dynamic_cast<TKernObject*>(element ? element->GetValue() : nullptr);
}

constexpr int kShortcutBarWidth = 180;
constexpr int kTreeWidth = 220;
constexpr int kSplitterWidth = 3;

// The width of 550 is meant for 96 dots per inch and grows with the screen: 144 give 825, and 120
// give 687, the fraction being dropped.
int DefaultDetailWidth() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? static_cast<int>(screen->logicalDotsPerInch()) : 96;
    return 550 * dpi / 96;
}

// Answers false for null and for objects outside the business classes. A failing check is logged
// and counts as no right, so the object's form is not shown and the selection still goes on.
bool HasViewRight(TKernObject* object) {
    auto* business = dynamic_cast<TBusinessClassesRoot*>(object);
    if (!business) return false;
    try {
        return business->CheckRight(glbProjekt::Session(), kRightView);
    } catch (const std::exception& error) {
        LogError("gui", std::string("right 20 of ") + object->ClassName() + ": " + error.what());
        return false;
    }
}

// An entry newly made by the user that is not complete.
bool IsIncomplete(TKernObject* object) {
    auto* entry = dynamic_cast<TUserEintrag*>(object);
    if (!entry || !KernBelongsToQueryResult(entry->GetPersistenceState())) return false;
    if (entry->IsValidMember()->GetAsBoolean()) return false;
    // An invalid entry that another user created does not count, and without a login nothing does,
    // so the closing question concerns the user's own new entries.
    TProjektbearbeiter* login = CurrentLogin();
    return login && entry->newlyCreatedByObject() == login;
}

}  // namespace

// An object that may not be read gives "####", before its kind or name is looked up. A folder
// object gives "Ordner" and its name, an entry its class and its name. Anything else keeps
// "unbekannt" followed by an empty name. No object gives an empty text.
std::string TfrmExplorer::CaptionText(TKernElement* element) {
    TKernObject* object = ObjectOf(element);
    if (!object) return {};
    if (!ReadAllowed(object)) return "####";
    std::string kind = Translate("unbekannt");
    std::string name;
    if (dynamic_cast<TContainer*>(object)) {
        kind = Translate("Ordner");
        name = Translate(object->GetStringRepresentation(0));
    } else if (auto* entry = dynamic_cast<TEintrag*>(object)) {
        kind = Translate(entry->GetDisplayClassName(nullptr, 0));
        name = Translate(entry->GetStringRepresentation(0));
    }
    return Format("%s %s", {kind, name});
}

// With the title "App", the instance "Test" and the login "admin", the text "Ordner A" becomes
// "App Test (admin): Ordner A"; in super user mode it is "App Test (admin) SUPER : Ordner A". The
// blank after the instance belongs to the instance, so an empty one leaves no gap.
std::string TfrmExplorer::MainCaption(const std::string& text) {
    const std::string instance = glbProjekt::InstanceName();
    TProjektbearbeiter* login = CurrentLogin();
    return Format("%s %s(%s)%s: %s", {GetTranslatedAppTitle(), instance.empty() ? std::string() : instance + " ",
                                      login ? login->NameMember()->GetAsString() : std::string(),
                                      glbProjekt::IsSuperUserMode() ? std::string(" SUPER ") : std::string(), text});
}

// Builds and connects widgets and handles, but gives them no object yet: the root comes later from
// FormCreate or SetRootObject. Much of the wiring captures this, and the destructor takes it apart
// again.
TfrmExplorer::TfrmExplorer(bool isMain, QWidget* owner)
    : TfrmObjectBase(owner),
      ExplorerCaptioncontroller(this, "ExplorerCaptioncontroller"),
      msgExitOK(this),
      dlgNotValid(this),
      isMain_(isMain) {
    setObjectName(isMain ? "frmExplorer" : "frmExplorerWindow");
    setWindowFlags(Qt::Window);
    setMinimumWidth(550);
    resize(830, 595);

    msgExitOK.DlgType = TMsgDlgType::mtConfirmation;
    msgExitOK.Buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
    dlgNotValid.DlgType = TMsgDlgType::mtWarning;
    dlgNotValid.Buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
    dlgNotValid.Message =
        "Dieser Eintrag ist unvollständig. Fehlende Elemente: %s. Soll der Eintrag gelöscht werden ?";

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName("MainMenu1");
    layout->setMenuBar(MainMenu1);

    pnlTop = new QWidget(this);
    pnlTop->setObjectName("pnlTop");
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(2, 1, 2, 1);
    top->setSpacing(4);
    ToolBar1 = new QToolBar(pnlTop);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setIconSize(QSize(17, 17));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    top->addWidget(ToolBar1);
    top->addStretch(1);
    pnlSearch = new TSearchPanel(pnlTop, !isMain);
    pnlSearch->setObjectName("pnlSearch");
    top->addWidget(pnlSearch);
    layout->addWidget(pnlTop);

    MainPanel = new QSplitter(Qt::Horizontal, this);
    MainPanel->setObjectName("MainPanel");
    MainPanel->setHandleWidth(kSplitterWidth);
    MainPanel->setChildrenCollapsible(false);
    pnlMaster = new QWidget(MainPanel);
    pnlMaster->setObjectName("pnlMaster");
    auto* master = new QStackedLayout(pnlMaster);
    // Tree and bar share one place and one of them shows at a time; ApplyLayout picks it.
    master->setStackingMode(QStackedLayout::StackOne);
    TreeView = new TxonKernTreeWidget(pnlMaster, "TreeView");
    TreeView->setObjectName("TreeView");
    TreeView->setMinimumWidth(50);
    TreeView->setIndentation(20);
    TreeView->ReadOnly = true;
    OutlookBar = new TxonKernShortCutBarWidget(this, "OutlookBar", pnlMaster);
    OutlookBar->setObjectName("OutlookBar");
    OutlookBar->setMinimumWidth(50);
    master->addWidget(TreeView);
    master->addWidget(OutlookBar);
    pnlDetail = new TFormPanel(MainPanel);
    pnlDetail->setObjectName("pnlDetail");
    pnlDetail->SetFormVisible(true);
    MainPanel->addWidget(pnlMaster);
    MainPanel->addWidget(pnlDetail);
    // Width gained by enlarging the window goes to the detail panel, and the navigation keeps its
    // size.
    MainPanel->setStretchFactor(0, 0);
    MainPanel->setStretchFactor(1, 1);
    layout->addWidget(MainPanel, 1);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    layout->addWidget(StatusBar);

    if (TdmIcons* icons = Icons()) {
        TreeView->SetImages(icons->TreeIcons());
        OutlookBar->SetImages(icons->LargeIcons(), QSize(34, 34));
    }

    // The history and the two views.
    actHistoryPrev = TreeView->BackAction();
    actHistoryNext = TreeView->ForwardAction();
    actHistoryPrev->setToolTip(ToQString(Translate("vorherige Position in Baum")));
    actHistoryNext->setToolTip(ToQString(Translate("nächste Position in Baum")));
    actHistoryPrev->setIcon(IconByIndex(23));
    actHistoryNext->setIcon(IconByIndex(24));
    actBrowserTree = new QAction(ToQString(Translate("als Baum")), this);
    actBrowserTree->setObjectName("actBrowserTree");
    actBrowserTree->setToolTip(ToQString(Translate("Ansicht als Baum")));
    actBrowserTree->setIcon(IconByIndex(27));
    actBrowserTree->setCheckable(true);
    actBrowserOutlook = new QAction(ToQString(Translate("als Outlookbar")), this);
    actBrowserOutlook->setObjectName("actBrowserOutlook");
    actBrowserOutlook->setToolTip(ToQString(Translate("Ansicht Outlookbar")));
    actBrowserOutlook->setIcon(IconByIndex(28));
    actBrowserOutlook->setCheckable(true);
    ToolBar1->addAction(actHistoryPrev);
    ToolBar1->addAction(actHistoryNext);
    ToolBar1->addAction(actBrowserOutlook);
    ToolBar1->addAction(actBrowserTree);
    // In a further window this button switches the tree on and off. In the main window
    // SetNavigationVisible returns at once, so the click just leaves the shortcut bar.
    connect(actBrowserTree, &QAction::triggered, this, [this] {
        SetNavigationVisible(IsMain() || !NavigationVisible);
        ShortcutBarMode = false;
        ApplyLayout();
    });
    connect(actBrowserOutlook, &QAction::triggered, this, [this] {
        SetShortcutBarMode(true);
        ApplyLayout();
    });

    // The handles form a chain. Expressionhandle holds the root of the navigation and
    // hdlTreeViewSelected the object chosen in it. hdlDetailForm derives from the chosen object,
    // and hdlDetailObject takes the current object of the innermost docked form.
    Expressionhandle.SetName("Expressionhandle");
    Expressionhandle.SetExpression("self");
    hdlTreeViewSelected.SetName("hdlTreeViewSelected");
    hdlTreeViewSelected.SetExpression("self");
    hdlDetailForm.SetName("hdlDetailForm");
    hdlDetailForm.SetKernHandle(&hdlTreeViewSelected);
    hdlDetailForm.SetOnMakeKernCurrent([this](TKernElement* root, TKernIndirectElement* result, const std::string&,
                                              TKernSubscriber* subscriber, bool resubscribe) {
        hdlDetailFormMakeKernCurrent(root, result, subscriber, resubscribe);
    });
    hdlDetailObject.SetName("hdlDetailObject");
    hdlDetailObject.SetOnMakeKernCurrent([this](TKernElement*, TKernIndirectElement* result, const std::string&,
                                                TKernSubscriber* subscriber, bool resubscribe) {
        hdlDetailObjectMakeKernCurrent(result, subscriber, resubscribe);
    });
    pnlDetail->AfterShowForm = [this](TFormPanel*) { pnlDetailAfterShowForm(); };
    // rndCaptionController: the caption of the selected object.
    rndCaptionController.OnGetAsString = [this](TKernDirectElement* element, int32_t, const std::string&) {
        const std::string text = CaptionText(element);
        if (!IsMain() || !CurrentLogin()) return text;
        return MainCaption(text);
    };
    // The caption is made of several sources, so each is watched: the element's value, the text of
    // its object and the name of the login, which the main window puts in its title. Without the
    // last one a renamed user would keep the old title.
    rndCaptionController.OnSubscribe = [](TKernElement* element, int32_t representation, const std::string&,
                                          TKernSubscriber* subscriber) {
        if (!subscriber) return;
        if (element) element->AddSubscription(subscriber, KernEventSet({EventValueChanged}), RequestReevaluate);
        if (TKernObject* object = ObjectOf(element))
            object->SubscribeToStringRepresentation(representation, subscriber, RequestReevaluate);
        if (TProjektbearbeiter* login = CurrentLogin())
            login->NameMember()->AddSubscription(subscriber, KernEventSet({EventValueChanged}), RequestReevaluate);
    };
    ExplorerCaptioncontroller.KernProperties().SetRenderer(&rndCaptionController);
    ExplorerCaptioncontroller.SetKernHandle(&hdlTreeViewSelected);
    // A further window goes away when its root object is deleted; the main window has no such
    // watch.
    if (!isMain_) {
        FormCloseSubscriber.OnSubscribeToElement = [](TKernDirectElement* element, TKernSubscriber* subscriber) {
            if (dynamic_cast<TKernObject*>(element))
                element->AddSubscription(subscriber, KernEventSet({EventObjectDeleted}), EventObjectDeleted);
        };
        FormCloseSubscriber.OnReceive = [this](TKernPlaceableSubscriber*, TObject*, int32_t originalEvent, int32_t) {
            // Put off to the event loop, so that the window is not destroyed while its own
            // subscriber is still handling the event. With this as context, the call lapses if the
            // window is gone by then.
            if (originalEvent == EventObjectDeleted) QTimer::singleShot(0, this, [this] { hide(); deleteLater(); });
        };
        FormCloseSubscriber.SetKernHandle(&Expressionhandle);
    }

    // The functions from here on are replaceable members with working defaults, so that screen
    // size, dialogs and answers can be supplied from outside.
    ScreenSize = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->size() : QSize(1280, 1024);
    };
    OpenSqlFolderDialog = [this](TSqlOrdner* folder) {
        TfrmSqlOrdnerDlg dialog(this);
        dialog.SetRootObject(folder);
        dialog.exec();
    };
    // Lets the window close until InstallMenus puts the question to Commands instead.
    StopRunningTimer = [] { return true; };
    ConfirmDeleteInvalidObjects = [this] {
        return kalmor::ConfirmDeleteInvalidObjects(glbProjekt::Session(), false, this) == mrYes;
    };

    DescribeNavigation();
    TreeView->ExplorerTree().OnChange = [this](TKernTreeView&) { TreeViewChange(); };
    OutlookBar->ObjectBar().OnItemClick = [this](TxonKernShortCutBar&) { OutlookBarItemClick(); };
    pnlSearch->OnResult = [this](TKernObject* found) { ShowSearchResult(found); };
    // The main window searches without a context; a further window hands over the DokPfad of its
    // selected entry, or an empty text when the selection is no TUserEintrag.
    pnlSearch->Context = [this]() -> std::string {
        if (IsMain()) return {};
        auto* entry = dynamic_cast<TUserEintrag*>(GetSelectedEntry());
        return entry ? entry->DokPfadMember()->GetAsString() : std::string();
    };

    // The default forms, unless the provider has them.
    TFormProvider& provider = MainFormProvider();
    // The constructor runs for each explorer window, so TfrmDefaultSingle serves as the mark that
    // the forms are registered already. Otherwise a second window would register them again.
    const bool registered = std::any_of(provider.Registrations().begin(), provider.Registrations().end(),
                                        [](const TFrmRegEntry& entry) {
                                            return entry.FormClass.Class == TfrmDefaultSingle::StaticClass();
                                        });
    if (!registered) {
        RegisterBerichtForms(provider);
        RegisterDefaultForms(provider);
    }
}

// Takes the wiring apart before the members and child widgets go. AfterShowForm is cleared before
// the form is undocked, so that undocking does not call back into a window being destroyed. The
// views, the caption controller and the callbacks then let go of handles and renderers, which are
// members and are destroyed earlier than the child widgets.
TfrmExplorer::~TfrmExplorer() {
    Commands.reset();
    pnlDetail->AfterShowForm = nullptr;
    FormCloseSubscriber.SetKernHandle(nullptr);
    pnlDetail->SetForm(nullptr);
    ExplorerCaptioncontroller.SetKernHandle(nullptr);
    ExplorerCaptioncontroller.KernProperties().SetRenderer(nullptr);
    captionTarget_.reset();
    hdlDetailObject.SetOnMakeKernCurrent(nullptr);
    hdlDetailForm.SetOnMakeKernCurrent(nullptr);
    TreeView->ExplorerTree().OnChange = nullptr;
    TreeView->ExplorerTree().SetKernHandle(nullptr);
    OutlookBar->ObjectBar().SetKernHandle(nullptr);
}

// Describes the nodes once and gives the same settings to tree and shortcut bar, so both offer the
// same structure. The user's node is added first, ahead of the parts that DescribeEntryTree adds.
void TfrmExplorer::DescribeNavigation() {
    TKernTreeFollowerController& settings = TreeView->ExplorerTree().KernProperties();
    TKernGenericListPart* user = settings.Parts().Add();
    user->SetControllerExpression("self.ocltype");
    user->SetInterpretAsList(false);
    user->SetOnGetElement([this](TKernGenericListPart*, TKernElement*, TKernSubscriber*, TKernIndirectElement* result,
                                 bool) {
        // TreeCurrentUserGetElement: the main window's current user. The
        // node holds the user object itself, not the session's link to it,
        // so that the tree finds, shows and titles it as any other object.
        TKernObject* current = nullptr;
        // A further window gets a null reference here and so has no user node. In the main window
        // CurrentLogin() steps in when the handle yields no user.
        if (IsMain()) {
            if (TdbmQOR* qor = dbmQOR())
                if (TKernElement* login = qor->hdlCurrentUser.GetValue()) {
                    auto* link = dynamic_cast<TKernObjectReference*>(login);
                    current = link ? link->GetKernObject() : ObjectOf(login);
                }
            if (!current) current = CurrentLogin();
        }
        result->SetReferenceValue(current);
    });
    DescribeEntryTree(settings);
    TreeView->ExplorerTree().SetKernHandle(&Expressionhandle);
    OutlookBar->ObjectBar().SetKernProperties(settings);
}

void TfrmExplorer::FormCreate() {
    TfrmObjectBase::FormCreate();
    captionTarget_ = std::make_unique<TKernCaptionTarget>(ExplorerCaptioncontroller, this);
    NavigationVisible = true;
    DetailVisible = true;
    TProjektbearbeiter* login = CurrentLogin();
    TreeViewAllowed = login && UserHasRight(login, kRightTreeView);
    // The tree comes up at the start when the setting "TreeViewStandard" is on and the user has
    // the right to the tree; if either is missing, it is the shortcut bar.
    SetShortcutBarMode(!(GetBoolProperty("TreeViewStandard") && TreeViewAllowed));
    navigationWidth_ = ShortcutBarMode ? kShortcutBarWidth : kTreeWidth;
    detailWidth_ = DefaultDetailWidth();
    resize(detailWidth_ + kShortcutBarWidth, height());
    // Works from the flags and widths set above, so it has to come after them.
    ApplyLayout();
    const QSize screen = ScreenSize();
    // Centres the window, 25 pixels of the screen's height being left out of the reckoning: a
    // height of 600 on a screen of 1080 gives a top of 227.
    move((screen.width() - width()) / 2, (screen.height() - height() - 25) / 2);
    // A further window stays without a root here and receives it from SetRootObject.
    if (isMain_ && login) Expressionhandle.SetRoot(login->RootEintraegeMember());
}

// An installer that has been set replaces the standard menus entirely, and Commands then stays
// empty. Otherwise the menus are made once, and a further call returns without effect.
void TfrmExplorer::InstallMenus() {
    if (MenuInstaller()) {
        MenuInstaller()(*this);
        return;
    }
    if (Commands) return;
    Commands = std::make_unique<TExplorerCommands>(*this, MainMenu1, ToolBar1);
    // From now on closing the main window depends on what Commands answers about a running timer.
    StopRunningTimer = [this] { return Commands->StopRunningTimer(); };
    for (QWidget* navigation : {static_cast<QWidget*>(TreeView), static_cast<QWidget*>(OutlookBar)}) {
        navigation->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(navigation, &QWidget::customContextMenuRequested, this,
                [this, navigation](const QPoint& position) { Commands->PopupAt(navigation, position); });
    }
    Commands->UpdateMenus();
    Commands->UpdateNeuThis(GetSelectedEntry());
    // A form may be docked already, as in CreateExplorerFor, where the object is shown before the
    // menus exist. Its lists could not be connected at that time, so it is made up for here.
    ConnectDockedLists();
}

// Gives the lists inside the docked form the explorer's context menu. It can be called as often as
// needed, and is called whenever a form is shown or the detail object is derived, because inner
// lists may appear late.
void TfrmExplorer::ConnectDockedLists() {
    QWidget* docked = pnlDetail->GetForm();
    if (!Commands || !docked) return;
    std::vector<TfrmQorKernGridList*> lists;
    if (auto* list = dynamic_cast<TfrmQorKernGridList*>(docked)) lists.push_back(list);
    // The list forms have no meta object of their own: findChildren would
    // take any widget for one.
    for (QWidget* child : docked->findChildren<QWidget*>())
        if (auto* inner = dynamic_cast<TfrmQorKernGridList*>(child)) lists.push_back(inner);
    for (TfrmQorKernGridList* list : lists) {
        TKernGridView* grid = &list->theGrid->View();
        // The policy doubles as the mark of a connected grid: without this test a repeated call
        // would connect it twice and the menu would pop up twice.
        if (grid->contextMenuPolicy() == Qt::CustomContextMenu) continue;
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this,
                [this, grid](const QPoint& position) { Commands->PopupAt(grid, position); });
    }
}

void TfrmExplorer::ShowStatus(const std::string& text) { StatusBar->showMessage(ToQString(text), 10000); }

std::vector<TKernObject*> TfrmExplorer::DetailSelection() {
    auto* docked = dynamic_cast<TfrmObjectBase*>(pnlDetail->GetForm());
    TfrmObjectBase* inner = docked ? GetInnermostSubForm(docked, nullptr) : nullptr;
    if (!inner) return {};
    TObjects rows;
    // A list's rows; elsewhere what the form's control last focused selects.
    if (auto* list = dynamic_cast<TfrmQorKernGridList*>(inner)) list->GetSelectedObjects(&list->theGrid->View(), rows);
    else if (QWidget* control = inner->focusWidget()) inner->GetSelectedObjects(control, rows);
    // Fewer than two rows count as no multiple selection: one selected row gives an empty result,
    // three give all three.
    if (rows.size() < 2) return {};
    return {rows.begin(), rows.end()};
}

std::vector<TKernObject*> TfrmExplorer::DetailContextObjects(TKernSubscriber* subscriber) {
    auto* docked = dynamic_cast<TfrmObjectBase*>(pnlDetail->GetForm());
    TfrmObjectBase* inner = docked ? GetInnermostSubForm(docked, subscriber) : nullptr;
    // Without a docked form the explorer's own context objects are used, which come from the
    // navigation.
    const TObjects& objects = inner ? inner->GetCurrentContextObjects(subscriber) : GetContextObjects(subscriber);
    return {objects.begin(), objects.end()};
}

void TfrmExplorer::MakeRootAndFocus(TKernObject* object) {
    SetRootObject(object);
    FocusFirstControl();
}

void TfrmExplorer::RootOnUser() {
    // Does nothing without a login, so the old root stays.
    if (TProjektbearbeiter* login = CurrentLogin()) Expressionhandle.SetRoot(login->RootEintraegeMember());
}

void TfrmExplorer::SetMenuInstaller(TMenuInstaller installer) { MenuInstaller() = std::move(installer); }

// Returns null without an object, or when the user may not view it, so callers must test the
// result. The window comes back hidden and deletes itself on closing, so the pointer must not be
// kept beyond that. The root is set before the menus are installed, because they are brought up to
// date for the selected entry.
TfrmExplorer* TfrmExplorer::CreateExplorerFor(TKernObject* object) {
    if (!object) return nullptr;
    if (dynamic_cast<TBusinessClassesRoot*>(object) && !HasViewRight(object)) return nullptr;
    auto* window = TfrmBase::Create<TfrmExplorer>(false);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->SetRootObject(object);
    window->SetDetailVisible(true);
    const bool tree = dynamic_cast<TProjekt*>(object) || dynamic_cast<TProjektbearbeiter*>(object) ||
                      dynamic_cast<TAdresseintrag*>(object);
    // The tree is offered for projects, users and addresses, and then just when the setting
    // "TreeViewDetailform" is on. SetNavigationVisible also demands the right to the tree.
    window->SetNavigationVisible(tree && GetBoolProperty("TreeViewDetailform"));
    window->InstallMenus();
    return window;
}

TfrmExplorer* TfrmExplorer::ShowExplorerFor(TKernObject* object) {
    TfrmExplorer* window = CreateExplorerFor(object);
    if (window) window->show();
    return window;
}

// ------------------------------------------------------------ the layout

int TfrmExplorer::NavigationWidth() const {
    int width = 0;
    // isHidden() asks for the panel's own state, so a panel counts even while the window itself is
    // not shown yet. A panel of 220 gives 223 with the splitter.
    if (!pnlMaster->isHidden()) width += pnlMaster->width() + kSplitterWidth;
    return width;
}

void TfrmExplorer::SetShortcutBarMode(bool on) {
    ShortcutBarMode = on;
    // The bar is connected to the root when its mode is first needed and stays connected
    // afterwards; the tree is connected from the constructor on.
    if (on) OutlookBar->ObjectBar().SetKernHandle(&Expressionhandle);
}

void TfrmExplorer::SetDetailVisible(bool visible) {
    DetailVisible = visible;
    ApplyLayout();
}

void TfrmExplorer::SetNavigationVisible(bool visible) {
    // The main window keeps its navigation, so the call has no effect there.
    if (isMain_) return;
    if (visible) ShortcutBarMode = false;
    // Without the right to the tree a wish to show it turns into hiding; the shortcut bar mode has
    // been left by then in either case.
    if (visible && !TreeViewAllowed) visible = false;
    NavigationVisible = visible;
    if (TKernObject* root = GetRootObject()) ShowObject(root);
    // A single top node is opened at once, so that the user sees what lies beneath it.
    if (NavigationVisible && TreeView->ExplorerTree().Count() == 1)
        TreeView->ExplorerTree().SetExpanded(TreeView->ExplorerTree().Item(0), true);
    ApplyLayout();
}

// Brings panels, buttons and window size in line with NavigationVisible, ShortcutBarMode and
// DetailVisible. The old widths are measured first, since the changes below would alter them. A
// window not yet shown gets its width from its parts; a visible one that is not maximized is moved
// and resized around the detail panel.
void TfrmExplorer::ApplyLayout() {
    const int oldNavigation = isVisible() ? NavigationWidth() : 0;
    const int oldDetail = pnlDetail->isHidden() ? 0 : pnlDetail->width();
    auto* stack = static_cast<QStackedLayout*>(pnlMaster->layout());
    int navigation = 0;
    if (NavigationVisible) {
        stack->setCurrentWidget(ShortcutBarMode ? static_cast<QWidget*>(OutlookBar) : TreeView);
        navigation = ShortcutBarMode ? kShortcutBarWidth : kTreeWidth;
        // A visible navigation keeps the width the user gave it with the splitter, even when tree
        // and bar are exchanged.
        if (isVisible() && !pnlMaster->isHidden()) navigation = pnlMaster->width();
    }
    actBrowserTree->setChecked(!ShortcutBarMode);
    actBrowserOutlook->setChecked(ShortcutBarMode);
    if (DetailVisible && detailWidth_ < 10) detailWidth_ = DefaultDetailWidth();
    pnlMaster->setVisible(NavigationVisible);
    pnlDetail->setVisible(DetailVisible);
    // A visible detail panel at least 10 wide keeps its width; otherwise the remembered
    // detailWidth_ applies.
    const int detail = DetailVisible ? (isVisible() && oldDetail >= 10 ? oldDetail : detailWidth_) : 0;
    if (!isVisible()) {
        // For a tree of 220 and a detail width of 550 the window becomes 773 wide with the
        // splitter. The minimum width holds if the sum is smaller.
        resize(std::max(minimumWidth(), (NavigationVisible ? navigation : 0) +
                                            (DetailVisible ? detail + (NavigationVisible ? kSplitterWidth : 0) : 0)),
               height());
    } else if (!isMaximized()) {
        // The detail panel keeps its place on the screen.
        const int newNavigation = NavigationVisible ? navigation + (DetailVisible ? kSplitterWidth : 0) : 0;
        // Hiding a tree of 220 gives 223: the left edge moves from 100 to 323 and the width drops
        // by 223, so the detail panel stays put. Showing the tree again gives -223 and reverses
        // both, with the left edge stopping at 0 and the width at the screen's right edge.
        const int shrunk = oldNavigation - newNavigation;
        const int left = std::max(0, x() + shrunk);
        int width = this->width() + (detail - oldDetail) - shrunk;
        const QSize screen = ScreenSize();
        width = std::min(width, screen.width() - left);
        move(left, y());
        resize(std::max(width, minimumWidth()), height());
    }
    if (NavigationVisible && DetailVisible) MainPanel->setSizes({navigation, std::max(detail, 10)});
    navigationWidth_ = navigation;
    pnlTop->setVisible(DetailVisible);
}

// ------------------------------------------------------------ showing

void TfrmExplorer::ShowObject(TKernObject* object) {
    // Brings the detail side in line with the given object; null empties it. An error from the
    // folder step is kept back until the object is selected and its form docked, and is then
    // raised again, so a folder whose refresh fails can still be seen.
    std::exception_ptr failure;
    if (auto* sql = dynamic_cast<TSqlOrdner*>(object); sql && !SkipSqlFolderStep) {
        // An SQL folder either asks through its dialog or is refreshed, as its ShowDialog member
        // says, before its contents are shown. A search hit skips this step.
        try {
            if (sql->ShowDialogMember()->GetAsBoolean())
                OpenSqlFolderDialog(sql);
            else
                sql->Refresh();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    hdlTreeViewSelected.SetRoot(object);
    // The skip holds for one showing; the next selection runs the folder step again.
    SkipSqlFolderStep = false;
    if (object && HasViewRight(object)) {
        TFormProvider& provider = MainFormProvider();
        const TFormClass formClass = provider.FindFormClass(object->ClassType(), object->ClassType(), false);
        auto* docked = dynamic_cast<TProvidedForm*>(pnlDetail->GetForm());
        // A docked form of the right class is kept and merely gets the new object below. A
        // container gets a newly acquired form each time, even when the class is the same.
        if (dynamic_cast<TContainer*>(object) || !docked || !formClass || docked->ClassType() != formClass.Class) {
            pnlDetail->SetForm(nullptr);
            if (TProvidedForm* made = provider.AcquireForm(formClass, object))
                if (auto* widget = dynamic_cast<QWidget*>(made)) {
                    // The root is set before docking, so the form has its object when the panel
                    // shows it.
                    if (auto* form = dynamic_cast<TfrmObjectBase*>(made)) form->SetRootObject(object);
                    pnlDetail->SetForm(widget);
                }
        }
        if (auto* form = dynamic_cast<TfrmObjectBase*>(pnlDetail->GetForm()))
            if (form->GetRootObject() != object) form->SetRootObject(object);
    } else {
        pnlDetail->SetForm(nullptr);
        // Called directly, so that hdlDetailObject is derived anew when no form is docked either.
        pnlDetailAfterShowForm();
    }
    if (failure) std::rethrow_exception(failure);
    if (Commands) Commands->UpdateNeuThis(object);
}

QWidget* TfrmExplorer::DockedForm() const { return pnlDetail->GetForm(); }

// Null empties the detail side but leaves the navigation on its former root, because
// Expressionhandle is then not touched.
void TfrmExplorer::SetRootObject(TKernObject* object) {
    if (object) Expressionhandle.SetRoot(object);
    ShowObject(object);
    TfrmObjectBase::SetRootObject(object);
}

TKernObject* TfrmExplorer::GetRootObject() { return ObjectOf(Expressionhandle.GetValue()); }

TKernObject* TfrmExplorer::GetSelectedEntry() { return ObjectOf(hdlTreeViewSelected.GetValue()); }

// The docked form follows the selection. A subscriber is therefore attached to hdlDetailForm and
// told to subscribe anew when that handle's value changes.
TfrmBase* TfrmExplorer::GetSubForm(TKernSubscriber* subscriber) {
    if (subscriber) {
        hdlDetailForm.GetValueElement()->AddSubscription(subscriber, KernEventSet({EventValueChanged}),
                                                         RequestResubscribe);
        // Derived now, so that its next change is told.
        hdlDetailForm.GetValue();
    }
    return dynamic_cast<TfrmBase*>(pnlDetail->GetForm());
}

void TfrmExplorer::hdlDetailFormMakeKernCurrent(TKernElement* root, TKernIndirectElement* result,
                                                TKernSubscriber* subscriber, bool resubscribe) {
    if (resubscribe && subscriber && root)
        root->AddSubscription(subscriber, KernEventSet({EventValueChanged}), RequestResubscribe);
    TKernObject* selected = ObjectOf(root);
    // An object the user may not view counts as no selection, which matches ShowObject docking no
    // form for it.
    result->SetReferenceValue(selected && HasViewRight(selected) ? selected : nullptr);
}

void TfrmExplorer::hdlDetailObjectMakeKernCurrent(TKernIndirectElement* result, TKernSubscriber* subscriber,
                                                  bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    // Through this window's own GetSubForm, so that another selection is
    // heard too.
    TfrmObjectBase* inner = GetInnermostSubForm(this, watch);
    // If the search for the innermost form ends at this window, no deeper form is there, and the
    // detail object is null.
    TKernElement* current = inner != this ? inner->GetCurrentObject(watch, resubscribe) : nullptr;
    result->SetReferenceValue(current ? current->GetValue() : nullptr);
    // A docked form may make its inner lists later (a container's tabs):
    // they get the explorer's context menu once they are there.
    ConnectDockedLists();
}

void TfrmExplorer::pnlDetailAfterShowForm() {
    // hdlDetailObject has no root handle to follow, so the change of form has to be announced by
    // invalidating its element.
    static_cast<TxonExpressionElement*>(hdlDetailObject.GetValueElement())->Invalidate();
    ConnectDockedLists();
}

void TfrmExplorer::StartQuickSearch(QObject* sender) {
    if (auto* form = dynamic_cast<TfrmObjectBase*>(pnlDetail->GetForm())) form->StartQuickSearch(sender);
}

TKernElement* TfrmExplorer::GetObjectAt(QWidget* control, QPoint position) {
    if (control == TreeView || control == TreeView->viewport()) return TreeView->GetElementAt(position.x(), position.y());
    return nullptr;
}

void TfrmExplorer::AddContextObjects(TObjects& list, TKernSubscriber* subscriber) {
    // What counts as context depends on the navigation: without one it is the selected entry, with
    // the shortcut bar the bar's context elements, and with the tree the elements along the
    // selected path. Elements that hold no object are left out.
    if (!NavigationVisible) {
        if (TKernObject* selected = GetSelectedEntry()) list.push_back(selected);
    } else if (ShortcutBarMode) {
        std::vector<TKernElement*> elements;
        OutlookBar->ObjectBar().AddContextElements(elements);
        for (TKernElement* element : elements)
            if (TKernObject* object = ObjectOf(element)) list.push_back(object);
    } else {
        TxonTreePath path;
        TreeView->ExplorerTree().GetSelectedPath(path);
        for (TKernElement* element : path)
            if (TKernObject* object = ObjectOf(element)) list.push_back(object);
    }
    (void)subscriber;
}

void TfrmExplorer::FocusFirstControl() {
    if (auto* form = dynamic_cast<TfrmBase*>(pnlDetail->GetForm())) form->FocusFirstControl();
}

// A change in the tree arrives here. Errors, including the one ShowObject raises again at its end,
// go to the error handler instead of back into the tree.
void TfrmExplorer::TreeViewChange() {
    try {
        ShowObject(ObjectOf(TreeView->ExplorerTree().GetSelectedElement()));
    } catch (...) {
        ApplicationErrorHandler(std::current_exception(), 0);
    }
}

void TfrmExplorer::OutlookBarItemClick() {
    try {
        ShowObject(ObjectOf(OutlookBar->ObjectBar().ClickedElement()));
    } catch (...) {
        ApplicationErrorHandler(std::current_exception(), 0);
    }
}

// ------------------------------------------------------------ position

void TfrmExplorer::SaveWindowPos() {
    TProjektbearbeiter* login = CurrentLogin();
    if (!login) return;
    const int navigation = pnlMaster->isHidden() ? navigationWidth_ : pnlMaster->width();
    // This merely sets the member of the login. FormCloseQuery calls it ahead of its update of the
    // database, so the position is saved with the other changes.
    login->FormPosMainMember()->SetAsString(WriteWindowPosition({x(), y(), width(), height(), navigation}));
}

void TfrmExplorer::RestoreWindowPos() {
    TProjektbearbeiter* login = CurrentLogin();
    if (!login) return;
    const QSize screen = ScreenSize();
    // A part that is no whole number throws from here to the caller, with nothing moved yet. A
    // text without five parts, an empty one included, leaves the window where it is.
    const std::optional<TWindowPosition> stored =
        ReadWindowPosition(login->FormPosMainMember()->GetAsString(), screen.width(), screen.height(), minimumWidth(),
                           minimumHeight());
    if (!stored) return;
    navigationWidth_ = stored->Navigation;
    setGeometry(stored->Left, stored->Top, stored->Width, stored->Height);
    // The detail panel gets what the navigation and splitter leave: a width of 1000 with a
    // navigation of 220 gives 777, and at least 10 in any case.
    if (NavigationVisible && DetailVisible)
        MainPanel->setSizes({navigationWidth_, std::max(stored->Width - navigationWidth_ - kSplitterWidth, 10)});
}

// ------------------------------------------------------------ navigation

void TfrmExplorer::ShowStartContainer() {
    TProjektbearbeiter* login = CurrentLogin();
    if (!login) return;
    TKernObject* start = nullptr;
    // A start container that cannot be determined is logged and passed over, so the window still
    // comes up, without a selection.
    try {
        start = StartContainer(login);
    } catch (const std::exception& error) {
        LogError("gui", std::string("start container: ") + error.what());
    }
    if (start) SelectInNavigation(start);
}

void TfrmExplorer::SelectInNavigation(TKernObject* object) {
    if (ShortcutBarMode) {
        // The bar is brought up to date before its first sheet is activated, as the sheets may not
        // be there yet.
        OutlookBar->Sync();
        if (OutlookBar->Bar().SheetCount() > 0) OutlookBar->Bar().SetActiveSheet(OutlookBar->Bar().Sheets(0));
        ShowObject(object);
        return;
    }
    // The path runs from the object up to the user's node. If the tree does not find it, the
    // object is shown without being selected there.
    TxonTreePath path{object};
    if (TProjektbearbeiter* login = CurrentLogin()) path.push_back(login);
    // Shown at once, not after the tree's delay: the window may show now.
    if (TreeView->ExplorerTree().SelectPath(path))
        TreeView->ExplorerTree().FlushChange();
    else
        ShowObject(object);
}

// Selects the found object in the tree, with its chain of parent folders as path, or shows it
// directly when the shortcut bar is in use or the tree does not find it. The SQL folder step is
// skipped, so a hit opens no dialog.
void TfrmExplorer::ShowSearchResult(TKernObject* object) {
    SkipSqlFolderStep = true;
    if (ShortcutBarMode) {
        ShowObject(object);
    } else {
        TxonTreePath path{object};
        auto* folder = dynamic_cast<TAbstractOrdner*>(object);
        TKernObject* parent = folder ? folder->ParentordnerObject() : nullptr;
        // Climbs from the folder to the top: C inside B inside A gives the path C, B, A. An object
        // that is no folder has itself as the whole path. The limit of 100 steps ends the climb if
        // the parents form a ring.
        for (int guard = 0; parent && guard < 100; ++guard) {
            path.push_back(parent);
            auto* up = dynamic_cast<TAbstractOrdner*>(parent);
            parent = up ? up->ParentordnerObject() : nullptr;
        }
        // The selection is told after a delay: told now, while the step is
        // still skipped.
        if (TreeView->ExplorerTree().SelectPath(path))
            TreeView->ExplorerTree().FlushChange();
        else
            ShowObject(object);
    }
    // ShowObject resets this too, but it need not have run if the tree's selection did not change;
    // a flag left on would skip the step for the next folder.
    SkipSqlFolderStep = false;
    FocusFirstControl();
}

void TfrmExplorer::RebuildSearchMenu() { pnlSearch->Reload(); }

// ------------------------------------------------------------ show, close, keys

void TfrmExplorer::showEvent(QShowEvent* event) {
    TfrmObjectBase::showEvent(event);
    // A window can be shown several times, for instance after being minimized; the start work
    // below belongs to the first time.
    if (shownOnce_) return;
    shownOnce_ = true;
    if (isMain_) CloseSplash();
    RebuildSearchMenu();
    // Runs after the show event has been handled, when the controls can take the focus.
    QTimer::singleShot(1, this, [this] { Guarded([this] { FocusTimer(); }); });
}

void TfrmExplorer::FocusTimer() {
    // Opens a single top node here too, because the main window never gets past the first line of
    // SetNavigationVisible.
    if (!ShortcutBarMode && NavigationVisible && TreeView->ExplorerTree().Count() == 1)
        TreeView->ExplorerTree().SetExpanded(TreeView->ExplorerTree().Item(0), true);
    FocusFirstControl();
}

// Decides whether the window may close; false keeps it open. The steps are ordered so that the
// user's refusals come before the position is stored and the database updated. An incomplete entry
// the user agreed to delete is gone, however, even if a later question is answered with no.
bool TfrmExplorer::FormCloseQuery() {
    // Waiting changes are applied first, so that the test for completeness sees them.
    TKernQueueable::ApplyAll();
    TKernObject* selected = GetSelectedEntry();
    if (IsIncomplete(selected)) {
        auto* entry = static_cast<TUserEintrag*>(selected);
        const std::string text =
            Format(Translate(dlgNotValid.Message), {entry->HintIsValidMember()->GetAsString()});
        if (dlgNotValid.Execute(text) != mrYes) return false;
        TQorSession* session = glbProjekt::Session();
        // The context must be ended on both paths, which is why the handler below ends it before
        // passing the error on.
        session->BeginSystemContext();
        try {
            // Form and selection let go of the entry before it is deleted, so that no control is
            // left on a deleted object.
            pnlDetail->SetForm(nullptr);
            hdlTreeViewSelected.SetRoot(nullptr);
            entry->DeleteEintrag();
        } catch (...) {
            session->EndSystemContext();
            throw;
        }
        session->EndSystemContext();
    }
    if (isMain_) {
        const std::string question = Format(Translate("Wollen Sie %s wirklich beenden ?"), {GetTranslatedAppTitle()});
        if (msgExitOK.Execute(question) != mrYes) return false;
        // Asked after the user's yes; a refusal here keeps the program open.
        if (StopRunningTimer && !StopRunningTimer()) return false;
        if (TQorSession* session = glbProjekt::Session()) {
            TKernObjectList* invalid = session->InvalidObjectsMember();
            // DeleteInvalidObjects runs in either case. The list is put to the user just when it
            // has entries, and anything but yes stops the closing.
            if (invalid->Count() == 0) {
                session->DeleteInvalidObjects();
            } else {
                if (!ConfirmDeleteInvalidObjects || !ConfirmDeleteInvalidObjects()) return false;
                session->DeleteInvalidObjects();
            }
        }
        SaveWindowPos();
    }
    // Closing goes ahead: the pending changes are saved.
    GetUpdateDbTracker().UpdateDatabase();
    return true;
}

// An error while deciding is reported and leaves mayClose false, so a failed save keeps the window
// open and the user's work with it.
void TfrmExplorer::closeEvent(QCloseEvent* event) {
    bool mayClose = false;
    try {
        mayClose = FormCloseQuery();
    } catch (...) {
        ApplicationErrorHandler(std::current_exception(), 0);
    }
    if (!mayClose) {
        event->ignore();
        return;
    }
    // The form is undocked while the window is still whole, and OnMainWindowClosed comes last,
    // when the base class has finished its part.
    pnlDetail->SetForm(nullptr);
    TfrmObjectBase::closeEvent(event);
    if (isMain_ && OnMainWindowClosed) OnMainWindowClosed();
}

// F6 without modifiers goes to the search field if that is visible; other keys are offered to the
// docked form. The result tells keyPressEvent whether the key has been used up.
bool TfrmExplorer::FormShortCut(QKeyEvent* key) {
    if (key->key() == Qt::Key_F6 && key->modifiers() == Qt::NoModifier && pnlSearch->isVisible()) {
        pnlSearch->edtSearch->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    return SendKeyToDockedForm(pnlDetail->GetForm(), *key, forwarding_);
}

void TfrmExplorer::keyPressEvent(QKeyEvent* event) {
    // Escape is passed over before the docked form or the base class can act on it, so it does not
    // close the explorer from here.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    if (FormShortCut(event)) {
        event->accept();
        return;
    }
    TfrmObjectBase::keyPressEvent(event);
}

}  // namespace kalmor
