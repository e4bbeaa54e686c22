/*
 * Takes one pooled query from the object space's mapper and runs an aggregate SELECT through it,
 * row by row. The column, join and condition lists are collected first; BuildSql turns them into
 * statement lines, and OpenStatement loads these into the query and steps to the first row. Row
 * reads go to the row the query stands on, while keyValues_ keeps a text copy of one earlier key
 * for comparison. The lists must therefore be filled before Open.
 */
#include "business/evaluations/GroupQuery.h"

#include <utility>

#include "base/Exception.h"
#include "base/Text.h"
#include "kern/KernSystem.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/mapping/KernBDEMapper.h"
#include "persistence/sql/SqlUtils.h"

namespace kalmor {

// ------------------------------------------------------------ TBaseQuery

TBaseQuery::TBaseQuery(TKernSystem* system) : system_(system) {}

TBaseQuery::~TBaseQuery() { ReleaseQuery(); }

// Later calls return the cached pointer, so all reads of one holder share a single cursor. The
// mapper is noted beside the query because ReleaseQuery must hand it back to the same pool.
IKernQuery* TBaseQuery::GetQuery() {
    if (query_) return query_;
    if (!system_) throw Exception("TBaseQuery.GetQuery: no KernSystem.");
    auto* mapper = dynamic_cast<TKernSystemBDEMapper*>(system_->GetPersistenceMapper());
    if (!mapper) throw Exception("TBaseQuery.GetQuery: no BDE PMapper.");
    query_ = mapper->GetQuery();
    mapper_ = mapper;
    return query_;
}

IKernDataSet* TBaseQuery::GetDataSet() { return GetQuery(); }

Variant TBaseQuery::GetFieldValue(const std::string& name) { return GetQuery()->GetFieldValue(name); }

void TBaseQuery::ReleaseQuery() {
    // Both members are cleared first, so a second call, such as the destructor's after an explicit
    // release, finds no query and returns.
    IKernQuery* query = std::exchange(query_, nullptr);
    TKernSystemBDEMapper* mapper = std::exchange(mapper_, nullptr);
    if (!query) return;
    // Only while the object space still has that mapper: a space that is
    // gone took its pool's queries with it.
    if (system_ && system_->GetPersistenceMapper() == mapper) mapper->ReleaseQuery(query);
}

// ------------------------------------------------------------ TGroupQuery

namespace {

constexpr const char* kNoAlias = "-";

// A comma-text item: quoted when it holds a blank, a comma or a quote.
std::string CommaItem(const std::string& value) {
    if (value.find_first_of(" ,\"") == std::string::npos) return value;
    std::string quoted = "\"";
    for (char c : value) {
        // A quote inside is doubled, so a"b becomes "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

std::string TGroupQuery::Column::FieldName() const {
    if (Alias != kNoAlias) return Alias;
    // The text after the last dot counts: L.DATUM is read back as DATUM, and an expression without
    // a dot stays whole.
    const size_t dot = Expression.rfind('.');
    return dot == std::string::npos ? Expression : Expression.substr(dot + 1);
}

TGroupQuery::TGroupQuery() = default;

bool TGroupQuery::Eof() { return GetQuery()->Eof(); }

void TGroupQuery::Open() { OpenStatement(BuildSql()); }

void TGroupQuery::Next() { GetQuery()->Next(); }

void TGroupQuery::SetTable(const std::string& name, const std::string& alias) {
    table_ = name;
    alias_ = alias.empty() ? "M" : alias;
}

void TGroupQuery::AddKeyColumn(const std::string& expression, const std::string& alias) {
    keys_.push_back({expression, alias});
}
void TGroupQuery::AddGroupColumn(const std::string& expression, const std::string& alias) {
    groups_.push_back({expression, alias});
}
void TGroupQuery::AddSumColumn(const std::string& expression, const std::string& alias) {
    sums_.push_back({expression, alias});
}

std::string TGroupQuery::DateCondition() const {
    const std::string column = alias_ + ".DATUM";
    // A range with a start only is open at its end.
    if (dateFrom_ != 0 && dateTo_ == 0) return column + " >= " + SqlHelper().QuotedDate(dateFrom_);
    return SqlHelper().BetweenDates(column, dateFrom_, dateTo_);
}

std::vector<TGroupQuery::Column> TGroupQuery::SelectColumns() const {
    // Key columns lead the list; TLeistungSumIterator orders its rows by it and relies on that to
    // keep rows of one key together.
    std::vector<Column> columns = keys_;
    for (const Column& group : groups_) {
        bool isKey = false;
        // The field then appears once, under the key's alias: key L.PROJEKT and group l.projekt
        // give one column.
        for (const Column& key : keys_) isKey = isKey || text::SameText(key.Expression, group.Expression);
        if (!isKey) columns.push_back(group);
    }
    return columns;
}

std::vector<std::string> TGroupQuery::BuildSql() const {
    std::vector<std::string> lines{"SELECT ", "COUNT(*) AS CNT, "};
    const std::vector<Column> select = SelectColumns();
    for (const Column& c : select)
        lines.push_back(c.Alias == kNoAlias ? c.Expression + ", " : c.Expression + " AS " + c.Alias + ", ");
    // The count and the select columns all end in a comma and only the last sum does not, so the
    // statement needs at least one sum column.
    for (size_t i = 0; i < sums_.size(); ++i) {
        const Column& c = sums_[i];
        const std::string alias = c.Alias == kNoAlias ? c.Expression : c.Alias;
        lines.push_back("SUM(" + c.Expression + ") AS " + alias + (i + 1 < sums_.size() ? ", " : " "));
    }
    lines.push_back("FROM " + table_ + " " + alias_ + " ");
    for (const std::string& join : joins_) lines.push_back("LEFT JOIN " + join + " ");
    if (useDateCondition_ && (dateFrom_ != 0 || dateTo_ != 0)) {
        lines.push_back("WHERE (" + DateCondition() + ") ");
        for (const std::string& c : conditions_) lines.push_back("AND (" + c + ") ");
    } else if (!conditions_.empty()) {
        lines.push_back("WHERE (" + conditions_.front() + ") ");
        for (size_t i = 1; i < conditions_.size(); ++i) lines.push_back("AND (" + conditions_[i] + ") ");
    }
    if (!select.empty()) {
        lines.push_back("GROUP BY ");
        for (size_t i = 0; i < select.size(); ++i)
            lines.push_back(select[i].Expression + (i + 1 < select.size() ? ", " : " "));
    }
    return lines;
}

void TGroupQuery::OpenStatement(const std::vector<std::string>& lines) {
    IKernQuery* query = GetQuery();
    // The query is reused from one statement to the next, so the old result is closed before its
    // text is replaced.
    query->Close();
    query->GetSQL() = lines;
    query->Open();
    query->First();
}

std::vector<std::string> TGroupQuery::CurrentKey() {
    std::vector<std::string> key;
    key.reserve(keys_.size());
    IKernQuery* query = GetQuery();
    for (const Column& c : keys_) key.push_back(query->FieldByName(c.FieldName()).AsString());
    return key;
}

void TGroupQuery::StoreKey() { keyValues_ = CurrentKey(); }

// Compares the key columns as text. With group columns but no key columns there is nothing to
// compare and the answer is true, so a caller that merges rows gets one single group. A key that
// was never stored counts as changed.
bool TGroupQuery::KeyUnchanged() {
    if (groups_.empty()) return false;
    IKernQuery* query = GetQuery();
    for (size_t i = 0; i < keys_.size(); ++i) {
        if (i >= keyValues_.size() || keyValues_[i] != query->FieldByName(keys_[i].FieldName()).AsString())
            return false;
    }
    return true;
}

std::string TGroupQuery::KeyText() {
    const std::vector<std::string> key = CurrentKey();
    std::string text;
    // Key values 7 and A B give 7,"A B".
    for (size_t i = 0; i < key.size(); ++i) text += (i ? "," : "") + CommaItem(key[i]);
    return text;
}

}  // namespace kalmor
