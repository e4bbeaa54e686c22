#pragma once
// SQL run directly against the database behind an object space, without
// loading business objects.
//
// TBaseQuery holds an object space and one pooled query of its database
// (taken on first use, given back when the holder goes); a caller may put its
// own statement into that query. TGroupQuery builds one aggregate statement
// from lists its caller fills (a count, key columns, further grouping
// columns and sums, from one table with left joins, with conditions, grouped
// by the key and grouping columns), opens it and walks the rows; it
// remembers the key of a group so that a caller can merge consecutive rows
// of one key.
//
// The statement, line by line:
//   SELECT / COUNT(*) AS CNT, / each select column "<expr> AS <alias>, "
//   (alias "-": "<expr>, ") / each sum "SUM(<expr>) AS <alias>" followed by
//   ", " and, after the last, " " / "FROM <table> <alias> " / each join
//   "LEFT JOIN <join> " / the WHERE part / "GROUP BY " and one line per
//   select column (its expression), ", " between them and " " after the last.
// The select columns are the key columns, then every group column whose
// expression is not already a key column expression (compared ignoring
// case). No select column: no GROUP BY. The WHERE part is the date condition
// on <alias>.DATUM (when the date condition is used and a date is set),
// followed by "AND (<condition>) " for each condition; without it the first
// condition opens "WHERE (<condition>) ". The date condition: both dates
// "between from and to"; only the start ">= from"; only the end "between
// 30.12.1899 and to"; the dates are the dialect's literals (SqlHelper()).
//
// Conditions and joins are the program's own texts; values from users or
// expressions never enter them (ids and dates are written by the code that
// adds the condition, as integers and dialect date literals).
#include <string>
#include <vector>

#include "base/Variant.h"

namespace kalmor {

class IKernDataSet;
class IKernQuery;
class TKernSystem;
class TKernSystemBDEMapper;

class TBaseQuery {
public:
    explicit TBaseQuery(TKernSystem* system = nullptr);
    virtual ~TBaseQuery();
    TBaseQuery(const TBaseQuery&) = delete;
    TBaseQuery& operator=(const TBaseQuery&) = delete;

    TKernSystem* GetKernSystem() const { return system_; }
    void SetKernSystem(TKernSystem* system) { system_ = system; }
    // The pooled query, taken on first use: "TBaseQuery.GetQuery: no
    // KernSystem." without an object space, "TBaseQuery.GetQuery: no BDE
    // PMapper." when its mapper does not pool queries.
    IKernQuery* GetQuery();
    IKernDataSet* GetDataSet();
    Variant GetFieldValue(const std::string& name);
    // Gives the query back to the pool (while the mapper still pools) and
    // forgets it.
    void ReleaseQuery();

private:
    TKernSystem* system_;
    TKernSystemBDEMapper* mapper_ = nullptr;
    IKernQuery* query_ = nullptr;
};

class TGroupQuery : public TBaseQuery {
public:
    TGroupQuery();

    virtual bool Eof();
    // Builds the statement, opens it and stands on its first row.
    virtual void Open();
    virtual void Next();

    // An empty alias is "M".
    void SetTable(const std::string& name, const std::string& alias);
    const std::string& GetTableAlias() const { return alias_; }
    void AddKeyColumn(const std::string& expression, const std::string& alias);
    void AddGroupColumn(const std::string& expression, const std::string& alias);
    void AddSumColumn(const std::string& expression, const std::string& alias);
    std::vector<std::string>& Conditions() { return conditions_; }
    std::vector<std::string>& Joins() { return joins_; }

    // Day numbers; 0 is not set.
    TDateTime GetDateFrom() const { return dateFrom_; }
    void SetDateFrom(TDateTime value) { dateFrom_ = value; }
    TDateTime GetDateTo() const { return dateTo_; }
    void SetDateTo(TDateTime value) { dateTo_ = value; }
    bool GetUseDateCondition() const { return useDateCondition_; }
    void SetUseDateCondition(bool value) { useDateCondition_ = value; }
    // The condition on <alias>.DATUM for the dates set.
    std::string DateCondition() const;

    // The statement lines that Open runs.
    std::vector<std::string> BuildSql() const;

    // Remembers the key of the current row; whether the current row still
    // has it (always false without group columns: then every row is a group
    // of its own); the current row's key as one comma text.
    void StoreKey();
    bool KeyUnchanged();
    std::string KeyText();

protected:
    struct Column {
        std::string Expression;
        std::string Alias;
        // The field the column is read back by: its alias, or its expression
        // without a table prefix for the alias "-".
        std::string FieldName() const;
    };
    // The key columns, then the group columns that are not key columns.
    std::vector<Column> SelectColumns() const;
    // Runs the statement lines and stands on the first row.
    void OpenStatement(const std::vector<std::string>& lines);

private:
    std::vector<std::string> CurrentKey();

    std::string table_;
    std::string alias_ = "M";
    std::vector<Column> keys_, groups_, sums_;
    std::vector<std::string> conditions_, joins_;
    TDateTime dateFrom_ = 0, dateTo_ = 0;
    bool useDateCondition_ = true;
    std::vector<std::string> keyValues_;
};

}  // namespace kalmor
