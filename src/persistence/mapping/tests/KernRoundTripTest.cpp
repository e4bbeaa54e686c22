// Values of every member type saved, the object space dropped, and read back
// by a new object space on the same database; links of both kinds, an
// ordered end, a link class; two processes writing at once.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>

#include "MappingFixture.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernMLString.h"
#include "kern/KernMember.h"
#include "kern/KernMultiLink.h"
#include "kern/KernValueSet.h"

// POSIX leaves the declaration of environ to the program; RunClient passes it on so that the
// client gets the same environment.
extern char** environ;

using namespace kalmor;
using namespace kalmor::maptest;

namespace {

// 100 kB of every byte value, zero bytes among them.
std::string BinaryBytes() {
    std::string bytes(100 * 1024, '\0');
    // Since 7 is odd, i * 7 runs through all 256 values within each block of 256 bytes. The term i
    // / 256 shifts the next block by one: byte 0 is 0, byte 1 is 7, byte 256 is 1. Neighbouring
    // blocks therefore differ, and a swapped or repeated one would be noticed.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) % 256);
    return bytes;
}

// Holds one database file per test and the object space currently open on it. The tests fill a
// space, save, call Reopen and compare what the new space reads, once for each kind of access.
class RoundTrip : public ::testing::TestWithParam<Access> {
protected:
    void SetUp() override {
        MAPTEST_NEED(GetParam());
        db = std::make_unique<Database>(GetParam(), dir.File("trip.fdb"));
        space = std::make_unique<Space>(*db, true);
    }
    void TearDown() override {
        // The space was built on the database, so it has to go first.
        space.reset();
        db.reset();
    }
    void Reopen() {
        // Dropping the old space before building the new one leaves no object in memory that could
        // answer in place of the database. Every object pointer taken before this call is invalid
        // afterwards; tests keep the database id and load the object again.
        space.reset();
        space = std::make_unique<Space>(*db, false);
    }
    TKernObject* Language(int code, const std::string& name) {
        TKernObject* l = space->New("Language");
        M<TBAInteger>(l, "intValue")->SetAsInteger(code);
        M<TBAString>(l, "languageName")->SetAsString(name);
        return l;
    }
    // The only object of a class in the space.
    TKernObject* Only(const std::string& className) {
        TKernClass* list = space->ClassList(className);
        // A fatal ASSERT needs a function returning void, so this one records the failure and goes
        // on. An empty list gives nullptr instead of reading entry 0.
        EXPECT_EQ(list->GetCount(), 1) << className;
        return list->GetCount() > 0 ? list->GetKernObject(0) : nullptr;
    }

    // Members are destroyed in reverse order, so the directory outlives the database file opened
    // in it.
    TempDir dir;
    std::unique_ptr<Database> db;
    std::unique_ptr<Space> space;
};

}  // namespace

TEST_P(RoundTrip, EveryValueComesBackFromTheDatabase) {
    Language(0, "DE");
    Language(1, "EN");
    space->Save();
    const std::string bytes = BinaryBytes();

    TKernObject* w = space->New("Werte");
    M<TBAString>(w, "text")->SetAsString("Grüße, «Zürich»");
    M<TBAString>(w, "pflicht")->SetAsString(std::string(1000, 'x'));
    M<TBAInteger>(w, "zahl")->SetAsInteger(-2000000000);
    M<TBAInteger>(w, "klein")->SetAsInteger(-32000);
    M<TBAInteger>(w, "winzig")->SetAsInteger(255);
    M<TBAInteger>(w, "kurz")->SetAsInteger(-128);
    // 65535 is beyond a signed 16-bit column, which ends at 32767, while the values of winzig and
    // kurz fit one.
    M<TBAInteger>(w, "wort")->SetAsInteger(65535);
    M<TBAFloat>(w, "faktor")->SetAsFloat(3.141592653589793);
    M<TBACurrency>(w, "betrag")->SetAsCurrency(Currency::FromScaled(12345678901234));  // 1'234'567'890.1234
    // Scaled counts ten-thousandths, so 99500 is 9.95.
    M<TBACurrency>(w, "preis")->SetAsCurrency(Currency::FromScaled(99500));
    M<TBADateTime>(w, "datum")->SetAsDateTime(45000.75);  // a date keeps its time
    M<TBADateTime>(w, "termin")->SetAsDateTime(45001.5);
    // The fraction is the time of day: 0.25 is 06:00, and the 45000.75 above is 18:00 of its day.
    M<TBADateTime>(w, "zeit")->SetAsDateTime(0.25);
    M<TBABlob>(w, "bild")->SetStringRepresentation(1, bytes);
    M<TBABlob>(w, "anhang")->SetStringRepresentation(1, "%PDF-1.4 \x01\x02");
    M<TBABlob>(w, "anhang")->SetStringRepresentation(2, "application/pdf");
    M<TBABlob>(w, "dokument")->SetStringRepresentation(1, std::string(1, '\0'));  // one zero byte is a value
    M<TBABoolean>(w, "aktiv")->SetAsBoolean(true);
    M<TBAValueSet>(w, "art")->SetAsInteger(2);
    TBAMLString* titel = M<TBAMLString>(w, "titel");
    // The current language decides which text representation 1 sets, so titel ends up with two
    // texts. Both Language objects must exist by now. The storage text taken afterwards is
    // compared as a whole after the reload.
    KernSetCurrentLanguageByName(space->System(), "DE");
    titel->SetStringRepresentation(1, "Haus");
    KernSetCurrentLanguageByName(space->System(), "EN");
    titel->SetStringRepresentation(1, "house");
    const std::string storage = titel->GetStorageText();

    TKernObject* chf = space->New("Waehrung");
    M<TBAString>(chf, "code")->SetAsString("CHF");
    M<TKernSingleLink>(w, "waehrung")->SetKernObject(chf);
    // The ordered end: inserted out of creation order.
    TKernObject* t1 = space->New("Teil");
    TKernObject* t2 = space->New("Teil");
    TKernObject* t3 = space->New("Teil");
    M<TBAString>(t1, "nummer")->SetAsString("1");
    M<TBAString>(t2, "nummer")->SetAsString("2");
    M<TBAString>(t3, "nummer")->SetAsString("3");
    TKernMultiLink* teile = M<TKernMultiLink>(w, "teile");
    teile->AddKernObject(t1);
    teile->AddKernObject(t2);
    // Inserting at 0 moves the other two back: the order is 3, 1, 2, saved as positions 0, 1, 2 in
    // Werte_O.
    teile->InsertKernObject(0, t3);
    // The link class: two persons responsible, each through a Zuordnung.
    TKernObject* b1 = space->New("Bearbeiter");
    TKernObject* b2 = space->New("Bearbeiter");
    M<TBAString>(b1, "kuerzel")->SetAsString("B1");
    M<TBAString>(b2, "kuerzel")->SetAsString("B2");
    M<TKernMultiLink>(w, "verantwortlich")->AddKernObject(b1);
    M<TKernMultiLink>(w, "verantwortlich")->AddKernObject(b2);
    // Another with every nullable member null and an empty link.
    TKernObject* leer = space->New("Werte");
    M<TBAString>(leer, "pflicht")->SetAsString("p");
    // Used twice, to set the members to null and to check them after the reload. The member
    // pflicht is missing because its column is NOT NULL.
    const char* const nullable[] = {"text", "zahl", "faktor", "betrag", "datum", "termin", "zeit", "bild", "dokument", "anhang"};
    for (const char* name : nullable) M<TKernAttribute>(leer, name)->SetToNull();
    space->Save();
    // The ids are taken after Save and before Reopen, which destroys the objects.
    const int32_t wId = DbId(w), leerId = DbId(leer);

    // An empty link is stored as -1; a null there reads as empty too.
    EXPECT_EQ(db->Column("SELECT Waehrung FROM Werte WHERE KERN_ID = " + std::to_string(leerId)).at(0).AsInteger(), -1);
    EXPECT_EQ(db->Column("SELECT Werte_O FROM Teil ORDER BY Werte_O"),
              (std::vector<Variant>{Variant(int32_t{0}), Variant(int32_t{1}), Variant(int32_t{2})}));
    EXPECT_EQ(db->Column("SELECT KERN_ID FROM Zuordnung").size(), 2u);

    Reopen();
    // Changes the row behind the back of the object space, so it has to run before Load reads the
    // parts. Part 2 was the last in order, which leaves 3 and 1.
    db->Exec("UPDATE Teil SET Werte = NULL WHERE Nummer = '2'");
    w = space->Load(wId);
    EXPECT_EQ(M<TBAString>(w, "text")->GetAsString(), "Grüße, «Zürich»");
    EXPECT_EQ(M<TBAString>(w, "pflicht")->GetAsString(), std::string(1000, 'x'));
    EXPECT_EQ(M<TBAInteger>(w, "zahl")->GetAsInteger(), -2000000000);
    EXPECT_EQ(M<TBAInteger>(w, "klein")->GetAsInteger(), -32000);
    EXPECT_EQ(M<TBAInteger>(w, "winzig")->GetAsInteger(), 255);
    EXPECT_EQ(M<TBAInteger>(w, "kurz")->GetAsInteger(), -128);
    EXPECT_EQ(M<TBAInteger>(w, "wort")->GetAsInteger(), 65535);
    EXPECT_EQ(M<TBAFloat>(w, "faktor")->GetAsFloat(), 3.141592653589793);
    EXPECT_EQ(M<TBACurrency>(w, "betrag")->GetAsCurrency().Scaled, 12345678901234);
    EXPECT_EQ(M<TBACurrency>(w, "preis")->GetAsCurrency().Scaled, 99500);
    // The tolerance of 1e-6 days is about 0.09 seconds and allows for rounding in the database's
    // time format.
    EXPECT_NEAR(M<TBADateTime>(w, "datum")->GetAsDateTime(), 45000.75, 1e-6);
    EXPECT_NEAR(M<TBADateTime>(w, "termin")->GetAsDateTime(), 45001.5, 1e-6);
    EXPECT_NEAR(M<TBADateTime>(w, "zeit")->GetAsDateTime(), 0.25, 1e-6);
    // Comparing inside EXPECT_TRUE keeps 100 kB of bytes out of the failure message.
    EXPECT_TRUE(M<TBABlob>(w, "bild")->GetStringRepresentation(1) == bytes);
    EXPECT_EQ(M<TBABlob>(w, "anhang")->GetStringRepresentation(1), "%PDF-1.4 \x01\x02");
    EXPECT_EQ(M<TBABlob>(w, "anhang")->GetStringRepresentation(2), "application/pdf");
    ASSERT_FALSE(M<TBABlob>(w, "dokument")->IsNull());
    EXPECT_EQ(M<TBABlob>(w, "dokument")->GetStringRepresentation(1), std::string(1, '\0'));
    EXPECT_TRUE(M<TBABoolean>(w, "aktiv")->GetAsBoolean());
    EXPECT_EQ(M<TBAValueSet>(w, "art")->GetAsInteger(), 2);
    EXPECT_EQ(M<TBAMLString>(w, "titel")->GetStorageText(), storage);
    // Compares pointers: the link must lead to the very object the class list holds, not to a
    // second copy of the row.
    EXPECT_EQ(M<TKernSingleLink>(w, "waehrung")->GetKernObject(), Only("Waehrung"));
    // The ordered end reads in its order; the part whose link became null
    // no longer belongs to it.
    TKernObjectList* parts = M<TKernObjectList>(w, "teile");
    ASSERT_EQ(parts->GetCount(), 2);
    EXPECT_EQ(M<TBAString>(parts->GetKernObject(0), "nummer")->GetAsString(), "3");
    EXPECT_EQ(M<TBAString>(parts->GetKernObject(1), "nummer")->GetAsString(), "1");
    TKernObjectList* persons = M<TKernObjectList>(w, "verantwortlich");
    ASSERT_EQ(persons->GetCount(), 2);
    std::vector<std::string> names{M<TBAString>(persons->GetKernObject(0), "kuerzel")->GetAsString(),
                                   M<TBAString>(persons->GetKernObject(1), "kuerzel")->GetAsString()};
    // No order is expected of this link, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"B1", "B2"}));
    // The opposite end must be filled too: from the person, the same Zuordnung leads back to one
    // object.
    EXPECT_EQ(M<TKernObjectList>(persons->GetKernObject(0), "betreut")->GetCount(), 1);

    leer = space->Load(leerId);
    for (const char* name : nullable)
        EXPECT_TRUE(M<TKernAttribute>(leer, name)->IsNull()) << name;
    EXPECT_EQ(M<TKernSingleLink>(leer, "waehrung")->GetKernObject(), nullptr);
    // Reading must not mark objects as changed, or the next save would write rows nobody touched.
    EXPECT_TRUE(space->System()->GetDirtyObjects().empty());
}

TEST_P(RoundTrip, ANullLinkColumnReadsAsAnEmptyLink) {
    TKernObject* w = space->New("Werte");
    M<TBAString>(w, "pflicht")->SetAsString("p");
    TKernObject* eur = space->New("Waehrung");
    M<TKernSingleLink>(w, "waehrung")->SetKernObject(eur);
    space->Save();
    const int32_t id = DbId(w);
    db->Exec("UPDATE Werte SET Waehrung = NULL");
    Reopen();
    EXPECT_EQ(M<TKernSingleLink>(space->Load(id), "waehrung")->GetKernObject(), nullptr);
    // Both ends have to agree: the currency must not list an object whose own link is empty.
    EXPECT_EQ(M<TKernObjectList>(Only("Waehrung"), "werteListe")->GetCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Access, RoundTrip, ::testing::Values(Access::Embedded, Access::Server),
                         [](const auto& info) { return std::string(AccessName(info.param)); });

// ------------------------------------------------------------ two processes

namespace {

// The strings in all own the text and argv only points into them, so all must be complete before
// the first pointer is taken. The list ends with a null pointer as posix_spawn requires. The
// result is 0 or an error number, and pid is meaningful only after 0.
int RunClient(const std::vector<std::string>& args, pid_t& pid) {
    std::vector<std::string> all{KALMOR_MAPPING_TESTCLIENT};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
}

// Folds the ways a client can end into one number: its exit code, 128 plus the signal that killed
// it (signal 9 gives 137), or -1 when waiting fails. A caller that expects 0 thus catches a crash
// as well.
int Wait(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

TEST_P(RoundTrip, TwoProcessesCreatingObjectsTogetherGetDistinctIds) {
    space.reset();
    const std::string access = GetParam() == Access::Server ? "server" : "embedded";
    pid_t a = 0, b = 0;
    ASSERT_EQ(RunClient({"create", access, dir.File("trip.fdb"), "A", "60"}, a), 0);
    // The second client starts before the first is waited for, so that both can draw ids at the
    // same time.
    ASSERT_EQ(RunClient({"create", access, dir.File("trip.fdb"), "B", "60"}, b), 0);
    EXPECT_EQ(Wait(a), 0);
    EXPECT_EQ(Wait(b), 0);
    std::vector<Variant> ids = db->Column("SELECT KERN_ID FROM Bearbeiter");
    ASSERT_EQ(ids.size(), 120u);
    std::vector<int32_t> values;
    for (const Variant& v : ids) values.push_back(v.AsInteger());
    std::sort(values.begin(), values.end());
    // After sorting, equal ids would be neighbours, so finding no equal pair proves all 120
    // distinct.
    EXPECT_EQ(std::adjacent_find(values.begin(), values.end()), values.end());
    EXPECT_EQ(db->Column("SELECT COUNT(*) FROM BusinessClassesRoot").at(0).AsInteger(), 120);
}
