/*
 * Compares UTF-8 texts with ICU collators, opened on first use and kept in a shared cache with one
 * slot for each strength. Each lookup first checks the settings generation, so changed settings
 * drop the old collators. When no collator is available or ICU reports an error, the comparison in
 * base/Text decides instead.
 */
#include "platform/LocaleCompare.h"

#include <unicode/ucol.h>

#include <memory>
#include <string>

#include "base/ProcessValue.h"
#include "base/Text.h"
#include "platform/FormatSettings.h"

namespace kalmor {

namespace {

struct CollatorCloser {
    void operator()(UCollator* c) const { ucol_close(c); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorCloser>;

struct Cache {
    unsigned generation = ~0u;
    CollatorPtr collators[3];
    // Remembers a failed open for all strengths, so later calls don't retry until the settings
    // generation changes; collators already open stay in use.
    bool failed = false;
};

constinit ProcessValue<Cache> cache{"platform.LocaleCompare", [](Cache& c) {
    for (auto& p : c.collators) p.reset();
    c.generation = ~0u;
    c.failed = false;
}};

Cache& GetCache() { return *cache; }

UCollator* CollatorFor(LocaleCompareStrength strength) {
    Cache& cache = GetCache();
    const TFormatSettings& fs = FormatSettings();
    if (cache.generation != FormatSettingsGeneration()) {
        for (auto& p : cache.collators) p.reset();
        cache.failed = false;
        cache.generation = FormatSettingsGeneration();
    }
    // The enumerator is the array index, so the enum must keep values 0 to 2.
    int slot = static_cast<int>(strength);
    if (!cache.collators[slot] && !cache.failed) {
        UErrorCode status = U_ZERO_ERROR;
        std::string name = fs.CollationLocale.empty() ? std::string("root") : fs.CollationLocale;
        UCollator* c = ucol_open(name.c_str(), &status);
        if (U_FAILURE(status) || !c) {
            cache.failed = true;
            return nullptr;
        }
        // Primary strength weighs base letters only, secondary adds accents and tertiary adds
        // case.
        ucol_setStrength(c, strength == LocaleCompareStrength::IgnoreCaseAndAccents ? UCOL_PRIMARY
                            : strength == LocaleCompareStrength::IgnoreCase        ? UCOL_SECONDARY
                                                                                   : UCOL_TERTIARY);
        cache.collators[slot].reset(c);
    }
    return cache.collators[slot].get();
}

}  // namespace

int LocaleCompare(std::string_view a, std::string_view b, LocaleCompareStrength strength) {
    UCollator* c = CollatorFor(strength);
    if (c) {
        UErrorCode status = U_ZERO_ERROR;
        UCollationResult r = ucol_strcollUTF8(c, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                              static_cast<int32_t>(b.size()), &status);
        if (U_SUCCESS(status)) return r == UCOL_LESS ? -1 : r == UCOL_EQUAL ? 0 : 1;
    }
    // Without collation data: folded comparison.
    return strength == LocaleCompareStrength::CaseSensitive ? text::CompareStr(a, b) : text::CompareText(a, b);
}

}  // namespace kalmor
