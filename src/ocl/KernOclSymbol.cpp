/*
 * Supplies operation symbols with what they need to evaluate: type descriptors looked up once,
 * readers that turn argument nodes into plain C++ values, and setters that write an outcome into a
 * result node. A dictionary creates one help object for its type system and finds its symbols
 * through a name index. Initialize must run before a symbol is used, because it stores the help
 * object, runs Init and then works out whether dot calls are allowed from what InitSymbol
 * recorded. Readers and setters reach element contents through the value access returned by
 * OclValues, so most of them need it to be installed.
 */
#include "ocl/KernOclSymbol.h"

#include "base/Exception.h"
#include "kern/KernBusinessElement.h"
#include "kern/KernElement.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernTypeInfo.h"
#include "ocl/KernOclNodes.h"
#include "platform/RuntimeErrors.h"

namespace kalmor {

// The rule number is the array index, so the order of the strings must follow the numbering of the
// rules. Rule 2 gives "Same type as arg1", rule 12 the last entry, and 13 or above an empty
// string.
const char* OclDeduceMethodDescription(uint8_t rule) {
    static const char* const descriptions[] = {
        "No DeduceMethod",
        "Same type as loopvariable",
        "Same type as arg1",
        "Same type as listelement of arg1",
        "Same type as arg2",
        "Same type as arg3",
        "Least common supertype of arg1 and arg2",
        "Least common supertype of arg2 and arg3",
        "Same type as listelement of arg2",
        "Type is ObjectList",
        "Type is Metatype",
        "Type is arg2 (typecast)",
        "listtype of arg1",
    };
    return rule < sizeof(descriptions) / sizeof(descriptions[0]) ? descriptions[rule] : "";
}

// ---------------------------------------------------------------- help

TKernOclSymbolHelp::TKernOclSymbolHelp(TKernSystemTypeInfo* sys) : SystemTypeInfo(sys) {
    if (!sys) return;
    auto attribute = [sys](const char* name) -> TKernValueTypeInfo* { return sys->GetAttributeTypeInfoByName(name); };
    auto listOf = [sys](TKernValueTypeInfo* element) -> TKernValueTypeInfo* {
        return sys->GetListTypeInfoByElement(element);
    };
    AttributeType = attribute("Attribute");
    NumericType = attribute("Numeric");
    IntegerType = attribute("Integer");
    BooleanType = attribute("Boolean");
    FloatType = attribute("Float");
    CurrencyType = attribute("Currency");
    StringType = attribute("String");
    // The cast leaves null when the meta type is not a value type, and MetaTypeListType then stays
    // null as well.
    MetaType = dynamic_cast<TKernValueTypeInfo*>(sys->GetKernType());
    ModelClass = sys->GetClassTypeInfoByExpressionName(sys->GetExpressionName());
    UntypedListType = listOf(nullptr);
    ModelClassListType = listOf(ModelClass);  // the untyped list when there is no such class
    // A null element asks for the untyped list, as two lines above, so a missing Numeric type must
    // be caught here or NumericListType would silently become the untyped list.
    NumericListType = NumericType ? listOf(NumericType) : nullptr;
    StringListType = StringType ? listOf(StringType) : nullptr;
    DateTimeType = attribute("DateTime");
    MetaTypeListType = MetaType ? listOf(MetaType) : nullptr;
}

void TKernOclSymbolHelp::SetAttributeResult(TKernOclNode* result, TKernValueTypeInfo* type, const Variant& value) {
    TKernOclValueAccess& values = OclValues("operation results");
    TKernElement* attribute = result->GetHeldValue();
    // The attribute already in the node is reused only if the node owns it and its type matches. A
    // value that is merely referenced belongs to someone else and must not be overwritten, so a
    // fresh attribute replaces it.
    if (!result->GetOwnsValue() || !attribute || !values.IsAttributeOfType(attribute, type)) {
        attribute = values.NewAttribute(type);
        result->SetOwnedValue(attribute);
    }
    // Detaching the publisher and making the element mutable come before the write, since a reused
    // attribute may still carry state from an earlier evaluation.
    attribute->ReleasePublisher();
    if (auto* direct = dynamic_cast<TKernDirectElement*>(attribute)) direct->MakeMutable();
    values.SetAttributeValue(attribute, value);
}

void TKernOclSymbolHelp::SetFloatResult(TKernOclNode* result, double value) {
    SetAttributeResult(result, FloatType, Variant(value));
}

void TKernOclSymbolHelp::SetStringResult(TKernOclNode* result, const std::string& value) {
    SetAttributeResult(result, StringType, Variant(value));
}

// A null stringType falls back to the standard String type.
void TKernOclSymbolHelp::SetStringResult(TKernOclNode* result, TKernValueTypeInfo* stringType,
                                         const std::string& value) {
    SetAttributeResult(result, stringType ? stringType : StringType, Variant(value));
}

void TKernOclSymbolHelp::SetIntegerResult(TKernOclNode* result, int32_t value) {
    SetAttributeResult(result, IntegerType, Variant(value));
}

void TKernOclSymbolHelp::SetBooleanResult(TKernOclNode* result, bool value) {
    SetAttributeResult(result, BooleanType, Variant(value));
}

void TKernOclSymbolHelp::SetDateTimeResult(TKernOclNode* result, TDateTime value) {
    SetAttributeResult(result, DateTimeType, Variant::FromDateTime(value));
}

// The amount is in ten-thousandths, the scale ArgAsCurrency returns, so 2.5 is passed as 25000. A
// null currencyType falls back to the standard Currency type.
void TKernOclSymbolHelp::SetCurrencyResult(TKernOclNode* result, TKernValueTypeInfo* currencyType, int64_t scaled) {
    SetAttributeResult(result, currencyType ? currencyType : CurrencyType, Variant(Currency::FromScaled(scaled)));
}

void TKernOclSymbolHelp::CopyArgumentToResult(TKernOclNode* argument, TKernOclNode* result) {
    if (!argument) {
        result->SetOwnedValue(nullptr);
        return;
    }
    TKernElement* value = argument->GetHeldValue();
    // A value the argument owns can be passed on without a copy; an argument with no value takes
    // the same path.
    if (!value || argument->GetOwnsValue()) {
        argument->HandValueTo(result);
        return;
    }
    // A borrowed business element is copied so that later changes to the result do not reach the
    // original.
    if (auto* business = dynamic_cast<TKernBusinessElement*>(value)) {
        TKernElement* copy = business->CreateCopy();
        // The copy can come back without a type, in which case it takes the one of its source.
        if (!copy->GetKernType() && value->GetKernType()) copy->SetKernType(value->GetKernType());
        result->SetOwnedValue(copy);
    } else {
        result->SetReferenceValue(value);  // meta elements are never changed
    }
}

// Without a filter the result just refers to the given list. With one, accepted elements are
// gathered in a new list, which is used only if something was rejected: of three elements with one
// rejected, the result owns a list of two. If none is rejected, or the list is empty, the result
// refers to the original and the new list is freed.
void TKernOclSymbolHelp::PutFilteredList(TKernElement* list, TKernOclNode* result) {
    if (!elementFilter_) {
        result->SetReferenceValue(list);
        return;
    }
    TKernOclValueAccess& values = OclValues("filtered lists");
    auto* listType = dynamic_cast<TKernValueTypeInfo*>(list->GetKernType());
    std::unique_ptr<TKernElement> filtered(values.NewList(listType));
    const int32_t n = values.ListCount(list);
    bool all = true;
    for (int32_t i = 0; i < n; ++i) {
        TKernElement* e = values.ListGet(list, i);
        if (Accepts(e)) values.ListAdd(filtered.get(), e);
        else all = false;
    }
    if (all) result->SetReferenceValue(list);
    else result->SetOwnedValue(filtered.release());
}

// ---------------------------------------------------------------- symbol

void TKernOclSymbol::Initialize(TKernOclSymbolHelp* help) {
    // Set before Init runs, so that Init can take its types from the help object.
    help_ = help;
    formals_.clear();
    Init();
    TKernValueTypeInfo* first = formals_.empty() ? nullptr : formals_.front();
    // A list as first formal rules out the dot call even when the symbol asks for dot notation. A
    // symbol with no formals, or with a null first formal, keeps the setting it asked for.
    dotCallAllowed_ = dotNotation_ && (!first || first->GetTypeKind() != KernTypeKindList);
}

void TKernOclSymbol::InitSymbol(const std::string& name, std::vector<TKernValueTypeInfo*> formals,
                                uint8_t deduceMethod, TKernValueTypeInfo* resultType, bool dotNotation) {
    name_ = name;
    formals_ = std::move(formals);
    // An explicit result type wins: the deduce method passed along with it is dropped in favour of
    // dmNone.
    if (resultType) {
        resultType_ = resultType;
        deduceMethod_ = dmNone;
    } else {
        resultType_ = nullptr;
        deduceMethod_ = deduceMethod;
    }
    dotNotation_ = dotNotation;
}

namespace {

// Returns null alike for a missing node, a node without a value, a value that is not an attribute
// and a null attribute. The readers below therefore see one empty Variant for all four and fall
// back to their defaults.
TKernElement* AttributeOf(TKernOclNode* node) {
    TKernElement* value = node ? node->GetHeldValue() : nullptr;
    if (!value) return nullptr;
    TKernOclValueAccess& values = OclValues("argument values");
    if (!values.IsAttribute(value) || values.IsNull(value)) return nullptr;
    return value;
}

Variant AttributeValueOf(TKernOclNode* node) {
    TKernElement* attribute = AttributeOf(node);
    return attribute ? OclValues("argument values").GetAttributeValue(attribute) : Variant();
}

}  // namespace

bool TKernOclSymbol::ArgAsBoolean(TKernOclNode* node) const {
    const Variant v = AttributeValueOf(node);
    // Null and non-boolean values both count as false, so a caller that must tell null from false
    // has to check for it separately.
    return v.Kind() == VarKind::Boolean && v.AsBoolean();
}

int32_t TKernOclSymbol::ArgAsInteger(TKernOclNode* node) const {
    const Variant v = AttributeValueOf(node);
    if (v.IsEmptyOrNull()) return 0;
    if (v.Kind() == VarKind::Double || v.Kind() == VarKind::DateTime) {
        const double d = v.AsDouble();
        // Written as a negated range test so that NaN, which fails both comparisons, is rejected
        // too. 2147483647.0 passes, 2147483648.0 throws.
        if (!(d >= -2147483648.0 && d <= 2147483647.0)) throw ERangeError();
    }
    return v.AsInteger();
}

double TKernOclSymbol::ArgAsFloat(TKernOclNode* node) const {
    const Variant v = AttributeValueOf(node);
    // Non-numeric values yield 0.0 instead of raising an error.
    return v.IsEmptyOrNull() || !v.IsNumeric() ? 0.0 : v.AsDouble();
}

int64_t TKernOclSymbol::ArgAsCurrency(TKernOclNode* node) const {
    const Variant v = AttributeValueOf(node);
    if (v.IsEmptyOrNull() || !v.IsNumeric()) return 0;
    // Currency and integer values stay in integer arithmetic and avoid rounding through a double:
    // an integer 3 becomes 30000. Other numeric kinds are converted from a double.
    if (v.Kind() == VarKind::Currency) return v.AsCurrency().Scaled;
    if (v.Kind() == VarKind::Int32 || v.Kind() == VarKind::Int64) return v.AsInt64() * 10000;
    return Currency::FromDouble(v.AsDouble()).Scaled;
}

TDateTime TKernOclSymbol::ArgAsDateTime(TKernOclNode* node) const {
    const Variant v = AttributeValueOf(node);
    return v.IsEmptyOrNull() ? 0.0 : v.AsDateTime();
}

std::string TKernOclSymbol::ElementAsString(TKernOclNode* node) const {
    TKernElement* value = node ? node->GetHeldValue() : nullptr;
    if (!value) return {};
    // The null check needs the value access, but the text itself does not, so this reader still
    // works when none is installed.
    if (HasOclValueAccess()) {
        TKernOclValueAccess& values = OclValues("argument values");
        if (values.IsAttribute(value) && values.IsNull(value)) return {};
    }
    auto* direct = dynamic_cast<TKernDirectElement*>(value);
    // Elements that are not direct elements have no text here and give an empty string.
    return direct ? direct->GetStringRepresentation(1) : std::string();
}

TKernValueTypeInfo* TKernOclSymbol::ArgAsType(TKernOclNode* node) const {
    TKernElement* value = node ? node->GetHeldValue() : nullptr;
    if (!value) return nullptr;
    auto* type = dynamic_cast<TKernValueTypeInfo*>(value);
    // No value is answered with null, but a value that is not a type is an error.
    if (!type) throw EInvalidCast();
    return type;
}

// The strict reader: a value that is not a list throws, and only a missing value gives null.
// ArgListOrNull returns null in both cases.
TKernElement* TKernOclSymbol::ArgAsList(TKernOclNode* node) const {
    TKernElement* value = node ? node->GetHeldValue() : nullptr;
    if (!value) return nullptr;
    if (!OclValues("list arguments").IsList(value)) throw EInvalidCast();
    return value;
}

TKernElement* TKernOclSymbol::ArgListOrNull(TKernOclNode* node) const {
    TKernElement* value = node ? node->GetHeldValue() : nullptr;
    if (!value || !OclValues("list arguments").IsList(value)) return nullptr;
    return value;
}

TKernElement* TKernOclSymbol::ObjectOfElement(TKernOclNode* node) const {
    TKernElement* value = node ? node->GetHeldValue() : nullptr;
    return value ? OclValues("objects").ObjectOfElement(value) : nullptr;
}

// ---------------------------------------------------------------- dictionary

std::string TSymbolNameIndex::ItemAsKeyString(TObject* item) const {
    // The cast is unchecked, so only symbols may be put in a container that uses this index.
    return static_cast<TKernOclSymbol*>(item)->GetName();
}

TKernSymbolDictionary::TKernSymbolDictionary(TKernSystemTypeInfo* systemTypeInfo)
    : help_(std::make_unique<TKernOclSymbolHelp>(systemTypeInfo)) {
    // Must remain the first index added, because FindByName fetches it by position 0 and casts it
    // without a check.
    AddIndex(std::make_unique<TSymbolNameIndex>());
}

// The unique_ptr gives up the symbol before Add runs, so from here on it is in the container's
// hands.
void TKernSymbolDictionary::AddSymbol(std::unique_ptr<TKernOclSymbol> symbol) { Add(symbol.release()); }

TKernOclSymbol* TKernSymbolDictionary::FindByName(const std::string& name) const {
    return static_cast<TKernOclSymbol*>(static_cast<TSymbolNameIndex*>(Indexes(0))->FindByString(name));
}

TKernOclSymbol* TKernSymbolDictionary::GetSymbol(int32_t index) const {
    return static_cast<TKernOclSymbol*>(Items(index));
}

}  // namespace kalmor
