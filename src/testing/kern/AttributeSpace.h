#pragma once
// A small object space for the attribute-type tests: a model with one class
// holding an attribute of every value type, language objects and a few
// classes for type lists; the fixed Swiss German locale setting.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/base/Messages.h"
#include "testing/kern/ObjectSpaceFixture.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"

namespace kalmor::test {

extern const char* const kAttributeModel;

class AttributeSpace : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the object space over the model (persistent on the object-space
    // tests' fake database, or transient) and makes it the default one.
    void Open(const char* modelText = kAttributeModel, bool persistent = true);
    TKernSystem* System() const { return space_->System(); }
    TKernObject* New(const std::string& className) { return space_->New(className); }
    template <class T>
    T* Member(TKernObject* object, const std::string& name) {
        auto* m = dynamic_cast<T*>(object->MemberByName(name));
        EXPECT_NE(m, nullptr) << name;
        return m;
    }
    // A free-standing attribute, freed at the end of the test.
    template <class T>
    T* Free() {
        T* a = TKernAttribute::CreateFreeStanding<T>(nullptr);
        owned_.push_back(a);
        return a;
    }
    // Adds a "Language" object.
    void AddLanguage(int code, const std::string& name);

private:
    std::unique_ptr<ObjectSpace> space_;
    std::vector<TKernAttribute*> owned_;
};

// An object space over the attribute model with one new "Werte" object.
class WerteSpace : public AttributeSpace {
protected:
    void SetUp() override {
        AttributeSpace::SetUp();
        Open();
        werte = New("Werte");
    }
    TKernObject* werte = nullptr;
};

// Counts the value-changed events of an element.
class EventCounter : public TKernSubscriber {
public:
    void Receive(TObject*, int32_t sentEvent, int32_t) override {
        if (sentEvent == EventValueChanged) ++count;
    }
    int count = 0;
};

}  // namespace kalmor::test
