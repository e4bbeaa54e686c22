// The 78 standard operations of the expression language, one symbol class
// each (TBOS_ plus the operation), registered in their fixed order.
#include <cmath>
#include <limits>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "kern/KernBusinessElement.h"
#include "kern/KernElement.h"
#include "kern/KernRTInfo.h"
#include "kern/KernTypeInfo.h"
#include "ocl/KernOclError.h"
#include "ocl/KernOclNodes.h"
#include "ocl/KernOclOperationRules.h"
#include "ocl/KernOclStandardOperations.h"
#include "platform/LocaleText.h"
#include "platform/RuntimeErrors.h"

namespace kalmor {

namespace {

TKernElement* ValueOf(TKernOclNode* node) { return node ? node->GetHeldValue() : nullptr; }

// Null both for a missing value and for one that is not a TKernDirectElement; callers that must
// tell the two apart also ask ValueOf.
TKernDirectElement* DirectValueOf(TKernOclNode* node) { return dynamic_cast<TKernDirectElement*>(ValueOf(node)); }

TKernOclValueAccess& Values() { return OclValues("the standard operations"); }

// Whether the node's static type is (or conforms to) the type.
bool TypeIs(TKernOclNode* node, TKernValueTypeInfo* type) {
    // False when the node has no static type or the type is null, so the callers' chains of type
    // tests fall through to their last branch.
    TKernMetaElement* t = node ? node->GetKernType() : nullptr;
    return t && type && t->ConformsTo(type);
}

std::string ClassNameOf(TKernElement* e) { return e ? e->ClassName() : std::string("nil"); }

int32_t CheckedInt32(int64_t value) {
    // The callers compute in 64 bits first, where neither the sum nor the product of two 32-bit
    // values can overflow: 2147483647 + 1 arrives here as 2147483648 and raises EIntOverflow
    // instead of wrapping.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw EIntOverflow();
    return static_cast<int32_t>(value);
}

int64_t CheckedAdd(int64_t a, int64_t b) {
    int64_t r = 0;
    // The built-in returns true on overflow; testing a plain signed sum afterwards would come too
    // late, as its overflow is undefined behaviour.
    if (__builtin_add_overflow(a, b, &r)) throw EIntOverflow();
    return r;
}

int64_t CheckedSub(int64_t a, int64_t b) {
    int64_t r = 0;
    // Also used as 0 - b for negation, where the smallest 64-bit value has no positive counterpart
    // and raises EIntOverflow.
    if (__builtin_sub_overflow(a, b, &r)) throw EIntOverflow();
    return r;
}

// Currency product: the scaled values multiplied and divided by 10 000,
// rounded to the nearest scaled unit (a half to the even neighbour).
int64_t CurrencyProduct(int64_t a, int64_t b) {
    // 128 bits hold the product of any two 64-bit values. 1.5 * 2.25 is 15000 * 22500 = 337500000,
    // which gives 33750, that is 3.375.
    const __int128 p = static_cast<__int128>(a) * b;
    __int128 q = p / 10000;
    // The remainder has the sign of the product, hence the absolute value. A remainder of 5000 is
    // the exact half: product 5000 stays at 0, 15000 goes from 1 to 2 and -15000 from -1 to -2.
    const __int128 r = p % 10000;
    const __int128 twice = (r < 0 ? -r : r) * 2;
    if (twice > 10000 || (twice == 10000 && (q % 2) != 0)) q += (p < 0 ? -1 : 1);
    // Checked while still in 128 bits, because the narrowing cast would drop the upper bits
    // silently.
    if (q < std::numeric_limits<int64_t>::min() || q > std::numeric_limits<int64_t>::max()) throw EIntOverflow();
    return static_cast<int64_t>(q);
}

int64_t ScaledFromFloat(double value) {
    // In the default rounding mode nearbyint takes a half to the even neighbour, as
    // CurrencyProduct does.
    const double scaled = std::nearbyint(value * 10000.0);
    if (std::isnan(scaled)) throw EInvalidOp();
    // The limit lies slightly inside the 64-bit range, so the cast below is defined. Infinities
    // are refused here; NaN needs the line before, because it fails both comparisons.
    if (scaled < -9.2e18 || scaled > 9.2e18) throw ERangeError();
    return static_cast<int64_t>(scaled);
}

// The currency type of a result: the node's static type when it is a
// currency type (the program's own currency class), else "Currency".
// The result node's own type where it is a kind of the base type (a
// currency of its own, a string type of the model), else the base type: the
// value an operation computes then has the type the node was checked for.
TKernValueTypeInfo* OwnTypeOf(TKernOclNode* result, TKernValueTypeInfo* base) {
    // The cast gives null for a node without a value type, and the base type is then used, as it
    // is for a type of another kind.
    auto* t = dynamic_cast<TKernValueTypeInfo*>(result->GetKernType());
    return t && base && t->ConformsTo(base) ? t : base;
}

TKernValueTypeInfo* CurrencyTypeOf(TKernOclNode* result, TKernOclSymbolHelp& h) {
    return OwnTypeOf(result, h.CurrencyType);
}

// Hands the argument's value to the result by the value's own rule (an
// object or list is referenced, a member is copied). A value the argument
// node computed and owns moves into the result instead of being referenced,
// so the result never points into a node that is evaluated again.
void HandOver(TKernOclNode* argument, TKernOclNode* result) {
    TKernElement* value = ValueOf(argument);
    if (!value) {
        result->SetOwnedValue(nullptr);
        return;
    }
    // Comes before the reference cases: ownership decides first, whatever the class of the value.
    if (argument->GetOwnsValue()) {
        argument->HandValueTo(result);
        return;
    }
    if (auto* direct = dynamic_cast<TKernDirectElement*>(value)) {
        direct->PutAsReferenceValue(result);
    } else {
        result->SetReferenceValue(value);
    }
}

// The variant for an element taken from a list: there is no argument node to take ownership from,
// so the element goes by PutAsReferenceValue or as a plain reference.
void HandOverElement(TKernElement* element, TKernOclNode* result) {
    if (!element) {
        result->SetOwnedValue(nullptr);
    } else if (auto* direct = dynamic_cast<TKernDirectElement*>(element)) {
        direct->PutAsReferenceValue(result);
    } else {
        result->SetReferenceValue(element);
    }
}

// Membership as the collection operations test it: object lists by the
// object's identity (the list's own membership), lists of values by IsEqual.
int32_t MemberIndex(TKernElement* list, TKernElement* element) {
    TKernOclValueAccess& v = Values();
    if (v.IsObjectList(list)) return v.ListIndexOf(list, element);
    // A wanted value that is not a TKernDirectElement becomes null here and then matches the first
    // entry that is none either. With [1, 2, 2] and the value 2 the result is 1, the offset of the
    // first match.
    auto* wanted = dynamic_cast<TKernDirectElement*>(element);
    const int32_t n = v.ListCount(list);
    for (int32_t i = 0; i < n; ++i) {
        auto* e = dynamic_cast<TKernDirectElement*>(v.ListGet(list, i));
        if (!e || !wanted) {
            if (e == wanted) return i;
            continue;
        }
        if (e->IsEqual(wanted)) return i;
    }
    return -1;
}

bool Contains(TKernElement* list, TKernElement* element) { return MemberIndex(list, element) >= 0; }

// The result's list after CopyArgumentToResult, made changeable.
TKernElement* ResultList(TKernOclNode* result) {
    TKernElement* list = result->GetHeldValue();
    // Has to happen before elements are added to or removed from a copied list. A value of another
    // class, or none, is returned as it is.
    if (auto* direct = dynamic_cast<TKernDirectElement*>(list)) direct->MakeMutable();
    return list;
}

// A new empty list of the result's static type, owned by the result.
TKernElement* NewResultList(TKernOclNode* result) {
    // Ownership passes to the node at once, so the returned pointer is merely borrowed and is good
    // as long as the node keeps this value.
    TKernElement* list = Values().NewList(dynamic_cast<TKernValueTypeInfo*>(result->GetKernType()));
    result->SetOwnedValue(list);
    return list;
}

// Adds a value as one element; a list (such as a coerced one-element list)
// contributes its elements.
void AddValue(TKernElement* list, TKernElement* value, int32_t insertAt = -1) {
    if (!value) return;
    TKernOclValueAccess& v = Values();
    if (v.IsList(value)) {
        // The count is taken before the loop, so elements added meanwhile are not visited.
        // Inserting at insertAt + i keeps their order: [x, y] inserted at 0 into [a] gives [x, y,
        // a].
        const int32_t n = v.ListCount(value);
        for (int32_t i = 0; i < n; ++i) {
            if (insertAt < 0) v.ListAdd(list, v.ListGet(value, i));
            else v.ListInsert(list, insertAt + i, v.ListGet(value, i));
        }
        return;
    }
    if (insertAt < 0) v.ListAdd(list, value);
    else v.ListInsert(list, insertAt, value);
}

double ElementAsFloat(TKernElement* element) {
    TKernOclValueAccess& v = Values();
    // Missing, null and non-attribute elements count as 0 in sum, average and the extremes instead
    // of raising an error.
    if (!element || !v.IsAttribute(element) || v.IsNull(element)) return 0.0;
    const Variant value = v.GetAttributeValue(element);
    return value.IsEmptyOrNull() ? 0.0 : value.AsDouble();
}

// sum, maxValue and minValue convert the float by the node's static type.
void SetNumericResult(TKernOclSymbolHelp& h, TKernOclNode* result, double value) {
    // Totals travel as double and become the element type just here: 12.3456 is stored as 123456
    // scaled units for a currency and goes through OclRound for an integer.
    if (TypeIs(result, h.IntegerType)) {
        h.SetIntegerResult(result, OclRound(value));
    } else if (TypeIs(result, h.CurrencyType)) {
        h.SetCurrencyResult(result, CurrencyTypeOf(result, h), ScaledFromFloat(value));
    } else {
        h.SetFloatResult(result, value);
    }
}

// The type the second argument of the type tests names; anything else is
// refused with "Argument of '->...' is not a type".
TKernValueTypeInfo* TypeArgument(TKernOclNode* node, const char* operation) {
    // The cast also rejects a missing value. For oclAsType the text reads "0:Argument of
    // '->oclAsType' is not a type".
    auto* type = dynamic_cast<TKernValueTypeInfo*>(ValueOf(node));
    if (!type) throw EKernOclRunTimeError(Format("%d:Argument of '%s' is not a type", {0, operation}), 0);
    return type;
}

// The value of x for the type tests: the object of a single reference, or
// the value itself.
TKernElement* TestedValue(TKernOclNode* node) {
    TKernElement* value = ValueOf(node);
    // A reference without an object gives null, so the type tests answer false and the cast gives
    // no value.
    if (value && Values().IsSingleReference(value)) return Values().ObjectOfElement(value);
    return value;
}

}  // namespace

// ---------------------------------------------------------------- declarations

#define KERN_OCL_OPERATION(Name)                                                                          \
    class TBOS_##Name : public TKernOclSymbol {                                                           \
        KERN_CLASS(TBOS_##Name, TKernOclSymbol)                                                           \
    public:                                                                                               \
        void Init() override;                                                                             \
        void Evaluate(TKernOclNode* a0, TKernOclNode* a1, TKernOclNode* a2, TKernOclNode* a3,             \
                      TKernOclNode* result, TKernSubscriber* subscriber) override;                        \
    };

// The single list behind both the class declarations and the registration. Its order is the order
// in which the symbols enter the dictionary; a name added here also needs its Init and Evaluate
// below, or the program will not link.
#define KERN_OCL_OPERATIONS(X)                                                                            \
    X(Equal) X(NotEqual) X(Add) X(Subtract) X(UnaryMinus) X(Multiply) X(Divide) X(Abs) X(Floor) X(Round)  \
    X(Min) X(Max) X(Less) X(Greater) X(LessEqual) X(GreaterEqual) X(IntDiv) X(Mod) X(Length) X(Concat)   \
    X(ToUpper) X(ToLower) X(SubString) X(Pad) X(PostPad) X(Or) X(And) X(Not) X(Xor) X(Implies) X(If)     \
    X(Size) X(Includes) X(Count) X(IncludesAll) X(IsEmpty) X(NotEmpty) X(IsNull) X(NotNull) X(Sum)       \
    X(MaxValue) X(MinValue) X(Average) X(Exists) X(ForAll) X(Union) X(Intersection) X(Difference)         \
    X(Including) X(Excluding) X(SymmetricDifference) X(Select) X(Reject) X(Collect) X(AsSequence)         \
    X(AsBag) X(AsSet) X(Append) X(Prepend) X(SubSequence) X(At) X(First) X(Last) X(OrderBy)               \
    X(OrderDescending) X(AsString) X(Name) X(Attributes) X(AssociationEnds) X(AllInstances) X(OclType)    \
    X(OclIsKindOf) X(OclIsTypeOf) X(OclAsType) X(StrToDate) X(SqlLike) X(SqlLikeCaseInsensitive)         \
    X(RegExpMatch)

KERN_OCL_OPERATIONS(KERN_OCL_OPERATION)

#define UNUSED_ARGS (void)a0, (void)a1, (void)a2, (void)a3, (void)result, (void)subscriber
#define EVALUATE(Name)                                                                                    \
    void TBOS_##Name::Evaluate(TKernOclNode* a0, TKernOclNode* a1, TKernOclNode* a2, TKernOclNode* a3,    \
                               TKernOclNode* result, TKernSubscriber* subscriber)

// ---------------------------------------------------------------- comparison

namespace {

// "=": an enumeration literal compares its name with the other side's text
// (upper-cased A-Z); otherwise the left value's IsEqual, and two absent
// values are equal.
bool OclEquals(const TKernOclSymbol& s, TKernOclNode* a0, TKernOclNode* a1) {
    // The node classes are tested, not the values, so a literal is recognised on either side. The
    // literal red against the text "Red" compares RED with RED and is true.
    auto* e0 = dynamic_cast<TKernOclEnumLiteral*>(a0);
    auto* e1 = dynamic_cast<TKernOclEnumLiteral*>(a1);
    if (e0 || e1) {
        const std::string left = e0 ? e0->LiteralName : s.ElementAsString(a0);
        const std::string right = e1 ? e1->LiteralName : s.ElementAsString(a1);
        return OclToUpper(left) == OclToUpper(right);
    }
    // An empty single reference stands for no object, on either side; any
    // other value differs from no value (and is never compared with nothing).
    auto isEmptyReference = [](TKernElement* value) {
        TKernOclValueAccess& v = Values();
        return value && v.IsSingleReference(value) && !v.ObjectOfElement(value);
    };
    TKernDirectElement* left = DirectValueOf(a0);
    TKernElement* right = ValueOf(a1);
    // A left value that is present but no TKernDirectElement cannot be asked for IsEqual, so it
    // equals just itself.
    if (!left) {
        if (ValueOf(a0) != nullptr) return ValueOf(a0) == right;
        return right == nullptr || isEmptyReference(right);
    }
    // Keeps IsEqual from being called with a null argument.
    if (!right) return isEmptyReference(left);
    return left->IsEqual(right);
}

// CompareTo of the left value, or nothing when either is absent.
bool OclCompare(TKernOclNode* a0, TKernOclNode* a1, int& order) {
    TKernDirectElement* left = DirectValueOf(a0);
    TKernElement* right = ValueOf(a1);
    // order stays untouched here, so callers must look at the return value first.
    if (!left || !right) return false;
    order = left->CompareTo(right);
    return true;
}

}  // namespace

// An Init names the operation, its operand types and how the result type is found: dmNone goes
// with a fixed type, while the other modes derive it from the arguments and pass nullptr.
void TBOS_Equal::Init() { InitSymbol("=", {nullptr, nullptr}, dmNone, GetHelp()->BooleanType, false); }
EVALUATE(Equal) {
    UNUSED_ARGS;
    GetHelp()->SetBooleanResult(result, OclEquals(*this, a0, a1));
}

void TBOS_NotEqual::Init() { InitSymbol("<>", {nullptr, nullptr}, dmNone, GetHelp()->BooleanType, false); }
EVALUATE(NotEqual) {
    UNUSED_ARGS;
    // Negates the whole rule for "=", its treatment of absent values and empty references
    // included.
    GetHelp()->SetBooleanResult(result, !OclEquals(*this, a0, a1));
}

// Test is an expression over the local variable order and is pasted in behind the call that sets
// it. The && keeps it from being used when an operand is absent: all four comparisons are then
// false, so "a >= b" is not the negation of "a < b".
#define KERN_OCL_COMPARISON(Name, Text, Test)                                                             \
    void TBOS_##Name::Init() { InitSymbol(Text, {nullptr, nullptr}, dmNone, GetHelp()->BooleanType, false); } \
    EVALUATE(Name) {                                                                                      \
        UNUSED_ARGS;                                                                                      \
        int order = 0;                                                                                    \
        GetHelp()->SetBooleanResult(result, OclCompare(a0, a1, order) && (Test));                        \
    }

KERN_OCL_COMPARISON(Less, "<", order < 0)
KERN_OCL_COMPARISON(Greater, ">", order > 0)
KERN_OCL_COMPARISON(LessEqual, "<=", order <= 0)
KERN_OCL_COMPARISON(GreaterEqual, ">=", order >= 0)

// ---------------------------------------------------------------- arithmetic

void TBOS_Add::Init() { InitSymbol("+", {nullptr, nullptr}, dmCommonSuperOfArg1Arg2, nullptr, false); }
EVALUATE(Add) {
    UNUSED_ARGS;
    TKernOclSymbolHelp& h = *GetHelp();
    // The branch follows the static result type. Integer and currency have to be tested before
    // NumericType, which stands for the numeric types in general and would take them into the
    // float branch.
    if (TypeIs(result, h.StringType)) {
        // Both sides are converted to text, and the result keeps a string type of the model where
        // the node was checked for one.
        h.SetStringResult(result, OwnTypeOf(result, h.StringType), ElementAsString(a0) + ElementAsString(a1));
    } else if (TypeIs(result, h.IntegerType)) {
        h.SetIntegerResult(result, CheckedInt32(int64_t{ArgAsInteger(a0)} + ArgAsInteger(a1)));
    } else if (TypeIs(result, h.CurrencyType)) {
        h.SetCurrencyResult(result, CurrencyTypeOf(result, h), CheckedAdd(ArgAsCurrency(a0), ArgAsCurrency(a1)));
    } else if (TypeIs(result, h.NumericType)) {
        h.SetFloatResult(result, ArgAsFloat(a0) + ArgAsFloat(a1));
    } else {
        // Init names no operand types, so pairs whose common type is neither text nor numeric are
        // refused here, with the class names of both values, or nil, in the message.
        throw EKernOclRunTimeError(Format("%d:%s %s %s is not defined",
                                          {0, ClassNameOf(ValueOf(a0)), "+", ClassNameOf(ValueOf(a1))}),
                                   0);
    }
}

void TBOS_Subtract::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    // Numeric operands are demanded here, which is why Evaluate can treat whatever is neither
    // integer nor currency as float.
    InitSymbol("-", {h.NumericType, h.NumericType}, dmCommonSuperOfArg1Arg2, nullptr, false);
}
EVALUATE(Subtract) {
    UNUSED_ARGS;
    TKernOclSymbolHelp& h = *GetHelp();
    if (TypeIs(result, h.IntegerType)) {
        h.SetIntegerResult(result, CheckedInt32(int64_t{ArgAsInteger(a0)} - ArgAsInteger(a1)));
    } else if (TypeIs(result, h.CurrencyType)) {
        // Currency stays in scaled 64-bit integers, so 0.30 - 0.10 is 3000 - 1000 = 2000 without a
        // float rounding error.
        h.SetCurrencyResult(result, CurrencyTypeOf(result, h), CheckedSub(ArgAsCurrency(a0), ArgAsCurrency(a1)));
    } else {
        h.SetFloatResult(result, ArgAsFloat(a0) - ArgAsFloat(a1));
    }
}

void TBOS_UnaryMinus::Init() { InitSymbol("unary-", {GetHelp()->NumericType}, dmArg1, nullptr, false); }
EVALUATE(UnaryMinus) {
    UNUSED_ARGS;
    TKernOclSymbolHelp& h = *GetHelp();
    if (TypeIs(result, h.IntegerType)) {
        // Widened before the negation: -(-2147483648) is 2147483648 in 64 bits, which CheckedInt32
        // then refuses.
        h.SetIntegerResult(result, CheckedInt32(-int64_t{ArgAsInteger(a0)}));
    } else if (TypeIs(result, h.CurrencyType)) {
        h.SetCurrencyResult(result, CurrencyTypeOf(result, h), CheckedSub(0, ArgAsCurrency(a0)));
    } else {
        h.SetFloatResult(result, -ArgAsFloat(a0));
    }
}

void TBOS_Multiply::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("*", {h.NumericType, h.NumericType}, dmCommonSuperOfArg1Arg2, nullptr, false);
}
EVALUATE(Multiply) {
    UNUSED_ARGS;
    TKernOclSymbolHelp& h = *GetHelp();
    if (TypeIs(result, h.IntegerType)) {
        // The largest 32-bit product, 2 to the power of 62, still fits into 64 bits, so the range
        // check sees the true product.
        h.SetIntegerResult(result, CheckedInt32(int64_t{ArgAsInteger(a0)} * ArgAsInteger(a1)));
    } else if (TypeIs(result, h.CurrencyType)) {
        // Both factors carry the scale 10 000, so the plain product would carry it twice;
        // CurrencyProduct divides it out once.
        h.SetCurrencyResult(result, CurrencyTypeOf(result, h), CurrencyProduct(ArgAsCurrency(a0), ArgAsCurrency(a1)));
    } else {
        h.SetFloatResult(result, ArgAsFloat(a0) * ArgAsFloat(a1));
    }
}

void TBOS_Divide::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    // The result is a float even for two integers: 7 / 2 is 3.5, where div gives an integer.
    InitSymbol("/", {h.NumericType, h.NumericType}, dmNone, h.FloatType, false);
}
EVALUATE(Divide) {
    UNUSED_ARGS;
    const double dividend = ArgAsFloat(a0);
    const double divisor = ArgAsFloat(a1);
    // Tested by hand because a floating-point division by zero gives infinity or NaN by default,
    // not an exception. 0 / 0 and NaN / 0 raise EInvalidOp, other dividends the division error.
    if (divisor == 0.0) {
        if (dividend == 0.0 || std::isnan(dividend)) throw EInvalidOp();
        throw EKernOclRunTimeError("0:Division By Zero", 0);
    }
    GetHelp()->SetFloatResult(result, dividend / divisor);
}

void TBOS_Abs::Init() { InitSymbol("abs", {GetHelp()->NumericType}, dmArg1, nullptr, true); }
EVALUATE(Abs) {
    UNUSED_ARGS;
    TKernOclSymbolHelp& h = *GetHelp();
    if (TypeIs(result, h.IntegerType)) {
        // Held in 64 bits so that -v is defined for -2147483648; the range check then raises
        // EIntOverflow.
        const int64_t v = ArgAsInteger(a0);
        h.SetIntegerResult(result, CheckedInt32(v < 0 ? -v : v));
    } else if (TypeIs(result, h.CurrencyType)) {
        const int64_t v = ArgAsCurrency(a0);
        // CheckedSub covers the smallest 64-bit value, whose magnitude does not fit.
        h.SetCurrencyResult(result, CurrencyTypeOf(result, h), v < 0 ? CheckedSub(0, v) : v);
    } else {
        h.SetFloatResult(result, std::fabs(ArgAsFloat(a0)));
    }
}

void TBOS_Floor::Init() { InitSymbol("floor", {GetHelp()->NumericType}, dmNone, GetHelp()->IntegerType, true); }
EVALUATE(Floor) {
    UNUSED_ARGS;
    // An integer or currency argument goes through float as well; the result type is integer in
    // each case.
    GetHelp()->SetIntegerResult(result, OclFloor(ArgAsFloat(a0)));
}

void TBOS_Round::Init() { InitSymbol("round", {GetHelp()->NumericType}, dmNone, GetHelp()->IntegerType, true); }
EVALUATE(Round) {
    UNUSED_ARGS;
    GetHelp()->SetIntegerResult(result, OclRound(ArgAsFloat(a0)));
}

void TBOS_Min::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("min", {h.NumericType, h.NumericType}, dmCommonSuperOfArg1Arg2, nullptr, true);
}
EVALUATE(Min) {
    UNUSED_ARGS;
    TKernOclSymbolHelp& h = *GetHelp();
    if (TypeIs(result, h.IntegerType)) h.SetIntegerResult(result, std::min(ArgAsInteger(a0), ArgAsInteger(a1)));
    else h.SetFloatResult(result, std::min(ArgAsFloat(a0), ArgAsFloat(a1)));
}

void TBOS_Max::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("max", {h.NumericType, h.NumericType}, dmCommonSuperOfArg1Arg2, nullptr, true);
}
EVALUATE(Max) {
    UNUSED_ARGS;
    TKernOclSymbolHelp& h = *GetHelp();
    if (TypeIs(result, h.IntegerType)) h.SetIntegerResult(result, std::max(ArgAsInteger(a0), ArgAsInteger(a1)));
    else h.SetFloatResult(result, std::max(ArgAsFloat(a0), ArgAsFloat(a1)));
}

void TBOS_IntDiv::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("div", {h.IntegerType, h.IntegerType}, dmNone, h.IntegerType, false);
}
EVALUATE(IntDiv) {
    UNUSED_ARGS;
    GetHelp()->SetIntegerResult(result, OclIntDiv(ArgAsInteger(a0), ArgAsInteger(a1)));
}

void TBOS_Mod::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("mod", {h.IntegerType, h.IntegerType}, dmNone, h.IntegerType, false);
}
EVALUATE(Mod) {
    UNUSED_ARGS;
    GetHelp()->SetIntegerResult(result, OclIntMod(ArgAsInteger(a0), ArgAsInteger(a1)));
}

// ---------------------------------------------------------------- text

void TBOS_Length::Init() { InitSymbol("length", {GetHelp()->StringType}, dmNone, GetHelp()->IntegerType, true); }
EVALUATE(Length) {
    UNUSED_ARGS;
    GetHelp()->SetIntegerResult(result, static_cast<int32_t>(text::Length(ElementAsString(a0))));
}

void TBOS_Concat::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("concat", {h.StringType, h.StringType}, dmNone, h.StringType, true);
}
EVALUATE(Concat) {
    UNUSED_ARGS;
    // Unlike "+", concat has its result type fixed to the base string type, so no OwnTypeOf is
    // needed.
    GetHelp()->SetStringResult(result, ElementAsString(a0) + ElementAsString(a1));
}

void TBOS_ToUpper::Init() { InitSymbol("toUpper", {GetHelp()->StringType}, dmNone, GetHelp()->StringType, true); }
EVALUATE(ToUpper) {
    UNUSED_ARGS;
    GetHelp()->SetStringResult(result, OclToUpper(ElementAsString(a0)));
}

void TBOS_ToLower::Init() { InitSymbol("toLower", {GetHelp()->StringType}, dmNone, GetHelp()->StringType, true); }
EVALUATE(ToLower) {
    UNUSED_ARGS;
    GetHelp()->SetStringResult(result, OclToLower(ElementAsString(a0)));
}

void TBOS_SubString::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("subString", {h.StringType, h.IntegerType, h.IntegerType}, dmNone, h.StringType, true);
}
EVALUATE(SubString) {
    UNUSED_ARGS;
    GetHelp()->SetStringResult(result, OclSubString(ElementAsString(a0), ArgAsInteger(a1), ArgAsInteger(a2)));
}

void TBOS_Pad::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("pad", {h.IntegerType, h.IntegerType, h.StringType}, dmNone, h.StringType, true);
}
EVALUATE(Pad) {
    UNUSED_ARGS;
    GetHelp()->SetStringResult(result, OclPad(ArgAsInteger(a0), ArgAsInteger(a1), ElementAsString(a2)));
}

void TBOS_PostPad::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("postPad", {h.IntegerType, h.IntegerType, h.StringType}, dmNone, h.StringType, true);
}
EVALUATE(PostPad) {
    UNUSED_ARGS;
    GetHelp()->SetStringResult(result, OclPostPad(ArgAsInteger(a0), ArgAsInteger(a1), ElementAsString(a2)));
}

// ---------------------------------------------------------------- logic

#define KERN_OCL_LOGIC(Name, Text, Expression)                                                           \
    void TBOS_##Name::Init() {                                                                            \
        TKernOclSymbolHelp& h = *GetHelp();                                                               \
        InitSymbol(Text, {h.BooleanType, h.BooleanType}, dmNone, h.BooleanType, true);                    \
    }                                                                                                     \
    EVALUATE(Name) {                                                                                      \
        UNUSED_ARGS;                                                                                      \
        const bool x = ArgAsBoolean(a0);                                                                  \
        const bool y = ArgAsBoolean(a1);                                                                  \
        GetHelp()->SetBooleanResult(result, (Expression));                                                \
    }

// Both operands are read into x and y before the expression is formed, so a deciding left side
// does not skip reading the right one. "implies" is false in a single case, a true x with a false
// y.
KERN_OCL_LOGIC(Or, "or", x || y)
KERN_OCL_LOGIC(And, "and", x && y)
KERN_OCL_LOGIC(Xor, "xor", x != y)
KERN_OCL_LOGIC(Implies, "implies", !x || y)

void TBOS_Not::Init() { InitSymbol("not", {GetHelp()->BooleanType}, dmNone, GetHelp()->BooleanType, true); }
EVALUATE(Not) {
    UNUSED_ARGS;
    GetHelp()->SetBooleanResult(result, !ArgAsBoolean(a0));
}

void TBOS_If::Init() { InitSymbol("if", {GetHelp()->BooleanType, nullptr, nullptr}, dmCommonSuperOfArg2Arg3, nullptr, true); }
EVALUATE(If) {
    UNUSED_ARGS;
    // Just the chosen branch is handed over. A value that branch computed moves into the result,
    // one it merely refers to goes by the value's own rule. The static type is the common super
    // type of both branches, so either one fits.
    HandOver(ArgAsBoolean(a0) ? a1 : a2, result);
}

// ---------------------------------------------------------------- collections

void TBOS_Size::Init() { InitSymbol("size", {GetHelp()->UntypedListType}, dmNone, GetHelp()->IntegerType, true); }
EVALUATE(Size) {
    UNUSED_ARGS;
    // An absent collection counts as empty: size is 0, isEmpty true and notEmpty false.
    TKernElement* list = ArgListOrNull(a0);
    GetHelp()->SetIntegerResult(result, list ? Values().ListCount(list) : 0);
}

namespace {

int32_t CountEqual(TKernElement* list, TKernElement* value, bool stopAtFirst) {
    // includes and count go by IsEqual for object lists too, while MemberIndex uses ListIndexOf
    // there. An absent value is never found, whatever the list holds.
    if (!list || !value) return 0;
    auto* wanted = dynamic_cast<TKernDirectElement*>(value);
    TKernOclValueAccess& v = Values();
    int32_t found = 0;
    const int32_t n = v.ListCount(list);
    for (int32_t i = 0; i < n; ++i) {
        auto* e = dynamic_cast<TKernDirectElement*>(v.ListGet(list, i));
        if (e && wanted && e->IsEqual(wanted)) {
            ++found;
            // includes needs one match, count needs them all: in [3, 5, 3] the search for 3 stops
            // at 1 or goes on to 2.
            if (stopAtFirst) break;
        }
    }
    return found;
}

}  // namespace

void TBOS_Includes::Init() {
    InitSymbol("includes", {GetHelp()->UntypedListType, nullptr}, dmNone, GetHelp()->BooleanType, true);
}
EVALUATE(Includes) {
    UNUSED_ARGS;
    GetHelp()->SetBooleanResult(result, CountEqual(ArgListOrNull(a0), ValueOf(a1), true) > 0);
}

void TBOS_Count::Init() {
    InitSymbol("count", {GetHelp()->UntypedListType, nullptr}, dmNone, GetHelp()->IntegerType, true);
}
EVALUATE(Count) {
    UNUSED_ARGS;
    GetHelp()->SetIntegerResult(result, CountEqual(ArgListOrNull(a0), ValueOf(a1), false));
}

void TBOS_IncludesAll::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("includesAll", {h.UntypedListType, h.UntypedListType}, dmNone, h.BooleanType, true);
}
EVALUATE(IncludesAll) {
    UNUSED_ARGS;
    TKernElement* a = ArgListOrNull(a0);
    TKernElement* b = ArgListOrNull(a1);
    TKernOclValueAccess& v = Values();
    // True until disproved, so an empty or absent second collection gives true, even when the
    // first is absent. Multiplicity plays no part: [1, 2] includes all of [1, 1]. The loop ends at
    // the first element not found.
    bool all = true;
    if (b && v.ListCount(b) > 0) {
        if (!a) {
            all = false;
        } else {
            const int32_t n = v.ListCount(b);
            for (int32_t i = 0; i < n && all; ++i) all = Contains(a, v.ListGet(b, i));
        }
    }
    GetHelp()->SetBooleanResult(result, all);
}

void TBOS_IsEmpty::Init() { InitSymbol("isEmpty", {GetHelp()->UntypedListType}, dmNone, GetHelp()->BooleanType, true); }
EVALUATE(IsEmpty) {
    UNUSED_ARGS;
    TKernElement* list = ArgListOrNull(a0);
    GetHelp()->SetBooleanResult(result, !list || Values().ListCount(list) == 0);
}

void TBOS_NotEmpty::Init() { InitSymbol("notEmpty", {GetHelp()->UntypedListType}, dmNone, GetHelp()->BooleanType, true); }
EVALUATE(NotEmpty) {
    UNUSED_ARGS;
    TKernElement* list = ArgListOrNull(a0);
    GetHelp()->SetBooleanResult(result, list && Values().ListCount(list) > 0);
}

namespace {

// 1: null (or no object), 0: a value (or an object), -1: neither an
// attribute nor a single reference.
int NullState(TKernElement* value) {
    if (!value) return -1;
    TKernOclValueAccess& v = Values();
    if (v.IsAttribute(value)) return v.IsNull(value) ? 1 : 0;
    if (v.IsSingleReference(value)) return v.ObjectOfElement(value) ? 0 : 1;
    return -1;
}

}  // namespace

void TBOS_IsNull::Init() { InitSymbol("isNull", {GetHelp()->AttributeType}, dmNone, GetHelp()->BooleanType, true); }
EVALUATE(IsNull) {
    UNUSED_ARGS;
    // The states 1 and -1 both count as null, so an absent value is null and notNull is the exact
    // negation.
    GetHelp()->SetBooleanResult(result, NullState(ValueOf(a0)) != 0);
}

void TBOS_NotNull::Init() { InitSymbol("notNull", {GetHelp()->AttributeType}, dmNone, GetHelp()->BooleanType, true); }
EVALUATE(NotNull) {
    UNUSED_ARGS;
    GetHelp()->SetBooleanResult(result, NullState(ValueOf(a0)) == 0);
}

void TBOS_Sum::Init() { InitSymbol("sum", {GetHelp()->NumericListType}, dmListElementOfArg1, nullptr, true); }
EVALUATE(Sum) {
    UNUSED_ARGS;
    // Added up as double whatever the element type; SetNumericResult converts the total once, so
    // fractions are not rounded element by element. An absent or empty list gives 0.
    double sum = 0.0;
    if (TKernElement* list = ArgListOrNull(a0)) {
        const int32_t n = Values().ListCount(list);
        for (int32_t i = 0; i < n; ++i) sum += ElementAsFloat(Values().ListGet(list, i));
    }
    SetNumericResult(*GetHelp(), result, sum);
}

namespace {

double Extreme(TKernElement* list, bool largest) {
    if (!list) return 0.0;
    TKernOclValueAccess& v = Values();
    const int32_t n = v.ListCount(list);
    if (n == 0) return 0.0;
    // Starts from the first element and not from 0, which would win over a list of negative
    // values: the largest of [-5, -2] is -2.
    double best = ElementAsFloat(v.ListGet(list, 0));
    for (int32_t i = 1; i < n; ++i) {
        const double x = ElementAsFloat(v.ListGet(list, i));
        if (largest ? x > best : x < best) best = x;
    }
    return best;
}

}  // namespace

void TBOS_MaxValue::Init() { InitSymbol("maxValue", {GetHelp()->NumericListType}, dmListElementOfArg1, nullptr, true); }
EVALUATE(MaxValue) {
    UNUSED_ARGS;
    SetNumericResult(*GetHelp(), result, Extreme(ArgListOrNull(a0), true));
}

void TBOS_MinValue::Init() { InitSymbol("minValue", {GetHelp()->NumericListType}, dmListElementOfArg1, nullptr, true); }
EVALUATE(MinValue) {
    UNUSED_ARGS;
    SetNumericResult(*GetHelp(), result, Extreme(ArgListOrNull(a0), false));
}

void TBOS_Average::Init() { InitSymbol("average", {GetHelp()->NumericListType}, dmNone, GetHelp()->FloatType, true); }
EVALUATE(Average) {
    UNUSED_ARGS;
    double average = 0.0;
    if (TKernElement* list = ArgListOrNull(a0)) {
        const int32_t n = Values().ListCount(list);
        double sum = 0.0;
        for (int32_t i = 0; i < n; ++i) sum += ElementAsFloat(Values().ListGet(list, i));
        // n counts null elements too: 4, null and 2 give 6 / 3 = 2. The test avoids 0 / 0 and
        // leaves 0 for an empty list.
        if (n > 0) average = sum / n;
    }
    GetHelp()->SetFloatResult(result, average);
}

// Iterators: the evaluator calls them once per element with the body node
// (a0), the loop variable (a1) and the iteration's result.
void TBOS_Exists::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    // Init lists the operands as written, collection then condition, while Evaluate receives the
    // body in a0 and the element in a1.
    InitSymbol("exists", {h.UntypedListType, h.BooleanType}, dmNone, h.BooleanType, true);
}
EVALUATE(Exists) {
    UNUSED_ARGS;
    // The result carries the state from one call to the next, so it has to be false before the
    // first element; an empty collection then keeps false. Once a body was true, the remaining
    // calls leave the result true.
    GetHelp()->SetBooleanResult(result, ArgAsBoolean(result) || ArgAsBoolean(a0));
}

void TBOS_ForAll::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("forAll", {h.UntypedListType, h.BooleanType}, dmNone, h.BooleanType, true);
}
EVALUATE(ForAll) {
    UNUSED_ARGS;
    // The mirror image of exists: the start value must be true, which an empty collection keeps,
    // and one false body turns the result false for good.
    GetHelp()->SetBooleanResult(result, ArgAsBoolean(result) && ArgAsBoolean(a0));
}

void TBOS_Union::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("union", {h.UntypedListType, h.UntypedListType}, dmCommonSuperOfArg1Arg2, nullptr, true);
}
EVALUATE(Union) {
    UNUSED_ARGS;
    TKernElement* a = ArgListOrNull(a0);
    TKernElement* b = ArgListOrNull(a1);
    // With an absent first operand the second one alone is the union.
    if (!a) {
        GetHelp()->CopyArgumentToResult(a1, result);
        return;
    }
    GetHelp()->CopyArgumentToResult(a0, result);
    // AddValue takes the list b apart and puts its elements behind those of a: [1, 2] and [3] give
    // [1, 2, 3].
    if (b) AddValue(ResultList(result), b);
}

void TBOS_Intersection::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("intersection", {h.UntypedListType, h.UntypedListType}, dmCommonSuperOfArg1Arg2, nullptr, true);
}
EVALUATE(Intersection) {
    UNUSED_ARGS;
    TKernElement* a = ArgListOrNull(a0);
    TKernElement* b = ArgListOrNull(a1);
    if (!a) {
        GetHelp()->CopyArgumentToResult(a1, result);
        return;
    }
    TKernOclValueAccess& v = Values();
    // Runs over the shorter list and searches the longer one, so 100 and 3 elements need 3
    // searches. The elements are therefore added in the order of the shorter list; with equal
    // lengths that is a.
    TKernElement* shorter = a;
    TKernElement* other = b;
    if (b && v.ListCount(b) < v.ListCount(a)) std::swap(shorter, other);
    // Also with only the first operand present the result is an empty list.
    TKernElement* out = NewResultList(result);
    if (!b) return;
    const int32_t n = v.ListCount(shorter);
    for (int32_t i = 0; i < n; ++i) {
        TKernElement* e = v.ListGet(shorter, i);
        if (Contains(other, e)) v.ListAdd(out, e);
    }
}

void TBOS_Difference::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("difference", {h.UntypedListType, h.UntypedListType}, dmArg1, nullptr, true);
}
EVALUATE(Difference) {
    UNUSED_ARGS;
    TKernElement* a = ArgListOrNull(a0);
    TKernElement* b = ArgListOrNull(a1);
    if (!a) {
        result->SetOwnedValue(nullptr);
        return;
    }
    // b is read before the copy is made: the copy may take a's value over.
    std::vector<TKernElement*> removals;
    TKernOclValueAccess& v = Values();
    if (b) {
        const int32_t n = v.ListCount(b);
        for (int32_t i = 0; i < n; ++i) removals.push_back(v.ListGet(b, i));
    }
    GetHelp()->CopyArgumentToResult(a0, result);
    TKernElement* copy = ResultList(result);
    // Each element of b takes out at most one match: [1, 1, 2] minus [1] leaves [1, 2]. The offset
    // is looked up anew each time, because a removal shifts the elements behind it.
    for (TKernElement* e : removals) {
        const int32_t at = MemberIndex(copy, e);
        if (at >= 0) v.ListRemoveByIndex(copy, at);
    }
}

void TBOS_Including::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("including", {h.UntypedListType, h.ModelClass}, dmCommonSuperOfArg1Arg2, nullptr, true);
}
namespace {
// Shared by including, append and prepend. The collection is brought into the result before the
// change, and a value that is itself a list contributes its elements.
void IncludeValue(TKernOclSymbolHelp& h, TKernOclNode* a0, TKernOclNode* a1, TKernOclNode* result, bool inFront,
                  const TKernOclSymbol& s) {
    TKernElement* value = ValueOf(a1);
    TKernElement* list = nullptr;
    if (s.ArgListOrNull(a0)) {
        h.CopyArgumentToResult(a0, result);
        list = ResultList(result);
    } else {
        list = NewResultList(result);  // an absent collection counts as empty
    }
    // Position 0 puts the value in front, -1 appends it; an absent value leaves the list as it is.
    AddValue(list, value, inFront ? 0 : -1);
}
}  // namespace
EVALUATE(Including) {
    UNUSED_ARGS;
    IncludeValue(*GetHelp(), a0, a1, result, false, *this);
}

void TBOS_Excluding::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("excluding", {h.UntypedListType, h.ModelClass}, dmArg1, nullptr, true);
}
EVALUATE(Excluding) {
    UNUSED_ARGS;
    TKernElement* value = ValueOf(a1);
    GetHelp()->CopyArgumentToResult(a0, result);
    TKernElement* copy = result->GetHeldValue();
    // With nothing to remove, or no list to remove it from, the copied argument is already the
    // result.
    if (!copy || !Values().IsList(copy) || !value) return;
    ResultList(result);
    // Takes out the first match alone: [2, 5, 2] excluding 2 gives [5, 2].
    const int32_t at = MemberIndex(copy, value);
    if (at >= 0) Values().ListRemoveByIndex(copy, at);
}

void TBOS_SymmetricDifference::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("symmetricDifference", {h.UntypedListType, h.UntypedListType}, dmCommonSuperOfArg1Arg2, nullptr, true);
}
EVALUATE(SymmetricDifference) {
    UNUSED_ARGS;
    TKernElement* a = ArgListOrNull(a0);
    TKernElement* b = ArgListOrNull(a1);
    if (!a) {
        // An absent first operand gives an empty value.
        result->SetOwnedValue(nullptr);
        return;
    }
    if (!b) {
        // With only the first operand present the result is a copy of it.
        GetHelp()->CopyArgumentToResult(a0, result);
        return;
    }
    TKernOclValueAccess& v = Values();
    TKernElement* out = NewResultList(result);
    const int32_t na = v.ListCount(a);
    // Two passes: first what a has and b lacks, then what b has and a lacks. [1, 2, 3] and [3, 4]
    // give [1, 2, 4]. Membership is tested against the operands, not against the growing result.
    for (int32_t i = 0; i < na; ++i) {
        TKernElement* e = v.ListGet(a, i);
        if (!Contains(b, e)) v.ListAdd(out, e);
    }
    const int32_t nb = v.ListCount(b);
    for (int32_t i = 0; i < nb; ++i) {
        TKernElement* e = v.ListGet(b, i);
        if (!Contains(a, e)) v.ListAdd(out, e);
    }
}

void TBOS_Select::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("select", {h.ModelClassListType, h.BooleanType}, dmArg1, nullptr, true);
}
EVALUATE(Select) {
    UNUSED_ARGS;
    // Called once per element, with the condition in a0 and the element in a1. The list must
    // already be in the result, as nothing here creates it; an element without a value is left
    // out.
    if (ArgAsBoolean(a0) && ValueOf(a1)) Values().ListAdd(result->GetHeldValue(), ValueOf(a1));
}

void TBOS_Reject::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("reject", {h.ModelClassListType, h.BooleanType}, dmArg1, nullptr, true);
}
EVALUATE(Reject) {
    UNUSED_ARGS;
    // The same as select with the condition turned round; the test for a missing element stays.
    if (!ArgAsBoolean(a0) && ValueOf(a1)) Values().ListAdd(result->GetHeldValue(), ValueOf(a1));
}

void TBOS_Collect::Init() { InitSymbol("collect", {GetHelp()->UntypedListType, nullptr}, dmListOfArg2, nullptr, true); }
EVALUATE(Collect) {
    UNUSED_ARGS;
    TKernElement* body = ValueOf(a0);
    // An absent body value adds nothing, so the result can be shorter than the collection; the
    // same holds for a reference without an object.
    if (!body) return;
    TKernOclValueAccess& v = Values();
    TKernElement* list = result->GetHeldValue();
    if (v.IsList(body)) {
        // Checked before the elements are added, with the sum in 64 bits so that two large 32-bit
        // counts cannot overflow.
        OclCheckSize(int64_t{v.ListCount(list)} + v.ListCount(body), result->Position);
        AddValue(list, body);  // one level of flattening
    } else if (v.IsSingleReference(body)) {
        // The object goes into the list, not the reference that led to it.
        if (TKernElement* object = v.ObjectOfElement(body)) v.ListAdd(list, object);
    } else {
        v.ListAdd(list, body);
    }
}

namespace {

// asSequence, asBag, asSet: the argument as a list of its own; a list of the
// object space is copied first.
void AsList(TKernOclSymbolHelp& h, TKernOclNode* a0, TKernOclNode* result, uint8_t duplicateMode) {
    TKernElement* value = ValueOf(a0);
    if (!value) {
        result->SetOwnedValue(nullptr);
        return;
    }
    TKernOclValueAccess& v = Values();
    if (v.IsList(value)) {
        h.CopyArgumentToResult(a0, result);
    } else if (auto* direct = dynamic_cast<TKernDirectElement*>(value)) {
        direct->GetAsList(result);
    }
    TKernElement* list = ResultList(result);
    if (list && v.IsList(list)) {
        // Mode 1 is set first in each case, so the 0 that follows for asSet is a change of mode
        // even if the copied list already came with 0.
        v.ListSetDuplicateMode(list, 1);
        if (duplicateMode == 0) v.ListSetDuplicateMode(list, 0);
    }
}

}  // namespace

void TBOS_AsSequence::Init() { InitSymbol("asSequence", {GetHelp()->UntypedListType}, dmListOfArg1, nullptr, true); }
EVALUATE(AsSequence) {
    UNUSED_ARGS;
    AsList(*GetHelp(), a0, result, 1);
}

void TBOS_AsBag::Init() { InitSymbol("asBag", {GetHelp()->UntypedListType}, dmListOfArg1, nullptr, true); }
EVALUATE(AsBag) {
    UNUSED_ARGS;
    // The same call as for asSequence; asSet alone passes 0.
    AsList(*GetHelp(), a0, result, 1);
}

void TBOS_AsSet::Init() { InitSymbol("asSet", {GetHelp()->UntypedListType}, dmListOfArg1, nullptr, true); }
EVALUATE(AsSet) {
    UNUSED_ARGS;
    AsList(*GetHelp(), a0, result, 0);
}

void TBOS_Append::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("append", {h.UntypedListType, h.ModelClass}, dmCommonSuperOfArg1Arg2, nullptr, true);
}
EVALUATE(Append) {
    UNUSED_ARGS;
    // Makes the same call as including, so the two give equal results.
    IncludeValue(*GetHelp(), a0, a1, result, false, *this);
}

void TBOS_Prepend::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("prepend", {h.UntypedListType, h.ModelClass}, dmCommonSuperOfArg1Arg2, nullptr, true);
}
EVALUATE(Prepend) {
    UNUSED_ARGS;
    IncludeValue(*GetHelp(), a0, a1, result, true, *this);
}

void TBOS_SubSequence::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("subSequence", {h.UntypedListType, h.IntegerType, h.IntegerType}, dmArg1, nullptr, true);
}
EVALUATE(SubSequence) {
    UNUSED_ARGS;
    TKernElement* a = ArgListOrNull(a0);
    // An absent collection is an error here, while at, first and last answer it with no value.
    if (!a) throw EKernOclRunTimeError(Format("%d:Argument of '%s' is not a list", {0, "->subSequence"}), 0);
    TKernOclValueAccess& v = Values();
    std::vector<TKernElement*> picked;
    const int64_t n = v.ListCount(a);
    // The bounds are 1-based and inclusive and are cut to the list: in [a, b, c, d], 2 to 3 picks
    // b and c, 0 to 9 picks all four, and 3 to 2 picks nothing. In 64 bits the counter can also
    // step past the largest 32-bit index.
    const int64_t from = std::max<int64_t>(ArgAsInteger(a1), 1);
    const int64_t to = std::min<int64_t>(ArgAsInteger(a2), n);
    for (int64_t i = from; i <= to; ++i) picked.push_back(v.ListGet(a, static_cast<int32_t>(i - 1)));
    TKernElement* out = NewResultList(result);
    for (TKernElement* e : picked) v.ListAdd(out, e);
}

void TBOS_At::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("at", {h.UntypedListType, h.IntegerType}, dmListElementOfArg1, nullptr, true);
}
EVALUATE(At) {
    UNUSED_ARGS;
    TKernElement* a = ArgListOrNull(a0);
    const int32_t i = ArgAsInteger(a1);
    // The index is 1-based, and one outside the list gives no value rather than an error: in a
    // list of three, 3 reads offset 2, while 0 and 4 give nothing.
    if (!a || i < 1 || i > Values().ListCount(a)) {
        result->SetOwnedValue(nullptr);
        return;
    }
    HandOverElement(Values().ListGet(a, i - 1), result);
}

void TBOS_First::Init() { InitSymbol("first", {GetHelp()->UntypedListType}, dmListElementOfArg1, nullptr, true); }
EVALUATE(First) {
    UNUSED_ARGS;
    TKernElement* a = ArgListOrNull(a0);
    if (!a || Values().ListCount(a) == 0) {
        result->SetOwnedValue(nullptr);
        return;
    }
    HandOverElement(Values().ListGet(a, 0), result);
}

void TBOS_Last::Init() { InitSymbol("last", {GetHelp()->UntypedListType}, dmListElementOfArg1, nullptr, true); }
EVALUATE(Last) {
    UNUSED_ARGS;
    TKernElement* a = ArgListOrNull(a0);
    // An absent list becomes count 0, so one test covers absent and empty, and n - 1 is a valid
    // offset afterwards.
    const int32_t n = a ? Values().ListCount(a) : 0;
    if (n == 0) {
        result->SetOwnedValue(nullptr);
        return;
    }
    HandOverElement(Values().ListGet(a, n - 1), result);
}

// orderby and orderdescending: the evaluator sorts; the operation adds nothing.
void TBOS_OrderBy::Init() { InitSymbol("orderby", {GetHelp()->UntypedListType, nullptr}, dmArg1, nullptr, true); }
EVALUATE(OrderBy) { UNUSED_ARGS; }

void TBOS_OrderDescending::Init() {
    InitSymbol("orderdescending", {GetHelp()->UntypedListType, nullptr}, dmArg1, nullptr, true);
}
EVALUATE(OrderDescending) { UNUSED_ARGS; }

// ---------------------------------------------------------------- types

void TBOS_AsString::Init() { InitSymbol("asString", {nullptr}, dmNone, GetHelp()->StringType, true); }
EVALUATE(AsString) {
    UNUSED_ARGS;
    GetHelp()->SetStringResult(result, ElementAsString(a0));
}

void TBOS_Name::Init() { InitSymbol("name", {GetHelp()->MetaType}, dmNone, GetHelp()->StringType, true); }
EVALUATE(Name) {
    UNUSED_ARGS;
    // The same conversion as asString; the difference is that Init demands a type as the operand.
    GetHelp()->SetStringResult(result, ElementAsString(a0));
}

namespace {

// The expression names of the class's attributes, or of its association
// ends, in member order, as a new list of texts.
void MemberNames(TKernOclSymbolHelp& h, const TKernOclSymbol& s, TKernOclNode* a0, TKernOclNode* result,
                 bool attributes) {
    // An operand that is no class is refused before the result is touched.
    auto* type = dynamic_cast<TKernClassTypeInfo*>(s.ArgAsType(a0));
    if (!type) {
        throw EKernOclRunTimeError(
            Format("%d:Can not take attributes of a non-class (%s)", {0, s.ElementAsString(a0)}), 0);
    }
    TKernOclValueAccess& v = Values();
    TKernElement* list = v.NewList(h.StringListType);
    // The result owns the list before it is filled, so an exception in the loop does not leak it.
    result->SetOwnedValue(list);
    for (const std::string& name : OclClassMemberNames(type, attributes)) {
        // The temporary is freed at the end of each pass, also when a call in between throws.
        std::unique_ptr<TKernElement> text(v.NewAttribute(h.StringType));
        v.SetAttributeValue(text.get(), Variant(name));
        v.ListAdd(list, text.get());
    }
}

}  // namespace

void TBOS_Attributes::Init() {
    InitSymbol("attributes", {GetHelp()->MetaType}, dmNone, GetHelp()->StringListType, true);
}
EVALUATE(Attributes) {
    UNUSED_ARGS;
    MemberNames(*GetHelp(), *this, a0, result, true);
}

void TBOS_AssociationEnds::Init() {
    InitSymbol("associationEnds", {GetHelp()->MetaType}, dmNone, GetHelp()->StringListType, true);
}
EVALUATE(AssociationEnds) {
    UNUSED_ARGS;
    MemberNames(*GetHelp(), *this, a0, result, false);
}

void TBOS_AllInstances::Init() { InitSymbol("allInstances", {GetHelp()->MetaType}, dmObjectList, nullptr, true); }
EVALUATE(AllInstances) {
    UNUSED_ARGS;
    TKernValueTypeInfo* type = ArgAsType(a0);
    // An operand that is no type is treated like a type for which no list comes back: both give no
    // value.
    TKernElement* instances = type ? Values().AllInstances(type) : nullptr;
    if (!instances) {
        result->SetOwnedValue(nullptr);
        return;
    }
    // The evaluator's element filter applies as it does to navigation.
    GetHelp()->PutFilteredList(instances, result);
}

void TBOS_OclType::Init() { InitSymbol("oclType", {nullptr}, dmNone, GetHelp()->MetaType, true); }
EVALUATE(OclType) {
    UNUSED_ARGS;
    TKernElement* value = ValueOf(a0);
    // The type is referenced, not owned, by the result; an absent value has no type and gives a
    // null reference.
    result->SetReferenceValue(value ? value->GetKernType() : nullptr);
}

void TBOS_OclIsKindOf::Init() {
    InitSymbol("oclIsKindOf", {nullptr, GetHelp()->MetaType}, dmNone, GetHelp()->BooleanType, true);
}
EVALUATE(OclIsKindOf) {
    UNUSED_ARGS;
    TKernValueTypeInfo* type = TypeArgument(a1, "->oclIsKindOf");
    TKernElement* value = TestedValue(a0);
    TKernMetaElement* own = value ? value->GetKernType() : nullptr;
    // True for the named type and for types that conform to it. For a reference the type of its
    // object decides, and without an object the answer is false.
    GetHelp()->SetBooleanResult(result, own && own->ConformsTo(type));
}

void TBOS_OclIsTypeOf::Init() {
    InitSymbol("oclIsTypeOf", {nullptr, GetHelp()->MetaType}, dmNone, GetHelp()->BooleanType, true);
}
EVALUATE(OclIsTypeOf) {
    UNUSED_ARGS;
    TKernValueTypeInfo* type = TypeArgument(a1, "->oclIsTypeOf");
    TKernElement* value = TestedValue(a0);
    // Compares type objects by identity, so an object of a subclass is not of its superclass's
    // type, although oclIsKindOf answers true for it.
    GetHelp()->SetBooleanResult(result, value && value->GetKernType() == type);
}

void TBOS_OclAsType::Init() { InitSymbol("oclAsType", {nullptr, GetHelp()->MetaType}, dmTypeCast, nullptr, true); }
EVALUATE(OclAsType) {
    UNUSED_ARGS;
    TKernValueTypeInfo* type = TypeArgument(a1, "->oclAsType");
    TKernElement* value = TestedValue(a0);
    if (!value) {
        result->SetOwnedValue(nullptr);
        return;
    }
    TKernMetaElement* own = value->GetKernType();
    // The value is not converted: the cast succeeds if its actual type already conforms to the
    // target. An object of a subclass can be cast to its superclass, while an object of the
    // superclass itself cannot be cast to the subclass.
    if (!own || !own->ConformsTo(type)) {
        throw EKernOclRunTimeError(Format("%d:Invalid OCL-cast, tried to cast a %s to a %s",
                                          {0, own ? own->GetStringRepresentation(1) : std::string(),
                                           type->GetStringRepresentation(1)}),
                                   0);
    }
    // Ownership can move just when the value is the one a0 holds. If TestedValue followed a
    // reference, the object is not a0's to give and is referenced instead.
    if (value == ValueOf(a0) && a0->GetOwnsValue()) a0->HandValueTo(result);
    else result->SetReferenceValue(value);
}

void TBOS_StrToDate::Init() { InitSymbol("strToDate", {GetHelp()->StringType}, dmNone, GetHelp()->DateTimeType, true); }
EVALUATE(StrToDate) {
    UNUSED_ARGS;
    GetHelp()->SetDateTimeResult(result, StrToDate(ElementAsString(a0)));
}

// ---------------------------------------------------------------- patterns

void TBOS_SqlLike::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("sqlLike", {h.StringType, h.StringType}, dmNone, h.BooleanType, true);
}
EVALUATE(SqlLike) {
    UNUSED_ARGS;
    // The last argument is the sole difference between the two operations: true here, false in
    // sqlLikeCaseInsensitive.
    GetHelp()->SetBooleanResult(result, OclSqlLike(ElementAsString(a0), ElementAsString(a1), true));
}

void TBOS_SqlLikeCaseInsensitive::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("sqlLikeCaseInsensitive", {h.StringType, h.StringType}, dmNone, h.BooleanType, true);
}
EVALUATE(SqlLikeCaseInsensitive) {
    UNUSED_ARGS;
    GetHelp()->SetBooleanResult(result, OclSqlLike(ElementAsString(a0), ElementAsString(a1), false));
}

void TBOS_RegExpMatch::Init() {
    TKernOclSymbolHelp& h = *GetHelp();
    InitSymbol("regExpMatch", {h.StringType, h.StringType}, dmNone, h.BooleanType, true);
}
EVALUATE(RegExpMatch) {
    UNUSED_ARGS;
    GetHelp()->SetBooleanResult(result, OclRegExpMatch(ElementAsString(a0), ElementAsString(a1)));
}

std::vector<std::string> OclClassMemberNames(TKernClassTypeInfo* classType, bool attributes) {
    std::vector<std::string> names;
    TKernMemberRTInfoList& members = classType->GetMemberRTInfoList();
    for (int32_t i = 0; i < members.Count(); ++i) {
        // Keeps the order of the member list. A member that is neither attribute nor role appears
        // in neither result, so the two calls together need not cover the whole class.
        TKernMemberRTInfo* member = members.GetMember(i);
        if (attributes ? member->IsAttribute() : member->IsRole()) names.push_back(member->GetExpressionName());
    }
    return names;
}

// ---------------------------------------------------------------- registration

namespace {

// constinit makes the compiler refuse an initialiser that would run at program start, so the
// holder is ready before dynamic initialisers elsewhere, whatever their order.
constinit ProcessValue<TKernOclExtensionHook> hook{"ocl.extensionHook"};

TKernOclExtensionHook& Hook() { return *hook; }

}  // namespace

// Returned by value, so a caller can keep the present hook and call it from the one it sets in its
// place.
TKernOclExtensionHook GetOclExtensionHook() { return Hook(); }
// Has no effect on dictionaries already filled, since the hook is read once per call of
// RegisterStandardOperations.
void SetOclExtensionHook(TKernOclExtensionHook hook) { Hook() = std::move(hook); }

// Creates one symbol per listed operation with the dictionary's helper and then runs the hook, so
// an extension finds the standard symbols already added. The hook is copied first, which lets it
// replace itself while it runs; an empty hook is skipped.
void RegisterStandardOperations(TKernSymbolDictionary& dictionary) {
    TKernOclSymbolHelp* help = dictionary.GetHelp();
#define KERN_OCL_REGISTER(Name) dictionary.AddSymbol(TKernOclSymbol::Create<TBOS_##Name>(help));
    KERN_OCL_OPERATIONS(KERN_OCL_REGISTER)
#undef KERN_OCL_REGISTER
    if (TKernOclExtensionHook hook = Hook()) hook(dictionary);
}

}  // namespace kalmor
