// Lists and conversions in expressions: the receiver as a list, lists as
// texts and back, sorting by several keys, the values of a value set,
// numbers and dates, object ids, minutes as texts, string representations,
// texts by language, date pictures and replacing in texts.
#include <cmath>
#include <cstdlib>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/expressions/OclOpsSupport.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/SettingsByName.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernMLString.h"
#include "kern/KernObject.h"
#include "kern/KernPersistenceMapper.h"
#include "kern/KernSortedList.h"
#include "kern/KernStrings.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "kern/KernValueSet.h"
#include "kern/xonSortComparer.h"
#include "ocl/KernOclValues.h"
#include "persistence/sql/SqlRegex.h"
#include "platform/LocaleText.h"
#include "platform/RuntimeErrors.h"

namespace kalmor {

namespace {

using namespace oclops;

// Implements the list, conversion and text operations that expressions call by name. For each
// operation, Init declares the name with its argument and result types, and the evaluation reads
// the argument nodes a0 to a2 and stores its answer in result. AddListOperations at the end enters
// a factory for each one in the table under the same name. The operations keep no state of their
// own. They differ in how they treat an unusable argument: some answer nil, others an empty text,
// an empty list, 0 or -1.
TKernOclValueAccess& Values() { return OclValues("the program operations"); }

// The receiver's minutes truncated to whole minutes; false when the
// receiver is not a number. Not a number raises EInvalidOp, a value whose
// whole minutes do not fit 64 bits ERangeError.
bool TruncatedMinutes(TKernOclNode* node, int64_t& minutes) {
    // The cast gives null both for a missing value and for one of another type, so callers cannot
    // tell the two apart and answer nil for both.
    auto* number = dynamic_cast<TBANumeric*>(ValueOf(node));
    if (!number) return false;
    // A null number counts as 0 minutes. Truncation goes toward zero, so 90.7 becomes 90 and -90.7
    // becomes -90.
    const double whole = number->IsNull() ? 0.0 : std::trunc(number->GetAsFloat());
    if (std::isnan(whole)) throw EInvalidOp();
    // Infinities end here too. The upper limit is 2^63, which a double holds exactly while the
    // largest int64_t it does not, hence the strict comparison. The lower limit is strict as well,
    // so the result can always be negated without overflow.
    if (!(whole > -9223372036854775808.0 && whole < 9223372036854775808.0)) throw ERangeError();
    minutes = static_cast<int64_t>(whole);
    return true;
}

// One list of names drives the declarations. A new operation needs its name here, an Init, an
// evaluation and a line in AddListOperations.
#define KALMOR_LIST_OPERATIONS(X)                                                                         \
    X(List) X(ListToString) X(StringToList) X(OrderMulti) X(ValuesetValues) X(DateToFloat) X(FloatToDate) \
    X(StringToFloat) X(AsHMString) X(AsMinuteString) X(AsTimeString) X(StringRepresentation)              \
    X(AsStringByLanguage) X(FormatDateTime) X(ReplaceString) X(ReplaceRegex)
// KernId is declared separately with the impure macro, because evaluating it can reserve an id for
// the object.
KALMOR_LIST_OPERATIONS(KALMOR_OCL_OPERATION)
KALMOR_OCL_IMPURE_OPERATION(KernId)

// ------------------------------------------------------------------ lists

void TBOS_List::Init() {
    // No fixed result type is given: dmArg1 and a null type stand where most operations here pass
    // dmNone and a type. orderMulti does the same.
    InitSymbol("list", {ModelClass(GetHelp(), "BusinessClassesRoot")}, dmArg1, nullptr, true);
}
KALMOR_OCL_EVALUATE(List) {
    TKernElement* value = ValueOf(a0);
    // A value the argument node owns is handed on together with its ownership; a value owned
    // elsewhere is only referenced. A missing value becomes a null reference.
    if (value && a0->GetOwnsValue()) a0->HandValueTo(result);
    else result->SetReferenceValue(value);
}

void TBOS_ListToString::Init() {
    InitSymbol("listToString", {GetHelp()->UntypedListType, GetHelp()->StringType}, dmNone, GetHelp()->StringType,
               true);
}
KALMOR_OCL_EVALUATE(ListToString) {
    TKernElement* list = ValueOf(a0);
    // A missing value or one that is not a list gives an empty text, not nil.
    if (!list || !Values().IsList(list)) {
        GetHelp()->SetStringResult(result, std::string());
        return;
    }
    // Without a usable separator the items are joined directly.
    const std::string separator = IsString(a1) ? ElementAsString(a1) : std::string();
    const int32_t n = Values().ListCount(list);
    // Asks for the whole index range in one call before the loop reads single items. The test for
    // n > 0 keeps an empty list from asking for 0 to -1.
    if (auto* kernList = dynamic_cast<TKernList*>(list); kernList && n > 0) kernList->EnsureRange(0, n - 1);
    std::string text;
    for (int32_t i = 0; i < n; ++i) {
        auto* e = dynamic_cast<TKernDirectElement*>(Values().ListGet(list, i));
        // The separator depends on the position alone, so an element without a text still keeps
        // its place: a, such an element and c joined with ; give a;;c.
        if (i > 0) text += separator;
        if (e) text += e->GetStringRepresentation(1);
    }
    GetHelp()->SetStringResult(result, text);
}

void TBOS_StringToList::Init() {
    InitSymbol("stringToList", {GetHelp()->StringType}, dmNone, GetHelp()->StringListType, true);
}
KALMOR_OCL_EVALUATE(StringToList) {
    TKernElement* list = Values().NewList(GetHelp()->StringListType);
    // The result becomes the owner before the list is filled, so an exception in the loop does not
    // leak it. The local pointer is used only for adding.
    result->SetOwnedValue(list);
    for (const std::string& item : KernCommaTextItems(ElementAsString(a0))) {
        // The attribute is freed at the end of each pass, so the list must not depend on the
        // pointer passed to ListAdd.
        std::unique_ptr<TKernElement> text(Values().NewAttribute(GetHelp()->StringType));
        Values().SetAttributeValue(text.get(), Variant(item));
        Values().ListAdd(list, text.get());
    }
}

void TBOS_OrderMulti::Init() {
    InitSymbol("orderMulti", {GetHelp()->UntypedListType, GetHelp()->StringType}, dmArg1, nullptr, true);
}
KALMOR_OCL_EVALUATE(OrderMulti) {
    // Null for a missing argument and for a value that is not a TKernList; both end in an empty
    // list.
    auto* source = dynamic_cast<TKernList*>(ValueOf(a0));
    // The new list takes its type from the result node, since Init names no fixed type.
    TKernElement* list = Values().NewList(dynamic_cast<TKernValueTypeInfo*>(result->GetKernType()));
    result->SetOwnedValue(list);
    if (!source) return;
    // Starting with one empty key means there is always at least one: a;b gives two keys, an empty
    // text gives one empty key, and a; gives a followed by an empty key.
    std::vector<std::string> keys(1);
    for (char c : ElementAsString(a1)) {
        if (c == ';') keys.emplace_back();
        else keys.back() += c;
    }
    TKernSortedList sorted(source);
    // The comparer has to be in place before Sort. The order of the keys in the text is the order
    // in which the comparer receives them.
    sorted.SetComparer(std::make_unique<TxonSortComparer>(keys));
    sorted.Sort();
    for (TKernElement* e : sorted.Elements()) Values().ListAdd(list, e);
}

void TBOS_ValuesetValues::Init() {
    InitSymbol("valuesetValues", {NamedAttributeType(GetHelp(), "ValueSet")}, dmNone, GetHelp()->StringListType,
               true);
}
KALMOR_OCL_EVALUATE(ValuesetValues) {
    TKernElement* list = Values().NewList(GetHelp()->StringListType);
    result->SetOwnedValue(list);
    auto* valueSet = dynamic_cast<TBAValueSet*>(ValueOf(a0));
    // A missing argument or a value set without a value list leaves the empty list already stored
    // in the result.
    TBAValueSetValueList* values = valueSet ? valueSet->GetValues() : nullptr;
    if (!values) return;
    for (const std::string& item : values->ToStrings(1)) {
        std::unique_ptr<TKernElement> text(Values().NewAttribute(GetHelp()->StringType));
        Values().SetAttributeValue(text.get(), Variant(item));
        Values().ListAdd(list, text.get());
    }
}

// ------------------------------------------------------------ conversions

void TBOS_DateToFloat::Init() {
    InitSymbol("dateToFloat", {GetHelp()->DateTimeType}, dmNone, GetHelp()->NumericType, true);
}
KALMOR_OCL_EVALUATE(DateToFloat) {
    auto* date = dynamic_cast<TBADateTime*>(ValueOf(a0));
    if (!date) return SetNil(result);
    GetHelp()->SetFloatResult(result, date->GetAsDateTime());
}

void TBOS_FloatToDate::Init() {
    InitSymbol("floatToDate", {GetHelp()->NumericType}, dmNone, GetHelp()->DateTimeType, true);
}
KALMOR_OCL_EVALUATE(FloatToDate) {
    auto* number = dynamic_cast<TBANumeric*>(ValueOf(a0));
    if (!number) return SetNil(result);
    // A null number goes through EnsureNotNull before it is read, whereas the minute operations
    // take null as 0.
    number->EnsureNotNull();
    GetHelp()->SetDateTimeResult(result, number->GetAsFloat());
}

void TBOS_StringToFloat::Init() {
    InitSymbol("stringToFloat", {GetHelp()->StringType}, dmNone, GetHelp()->NumericType, true);
}
KALMOR_OCL_EVALUATE(StringToFloat) {
    double value = 0;
    // Text that cannot be read as a number gives 0, not nil. The assignment also discards whatever
    // a failed conversion may have left in value.
    if (!IsString(a0) || !TryStrToFloat(ElementAsString(a0), value)) value = 0;
    GetHelp()->SetFloatResult(result, value);
}

void TBOS_KernId::Init() {
    InitSymbol("kernId", {ModelClass(GetHelp(), "BusinessClassesRoot")}, dmNone, GetHelp()->IntegerType, true);
}
KALMOR_OCL_EVALUATE(KernId) {
    auto* object = ObjectOf<TKernObject>(*this, a0);
    auto* id = object ? dynamic_cast<TKernPersistentObjectId*>(object->GetId()) : nullptr;
    // -1 stands for no object and for an id that is not a TKernPersistentObjectId.
    if (!id) return GetHelp()->SetIntegerResult(result, -1);
    // An object without a database id gets one reserved here, so reading kernId changes the
    // object's id. The mapper is told of the new object first, and the number is read only after
    // the reservation.
    if (!id->HasDbValue()) {
        object->GetKernSystem()->GetPersistenceMapper()->AnnounceNewObject();
        id->ReserveId();
    }
    GetHelp()->SetIntegerResult(result, id->AsInteger());
}

void TBOS_AsHMString::Init() {
    InitSymbol("asHMString", {GetHelp()->NumericType}, dmNone, GetHelp()->StringType, true);
}
KALMOR_OCL_EVALUATE(AsHMString) {
    int64_t minutes = 0;
    if (!TruncatedMinutes(a0, minutes)) return SetNil(result);
    // The sign is split off because % keeps it: -90 % 60 is -30. With the magnitude, -90 gives
    // -1:30 and -5 gives -0:05, where the hours alone would lose the minus.
    const int64_t magnitude = std::llabs(minutes);
    GetHelp()->SetStringResult(result, Format("%s%d:%2.2d", {minutes < 0 ? "-" : "", magnitude / 60, magnitude % 60}));
}

void TBOS_AsMinuteString::Init() {
    InitSymbol("asminutestring", {GetHelp()->NumericType}, dmNone, GetHelp()->StringType, true);
}
KALMOR_OCL_EVALUATE(AsMinuteString) {
    int64_t minutes = 0;
    if (!TruncatedMinutes(a0, minutes)) return SetNil(result);
    // The value read is dropped. The call is made to register the subscriber on the property, so
    // that a change asks for a new evaluation.
    if (subscriber) GetIntegerProperty("AnzeigeMinuten", subscriber, RequestReevaluate);
    GetHelp()->SetStringResult(result, FormatMinutes(1, static_cast<double>(minutes)));
}

void TBOS_AsTimeString::Init() {
    InitSymbol("asTimeString", {GetHelp()->NumericType}, dmNone, GetHelp()->StringType, true);
}
KALMOR_OCL_EVALUATE(AsTimeString) {
    int64_t minutes = 0;
    if (!TruncatedMinutes(a0, minutes)) return SetNil(result);
    // Negative minutes give an empty text. Hours are padded to two digits and do not wrap at a
    // day: 65 gives 01:05 and 1500 gives 25:00.
    GetHelp()->SetStringResult(result, minutes < 0 ? std::string() : Format("%2.2d:%2.2d", {minutes / 60, minutes % 60}));
}

void TBOS_StringRepresentation::Init() {
    InitSymbol("stringRepresentation", {nullptr, GetHelp()->IntegerType}, dmNone, GetHelp()->StringType, true);
}
KALMOR_OCL_EVALUATE(StringRepresentation) {
    auto* value = dynamic_cast<TKernDirectElement*>(ValueOf(a0));
    // Representation 1 is used when the second argument is not an integer.
    const int32_t representation = IsInteger(a1) ? ArgAsInteger(a1) : 1;
    if (!value) return GetHelp()->SetStringResult(result, std::string());
    // Subscribes to the same representation that is read below, so the subscription and the text
    // must keep using one number.
    if (subscriber) value->SubscribeToStringRepresentation(representation, subscriber, RequestReevaluate);
    GetHelp()->SetStringResult(result, value->GetStringRepresentation(representation));
}

void TBOS_AsStringByLanguage::Init() {
    InitSymbol("asStringByLanguage", {NamedAttributeType(GetHelp(), "MLString"), GetHelp()->StringType}, dmNone,
               GetHelp()->StringType, true);
}
KALMOR_OCL_EVALUATE(AsStringByLanguage) {
    auto* text = dynamic_cast<TBAMLString*>(ValueOf(a0));
    if (!text) return SetNil(result);
    SubscribeArgument(a1, subscriber);
    std::string language = ElementAsString(a1);
    // An empty language means the current one. A text without an owning object passes a null
    // system to the lookup.
    if (language.empty()) {
        TKernObject* owner = text->GetOwningObject();
        language = CurrentLanguageAttribute(owner ? owner->GetKernSystem() : nullptr)->GetStringRepresentation(1);
    }
    // The result refers to the element the text returns and does not own it.
    result->SetReferenceValue(text->GetStringByLanguage(language));
}

void TBOS_FormatDateTime::Init() {
    InitSymbol("formatdatetime", {GetHelp()->DateTimeType, GetHelp()->StringType}, dmNone, GetHelp()->StringType,
               true);
}
KALMOR_OCL_EVALUATE(FormatDateTime) {
    auto* date = dynamic_cast<TBADateTime*>(ValueOf(a0));
    // A missing date, a null date or a picture that is not a text gives an empty text rather than
    // nil.
    if (!date || date->IsNull() || !IsString(a1)) return GetHelp()->SetStringResult(result, std::string());
    GetHelp()->SetStringResult(result, kalmor::FormatDateTime(ElementAsString(a1), date->GetAsDateTime()));
}

void TBOS_ReplaceString::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("replaceString", {h.StringType, h.StringType, h.StringType}, dmNone, h.StringType, true);
}
KALMOR_OCL_EVALUATE(ReplaceString) {
    if (!IsString(a0) || !IsString(a1) || !IsString(a2)) return SetNil(result);
    const std::string text = ElementAsString(a0), search = ElementAsString(a1), replacement = ElementAsString(a2);
    // An empty search text would be found at the same position again and again without from
    // advancing, so the loop below would never end.
    if (search.empty()) return GetHelp()->SetStringResult(result, text);
    std::string replaced;
    size_t from = 0;
    // The search goes on behind the match in the original text, so inserted text is not searched
    // again: replacing aa by b in aaa gives ba, and replacing a by aa still ends.
    for (size_t at = text.find(search); at != std::string::npos; at = text.find(search, from)) {
        replaced.append(text, from, at - from).append(replacement);
        from = at + search.size();
    }
    // Adds the rest after the last match, which is the whole text when nothing was found.
    replaced.append(text, from, std::string::npos);
    GetHelp()->SetStringResult(result, replaced);
}

// The replacement with $0 … $99 and ${n} expanded to the match and its
// groups; $$ is one $.
std::string Expand(const std::string& replacement, std::string_view subject, const TSqlRegexMatch& match) {
    std::string out;
    for (size_t i = 0; i < replacement.size(); ++i) {
        const char c = replacement[i];
        // A $ as the last character has nothing to refer to and stays as it is.
        if (c != '$' || i + 1 == replacement.size()) {
            out += c;
            continue;
        }
        const char next = replacement[i + 1];
        if (next == '$') {
            out += '$';
            ++i;
            continue;
        }
        size_t j = i + 1;
        const bool braced = next == '{';
        if (braced) ++j;
        size_t group = 0, digits = 0;
        // At most two digits are read, so $123 means group 12 followed by the character 3.
        while (j < replacement.size() && std::isdigit(static_cast<unsigned char>(replacement[j])) && digits < 2) {
            group = group * 10 + static_cast<size_t>(replacement[j] - '0');
            ++j;
            ++digits;
        }
        // Not a complete reference, as in $x, ${1 or ${123}. Only the $ is written here, and the
        // following characters are copied by later passes.
        if (digits == 0 || (braced && (j == replacement.size() || replacement[j] != '}'))) {
            out += c;
            continue;
        }
        if (braced) ++j;
        // A number beyond the match's groups expands to nothing, but the reference is still
        // consumed.
        if (group < match.Groups.size()) out += match.Group(subject, group);
        // The loop adds one itself, so i stops on the last character of the reference: for ${1} at
        // 0, j is 4 and i becomes 3.
        i = j - 1;
    }
    return out;
}

void TBOS_ReplaceRegex::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("replaceRegex", {h.StringType, h.StringType, h.StringType}, dmNone, h.StringType, true);
}
KALMOR_OCL_EVALUATE(ReplaceRegex) {
    if (!IsString(a0) || !IsString(a1) || !IsString(a2)) return SetNil(result);
    const std::string replacement = ElementAsString(a2);
    // The pattern is compiled with the bounded work option, as both the pattern and the text come
    // from the expression.
    const TSqlRegex pattern(ElementAsString(a1), TSqlRegex::kBoundedWork);
    // Each match is replaced by its own expansion, so $ is special here, unlike in replaceString.
    // With groups a and b, $2-$1 gives b-a.
    GetHelp()->SetStringResult(result, pattern.ReplaceAll(ElementAsString(a0), [&](std::string_view subject,
                                                                                 const TSqlRegexMatch& match) {
        return Expand(replacement, subject, match);
    }));
}

}  // namespace

// The keys repeat the names given to InitSymbol, including the all lower case asminutestring and
// formatdatetime; a rename has to change both places.
void oclops::AddListOperations(Table& table) {
    table["list"] = Make<TBOS_List>;
    table["listToString"] = Make<TBOS_ListToString>;
    table["stringToList"] = Make<TBOS_StringToList>;
    table["orderMulti"] = Make<TBOS_OrderMulti>;
    table["valuesetValues"] = Make<TBOS_ValuesetValues>;
    table["dateToFloat"] = Make<TBOS_DateToFloat>;
    table["floatToDate"] = Make<TBOS_FloatToDate>;
    table["stringToFloat"] = Make<TBOS_StringToFloat>;
    table["kernId"] = Make<TBOS_KernId>;
    table["asHMString"] = Make<TBOS_AsHMString>;
    table["asminutestring"] = Make<TBOS_AsMinuteString>;
    table["asTimeString"] = Make<TBOS_AsTimeString>;
    table["stringRepresentation"] = Make<TBOS_StringRepresentation>;
    table["asStringByLanguage"] = Make<TBOS_AsStringByLanguage>;
    table["formatdatetime"] = Make<TBOS_FormatDateTime>;
    table["replaceString"] = Make<TBOS_ReplaceString>;
    table["replaceRegex"] = Make<TBOS_ReplaceRegex>;
}

}  // namespace kalmor
