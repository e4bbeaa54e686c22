// The persistence mapping against the database layer: saves 10,000 new
// objects of a class stored in two tables (a subclass with a table of its
// own) in one update, loads them all through the class list in a fresh
// object space and reads every member; then inserts and selects the same
// rows through the database layer directly with prepared statements.
// Prints objects per second and the ratio of the mapping to the direct way
// (loads: the best of three runs).
//   kalmor_bench_mapping [count]
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernModel.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernValueSet.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "persistence/mapping/KernBDEMapper.h"

using namespace kalmor;

namespace {

// Basis holds Name, Zahl and Betrag; Posten names Basis as its parent and adds Text, Menge and
// Aktiv, so one Posten carries six values. The 36 in its entry is also what the direct inserts
// write into KERN_TYPE. Renaming an attribute here means changing the lower-case names that main
// passes to M.
const char* const kModel = R"(VERSION 16
( Model "Messmodell" "" "" "Basis" "<default>" "" 1
( Classes
( Class "Basis" "<Name>" 0 35 "<NONE>" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes
    ( Attribute "Name" "<Name>" "String" TRUE TRUE FALSE FALSE 80 "<Name>" "<default>" )
    ( Attribute "Zahl" "<Name>" "Integer" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Betrag" "<Name>" "Currency" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" ) )
  ( Methods ) )
( Class "Posten" "<Name>" 0 36 "Basis" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes
    ( Attribute "Text" "<Name>" "String" TRUE TRUE FALSE FALSE 200 "<Name>" "<default>" )
    ( Attribute "Menge" "<Name>" "Float" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Aktiv" "<Name>" "Boolean" FALSE TRUE FALSE FALSE 0 "<Name>" "<default>" ) )
  ( Methods ) ) )
( Associations ) )
)";

// An object space over the model on the database.
struct Space {
    // Destroyed only after the destructor body has freed the system, so the model outlives the
    // system built from it.
    TKernModel model;
    TKernSystem* system = nullptr;
    // Sets up in dependency order: model text, runtime info and mapper, open database, optional
    // tables, then the system, which takes over both info and mapper. With generate false the
    // tables must already exist in the file.
    Space(const std::string& database, bool generate) {
        model.SetModelAsStrings(bench::Lines(kModel));
        std::unique_ptr<TKernSystemRTInfo> info = model.CreateRTModel(true, false);
        std::unique_ptr<TKernSystemPersistenceMapper> mapper = model.CreateSystemPersistenceMapper();
        mapper->OpenDatabase(database, "");
        if (generate) {
            // Has to be in place before CreatePersistentStorage below, the step it configures. The
            // casts rely on the model's mapper being an SQL mapper and on its callback receiving
            // TKernPSBDEParams; neither is checked at run time.
            static_cast<TKernSystemSQLMapper*>(mapper.get())
                ->SetOnPreparePSParams(
                    [](void*, TKernPSParams& p) {
                        // The benchmark runs unattended, so no log window may come up.
                        p.ShowLogWindow = false;
                        static_cast<TKernPSBDEParams&>(p).GenerateSQL = true;
                    },
                    nullptr);
            mapper->CreatePersistentStorage();
        }
        system = TKernSystem::CreateWithRTInfo(nullptr, std::move(mapper), std::move(info));
        TKernSystem::SetDefaultSystem(system);
    }
    // Takes the system out of the default slot first, so that the slot never points to a freed
    // system; the next Space then installs its own.
    ~Space() {
        TKernSystem::SetDefaultSystem(nullptr);
        system->Discard();
        system->Free();
    }
};

// The cast is unchecked: T must match the attribute's type in kModel, such as TBACurrency for
// "betrag".
template <class T>
T* M(TKernObject* o, const char* name) {
    return static_cast<T*>(o->MemberByName(name));
}

// For statements without parameters or a result, here the two CREATE TABLEs, which run outside the
// timed sections.
void Exec(IKernDataBase* db, const std::string& sql) {
    IKernQuery* q = db->CreateQuery();
    q->GetSQL() = {sql};
    q->ExecSQL();
    ReleaseQuery(q);
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number gives 0.
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    // Declared outside the try block, so the folder outlives everything that uses the database
    // file in it.
    const bench::TempFolder temp;
    const std::string& folder = temp.Path();
    const std::string file = folder + "/bench.fdb";
    int rc = 0;
    try {
        InstallFIBInterfaces();
        IKernDataBase* db = AcquireDatabase(file);
        db->SetUserName("SYSDBA");
        // The file has to be created before Open. This connection later serves the direct part,
        // while each Space opens the same file through its mapper.
        QueryKernInterface<IKernFIBDatabaseFile>(db, IID_IKernFIBDatabaseFile)->CreateDatabase();
        db->Open();

        // The mapping: one update with every object, then a fresh space.
        double save = 0, load = 0;
        {
            // The block ends this space before loading starts, so the load rounds cannot be served
            // from objects still in memory.
            Space space(file, true);
            for (int i = 0; i < count; ++i) {
                TKernObject* o = space.system->CreateNewObjectByExpressionName("Posten");
                M<TBAString>(o, "name")->SetAsString("Posten " + std::to_string(i));
                M<TBAInteger>(o, "zahl")->SetAsInteger(i);
                // Object 3 gets "Posten 3", 3, scaled 375, a text of 26 characters, 1.5 and false.
                // The direct inserts must use the same formulas, or the checksums differ.
                M<TBACurrency>(o, "betrag")->SetAsCurrency(Currency::FromScaled(i * 125));
                M<TBAString>(o, "text")->SetAsString("Beschreibung des Postens " + std::to_string(i));
                M<TBAFloat>(o, "menge")->SetAsFloat(i * 0.5);
                M<TBABoolean>(o, "aktiv")->SetAsBoolean(i % 2 == 0);
            }
            // Creating the objects and setting their members stays outside the measured time; only
            // the update counts.
            double start = bench::Seconds();
            space.system->UpdateDatabase();
            save = bench::Seconds() - start;
        }
        // Loading runs three times (a fresh object space each); the best counts.
        long long checksum = 0;
        for (int round = 0; round < 3; ++round) {
            Space space(file, false);
            long long sum = 0;
            // Opening the space is not timed, but fetching the class list, its count and its
            // objects is, wherever the loading happens.
            double start = bench::Seconds();
            TKernClass* list = space.system->GetClassByExpressionName("Posten");
            const int n = list->GetCount();
            for (int i = 0; i < n; ++i) {
                TKernObject* o = list->GetKernObject(i);
                // Every member adds to the sum, so each is really read. Object 3 adds 8 + 3 + 375
                // + 26 + 1 + 0 = 413; the float 1.5 is cut to 1.
                sum += static_cast<long long>(M<TBAString>(o, "name")->GetAsString().size());
                sum += M<TBAInteger>(o, "zahl")->GetAsInteger();
                sum += M<TBACurrency>(o, "betrag")->GetAsCurrency().Scaled;
                sum += static_cast<long long>(M<TBAString>(o, "text")->GetAsString().size());
                sum += static_cast<long long>(M<TBAFloat>(o, "menge")->GetAsFloat());
                sum += M<TBABoolean>(o, "aktiv")->GetAsBoolean() ? 1 : 0;
            }
            const double t = bench::Seconds() - start;
            // The first round always sets load, since no time would be below its initial 0.
            if (round == 0 || t < load) load = t;
            if (n != count) throw std::runtime_error("loaded " + std::to_string(n) + " objects");
            checksum = sum;
        }

        // The database layer directly: prepared statements, one transaction.
        Exec(db, "CREATE TABLE DBasis (KERN_ID INTEGER NOT NULL, KERN_TYPE SMALLINT NOT NULL, Name VARCHAR(80), "
                 "Zahl INTEGER, Betrag DOUBLE PRECISION, CONSTRAINT PK_D1 PRIMARY KEY (KERN_ID))");
        // No foreign key links the two tables; equal KERN_ID values do, and the SELECT joins on
        // them.
        Exec(db, "CREATE TABLE DPosten (KERN_ID INTEGER NOT NULL, KERN_TYPE SMALLINT NOT NULL, Text VARCHAR(200), "
                 "Menge DOUBLE PRECISION, Aktiv INTEGER NOT NULL, CONSTRAINT PK_D2 PRIMARY KEY (KERN_ID))");
        double directSave = 0, directLoad = 0;
        long long directChecksum = 0;
        {
            IKernQuery* basis = db->CreateQuery();
            IKernQuery* posten = db->CreateQuery();
            basis->GetSQL() = {"INSERT INTO DBasis (KERN_ID, KERN_TYPE, Name, Zahl, Betrag) VALUES (?, ?, ?, ?, ?)"};
            posten->GetSQL() = {"INSERT INTO DPosten (KERN_ID, KERN_TYPE, Text, Menge, Aktiv) VALUES (?, ?, ?, ?, ?)"};
            double start = bench::Seconds();
            // One transaction spans all rows, and its commit falls within the measured time, as
            // does filling the parameters.
            db->StartTransaction();
            for (int i = 0; i < count; ++i) {
                // Parameters count from 0 in the order of the question marks. Both rows of an
                // object get the same key, starting at 1.
                basis->GetParam(0)->SetAsInteger(i + 1);
                basis->GetParam(1)->SetAsSmallInt(36);
                basis->GetParam(2)->SetAsString("Posten " + std::to_string(i));
                basis->GetParam(3)->SetAsInteger(i);
                basis->GetParam(4)->SetAsCurrency(Currency::FromScaled(i * 125));
                basis->ExecSQL();
                posten->GetParam(0)->SetAsInteger(i + 1);
                posten->GetParam(1)->SetAsSmallInt(36);
                posten->GetParam(2)->SetAsString("Beschreibung des Postens " + std::to_string(i));
                posten->GetParam(3)->SetAsFloat(i * 0.5);
                posten->GetParam(4)->SetAsInteger(i % 2 == 0 ? 1 : 0);
                posten->ExecSQL();
            }
            db->Commit();
            directSave = bench::Seconds() - start;
            ReleaseQuery(basis);
            ReleaseQuery(posten);

            for (int round = 0; round < 3; ++round) {
                IKernQuery* q = db->CreateQuery();
                // Two lines of one statement. Without an ORDER BY the rows may come in any order,
                // which does not matter to a sum.
                q->GetSQL() = {"SELECT DPosten.KERN_ID, DPosten.KERN_TYPE, Name, Zahl, Betrag, Text, Menge, Aktiv",
                               "FROM DPosten, DBasis WHERE DBasis.KERN_ID = DPosten.KERN_ID"};
                long long sum = 0;
                start = bench::Seconds();
                q->Open();
                TKernFields& f = q->GetFields();
                for (; !q->Eof(); q->Next()) {
                    // Indexes follow the SELECT list; 0 and 1, the key and type, are left out
                    // because the mapping's sum has no counterpart.
                    sum += static_cast<long long>(f.Fields(2).AsString().size());
                    sum += f.Fields(3).AsInteger();
                    // Betrag is stored as a double here, so it is converted back to currency to
                    // compare scaled units.
                    sum += f.Fields(4).GetValue().AsCurrency().Scaled;
                    sum += static_cast<long long>(f.Fields(5).AsString().size());
                    sum += static_cast<long long>(f.Fields(6).AsFloat());
                    sum += f.Fields(7).AsInteger();
                }
                q->Close();
                const double t = bench::Seconds() - start;
                if (round == 0 || t < directLoad) directLoad = t;
                directChecksum = sum;
                ReleaseQuery(q);
            }
        }
        // Equal sums show that both ways read matching data; otherwise no figures are printed.
        if (checksum != directChecksum) throw std::runtime_error("the two ways read different values");

        auto rate = [count](double s) { return s > 0 ? count / s : 0.0; };
        std::printf("objects: %d (class in two tables)\n", count);
        // Both ways handle the same count, so direct time over mapping time equals the ratio of
        // the rates: 0.2 s direct against 0.5 s mapped gives 0.40.
        std::printf("save: mapping %10.0f objects/s, direct %10.0f rows/s, ratio %.2f\n", rate(save), rate(directSave),
                    directSave > 0 ? directSave / save : 0.0);
        std::printf("load: mapping %10.0f objects/s, direct %10.0f rows/s, ratio %.2f\n", rate(load), rate(directLoad),
                    directLoad > 0 ? directLoad / load : 0.0);
        ReturnDatabaseToPool(db);
    } catch (const std::exception& e) {
        // Failed checks end here too, and the exit code 1 tells a calling script.
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        rc = 1;
    }
    return rc;
}
