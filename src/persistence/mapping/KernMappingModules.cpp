// The registry entries of the persistence mapping: the default mapping
// (system, object and id classes and the link mappers), the column mappers,
// the multilanguage text mapper and, last, the program's own mappers that
// replace the defaults for blobs, multilanguage texts, dates and date-times.
#include "kern/KernAttributes.h"
#include "kern/KernClassFactory.h"
#include "kern/KernMLString.h"
#include "kern/KernMember.h"
#include "kern/KernMultiLink.h"
#include "kern/KernRegistries.h"
#include "kern/KernSystem.h"
#include "kern/KernValueSet.h"
#include "persistence/mapping/KernColumnMappers.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "persistence/sysdb/qorSystemDb.h"

namespace kalmor {

namespace {

// Runs during static initialization; the constant exists only to give these calls a place to run.
// The Start functions below bind the same mapper classes to names and member types, so a member
// mapper class that is added there belongs in this list too.
const bool g_factories = [] {
    TKernClassFactory id;
    id.Class = TKernDefaultObjectId::StaticClass();
    id.NewId = [](TKernSystem* system, TKernDirectElementIdList& table) -> TKernObjectId* {
        return new TKernDefaultObjectId(system, table, -1);
    };
    RegisterKernClassFactory(id);
    RegisterMemberMapperClass<TKernMemberDefaultMapper>();
    RegisterMemberMapperClass<TKernSingleLinkDefaultMapper>();
    RegisterMemberMapperClass<TKernMultiLinkDefaultMapper>();
    RegisterMemberMapperClass<TKernSingleColumnMember>();
    RegisterMemberMapperClass<TKernDbString>();
    RegisterMemberMapperClass<TKernDbInteger>();
    RegisterMemberMapperClass<TKernDbSmallInt>();
    RegisterMemberMapperClass<TKernDbByte>();
    RegisterMemberMapperClass<TKernDbShortInt>();
    RegisterMemberMapperClass<TKernDbWord>();
    RegisterMemberMapperClass<TKernDbLogic>();
    RegisterMemberMapperClass<TKernDBFloat>();
    RegisterMemberMapperClass<TKernDbCurrency>();
    RegisterMemberMapperClass<TKernDBBlob>();
    RegisterMemberMapperClass<TKernDBBlobContent>();
    RegisterMemberMapperClass<TKernDbDateTime>();
    RegisterMemberMapperClass<TKernDbDate>();
    RegisterMemberMapperClass<TKernDbTime>();
    RegisterMemberMapperClass<TKernMLStringMapper>();
    RegisterMemberMapperClass<TxonKernDBBlob>();
    RegisterMemberMapperClass<TxonKernDbMLString>();
    RegisterMemberMapperClass<TxonKernDbDateTime>();
    return true;
}();

// Enters one default for each level of the mapping: members, the object system, classes and object
// ids. The system and class entries carry a creating function beside the class object, because
// their mappers need a model or a class to be built from.
void StartDefaultMapping() {
    TKernMemberPersistenceMapperDescriptorList& members = MemberPersistenceMapperDescriptors();
    members.AddDescriptor("DefaultDbSingleLink", TKernSingleLinkDefaultMapper::StaticClass(),
                          TKernSingleLink::StaticClass());
    members.AddDescriptor("DefaultDbMultiLink", TKernMultiLinkDefaultMapper::StaticClass(),
                          TKernMultiLink::StaticClass());
    // Carries no member class, unlike the two link entries above, which are tied to their link
    // types.
    members.AddDescriptor("DefaultDbAttribute", TKernMemberDefaultMapper::StaticClass(), nullptr);
    SystemPersistenceMapperDescriptors().Add(std::make_unique<TKernSystemMapperClassDescriptor>(
        "<default>", TKernSystemDefaultMapper::StaticClass(),
        [](TMoldModel& model) -> std::unique_ptr<TKernSystemPersistenceMapper> {
            return TKernSystemDefaultMapper::Create(model);
        }));
    ObjectPersistenceMapperDescriptors().Add(std::make_unique<TKernObjectMapperClassDescriptor>(
        "<default>", TKernObjectDefaultMapper::StaticClass(),
        [](TMoldClass& metaClass, TKernSystemBDEMapper& system) -> std::unique_ptr<TKernObjectBDEMapper> {
            // Construction and Initialize are two steps; doing both here means that a mapper
            // handed out has already had its Initialize call for this class.
            auto mapper = std::make_unique<TKernObjectDefaultMapper>(metaClass, system);
            mapper->Initialize(metaClass);
            return mapper;
        }));
    ObjectIdClasses().AddObjectIdClass("<default>", TKernDefaultObjectId::StaticClass());
    // Code outside the mapping runs its SQL on the database of the default
    // object system's mapper.
    SetSystemDatabaseSource({[] { return TKernSystem::FindDefaultSystem() != nullptr; },
                             []() -> IKernDataBase* {
                                 // Looked up anew at each call instead of being captured, so the
                                 // answer follows a change of the default system.
                                 TKernSystem* system = TKernSystem::FindDefaultSystem();
                                 // The cast gives null when the system has no persistence mapper
                                 // or has one of another kind; the caller then gets a null
                                 // database, just as it does without a default system.
                                 auto* mapper = system ? dynamic_cast<TKernSystemBDEMapper*>(
                                                             system->GetPersistenceMapper())
                                                       : nullptr;
                                 return mapper ? mapper->FindDatabase() : nullptr;
                             }});
}

void StartColumnMappers() {
    TKernMemberPersistenceMapperDescriptorList& members = MemberPersistenceMapperDescriptors();
    members.AddDescriptor("Single Column", TKernSingleColumnMember::StaticClass(), nullptr);
    // Each pair names the mapper first and the member type second, the order that AddDescriptor
    // takes; ReplaceDefaultDescriptor takes them the other way round. Both halves are TClass, so a
    // swapped pair would still compile.
    const std::pair<TClass, TClass> defaults[] = {
        {TKernDbString::StaticClass(), TBAString::StaticClass()},
        {TKernDbInteger::StaticClass(), TBAInteger::StaticClass()},
        {TKernDbSmallInt::StaticClass(), TBASmallInt::StaticClass()},
        {TKernDbByte::StaticClass(), TBAByte::StaticClass()},
        {TKernDbShortInt::StaticClass(), TBAShortInt::StaticClass()},
        {TKernDbWord::StaticClass(), TBAWord::StaticClass()},
        {TKernDBFloat::StaticClass(), TBAFloat::StaticClass()},
        {TKernDbCurrency::StaticClass(), TBACurrency::StaticClass()},
        {TKernDBBlob::StaticClass(), TBABlob::StaticClass()},
        {TKernDBBlobContent::StaticClass(), TBABlobContent::StaticClass()},
        {TKernDbDateTime::StaticClass(), TBADateTime::StaticClass()},
        {TKernDbDate::StaticClass(), TBADate::StaticClass()},
        {TKernDbTime::StaticClass(), TBATime::StaticClass()},
    };
    // These entries share one name and differ by member type, so a new column type needs a pair of
    // its own in the table.
    for (const auto& [mapper, member] : defaults) members.AddDescriptor("<default>", mapper, member);
    // Value sets (booleans and every enumeration) are stored as their code.
    members.AddDescriptor(MemberTypes().DescriptorByClass(TBAInteger::StaticClass())->Name,
                          TKernDbInteger::StaticClass(), TBAValueSet::StaticClass());
    // Entered without a member type: booleans are value sets and go to the integer mapper above,
    // so this mapper is not their default.
    members.AddDescriptor("Logic", TKernDbLogic::StaticClass(), nullptr);
}

void StartMultiLanguageMapper() {
    MemberPersistenceMapperDescriptors().AddDescriptor("<default>", TKernMLStringMapper::StaticClass(),
                                                       TBAMLString::StaticClass());
}

void StartProgramMappers() {
    TKernMemberPersistenceMapperDescriptorList& members = MemberPersistenceMapperDescriptors();
    // The four replacements build on default entries made earlier, three in StartColumnMappers and
    // one in StartMultiLanguageMapper, so this function has to run after both.
    members.ReplaceDefaultDescriptor(TBABlob::StaticClass(), TxonKernDBBlob::StaticClass());
    members.ReplaceDefaultDescriptor(TBAMLString::StaticClass(), TxonKernDbMLString::StaticClass());
    members.ReplaceDefaultDescriptor(TBADateTime::StaticClass(), TxonKernDbDateTime::StaticClass());
    // Dates and date-times now share one mapper class, while TBATime keeps the TKernDbTime entry
    // of the column mappers.
    members.ReplaceDefaultDescriptor(TBADate::StaticClass(), TxonKernDbDateTime::StaticClass());
}

// These four objects are constructed during static initialization and hand each start function to
// the registry together with its start constant, so nothing in this file calls the functions
// directly.
const TKernRegistryModule g_defaultMapping(KernStartDefaultMapping, &StartDefaultMapping);
const TKernRegistryModule g_columnMappers(KernStartColumnMappers, &StartColumnMappers);
const TKernRegistryModule g_multiLanguage(KernStartMultiLanguage, &StartMultiLanguageMapper);
const TKernRegistryModule g_programMappers(KernStartProgramMappers, &StartProgramMappers);

}  // namespace

}  // namespace kalmor
