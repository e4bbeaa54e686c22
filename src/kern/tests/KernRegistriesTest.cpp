// The mapper, member type and id class registries: names without regard to
// case, the default mapper of the nearest registered ancestor, the
// program's overrides, removal errors and module starts across resets.
#include <gtest/gtest.h>

#include "base/ProcessState.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernAttributes.h"
#include "kern/KernRegistries.h"

namespace kalmor {
namespace {

// Class tokens standing for the member and mapper classes.
const TClassInfo kBusinessElement{"TKernBusinessElement", nullptr};
// The second field is the address of the parent token, so a parent stands above its children. An
// ancestor search climbs these links: kXonString leads to kString, kAttribute, kMember and
// kBusinessElement.
const TClassInfo kMember{"TKernMember", &kBusinessElement};
const TClassInfo kLink{"TKernLink", &kMember};
const TClassInfo kObjectReference{"TKernObjectReference", &kLink};
const TClassInfo kAttribute{"TKernAttribute", &kMember};
const TClassInfo kString{"TBAString", &kAttribute};
const TClassInfo kXonString{"TxonString", &kString};
const TClassInfo kInteger{"TBAInteger", &kAttribute};
const TClassInfo kValueSet{"TBAValueSet", &kAttribute};
const TClassInfo kBoolean{"TBABoolean", &kValueSet};
const TClassInfo kDateTime{"TBADateTime", &kAttribute};
const TClassInfo kDate{"TBADate", &kDateTime};
// The mapper tokens have no parent, so a Date mapper is unrelated to the DateTime one and the
// tests tell them apart by address alone.
const TClassInfo kDbString{"TKernDbString", nullptr};
const TClassInfo kDbInteger{"TKernDbInteger", nullptr};
const TClassInfo kDbDateTime{"TKernDbDateTime", nullptr};
const TClassInfo kDbDate{"TKernDbDate", nullptr};
const TClassInfo kXonDbDateTime{"TxonKernDbDateTime", nullptr};

// Gives a test a known start: eight member types and five mapper registrations. Stopping the
// modules before the first MemberTypes() call would not do, since that call is what runs their
// starts and fills the lists.
void RegisterTypesAndMappers() {
    MemberTypes();               // the module starts run first ...
    StopKernAttributeModules();  // ... then the registries hold only this test's entries
    TKernMemberTypeList& types = MemberTypes();
    // Types go in before mappers because a "<default>" mapper takes its name from the member type
    // of its class. The last argument becomes Instantiable.
    types.AddMemberType("Attribute", &kAttribute, false);
    types.AddMemberType("String", &kString, true);
    types.AddMemberType("Integer", &kInteger, true);
    types.AddMemberType("ValueSet", &kValueSet, false);
    types.AddMemberType("Boolean", &kBoolean, true);
    types.AddMemberType("DateTime", &kDateTime, true);
    types.AddMemberType("Date", &kDate, true);
    types.AddMemberType("XonString", &kXonString, true);
    TKernMemberPersistenceMapperDescriptorList& mappers = MemberPersistenceMapperDescriptors();
    mappers.AddDescriptor("<default>", &kDbString, &kString);
    mappers.AddDescriptor("<default>", &kDbInteger, &kInteger);
    mappers.AddDescriptor("<default>", &kDbDateTime, &kDateTime);
    mappers.AddDescriptor("<default>", &kDbDate, &kDate);
    // An explicit name is kept as given, so value sets share the Integer mapper. kBoolean gets no
    // entry of its own and reaches this one through its parent.
    mappers.AddDescriptor("Integer", &kDbInteger, &kValueSet);
}

TEST(KernRegistries, MemberTypesAreFoundByNameWithoutCaseAndByExactClass) {
    RegisterTypesAndMappers();
    TKernMemberTypeList& types = MemberTypes();
    ASSERT_NE(types.DescriptorByName("integer"), nullptr);
    EXPECT_EQ(types.DescriptorByName("integer")->Name, "Integer");
    EXPECT_EQ(types.DescriptorByClass(&kXonString)->Name, "XonString");
    // The lookup by class does not climb or descend: kMember is an ancestor of all eight
    // registered types but is not registered itself, so the result is null.
    EXPECT_EQ(types.DescriptorByClass(&kMember), nullptr);
    EXPECT_FALSE(types.DescriptorByName("ValueSet")->Instantiable);
    // Asserted rather than expected, because index 7 below is valid only with eight entries.
    // Positions follow the order of registration.
    ASSERT_EQ(types.Count(), 8);
    EXPECT_EQ(types.GetDescriptor(0)->Name, "Attribute");
    EXPECT_EQ(types.GetDescriptor(7)->Name, "XonString");
    types.RemoveMemberType("xonstring");
    EXPECT_EQ(types.DescriptorByName("XonString"), nullptr);
}

TEST(KernRegistries, DefaultMappersComeFromTheNearestRegisteredAncestor) {
    RegisterTypesAndMappers();
    TKernMemberPersistenceMapperDescriptorList& mappers = MemberPersistenceMapperDescriptors();
    struct Case {
        TClass memberClass;
        TClass mapper;
        const char* name;
    };
    const Case cases[] = {
        {&kString, &kDbString, "String"},       // "<default>" took the type's name
        {&kXonString, &kDbString, "String"},    // through TBAString
        {&kBoolean, &kDbInteger, "Integer"},    // through TBAValueSet
        {&kDate, &kDbDate, "Date"},
    };
    // The search stops at the first class with a default: kDate finds its own mapper and never
    // reaches that of kDateTime, while kXonString has none and goes one step up.
    for (const Case& c : cases) {
        TKernMemberPersistenceMapperDescriptor* d = mappers.DefaultDescriptorForMemberClass(c.memberClass);
        EXPECT_EQ(d->MapperClass, c.mapper) << c.memberClass->Name;
        EXPECT_EQ(d->Name, c.name) << c.memberClass->Name;
    }
    // No class from kObjectReference up through kLink and kMember has a default, so the search
    // runs out. The message names the class asked for, not the last ancestor tried.
    try {
        mappers.DefaultDescriptorForMemberClass(&kObjectReference);
        FAIL() << "no error";
    } catch (const EKern& e) {
        EXPECT_STREQ(e.what(), "No default mapper registered for TKernObjectReference");
    }
    // kLink has no registered member type, so there is no name for "<default>" to take.
    EXPECT_THROW(mappers.AddDescriptor("<default>", &kDbString, &kLink), EKernInternal);
}

TEST(KernRegistries, TheProgramsMapperReplacesTheDefaultOfItsClass) {
    RegisterTypesAndMappers();
    TKernMemberPersistenceMapperDescriptorList& mappers = MemberPersistenceMapperDescriptors();
    const int32_t before = mappers.Count();
    // Date needs its own replacement: it has its own default, so replacing only that of DateTime
    // would leave kDbDate in use for it.
    mappers.ReplaceDefaultDescriptor(&kDate, &kXonDbDateTime);
    mappers.ReplaceDefaultDescriptor(&kDateTime, &kXonDbDateTime);
    // A replacement takes over the existing entry, so the count stays and the name "date" still
    // leads to it. kDbDate had no other entry and is no longer found.
    EXPECT_EQ(mappers.Count(), before);
    EXPECT_EQ(mappers.DefaultDescriptorForMemberClass(&kDate)->MapperClass, &kXonDbDateTime);
    EXPECT_EQ(mappers.DescriptorByName("date")->MapperClass, &kXonDbDateTime);
    EXPECT_EQ(mappers.DescriptorByMapperClass(&kDbDate), nullptr);
    EXPECT_EQ(mappers.DescriptorByMapperClass(&kDbString)->Name, "String");
}

TEST(KernRegistries, RemovingAMissingNameIsAnInternalError) {
    // The descriptor holds the address of this local token, so it has to be removed before the
    // test returns.
    const TClassInfo mapper{"TKernSystemDefaultMapper", nullptr};
    // In this list "<default>" stays an ordinary name, found again without regard to case.
    SystemPersistenceMapperDescriptors().Add(std::make_unique<TKernSystemPersistenceMapperDescriptor>("<default>", &mapper));
    EXPECT_EQ(SystemPersistenceMapperDescriptors().DescriptorByName("<DEFAULT>")->MapperClass, &mapper);
    SystemPersistenceMapperDescriptors().RemoveDescriptor("<default>");
    EXPECT_EQ(SystemPersistenceMapperDescriptors().DescriptorByName("<default>"), nullptr);

    struct Case {
        std::function<void()> remove;
        const char* message;
    };
    const Case cases[] = {
        {[] { SystemPersistenceMapperDescriptors().RemoveDescriptor("X"); },
         "Trying to remove TKernSystemPersistenceMapperDescriptor descriptor X not in list"},
        {[] { ObjectPersistenceMapperDescriptors().RemoveDescriptor("X"); },
         "Trying to remove TKernObjectPersistenceMapperDescriptor descriptor X not in list"},
        {[] { MemberPersistenceMapperDescriptors().RemoveDescriptor("X"); },
         "Trying to remove TKernMemberPersistenceMapperDescriptor X not in list"},
    };
    // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave the test at
    // the first one.
    for (const Case& c : cases) {
        try {
            c.remove();
            ADD_FAILURE() << "no error";
        } catch (const EKernInternal& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

int gModuleStarts = 0;
const TClassInfo kModuleIdClass{"TModuleTestId", nullptr};
// Constructing this object at namespace scope only hands over the start function; it runs when a
// registry is first used. The counter shows how often that happens.
const TKernRegistryModule kTestModule(KernStartDefaultMapping, [] {
    ++gModuleStarts;
    ObjectIdClasses().AddObjectIdClass("<module-test>", &kModuleIdClass);
});

TEST(KernRegistries, ModuleStartsRunOnFirstUseAndAgainAfterAReset) {
    EXPECT_FALSE(ObjectIdClassesAssigned());
    // Earlier tests may have run the starts already, so the counts are compared with this value
    // and not with zero.
    const int startsBefore = gModuleStarts;
    EXPECT_NE(ObjectIdClasses().DescriptorByName("<transient>"), nullptr);
    EXPECT_EQ(ObjectIdClasses().DescriptorByName("<Module-Test>")->IdClass, &kModuleIdClass);
    EXPECT_EQ(gModuleStarts, startsBefore + 1);
    ObjectIdClasses().RemoveObjectIdClass("<module-test>");
    // Using a second registry does not run the starts again: one run serves all of them until the
    // next reset.
    MemberTypes();
    EXPECT_EQ(gModuleStarts, startsBefore + 1);  // once per reset

    // The reset drops the id class registry, and the next use builds it anew. The entry removed
    // above is back because the start function added it again, which makes two runs since
    // startsBefore.
    ResetProcessState();
    EXPECT_FALSE(ObjectIdClassesAssigned());
    EXPECT_NE(ObjectIdClasses().DescriptorByName("<module-test>"), nullptr);
    EXPECT_EQ(gModuleStarts, startsBefore + 2);
}

}  // namespace
}  // namespace kalmor
