#pragma once
// Object spaces over the business model with its generated classes for the
// tests of the business layer: a transient one without database and one on an
// embedded Firebird database. Both hold a session, registered as the session
// of the process (member changes of business objects need one), and the
// language "Deutsch" (objects with a language member need the languages of
// the space).
#include <memory>
#include <string>

#include "kern/KernModel.h"
#include "kern/KernRTInfo.h"
#include "kern/MoldModel.h"

namespace kalmor {
class TKernObject;
class TKernSystem;
class TQorSession;
}  // namespace kalmor

namespace kalmor::test {

// Without database: the ids of stored classes are those of transient
// objects. An installer may put classes of the test in place of generated
// ones.
class BusinessSpace {
public:
    explicit BusinessSpace(const TKernGeneratedClassInstaller& installer = nullptr);
    ~BusinessSpace();
    BusinessSpace(const BusinessSpace&) = delete;
    BusinessSpace& operator=(const BusinessSpace&) = delete;

    TKernObject* New(const std::string& name);
    template <class T>
    T* New(const std::string& name) {
        return static_cast<T*>(New(name));
    }
    TKernSystem* System() const { return system_; }
    TQorSession* Session() const { return session_; }

private:
    TKernModel component_;
    std::unique_ptr<TMoldModel> model_;
    TKernSystem* system_ = nullptr;
    TQorSession* session_ = nullptr;
};

// On the database of the given name (an existing Firebird database file);
// generate creates the schema of the whole model first. The languages are
// made (and saved) only with generate. An installer may put classes of the
// test in place of generated ones.
class StoredBusinessSpace {
public:
    StoredBusinessSpace(const std::string& database, bool generate,
                        const TKernGeneratedClassInstaller& installer = nullptr);
    ~StoredBusinessSpace();
    StoredBusinessSpace(const StoredBusinessSpace&) = delete;
    StoredBusinessSpace& operator=(const StoredBusinessSpace&) = delete;

    TKernObject* New(const std::string& name);
    template <class T>
    T* New(const std::string& name) {
        return static_cast<T*>(New(name));
    }
    // The stored object of a database id.
    TKernObject* Load(int32_t dbId) const;
    TKernSystem* System() const { return system_; }
    TQorSession* Session() const { return session_; }

private:
    TKernModel model_;
    TKernSystem* system_ = nullptr;
    TQorSession* session_ = nullptr;
};

}  // namespace kalmor::test
