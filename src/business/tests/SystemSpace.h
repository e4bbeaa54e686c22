#pragma once
// A business space (the session of the process included) on an embedded
// Firebird database of its own that holds the schema of the whole model (a
// copy of the schema of the build, see BusinessStoredSpace.h).
//
// Their database tests use tests/SystemSpace.h: a business space with a connection of its own on a
// fresh copy of the schema of the build (BusinessDatabase of tests/BusinessStoredSpace.h);
// ReopenWith saves, opens the space anew with the same login and hands back the loaded objects.
// tests/LinkSpace.h (links, folders, containers) is one with a logged-in user whose rights answer
// through a hook.
#include <memory>
#include <string>
#include <vector>

#include "base/Variant.h"
#include "business/BusinessClasses.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/BusinessStoredSpace.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"

namespace kalmor {
class IKernDataBase;
}

namespace kalmor::test {

class SystemSpace {
public:
    // An installer may put classes of the test in place of generated ones.
    explicit SystemSpace(const TKernGeneratedClassInstaller& installer = nullptr);
    // A space on an existing database (left in place afterwards).
    explicit SystemSpace(const std::string& existingFile);
    // A space whose engine records every statement it runs
    // (fbtest::RecordedStatements).
    struct RecordingStatements {};
    explicit SystemSpace(RecordingStatements);
    ~SystemSpace();
    SystemSpace(const SystemSpace&) = delete;
    SystemSpace& operator=(const SystemSpace&) = delete;

    TKernSystem* System() const { return space_->System(); }
    TQorSession* Session() const { return space_->Session(); }
    // The database file and the connection the space's mapper uses.
    const std::string& File() const { return file_; }
    IKernDataBase* Database() const { return db_; }

    template <class T>
    T* New() const {
        return static_cast<T*>(TKernObject::CreateOfClass(T::StaticClass(), System()));
    }
    // A new object of the class with the expression name, as a user makes it.
    template <class T>
    T* New(const std::string& name) const {
        return space_->New<T>(name);
    }
    // A new setting of the class with the name.
    template <class T>
    T* Setting(const std::string& name) const {
        T* p = New<T>();
        p->PropertyNameMember()->SetAsString(name);
        return p;
    }
    void Save() const { System()->UpdateDatabase(); }
    // Saves, frees the space and opens a new one on the same database: what
    // is found afterwards was stored.
    void Reopen();
    // Reopen that logs the same user in again and hands back the loaded
    // objects in place of the given ones.
    template <class... T>
    void ReopenWith(T*&... objects) {
        Save();  // the ids are given by the save
        const std::vector<int32_t> ids = {IdOf(objects)...};
        ReopenKeepingLogin();
        size_t i = 0;
        ((objects = Load<T>(ids[i++])), ...);
    }
    template <class T>
    void ReopenWith(std::vector<T*>& objects) {
        Save();
        std::vector<int32_t> ids;
        for (T* object : objects) ids.push_back(IdOf(object));
        ReopenKeepingLogin();
        for (size_t i = 0; i < ids.size(); ++i) objects[i] = Load<T>(ids[i]);
    }
    // The database id of a saved object.
    static int32_t IdOf(TKernObject* object) { return KernDbValueOf(object->GetId()); }
    // The stored object of a database id.
    TKernObject* Load(int32_t dbId) const { return space_->Load(dbId); }
    template <class T>
    T* Load(int32_t dbId) const {
        return static_cast<T*>(Load(dbId));
    }
    // The first value of the first row of a select on the space's database.
    Variant Scalar(const std::string& select) const;

private:
    // Reopen with the logged-in user (saved) logged in again.
    void ReopenKeepingLogin();
    void Open();
    void Close();

    std::unique_ptr<BusinessDatabase> database_;
    TKernGeneratedClassInstaller installer_;
    std::string file_;
    IKernDataBase* db_ = nullptr;
    std::unique_ptr<BusinessSpace> space_;
};

}  // namespace kalmor::test
