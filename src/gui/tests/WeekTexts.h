#pragma once
// The texts the program's dictionary gives the keys of the week ("tag_MO"
// is "Mo") and of the time captions, for pictures of forms that show them.
#include <map>
#include <string>

#include "foundation/TranslationManager.h"

namespace kalmor::test {

class WeekTexts : public TTranslationMgr {
public:
    std::string Translate(const std::string& text) override {
        static const std::map<std::string, std::string> texts{
            {"tag_MO", "Mo"}, {"tag_DI", "Di"}, {"tag_MI", "Mi"}, {"tag_DO", "Do"}, {"tag_FR", "Fr"},
            {"tag_SA", "Sa"}, {"tag_SO", "So"}, {"Von_t", "Von"},  {"Bis_t", "Bis"}};
        auto found = texts.find(text);
        return found == texts.end() ? text : found->second;
    }
    void SetLanguage(const std::string&, bool) override {}
    std::string GetLanguage(int) override { return "Deutsch"; }
    std::string GetLanguageCode() override { return "DE"; }
    void SubscribeToLanguage(TKernSubscriber*, int) override {}
};

}  // namespace kalmor::test
