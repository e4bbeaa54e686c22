// The explorer over an object space in memory with a logged-in user: which
// form it docks for what is selected, the SQL folder step, the caption, the
// stored position, the close query and F6; the single-object form's title,
// icon and pages; the icon module's strips; the splash and about window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/dbmQorU.h"
#include "base/Text.h"
#include "kerncore/KernInterfaced.h"
#include "binding/KernDisplayQueue.h"
#include "business/BusinessClasses.h"
#include "business/common/IconModule.h"
#include "business/core/UpdateDbTracker.h"
#include "business/tests/EntryTestSupport.h"
#include "business/tests/LoggedInSpace.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"
#include "binding/KernGUIHandler.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernTreeWidget.h"
#include "gui/controls/SearchPanel.h"
#include "gui/forms/FormPanel.h"
#include "gui/forms/KernFormHandler.h"
#include "gui/forms/QorKernGridList.h"
#include "gui/dialogs/MessageDialogs.h"
#include "gui/forms/frmQorKernSingle.h"
#include "gui/platform/QtToolkit.h"
#include "gui/platform/dmIcons.h"
#include "gui/shell/frmExplorer.h"
#include "gui/shell/frmDeleteInvalidObjects.h"
#include "gui/shell/frmSplash.h"
#include "gui/tests/GuiTestSupport.h"

namespace kalmor::test {
namespace {

// Handling one posted event can post the next, so the queue is emptied four times over. Outside an
// event loop Qt holds back what deleteLater posted, hence the second call that names
// DeferredDelete. The final processEvents takes the timers that are due and the events of the
// window system.
void Round() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCoreApplication::processEvents();
}

// Answers the next modal message with the button of that caption and
// records its text.
void Answer(const QString& button, std::string* text = nullptr) {
    // The caption is captured by value because the lambda runs after Answer has returned. The text
    // is a plain pointer, so the caller's string must live until the message is answered. Answer
    // has to come before the call that opens the message, since that call blocks until the message
    // closes.
    WhenModal([button, text](QWidget& modal) {
        if (text)
            if (auto* label = modal.findChild<QLabel*>("Message")) *text = label->text().toStdString();
        for (QPushButton* b : modal.findChildren<QPushButton*>())
            if (b->text() == button) {
                QTest::mouseClick(b, Qt::LeftButton);
                // Leaving at the first match keeps the failure below for the case that no button
                // has the caption. Captions are compared with their ampersand, as in "&Nein".
                return;
            }
        ADD_FAILURE() << "no button " << button.toStdString();
    });
}

// A missing element, an element without a value and a value that is no TKernObject all give
// nullptr, so tests can compare the result with nullptr directly.
TKernObject* ObjectOfElement(TKernElement* element) {
    return dynamic_cast<TKernObject*>(element ? element->GetValue() : nullptr);
}

// Counts the saves of the object space.
class SaveCounter : public TKernRefCountedObject, public IUpdateDbListener {
public:
    // The listener is a second base class, so its id is answered with the pointer to that part of
    // the object. The other ids go to the reference-counted base.
    IInterface* QueryInterface(const InterfaceId& iid) override {
        if (iid == IID_IUpdateDbListener) return static_cast<IUpdateDbListener*>(this);
        return TKernRefCountedObject::QueryInterface(iid);
    }
    int Saves = 0;
    void BeforeUpdate() override {}
    void ObjectCreated(TKernObject*) override {}
    void ObjectModified(TKernObject*) override {}
    void ObjectDeleted(TKernObject*) override {}
    // Counting at the end of an update makes the number independent of how many objects were
    // created, changed or deleted in it.
    void AfterUpdate() override { ++Saves; }
};

// Fixture for the window tests: SetUp builds the queue, the database module and the icons around
// the logged-in space, and TearDown takes them down again after the window is gone. A test
// prepares its objects and rights and then calls Open.
class Explorer : public LoggedInSpace {
protected:
    void SetUp() override {
        LoggedInSpace::SetUp();
        toolkit = std::make_unique<TQtToolkit>();
        // The poster factory is registered before the queue lists are created, and TearDown
        // withdraws it only after they are freed. The toolkit itself must outlive both steps.
        SetQueuePosterFactory(toolkit.get());
        CreateQueueLists();
        // What the queue's work throws arrives here and not in the test body, so the texts are
        // collected and TearDown judges them.
        SetQueueErrorHandler([this](const std::exception& error, TObject*) { errors.push_back(error.what()); });
        dbm = std::make_unique<TdbmQOR>();
        // The program's system handle holds the space's system, as after
        // the login.
        TKernSystemHandle::DefaultKernSystemHandle()->GetValueElement()->SetReferenceValue(space_->System());
        icons = std::make_unique<TdmIcons>();
        // Grant replaces the whole set of rights: tests take the right to view away by granting
        // kRightTreeView alone.
        Grant({kRightView, kRightTreeView});
        // This name is the one the captions show in brackets, as in "(Meier)".
        user_->NameMember()->SetAsString("Meier");
    }
    void TearDown() override {
        // The window goes first, and Round then runs the work and deletions still waiting while
        // the queue, the icons and the system handle exist. Errors from closing the window
        // therefore still reach the check below.
        window.reset();
        Round();
        // The errors, but those of the lists that only a database computes
        // (the space here has none).
        std::vector<std::string> unexpected;
        for (const std::string& e : errors)
            if (e.find("no BDE PMapper") == std::string::npos) unexpected.push_back(e);
        // Comparing with an empty vector, and not just testing for empty, makes a failure print
        // the texts of the errors.
        EXPECT_EQ(unexpected, std::vector<std::string>{});
        icons.reset();
        FinalizeKernFormHandler();
        // The handle outlives the fixture, so it must let go of the space's system before
        // LoggedInSpace takes the space down.
        TKernSystemHandle::DefaultKernSystemHandle()->GetValueElement()->SetReferenceValue(nullptr);
        dbm.reset();
        // The handler captured this fixture, so it is removed before the fixture ends.
        SetQueueErrorHandler(nullptr);
        FreeQueueLists();
        SetQueuePosterFactory(nullptr);
        toolkit.reset();
        LoggedInSpace::TearDown();
    }
    // Each call replaces the window, so a reference from an earlier call is dead afterwards. The
    // new window is created before reset deletes the old one, which means that both exist for a
    // moment.
    TfrmExplorer& Open(bool main = true) {
        window.reset(TfrmBase::Create<TfrmExplorer>(main));
        // A fixed screen makes the expected positions independent of the display the test runs on.
        window->ScreenSize = [] { return QSize(1280, 1024); };
        Round();
        return *window;
    }
    // The code is what the caption shows after the class name, as in "Projekt Umbau".
    TProjekt* Project(const std::string& name) {
        auto* p = space_->New<TProjekt>("Projekt");
        p->CodeMember()->SetAsString(name);
        return p;
    }
    TOrdner* Folder(const std::string& name) {
        auto* f = space_->New<TOrdner>("Ordner");
        f->BezeichnungMember()->SetAsString(name);
        return f;
    }

    std::unique_ptr<TQtToolkit> toolkit;
    std::unique_ptr<TdbmQOR> dbm;
    // The texts of the exceptions from the queue, in the order they came; one that TearDown does
    // not filter out fails the test.
    std::vector<std::string> errors;
    std::unique_ptr<TdmIcons> icons;
    // Empty until Open is called, so tests that build only a single form leave it null.
    std::unique_ptr<TfrmExplorer> window;
};

TEST_F(Explorer, ProjectsReuseTheDetailFormFoldersGetAFreshOneAndWithoutRight20ThePanelStaysEmpty) {
    TfrmExplorer& explorer = Open();
    TProjekt* first = Project("Umbau");
    TProjekt* second = Project("Neubau");
    explorer.ShowObject(first);
    Round();
    auto* projectForm = dynamic_cast<TfrmDefaultSingle*>(explorer.DockedForm());
    ASSERT_NE(projectForm, nullptr);
    EXPECT_EQ(projectForm->GetRootObject(), first);
    explorer.ShowObject(second);
    Round();
    // The same pointer with another root object proves that the form was reused and not built
    // again.
    EXPECT_EQ(explorer.DockedForm(), projectForm);
    EXPECT_EQ(projectForm->GetRootObject(), second);

    explorer.ShowObject(Folder("Eins"));
    Round();
    // A QPointer turns null when its widget is destroyed. Comparing plain addresses would prove
    // less, because a new form can land at the address of the released one.
    QPointer<QWidget> firstFolderForm = explorer.DockedForm();
    ASSERT_NE(dynamic_cast<TfrmDefaultList*>(firstFolderForm.data()), nullptr);
    TOrdner* two = Folder("Zwei");
    explorer.ShowObject(two);
    Round();
    EXPECT_TRUE(firstFolderForm.isNull()) << "the first folder's form was released";
    auto* list = dynamic_cast<TfrmDefaultList*>(explorer.DockedForm());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetRootObject(), two);

    // The right is taken away while the window is open and counts from the next ShowObject on.
    Grant({kRightTreeView});
    explorer.ShowObject(first);
    Round();
    EXPECT_EQ(explorer.DockedForm(), nullptr);
    // Without the right only the panel stays empty; the explorer still takes over the selection.
    EXPECT_EQ(explorer.GetSelectedEntry(), first);
}

TEST_F(Explorer, AnSqlFolderWithShowDialogOpensItsDialogWhenSelectedButNotAsASearchResult) {
    TfrmExplorer& explorer = Open();
    std::vector<TSqlOrdner*> dialogs;
    // The hook stands in for the real dialog, which would block the test, and records the folder
    // it was called with.
    explorer.OpenSqlFolderDialog = [&](TSqlOrdner* folder) { dialogs.push_back(folder); };
    auto* folder = space_->New<TSqlOrdner>("SqlOrdner");
    folder->BezeichnungMember()->SetAsString("Suche");
    folder->ExpressionMember()->SetAsString("Projekt");
    folder->ShowDialogMember()->SetAsBoolean(true);
    explorer.ShowObject(folder);
    // There is no Round before this check: ShowObject has to call the dialog itself and not
    // through the queue.
    EXPECT_EQ(dialogs, std::vector<TSqlOrdner*>{folder});
    explorer.ShowSearchResult(folder);
    EXPECT_EQ(dialogs.size(), 1u);
    // The flag holds for one search result only. Were it left set, the next ordinary selection of
    // an SQL folder would open no dialog either.
    EXPECT_FALSE(explorer.SkipSqlFolderStep);
    // A selection after the search result opens it again.
    explorer.ShowObject(folder);
    EXPECT_EQ(dialogs.size(), 2u);
}

TEST_F(Explorer, ASearchResultInTheTreeIsSelectedWithoutItsDialogAlsoAfterTheTreesDelay) {
    auto* folder = space_->New<TSqlOrdner>("SqlOrdner");
    folder->BezeichnungMember()->SetAsString("Suche");
    folder->ExpressionMember()->SetAsString("Projekt");
    folder->ShowDialogMember()->SetAsBoolean(true);
    // The folder goes into the user's root before the window opens, so that the tree has a node
    // for the search result to select.
    user_->PersRootEintraegeMember()->AddKernObject(folder);
    TfrmExplorer& explorer = Open();
    std::vector<TSqlOrdner*> dialogs;
    explorer.OpenSqlFolderDialog = [&](TSqlOrdner* opened) { dialogs.push_back(opened); };
    explorer.actBrowserTree->trigger();
    explorer.show();
    Round();
    explorer.ShowSearchResult(folder);
    // The tree passes its selection on after a delay. The wait lets that late report arrive, which
    // must not open the dialog that ShowSearchResult left out.
    QTest::qWait(150);
    Round();
    EXPECT_EQ(explorer.GetSelectedEntry(), folder);
    EXPECT_EQ(dialogs, std::vector<TSqlOrdner*>{}) << "the search result opens no dialog";
    EXPECT_FALSE(explorer.SkipSqlFolderStep);
}

TEST_F(Explorer, TheStoredPositionIsKeptOnTheScreenAndTheCaptionNamesUserAndSelection) {
    struct Case {
        const char* stored;
        QRect expected;
        int navigation;
    };
    // The five numbers are left, top, width, height and the width of the navigation panel. On the
    // screen of 1280 by 1024 a window is shifted, not shrunk: 300 + 900 passes 1024, so the top
    // becomes 1024 - 900 = 124. A window wider than the screen starts at 0 and keeps its 2000, and
    // the largest numbers end at 1280 - 600 = 680 and 1024 - 500 = 524.
    const std::vector<Case> cases{
        {"10,10,2000,900,220", QRect(0, 10, 2000, 900), 220},
        {"100,300,800,900,180", QRect(100, 124, 800, 900), 180},
        {"-5,-7,600,500,200", QRect(0, 0, 600, 500), 200},
        // A negative width is the window's smallest, on the screen.
        {"1300,10,-100,500,200", QRect(1280 - 550, 10, 550, 500), 200},
        // The largest numbers do not overflow.
        {"2147483647,2147483647,600,500,2147483647", QRect(680, 524, 600, 500), QWIDGETSIZE_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // A fresh window for each case keeps the geometry of the case before from hiding a
        // position that was not applied.
        TfrmExplorer& explorer = Open();
        user_->FormPosMainMember()->SetAsString(c.stored);
        explorer.RestoreWindowPos();
        EXPECT_EQ(explorer.geometry(), c.expected);
        EXPECT_EQ(explorer.NavigationPanelWidth(), c.navigation);
    }
    // Four values are ignored; a value that is no number raises.
    TfrmExplorer& explorer = Open();
    const QRect before = explorer.geometry();
    user_->FormPosMainMember()->SetAsString("1,2,3,4");
    explorer.RestoreWindowPos();
    EXPECT_EQ(explorer.geometry(), before);
    user_->FormPosMainMember()->SetAsString("1,2,x,4,5");
    EXPECT_THROW(explorer.RestoreWindowPos(), std::exception);

    explorer.ShowObject(Project("Umbau"));
    Round();
    // The caption consists of the application's title, the user's name in brackets and, after the
    // colon, the class and the text of the selected entry.
    const std::string expected = GetTranslatedAppTitle() + " (Meier): Projekt Umbau";
    EXPECT_EQ(explorer.windowTitle().toStdString(), expected);
    EXPECT_EQ(TfrmExplorer::MainCaption("x"), GetTranslatedAppTitle() + " (Meier): x");
}

// The start container under the user, the user's own node and the node that
// takes the selection of a deleted one: each is selected in the tree, docks
// its form and names itself in the caption.
TEST_F(Explorer, TheStartContainerTheUserAndTheParentOfADeletedNodeShowTheirFormAndCaption) {
    // The link type joins notes on one side with the user's class on the other. MakeLink then
    // gives the user a container that holds the note, and this container is the start container of
    // the test.
    auto* typ = space_->New<TGenericLinkTyp>("GenericLinkTyp");
    typ->RolleAObject()->TargetClassNameMember()->SetAsString("Notiz");
    typ->RolleAObject()->BezeichnungMember()->SetAsString("Notizen");
    typ->RolleBObject()->TargetClassNameMember()->SetAsString("Projektbearbeiter");
    typ->RolleBObject()->BezeichnungMember()->SetAsString("Bearbeiter");
    auto* note = space_->New<TNotiz>("Notiz");
    note->BezeichnungMember()->SetAsString("Besuch");
    typ->MakeLink(user_, note);
    // The cast in the next line and the path used further down rely on there being exactly this
    // one container.
    ASSERT_EQ(user_->ContainersMember()->Count(), 1);
    auto* notes = static_cast<TContainer*>(user_->ContainersMember()->GetKernObject(0));
    // The user's node shows the login, as after the start.
    dbm->hdlCurrentUser.SetRoot(space_->Session());
    TfrmExplorer& explorer = Open();
    explorer.actBrowserTree->trigger();
    TxonKernTreeView& tree = explorer.TreeView->ExplorerTree();
    // The first Round delivers what is queued, the wait covers the tree's delay, and the second
    // Round handles what the tree reported after it.
    const auto settle = [] {
        Round();
        QTest::qWait(120);
        Round();
    };
    // Checks that the tree, the explorer's selected entry, the docked form and the caption agree
    // on one object. The last check is needed because both sides of the caption comparison use
    // CaptionText, so an empty text would match itself.
    const auto expectShown = [&](TKernObject* object, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(ObjectOfElement(tree.GetSelectedElement()), object) << "selected in the tree";
        EXPECT_EQ(explorer.GetSelectedEntry(), object);
        EXPECT_NE(explorer.DockedForm(), nullptr) << "the pane shows its form";
        EXPECT_EQ(explorer.windowTitle().toStdString(), TfrmExplorer::MainCaption(TfrmExplorer::CaptionText(object)));
        EXPECT_NE(TfrmExplorer::CaptionText(object), "");
    };
    // As the desktop starts: the start container before the window shows.
    explorer.ShowStartContainer();
    // Checked without settle on purpose: the selection must be there as soon as ShowStartContainer
    // returns.
    EXPECT_EQ(explorer.GetSelectedEntry(), notes) << "shown at once, not after the tree's delay";
    explorer.show();
    settle();
    expectShown(notes, "the start container");

    tree.SetSelected(tree.Item(0));
    settle();
    expectShown(user_, "the user's node");

    // The path runs from the wanted node up to the root: the note, its container, the user.
    ASSERT_TRUE(tree.SelectPath({note, notes, user_}));
    settle();
    expectShown(note, "the note");
    // The note is the selected node at this moment, so its deletion forces the tree to choose
    // another one, and the parent is expected.
    note->Delete();
    settle();
    expectShown(notes, "the container of the deleted note");
}

TEST_F(Explorer, ClosingAsksAndSavesOnlyWhenItGoesAhead) {
    auto* saves = new SaveCounter;
    // The interface pointer holds the counter for the whole test; the plain pointer beside it
    // serves only to read Saves.
    InterfacePtr<IUpdateDbListener> listener(saves);
    GetUpdateDbTracker().AddListener(listener);
    TfrmExplorer& explorer = Open();
    explorer.show();
    Round();

    std::string question;
    Answer("&Nein", &question);
    EXPECT_FALSE(explorer.close());
    EXPECT_EQ(question, "Wollen Sie " + GetTranslatedAppTitle() + " wirklich beenden ?");
    EXPECT_EQ(saves->Saves, 0) << "a refused close saves nothing";
    EXPECT_TRUE(explorer.isVisible());

    Answer("&Ja");
    EXPECT_TRUE(explorer.close());
    EXPECT_FALSE(explorer.isVisible());
    EXPECT_EQ(saves->Saves, 1);
    // The order of the values is the one RestoreWindowPos reads back: left, top, width, height,
    // navigation width.
    EXPECT_EQ(user_->FormPosMainMember()->GetAsString(),
              Format("%d,%d,%d,%d,%d", {explorer.x(), explorer.y(), explorer.width(), explorer.height(),
                                        explorer.NavigationPanelWidth()}));
    // The tracker is shared beyond this test, so the listener is taken out before its last holder
    // here goes out of scope.
    GetUpdateDbTracker().RemoveListener(listener.get());
}

TEST_F(Explorer, AnIncompleteNewEntryOfTheUserAsksThroughDlgNotValid) {
    // The window is opened as a secondary one. Its close query then deals with the entry shown in
    // it and does not ask whether to end the program.
    TfrmExplorer& explorer = Open(false);
    // A constraint that no person meets makes a new person incomplete.
    AddConstraint(space_->System(), "Person", "1 = 2", "Name");
    auto* person = space_->New<TPerson>("Person");
    // Marks the person as an entry newly made by this user, which the close query looks for.
    person->SetnewlyCreatedByObject(user_);
    explorer.ShowObject(person);
    explorer.show();
    Round();
    ASSERT_FALSE(person->IsValidMember()->GetAsBoolean());
    const std::string hint = person->HintIsValidMember()->GetAsString();
    EXPECT_EQ(hint, "Name");
    std::string text;
    Answer("&Nein", &text);
    EXPECT_FALSE(explorer.FormCloseQuery());
    EXPECT_EQ(text, "Dieser Eintrag ist unvollständig. Fehlende Elemente: " + hint +
                        ". Soll der Eintrag gelöscht werden ?");
    EXPECT_EQ(explorer.GetSelectedEntry(), person) << "a refused close keeps the entry";
    Answer("&Ja");
    EXPECT_TRUE(explorer.FormCloseQuery());
    // The state of a deleted object no longer belongs to a query result, which is how the test
    // sees the deletion.
    EXPECT_FALSE(KernBelongsToQueryResult(person->GetPersistenceState())) << "Yes deletes the entry";
}

TEST_F(Explorer, F6GoesToTheSearchFieldWhenItIsShownElseToTheDockedForm) {
    TfrmExplorer& explorer = Open();
    explorer.show();
    explorer.ShowObject(Project("Umbau"));
    Round();
    QWidget* docked = explorer.DockedForm();
    ASSERT_NE(docked, nullptr);
    // Counts F6 as it reaches the watched form. Returning false lets each event go on to the form,
    // so that counting does not change its behaviour.
    struct KeyCounter : QObject {
        int F6 = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F6) ++F6;
            return false;
        }
    } counter;
    docked->installEventFilter(&counter);
    explorer.pnlSearch->hide();
    // The event is handed straight to FormShortCut, so the result does not depend on which widget
    // has the keyboard focus.
    QKeyEvent f6(QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier);
    explorer.FormShortCut(&f6);
    EXPECT_EQ(counter.F6, 1);
    // Escape does not close the window.
    QTest::keyClick(&explorer, Qt::Key_Escape);
    EXPECT_TRUE(explorer.isVisible());

    explorer.pnlSearch->show();
    explorer.activateWindow();
    explorer.FormShortCut(&f6);
    // The count stays at 1: with the search panel shown, the key is not passed on to the docked
    // form.
    EXPECT_EQ(counter.F6, 1);
    // Where the platform does not activate the window, Qt reports no focus widget at all; that is
    // accepted too, since the focus cannot be seen then.
    EXPECT_TRUE(explorer.pnlSearch->edtSearch->hasFocus() || QApplication::focusWidget() == nullptr);
    // The counter is a local of this test, while the docked form lives on until TearDown.
    docked->removeEventFilter(&counter);
}

// ------------------------------------------------------------ the single form

TEST_F(Explorer, TheSingleFormTitlesItsObjectShowsItsIconAndStartsOnTheFirstPage) {
    std::unique_ptr<TfrmDefaultSingle> form(TfrmBase::Create<TfrmDefaultSingle>());
    auto* anna = space_->New<TPerson>("Person");
    anna->NameMember()->SetAsString("Muster");
    form->SetRootObject(anna);
    form->resize(480, 400);
    form->show();
    Round();
    EXPECT_EQ(form->lblTitle->Text(), SingleFormTitle(anna));
    EXPECT_NE(form->lblTitle->Text().find("Muster"), std::string::npos);
    // rfind with start position 0 can match only at the beginning, so a result of 0 means that the
    // title starts with the translated class name and ": ".
    EXPECT_EQ(form->lblTitle->Text().rfind(Translate(anna->GetDisplayClassName(nullptr, 0)) + ": ", 0), 0u);
    EXPECT_EQ(form->IconIndex(), anna->IconIndexMember()->GetAsInteger());
    ASSERT_GE(form->PageControl->count(), 2) << "the fields and the lists";
    EXPECT_EQ(form->PageControl->tabText(0), "Standard");

    // The form is moved off its first page so that the return to page 0 with the next object can
    // be seen.
    form->PageControl->setCurrentIndex(1);
    auto* bruno = space_->New<TPerson>("Person");
    bruno->NameMember()->SetAsString("Beispiel");
    form->SetRootObject(bruno);
    Round();
    EXPECT_EQ(form->PageControl->currentIndex(), 0);
    EXPECT_NE(form->lblTitle->Text().find("Beispiel"), std::string::npos);

    // An object that may not be read: a person while nobody is logged in.
    space_->Session()->SetLoginObject(nullptr);
    EXPECT_EQ(SingleFormTitle(bruno), "####");
    // The login is restored before the form is released, because TearDown and the rest of the
    // fixture expect a logged-in user.
    space_->Session()->SetLoginObject(user_);
    form.reset();
    Round();
}

// A single form whose second page hosts a list form, as the forms of the
// business classes embed their lists.
class PagedSingle : public TfrmQorKernSingle {
public:
    PagedSingle() {
        auto* page = new QWidget;
        page->setObjectName("tabListe");
        auto* layout = new QVBoxLayout(page);
        panel = new TFormPanel(page);
        layout->addWidget(panel);
        PageControl->addTab(page, "Liste");
        list = TfrmBase::Create<TfrmQorKernGridList>();
        panel->SetForm(list);
    }
    ~PagedSingle() override {
        // The list is taken out of the panel and deleted here, before the base destructor destroys
        // the pages. If it is gone already, the QPointer is null and the delete does nothing.
        panel->SetForm(nullptr);
        delete list.data();
    }
    // The panel is a child of the page and is deleted with it; only the list is released by hand.
    TFormPanel* panel;
    QPointer<TfrmQorKernGridList> list;
};

// Records whether anything told it to subscribe anew.
class Resubscribed : public TKernPassthroughSubscriber {
public:
    Resubscribed()
        : TKernPassthroughSubscriber([this](TObject*, int32_t, int32_t requested) {
              if (requested == RequestResubscribe) ++Count;
          }) {}
    int Count = 0;
};

TEST_F(Explorer, APageChangeOfTheDockedSingleFormIsHeardByTheDetailObject) {
    TfrmExplorer& explorer = Open();
    explorer.show();
    TOrdner* folder = Folder("Adressen");
    auto* anna = space_->New<TPerson>("Person");
    anna->NameMember()->SetAsString("Muster");
    folder->EintraegeMember()->AddKernObject(anna);
    auto* single = TfrmBase::Create<PagedSingle>();
    // The list shows the folder, with Anna as its only row. The form around it gets an object of
    // its own, so the two sources of the detail object can be told apart.
    single->list->SetRootObject(folder);
    single->SetRootObject(anna);
    explorer.pnlDetail->SetForm(single);
    Round();
    single->list->KernListHandle.SetCurrentIndex(0);
    ASSERT_EQ(ObjectOfElement(single->list->KernListHandle.GetCurrentElement()), anna);
    // Another object for the single form, so that it differs from the list's row.
    auto* project = Project("Umbau");
    single->SetRootObject(project);
    Round();
    EXPECT_EQ(ObjectOfElement(explorer.hdlDetailObject.GetValue()), project);

    Resubscribed told;
    // GetSubForm does two things: it returns the form on the active page, and it subscribes the
    // given object to changes of that answer.
    EXPECT_EQ(single->GetSubForm(&told), nullptr) << "the first page hosts no form";
    struct Step {
        int page;
        TKernObject* detail;
    };
    // The form starts on page 0, so each step is a real change of page. On page 1 the detail
    // object is the current row of the hosted list, Anna; on page 0 there is no hosted form, and
    // the single form's own project counts.
    for (const Step& step : std::vector<Step>{{1, anna}, {0, project}, {1, anna}}) {
        SCOPED_TRACE(step.page);
        const int before = told.Count;
        single->PageControl->setCurrentIndex(step.page);
        Round();
        EXPECT_EQ(single->ActivePage(), step.page);
        EXPECT_EQ(single->ActivePageAttribute()->GetAsInteger(), step.page);
        // Greater, not equal to one more, because a page change may send the request more than
        // once.
        EXPECT_GT(told.Count, before) << "the subscriber given to GetSubForm hears the page change";
        // The old subscriptions are dropped first, so that the GetSubForm call below subscribes
        // anew and the next step hears its own change.
        told.CancelAllSubscriptions();
        EXPECT_EQ(single->GetSubForm(&told) != nullptr, step.page == 1);
        EXPECT_EQ(ObjectOfElement(explorer.hdlDetailObject.GetValue()), step.detail);
    }
    // Without right 20 the panel is emptied: no detail object.
    Grant({kRightTreeView});
    explorer.ShowObject(project);
    Round();
    EXPECT_EQ(explorer.DockedForm(), nullptr);
    EXPECT_EQ(ObjectOfElement(explorer.hdlDetailObject.GetValue()), nullptr);
    // The emptied panel no longer holds the form, and the test that created it deletes it.
    delete single;
    Round();
}

TEST_F(Explorer, TheDetailFormHandleFollowsTheSelectionWhereTheUserMaySeeTheObject) {
    TfrmExplorer& explorer = Open();
    TProjekt* first = Project("Umbau");
    TProjekt* second = Project("Neubau");
    Resubscribed told;
    // The subscription is made before the first object is shown, so that the step from no object
    // to the first one is heard as well.
    explorer.GetSubForm(&told);
    for (TProjekt* project : {first, second}) {
        const int before = told.Count;
        explorer.ShowObject(project);
        Round();
        EXPECT_GT(told.Count, before) << "a subscriber of GetSubForm hears that another object gets a form";
        EXPECT_EQ(ObjectOfElement(explorer.hdlDetailForm.GetValue()), project);
        EXPECT_EQ(ObjectOfElement(explorer.hdlDetailObject.GetValue()), project);
        // A subscription serves one step: it is cancelled and made again for the next project.
        told.CancelAllSubscriptions();
        explorer.GetSubForm(&told);
    }
    Grant({kRightTreeView});
    explorer.ShowObject(first);
    Round();
    EXPECT_EQ(ObjectOfElement(explorer.hdlDetailForm.GetValue()), nullptr) << "without right 20";
    EXPECT_EQ(ObjectOfElement(explorer.hdlDetailObject.GetValue()), nullptr);
}

TEST_F(Explorer, DraggingTheTitleIconDragsTheShownObject) {
    std::unique_ptr<TfrmDefaultSingle> form(TfrmBase::Create<TfrmDefaultSingle>());
    auto* anna = space_->New<TPerson>("Person");
    anna->NameMember()->SetAsString("Muster");
    form->show();
    Round();
    std::vector<std::vector<TKernObject*>> drags;
    // Replaces the real drag, which would run its own loop and wait for the mouse. The objects are
    // copied inside the hook because the shared list is emptied as soon as the drag ends.
    form->RunIconDrag = [&drags](QWidget* source) {
        EXPECT_EQ(source->objectName(), "imgIcon");
        std::vector<TKernObject*> dragged;
        TKernObjectList& list = KernGUIHandler().DraggedObjects();
        for (int i = 0; i < list.Count(); ++i) dragged.push_back(list.GetKernObject(i));
        drags.push_back(dragged);
    };
    // Sends the events directly to the icon. In the move event no button is the cause but the left
    // one is held, which is what marks it as dragging; in the release the left button is the cause
    // and none is held any more.
    auto pressAndMove = [&form](int distance) {
        QWidget* icon = form->imgIcon;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), icon->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(icon, &press);
        const QPointF to(5 + distance, 5);
        QMouseEvent move(QEvent::MouseMove, to, icon->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(icon, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, icon->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(icon, &release);
    };
    // Two pixels beyond the platform's drag distance; with Qt's usual 10 that is 12, while the
    // move by 1 further down stays below it.
    const int far = QApplication::startDragDistance() + 2;
    pressAndMove(far);
    EXPECT_TRUE(drags.empty()) << "no object, no drag";

    form->SetRootObject(anna);
    Round();
    pressAndMove(1);
    EXPECT_TRUE(drags.empty()) << "a move shorter than the drag distance";
    pressAndMove(far);
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0], std::vector<TKernObject*>{anna});
    EXPECT_EQ(KernGUIHandler().DraggedObjects().Count(), 0) << "the drag's end empties the dragged objects";
    // A drop anywhere on the form goes onto the shown object.
    EXPECT_EQ(form->GetDropTarget(form->imgIcon, QPoint(3, 3)), anna);
    // The form is released while the object it shows still exists in the space.
    form.reset();
    Round();
}

// ------------------------------------------------------------ incomplete entries

TEST_F(Explorer, TheIncompleteEntriesWindowListsThemAndAsksForTheEndOrTheChangeOfUser) {
    // A constraint that no person meets makes new persons incomplete.
    AddConstraint(space_->System(), "Person", "1 = 2", "Name");
    std::vector<TPerson*> people;
    for (const char* name : {"Muster", "Beispiel"}) {
        auto* person = space_->New<TPerson>("Person");
        person->NameMember()->SetAsString(name);
        person->SetnewlyCreatedByObject(user_);
        people.push_back(person);
    }
    // The session's list is derived only when the window asks for it.
    const std::string title = GetTranslatedAppTitle();
    struct Case {
        bool switchingUser;
        const char* press;  // a button's name, or "Escape"
        int result;
        std::string question;
        std::string comment;
    };
    // Each window is answered once with Yes and once with a refusal, for both questions. An empty
    // comment means that the text is not compared again in that case.
    const std::vector<Case> cases{
        {false, "btnYes", mrYes, "Wollen Sie " + title + " wirklich beenden ?",
         "Die folgenden neu erfassten Einträge sind unvollständig und werden beim Beenden von " + title +
             " gelöscht."},
        {false, "btnNo", mrNo, "Wollen Sie " + title + " wirklich beenden ?", ""},
        {true, "btnYes", mrYes, "Wollen Sie den Benutzer wechseln ?",
         "Die folgenden neu erfassten Einträge sind unvollständig und werden beim Wechseln des Benutzers gelöscht."},
        {true, "Escape", mrNo, "Wollen Sie den Benutzer wechseln ?", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.press) + (c.switchingUser ? " switching" : " exit"));
        std::string caption, question, comment;
        std::vector<std::string> rows;
        // Starts as true so that the check below fails if the lambda never reached the grid.
        bool resizable = true;
        // Capturing by reference works because ConfirmDeleteInvalidObjects blocks until the window
        // closes, so the locals outlive the lambda's run.
        WhenModal([&](QWidget& modal) {
            Round();
            caption = modal.windowTitle().toStdString();
            // Several labels can share these name prefixes; only the visible one carries the text
            // the user reads.
            for (QLabel* label : modal.findChildren<QLabel*>())
                if (label->isVisible()) {
                    if (label->objectName().startsWith("lblQuestion")) question = label->text().toStdString();
                    if (label->objectName().startsWith("lblComment")) comment = label->text().toStdString();
                }
            auto* grid = modal.findChild<TKernObjectGrid*>("KernGrid1");
            ASSERT_NE(grid, nullptr);
            // RowCount includes the row of titles, while GetCellText counts from the first entry:
            // with two persons RowCount is 3 and the rows 0 and 1 are read.
            for (int row = 0; row < grid->Grid().RowCount() - 1; ++row)
                rows.push_back(grid->Grid().GetCellText(1, row) + " | " + grid->Grid().GetCellText(2, row));
            resizable = (grid->Grid().GetOptions() & goColSizing) != 0;
            if (std::string(c.press) == "Escape") {
                QTest::keyClick(&modal, Qt::Key_Escape);
            } else {
                auto* button = modal.findChild<QPushButton*>(c.press);
                ASSERT_NE(button, nullptr);
                QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        // The call only asks and returns the answer. The persons survive a Yes here, which is why
        // all the cases can run over the same two entries.
        EXPECT_EQ(ConfirmDeleteInvalidObjects(space_->Session(), c.switchingUser), c.result);
        EXPECT_EQ(caption, "Unvollständige Einträge löschen");
        EXPECT_EQ(question, c.question);
        if (!c.comment.empty()) {
            EXPECT_EQ(comment, c.comment);
        }
        EXPECT_FALSE(resizable) << "the columns keep their widths";
        std::vector<std::string> expected;
        for (TPerson* person : people)
            expected.push_back(Translate("Person") + " | " + person->GetStringRepresentation(0));
        // Both sides are sorted because the order of the entries in the window is not part of what
        // is tested.
        std::sort(rows.begin(), rows.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(rows, expected);
    }
}

TEST_F(Explorer, TheMainWindowClosesOnlyWhenTheIncompleteEntriesWindowAgreesAndThenDeletesThem) {
    AddConstraint(space_->System(), "Person", "1 = 2", "Name");
    auto* person = space_->New<TPerson>("Person");
    person->NameMember()->SetAsString("Muster");
    person->SetnewlyCreatedByObject(user_);
    TfrmExplorer& explorer = Open();
    explorer.show();
    Round();
    // The refusal has to come first: the Yes deletes the person, and there would be no incomplete
    // entry left to ask about.
    for (const char* answer : {"btnNo", "btnYes"}) {
        SCOPED_TRACE(answer);
        std::string shown;
        // First the question of the end, then the window of the entries.
        Answer("&Ja");
        // The timer fires inside the loop of the modal window, while FormCloseQuery is still
        // waiting. The 50 milliseconds leave time for the first question to be answered, and the
        // recorded object name shows that it was indeed the second window.
        QTimer::singleShot(50, [&shown, answer] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            shown = modal->objectName().toStdString();
            if (auto* button = modal->findChild<QPushButton*>(answer)) QTest::mouseClick(button, Qt::LeftButton);
        });
        const bool closed = explorer.FormCloseQuery();
        EXPECT_EQ(shown, "frmDeleteInvalidObjects");
        EXPECT_EQ(closed, std::string(answer) == "btnYes");
        EXPECT_EQ(KernBelongsToQueryResult(person->GetPersistenceState()), !closed)
            << "the entry is deleted only when closing goes ahead";
    }
}

TEST_F(Explorer, Screenshot) {
    // The pictures need a real window on a display, so without one the test is skipped and not
    // failed.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (ctest ExplorerScreenshot)";
    // Folders in the user's root, projects in one of them.
    TOrdner* projects = Folder("Projekte");
    for (const char* name : {"Adressen", "Projekte", "Leistungen"}) {
        TOrdner* folder = std::string(name) == "Projekte" ? projects : Folder(name);
        // The number of folders already present becomes the index, giving 0, 1 and 2, so the index
        // follows the order of the names in this loop.
        folder->IdxMember()->SetAsInteger(static_cast<int32_t>(user_->PersRootEintraegeMember()->Count()));
        user_->PersRootEintraegeMember()->AddKernObject(folder);
    }
    TProjekt* shown = nullptr;
    for (const auto& [code, text] : std::vector<std::pair<const char*, const char*>>{
             {"P-2024-01", "Umbau Schulhaus Riedmatt"}, {"P-2024-02", "Neubau Werkhof"}, {"P-2025-01", "Sanierung Bad"}}) {
        TProjekt* project = Project(code);
        project->BeschriebMember()->SetAsString(text);
        projects->EintraegeMember()->AddKernObject(project);
        // The first project, "P-2024-01", is the one selected for the picture.
        if (!shown) shown = project;
    }
    TfrmExplorer& explorer = Open();
    explorer.actBrowserTree->trigger();
    explorer.setGeometry(20, 20, 900, 600);
    explorer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&explorer));
    Round();
    // If the tree finds no such path, the project is shown directly, so the form is docked either
    // way.
    if (!explorer.TreeView->ExplorerTree().SelectPath({shown, projects})) explorer.ShowObject(shown);
    Round();
    QTest::qWait(200);
    Round();
    auto* single = dynamic_cast<TfrmQorKernSingle*>(explorer.DockedForm());
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->GetRootObject(), shown);
    EXPECT_EQ(single->lblTitle->Text(), SingleFormTitle(shown));
    EXPECT_EQ(explorer.GetSelectedEntry(), shown);
    EXPECT_TRUE(SavedScreenshot(explorer, KALMOR_SCREENSHOT_FOLDER, "explorer-single-form"));

    // The window of the incomplete entries before the end.
    AddConstraint(space_->System(), "Person", "1 = 2", "Name");
    for (const char* name : {"Muster", "Beispiel"}) {
        auto* person = space_->New<TPerson>("Person");
        person->NameMember()->SetAsString(name);
        person->SetnewlyCreatedByObject(user_);
    }
    // A local window whose parent is the explorer: it is destroyed at the end of the test, before
    // TearDown deletes the explorer.
    TfrmDeleteInvalidObjects window(&explorer);
    window.SetSession(space_->Session());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Round();
    QTest::qWait(100);
    EXPECT_EQ(window.KernGrid1->Grid().RowCount(), 1 + space_->Session()->InvalidObjectsMember()->Count())
        << "the titles and the entries";
    EXPECT_TRUE(SavedScreenshot(window, KALMOR_SCREENSHOT_FOLDER, "incomplete-entries"));
}

// ------------------------------------------------------------ icons, splash

TEST(IconModule, StripsMakeFourBlocksAndAMissingLargeStripIsScaledFromTheSmallOne) {
    {
        // The inner block ends the module's life, so that the check after it can see the block
        // size fall back to 0.
        TdmIcons icons;
        EXPECT_EQ(icons.Count(), 4 * kIconsPerBlock);
        EXPECT_EQ(IconBlockSize(), kIconsPerBlock);
        EXPECT_EQ(icons.LargeImages().size(), icons.TreeImages().size());
        EXPECT_EQ(icons.TreeImages()[6].size(), QSize(17, 17));
        EXPECT_EQ(icons.LargeImages()[6].size(), QSize(34, 34));
        EXPECT_EQ(icons.TinyImages()[6].size(), QSize(13, 13));
        EXPECT_FALSE(IconByIndex(6).isNull());
        // The valid indexes run from 0 to 4 * kIconsPerBlock - 1, so this is the first one past
        // the end.
        EXPECT_TRUE(IconByIndex(4 * kIconsPerBlock).isNull());
        EXPECT_TRUE(IconByIndex(-1).isNull());
        // The blocks differ: invalid, inactive.
        const QImage normal = icons.TreeImages()[6].toImage();
        // An icon keeps its place within each block: icon 6 of block 2 has the index 2 *
        // kIconsPerBlock + 6.
        for (int block = 1; block < 4; ++block)
            EXPECT_NE(icons.TreeImages()[static_cast<size_t>(block * kIconsPerBlock + 6)].toImage(), normal);
    }
    EXPECT_EQ(IconBlockSize(), 0);

    // A strip of 8 images without alpha, its bottom-left colour clear, and
    // no large strip.
    TdmIcons scaled([](const std::string& name) {
        if (name != "ICONS_SMALL") return QImage();
        QImage strip(8 * 17, 17, QImage::Format_RGB32);
        strip.fill(QColor(0, 128, 128));
        // Each image gets a coloured square from pixel 4 to 11 on the background. Its blue part is
        // 30 times the image's number, so the images differ.
        for (int i = 0; i < 8; ++i)
            for (int y = 4; y < 12; ++y)
                for (int x = 4; x < 12; ++x) strip.setPixel(i * 17 + x, y, qRgb(200, 20, i * 30));
        return strip;
    });
    ASSERT_EQ(scaled.Count(), 8);
    // The 8 images are split into four blocks, which makes 2 icons in each.
    EXPECT_EQ(scaled.BlockSize(), 2);
    EXPECT_EQ(IconBlockSize(), 2);
    ASSERT_EQ(scaled.LargeImages().size(), 8u);
    const QImage large = scaled.LargeImages()[3].toImage();
    EXPECT_EQ(large.size(), QSize(34, 34));
    // At double size the pixel (1, 1) comes from (0, 0) of the small image, which is background,
    // while (16, 16) comes from (8, 8) inside the square and keeps its red of 200.
    EXPECT_EQ(qAlpha(large.pixel(1, 1)), 0) << "the mask colour is clear";
    EXPECT_EQ(QColor(large.pixel(16, 16)).red(), 200);
    // Only the large images are derived from the small ones; without a strip of their own the tiny
    // images stay empty.
    EXPECT_TRUE(scaled.TinyImages().empty());
}

TEST(SplashWindow, ShowsTheVersionTheAboutCaptionAndClosesOnce) {
    CloseSplash();  // nothing open: nothing happens
    EXPECT_EQ(SplashWindow(), nullptr);
    // The QPointers show when a window has really been destroyed, which a plain pointer could not
    // tell.
    QPointer<TfrmSplash> splash = ShowSplash();
    ASSERT_FALSE(splash.isNull());
    EXPECT_EQ(SplashWindow(), splash.data());
    EXPECT_EQ(splash->lblVersion->text().toStdString(), GetFileVersionString());
    EXPECT_FALSE(GetFileVersionString().empty());
    QPointer<TfrmSplash> about = ShowAbout();
    // Lets the deletion of the replaced splash take place before its pointer is checked.
    Round();
    EXPECT_TRUE(splash.isNull()) << "the about window replaces the splash";
    EXPECT_EQ(about->windowTitle().toStdString(), Translate("Über ") + GetTranslatedAppTitle());
    CloseSplash();
    Round();
    EXPECT_TRUE(about.isNull());
    EXPECT_EQ(SplashWindow(), nullptr);
    // Closing again after the last window has gone must do nothing, just as at the start of the
    // test.
    CloseSplash();
}

}  // namespace
}  // namespace kalmor::test
