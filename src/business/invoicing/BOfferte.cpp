// Quotes: dated today when made, their status carried over to the phases
// they cover that are not closed, rights, the project link rule, display
// text, document folder and address from the project.
#include <string>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "business/core/BusinessClassSupport.h"
#include "business/projects/BProjekte.h"
#include "business/users/BUsers.h"
#include "kern/KernMultiLink.h"
#include "platform/DateTime.h"

namespace kalmor {

using projekte::IsTrue;

namespace {

inline constexpr int32_t kStatusClosed = 2;


}  // namespace

void TOfferte::InitializeNew() {
    TUserEintrag::InitializeNew();
    DatumMember()->SetAsDate(Today());
}

// Runs for a change of any member, but only a status that is set goes on to the phases; clearing
// the status leaves them as they are.
void TOfferte::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TUserEintrag::QorMemberChanged(Session, Sender);
    if (Sender != StatusMember() || StatusMember()->IsNull()) return;
    const int32_t status = StatusMember()->GetAsInteger();
    TKernMultiLink* phasen = phasenMember();
    for (int i = 0; i < phasen->Count(); ++i) {
        auto* phase = dynamic_cast<TProjektPhase*>(phasen->GetKernObject(i));
        // The cast yields null for an object that is no phase, and a closed phase keeps the status
        // it was closed with.
        if (!phase || IsTrue(phase->AbgeschlossenMember())) continue;
        // A phase without a status counts as different. One that already has the status is not
        // written, which spares it a needless change.
        if (phase->StatusMember()->IsNull() || phase->StatusMember()->GetAsInteger() != status)
            phase->StatusMember()->SetAsInteger(status);
    }
}

void TOfferte::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                            TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    TUserEintrag::DoCheckRight(session, right, memberName, subscriber, isFinal, result);
    // A final decision of the base class stands; the rules below only apply while the matter is
    // still open.
    if (isFinal) return;
    const std::string name = text::UpperCase(memberName);
    if (right == kRightWrite && name == "PHASEN") {
        // Subscribed before the status is looked at, so the right is evaluated again when the
        // status changes, whatever it is now.
        Subscribe(StatusMember(), subscriber, RequestReevaluate);
        if (!StatusMember()->IsNull() && StatusMember()->GetAsInteger() == kStatusClosed) {
            result = true;
            isFinal = true;
            return;
        }
    }
    // These three can be read without being the project's leader. isFinal is left untouched,
    // unlike in the rule for the phases.
    if (right == kRightRead && (name == "NUMMER" || name == "DATUM" || name == "PROJEKT")) {
        result = true;
        return;
    }
    // The right decides whether the project's leader is read.
    if (UserHolds(SessionLogin(session), kRightSupervisor, subscriber, RequestResubscribe)) {
        result = true;
        return;
    }
    Subscribe(projektMember(), subscriber, RequestResubscribe);
    TProjekt* projekt = projektObject();
    // A quote without a project has no leader to ask, so the right is granted. The link was
    // subscribed above, so assigning a project later brings the check back here.
    result = projekt ? projekt->HasProjektleiterRight(session, subscriber) : true;
}

// The base class is not asked. The manager right is looked up, and subscribed to, only when the
// supervisor right is missing.
bool TOfferte::DoCheckCreate(TQorSession* session, TKernSubscriber* subscriber, bool&) {
    TProjektbearbeiter* login = SessionLogin(session);
    return UserHolds(login, kRightSupervisor, subscriber, RequestReevaluate) ||
           UserHolds(login, kRightManager, subscriber, RequestReevaluate);
}

bool TOfferte::CheckLinkMember(const std::string& membName, TKernObject* newValue, int32_t opType,
                               bool raiseException) {
    if (!TUserEintrag::CheckLinkMember(membName, newValue, opType, raiseException)) return false;
    // Only removal is refused, that is a null newValue; replacing one project by another passes
    // this check.
    if (text::UpperCase(membName) == "PROJEKT" && !newValue)
        return projekte::Refuse(this, "CheckLinkMember", raiseException, "Offerte kann nicht von Projekt entfernt werden");
    return true;
}

// A representation that xonGetStringRep can answer takes precedence. Otherwise the project
// describes itself in the same representation; without a project the part after the comma is
// empty.
std::string TOfferte::GetStringRepresentation(int32_t representation) {
    std::string text;
    if (xonGetStringRep(representation, text)) return text;
    TProjekt* projekt = projektObject();
    return Format("%s, %s", {NummerMember()->GetAsString(),
                             projekt ? projekt->GetStringRepresentation(representation) : std::string()});
}

// Must follow the same path as GetStringRepresentation, or a displayed text would go stale. The
// project link asks for a resubscription because another project means other members to listen to.
void TOfferte::SubscribeToStringRepresentation(int32_t representation, TKernSubscriber* subscriber,
                                               int32_t requestedEvent) {
    if (xonSubscribeToStringRep(subscriber, requestedEvent)) return;
    Subscribe(NummerMember(), subscriber, requestedEvent);
    Subscribe(projektMember(), subscriber, RequestResubscribe);
    if (TProjekt* projekt = projektObject()) projekt->SubscribeToStringRepresentation(representation, subscriber, requestedEvent);
}

std::string TOfferte::GetDokPfadRoot(TKernSubscriber* subscriber, int32_t requestedEvent) {
    // Subscribed even when there is no project yet, so that the folder moves from the base class's
    // root to the project's once one is assigned.
    Subscribe(projektMember(), subscriber, RequestResubscribe);
    TProjekt* projekt = projektObject();
    if (!projekt) return TUserEintrag::GetDokPfadRoot(subscriber, requestedEvent);
    Subscribe(projekt->DokPfadMember(), subscriber, requestedEvent);
    return projekt->DokPfadMember()->GetAsString();
}

TAdresseintrag* TOfferte::GetDefaultAdresse() {
    TProjekt* projekt = projektObject();
    // Null without a project, and also when the customer is missing or is no address entry.
    return projekt ? dynamic_cast<TAdresseintrag*>(projekt->KundeObject()) : nullptr;
}

int32_t TOfferte::GetClassIconIndex() { return 88; }

}  // namespace kalmor
