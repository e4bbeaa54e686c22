/*
 * Feeds errors into the application's error handler and the crash reporter and checks where they
 * end up: in the log, on the display and in the exception log file. The fixture replaces the
 * display with a recorder and collects log events, so a test reads the outcome from two vectors
 * and a file. What is shown depends on process-wide flags for start, shutdown and batch mode,
 * which have to be set before the error is passed in.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/ExceptionsGui.h"
#include "business/common/Environment.h"
#include "business/common/glbProjekt.h"
#include "foundation/xonErrors.h"
#include "foundation/xonLoggerU.h"
#include "kerncore/KernClass.h"
#include "testing/foundation/TestDir.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// One call to the display; kind tells which method was used: "box", "dialog" or "start". A box has
// no report.
struct Shown {
    std::string kind;
    std::string text;
    std::string report;
};

// Records into a vector owned by the fixture, because the display itself is given away through a
// unique_ptr. The vector must outlive it.
class RecordingDisplay : public IErrorDisplay {
public:
    explicit RecordingDisplay(std::vector<Shown>& shown) : shown_(shown) {}
    void ShowMessage(const std::string& message) override { shown_.push_back({"box", message, ""}); }
    void ShowErrorDialog(const std::string& message, const std::string& report) override {
        shown_.push_back({"dialog", message, report});
    }
    void ShowStartError(const std::string& text, const std::string& report) override {
        shown_.push_back({"start", text, report});
    }

private:
    std::vector<Shown>& shown_;
};

// An object an error can refer to.
class TRechnungStub : public TObject {
    // Gives the class the runtime name that the expected texts contain, as in
    // "TRechnungStub.Buchen".
    KERN_CLASS(TRechnungStub, TObject)
};

// Makes the exception_ptr that the handlers take without a throw and catch in every test.
template <class E, class... A>
std::exception_ptr Error(A&&... args) {
    return std::make_exception_ptr(E(std::forward<A>(args)...));
}

class ErrorHandling : public ::testing::Test {
protected:
    void SetUp() override {
        InitLogging(false);
        // Keeps errors and fatal errors only, as level, category and message separated by blanks.
        // The lambda holds the fixture's address, so TearDown has to remove the appender.
        AddLogEventAppender("errors", [this](const LogEvent& e) {
            if (e.Level == "ERROR" || e.Level == "FATAL") logged.push_back(e.Level + " " + e.Category + " " + e.Message);
        });
        SetErrorDisplay(std::make_unique<RecordingDisplay>(shown));
        InstallGuiExceptionHandler();
        AppStarted() = true;
    }
    void TearDown() override {
        RemoveGuiExceptionHandler();
        RemoveLogEventAppender("errors");
    }
    std::string ExceptionLog() const { return TestDir::Read(ExceptionLogFileName()); }

    TestDir dir;
    std::vector<std::string> logged;
    std::vector<Shown> shown;
};

}  // namespace

TEST_F(ErrorHandling, EveryErrorIsLoggedByItsClass) {
    TRechnungStub invoice;
    struct Case {
        std::string name;
        std::exception_ptr error;
        std::string level;
        std::string category;
        std::string end;
    };
    // Only the GUI error has a category of its own, and only the illegal state is FATAL. An error
    // without an object leaves the class name empty, which gives "(.Speichern)".
    const std::vector<Case> cases = {
        {"gui error", Error<EGuiError>("Bitte ein Projekt wählen."), "ERROR", "kalmor.gui",
         "Bitte ein Projekt wählen."},
        {"business error", Error<ExonError>(&invoice, "Buchen", "Gesperrt."), "ERROR", "kalmor",
         "Es ist ein Fehler aufgetreten (TRechnungStub.Buchen). Gesperrt. (TRechnungStub.Buchen)"},
        {"business error without object", Error<ExonBusinessRuleError>(nullptr, "Speichern", nullptr, "Zu spät."),
         "ERROR", "kalmor", "Zu spät. (.Speichern)"},
        {"illegal state", Error<EXonIllegalStateError>(&invoice, "Storno", "offen"), "FATAL", "kalmor",
         "(TRechnungStub.Storno)"},
        {"any other error", Error<std::runtime_error>("disk full"), "ERROR", "kalmor", "disk full"},
    };
    for (const Case& c : cases) {
        logged.clear();
        // The address is logged in hexadecimal without a prefix: 0x1234 appears as " at 1234.".
        ApplicationErrorHandler(c.error, 0x1234);
        ASSERT_EQ(logged.size(), 1u) << c.name;
        const std::string prefix = c.level + " " + c.category + " Exception ";
        EXPECT_EQ(logged[0].substr(0, prefix.size()), prefix) << logged[0];
        EXPECT_NE(logged[0].find(" at 1234.\n"), std::string::npos) << logged[0];
        // Compares the tail of the entry, as long as the expected end, so the text in between
        // stays open.
        EXPECT_EQ(logged[0].substr(logged[0].size() - c.end.size()), c.end) << logged[0];
    }
}

TEST_F(ErrorHandling, AfterTheStartAGuiErrorIsAPlainBoxAndOtherErrorsADialog) {
    ApplicationErrorHandler(Error<EGuiError>("Kein Projekt."), 0);
    ApplicationErrorHandler(Error<std::runtime_error>("disk full"), 0);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, "box");
    EXPECT_EQ(shown[0].text, "Kein Projekt.");
    EXPECT_EQ(shown[1].kind, "dialog");
    EXPECT_EQ(shown[1].text, "disk full");
    // Not caught by the crash reporter: there is no report to show.
    EXPECT_EQ(shown[1].report, "");
}

TEST_F(ErrorHandling, BeforeTheStartTheStartErrorWindowTellsWhy) {
    AppStarted() = false;
    // Before the start even a GUI error goes to the start window instead of a plain box.
    ApplicationErrorHandler(Error<EGuiError>("Die Datenbank fehlt."), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "start");
    EXPECT_EQ(shown[0].text,
              "Kalmor konnte nicht gestartet werden. Die Fehlermeldung lautet:\n\nDie Datenbank fehlt.");
}

TEST_F(ErrorHandling, InBatchModeErrorsAreLoggedButNeverShown) {
    glbProjekt::BatchMode() = true;
    ApplicationErrorHandler(Error<EGuiError>("Kein Projekt."), 0);
    PassToCrashReporter(Error<std::runtime_error>("disk full"));
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(logged.size(), 2u);
    AppStarted() = false;
    AppDestroying() = true;
    // Batch mode is switched off again, so the shutdown flag alone has to keep the start error
    // window away.
    glbProjekt::BatchMode() = false;
    ApplicationErrorHandler(Error<EGuiError>("Kein Projekt."), 0);
    EXPECT_TRUE(shown.empty());
}

TEST_F(ErrorHandling, ACrashReportIsAppendedToTheExceptionLogWithoutSecrets) {
    // The report includes the command line, so a password given there must be masked as well as
    // one in the message.
    glbProjekt::SetCommandLine({"/setpassword", "admin", "Geheim1"});
    PassToCrashReporter(Error<std::runtime_error>("connect failed: Password=Geheim2;Host=db"));
    PassToCrashReporter(Error<EGuiError>("Kein Projekt."));
    const std::string log = ExceptionLog();
    // In the user's data folder, not beside the program.
    EXPECT_EQ(ExceptionLogFileName(), GetAppDataDir() + "/KalmorExceptions.log");
    EXPECT_EQ(ExceptionLogFileName().rfind(dir.Path() + "/", 0), 0u);
    size_t reports = 0;
    // Counts the reports by their heading; searching on from at + 1 skips the one just found. Two
    // of them show that the second report did not overwrite the first.
    for (size_t at = log.find("kalmor systeminfo:"); at != std::string::npos; at = log.find("kalmor systeminfo:", at + 1))
        ++reports;
    EXPECT_EQ(reports, 2u) << log;
    // Masking ends at the semicolon, so the host stays readable.
    EXPECT_NE(log.find("exception message : connect failed: Password=*****;Host=db"), std::string::npos) << log;
    EXPECT_NE(log.find("call stack"), std::string::npos);
    EXPECT_NE(log.find("Command Line="), std::string::npos);
    // The common beginning covers both secrets, Geheim1 from the command line and Geheim2 from the
    // message.
    EXPECT_EQ(log.find("Geheim"), std::string::npos) << log;
    // The log line and the report the dialog shows are masked alike.
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].find("Geheim"), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find("Password=*****"), std::string::npos) << logged[0];
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, "dialog");
    EXPECT_NE(shown[0].report.find("kalmor systeminfo:"), std::string::npos);
    EXPECT_EQ(shown[0].report.find("Geheim"), std::string::npos);
    // A GUI error given to the crash reporter is written to the file like any other, but the user
    // still sees just a box.
    EXPECT_EQ(shown[1].kind, "box");
}

TEST_F(ErrorHandling, AReportOnRequestCarriesItsSource) {
    WriteCrashReport("xonapp.evaluate: self.Name +");
    const std::string log = ExceptionLog();
    EXPECT_NE(log.find("kalmor source:\n  xonapp.evaluate: self.Name +\n"), std::string::npos) << log;
    EXPECT_NE(log.find("kalmor systeminfo:"), std::string::npos);
    // No exception is involved, so the report lacks that section, and nothing is logged or shown.
    EXPECT_EQ(log.find("exception class"), std::string::npos);
    EXPECT_TRUE(logged.empty());
    EXPECT_TRUE(shown.empty());
}

TEST_F(ErrorHandling, AnErrorWhileShowingIsSwallowed) {
    class FailingDisplay : public RecordingDisplay {
    public:
        using RecordingDisplay::RecordingDisplay;
        void ShowMessage(const std::string&) override { throw std::runtime_error("no display"); }
    };
    SetErrorDisplay(std::make_unique<FailingDisplay>(shown));
    EXPECT_NO_THROW(ApplicationErrorHandler(Error<EGuiError>("Kein Projekt."), 0));
    EXPECT_NO_THROW(PassToCrashReporter(Error<EGuiError>("Kein Projekt.")));
    // Both errors are in the log although the display threw each time.
    EXPECT_EQ(logged.size(), 2u);
}

TEST_F(ErrorHandling, AnErrorNobodyCatchesEndsTheProgramWithACrashReport) {
    // The child shares the fixture's data folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    // In the fast style the child is forked from the running test, so it has the installed handler
    // and the same folder.
    EXPECT_DEATH(
        {
            try {
                throw std::runtime_error("lost in a timer, Token=abc123");
            } catch (...) {
                // Called inside the catch block, where the exception is still the current one and
                // a terminate handler can read it.
                std::terminate();
            }
        },
        "");
    // The child's memory is its own, so the parent's vectors tell nothing about it; the file is
    // what both can see.
    const std::string log = ExceptionLog();
    EXPECT_NE(log.find("exception message : lost in a timer, Token=*****"), std::string::npos) << log;
    EXPECT_NE(log.find("kalmor systeminfo:"), std::string::npos);
}
