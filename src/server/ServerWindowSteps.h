#pragma once
// What the server's window (window mode, NOSERVICE) does, without a widget
// library: the window of server/window/ServerMainWindow.h shows it.
//
// TServerWindowLog collects the log lines for the window's log view: while
// active it sets the root logger "kalmor" to debug and its appender
// "kalmorserver" queues each event as "LEVEL - message" trimmed of blanks
// and line breaks, from any thread, under its own lock; the window takes
// the pending lines on its timer (every second) on the main thread.
// Inactive, it detaches the appender: no new lines, the queued ones stay
// to be taken. Freeing it detaches the appender.
//
// TServerWindowSteps runs the window's steps on the main thread: the start
// (once, right after the window shows): the log on, the web and XML host,
// then the relay; "Restart": the host stopped and started again (the relay
// runs on); closing the window: the host stopped. An error of a step ends
// that step (after a failed host start the relay is not started), was
// logged by the step, and goes to the program's error handler, which logs
// it and shows nothing: the window stays and "Restart" can try again.
// Pump runs, once per round of the window's loop, the jobs other threads
// hand to the main thread and the passes and timers of the object space's
// loop; an error there is logged and the server runs on.
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace kalmor {

class TSteppedEventLoop;
class TdmNotifServer;
class TdmWebserver;

class TServerWindowLog {
public:
    static constexpr const char* kAppenderName = "kalmorserver";
    TServerWindowLog() = default;
    ~TServerWindowLog();
    TServerWindowLog(const TServerWindowLog&) = delete;
    TServerWindowLog& operator=(const TServerWindowLog&) = delete;

    void SetActive(bool active);
    bool Active() const { return active_; }
    // Any thread.
    void Queue(const std::string& text);
    // The lines queued since the last call, in their order.
    std::vector<std::string> TakePending();

private:
    bool active_ = false;
    std::mutex lock_;
    std::vector<std::string> pending_;
};

class TServerWindowSteps {
public:
    TServerWindowSteps(TdmWebserver& web, TdmNotifServer& relay, std::vector<std::string> args,
                       TSteppedEventLoop& loop);

    TServerWindowLog& Log() { return log_; }
    // Each answers whether the step went through.
    bool Start();
    bool Restart();
    void Close();
    void Pump();

private:
    bool Step(void (*step)(TServerWindowSteps&));

    TdmWebserver& web_;
    TdmNotifServer& relay_;
    std::vector<std::string> args_;
    TSteppedEventLoop& loop_;
    TServerWindowLog log_;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

}  // namespace kalmor
