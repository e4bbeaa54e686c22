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
//   kalmor_bench_business [--runs=3] [--max=100000]
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "base/ProcessState.h"
#include "business/BusinessClasses.h"
#include "business/tests/BusinessSpace.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "persistence/mapping/KernDefaultMapper.h"

using namespace kalmor;
using namespace kalmor::bench;
using kalmor::test::BusinessSpace;

namespace {

namespace fs = std::filesystem;

void Set(TKernObject* o, const char* member, const Variant& value) {
    static_cast<TKernAttribute*>(o->MemberByName(member))->SetAsVariant(value);
}

// Gives a new object of the class the values that tell it from the others.
void Fill(TKernObject* o, const std::string& cls, long i) {
    if (cls == "Projektbearbeiter") {
        Set(o, "loginName", Variant("user" + std::to_string(i)));
        Set(o, "Aktiv", Variant(true));
    } else {
        Set(o, "MinutenInt", Variant(static_cast<int32_t>(i % 600)));
    }
}

// A database file with the schema of the whole model.
void CreateSchema(const std::string& file) {
    IKernDataBase* db = AcquireDatabase(file);
    db->SetUserName("SYSDBA");
    QueryKernInterface<IKernFIBDatabaseFile>(db, IID_IKernFIBDatabaseFile)->CreateDatabase();
    ReturnDatabaseToPool(db);
    { BusinessSpace schema(file, true); }
    ResetProcessState();
    InstallFIBInterfaces();
}

struct Figures {
    double create = 0, free = 0, load = 0, direct = 0;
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

// Each run works on a copy of the schema of its own, removed when the run
// has closed every connection.
Figures Measure(const std::string& schema, const std::string& folder, const std::string& cls, long n, int runs) {
    Figures f;
    std::vector<double> creates, frees, loads, directs;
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
            const double t1 = CpuSeconds();
            space.reset();
            frees.push_back(CpuSeconds() - t1);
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
        ResetProcessState();
        InstallFIBInterfaces();
        {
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
            directs.push_back(CpuSeconds() - t0);
            ReleaseQuery(q);
            ReturnDatabaseToPool(db);
            if (rows != n || check == 0) throw std::runtime_error("read " + std::to_string(rows) + " rows");
        }
        ResetProcessState();
        InstallFIBInterfaces();
        fs::remove(file);
    }
    f.create = Median(creates);
    f.free = Median(frees);
    f.load = Median(loads);
    f.direct = Median(directs);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(Option(argc, argv, "runs", 3));
    const long max = Option(argc, argv, "max", 100000);
    std::string folder = (fs::temp_directory_path() / "kalmor-bench.XXXXXX").string();
    if (!::mkdtemp(folder.data())) return 1;
    int rc = 0;
    try {
        InstallFIBInterfaces();
        const std::string schema = folder + "/schema.fdb";
        CreateSchema(schema);
        std::printf("business objects: medians of %d runs, microseconds per object\n", runs);
        std::printf("%-18s %8s %9s %9s %7s %9s %9s %7s\n", "class", "objects", "create", "free", "ratio", "load",
                    "rows", "ratio");
        for (const std::string cls : {"Projektbearbeiter", "OffeneLeistung"}) {
            for (long n : {1000L, 10000L, 100000L}) {
                if (n > max) break;
                const Figures f = Measure(schema, folder, cls, n, runs);
                const double per = 1e6 / static_cast<double>(n);
                std::printf("%-18s %8ld %9.2f %9.2f %7.2f %9.2f %9.2f %7.2f\n", cls.c_str(), n, f.create * per,
                            f.free * per, f.free / f.create, f.load * per, f.direct * per, f.load / f.direct);
                std::fflush(stdout);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        rc = 1;
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return rc;
}
