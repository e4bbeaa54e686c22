#pragma once
// The SQL condition and order that an XML query may give for a class
// (sqlwhere, sqlorder). Both come from outside, so neither reaches the
// database as written: the condition is parsed by a small grammar and
// written again with its literals as query parameters (":p0", ":p1", ...),
// the order as column names with ASC or DESC. Column names are looked up
// through the caller (TUserSqlColumns::Column of business/common/UserSqlCheck.h,
// which also refuses the columns the user may not read); the tokens are
// that unit's.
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
#include "business/common/UserSqlCheck.h"

namespace kalmor {

struct TXmlSqlCondition {
    std::string whereText;  // with ":p<n>" parameters
    std::vector<Variant> parameters;
};

// The SQL name of a column of the class, empty when it has none; the
// position of the name in the text for the lookup's own errors.
using TXmlColumnLookup = std::function<std::string(const std::string& name, size_t position)>;

inline constexpr size_t kMaxXmlSqlLength = kMaxUserSqlLength;

TXmlSqlCondition ParseXmlSqlCondition(const std::string& condition, const TXmlColumnLookup& columns);
std::string ParseXmlSqlOrder(const std::string& order, const TXmlColumnLookup& columns);

}  // namespace kalmor
