#pragma once
// The SQL condition and order that an XML query may give for a class
// (sqlwhere, sqlorder). Both come from outside, so neither reaches the
// database as written: the condition is parsed by a small grammar and
// written again with its literals as query parameters (":p0", ":p1", ...),
// the order as column names with ASC or DESC. Column names are looked up
// through the caller (the stored columns of the class's table).
//
// Condition grammar (keywords in any case):
//   condition := term { OR term }
//   term      := factor { AND factor }
//   factor    := NOT factor | "(" condition ")" | predicate
//   predicate := column ( compare operand
//                       | [NOT] LIKE operand
//                       | [NOT] IN "(" literal { "," literal } ")"
//                       | [NOT] BETWEEN operand AND operand
//                       | IS [NOT] NULL )
//   compare   := "=" | "<>" | "!=" | "<" | "<=" | ">" | ">="
//   operand   := column | literal
//   literal   := 'text' (with '' for a quote) | [-] digits [ "." digits ]
// Order: column [ASC | DESC] { "," column [ASC | DESC] }.
// Anything else (";", comments, other quotes, functions, sub-selects,
// unknown names) raises an error naming the element.
#include <functional>
#include <string>
#include <vector>

#include "base/Variant.h"

namespace kalmor {

struct TXmlSqlCondition {
    std::string whereText;  // with ":p<n>" parameters
    std::vector<Variant> parameters;
};

// The SQL name of a column of the class, empty when it has none.
using TXmlColumnLookup = std::function<std::string(const std::string& name)>;

inline constexpr size_t kMaxXmlSqlLength = 4000;

TXmlSqlCondition ParseXmlSqlCondition(const std::string& condition, const TXmlColumnLookup& columns);
std::string ParseXmlSqlOrder(const std::string& order, const TXmlColumnLookup& columns);

}  // namespace kalmor
