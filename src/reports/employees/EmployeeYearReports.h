#pragma once
// The year reports over employees and the holiday control.
//
// TrepBearbJahr (REPBEARBJAHR) asks for a year ("Jahr"), titles the report
// with its descendant's title and the year and lists an employee or the
// employees of a container ordered by their text; a container of other
// entries raises "repBearbFerien: Liste enthält nicht nur Bearbeiter.", any
// other root "repBearbFerien: ungültiges RootObject.". It has no title of
// its own (GetReportTitle is abstract), so it is registered as the base of
// other reports: never offered, and a run of it by name is refused. Hours print as decimal hours, or as hours and minutes when the
// setting "AnzeigeMinuten" is 1; only then are they rounded to a multiple
// of the setting "RundenMinuten" (a negative value by its absolute value).
//
// TrepBearbFerien (REPBEARBFERIEN, "Ferienkontrolle") prints per employee
// the holidays taken in each month of the year and their total, the year's
// entitlement, the carry-over into the year and the remaining credit
// (carry-over + entitlement - taken).
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/Variant.h"
#include "reports/forms/BuiltInFormParts.h"
#include "reports/forms/BuiltInFormBases.h"

namespace kalmor {

class TKernObjectList;
class TProjektbearbeiter;

class TrepBearbJahr : public TrepQorKernList {
    KERN_CLASS(TrepBearbJahr, TrepQorKernList)
public:
    TrepBearbJahr();
    ~TrepBearbJahr() override;

    TxonExpressionHandle hdlBearbeiter;
    TKernRootedHandle* GetFormKernHandle() override { return &hdlBearbeiter; }
    std::shared_ptr<TReportRun> Generate() override;

    // The title of the report; false: the report does not run.
    virtual bool GetReportTitle(std::string& title);
    void theReportCreateReport(TObject* sender, bool& cancel);
    // The minutes as the report shows them (rounded in the hours-and-minutes
    // mode).
    std::string FormatHolidayMinutes(Currency minutes) const;

    int32_t Year() const { return year_; }
    int32_t DisplayMode() const { return displayMode_; }

protected:
    int32_t year_ = 0;
    int32_t displayMode_ = 4;
    int32_t roundStep_ = 0;
    std::string periodCondition_;
    std::unique_ptr<TKernObjectList> list_;  // the listed employees
};

class TrepBearbFerien : public TrepBearbJahr {
    KERN_CLASS(TrepBearbFerien, TrepBearbJahr)
public:
    TrepBearbFerien();
    ~TrepBearbFerien() override;

    bool GetReportTitle(std::string& title) override;
    void CreateReport(TObject* sender, bool& cancel);
    // Computes the values of the employee (the band's element); an element
    // that is no employee raises.
    void detailBandBeforePrint(TKernElement* element);

    // Index 0: carry-over, 1..12: months, 13: total taken, 14: total taken
    // minus carry-over.
    const std::array<Currency, 15>& Values() const { return values_; }
    Currency Guthaben() const { return guthaben_; }
    Currency Rest() const { return rest_; }

private:
    void Evaluate(TKernElement* element, const std::string& expression, TKernIndirectElement* result);
    std::array<Currency, 15> values_{};
    Currency guthaben_{};
    Currency rest_{};
    TKernElement* computedFor_ = nullptr;
    TMinutesRenderer display_;
};

}  // namespace kalmor
