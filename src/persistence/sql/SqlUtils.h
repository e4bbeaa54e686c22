#pragma once
// The dialect of the system's hand-written SQL: type casts, date literals,
// date-range and text-match conditions, the closing "order by" clause, and
// the preparation of SQL texts that users write (SQL folders, reports).
// Three dialects: Firebird (also the default for every other server),
// Microsoft SQL Server and Oracle.
//
// kalmor_persistence_sql sits on the database interfaces and foundation (no engine):
// persistence/sql/SqlUtils.h holds TSqlHelper and the process-wide SqlHelper() (Firebird until the
// start-up calls SetConnection; back to Firebird at the process-state reset). Mappers and every
// other piece of hand-written SQL ask it for casts, type names, date literals, text conditions,
// the closing "order by" clause and the preparation of users' SQL texts.
//
// A connection tells its server kind through IKernDataBase::GetServerKind (TKernServerKind:
// Firebird, Microsoft SQL Server, Oracle, other). The dialect follows the server, never an engine,
// provider or driver name: an engine that reaches several kinds of server asks the server for its
// product name once connected and maps it with ServerKindFromProductName. Every other kind is
// written in the Firebird dialect.
//
// "\login_id" in users' SQL becomes the logged-in user's id through SetSqlLoginIdSource;
// glbProjekt::SetSession installs the source: the database id of the process session's logged-in
// user, empty without one (or before the user is stored).
#include <cstdint>
#include <functional>
#include <string>

#include "base/Variant.h"
#include "kerncore/KernClass.h"
#include "persistence/db/KernDataFields.h"

namespace kalmor {

class IKernDataBase;

enum class TSqlDialect : uint8_t { sdFirebird = 0, sdMsSql = 1, sdOracle = 2 };

class TSqlHelper : public TObject {
    KERN_CLASS(TSqlHelper, TObject)
public:
    // Dialect Firebird; SetConnection when a connection is given.
    explicit TSqlHelper(IKernDataBase* connection = nullptr);

    // The dialect of the server the connection reports (GetServerKind):
    // Microsoft SQL Server with "+", Oracle with "||", anything else (no
    // connection included) Firebird with "||".
    void SetConnection(IKernDataBase* connection);
    // Sets the dialect and its concatenation operator directly (tools that
    // know the target, such as the database converter).
    void SetDialect(TSqlDialect dialect);
    TSqlDialect GetDialect() const { return dialect_; }
    // "||", or "+" on Microsoft SQL Server.
    const std::string& GetConcatOperator() const { return concatOperator_; }

    // A cast of the expression to the kind's SQL type. The expression is
    // upper-cased outside quoted literals; Oracle gives an empty text.
    std::string CastExpr(const std::string& expression, TFieldType kind) const;
    // "VARCHAR(255)" for strings, "INTEGER" (SQL Server "INT") for small
    // integers, integers and words; empty for every other kind and on Oracle.
    std::string SqlTypeName(TFieldType kind) const;
    // The date without quotes: "dd.mm.yyyy", on SQL Server "yyyymmdd".
    std::string FormatDate(TDateTime date) const;
    // FormatDate as an SQL string literal.
    std::string QuotedDate(TDateTime date) const;
    // 'dd.mm.yyyy hh:nn:ss', on SQL Server 'yyyymmdd hh:nn:ss'.
    std::string QuotedDateTime(TDateTime dateTime) const;
    // "<expression> between <from> and <to>" with date literals.
    std::string BetweenDates(const std::string& expression, TDateTime from, TDateTime to) const;
    // "<expression> > <date-time literal>" / "<expression> < <date-time literal>".
    std::string AfterDateTime(const std::string& expression, TDateTime dateTime) const;
    std::string BeforeDateTime(const std::string& expression, TDateTime dateTime) const;
    // Substring and prefix conditions; the value is written into an SQL
    // string literal with its single quotes doubled.
    std::string ContainsCondition(const std::string& expression, const std::string& value) const;
    std::string StartsWithCondition(const std::string& expression, const std::string& value) const;
    // The value as an SQL string literal: in single quotes, its single
    // quotes doubled (the same in every dialect).
    std::string QuotedString(const std::string& value) const;

    // The closing "order by" clause (written in lower case) outside
    // parentheses, as written in the text; empty when there is none. These
    // three raise "TSqlHelper: the SQL text is not UTF-8" for such a text.
    std::string ExtractOrderBy(const std::string& sql) const;
    // That clause without the words "order by", trimmed.
    std::string OrderByColumns(const std::string& sql) const;
    // The text without that clause (its last occurrence, as plain text in any
    // case), trimmed; unchanged when there is no clause.
    std::string RemoveOrderBy(const std::string& sql) const;
    // A user's SQL text ready to run: "\login_id" replaced by the logged-in
    // user's id, like conditions rewritten to prefix or substring conditions
    // of the dialect, on SQL Server German dates in quotes rewritten to
    // QuotedDate, and only the first statement kept: it ends at the first
    // ";" outside quotes ('...', "...", on SQL Server also [...]) and
    // outside "--" and "/* */" comments. Raises "Error on regex matching SQL
    // <text>" when a quote or block comment is left open, and the date
    // error for a date that does not parse.
    std::string PrepareUserSql(const std::string& sql) const;

private:
    TSqlDialect dialect_ = TSqlDialect::sdFirebird;
    std::string concatOperator_ = "||";
};

// The process-wide helper: dialect Firebird until the start-up sets its
// connection; back to Firebird at the process-state reset.
TSqlHelper& SqlHelper();

// The object id, as text, of the logged-in user; empty when nobody is logged
// in. Installed by the session; without it "\login_id" becomes empty.
using SqlLoginIdSource = std::function<std::string()>;
void SetSqlLoginIdSource(SqlLoginIdSource source);

}  // namespace kalmor
