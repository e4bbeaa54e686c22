#pragma once
// A user whose rights questions the test answers, for tests of the class
// hooks that want to name the rights a user holds without right records.
// Install it with AnsweredUserInstaller in the test's business space.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/ProcessValue.h"
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassesRoot.h"
#include "kern/KernClassFactory.h"
#include "kern/KernRTInfo.h"

namespace kalmor::test {

// (user, kind, class, element or nullptr, member name, default result).
using TAnsweredRights = std::function<bool(TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool)>;

constinit inline ProcessValue<TAnsweredRights> answeredRights{"test.AnsweredRights"};
inline TAnsweredRights& AnsweredRights() { return *answeredRights; }
// The answer of every rights question; none: the default result. New
// answers are a change of rights that no subscription tells.
inline void SetAnsweredRights(TAnsweredRights answer) {
    AnsweredRights() = std::move(answer);
    RightsChanged();
}

class TAnsweredUser : public TProjektbearbeiter {
    KERN_CLASS(TAnsweredUser, TProjektbearbeiter)
public:
    using TProjektbearbeiter::TProjektbearbeiter;
    bool HasClassRight(int32_t kind, TClass cls, const std::string& memberName, bool defaultResult, TKernSubscriber*,
                       int32_t) override {
        const TAnsweredRights& answer = AnsweredRights();
        return answer ? answer(this, kind, cls, nullptr, memberName, defaultResult) : defaultResult;
    }
    bool HasElementRight(int32_t kind, TKernObject* element, const std::string& memberName, bool defaultResult,
                         TKernSubscriber*, int32_t) override {
        const TAnsweredRights& answer = AnsweredRights();
        return answer ? answer(this, kind, element ? element->ClassType() : nullptr, element, memberName, defaultResult)
                      : defaultResult;
    }
};

// The generated classes (or those of the given installer) with classes of
// the test in place of those of the named model classes (whose factories
// the test registers).
inline TKernGeneratedClassInstaller ReplacedClasses(std::vector<std::pair<std::string, TClass>> replacements,
                                                    TKernGeneratedClassInstaller base = nullptr) {
    return [replacements = std::move(replacements), base](TKernGeneratedClassList& classes) {
        if (base)
            base(classes);
        else
            GeneratedCodes().FindByModelName("BusinessClasses")->Installer(classes);
        for (int i = 0; i < classes.Count(); ++i) {
            auto* d = static_cast<TKernGeneratedClassDescriptor*>(classes.Items(i));
            for (const auto& [modelName, cls] : replacements)
                if (d->ModelClassName == modelName) d->Class = cls;
        }
    };
}

// The generated classes (or those of the given installer) with the answered
// user in place of Projektbearbeiter.
inline TKernGeneratedClassInstaller AnsweredUserInstaller(TKernGeneratedClassInstaller base = nullptr) {
    RegisterKernClassFactory(KernObjectClassFactory<TAnsweredUser>());
    SetAnsweredRights(nullptr);
    return ReplacedClasses({{"Projektbearbeiter", TAnsweredUser::StaticClass()}}, std::move(base));
}

}  // namespace kalmor::test
