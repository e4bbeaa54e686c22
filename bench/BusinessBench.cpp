// Business objects on an embedded Firebird database with the schema of the
// whole business model, for users ("Projektbearbeiter") and services
// ("OffeneLeistung") at several counts:
// - creating N new objects in an object space, and freeing that space with
//   them (after they were saved): freeing against creating, per object;
// - loading the N stored objects cold into a fresh object space (the whole
//   class, as a login fetches the users) against reading the same rows with
//   the same statement through the database layer, every field of them.
// Times are processor time of the process (the embedded engine's included).
//
// - a cold login (a fresh object space on a database with N active users,
//   TQorSession::DoLogin of the last of them) against reading the rows of
//   the active users with the one statement of their class and condition
//   through the database layer, every field of them.
//
// - services priced on one project with phases, rate tables and employee
//   links: created (each member change reacting as in the program), re-rated
//   and saved in one update, against the plain save of the same services
//   made with their reactions switched off and their rates written directly.
//
//   kalmor_bench_business [--runs=3] [--max=100000] [--services] [--rating] [--login]
//
// --services measures only the services; --rating only the priced services;
// --login only the login.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BusinessBenchSupport.h"
#include "base/ProcessState.h"
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/tests/BusinessSpace.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "persistence/mapping/KernDefaultMapper.h"

using namespace kalmor;
using namespace kalmor::bench;

namespace {

namespace fs = std::filesystem;

// Gives a new object of the class the values that tell it from the others.
void Fill(TKernObject* o, const std::string& cls, long i) {
    if (cls == "Projektbearbeiter") {
        Set(o, "loginName", Variant("user" + std::to_string(i)));
        Set(o, "Aktiv", Variant(true));
    } else {
        Set(o, "MinutenInt", Variant(static_cast<int32_t>(i % 600)));
    }
}

struct Figures {
    double create = 0, free = 0, close = 0, load = 0, direct = 0;
};

// The statement with which the object space loads every object of the
// exact class.
std::vector<std::string> ClassStatement(TKernSystem* system, TKernClassRTInfo* info) {
    auto* mapper = dynamic_cast<TKernObjectDefaultMapper*>(
        system->GetPersistenceMapper()->GetObjectMappers().GetMapper(info->GetTopSortedIndex()));
    if (!mapper) throw std::runtime_error("no default mapper");
    std::vector<TKernMemberBDEMapper*> members;
    mapper->FetchMemberMappers(false, members);
    std::vector<std::string> lines;
    mapper->BuildFetchSQL(lines, members);
    lines.push_back("IS NOT NULL AND " + mapper->GetMainTable()->GetSQLName() +
                    ".KERN_TYPE = " + std::to_string(mapper->GetClassId()));
    return lines;
}

// The process as fresh as at its start, with the database interfaces
// installed.
void FreshProcess() {
    ResetProcessState();
    InstallFIBInterfaces();
}

// The rows of the statement read through the database layer, every field
// of them, on a fresh process state: processor seconds.
double ReadRows(const std::string& file, const std::vector<std::string>& statement, long expected) {
    FreshProcess();
    IKernDataBase* db = AcquireDatabase(file);
    db->SetUserName("SYSDBA");
    db->Open();
    IKernQuery* q = db->CreateQuery();
    q->GetSQL() = statement;
    long rows = 0;
    size_t check = 0;
    const double t0 = CpuSeconds();
    q->Open();
    TKernFields& fields = q->GetFields();
    const int count = fields.Count();
    for (; !q->Eof(); q->Next()) {
        for (int c = 0; c < count; ++c) check += fields.Fields(c).GetValue().IsNull() ? 0 : 1;
        ++rows;
    }
    q->Close();
    const double seconds = CpuSeconds() - t0;
    ReleaseQuery(q);
    ReturnDatabaseToPool(db);
    FreshProcess();
    if (rows != expected || check == 0) throw std::runtime_error("read " + std::to_string(rows) + " rows");
    return seconds;
}

// A cold login among n active users against reading their rows.
struct LoginFigures {
    double login = 0, direct = 0;
};

LoginFigures MeasureLogin(const std::string& schema, const std::string& folder, long n, int runs) {
    std::vector<double> logins, directs;
    const std::string file = folder + "/login-" + std::to_string(n) + ".fdb";
    fs::copy_file(schema, file);
    std::vector<std::string> statement;
    {
        BusinessSpace space(file, false);
        for (long i = 0; i < n; ++i) Fill(space.New("Projektbearbeiter"), "Projektbearbeiter", i);
        space.System()->UpdateDatabase();
        TKernClassRTInfo* info = space.System()->GetSystemRTInfo()->FindClassByExpressionName("Projektbearbeiter");
        statement = ClassStatement(space.System(), info);
        statement.back() += " AND (aktiv=1)";
    }
    FreshProcess();
    const std::string name = "USER" + std::to_string(n - 1);
    for (int r = 0; r < runs; ++r) {
        // ours and the rows alternating, each on a fresh process state
        {
            BusinessSpace space(file, false);
            const double t0 = CpuSeconds();
            const bool in = space.Session()->DoLogin(name, "");
            logins.push_back(CpuSeconds() - t0);
            if (!in) throw std::runtime_error("the login failed");
        }
        directs.push_back(ReadRows(file, statement, n));
    }
    fs::remove(file);
    return {Median(logins), Median(directs)};
}

// Each run works on a copy of the schema of its own, removed when the run
// has closed every connection.
Figures Measure(const std::string& schema, const std::string& folder, const std::string& cls, long n, int runs) {
    Figures f;
    std::vector<double> creates, frees, closes, loads, directs;
    std::vector<std::string> statement;
    for (int r = 0; r < runs; ++r) {
        const std::string file = folder + "/" + cls + "-" + std::to_string(n) + "-" + std::to_string(r) + ".fdb";
        fs::copy_file(schema, file);
        {
            auto space = std::make_unique<BusinessSpace>(file, false);
            const double t0 = CpuSeconds();
            for (long i = 0; i < n; ++i) Fill(space->New(cls), cls, i);
            creates.push_back(CpuSeconds() - t0);
            space->System()->UpdateDatabase();
            // A connection of its own keeps the database attached while the
            // space is freed, as the other sessions of a running program do:
            // closing the last attachment shuts the embedded database down,
            // which is measured on its own.
            IKernDataBase* keep = AcquireDatabase(file);
            keep->SetUserName("SYSDBA");
            keep->Open();
            const double t1 = CpuSeconds();
            space.reset();
            frees.push_back(CpuSeconds() - t1);
            const double t2 = CpuSeconds();
            ReturnDatabaseToPool(keep);
            closes.push_back(CpuSeconds() - t2);
        }
        ResetProcessState();
        InstallFIBInterfaces();
        {
            BusinessSpace space(file, false);
            TKernClassRTInfo* info = space.System()->GetSystemRTInfo()->FindClassByExpressionName(cls);
            statement = ClassStatement(space.System(), info);
            TKernObjectList list(space.System());
            const double t0 = CpuSeconds();
            space.System()->FetchObjectsBySQLCondition(&list, info, "", "");
            loads.push_back(CpuSeconds() - t0);
            if (list.Count() != n) throw std::runtime_error("loaded " + std::to_string(list.Count()) + " objects");
        }
        directs.push_back(ReadRows(file, statement, n));
        fs::remove(file);
    }
    f.create = Median(creates);
    f.free = Median(frees);
    f.close = Median(closes);
    f.load = Median(loads);
    f.direct = Median(directs);
    return f;
}

// The ground of priced services: a currency with its general table, a rate
// step and an employee level with a row, an employee, an activity and a
// project with two top phases of two subphases each, every phase with an
// active link of the employee without rates.
struct PricingGround {
    TProjektbearbeiter* user = nullptr;
    TTaetigkeit* activity = nullptr;
    TProjekt* projekt = nullptr;
    std::vector<TProjektPhase*> phases;
};

PricingGround MakeGround(BusinessSpace& space) {
    PricingGround g;
    auto* chf = space.New<TWaehrung>("Waehrung");
    auto* step = space.New<TTarifstufe>("Tarifstufe");
    auto* level = space.New<TBearbeiterStufe>("BearbeiterStufe");
    TTariftabelle* table = TTariftabelle::GetTabelle(chf, nullptr);
    for (int kind = 0; kind < 4; ++kind) table->SetAnsatz(step, level, kind, Currency::FromScaled(1234200 + kind * 10000));
    g.user = space.New<TProjektbearbeiter>("Projektbearbeiter");
    g.user->AktivMember()->SetAsBoolean(true);
    g.user->SetStufeObject(level);
    g.activity = space.New<TTaetigkeit>("Taetigkeit");
    g.projekt = space.New<TProjekt>("Projekt");
    g.projekt->CodeMember()->SetAsString("BENCH");
    g.projekt->SetTarifstufeObject(step);
    for (int top = 0; top < 2; ++top) {
        auto* parent = space.New<TProjektPhase>("ProjektPhase");
        parent->SetProjektObject(g.projekt);
        for (int sub = 0; sub < 2; ++sub) {
            auto* phase = space.New<TProjektPhase>("ProjektPhase");
            phase->SetParentPhaseObject(parent);
            g.phases.push_back(phase);
        }
        g.phases.push_back(parent);
    }
    for (TProjektPhase* phase : g.phases) {
        for (TBACurrency* rate : {static_cast<TBACurrency*>(phase->AnsatzExtMember()), static_cast<TBACurrency*>(phase->AnsatzKostenMember()),
                                  static_cast<TBACurrency*>(phase->AnsatzBearbeiterMember()), static_cast<TBACurrency*>(phase->TagesPauschaleExtMember())})
            rate->SetToNull();
        auto* link = space.New<TBearbeiterPhaseLink>("BearbeiterPhaseLink");
        link->SetBearbeiterObject(g.user);
        link->SetPhaseObject(phase);
        link->AktivMember()->SetAsBoolean(true);
    }
    return g;
}

TOffeneLeistung* NewService(BusinessSpace& space, const PricingGround& g, long i) {
    auto* s = space.New<TOffeneLeistung>("OffeneLeistung");
    s->DatumMember()->SetAsDate(46082.0 + static_cast<double>(i % 300));
    s->SetBearbeiterObject(g.user);
    s->SetProjektObject(g.projekt);
    s->SetphaseObject(g.phases[static_cast<size_t>(i) % g.phases.size()]);
    s->SettypObject(g.activity);
    s->MinutenIntMember()->SetAsInteger(static_cast<int32_t>(15 + i % 600));
    return s;
}

struct RatingFigures {
    double rated = 0, ratedCreate = 0, ratedSave = 0, plainCreate = 0, plainSave = 0;
};

// Priced services against the plain save of the same services.
RatingFigures MeasureRating(const std::string& schema, const std::string& folder, long n, int runs) {
    std::vector<double> rated, ratedCreates, ratedSaves, plainCreates, plainSaves;
    for (int r = 0; r < runs; ++r) {
        for (bool plain : {false, true}) {
            const std::string file = folder + "/rating-" + std::to_string(n) + "-" + std::to_string(r) +
                                     (plain ? "-plain" : "") + ".fdb";
            fs::copy_file(schema, file);
            {
                BusinessSpace space(file, false);
                PricingGround g = MakeGround(space);
                space.System()->UpdateDatabase();
                const double t0 = CpuSeconds();
                std::vector<TOffeneLeistung*> services;
                services.reserve(static_cast<size_t>(n));
                if (plain) {
                    TMemberChangedSuppression quiet;
                    for (long i = 0; i < n; ++i) {
                        TOffeneLeistung* s = NewService(space, g, i);
                        const auto minutes = static_cast<int64_t>(15 + i % 600);
                        const Currency rate = Currency::FromScaled(1234000);
                        s->AnsatzIntMember()->SetAsCurrency(rate);
                        s->AnsatzExtMember()->SetAsCurrency(rate);
                        s->AnsatzKostenMember()->SetAsCurrency(Currency::FromScaled(1244000));
                        s->AnsatzBearbeiterMember()->SetAsCurrency(Currency::FromScaled(1254000));
                        s->xMinutenExtMember()->SetAsInteger(static_cast<int32_t>(minutes));
                        s->WertIntMember()->SetAsCurrency(Currency::FromScaled(rate.Scaled * minutes / 60));
                        s->xWertExtMember()->SetAsCurrency(Currency::FromScaled(rate.Scaled * minutes / 60));
                        services.push_back(s);
                    }
                } else {
                    PerfEnable();
                    for (long i = 0; i < n; ++i) services.push_back(NewService(space, g, i));
                    for (TOffeneLeistung* s : services) s->UpdateSatz();
                    PerfDisable();
                }
                const double t1 = CpuSeconds();
                space.System()->UpdateDatabase();
                const double t2 = CpuSeconds();
                if (plain) {
                    plainCreates.push_back(t1 - t0);
                    plainSaves.push_back(t2 - t1);
                } else {
                    rated.push_back(t2 - t0);
                    ratedCreates.push_back(t1 - t0);
                    ratedSaves.push_back(t2 - t1);
                }
                if (services.back()->AnsatzIntMember()->GetAsCurrency() != Currency::FromScaled(1234000))
                    throw std::runtime_error("a service was not rated: " + std::to_string(services.back()->AnsatzIntMember()->GetAsCurrency().Scaled) + (plain ? " plain" : " priced"));
            }
            ResetProcessState();
            InstallFIBInterfaces();
            fs::remove(file);
        }
    }
    return {Median(rated), Median(ratedCreates), Median(ratedSaves), Median(plainCreates), Median(plainSaves)};
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(Option(argc, argv, "runs", 3));
    const long max = Option(argc, argv, "max", 100000);
    const TempFolder temp;
    const std::string& folder = temp.Path();
    int rc = 0;
    try {
        InstallFIBInterfaces();
        const std::string schema = folder + "/schema.fdb";
        CreateSchema(schema);
        std::printf("business objects: medians of %d runs, microseconds per object\n", runs);
        std::printf("freeing with the database kept attached; \"close\": then closing its last attachment, in ms\n");
        std::printf("%-18s %8s %9s %9s %7s %9s %9s %9s %7s\n", "class", "objects", "create", "free", "ratio", "close",
                    "load", "rows", "ratio");
        std::vector<std::string> classes = {"Projektbearbeiter", "OffeneLeistung"};
        bool rating = true, login = true;
        for (int i = 1; i < argc; ++i) {
            if (std::string(argv[i]) == "--services") {
                classes.erase(classes.begin());
                rating = login = false;
            }
            if (std::string(argv[i]) == "--rating") {
                classes.clear();
                login = false;
            }
            if (std::string(argv[i]) == "--login") {
                classes.clear();
                rating = false;
            }
        }
        for (const std::string& cls : classes) {
            for (long n : {1000L, 10000L, 100000L}) {
                if (n > max) break;
                const Figures f = Measure(schema, folder, cls, n, runs);
                const double per = 1e6 / static_cast<double>(n);
                std::printf("%-18s %8ld %9.2f %9.2f %7.2f %9.1f %9.2f %9.2f %7.2f\n", cls.c_str(), n, f.create * per,
                            f.free * per, f.free / f.create, f.close * 1e3, f.load * per, f.direct * per,
                            f.load / f.direct);
                std::fflush(stdout);
            }
        }
        if (login) {
            std::printf("\ncold login among N active users against reading their rows; microseconds per user\n");
            std::printf("%8s %9s %9s %7s\n", "users", "login", "rows", "ratio");
            for (long n : {10L, 1000L, 10000L, 100000L}) {
                if (n > max) break;
                const LoginFigures f = MeasureLogin(schema, folder, n, runs);
                const double per = 1e6 / static_cast<double>(n);
                std::printf("%8ld %9.2f %9.2f %7.2f\n", n, f.login * per, f.direct * per, f.login / f.direct);
                std::fflush(stdout);
            }
        }
        if (rating) {
            std::printf("\npriced services: created, re-rated and saved in one update, against the plain save of the same\n"
                        "services (reactions off, rates written); microseconds per service\n");
            std::printf("%8s %9s %9s %9s %9s %9s %7s\n", "services", "priced", "create", "save", "plain", "save",
                        "ratio");
            for (long n : {1000L, 10000L, 30000L, 100000L}) {
                if (n > max) break;
                const RatingFigures f = MeasureRating(schema, folder, n, runs);
                const double per = 1e6 / static_cast<double>(n);
                std::printf("%8ld %9.2f %9.2f %9.2f %9.2f %9.2f %7.2f\n", n, f.rated * per, f.ratedCreate * per,
                            f.ratedSave * per, f.plainCreate * per, f.plainSave * per, f.rated / f.plainSave);
                std::fflush(stdout);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        rc = 1;
    }
    return rc;
}
