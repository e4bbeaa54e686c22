/*
 * Copies tables from a source connection to a target connection, row by row. The caller sets the
 * parameters of both sides, describes tables and columns with AddTable and AddColumn, then calls
 * Connect before Run. For each table, CopyTable runs the SELECT that BuildSelect derives from the
 * column list and feeds its rows into one prepared INSERT on the target. The column list fixes the
 * order of select items, insert names and parameters alike, so values are matched by position.
 */
#include "dbsetup/Datapumps.h"

#include <sstream>

#include "base/Exception.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/manager/DBManager.h"

namespace kalmor {

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // getline splits at \n alone, so text with \r\n ends leaves a \r to strip; blank lines are
        // dropped after that.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& items, const std::string& separator) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) out += (i ? separator : "") + items[i];
    return out;
}

// A query of a connection, given back to its pool at the end.
struct OwnQuery {
    explicit OwnQuery(IKernDataBase* db) : Q(db->CreateQuery()) {}
    ~OwnQuery() { ReleaseQuery(Q); }
    OwnQuery(const OwnQuery&) = delete;
    OwnQuery& operator=(const OwnQuery&) = delete;
    IKernQuery* operator->() const { return Q; }
    IKernQuery* Q;
};

// Takes params by value, so the normalizing changes a copy and the pump's own parameter lists stay
// as they were set.
IKernDataBase* OpenConnection(std::vector<std::string> params) {
    DBManager::NormalizeFirebirdParams(params);
    IKernDataBase* db = DBManager::CreateOwnConnection(params);
    try {
        db->Open();
    } catch (...) {
        ReleaseDatabase(db);
        throw;
    }
    return db;
}

// Rolls back what is still open, then releases the connection even if the rollback or Close
// throws. Null is accepted, and db is nulled so that a second call does nothing.
void CloseConnection(IKernDataBase*& db) {
    if (!db) return;
    try {
        if (db->GetInTransaction()) db->Rollback();
        db->Close();
    } catch (...) {
    }
    ReleaseDatabase(db);
    db = nullptr;
}

}  // namespace

// Each column is a separate heap object, so the returned reference stays valid while further
// columns are added.
TdpColDef& TdpTableDef::AddColumn(const std::string& name) {
    Columns.push_back(std::make_unique<TdpColDef>());
    Columns.back()->Name = name;
    return *Columns.back();
}

// SQL literal for a column that the source lacks, that has no ValueExpr and that may not be null;
// BuildSelect uses it as the last resort.
std::string TqorDatapump::DefaultValue(TFieldType type) const {
    switch (type) {
        case TFieldType::ftString: return "''";
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftDateTime: return "'01.01.1900'";
        case TFieldType::ftBlob:
        case TFieldType::ftMemo: return "null";
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftWord:
        case TFieldType::ftBoolean:
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
        case TFieldType::ftBCD:
        case TFieldType::ftBytes: return "0";
        default: return "";
    }
}

// Hook for derived pumps to wrap a filled-in value, say in a cast; the base leaves it as it is.
// BuildSelect does not pass SourceExpr or plain source columns through it.
std::string TqorDatapump::ConvertExpr(TFieldType, const std::string& expression) const { return expression; }

// Gives one select item per column, the first match winning: SourceExpr, the source's own column,
// ValueExpr, null, then the type's default. With this class's ConvertExpr, table T with ID in the
// source, a missing nullable A and a missing non-null integer B gives "SELECT ID, null AS A, 0 AS
// B FROM T".
std::string TqorDatapump::BuildSelect(const TdpTableDef& table) const {
    std::vector<std::string> items;
    for (const auto& c : table.Columns) {
        if (!c->SourceExpr.empty())
            items.push_back(c->SourceExpr + " AS " + c->Name);
        else if (c->InSource)
            items.push_back(c->Name);
        else if (!c->ValueExpr.empty())
            items.push_back(ConvertExpr(c->DataType, c->ValueExpr) + " AS " + c->Name);
        else if (c->Nullable)
            items.push_back(ConvertExpr(c->DataType, "null") + " AS " + c->Name);
        else
            items.push_back(ConvertExpr(c->DataType, DefaultValue(c->DataType)) + " AS " + c->Name);
    }
    return "SELECT " + Joined(items, ", ") + Format(" FROM %s", {table.TableName});
}

TdpTableDef& TqorDatapump::AddTable(const std::string& name) {
    Tables.push_back(std::make_unique<TdpTableDef>());
    Tables.back()->TableName = name;
    return *Tables.back();
}

void TqorDatapump::SetSourceParams(const std::string& text) { SourceParams = Lines(text); }
void TqorDatapump::SetTargetParams(const std::string& text) { TargetParams = Lines(text); }

void TqorDatapump::Log(const std::string& message) const {
    if (OnLog) OnLog(Tr(message));
}

void TqorDatapump::ReportProgress(const std::string& table, int64_t rows) const {
    if (OnProgress) OnProgress(table, rows);
}

TqorIBODatapump::~TqorIBODatapump() {
    CloseConnection(source_);
    CloseConnection(target_);
}

// If the target fails to open, source_ is already set and the destructor closes it.
void TqorIBODatapump::Connect() {
    source_ = OpenConnection(SourceParams);
    target_ = OpenConnection(TargetParams);
}

// Stops at the first table that fails. CopyTable commits per table, so the tables copied before it
// keep their new rows.
void TqorIBODatapump::Run() {
    for (const auto& table : Tables) {
        try {
            CopyTable(*table);
        } catch (const std::exception& e) {
            throw Exception(Format("Error on copying table %s: %s", {table->TableName, e.what()}));
        }
    }
}

void TqorIBODatapump::CopyTable(const TdpTableDef& table) {
    if (!source_ || !target_) throw Exception("datapump not connected");
    Log(Format(Tr("Tabelle %s"), {table.TableName}));
    try {
        // The target table is emptied first and the rows are written in one
        // transaction of the target: a failing copy leaves no rows of it.
        if (!target_->GetInTransaction()) target_->StartTransaction();
        {
            OwnQuery del(target_);
            del->GetSQL() = {Format("DELETE FROM %s", {table.TableName})};
            del->ExecSQL();
        }
        std::vector<std::string> names, params;
        for (const auto& c : table.Columns) {
            names.push_back(c->Name);
            params.push_back(":" + c->Name);
        }
        // The queries live inside the try block, so on an error they are released before the
        // handler rolls the target back.
        OwnQuery src(source_);
        src->GetSQL() = {BuildSelect(table)};
        OwnQuery ins(target_);
        ins->GetSQL() = {Format("INSERT INTO %s (%s) VALUES (%s)",
                                {table.TableName, Joined(names, ","), Joined(params, ",")})};
        ins->Prepare();
        std::vector<InterfacePtr<IKernParameter>> bound;
        // Parameters are looked up once, in column order, so index i means the same column in
        // bound, in the select's fields and in the table.
        for (const auto& c : table.Columns) bound.push_back(ins->ParamByName(c->Name));
        int64_t rows = 0;
        src->Open();
        TKernFields& fields = src->GetFields();
        // The row loop indexes bound and the table's columns by field number, so a differing count
        // must stop the copy before the first row.
        if (fields.Count() != static_cast<int32_t>(bound.size()))
            throw Exception("the select of the source does not give one value per column");
        for (; !src->Eof(); src->Next()) {
            for (int32_t i = 0; i < fields.Count(); ++i) {
                // The value goes with the target column's type: an engine
                // that binds by type sends bytes as bytes, not as text.
                IKernParameter& param = *bound[static_cast<size_t>(i)];
                param.SetValue(fields.Fields(i).GetValue());
                if (const TFieldType type = table.Column(i).DataType; type != TFieldType::ftUnknown) param.SetDataType(type);
            }
            ins->ExecSQL();
            // Reports at full multiples of kProgressRows; the rest after the last multiple shows
            // up just in the closing log line.
            if (++rows % kProgressRows == 0) ReportProgress(table.TableName, rows);
        }
        src->Close();
        target_->Commit();
        Log(Format(Tr("Tabelle %s: %d Zeilen kopiert"), {table.TableName, static_cast<long long>(rows)}));
    } catch (...) {
        // A failing rollback is swallowed so that the throw below passes on the error that ended
        // the copy, which Run wraps with the table's name.
        try {
            if (target_->GetInTransaction()) target_->Rollback();
        } catch (...) {
        }
        throw;
    }
}

}  // namespace kalmor
