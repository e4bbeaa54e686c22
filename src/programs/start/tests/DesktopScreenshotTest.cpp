// The desktop as a user meets it, under a real X server (xvfb-run, ctest
// DesktopScreenshot.Windows): the program's run on a filled database shows
// the splash window, the login dialog, the offer to set a password for the
// Administrator without one, and the explorer on the user's start
// container; the test makes a few projects, shows the folder of projects
// and the about window, and closes the explorer through its question. Each
// window is grabbed to a PNG in the build folder's screenshots/ and checked
// through its widget tree (captions, the tree's and the list's rows) and for
// not being blank; the test answers it as a user would. The time from the
// login to the shown explorer is written to the output.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QStatusBar>
#include <QDialog>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QElapsedTimer>
#include <QTreeWidget>

#include "app/DesktopSession.h"
#include "business/BusinessClasses.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/common/qorSessionAccess.h"
#include "gui/business/system/frmContainer.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/SearchPanel.h"
#include "gui/forms/ExplorerCommands.h"
#include "gui/controls/KernTreeWidget.h"
#include "gui/dialogs/LoginDialog.h"
#include "gui/forms/FormPanel.h"
#include "gui/controls/KernLabel.h"
#include "gui/forms/QorKernGridList.h"
#include "gui/forms/frmQorKernSingle.h"
#include "gui/models/KernGridModel.h"
#include "gui/shell/frmExplorer.h"
#include "gui/shell/frmSplash.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"
#include "platform/FormatSettings.h"
#include "programs/start/ProgramStart.h"
#include "programs/start/tests/ProgramRun.h"
#include "testing/foundation/ScopedEnv.h"

namespace kalmor::test {
namespace {

namespace fs = std::filesystem;

// The captions of the window's widgets: window title, labels, buttons.
std::vector<std::string> Captions(QWidget& window) {
    std::vector<std::string> captions{window.windowTitle().toStdString()};
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisible()) captions.push_back(label->text().toStdString());
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->isVisible()) captions.push_back(button->text().toStdString());
    return captions;
}

bool HasCaption(const std::vector<std::string>& captions, const std::string& part) {
    for (const std::string& caption : captions)
        if (caption.find(part) != std::string::npos) return true;
    return false;
}

// Grabs the window to screenshots/<name>.png and answers whether it is more
// than one flat colour.
bool Grabbed(QWidget& window, const std::string& name) {
    fs::create_directories(KALMOR_SCREENSHOT_FOLDER);
    const QImage image = window.grab().toImage();
    image.save(QString::fromStdString(std::string(KALMOR_SCREENSHOT_FOLDER) + "/" + name + ".png"));
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    return image.width() > 100 && image.height() > 50 && colours.size() > 8;
}

// The object of a data row of a list form's grid.
TKernObject* ObjectOfRow(TfrmQorKernGridList& list, int row) {
    TxonKernGrid& grid = list.theGrid->View().Grid();
    TKernFollower* cell = row < grid.RowFollowerCount() ? grid.GetCellFollower(1, row) : nullptr;
    return cell ? dynamic_cast<TKernObject*>(cell->GetElement()) : nullptr;
}

// Runs each window's step once it is shown, from the window's own loop.
class TWindowSteps : public QObject {
public:
    std::map<std::string, std::function<void(QWidget&)>> Steps;  // by object name or class
    std::vector<std::string> Seen;

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && widget && widget->isWindow()) {
            const std::string key = widget->objectName().toStdString();
            auto step = Steps.find(key);
            if (step != Steps.end()) {
                Seen.push_back(key);
                QPointer<QWidget> target(widget);
                auto run = step->second;
                QTimer::singleShot(0, widget, [target, run] {
                    if (target) run(*target);
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// "neue Firma" on the main window's tool bar: the further window that shows
// the new firm, and its name field, focused.
std::pair<TfrmExplorer*, TKernEdit*> NewFirm(TfrmExplorer& explorer) {
    for (QAction* action : explorer.ToolBar1->actions())
        if (action->objectName() == "actNeuFirma") action->trigger();
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    QTest::qWait(200);
    TfrmExplorer* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* further = dynamic_cast<TfrmExplorer*>(top); further && further != &explorer && further->isVisible())
            window = further;
    TKernEdit* name = nullptr;
    if (window)
        for (TKernEdit* edit : window->findChildren<TKernEdit*>())
            if (!name && edit->isVisible() && !edit->isReadOnly() &&
                (edit->objectName().endsWith("NameEdit", Qt::CaseInsensitive) || edit->objectName() == "edtName"))
                name = edit;
    if (name) {
        window->activateWindow();
        name->setFocus();
    }
    return {window, name};
}

// The home's environment, set for this process while the result lives.
std::vector<std::unique_ptr<ScopedEnv>> SetEnvironmentOf(const TProgramHome& home) {
    std::vector<std::unique_ptr<ScopedEnv>> env;
    for (const auto& [name, value] : home.Environment())
        env.push_back(std::make_unique<ScopedEnv>(name.c_str(), value.empty() ? std::nullopt : std::optional(value)));
    return env;
}

// The desktop registers process-wide helpers: one run per process (one
// ctest entry per walk).
bool desktopRan = false;

TEST(DesktopScreenshot, Windows) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (ctest DesktopScreenshot.Windows)";
    TProgramHome home;
    CopyFilledDatabase(home);
    const auto env = SetEnvironmentOf(home);

    int argc = 1;
    char name[] = "kalmor";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    TWindowSteps steps;
    std::vector<std::string> failures;
    auto check = [&](bool ok, const std::string& what) {
        if (!ok) failures.push_back(what);
    };
    QElapsedTimer sinceLogin;
    bool exitAsked = false;
    bool deleteAsked = false;
    int sqlDialogs = 0;
    // The search field must not open the SQL folder's dialog.
    steps.Steps["frmSqlOrdnerDlg"] = [&](QWidget& window) {
        ++sqlDialogs;
        static_cast<QDialog&>(window).reject();
    };
    steps.Steps["frmSplash"] = [&](QWidget& window) {
        if (window.windowFlags() & Qt::FramelessWindowHint) check(Grabbed(window, "splash"), "the splash window is blank");
    };
    steps.Steps["frmQorLoginDialog"] = [&](QWidget& window) {
        const std::vector<std::string> captions = Captions(window);
        check(Grabbed(window, "login"), "the login dialog is blank");
        for (const char* caption : {"Kalmor Login", "Name:", "Passwort:", "&OK", "&Abbrechen"})
            check(HasCaption(captions, caption), std::string("login dialog without ") + caption);
        auto& dialog = static_cast<TQorLoginDialog&>(window);
        dialog.EditName().setText("Administrator");
        sinceLogin.start();
        QTest::mouseClick(window.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    };
    steps.Steps["MessageForm"] = [&](QWidget& window) {
        auto* text = window.findChild<QLabel*>("Message");
        // Should closing offer to delete incomplete entries, the test agrees.
        if (text && text->text().contains("unvollständigen")) {
            check(Grabbed(window, "incomplete-entries"), "the question of the incomplete entries is blank");
            for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
                if (button->text() == "&Ja") QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
        // A delete from a folder may first offer to remove the reference
        // only; the test deletes the entry.
        if (text && text->text().contains("Referenz")) {
            for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
                if (button->text() == "Eintrag &löschen") QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
        // A delete asks first; the test deletes.
        if (text && text->text().contains("löschen möchten")) {
            deleteAsked = true;
            check(Grabbed(window, "delete-question"), "the delete question is blank");
            check(window.width() < 560, "the delete question is " + std::to_string(window.width()) + " px wide");
            for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
                if (button->text() == "&Ja") QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
        if (text && text->text().contains("wirklich beenden")) {
            exitAsked = true;
            check(Grabbed(window, "exit-question"), "the exit question is blank");
            for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
                if (button->text() == "&Ja") QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
        // Any other message fails the walk, and is closed.
        if (!text || !text->text().contains("ist kein Passwort gesetzt")) {
            check(false, "asked " + (text ? text->text().toStdString() : std::string("?")));
            static_cast<QDialog&>(window).reject();
            return;
        }
        check(Grabbed(window, "no-password"), "the password offer is blank");
        check(text && text->text().contains("ist kein Passwort gesetzt"), "offer without its text");
        check(HasCaption(Captions(window), "&Ja") && HasCaption(Captions(window), "&Nein"), "offer without Ja/Nein");
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
            if (button->text() == "&Nein") QTest::mouseClick(button, Qt::LeftButton);
    };
    steps.Steps["frmExplorer"] = [&](QWidget& window) {
        const qint64 shownAfter = sinceLogin.elapsed();
        std::printf("the explorer was shown %lld ms after the login\n", static_cast<long long>(shownAfter));
        auto& explorer = static_cast<TfrmExplorer&>(window);
        check(window.windowTitle().startsWith("Kalmor (Administrator): "),
              "main window titled " + window.windowTitle().toStdString());
        check(explorer.DockedForm() != nullptr, "the start container shows no form");
        // The caption names the start container.
        check(!explorer.windowTitle().endsWith(": "), "caption " + explorer.windowTitle().toStdString());
        check(!explorer.ShortcutBarMode, "the desktop starts in the shortcut bar");
        check(Grabbed(window, "start"), "the start window is blank");
        // The start container is selected in the tree, below the user.
        TxonKernTreeView& tree = explorer.TreeView->ExplorerTree();
        TKernElement* startNode = tree.GetSelectedElement();
        check(startNode && startNode->GetValue() == StartContainer(CurrentLogin()),
              "the start container is not selected in the tree");
        // The user's own node: its form and its name in the caption.
        if (tree.Count() > 0) tree.SetSelected(tree.Item(0));
        const QString userCaption = QString::fromStdString(TfrmExplorer::MainCaption(TfrmExplorer::CaptionText(CurrentLogin())));
        for (int i = 0; i < 30 && explorer.windowTitle() != userCaption; ++i) QTest::qWait(100);
        check(explorer.windowTitle() == userCaption, "the user's node titled " + explorer.windowTitle().toStdString());
        check(explorer.GetSelectedEntry() == CurrentLogin(), "the user's node selects no user");
        check(explorer.DockedForm() != nullptr, "the user's node shows no form");
        check(Grabbed(window, "user-node"), "the user's node is blank");
        // Dates in the database's language (German), whatever the machine's
        // C library locale ("C" here).
        check(FormatSettings().DateFormat() == "dd.mm.yyyy", "dates as " + FormatSettings().DateFormat());
        // A few projects, then the folder that lists them.
        TKernSystem* system = CurrentLogin()->GetKernSystem();
        std::vector<std::string> shown;
        for (const char* name : {"Umbau Schulhaus", "Neubau Werkhof", "Sanierung Brücke"}) {
            auto* project = static_cast<TProjekt*>(system->CreateNewObjectByExpressionName("Projekt"));
            project->CodeMember()->SetAsString(name);
            project->AktivMember()->SetAsBoolean(false);  // an active project stays
            shown.push_back(project->GetStringRepresentation(0));
        }
        // One project in the single-object form.
        TKernObject* first = nullptr;
        TKernIndirectElement made;
        if (TryEvaluateOcl(CurrentLogin(), "Projekt.allInstances->select(code = '" + shown[0] + "')", &made))
            if (auto* list = dynamic_cast<TKernObjectList*>(made.GetValue()); list && list->Count() > 0)
                first = list->GetKernObject(0);
        explorer.ShowObject(first);
        for (int i = 0; i < 10; ++i) QApplication::processEvents();
        QTest::qWait(200);
        check(Grabbed(window, "project"), "the project's form is blank");
        auto* single = dynamic_cast<TfrmQorKernSingle*>(explorer.DockedForm());
        check(single && single->lblTitle->Text().find(shown[0]) != std::string::npos, "the project's form without its title");
        TAbstractOrdner* projects = nullptr;
        TKernIndirectElement found;
        if (TryEvaluateOcl(CurrentLogin(), "ExpressionOrdner.allInstances->select(bezeichnung = 'Projekte')", &found))
            if (auto* folders = dynamic_cast<TKernObjectList*>(found.GetValue()))
                if (folders->Count() > 0) projects = dynamic_cast<TAbstractOrdner*>(folders->GetKernObject(0));
        check(projects != nullptr, "no folder Projekte");
        if (projects) explorer.ShowSearchResult(projects);
        for (int i = 0; i < 10; ++i) QApplication::processEvents();
        QTest::qWait(300);
        check(Grabbed(window, "main"), "the main window is blank");
        // The folder's form shows its entries on a tab, in the list form
        // of their class.
        QWidget* docked = explorer.DockedForm();
        if (auto* container = dynamic_cast<TfrmContainer*>(docked))
            docked = container->PageForm(container->PageControl->currentWidget());
        auto* list = dynamic_cast<TfrmQorKernGridList*>(docked);
        check(list != nullptr, "the folder of projects shows no list");
        if (list) {
            std::vector<std::string> rows;
            TKernGridModel& model = list->theGrid->View().Model();
            for (int r = 0; r < model.rowCount(); ++r)
                for (int c = 0; c < model.columnCount(); ++c) rows.push_back(model.index(r, c).data().toString().toStdString());
            for (const std::string& name : shown)
                check(std::find(rows.begin(), rows.end(), name) != rows.end(), "the list without " + name);
        }
        check(window.windowTitle().endsWith("Ordner Projekte"), "caption " + window.windowTitle().toStdString());
        // The folder's list: a row selected, its context menu offers
        // "Löschen", Delete deletes it after the question.
        if (list) {
            TKernGridView& view = list->theGrid->View();
            const QPoint row = view.visualRect(view.model()->index(0, 1)).center();
            QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, row);
            for (int i = 0; i < 10; ++i) QApplication::processEvents();
            TKernObject* doomed = ObjectOfRow(*list, 0);
            check(doomed != nullptr, "the first row holds no object");
            QAction* remove = nullptr;
            for (QAction* action : explorer.ToolBar1->actions())
                if (action->objectName() == "btnDelete") remove = action;
            check(remove && remove->isEnabled(), "the delete button is grey with a row selected");
            check(view.contextMenuPolicy() == Qt::CustomContextMenu, "the list has no context menu");
            explorer.Commands->PreparePopup(&view, row);
            bool offered = false;
            for (QAction* action : explorer.Commands->ContextMenu().actions())
                offered = offered || (action->isVisible() && action->text() == "Löschen");
            check(offered, "the list's context menu offers no \"Löschen\"");
            // Keys through the window system, as a shortcut needs, to the
            // active window.
            window.activateWindow();
            check(QTest::qWaitForWindowActive(&window), "the main window is not active");
            view.setFocus();
            QTest::keyClick(window.windowHandle(), Qt::Key_Delete);
            for (int i = 0; i < 10; ++i) QApplication::processEvents();
            QTest::qWait(200);
            check(deleteAsked, "Delete asked nothing");
            check(explorer.StatusBar->currentMessage() == "Eintrag gelöscht.",
                  "status " + explorer.StatusBar->currentMessage().toStdString());
            check(doomed && !KernBelongsToQueryResult(doomed->GetPersistenceState()), "the row's project stays");
            check(Grabbed(window, "after-delete"), "the window after the delete is blank");
        }

        // The search field: the result is shown without the SQL folder's
        // dialog.
        check(explorer.pnlSearch->isVisible(), "no search field");
        explorer.pnlSearch->edtSearch->setText("Neubau");
        QTest::keyClick(explorer.pnlSearch->edtSearch, Qt::Key_Return);
        for (int i = 0; i < 10; ++i) QApplication::processEvents();
        QTest::qWait(300);
        for (int i = 0; i < 10; ++i) QApplication::processEvents();
        check(sqlDialogs == 0, "the search opened the SQL folder's dialog");
        check(dynamic_cast<TSqlOrdner*>(explorer.GetSelectedEntry()) != nullptr, "the search shows no folder");
        check(Grabbed(window, "search-result"), "the search result is blank");

        // "neue Firma" on the tool bar: a window of its own; a name typed,
        // Ctrl+S stores it. The window stays open for the end.
        auto [firmWindow, name] = NewFirm(explorer);
        check(firmWindow != nullptr, "the new firm has no window");
        auto* firm = firmWindow ? dynamic_cast<TFirma*>(firmWindow->GetRootObject()) : nullptr;
        check(firm != nullptr, "the new window shows no firm");
        check(name != nullptr, "the firm's window has no name field");
        if (name && firm) {
            QTest::keyClicks(name, "Muster Bau AG");
            QTest::keyClick(firmWindow->windowHandle(), Qt::Key_S, Qt::ControlModifier);
            for (int i = 0; i < 10; ++i) QApplication::processEvents();
            check(firm->NameMember()->GetAsString() == "Muster Bau AG", "the name typed is not the firm's");
            check(firmWindow->StatusBar->currentMessage() == "Daten gespeichert.", "Ctrl+S did not save");
            check(Grabbed(*firmWindow, "new-firm"), "the firm's window is blank");
        }

        TfrmSplash* about = ShowAbout(&window);
        QTest::qWait(100);
        check(Grabbed(*about, "about"), "the about window is blank");
        check(about->windowTitle() == "Über Kalmor", "about titled " + about->windowTitle().toStdString());
        check(!about->lblVersion->text().isEmpty(), "about without the version");
        about->close();
        // Datei > Beenden, as a click would.
        QTimer::singleShot(0, &explorer, [&explorer] { explorer.Commands->Item("itmExit")->trigger(); });
    };
    app.installEventFilter(&steps);
    if (std::exchange(desktopRan, true)) GTEST_SKIP() << "the desktop runs once in a process";
    const int code = RunKalmor({});
    app.removeEventFilter(&steps);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(steps.Seen, (std::vector<std::string>{"frmSplash", "frmQorLoginDialog", "MessageForm", "frmExplorer",
                                                    "MessageForm", "frmSplash", "MessageForm"}));
    EXPECT_TRUE(deleteAsked);
    EXPECT_TRUE(exitAsked);
    EXPECT_EQ(failures, std::vector<std::string>{});
}

// SIGTERM with a further window open and a firm typed but not saved: the
// desktop saves and ends as "Beenden" does, without a question, with code 0.
TEST(DesktopScreenshot, StopSignal) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (ctest DesktopScreenshot.StopSignal)";
    TProgramHome home;
    CopyFilledDatabase(home);
    const auto env = SetEnvironmentOf(home);
    int argc = 1;
    char program[] = "kalmor";
    char* argv[] = {program, nullptr};
    QApplication app(argc, argv);
    std::vector<std::string> failures;
    TWindowSteps stop;
    stop.Steps["frmQorLoginDialog"] = [&](QWidget& window) {
        static_cast<TQorLoginDialog&>(window).EditName().setText("Administrator");
        QTest::mouseClick(window.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    };
    // Only the password offer before the explorer; no question at the end.
    stop.Steps["MessageForm"] = [&](QWidget& window) {
        auto* text = window.findChild<QLabel*>("Message");
        if (!text || !text->text().contains("ist kein Passwort gesetzt"))
            failures.push_back("asked " + (text ? text->text().toStdString() : std::string("?")));
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
            if (button->text() == "&Nein") QTest::mouseClick(button, Qt::LeftButton);
    };
    stop.Steps["frmExplorer"] = [&](QWidget& window) {
        TKernEdit* name = NewFirm(static_cast<TfrmExplorer&>(window)).second;
        if (!name) failures.push_back("the firm's window has no name field");
        if (name) QTest::keyClicks(name, "Signal AG");
        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    };
    app.installEventFilter(&stop);
    if (std::exchange(desktopRan, true)) GTEST_SKIP() << "the desktop runs once in a process";
    const int code = RunKalmor({});
    app.removeEventFilter(&stop);
    EXPECT_EQ(code, 0) << "the exit code after SIGTERM";
    EXPECT_EQ(stop.Seen, (std::vector<std::string>{"frmQorLoginDialog", "MessageForm", "frmExplorer"}));
    EXPECT_EQ(failures, std::vector<std::string>{});
}

}  // namespace
}  // namespace kalmor::test
