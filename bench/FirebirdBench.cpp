// Firebird layer benchmark: inserting and selecting rows through our query
// interface against the same work done directly on the Firebird 3 client
// API with prepared statements, in the same run, embedded (a database in a
// temporary folder) and, when KALMOR_TEST_FB_SERVER and
// KALMOR_TEST_FB_PASSWORD name a server (as for the server tests), over that
// server.
//
//   kalmor_bench_firebird [--runs=3] [--rows=2000,20000,100000]
#include <firebird/Interface.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "BenchSupport.h"
#include "QueryBench.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "persistence/firebird/FbClient.h"

using namespace kalmor;
using namespace kalmor::bench;
using namespace Firebird;

namespace {

// Entry point of the Firebird client library, fetched before main runs. Status and Direct take
// their status, provider and parameter builder objects from it.
IMaster* master = fb_get_master_interface();

// Status for the direct API calls: the wrapper turns an error reported by a call into an
// exception, so the calls below need no checks of their own. The overloaded address operator lets
// &st be passed where the API wants the wrapper. raw must stay declared before wrapper, which is
// initialised from it, and the destructor gives raw back on every way out of a scope.
struct Status {
    IStatus* raw = master->getStatus();
    ThrowStatusWrapper wrapper{raw};
    ~Status() { raw->dispose(); }
    ThrowStatusWrapper* operator&() { return &wrapper; }
};

// The transactions our connections use: writes in a read-committed
// read-write transaction, reads in a read-committed read-only one; the
// direct client uses the same, so that only the layers differ.
const unsigned char kWriteTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_nowait, isc_tpb_read_committed,
                                   isc_tpb_rec_version};
// With nowait, a lock conflict fails at once instead of stalling a measured run; rec_version reads
// the last committed version of a row even if a newer uncommitted one exists.
const unsigned char kReadTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_nowait, isc_tpb_rec_version,
                                  isc_tpb_read_committed};

// The direct client: one attachment with prepared statements.
class Direct {
public:
    Direct(const std::string& name, const std::string& password) {
        Status st;
        IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        if (!password.empty()) dpb->insertString(&st, isc_dpb_password, password.c_str());
        dpb->insertString(&st, isc_dpb_lc_ctype, "WIN1252");
        // A name without a server part, such as /tmp/x/bench.fdb, loads the engine into this
        // process; one such as host:/tmp/x/server.fdb goes through the network client. Naming a
        // single provider keeps the client from falling back to the other way.
        dpb->insertString(&st, isc_dpb_config,
                          fb::SplitDatabaseName(name).Server.empty() ? "Providers=Engine12" : "Providers=Remote");
        IProvider* provider = master->getDispatcher();
        // The call reads the parameter block from the builder's own buffer, so the builder may be
        // disposed of only afterwards.
        att_ = provider->attachDatabase(&st, name.c_str(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        provider->release();
        dpb->dispose();
    }
    // A successful detach also releases the attachment interface, so no release follows. The same
    // holds for free, close and commit in the methods below; only the metadata needs its own
    // release.
    ~Direct() {
        Status st;
        att_->detach(&st);
    }

    // Inserts all rows in one transaction with one prepared statement and one reused message
    // buffer. The time covers starting the transaction, preparing and committing as well as the
    // executions. SetTable must have named an existing, empty table, since the IDs start at 0 each
    // time.
    double Insert(long rows) {
        Status st;
        const double t0 = Seconds();
        ITransaction* tra = att_->startTransaction(&st, sizeof kWriteTpb, kWriteTpb);
        IStatement* stmt = att_->prepare(&st, tra, 0,
                                         ("insert into " + table_ + " (ID, NAME, BETRAG, ANZAHL) values (?, ?, ?, ?)").c_str(), 1,
                                         IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* meta = stmt->getInputMetadata(&st);
        std::vector<unsigned char> buffer(meta->getMessageLength(&st));
        unsigned char* base = buffer.data();
        // The offsets are asked for once, ahead of the loop, in the order of the column list in
        // the statement: ID, NAME, BETRAG, ANZAHL. The copies below rely on the parameters having
        // the types of the columns created in Measure.
        const unsigned o[4] = {meta->getOffset(&st, 0), meta->getOffset(&st, 1), meta->getOffset(&st, 2),
                               meta->getOffset(&st, 3)};
        // A null indicator of 0 means that a value is present. The loop overwrites only values, so
        // setting the indicators once is enough for all rows.
        for (unsigned i = 0; i < 4; ++i) std::memset(base + meta->getNullOffset(&st, i), 0, sizeof(short));
        for (long i = 0; i < rows; ++i) {
            const int32_t id = static_cast<int32_t>(i);
            std::memcpy(base + o[0], &id, sizeof id);
            const std::string name = "Name " + std::to_string(i);
            const uint16_t len = static_cast<uint16_t>(name.size());
            // A varchar in a message is a two-byte length followed by the characters without a
            // terminator: for i = 42, "Name 42" stores length 7 and its text starts two bytes
            // after the offset.
            std::memcpy(base + o[1], &len, sizeof len);
            std::memcpy(base + o[1] + 2, name.data(), name.size());
            const double betrag = 10.25 * static_cast<double>(i);
            std::memcpy(base + o[2], &betrag, sizeof betrag);
            const int32_t anzahl = static_cast<int32_t>(i % 100);
            std::memcpy(base + o[3], &anzahl, sizeof anzahl);
            stmt->execute(&st, tra, meta, base, nullptr, nullptr);
        }
        meta->release();
        stmt->free(&st);
        tra->commit(&st);
        return Seconds() - t0;
    }

    // Reads the whole table through a forward cursor into one row buffer and copies each field
    // out, so the values are really consumed. The loop ends at the first fetch that returns no
    // row.
    double Select(size_t& check) {
        Status st;
        const double t0 = Seconds();
        ITransaction* tra = att_->startTransaction(&st, sizeof kReadTpb, kReadTpb);
        IStatement* stmt = att_->prepare(&st, tra, 0, ("select ID, NAME, BETRAG, ANZAHL from " + table_).c_str(), 1,
                                         IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* meta = stmt->getOutputMetadata(&st);
        std::vector<unsigned char> buffer(meta->getMessageLength(&st));
        const unsigned char* base = buffer.data();
        const unsigned o[4] = {meta->getOffset(&st, 0), meta->getOffset(&st, 1), meta->getOffset(&st, 2),
                               meta->getOffset(&st, 3)};
        IResultSet* rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
        while (rs->fetchNext(&st, buffer.data()) == IStatus::RESULT_OK) {
            int32_t id, anzahl;
            double betrag;
            uint16_t len;
            std::memcpy(&id, base + o[0], sizeof id);
            std::memcpy(&len, base + o[1], sizeof len);
            std::string name(reinterpret_cast<const char*>(base + o[1] + 2), len);
            std::memcpy(&betrag, base + o[2], sizeof betrag);
            std::memcpy(&anzahl, base + o[3], sizeof anzahl);
            // Row 1 adds 1 + 6 + 1 + 1 = 9 (ID, length of "Name 1", ANZAHL, positive BETRAG). Even
            // row 0 adds 6 for its name, so a total of zero means that nothing was read.
            check += static_cast<size_t>(id) + name.size() + static_cast<size_t>(anzahl) + (betrag > 0);
        }
        rs->close(&st);
        meta->release();
        stmt->free(&st);
        tra->commit(&st);
        return Seconds() - t0;
    }

    void SetTable(const std::string& table) { table_ = table; }

private:
    IAttachment* att_ = nullptr;
    std::string table_;
};

class Ours {
public:
    Ours(const std::string& name, const std::string& password) : db_(name) {
        db_.SetUserName("SYSDBA");
        if (!password.empty()) db_.SetPassword(password);
        db_.Open();
    }

    void Exec(const std::string& sql) { ExecSql(db_, sql); }
    double Insert(long rows) { return QueryInsert(db_, table_, rows); }
    // The callback sets the cursor mode in both cases, so the bidirectional measurement does not
    // depend on the data set's default.
    double Select(size_t& check, bool forwardOnly) {
        // a read that only walks forward keeps no rows
        return QuerySelect(db_, table_, check, [&](IKernQuery* q) {
            dynamic_cast<fb::TFbDataSet*>(q->GetDataSet())->SetUniDirectional(forwardOnly);
        });
    }

    void SetTable(const std::string& table) { table_ = table; }

private:
    TKernFIBDatabase db_;
    std::string table_;
};

// Keeps one connection of each kind open to the same database for all runs of a size, and forms
// the ratios within each run, so that both sides of a ratio were measured close together.
void Measure(const char* access, const std::string& name, const std::string& password, int runs, long rows) {
    Ours ours(name, password);
    Direct direct(name, password);
    // Every insert goes to a new table; the selects read the last one.
    static int tables = 0;
    auto recreate = [&] {
        // The counter carries on across sizes and databases, because used tables are not dropped.
        // With 3 runs, the first size takes BENCH1 to BENCH6 and the next starts at BENCH7.
        const std::string table = "BENCH" + std::to_string(++tables);
        ours.Exec("create table " + table +
                  " (ID integer not null primary key, NAME varchar(80), BETRAG double precision, ANZAHL integer)");
        ours.SetTable(table);
        direct.SetTable(table);
    };
    std::vector<double> oursInsert, directInsert, oursSelect, oursForward, directSelect;
    std::vector<double> insertRatio, selectRatio, forwardRatio;
    size_t check = 0;
    for (int r = 0; r < runs; ++r) {
        recreate();
        directInsert.push_back(direct.Insert(rows));
        recreate();
        oursInsert.push_back(ours.Insert(rows));
        // Above 1 means our layer was faster: 0.20 s direct against 0.25 s ours gives 0.80.
        insertRatio.push_back(directInsert.back() / oursInsert.back());
        // the direct read before and after ours, so that neither side
        // reads with the colder cache
        const double directBefore = direct.Select(check);
        oursSelect.push_back(ours.Select(check, false));
        oursForward.push_back(ours.Select(check, true));
        directSelect.push_back((directBefore + direct.Select(check)) / 2);
        selectRatio.push_back(directSelect.back() / oursSelect.back());
        forwardRatio.push_back(directSelect.back() / oursForward.back());
    }
    const double n = static_cast<double>(rows);
    // The rates come from the median times, but the ratio is the median of the ratios per run, so
    // it need not equal the quotient of the two printed rates.
    std::printf("%-8s %7ld rows insert: ours %8.0f rows/s, direct %8.0f rows/s, ratio %.2f\n", access, rows,
                n / Median(oursInsert), n / Median(directInsert), Median(insertRatio));
    std::printf("%-8s %7ld rows select: ours %8.0f rows/s, direct %8.0f rows/s, ratio %.2f (bidirectional)\n", access,
                rows, n / Median(oursSelect), n / Median(directSelect), Median(selectRatio));
    std::printf("%-8s %7ld rows select: ours %8.0f rows/s, direct %8.0f rows/s, ratio %.2f (forward-only)\n", access,
                rows, n / Median(oursForward), n / Median(directSelect), Median(forwardRatio));
    if (check == 0) std::printf("(no rows)\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(Option(argc, argv, "runs", 3));
    const std::vector<long> sizes = Sizes(argc, argv, "rows", {2000, 20000, 100000});
    // Comes before the first TKernFIBDatabase is made.
    InstallFIBInterfaces();
    std::printf("Firebird layer: medians of %d runs; ratio = direct time / our time\n", runs);

    // Declared outside the try block, so the folder object outlives every connection to the
    // database files in it.
    const TempFolder temp;
    const std::string& pattern = temp.Path();
    // The database server writes its file into the folder too.
    std::filesystem::permissions(pattern, std::filesystem::perms::all);
    const std::string file = pattern + "/bench.fdb";
    int rc = 0;
    try {
        {
            // The inner block ends the creating object before Measure opens its own two
            // connections to the file.
            TKernFIBDatabase creator(file);
            creator.SetUserName("SYSDBA");
            creator.CreateDatabase();
        }
        for (long rows : sizes) Measure("embedded", file, "", runs, rows);
        const char* server = std::getenv("KALMOR_TEST_FB_SERVER");
        const char* password = std::getenv("KALMOR_TEST_FB_PASSWORD");
        if (server && *server && password) {
            // The server gets the path of this machine's temporary folder, so it must be able to
            // reach that same path. A separate file keeps its tables apart from the embedded ones.
            const std::string remote = std::string(server) + ":" + pattern + "/server.fdb";
            TKernFIBDatabase creator(remote);
            creator.SetUserName("SYSDBA");
            creator.SetPassword(password);
            creator.CreateDatabase();
            for (long rows : sizes) Measure("server", remote, password, runs, rows);
        } else {
            std::printf("server: skipped (KALMOR_TEST_FB_SERVER and KALMOR_TEST_FB_PASSWORD not set)\n");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        rc = 1;
    }
    return rc;
}
