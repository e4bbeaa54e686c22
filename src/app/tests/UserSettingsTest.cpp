/*
 * Checks how single settings are written to and read from User.ini, and how the remembered
 * password is kept there. Each test works on a TUserSettings over its own temporary folder and
 * also writes or reads the files directly, to see the exact text or to damage it. The password is
 * an ordinary entry, LoginPassword in section Kalmor, but encrypted with a key from a second file.
 * Reading it therefore needs an entry and a key file that fit each other; otherwise the password
 * counts as empty.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/UserSettings.h"
#include "foundation/xonIniFile.h"
#include "testing/base/Messages.h"
#include "testing/foundation/TestDir.h"

using namespace kalmor;
using namespace kalmor::test;

TEST(UserSettings, WritesAKeyWhereTheReaderFindsItAndLeavesEveryOtherLine) {
    struct Case {
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    };
    // Section and key are matched without regard to case. In the second case the header keeps its
    // spelling "[kalmor]", while the whole line "loginname = bert ; old" becomes "LoginName=anna",
    // so its spacing and trailing comment go. The fourth case shows that a file with CRLF is
    // written back with plain line feeds.
    const Case cases[] = {
        {"", "Kalmor", "LoginName", "anna", "[Kalmor]\nLoginName=anna\n"},
        {"; mine\n[kalmor]\nloginname = bert ; old\nLanguage=DE\n", "Kalmor", "LoginName", "anna",
         "; mine\n[kalmor]\nLoginName=anna\nLanguage=DE\n"},
        // A new key goes after the last entry of the first section of its
        // name; a new section at the end.
        {"[A]\nx=1\n\n[B]\ny=2\n[a]\nz=3\n", "A", "w", "4", "[A]\nx=1\nw=4\n\n[B]\ny=2\n[a]\nz=3\n"},
        {"[A]\r\nx=1\r\n", "B", "y", "2", "[A]\nx=1\n\n[B]\ny=2\n"},
        // The first occurrence is the one the reader takes, also in a second
        // section of the same name.
        {"[A]\n[B]\nk=1\n[A]\nk=2\nk=3\n", "A", "k", "9", "[A]\n[B]\nk=1\n[A]\nk=9\nk=3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        TestDir dir;
        TUserSettings settings(dir.Path());
        // An empty text means no file at all, so Write has to create it.
        if (*c.before) dir.Write("User.ini", c.before);
        settings.Write(c.section, c.key, c.value);
        EXPECT_EQ(TestDir::Read(settings.FileName()), c.after);
        EXPECT_EQ(settings.Read(c.section, c.key), c.value);
        EXPECT_EQ(TestDir::Mode(settings.FileName()), 0600);
    }
}

TEST(UserSettings, ValuesReadBackAsWrittenAndNamesTheFormatCannotHoldAreRefused) {
    TestDir dir;
    TUserSettings settings(dir.Path());
    EXPECT_EQ(settings.Read("Kalmor", "Language", "DE"), "DE");  // no file yet: the default
    // Outer spaces, quotes and ";" are what a reader of this format may trim or cut. The empty
    // value must come back as "" and not as "default": a key that is present wins over the
    // default.
    for (const char* value : {"", "  leading", "trailing ", "\"quoted\"", "'x'", "a=b;c", "Zürich"}) {
        settings.Write("Kalmor", "Value", value);
        EXPECT_EQ(settings.Read("Kalmor", "Value", "default"), value);
    }
    // A file in Latin-1 stays readable after a value is written into it.
    dir.Write("User.ini", "[Kalmor]\nOrt=Z\xFCrich\n");
    settings.Write("Kalmor", "Name", "Müller");
    // The byte FC is "ü" in Latin-1 but not valid UTF-8. The old value and the new one must both
    // come back as UTF-8.
    EXPECT_EQ(settings.Read("Kalmor", "Ort"), "Zürich");
    EXPECT_EQ(settings.Read("Kalmor", "Name"), "Müller");

    struct Bad {
        const char* section;
        const char* key;
        const char* value;
    };
    // Such names would read back as something else: "]" closes the header, "=" splits the key, and
    // a leading "[" or ";" turns the entry into a header or a comment. A line break in the value
    // would start a line of its own.
    for (const Bad& bad : {Bad{"", "k", "v"}, Bad{"A]", "k", "v"}, Bad{"A\n[B", "k", "v"}, Bad{"A", "", "v"},
                           Bad{"A", "k=v", "v"}, Bad{"A", "[k", "v"}, Bad{"A", ";k", "v"}, Bad{"A", " k", "v"},
                           Bad{"A", "k", "one\nInjected=1"}}) {
        SCOPED_TRACE(std::string(bad.section) + "/" + bad.key + "/" + bad.value);
        EXPECT_NE(MessageOf<EUserSettings>([&] { settings.Write(bad.section, bad.key, bad.value); }), "(no error)");
    }
    // Written unchecked, the last value above would have left this key in section A.
    EXPECT_EQ(settings.Read("A", "Injected"), "");

    // Write does not create the settings folder; it fails with the full path of the file.
    TUserSettings unwritable(dir.File("missing"));
    EXPECT_NE(MessageOf<EUserSettings>([&] { unwritable.Write("A", "k", "v"); }).find(dir.File("missing/User.ini")),
              std::string::npos);
}

TEST(UserSettings, TheRememberedPasswordIsStoredEncryptedUnderTheUsersKey) {
    TestDir dir;
    TUserSettings settings(dir.Path());
    EXPECT_EQ(settings.LoginPassword(), "");
    settings.SetLoginName("anna");
    settings.SetLoginPassword("geheim'42");
    EXPECT_EQ(settings.LoginPassword(), "geheim'42");
    EXPECT_EQ(settings.LoginName(), "anna");

    const std::string stored = settings.Read("Kalmor", "LoginPassword");
    // The stored text carries this prefix, by which an encrypted value can be told from a plain
    // one.
    EXPECT_EQ(stored.rfind("sb1:", 0), 0u);
    EXPECT_EQ(TestDir::Read(settings.FileName()).find("geheim"), std::string::npos);
    EXPECT_EQ(TestDir::Mode(settings.KeyFileName()), 0600);
    EXPECT_EQ(std::filesystem::file_size(settings.KeyFileName()), 32u);
    // A fresh nonce each time: the same password is stored differently.
    settings.SetLoginPassword("geheim'42");
    EXPECT_NE(settings.Read("Kalmor", "LoginPassword"), stored);
    EXPECT_EQ(settings.LoginPassword(), "geheim'42");

    // An empty password is stored as an empty entry, not as an encrypted empty text.
    settings.SetLoginPassword("");
    EXPECT_EQ(settings.Read("Kalmor", "LoginPassword"), "");
    EXPECT_EQ(settings.LoginPassword(), "");
}

TEST(UserSettings, APasswordThatCannotBeDecryptedCountsAsNone) {
    TestDir dir;
    TUserSettings settings(dir.Path());
    settings.SetLoginPassword("geheim");
    const std::string stored = settings.Read("Kalmor", "LoginPassword");
    // Entry and key are kept, so the later steps can put back one half and damage the other.
    const std::string key = TestDir::Read(settings.KeyFileName());

    std::string changed = stored;
    // Picks whichever of the two letters is not there already, so the text surely changes while
    // its length stays.
    changed[changed.size() - 3] = changed[changed.size() - 3] == 'A' ? 'B' : 'A';
    // In turn an altered cipher text, a text without the prefix, the prefix alone, and the prefix
    // with unusable content.
    for (const std::string& value : {changed, std::string("geheim"), std::string("sb1:"), std::string("sb1:!!")}) {
        SCOPED_TRACE(value);
        settings.Write("Kalmor", "LoginPassword", value);
        EXPECT_EQ(settings.LoginPassword(), "");
    }

    // Another key, a key others may read, a damaged key.
    settings.Write("Kalmor", "LoginPassword", stored);
    // The old key file has to go first, since copy_file fails when the target exists.
    std::filesystem::remove(settings.KeyFileName());
    TestDir other;
    // Setting any password makes the key file of that folder.
    TUserSettings(other.Path()).SetLoginPassword("x");
    std::filesystem::copy_file(TUserSettings(other.Path()).KeyFileName(), settings.KeyFileName());
    EXPECT_EQ(settings.LoginPassword(), "");

    std::filesystem::remove(settings.KeyFileName());
    dir.Write("login.key", key);
    // The key is the right one again, and only its mode is wrong. Reading then gives no password,
    // while setting one raises an error.
    chmod(settings.KeyFileName().c_str(), 0644);
    EXPECT_EQ(settings.LoginPassword(), "");
    EXPECT_NE(MessageOf<EUserSettings>([&] { settings.SetLoginPassword("neu"); }), "(no error)");
    chmod(settings.KeyFileName().c_str(), 0600);
    // The old password is back, so the refused call replaced neither the key nor the entry.
    EXPECT_EQ(settings.LoginPassword(), "geheim");

    // One byte short of the 32 that a key has.
    dir.Write("login.key", key.substr(0, 31));
    EXPECT_EQ(settings.LoginPassword(), "");
}
