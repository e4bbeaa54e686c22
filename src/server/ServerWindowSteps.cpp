/*
 * Carries out start, restart and stop for the server's window and buffers log lines for it. Start
 * turns the log on before the servers, so lines logged during the start reach the buffer. Between
 * the steps, Pump keeps jobs and timers going.
 */
#include "server/ServerWindowSteps.h"

#include <exception>

#include "app/ExceptionsGui.h"
#include "automation/rpc/SyncManager.h"
#include "base/Text.h"
#include "binding/ManualToolkit.h"
#include "foundation/xonLoggerU.h"
#include "server/NotifServer.h"
#include "server/dmWebserver.h"

namespace kalmor {

TServerWindowLog::~TServerWindowLog() {
    if (active_) RemoveLogEventAppender(kAppenderName);
}

void TServerWindowLog::SetActive(bool active) {
    // Without this check, a repeated call would add the appender a second time.
    if (active == active_) return;
    active_ = active;
    if (!active) {
        RemoveLogEventAppender(kAppenderName);
        return;
    }
    SetDebugCategories("kalmor");
    // The callback holds this object's address, so the destructor has to detach it.
    AddLogEventAppender(kAppenderName, [this](const LogEvent& event) { Queue(event.Level + " - " + event.Message); });
}

void TServerWindowLog::Queue(const std::string& text) {
    std::string line = text::Trim(text);
    std::lock_guard<std::mutex> guard(lock_);
    pending_.push_back(std::move(line));
}

std::vector<std::string> TServerWindowLog::TakePending() {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::string> lines;
    lines.swap(pending_);
    return lines;
}

TServerWindowSteps::TServerWindowSteps(TdmWebserver& web, TdmNotifServer& relay, std::vector<std::string> args,
                                       TSteppedEventLoop& loop)
    : web_(web), relay_(relay), args_(std::move(args)), loop_(loop) {}

// Takes a plain function pointer, so the lambdas cannot capture and get the object as self.
bool TServerWindowSteps::Step(void (*step)(TServerWindowSteps&)) {
    try {
        step(*this);
        return true;
    } catch (const std::exception&) {
        ApplicationErrorHandler(std::current_exception(), 0);
        return false;
    }
}

bool TServerWindowSteps::Start() {
    log_.SetActive(true);
    return Step([](TServerWindowSteps& self) {
        self.web_.StartServers();
        self.relay_.StartServer(self.args_);
    });
}

bool TServerWindowSteps::Restart() {
    return Step([](TServerWindowSteps& self) {
        self.web_.StopServers();
        self.web_.StartServers();
    });
}

void TServerWindowSteps::Close() {
    // Stops only the web host; RunServerProgram stops the relay after the window has closed.
    Step([](TServerWindowSteps& self) { self.web_.StopServers(); });
}

void TServerWindowSteps::Pump() {
    // An error of a job, a pass or a timer is logged; the server runs on.
    try {
        VclSyncManager().ProcessJobs();
        loop_.RunPending();
        const auto now = std::chrono::steady_clock::now();
        const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_);
        // Adds the whole milliseconds instead of setting last_ to now, so fractions are not lost:
        // two rounds of 16.7 ms advance by 16 and then 17. It comes before Advance, so a failing
        // timer does not make the same time count twice.
        last_ += passed;
        loop_.Advance(passed);
    } catch (const std::exception&) {
        ApplicationErrorHandler(std::current_exception(), 0);
    }
}

}  // namespace kalmor
