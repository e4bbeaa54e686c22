#pragma once
// The SQL and database levels of the three persistence mapper chains
// (system, object and member mappers) above the base level of the object
// space, the registries' descriptors with the mappers' constructors, the ids
// of mapped objects and the load notifier.
//
// Mappers are built in two steps: the C++ constructor, then the virtual
// Initialize that the descriptor's factory calls, so that the construction
// steps of every level (entering tables and columns, creating member
// mappers) run with the final class's operations.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kern/KernBusinessElement.h"
#include "kern/KernPersistenceMapper.h"
#include "kern/KernRegistries.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/mapping/KernPSDescription.h"

namespace kalmor {

class TMoldModel;
class TMoldClass;
class TMoldMember;
class TKernObject;
class TKernMember;
class TKernSystemBDEMapper;
class TKernObjectBDEMapper;
class TKernMemberBDEMapper;
class TKernSystemDefaultMapper;

// The construction arguments of a member mapper.
struct TKernMemberMapperArgs {
    TMoldMember* Member = nullptr;
    bool Inherited = false;
    int MemberIndex = 0;
    TKernObjectBDEMapper* ObjectMapper = nullptr;
    TMoldClass* DefiningClass = nullptr;
    TMoldClass* MappedClass = nullptr;
};

// ------------------------------------------------------------ descriptors

class TKernSystemMapperClassDescriptor : public TKernSystemPersistenceMapperDescriptor {
    KERN_CLASS(TKernSystemMapperClassDescriptor, TKernSystemPersistenceMapperDescriptor)
public:
    using Factory = std::function<std::unique_ptr<TKernSystemPersistenceMapper>(TMoldModel& model)>;
    TKernSystemMapperClassDescriptor(std::string name, TClass mapperClass, Factory factory)
        : TKernSystemPersistenceMapperDescriptor(std::move(name), mapperClass), factory_(std::move(factory)) {}
    std::unique_ptr<TKernSystemPersistenceMapper> CreateMapper(TMoldModel& model) const override {
        return factory_(model);
    }

private:
    Factory factory_;
};

class TKernObjectMapperClassDescriptor : public TKernObjectPersistenceMapperDescriptor {
    KERN_CLASS(TKernObjectMapperClassDescriptor, TKernObjectPersistenceMapperDescriptor)
public:
    using Factory = std::function<std::unique_ptr<TKernObjectBDEMapper>(TMoldClass& metaClass,
                                                                        TKernSystemBDEMapper& systemMapper)>;
    TKernObjectMapperClassDescriptor(std::string name, TClass mapperClass, Factory factory)
        : TKernObjectPersistenceMapperDescriptor(std::move(name), mapperClass), factory_(std::move(factory)) {}
    std::unique_ptr<TKernObjectBDEMapper> Create(TMoldClass& metaClass, TKernSystemBDEMapper& systemMapper) const {
        return factory_(metaClass, systemMapper);
    }

private:
    Factory factory_;
};

// The constructor of a member mapper class, kept by class token (the member
// registry names mapper classes).
using TKernMemberMapperFactory =
    std::function<std::unique_ptr<TKernMemberBDEMapper>(const TKernMemberMapperArgs& args)>;
void RegisterMemberMapperFactory(TClass mapperClass, TKernMemberMapperFactory factory);
// Raises EKern "%s.Create: no constructor registered" for a class without one.
std::unique_ptr<TKernMemberBDEMapper> CreateMemberMapper(TClass mapperClass, const TKernMemberMapperArgs& args);

// RegisterMemberMapperClass<T>() (below) registers the constructor of T.

// ------------------------------------------------------------ ids

class TKernSQLObjectID : public TKernPersistentObjectId {
    KERN_CLASS(TKernSQLObjectID, TKernPersistentObjectId)
public:
    using TKernPersistentObjectId::TKernPersistentObjectId;
};

class TKernBDEObjectId : public TKernSQLObjectID {
    KERN_CLASS(TKernBDEObjectId, TKernSQLObjectID)
public:
    using TKernSQLObjectID::TKernSQLObjectID;
};

// ------------------------------------------------------------ load notifier

class TKernDBNotifier {
public:
    virtual ~TKernDBNotifier() = default;
    virtual void Start(int32_t count) { (void)count; }
    virtual void Step() {}
    virtual void Finish() {}
};

class TKernDBLoadNotifier : public TKernDBNotifier {
public:
    virtual void BeforeLoad() {}
};

// The process-wide load-notifier class: the one instance is made from it on
// first use; an empty factory frees the instance and leaves the slot empty.
void SetDBLoadHandlerClass(std::function<std::unique_ptr<TKernDBLoadNotifier>()> factory);
bool HasDBLoadHandlerClass();
// The instance, created when a class is set and none exists; nullptr without class.
TKernDBLoadNotifier* DBLoadNotifier();
// The instance when it exists.
TKernDBLoadNotifier* FindDBLoadNotifier();

// ------------------------------------------------------------ member mappers

class TKernMemberSQLMapper : public TKernMemberPersistenceMapper {
    KERN_CLASS(TKernMemberSQLMapper, TKernMemberPersistenceMapper)
public:
    explicit TKernMemberSQLMapper(const TKernMemberMapperArgs& args);

    // The construction steps of the levels below (entering columns).
    virtual void Initialize(const TKernMemberMapperArgs& args) { (void)args; }

    const std::vector<TKernSQLColumnDescription*>& GetColumnDescriptions() const { return columnDescriptions_; }
    const std::string& GetColumnNameBase() const { return columnName_; }
    bool GetAllowNull() const { return allowNull_; }

    virtual std::string GetColumnTypeAsSQL(int column) = 0;
    virtual std::string GetAllowNullAsSQL() = 0;
    virtual int ColumnCount() = 0;
    virtual int GetColumnSize(int column);
    // Column 0: the column name; column n: "%s_%d".
    virtual std::string GetColumnName(int column);
    // "name type not-null" of all columns, last first, joined by ", ".
    virtual std::string ColumnDefinitionsSQL();

protected:
    std::vector<TKernSQLColumnDescription*> columnDescriptions_;
    std::string columnName_;
    bool allowNull_ = true;
};

class TKernMemberBDEMapper : public TKernMemberSQLMapper {
    KERN_CLASS(TKernMemberBDEMapper, TKernMemberSQLMapper)
public:
    using TKernMemberSQLMapper::TKernMemberSQLMapper;

    virtual TFieldType GetColumnType(int column);
    virtual void ValueToParam(TKernMember* member, IKernParameter& param, int column);
    virtual void ValueFromField(TKernMember* member, TKernField& field, int column);
    // Fill parameters or read fields from a position; answer the next one.
    virtual int ValueToParamsByIndex(TKernMember* member, IKernQuery& query, int first);
    virtual int ValueFromFieldsByIndex(TKernMember* member, IKernDataSet& dataset, int first);
    // By column name; false when the first column is not found.
    virtual bool ValueToParams(TKernMember* member, IKernQuery& query) { return DefaultValueToParams(member, query); }
    virtual bool ValueFromFields(TKernMember* member, IKernDataSet& dataset) {
        return DefaultValueFromFields(member, dataset);
    }
    virtual void StorageCreated(IKernDataBase* database) { (void)database; }

    bool DefaultValueToParams(TKernMember* member, IKernQuery& query);
    bool DefaultValueFromFields(TKernMember* member, IKernDataSet& dataset);
    static void SetParamNull(IKernParameter& param, TFieldType kind);
    static InterfacePtr<IKernParameter> FindParamByName(IKernQuery& query, const std::string& name);
    void DbGetValueFromDataSet(TKernMember* member, IKernDataSet& dataset);
    TKernSystemBDEMapper* GetSystemMapper() const;
    TKernObjectBDEMapper* GetBDEObjectMapper() const;
};

// ------------------------------------------------------------ object mappers

class TKernObjectSQLMapper : public TKernObjectPersistenceMapper {
    KERN_CLASS(TKernObjectSQLMapper, TKernObjectPersistenceMapper)
public:
    TKernObjectSQLMapper(TMoldClass& metaClass, TKernSystemBDEMapper& systemMapper);

    uint8_t GetTableMapping() const { return tableMapping_; }
    const std::vector<TKernSQLTableDescription*>& GetTables() const { return tables_; }
    TKernSQLTableDescription* GetMainTable() const { return mainTable_; }
    bool GetIsLinkClass() const { return isLinkClass_; }
    bool GetEffectivePersistent() const { return effectivePersistent_; }
    bool GetIsAbstract() const { return isAbstract_; }

    // Kinds of column lists.
    enum TColumnListKind { clNames, clParameters, clAssignments };

    // The stored SQL member mappers of the positions whose first column lies
    // in the table; positions {-1} stand for every member.
    void MappersForMemberList(TKernSQLTableDescription* table, const std::vector<int>& positions,
                              std::vector<TKernMemberBDEMapper*>& result);
    void AddColumnListSQL(TKernSQLTableDescription* table, TColumnListKind kind, const std::vector<int>& positions,
                          std::vector<std::string>& lines);

protected:
    uint8_t tableMapping_ = 0;
    std::vector<TKernSQLTableDescription*> tables_;
    TKernSQLTableDescription* mainTable_ = nullptr;
    bool isLinkClass_ = false;
    bool effectivePersistent_ = false;
    bool isAbstract_ = false;
};

class TKernObjectBDEMapper : public TKernObjectSQLMapper {
    KERN_CLASS(TKernObjectBDEMapper, TKernObjectSQLMapper)
public:
    using TKernObjectSQLMapper::TKernObjectSQLMapper;

    // Creates the member mappers, then enters the class's tables (the
    // default level's construction).
    virtual void Initialize(TMoldClass& metaClass);

    TKernSystemBDEMapper* GetBDESystemMapper() const;
    void FetchMemberMappers(bool includeDelayed, std::vector<TKernMemberBDEMapper*>& result);
    static std::string ColumnNamesSQL(const std::vector<TKernMemberBDEMapper*>& mappers);
    void ValuesFromFields(TKernObject* object, IKernDataSet& dataset,
                          const std::vector<TKernMemberBDEMapper*>& mappers, int first);
    void ValuesToParams(TKernObject* object, IKernQuery& query, const std::vector<TKernMemberBDEMapper*>& mappers,
                        int first);
    virtual void BuildFetchSQL(std::vector<std::string>& lines, const std::vector<TKernMemberBDEMapper*>& mappers) = 0;

    void PMFetchIDList(TKernObjectIDList* ids, int options) override { PMFetchExactIDList(ids, options); }

private:
    void CreateMemberMappers(TMoldClass& metaClass);
};

// ------------------------------------------------------------ system mappers

class TKernSystemSQLMapper : public TKernSystemPersistenceMapper {
    KERN_CLASS(TKernSystemSQLMapper, TKernSystemPersistenceMapper)
public:
    TKernSystemSQLMapper();
    ~TKernSystemSQLMapper() override;

    TKernPSSystemDescription* GetPSSystemDescription() const { return description_.get(); }
    using TPreparePSParams = std::function<void(void* userData, TKernPSParams& params)>;
    void SetOnPreparePSParams(TPreparePSParams callback, void* userData) {
        onPreparePSParams_ = std::move(callback);
        onPrepareData_ = userData;
    }

    // The construction from the model: description, object mappers.
    virtual void Initialize(TMoldModel& model);
    virtual std::unique_ptr<TKernPSSystemDescription> CreatePSDescription() = 0;
    virtual std::unique_ptr<TKernPSParams> CreatePSParams();
    virtual void FillPSParams(TKernPSParams& params) { params.HasPersistentClasses = GetHasPersistentClasses(); }
    virtual TKernSQLTableDescription* EnsureTable(const std::string& name, int32_t classId) = 0;
    // Generates the storage of the model.
    void CreatePersistentStorage() override;

protected:
    virtual void StorageCreated() {}

private:
    std::unique_ptr<TKernPSSystemDescription> description_;
    TPreparePSParams onPreparePSParams_;
    void* onPrepareData_ = nullptr;
};

class TKernSystemBDEMapper : public TKernSystemSQLMapper {
    KERN_CLASS(TKernSystemBDEMapper, TKernSystemSQLMapper)
public:
    TKernSystemBDEMapper();
    ~TKernSystemBDEMapper() override;

    // Binds to the open connection of that name, or takes one from the pool.
    void OpenDatabase(const std::string& databaseName, const std::string& sessionName) override;
    // Binds to an open connection that the caller keeps and frees after the
    // mapper (of any engine, also one that is not installed: the storage of
    // a database converter's target).
    void BindDatabase(IKernDataBase& database);
    // Raises "TKernSystemBDEMapper: No database" without one.
    IKernDataBase* GetDatabase() const;
    IKernDataBase* FindDatabase() const { return database_; }
    bool GetOwnsDatabase() const { return ownsDatabase_; }
    // A pooled query linked to the database; give it back with ReleaseQuery.
    IKernQuery* GetQuery() const;
    void ReleaseQuery(IKernQuery* query) const;
    TKernBDESystemDescription* BDEDescription() const;

    std::unique_ptr<TKernPSParams> CreatePSParams() override;
    void FillPSParams(TKernPSParams& params) override;

    // Members written by the running update: their states become current
    // only when the transaction commits.
    void NoteWrittenElement(TKernBusinessElement* element) { written_.push_back(element); }

protected:
    void StorageCreated() override;
    // The written members become current (commit) or return to stable with
    // their dirty states (rollback).
    void CommitWrittenElements();
    void RollBackWrittenElements();

private:
    class TNotifier;
    IKernDataBase* database_ = nullptr;
    bool ownsDatabase_ = false;
    std::unique_ptr<TNotifier> notifier_;
    std::vector<TKernBusinessElement*> written_;
};

// Returns an element in the middle of an update (updating or updated) to
// stable; its persistence state stays as it was.
void KernRollBackElement(TKernBusinessElement* element);

// Registers the constructor of a member mapper class.
template <class T>
void RegisterMemberMapperClass() {
    RegisterMemberMapperFactory(T::StaticClass(), [](const TKernMemberMapperArgs& args) {
        std::unique_ptr<TKernMemberBDEMapper> m = std::make_unique<T>(args);
        m->Initialize(args);
        return m;
    });
}

// A pooled query of a system mapper, given back at the end of the scope.
class TKernMapperQuery {
public:
    explicit TKernMapperQuery(const TKernSystemBDEMapper& mapper) : mapper_(mapper), q_(mapper.GetQuery()) {}
    ~TKernMapperQuery() { mapper_.ReleaseQuery(q_); }
    TKernMapperQuery(const TKernMapperQuery&) = delete;
    TKernMapperQuery& operator=(const TKernMapperQuery&) = delete;
    IKernQuery* operator->() const { return q_; }
    IKernQuery& operator*() const { return *q_; }
    IKernQuery* get() const { return q_; }

private:
    const TKernSystemBDEMapper& mapper_;
    IKernQuery* q_;
};

}  // namespace kalmor
