#pragma once
// A business space in memory with a logged-in user whose rights the test
// names (an answered user, business/tests/AnsweredUser.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "ocl/KernOcl.h"

namespace kalmor::test {

class LoggedInSpace : public ::testing::Test {
protected:
    void SetUp() override {
        TKernOcl::RegisterAsSystemEvaluator();
        space_ = std::make_unique<BusinessSpace>(AnsweredUserInstaller());
        user_ = space_->New<TProjektbearbeiter>("Projektbearbeiter");
        user_->AktivMember()->SetAsBoolean(true);
        space_->Session()->SetLoginObject(user_);
        Grant({});
    }
    void TearDown() override { space_.reset(); }

    // The user holds these named right kinds and, unless told otherwise, may
    // read and write everything.
    void Grant(std::vector<int> kinds, bool mayWrite = true) {
        SetAnsweredRights([kinds, mayWrite](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&,
                                            bool) {
            if (kind <= 5) return kind == 1 || mayWrite;
            return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
        });
    }

    std::unique_ptr<BusinessSpace> space_;
    TProjektbearbeiter* user_ = nullptr;
};

}  // namespace kalmor::test
