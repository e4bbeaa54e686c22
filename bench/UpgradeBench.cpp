// The upgrade steps on an embedded Firebird database with the schema of the
// whole business model:
// - id step 6100000 over N users whose passwords are still in the legacy
//   scrambled form, against hashing N passwords alone (the hash's own cost
//   is meant to dominate); microseconds per user;
// - the object processor over N stored objects (batches of 200, one save
//   each, the batch leaving memory after its save) against loading the
//   same objects at once, changing them and saving them in one go;
// - the default data of a new database against creating as many objects of
//   one class and saving them once;
// - the postal-code import of N entries from a file against inserting the
//   same rows (a root row and an entry row each) with one prepared statement
//   per table through the database layer, in one transaction.
// Times are processor time of the process (the embedded engine's included),
// medians of the runs.
//
//   kalmor_bench_upgrade [--runs=3] [--users=10000] [--objects=100000] [--defaults=1] [--postal=50000]
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BusinessBenchSupport.h"
#include "base/ProcessState.h"
#include "business/BusinessClasses.h"
#include "business/common/SystemDatabase.h"
#include "business/core/UpdateDbTracker.h"
#include "business/tests/BusinessSpace.h"
#include "dbsetup/DefaultData.h"
#include "dbsetup/IdUpgradeSteps.h"
#include "dbsetup/ObjectProcessor.h"
#include "dbsetup/PlzImporter.h"
#include "dbsetup/UpgradeManager.h"
#include "foundation/PasswordHashHelper.h"
#include "foundation/xonIniFile.h"
#include "kern/KernList.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "persistence/sysdb/qorSystemDb.h"

using namespace kalmor;
using namespace kalmor::bench;
using kalmor::test::BusinessSpace;

namespace {

namespace fs = std::filesystem;

// Pending changes go to the database through the tracker. The fills below call this outside the
// timed sections, while the one-go and one-class measurements call it inside, where saving is part
// of the cost.
void Save() { GetUpdateDbTracker().UpdateDatabase(); }

// Puts a fresh copy of the schema under the given name and answers its path. An earlier copy is
// removed first because copy_file throws when the target exists; removing a file that is not there
// is no error. A space still open on that file must be closed before, which the callers do by
// ending its block.
std::string Copy(const std::string& schema, const std::string& folder, const char* name) {
    const std::string file = folder + "/" + name;
    fs::remove(file);
    fs::copy_file(schema, file);
    return file;
}

// Seconds of processor time for all users together; main scales them to microseconds per user.
struct PasswordFigures {
    double step, hashes;
};

// Each run stores the users through one space, closes it, and opens a second space on the same
// file for the step, so that filling is not timed. The hashes are then computed alone, with no
// space open. The two medians are taken separately and may come from different runs.
PasswordFigures MeasurePasswords(const std::string& schema, const std::string& folder, long users, int runs) {
    std::vector<double> steps, hashes;
    for (int run = 0; run < runs; ++run) {
        const std::string file = Copy(schema, folder, "passwords.fdb");
        {
            BusinessSpace space(file, false);
            for (long i = 0; i < users; ++i) {
                auto* user = space.New<TProjektbearbeiter>("Projektbearbeiter");
                user->loginNameMember()->SetAsString("user" + std::to_string(i));
                // The plain texts are numbered by user, and the same ones are hashed alone further
                // down, so both figures rest on equal input.
                user->passwdMember()->SetAsString(ScrambleSetting("Passwort-" + std::to_string(i), kLegacyUserPasswordKey));
            }
            Save();
        }
        {
            BusinessSpace space(file, false);
            TUpgradeManager manager;
            // The handler has to be registered before the conversions run. The clock starts after
            // this, leaving out the opening of the space and the registration.
            manager.RegisterIdHandler<TIdConv6100000>();
            const double start = CpuSeconds();
            manager.RunLateConversions(6000000);
            steps.push_back(CpuSeconds() - start);
        }
        const double start = CpuSeconds();
        for (long i = 0; i < users; ++i) TPasswordHashHelper::HashPassword("Passwort-" + std::to_string(i));
        hashes.push_back(CpuSeconds() - start);
        // Both spaces are closed by now. The Firebird interfaces are installed again after the
        // reset, ready for the space of the next run.
        ResetProcessState();
        InstallFIBInterfaces();
    }
    return {Median(steps), Median(hashes)};
}

// Changes a single number per object, so that the figure shows loading and saving rather than work
// on the object. The cast in ProcessObject is unchecked and relies on ObjectClass: the two must
// name the same class.
class Marker : public TObjectProcessor {
protected:
    void ProcessObject(TKernObject* object) override { static_cast<TUpgrade*>(object)->VersionMember()->SetAsInteger(1); }
    TClass ObjectClass() const override { return TUpgrade::StaticClass(); }
};

// The times are seconds for all objects and medians of the runs. The heap figures are bytes gained
// since the space was opened, the largest of the runs.
struct ProcessorFigures {
    double processor, oneGo;
    size_t processorHeap, oneGoHeap;
};

// Both ways work on the same file, one after the other: the batches first, then the single load
// and save in a new space. Filling happens once per run and is not timed.
ProcessorFigures MeasureProcessor(const std::string& schema, const std::string& folder, long objects, int runs) {
    std::vector<double> batched, whole;
    size_t batchedHeap = 0, wholeHeap = 0;
    for (int run = 0; run < runs; ++run) {
        const std::string file = Copy(schema, folder, "objects.fdb");
        {
            BusinessSpace space(file, false);
            for (long i = 0; i < objects; ++i) RecordIdApplied("b" + std::to_string(i), 0);
            Save();
        }
        {
            BusinessSpace space(file, false);
            // Taken after the space is open, so that its own memory does not count.
            const size_t heap = HeapInUse();
            Marker marker;
            // Picks out the objects recorded above, whose ids are b0, b1 and so on. The load in
            // one go uses the same condition, so both ways handle the same set.
            marker.Condition = "id like 'b%'";
            const double start = CpuSeconds();
            marker.Process();
            batched.push_back(CpuSeconds() - start);
            // Read after the work, so this is what stays in memory and not the peak. The inner
            // minimum keeps the unsigned difference from wrapping when the heap has shrunk: from
            // 500 to 800 bytes gives 300, from 500 to 400 gives 400 - 400 = 0.
            batchedHeap = std::max(batchedHeap, HeapInUse() - std::min(heap, HeapInUse()));
        }
        {
            BusinessSpace space(file, false);
            const size_t heap = HeapInUse();
            const double start = CpuSeconds();
            TKernSystem* system = space.System();
            TKernObjectList list(system);
            system->FetchObjectsBySQLCondition(
                &list, system->GetSystemRTInfo()->GetClasses().FindByClass(TUpgrade::StaticClass()), "id like 'b%'", "");
            // The batches left 1 in the database, so 2 is a real change for each object; writing 1
            // would only repeat the stored value.
            for (int i = 0; i < list.Count(); ++i) static_cast<TUpgrade*>(list.GetKernObject(i))->VersionMember()->SetAsInteger(2);
            Save();
            whole.push_back(CpuSeconds() - start);
            // The list is still in scope here, so the memory it holds is part of the figure.
            wholeHeap = std::max(wholeHeap, HeapInUse() - std::min(heap, HeapInUse()));
        }
        ResetProcessState();
        InstallFIBInterfaces();
    }
    return {Median(batched), Median(whole), batchedHeap, wholeHeap};
}

// Times in seconds; the number of objects is that of the last run.
struct DefaultDataFigures {
    double defaults, oneClass;
    int64_t objects;
};

// Counts rows in the database, so objects that are only in memory and not yet saved are left out.
int64_t StoredObjects() { return ExecuteSqlScalar("select count(*) from businessclassesroot").AsInt64(); }

// The order of the two halves matters: the default data is created first, and the number of
// objects it stored decides how many the second half creates.
DefaultDataFigures MeasureDefaultData(const std::string& schema, const std::string& folder, int runs) {
    std::vector<double> defaults, oneClass;
    int64_t objects = 0;
    for (int run = 0; run < runs; ++run) {
        const std::string file = Copy(schema, folder, "defaults.fdb");
        {
            BusinessSpace space(file, false);
            const int64_t before = StoredObjects();
            const double start = CpuSeconds();
            UpdateDatabaseData(6100001);
            defaults.push_back(CpuSeconds() - start);
            // The difference leaves out whatever the schema copy already held before the default
            // data was written.
            objects = StoredObjects() - before;
        }
        // Replaces the filled file by an untouched copy under the same path, which is why the
        // result is not needed. The space above has to be closed by then.
        Copy(schema, folder, "defaults.fdb");
        {
            BusinessSpace space(file, false);
            const double start = CpuSeconds();
            for (int64_t i = 0; i < objects; ++i)
                space.New<TKommMittelTyp>("KommMittelTyp")->BezeichnungMember()->SetAsString("Typ " + std::to_string(i));
            Save();
            oneClass.push_back(CpuSeconds() - start);
        }
        ResetProcessState();
        InstallFIBInterfaces();
        // Main set up the evaluator and the empty validation before the first run; after the reset
        // they are set again for the next one.
        TKernOcl::RegisterAsSystemEvaluator();
        GetUpdateDbTracker().SetNewObjectsValidation([](TQorSession&) {});
    }
    return {Median(defaults), Median(oneClass), objects};
}

// Seconds for all entries together.
struct PostalFigures {
    double import, plain;
};

// The rows of the file, inserted as they are with one prepared statement
// per table.
void InsertPlain(long entries) {
    IKernDataBase* db = GetSystemDatabase();
    IKernQuery* root = db->CreateQuery();
    IKernQuery* plz = db->CreateQuery();
    db->StartTransaction();
    root->GetSQL() = {"INSERT INTO businessclassesroot (kern_id, kern_type) VALUES(:bid, :btid)"};
    root->Prepare();
    plz->GetSQL() = {"INSERT INTO plzeintrag (kern_id, kern_type, plz, kanton, ort, keys, tags) "
                     "VALUES(:bid, :btid, :plz, :kanton, :ort, '', '')"};
    plz->Prepare();
    // The parameters are looked up once; the loop only changes their values and executes again.
    const auto rootId = root->ParamByName("bid"), id = plz->ParamByName("bid");
    const auto code = plz->ParamByName("plz"), region = plz->ParamByName("kanton"), place = plz->ParamByName("ort");
    // The type is the same in all rows, so it is bound once and has to keep its value from one
    // execution to the next.
    root->ParamByName("btid")->SetAsInteger(55);
    plz->ParamByName("btid")->SetAsInteger(55);
    for (long i = 0; i < entries; ++i) {
        // The same id goes into both tables and ties the root row to its entry row. Ids are simply
        // counted up from 1000000, so the last of 50,000 entries gets 1049999; they must not meet
        // ids already in the schema.
        const auto kernId = static_cast<int32_t>(1000000 + i);
        rootId->SetAsInteger(kernId);
        root->ExecSQL();
        id->SetAsInteger(kernId);
        // Gives the values of the file's lines: entry 0 is 10000, Ort 0, ZH. With 50,000 entries
        // the codes end at 59999; from 90,001 entries on they have six digits.
        code->SetAsString(std::to_string(10000 + i));
        region->SetAsString("ZH");
        place->SetAsString("Ort " + std::to_string(i));
        plz->ExecSQL();
    }
    // The commit falls into the measured time. The queries go back to the pool only after it.
    db->Commit();
    root->ReturnToPool();
    plz->ReturnToPool();
}

// The file is written once, before the runs and outside the timing. Each way then gets its own
// fresh copy of the schema, so neither meets the rows of the other.
PostalFigures MeasurePostalCodes(const std::string& schema, const std::string& folder, long entries, int runs) {
    const std::string csv = folder + "/plz.csv";
    {
        // Binary mode keeps the line ends exactly as written, also where text mode would translate
        // them.
        std::ofstream out(csv, std::ios::binary);
        out << "zip;city;iso2\r\n";
        for (long i = 0; i < entries; ++i) out << 10000 + i << ";Ort " << i << ";ZH\r\n";
    }
    std::vector<double> imports, plains;
    for (int run = 0; run < runs; ++run) {
        {
            const std::string file = Copy(schema, folder, "postal.fdb");
            BusinessSpace space(file, false);
            TPlzImporter importer;
            importer.SetFileName(csv);
            const double start = CpuSeconds();
            importer.Import();
            imports.push_back(CpuSeconds() - start);
            // An import that lost rows would look fast, so a wrong count ends the benchmark with
            // an error instead of giving a figure.
            if (importer.GetImportedRows() != static_cast<size_t>(entries)) throw std::runtime_error("postal codes missing");
        }
        {
            const std::string file = Copy(schema, folder, "postal.fdb");
            BusinessSpace space(file, false);
            const double start = CpuSeconds();
            InsertPlain(entries);
            plains.push_back(CpuSeconds() - start);
        }
        ResetProcessState();
        InstallFIBInterfaces();
        GetUpdateDbTracker().SetNewObjectsValidation([](TQorSession&) {});
    }
    return {Median(imports), Median(plains)};
}

}  // namespace

// The schema is built once and each measurement copies it. A size of 0 skips its measurement. An
// exception skips the remaining ones and gives exit code 1.
int main(int argc, char** argv) {
    const int runs = static_cast<int>(Option(argc, argv, "runs", 3));
    const long users = Option(argc, argv, "users", 10000);
    const long objects = Option(argc, argv, "objects", 100000);
    const long defaults = Option(argc, argv, "defaults", 1);
    const long postal = Option(argc, argv, "postal", 50000);
    const TempFolder temp;
    const std::string& folder = temp.Path();
    int rc = 0;
    try {
        GetUpdateDbTracker().SetNewObjectsValidation([](TQorSession&) {});
        InstallFIBInterfaces();
        const std::string schema = folder + "/schema.fdb";
        CreateSchema(schema);
        GetUpdateDbTracker().SetNewObjectsValidation([](TQorSession&) {});
        if (users > 0) {
            const PasswordFigures f = MeasurePasswords(schema, folder, users, runs);
            // Turns seconds for all into microseconds for one: with 10,000 users the factor is
            // 100, so 25 s in total prints as 2500.0.
            const double per = 1e6 / static_cast<double>(users);
            std::printf("id step 6100000 over %ld users: medians of %d runs, microseconds per user\n", users, runs);
            std::printf("%9s %9s %7s\n", "step", "hash", "ratio");
            // A ratio near 1 means that the step costs little beyond the hashing itself.
            std::printf("%9.1f %9.1f %7.2f\n", f.step * per, f.hashes * per, f.step / f.hashes);
            std::fflush(stdout);
        }
        if (objects > 0) {
            // Set again because the password measurement ends each run with a reset of the process
            // state.
            GetUpdateDbTracker().SetNewObjectsValidation([](TQorSession&) {});
            const ProcessorFigures f = MeasureProcessor(schema, folder, objects, runs);
            const double per = 1e6 / static_cast<double>(objects);
            std::printf("\nobject processor over %ld objects against one load and one save: medians of %d runs\n",
                        objects, runs);
            std::printf("%12s %12s %7s %14s %14s\n", "batched µs", "one go µs", "ratio", "batched kept", "one go kept");
            // A ratio below 1 means the batches took less time. The heap sizes are whole kB,
            // rounded down.
            std::printf("%12.2f %12.2f %7.2f %12zu kB %12zu kB\n", f.processor * per, f.oneGo * per,
                        f.processor / f.oneGo, f.processorHeap / 1024, f.oneGoHeap / 1024);
        }
        if (defaults > 0) {
            TKernOcl::RegisterAsSystemEvaluator();
            GetUpdateDbTracker().SetNewObjectsValidation([](TQorSession&) {});
            const DefaultDataFigures f = MeasureDefaultData(schema, folder, runs);
            std::printf("\ndefault data of a new database (%lld objects) against as many objects of one class saved "
                        "once: medians of %d runs, milliseconds\n",
                        static_cast<long long>(f.objects), runs);
            std::printf("%12s %12s %7s\n", "defaults", "one class", "ratio");
            std::printf("%12.1f %12.1f %7.2f\n", f.defaults * 1e3, f.oneClass * 1e3, f.defaults / f.oneClass);
        }
        if (postal > 0) {
            const PostalFigures f = MeasurePostalCodes(schema, folder, postal, runs);
            std::printf("\npostal-code import of %ld entries against the same rows by prepared statements: medians of %d "
                        "runs, milliseconds (speed of the import relative to the statements)\n",
                        postal, runs);
            std::printf("%12s %12s %7s\n", "import", "statements", "speed");
            // This ratio is the other way round than the ones above, statements over import: 2000
            // ms for the import and 1000 ms for the statements print 0.50, half the speed.
            std::printf("%12.1f %12.1f %7.2f\n", f.import * 1e3, f.plain * 1e3, f.plain / f.import);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        rc = 1;
    }
    return rc;
}
