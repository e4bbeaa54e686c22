/*
 * Turns exceptions into crash reports that are appended to a file, logged and, when a handler
 * object exists, shown to the user. The handler registers itself in the shared reporter state and
 * installs a terminate handler, so uncaught exceptions take the same path as those given to
 * PassToCrashReporter. WriteCrashReport makes a report without an exception, which goes to the
 * file only. The reporting functions swallow their own failures, so a failed report doesn't raise
 * a second error in the caller.
 */
#include "app/ExceptionsBase.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <typeinfo>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/common/Environment.h"
#include "foundation/xonErrors.h"
#include "foundation/xonLoggerU.h"
#include "foundation/xonUtils.h"
#include "kerncore/KernClass.h"
#include "platform/DateTime.h"

namespace kalmor {

namespace {

// Holds what the free functions and the handler share. Neither pointer owns its object: handler is
// cleared by the handler's destructor, and current is set only while HandleCrashReport works on a
// report.
struct TCrashReporter {
    TExceptionHandlerObj* handler = nullptr;
    TCrashReport* current = nullptr;
    std::string reportFile;
    std::terminate_handler previousTerminate = nullptr;
};
constinit ProcessValue<TCrashReporter> reporter{"CrashReporter"};

constexpr size_t kMaxErrorText = 500;
constexpr int kMaxFrames = 64;

std::string Demangled(const char* name) {
    int status = 0;
    // __cxa_demangle returns memory from malloc, hence the deleter std::free. A name it can't
    // decode is returned as it was.
    std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                      &std::free);
    return status == 0 && plain ? std::string(plain.get()) : std::string(name);
}

// The class of the error: the type the runtime names for it.
std::string ErrorClassName(std::exception_ptr error) {
    if (!error) return "";
    try {
        std::rethrow_exception(error);
    } catch (...) {
        // The runtime names a type only while an exception is being handled, which is why the
        // error is rethrown first. It gives no type for an exception foreign to C++.
        const std::type_info* type = abi::__cxa_current_exception_type();
        return type ? Demangled(type->name()) : "unknown";
    }
}

std::string HexAddress(uintptr_t address) { return Format("%x", {static_cast<unsigned long long>(address)}); }

// A frame of backtrace_symbols ("program(_ZN6kalmor3FooEv+0x1c) [0x55...]")
// with the function's name demangled.
std::string ReadableFrame(const char* frame) {
    std::string line = frame;
    const size_t open = line.find('(');
    const size_t plus = line.find('+', open == std::string::npos ? 0 : open);
    // A frame without a function name, such as "program(+0x1c)", has nothing to demangle and stays
    // unchanged.
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return line;
    // In the frame above, "(" is at 7 and "+" at 24, so the 16 characters from 8 on are demangled
    // and the line becomes "program(kalmor::Foo()+0x1c) [0x55...]".
    return line.substr(0, open + 1) + Demangled(line.substr(open + 1, plus - open - 1).c_str()) + line.substr(plus);
}

std::vector<std::string> CallStack() {
    void* frames[kMaxFrames];
    // Records the frames active now, so the stack shows where the report is built, which need not
    // be where the error was thrown.
    const int count = backtrace(frames, kMaxFrames);
    std::vector<std::string> stack;
    // The strings lie in the same malloc block as the array, so freeing the array frees them too.
    // If the block can't be had, the raw addresses are listed instead.
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
    for (int i = 0; i < count; ++i)
        stack.push_back(symbols ? ReadableFrame(symbols.get()[i]) : HexAddress(reinterpret_cast<uintptr_t>(frames[i])));
    return stack;
}

std::string ReportTime() {
    const TDateTime now = Now();
    const DateParts d = DecodeDate(now);
    const TimeParts t = DecodeTime(now);
    return Format("%.4d-%.2d-%.2d %.2d:%.2d:%.2d", {d.Year, d.Month, d.Day, t.Hour, t.Minute, t.Second});
}

std::string SystemInfo() {
    std::string info;
    GetSystemInfoText("", info);
    return info;
}

[[noreturn]] void TerminateWithReport() {
    // There is no current exception when std::terminate was called directly; no report is written
    // then.
    if (std::exception_ptr error = std::current_exception()) {
        try {
            PassToCrashReporter(error);
        } catch (...) {
        }
    }
    std::terminate_handler previous = reporter->previousTerminate;
    // The comparison prevents endless recursion into this function. The abort below covers a
    // previous handler that is absent or returns.
    if (previous && previous != &TerminateWithReport) previous();
    std::abort();
}

}  // namespace

std::string ExceptionLogFileName() { return (std::filesystem::path(GetAppDataDir()) / "KalmorExceptions.log").string(); }

std::string ErrorMessage(std::exception_ptr error) {
    if (!error) return "";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown exception";
    }
}

std::string StandardErrorText(std::exception_ptr error, uintptr_t address) {
    const std::string module = std::filesystem::path(GetProgramFileName()).filename().string();
    const std::string full = Format("Exception %s in module %s at %s.\n%s",
                                    {ErrorClassName(error), module, HexAddress(address), ErrorMessage(error)});
    // Keeps the head, so class, module and address survive and a long message loses its end.
    return text::Length(full) > kMaxErrorText ? text::Sub(full, 0, kMaxErrorText) : full;
}

// ------------------------------------------------------------ reports

TCrashReport::TCrashReport(std::exception_ptr error, uintptr_t address)
    : error_(std::move(error)), address_(address), time_(ReportTime()), stack_(CallStack()) {}

void TCrashReport::AddField(const std::string& name, const std::string& value) { fields_.emplace_back(name, value); }

std::string TCrashReport::Text() const {
    std::string report = "---------- Kalmor crash report ----------\n";
    report += "date/time         : " + time_ + "\n";
    report += "program           : " + GetProgramFileName() + "\n";
    if (error_) {
        report += "exception class   : " + ErrorClassName(error_) + "\n";
        report += "exception address : " + HexAddress(address_) + "\n";
        report += "exception message : " + ErrorMessage(error_) + "\n";
    }
    report += "call stack        :\n";
    for (const std::string& frame : stack_) report += "  " + frame + "\n";
    for (const auto& [name, value] : fields_) {
        report += name + ":\n";
        size_t start = 0;
        // Indents the value line by line and drops blank lines: "cpu\n\nram" is cut at 0-3, 4-4
        // and 5-8, which gives two lines.
        while (start < value.size()) {
            size_t end = value.find('\n', start);
            if (end == std::string::npos) end = value.size();
            const std::string line = text::TrimRight(std::string_view(value).substr(start, end - start));
            if (!line.empty()) report += "  " + line + "\n";
            start = end + 1;
        }
    }
    // Masks the finished text, so that the added fields are covered as well as the exception
    // message.
    return MaskSecretText(report + "\n");
}

void TCrashReport::Save(const std::string& fileName) const {
    std::error_code ec;
    // A failure here is ignored; if the file then can't be opened, the write does nothing and no
    // error is raised.
    std::filesystem::create_directories(std::filesystem::path(fileName).parent_path(), ec);
    std::ofstream out(fileName, std::ios::binary | std::ios::app);
    out << Text();
}

// ------------------------------------------------------------ handler

TExceptionHandlerObj::TExceptionHandlerObj() {
    TCrashReporter& r = *reporter;
    r.reportFile = ExceptionLogFileName();
    r.handler = this;
    std::terminate_handler previous = std::set_terminate(&TerminateWithReport);
    // With a second handler object the previous function is TerminateWithReport itself; storing it
    // would lose the one that was there before the first.
    if (previous != &TerminateWithReport) r.previousTerminate = previous;
}

TExceptionHandlerObj::~TExceptionHandlerObj() {
    TCrashReporter& r = *reporter;
    // A handler that has been replaced by a later one must not undo the later one's registration.
    if (r.handler != this) return;
    r.handler = nullptr;
    std::set_terminate(r.previousTerminate);
    r.previousTerminate = nullptr;
}

void TExceptionHandlerObj::LogException(std::exception_ptr error, uintptr_t address) {
    try {
        const std::string standard = StandardErrorText(error, address);
        // The rethrow sorts the error by type: GUI errors go to the "gui" log, illegal-state
        // errors are logged as fatal, and the rest as errors.
        try {
            std::rethrow_exception(error);
        } catch (const EGuiError&) {
            LogError("gui", MaskSecretText(standard));
        } catch (const ExonError& e) {
            std::string className;
            // Asking the object for its class may itself fail; the line is then logged with an
            // empty class name.
            try {
                if (e.GetObject()) className = e.GetObject()->ClassName();
            } catch (...) {
            }
            const std::string line = MaskSecretText(Format("%s (%s.%s)", {standard, className, e.GetOperation()}));
            if (dynamic_cast<const EXonIllegalStateError*>(&e)) LogFatal("", line);
            else LogError("", line);
        } catch (...) {
            LogError("", MaskSecretText(standard));
        }
        // Follows the logging, so the log entry exists even if showing the error fails.
        ShowException(error);
    } catch (...) {
    }
}

void TExceptionHandlerObj::HandleCrashReport(TCrashReport& report) {
    TCrashReporter& r = *reporter;
    // Remembered and put back at the end, so a report handled during another one leaves
    // CurrentCrashReport pointing at the outer report again.
    TCrashReport* outer = r.current;
    r.current = &report;
    try {
        report.AddField("kalmor systeminfo", SystemInfo());
        // The system information must be added before this, or the file would lack it. Saving
        // before LogException puts the report on disk before anything is shown.
        report.Save(r.reportFile);
        LogException(report.Error(), report.Address());
    } catch (...) {
    }
    r.current = outer;
}

TExceptionHandlerObj* ExceptionHandler() { return reporter->handler; }

TCrashReport* CurrentCrashReport() { return reporter->current; }

std::string CrashReportFile() {
    const std::string& file = reporter->reportFile;
    // The name is empty until a first handler has been constructed; the destructor leaves it set.
    return file.empty() ? ExceptionLogFileName() : file;
}

void WriteCrashReport(const std::string& source) {
    try {
        TCrashReport report(nullptr, 0);
        report.AddField("kalmor source", source);
        report.AddField("kalmor systeminfo", SystemInfo());
        report.Save(CrashReportFile());
    } catch (...) {
    }
}

void PassToCrashReporter(std::exception_ptr error, uintptr_t address) {
    try {
        TCrashReport report(error, address);
        // With a handler the error is also shown; without one it reaches only the file and the
        // log.
        if (TExceptionHandlerObj* handler = reporter->handler) {
            handler->HandleCrashReport(report);
            return;
        }
        report.AddField("kalmor systeminfo", SystemInfo());
        report.Save(CrashReportFile());
        LogError("", MaskSecretText(StandardErrorText(error, address)));
    } catch (...) {
    }
}

}  // namespace kalmor
