#pragma once
// The default data of a database: everything the program relies on (system
// settings, languages, rights, groups and the first user, reference data),
// created where it is missing, and the conversions of data that older
// releases wrote. A new database (no version text, version number 0)
// receives its whole initial content here; an existing one the defaults
// that newer releases brought. Defaults are found by a key of their own or
// by the emptiness of their class, never overwritten, and a default that a
// user deleted comes back at the next run.
//
// The start-up's data update fills or upgrades the database by
// UpdateDatabaseData: the caller holds the upgrade lock; main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "business/common/AmountsAndTimes.h"

namespace kalmor {

class TBAMLString;
class TBerichtIntern;
class TBerichtWord;
class TRechnung;
class TWrapperLinkTyp;

// --- Process-wide defaults -----------------------------------------------
// Set at program start from the locale (country by its territory: de_CH
// gives "CH"; "CH", "DE", "AT", "UK", else "AN"), the language code of the
// program and the currency of the country ("CHF" for "CH", "GBP" for "UK",
// else "EUR"). Setting up a new database assigns the codes chosen for it
// before its first run.
struct TDefaultCodes {
    std::string Country;
    std::string Language;
    std::string Currency;
};
TDefaultCodes& DefaultCodes();
// The currency of a country code.
std::string CurrencyOfCountry(const std::string& country);
// The defaults of a country and language: the currency follows the country.
void SetDefaultCodes(const std::string& country, const std::string& language);

// --- Sub-steps that other units plug in -----------------------------------
// Each runs at its place of the step order when set; a step left empty is
// skipped. They start as the link types, the folder tree and the report
// definitions below (the process-state reset puts these back). The folder
// tree saves at its end; an error of the report definitions is dropped,
// every other error ends the step.
struct TDefaultDataSubSteps {
    std::function<void()> LinkTypes;          // after the constraints
    std::function<void()> FolderTree;         // after the rights and users
    std::function<void()> ReportDefinitions;  // after the obsolete settings
};
TDefaultDataSubSteps& DefaultDataSubSteps();

// --- The step ----------------------------------------------------------------
// The whole default-data step on the default object space, in its fixed
// order; saves as it goes. Raises what a sub-step raises (the report
// definitions excepted); what earlier saves wrote stays stored.
void CreateDefaultData();
// Runs CreateDefaultData, on a new database imports the postal codes of the
// default country from the program's folder (PlzImporter.h), and then
// records programVersion as the database's version and saves: the entry of the start-up's data update and of setting
// up a new database. When the step raises, the version stays, so the next
// start runs it again.
void UpdateDatabaseData(int64_t programVersion);

// The early phase of the upgrade registry with the database's version.
void RunEarlyUpgrades();
// The conversions of old data above the database's version (none on a new
// database), each a recorded step of its own ("Conversion <threshold>",
// RunRecordedStep), then the late phase of the upgrade registry.
void DoConversions();
// Deletes the settings that the program no longer uses.
void RemoveObsoleteSettings();
// Fills the attribute in every language of the database with the German
// text translated into that language.
void SetTextInAllLanguages(TBAMLString* attribute, const std::string& germanText);

// --- Sub-steps ---------------------------------------------------------------
void CreateDefaultLanguages();
void CreateDefaultSettings();
void CreateDefaultRights();
// Communication types, address patterns, id generators, project types and
// absence types.
void CreateDefaultEntryTypes();
void CreateDefaultConstraints();
// The number generator, tariff steps, employee levels, currencies and VAT
// types; saves at its end.
void CreateDefaultReferenceData();
void CreateDefaultClassSettings();
void CreateDefaultInvoiceGrid();
// The built-in link types and the default wrapper link types.
void CreateDefaultLinkTypes();
// The folders below the master-data, settings and public folders, the
// groups' root entries, the search folder and (new database) the address
// groups; saves at its end.
void CreateDefaultFolders();
// The default report definitions (Word and Excel templates, built-in
// reports); on an existing database the ones an upgrade adds start inactive.
void CheckDefaultBerichte();
// The internal names of the built-in reports that the default definitions
// name, in their order: each must be a report the report manager runs.
std::vector<std::string> DefaultBuiltInReportNames();

// --- Lookups of the defaults ---------------------------------------------------
// The first wrapper link type whose roles A and B have exactly these
// expressions, or none.
TWrapperLinkTyp* FindWrapperLinkTyp(const std::string& expressionA, const std::string& expressionB);
// The template definition whose class list reads exactly classes and that
// has a document of the German path (upper case, without extension), or none.
TBerichtWord* FindWordReport(const std::string& classes, const std::string& germanPath);
// The first built-in definition that the condition selects, or none.
TBerichtIntern* FindInternalReport(const std::string& condition);

// --- Values of the defaults ----------------------------------------------------
// The names of the default VAT types by kind (0 normal, 1 reduced, 2 export,
// 3 exempt) for the default country, and the rate of a kind in percent.
// MWSTTypDefault refers to the normal type of this table.
std::string DefaultVatName(int kind);
Currency DefaultVatRate(int kind);

// The flat-rate split of an invoice: factor := (flat amount - fixed values) /
// sum of the adjustable services' internal values; every adjustable service
// but the last is given its internal value times the factor, and the last the
// flat amount less the fixed values and less what the others hold after they
// were given theirs. setValue(i, value) gives the i-th adjustable service its
// external value and answers the external value it then holds (a service
// rounds it to its minutes and currency). Nothing is given when there is
// nothing adjustable or the factor is not above 0.
void SplitFlatRate(Currency flatAmount, Currency fixedSum, const std::vector<Currency>& adjustableInternal,
                   const std::function<Currency(size_t index, Currency value)>& setValue);

}  // namespace kalmor
