#pragma once
// Run-time model information: the meta model turned once, when a system is
// activated, into immutable class, member and method information with the
// member indexes, member classes, the wiring of both ends of every
// association, the class to instantiate and the id class; plus the two
// registries through which generated business classes are found.
//
// Run-time model (kern/KernRTInfo.h) and type information (kern/KernTypeInfo.h): TKernSystemRTInfo
// built from a meta model (and the installer of generated classes) owns its class infos and its
// TKernSystemTypeInfo. The expression layer installs the evaluator of system types with
// SetKernEvaluatorFactory; without it GetEvaluator raises.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kerncore/KernClass.h"
#include "kern/KernElement.h"
#include "kern/KernIndexableList.h"

namespace kalmor {

class TMoldAttribute;
class TMoldClass;
class TMoldElement;
class TMoldMember;
class TMoldMethod;
class TMoldModel;
class TMoldRole;
class TKernAttributeTypeInfo;
class TKernClassRTInfo;
class TKernClassTypeInfo;
class TKernGeneratedClassList;
class TKernRoleRTInfo;
class TKernSystemRTInfo;
class TKernSystemTypeInfo;
class TKernMember;
class TKernObject;
class TKernSystem;

class TKernElementRTInfo : public TKernMetaElement {
    KERN_CLASS(TKernElementRTInfo, TKernMetaElement)
public:
    // Names (model name, expanded code and expression names) and the
    // effective persistence of the model element.
    explicit TKernElementRTInfo(const TMoldElement& element);
    // Persistent is GetPersistent() (flag 3 of the element).
};

// Run-time information elements by model, expression and code name (any
// case); owns its elements.
class TKernElementRTInfoList : public TKernIndexableList {
    KERN_CLASS(TKernElementRTInfoList, TKernIndexableList)
public:
    TKernElementRTInfoList();
    int32_t Count() const { return TKernIndexableList::Count(); }
    TKernElementRTInfo* GetItem(int32_t i) const { return static_cast<TKernElementRTInfo*>(Items(i)); }
    TKernElementRTInfo* FindByModelName(const std::string& name) const;
    TKernElementRTInfo* FindByExpressionName(const std::string& name) const;
    TKernElementRTInfo* FindByCodeName(const std::string& name) const;
    void Add(TKernElementRTInfo* info) { TKernIndexableList::Add(info); }
    void RemoveWithoutFree(TKernElementRTInfo* info);
    // Frees every element, last first.
    void FreeAll();
};

// Owns an info list and its infos: the infos are freed first, last first
// (each takes itself out of the list, which stays reachable meanwhile), then
// the list.
template <class L>
class TKernOwnedInfoList {
public:
    TKernOwnedInfoList() = default;
    TKernOwnedInfoList(const TKernOwnedInfoList&) = delete;
    TKernOwnedInfoList& operator=(const TKernOwnedInfoList&) = delete;
    ~TKernOwnedInfoList() { Free(); }
    void Make() {
        Free();
        list_ = new L;
    }
    void Free() {
        if (!list_) return;
        list_->FreeAll();
        delete list_;
        list_ = nullptr;
    }
    L& operator*() const { return *list_; }
    L* operator->() const { return list_; }

private:
    L* list_ = nullptr;
};

class TKernMemberRTInfo;
class TKernMethodRTInfo;

class TKernMemberRTInfoList : public TKernElementRTInfoList {
    KERN_CLASS(TKernMemberRTInfoList, TKernElementRTInfoList)
public:
    TKernMemberRTInfo* GetMember(int32_t i) const;
};

class TKernMethodRTInfoList : public TKernElementRTInfoList {
    KERN_CLASS(TKernMethodRTInfoList, TKernElementRTInfoList)
public:
    TKernMethodRTInfo* GetMethod(int32_t i) const;
};

// Class infos; FindByClass finds the class info whose object class was
// registered for it (a class info whose object class is inherited from its
// superclass is not found by it). Objects carry their class information
// from creation, so nothing depends on this lookup for them.
class TKernClassRTInfoList : public TKernElementRTInfoList {
    KERN_CLASS(TKernClassRTInfoList, TKernElementRTInfoList)
public:
    TKernClassRTInfoList();
    TKernClassRTInfo* GetClass(int32_t i) const;
    TKernClassRTInfo* FindByClass(TClass objectClass) const;
    void AddClass(TKernClassRTInfo* info);
};

// --- Generated code

// Registers the generated classes of one model.
using TKernGeneratedClassInstaller = std::function<void(TKernGeneratedClassList& classes)>;

class TKernGeneratedCodeDescriptor : public TObject {
    KERN_CLASS(TKernGeneratedCodeDescriptor, TObject)
public:
    TKernGeneratedCodeDescriptor(std::string modelName, TKernGeneratedClassInstaller installer)
        : ModelName(std::move(modelName)), Installer(std::move(installer)) {}
    std::string ModelName;
    TKernGeneratedClassInstaller Installer;
};

class TKernGeneratedCodeList : public TKernIndexableList {
    KERN_CLASS(TKernGeneratedCodeList, TKernIndexableList)
public:
    TKernGeneratedCodeList();
    void AddInstaller(const std::string& modelName, TKernGeneratedClassInstaller installer);
    TKernGeneratedCodeDescriptor* FindByModelName(const std::string& modelName) const;
    int32_t Count() const { return TKernIndexableList::Count(); }
};

class TKernGeneratedClassDescriptor : public TObject {
    KERN_CLASS(TKernGeneratedClassDescriptor, TObject)
public:
    TKernGeneratedClassDescriptor(std::string modelClassName, TClass cls)
        : ModelClassName(std::move(modelClassName)), Class(cls) {}
    std::string ModelClassName;
    TClass Class;
};

class TKernGeneratedClassList : public TKernIndexableList {
    KERN_CLASS(TKernGeneratedClassList, TKernIndexableList)
public:
    TKernGeneratedClassList();
    void AddClass(const std::string& modelClassName, TClass cls);
    TKernGeneratedClassDescriptor* FindByModelName(const std::string& modelClassName) const;
    int32_t Count() const { return TKernIndexableList::Count(); }
};

// The process-wide registry of generated code. The generated business code
// registers its installer under the model's expression name when it starts
// (a TKernRegistryModule); the registry is emptied by a process-state reset
// and filled again by the module starts. After the process's end it raises
// EKernInternal "GeneratedCodes: KernGeneratedCodeDictionary not
// initialized".
TKernGeneratedCodeList& GeneratedCodes();

// --- Run-time information

class TKernSystemRTInfo : public TKernElementRTInfo {
    KERN_CLASS(TKernSystemRTInfo, TKernElementRTInfo)
public:
    // Builds the run-time information of the meta model (whose class list is
    // put superclass first); the installer, when given, registers the
    // generated classes. Raises EKern for an attribute of an unknown type.
    TKernSystemRTInfo(TMoldModel& model, const TKernGeneratedClassInstaller& installer = nullptr);
    // Frees the generated class list, the system type information and the
    // class infos.
    ~TKernSystemRTInfo() override;

    TKernGeneratedClassList& GetGeneratedClasses() const { return *generatedClasses_; }
    TKernClassRTInfoList& GetClasses() const { return *classes_; }
    TKernClassRTInfo* GetRootClass() const { return rootClass_; }
    TKernSystemTypeInfo* GetSystemTypeInfo() const { return systemTypeInfo_.get(); }

    TKernClassRTInfo* FindClassByModelName(const std::string& name) const;
    TKernClassRTInfo* FindClassByExpressionName(const std::string& name) const;

    // The object spaces running on it. A run-time model may serve one space
    // after another, or several side by side (a model the process keeps):
    // the spaces share its evaluator, which begins fresh (from the factory
    // installed then) when a space comes after all earlier ones ended, as
    // on a model of its own, and goes when the last one ends.
    void SystemAttached();
    void SystemDetached();
    int32_t GetSystemCount() const { return systemCount_; }

    // Carried from the model, not interpreted.
    const std::string& GetInterfaceModules() const { return interfaceModules_; }
    const std::string& GetImplementationModules() const { return implementationModules_; }
    int32_t GetModelNumber() const { return modelNumber_; }

private:
    void WireAssociation(const TMoldModel& model, int32_t index);

    // Destroyed in reverse order: the type information before the class
    // infos it describes.
    std::unique_ptr<TKernGeneratedClassList> generatedClasses_;
    TKernOwnedInfoList<TKernClassRTInfoList> classes_;
    TKernClassRTInfo* rootClass_ = nullptr;
    std::unique_ptr<TKernSystemTypeInfo> systemTypeInfo_;
    std::string interfaceModules_;
    std::string implementationModules_;
    int32_t modelNumber_ = 0;
    int32_t systemCount_ = 0;
    bool served_ = false;
};

// How the objects of a class are made in one heap block with their members:
// the object at the start, each member at its place (its distance from the
// start). Learnt by the object module from the class factories at the first
// object of the class, again when the factories or the members changed.
struct TKernObjectLayout {
    using TPlaceMember = TKernMember* (*)(void* at, TKernElement* owningElement, TKernMemberRTInfo* memberInfo);
    uint64_t Generation = 0;
    int32_t MemberCount = 0;
    // False when a class involved has no constructor in place: its objects
    // and their members are made one by one.
    bool InOneBlock = false;
    TKernObject* (*PlaceObject)(void* at, TKernClassRTInfo* classInfo, TKernSystem* system) = nullptr;
    size_t Size = 0;
    // By member index: the constructor and the place, nullptr and 0 where
    // the object has no member.
    std::vector<TPlaceMember> PlaceMembers;
    std::vector<std::ptrdiff_t> Places;
};

class TKernClassRTInfo : public TKernElementRTInfo {
    KERN_CLASS(TKernClassRTInfo, TKernElementRTInfo)
public:
    // Enters itself into the system's class list. The superclass's info
    // must exist already.
    TKernClassRTInfo(TKernSystemRTInfo* systemInfo, const TMoldClass& moldClass);
    // Takes itself out of the class list; frees its members, methods and
    // class type.
    ~TKernClassRTInfo() override;

    TKernSystemRTInfo* GetSystemRTInfo() const { return systemRTInfo_; }
    int32_t GetTopSortedIndex() const { return topSortedIndex_; }
    TClass GetObjectIdClass() const { return objectIdClass_; }
    bool GetIsAbstract() const { return isAbstract_; }
    // The class instantiated for objects (its factory: FindKernClassFactory).
    TClass GetObjectClass() const { return objectClass_; }
    // True when the object class was registered for this model class, false
    // when it is inherited from the superclass.
    bool GetOwnsObjectClass() const { return ownsObjectClass_; }
    TKernMemberRTInfoList& GetMembers() const { return *members_; }
    TKernMethodRTInfoList& GetMethods() const { return *methods_; }
    int32_t GetFirstOwnMemberIndex() const { return firstOwnMemberIndex_; }
    int32_t GetMemberCount() const { return memberCount_; }
    bool GetIsLinkClass() const { return isLinkClass_; }
    uint8_t GetTableMapping() const { return tableMapping_; }
    bool GetHasSubclasses() const { return hasSubclasses_; }
    TKernClassRTInfo* GetSuperClass() const { return superClass_; }
    TKernClassTypeInfo* GetClassTypeInfo() const { return classTypeInfo_.get(); }
    // The direct subclasses, in the order they were created.
    const std::vector<TKernClassRTInfo*>& GetSubClasses() const { return subClasses_; }

    // This class is that class or inherits from it.
    bool ConformsTo(const TKernClassRTInfo* other) const;
    bool ConformsTo(TKernClassRTInfo* other) { return ConformsTo(static_cast<const TKernClassRTInfo*>(other)); }
    // Towards any other meta element, the element's answer (identity).
    using TKernMetaElement::ConformsTo;
    // By expression name in any case; a spelling asked for before is answered
    // from a table of the spellings asked (up to a bound), which a member
    // that comes or goes empties.
    TKernMemberRTInfo* FindMemberByExpressionName(const std::string& name) const;
    TKernMemberRTInfo* FindMemberByModelName(const std::string& name) const;
    // Its expression name.
    std::string GetStringRepresentation(int32_t representation) override;

    // Kept for the object module: the layout set last (nullptr until it set
    // one). Layouts set before stay until the class info goes, as the
    // objects made with them find their members through them.
    TKernObjectLayout* GetObjectLayout() const { return objectLayouts_.empty() ? nullptr : objectLayouts_.back().get(); }
    void SetObjectLayout(std::unique_ptr<TKernObjectLayout> layout) { objectLayouts_.push_back(std::move(layout)); }

private:
    friend class TKernMemberRTInfo;
    void CreateMembers(const TMoldClass& chainClass, const TMoldClass& self);

    TKernSystemRTInfo* systemRTInfo_;
    int32_t topSortedIndex_ = 0;
    TClass objectIdClass_ = nullptr;
    bool isAbstract_ = false;
    TClass objectClass_ = nullptr;
    bool ownsObjectClass_ = false;
    TKernOwnedInfoList<TKernMemberRTInfoList> members_;
    // Spellings asked of FindMemberByExpressionName and their answers
    // (nullptr: no such member).
    mutable std::unordered_map<std::string, TKernMemberRTInfo*> spellings_;
    TKernOwnedInfoList<TKernMethodRTInfoList> methods_;
    int32_t firstOwnMemberIndex_ = 0;
    int32_t memberCount_ = 0;
    bool isLinkClass_ = false;
    uint8_t tableMapping_ = 0;
    bool hasSubclasses_ = false;
    TKernClassRTInfo* superClass_ = nullptr;
    std::unique_ptr<TKernClassTypeInfo> classTypeInfo_;
    std::vector<TKernClassRTInfo*> subClasses_;
    std::vector<std::unique_ptr<TKernObjectLayout>> objectLayouts_;
};

class TKernMemberRTInfo : public TKernElementRTInfo {
    KERN_CLASS(TKernMemberRTInfo, TKernElementRTInfo)
public:
    ~TKernMemberRTInfo() override;

    TKernClassRTInfo* GetClassRTInfo() const { return classRTInfo_; }
    int32_t GetMemberIndex() const { return memberIndex_; }
    bool GetIsStoredInObject() const { return isStoredInObject_; }
    const std::string& GetColumnName() const { return columnName_; }
    bool GetAllowNull() const { return allowNull_; }
    // The class instantiated for the member (its factory: FindKernClassFactory).
    TClass GetMemberClass() const { return memberClass_; }
    bool GetIsDerived() const { return isDerived_; }
    // The derivation of this member in every object of the class, kept once
    // for the class instead of a handler per object: a member that has no
    // derive handler of its own runs it.
    TKernMemberDeriveHandler GetDeriveHandler() const { return deriveHandler_; }
    void SetDeriveHandler(TKernMemberDeriveHandler handler) { deriveHandler_ = handler; }

    virtual bool IsRole() const = 0;
    virtual bool IsSingleRole() const = 0;
    virtual bool IsMultiRole() const = 0;
    virtual bool IsAttribute() const = 0;

    // The class info's text, ".", the member's expression name.
    std::string GetStringRepresentation(int32_t representation) override;

protected:
    // Names and persistence from the model member; the member index is the
    // class's member count; enters the class's member list.
    TKernMemberRTInfo(TKernClassRTInfo* classInfo, const TMoldMember& member);

    TKernClassRTInfo* classRTInfo_;
    int32_t memberIndex_;
    bool isStoredInObject_ = false;
    std::string columnName_;
    bool allowNull_ = false;
    TClass memberClass_ = nullptr;
    bool isDerived_ = false;
    TKernMemberDeriveHandler deriveHandler_ = nullptr;
};

class TKernAttributeRTInfo : public TKernMemberRTInfo {
    KERN_CLASS(TKernAttributeRTInfo, TKernMemberRTInfo)
public:
    // Raises EKern "TKernAttributeRTInfo.Create: Unknown attribute type (%s)
    // for attribute %s.%s" for a type name that is not registered.
    TKernAttributeRTInfo(TKernClassRTInfo* classInfo, const TMoldAttribute& attribute);

    int32_t GetLength() const { return length_; }
    TKernAttributeTypeInfo* GetAttributeTypeInfo() const;

    bool IsRole() const override { return false; }
    bool IsSingleRole() const override { return false; }
    bool IsMultiRole() const override { return false; }
    bool IsAttribute() const override { return true; }

private:
    int32_t length_ = 0;
};

class TKernRoleRTInfo : public TKernMemberRTInfo {
    KERN_CLASS(TKernRoleRTInfo, TKernMemberRTInfo)
public:
    // A role of its owner class, or (linkRole) one of the two association
    // ends that a link class carries itself.
    TKernRoleRTInfo(TKernClassRTInfo* classInfo, const TMoldRole& role, bool linkRole);

    int32_t GetIndexOfOtherEnd() const { return indexOfOtherEnd_; }
    bool GetIsIndirect() const { return isIndirect_; }
    bool GetIsNavigable() const { return isNavigable_; }
    bool GetIsLinkRole() const { return isLinkRole_; }
    int32_t GetIndexOfLinkObjectRole() const { return indexOfLinkObjectRole_; }
    int32_t GetIndexOfLinkObjectOwnRole() const { return indexOfLinkObjectOwnRole_; }
    bool GetIsMulti() const { return isMulti_; }
    TKernClassRTInfo* GetClassOfOtherEnd() const { return classOfOtherEnd_; }
    TKernClassRTInfo* GetLinkClass() const { return linkClass_; }
    bool GetForceOtherEnd() const { return forceOtherEnd_; }
    bool GetIsOrdered() const { return isOrdered_; }
    bool GetOtherEndOrdered() const { return otherEndOrdered_; }
    TKernRoleRTInfo* GetRoleRTInfoOfOtherEnd() const { return roleRTInfoOfOtherEnd_; }
    // The model role's last field (owned by target).
    bool GetOwnedByTarget() const { return ownedByTarget_; }

    bool IsRole() const override { return true; }
    bool IsSingleRole() const override { return !isMulti_; }
    bool IsMultiRole() const override { return isMulti_; }
    bool IsAttribute() const override { return false; }

private:
    friend class TKernSystemRTInfo;
    // Takes the opposite end's data (wiring step 2).
    void TakeOtherEnd(TKernRoleRTInfo* other);
    // Takes the wired data of the same role in a superclass.
    void TakeWiringOf(const TKernRoleRTInfo& wired);

    int32_t indexOfOtherEnd_ = -1;
    bool isIndirect_ = false;
    bool isNavigable_ = false;
    bool isLinkRole_ = false;
    int32_t indexOfLinkObjectRole_ = -1;
    int32_t indexOfLinkObjectOwnRole_ = -1;
    bool isMulti_ = false;
    TKernClassRTInfo* classOfOtherEnd_ = nullptr;
    TKernClassRTInfo* linkClass_ = nullptr;
    bool forceOtherEnd_ = false;
    bool isOrdered_ = false;
    bool otherEndOrdered_ = false;
    TKernRoleRTInfo* roleRTInfoOfOtherEnd_ = nullptr;
    bool ownedByTarget_ = false;
};

class TKernMethodRTInfo : public TKernElementRTInfo {
    KERN_CLASS(TKernMethodRTInfo, TKernElementRTInfo)
public:
    TKernMethodRTInfo(TKernClassRTInfo* classInfo, const TMoldMethod& method);
    ~TKernMethodRTInfo() override;

    TKernClassRTInfo* GetClassRTInfo() const { return classRTInfo_; }
    const std::string& GetParameters() const { return parameters_; }
    bool GetIsClassMethod() const { return isClassMethod_; }
    const std::string& GetReturnType() const { return returnType_; }
    uint8_t GetDispatchKind() const { return dispatchKind_; }
    // The class info's text, ".", the method's expression name, "()".
    std::string GetStringRepresentation(int32_t representation) override;

private:
    TKernClassRTInfo* classRTInfo_;
    std::string parameters_;
    bool isClassMethod_;
    std::string returnType_;
    uint8_t dispatchKind_;
};

}  // namespace kalmor
