/*
 * Builds the page layouts of three employee reports and registers a factory for each of them. A
 * report object comes from its factory, and its BuildLayout returns a layout of bands and labels
 * whose expressions, such as "name" or "curr2", are resolved against kern objects when the report
 * runs. The list and the detail report read employees directly. The turnover report first asks for
 * a month, then creates an evaluation object whose rows feed nested bands: employee, project,
 * phase, expense success. That layout keeps a raw pointer to the evaluation, so the report object
 * has to outlive the layout.
 */
#include "reports/employees/EmployeeLists.h"

#include "business/BusinessClasses.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"
#include "reports/engine/LayoutBlocks.h"
#include "reports/engine/ListReport.h"
#include "reports/service/ReportRegistry.h"
#include "reports/service/ReportService.h"

namespace kalmor {

namespace {

constexpr const char* kYesNo = "Ja;Nein";
// Both the height of a text line and the step by which the list and detail layouts move y down.
// The turnover layout places its lines at fixed offsets, so a change here does not move those.
constexpr double kLine = 4.5;

// The alignment is fixed to left. Callers that need another one, or a taller label for a larger
// font, change the Style of the returned label.
TReportLabel Caption(const std::string& name, const std::string& text, double x, double y, double width,
                     bool bold = false, double size = 9) {
    return blocks::Text(name, text, blocks::Place(x, y, width, kLine, size, bold, TLabelAlign::Left));
}

// The expression is evaluated per element, whereas a Caption carries text fixed when the layout is
// built.
TReportLabel Value(const std::string& name, const std::string& expression, double x, double y, double width,
                   TLabelAlign align = TLabelAlign::Left, const std::string& format = "") {
    return blocks::Value(name, expression, blocks::Place(x, y, width, kLine, 9, false, align), format);
}

TReportLabel RuleAt(double y, double width) { return blocks::Rule(0, y, width); }

// "Seite x von y" at the right end of a page footer.
void AddPageOfPages(TReportBand& footer, double width) {
    footer.Add(blocks::PageOfPagesLabel("", blocks::Place(width - 34, 2, 34, kLine, 8, false, TLabelAlign::Right)));
}

// A null pointer and an object of another class both fail the cast, so neither counts as an
// employee.
bool IsEmployee(TKernObject* object) { return dynamic_cast<TProjektbearbeiter*>(object) != nullptr; }

// Casts without a check, so both arguments must be employees; a band that sorts with it also needs
// IsEmployee as its filter. Equal names give false in both directions, as a sort comparison
// requires.
bool NameBefore(TKernObject* a, TKernObject* b) {
    return CompareTextLocale(static_cast<TProjektbearbeiter*>(a)->NameMember()->GetAsString(),
                             static_cast<TProjektbearbeiter*>(b)->NameMember()->GetAsString()) < 0;
}

class TBearbeiterListReport : public TBuiltInReport {
public:
    std::unique_ptr<TReportLayout> BuildLayout(TKernObject* root, IReportPrompts&) override {
        return BearbeiterListLayout(root);
    }
};

// The turnover statement: the evaluation object is made for the run and
// deleted with the report.
class TBearbeiterUmsatzReport : public TBuiltInReport {
public:
    ~TBearbeiterUmsatzReport() override { Release(); }
    std::unique_ptr<TReportLayout> BuildLayout(TKernObject* root, IReportPrompts& prompts) override {
        const DateParts today = DecodeDate(Now());
        int32_t askedMonth = today.Month, askedYear = today.Year;
        // The two variables go in as today's month and year, the default, and come back as the
        // choice. When the prompt returns false, the method leaves before Release, so an
        // evaluation from an earlier run stays as it was.
        if (!prompts.AskMonth("Monat", Translate("Monat für Auswertung"), askedMonth, askedYear)) return nullptr;
        // Drops the evaluation of an earlier call, so the report holds at most one. A layout built
        // by that earlier call still points to the deleted object and must not be used any more.
        Release();
        if (!root) return nullptr;
        evaluation_ = TKernObject::CreateOfClass<TUmsatzauswertung>(root->GetKernSystem());
        // Root, month and year are filled in before the layout gets the object, because the layout
        // reads its rows from this object through "details".
        evaluation_->RootObjectMember()->SetKernObject(root);
        evaluation_->MonatMember()->SetAsInteger(askedMonth);
        evaluation_->JahrMember()->SetAsInteger(askedYear);
        return BearbeiterUmsatzLayout(evaluation_, "details", askedMonth, askedYear);
    }

private:
    // Resetting the pointer lets BuildLayout and the destructor both call this without deleting
    // the same object twice.
    void Release() {
        if (evaluation_) evaluation_->Delete();
        evaluation_ = nullptr;
    }
    // Owned by this report; null until a month has been chosen for a root, and again after
    // Release.
    TUmsatzauswertung* evaluation_ = nullptr;
};

TReportDetail* RowOf(TKernElement* element) { return dynamic_cast<TReportDetail*>(element); }

// The accessor is passed as a member pointer, so one helper serves any currency field of the row.
// An element that is not a row yields a default Currency, which the expense success band treats as
// zero.
Currency RowAmount(TKernElement* element, TxonCurrency* (TReportDetail::*member)() const) {
    TReportDetail* row = RowOf(element);
    return row ? (row->*member)()->GetAsCurrency() : Currency{};
}

// Without a lead currency the text is empty, and the amounts print with no currency beside them.
std::string LeadCurrencyText() {
    TWaehrung* lead = TWaehrung::GetLeitwaehrung();
    return lead ? lead->GetStringRepresentation(0) : std::string();
}

// Ignores the root, since the layout is the same for any employee and reaches its object through
// "self".
class TBearbeiterDetailReport : public TBuiltInReport {
public:
    std::unique_ptr<TReportLayout> BuildLayout(TKernObject*, IReportPrompts&) override {
        return BearbeiterDetailLayout();
    }
};

}  // namespace

std::unique_ptr<TReportLayout> BearbeiterListLayout(TKernObject* root) {
    TListReportSpec spec;
    spec.Name = "REPBEARBLIST";
    spec.Company = blocks::CompanyName();
    spec.Title = "Bearbeiters";
    // A container lists its entries; anything else, a null root included, is taken as the single
    // object to print.
    spec.ListExpression = dynamic_cast<TContainer*>(root) ? "eintraege" : "self";
    // The widths add up to 170, and with a gap of 2 between neighbours the six columns span 180.
    // The positions of the rates below repeat the first three widths.
    spec.Columns = {
        {"Nr", "Nr:", "lohnNR", 16, TLabelAlign::Left, "", nullptr, 1, false},
        {"Name", "Name:", "name", 42, TLabelAlign::Left, "", nullptr, 1, false},
        {"Stufe", "Bearbeiterstufe:", "stufe.bezeichnung", 32, TLabelAlign::Left, "", nullptr, 1, false},
        {"Login", "Login-Name:", "loginname", 30, TLabelAlign::Left, "", nullptr, 1, false},
        {"Tagespauschale", "Tagespauschale:", "tagespauschaleExt", 28, TLabelAlign::Right, blocks::kTwoDigitsFormat,
         nullptr, 1, false},
        {"Aktiv", "Aktiv?", "aktiv", 22, TLabelAlign::Left, kYesNo, nullptr, 1, false},
    };
    std::unique_ptr<TReportLayout> layout = BuildListReport(spec);
    const double width = layout->Page.PageWidth() - layout->Page.Left - layout->Page.Right;
    // The filter, the order and the extra lines go onto the band that BuildListReport has already
    // made, so the columns stay in its first line.
    TReportBand& detail = *layout->Details.front();
    detail.Filter = IsEmployee;
    detail.Before = NameBefore;
    // The three rates under the level and the login name.
    const double captionX = 16 + 2 + 42 + 2;
    // With the column widths above, captionX is 16 + 2 + 42 + 2 = 62, the start of the level
    // column, and valueX is 62 + 32 + 2 = 96, the start of the login column. Change a width there
    // and these sums must follow.
    const double valueX = captionX + 32 + 2;
    struct Rate {
        const char* name;
        const char* caption;
        const char* expression;
    };
    // Starts at 5, just below the column line. The rates land at 5, 9.5 and 14, which leaves y at
    // 18.5, the rule at 19.5 and the band height at 21.
    double y = kLine + 0.5;
    for (const Rate& rate : {Rate{"AnsatzInt", "int. Ansatz:", "ansatzBearbeiter"},
                             Rate{"AnsatzExt", "ext. Ansatz:", "ansatzExt"},
                             Rate{"Kostensatz", "Kostensatz:", "ansatzKosten"}}) {
        detail.Add(Caption(std::string(rate.name) + "Caption", rate.caption, captionX, y, 32));
        detail.Add(Value(rate.name, rate.expression, valueX, y, 30, TLabelAlign::Right, blocks::kTwoDigitsFormat));
        y += kLine;
    }
    detail.Add(RuleAt(y + 1, width));
    detail.Height = y + 2.5;
    return layout;
}

std::unique_ptr<TReportLayout> BearbeiterDetailLayout() {
    auto layout = std::make_unique<TReportLayout>();
    layout->Name = "REPBEARBDET";
    const double width = layout->Page.PageWidth() - layout->Page.Left - layout->Page.Right;
    layout->Title = MakeBand("Titel", TBandKind::Title, 20);
    blocks::AddCompany(*layout->Title, width);
    TReportLabel title = Caption("Titel", "Übersicht Bearbeiter", 0, 7, width, true, 14);
    // Size 14 needs more room than the line height that Caption sets.
    title.Style.Height = 8;
    title.Style.Align = TLabelAlign::Center;
    layout->Title->Add(title);
    layout->Title->Add(RuleAt(17, width));

    TReportBand& detail = layout->AddDetail("Bearbeiter", "self");
    detail.Filter = IsEmployee;
    // Captions run from 5 to 45 and values start at 50. Text may reach 110, while amounts end at
    // 80 so that their decimals line up in a narrow column.
    constexpr double captionWidth = 45, valueX = 50, valueWidth = 60, amountWidth = 30;
    double y = 0;
    // Shares y with the field lambda by reference, so the order of the calls is the order on the
    // page. After the first four fields y is 18: the heading goes to 21 and the next field to
    // 26.5.
    auto section = [&](const std::string& name, const std::string& heading) {
        y += 3;
        detail.Add(Caption(name, heading, 0, y, width, true, 10));
        y += kLine + 1;
    };
    // Right alignment also selects the narrower amount width. The caption label takes the field
    // name plus "Caption", which keeps the two labels apart.
    auto field = [&](const std::string& name, const std::string& caption, const std::string& expression,
                     TLabelAlign align = TLabelAlign::Left, const std::string& format = "") {
        detail.Add(Caption(name + "Caption", caption, 5, y, captionWidth - 5));
        detail.Add(Value(name, expression, valueX, y, align == TLabelAlign::Right ? amountWidth : valueWidth, align,
                         format));
        y += kLine;
    };
    field("Name", "Name:", "name");
    field("Login", "Login-Name:", "loginname");
    field("Stufe", "Stufe:", "stufe");
    field("Aktiv", "Aktiv:", "aktiv", TLabelAlign::Left, kYesNo);
    section("Ansaetze", "Stundensätze bei Verwendung das Ansatztyps 'Bearbeiter':");
    field("AnsatzExt", "Extern:", "ansatzExt", TLabelAlign::Right, blocks::kTwoDigitsFormat);
    field("AnsatzKosten", "Kostensatz:", "ansatzKosten", TLabelAlign::Right, blocks::kTwoDigitsFormat);
    field("AnsatzBearbeiter", "Bearbeiter:", "ansatzBearbeiter", TLabelAlign::Right, blocks::kTwoDigitsFormat);
    field("Tagespauschale", "Tagespauschale:", "tagespauschaleExt", TLabelAlign::Right, blocks::kTwoDigitsFormat);
    section("Lohn", "Externe Lohnbuchhaltung:");
    field("LohnNR", "Mitarbeiter-Nr.:", "lohnNR");
    section("Leistungen", "Buchhaltungsdaten für Leistungen:");
    field("KostenstelleLeistungen", "Kostenstelle:", "kostenstelleLeistungen");
    field("ErtragskontoLeistungen", "Ertragskonto:", "ertragskontoLeistungen");
    section("Spesen", "Buchhhaltungsdaten für Spesen:");
    field("KostenstelleSpesen", "Kostenstelle:", "kostenstelleSpesen");
    field("ErtragskontoSpesen", "Ertragskonto:", "ertragskontoSpesen");
    // Has to come after the last field, since y is then the lower end of the content: 92.5 with
    // the present fields, which gives a height of 94.5.
    detail.Height = y + 2;

    blocks::TFooterLook foot;
    foot.PageWidth = 34;
    foot.PageCaption = "";
    layout->PageFooter = blocks::PageFooter(width, foot);
    return layout;
}

// Nests the bands as employee row, phase rows grouped by project, and an optional second line per
// phase. The month and year serve only as printed text here; the choice of rows is up to the
// object passed in.
std::unique_ptr<TReportLayout> BearbeiterUmsatzLayout(TKernObject* rows, const std::string& expression, int month,
                                                      int year) {
    auto layout = std::make_unique<TReportLayout>();
    layout->Name = "REPBEARBUMSATZ";
    const double width = layout->Page.PageWidth() - layout->Page.Left - layout->Page.Right;
    const std::string monthName = MonthName(month);
    const std::string lead = LeadCurrencyText();
    // Marks and currency share the position 140 without colliding: marks stand in phase lines, the
    // currency in the head and foot of the employee.
    constexpr double codeX = 0, textX = 30, amountX = 108, amountWidth = 30, markX = 140, currencyX = 140;

    // One pass per employee row; each employee begins a page.
    TReportBand& employees = layout->AddDetail("Bearbeiter", expression);
    // Ignores the element handed in and starts from the captured object, whatever the report was
    // run on. The pointer is not owned, so the object must exist for as long as the layout is in
    // use.
    employees.Root = [rows](TKernElement*) -> TKernElement* { return rows; };
    // The band has no labels of its own; what prints for an employee comes from the group header,
    // the phase band and the group footer.
    employees.Height = 0;
    TReportGroup& perEmployee = employees.Groups.emplace_back();
    perEmployee.Name = "BearbHeader";
    perEmployee.Expression = "obj1";
    perEmployee.NewPage = true;
    perEmployee.Header = MakeBand("BearbHeader", TBandKind::GroupHeader, 34);
    TReportBand& head = *perEmployee.Header;
    blocks::AddCompany(head, width);
    // Add returns a reference to the stored label, so the height set here reaches the label in the
    // band and not a copy.
    head.Add(Caption("TitelCaption", "Pers. Umsatzabrechnung für:", 0, 7, 75, true, 13)).Style.Height = 7;
    TReportLabel name = Value("Name", "obj1", 75, 7, width - 75);
    name.Style.Height = 7;
    name.Style.Size = 13;
    name.Style.Bold = true;
    // Prints the employee's name in place of the object that "obj1" yields, and an empty text when
    // the row or the employee is missing.
    name.Renderer = [](TKernElement* element, int32_t, const std::string&) {
        TReportDetail* row = RowOf(element);
        auto* employee = row ? dynamic_cast<TProjektbearbeiter*>(row->obj1Member()->GetKernObject()) : nullptr;
        return employee ? employee->NameMember()->GetAsString() : std::string();
    };
    head.Add(name);
    head.Add(Caption("MonatCaption", "Monat:", 0, 16, 20));
    head.Add(Caption("Monat", monthName, 20, 16, 40));
    head.Add(Caption("JahrCaption", "Jahr:", 65, 16, 15));
    head.Add(Caption("Jahr", std::to_string(year), 80, 16, 20));
    head.Add(Caption("UebertragCaption", "Übertrag", 0, 23, 40, true));
    // Carry-over, month total and total are read from the employee row as curr1, curr2 and curr3;
    // nothing is added up in this layout for them.
    head.Add(Value("Uebertrag", "curr1", amountX, 23, amountWidth, TLabelAlign::Right, blocks::kTwoDigitsFormat))
        .Style.Bold = true;
    head.Add(Caption("UebertragWaehrung", lead, currencyX, 23, width - currencyX, true));
    head.Add(RuleAt(30, width));
    perEmployee.Footer = MakeBand("BearbFooter", TBandKind::GroupFooter, 16);
    TReportBand& foot = *perEmployee.Footer;
    foot.Add(RuleAt(1, width));
    foot.Add(Caption("MonatstotalCaption", "Monatstotal", 0, 2, 40, true));
    foot.Add(Value("Monatstotal", "curr2", amountX, 2, amountWidth, TLabelAlign::Right, blocks::kTwoDigitsFormat))
        .Style.Bold = true;
    foot.Add(Caption("MonatstotalWaehrung", lead, currencyX, 2, width - currencyX, true));
    foot.Add(Caption("TotalCaption", "Total", 0, 8, 40, true));
    foot.Add(Value("Total", "curr3", amountX, 8, amountWidth, TLabelAlign::Right, blocks::kTwoDigitsFormat))
        .Style.Bold = true;
    foot.Add(Caption("TotalWaehrung", lead, currencyX, 8, width - currencyX, true));

    // The phase rows of the employee, by project.
    auto phases = std::make_unique<TReportBand>();
    phases->Name = "Detail";
    phases->Kind = TBandKind::Detail;
    // Evaluated on the employee row. The field names are reused one level down: curr2 is the month
    // total there and the amount of a single phase here.
    phases->Expression = "subdetails";
    phases->Height = kLine + 0.5;
    TReportLabel code = Value("Phase", "obj3", codeX, 0, textX - codeX - 2);
    // A row without a phase still prints, with "<keine>" as its code and an empty description, so
    // its amount stays visible and counted.
    code.Renderer = [](TKernElement* element, int32_t, const std::string&) {
        TReportDetail* row = RowOf(element);
        auto* phase = row ? dynamic_cast<TProjektPhase*>(row->obj3Member()->GetKernObject()) : nullptr;
        return phase ? phase->CodeMember()->GetAsString() : std::string("<keine>");
    };
    phases->Add(code);
    TReportLabel description = Value("Bezeichnung", "obj3", textX, 0, amountX - textX - 2);
    description.Renderer = [](TKernElement* element, int32_t, const std::string&) {
        TReportDetail* row = RowOf(element);
        auto* phase = row ? dynamic_cast<TProjektPhase*>(row->obj3Member()->GetKernObject()) : nullptr;
        return phase ? phase->BeschreibungMember()->GetAsString() : std::string();
    };
    phases->Add(description);
    phases->Add(Value("Betrag", "curr2", amountX, 0, amountWidth, TLabelAlign::Right, blocks::kTwoDigitsFormat));
    // The signs * and # that can stand here are explained by the legend in the page footer.
    phases->Add(Value("Marke", "string1", markX, 0, 10));
    // What the project's subtotal adds: the amount and the expense success.
    TReportLabel both = Value("BetragUndErfolg", "curr2 + curr4", 0, 0, 1);
    both.Renderer = [](TKernElement*, int32_t, const std::string&) { return std::string(); };
    phases->Add(both);
    // The expense success in a second line, only where it is not 0.
    auto success = std::make_unique<TReportBand>();
    success->Name = "Spesenerfolg";
    success->Kind = TBandKind::Detail;
    success->Height = kLine + 0.5;
    // Passes the phase row on to this band, or null to leave the line out. The comparison is with
    // exactly zero, so negative amounts print as well.
    success->Root = [](TKernElement* given) -> TKernElement* {
        return RowAmount(given, &TReportDetail::curr4Member) != Currency{} ? given : nullptr;
    };
    success->Add(Caption("SpesenerfolgCaption", "abzüglich Spesenerfolg", textX, 0, amountX - textX - 2));
    success->Add(Value("Spesenerfolg", "curr4", amountX, 0, amountWidth, TLabelAlign::Right, blocks::kTwoDigitsFormat));
    phases->SubDetails.push_back(std::move(success));

    TReportGroup& perProject = phases->Groups.emplace_back();
    perProject.Name = "grpProjekt";
    perProject.Expression = "obj2";
    perProject.Header = MakeBand("grpProjekt", TBandKind::GroupHeader, 17);
    perProject.Header->KeepTogether = true;
    TReportBand& projectHead = *perProject.Header;
    projectHead.Add(Caption("ProjektCaption", "Projekt", codeX, 1, 28, true));
    projectHead.Add(Caption("ProjektnameCaption", "Projektname", textX, 1, 60, true));
    TReportLabel projectCode = Value("Projekt", "obj2", codeX, 5.5, textX - codeX - 2);
    projectCode.Renderer = [](TKernElement* element, int32_t, const std::string&) {
        TReportDetail* row = RowOf(element);
        auto* project = row ? dynamic_cast<TProjekt*>(row->obj2Member()->GetKernObject()) : nullptr;
        return project ? project->CodeMember()->GetAsString() : std::string();
    };
    projectHead.Add(projectCode);
    TReportLabel projectName = Value("Projektname", "obj2", textX, 5.5, width - textX);
    // Joins description and subject: "Umbau" with the subject "Dach" gives "Umbau / Dach", and an
    // empty subject leaves "Umbau" without the slash.
    projectName.Renderer = [](TKernElement* element, int32_t, const std::string&) {
        TReportDetail* row = RowOf(element);
        auto* project = row ? dynamic_cast<TProjekt*>(row->obj2Member()->GetKernObject()) : nullptr;
        if (!project) return std::string();
        const std::string about = project->BetreffendMember()->GetAsString();
        const std::string text = project->BeschriebMember()->GetAsString();
        return about.empty() ? text : text + " / " + about;
    };
    projectHead.Add(projectName);
    projectHead.Add(Caption("PhaseCaption", "Phase", codeX, 11, 28, true));
    projectHead.Add(Caption("BezeichnungCaption", "Bezeichnung", textX, 11, 60, true));
    TReportLabel amountCaption = Caption("BetragCaption", "Betrag", amountX, 11, amountWidth, true);
    amountCaption.Style.Align = TLabelAlign::Right;
    projectHead.Add(amountCaption);
    projectHead.Add(RuleAt(16, width));
    perProject.Footer = MakeBand("grpProjektFooter", TBandKind::GroupFooter, 8);
    TReportBand& projectFoot = *perProject.Footer;
    projectFoot.Add(RuleAt(0.5, width));
    projectFoot.Add(Caption("SubtotalCaption", "Subtotal", textX, 1, 60, true));
    TReportLabel subtotal = Caption("Subtotal", "", amountX, 1, amountWidth, true);
    subtotal.Style.Align = TLabelAlign::Right;
    // Sums the hidden label rather than the printed amount, so the expense success is included.
    subtotal.SumOf = "BetragUndErfolg";
    // Without the reset, the second project's subtotal would still contain the first project's
    // amounts.
    subtotal.ResetAfterPrint = true;
    subtotal.DisplayFormat = blocks::kTwoDigitsFormat;
    projectFoot.Add(subtotal);
    // Hands the finished band over; phases is null from here on, so its labels, group and sub-band
    // have to be added before this line.
    employees.SubDetails.push_back(std::move(phases));

    layout->PageFooter = blocks::PageFooterBand("Fuss", 8, width);
    layout->PageFooter->Add(
        Caption("Legende", "Pauschale Phasen: * : abgeschlossen,  # : ohne Bearbeiterbudget", 0, 2, 100, false, 8));
    layout->PageFooter->Add(blocks::DateLabel("Datum", blocks::Place(102, 2, 22, kLine, 8, false, TLabelAlign::Left)));
    // The month is written without a leading zero, for example 3/2024.
    layout->PageFooter->Add(
        Caption("JahrMonat", std::to_string(month) + "/" + std::to_string(year), 126, 2, 20, false, 8));
    AddPageOfPages(*layout->PageFooter, width);
    return layout;
}

// The check before each registration lets the function run more than once. The keys match the
// layout names, and the factories create a new report on each call, so turnover reports never
// share an evaluation.
void RegisterBearbeiterReports() {
    if (!IsReportRegistered("REPBEARBLIST"))
        RegisterReport("REPBEARBLIST", [] { return std::make_unique<TBearbeiterListReport>(); });
    if (!IsReportRegistered("REPBEARBDET"))
        RegisterReport("REPBEARBDET", [] { return std::make_unique<TBearbeiterDetailReport>(); });
    if (!IsReportRegistered("REPBEARBUMSATZ"))
        RegisterReport("REPBEARBUMSATZ", [] { return std::make_unique<TBearbeiterUmsatzReport>(); });
}

namespace {
// The constant exists for its initialiser, which hands the function over during static
// initialisation, with no explicit call needed.
const bool registered = AddReportRegistration(&RegisterBearbeiterReports);
}  // namespace

}  // namespace kalmor
