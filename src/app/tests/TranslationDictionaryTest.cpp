/*
 * Checks how dictionary text becomes languages and translations, and how bad lines are reported.
 * The tests hand text to ReadText, or files to LoadDictionary, and then look at the languages, the
 * problems and, through one lookup helper, single entries. An entry has four fields split by tabs:
 * source text, two language letters, one jargon digit and the translation; letters and digit
 * together make the code, such as "EN2". A bad line becomes an entry in Problems() instead of an
 * exception, so the tests inspect that list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/TranslationDictionary.h"
#include "testing/foundation/TestDir.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// The two failures give different marks, so a failed comparison shows whether the language or only
// the entry was missing. The negative index has to be caught before the cast, which would turn -1
// into a huge language number.
std::string Translation(const TDictionaryData& data, const std::string& text, const std::string& code) {
    const int32_t language = data.FindLanguage(code);
    if (language < 0) return "(no language)";
    const std::string* found = data.Find(text, static_cast<uint32_t>(language));
    return found ? *found : "(none)";
}

}  // namespace

// The EN0 entries stand before the line that declares EN0, and one entry writes "en" for EN. The
// text also mixes both line endings and starts with a byte order mark, which must not hide the "#"
// of the comment behind it.
TEST(TranslationDictionary, ReadsLanguagesWhereverTheyStandAndResolvesEscapes) {
    TDictionaryData data;
    data.ReadText("\xEF\xBB\xBF# Kalmor\r\n"
                  "!language\tDE\t0\tDeutsch\r\n"
                  "Ja\tEN\t0\tYes\r\n"
                  "Zeile 1\\nZeile 2\\tTab\ten\t2\tLine 1\\nLine 2\\tTab\n"
                  "\\#Nummer\tEN\t0\t\\#Number\n"
                  "C:\\\\Daten\tEN\t0\tC:\\\\Data\n"
                  "\n"
                  "!language\tEN\t0\tEnglish\n"
                  "!language\tEN\t2\tEnglish (Treuhand)\n",
                  "Kalmor.mld");
    // The message operand is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(data.Problems().empty()) << data.Problems().front().Text();
    ASSERT_EQ(data.Languages().size(), 3u);
    // Languages keep the order of their declaration: DE0, EN0, EN2.
    EXPECT_EQ(data.Languages()[0].Code, "DE0");
    EXPECT_EQ(data.Languages()[2].Code, "EN2");
    EXPECT_EQ(data.Languages()[2].Name, "English (Treuhand)");
    EXPECT_EQ(Translation(data, "Ja", "EN0"), "Yes");
    // The file holds a backslash and a letter; the lookup uses the real line break and tab.
    EXPECT_EQ(Translation(data, "Zeile 1\nZeile 2\tTab", "EN2"), "Line 1\nLine 2\tTab");
    EXPECT_EQ(Translation(data, "#Nummer", "EN0"), "#Number");
    EXPECT_EQ(Translation(data, "C:\\Daten", "EN0"), "C:\\Data");
    // "Ja" is translated for EN0 only, and EN2 does not fall back to it.
    EXPECT_EQ(Translation(data, "Ja", "EN2"), "(none)");
}

TEST(TranslationDictionary, AMalformedLineIsNamedAndSkippedAndTheRestIsRead) {
    struct Case {
        std::string line;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"Nein\tEN\t0", "an entry has 4 fields, not 3"},
        {"Nein\tEN\t0\tNo\textra", "an entry has 4 fields, not 5"},
        {"\tEN\t0\tNo", "the source text is empty"},
        {"Nein\tENG\t0\tNo", "language code \"ENG\" is not two letters"},
        {"Nein\tEN\tx\tNo", "jargon \"x\" is not one digit"},
        {"Nein\tFR\t0\tNon", "language FR0 is not declared"},
        {"Nein\\q\tEN\t0\tNo", "unknown escape \\q"},
        {"Nein\tEN\t0\tNo\\", "backslash at the end of the line"},
        {"Nein\tEN\t0\t\xC3", "not UTF-8 text"},
        {"!sprache\tEN\t0\tEnglish", "unknown directive \"!sprache\""},
        {"!language\tEN\t0\tEnglish", "language EN0 is declared twice"},
        {"!language\tEN\t1", "a language line has 4 fields, not 3"},
    };
    for (const Case& c : cases) {
        TDictionaryData data;
        data.ReadText("!language\tDE\t0\tDeutsch\n!language\tEN\t0\tEnglish\nJa\tEN\t0\tYes\n" + c.line +
                          "\nAbbrechen\ten\t0\tCancel\n",
                      "User.mld");
        ASSERT_EQ(data.Problems().size(), 1u) << c.line;
        EXPECT_EQ(data.Problems()[0].Text(), "User.mld, line 4: " + c.reason) << c.line;
        EXPECT_EQ(Translation(data, "Ja", "EN0"), "Yes") << c.line;
        EXPECT_EQ(Translation(data, "Abbrechen", "EN0"), "Cancel") << c.line;
        // Still two, so a repeated or incomplete declaration adds no language.
        EXPECT_EQ(data.Languages().size(), 2u) << c.line;
    }
}

TEST(TranslationDictionary, ATextDictionaryTakesItsLanguagesFromTheLanguageFile) {
    TestDir dir;
    dir.Write("UserLng.txt", "!language\tDE\t0\tDeutsch\n!language\tFR\t0\tFrançais\n");
    dir.Write("UserDict.txt", "Ja\tFR\t0\tOui\nNein\tIT\t0\tNo\n");
    auto data = LoadDictionary(dir.File("UserDict.txt"), dir.File("UserLng.txt"));
    EXPECT_EQ(Translation(*data, "Ja", "FR0"), "Oui");
    ASSERT_EQ(data->Problems().size(), 1u);
    // The line number counts within the dictionary alone; the lines of the language file are not
    // added.
    EXPECT_EQ(data->Problems()[0].Text(), dir.File("UserDict.txt") + ", line 2: language IT0 is not declared");

    auto missing = LoadDictionary(dir.File("Nothing.mld"));
    ASSERT_EQ(missing->Problems().size(), 1u);
    EXPECT_EQ(missing->Problems()[0].Line, 0);
    EXPECT_TRUE(missing->Languages().empty());
}
