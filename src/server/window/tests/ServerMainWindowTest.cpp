// The server's window mode: NOSERVICE opens the window with the log; an
// error of a start step shows in the log, the window stays and "Restart"
// tries again; "activate log" and "Clear". ServerWindowScreenshot grabs the
// window under a real X server.
// Python's headers before Qt's, whose "slots" they would meet as a macro.
#include "automation/python/dmPython.h"
#include <pybind11/stl.h>
#include "server/window/ServerMainWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "binding/ManualToolkit.h"
#include "foundation/xonLoggerU.h"
#include "gui/tests/GuiTestSupport.h"
#include "server/NotifServer.h"
#include "server/ServerProgram.h"
#include "server/ServerWindowSteps.h"
#include "server/dmWebserver.h"
#include "server/tests/FakeWebserver.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

std::string Shown(const TfrmServerMain& window) { return window.memLog().toPlainText().toStdString(); }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ServerMainWindow : public ::testing::Test {
protected:
    // Import is answered from sys.modules, so a webserver module loaded by an earlier test would
    // come back together with the calls it recorded. Dropping the entry makes Python run the file
    // from this test's folder, which has to be on the path before the import.
    void SetUp() override {
        dir.Write("webserver.py", kFakeWebserverModule);
        TInterpreterScope scope(dmPythonU::DataModule());
        dmPythonU::AddToSysPath(dir.Path());
        dmPythonU::PythonEngine().ExecString("import sys\nsys.modules.pop('webserver', None)\nimport webserver\n");
    }
    // The program in window mode; step runs while the window shows.
    int Run(const std::function<void(TfrmServerMain&)>& step) {
        TServerRun run;
        run.args = {"/NOSERVICE"};
        run.system = &system;
        // This replaces the program's own window run. No event loop is entered here: timers fire
        // only while step waits, for example in QTest::qWaitFor.
        run.runWindow = [&](TServerWindowSteps& steps) {
            TfrmServerMain* window = TfrmBase::Create<TfrmServerMain>(steps);
            window->show();
            // A failed ASSERT inside step returns from step alone, so the window is still closed
            // and deleted and the program still comes to its end.
            step(*window);
            // Closing comes before the delete because the close event is what stops the servers.
            window->close();
            delete window;
            return 0;
        };
        return RunServerProgram(run);
    }

    TestDir dir;
    TFakeSystem system;
};

TEST_F(ServerMainWindow, AFailedStartShowsInTheLogAndRestartTriesAgain) {
    dir.Write("Kalmor.ini", "[WebServer]\nx=1\n[Notif]\nPort=0\n");
    // The start step fails with this text until it is cleared, and the log line must carry it
    // after the program's own prefix.
    system.failure = "Datenbank nicht erreichbar";
    std::vector<std::string> events;
    const int code = Run([&](TfrmServerMain& window) {
        EXPECT_EQ(window.windowTitle().toStdString(), "Kalmor Server");
        EXPECT_TRUE(window.chkLogActive().isChecked());
        EXPECT_EQ(window.chkLogActive().text().toStdString(), "activate log");
        EXPECT_EQ(window.btnClear().text().toStdString(), "Clear");
        EXPECT_EQ(window.btnRestart().text().toStdString(), "Restart");
        EXPECT_EQ(window.btnPythonEdit().text().toStdString(), "Python Editor");
        EXPECT_TRUE(window.memLog().isReadOnly());
        // The start timer runs once the window's loop runs.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Has(Shown(window), "Error on starting Kalmor Server"); }, 5000))
            << Shown(window);
        EXPECT_TRUE(Has(Shown(window), "ERROR - Error on starting Kalmor Server: Datenbank nicht erreichbar"));
        EXPECT_FALSE(Has(Shown(window), "Notification-Server started")) << "the relay waits for the host";
        EXPECT_FALSE(window.tmrStart().isActive());
        EXPECT_TRUE(window.isVisible()) << "the window stays";
        // The section is recorded once per attempt, the failing one included: 1 after the timer's
        // start, 2 after the click on "Restart".
        EXPECT_EQ(system.sections.size(), 1u);

        system.failure.clear();
        QTest::mouseClick(&window.btnRestart(), Qt::LeftButton);
        EXPECT_EQ(system.sections.size(), 2u);
        // Nothing waits for the one-second logTimer here, so the line has to be in memLog by the
        // time the click returns.
        EXPECT_TRUE(Has(Shown(window), "Kalmor Server started, version"));
        EXPECT_TRUE(window.isVisible());
        // Attached as the last act of the step, so that events holds what is logged while the
        // window closes and not the two starts before it.
        AddLogEventAppender("test", [&](const LogEvent& event) { events.push_back(event.Message); });
    });
    // The appender writes into the local vector events, so it has to go before that vector does; a
    // later log line would otherwise reach a dead object.
    RemoveLogEventAppender("test");
    EXPECT_EQ(code, 0);
    // Closing stopped the host; the relay never ran: it starts only after the
    // host's first start, and "Restart" restarts the host alone.
    std::vector<std::string> stops;
    // Only the two stop messages are kept, in their order, so other lines logged during the
    // shutdown do not disturb the comparison.
    for (const std::string& event : events)
        if (event == "Kalmor Server stopped" || event == "Notification-Server stopped") stops.push_back(event);
    EXPECT_EQ(stops, (std::vector<std::string>{"Kalmor Server stopped"}));
    TInterpreterScope scope(dmPythonU::DataModule());
    // __import__ returns the module already loaded, so this is the list the host filled. Two
    // attempts show a single clear, add and start: the failed one left no call behind, and the one
    // stop belongs to the closing.
    EXPECT_EQ(dmPythonU::PythonEngine().EvalString("__import__('webserver').calls").cast<std::vector<std::string>>(),
              (std::vector<std::string>{"clear", "add:WebServer", "start", "stop"}));
}

TEST_F(ServerMainWindow, WithoutTheLogNoNewLinesArriveAndClearEmptiesTheView) {
    dir.Write("Kalmor.ini", "[Notif]\nPort=0\n");
    Run([&](TfrmServerMain& window) {
        // The relay starts after the host, so once its line shows, the host's line checked below
        // must already be there.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Has(Shown(window), "Notification-Server started"); }, 5000))
            << Shown(window);
        EXPECT_TRUE(Has(Shown(window), "INFO - Kalmor Server started, version"));
        // A line without the line break at its end.
        LogInfo("server", "eine Zeile\r\n");
        // Called directly instead of waiting up to a second for logTimer.
        window.TakeLogLines();
        // The line break in front proves that the text begins a line of its own, and the match at
        // the end proves that the "\r\n" of the message was dropped and left no empty line.
        EXPECT_TRUE(Shown(window).ends_with("\nINFO - eine Zeile")) << Shown(window);
        QTest::mouseClick(&window.btnClear(), Qt::LeftButton);
        EXPECT_EQ(Shown(window), "");

        // Queued while the log is still attached, so it must show even though the box is unchecked
        // before the queue is emptied. The line logged after the click must not.
        LogInfo("server", "noch in der Warteschlange");
        QTest::mouseClick(&window.chkLogActive(), Qt::LeftButton);
        EXPECT_FALSE(window.chkLogActive().isChecked());
        LogInfo("server", "nicht mehr gezeigt");
        window.TakeLogLines();
        // Comparing the whole text also shows that the cleared lines do not come back.
        EXPECT_EQ(Shown(window), "INFO - noch in der Warteschlange");
        QTest::mouseClick(&window.chkLogActive(), Qt::LeftButton);
        LogInfo("server", "wieder gezeigt");
        window.TakeLogLines();
        // Attaching the log again brings new lines only; what was logged in between stays lost.
        EXPECT_TRUE(Has(Shown(window), "INFO - wieder gezeigt"));
        EXPECT_FALSE(Has(Shown(window), "nicht mehr gezeigt"));
        // Without an editor installed the button is off; with one it opens it.
        EXPECT_FALSE(window.btnPythonEdit().isEnabled());
    });
    int opened = 0;
    // Installed before the run, so that the window created in it finds an editor and enables the
    // button.
    SetServerPythonEditor([&](QWidget*) { ++opened; });
    Run([&](TfrmServerMain& window) {
        ASSERT_TRUE(window.btnPythonEdit().isEnabled());
        QTest::mouseClick(&window.btnPythonEdit(), Qt::LeftButton);
    });
    // The editor is kept outside the test and refers to the local counter, so it is taken away
    // before the counter goes out of scope.
    SetServerPythonEditor(nullptr);
    EXPECT_EQ(opened, 1);
}

TEST_F(ServerMainWindow, TheWindowModesPythonEditorIsTheDesktopsScriptEditor) {
    InstallServerScriptWindows();
    Run([&](TfrmServerMain& window) {
        ASSERT_TRUE(window.btnPythonEdit().isEnabled());
        QTest::mouseClick(&window.btnPythonEdit(), Qt::LeftButton);
        QWidget* editor = nullptr;
        // The editor is a top-level window and not a child of the server window, so it is looked
        // for among the application's windows by its object name.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "frmPythonEditor" && w->isVisible()) editor = w;
        ASSERT_NE(editor, nullptr);
        EXPECT_NE(editor->findChild<QWidget*>("edtShell"), nullptr);
    });
    RemoveServerScriptWindows();
    // An empty function counts as false, so this checks that removing also took the editor away.
    EXPECT_FALSE(ServerPythonEditor());
}

TEST_F(ServerMainWindow, Screenshot) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (ctest ServerWindowScreenshot)";
    dir.Write("Kalmor.ini", "[WebServer]\nx=1\n[Notif]\nPort=0\n");
    system.failure = "Datenbank nicht erreichbar";
    Run([&](TfrmServerMain& window) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Has(Shown(window), "Error on starting"); }, 5000));
        system.failure.clear();
        QTest::mouseClick(&window.btnRestart(), Qt::LeftButton);
        // Lets the repaint after the restart run before the window is grabbed.
        QTest::qWait(50);
        EXPECT_TRUE(SavedScreenshot(window, KALMOR_SCREENSHOT_FOLDER, "ServerMainWindow"));
    });
}

}  // namespace
}  // namespace kalmor::test
