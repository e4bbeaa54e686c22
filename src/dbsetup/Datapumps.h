#pragma once
// The datapumps of the database converter: each table to copy is described
// by a table definition with one column definition per target column; the
// engine turns a definition into one SELECT on the source and fills the
// target table from it.
//
// TqorIBODatapump copies over the database interfaces, on connections of its
// own of the engine each side's parameters select (a Firebird file or
// server, or an ODBC data source), whichever engine is installed: it
// empties each target table and pumps the rows of the SELECT into one
// prepared INSERT per table, each value bound with the type of its target
// column (DataType), so that binary blobs arrive as bytes. A table whose copy fails raises "Error on
// copying table %s: %s".
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "persistence/db/KernDBInterfaces.h"
#include "persistence/db/KernDataFields.h"

namespace kalmor {

// Runs the work with a new query of the connection and gives the query
// back, also when the work raises.
template <class Work>
auto WithQuery(IKernDataBase& db, Work&& work) {
    std::unique_ptr<IKernQuery, void (*)(IKernQuery*)> query(db.CreateQuery(), &ReleaseQuery);
    return work(*query);
}

// One column of a target table.
struct TdpColDef {
    std::string Name;        // target column, upper case
    bool InSource = true;    // the source table has a column of this name
    std::string SourceExpr;  // what is selected from the source; empty when none
    TFieldType DataType = TFieldType::ftUnknown;
    bool Nullable = true;
    std::string ValueExpr;   // fills a column the source lacks; empty when none
};

struct TdpTableDef {
    std::string TableName;  // upper case
    std::vector<std::unique_ptr<TdpColDef>> Columns;

    TdpColDef& AddColumn(const std::string& name);
    int32_t ColumnCount() const { return static_cast<int32_t>(Columns.size()); }
    TdpColDef& Column(int32_t index) const { return *Columns.at(static_cast<size_t>(index)); }
};

class TqorDatapump {
public:
    using TLogCallback = std::function<void(const std::string& message)>;
    using TProgressCallback = std::function<void(const std::string& table, int64_t rows)>;
    using TTranslate = std::function<std::string(const std::string& text)>;

    virtual ~TqorDatapump() = default;

    // The SQL value of a required column that has neither a source
    // expression nor a value; empty for the types without one.
    virtual std::string DefaultValue(TFieldType type) const;
    // Adapts an expression to the target; unchanged here.
    virtual std::string ConvertExpr(TFieldType type, const std::string& expression) const;
    // "SELECT <items> FROM <table>".
    virtual std::string BuildSelect(const TdpTableDef& table) const;
    virtual void Connect() = 0;
    virtual void Run() = 0;

    TdpTableDef& AddTable(const std::string& name);
    int32_t TableCount() const { return static_cast<int32_t>(Tables.size()); }
    TdpTableDef& Table(int32_t index) const { return *Tables.at(static_cast<size_t>(index)); }
    void SetSourceParams(const std::string& text);
    void SetTargetParams(const std::string& text);
    // Translated (when a translation is set) and handed to OnLog.
    void Log(const std::string& message) const;
    void ReportProgress(const std::string& table, int64_t rows) const;

    TTranslate Translate;  // the converter's translation; none leaves texts as they are
    std::vector<std::string> SourceParams, TargetParams;
    std::vector<std::unique_ptr<TdpTableDef>> Tables;
    std::string SourceVersion, TargetVersion;
    TLogCallback OnLog;
    TProgressCallback OnProgress;

protected:
    std::string Tr(const std::string& text) const { return Translate ? Translate(text) : text; }
};

// The engine over the database interfaces. Connect opens both connections
// (DBManager::CreateOwnConnection); Run copies the tables in order. Progress is
// reported every 10 rows; an error raised by the progress report (the
// converter's cancel) ends the copy of the table.
class TqorIBODatapump : public TqorDatapump {
public:
    ~TqorIBODatapump() override;
    void Connect() override;
    void Run() override;

    // Rows are reported to OnProgress every this many rows.
    static constexpr int64_t kProgressRows = 10;

private:
    void CopyTable(const TdpTableDef& table);
    IKernDataBase* source_ = nullptr;
    IKernDataBase* target_ = nullptr;
};

}  // namespace kalmor
