#pragma once
// The business model on an embedded Firebird database (a copy of the build's
// schema) with a session whose user is logged in; the user's rights answer through a hook that grants
// everything unless the test refuses something.
#include <functional>
#include <string>

#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/common/glbProjekt.h"
#include "business/tests/SystemSpace.h"

namespace kalmor::test {

class LinkSpace {
public:
    LinkSpace() {
        session_ = space_.Session();
        user_ = New<TProjektbearbeiter>("Projektbearbeiter");
        session_->SetLoginObject(user_);
        Refuse(nullptr);
    }
    ~LinkSpace() { SetAnsweredRights(nullptr); }
    LinkSpace(const LinkSpace&) = delete;
    LinkSpace& operator=(const LinkSpace&) = delete;

    template <class T>
    T* New(const std::string& name) {
        return space_.New<T>(name);
    }
    void Save() { space_.System()->UpdateDatabase(); }
    TKernSystem* System() const { return space_.System(); }
    IKernDataBase& Db() const { return *space_.Database(); }
    TQorSession* Session() const { return session_; }
    TProjektbearbeiter* User() const { return user_; }

    // The rights entries refuse what the predicate answers true for (right
    // kind, class, member name in upper case); everything else is granted.
    using Refusal = std::function<bool(int kind, TClass cls, const std::string& member)>;
    void Refuse(Refusal refuse) {
        SetAnsweredRights([refuse](TProjektbearbeiter*, int kind, TClass cls, TKernObject*, const std::string& member,
                                   bool) { return !(refuse && refuse(kind, cls, member)); });
    }

private:
    SystemSpace space_{AnsweredUserInstaller()};
    TQorSession* session_ = nullptr;
    TProjektbearbeiter* user_ = nullptr;
};

}  // namespace kalmor::test
