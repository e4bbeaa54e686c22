// Generation and cleaning of the storage through table objects, against a
// database whose table objects record what they are asked (neither engine
// creates or drops tables through table objects): the columns and the first
// 65 indexes of each table, the commit every 200 tables, the questions about
// foreign tables, the initial rows and the deletion of one described table.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "base/Exception.h"
#include "base/Text.h"
#include "kerncore/KernInterfaced.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/mapping/KernLogHandler.h"
#include "persistence/mapping/KernPSDescription.h"

using namespace kalmor;

namespace {

// The tables of the recording database and what was done to them, one
// entry per operation: "start", "commit", "rollback", "create <table>",
// "drop <table>", "row <table>: <field>=<value> ...".
struct Store {
    // Sorted by exact name, so tables are listed, and therefore cleaned, in that order. The key
    // keeps the spelling it was created with. "KURS" and "Kurs" would be two entries here,
    // although Find treats them as the same table.
    std::map<std::string, std::vector<std::string>> tables;  // name → column names
    std::vector<std::string> journal;
    std::set<std::string> refuseDrop;  // tables whose drop fails
    bool inTransaction = false;
    // The last created table's definitions.
    TKernFieldDefs createdFields;
    // Overwritten by each CreateTable, so after a run with several tables only the definitions of
    // the last one can be checked here.
    TKernIndexDefs createdIndexes;

    // Scans the map instead of looking up the key because names are compared without regard to
    // case. A table without columns still gives a pointer, to an empty list; only an absent table
    // gives nullptr. The pointer is good until that table is dropped.
    const std::vector<std::string>* Find(const std::string& name) const {
        for (const auto& [n, columns] : tables)
            if (text::SameText(n, name)) return &columns;
        return nullptr;
    }
    // Returns the matching entries in journal order. Searching backwards from position 0 tests
    // only the start of the entry, so "row" finds "row KERN_ID: KERN_ID=1" but not an entry that
    // has the word further on.
    std::vector<std::string> Starting(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& e : journal)
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        return out;
    }
};

// Makes a call outside the expected set fail with its name. As it never returns, the overrides
// below with a result type need no return statement.
[[noreturn]] void NotUsed(const char* what) { throw Exception(std::string("not used by generation: ") + what); }

// Keeps its name, definitions and current row to itself until CreateTable, DeleteTable or Post
// writes them to the shared Store. The record therefore outlives the table object, while the Store
// has to outlive every table that refers to it.
class RecordingTable : public TKernDataSetComponent, public TKernNonRefCountedObject, public IKernTable {
    KERN_CLASS(RecordingTable, TKernNonRefCountedObject)
public:
    explicit RecordingTable(Store& store) : store_(store) {}
    // Each cast selects the base that belongs to the requested interface. With several bases their
    // addresses can differ, so a plain this pointer would not do for an untyped result.
    IInterface* QueryInterface(const InterfaceId& iid) override {
        if (iid == IID_IKernTable) return static_cast<IKernTable*>(this);
        if (iid == IID_IKernDataSet) return static_cast<IKernDataSet*>(this);
        return TKernNonRefCountedObject::QueryInterface(iid);
    }
    // Nothing is counted, and Release below does not free the object. Its lifetime is up to
    // whoever holds the table that CreateTable of the database returned.
    int32_t AddRef() override { return -1; }
    int32_t Release() override { return -1; }
    void Close() override { open_ = false; }

    // Table.
    void SetTableName(const std::string& name) override { name_ = name; }
    std::string GetTableName() override { return name_; }
    // Linking reads the field definitions of an existing table.
    void LinkToDatabase(IKernDataBase*) override {
        // Clearing first keeps a second link from adding the columns twice. A name the store does
        // not know leaves the definitions empty, which is the state a table to be created starts
        // from. SetTableName has to come before.
        defs_.Clear();
        if (const std::vector<std::string>* columns = store_.Find(name_))
            for (const std::string& c : *columns) {
                // Only the name is filled in. That is enough for cleaning to recognise a storage
                // table by its KERN_ID column.
                TKernFieldDef def;
                def.Name = c;
                defs_.Add(def);
            }
    }
    void SetExclusive(bool exclusive) override { exclusive_ = exclusive; }
    bool GetExclusive() override { return exclusive_; }
    void AddIndex(const std::string& name, const std::string& fields, uint32_t options,
                  const std::string& descFields) override {
        // The definition takes the descending fields before the options, the reverse of the
        // parameter order above.
        indexes_.push_back({name, fields, descFields, options});
    }
    TKernIndexDefs& GetIndexDefs() override { return indexes_; }
    void CreateTable() override {
        // Checked before anything is recorded, so a caller that forgets SetExclusive(true) leaves
        // neither a table nor a journal entry.
        if (!exclusive_) throw Exception("create without exclusive access");
        std::vector<std::string> columns;
        for (int32_t i = 0; i < defs_.Count(); ++i) columns.push_back(defs_.Items(i).Name);
        // An entry of exactly this name is replaced together with its columns.
        store_.tables[name_] = columns;
        // Copied, not referenced, so the tests can read the definitions after the table object is
        // gone.
        store_.createdFields = defs_;
        store_.createdIndexes = indexes_;
        store_.journal.push_back("create " + name_);
    }
    void DeleteTable() override {
        if (!exclusive_) throw Exception("drop without exclusive access");
        // Refuses before the store is touched: the table stays and no "drop" entry is written. The
        // name must match the spelling in refuseDrop exactly, unlike the comparison in the loop
        // below.
        if (store_.refuseDrop.count(name_)) throw Exception("table " + name_ + " is in use");
        for (auto it = store_.tables.begin(); it != store_.tables.end(); ++it)
            if (text::SameText(it->first, name_)) {
                // The erased iterator can't be advanced any more, so the loop has to end right
                // here.
                store_.tables.erase(it);
                break;
            }
        // Journals the name the caller set, not the stored key: dropping "KURS" through a table
        // named "Kurs" is recorded as "drop Kurs".
        store_.journal.push_back("drop " + name_);
    }
    void ReturnToPool() override { NotUsed("ReturnToPool"); }
    bool GetExists() override { NotUsed("GetExists"); }

    // Rows: appended values, written by Post.
    void Open() override {
        if (!store_.Find(name_)) throw Exception("no table " + name_);
        open_ = true;
    }
    void Append() override {
        if (!open_) throw Exception("append to a closed table");
        // Starts the text of a new row; SetFieldValue extends it and Post writes it to the
        // journal. Setting KERN_TYPE to 35 and CLASSNAME to Kurs gives "row KERN_TYPE:
        // KERN_TYPE=35 CLASSNAME=Kurs". The order of the fields is the order of the calls, and a
        // row that is not posted leaves no trace.
        row_ = "row " + name_ + ":";
    }
    void SetFieldValue(const std::string& name, const Variant& value) override {
        row_ += " " + name + "=" + value.AsString();
    }
    void Post() override { store_.journal.push_back(row_); }
    TKernFieldDefs& GetFieldDefs() override { return defs_; }
    TKernDataSetComponent* GetDataSet() override { return this; }

    TKernField& FieldByName(const std::string&) override { NotUsed("FieldByName"); }
    TKernField* FindField(const std::string&) override { NotUsed("FindField"); }
    void First() override { NotUsed("First"); }
    bool Eof() override { NotUsed("Eof"); }
    TKernFields& GetFields() override { NotUsed("GetFields"); }
    Variant GetFieldValue(const std::string&) override { NotUsed("GetFieldValue"); }
    void Next() override { NotUsed("Next"); }
    void Edit() override { NotUsed("Edit"); }

private:
    Store& store_;
    std::string name_;
    bool exclusive_ = false;
    bool open_ = false;
    TKernFieldDefs defs_;
    TKernIndexDefs indexes_;
    std::string row_;
};

// Hands out RecordingTable objects that all write to its one store, and journals the transaction
// calls between their entries, so the journal shows how tables and commits interleave.
class RecordingDatabase : public TKernNonRefCountedObject, public IKernDataBase {
    KERN_CLASS(RecordingDatabase, TKernNonRefCountedObject)
public:
    IInterface* QueryInterface(const InterfaceId& iid) override {
        if (iid == IID_IKernDataBase) return static_cast<IKernDataBase*>(this);
        return TKernNonRefCountedObject::QueryInterface(iid);
    }
    int32_t AddRef() override { return -1; }
    int32_t Release() override { return -1; }

    Store store;

    // Gives an unnamed table object only. The store gains a table when CreateTable is called on
    // that object.
    IKernTable* CreateTable() override { return new RecordingTable(store); }
    // An empty pattern lists every table; any other pattern is compared as a whole name without
    // regard to case, with no wildcards. Old content of the list is dropped first.
    void AlltableNames(const std::string& pattern, bool, std::vector<std::string>& list) override {
        list.clear();
        for (const auto& [name, columns] : store.tables)
            if (pattern.empty() || text::SameText(pattern, name)) list.push_back(name);
    }
    bool GetIsSqlDatabase() override { return true; }
    bool GetInTransaction() override { return store.inTransaction; }
    void StartTransaction() override {
        // Nested transactions are refused here, and Commit refuses to run without one, so the
        // events in the journal pair up unless a rollback intervenes.
        if (store.inTransaction) throw Exception("transaction already open");
        store.inTransaction = true;
        store.journal.push_back("start");
    }
    void Commit() override {
        if (!store.inTransaction) throw Exception("no transaction");
        store.inTransaction = false;
        store.journal.push_back("commit");
    }
    // Accepts a call without an open transaction. Only the flag and the journal change: tables
    // created or dropped since the start stay as they are.
    void Rollback() override {
        store.inTransaction = false;
        store.journal.push_back("rollback");
    }
    bool GetConnected() override { return true; }
    std::string GetDatabaseName() override { return "recording"; }
    TKernServerKind GetServerKind() override { return TKernServerKind::Other; }

    TKernConnectionComponent* GetConnection() override { NotUsed("GetConnection"); }
    void SetPasswordDecoder(TKernDbCallback, void*) override { NotUsed("SetPasswordDecoder"); }
    TKernDbCallbackSlot GetPasswordDecoder() override { NotUsed("GetPasswordDecoder"); }
    void SetAfterConnect(TKernDbCallback, void*) override { NotUsed("SetAfterConnect"); }
    TKernDbCallbackSlot GetAfterConnect() override { NotUsed("GetAfterConnect"); }
    void FreeNotification(TKernComponent*) override { NotUsed("FreeNotification"); }
    void Open() override { NotUsed("Open"); }
    void Close() override { NotUsed("Close"); }
    void GetFieldNames(const std::string&, std::vector<std::string>&) override { NotUsed("GetFieldNames"); }
    void SetLoginPrompt(bool) override { NotUsed("SetLoginPrompt"); }
    bool GetLoginPrompt() override { NotUsed("GetLoginPrompt"); }
    void SetStayConnected(bool) override { NotUsed("SetStayConnected"); }
    bool GetStayConnected() override { NotUsed("GetStayConnected"); }
    void ReturnToPool() override { NotUsed("ReturnToPool"); }
    void SetUserName(const std::string&) override { NotUsed("SetUserName"); }
    void SetPassword(const std::string&) override { NotUsed("SetPassword"); }
    void SetStoredPassword(const std::string&) override { NotUsed("SetStoredPassword"); }
    bool GetScreenCursor() override { NotUsed("GetScreenCursor"); }
    void SetScreenCursor(bool) override { NotUsed("SetScreenCursor"); }
    IKernQuery* CreateQuery() override { NotUsed("CreateQuery"); }
};

// A described table with the two columns and two indexes every class
// table has.
TKernBDETableDescription* AddClassTable(TKernBDESystemDescription& d, const std::string& name, int32_t id) {
    TKernBDETableDescription* t = d.AddTable(name);
    t->AddColumn("KERN_ID", "INTEGER", false, 0, TFieldType::ftInteger, "NOT NULL");
    t->AddColumn("KERN_TYPE", "SMALLINT", false, 0, TFieldType::ftSmallint, "NOT NULL");
    // The last two arguments are primary and unique. These two indexes take positions 0 and 1, so
    // an index a test adds afterwards as number i stands at position i + 2. The id in the name
    // keeps the index names of different tables apart.
    t->AddIndex(Format("PK_%d", {id}), "KERN_ID", true, true);
    t->AddIndex(Format("IXTYPE_%d", {id}), "KERN_TYPE", false, false);
    return t;
}

// The parameters point to the database member of the same object, so a copy would still refer to
// the database of its source. The database is declared first and thus destroyed last, after the
// description and the parameters.
struct GenerationRun {
    RecordingDatabase db;
    TKernDefaultSystemDescription description;
    TKernPSDefaultParams params;
    GenerationRun() {
        params.Database = &db;
        params.ShowLogWindow = false;
    }
    void Generate() { description.CreatePersistentStorage(params); }
};

// The lines belong to the global log handler that all tests of the process share. A test that
// compares the whole log has to clear it first.
const std::vector<std::string>& LogLines() { return GlobalKernLogHandler().GetLines(); }

// The lines of that text at any indentation.
int CountLogged(const std::string& text) {
    int n = 0;
    for (const std::string& l : LogLines()) {
        const size_t start = l.find_first_not_of(' ');
        // The rest of the line after the indentation must equal the text completely: "Table Kurs"
        // does not count "  Table Kurs not Present". A line of blanks only is skipped, since
        // comparing from npos would throw.
        if (start != std::string::npos && l.compare(start, std::string::npos, text) == 0) ++n;
    }
    return n;
}
bool Logged(const std::string& text) { return CountLogged(text) > 0; }

}  // namespace

TEST(TableObjectStorage, EveryTableGetsItsColumnsTheFirst65IndexesAndTheInitialRows) {
    GenerationRun run;
    // Without this flag generation writes no initial rows, as the next test checks.
    run.params.HasPersistentClasses = true;
    // Added with the higher id first, so that rows sorted by class id can be told from rows in the
    // order of adding.
    run.params.AddClass(100, "Kurs");
    run.params.AddClass(35, "BusinessClassesRoot");
    TKernBDETableDescription* kurs = AddClassTable(run.description, "Kurs", 100);
    kurs->AddColumn("Bezeichnung", "VARCHAR(80)", true, 80, TFieldType::ftString, "");
    // With the two from AddClassTable this makes 70 indexes. IX_100_62 takes position 64, the last
    // one passed on, and IX_100_63 takes position 65, the first one left out.
    for (int i = 0; i < 68; ++i) kurs->AddIndex(Format("IX_100_%d", {i}), "Bezeichnung", false, false);
    // The initial rows are posted to KERN_ID and KERN_TYPE, and opening a table that was not
    // created throws, so both have to be described as well.
    TKernBDETableDescription* id = run.description.AddTable("KERN_ID");
    id->AddColumn("KERN_ID", "INTEGER", false, 0, TFieldType::ftInteger, "NOT NULL");
    TKernBDETableDescription* type = run.description.AddTable("KERN_TYPE");
    type->AddColumn("KERN_TYPE", "SMALLINT", false, 0, TFieldType::ftSmallint, "NOT NULL");
    type->AddColumn("CLASSNAME", "VARCHAR(255)", false, 255, TFieldType::ftString, "NOT NULL");
    type->AddIndex("PK_ID", "KERN_TYPE", true, true);

    run.Generate();
    EXPECT_EQ(run.db.store.Starting("create"),
              (std::vector<std::string>{"create Kurs", "create KERN_ID", "create KERN_TYPE"}));
    // The last table created is KERN_TYPE; Kurs was created before it.
    EXPECT_EQ(run.db.store.createdFields.Count(), 2);
    EXPECT_EQ(run.db.store.createdIndexes.size(), 1u);
    EXPECT_EQ(run.db.store.tables.at("Kurs"), (std::vector<std::string>{"KERN_ID", "KERN_TYPE", "Bezeichnung"}));
    // 70 indexes are described; the table object gets positions 0 to 64.
    EXPECT_TRUE(Logged("Adding Index: IX_100_62 on Bezeichnung"));
    EXPECT_FALSE(Logged("Adding Index: IX_100_63 on Bezeichnung"));
    // Kurs contributes 65 lines, KERN_TYPE one for PK_ID, and KERN_ID none as it has no index.
    EXPECT_EQ(std::count_if(LogLines().begin(), LogLines().end(),
                            [](const std::string& l) { return l.find("Adding Index: ") != std::string::npos; }),
              65 + 1);
    EXPECT_TRUE(Logged("Adding column: Bezeichnung [String, 80]"));
    // The class rows run by class id, then the first id.
    EXPECT_EQ(run.db.store.Starting("row"),
              (std::vector<std::string>{"row KERN_TYPE: KERN_TYPE=35 CLASSNAME=BusinessClassesRoot",
                                        "row KERN_TYPE: KERN_TYPE=100 CLASSNAME=Kurs", "row KERN_ID: KERN_ID=1"}));
    EXPECT_TRUE(Logged("Done Generating Persistent Storage"));
    EXPECT_TRUE(Logged("Initializing Default Persistent Storage Done"));
    // Without a transaction asked for, none is opened.
    EXPECT_TRUE(run.db.store.Starting("start").empty());
}

TEST(TableObjectStorage, TheIndexesOfATableObjectAreTheFirst65InTheirOrder) {
    GenerationRun run;
    TKernBDETableDescription* t = AddClassTable(run.description, "Viele", 7);
    // Every odd number is unique, so the options show whether an index kept its own flags after
    // the cut.
    for (int i = 0; i < 68; ++i) t->AddIndex(Format("IX_%d", {i}), "KERN_TYPE", false, i % 2 == 1);
    run.Generate();
    // Viele is the only table described, so the definitions of the last created table are its own.
    const TKernIndexDefs& indexes = run.db.store.createdIndexes;
    ASSERT_EQ(indexes.size(), 65u);
    EXPECT_EQ(indexes[0].Name, "PK_7");
    EXPECT_EQ(indexes[0].Options, ixPrimary | ixUnique);
    EXPECT_EQ(indexes[1].Name, "IXTYPE_7");
    EXPECT_EQ(indexes[64].Name, "IX_62");
    // Position 64 holds IX_62, an even number and so neither primary nor unique; position 63 holds
    // IX_61, which is odd and unique.
    EXPECT_EQ(indexes[64].Options, 0u);
    EXPECT_EQ(indexes[63].Options, ixUnique);
    // No persistent classes: no initial rows.
    EXPECT_TRUE(run.db.store.Starting("row").empty());
}

// With a transaction asked for, generation commits after the 202nd table and
// then after every further 201, and once at the end; cleaning runs in a
// transaction of its own.
TEST(TableObjectStorage, ATransactionIsCommittedEvery200Tables) {
    GenerationRun run;
    run.params.UseTransaction = true;
    // 450 tables split into 202, 201 and a remainder of 47, so both the first and the repeated
    // commit interval occur, and the last commit closes a partly filled one.
    for (int i = 0; i < 450; ++i) AddClassTable(run.description, Format("T%d", {i}), i);
    run.Generate();
    std::vector<std::string> shape;  // the transaction events with the tables between them
    int created = 0;
    for (const std::string& e : run.db.store.journal) {
        if (e.rfind("create", 0) == 0) {
            ++created;
            continue;
        }
        // The count is written before the event that ends it, so "202 tables" stands in front of
        // its "commit". Events that follow each other directly get no entry for zero tables.
        if (created) shape.push_back(std::to_string(created) + " tables");
        created = 0;
        shape.push_back(e);
    }
    if (created) shape.push_back(std::to_string(created) + " tables");
    EXPECT_EQ(shape, (std::vector<std::string>{"start", "commit",  // cleaning: nothing to drop
                                               "start", "202 tables", "commit", "start", "201 tables", "commit",
                                               "start", "47 tables", "commit"}));
    // Only the two commits in the middle of the generation write this line; the journal has four,
    // with the one after cleaning and the one at the end.
    EXPECT_EQ(CountLogged("Committing DataBase"), 2);
    EXPECT_FALSE(run.db.store.inTransaction);
}

// Cleaning drops the storage tables (by name, or by a KERN_ID column) and
// asks about every other table until an answer for all is given.
TEST(TableObjectStorage, CleaningAsksAboutForeignTablesUntilAnAnswerForAll) {
    struct Case {
        std::vector<int> answers;
        std::vector<std::string> dropped;  // of the foreign tables A to D
        size_t questions;
    };
    // In the first case A is kept, B is dropped, and the answer for C also settles D, which makes
    // three questions. In the second, the answer for B also drops C and D unasked. The last case
    // never gives an answer for all, so each of the four tables is asked about.
    const Case cases[] = {
        {{kqaNo, kqaYes, kqaNoAll}, {"B"}, 3},
        {{kqaYes, kqaYesAll}, {"A", "B", "C", "D"}, 2},
        {{kqaNoAll}, {}, 1},
        {{kqaNo, kqaNo, kqaNo, kqaYes}, {"D"}, 4},
    };
    for (const Case& c : cases) {
        // The number of questions differs in every case, so it is enough to identify the failing
        // one.
        SCOPED_TRACE(c.questions);
        GenerationRun run;
        // With neither a known name nor a KERN_ID column, these count as foreign.
        for (const char* foreign : {"A", "B", "C", "D"}) run.db.store.tables[foreign] = {"NUMMER"};
        run.db.store.tables["KERN_ID"] = {"KERN_ID"};
        run.db.store.tables["ALT"] = {"KERN_ID", "KERN_TYPE"};  // a class table of an older model
        run.db.store.tables["KERN_TYPE"] = {};                 // known by its name
        std::vector<std::string> asked;
        size_t next = 0;
        // The handler is global and refers to the locals of this pass, so it must be reset before
        // they go out of scope.
        SetKernQueryUserHandler([&](const std::string& caption, const std::string& question) {
            EXPECT_EQ(caption, "Delete Table");
            asked.push_back(question);
            // A question beyond the prepared answers gets a plain no, so it does not read past the
            // list and still shows up in the number asked.
            return next < c.answers.size() ? c.answers[next++] : kqaNo;
        });
        // No table is described, so the run only cleans.
        run.Generate();
        SetKernQueryUserHandler(nullptr);

        EXPECT_EQ(asked.size(), c.questions);
        EXPECT_EQ(asked.front(), "Table A does not seem to be a Kern table. Do you want to delete it.");
        // In the order the database lists its tables.
        std::vector<std::string> dropped;
        // One-letter names are the foreign tables, expected only if the case drops them. The
        // longer names are storage tables, dropped whatever the answers were.
        for (const char* name : {"A", "ALT", "B", "C", "D", "KERN_ID", "KERN_TYPE"})
            if (std::string(name).size() > 1 || std::count(c.dropped.begin(), c.dropped.end(), name))
                dropped.push_back(std::string("drop ") + name);
        EXPECT_EQ(run.db.store.Starting("drop"), dropped);
        for (const char* foreign : {"A", "B", "C", "D"}) {
            const bool gone = std::count(c.dropped.begin(), c.dropped.end(), foreign) > 0;
            EXPECT_EQ(Logged(std::string(gone ? "Deleting" : "Keeping") + " Table: " + foreign), true) << foreign;
            EXPECT_EQ(run.db.store.Find(foreign) == nullptr, gone) << foreign;
        }
    }
}

TEST(TableObjectStorage, ATableThatCannotBeDroppedIsLoggedAndCleaningGoesOn) {
    GenerationRun run;
    run.db.store.tables["ALT"] = {"KERN_ID"};
    run.db.store.tables["BELEGT"] = {"KERN_ID"};
    run.db.store.tables["KERN_ID"] = {"KERN_ID"};
    // BELEGT sorts between ALT and KERN_ID, so the drop of KERN_ID below shows that cleaning went
    // on after the failure.
    run.db.store.refuseDrop.insert("BELEGT");
    AddClassTable(run.description, "Neu", 1);
    run.Generate();
    // The text after the colon is the message of the exception that DeleteTable threw.
    EXPECT_TRUE(Logged("Error Deleting Table BELEGT: table BELEGT is in use"));
    EXPECT_EQ(run.db.store.Starting("drop"), (std::vector<std::string>{"drop ALT", "drop KERN_ID"}));
    EXPECT_EQ(run.db.store.Starting("create"), (std::vector<std::string>{"create Neu"}));
    EXPECT_TRUE(Logged("Done Cleaning Persistent Storage"));
}

TEST(TableObjectStorage, DeletingADescribedTableLooksForItFirst) {
    GenerationRun run;
    TKernBDETableDescription* kurs = AddClassTable(run.description, "Kurs", 100);
    // Both halves of the test compare the complete log, so each starts from an empty one.
    GlobalKernLogHandler().Clear();
    kurs->DeleteTable(run.params);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"  Locating Table: Kurs", "  Table Kurs not Present"}));
    EXPECT_TRUE(run.db.store.Starting("drop").empty());

    // Stored in capitals while the description says Kurs: the table is found regardless of case,
    // and both the log and the journal use the described spelling.
    run.db.store.tables["KURS"] = {"KERN_ID"};
    GlobalKernLogHandler().Clear();
    kurs->DeleteTable(run.params);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"  Locating Table: Kurs", "  Deleting Table: Kurs"}));
    EXPECT_EQ(run.db.store.Starting("drop"), (std::vector<std::string>{"drop Kurs"}));
    EXPECT_TRUE(run.db.store.tables.empty());
}
