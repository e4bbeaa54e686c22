// The storage description the mappers build from the model, the texts of
// its statements, and the generation and cleaning runs on a real database.
#include <gtest/gtest.h>

#include <algorithm>

#include "MappingFixture.h"
#include "kern/KernModel.h"
#include "persistence/mapping/KernColumnMappers.h"
#include "persistence/mapping/KernLogHandler.h"
#include "persistence/sql/SqlUtils.h"

using namespace kalmor;
using namespace kalmor::maptest;

namespace {

// Loads a model text and returns the mapper the model creates for it. The cast is unchecked, so
// the text must name the default system mapper. Callers declare the model before the mapper, so
// that it is destroyed after it.
std::unique_ptr<TKernSystemDefaultMapper> MapperOf(TKernModel& model, const char* text = kModel) {
    model.SetModelAsStrings(Lines(text));
    std::unique_ptr<TKernSystemPersistenceMapper> m = model.CreateSystemPersistenceMapper();
    return std::unique_ptr<TKernSystemDefaultMapper>(static_cast<TKernSystemDefaultMapper*>(m.release()));
}

// Throws instead of returning null, so that callers can chain calls on the result; an unknown name
// then fails the test with the table in the message.
TKernSQLTableDescription* Table(TKernSystemDefaultMapper& m, const std::string& name) {
    TKernSQLTableDescription* t = m.BDEDescription()->GetTables().ItemBySQLName(name);
    if (!t) throw std::runtime_error("no table " + name);
    return t;
}

// Leaves out the primary index, which the table text already declares as a constraint.
std::vector<std::string> IndexTexts(TKernSQLTableDescription* t) {
    std::vector<std::string> texts;
    for (int i = 0; i < t->GetIndexes().Count(); ++i)
        if (t->GetIndexes().GetItem(i) != t->GetPrimaryIndex()) texts.push_back(t->IndexText(*t->GetIndexes().GetItem(i)));
    return texts;
}

}  // namespace

TEST(KernSchema, TheCourseTableHoldsItsClassPathWithKeyAndIndexes) {
    TKernModel model;
    auto mapper = MapperOf(model);
    // Superclasses without a table of their own pass their members down, so the columns of classes
    // 29 and 30 stand before those of Kurs. A nullable column has an empty null part, which leaves
    // the blank before its comma. Link indexes below carry the id of the table's class, then that
    // of the declaring class: IX_100_29_1_0 is Creator, the second link of class 29, in the table
    // of class 100.
    EXPECT_EQ(Table(*mapper, "Kurs")->TableText(),
              "CREATE TABLE Kurs (KERN_ID INTEGER NOT NULL, \r\n"
              "KERN_TYPE SMALLINT NOT NULL, \r\n"
              "CreationDateTime DATE , \r\n"
              "EintragID VARCHAR(255) , \r\n"
              "StringRepExpression VARCHAR(255) , \r\n"
              "ModifiedDateTime DATE , \r\n"
              "Bemerkung BLOB , \r\n"
              "Modifier integer , \r\n"
              "Creator integer , \r\n"
              "Keys VARCHAR(1000) NOT NULL, \r\n"
              "Tags VARCHAR(1000) NOT NULL, \r\n"
              "xDokPfad VARCHAR(255) , \r\n"
              "newlyCreatedBy integer , \r\n"
              "DatumVon DATE NOT NULL, \r\n"
              "Kurs DOUBLE PRECISION NOT NULL, \r\n"
              "Leitwaehrung integer , \r\n"
              "Waehrung integer , \r\n"
              "CONSTRAINT PK_100 PRIMARY KEY (KERN_ID));");
    // DatumVon (attribute 0 of Kurs) gets no index: IX_100_0 is there already.
    EXPECT_EQ(IndexTexts(Table(*mapper, "Kurs")),
              (std::vector<std::string>{"CREATE INDEX IXTYPE_100 ON Kurs(KERN_TYPE);",
                                        "CREATE INDEX IX_100_0 ON Kurs(CreationDateTime);",
                                        "CREATE INDEX IX_100_4 ON Kurs(ModifiedDateTime);",
                                        "CREATE INDEX IX_100_29_0_0 ON Kurs(Modifier);",
                                        "CREATE INDEX IX_100_29_1_0 ON Kurs(Creator);",
                                        "CREATE INDEX IX_100_30_0_0 ON Kurs(newlyCreatedBy);",
                                        "CREATE INDEX IX_100_100_0_0 ON Kurs(Leitwaehrung);",
                                        "CREATE INDEX IX_100_100_1_0 ON Kurs(Waehrung);"}));
    // The root table has no members to store, just the id and the class of an object.
    EXPECT_EQ(Table(*mapper, "BusinessClassesRoot")->TableText(),
              "CREATE TABLE BusinessClassesRoot (KERN_ID INTEGER NOT NULL, \r\n"
              "KERN_TYPE SMALLINT NOT NULL, \r\n"
              "CONSTRAINT PK_35 PRIMARY KEY (KERN_ID));");
    EXPECT_EQ(Table(*mapper, "KERN_TYPE")->TableText(),
              "CREATE TABLE KERN_TYPE (KERN_TYPE SMALLINT NOT NULL, \r\n"
              "CLASSNAME VARCHAR(255) NOT NULL, \r\n"
              "CONSTRAINT PK_ID PRIMARY KEY (KERN_TYPE));");
    // This table has no key: generation puts a single row into it, the first id.
    EXPECT_EQ(Table(*mapper, "KERN_ID")->TableText(), "CREATE TABLE KERN_ID (KERN_ID INTEGER NOT NULL);");
    EXPECT_EQ(Table(*mapper, "Kurs")->DropText(), "DROP TABLE Kurs; ");
}

TEST(KernSchema, TablesFollowTheMappingsOfTheClassPath) {
    TKernModel model;
    auto mapper = MapperOf(model);
    // Class tables in the order the classes were mapped, then KERN_ID and
    // KERN_TYPE; no table for mapping 1 and 2, for transient classes, and
    // the explicit table name of Language.
    std::vector<std::string> names = mapper->BDEDescription()->GetTables().ToStrings();
    EXPECT_EQ(names.front(), "BusinessClassesRoot");
    EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()), (std::vector<std::string>{"KERN_ID", "KERN_TYPE"}));
    for (const char* absent : {"Eintrag", "UserEintrag", "Leiter", "Notiz", "Language"})
        EXPECT_EQ(std::count(names.begin(), names.end(), absent), 0) << absent;
    // The explicit name replaces the class name, so Lang is there once and Language, checked
    // above, not at all.
    EXPECT_EQ(std::count(names.begin(), names.end(), "Lang"), 1);

    // A mapping-1 class stores its own members in the table of its
    // superclass, without the date index there.
    TKernSQLTableDescription* bearbeiter = Table(*mapper, "Bearbeiter");
    // Stufe and Ernannt belong to Leiter, class 51, whose objects are rows of Bearbeiter. Such
    // columns have to be found here, since no table Leiter exists.
    EXPECT_NE(bearbeiter->GetColumns().ItemBySQLName("Stufe"), nullptr);
    EXPECT_NE(bearbeiter->GetColumns().ItemBySQLName("Ernannt"), nullptr);
    EXPECT_EQ(bearbeiter->GetIndexes().ItemBySQLName("IX_51_1"), nullptr);

    // One object mapper per class at its run-time position, member mapper
    // entries at the member indexes (empty for derived, transient members).
    auto* kurs = static_cast<TKernObjectSQLMapper*>(mapper->GetObjectMappers().FindByClassId(100));
    ASSERT_NE(kurs, nullptr);
    // The two tables are the root table and Kurs: an object of this class has a row in both.
    EXPECT_EQ(kurs->GetTables().size(), 2u);
    EXPECT_EQ(kurs->GetMainTable()->GetSQLName(), "Kurs");
    EXPECT_EQ(kurs->GetMemberMappers().GetMapper(3), nullptr);  // Anzeige, derived
    EXPECT_NE(kurs->GetMemberMappers().GetMapper(4), nullptr);  // ModifiedDateTime
    auto* leiter = static_cast<TKernObjectSQLMapper*>(mapper->GetObjectMappers().FindByClassId(51));
    EXPECT_EQ(leiter->GetMainTable()->GetSQLName(), "Bearbeiter");
    EXPECT_EQ(leiter->GetTypeList(), "51");
    // The list names the class ids whose rows count as objects of the class, subclasses before the
    // class itself. Reading Bearbeiter must also find rows of type 51, while Leiter above accepts
    // 51 alone.
    EXPECT_EQ(mapper->GetObjectMappers().FindByClassId(50)->GetTypeList(), "51, 50");
    auto* eintrag = static_cast<TKernObjectSQLMapper*>(mapper->GetObjectMappers().FindByClassId(29));
    // Without a table the class has no rows of its own, yet its type list is filled, because its
    // objects are stored by the subclasses 100 and 30.
    EXPECT_EQ(eintrag->GetMainTable(), nullptr);
    EXPECT_EQ(eintrag->GetTypeList(), "100, 30, 29");
    auto* notiz = mapper->GetObjectMappers().FindByClassId(46);
    ASSERT_NE(notiz, nullptr);  // a transient class keeps its place
    EXPECT_EQ(notiz->GetMemberMappers().GetMapper(0), nullptr);
    // The link class adds two stored single links after its own members.
    auto* zuordnung = mapper->GetObjectMappers().FindByClassId(42);
    // One member of its own at index 0 and the two links at 1 and 2 make three.
    EXPECT_EQ(zuordnung->GetMemberMappers().Count(), 3);
    EXPECT_TRUE(zuordnung->GetMemberMappers().GetMapper(1)->GetIsStored());
    EXPECT_TRUE(zuordnung->GetMemberMappers().GetMapper(2)->GetIsStored());
}

TEST(KernSchema, ColumnTypesFollowTheMemberTypes) {
    TKernModel model;
    auto mapper = MapperOf(model);
    TKernSQLTableDescription* werte = Table(*mapper, "Werte");
    struct Case {
        const char* column;
        const char* text;
    };
    // The expected texts show the rules by example. Nullable columns end in a blank where others
    // have NOT NULL. The byte-sized Winzig and Kurz share SMALLINT with Klein, but Wort needs
    // INTEGER, as its values reach 65535. Anhang takes two columns, one for the bytes and one for
    // the content type.
    const Case cases[] = {
        {"Text", "Text VARCHAR(80) "},           {"Pflicht", "Pflicht VARCHAR(1000) NOT NULL"},
        {"Zahl", "Zahl INTEGER "},               {"Klein", "Klein SMALLINT "},
        {"Winzig", "Winzig SMALLINT "},          {"Kurz", "Kurz SMALLINT "},
        {"Wort", "Wort INTEGER "},               {"Faktor", "Faktor DOUBLE PRECISION "},
        {"Betrag", "Betrag DOUBLE PRECISION "},  {"Preis", "Preis DOUBLE PRECISION "},
        {"Datum", "Datum DATE "},                {"Termin", "Termin DATE "},
        {"Zeit", "Zeit DATE "},                  {"Bild", "Bild BLOB "},
        {"Anhang", "Anhang BLOB "},              {"Anhang_Content", "Anhang_Content VARCHAR(63) "},
        {"Dokument", "Dokument BLOB "},          {"Aktiv", "Aktiv INTEGER NOT NULL"},
        {"Art", "Art INTEGER NOT NULL"},         {"Titel", "Titel BLOB "},
        {"Waehrung", "Waehrung integer "},
    };
    for (const Case& c : cases) {
        TKernSQLColumnDescription* column = werte->GetColumns().ItemBySQLName(c.column);
        // Has to be fatal, because the next line uses the pointer.
        ASSERT_NE(column, nullptr) << c.column;
        EXPECT_EQ(column->ColumnText(), c.text) << c.column;
    }
    EXPECT_EQ(werte->GetColumns().ItemBySQLName("Merker"), nullptr);  // not persistent
    EXPECT_EQ(werte->GetColumns().ItemBySQLName("Teile"), nullptr);   // a multi link has no column
    // The ordered end stores the position beside the link in the other table.
    TKernSQLTableDescription* teil = Table(*mapper, "Teil");
    // The link and its position are two columns of the part's row, so moving a part within the
    // list changes Werte_O and leaves Werte alone.
    EXPECT_EQ(teil->GetColumns().ItemBySQLName("Werte")->ColumnText(), "Werte integer ");
    EXPECT_EQ(teil->GetColumns().ItemBySQLName("Werte_O")->ColumnText(), "Werte_O integer ");
    // The date index sits on the date columns of the own table.
    EXPECT_NE(werte->GetIndexes().ItemBySQLName("IX_40_10"), nullptr);
    EXPECT_NE(werte->GetIndexes().ItemBySQLName("IX_40_11"), nullptr);
}

TEST(KernSchema, OnMicrosoftSqlServerBlobsAndDatesTakeItsTypes) {
    // The dialect belongs to the shared helper and not to the model. It is set before the model is
    // mapped, so that both the mapping and the column texts see it.
    SqlHelper().SetDialect(TSqlDialect::sdMsSql);
    TKernModel model;
    auto mapper = MapperOf(model);
    TKernSQLTableDescription* werte = Table(*mapper, "Werte");
    EXPECT_EQ(werte->GetColumns().ItemBySQLName("Bild")->ColumnText(), "Bild VARCHAR(MAX) ");
    EXPECT_EQ(werte->GetColumns().ItemBySQLName("Titel")->ColumnText(), "Titel VARCHAR(MAX) ");
    EXPECT_EQ(werte->GetColumns().ItemBySQLName("Termin")->ColumnText(), "Termin DATETIME ");
    EXPECT_EQ(werte->GetColumns().ItemBySQLName("Datum")->ColumnText(), "Datum DATETIME ");
    // Time and blobs with content keep their mappers.
    EXPECT_EQ(werte->GetColumns().ItemBySQLName("Zeit")->ColumnText(), "Zeit DATE ");
    EXPECT_EQ(werte->GetColumns().ItemBySQLName("Anhang")->ColumnText(), "Anhang BLOB ");
}

TEST(KernSchema, ModelsNameTheirSystemMapper) {
    TKernModel model;
    std::string text = kModel;
    // 33 is the length of the text searched for, quotes and blank included, and must change with
    // it. If the model text no longer held it, find would return npos and replace would throw.
    text.replace(text.find("\"BusinessClassesRoot\" \"<default>\""), 33, "\"BusinessClassesRoot\" \"Unbekannt\"");
    model.SetModelAsStrings(Lines(text.c_str()));
    // The unknown name is refused when the mapper is created; loading the model accepts it.
    EXPECT_THROW(model.CreateSystemPersistenceMapper(), EKern);
    TKernModel empty;
    EXPECT_NE(empty.CreateSystemPersistenceMapper(), nullptr);  // only the root class

    // A mapper that was given no database says so.
    TKernModel bound;
    auto mapper = MapperOf(bound);
    try {
        // Reaching the line after this call means nothing was thrown. The try block is used
        // instead of EXPECT_THROW because the message is checked too.
        mapper->GetQuery();
        ADD_FAILURE() << "a query without database";
    } catch (const EKern& e) {
        EXPECT_STREQ(e.what(), "TKernSystemBDEMapper: No database");
    }
}

// ------------------------------------------------------------ generation

namespace {

// Runs each test with both kinds of access. Unlike the round trip it opens no object space: the
// tests let a mapper generate its storage and then look at the database directly.
class Generation : public ::testing::TestWithParam<Access> {
protected:
    void SetUp() override { MAPTEST_NEED(GetParam()); }
    TempDir dir;
};

// Runs the generation with its parameters set by a callback instead of a dialog. The callback
// captures nothing and reads the choice from useSQL, which can be named there because it is
// static. A static is initialised just once, so the value is assigned separately on every call.
void Generate(TKernSystemPersistenceMapper& mapper, bool generateSQL) {
    auto& sql = static_cast<TKernSystemSQLMapper&>(mapper);
    static bool useSQL;
    useSQL = generateSQL;
    sql.SetOnPreparePSParams(
        [](void*, TKernPSParams& params) {
            params.ShowLogWindow = false;
            // The parameters arrive as the base type; the cast relies on an SQL mapper passing its
            // own kind.
            static_cast<TKernPSBDEParams&>(params).GenerateSQL = useSQL;
        },
        nullptr);
    mapper.CreatePersistentStorage();
}

// Compares the whole line, so the leading blanks, and with them the indentation level, are part of
// the check.
bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// A line of that text at any indentation.
bool HasText(const std::vector<std::string>& lines, const std::string& text) {
    // A line matches when it ends in the text and its first non-blank character is where the text
    // begins. With "    Done" and "Done" both positions are 4. "Not Done" ends the same way but
    // starts at 0, so it is refused.
    for (const auto& l : lines)
        if (l.size() >= text.size() && l.compare(l.size() - text.size(), text.size(), text) == 0 &&
            l.find_first_not_of(' ') == l.size() - text.size())
            return true;
    return false;
}

}  // namespace

TEST_P(Generation, WritesTheTablesTheClassRowsAndTheFirstId) {
    Database db(GetParam(), dir.File("gen.fdb"));
    db.Exec("CREATE TABLE Fremd (Nummer INTEGER)");
    // The row matters as much as the table: a table dropped and created again would come back
    // empty.
    db.Exec("INSERT INTO Fremd (Nummer) VALUES (7)");
    TKernModel model;
    auto mapper = MapperOf(model);
    mapper->OpenDatabase(db.Name(), "");
    for (int run = 0; run < 2; ++run) {  // the second run drops and creates again
        Generate(*mapper, true);
        // The handler is shared, but its list starts anew with a run, so front() is the first line
        // of this run.
        const std::vector<std::string>& log = GlobalKernLogHandler().GetLines();
        EXPECT_EQ(log.front(), "  Start Generating Persistent Storage");
        EXPECT_TRUE(HasLine(log, "    Cleaning Persistent Storage"));
        EXPECT_TRUE(HasLine(log, "      Keeping Table: FREMD"));
        // The first run finds no such table, the second finds the one made by the first. The name
        // is in capitals because the database folds unquoted names, while the creating line uses
        // the spelling of the model. Matching the two must therefore ignore case.
        EXPECT_EQ(HasLine(log, "      Deleting Table: KURS"), run == 1);
        EXPECT_TRUE(HasLine(log, "      Creating Table: Kurs"));
        EXPECT_TRUE(HasLine(log, "    Done Creating Tables"));
        EXPECT_TRUE(HasLine(log, "  Done Generating Persistent Storage"));
        EXPECT_TRUE(HasLine(log, "    Writing ClassIDs/ClassNames"));
        EXPECT_TRUE(HasLine(log, "  Initializing Default Persistent Storage Done"));
    }
    // A table the model does not name is never dropped.
    EXPECT_EQ(db.Column("SELECT Nummer FROM Fremd").size(), 1u);
    // Two runs still leave one row with the value 1, so the counter is created anew and not added
    // to.
    EXPECT_EQ(db.Column("SELECT KERN_ID FROM KERN_ID"), (std::vector<Variant>{Variant(int32_t{1})}));
    std::vector<Variant> ids = db.Column("SELECT KERN_TYPE FROM KERN_TYPE ORDER BY KERN_TYPE");
    // There is a row for every object mapper, and transient classes have one too. The count is
    // therefore higher than that of the class tables.
    ASSERT_EQ(static_cast<int>(ids.size()), mapper->GetObjectMappers().Count());
    EXPECT_EQ(ids.front().AsInteger(), 29);
    EXPECT_EQ(ids.back().AsInteger(), 100);
    EXPECT_EQ(db.Column("SELECT CLASSNAME FROM KERN_TYPE WHERE KERN_TYPE = 100").at(0).AsString(), "Kurs");
    // Every described table with its indexes exists.
    std::vector<std::string> tables = db.TableNames();
    for (const char* t : {"BUSINESSCLASSESROOT", "KURS", "WERTE", "LANG", "ZUORDNUNG", "KERN_ID", "KERN_TYPE"})
        EXPECT_EQ(std::count(tables.begin(), tables.end(), t), 1) << t;
    // The indexes are separate statements after CREATE TABLE, so finding the tables does not prove
    // them. One of them is looked up in the system table.
    EXPECT_EQ(db.Column("SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_100_4'").size(), 1u);
}

TEST_P(Generation, AnErrorAbortsTheRunWithItsMessage) {
    Database db(GetParam(), dir.File("abort.fdb"));
    TKernModel model;
    auto mapper = MapperOf(model);
    mapper->OpenDatabase(db.Name(), "");
    // Table objects cannot create tables on this engine: its error ends the run.
    std::string message;
    try {
        Generate(*mapper, false);
    } catch (const std::exception& e) {
        message = e.what();
    }
    // An empty message would mean that Generate returned normally. The error has to reach the
    // caller as well as the log.
    ASSERT_FALSE(message.empty());
    const std::vector<std::string>& log = GlobalKernLogHandler().GetLines();
    // HasText ignores the indentation, because the level at the moment of the error depends on the
    // step that failed.
    EXPECT_TRUE(HasText(log, "Generation of Persistent Storage Aborted (" + message + ")")) << message;
    EXPECT_FALSE(HasLine(log, "  Done Generating Persistent Storage"));

    // A statement error aborts the SQL path the same way.
    db.Exec("CREATE VIEW Sicht AS SELECT 1 AS X FROM RDB$DATABASE");
    // Tables and views share one set of names in the database, so creating a table Sicht fails
    // beside the view of that name. The statement itself is well formed; the error comes from the
    // database.
    mapper->BDEDescription()->AddTable("Sicht")->AddColumn("X", "INTEGER", true, 0, TFieldType::ftInteger, "");
    // Cleared so that the message of the first run cannot pass for one of the second.
    message.clear();
    try {
        Generate(*mapper, true);
    } catch (const std::exception& e) {
        message = e.what();
    }
    ASSERT_FALSE(message.empty());
    EXPECT_TRUE(HasText(GlobalKernLogHandler().GetLines(), "Generation of Persistent Storage Aborted (" + message + ")"));
}

// A declared unique attribute: its column carries a unique index, so that the
// database refuses a second row with the same value (a plain attribute gets
// none).
TEST_P(Generation, ADeclaredUniqueAttributeRefusesASecondRowOfItsValue) {
    // Must come before MapperOf, which builds the indexes. The names are given in other capitals
    // than the model's Kurs, so the declaration has to match regardless of case.
    DeclareUniqueAttribute("kurs", "KURS");
    TKernModel model;
    auto mapper = MapperOf(model);
    const std::vector<std::string> texts = IndexTexts(Table(*mapper, "Kurs"));
    // The name is built from class 100 and attribute 1: DatumVon is attribute 0 and Kurs the next.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "CREATE UNIQUE INDEX UX_100_1 ON Kurs(Kurs);"), 1);
    // Exactly one unique index shows that the declaration does not spread to other columns of the
    // table.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.find("UNIQUE") != t.npos; }),
              1);

    Database db(GetParam(), dir.File("unique.fdb"));
    mapper->OpenDatabase(db.Name(), "");
    Generate(*mapper, true);
    // All NOT NULL columns get a value, so a refusal below cannot come from a missing one. The
    // second row differs in Kurs, 2.5 against 1.5, and has to be accepted although its date is the
    // same.
    db.Exec("INSERT INTO Kurs (KERN_ID, KERN_TYPE, Kurs, Keys, Tags, DatumVon) VALUES (1, 100, 1.5, '', '', '2020-01-01')");
    db.Exec("INSERT INTO Kurs (KERN_ID, KERN_TYPE, Kurs, Keys, Tags, DatumVon) VALUES (2, 100, 2.5, '', '', '2020-01-01')");
    EXPECT_ANY_THROW(
        db.Exec("INSERT INTO Kurs (KERN_ID, KERN_TYPE, Kurs, Keys, Tags, DatumVon) VALUES (3, 100, 1.5, '', '', '2020-01-01')"));
    // The refused row had the new id 3, so the primary key was not the reason, and the two earlier
    // rows are still there.
    EXPECT_EQ(db.Column("SELECT KERN_ID FROM Kurs ORDER BY KERN_ID").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Access, Generation, ::testing::Values(Access::Embedded, Access::Server),
                         [](const auto& info) { return std::string(AccessName(info.param)); });
