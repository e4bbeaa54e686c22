// The database converter, its datapump, the column rules of older releases
// and the database upgrade steps, on small Firebird files the tests make at
// old versions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "business/worktime/Arbeitszeiten.h"
#include "dbsetup/Datapumps.h"
#include "dbsetup/DbConverter.h"
#include "dbsetup/DbUpgradeHandler.h"
#include "dbsetup/LegacyColumnRules.h"
#include "dbsetup/UpgradeManager.h"
#include "dbsetup/tests/ConverterFixture.h"
#include "persistence/manager/UpgradeLocking.h"
#include "testing/base/Messages.h"
#include "testing/persistence/FbTestSupport.h"

namespace kalmor::test {
namespace {

using fbtest::Access;

// --- the SELECT of a table definition ----------------------------------------

TEST(DatapumpTest, BuildSelectTakesSourceValueOrDefaultPerColumn) {
    // One column definition and the select item BuildSelect must make of it. What names the case
    // in a failure message, since the loop runs all of them through the same expectation.
    struct Case {
        const char* What;
        TdpColDef Column;
        const char* Item;
    };
    // The cases run down the order of precedence, each taking away what the one before relied on:
    // a source expression beats the column's own name, that beats a value set by a rule, then null
    // for a nullable column, and last a default chosen by type. The first case sets all three
    // sources at once, and only TYP may show up in the SELECT.
    const Case cases[] = {
        {"expression wins", {"COL", true, "TYP", TFieldType::ftInteger, false, "1"}, "TYP AS COL"},
        {"own column", {"COL", true, "", TFieldType::ftInteger, false, "1"}, "COL"},
        {"value of a rule", {"COL", false, "", TFieldType::ftInteger, false, "1"}, "1 AS COL"},
        {"nullable", {"COL", false, "", TFieldType::ftInteger, true, ""}, "null AS COL"},
        {"required integer", {"COL", false, "", TFieldType::ftInteger, false, ""}, "0 AS COL"},
        {"required text", {"COL", false, "", TFieldType::ftString, false, ""}, "'' AS COL"},
        {"required date", {"COL", false, "", TFieldType::ftDateTime, false, ""}, "'01.01.1900' AS COL"},
        {"required memo", {"COL", false, "", TFieldType::ftMemo, false, ""}, "null AS COL"},
        {"type without default", {"COL", false, "", TFieldType::ftLargeint, false, ""}, " AS COL"},
    };
    TqorIBODatapump pump;
    for (const Case& c : cases) {
        TdpTableDef table;
        table.TableName = "T";
        table.AddColumn("KERN_ID");
        // AddColumn hands back a reference to the new entry, and the assignment overwrites all of
        // it, the name included. That is why the SELECT shows COL and never X. KERN_ID stays as
        // AddColumn made it and must come out as a plain column.
        table.AddColumn("X") = c.Column;
        EXPECT_EQ(pump.BuildSelect(table), std::string("SELECT KERN_ID, ") + c.Item + " FROM T") << c.What;
    }
}

// --- column rules ------------------------------------------------------------

struct RuleCase {
    const char* Table;
    const char* Column;
    // The release the source database is at, in the numeric form the rules compare with; 5300000
    // stands for 5.3.
    int64_t Version;
    // The columns the source table really has. The rules look here for an older column to take
    // over, so the same target column can give different results in two cases.
    std::vector<std::string> SourceColumns;
    const char* SourceExpr;  // after the rules
    const char* ValueExpr;
};

// Brings a column into the state the rules expect to find: a column the source has starts with its
// own name as source expression, any other starts with an empty one. The context is copied so that
// each case can set its own source version without changing the shared one. What comes back shows
// just what the rules did to that start.
TdpColDef RuleColumn(const RuleCase& c, const TLegacyRuleContext& ctx) {
    TdpColDef col;
    col.Name = c.Column;
    for (const auto& s : c.SourceColumns)
        if (s == c.Column) col.SourceExpr = c.Column;
    // InSource has to agree with SourceExpr. With AKTIV in the source list, PROJEKTPHASE.AKTIV
    // starts as present and keeps its name after the rules, while XAKTIV starts as not present and
    // gets AKTIV as its value.
    col.InSource = !col.SourceExpr.empty();
    TLegacyRuleContext own = ctx;
    own.SourceVersion = c.Version;
    ApplyLegacyColumnRules(col, c.Table, c.SourceColumns, own);
    return col;
}

// Each case checks both expressions, because a rule may set one, the other or both. For ISMALE at
// 5201000 both are 1, so the stored value is passed over even though the source has the column; at
// 5300000 the source expression stays ISMALE and the 1 is left as the value to fall back on.
TEST(LegacyColumnRulesTest, RulesFillColumnsByTableColumnAndVersion) {
    TLegacyRuleContext ctx;
    // A fixed year keeps the result independent of the clock. SKILLEINTRAG.JAHR is filled with the
    // year before it, so 2026 gives 2025.
    ctx.CurrentYear = 2026;
    // The quote in the name is there on purpose: the holder goes into the SELECT as an SQL text
    // literal, so o'neil must come out as o''neil or the statement would end in the middle of the
    // name.
    ctx.LockHolder = "o'neil@host";
    // Stands in for a look into the other source tables. It knows just BENUTZER.KUERZEL, the
    // column that the PROJEKTBEARBEITER case at 4400000 reads through its subselect.
    ctx.SourceTableHas = [](const std::string& t, const std::string& c) { return t == "BENUTZER" && c == "KUERZEL"; };
    const RuleCase cases[] = {
        {"ADRESSEINTRAG", "ISMALE", 5201000, {"ISMALE"}, "1", "1"},          // old sources: every address male
        {"ADRESSEINTRAG", "ISMALE", 5300000, {"ISMALE"}, "ISMALE", "1"},     // from 5.3 on the stored value
        {"PROJEKTPHASE", "AKTIV", 5000000, {"AKTIV"}, "AKTIV", "1"},        // source value kept
        {"PROJEKTPHASE", "XAKTIV", 5000000, {"AKTIV"}, "", "AKTIV"},
        {"PROJEKTPHASE", "XAKTIV", 5000000, {}, "", "1"},
        {"BEARBEITERJAHR", "XSOLL3", 5000000, {"SOLL3"}, "", "CAST(SOLL3*60 AS INTEGER)"},
        {"BEARBEITERJAHR", "XLOHN1", 5000000, {"LOHN1"}, "", "LOHN1"},
        {"PROJEKTBEARBEITER", "KUERZEL", 4400000, {}, "(SELECT KUERZEL FROM BENUTZER WHERE BENUTZER.KERN_ID=PROJEKTBEARBEITER.KERN_ID)", ""},
        {"PROJEKTBEARBEITER", "KUERZEL", 4500000, {}, "", ""},
        {"PROJEKT", "XMWSTTYP", 5201000, {"XMWSTTYPLEISTUNGEN"}, "XMWSTTYPLEISTUNGEN", ""},
        {"PROJEKT", "XMWSTTYP", 5202000, {"XMWSTTYPLEISTUNGEN"}, "", ""},
        {"PROPERTY", "OLDAUSWAHLTYP", 5000000, {"AUSWAHLTYP"}, "AUSWAHLTYP", ""},
        {"SKILLEINTRAG", "JAHR", 5000000, {}, "", "2025"},
        {"DBVERSION", "UPGRADELOCK", 5000000, {}, "", "'o''neil@host'"},
        {"GRIDCOLDEF", "TITELCOLOR", 5000000, {}, "", "-2147483633"},
        {"OTHER", "AKTIV", 5000000, {}, "", ""},
    };
    for (const RuleCase& c : cases) {
        const TdpColDef col = RuleColumn(c, ctx);
        EXPECT_EQ(col.SourceExpr, c.SourceExpr) << c.Table << "." << c.Column << " @" << c.Version;
        EXPECT_EQ(col.ValueExpr, c.ValueExpr) << c.Table << "." << c.Column << " @" << c.Version;
    }
}

// --- database upgrade steps ----------------------------------------------------

TEST(DbUpgradeStepsTest, StepsAdjustTheirColumns) {
    // One call of an upgrade step on one column. SourceExpr and ValueExpr are the texts expected
    // afterwards; both start empty, so an empty expectation means the step has left the column
    // alone.
    struct Case {
        std::unique_ptr<TDbUpgradeHandler> Step;
        const char* Table;
        const char* Column;
        std::vector<std::string> SourceFields;
        const char* SourceExpr;
        const char* ValueExpr;
    };
    // Filled with push_back, not from a braced list: a Case owns its step through a unique_ptr and
    // can be moved but not copied, and the elements of an initializer list can only be copied out.
    std::vector<Case> cases;
    cases.push_back({std::make_unique<TConv5602000>(), "ABWESENHEIT", "DPART", {"TYP"}, "TYP", ""});
    // The same step and the same source field as in the case before, but another table: the step
    // must look at the table name and not take over TYP wherever it finds one.
    cases.push_back({std::make_unique<TConv5602000>(), "ABWESENHEITSTYP", "DPART", {"TYP"}, "", ""});
    cases.push_back({std::make_unique<TDBConv530200>(), "WAEHRUNG", "ROUNDSTEP", {}, "", "0.05"});
    cases.push_back({std::make_unique<TDBConv5802000>(), "CLASSSETTINGS", "CLASSICONINDEX", {"ICONINDEX"}, "ICONINDEX", ""});
    cases.push_back({std::make_unique<TDBConv5802000>(), "CLASSSETTINGS", "STRINGREPEXPRESSION", {}, "NULL", ""});
    cases.push_back({std::make_unique<TDBConv6000000>(), "PROJEKT", "VERFLECHTUNGEN", {"VERFLECHTUNGEN1"},
                     "(VERFLECHTUNGEN1 || VERFLECHTUNGEN2)", ""});
    // Without VERFLECHTUNGEN1 in the source there is nothing to join. An expression set here all
    // the same would name columns the source table does not have, and its SELECT would fail.
    cases.push_back({std::make_unique<TDBConv6000000>(), "PROJEKT", "VERFLECHTUNGEN", {}, "", ""});
    cases.push_back({std::make_unique<TConv540200>(), "GRIDCOLDEF", "COLOR", {"COLOR"}, "CAST(COLOR AS VARCHAR(255))", ""});
    for (Case& c : cases) {
        TKernFieldDefs source;
        for (const auto& f : c.SourceFields) {
            TKernFieldDef def;
            def.Name = f;
            def.DataType = TFieldType::ftInteger;
            source.Add(def);
        }
        TdpTableDef table;
        table.TableName = c.Table;
        TdpColDef& col = table.AddColumn(c.Column);
        col.InSource = false;
        // The database is never opened. These cases must be decided from the table name and the
        // source fields alone; a step that sends a query for one of them needs an open database
        // here.
        TKernFIBDatabase unopened;
        TKernFieldDef target;
        target.Name = c.Column;
        c.Step->AdjustColumn(unopened, source, target, table, col);
        EXPECT_EQ(col.SourceExpr, c.SourceExpr) << c.Table << "." << c.Column;
        EXPECT_EQ(col.ValueExpr, c.ValueExpr) << c.Table << "." << c.Column;
    }
}

// Currency::FromScaled takes ten-thousandths: 24000000 is 2400 minutes and 500000 is 50 percent,
// which gives 1200 minutes, or 12000000 scaled. The comparison goes through MakeWeekDistribution,
// so it is the distribution text made from the target that has to match.
TEST(DbUpgradeStepsTest, WorkTimeTargetsOfOldYearsAndPartTimeUsers) {
    // A user at 50 % of a group target of 2400 minutes a week.
    EXPECT_EQ(MakeWeekDistribution(false, dbconv::PartTimeWeekTarget(Currency::FromScaled(24000000), Currency::FromScaled(500000))),
              MakeWeekDistribution(false, Currency::FromScaled(12000000)));
    // 9000 minutes in a month of 20 weekdays with 2 absent days.
    EXPECT_EQ(dbconv::MonthTarget(9000, 0, 20, 2), 10000);
    // In the case above, the 9000 minutes belong to the 18 days worked, 500 a day, so the full 20
    // weekdays make 10000. Here no day is absent and nothing is scaled up; the 600 are simply
    // added, 9000 + 600 = 9600.
    EXPECT_EQ(dbconv::MonthTarget(9000, 600, 20, 0), 9600);
    // A flat-rate phase off by exactly 1 stays as it is.
    auto amount = [](int64_t hundredths) { return Currency::FromScaled(hundredths * 100); };
    // The amounts are hundredths, so this compares 101.00 with 100.00. The limit holds in both
    // directions, as 99.00 shows, and 101.01 is the first amount above it.
    EXPECT_FALSE(dbconv::NeedsFlatRateRecalculation(amount(10100), amount(10000)));
    EXPECT_FALSE(dbconv::NeedsFlatRateRecalculation(amount(9900), amount(10000)));
    EXPECT_TRUE(dbconv::NeedsFlatRateRecalculation(amount(10101), amount(10000)));
}

// --- the converter on small old databases -------------------------------------

// A checksum of the file's bytes.
size_t FileChecksum(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    // std::hash promises equal results for equal input only within one run of the program, so the
    // value is good for a comparison before and after, not for storing.
    return std::hash<std::string>{}(out.str());
}

// Builds source and target files in the test's own directory and sets up converters on them. The
// log lines collected in log_ serve both as results to check and as marks for how far a conversion
// has come.
class DbConverterTest : public ConverterFixture {
protected:
    // A database of an old release: its version, addresses without AKTIV,
    // absences with the old TYP.
    void MakeOldDatabase(const std::string& name, const std::string& version) const {
        // The connection lives only in this method, so the file is not held open by the test when
        // a converter starts on it.
        auto db = fbtest::CreateAndOpen(Access::Embedded, dir_.File(name + ".fdb"));
        fbtest::Exec(*db, {"CREATE TABLE DBVERSION (VERSION VARCHAR(20), DBVERSION VARCHAR(20), UPGRADELOCK VARCHAR(255))",
                           "CREATE TABLE ADRESSEINTRAG (KERN_ID INTEGER NOT NULL, NAME VARCHAR(40), ISMALE INTEGER)",
                           "CREATE TABLE ABWESENHEIT (KERN_ID INTEGER NOT NULL, TYP INTEGER)",
                           "CREATE TABLE BUSINESSCLASSESROOT (KERN_ID INTEGER NOT NULL, KERN_TYPE INTEGER)",
                           "CREATE TABLE LINKROLLE (KERN_ID INTEGER NOT NULL, LINKA INTEGER, LINKB INTEGER)",
                           "CREATE TABLE ABSTRACTORDNER (KERN_ID INTEGER NOT NULL, KERN_TYPE INTEGER)",
                           "CREATE TABLE KURS (KERN_ID INTEGER NOT NULL, KURS DOUBLE PRECISION, DATUMVON TIMESTAMP)"});
        // The rows are chosen for what the conversion does to them. ISMALE is 0 and NULL, so a 1
        // in the target can only come from the rule. BUSINESSCLASSESROOT lists the ids 1 to 3,
        // while the link role points to 77, which is not among them, and so counts as a link to a
        // lost object.
        fbtest::Exec(*db, {"INSERT INTO DBVERSION (VERSION, DBVERSION, UPGRADELOCK) VALUES ('" + version + "', '" + version + "', '')",
                           "INSERT INTO ADRESSEINTRAG VALUES (1, 'Muster', 0)", "INSERT INTO ADRESSEINTRAG VALUES (2, 'Meier', NULL)",
                           "INSERT INTO ABWESENHEIT VALUES (3, 2)", "INSERT INTO BUSINESSCLASSESROOT VALUES (1, 10)",
                           "INSERT INTO BUSINESSCLASSESROOT VALUES (2, 10)", "INSERT INTO BUSINESSCLASSESROOT VALUES (3, 20)",
                           "INSERT INTO LINKROLLE VALUES (4, 77, -1)"});
    }
    // The tables of the current model, as far as the tests need them.
    static void CreateCurrentTables(IKernDataBase& db, bool) {
        // AKTIV and ZAEHLER are required and have no counterpart in the old ADRESSEINTRAG, so the
        // copy has to supply values for them. DPART takes the place of the old TYP. The unnamed
        // bool is there only to fit the signature of CreateModelTables.
        fbtest::Exec(db, {"CREATE TABLE DBVERSION (VERSION VARCHAR(20), DBVERSION VARCHAR(20), UPGRADELOCK VARCHAR(255))",
                          "CREATE TABLE ADRESSEINTRAG (KERN_ID INTEGER NOT NULL, NAME VARCHAR(40), ISMALE INTEGER, "
                          "AKTIV INTEGER NOT NULL, ZAEHLER INTEGER NOT NULL)",
                          "CREATE TABLE ABWESENHEIT (KERN_ID INTEGER NOT NULL, DPART INTEGER)",
                          "CREATE TABLE BUSINESSCLASSESROOT (KERN_ID INTEGER NOT NULL, KERN_TYPE INTEGER)",
                          "CREATE TABLE LINKROLLE (KERN_ID INTEGER NOT NULL, LINKA INTEGER, LINKB INTEGER)"});
    }
    // The settings the tests have in common. Call it before setting anything of the test's own,
    // since it overwrites what it sets. The converter gets a pointer to steps_ and a callback that
    // holds this, so it must not outlive the fixture.
    void SetUpConverter(TqorDBConverter& c) {
        c.CopyData = true;
        c.CreateTables = true;
        c.UseIBO = true;
        c.CreateModelTables = &CreateCurrentTables;
        c.ProgramVersion = "6.0.0.0";
        c.Steps = &steps_;
        c.OnLog = [this](const std::string& m) { log_.push_back(m); };
    }
    // Compares whole log lines, not parts of them, so a changed word or full stop in a message
    // breaks the tests that look for it.
    bool Logged(const std::string& text) const { return std::find(log_.begin(), log_.end(), text) != log_.end(); }
    // Reads the lock over a connection of its own. No row and NULL both come back as an empty
    // text, the same as a free lock.
    std::string LockOf(const std::string& name) const {
        auto db = Open(name);
        const auto v = fbtest::Column(*db, "SELECT UPGRADELOCK FROM DBVERSION");
        return v.empty() || v[0].IsNull() ? "" : v[0].AsString();
    }
};

TEST_F(DbConverterTest, CopyAppliesRulesAndStepsAndWritesTheVersion) {
    // The step has to be registered before Execute. It is what maps TYP to DPART; DPART is
    // nullable, so without it the absence would arrive with null in place of the 2 expected below.
    steps_.RegisterVersionHandler<TConv5602000>(5602000);
    MakeOldDatabase("old", "5.2.1.0");
    {
        auto target = fbtest::CreateAndOpen(Access::Embedded, dir_.File("new.fdb"));
    }
    TqorDBConverter c;
    SetUpConverter(c);
    c.SourceParams = Params("old");
    c.TargetParams = Params("new");
    c.NewVersion = "6.0.0.0";
    // The new target is written without forced writes while the rows go in,
    // and has them once the conversion reports success.
    const char* const forced = "SELECT MON$FORCED_WRITES FROM MON$DATABASE";
    std::vector<Variant> forcedWhileCopying;
    // Replaces the callback from SetUpConverter, so it has to fill log_ itself or Logged would
    // find nothing. The message about the start of the copy is the moment to look at the target
    // while the conversion is still running. Should that message never come, the vector stays
    // empty and the comparison with 0 fails.
    c.OnLog = [&](const std::string& m) {
        log_.push_back(m);
        if (m == "Starten des Kopiervorgangs...") forcedWhileCopying = fbtest::Column(*Open("new"), forced);
    };
    c.Execute();
    EXPECT_EQ(forcedWhileCopying, std::vector<Variant>{Variant(0)});
    EXPECT_EQ(fbtest::Column(*Open("new"), forced), std::vector<Variant>{Variant(1)});
    auto db = Open("new");
    // Both addresses give 1/1/0: ISMALE is 1 by the rule for old sources whatever was stored,
    // AKTIV is 1, and ZAEHLER gets the 0 of a required integer that has no source.
    EXPECT_EQ(fbtest::Column(*db, "SELECT ISMALE || '/' || AKTIV || '/' || ZAEHLER FROM ADRESSEINTRAG ORDER BY KERN_ID"),
              (std::vector<Variant>{Variant("1/1/0"), Variant("1/1/0")}));
    EXPECT_EQ(fbtest::Column(*db, "SELECT DPART FROM ABWESENHEIT"), std::vector<Variant>{Variant(2)});
    EXPECT_EQ(fbtest::Column(*db, "SELECT DBVERSION || '/' || VERSION FROM DBVERSION"), std::vector<Variant>{Variant("6.0.0.0/5.2.1.0")});
    // The link role to a lost object went in the fixes of the copy only.
    EXPECT_TRUE(fbtest::Column(*db, "SELECT KERN_ID FROM LINKROLLE").empty());
    EXPECT_EQ(fbtest::Column(*Open("old"), "SELECT COUNT(*) FROM LINKROLLE").at(0).AsInt64(), 1);
    EXPECT_EQ(LockOf("new"), "");
    EXPECT_TRUE(Logged("Die Datenkonvertierung wurde erfolgreich abgeschlossen."));
    // The working copy made beside the source must be gone after a successful run.
    EXPECT_FALSE(std::filesystem::exists(dir_.File("oldConvSource.fdb")));
}

TEST_F(DbConverterTest, AFailedTableLeavesSourceUnchangedVersionUnwrittenAndLockFree) {
    MakeOldDatabase("old", "5.3.0.0");
    {
        // A target of the current tables at version 5.9; the third table
        // copied (tables go in name order) has a required column whose
        // default its check refuses.
        auto target = fbtest::CreateAndOpen(Access::Embedded, dir_.File("new.fdb"));
        CreateCurrentTables(*target, false);
        // STAMP has no source column and no rule, so the copy supplies 0 as for other required
        // integers, and the check STAMP > 0 turns the row down.
        fbtest::Exec(*target, {"ALTER TABLE BUSINESSCLASSESROOT ADD STAMP INTEGER NOT NULL CHECK (STAMP > 0)",
                               "INSERT INTO DBVERSION (VERSION, DBVERSION, UPGRADELOCK) VALUES ('5.9.0.0', '5.9.0.0', '')"});
    }
    // Taken after the source has been closed, and nothing in the test opens old.fdb until the
    // second checksum. Even starting a transaction can change the header page of a Firebird file,
    // so a connection in between could change the sum by itself.
    const size_t before = FileChecksum(dir_.File("old.fdb"));
    TqorDBConverter c;
    SetUpConverter(c);
    // Keeps the converter to the tables made above; the refusing check exists only there, not in
    // the tables CreateCurrentTables makes.
    c.CreateTables = false;
    c.SourceParams = Params("old");
    c.TargetParams = Params("new");
    c.NewVersion = "6.0.0.0";
    const std::string error = MessageOf<Exception>([&] { c.Execute(); });
    EXPECT_NE(error.find("Error on copying table BUSINESSCLASSESROOT"), std::string::npos) << error;
    // ABWESENHEIT and ADRESSEINTRAG come before BUSINESSCLASSESROOT by name, so exactly two tables
    // report their rows before the error ends the copy. DBVERSION would come later and still holds
    // the target's old row.
    EXPECT_EQ(std::count_if(log_.begin(), log_.end(), [](const std::string& l) { return l.find("Zeilen kopiert") != std::string::npos; }), 2);
    EXPECT_EQ(FileChecksum(dir_.File("old.fdb")), before);
    EXPECT_EQ(fbtest::Column(*Open("new"), "SELECT DBVERSION FROM DBVERSION"), std::vector<Variant>{Variant("5.9.0.0")});
    EXPECT_EQ(LockOf("new"), "");
    EXPECT_TRUE(Logged("Die Datenkonvertierung wurde mit einem Fehler abgebrochen."));
}

TEST_F(DbConverterTest, InPlaceWritesTheNextBackupAndRestoresItOnFailure) {
    MakeOldDatabase("kalmor", "5.2.1.0");
    MakeOldDatabase("kalmor01", "1.0.0.0");
    MakeOldDatabase("kalmor02", "1.0.0.0");
    MakeOldDatabase("kalmorTemp", "1.0.0.0");
    TqorDBConverter c;
    SetUpConverter(c);
    // In place the target is also the source, so only TargetParams is set.
    c.InPlace = true;
    c.TargetParams = Params("kalmor");
    c.CreateModelTables = [](IKernDataBase& db, bool) { fbtest::Exec(db, {"CREATE TABLE OTHER (X INTEGER)"}); };
    // The rebuilt file has no DBVERSION: the copy prepares, then the version write fails.
    c.NewVersion = "6.0.0.0";
    // MessageOf gives "(no error)" when nothing was thrown. The test asks only that Execute fails;
    // the wording comes from the database and is left open.
    EXPECT_NE(MessageOf<Exception>([&] { c.Execute(); }), "(no error)");
    EXPECT_EQ(c.BackupName, "kalmor03");
    EXPECT_TRUE(std::filesystem::exists(dir_.File("kalmor03.fdb")));
    // The file is its backup again: the old tables and version are back.
    EXPECT_EQ(fbtest::Column(*Open("kalmor"), "SELECT VERSION FROM DBVERSION"), std::vector<Variant>{Variant("5.2.1.0")});
    EXPECT_EQ(fbtest::Column(*Open("kalmorTemp"), "SELECT VERSION FROM DBVERSION"), std::vector<Variant>{Variant("5.2.1.0")});
    EXPECT_TRUE(Logged("Die Datenkonvertierung wurde mit einem Fehler abgebrochen."));
    EXPECT_EQ(LockOf("kalmor"), "");
}

TEST_F(DbConverterTest, ACancelInPlaceRestoresTheBackup) {
    MakeOldDatabase("kalmor", "5.2.1.0");
    TqorDBConverter c;
    SetUpConverter(c);
    c.InPlace = true;
    c.TargetParams = Params("kalmor");
    // Asks for the cancel only once the log says that tables are being created. By then the
    // conversion is under way and the backup is needed to get the old state back; a cancel from
    // the start would not test that.
    c.CancelRequested = [this] { return Logged("Tabellen erzeugen..."); };
    EXPECT_THROW(c.Execute(), ECancel);
    EXPECT_EQ(c.BackupName, "kalmor01");
    EXPECT_EQ(fbtest::Column(*Open("kalmor"), "SELECT VERSION FROM DBVERSION"), std::vector<Variant>{Variant("5.2.1.0")});
    EXPECT_TRUE(Logged("Die Datenkonvertierung wurde durch den Benutzer abgebrochen."));
    EXPECT_EQ(LockOf("kalmor"), "");
}

// Each block uses a new converter, so no setting carries over from one refusal to the next. The
// files are shared, and the second block works on the new.fdb the first one was given.
TEST_F(DbConverterTest, RefusesWhatItCannotConvert) {
    MakeOldDatabase("old", "5.2.1.0");
    {
        auto noVersion = fbtest::CreateAndOpen(Access::Embedded, dir_.File("bare.fdb"));
        fbtest::Exec(*noVersion, {"CREATE TABLE ADRESSEINTRAG (KERN_ID INTEGER NOT NULL)"});
        auto target = fbtest::CreateAndOpen(Access::Embedded, dir_.File("new.fdb"));
    }
    {
        TqorDBConverter c;
        SetUpConverter(c);
        c.SourceParams = Params("bare");
        c.TargetParams = Params("new");
        const std::string error = MessageOf<Exception>([&] { c.Execute(); });
        // rfind with position 0 looks at the start only, so this is a test for a prefix. The size
        // check after it asks for some text behind the line break, whose wording is left open.
        EXPECT_EQ(error.rfind("Error from DBConverter: cannot copy from source db without version.\r\n", 0), 0u) << error;
        EXPECT_GT(error.size(), std::string("Error from DBConverter: cannot copy from source db without version.\r\n").size());
    }
    {
        TqorDBConverter c;
        SetUpConverter(c);
        c.UseIBO = false;
        c.SourceParams = Params("old");
        c.TargetParams = Params("new");
        EXPECT_EQ(MessageOf<Exception>([&] { c.Execute(); }), "DBConverter: kann keine Datapump erzeugen");
        EXPECT_EQ(LockOf("new"), "");
    }
    {
        TqorDBConverter c;
        SetUpConverter(c);
        c.SourceParams = Params("old");
        c.TargetParams.clear();
        EXPECT_EQ(MessageOf<Exception>([&] { c.Execute(); }), "keine Ziel Datenbank angegeben.");
    }
    {
        TqorDBConverter c;
        SetUpConverter(c);
        c.InPlace = true;
        // These parameters name an ODBC source through a provider and no database file, so there
        // is nothing an in-place conversion could back up and rebuild.
        c.TargetParams = {"Provider=MSDASQL", "Data Source=kalmor", "Initial Catalog=kalmor", "User ID=kalmor"};
        EXPECT_EQ(MessageOf<Exception>([&] { c.Execute(); }),
                  "Inplace Konvertierung ist nur bei Angabe von Interbase Datenbankfile möglich.");
    }
}

TEST_F(DbConverterTest, WorkTimeTargetsMoveIntoTheTargetsTableOfTheSource) {
    // Calls the step directly on a source made by hand, without a run of the converter.
    // BEARBEITERVORGABE is not among the tables created here; the step has to make it.
    auto db = fbtest::CreateAndOpen(Access::Embedded, dir_.File("old.fdb"));
    fbtest::Exec(*db, {"CREATE TABLE KERN_ID (KERN_ID INTEGER)", "CREATE TABLE BUSINESSCLASSESROOT (KERN_ID INTEGER, KERN_TYPE INTEGER)",
                       "CREATE TABLE BENUTZERGRUPPE (KERN_ID INTEGER, KERN_TYPE INTEGER, WOCHENSOLLZEIT INTEGER, FERIEN INTEGER)",
                       "CREATE TABLE PROPERTY (PROPERTYNAME VARCHAR(60), INTPROPVALUE INTEGER)",
                       "CREATE TABLE PROJEKTBEARBEITER (KERN_ID INTEGER, XWOCHENSOLLZEIT INTEGER, XFERIEN INTEGER, XWTAGE VARCHAR(255), "
                       "XBESCHAEFTIGUNGSGRAD INTEGER, XLOHN DOUBLE PRECISION, XGEMEINKOSTEN DOUBLE PRECISION, EINTRITTPER TIMESTAMP, "
                       "AUSTRITTPER TIMESTAMP)",
                       "CREATE TABLE BENUTZERGRUPPENLINK (GRUPPEN INTEGER, BENUTZER INTEGER)",
                       "CREATE TABLE BEARBEITERJAHR (BEARBEITER INTEGER, JAHR INTEGER, FERIENVORTRAG INTEGER, UEBERZEITVORTRAG INTEGER, "
                       "XFERIEN INTEGER, XSOLL2 INTEGER)",
                       "CREATE TABLE ABWESENHEIT (BEARBEITER INTEGER, TYP INTEGER, DATUM TIMESTAMP, BISDATUM TIMESTAMP, "
                       "MINUTENABWESEND INTEGER)"});
    // 3 and 4 February 2021 are a Wednesday and a Thursday, the 6th is a Saturday. Only the first
    // two count as absent weekdays, so the 9000 minutes of user 21 stand for 18 of 20 days and the
    // month's target becomes 9000 / 18 * 20 = 10000.
    fbtest::Exec(*db, {"INSERT INTO KERN_ID VALUES (1000)", "INSERT INTO BENUTZERGRUPPE VALUES (10, 109, 2400, NULL)",
                       "INSERT INTO PROPERTY VALUES ('WochenSollZeit', 2520)",
                       // 20 works half of the group's target, 21 full time with nothing of its own
                       "INSERT INTO PROJEKTBEARBEITER (KERN_ID, XBESCHAEFTIGUNGSGRAD) VALUES (20, 50)",
                       "INSERT INTO PROJEKTBEARBEITER (KERN_ID, XBESCHAEFTIGUNGSGRAD) VALUES (21, 100)",
                       "INSERT INTO BENUTZERGRUPPENLINK VALUES (10, 20)",
                       // February 2021 has 20 weekdays; 21 was absent on two of them
                       "INSERT INTO BEARBEITERJAHR (BEARBEITER, JAHR, XSOLL2) VALUES (21, 2021, 9000)",
                       "INSERT INTO ABWESENHEIT VALUES (21, 0, '03.02.2021', '03.02.2021', NULL)",
                       "INSERT INTO ABWESENHEIT VALUES (21, 0, '04.02.2021', '04.02.2021', NULL)",
                       "INSERT INTO ABWESENHEIT VALUES (21, 0, '06.02.2021', '06.02.2021', NULL)"});
    TqorDBConverter converter;
    // Execute does not run here, so the source version is set by hand, and the step is given its
    // converter before PrepareSource is called.
    converter.SourceVersion = "5.2.1.0";
    TDBConv530200 step;
    step.Converter = &converter;
    step.PrepareSource(*db, {"KERN_ID", "BENUTZERGRUPPE", "PROPERTY", "PROJEKTBEARBEITER", "BEARBEITERJAHR", "ABWESENHEIT"});
    EXPECT_EQ(fbtest::Column(*db, "SELECT WTAGE FROM BEARBEITERVORGABE WHERE BEARBEITER=20").at(0).AsString(),
              MakeWeekDistribution(false, Currency::FromScaled(12000000)));
    EXPECT_EQ(fbtest::Column(*db, "SELECT SOLL FROM BEARBEITERVORGABE WHERE BEARBEITER=21"), std::vector<Variant>{Variant(10000)});
    // User 21 works full time and has no week target of his own, so he gets the month's row but
    // none with ISMONTH=0.
    EXPECT_EQ(fbtest::Column(*db, "SELECT COUNT(*) FROM BEARBEITERVORGABE WHERE BEARBEITER=21 AND ISMONTH=0").at(0).AsInt64(), 0);
    // The group's targets go into the same table as those of the users, with the group's id in
    // BEARBEITER.
    EXPECT_EQ(fbtest::Column(*db, "SELECT COUNT(*) FROM BEARBEITERVORGABE WHERE BEARBEITER=10").at(0).AsInt64(), 3);
    // With the groups gone the step has no standard group to take targets from and must stop with
    // an error. The table list now names BEARBEITERVORGABE, which the first call has already
    // created.
    fbtest::Exec(*db, {"DELETE FROM BENUTZERGRUPPE"});
    EXPECT_EQ(MessageOf<Exception>([&] { step.PrepareSource(*db, {"BEARBEITERVORGABE"}); }), "could not find standard user group");
}

}  // namespace
}  // namespace kalmor::test
