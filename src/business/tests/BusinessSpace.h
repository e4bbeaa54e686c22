#pragma once
// An object space over the business model with its generated classes, for
// the tests of the business layer: on an embedded Firebird database or in
// memory. It holds a session, registered as the session of the process
// (member changes of business objects need one), and, when it is new, the
// language "Deutsch" (objects with a language member need the languages of
// the space). It is the default system until it is freed.
//
// The tests of the layer run the model on an embedded Firebird database: the schema of the whole
// model is generated and an object of every stored class is saved and loaded.
#include <memory>
#include <string>

#include "kern/KernRTInfo.h"

namespace kalmor {
class TKernObject;
class TKernSystem;
class TQorSession;
}  // namespace kalmor

namespace kalmor::test {

class BusinessSpace {
public:
    // On the database of the given name (an existing Firebird database file);
    // generate creates the schema of the whole model first and saves the
    // languages. An installer may put classes of the test in place of
    // generated ones.
    BusinessSpace(const std::string& database, bool generate, const TKernGeneratedClassInstaller& installer = nullptr);
    // Without a database: nothing is stored, and the ids of stored classes
    // are those of transient objects.
    struct InMemory {};
    explicit BusinessSpace(InMemory, const TKernGeneratedClassInstaller& installer = nullptr);
    BusinessSpace() : BusinessSpace(InMemory{}) {}
    explicit BusinessSpace(const TKernGeneratedClassInstaller& installer) : BusinessSpace(InMemory{}, installer) {}
    ~BusinessSpace();
    BusinessSpace(const BusinessSpace&) = delete;
    BusinessSpace& operator=(const BusinessSpace&) = delete;

    TKernObject* New(const std::string& name) const;
    template <class T>
    T* New(const std::string& name) const {
        return static_cast<T*>(New(name));
    }
    // The stored object of a database id.
    TKernObject* Load(int32_t dbId) const;
    TKernSystem* System() const { return system_; }
    TQorSession* Session() const { return session_; }

private:
    void Activate(TKernSystem* system);

    TKernSystem* system_ = nullptr;
    TQorSession* session_ = nullptr;
};

}  // namespace kalmor::test
