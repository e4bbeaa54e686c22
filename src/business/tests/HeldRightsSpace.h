#pragma once
// A business space on an embedded database (SystemSpace) with a logged-in,
// active user who holds the named right kinds the test gives (Hold; the
// basic rights, kinds up to 5, answer their default), and project types.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/SystemSpace.h"
#include "ocl/KernOcl.h"

namespace kalmor::test {

class HeldRightsSpace : public ::testing::Test {
protected:
    HeldRightsSpace() {
        TKernOcl::RegisterAsSystemEvaluator();
        space = std::make_unique<SystemSpace>(AnsweredUserInstaller());
        user = space->New<TProjektbearbeiter>("Projektbearbeiter");
        user->AktivMember()->SetAsBoolean(true);
        space->Session()->SetLoginObject(user);
        Hold({});
    }
    // The named right kinds the user holds.
    void Hold(std::set<int> kinds) {
        SetAnsweredRights([kinds](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&,
                                  bool defaultResult) { return kind <= 5 ? defaultResult : kinds.count(kind) > 0; });
    }
    TProjektTyp* NewProjektTyp(bool produktiv, const std::string& eintragId = "") {
        auto* type = space->New<TProjektTyp>("ProjektTyp");
        type->ProduktivMember()->SetAsBoolean(produktiv);
        if (!eintragId.empty()) type->EintragIDMember()->SetAsString(eintragId);
        return type;
    }

    std::unique_ptr<SystemSpace> space;
    TProjektbearbeiter* user = nullptr;
};

}  // namespace kalmor::test
