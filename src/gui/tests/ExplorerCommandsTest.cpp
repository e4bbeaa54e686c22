// The explorer's menus and commands over a window of the test that offers
// what the menus need of the explorer, on the shared database.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/QorCommands.h"
#include "binding/KernDisplayQueue.h"
#include "binding/KernHandles.h"
#include "business/BusinessClasses.h"
#include "business/core/UpdateDbTracker.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessStoredSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "business/tests/FakeReportManager.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "foundation/AbstractGui.h"
#include "gui/forms/BaseForms.h"
#include "gui/forms/ExplorerCommands.h"
#include "gui/shell/Desktop.h"
#include "gui/shell/frmSplash.h"
#include "gui/platform/QtToolkit.h"
#include "gui/tests/GuiTestSupport.h"
#include "kern/KernClassFactory.h"
#include "kern/KernList.h"
#include "ocl/KernOcl.h"
#include "reports/service/ReportService.h"

namespace kalmor::test {
namespace {

// A link type whose links may never be destroyed.
class TUnbreakableLinkTyp : public TGenericLinkTyp {
    KERN_CLASS(TUnbreakableLinkTyp, TGenericLinkTyp)
public:
    using TGenericLinkTyp::TGenericLinkTyp;
    // Takes no account of the two users, so the refusal holds for each login and for
    // administrators too.
    bool IsDestroyable(TUserEintrag*, TUserEintrag*) override { return false; }
};

// The window of the tests: the handles and answers the menus ask for.
class TTestExplorer : public TfrmObjectBase, public IExplorerHost {
public:
    // Both handles get the expression "self", so the value of each is the object set as its root.
    // They are prepared before the commands are built, because the commands take this window as
    // their host and ask it for these handles. The menu bar and the tool bar belong to the
    // commands and are only placed in the layout here.
    TTestExplorer() {
        setObjectName("frmTestExplorer");
        for (TKernExpressionHandle* handle : {&selected, &detail}) handle->SetExpression("self");
        commands = std::make_unique<TExplorerCommands>(*this);
        auto* layout = new QVBoxLayout(this);
        layout->setMenuBar(&commands->MenuBar());
        layout->addWidget(&commands->ToolBar());
        layout->addStretch();
        resize(700, 300);
    }
    // The commands were built on this window as their host, so they go first, while the handles
    // and the base form still exist.
    ~TTestExplorer() override { commands.reset(); }

    // Sets both handles to the same object, as if the selected entry were also the one shown in
    // the detail. Tests call it before they fill a menu, since the menus read the handles at that
    // moment.
    void Select(TKernObject* object) {
        selected.SetRoot(object);
        detail.SetRoot(object);
    }
    TfrmObjectBase& ExplorerForm() override { return *this; }
    bool IsMainWindow() override { return true; }
    TKernElementHandle& SelectedHandle() override { return selected; }
    TKernElementHandle& DetailObjectHandle() override { return detail; }
    // The cast gives null when the handle holds something other than an object, for example a
    // list.
    TKernObject* SelectedEntry() override { return dynamic_cast<TKernObject*>(selected.GetValue()); }
    // Returns whatever the test put into context and ignores the subscriber, so a later change of
    // that list notifies nobody. Set the list before the command runs.
    std::vector<TKernObject*> DetailContextObjects(TKernSubscriber*) override { return context; }
    bool IsNavigationShown() override { return navigation; }
    bool IsShortcutBarMode() override { return false; }
    void ViewAsTree() override {}
    void ViewAsShortcutBar() override {}
    QAction* HistoryAction(bool) override { return nullptr; }
    QAction* ViewAction(bool) override { return nullptr; }
    // Opening a window and changing the root are only recorded, here and in MakeRootAndFocus. A
    // test can so tell which of the two ways a command took, and no second window appears.
    void OpenFurtherWindow(TKernObject* object) override { furtherWindows.push_back(object); }
    void MakeRootAndFocus(TKernObject* object) override { rooted.push_back(object); }
    void AttachCloseSubscriber() override {}
    // Together with ShowUserStartContainer it writes to one list, so a test can check the order of
    // the two calls as well as that they happened.
    void RootOnUser() override { steps.push_back("root"); }
    void ShowUserStartContainer() override { steps.push_back("start"); }
    void QuickSearch() override {}
    void CloseWindow() override {}
    // Appends to the caller's list and leaves the entries already in it.
    void AddContextObjects(TObjects& list, TKernSubscriber*) override {
        for (TKernObject* object : context) list.push_back(object);
    }

    TKernExpressionHandle selected, detail;
    std::vector<TKernObject*> context;
    bool navigation = true;
    std::vector<TKernObject*> furtherWindows, rooted;
    std::vector<std::string> steps;
    std::unique_ptr<TExplorerCommands> commands;
};

// Runs the step on the modal window once one is shown that it takes (the
// step answers true), trying again a while otherwise.
void WhenShown(std::function<bool(QWidget&)> step, int tries = 100) {
    // Call this before the code that opens the modal window: that code blocks, and the timer then
    // fires inside the window's own event loop. The step is copied into the timer because the
    // caller has returned by then; whatever it captures by reference must outlive the tries. With
    // 100 tries it looks up to 101 times, 5 ms apart, so for about half a second, and then gives
    // up without a failure of its own.
    QTimer::singleShot(5, [step, tries] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && step(*modal)) return;
        if (tries > 0) WhenShown(step, tries - 1);
    });
}

// Clicks the button of a message with that caption; false when the shown
// window has none.
bool Click(QWidget& shown, const QString& caption) {
    // For a window that is not a message form the cast gives null, the loop does not start and the
    // answer is false, so WhenShown goes on waiting for the right window.
    auto* form = dynamic_cast<TMessageForm*>(&shown);
    for (int i = 0; form && i < form->ButtonCount(); ++i)
        if (form->Button(i)->text() == caption) {
            // The click may close the form, so nothing touches it afterwards.
            form->Button(i)->click();
            return true;
        }
    return false;
}

// Fixture that runs the real menu commands against the test window. A test steers it through three
// fields that the installed functions read at each question: kinds and refusedElements for the
// rights, held for the keyboard. A change of these shows in a menu only after that menu is updated
// or filled again.
class ExplorerMenus : public StoredBusinessTest {
protected:
    void SetUp() override {
        StoredBusinessTest::SetUp();
        // An earlier test's registration of the business forms may have
        // left openers behind.
        ExplorerOpeners() = TExplorerOpeners{};
        // Conditions such as those of the scripts, and the "self" of the window's handles, are
        // expressions that need an evaluator.
        TKernOcl::RegisterAsSystemEvaluator();
        RegisterKernClassFactory(KernObjectClassFactory<TUnbreakableLinkTyp>());
        // Drops the space of the base class before the next one opens the same database file. The
        // assignment alone would build the new space while the old one still existed.
        space_.reset();
        space_ = std::make_unique<BusinessSpace>(
            SharedBusinessDatabase().File(), false, AnsweredUserInstaller([](TKernGeneratedClassList& classes) {
                // The generated classes have to be in the list before the loop can look for one.
                // The loop then swaps the class behind the model name "GenericLinkTyp", so each
                // link type made under that name in this fixture is a TUnbreakableLinkTyp, in all
                // its tests and not just in the one about links.
                GeneratedCodes().FindByModelName("BusinessClasses")->Installer(classes);
                for (int i = 0; i < classes.Count(); ++i) {
                    auto* d = static_cast<TKernGeneratedClassDescriptor*>(classes.Items(i));
                    if (d->ModelClassName == "GenericLinkTyp") d->Class = TUnbreakableLinkTyp::StaticClass();
                }
            }));
        // Answers each question about rights from the fixture's fields. Kinds up to 5 are granted
        // first, even for a refused element. Above that a refused element gets no, and otherwise
        // the kind must be in kinds. With kinds = {kRightExecute}, a report in refusedElements is
        // refused for that kind while its neighbours are allowed.
        SetAnsweredRights([this](TProjektbearbeiter*, int kind, TClass, TKernObject* element, const std::string&,
                                 bool) {
            if (kind <= 5) return true;
            if (refusedElements.count(element)) return false;
            return kinds.count(kind) > 0;
        });
        // Replaces the validation of new objects with one that does nothing, so tests can store
        // objects with only a few fields filled.
        GetUpdateDbTracker().SetNewObjectsValidation([](TQorSession&) {});
        user = LogIn(*space_);
        user->AktivMember()->SetAsBoolean(true);
        RegisterQorCommands();
        // The queue gets a bare pointer to the toolkit, so the toolkit has to live until TearDown
        // has taken that pointer back.
        toolkit = std::make_unique<TQtToolkit>();
        SetQueuePosterFactory(toolkit.get());
        CreateQueueLists();
        // Menus that ask for the held keys get the field instead of the keyboard; a test "presses"
        // Ctrl by assigning to held. The function refers to this fixture and must be replaced
        // before the fixture goes.
        HeldModifiers() = [this] { return held; };
        // Comes last, so that the rights, the commands, the evaluator and the display queue are in
        // place when the window builds its menus.
        window.reset(TfrmBase::Create<TTestExplorer>());
    }
    // Undoes SetUp from the top down. The window goes first, as its handles and commands use what
    // follows. The queue lists are freed and the poster factory cleared before the toolkit they
    // rely on is deleted. The functions for rights and held keys refer to this fixture and are
    // replaced, so that a later test does not call into a destroyed one.
    void TearDown() override {
        window.reset();
        ExplorerOpeners() = TExplorerOpeners{};
        HeldModifiers() = [] { return QGuiApplication::queryKeyboardModifiers(); };
        ReportsInterface::RegisterReportManager(nullptr);
        FreeQueueLists();
        SetQueuePosterFactory(nullptr);
        toolkit.reset();
        SetAnsweredRights(nullptr);
        StoredBusinessTest::TearDown();
    }
    // Delivers what the code under test has posted and then runs pending events, so that delayed
    // updates have taken place before a test looks at the result.
    static void EventLoopRound() {
        for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    TExplorerCommands& Commands() { return *window->commands; }
    // The visible entries of a menu: captions, "-" for a separator.
    static std::vector<std::string> Shown(const QMenu& menu) {
        // Hidden entries are left out but visible separators stay, so a comparison with the whole
        // list also reveals a doubled, leading or trailing separator. Captions keep their "&".
        std::vector<std::string> shown;
        for (QAction* action : menu.actions())
            if (action->isVisible()) shown.push_back(action->isSeparator() ? "-" : action->text().toStdString());
        return shown;
    }
    TProjekt* Project(const std::string& code) {
        auto* project = New<TProjekt>("Projekt");
        project->CodeMember()->SetAsString(code);
        return project;
    }

    // The kinds of right above 5 that are granted. It starts empty, so a test begins without
    // administrator rights.
    std::set<int> kinds;
    // Elements refused for the kinds above 5, whatever kinds contains.
    std::set<TKernObject*> refusedElements;
    Qt::KeyboardModifiers held = Qt::NoModifier;
    TProjektbearbeiter* user = nullptr;
    std::unique_ptr<TQtToolkit> toolkit;
    std::unique_ptr<TTestExplorer> window;
};

// Each item depends on several conditions, so the test changes one at a time and updates or fills
// the menu again after each change.
TEST_F(ExplorerMenus, CtrlShowsTheDebugItemsAndAdministratorItemsNeedRightSix) {
    // The items need an opener as well as the right. With openers set from the start, the first
    // check can fail only because of the right.
    auto noop = [](QWidget*) {};
    ExplorerOpeners().ScriptEditor = noop;
    ExplorerOpeners().PythonEditor = noop;
    ExplorerOpeners().Extensions = noop;
    TExplorerCommands& commands = Commands();

    commands.UpdateMenus();
    for (const char* item : {"itmOptSep1", "itmScriptEditor", "itmPythonEditor", "itmExtensions"})
        EXPECT_FALSE(commands.Item(item)->isVisible()) << item;
    kinds = {kRightAdmin};
    commands.UpdateMenus();
    for (const char* item : {"itmOptSep1", "itmScriptEditor", "itmPythonEditor", "itmExtensions"})
        EXPECT_TRUE(commands.Item(item)->isVisible()) << item;
    // Without an evaluation window "Bench&marking..." stays hidden even for
    // an administrator.
    EXPECT_FALSE(commands.Item("itmAnalyse")->isVisible());

    // The administrator right is still granted here, so Ctrl alone makes the difference between
    // the two fills.
    commands.FillOptionenMenu();
    EXPECT_FALSE(commands.Item("itmLogviewer")->isVisible());
    held = Qt::ControlModifier;
    commands.FillOptionenMenu();
    EXPECT_TRUE(commands.Item("itmLogviewer")->isVisible());

    // "System Edit..." (offered to administrators) only with Ctrl held.
    TProjekt* project = Project("P-1");
    window->Select(project);
    held = Qt::NoModifier;
    commands.FillEintragMenu();
    QAction* sysEdit = FindAction(*commands.Menu("itmEintrag"), "CmdSysEdit");
    ASSERT_NE(sysEdit, nullptr);
    EXPECT_FALSE(sysEdit->isVisible());
    held = Qt::ControlModifier;
    commands.FillEintragMenu();
    // Searched again, because a fill may put new actions into the menu and the pointer from the
    // earlier fill must not be relied on.
    sysEdit = FindAction(*commands.Menu("itmEintrag"), "CmdSysEdit");
    ASSERT_NE(sysEdit, nullptr);
    EXPECT_TRUE(sysEdit->isVisible());
}

// The counterpart of the test above: here the right is granted throughout and the openers are what
// changes.
TEST_F(ExplorerMenus, TheDesktopsOpenersOfferTheScriptingWindowsAndOpenTheAboutWindow) {
    TExplorerCommands& commands = Commands();
    kinds = {kRightAdmin};
    commands.UpdateMenus();
    // SetUp has emptied the openers, so the items stay hidden even for an administrator.
    for (const char* item : {"itmScriptEditor", "itmPythonEditor", "itmExtensions"})
        EXPECT_FALSE(commands.Item(item)->isVisible()) << item;
    commands.FillHelpMenu();
    EXPECT_FALSE(commands.Item("itmAbout")->isVisible());

    InstallExplorerOpeners();
    commands.UpdateMenus();
    for (const char* item : {"itmScriptEditor", "itmPythonEditor", "itmExtensions"})
        EXPECT_TRUE(commands.Item(item)->isVisible()) << item;
    commands.FillHelpMenu();
    ASSERT_TRUE(commands.Item("itmAbout")->isVisible());
    commands.Item("itmAbout")->trigger();
    // Lets the window that the item opens come up before it is looked for.
    EventLoopRound();
    ASSERT_NE(SplashWindow(), nullptr);
    EXPECT_TRUE(SplashWindow()->isVisible());
    CloseSplash();
    // Taking the openers out does not touch the menu by itself; the item disappears with the next
    // UpdateMenus.
    RemoveExplorerOpeners();
    commands.UpdateMenus();
    EXPECT_FALSE(commands.Item("itmPythonEditor")->isVisible());
}

// Hands out the same reports for each object and class, in the order they were added and without
// sorting. Any order or filtering seen in the menu therefore comes from the menu code.
struct ListingReports : FakeReportManager {
    std::vector<TBericht*> Reports;
    void GetReports(TKernObject*, TKernClassRTInfo*, std::vector<TBericht*>& result) override {
        result.insert(result.end(), Reports.begin(), Reports.end());
    }
};

TEST_F(ExplorerMenus, ReportsAreSortedByGroupOrderAndNameWithOneSeparatorWhereTheGroupChanges) {
    // The test keeps its own share of the manager, so reports can still be added after the
    // registration; the menu asks for them when it is filled.
    auto manager = std::make_shared<ListingReports>();
    std::vector<TReportRequest> runs;
    manager->Execute = [&runs](const TReportRequest& request) { runs.push_back(request); };
    ReportsInterface::RegisterReportManager(manager);
    // Makes a report definition with its group and its order within the group, and adds it to
    // those the manager lists.
    auto report = [&](const char* name, int group, int order) {
        auto* made = New<TBericht>("Bericht");
        made->BerichtNameMember()->SetAsString(name);
        made->GroupIdxMember()->SetAsInteger(group);
        made->OrderIdxMember()->SetAsInteger(order);
        manager->Reports.push_back(made);
        return made;
    };
    // Added in an order that differs from the expected one. Group 1 comes before group 2, although
    // "Zeitrapport" has the lowest order, 0. "Offene Posten" and "Adressliste" tie with group 1
    // and order 5, so the name decides and "Adressliste" leads. The one change of group, from 1 to
    // 2, gives the one separator.
    report("Zeitrapport", 2, 0);
    report("Offene Posten", 1, 5);
    report("Adressliste", 1, 5);
    // With order 1 it would be the first entry of group 1; since the user may not execute it, it
    // must leave neither an entry nor a separator.
    TBericht* hidden = report("Geheim", 1, 1);
    refusedElements = {hidden};
    kinds = {kRightExecute};
    TProjekt* project = Project("P-2");
    window->Select(project);

    TExplorerCommands& commands = Commands();
    commands.FillDruckenMenu();
    EXPECT_EQ(Shown(*commands.Menu("itmDrucken")),
              (std::vector<std::string>{"Adressliste", "Offene Posten", "-", "Zeitrapport"}));
    EXPECT_EQ(commands.PrintObject(), project);
    // With a template chooser its item follows after a separator.
    ExplorerOpeners().PrintTemplate = [](TKernObject*, QWidget*) {};
    commands.FillDruckenMenu();
    EXPECT_EQ(Shown(*commands.Menu("itmDrucken")),
              (std::vector<std::string>{"Adressliste", "Offene Posten", "-", "Zeitrapport", "-",
                                        "&Vorlage auswählen..."}));

    // The item found under this name is the first report of the list, and triggering it runs that
    // report for the selected project without a dialog.
    FindAction(*commands.Menu("itmDrucken"), "itmReport")->trigger();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].Object, project);
    EXPECT_EQ(runs[0].Definition->BerichtNameMember()->GetAsString(), "Adressliste");
    EXPECT_EQ(runs[0].ShowDialog, false);
}

// The report manager of the program: the print menu of a project lists the
// definitions of its registered reports for projects, by translated name;
// a list report, one for addresses and one of a report that is not
// registered stay out.
TEST_F(ExplorerMenus, ThePrintMenuOfAProjectListsItsRegisteredReportsByTranslatedName) {
    // Translates a single text and returns all others unchanged. The translation also moves the
    // entry: as "Projektanzeige" it would stand after "Fakturavorschlag", as "Anzeige des
    // Projekts" it stands before it. The expected list so proves that sorting uses the translated
    // name.
    struct Texts : TTranslationMgr {
        std::string Translate(const std::string& text) override {
            return text == "Projektanzeige" ? "Anzeige des Projekts" : text;
        }
        void SetLanguage(const std::string&, bool) override {}
        std::string GetLanguage(int) override { return "Deutsch"; }
        std::string GetLanguageCode() override { return "DE"; }
        void SubscribeToLanguage(TKernSubscriber*, int) override {}
    };
    RegisterTranslationMgr(std::make_unique<Texts>());
    InstallReportService();
    struct Definition {
        const char* name;
        const char* report;
        const char* classes;
        bool list;
    };
    // The first three rows are the ones expected in the menu. Each of the other three misses by
    // one point only: the list flag, the class or the report name. If one turns up, its name tells
    // which condition failed.
    for (const Definition& d : {Definition{"Übersicht Einzelprojekt", "repProjektDetail", "Projekt", false},
                                Definition{"Projektanzeige", "repProjektanzeige", "Projekt", false},
                                Definition{"Fakturavorschlag", "repFakturavorschlagPDet", "Projekt", false},
                                Definition{"Projektliste", "repProjektList", "Projekt", true},
                                Definition{"Adresse", "repAdressenDetail", "Adresseintrag", false},
                                Definition{"Verschwunden", "repGibtEsNicht", "Projekt", false}}) {
        auto* made = New<TBerichtIntern>("BerichtIntern");
        made->BerichtNameMember()->SetAsString(d.name);
        made->InternalNameMember()->SetAsString(d.report);
        made->KlassenMember()->SetAsString(d.classes);
        made->ListReportMember()->SetAsBoolean(d.list);
        // A definition is either a list report or a single report here, never both.
        made->SingleReportMember()->SetAsBoolean(!d.list);
    }
    kinds = {kRightExecute};
    window->Select(Project("P-3"));

    TExplorerCommands& commands = Commands();
    commands.FillDruckenMenu();
    EXPECT_EQ(Shown(*commands.Menu("itmDrucken")),
              (std::vector<std::string>{"Anzeige des Projekts", "Fakturavorschlag", "Übersicht Einzelprojekt"}));
    // The translations are global, so they are taken out again for the tests that follow.
    RegisterTranslationMgr(nullptr);
}

TEST_F(ExplorerMenus, DeletingAnAddressInAFolderOffersReferenceRemovalOrDeletion) {
    kinds = {kRightAdmin};
    auto* folder = New<TOrdner>("Ordner");
    folder->TypesMember()->SetAsString("Person");
    auto* person = New<TPerson>("Person");
    person->NameMember()->SetAsString("Muster");
    folder->Add(person);
    // The person must be stored before the command runs. Only from the state bpsOld is the later
    // check for bpsToDelete a clear sign that the command deleted it.
    space_->System()->UpdateDatabase();
    ASSERT_EQ(person->GetPersistenceState(), bpsOld);
    // The command's proxy is filled by hand instead of through a menu: Element is what to delete,
    // Context also names the folder that the entry is shown in.
    TCmdProxy* remove = Commands().cmlPopups.FindProxy("CmdDeleteObject");
    auto offer = [&] {
        remove->Element = person;
        remove->Context = {person, folder};
    };

    // "&Referenz entfernen": out of the folder, still there.
    offer();
    std::vector<std::string> buttons;
    // Has to be set up before Execute, which does not return until its message is answered. The
    // captions are all read before the click, as the form may be gone afterwards.
    WhenShown([&buttons](QWidget& shown) {
        auto* form = dynamic_cast<TMessageForm*>(&shown);
        if (!form) return false;
        for (int i = 0; i < form->ButtonCount(); ++i) buttons.push_back(form->Button(i)->text().toStdString());
        form->Button(0)->click();
        return true;
    });
    remove->Execute();
    EXPECT_EQ(buttons, (std::vector<std::string>{"&Referenz entfernen", "Eintrag &löschen", "&Abbrechen", "&Help"}));
    EXPECT_FALSE(folder->ordEintraegeMember()->Includes(person));
    EXPECT_NE(person->GetPersistenceState(), bpsToDelete);

    // "Eintrag &löschen" asks once more; No keeps it, Yes deletes it.
    for (const char* answer : {"&Nein", "&Ja"}) {
        // A fresh entry for each answer, since the first part has already taken its person out of
        // the folder.
        auto* entry = New<TPerson>("Person");
        entry->NameMember()->SetAsString(answer);
        folder->Add(entry);
        space_->System()->UpdateDatabase();
        remove->Element = entry;
        remove->Context = {entry, folder};
        std::vector<std::string> asked;
        WhenShown([answer, &asked](QWidget& shown) {
            if (!Click(shown, "Eintrag &löschen")) return false;
            asked.push_back("Referenz oder Eintrag");
            // The second question appears only after the first is answered, so its answer is
            // prepared here. Should the first message still be showing at the next look, it has no
            // button with this caption, and the step simply tries again.
            WhenShown([answer, &asked](QWidget& confirm) {
                if (!Click(confirm, answer)) return false;
                asked.push_back(answer);
                return true;
            });
            return true;
        });
        remove->Execute();
        EXPECT_EQ(asked, (std::vector<std::string>{"Referenz oder Eintrag", answer}));
        // Compares two truth values: for "&Nein" both must be false, for "&Ja" both true.
        EXPECT_EQ(entry->GetPersistenceState() == bpsToDelete, std::string(answer) == "&Ja")
            << answer << " " << int(entry->GetPersistenceState());
    }
}

TEST_F(ExplorerMenus, ALinkContainerWithUnbreakableLinksThatCannotCreateTargetsDoesNotRunTheDelete) {
    kinds = {kRightAdmin};
    auto* role = New<TLinkRolle>("GenericLinkRolle");
    role->CanCreateTargetMember()->SetAsBoolean(false);
    auto* typ = New<TLinkTyp>("GenericLinkTyp");
    // Makes sure that the class swapped in by SetUp is in use; with the ordinary link type the
    // test would not cover the refusal.
    ASSERT_NE(dynamic_cast<TUnbreakableLinkTyp*>(typ), nullptr);
    role->SetLinkAObject(typ);
    auto* container = New<TGenericLinkContainer>("GenericLinkContainer");
    container->SetRolleObject(role);
    auto* first = New<TPerson>("Person");
    auto* second = New<TPerson>("Person");
    TCmdProxy* remove = Commands().cmlPopups.FindProxy("CmdDeleteObject");

    // One object, then a selection of two: no question, no deletion.
    std::unique_ptr<TKernObjectList> selection(
        TKernObjectList::CreateTypedList(space_->System(), TBusinessClassesRoot::StaticClass()));
    selection->Add(first);
    selection->Add(second);
    // The proxy takes a single object or a list as its element, so both run through the same
    // checks.
    for (TKernElement* element : {static_cast<TKernElement*>(first), static_cast<TKernElement*>(selection.get())}) {
        remove->Element = element;
        remove->Context = {first, second, container};
        if (element == first) remove->Context = {first, container};
        bool asked = false;
        // If a message did open, this timer would fire in its event loop, note it and close it, so
        // that the test fails instead of hanging.
        QTimer::singleShot(0, [&asked] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                asked = true;
                modal->close();
            }
        });
        remove->Execute();
        // Without a message the timer is still pending. It has to run now, while the variable it
        // refers to exists; it then finds no modal window and leaves asked false.
        QCoreApplication::processEvents();
        EXPECT_FALSE(asked);
        EXPECT_NE(first->GetPersistenceState(), bpsToDelete);
        EXPECT_NE(second->GetPersistenceState(), bpsToDelete);
    }
    // The list of the selection ends with this test, but the proxy lives on until TearDown
    // destroys the window, so it must not keep pointers to these elements.
    remove->Element = nullptr;
    remove->Context.clear();
}

TEST_F(ExplorerMenus, NewOnAPhaseCreatesAPhaseOfThePhasesProject) {
    kinds = {kRightAdmin};
    TProjekt* project = Project("P-3");
    auto* phase = New<TProjektPhase>("Projektphase");
    phase->SetProjektObject(project);
    phase->SetnewlyCreatedByObject(nullptr);  // not an incomplete new entry of the user
    space_->System()->UpdateDatabase();
    // Without the navigation the new object becomes the root of this window rather than opening in
    // a further one, which is why the test looks in rooted.
    window->navigation = false;
    window->Select(phase);
    window->context = {phase};
    // Lets the change of selection settle before the command asks for the selected class.
    EventLoopRound();
    Commands().NewOfSelectedClass();
    ASSERT_EQ(window->rooted.size(), 1u);
    auto* made = dynamic_cast<TProjektPhase*>(window->rooted[0]);
    ASSERT_NE(made, nullptr);
    // The command must make another phase; handing back the selected one would also satisfy the
    // check of the project.
    EXPECT_NE(made, phase);
    EXPECT_EQ(made->GetProjekt(), project);
}

TEST_F(ExplorerMenus, OnlyScriptsThatApplyAppearInEintragAndInTheContextMenu) {
    kinds = {kRightExecute};
    TProjekt* project = Project("P-4");
    // Makes a script for objects of the class "Projekt"; the condition decides for each object
    // whether the script is offered.
    auto script = [&](const char* name, const char* condition) {
        auto* made = New<TScriptEintrag>("ScriptEintrag");
        made->BezeichnungMember()->SetAsString(name);
        made->ObjectScriptMember()->SetAsBoolean(true);
        made->KlassenMember()->Add(space_->System()->GetSystemRTInfo()->FindClassByModelName("Projekt"));
        made->CondExpressionMember()->SetAsString(condition);
        return made;
    };
    script("Erstes", "");
    script("Nie", "'N'");
    // Evaluated on the selected project: its code is P-4, so the result is 'Y' and the script
    // applies. "Nie" yields 'N' for any project, which leaves two of the three.
    script("Zweites", "if code = 'P-4' then 'Y' else 'N' endif");
    EXPECT_EQ(TExplorerCommands::ScriptsFor(project).size(), 2u);

    window->Select(project);
    TExplorerCommands& commands = Commands();
    commands.FillEintragMenu();
    const std::vector<std::string> eintrag = Shown(*commands.Menu("itmEintrag"));
    EXPECT_EQ(std::count(eintrag.begin(), eintrag.end(), "Nie"), 0);
    // Right after "Neu:" and "Neu", in the reverse order of the scripts.
    auto at = std::find(eintrag.begin(), eintrag.end(), "Zweites");
    ASSERT_NE(at, eintrag.end());
    EXPECT_EQ(*(at + 1), "Erstes");
}

TEST_F(ExplorerMenus, AChangeOfUserReRootsTheWindowAndShowsTheStartContainer) {
    auto* other = New<TProjektbearbeiter>("Projektbearbeiter");
    other->SetnewlyCreatedByObject(nullptr);
    int confirmations = 0;
    ExplorerOpeners().ConfirmDeleteInvalidObjects = [&confirmations](QWidget*) {
        ++confirmations;
        return int(mrYes);
    };
    // Takes the place of the login dialog: it changes the login of the session and reports
    // success.
    ExplorerOpeners().LoginLoop = [this, other] {
        space_->Session()->SetLoginObject(other);
        return true;
    };
    Commands().ChangeUser();
    EXPECT_EQ(window->steps, (std::vector<std::string>{"root", "start"}));
    EXPECT_EQ(CurrentLogin(), other);

    // The same user again: nothing else happens.
    window->steps.clear();
    // Reports success but leaves the login as it was. The window must stay untouched all the same,
    // so what counts is whether the user differs, not that the login succeeded.
    ExplorerOpeners().LoginLoop = [] { return true; };
    Commands().ChangeUser();
    EXPECT_TRUE(window->steps.empty());
}

TEST(ExplorerHelp, OnlyAnHttpOrHttpsAddressIsOpened) {
    // Records the addresses instead of opening them, so no browser starts.
    struct Opened : TDummyGuiHelper {
        void ExecuteUrl(const std::string& url) override { urls.push_back(url); }
        std::vector<std::string> urls;
    };
    // The interface pointer takes the helper over; the plain pointer is kept only to read the
    // recorded addresses.
    auto* gui = new Opened;
    SetGuiHelper(InterfacePtr<IGuiHelper>(gui));
    for (const char* refused : {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", ""})
        EXPECT_FALSE(OpenHelpAddress(refused)) << refused;
    // The spaces around the address are cut off and the scheme is recognised in capitals, but the
    // address is passed on with its spelling unchanged.
    EXPECT_TRUE(OpenHelpAddress(" HTTPS://support.kalmor.ch/ "));
    EXPECT_TRUE(OpenHelpAddress("http://hilfe.example/"));
    // The complete list shows that the refused addresses did not reach the helper either, beyond
    // the false that was returned for them.
    EXPECT_EQ(gui->urls, (std::vector<std::string>{"HTTPS://support.kalmor.ch/", "http://hilfe.example/"}));
}

}  // namespace
}  // namespace kalmor::test
