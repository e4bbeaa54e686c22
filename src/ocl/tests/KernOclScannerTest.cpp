/*
 * Scans short OCL expressions and compares the resulting tokens, flattened to strings, with
 * literal lists. Tokens does the flattening, so one comparison covers the kind, text and start of
 * a token together, and a scan that fails is compared in the same way as one that succeeds. Starts
 * count characters rather than bytes: after 'Grüße' the closing quote stands at 6, which is 1 + 5.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ocl/KernOclScanner.h"

using namespace kalmor;

namespace {

// "TOKEN:text@offset" for each token up to the end.
std::vector<std::string> Tokens(const std::string& expression) {
    std::vector<std::string> out;
    const TKernOclScan scan = OclScan(expression);
    for (const auto& t : scan.Tokens) {
        // The end token is dropped here, so the rows need not list it.
        if (t.Token == otEof) break;
        out.push_back(OclTokenName(t.Token) + ":" + t.Text + "@" + std::to_string(t.Position));
    }
    // The error goes after the tokens found before it, so a row shows how far the scan got:
    // "Grüße" gives Gr at 0, then an error at 2.
    if (scan.Error) out.push_back("ERROR@" + std::to_string(scan.ErrorPosition));
    return out;
}

}  // namespace

TEST(OclScanner, SplitsExpressionsIntoTokens) {
    using V = std::vector<std::string>;
    // Keywords match as whole words in their exact case: "and" is AND, but "AND" is a TYPENAME and
    // "ifx" a NAME. Apart from keywords such as Set, an upper-case first letter makes a TYPENAME.
    struct Case { const char* expression; V tokens; } cases[] = {
        {"1..3", V{"INTEGER:1@0", "..:..@1", "INTEGER:3@3"}},
        {"1.5", V{"FLOAT:1.5@0"}},
        {"1.", V{"INTEGER:1@0", ".:.@1"}},
        {"a<=b<>c>=d", V{"NAME:a@0", "<=:<=@1", "NAME:b@3", "<>:<>@4", "NAME:c@6", ">=:>=@7", "NAME:d@9"}},
        {"x->y", V{"NAME:x@0", "->:->@1", "NAME:y@3"}},
        {"a - > b", V{"NAME:a@0", "-:-@2", ">:>@4", "NAME:b@6"}},
        {"A::b", V{"TYPENAME:A@0", ":::::@1", "NAME:b@3"}},
        {"x:T", V{"NAME:x@0", ":::@1", "TYPENAME:T@2"}},
        {"and AND ifx if", V{"AND:and@0", "TYPENAME:AND@4", "NAME:ifx@8", "if:if@12"}},
        {"Set set Sequence Bag Collection", V{"Set:Set@0", "NAME:set@4", "Sequence:Sequence@8", "Bag:Bag@17",
                                              "Collection:Collection@21"}},
        {"div mod or not xor implies then else endif enum",
         V{"IntDIV:div@0", "MOD:mod@4", "OR:or@8", "NOT:not@11", "XOR:xor@15", "IMPLIES:implies@19",
           "then:then@27", "else:else@32", "endif:endif@37", "enum:enum@43"}},
        {"a_1B", V{"NAME:a_1B@0"}},
        {"#rot", V{"#:#@0", "NAME:rot@1"}},
        {"x@pre", V{"NAME:x@0", "@:@@1", "NAME:pre@2"}},
        {"(y | z)", V{"(:(@0", "NAME:y@1", "|:|@3", "NAME:z@5", "):)@6"}},
        {"a[1]{2}", V{"NAME:a@0", "[:[@1", "INTEGER:1@2", "]:]@3", "{:{@4", "INTEGER:2@5", "}:}@6"}},
        {"''", V{"STRINGstart:'@0", "STRINGend:'@1"}},
        {"'It\\'s'", V{"STRINGstart:'@0", "STRINGliteral:It\\'s@1", "STRINGend:'@6"}},
        {"'Grüße' x", V{"STRINGstart:'@0", "STRINGliteral:Grüße@1", "STRINGend:'@6", "NAME:x@8"}},
        {"'abc", V{"STRINGstart:'@0", "STRINGliteral:abc@1"}},
        {"ab\tc\nd", V{"NAME:ab@0", "NAME:c@3", "NAME:d@5"}},
        {"Grüße", V{"TYPENAME:Gr@0", "ERROR@2"}},
        {"_x", V{"ERROR@0"}},
        {"a \v b", V{"NAME:a@0", "ERROR@2"}},
        {"a +\x0c", V{"NAME:a@0", "+:+@2", "ERROR@3"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Tokens(c.expression), c.tokens) << c.expression;
}

TEST(OclScanner, NamesTokenNumbers) {
    EXPECT_EQ(OclTokenName(otInteger), "INTEGER");
    EXPECT_EQ(OclTokenName(otIntDiv), "IntDIV");
    EXPECT_EQ(OclTokenName(otStringEnd), "STRINGend");
    EXPECT_EQ(OclTokenName(otEof), "eof");
    EXPECT_EQ(OclTokenName(otError), "%error");
    // Numbers that belong to no token, negative ones included, yield a fixed text instead of an
    // error.
    for (int unknown : {0, 1, 50, -3}) EXPECT_EQ(OclTokenName(unknown), "Token Not Found") << unknown;
}
