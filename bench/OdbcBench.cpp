// ODBC engine benchmark: inserting and selecting rows through our query
// interface against the same work done directly with ODBC calls (the same
// statements prepared once, parameters and result columns bound to buffers,
// one row per fetch), in the same run, on the server the ODBC tests use
// (KALMOR_TEST_ODBC_SERVER, KALMOR_TEST_ODBC_DRIVER, KALMOR_TEST_ODBC_USER,
// KALMOR_TEST_ODBC_PASSWORD, as scripts/test.sh sets them). A database of
// its own is made for the run and dropped afterwards. Every run inserts into
// new tables, so "select" is the first read of a table on each connection;
// "select again" reads it once more. Ratios are given for wall time and for
// the processor time of this process (the client's share).
//
//   kalmor_bench_odbc [--runs=3] [--rows=2000,20000,100000]
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "QueryBench.h"
#include "base/Text.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/odbc/KernADOInterfaces.h"

using namespace kalmor;
using namespace kalmor::bench;

namespace {

std::string Env(const char* name) {
    const char* s = std::getenv(name);
    return s ? s : "";
}

std::string AdoConnectionString(const std::string& database) {
    return "Provider=PostgreSQL;Driver=" + Env("KALMOR_TEST_ODBC_DRIVER") + ";Initial Catalog=" + database +
           ";Data Source=" + Env("KALMOR_TEST_ODBC_SERVER") + ";BoolsAsChar=0;User ID=" +
           Env("KALMOR_TEST_ODBC_USER") + ";Application Name=Kalmor";
}

std::u16string Wide(const std::string& s) {
    std::u16string out;
    for (char32_t cp : text::Decode(s)) out += static_cast<char16_t>(cp);  // the bench's texts are ASCII
    return out;
}

// The direct client: one connection, prepared statements, bound buffers.
class Direct {
public:
    explicit Direct(const std::string& database) {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
        std::string password;
        for (char c : Env("KALMOR_TEST_ODBC_PASSWORD")) {
            password += c;
            if (c == '}') password += '}';
        }
        std::u16string cs = Wide(AdoToOdbcConnectionString(AdoConnectionString(database)) + "PWD={" + password + "};");
        Check(SQLDriverConnectW(dbc_, nullptr, reinterpret_cast<SQLWCHAR*>(cs.data()), SQL_NTS, nullptr, 0, nullptr,
                                SQL_DRIVER_NOPROMPT),
              SQL_HANDLE_DBC, dbc_, "connect");
    }
    ~Direct() {
        SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }

    double Insert(long rows) {
        const double t0 = Seconds();
        SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
        SQLHSTMT st = Prepare("insert into " + table_ + " (ID, NAME, BETRAG, ANZAHL) values (?, ?, ?, ?)");
        SQLINTEGER id = 0, anzahl = 0;
        double betrag = 0;
        char16_t name[81];
        SQLLEN nameLen = 0, fixed = 0;
        SQLBindParameter(st, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, &fixed);
        SQLBindParameter(st, 3, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &betrag, 0, &fixed);
        SQLBindParameter(st, 4, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &anzahl, 0, &fixed);
        SQLBindParameter(st, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 80, 0, name, sizeof name, &nameLen);
        for (long i = 0; i < rows; ++i) {
            id = static_cast<SQLINTEGER>(i);
            const std::u16string text = Wide("Name " + std::to_string(i));
            std::copy(text.begin(), text.end(), name);
            nameLen = static_cast<SQLLEN>(text.size() * sizeof(char16_t));
            betrag = 10.25 * static_cast<double>(i);
            anzahl = static_cast<SQLINTEGER>(i % 100);
            Check(SQLExecute(st), SQL_HANDLE_STMT, st, "insert");
        }
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT);
        SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        return Seconds() - t0;
    }

    double Select(size_t& check) {
        const double t0 = Seconds();
        SQLHSTMT st = Prepare("select ID, NAME, BETRAG, ANZAHL from " + table_);
        SQLINTEGER id = 0, anzahl = 0;
        double betrag = 0;
        char16_t name[81 * 2];
        SQLLEN ind[4];
        SQLBindCol(st, 1, SQL_C_SLONG, &id, 0, &ind[0]);
        SQLBindCol(st, 2, SQL_C_WCHAR, name, sizeof name, &ind[1]);
        SQLBindCol(st, 3, SQL_C_DOUBLE, &betrag, 0, &ind[2]);
        SQLBindCol(st, 4, SQL_C_SLONG, &anzahl, 0, &ind[3]);
        Check(SQLExecute(st), SQL_HANDLE_STMT, st, "select");
        for (;;) {
            const SQLRETURN rc = SQLFetch(st);
            if (rc == SQL_NO_DATA) break;
            Check(rc, SQL_HANDLE_STMT, st, "fetch");
            std::string text;
            const size_t units = ind[1] == SQL_NULL_DATA ? 0 : static_cast<size_t>(ind[1]) / sizeof(char16_t);
            for (size_t k = 0; k < units; ++k) text::AppendUtf8(text, name[k]);
            check += static_cast<size_t>(id) + text.size() + static_cast<size_t>(anzahl) + (betrag > 0);
        }
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return Seconds() - t0;
    }

    void SetTable(const std::string& table) { table_ = table; }

private:
    SQLHSTMT Prepare(const std::string& sql) {
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st);
        std::u16string text = Wide(sql);
        Check(SQLPrepareW(st, reinterpret_cast<SQLWCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size())),
              SQL_HANDLE_STMT, st, "prepare");
        return st;
    }
    static void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what) {
        if (SQL_SUCCEEDED(rc)) return;
        SQLCHAR state[6] = {0}, message[512] = {0};
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &len);
        throw std::runtime_error(std::string("direct ODBC ") + what + ": " + reinterpret_cast<char*>(message));
    }

    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    std::string table_;
};

class Ours {
public:
    explicit Ours(const std::string& database) : db_(database) {
        db_.SetConnectionString(AdoConnectionString(database));
        db_.SetPassword(Env("KALMOR_TEST_ODBC_PASSWORD"));
        db_.Open();
    }

    void Exec(const std::string& sql) { ExecSql(db_, sql); }
    double Insert(long rows) { return QueryInsert(db_, table_, rows); }
    double Select(size_t& check) { return QuerySelect(db_, table_, check); }
    void SetTable(const std::string& table) { table_ = table; }

private:
    TKernADOConnection db_;
    std::string table_;
};

// Wall and processor seconds of one measured step.
struct Times {
    double Wall = 0, Cpu = 0;
};

template <class F>
Times Timed(F&& f) {
    const double cpu = CpuSeconds();
    const double wall = f();
    return {wall, CpuSeconds() - cpu};
}

// Ratios (direct / ours) of wall and of processor time, with ours' rate.
struct Series {
    std::vector<double> Ours, Direct, WallRatio, CpuRatio;
    void Add(Times ours, Times direct) {
        Ours.push_back(ours.Wall);
        Direct.push_back(direct.Wall);
        WallRatio.push_back(direct.Wall / ours.Wall);
        CpuRatio.push_back(direct.Cpu / ours.Cpu);
    }
    void Print(long rows, const char* what) const {
        const double n = static_cast<double>(rows);
        std::printf("%7ld rows %-12s ours %8.0f rows/s, direct %8.0f rows/s, ratio %.2f, processor time ratio %.2f\n",
                    rows, what, n / Median(Ours), n / Median(Direct), Median(WallRatio), Median(CpuRatio));
    }
};

Times Mean(Times a, Times b) { return {(a.Wall + b.Wall) / 2, (a.Cpu + b.Cpu) / 2}; }

void Measure(const std::string& database, int runs, long rows) {
    Ours ours(database);
    Direct direct(database);
    // Every insert goes to a new table; the selects read the last one.
    static int tables = 0;
    auto recreate = [&] {
        const std::string table = "bench" + std::to_string(++tables);
        ours.Exec("create table " + table +
                  " (ID integer not null primary key, NAME varchar(80), BETRAG double precision, ANZAHL integer)");
        ours.SetTable(table);
        direct.SetTable(table);
    };
    Series insert, select, again;
    size_t check = 0;
    for (int r = 0; r < runs; ++r) {
        recreate();
        const Times directInsert = Timed([&] { return direct.Insert(rows); });
        recreate();
        insert.Add(Timed([&] { return ours.Insert(rows); }), directInsert);
        // the direct read before and after ours, so that neither side
        // reads with the colder cache
        const Times directBefore = Timed([&] { return direct.Select(check); });
        const Times oursSelect = Timed([&] { return ours.Select(check); });
        select.Add(oursSelect, Mean(directBefore, Timed([&] { return direct.Select(check); })));
        // Read once more, now that both connections know the table (the
        // driver may look up a table's column details at its first read on
        // a connection).
        const Times directAgainBefore = Timed([&] { return direct.Select(check); });
        const Times oursAgain = Timed([&] { return ours.Select(check); });
        again.Add(oursAgain, Mean(directAgainBefore, Timed([&] { return direct.Select(check); })));
    }
    insert.Print(rows, "insert:");
    select.Print(rows, "select:");
    again.Print(rows, "select again:");
    if (check == 0) std::printf("(no rows)\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(Option(argc, argv, "runs", 3));
    const std::vector<long> sizes = Sizes(argc, argv, "rows", {2000, 20000, 100000});
    if (Env("KALMOR_TEST_ODBC_SERVER").empty()) {
        std::printf("skipped: KALMOR_TEST_ODBC_SERVER and the other KALMOR_TEST_ODBC_* variables are not set\n");
        return 0;
    }
    InstallADOInterfaces();
    std::printf("ODBC engine: medians of %d runs; ratio = direct time / our time (wall, and processor time of\n"
                "this process)\n", runs);
    const std::string database = "kalmor_bench" + std::to_string(::getpid());
    int rc = 0;
    try {
        Ours admin("postgres");
        admin.Exec("CREATE DATABASE " + database);
        try {
            for (long rows : sizes) Measure(database, runs, rows);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "error: %s\n", e.what());
            rc = 1;
        }
        admin.Exec("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        rc = 1;
    }
    return rc;
}
