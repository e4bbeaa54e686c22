// The database converter, Firebird file to Firebird file, on a database of
// the program's schema (the new database the program makes on first use)
// filled with N services and M addresses, against copying the same tables
// with the database layer's client interface alone: per table one select on
// the source and one prepared insert on the target, in one transaction per
// table. Both targets are copies of a database of the same schema without
// rows (the converter's table creation is off). With --create=1 the
// converter creates its target file and the tables of the model itself, as a
// conversion into a new database does; the raw copy still writes into the
// copy of the empty schema.
//
// The fill: one service and one address are saved through an object space;
// their rows are then repeated by SQL (one INSERT ... SELECT per table)
// under new ids.
//
// Figures: processor seconds of the process (the embedded engine's threads
// included) and wall seconds, medians of the runs; the speed of the
// converter relative to the raw copy (raw ÷ converter; 1 is as fast).
//
//   kalmor_bench_convert [--runs=3] [--services=100000] [--addresses=10000] [--create=1]
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BusinessBenchSupport.h"
#include "base/ProcessState.h"
#include "business/BusinessClasses.h"
#include "business/core/UpdateDbTracker.h"
#include "business/tests/BusinessSpace.h"
#include "dbsetup/DbConverter.h"
#include "kern/KernAttributes.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "foundation/xonUtils.h"
#include "persistence/manager/DBManager.h"
#include "persistence/manager/UpgradeLocking.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "programs/start/ProgramStart.h"

using namespace kalmor;
using namespace kalmor::bench;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Params(const std::string& file) { return {"ServerName=" + file, "User Name=SYSDBA"}; }

// An empty database of the program's schema, made the way the program makes
// its new database; the upgrade lock that leaves taken is given back.
void MakeProgramDatabase(const std::string& file) {
    std::vector<std::string> params = Params(file);
    if (!CreateMissingDatabase(params)) throw std::runtime_error("the database was not made: " + file);
    UpgradeLocking::Unlock(Params(file));
}

// A connection of the database layer, closed and given back at the end.
class Connection {
public:
    explicit Connection(const std::string& file) {
        std::vector<std::string> params = Params(file);
        db_ = DBManager::CreateConnection(params, nullptr);
        try {
            db_->Open();
        } catch (...) {
            ReleaseDatabase(db_);
            throw;
        }
    }
    ~Connection() {
        try {
            if (db_->GetInTransaction()) db_->Rollback();
            db_->Close();
        } catch (...) {
        }
        ReleaseDatabase(db_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    IKernDataBase& operator*() const { return *db_; }
    IKernDataBase* operator->() const { return db_; }

private:
    IKernDataBase* db_ = nullptr;
};

using Query = std::unique_ptr<IKernQuery, void (*)(IKernQuery*)>;
Query NewQuery(IKernDataBase& db, const std::string& sql) {
    Query q(db.CreateQuery(), &ReleaseQuery);
    q->GetSQL() = {sql};
    return q;
}

int64_t Count(IKernDataBase& db, const std::string& sql) {
    Query q = NewQuery(db, sql);
    q->Open();
    const int64_t n = q->GetFields().Fields(0).GetValue().AsInt64();
    q->Close();
    return n;
}

std::string Joined(const std::vector<std::string>& items, const std::string& prefix, const std::string& separator) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) out += (i ? separator : "") + prefix + items[i];
    return out;
}

struct Prototypes {
    int32_t service = 0, address = 0;
};

// One service and one address saved through an object space, with what a
// database has after its first start: the language and its version.
Prototypes SavePrototypes(const std::string& file) {
    ResetProcessState();
    InstallFIBInterfaces();
    GetUpdateDbTracker().SetNewObjectsValidation([](TQorSession&) {});
    Prototypes ids;
    {
        BusinessSpace space(file, false);
        auto* deutsch = space.New<TLanguage>("Language");
        deutsch->LanguageNameMember()->SetAsString("Deutsch");
        deutsch->IntValueMember()->SetAsInteger(1);
        TDBVersion::GetInstance()->VersionMember()->SetAsString(GetFileVersionString());
        space.System()->UpdateDatabase();
        TKernObject* service = space.New("OffeneLeistung");
        Set(service, "MinutenInt", Variant(int32_t{90}));
        Set(service, "Text", Variant(std::string("Besprechung mit dem Kunden, Entwurf der Offerte")));
        TKernObject* address = space.New("Firma");
        Set(address, "Name", Variant(std::string("Muster")));
        Set(address, "StandardAdresse", Variant(std::string("Bahnhofstrasse 1")));
        Set(address, "StandardPLZ", Variant(std::string("8001")));
        Set(address, "StandardOrt", Variant(std::string("Zürich")));
        space.System()->UpdateDatabase();
        ids.service = KernDbValueOf(service->GetId());
        ids.address = KernDbValueOf(address->GetId());
    }
    ResetProcessState();
    InstallFIBInterfaces();
    return ids;
}

// The numbers 0 ... count - 1 as a derived table with the column N.
std::string Numbers(long count) {
    std::string digits = "(SELECT 0 AS D FROM RDB$DATABASE";
    for (int d = 1; d <= 9; ++d) digits += " UNION ALL SELECT " + std::to_string(d) + " FROM RDB$DATABASE";
    digits += ")";
    std::string number = "0", from;
    long scale = 1;
    for (int level = 0; scale < count; ++level, scale *= 10) {
        const std::string alias = "D" + std::to_string(level);
        number += " + " + std::to_string(scale) + " * " + alias + ".D";
        from += (level ? ", " : "") + digits + " " + alias;
    }
    if (from.empty()) from = "RDB$DATABASE";
    return "(SELECT " + number + " AS N FROM " + from + ")";
}

// Repeats the rows of the object with the prototype's id in every table
// under the ids first, first + 1, ...: one statement per table.
void Repeat(IKernDataBase& db, int32_t prototype, int32_t first, long count) {
    std::vector<std::string> tables;
    db.AlltableNames("", false, tables);
    db.StartTransaction();
    for (const std::string& table : tables) {
        std::vector<std::string> columns;
        db.GetFieldNames(table, columns);
        if (std::find(columns.begin(), columns.end(), "KERN_ID") == columns.end()) continue;
        if (Count(db, "SELECT COUNT(*) FROM " + table + " WHERE KERN_ID = " + std::to_string(prototype)) == 0) continue;
        std::vector<std::string> values;
        for (const std::string& c : columns) values.push_back(c == "KERN_ID" ? std::to_string(first) + " + NUMBERS.N" : "P." + c);
        NewQuery(db, "INSERT INTO " + table + " (" + Joined(columns, "", ", ") + ") SELECT " + Joined(values, "", ", ") +
                         " FROM " + table + " P, " + Numbers(count) + " NUMBERS WHERE P.KERN_ID = " +
                         std::to_string(prototype) + " AND NUMBERS.N < " + std::to_string(count))
            ->ExecSQL();
    }
    db.Commit();
}

// The source: the program's schema with the services and addresses.
void MakeSource(const std::string& schema, const std::string& file, long services, long addresses) {
    fs::copy_file(schema, file);
    const Prototypes ids = SavePrototypes(file);
    constexpr int32_t kFirstService = 10000000, kFirstAddress = 20000000;
    Connection db(file);
    Repeat(*db, ids.service, kFirstService, services - 1);
    Repeat(*db, ids.address, kFirstAddress, addresses - 1);
    // The id counter of the mapping moves past the new ids.
    db->StartTransaction();
    NewQuery(*db, "UPDATE KERN_ID SET KERN_ID = " + std::to_string(kFirstAddress + addresses))->ExecSQL();
    db->Commit();
}

// The schema without rows; the converter's target keeps the row of
// DBVERSION (the upgrade lock is taken on it; a DBVERSION without a row
// takes a row without KERN_ID, which the model's table refuses).
void MakeEmptyTarget(const std::string& schema, const std::string& file, bool keepVersionRow) {
    fs::copy_file(schema, file);
    Connection db(file);
    std::vector<std::string> tables;
    db->AlltableNames("", false, tables);
    db->StartTransaction();
    for (const std::string& table : tables)
        if (!keepVersionRow || table != "DBVERSION") NewQuery(*db, "DELETE FROM " + table)->ExecSQL();
    db->Commit();
}

struct Run {
    double cpu = 0, wall = 0;
    double copyCpu = 0, copyWall = 0;  // the converter's copy of the tables alone
};

template <class F>
Run Timed(F&& work) {
    const double cpu = CpuSeconds(), wall = Seconds();
    work();
    return {CpuSeconds() - cpu, Seconds() - wall};
}

// The tables the converter copied with their rows, from its log.
using TableRows = std::map<std::string, int64_t>;

Run Convert(const std::string& source, const std::string& target, TableRows& copied, bool create) {
    TqorDBConverter converter;
    converter.SourceParams = Params(source);
    converter.TargetParams = Params(target);
    converter.CopyData = true;
    converter.CreateTables = create;
    converter.UseIBO = true;
    converter.ProgramVersion = GetFileVersionString();
    const std::regex done("Tabelle (\\S+): (\\d+) Zeilen kopiert");
    copied.clear();
    double copyCpu = 0, copyWall = 0;
    converter.OnLog = [&](const std::string& line) {
        std::smatch m;
        if (std::regex_match(line, m, done)) copied[m[1]] = std::stoll(m[2]);
        if (line == "Starten des Kopiervorgangs...") copyCpu = -CpuSeconds(), copyWall = -Seconds();
        if (line.rfind("Kopiervorgang beendet", 0) == 0) copyCpu += CpuSeconds(), copyWall += Seconds();
    };
    Run run = Timed([&] { converter.Execute(); });
    run.copyCpu = copyCpu;
    run.copyWall = copyWall;
    return run;
}

// Per table one select and one prepared insert, one transaction per table.
Run CopyRaw(const std::string& source, const std::string& target, const TableRows& tables) {
    return Timed([&] {
        Connection from(source), to(target);
        for (const auto& [table, rows] : tables) {
            std::vector<std::string> columns;
            to->GetFieldNames(table, columns);
            to->StartTransaction();
            Query insert = NewQuery(*to, "INSERT INTO " + table + " (" + Joined(columns, "", ",") + ") VALUES (" +
                                             Joined(columns, ":", ",") + ")");
            insert->Prepare();
            std::vector<InterfacePtr<IKernParameter>> params;
            for (const std::string& c : columns) params.push_back(insert->ParamByName(c));
            Query select = NewQuery(*from, "SELECT " + Joined(columns, "", ", ") + " FROM " + table);
            select->Open();
            TKernFields& fields = select->GetFields();
            for (; !select->Eof(); select->Next()) {
                for (int32_t i = 0; i < fields.Count(); ++i) params[static_cast<size_t>(i)]->SetValue(fields.Fields(i).GetValue());
                insert->ExecSQL();
            }
            select->Close();
            to->Commit();
        }
    });
}

// Every table holds the rows the converter reported.
void CheckRows(const std::string& file, const TableRows& tables) {
    Connection db(file);
    for (const auto& [table, rows] : tables)
        if (Count(*db, "SELECT COUNT(*) FROM " + table) != rows)
            throw std::runtime_error("the copy of " + table + " in " + file + " does not hold " + std::to_string(rows) + " rows");
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(Option(argc, argv, "runs", 3));
    const long services = Option(argc, argv, "services", 100000);
    const long addresses = Option(argc, argv, "addresses", 10000);
    const bool create = Option(argc, argv, "create", 0) != 0;
    std::string folder = (fs::temp_directory_path() / "kalmor-bench-convert.XXXXXX").string();
    if (!::mkdtemp(folder.data())) return 1;
    int rc = 0;
    try {
        InstallFIBInterfaces();
        const std::string schema = folder + "/schema.fdb", source = folder + "/source.fdb";
        const std::string empty = folder + "/empty.fdb", emptyConverted = folder + "/emptyConverted.fdb";
        MakeProgramDatabase(schema);
        MakeEmptyTarget(schema, empty, false);
        MakeEmptyTarget(schema, emptyConverted, true);
        double t0 = Seconds();
        MakeSource(schema, source, services, addresses);
        std::printf("source: %ld services and %ld addresses in %.1f s, %.0f MB\n", services, addresses, Seconds() - t0,
                    static_cast<double>(fs::file_size(source)) / 1e6);
        std::vector<double> convCpu, convWall, rawCpu, rawWall, copyCpu, copyWall;
        TableRows tables;
        int64_t rows = 0;
        for (int run = 0; run < runs; ++run) {
            const std::string converted = folder + "/converted.fdb", raw = folder + "/raw.fdb";
            fs::remove(converted);
            fs::remove(raw);
            fs::copy_file(emptyConverted, converted);
            fs::copy_file(empty, raw);
            // The first run gives the tables; later runs alternate which goes first.
            Run c, r;
            if (run % 2 == 0) {
                c = Convert(source, converted, tables, create);
                r = CopyRaw(source, raw, tables);
            } else {
                r = CopyRaw(source, raw, tables);
                c = Convert(source, converted, tables, create);
            }
            if (run == 0) {
                CheckRows(converted, tables);
                CheckRows(raw, tables);
                rows = 0;
                for (const auto& [table, n] : tables) rows += n;
            }
            convCpu.push_back(c.cpu);
            convWall.push_back(c.wall);
            rawCpu.push_back(r.cpu);
            rawWall.push_back(r.wall);
            copyCpu.push_back(c.copyCpu);
            copyWall.push_back(c.copyWall);
            std::printf("run %d: converter %.2f s cpu %.2f s wall (its copy %.2f s cpu %.2f s wall), raw %.2f s cpu %.2f s wall\n",
                        run + 1, c.cpu, c.wall, c.copyCpu, c.copyWall, r.cpu, r.wall);
            std::fflush(stdout);
        }
        std::printf("\nFirebird -> Firebird%s, %zu tables, %lld rows: medians of %d runs, seconds\n",
                    create ? " with the creation of the target" : "", tables.size(), static_cast<long long>(rows), runs);
        std::printf("%10s %12s %12s %12s %18s\n", "", "converter", "raw copy", "conv/raw", "speed (raw/conv)");
        std::printf("%10s %12.2f %12.2f %12.2f %18.2f\n", "processor", Median(convCpu), Median(rawCpu),
                    Median(convCpu) / Median(rawCpu), Median(rawCpu) / Median(convCpu));
        std::printf("%10s %12.2f %12.2f %12.2f %18.2f\n", "wall", Median(convWall), Median(rawWall),
                    Median(convWall) / Median(rawWall), Median(rawWall) / Median(convWall));
        std::printf("the converter's copy of the tables alone (after its preparation): %.2f s processor, %.2f s wall\n",
                    Median(copyCpu), Median(copyWall));
        std::printf("goal: speed at least 0.70\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        rc = 1;
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return rc;
}
