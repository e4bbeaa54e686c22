// The engine behind the script editor and its console: commands keep their
// names in the main module, values answer their text, errors and output go
// to the attached console, input() reads from it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/ScriptConsole.h"
#include "automation/python/PyConsole.h"
#include "automation/tests/PyTestSupport.h"

namespace kalmor::test {
namespace {

// Stands in for the console window: what the engine writes is gathered in one string, and input()
// is fed from a queue of prepared lines.
class PythonConsole : public PythonSpace {
protected:
    void SetUp() override {
        PythonSpace::SetUp();
        InstallPythonConsole();
        // The callbacks hold this, so they may only run while the fixture lives. With no line
        // left, input gets an empty text, as front() on an empty vector would be undefined.
        ScriptConsoleEngine().Attach([this](const std::string& text) { written += text; },
                                     [this] { return inputs.empty() ? std::string() : Next(); });
    }
    std::string Next() {
        std::string line = inputs.front();
        inputs.erase(inputs.begin());
        return line;
    }
    std::optional<std::string> Command(const std::string& text) {
        return ScriptConsoleEngine().ExecuteCommand(text, nullptr);
    }

    std::string written;
    std::vector<std::string> inputs;
};

// The rows run in order in one main module and build on each other: x is set to 5, f is defined
// later, and f() then answers 5 * 2 = 10. None gives no answer, just like a statement.
TEST_F(PythonConsole, ExpressionsAnswerTheirValueStatementsNothing) {
    struct Case {
        const char* command;
        std::optional<std::string> answer;
    } cases[] = {
        {"1+1", "2"},          {"x = 5", std::nullopt}, {"x", "5"},
        {"'a' * 3", "aaa"},    {"None", std::nullopt},  {"def f(): return x * 2", std::nullopt},
        {"f()", "10"},         {"", std::nullopt},      {"import math", std::nullopt},
        {"math.floor(2.5)", "2"},
    };
    for (const Case& c : cases) EXPECT_EQ(Command(c.command), c.answer) << c.command;
    EXPECT_EQ(written, "");
}

// The object is set once, and the commands pass none themselves, so both names must be filled from
// the current one.
TEST_F(PythonConsole, TheCurrentObjectAndArgumentsAreThereForEveryCommand) {
    TKernObject* project = space_->New("Projekt");
    gui->current = project;
    EXPECT_EQ(Command("currentobject is argobject"), "True");
    EXPECT_EQ(Command("currentobject is None"), "False");
    EXPECT_EQ(Command("(args.eventmember, args.eventtype)"), "('', '')");
    EXPECT_EQ(Command("currentform"), std::nullopt);
}

TEST_F(PythonConsole, ErrorsAndOutputGoToTheConsole) {
    EXPECT_EQ(Command("print('hallo')"), std::nullopt);
    EXPECT_EQ(written, "hallo\n");
    written.clear();
    EXPECT_EQ(Command("undefined_name"), std::nullopt);
    // A failed command answers nothing, just as a statement does, so only the written text tells
    // them apart. A search is used because a traceback surrounds the message.
    EXPECT_NE(written.find("NameError: name 'undefined_name' is not defined"), std::string::npos) << written;
    written.clear();
    EXPECT_EQ(Command("1 +"), std::nullopt);
    EXPECT_NE(written.find("SyntaxError"), std::string::npos) << written;
    // SystemExit is reported, the program goes on.
    written.clear();
    EXPECT_EQ(Command("raise SystemExit(3)"), std::nullopt);
    EXPECT_NE(written.find("SystemExit"), std::string::npos) << written;
    // Shows that the interpreter still works after SystemExit.
    EXPECT_EQ(Command("2*3"), "6");
    // A script run's error too, without raising.
    written.clear();
    // Output from before the error must be kept, so both texts are looked for.
    ScriptConsoleEngine().RunScript("print('vorher')\nraise ValueError('kaputt')\n", nullptr, "skript.py");
    EXPECT_NE(written.find("vorher\n"), std::string::npos) << written;
    EXPECT_NE(written.find("kaputt"), std::string::npos) << written;
}

TEST_F(PythonConsole, InputReadsALineOfTheConsole) {
    inputs = {"Fritz"};
    EXPECT_EQ(Command("'Hallo ' + input('Name: ')"), "Hallo Fritz");
    // The prompt goes to the console without a line break and is not part of the answer.
    EXPECT_EQ(written, "Name: ");
    // Detached, the console no longer gets Python's output.
    ScriptConsoleEngine().Attach({}, {});
    written.clear();
    output.clear();
    Command("print('weg')");
    EXPECT_EQ(written, "");
}

}  // namespace
}  // namespace kalmor::test
