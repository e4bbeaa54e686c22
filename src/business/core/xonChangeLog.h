#pragma once
// The change logs: listeners of the update tracker that log every object
// each save creates, modifies or deletes, with the logged-in user and, for a
// modified object, its changed stored members.
//
// Secrets never reach a change log: a password hash, an access token's hash,
// the value of a masked setting and an accounting password (`xPasswordFibu`)
// are logged with the member's name only.
#include <string>
#include <utility>
#include <vector>

#include "business/core/UpdateDbTracker.h"
#include "kerncore/KernInterfaced.h"

namespace kalmor {

class TKernMember;
class TKernObject;

// The display text of the logged-in user of the session of the process,
// "NONE" without login.
std::string ChangeLogLoginText();

// True for a member whose value is a secret (see above).
bool IsSecretMember(TKernObject* object, TKernMember* member);

// A changed stored member (IsModifiedStoredMember) of an object: its
// expression name and display text; a secret's text is never read.
struct TChangedMember {
    std::string Name;
    std::string Text;
    bool Secret = false;
};
// The changed stored members of an object in member order.
std::vector<TChangedMember> ChangedMembers(TKernObject* object);

// The base of both listeners: answers the listener interface; saves begin
// and end silently.
class TChangeLogListener : public TKernRefCountedObject, public IUpdateDbListener {
    KERN_CLASS(TChangeLogListener, TKernRefCountedObject)
public:
    IInterface* QueryInterface(const InterfaceId& iid) override;
    void BeforeUpdate() override {}
    void AfterUpdate() override {}
};

// Logs to the program's log at debug level:
//   "change.create"  ID:<id>, CLASS:<class>, LOGIN:<login>
//   "change.delete"  ID:<id>, CLASS:<class>, LOGIN:<login>
//   "change.update"  ID:<id>, CLASS:<class>, LOGIN:<login>, CHANGES:<items>
// with the items "<member>=<first 20 characters of its text>" (a secret:
// "<member>") joined as comma text.
class TLog4DChangeLogListener : public TChangeLogListener {
    KERN_CLASS(TLog4DChangeLogListener, TChangeLogListener)
public:
    void ObjectCreated(TKernObject* object) override;
    void ObjectDeleted(TKernObject* object) override;
    void ObjectModified(TKernObject* object) override;
};

// The session of a log viewer that change logs write to.
class IChangeLogSession {
public:
    virtual ~IChangeLogSession() = default;
    virtual void LogError(const std::string& text) = 0;
    // One entry with a title and a list of named values.
    virtual void LogValueList(const std::string& title,
                              const std::vector<std::pair<std::string, std::string>>& values) = 0;
};

// Logs every reported object to a log viewer's session as a value list
// ("Class", "Id", with a login "CurrentLogin", for a modified object its
// changed members) under the title "Object created|deleted|modified: <class>,
// Id=<id>, Login=<login>". Without a session each object logs the error
// "ChangeLog Listener: log session=nil" to the root logger instead. The
// session is not owned and must outlive the listener.
class TSmartInspectChangeLogListener : public TChangeLogListener {
    KERN_CLASS(TSmartInspectChangeLogListener, TChangeLogListener)
public:
    explicit TSmartInspectChangeLogListener(IChangeLogSession* session) : session_(session) {}
    void ObjectCreated(TKernObject* object) override { Log("Object created", object, false); }
    void ObjectDeleted(TKernObject* object) override { Log("Object deleted", object, false); }
    void ObjectModified(TKernObject* object) override { Log("Object modified", object, true); }

private:
    void Log(const char* what, TKernObject* object, bool withChanges);
    IChangeLogSession* session_;
};

// Lets the database log's set-up register a new TLog4DChangeLogListener with
// the update tracker when "Log"/"ChangeLog" is set. The program calls it
// once, with InstallDatabaseLog, before InitLogging.
void InstallChangeLog();

}  // namespace kalmor
