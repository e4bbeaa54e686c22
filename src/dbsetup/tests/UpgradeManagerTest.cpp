#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Exception.h"
#include "dbsetup/UpgradeManager.h"
#include "testing/base/Messages.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

struct Step : TUpgradeHandler {
    Step(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    ~Step() override { log.push_back("~" + name); }
    void ConvertLate(int64_t dbVersion) override { log.push_back(name + "(" + std::to_string(dbVersion) + ")"); }
    std::vector<std::string>& log;
    std::string name;
};

TUpgradeHandlerFactory Make(std::vector<std::string>& log, const char* name) {
    return [&log, name] { return std::make_unique<Step>(log, name); };
}

}  // namespace

TEST(UpgradeManager, RunsTheStepsAboveTheDatabaseVersionInAscendingOrder) {
    std::vector<std::string> log;
    TUpgradeManager manager;
    manager.RegisterVersionHandler(Make(log, "6100000"), 6100000);
    manager.RegisterVersionHandler(Make(log, "5401010"), 5401010);
    manager.RegisterVersionHandler(Make(log, "5605000"), 5605000);
    manager.RunVersionHandlers(5401010, [](TUpgradeHandler& step, int64_t v) { step.ConvertLate(v); });
    // The step of the database's own version does not run; each step is
    // freed before the next is made.
    EXPECT_EQ(log, (std::vector<std::string>{"5605000(5401010)", "~5605000", "6100000(5401010)", "~6100000"}));
}

TEST(UpgradeManager, RefusesADuplicateVersionAndFreesAStepWhoseCallbackRaises) {
    std::vector<std::string> log;
    TUpgradeManager manager;
    manager.RegisterVersionHandler(Make(log, "a"), 5401010);
    EXPECT_EQ(MessageOf<Exception>([&] { manager.RegisterVersionHandler(Make(log, "b"), 5401010); }),
              "UpgradeManager, registering duplicate handler for version 5401010");
    EXPECT_EQ(MessageOf<Exception>([&] {
                  manager.RunVersionHandlers(0, [](TUpgradeHandler&, int64_t) { throw Exception("step failed"); });
              }),
              "step failed");
    EXPECT_EQ(log, (std::vector<std::string>{"~a"}));
}
