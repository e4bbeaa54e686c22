/*
 * Maps business objects to the columns of SQL tables and moves their values through queries and
 * datasets on a shared or pooled database connection. The system mapper walks the model with
 * superclasses first and creates an object mapper for each class; that one fills a list of member
 * mappers, whose classes come from descriptors and whose instances come from the registered
 * factories. An update passes member values into query parameters, and a fetch reads them back
 * from dataset fields. Member operation states move along with the values, and the system mapper
 * holds the written elements until a commit or rollback settles them. A database has to be opened
 * or bound before queries or storage creation can work.
 */
#include "persistence/mapping/KernBDEMapper.h"

#include <algorithm>
#include <map>

#include "base/ProcessValue.h"
#include "base/Text.h"
#include "foundation/AbstractGui.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernStrings.h"
#include "kern/KernSystem.h"
#include "kern/MoldModel.h"

namespace kalmor {

// ------------------------------------------------------------ factories

namespace {

// Registrations are facts of the program: kept.
constinit ProcessValue<std::map<TClass, TKernMemberMapperFactory>> memberFactories{"persistence.MemberMapperFactories",
                                                                                   kKeptOnReset};

std::map<TClass, TKernMemberMapperFactory>& MemberFactories() { return *memberFactories; }

// Pairs the factory with the one notifier made from it. The instance stays null until
// DBLoadNotifier first asks for it.
struct NotifierSlot {
    std::function<std::unique_ptr<TKernDBLoadNotifier>()> factory;
    std::unique_ptr<TKernDBLoadNotifier> instance;
};

constinit ProcessValue<NotifierSlot> notifier{"persistence.DBLoadNotifier", [](NotifierSlot& n) {
    n.instance.reset();
    n.factory = nullptr;
}};

NotifierSlot& Notifier() { return *notifier; }

}  // namespace

// Registering the same class again replaces the earlier factory.
void RegisterMemberMapperFactory(TClass mapperClass, TKernMemberMapperFactory factory) {
    MemberFactories()[mapperClass] = std::move(factory);
}

// A class must be registered before a model using it is mapped. A null class is looked up like any
// other key and, if not found, is reported as "nil".
std::unique_ptr<TKernMemberBDEMapper> CreateMemberMapper(TClass mapperClass, const TKernMemberMapperArgs& args) {
    auto it = MemberFactories().find(mapperClass);
    if (it == MemberFactories().end())
        throw EKern(Format("%s.Create: no constructor registered", {mapperClass ? mapperClass->Name : "nil"}));
    return it->second(args);
}

void SetDBLoadHandlerClass(std::function<std::unique_ptr<TKernDBLoadNotifier>()> factory) {
    NotifierSlot& s = Notifier();
    // Clearing the factory also destroys the notifier built from it. Replacing one factory with
    // another keeps an existing instance, so the new factory is called only while there is none.
    if (!factory) s.instance.reset();
    s.factory = std::move(factory);
}

bool HasDBLoadHandlerClass() { return static_cast<bool>(Notifier().factory); }

// Builds the notifier on first use and returns the same one afterwards. The result is null when no
// factory is set; the slot keeps ownership.
TKernDBLoadNotifier* DBLoadNotifier() {
    NotifierSlot& s = Notifier();
    if (!s.instance && s.factory) s.instance = s.factory();
    return s.instance.get();
}

// Unlike DBLoadNotifier this never creates anything, so it returns null even with a factory set if
// nobody has asked for the notifier yet.
TKernDBLoadNotifier* FindDBLoadNotifier() { return Notifier().instance.get(); }

// ------------------------------------------------------------ member SQL level

namespace {

// An attribute is stored according to its own persistent flag. A role is stored only if it is
// embedded, single and effectively persistent, so a multi role never counts as stored here.
// Whatever is not an attribute is cast to a role unchecked, so callers must pass one or the other.
bool IsStoredMember(const TMoldMember* member) {
    if (auto* a = dynamic_cast<const TMoldAttribute*>(member)) return a->GetPersistent();
    auto* r = static_cast<const TMoldRole*>(member);
    return r->GetEmbedded() && !r->GetMulti() && r->GetEffectivePersistent();
}

// Only attributes can be fetched late; for a role the cast gives null and the answer is false.
bool IsDelayed(const TMoldMember* member) {
    auto* a = dynamic_cast<const TMoldAttribute*>(member);
    return a && a->GetDelayedFetch();
}

}  // namespace

TKernMemberSQLMapper::TKernMemberSQLMapper(const TKernMemberMapperArgs& args)
    : TKernMemberPersistenceMapper(args.ObjectMapper, args.MemberIndex, IsStoredMember(args.Member),
                                   IsDelayed(args.Member)),
      columnName_(args.Member->ApplyNameHook()) {
    // Roles have no such setting here, so for them allowNull_ keeps its initial value.
    if (auto* a = dynamic_cast<const TMoldAttribute*>(args.Member)) allowNull_ = a->GetAllowNull();
}

// The base version accepts no column index at all; a mapper whose columns need a size has to
// override it.
int TKernMemberSQLMapper::GetColumnSize(int) { throw EKern("TKernMemberSQLMapper.GetColumnSize: illegal index"); }

// The first column carries the plain name and later ones get their index as a suffix: for "Price"
// the columns 0, 1 and 2 are Price, Price_1 and Price_2. Parameter and field lookups by name use
// these same names.
std::string TKernMemberSQLMapper::GetColumnName(int column) {
    if (column == 0) return columnName_;
    return Format("%s_%d", {columnName_, column});
}

std::string TKernMemberSQLMapper::ColumnDefinitionsSQL() {
    std::string result;
    // Columns are written from the last to the first, so a two-column member "Price" defines
    // Price_1 before Price. Code that reads by position must not take its order from this text.
    for (int i = ColumnCount() - 1; i >= 0; --i) {
        if (!result.empty()) result += ", ";
        result += Format("%s %s %s", {GetColumnName(i), GetColumnTypeAsSQL(i), GetAllowNullAsSQL()});
    }
    return result;
}

// ------------------------------------------------------------ member BDE level

TFieldType TKernMemberBDEMapper::GetColumnType(int) {
    throw EKern("TKernMemberBDEMapper.GetColumnType: illegal index");
}

// This and the matching field reader throw unless overridden. The loops below call them once for
// each column, so a mapper class that reports columns must supply both before its values can be
// moved that way.
void TKernMemberBDEMapper::ValueToParam(TKernMember*, IKernParameter&, int) {
    throw EKern("TKernMemberBDEMapper.ValueToParam: illegal call");
}

void TKernMemberBDEMapper::ValueFromField(TKernMember*, TKernField&, int) {
    throw EKern("TKernMemberBDEMapper.ValueFromField: Illegal call");
}

// Fills consecutive parameters and returns the position after the last one, so calls can be
// chained. With first = 2 and two columns it sets parameters 2 and 3 and returns 4. A member
// without columns returns first unchanged.
int TKernMemberBDEMapper::ValueToParamsByIndex(TKernMember* member, IKernQuery& query, int first) {
    const int count = ColumnCount();
    for (int j = 0; j < count; ++j) {
        // An index past the end becomes an empty pointer here, so it ends in the same error as a
        // missing parameter instead of reaching GetParam.
        InterfacePtr<IKernParameter> param =
            first + j < query.GetParamCount() ? query.GetParam(first + j) : InterfacePtr<IKernParameter>();
        if (!param)
            throw EKernInternal(Format("TKernMemberBDEMapper.ValueToParamsByIndex: Some columns not found in table (%d:%s)",
                                       {first + j, GetColumnName(j)}));
        ValueToParam(member, *param, j);
    }
    return first + count;
}

// The reading counterpart of ValueToParamsByIndex, with the same position arithmetic. Extra fields
// after the member's columns are ignored, while too few raise an error that names the missing
// column.
int TKernMemberBDEMapper::ValueFromFieldsByIndex(TKernMember* member, IKernDataSet& dataset, int first) {
    const int count = ColumnCount();
    TKernFields& fields = dataset.GetFields();
    for (int j = 0; j < count; ++j) {
        if (first + j >= fields.Count())
            throw EKernInternal(Format("TKernMemberBDEMapper.ValueFromFieldsByIndex: Some columns not found in table (%d:%s)",
                                       {first + j, GetColumnName(j)}));
        ValueFromField(member, fields.Fields(first + j), j);
    }
    return first + count;
}

// Compares names exactly, including case, and returns the first match or an empty pointer.
InterfacePtr<IKernParameter> TKernMemberBDEMapper::FindParamByName(IKernQuery& query, const std::string& name) {
    const int count = query.GetParamCount();
    for (int i = 0; i < count; ++i) {
        InterfacePtr<IKernParameter> p = query.GetParam(i);
        if (p && p->GetName() == name) return p;
    }
    return {};
}

bool TKernMemberBDEMapper::DefaultValueToParams(TKernMember* member, IKernQuery& query) {
    for (int j = 0; j < ColumnCount(); ++j) {
        InterfacePtr<IKernParameter> p = FindParamByName(query, GetColumnName(j));
        if (!p) {
            // A missing first column means the query does not carry this member, which the caller
            // learns from false. A missing later column means only part of the member is there,
            // and that is an error. A member with no columns gives true.
            if (j == 0) return false;
            throw EKernInternal("TKernMemberBDEMapper.DefaultValueToParams: Some columns not found in table");
        }
        ValueToParam(member, *p, j);
    }
    return true;
}

bool TKernMemberBDEMapper::DefaultValueFromFields(TKernMember* member, IKernDataSet& dataset) {
    for (int j = 0; j < ColumnCount(); ++j) {
        TKernField* f = dataset.FindField(GetColumnName(j));
        if (!f) {
            // Same rule as for parameters: no first column is a normal "not here", but a gap after
            // it throws. By then earlier columns have already been passed to the member, so the
            // caller must roll its state back.
            if (j == 0) return false;
            throw EKernInternal("TKernMemberBDEMapper.DefaultValueFromFields: Some columns not found in table");
        }
        ValueFromField(member, *f, j);
    }
    return true;
}

// Empties the parameter but still gives it the field type the caller asks for; the type is only
// touched when it differs.
void TKernMemberBDEMapper::SetParamNull(IKernParameter& param, TFieldType kind) {
    param.Clear();
    if (param.GetDataType() != kind) param.SetDataType(kind);
}

// Fetches one member from the current dataset between PreFetch and PostFetch. Both a thrown error
// and a "not found" result go through KernRollBackElement first, so a member in the fetching state
// returns to stable and is not left half fetched.
void TKernMemberBDEMapper::DbGetValueFromDataSet(TKernMember* member, IKernDataSet& dataset) {
    if (ColumnCount() == 0) return;
    member->PreFetch();
    bool found;
    try {
        found = ValueFromFields(member, dataset);
    } catch (...) {
        KernRollBackElement(member);
        throw;
    }
    if (!found) {
        KernRollBackElement(member);
        throw EKern("TKernMemberBDEMapper.DbGetValueFromDataSet: Member not found");
    }
    member->PostFetch(true);
}

TKernObjectBDEMapper* TKernMemberBDEMapper::GetBDEObjectMapper() const {
    return static_cast<TKernObjectBDEMapper*>(GetObjectMapper());
}

TKernSystemBDEMapper* TKernMemberBDEMapper::GetSystemMapper() const {
    return GetBDEObjectMapper()->GetBDESystemMapper();
}

// ------------------------------------------------------------ object SQL level

namespace {

// The class ids of the class and all its subclasses: each subclass's own
// list first, then the class's id.
std::string TypeListOf(const TMoldClass& cls) {
    // For a class 1 with subclasses 2 and 3, where 3 has subclass 4, the result is "2, 4, 3, 1".
    // The class's own id always ends the text, so the list is never empty and needs no trimming of
    // a last comma.
    std::string result;
    const TMoldClassList& subs = cls.GetSubClasses();
    for (int i = 0; i < subs.Count(); ++i) {
        result += TypeListOf(*subs.GetClass(i));
        result += ", ";
    }
    return result + std::to_string(cls.GetClassId());
}

}  // namespace

// The superclass mapper is looked up by class id during construction, so it must already be in the
// system mapper's list. Initialize of the system mapper ensures this by sorting superclasses
// first.
TKernObjectSQLMapper::TKernObjectSQLMapper(TMoldClass& metaClass, TKernSystemBDEMapper& systemMapper)
    : TKernObjectPersistenceMapper(
          &systemMapper,
          metaClass.GetSuperClass()
              ? systemMapper.GetObjectMappers().FindByClassId(metaClass.GetSuperClass()->GetClassId())
              : nullptr,
          metaClass.GetClassId(), metaClass.GetExpandedExpressionName()),
      tableMapping_(metaClass.GetTableMapping()),
      isLinkClass_(metaClass.GetLinkAssociation() != nullptr),
      effectivePersistent_(metaClass.GetEffectivePersistent()),
      isAbstract_(metaClass.GetAbstract()) {
    SetTypeList(TypeListOf(metaClass));
}

// Selects the member mappers whose columns live in the given table. An empty position list selects
// nothing, and a leading -1 stands for all members, whatever follows it. Explicit positions are
// stricter: each must lie within the list, be at most 255 and have a mapper, or the call throws.
void TKernObjectSQLMapper::MappersForMemberList(TKernSQLTableDescription* table, const std::vector<int>& positions,
                                                std::vector<TKernMemberBDEMapper*>& result) {
    result.clear();
    if (positions.empty()) return;
    TKernMemberPersistenceMapperList& mappers = GetMemberMappers();
    const int count = mappers.Count();
    std::vector<int> all;
    const std::vector<int>* list = &positions;
    if (positions.front() == -1) {
        for (int i = 0; i < count; ++i) all.push_back(i);
        list = &all;
    } else {
        for (int p : positions) {
            if (p < 0 || p >= count || p > 255)
                throw EKern(Format("%s.MappersForMemberList: SQL Requested for member (%d) outside valid range",
                                   {ClassName(), p}));
            if (!mappers.GetMapper(p))
                throw EKern(Format("%s.MappersForMemberList: SQL Requested for non-persistent member (%d)",
                                   {ClassName(), p}));
        }
    }
    // With -1 the list may contain null entries for non-persistent members; the cast leaves them
    // null and they are skipped. A member belongs to the table that owns its first column.
    for (int p : *list) {
        auto* m = dynamic_cast<TKernMemberBDEMapper*>(mappers.GetMapper(p));
        if (!m || !m->GetIsStored() || m->ColumnCount() == 0) continue;
        const auto& cols = m->GetColumnDescriptions();
        if (!cols.empty() && cols.front()->GetOwner() == table) result.push_back(m);
    }
}

// With leading columns ID and T and one member column N, clNames gives (ID, T, N), clParameters
// gives (:ID, :T, :N), and the assignment form gives just N = :N. The name and parameter lists
// must be requested with the same table and positions to match column by column.
void TKernObjectSQLMapper::AddColumnListSQL(TKernSQLTableDescription* table, TColumnListKind kind,
                                            const std::vector<int>& positions, std::vector<std::string>& lines) {
    auto format = [kind](const std::string& name) {
        switch (kind) {
            case clNames: return name;
            case clParameters: return ":" + name;
            default: return name + " = :" + name;
        }
    };
    std::vector<std::string> own;
    bool first = true;
    // Assignments leave out the table's first two columns and the brackets, so the first member
    // column has to start the text without a comma.
    if (kind != clAssignments) {
        own.push_back("(");
        KernAppendToStrings(own, format(table->GetColumns().GetItem(0)->GetSQLName()));
        KernAppendToStrings(own, ", " + format(table->GetColumns().GetItem(1)->GetSQLName()));
        first = false;
    }
    std::vector<TKernMemberBDEMapper*> mappers;
    MappersForMemberList(table, positions, mappers);
    for (TKernMemberBDEMapper* m : mappers) {
        for (int c = 0; c < m->ColumnCount(); ++c) {
            const std::string piece = format(m->GetColumnName(c));
            if (own.empty())
                own.push_back(piece);
            else
                KernAppendToStrings(own, (first ? "" : ", ") + piece);
            first = false;
        }
    }
    if (kind != clAssignments) KernAppendToStrings(own, ")");
    lines.insert(lines.end(), own.begin(), own.end());
}

// ------------------------------------------------------------ object BDE level

TKernSystemBDEMapper* TKernObjectBDEMapper::GetBDESystemMapper() const {
    return static_cast<TKernSystemBDEMapper*>(GetSystemMapper());
}

// The superclass mapper must have been initialized already, because its tables are copied first.
// With mapping 0 a persistent class then adds a table of its own, so superclass table A and own
// table B give A, B. With mapping 1 it shares the superclass's main table and adds none. Other
// mappings leave the main table unset.
void TKernObjectBDEMapper::Initialize(TMoldClass& metaClass) {
    CreateMemberMappers(metaClass);
    if (auto* super = static_cast<TKernObjectSQLMapper*>(GetSuperMapper())) tables_ = super->GetTables();
    if (tableMapping_ == 0 && effectivePersistent_) {
        mainTable_ = GetBDESystemMapper()->EnsureTable(metaClass.ApplyNameHook(), GetClassId());
        tables_.push_back(mainTable_);
    } else if (tableMapping_ == 1 && effectivePersistent_) {
        if (auto* super = static_cast<TKernObjectSQLMapper*>(GetSuperMapper())) mainTable_ = super->GetMainTable();
    }
}

namespace {

// The mapper class for an attribute: named by its PMapperName, or the
// default of its member type's class.
TClass AttributeMapperClass(const TMoldAttribute& attribute) {
    // A name set on the attribute wins. Otherwise the attribute's type name leads to a run-time
    // member class, and that class to its default mapper. Unknown names throw, and
    // CreateMemberMappers adds the model and type to the message.
    if (!attribute.HasDefaultPMapper()) {
        auto* d = MemberPersistenceMapperDescriptors().DescriptorByName(attribute.GetPMapperName());
        if (!d) throw EKern(Format("No member mapper registered as \"%s\"", {attribute.GetPMapperName()}));
        return d->MapperClass;
    }
    TKernMemberTypeDescriptor* type = MemberTypes().DescriptorByName(attribute.GetTypeName());
    if (!type) throw EKern(Format("Unknown member type \"%s\"", {attribute.GetTypeName()}));
    return MemberPersistenceMapperDescriptors().DefaultDescriptorForMemberClass(type->MemberClass)->MapperClass;
}

// The role counterpart of AttributeMapperClass: the default is found through the name of the
// run-time link class, since a role has no member type to look up.
TClass NamedOrDefaultMapperClass(const TMoldElement& element, const char* memberClassName) {
    if (!element.HasDefaultPMapper()) {
        auto* d = MemberPersistenceMapperDescriptors().DescriptorByName(element.GetPMapperName());
        if (!d) throw EKern(Format("No member mapper registered as \"%s\"", {element.GetPMapperName()}));
        return d->MapperClass;
    }
    return MemberPersistenceMapperDescriptors()
        .DefaultDescriptorForMemberClass(FindKernClassByName(memberClassName))
        ->MapperClass;
}

}  // namespace

// Each member takes one slot in the list, from the root class down, attributes before roles.
// Members without a mapper take a null slot, because the position is also the member index used to
// reach the member in an object. If a root has attributes a and b, b is not persistent, and a
// subclass adds c, then the slots are a, null, c, and c has index 2.
void TKernObjectBDEMapper::CreateMemberMappers(TMoldClass& mapped) {
    std::vector<TMoldClass*> path;
    for (TMoldClass* c = &mapped; c; c = c->GetSuperClass()) path.insert(path.begin(), c);
    TKernMemberPersistenceMapperList& list = GetMemberMappers();
    auto add = [&](TMoldMember* member, TClass mapperClass, TMoldClass* defining) {
        TKernMemberMapperArgs args;
        args.Member = member;
        args.Inherited = defining != &mapped;
        // Read before the mapper is added, so the count is exactly the slot this mapper will get.
        args.MemberIndex = list.Count();
        args.ObjectMapper = this;
        args.DefiningClass = defining;
        args.MappedClass = &mapped;
        list.Add(CreateMemberMapper(mapperClass, args));
    };
    for (TMoldClass* c : path) {
        const TMoldAttributeList& attributes = c->GetAttributes();
        for (int i = 0; i < attributes.Count(); ++i) {
            TMoldAttribute* a = attributes.GetAttribute(i);
            if (!a->GetEffectivePersistent()) {
                list.Add(nullptr);
                continue;
            }
            TClass mapperClass;
            try {
                mapperClass = AttributeMapperClass(*a);
            } catch (const std::exception& e) {
                const std::string text =
                    Format("%s.%s: %s", {mapped.GetModel()->GetName(), a->GetTypeName(), std::string(e.what())});
                // The user sees the message before the exception abandons the mapping, and both
                // carry the same text.
                GetGuiHelper()->MsgBox(text, "", {});
                throw EKern(text);
            }
            add(a, mapperClass, c);
        }
        const TMoldRoleList& roles = c->GetRoles();
        for (int i = 0; i < roles.Count(); ++i) {
            TMoldRole* r = roles.GetRole(i);
            // A persistent role still gets no mapper if it is neither ordered nor navigable and is
            // not an embedded single role; the null slot keeps later indexes right.
            if (r->GetEffectivePersistent() &&
                (r->GetOrdered() || r->GetNavigable() || (r->GetEmbedded() && !r->GetMulti())))
                add(r, NamedOrDefaultMapperClass(*r, r->GetMulti() ? "TKernMultiLink" : "TKernSingleLink"), c);
            else
                list.Add(nullptr);
        }
        // The two ends of a link class follow its own roles (the run-time
        // model gives them to the link class itself).
        if (c == &mapped && c->GetLinkAssociation()) {
            const TMoldRoleList& ends = c->GetLinkAssociation()->GetRoles();
            for (int i = 0; i < ends.Count(); ++i) {
                if (c->GetEffectivePersistent()) {
                    auto* d = MemberPersistenceMapperDescriptors().DescriptorByName("DefaultDbSingleLink");
                    if (!d) throw EKern("No member mapper registered as \"DefaultDbSingleLink\"");
                    add(ends.GetRole(i), d->MapperClass, c);
                } else {
                    list.Add(nullptr);
                }
            }
        }
    }
}

// Delayed members are left out unless asked for. Null slots and members that are not stored are
// always dropped, so positions in the result are not member indexes.
void TKernObjectBDEMapper::FetchMemberMappers(bool includeDelayed, std::vector<TKernMemberBDEMapper*>& result) {
    result.clear();
    TKernMemberPersistenceMapperList& mappers = GetMemberMappers();
    for (int i = 0; i < mappers.Count(); ++i) {
        auto* m = dynamic_cast<TKernMemberBDEMapper*>(mappers.GetMapper(i));
        if (m && m->GetIsStored() && (includeDelayed || !m->GetDelayedFetch())) result.push_back(m);
    }
}

// Lists the columns in the order ValuesFromFields reads them. Use the same mapper vector for both,
// or values end up in the wrong members.
std::string TKernObjectBDEMapper::ColumnNamesSQL(const std::vector<TKernMemberBDEMapper*>& mappers) {
    std::string result;
    for (TKernMemberBDEMapper* m : mappers)
        for (int c = 0; c < m->ColumnCount(); ++c) {
            if (!result.empty()) result += ", ";
            result += m->GetColumnName(c);
        }
    return result;
}

void TKernObjectBDEMapper::ValuesFromFields(TKernObject* object, IKernDataSet& dataset,
                                            const std::vector<TKernMemberBDEMapper*>& mappers, int first) {
    // Reading starts at first, so a select may put other columns ahead of the members. With first
    // = 2 and members of one and two columns, the fields read are 2, then 3 and 4.
    int position = first;
    for (TKernMemberBDEMapper* m : mappers) {
        TKernMember* member = object->GetKernMembers(m->GetMemberIndex());
        member->PreFetch();
        try {
            position = m->ValueFromFieldsByIndex(member, dataset, position);
        } catch (...) {
            // Only the member that failed is rolled back here; those before it have already
            // completed their fetch.
            KernRollBackElement(member);
            throw;
        }
        member->PostFetch(true);
    }
}

// Parameters are filled by position in mapper order, so the statement must list its columns in
// that same order, starting at first.
void TKernObjectBDEMapper::ValuesToParams(TKernObject* object, IKernQuery& query,
                                          const std::vector<TKernMemberBDEMapper*>& mappers, int first) {
    int position = first;
    TKernSystemBDEMapper* system = GetBDESystemMapper();
    for (TKernMemberBDEMapper* m : mappers) {
        TKernMember* member = object->GetKernMembers(m->GetMemberIndex());
        // A member already written by this update (its object's row of
        // another table) keeps its state.
        if (member->GetOperationState() == bosStable) {
            member->PreUpdateDb();
            system->NoteWrittenElement(member);
        }
        position = m->ValueToParamsByIndex(member, query, position);
        // The member counts as written once its values are in the parameters, not when the
        // statement runs. If the statement then fails, the rollback of written elements has to
        // undo this state.
        if (member->GetOperationState() == bosUpdatingDb) member->DbUpdated();
    }
}

// ------------------------------------------------------------ system SQL level

TKernSystemSQLMapper::TKernSystemSQLMapper() = default;

TKernSystemSQLMapper::~TKernSystemSQLMapper() = default;

// Builds the storage description and then one object mapper per model class. An unregistered
// mapper name throws, and the mappers added before it stay in the list.
void TKernSystemSQLMapper::Initialize(TMoldModel& model) {
    description_ = CreatePSDescription();
    // Object mapper constructors search for their superclass's mapper, so a subclass created
    // earlier would find none.
    model.SortClassesSuperclassFirst();
    TKernObjectPersistenceMapperDescriptorList& registry = ObjectPersistenceMapperDescriptors();
    auto* self = dynamic_cast<TKernSystemBDEMapper*>(this);
    if (!self) throw EKernInternal("TKernSystemSQLMapper.Initialize: the system mapper has no database level");
    const TMoldClassList& classes = model.GetClasses();
    for (int i = 0; i < classes.Count(); ++i) {
        TMoldClass* c = classes.GetClass(i);
        auto* d = dynamic_cast<TKernObjectMapperClassDescriptor*>(registry.DescriptorByName(c->GetPMapperName()));
        if (!d) throw EKern(Format("No object mapper registered as \"%s\"", {c->GetPMapperName()}));
        GetObjectMappers().Add(d->Create(*c, *self));
        if (c->GetEffectivePersistent()) SetHasPersistentClasses(true);
    }
}

std::unique_ptr<TKernPSParams> TKernSystemSQLMapper::CreatePSParams() {
    auto params = std::make_unique<TKernPSParams>();
    FillPSParams(*params);
    return params;
}

void TKernSystemSQLMapper::CreatePersistentStorage() {
    std::unique_ptr<TKernPSParams> params = CreatePSParams();
    // The hook runs after the parameters are filled, so it can inspect or change them before any
    // storage is created.
    if (onPreparePSParams_) onPreparePSParams_(onPrepareData_, *params);
    description_->CreatePersistentStorage(*params);
    params.reset();
    for (int i = 0; i < GetObjectMappers().Count(); ++i) GetObjectMappers().GetMapper(i)->CreatePersistentStorage();
    // Runs last, so member mappers are told only after the description and the object mappers have
    // created their storage.
    StorageCreated();
}

// ------------------------------------------------------------ system BDE level

// Tells the mapper when its connection component is freed.
class TKernSystemBDEMapper::TNotifier : public TKernComponent {
public:
    explicit TNotifier(TKernSystemBDEMapper& owner) : owner_(owner) {}
    // The connection is going away, so the database is dropped without returning it to the pool.
    // Afterwards GetDatabase throws instead of handing out a dead pointer, and the destructor has
    // nothing to release.
    void Notification(TKernComponent* freed) override {
        if (owner_.database_ && freed == owner_.database_->GetConnection()) {
            owner_.database_ = nullptr;
            owner_.ownsDatabase_ = false;
        }
    }

private:
    TKernSystemBDEMapper& owner_;
};

TKernSystemBDEMapper::TKernSystemBDEMapper() : notifier_(std::make_unique<TNotifier>(*this)) {}

TKernSystemBDEMapper::~TKernSystemBDEMapper() {
    if (database_) {
        // The notifier dies with this mapper while the connection may live on in the pool or with
        // its owner, so it has to be unhooked first.
        if (TKernConnectionComponent* c = database_->GetConnection()) c->RemoveFreeNotification(notifier_.get());
        if (ownsDatabase_) {
            try {
                ReturnDatabaseToPool(database_);
            } catch (...) {
                // freeing the object space must not fail on its connection
            }
        }
    }
}

// A database already open under this name is shared and not owned. Otherwise one is taken from the
// pool, for example as "DataBaseName=Main;SessionName=S1", or by the bare name when the session is
// blank.
void TKernSystemBDEMapper::OpenDatabase(const std::string& databaseName, const std::string& sessionName) {
    database_ = FindOpenDatabase(databaseName);
    if (!database_) {
        const std::string session = text::Trim(sessionName);
        database_ = AcquireDatabase(session.empty() ? databaseName
                                                    : Format("DataBaseName=%s;SessionName=%s",
                                                             {databaseName, sessionName}));
        // Set before Open, so if opening throws the destructor still returns the database to the
        // pool.
        ownsDatabase_ = true;
        database_->SetStayConnected(true);
    }
    database_->Open();
    database_->FreeNotification(notifier_.get());
}

// The caller keeps ownership and must keep the database alive; it is not opened here. A second
// database is refused.
void TKernSystemBDEMapper::BindDatabase(IKernDataBase& database) {
    if (database_) throw EKern("TKernSystemBDEMapper.BindDatabase: the mapper has a database");
    database_ = &database;
    ownsDatabase_ = false;
    database_->FreeNotification(notifier_.get());
}

IKernDataBase* TKernSystemBDEMapper::GetDatabase() const {
    if (!database_) throw EKern("TKernSystemBDEMapper: No database");
    return database_;
}

// The query comes from the pool and must go back through ReleaseQuery. If linking fails it is
// returned at once, since the caller never receives it.
IKernQuery* TKernSystemBDEMapper::GetQuery() const {
    IKernDataBase* db = GetDatabase();
    IKernQuery* q = AcquireQuery();
    try {
        q->LinkToDatabase(db);
    } catch (...) {
        ReturnQueryToPool(q);
        throw;
    }
    return q;
}

void TKernSystemBDEMapper::ReleaseQuery(IKernQuery* query) const {
    if (query) ReturnQueryToPool(query);
}

TKernBDESystemDescription* TKernSystemBDEMapper::BDEDescription() const {
    return static_cast<TKernBDESystemDescription*>(GetPSSystemDescription());
}

std::unique_ptr<TKernPSParams> TKernSystemBDEMapper::CreatePSParams() {
    // The derived parameter type is what lets FillPSParams pass its cast and set the database;
    // with plain TKernPSParams that step is skipped.
    auto params = std::make_unique<TKernPSBDEParams>();
    FillPSParams(*params);
    return params;
}

void TKernSystemBDEMapper::FillPSParams(TKernPSParams& params) {
    TKernSystemSQLMapper::FillPSParams(params);
    if (auto* p = dynamic_cast<TKernPSBDEParams*>(&params)) p->Database = GetDatabase();
}

// Notifies one member mapper per mapper class, the first one found, however many members use that
// class. Null slots are skipped.
void TKernSystemBDEMapper::StorageCreated() {
    std::vector<TKernMemberBDEMapper*> once;
    std::vector<TClass> seen;
    for (int i = 0; i < GetObjectMappers().Count(); ++i) {
        TKernMemberPersistenceMapperList& members = GetObjectMappers().GetMapper(i)->GetMemberMappers();
        for (int j = 0; j < members.Count(); ++j) {
            auto* m = dynamic_cast<TKernMemberBDEMapper*>(members.GetMapper(j));
            if (!m || std::find(seen.begin(), seen.end(), m->ClassType()) != seen.end()) continue;
            seen.push_back(m->ClassType());
            once.push_back(m);
        }
    }
    for (TKernMemberBDEMapper* m : once) m->StorageCreated(GetDatabase());
}

// Undoes an unfinished operation according to the state the element is in. Stable elements and
// other states are left alone, so calling it twice after a failed fetch does no harm.
void KernRollBackElement(TKernBusinessElement* element) {
    switch (element->GetOperationState()) {
        case bosDbUpdated:
            // Stepping back first means RolledBack sees the same state whether or not the values
            // had already been handed over.
            element->SetOperationState(bosUpdatingDb);
            element->RolledBack();
            break;
        case bosUpdatingDb:
            element->RolledBack();
            break;
        case bosFetching:
            element->SetOperationState(bosStable);
            break;
        default:
            break;
    }
}

void TKernSystemBDEMapper::CommitWrittenElements() {
    std::vector<TKernBusinessElement*> written;
    // The list is emptied before any element is called, so an element noted during these calls
    // joins a fresh list and none is settled twice.
    written.swap(written_);
    for (TKernBusinessElement* e : written) e->Committed();
}

void TKernSystemBDEMapper::RollBackWrittenElements() {
    std::vector<TKernBusinessElement*> written;
    written.swap(written_);
    // Elements are undone in reverse order, the last one written first.
    for (auto it = written.rbegin(); it != written.rend(); ++it) KernRollBackElement(*it);
}

}  // namespace kalmor
