// The log viewer, the zoom window and the progress window, driven as a user
// would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>
#include <thread>

#include "foundation/xonLoggerU.h"
#include "gui/controls/KernEdit.h"
#include "gui/forms/LogViewer.h"
#include "gui/forms/ProgressForm.h"
#include "gui/forms/ZoomForm.h"
#include "gui/tests/BoundControlSpace.h"
#include "gui/tests/GuiTestSupport.h"
#include "kern/KernAttributes.h"
#include "kern/KernObject.h"
#include "reports/service/ReportManager.h"
#include "testing/foundation/ScopedEnv.h"

namespace kalmor::test {
namespace {

std::vector<std::string> Lines(const QListWidget& list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list.count(); ++i) lines.push_back(list.item(i)->text().toStdString());
    return lines;
}

// The length is compared first, because the subtraction is unsigned: for a text shorter than its
// end it would wrap to a huge position and compare would throw.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The viewer is a single window that Logviewer() gives access to from everywhere, so each test
// opens it afresh and leaves none behind for the next.
class LogViewerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The program's configuration: the logger "kalmor" at level info.
        InitLogging(false);
        viewer = ShowLogviewer();
        ASSERT_EQ(Logviewer(), viewer);
    }
    // Asks Logviewer() and not the member, since a test may have deleted the window itself; the
    // member would then still point to it.
    void TearDown() override {
        if (Logviewer()) delete Logviewer();
        EXPECT_EQ(Logviewer(), nullptr);
    }
    // Set when the fixture is constructed, hence before InitLogging runs in SetUp, so that
    // whatever goes to the user's data folder lands in the temporary one.
    ScopedEnv data{"XDG_DATA_HOME", ::testing::TempDir()};
    TfrmLogviewer* viewer = nullptr;
};

TEST_F(LogViewerWindow, HidesWarningsAndShowsErrorsAndDebugLinesFromAnyThread) {
    // The logger stands at level info, so the debug line further down would be dropped without
    // this.
    SetDebugCategories("kalmor.logviewer");
    EXPECT_EQ(viewer->windowTitle(), "Kalmor Logviewer");
    LogWarn("logviewer", "eine Warnung");
    LogError("logviewer", "ein Fehler");
    // The join makes sure the line has been handed over before the window is looked at. The blanks
    // at its end are there to be cut off: the list is expected to end in "vom Faden".
    std::thread([] { LogDebug("logviewer", "vom Faden   "); }).join();
    EXPECT_EQ(viewer->Log().count(), 0);  // only the timer moves them
    // Does by hand what the timer does every 500 ms, so the test need not wait. No event loop has
    // run so far, which is why the list was still empty.
    viewer->TransferPending();
    const auto lines = Lines(viewer->Log());
    // Two of three lines: the warning was left out, although it ranks above the debug line that is
    // shown.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(EndsWith(lines[0], " kalmor.logviewer - ein Fehler")) << lines[0];
    EXPECT_TRUE(EndsWith(lines[1], " kalmor.logviewer - vom Faden")) << lines[1];
    // In a time such as 14:02:11 the first colon is at index 2, and the blank after the time at
    // index 8.
    EXPECT_EQ(lines[0][2], ':');  // hh:nn:ss first
    EXPECT_EQ(lines[0][8], ' ');
    EXPECT_EQ(viewer->Timer().interval(), 500);
    EXPECT_TRUE(viewer->Timer().isActive());

    // Gone with the window: a later line reaches nobody.
    delete viewer;
    EXPECT_EQ(Logviewer(), nullptr);
    // Must not touch the deleted window; there is nothing to check but that the program goes on.
    LogError("logviewer", "nach dem Schliessen");
}

TEST_F(LogViewerWindow, TheSelectionFollowsTheEndOnlyWhileItIsAtTheEnd) {
    for (const char* line : {"eins", "zwei", "drei"}) viewer->Collect(line);
    viewer->TransferPending();
    // Row 2 is the last of the three, so the selection moves along to row 3 when a line is added.
    viewer->Log().setCurrentRow(2);
    viewer->Collect("vier");
    viewer->TransferPending();
    EXPECT_EQ(viewer->Log().currentRow(), 3);

    // Row 1 is not the last, as when a user reads further up. The new line is added, but the
    // selection stays.
    viewer->Log().setCurrentRow(1);
    viewer->Collect("fünf");
    viewer->TransferPending();
    EXPECT_EQ(viewer->Log().currentRow(), 1);
    EXPECT_EQ(viewer->Log().count(), 5);

    QTest::mouseClick(&viewer->ClearButton(), Qt::LeftButton);
    EXPECT_EQ(viewer->Log().count(), 0);
}

TEST_F(LogViewerWindow, ApplyingSourcesSetsEachNamedLoggerToDebug) {
    // Commas and blanks both separate, empty entries between them are skipped, and quotes hold a
    // name with a blank together.
    EXPECT_EQ(SplitLogSources(" a, b,,\"c d\" e "), (std::vector<std::string>{"a", "b", "c d", "e"}));
    EXPECT_TRUE(SplitLogSources(" , ").empty());
    // Makes sure the two loggers are not at debug yet; otherwise the checks after the click would
    // prove nothing.
    ASSERT_FALSE(IsDebugLogEnabled("viewer1"));
    ASSERT_FALSE(IsDebugLogEnabled("viewer2"));
    // The field takes the full names with "kalmor." in front, while IsDebugLogEnabled is asked for
    // the part after it.
    QTest::keyClicks(&viewer->Logsources(), "kalmor.viewer1, kalmor.viewer2");
    QTest::mouseClick(&viewer->ApplyButton(), Qt::LeftButton);
    EXPECT_TRUE(IsDebugLogEnabled("viewer1"));
    EXPECT_TRUE(IsDebugLogEnabled("viewer2"));
    EXPECT_FALSE(IsDebugLogEnabled("viewer3"));
}

TEST_F(LogViewerWindow, SavesTheLinesToTheChosenFile) {
    viewer->Collect("eins");
    viewer->Collect("zwei");
    viewer->TransferPending();
    const std::string path = ::testing::TempDir() + "kalmordebug-test.txt";
    QFile::remove(QString::fromStdString(path));  // else the dialog asks before overwriting
    // Has to be set up before the dialog opens, because btnSaveClick does not return until the
    // dialog is closed.
    WhenModal([path](QWidget& dialog) {
        auto* file = dynamic_cast<QFileDialog*>(&dialog);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->windowTitle(), "Logfile speichern");
        EXPECT_EQ(file->defaultSuffix(), "txt");
        file->selectFile(QString::fromStdString(path));
        // QFileDialog makes accept() protected, while it is public in QDialog. The cast only opens
        // the access; the call is virtual and still runs the file dialog's own version.
        static_cast<QDialog*>(file)->accept();
    });
    viewer->btnSaveClick();
    QFile saved(QString::fromStdString(path));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Every line ends with a line break, the last one too.
    EXPECT_EQ(saved.readAll().toStdString(), "eins\nzwei\n");
}

TEST_F(LogViewerWindow, Screenshot) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (ctest ToolWindowsScreenshot)";
    viewer->Logsources().setText("kalmor.commands, kalmor.forms");
    // Collect takes finished lines, so the picture shows fixed times and does not depend on the
    // log.
    for (const char* line : {"14:02:11 kalmor.appmanager - application started, Kalmor, version 6.1.0.10",
                             "14:02:12 kalmor.login - login Muster",
                             "14:02:15 kalmor.commands - CmdCreateObject_Projekt executed",
                             "14:02:16 kalmor.notif.poll - poll: 0 changes"})
        viewer->Collect(line);
    viewer->TransferPending();
    viewer->Log().setCurrentRow(3);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
    QApplication::processEvents();
    EXPECT_TRUE(SavedScreenshot(*viewer, KALMOR_SCREENSHOT_FOLDER, "log-viewer"));
}

class ZoomWindow : public BoundControlSpace {};

TEST_F(ZoomWindow, EditsTheTextOfALineEditAndWritesABoundEditThrough) {
    QLineEdit line;
    line.setText("kurz");
    line.setMaxLength(10);
    // What to do in the window is laid down first, since ZoomControl blocks until the window is
    // closed.
    WhenModal([](QWidget& shown) {
        auto& zoom = dynamic_cast<TfrmZoom&>(shown);
        EXPECT_EQ(zoom.windowTitle(), "Zoom");
        EXPECT_EQ(zoom.Text(), "kurz");
        EXPECT_EQ(zoom.MaxLength(), 10);
        // With everything selected the typing replaces "kurz", so the limit of 10 applies to the
        // new text alone: "viel zu la" is what fits.
        zoom.Memo().selectAll();
        QTest::keyClicks(&zoom.Memo(), "viel zu langer Text");
        EXPECT_EQ(zoom.Text(), "viel zu la");
        QTest::keyClick(&zoom.Memo(), Qt::Key_Return);  // Enter presses OK
    });
    ZoomControl(&line);
    EXPECT_EQ(line.text(), "viel zu la");

    TKernObject* karte = NewKarte("alt");
    QWidget form;
    auto* edit = new TKernEdit(&form);
    edit->KernProperties().SetExpression("name");
    edit->Binding().SetElement(karte);
    form.show();
    // Lets the binding bring the name into the edit before the zoom window reads it.
    EventLoopRound();
    WhenModal([](QWidget& shown) {
        auto& zoom = dynamic_cast<TfrmZoom&>(shown);
        zoom.SetText("neu aus dem Zoom");
        QTest::mouseClick(&zoom.OkButton(), Qt::LeftButton);
    });
    ZoomControl(edit);
    // Checked on the object and not on the edit: the text has gone through the binding, without
    // the user leaving the field.
    EXPECT_EQ(Member<TBAString>(karte, "name")->GetAsString(), "neu aus dem Zoom");

    // Cancel keeps what was there.
    WhenModal([](QWidget& shown) {
        auto& zoom = dynamic_cast<TfrmZoom&>(shown);
        zoom.SetText("verworfen");
        QTest::mouseClick(&zoom.CancelButton(), Qt::LeftButton);
    });
    ZoomControl(edit);
    // Still the text of the first round, so the discarded one reached neither the member nor a
    // later write.
    EXPECT_EQ(Member<TBAString>(karte, "name")->GetAsString(), "neu aus dem Zoom");
}

TEST_F(ZoomWindow, AReadOnlyValueIsShownButNeverWritten) {
    TKernObject* karte = NewKarte("fest");
    QWidget form;
    auto* edit = new TKernEdit(&form);
    edit->SetReadOnly(true);
    edit->KernProperties().SetExpression("name");
    edit->Binding().SetElement(karte);
    form.show();
    EventLoopRound();
    // If the edit were writable, the rest of the test would say nothing about read-only values.
    ASSERT_TRUE(edit->isReadOnly());
    WhenModal([](QWidget& shown) {
        auto& zoom = dynamic_cast<TfrmZoom&>(shown);
        EXPECT_EQ(zoom.Text(), "fest");
        EXPECT_TRUE(zoom.ReadOnly());
        zoom.SetText("überschrieben");  // even a text put in by other means
        // OK may be pressed as usual; it is ZoomControl that has to leave the value alone
        // afterwards.
        QTest::mouseClick(&zoom.OkButton(), Qt::LeftButton);
    });
    ZoomControl(edit);  // a write would raise "Not modifiable"
    EXPECT_EQ(Member<TBAString>(karte, "name")->GetAsString(), "fest");
    EXPECT_EQ(edit->Text(), "fest");
}

TEST(ProgressWindow, CancelShowsThePendingTextAndStaysOpenAndStepByShowsIt) {
    TfrmProgress progress;
    EXPECT_EQ(progress.windowTitle(), "Arbeitet...");
    EXPECT_EQ(progress.Text().text(), "Leistungen werden summiert...");
    EXPECT_FALSE(progress.isVisible());
    progress.SetMax(40);
    // The window was not shown before; the first step brings it up. StepBy adds to the position,
    // 15 + 10 = 25, and does not set it.
    progress.StepBy(15);
    EXPECT_TRUE(progress.isVisible());
    progress.StepBy(10);
    EXPECT_EQ(progress.GetPosition(), 25);
    EXPECT_EQ(progress.GetMax(), 40);
    progress.SetCountText("25 von 40");
    progress.SetText("Projekte werden gelesen...");
    // A new text starts a new piece of work, so the count that belonged to the old one is cleared.
    EXPECT_EQ(progress.Count().text(), "");
    EXPECT_FALSE(progress.Cancelled());

    // Cancelling only sets a mark that the running work has to ask for, so the window must stay
    // until HideProgress. The second click shows that pressing again changes nothing.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(&progress.CancelButton(), Qt::LeftButton);
        EXPECT_TRUE(progress.Cancelled());
        EXPECT_EQ(progress.Text().text(), "Bitte warten. Abbrechen pendent...");
        EXPECT_TRUE(progress.isVisible());
    }
    progress.HideProgress();
    EXPECT_FALSE(progress.isVisible());
}

// The reports' waiting window: the progress window, modal, with the step's
// text over a running bar, until the step ends; "Abbrechen" cancels it.
TEST(ProgressWindow, AsTheReportsWaitingWindowItIsModalShowsTheStepAndCancels) {
    InstallReportWaiting();
    // The waiting object does not give its window away, so it is looked for among the visible
    // top-level windows; null means that none is shown.
    const auto shown = [] {
        TfrmProgress* found = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* progress = dynamic_cast<TfrmProgress*>(widget); progress && progress->isVisible()) found = progress;
        return found;
    };
    // ShowWaiting returns at once although the window is modal. The returned object holds the
    // window open for as long as it lives.
    std::unique_ptr<IReportWaiting> waiting = OfficeReports().ShowWaiting("Das Dokument wird gedruckt...");
    TfrmProgress* progress = shown();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(progress->Text().text(), "Das Dokument wird gedruckt...");
    // With a maximum of 0 a QProgressBar shows a running bar without an end, as the length of the
    // step is not known.
    EXPECT_EQ(progress->Bar().maximum(), 0) << "the bar runs";
    EXPECT_FALSE(waiting->Cancelled());
    if (std::getenv("DISPLAY")) {
        QTest::qWait(100);
        EXPECT_TRUE(SavedScreenshot(*progress, KALMOR_SCREENSHOT_FOLDER, "report-waiting"));
    }
    QTest::mouseClick(&progress->CancelButton(), Qt::LeftButton);
    EXPECT_TRUE(waiting->Cancelled());
    // Ends the step: destroying the object takes the window away, even after a cancel.
    waiting.reset();
    EXPECT_EQ(shown(), nullptr) << "the window goes with the step";
    // The reports are shared by the whole process, so what was installed above is taken out again.
    SetOfficeReports({});
}

}  // namespace
}  // namespace kalmor::test
