// The explorer's main window driven by its menus, on the shared database: a
// project made with "Neu:", renamed in its auto form ("System Edit..." with
// Ctrl held), deleted with the tool bar's "Löschen"; the database holds
// each step. And the picture of the window with "&Eintrag" open.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/QorCommands.h"
#include "app/dbmQorU.h"
#include "binding/KernDisplayQueue.h"
#include "binding/KernHandles.h"
#include "business/BusinessClasses.h"
#include "business/core/UpdateDbTracker.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessStoredSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "business/tests/FakeReportManager.h"
#include "business/users/RightKinds.h"
#include "gui/controls/KernEdit.h"
#include "gui/forms/ExplorerCommands.h"
#include "gui/forms/KernFormHandler.h"
#include "gui/forms/QorKernGridList.h"
#include "gui/controls/KernGridView.h"
#include "foundation/AbstractGui.h"
#include "gui/platform/QtToolkit.h"
#include "gui/platform/dmIcons.h"
#include "gui/shell/frmExplorer.h"
#include "gui/tests/GuiTestSupport.h"
#include "kern/KernObjectId.h"
#include "ocl/KernOcl.h"

namespace kalmor::test {
namespace {

void Round() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCoreApplication::processEvents();
}

// Clicks, on each message that shows until the step ends, the first of the
// captions it has; the texts of the messages go to asked. A later call ends
// the answering of an earlier one (of an earlier test).
int answering = 0;

void Answer(std::vector<QString> captions, int tries, std::vector<std::string>* asked, int generation) {
    QTimer::singleShot(5, [captions, tries, asked, generation] {
        if (generation != answering) return;
        if (QWidget* modal = QApplication::activeModalWidget()) {
            for (const QString& caption : captions)
                for (QPushButton* button : modal->findChildren<QPushButton*>())
                    if (button->text() == caption) {
                        if (auto* text = modal->findChild<QLabel*>("Message"); text && asked)
                            asked->push_back(text->text().toStdString());
                        button->click();
                        Answer(captions, tries, asked, generation);
                        return;
                    }
        }
        if (tries > 0) Answer(captions, tries - 1, asked, generation);
    });
}

void AnswerMessages(std::vector<QString> captions, int tries = 400, std::vector<std::string>* asked = nullptr) {
    Answer(std::move(captions), tries, asked, ++answering);
}

class ExplorerWindowMenus : public StoredBusinessTest {
protected:
    void SetUp() override {
        StoredBusinessTest::SetUp();
        TKernOcl::RegisterAsSystemEvaluator();
        space_.reset();
        space_ = std::make_unique<BusinessSpace>(SharedBusinessDatabase().File(), false, AnsweredUserInstaller());
        SetAnsweredRights([](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&, bool) {
            return kind <= 5 || kind == kRightAdmin || kind == kRightView || kind == kRightTreeView;
        });
        GetUpdateDbTracker().SetNewObjectsValidation([](TQorSession&) {});
        user = LogIn(*space_);
        user->AktivMember()->SetAsBoolean(true);
        user->NameMember()->SetAsString("Meier");
        space_->System()->UpdateDatabase();
        RegisterQorCommands();
        toolkit = std::make_unique<TQtToolkit>();
        SetQueuePosterFactory(toolkit.get());
        CreateQueueLists();
        dbm = std::make_unique<TdbmQOR>();
        TKernSystemHandle::DefaultKernSystemHandle()->GetValueElement()->SetReferenceValue(space_->System());
        icons = std::make_unique<TdmIcons>();
        HeldModifiers() = [this] { return held; };
    }
    void TearDown() override {
        std::vector<QPointer<QWidget>> further;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget != window.get() && dynamic_cast<TfrmExplorer*>(widget)) further.emplace_back(widget);
        for (const QPointer<QWidget>& widget : further)
            if (widget) widget->deleteLater();
        Round();
        window.reset();
        Round();
        FinalizeKernFormHandler();
        HeldModifiers() = [] { return QGuiApplication::queryKeyboardModifiers(); };
        icons.reset();
        TKernSystemHandle::DefaultKernSystemHandle()->GetValueElement()->SetReferenceValue(nullptr);
        dbm.reset();
        FreeQueueLists();
        SetQueuePosterFactory(nullptr);
        toolkit.reset();
        SetAnsweredRights(nullptr);
        StoredBusinessTest::TearDown();
    }
    TfrmExplorer& Open() {
        window.reset(TfrmBase::Create<TfrmExplorer>(true));
        window->ScreenSize = [] { return QSize(1280, 1024); };
        window->InstallMenus();
        window->show();
        Round();
        return *window;
    }
    TProjekt* Project(const std::string& code) {
        auto* project = New<TProjekt>("Projekt");
        project->CodeMember()->SetAsString(code);
        // Not an incomplete new entry of the user ("Neu:" would offer to
        // delete it first).
        project->SetnewlyCreatedByObject(nullptr);
        space_->System()->UpdateDatabase();
        return project;
    }
    std::vector<std::string> StoredCodes(TKernObject* project) {
        std::vector<std::string> codes;
        for (const Variant& value : Stored("PROJEKT", "CODE", project)) codes.push_back(value.AsString());
        return codes;
    }
    static TfrmExplorer* FurtherWindow(TfrmExplorer* main) {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* explorer = dynamic_cast<TfrmExplorer*>(widget); explorer && explorer != main) return explorer;
        return nullptr;
    }

    Qt::KeyboardModifiers held = Qt::NoModifier;
    TProjektbearbeiter* user = nullptr;
    std::unique_ptr<TQtToolkit> toolkit;
    std::unique_ptr<TdbmQOR> dbm;
    std::unique_ptr<TdmIcons> icons;
    std::unique_ptr<TfrmExplorer> window;
};

TEST_F(ExplorerWindowMenus, AProjectMadeWithNeuRenamedInItsAutoFormAndDeletedIsWhatTheDatabaseHolds) {
    TProjekt* old = Project("P-Alt");
    TfrmExplorer& main = Open();
    ASSERT_NE(main.Commands, nullptr);
    main.ShowObject(old);
    Round();
    QAction* neu = main.Commands->Item("itmNeuThis");
    ASSERT_TRUE(neu->isVisible());
    EXPECT_TRUE(neu->text().startsWith("Neu: ")) << neu->text().toStdString();

    // "Neu:" (Ctrl+N): with the navigation shown the new project opens in a
    // further window; it is stored at once.
    neu->trigger();
    Round();

    TfrmExplorer* further = FurtherWindow(&main);
    ASSERT_NE(further, nullptr);
    auto* made = dynamic_cast<TProjekt*>(further->GetRootObject());
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, old);
    EXPECT_EQ(StoredCodes(made).size(), 1u);

    // "System Edit..." of "&Eintrag", only with Ctrl held, opens the auto
    // form; the code typed there is saved with "Daten &speichern".
    held = Qt::ControlModifier;
    further->Commands->FillEintragMenu();
    QAction* sysEdit = FindAction(*further->Commands->Menu("itmEintrag"), "CmdSysEdit");
    ASSERT_NE(sysEdit, nullptr);
    ASSERT_TRUE(sysEdit->isVisible());
    sysEdit->trigger();
    Round();
    TKernAutoForm* form = TKernFormHandler::FormOf(made);
    ASSERT_NE(form, nullptr);
    TKernEdit* code = nullptr;
    for (TKernEdit* edit : form->findChildren<TKernEdit*>())
        if (edit->objectName().compare("ProjektcodeEdit", Qt::CaseInsensitive) == 0) code = edit;
    ASSERT_NE(code, nullptr);
    ASSERT_FALSE(code->isReadOnly());
    code->setFocus();
    code->selectAll();
    QTest::keyClicks(code, "P-Neu");
    form->close();
    Round();
    main.Commands->Item("itmSaveData")->trigger();
    EXPECT_EQ(StoredCodes(made), (std::vector<std::string>{"P-Neu"}));

    // The tool bar's "Löschen" on the shown project, confirmed, then saved.
    main.ShowObject(made);
    Round();
    QAction* remove = nullptr;
    for (QAction* action : main.ToolBar1->actions())
        if (action->objectName() == "btnDelete") remove = action;
    ASSERT_NE(remove, nullptr);
    EXPECT_TRUE(remove->isEnabled());
    AnswerMessages({"Eintrag &löschen", "&Ja"});
    remove->trigger();
    main.Commands->Item("itmSaveData")->trigger();
    EXPECT_TRUE(StoredCodes(made).empty());
    EXPECT_EQ(StoredCodes(old), (std::vector<std::string>{"P-Alt"}));
}

// A docked list of a folder: its rows open the explorer's context menu, the
// delete button and Ctrl+D or Delete act on the selected rows (after the
// question), a double-click opens the row's object in a window of its own,
// and the new row stays below the rows.
TEST_F(ExplorerWindowMenus, ADockedListOffersTheContextMenuDeletesItsSelectedRowsAndOpensADoubleClickedRow) {
    struct Opened : TDummyGuiHelper {
        void ShowDetailForm(TObject* object) override { objects.push_back(object); }
        std::vector<TObject*> objects;
    };
    auto* gui = new Opened;
    SetGuiHelper(InterfacePtr<IGuiHelper>(gui));
    ReportsInterface::RegisterReportManager(std::make_shared<FakeReportManager>());
    auto* folder = New<TOrdner>("Ordner");
    folder->BezeichnungMember()->SetAsString("Baustellen");
    // The folder holds projects and may make them.
    folder->TypesMember()->Add(space_->System()->GetSystemRTInfo()->FindClassByModelName("Projekt"));
    std::vector<TProjekt*> projects;
    for (const char* code : {"P-1", "P-2", "P-3"}) {
        projects.push_back(Project(code));
        projects.back()->AktivMember()->SetAsBoolean(false);  // an active project stays
        folder->EintraegeMember()->AddKernObject(projects.back());
    }
    space_->System()->UpdateDatabase();
    TfrmExplorer& main = Open();
    main.ShowObject(folder);
    Round();
    auto* list = dynamic_cast<TfrmQorKernGridList*>(main.DockedForm());
    ASSERT_NE(list, nullptr);
    TKernGridView& view = list->theGrid->View();
    view.resize(500, 200);
    Round();
    auto rowAt = [&](int row) { return view.visualRect(view.model()->index(row, 1)).center(); };
    QAction* remove = nullptr;
    for (QAction* action : main.ToolBar1->actions())
        if (action->objectName() == "btnDelete") remove = action;
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(list->theGrid->Grid().RowCount(), 1 + 3 + 1) << "the titles, the rows and the new row";

    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, rowAt(0));
    Round();
    EXPECT_TRUE(remove->isEnabled()) << "a selected row can be deleted";
    EXPECT_TRUE(remove->shortcuts().contains(QKeySequence("Ctrl+D")));
    EXPECT_TRUE(remove->shortcuts().contains(QKeySequence(Qt::Key_Delete)));

    // The context menu of a row offers the row's commands.
    EXPECT_EQ(view.contextMenuPolicy(), Qt::CustomContextMenu);
    main.Commands->PreparePopup(&view, rowAt(0));
    std::vector<std::string> offered;
    for (QAction* action : main.Commands->ContextMenu().actions())
        if (action->isVisible() && !action->isSeparator()) offered.push_back(action->text().toStdString());
    EXPECT_NE(std::find(offered.begin(), offered.end(), "Löschen"), offered.end()) << ::testing::PrintToString(offered);

    // Double-click: the row's project in a window of its own.
    TKernElement* third = list->GetObjectAt(&view, rowAt(2));
    ASSERT_NE(third, nullptr);
    // A double-click presses the button first.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, rowAt(2));
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, rowAt(2));
    Round();
    EXPECT_EQ(gui->objects, std::vector<TObject*>{dynamic_cast<TObject*>(third)});

    // Two rows selected, Delete on the list: both are deleted once confirmed.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, rowAt(0));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, rowAt(1));
    Round();
    const std::vector<TKernObject*> doomed = main.DetailSelection();
    ASSERT_EQ(doomed.size(), 2u);
    std::vector<std::string> asked;
    AnswerMessages({"Eintrag &löschen", "&Ja"}, 400, &asked);
    remove->trigger();
    Round();
    EXPECT_EQ(asked, (std::vector<std::string>{
                         "Löschen von 2 Einträgen. Möchten Sie nur die Referenzen entfernen oder möchten Sie die "
                         "Einträge komplett löschen ?",
                         "Sind Sie sicher, dass Sie die 2 gewählten Einträge vollständig aus dem System löschen möchten ?"}));
    EXPECT_EQ(main.StatusBar->currentMessage().toStdString(), "2 Einträge gelöscht.");
    main.Commands->Item("itmSaveData")->trigger();
    EXPECT_EQ(main.StatusBar->currentMessage().toStdString(), "Daten gespeichert.");
    size_t kept = 0;
    for (TProjekt* project : projects) {
        const bool deleted = std::find(doomed.begin(), doomed.end(), project) != doomed.end();
        EXPECT_EQ(StoredCodes(project).empty(), deleted);
        kept += !deleted;
    }
    EXPECT_EQ(kept, 1u);
    ReportsInterface::RegisterReportManager(nullptr);
}

TEST_F(ExplorerWindowMenus, Screenshot) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (ctest ExplorerMenusScreenshot)";
    TProjekt* project = Project("P-2024-01");
    TfrmExplorer& main = Open();
    main.move(20, 20);
    main.ShowObject(project);
    Round();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QMenu* eintrag = main.Commands->Menu("itmEintrag");
    main.MainMenu1->setActiveAction(eintrag->menuAction());
    for (int i = 0; i < 20 && !eintrag->isVisible(); ++i) QTest::qWait(20);
    ASSERT_TRUE(eintrag->isVisible());
    QTest::qWait(100);
    // The menu is a window of its own: the screen holds both.
    const QRect area = main.frameGeometry().united(eintrag->geometry()).adjusted(-4, -4, 4, 4);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    std::filesystem::create_directories(KALMOR_SCREENSHOT_FOLDER);
    EXPECT_TRUE(shot.save(QString(KALMOR_SCREENSHOT_FOLDER) + "/explorer-menu.png"));
    std::vector<std::string> items;
    for (QAction* action : eintrag->actions())
        if (action->isVisible() && !action->isSeparator()) items.push_back(action->text().toStdString());
    EXPECT_FALSE(items.empty());
    EXPECT_TRUE(items.front().rfind("Neu: ", 0) == 0) << items.front();
    eintrag->close();
}

}  // namespace
}  // namespace kalmor::test
