// The default mapping on a real database: ids in blocks, the update step
// with its statements, the failed update, fetching by id, class and
// condition in batches.
#include <gtest/gtest.h>

#include <algorithm>

#include "MappingFixture.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "persistence/firebird/FbClient.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "persistence/sysdb/qorSystemDb.h"
#include "testing/persistence/FbTestSupport.h"

using namespace kalmor;
using namespace kalmor::maptest;

namespace {

class Mapped : public ::testing::TestWithParam<Access> {
protected:
    void SetUp() override {
        MAPTEST_NEED(GetParam());
        db = std::make_unique<Database>(GetParam(), dir.File("map.fdb"));
        space = std::make_unique<Space>(*db, true);
        Statements().Clear();
    }
    void TearDown() override {
        space.reset();
        db.reset();
    }
    // A fresh object space on the same database.
    void Reopen() {
        space.reset();
        space = std::make_unique<Space>(*db, false);
        Statements().Clear();
    }
    int32_t KernId() { return db->Column("SELECT KERN_ID FROM KERN_ID").at(0).AsInteger(); }
    TKernObject* NewBearbeiter(const std::string& kuerzel) {
        TKernObject* b = space->New("Bearbeiter");
        M<TBAString>(b, "kuerzel")->SetAsString(kuerzel);
        return b;
    }
    TKernObject* NewKurs() {
        TKernObject* k = space->New("Kurs");
        M<TBAString>(k, "keys")->SetAsString("k");
        M<TBAString>(k, "tags")->SetAsString("t");
        M<TBADateTime>(k, "datumVon")->SetAsDateTime(45000.5);
        M<TBAFloat>(k, "kurs")->SetAsFloat(1.08);
        return k;
    }

    TempDir dir;
    std::unique_ptr<Database> db;
    std::unique_ptr<Space> space;
};

}  // namespace

TEST_P(Mapped, NewObjectsTakeTheirIdsInOneBlockPerUpdate) {
    db->Exec("UPDATE KERN_ID SET KERN_ID = 41");
    TKernObject* a = NewBearbeiter("A");
    TKernObject* b = NewBearbeiter("B");
    TKernObject* c = NewBearbeiter("C");
    EXPECT_FALSE(static_cast<TKernPersistentObjectId*>(a->GetId())->HasDbValue());
    space->Save();
    std::vector<int32_t> ids{DbId(a), DbId(b), DbId(c)};
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int32_t>{41, 42, 43}));
    EXPECT_EQ(KernId(), 44);
    EXPECT_EQ(Statements().Starting("UPDATE KERN_ID SET KERN_ID = KERN_ID + 3").size(), 1u);

    TKernObject* d = NewBearbeiter("D");
    TKernObject* e = NewBearbeiter("E");
    space->Save();
    ids = {DbId(d), DbId(e)};
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int32_t>{44, 45}));
    EXPECT_EQ(KernId(), 46);
    // The ids are found in the id table under their values.
    EXPECT_EQ(TKernDefaultObjectId::FindId(space->System(), DbId(d)), d->GetId());
}

TEST_P(Mapped, CodeOutsideTheMappingRunsItsSqlOnTheObjectSpacesConnection) {
    EXPECT_EQ(GetSystemDatabase(), space->Mapper()->GetDatabase());
    IKernQuery* q = GetSystemQuery();
    q->GetSQL() = {"SELECT KERN_ID FROM KERN_ID"};
    q->Open();
    EXPECT_EQ(q->GetFields().Fields(0).AsInteger(), 1);
    ReleaseSystemQuery(q);
}

TEST_P(Mapped, InsertUpdateAndDeleteWriteEveryTableOfTheClassPathThatHoldsAChange) {
    TKernObject* teil = space->New("Sonderteil");
    M<TBAString>(teil, "nummer")->SetAsString("T-1");
    M<TBAFloat>(teil, "gewicht")->SetAsFloat(2.5);
    space->Save();
    const int32_t id = DbId(teil);
    const std::string ids = std::to_string(id);
    EXPECT_EQ(Statements().Starting("INSERT INTO"),
              (std::vector<std::string>{"INSERT INTO BusinessClassesRoot\n(KERN_ID, KERN_TYPE)\nVALUES\n(:KERN_ID, :KERN_TYPE)",
                                        "INSERT INTO Teil\n(KERN_ID, KERN_TYPE, Nummer, Werte, Werte_O)\nVALUES\n"
                                        "(:KERN_ID, :KERN_TYPE, :Nummer, :Werte, :Werte_O)",
                                        "INSERT INTO Sonderteil\n(KERN_ID, KERN_TYPE, Gewicht)\nVALUES\n"
                                        "(:KERN_ID, :KERN_TYPE, :Gewicht)"}));
    for (const char* table : {"BusinessClassesRoot", "Teil", "Sonderteil"})
        EXPECT_EQ(db->Column(std::string("SELECT KERN_TYPE FROM ") + table + " WHERE KERN_ID = " + ids),
                  (std::vector<Variant>{Variant(int32_t{43})}))
            << table;
    EXPECT_EQ(db->Column("SELECT Werte FROM Teil WHERE KERN_ID = " + ids).at(0).AsInteger(), -1);  // no link

    // Only the table of the changed member is written, only its column.
    Statements().Clear();
    M<TBAFloat>(teil, "gewicht")->SetAsFloat(3.5);
    space->Save();
    EXPECT_EQ(Statements().Starting("UPDATE"),
              (std::vector<std::string>{"UPDATE Sonderteil\nSET\nGewicht = :Gewicht\nWHERE KERN_ID = :KERN_ID"}));
    EXPECT_EQ(db->Column("SELECT Gewicht FROM Sonderteil").at(0).AsDouble(), 3.5);
    EXPECT_EQ(teil->GetPersistenceState(), bpsOld);
    EXPECT_EQ(M<TBAFloat>(teil, "gewicht")->GetPersistenceState(), bpsOld);

    Statements().Clear();
    teil->Delete();
    space->Save();
    EXPECT_EQ(Statements().Starting("DELETE"),
              (std::vector<std::string>{"DELETE FROM BusinessClassesRoot\nWHERE KERN_ID IN\n(" + ids + ")",
                                        "DELETE FROM Teil\nWHERE KERN_ID IN\n(" + ids + ")",
                                        "DELETE FROM Sonderteil\nWHERE KERN_ID IN\n(" + ids + ")"}));
    for (const char* table : {"BusinessClassesRoot", "Teil", "Sonderteil"})
        EXPECT_TRUE(db->Column(std::string("SELECT KERN_ID FROM ") + table).empty()) << table;
}

TEST_P(Mapped, AFailedUpdateLeavesEveryChangeDirtyAndTheNextUpdateWritesIt) {
    db->Exec("CREATE EXCEPTION GESPERRT 'Code XXX ist gesperrt'");
    db->Exec("CREATE TRIGGER WAEHRUNG_PRUEFEN FOR Waehrung BEFORE UPDATE AS BEGIN "
             "IF (NEW.Code = 'XXX') THEN EXCEPTION GESPERRT; END");
    TKernObject* waehrung = space->New("Waehrung");
    M<TBAString>(waehrung, "code")->SetAsString("CHF");
    TKernObject* bleibt = NewBearbeiter("AB");
    TKernObject* geht = NewBearbeiter("CD");
    space->Save();
    const int32_t gehtId = DbId(geht);
    const int32_t before = KernId();

    // Changed last, written first: the change of the Bearbeiter reaches the
    // database before the update of the Waehrung fails.
    M<TBAString>(waehrung, "code")->SetAsString("XXX");
    M<TBAString>(bleibt, "kuerzel")->SetAsString("XY");
    geht->Delete();
    TKernObject* neu = NewBearbeiter("NEU");
    EXPECT_THROW(space->Save(), std::exception);
    EXPECT_FALSE(Statements().Starting("UPDATE Bearbeiter").empty());

    // The id block stays used, the new object keeps its id, nothing is clean.
    EXPECT_EQ(KernId(), before + 1);
    const int32_t neuId = DbId(neu);
    EXPECT_EQ(neuId, before);
    EXPECT_EQ(neu->GetPersistenceState(), bpsModifiedNew);
    EXPECT_EQ(bleibt->GetPersistenceState(), bpsModified);
    EXPECT_EQ(M<TBAString>(bleibt, "kuerzel")->GetPersistenceState(), bpsModified);
    EXPECT_EQ(geht->GetPersistenceState(), bpsToDelete);
    for (TKernObject* o : {waehrung, bleibt, geht, neu}) EXPECT_EQ(o->GetOperationState(), bosStable);
    EXPECT_EQ(space->System()->GetDirtyObjects().size(), 4u);
    // The database holds none of it.
    EXPECT_EQ(db->Column("SELECT Kuerzel FROM Bearbeiter ORDER BY Kuerzel"),
              (std::vector<Variant>{Variant("AB"), Variant("CD")}));

    // Mended, the next update writes every change of the failed one.
    M<TBAString>(waehrung, "code")->SetAsString("EUR");
    space->Save();
    EXPECT_EQ(DbId(neu), neuId);
    EXPECT_EQ(KernId(), before + 1);  // no new reservation
    EXPECT_EQ(db->Column("SELECT Kuerzel FROM Bearbeiter ORDER BY Kuerzel"),
              (std::vector<Variant>{Variant("NEU"), Variant("XY")}));
    EXPECT_TRUE(db->Column("SELECT KERN_ID FROM BusinessClassesRoot WHERE KERN_ID = " + std::to_string(gehtId)).empty());
    EXPECT_EQ(db->Column("SELECT Code FROM Waehrung").at(0).AsString(), "EUR");
    EXPECT_TRUE(space->System()->GetDirtyObjects().empty());
}

TEST_P(Mapped, AFailedCommitLeavesEveryChangeDirtyToo) {
    db->Exec("CREATE EXCEPTION GESPERRT 'Code ZZZ ist gesperrt'");
    db->Exec("CREATE TRIGGER ZZZ_PRUEFEN ON TRANSACTION COMMIT AS BEGIN "
             "IF (EXISTS (SELECT 1 FROM Waehrung WHERE Code = 'ZZZ')) THEN EXCEPTION GESPERRT; END");
    TKernObject* bearbeiter = NewBearbeiter("AB");
    space->Save();
    M<TBAString>(bearbeiter, "kuerzel")->SetAsString("XY");
    TKernObject* waehrung = space->New("Waehrung");
    M<TBAString>(waehrung, "code")->SetAsString("ZZZ");
    EXPECT_THROW(space->Save(), std::exception);
    // Every statement ran; the commit failed: nothing is clean, nothing stored.
    EXPECT_EQ(bearbeiter->GetPersistenceState(), bpsModified);
    EXPECT_EQ(M<TBAString>(bearbeiter, "kuerzel")->GetPersistenceState(), bpsModified);
    EXPECT_EQ(waehrung->GetPersistenceState(), bpsModifiedNew);
    for (TKernObject* o : {bearbeiter, waehrung}) EXPECT_EQ(o->GetOperationState(), bosStable);
    // The written members are back from their update too, so the next
    // update writes them again.
    for (TKernBusinessElement* m :
         std::initializer_list<TKernBusinessElement*>{M<TBAString>(bearbeiter, "kuerzel"), M<TBAString>(waehrung, "code")})
        EXPECT_EQ(m->GetOperationState(), bosStable);
    EXPECT_EQ(db->Column("SELECT Kuerzel FROM Bearbeiter"), (std::vector<Variant>{Variant("AB")}));
    EXPECT_TRUE(db->Column("SELECT Code FROM Waehrung").empty());

    M<TBAString>(waehrung, "code")->SetAsString("USD");
    space->Save();
    EXPECT_EQ(db->Column("SELECT Kuerzel FROM Bearbeiter"), (std::vector<Variant>{Variant("XY")}));
    EXPECT_EQ(db->Column("SELECT Code FROM Waehrung"), (std::vector<Variant>{Variant("USD")}));
    EXPECT_TRUE(space->System()->GetDirtyObjects().empty());
}

// The server is killed while a save runs, after its first statements:
// nothing of the save is stored and everything stays dirty; the connection
// that the failed reconnect left closed tries again at its next use, so
// once the server is back the next save of the same space succeeds.
TEST(LostServer, ASaveInterruptedByAKilledServerStoresNothingAndTheNextSaveSucceeds) {
    fbtest::OwnServer server;
    if (!server.Failure().empty()) GTEST_SKIP() << server.Failure();
    ASSERT_TRUE(server.Start());
    TempDir dir;
    auto db = std::make_unique<Database>(server.Name(), server.Password(), dir.File("lost.fdb"));
    auto space = std::make_unique<Space>(*db, true);
    TKernObject* bleibt = space->New("Bearbeiter");
    M<TBAString>(bleibt, "kuerzel")->SetAsString("AB");
    space->Save();

    M<TBAString>(bleibt, "kuerzel")->SetAsString("XY");
    TKernObject* neu = space->New("Bearbeiter");
    M<TBAString>(neu, "kuerzel")->SetAsString("NEU");
    int written = 0;
    Statements().beforeRun = [&](const std::string& text) {
        if (text.starts_with("INSERT") || text.starts_with("UPDATE Bearbeiter")) ++written;
        if (written == 2) {
            written = 3;
            server.Kill();
        }
    };
    enginetest::LogCapture log("dbfibinterfaces");
    EXPECT_THROW(space->Save(), std::exception);
    Statements().beforeRun = nullptr;
    auto count = [&](const std::string& line) { return std::count(log.Lines().begin(), log.Lines().end(), line); };
    EXPECT_EQ(count("WARN trying to reconnect firebird database connection"), 1);
    EXPECT_EQ(count("WARN reconnect failed after 5 tries"), 1);
    EXPECT_EQ(neu->GetPersistenceState(), bpsModifiedNew);
    EXPECT_EQ(bleibt->GetPersistenceState(), bpsModified);
    EXPECT_EQ(M<TBAString>(bleibt, "kuerzel")->GetPersistenceState(), bpsModified);
    EXPECT_EQ(space->System()->GetDirtyObjects().size(), 2u);

    ASSERT_TRUE(server.Start());
    EXPECT_EQ(db->Column("SELECT Kuerzel FROM Bearbeiter"), (std::vector<Variant>{Variant("AB")}))
        << "nothing of the interrupted save is stored";
    space->Save();
    EXPECT_TRUE(space->System()->GetDirtyObjects().empty());
    EXPECT_EQ(db->Column("SELECT Kuerzel FROM Bearbeiter ORDER BY Kuerzel"),
              (std::vector<Variant>{Variant("NEU"), Variant("XY")}));
    space.reset();
    db.reset();
}

TEST_P(Mapped, IdsAreFetchedInBatchesOf1500ThatShareTheirPreparedStatement) {
    // 4,502 ids: three batches of 1,500 and one of two (padded to eight).
    constexpr int kCount = 4502;
    std::vector<int32_t> values;
    {
        std::vector<TKernObject*> teile;
        for (int i = 0; i < kCount; ++i) {
            teile.push_back(space->New("Teil"));
            M<TBAString>(teile.back(), "nummer")->SetAsString("T" + std::to_string(i));
        }
        space->Save();
        for (TKernObject* t : teile) values.push_back(DbId(t));
    }
    Reopen();
    TKernObjectIDList ids;
    for (int32_t v : values) ids.AddId(TKernDefaultObjectId::FindOrCreateId(space->System(), v));
    const int64_t prepared = fb::TFbDataSet::PreparedCount();
    space->Mapper()->PMFetch(&ids);
    // The classes, then the rows: each batch one run, the ids as parameters
    // (none of them in the text), so that the batches of one size share one
    // prepared statement: two sizes, two statements each.
    const std::vector<std::string> classes = Statements().Starting("SELECT KERN_ID, KERN_TYPE\nFROM BusinessClassesRoot");
    const std::vector<std::string> fetches =
        Statements().Starting("SELECT\nTeil.KERN_ID, Teil.KERN_TYPE, Nummer, Werte, Werte_O");
    ASSERT_EQ(classes.size(), 4u);
    ASSERT_EQ(fetches.size(), 4u);
    for (const std::vector<std::string>* runs : {&classes, &fetches}) {
        EXPECT_EQ((*runs)[0], (*runs)[2]);
        EXPECT_EQ(std::count((*runs)[0].begin(), (*runs)[0].end(), '?'), 1500);
        EXPECT_EQ(std::count((*runs)[3].begin(), (*runs)[3].end(), '?'), 8);
        for (const std::string& run : *runs) {
            EXPECT_EQ(run.find(std::to_string(values[0])), std::string::npos);
            EXPECT_EQ(run.find(std::to_string(values[kCount - 1])), std::string::npos);
        }
    }
    EXPECT_EQ(fb::TFbDataSet::PreparedCount() - prepared, 4);
    for (int i : {0, 1499, 1500, 3000, 4499, 4500, 4501}) {
        TKernObject* teil = ids.GetItem(i)->GetKernObject();
        ASSERT_NE(teil, nullptr) << i;
        EXPECT_EQ(teil->GetPersistenceState(), bpsOld);
        EXPECT_EQ(M<TBAString>(teil, "nummer")->GetAsString(), "T" + std::to_string(i));
    }
    // A list of one id, and one of a batch size between two sizes whose
    // padding repeats its last id: each object once, every one loaded.
    for (int n : {1, 9, 65}) {
        Reopen();
        TKernObjectIDList few;
        for (int i = 0; i < n; ++i) few.AddId(TKernDefaultObjectId::FindOrCreateId(space->System(), values[static_cast<size_t>(i * 7)]));
        space->Mapper()->PMFetch(&few);
        EXPECT_EQ(few.Count(), n);
        for (int i = 0; i < n; ++i) {
            TKernObject* teil = few.GetItem(i)->GetKernObject();
            ASSERT_NE(teil, nullptr) << n << " " << i;
            EXPECT_EQ(M<TBAString>(teil, "nummer")->GetAsString(), "T" + std::to_string(i * 7));
        }
        TKernDefaultObjectId* other = TKernDefaultObjectId::FindId(space->System(), values[1]);
        EXPECT_TRUE(!other || !other->GetKernObject()) << "no object that was not asked for";
    }
}

TEST_P(Mapped, FetchesOneAfterAnotherOnPooledQueriesPrepareTheirStatementsOnce) {
    // Each fill takes its queries from the pool and gives them back without
    // their text; the statements stay prepared on the connection.
    constexpr int kBatch = 1500;
    std::vector<int32_t> values;
    {
        std::vector<TKernObject*> teile;
        for (int i = 0; i < 3 * kBatch; ++i) {
            teile.push_back(space->New("Teil"));
            M<TBAString>(teile.back(), "nummer")->SetAsString("T" + std::to_string(i));
        }
        space->Save();
        for (TKernObject* t : teile) values.push_back(DbId(t));
    }
    Reopen();
    std::vector<int64_t> prepares;
    for (int part = 0; part < 3; ++part) {
        TKernObjectIDList ids;
        for (int i = part * kBatch; i < (part + 1) * kBatch; ++i)
            ids.AddId(TKernDefaultObjectId::FindOrCreateId(space->System(), values[static_cast<size_t>(i)]));
        const int64_t prepared = fb::TFbDataSet::PreparedCount();
        space->Mapper()->PMFetch(&ids);
        prepares.push_back(fb::TFbDataSet::PreparedCount() - prepared);
        TKernObject* last = ids.GetItem(kBatch - 1)->GetKernObject();
        ASSERT_NE(last, nullptr) << part;
        EXPECT_EQ(M<TBAString>(last, "nummer")->GetAsString(), "T" + std::to_string((part + 1) * kBatch - 1));
    }
    // the classes and the rows once, by the first fill
    EXPECT_EQ(prepares, (std::vector<int64_t>{2, 0, 0}));
}

TEST_P(Mapped, LinkFillsOfEveryOwnerRunOneTextWithTheOwnerAsParameter) {
    // Three owners of the ordered end, each with its parts in its own order,
    // the first and the last with a person through the link class.
    const std::vector<std::vector<std::string>> orders{{"a2", "a1", "a3"}, {"b2", "b1"}, {"c3", "c1", "c2"}};
    std::vector<int32_t> owners;
    {
        std::vector<TKernObject*> made;
        TKernObject* b1 = NewBearbeiter("B1");
        TKernObject* b2 = NewBearbeiter("B2");
        for (const std::vector<std::string>& order : orders) {
            TKernObject* w = space->New("Werte");
            M<TBAString>(w, "pflicht")->SetAsString("p");
            for (const std::string& nummer : order) {
                TKernObject* t = space->New("Teil");
                M<TBAString>(t, "nummer")->SetAsString(nummer);
                M<TKernMultiLink>(w, "teile")->AddKernObject(t);
            }
            if (order.size() > 2) M<TKernMultiLink>(w, "verantwortlich")->AddKernObject(order[0] == "a2" ? b1 : b2);
            made.push_back(w);
        }
        space->Save();
        for (TKernObject* w : made) owners.push_back(DbId(w));
    }
    Reopen();
    std::vector<int64_t> prepares;
    for (size_t o = 0; o < owners.size(); ++o) {
        TKernObject* w = space->Load(owners[o]);
        const int64_t prepared = fb::TFbDataSet::PreparedCount();
        TKernObjectList* parts = M<TKernObjectList>(w, "teile");
        TKernObjectList* persons = M<TKernObjectList>(w, "verantwortlich");
        std::vector<std::string> read;
        for (int i = 0; i < parts->GetCount(); ++i)
            read.push_back(M<TBAString>(parts->GetKernObject(i), "nummer")->GetAsString());
        EXPECT_EQ(read, orders[o]) << o;
        ASSERT_EQ(persons->GetCount(), orders[o].size() > 2 ? 1 : 0) << o;
        if (persons->GetCount() > 0) {
            EXPECT_EQ(M<TBAString>(persons->GetKernObject(0), "kuerzel")->GetAsString(), o == 0 ? "B1" : "B2");
        }
        prepares.push_back(fb::TFbDataSet::PreparedCount() - prepared);
    }
    // One text per table and link for every owner, no owner id in it.
    for (const char* start : {"SELECT KERN_ID, KERN_TYPE, Werte_O\nFROM Teil", "SELECT KERN_ID, KERN_TYPE\nFROM Zuordnung"}) {
        const std::vector<std::string> fills = Statements().Starting(start);
        ASSERT_EQ(fills.size(), owners.size()) << start;
        for (const std::string& fill : fills) {
            EXPECT_EQ(fill, fills[0]);
            EXPECT_NE(fill.find("= ?)"), std::string::npos) << fill;
            for (int32_t owner : owners) EXPECT_EQ(fill.find(std::to_string(owner)), std::string::npos) << fill;
        }
    }
    // The first owner prepares the fills; the others reuse them.
    EXPECT_GT(prepares[0], 0);
    EXPECT_EQ(prepares[1], 0);
    EXPECT_EQ(prepares[2], 0);
}

namespace {

// Records the calls of the load notifier.
std::vector<std::string>& NotifierCalls() {
    static std::vector<std::string> calls;
    return calls;
}

class RecordingNotifier : public TKernDBLoadNotifier {
public:
    void BeforeLoad() override { NotifierCalls().push_back("before"); }
    void Start(int32_t count) override { NotifierCalls().push_back("start " + std::to_string(count)); }
    void Step() override { NotifierCalls().push_back("step"); }
    void Finish() override { NotifierCalls().push_back("finish"); }
};

}  // namespace

TEST_P(Mapped, ClassListsFetchThroughTheirTableMapping) {
    TKernObject* leiter = space->New("Leiter");
    M<TBAString>(leiter, "kuerzel")->SetAsString("LE");
    NewBearbeiter("BE");
    TKernObject* kurs = NewKurs();
    space->Save();
    const int32_t kursId = DbId(kurs);
    Reopen();

    // Mapping 1: the shared table filtered by the class and its subclasses.
    TKernClassRTInfo* leiterInfo = space->System()->GetSystemRTInfo()->FindClassByExpressionName("Leiter");
    std::unique_ptr<TKernObjectList> found(space->System()->DirtyObjectsAsList());
    space->System()->FetchObjectsBySQLCondition(found.get(), leiterInfo, "Kuerzel = 'LE'", "");
    ASSERT_EQ(found->GetCount(), 1);
    EXPECT_EQ(Statements().Starting("SELECT KERN_ID, KERN_TYPE\nFROM Bearbeiter"),
              (std::vector<std::string>{"SELECT KERN_ID, KERN_TYPE\nFROM Bearbeiter\nWHERE (KERN_TYPE in (51))\n"
                                        "AND (Kuerzel = 'LE')"}));
    // A whole class is loaded with one select per exact class, not by id lists.
    Reopen();
    TKernClass* leiterList = space->ClassList("Leiter");
    ASSERT_EQ(leiterList->GetCount(), 1);
    std::vector<std::string> fetch = Statements().Starting("SELECT\nBearbeiter.KERN_ID, Bearbeiter.KERN_TYPE");
    ASSERT_EQ(fetch.size(), 1u);
    EXPECT_NE(fetch[0].find("\nFROM Bearbeiter\nWHERE Bearbeiter.KERN_ID IS NOT NULL AND Bearbeiter.KERN_TYPE = 51"),
              std::string::npos)
        << fetch[0];
    EXPECT_EQ(fetch[0].find(" in ("), std::string::npos);
    // A changed object in memory keeps its change when its class is loaded.
    M<TBAString>(leiterList->GetKernObject(0), "kuerzel")->SetAsString("neu");
    EXPECT_EQ(space->ClassList("Bearbeiter")->GetCount(), 2);
    EXPECT_EQ(M<TBAString>(leiterList->GetKernObject(0), "kuerzel")->GetAsString(), "neu");

    // Mapping 2: through each subclass down to the tables. A load notifier
    // learns the count from the id select first.
    Statements().Clear();
    NotifierCalls().clear();
    SetDBLoadHandlerClass([] { return std::make_unique<RecordingNotifier>(); });
    TKernClass* eintraege = space->ClassList("Eintrag");
    ASSERT_EQ(eintraege->GetCount(), 1);
    EXPECT_EQ(DbId(eintraege->GetKernObject(0)), kursId);
    EXPECT_EQ(Statements().Starting("SELECT KERN_ID, KERN_TYPE\nFROM"),
              (std::vector<std::string>{"SELECT KERN_ID, KERN_TYPE\nFROM Kurs"}));
    EXPECT_EQ(NotifierCalls(), (std::vector<std::string>{"before", "start 1", "step", "finish"}));
    fetch = Statements().Starting("SELECT\nKurs.KERN_ID, Kurs.KERN_TYPE, CreationDateTime");
    ASSERT_EQ(fetch.size(), 1u);
    EXPECT_NE(fetch[0].find("\nFROM Kurs\nWHERE Kurs.KERN_ID IS NOT NULL AND Kurs.KERN_TYPE = 100"), std::string::npos)
        << fetch[0];
    EXPECT_EQ(fetch[0].find("Bemerkung"), std::string::npos);  // delayed

    // A delayed member is read on its own.
    Statements().Clear();
    EXPECT_EQ(M<TKernAttribute>(eintraege->GetKernObject(0), "bemerkung")->GetStringRepresentation(-1), "");
    EXPECT_EQ(Statements().Starting("SELECT KERN_ID, Bemerkung"),
              (std::vector<std::string>{"SELECT KERN_ID, Bemerkung\nFROM Kurs\nWHERE (KERN_ID = ?)"}));
}

TEST_P(Mapped, ConditionsNarrowAndOrderTheClassFetch) {
    for (const char* k : {"BB", "AA", "CC"}) NewBearbeiter(k);
    space->Save();
    Reopen();
    TKernClassRTInfo* info = space->System()->GetSystemRTInfo()->FindClassByExpressionName("Bearbeiter");
    std::unique_ptr<TKernObjectList> list(space->System()->DirtyObjectsAsList());
    space->System()->FetchObjectsBySQLCondition(list.get(), info, "Kuerzel <> 'BB'", "Kuerzel");
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(M<TBAString>(list->GetKernObject(0), "kuerzel")->GetAsString(), "AA");
    EXPECT_EQ(M<TBAString>(list->GetKernObject(1), "kuerzel")->GetAsString(), "CC");
    EXPECT_EQ(Statements().Starting("SELECT KERN_ID, KERN_TYPE").back(),
              "SELECT KERN_ID, KERN_TYPE\nFROM Bearbeiter\nWHERE (Kuerzel <> 'BB')\nORDER BY Kuerzel");
    // An order without a condition is not used.
    Statements().Clear();
    std::unique_ptr<TKernObjectList> all(space->System()->DirtyObjectsAsList());
    space->System()->FetchObjectsBySQLCondition(all.get(), info, "", "Kuerzel");
    EXPECT_EQ(all->GetCount(), 3);
    ASSERT_FALSE(Statements().texts.empty());
    for (const std::string& text : Statements().texts) EXPECT_EQ(text.find("ORDER BY"), std::string::npos) << text;
}

// Many objects of a condition are read with one select per exact class, not
// by id lists of their ids: the condition still means what it means for the
// table of the class it was written for (there KERN_ID is no other table's),
// the order is that of the id select, and the tables of subclasses are read.
TEST_P(Mapped, ManyObjectsOfAConditionAreReadWithOneSelectPerExactClass) {
    auto newTeil = [&](const char* cls, const std::string& nummer, double gewicht) {
        TKernObject* t = space->New(cls);
        M<TBAString>(t, "nummer")->SetAsString(nummer);
        if (gewicht > 0) M<TBAFloat>(t, "gewicht")->SetAsFloat(gewicht);
    };
    for (int i = 0; i < 40; ++i) newTeil("Sonderteil", "S-" + std::to_string(100 + i), 1.5 + i);
    for (int i = 0; i < 35; ++i) newTeil("Teil", "T-" + std::to_string(100 + i), 0);
    for (const char* cls : {"Teil", "Sonderteil"}) newTeil(cls, std::string("X-") + cls, 0);
    space->Save();
    Reopen();
    TKernClassRTInfo* info = space->System()->GetSystemRTInfo()->FindClassByExpressionName("Teil");
    TKernObjectList list(space->System());
    space->System()->FetchObjectsBySQLCondition(&list, info, "Nummer NOT LIKE 'X-%' AND KERN_ID > 0", "Nummer DESC");
    ASSERT_EQ(list.GetCount(), 75);
    EXPECT_EQ(M<TBAString>(list.GetKernObject(0), "nummer")->GetAsString(), "T-134");
    EXPECT_EQ(M<TBAString>(list.GetKernObject(74), "nummer")->GetAsString(), "S-100");
    EXPECT_EQ(M<TBAFloat>(list.GetKernObject(35), "gewicht")->GetAsFloat(), 40.5);  // S-139
    const std::vector<std::string> fetch = Statements().Starting("SELECT\n");
    EXPECT_EQ(fetch.size(), 2u);
    for (const std::string& text : fetch) EXPECT_EQ(text.find(" in ("), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Access, Mapped, ::testing::Values(Access::Embedded, Access::Server),
                         [](const auto& info) { return std::string(AccessName(info.param)); });
