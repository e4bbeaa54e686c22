/*
 * Adapts the framework's text, currency, blob, date and object list attributes, largely by
 * overriding the string representation calls and leaving the rest to the base class.
 * Representation 1 is where most of the special handling hooks in: the length check, the removal
 * of thousand separators, empty text as null. The class list differs in that its content is a
 * vector of class infos; its text is built from the vector when asked for, and parsed back into
 * class infos when set. StartXonAttributes makes the types known to the registries, and
 * StopXonAttributes takes the member type names out again.
 */
#include "kern/xonAttributes.h"

#include <algorithm>

#include "base/Text.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernRegistries.h"
#include "kern/KernStrings.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "platform/FormatSettings.h"
#include "platform/LocaleText.h"

namespace kalmor {

// ======================= TxonString =======================

std::string TxonString::ShownText(const std::string& stored) const { return text::Trim(stored); }

// The check runs before the base class is called, so a refused text is not handed on for storing.
// It measures the value as passed in, blanks at the ends included. Representations other than 1 go
// straight to the base class.
void TxonString::SetStringRepresentation(int representation, const std::string& value) {
    if (representation == 1) {
        auto* info = dynamic_cast<TKernAttributeRTInfo*>(GetKernMemberRTInfo());
        // Without run-time info there is no length to compare with. A text exactly at the limit
        // passes: with a length of 10, 10 is accepted and 11 throws.
        if (info && GetPersistent() && static_cast<int64_t>(text::Length(value)) > info->GetLength())
            throw Exception(Format("Attribute %s: Wert ist zu lang.", {info->GetExpressionName()}));
    }
    TBAString::SetStringRepresentation(representation, value);
}

// Handles just the default comparison with another text attribute; other kinds and other partners
// are left to the base class.
int TxonString::CompareToAs(TKernCompareType kind, TKernElement* other) {
    auto* o = dynamic_cast<TBAString*>(other);
    if (kind != ctDefault || !o) return TBAString::CompareToAs(kind, other);
    // Nulls are settled first, so a null attribute is not mistaken for one that holds an empty
    // text.
    if (EitherIsNull(this, o)) return CompareNull(o);
    int result = 0;
    KernCompareTexts(kind, GetStringRepresentation(1), o->GetStringRepresentation(1), true, result);
    return result;
}

// ======================= TxonCurrency =======================

Currency TxonCurrency::GetAsCurrency() {
    if (IsNull()) return Currency{0};
    return StoredValue();
}

// A null amount gives an empty text here, although GetAsCurrency reports 0 for it, so a display
// can tell "no amount" from zero.
std::string TxonCurrency::GetStringRepresentation(int representation) {
    if (representation != 1) return TBACurrency::GetStringRepresentation(representation);
    if (IsNull()) return {};
    return CurrToStrNumber(StoredValue(), FormatSettings().CurrencyDecimals);
}

void TxonCurrency::SetStringRepresentation(int representation, const std::string& value) {
    if (representation != 1) return TBACurrency::SetStringRepresentation(representation, value);
    // The text shown by representation 1 can contain grouping, so the separators are taken out
    // before the base class reads the number. With ' as separator, 1'234.50 is passed on as
    // 1234.50.
    TBACurrency::SetStringRepresentation(representation, RemoveThousandSeparators(value));
}

// ======================= TBAxonBlob =======================

TBAxonBlob::TBAxonBlob(TKernElement* owningElement) : TBABlob(owningElement) { SetNullFlag(true); }
// Unlike the constructor above, this one leaves the null flag as the base class sets it for a
// member of an object.
TBAxonBlob::TBAxonBlob(TKernElement* owningElement, TKernMemberRTInfo* memberInfo)
    : TBABlob(owningElement, memberInfo) {}

std::string TBAxonBlob::GetStringRepresentation(int representation) {
    if ((representation == 1 || representation == 2) && IsNull()) return {};
    return TBABlob::GetStringRepresentation(representation);
}

void TBAxonBlob::SetStringRepresentation(int representation, const std::string& value) {
    // Empty text means null just for representation 1; an empty value in another representation is
    // passed to the base class.
    if (representation == 1 && value.empty()) {
        SetToNull();
        return;
    }
    TBABlob::SetStringRepresentation(representation, value);
}

int TBAxonBlob::CompareToAs(TKernCompareType kind, TKernElement* other) {
    auto* o = dynamic_cast<TKernAttribute*>(other);
    // CompareTypeError must not return here, because o can be nullptr and is used below. Kinds
    // that are not text comparisons are refused, since the two contents are compared as text.
    if (!o || !KernIsTextCompareType(kind)) CompareTypeError(kind);
    if (EitherIsNull(this, o)) return CompareNull(o);
    int result = 0;
    KernCompareTexts(kind, GetStringRepresentation(1), o->GetStringRepresentation(1), true, result);
    return result;
}

// ======================= TxonYearMonth =======================

std::string TxonYearMonth::GetStringRepresentation(int representation) {
    if (representation == 1) return FormatDateTime("mm/yyyy", GetAsDateTime());
    if (representation == 2) return FormatDateTime("yyyymm", GetAsDateTime());
    return {};
}

void TxonYearMonth::SetStringRepresentation(int, const std::string& value) {
    // A month has no day, so the first is put in front to give the base class a full date. With
    // "." as date separator, "03.2024" becomes "1.03.2024". This relies on a date format that
    // starts with the day.
    TBADateTime::SetStringRepresentation(1, "1" + FormatSettings().DateSeparator + value);
}

// ======================= TBATypeList =======================


std::string TBATypeList::ListText() const {
    // Names are joined in list order without blanks or quoting, for example "A,B".
    // SetStringRepresentation compares its input with exactly this text to detect an unchanged
    // value.
    std::string out;
    for (size_t i = 0; i < classes_.size(); ++i) {
        if (i) out += ',';
        out += classes_[i]->GetExpressionName();
    }
    return out;
}

int TBATypeList::Count() {
    BringUpToDate();
    return static_cast<int>(classes_.size());
}

TKernClassRTInfo* TBATypeList::Items(int index) {
    // Bringing the list up to date comes before the range check, because it may change how many
    // classes there are.
    BringUpToDate();
    if (index < 0 || index >= static_cast<int>(classes_.size())) return nullptr;
    return classes_[static_cast<size_t>(index)];
}

std::string TBATypeList::ClassNames(int index) {
    TKernClassRTInfo* c = Items(index);
    return c ? c->GetExpressionName() : std::string();
}

void TBATypeList::Clear() {
    BringUpToDate();
    classes_.clear();
    SetToNull();
}

void TBATypeList::Add(TKernClassRTInfo* classInfo) {
    BringUpToDate();
    if (!GetMutable()) ChangeImmutableError(classInfo ? classInfo->GetExpressionName() : std::string());
    // A class already listed is not added twice, and nullptr adds nothing. In both cases the list
    // still becomes non-null below.
    if (classInfo && std::find(classes_.begin(), classes_.end(), classInfo) == classes_.end())
        classes_.push_back(classInfo);
    SetToNonNull();
}

void TBATypeList::Remove(TKernClassRTInfo* classInfo) {
    BringUpToDate();
    if (!GetMutable()) ChangeImmutableError(ListText());
    auto it = std::find(classes_.begin(), classes_.end(), classInfo);
    if (it != classes_.end()) classes_.erase(it);
    // Taking out the last class makes the list null rather than empty. A class that is not listed
    // is ignored.
    if (classes_.empty()) SetToNull();
    else SetToNonNull();
}

// Tests for the very class. With only a base class listed, Includes is false for its subclass
// while Accepts is true.
bool TBATypeList::Includes(TKernClassRTInfo* classInfo) {
    BringUpToDate();
    return classInfo && std::find(classes_.begin(), classes_.end(), classInfo) != classes_.end();
}

bool TBATypeList::Accepts(TKernClassRTInfo* classInfo) {
    BringUpToDate();
    if (!classInfo) return false;
    for (TKernClassRTInfo* c : classes_)
        if (classInfo->ConformsTo(c)) return true;
    return false;
}

// The name is resolved in the default system's type information; an unknown name gives false.
bool TBATypeList::AcceptsName(const std::string& expressionName) {
    TKernClassTypeInfo* type =
        TKernSystem::DefaultSystem()->GetSystemTypeInfo()->GetClassTypeInfoByExpressionName(expressionName);
    return type && Accepts(type->GetClassRTInfo());
}

// The reverse direction of Accepts: with a subclass listed, asking for its base class gives true,
// and asking for a further subclass of the listed one gives false.
bool TBATypeList::IncludesDescendantOf(TKernClassRTInfo* classInfo) {
    BringUpToDate();
    if (!classInfo) return false;
    for (TKernClassRTInfo* c : classes_)
        if (c->ConformsTo(classInfo)) return true;
    return false;
}

// Folds the list into one candidate that the classes seen so far conform to. If X and Y both
// inherit from Base, the candidate starts as X; Y does not conform to it, nor X to Y, so the climb
// moves from X to Base, which Y conforms to.
TKernClassRTInfo* TBATypeList::CommonSuperClass() {
    BringUpToDate();
    if (classes_.empty()) return nullptr;
    TKernClassRTInfo* candidate = classes_.front();
    for (size_t i = 1; i < classes_.size(); ++i) {
        TKernClassRTInfo* c = classes_[i];
        if (c->ConformsTo(candidate)) continue;
        // When the next class is itself an ancestor of the candidate, it is the answer for both,
        // and no climb is needed.
        if (candidate->ConformsTo(c)) {
            candidate = c;
            continue;
        }
        while (candidate && !c->ConformsTo(candidate)) candidate = candidate->GetSuperClass();
    }
    return candidate;
}

std::string TBATypeList::GetAsString() {
    // This is the difference from representation 1, which returns an empty text for a null list.
    EnsureNotNull();
    return ListText();
}

void TBATypeList::SetAsString(const std::string& value) { SetStringRepresentation(1, value); }

std::string TBATypeList::GetStringRepresentation(int representation) {
    if (representation != 1) return TBAString::GetStringRepresentation(representation);
    if (IsNull()) return {};
    return ListText();
}

void TBATypeList::SetStringRepresentation(int representation, const std::string& value) {
    if (representation != 1) return TBAString::SetStringRepresentation(representation, value);
    if (!GetMutable()) ChangeImmutableError(value);
    // An unchanged text ends here without touching the list. The null flag is tested too, because
    // a null list and an empty one can have the same text: setting "" on a null list must go on
    // and make it non-null.
    if (!NullFlag() && ListText() == value) return;
    TKernSystemTypeInfo* types = TKernSystem::DefaultSystem()->GetSystemTypeInfo();
    std::vector<TKernClassRTInfo*> found;
    // Names that resolve to no class are dropped, and repeated ones are kept once at their first
    // position: "A,B,A" gives A and B.
    for (const std::string& name : KernCommaTextItems(value)) {
        TKernClassTypeInfo* type = types->GetClassTypeInfoByExpressionName(name);
        if (type && std::find(found.begin(), found.end(), type->GetClassRTInfo()) == found.end())
            found.push_back(type->GetClassRTInfo());
    }
    // The new classes are collected aside and replace the old ones in one step. The list becomes
    // non-null even if no name was found.
    classes_ = std::move(found);
    SetToNonNull();
}

// Copies by way of the text, so a plain text attribute holding class names is a valid source as
// well. AssignError must not return, since s is used right after it.
void TBATypeList::Assign(TKernElement* source) {
    auto* s = dynamic_cast<TBAString*>(source);
    if (!s) AssignError(source);
    if (s->IsNull()) SetToNull();
    else SetStringRepresentation(1, s->GetStringRepresentation(1));
}

// ======================= TxonObjectList =======================

TKernClassRTInfo* TxonObjectList::CommonClass() {
    int count = GetCount();
    if (count == 0) return nullptr;
    // An empty list has returned by now, so the range is valid. It covers the whole list before
    // the loops ask for single objects.
    EnsureRange(0, count - 1);
    TKernClassRTInfo* candidate = GetKernObject(0)->GetKernClassRTInfo();
    bool restart = true;
    while (restart && candidate) {
        restart = false;
        for (int i = 0; i < count; ++i) {
            // One object that does not conform moves the candidate up one class and starts a new
            // pass. For objects of classes X, X and Y under Base, the first pass stops at the
            // third object and the second one confirms Base. The search ends with a pass without a
            // mismatch, or when there is no superclass left.
            if (!GetKernObject(i)->GetKernClassRTInfo()->ConformsTo(candidate)) {
                candidate = candidate->GetSuperClass();
                restart = true;
                break;
            }
        }
    }
    return candidate;
}

}  // namespace kalmor

namespace kalmor {

namespace {
// These must match the names given to AddMemberType in StartXonAttributes; a name missing here
// would stay registered after the stop.
const char* const kXonNames[] = {"TypeList", "YearMonth", "XonCurrency", "XonString",
                                 "ObjectReference", "KernObjectList", "XonBlob"};
}

void StartXonAttributes() {
    RegisterKernClassFactory(KernMemberClassFactory<TBATypeList>());
    RegisterKernClassFactory(KernMemberClassFactory<TxonYearMonth>());
    RegisterKernClassFactory(KernMemberClassFactory<TxonCurrency>());
    RegisterKernClassFactory(KernMemberClassFactory<TxonString>());
    RegisterKernClassFactory(KernMemberClassFactory<TBAxonBlob>());
    // TxonObjectList gets a class factory but no member type name of its own; the name
    // "KernObjectList" below stands for the framework's list class.
    RegisterKernClassFactory(KernMemberClassFactory<TxonObjectList>());
    TKernMemberTypeList& types = MemberTypes();
    types.AddMemberType("TypeList", TBATypeList::StaticClass(), true);
    types.AddMemberType("YearMonth", TxonYearMonth::StaticClass(), true);
    types.AddMemberType("XonCurrency", TxonCurrency::StaticClass(), true);
    types.AddMemberType("XonString", TxonString::StaticClass(), true);
    types.AddMemberType("ObjectReference", TKernObjectReference::StaticClass(), true);
    types.AddMemberType("KernObjectList", TKernObjectList::StaticClass(), true);
    types.AddMemberType("XonBlob", TBAxonBlob::StaticClass(), true);
}

void StopXonAttributes() {
    // Returns early when there is no member type registry. The lookup for each name makes a
    // repeated stop harmless.
    if (!MemberTypesAssigned()) return;
    for (const char* n : kXonNames)
        if (MemberTypes().DescriptorByName(n)) MemberTypes().RemoveMemberType(n);
}

}  // namespace kalmor
