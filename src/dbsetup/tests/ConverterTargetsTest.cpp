// The tables of the model on a new database, the converter's progress, and
// a conversion between engines: a Firebird source, a target on the tests'
// PostgreSQL server through the ODBC engine (skipped without it; run by
// scripts/test.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "business/common/dmModelU.h"
#include "dbsetup/ConvertProgress.h"
#include "dbsetup/DbConverter.h"
#include "dbsetup/ModelSchema.h"
#include "dbsetup/UpgradeManager.h"
#include "dbsetup/tests/ConverterFixture.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernPersistenceMapper.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "persistence/mapping/KernLogHandler.h"
#include "persistence/sql/SqlUtils.h"
#include "testing/base/Messages.h"
#include "testing/persistence/FbTestSupport.h"
#include "testing/persistence/odbc/OdbcTestSupport.h"

namespace kalmor::test {
namespace {

using fbtest::Access;

// The names are upper-cased and sorted because Firebird stores unquoted names in upper case and
// PostgreSQL in lower case. After this the lists of both engines compare alike, and
// std::binary_search, which needs sorted input, may be used on the result.
std::vector<std::string> Tables(IKernDataBase& db) {
    std::vector<std::string> names;
    db.AlltableNames("", false, names);
    for (auto& n : names) std::transform(n.begin(), n.end(), n.begin(), ::toupper);
    std::sort(names.begin(), names.end());
    return names;
}

// Every row of the columns, ordered by the first, each value as text.
std::vector<std::vector<std::string>> Rows(IKernDataBase& db, const std::string& table, const std::string& columns) {
    fbtest::OwnQuery q(db);
    // The sort column is the text before the first comma: "KERN_ID, NAME" gives KERN_ID. Without a
    // comma find returns npos and substr gives the whole text, so a single column works too. Rows
    // with equal values in that column come in no fixed order, so pass a unique column first.
    const std::string first = columns.substr(0, columns.find(','));
    q->GetSQL() = {"SELECT " + columns + " FROM " + table + " ORDER BY " + first};
    q->Open();
    std::vector<std::vector<std::string>> rows;
    for (; !q->Eof(); q->Next()) {
        std::vector<std::string> row;
        TKernFields& fields = q->GetFields();
        // A null becomes the text "<null>", so a null that arrives as an empty string, or the
        // reverse, shows up as a difference.
        for (int32_t i = 0; i < fields.Count(); ++i)
            row.push_back(fields.Fields(i).IsNull() ? "<null>" : fields.Fields(i).AsString());
        rows.push_back(row);
    }
    return rows;
}

// Holds the helpers for a whole conversion: Convert runs one, log_ collects its messages, and the
// blob helpers build a source and compare the target with the same generated data. The generators
// are deterministic, so expected values are computed again instead of being carried from the
// insert to the check.
class ConverterTargetsTest : public ConverterFixture {
protected:
    // Searches the lines gathered since the test began. Convert does not empty log_, so in a test
    // that converts twice a match may come from the first run.
    bool Logged(const std::string& part) const {
        return std::any_of(log_.begin(), log_.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    // Copies the data of the source into the target (the version 6.1.0 of
    // the program); with a table hook the target's tables are made afresh
    // by it.
    void Convert(const std::vector<std::string>& source, const std::vector<std::string>& target,
                 std::function<void(IKernDataBase&, bool)> createTables = {}) {
        TqorDBConverter c;
        // Read before createTables is moved from below; afterwards the state of the function is
        // unspecified. Without a hook this is false, and the rows go into tables the target must
        // already have.
        c.CreateTables = static_cast<bool>(createTables);
        c.CopyData = true;
        c.UseIBO = true;
        c.UseSQL = true;
        c.CreateModelTables = std::move(createTables);
        c.ProgramVersion = "6.1.0.0";
        c.NewVersion = "6.1.0";
        c.Steps = &steps_;
        c.SourceParams = source;
        c.TargetParams = target;
        c.OnLog = [this](const std::string& m) { log_.push_back(m); };
        // An exception from here passes through to the test, which then fails; the lines logged up
        // to that point stay in log_.
        c.Execute();
    }
    // Binary blobs of every length class, each beginning with a zero byte
    // and holding every byte value (no valid UTF-8 text), by their ids.
    static std::vector<std::pair<int32_t, std::string>> BinaryBlobs() {
        std::vector<std::pair<int32_t, std::string>> blobs;
        int32_t id = 1;
        // The ids run from 1 to 5 for the lengths 0, 1, 255, 65536 and 1048576.
        for (size_t length : {size_t{0}, size_t{1}, size_t{255}, size_t{64} << 10, size_t{1} << 20}) {
            std::string bytes(length, '\0');
            // As 131 is odd, 256 bytes in a row from a multiple of 256 take each value once: bytes
            // 0, 1 and 2 are 0, 131 and 6. Adding i / 256 shifts the next block by one, so byte
            // 256 is 1, not 0, and a block that is lost, repeated or swapped changes the result.
            // The blob of 255 bytes lacks just the value 125.
            for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 131 + i / 256) & 0xFF);
            blobs.emplace_back(id++, bytes);
        }
        return blobs;
    }
    // The binary blobs as rows of NOTIZ (KERN_ID, TEXT).
    static void InsertBinaryBlobs(IKernDataBase& db) {
        for (const auto& [id, bytes] : BinaryBlobs()) {
            fbtest::OwnQuery q(db);
            q->GetSQL() = {"INSERT INTO NOTIZ (KERN_ID, TEXT) VALUES (:ID, :TEXT)"};
            q->ParamByName("ID")->SetAsInteger(id);
            // Bound as a parameter because the bytes include zeros and quotes, which cannot stand
            // in the text of a statement.
            q->ParamByName("TEXT")->SetAsBlob(bytes);
            q->ExecSQL();
        }
    }
    // A table of blobs (KERN_ID, and the blob column) with its rows, by id.
    struct BlobTable {
        // Both names are put into the SQL text as they are, so they must be plain identifiers that
        // each engine in the test accepts.
        std::string Table, Column;
        bool Text;  // a text blob in the source, else bytes
        // Must be in ascending order of id: ExpectBlobs walks this list side by side with a query
        // ordered by KERN_ID.
        std::vector<std::pair<int32_t, std::string>> Rows;
    };
    // Pictures, documents and long texts; NOTIZ holds the binary blobs of
    // every length.
    static std::vector<BlobTable> PicturesDocumentsAndTexts() {
        // The length 16 is given because the header holds zero bytes, at which a plain C string
        // would end: 8 bytes of signature, 4 of length and the 4 letters IHDR. The start of the
        // pdf has no zero byte and needs no length.
        std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        // The product stays within 32 bits: the largest is 39999 * 7919 = 316752081. With the
        // header the picture has 40016 bytes.
        for (int i = 0; i < 40000; ++i) png += static_cast<char>((i * 7919) >> 3);
        // The length 11 takes the ten characters written and the literal's own closing zero, so
        // each piece has two zero bytes, one of them straight before the number. The whole comes
        // to 76905 bytes, more than 64 KiB.
        for (int i = 0; i < 3000; ++i) pdf += std::string("stream\n\0\x01\xFF", 11) + std::to_string(i) + "\nendstream\n";
        // Holds characters of two and three bytes, so a copy that moves the text in pieces may cut
        // one in the middle and must still join it again unchanged.
        std::string longText;
        while (longText.size() < 200000) longText += "Zeile mit Umlauten äöü ÄÖÜ, € und einem Tab\t\r\n";
        // Besides the large values there are small edge cases: a picture that is just the 16 bytes
        // of header, a document of one zero byte, and an empty text.
        return {{"NOTIZ", "TEXT", false, BinaryBlobs()},
                {"KARTE", "FOTO", false, {{1, png}, {2, png.substr(0, 16)}}},
                {"DOKUMENT", "INHALT", false, {{1, pdf}, {2, std::string(1, '\0')}}},
                {"BEMERKUNG", "TEXT", true, {{1, longText}, {2, "kurz"}, {3, ""}}}};
    }
    // Converts a Firebird source holding the tables to the target, whose
    // blob columns are made with the blob type.
    void ConvertBlobs(const std::vector<BlobTable>& tables, const std::vector<std::string>& targetParams,
                      const std::string& blobType) {
        // Used for the source and for the target, so both have the same version table.
        const std::string version = "CREATE TABLE DBVERSION (VERSION VARCHAR(20), DBVERSION VARCHAR(20), UPGRADELOCK VARCHAR(255))";
        // A test may call this more than once in the same folder, and the file of the round before
        // would be in the way of the new one. On the first call there is nothing to remove, which
        // is no error.
        std::filesystem::remove(dir_.File("source.fdb"));
        {
            // The block ends the connection before Convert opens the same file.
            auto db = fbtest::CreateAndOpen(Access::Embedded, dir_.File("source.fdb"));
            fbtest::Exec(*db, {version});
            for (const BlobTable& t : tables)
                fbtest::Exec(*db, {"CREATE TABLE " + t.Table + " (KERN_ID INTEGER NOT NULL, " + t.Column + " BLOB SUB_TYPE " +
                                   (t.Text ? "1" : "0") + ")"});
            // The source already has the version numbers that Convert sets, so the test is about
            // copying the blobs, not about the steps of older releases.
            fbtest::Exec(*db, {"INSERT INTO DBVERSION VALUES ('6.1.0.0', '6.1.0', '')"});
            // All rows go in under one transaction, which must be committed before the connection
            // closes; otherwise the converter would find the tables empty.
            db->StartTransaction();
            for (const BlobTable& t : tables)
                for (const auto& [id, bytes] : t.Rows) {
                    fbtest::OwnQuery q(*db);
                    q->GetSQL() = {"INSERT INTO " + t.Table + " (KERN_ID, " + t.Column + ") VALUES (:ID, :V)"};
                    q->ParamByName("ID")->SetAsInteger(id);
                    // The kind of parameter follows the subtype of the column: a text blob is
                    // written as text, and a binary one as raw bytes that must not pass through a
                    // character set.
                    if (t.Text)
                        q->ParamByName("V")->SetAsMemo(bytes);
                    else
                        q->ParamByName("V")->SetAsBlob(bytes);
                    q->ExecSQL();
                }
            db->Commit();
        }
        // The hook captures by reference, which is fine because Convert calls it before returning.
        // The target column ignores Text: BEMERKUNG is a text blob in the source, yet gets the
        // same blobType as the binary columns.
        Convert(Params("source"), targetParams, [&](IKernDataBase& db, bool) {
            fbtest::Exec(db, {version});
            for (const BlobTable& t : tables)
                fbtest::Exec(db, {"CREATE TABLE " + t.Table + " (KERN_ID INTEGER NOT NULL, " + t.Column + " " + blobType + ")"});
        });
    }
    // The target's blobs arrived byte for byte.
    static void ExpectBlobs(IKernDataBase& target, const std::vector<BlobTable>& tables) {
        for (const BlobTable& t : tables) {
            fbtest::OwnQuery q(target);
            q->GetSQL() = {"SELECT KERN_ID, " + t.Column + " FROM " + t.Table + " ORDER BY KERN_ID"};
            q->Open();
            for (const auto& [id, bytes] : t.Rows) {
                // Names the row in a failure, for example "NOTIZ 5: 1048576 bytes".
                SCOPED_TRACE(t.Table + " " + std::to_string(id) + ": " + std::to_string(bytes.size()) + " bytes");
                // A missing row ends this function, since there is nothing further to read; the
                // calling test goes on.
                ASSERT_FALSE(q->Eof());
                EXPECT_EQ(q->GetFields().Fields(0).AsInteger(), id);
                const std::string arrived = q->GetFields().Fields(1).AsString();
                // The sizes are compared on their own, so a cut value is reported by its length.
                // The contents go through EXPECT_TRUE, as EXPECT_EQ would print both values, up to
                // a megabyte each.
                EXPECT_EQ(arrived.size(), bytes.size());
                EXPECT_TRUE(arrived == bytes) << "the bytes differ";
                q->Next();
            }
            // Rows beyond the expected ones are a failure too, such as rows copied twice.
            EXPECT_TRUE(q->Eof());
        }
    }
    // The flag for text has no effect here, because ExpectBlobs does not read it.
    static void ExpectBinaryBlobs(IKernDataBase& target) { ExpectBlobs(target, {{"NOTIZ", "TEXT", false, BinaryBlobs()}}); }
};

TEST_F(ConverterTargetsTest, PicturesDocumentsAndLongTextsArriveByteForByteOnAFirebirdTarget) {
    // The returned connection is dropped at the end of the statement, so the converter finds an
    // empty, closed database file.
    fbtest::CreateAndOpen(Access::Embedded, dir_.File("target.fdb"));
    const std::vector<BlobTable> tables = PicturesDocumentsAndTexts();
    // Subtype 0 applies to BEMERKUNG as well: its long text goes from a text blob into a binary
    // one and must keep its bytes.
    ConvertBlobs(tables, Params("target"), "BLOB SUB_TYPE 0");
    ExpectBlobs(*Open("target"), tables);
}

// --- the tables of the model ---------------------------------------------------

TEST_F(ConverterTargetsTest, TheModelsTablesAreCreatedOnAnOpenConnectionInItsDialect) {
    // Closed at once, so that gfix can change the setting in the file and the connection opened
    // afterwards works with it.
    fbtest::CreateAndOpen(Access::Embedded, dir_.File("model.fdb")).reset();
    // Written without waiting for the disk, as the first start writes its schema.
    EXPECT_EQ(std::system(("gfix -write async " + dir_.File("model.fdb") + " -user SYSDBA").c_str()), 0);
    auto db = Open("model");
    // The process's dialect is another; it is the same again afterwards.
    SqlHelper().SetDialect(TSqlDialect::sdMsSql);
    // The dialect set just before is deliberately the wrong one for this connection: had the
    // tables been written in the process's dialect, Firebird would be given SQL Server's types.
    std::unique_ptr<TKernSystemPersistenceMapper> mapper = CreateModelTables(*db, false, BusinessModel());
    EXPECT_EQ(SqlHelper().GetDialect(), TSqlDialect::sdMsSql);
    // The dialect belongs to the whole process, so it is put back for the rest of this test and
    // for the tests after it.
    SqlHelper().SetDialect(TSqlDialect::sdFirebird);
    const std::vector<std::string> tables = Tables(*db);
    // An exact count: it fails for a table the model has and the database lacks, and also for an
    // additional one.
    EXPECT_EQ(static_cast<int32_t>(tables.size()), ModelTableCount(BusinessModel()));
    for (const char* t : {"BUSINESSCLASSESROOT", "DBVERSION", "KERN_ID", "KERN_TYPE", "ADRESSEINTRAG"})
        EXPECT_TRUE(std::binary_search(tables.begin(), tables.end(), t)) << t;
    // The new table KERN_ID has exactly one row, with the value 1. Table and column share the
    // name.
    EXPECT_EQ(fbtest::Column(*db, "SELECT KERN_ID FROM KERN_ID"), std::vector<Variant>{Variant(1)});
    // A second run on the same database replaces the model's tables.
    mapper.reset();
    // One row that has to vanish with its table, and one table outside the model that has to
    // remain.
    fbtest::Exec(*db, {"INSERT INTO BUSINESSCLASSESROOT (KERN_ID, KERN_TYPE) VALUES (5, 10)", "CREATE TABLE OWNTABLE (X INTEGER)"});
    // (a new transaction: the engine drops no table that the running one used)
    db->Close();
    db->Open();
    // The second argument is true this time, as the model's tables exist already; the first call,
    // on the empty database, passed false.
    mapper = CreateModelTables(*db, true, BusinessModel());
    EXPECT_TRUE(fbtest::Column(*db, "SELECT KERN_ID FROM BUSINESSCLASSESROOT").empty());
    // The one additional table is OWNTABLE.
    EXPECT_EQ(Tables(*db).size(), tables.size() + 1) << "a table of its own stays";
}

// --- progress ----------------------------------------------------------------

TEST(ConvertProgressTest, TheAppenderPassesTheConversionsLinesOfItsThread) {
    std::vector<std::string> events, lines;
    {
        // Two separate ways in: the first callback gets messages of the log, the second gets lines
        // of the mapping's own log handler. Both end with the appender, hence the inner block.
        TConvertProgressAppender appender([&](const std::string& m) { events.push_back(m); },
                                          [&](const std::string& l) { lines.push_back(l); });
        LogInfo("convert", "copied");
        // A category below "convert", divided by a dot, belongs to the conversion; "converter"
        // merely begins with the same letters and must not match. The debug message has the right
        // category but too low a level.
        LogWarn("convert.steps", "step");
        LogDebug("convert", "debug");
        LogInfo("converter", "other category");
        LogInfo("defaultdata", "other category");
        // Joined while the appender still exists, so the message is left out because of its thread
        // and not because it came too late.
        std::thread([] { LogInfo("convert", "other thread"); }).join();
        GlobalKernLogHandler().Log("Creating Table: X");
    }
    // The appender is gone here; neither of these two may reach the lists.
    LogInfo("convert", "after");
    GlobalKernLogHandler().Log("after");
    EXPECT_EQ(events, (std::vector<std::string>{"copied", "step"}));
    ASSERT_EQ(lines.size(), 1u);
    // Looked for as a part, so the handler may add text of its own around the message.
    EXPECT_NE(lines[0].find("Creating Table: X"), std::string::npos);
}

TEST_F(ConverterTargetsTest, TheRangeCountsTablesAndTheSourcesObjects) {
    {
        auto db = fbtest::CreateAndOpen(Access::Embedded, dir_.File("old.fdb"));
        fbtest::Exec(*db, {"CREATE TABLE BUSINESSCLASSESROOT (KERN_ID INTEGER NOT NULL, KERN_TYPE INTEGER)",
                           "CREATE TABLE DIGIT (D INTEGER)"});
        // Ten rows with the digits 0 to 9, from which the next statement builds numbers by joining
        // the table with itself.
        for (int d = 0; d < 10; ++d) fbtest::Exec(*db, {"INSERT INTO DIGIT VALUES (" + std::to_string(d) + ")"});
        // The four digits make the numbers 0 to 9999, and the condition keeps those below 2499.
        // That leaves 2499 objects with the ids 0 to 2498, one short of the count at which
        // CopyStep changes. One statement replaces thousands of inserts.
        fbtest::Exec(*db, {"INSERT INTO BUSINESSCLASSESROOT SELECT A.D * 1000 + B.D * 100 + C.D * 10 + E.D, 10 "
                           "FROM DIGIT A, DIGIT B, DIGIT C, DIGIT E WHERE A.D * 1000 + B.D * 100 + C.D * 10 + E.D < 2499"});
    }
    const int64_t n = ModelTableCount(BusinessModel());
    // Guards the figures below: with an empty model the terms in n would vanish and the cases
    // could hardly be told apart.
    ASSERT_GT(n, 100);
    struct Case {
        bool CreateTables, CopyData;
        int ExtraRows;
        int64_t CopyStep, Max;
    };
    // Creating counts 2n, copying 2n + 5, and both together their sum; with n = 150 that is 300,
    // 305 and 605. At 2500 objects CopyStep goes from 1 to 2 and the range doubles, to 610. The
    // case with the additional row must stay last, because that row remains in the database for
    // whatever follows.
    const Case cases[] = {
        {true, false, 0, 1, 2 * n},
        {false, true, 0, 1, 2 * n + 5},
        {true, true, 0, 1, 2 * n + 2 * n + 5},
        {false, true, 1, 2, (2 * n + 5) * 2},  // 2500 objects
    };
    for (const Case& c : cases) {
        // The id 9999 is free, as the filled ones end at 2498. The connection closes with the
        // statement, before the converter counts.
        if (c.ExtraRows) fbtest::Exec(*Open("old"), {"INSERT INTO BUSINESSCLASSESROOT VALUES (9999, 10)"});
        TProgressRecord progress;
        // A value that none of the cases expects, so a range that was not computed is noticed.
        progress.Max = 77;
        TqorDBConverter converter;
        converter.Progress = &progress;
        converter.CreateTables = c.CreateTables;
        converter.CopyData = c.CopyData;
        converter.SourceParams = Params("old");
        // Called directly, without Execute: the range needs just the two flags and the source, and
        // no target is given.
        converter.ComputeProgressRange();
        EXPECT_EQ(progress.Max, c.Max) << c.CreateTables << c.CopyData << c.ExtraRows;
        EXPECT_EQ(converter.CopyStep, c.CopyStep) << c.CreateTables << c.CopyData << c.ExtraRows;
    }
}

TEST_F(ConverterTargetsTest, WithoutATableHookTheModelsTablesAreCreatedAndReportedAsProgress) {
    { auto target = fbtest::CreateAndOpen(Access::Embedded, dir_.File("new.fdb")); }
    // Declared before the converter, which keeps a pointer to it, and so outlives it.
    TProgressRecord progress;
    TqorDBConverter c;
    c.CreateTables = true;
    c.UseSQL = true;
    c.Steps = &steps_;
    c.Progress = &progress;
    // There is no source and CopyData is not set: the run makes tables and copies no rows.
    // CreateModelTables stays empty, which makes the converter use the model.
    c.TargetParams = Params("new");
    c.OnLog = [this](const std::string& m) { log_.push_back(m); };
    c.Execute();
    const int64_t n = ModelTableCount(BusinessModel());
    EXPECT_EQ(static_cast<int64_t>(Tables(*Open("new")).size()), n);
    // The log gives the name as the model spells it, while Tables returns it in upper case.
    EXPECT_TRUE(Logged("Creating Table: Adresseintrag"));
    EXPECT_EQ(progress.Caption, "Datenkonvertierung");
    EXPECT_TRUE(progress.Visible);
    // The same figure as the case with tables but no data in the test of the range.
    EXPECT_EQ(progress.Max, 2 * n);
    // Every message after the range advanced the bar by one.
    const auto from = std::find(log_.begin(), log_.end(), "Tabellen erzeugen...");
    // Needed before the subtraction below: if the line were missing, the distance would be 0 and
    // the failure would point at the position instead.
    ASSERT_NE(from, log_.end());
    // The count includes the line found: if it is at index 2 of 10 lines, the position must be 8.
    EXPECT_EQ(progress.Position, log_.end() - from);
    EXPECT_EQ(progress.Text, "Die Datenkonvertierung wurde erfolgreich abgeschlossen.");
}

TEST_F(ConverterTargetsTest, ACancelWhileTheModelsTablesAreCreatedInPlaceRestoresTheBackup) {
    {
        auto db = fbtest::CreateAndOpen(Access::Embedded, dir_.File("kalmor.fdb"));
        fbtest::Exec(*db, {"CREATE TABLE DBVERSION (VERSION VARCHAR(20), DBVERSION VARCHAR(20), UPGRADELOCK VARCHAR(255))",
                           "CREATE TABLE BUSINESSCLASSESROOT (KERN_ID INTEGER NOT NULL, KERN_TYPE INTEGER)",
                           "INSERT INTO DBVERSION VALUES ('5.2.1.0', '5.2.1.0', '')"});
    }
    TProgressRecord progress;
    TqorDBConverter c;
    // In place, the target is also the database whose data is converted, so no source parameters
    // are set.
    c.InPlace = true;
    c.CreateTables = true;
    c.CopyData = true;
    c.UseIBO = true;
    c.Steps = &steps_;
    c.Progress = &progress;
    c.TargetParams = Params("kalmor");
    // The cancel comes from inside the run, at the first table, when the creation has begun but is
    // far from done. This makes the moment the same in each run, without a second thread.
    c.OnLog = [&](const std::string& m) {
        log_.push_back(m);
        if (m.find("Creating Table:") != std::string::npos) progress.CancelPressed = true;
    };
    // A cancel leaves Execute as an exception; the checks below then look at what it left behind.
    EXPECT_THROW(c.Execute(), ECancel);
    EXPECT_EQ(std::count_if(log_.begin(), log_.end(), [](const std::string& l) { return l.find("Creating Table:") != std::string::npos; }), 1)
        << "the creation stopped at the cancel";
    EXPECT_TRUE(Logged("Die Datenkonvertierung wurde durch den Benutzer abgebrochen."));
    // Read through a new connection: the database must open again and show its old version.
    EXPECT_EQ(fbtest::Column(*Open("kalmor"), "SELECT VERSION FROM DBVERSION"), std::vector<Variant>{Variant("5.2.1.0")});
}

// --- a target on the other engine ------------------------------------------------

class OdbcTargetTest : public ConverterTargetsTest {
protected:
    // GTEST_SKIP leaves this method and the test body is not run, but TearDown still is, with
    // target_ empty.
    void SetUp() override {
        ConverterTargetsTest::SetUp();
        const std::string why = pg_.Unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        target_ = pg_.CreateDatabase();
    }
    void TearDown() override {
        // The connection must go first: PostgreSQL refuses to drop a database that is in use.
        // After a skip no database was made, hence the same question again before the drop.
        target_.reset();
        if (pg_.Unavailable().empty()) pg_.DropDatabase();
    }
    // Serves as target and, in the tests that read from the server, as source. It names the
    // database made in SetUp, so it is of use from then on.
    std::vector<std::string> TargetParams() const {
        return {"Provider=PostgreSQL",
                "Driver=" + odbctest::Env("KALMOR_TEST_ODBC_DRIVER"),
                "Data Source=" + odbctest::TestServer(),
                "Initial Catalog=" + pg_.Database(),
                "BoolsAsChar=0",
                "User ID=" + odbctest::TestUser(),
                "PlainPassword=" + odbctest::TestPassword()};
    }

    // Declared before target_, so that it is destroyed after the connection.
    odbctest::PostgresOdbcEngine pg_;
    enginetest::DbPtr target_;
};

TEST_F(OdbcTargetTest, AFirebirdCopyOnThePostgresTargetGivesTheSameRows) {
    // Tables as a small database of the current release has them.
    const std::vector<std::pair<std::string, std::string>> tables = {
        {"ADRESSEINTRAG", "KERN_ID, NAME, ISMALE, GEBURTSTAG, SALDO"},
        {"BUSINESSCLASSESROOT", "KERN_ID, KERN_TYPE"},
        {"DBVERSION", "VERSION, DBVERSION, UPGRADELOCK"},
        {"NOTIZ", "KERN_ID, TEXT"},
    };
    {
        // Firebird allows a new table to be used after its creation is committed, hence the
        // separate calls for tables and rows.
        auto db = fbtest::CreateAndOpen(Access::Embedded, dir_.File("source.fdb"));
        fbtest::Exec(*db, {"CREATE TABLE DBVERSION (VERSION VARCHAR(20), DBVERSION VARCHAR(20), UPGRADELOCK VARCHAR(255))",
                           "CREATE TABLE ADRESSEINTRAG (KERN_ID INTEGER NOT NULL, NAME VARCHAR(40), ISMALE INTEGER, "
                           "GEBURTSTAG TIMESTAMP, SALDO DOUBLE PRECISION)",
                           "CREATE TABLE BUSINESSCLASSESROOT (KERN_ID INTEGER NOT NULL, KERN_TYPE INTEGER)",
                           "CREATE TABLE NOTIZ (KERN_ID INTEGER NOT NULL, TEXT VARCHAR(200))",
                           "CREATE TABLE NURQUELLE (X INTEGER)"});
        // The name has a quote, a semicolon and a letter of two bytes, which would show a copy
        // that builds or splits SQL text wrongly. The second row has nulls in a text and a date
        // column. Both balances are exact in binary, so their text does not depend on rounding.
        fbtest::Exec(*db, {"INSERT INTO DBVERSION VALUES ('6.0.0.0', '6.0.0', '')",
                           "INSERT INTO ADRESSEINTRAG VALUES (1, 'O''Neil; M\xc3\xbcller', 0, '24.02.1970 13:45:10', 1234.5)",
                           "INSERT INTO ADRESSEINTRAG VALUES (2, NULL, 1, NULL, -0.25)",
                           "INSERT INTO BUSINESSCLASSESROOT VALUES (1, 88)", "INSERT INTO BUSINESSCLASSESROOT VALUES (2, 84)",
                           "INSERT INTO BUSINESSCLASSESROOT VALUES (3, 30)", "INSERT INTO NOTIZ VALUES (3, 'erste Zeile')",
                           "INSERT INTO NURQUELLE VALUES (1)"});
    }
    // The target's tables, with a column the source lacks.
    auto createTargetTables = [](IKernDataBase& db, bool) {
        // AKTIV is NOT NULL and has no default, so an insert that names just the columns of the
        // source would be refused; the converter has to supply a value.
        fbtest::Exec(db, {"CREATE TABLE DBVERSION (VERSION VARCHAR(20), DBVERSION VARCHAR(20), UPGRADELOCK VARCHAR(255))",
                          "CREATE TABLE ADRESSEINTRAG (KERN_ID INTEGER NOT NULL, NAME VARCHAR(40), ISMALE INTEGER, "
                          "GEBURTSTAG TIMESTAMP, SALDO DOUBLE PRECISION, AKTIV INTEGER NOT NULL)",
                          "CREATE TABLE BUSINESSCLASSESROOT (KERN_ID INTEGER NOT NULL, KERN_TYPE INTEGER)",
                          "CREATE TABLE NOTIZ (KERN_ID INTEGER NOT NULL, TEXT VARCHAR(200))"});
    };
    // The factory is global and decides which engine new database objects belong to. If the run
    // left the one for ODBC behind, later Firebird connections of the process would be affected.
    TKernDbObjectFactory* installed = GetInstalledDbObjectFactory();
    Convert(Params("source"), TargetParams(), createTargetTables);
    EXPECT_EQ(GetInstalledDbObjectFactory(), installed) << "the process keeps its engine";
    auto source = Open("source");
    for (const auto& [table, columns] : tables) {
        SCOPED_TRACE(table);
        const auto expected = Rows(*source, table, columns);
        // Two empty results would be equal and prove nothing.
        ASSERT_FALSE(expected.empty());
        if (table == "DBVERSION") {
            // The one table that may differ: the converter writes the new version into DBVERSION
            // and leaves VERSION alone.
            EXPECT_EQ(Rows(*target_, table, columns), (std::vector<std::vector<std::string>>{{"6.0.0.0", "6.1.0", ""}}));
        } else {
            EXPECT_EQ(Rows(*target_, table, columns), expected);
        }
    }
    // Both copied rows got 1 in the column that the source does not have.
    EXPECT_EQ(fbtest::Column(*target_, "SELECT AKTIV FROM ADRESSEINTRAG ORDER BY KERN_ID"),
              (std::vector<Variant>{Variant(1), Variant(1)}));
    EXPECT_FALSE(Logged("NURQUELLE")) << "a table the target lacks is not copied";
    EXPECT_TRUE(Logged("Die Datenkonvertierung wurde erfolgreich abgeschlossen."));
}

// Into plain byte columns and into the model's blob type (a domain over
// bytes on this server).
TEST_F(OdbcTargetTest, PicturesDocumentsAndLongTextsArriveByteForByteOnThePostgresTarget) {
    const std::vector<BlobTable> tables = PicturesDocumentsAndTexts();
    for (const char* type : {"BYTEA", "BLOB"}) {
        SCOPED_TRACE(type);
        // Removes the tables of the first round, which have the other column type; in that first
        // round there are none yet, hence IF EXISTS.
        fbtest::Exec(*target_, {"DROP TABLE IF EXISTS DBVERSION, NOTIZ, KARTE, DOKUMENT, BEMERKUNG"});
        // Made just for the second round. The name does not exist on the server before, and
        // ConvertBlobs uses it as a column type.
        if (std::string(type) == "BLOB") fbtest::Exec(*target_, {"CREATE DOMAIN BLOB AS BYTEA"});
        ConvertBlobs(tables, TargetParams(), type);
        ExpectBlobs(*target_, tables);
    }
}

// A source on the server over ODBC is copied aside first: the fixes of the
// source (the services without a date go) change the copy only, the
// target gets the rows, bytes and texts of the source, and the server's
// database stays as it was.
TEST_F(OdbcTargetTest, AServerSourceOverOdbcIsCopiedToAFirebirdTargetAndStaysAsItWas) {
    fbtest::Exec(*target_,
                 {"CREATE TABLE DBVERSION (VERSION VARCHAR(20), DBVERSION VARCHAR(20), UPGRADELOCK VARCHAR(255))",
                  "CREATE TABLE BUSINESSCLASSESROOT (KERN_ID INTEGER NOT NULL, KERN_TYPE INTEGER)",
                  "CREATE TABLE ADRESSEINTRAG (KERN_ID INTEGER NOT NULL, NAME VARCHAR(40), GEBURTSTAG TIMESTAMP, "
                  "SALDO DOUBLE PRECISION, BETRAG NUMERIC(18,4), BEMERKUNG TEXT)",
                  "CREATE TABLE OFFENELEISTUNG (KERN_ID INTEGER NOT NULL, DATUM TIMESTAMP)",
                  "CREATE TABLE NOTIZ (KERN_ID INTEGER NOT NULL, TEXT BYTEA)"});
    // Objects 2 and 3 are of the same type and both have a row in OFFENELEISTUNG; they differ in
    // the date, which 3 lacks. So 3 is the one expected to go, and 2 shows that the type alone is
    // no reason for it.
    fbtest::Exec(*target_,
                 {"INSERT INTO DBVERSION VALUES ('6.1.0.0', '6.1.0', '')",
                  "INSERT INTO BUSINESSCLASSESROOT VALUES (1, 88)", "INSERT INTO BUSINESSCLASSESROOT VALUES (2, 12)",
                  "INSERT INTO BUSINESSCLASSESROOT VALUES (3, 12)",
                  "INSERT INTO ADRESSEINTRAG VALUES (1, 'O''Neil; M\xc3\xbcller', '1970-02-24 13:45:10', 1234.5, "
                  "-1234567.8912, 'eine lange Bemerkung')",
                  "INSERT INTO OFFENELEISTUNG VALUES (2, '2009-03-01 00:00:00')", "INSERT INTO OFFENELEISTUNG VALUES (3, NULL)"});
    InsertBinaryBlobs(*target_);
    const std::vector<std::pair<std::string, std::string>> tables = {
        {"ADRESSEINTRAG", "KERN_ID, NAME, GEBURTSTAG, SALDO, BETRAG, BEMERKUNG"},
        {"BUSINESSCLASSESROOT", "KERN_ID, KERN_TYPE"},
        {"OFFENELEISTUNG", "KERN_ID, DATUM"}};
    // Taken before the conversion, and used twice: as the expected content of the target and to
    // show that the server's rows did not change.
    std::map<std::string, std::vector<std::vector<std::string>>> before;
    for (const auto& [table, columns] : tables) before[table] = Rows(*target_, table, columns);

    fbtest::CreateAndOpen(Access::Embedded, dir_.File("target.fdb"));
    // The types differ from those of the server: TEXT becomes a text blob and BYTEA a binary one.
    Convert(TargetParams(), Params("target"), [](IKernDataBase& db, bool) {
        fbtest::Exec(db, {"CREATE TABLE DBVERSION (VERSION VARCHAR(20), DBVERSION VARCHAR(20), UPGRADELOCK VARCHAR(255))",
                          "CREATE TABLE BUSINESSCLASSESROOT (KERN_ID INTEGER NOT NULL, KERN_TYPE INTEGER)",
                          "CREATE TABLE ADRESSEINTRAG (KERN_ID INTEGER NOT NULL, NAME VARCHAR(40), GEBURTSTAG TIMESTAMP, "
                          "SALDO DOUBLE PRECISION, BETRAG NUMERIC(18,4), BEMERKUNG BLOB SUB_TYPE 1)",
                          "CREATE TABLE OFFENELEISTUNG (KERN_ID INTEGER NOT NULL, DATUM TIMESTAMP)",
                          "CREATE TABLE NOTIZ (KERN_ID INTEGER NOT NULL, TEXT BLOB SUB_TYPE 0)"});
    });

    auto converted = Open("target");
    EXPECT_EQ(Rows(*converted, "ADRESSEINTRAG", tables[0].second), before["ADRESSEINTRAG"]);
    // Object 3 is gone here as well as from OFFENELEISTUNG, so no entry is left that points to a
    // missing row.
    EXPECT_EQ(Rows(*converted, "BUSINESSCLASSESROOT", tables[1].second),
              (std::vector<std::vector<std::string>>{{"1", "88"}, {"2", "12"}}));
    // Just the id is compared: it tells which of the two services was kept.
    EXPECT_EQ(Rows(*converted, "OFFENELEISTUNG", "KERN_ID"), (std::vector<std::vector<std::string>>{{"2"}}));
    EXPECT_EQ(Rows(*converted, "DBVERSION", "VERSION, DBVERSION"), (std::vector<std::vector<std::string>>{{"6.1.0.0", "6.1.0"}}));
    ExpectBinaryBlobs(*converted);
    // Includes the service without a date and its object, which are missing in the target but must
    // still be on the server.
    for (const auto& [table, columns] : tables) EXPECT_EQ(Rows(*target_, table, columns), before[table]) << table;
    EXPECT_TRUE(Logged("Die Datenkonvertierung wurde erfolgreich abgeschlossen."));
}

// The copy of a server source keeps every digit of its amounts: a target
// whose NUMERIC(18,4) holds them (dialect 3) gets them all.
TEST_F(OdbcTargetTest, AmountsOfAServerSourceArriveWithEveryDigit) {
    // In units of 1/10000: 1 is 0.0001 and 123456789012345678 is 12345678901234.5678. The first
    // two are at the limits of 64 bits. A double holds about 15 to 17 digits, so a path through
    // floating point would change the large ones.
    const int64_t amounts[] = {9223372036854775807, -9223372036854775807, 1, 123456789012345678, -123456789012345678};
    const std::string version = "CREATE TABLE DBVERSION (VERSION VARCHAR(20), DBVERSION VARCHAR(20), UPGRADELOCK VARCHAR(255))";
    fbtest::Exec(*target_, {version, "CREATE TABLE BETRAG (KERN_ID INTEGER NOT NULL, WERT " + pg_.AmountType() + ")",
                            "INSERT INTO DBVERSION VALUES ('6.1.0.0', '6.1.0', '')"});
    int32_t id = 0;
    for (const int64_t scaled : amounts) {
        fbtest::OwnQuery q(*target_);
        q->GetSQL() = {"INSERT INTO BETRAG (KERN_ID, WERT) VALUES (:ID, :WERT)"};
        // The ids 1 to 5 follow the order of the array, so the result ordered by KERN_ID can be
        // compared by index.
        q->ParamByName("ID")->SetAsInteger(++id);
        q->ParamByName("WERT")->SetAsCurrency(Currency::FromScaled(scaled));
        q->ExecSQL();
    }
    // The converter makes a new Firebird target in the program's dialect 1:
    // this one is made beforehand.
    fbtest::Exec(*fbtest::CreateAndOpen(Access::Embedded, dir_.File("target.fdb"), 3),
                 {version, "CREATE TABLE BETRAG (KERN_ID INTEGER NOT NULL, WERT NUMERIC(18,4))"});
    // No hook is passed, so the converter creates no tables and keeps the database made above with
    // its dialect.
    Convert(TargetParams(), Params("target"));
    const std::vector<Variant> arrived = fbtest::Column(*Open("target"), "SELECT WERT FROM BETRAG ORDER BY KERN_ID");
    // Stops here if the number of rows differs, as the loop below uses the index for both lists.
    ASSERT_EQ(arrived.size(), std::size(amounts));
    // Compares the scaled integers, so no rounding or formatting can hide a lost digit.
    for (size_t i = 0; i < arrived.size(); ++i) EXPECT_EQ(arrived[i].AsCurrency().Scaled, amounts[i]) << i;
}

TEST_F(OdbcTargetTest, TheModelsTablesAreCreatedOnTheOdbcTarget) {
    // PostgreSQL has no type BLOB, which the mapping writes for the servers
    // it does not write for SQL Server; a domain of that name over bytes
    // stands in (binary blobs hold what no text column holds).
    fbtest::Exec(*target_, {"CREATE DOMAIN BLOB AS BYTEA"});
    TKernDbObjectFactory* installed = GetInstalledDbObjectFactory();
    // Neither a hook nor a source is given: the model's tables are made through the ODBC engine
    // and no data is copied.
    TqorDBConverter c;
    c.CreateTables = true;
    c.UseSQL = true;
    c.Steps = &steps_;
    c.TargetParams = TargetParams();
    c.OnLog = [this](const std::string& m) { log_.push_back(m); };
    c.Execute();
    EXPECT_EQ(GetInstalledDbObjectFactory(), installed);
    // Tables upper-cases the names, but just their number counts here; it must be the same as on
    // Firebird.
    EXPECT_EQ(static_cast<int64_t>(Tables(*target_).size()), ModelTableCount(BusinessModel()));
    // The same first row as in a new Firebird database.
    EXPECT_EQ(fbtest::Column(*target_, "SELECT KERN_ID FROM KERN_ID"), std::vector<Variant>{Variant(1)});
}

}  // namespace
}  // namespace kalmor::test
