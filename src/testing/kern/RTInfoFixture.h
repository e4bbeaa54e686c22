#pragma once
// A run-time model built from the fixture model text "Laufzeit16.bld", with
// stand-in attribute classes registered as member types and stand-ins for
// the framework's object, link and list classes.
#include <memory>
#include <string>
#include <vector>

#include "kern/KernClassFactory.h"
#include "kern/KernElement.h"
#include "kern/KernRTInfo.h"
#include "kern/MoldModel.h"

namespace kalmor::test {

// Attribute classes of the fixture: TestText, TestZahl and TestBetrag (a
// TestZahl).
class TTestText : public TKernDirectElement {
    KERN_CLASS(TTestText, TKernDirectElement)
public:
    using TKernDirectElement::TKernDirectElement;
    void DefaultSubscribe(TKernSubscriber*, int32_t) override {}
    void GetAsList(TKernIndirectElement*) override {}
};
class TTestZahl : public TTestText {
    KERN_CLASS(TTestZahl, TTestText)
public:
    using TTestText::TTestText;
};
class TTestBetrag : public TTestZahl {
    KERN_CLASS(TTestBetrag, TTestZahl)
public:
    using TTestZahl::TTestZahl;
};

// Registers a class factory for the life of the object and puts back what
// was registered under the class's name before.
class TScopedClassFactory {
public:
    explicit TScopedClassFactory(const TKernClassFactory& factory);
    ~TScopedClassFactory();

private:
    TKernClassFactory factory_;
    TKernClassFactory previous_;
    bool hadPrevious_ = false;
};

// Class tokens named like framework classes (the stand-ins' identity).
extern const TClassInfo kFakeKernObject;
extern const TClassInfo kFakeSingleLink;
extern const TClassInfo kFakeMultiLink;
extern const TClassInfo kFakeObjectReference;
extern const TClassInfo kFakeObjectList;
extern const TClassInfo kFakeDefaultId;
extern const TClassInfo kFakeAttribute;
extern const TClassInfo kGeneratedPerson;

// Registers the fixture's member types (and "Attribute" for the attribute
// base class, which gets no type) and the "<default>" id class.
void RegisterFixtureTypes();

struct TLaufzeit {
    explicit TLaufzeit(const TKernGeneratedClassInstaller& installer = nullptr);
    TKernClassRTInfo* Class(const std::string& modelName) const;
    TKernRoleRTInfo* Role(const std::string& className, const std::string& roleName) const;

    std::vector<std::unique_ptr<TScopedClassFactory>> factories;
    std::unique_ptr<TMoldModel> model;
    std::unique_ptr<TKernSystemRTInfo> rt;
};

}  // namespace kalmor::test
