#include <gtest/gtest.h>

#include "base/Exception.h"
#include "base/ProcessState.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "base/Utf16.h"
#include "base/Variant.h"

using namespace kalmor;

namespace {
int made = 0;
constinit ProcessValue<std::string> plainValue{"test.plain"};
constinit ProcessValue<int> madeValue{"test.made", [] { return ++made, 7; }};
constinit ProcessValue<int> resetValue{"test.reset", [](int& v) { v = -1; }};
constinit ProcessValue<int> keptValue{"test.kept", kKeptOnReset};
}  // namespace

TEST(Text, CountsCodePointsAndCutsByThem) {
    EXPECT_EQ(text::Length("Grüße"), 5u);
    EXPECT_EQ(text::Length("a\xF0\x9F\x98\x80" "b"), 3u);  // one supplementary character
    EXPECT_EQ(text::Sub("Grüße", 2, 2), "üß");
    EXPECT_EQ(text::Sub("abc", 5, 2), "");
}

TEST(Text, FoldsAsciiAndLatin1Letters) {
    struct Case { const char* a; const char* b; bool same; } cases[] = {
        {"Projekt", "PROJEKT", true}, {"äöü", "ÄÖÜ", true}, {"é", "É", true},
        {"ß", "SS", false}, {"abc", "abd", false}, {"", "", true},
        {"Straße", "STRAßE", true}, {"Maß", "MAS", false}, {"Projekt", "Projektä", false},
    };
    for (const auto& c : cases) EXPECT_EQ(text::SameText(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(text::UpperCase("Grüße"), "GRÜßE");
    EXPECT_EQ(text::UpperCase("abc\xC3"), "ABC\xC3");  // a malformed byte after ASCII stays as it is
    EXPECT_EQ(text::LowerCase("ÄRGER"), "ärger");
    EXPECT_LT(text::CompareText("apfel", "Birne"), 0);
    EXPECT_LT(text::CompareText("Zebra", "äpfel"), 0);  // by code point: Z before Ä
    EXPECT_GT(text::CompareText("ärger", "ZZ"), 0);
}

TEST(Text, RecognisesMalformedUtf8) {
    EXPECT_TRUE(text::IsValidUtf8("Grüße"));
    EXPECT_FALSE(text::IsValidUtf8("\xC3"));
    EXPECT_FALSE(text::IsValidUtf8("\xC0\x80"));  // overlong
    EXPECT_FALSE(text::IsValidUtf8("\xED\xA0\x80"));  // surrogate
}

// Blanks and control characters go at the ends only; letters beyond ASCII
// (their bytes are above the blank) and inner blanks stay.
TEST(Text, TrimsBlanksAndControlCharactersAtTheEnds) {
    struct Case {
        std::string text, both, left, right;
    };
    const Case cases[] = {
        {"  Grüße \t", "Grüße", "Grüße \t", "  Grüße"},
        {"\r\n a b \x01", "a b", "a b \x01", "\r\n a b"},
        {"   ", "", "", ""},
        {"", "", "", ""},
        {"\xc3\xa4", "\xc3\xa4", "\xc3\xa4", "\xc3\xa4"},
        {std::string("x\0", 2), "x", std::string("x\0", 2), "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::Trim(c.text), c.both) << c.text;
        EXPECT_EQ(text::TrimLeft(c.text), c.left) << c.text;
        EXPECT_EQ(text::TrimRight(c.text), c.right) << c.text;
    }
}

// UTF-16 both ways: ASCII, Latin-1, the euro sign, a code point beyond
// U+FFFF as a surrogate pair; malformed UTF-8 reads as U+FFFD, a lone
// surrogate is written as the code point it names.
TEST(Text, ConvertsToUtf16AndBack) {
    struct Case {
        std::string Utf8;
        std::u16string Utf16;
    };
    const Case cases[] = {
        {"", u""},
        {"Kalmor 42", u"Kalmor 42"},
        {"\xc3\xa4\xc3\xb6\xc3\xbc \xe2\x82\xac", u"\u00e4\u00f6\u00fc \u20ac"},
        {"a\xf0\x9f\x98\x80" "b", u"a\xd83d\xde00" u"b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::ToUtf16(c.Utf8), c.Utf16) << c.Utf8;
        EXPECT_EQ(text::FromUtf16(c.Utf16), c.Utf8) << c.Utf8;
    }
    EXPECT_EQ(text::ToUtf16("a\xff\xc3"), u"a\xfffd\xfffd");
    EXPECT_EQ(text::FromUtf16(u"x\xd83d"), "x\xed\xa0\xbd");
    std::string out = "keep ";
    text::AppendFromUtf16(out, u"\u00e4");
    EXPECT_EQ(out, "keep \xc3\xa4");
}

TEST(Format, FormatsLikeMessageTexts) {
    EXPECT_EQ(Format("%s.Receive: Unknown message received (%d)", {"TKernElement", 12}),
              "TKernElement.Receive: Unknown message received (12)");
    EXPECT_EQ(Format("%d%% of %s", {50, "x"}), "50% of x");
    EXPECT_EQ(Format("%.2f|%5d|%-3s|", {1.005, 42, "a"}), "1.00|   42|a  |");
    EXPECT_EQ(Format("%s and %s", {"one"}), "one and ");
}

TEST(Variant, ConvertsBetweenKinds) {
    EXPECT_EQ(Variant(int32_t{42}).AsString(), "42");
    EXPECT_EQ(Variant("17").AsInteger(), 17);
    EXPECT_DOUBLE_EQ(Variant(Currency::FromScaled(12345)).AsDouble(), 1.2345);
    EXPECT_EQ(Variant(Currency::FromScaled(-12500)).AsString(), "-1.25");
    EXPECT_EQ(Variant(2.5).AsInt64(), 2);  // banker's rounding
    EXPECT_EQ(Variant(Currency::FromScaled(35000)).AsInt64(), 4);
    EXPECT_EQ(Variant::FromUInt32(4000000000u).VarType(), 19);
    EXPECT_THROW(Variant("abc").AsInteger(), EVariantError);
    EXPECT_THROW(Variant::Null().AsString(), EVariantError);
    EXPECT_TRUE(Variant(int32_t{3}) == Variant(3.0));
    EXPECT_FALSE(Variant() == Variant::Null());
}

TEST(ProcessState, ResetRunsEveryRegisteredRoutine) {
    static int counter = 0;
    RegisterProcessReset("test.counter", [] { counter = 0; });
    counter = 5;
    ResetProcessState();
    EXPECT_EQ(counter, 0);
}

TEST(ProcessState, ValuesAreMadeOnFirstUseAndPutBackByTheReset) {
    // Made once, from the make routine; later uses find the same value.
    const int madeBefore = made;
    EXPECT_EQ(*madeValue, 7);
    EXPECT_EQ(&*madeValue, &madeValue.Get());
    EXPECT_LE(made - madeBefore, 1);

    *plainValue = "changed";
    *madeValue = 8;
    *resetValue = 5;
    *keptValue = 9;
    ResetProcessState();
    EXPECT_EQ(*plainValue, "");  // a fresh value
    EXPECT_EQ(*madeValue, 7);    // made again
    EXPECT_EQ(*resetValue, -1);  // its own reset
    EXPECT_EQ(*keptValue, 9);    // a fact of the program
}
