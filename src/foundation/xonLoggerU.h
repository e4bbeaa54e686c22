#pragma once
// The program's logging: named loggers under the root logger "kalmor" (a
// category "appmanager" logs to "kalmor.appmanager", an empty category to
// "kalmor" itself), the levels debug, info, warn, error and fatal, and the
// start-up configuration of the log file.
//
// Every entry point may be called from any thread and never fails the caller.
// Callers never pass stored secrets (passwords, keys, hash strings) in a
// message.
//
// foundation/xonLoggerU.h is the one entry to logging: LogDebug, LogInfo, LogWarn, LogError,
// LogFatal, LogException (category, message), InitLogging, SetDebugCategories. Categories are
// logger names below the root logger kalmor (kalmor.appmanager).
//
// It rests on log4cplus (Debian liblog4cplus-dev) rather than a logger of our own: the library
// already carries named loggers in a hierarchy with inherited levels, the line pattern (%d [%t] %p
// %c %x - %m%n with dates dd.mm.yy hh:nn:ss is written in its notation as %D{%d.%m.%y %H:%M:%S}
// [%T] %p %c %x - %m%n: local time, the system's thread id), file appenders, serialised appending
// from several threads and a property-file configurator for the ini key LogConfigFile; a logger of
// ours would need all of that written and tested. The library's headers stay inside
// xonLoggerU.cpp; nobody else includes them.
//
// The log file is Kalmor.log in the application-data folder (os::AppDataDir(): $XDG_DATA_HOME or
// ~/.local/share, plus the name of the program's folder), deleted at each start; Log/LogFileName
// names another file, appended to. Windows registry values (LogFileName, DebugCategories) have no
// counterpart here; the ini keys apply. A line break inside a message is \n.
//
// Before logging is set up, LogDebug writes "Kalmor: " + message to the system's debug channel
// (the system log at debug priority; os::SetDebugOutputSink redirects it in tests).
//
// Other layers add appenders without the library's headers: AddLogEventAppender (the appender
// TLogEventAppender: a callback per event) and SetDatabaseLogSetup (called by InitLogging when
// Log/SqlLogTable asks for the database log). Every event travels as an event of its own, so a
// callback may log: the event it handles reaches the appenders after it unchanged.
#include <functional>
#include <string>
#include <string_view>

#include "base/Variant.h"

namespace kalmor {

class TObject;

// Debug event. Before logging is set up (InitLogging, or a first event of a
// higher level) the text "Kalmor: " + message goes to the debug output
// channel of the system instead.
void LogDebug(std::string_view category, std::string_view message);
// Whether LogDebug on the category writes anything: before logging is set up,
// whether the debug output channel reaches anybody; then whether the
// category's logger takes debug events. Callers that build costly debug
// texts ask first.
bool IsDebugLogEnabled(std::string_view category);
void LogInfo(std::string_view category, std::string_view message);
void LogWarn(std::string_view category, std::string_view message);
void LogError(std::string_view category, std::string_view message);
void LogFatal(std::string_view category, std::string_view message);
// Error event; inside an exception handler the exception's message is
// appended after a line break.
void LogException(std::string_view category, std::string_view message);
// Debug events "<unit> finalization start" / "<unit> finalization end" to the
// category "finalization".
void LogFinalizationStart(std::string_view unitName);
void LogFinalizationEnd(std::string_view unitName);

// Logs a form event to the log viewer's forms channel. There is no log
// viewer here, so the channel never exists and nothing is logged.
void LogFormEvent(const std::string& first, const std::string& second, const TObject* object);

// Configures logging at start. Without a log configuration file (ini key
// "LogConfigFile" of section "License") the logger "kalmor" gets level info
// and one file appender with the line pattern "%d [%t] %p %c %x - %m%n" and
// dates "dd.mm.yy hh:nn:ss": the file the ini key "Log"/"LogFileName" names
// (appended to; a bare name lies in the application-data folder), else
// Kalmor.log in the application-data folder of the user (common: of all
// users), deleted first so that each start has a fresh log. A log file made
// here has mode 0600 whatever the umask. The ini key
// "Log"/"DebugCategories" sets loggers to debug. A file that cannot be opened
// leaves the program without a log file.
void InitLogging(bool common);
// Every non-empty name of the comma-separated list (full logger names such as
// "kalmor.security") gets level debug.
void SetDebugCategories(std::string_view names);

// The root logger's name: empty until logging is set up or a first info or
// warn event is logged, then "kalmor".
std::string GetLogRootName();
// The log file InitLogging opened; empty when there is none.
std::string GetLogFileName();

// One log event as an event appender receives it.
struct LogEvent {
    TDateTime Time = 0;     // local time of the event
    std::string Category;   // full logger name
    std::string Level;      // DEBUG, INFO, WARN, ERROR, FATAL
    std::string Message;
    std::string Text;       // the event formatted with the line pattern
};
using LogEventCallback = std::function<void(const LogEvent&)>;

// Adds an appender named name to the logger "kalmor" that hands every event
// to the callback (log viewers, the database converter, the database log).
// A callback may log: its events reach every appender at once, and the event
// it handles still reaches the appenders after it unchanged. Adding a name
// again replaces it.
void AddLogEventAppender(const std::string& name, LogEventCallback callback);
void RemoveLogEventAppender(const std::string& name);

// Set by the layer that owns the database log: InitLogging calls it when the
// ini key "Log"/"SqlLogTable" is not "False" (in any case), with whether
// "Log"/"ChangeLog" is set, so that it adds its appender and change-log
// listeners. Without it no database log is written.
using DatabaseLogSetup = std::function<void(bool changeLog)>;
void SetDatabaseLogSetup(DatabaseLogSetup setup);

}  // namespace kalmor
