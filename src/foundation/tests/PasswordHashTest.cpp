/*
 * Checks scrypt password hashing at two levels. ScryptDerive is compared with known keys, and
 * TPasswordHashHelper is tested on the stored text "$tag$parameters$salt$key" built around such a
 * key. HashPassword writes that text with a new salt, IsPasswordHash judges its form, and
 * CheckPassword derives the key again with the parameters and salt found in it. The last test also
 * reads the log, since a stored text that cannot be read must give false and one error entry.
 */
#include <gtest/gtest.h>

#include <regex>

#include "foundation/PasswordHashHelper.h"
#include "foundation/xonLoggerU.h"
#include "testing/foundation/TestDir.h"

using namespace kalmor;

namespace {
// Writes two digits per byte, high half first: 0xfd becomes "fd".
std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Collects the error events of the log.
struct LogCapture {
    std::vector<LogEvent> events;
    // The appender writes into events through this, so "capture" has to be removed before the
    // object goes out of scope.
    LogCapture() {
        InitLogging(false);
        AddLogEventAppender("capture", [this](const LogEvent& e) { events.push_back(e); });
    }
};
}  // namespace

TEST(PasswordHash, Rfc7914TestVectors) {
    struct Case {
        const char* password;
        const char* salt;
        // n is the scrypt cost, r the block size and p the parallelization. Working memory grows
        // with 128 * n * r, so the last case needs 16 MiB.
        uint64_t n;
        uint32_t r, p;
        const char* key;
    };
    const Case cases[] = {
        {"", "", 16, 1, 1,
         "77d6576238657b203b19ca42c18a0497f16b4844e3074ae8dfdffa3fede21442"
         "fcd0069ded0948f8326a753a0fc81f17e8d3e0fb2e0d3628cf35e20c38d18906"},
        {"password", "NaCl", 1024, 8, 16,
         "fdbabe1c9d3472007856e7190d01e9fe7c6ad7cbc8237830e77376634b373162"
         "2eaf30d92e22a3886ff109279d9830dac727afb94a83ee6d8360cbdfa2cc0640"},
        {"pleaseletmein", "SodiumChloride", 16384, 8, 1,
         "7023bdcb3afd7348461c06cd81fd38ebfda8fbba904f8e3ea9b543f6545da1f2"
         "d5432955613f0fcf62d49705242a9af9e61e85dc0d651e40dfcf017b45575887"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(ScryptDerive(c.password, Bytes(c.salt), c.n, c.r, c.p, 64)), c.key) << c.password;
    // Scrypt requires a power of two as cost; 1000 lies between 512 and 1024 and is refused.
    EXPECT_THROW(ScryptDerive("x", Bytes("s"), 1000, 8, 1, 64), EScryptError);
}

TEST(PasswordHash, HashLayoutSaltsAndChecks) {
    const std::string password = "Grüezi mitenand €";
    std::string first = TPasswordHashHelper::HashPassword(password);
    std::string second = TPasswordHashHelper::HashPassword(password);
    const std::regex layout(R"(\$s1\$081001\$[A-Za-z0-9+/]{22}==\$[A-Za-z0-9+/]{86}==)");
    EXPECT_TRUE(std::regex_match(first, layout)) << first;
    // "$s1$081001$" has 11 characters, the 16 salt bytes take 24 in Base64 with padding, a "$"
    // follows, and the 64 key bytes take 88: 124 in all.
    EXPECT_EQ(first.size(), 11u + 24u + 1u + 88u);
    EXPECT_NE(first, second);
    // The salt text starts at offset 11. It must differ between two hashes of one password, and
    // that is what makes the keys differ.
    EXPECT_NE(first.substr(11, 24), second.substr(11, 24));
    for (const std::string& hash : {first, second}) {
        EXPECT_TRUE(TPasswordHashHelper::IsPasswordHash(hash));
        EXPECT_TRUE(TPasswordHashHelper::CheckPassword(password, hash));
        EXPECT_FALSE(TPasswordHashHelper::CheckPassword("Grüezi mitenand", hash));
        EXPECT_FALSE(TPasswordHashHelper::CheckPassword("", hash));
    }
    // The tag in upper case and the older tag are read as well.
    std::string upper = "$S1" + first.substr(3);
    // substr(3) keeps everything from the "$" after the tag, so parameters, salt and key stay as
    // they were and only the reading of the tag is tried.
    std::string older = "$s0" + first.substr(3);
    EXPECT_TRUE(TPasswordHashHelper::CheckPassword(password, upper));
    EXPECT_TRUE(TPasswordHashHelper::CheckPassword(password, older));
}

TEST(PasswordHash, TheBytesOfAPasswordAreItsUtf8Text) {
    // A hash made with other parameters is checked with the stored ones.
    std::vector<uint8_t> salt(16, 7);
    std::vector<uint8_t> key = ScryptDerive("Zürich", salt, 16, 1, 1, 64);
    // Base64 of sixteen bytes of 7 and of the key, built by hand here.
    auto b64 = [](const std::vector<uint8_t>& in) {
        static const char t[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        // Each group of three bytes becomes four characters of six bits: 7, 7, 7 gives "BwcH".
        // Missing bytes at the end count as zero and show as "=", so the 16 salt bytes end in
        // "==".
        for (size_t i = 0; i < in.size(); i += 3) {
            uint32_t v = in[i] << 16 | (i + 1 < in.size() ? in[i + 1] << 8 : 0) | (i + 2 < in.size() ? in[i + 2] : 0);
            out.push_back(t[v >> 18 & 63]);
            out.push_back(t[v >> 12 & 63]);
            out.push_back(i + 1 < in.size() ? t[v >> 6 & 63] : '=');
            out.push_back(i + 2 < in.size() ? t[v & 63] : '=');
        }
        return out;
    };
    // The first pair of digits is the power of two of the cost: 04 stands for 16, followed by
    // block size 1 and parallelization 1, just as in the ScryptDerive call above.
    std::string hash = "$s1$040101$" + b64(salt) + "$" + b64(key);
    EXPECT_TRUE(TPasswordHashHelper::CheckPassword("Z\xC3\xBCrich", hash));
    EXPECT_FALSE(TPasswordHashHelper::CheckPassword("Z\xFCrich", hash));  // Latin-1 bytes are another password
}

TEST(PasswordHash, TextsThatAreNoHash) {
    const char* notHashes[] = {"", "geheim", "$s1$081001$abc", "$7$C6..../....$x$y", "s1$081001$a$b$c"};
    for (const char* text : notHashes) EXPECT_FALSE(TPasswordHashHelper::IsPasswordHash(text)) << text;
    try {
        // An unknown tag of this form raises instead of answering false, and the message quotes
        // the tag without its dollar signs. FAIL is reached only if nothing was thrown.
        TPasswordHashHelper::IsPasswordHash("$2a$10$abcdefghijklmnopqrstuv$x");
        FAIL();
    } catch (const EScryptError& e) {
        EXPECT_EQ(e.Message(), "Unknown scrypt hash format \"2a\"");
    }
    // With a known tag, parameters that are not digits are answered with false, not with an
    // exception.
    EXPECT_FALSE(TPasswordHashHelper::IsPasswordHash("$s1$zz1001$AAAA$AAAA"));
    EXPECT_FALSE(TPasswordHashHelper::IsPasswordHash("$s1$001001$AAAA$AAAA"));  // cost 0
}

TEST(PasswordHash, AnUnreadableStoredTextAnswersFalseAndLogsOneErrorWithoutIt) {
    kalmor::test::TestDir dir;
    // Also a hash with an empty salt or key part, which the reader never
    // hands to the decoder.
    const std::string stored[] = {"", "$Geheimes$Passwort$im$Klartext", "$s1$081001$!!!!$????",
                                  "$S0$040101$$AAAA", "$s1$040101$AAAA$"};
    for (const std::string& text : stored) {
        // A new capture in each round starts with no events, so the count below belongs to this
        // text alone.
        LogCapture log;
        // Unlike IsPasswordHash, CheckPassword must not raise for an unknown tag such as
        // "Geheimes"; the caller just gets false.
        EXPECT_FALSE(TPasswordHashHelper::CheckPassword("Passwort", text)) << text;
        ASSERT_EQ(log.events.size(), 1u) << text;
        const LogEvent& e = log.events[0];
        EXPECT_EQ(e.Level, "ERROR");
        EXPECT_EQ(e.Category, "kalmor.qzbAuthenticationService");
        EXPECT_EQ(e.Message.rfind("Error while validating password\n", 0), 0u) << e.Message;
        // Neither the stored text nor the entered password may reach the log. "Passwort" covers
        // both, being the password tried here and also a part of the second stored text.
        EXPECT_EQ(e.Message.find("Geheim"), std::string::npos) << e.Message;
        EXPECT_EQ(e.Message.find("Passwort"), std::string::npos) << e.Message;
        EXPECT_EQ(e.Message.find("!!!!"), std::string::npos) << e.Message;
        RemoveLogEventAppender("capture");
    }
}
