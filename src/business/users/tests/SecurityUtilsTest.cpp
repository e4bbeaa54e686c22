// The right kinds by name and the evaluator of the conditions of rights
// entries, whose varLogin is the logged-in user of the session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"
#include "business/users/qorSecurityUtils.h"
#include "business/tests/ProjektSpace.h"
#include "kern/KernElement.h"
#include "kern/KernSubscription.h"
#include "kerncore/KernExceptions.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// The kinds are written as numbers instead of the constants, so changing a constant fails here;
// the numbers also stand in stored right records. Only the case is folded: a blank before or after
// the name already gives 0.
TEST(RightNames, NamesGiveTheirKindInAnyCaseAndEveryOtherTextZero) {
    const struct {
        const char* name;
        int32_t code;
    } cases[] = {
        {"admin", 6},        {"ADMIN", 6},          {"Admin", 6},         {"supervisor", 7},
        {"selftracking", 9}, {"folderlinks_user", 11}, {"trackingcontroller", 17}, {"book", 19},
        {"Book_Creditor", 21}, {"benchmarking_no_users", 22}, {"teamleader", 23}, {"export", 24},
        {"admin ", 0},       {" admin", 0},         {"", 0},              {"administrator", 0},
        {"book creditor", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(RightNameToCode(c.name), c.code) << '"' << c.name << '"';
}

TProjektbearbeiter* NewUser(const BusinessSpace& space, const std::string& loginName) {
    auto* user = static_cast<TProjektbearbeiter*>(space.New("Projektbearbeiter"));
    user->loginNameMember()->SetAsString(loginName);
    return user;
}

// The session of the process on the space, with a new user logged in.
TQorSession* NewSession(const BusinessSpace& space, const std::string& loginName) {
    auto* session = static_cast<TQorSession*>(space.New("QorSession"));
    session->SetLoginObject(NewUser(space, loginName));
    // GetUserRightOcl takes its session from glbProjekt, so without this step it would not find
    // the new one.
    glbProjekt::SetSession(session);
    return session;
}

// Gives "<empty>" when the expression yields no value, which keeps that apart from an empty
// string. The text is taken while result still exists, because result holds the value.
std::string Evaluate(TUserRightOcl& ocl, const std::string& expression, TKernElement* element,
                     TKernSubscriber* subscriber = nullptr) {
    TKernIndirectElement result;
    ocl.Evaluate(expression, element, subscriber, false, &result);
    TKernElement* value = result.GetHeldValue();
    return value ? static_cast<TKernDirectElement*>(value)->GetStringRepresentation(1) : "<empty>";
}

// The variable is bound to the session's member and not to the user it held at the start, so a
// change of login reaches both the next evaluation and the subscriber of an earlier one.
TEST(UserRightOcl, VarLoginFollowsTheLoggedInUserWithoutANewEvaluator) {
    BusinessSpace space{BusinessSpace::InMemory{}};
    TQorSession* session = NewSession(space, "anna");
    TProjektbearbeiter* anna = session->LoginObject();
    TProjektbearbeiter* bert = NewUser(space, "bert");

    TUserRightOcl& ocl = GetUserRightOcl();
    TKernPassthroughSubscriber subscriber;
    int notified = 0;
    subscriber.SetMethod([&](TObject*, int32_t, int32_t) { ++notified; });
    // Evaluated on bert and still "anna": varLogin does not depend on the element the expression
    // starts from.
    EXPECT_EQ(Evaluate(ocl, "varLogin.loginName", bert, &subscriber), "anna");
    EXPECT_EQ(Evaluate(ocl, "self.loginName = varLogin.loginName", anna), "Y");

    session->SetLoginObject(bert);
    EXPECT_GT(notified, 0);  // a subscribed condition is evaluated again
    // The session is the same, so the same evaluator must come back; a change of login is no
    // reason to make a new one.
    EXPECT_EQ(&GetUserRightOcl(), &ocl);
    EXPECT_EQ(Evaluate(ocl, "varLogin.loginName", bert), "bert");
    // The same question as before the change: self is still anna, but varLogin is now bert, so Y
    // has become N.
    EXPECT_EQ(Evaluate(ocl, "self.loginName = varLogin.loginName", anna), "N");
}

TEST(UserRightOcl, GoesWithItsSessionAndIsMadeAgainForTheNextOne) {
    // Holds only if no earlier test in this process has left a session behind.
    EXPECT_EQ(MessageOf<EKern>([] { GetUserRightOcl(); }), "GetUserRightOcl: no session");
    {
        BusinessSpace first{BusinessSpace::InMemory{}};
        TQorSession* session = NewSession(first, "anna");
        EXPECT_EQ(Evaluate(GetUserRightOcl(), "varLogin.loginName", session), "anna");
    }
    // The end of the block freed the space together with its session. The evaluator made for it
    // must not be handed out again, so the call has to fail just as it did at the start.
    EXPECT_EQ(MessageOf<EKern>([] { GetUserRightOcl(); }), "GetUserRightOcl: no session");
    // The next object space with a session of its own: its evaluator refers
    // to nothing of the freed space.
    BusinessSpace second{BusinessSpace::InMemory{}};
    TQorSession* session = NewSession(second, "bert");
    EXPECT_EQ(Evaluate(GetUserRightOcl(), "varLogin.loginName", session), "bert");
    // A second expression on the same evaluator: "bert" has 4 letters.
    EXPECT_EQ(Evaluate(GetUserRightOcl(), "varLogin.loginName.length", session), "4");
}

}  // namespace
}  // namespace kalmor::test
