#pragma once
// The system context: while it is open every rights check passes, so that the
// program's own code (member-change reactions, the business-rule part of a
// delete check, validations) is not refused by the user's rights. The counter
// belongs to the process, not to a session object; contexts nest.
//
// The system context is the process-wide counter of glbProjekt;
// TQorSession::BeginSystemContext/EndSystemContext move it and TSystemContext (SystemContext.h)
// brackets it for a scope. Member-change reactions and the business-rule part of a delete check
// run inside it.
namespace kalmor {

class TQorSession;

// Opens the system context for its lifetime and closes it again on every
// exit, also by exception. It needs no session: the counter is the
// process's; the session form is the same scope.
class TSystemContext {
public:
    TSystemContext();
    explicit TSystemContext(TQorSession&) : TSystemContext() {}
    ~TSystemContext();
    TSystemContext(const TSystemContext&) = delete;
    TSystemContext& operator=(const TSystemContext&) = delete;
};

}  // namespace kalmor
