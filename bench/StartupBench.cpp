// The start of the program kalmor (a process of its own, Release build):
//   first run:   a new home; the program creates the database (schema from
//                the model) and fills it with the default data
//                (/BATCH_NOLOGIN), wall and processor seconds of the
//                process and the creation's own figure from its log;
//   start:       start to ready in batch mode, logged in, no script
//                (/BATCH /USERNAME Administrator), on that database grown to
//                10,000 users and 100,000 services, processor seconds of the
//                process (user and system, the embedded engine's included);
//   direct:      opening the same database and reading the rows of the
//                session's users (every field of every row of
//                PROJEKTBEARBEITER) through the database layer, in this
//                process, processor seconds.
// The start and the direct read alternate run by run; the ratio is the
// median of the runs' ratios.
// Usage: kalmor_bench_startup [runs]   (default 5)
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/ProcessState.h"
#include "BenchSupport.h"
#include "BusinessBenchSupport.h"
#include "business/BusinessClasses.h"
#include "business/tests/BusinessSpace.h"
#include "kern/KernSystem.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/firebird/DbFIBInterfaces.h"

extern char** environ;

using namespace kalmor;
using kalmor::bench::Median;
using kalmor::bench::Seconds;
using kalmor::bench::Set;
using kalmor::test::BusinessSpace;
namespace fs = std::filesystem;

namespace {

struct Home {
    std::string path;
    std::string Data() const { return path + "/data/Kalmor"; }
    std::string Database() const { return Data() + "/Kalmor.fdb"; }
    std::string Log() const { return path + "/kalmor.log"; }
};

Home MakeHome(const std::string& root, const std::string& name) {
    Home home{root + "/" + name};
    fs::create_directories(home.Data());
    fs::create_directories(home.path + "/config");
    fs::create_directories(home.path + "/runtime");
    fs::permissions(home.path + "/runtime", fs::perms::owner_all);
    std::ofstream(home.Data() + "/Kalmor.ini") << "[Database]\nServerName=" << home.Database()
                                               << "\nUser Name=SYSDBA\n\n[Log]\nLogFileName=" << home.Log() << "\n";
    return home;
}

struct Took {
    double wall = 0, cpu = 0;
};

// Wall and processor seconds of one run of the program in the home.
Took RunProgram(const Home& home, const std::vector<std::string>& args) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("XDG_", 0) != 0 && entry.rfind("HOME=", 0) != 0) env.push_back(entry);
    }
    env.push_back("HOME=" + home.path);
    env.push_back("XDG_DATA_HOME=" + home.path + "/data");
    env.push_back("XDG_CONFIG_HOME=" + home.path + "/config");
    env.push_back("XDG_RUNTIME_DIR=" + home.path + "/runtime");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argText{KALMOR_PROGRAM_FILE};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);
    fs::remove(home.Log());
    const double t0 = Seconds();
    pid_t child = 0;
    if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error("cannot start kalmor");
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    Took took;
    took.wall = Seconds() - t0;
    took.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("kalmor failed, see " + home.Log());
    return took;
}

std::string ReadText(const std::string& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Adds users and services through an object space of its own.
void Grow(const std::string& file, long users, long services) {
    ResetProcessState();
    InstallFIBInterfaces();
    {
        BusinessSpace space(file, false);
        for (long i = 0; i < users; ++i) {
            TKernObject* user = space.New("Projektbearbeiter");
            Set(user, "loginName", Variant("bench" + std::to_string(i)));
            Set(user, "Aktiv", Variant(true));
        }
        space.System()->UpdateDatabase();
        constexpr long kChunk = 10000;
        for (long done = 0; done < services; done += kChunk) {
            for (long i = done; i < std::min(services, done + kChunk); ++i)
                Set(space.New("OffeneLeistung"), "MinutenInt", Variant(static_cast<int32_t>(i % 600)));
            space.System()->UpdateDatabase();
        }
    }
    ResetProcessState();
}

double ReadUsers(const std::string& file, long& rows) {
    ResetProcessState();
    InstallFIBInterfaces();
    const double t0 = kalmor::bench::CpuSeconds();
    IKernDataBase* db = AcquireDatabase(file);
    db->SetUserName("SYSDBA");
    db->Open();
    IKernQuery* q = db->CreateQuery();
    q->GetSQL() = {"SELECT * FROM PROJEKTBEARBEITER"};
    q->Open();
    rows = 0;
    size_t check = 0;
    TKernFields& fields = q->GetFields();
    for (; !q->Eof(); q->Next()) {
        for (int c = 0; c < fields.Count(); ++c) check += fields.Fields(c).GetValue().IsNull() ? 0 : 1;
        ++rows;
    }
    q->Close();
    ReleaseQuery(q);
    db->Close();
    ReturnDatabaseToPool(db);
    const double took = kalmor::bench::CpuSeconds() - t0;
    ResetProcessState();
    if (check == 0) throw std::runtime_error("no values read");
    return took;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    char pattern[] = "/tmp/kalmor-bench-startup.XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const std::string root = pattern;
    try {
        const Home home = MakeHome(root, "home");
        const Took first = RunProgram(home, {"/BATCH_NOLOGIN"});
        std::smatch made;
        const std::string log = ReadText(home.Log());
        const bool found = std::regex_search(log, made, std::regex("created with the schema of the model \\((\\d+) ms\\)"));
        std::printf("first run (new database, schema and default data): %.2f s wall, %.2f s processor, creation of file "
                    "and schema %s ms\n",
                    first.wall, first.cpu, found ? made[1].str().c_str() : "?");

        const double t0 = Seconds();
        Grow(home.Database(), 10000, 100000);
        std::printf("grown to 10,000 users and 100,000 services in %.1f s\n", Seconds() - t0);

        std::vector<double> starts, walls, directs, ratios;
        long rows = 0;
        for (int i = 0; i < runs; ++i) {
            const Took start = RunProgram(home, {"/BATCH", "/USERNAME", "Administrator"});
            starts.push_back(start.cpu);
            walls.push_back(start.wall);
            directs.push_back(ReadUsers(home.Database(), rows));
            ratios.push_back(directs.back() > 0 ? start.cpu / directs.back() : 0);
        }
        std::printf("start to ready (batch, logged in, no script; process start to end): median %.3f s processor "
                    "(%.3f s wall) of %d\n",
                    Median(starts), Median(walls), runs);
        std::printf("open and read the session's user rows (%ld rows, database layer): median %.3f s processor\n", rows,
                    Median(directs));
        std::printf("ratio start to ready / reading the rows: median %.2f (goal: at most 2.5)\n", Median(ratios));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench failed: %s\n", error.what());
        fs::remove_all(root);
        return 1;
    }
    fs::remove_all(root);
    return 0;
}
