// The scan of a free where or order text from outside (scripts, automation,
// SQL folders) over a fetch with a few columns and one other table. A text
// the scan accepts holds no statement end, comment, quoted name or word
// outside the lists, and a sub-select only in the object's own form.
#include <cstdlib>
#include <string>

#include "FuzzSpace.h"
#include "base/Text.h"
#include "business/common/UserSqlCheck.h"

using namespace kalmor;

namespace {

bool OneOf(const std::string& name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (text::SameText(name, n)) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string sql = fuzz::Text(data, size);
    TUserSqlResolver resolver;
    resolver.OuterColumn = [](const TUserSqlToken& t) { return OneOf(t.text, {"name", "betrag", "kern_id", "kern_type"}); };
    resolver.IsOuterTable = [](const std::string& name) { return text::SameText(name, "notiz"); };
    resolver.Table = [](const std::string& name) { return text::SameText(name, "projekt") ? 0 : -1; };
    resolver.TableColumn = [](int table, const TUserSqlToken& t) {
        if (table != 0) std::abort();
        return OneOf(t.text, {"code", "kern_id"});
    };
    try {
        ScanFreeUserSql("where", sql, resolver);
    } catch (const std::exception&) {
        return 0;
    }
    const std::vector<TUserSqlToken> tokens = TokenizeUserSql("where", sql);
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TUserSqlToken& t = tokens[i];
        if (t.kind == TUserSqlTokenKind::Symbol && t.text == ";") std::abort();
        if (t.kind == TUserSqlTokenKind::Name && OneOf(t.text, {"UNION", "EXISTS", "JOIN", "EXECUTE", "INSERT", "DELETE"}))
            std::abort();
        if (t.kind == TUserSqlTokenKind::Name && text::SameText(t.text, "SELECT") &&
            (i < 3 || tokens[i - 1].text != "(" || !text::SameText(tokens[i - 2].text, "IN")))
            std::abort();
    }
    if (sql.find('"') != std::string::npos || sql.find('$') != std::string::npos) {
        // Only inside a text literal.
        bool inText = false;
        for (char c : sql) {
            if (c == '\'') inText = !inText;
            if (!inText && (c == '"' || c == '$')) std::abort();
        }
    }
    return 0;
}
