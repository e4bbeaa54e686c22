#pragma once
// The default mapping: object ids taken in blocks from the one row of
// KERN_ID, the class of a stored object in the column KERN_TYPE of every
// class table, and the SQL of fetching, inserting, updating and deleting.
//
// Member states become current only when the update transaction commits;
// a failed update (statement error, lost connection, failed commit) leaves
// every written object and member dirty, so the next update writes it all
// again.
//
// kalmor_persistence_mapping (self-registering) builds the SQL, database and default levels of the
// three mapper chains on the base level of kern (kern/KernPersistenceMapper.h): KernBDEMapper.h
// (SQL and database levels, descriptors with the mappers' constructors, load notifier),
// KernDefaultMapper.h (system and object default mappers, TKernDefaultObjectId, id blocks from
// KERN_ID), KernColumnMappers.h (one column mapper per member type, single and multi links),
// KernPSDescription.h (storage description, generation and cleaning), KernLogHandler.h
// (persistence log, user query). KernMappingModules.cpp makes the registry entries by start level.
//
// Attributes declared with DeclareUniqueAttribute (class and attribute of the model, in the start
// routine of the declaring layer's registry module) get a unique index on their column ("UX_<class
// id>_<position>"), so that the database refuses a second row with the same value.
//
// Mappers are built in two steps: constructor, then the virtual Initialize that the registry's
// factory calls, so that the construction steps of every level run with the final class.
// TKernModel::CreateSystemPersistenceMapper (kern) calls the descriptor's virtual CreateMapper.
//
// Member and object states become current only when the update transaction commits
// (TKernSystemBDEMapper keeps the members written by the running update); a failed statement,
// rollback or commit returns every written object and member to stable with its dirty state, so
// the next update writes everything again. Binary blobs travel as bytes; cleaning with SQL drops
// only the tables the model names.
//
// Fetching: ids in IN lists go in batches of 1500; a whole class (a class list, no condition) is
// read with one select per exact class over the joined tables of its path instead (objects in
// memory keep their state), and without a load notifier those selects also give the ids. A
// condition's ids come from the id select; an exact class of which it brought 32 or more objects
// not yet loaded (and at least half of its ids) is then read with one such select, in which the
// table the condition is written for stands as "(SELECT * FROM t WHERE (condition)) t", so the
// condition means what it means in the id select; the rest goes by IN lists. The
// update step reserves the ids of new objects newest first, so each leaves the id table's chain of
// new ids at its head.
//
// The Microsoft SQL Server variants of the column types follow the dialect of the process-wide
// SqlHelper() (KernMappingOnMSSQL()), read while the mappers are built.
//
// The log window and the query dialog belong to the desktop (SetKernLogFormFactory,
// SetKernQueryUserHandler); without them the log window is a hidden text holder and the query asks
// the GUI helper's message box (only Yes answers Yes).
//
// Tests run on real Firebird databases (embedded and the tests' server) with a small model
// (tests/MappingFixture.cpp) and an engine that records the statements of pooled queries
// (testing/persistence/RecordingEngine.h, which any test may install;
// SystemSpace(SystemSpace::RecordingStatements{}) of the business tests runs on it). Generation
// and cleaning through table objects run against a recording table object
// (tests/KernTableObjectStorageTest.cpp), as neither engine creates or drops tables that way.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kerncore/KernExceptions.h"
#include "persistence/mapping/KernBDEMapper.h"

namespace kalmor {

class EKernCantGetID : public EKern {
public:
    using EKern::EKern;
};

class TKernObjectDefaultMapper;

// Attributes whose column carries a unique index in the schema, by the model
// names of the defining class and the attribute: a second row with the same
// value is refused by the database, so that clients that create the same row
// at once cannot both store it. Declared by the layer that owns the model in
// the start routine of its registry module (the declarations go with the
// process-state reset and come back with the starts).
void DeclareUniqueAttribute(const std::string& className, const std::string& attributeName);
bool IsUniqueAttribute(const std::string& className, const std::string& attributeName);

class TKernSystemDefaultMapper : public TKernSystemBDEMapper {
    KERN_CLASS(TKernSystemDefaultMapper, TKernSystemBDEMapper)
public:
    // The mapper of the model, built whole (the registry's constructor).
    static std::unique_ptr<TKernSystemDefaultMapper> Create(TMoldModel& model);

    void Initialize(TMoldModel& model) override;
    std::unique_ptr<TKernPSSystemDescription> CreatePSDescription() override;
    std::unique_ptr<TKernPSParams> CreatePSParams() override;
    void FillPSParams(TKernPSParams& params) override;

    void AnnounceNewObject() override { ++announcedCount_; }
    void StartTransaction(TKernSystem* system) override;
    void CommitTransaction(TKernSystem* system) override;
    void RollbackTransaction(TKernSystem* system) override;
    void PMFetch(TKernObjectIDList* ids) override;

    // A transaction that a caller holds around several update steps and
    // statements of its own, so that they are stored together or not at
    // all. While it is held, an update step writes into it and neither
    // commits nor rolls it back (its objects count as written; a failed one
    // leaves them dirty as ever), and ids are reserved in it. Holding a
    // second time raises "TKernSystemDefaultMapper: transaction held
    // already".
    void HoldTransaction();
    // Commits the held transaction; a failed commit rolls it back, as
    // RollbackHeldTransaction, and raises.
    void CommitHeldTransaction();
    // Rolls the held transaction back and forgets the ids reserved in it, so
    // that none of them is handed out again. Objects written by its update
    // steps no longer match the database.
    void RollbackHeldTransaction();
    bool GetHoldsTransaction() const { return held_; }

    // Reads the ids of the query's rows (KERN_ID, KERN_TYPE) into the list,
    // giving each its exact class; with fetchObjects loads their objects
    // (through fetch when it is given).
    void ReadIds(TKernObjectIDList* ids, TKernSystem* system, bool fetchObjects, IKernQuery& query,
                 const std::function<void()>& fetch = {});

    TKernSQLTableDescription* EnsureTable(const std::string& name, int32_t classId) override;
    TKernBDEColumnDescription* EnsureColumn(const std::string& table, const std::string& column, int32_t classId,
                                            bool allowNull, int32_t size, TFieldType fieldKind,
                                            const std::string& notNullText, const std::string& sqlType);
    // A unique index refuses a second row with the same values.
    void EnsureIndex(const std::string& table, const std::string& indexName, int32_t classId,
                     const std::string& fields, bool unique = false);

    // The next id of the block; a used-up block is reserved anew in the
    // database for the announced objects.
    static int32_t TakeIdFromBlock(TKernSystem* system);

    int32_t GetNextId() const { return nextId_; }
    int32_t GetLastReservedId() const { return lastReservedId_; }
    int32_t GetAnnouncedCount() const { return announcedCount_; }
    TKernObjectDefaultMapper* MapperOfClassId(int32_t classId) const;

private:
    int32_t TakeId();
    int32_t nextId_ = -1;
    int32_t lastReservedId_ = -2;
    int32_t announcedCount_ = 0;
    bool held_ = false;
};

class TKernObjectDefaultMapper : public TKernObjectBDEMapper {
    KERN_CLASS(TKernObjectDefaultMapper, TKernObjectBDEMapper)
public:
    using TKernObjectBDEMapper::TKernObjectBDEMapper;

    TKernSystemDefaultMapper* DefaultSystemMapper() const {
        return static_cast<TKernSystemDefaultMapper*>(GetSystemMapper());
    }

    void PMFetchExactClasses(TKernObjectIDList* ids) override;
    void PMEnsureExactClasses(TKernObjectIDList* ids) override;
    void PMFetchExactIDList(TKernObjectIDList* ids, int options) override;
    void PMInsert(TKernObjectIDList* ids) override;
    void PMDelete(TKernObjectIDList* ids) override;
    void PMUpdate(TKernObjectIDList* ids, bool allMembers) override;
    void PMFetch(TKernObjectIDList* ids, TKernSystem* system) override;
    void PMFetchClass(TKernObjectIDList* ids, TKernSystem* system, bool fetchObjects,
                      TKernCondition* condition) override;
    void BuildFetchSQL(std::vector<std::string>& lines, const std::vector<TKernMemberBDEMapper*>& mappers) override;
    // Loads every stored object of exactly this class with one select; the
    // ids go to collect when it is given. With a condition only those whose
    // row of the table matches it (the condition as it is written for a
    // select from that table alone, which must be one the select reads:
    // ReadsTable).
    void FetchAllOfExactClass(TKernSystem* system, TKernObjectIDList* collect,
                              const TKernSQLTableDescription* conditionTable = nullptr,
                              const std::string& condition = {});
    // Whether the select of the objects of this class reads the table.
    bool ReadsTable(const TKernSQLTableDescription* table) const;

private:
    // The select of the objects; with a condition, the table it is written
    // for is read as the rows of that table that match it, under the table's
    // own name (so the condition means what it means in a select from that
    // table alone).
    void BuildFetchSQLWhere(std::vector<std::string>& lines, const std::vector<TKernMemberBDEMapper*>& mappers,
                            const TKernSQLTableDescription* conditionTable, const std::string& condition);
    // Creates or finds the object of each row and reads its members.
    void ReadObjectRows(IKernQuery& q, TKernSystem* system, const std::vector<TKernMemberBDEMapper*>& mappers,
                        TKernObjectIDList* collect);
};

class TKernDefaultObjectId : public TKernBDEObjectId {
    KERN_CLASS(TKernDefaultObjectId, TKernBDEObjectId)
public:
    // value -1: a new object without reserved id.
    TKernDefaultObjectId(TKernSystem* system, TKernDirectElementIdList& idTable, int32_t value);

    static TKernDefaultObjectId* CreateWithValue(TKernSystem* system, int32_t value);
    static TKernDefaultObjectId* FindId(TKernSystem* system, int32_t value);
    static TKernDefaultObjectId* FindOrCreateId(TKernSystem* system, int32_t value);

    int32_t HashCode() const override { return value_; }
    std::string AsString() const override { return std::to_string(value_); }
    int32_t AsInteger() const override { return value_; }
    int32_t GetValue() const { return value_; }
    int32_t GetDbValue() const;
    bool HasDbValue() override { return value_ != -1; }
    void ReserveId() override;
    TKernObject* FetchKernObject() override;

private:
    int32_t value_;
};

// The database value of an object id (of the default mapping).
int32_t KernDbValueOf(TKernObjectId* id);

}  // namespace kalmor
