// The desktop program's application object: an error that an event's
// handler lets through is shown, and the loop goes on.
#include "gui/platform/GuardedApplication.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <cstdlib>
#include <string>
#include <vector>

#include "../../../gui/tests/ShownErrors.h"
#include "base/Exception.h"

namespace kalmor {
namespace {

TEST(GuardedApplication, AnErrorThatAHandlerLetsThroughIsShownAndTheLoopGoesOn) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "kalmor";
    char* argv[] = {name, nullptr};
    TGuardedApplication app(argc, argv);
    test::ShownErrors errors;
    const std::vector<std::string>& shown = errors.texts;
    int fired = 0;
    QTimer failing;
    QObject::connect(&failing, &QTimer::timeout, [&fired] {
        ++fired;
        throw Exception("Fehler im Ereignis");
    });
    failing.start(1);
    QTimer::singleShot(200, [] { QCoreApplication::exit(7); });
    const int code = QApplication::exec();
    failing.stop();
    EXPECT_EQ(code, 7) << "the loop ran on to its own end";
    EXPECT_GE(fired, 2);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "Fehler im Ereignis");
}

}  // namespace
}  // namespace kalmor
