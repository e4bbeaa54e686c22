/*
 * Checks the SQL text that TSqlHelper produces, mostly through tables of an input and the exact
 * text expected for a dialect. Tests of a single dialect make their own helper, so they leave the
 * process-wide one alone. The connection tests use an object that merely reports a server kind,
 * and one of them also opens an embedded Firebird database. The last two tests go through
 * SqlHelper() and the installed login id source, so they depend on process-wide state: the
 * Firebird dialect, and at first no source.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "testing/persistence/FbTestSupport.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateTime.h"
#include "testing/base/Messages.h"

using namespace kalmor;
using kalmor::test::MessageOf;

namespace {

// The order has to match the expected array in EveryOperationInEachDialect, which is read with the
// same index.
const TSqlDialect kDialects[] = {TSqlDialect::sdFirebird, TSqlDialect::sdMsSql, TSqlDialect::sdOracle};

std::unique_ptr<TSqlHelper> Helper(TSqlDialect dialect) {
    auto helper = std::make_unique<TSqlHelper>();
    helper->SetDialect(dialect);
    return helper;
}

// A Firebird connection object that reports another server kind; it is
// never connected.
class ReportingDatabase : public TKernFIBDatabase {
public:
    explicit ReportingDatabase(TKernServerKind kind) : kind_(kind) {}
    // SetConnection asks a connection for nothing but this, so the dialect of a server can be
    // tested without having that server.
    TKernServerKind GetServerKind() override { return kind_; }

private:
    TKernServerKind kind_;
};

}  // namespace

// Runs one table of operations through the three dialects. An empty expected text is a real
// expectation: Oracle has no cast or type name here, and floats and wide strings have none in any
// dialect.
TEST(SqlHelper, EveryOperationInEachDialect) {
    const TDateTime day = EncodeDate(2023, 12, 31);
    const TDateTime first = EncodeDate(2023, 1, 2);
    // The 400 milliseconds show that the fraction is dropped: the literals below end in 14:05:09.
    const TDateTime moment = day + EncodeTime(14, 5, 9, 400);
    // run takes the helper as a parameter, so one entry serves the three dialects.
    struct Case {
        const char* what;
        std::function<std::string(const TSqlHelper&)> run;
        std::string firebird, msSql, oracle;
    };
    // 2 January shows both the leading zeros and the order of day and month, which 31 December
    // could not. "Mü" shows upper-casing beyond ASCII, and the values with a single quote show
    // that it is doubled after the case change too.
    const std::vector<Case> cases = {
        {"concatenation", [](auto& h) { return h.GetConcatOperator(); }, "||", "+", "||"},
        {"cast to string", [](auto& h) { return h.CastExpr("p.name", TFieldType::ftString); },
         "CAST(P.NAME AS VARCHAR(255))", "CONVERT(VARCHAR(255),P.NAME)", ""},
        {"cast to integer", [](auto& h) { return h.CastExpr("nr", TFieldType::ftInteger); },
         "CAST(NR AS INTEGER)", "CONVERT(INT,NR)", ""},
        {"type of string", [](auto& h) { return h.SqlTypeName(TFieldType::ftString); }, "VARCHAR(255)",
         "VARCHAR(255)", ""},
        {"type of small integer", [](auto& h) { return h.SqlTypeName(TFieldType::ftSmallint); }, "INTEGER", "INT",
         ""},
        {"type of integer", [](auto& h) { return h.SqlTypeName(TFieldType::ftInteger); }, "INTEGER", "INT", ""},
        {"type of word", [](auto& h) { return h.SqlTypeName(TFieldType::ftWord); }, "INTEGER", "INT", ""},
        {"type of float", [](auto& h) { return h.SqlTypeName(TFieldType::ftFloat); }, "", "", ""},
        {"type of wide string", [](auto& h) { return h.SqlTypeName(TFieldType::ftWideString); }, "", "", ""},
        {"date", [&](auto& h) { return h.FormatDate(first); }, "02.01.2023", "20230102", "02.01.2023"},
        {"quoted date", [&](auto& h) { return h.QuotedDate(moment); }, "'31.12.2023'", "'20231231'",
         "'31.12.2023'"},
        {"quoted date-time", [&](auto& h) { return h.QuotedDateTime(moment); }, "'31.12.2023 14:05:09'",
         "'20231231 14:05:09'", "'31.12.2023 14:05:09'"},
        {"between", [&](auto& h) { return h.BetweenDates("d", first, day); }, "d between '02.01.2023' and '31.12.2023'",
         "d between '20230102' and '20231231'", "d between '02.01.2023' and '31.12.2023'"},
        {"after", [&](auto& h) { return h.AfterDateTime("t", moment); }, "t > '31.12.2023 14:05:09'",
         "t > '20231231 14:05:09'", "t > '31.12.2023 14:05:09'"},
        {"before", [&](auto& h) { return h.BeforeDateTime("t", first); }, "t < '02.01.2023 00:00:00'",
         "t < '20230102 00:00:00'", "t < '02.01.2023 00:00:00'"},
        {"contains", [](auto& h) { return h.ContainsCondition("name", "Mü"); }, "upper(name) like '%MÜ%'",
         "name like '%Mü%'", "upper(name) like '%MÜ%'"},
        {"starts with", [](auto& h) { return h.StartsWithCondition("name", "Mü"); }, "upper(name) starting with 'MÜ'",
         "name like 'Mü%'", "upper(name) like 'MÜ%'"},
        {"contains a quote", [](auto& h) { return h.ContainsCondition("name", "O'Neil"); },
         "upper(name) like '%O''NEIL%'", "name like '%O''Neil%'", "upper(name) like '%O''NEIL%'"},
        {"starts with a quote", [](auto& h) { return h.StartsWithCondition("name", "O'Neil"); },
         "upper(name) starting with 'O''NEIL'", "name like 'O''Neil%'", "upper(name) like 'O''NEIL%'"},
        {"quoted string", [](auto& h) { return h.QuotedString("41'; delete from x --"); },
         "'41''; delete from x --'", "'41''; delete from x --'", "'41''; delete from x --'"},
    };
    for (const Case& c : cases) {
        const std::string expected[] = {c.firebird, c.msSql, c.oracle};
        // Makes a new helper for each check, so no dialect carries over from the one before.
        for (int d = 0; d < 3; ++d)
            EXPECT_EQ(c.run(*Helper(kDialects[d])), expected[d]) << c.what << " in dialect " << d;
    }
}

// Covers the two kinds of quotes and a doubled quote: 'Müller''s' and "Alias" keep their case
// while the names around them change. The second half switches the dialect of the same helper and
// expects the SQL Server form from then on.
TEST(SqlHelper, CastUpperCasesOutsideQuotedLiteralsOnly) {
    TSqlHelper h;
    EXPECT_EQ(h.CastExpr("name || 'Müller''s' || \"Alias\" || x", TFieldType::ftString),
              "CAST(NAME || 'Müller''s' || \"Alias\" || X AS VARCHAR(255))");
    h.SetDialect(TSqlDialect::sdMsSql);
    EXPECT_EQ(h.CastExpr("coalesce(kurz, 'ohne')", TFieldType::ftString),
              "CONVERT(VARCHAR(255),COALESCE(KURZ, 'ohne'))");
}

// The first part goes through the server kinds with new helpers, the second changes the connection
// of the process-wide one.
TEST(SqlHelper, DialectFollowsTheServerTheConnectionReports) {
    struct Case {
        TKernServerKind kind;
        TSqlDialect dialect;
        const char* concat;
    };
    // A server of kind Other has to end up with the same dialect and operator as Firebird.
    for (const Case& c : {Case{TKernServerKind::Firebird, TSqlDialect::sdFirebird, "||"},
                          Case{TKernServerKind::MsSqlServer, TSqlDialect::sdMsSql, "+"},
                          Case{TKernServerKind::Oracle, TSqlDialect::sdOracle, "||"},
                          Case{TKernServerKind::Other, TSqlDialect::sdFirebird, "||"}}) {
        ReportingDatabase db(c.kind);
        TSqlHelper h(&db);
        EXPECT_EQ(h.GetDialect(), c.dialect) << static_cast<int>(c.kind);
        EXPECT_EQ(h.GetConcatOperator(), c.concat);
        // A later connection, or none, sets the dialect afresh.
        h.SetConnection(nullptr);
        // Matters for the SQL Server and Oracle rows, where the dialect has to go back, and for
        // SQL Server the operator with it.
        EXPECT_EQ(h.GetDialect(), TSqlDialect::sdFirebird);
        EXPECT_EQ(h.GetConcatOperator(), "||");
    }

    // Declared before the connection, so it is destroyed after it and the database file is closed
    // by the time the directory goes.
    fbtest::TempDir dir;
    auto firebird = fbtest::CreateAndOpen(fbtest::Access::Embedded, dir.File("dialect.fdb"));
    ReportingDatabase msSql(TKernServerKind::MsSqlServer);
    // SQL Server comes first so that the Firebird result below proves a change; on a new helper it
    // would be the default anyway. The order also leaves the shared helper on Firebird.
    SqlHelper().SetConnection(&msSql);
    SqlHelper().SetConnection(firebird.get());
    EXPECT_EQ(SqlHelper().GetDialect(), TSqlDialect::sdFirebird);
}

// Product names are recognised whatever their case and the blanks around them, and with words
// before or after "SQL Server". InterBase counts as Firebird; unknown names and an empty one give
// Other, which SetConnection treats like Firebird.
TEST(SqlHelper, ServerKindFromTheProductNameTheServerReports) {
    struct Case {
        const char* name;
        TKernServerKind kind;
    };
    for (const Case& c : {Case{"Microsoft SQL Server", TKernServerKind::MsSqlServer},
                          Case{"  microsoft sql server ", TKernServerKind::MsSqlServer},
                          Case{"SQL Server Express", TKernServerKind::MsSqlServer},
                          Case{"Oracle", TKernServerKind::Oracle},
                          Case{"Firebird", TKernServerKind::Firebird},
                          Case{"InterBase", TKernServerKind::Firebird},
                          Case{"PostgreSQL", TKernServerKind::Other},
                          Case{"MySQL", TKernServerKind::Other},
                          Case{"", TKernServerKind::Other}})
        EXPECT_EQ(ServerKindFromProductName(c.name), c.kind) << c.name;
}

// Puts each text through the three order-by methods, since the latter two build on the clause that
// ExtractOrderBy finds. Without a clause the first two give empty text and RemoveOrderBy hands the
// text back unchanged.
TEST(SqlHelper, OrderByClauses) {
    struct Case {
        const char* sql;
        const char* clause;   // ExtractOrderBy
        const char* columns;  // OrderByColumns
        const char* removed;  // RemoveOrderBy
    };
    // In "ord(order by)er by" the inner words get the text past the quick search. Cutting out the
    // parentheses, 3 to 13, then leaves "order by" at 0, which spans the cut at 3 and is passed
    // over. In "(select a) order by (b)" the first "(" closes early, so nothing is peeled off, and
    // the cut from the first "(" to the last ")" takes everything. RemoveOrderBy works on the text
    // as given, which is why outer parentheses and a blank before them stay.
    const Case cases[] = {
        {"select a from t order by a desc", "order by a desc", "a desc", "select a from t"},
        {"select a from (select b from c order by b) x", "", "", "select a from (select b from c order by b) x"},
        {"select a from t ORDER BY a", "", "", "select a from t ORDER BY a"},
        {"select a from t", "", "", "select a from t"},
        {"  (select a from t order by a)  ", "order by a", "a", "(select a from t )"},
        {"select a from (select b from c) x order by a, b", "order by a, b", "a, b", "select a from (select b from c) x"},
        // Clauses with characters that are special in patterns are removed as written.
        {"select a from t order by upper(a)", "order by upper(a)", "upper(a)", "select a from t"},
        {"select t.a from t order by t.a*2", "order by t.a*2", "t.a*2", "select t.a from t"},
        {"select a from t order by f(a", "order by f(a", "f(a", "select a from t"},
        {"select a from t order by [a]+", "order by [a]+", "[a]+", "select a from t"},
        // The last occurrence goes, in any case.
        {"select 'ORDER BY A' from t order by a", "order by a", "a", "select 'ORDER BY A' from t"},
        // A clause that only cutting out a parenthesised part brings
        // together is none; outer parentheses go only when they enclose it all.
        {"ord(order by)er by", "", "", "ord(order by)er by"},
        {"select a from t order(x) by a", "", "", "select a from t order(x) by a"},
        {"(select a) order by (b)", "", "", "(select a) order by (b)"},
        {"((select a from t order by a))", "order by a", "a", "((select a from t ))"},
    };
    TSqlHelper h;
    for (const Case& c : cases) {
        EXPECT_EQ(h.ExtractOrderBy(c.sql), c.clause) << c.sql;
        EXPECT_EQ(h.OrderByColumns(c.sql), c.columns) << c.sql;
        EXPECT_EQ(h.RemoveOrderBy(c.sql), c.removed) << c.sql;
    }
}

// Texts that are not UTF-8 are refused with the helper's own message.
TEST(SqlHelper, OrderByClausesOfTextsThatAreNotUtf8AreRefused) {
    TSqlHelper h;
    // \xff cannot occur in UTF-8 at all, and \xc3 and \xe4 need continuation bytes where a blank
    // follows. The last text has no "order by", so it shows that the check comes before the search
    // for one.
    for (const char* sql : {"select a from t order by \xff", "select \xc3 from t order by a", "select \xe4 from t"}) {
        EXPECT_EQ(MessageOf<Exception>([&] { h.RemoveOrderBy(sql); }), "TSqlHelper: the SQL text is not UTF-8") << sql;
        EXPECT_EQ(MessageOf<Exception>([&] { h.OrderByColumns(sql); }), "TSqlHelper: the SQL text is not UTF-8") << sql;
    }
}

// Checks the whole preparation, first texts that succeed in a given dialect, then the ones that
// have to raise an exception.
TEST(SqlHelper, PrepareUserSql) {
    struct Case {
        TSqlDialect dialect;
        const char* sql;
        const char* prepared;
    };
    const TSqlDialect fb = TSqlDialect::sdFirebird, ms = TSqlDialect::sdMsSql, ora = TSqlDialect::sdOracle;
    // The double-quoted "O""Neil" is first reduced to O"Neil and then written in single quotes,
    // where a double quote needs no doubling. A value without "%" still becomes a prefix
    // condition. In "-- it's\n; drop" the cut falls right behind the line break, so the break
    // stays in the result. The year 24 is read as 2024, and day and month may have one digit.
    const Case cases[] = {
        {fb, "", ""},
        {fb, "select * from t where name like 'ab%'", "select * from t where upper(name) starting with 'AB'"},
        {fb, "select * from t where name like '%ab%'", "select * from t where upper(name) like '%AB%'"},
        {fb, "select * from t where name like 'ab'", "select * from t where upper(name) starting with 'AB'"},
        {fb, "select * from t where name like '%ab'", "select * from t where upper(name) like '%AB%'"},
        {fb, "select * from t where name like ''", "select * from t where upper(name) like '%%'"},
        {fb, "select * from t where name LIKE \"O\"\"Neil\"", "select * from t where upper(name) starting with 'O\"NEIL'"},
        {fb, "select * from t where name like 'O''Neil%'", "select * from t where upper(name) starting with 'O''NEIL'"},
        {fb, "select * from t where a.x  like  'p%' and (b like '%q%')",
         "select * from t where upper(a.x) starting with 'P' and (upper(b) like '%Q%')"},
        {ms, "select * from t where name like 'Mü%'", "select * from t where name like 'Mü%'"},
        {ms, "select * from t where name like '%Mü%'", "select * from t where name like '%Mü%'"},
        {ora, "select * from t where name like 'ab%'", "select * from t where upper(name) like 'AB%'"},
        // Only the first statement is kept; a semicolon in quotes does not end it.
        {fb, "delete from a; delete from b", "delete from a"},
        {fb, "select 'x;y' from t; drop table t", "select 'x;y' from t"},
        {fb, "select * from t where name like 'a;b%'; drop table t",
         "select * from t where upper(name) starting with 'A;B'"},
        {fb, "select 'it''s; x', \"a;b\" from t; drop table t", "select 'it''s; x', \"a;b\" from t"},
        // Nor does one in a comment, and a quote in a comment opens nothing.
        {fb, "select 1 -- it's\n; drop table t; select 'a'", "select 1 -- it's\n"},
        {fb, "select 1 -- a; b\r\nfrom t; drop table t", "select 1 -- a; b\r\nfrom t"},
        {fb, "select 1 /* it's; */ from t; drop table t; select 'a'", "select 1 /* it's; */ from t"},
        {fb, "select 1 from t where a = '-- x'; drop table t", "select 1 from t where a = '-- x'"},
        // Names in brackets are quoted on SQL Server only.
        {ms, "select [it's] from t; drop table t; select 'x'", "select [it's] from t"},
        {fb, "select [a;b] from t", "select [a"},
        // German dates in quotes become the server's date literal on SQL Server only.
        {ms, "select * from t where d >= '31.12.2023' and d < '1.2.24'",
         "select * from t where d >= '20231231' and d < '20240201'"},
        {fb, "select * from t where d >= '31.12.2023'", "select * from t where d >= '31.12.2023'"},
    };
    // The SQL text is added to the message because the rows share this one line.
    for (const Case& c : cases) EXPECT_EQ(Helper(c.dialect)->PrepareUserSql(c.sql), c.prepared) << c.sql;

    // A quote or block comment left open leaves no statement to cut.
    for (const char* open : {"select 'abc; drop table t", "select 1 /* ; drop table t", "select \"a; drop table t"})
        EXPECT_EQ(MessageOf<Exception>([&] { Helper(fb)->PrepareUserSql(open); }),
                  std::string("Error on regex matching SQL ") + open);
    // The bracket is an open name on SQL Server only; Firebird would take it as an ordinary
    // character and cut at the ";".
    EXPECT_EQ(MessageOf<Exception>([&] { Helper(ms)->PrepareUserSql("select [a; drop table t"); }),
              "Error on regex matching SQL select [a; drop table t");

    try {
        // The date pattern looks at digits and dots only, so month 13 gets through to
        // XonStrToDate, whose exception has to come out of the replacement and of PrepareUserSql.
        Helper(ms)->PrepareUserSql("select * from t where d = '31.13.2023'");
        ADD_FAILURE() << "a date that does not parse is an error";
    } catch (const Exception& e) {
        // Looks for a part of the message, so text around it does not matter.
        EXPECT_NE(std::string(e.what()).find("XonStrToDate: invalid date string 31.13.2023"), std::string::npos)
            << e.what();
    }
}

// Follows the id through three states: no source, a user logged in, and a source that answers with
// empty text. The first and the last have to give the same SQL.
TEST(SqlHelper, LoginIdIsTheLoggedInUsersId) {
    // The second placeholder is in upper case, since the search for it ignores case.
    const std::string sql = "select * from t where owner = \\login_id or editor = \\LOGIN_ID";
    EXPECT_EQ(SqlHelper().PrepareUserSql(sql), "select * from t where owner =  or editor = ");
    std::string id = "4711";
    // Captures id by reference, so clearing it below is seen without installing the source again;
    // this works only if PrepareUserSql asks for the id on each call.
    SetSqlLoginIdSource([&] { return id; });
    EXPECT_EQ(SqlHelper().PrepareUserSql(sql), "select * from t where owner = 4711 or editor = 4711");
    id.clear();  // logged out
    EXPECT_EQ(SqlHelper().PrepareUserSql(sql), "select * from t where owner =  or editor = ");
}

// Compares the complete statement, so a cut at one of the semicolons in the literals would show,
// as would a limit reached on the way.
TEST(SqlHelper, LongUserSqlKeepsItsFirstStatement) {
    // A long statement with many quoted literals: the cut at the first
    // semicolon outside quotes stays within the matcher's limits.
    std::string statement = "select * from t where a in (";
    // Each of the 20,000 literals holds a ";" that must not end the statement, such as 'v;0'. The
    // comma after the last of them is why 'end' follows.
    for (int i = 0; i < 20000; ++i) statement += "'v;" + std::to_string(i) + "', ";
    statement += "'end')";
    EXPECT_EQ(SqlHelper().PrepareUserSql(statement + "; drop table t"), statement);
}
