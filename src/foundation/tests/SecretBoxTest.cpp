// Secrets sealed under the installation key: what a sealed text reveals, what
// opens it, and the key files that are refused.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/SecretBox.h"
#include "testing/base/Messages.h"
#include "testing/foundation/ScopedEnv.h"
#include "testing/foundation/ScopedSecretKey.h"

namespace kalmor::test {
namespace {

TEST(SecretBox, ASealedSecretOpensOnlyUnchangedAndUnderItsKey) {
    ScopedSecretKey key;
    // The sizes run from nothing to 146 bytes. In the last one the length 3 covers the two UTF-8
    // bytes of "ä" and the zero byte, so a secret is shown to keep a zero at its end.
    for (const std::string& clear : {std::string(), std::string("geheim-123"), std::string(146, 'x'), std::string("ä\0b", 3)}) {
        SCOPED_TRACE(clear.size());
        const std::string sealed = SealWithInstallationKey(clear);
        EXPECT_EQ(sealed.size(), SealedSecretLength(clear.size()));
        EXPECT_EQ(OpenWithInstallationKey(sealed), clear);
        // A fresh nonce each time: the same secret never gives the same text.
        EXPECT_NE(SealWithInstallationKey(clear), sealed);
        // An empty text is found at position 0 of any string, so only secrets long enough for a
        // four-character sample are searched for.
        if (clear.size() > 3) {
            EXPECT_EQ(sealed.find(clear.substr(0, 4)), std::string::npos);
        }
    }
    const std::string sealed = SealWithInstallationKey("geheim-123");
    // One message serves every failed opening. It names the key file but leaves open whether the
    // text or the key is the wrong one.
    const std::string opening = "Der geschützte Wert kann mit dem Schlüssel der Installation (" + key.File() +
                                ") nicht geöffnet werden: er wurde verändert oder mit einem anderen Schlüssel geschützt.";
    // Every changed character of the text, a shortened text, no Base64 at all.
    for (size_t i = 0; i < sealed.size(); ++i) {
        std::string changed = sealed;
        // An "A" becomes "B" and anything else becomes "A", so the character differs from the
        // original at every position.
        changed[i] = changed[i] == 'A' ? 'B' : 'A';
        EXPECT_EQ(MessageOf<ESecretKeyError>([&] { OpenWithInstallationKey(changed); }), opening) << i;
    }
    for (const std::string& broken : {sealed.substr(0, 50), std::string("geheim-123"), std::string()})
        EXPECT_EQ(MessageOf<ESecretKeyError>([&] { OpenWithInstallationKey(broken); }), opening) << broken;
    // The text is intact now and only the key is another; the error must read the same as for a
    // changed text.
    key.Renew();
    EXPECT_EQ(MessageOf<ESecretKeyError>([&] { OpenWithInstallationKey(sealed); }), opening);
}

TEST(SecretBox, AKeyFileThatIsMissingDamagedOrReadableByAllIsRefused) {
    ScopedSecretKey key;
    const std::string prefix = "Der Schlüssel der Installation (" + key.File() + ") kann nicht verwendet werden: ";
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas capture nothing and get the path as
        // argument.
        void (*spoil)(const std::string& file);
        std::string reason;
    };
    const Case cases[] = {
        {"missing", [](const std::string& f) { std::filesystem::remove(f); }, "No such file or directory"},
        {"a folder",
         [](const std::string& f) {
             std::filesystem::remove(f);
             std::filesystem::create_directory(f);
             ::chmod(f.c_str(), 0);
         },
         "die Datei enthält keinen Schlüssel von 32 Bytes"},
        {"short", [](const std::string& f) { std::ofstream(f, std::ios::trunc) << "kurz"; }, "die Datei enthält keinen Schlüssel von 32 Bytes"},
        {"empty", [](const std::string& f) { std::ofstream(f, std::ios::trunc); }, "die Datei enthält keinen Schlüssel von 32 Bytes"},
        {"readable by all", [](const std::string& f) { ::chmod(f.c_str(), 0644); }, "die Datei ist für alle Benutzer lesbar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        // The round before may have left a folder in place of the file, which remove_all deletes
        // too. The error code keeps a failed removal from throwing.
        std::filesystem::remove_all(key.File(), ignored);
        key.Renew();
        // Sealed while the key is still good, so the later refusal to open can come only from the
        // key file. It also shows that the file is looked at again after a successful use.
        const std::string sealed = SealWithInstallationKey("geheim-123");
        c.spoil(key.File());
        // The unary plus turns both lambdas into function pointers of one type, which the list
        // needs. Sealing and opening must refuse with the same text.
        for (auto use : {+[](const std::string&) { SealWithInstallationKey("geheim-123"); },
                         +[](const std::string& s) { OpenWithInstallationKey(s); }})
            EXPECT_EQ(MessageOf<ESecretKeyError>([&] { use(sealed); }), prefix + c.reason + ".");
        // Gives the folder case its access rights back so that it can be removed; for the missing
        // file the error is ignored.
        std::filesystem::permissions(key.File(), std::filesystem::perms::owner_all, ignored);
    }
}

TEST(SecretBox, TheKeyFileIsTheInstallationsUnlessTheEnvironmentNamesAnother) {
    {
        ScopedEnv unset("KALMOR_SECRET_KEY_FILE", std::nullopt);
        EXPECT_EQ(InstallationKeyFile(), "/etc/kalmor/secret.key");
    }
    {
        // A variable that is set but empty counts as not set.
        ScopedEnv empty("KALMOR_SECRET_KEY_FILE", "");
        EXPECT_EQ(InstallationKeyFile(), "/etc/kalmor/secret.key");
    }
    ScopedSecretKey key;
    EXPECT_EQ(InstallationKeyFile(), key.File());
}

}  // namespace
}  // namespace kalmor::test
