/*
 * Saves objects as table rows that carry KERN_ID and KERN_TYPE columns, and loads them back by id,
 * by class or by condition. An id starts with an inexact link to the root mapper; once its
 * KERN_TYPE has been read it gets the exact link of the mapper that can fetch its object. The
 * system mapper hands out ids from reserved blocks, controls the transaction and splits mixed id
 * lists by mapper. The object mappers build the SQL and move values through the member mappers,
 * with id and type at positions 0 and 1 of selects and inserts and members from 2. Ids must
 * therefore be reserved before a write.
 */
#include "persistence/mapping/KernDefaultMapper.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "base/ProcessValue.h"
#include "base/Text.h"
#include "kern/KernSqlParamCondition.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernRegistries.h"
#include "kern/KernRTInfo.h"
#include "kern/KernStrings.h"
#include "kern/KernSystem.h"
#include "kern/MoldModel.h"

namespace kalmor {

namespace {

// Class and attribute names, upper-cased.
using UniqueAttributes = std::set<std::pair<std::string, std::string>>;
// Being constinit, the holder needs no dynamic initialisation, so its own setup does not depend on
// the order in which translation units start.
constinit ProcessValue<UniqueAttributes> uniqueAttributes{"mapping.UniqueAttributes"};

}  // namespace

// Both names are upper-cased here and in IsUniqueAttribute, so the lookup ignores case. Declaring
// the same pair twice changes nothing, as the pairs are kept in a set.
void DeclareUniqueAttribute(const std::string& className, const std::string& attributeName) {
    uniqueAttributes->emplace(text::UpperCase(className), text::UpperCase(attributeName));
}

// The registry modules are started before the lookup, so that whatever they declare while starting
// is already in the set when it is searched.
bool IsUniqueAttribute(const std::string& className, const std::string& attributeName) {
    EnsureKernRegistryModulesStarted();
    return uniqueAttributes->count({text::UpperCase(className), text::UpperCase(attributeName)}) > 0;
}

namespace {

// The largest number of ids that one statement names, both in the IN lists of the fetches and in
// the deletes; longer id lists are worked off in slices of this size.
constexpr int kBatch = 1500;
// From this many objects of an exact class not yet loaded, the objects that
// match a condition are read with a select of their own rather than by id
// lists.
constexpr int kConditionSelectRows = 32;
// KERN_ID names two things: the table whose single number is the next free id, and the id column
// of the object tables. KERN_TYPE is likewise both the table of class numbers and names and the
// class column of the object tables.
const char* const kId = "KERN_ID";
const char* const kType = "KERN_TYPE";

// (by class token: a chain of the id table is walked id by id)
TKernDefaultObjectId* DefaultId(TKernObjectId* id) {
    return id && id->InheritsFrom(TKernDefaultObjectId::StaticClass()) ? static_cast<TKernDefaultObjectId*>(id)
                                                                       : nullptr;
}

// Gives null for a null id, for an id that is not persistent and for a mapper of another kind.
// While the link of an id is inexact the mapper need not be that of the object's own class, so
// callers that rely on the class check HasExactLink too.
TKernObjectDefaultMapper* MapperOfId(TKernObjectId* id) {
    auto* pid = dynamic_cast<TKernPersistentObjectId*>(id);
    return pid ? dynamic_cast<TKernObjectDefaultMapper*>(pid->GetObjectMapper()) : nullptr;
}

bool HasExactLink(TKernObjectId* id) {
    auto* pid = dynamic_cast<TKernPersistentObjectId*>(id);
    return pid && pid->GetMapperLink() && pid->GetMapperLink()->GetExact();
}

// Assigns the text only when it differs, so a query that runs the same statement again keeps it
// prepared. OpenBatch, PMInsert and PMUpdate count on this when they call it for each batch or
// row.
void SetText(IKernQuery& q, std::vector<std::string> lines) {
    if (q.GetSQL() != lines) {
        q.Close();
        q.GetSQL() = std::move(lines);
    }
}

// The ids of positions [from, to) as a comma list.
std::string IdText(TKernObjectIDList* ids, int from, int to) {
    // Ids 7, 8 and 9 give "7,8,9", and an empty range gives an empty text. KernDbValueOf raises
    // for an id that is not reserved, so -1 never gets into the list.
    std::string text;
    for (int i = from; i < to; ++i) {
        if (i > from) text += ",";
        text += std::to_string(KernDbValueOf(ids->GetItem(i)));
    }
    return text;
}

// The sizes of the id batches. A batch is read by a statement with that many
// parameters in its IN list, so that one prepared statement serves every
// batch of its size: a fill of 100,000 ids prepares two statements, not 67. A
// batch between two sizes is padded with its last id, which the IN list then
// names more than once (one row all the same).
constexpr int kBatchSizes[] = {1, 8, 64, 256, kBatch};

// Picks the smallest size that holds the count: 1 gives 1, 9 gives 64 and 257 gives 1500. Callers
// slice by kBatch, so the last return is not reached by them; a greater count would get a
// statement with too few parameters for its ids.
int BatchSizeFor(int count) {
    for (int size : kBatchSizes)
        if (count <= size) return size;
    return kBatch;
}

// Opens the select of the lines with an IN list (after the opening text) of
// the ids of positions [from, to) as parameters; the statement stays prepared
// while the next batch of the same size follows on the same query.
void OpenBatch(IKernQuery& q, const std::vector<std::string>& lines, const std::string& opening,
               TKernObjectIDList* ids, int from, int to) {
    // The range must not be empty, because the padding repeats the id at position to - 1. Ten ids,
    // for example, take the size 64: parameters 0 to 9 get the ten ids and parameters 10 to 63 all
    // get the tenth.
    const int size = BatchSizeFor(to - from);
    std::vector<std::string> text = lines;
    KernAppendToStrings(text, opening);
    for (int i = 0; i < size; ++i) KernAppendToStrings(text, i > 0 ? ",?" : "?");
    KernAppendToStrings(text, ")");
    q.Close();
    SetText(q, std::move(text));
    for (int i = 0; i < size; ++i)
        q.GetParam(i)->SetAsInteger(KernDbValueOf(ids->GetItem(std::min(from + i, to - 1))));
    q.Open();
    q.First();
}

}  // namespace

// Raises in two cases: the id is null or of another class, or it belongs to the default mapping
// but still has the value -1. Statements built with it thus carry reserved numbers only.
int32_t KernDbValueOf(TKernObjectId* id) {
    TKernDefaultObjectId* d = DefaultId(id);
    if (!d) throw EKern("TKernDefaultObjectId.GetDbValue: not an id of the default mapping");
    return d->GetDbValue();
}

// ------------------------------------------------------------ ids

TKernDefaultObjectId::TKernDefaultObjectId(TKernSystem* system, TKernDirectElementIdList& idTable, int32_t value)
    : TKernBDEObjectId(system), value_(value) {
    // A new id knows nothing of its class yet, so it gets the inexact link of the root mapper. The
    // exact link follows when a row with its KERN_TYPE is read. Without a persistence mapper or a
    // root mapper the id stays without this link.
    if (system && system->GetPersistenceMapper())
        if (TKernObjectPersistenceMapper* root = system->GetPersistenceMapper()->GetRootClassMapper())
            SetMapperLink(root->GetInexactLink());
    EnterIdTable(idTable);
}

TKernDefaultObjectId* TKernDefaultObjectId::CreateWithValue(TKernSystem* system, int32_t value) {
    return new TKernDefaultObjectId(system, *system->GetIdTable(), value);
}

// A chain may hold ids of other values and of other classes, so both are checked before an id is
// returned. The result is null when the system has no such id.
TKernDefaultObjectId* TKernDefaultObjectId::FindId(TKernSystem* system, int32_t value) {
    for (TKernObjectId* id = system->GetIdTable()->GetChain(value); id; id = id->GetNext())
        if (id->AsInteger() == value)
            if (auto* d = DefaultId(id); d && d->value_ == value) return d;
    return nullptr;
}

// Rows are turned into ids through this method, so a row read twice leads to the same id, and with
// it to the same object, instead of a second one.
TKernDefaultObjectId* TKernDefaultObjectId::FindOrCreateId(TKernSystem* system, int32_t value) {
    if (TKernDefaultObjectId* id = FindId(system, value)) return id;
    return CreateWithValue(system, value);
}

int32_t TKernDefaultObjectId::GetDbValue() const {
    if (value_ == -1) throw EKern("TKernDefaultObjectId.GetDbValue: ID not reserved");
    return value_;
}

// A second call does nothing, so an id keeps its number once it has one. Rehash is told the former
// value -1 because FindId searches the chain of the value: the id has to move from the old chain
// to that of its new number.
void TKernDefaultObjectId::ReserveId() {
    if (value_ != -1) return;
    value_ = TKernSystemDefaultMapper::TakeIdFromBlock(GetSystem());
    GetSystem()->GetIdTable()->Rehash(this, -1);
}

// Works in two steps: the class is looked up if it is not known, then the object is read by the
// mapper of that class. If no row is found for the id, its link stays inexact, the second step is
// skipped, and the result is whatever object the id already holds.
TKernObject* TKernDefaultObjectId::FetchKernObject() {
    TKernObjectIDList ids;
    ids.AddId(this);
    if (!HasExactLink(this))
        if (TKernObjectPersistenceMapper* m = GetObjectMapper()) m->PMFetchExactClasses(&ids);
    if (HasExactLink(this)) GetObjectMapper()->PMFetch(&ids, GetSystem());
    return GetKernObject();
}

// ------------------------------------------------------------ system mapper

std::unique_ptr<TKernSystemDefaultMapper> TKernSystemDefaultMapper::Create(TMoldModel& model) {
    auto mapper = std::make_unique<TKernSystemDefaultMapper>();
    mapper->Initialize(model);
    return mapper;
}

void TKernSystemDefaultMapper::Initialize(TMoldModel& model) {
    TKernSystemBDEMapper::Initialize(model);
    if (GetHasPersistentClasses()) {
        // KERN_ID holds one number, the first id not yet reserved, which TakeId moves forward.
        // KERN_TYPE pairs each class number with a class name; its unique index keeps a number
        // from standing for two classes.
        TKernBDESystemDescription* d = BDEDescription();
        TKernBDETableDescription* id = d->AddTable(kId);
        id->AddColumn(kId, "INTEGER", false, 0, TFieldType::ftInteger, "NOT NULL");
        TKernBDETableDescription* type = d->AddTable(kType);
        type->AddColumn(kType, "SMALLINT", false, 0, TFieldType::ftSmallint, "NOT NULL");
        type->AddColumn("CLASSNAME", "VARCHAR(255)", false, 255, TFieldType::ftString, "NOT NULL");
        type->AddIndex("PK_ID", kType, true, true);
    }
    // An empty block is one whose last id lies below the next: -2 < -1 makes the first TakeId
    // reserve from the database.
    nextId_ = -1;
    lastReservedId_ = -2;
    announcedCount_ = 0;
}

std::unique_ptr<TKernPSSystemDescription> TKernSystemDefaultMapper::CreatePSDescription() {
    return std::make_unique<TKernDefaultSystemDescription>();
}

std::unique_ptr<TKernPSParams> TKernSystemDefaultMapper::CreatePSParams() {
    auto params = std::make_unique<TKernPSDefaultParams>();
    FillPSParams(*params);
    return params;
}

// The class list goes only into parameters of the default mapping; other kinds get just what the
// base class fills in. Each object mapper adds its class number and expression name.
void TKernSystemDefaultMapper::FillPSParams(TKernPSParams& params) {
    TKernSystemBDEMapper::FillPSParams(params);
    if (auto* p = dynamic_cast<TKernPSDefaultParams*>(&params))
        for (int i = 0; i < GetObjectMappers().Count(); ++i) {
            TKernObjectPersistenceMapper* m = GetObjectMappers().GetMapper(i);
            p->AddClass(m->GetClassId(), m->GetExpressionName());
        }
}

// Gives null when the number is unknown or its mapper is of another kind. ReadObjectRows then
// falls back to its own mapper, while ReadIds and PMFetchExactClasses leave the link of the id as
// it is.
TKernObjectDefaultMapper* TKernSystemDefaultMapper::MapperOfClassId(int32_t classId) const {
    return dynamic_cast<TKernObjectDefaultMapper*>(
        const_cast<TKernSystemDefaultMapper*>(this)->GetObjectMappers().FindByClassId(classId));
}

// Does nothing when a transaction is already open, so the call may be repeated and also works
// inside a held transaction.
void TKernSystemDefaultMapper::StartTransaction(TKernSystem*) {
    IKernDataBase* db = GetDatabase();
    if (db->GetIsSqlDatabase() && !db->GetInTransaction()) db->StartTransaction();
}

// While the transaction is held, the database commit is left to CommitHeldTransaction, but the
// elements and the system are still told that their changes are committed. If the database commit
// fails, an error of the rollback is swallowed, the elements in memory are rolled back, and the
// caller gets the error of the commit.
void TKernSystemDefaultMapper::CommitTransaction(TKernSystem* system) {
    IKernDataBase* db = GetDatabase();
    if (!held_ && db->GetIsSqlDatabase() && db->GetInTransaction()) {
        try {
            db->Commit();
        } catch (...) {
            // Nothing is known to be stored: everything stays dirty.
            try {
                if (db->GetInTransaction()) db->Rollback();
            } catch (...) {
            }
            RollBackWrittenElements();
            const std::vector<TKernObject*> dirty = system->GetDirtyObjects();
            for (size_t i = dirty.size(); i-- > 0;) KernRollBackElement(dirty[i]);
            throw;
        }
    }
    CommitWrittenElements();
    system->Committed();
}

void TKernSystemDefaultMapper::RollbackTransaction(TKernSystem* system) {
    // The destructor resets the elements in memory after the database rollback, and does so even
    // when that rollback raises. The dirty objects are copied into a list of their own and taken
    // from last to first. Code added here must not throw, as a destructor is noexcept by default.
    struct Finally {
        TKernSystemDefaultMapper* self;
        TKernSystem* system;
        ~Finally() {
            self->RollBackWrittenElements();
            const std::vector<TKernObject*> dirty = system->GetDirtyObjects();
            for (size_t i = dirty.size(); i-- > 0;) KernRollBackElement(dirty[i]);
        }
    } finally{this, system};
    IKernDataBase* db = GetDatabase();
    if (!held_ && db->GetIsSqlDatabase() && db->GetInTransaction()) db->Rollback();
}

// From here until CommitHeldTransaction or RollbackHeldTransaction, CommitTransaction and
// RollbackTransaction leave the database transaction open, so several updates end together. Holds
// do not nest. The flag is set last, so a failed start leaves nothing held.
void TKernSystemDefaultMapper::HoldTransaction() {
    if (held_) throw EKernInternal("TKernSystemDefaultMapper: transaction held already");
    IKernDataBase* db = GetDatabase();
    if (db->GetIsSqlDatabase() && !db->GetInTransaction()) db->StartTransaction();
    held_ = true;
}

// Whichever way this ends, the transaction is no longer held. A failed commit is followed by a
// rollback, which also drops the id block, and then the error of the commit goes on to the caller.
void TKernSystemDefaultMapper::CommitHeldTransaction() {
    IKernDataBase* db = GetDatabase();
    try {
        if (db->GetIsSqlDatabase() && db->GetInTransaction()) db->Commit();
    } catch (...) {
        try {
            RollbackHeldTransaction();
        } catch (...) {
            // an error of the rollback must not hide the error of the commit
        }
        held_ = false;
        throw;
    }
    held_ = false;
}

void TKernSystemDefaultMapper::RollbackHeldTransaction() {
    // The flag and the block are reset before the database call, so they are right even if the
    // rollback raises. The next TakeId then finds an empty block and reads the number from the
    // database again.
    held_ = false;
    // The block was reserved in the transaction: its ids go back with it.
    nextId_ = -1;
    lastReservedId_ = -2;
    IKernDataBase* db = GetDatabase();
    if (db->GetIsSqlDatabase() && db->GetInTransaction()) db->Rollback();
}

int32_t TKernSystemDefaultMapper::TakeIdFromBlock(TKernSystem* system) {
    auto* m = dynamic_cast<TKernSystemDefaultMapper*>(system->GetPersistenceMapper());
    if (!m) throw EKernInternal("TKernDefaultObjectId.ReserveId: the system has no default mapper");
    return m->TakeId();
}

// Hands out the next id of the block and reserves a new block when the old one is used up. With
// 100 stored and 3 objects announced, the update stores 103; nextId_ becomes 103 - 3 = 100 and
// lastReservedId_ 102, so 100, 101 and 102 are handed out before the next reservation.
int32_t TKernSystemDefaultMapper::TakeId() {
    if (lastReservedId_ < nextId_) {
        // Every reservation follows announcements; one without would hand out
        // an id that is not reserved.
        if (announcedCount_ <= 0) AnnounceNewObject();
        IKernDataBase* db = GetDatabase();
        // The reservation gets a transaction of its own only if none is open. Otherwise it becomes
        // part of the open one and stands or falls with it, which is why RollbackHeldTransaction
        // discards the block.
        const bool own = db->GetIsSqlDatabase() && !db->GetInTransaction();
        if (own) db->StartTransaction();
        TKernMapperQuery q(*this);
        try {
            q->Close();
            q->GetSQL().clear();
            // The update comes before the select on purpose: it locks the row, so the number read
            // afterwards contains this client's own step and no other client can reserve the same
            // range in between.
            KernAppendToStrings(q->GetSQL(), Format("UPDATE %s SET %s = %s + %d", {kId, kId, kId, announcedCount_}));
            // Another client that takes ids holds the row only briefly: its
            // lock is waited for, ten attempts 100 ms apart.
            RetryOnLockConflict(10, std::chrono::milliseconds(100), [&] { q->ExecSQL(); });
            q->Close();
            q->GetSQL().clear();
            KernAppendToStrings(q->GetSQL(), Format("SELECT %s FROM %s", {kId, kId}));
            q->Open();
            q->First();
            const int32_t v = q->GetFields().Fields(0).AsInteger();
            q->Close();
            if (own) db->Commit();
            // The block is entered only after the number was read and an own transaction was
            // committed, so a failure before this point leaves the old, used-up bounds and the
            // next call tries again.
            nextId_ = v - announcedCount_;
            lastReservedId_ = v - 1;
        } catch (...) {
            try {
                if (own && db->GetInTransaction()) db->Rollback();
            } catch (...) {
            }
            // Rethrows the pending error in order to sort it by type: a database error reaches the
            // caller as EKernCantGetID, while errors of other types pass unchanged.
            try {
                throw;
            } catch (const EDatabaseError&) {
                throw EKernCantGetID("Can't get ID!");
            }
        }
    }
    announcedCount_ = 0;
    return nextId_++;
}

// A new table starts with exactly two columns, the id and the class number. Other methods rely on
// this: a column count of 2 or less means that the table holds no member, and it is then left out
// of joins and updates. The class number only serves the index names, such as PK_12 and IXTYPE_12,
// and has no effect if the table exists.
TKernSQLTableDescription* TKernSystemDefaultMapper::EnsureTable(const std::string& name, int32_t classId) {
    TKernBDESystemDescription* d = BDEDescription();
    if (TKernBDETableDescription* t = d->FindTable(name)) return t;
    TKernBDETableDescription* t = d->AddTable(name);
    t->AddColumn(kId, "INTEGER", false, 0, TFieldType::ftInteger, "NOT NULL");
    t->AddColumn(kType, "SMALLINT", false, 0, TFieldType::ftSmallint, "NOT NULL");
    t->AddIndex(Format("PK_%d", {classId}), kId, true, true);
    t->AddIndex(Format("IXTYPE_%d", {classId}), kType, false, false);
    return t;
}

TKernBDEColumnDescription* TKernSystemDefaultMapper::EnsureColumn(const std::string& table, const std::string& column,
                                                                  int32_t classId, bool allowNull, int32_t size,
                                                                  TFieldType fieldKind, const std::string& notNullText,
                                                                  const std::string& sqlType) {
    auto* t = static_cast<TKernBDETableDescription*>(EnsureTable(table, classId));
    // A column that is described already takes over the new size, type and null rule, so the last
    // caller decides. EnsureIndex works the other way round: an index that exists stays as it is.
    if (auto* c = static_cast<TKernBDEColumnDescription*>(t->GetColumns().ItemBySQLName(column))) {
        c->Size = size;
        c->Required = !allowNull;
        c->SQLType = sqlType;
        c->NotNullText = notNullText;
        c->FieldKind = fieldKind;
        return c;
    }
    return t->AddColumn(column, sqlType, allowNull, size, fieldKind, notNullText);
}

void TKernSystemDefaultMapper::EnsureIndex(const std::string& table, const std::string& indexName, int32_t classId,
                                           const std::string& fields, bool unique) {
    auto* t = static_cast<TKernBDETableDescription*>(EnsureTable(table, classId));
    if (!t->GetIndexes().ItemBySQLName(indexName)) t->AddIndex(indexName, fields, false, unique);
}

// Reads the objects of a mixed list. The classes are settled first, then each round takes the
// mapper and system of the first id, fetches the matching ids in one go and keeps the others for
// the next round. The first id always matches itself, so each round shortens the list. Ids whose
// object is loaded, or whose class could not be found, are dropped without a fetch.
void TKernSystemDefaultMapper::PMFetch(TKernObjectIDList* ids) {
    if (!ids || ids->Count() == 0) return;
    GetRootClassMapper()->PMEnsureExactClasses(ids);
    std::vector<TKernObjectId*> rest;
    for (int i = 0; i < ids->Count(); ++i) rest.push_back(ids->GetItem(i));
    while (!rest.empty()) {
        TKernObjectId* head = rest.front();
        TKernObjectDefaultMapper* m = MapperOfId(head);
        TKernSystem* s = head->GetSystem();
        TKernObjectIDList group;
        std::vector<TKernObjectId*> next;
        for (TKernObjectId* id : rest) {
            if (MapperOfId(id) == m && id->GetSystem() == s) {
                if (!id->GetKernObject() && HasExactLink(id)) group.AddId(id);
            } else {
                next.push_back(id);
            }
        }
        if (m && group.Count() > 0) m->PMFetch(&group, s);
        rest.swap(next);
    }
}

// Expects a query that selects the id as field 0 and the class number as field 1. The query is
// closed before objects are read. The notifier gets the count of the whole list, including ids
// that were in it before the call. If a fetch function is given it runs in place of PMFetch, and
// fetchObjects is not looked at.
void TKernSystemDefaultMapper::ReadIds(TKernObjectIDList* ids, TKernSystem* system, bool fetchObjects,
                                       IKernQuery& query, const std::function<void()>& fetch) {
    TKernDBLoadNotifier* notifier = nullptr;
    if (HasDBLoadHandlerClass()) {
        notifier = DBLoadNotifier();
        if (notifier) notifier->BeforeLoad();
    }
    query.Open();
    query.First();
    TKernFields& fields = query.GetFields();
    while (!query.Eof()) {
        TKernDefaultObjectId* id = TKernDefaultObjectId::FindOrCreateId(system, fields.Fields(0).AsInteger());
        if (TKernObjectDefaultMapper* m = MapperOfClassId(fields.Fields(1).AsInteger()))
            id->SetMapperLink(m->GetExactLink());
        ids->AddId(id);
        query.Next();
    }
    query.Close();
    if (notifier) notifier->Start(ids->Count());
    if (fetch)
        fetch();
    else if (fetchObjects)
        PMFetch(ids);
    if (notifier) notifier->Finish();
}

// ------------------------------------------------------------ object mapper

void TKernObjectDefaultMapper::PMFetchExactIDList(TKernObjectIDList*, int) {
    throw EKern("TKernObjectDefaultMapper.PMFetchExactIDList: Not implemented");
}

// New objects that are not stored yet are left out, as a select could find no row for them. The
// other ids without an exact link are looked up by the root mapper, because their own mapper is
// not known yet.
void TKernObjectDefaultMapper::PMEnsureExactClasses(TKernObjectIDList* ids) {
    TKernObjectIDList inexact;
    for (int i = 0; i < ids->Count(); ++i) {
        TKernObjectId* id = ids->GetItem(i);
        if (HasExactLink(id)) continue;
        TKernObject* o = id->GetKernObject();
        if (!o || !KernIsNewState(o->GetPersistenceState())) inexact.AddId(id);
    }
    if (inexact.Count() > 0) DefaultSystemMapper()->GetRootClassMapper()->PMFetchExactClasses(&inexact);
}

// Reads only id and class number from the main table and gives each id found the exact link of its
// class. Rows are matched by FindId in the system of the first id, and no new ids are made. An id
// without a row keeps its inexact link, which later makes PMFetch pass it over.
void TKernObjectDefaultMapper::PMFetchExactClasses(TKernObjectIDList* ids) {
    if (!ids || ids->Count() == 0 || !GetMainTable()) return;
    TKernSystemDefaultMapper* sm = DefaultSystemMapper();
    TKernSystem* system = ids->GetItem(0)->GetSystem();
    TKernMapperQuery q(*sm);
    const std::vector<std::string> lines{Format("SELECT %s, %s", {kId, kType}),
                                         Format("FROM %s", {GetMainTable()->GetSQLName()})};
    const std::string opening = Format(" WHERE %s IN (", {kId});
    for (int from = 0; from < ids->Count(); from += kBatch) {
        const int to = std::min(ids->Count(), from + kBatch);
        OpenBatch(*q, lines, opening, ids, from, to);
        TKernFields& fields = q->GetFields();
        while (!q->Eof()) {
            if (TKernDefaultObjectId* id = TKernDefaultObjectId::FindId(system, fields.Fields(0).AsInteger()))
                if (TKernObjectDefaultMapper* m = sm->MapperOfClassId(fields.Fields(1).AsInteger()))
                    id->SetMapperLink(m->GetExactLink());
            q->Next();
        }
        q->Close();
    }
}

void TKernObjectDefaultMapper::BuildFetchSQL(std::vector<std::string>& lines,
                                             const std::vector<TKernMemberBDEMapper*>& mappers) {
    BuildFetchSQLWhere(lines, mappers, nullptr, {});
}

// Applies the same rule by which BuildFetchSQLWhere chooses its tables: the main table, or another
// one with more than the two fixed columns. The two must stay in step, since a condition on a
// table that the select does not name would be dropped without a sign.
bool TKernObjectDefaultMapper::ReadsTable(const TKernSQLTableDescription* table) const {
    if (!table) return false;
    if (table == GetMainTable()) return true;
    const std::vector<TKernSQLTableDescription*>& tables = GetTables();
    const auto found = std::find(tables.begin(), tables.end(), table);
    return found != tables.end() && (*found)->GetColumns().Count() > 2;
}

// Builds a select that ends in the open text "WHERE main.KERN_ID ", which the caller completes
// with an IN list or with IS NOT NULL. A condition replaces its table by a subselect under the
// same name: table B with x > 3 becomes (SELECT * FROM B WHERE (x > 3)) B. The condition thus sees
// only the columns of B, while joins and column names stay valid.
void TKernObjectDefaultMapper::BuildFetchSQLWhere(std::vector<std::string>& lines,
                                                  const std::vector<TKernMemberBDEMapper*>& mappers,
                                                  const TKernSQLTableDescription* conditionTable,
                                                  const std::string& condition) {
    auto source = [&](const TKernSQLTableDescription* t) {
        const std::string& name = t->GetSQLName();
        if (t != conditionTable || condition.empty()) return name;
        return Format("(SELECT * FROM %s WHERE (%s)) %s", {name, condition, name});
    };
    const std::string& main = GetMainTable()->GetSQLName();
    lines.push_back("SELECT");
    lines.push_back(Format("%s.%s, ", {main, kId}));
    KernAppendToStrings(lines, Format("%s.%s", {main, kType}));
    const std::string columns = ColumnNamesSQL(mappers);
    if (!columns.empty()) {
        KernAppendToStrings(lines, ", ");
        // The column list is appended name by name so that lines wrap.
        size_t start = 0;
        while (start < columns.size()) {
            size_t comma = columns.find(", ", start);
            const std::string piece =
                comma == std::string::npos ? columns.substr(start) : columns.substr(start, comma + 2 - start);
            KernAppendToStrings(lines, piece);
            start = comma == std::string::npos ? columns.size() : comma + 2;
        }
    }
    lines.push_back("FROM");
    KernAppendToStrings(lines, " " + source(GetMainTable()));
    std::vector<TKernSQLTableDescription*> joined;
    for (TKernSQLTableDescription* t : GetTables())
        if (t != GetMainTable() && t->GetColumns().Count() > 2) joined.push_back(t);
    for (TKernSQLTableDescription* t : joined) KernAppendToStrings(lines, ", " + source(t));
    lines.push_back("WHERE ");
    for (TKernSQLTableDescription* t : joined)
        KernAppendToStrings(lines, Format("%s.%s = %s.%s AND ", {t->GetSQLName(), kId, main, kId}));
    KernAppendToStrings(lines, Format("%s.%s ", {main, kId}));
}

// The ids must belong to objects of this mapper's class, since the columns selected are those of
// its members. The text is built once, and one query serves all slices, so full slices share a
// prepared statement.
void TKernObjectDefaultMapper::PMFetch(TKernObjectIDList* ids, TKernSystem* system) {
    if (!ids || ids->Count() == 0 || !GetMainTable()) return;
    std::vector<TKernMemberBDEMapper*> mappers;
    FetchMemberMappers(false, mappers);
    std::vector<std::string> head;
    BuildFetchSQL(head, mappers);
    TKernMapperQuery q(*DefaultSystemMapper());
    for (int from = 0; from < ids->Count(); from += kBatch) {
        const int to = std::min(ids->Count(), from + kBatch);
        OpenBatch(*q, head, " in (", ids, from, to);
        ReadObjectRows(*q, system, mappers, nullptr);
        q->Close();
    }
}

// Turns each row into an object of the system, made under the expression name of its class. The
// rows must start with id and class number, followed by the columns of the given mappers in their
// order. If collect is given, it receives the id of each row, also where the object was loaded
// before.
void TKernObjectDefaultMapper::ReadObjectRows(IKernQuery& q, TKernSystem* system,
                                              const std::vector<TKernMemberBDEMapper*>& mappers,
                                              TKernObjectIDList* collect) {
    TKernSystemDefaultMapper* sm = DefaultSystemMapper();
    TKernDBLoadNotifier* notifier = FindDBLoadNotifier();
    TKernFields& fields = q.GetFields();
    // Rows of one class follow each other: the mapper of the last class id.
    int32_t lastClassId = 0;
    TKernObjectDefaultMapper* lastMapper = nullptr;
    // Marks that a class number has been looked up. Comparing with lastClassId alone would take a
    // first row of class 0 for a repeat.
    bool found = false;
    while (!q.Eof()) {
        TKernDefaultObjectId* id = TKernDefaultObjectId::FindOrCreateId(system, fields.Fields(0).AsInteger());
        const int32_t classId = fields.Fields(1).AsInteger();
        if (!found || classId != lastClassId) {
            lastMapper = sm->MapperOfClassId(classId);
            lastClassId = classId;
            found = true;
        }
        TKernObjectDefaultMapper* exact = lastMapper;
        if (!exact) exact = this;
        id->SetMapperLink(exact->GetExactLink());
        if (collect) collect->AddId(id);
        TKernObject* object = system->CreateExistingObjectByExpressionName(exact->GetExpressionName(), id);
        // Only a stable object in the state bpsCreated is filled. An object in another state, for
        // instance one modified in memory, keeps its values and is not overwritten by the row. If
        // a value fails to convert, the object is rolled back before the error goes on, so it does
        // not stay half filled.
        if (object->GetOperationState() == bosStable && object->GetPersistenceState() == bpsCreated) {
            object->PreFetch();
            try {
                ValuesFromFields(object, q, mappers, 2);
            } catch (...) {
                KernRollBackElement(object);
                throw;
            }
            object->PostFetch(true);
        }
        if (notifier) notifier->Step();
        q.Next();
    }
}

void TKernObjectDefaultMapper::FetchAllOfExactClass(TKernSystem* system, TKernObjectIDList* collect,
                                                    const TKernSQLTableDescription* conditionTable,
                                                    const std::string& condition) {
    if (!GetMainTable() || GetIsAbstract() || !GetEffectivePersistent()) return;
    std::vector<TKernMemberBDEMapper*> mappers;
    FetchMemberMappers(false, mappers);
    std::vector<std::string> lines;
    BuildFetchSQLWhere(lines, mappers, conditionTable, condition);
    // Completes the open "WHERE main.KERN_ID ". The id column is NOT NULL, so IS NOT NULL excludes
    // no row and merely finishes the phrase; the class number does the selecting.
    KernAppendToStrings(lines, Format("IS NOT NULL AND %s.%s = %d", {GetMainTable()->GetSQLName(), kType, GetClassId()}));
    TKernMapperQuery q(*DefaultSystemMapper());
    q->Close();
    q->GetSQL() = std::move(lines);
    q->Open();
    q->First();
    ReadObjectRows(*q, system, mappers, collect);
    q->Close();
}

void TKernObjectDefaultMapper::PMFetchClass(TKernObjectIDList* ids, TKernSystem* system, bool fetchObjects,
                                            TKernCondition* condition) {
    TKernSystemDefaultMapper* sm = DefaultSystemMapper();
    // With mapping 2 the class does not select from a table itself: the request goes to the
    // mappers directly below it, which pass it on in the same way, and all add to the same list.
    if (GetTableMapping() == 2) {
        for (int i = 0; i < sm->GetObjectMappers().Count(); ++i) {
            TKernObjectPersistenceMapper* m = sm->GetObjectMappers().GetMapper(i);
            if (m->GetSuperMapper() == this) m->PMFetchClass(ids, system, fetchObjects, condition);
        }
        return;
    }
    if (!GetMainTable()) return;
    TKernMapperQuery q(*sm);
    std::vector<std::string> lines{Format("SELECT %s, %s", {kId, kType}),
                                   Format("FROM %s", {GetMainTable()->GetSQLName()})};
    std::string connective = "WHERE";
    // With mapping 1 the table also holds rows of other classes, so they are filtered by class
    // number, and a condition has to follow with AND instead of WHERE.
    if (GetTableMapping() == 1) {
        lines.push_back(Format("%s (%s in (%s))", {connective, kType, GetTypeList()}));
        connective = "AND";
    }
    auto* sql = dynamic_cast<TKernSQLCondition*>(condition);
    // A missing condition, one of another type or one with an empty where clause all mean the
    // whole class.
    const bool whole = !sql || sql->GetWhereClause().empty();
    if (!whole) {
        lines.push_back(Format("%s (%s)", {connective, sql->GetWhereClause()}));
        if (!sql->GetOrderBy().empty()) lines.push_back(Format("ORDER BY %s", {sql->GetOrderBy()}));
    }
    q->Close();
    q->GetSQL() = std::move(lines);
    auto* withParams = dynamic_cast<TKernSQLParamCondition*>(condition);
    if (withParams) {
        const std::vector<std::string>& params = withParams->GetParams();
        for (size_t i = 0; i < params.size(); ++i) q->GetParam(static_cast<int32_t>(i))->SetAsString(params[i]);
    }
    if (!fetchObjects) {
        sm->ReadIds(ids, system, false, *q);
        return;
    }
    // The exact classes of the class, each read with one select instead of
    // id lists: the whole class, or, for a condition, each exact class of
    // which the id select brought many objects not yet loaded (that select
    // reads the main table of this class as its rows that match, so the
    // condition means what it means in the select of the ids; an id list of
    // many ids costs the server far more than the rows it brings).
    std::vector<TKernObjectDefaultMapper*> exact;
    // Holds this mapper and those derived from it. Abstract classes may be among them, as
    // FetchAllOfExactClass returns at once for these.
    for (int i = 0; i < sm->GetObjectMappers().Count(); ++i) {
        auto* m = dynamic_cast<TKernObjectDefaultMapper*>(sm->GetObjectMappers().GetMapper(i));
        if (m && m->IsOrInheritsFrom(this)) exact.push_back(m);
    }
    if (whole) {
        auto fetchAll = [&](TKernObjectIDList* collect) {
            for (TKernObjectDefaultMapper* m : exact) m->FetchAllOfExactClass(system, collect);
        };
        // Without a load notifier those selects also give the ids; a notifier
        // learns the count first, from the id select.
        if (!HasDBLoadHandlerClass()) {
            fetchAll(ids);
            sm->PMFetch(ids);  // ids of the list that no select brought
            return;
        }
        sm->ReadIds(ids, system, false, *q, [&] {
            fetchAll(nullptr);
            sm->PMFetch(ids);
        });
        return;
    }
    // The ids and their classes are known when this function runs, so it can count per class how
    // many objects are still to be loaded and choose the cheaper way for each.
    sm->ReadIds(ids, system, false, *q, [&] {
        std::map<TKernObjectDefaultMapper*, std::pair<int, int>> found;  // unloaded, all
        for (int i = 0; i < ids->Count(); ++i) {
            TKernObjectId* id = ids->GetItem(i);
            if (!HasExactLink(id)) continue;
            std::pair<int, int>& n = found[MapperOfId(id)];
            if (!id->GetKernObject()) ++n.first;
            ++n.second;
        }
        // A class gets its own select if at least 32 of its objects are not loaded and these make
        // up at least half of those found. Of 100 found, 60 unloaded pass (120 >= 100), but 40 do
        // not (80 < 100) and are read by id.
        for (TKernObjectDefaultMapper* m : exact) {
            const auto n = found.find(m);
            // A condition with parameters reads its rows by the ids only.
            if (n != found.end() && !withParams && n->second.first >= kConditionSelectRows &&
                2 * n->second.first >= n->second.second && m->ReadsTable(GetMainTable()))
                m->FetchAllOfExactClass(system, nullptr, GetMainTable(), sql->GetWhereClause());
        }
        sm->PMFetch(ids);  // the rest by id lists
    });
}

// Expects ids of this very class with reserved numbers and objects in memory, as GetClassId of
// this mapper goes into every row. Statements and member mappers are prepared per table first and
// then used for object after object. The entry -1 in a member list stands for all members.
void TKernObjectDefaultMapper::PMInsert(TKernObjectIDList* ids) {
    TKernSystemDefaultMapper* sm = DefaultSystemMapper();
    const std::vector<TKernSQLTableDescription*>& tables = GetTables();
    // One query per table, so that each statement is prepared once.
    std::vector<std::unique_ptr<TKernMapperQuery>> queries;
    std::vector<std::vector<std::string>> texts;
    std::vector<std::vector<TKernMemberBDEMapper*>> mappers(tables.size());
    for (size_t t = 0; t < tables.size(); ++t) {
        queries.push_back(std::make_unique<TKernMapperQuery>(*sm));
        std::vector<std::string> lines{Format("INSERT INTO %s", {tables[t]->GetSQLName()})};
        AddColumnListSQL(tables[t], clNames, {-1}, lines);
        lines.push_back("VALUES");
        AddColumnListSQL(tables[t], clParameters, {-1}, lines);
        texts.push_back(std::move(lines));
        MappersForMemberList(tables[t], {-1}, mappers[t]);
    }
    for (int i = 0; i < ids->Count(); ++i) {
        TKernObjectId* id = ids->GetItem(i);
        TKernObject* object = id->GetKernObject();
        object->PreUpdateDb();
        for (size_t t = 0; t < tables.size(); ++t) {
            IKernQuery& q = **queries[t];
            SetText(q, texts[t]);
            q.GetParam(0)->SetAsInteger(KernDbValueOf(id));
            // The column is a SMALLINT, so class numbers have to fit into 16 bits.
            q.GetParam(1)->SetAsSmallInt(static_cast<int16_t>(GetClassId()));
            if (q.GetParamCount() > 2) ValuesToParams(object, q, mappers[t], 2);
            q.ExecSQL();
        }
        // Runs after the object has its rows in all tables, so what the member mappers create can
        // already refer to them.
        for (int m = 0; m < GetMemberMappers().Count(); ++m)
            if (TKernMemberPersistenceMapper* mm = GetMemberMappers().GetMapper(m); mm && mm->GetNeedsDbCreate())
                mm->dbCreate(object->GetKernMembers(m));
        object->DbUpdated();
    }
}

void TKernObjectDefaultMapper::PMUpdate(TKernObjectIDList* ids, bool allMembers) {
    TKernSystemDefaultMapper* sm = DefaultSystemMapper();
    TKernMapperQuery q(*sm);
    for (int i = 0; i < ids->Count(); ++i) {
        TKernObjectId* id = ids->GetItem(i);
        TKernObject* object = id->GetKernObject();
        // Comes before the member states are read, so that changes it makes to members are still
        // written by this update.
        object->PreUpdateDb();
        std::vector<int> members;
        if (allMembers) {
            members.push_back(-1);
        } else {
            for (int m = 0; m < object->GetKernMemberCount(); ++m) {
                TKernMember* member = object->InternalMember(m);
                if (!member || !GetMemberMappers().GetMapper(m)) continue;
                auto* info = member->GetKernMemberRTInfo();
                if (!info || !info->GetPersistent()) continue;
                const TKernPersistenceState s = member->GetPersistenceState();
                if (s == bpsVirgin || s == bpsModifiedNew || s == bpsModified || s == bpsToDelete) members.push_back(m);
            }
        }
        // Tables without member columns, or without a member from the list, are skipped, because
        // their SET clause would be empty.
        for (TKernSQLTableDescription* t : GetTables()) {
            if (t->GetColumns().Count() <= 2) continue;
            std::vector<TKernMemberBDEMapper*> mappers;
            MappersForMemberList(t, members, mappers);
            if (mappers.empty()) continue;
            std::vector<std::string> lines{Format("UPDATE %s", {t->GetSQLName()}), "SET"};
            AddColumnListSQL(t, clAssignments, members, lines);
            lines.push_back(Format("WHERE %s = :%s", {kId, kId}));
            SetText(*q, std::move(lines));
            // The id is bound by name and the members by position from 0. That fits because the
            // assignments stand before the WHERE: with three columns they take parameters 0 to 2
            // and the id comes last.
            q->ParamByName(kId)->SetAsInteger(KernDbValueOf(id));
            ValuesToParams(object, *q, mappers, 0);
            q->ExecSQL();
        }
        object->DbUpdated();
    }
}

// Deletes slice by slice from each table of the class, with the ids written into the text rather
// than bound as parameters. The member mappers and DbUpdated follow only after all slices are
// through, so if a statement fails no object has been told that it was deleted.
void TKernObjectDefaultMapper::PMDelete(TKernObjectIDList* ids) {
    TKernSystemDefaultMapper* sm = DefaultSystemMapper();
    TKernMapperQuery q(*sm);
    for (int from = 0; from < ids->Count(); from += kBatch) {
        const int to = std::min(ids->Count(), from + kBatch);
        for (int i = from; i < to; ++i) ids->GetItem(i)->GetKernObject()->PreUpdateDb();
        const std::string idText = IdText(ids, from, to);
        for (TKernSQLTableDescription* t : GetTables()) {
            std::vector<std::string> lines{Format("DELETE FROM %s", {t->GetSQLName()}), Format("WHERE %s IN", {kId}),
                                           "("};
            size_t start = 0;
            // Cuts the list after each comma, so "7,8,9" is appended as "7,", "8," and "9" and a
            // line can break only between ids, not within a number.
            while (start < idText.size()) {
                size_t comma = idText.find(',', start);
                const size_t end = comma == std::string::npos ? idText.size() : comma + 1;
                KernAppendToStrings(lines, idText.substr(start, end - start));
                start = end;
            }
            KernAppendToStrings(lines, ")");
            q->Close();
            q->GetSQL() = std::move(lines);
            q->ExecSQL();
        }
    }
    for (int m = 0; m < GetMemberMappers().Count(); ++m)
        if (TKernMemberPersistenceMapper* mm = GetMemberMappers().GetMapper(m); mm && mm->GetNeedsDbDelete())
            for (int i = 0; i < ids->Count(); ++i) mm->dbDelete(ids->GetItem(i)->GetKernObject()->GetKernMembers(m));
    for (int i = 0; i < ids->Count(); ++i) ids->GetItem(i)->GetKernObject()->DbUpdated();
}

}  // namespace kalmor
