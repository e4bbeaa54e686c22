#include "dbsetup/UpgradeManager.h"

#include <string>
#include <utility>

#include "base/Exception.h"

namespace kalmor {

void TUpgradeHandler::ConvertEarly(int64_t) {}
void TUpgradeHandler::ConvertLate(int64_t) {}

void TUpgradeManager::RegisterVersionHandler(TUpgradeHandlerFactory make, int64_t version) {
    if (!versionSteps_.emplace(version, std::move(make)).second)
        throw Exception(Format("UpgradeManager, registering duplicate handler for version %s", {std::to_string(version)}));
}

void TUpgradeManager::RunVersionHandlers(int64_t dbVersion,
                                         const std::function<void(TUpgradeHandler&, int64_t)>& callback) const {
    for (auto it = versionSteps_.upper_bound(dbVersion); it != versionSteps_.end(); ++it) {
        std::unique_ptr<TUpgradeHandler> step = it->second();
        callback(*step, dbVersion);
    }
}

}  // namespace kalmor
