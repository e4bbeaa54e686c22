/*
 * Queues log events and writes them to the table LOGDATA on the owning thread. InstallDatabaseLog
 * hands the logger a set-up callback; when that runs, its thread becomes the owner and an appender
 * is added that turns each event into a queue entry. Handle and Flush both end in Drain, which
 * writes the queue in order of arrival once the object system exists. Before the first row it
 * looks for the table and tries to create it if it cannot be read.
 */
#include "persistence/sysdb/xonSqlLog.h"

#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "base/ProcessValue.h"
#include "base/Text.h"
#include "foundation/xonLoggerU.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/sql/SqlUtils.h"
#include "persistence/sysdb/qorSystemDb.h"
#include "platform/SystemInfo.h"

namespace kalmor {

namespace {

// The queue and the set-up state of the database log. The queue is guarded
// by the mutex; the database is reached only on the owning thread, and only
// by one writer at a time there (an event logged while writing, for instance
// an error of the set-up, waits for the running writer).
class TSqlLogManager {
public:
    void Reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.clear();
        setupTried_ = false;
        tableReady_ = false;
        writing_ = false;
        // A default id belongs to no running thread, so nothing is written until SetOwner is
        // called again.
        owner_ = std::thread::id();
        login_.clear();
    }

    void SetOwner(std::thread::id owner) {
        std::lock_guard<std::mutex> lock(mutex_);
        owner_ = owner;
    }

    void SetLogin(const std::string& login) {
        std::lock_guard<std::mutex> lock(mutex_);
        login_ = login;
    }
    std::string Login() {
        std::lock_guard<std::mutex> lock(mutex_);
        return login_.empty() ? std::string("NONE") : login_;
    }

    size_t Pending() {
        std::lock_guard<std::mutex> lock(mutex_);
        return queue_.size();
    }

    void Handle(TSqlLogEvent event) {
        std::unique_lock<std::mutex> lock(mutex_);
        queue_.push_back(std::move(event));
        Drain(lock);
    }

    void Flush() {
        std::unique_lock<std::mutex> lock(mutex_);
        Drain(lock);
    }

private:
    void Drain(std::unique_lock<std::mutex>& lock) {
        // Events of other threads stay queued until the owner logs something or calls Flush. The
        // check of writing_ ends the nested call that comes when SetUpTable logs an error.
        if (writing_ || std::this_thread::get_id() != owner_) return;
        writing_ = true;
        try {
            if (!setupTried_) {
                // The mutex is not recursive, and an error logged by SetUpTable comes back through
                // Login and Handle on this thread; keeping the lock would deadlock.
                lock.unlock();
                bool exists = SafeSystemExists();
                if (exists) SetUpTable();
                lock.lock();
                // Set even if the table could not be created: the set-up is not repeated, and the
                // queue still empties because Write swallows failed inserts. Without an object
                // system both stay false and the next event tries again.
                if (exists) setupTried_ = tableReady_ = true;
            }
            while (tableReady_ && !queue_.empty()) {
                // Taken out before unlocking, because other threads may add to the queue during
                // the write.
                TSqlLogEvent next = std::move(queue_.front());
                queue_.pop_front();
                lock.unlock();
                Write(next);
                lock.lock();
            }
        } catch (...) {
            // The exception may have come while the mutex was free, and writing_ must be cleared
            // under it.
            if (!lock.owns_lock()) lock.lock();
        }
        writing_ = false;
    }

    // An error counts as "no object system yet", so the events go on waiting.
    static bool SafeSystemExists() {
        try {
            return SystemDatabaseExists();
        } catch (...) {
            return false;
        }
    }

    static void SetUpTable() {
        try {
            // Any error of this probe is taken as a missing table.
            ExecuteSql("SELECT 1 FROM LOGDATA");
            return;
        } catch (...) {
        }
        try {
            TSqlHelper dialect(GetSystemDatabase());
            ExecuteSql(SqlLogCreateTableStatement(dialect.GetDialect() == TSqlDialect::sdMsSql));
        } catch (const std::exception& e) {
            LogError("xonlogger", std::string("Error initializing LOGDATA Table. ") + e.what());
        } catch (...) {
            LogError("xonlogger", "Error initializing LOGDATA Table. ");
        }
    }

    static void Write(const TSqlLogEvent& event) {
        // Stays null if GetSystemQuery throws, which ReleaseSystemQuery accepts.
        IKernQuery* query = nullptr;
        try {
            query = GetSystemQuery();
            query->GetSQL() = {"INSERT INTO LOGDATA (", "LOGTIME,LOGCATEGORY,LOGLEVEL,LOGMESSAGE,COMPUTER,LOGIN)",
                               "VALUES (:logtime,:category,:level,:message,:computer,:login);"};
            query->ParamByName("logtime")->SetAsDateTime(event.LogTime);
            query->ParamByName("category")->SetAsString(event.Category);
            query->ParamByName("level")->SetAsString(event.Level);
            query->ParamByName("message")->SetAsString(event.Message);
            query->ParamByName("computer")->SetAsString(event.Computer);
            query->ParamByName("login")->SetAsString(event.Login);
            query->ExecSQL();
        } catch (...) {
            // Logging never fails the caller.
        }
        try {
            ReleaseSystemQuery(query);
        } catch (...) {
        }
    }

    std::mutex mutex_;
    std::deque<TSqlLogEvent> queue_;
    bool setupTried_ = false;
    bool tableReady_ = false;
    bool writing_ = false;
    std::thread::id owner_;
    std::string login_;
};

constinit ProcessValue<TSqlLogManager> manager{"xonSqlLog", [](TSqlLogManager& m) { m.Reset(); }};

TSqlLogManager& Manager() { return *manager; }

constinit ProcessValue<std::function<void()>> changeLogRegistration{"xonSqlLog.ChangeLogRegistration"};

// The appender "SqlLogger": every event with this computer's name and the
// login to the manager.
void AddSqlLogAppender() {
    std::string computer = text::Sub(os::ComputerName(), 0, 16);
    Manager().SetOwner(std::this_thread::get_id());
    AddLogEventAppender(kSqlLogAppenderName, [computer](const LogEvent& e) {
        TSqlLogEvent event;
        event.LogTime = e.Time;
        event.Category = e.Category;
        event.Level = e.Level;
        event.Message = e.Message;
        event.Computer = computer;
        // Fixed at the time of logging, so a later SetLogin does not change events that still
        // wait. Login locks and unlocks the mutex before Handle takes it.
        event.Login = Manager().Login();
        Manager().Handle(std::move(event));
    });
}

}  // namespace

void InstallDatabaseLog() {
    Manager();
    SetDatabaseLogSetup([](bool changeLog) {
        AddSqlLogAppender();
        if (!changeLog) return;
        if (*changeLogRegistration) (*changeLogRegistration)();
        SetDebugCategories("kalmor.change.create,kalmor.change.update,kalmor.change.delete");
    });
}

void SetChangeLogRegistration(std::function<void()> registration) { *changeLogRegistration = std::move(registration); }

void SetSqlLogLogin(const std::string& displayText) { Manager().SetLogin(displayText); }

void WritePendingSqlLogEvents() { Manager().Flush(); }

size_t PendingSqlLogEventCount() { return Manager().Pending(); }

std::string SqlLogCreateTableStatement(bool msSqlServer) {
    // In SQL Server TIMESTAMP is a row version and not a point in time, so LOGTIME is DATETIME
    // there.
    return std::string("CREATE TABLE LOGDATA (\n") +
           (msSqlServer ? "LOGTIME DATETIME NOT NULL,\n" : "LOGTIME TIMESTAMP NOT NULL,\n") +
           "LOGCATEGORY VARCHAR(50),\n"
           "LOGLEVEL VARCHAR(10),\n"
           "LOGMESSAGE VARCHAR(8000),\n"
           "COMPUTER VARCHAR(50),\n"
           "LOGIN VARCHAR(50))";
}

}  // namespace kalmor
