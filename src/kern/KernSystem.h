#pragma once
// The object space of one database connection: every object in memory, the
// dirty objects waiting to be written, one class list per model class, the id
// table, the run-time model information and the system persistence mapper.
//
// The object space proper (kern/KernSystem.h, KernObject.h, KernMember.h, KernList.h): TKernSystem
// owns its objects, class lists, ids, run-time information and system mapper; an object owns its
// members; object lists hold ids and own nothing. An object is never deleted directly: its id
// unloads it (TKernObjectId::Unload, which calls the object module's binding) or the system frees
// it. A system refuses to be freed (Free) while objects are dirty. Object classes and member
// classes are instantiated through their registered factories (kern/KernClassFactory.h): an object
// class registers KernObjectClassFactory<T>() (constructor with class info and system;
// InitializeObject runs afterwards, so overrides such as InitializeDerivedMembers take effect), a
// member class KernMemberClassFactory<T>().
#include <memory>
#include <string>
#include <vector>

#include "kern/KernBusinessElement.h"
// The mapper is handed over by value (std::unique_ptr): callers need its type.
#include "kern/KernPersistenceMapper.h"
#include "kern/KernPointerArray.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {

class TKernObject;
class TKernObjectId;
class TKernDirectElementIdList;
class TKernClass;
class TKernObjectList;
class TKernObjectIDList;
class TKernMemberList;
class TKernSystemRTInfo;
class TKernClassRTInfo;
class TKernSystemTypeInfo;
class TKernSystemPersistenceMapper;
class TKernObjectPersistenceMapper;

class TKernSystem : public TKernBusinessElement {
    KERN_CLASS(TKernSystem, TKernBusinessElement)
public:
    // The mapper may be empty for a system without database. The run-time
    // information may be shared with other systems (a model the process
    // keeps, see TKernSystemRTInfo::SystemAttached); a system that holds it
    // alone frees it with itself.
    static TKernSystem* CreateWithRTInfo(TKernElement* owningElement, std::unique_ptr<TKernSystemPersistenceMapper> mapper,
                                         std::shared_ptr<TKernSystemRTInfo> systemInfo);
    // Systems are created only with CreateWithRTInfo.
    [[noreturn]] TKernBusinessElement* Create(TKernElement* owningElement) const override;
    ~TKernSystem() override;

    // Frees the system; a system with dirty objects raises and stays as it
    // is (callers discard or write first).
    void Free();

    // The process-wide default system; raises when none is set.
    static TKernSystem* DefaultSystem();
    static TKernSystem* FindDefaultSystem();
    static void SetDefaultSystem(TKernSystem* system);

    TKernSystemRTInfo* GetSystemRTInfo() const;
    TKernSystemTypeInfo* GetSystemTypeInfo() const;
    TKernSystemPersistenceMapper* GetPersistenceMapper() const { return mapper_.get(); }
    TKernDirectElementIdList* GetIdTable() const { return idTable_.get(); }
    TKernMemberList* GetClassLists() const { return classLists_; }
    // Copies of the loaded objects (creation order) and the dirty objects
    // (dirty order).
    std::vector<TKernObject*> GetLoadedObjects() const { return loadedObjects_.ToVector(); }
    std::vector<TKernObject*> GetDirtyObjects() const { return dirtyObjects_.ToVector(); }

    // The class list at a top-sorted index; nullptr while the class lists
    // do not exist (during destruction).
    TKernClass* GetClassByIndex(int topSortedIndex) const;
    TKernClass* FindClassByExpressionName(const std::string& name) const;
    TKernClass* GetClassByExpressionName(const std::string& name) const;
    TKernObject* CreateNewObjectByExpressionName(const std::string& name);
    // The object of an id known to exist in the database: the id's object
    // when it is in memory, else a new in-memory object bound to the id.
    TKernObject* CreateExistingObjectByExpressionName(const std::string& name, TKernObjectId* id);

    void MarkDirty(TKernObject* object);
    void MarkClean(TKernObject* object);
    // A new unowned object list of the dirty objects in dirty order; the
    // caller frees it.
    TKernObjectList* DirtyObjectsAsList();
    void UpdateDatabase();
    void UpdateDatabaseWithList(TKernObjectList* list);
    // Fills the list with every object of the class.
    void FetchAllObjectsOfClass(TKernObjectList* list, TKernClassRTInfo* classInfo);
    // Fills the list with the objects of the class that match a condition of
    // SQL text. The where and order texts reach the database unchanged:
    // callers pass program-built conditions only, with values as query
    // parameters or quoted literals, never text a user typed.
    void FetchObjectsBySQLCondition(TKernObjectList* list, TKernClassRTInfo* classInfo, const std::string& whereText,
                                    const std::string& orderText);
    // The ids of the stored objects of the class that match a condition of
    // SQL text (the rules of FetchObjectsBySQLCondition), as the database
    // holds them, whatever the states of their objects here.
    void FetchIdsBySQLCondition(TKernObjectIDList* ids, TKernClassRTInfo* classInfo, const std::string& whereText,
                                const std::string& orderText);
    // Both fetches through the object mapper of the class.
    void FetchObjects(TKernObjectList* list, TKernObjectPersistenceMapper* mapper, const std::string& whereText,
                      const std::string& orderText);
    // Discards every dirty object, then every transient object.
    void Discard();

    void Committed() override;
    // The update steps that have ended, committed or not: a count read
    // before a step ends differs from every count read after it, so what
    // was read from the database may be kept while the count holds.
    uint64_t GetUpdateSteps() const { return updateSteps_; }
    void CountUpdateStep() { ++updateSteps_; }
    std::string GetStringRepresentation(int representation) override;
    void DefaultSubscribe(TKernSubscriber*, int) override {}
    void GetAsList(TKernIndirectElement* holder) override;

    // Kept by the objects themselves.
    void AddLoadedObject(TKernObject* object) { loadedObjects_.push_back(object); }
    void RemoveLoadedObject(TKernObject* object);

private:
    TKernSystem(TKernElement* owningElement, std::unique_ptr<TKernSystemPersistenceMapper> mapper,
                std::shared_ptr<TKernSystemRTInfo> systemInfo);
    bool HasDirtyState() const;
    TKernObjectPersistenceMapper* ObjectMapperOf(TKernClassRTInfo* classInfo) const;

    // Objects leave these lists from either end at little cost (unloading
    // or discarding in creation order or in reverse order).
    TKernPointerArray<TKernObject*> dirtyObjects_;
    TKernMemberList* classLists_ = nullptr;
    TKernPointerArray<TKernObject*> loadedObjects_;
    // Counts the objects that left the loaded list (Discard's walk).
    uint64_t loadedRemovals_ = 0;
    uint64_t updateSteps_ = 0;
    std::unique_ptr<TKernDirectElementIdList> idTable_;
    std::unique_ptr<TKernSystemPersistenceMapper> mapper_;
    std::shared_ptr<TKernSystemRTInfo> systemInfo_;
};

}  // namespace kalmor
