#pragma once
// What the tests of projects, rates and services share.
#include <algorithm>
#include <string>
#include <vector>

#include "base/Variant.h"
#include "business/projects/tests/RuleMessage.h"
#include "business/tests/AnsweredUser.h"

namespace kalmor::test {

inline Currency C(int64_t scaled) { return Currency::FromScaled(scaled); }

// The answered user holds these named right kinds and may read and write.
inline void GrantKinds(std::vector<int> kinds) {
    SetAnsweredRights([kinds](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&, bool) {
        return kind <= 5 || std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
    });
}

}  // namespace kalmor::test
