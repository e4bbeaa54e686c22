/*
 * Provides fake attribute and list values, and a fixture that runs single expression operations on
 * them. The constructor replaces the registered attribute types with the fakes, builds run-time
 * information from an empty model and installs the fixture as the value access, so that operations
 * reach the fakes through the methods at the end. Helpers such as Int or Ints wrap values in
 * argument nodes, Apply evaluates a named operation on them, and Show turns a result into text.
 * Lists own copies of their elements, so ownership of a value passed in stays with the caller.
 */
#include "testing/ocl/OclValueFixture.h"

#include <algorithm>

#include "base/Exception.h"
#include "kern/KernRegistries.h"

namespace kalmor::testing {

// ---------------------------------------------------------------- values

TKernBusinessElement* FakeAttribute::Create(TKernElement*) const { return new FakeAttribute(); }

void FakeAttribute::Assign(TKernElement* source) {
    auto* other = dynamic_cast<FakeAttribute*>(source);
    // The lines below rely on AssignError not returning, as other is null in that case.
    if (!other) AssignError(source);
    Value = other->Value;
    Null = other->Null;
}

std::string FakeAttribute::GetStringRepresentation(int32_t) {
    // A null and an empty value both read as an empty string; Show tells a null apart by testing
    // the flag itself.
    if (Null || Value.IsEmptyOrNull()) return {};
    if (Value.Kind() == VarKind::Boolean) return Value.AsBoolean() ? "True" : "False";
    return Value.AsString();
}

int FakeAttribute::CompareToAs(TKernCompareType, TKernElement* other) {
    auto* o = dynamic_cast<FakeAttribute*>(other);
    if (!o) CompareError(other);
    // Null sorts before any value: a null against a value gives 0 - 1 = -1, the reverse gives 1,
    // and two nulls are equal.
    if (Null || o->Null) return int(o->Null) - int(Null);
    // Numbers are compared as numbers, since as text "10" would come before "9". Other pairs,
    // including a number with a text, are compared by their string form.
    if (Value.IsNumeric() && o->Value.IsNumeric()) {
        const double a = Value.AsDouble(), b = o->Value.AsDouble();
        return a < b ? -1 : a > b ? 1 : 0;
    }
    const std::string a = GetStringRepresentation(1), b = o->GetStringRepresentation(1);
    return a < b ? -1 : a > b ? 1 : 0;
}

void FakeAttribute::GetAsList(TKernIndirectElement* holder) {
    auto* list = new FakeList();
    // The list gets a copy, so the holder can own and free it without touching this attribute.
    list->AddCopy(this);
    holder->SetOwnedValue(list);
}

FakeList::~FakeList() {
    for (TKernElement* e : Elements) delete e;
}

void FakeList::Assign(TKernElement* source) {
    auto* other = dynamic_cast<FakeList*>(source);
    if (!other) AssignError(source);
    for (TKernElement* e : other->Elements) AddCopy(e);
    DuplicateMode = other->DuplicateMode;
}

void FakeList::AddCopy(TKernElement* element, int32_t at) {
    if (!GetMutable()) ChangeImmutableError("AddElementToList");
    auto* member = dynamic_cast<TKernBusinessElement*>(element);
    if (!member) throw Exception("FakeList: element is no value");
    // In mode 0 an element equal to one already held is dropped silently: adding 3 to [1, 3]
    // changes nothing. The test runs before the copy is made, so there is nothing to free.
    if (DuplicateMode == 0) {
        for (TKernElement* e : Elements) {
            if (static_cast<TKernDirectElement*>(e)->IsEqual(element)) return;
        }
    }
    TKernElement* copy = member->CreateCopy();
    // A negative position means append; otherwise it may be at most the current count.
    if (at < 0) Elements.push_back(copy);
    else Elements.insert(Elements.begin() + at, copy);
}

// ---------------------------------------------------------------- fixture

OclValueFixture::OclValueFixture() {
    // The fake classes stand in for the attribute value types (the process
    // reset after the test restores the registry).
    TKernMemberTypeList& types = MemberTypes();
    const std::pair<const char*, TClass> fakes[] = {
        {"Attribute", FakeAttribute::StaticClass()}, {"Numeric", FakeNumeric::StaticClass()},
        {"Integer", FakeInteger::StaticClass()},     {"Float", FakeFloat::StaticClass()},
        {"Currency", FakeCurrency::StaticClass()},   {"String", FakeString::StaticClass()},
        {"Boolean", FakeBoolean::StaticClass()},     {"DateTime", FakeDateTime::StaticClass()},
    };
    for (const auto& [name, cls] : fakes) {
        // A name that is already registered is removed first, so that it stands for the fake class
        // alone.
        if (types.DescriptorByName(name)) types.RemoveMemberType(name);
        types.AddMemberType(name, cls, true);
    }
    model_ = std::make_unique<TMoldModel>();
    // No classes are needed in the model, because the lookups below ask just for attribute types
    // and for lists of them.
    rt_ = std::make_unique<TKernSystemRTInfo>(*model_);
    System = rt_->GetSystemTypeInfo();
    auto type = [this](const char* name) { return System->GetAttributeTypeInfoByName(name); };
    Attribute = type("Attribute");
    Numeric = type("Numeric");
    Integer = type("Integer");
    Float = type("Float");
    Currency = type("Currency");
    String = type("String");
    Boolean = type("Boolean");
    DateTime = type("DateTime");
    Untyped = System->GetListTypeInfoByElement(nullptr);
    NumericList = System->GetListTypeInfoByElement(Numeric);
    StringList = System->GetListTypeInfoByElement(String);
    IntegerList = System->GetListTypeInfoByElement(Integer);
    FloatList = System->GetListTypeInfoByElement(Float);
    previous_ = InstallOclValueAccess(this);
}

OclValueFixture::~OclValueFixture() {
    // The dictionary was built on System, which comes from rt_, so it has to go first. The type
    // pointers held by the fixture are not usable after the next line.
    dictionary_.reset();
    rt_.reset();
    InstallOclValueAccess(previous_);
}

TKernSymbolDictionary& OclValueFixture::Dictionary() {
    // Built on first use, so tests that don't look up an operation skip the registration.
    if (!dictionary_) {
        dictionary_ = std::make_unique<TKernSymbolDictionary>(System);
        RegisterStandardOperations(*dictionary_);
    }
    return *dictionary_;
}

// Argument values stand in computed nodes (a literal would keep its value).
std::unique_ptr<TKernOclNode> OclValueFixture::Owning(TKernElement* value, TKernValueTypeInfo* type) {
    auto node = std::make_unique<TKernOclOperation>("value");
    node->SetKernType(type);
    node->SetOwnedValue(value);
    return node;
}

namespace {

TKernElement* NewValue(TKernAttributeTypeInfo* type, const Variant& v) {
    TKernBusinessElement* e = nullptr;
    // The match is on the exact class, and an unlisted one becomes a plain FakeAttribute. The cast
    // below needs each fake to derive from FakeAttribute. The caller owns the result.
    TClass c = type->GetAttributeClass();
    if (c == FakeInteger::StaticClass()) e = new FakeInteger();
    else if (c == FakeFloat::StaticClass()) e = new FakeFloat();
    else if (c == FakeCurrency::StaticClass()) e = new FakeCurrency();
    else if (c == FakeString::StaticClass()) e = new FakeString();
    else if (c == FakeBoolean::StaticClass()) e = new FakeBoolean();
    else if (c == FakeDateTime::StaticClass()) e = new FakeDateTime();
    else if (c == FakeNumeric::StaticClass()) e = new FakeNumeric();
    else e = new FakeAttribute();
    e->SetKernType(type);
    static_cast<FakeAttribute*>(e)->Value = v;
    return e;
}

}  // namespace

std::unique_ptr<TKernOclNode> OclValueFixture::Int(int32_t v) { return Owning(NewValue(Integer, Variant(v)), Integer); }
std::unique_ptr<TKernOclNode> OclValueFixture::Real(double v) { return Owning(NewValue(Float, Variant(v)), Float); }
std::unique_ptr<TKernOclNode> OclValueFixture::Money(double v) {
    // The qualification is needed because the fixture's member Currency hides the type of the same
    // name.
    return Owning(NewValue(Currency, Variant(kalmor::Currency::FromDouble(v))), Currency);
}
std::unique_ptr<TKernOclNode> OclValueFixture::Text(const std::string& v) {
    return Owning(NewValue(String, Variant(v)), String);
}
std::unique_ptr<TKernOclNode> OclValueFixture::Bool(bool v) { return Owning(NewValue(Boolean, Variant(v)), Boolean); }
std::unique_ptr<TKernOclNode> OclValueFixture::NullOf(TKernAttributeTypeInfo* type) {
    TKernElement* e = NewValue(type, Variant());
    // IsNull and Show test this flag, so an empty variant alone would not count as null.
    static_cast<FakeAttribute*>(e)->Null = true;
    return Owning(e, type);
}
// The node holds no value object at all, which Show prints as "-". NullOf, in contrast, gives an
// attribute that is present but null and prints as "null".
std::unique_ptr<TKernOclNode> OclValueFixture::Empty(TKernValueTypeInfo* staticType) { return Owning(nullptr, staticType); }

FakeList* OclValueFixture::NewIntList(const std::vector<int32_t>& values) {
    auto* list = new FakeList();
    list->SetKernType(IntegerList);
    for (int32_t v : values) {
        // The list stores its own copy, so the original is freed at the end of each round, also
        // when AddCopy throws.
        std::unique_ptr<TKernElement> e(NewValue(Integer, Variant(v)));
        list->AddCopy(e.get());
    }
    return list;
}

std::unique_ptr<TKernOclNode> OclValueFixture::Ints(const std::vector<int32_t>& values) {
    return Owning(NewIntList(values), IntegerList);
}

std::unique_ptr<TKernOclNode> OclValueFixture::Reference(TKernElement* value, TKernValueTypeInfo* staticType) {
    auto node = std::make_unique<TKernOclOperation>("value");
    node->SetKernType(staticType);
    // The node does not take ownership here, so the caller must keep the value alive as long as
    // the node is used.
    node->SetReferenceValue(value);
    return node;
}

std::unique_ptr<TKernOclNode> OclValueFixture::Apply(const std::string& name, std::vector<TKernOclNode*> args,
                                                     TKernValueTypeInfo* resultType) {
    TKernOclSymbol* symbol = Dictionary().FindByName(name);
    if (!symbol) throw Exception("no operation " + name);
    auto result = std::make_unique<TKernOclOperation>(name);
    result->SetKernType(resultType);
    // Evaluate takes exactly four arguments: two given nodes become a, b, null, null. Nodes beyond
    // the fourth would be cut off.
    args.resize(4, nullptr);
    symbol->Evaluate(args[0], args[1], args[2], args[3], result.get(), nullptr);
    return result;
}

// Lists are shown recursively, so three integers read as "[1, 2, 3]" and an empty list as "[]". A
// value that is no list, type or fake attribute gives "?".
std::string OclValueFixture::Show(TKernElement* value) {
    if (!value) return "-";
    if (auto* list = dynamic_cast<FakeList*>(value)) {
        std::string s = "[";
        for (size_t i = 0; i < list->Elements.size(); ++i) s += (i ? ", " : "") + Show(list->Elements[i]);
        return s + "]";
    }
    if (auto* meta = dynamic_cast<TKernMetaElement*>(value)) return meta->GetStringRepresentation(1);
    auto* a = dynamic_cast<FakeAttribute*>(value);
    if (!a) return "?";
    if (a->Null) return "null";
    return a->GetStringRepresentation(1);
}

// ---------------------------------------------------------------- value access

bool OclValueFixture::IsAttribute(TKernElement* element) { return dynamic_cast<FakeAttribute*>(element) != nullptr; }
bool OclValueFixture::IsNull(TKernElement* attribute) { return static_cast<FakeAttribute*>(attribute)->Null; }
Variant OclValueFixture::GetAttributeValue(TKernElement* attribute) {
    auto* a = static_cast<FakeAttribute*>(attribute);
    // The flag wins over Value, which may still hold something from before.
    return a->Null ? Variant::Null() : a->Value;
}
void OclValueFixture::SetAttributeValue(TKernElement* attribute, const Variant& value) {
    auto* a = static_cast<FakeAttribute*>(attribute);
    // The check comes before both assignments, so a refused change leaves value and flag as they
    // were. A successful one also ends the null state.
    if (!a->GetMutable()) a->ChangeImmutableError(value.AsString());
    a->Value = value;
    a->Null = false;
}
TKernElement* OclValueFixture::NewAttribute(TKernValueTypeInfo* attributeType) {
    return NewValue(static_cast<TKernAttributeTypeInfo*>(attributeType), Variant());
}
bool OclValueFixture::IsAttributeOfType(TKernElement* attribute, TKernValueTypeInfo* attributeType) {
    // Classes must be identical; inheritance doesn't count. A FakeInteger is therefore not of type
    // Numeric.
    return attribute->ClassType() == static_cast<TKernAttributeTypeInfo*>(attributeType)->GetAttributeClass();
}
bool OclValueFixture::IsList(TKernElement* element) { return dynamic_cast<FakeList*>(element) != nullptr; }
int32_t OclValueFixture::ListCount(TKernElement* list) {
    return static_cast<int32_t>(static_cast<FakeList*>(list)->Elements.size());
}
TKernElement* OclValueFixture::ListGet(TKernElement* list, int32_t index) {
    // The list keeps ownership of the element. An index out of range throws, and so does a
    // negative one, because the cast turns it into a huge number.
    return static_cast<FakeList*>(list)->Elements.at(static_cast<size_t>(index));
}
void OclValueFixture::ListAdd(TKernElement* list, TKernElement* element) { static_cast<FakeList*>(list)->AddCopy(element); }
void OclValueFixture::ListInsert(TKernElement* list, int32_t index, TKernElement* element) {
    static_cast<FakeList*>(list)->AddCopy(element, index);
}
void OclValueFixture::ListRemoveByIndex(TKernElement* list, int32_t index) {
    auto* l = static_cast<FakeList*>(list);
    if (!l->GetMutable()) l->ChangeImmutableError(std::to_string(index));
    // The checked access throws on a bad index before anything is deleted or the unchecked erase
    // is reached.
    delete l->Elements.at(static_cast<size_t>(index));
    l->Elements.erase(l->Elements.begin() + index);
}
int32_t OclValueFixture::ListIndexOf(TKernElement* list, TKernElement* element) {
    auto& e = static_cast<FakeList*>(list)->Elements;
    // The search compares pointers, not values. As lists store copies, an element passed to
    // ListAdd is not found afterwards; one obtained from ListGet is.
    auto it = std::find(e.begin(), e.end(), element);
    return it == e.end() ? -1 : static_cast<int32_t>(it - e.begin());
}
void OclValueFixture::ListSetDuplicateMode(TKernElement* list, uint8_t mode) {
    auto* l = static_cast<FakeList*>(list);
    // Switching to mode 0 keeps the first of equal elements in order and deletes the later ones:
    // [1, 2, 1] becomes [1, 2]. A list already in mode 0 needs no pass, since AddCopy keeps
    // duplicates out.
    if (mode == 0 && l->DuplicateMode != 0) {
        std::vector<TKernElement*> kept;
        for (TKernElement* e : l->Elements) {
            bool seen = false;
            for (TKernElement* k : kept) seen = seen || static_cast<TKernDirectElement*>(k)->IsEqual(e);
            if (seen) delete e;
            else kept.push_back(e);
        }
        l->Elements = kept;
    }
    l->DuplicateMode = mode;
}
TKernElement* OclValueFixture::NewList(TKernValueTypeInfo* listType) {
    auto* list = new FakeList();
    if (listType) list->SetKernType(listType);
    return list;
}

}  // namespace kalmor::testing
