#pragma once
// The column rules of the database converter: where the value of a target
// column comes from when the source database is of an older release
// (columns renamed, moved, split or added with values old rows lack), and
// the source fixes, the statements that repair an older source database
// before it is copied. Both depend on the version number of the source.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbsetup/Datapumps.h"

namespace kalmor {

class IKernDataBase;
class TSqlHelper;

struct TLegacyRuleContext {
    int64_t SourceVersion = 0;          // a.b.c.d as a*1000000 + b*100000 + c*1000 + d
    const TSqlHelper* SourceSql = nullptr;  // dialect of the source
    // Whether the source table has the column (names without regard to case).
    std::function<bool(const std::string& table, const std::string& column)> SourceTableHas;
    int CurrentYear = 0;
    std::string LockHolder;  // the upgrade lock holder text of this program instance
};

// Applies the rules to one column of the target table: a rule sets the
// column's ValueExpr (for a column the source lacks) or its SourceExpr (what
// is selected from the source). sourceColumns: the columns of the source
// table of the same name.
void ApplyLegacyColumnRules(TdpColDef& column, const std::string& table, const std::vector<std::string>& sourceColumns,
                            const TLegacyRuleContext& context);

// The source fixes on the source connection, table by table (tables: the
// source's table names, upper case), then the fixes run once. Every ALTER
// TABLE is committed so that the new column can be used.
void PrepareLegacySource(IKernDataBase& source, const std::vector<std::string>& tables, const TLegacyRuleContext& context,
                         const std::function<void(const std::string&)>& log);

}  // namespace kalmor
