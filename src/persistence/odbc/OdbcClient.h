#pragma once
// Our thin data-access layer on unixODBC (Debian unixodbc-dev): a connection
// made from an ODBC connection string with the password handed over apart,
// auto-commit or one transaction, the schema lists (tables, columns, primary
// keys, indexes), and the execution of statements with positional
// parameters whose rows are read into memory at once. A statement that runs
// again and again is kept prepared with its text (TOdbcStatement). The SQL
// Server engine (KernADOInterfaces) builds the database interfaces on it.
//
// Rows are fetched in blocks into bound buffers when every column has a
// bounded size and the driver can read a single cell of a block again (a
// text longer than the size the driver reported is then read whole);
// otherwise, and for long values, cell by cell.
//
// Whether a result column admits no null (Required of its definition) is
// asked of the driver only when first read (DescribeRequired).
//
// Text is UTF-8 on our side and UTF-16 towards the driver (the wide ODBC
// calls). The ODBC headers stay inside OdbcClient.cpp.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Variant.h"
#include "persistence/db/KernDataFields.h"

namespace kalmor {
class TKernSecret;
}

namespace kalmor::odbc {

// An error reported by the driver manager or the driver: the diagnostic
// records as text, the first record's SQLSTATE and native error code, and
// whether the connection is lost (SQLSTATE class 08, or the driver reports
// the connection dead).
class EOdbcError : public EDatabaseError {
public:
    EOdbcError(std::string message, std::string sqlState, int32_t nativeError, bool connectionLost)
        : EDatabaseError(std::move(message)),
          sqlState_(std::move(sqlState)),
          nativeError_(nativeError),
          connectionLost_(connectionLost) {}
    const std::string& GetSqlState() const { return sqlState_; }
    int32_t GetNativeError() const { return nativeError_; }
    bool GetConnectionLost() const { return connectionLost_; }

private:
    std::string sqlState_;
    int32_t nativeError_;
    bool connectionLost_;
};

// One parameter value of a statement. The field kind chooses the SQL type
// the value is sent as (a date kind sends a date, a memo a long text, a blob
// bytes); unknown and variant go by the value's own kind.
struct TOdbcParam {
    Variant Value = Variant::Null();
    TFieldType Kind = TFieldType::ftUnknown;
};

// Rows of equal width, their cells one after the other in one block (row r,
// column c at r * Width + c), so that reading a result costs no allocation
// per row.
class TOdbcRows {
public:
    TOdbcRows() = default;
    explicit TOdbcRows(size_t width) : width_(width) {}

    size_t Width() const { return width_; }
    size_t Count() const { return width_ ? cells_.size() / width_ : 0; }
    bool Empty() const { return cells_.empty(); }
    const Variant& At(size_t row, size_t column) const { return cells_[row * width_ + column]; }
    // The cells of a row.
    std::vector<Variant> Row(size_t row) const;
    // Appends a row of Width cells.
    void Append(std::vector<Variant> row);
    // Replaces the cells of a row (Width cells).
    void Replace(size_t row, std::vector<Variant> cells);
    // For the reader: room for that many rows, and the next cell of the row
    // being appended.
    void Reserve(size_t rows) { cells_.reserve(rows * width_); }
    void AddCell(Variant cell) { cells_.push_back(std::move(cell)); }
    void Clear() { cells_.clear(); }

private:
    size_t width_ = 0;
    std::vector<Variant> cells_;
};

// The outcome of one statement: for a select its columns and all its rows,
// else the number of rows it changed.
struct TOdbcResult {
    bool HasColumns = false;
    std::vector<TKernFieldDef> Columns;
    TOdbcRows Rows;
    int64_t RowsAffected = -1;
};

// An index of a table, from the schema.
struct TOdbcIndex {
    std::string Name;
    bool Unique = false;
    std::vector<std::string> Columns;
};

class TOdbcStatement;

class TOdbcConnection {
public:
    TOdbcConnection();
    ~TOdbcConnection();
    TOdbcConnection(const TOdbcConnection&) = delete;
    TOdbcConnection& operator=(const TOdbcConnection&) = delete;

    // Connects with the ODBC connection string. A password is added as the
    // "PWD" attribute in a buffer of our own that is wiped before this
    // returns; the connection string itself never holds it, and the
    // completed connection string of the driver is not asked for.
    // loginTimeout in seconds (0: the driver's default).
    void Connect(const std::string& connectionString, const TKernSecret* password, int32_t loginTimeout);
    // Raises when the driver reports an error (the connection is freed all
    // the same).
    void Disconnect();
    void ForceDisconnect() noexcept;
    bool GetConnected() const { return dbc_ != nullptr; }
    // The driver's own test of the connection (without a round trip).
    bool IsDead();

    // Auto-commit on: every statement commits at once; off: statements run
    // in one transaction until EndTransaction.
    void SetAutoCommit(bool on);
    void EndTransaction(bool commit);
    // The database of the connection (SQL_ATTR_CURRENT_CATALOG).
    void SetCurrentCatalog(const std::string& catalog);
    // The server's product name ("Microsoft SQL Server", "PostgreSQL").
    std::string GetDbmsName();

    // Runs one statement with "?" markers; params in marker order.
    // timeout in seconds (0: none).
    TOdbcResult Execute(const std::string& sql, const std::vector<TOdbcParam>& params, int32_t timeout);

    // Table names in the driver's order, with system tables or without.
    std::vector<std::string> GetTableNames(bool withSystemTables);
    // Column names of a table in column order; primary key columns in key
    // order; indexes. A table the server does not know by the name as
    // written is looked up by its lower-case and then its upper-case form.
    std::vector<std::string> GetColumnNames(const std::string& table);
    std::vector<std::string> GetPrimaryKey(const std::string& table);
    std::vector<TOdbcIndex> GetIndexes(const std::string& table);
    // Per result column of the statement, whether it admits no null, as the
    // driver describes it: the statement is prepared on a handle of its own
    // and not run. Empty when the connection is closed or the driver fails.
    std::vector<bool> DescribeRequired(const std::string& sql) noexcept;

private:
    friend class TOdbcStatement;
    template <class Catalog>
    std::vector<std::vector<Variant>> CatalogRows(const std::string& table, Catalog call);
    // Frees the handles of the kept statements (before the connection ends).
    void DropStatements() noexcept;
    // After a statement that changes tables (ALTER, DROP, CREATE) the other
    // kept statements prepare anew.
    void AfterStatement(std::string_view sql, TOdbcStatement* running) noexcept;
    // Whether the driver reads a cell of a fetched block again (asked once
    // per connect).
    bool BlockFetch();
    // Whether bytes beyond 8000 are sent as the long binary type: not to
    // PostgreSQL (asked once per connect).
    bool LongBinary();
    void* dbc_ = nullptr;
    int blockFetch_ = -1;  // unknown until asked
    int longBinary_ = -1;  // unknown until asked
    bool autoCommit_ = true;
    std::vector<TOdbcStatement*> statements_;
    // Outlived by the column definitions that ask DescribeRequired later:
    // they hold it weakly.
    std::shared_ptr<TOdbcConnection*> self_ = std::make_shared<TOdbcConnection*>(this);
};

// A statement kept prepared with its text on one connection: it runs again
// without a new handle or a new prepare while the text stays the same, and
// binds its parameters again, all of them, only when one's kind or buffer changed. The
// connection frees the handle when it disconnects (the next run prepares
// anew) and forgets the statement when it is destroyed first.
class TOdbcStatement {
public:
    explicit TOdbcStatement(TOdbcConnection& connection);
    ~TOdbcStatement();
    TOdbcStatement(const TOdbcStatement&) = delete;
    TOdbcStatement& operator=(const TOdbcStatement&) = delete;

    // The connection it runs on; nullptr after that connection was destroyed.
    TOdbcConnection* GetConnection() const { return connection_; }
    // As TOdbcConnection::Execute.
    TOdbcResult Execute(const std::string& sql, const std::vector<TOdbcParam>& params, int32_t timeout);
    bool GetPrepared() const;

private:
    friend class TOdbcConnection;
    struct Impl;
    void Drop() noexcept;
    TOdbcConnection* connection_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kalmor::odbc
