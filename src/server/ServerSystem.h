#pragma once
// The server's object space (IServerSystem of dmWebserver.h): the database
// of a section of Kalmor.ini, opened the way the desktop program's start-up
// opens it (dbsetup/DatabaseOpen.h) but without a login, and the object
// space of the business model on it with a new session that no user has
// logged in to yet.
//
// Activate: the section's values, the program's section and instance name;
// the connection ("Data Source=" before the database name when the section
// has "ADOConnection"); the version check ("Datenbankversion (%s) stimmt
// nicht mit Programmversion (%s) überein. ..."); the object space as the
// program's, the session objects and a new session; [WebserverXml]
// "ShortDate Format" as the process's short date format (and its
// separator); with an event loop the notification client and the timer of
// the event scripts; event scripts enabled, their errors logged. A failed
// activation leaves nothing open.
//
// Deactivate: saves the pending changes, stops the notification client and
// the event scripts, closes the object space (the session goes with it, it
// was never stored) and the connection. When the save fails the space stays
// open and the error is raised, so nothing is lost.
//
// The object space's event scripts run as Python scripts (the business
// classes' event-script service and the script runner are installed with it).
//
// Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "server/dmWebserver.h"

namespace kalmor {

class IEventLoop;
class TKernSystemHandle;
class TdmModel;

class TServerKernSystem : public IServerSystem {
public:
    // loop: may be null (then no notification client and no script timer).
    explicit TServerKernSystem(IEventLoop* loop = nullptr);
    ~TServerKernSystem() override;
    TServerKernSystem(const TServerKernSystem&) = delete;
    TServerKernSystem& operator=(const TServerKernSystem&) = delete;

    bool IsActive() const override;
    void Activate(const std::string& dbSection) override;
    void Deactivate() override;

    TKernSystemHandle& Handle() { return *handle_; }

private:
    void Close();

    IEventLoop* loop_;
    std::unique_ptr<TdmModel> model_;
    std::unique_ptr<TKernSystemHandle> handle_;
    std::shared_ptr<void> connection_;
    bool notif_ = false;
};

// The date separator of a short date format: the character after its
// leading run of "d" and "m" ("dd.mm.yyyy" gives "."); empty when none.
std::string DateSeparatorOf(const std::string& shortDateFormat);

}  // namespace kalmor
