/*
 * Turns the objects a save creates, deletes or modifies into log text: one debug line in the
 * program's log, or a value list in a log viewer's session. Both listeners share the helpers for
 * id and login, and both take changed members from ChangedMembers, which asks IsSecretMember
 * before it reads a value. The rule for secrets therefore sits in one place, and a new listener
 * keeps it by using ChangedMembers too. InstallChangeLog only hands over a callback; the listener
 * is created when that callback runs.
 */
#include "business/core/xonChangeLog.h"

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernStrings.h"
#include "persistence/sysdb/xonSqlLog.h"

namespace kalmor {

namespace {

std::string IdText(TKernObject* object) {
    // An object without an id gives an empty text, so its entry is still logged.
    TKernObjectId* id = object->GetId();
    return id ? id->AsString() : std::string();
}

// What a change log says about an object: "ID:%s, CLASS:%s, LOGIN:%s".
std::string ObjectText(TKernObject* object) {
    return Format("ID:%s, CLASS:%s, LOGIN:%s", {IdText(object), object->ClassName(), ChangeLogLoginText()});
}

}  // namespace

std::string ChangeLogLoginText() {
    TQorSession* session = glbProjekt::Session();
    TProjektbearbeiter* login = SessionLogin(session);
    return login ? login->GetStringRepresentation(1) : std::string("NONE");
}

bool IsSecretMember(TKernObject* object, TKernMember* member) {
    // The accounting passwords of project types and projects, whatever form
    // they are stored in.
    if (text::SameText(member->GetKernMemberRTInfo()->GetExpressionName(), "xPasswordFibu")) return true;
    // For users, access tokens and string properties the test compares member pointers, so the
    // answer does not depend on how a member is named.
    if (object->InheritsFrom(TProjektbearbeiter::StaticClass()))
        return member == static_cast<TProjektbearbeiter*>(object)->passwdMember();
    if (object->InheritsFrom(TAuthToken::StaticClass()))
        return member == static_cast<TAuthToken*>(object)->HashMember();
    if (object->InheritsFrom(TStringProperty::StaticClass())) {
        auto* property = static_cast<TStringProperty*>(object);
        if (member != property->PropertyValueMember()) return false;
        // A value that was masked before this change is a secret too.
        TBABoolean* masked = property->MaskedMember();
        return masked->GetAsBoolean() || masked->GetPersistenceState() == bpsModified;
    }
    return false;
}

std::vector<TChangedMember> ChangedMembers(TKernObject* object) {
    std::vector<TChangedMember> changes;
    for (int i = 0; i < object->GetKernMemberCount(); ++i) {
        TKernMember* member = object->InternalMember(i);
        // An empty member slot is skipped just like an unchanged member.
        if (!member || !IsModifiedStoredMember(member)) continue;
        TChangedMember change;
        change.Name = member->GetKernMemberRTInfo()->GetExpressionName();
        change.Secret = IsSecretMember(object, member);
        // Text stays empty for a secret. A caller that writes Text without testing Secret, as
        // TSmartInspectChangeLogListener::Log does, therefore still shows the name alone.
        if (!change.Secret) change.Text = member->GetStringRepresentation(1);
        changes.push_back(std::move(change));
    }
    return changes;
}

IInterface* TChangeLogListener::QueryInterface(const InterfaceId& iid) {
    if (iid == IID_IUpdateDbListener) return static_cast<IUpdateDbListener*>(this);
    return TKernRefCountedObject::QueryInterface(iid);
}

void TLog4DChangeLogListener::ObjectCreated(TKernObject* object) { LogDebug("change.create", ObjectText(object)); }

void TLog4DChangeLogListener::ObjectDeleted(TKernObject* object) { LogDebug("change.delete", ObjectText(object)); }

void TLog4DChangeLogListener::ObjectModified(TKernObject* object) {
    std::vector<std::string> items;
    // The cut applies to the value and not to the name: a text of 50 characters logs its first 20
    // after the equals sign. A secret gets no equals sign at all.
    for (const TChangedMember& change : ChangedMembers(object))
        items.push_back(change.Secret ? change.Name : change.Name + "=" + text::Sub(change.Text, 0, 20));
    LogDebug("change.update", ObjectText(object) + ", CHANGES:" + KernCommaText(items));
}

void TSmartInspectChangeLogListener::Log(const char* what, TKernObject* object, bool withChanges) {
    // The session is tested first because the error about a missing object is itself written to
    // the session.
    if (!session_) {
        LogError("", "ChangeLog Listener: log session=nil");
        return;
    }
    if (!object) {
        session_->LogError("ChangeLog Listener: object=nil");
        return;
    }
    const std::string className = object->GetKernClassRTInfo()->GetExpressionName();
    const std::string login = ChangeLogLoginText();
    std::vector<std::pair<std::string, std::string>> values = {{"Class", className}, {"Id", IdText(object)}};
    TQorSession* session = glbProjekt::Session();
    if (session && session->LoginObject()) values.emplace_back("CurrentLogin", login);
    if (withChanges)
        for (const TChangedMember& change : ChangedMembers(object)) values.emplace_back(change.Name, change.Text);
    session_->LogValueList(Format("%s: %s, Id=%s, Login=%s", {what, className, IdText(object), login}), values);
}

void InstallChangeLog() {
    SetChangeLogRegistration(
        [] { GetUpdateDbTracker().AddListener(InterfacePtr<IUpdateDbListener>(new TLog4DChangeLogListener)); });
}

}  // namespace kalmor
