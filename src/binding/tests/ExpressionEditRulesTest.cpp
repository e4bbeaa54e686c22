/*
 * Checks the rules of an expression editor against a test object space: after a context type is
 * set, Check judges an expression and gives its result type and status texts, and Entries lists
 * what may follow it. An entry is a kind letter, " | ", the text to insert and a closing blank. A
 * and M mark members, C classes and O operations. InsertText and ImageIndex take such an entry
 * apart again.
 */
#include "binding/ExpressionEditRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "testing/ocl/OclObjectSpace.h"

using namespace kalmor;

namespace {

class ExpressionEdit : public test::OclObjectSpace {
protected:
    TKernValueTypeInfo* ClassType(const std::string& name) const {
        // Gives the same pointer that Check answers as ResultType, so the tests can compare types
        // by identity.
        return System()->GetSystemTypeInfo()->GetClassTypeInfoByExpressionName(name);
    }
    static bool Has(const std::vector<std::string>& entries, const std::string& entry) {
        // Whole entries are compared, so the closing blank belongs in the expected text.
        return std::find(entries.begin(), entries.end(), entry) != entries.end();
    }
    // Counts by the kind letter; front() needs each entry to be non-empty.
    static int Count(const std::vector<std::string>& entries, char kind) {
        return static_cast<int>(
            std::count_if(entries.begin(), entries.end(), [kind](const std::string& e) { return e.front() == kind; }));
    }
};

}  // namespace

TEST_F(ExpressionEdit, AnEmptyExpressionListsTheMembersWithoutALeadingPoint) {
    TExpressionEditRules rules(Ocl());
    rules.SetContext(ClassType("Projekt"));
    EXPECT_EQ(rules.ContextText(), "Projekt");
    const TExpressionCheck check = rules.Check("");
    EXPECT_TRUE(check.OkEnabled);
    EXPECT_EQ(check.Status1, "leere Expression");
    // An empty expression stands for the context itself, so its result type is the context's type.
    EXPECT_EQ(check.ResultType, ClassType("Projekt"));

    // Blanks alone count as an empty expression. Members then come without a point, while
    // operations keep theirs, as in .asString.
    const std::vector<std::string> entries = rules.Entries("  ");
    EXPECT_TRUE(Has(entries, "M | titel "));
    EXPECT_TRUE(Has(entries, "A | mitarbeiter "));
    EXPECT_EQ(Count(entries, 'C'), 0);
    // Sorted by the whole entry: ends, attributes, then operations.
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                               [](const std::string& a, const std::string& b) { return a.front() < b.front(); }));
    EXPECT_EQ(entries.front().front(), 'A');
    EXPECT_TRUE(Has(entries, "O | .asString "));
    // length belongs to strings, not to a Projekt object; the next test finds it after titel.
    EXPECT_FALSE(Has(entries, "O | .length "));
}

TEST_F(ExpressionEdit, TheResultTypeDecidesWhatMayFollow) {
    TExpressionEditRules rules(Ocl());
    rules.SetContext(ClassType("Projekt"));

    // A string: its operations only, arguments as placeholders, no members.
    const TExpressionCheck titel = rules.Check("titel");
    EXPECT_TRUE(titel.OkEnabled);
    EXPECT_EQ(titel.Status1, "Expression ist OK");
    EXPECT_EQ(titel.Status2, "Aktueller Typ: String");
    std::vector<std::string> entries = rules.Entries("titel");
    EXPECT_EQ(Count(entries, 'M') + Count(entries, 'A'), 0);
    EXPECT_TRUE(Has(entries, "O | .length "));
    EXPECT_TRUE(Has(entries, "O | .subString(«Integer»,«Integer») "));
    EXPECT_FALSE(Has(entries, "O | .abs "));
    EXPECT_FALSE(Has(entries, "O | .not "));
    EXPECT_FALSE(Has(entries, "O | ->+ "));  // written between its arguments

    // A list of persons: the members of a person after a point, the list
    // operations after an arrow.
    entries = rules.Entries("mitarbeiter");
    EXPECT_TRUE(Has(entries, "M | .name "));
    EXPECT_TRUE(Has(entries, "A | .manager "));
    EXPECT_TRUE(Has(entries, "O | ->size "));
    EXPECT_TRUE(Has(entries, "O | ->select(«Boolean») "));
    EXPECT_TRUE(Has(entries, "O | ->includesAll(«List<AnyArg>») "));

    // The whole object space: its classes.
    rules.SetContext(System()->GetSystemTypeInfo());
    entries = rules.Entries("");
    EXPECT_TRUE(Has(entries, "C | Person "));
    EXPECT_TRUE(Has(entries, "C | Projekt "));
    EXPECT_EQ(Count(entries, 'M'), 0);
}

TEST_F(ExpressionEdit, AnExpressionThatDoesNotCheckDisablesOk) {
    TExpressionEditRules rules(Ocl());
    rules.SetContext(ClassType("Projekt"));
    // An operator without its right side, a name that Projekt does not have, and a string
    // operation on the Integer that length gives.
    for (const char* bad : {"titel +", "gibtsnicht", "titel.length.toUpper"}) {
        const TExpressionCheck check = rules.Check(bad);
        EXPECT_FALSE(check.OkEnabled) << bad;
        EXPECT_EQ(check.Status1, "OCL Fehler (EOCLError)") << bad;
        EXPECT_FALSE(check.Status2.empty()) << bad;
        EXPECT_EQ(check.ResultType, nullptr) << bad;
        // Entries is still called after the failed check and must answer without members.
        const std::vector<std::string> entries = rules.Entries(bad);
        EXPECT_EQ(Count(entries, 'M') + Count(entries, 'A'), 0) << bad;
    }

    // Without a context nothing is listed.
    TExpressionEditRules unknown(Ocl());
    // SetContext was not called on this object, so the context text is a placeholder.
    EXPECT_EQ(unknown.ContextText(), "<unbekannt>");
    EXPECT_TRUE(unknown.Entries("").empty());
}

TEST_F(ExpressionEdit, AnEntryGivesItsTextUpToTheFirstBlankAndItsImage) {
    // The placeholders hold no blank, so cutting at the first blank after the separator keeps the
    // whole call with its arguments. "X" has neither a separator nor a known kind letter, which
    // gives an empty text and image -1.
    const std::vector<std::tuple<std::string, std::string, int>> cases = {
        {"M | titel ", "titel", 0},
        {"A | .manager ", ".manager", 2},
        {"C | Person ", "Person", 1},
        {"O | .subString(«Integer»,«Integer») ", ".subString(«Integer»,«Integer»)", 4},
        {"X", "", -1},
    };
    for (const auto& [entry, text, image] : cases) {
        EXPECT_EQ(TExpressionEditRules::InsertText(entry), text) << entry;
        EXPECT_EQ(TExpressionEditRules::ImageIndex(entry), image) << entry;
    }
}
