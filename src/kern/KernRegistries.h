#pragma once
// The five process-wide registries that turn the model's names of mappers,
// attribute types and id classes into classes: system, object and member
// persistence mappers, member types and object-id classes.
//
// Modules register their entries when they start: a module declares one
// static TKernRegistryModule with its start level and start routine. The
// registries run every start routine, by level and then in declaration
// order, when one of them is first used, and again after each process-state
// reset (which empties the registries).
//
// Registries (kern/KernRegistries.h): the member type, id class and mapper registries. A module
// that registers entries declares one static TKernRegistryModule (start level, start routine); the
// registries run all starts by level on first use and again after each process-state reset, which
// empties them. A library whose units register themselves this way is declared SELF_REGISTERING in
// its kalmor_layer call (kalmor_kern is); every program and library that links it then links it
// whole, so the linker drops none of those units.
#include <cstdint>
#include <memory>
#include <string>

#include "kerncore/KernClass.h"
#include "kern/KernIndexableList.h"

namespace kalmor {

class TMoldModel;
class TKernSystemPersistenceMapper;

// Start levels: the attribute types register before the persistence modules
// register default mappers under their names; the program's own mappers come
// last.
inline constexpr int KernStartIdClasses = 50;
inline constexpr int KernStartAttributeTypes = 100;
inline constexpr int KernStartDefaultMapping = 200;
inline constexpr int KernStartColumnMappers = 300;
inline constexpr int KernStartMultiLanguage = 400;
inline constexpr int KernStartProgramMappers = 900;

class TKernRegistryModule {
public:
    TKernRegistryModule(int level, void (*start)());
};

// Runs the start routines unless they ran since the last reset.
void EnsureKernRegistryModulesStarted();

// --- Persistence mapper registries

class TKernPersistenceMapperDescriptor : public TObject {
    KERN_CLASS(TKernPersistenceMapperDescriptor, TObject)
public:
    TKernPersistenceMapperDescriptor(std::string name, TClass mapperClass)
        : Name(std::move(name)), MapperClass(mapperClass) {}
    std::string Name;
    TClass MapperClass;
};

// The persistence layer derives its descriptors from these to add the
// mappers' virtual constructors.
class TKernSystemPersistenceMapperDescriptor : public TKernPersistenceMapperDescriptor {
    KERN_CLASS(TKernSystemPersistenceMapperDescriptor, TKernPersistenceMapperDescriptor)
public:
    using TKernPersistenceMapperDescriptor::TKernPersistenceMapperDescriptor;
    // The mapper class's virtual constructor: a new system mapper for the
    // model; this level has none and raises.
    virtual std::unique_ptr<TKernSystemPersistenceMapper> CreateMapper(TMoldModel& model) const;
};

class TKernObjectPersistenceMapperDescriptor : public TKernPersistenceMapperDescriptor {
    KERN_CLASS(TKernObjectPersistenceMapperDescriptor, TKernPersistenceMapperDescriptor)
public:
    using TKernPersistenceMapperDescriptor::TKernPersistenceMapperDescriptor;
};

class TKernMemberPersistenceMapperDescriptor : public TKernPersistenceMapperDescriptor {
    KERN_CLASS(TKernMemberPersistenceMapperDescriptor, TKernPersistenceMapperDescriptor)
public:
    TKernMemberPersistenceMapperDescriptor(std::string name, TClass mapperClass, TClass defaultForMemberClass)
        : TKernPersistenceMapperDescriptor(std::move(name), mapperClass),
          DefaultForMemberClass(defaultForMemberClass) {}
    TClass DefaultForMemberClass;  // or nullptr
};

// A registry of mapper descriptors with a case-insensitive name index; it
// owns its descriptors.
class TKernPersistenceMapperDescriptorList : public TKernIndexableList {
public:
    int32_t Count() const { return TKernIndexableList::Count(); }
    TKernPersistenceMapperDescriptor* GetDescriptor(int32_t i) const {
        return static_cast<TKernPersistenceMapperDescriptor*>(Items(i));
    }
    void Add(std::unique_ptr<TKernPersistenceMapperDescriptor> descriptor);
    TKernPersistenceMapperDescriptor* DescriptorByName(const std::string& name) const;
    // Raises EKernInternal when no entry has that name.
    void RemoveDescriptor(const std::string& name);

protected:
    explicit TKernPersistenceMapperDescriptorList(const char* removeMessage);

private:
    const char* removeMessage_;
};

class TKernSystemPersistenceMapperDescriptorList : public TKernPersistenceMapperDescriptorList {
public:
    TKernSystemPersistenceMapperDescriptorList();
    TKernSystemPersistenceMapperDescriptor* DescriptorByName(const std::string& name) const {
        return static_cast<TKernSystemPersistenceMapperDescriptor*>(
            TKernPersistenceMapperDescriptorList::DescriptorByName(name));
    }
};

class TKernObjectPersistenceMapperDescriptorList : public TKernPersistenceMapperDescriptorList {
public:
    TKernObjectPersistenceMapperDescriptorList();
    TKernObjectPersistenceMapperDescriptor* DescriptorByName(const std::string& name) const {
        return static_cast<TKernObjectPersistenceMapperDescriptor*>(
            TKernPersistenceMapperDescriptorList::DescriptorByName(name));
    }
};

class TKernMemberPersistenceMapperDescriptorList : public TKernPersistenceMapperDescriptorList {
public:
    TKernMemberPersistenceMapperDescriptorList();
    TKernMemberPersistenceMapperDescriptor* DescriptorByName(const std::string& name) const {
        return static_cast<TKernMemberPersistenceMapperDescriptor*>(
            TKernPersistenceMapperDescriptorList::DescriptorByName(name));
    }
    // Registers a member mapper. The name "<default>" (any case) stands for
    // the name under which the member type registry lists the default member
    // class, which must be registered before.
    TKernMemberPersistenceMapperDescriptor* AddDescriptor(const std::string& name, TClass mapperClass,
                                                          TClass defaultMemberClass);
    // The mapper registered as default for the class or, failing that, for
    // its nearest member-class ancestor; raises "No default mapper
    // registered for %s" when there is none.
    TKernMemberPersistenceMapperDescriptor* DefaultDescriptorForMemberClass(TClass memberClass) const;
    // The descriptor registered as default for exactly this class, or nullptr.
    TKernMemberPersistenceMapperDescriptor* DescriptorForDefaultMemberClass(TClass memberClass) const;
    TKernMemberPersistenceMapperDescriptor* DescriptorByMapperClass(TClass mapperClass) const;
    // The program's override of a default: removes the entry that is default
    // for the member class (by its name), then registers the mapper class as
    // "<default>" for it.
    TKernMemberPersistenceMapperDescriptor* ReplaceDefaultDescriptor(TClass memberClass, TClass mapperClass);
};

// --- Member types

class TKernMemberTypeDescriptor : public TObject {
    KERN_CLASS(TKernMemberTypeDescriptor, TObject)
public:
    TKernMemberTypeDescriptor(std::string name, TClass memberClass, bool instantiable)
        : Name(std::move(name)), MemberClass(memberClass), Instantiable(instantiable) {}
    std::string Name;
    TClass MemberClass;
    bool Instantiable;
};

class TKernMemberTypeList : public TKernIndexableList {
public:
    TKernMemberTypeList();
    TKernMemberTypeDescriptor* AddMemberType(const std::string& name, TClass memberClass, bool instantiable);
    // Raises EKernInternal when no entry has that name.
    void RemoveMemberType(const std::string& name);
    // Type names are matched without regard to case.
    TKernMemberTypeDescriptor* DescriptorByName(const std::string& name) const;
    // The entry of exactly this class, or nullptr.
    TKernMemberTypeDescriptor* DescriptorByClass(TClass memberClass) const;
    // In registration order.
    TKernMemberTypeDescriptor* GetDescriptor(int32_t i) const {
        return static_cast<TKernMemberTypeDescriptor*>(Items(i));
    }
    int32_t Count() const { return TKernIndexableList::Count(); }
};

// --- Object-id classes

class TKernObjectIdClassTypeDescriptor : public TObject {
    KERN_CLASS(TKernObjectIdClassTypeDescriptor, TObject)
public:
    TKernObjectIdClassTypeDescriptor(std::string name, TClass idClass) : Name(std::move(name)), IdClass(idClass) {}
    std::string Name;
    TClass IdClass;
};

class TKernObjectIdClassList : public TKernIndexableList {
public:
    TKernObjectIdClassList();
    TKernObjectIdClassTypeDescriptor* AddObjectIdClass(const std::string& name, TClass idClass);
    // Raises EKernInternal when no entry has that name.
    void RemoveObjectIdClass(const std::string& name);
    TKernObjectIdClassTypeDescriptor* DescriptorByName(const std::string& name) const;
    int32_t Count() const { return TKernIndexableList::Count(); }
};

// --- The process-wide registries: created on first use, with the modules'
// start entries; the "Assigned" tests never create one.

TKernSystemPersistenceMapperDescriptorList& SystemPersistenceMapperDescriptors();
bool SystemPersistenceMapperDescriptorsAssigned();
TKernObjectPersistenceMapperDescriptorList& ObjectPersistenceMapperDescriptors();
bool ObjectPersistenceMapperDescriptorsAssigned();
TKernMemberPersistenceMapperDescriptorList& MemberPersistenceMapperDescriptors();
bool MemberPersistenceMapperDescriptorsAssigned();
TKernMemberTypeList& MemberTypes();
bool MemberTypesAssigned();
TKernObjectIdClassList& ObjectIdClasses();
bool ObjectIdClassesAssigned();

}  // namespace kalmor
