// The explorer's main window driven by its menus, on the shared database: a
// project made with "Neu:", renamed in its auto form ("System Edit..." with
// Ctrl held), deleted with the tool bar's "Löschen"; the database holds
// each step. And the picture of the window with "&Eintrag" open.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>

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
#include "business/users/RightKinds.h"
#include "gui/controls/KernEdit.h"
#include "gui/forms/ExplorerCommands.h"
#include "gui/forms/KernFormHandler.h"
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
// captions it has.
void AnswerMessages(std::vector<QString> captions, int tries = 400) {
    QTimer::singleShot(5, [captions, tries] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            for (const QString& caption : captions)
                for (QPushButton* button : modal->findChildren<QPushButton*>())
                    if (button->text() == caption) {
                        button->click();
                        AnswerMessages(captions, tries);
                        return;
                    }
        }
        if (tries > 0) AnswerMessages(captions, tries - 1);
    });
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
