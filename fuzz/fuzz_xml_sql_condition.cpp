// The SQL condition and order of an XML query: the first line is the
// condition, the rest the order, over a class with a few columns. What comes
// out may hold no literal text: no quote, no ";", no comment.
#include <cstdlib>
#include <string>

#include "FuzzSpace.h"
#include "automation/xml/XmlSqlCondition.h"
#include "base/Text.h"

using namespace kalmor;

namespace {

std::string Column(const std::string& name, size_t) {
    const std::string lower = text::LowerCase(name);
    if (lower == "name" || lower == "nummer" || lower == "datum" || lower == "betrag") return "c_" + lower;
    return {};
}

void CheckClean(const std::string& sql) {
    if (sql.find('\'') != std::string::npos || sql.find('"') != std::string::npos ||
        sql.find(';') != std::string::npos || sql.find("--") != std::string::npos ||
        sql.find("/*") != std::string::npos)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzz::Text(data, size);
    const size_t cut = input.find('\n');
    const std::string condition = input.substr(0, cut);
    const std::string order = cut == std::string::npos ? std::string() : input.substr(cut + 1);
    try {
        CheckClean(ParseXmlSqlCondition(condition, Column).whereText);
    } catch (const std::exception&) {
    }
    try {
        CheckClean(ParseXmlSqlOrder(order, Column));
    } catch (const std::exception&) {
    }
    return 0;
}
