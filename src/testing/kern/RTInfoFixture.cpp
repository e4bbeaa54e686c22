/*
 * Builds a run-time model from a model text for tests, with class tokens and small attribute
 * classes in place of the framework's own. The TLaufzeit constructor registers scoped class
 * factories first, then the fixture's member types, and then reads the model and creates the
 * run-time info from it. The scoped objects undo the class factories; the member types and the id
 * class have no such undo here.
 */
#include "testing/kern/RTInfoFixture.h"

#include "kern/KernAttributes.h"
#include "kern/KernRegistries.h"
#include "kern/MoldBLDRW.h"
#include "testing/kern/ModelFixtures.h"

namespace kalmor::test {

const TClassInfo kFakeKernObject{"TKernObject", nullptr};
const TClassInfo kFakeSingleLink{"TKernSingleLink", nullptr};
const TClassInfo kFakeMultiLink{"TKernMultiLink", nullptr};
const TClassInfo kFakeObjectReference{"TKernObjectReference", nullptr};
const TClassInfo kFakeObjectList{"TKernObjectList", nullptr};
const TClassInfo kFakeDefaultId{"TKernDefaultObjectId", nullptr};
const TClassInfo kFakeAttribute{"TKernAttribute", nullptr};
const TClassInfo kGeneratedPerson{"TPerson", nullptr};

TScopedClassFactory::TScopedClassFactory(const TKernClassFactory& factory) : factory_(factory) {
    // The lookup goes by name, so a class with the same name but another token counts as the
    // previous one. Its factory is copied before the new registration.
    if (TClass previous = FindKernClassByName(factory.Class->Name)) {
        if (const TKernClassFactory* found = FindKernClassFactory(previous)) {
            previous_ = *found;
            hadPrevious_ = true;
        }
    }
    RegisterKernClassFactory(factory);
}

TScopedClassFactory::~TScopedClassFactory() {
    UnregisterKernClassFactory(factory_.Class);
    if (hadPrevious_) RegisterKernClassFactory(previous_);
}

void RegisterFixtureTypes() {
    MemberTypes();               // the module starts run first ...
    StopKernAttributeModules();  // ... then only the fixture's types stay
    MemberTypes().AddMemberType("Attribute", &kFakeAttribute, false);
    MemberTypes().AddMemberType("TestText", TTestText::StaticClass(), true);
    MemberTypes().AddMemberType("TestZahl", TTestZahl::StaticClass(), true);
    MemberTypes().AddMemberType("TestBetrag", TTestBetrag::StaticClass(), true);
    ObjectIdClasses().AddObjectIdClass("<default>", &kFakeDefaultId);
}

TLaufzeit::TLaufzeit(const TKernGeneratedClassInstaller& installer) {
    for (TClass cls : {&kFakeKernObject, &kFakeSingleLink, &kFakeMultiLink, &kFakeObjectReference, &kFakeObjectList}) {
        TKernClassFactory factory;
        factory.Class = cls;
        factories.push_back(std::make_unique<TScopedClassFactory>(factory));
    }
    RegisterFixtureTypes();
    model = TMoldBLDRW::ReadModel(ReadModelFixture("Laufzeit16.bld"));
    // Members are destroyed in reverse order of declaration: rt goes before the model it was built
    // from, and the factories go last.
    rt = std::make_unique<TKernSystemRTInfo>(*model, installer);
}

TKernClassRTInfo* TLaufzeit::Class(const std::string& modelName) const {
    return rt->FindClassByModelName(modelName);
}

TKernRoleRTInfo* TLaufzeit::Role(const std::string& className, const std::string& roleName) const {
    TKernMemberRTInfo* member = Class(className)->FindMemberByModelName(roleName);
    // An unknown role name and a member that is no role both give null, but className must name an
    // existing class.
    return member && member->IsRole() ? static_cast<TKernRoleRTInfo*>(member) : nullptr;
}

}  // namespace kalmor::test
