#pragma once
// A small stand-in for the object space's attribute values and lists, enough
// to run the standard operations on numbers, texts, booleans and lists of
// them: value elements of a miniature attribute class tree, a list element
// with the duplicate modes, and the value access over both.
#include <memory>
#include <string>
#include <vector>

#include "base/Variant.h"
#include "kern/KernBusinessElement.h"
#include "kern/KernRTInfo.h"
#include "kern/KernTypeInfo.h"
#include "kern/MoldModel.h"
#include "ocl/KernOclNodes.h"
#include "ocl/KernOclStandardOperations.h"
#include "ocl/KernOclSymbol.h"
#include "ocl/KernOclValues.h"

namespace kalmor::testing {

// A value: a variant and a null flag. The class tree mirrors the attribute
// types: Attribute <- Numeric <- Integer, Float, Currency; Attribute <- String,
// Boolean, DateTime.
class FakeAttribute : public TKernBusinessElement {
    KERN_CLASS(FakeAttribute, TKernBusinessElement)
public:
    Variant Value;
    bool Null = false;

    TKernBusinessElement* Create(TKernElement* owner) const override;
    void Assign(TKernElement* source) override;
    std::string GetStringRepresentation(int32_t representation) override;
    int CompareToAs(TKernCompareType kind, TKernElement* other) override;
    void DefaultSubscribe(TKernSubscriber*, int32_t) override {}
    void GetAsList(TKernIndirectElement* holder) override;
};

#define KALMOR_FAKE_ATTRIBUTE(Name, Parent)                                                   \
    class Name : public Parent {                                                              \
        KERN_CLASS(Name, Parent)                                                              \
    public:                                                                                   \
        TKernBusinessElement* Create(TKernElement*) const override { return new Name(); }     \
    };
KALMOR_FAKE_ATTRIBUTE(FakeNumeric, FakeAttribute)
KALMOR_FAKE_ATTRIBUTE(FakeInteger, FakeNumeric)
KALMOR_FAKE_ATTRIBUTE(FakeFloat, FakeNumeric)
KALMOR_FAKE_ATTRIBUTE(FakeCurrency, FakeNumeric)
KALMOR_FAKE_ATTRIBUTE(FakeString, FakeAttribute)
KALMOR_FAKE_ATTRIBUTE(FakeBoolean, FakeAttribute)
KALMOR_FAKE_ATTRIBUTE(FakeDateTime, FakeAttribute)
#undef KALMOR_FAKE_ATTRIBUTE

// A list of values that owns copies of them (like a member list); duplicate
// mode 0 ignores an element equal to one already held.
class FakeList : public TKernBusinessElement {
    KERN_CLASS(FakeList, TKernBusinessElement)
public:
    ~FakeList() override;
    std::vector<TKernElement*> Elements;
    uint8_t DuplicateMode = 1;

    TKernBusinessElement* Create(TKernElement*) const override { return new FakeList(); }
    void Assign(TKernElement* source) override;
    std::string GetStringRepresentation(int32_t) override { return std::to_string(Elements.size()); }
    void DefaultSubscribe(TKernSubscriber*, int32_t) override {}
    void GetAsList(TKernIndirectElement* holder) override { holder->SetReferenceValue(this); }
    void AddCopy(TKernElement* element, int32_t at = -1);
};

// The run-time model of an empty model whose attribute types are the fake
// classes, and the value access over the fakes.
class OclValueFixture : public TKernOclValueAccess {
public:
    OclValueFixture();
    ~OclValueFixture() override;

    // Installs the fixture as the value access and fills a dictionary with
    // the standard operations over the model's types.
    TKernSymbolDictionary& Dictionary();

    TKernSystemTypeInfo* System = nullptr;
    TKernAttributeTypeInfo *Attribute, *Numeric, *Integer, *Float, *Currency, *String, *Boolean, *DateTime;
    TKernListTypeInfo *Untyped, *NumericList, *StringList, *IntegerList, *FloatList;

    // Value nodes: a literal node that owns its value, typed.
    std::unique_ptr<TKernOclNode> Int(int32_t v);
    std::unique_ptr<TKernOclNode> Real(double v);
    std::unique_ptr<TKernOclNode> Money(double v);
    std::unique_ptr<TKernOclNode> Text(const std::string& v);
    std::unique_ptr<TKernOclNode> Bool(bool v);
    std::unique_ptr<TKernOclNode> NullOf(TKernAttributeTypeInfo* type);
    std::unique_ptr<TKernOclNode> Empty(TKernValueTypeInfo* staticType = nullptr);
    // A list of integers owned by the node.
    std::unique_ptr<TKernOclNode> Ints(const std::vector<int32_t>& values);
    std::unique_ptr<TKernOclNode> Reference(TKernElement* value, TKernValueTypeInfo* staticType);
    FakeList* NewIntList(const std::vector<int32_t>& values);

    // Runs the named operation on the argument nodes into a result node of
    // the static type.
    std::unique_ptr<TKernOclNode> Apply(const std::string& name, std::vector<TKernOclNode*> args,
                                        TKernValueTypeInfo* resultType);
    // The result as text: "-" when empty, "null" for a null value, the text
    // of a value, "[a, b]" for a list.
    static std::string Show(TKernElement* value);

    // TKernOclValueAccess
    bool IsAttribute(TKernElement* element) override;
    bool IsNull(TKernElement* attribute) override;
    Variant GetAttributeValue(TKernElement* attribute) override;
    void SetAttributeValue(TKernElement* attribute, const Variant& value) override;
    TKernElement* NewAttribute(TKernValueTypeInfo* attributeType) override;
    bool IsAttributeOfType(TKernElement* attribute, TKernValueTypeInfo* attributeType) override;
    bool IsSingleReference(TKernElement*) override { return false; }
    TKernElement* ObjectOfElement(TKernElement*) override { return nullptr; }
    bool IsList(TKernElement* element) override;
    bool IsObjectList(TKernElement*) override { return false; }
    int32_t ListCount(TKernElement* list) override;
    TKernElement* ListGet(TKernElement* list, int32_t index) override;
    void ListAdd(TKernElement* list, TKernElement* element) override;
    void ListInsert(TKernElement* list, int32_t index, TKernElement* element) override;
    void ListRemoveByIndex(TKernElement* list, int32_t index) override;
    int32_t ListIndexOf(TKernElement* list, TKernElement* element) override;
    void ListSetDuplicateMode(TKernElement* list, uint8_t mode) override;
    TKernElement* NewList(TKernValueTypeInfo* listType) override;
    TKernElement* AllInstances(TKernValueTypeInfo*) override { return nullptr; }

private:
    std::unique_ptr<TKernOclNode> Owning(TKernElement* value, TKernValueTypeInfo* type);
    std::unique_ptr<TMoldModel> model_;
    std::unique_ptr<TKernSystemRTInfo> rt_;
    std::unique_ptr<TKernSymbolDictionary> dictionary_;
    TKernOclValueAccess* previous_ = nullptr;
};

}  // namespace kalmor::testing
