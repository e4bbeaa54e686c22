#pragma once
// An object space of the business model with a logged-in user whose read
// rights the test answers, and services to list: each with a text, a
// reference (to group by), a date and an amount.
#include <string>
#include <vector>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

namespace kalmor::test {

struct ReportSpace {
    bool evaluator = (TKernOcl::RegisterAsSystemEvaluator(), true);
    BusinessSpace space{AnsweredUserInstaller()};
    TProjektbearbeiter* user = nullptr;
    std::vector<std::string> refusedRead;

    ReportSpace() {
        SetFormatSettings(SwissGermanFormatSettings());
        user = space.New<TProjektbearbeiter>("Projektbearbeiter");
        space.Session()->SetLoginObject(user);
        SetAnsweredRights([this](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string& member, bool) {
            if (kind != 1) return true;
            for (const std::string& name : refusedRead)
                if (text::SameText(name, member)) return false;
            return true;
        });
    }
    ~ReportSpace() { SetAnsweredRights(nullptr); }

    // amount in hundredths.
    TLeistung* Service(const std::string& textValue, const std::string& reference, int64_t cents, int day = 1) {
        auto* s = space.New<TLeistung>("OffeneLeistung");
        s->TextMember()->SetAsString(textValue);
        s->ReferenzMember()->SetAsString(reference);
        s->xWertExtMember()->SetAsCurrency(Currency::FromScaled(cents * 100));
        s->DatumMember()->SetAsDateTime(EncodeDate(2026, 3, day));
        return s;
    }
};

}  // namespace kalmor::test
