#pragma once
// The exception handler of the program and its crash reporter. Every error
// that reaches the event loop passes LogException: a log line whose text
// depends on the error's class, then ShowException (what the program shows).
// An error nobody caught (std::terminate, PassToCrashReporter) becomes a
// crash report: the error, where it was caught, the call stack (glibc's
// backtrace) and the field "kalmor systeminfo", appended to
// "KalmorExceptions.log" in the user's data folder; then it is logged and
// shown as above.
//
// No secret reaches the log or the report file: both pass MaskSecretText
// (business/common/Environment.h), the masking of the system information.
// The handler never raises: an error while logging, reporting or showing is
// swallowed.
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace kalmor {

// The user's data folder followed by "/KalmorExceptions.log".
std::string ExceptionLogFileName();

// "Exception <class> in module <program> at <address>.\n<message>", at most
// 500 characters.
std::string StandardErrorText(std::exception_ptr error, uintptr_t address);
// The message of the error (what() of a std::exception).
std::string ErrorMessage(std::exception_ptr error);

// One report of the crash reporter: the error (none for a report written on
// request), the address where it was caught, the call stack at its making
// and the added fields.
class TCrashReport {
public:
    TCrashReport(std::exception_ptr error, uintptr_t address);

    std::exception_ptr Error() const { return error_; }
    uintptr_t Address() const { return address_; }
    void AddField(const std::string& name, const std::string& value);
    // The whole report with its secrets masked.
    std::string Text() const;
    // Appends the report to the file (made with its folder when missing).
    void Save(const std::string& fileName) const;

private:
    std::exception_ptr error_;
    uintptr_t address_;
    std::string time_;
    std::vector<std::string> stack_;
    std::vector<std::pair<std::string, std::string>> fields_;
};

class TExceptionHandlerObj {
public:
    // Sets the crash reporter's report file to the exception log file and
    // registers this handler with it (also for errors that end the program
    // uncaught).
    TExceptionHandlerObj();
    // Unregisters it.
    virtual ~TExceptionHandlerObj();
    TExceptionHandlerObj(const TExceptionHandlerObj&) = delete;
    TExceptionHandlerObj& operator=(const TExceptionHandlerObj&) = delete;

    // Logs the error by its class and shows it:
    // EGuiError on "gui"; ExonError and its kinds as "%s (%s.%s)" (the text,
    // the class of the object the error refers to, the member), the
    // illegal-state error at level fatal; anything else at level error.
    void LogException(std::exception_ptr error, uintptr_t address);
    virtual void ShowException(std::exception_ptr error) = 0;
    // The crash reporter's handler: adds "kalmor systeminfo", saves the
    // report, logs and shows the error; the report is the current crash
    // report while it runs.
    void HandleCrashReport(TCrashReport& report);
};

// The registered handler; nullptr when there is none.
TExceptionHandlerObj* ExceptionHandler();
// The report the crash-report handler is working on; nullptr outside it.
TCrashReport* CurrentCrashReport();
// The file the crash reporter appends its reports to.
std::string CrashReportFile();

// A report of the current state without an error, with the fields
// "kalmor source" and "kalmor systeminfo", saved to the report file.
void WriteCrashReport(const std::string& source);
// Hands an error to the crash reporter as if nobody had caught it.
void PassToCrashReporter(std::exception_ptr error, uintptr_t address = 0);

}  // namespace kalmor
