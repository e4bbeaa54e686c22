/*
 * Runs a real object space on a fake database held in memory, so that tests can load, store and
 * roll back without a server. ObjectSpace reads a model text, builds the type information and,
 * when persistent, a FakeSystemMapper with one FakeObjectMapper per class. The rows in the system
 * mapper are the shared state: AddRow and WriteRow fill them, PMFetch, PMFetchClass and DBFetch
 * read them, and the transaction calls save and restore them. FakeObjectId ties a row number to an
 * object. The counters and the one-shot failure flags let a test observe and disturb this traffic.
 */
#include "testing/kern/ObjectSpaceFixture.h"

#include <sstream>

#include "kern/KernRTInfo.h"
#include "kern/KernRegistries.h"
#include "kern/KernTypeInfo.h"
#include "kern/MoldBLDRW.h"
#include "kern/MoldModel.h"

namespace kalmor::test {

namespace {

// Projekt 1-n Phase (the single end stored in Phase), Person 1-1 Ausweis (the
// person's end stored), Projekt n-1 Person through the link class Leitung, a
// derived Projekt-Phase reference, an abstract class, a subclass, a transient
// class.
const char* const kModel = R"(VERSION 16
( Model "Testmodell" "" "" "Wurzel" "<default>" "" 1
( Classes
( Class "Wurzel" "<Name>" 0 35 "<NONE>" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
( Class "Projekt" "<Name>" 0 40 "Wurzel" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes
    ( Attribute "Name" "<Name>" "SpaceText" TRUE TRUE FALSE FALSE 80 "<Name>" "<default>" )
    ( Attribute "Notiz" "<Name>" "SpaceText" TRUE TRUE FALSE TRUE 80 "<Name>" "<default>" )
    ( Attribute "Kennung" "<Name>" "SpaceText" FALSE TRUE FALSE FALSE 80 "<Name>" "<default>" )
    ( Attribute "Merker" "<Name>" "SpaceText" TRUE FALSE FALSE FALSE 80 "<Name>" "<default>" )
    ( Attribute "Anzeige" "<Name>" "SpaceText" TRUE FALSE TRUE FALSE 80 "<Name>" "<default>" ) )
  ( Methods ) )
( Class "Phase" "<Name>" 0 41 "Wurzel" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes ( Attribute "Nummer" "<Name>" "SpaceText" TRUE TRUE FALSE FALSE 20 "<Name>" "<default>" ) ) ( Methods ) )
( Class "Teilphase" "<Name>" 0 42 "Phase" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
( Class "Vorlage" "<Name>" 0 43 "Wurzel" TRUE TRUE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
( Class "Person" "<Name>" 0 44 "Wurzel" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes ( Attribute "Name" "<Name>" "SpaceText" TRUE TRUE FALSE FALSE 80 "<Name>" "<default>" ) ) ( Methods ) )
( Class "Ausweis" "<Name>" 0 45 "Wurzel" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes
    ( Attribute "Nummer" "<Name>" "SpaceText" TRUE TRUE FALSE FALSE 20 "<Name>" "<default>" )
    ( Attribute "Foto" "<Name>" "SpaceText" TRUE TRUE FALSE TRUE 20 "<Name>" "<default>" ) ) ( Methods ) )
( Class "Leitung" "<Name>" 0 47 "Wurzel" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
( Class "Notizzettel" "<Name>" 0 46 "Wurzel" FALSE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes ( Attribute "Text" "<Name>" "SpaceText" TRUE FALSE FALSE FALSE 80 "<Name>" "<default>" ) ) ( Methods ) ) )
( Associations
( Association "ProjektPhasen" "<NONE>" FALSE TRUE
  ( Roles
    ( Role "Projekt" "<Name>" FALSE TRUE FALSE "Phase" "<Name>" FALSE TRUE "<default>" FALSE )
    ( Role "Phasen" "<Name>" TRUE TRUE FALSE "Projekt" "<Name>" FALSE FALSE "<default>" FALSE ) ) )
( Association "PersonAusweis" "<NONE>" FALSE TRUE
  ( Roles
    ( Role "Ausweis" "<Name>" FALSE TRUE FALSE "Person" "<Name>" FALSE TRUE "<default>" FALSE )
    ( Role "Inhaber" "<Name>" FALSE TRUE FALSE "Ausweis" "<Name>" FALSE FALSE "<default>" FALSE ) ) )
( Association "Projektleitung" "Leitung" FALSE TRUE
  ( Roles
    ( Role "Leiter" "<Name>" FALSE TRUE FALSE "Projekt" "<Name>" FALSE TRUE "<default>" FALSE )
    ( Role "Geleitet" "<Name>" TRUE TRUE FALSE "Person" "<Name>" FALSE FALSE "<default>" FALSE ) ) )
( Association "Hauptphase" "<NONE>" TRUE FALSE
  ( Roles
    ( Role "Hauptphase" "<Name>" FALSE TRUE FALSE "Projekt" "<Name>" FALSE FALSE "<default>" FALSE )
    ( Role "HauptphaseVon" "<Name>" FALSE FALSE FALSE "Phase" "<Name>" FALSE FALSE "<default>" FALSE ) ) ) ) )
)";

// The cast is unchecked: it holds only for a persistent ObjectSpace, since a transient one has no
// mapper.
FakeSystemMapper* FakeOf(TKernSystem* system) { return static_cast<FakeSystemMapper*>(system->GetPersistenceMapper()); }

// A where text of the form "member = 'value'" (the fake's own condition
// language; the object space passes the text on unchanged).
bool Matches(const FakeRow& row, const std::string& where) {
    // No condition selects every row.
    if (where.empty()) return true;
    // Splits at the first '=', so "name = 'a=b'" compares the member "name" with "a=b".
    const auto eq = where.find('=');
    if (eq == std::string::npos) return false;
    std::string name = where.substr(0, eq);
    std::string value = where.substr(eq + 1);
    // Strips blanks and quotes in any mix from both ends: " 'Alpha' " becomes "Alpha". Blanks
    // inside the text stay.
    auto trim = [](std::string s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\'')) s.erase(s.begin());
        while (!s.empty() && (s.back() == ' ' || s.back() == '\'')) s.pop_back();
        return s;
    };
    // A null attribute has no entry in the row, so it matches no value, not even an empty one.
    // Links are not searched.
    auto it = row.values.find(trim(name));
    return it != row.values.end() && it->second == trim(value);
}

// The initializer runs once during static initialization, so the factories are known before any
// test builds a system.
const bool g_registered = [] {
    RegisterKernClassFactory(KernMemberClassFactory<TSpaceText>());
    RegisterKernClassFactory(KernObjectClassFactory<TTestProjekt>());
    TKernClassFactory id;
    id.Class = FakeObjectId::StaticClass();
    // A new id starts with -1, the mark for "no number yet" that ReserveId looks for.
    id.NewId = [](TKernSystem* system, TKernDirectElementIdList& table) -> TKernObjectId* {
        return new FakeObjectId(system, table, -1);
    };
    RegisterKernClassFactory(id);
    return true;
}();

}  // namespace

// The model reader takes lines, not one text. The line end that closes the literal adds no empty
// last line.
std::vector<std::string> ModelLines(const char* text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// ---------------------------------------------------------------- TSpaceText

std::string TSpaceText::GetStringRepresentation(int32_t representation) {
    // Only representation 1 is the plain text; the base class answers for the others.
    if (representation != 1) return TKernAttribute::GetStringRepresentation(representation);
    // Null and the empty text read alike here; IsNull tells them apart.
    return IsNull() ? std::string() : value_;
}

void TSpaceText::SetStringRepresentation(int32_t representation, const std::string& value) {
    if (representation != 1) return TKernAttribute::SetStringRepresentation(representation, value);
    // Checked before the comparison below, so even writing the same text to an immutable attribute
    // is an error.
    if (!GetMutable()) ChangeImmutableError(value);
    // An unchanged text ends here without a change. The null flag has to be asked too: a null
    // attribute whose value_ happens to equal the new text must still become non-null.
    if (!NullFlag() && value == value_) return;
    value_ = value;
    SetToNonNull();
}

// Nulls are settled before the kind is checked, so an unsupported kind raises an error only
// between two non-null texts. Otherwise the sign is that of a byte-wise comparison: "Alpha"
// against "Beta" is negative.
int TSpaceText::CompareToAs(TKernCompareType kind, TKernElement* other) {
    auto* o = dynamic_cast<TSpaceText*>(other);
    if (!o) CompareError(other);
    if (EitherIsNull(this, o)) return CompareNull(o);
    if (kind != ctDefault) CompareTypeError(kind);
    return GetAsString().compare(o->GetAsString());
}

// Null is carried over as null; copying the text alone would turn it into an empty, non-null
// value.
void TSpaceText::Assign(TKernElement* source) {
    auto* s = dynamic_cast<TSpaceText*>(source);
    if (!s) AssignError(source);
    if (s->IsNull())
        SetToNull();
    else
        SetAsString(s->GetAsString());
}

// ------------------------------------------------------------ FakeObjectId

FakeObjectId::FakeObjectId(TKernSystem* system, TKernDirectElementIdList& idTable, int value)
    : TKernPersistentObjectId(system), value_(value) {
    // value_ is already set at this point, so the id is entered under its own number, where
    // FindOrCreateId searches.
    EnterIdTable(idTable);
}

void FakeObjectId::ReserveId() {
    // A second call changes nothing; a number once given stays.
    if (value_ != -1) return;
    // The counter is shared with AddRow, so new objects and prepared rows never get the same
    // number from it. With nextId at 7 this id becomes 7 and the next one 8.
    value_ = FakeOf(GetSystem())->nextId++;
    // The id still stands in the table under -1 and has to move to its new number. Otherwise
    // FindOrCreateId would miss it and make a second id for the same row.
    GetSystem()->GetIdTable()->Rehash(this, -1);
}

// Goes through the system mapper with a list of one, so the load is counted there and the row's
// class picks the object mapper. Without a row nothing is loaded, and the id is asked for its
// object all the same.
TKernObject* FakeObjectId::FetchKernObject() {
    TKernObjectIDList ids;
    ids.AddId(this);
    FakeOf(GetSystem())->PMFetch(&ids);
    return GetKernObject();
}

// -------------------------------------------------------- FakeMemberMapper

void FakeMemberMapper::DBFetch(TKernMember* member, TKernObjectIDList* ids, TKernCondition*, TKernSystem* system) {
    // There are three ways to fetch a member: a multi end collects ids, a single end stored
    // elsewhere is searched for in the other rows, and the rest is read from the owner's own row.
    auto* fake = static_cast<FakeObjectMapper*>(GetObjectMapper())->Fake();
    // Counted before the failure below, so a failed fetch counts as well.
    ++fake->counts.dbFetch;
    if (fake->failNextMemberFetch) {
        // Cleared before the throw, so just one fetch fails and a repeated one can succeed.
        fake->failNextMemberFetch = false;
        throw EKern("fake: member fetch failed");
    }
    TKernObject* owner = member->GetOwningObject();
    const int ownValue = static_cast<FakeObjectId*>(owner->GetId())->GetValue();
    // Attributes give nullptr here and fall through to the last case.
    auto* role = dynamic_cast<TKernRoleRTInfo*>(member->GetKernMemberRTInfo());
    if (role && role->GetIsMulti()) {
        // the rows of the other end whose link column holds the owner
        const std::string back = role->GetRoleRTInfoOfOtherEnd()->GetExpressionName();
        // If phases 2 and 3 link to project 1, fetching the phases of 1 adds the ids 2 and 3. The
        // ids go into the caller's list; neither the member nor the phase objects are touched.
        for (auto& [value, row] : fake->rows) {
            auto it = row.links.find(back);
            if (it != row.links.end() && it->second == ownValue) ids->AddId(fake->FindOrCreateId(system, value));
        }
        return;
    }
    if (role && !role->GetIsStoredInObject()) {
        // a single end stored in the other object's row
        const std::string back = role->GetRoleRTInfoOfOtherEnd()->GetExpressionName();
        // The member is set between PreFetch and PostFetch, so that the value counts as loaded and
        // not as a change by the user. PostFetch runs even when no row links back.
        member->PreFetch();
        for (auto& [value, row] : fake->rows) {
            auto it = row.links.find(back);
            if (it != row.links.end() && it->second == ownValue)
                static_cast<TKernObjectReference*>(member)->SetObjectId(fake->FindOrCreateId(system, value));
        }
        member->PostFetch(true);
        return;
    }
    auto it = fake->rows.find(ownValue);
    // Unlike PMFetch, which passes over an absent row, a member of an existing object cannot do
    // without one.
    if (it == fake->rows.end()) throw EKern("fake: row missing");
    static_cast<FakeObjectMapper*>(GetObjectMapper())->LoadMember(owner, GetMemberIndex(), it->second);
}

// -------------------------------------------------------- FakeObjectMapper

FakeObjectMapper::FakeObjectMapper(FakeSystemMapper* systemMapper, FakeObjectMapper* superMapper,
                                   TKernClassRTInfo* classInfo, int classId)
    : TKernObjectPersistenceMapper(systemMapper, superMapper, classId, classInfo->GetExpressionName()),
      classInfo_(classInfo) {}

FakeSystemMapper* FakeObjectMapper::Fake() const { return static_cast<FakeSystemMapper*>(GetSystemMapper()); }

// The fake loads through PMFetch and PMFetchClass. A call that ends up in one of these four throws
// instead of passing for an empty result.
void FakeObjectMapper::PMFetchExactClasses(TKernObjectIDList*) { throw EKern("fake: not used"); }
void FakeObjectMapper::PMEnsureExactClasses(TKernObjectIDList*) { throw EKern("fake: not used"); }
void FakeObjectMapper::PMFetchExactIDList(TKernObjectIDList*, int) { throw EKern("fake: not used"); }
void FakeObjectMapper::PMFetchIDList(TKernObjectIDList*, int) { throw EKern("fake: not used"); }

void FakeObjectMapper::LoadMember(TKernObject* object, int memberIndex, const FakeRow& row) {
    TKernMember* member = object->GetKernMembers(memberIndex);
    TKernMemberRTInfo* info = member->GetKernMemberRTInfo();
    const std::string name = info->GetExpressionName();
    // PreFetch and PostFetch bracket the assignment, as in DBFetch, because SetAsString and
    // SetToNull are also the calls that user code makes.
    member->PreFetch();
    if (auto* text = dynamic_cast<TSpaceText*>(member)) {
        auto it = row.values.find(name);
        if (it == row.values.end()) {
            // An absent value means null, but only where the attribute allows it; a required
            // attribute keeps what it already holds.
            if (info->GetAllowNull()) text->SetToNull();
        } else
            text->SetAsString(it->second);
    } else if (auto* link = dynamic_cast<TKernObjectReference*>(member)) {
        // The target gets an id but no object, so loading one row does not pull in everything
        // linked to it.
        auto it = row.links.find(name);
        link->SetObjectId(it == row.links.end() ? nullptr : Fake()->FindOrCreateId(object->GetKernSystem(), it->second));
    }
    member->PostFetch(true);
}

void FakeObjectMapper::PMFetch(TKernObjectIDList* ids, TKernSystem* system) {
    // One count per call, however many ids the list holds.
    ++Fake()->counts.objectFetch;
    for (int i = 0; i < ids->Count(); ++i) {
        auto* id = static_cast<FakeObjectId*>(ids->GetItem(i));
        auto it = Fake()->rows.find(id->GetValue());
        // An id without a row is left without an object and raises no error.
        if (it == Fake()->rows.end()) continue;
        const FakeRow& row = it->second;
        // The class comes from the row, not from this mapper: a "Teilphase" row asked for through
        // "Phase" must become a Teilphase object.
        FakeObjectMapper* exact = Fake()->MapperOfClassId(row.classId);
        id->SetMapperLink(exact->GetExactLink());
        TKernObject* object = system->CreateExistingObjectByExpressionName(exact->GetExpressionName(), id);
        object->PreFetch();
        for (int m = 0; m < object->GetKernMemberCount(); ++m) {
            TKernMemberPersistenceMapper* mm = exact->GetMemberMappers().GetMapper(m);
            // Leaves out transient members (no mapper), ends stored in another row and delayed
            // members; the latter two can be fetched later through DBFetch.
            if (mm && mm->GetIsStored() && !mm->GetDelayedFetch()) exact->LoadMember(object, m, row);
        }
        object->PostFetch(true);
    }
}

void FakeObjectMapper::PMFetchClass(TKernObjectIDList* ids, TKernSystem* system, bool fetchObjects,
                                    TKernCondition* condition) {
    FakeCounts& counts = Fake()->counts;
    ++counts.fetchClass;
    std::string where, order;
    // Without a condition, or with one of another type, both texts stay empty and every row of the
    // class matches.
    if (auto* sql = dynamic_cast<TKernSQLCondition*>(condition)) {
        where = sql->GetWhereClause();
        order = sql->GetOrderBy();
    }
    // Recorded even when empty, so entry i belongs to the i-th class fetch. The order text is only
    // recorded; the rows are not sorted by it.
    counts.whereTexts.push_back(where);
    counts.orderTexts.push_back(order);
    for (auto& [value, row] : Fake()->rows) {
        FakeObjectMapper* m = Fake()->MapperOfClassId(row.classId);
        // Rows of subclasses belong to the result: fetching "Phase" also finds "Teilphase" rows.
        if (!m->IsOrInheritsFrom(this) || !Matches(row, where)) continue;
        FakeObjectId* id = Fake()->FindOrCreateId(system, value);
        id->SetMapperLink(m->GetExactLink());
        // The caller's list may already hold ids, and none is to appear twice.
        if (!ids->Includes(id)) ids->AddId(id);
    }
    if (fetchObjects) Fake()->PMFetch(ids);
}

void FakeObjectMapper::WriteRow(TKernObject* object, bool allMembers) {
    // Puts the object into its update before the row changes; RollbackTransaction recognises
    // interrupted objects by that state.
    object->PreUpdateDb();
    // Creates the row on insert and finds it on update. The id must have its number by now, as all
    // ids without one would share row -1.
    FakeRow& row = Fake()->rows[static_cast<FakeObjectId*>(object->GetId())->GetValue()];
    row.classId = GetClassId();
    for (int m = 0; m < object->GetKernMemberCount(); ++m) {
        TKernMemberPersistenceMapper* mm = GetMemberMappers().GetMapper(m);
        TKernMember* member = object->InternalMember(m);
        // InternalMember can answer nullptr for a member the object has not made; there is nothing
        // to write then.
        if (!mm || !mm->GetIsStored() || !member) continue;
        // An update normally writes the changed members alone; an insert passes allMembers, since
        // its row is still empty.
        if (!allMembers && !KernIsDirtyState(member->GetPersistenceState())) continue;
        const std::string name = member->GetKernMemberRTInfo()->GetExpressionName();
        member->PreUpdateDb();
        if (auto* text = dynamic_cast<TSpaceText*>(member)) {
            // Null is stored as a missing entry, the form that LoadMember and Matches expect.
            if (text->IsNull())
                row.values.erase(name);
            else
                row.values[name] = text->GetAsString();
        } else if (auto* link = dynamic_cast<TKernObjectReference*>(member)) {
            auto* target = static_cast<FakeObjectId*>(link->InternalObjectId());
            if (target)
                row.links[name] = target->GetValue();
            else
                row.links.erase(name);
        }
        // Members are reported as written and committed at once, whereas the object gets DbUpdated
        // alone and waits for CommitTransaction.
        member->DbUpdated();
        member->Committed();
    }
    object->DbUpdated();
}

void FakeObjectMapper::PMInsert(TKernObjectIDList* ids) {
    // Fails before any row or object is touched, and only once, so a test can save again
    // afterwards.
    if (Fake()->failNextInsert) {
        Fake()->failNextInsert = false;
        throw EKern("fake: insert failed");
    }
    for (int i = 0; i < ids->Count(); ++i) {
        ++Fake()->counts.inserts;
        WriteRow(ids->GetItem(i)->GetKernObject(), true);
    }
}

void FakeObjectMapper::PMUpdate(TKernObjectIDList* ids, bool allMembers) {
    for (int i = 0; i < ids->Count(); ++i) {
        ++Fake()->counts.updates;
        WriteRow(ids->GetItem(i)->GetKernObject(), allMembers);
    }
}

// Removes the object's own row between the same two state calls as a write. Links to it in other
// rows stay as they are.
void FakeObjectMapper::PMDelete(TKernObjectIDList* ids) {
    for (int i = 0; i < ids->Count(); ++i) {
        ++Fake()->counts.deletes;
        TKernObject* object = ids->GetItem(i)->GetKernObject();
        object->PreUpdateDb();
        Fake()->rows.erase(static_cast<FakeObjectId*>(ids->GetItem(i))->GetValue());
        object->DbUpdated();
    }
}

// -------------------------------------------------------- FakeSystemMapper

FakeSystemMapper::FakeSystemMapper(TKernSystemRTInfo* info, TMoldModel* model) {
    // Relies on superclasses coming before their subclasses: the super mapper is looked up among
    // those already added, by an index that has to equal its position in the list.
    TKernClassRTInfoList& classes = info->GetClasses();
    for (int i = 0; i < classes.Count(); ++i) {
        TKernClassRTInfo* ci = classes.GetClass(i);
        TMoldClass* mc = model->GetClasses().Find(ci->GetModelName());
        FakeObjectMapper* super =
            ci->GetSuperClass() ? static_cast<FakeObjectMapper*>(GetObjectMappers().GetMapper(ci->GetSuperClass()->GetTopSortedIndex()))
                                : nullptr;
        auto mapper = std::make_unique<FakeObjectMapper>(this, super, ci, mc->GetClassId());
        for (int m = 0; m < ci->GetMemberCount(); ++m) {
            TKernMemberRTInfo* mi = ci->GetMembers().GetMember(m);
            bool delayed = false;
            if (mi->IsAttribute()) {
                TMoldClass* owner = model->GetClasses().Find(mi->GetClassRTInfo()->GetModelName());
                // Members include inherited ones, so the search climbs from the class to the one
                // that declares the attribute: "Nummer" of "Teilphase" is found at "Phase".
                for (TMoldClass* c = mc; c; c = c->GetSuperClass())
                    if (TMoldAttribute* a = c->GetAttributes().Find(mi->GetModelName())) {
                        delayed = a->GetDelayedFetch();
                        break;
                    }
                (void)owner;
            }
            // Transient members get an empty place, so that a mapper's position always equals its
            // member index. PMFetch and WriteRow look mappers up by that index.
            if (mi->GetPersistent())
                mapper->GetMemberMappers().Add(
                    std::make_unique<FakeMemberMapper>(mapper.get(), m, mi->GetIsStoredInObject(), delayed));
            else
                mapper->GetMemberMappers().Add(nullptr);
        }
        if (ci->GetPersistent()) SetHasPersistentClasses(true);
        GetObjectMappers().Add(std::move(mapper));
    }
}

void FakeSystemMapper::StartTransaction(TKernSystem*) {
    ++counts.startTransaction;
    // A full copy of the rows is the whole undo log.
    snapshot_ = rows;
}

// The writes have already changed the rows, so what remains is to tell the system.
void FakeSystemMapper::CommitTransaction(TKernSystem* system) {
    ++counts.commit;
    system->Committed();
}

void FakeSystemMapper::RollbackTransaction(TKernSystem* system) {
    ++counts.rollback;
    // The rows return to the state at the start. nextId and the counters do not, so numbers taken
    // in a failed transaction are not given out again.
    rows = snapshot_;
    // The fake fails before it touches an object; only objects it began to
    // write are in the middle of an update.
    const std::vector<TKernObject*> dirty = system->GetDirtyObjects();
    // Walks a copy of the list from last to first, so RolledBack may change the system's own list
    // meanwhile. The test before the decrement keeps the unsigned index from wrapping: three
    // objects give 2, 1, 0, and an empty list ends at once.
    for (size_t i = dirty.size(); i-- > 0;)
        if (dirty[i]->GetOperationState() == bosUpdatingDb) dirty[i]->RolledBack();
}

void FakeSystemMapper::PMFetch(TKernObjectIDList* ids) {
    ++counts.systemFetch;
    int missing = 0;
    for (int i = 0; i < ids->Count(); ++i) {
        auto* id = static_cast<FakeObjectId*>(ids->GetItem(i));
        // Objects already in memory are not read again, which keeps their unsaved changes.
        if (id->GetKernObject()) continue;
        ++missing;
        auto it = rows.find(id->GetValue());
        if (it == rows.end()) continue;
        // Each id may be of another class, so each goes alone to the mapper of its row. Three
        // missing objects with rows thus give three object fetches but one system fetch.
        TKernObjectIDList one;
        one.AddId(id);
        MapperOfClassId(it->second.classId)->PMFetch(&one, id->GetSystem());
    }
    // Counts the ids that had no object, with or without a row: a list of five with two loaded
    // records 3.
    counts.fetchedIdCounts.push_back(missing);
}

FakeObjectMapper* FakeSystemMapper::MapperOfClassId(int classId) {
    return static_cast<FakeObjectMapper*>(GetObjectMappers().FindByClassId(classId));
}

// Searches by expression name and answers nullptr for an unknown class, so AddRow must be given a
// class of the model.
FakeObjectMapper* FakeSystemMapper::MapperOf(const std::string& name) {
    for (int i = 0; i < GetObjectMappers().Count(); ++i)
        if (GetObjectMappers().GetMapper(i)->GetExpressionName() == name)
            return static_cast<FakeObjectMapper*>(GetObjectMappers().GetMapper(i));
    return nullptr;
}

FakeObjectId* FakeSystemMapper::FindOrCreateId(TKernSystem* system, int value) {
    // Every number is to have a single id, so that all links to a row meet in one object. The
    // value is compared too, because the chain is not assumed to hold this number alone.
    for (TKernObjectId* id = system->GetIdTable()->GetChain(value); id; id = id->GetNext())
        if (auto* f = dynamic_cast<FakeObjectId*>(id); f && f->GetValue() == value) return f;
    auto* id = new FakeObjectId(system, *system->GetIdTable(), value);
    auto it = rows.find(value);
    // With a row the exact class is already known and noted in the id; without one it stays open.
    if (it != rows.end()) id->SetMapperLink(MapperOfClassId(it->second.classId)->GetExactLink());
    return id;
}

// Puts data into the database behind the object space's back: no object, no id and no count. Links
// take the numbers that earlier calls returned, so the target row is added first.
int FakeSystemMapper::AddRow(const std::string& className, std::map<std::string, std::string> values,
                             std::map<std::string, int> links) {
    const int value = nextId++;
    FakeRow& row = rows[value];
    row.classId = MapperOf(className)->GetClassId();
    row.values = std::move(values);
    row.links = std::move(links);
    return value;
}

// ------------------------------------------------------------- ObjectSpace

ObjectSpace::ObjectSpace(bool persistent) : ObjectSpace(persistent, kModel) {}

ObjectSpace::ObjectSpace(bool persistent, const char* modelText) {
    // A test may open several spaces, and the registry outlives each of them, so the type is added
    // only if it is absent.
    if (!MemberTypes().DescriptorByName("SpaceText")) MemberTypes().AddMemberType("SpaceText", TSpaceText::StaticClass(), true);
    // the fake's ids stand in for those of the default mapping (the
    // registries are put back by the reset after each test)
    if (ObjectIdClasses().DescriptorByName("<default>")) ObjectIdClasses().RemoveObjectIdClass("<default>");
    ObjectIdClasses().AddObjectIdClass("<default>", FakeObjectId::StaticClass());
    model_ = TMoldBLDRW::ReadModel(ModelLines(modelText));
    // Has to come before the type information is built, since that is derived from the model.
    if (!persistent) model_->SetPersistent(false);
    // Only "Projekt" gets a C++ class of its own here.
    auto info = std::make_unique<TKernSystemRTInfo>(
        *model_, [](TKernGeneratedClassList& classes) { classes.AddClass("Projekt", TTestProjekt::StaticClass()); });
    std::unique_ptr<FakeSystemMapper> mapper;
    // Built while info is still owned here, because both are moved into the system below.
    if (persistent) mapper = std::make_unique<FakeSystemMapper>(info.get(), model_.get());
    // The system takes over the mapper; this plain pointer remains for the tests and is nullptr
    // for a transient space.
    mapper_ = mapper.get();
    system_ = TKernSystem::CreateWithRTInfo(nullptr, std::move(mapper), std::move(info));
}

ObjectSpace::~ObjectSpace() { Close(); }

// Frees the system without discarding changes first. The cleared pointer turns a later Close, also
// the one in the destructor, into a no-op.
void ObjectSpace::FreeSystem() {
    system_->Free();
    system_ = nullptr;
}

void ObjectSpace::Close() {
    if (!system_) return;
    // Unsaved changes are dropped before the system is freed, so a test may end with dirty
    // objects.
    system_->Discard();
    system_->Free();
    system_ = nullptr;
}

TKernClassRTInfo* ObjectSpace::Class(const std::string& name) const {
    return system_->GetSystemRTInfo()->FindClassByExpressionName(name);
}

TKernClass* ObjectSpace::ClassList(const std::string& name) const { return system_->GetClassByExpressionName(name); }

TKernObject* ObjectSpace::New(const std::string& name) const { return system_->CreateNewObjectByExpressionName(name); }

// For persistent spaces only, as it needs the fake. It takes a number from AddRow or a saved
// object, and an object already loaded is reached through the same id.
TKernObject* ObjectSpace::Load(int dbId) const {
    FakeObjectId* id = mapper_->FindOrCreateId(system_, dbId);
    return id->EnsureKernObject();
}

// Like the two functions below, gives nullptr when the member is of another kind, so a test can
// check the type by the result.
TSpaceText* Text(TKernObject* object, const std::string& name) {
    return dynamic_cast<TSpaceText*>(object->MemberByName(name));
}

TKernSingleLink* Single(TKernObject* object, const std::string& name) {
    return dynamic_cast<TKernSingleLink*>(object->MemberByName(name));
}

TKernObjectList* Multi(TKernObject* object, const std::string& name) {
    return dynamic_cast<TKernObjectList*>(object->MemberByName(name));
}

}  // namespace kalmor::test
