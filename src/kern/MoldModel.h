#pragma once
// The meta model: the editable in-memory form of a business model. One model
// holds its classes and associations; a class holds its attributes, methods
// and the association ends (roles) whose member it has. Names are templates
// ("T<Name>", "<Name>") expanded against the element's name. The meta model
// knows nothing of objects; the run-time model and the persistence mapping
// are built from it.
//
// Meta model (kern/MoldModel.h): TMoldModel with its classes, attributes, methods, associations
// and roles, filled by the model text reader TMoldBLDRW::ReadModel (kern/MoldBLDRW.h, VERSION 1
// to 16). The reader refuses, with its parse error, an association that has not exactly two
// roles and a class that defines two members (attributes and ends) of one name in any case; a
// member may repeat the name of an inherited one. Name templates are expanded by one replaceable
// expander (SetMoldTemplateExpander). Model texts used by tests live in
// src/testing/kern/models/.
#include <cstdint>
#include <functional>
#include <string>

#include "kerncore/KernClass.h"
#include "kern/KernIndexableList.h"

namespace kalmor {

class TMoldModel;
class TMoldClass;
class TMoldAttribute;
class TMoldMethod;
class TMoldAssociation;
class TMoldRole;

// Kinds of name template passed to the template expander.
enum : int {
    MoldNameKindCode = 0,
    MoldNameKindStorage = 1,  // table and column names
    MoldNameKindExpression = 2,
};

// Expands a name template against an element's name. Replaceable for the
// whole process; ResetProcessState puts the default back.
using TMoldTemplateExpander =
    std::function<std::string(const std::string& tmpl, const std::string& name, int kind)>;
void SetMoldTemplateExpander(TMoldTemplateExpander expander);
const TMoldTemplateExpander& GetMoldTemplateExpander();
// The default expander: replaces every "<name>" (any case) by the sanitised
// name, whatever the kind.
std::string MoldDefaultExpandTemplate(const std::string& tmpl, const std::string& name, int kind);
// An identifier made of the name: the first character stays when it is an
// ASCII letter or "_", every further one when it is a letter, a digit or "_";
// every other character (code point) becomes "_".
std::string MoldSanitizeName(const std::string& name);

class TMoldElement : public TObject {
    KERN_CLASS(TMoldElement, TObject)
public:
    ~TMoldElement() override;

    const std::string& GetName() const { return name_; }
    virtual void SetName(const std::string& value);
    const std::string& GetCodeName() const { return codeName_; }
    void SetCodeName(const std::string& value);
    const std::string& GetExpressionName() const { return expressionName_; }
    void SetExpressionName(const std::string& value);
    const std::string& GetPMapperName() const { return pmapperName_; }
    virtual void SetPMapperName(const std::string& value);
    bool GetPersistent() const { return persistent_; }
    void SetPersistent(bool value);

    virtual TMoldModel* GetModel() const = 0;
    virtual bool GetEffectivePersistent() const;
    virtual std::string GetExpandedExpressionName() const;
    std::string ExpandedCodeName() const;
    // True when the PMapperName is "<default>" (any case).
    bool HasDefaultPMapper() const;

    virtual void Changed() = 0;

protected:
    TMoldElement() = default;
    std::string Expand(const std::string& tmpl, int kind) const;
    template <class T>
    bool Assign(T& field, const T& value) {
        if (field == value) return false;
        field = value;
        Changed();
        return true;
    }

    std::string name_ = "<new>";
    std::string codeName_ = "<Name>";
    std::string expressionName_ = "<Name>";
    std::string pmapperName_ = "<default>";
    bool persistent_ = true;
};

// An indexable list of meta elements with a case-insensitive name index and
// an identity index. The owning lists free their elements.
class TMoldElementList : public TKernIndexableList {
public:
    explicit TMoldElementList(bool ownsElements = true);
    ~TMoldElementList() override;

    int Count() const { return TKernIndexableList::Count(); }
    TMoldElement* GetElement(int index) const;
    TMoldElement* FindByName(const std::string& name) const;
    bool IncludesElement(const TMoldElement* element) const;
    int IndexOf(const TMoldElement* element) const;
    void Add(TMoldElement* element);
    // Takes the element out of the list (and its indexes) without freeing it.
    void RemoveWithoutFree(TMoldElement* element);
    // The element's name changed: re-enter it into the name index.
    void NameChanged(TMoldElement* element);
    // prefix + "1", prefix + "2", ...: the first name no element has.
    std::string MakeUniqueName(const std::string& prefix) const;
    // Frees every element, last first, whatever the owning flag.
    void FreeAll();
};

template <class T>
class TMoldTypedList : public TMoldElementList {
public:
    using TMoldElementList::TMoldElementList;
    T* Get(int index) const { return static_cast<T*>(GetElement(index)); }
    T* Find(const std::string& name) const { return static_cast<T*>(FindByName(name)); }
};

class TMoldClassList : public TMoldTypedList<TMoldClass> {
public:
    using TMoldTypedList::TMoldTypedList;
    TMoldClass* GetClass(int index) const { return Get(index); }
};
class TMoldAttributeList : public TMoldTypedList<TMoldAttribute> {
public:
    using TMoldTypedList::TMoldTypedList;
    TMoldAttribute* GetAttribute(int index) const { return Get(index); }
};
class TMoldMethodList : public TMoldTypedList<TMoldMethod> {
public:
    using TMoldTypedList::TMoldTypedList;
    TMoldMethod* GetMethod(int index) const { return Get(index); }
};
class TMoldRoleList : public TMoldTypedList<TMoldRole> {
public:
    using TMoldTypedList::TMoldTypedList;
    TMoldRole* GetRole(int index) const { return Get(index); }
};
class TMoldAssociationList : public TMoldTypedList<TMoldAssociation> {
public:
    using TMoldTypedList::TMoldTypedList;
    TMoldAssociation* GetAssociation(int index) const { return Get(index); }
};

class TMoldModel : public TMoldElement {
    KERN_CLASS(TMoldModel, TMoldElement)
public:
    TMoldModel();
    ~TMoldModel() override;

    TMoldModel* GetModel() const override { return const_cast<TMoldModel*>(this); }
    void Changed() override { SetModified(true); }

    const std::string& GetInterfaceModules() const { return interfaceModules_; }
    void SetInterfaceModules(const std::string& value) { Assign(interfaceModules_, value); }
    const std::string& GetImplementationModules() const { return implementationModules_; }
    void SetImplementationModules(const std::string& value) { Assign(implementationModules_, value); }
    const std::string& GetModelText() const { return modelText_; }
    void SetModelText(const std::string& value) { Assign(modelText_, value); }
    int32_t GetModelNumber() const { return modelNumber_; }
    void SetModelNumber(int32_t value) { Assign(modelNumber_, value); }

    TMoldClassList& GetClasses() { return classes_; }
    const TMoldClassList& GetClasses() const { return classes_; }
    TMoldAssociationList& GetAssociations() { return associations_; }
    const TMoldAssociationList& GetAssociations() const { return associations_; }
    TMoldClass* GetRootClass() const { return rootClass_; }

    bool GetModified() const { return modified_; }
    // Sets the flag; whenever it is set the change notification is called.
    void SetModified(bool value);
    void SetOnChange(std::function<void()> handler) { onChange_ = std::move(handler); }

    // The class of that name (any case), or a new placeholder class of that
    // name (table mapping 3).
    TMoldClass* FindOrCreateClass(const std::string& name);
    TMoldClass* GetClassById(int32_t classId) const;
    int32_t FirstFreeClassId() const;
    // Reorders the class list so that every class follows its superclass.
    void SortClassesSuperclassFirst();

private:
    friend class TMoldClass;
    friend class TMoldAssociation;
    std::string interfaceModules_;
    std::string implementationModules_;
    std::string modelText_;
    int32_t modelNumber_ = 0;
    TMoldClassList classes_;
    TMoldAssociationList associations_;
    TMoldClass* rootClass_ = nullptr;
    bool modified_ = false;
    bool destroying_ = false;
    std::function<void()> onChange_;
};

class TMoldClass : public TMoldElement {
    KERN_CLASS(TMoldClass, TMoldElement)
public:
    // Table mappings.
    enum : uint8_t { MappingOwnTable = 0, MappingSuperTable = 1, MappingNoTable = 2, MappingPlaceholder = 3 };

    // A class with a unique default name ("Class1", ...), entered into the model.
    explicit TMoldClass(TMoldModel* model);
    TMoldClass(TMoldModel* model, const std::string& name);
    ~TMoldClass() override;

    TMoldModel* GetModel() const override { return model_; }
    void SetName(const std::string& value) override;
    bool GetEffectivePersistent() const override;
    std::string GetExpandedExpressionName() const override;
    void Changed() override;

    const std::string& GetTableName() const { return tableName_; }
    void SetTableName(const std::string& value) { Assign(tableName_, value); }
    uint8_t GetTableMapping() const { return tableMapping_; }
    void SetTableMapping(uint8_t value) { Assign(tableMapping_, value); }
    int32_t GetClassId() const { return classId_; }
    void SetClassId(int32_t value) { Assign(classId_, value); }
    TMoldClass* GetSuperClass() const { return superClass_; }
    // Raises "Attempt to make recursive assignment" when the class would
    // become its own ancestor.
    void SetSuperClass(TMoldClass* value);
    bool InheritsFrom(const TMoldClass* ancestor) const;
    const TMoldClassList& GetSubClasses() const { return subClasses_; }
    TMoldAttributeList& GetAttributes() { return attributes_; }
    const TMoldAttributeList& GetAttributes() const { return attributes_; }
    TMoldMethodList& GetMethods() { return methods_; }
    const TMoldMethodList& GetMethods() const { return methods_; }
    TMoldRoleList& GetRoles() { return roles_; }
    const TMoldRoleList& GetRoles() const { return roles_; }
    bool GetAbstract() const { return abstract_; }
    void SetAbstract(bool value) { Assign(abstract_, value); }
    bool GetReserved() const { return reserved_; }
    void SetReserved(bool value) { Assign(reserved_, value); }
    const std::string& GetIncludeFile() const { return includeFile_; }
    void SetIncludeFile(const std::string& value) { Assign(includeFile_, value); }
    TMoldAssociation* GetLinkAssociation() const { return linkAssociation_; }

    // The expanded table name.
    std::string ApplyNameHook() const;
    std::string IncludeFileName() const;
    // The expanded table name that stores the members of a class; this is
    // the class where the search stands. Empty when there is none.
    std::string FindDefiningTable(const TMoldClass* asking, bool upward) const;

private:
    friend class TMoldModel;
    friend class TMoldAssociation;
    void Init();
    TMoldModel* model_;
    std::string tableName_ = "<Name>";
    uint8_t tableMapping_ = MappingOwnTable;
    int32_t classId_ = 0;
    TMoldClass* superClass_ = nullptr;
    TMoldClassList subClasses_{false};
    TMoldAttributeList attributes_;
    TMoldMethodList methods_;
    TMoldRoleList roles_{false};
    bool abstract_ = false;
    bool reserved_ = false;
    std::string includeFile_;
    TMoldAssociation* linkAssociation_ = nullptr;
};

class TMoldMember : public TMoldElement {
    KERN_CLASS(TMoldMember, TMoldElement)
public:
    TMoldClass* GetOwnerClass() const { return ownerClass_; }
    TMoldModel* GetModel() const override;
    const std::string& GetColumnName() const { return columnName_; }
    void SetColumnName(const std::string& value) { Assign(columnName_, value); }
    std::string GetExpandedExpressionName() const override;
    // The expanded column name.
    std::string ApplyNameHook() const;

protected:
    TMoldMember() = default;
    TMoldClass* ownerClass_ = nullptr;
    std::string columnName_ = "<Name>";
};

class TMoldAttribute : public TMoldMember {
    KERN_CLASS(TMoldAttribute, TMoldMember)
public:
    explicit TMoldAttribute(TMoldClass* owner);
    ~TMoldAttribute() override;
    bool GetEffectivePersistent() const override;
    void Changed() override;

    const std::string& GetTypeName() const { return typeName_; }
    void SetTypeName(const std::string& value) { Assign(typeName_, value); }
    int32_t GetLength() const { return length_; }
    void SetLength(int32_t value) { Assign(length_, value); }
    bool GetAllowNull() const { return allowNull_; }
    void SetAllowNull(bool value) { Assign(allowNull_, value); }
    bool GetDerived() const { return derived_; }
    void SetDerived(bool value) { Assign(derived_, value); }
    bool GetDelayedFetch() const { return delayedFetch_; }
    void SetDelayedFetch(bool value) { Assign(delayedFetch_, value); }

private:
    std::string typeName_ = "String";
    int32_t length_ = 255;
    bool allowNull_ = false;
    bool derived_ = false;
    bool delayedFetch_ = false;
};

class TMoldMethod : public TMoldElement {
    KERN_CLASS(TMoldMethod, TMoldElement)
public:
    // Dispatch kinds.
    enum : uint8_t { DispatchStatic = 0, DispatchVirtual = 1, DispatchOverride = 2, DispatchAbstract = 4 };

    explicit TMoldMethod(TMoldClass* owner);
    ~TMoldMethod() override;
    TMoldModel* GetModel() const override;
    bool GetEffectivePersistent() const override;
    void Changed() override;
    // Always raises: methods have no persistence mapper.
    void SetPMapperName(const std::string& value) override;

    TMoldClass* GetOwnerClass() const { return ownerClass_; }
    const std::string& GetSignature() const { return signature_; }
    void SetSignature(const std::string& value) { Assign(signature_, value); }
    bool GetIsClassMethod() const { return isClassMethod_; }
    void SetIsClassMethod(bool value) { Assign(isClassMethod_, value); }
    const std::string& GetReturnType() const { return returnType_; }
    void SetReturnType(const std::string& value) { Assign(returnType_, value); }
    uint8_t GetDispatch() const { return dispatch_; }
    void SetDispatch(uint8_t value) { Assign(dispatch_, value); }

private:
    TMoldClass* ownerClass_;
    std::string signature_;
    bool isClassMethod_ = false;
    std::string returnType_;
    uint8_t dispatch_ = DispatchStatic;
};

class TMoldAssociation : public TMoldElement {
    KERN_CLASS(TMoldAssociation, TMoldElement)
public:
    explicit TMoldAssociation(TMoldModel* model);
    ~TMoldAssociation() override;
    TMoldModel* GetModel() const override { return model_; }
    void Changed() override;
    // Always raises: associations have no persistence mapper of their own.
    void SetPMapperName(const std::string& value) override;

    TMoldRoleList& GetRoles() { return roles_; }
    const TMoldRoleList& GetRoles() const { return roles_; }
    TMoldClass* GetLinkClass() const { return linkClass_; }
    // Raises "Class is already relation class for another association" when
    // the class is the link class of another association; the association
    // then keeps its link class.
    void SetLinkClass(TMoldClass* value);
    bool GetDerived() const { return derived_; }
    void SetDerived(bool value) { Assign(derived_, value); }

private:
    friend class TMoldClass;
    TMoldModel* model_;
    TMoldRoleList roles_{false};
    TMoldClass* linkClass_ = nullptr;
    bool derived_ = false;
};

class TMoldRole : public TMoldMember {
    KERN_CLASS(TMoldRole, TMoldMember)
public:
    explicit TMoldRole(TMoldAssociation* association);
    ~TMoldRole() override;
    TMoldModel* GetModel() const override;
    bool GetEffectivePersistent() const override;
    void Changed() override;

    TMoldAssociation* GetAssociation() const { return association_; }
    void SetAssociation(TMoldAssociation* value);
    void SetOwnerClass(TMoldClass* value);
    // The other role of the association, or none.
    TMoldRole* GetOtherEnd() const;

    bool GetMulti() const { return multi_; }
    void SetMulti(bool value) { Assign(multi_, value); }
    bool GetNavigable() const { return navigable_; }
    void SetNavigable(bool value) { Assign(navigable_, value); }
    bool GetOrdered() const { return ordered_; }
    void SetOrdered(bool value) { Assign(ordered_, value); }
    bool GetMandatory() const { return mandatory_; }
    void SetMandatory(bool value) { Assign(mandatory_, value); }
    bool GetEmbedded() const { return embedded_; }
    void SetEmbedded(bool value) { Assign(embedded_, value); }
    bool GetOwnedByTarget() const { return ownedByTarget_; }
    void SetOwnedByTarget(bool value) { Assign(ownedByTarget_, value); }

private:
    TMoldAssociation* association_ = nullptr;
    bool multi_ = false;
    bool navigable_ = true;
    bool ordered_ = false;
    bool mandatory_ = false;
    bool embedded_ = true;
    bool ownedByTarget_ = false;
};

}  // namespace kalmor
