#pragma once
// The employee time statement (REPBEARBZEITABRECHNUNG,
// "Mitarbeiter-Zeitabrechnung"): per employee, one page with a twelve-month
// grid of a year up to a chosen month ("Monat": month and year) and the
// holiday account below it.
//
// Rows: productive and internal minutes (from the month sums of the
// services) and holidays, each with its share of the actual and of the
// target time; the actual time (services without the time corrections,
// plus holiday absences), the target, the overtime brought into each month,
// the time corrections (services of the activity of the setting
// "Zeitkorrektur") and the overtime balance (brought forward + actual +
// corrections - target; 0 for an employee without an overtime balance).
// Months after the chosen one print empty except the target, whose total
// covers the whole year. The holiday account starts at the latest
// carry-over up to the month's end: one dated 1 January or earlier shows
// the carry-over from the previous year, the year's entitlement and the
// credit; one within the year shows "Ferienvortrag per <date>" alone. Then
// the holidays taken since the carry-over and the balance at the month's
// end. A figure that fails prints empty; a share of 0 minutes is 0. Minutes
// are read under the reader's read check (of the month sums and of the
// corrections' services): a figure made from minutes he may not read prints
// empty as well, and so does every total, share and balance made from it.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reports/forms/BuiltInFormParts.h"
#include "reports/forms/BuiltInFormBases.h"

namespace kalmor {

class TKernObjectList;
class TLeistSum;
class TProjektbearbeiter;

class TrepBearbZeitabrechnung : public TrepQorKernList {
    KERN_CLASS(TrepBearbZeitabrechnung, TrepQorKernList)
public:
    TrepBearbZeitabrechnung();
    ~TrepBearbZeitabrechnung() override;

    TxonExpressionHandle hdlBearbeiter;
    TKernRootedHandle* GetFormKernHandle() override { return &hdlBearbeiter; }
    std::shared_ptr<TReportRun> Generate() override;

    void theReportCreateReport(TObject* sender, bool& cancel);
    // Computes the figures of the employee.
    void detailBandBeforePrint(TProjektbearbeiter* employee);
    // The month of a label's expression: its text without letters as a
    // number, 0 when nothing is left.
    static int32_t MonthOfExpression(const std::string& expression);
    // Deletes the month sums of the previous employee.
    void ClearSums();

    // The figures of the employee printed last (none: it failed).
    using TFigure = std::optional<int64_t>;
    struct TFigures {
        std::array<TFigure, 13> Z, W, S, U, B;  // index 1..12
        TFigure ZTotal, WTotal, STotal, UJanuary;
        TFigure HV, HE, HT;
        bool CarryOverWithinYear = false;
        TDateTime CarryOverDate = 0;
    };
    const TFigures& Figures() const { return figures_; }

private:
    void Evaluate(TKernElement* element, const std::string& expression, TKernIndirectElement* result);
    TLeistSum* SumOfMonth(int32_t month) const;
    TFigure ServiceMinutes(int32_t month, const char* kind) const;
    void AddGridRow(const std::string& caption, const std::string& prefix, double y, bool total, bool bold);

    int32_t year_ = 0;
    int32_t month_ = 0;
    std::string correctionId_ = "0";
    TProjektbearbeiter* employee_ = nullptr;
    std::unique_ptr<TKernObjectList> employees_;  // the listed employees
    std::vector<TLeistSum*> sums_;
    TFigures figures_;
    TKernElement* computedFor_ = nullptr;
    TMinutesRenderer display_;
};

}  // namespace kalmor
