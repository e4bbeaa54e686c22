// The engines' reconnect attempts: how often the connect step runs, when the
// failure is told, and which error reaches the caller.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "persistence/db/KernDBInterfaces.h"

namespace kalmor {
namespace {

TEST(ReconnectAttempts, TheStepRunsUntilConnectedAtMostFiveTimesAndTheLastErrorReachesTheCaller) {
    struct Case {
        const char* what;
        int failing;  // attempts that fail before one connects
        int steps;    // expected runs of the step
        bool raised;  // the caller gets the error, the failure is told
    };
    const Case cases[] = {
        {"connected already", -1, 0, false},
        {"the first attempt connects", 0, 1, false},
        {"the fifth attempt connects", 4, 5, false},
        {"every attempt fails", 99, 5, true},
    };
    for (const Case& c : cases) {
        bool connected = c.failing < 0;
        int steps = 0, told = 0;
        auto run = [&] {
            ReconnectAttempts([&] { return connected; },
                              [&] {
                                  ++steps;
                                  if (steps <= c.failing) throw std::runtime_error("refused " + std::to_string(steps));
                                  connected = true;
                              },
                              [&] { ++told; });
        };
        if (c.raised) {
            try {
                run();
                ADD_FAILURE() << c.what << ": no error";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), "refused 5") << c.what;
            }
        } else {
            EXPECT_NO_THROW(run()) << c.what;
        }
        EXPECT_EQ(steps, c.steps) << c.what;
        EXPECT_EQ(told, c.raised ? 1 : 0) << c.what;
    }
}

}  // namespace
}  // namespace kalmor
