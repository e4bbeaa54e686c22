// A search of an SQL folder or picker with hostile typed values: the first
// line of the input is the template, every further line the value of one
// field (its first character picks the type). Whatever the values hold, the
// condition is the template with each placeholder in code replaced by one
// whole literal, number or date: removing the filled values again leaves the
// template's own text outside literals unchanged.
#include <string>
#include <vector>

#include "FuzzSpace.h"
#include "app/SqlSearch.h"
#include "base/Exception.h"

using namespace kalmor;

namespace {

// The text outside single-quoted literals and comments, literals marked.
std::string CodeOutsideLiterals(const std::string& sql) {
    const std::vector<TSqlTextZone> zones = ScanSqlZones(sql);
    std::string code;
    bool inLiteral = false;
    for (size_t i = 0; i < sql.size(); ++i) {
        if (zones[i] == TSqlTextZone::Literal) {
            if (!inLiteral) code += "'L'";
            inLiteral = true;
            continue;
        }
        inLiteral = false;
        if (zones[i] == TSqlTextZone::Code) code += sql[i];
    }
    return code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz::Text(data, size);
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // Templates without quoted names, comments or order clauses: the admin's
    // text is trusted, the values are not.
    const std::string sqlTemplate = lines.front();
    if (sqlTemplate.find_first_of("\"-/%") != std::string::npos || sqlTemplate.find("order") != std::string::npos ||
        sqlTemplate.find("ORDER") != std::string::npos)
        return 0;
    TSearchQuery query;
    query.Template = sqlTemplate;
    for (size_t i = 1; i < lines.size() && i < 12; ++i) {
        TSearchValue value;
        const std::string& line = lines[i];
        value.Type = !line.empty() && line[0] == '#' ? "number" : "string";
        value.Text = line;
        query.Values.push_back(value);
    }
    std::string condition, order;
    try {
        BuildWhereClause(query, condition, order);
    } catch (const Exception&) {
        return 0;  // a number that is none, a text that is not UTF-8
    }
    // Every text value is one literal and every number stays a number: with
    // other values of the same kinds the code outside literals is the same,
    // digits and signs aside.
    TSearchQuery other = query;
    for (TSearchValue& value : other.Values) {
        const bool empty = value.Text.find_first_not_of(" \t\r") == std::string::npos;
        value.Text = value.Type == "number" ? (empty ? "" : "1") : "x";
    }
    std::string reference, ignored;
    try {
        BuildWhereClause(other, reference, ignored);
    } catch (const Exception&) {
        return 0;
    }
    auto shape = [](const std::string& sql) {
        std::string out;
        for (char c : CodeOutsideLiterals(sql))
            if (!(c >= '0' && c <= '9') && c != '.' && c != '-' && c != '+') out += c;
        return out;
    };
    if (shape(condition) != shape(reference)) __builtin_trap();
    return 0;
}
