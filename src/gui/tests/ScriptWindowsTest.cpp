// The Python console and script editor, the VB script editor and the
// conversion dialog, driven by keys and mouse as a user does; the Python
// side is a small stand-in engine (the real one is tested with the
// automation layer).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/DbConversion.h"
#include "app/ExtensionManager.h"
#include "app/dbmQorU.h"
#include "binding/KernDisplayQueue.h"
#include "app/ScriptConsole.h"
#include "app/ScriptWindows.h"
#include "business/BusinessClasses.h"
#include "business/common/dmModelU.h"
#include "binding/KernHandles.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernListBox.h"
#include "gui/platform/QtText.h"
#include "gui/platform/QtToolkit.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "gui/shell/DBConvertDialog.h"
#include "gui/shell/ExtensionsWindow.h"
#include "gui/shell/PythonEditor.h"
#include "gui/shell/ScriptEditor.h"
#include "gui/shell/ScriptWindows.h"
#include "gui/tests/GuiTestSupport.h"
#include "gui/tests/ShownErrors.h"
#include "testing/base/Messages.h"
#include "testing/foundation/TestDir.h"

namespace kalmor {
namespace {

using Lines = std::vector<std::string>;

// Commands: "1+1" answers "2"; "<name> = <value>" binds; a bound name
// answers its value; "ask" writes "Name: " and answers "Hallo " + the line
// read; "boom" writes an error report. Scripts are recorded; a script
// "print(...)" writes its text.
class StandInPython {
public:
    // Builds an engine from three callbacks that all capture this object, then installs it
    // together with the windows. The object therefore has to outlive every window that may still
    // call the engine.
    StandInPython() {
        TScriptConsoleEngine engine;
        engine.RunScript = [this](const std::string& text, TObject*, const std::string& source) {
            runs.push_back(text);
            sources.push_back(source);
            // Cuts the text between the brackets: "print(hallo)" has 12 characters, so 5 are taken
            // from position 6, giving "hallo". The output is tested first because a script may run
            // before a console has been attached.
            if (text.rfind("print(", 0) == 0 && output) output(text.substr(6, text.size() - 7) + "\n");
        };
        engine.ExecuteCommand = [this](const std::string& command, TObject*) -> std::optional<std::string> {
            commands.push_back(command);
            if (command == "1+1") return "2";
            if (command == "ask") {
                output("Name: ");
                // The call does not come back until a line has been entered in the console, so a
                // test using "ask" must arrange the typing beforehand.
                return "Hallo " + input();
            }
            if (command == "boom") {
                output("Traceback (most recent call last):\nNameError: name 'boom' is not defined\n");
                // No value is answered for an error; the report has already gone to the console
                // through the output callback.
                return std::nullopt;
            }
            const auto equals = command.find(" = ");
            // For "x = 5" the separator is found at position 1, so the name is "x" and the value
            // starts at position 4.
            if (equals != std::string::npos) {
                names[command.substr(0, equals)] = command.substr(equals + 3);
                return std::nullopt;
            }
            // The lookup comes first because the index operator alone would add an empty entry for
            // an unknown name.
            if (names.count(command)) return names[command];
            return std::nullopt;
        };
        // The console hands over its two ends here; from then on output writes into it and input
        // reads a line from it.
        engine.Attach = [this](TConsoleOutput out, TConsoleInput in) {
            output = std::move(out);
            input = std::move(in);
        };
        SetScriptConsoleEngine(std::move(engine));
        InstallScriptWindows();
    }
    // The windows go first and the engine after them, so that no window is left that could call
    // into callbacks of a destroyed object.
    ~StandInPython() {
        RemoveScriptWindows();
        SetScriptConsoleEngine({});
    }

    std::vector<std::string> runs, sources, commands;
    std::map<std::string, std::string> names;
    TConsoleOutput output;
    TConsoleInput input;
};

// Gives one string for each text block, prompts included, so a test can compare the whole visible
// content at once.
Lines ConsoleLines(const TPythonConsole& console) {
    Lines lines;
    for (QTextBlock block = console.document()->firstBlock(); block.isValid(); block = block.next())
        lines.push_back(FromQString(block.text()));
    return lines;
}

// The command has been carried out when this returns, because the Return key is handled directly
// and not posted.
void Type(TPythonConsole& console, const std::string& command) {
    QTest::keyClicks(&console, ToQString(command));
    QTest::keyClick(&console, Qt::Key_Return);
}

class PythonConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        editor = &ShowPythonEditorWindow();
        console = &editor->Console();
        // Key handling depends on where the caret is, so the tests start with the console focused,
        // as it is after a click by the user.
        console->setFocus();
    }
    void TearDown() override { ClosePythonEditorWindow(); }

    StandInPython python;
    test::ShownErrors errors;
    TfrmPythonEditor* editor = nullptr;
    TPythonConsole* console = nullptr;
};

TEST_F(PythonConsoleTest, ValuesShowOnTheirOwnLineFollowedByANewPrompt) {
    EXPECT_EQ(ConsoleLines(*console), Lines{">>> "});
    // Position 4 is the first column behind the four characters of ">>> ".
    EXPECT_EQ(console->textCursor().positionInBlock(), 4);
    Type(*console, "1+1");
    EXPECT_EQ(ConsoleLines(*console), (Lines{">>> 1+1", "2", ">>> "}));
    Type(*console, "x = 5");
    Type(*console, "x");
    EXPECT_EQ(ConsoleLines(*console), (Lines{">>> 1+1", "2", ">>> x = 5", ">>> x", "5", ">>> "}));
    EXPECT_EQ(console->textCursor().positionInBlock(), 4);
    EXPECT_EQ(console->textCursor().block(), console->document()->lastBlock());
    // Python's error report is shown as it was written.
    Type(*console, "boom");
    EXPECT_EQ(ConsoleLines(*console).back(), ">>> ");
    // The report ends with a line break, so its last line is the one directly before the new
    // prompt, at index -2 from the end.
    EXPECT_EQ(ConsoleLines(*console).end()[-2], "NameError: name 'boom' is not defined");
    // The assignment and the failing command are recorded like the others, although neither
    // answered a value.
    EXPECT_EQ(python.commands, (Lines{"1+1", "x = 5", "x", "boom"}));
}

TEST_F(PythonConsoleTest, ThePromptAndTheEarlierLinesCannotBeEdited) {
    Type(*console, "1+1");
    const Lines before = ConsoleLines(*console);
    // Backspace and Left right behind the prompt do nothing.
    QTest::keyClick(console, Qt::Key_Backspace);
    QTest::keyClick(console, Qt::Key_Left);
    // With Shift the key would extend a selection into the prompt, which is another way to reach
    // text that must not change.
    QTest::keyClick(console, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(ConsoleLines(*console), before);
    EXPECT_EQ(console->textCursor().positionInBlock(), 4);
    // Home goes to the input's start, not into the prompt.
    QTest::keyClicks(console, "ab");
    QTest::keyClick(console, Qt::Key_Home);
    EXPECT_EQ(console->textCursor().positionInBlock(), 4);
    QTest::keyClick(console, Qt::Key_End);
    // Two presses remove the "ab" typed above and leave the bare prompt, which shows that input
    // behind the prompt can still be deleted.
    QTest::keyClick(console, Qt::Key_Backspace);
    QTest::keyClick(console, Qt::Key_Backspace);
    EXPECT_EQ(console->LastLine(), ">>> ");
    // Enter on an earlier line runs nothing and breaks no line; typing and
    // deleting there change nothing either.
    QTextCursor up = console->textCursor();
    // Puts the caret at the end of the first line, ">>> 1+1", which is now history.
    up.movePosition(QTextCursor::Start);
    up.movePosition(QTextCursor::EndOfBlock);
    console->setTextCursor(up);
    QTest::keyClick(console, Qt::Key_Return);
    QTest::keyClicks(console, "zz");
    QTest::keyClick(console, Qt::Key_Backspace);
    QTest::keyClick(console, Qt::Key_Delete);
    EXPECT_EQ(ConsoleLines(*console), before);
    EXPECT_EQ(python.commands, Lines{"1+1"});
    // A click into the prompt leaves the caret where it was.
    QTest::keyClick(console, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(console, "x");
    // A cursor made from a block stands at its column 0, so this rectangle marks the left edge of
    // the prompt in the last line.
    const QRect prompt = console->cursorRect(QTextCursor(console->document()->lastBlock()));
    QTest::mouseClick(console->viewport(), Qt::LeftButton, Qt::NoModifier, prompt.center() + QPoint(2, 0));
    // Four characters of prompt and the typed "x" make 5, the place the caret had before the
    // click.
    EXPECT_EQ(console->textCursor().positionInBlock(), 5);
}

// Three commands are entered and the keys go one step beyond the end in both directions, where the
// walk has to stop and not wrap around.
TEST_F(PythonConsoleTest, CtrlUpAndDownWalkTheHistory) {
    Type(*console, "a = 1");
    Type(*console, "b = 2");
    Type(*console, "c = 3");
    // With three entries stored, position 3 lies behind the newest one, so the first step up shows
    // "c = 3".
    EXPECT_EQ(console->HistoryPosition(), 3);
    Lines shown;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(console, Qt::Key_Up, Qt::ControlModifier);
        shown.push_back(console->LastLine());
    }
    EXPECT_EQ(shown, (Lines{">>> c = 3", ">>> b = 2", ">>> a = 1", ">>> a = 1"}));
    // The caret goes behind the recalled text: four characters of prompt plus the five of "a = 1".
    EXPECT_EQ(console->textCursor().positionInBlock(), 9);
    QTest::keyClick(console, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(console->LastLine(), ">>> b = 2");
    QTest::keyClick(console, Qt::Key_Down, Qt::ControlModifier);
    // The first of these two presses moves from "b = 2" to "c = 3"; the second finds no newer
    // entry and stays there.
    QTest::keyClick(console, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(console->LastLine(), ">>> c = 3");
    // The shown entry runs again.
    QTest::keyClick(console, Qt::Key_Return);
    EXPECT_EQ(python.commands.back(), "c = 3");
}

TEST_F(PythonConsoleTest, AnInputRequestTakesTheLineTypedBehindThePythonPrompt) {
    // The typing is queued before the command is entered, because Type does not return while
    // Python waits for its line. The timer fires in the event loop that runs during this wait.
    QTimer::singleShot(0, console, [this] {
        EXPECT_TRUE(console->Reading());
        EXPECT_EQ(console->LastLine(), "Name: ");
        // The line has no ">>> " here, so the protected part is the text Python wrote, "Name: ".
        QTest::keyClick(console, Qt::Key_Backspace);  // not into Python's text
        QTest::keyClicks(console, "Fritz");
        QTest::keyClick(console, Qt::Key_Return);
    });
    Type(*console, "ask");
    // Reading has ended and the answer follows on a line of its own; the typed name stayed behind
    // Python's prompt.
    EXPECT_FALSE(console->Reading());
    EXPECT_EQ(ConsoleLines(*console), (Lines{">>> ask", "Name: Fritz", "Hallo Fritz", ">>> "}));
}

// Uses the console fixture unchanged, under a name of its own for the editor's tests.
class PythonEditorTest : public PythonConsoleTest {};

TEST_F(PythonEditorTest, ExecuteOnANewTabAsksForAFileAndRunsAlsoWhenCancelled) {
    EXPECT_EQ(editor->windowTitle(), "Python Script Editor");
    EXPECT_EQ(editor->TabNames(), Lines{"<leer>"});
    QTest::keyClicks(editor->ActiveEditor(), "print(hallo)");
    std::string asked;
    // The handler is set up before the action is triggered, since the file dialog blocks until it
    // is answered. Rejecting it means that the tab gets no file.
    test::WhenModal([&](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        ASSERT_NE(dialog, nullptr);
        // Object name and title are joined so that one comparison checks both.
        asked = FromQString(dialog->objectName() + " " + dialog->windowTitle());
        dialog->reject();
    });
    editor->findChild<QAction*>("actExecute")->trigger();
    EXPECT_EQ(asked, "dlgSave File speichern");
    // The script runs from the text in the editor, so a cancelled save does not prevent it, and
    // the tab keeps its name for unsaved text.
    EXPECT_EQ(python.runs, Lines{"print(hallo)"});
    EXPECT_EQ(editor->TabNames(), Lines{"<leer>"});
    // The output took the bare prompt's place; a new one follows.
    EXPECT_EQ(ConsoleLines(*console), (Lines{"hallo", ">>> "}));
    EXPECT_TRUE(errors.texts.empty());
}

TEST_F(PythonEditorTest, ExecuteSavesANamedTabAndRunsItUnderItsName) {
    test::TestDir dir;
    const std::string file = dir.File("skript.py");
    dir.Write("skript.py", "x = 1\n");
    editor->OpenFile(file);
    // The empty tab from the start stays, so the opened file is the second one, at index 1.
    ASSERT_EQ(editor->Tabs().count(), 2);
    EXPECT_EQ(FromQString(editor->Tabs().tabText(1)), "skript.py");
    // The file ends with a line break, so the end of the document is an empty last line and the
    // new text becomes a line of its own.
    editor->ActiveEditor()->moveCursor(QTextCursor::End);
    editor->ActiveEditor()->insertPlainText("y = 2");
    editor->Execute();
    // The text in the editor has no line break behind "y = 2"; the saved file ends with one.
    EXPECT_EQ(test::TestDir::Read(file), "x = 1\ny = 2\n");
    // The engine gets the full path as the source, not the short name shown on the tab.
    EXPECT_EQ(python.sources, Lines{file});
    EXPECT_EQ(console->LastLine(), ">>> ");
    // A file that is not there is refused, no tab added.
    editor->CloseTab();
    EXPECT_EQ(editor->Tabs().count(), 1);
    EXPECT_EQ(test::MessageOf<Exception>([&] { editor->OpenFile(dir.File("fehlt.py")); }), "File existiert nicht");
}

// Adds a business space with a logged-in user and one script entry to the editor tests. Whether
// writing is allowed depends on a member, so a test can withdraw the right halfway through.
class ScriptEntryTabs : public PythonEditorTest {
protected:
    void SetUp() override {
        PythonEditorTest::SetUp();
        test::LogIn(space);
        // The callback reads mayWrite each time a right is asked for, so a change made after the
        // tab was opened still counts.
        test::AnswerRights([this](int, TClass, TKernObject*, const std::string&, bool) { return mayWrite; });
        entry = space.New<TScriptEintrag>("ScriptEintrag");
        entry->BezeichnungMember()->SetAsString("Rechnungen");
        entry->ScriptTextMember()->SetStringRepresentation(1, "# alt\n");
    }
    // Reads the same representation that SetUp fills, so it shows what is really stored in the
    // entry and not what the tab holds.
    std::string Text() const { return entry->ScriptTextMember()->GetStringRepresentation(1); }

    // The rights of the logged-in user are expressions: the evaluator comes
    // before the space.
    struct Evaluator {
        Evaluator() { TKernOcl::RegisterAsSystemEvaluator(); }
    } evaluator;
    test::BusinessSpace space{test::AnsweredUserInstaller()};
    TScriptEintrag* entry = nullptr;
    bool mayWrite = true;
};

TEST_F(ScriptEntryTabs, AnEntryOpensByItsDesignationAndSavesIntoIt) {
    // The angle brackets mark a script entry instead of a file path. The search ignores case,
    // since the entry is called "Rechnungen", while the tab keeps the name as it was given.
    editor->OpenFile("<rechnungen>");
    EXPECT_EQ(editor->TabNames().back(), "<rechnungen>");
    EXPECT_EQ(FromQString(editor->ActiveEditor()->toPlainText()), "# alt\n");
    editor->ActiveEditor()->setPlainText("# neu\n");
    EXPECT_TRUE(editor->Save());
    EXPECT_EQ(Text(), "# neu\n");
    // A designation that no entry has gives a new, empty tab.
    editor->OpenFile("<Gibt es nicht>");
    // The three tabs are the empty one from the start, the entry's and the new one; the unknown
    // name is not kept as a title.
    EXPECT_EQ(editor->Tabs().count(), 3);
    EXPECT_EQ(editor->TabNames().back(), "<leer>");
    EXPECT_TRUE(editor->ActiveEditor()->toPlainText().isEmpty());
    EXPECT_EQ(FromQString(editor->Tabs().tabText(2)), "<leer>");
}

TEST_F(ScriptEntryTabs, WithoutTheWriteRightNothingIsWritten) {
    editor->OpenFile("<Rechnungen>");
    editor->ActiveEditor()->setPlainText("# neu\n");
    // The right is withdrawn after opening and editing, so the refusal can come only from a check
    // made while saving.
    mayWrite = false;
    EXPECT_EQ(test::MessageOf<Exception>([&] { editor->Save(); }),
              "Sie dürfen das Skript des Skripteintrags \"Rechnungen\" nicht ändern.");
    EXPECT_EQ(Text(), "# alt\n");
}

// Goes through three ways in which a tab loses its entry: the entry is renamed, another entry
// takes over its old designation, and it is deleted. In each case saving has to refuse with the
// same message and write nothing.
TEST_F(ScriptEntryTabs, AnEntryRenamedOrDeletedSinceOpeningIsNotWritten) {
    editor->OpenFile("<Rechnungen>");
    editor->ActiveEditor()->setPlainText("# neu\n");
    entry->BezeichnungMember()->SetAsString("Rechnungen alt");
    const std::string refused =
        "Der Skripteintrag \"Rechnungen\" existiert nicht mehr oder heisst jetzt anders: das Skript wurde nicht "
        "gespeichert.";
    EXPECT_EQ(test::MessageOf<Exception>([&] { editor->Save(); }), refused);
    EXPECT_EQ(Text(), "# alt\n");
    // Another entry that took the designation meanwhile is not the tab's.
    auto* other = space.New<TScriptEintrag>("ScriptEintrag");
    other->BezeichnungMember()->SetAsString("Rechnungen");
    // The designation exists again but belongs to another entry. Going by the name alone would
    // write the script into that one, so the tab has to know which entry it was opened from.
    EXPECT_EQ(test::MessageOf<Exception>([&] { editor->Save(); }), refused);
    EXPECT_EQ(other->ScriptTextMember()->GetStringRepresentation(1), "");
    // Deleted: the same, and Execute neither writes nor runs.
    other->BezeichnungMember()->SetAsString("Andere");
    // The old designation is given back first, so that the deletion is the one remaining reason to
    // refuse.
    entry->BezeichnungMember()->SetAsString("Rechnungen");
    entry->Delete();
    // Triggered through the action, the refusal is shown to the user and lands in errors; the
    // direct Save calls above threw it to the caller instead.
    editor->findChild<QAction*>("actExecute")->trigger();
    EXPECT_EQ(errors.texts, Lines{refused});
    EXPECT_TRUE(python.runs.empty());
}

// Checks two stages in turn: no windows installed, then windows installed but no engine. Each has
// its own message, and neither leaves an editor behind.
TEST(ScriptWindows, WithoutTheDesktopTheWindowsAreNotThere) {
    EXPECT_EQ(test::MessageOf<Exception>([] { ShowPythonEditor(); }), "Dieses Programm hat keine Fenster für Skripte.");
    // Closing must simply do nothing when no windows are installed.
    CloseScriptEditors();
    InstallScriptWindows();
    // Without the engine the editor is not opened.
    EXPECT_EQ(test::MessageOf<Exception>([] { ShowPythonEditor(); }), "Kein Skript-Interpreter vorhanden.");
    EXPECT_EQ(PythonEditor(), nullptr);
    RemoveScriptWindows();
}

TEST(VbScriptEditor, ExecuteRunsNothing) {
    test::TestDir dir;
    test::ShownErrors errors;
    auto* window = TfrmBase::Create<TfrmScriptEditor>();
    // Takes over the window made by Create, so it is deleted when the test ends, however it ends.
    std::unique_ptr<TfrmScriptEditor> owned(window);
    EXPECT_EQ(window->windowTitle(), "VB Script Editor");
    window->Code().setPlainText("MsgBox \"x\"");
    QTest::mouseClick(window->findChild<QPushButton*>("btnExecute"), Qt::LeftButton);
    // The notice appears in the window's own error line, and no error is raised, hence the empty
    // list below.
    EXPECT_EQ(window->Errors().text().toStdString(), kVbNotSupported);
    EXPECT_TRUE(errors.texts.empty());
    // The setting is read when the button is pressed, so the window that is already open answers
    // differently the second time.
    dir.Write("Kalmor.ini", "[CloudServer]\nRestrictedScripting=Y\n");
    // Empties the line left by the first click, so the check below shows that the restriction is
    // raised as an error and not written there.
    window->Errors().clear();
    QTest::mouseClick(window->findChild<QPushButton*>("btnExecute"), Qt::LeftButton);
    EXPECT_EQ(errors.texts, Lines{kVbRestricted});
    EXPECT_TRUE(window->Errors().text().isEmpty());
    // Without a session the window is not made.
    EXPECT_EQ(test::MessageOf<Exception>([] { ShowScriptEditorWindow(); }), "TfrmScriptEditor.FormCreate: no session.");
}

// ------------------------------------------------------------ conversion

class ConversionDialog : public ::testing::Test {
protected:
    // The conversion service is replaced by one that records each request. Its Run callback uses
    // the dialog, which is created only afterwards; that works because Run is not called before a
    // test presses Start.
    void SetUp() override {
        TDbConversionService service;
        // The stored password of these parameters is "Stored=<plain>".
        service.PasswordMatches = [](const Lines& params) {
            return ParamValue(params, "Stored") == ParamValue(params, "PlainPassword");
        };
        service.Run = [this](const TDbConvertRequest& request) {
            requests.push_back(request);
            // The buttons are checked from inside the run, since this is the time in which they
            // have to be disabled; after it they are enabled again.
            EXPECT_FALSE(dialog->findChild<QPushButton*>("btnClose")->isEnabled());
            EXPECT_FALSE(dialog->findChild<QPushButton*>("btnStart")->isEnabled());
            request.OnLog("Tabelle PROJEKT kopiert");
            // Thrown after the request has been recorded and a log line written, like a conversion
            // that breaks off on its way.
            if (fail) throw Exception("Die Datenkonvertierung wurde mit einem Fehler abgebrochen.");
        };
        SetDbConversionService(std::move(service));
        dialog = TfrmBase::Create<TfrmDBConvert>();
        owned.reset(dialog);
    }
    template <class W>
    W& Child(const char* name) {
        W* widget = dialog->findChild<W*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return *widget;
    }
    // Looks for the common base class of buttons, so check boxes and radio buttons can both be
    // asked by name.
    bool Checked(const char* name) { return Child<QAbstractButton>(name).isChecked(); }
    bool Enabled(const char* name) { return Child<QWidget>(name).isEnabled(); }
    void Start() { QTest::mouseClick(&Child<QPushButton>("btnStart"), Qt::LeftButton); }

    test::ShownErrors errors;
    TfrmDBConvert* dialog = nullptr;
    std::unique_ptr<TfrmDBConvert> owned;
    std::vector<TDbConvertRequest> requests;
    bool fail = false;
};

// The options that create tables need a model. They are disabled when the dialog opens and after a
// null model is set, and the presets must not tick them either.
TEST_F(ConversionDialog, WithoutAModelNoTablesAreOffered) {
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Kalmor Datenbank Converter");
    EXPECT_FALSE(Enabled("chkCreateTables"));
    EXPECT_FALSE(Enabled("chkGenSql"));
    EXPECT_FALSE(Enabled("btnClose"));
    EXPECT_TRUE(Checked("chkCopyData"));
    EXPECT_TRUE(Checked("chkIBO"));
    dialog->SetModel(nullptr);
    dialog->PresetForTarget();  // an empty box: the Firebird options
    EXPECT_TRUE(Checked("chkInplaceconvert"));
    // For the same empty target the next test, which has a model, expects this box to be ticked.
    EXPECT_FALSE(Checked("chkCreateTables"));
    EXPECT_FALSE(Checked("chkGenSql"));
    EXPECT_FALSE(Enabled("chkCreateTables"));
    EXPECT_FALSE(Enabled("chkGenSql"));
    EXPECT_TRUE(Checked("chkIBO"));
}

TEST_F(ConversionDialog, TheTargetPresetsTheOptions) {
    TdmModel model;
    dialog->SetModel(&model);
    EXPECT_TRUE(Enabled("chkCreateTables"));
    dialog->TargetDB().setPlainText("Driver=MSSQL\nServerName=srv\n");
    // Ticked by hand first, so the check below shows that the preset really clears it for this
    // target.
    dialog->findChild<QCheckBox*>("chkInplaceconvert")->setChecked(true);
    dialog->PresetForTarget();
    EXPECT_TRUE(Checked("chkDTS"));
    EXPECT_FALSE(Checked("chkIBO"));
    EXPECT_FALSE(Checked("chkInplaceconvert"));
    EXPECT_TRUE(Checked("chkCreateTables"));
    EXPECT_TRUE(Checked("chkGenSql"));
    // Emptying the target and presetting again must bring back the Firebird options, so the preset
    // may not depend on what was chosen before.
    dialog->TargetDB().clear();
    dialog->PresetForTarget();
    EXPECT_TRUE(Checked("chkIBO"));
    EXPECT_TRUE(Checked("chkInplaceconvert"));
    EXPECT_TRUE(Checked("chkCreateTables"));
}

// One password typed for the target has to serve both databases, and the options of the dialog
// must arrive in the request. A second start on the same dialog then fails, to show that it
// recovers.
TEST_F(ConversionDialog, StartChecksThePasswordsThenRunsWithTheOptions) {
    dialog->SourceDB().setPlainText("ServerName=/alt.fdb\nStored=geheim\nPassword=XYZ\n");
    dialog->TargetDB().setPlainText("ServerName=/neu.fdb\nStored=geheim");
    dialog->SetNewVersion("5.6.0");
    // The target's password alone serves the source too.
    QTest::keyClicks(&dialog->TargetPassword(), "geheim");
    EXPECT_EQ(dialog->TargetPassword().echoMode(), QLineEdit::Password);
    Start();
    // Stops here when the converter did not run, as the lines below read the first request.
    ASSERT_EQ(requests.size(), 1u);
    // The "Password=XYZ" line of the source is gone from the parameters, and the typed password is
    // added at the end as "PlainPassword".
    EXPECT_EQ(requests[0].SourceParams, (Lines{"ServerName=/alt.fdb", "Stored=geheim", "PlainPassword=geheim"}));
    EXPECT_EQ(requests[0].TargetParams, (Lines{"ServerName=/neu.fdb", "Stored=geheim", "PlainPassword=geheim"}));
    EXPECT_EQ(requests[0].NewVersion, "5.6.0");
    EXPECT_TRUE(requests[0].Options.CopyData);
    EXPECT_TRUE(requests[0].Options.UseIBO);
    // No model was set on the dialog in this test.
    EXPECT_FALSE(requests[0].WithModel);
    EXPECT_TRUE(Child<QTextEdit>("edtLog").toPlainText().contains("Tabelle PROJEKT kopiert"));
    EXPECT_TRUE(Enabled("btnClose"));
    EXPECT_TRUE(errors.texts.empty());
    // A failed run shows its error; the dialog can be closed again.
    fail = true;
    Start();
    EXPECT_EQ(errors.texts, Lines{"Die Datenkonvertierung wurde mit einem Fehler abgebrochen."});
    // Both buttons are released after an exception too, so the user can close the dialog or try
    // again.
    EXPECT_TRUE(Enabled("btnClose"));
    EXPECT_TRUE(Enabled("btnStart"));
}

TEST_F(ConversionDialog, AWrongPasswordStopsBeforeTheConverterRuns) {
    dialog->SourceDB().setPlainText("ServerName=/alt.fdb");
    // The source has no "Stored" line, so the typed "geraten" has nothing it could match.
    QTest::keyClicks(&dialog->SourcePassword(), "geraten");
    std::string shown;
    // Collects the text of the message box and closes it. Labels without text are skipped, and the
    // handler must be in place before Start, which blocks while the box is open.
    test::WhenModal([&](QWidget& modal) {
        for (QLabel* label : modal.findChildren<QLabel*>())
            if (!label->text().isEmpty()) shown += FromQString(label->text());
        modal.close();
    });
    Start();
    EXPECT_EQ(shown, "Falsches Passwort für die Quelldatenbank");
    // The password is checked before the service is called, so not even a started conversion is
    // recorded.
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(Enabled("btnClose"));
}

}  // namespace
}  // namespace kalmor

// ------------------------------------------------------------ extensions

namespace kalmor {
namespace {

// Sets up what the extension window needs: a space with a logged-in user, the display queue on Qt,
// the data module and automation hooks that describe modules without running Python. Two
// extensions are installed and three module files lie in the folder.
class ExtensionWindow : public ::testing::Test {
protected:
    void SetUp() override {
        TKernOcl::RegisterAsSystemEvaluator();
        space = std::make_unique<test::BusinessSpace>();
        test::LogIn(*space);
        toolkit = std::make_unique<TQtToolkit>();
        // The factory is set before the queue lists are created, and TearDown takes it away only
        // after they have been freed.
        SetQueuePosterFactory(toolkit.get());
        CreateQueueLists();
        dbm = std::make_unique<TdbmQOR>();
        TKernSystemHandle::DefaultKernSystemHandle()->GetValueElement()->SetReferenceValue(space->System());
        // Of these three, "suche1" is also installed below. The installed "konto1" has no file, so
        // it is not among the available ones.
        for (const char* module : {"suche1", "suche2", "konto2"}) dir.Write(std::string(module) + ".py", "#\n");
        TExtensionAutomationHooks hooks;
        // Each module file offers exactly one class, so "suche2" gives the id "suche2.Ext".
        hooks.GetExtensionClasses = [](const std::string& module, const std::string&) {
            return std::vector<std::string>{module + ".Ext"};
        };
        hooks.GetExtensionClassInfo = [](const std::string& id) {
            TPythonClassInfo info;
            // The category follows from the start of the id: "suche2.Ext" is a search extension,
            // "konto2.Ext" belongs to the accounting kind.
            info.Category = id.rfind("suche", 0) == 0 ? "SEARCH" : "BUCHHALTUNG";
            info.Description = id;
            info.Version = "2.1";
            return info;
        };
        SetExtensionAutomationHooks(std::move(hooks));
        Installed("suche1.Ext", "SEARCH");
        Installed("konto1.Ext", "BUCHHALTUNG");
        window = TfrmBase::Create<TfrmExtensions>();
        owned.reset(window);
        window->Folder = dir.Path();
    }
    // Undoes SetUp in reverse: the window goes first because it uses all the rest, and the system
    // handle lets go of the space before the space is freed.
    void TearDown() override {
        owned.reset();
        SetExtensionAutomationHooks({});
        TKernSystemHandle::DefaultKernSystemHandle()->GetValueElement()->SetReferenceValue(nullptr);
        dbm.reset();
        FreeQueueLists();
        SetQueuePosterFactory(nullptr);
        toolkit.reset();
        space.reset();
    }
    // Three rounds are run, so that work posted while an earlier round is handled still gets its
    // turn before the test goes on.
    static void EventLoopRound() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // The id also serves as the description, so the rows of the installed list can be recognised
    // by their text.
    TExtensionEintrag* Installed(const std::string& id, const std::string& kind) {
        auto* entry = space->New<TExtensionEintrag>("ExtensionEintrag");
        entry->ExtensionIDMember()->SetAsString(id);
        entry->KindMember()->SetAsString(kind);
        entry->DescriptionMember()->SetAsString(id);
        return entry;
    }
    // Whether ">>" is offered for the available extension of the id.
    bool Offered(const std::string& id) {
        for (int row = 0; row < window->Available().count(); ++row) {
            window->Available().setCurrentRow(row);
            if (window->findChild<QLabel*>("lblId")->text().toStdString() == id) return window->InstallButton().isEnabled();
        }
        // An id that is not listed is reported as a failure; a plain false would let a test that
        // expects "not offered" pass for the wrong reason.
        ADD_FAILURE() << id << " not offered";
        return false;
    }

    std::unique_ptr<TQtToolkit> toolkit;
    test::TestDir dir;
    std::unique_ptr<test::BusinessSpace> space;
    std::unique_ptr<TdbmQOR> dbm;
    test::ShownErrors errors;
    TfrmExtensions* window = nullptr;
    std::unique_ptr<TfrmExtensions> owned;
};

TEST_F(ExtensionWindow, AnotherSearchExtensionMayBeInstalledAnotherOfAnyOtherKindNot) {
    window->show();
    EXPECT_EQ(window->windowTitle(), "Extension Manager");
    ASSERT_EQ(window->Available().count(), 3);
    EXPECT_EQ(window->Available().currentRow(), 0);
    EXPECT_TRUE(Offered("suche2.Ext"));
    // "konto1.Ext" of the same kind is installed already, and outside the search kind one
    // extension is the limit.
    EXPECT_FALSE(Offered("konto2.Ext"));
    // One of the same id is installed already.
    EXPECT_FALSE(Offered("suche1.Ext"));
    // These labels describe the row that the last call of Offered left selected, "suche1.Ext".
    EXPECT_EQ(window->findChild<QLabel*>("lblKind1")->text().toStdString(), "SEARCH");
    EXPECT_EQ(window->findChild<QLabel*>("lblVers")->text().toStdString(), "2.1");
    EXPECT_TRUE(window->RemoveButton().isEnabled());
    // The installed entry of an available id got its version.
    EXPECT_EQ(TExtensionEintrag::ExtensionById("suche1.Ext")->versionMember()->GetAsString(), "2.1");
    EXPECT_TRUE(errors.texts.empty());
}

}  // namespace
}  // namespace kalmor

namespace kalmor {
namespace {

TEST_F(ExtensionWindow, SaysWhyAnInstalledExtensionIsNotLoaded) {
    Installed("fehlt.Debi", "DEBI")->ModuleFileMember()->SetAsString("fehlt.so");
    // The question makes the manager try to load the extension, and the reason for the failure is
    // kept. It comes before the window is shown, so the window has to pick up failures from before
    // its opening.
    EXPECT_FALSE(ExtensionManager::HasDebiExtension());
    ASSERT_EQ(ExtensionManager::LoadFailures().size(), 1u);
    window->show();
    const std::string log = window->findChild<QPlainTextEdit*>("memLog")->toPlainText().toStdString();
    EXPECT_NE(log.find("[fehlt.Debi] Nicht geladen: " + ExtensionManager::LoadFailures()[0].Reason), std::string::npos)
        << log;
}

TEST_F(ExtensionWindow, TheCheckBoxesWriteTheCurrentEntry) {
    window->show();
    // Index 1 is "konto1.Ext", the second entry installed in SetUp.
    window->ExtensionList().SetCurrentIndex(1);
    // The check box follows the current entry through the display queue, so the posted updates
    // must be handled before it is read or clicked.
    EventLoopRound();
    TExtensionEintrag* konto = TExtensionEintrag::ExtensionById("konto1.Ext");
    auto* logging = window->findChild<TKernCheckBox*>("chkLogging");
    ASSERT_NE(logging, nullptr);
    EXPECT_FALSE(logging->isChecked());
    QTest::mouseClick(logging, Qt::LeftButton);
    EventLoopRound();
    EXPECT_TRUE(konto->LoggingMember()->GetAsBoolean());
    // The first entry stays unchanged, so the click wrote to the selected entry and not to the
    // first in the list.
    EXPECT_FALSE(TExtensionEintrag::ExtensionById("suche1.Ext")->LoggingMember()->GetAsBoolean());
    EXPECT_TRUE(errors.texts.empty());
}

}  // namespace
}  // namespace kalmor

// ------------------------------------------------------------ pictures

namespace kalmor {
namespace {

class ScriptWindowsScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running when there is no display.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (ctest ScriptWindowsScreenshot)";
    }
    static bool Grabbed(QWidget& window, const std::string& name) {
        // A picture taken before the window is exposed could be empty, so this waits and then
        // handles the outstanding paint events.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
        return test::SavedScreenshot(window, KALMOR_SCREENSHOT_FOLDER, name);
    }
};

TEST_F(ScriptWindowsScreenshot, PythonEditorAndConsole) {
    // Declared before the editor is opened and destroyed after it is closed at the end of the
    // test, as the console calls into it.
    StandInPython python;
    TfrmPythonEditor& editor = ShowPythonEditorWindow();
    editor.ActiveEditor()->setPlainText(
        "# Offene Rechnungen zählen\nimport xonapp\n\ndef offen(projekt):\n    return len([r for r in projekt.rechnungen "
        "if not r.bezahlt])\n\nprint('offen: %d' % offen(currentobject))\n");
    TPythonConsole& console = editor.Console();
    console.setFocus();
    Type(console, "1+1");
    Type(console, "x = 5");
    Type(console, "x");
    Type(console, "boom");
    // Typed without Return, so the picture also shows a line that is still being entered.
    QTest::keyClicks(&console, "x * 2");
    EXPECT_EQ(console.LastLine(), ">>> x * 2");
    EXPECT_TRUE(Grabbed(editor, "python-editor"));
    ClosePythonEditorWindow();
}

TEST_F(ScriptWindowsScreenshot, VbEditorAndConversionDialog) {
    auto* vb = TfrmBase::Create<TfrmScriptEditor>();
    std::unique_ptr<TfrmScriptEditor> ownedVb(vb);
    vb->Code().setPlainText("Set p = KALMOR.CurrentObject\nMsgBox p.Bezeichnung\n");
    vb->show();
    // Fills the error line, so the picture shows the notice that VB scripts are not run.
    vb->Execute();
    EXPECT_TRUE(Grabbed(*vb, "vb-script-editor"));

    TDbConversionService service;
    // Accepts any password, so no message box appears that would block the run.
    service.PasswordMatches = [](const Lines&) { return true; };
    service.Run = [](const TDbConvertRequest& request) {
        request.OnLog("Datenbank /daten/kalmor.fdb wird konvertiert");
        request.OnLog("Tabelle PROJEKT: 1'204 Zeilen kopiert");
    };
    SetDbConversionService(std::move(service));
    auto* dialog = TfrmBase::Create<TfrmDBConvert>();
    std::unique_ptr<TfrmDBConvert> ownedDialog(dialog);
    TdmModel model;
    dialog->SetModel(&model);
    dialog->SourceDB().setPlainText("ServerName=/daten/alt/kalmor.fdb\nUser_Name=SYSDBA\nPassword=AbCdEfGh");
    dialog->TargetDB().setPlainText("Driver=MSSQL\nServerName=sql01\nDatabaseName=Kalmor\nUser_Name=kalmor");
    // Comes after the model and the target have been set, because the preset depends on both.
    dialog->PresetForTarget();
    dialog->SetNewVersion("5.6.0");
    dialog->TargetPassword().setText("geheim");
    dialog->show();
    // The run is finished when this returns, so both log lines are in the dialog before the
    // picture is taken.
    dialog->Start();
    EXPECT_TRUE(Grabbed(*dialog, "conversion-dialog"));
}

}  // namespace
}  // namespace kalmor

namespace kalmor {
namespace {

// Takes over the setup of the extension window, under a name that begins like the other screenshot
// tests.
class ScriptWindowsScreenshotExtensions : public ExtensionWindow {};

TEST_F(ScriptWindowsScreenshotExtensions, ExtensionManager) {
    // The check stands in the body because SetUp comes from the extension fixture, which also
    // serves tests that need no display.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (ctest ScriptWindowsScreenshot)";
    TExtensionEintrag::ExtensionById("suche1.Ext")->LoadedMember()->SetAsBoolean(true);
    // A debtor extension whose library is gone: the log says why it is not there.
    Installed("fehlt.Debi", "DEBI")->ModuleFileMember()->SetAsString("fehlt.so");
    // Tries to load the extension, so the failure is recorded before the window opens and fills
    // its log.
    EXPECT_FALSE(ExtensionManager::HasDebiExtension());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->ExtensionList().SetCurrentIndex(0);
    EventLoopRound();
    ExtensionManager::LogFromExtension("suche1.Ext", "Suchindex geladen");
    // Lets the window take in the message and the loaded mark before the list and the log are
    // checked.
    EventLoopRound();
    // Two entries come from SetUp and one from this test, listed in the order in which they were
    // created.
    ASSERT_EQ(window->Installed().count(), 3);
    // The star marks an extension that is loaded; it was set by hand above, and the two entries
    // below have none.
    EXPECT_EQ(window->Installed().item(0)->text().toStdString(), "* suche1.Ext");
    EXPECT_EQ(window->Installed().item(1)->text().toStdString(), "konto1.Ext");
    EXPECT_EQ(window->Installed().item(2)->text().toStdString(), "fehlt.Debi");
    EXPECT_EQ(window->findChild<TKernLabel*>("lblKind")->Text(), "SEARCH");
    EXPECT_TRUE(window->Log().toPlainText().contains("[suche1.Ext] Suchindex geladen"));
    EXPECT_TRUE(window->Log().toPlainText().contains("[fehlt.Debi] Nicht geladen: "));
    EXPECT_TRUE(test::SavedScreenshot(*window, KALMOR_SCREENSHOT_FOLDER, "extension-manager"));
}

}  // namespace
}  // namespace kalmor
