#pragma once
// The small operations over the object model that business classes,
// renderers, forms and scripts share: settings by name, durations as text and
// back, amounts rounded to a currency, order indexes over ordered lists,
// %expression% texts, report periods and a few conversions; and the helpers
// for the object space's database, users and the program's environment.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Variant.h"
#include "kerncore/KernClass.h"

namespace kalmor {

class TKernAttribute;
class TKernClassRTInfo;
class TKernElement;
class TKernIndirectElement;
class TKernLink;
class TKernList;
class TKernMember;
class TKernObject;
class TKernObjectList;
class TKernSubscriber;
class TKernValueTypeInfo;
class TContainer;
class TProjektbearbeiter;
class TWaehrung;

// --- Settings by name ----------------------------------------------------
// The setting found by name, the logged-in user's copy of a per-user setting
// when one exists; the subscriber is subscribed to its value with the
// requested event.
bool GetBoolProperty(const std::string& name, TKernSubscriber* subscriber = nullptr, int32_t requestedEvent = 8);
int32_t GetIntegerProperty(const std::string& name, TKernSubscriber* subscriber = nullptr, int32_t requestedEvent = 8);
TDateTime GetDateTimeProperty(const std::string& name, TKernSubscriber* subscriber = nullptr,
                              int32_t requestedEvent = 8);
TKernObject* GetObjectProperty(const std::string& name, TKernSubscriber* subscriber = nullptr,
                               int32_t requestedEvent = 8);
std::string GetPropertyAsString(const std::string& name, TKernSubscriber* subscriber = nullptr,
                                int32_t requestedEvent = 8);
// A missing setting or one of another kind raises "falscher Propertyname %s".
void SetBoolProperty(const std::string& name, bool value);
void SetStringProperty(const std::string& name, const std::string& value);
void SetObjectProperty(const std::string& name, TKernObject* object);
// The form in which masked settings store their values (the scrambled form
// of xonIniFile under the key of masked settings), and the clear text of it.
std::string MaskedSettingStoredForm(const std::string& clear);
std::string MaskedSettingClearText(const std::string& stored);

// --- Durations -----------------------------------------------------------
// Modes: 1 the setting "AnzeigeMinuten" (0, 1, 2 are modes 2, 3, 4), 2
// minutes as a number, 3 hours and minutes, 4 decimal hours.
std::string FormatMinutes(int32_t mode, double minutes);
// displayMode < 0: the setting "AnzeigeMinuten"; roundUnit 0: the setting
// "RundenMinuten" (below 0: no rounding). Minutes beyond the range of the
// answer, rounded or not, raise EConvertError "'%s' is not a valid integer
// value".
int32_t StrToMinutes(const std::string& text, int32_t mode, int32_t displayMode = -1, int32_t roundUnit = 0);
// The nearest multiple of "RundenMinuten"; roundUp rounds every value above
// a multiple up.
int32_t RoundMinutes(bool roundUp, double minutes);
// A time of day ("8:30") as a fraction of a day.
TDateTime ClockTextToTime(const std::string& text);

// --- Amounts -------------------------------------------------------------
// The amount rounded to the currency's rounding step (the lead currency's
// when currency is nullptr; 0.05 when the step is not above 0): halves away
// from zero with "CurrencyRoundToNearest", else to the even multiple.
Currency RoundToCurrency(TWaehrung* currency, TKernSubscriber* subscriber, Currency amount);
// Adds the member of that name of every object of the list (of every link
// object with viaLinkObjects) to sum; answers the number of values added.
int32_t SumCurrencyList(TKernElement* list, const std::string& memberName, Currency& sum, bool viaLinkObjects,
                        bool subscribe, TKernSubscriber* subscriber);
int32_t SumCurrencyListExp(TKernElement* element, const std::string& expression, const std::string& memberName,
                           bool subscribe, TKernSubscriber* subscriber, Currency& sum);

// --- Order indexes (attrName: an integer attribute of the list's objects) --
int32_t GetNextOrderIdx(TKernObjectList* list, const std::string& attrName);
void IncOrderIdx(TKernObjectList* owner, TKernObject* object, int32_t delta, const std::string& attrName);
void MoveAndRenumOrderIdx(TKernObjectList* list, int32_t fromIndex, int32_t toIndex, const std::string& attrName);

// --- Texts ---------------------------------------------------------------
// Every %expression% evaluated on the element (read-checked) and replaced by
// its text; "%%" is "%".
std::string ExpandExpressionText(const std::string& text, TKernElement* element, TKernSubscriber* subscriber);
std::string WeekdayName(int32_t day);
std::string ShortWeekdayName(int32_t day);
std::string MonthName(int32_t month);
std::string KommMittelKindName(const std::string& code);
bool IsValidColorText(const std::string& text);
int32_t StrToColorSafe(const std::string& text);

// --- Values --------------------------------------------------------------
int32_t GetSafeInteger(TKernAttribute* attribute);
// An object carried in a variant of type unsigned 32-bit (a handle of its
// id, valid while its object space lives; afterwards it names nothing).
Variant ObjectToVariant(TKernObject* object);
TKernObject* VariantToObject(const Variant& value);
bool VariantIsObject(const Variant& value);
// Kinds: 1 previous month, 2 previous quarter, 3 previous half year, 4
// previous year; 0 answers false; other kinds answer true and set nothing.
bool GetPreviousPeriod(int32_t kind, TDateTime& from, TDateTime& to, TDateTime date);
void MarkLinkCurrent(TKernLink* link);
void SyncListOrder(TKernObjectList* source, TKernObjectList* target);
TKernValueTypeInfo* GetTypeInfoForClass(TKernClassRTInfo* cls, bool asList);
TKernClassRTInfo* GetClassOfTypeInfo(TKernValueTypeInfo* type);
TKernClassRTInfo* CommonBaseClass(TKernClassRTInfo* a, TKernClassRTInfo* b);
// The wait hooks of the desktop (nothing without them).
void SetWaitCursorHooks(std::function<void()> begin, std::function<void()> end);
void BeginWaitCursor();
void EndWaitCursor();

// --- The object space's database ----------------------------------------
// A pooled query of the object space's database, given back when the
// holder goes.
class IKernQuery;
class TSystemQuery {
public:
    TSystemQuery();
    ~TSystemQuery();
    TSystemQuery(const TSystemQuery&) = delete;
    TSystemQuery& operator=(const TSystemQuery&) = delete;
    IKernQuery* operator->() const { return query_; }
    // Runs a statement (Exec) or opens a query (Open) with the integer
    // parameter "id".
    void Exec(const std::string& sql, int32_t id);
    void Open(const std::string& sql, int32_t id);

private:
    void Prepare(const std::string& sql, int32_t id);
    IKernQuery* query_;
};

// A pooled table of the object space's database ("GetSystemTable: no
// DefaultKernSystem." without the object system, "GetSystemTable: no
// Default PMapper." without a database mapper) and its return.
class IKernTable;
IKernTable* GetSystemTable();
void ReleaseSystemTable(IKernTable* table);
// The first field of the first row of a query (empty without a row).
Variant ExecuteSqlScalar(const std::string& sql);
// "select count(*) from <table> where <whereText>" for a class with a table
// of its own; whereText is composed by the program itself.
int32_t CountObjects(TClass cls, const std::string& whereText);
// Deletes the rows whose kern_id is one of the ids, 200 ids per statement.
// The ids must be integers and the table a plain name: anything else is
// refused before a statement is built.
void DeleteByIds(const std::string& table, const std::vector<std::string>& ids);
// The same with the statements handed to run.
void DeleteByIds(const std::string& table, const std::vector<std::string>& ids,
                 const std::function<void(const std::string&)>& run);
void FetchIdsByCondition(const std::string& className, const std::string& where, const std::string& order,
                         TKernObjectList* idList);

// --- Objects and users by condition --------------------------------------
TKernObject* FindObjectByKernId(const std::string& text);
TKernObject* FindUserByAttribute(TClass cls, const std::string& attribute, const std::string& value);
// Exactly one active user of that login, else "user not found".
TProjektbearbeiter* FindActiveUserByLogin(const std::string& login);
void InitializePassword(const std::string& login, const std::string& password);

// --- Database version ----------------------------------------------------
int64_t GetDbVersionNumber();
std::string MapDbVersionText(const std::string& text);

// --- Users a user may record for -----------------------------------------
void GetUsersForCurrentUser(TProjektbearbeiter* user, TKernIndirectElement* result, TKernSubscriber* subscriber,
                            int32_t requestedEvent);

// --- Container paths -----------------------------------------------------
void ContainerToString(TProjektbearbeiter* user, TContainer* container, std::string& text);
TContainer* ContainerFromString(TProjektbearbeiter* user, const std::string& path);

// --- Environment ---------------------------------------------------------
std::string GetAppDataDir();
std::string GetCommonAppDataDir();
// "License"/"Language" of the ini file, else by the locale (LANG): "FR",
// "EN", "IT", "DD" for German of Germany, else "DE".
std::string GetLanguageCode();
// By the territory of the locale: "CH", "AT", "UK", "DE", else "AN".
std::string GetCountryCode();
int32_t FindParamIndex(const std::string& text);
std::string GetParam(int32_t index);
// The ini-style text of the program, the database section (never its user
// name, user id or password) and the loaded objects. dbSection empty: the
// current section. Secrets are masked: the arguments of "/setpassword" and
// the value of every key whose name says password, pwd, secret or token, in
// the sections and the command line, inside connection strings too.
void GetSystemInfoText(const std::string& dbSection, std::string& text);
void ListLoadedObjects(std::vector<std::string>& lines);
void RemoveListKey(std::vector<std::string>& list, const std::string& name);

}  // namespace kalmor
