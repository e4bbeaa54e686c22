/*
 * Gives access to the database of the object space: parameterised queries, scalar results,
 * counting, deleting by id, and finding objects and users by condition. Queries and tables are
 * borrowed and must be given back; TSystemQuery does this in its destructor, while a table from
 * GetSystemTable is returned through ReleaseSystemTable. The finders build a condition text and
 * fetch objects through the default object space. The version functions map the stored version
 * text to another numbering before it is turned into a number.
 */
#include "business/common/SystemDatabase.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "foundation/PasswordHashHelper.h"
#include "foundation/xonUtils.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/db/KernSqlText.h"
#include "persistence/mapping/KernBDEMapper.h"
#include "persistence/mapping/KernPSDescription.h"
#include "persistence/sysdb/qorSystemDb.h"
#include "platform/LocaleText.h"

namespace kalmor {

// ------------------------------------------------ the object space's database

TSystemQuery::TSystemQuery() : query_(GetSystemQuery()) {}

TSystemQuery::~TSystemQuery() { ReleaseSystemQuery(query_); }

void TSystemQuery::Exec(const std::string& sql, int32_t id) {
    Prepare(sql, id);
    query_->ExecSQL();
}

void TSystemQuery::Open(const std::string& sql, int32_t id) {
    Prepare(sql, id);
    query_->Open();
}

void TSystemQuery::Prepare(const std::string& sql, int32_t id) {
    // The query object is reused, so a result still open is closed before the SQL changes. The id
    // is bound last, as the parameter belongs to the new statement, which has to name it "id".
    query_->Close();
    query_->GetSQL() = {sql};
    query_->ParamByName("id")->SetAsInteger(id);
}

IKernTable* GetSystemTable() {
    if (!SystemDatabaseExists()) throw Exception("GetSystemTable: no DefaultKernSystem.");
    IKernDataBase* database = nullptr;
    try {
        database = GetSystemDatabase();
    } catch (const Exception&) {
        throw Exception("GetSystemTable: no Default PMapper.");
    }
    // The table is acquired after the database is known, so a failure above has nothing to give
    // back. If linking fails, the table is released here because the caller never receives it.
    IKernTable* table = AcquireTable();
    try {
        table->LinkToDatabase(database);
    } catch (...) {
        ReleaseTable(table);
        throw;
    }
    return table;
}

void ReleaseSystemTable(IKernTable* table) {
    if (table) ReleaseTable(table);
}

Variant ExecuteSqlScalar(const std::string& sql) {
    TSystemQuery query;
    query->GetSQL() = {sql};
    query->Open();
    // No row gives an empty Variant, which CountObjects reads as 0. The query is released on
    // return, also when the SQL raises.
    return query->Eof() ? Variant() : query->GetFields().Fields(0).GetValue();
}

int32_t CountObjects(TClass cls, const std::string& whereText) {
    TKernSystem* system = TKernSystem::DefaultSystem();
    TKernClassRTInfo* info = system->GetSystemRTInfo()->GetClasses().FindByClass(cls);
    TKernClass* extent = info ? system->GetClassByExpressionName(info->GetExpressionName()) : nullptr;
    // A class that is unknown, has no SQL mapper or has no main table ends in the same exception
    // as a mapping other than 0, the value that the message calls "own".
    auto* mapper = extent ? dynamic_cast<TKernObjectSQLMapper*>(extent->GetObjectMapper()) : nullptr;
    if (!mapper || mapper->GetTableMapping() != 0 || !mapper->GetMainTable())
        throw Exception("CountObject supported only for table mapping \"own\"");
    // The condition goes into the statement as it is, so it must be complete SQL with its values
    // already quoted.
    const Variant count =
        ExecuteSqlScalar(Format("select count(*) from %s where %s", {mapper->GetMainTable()->GetSQLName(), whereText}));
    return count.IsEmptyOrNull() ? 0 : count.AsInteger();
}

void DeleteByIds(const std::string& table, const std::vector<std::string>& ids) { DeleteByIds(table, ids, ExecuteSql); }

void DeleteByIds(const std::string& table, const std::vector<std::string>& ids,
                 const std::function<void(const std::string&)>& run) {
    if (!IsPlainIdentifier(table)) throw Exception(Format("DeleteByIds: invalid table name %s", {table}));
    // All ids are checked and converted before the first statement runs, so one bad id stops the
    // call with nothing deleted.
    std::vector<std::string> numbers;
    for (const std::string& id : ids) {
        const std::string t = text::Trim(id);
        const size_t digits = t.starts_with('-') ? 1 : 0;
        // At least one digit must follow the optional minus. With at most 18 digits the number
        // fits 64 bits, so stoll below cannot overflow.
        bool ok = t.size() > digits && t.size() - digits <= 18;
        for (size_t i = digits; ok && i < t.size(); ++i) ok = std::isdigit(static_cast<unsigned char>(t[i])) != 0;
        if (!ok) throw Exception(Format("DeleteByIds: %s is not an integer", {id}));
        // Writing the parsed number back normalises it: " -007 " becomes "-7".
        numbers.push_back(std::to_string(std::stoll(t)));
    }
    // Ids go out in batches, each a separate call of run. If the batch size were 2, the ids 1, 2,
    // 3 would give "1,2" and then "3". Without ids, run is not called.
    for (size_t from = 0; from < numbers.size(); from += kIdsPerStatement) {
        std::string list;
        for (size_t i = from; i < std::min(numbers.size(), from + kIdsPerStatement); ++i) list += (i > from ? "," : "") + numbers[i];
        run(Format("delete from %s where kern_id in (%s)", {table, list}));
    }
}

void FetchIdsByCondition(const std::string& className, const std::string& where, const std::string& order,
                         TKernObjectList* idList) {
    TKernSystem* system = TKernSystem::DefaultSystem();
    TKernClass* extent = system->GetClassByExpressionName(className);
    system->FetchObjects(idList, extent->GetObjectMapper(), where, order);
}

// --------------------------------------------- objects and users by condition

namespace {

// The counterpart to upper(column) in the conditions below: with both sides in upper case, the
// comparison ignores case.
std::string UpperSqlLiteral(const std::string& value) { return text::UpperCase("'" + EscapeSqlQuotes(value) + "'"); }

std::vector<TKernObject*> FetchByCondition(TKernClassRTInfo* info, const std::string& where) {
    TKernSystem* system = TKernSystem::DefaultSystem();
    // The typed list is freed on return while the object pointers go on to the caller, so the
    // objects must outlive the list.
    std::unique_ptr<TKernObjectList> list(TKernObjectList::CreateTypedList(system, info->GetObjectClass()));
    system->FetchObjectsBySQLCondition(list.get(), info, where, "");
    std::vector<TKernObject*> found;
    for (int i = 0; i < list->Count(); ++i) found.push_back(list->GetKernObject(i));
    return found;
}

TKernClassRTInfo* InfoOf(TClass cls) {
    return TKernSystem::DefaultSystem()->GetSystemRTInfo()->GetClasses().FindByClass(cls);
}

}  // namespace

TKernObject* FindObjectByKernId(const std::string& text) {
    int32_t id = 0;
    // Text that is no integer, and the id -1, mean no object and are answered without a query.
    if (!TryStrToInt(text::Trim(text), id) || id == -1) return nullptr;
    const std::vector<TKernObject*> found =
        FetchByCondition(InfoOf(TBusinessClassesRoot::StaticClass()), Format("kern_id = %d", {id}));
    return found.empty() ? nullptr : found.front();
}

TKernObject* FindUserByAttribute(TClass cls, const std::string& attribute, const std::string& value) {
    // The attribute becomes part of the SQL as a column name and cannot be quoted like the value,
    // so anything but a plain identifier is refused. If several objects match, the first one
    // fetched is returned.
    if (!IsPlainIdentifier(attribute)) throw Exception(Format("FindUserByAttribute: invalid attribute %s", {attribute}));
    const std::vector<TKernObject*> found =
        FetchByCondition(InfoOf(cls), Format("upper(%s)=%s", {attribute, UpperSqlLiteral(value)}));
    return found.empty() ? nullptr : found.front();
}

TProjektbearbeiter* FindActiveUserByLogin(const std::string& login) {
    const std::vector<TKernObject*> found = FetchByCondition(
        InfoOf(TProjektbearbeiter::StaticClass()), Format("upper(loginName)=%s AND aktiv=1", {UpperSqlLiteral(login)}));
    // Exactly one active user must match. Two logins that differ just in case both match and raise
    // the same error as none.
    if (found.size() != 1) throw Exception("user not found");
    return static_cast<TProjektbearbeiter*>(found.front());
}

void InitializePassword(const std::string& login, const std::string& password) {
    TProjektbearbeiter* user = FindActiveUserByLogin(login);
    // A stored password that is not blank is never overwritten here. This check also runs for an
    // empty new password, which otherwise leaves the user unchanged; any other is stored as its
    // hash.
    if (!text::Trim(user->passwdMember()->GetAsString()).empty())
        throw Exception("initializing password not allowed if existing password not empty.");
    if (!password.empty()) user->passwdMember()->SetAsString(TPasswordHashHelper::HashPassword(password));
}

// --------------------------------------------------------- database version

// A database without a version text is new: its number is 0.
int64_t GetDbVersionNumber() {
    const std::string text = TDBVersion::GetInstance()->VersionMember()->GetAsString();
    if (text.find_first_not_of(' ') == std::string::npos) return 0;
    return VersionStringToInt(MapDbVersionText(text));
}

std::string MapDbVersionText(const std::string& text) {
    const int64_t n = VersionStringToInt(text);
    // The ranges leave gaps on purpose of the result: numbers up to 7999999 and from 8100000 to
    // 8100999 match no case and keep their text.
    if (n > 7999999 && n < 8100000) return "3.1.9.4";
    if (n > 8100999 && n <= 8101004) return "4.0.6.1";
    if (n == 8101005) return "4.1.0.0";
    if (n > 8101005) return "4.1.0.2";
    return text;
}

}  // namespace kalmor
