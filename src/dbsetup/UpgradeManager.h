#pragma once
// The registry of upgrade steps: version steps, registered under the version
// number they bring a database to (a.b.c.d as a*1000000 + b*100000 + c*1000
// + d, seven digits), each run for a database older than its number.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace kalmor {

// The base of version steps: both phases do nothing unless a step says so.
// dbVersion is the database's version number before the upgrade.
class TUpgradeHandler {
public:
    virtual ~TUpgradeHandler() = default;
    virtual void ConvertEarly(int64_t dbVersion);
    virtual void ConvertLate(int64_t dbVersion);
};

using TUpgradeHandlerFactory = std::function<std::unique_ptr<TUpgradeHandler>()>;

class TUpgradeManager {
public:
    // Raises "UpgradeManager, registering duplicate handler for version %s"
    // when a step is registered under the number already.
    void RegisterVersionHandler(TUpgradeHandlerFactory make, int64_t version);
    // For every step whose number is above dbVersion, in ascending order:
    // makes the step, calls callback(step, dbVersion) and frees the step
    // again, also when the callback raises.
    void RunVersionHandlers(int64_t dbVersion, const std::function<void(TUpgradeHandler&, int64_t)>& callback) const;

private:
    std::map<int64_t, TUpgradeHandlerFactory> versionSteps_;
};

}  // namespace kalmor
