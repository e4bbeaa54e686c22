#pragma once
// Users, groups and right records in a business object space on an embedded
// database, with a session of the process and the settings the users read.
#include <map>
#include <memory>
#include <string>

#include "kern/KernSystem.h"
#include "business/tests/ProjektSpace.h"
#include "business/BUsers.h"
#include "business/BusinessClasses.h"
#include "foundation/xonLoggerU.h"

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

    BusinessSpace& Space() { return *space_; }
    template <class T>
    T* New() const {
        return static_cast<T*>(TKernObject::CreateOfClass(T::StaticClass(), space_->System()));
    }
    void Save() const { space_->System()->UpdateDatabase(); }
    TQorSession* Session() const { return session_; }

    TProjektbearbeiter* User(const std::string& login, bool aktiv = true);
    TBenutzerGruppe* Group(const std::string& name);
    // A class record of the user or group; cls empty: a general record.
    TBenutzerRecht* ClassRight(TAbstractUser* owner, int kind, bool grant, const std::string& cls = "",
                               const std::string& member = "", const std::string& expression = "");
    TBenutzerRecht* ObjectRight(TAbstractUser* owner, int kind, bool grant, TEintrag* object);
    void Login(TProjektbearbeiter* user) { session_->SetLoginObject(user); }

    // Settings by name: booleans, integers and dates in one table.
    std::map<std::string, double> Settings;
    // The error lines logged under "busers".
    std::vector<std::string> BusersErrors;

private:
    std::unique_ptr<BusinessSpace> space_;
    TQorSession* session_ = nullptr;
};

}  // namespace kalmor::test
