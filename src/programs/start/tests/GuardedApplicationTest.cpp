// The desktop program's application object: an error that an event's
// handler lets through is shown, and the loop goes on.
#include "gui/platform/GuardedApplication.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/ExceptionsGui.h"
#include "base/Exception.h"

namespace kalmor {
namespace {

// Runs a real event loop in which a repeating timer's handler throws at each tick, while a
// single-shot timer ends the loop with a known exit code. The recorder takes the place of the
// error display and writes into a vector of the test, which is read once the loop has returned.
class TRecordedErrors : public IErrorDisplay {
public:
    explicit TRecordedErrors(std::vector<std::string>& shown) : shown_(shown) {}
    void ShowMessage(const std::string& message) override { shown_.push_back(message); }
    void ShowErrorDialog(const std::string& message, const std::string&) override { shown_.push_back(message); }
    void ShowStartError(const std::string& text, const std::string&) override { shown_.push_back(text); }

private:
    std::vector<std::string>& shown_;
};

TEST(GuardedApplication, AnErrorThatAHandlerLetsThroughIsShownAndTheLoopGoesOn) {
    // Must precede the application object, because Qt chooses its platform plugin during
    // construction; a value already set is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "kalmor";
    char* argv[] = {name, nullptr};
    TGuardedApplication app(argc, argv);
    std::vector<std::string> shown;
    SetErrorDisplay(std::make_unique<TRecordedErrors>(shown));
    InstallGuiExceptionHandler();
    AppStarted() = true;
    int fired = 0;
    QTimer failing;
    QObject::connect(&failing, &QTimer::timeout, [&fired] {
        ++fired;
        throw Exception("Fehler im Ereignis");
    });
    failing.start(1);
    // Exit code 7 differs from the 0 of an ordinary quit, so it shows that this timer ended the
    // loop.
    QTimer::singleShot(200, [] { QCoreApplication::exit(7); });
    const int code = QApplication::exec();
    failing.stop();
    AppStarted() = false;
    RemoveGuiExceptionHandler();
    // The recorder refers to the local vector, so it must not stay installed beyond this test.
    SetErrorDisplay(nullptr);
    EXPECT_EQ(code, 7) << "the loop ran on to its own end";
    // A second tick proves that events still arrived after the first throw.
    EXPECT_GE(fired, 2);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "Fehler im Ereignis");
}

}  // namespace
}  // namespace kalmor
