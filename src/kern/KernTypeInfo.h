#pragma once
// Type information: every element's KernType is a value type information.
// Five kinds: attribute types (one per registered attribute class), class
// types (one per model class), list types (one per element type and one
// untyped), the system type (one per run-time model; it owns the attribute
// and list types and the expression evaluator) and the type of types.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kern/KernElement.h"
#include "kern/KernIndexableList.h"

namespace kalmor {

class TKernClassRTInfo;
class TKernMemberRTInfoList;
class TKernSystemRTInfo;
class TKernSystemTypeInfo;
class TKernTypeTypeInfo;

// Type kinds (TKernValueTypeInfo::GetTypeKind).
inline constexpr uint8_t KernTypeKindList = 0;
inline constexpr uint8_t KernTypeKindClass = 1;
inline constexpr uint8_t KernTypeKindAttribute = 2;
inline constexpr uint8_t KernTypeKindSystem = 3;
inline constexpr uint8_t KernTypeKindType = 4;

class TKernValueTypeInfo : public TKernMetaElement {
    KERN_CLASS(TKernValueTypeInfo, TKernMetaElement)
public:
    uint8_t GetTypeKind() const { return typeKind_; }
    TKernSystemTypeInfo* GetSystemTypeInfo() const { return systemTypeInfo_; }

    bool ConformsTo(TKernMetaElement* type) override = 0;
    // A new element of this type with its owning element.
    virtual TKernDirectElement* NewDirectElementWithType(TKernElement* owningElement) = 0;
    // The evaluator of the system type.
    TKernEvaluator* GetEvaluator() override;

    // The value type information behind a type element, or nullptr.
    static TKernValueTypeInfo* Of(TKernMetaElement* type);

protected:
    TKernValueTypeInfo(std::string modelName, std::string codeName, std::string expressionName, uint8_t kind,
                       TKernSystemTypeInfo* systemTypeInfo);
    void SetSystemTypeInfo(TKernSystemTypeInfo* system) { systemTypeInfo_ = system; }

private:
    uint8_t typeKind_;
    TKernSystemTypeInfo* systemTypeInfo_;
};

class TKernAttributeTypeInfo : public TKernValueTypeInfo {
    KERN_CLASS(TKernAttributeTypeInfo, TKernValueTypeInfo)
public:
    // Names: model and expression name the registered type name, code name
    // the attribute class's name.
    TKernAttributeTypeInfo(const std::string& typeName, TKernSystemTypeInfo* system, TKernAttributeTypeInfo* superType,
                           TClass attributeClass);

    TClass GetAttributeClass() const { return attributeClass_; }
    TKernAttributeTypeInfo* GetSuperType() const { return superType_; }

    bool ConformsTo(TKernMetaElement* type) override;
    // The type is an attribute type that is this one or one of its super types.
    bool ConformsToViaSuperType(TKernMetaElement* type) const;
    // A new attribute of the attribute class (its registered factory), typed
    // by this type.
    TKernDirectElement* NewDirectElementWithType(TKernElement* owningElement) override;

private:
    TClass attributeClass_;
    TKernAttributeTypeInfo* superType_;
};

class TKernClassTypeInfo : public TKernValueTypeInfo {
    KERN_CLASS(TKernClassTypeInfo, TKernValueTypeInfo)
public:
    explicit TKernClassTypeInfo(TKernClassRTInfo* classInfo);

    TKernClassRTInfo* GetClassRTInfo() const { return classRTInfo_; }
    int32_t TopSortedIndex() const;
    TKernClassTypeInfo* SuperClassTypeInfo() const;
    TKernMemberRTInfoList& GetMemberRTInfoList() const;
    // The type of the attribute, or of the navigable role, with that
    // expression name (any case); nullptr otherwise.
    TKernValueTypeInfo* MemberTypeByExpressionName(const std::string& name) const;
    // Its member index, -1 otherwise.
    int32_t MemberIndexByExpressionName(const std::string& name) const;

    bool ConformsTo(TKernMetaElement* type) override;
    // Raises: objects are created by the object system.
    TKernDirectElement* NewDirectElementWithType(TKernElement* owningElement) override;

private:
    TKernClassRTInfo* classRTInfo_;
};

class TKernListTypeInfo : public TKernValueTypeInfo {
    KERN_CLASS(TKernListTypeInfo, TKernValueTypeInfo)
public:
    // The list of elementType; nullptr makes the untyped list "Generic-List".
    TKernListTypeInfo(TKernSystemTypeInfo* system, TKernValueTypeInfo* elementType);

    TKernValueTypeInfo* GetElementType() const { return elementType_; }
    // "Collection(<element>)"; the untyped list "Collection( )".
    std::string GetStringRepresentation(int32_t representation) override;
    // Another list type whose element type (when it has one) this list's
    // element type conforms to. The untyped list conforms only to the
    // untyped list.
    bool ConformsTo(TKernMetaElement* type) override;
    // An empty object list (class elements) or member list (attribute
    // elements) typed by this type; any other list raises.
    TKernDirectElement* NewDirectElementWithType(TKernElement* owningElement) override;

private:
    TKernValueTypeInfo* elementType_;
};

class TKernTypeTypeInfo : public TKernValueTypeInfo {
    KERN_CLASS(TKernTypeTypeInfo, TKernValueTypeInfo)
public:
    explicit TKernTypeTypeInfo(TKernSystemTypeInfo* system);
    bool ConformsTo(TKernMetaElement* type) override { return type == this; }
    TKernDirectElement* NewDirectElementWithType(TKernElement* owningElement) override;
};

// Indexable lists of types, owning them.
class TKernValueTypeList : public TKernIndexableList {
    KERN_CLASS(TKernValueTypeList, TKernIndexableList)
public:
    TKernValueTypeList();
    int32_t Count() const { return TKernIndexableList::Count(); }
    TKernValueTypeInfo* GetItem(int32_t i) const { return static_cast<TKernValueTypeInfo*>(Items(i)); }
    // By expression name, any case.
    TKernValueTypeInfo* FindByName(const std::string& name) const;
    TKernValueTypeInfo* FindByCodeName(const std::string& codeName) const;
    void Add(TKernValueTypeInfo* type) { TKernIndexableList::Add(type); }
};

class TKernListTypeInfoList : public TKernValueTypeList {
    KERN_CLASS(TKernListTypeInfoList, TKernValueTypeList)
public:
    TKernListTypeInfoList();
    TKernListTypeInfo* FindByElementType(const TKernValueTypeInfo* elementType) const;
};

// Creates the expression evaluator of a system type. The expression layer
// installs it; without one a system type has no evaluator.
using TKernEvaluatorFactory = std::function<std::unique_ptr<TKernEvaluator>(TKernSystemTypeInfo* systemType)>;
void SetKernEvaluatorFactory(TKernEvaluatorFactory factory);

class TKernSystemTypeInfo : public TKernValueTypeInfo {
    KERN_CLASS(TKernSystemTypeInfo, TKernValueTypeInfo)
public:
    // Names of the system info; creates the two type lists, the evaluator
    // and the "MetaType" type, which becomes its own type.
    explicit TKernSystemTypeInfo(TKernSystemRTInfo* systemInfo);
    ~TKernSystemTypeInfo() override;

    TKernValueTypeList& GetAttributeTypes() { return *attributeTypes_; }
    TKernListTypeInfoList& GetListTypes() { return *listTypes_; }
    TKernSystemRTInfo* GetSystemRTInfo() const { return systemRTInfo_; }
    TKernTypeTypeInfo* GetMetaType() const { return metaType_; }

    TKernClassTypeInfo* GetRootClassTypeInfo() const;
    TKernClassTypeInfo* GetClassTypeInfoByExpressionName(const std::string& name) const;
    TKernAttributeTypeInfo* GetAttributeTypeInfoByName(const std::string& name) const;
    // By the class name of an attribute class.
    TKernAttributeTypeInfo* GetAttributeTypeInfoByCodeName(const std::string& className) const;
    TKernListTypeInfo* GetListTypeInfoByElement(const TKernValueTypeInfo* elementType) const;
    // Raises EKern when no evaluator was created.
    TKernEvaluator* GetEvaluator() override;
    bool HasEvaluator() const { return evaluator_ != nullptr; }
    // A fresh evaluator from the factory installed now (none without one),
    // for a new object space on a run-time model that served another.
    void RenewEvaluator();
    // The evaluator goes with what it parsed (its last object space ended).
    void DropEvaluator();

    bool ConformsTo(TKernMetaElement* type) override { return type == this; }
    // Raises: systems are created with their run-time information.
    TKernDirectElement* NewDirectElementWithType(TKernElement* owningElement) override;

private:
    std::unique_ptr<TKernValueTypeList> attributeTypes_;
    std::unique_ptr<TKernListTypeInfoList> listTypes_;
    TKernSystemRTInfo* systemRTInfo_;
    std::unique_ptr<TKernEvaluator> evaluator_;
    TKernTypeTypeInfo* metaType_ = nullptr;
};

}  // namespace kalmor
