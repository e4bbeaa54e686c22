// The conversion dialog's decisions: the options preset by the target, the
// passwords put into the requests and checked against the stored ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/DbConversion.h"
#include "base/Exception.h"
#include "testing/base/Messages.h"

namespace kalmor {
namespace {

using Lines = std::vector<std::string>;

// Every option is false beforehand, so a true in a row can only come from PresetForTarget. A false
// does not tell whether the preset cleared the option or left it alone. The rows also show that
// names and values are compared without regard to case or blanks around the equals sign, and that
// a target with neither Driver nor Provider is preset only if it is empty or has a ServerName.
TEST(DbConversion, PresetByTheTarget) {
    const TDbConvertOptions asBefore{false, false, false, false, false};
    struct Case {
        Lines target;
        bool inPlace, createTables, copyData, useSql, ibo;
    } cases[] = {
        {{}, true, true, true, true, true},
        {{"ServerName=/data/kalmor.fdb", "User_Name=SYSDBA"}, true, true, true, true, true},
        {{"Driver=INTRBASE", "ServerName=x"}, true, true, true, true, true},
        {{"driver = intrbase"}, true, true, true, true, true},
        {{"Driver=MSSQL", "ServerName=srv"}, false, true, true, true, false},
        {{"Provider=SQLOLEDB.1", "Data Source=srv"}, false, true, true, true, false},
        {{"Provider=sqloledb"}, false, true, true, true, false},
        // Neither: the options stay as they were.
        {{"Driver=ORACLE"}, false, false, false, false, false},
        {{"Alias=KALMOR"}, false, false, false, false, false},
        {{"Provider=MSDASQL"}, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        const TDbConvertOptions o = PresetForTarget(c.target, asBefore);
        // The first line labels the case in a failure; an empty target has none, and front() on an
        // empty vector is undefined.
        const std::string at = c.target.empty() ? "(empty)" : c.target.front();
        EXPECT_EQ(o.InPlace, c.inPlace) << at;
        EXPECT_EQ(o.CreateTables, c.createTables) << at;
        EXPECT_EQ(o.CopyData, c.copyData) << at;
        EXPECT_EQ(o.UseSQL, c.useSql) << at;
        EXPECT_EQ(o.UseIBO, c.ibo) << at;
    }
}

// Names are found in either case and the value comes back trimmed. A missing name gives an empty
// text, so a caller cannot tell it from a line without a value.
TEST(DbConversion, ParameterValues) {
    Lines params{"ServerName=a.fdb", "password = xyz ", "User_Name=SYSDBA"};
    EXPECT_EQ(ParamValue(params, "Password"), "xyz");
    EXPECT_EQ(ParamValue(params, "Missing"), "");
    // The line is replaced where it stands and takes over the caller's spelling of the name:
    // "password = xyz " at index 1 becomes "PASSWORD=new" at index 1.
    SetParamValue(params, "PASSWORD", "new");
    EXPECT_EQ(params, (Lines{"ServerName=a.fdb", "PASSWORD=new", "User_Name=SYSDBA"}));
    // Setting an empty value removes the whole line instead of leaving "PASSWORD=" behind; a name
    // that is not yet there is appended at the end.
    SetParamValue(params, "Password", "");
    EXPECT_EQ(params, (Lines{"ServerName=a.fdb", "User_Name=SYSDBA"}));
    SetParamValue(params, "PlainPassword", "p");
    EXPECT_EQ(params.back(), "PlainPassword=p");
}

// The stored password of these parameters is "Stored=<plain>": what the
// program's service unscrambles, here in the open.
class Passwords : public ::testing::Test {
protected:
    // The service is set for the whole process and its lambda captures this fixture, so each test
    // installs its own before it calls PreparePasswords.
    void SetUp() override {
        TDbConversionService service;
        // Keeps every parameter list it is asked about, so that a test can count the comparisons.
        // A missing line reads as empty text, so without "Stored=" only an empty plain password
        // matches.
        service.PasswordMatches = [this](const Lines& params) {
            checked.push_back(params);
            const std::string stored = ParamValue(params, "Stored");
            return stored == ParamValue(params, "PlainPassword");
        };
        service.Run = [](const TDbConvertRequest&) {};
        SetDbConversionService(std::move(service));
    }

    // Starts from a fresh request and an empty list of checks, so counts and parameters belong to
    // the latest call alone. The result is the refusal text, or empty when both passwords pass.
    std::string Prepare(Lines source, Lines target, const std::string& sourcePassword,
                        const std::string& targetPassword) {
        request = TDbConvertRequest();
        request.SourceParams = std::move(source);
        request.TargetParams = std::move(target);
        checked.clear();
        return PreparePasswords(request, sourcePassword, targetPassword);
    }

    TDbConvertRequest request;
    std::vector<Lines> checked;
};

// Only the target box is typed, with blanks around it: "  geheim " is trimmed and also goes into
// the source, whose own box is empty.
TEST_F(Passwords, ATypedPasswordServesTheOtherBoxTooAndTheStoredOneGoes) {
    EXPECT_EQ(Prepare({"ServerName=a.fdb", "Stored=geheim", "Password=XXXX"},
                      {"ServerName=b.fdb", "Stored=geheim"}, "", "  geheim "),
              "");
    EXPECT_EQ(ParamValue(request.SourceParams, "PlainPassword"), "geheim");
    EXPECT_EQ(ParamValue(request.TargetParams, "PlainPassword"), "geheim");
    // The line "Password=XXXX" is gone, so the request carries only the typed password.
    EXPECT_EQ(ParamValue(request.SourceParams, "Password"), "");
    EXPECT_EQ(checked.size(), 2u);
    // Each box its own password when both are typed.
    EXPECT_EQ(Prepare({"ServerName=a.fdb", "Stored=eins"}, {"ServerName=b.fdb", "Stored=zwei"}, "eins", "zwei"), "");
    EXPECT_EQ(ParamValue(request.SourceParams, "PlainPassword"), "eins");
    EXPECT_EQ(ParamValue(request.TargetParams, "PlainPassword"), "zwei");
}

TEST_F(Passwords, WrongPasswordsAreRefusedNamingTheDatabase) {
    EXPECT_EQ(Prepare({"ServerName=a.fdb", "Stored=eins"}, {"ServerName=b.fdb", "Stored=zwei"}, "zwei", "zwei"),
              "Falsches Passwort für die Quelldatenbank");
    EXPECT_EQ(Prepare({"ServerName=a.fdb", "Stored=eins"}, {"ServerName=b.fdb", "Stored=zwei"}, "eins", "eins"),
              "Falsches Passwort für die Zieldatenbank");
    // Without a stored password only empty boxes pass.
    EXPECT_EQ(Prepare({"ServerName=a.fdb", "User=x"}, {"ServerName=b.fdb", "User=x"}, "", ""), "");
    // The password typed for the target also serves the empty source box. The source is checked
    // first and stores nothing, so "typed" fails there and the message names the source, not the
    // target.
    EXPECT_EQ(Prepare({"ServerName=a.fdb", "User=x"}, {"ServerName=b.fdb", "User=x"}, "", "typed"),
              "Falsches Passwort für die Quelldatenbank");
}

TEST_F(Passwords, ABoxOfOneLineIsCheckedAnEmptyOneIsNot) {
    // One line names a database as well as several: its password is checked,
    // also when no password is typed.
    EXPECT_EQ(Prepare({"Stored=geheim"}, {}, "", ""), "Falsches Passwort für die Quelldatenbank");
    EXPECT_EQ(Prepare({"ServerName=a.fdb"}, {"Stored=geheim"}, "", ""), "Falsches Passwort für die Zieldatenbank");
    EXPECT_EQ(Prepare({"ServerName=a.fdb"}, {}, "typed", ""), "Falsches Passwort für die Quelldatenbank");
    // The source passes with "x"; the same password then goes to the target, which has no stored
    // one and is refused.
    EXPECT_EQ(Prepare({"ServerName=a.fdb", "Stored=x"}, {"ServerName=b.fdb"}, "x", ""),
              "Falsches Passwort für die Zieldatenbank");
    // An empty box is not compared, though the typed password goes into it.
    EXPECT_EQ(Prepare({"ServerName=a.fdb", "Stored=x"}, {}, "x", ""), "");
    // Only the source was compared.
    EXPECT_EQ(checked.size(), 1u);
    EXPECT_EQ(request.TargetParams, (Lines{"PlainPassword=x"}));
    // A line of blanks counts as an empty box, so with both boxes empty the service is not asked
    // at all.
    EXPECT_EQ(Prepare({}, {"   "}, "x", ""), "");
    EXPECT_TRUE(checked.empty());
}

// Needs a process without a conversion service. Googletest runs the tests of one suite together,
// and this suite is registered before Passwords, whose SetUp installs one.
TEST(DbConversion, WithoutAConverterStartSaysSo) {
    TDbConvertRequest request;
    EXPECT_EQ(test::MessageOf<Exception>([&] { PreparePasswords(request, "", ""); }),
              "Der Datenbank Converter ist in diesem Programm nicht enthalten.");
}

}  // namespace
}  // namespace kalmor
