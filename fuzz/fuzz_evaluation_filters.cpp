// The stored filter texts of the evaluation window: the level names of an
// employee comparison, the project-type ids of a project comparison, the
// bar limit and the stored standard view. Whatever the text, the items read
// from it are written again to a text that reads to the same items, ids
// are written to a text that reads to the same ids, and a bar limit is
// positive or none.
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "FuzzSpace.h"
#include "gui/business/evaluations/AuswertRules.h"

using namespace kalmor;
using namespace kalmor::auswert;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz::Text(data, size);
    const std::vector<std::string> items = LevelItems(text);
    if (LevelItems(LevelText(items)) != items) std::abort();
    for (const std::string& item : items)
        if (!LevelTicked(text, item)) std::abort();
    const std::set<int32_t> ids = TypeIds(text);
    if (TypeIds(TypeText({ids.begin(), ids.end()})) != ids) std::abort();
    if (const std::optional<int> max = MaxBars(text); max && *max <= 0) std::abort();
    (void)InStandard(text, "chkSumWertInt");
    return 0;
}
