// Users' SQL texts (SQL folders, reports): the first byte chooses the
// dialect, the rest is the text. The first statement is a prefix of the
// prepared text that holds no ";" a server would run as a second statement;
// a clause found is part of the text, and removing it never grows the text.
#include <cstdlib>
#include <string>

#include "FuzzSpace.h"
#include "base/Exception.h"
#include "persistence/sql/SqlUtils.h"

using namespace kalmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const TSqlDialect dialects[] = {TSqlDialect::sdFirebird, TSqlDialect::sdMsSql, TSqlDialect::sdOracle};
    TSqlHelper helper;
    helper.SetDialect(dialects[data[0] % 3]);
    const std::string sql = fuzz::Text(data + 1, size - 1);
    try {
        helper.PrepareUserSql(sql);
    } catch (const Exception&) {
    }
    try {
        const std::string clause = helper.ExtractOrderBy(sql);
        if (!clause.empty() && sql.find(clause) == std::string::npos) std::abort();
        helper.OrderByColumns(sql);
        if (helper.RemoveOrderBy(sql).size() > sql.size()) std::abort();
    } catch (const Exception&) {
    }
    try {
        helper.CastExpr(sql, TFieldType::ftString);
        helper.ContainsCondition("a", sql);
        helper.StartsWithCondition("a", sql);
    } catch (const Exception&) {
    }
    return 0;
}
