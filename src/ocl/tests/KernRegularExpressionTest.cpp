#include <gtest/gtest.h>

#include <vector>

#include "base/Exception.h"
#include "ocl/KernRegularExpression.h"

using namespace kalmor;

namespace {

int MatchOnce(const std::string& pattern, const std::string& text, bool caseSensitive = true) {
    TRegularExpression re;
    re.SetCaseSensitive(caseSensitive);
    re.SetText(pattern);
    return re.Match(text);
}

}  // namespace

TEST(RegularExpression, FindsTheLeftmostMatch) {
    struct Case { const char* pattern; const char* text; bool caseSensitive; int expected; } cases[] = {
        {"b+", "abbbc", true, 2},
        {"^b", "abc", true, 0},
        {"c$", "abc", true, 3},
        {"^abc$", "abc", true, 1},
        {"^ab$", "abc", true, 0},
        {"a.c", "abc", true, 1},
        {"a.c", "xaXc", true, 2},
        {"a\\.c", "abc", true, 0},
        {"a\\.c", "a.c", true, 1},
        {"[a-c]x", "bx", true, 1},
        {"[~a-c]x", "bx", true, 0},
        {"[~a-c]x", "dx", true, 1},
        {"[xyz]", "abz", true, 3},
        {"[a\\]]", "x]", true, 2},       // quoted close character inside a set
        {"[a-]", "x-", true, 2},         // a range character before the close is literal
        {"ABC", "xabc", false, 2},       // ignoring case
        {"\\ABC", "abc", false, 0},      // the quoted A keeps its case
        {"\\ABC", "Abc", false, 1},
        {"[A-C]", "b", false, 1},
        {"*a", "x*a", true, 2},          // a leading star is a literal
        {"^*", "*", true, 1},            // so is a star after the start anchor
        {"a^b", "a^b", true, 1},         // an anchor inside the pattern is a literal
        {"a$b", "a$b", true, 1},
        {"ab*c", "ac", true, 1},         // zero repetitions
        {"ab*c", "abbbc", true, 1},
        {"ab+c", "ac", true, 0},
        {"a.*c", "axxcyc", true, 1},     // greedy with backtracking
        {"a.*c$", "axxcyc", true, 1},
        {"x*", "abc", true, 1},          // zero occurrences match at the first position
        {"a[]b", "ab", true, 1},         // an empty set adds no token
        {"[~]", "q", true, 1},           // the complement of nothing is any character
        {"ü", "Grüße", true, 3},         // characters, not bytes
        {"[~a]", "ä", true, 1},
        {"[äö]", "xö", true, 2},
        {"Ä", "ä", false, 1},
        {"a*b+c*d", "xaabbbd", true, 2},  // several repetitions in a row
        {"a*b+c*d", "xaacd", true, 0},
        {".*a.*b", "bxab", true, 1},
        {"a*^b", "b", true, 1},           // the rest after a repetition is a pattern of its own:
        {"a*^b", "ab", true, 0},          // its ^ is an anchor, its leading * a literal
        {"a**", "aa*", true, 1},
        {"a**", "aa", true, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchOnce(c.pattern, c.text, c.caseSensitive), c.expected)
            << "pattern " << c.pattern << " in " << c.text;
    }
}

TEST(RegularExpression, TheEmptyTextNeverMatches) {
    for (const char* pattern : {"", "^$", "x*", ".*", "^"}) EXPECT_EQ(MatchOnce(pattern, ""), 0) << pattern;
}

TEST(RegularExpression, RecompilesWhenTextCaseOrMetaCharactersChange) {
    TRegularExpression re;
    re.SetCaseSensitive(true);
    re.SetText("A");
    EXPECT_EQ(re.Match("a"), 0);
    re.SetCaseSensitive(false);
    EXPECT_EQ(re.Match("a"), 1);
    re.SetText("a%c");
    EXPECT_EQ(re.Match("abc"), 0);
    re.GetMetaCharacters().SetAnyChar(U'%');
    EXPECT_EQ(re.Match("abc"), 1);
    EXPECT_EQ(re.Match("a.c"), 1);
}

TEST(RegularExpression, RefusesAMetaCharacterAlreadyInUse) {
    TRegularExpression re;
    re.SetText("a*");
    try {
        re.GetMetaCharacters().SetAnyChar(U'*');
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "MetaCharacter '*' is already in use");
    }
    EXPECT_EQ(re.GetMetaCharacters().GetAnyChar(), U'.');
    EXPECT_EQ(re.Match("aaa"), 1);
    re.GetMetaCharacters().SetAnyChar(U'.');  // unchanged value: no error
}

TEST(RegularExpression, TextEventChangesThePatternUsed) {
    TRegularExpression re;
    re.SetCaseSensitive(true);
    re.SetOnText([](TRegularExpression&, std::string& text) { text += "$"; });
    re.SetText("b");
    EXPECT_EQ(re.Match("abc"), 0);
    EXPECT_EQ(re.Match("ab"), 2);
}

TEST(RegularExpression, ProgressEventReportsAndCanStop) {
    TRegularExpression re;
    re.SetText("c");
    std::vector<std::pair<int, int>> calls;
    re.SetOnProgress([&calls](TRegularExpression&, int stage, int percent) {
        calls.emplace_back(stage, percent);
        return true;
    });
    EXPECT_EQ(re.Match("abcd"), 3);
    std::vector<std::pair<int, int>> expected{{0, 0}, {1, 25}, {1, 50}, {1, 75}, {2, 100}};
    EXPECT_EQ(calls, expected);

    calls.clear();
    re.SetOnProgress([&calls](TRegularExpression&, int stage, int percent) {
        calls.emplace_back(stage, percent);
        return stage != 1;  // stop after the first tried position
    });
    EXPECT_EQ(re.Match("abcd"), 0);
    expected = {{0, 0}, {1, 25}, {2, 100}};
    EXPECT_EQ(calls, expected);

    calls.clear();
    re.SetOnProgress([&calls](TRegularExpression&, int stage, int percent) {
        calls.emplace_back(stage, percent);
        return stage != 0;
    });
    EXPECT_EQ(re.Match("abcd"), 0);
    expected = {{0, 0}, {3, 0}};
    EXPECT_EQ(calls, expected);
}

TEST(RegularExpression, ManyRepetitionsMatchInPolynomialTime) {
    // A backtracking matcher would try some 10^35 ways on the first texts.
    std::string thirty;
    for (int i = 0; i < 30; ++i) thirty += "a*";
    EXPECT_EQ(MatchOnce(thirty + "b", std::string(200, 'a')), 0);
    EXPECT_EQ(MatchOnce(thirty + "b", std::string(200, 'a') + "b"), 1);
    EXPECT_EQ(MatchOnce("a*a*a*a*a*a*b", std::string(5000, 'a') + "xb"), 5002);
    EXPECT_EQ(MatchOnce("[~x]*[~x]*[~x]*[~x]*x", std::string(5000, 'a'), false), 0);
}

TEST(RegularExpression, APatternOfManyRepetitionsCompilesCopiesAndFreesWithoutDeepRecursion) {
    std::string pattern;
    for (int i = 0; i < 50000; ++i) pattern += "a*";
    TRegularExpression re;
    re.SetText(pattern + "b");
    EXPECT_EQ(re.Match("xaab"), 2);
    TTokenList copy = re.GetTokens();
    int depth = 0;
    for (const TTokenList* list = &copy; list->Count() > 0; ++depth) {
        const TToken* last = list->Get(list->Count() - 1);
        if (last->GetKind() != TToken::tkRepetition) break;
        list = last->GetContinuation();
    }
    EXPECT_EQ(depth, 50000);
    re.SetText("c");
    EXPECT_EQ(re.Match("abc"), 3);
}

TEST(RegularExpression, CopiedTokensAreDeep) {
    TRegularExpression re;
    re.SetText("ab*[xy]");
    TTokenList copy = re.GetTokens();
    re.SetText("z");
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Get(0)->GetKind(), TToken::tkSet);  // a ignoring case
    ASSERT_EQ(copy.Get(1)->GetKind(), TToken::tkRepetition);
    EXPECT_EQ(copy.Get(1)->GetContinuation()->Count(), 1);
    EXPECT_EQ(re.GetTokens().Count(), 1);
}
