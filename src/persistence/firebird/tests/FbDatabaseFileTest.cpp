// Firebird database files: creation, the connection character set, column
// kinds, sibling files, copies, the in-use test, the write probe, and two
// processes sharing one embedded database.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "testing/persistence/FbTestSupport.h"
#include "base/Text.h"
#include "foundation/TranslationManager.h"

namespace kalmor {
namespace {

using fbtest::Access;

// GoogleTest builds the fixture anew for each test, so files in dir_ are not carried from one test
// to the next.
class FbFileTest : public ::testing::Test {
protected:
    void SetUp() override { InstallFIBInterfaces(); }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
    fbtest::TempDir dir_;
};

TEST_F(FbFileTest, ANewDatabaseHasDialect1PageSize8192AndWin1252) {
    auto db = fbtest::CreateAndOpen(Access::Embedded, dir_.File("new.fdb"));
    EXPECT_EQ(fbtest::Column(*db, "SELECT MON$PAGE_SIZE FROM MON$DATABASE").at(0).AsInteger(), 8192);
    EXPECT_EQ(fbtest::Column(*db, "SELECT MON$SQL_DIALECT FROM MON$DATABASE").at(0).AsInteger(), 1);
    // System name columns are CHAR and come back padded with blanks, hence the trim.
    EXPECT_EQ(text::Trim(fbtest::Column(*db, "SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE").at(0).AsString()), "WIN1252");
    EXPECT_EQ(db->GetFbDatabase().GetConnectCharset(), "WIN1252");
    // FAIL inside the try block covers the case that no exception comes; without it a missing
    // error would pass unnoticed.
    try {
        db->CreateDatabase();
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "CreateDatabase not allowed on connected Database component");
    }
}

TEST_F(FbFileTest, TheConnectionTakesTheCharacterSetOfTheDatabase) {
    const std::string file = dir_.File("utf8.fdb");
    {
        // The lower-level class is used because it lets the test choose the character set. The
        // block ends its life before the connection under test opens the file.
        fb::TFbDatabase raw;
        raw.SetDatabaseName(file);
        raw.SetUserName("SYSDBA");
        raw.DBParams() = {{"PAGE_SIZE", "8192"}, {"DEFAULT CHARACTER SET", "UTF8"}};
        raw.CreateDatabase();
    }
    auto db = fbtest::Connection(Access::Embedded, file);
    db->Open();
    EXPECT_EQ(db->GetFbDatabase().GetConnectCharset(), "UTF8");
    // Asks the server rather than the client object: 4 is the id of UTF8, as in BytesPerCharacter.
    EXPECT_EQ(fbtest::Column(*db, "SELECT MON$CHARACTER_SET_ID FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")
                  .at(0).AsInteger(), 4);
    fbtest::Exec(*db, {"CREATE TABLE T (S VARCHAR(20))"});
    // Mixes characters of one, two and three bytes in UTF-8, so a wrong length or a second
    // conversion would show in the value read back.
    const std::string text = "漢字 Grüße ✓";
    fbtest::OwnQuery q(*db);
    q->GetSQL() = {"INSERT INTO T (S) VALUES (?)"};
    q->GetParam(0)->SetAsString(text);
    q->ExecSQL();
    EXPECT_EQ(fbtest::Column(*db, "SELECT S FROM T").at(0).AsString(), text);
    IKernTable* t = db->CreateTable();
    t->SetTableName("T");
    t->Open();
    EXPECT_EQ(t->GetFieldDefs().Items(0).DataType, TFieldType::ftWideString) << "a multi-byte column";
    // The size counts characters: 20, although the column may take up to 80 bytes.
    EXPECT_EQ(t->GetFieldDefs().Items(0).Size, 20);
    ReleaseTable(t);

    // A WIN1252 database refuses what it cannot hold instead of storing "?".
    auto win = fbtest::CreateAndOpen(Access::Embedded, dir_.File("win.fdb"));
    fbtest::Exec(*win, {"CREATE TABLE T (S VARCHAR(20))"});
    fbtest::OwnQuery w(*win);
    w->GetSQL() = {"INSERT INTO T (S) VALUES (?)"};
    w->GetParam(0)->SetAsString("漢字");
    // WIN1252 has no code for these characters, so the converter stops in ToConnection while the
    // input message is being built, before the insert reaches the server.
    EXPECT_THROW(w->ExecSQL(), EDatabaseError);
    EXPECT_TRUE(fbtest::Column(*win, "SELECT S FROM T").empty());
}

TEST_F(FbFileTest, TableColumnsGetTheirFieldKinds) {
    auto db = fbtest::CreateAndOpen(Access::Embedded, dir_.File("kinds.fdb"));
    fbtest::Exec(*db, {"CREATE TABLE K (V VARCHAR(30) NOT NULL, C CHAR(5), D DOUBLE PRECISION, F FLOAT, "
                       "SI SMALLINT, I INTEGER, NI NUMERIC(4,1), TS TIMESTAMP, MEMO BLOB SUB_TYPE 1, "
                       "BIN BLOB SUB_TYPE 0, BO BOOLEAN, U VARCHAR(10) CHARACTER SET UTF8)"});
    IKernTable* t = db->CreateTable();
    t->SetTableName("K");
    t->Open();
    struct Kind {
        const char* Name;
        TFieldType Type;
        int32_t Size;
        bool Required;
    };
    // One row per column in the order of the CREATE TABLE. NUMERIC(4,1) is expected as a float
    // because of its decimal place. U is a plain string of 10 despite its UTF8 column, since this
    // connection uses WIN1252; the same kind of column over a UTF8 connection is a wide string in
    // the test above.
    const std::vector<Kind> expected = {
        {"V", TFieldType::ftString, 30, true},      {"C", TFieldType::ftString, 5, false},
        {"D", TFieldType::ftFloat, 0, false},       {"F", TFieldType::ftFloat, 0, false},
        {"SI", TFieldType::ftSmallint, 0, false},   {"I", TFieldType::ftInteger, 0, false},
        {"NI", TFieldType::ftFloat, 0, false},      {"TS", TFieldType::ftDateTime, 0, false},
        {"MEMO", TFieldType::ftMemo, 8, false},     {"BIN", TFieldType::ftBlob, 8, false},
        {"BO", TFieldType::ftBoolean, 0, false},
        {"U", TFieldType::ftString, 10, false},
    };
    const TKernFieldDefs& defs = t->GetFieldDefs();
    // An assertion that ends the test, because the loop below would otherwise index past the
    // expected rows.
    ASSERT_EQ(defs.Count(), static_cast<int32_t>(expected.size()));
    for (int32_t i = 0; i < defs.Count(); ++i) {
        const Kind& k = expected[static_cast<size_t>(i)];
        SCOPED_TRACE(k.Name);
        EXPECT_EQ(defs.Items(i).Name, k.Name);
        EXPECT_EQ(defs.Items(i).FieldNo, i + 1);
        // Comparing the names instead of the enum values makes a failure readable.
        EXPECT_STREQ(FieldTypeName(defs.Items(i).DataType), FieldTypeName(k.Type));
        EXPECT_EQ(defs.Items(i).Size, k.Size);
        EXPECT_EQ(defs.Items(i).Required, k.Required);
    }
    ReleaseTable(t);
}

TEST_F(FbFileTest, SiblingFilesAndBaseNames) {
    auto db = fbtest::CreateAndOpen(Access::Embedded, dir_.File("main.fdb"));
    // Copying needs a closed component, which the next test checks.
    db->Close();
    EXPECT_FALSE(db->DatabaseFileExists(""));
    EXPECT_FALSE(db->DatabaseFileExists("copy"));
    // A base name stands for a sibling file: "copy" becomes copy.fdb in the folder of main.fdb.
    db->CopyDatabaseTo("copy");
    EXPECT_TRUE(db->DatabaseFileExists("copy"));
    EXPECT_TRUE(Exists(dir_.File("copy.fdb")));
    db->DeleteDatabase("copy");
    EXPECT_FALSE(Exists(dir_.File("copy.fdb")));
    // Deleting a database that does not exist counts as done, not as an error.
    EXPECT_NO_THROW(db->DeleteDatabase("missing"));
    EXPECT_EQ(db->GetDatabaseBaseName(), "main");

    // Only the name is handled here and nothing is opened. The new base name replaces "kalmor"
    // alone; server, port, folder and extension stay.
    TKernFIBDatabase remote("server1/3051:/srv/data/kalmor.fdb");
    remote.SetDatabaseBaseName("kalmor_old");
    EXPECT_EQ(remote.GetDatabaseName(), "server1/3051:/srv/data/kalmor_old.fdb");
    EXPECT_EQ(remote.GetDatabaseBaseName(), "kalmor_old");
}

TEST_F(FbFileTest, CopyRefusesAConnectedDatabaseAnotherUserAndAnExistingTarget) {
    auto db = fbtest::CreateAndOpen(Access::Embedded, dir_.File("src.fdb"));
    fbtest::Exec(*db, {"CREATE TABLE T (I INTEGER)", "INSERT INTO T VALUES (7)"});
    try {
        db->CopyDatabaseTo("dst");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "CopyDatabaseTo not allowed on connected Database component");
    }
    db->Close();
    {
        // A second connection from the same process is enough to count as another user.
        auto otherUser = fbtest::Connection(Access::Embedded, dir_.File("src.fdb"));
        otherUser->Open();
        EXPECT_TRUE(db->IsInUse());
        // The in-use test was asked of a closed component and must leave it closed, as must the
        // refused copy below.
        EXPECT_FALSE(db->GetConnected());
        try {
            db->CopyDatabaseTo("dst");
            FAIL() << "no error";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Cannot copy database because it is in use by other users");
        }
        // The refusal must come before anything is written, or a partial file would block the next
        // attempt as an existing target.
        EXPECT_FALSE(Exists(dir_.File("dst.fdb")));
        EXPECT_FALSE(db->GetConnected());
    }
    // The other connection ended with the block above, so the same component may copy now without
    // being set up again.
    EXPECT_FALSE(db->IsInUse());
    db->CopyDatabaseTo("dst");
    auto copy = fbtest::Connection(Access::Embedded, dir_.File("dst.fdb"));
    copy->Open();
    // Reading the row back through the copy shows that the data came along and not just a file
    // that opens.
    EXPECT_EQ(fbtest::Column(*copy, "SELECT I FROM T").at(0).AsInteger(), 7);
    try {
        db->CopyDatabaseTo("dst");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.what(), "CopyDataBaseTo: target database file exists (" + dir_.File("dst.fdb") + ")");
    }
}

TEST_F(FbFileTest, IsInUseKeepsTheCallersConnection) {
    auto db = fbtest::CreateAndOpen(Access::Embedded, dir_.File("use.fdb"));
    // The caller's own connection does not count as use, and the answer must not close it.
    EXPECT_FALSE(db->IsInUse());
    EXPECT_TRUE(db->GetConnected());
    auto second = fbtest::Connection(Access::Embedded, dir_.File("use.fdb"));
    second->Open();
    EXPECT_TRUE(db->IsInUse());
}

TEST_F(FbFileTest, TheWriteProbeRefusesAReadOnlyFolder) {
    const std::string folder = dir_.File("ro");
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), 0555);
    const std::string refused =
        "Kein Schreibzugriff für Datenbank.\nBitte starten Sie Kalmor für die Datenbank Konvertierung als Administrator.";
    struct Case {
        std::string Name;
        int Exit;
        std::string Message;
    };
    // Of the four places only the read-only folder is refused. A plain alias without a folder and
    // a folder that does not exist both pass.
    for (const Case& c : {Case{dir_.File("x.fdb"), 0, ""}, Case{folder + "/x.fdb", 3, refused},
                          Case{"kalmoralias", 0, ""}, Case{dir_.File("missing/x.fdb"), 0, ""}}) {
        SCOPED_TRACE(c.Name);
        // The probe runs in a child process as the user nobody: root writes anywhere.
        const std::string out = dir_.File("out.txt");
        const std::string cmd = std::string(fbtest::FbTestClientProgram()) + " check-write '" + c.Name + "' > '" + out + "'";
        // The child exits with 3 and prints the error text when the probe throws. It exits with 2
        // if it cannot change to the other user, which matches no case and so fails the test.
        EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), c.Exit);
        std::ifstream in(out);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), c.Message);
    }
    EXPECT_FALSE(Exists(dir_.File("xontst"))) << "the probe file is removed";
}

// The prefix makes it visible in the message whether the text went through Translate.
class PrefixTranslation : public TTranslationMgr {
public:
    std::string Translate(const std::string& text) override { return "EN: " + text; }
    void SetLanguage(const std::string&, bool) override {}
    std::string GetLanguage(int) override { return "English"; }
    std::string GetLanguageCode() override { return "EN"; }
    void SubscribeToLanguage(TKernSubscriber*, int) override {}
};

TEST_F(FbFileTest, TheWriteProbeMessagePassesTheTranslation) {
    // A folder in the probe's place makes the probe fail for root too.
    std::filesystem::create_directory(dir_.File("xontst"));
    RegisterTranslationMgr(std::make_unique<PrefixTranslation>());
    TKernFIBDatabase db(dir_.File("x.fdb"));
    try {
        db.CheckWriteAccess();
        FAIL() << "no error";
    } catch (const Exception& e) {
        // rfind with position 0 tests for a prefix, so the rest of the message is left open.
        EXPECT_EQ(std::string(e.what()).rfind("EN: Kein Schreibzugriff für Datenbank.\n", 0), 0u) << e.what();
    }
}

// The desktop and the server program open one embedded database together.
TEST_F(FbFileTest, TwoProcessesShareOneEmbeddedDatabase) {
    const std::string file = dir_.File("shared.fdb");
    auto db = fbtest::CreateAndOpen(Access::Embedded, file);
    fbtest::Exec(*db, {"CREATE TABLE ITEMS (ID INTEGER NOT NULL PRIMARY KEY, TAG VARCHAR(20))",
                       "INSERT INTO ITEMS (ID, TAG) VALUES (1, 'parent')"});
    // The parent's connection stays open while the child inserts. Wait returns its exit code, so
    // the row is committed or the test has failed before the table is read.
    EXPECT_EQ(fbtest::Child({"embedded-insert", file, "2"}).Wait(), 0);
    EXPECT_EQ(fbtest::Column(*db, "SELECT TAG FROM ITEMS ORDER BY ID"),
              (std::vector<Variant>{Variant("parent"), Variant("child")}));
}

}  // namespace
}  // namespace kalmor
