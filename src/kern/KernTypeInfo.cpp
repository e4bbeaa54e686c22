/*
 * Implements the types of the model: attribute, class, list, system and meta types, which tell
 * whether they conform to another type and, where that is allowed, create elements of themselves.
 * Conformance reads the kind of the other type and then casts without a check, so the kind given
 * to the constructor must match the C++ class. The system type owns the attribute types, list
 * types, meta type and evaluator, and the other types reach the evaluator through it. Attribute
 * values and lists are created by registered class factories, while class, system and meta types
 * refuse with an exception. Class types take their answers from the run-time class information.
 */
#include "kern/KernTypeInfo.h"

#include <memory>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "kern/KernClassFactory.h"
#include "kern/KernEvaluator.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernHashIndex.h"
#include "kern/KernRTInfo.h"

namespace kalmor {

namespace {

// Empty until SetKernEvaluatorFactory is called; a system type made before that has no evaluator
// until its RenewEvaluator runs.
constinit ProcessValue<TKernEvaluatorFactory> evaluatorFactory{"kern.EvaluatorFactory"};

TKernEvaluatorFactory& EvaluatorFactory() { return *evaluatorFactory; }

}  // namespace

// Evaluators that exist already are kept; the new factory is used from the next RenewEvaluator on.
void SetKernEvaluatorFactory(TKernEvaluatorFactory factory) { EvaluatorFactory() = std::move(factory); }

// ---------------------------------------------------------------------------
// TKernValueTypeInfo

TKernValueTypeInfo::TKernValueTypeInfo(std::string modelName, std::string codeName, std::string expressionName,
                                       uint8_t kind, TKernSystemTypeInfo* systemTypeInfo)
    : TKernMetaElement(std::move(modelName), std::move(codeName), std::move(expressionName)),
      typeKind_(kind),
      systemTypeInfo_(systemTypeInfo) {}

// The system type holds one evaluator for all its types and throws if there is none.
TKernEvaluator* TKernValueTypeInfo::GetEvaluator() { return systemTypeInfo_->GetEvaluator(); }

// A checked downcast: null and elements that are no value types both give nullptr, so the
// ConformsTo methods can take any meta element and reject it with one test.
TKernValueTypeInfo* TKernValueTypeInfo::Of(TKernMetaElement* type) {
    return type && type->InheritsFrom(StaticClass()) ? static_cast<TKernValueTypeInfo*>(type) : nullptr;
}

// ---------------------------------------------------------------------------
// TKernAttributeTypeInfo

TKernAttributeTypeInfo::TKernAttributeTypeInfo(const std::string& typeName, TKernSystemTypeInfo* system,
                                               TKernAttributeTypeInfo* superType, TClass attributeClass)
    : TKernValueTypeInfo(typeName, attributeClass ? attributeClass->Name : "", typeName, KernTypeKindAttribute,
                         system),
      attributeClass_(attributeClass),
      superType_(superType) {
    // The meta type is the type of every other type, so the system type must have made it before
    // an attribute type is built.
    SetKernType(system->GetMetaType());
}

bool TKernAttributeTypeInfo::ConformsTo(TKernMetaElement* type) {
    TKernValueTypeInfo* other = Of(type);
    if (!other) return false;
    if (other->GetTypeKind() == KernTypeKindAttribute) {
        TClass otherClass = static_cast<TKernAttributeTypeInfo*>(other)->attributeClass_;
        // Decided by inheritance of the C++ attribute classes, not by superType_. If either class
        // is missing the answer is false, even for a type compared with itself.
        return attributeClass_ && otherClass && attributeClass_->InheritsFrom(otherClass);
    }
    if (other->GetTypeKind() == KernTypeKindList) {
        TKernValueTypeInfo* element = static_cast<TKernListTypeInfo*>(other)->GetElementType();
        // A single value conforms to a list type that would take it as an element; a list type
        // without an element type takes any value.
        return !element || ConformsTo(element);
    }
    return false;
}

// Follows the super types of the model and compares addresses, starting with this type. If A has
// super type B and B has C, then A conforms to A, B and C, but C does not conform to A. The C++
// classes play no part, unlike in ConformsTo.
bool TKernAttributeTypeInfo::ConformsToViaSuperType(TKernMetaElement* type) const {
    for (const TKernAttributeTypeInfo* t = this; t; t = t->superType_)
        if (t == type) return true;
    return false;
}

TKernDirectElement* TKernAttributeTypeInfo::NewDirectElementWithType(TKernElement* owningElement) {
    const TKernClassFactory* factory = FindKernClassFactory(attributeClass_);
    if (!factory || !factory->NewElement)
        throw EKernInternal(Format("TKernAttributeTypeInfo.NewDirectElementWithType: No factory registered for %s",
                                   {GetCodeName()}));
    // Held here until the type is set, so that an exception from SetKernType does not leak the new
    // element.
    std::unique_ptr<TKernDirectElement> element(factory->NewElement(owningElement));
    element->SetKernType(this);
    return element.release();
}

// ---------------------------------------------------------------------------
// TKernClassTypeInfo

TKernClassTypeInfo::TKernClassTypeInfo(TKernClassRTInfo* classInfo)
    : TKernValueTypeInfo(classInfo->GetModelName(), classInfo->GetCodeName(), classInfo->GetExpressionName(),
                         KernTypeKindClass, classInfo->GetSystemRTInfo()->GetSystemTypeInfo()),
      classRTInfo_(classInfo) {
    // The system type comes from the class information, so it must exist before its class types
    // are made.
    SetKernType(GetSystemTypeInfo()->GetMetaType());
}

int32_t TKernClassTypeInfo::TopSortedIndex() const { return classRTInfo_->GetTopSortedIndex(); }

// A class without a super class gives nullptr, which ends a walk up the hierarchy.
TKernClassTypeInfo* TKernClassTypeInfo::SuperClassTypeInfo() const {
    return classRTInfo_->GetSuperClass() ? classRTInfo_->GetSuperClass()->GetClassTypeInfo() : nullptr;
}

TKernMemberRTInfoList& TKernClassTypeInfo::GetMemberRTInfoList() const { return classRTInfo_->GetMembers(); }

TKernValueTypeInfo* TKernClassTypeInfo::MemberTypeByExpressionName(const std::string& name) const {
    TKernMemberRTInfo* member = classRTInfo_->FindMemberByExpressionName(name);
    if (!member) return nullptr;
    // A role that is not navigable is treated as an unknown name. MemberIndexByExpressionName
    // makes no such distinction and still gives its index.
    if (member->IsRole() && !static_cast<TKernRoleRTInfo*>(member)->GetIsNavigable()) return nullptr;
    // Also nullptr if the member's type is not a value type.
    return Of(member->GetKernType());
}

int32_t TKernClassTypeInfo::MemberIndexByExpressionName(const std::string& name) const {
    TKernMemberRTInfo* member = classRTInfo_->FindMemberByExpressionName(name);
    return member ? member->GetMemberIndex() : -1;
}

bool TKernClassTypeInfo::ConformsTo(TKernMetaElement* type) {
    TKernValueTypeInfo* other = Of(type);
    if (!other) return false;
    // The model's class hierarchy decides between two classes.
    if (other->GetTypeKind() == KernTypeKindClass)
        return classRTInfo_->ConformsTo(static_cast<TKernClassTypeInfo*>(other)->classRTInfo_);
    if (other->GetTypeKind() == KernTypeKindList) {
        TKernValueTypeInfo* element = static_cast<TKernListTypeInfo*>(other)->GetElementType();
        // For a list of class C the call repeats with C itself and is then answered by the class
        // branch above.
        return !element || ConformsTo(element);
    }
    return false;
}

// Objects need a space to live in; TKernSystem::CreateNewObjectByExpressionName makes them.
TKernDirectElement* TKernClassTypeInfo::NewDirectElementWithType(TKernElement*) {
    throw EKern("TKernClassTypeInfo.NewDirectElementWithType: Can't create new objects like this");
}

// ---------------------------------------------------------------------------
// TKernListTypeInfo

namespace {

// The pointer decides, not the name: an element type named Person gives Person-List, a null
// element type gives Generic-List whatever the name.
std::string ListName(const std::string& elementName, TKernValueTypeInfo* element) {
    return element ? elementName + "-List" : "Generic-List";
}

}  // namespace

// A null elementType is valid and makes the generic list type. The three calls keep model, code
// and expression names apart, as they may differ for the element type.
TKernListTypeInfo::TKernListTypeInfo(TKernSystemTypeInfo* system, TKernValueTypeInfo* elementType)
    : TKernValueTypeInfo(ListName(elementType ? elementType->GetModelName() : "", elementType),
                         ListName(elementType ? elementType->GetCodeName() : "", elementType),
                         ListName(elementType ? elementType->GetExpressionName() : "", elementType),
                         KernTypeKindList, system),
      elementType_(elementType) {
    SetKernType(system->GetMetaType());
}

std::string TKernListTypeInfo::GetStringRepresentation(int32_t) {
    if (!elementType_) return "Collection( )";
    // The element type is asked for representation 1, whatever number the caller passed.
    return "Collection(" + elementType_->GetStringRepresentation(1) + ")";
}

// A list never conforms to a type that is not a list, though a single value may conform to a list.
bool TKernListTypeInfo::ConformsTo(TKernMetaElement* type) {
    TKernValueTypeInfo* other = Of(type);
    if (!other || other->GetTypeKind() != KernTypeKindList) return false;
    TKernValueTypeInfo* otherElement = static_cast<TKernListTypeInfo*>(other)->elementType_;
    // Any list conforms to the generic list. The reverse fails in the last line, as a generic list
    // says nothing about its elements.
    if (!otherElement) return true;
    // Follows the element types: a list of a subclass conforms to a list of its super class.
    return elementType_ && elementType_->ConformsTo(otherElement);
}

TKernDirectElement* TKernListTypeInfo::NewDirectElementWithType(TKernElement* owningElement) {
    // Stays null for the generic list and for elements that are neither classes nor attributes,
    // such as lists; these end in the exception below.
    const char* listClass = nullptr;
    if (elementType_ && elementType_->GetTypeKind() == KernTypeKindClass) listClass = "TKernObjectList";
    if (elementType_ && elementType_->GetTypeKind() == KernTypeKindAttribute) listClass = "TKernMemberList";
    // The list class is found by its name, so renaming or not registering it makes the creation
    // fail at run time.
    const TKernClassFactory* factory = listClass ? FindKernClassFactory(FindKernClassByName(listClass)) : nullptr;
    if (!factory || !factory->NewElement)
        throw EKern(Format("TKernListTypeInfo.NewDirectElementWithType: Can't create list of this type %s",
                           {GetStringRepresentation(1)}));
    std::unique_ptr<TKernDirectElement> list(factory->NewElement(owningElement));
    list->SetKernType(this);
    return list.release();
}

// ---------------------------------------------------------------------------
// TKernTypeTypeInfo

TKernTypeTypeInfo::TKernTypeTypeInfo(TKernSystemTypeInfo* system)
    : TKernValueTypeInfo("MetaType", "MetaType", "MetaType", KernTypeKindType, system) {}

TKernDirectElement* TKernTypeTypeInfo::NewDirectElementWithType(TKernElement*) {
    throw EKern("TKernTypeTypeInfo.NewDirectElementWithType: Can't create new metaelements like this");
}

// ---------------------------------------------------------------------------
// Type lists

namespace {

// Unchecked, so the indexes that use it may be put only on lists of value types.
TKernValueTypeInfo* AsType(TObject* item) { return static_cast<TKernValueTypeInfo*>(item); }

class TKernValueTypeNameIndex : public TKernStringHashIndex {
public:
    std::string ItemAsKeyString(TObject* item) const override { return AsType(item)->GetExpressionName(); }
};

class TCodeNameIndex : public TKernStringHashIndex {
public:
    std::string ItemAsKeyString(TObject* item) const override { return AsType(item)->GetCodeName(); }
};

// Keys a list type by the address of its element type; the generic list type has nullptr as its
// key, which is what TKernSystem asks for.
class TElementIndex : public TKernObjectHashIndex {
public:
    const void* ItemAsKeyObject(TObject* item) const override {
        return static_cast<TKernListTypeInfo*>(item)->GetElementType();
    }
};

}  // namespace

// The order fixes the positions: names at 0, code names at 1. FindByName and FindByCodeName use
// these numbers and cast without a check, so a new index must go after them.
TKernValueTypeList::TKernValueTypeList() {
    AddIndex(std::make_unique<TKernValueTypeNameIndex>());
    AddIndex(std::make_unique<TCodeNameIndex>());
}

TKernValueTypeInfo* TKernValueTypeList::FindByName(const std::string& name) const {
    return AsType(static_cast<TKernStringHashIndex*>(Indexes(0))->FindByString(name));
}

TKernValueTypeInfo* TKernValueTypeList::FindByCodeName(const std::string& codeName) const {
    return AsType(static_cast<TKernStringHashIndex*>(Indexes(1))->FindByString(codeName));
}

// Lands at position 2, behind the two indexes of the base list, and FindByElementType relies on
// that.
TKernListTypeInfoList::TKernListTypeInfoList() { AddIndex(std::make_unique<TElementIndex>()); }

TKernListTypeInfo* TKernListTypeInfoList::FindByElementType(const TKernValueTypeInfo* elementType) const {
    return static_cast<TKernListTypeInfo*>(static_cast<TKernObjectHashIndex*>(Indexes(2))->FindByObject(elementType));
}

// ---------------------------------------------------------------------------
// TKernSystemTypeInfo

TKernSystemTypeInfo::TKernSystemTypeInfo(TKernSystemRTInfo* systemInfo)
    : TKernValueTypeInfo(systemInfo->GetModelName(), systemInfo->GetCodeName(), systemInfo->GetExpressionName(),
                         KernTypeKindSystem, nullptr),
      attributeTypes_(std::make_unique<TKernValueTypeList>()),
      listTypes_(std::make_unique<TKernListTypeInfoList>()),
      systemRTInfo_(systemInfo) {
    // The base class was given nullptr, as a system type is its own system type. This is put right
    // before the meta type is built.
    SetSystemTypeInfo(this);
    metaType_ = new TKernTypeTypeInfo(this);
    SetKernType(metaType_);
    // Comes last, as the factory receives this object and may use what was set up above.
    RenewEvaluator();
}

void TKernSystemTypeInfo::RenewEvaluator() {
    // The old evaluator is dropped before the factory runs, so without a factory, or if it throws,
    // none is left and GetEvaluator raises.
    evaluator_.reset();
    if (EvaluatorFactory()) evaluator_ = EvaluatorFactory()(this);
}

// GetEvaluator raises from here on, until RenewEvaluator puts a new evaluator in place.
void TKernSystemTypeInfo::DropEvaluator() { evaluator_.reset(); }

TKernSystemTypeInfo::~TKernSystemTypeInfo() {
    // The evaluator was made for this object and may refer to its types, so it goes before them.
    evaluator_.reset();
    // The list types refer to the attribute types; the meta type goes last,
    // as every type refers to it.
    listTypes_.reset();
    attributeTypes_.reset();
    delete metaType_;
}

TKernClassTypeInfo* TKernSystemTypeInfo::GetRootClassTypeInfo() const {
    return systemRTInfo_->GetRootClass() ? systemRTInfo_->GetRootClass()->GetClassTypeInfo() : nullptr;
}

TKernClassTypeInfo* TKernSystemTypeInfo::GetClassTypeInfoByExpressionName(const std::string& name) const {
    TKernClassRTInfo* info = systemRTInfo_->FindClassByExpressionName(name);
    return info ? info->GetClassTypeInfo() : nullptr;
}

// The cast relies on attributeTypes_ holding nothing but attribute types, as the list would accept
// any value type.
TKernAttributeTypeInfo* TKernSystemTypeInfo::GetAttributeTypeInfoByName(const std::string& name) const {
    return static_cast<TKernAttributeTypeInfo*>(attributeTypes_->FindByName(name));
}

// An attribute type has the name of its C++ attribute class as its code name, so the class name is
// the key here and the type name in the lookup above.
TKernAttributeTypeInfo* TKernSystemTypeInfo::GetAttributeTypeInfoByCodeName(const std::string& className) const {
    return static_cast<TKernAttributeTypeInfo*>(attributeTypes_->FindByCodeName(className));
}

// Passing nullptr asks for the generic list type. A list type that is not registered is not
// created here.
TKernListTypeInfo* TKernSystemTypeInfo::GetListTypeInfoByElement(const TKernValueTypeInfo* elementType) const {
    return listTypes_->FindByElementType(elementType);
}

TKernEvaluator* TKernSystemTypeInfo::GetEvaluator() {
    // Happens if no factory was set when RenewEvaluator last ran, or after DropEvaluator.
    if (!evaluator_) throw EKern("TKernSystemTypeInfo.GetEvaluator: No expression evaluator installed");
    return evaluator_.get();
}

TKernDirectElement* TKernSystemTypeInfo::NewDirectElementWithType(TKernElement*) {
    throw EKern(
        "TKernSystemTypeInfo.NewDirectElementWithType: It is not advisable to create systems this way, use "
        "TKernSystem.CreateWithRTInfo instead");
}

}  // namespace kalmor
