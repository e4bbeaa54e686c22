#pragma once
// What the built-in reports over employees share: the employee or container
// of employees they run on, the value elements their computed labels hand
// to the engine, the texts of minutes, the company line of their page
// headers, and a generation whose layout and pages the form may adjust
// (page numbers that restart per employee).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Variant.h"
#include "binding/KernStringPack.h"
#include "reports/engine/ReportLayout.h"

namespace kalmor {

class TContainer;
class TrepQorKernList;
class TKernIndirectElement;
class TKernObjectList;
class TxonExpressionHandle;
class TKernObject;
class TProjektbearbeiter;
class TQRCustomBand;
class TQRKernLabel;
class TxonKernQuickRep;
struct TPagedReport;
struct TReportFormClass;
struct TReportRun;

// Registers the form class with the report manager under the name unless
// the name is registered.
void RegisterOnce(TReportFormClass formClass, const char* name);

// The root of a report over employees.
struct TEmployeeRoot {
    TProjektbearbeiter* Employee = nullptr;  // a single employee
    TContainer* Container = nullptr;         // a container, whatever its entries
    bool ContainerOfEmployees = false;        // its entry class is the employee's or derives from it
};
TEmployeeRoot EmployeeRootOf(TKernObject* root);
// The employees of the container's entries in list order (entries that are
// no employee are left out).
std::vector<TProjektbearbeiter*> EntriesOf(TContainer* container);

// New value elements held (owned) by the result.
void HoldInteger(TKernIndirectElement* result, int64_t value);
void HoldCurrency(TKernIndirectElement* result, Currency value);
void HoldString(TKernIndirectElement* result, const std::string& value);

// Whole minutes as the setting "AnzeigeMinuten" shows them.
std::string MinutesText(int64_t minutes);
// A display renderer that writes an integer value as minutes (MinutesText),
// a currency value with two decimals, a text as it is.
class TMinutesRenderer : public TKernAsStringRenderer {
public:
    TMinutesRenderer();
};

// The day of a date (its time part dropped) and calendar helpers.
TDateTime FirstOfMonth(int year, int month);
TDateTime LastOfMonth(int year, int month);
// The long name of the month, translated ("März").
std::string LongMonthName(int month);
// The date as the short date format writes it ("c" without a time).
std::string DateText(TDateTime date);

// value * 100 / divisor as a percentage with four decimals, rounded once;
// 0 when the divisor is 0.
Currency Percentage(int64_t value, int64_t divisor);

// A label at a place of a band, the common font size of these reports.
TQRKernLabel& PlaceLabel(TQRCustomBand& band, const std::string& name, const std::string& caption, double x,
                         double y, double width, TLabelAlign align = TLabelAlign::Left, bool bold = false);
// A line across the band at y.
void PlaceRule(TQRCustomBand& band, double x, double y, double width);
// Sets up a list form of these reports: its root handle on the root itself
// (a single employee or a container), the company line in the page header
// and the detail band over the form's own list of what it prints.
void SetUpListForm(TrepQorKernList& form, TxonExpressionHandle& rootHandle,
                   const std::unique_ptr<TKernObjectList>& listed);
// The title and the page number of a list form across the width (a
// landscape page).
void FitToWidth(TrepQorKernList& form, double width);
// The company line (the address of the setting "Firma") at the top left of
// the band; empty without the setting.
void AddCompanyLine(TQRCustomBand& band, double width);

// Generates the report's pages like the base does, with the company line
// filled in, letting the form rewrite the page data afterwards.
struct TRunAdjustments {
    std::function<void(TPagedReport& pages)> Pages;
};
std::shared_ptr<TReportRun> GenerateAdjusted(TxonKernQuickRep& report, const std::string& title,
                                             const TRunAdjustments& adjustments);
// Page numbers that restart at 1 after every page holding a record of the
// band named endBand: the text of the page footer's label pageLabel.
void RestartPageNumbers(TPagedReport& pages, const std::string& endBand, const std::string& pageLabel);

}  // namespace kalmor
