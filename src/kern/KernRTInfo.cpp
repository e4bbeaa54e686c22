/*
 * Turns a meta model into linked class, member and method infos, and keeps the process-wide
 * registry of generated code. The system constructor sets the order: attribute types, the
 * installer's classes, class infos with superclasses first, then the associations, because each
 * step looks up what earlier ones entered. An info enters its owner's list when constructed and
 * leaves it when destroyed, so a bare new here hands ownership to that list. A class repeats its
 * ancestors' attributes and roles ahead of its own, so a member index found in one class also
 * holds in its subclasses, and the wiring of an association is copied down by index.
 */
#include "kern/KernRTInfo.h"

#include <memory>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "kern/KernClassFactory.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernHashIndex.h"
#include "kern/KernRegistries.h"
#include "kern/KernTypeInfo.h"
#include "kern/MoldModel.h"

namespace kalmor {

// ---------------------------------------------------------------------------
// Lists

namespace {

TKernElementRTInfo* AsInfo(TObject* item) { return static_cast<TKernElementRTInfo*>(item); }

class TModelNameIndex : public TKernStringHashIndex {
public:
    std::string ItemAsKeyString(TObject* item) const override { return AsInfo(item)->GetModelName(); }
};

class TExpressionNameIndex : public TKernStringHashIndex {
public:
    std::string ItemAsKeyString(TObject* item) const override { return AsInfo(item)->GetExpressionName(); }
};

class TCodeNameIndex : public TKernStringHashIndex {
public:
    std::string ItemAsKeyString(TObject* item) const override { return AsInfo(item)->GetCodeName(); }
};

class TObjectClassIndex : public TKernClassHashIndex {
public:
    TClass ItemAsKeyClass(TObject* item) const override {
        return static_cast<TKernClassRTInfo*>(item)->GetObjectClass();
    }
};

// The index number is the order in which the list's constructor added its indexes. The cast is
// unchecked, so the number must name a string index; number 3 of a class list is keyed by class
// and must not be asked here.
TObject* FindString(const TKernIndexableList& list, int32_t index, const std::string& key) {
    return static_cast<TKernStringHashIndex*>(list.Indexes(index))->FindByString(key);
}

// Called from the destructors of the infos, where a list that owns its entries would delete the
// item a second time. Ownership is therefore switched off for the one removal and then put back as
// it was. An item that is not in the list is left alone.
void RemoveItemWithoutFree(TKernIndexableList& list, TObject* item) {
    const int32_t i = list.IndexOf(item);
    if (i < 0) return;
    const bool owns = list.GetOwnsEntries();
    list.SetOwnsEntries(false);
    list.RemoveByIndex(i);
    list.SetOwnsEntries(owns);
}

}  // namespace

// The order of these calls is what the finders below count on: 0 is the model name, 1 the
// expression name, 2 the code name. Derived lists continue from 3.
TKernElementRTInfoList::TKernElementRTInfoList() {
    AddIndex(std::make_unique<TModelNameIndex>());
    AddIndex(std::make_unique<TExpressionNameIndex>());
    AddIndex(std::make_unique<TCodeNameIndex>());
}

TKernElementRTInfo* TKernElementRTInfoList::FindByModelName(const std::string& name) const {
    return AsInfo(FindString(*this, 0, name));
}

TKernElementRTInfo* TKernElementRTInfoList::FindByExpressionName(const std::string& name) const {
    return AsInfo(FindString(*this, 1, name));
}

TKernElementRTInfo* TKernElementRTInfoList::FindByCodeName(const std::string& name) const {
    return AsInfo(FindString(*this, 2, name));
}

void TKernElementRTInfoList::RemoveWithoutFree(TKernElementRTInfo* info) { RemoveItemWithoutFree(*this, info); }

// The loop ends only because the destructors of class, member and method infos shrink the list. A
// new kind of info kept in such a list has to do the same.
void TKernElementRTInfoList::FreeAll() {
    // Each element takes itself out of the list as it goes.
    while (Count() > 0) delete GetItem(Count() - 1);
}

TKernMemberRTInfo* TKernMemberRTInfoList::GetMember(int32_t i) const {
    return static_cast<TKernMemberRTInfo*>(Items(i));
}

TKernMethodRTInfo* TKernMethodRTInfoList::GetMethod(int32_t i) const {
    return static_cast<TKernMethodRTInfo*>(Items(i));
}

// The base constructor has added three indexes already, so this one gets number 3, the number
// FindByClass and AddClass use.
TKernClassRTInfoList::TKernClassRTInfoList() { AddIndex(std::make_unique<TObjectClassIndex>()); }

TKernClassRTInfo* TKernClassRTInfoList::GetClass(int32_t i) const { return static_cast<TKernClassRTInfo*>(Items(i)); }

TKernClassRTInfo* TKernClassRTInfoList::FindByClass(TClass objectClass) const {
    if (!objectClass) return nullptr;
    return static_cast<TKernClassRTInfo*>(static_cast<TKernClassHashIndex*>(Indexes(3))->FindByClass(objectClass));
}

void TKernClassRTInfoList::AddClass(TKernClassRTInfo* info) {
    // Only the first class info that the object class was registered for is
    // found by its class; subclasses that inherit it are not.
    const bool indexed =
        info->GetObjectClass() && info->GetOwnsObjectClass() && !FindByClass(info->GetObjectClass());
    // The question above has to be settled before this call, since afterwards the info could find
    // itself. Add enters it in all the indexes; an info that inherits its object class then leaves
    // the class index alone and can still be found by its names.
    Add(info);
    if (!indexed) Indexes(3)->Remove(info);
}

// ---------------------------------------------------------------------------
// Generated code

namespace {

class TGeneratedCodeNameIndex : public TKernStringHashIndex {
public:
    std::string ItemAsKeyString(TObject* item) const override {
        return static_cast<TKernGeneratedCodeDescriptor*>(item)->ModelName;
    }
};

class TGeneratedClassNameIndex : public TKernStringHashIndex {
public:
    std::string ItemAsKeyString(TObject* item) const override {
        return static_cast<TKernGeneratedClassDescriptor*>(item)->ModelClassName;
    }
};

// Made when first asked for (the registry modules start then) and kept for
// the life of the process; the reset drops it.
constinit ProcessValue<std::unique_ptr<TKernGeneratedCodeList>> generatedCodes{"kern.GeneratedCodes"};

}  // namespace

TKernGeneratedCodeList::TKernGeneratedCodeList() { AddIndex(std::make_unique<TGeneratedCodeNameIndex>()); }

void TKernGeneratedCodeList::AddInstaller(const std::string& modelName, TKernGeneratedClassInstaller installer) {
    Add(new TKernGeneratedCodeDescriptor(modelName, std::move(installer)));
}

TKernGeneratedCodeDescriptor* TKernGeneratedCodeList::FindByModelName(const std::string& modelName) const {
    return static_cast<TKernGeneratedCodeDescriptor*>(FindString(*this, 0, modelName));
}

TKernGeneratedClassList::TKernGeneratedClassList() { AddIndex(std::make_unique<TGeneratedClassNameIndex>()); }

void TKernGeneratedClassList::AddClass(const std::string& modelClassName, TClass cls) {
    Add(new TKernGeneratedClassDescriptor(modelClassName, cls));
}

TKernGeneratedClassDescriptor* TKernGeneratedClassList::FindByModelName(const std::string& modelClassName) const {
    return static_cast<TKernGeneratedClassDescriptor*>(FindString(*this, 0, modelClassName));
}

TKernGeneratedCodeList& GeneratedCodes() {
    std::unique_ptr<TKernGeneratedCodeList>& list = *generatedCodes;
    if (!list) {
        // The list is in place before the modules start, because a module registers its installer
        // through this same function. That inner call finds the list and returns it; with the two
        // steps swapped it would start the modules again.
        list = std::make_unique<TKernGeneratedCodeList>();
        EnsureKernRegistryModulesStarted();
    }
    return *list;
}

// ---------------------------------------------------------------------------
// TKernElementRTInfo

TKernElementRTInfo::TKernElementRTInfo(const TMoldElement& element)
    : TKernMetaElement(element.GetName(), element.ExpandedCodeName(), element.GetExpandedExpressionName()) {
    // Set in the common base because the derived constructors already read it: a class chooses its
    // id class by it, and attributes and roles decide by it whether they are stored in the object.
    SetElementFlag(KernFlagPersistent, element.GetEffectivePersistent());
}

// ---------------------------------------------------------------------------
// TKernSystemRTInfo

TKernSystemRTInfo::TKernSystemRTInfo(TMoldModel& model, const TKernGeneratedClassInstaller& installer)
    : TKernElementRTInfo(model),
      interfaceModules_(model.GetInterfaceModules()),
      implementationModules_(model.GetImplementationModules()),
      modelNumber_(model.GetModelNumber()) {
    // Has to exist before the first class info, as each of those adds its own list type here.
    systemTypeInfo_ = std::make_unique<TKernSystemTypeInfo>(this);
    SetKernType(systemTypeInfo_.get());
    classes_.Make();

    // One attribute type (and its list type) per registered member type,
    // in registration order; super types come first.
    TKernMemberTypeList& memberTypes = MemberTypes();
    for (int32_t i = 0; i < memberTypes.Count(); ++i) {
        TKernMemberTypeDescriptor* entry = memberTypes.GetDescriptor(i);
        if (!entry->MemberClass || std::string_view(entry->MemberClass->Name) == "TKernAttribute") continue;
        TKernAttributeTypeInfo* superType = nullptr;
        // The parent's type must have been added in an earlier round, so a member class is
        // registered after its parent. With an unregistered parent the super type stays null.
        if (TKernMemberTypeDescriptor* parent = memberTypes.DescriptorByClass(entry->MemberClass->Parent))
            superType = systemTypeInfo_->GetAttributeTypeInfoByName(parent->Name);
        auto* type = new TKernAttributeTypeInfo(entry->Name, systemTypeInfo_.get(), superType, entry->MemberClass);
        systemTypeInfo_->GetAttributeTypes().Add(type);
        systemTypeInfo_->GetListTypes().Add(new TKernListTypeInfo(systemTypeInfo_.get(), type));
    }
    systemTypeInfo_->GetListTypes().Add(new TKernListTypeInfo(systemTypeInfo_.get(), nullptr));

    // Filled before the class infos are made, since their constructors look here for their object
    // class. Without an installer the list is still made, and the lookups simply find nothing.
    generatedClasses_ = std::make_unique<TKernGeneratedClassList>();
    if (installer) installer(*generatedClasses_);

    // A class info looks up its superclass by name and carries on without one when it is not there
    // yet. In the wrong order a class would thus lose its superclass without any error.
    model.SortClassesSuperclassFirst();
    TMoldClass* root = model.GetRootClass();
    rootClass_ = new TKernClassRTInfo(this, *root);
    const TMoldClassList& classes = model.GetClasses();
    for (int32_t i = 0; i < classes.Count(); ++i)
        if (classes.GetClass(i) != root) new TKernClassRTInfo(this, *classes.GetClass(i));

    // Wiring comes last because it needs the members of both classes, of the link class and of all
    // their subclasses.
    for (int32_t i = 0; i < model.GetAssociations().Count(); ++i) WireAssociation(model, i);
}

TKernSystemRTInfo::~TKernSystemRTInfo() {
    generatedClasses_.reset();
    systemTypeInfo_.reset();
    // the class infos go last, with the members
}

// The count rises whether or not the second test holds. Traced: the first space makes it 1 and
// keeps the evaluator as it is, since served_ is still false; a second beside it makes it 2 and
// changes nothing; once both have left, the next space finds 0 with served_ true and renews the
// evaluator.
void TKernSystemRTInfo::SystemAttached() {
    if (systemCount_++ == 0 && served_) systemTypeInfo_->RenewEvaluator();
    served_ = true;
}

// A detach without a matching attach is ignored, so the count cannot fall below zero.
void TKernSystemRTInfo::SystemDetached() {
    if (systemCount_ > 0 && --systemCount_ == 0) systemTypeInfo_->DropEvaluator();
}


TKernClassRTInfo* TKernSystemRTInfo::FindClassByModelName(const std::string& name) const {
    return static_cast<TKernClassRTInfo*>(classes_->FindByModelName(name));
}

TKernClassRTInfo* TKernSystemRTInfo::FindClassByExpressionName(const std::string& name) const {
    return static_cast<TKernClassRTInfo*>(classes_->FindByExpressionName(name));
}

namespace {

// Searched from the end, where the class's own members stand, so that an own role wins over an
// inherited one of the same name. The link flag tells a link class's ordinary role from an
// association end of that name.
TKernRoleRTInfo* FindRole(TKernClassRTInfo* cls, const std::string& name, bool linkRole) {
    TKernMemberRTInfoList& members = cls->GetMembers();
    for (int32_t i = members.Count() - 1; i >= 0; --i) {
        TKernMemberRTInfo* member = members.GetMember(i);
        if (!member->IsRole() || member->GetModelName() != name) continue;
        auto* role = static_cast<TKernRoleRTInfo*>(member);
        if (role->GetIsLinkRole() == linkRole) return role;
    }
    return nullptr;
}

}  // namespace

// An association without exactly two roles, or with an owner class or role that cannot be found,
// is passed over without an error. Its roles then keep -1 as the index of the other end and null
// as its class.
void TKernSystemRTInfo::WireAssociation(const TMoldModel& model, int32_t index) {
    const TMoldAssociation* association = model.GetAssociations().GetAssociation(index);
    const TMoldRoleList& roles = association->GetRoles();
    if (roles.Count() != 2) return;
    const TMoldRole* moldA = roles.GetRole(0);
    const TMoldRole* moldB = roles.GetRole(1);
    if (!moldA->GetOwnerClass() || !moldB->GetOwnerClass()) return;
    TKernClassRTInfo* classA = FindClassByModelName(moldA->GetOwnerClass()->GetName());
    TKernClassRTInfo* classB = FindClassByModelName(moldB->GetOwnerClass()->GetName());
    if (!classA || !classB) return;
    TKernRoleRTInfo* a = FindRole(classA, moldA->GetName(), false);
    TKernRoleRTInfo* b = FindRole(classB, moldB->GetName(), false);
    if (!a || !b) return;

    a->roleRTInfoOfOtherEnd_ = b;
    b->roleRTInfoOfOtherEnd_ = a;
    a->TakeOtherEnd(b);
    b->TakeOtherEnd(a);

    if (const TMoldClass* moldLink = association->GetLinkClass()) {
        TKernClassRTInfo* link = FindClassByModelName(moldLink->GetName());
        TKernRoleRTInfo* la = link ? FindRole(link, moldA->GetName(), true) : nullptr;
        TKernRoleRTInfo* lb = link ? FindRole(link, moldB->GetName(), true) : nullptr;
        // Example: Person has the role employer (a), Company has employees (b), and the link class
        // carries both names. Its employer role (la) leads to the Company, so its other end is b;
        // its employees role (lb) leads to the Person. When either is missing, a and b stay wired
        // directly to each other.
        if (la && lb) {
            a->linkClass_ = link;
            b->linkClass_ = link;
            la->roleRTInfoOfOtherEnd_ = b;
            lb->roleRTInfoOfOtherEnd_ = a;
            la->TakeOtherEnd(b);
            lb->TakeOtherEnd(a);
            // The own role is the link object's role that leads back to the holder. If employer is
            // member 3 of the link class and employees member 4, a gets own role 4 and role 3, and
            // b the reverse.
            a->indexOfLinkObjectOwnRole_ = lb->GetMemberIndex();
            a->indexOfLinkObjectRole_ = la->GetMemberIndex();
            // Only the role pointer is turned to the link class. The class and index of the other
            // end, taken from b earlier, still describe b itself, so after this indexOfOtherEnd_
            // is not the member index of roleRTInfoOfOtherEnd_.
            a->roleRTInfoOfOtherEnd_ = lb;
            b->indexOfLinkObjectOwnRole_ = la->GetMemberIndex();
            b->indexOfLinkObjectRole_ = lb->GetMemberIndex();
            b->roleRTInfoOfOtherEnd_ = la;
        }
    }

    // Every subclass has its own member info for an inherited role, at the
    // same member index; it receives the wiring of the defining class.
    for (TKernRoleRTInfo* wired : {a, b}) {
        std::vector<TKernClassRTInfo*> pending(wired->GetClassRTInfo()->GetSubClasses());
        while (!pending.empty()) {
            TKernClassRTInfo* sub = pending.back();
            pending.pop_back();
            // Works by position because CreateMembers lays out the ancestors' members first and in
            // the same order in each subclass.
            TKernMemberRTInfo* copy = sub->GetMembers().GetMember(wired->GetMemberIndex());
            if (copy->IsRole()) static_cast<TKernRoleRTInfo*>(copy)->TakeWiringOf(*wired);
            pending.insert(pending.end(), sub->GetSubClasses().begin(), sub->GetSubClasses().end());
        }
    }
}

// ---------------------------------------------------------------------------
// TKernClassRTInfo

TKernClassRTInfo::TKernClassRTInfo(TKernSystemRTInfo* systemInfo, const TMoldClass& moldClass)
    : TKernElementRTInfo(moldClass), systemRTInfo_(systemInfo) {
    if (const TMoldClass* moldSuper = moldClass.GetSuperClass()) {
        superClass_ = systemInfo->FindClassByModelName(moldSuper->GetName());
        if (superClass_) {
            superClass_->hasSubclasses_ = true;
            superClass_->subClasses_.push_back(this);
        }
    }
    // A registered class comes first, then the superclass's, then TKernObject. Example: with a
    // class registered only for Person, its subclass Employee also instantiates Person's class,
    // but ownsObjectClass_ stays false for it.
    if (TKernGeneratedClassDescriptor* generated = systemInfo->GetGeneratedClasses().FindByModelName(GetModelName())) {
        objectClass_ = generated->Class;
        ownsObjectClass_ = true;
    } else if (superClass_) {
        objectClass_ = superClass_->objectClass_;
    } else {
        objectClass_ = FindKernClassByName("TKernObject");
        ownsObjectClass_ = true;
    }
    isAbstract_ = moldClass.GetAbstract();
    tableMapping_ = moldClass.GetTableMapping();
    classTypeInfo_ = std::make_unique<TKernClassTypeInfo>(this);
    SetKernType(classTypeInfo_.get());
    // With no descriptor under the chosen name the id class stays null.
    if (TKernObjectIdClassTypeDescriptor* id =
            ObjectIdClasses().DescriptorByName(GetPersistent() ? "<default>" : "<transient>"))
        objectIdClass_ = id->IdClass;

    members_.Make();
    methods_.Make();
    // Read before the info enters the list, so it equals the info's own position there, and a
    // superclass has a smaller number than its subclasses.
    topSortedIndex_ = systemInfo->GetClasses().Count();
    // The object class and its ownership flag must be final by now, as AddClass reads both to
    // decide on the class index.
    systemInfo->GetClasses().AddClass(this);
    TKernSystemTypeInfo* systemType = systemInfo->GetSystemTypeInfo();
    systemType->GetListTypes().Add(new TKernListTypeInfo(systemType, classTypeInfo_.get()));
    isLinkClass_ = moldClass.GetLinkAssociation() != nullptr;

    try {
        CreateMembers(moldClass, moldClass);
        // Only the class's own methods are taken; unlike members, inherited ones are not repeated
        // and have to be sought in the superclass.
        const TMoldMethodList& methods = moldClass.GetMethods();
        for (int32_t i = 0; i < methods.Count(); ++i) new TKernMethodRTInfo(this, *methods.GetMethod(i));
    } catch (...) {
        // Not constructed: take it out of the lists that know it (what it
        // owns goes with its members).
        if (superClass_) superClass_->subClasses_.pop_back();
        systemInfo->GetClasses().RemoveWithoutFree(this);
        throw;
    }
    // A snapshot taken once inherited, own and link members are all in; until then it reads 0.
    memberCount_ = members_->Count();
}

// Recurses to the topmost model class first and creates members on the way back, new infos for
// this class each time. Example: a base with 2 attributes and a subclass with 1 attribute and 1
// role give the subclass indexes 0 and 1 for the base, 2 and 3 for its own. firstOwnMemberIndex_
// is overwritten at each level, and the last write, here 2, is the one that counts.
void TKernClassRTInfo::CreateMembers(const TMoldClass& chainClass, const TMoldClass& self) {
    if (const TMoldClass* super = chainClass.GetSuperClass()) CreateMembers(*super, self);
    firstOwnMemberIndex_ = members_->Count();
    const TMoldAttributeList& attributes = chainClass.GetAttributes();
    for (int32_t i = 0; i < attributes.Count(); ++i) new TKernAttributeRTInfo(this, *attributes.GetAttribute(i));
    const TMoldRoleList& roles = chainClass.GetRoles();
    for (int32_t i = 0; i < roles.Count(); ++i) new TKernRoleRTInfo(this, *roles.GetRole(i), false);
    // Link ends stand behind the ordinary members and are made for the link class itself, not
    // while a subclass walks through it. The indexes that subclasses share with this class are
    // therefore not shifted.
    if (&chainClass == &self && self.GetLinkAssociation()) {
        const TMoldRoleList& ends = self.GetLinkAssociation()->GetRoles();
        for (int32_t i = 0; i < ends.Count(); ++i) new TKernRoleRTInfo(this, *ends.GetRole(i), true);
    }
}

TKernClassRTInfo::~TKernClassRTInfo() {
    systemRTInfo_->GetClasses().RemoveWithoutFree(this);
    methods_.Free();
    // Freed here rather than left to the field's own destructor: each member info clears
    // spellings_ as it goes, and that table is declared after members_, so it would be destroyed
    // before them.
    members_.Free();
    classTypeInfo_.reset();
}

// Compares identity along the superclass chain: a class conforms to itself, and a null argument
// gives false.
bool TKernClassRTInfo::ConformsTo(const TKernClassRTInfo* other) const {
    for (const TKernClassRTInfo* c = this; c; c = c->superClass_)
        if (c == other) return true;
    return false;
}

TKernMemberRTInfo* TKernClassRTInfo::FindMemberByExpressionName(const std::string& name) const {
    // Bounded, so that names from outside (a script's) cannot grow it
    // without end; beyond the bound the index answers.
    constexpr size_t kSpellings = 512;
    // Keyed by the exact spelling, so "name" and "NAME" take two entries with the same answer.
    // Misses are kept too, as null. With 512 entries in, those are still served from the table and
    // new spellings go to the index each time.
    if (const auto found = spellings_.find(name); found != spellings_.end()) return found->second;
    auto* member = static_cast<TKernMemberRTInfo*>(members_->FindByExpressionName(name));
    if (spellings_.size() < kSpellings) spellings_.emplace(name, member);
    return member;
}

TKernMemberRTInfo* TKernClassRTInfo::FindMemberByModelName(const std::string& name) const {
    return static_cast<TKernMemberRTInfo*>(members_->FindByModelName(name));
}

std::string TKernClassRTInfo::GetStringRepresentation(int32_t) { return GetExpressionName(); }

// ---------------------------------------------------------------------------
// Members

TKernMemberRTInfo::TKernMemberRTInfo(TKernClassRTInfo* classInfo, const TMoldMember& member)
    : TKernElementRTInfo(member),
      classRTInfo_(classInfo),
      memberIndex_(classInfo->GetMembers().Count()),
      columnName_(member.ApplyNameHook()) {
    // memberIndex_ was read from the count just before this entry, which makes it the position in
    // the list. GetMember(GetMemberIndex()) depends on that.
    classInfo->GetMembers().Add(this);
    // A spelling remembered as absent may name the new member.
    classInfo->spellings_.clear();
}

TKernMemberRTInfo::~TKernMemberRTInfo() {
    // The table holds plain pointers, possibly to this member.
    classRTInfo_->spellings_.clear();
    classRTInfo_->GetMembers().RemoveWithoutFree(this);
}

std::string TKernMemberRTInfo::GetStringRepresentation(int32_t) {
    return classRTInfo_->GetStringRepresentation(1) + "." + GetExpressionName();
}

TKernAttributeRTInfo::TKernAttributeRTInfo(TKernClassRTInfo* classInfo, const TMoldAttribute& attribute)
    : TKernMemberRTInfo(classInfo, attribute) {
    // Two lookups: the registry knows the type name used in the model, and the registered name
    // then leads to this system's own type object.
    TKernMemberTypeDescriptor* entry = MemberTypes().DescriptorByName(attribute.GetTypeName());
    TKernAttributeTypeInfo* type =
        entry ? classInfo->GetSystemRTInfo()->GetSystemTypeInfo()->GetAttributeTypeInfoByName(entry->Name) : nullptr;
    // Also reached for a registered type that the system constructor passed over, such as one
    // without a member class. The base part is complete by now, so its destructor runs on the
    // throw and takes the attribute out of the member list.
    if (!type)
        throw EKern(Format("TKernAttributeRTInfo.Create: Unknown attribute type (%s) for attribute %s.%s",
                           {attribute.GetTypeName(), classInfo->GetModelName(), attribute.GetName()}));
    isStoredInObject_ = GetPersistent();
    memberClass_ = entry->MemberClass;
    allowNull_ = attribute.GetAllowNull();
    isDerived_ = attribute.GetDerived();
    length_ = attribute.GetLength();
    SetKernType(type);
}

TKernAttributeTypeInfo* TKernAttributeRTInfo::GetAttributeTypeInfo() const {
    return static_cast<TKernAttributeTypeInfo*>(GetKernType());
}

TKernRoleRTInfo::TKernRoleRTInfo(TKernClassRTInfo* classInfo, const TMoldRole& role, bool linkRole)
    : TKernMemberRTInfo(classInfo, role) {
    const TMoldAssociation* association = role.GetAssociation();
    allowNull_ = !role.GetMandatory();
    isNavigable_ = role.GetNavigable();
    ownedByTarget_ = role.GetOwnedByTarget();
    // A link object joins one object at each end, so its role is a single link even where the
    // model role is multi. Returning here leaves isMulti_, isOrdered_ and isDerived_ false.
    if (linkRole) {
        isLinkRole_ = true;
        isStoredInObject_ = GetPersistent();
        memberClass_ = FindKernClassByName("TKernSingleLink");
        return;
    }
    isMulti_ = role.GetMulti();
    // A multi role is not stored in the object even when the model marks it embedded.
    isStoredInObject_ = role.GetEmbedded() && !isMulti_ && GetPersistent();
    isOrdered_ = role.GetOrdered();
    isIndirect_ = association && association->GetLinkClass();
    // In a derived association only a navigable end counts as derived; the other end gets an
    // ordinary link class below.
    isDerived_ = association && association->GetDerived() && isNavigable_;
    const char* memberClass = isMulti_ ? (isDerived_ ? "TKernObjectList" : "TKernMultiLink")
                                       : (isDerived_ ? "TKernObjectReference" : "TKernSingleLink");
    memberClass_ = FindKernClassByName(memberClass);
}

void TKernRoleRTInfo::TakeOtherEnd(TKernRoleRTInfo* other) {
    classOfOtherEnd_ = other->GetClassRTInfo();
    otherEndOrdered_ = other->isOrdered_;
    // Example: for a multi role whose opposite end is embedded and persistent this is true. Seen
    // from that opposite end it is false, unless the multi role is ordered.
    forceOtherEnd_ = other->isStoredInObject_ || other->isOrdered_;
    indexOfOtherEnd_ = other->GetMemberIndex();
    TKernClassTypeInfo* classType = classOfOtherEnd_->GetClassTypeInfo();
    // This end's multiplicity decides, with the other end's class as the element. The list type is
    // there to be found because each class info added one when it was constructed.
    if (isMulti_)
        SetKernType(classRTInfo_->GetSystemRTInfo()->GetSystemTypeInfo()->GetListTypeInfoByElement(classType));
    else
        SetKernType(classType);
}

// Copies what WireAssociation and TakeOtherEnd set, so a field added to the wiring belongs here
// too. Multiplicity, order and the like are left out, as the copy was built from the same model
// role. It must run after the link class step, which still changes the other end.
void TKernRoleRTInfo::TakeWiringOf(const TKernRoleRTInfo& wired) {
    roleRTInfoOfOtherEnd_ = wired.roleRTInfoOfOtherEnd_;
    classOfOtherEnd_ = wired.classOfOtherEnd_;
    otherEndOrdered_ = wired.otherEndOrdered_;
    forceOtherEnd_ = wired.forceOtherEnd_;
    indexOfOtherEnd_ = wired.indexOfOtherEnd_;
    indexOfLinkObjectRole_ = wired.indexOfLinkObjectRole_;
    indexOfLinkObjectOwnRole_ = wired.indexOfLinkObjectOwnRole_;
    linkClass_ = wired.linkClass_;
    SetKernType(wired.GetKernType());
}

// ---------------------------------------------------------------------------
// Methods

TKernMethodRTInfo::TKernMethodRTInfo(TKernClassRTInfo* classInfo, const TMoldMethod& method)
    : TKernElementRTInfo(method),
      classRTInfo_(classInfo),
      parameters_(method.GetSignature()),
      isClassMethod_(method.GetIsClassMethod()),
      returnType_(method.GetReturnType()),
      dispatchKind_(method.GetDispatch()) {
    classInfo->GetMethods().Add(this);
}

TKernMethodRTInfo::~TKernMethodRTInfo() { classRTInfo_->GetMethods().RemoveWithoutFree(this); }

std::string TKernMethodRTInfo::GetStringRepresentation(int32_t) {
    // The signature is not part of the text: a method rename of Person gives "Person.rename()".
    return classRTInfo_->GetStringRepresentation(1) + "." + GetExpressionName() + "()";
}

}  // namespace kalmor
