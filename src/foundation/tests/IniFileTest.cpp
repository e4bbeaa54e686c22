/*
 * Tests reading of the settings file, the search for it and the scrambling of stored settings. The
 * reading tests write a Kalmor.ini into a test directory and then call readers that take no path,
 * so the directory has to be set up first. Scrambling works on strings alone and needs no file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/Exception.h"
#include "foundation/xonIniFile.h"
#include "platform/SystemInfo.h"
#include "testing/foundation/TestDir.h"

using namespace kalmor;
using kalmor::test::TestDir;

namespace {
// Mixes what real files contain: a UTF-8 byte order mark, both kinds of line ending, blanks around
// names and values, a repeated key, a line without an equals sign and a section that is opened
// twice.
const char kIni[] =
    "\xEF\xBB\xBF; configuration\n"
    "[Database]\r\n"
    "  Server = db.example.org  \r\n"
    "Path=\"C:\\Data\\kalmor.fdb\"\n"
    "user=first\n"
    "USER=second\n"
    "Empty=\n"
    "no equals sign\n"
    "[log]\n"
    "ChangeLog=1\n"
    "[DATABASE]\n"
    "Port=3050\n";
}  // namespace

TEST(IniFile, ReadsValuesLikeTheWindowsIniFormat) {
    TestDir dir;
    dir.Write("Kalmor.ini", kIni);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // The marker "<default>" tells a missing key from one that is present but empty.
    const Case cases[] = {
        {"Database", "Server", "db.example.org"},    // trimmed
        {"database", "SERVER", "db.example.org"},    // names without regard to case
        {"Database", "Path", "C:\\Data\\kalmor.fdb"},  // quotes removed
        {"Database", "User", "first"},               // first occurrence wins
        {"Database", "Empty", ""},                   // present but empty: not the default
        {"Database", "Port", "3050"},                // a section continued further down
        {"Log", "ChangeLog", "1"},
        {"Log", "Missing", "<default>"},
        {"Nowhere", "Server", "<default>"},
        {"Database", "no equals sign", "<default>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadIniString(c.section, c.key, "<default>"), c.expected) << c.section << "/" << c.key;

    // The old entry shows that the readers replace the list instead of adding to it.
    std::vector<std::string> lines{"stale"};
    ReadIniSection("DATABASE", lines);
    // Both Database blocks are joined in file order. The second user entry and the line without an
    // equals sign are left out, and values come trimmed and without quotes.
    EXPECT_EQ(lines, (std::vector<std::string>{"Server=db.example.org", "Path=C:\\Data\\kalmor.fdb", "user=first",
                                                "Empty=", "Port=3050"}));
    ReadIniSection("None", lines);
    EXPECT_TRUE(lines.empty());

    std::vector<std::string> names{"stale"};
    ReadIniSectionNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Database", "log"}));  // file order, each once, as first written
}

TEST(IniFile, AMissingFileGivesEmptyResults) {
    TestDir dir;
    // With no file at all the default is not used, unlike a missing key in a file that exists.
    EXPECT_EQ(ReadIniString("Log", "LogFileName", "<default>"), "");
    std::vector<std::string> lines{"stale"};
    ReadIniSection("Log", lines);
    EXPECT_TRUE(lines.empty());
    std::vector<std::string> names{"stale"};
    ReadIniSectionNames(names);
    EXPECT_TRUE(names.empty());
}

TEST(IniFile, ALatin1FileIsReadAsUtf8) {
    TestDir dir;
    // The single byte FC is "ü" in Latin-1 but not valid UTF-8; it has to come back as the two
    // bytes C3 BC.
    dir.Write("Kalmor.ini", "[Firma]\nOrt=Z\xFCrich\n");
    EXPECT_EQ(ReadIniString("Firma", "Ort", ""), "Z\xC3\xBCrich");
}

TEST(IniFile, TheFileLiesBesideTheProgramOrOneFolderUp) {
    TestDir dir;
    std::filesystem::create_directories(dir.File("bin"));
    // The folder bin holds no file yet, so the answer is the path one level up.
    EXPECT_EQ(IniFileNameIn(dir.File("bin")), dir.File("Kalmor.ini"));  // returned though missing
    dir.Write("bin/Kalmor.ini", "");
    EXPECT_EQ(IniFileNameIn(dir.File("bin") + "/"), dir.File("bin/Kalmor.ini"));
    SetIniFileName("");
    EXPECT_EQ(GetIniFileName(), IniFileNameIn(os::ProgramDir()));
}

TEST(IniFile, ScrambledSettingsComeBack) {
    const std::string texts[] = {"", "abcde", "abcdef", "geheim!Passwort", "Zürich €", std::string(255, 'x')};
    for (char key : {'\0', 'K', '\x7f'}) {
        for (const std::string& plain : texts) {
            std::string stored = ScrambleSetting(plain, key);
            EXPECT_EQ(stored.size() % 8, 0u);
            // A search for an empty text succeeds at position 0, so the empty case looks for a
            // character that must not occur instead.
            EXPECT_EQ(stored.find(plain.empty() ? "\x01" : plain), std::string::npos);
            EXPECT_EQ(DescrambleSetting(stored, key), plain);
        }
    }
    // The stored form grows in blocks of 8: five characters still fit into one block, a sixth
    // needs a second.
    EXPECT_EQ(ScrambleSetting("abcde", 'K').size(), 8u);
    EXPECT_EQ(ScrambleSetting("abcdef", 'K').size(), 16u);
    // 255 characters, used in the list above, are the longest text accepted; one more raises.
    EXPECT_THROW(ScrambleSetting(std::string(256, 'x'), 'K'), Exception);
}

TEST(IniFile, AStoredTextOutOfFormGivesAWrongTextNotAnError) {
    // 8 characters carry at most 5, 16 at most 11 characters of text.
    EXPECT_LE(DescrambleSetting("~~~~~~~~", 'K').size(), 5u);
    EXPECT_LE(DescrambleSetting("~~~~~~~~~~~~~~~~", 'K').size(), 11u);
    // A length that is not a multiple of 8 is accepted as well and must stay within the limit of
    // one block.
    EXPECT_LE(DescrambleSetting("zzz", 'K').size(), 5u);
    // A wrong key is not reported as an error, so a caller gets a different text and no sign of
    // the mistake.
    std::string wrongKey = DescrambleSetting(ScrambleSetting("secret", 'A'), 'B');
    EXPECT_NE(wrongKey, "secret");
}
