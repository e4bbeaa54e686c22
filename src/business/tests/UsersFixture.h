#pragma once
// Users, groups and right records in a business object space, in memory or
// on an embedded database of its own, with a session of the process and the
// system settings the users read.
#include <memory>
#include <string>
#include <vector>

#include "business/users/BUsers.h"
#include "business/BusinessClasses.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/SystemSpace.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"

namespace kalmor::test {

// A right record of the user: general, or on the class of the expression
// name; the right type of each kind is made once per object space.
TClassRecht* GiveRight(TAbstractUser* user, int kind, bool grant = true, const std::string& cls = "",
                       const std::string& member = "", const std::string& expression = "");
// The user holds no right record any more.
void ClearRights(TAbstractUser* user);

class UsersFixture {
public:
    // In memory, or stored on a database of its own.
    explicit UsersFixture(bool stored = false);
    ~UsersFixture();

    TKernSystem* System() const { return stored_ ? stored_->System() : memory_->System(); }
    TQorSession* Session() const { return stored_ ? stored_->Session() : memory_->Session(); }
    template <class T>
    T* New() const {
        return static_cast<T*>(TKernObject::CreateOfClass(T::StaticClass(), System()));
    }
    void Save() const { System()->UpdateDatabase(); }
    // Stored only: saves, frees the space and opens a new one on the same
    // database; the object of a database id is then what was stored.
    void Reopen() { stored_->Reopen(); }
    TKernObject* Load(int32_t dbId) const { return stored_->Load(dbId); }
    SystemSpace& Stored() const { return *stored_; }

    TProjektbearbeiter* User(const std::string& login, bool aktiv = true);
    // An active user whose general class record grants every right.
    TProjektbearbeiter* Admin(const std::string& login = "admin");
    TBenutzerGruppe* Group(const std::string& name);
    // A class record of the user or group; cls empty: a general record.
    TBenutzerRecht* ClassRight(TAbstractUser* owner, int kind, bool grant, const std::string& cls = "",
                               const std::string& member = "", const std::string& expression = "");
    TBenutzerRecht* ObjectRight(TAbstractUser* owner, int kind, bool grant, TEintrag* object);
    void Login(TProjektbearbeiter* user) const { Session()->SetLoginObject(user); }

    // System settings of the space, made when missing.
    void SetBool(const std::string& name, bool value) const;
    void SetInteger(const std::string& name, int32_t value) const;
    void SetDate(const std::string& name, TDateTime value) const;

    // The error lines logged under "busers".
    std::vector<std::string> BusersErrors;

private:
    template <class T>
    T* Setting(const std::string& name) const;

    std::unique_ptr<BusinessSpace> memory_;
    std::unique_ptr<SystemSpace> stored_;
};

}  // namespace kalmor::test
