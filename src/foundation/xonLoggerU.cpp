#include "foundation/xonLoggerU.h"

#include <log4cplus/appender.h>
#include <log4cplus/configurator.h>
#include <log4cplus/fileappender.h>
#include <log4cplus/helpers/loglog.h>
#include <log4cplus/helpers/timehelper.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/initializer.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>
#include <log4cplus/nullappender.h>
#include <log4cplus/spi/loggingevent.h>

#include <fcntl.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <mutex>

#include "base/ProcessValue.h"
#include "base/Text.h"
#include "foundation/xonIniFile.h"
#include "platform/DateCalc.h"
#include "platform/SystemInfo.h"

namespace kalmor {

namespace {
namespace fs = std::filesystem;

// The line pattern "%d [%t] %p %c %x - %m%n" with the dates "dd.mm.yy
// hh:nn:ss" in local time, in the logging library's notation (%D is local
// time, %T the thread id of the system).
const char kLinePattern[] = "%D{%d.%m.%y %H:%M:%S} [%T] %p %c %x - %m%n";
const char kDefaultRoot[] = "kalmor";

struct State {
    std::once_flag library;
    std::mutex mutex;
    std::string rootName;
    bool hierarchy = false;
    std::string logFile;
    DatabaseLogSetup databaseLog;
};

void EnsureLibrary();

// The reset also drops every logger's configuration and appender.
constinit ProcessValue<State> state{"xonLoggerU", [](State& s) {
    EnsureLibrary();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.rootName.clear();
        s.hierarchy = false;
        s.logFile.clear();
        s.databaseLog = nullptr;
    }
    log4cplus::Logger::getDefaultHierarchy().resetConfiguration();
}};

State& GetState() { return *state; }

void EnsureLibrary() {
    std::call_once(GetState().library, [] {
        log4cplus::initialize();
        // The library's own complaints (no appender yet, a file that cannot
        // be opened) are not the program's log.
        log4cplus::helpers::LogLog::getLogLog()->setQuietMode(true);
    });
}

// The root name, set to "kalmor" first when asked; marks the hierarchy as
// existing.
std::string RootName(bool setIfUnset) {
    State& s = GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.hierarchy = true;
    if (s.rootName.empty() && setIfUnset) s.rootName = kDefaultRoot;
    return s.rootName.empty() ? std::string(kDefaultRoot) : s.rootName;
}

log4cplus::Logger CategoryLogger(std::string_view category, bool setRoot) {
    EnsureLibrary();
    std::string name = RootName(setRoot);
    if (!category.empty()) name += "." + std::string(category);
    return log4cplus::Logger::getInstance(name);
}

void Log(log4cplus::LogLevel level, std::string_view category, std::string_view message, bool setRoot) {
    try {
        log4cplus::Logger logger = CategoryLogger(category, setRoot);
        // An event of its own (not the library's per-thread one), so that an
        // appender that logs while it handles this event does not overwrite
        // it for the appenders after it.
        if (logger.isEnabledFor(level))
            logger.forcedLog(log4cplus::spi::InternalLoggingEvent(logger.getName(), level, std::string(message),
                                                                  nullptr, -1));
    } catch (...) {
        // Logging never fails the caller.
    }
}

std::unique_ptr<log4cplus::Layout> LineLayout() {
    return std::make_unique<log4cplus::PatternLayout>(kLinePattern);
}

// The appender TLogEventAppender: every event to its callback.
class TLogEventAppender : public log4cplus::Appender {
public:
    explicit TLogEventAppender(LogEventCallback callback) : callback_(std::move(callback)) {}
    ~TLogEventAppender() override { destructorImpl(); }
    void close() override { closed = true; }

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override {
        LogEvent e;
        const auto& ts = event.getTimestamp();
        e.Time = UnixToLocalDateTime(log4cplus::helpers::to_time_t(ts),
                                     static_cast<int>(log4cplus::helpers::microseconds_part(ts) / 1000));
        e.Category = event.getLoggerName();
        e.Level = log4cplus::getLogLevelManager().toString(event.getLogLevel());
        e.Message = event.getMessage();
        e.Text = formatEvent(event);
        try {
            callback_(e);
        } catch (...) {
        }
    }

private:
    LogEventCallback callback_;
};

// A log file the program makes is readable by its user only, whatever the
// process's umask: it is made here with mode 0600 before the logging library
// opens it (which would make it with 0666 less the umask). A file that is
// there already keeps its mode.
void CreatePrivateFile(const std::string& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

void AddFileAppender(log4cplus::Logger& root, const std::string& file, const char* name, bool append) {
    try {
        CreatePrivateFile(file);
        log4cplus::SharedAppenderPtr appender(
            new log4cplus::FileAppender(file, append ? std::ios_base::app : std::ios_base::trunc));
        std::error_code ec;
        if (!fs::exists(file, ec)) return;  // the library could not open it
        appender->setName(name);
        appender->setLayout(LineLayout());
        root.addAppender(appender);
        State& s = GetState();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.logFile = file;
    } catch (...) {
        // The program runs without a log file.
    }
}

// The log file from the configuration; a bare name lies in the
// application-data folder.
void ConfigureFile(log4cplus::Logger& root, bool common) {
    std::string fileName = ReadIniString("Log", "LogFileName", "");
    if (!fileName.empty()) {
        if (fileName.find('/') == std::string::npos) {
            std::string dir = os::AppDataDir();
            if (!dir.empty()) fileName = (fs::path(dir) / fileName).string();
        }
        AddFileAppender(root, fileName, "kalmorlog", true);
        return;
    }
    std::string dir = common ? os::CommonAppDataDir() : os::AppDataDir();
    if (dir.empty()) return;
    std::string file = (fs::path(dir) / (ProductName() + ".log")).string();
    std::error_code ec;
    fs::remove(file, ec);
    AddFileAppender(root, file, "kalmorStdLog", false);
}

// Whether the logging hierarchy is set up (else debug lines go to the
// system's debug output).
bool HierarchySetUp() {
    State& s = GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.hierarchy;
}
}  // namespace

void LogDebug(std::string_view category, std::string_view message) {
    const bool hierarchy = HierarchySetUp();
    if (!hierarchy) {
        os::DebugOutput("Kalmor: " + std::string(message));
        return;
    }
    Log(log4cplus::DEBUG_LOG_LEVEL, category, message, false);
}

bool IsDebugLogEnabled(std::string_view category) {
    const bool hierarchy = HierarchySetUp();
    if (!hierarchy) return os::DebugOutputOpen();
    try {
        return CategoryLogger(category, false).isEnabledFor(log4cplus::DEBUG_LOG_LEVEL);
    } catch (...) {
        return true;  // LogDebug decides
    }
}

void LogInfo(std::string_view category, std::string_view message) {
    Log(log4cplus::INFO_LOG_LEVEL, category, message, true);
}
void LogWarn(std::string_view category, std::string_view message) {
    Log(log4cplus::WARN_LOG_LEVEL, category, message, true);
}
void LogError(std::string_view category, std::string_view message) {
    Log(log4cplus::ERROR_LOG_LEVEL, category, message, false);
}
void LogFatal(std::string_view category, std::string_view message) {
    Log(log4cplus::FATAL_LOG_LEVEL, category, message, false);
}

void LogException(std::string_view category, std::string_view message) {
    std::string text(message);
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            text += "\n";
            text += e.what();
        } catch (...) {
        }
    }
    LogError(category, text);
}

void LogFinalizationStart(std::string_view unitName) {
    LogDebug("finalization", std::string(unitName) + " finalization start");
}
void LogFinalizationEnd(std::string_view unitName) {
    LogDebug("finalization", std::string(unitName) + " finalization end");
}

void LogFormEvent(const std::string&, const std::string&, const TObject*) {}

void SetDebugCategories(std::string_view names) {
    try {
        EnsureLibrary();
        size_t start = 0;
        while (start <= names.size()) {
            size_t end = names.find(',', start);
            if (end == std::string_view::npos) end = names.size();
            std::string name = text::Trim(names.substr(start, end - start));
            if (!name.empty()) log4cplus::Logger::getInstance(name).setLogLevel(log4cplus::DEBUG_LOG_LEVEL);
            start = end + 1;
        }
    } catch (...) {
    }
}

void InitLogging(bool common) {
    EnsureLibrary();
    DatabaseLogSetup databaseLog;
    {
        State& s = GetState();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.rootName = kDefaultRoot;
        s.hierarchy = true;
        s.logFile.clear();
        databaseLog = s.databaseLog;
    }
    log4cplus::Logger root = log4cplus::Logger::getInstance(kDefaultRoot);
    std::string configFile = ReadIniString("License", "LogConfigFile", "");
    if (!configFile.empty()) {
        try {
            log4cplus::PropertyConfigurator::doConfigure(configFile);
        } catch (...) {
        }
    } else {
        root.removeAllAppenders();
        root.setLogLevel(log4cplus::INFO_LOG_LEVEL);
        ConfigureFile(root, common);
        // There is no log viewer here: the appender of its channel stays,
        // silent.
        log4cplus::SharedAppenderPtr viewer(new log4cplus::NullAppender());
        viewer->setName("SmartInspect");
        root.addAppender(viewer);
        std::string debugCategories = ReadIniString("Log", "DebugCategories", "");
        if (!debugCategories.empty()) SetDebugCategories(debugCategories);
    }
    std::string sqlLog = ReadIniString("Log", "SqlLogTable", "False");
    if (text::UpperCase(sqlLog) != "FALSE" && databaseLog) {
        try {
            databaseLog(!ReadIniString("Log", "ChangeLog", "").empty());
        } catch (...) {
        }
    }
}

std::string GetLogRootName() {
    State& s = GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.rootName;
}

std::string GetLogFileName() {
    State& s = GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.logFile;
}

void AddLogEventAppender(const std::string& name, LogEventCallback callback) {
    EnsureLibrary();
    log4cplus::Logger root = log4cplus::Logger::getInstance(kDefaultRoot);
    root.removeAppender(name);
    log4cplus::SharedAppenderPtr appender(new TLogEventAppender(std::move(callback)));
    appender->setName(name);
    appender->setLayout(LineLayout());
    root.addAppender(appender);
}

void RemoveLogEventAppender(const std::string& name) {
    EnsureLibrary();
    log4cplus::Logger::getInstance(kDefaultRoot).removeAppender(name);
}

void SetDatabaseLogSetup(DatabaseLogSetup setup) {
    State& s = GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.databaseLog = std::move(setup);
}

}  // namespace kalmor
