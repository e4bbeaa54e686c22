// The id and number generators on a real database: the counters live in
// their rows, the work runs in a transaction that never ends a caller's
// transaction, and two processes never get the same number.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "business/BusinessClasses.h"
#include "business/core/UpdateDbTracker.h"
#include "business/common/SystemDatabase.h"
#include "business/common/SettingsByName.h"
#include "business/tests/SystemSpace.h"
#include "foundation/xonErrors.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "testing/base/Messages.h"
#include "testing/persistence/FbTestSupport.h"

extern char** environ;

namespace kalmor::test {
namespace {

// The invoice-number settings: length, prefix and (when not empty) the next
// number.
void NumberSettings(const SystemSpace& space, int32_t length, const std::string& prefix,
                    const std::string& next = "") {
    space.Setting<TIntegerProperty>("LaengeRechnungsnummer")->PropertyValueMember()->SetAsInteger(length);
    space.Setting<TStringProperty>("PraefixRechnungsnummer")->PropertyValueMember()->SetAsString(prefix);
    if (!next.empty())
        space.Setting<TStringProperty>("NaechsteRechnungsnummer")->PropertyValueMember()->SetAsString(next);
    space.Save();
}

TIdGenerator* Generator(const SystemSpace& space, int32_t counter) {
    auto* g = space.New<TIdGenerator>();
    g->prefixMember()->SetAsString("AB");
    g->postfixMember()->SetAsString("X");
    g->totalLenMember()->SetAsInteger(8);
    g->counterMember()->SetAsInteger(counter);
    g->KlasseMember()->SetAsString("Language");
    g->MemberExpressionMember()->SetAsString("self.LanguageName");
    space.Save();
    return g;
}

int64_t StoredCounter(const SystemSpace& space, TKernObject* g) {
    return space.Scalar("SELECT counter FROM IdGenerator WHERE kern_id = " + std::to_string(KernDbValueOf(g->GetId())))
        .AsInt64();
}

TEST(IdGenerator, IssuesPrefixPaddedCounterAndPostfixAndRollsBackACounterThatNoLongerFits) {
    SystemSpace space;
    TIdGenerator* g = Generator(space, 41);
    EXPECT_EQ(g->GenerateId(), "AB00042X");
    EXPECT_EQ(StoredCounter(space, g), 42);
    // The member reads the row again.
    EXPECT_EQ(g->counterMember()->GetAsInteger(), 42);

    TIdGenerator* full = Generator(space, 99999);
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { full->GenerateId(); }),
              "Error in TIdGenerator.GenerateId: Id Generierung fehlgeschlagen. Zählergrösse überschreitet zulässige Länge");
    EXPECT_EQ(StoredCounter(space, full), 99999);
    EXPECT_FALSE(space.Database()->GetInTransaction());
}

TEST(IdGenerator, InsideTheCallersTransactionNeitherCommitsNorRollsItBack) {
    SystemSpace space;
    TIdGenerator* g = Generator(space, 41);
    TIdGenerator* full = Generator(space, 99999);
    IKernDataBase* db = space.Database();
    db->StartTransaction();
    EXPECT_EQ(g->GenerateId(), "AB00042X");
    EXPECT_THROW(full->GenerateId(), ExonBusinessRuleError);
    ASSERT_TRUE(db->GetInTransaction());
    EXPECT_EQ(StoredCounter(space, full), 99999);  // the failed increment is taken back
    db->Rollback();
    EXPECT_EQ(StoredCounter(space, g), 41);  // the caller's rollback takes the id back
}

TEST(IdGenerator, CreateGeneratorMakesOneGeneratorPerClassTextAndRefusesTooShortLengths) {
    SystemSpace space;
    TIdGenerator::CreateGenerator("Language", "self.LanguageName", "L", "", 5, 7);
    TIdGenerator::CreateGenerator("language", "self.Bezeichnung", "M", "", 5, 1);
    TKernClass* extent = space.System()->GetClassByExpressionName("IdGenerator");
    ASSERT_EQ(extent->Count(), 1);
    auto* g = static_cast<TIdGenerator*>(extent->GetKernObject(0));
    EXPECT_EQ(g->counterMember()->GetAsInteger(), 6);
    EXPECT_EQ(g->MemberExpressionMember()->GetAsString(), "self.LanguageName");
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([] { TIdGenerator::CreateGenerator("Projekt", "self.x", "AB", "CD", 4, 1); }),
              "Fehler in TIdGenerator.CreateGenerator. Totale Länge der Id ist zu kurz.");

    // A new entry of the class gets the first id in the member the
    // expression names when it is created; one whose class is not listed
    // gets none.
    space.Save();
    auto* language = space.New<TLanguage>();
    EXPECT_EQ(language->LanguageNameMember()->GetAsString(), "L0007");
    TIdGenerator::SetIdForEintrag(language);
    EXPECT_EQ(language->LanguageNameMember()->GetAsString(), "L0008");
    auto* other = space.New<TScriptEintrag>();
    TIdGenerator::SetIdForEintrag(other);
    EXPECT_EQ(other->BezeichnungMember()->GetAsString(), "");
}

// A stored prefix row of the generator with its last number.
void PrefixRow(const SystemSpace& space, TNumberGenerator* numbers, const std::string& prefix, int32_t last) {
    auto* row = space.New<TUsedPrefix>();
    row->PrefixMember()->SetAsString(prefix);
    row->LastUsedNumberMember()->SetAsInteger(last);
    row->SetNumberGeneratorObject(numbers);
    space.Save();
}

int64_t PrefixRows(const SystemSpace& space) { return space.Scalar("SELECT COUNT(*) FROM USEDPREFIX").AsInt64(); }

TEST(NumberGenerator, CountsPerPrefixFromTheNextNumberSettingAndRefusesNumbersTooLong) {
    {
        SystemSpace space;
        NumberSettings(space, 0, "R");
        EXPECT_EQ(TNumberGenerator::GetInstance()->GetNumber(), "");
        EXPECT_EQ(PrefixRows(space), 0);
    }
    {
        SystemSpace space;
        NumberSettings(space, 6, "R");
        // The new prefix row is saved through the business save step, which
        // asks the session to validate new objects.
        int saves = 0;
        GetUpdateDbTracker().SetNewObjectsValidation([&](TQorSession&) { ++saves; });
        TNumberGenerator* numbers = TNumberGenerator::GetInstance();
        EXPECT_EQ(numbers->GetNumber(), "R00001");
        EXPECT_EQ(saves, 1);
        GetUpdateDbTracker().SetNewObjectsValidation(nullptr);
        EXPECT_EQ(numbers->GetNumber(), "R00002");
        EXPECT_EQ(PrefixRows(space), 1);
    }
    {
        SystemSpace space;
        NumberSettings(space, 6, "R", "R00500");
        TNumberGenerator* numbers = TNumberGenerator::GetInstance();
        PrefixRow(space, numbers, "R", 17);
        EXPECT_EQ(numbers->GetNumber(), "R00500");
        EXPECT_EQ(space.Scalar("SELECT LASTUSEDNUMBER FROM USEDPREFIX").AsInt64(), 500);
        EXPECT_EQ(numbers->GetNumber(), "R00501");
    }
    {
        SystemSpace space;
        NumberSettings(space, 3, "RE", "RE100");
        EXPECT_EQ(MessageOf<ExonBusinessRuleError>([] { TNumberGenerator::GetInstance()->GetNumber(); }),
                  "Fehler bei NumberGenerator: Generierte Nummer zu lang.");
    }
}

TEST(NumberGenerator, FailsAfterFiveLockConflictsInARow) {
    SystemSpace space;
    NumberSettings(space, 6, "R");
    TNumberGenerator* numbers = TNumberGenerator::GetInstance();
    EXPECT_EQ(numbers->GetNumber(), "R00001");
    // Another client holds the row's lock.
    std::unique_ptr<TKernFIBDatabase> other = fbtest::Connection(fbtest::Access::Embedded, space.File());
    other->Open();
    other->StartTransaction();
    fbtest::Exec(*other, {"UPDATE USEDPREFIX SET LASTUSEDNUMBER = 7"});
    enginetest::LogCapture log("BSystem");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(MessageOf<Exception>([&] { numbers->GetNumber(); }), "Generating Number failed");
    // Five attempts 100 ms apart, each failing at once on the lock.
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(500));
    EXPECT_LT(waited, std::chrono::seconds(1));
    EXPECT_EQ(log.Lines().size(), 5u);
    other->Rollback();
    EXPECT_EQ(numbers->GetNumber(), "R00002");
}

// Another client took 500 from the next-number setting and has not yet
// committed: the number read under the row's lock is the one after it.
TEST(NumberGenerator, TheNextNumberSettingIsComparedUnderTheRowsLock) {
    SystemSpace space;
    NumberSettings(space, 6, "R", "R00500");
    TNumberGenerator* numbers = TNumberGenerator::GetInstance();
    PrefixRow(space, numbers, "R", 17);
    std::unique_ptr<TKernFIBDatabase> other = fbtest::Connection(fbtest::Access::Embedded, space.File());
    other->Open();
    other->StartTransaction();
    fbtest::Exec(*other, {"UPDATE USEDPREFIX SET LASTUSEDNUMBER = 500"});
    // The other client commits while this one waits for the row.
    std::thread commit([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other->Commit();
    });
    const std::string number = numbers->GetNumber();
    commit.join();
    EXPECT_EQ(number, "R00501");
}

// Another client stored the first row of a new prefix and has not yet
// committed: the row this client tries to store is refused at once, and
// it counts in the other's row as soon as that is committed.
TEST(NumberGenerator, TheFirstRowOfANewPrefixStoredByAnotherClientIsWaitedForUntilItIsCommitted) {
    SystemSpace space;
    NumberSettings(space, 6, "N");
    TNumberGenerator* numbers = TNumberGenerator::GetInstance();
    PrefixRow(space, numbers, "Z", 0);
    std::unique_ptr<TKernFIBDatabase> other = fbtest::Connection(fbtest::Access::Embedded, space.File());
    other->Open();
    other->StartTransaction();
    // The other client's row is like this one's row of another prefix.
    fbtest::Exec(*other, {"INSERT INTO USEDPREFIX (KERN_ID, KERN_TYPE, NUMBERGENERATOR, PREFIX, LASTUSEDNUMBER) "
                          "SELECT 900000, KERN_TYPE, NUMBERGENERATOR, 'N', 4 FROM USEDPREFIX WHERE PREFIX = 'Z'"});
    std::thread commit([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        other->Commit();
    });
    std::string number;
    EXPECT_NO_THROW(number = numbers->GetNumber());
    commit.join();
    EXPECT_EQ(number, "N00005");
    EXPECT_EQ(space.Scalar("SELECT COUNT(*) FROM USEDPREFIX WHERE PREFIX = 'N'").AsInt64(), 1);
    EXPECT_EQ(numbers->GetNumber(), "N00006");
}

// The second process of the tests below: takes numbers from the database
// named by the environment and writes them to a file, one a line. It reads
// the settings first, tells that it is ready and takes its first number
// when the start file appears, so that the clients ask at the same moment.
TEST(NumberGeneratorClient, DISABLED_TakesNumbers) {
    const char* file = std::getenv("KALMOR_NUMBER_CLIENT_DB");
    const char* out = std::getenv("KALMOR_NUMBER_CLIENT_OUT");
    const char* count = std::getenv("KALMOR_NUMBER_CLIENT_COUNT");
    const char* go = std::getenv("KALMOR_NUMBER_CLIENT_GO");
    if (!file || !out || !count || !go) GTEST_SKIP();
    SystemSpace space(file);
    TNumberGenerator* numbers = TNumberGenerator::GetInstance();
    GetIntegerProperty("LaengeRechnungsnummer");
    GetPropertyAsString("PraefixRechnungsnummer");
    GetPropertyAsString("NaechsteRechnungsnummer");
    std::ofstream(std::string(out) + ".ready") << "ready\n";
    for (int waited = 0; !std::filesystem::exists(go) && waited < 60000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::ofstream lines(out);
    // The other client holds the row nearly all the time: a number refused
    // after five conflicts in a row is asked for again.
    for (int i = 0, refused = 0; i < std::atoi(count);) {
        try {
            lines << numbers->GetNumber() << "\n";
            ++i;
        } catch (const Exception& e) {
            if (std::string(e.what()) != "Generating Number failed" || ++refused > 1000) throw;
        }
    }
}

pid_t StartClient(const std::string& db, const std::string& out, int count, const std::string& go) {
    std::vector<std::string> args{"/proc/self/exe", "--gtest_also_run_disabled_tests",
                                  "--gtest_filter=NumberGeneratorClient.DISABLED_TakesNumbers"};
    // The leaks of the second process are the first's: it reports none.
    std::vector<std::string> env{"KALMOR_NUMBER_CLIENT_DB=" + db, "KALMOR_NUMBER_CLIENT_OUT=" + out,
                                 "KALMOR_NUMBER_CLIENT_COUNT=" + std::to_string(count),
                                 "KALMOR_NUMBER_CLIENT_GO=" + go, "ASAN_OPTIONS=detect_leaks=0"};
    // The test runner's own switches (a shard, a filter) would make the
    // client run another selection than its one test.
    for (char** e = environ; *e; ++e) {
        const std::string var(*e);
        if (!var.starts_with("ASAN_OPTIONS=") && !var.starts_with("KALMOR_NUMBER_CLIENT_") && !var.starts_with("GTEST_"))
            env.push_back(var);
    }
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

// Two clients that each take count numbers at once; the numbers they got.
std::vector<std::string> NumbersOfTwoClients(const SystemSpace& space, int count) {
    fbtest::TempDir dir;
    const std::string go = dir.File("go");
    const std::vector<std::string> outs{dir.File("first.txt"), dir.File("second.txt")};
    std::vector<pid_t> pids;
    for (const std::string& out : outs) pids.push_back(StartClient(space.File(), out, count, go));
    for (const std::string& out : outs)
        for (int waited = 0; !std::filesystem::exists(out + ".ready") && waited < 60000; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::ofstream(go) << "go\n";
    for (pid_t pid : pids) {
        int status = 0;
        EXPECT_GT(pid, 0);
        if (pid <= 0) continue;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<std::string> numbers;
    for (const std::string& out : outs) {
        std::ifstream in(out);
        for (std::string line; std::getline(in, line);) numbers.push_back(line);
    }
    return numbers;
}

TEST(NumberGenerator, TwoProcessesTakingNumbersOfOnePrefixNeverGetTheSameNumber) {
    SystemSpace space;
    NumberSettings(space, 8, "R", "R0000100");
    // The prefix's row exists before the clients start: each takes its
    // numbers from that one row under its lock.
    std::set<std::string> all{TNumberGenerator::GetInstance()->GetNumber()};
    space.Save();
    const std::vector<std::string> numbers = NumbersOfTwoClients(space, 200);
    all.insert(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers.size(), 400u);
    EXPECT_EQ(all.size(), 401u);
    EXPECT_EQ(*all.begin(), "R0000100");
    EXPECT_EQ(*all.rbegin(), "R0000500");
}

// The first numbers of a prefix that has no row yet: both clients create
// the row at the same moment, one row is stored and both count in it.
TEST(NumberGenerator, TwoProcessesTakingTheFirstNumbersOfANewPrefixShareOneRow) {
    for (const char* prefix : {"N", ""}) {
        SystemSpace space;
        NumberSettings(space, 6, prefix);
        TNumberGenerator::GetInstance();
        space.Save();
        const std::vector<std::string> numbers = NumbersOfTwoClients(space, 20);
        const std::set<std::string> distinct(numbers.begin(), numbers.end());
        ASSERT_EQ(numbers.size(), 40u) << prefix;
        ASSERT_EQ(distinct.size(), 40u) << prefix;
        EXPECT_EQ(PrefixRows(space), 1) << prefix;
        const std::string pad(5 - std::string(prefix).size(), '0');
        EXPECT_EQ(*distinct.begin(), prefix + pad + "1") << prefix;
        EXPECT_EQ(*distinct.rbegin(), prefix + std::string(4 - std::string(prefix).size(), '0') + "40") << prefix;
    }
}

}  // namespace
}  // namespace kalmor::test
