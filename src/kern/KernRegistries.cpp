/*
 * Keeps the process's descriptor lists and fills them lazily from start routines that modules hand
 * in. An accessor at the end of the file goes through Ensure, which first runs the start routines
 * and then creates its list if none of them has done so. The start routines may call the same
 * accessors, and a flag in the shared TRegistries value stops that from recursing. Each list finds
 * its entries through hash indexes addressed by position, so the order in which a constructor adds
 * indexes must match the numbers used in the lookups. A reset drops the lists but keeps the module
 * starts, so the next access rebuilds the content.
 */
#include "kern/KernRegistries.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernHashIndex.h"
#include "kern/KernObjectId.h"
#include "kern/KernPersistenceMapper.h"

namespace kalmor {

// Fallback for descriptors that do not override it: it ignores the model and raises with the
// descriptor's own class name and entry name.
std::unique_ptr<TKernSystemPersistenceMapper> TKernSystemPersistenceMapperDescriptor::CreateMapper(TMoldModel&) const {
    throw EKern(Format("%s: the system mapper class \"%s\" has no constructor", {ClassName(), Name}));
}

// ---------------------------------------------------------------------------
// Module starts

namespace {

// One start routine waiting to be run; a lower level runs earlier.
struct TModuleStart {
    int level;
    void (*start)();
};

// Declared by the modules of the program: kept.
constinit ProcessValue<std::vector<TModuleStart>> moduleStarts{"kern.RegistryModules", kKeptOnReset};

std::vector<TModuleStart>& ModuleStarts() { return *moduleStarts; }

// The lists are created one by one, so a null pointer means that neither an accessor nor a start
// routine has asked for that list since the last reset.
struct TRegistries {
    std::unique_ptr<TKernSystemPersistenceMapperDescriptorList> systemMappers;
    std::unique_ptr<TKernObjectPersistenceMapperDescriptorList> objectMappers;
    std::unique_ptr<TKernMemberPersistenceMapperDescriptorList> memberMappers;
    std::unique_ptr<TKernMemberTypeList> memberTypes;
    std::unique_ptr<TKernObjectIdClassList> idClasses;
    // True only after every start routine has returned normally.
    bool started = false;
    // True while the start routines run; it lets them use the accessors without starting the
    // modules a second time.
    bool starting = false;
};

constinit ProcessValue<TRegistries> registries{"kern.Registries", [](TRegistries& r) {
    // Mappers before member types: a member mapper names its type.
    r.memberMappers.reset();
    r.objectMappers.reset();
    r.systemMappers.reset();
    r.memberTypes.reset();
    r.idClasses.reset();
    // Without this the next access would skip the start routines and Ensure would hand out a new,
    // empty list.
    r.started = false;
}};

TRegistries& Registries() { return *registries; }

// Takes the pointer by reference so that a list created here, or by a start routine during the
// call below, lands in the shared TRegistries.
template <class T>
T& Ensure(std::unique_ptr<T>& registry) {
    // Must come before the null test: a start routine that registers entries reaches Ensure itself
    // and creates the list, and the outer call then returns that filled list.
    EnsureKernRegistryModulesStarted();
    if (!registry) registry = std::make_unique<T>();
    return *registry;
}

}  // namespace

// Only records the routine. One recorded after the starts have completed is first run after the
// next reset.
TKernRegistryModule::TKernRegistryModule(int level, void (*start)()) {
    ModuleStarts().push_back({level, start});
}

void EnsureKernRegistryModulesStarted() {
    TRegistries& r = Registries();
    // The starting test covers nested calls: a start routine that calls MemberTypes() gets back
    // here, returns at once and works on the list as filled so far.
    if (r.started || r.starting) return;
    r.starting = true;
    try {
        // The id module registers the transient id class first.
        StartKernObjectIdModule();
        // Works on a copy, so the kept list stays in declaration order and a module recorded by a
        // start routine cannot invalidate the loop.
        std::vector<TModuleStart> starts = ModuleStarts();
        // Stability keeps declaration order within a level: levels 200, 100, 200 run as 100, first
        // 200, second 200.
        std::stable_sort(starts.begin(), starts.end(),
                         [](const TModuleStart& a, const TModuleStart& b) { return a.level < b.level; });
        for (const TModuleStart& s : starts) s.start();
    } catch (...) {
        // If this stayed set, later calls would return early and never run the starts. As started
        // is still false, the next access runs them again from the beginning.
        r.starting = false;
        throw;
    }
    r.starting = false;
    r.started = true;
}

// ---------------------------------------------------------------------------
// Indexes

namespace {

// The index classes cast the item without a check, so a list may hold only descriptors of the type
// its indexes expect.
class TDescriptorNameIndex : public TKernStringHashIndex {
public:
    std::string ItemAsKeyString(TObject* item) const override {
        return static_cast<TKernPersistenceMapperDescriptor*>(item)->Name;
    }
};

class TKernMemberPMapperClassIndex : public TKernClassHashIndex {
public:
    TClass ItemAsKeyClass(TObject* item) const override {
        return static_cast<TKernMemberPersistenceMapperDescriptor*>(item)->MapperClass;
    }
};

// The key may be nullptr, for a mapper that is not the default of a member class.
class TKernMemberPMapperDefaultmemberClassIndex : public TKernClassHashIndex {
public:
    TClass ItemAsKeyClass(TObject* item) const override {
        return static_cast<TKernMemberPersistenceMapperDescriptor*>(item)->DefaultForMemberClass;
    }
};

class TMemberNameIndex : public TKernStringHashIndex {
public:
    std::string ItemAsKeyString(TObject* item) const override {
        return static_cast<TKernMemberTypeDescriptor*>(item)->Name;
    }
};

class TMemberClassIndex : public TKernClassHashIndex {
public:
    TClass ItemAsKeyClass(TObject* item) const override {
        return static_cast<TKernMemberTypeDescriptor*>(item)->MemberClass;
    }
};

class TObjectIdClassNameIndex : public TKernStringHashIndex {
public:
    std::string ItemAsKeyString(TObject* item) const override {
        return static_cast<TKernObjectIdClassTypeDescriptor*>(item)->Name;
    }
};

// Relies on position 0 being a string index on the name; each list constructor here adds that
// index first.
TObject* FindByName(const TKernIndexableList& list, const std::string& name) {
    return static_cast<TKernStringHashIndex*>(list.Indexes(0))->FindByString(name);
}

// The message is a prefix: prefix, name and " not in list" form the error text. The name may refer
// to the string inside the entry itself, as in ReplaceDefaultDescriptor, so it must not be read
// after the Remove call.
void RemoveByName(TKernIndexableList& list, const std::string& name, const std::string& message) {
    TObject* item = FindByName(list, name);
    if (!item) throw EKernInternal(message + name + " not in list");
    list.Remove(item);
}

// True for the class named TKernMember and its descendants, found by comparing names up the parent
// chain; false for nullptr.
bool IsMemberClass(TClass cls) {
    for (TClass c = cls; c; c = c->Parent)
        if (std::string_view(c->Name) == "TKernMember") return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Mapper registries

TKernPersistenceMapperDescriptorList::TKernPersistenceMapperDescriptorList(const char* removeMessage)
    : removeMessage_(removeMessage) {
    // Added first so that it gets position 0, which FindByName reads.
    AddIndex(std::make_unique<TDescriptorNameIndex>());
}

void TKernPersistenceMapperDescriptorList::Add(std::unique_ptr<TKernPersistenceMapperDescriptor> descriptor) {
    // The pointer is released only after the list has accepted it; if Add throws, the unique_ptr
    // still frees the descriptor.
    TKernIndexableList::Add(descriptor.get());
    descriptor.release();
}

TKernPersistenceMapperDescriptor* TKernPersistenceMapperDescriptorList::DescriptorByName(
    const std::string& name) const {
    return static_cast<TKernPersistenceMapperDescriptor*>(FindByName(*this, name));
}

void TKernPersistenceMapperDescriptorList::RemoveDescriptor(const std::string& name) {
    RemoveByName(*this, name, removeMessage_);
}

TKernSystemPersistenceMapperDescriptorList::TKernSystemPersistenceMapperDescriptorList()
    : TKernPersistenceMapperDescriptorList("Trying to remove TKernSystemPersistenceMapperDescriptor descriptor ") {}

TKernObjectPersistenceMapperDescriptorList::TKernObjectPersistenceMapperDescriptorList()
    : TKernPersistenceMapperDescriptorList("Trying to remove TKernObjectPersistenceMapperDescriptor descriptor ") {}

TKernMemberPersistenceMapperDescriptorList::TKernMemberPersistenceMapperDescriptorList()
    : TKernPersistenceMapperDescriptorList("Trying to remove TKernMemberPersistenceMapperDescriptor ") {
    // The base constructor has taken position 0 for names, so the mapper class index becomes 1 and
    // the default member class index 2.
    AddIndex(std::make_unique<TKernMemberPMapperClassIndex>());
    AddIndex(std::make_unique<TKernMemberPMapperDefaultmemberClassIndex>());
}

TKernMemberPersistenceMapperDescriptor* TKernMemberPersistenceMapperDescriptorList::AddDescriptor(
    const std::string& name, TClass mapperClass, TClass defaultMemberClass) {
    std::string entryName = name;
    if (text::SameText(name, "<default>")) {
        // Looks for exactly this class, not its ancestors. With a type "X" registered for class C,
        // adding "<DEFAULT>" for C stores the entry under "X". A null class or one without a type
        // raises below.
        TKernMemberTypeDescriptor* type = defaultMemberClass ? MemberTypes().DescriptorByClass(defaultMemberClass) : nullptr;
        if (!type)
            throw EKernInternal(Format("No member type registered for the default mapper of %s",
                                       {defaultMemberClass ? defaultMemberClass->Name : "nil"}));
        entryName = type->Name;
    }
    auto descriptor = std::make_unique<TKernMemberPersistenceMapperDescriptor>(entryName, mapperClass, defaultMemberClass);
    // Taken before the move, which leaves the unique_ptr empty.
    TKernMemberPersistenceMapperDescriptor* added = descriptor.get();
    Add(std::move(descriptor));
    return added;
}

TKernMemberPersistenceMapperDescriptor* TKernMemberPersistenceMapperDescriptorList::DescriptorForDefaultMemberClass(
    TClass memberClass) const {
    // Entries that are nobody's default carry nullptr as their key, so a null class must not be
    // looked up as if it were one.
    if (!memberClass) return nullptr;
    return static_cast<TKernMemberPersistenceMapperDescriptor*>(
        static_cast<TKernClassHashIndex*>(Indexes(2))->FindByClass(memberClass));
}

TKernMemberPersistenceMapperDescriptor* TKernMemberPersistenceMapperDescriptorList::DescriptorByMapperClass(
    TClass mapperClass) const {
    return static_cast<TKernMemberPersistenceMapperDescriptor*>(
        static_cast<TKernClassHashIndex*>(Indexes(1))->FindByClass(mapperClass));
}

TKernMemberPersistenceMapperDescriptor* TKernMemberPersistenceMapperDescriptorList::DefaultDescriptorForMemberClass(
    TClass memberClass) const {
    // Goes from the class towards the root and returns the first default found. For C derived from
    // B derived from TKernMember, with a default for B only, C misses and B is returned.
    for (TClass c = memberClass; c; c = c->Parent) {
        if (TKernMemberPersistenceMapperDescriptor* found = DescriptorForDefaultMemberClass(c)) return found;
        // Stops before leaving the member classes, so TKernMember is the last ancestor tried. A
        // class outside that hierarchy is tried itself, but its parents are not.
        if (!c->Parent || !IsMemberClass(c->Parent)) break;
    }
    // Also reached for a null class, which skips the loop and is reported as "nil".
    throw EKern(Format("No default mapper registered for %s", {memberClass ? memberClass->Name : "nil"}));
}

TKernMemberPersistenceMapperDescriptor* TKernMemberPersistenceMapperDescriptorList::ReplaceDefaultDescriptor(
    TClass memberClass, TClass mapperClass) {
    // The old entry goes first, so that the class does not have two defaults in the index. With no
    // earlier default this step is skipped and the call just adds one.
    if (TKernMemberPersistenceMapperDescriptor* old = DescriptorForDefaultMemberClass(memberClass))
        RemoveDescriptor(old->Name);
    // The new entry takes its name from the member type registry, so memberClass needs a type
    // there, even if the removed entry had another name.
    return AddDescriptor("<default>", mapperClass, memberClass);
}

// ---------------------------------------------------------------------------
// Member types

TKernMemberTypeList::TKernMemberTypeList() {
    // Name at position 0 for FindByName, class at position 1 for DescriptorByClass.
    AddIndex(std::make_unique<TMemberNameIndex>());
    AddIndex(std::make_unique<TMemberClassIndex>());
}

TKernMemberTypeDescriptor* TKernMemberTypeList::AddMemberType(const std::string& name, TClass memberClass,
                                                              bool instantiable) {
    auto* descriptor = new TKernMemberTypeDescriptor(name, memberClass, instantiable);
    Add(descriptor);
    return descriptor;
}

void TKernMemberTypeList::RemoveMemberType(const std::string& name) {
    RemoveByName(*this, name, "Trying to remove TKernMemberTypeDescriptor ");
}

TKernMemberTypeDescriptor* TKernMemberTypeList::DescriptorByName(const std::string& name) const {
    return static_cast<TKernMemberTypeDescriptor*>(FindByName(*this, name));
}

TKernMemberTypeDescriptor* TKernMemberTypeList::DescriptorByClass(TClass memberClass) const {
    return static_cast<TKernMemberTypeDescriptor*>(static_cast<TKernClassHashIndex*>(Indexes(1))->FindByClass(memberClass));
}

// ---------------------------------------------------------------------------
// Object-id classes

TKernObjectIdClassList::TKernObjectIdClassList() { AddIndex(std::make_unique<TObjectIdClassNameIndex>()); }

TKernObjectIdClassTypeDescriptor* TKernObjectIdClassList::AddObjectIdClass(const std::string& name, TClass idClass) {
    auto* descriptor = new TKernObjectIdClassTypeDescriptor(name, idClass);
    Add(descriptor);
    return descriptor;
}

void TKernObjectIdClassList::RemoveObjectIdClass(const std::string& name) {
    RemoveByName(*this, name, "Trying to remove TKernObjectIdClassTypeDescriptor ");
}

TKernObjectIdClassTypeDescriptor* TKernObjectIdClassList::DescriptorByName(const std::string& name) const {
    return static_cast<TKernObjectIdClassTypeDescriptor*>(FindByName(*this, name));
}

// ---------------------------------------------------------------------------
// Accessors

TKernSystemPersistenceMapperDescriptorList& SystemPersistenceMapperDescriptors() {
    // Passes the stored pointer itself, so the list that Ensure creates is kept for later calls.
    return Ensure(Registries().systemMappers);
}
// Looks at the pointer only and starts no modules. It can be false even after the starts have run,
// if no routine used this list.
bool SystemPersistenceMapperDescriptorsAssigned() { return Registries().systemMappers != nullptr; }

TKernObjectPersistenceMapperDescriptorList& ObjectPersistenceMapperDescriptors() {
    return Ensure(Registries().objectMappers);
}
bool ObjectPersistenceMapperDescriptorsAssigned() { return Registries().objectMappers != nullptr; }

TKernMemberPersistenceMapperDescriptorList& MemberPersistenceMapperDescriptors() {
    return Ensure(Registries().memberMappers);
}
bool MemberPersistenceMapperDescriptorsAssigned() { return Registries().memberMappers != nullptr; }

// Also called from AddDescriptor to resolve "<default>", so while the modules start it may return
// a list that is only partly filled.
TKernMemberTypeList& MemberTypes() { return Ensure(Registries().memberTypes); }
bool MemberTypesAssigned() { return Registries().memberTypes != nullptr; }

TKernObjectIdClassList& ObjectIdClasses() { return Ensure(Registries().idClasses); }
bool ObjectIdClassesAssigned() { return Registries().idClasses != nullptr; }

}  // namespace kalmor
