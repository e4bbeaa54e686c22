// The texts, the file managers' entry and the rules of kalmor-file that need
// no program to talk to.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "programs/file/AutomationClient.h"
#include "programs/file/Filing.h"
#include "programs/file/FilingTexts.h"
#include "programs/file/ShellEntry.h"

namespace kalmor::filing {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
    // A file that cannot be opened reads as an empty string, so a missing file shows up as a
    // failed search in the test and not as an exception.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder of its own for one test, removed with all its content when the object goes.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes the chosen name over the six X, so the pattern must be a writable string.
        std::string pattern = (fs::temp_directory_path() / "kalmor-filing.XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

TEST(FilingTexts, TheEntryFollowsTheLocaleAndEveryOtherLanguageIsGerman) {
    const struct {
        const char* Locale;
        const char* Entry;
    } cases[] = {
        {"de_CH.UTF-8", "In Kalmor speichern"}, {"en_GB.UTF-8", "Save to Kalmor"},
        {"en", "Save to Kalmor"},                {"fr_CH", "Enregistrer dans Kalmor"},
        {"it_IT@euro", "Salva in Kalmor"},       {"es_ES.UTF-8", "In Kalmor speichern"},
        {"C", "In Kalmor speichern"},            {"", "In Kalmor speichern"},
    };
    for (const auto& c : cases) {
        // A new manager for each case, so that no language carries over from the one before.
        TTranslationManager texts;
        ::setenv("LC_ALL", c.Locale, 1);
        // The language is taken at this call, so LC_ALL has to be set before it.
        texts.setWindowsLanguage();
        EXPECT_EQ(texts.translate("In Kalmor speichern"), c.Entry) << c.Locale;
    }
    ::unsetenv("LC_ALL");
}

TEST(FilingTexts, UnknownTextsAndMissingTranslationsStayAsTheyAre) {
    TTranslationManager texts;
    // The code is given in lower case and reported in upper case.
    texts.SetLanguage("it");
    EXPECT_EQ(texts.Language(), "IT");
    EXPECT_EQ(texts.translate("Ein Text, den niemand übersetzt"), "Ein Text, den niemand übersetzt");
    // With Italian chosen, this text comes out in English.
    EXPECT_EQ(texts.translate("Die Kalmor Cloud App besitzt keine Docstore Unterstützung. Bitte benutzen Sie die "
                              "Desktop App."),
              "Kalmor Cloud App does not support Docstore. Please use the Desktop App.");
    // An empty translation counts as none: the key comes back, not an empty string.
    texts.addString("Leer", "", "", "");
    EXPECT_EQ(texts.translate("Leer"), "Leer");
    // An unknown code falls back to DE, where the German key is itself the answer.
    texts.SetLanguage("xx");
    EXPECT_EQ(texts.Language(), "DE");
    EXPECT_EQ(texts.translate("Das File %s existiert bereits. Soll es überschrieben werden ?"),
              "Das File %s existiert bereits. Soll es überschrieben werden ?");
}

TEST(ShellEntry, RegisteringWritesTheEntryAndUnregisteringRemovesItAndLeavesTheFolders) {
    TempFolder data;
    // The space in the folder name makes the quotes of the Exec line matter.
    const std::string program = "/opt/Kalmor Neu/bin/kalmor-file";
    RegisterShellEntry(data.Path().string(), program);
    const std::vector<std::string> files = ShellEntryFiles(data.Path().string());
    // Asserted, because files[1] is read below.
    ASSERT_EQ(files.size(), 2u);
    for (const std::string& file : files) {
        const std::string text = Read(file);
        EXPECT_NE(text.find("Name=In Kalmor speichern\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Name[en]=Save to Kalmor\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Name[fr]=Enregistrer dans Kalmor\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Name[it]=Salva in Kalmor\n"), std::string::npos) << text;
        // The field code %f stands outside the quotes, since the desktop entry rules do not allow
        // field codes inside a quoted argument.
        EXPECT_NE(text.find("Exec=\"/opt/Kalmor Neu/bin/kalmor-file\" %f\n"), std::string::npos) << text;
    }
    struct stat menu {};
    ASSERT_EQ(::stat(files[1].c_str(), &menu), 0);
    EXPECT_TRUE(menu.st_mode & S_IXUSR) << "file managers run only executable service menus";

    UnregisterShellEntry(data.Path().string());
    for (const std::string& file : files) {
        EXPECT_FALSE(fs::exists(file)) << file;
        // Only the files go; the folder that held each one must still be there.
        EXPECT_TRUE(fs::is_directory(fs::path(file).parent_path())) << file;
    }
    UnregisterShellEntry(data.Path().string());  // nothing there: no error
}

TEST(ShellEntry, TheProgramPathIsQuotedByTheDesktopEntryRules) {
    EXPECT_EQ(QuotedExecArgument("/usr/bin/kalmor-file"), "\"/usr/bin/kalmor-file\"");
    // The double quote, dollar sign, backquote and backslash each get a backslash in front: c\d
    // becomes c\\d.
    EXPECT_EQ(QuotedExecArgument("/home/a\"b/$HOME/`x`/c\\d/kalmor-file"),
              "\"/home/a\\\"b/\\$HOME/\\`x\\`/c\\\\d/kalmor-file\"");
}

TEST(FilingRules, ADocumentStorePathIsOneWithoutALeadingSlash) {
    const struct {
        const char* Path;
        bool Store;
    } cases[] = {
        {"Projekte/X", true},         {"Projekte/X/Brief.pdf", true}, {"/Projekte/X", false},
        {"/home/anna/Kalmor", false}, {"//server/share/X", false},    {"/", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(TKalmorHelper::IsPathDocStore(c.Path), c.Store) << c.Path;
}

TEST(FilingRules, TitlesAreCutToTwoHundredFiftyFiveCharactersNotBytes) {
    std::string umlauts;
    // Each umlaut takes two bytes in UTF-8, so 300 of them are 600 bytes.
    for (int i = 0; i < 300; ++i) umlauts += "ä";
    const std::string cut = FirstCharacters(umlauts, 255);
    // 255 characters of two bytes make 510. A cut at 255 bytes would keep 127 umlauts and split
    // the next one.
    EXPECT_EQ(cut.size(), 510u);
    EXPECT_EQ(FirstCharacters("kurz", 255), "kurz");
    EXPECT_EQ(FirstCharacters(std::string(300, 'x'), 255), std::string(255, 'x'));
}

TEST(AutomationAnswers, TypedValuesAndAnswerLinesAreTakenApartWithoutTrustingThem) {
    // This is 2^53 + 1, which a double cannot hold: a detour through floating point would give a
    // number ending in 992.
    EXPECT_EQ(TRemote::IntegerOf(Json{{"vt", "i8"}, {"value", "9007199254740993"}}), 9007199254740993);
    // Digits followed by other characters void the whole value; the 12 is not kept.
    EXPECT_EQ(TRemote::IntegerOf(Json{{"vt", "i8"}, {"value", "12x"}}), 0);
    // Too large for 64 bits: the answer is 0, not the nearest limit.
    EXPECT_EQ(TRemote::IntegerOf(Json{{"vt", "i8"}, {"value", "99999999999999999999"}}), 0);
    EXPECT_EQ(TRemote::HandleOf(Json{{"vt", "dispatch"}, {"value", 7}}), 7);
    // A type tag that is a number instead of a string gives handle 0 and no exception.
    EXPECT_EQ(TRemote::HandleOf(Json{{"vt", 5}, {"value", 7}}), 0);
    EXPECT_EQ(TRemote::TextOf(Json{{"vt", "bool"}, {"value", true}}), "True");
    EXPECT_EQ(AnswerResult(R"({"jsonrpc":"2.0","id":3,"result":{"handle":4}})", 3), (Json{{"handle", 4}}));
    // Only an error message that is a string reaches the user as it is. A message of another type
    // gives the general text, while an answer to another request (id 4 instead of 3) or a line
    // that is no JSON counts as a broken connection.
    const struct {
        const char* Line;
        const char* Message;
    } refused[] = {
        {R"({"jsonrpc":"2.0","id":3,"error":{"code":-2147418113,"message":"TXonComSession: No Login."}})",
         "TXonComSession: No Login."},
        {R"({"jsonrpc":"2.0","id":3,"error":{"code":1,"message":7}})", "Kalmor meldet einen Fehler."},
        {R"({"jsonrpc":"2.0","id":4,"result":null})", "Die Verbindung zu Kalmor ist unterbrochen."},
        {"kein JSON", "Die Verbindung zu Kalmor ist unterbrochen."},
    };
    for (const auto& r : refused) {
        try {
            AnswerResult(r.Line, 3);
            // Reached only when the answer was accepted without an exception.
            ADD_FAILURE() << r.Line;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), r.Message) << r.Line;
        }
    }
}

}  // namespace
}  // namespace kalmor::filing
