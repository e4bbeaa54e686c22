#pragma once
// A small business model, a text attribute and an in-memory fake of the
// persistence mappers for the tests of the object space. The fake keeps rows
// in a map and counts every call the object space makes of it.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernObjectId.h"
#include "kern/KernPersistenceMapper.h"
#include "kern/KernSystem.h"

namespace kalmor {
class TMoldModel;
class TKernClassRTInfo;
}

namespace kalmor::test {

// A text attribute registered as member type "SpaceText".
class TSpaceText : public TKernAttribute {
    KERN_CLASS(TSpaceText, TKernAttribute)
public:
    using TKernAttribute::TKernAttribute;
    TKernBusinessElement* Create(TKernElement* owner) const override { return new TSpaceText(owner); }
    std::string GetStringRepresentation(int32_t representation) override;
    void SetStringRepresentation(int32_t representation, const std::string& value) override;
    int CompareToAs(TKernCompareType kind, TKernElement* other) override;
    void Assign(TKernElement* source) override;

    std::string GetAsString() { return GetStringRepresentation(1); }
    void SetAsString(const std::string& value) { SetStringRepresentation(1, value); }

private:
    std::string value_;
};

// The generated class of "Projekt": counts its derived-member hooks.
class TTestProjekt : public TKernObject {
    KERN_CLASS(TTestProjekt, TKernObject)
public:
    using TKernObject::TKernObject;
    void InitializeDerivedMembers() override { ++initialized; }
    void FinalizeDerivedMembers() override { ++finalized; }
    static inline int initialized = 0;
    static inline int finalized = 0;
};

struct FakeRow {
    int classId = 0;
    std::map<std::string, std::string> values;  // stored attribute by expression name
    std::map<std::string, int> links;           // stored single link by expression name: db id
};

struct FakeCounts {
    int announce = 0, startTransaction = 0, commit = 0, rollback = 0;
    int systemFetch = 0, objectFetch = 0, fetchClass = 0, dbFetch = 0;
    int inserts = 0, updates = 0, deletes = 0;
    std::vector<std::string> whereTexts, orderTexts;
    std::vector<int> fetchedIdCounts;  // ids per system-level fetch
};

class FakeSystemMapper;
class FakeObjectMapper;

// The id of a stored object: its database number, -1 until reserved.
class FakeObjectId : public TKernPersistentObjectId {
    KERN_CLASS(FakeObjectId, TKernPersistentObjectId)
public:
    FakeObjectId(TKernSystem* system, TKernDirectElementIdList& idTable, int value);
    int32_t HashCode() const override { return value_; }
    std::string AsString() const override { return std::to_string(value_); }
    int32_t AsInteger() const override { return value_; }
    bool HasDbValue() override { return value_ != -1; }
    void ReserveId() override;
    TKernObject* FetchKernObject() override;
    int GetValue() const { return value_; }

private:
    int value_;
};

class FakeMemberMapper : public TKernMemberPersistenceMapper {
    KERN_CLASS(FakeMemberMapper, TKernMemberPersistenceMapper)
public:
    using TKernMemberPersistenceMapper::TKernMemberPersistenceMapper;
    void DBFetch(TKernMember* member, TKernObjectIDList* ids, TKernCondition* condition, TKernSystem* system) override;
};

class FakeObjectMapper : public TKernObjectPersistenceMapper {
    KERN_CLASS(FakeObjectMapper, TKernObjectPersistenceMapper)
public:
    FakeObjectMapper(FakeSystemMapper* systemMapper, FakeObjectMapper* superMapper, TKernClassRTInfo* classInfo,
                     int classId);
    TKernClassRTInfo* GetClassInfo() const { return classInfo_; }
    FakeSystemMapper* Fake() const;

    void PMFetchExactClasses(TKernObjectIDList*) override;
    void PMEnsureExactClasses(TKernObjectIDList*) override;
    void PMFetchExactIDList(TKernObjectIDList*, int) override;
    void PMFetchIDList(TKernObjectIDList*, int) override;
    void PMInsert(TKernObjectIDList* ids) override;
    void PMDelete(TKernObjectIDList* ids) override;
    void PMUpdate(TKernObjectIDList* ids, bool allMembers) override;
    void PMFetch(TKernObjectIDList* ids, TKernSystem* system) override;
    void PMFetchClass(TKernObjectIDList* ids, TKernSystem* system, bool fetchObjects, TKernCondition* condition) override;

    // Stores the member of a loaded object from the row while it is fetching.
    void LoadMember(TKernObject* object, int memberIndex, const FakeRow& row);

private:
    void WriteRow(TKernObject* object, bool allMembers);

    TKernClassRTInfo* classInfo_;
};

class FakeSystemMapper : public TKernSystemPersistenceMapper {
    KERN_CLASS(FakeSystemMapper, TKernSystemPersistenceMapper)
public:
    // One object mapper per class info, in top-sorted order; the class ids
    // come from the meta model.
    FakeSystemMapper(TKernSystemRTInfo* info, TMoldModel* model);

    void AnnounceNewObject() override { ++counts.announce; }
    void StartTransaction(TKernSystem* system) override;
    void CommitTransaction(TKernSystem* system) override;
    void RollbackTransaction(TKernSystem* system) override;
    void PMFetch(TKernObjectIDList* ids) override;

    FakeObjectMapper* MapperOfClassId(int classId);
    FakeObjectMapper* MapperOf(const std::string& classExpressionName);
    // The id of a database number, created when the system has none.
    FakeObjectId* FindOrCreateId(TKernSystem* system, int value);
    // Puts a row into the database and answers its number.
    int AddRow(const std::string& classExpressionName, std::map<std::string, std::string> values,
               std::map<std::string, int> links = {});

    std::map<int, FakeRow> rows;
    int nextId = 100;
    FakeCounts counts;
    bool failNextInsert = false;
    bool failNextMemberFetch = false;  // the next DBFetch raises "fake: member fetch failed"

private:
    std::map<int, FakeRow> snapshot_;
};

// The test model with a persistent system on the fake mapper, or a system
// without persistence.
class ObjectSpace {
public:
    explicit ObjectSpace(bool persistent = true);
    // The same over another model text (its classes get no generated code
    // unless one is named "Projekt").
    ObjectSpace(bool persistent, const char* modelText);
    ~ObjectSpace();

    TKernSystem* System() const { return system_; }
    FakeSystemMapper* Mapper() const { return mapper_; }
    TKernClassRTInfo* Class(const std::string& expressionName) const;
    TKernClass* ClassList(const std::string& expressionName) const;
    TKernObject* New(const std::string& expressionName) const;
    // The object of a stored row (loaded when needed).
    TKernObject* Load(int dbId) const;
    // Discards what is unsaved and frees the system (the fixture does it
    // at the end unless a test did).
    void Close();
    // Frees the system (the checked free that refuses dirty objects).
    void FreeSystem();

private:
    std::unique_ptr<TMoldModel> model_;
    TKernSystem* system_ = nullptr;
    FakeSystemMapper* mapper_ = nullptr;
};

// The lines of a model text.
std::vector<std::string> ModelLines(const char* text);

// Member access by expression name.
TSpaceText* Text(TKernObject* object, const std::string& name);
TKernSingleLink* Single(TKernObject* object, const std::string& name);
TKernObjectList* Multi(TKernObject* object, const std::string& name);

// Records the events an element publishes.
class EventLog : public TKernSubscriber {
    KERN_CLASS(EventLog, TKernSubscriber)
public:
    void Receive(TObject* originator, int32_t sentEvent, int32_t) override {
        events.push_back(sentEvent);
        originators.push_back(originator);
    }
    std::vector<int32_t> events;
    std::vector<TObject*> originators;
};

}  // namespace kalmor::test
