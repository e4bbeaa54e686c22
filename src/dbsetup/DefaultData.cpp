/*
 * Fills a new database with its first content and brings an existing one up to date, in one fixed
 * order of steps. UpdateDatabaseData notes whether the database is new, runs CreateDefaultData and
 * writes the program version last. The steps share process-wide state: the default codes and three
 * replaceable sub-steps, each held in a ProcessValue with a start function. Small helpers evaluate
 * expressions on the default object space, which is how a step learns that a class has no objects
 * yet. SplitFlatRate stands apart as plain arithmetic that reaches the services only through its
 * callback.
 */
#include "dbsetup/DefaultData.h"

#include <string>
#include <vector>

#include "base/ProcessValue.h"
#include "business/BusinessClasses.h"
#include "business/common/Environment.h"
#include "business/common/SystemDatabase.h"
#include "business/core/SystemContext.h"
#include "business/core/UpdateDbTracker.h"
#include "business/links/BLinks.h"
#include "dbsetup/DefaultDataSupport.h"
#include "dbsetup/PlzImporter.h"
#include "dbsetup/UpgradeManager.h"
#include "dbsetup/UpgradeStepSupport.h"
#include "foundation/CurrencyMath.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonLoggerU.h"
#include "foundation/xonUtils.h"
#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernMLString.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "platform/SystemInfo.h"

namespace kalmor {

using namespace upgrade;

namespace {

TDefaultCodes InitialCodes() {
    TDefaultCodes codes;
    codes.Country = GetCountryCode();
    codes.Language = GetLanguageCode();
    codes.Currency = CurrencyOfCountry(codes.Country);
    return codes;
}

// constinit means that only the name and the address of the start function are stored during
// static initialization; the locale is not read then, and the order of translation units does not
// matter.
constinit ProcessValue<TDefaultCodes> defaultCodes("dbsetup.defaultCodes", &InitialCodes);
TDefaultDataSubSteps StandardSubSteps() { return {&CreateDefaultLinkTypes, &CreateDefaultFolders, &CheckDefaultBerichte}; }

constinit ProcessValue<TDefaultDataSubSteps> subSteps("dbsetup.defaultDataSubSteps", &StandardSubSteps);

void Save() { GetUpdateDbTracker().UpdateDatabase(); }

void RunSubStep(const std::function<void()>& step) {
    // Calling an empty std::function would throw std::bad_function_call, so the test is what makes
    // clearing a sub-step a way to switch it off.
    if (step) step();
}

}  // namespace

TDefaultCodes& DefaultCodes() { return defaultCodes.Get(); }

// The match is exact and case-sensitive, and whatever is not listed, an empty code included, falls
// through to EUR: "AT" and "AN" both give EUR.
std::string CurrencyOfCountry(const std::string& country) {
    if (country == "CH") return "CHF";
    if (country == "UK") return "GBP";
    return "EUR";
}

void SetDefaultCodes(const std::string& country, const std::string& language) {
    TDefaultCodes& codes = DefaultCodes();
    codes.Country = country;
    codes.Language = language;
    codes.Currency = CurrencyOfCountry(country);
}

TDefaultDataSubSteps& DefaultDataSubSteps() { return subSteps.Get(); }

std::string SpaceText(const std::string& expression) {
    return TKernSystem::DefaultSystem()->EvaluateExpressionAsString(expression, 1);
}

TKernClassRTInfo* ClassInfo(TClass cls) {
    return TKernSystem::DefaultSystem()->GetSystemRTInfo()->GetClasses().FindByClass(cls);
}

// Compares the text, not a number: a result other than exactly "0", even an empty one, counts as
// not empty, and the caller then creates nothing.
bool ExtentEmpty(const std::string& extentSize) { return SpaceText(extentSize) == "0"; }

void CreateDefaultLanguages() {
    // One remaining language is enough to skip the whole table, so a database with only DE and EN
    // does not get FR and IT back.
    if (!ExtentEmpty("language->size")) return;
    struct Row {
        const char *Name, *Caption;
        int32_t Value;
    };
    static const Row rows[] = {{"DE", "Deutsch", 0}, {"EN", "English", 1}, {"FR", "Français", 2}, {"IT", "Italiano", 3}};
    for (const Row& row : rows) {
        auto* language = CreateDefault<TLanguage>();
        SetText(language, "LanguageName", row.Name);
        SetText(language, "Bezeichnung", row.Caption);
        SetInt(language, "IntValue", row.Value);
        SetInt(language, "Idx", row.Value);
    }
}

void SetTextInAllLanguages(TBAMLString* attribute, const std::string& germanText) {
    // With the program language "DD", the text for DE is looked up under the key "DD" but still
    // stored under "DE"; FR, IT and EN keep their own names as keys. Without a translation manager
    // the && stops before GetTranslationMgr is called.
    const bool germanOfGermany = HasTranslationMgr() && GetTranslationMgr().GetLanguageCode() == "DD";
    for (TKernObject* language : AllOf<TLanguage>()) {
        const std::string name = Text(language, "LanguageName");
        const std::string key = name == "DE" && germanOfGermany ? "DD" : name;
        attribute->GetStringByLanguage(name)->SetAsString(TranslateToLanguage(key, germanText));
    }
}

void RemoveObsoleteSettings() {
    for (const char* name : {"UseEintragsTypenLinkForPhase", "AnalyseDatumVon", "AnalyseDatumBis", "RecalcDatumVon",
                             "AutoRecalcCheck", "GlobalExtPfad"})
        DeleteSetting(name);
}

void RunEarlyUpgrades() { UpgradeManager().RunEarlyConversions(GetDbVersionNumber()); }

void CreateDefaultData() {
    TSystemContext systemContext;
    {
        // The inner block ends this suspension before the defaults are created; the second one,
        // further down, lasts through the conversions and the final save.
        TStampsSuspended suspended;
        RunEarlyUpgrades();
    }
    // Languages come before the other defaults because SetTextInAllLanguages writes only to
    // languages that exist and would fill nothing on an empty extent.
    CreateDefaultLanguages();
    CreateDefaultSettings();
    if (HasTranslationMgr()) (void)GetTranslationMgr().GetLanguageCode();  // publishes the manager's change event
    CreateDefaultEntryTypes();
    CreateDefaultConstraints();
    RunSubStep(DefaultDataSubSteps().LinkTypes);
    CreateDefaultReferenceData();
    CreateDefaultRights();
    // Must follow the rights: the folder tree looks up the user groups and silently skips a
    // missing one, which would then lack its root entries.
    RunSubStep(DefaultDataSubSteps().FolderTree);
    CreateDefaultClassSettings();
    CreateDefaultInvoiceGrid();
    RemoveObsoleteSettings();
    try {
        RunSubStep(DefaultDataSubSteps().ReportDefinitions);
    } catch (const std::exception& error) {
        LogDebug(kLog, std::string("report definitions: ") + error.what());
    }
    LogDebug(kLog, "after CheckDefaultBerichte");
    // Stores the defaults before the conversions start, so a conversion that raises does not take
    // them along.
    Save();
    LogDebug(kLog, "before DoConversions");
    TStampsSuspended suspended;
    DoConversions();
    Save();
}

void UpdateDatabaseData(int64_t programVersion) {
    const bool newDatabase = GetDbVersionNumber() == 0;
    CreateDefaultData();
    if (newDatabase) ImportDefaultPostalCodes(DefaultCodes().Country, os::ProgramDir());
    TDBVersion::GetInstance()->VersionMember()->SetAsString(VersionNumberText(programVersion));
    Save();
}

// Example: flat amount 1000, fixed sum 100 and internal values 100, 200 and 300 give the factor
// 900 / 600 = 1.5. The first two services are given 150 and 300, the last 900 - 450 = 450. If the
// first one holds 149 after its rounding, the last is given 451.
void SplitFlatRate(Currency flatAmount, Currency fixedSum, const std::vector<Currency>& adjustableInternal,
                   const std::function<Currency(size_t index, Currency value)>& setValue) {
    Currency sumA{};
    for (Currency value : adjustableInternal) sumA = curr::Add(sumA, value);
    // Keeps the division below from a zero divisor and last from wrapping around on an empty list.
    if (adjustableInternal.empty() || sumA.Scaled <= 0) return;
    const Currency factor = curr::Div(curr::Sub(flatAmount, fixedSum), sumA);
    if (factor.Scaled <= 0) return;
    Currency sumC{};
    const size_t last = adjustableInternal.size() - 1;
    // Adds up what setValue answers, not what it was handed, so the rounding differences end up in
    // the last service. A single service skips the loop and receives the whole remainder.
    for (size_t i = 0; i < last; ++i)
        sumC = curr::Add(sumC, setValue(i, curr::Mul(adjustableInternal[i], factor)));
    setValue(last, curr::Sub(curr::Sub(flatAmount, fixedSum), sumC));
}

}  // namespace kalmor
