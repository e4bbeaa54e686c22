#pragma once
// What the tests of entries, constraints and custom fields share: a user
// logged in to the space's session, system settings and validity rules as
// objects of the space.
#include <functional>
#include <string>

#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "kern/KernSystem.h"
#include "kern/xonAttributes.h"

namespace kalmor::test {

// The rights entries of the tests: (kind, class, element or nullptr, member
// name in upper case, default result) to the answer. The space's users must
// be answered users (AnsweredUserInstaller).
using RightsAnswer = std::function<bool(int kind, TClass cls, TKernObject* element, const std::string& member,
                                        bool defaultResult)>;
inline void AnswerRights(RightsAnswer answer) {
    SetAnsweredRights([answer](TProjektbearbeiter*, int kind, TClass cls, TKernObject* element,
                               const std::string& member, bool defaultResult) {
        return answer(kind, cls, element, member, defaultResult);
    });
}

// A new user, logged in to the space's session.
inline TProjektbearbeiter* LogIn(const BusinessSpace& space) {
    auto* user = space.New<TProjektbearbeiter>("Projektbearbeiter");
    space.Session()->SetLoginObject(user);
    return user;
}

inline void SetStringSetting(TKernSystem* system, const std::string& name, const std::string& value) {
    auto* setting = static_cast<TStringProperty*>(system->CreateNewObjectByExpressionName("StringProperty"));
    setting->PropertyNameMember()->SetAsString(name);
    setting->PropertyValueMember()->SetAsString(value);
}

// A validity rule for the model class (and its subclasses).
inline TQorConstraint* AddConstraint(TKernSystem* system, const std::string& modelClass, const std::string& expression,
                                     const std::string& message) {
    auto* rule = static_cast<TQorConstraint*>(system->CreateNewObjectByExpressionName("QorConstraint"));
    rule->KlasseMember()->Add(system->GetSystemRTInfo()->FindClassByModelName(modelClass));
    rule->ExpressionMember()->SetAsString(expression);
    rule->FehlermeldungMember()->SetAsString(message);
    return rule;
}

}  // namespace kalmor::test
