/*
 * Implements attributes that hold one entry of a fixed value list, plus the boolean case. A list
 * owns its values, and an attribute keeps only a raw pointer to the current one, so the list must
 * outlive the attributes that use it. Codes and texts are first looked up in the list, and the
 * result, possibly nullptr, goes to SetValue, which does the checking. Shown texts pass through
 * one process-wide hook on the way out, and text lookup applies the same hook to find its match.
 */
#include "kern/KernValueSet.h"

#include <algorithm>

#include "base/ProcessValue.h"
#include "kern/KernAttributes.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {

// ---- caption hook ----

namespace {
// constinit guarantees constant initialization, so the holder is already set up when static
// initializers in other sources run.
constinit ProcessValue<TBAValueSetCaptionHook> hook{"kern.ValueSetCaptionHook"};

TBAValueSetCaptionHook& Hook() { return *hook; }
}  // namespace

void SetValueSetCaptionHook(TBAValueSetCaptionHook hook) { Hook() = std::move(hook); }
const TBAValueSetCaptionHook& GetValueSetCaptionHook() { return Hook(); }

// The hook is consulted on each call and no result is kept, so a newly set hook affects the next
// caption shown.
std::string TranslateValueSetCaption(const std::string& text) {
    const TBAValueSetCaptionHook& hook = Hook();
    return hook ? hook(text) : text;
}

// ---- values ----

TBAValueSetValue::TBAValueSetValue(int32_t code, std::vector<std::string> texts)
    : TKernDirectElement(nullptr), code_(code) {
    texts_.reserve(texts.size() + 1);
    // The empty entry 0 lets a representation number serve directly as the index: with "N", "F",
    // "False", representation 3 is texts_[3], "False".
    texts_.emplace_back();
    for (auto& t : texts) texts_.push_back(std::move(t));
    MakeImmutable();
}

std::string TBAValueSetValue::GetText(int representation) {
    if (representation < 1 || representation >= static_cast<int>(texts_.size())) return {};
    return texts_[static_cast<size_t>(representation)];
}

void TBAValueSetValue::GetAsList(TKernIndirectElement*) {
    throw EKernFeatureNotImplementedYet("TBAValueSetValue.GetAsList has not been implemented yet.");
}

std::string TBAValueSetValue::GetShownText(int representation) {
    return TranslateValueSetCaption(GetText(representation));
}

// ---- value list ----

TBAValueSetValueList::~TBAValueSetValueList() = default;

// The returned pointer stays valid when the vector grows or is sorted, because only the owning
// pointers move, not the values.
TBAValueSetValue* TBAValueSetValueList::Add(int32_t code, const std::vector<std::string>& texts) {
    values_.push_back(std::make_unique<TBAValueSetValue>(code, texts));
    return values_.back().get();
}

TBAValueSetValue* TBAValueSetValueList::FindByInteger(int32_t code) const {
    for (auto it = values_.rbegin(); it != values_.rend(); ++it)
        if ((*it)->GetCode() == code) return it->get();
    return nullptr;
}

// Shown texts take precedence over stored ones across the whole list. The second pass runs only
// with a hook set, since without one both texts are the same.
TBAValueSetValue* TBAValueSetValueList::FindByString(int representation, const std::string& text) const {
    for (auto it = values_.rbegin(); it != values_.rend(); ++it)
        if ((*it)->GetShownText(representation) == text) return it->get();
    if (GetValueSetCaptionHook())
        for (auto it = values_.rbegin(); it != values_.rend(); ++it)
            if ((*it)->GetText(representation) == text) return it->get();
    return nullptr;
}

TBAValueSetValue* TBAValueSetValueList::First() const { return values_.empty() ? nullptr : values_.front().get(); }

// Sorts a copy of the pointers, because the order of values_ decides what First returns.
void TBAValueSetValueList::ToStrings(int representation, TKernStringsWithObjects& strings) const {
    std::vector<TBAValueSetValue*> sorted;
    for (auto& v : values_) sorted.push_back(v.get());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](TBAValueSetValue* a, TBAValueSetValue* b) { return a->GetCode() < b->GetCode(); });
    for (TBAValueSetValue* v : sorted) strings.emplace_back(v->GetShownText(representation), v);
}

std::vector<std::string> TBAValueSetValueList::ToStrings(int representation) const {
    TKernStringsWithObjects strings;
    ToStrings(representation, strings);
    std::vector<std::string> out;
    for (auto& s : strings) out.push_back(s.first);
    return out;
}

// Sorting can change First and with it the initial value of new attributes. Values with equal
// codes keep their order, so FindByInteger still finds the same one.
void TBAValueSetValueList::SortByCode() {
    std::stable_sort(values_.begin(), values_.end(),
                     [](const auto& a, const auto& b) { return a->GetCode() < b->GetCode(); });
}

// ---- value set ----

TBAValueSet::TBAValueSet(TKernElement* owningElement) : TKernAttribute(owningElement) {}
TBAValueSet::TBAValueSet(TKernElement* owningElement, TKernMemberRTInfo* memberInfo)
    : TKernAttribute(owningElement, memberInfo) {}

// Must run in the concrete class's constructor: during the base constructor the virtual GetValues
// would still be the base version, which returns nullptr, and this would raise.
void TBAValueSet::InitializeValueSet() {
    TBAValueSetValueList* values = GetValues();
    if (!values) throw EKern(Format("%s: Values not properly initalized", {ClassName()}));
    current_ = values->First();
    SetNullFlag(current_ == nullptr);
}

// The null flag decides, not current_, which may still point to a value while the attribute is
// null.
TBAValueSetValue* TBAValueSet::GetCurrentValue() { return IsNull() ? nullptr : current_; }

int32_t TBAValueSet::GetValueCode() {
    EnsureNotNull();
    return current_->GetCode();
}

void TBAValueSet::SetValue(TBAValueSetValue* value, const std::string& attemptedText) {
    // Checked before the value, so an immutable attribute reports the attempted change even when
    // the code or text is unknown.
    if (!GetMutable()) ChangeImmutableError(value ? value->GetText(1) : attemptedText);
    if (!value) throw EKern(Format("%s: Invalid value", {ClassName()}));
    // A null attribute must pass even if current_ already equals the value, or it would stay null.
    // Setting the same value again on a non-null attribute does nothing.
    if (NullFlag() || value != current_) {
        current_ = value;
        SetToNonNull();
    }
}

void TBAValueSet::SetByInteger(int32_t code) {
    TBAValueSetValueList* values = GetValues();
    SetValue(values ? values->FindByInteger(code) : nullptr, std::to_string(code));
}

std::string TBAValueSet::GetStringRepresentation(int representation) {
    if (IsNull() || !current_) return {};
    return current_->GetShownText(representation);
}

void TBAValueSet::SetStringRepresentation(int representation, const std::string& value) {
    TBAValueSetValueList* values = GetValues();
    SetValue(values ? values->FindByString(representation, value) : nullptr, value);
}

int TBAValueSet::CompareToAs(TKernCompareType kind, TKernElement* other) {
    auto* o = dynamic_cast<TBAValueSet*>(other);
    if (kind != ctDefault || !o) CompareTypeError(kind);
    // Nulls are settled first because GetValueCode requires a non-null attribute.
    if (EitherIsNull(this, o)) return CompareNull(o);
    int32_t a = GetValueCode(), b = o->GetValueCode();
    return a < b ? -1 : (a > b ? 1 : 0);
}

void TBAValueSet::Assign(TKernElement* source) {
    auto* s = dynamic_cast<TBAValueSet*>(source);
    if (!s) AssignError(source);
    // Copies by code, not by pointer, so the source may use another list. Its code must exist in
    // this one: code 2 assigned to a boolean raises.
    if (s->IsNull()) SetToNull();
    else SetByInteger(s->GetValueCode());
}

Variant TBAValueSet::GetAsVariant() {
    if (IsNull()) return Variant::Null();
    return Variant(GetValueCode());
}

void TBAValueSet::SetAsVariant(const Variant& value) {
    if (value.IsEmptyOrNull()) SetToNull();
    else SetByInteger(value.AsInteger());
}

// ---- booleans ----

namespace {
TBAValueSetValueList* BooleanValues() {
    // Built on first use, shared by the booleans and never deleted, so their current_ pointers
    // stay valid through program exit. Code 0 is added first, which makes a new boolean start as
    // false, not null.
    static TBAValueSetValueList* const list = [] {  // a constant table
        auto* l = new TBAValueSetValueList;
        l->Add(0, {"N", "F", "False"});
        l->Add(1, {"Y", "T", "True"});
        return l;
    }();
    return list;
}
}  // namespace

TBABoolean::TBABoolean(TKernElement* owningElement) : TBAValueSet(owningElement) { InitializeValueSet(); }
TBABoolean::TBABoolean(TKernElement* owningElement, TKernMemberRTInfo* memberInfo)
    : TBAValueSet(owningElement, memberInfo) {
    InitializeValueSet();
}

TBAValueSetValueList* TBABoolean::GetValues() { return BooleanValues(); }

// Tests only the low byte of the code, which is enough for codes 0 and 1. A null boolean does not
// read as false; it goes through the null check in GetValueCode.
bool TBABoolean::GetAsBoolean() { return (GetValueCode() & 0xFF) != 0; }

Variant TBABoolean::GetAsVariant() {
    if (IsNull()) return Variant::Null();
    return Variant(GetAsBoolean());
}

// Converts to bool before the lookup, so only codes 0 and 1 reach SetByInteger, unlike the
// inherited version, which looks up the integer as given.
void TBABoolean::SetAsVariant(const Variant& value) {
    if (value.IsEmptyOrNull()) SetToNull();
    else SetAsBoolean(value.AsBoolean());
}

}  // namespace kalmor
