/*
 * Checks the where and order texts a user supplies before a fetch runs them.
 * PrepareAndCheckUserSql brings both texts into their final form, builds a TUserSqlColumns for the
 * fetched class and has CheckFreeSql scan them. ScanFreeUserSql cuts a text into tokens and puts
 * each name to a resolver, which looks it up in the persistence mapping and tests it against
 * secrets and class rights. Members that pass are gathered in the shared state, so the texts must
 * be checked before DropUnreadable filters the fetched objects by them. Refusals are raised as
 * exceptions that name the element and the position.
 */
#include "business/common/UserSqlCheck.h"

#include <algorithm>
#include <cctype>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"
#include "persistence/mapping/KernBDEMapper.h"
#include "persistence/mapping/KernPSDescription.h"
#include "persistence/sql/SqlUtils.h"

namespace kalmor {

// The position comes in as a zero-based byte offset and is reported from one, so offset 0 reads
// "at position 1". A character of two UTF-8 bytes moves later positions by two.
void FailUserSql(const std::string& element, const std::string& what, size_t position) {
    throw Exception(Format("%s: %s at position %d", {element, what, static_cast<long long>(position + 1)}));
}

// Walks the text once, choosing the token kind by the first byte. "A <= 1.5" gives the name A at
// 0, the symbol <= at 2, the number 1.5 at 5 and the end token at 8. Names keep their spelling, so
// callers compare them without regard to case.
std::vector<TUserSqlToken> TokenizeUserSql(const std::string& element, const std::string& source) {
    using Kind = TUserSqlTokenKind;
    // The length is counted in bytes and tested before any token is built, which bounds the work
    // for the scan as well.
    if (source.size() > kMaxUserSqlLength)
        FailUserSql(element, Format("longer than %d characters", {static_cast<long long>(kMaxUserSqlLength)}), 0);
    auto isName = [](unsigned char c) { return std::isalnum(c) || c == '_'; };
    std::vector<TUserSqlToken> tokens;
    size_t i = 0;
    while (i < source.size()) {
        const unsigned char c = static_cast<unsigned char>(source[i]);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        TUserSqlToken t;
        t.position = i;
        if (std::isalpha(c) || c == '_') {
            size_t end = i;
            while (end < source.size() && isName(static_cast<unsigned char>(source[end]))) ++end;
            t.kind = Kind::Name;
            t.text = source.substr(i, end - i);
            i = end;
        } else if (std::isdigit(c)) {
            size_t end = i;
            while (end < source.size() && std::isdigit(static_cast<unsigned char>(source[end]))) ++end;
            // A point belongs to the number only when a digit follows: "1.5" is one token, while
            // "1." gives the number 1 and a separate point, which the free scan then refuses.
            if (end + 1 < source.size() && source[end] == '.' &&
                std::isdigit(static_cast<unsigned char>(source[end + 1]))) {
                ++end;
                while (end < source.size() && std::isdigit(static_cast<unsigned char>(source[end]))) ++end;
            }
            // A letter or underscore directly after the digits is refused rather than split off as
            // a name. For "12ab" the message quotes "12a", the digits and the first offending
            // character.
            if (end < source.size() && (std::isalpha(static_cast<unsigned char>(source[end])) || source[end] == '_'))
                FailUserSql(element, Format("\"%s\" not accepted", {source.substr(i, end - i + 1)}), i);
            t.kind = Kind::Number;
            t.text = source.substr(i, end - i);
            i = end;
        } else if (c == '\'') {
            std::string value;
            size_t j = i + 1;
            for (;;) {
                if (j >= source.size()) FailUserSql(element, "unterminated text", i);
                // A doubled quote stands for one quote inside the literal, so 'it''s' yields the
                // value it's. A single quote ends the literal, and reaching the end of the text
                // first raises with the position of the opening quote.
                if (source[j] == '\'') {
                    if (j + 1 < source.size() && source[j + 1] == '\'') {
                        value += '\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                value += source[j++];
            }
            t.kind = Kind::Text;
            t.text = std::move(value);
            i = j + 1;
        } else {
            // The first match wins, so the two-character symbols must stay ahead of their
            // one-character beginnings. With "<" first, "<=" would fall apart into "<" and "=".
            static const char* const symbols[] = {"<>", "!=", "<=", ">=", "||", "=", "<", ">", "(",
                                                  ")",  ",",  "-",  "+",  "*",  "/", ".", ";"};
            for (const char* s : symbols) {
                const std::string symbol(s);
                if (source.compare(i, symbol.size(), symbol) == 0) {
                    t.kind = Kind::Symbol;
                    t.text = symbol;
                    break;
                }
            }
            if (t.kind != Kind::Symbol) {
                // Takes in the UTF-8 continuation bytes after the first byte, so the message
                // quotes a whole character and not a broken piece of one.
                size_t end = i + 1;
                while (end < source.size() && (static_cast<unsigned char>(source[end]) & 0xC0) == 0x80) ++end;
                FailUserSql(element, Format("\"%s\" not accepted", {source.substr(i, end - i)}), i);
            }
            i += t.text.size();
        }
        tokens.push_back(std::move(t));
    }
    // The end token keeps its default kind End and stands just past the last byte. An empty text
    // yields this token alone, so callers can count on at least one token.
    TUserSqlToken end;
    end.position = source.size();
    tokens.push_back(end);
    return tokens;
}

namespace {

constexpr const char* kIdColumn = "KERN_ID";
constexpr const char* kTypeColumn = "KERN_TYPE";

// A member that a column stands for, in the class whose mapper entered it.
struct TColumnMember {
    // The same member entered by the mappers of two classes makes two entries, because equality
    // asks for the same class. Each entry then gets its own rights check.
    TKernClassRTInfo* cls = nullptr;
    std::string member;  // model name
    bool operator==(const TColumnMember& other) const {
        return cls == other.cls && text::SameText(member, other.member);
    }
};

struct TMappedColumn {
    std::string sqlName;
    std::vector<TColumnMember> members;  // empty for KERN_ID and KERN_TYPE
};

using TColumnMap = std::map<std::string, TMappedColumn>;  // by upper-case name

// The members whose stored value is a secret: never part of a condition.
bool IsSecret(const TColumnMember& m) {
    struct Secret {
        TClass (*cls)();
        const char* member;
    };
    static const Secret secrets[] = {
        {&TProjektbearbeiter::StaticClass, "passwd"},  {&TAuthToken::StaticClass, "Hash"},
        {&TProjektTyp::StaticClass, "xPasswordFibu"},  {&TProjektTyp::StaticClass, "PasswordFibu"},
        {&TProjekt::StaticClass, "xPasswordFibu"},     {&TProjekt::StaticClass, "PasswordFibu"},
    };
    TClass cls = m.cls ? m.cls->GetObjectClass() : nullptr;
    for (const Secret& s : secrets)
        if (text::SameText(m.member, s.member) && cls && (cls->InheritsFrom(s.cls()) || s.cls()->InheritsFrom(cls)))
            return true;
    return false;
}

// The comparison is exact and the lists are in capitals, so callers must pass the name in upper
// case.
bool IsOneOfWords(const std::string& upper, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (upper == w) return true;
    return false;
}

// These words are accepted wherever they stand; the scan does not check that they form valid
// grammar. A word added here becomes usable in every free text, so it must not be able to open
// another table or statement.
bool IsSqlWord(const std::string& upper) {
    return IsOneOfWords(upper, {"AND",     "OR",      "NOT",      "LIKE",    "IN",        "BETWEEN",  "IS",
                                "NULL",    "ASC",     "DESC",     "STARTING", "WITH",     "CONTAINING", "ESCAPE",
                                "CASE",    "WHEN",    "THEN",     "ELSE",    "END",       "TRUE",     "FALSE",
                                "NULLS",   "FIRST",   "LAST",     "AS",      "FROM",      "FOR",      "CURRENT_DATE",
                                "CURRENT_TIMESTAMP",  "VARCHAR",  "CHAR",    "INTEGER",   "INT",      "SMALLINT",
                                "BIGINT",  "NUMERIC", "DECIMAL",  "DATE",    "TIME",      "TIMESTAMP", "DATETIME",
                                "DOUBLE",  "PRECISION", "FLOAT",  "YEAR",    "MONTH",     "DAY",      "HOUR",
                                "MINUTE",  "SECOND",  "WEEKDAY",  "YEARDAY", "WEEK",      "WHERE"});
}

// Function names count only with an opening parenthesis right after them, which the scan tests.
// Their arguments pass through the same scan as all other names.
bool IsSqlFunction(const std::string& upper) {
    return IsOneOfWords(upper, {"UPPER", "LOWER", "TRIM", "COALESCE", "NULLIF", "CAST", "EXTRACT", "SUBSTRING",
                                "CHAR_LENGTH", "CHARACTER_LENGTH", "LEN", "ABS", "ROUND", "FLOOR", "CEILING"});
}

// The tables a fetch of the class reads, as the object mappers run it: its
// own table, or those of its subclasses for a class stored in theirs.
void CollectTables(TKernSystemPersistenceMapper* sm, TKernClassRTInfo* cls,
                   std::vector<TKernSQLTableDescription*>& tables) {
    auto* mapper = dynamic_cast<TKernObjectSQLMapper*>(sm->GetObjectMappers().GetMapper(cls->GetTopSortedIndex()));
    if (mapper && mapper->GetTableMapping() != 2 && mapper->GetEffectivePersistent() && mapper->GetMainTable()) {
        if (std::find(tables.begin(), tables.end(), mapper->GetMainTable()) == tables.end())
            tables.push_back(mapper->GetMainTable());
        return;
    }
    for (TKernClassRTInfo* sub : cls->GetSubClasses()) CollectTables(sm, sub, tables);
}

}  // namespace

// What one check gathers: the tables of the fetch, the column maps built so far and the members
// the texts named. It sits behind a pointer, so the mapping types stay out of the header.
struct TUserSqlColumns::TState {
    TQorSession* session = nullptr;
    TKernSystemRTInfo* systemInfo = nullptr;
    TKernSystemPersistenceMapper* systemMapper = nullptr;
    std::vector<TKernSQLTableDescription*> tables;
    // Filled on first use for each table. References into a std::map stay valid when further
    // tables are added, which the callers of ColumnsOf rely on.
    std::map<const TKernSQLTableDescription*, TColumnMap> columns;
    // Grows with each accepted column, over where and order alike, without duplicates.
    // DropUnreadable filters by it, so a member missing here would not be tested on the fetched
    // objects.
    std::vector<TColumnMember> named;

    // The columns of the table and the members they stand for.
    const TColumnMap& ColumnsOf(const TKernSQLTableDescription* table) {
        auto found = columns.find(table);
        if (found != columns.end()) return found->second;
        TColumnMap& map = columns[table];
        // These two columns start without members, so Check has nothing to refuse for them and
        // they can be named without any read right.
        map[kIdColumn] = {kIdColumn, {}};
        map[kTypeColumn] = {kTypeColumn, {}};
        TKernObjectPersistenceMapperList& mappers = systemMapper->GetObjectMappers();
        // All classes are visited, not just the fetched one, because mappers of several classes
        // may enter columns of the same table. A column then stands for every member found, and
        // each of them has to be readable.
        for (int i = 0; i < mappers.Count(); ++i) {
            auto* mapper = dynamic_cast<TKernObjectSQLMapper*>(mappers.GetMapper(i));
            if (!mapper) continue;
            TKernClassRTInfo* cls = systemInfo->FindClassByExpressionName(mapper->GetExpressionName());
            if (!cls) continue;
            TKernMemberPersistenceMapperList& members = mapper->GetMemberMappers();
            for (int k = 0; k < members.Count(); ++k) {
                auto* member = dynamic_cast<TKernMemberSQLMapper*>(members.GetMapper(k));
                // The index must lie within the member list of the class, since it is used to
                // fetch the member right below.
                if (!member || member->GetMemberIndex() < 0 || member->GetMemberIndex() >= cls->GetMembers().Count())
                    continue;
                TKernMemberRTInfo* info = cls->GetMembers().GetMember(member->GetMemberIndex());
                if (!info) continue;
                for (TKernSQLColumnDescription* column : member->GetColumnDescriptions()) {
                    if (!column || column->GetOwner() != table) continue;
                    TMappedColumn& mapped = map[text::UpperCase(column->GetSQLName())];
                    mapped.sqlName = column->GetSQLName();
                    const TColumnMember entry{cls, info->GetModelName()};
                    if (std::find(mapped.members.begin(), mapped.members.end(), entry) == mapped.members.end())
                        mapped.members.push_back(entry);
                }
            }
        }
        return map;
    }

    // Finds any table of the system description, not only those of the fetch; null means there is
    // none of that name. The static_cast relies on the constructor, which has already refused a
    // mapper of another kind.
    TKernSQLTableDescription* TableNamed(const std::string& name) const {
        auto* description = dynamic_cast<TKernSQLSystemDescription*>(
            static_cast<TKernSystemSQLMapper*>(systemMapper)->GetPSSystemDescription());
        return description ? description->GetTables().ItemBySQLName(name) : nullptr;
    }

    // Refuses a secret and a member the user's class rights keep from him.
    void Check(const std::string& element, const TMappedColumn& column, size_t position) {
        for (const TColumnMember& m : column.members) {
            // Stands before the test for the system context, so a secret is refused there too.
            if (IsSecret(m))
                FailUserSql(element, Format("column %s is never accepted in a condition", {column.sqlName}), position);
            if (!(session && session->IsSystemContext())) {
                TProjektbearbeiter* login = session ? session->LoginObject() : nullptr;
                // Only the class right can be asked here, as no object has been fetched yet.
                // Rights that depend on the object are asked later in MayReadNamedMembers.
                if (!login || !login->HasClassRight(kRightRead, m.cls->GetObjectClass(), text::UpperCase(m.member),
                                                    true, nullptr, RequestReevaluate))
                    FailUserSql(element,
                                Format("no read access to column %s (%s.%s)",
                                       {column.sqlName, m.cls->GetModelName(), m.member}),
                                position);
            }
            // Recorded in the system context as well, and only after the member has passed both
            // tests.
            if (std::find(named.begin(), named.end(), m) == named.end()) named.push_back(m);
        }
    }
};

TUserSqlColumns::TUserSqlColumns(TKernClassRTInfo* cls, TQorSession* session, std::string element)
    : state_(std::make_unique<TState>()), element_(std::move(element)) {
    state_->session = session;
    state_->systemInfo = cls ? cls->GetSystemRTInfo() : nullptr;
    TKernSystem* system = TKernSystem::DefaultSystem();
    state_->systemMapper = system ? system->GetPersistenceMapper() : nullptr;
    // Raises for a null class, a missing default system or a mapper that is not an SQL mapper.
    // Later methods use the system mapper without testing it again.
    if (!cls || !state_->systemMapper || !dynamic_cast<TKernSystemSQLMapper*>(state_->systemMapper))
        throw Exception(Format("%s: no stored class", {element_}));
    CollectTables(state_->systemMapper, cls, state_->tables);
}

TUserSqlColumns::~TUserSqlColumns() = default;
TUserSqlColumns::TUserSqlColumns(TUserSqlColumns&&) noexcept = default;
TUserSqlColumns& TUserSqlColumns::operator=(TUserSqlColumns&&) noexcept = default;

// Returns null for a null link, a member that is not a role or a role without another end. The
// constructor refuses such a null class with "no stored class".
TKernClassRTInfo* TUserSqlColumns::ClassOfLinkFetch(TKernMultiLink* link) {
    auto* role = link ? dynamic_cast<TKernRoleRTInfo*>(link->GetKernMemberRTInfo()) : nullptr;
    TKernRoleRTInfo* other = role ? role->GetRoleRTInfoOfOtherEnd() : nullptr;
    if (!other) return nullptr;
    if (role->GetIsIndirect() && role->GetLinkClass()) return role->GetLinkClass();
    return other->GetClassRTInfo();
}

// A name counts only when every fetched table has it. With two subclass tables of which one lacks
// the column, the result is empty and the scan reports "no column". The spelling comes from the
// first table.
std::string TUserSqlColumns::Column(const std::string& name, size_t position) {
    const std::string upper = text::UpperCase(name);
    if (state_->tables.empty()) return {};
    const TMappedColumn* first = nullptr;
    TMappedColumn merged;
    for (TKernSQLTableDescription* table : state_->tables) {
        const TColumnMap& map = state_->ColumnsOf(table);
        const auto found = map.find(upper);
        // A column that one of the tables lacks is no column of the fetch.
        if (found == map.end()) return {};
        if (!first) {
            first = &found->second;
            merged.sqlName = first->sqlName;
        }
        // The same column name may stand for different members in different tables. All of them
        // are collected, so one unreadable member is enough to refuse the name.
        for (const TColumnMember& m : found->second.members)
            if (std::find(merged.members.begin(), merged.members.end(), m) == merged.members.end())
                merged.members.push_back(m);
    }
    state_->Check(element_, merged, position);
    return merged.sqlName;
}

// Goes through the tokens once with a stack of scopes. In "KERN_ID IN (SELECT KERN_ID FROM T x
// WHERE x.A = 1)" the SELECT pushes a scope for T with depth 1, x.A is looked up in T, and the
// closing parenthesis at depth 1 removes the scope again.
void ScanFreeUserSql(const std::string& element, const std::string& source, const TUserSqlResolver& resolver) {
    using Kind = TUserSqlTokenKind;
    const std::vector<TUserSqlToken> tokens = TokenizeUserSql(element, source);
    // The scopes of the sub-selects: the table, its alias, and the depth of
    // parentheses at which it opened. The fetch's own tables are the
    // outermost scope (table -1).
    struct Scope {
        int table = -1;
        std::string name, alias;
        int depth = 0;
    };
    std::vector<Scope> scopes{Scope{}};
    int depth = 0;
    // Looking ahead past the last token returns the end token, so the tests below need no bounds
    // checks of their own. Looking back does need them, because the index is unsigned.
    auto at = [&](size_t k) -> const TUserSqlToken& { return tokens[std::min(k, tokens.size() - 1)]; };
    auto isSymbol = [&](size_t k, const char* s) { return at(k).kind == Kind::Symbol && at(k).text == s; };
    auto isWord = [&](size_t k, const char* w) { return at(k).kind == Kind::Name && text::SameText(at(k).text, w); };
    auto refuse = [&](size_t k) {
        const TUserSqlToken& t = at(k);
        if (t.kind == Kind::End) FailUserSql(element, "incomplete", source.size());
        FailUserSql(element, Format("\"%s\" not accepted", {t.kind == Kind::Text ? "'" + t.text + "'" : t.text}),
                    t.position);
    };
    auto column = [&](const Scope& scope, const TUserSqlToken& t) {
        return scope.table >= 0 ? resolver.TableColumn(scope.table, t) : resolver.OuterColumn(t);
    };
    auto noColumn = [&](const TUserSqlToken& t) { FailUserSql(element, Format("no column %s", {t.text}), t.position); };
    const char* const subSelectForm = "a sub-select is accepted only as KERN_ID IN (SELECT KERN_ID FROM ...)";

    for (size_t i = 0; i < tokens.size() && tokens[i].kind != Kind::End; ++i) {
        const TUserSqlToken& t = tokens[i];
        if (t.kind == Kind::Text || t.kind == Kind::Number) continue;
        if (t.kind == Kind::Symbol) {
            // The tokenizer has no comment symbols, so a comment shows as two symbols side by
            // side. "--" is refused, while "- -" with a space between passes as two minus signs.
            const bool adjacent = at(i + 1).position == t.position + 1;
            if ((t.text == "-" && isSymbol(i + 1, "-") && adjacent) || (t.text == "/" && isSymbol(i + 1, "*") && adjacent))
                FailUserSql(element, "comments not accepted", t.position);
            // Points of qualified names are skipped together with the name below, so a point that
            // arrives here has no qualifier before it. In "A.B.C" it is the second one.
            if (t.text == ";" || t.text == ".") refuse(i);
            if (t.text == "(") ++depth;
            if (t.text == ")") {
                // A text cannot close a parenthesis it did not open itself: "1=1) OR (1=1" is
                // refused at the first ")", although its parentheses balance in number.
                if (depth == 0) refuse(i);
                // Must run before the depth is lowered, since a scope holds the depth inside its
                // own parenthesis. Inner pairs such as the one in UPPER(A) close at a greater
                // depth and leave the scope in place.
                if (scopes.size() > 1 && scopes.back().depth == depth) scopes.pop_back();
                --depth;
            }
            continue;
        }
        // A qualified name: the qualifier names a scope's table or alias.
        if (isSymbol(i + 1, ".")) {
            if (at(i + 2).kind != Kind::Name) refuse(i + 2);
            const TUserSqlToken& name = at(i + 2);
            bool resolved = false;
            // Searches from the innermost scope outwards, so an inner alias hides an outer table
            // of the same name. The first scope that matches the qualifier decides: if it lacks
            // the column the text is refused, and no outer scope is tried.
            for (auto scope = scopes.rbegin(); scope != scopes.rend() && !resolved; ++scope) {
                if (scope->table >= 0 ? !text::SameText(t.text, scope->alias) && !text::SameText(t.text, scope->name)
                                      : !resolver.IsOuterTable(t.text))
                    continue;
                if (!column(*scope, name)) noColumn(name);
                resolved = true;
            }
            if (!resolved) FailUserSql(element, Format("no table %s", {t.text}), t.position);
            // Skips the point and the column name; the loop's own step passes the qualifier.
            i += 2;
            continue;
        }
        const std::string upper = text::UpperCase(t.text);
        if (upper == "SELECT") {
            // Only the object itself in another class's table:
            // KERN_ID [NOT] IN (SELECT [alias.]KERN_ID FROM table [alias] ...
            if (i < 3 || !isSymbol(i - 1, "(") || !isWord(i - 2, "IN") ||
                !(isWord(i - 3, kIdColumn) || (isWord(i - 3, "NOT") && i >= 4 && isWord(i - 4, kIdColumn))))
                FailUserSql(element, subSelectForm, t.position);
            size_t k = i + 1;
            std::string selectedQualifier;
            if (isSymbol(k + 1, ".")) {
                selectedQualifier = at(k).text;
                k += 2;
            }
            if (!isWord(k, kIdColumn) || !isWord(k + 1, "FROM") || at(k + 2).kind != Kind::Name)
                FailUserSql(element, subSelectForm, t.position);
            Scope scope;
            // The opening parenthesis has already been counted, so this is the depth at which its
            // closing partner will be met.
            scope.depth = depth;
            scope.name = at(k + 2).text;
            scope.table = resolver.Table(scope.name);
            if (scope.table < 0) FailUserSql(element, Format("no table %s", {scope.name}), at(k + 2).position);
            k += 3;
            // A name after the table is taken as its alias unless it is WHERE. Anything after that
            // other than WHERE or ")" is refused, which keeps out a second table or a join.
            if (at(k).kind == Kind::Name && !isWord(k, "WHERE")) {
                scope.alias = at(k).text;
                ++k;
            }
            if (!selectedQualifier.empty() && !text::SameText(selectedQualifier, scope.alias) &&
                !text::SameText(selectedQualifier, scope.name))
                FailUserSql(element, Format("no table %s", {selectedQualifier}), t.position);
            if (!isWord(k, "WHERE") && !isSymbol(k, ")")) refuse(k);
            scopes.push_back(scope);
            // The loop's step then lands on WHERE or ")". The selected column, the table and the
            // alias are already checked and must not be scanned as ordinary names.
            i = k - 1;
            continue;
        }
        // An unqualified name: a column of the innermost scope, else a word
        // or function of the list.
        if (column(scopes.back(), t)) continue;
        if (IsSqlWord(upper)) continue;
        if (IsSqlFunction(upper) && isSymbol(i + 1, "(")) continue;
        noColumn(t);
    }
    if (depth != 0) FailUserSql(element, "incomplete", source.size());
}

// Connects the scan with the mapping. The resolver's functions hold references to the local table
// list and to this object, so the resolver must not outlive the call.
void TUserSqlColumns::CheckFreeSql(const std::string& where, const std::string& order) {
    // The tables of the sub-selects, by the number the scan knows them by.
    std::vector<TKernSQLTableDescription*> tables;
    const auto tableColumn = [this, &tables](int table, const TUserSqlToken& t) {
        const TColumnMap& map = state_->ColumnsOf(tables.at(static_cast<size_t>(table)));
        const auto found = map.find(text::UpperCase(t.text));
        if (found == map.end()) return false;
        state_->Check(element_, found->second, t.position);
        return true;
    };
    TUserSqlResolver resolver;
    resolver.OuterColumn = [this](const TUserSqlToken& t) { return !Column(t.text, t.position).empty(); };
    resolver.IsOuterTable = [this](const std::string& name) {
        return std::any_of(state_->tables.begin(), state_->tables.end(),
                           [&name](TKernSQLTableDescription* table) { return text::SameText(name, table->GetSQLName()); });
    };
    // Each mention of a table gets a new number, its index in the list, even if the table was
    // named before. The list serves both scans, so numbers given out for the where text stay valid
    // during the order text.
    resolver.Table = [this, &tables](const std::string& name) {
        TKernSQLTableDescription* table = state_->TableNamed(name);
        if (!table) return -1;
        tables.push_back(table);
        return static_cast<int>(tables.size() - 1);
    };
    resolver.TableColumn = tableColumn;
    ScanFreeUserSql(element_, where, resolver);
    ScanFreeUserSql(element_, order, resolver);
}

// Runs from the end of the list, so removing an entry does not shift those still to be visited.
// Nothing is removed when the texts named no members, for example when they use KERN_ID alone.
void TUserSqlColumns::DropUnreadable(TKernObjectList* list) const {
    if (!list || state_->named.empty()) return;
    for (int i = list->GetCount() - 1; i >= 0; --i)
        if (!MayReadNamedMembers(list->GetKernObject(i))) list->RemoveByIndex(i);
}

// Members of classes the object does not conform to are passed over, so in a mixed list each
// object is judged by its own members. Without a session, an object that has a named member counts
// as unreadable.
bool TUserSqlColumns::MayReadNamedMembers(TKernObject* object) const {
    auto* business = dynamic_cast<TBusinessClassesRoot*>(object);
    if (!business) return true;
    TKernClassRTInfo* cls = object->GetKernClassRTInfo();
    for (const TColumnMember& m : state_->named) {
        if (!cls->ConformsTo(m.cls)) continue;
        if (!state_->session || !business->CheckRight(state_->session, kRightRead, m.member)) return false;
    }
    return true;
}

// Callers must run the returned texts and not their own arguments, because only the prepared form
// has been checked. The returned columns carry the named members that DropUnreadable needs after
// the fetch.
TCheckedUserSql PrepareAndCheckUserSql(TKernClassRTInfo* cls, TQorSession* session, const std::string& element,
                                       const std::string& where, const std::string& order) {
    const TSqlHelper& sql = SqlHelper();
    // The order columns are taken from the where text before RemoveOrderBy cuts that clause off
    // below. An order passed in takes precedence over the clause.
    std::string orderText = order.empty() ? sql.OrderByColumns(where) : order;
    // The texts are one statement each.
    const std::string whereText = sql.PrepareUserSql(sql.RemoveOrderBy(where));
    if (!orderText.empty()) orderText = sql.PrepareUserSql(orderText);
    TCheckedUserSql checked{whereText, orderText, TUserSqlColumns(cls, session, element)};
    checked.columns.CheckFreeSql(checked.where, checked.order);
    return checked;
}

}  // namespace kalmor
