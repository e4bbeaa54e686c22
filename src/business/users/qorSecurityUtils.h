#pragma once
// Two services of the rights system: the right kinds by the names that
// expressions and scripts use, and the expression evaluator in which the
// conditions of rights entries are evaluated (the logged-in user is the
// variable varLogin there).
//
// Right names (business/users/qorSecurityUtils.h): RightNameToCode maps the names of expressions
// and scripts to right kinds (compared in lower case, nothing trimmed; 0 for any other).
// GetUserRightOcl is the evaluator of the conditions of rights entries, with varLogin bound to the
// session's member Login; it is made for the session of the process and goes when that session
// object is freed (its members and its object space's types go with it), so the next call makes
// one for the next session.
#include <cstdint>
#include <string_view>

#include "ocl/KernOcl.h"

namespace kalmor {

class TQorSession;

// The right kind of a name ("admin" 6 ... "export" 24; the name is compared
// in lower case, nothing else is trimmed or changed); 0 for any other name.
int32_t RightNameToCode(std::string_view name);

// An evaluator whose variable varLogin is the member Login of a session: an
// expression follows every change of the logged-in user.
class TUserRightOcl : public TKernOcl {
    KERN_CLASS(TUserRightOcl, TKernOcl)
public:
    explicit TUserRightOcl(TQorSession* session);
    TQorSession* GetSession() const { return session_; }

private:
    TQorSession* session_;
};

// The evaluator of the process's session, made on first use and kept while
// that session lives; when the session object is freed (at the latest with
// its object space) the evaluator goes with it, and the next call makes one
// for the session of that time. Raises EKern "GetUserRightOcl: no session"
// without a session.
TUserRightOcl& GetUserRightOcl();

}  // namespace kalmor
