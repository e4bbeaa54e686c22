#pragma once
// The database log: log events of the logger "kalmor" written into the
// table LOGDATA of the object space's database (LOGTIME, LOGCATEGORY,
// LOGLEVEL, LOGMESSAGE, COMPUTER, LOGIN). It is switched on by the ini key
// "Log"/"SqlLogTable" (anything but "False" in any case) when logging is set
// up.
//
// Events may be logged from any thread. They are written in the order they
// were logged, on the thread that set logging up (the thread of the object
// space): an event of another thread waits in the queue until that thread
// logs or calls WritePendingSqlLogEvents. Events logged before the object
// system exists wait too; the first event after it exists sets the table up
// ("SELECT 1 FROM LOGDATA", else creating it) and writes them all. Writing
// never fails the caller: errors are swallowed.
//
// The database log (persistence/sysdb/xonSqlLog.h) is the lowest place that can reach the object
// space's database, so it lives here and reaches foundation's logging only through
// SetDatabaseLogSetup: the program calls InstallDatabaseLog before InitLogging, which adds the
// appender "SqlLogger" when "Log"/"SqlLogTable" is not "False". Events go into one queue (a mutex
// guards it; any thread may log) and are written, in queue order, only on the thread that set
// logging up and only once the object system exists; the first write sets up LOGDATA ("SELECT 1
// FROM LOGDATA", else the creation statement of the connection's dialect). A failed set-up is
// logged once to "xonlogger"; write errors are swallowed. Events of other threads wait for the
// owning thread's next event or WritePendingSqlLogEvents. The session reports its login text with
// SetSqlLogLogin ("NONE" without login).
#include <cstddef>
#include <functional>
#include <string>

#include "base/Variant.h"

namespace kalmor {

// One event waiting to be written.
struct TSqlLogEvent {
    TDateTime LogTime = 0;
    std::string Category;  // full logger name
    std::string Level;     // level name
    std::string Message;
    std::string Computer;
    std::string Login;
};

// The appender's name.
inline constexpr char kSqlLogAppenderName[] = "SqlLogger";

// Lets InitLogging add the appender "SqlLogger" to the logger "kalmor" when
// the switch asks for it (SetDatabaseLogSetup); with "Log"/"ChangeLog" set it
// also sets the change categories (kalmor.change.create, .update, .delete) to
// debug. The program calls it once before InitLogging.
void InstallDatabaseLog();

// Registers a change-log listener with the update tracker, which lives in
// the business layer; the set-up above calls it when "Log"/"ChangeLog" is
// set. None: no listener.
void SetChangeLogRegistration(std::function<void()> registration);

// The display text of the logged-in user that events carry; empty (no
// login) is written as "NONE". The session sets it at login and logout.
void SetSqlLogLogin(const std::string& displayText);

// Writes the waiting events now; only on the thread that set logging up, and
// only once the table is set up (else nothing happens).
void WritePendingSqlLogEvents();
// How many events wait (diagnostics and tests).
size_t PendingSqlLogEventCount();

// The table's creation statement for a Microsoft SQL Server database or any
// other (Firebird) one.
std::string SqlLogCreateTableStatement(bool msSqlServer);

}  // namespace kalmor
