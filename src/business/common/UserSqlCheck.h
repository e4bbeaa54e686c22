#pragma once
// The one check of every where and order text that comes from a user: the
// XML interface's sqlwhere and sqlorder, the scripts' getwithsql and
// getmemberwithsql, the automation members that take where texts, and SQL
// folders. Such a text may name only columns that stand for members of the
// class the fetch reads, and only members the logged-in user may read:
//
// - Every column maps to a member through the persistence mapping (the
//   columns each member mapper entered); KERN_ID and KERN_TYPE are the
//   object's id and class. A name that is no column of the tables the fetch
//   reads is refused ("<element>: no column X at position n").
// - The secrets (login password hashes, login token hashes, the stored
//   accounting passwords of project types and projects) are never accepted,
//   not even in the system context: "<element>: column X is never accepted
//   in a condition at position n".
// - A member the user's class rights deny to read is refused: "<element>:
//   no read access to column X (Class.member) at position n". Without a login
//   (and outside the system context) every member is refused so.
// - Rights that depend on the object (a member readable on one's own entries
//   only) are applied to the fetched objects: DropUnreadable leaves out every
//   object on which a named member may not be read, so that whether an object
//   is listed never depends on a value its reader may not see.
//
// Free texts (scripts, automation, SQL folders) are checked as the database
// receives them (after PrepareUserSql). Their names are column names,
// qualified or not, SQL words (AND, LIKE, IS NULL, STARTING WITH, CASE ...),
// a fixed list of functions (UPPER, LOWER, TRIM, COALESCE, CAST, EXTRACT,
// SUBSTRING ...) and their type and date-part words. A sub-select is accepted
// in one form only, the object itself looked up in another class's table:
// "KERN_ID [NOT] IN (SELECT KERN_ID FROM table [alias] WHERE ...)", whose
// unqualified names are columns of that table. Refused: comments, quoted
// names ("..." and [...]), parameters, other characters, every other word
// (UNION, EXISTS, JOIN, system tables and functions).
//
// The tokens are shared with the small grammar of the XML interface
// (automation/xml/XmlSqlCondition.h), which asks Column for each name.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kerncore/KernClass.h"

namespace kalmor {

class TKernClassRTInfo;
class TKernMultiLink;
class TKernObject;
class TKernObjectList;
class TKernSQLTableDescription;
class TQorSession;

inline constexpr size_t kMaxUserSqlLength = 4000;

enum class TUserSqlTokenKind { End, Name, Text, Number, Symbol };

struct TUserSqlToken {
    TUserSqlTokenKind kind = TUserSqlTokenKind::End;
    std::string text;  // a name as written, a text literal's value, a number, a symbol
    size_t position = 0;
};

// Raises "<element>: <what> at position <position + 1>".
[[noreturn]] void FailUserSql(const std::string& element, const std::string& what, size_t position);

// The tokens of a text, the end token last. Symbols: "<>", "!=", "<=", ">=",
// "||", "=", "<", ">", "(", ")", ",", "-", "+", "*", "/", ".", ";". Raises
// for a text longer than kMaxUserSqlLength, an unterminated text literal, a
// number run into letters and any other character.
std::vector<TUserSqlToken> TokenizeUserSql(const std::string& element, const std::string& source);

// What the scan of a free text asks of the fetch: whether a name is a column
// of the fetched tables (checked, raising for a refused one), whether a
// qualifier is one of their names, the number of a table named after FROM in
// a sub-select (-1: none), and whether a name is a column of that table
// (checked).
struct TUserSqlResolver {
    std::function<bool(const TUserSqlToken& name)> OuterColumn;
    std::function<bool(const std::string& name)> IsOuterTable;
    std::function<int(const std::string& name)> Table;
    std::function<bool(int table, const TUserSqlToken& name)> TableColumn;
};

// Scans a free where or order text as described above; raises
// "<element>: ..." for what it refuses.
void ScanFreeUserSql(const std::string& element, const std::string& source, const TUserSqlResolver& resolver);

// The columns a user's text may name for one fetch, and the members it named.
class TUserSqlColumns {
public:
    // The fetch of the class (its own table, or the tables of its subclasses
    // when it has none); the rights of the session's user.
    TUserSqlColumns(TKernClassRTInfo* cls, TQorSession* session, std::string element);
    ~TUserSqlColumns();
    TUserSqlColumns(TUserSqlColumns&&) noexcept;
    TUserSqlColumns& operator=(TUserSqlColumns&&) noexcept;

    // The class whose table a multi link's fetch by condition reads (the
    // link class of an indirect role, else the class at the other end).
    static TKernClassRTInfo* ClassOfLinkFetch(TKernMultiLink* link);

    // The SQL name of the column of the fetched tables, checked as above;
    // empty when no fetched table has it.
    std::string Column(const std::string& name, size_t position);

    // Checks a free where text and a free order text as the database gets
    // them; raises as above.
    void CheckFreeSql(const std::string& where, const std::string& order);

    // Removes the objects on which a named member may not be read.
    void DropUnreadable(TKernObjectList* list) const;
    // Whether the user may read every named member that the object has.
    bool MayReadNamedMembers(TKernObject* object) const;

    const std::string& Element() const { return element_; }

private:
    struct TState;
    std::unique_ptr<TState> state_;
    std::string element_;
};

// PrepareUserSql of a where text and an order text from outside, both then
// checked for the class: the texts the fetch runs (where without its trailing
// order clause; the order given, or else that clause's columns).
struct TCheckedUserSql {
    std::string where;
    std::string order;
    TUserSqlColumns columns;
};
TCheckedUserSql PrepareAndCheckUserSql(TKernClassRTInfo* cls, TQorSession* session, const std::string& element,
                                       const std::string& where, const std::string& order);

}  // namespace kalmor
