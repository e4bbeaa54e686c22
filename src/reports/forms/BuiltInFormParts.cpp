/*
 * Supplies the parts from which reports over employees are assembled. A form sorts out its root
 * with EmployeeRootOf and EntriesOf, lays out its bands with the placing helpers, and lets
 * computed labels put new value elements into the engine's result through the Hold functions.
 * GenerateAdjusted then builds the layout, fills in the company line, runs the band engine,
 * paginates and passes the pages to the form for changes such as restarted numbers. Labels are
 * found again by name, so lblFirma, lblSeite and sysPage must match wherever they are used.
 */
#include "reports/forms/BuiltInFormParts.h"

#include "business/BusinessClasses.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/SettingsByName.h"
#include "foundation/CurrencyMath.h"
#include "foundation/TranslationManager.h"
#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"
#include "reports/engine/BandEngine.h"
#include "reports/engine/LayoutBlocks.h"
#include "reports/service/ReportRoots.h"
#include "reports/service/ReportRun.h"
#include "reports/service/ReportService.h"
#include "reports/service/ReportManager.h"
#include "reports/forms/BuiltInFormBases.h"
#include "reports/forms/BandComponents.h"

namespace kalmor {

// The name serves the check alone and is not passed on, so it has to be the one under which the
// manager files formClass; otherwise a repeated call would not be recognised.
void RegisterOnce(TReportFormClass formClass, const char* name) {
    TReportManager& manager = GetReportManager();
    if (!manager.IsRegistered(name)) manager.RegisterReport(std::move(formClass));
}

// A null root fails both casts and returns the empty defaults, as does an object that is neither
// an employee nor a container. Callers can therefore test the two pointers without checking the
// root first.
TEmployeeRoot EmployeeRootOf(TKernObject* root) {
    TEmployeeRoot result;
    if (auto* employee = dynamic_cast<TProjektbearbeiter*>(root)) {
        result.Employee = employee;
    } else if (auto* container = dynamic_cast<TContainer*>(root)) {
        result.Container = container;
        result.ContainerOfEmployees = ContainerOfClass(container, TProjektbearbeiter::StaticClass()) != nullptr;
    }
    return result;
}

std::vector<TProjektbearbeiter*> EntriesOf(TContainer* container) {
    std::vector<TProjektbearbeiter*> employees;
    // A null container and a container without an entry list both end in an empty vector. The
    // returned pointers are borrowed, not owned.
    TKernObjectList* entries = container ? container->EintraegeMember() : nullptr;
    if (!entries) return employees;
    for (int i = 0; i < entries->Count(); ++i)
        if (auto* employee = dynamic_cast<TProjektbearbeiter*>(entries->GetKernObject(i))) employees.push_back(employee);
    return employees;
}

namespace {

// Creates an attribute of the named system type and gives it to the result, which owns it from
// then on; the returned pointer is just for setting the value. The static_cast relies on the type
// name denoting an attribute type, as "Integer", "Currency" and "String" do.
TKernAttribute* NewValue(TKernIndirectElement* result, const char* type) {
    TKernSystem* system = TKernSystem::DefaultSystem();
    TKernDirectElement* value =
        system->GetSystemTypeInfo()->GetAttributeTypeInfoByName(type)->NewDirectElementWithType(nullptr);
    result->SetOwnedValue(value);
    return static_cast<TKernAttribute*>(value);
}

}  // namespace

void HoldInteger(TKernIndirectElement* result, int64_t value) {
    NewValue(result, "Integer")->SetAsVariant(Variant(static_cast<int32_t>(value)));
}

void HoldCurrency(TKernIndirectElement* result, Currency value) { NewValue(result, "Currency")->SetAsVariant(Variant(value)); }

void HoldString(TKernIndirectElement* result, const std::string& value) {
    NewValue(result, "String")->SetAsVariant(Variant(value));
}

std::string MinutesText(int64_t minutes) { return FormatMinutes(1, static_cast<double>(minutes)); }

TMinutesRenderer::TMinutesRenderer() {
    // A missing or null attribute renders as empty text, so it stays distinct from a real zero.
    // Currency and string are tested first because whatever remains is read as whole minutes.
    OnGetAsString = [](TKernDirectElement* value, int32_t, const std::string&) -> std::string {
        auto* attribute = dynamic_cast<TKernAttribute*>(value);
        if (!attribute || attribute->IsNull()) return {};
        const Variant v = attribute->GetAsVariant();
        if (v.Kind() == VarKind::Currency) return CurrToStrNumber(v.AsCurrency(), 2);
        if (v.Kind() == VarKind::String) return v.AsString();
        return MinutesText(v.AsInt64());
    };
}

TDateTime FirstOfMonth(int year, int month) { return EncodeDate(year, month, 1); }

// The day count depends on the year, so February 2024 gives the 29th and February 2023 the 28th.
// The date has no time part and thus marks the start of that day.
TDateTime LastOfMonth(int year, int month) { return EncodeDate(year, month, DaysInMonth(year, month)); }

// The German names are the keys for the translation: month 3 reads names[2], "März". A month
// outside 1 to 12 gives an empty text instead of reading past the table.
std::string LongMonthName(int month) {
    static const char* const names[12] = {"Januar", "Februar", "März",     "April",   "Mai",      "Juni",
                                          "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    return month >= 1 && month <= 12 ? Translate(names[month - 1]) : std::string();
}

std::string DateText(TDateTime date) { return DateToStr(date); }

// The zero test must come before the division. For example, 3 of 8 gives 300 / 8 = 37.5, and 1 of
// 3 gives 33.3333.
Currency Percentage(int64_t value, int64_t divisor) {
    return divisor == 0 ? Currency{} : curr::MulDiv(curr::FromInt(value), 100, divisor);
}

TQRKernLabel& PlaceLabel(TQRCustomBand& band, const std::string& name, const std::string& caption, double x,
                         double y, double width, TLabelAlign align, bool bold) {
    TQRKernLabel& label = band.AddLabel<TQRKernLabel>(name);
    label.Caption = caption;
    label.Style = blocks::Place(x, y, width, 4, 8, bold, align);
    return label;
}

void PlaceRule(TQRCustomBand& band, double x, double y, double width) {
    band.AddLabel<TQRShape>().Style = blocks::RulePlace(x, y, width);
}

void SetUpListForm(TrepQorKernList& form, TxonExpressionHandle& rootHandle,
                   const std::unique_ptr<TKernObjectList>& listed) {
    rootHandle.SetName("hdlBearbeiter");
    rootHandle.SetExpression("self");
    AddCompanyLine(form.pageHeaderBand, 120);
    form.pageHeaderBand.Height = 5;
    // The lambda captures the form's unique_ptr by reference, not the list, so the form may fill
    // or replace the list after this setup. The pointer itself must outlive the band's use of the
    // handler. The result merely refers to the list and does not own it; while there is none, the
    // result is left untouched.
    form.detailBand.OnMakeCurrent = [&listed](TKernElement*, TKernIndirectElement* result, const std::string&) {
        if (listed) result->SetReferenceValue(listed.get());
    };
}

// The offsets 30 and 17 repeat the spacing of the footer: a width of 180 gives back 150 and 163,
// and a width of 267 gives 237 and 250. The rule below the title is among the title band's labels,
// so it is widened too.
void FitToWidth(TrepQorKernList& form, double width) {
    for (const auto& label : form.titleBand.Labels()) label->Style.Width = width;
    for (const auto& label : form.pageFooterBand.Labels()) {
        if (label->Name == "lblSeite") label->Style.X = width - 30;
        if (label->Name == "sysPage") label->Style.X = width - 17;
    }
}

// The caption starts empty because the company is read at generation time, when FillCompany looks
// for this label name in the built layout.
void AddCompanyLine(TQRCustomBand& band, double width) {
    TQRKernLabel& label = PlaceLabel(band, "lblFirma", "", 0, 0, width);
    label.Style.Size = 7;
}

namespace {

std::string CompanyText() {
    TKernObject* company = GetObjectProperty("Firma");
    return company ? company->GetStringRepresentation(1) : std::string();
}

// A layout may lack the page header or the title band, so a null band is skipped.
void FillCompany(TReportBand* band, const std::string& text) {
    if (!band) return;
    for (TReportLabel& label : band->Labels)
        if (label.Name == "lblFirma") label.Caption = text;
}

}  // namespace

// The order matters: the company text has to be in the layout before the engine and Paginate work
// from it, and the adjustment comes last because it edits finished pages. An empty Pages function
// leaves them as they are.
std::shared_ptr<TReportRun> GenerateAdjusted(TxonKernQuickRep& report, const std::string& title,
                                             const TRunAdjustments& adjustments) {
    ApplyPrintOffsets(report.Page);
    auto run = std::make_shared<TReportRun>();
    run->Title = title;
    run->Layout = report.BuildLayout();
    const std::string company = CompanyText();
    FillCompany(run->Layout->PageHeader.get(), company);
    FillCompany(run->Layout->Title.get(), company);
    TBandEngine engine(*run->Layout);
    run->Stream = engine.Generate(nullptr);
    run->Pages = Paginate(*run->Layout, run->Stream, DateToStr(Today()));
    if (adjustments.Pages) adjustments.Pages(run->Pages);
    return run;
}

// The counter is reset after the page that holds endBand, so that page still carries its running
// number wherever the band stands on it. With endBand on pages 2 and 3 of four, the pages print 1,
// 2, 1, 1.
void RestartPageNumbers(TPagedReport& pages, const std::string& endBand, const std::string& pageLabel) {
    int32_t counter = 1;
    for (TReportPage& page : pages.Pages) {
        bool ends = false;
        for (TPlacedBand& placed : page.Bands) {
            if (placed.Record->Band->Name == endBand) ends = true;
            if (placed.Record->Band->Kind != TBandKind::PageFooter) continue;
            // Fields and Texts run in parallel, so the index of the matching field picks the text
            // to replace; the double bound covers lists of unequal length.
            for (size_t i = 0; i < placed.Record->Fields.size() && i < placed.Texts.size(); ++i)
                if (placed.Record->Fields[i].Label->Name == pageLabel) placed.Texts[i] = std::to_string(counter);
        }
        counter = ends ? 1 : counter + 1;
    }
}

}  // namespace kalmor
