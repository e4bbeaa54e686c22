#pragma once
// The base level of the three persistence mapper chains (system, object and
// member mappers) and the conditions handed to fetches. The object system
// fetches through PMFetch / PMFetchClass, members through DBFetch, and writes
// through the class-level update step PMUpdateIDList. The SQL, database and
// default-mapping levels derive from these classes in the persistence layer.
//
// Persistence boundary: the object space reaches the database only through the base level of the
// mapper chains (kern/KernPersistenceMapper.h): PMFetch, PMFetchClass, DBFetch, the transactions
// and the update step TKernSystemPersistenceMapper::PMUpdateIDList. The SQL texts of a
// TKernSQLCondition (and so of FetchObjectsBySQLCondition) reach the database unchanged: callers
// pass program-built conditions only, with values as parameters or quoted literals. The tests run
// the object space against an in-memory fake of these interfaces
// (src/testing/kern/ObjectSpaceFixture.h).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kerncore/KernClass.h"
#include "kern/KernObjectId.h"

namespace kalmor {

class TKernSystem;
class TKernMember;
class TKernObjectPersistenceMapper;
class TKernMemberPersistenceMapper;
class TKernSystemPersistenceMapper;

// ---------------------------------------------------------------- conditions

class TKernCondition {
public:
    virtual ~TKernCondition() = default;
};

// A condition of SQL text. WhereClause and OrderBy are inserted into the
// statements unchanged: callers pass program-built conditions only, with
// values as query parameters or as quoted literals, never text typed by a
// user.
class TKernSQLCondition : public TKernCondition {
public:
    TKernSQLCondition() = default;
    TKernSQLCondition(std::string whereClause, std::string orderBy)
        : whereClause_(std::move(whereClause)), orderBy_(std::move(orderBy)) {}

    const std::string& GetWhereClause() const { return whereClause_; }
    void SetWhereClause(std::string s) { whereClause_ = std::move(s); }
    const std::string& GetOrderBy() const { return orderBy_; }
    void SetOrderBy(std::string s) { orderBy_ = std::move(s); }

private:
    std::string whereClause_;
    std::string orderBy_;
};

// A member fetch runs even for a member that is not delayed.
class TKernForceFetchCondition : public TKernCondition {};

// ------------------------------------------------------------ mapper roots

class TKernPersistenceMapper : public TObject {
    KERN_CLASS(TKernPersistenceMapper, TObject)
public:
    virtual void CreatePersistentStorage() {}
};

// Tells which object mapper an id belongs to: exactly that class (Exact) or
// that class or one of its subclasses.
class TKernIDToPersistenceMapperLink {
public:
    TKernIDToPersistenceMapperLink(TKernObjectPersistenceMapper* mapper, bool exact)
        : objectMapper_(mapper), exact_(exact) {}
    bool GetExact() const { return exact_; }
    TKernObjectPersistenceMapper* GetObjectMapper() const { return objectMapper_; }

private:
    TKernObjectPersistenceMapper* objectMapper_;
    bool exact_;
};

// The id of an object of a mapped (persistent) class.
class TKernPersistentObjectId : public TKernObjectId {
public:
    using TKernObjectId::TKernObjectId;

    TKernIDToPersistenceMapperLink* GetMapperLink() const { return mapperLink_; }
    void SetMapperLink(TKernIDToPersistenceMapperLink* link) { mapperLink_ = link; }
    // The object mapper of the id's link, or nullptr.
    TKernObjectPersistenceMapper* GetObjectMapper() const {
        return mapperLink_ ? mapperLink_->GetObjectMapper() : nullptr;
    }

    // True when the id has its database value.
    virtual bool HasDbValue() = 0;
    // Gives a new object's id its database value.
    virtual void ReserveId() = 0;

private:
    TKernIDToPersistenceMapperLink* mapperLink_ = nullptr;
};

// --------------------------------------------------------------- member level

class TKernMemberPersistenceMapper : public TKernPersistenceMapper {
    KERN_CLASS(TKernMemberPersistenceMapper, TKernPersistenceMapper)
public:
    TKernMemberPersistenceMapper(TKernObjectPersistenceMapper* objectMapper, int memberIndex,
                                 bool isStored, bool delayedFetch);

    bool GetDelayedFetch() const { return delayedFetch_; }
    bool GetIsStored() const { return isStored_; }
    TKernObjectPersistenceMapper* GetObjectMapper() const { return objectMapper_; }
    int GetMemberIndex() const { return memberIndex_; }
    bool GetNeedsDbCreate() const { return needsDbCreate_; }
    bool GetNeedsDbUpdate() const { return needsDbUpdate_; }
    bool GetNeedsDbDelete() const { return needsDbDelete_; }

    // Whether the mapper handles members of that member class.
    virtual bool CanStore(TClass memberClass);
    // Reads one member on its own; ids found go to the id list (multi links).
    virtual void DBFetch(TKernMember* member, TKernObjectIDList* ids, TKernCondition* condition,
                         TKernSystem* system);
    virtual void dbCreate(TKernMember* member);
    virtual void dbUpdate(TKernMember* member);
    virtual void dbDelete(TKernMember* member);

protected:
    // The levels above widen the stored test (single links of link classes).
    void SetIsStored(bool stored) { isStored_ = stored; }
    bool needsDbCreate_ = false;
    bool needsDbUpdate_ = false;
    bool needsDbDelete_ = false;

private:
    TKernObjectPersistenceMapper* objectMapper_;
    int memberIndex_;
    bool isStored_;
    bool delayedFetch_;
};

// Owning list of member mappers; position = member index, nullptr for a
// member without mapper.
class TKernMemberPersistenceMapperList {
public:
    int Count() const { return static_cast<int>(mappers_.size()); }
    TKernMemberPersistenceMapper* GetMapper(int position) const;
    void Add(std::unique_ptr<TKernMemberPersistenceMapper> mapper) { mappers_.push_back(std::move(mapper)); }

private:
    std::vector<std::unique_ptr<TKernMemberPersistenceMapper>> mappers_;
};

// --------------------------------------------------------------- object level

class TKernObjectPersistenceMapper : public TKernPersistenceMapper {
    KERN_CLASS(TKernObjectPersistenceMapper, TKernPersistenceMapper)
public:
    TKernObjectPersistenceMapper(TKernSystemPersistenceMapper* systemMapper,
                                 TKernObjectPersistenceMapper* superMapper, int classId,
                                 std::string expressionName);
    ~TKernObjectPersistenceMapper() override;

    TKernIDToPersistenceMapperLink* GetExactLink() const { return exactLink_.get(); }
    TKernIDToPersistenceMapperLink* GetInexactLink() const { return inexactLink_.get(); }
    TKernMemberPersistenceMapperList& GetMemberMappers() { return memberMappers_; }
    int GetClassId() const { return classId_; }
    TKernSystemPersistenceMapper* GetSystemMapper() const { return systemMapper_; }
    TKernObjectPersistenceMapper* GetSuperMapper() const { return superMapper_; }
    const std::string& GetExpressionName() const { return expressionName_; }
    const std::string& GetTypeList() const { return typeList_; }
    void SetTypeList(std::string s) { typeList_ = std::move(s); }

    // True when the other mapper is this one or one of its super mappers.
    bool IsOrInheritsFrom(const TKernObjectPersistenceMapper* other) const;

    void CreatePersistentStorage() override;
    virtual void PMFetchExactClasses(TKernObjectIDList* ids) = 0;
    virtual void PMEnsureExactClasses(TKernObjectIDList* ids) = 0;
    virtual void PMFetchExactIDList(TKernObjectIDList* ids, int options) = 0;
    virtual void PMFetchIDList(TKernObjectIDList* ids, int options) = 0;
    virtual void PMInsert(TKernObjectIDList* ids) = 0;
    virtual void PMDelete(TKernObjectIDList* ids) = 0;
    virtual void PMUpdate(TKernObjectIDList* ids, bool allMembers) = 0;
    // Fetches the objects of the ids (all of this exact class) into the system.
    virtual void PMFetch(TKernObjectIDList* ids, TKernSystem* system) = 0;
    // Appends to the list the ids of this class's objects that match the
    // condition (a TKernSQLCondition, or nullptr for all); with fetchObjects
    // the objects are loaded as well.
    virtual void PMFetchClass(TKernObjectIDList* ids, TKernSystem* system, bool fetchObjects,
                              TKernCondition* condition) = 0;

private:
    std::unique_ptr<TKernIDToPersistenceMapperLink> exactLink_;
    std::unique_ptr<TKernIDToPersistenceMapperLink> inexactLink_;
    TKernMemberPersistenceMapperList memberMappers_;
    int classId_;
    TKernSystemPersistenceMapper* systemMapper_;
    TKernObjectPersistenceMapper* superMapper_;
    std::string expressionName_;
    std::string typeList_;
};

// Owning list of object mappers; position = the class's position in the
// run-time model (superclasses first).
class TKernObjectPersistenceMapperList {
public:
    int Count() const { return static_cast<int>(mappers_.size()); }
    TKernObjectPersistenceMapper* GetMapper(int position) const;
    TKernObjectPersistenceMapper* FindByClassId(int classId) const;
    void Add(std::unique_ptr<TKernObjectPersistenceMapper> mapper) { mappers_.push_back(std::move(mapper)); }

private:
    std::vector<std::unique_ptr<TKernObjectPersistenceMapper>> mappers_;
};

// --------------------------------------------------------------- system level

class TKernSystemPersistenceMapper : public TKernPersistenceMapper {
    KERN_CLASS(TKernSystemPersistenceMapper, TKernPersistenceMapper)
public:
    TKernSystemPersistenceMapper() = default;

    TKernObjectPersistenceMapperList& GetObjectMappers() { return objectMappers_; }
    bool GetHasPersistentClasses() const { return hasPersistentClasses_; }
    void SetHasPersistentClasses(bool v) { hasPersistentClasses_ = v; }
    TKernObjectPersistenceMapper* GetRootClassMapper() const { return objectMappers_.GetMapper(0); }

    virtual void AnnounceNewObject() = 0;
    virtual void StartTransaction(TKernSystem* system) = 0;
    // Commits and then tells the system (TKernSystem::Committed).
    virtual void CommitTransaction(TKernSystem* system) = 0;
    // Rolls back and then tells every dirty object (RolledBack, last first).
    virtual void RollbackTransaction(TKernSystem* system) = 0;
    // Fetches the objects of the ids.
    virtual void PMFetch(TKernObjectIDList* ids) = 0;
    // Binds the mapper to a database; the base level has no database.
    virtual void OpenDatabase(const std::string& databaseName, const std::string& sessionName);

    // The update step: reserves database ids for new objects, then writes
    // deleted, new and modified objects in one transaction per system and
    // commits, or rolls back every involved system and raises again.
    static void PMUpdateIDList(TKernObjectIDList* ids);

private:
    TKernObjectPersistenceMapperList objectMappers_;
    bool hasPersistentClasses_ = false;
};

}  // namespace kalmor
