/*
 * Prints a year report with one page per employee, here the holiday account in minutes by month.
 * TrepBearbJahr holds what such reports share: it asks for the year, checks the root object,
 * builds the sorted list and formats minutes, while a derived form supplies the title through
 * GetReportTitle. TrepBearbFerien adds the labels and the figures: the first label evaluated for
 * an employee triggers detailBandBeforePrint, and the others read values_, guthaben_ and rest_
 * until the employee changes.
 */
#include "reports/employees/EmployeeYearReports.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "business/common/AmountsAndTimes.h"
#include "foundation/CurrencyMath.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "foundation/xonUtils.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateTime.h"
#include "platform/RuntimeErrors.h"
#include "reports/service/ReportRegistry.h"
#include "reports/service/ReportService.h"
#include "reports/service/ReportRun.h"

namespace kalmor {
namespace {

// Currency stores ten-thousandths, so 90 minutes are held as 900000 and WholeMinutes turns that
// back into 90.
Currency Minutes(int64_t minutes) { return Currency::FromScaled(minutes * 10000); }
int64_t WholeMinutes(Currency minutes) { return curr::MulDiv(minutes, 1, 10000).Scaled; }

const char* const kMonthCaptions[12] = {"Jan.", "Feb.", "März", "April", "Mai",  "Juni",
                                        "Juli", "Aug.", "Sept.", "Okt.", "Nov.", "Dez."};

// The employees of the root ordered by their text, or the single employee.
std::unique_ptr<TKernObjectList> ListOf(const TEmployeeRoot& root) {
    // A single employee wins over a container. One of the two must be set, which
    // theReportCreateReport ensures by throwing before it calls this.
    auto list = std::unique_ptr<TKernObjectList>(
        TKernObjectList::CreateTypedList(TKernSystem::DefaultSystem(), TUserEintrag::StaticClass()));
    std::vector<TProjektbearbeiter*> employees =
        root.Employee ? std::vector<TProjektbearbeiter*>{root.Employee} : EntriesOf(root.Container);
    std::stable_sort(employees.begin(), employees.end(), [](TProjektbearbeiter* a, TProjektbearbeiter* b) {
        return CompareTextLocale(a->GetStringRepresentation(1), b->GetStringRepresentation(1)) < 0;
    });
    for (TProjektbearbeiter* e : employees) list->AddKernObject(e);
    return list;
}

}  // namespace

// ------------------------------------------------------------ TrepBearbJahr

TrepBearbJahr::TrepBearbJahr() {
    SetUpListForm(*this, hdlBearbeiter, list_);
    detailBand.ForceNewPage = true;  // each employee begins a page
    theReport.OnCreateReport = [this](TObject* sender, bool& cancel) { theReportCreateReport(sender, cancel); };
}

TrepBearbJahr::~TrepBearbJahr() = default;

// A derived form has to override this; TrepBearbJahr alone has no title and cannot be run.
bool TrepBearbJahr::GetReportTitle(std::string&) { throw EAbstractError(); }

void TrepBearbJahr::theReportCreateReport(TObject*, bool& cancel) {
    // Only a confirmed, valid year clears this. After a dismissed prompt the title, the settings
    // and the list are still set up, but year_ and the period condition keep their former values.
    cancel = true;
    std::string title;
    if (!GetReportTitle(title)) return;
    int32_t year = DecodeDate(Today()).Year;
    if (Prompts().AskYear("Jahr", Translate(title), year)) {
        TDateTime first;
        if (!TryEncodeDate(year, 1, 1, first))
            throw ExonBusinessRuleError(nullptr, "", nullptr,
                                        Format(Translate("Ungültige Datumsangaben. Jahr: %s."), {std::to_string(year)}));
        year_ = year;
        cancel = false;
    }
    SetTitle(Translate(title) + " " + std::to_string(year));
    const int32_t setting = GetIntegerProperty("AnzeigeMinuten");
    // Setting 1 becomes mode 3 and setting 2 mode 4; every other value falls back to 4.
    // FormatHolidayMinutes rounds in mode 3 only, so roundStep_ matters just for setting 1.
    displayMode_ = setting == 1 || setting == 2 ? setting + 2 : 4;
    roundStep_ = GetIntegerProperty("RundenMinuten");
    if (!cancel)
        periodCondition_ = SqlHelper().BetweenDates("datum", EncodeDate(year_, 1, 1), EncodeDate(year_, 12, 31));
    const TEmployeeRoot root = EmployeeRootOf(GetRootObject());
    if (root.Employee) {
        hdlRootList.SetExpression("");
    } else if (root.Container && root.ContainerOfEmployees) {
        hdlRootList.SetExpression("self->orderby(asstring)");
    } else if (root.Container) {
        throw ExonBusinessRuleError(nullptr, "", nullptr, Translate("repBearbFerien: Liste enthält nicht nur Bearbeiter."));
    } else {
        throw ExonBusinessRuleError(nullptr, "", nullptr, Translate("repBearbFerien: ungültiges RootObject."));
    }
    list_ = ListOf(root);
}

std::string TrepBearbJahr::FormatHolidayMinutes(Currency minutes) const {
    if (displayMode_ > 3) return FormatMinutes(displayMode_, static_cast<double>(WholeMinutes(minutes)));
    int64_t whole = WholeMinutes(minutes);
    // The size is rounded without its sign, so -50 and 50 come out equally large and a negative
    // balance is not rounded differently from a positive one.
    const int64_t rounded = RoundToMultiple(roundStep_, static_cast<double>(std::llabs(whole)));
    whole = whole < 0 ? -rounded : rounded;
    return FormatMinutes(displayMode_, static_cast<double>(whole));
}

std::shared_ptr<TReportRun> TrepBearbJahr::Generate() {
    return GenerateAdjusted(theReport, caption_, {});
}

// ---------------------------------------------------------- TrepBearbFerien

TrepBearbFerien::TrepBearbFerien() {
    // Replaces the handler the base constructor has just set, so that CreateReport can also drop
    // the cached employee.
    theReport.OnCreateReport = [this](TObject* sender, bool& cancel) { CreateReport(sender, cancel); };
    display_.OnGetAsString = [this](TKernDirectElement* value, int32_t, const std::string&) -> std::string {
        auto* attribute = dynamic_cast<TKernAttribute*>(value);
        if (!attribute || attribute->IsNull()) return {};
        return FormatHolidayMinutes(attribute->GetAsVariant().AsCurrency());
    };
    // The employee and the year, the month captions, the holidays of each
    // month and the account below them.
    constexpr double captionWidth = 38, column = 10.6, first = captionWidth + 1;
    detailBand.Height = 62;
    const auto evaluate = [this](TKernElement* element, const std::string& expression, TKernSubscriber*,
                                 TKernIndirectElement* result) { Evaluate(element, expression, result); };
    const auto value = [&](const std::string& name, const std::string& key, double x, double y, double width) {
        TQRKernLabel& label = PlaceLabel(detailBand, name, "", x, y, width, TLabelAlign::Right);
        label.SetExpression(key);
        label.OnEvaluate = evaluate;
        label.DispRenderer = &display_;
        return &label;
    };
    TQRKernLabel& employee = PlaceLabel(detailBand, "lblBearbeiter", "", 0, 2, 120, TLabelAlign::Left, true);
    employee.SetExpression("self");
    employee.Style.Size = 10;
    TQRKernLabel& year = PlaceLabel(detailBand, "lblJahr", "", 150, 2, 30, TLabelAlign::Right, true);
    year.SetExpression("Jahr");
    year.OnEvaluate = evaluate;
    year.Style.Size = 10;
    PlaceRule(detailBand, 0, 8, 180);
    for (int m = 0; m < 13; ++m) {
        const double x = first + m * column;
        PlaceLabel(detailBand, "", m < 12 ? kMonthCaptions[m] : "Total:", x, 10, column, TLabelAlign::Right, true);
        // Keys 1 to 12 are the months and 13 the total; Evaluate uses them directly as indexes
        // into values_.
        value("lblMonat" + std::to_string(m + 1), std::to_string(m + 1), x, 16, column);
    }
    PlaceLabel(detailBand, "", "Ferien (Std.):", 0, 16, captionWidth);
    PlaceRule(detailBand, 0, 22, 180);
    // The keys "0" and "13" read the carry-over and the year's total from values_, the latter
    // being the slot the month row prints too, while Guthaben and Rest have fields of their own.
    const struct {
        const char* caption;
        const char* name;
        const char* key;
        double y;
    } account[] = {{"Ferienguthaben (Std.):", "lblDatGuthaben", "Guthaben", 26},
                   {"+ Vortrag vom Vorjahr:", "lblVortrag", "0", 31},
                   {"- Total bezogen:", "lblTotalBezogen", "13", 36},
                   {"Rest Ferienguthaben (Std.):", "lblDatRest", "Rest", 43}};
    for (const auto& line : account) {
        PlaceLabel(detailBand, "", line.caption, 0, line.y, 60, TLabelAlign::Left, line.key == std::string("Rest"));
        value(line.name, line.key, first + 12 * column, line.y, column)->Style.Bold = line.key == std::string("Rest");
    }
    PlaceRule(detailBand, first + 11 * column, 41, 2 * column);
}

TrepBearbFerien::~TrepBearbFerien() = default;

bool TrepBearbFerien::GetReportTitle(std::string& title) {
    // Left untranslated, because theReportCreateReport passes it through Translate for the prompt
    // and the title.
    title = "Ferienkontrolle";
    return true;
}

void TrepBearbFerien::CreateReport(TObject* sender, bool& cancel) {
    theReportCreateReport(sender, cancel);
    // A new run may be for another year, so the same employee must not be served from the old
    // figures.
    computedFor_ = nullptr;
}

// Failures are not caught here: if a holiday figure cannot be computed, the exception leaves the
// method before computedFor_ is set, and the employee is not marked as computed.
void TrepBearbFerien::detailBandBeforePrint(TKernElement* element) {
    auto* employee = dynamic_cast<TProjektbearbeiter*>(element);
    if (!employee)
        throw ExonBusinessRuleError(nullptr, "", nullptr,
                                    Translate("TrepBearbFerien.detailBandBeforePrint: CurrentObject ist kein Bearbeiter."));
    values_.fill(Currency{});
    for (int m = 1; m <= 12; ++m)
        values_[m] = Minutes(employee->GetFerien(FirstOfMonth(year_, m), LastOfMonth(year_, m)));
    const TDateTime january = EncodeDate(year_, 1, 1);
    values_[0] = Minutes(employee->GetFerienVortrag(january));
    guthaben_ = Minutes(employee->GetFerienVorgabe(january, EncodeDate(year_, 12, 31)));
    for (int m = 1; m <= 12; ++m) values_[13] = curr::Add(values_[13], values_[m]);
    values_[14] = curr::Sub(values_[13], values_[0]);
    // Carry-over + entitlement - taken: 960 + 9600 - 4800 minutes leave 5760, which is 96 hours.
    // It turns negative when more was taken than was available.
    rest_ = curr::Sub(curr::Add(values_[0], guthaben_), values_[13]);
    computedFor_ = element;
}

void TrepBearbFerien::Evaluate(TKernElement* element, const std::string& expression, TKernIndirectElement* result) {
    if (element != computedFor_) detailBandBeforePrint(element);
    if (expression == "Jahr") return HoldString(result, std::to_string(year_));
    if (expression == "Guthaben") return HoldCurrency(result, guthaben_);
    if (expression == "Rest") return HoldCurrency(result, rest_);
    // std::atoi gives 0 for text that is no number, and 0 is the carry-over. A new key made of
    // letters therefore has to be handled above this line.
    const int index = std::atoi(expression.c_str());
    if (index >= 0 && index <= 13) HoldCurrency(result, values_[static_cast<size_t>(index)]);
}

namespace {
// TrepBearbJahr is registered as a base form, TrepBearbFerien as one that can be run.
const bool registered = AddReportRegistration([] {
    RegisterOnce(BaseReportFormClassOf<TrepBearbJahr>(), "REPBEARBJAHR");
    RegisterOnce(ReportFormClassOf<TrepBearbFerien>(), "REPBEARBFERIEN");
});
}  // namespace

}  // namespace kalmor
