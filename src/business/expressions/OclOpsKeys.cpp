// Key values, custom fields and tags of user entries in expressions.
//
// Every one of them reads under the logged-in user's read right: Keys and
// Tags through the read check of the member (a refusal raises "read-access
// check failed."), a custom field by its name on the entry (a refusal gives
// nil, or "###" as text). Reading a custom field never creates its value
// object: a field without one reads as unset.
#include <cmath>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/expressions/OclOpsSupport.h"
#include "business/common/glbProjekt.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/users/RightKinds.h"
#include "foundation/xonUtils.h"
#include "kern/KernAttributes.h"
#include "kern/KernStrings.h"
#include "kern/KernTypeInfo.h"
#include "platform/LocaleText.h"

namespace kalmor {

namespace {

using namespace oclops;

// The value of the first name=value item of Keys whose name is the key
// (ignoring case); empty when there is none, no object or no key name.
std::string KeyValue(const TKernOclSymbol& s, TKernOclNode* a0, TKernOclNode* a1, TKernSubscriber* subscriber) {
    auto* entry = ObjectOf<TUserEintrag>(s, a0);
    const std::string key = s.ElementAsString(a1);
    if (!entry || key.empty()) return std::string();
    TBAString* keys = entry->KeysMember();
    ReadCheck(keys);
    if (subscriber) keys->DefaultSubscribe(subscriber, RequestReevaluate);
    for (const std::string& item : KernCommaTextItems(keys->GetStringRepresentation(1))) {
        const size_t eq = item.find('=');
        const std::string name = eq == std::string::npos ? item : item.substr(0, eq);
        if (text::SameText(name, key)) return eq == std::string::npos ? std::string() : item.substr(eq + 1);
    }
    return std::string();
}

bool KeyAsBoolean(const std::string& value) {
    if (value.empty() || text::SameText(value, "FALSE")) return false;
    double number = 0;
    // A number is false when it is 0 at four decimals; one of at least 1 is
    // true without scaling it (which could overflow).
    if (TryStrToFloat(value, number)) return std::fabs(number) >= 1.0 || std::nearbyint(number * 10000.0) != 0.0;
    return true;
}

#define KALMOR_KEY_OPERATIONS(X) X(KeyBool) X(KeyInt) X(KeyCurr) X(KeyDate) X(KeyString)
KALMOR_KEY_OPERATIONS(KALMOR_OCL_OPERATION)

void TBOS_KeyBool::Init() {
    InitSymbol("keybool", {ModelClass(GetHelp(), "UserEintrag"), GetHelp()->StringType}, dmNone,
               GetHelp()->BooleanType, true);
}
KALMOR_OCL_EVALUATE(KeyBool) { GetHelp()->SetBooleanResult(result, KeyAsBoolean(KeyValue(*this, a0, a1, subscriber))); }

void TBOS_KeyInt::Init() {
    InitSymbol("keyint", {ModelClass(GetHelp(), "UserEintrag"), GetHelp()->StringType}, dmNone,
               GetHelp()->IntegerType, true);
}
KALMOR_OCL_EVALUATE(KeyInt) {
    int32_t value = 0;
    if (!TryStrToInt(KeyValue(*this, a0, a1, subscriber), value)) value = 0;
    GetHelp()->SetIntegerResult(result, value);
}

void TBOS_KeyCurr::Init() {
    InitSymbol("keycurr", {ModelClass(GetHelp(), "UserEintrag"), GetHelp()->StringType}, dmNone,
               GetHelp()->CurrencyType, true);
}
KALMOR_OCL_EVALUATE(KeyCurr) {
    Currency value{};
    if (!TryStrToCurr(KeyValue(*this, a0, a1, subscriber), value)) value = Currency{};
    GetHelp()->SetCurrencyResult(result, GetHelp()->CurrencyType, value.Scaled);
}

void TBOS_KeyDate::Init() {
    InitSymbol("keydate", {ModelClass(GetHelp(), "UserEintrag"), GetHelp()->StringType}, dmNone,
               GetHelp()->DateTimeType, true);
}
KALMOR_OCL_EVALUATE(KeyDate) {
    const std::string value = KeyValue(*this, a0, a1, subscriber);
    TDateTime date = 0;
    try {
        if (!value.empty()) date = ISO8601ToDateTime(value);
    } catch (const Exception&) {
        date = 0;
    }
    if (value.empty() || date == 0) SetNil(result);
    else GetHelp()->SetDateTimeResult(result, date);
}

void TBOS_KeyString::Init() {
    InitSymbol("keystring", {ModelClass(GetHelp(), "UserEintrag"), GetHelp()->StringType}, dmNone,
               GetHelp()->StringType, true);
}
KALMOR_OCL_EVALUATE(KeyString) { GetHelp()->SetStringResult(result, KeyValue(*this, a0, a1, subscriber)); }

// ------------------------------------------------------------ custom fields

// The entry and field name of a custom-field call; nullptr for a receiver
// that is no user entry or a name that is no text.
TUserEintrag* FieldCall(const TKernOclSymbol& s, TKernOclNode* a0, TKernOclNode* a1, std::string& name) {
    auto* entry = ObjectOf<TUserEintrag>(s, a0);
    if (!entry || !IsString(a1)) return nullptr;
    name = s.ElementAsString(a1);
    return entry;
}

// The value member of the field as a reference when it is of the declared
// result type; nil otherwise, also when the user may not read the field or
// the entry has no value object for it.
void ReferenceField(const TKernOclSymbol& s, TKernOclNode* a0, TKernOclNode* a1, TKernOclNode* result,
                    TKernSubscriber* subscriber) {
    SetNil(result);
    std::string name;
    TUserEintrag* entry = FieldCall(s, a0, a1, name);
    if (!entry) return;
    if (entry->CheckRight(glbProjekt::Session(), kRightRead, name, subscriber) && entry->FindZusatzfeldKlasse(name)) {
        if (TZusatzfeld* value = entry->FindZusatzfeld(name)) {
            TKernMember* member = value->GetMember(subscriber, RequestReevaluate);
            TKernMetaElement* type = member ? member->GetKernType() : nullptr;
            if (type && type->ConformsTo(s.GetResultType())) result->SetReferenceValue(member);
        }
    }
    entry->SubscribeToZusatzfeld(name, subscriber, RequestReevaluate);
}

#define KALMOR_FIELD_OPERATIONS(X)                                                                        \
    X(Zusatzfeld) X(ZusatzfeldBool) X(ZusatzfeldInt) X(ZusatzfeldCurr) X(ZusatzfeldDate) X(ZusatzfeldBlob) \
    X(ZusatzfeldObj) X(ZusatzfeldAsString) X(HasTag)
KALMOR_FIELD_OPERATIONS(KALMOR_OCL_OPERATION)

#define KALMOR_FIELD_OPERATION_BODY(Class, Name, ResultType)                                              \
    void TBOS_##Class::Init() {                                                                           \
        InitSymbol(Name, {ModelClass(GetHelp(), "UserEintrag"), GetHelp()->StringType}, dmNone, ResultType, true); \
    }                                                                                                     \
    KALMOR_OCL_EVALUATE(Class) { ReferenceField(*this, a0, a1, result, subscriber); }

KALMOR_FIELD_OPERATION_BODY(Zusatzfeld, "zusatzfeld", GetHelp()->StringType)
KALMOR_FIELD_OPERATION_BODY(ZusatzfeldBool, "zusatzfeldbool", GetHelp()->BooleanType)
KALMOR_FIELD_OPERATION_BODY(ZusatzfeldInt, "zusatzfeldint", GetHelp()->IntegerType)
KALMOR_FIELD_OPERATION_BODY(ZusatzfeldCurr, "zusatzfeldcurr", GetHelp()->CurrencyType)
KALMOR_FIELD_OPERATION_BODY(ZusatzfeldDate, "zusatzfelddate", GetHelp()->DateTimeType)
KALMOR_FIELD_OPERATION_BODY(ZusatzfeldBlob, "zusatzfeldblob", NamedAttributeType(GetHelp(), "Blob"))
KALMOR_FIELD_OPERATION_BODY(ZusatzfeldObj, "zusatzfeldobj", ModelClass(GetHelp(), "BusinessClassesRoot"))

void TBOS_ZusatzfeldAsString::Init() {
    InitSymbol("zusatzfeldasstring", {ModelClass(GetHelp(), "UserEintrag"), GetHelp()->StringType}, dmNone,
               GetHelp()->StringType, true);
}
KALMOR_OCL_EVALUATE(ZusatzfeldAsString) {
    SetNil(result);
    std::string name;
    TUserEintrag* entry = FieldCall(*this, a0, a1, name);
    if (!entry) return;
    GetHelp()->SetStringResult(result, entry->GetZusatzfeld(name, true).AsString());
    entry->SubscribeToZusatzfeld(name, subscriber, RequestReevaluate);
}

void TBOS_HasTag::Init() {
    InitSymbol("hastag", {ModelClass(GetHelp(), "UserEintrag"), GetHelp()->StringType}, dmNone,
               GetHelp()->BooleanType, true);
}
KALMOR_OCL_EVALUATE(HasTag) {
    auto* entry = ObjectOf<TUserEintrag>(*this, a0);
    if (!entry || !IsString(a1)) return SetNil(result);
    TBAString* tags = entry->TagsMember();
    if (subscriber) tags->DefaultSubscribe(subscriber, RequestReevaluate);
    ReadCheck(tags);
    const std::string tag = ElementAsString(a1);
    bool found = false;
    for (const std::string& item : KernCommaTextItems(tags->GetStringRepresentation(1)))
        if (text::SameText(item, tag)) found = true;
    GetHelp()->SetBooleanResult(result, found);
}

}  // namespace

void oclops::AddKeyOperations(Table& table) {
    table["keybool"] = Make<TBOS_KeyBool>;
    table["keyint"] = Make<TBOS_KeyInt>;
    table["keycurr"] = Make<TBOS_KeyCurr>;
    table["keydate"] = Make<TBOS_KeyDate>;
    table["keystring"] = Make<TBOS_KeyString>;
    table["zusatzfeld"] = Make<TBOS_Zusatzfeld>;
    table["zusatzfeldbool"] = Make<TBOS_ZusatzfeldBool>;
    table["zusatzfeldint"] = Make<TBOS_ZusatzfeldInt>;
    table["zusatzfeldcurr"] = Make<TBOS_ZusatzfeldCurr>;
    table["zusatzfelddate"] = Make<TBOS_ZusatzfeldDate>;
    table["zusatzfeldblob"] = Make<TBOS_ZusatzfeldBlob>;
    table["zusatzfeldobj"] = Make<TBOS_ZusatzfeldObj>;
    table["zusatzfeldasstring"] = Make<TBOS_ZusatzfeldAsString>;
    table["hastag"] = Make<TBOS_HasTag>;
}

}  // namespace kalmor
