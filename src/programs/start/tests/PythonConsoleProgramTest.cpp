// The Python console of the desktop over the program's own Python engine:
// what a user types shows what Python answers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTextBlock>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/ScriptConsole.h"
#include "automation/python/PyConsole.h"
#include "gui/platform/QtText.h"
#include "gui/shell/PythonEditor.h"
#include "gui/shell/ScriptWindows.h"

namespace kalmor {
namespace {

using Lines = std::vector<std::string>;

Lines ConsoleLines(const TPythonConsole& console) {
    Lines lines;
    for (QTextBlock block = console.document()->firstBlock(); block.isValid(); block = block.next())
        lines.push_back(FromQString(block.text()));
    return lines;
}

void Type(TPythonConsole& console, const char* command) {
    QTest::keyClicks(&console, command);
    QTest::keyClick(&console, Qt::Key_Return);
}

TEST(PythonConsoleProgram, TheProgramsPythonAnswersInTheConsole) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "kalmor";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    InstallPythonConsole();
    InstallScriptWindows();
    {
        TfrmPythonEditor& editor = ShowPythonEditorWindow();
        TPythonConsole& console = editor.Console();
        console.setFocus();
        Type(console, "1+1");
        Type(console, "x = 5");
        Type(console, "x");
        EXPECT_EQ(ConsoleLines(console), (Lines{">>> 1+1", "2", ">>> x = 5", ">>> x", "5", ">>> "}));
        // A script of the editor runs in names of its own and writes into
        // the console; its error too.
        editor.ActiveEditor()->setPlainText("print('aus dem Skript', 6 * 7)\nraise ValueError('kaputt')\n");
        ScriptConsoleEngine().RunScript(FromQString(editor.ActiveEditor()->toPlainText()), nullptr, "");
        console.EnsurePrompt();
        const Lines lines = ConsoleLines(console);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "aus dem Skript 42"), lines.end());
        EXPECT_EQ(lines.end()[-2], "ValueError: kaputt");
        EXPECT_EQ(lines.back(), ">>> ");
    }
    RemoveScriptWindows();
    SetScriptConsoleEngine({});
}

}  // namespace
}  // namespace kalmor
