/*
 * Builds and rewrites SQL text for the dialect a TSqlHelper is set to; nothing here runs a
 * statement. The date, cast and condition methods put together fragments from a few quoting
 * functions, and the order-by methods build on ExtractOrderBy. PrepareUserSql reuses the condition
 * and date methods as callbacks of regular-expression replacements, whose order matters, and cuts
 * the text last. The process-wide helper and the login id source share one state value. That
 * source serves PrepareUserSql of any TSqlHelper, not just the process-wide one.
 */
#include "persistence/sql/SqlUtils.h"

#include <cstdio>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "foundation/xonUtils.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/sql/SqlRegex.h"
#include "platform/DateTime.h"

namespace kalmor {

namespace {

struct HelperState {
    TSqlHelper helper;
    SqlLoginIdSource loginId;
};

// The function puts both members back to their starting values, Firebird and no source. constinit
// makes the object itself ready before any dynamic initialisation, so code in other static
// initialisers cannot meet it half built.
constinit ProcessValue<HelperState> state{"SqlUtils", [](HelperState& s) {
    s.helper.SetDialect(TSqlDialect::sdFirebird);
    s.loginId = nullptr;
}};

HelperState& State() { return *state; }

// The contents of an SQL string literal: single quotes doubled.
std::string LiteralContents(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

// Upper-cased outside quoted literals ('...' and "..."); a doubled quote
// inside a literal ends and reopens it, so it stays inside.
std::string UpperOutsideQuotes(const std::string& expression) {
    // start marks the first character not yet copied and quote the literal that is open, 0 for
    // none. For a || 'x''y' the pieces are "a || " (upper-cased), 'x', an empty one and 'y'.
    std::string out;
    size_t start = 0;
    char quote = 0;
    // Runs one step past the last character so that the remaining piece is written too.
    for (size_t i = 0; i <= expression.size(); ++i) {
        bool end = i == expression.size();
        char c = end ? 0 : expression[i];
        if (!end && quote == 0 && c != '\'' && c != '"') continue;
        if (!end && quote != 0 && c != quote) continue;
        if (quote == 0) {
            out += text::UpperCase(std::string_view(expression).substr(start, i - start));
            if (!end) {
                quote = c;
                start = i;
            }
        } else {
            // Copies the literal with its closing quote. When the text ends inside a literal the
            // count is one too many, and append cuts it to what is left.
            out.append(expression, start, i + 1 - start);
            quote = 0;
            start = i + 1;
        }
    }
    return out;
}

std::string Digits(int value, int width) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
    return buffer;
}

// Adds the outer quotes only; a text that may hold single quotes has to go through LiteralContents
// first.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string UndoubleQuotes(const std::string& value, char quote) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        out += value[i];
        // Skips the second quote of a pair, so O''Neil becomes O'Neil and four quotes in a row
        // become two; a single one stays.
        if (value[i] == quote && i + 1 < value.size() && value[i + 1] == quote) ++i;
    }
    return out;
}

// The end of the first statement of an SQL text: the first ";" outside
// '...' and "..." (a doubled quote stays inside), outside "--" comments (to
// the end of the line) and "/* */" comments, and on SQL Server outside
// [...] names; the end of the text when there is none. False when a quote,
// name or block comment is still open at the end of the text.
bool FirstStatementEnd(const std::string& sql, bool bracketNames, size_t& end) {
    // At the top of the loop i is outside quotes, names and comments; each branch below moves it
    // behind the whole item it has recognised.
    size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == ';') {
            end = i;
            return true;
        }
        if (c == '\'' || c == '"' || (c == '[' && bracketNames)) {
            const char close = c == '[' ? ']' : c;
            size_t j = i + 1;
            for (;; ++j) {
                if (j >= sql.size()) return false;
                if (sql[j] != close) continue;
                // A doubled closing character is part of the content, "]]" in a bracketed name
                // included.
                if (j + 1 < sql.size() && sql[j + 1] == close) {
                    ++j;
                    continue;
                }
                break;
            }
            i = j + 1;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            // Stops at either line-end character; the "\n" of a "\r\n" is then read as ordinary
            // text. A comment on the last line simply runs to the end and is not an error.
            const size_t eol = sql.find_first_of("\r\n", i + 2);
            i = eol == std::string::npos ? sql.size() : eol + 1;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const size_t close = sql.find("*/", i + 2);
            if (close == std::string::npos) return false;
            i = close + 2;
        } else {
            ++i;
        }
    }
    end = sql.size();
    return true;
}

// True when the text begins with "(" and ends with the ")" that closes it.
bool EnclosedInParentheses(std::string_view body) {
    if (body.size() < 2 || body.front() != '(' || body.back() != ')') return false;
    int depth = 0;
    // Leaves out the last character. If the depth falls to 0 before it, the first "(" was closed
    // early, as in "(a) or (b)"; a depth above 1 at the end means that the last ")" closes an
    // inner one.
    for (size_t i = 0; i + 1 < body.size(); ++i) {
        if (body[i] == '(') ++depth;
        if (body[i] == ')' && --depth == 0) return false;
    }
    return depth == 1;
}

}  // namespace

TSqlHelper::TSqlHelper(IKernDataBase* connection) {
    if (connection) SetConnection(connection);
}

void TSqlHelper::SetConnection(IKernDataBase* connection) {
    // Sets the default first, so a null connection or a server of another kind does not keep the
    // dialect of an earlier connection.
    SetDialect(TSqlDialect::sdFirebird);
    if (!connection) return;
    switch (connection->GetServerKind()) {
        case TKernServerKind::MsSqlServer:
            SetDialect(TSqlDialect::sdMsSql);
            break;
        case TKernServerKind::Oracle:
            SetDialect(TSqlDialect::sdOracle);
            break;
        case TKernServerKind::Firebird:
        case TKernServerKind::Other:
            break;
    }
}

void TSqlHelper::SetDialect(TSqlDialect dialect) {
    dialect_ = dialect;
    // Set together with the dialect so that the two cannot disagree.
    concatOperator_ = dialect == TSqlDialect::sdMsSql ? "+" : "||";
}

std::string TSqlHelper::CastExpr(const std::string& expression, TFieldType kind) const {
    switch (dialect_) {
        case TSqlDialect::sdFirebird:
            return "CAST(" + UpperOutsideQuotes(expression) + " AS " + SqlTypeName(kind) + ")";
        case TSqlDialect::sdMsSql:
            return "CONVERT(" + SqlTypeName(kind) + "," + UpperOutsideQuotes(expression) + ")";
        // Oracle leaves the switch and gets the empty text below.
        case TSqlDialect::sdOracle:
            break;
    }
    return {};
}

std::string TSqlHelper::SqlTypeName(TFieldType kind) const {
    if (dialect_ == TSqlDialect::sdOracle) return {};
    switch (kind) {
        case TFieldType::ftString:
            return "VARCHAR(255)";
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftWord:
            return dialect_ == TSqlDialect::sdMsSql ? "INT" : "INTEGER";
        default:
            return {};
    }
}

std::string TSqlHelper::FormatDate(TDateTime date) const {
    DateParts d = DecodeDate(date);
    // SQL Server reads the form without separators as year, month, day whatever the language or
    // date order of the session.
    if (dialect_ == TSqlDialect::sdMsSql) return Digits(d.Year, 4) + Digits(d.Month, 2) + Digits(d.Day, 2);
    return Digits(d.Day, 2) + "." + Digits(d.Month, 2) + "." + Digits(d.Year, 4);
}

std::string TSqlHelper::QuotedDate(TDateTime date) const { return Quoted(FormatDate(date)); }

std::string TSqlHelper::QuotedString(const std::string& value) const { return Quoted(LiteralContents(value)); }

std::string TSqlHelper::QuotedDateTime(TDateTime dateTime) const {
    TimeParts t = DecodeTime(dateTime);
    // A time that rounds up to the next midnight belongs to the next day.
    TDateTime day = DateOf(dateTime);
    // Hour 24 on 31.12.2023 is written as 01.01.2024 00:00:00; the day has to move before the time
    // is cleared.
    if (t.Hour >= 24) {
        day = day + 1;
        t = TimeParts{};
    }
    return Quoted(FormatDate(day) + " " + Digits(t.Hour, 2) + ":" + Digits(t.Minute, 2) + ":" + Digits(t.Second, 2));
}

std::string TSqlHelper::BetweenDates(const std::string& expression, TDateTime from, TDateTime to) const {
    // SQL counts both ends in. The literals carry no time, so a column with a time of day matches
    // on the last day only at midnight.
    return expression + " between " + QuotedDate(from) + " and " + QuotedDate(to);
}

std::string TSqlHelper::AfterDateTime(const std::string& expression, TDateTime dateTime) const {
    return expression + " > " + QuotedDateTime(dateTime);
}

std::string TSqlHelper::BeforeDateTime(const std::string& expression, TDateTime dateTime) const {
    return expression + " < " + QuotedDateTime(dateTime);
}

std::string TSqlHelper::ContainsCondition(const std::string& expression, const std::string& value) const {
    // SQL Server gets the column and the value as they are, and its collation decides about case.
    // The other dialects compare upper case on both sides.
    if (dialect_ == TSqlDialect::sdMsSql) return expression + " like '%" + LiteralContents(value) + "%'";
    return "upper(" + expression + ") like '%" + LiteralContents(text::UpperCase(value)) + "%'";
}

std::string TSqlHelper::StartsWithCondition(const std::string& expression, const std::string& value) const {
    switch (dialect_) {
        case TSqlDialect::sdFirebird:
            // Firebird's "starting with" takes a plain prefix, so no "%" is added.
            return "upper(" + expression + ") starting with '" + LiteralContents(text::UpperCase(value)) + "'";
        case TSqlDialect::sdMsSql:
            return expression + " like '" + LiteralContents(value) + "%'";
        case TSqlDialect::sdOracle:
            break;
    }
    return "upper(" + expression + ") like '" + LiteralContents(text::UpperCase(value)) + "%'";
}

std::string TSqlHelper::ExtractOrderBy(const std::string& sql) const {
    static const char kOrderBy[] = "order by";
    static const size_t kLength = sizeof kOrderBy - 1;
    // Comes before the first search, so a text without a clause is refused as well. RemoveOrderBy
    // compiles the clause as a UTF-8 pattern, which PCRE2 accepts only when it is valid.
    if (!text::IsValidUtf8(sql)) throw Exception("TSqlHelper: the SQL text is not UTF-8");
    if (sql.find(kOrderBy) == std::string::npos) return {};
    std::string body = text::Trim(sql);
    while (EnclosedInParentheses(body)) body = text::Trim(std::string_view(body).substr(1, body.size() - 2));
    // Parenthesised parts (from the first "(" to the last ")" of a line) do
    // not count; the clause itself is taken from the text as written, so a
    // clause such as "order by upper(a)" stays whole. A clause that only the
    // cut brings together is none.
    static const TSqlRegex parentheses("\\(.*\\)", TSqlRegex::kCaseless);
    TSqlRegexMatch match;
    std::string rest = body;
    // "." does not match a line break, so this finds one stretch within a single line, the first
    // line that has such a pair.
    const bool removed = parentheses.Find(body, 0, match);
    if (removed) rest = body.substr(0, match.Start()) + body.substr(match.End());
    // Positions in rest are carried back to body. In "select a from t order by upper(a)" the
    // clause starts at 16 and ends before the cut at 30, so it is taken from 16 with its "(a)". A
    // clause behind the cut is moved on by the length of the cut; one that spans the cut is passed
    // over.
    for (size_t pos = rest.find(kOrderBy); pos != std::string::npos; pos = rest.find(kOrderBy, pos + 1)) {
        if (!removed || pos + kLength <= match.Start()) return body.substr(pos);
        if (pos >= match.Start()) return body.substr(pos + match.End() - match.Start());
    }
    return {};
}

std::string TSqlHelper::OrderByColumns(const std::string& sql) const {
    std::string clause = ExtractOrderBy(sql);
    if (clause.empty()) return {};
    static const TSqlRegex orderBy("order by", TSqlRegex::kCaseless | TSqlRegex::kLiteral);
    TSqlRegexMatch match;
    if (orderBy.Find(clause, 0, match)) clause.erase(match.Start(), match.End() - match.Start());
    return text::Trim(clause);
}

std::string TSqlHelper::RemoveOrderBy(const std::string& sql) const {
    std::string clause = ExtractOrderBy(sql);
    if (clause.empty()) return sql;
    // Literal, because a clause such as "order by f(a" would not compile as a pattern. It is built
    // per call since the clause differs from text to text.
    TSqlRegex pattern(clause, TSqlRegex::kCaseless | TSqlRegex::kLiteral);
    TSqlRegexMatch match, last;
    bool found = false;
    // Goes on to the last occurrence, because the same words may stand earlier, for instance in a
    // quoted literal.
    for (size_t pos = 0; pos <= sql.size() && pattern.Find(sql, pos, match); pos = match.End()) {
        last = match;
        found = true;
        if (match.End() == match.Start()) break;
    }
    if (!found) return sql;
    return text::Trim(sql.substr(0, last.Start()) + sql.substr(last.End()));
}

std::string TSqlHelper::PrepareUserSql(const std::string& sql) const {
    if (sql.empty()) return {};
    static const TSqlRegex loginId("\\login_id", TSqlRegex::kCaseless | TSqlRegex::kLiteral);
    const SqlLoginIdSource& source = State().loginId;
    // An empty std::function throws when called, hence the test. The source is asked once per
    // call, so a new login shows in the next text prepared.
    std::string id = source ? source() : std::string();
    // Runs before the like conditions are rewritten, so an id inside a like value is rewritten
    // along with it.
    std::string text = loginId.ReplaceAll(sql, [&](std::string_view, const TSqlRegexMatch&) { return id; });

    static const TSqlRegex like(
        "([^ (]+) +like +(?:(?:'([^']*(?:''[^']*)*)')|(?:\"([^\"]*(?:\"\"[^\"]*)*)\"))", TSqlRegex::kCaseless);
    text = like.ReplaceAll(text, [this](std::string_view subject, const TSqlRegexMatch& m) {
        std::string column = m.Group(subject, 1);
        std::string value = UndoubleQuotes(m.Group(subject, 2), '\'');
        // Only one of groups 2 and 3 can have taken part, and Group gives empty text for the
        // other.
        if (value.empty()) value = UndoubleQuotes(m.Group(subject, 3), '"');
        // A closing "%" goes because the condition methods add their own. 'ab%' and 'ab' both
        // become a prefix condition on ab, '%ab' and '%ab%' a substring condition on ab, and '' or
        // '%' a substring condition on empty text.
        if (!value.empty() && value.back() == '%') value.pop_back();
        if (!value.empty() && value.front() != '%') return StartsWithCondition(column, value);
        if (!value.empty()) value.erase(0, 1);
        return ContainsCondition(column, value);
    });

    if (dialect_ == TSqlDialect::sdMsSql) {
        static const TSqlRegex germanDate("'([0-9]?[0-9]\\.[0-9]?[0-9]\\.(?:[12][890])?[0-9][0-9])'");
        // Has to follow the like step: like '31.12.2023' has by then become like '31.12.2023%',
        // which this pattern leaves alone. The match includes the quotes, and QuotedDate writes
        // new ones. An exception from XonStrToDate ends the whole preparation.
        text = germanDate.ReplaceAll(text, [this](std::string_view subject, const TSqlRegexMatch& m) {
            return QuotedDate(XonStrToDate(m.Group(subject, 1)));
        });
    }

    // The first statement ends at the first ";" outside quotes and
    // comments; a quote or block comment that never closes leaves the
    // statement uncut, which is an error.
    size_t end = 0;
    // Checked last, on the rewritten text, so the statement returned already holds the id, the
    // conditions and the dates.
    if (!FirstStatementEnd(text, dialect_ == TSqlDialect::sdMsSql, end))
        throw Exception(Format("Error on regex matching SQL %s", {text}));
    return text.substr(0, end);
}

TSqlHelper& SqlHelper() { return State().helper; }

// Replaces the source installed before; an empty function takes it away, and "\login_id" becomes
// empty text again.
void SetSqlLoginIdSource(SqlLoginIdSource source) { State().loginId = std::move(source); }

}  // namespace kalmor
