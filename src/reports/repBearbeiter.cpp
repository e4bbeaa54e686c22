/*
 * Provides two built-in reports on employees: a sorted list with their rates and a sheet of master
 * data. A small report class for each hands over to a layout function, which reads the company
 * from the settings and places labels by hand in running y positions. The detail bands share the
 * IsEmployee filter, because the objects a report is started on may be of other classes.
 * RegisterBearbeiterReports() makes both known under the names their layouts carry.
 */
#include "reports/repBearbeiter.h"

#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "foundation/xonUtils.h"
#include "reports/ListReport.h"
#include "reports/ReportService.h"

namespace kalmor {

namespace {

constexpr const char* kAmount = "#,##0.00";
constexpr const char* kYesNo = "Ja;Nein";
constexpr double kLine = 4.5;

// Sets one line of height whatever the font size; larger text needs its height raised afterwards.
TReportLabel Caption(const std::string& name, const std::string& text, double x, double y, double width,
                     bool bold = false, double size = 9) {
    TReportLabel l;
    l.Name = name;
    l.Caption = text;
    l.Style.X = x;
    l.Style.Y = y;
    l.Style.Width = width;
    l.Style.Height = kLine;
    l.Style.Size = size;
    l.Style.Bold = bold;
    return l;
}

TReportLabel Value(const std::string& name, const std::string& expression, double x, double y, double width,
                   TLabelAlign align = TLabelAlign::Left, const std::string& format = "") {
    TReportLabel l = Caption(name, "", x, y, width);
    l.Expression = expression;
    l.Style.Align = align;
    l.DisplayFormat = format;
    return l;
}

TReportLabel RuleAt(double y, double width) {
    TReportLabel l;
    l.Style.Rule = true;
    l.Style.Y = y;
    l.Style.Width = width;
    l.Style.Height = 0;
    return l;
}

// A null object gives false, since dynamic_cast of null is null.
bool IsEmployee(TKernObject* object) { return dynamic_cast<TProjektbearbeiter*>(object) != nullptr; }

// Casts without a check, so both arguments must be objects that IsEmployee accepts. Equal names
// give false in both directions, as a sort order requires.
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
    spec.Company = GetPropertyAsString("Firma");
    spec.Title = "Bearbeiters";
    // A container lists its entries; another root, or none, is taken as the list itself.
    spec.ListExpression = dynamic_cast<TContainer*>(root) ? "eintraege" : "self";
    spec.Columns = {
        {"Nr", "Nr:", "lohnNR", 16, TLabelAlign::Left, "", nullptr, 1, false},
        {"Name", "Name:", "name", 42, TLabelAlign::Left, "", nullptr, 1, false},
        {"Stufe", "Bearbeiterstufe:", "stufe.bezeichnung", 32, TLabelAlign::Left, "", nullptr, 1, false},
        {"Login", "Login-Name:", "loginname", 30, TLabelAlign::Left, "", nullptr, 1, false},
        {"Tagespauschale", "Tagespauschale:", "tagespauschaleExt", 28, TLabelAlign::Right, kAmount, nullptr, 1,
         false},
        {"Aktiv", "Aktiv?", "aktiv", 22, TLabelAlign::Left, kYesNo, nullptr, 1, false},
    };
    std::unique_ptr<TReportLayout> layout = BuildListReport(spec);
    const double width = layout->Page.PageWidth() - layout->Page.Left - layout->Page.Right;
    TReportBand& detail = *layout->Details.front();
    // The filter belongs with the order below: NameBefore relies on objects of the employee class.
    detail.Filter = IsEmployee;
    detail.Before = NameBefore;
    // The three rates under the level and the login name.
    const double captionX = 16 + 2 + 42 + 2;
    // These positions repeat the widths of the columns above with a gap of 2: captions start at 16
    // + 2 + 42 + 2 = 62, values at 62 + 32 + 2 = 96. Change the widths of "Nr", "Name" or "Stufe"
    // and these sums must follow.
    const double valueX = captionX + 32 + 2;
    struct Rate {
        const char* name;
        const char* caption;
        const char* expression;
    };
    // Starts below the line of the columns. The rates land at 5, 9.5 and 14, which leaves y at
    // 18.5, the rule at 19.5 and the band's height at 21.
    double y = kLine + 0.5;
    for (const Rate& rate : {Rate{"AnsatzInt", "int. Ansatz:", "ansatzBearbeiter"},
                             Rate{"AnsatzExt", "ext. Ansatz:", "ansatzExt"},
                             Rate{"Kostensatz", "Kostensatz:", "ansatzKosten"}}) {
        detail.Add(Caption(std::string(rate.name) + "Caption", rate.caption, captionX, y, 32));
        detail.Add(Value(rate.name, rate.expression, valueX, y, 30, TLabelAlign::Right, kAmount));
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
    const std::string company = GetPropertyAsString("Firma");
    // Without a company the label is left out, but the title keeps its place at 7.
    if (!company.empty()) layout->Title->Add(Caption("Firma", company, 0, 0, width));
    TReportLabel title = Caption("Titel", "Übersicht Bearbeiter", 0, 7, width, true, 14);
    title.Style.Height = 8;
    title.Style.Align = TLabelAlign::Center;
    // The band receives a copy, so height and alignment have to be set before this call.
    layout->Title->Add(title);
    layout->Title->Add(RuleAt(17, width));

    TReportBand& detail = layout->AddDetail("Bearbeiter", "self");
    detail.Filter = IsEmployee;
    constexpr double captionWidth = 45, valueX = 50, valueWidth = 60, amountWidth = 30;
    double y = 0;
    // Both lambdas advance the shared y, so the order of the calls below is the order on paper. A
    // section takes 8.5 in all: 3 of space, then 5.5 for the heading.
    auto section = [&](const std::string& name, const std::string& heading) {
        y += 3;
        detail.Add(Caption(name, heading, 0, y, width, true, 10));
        y += kLine + 1;
    };
    auto field = [&](const std::string& name, const std::string& caption, const std::string& expression,
                     TLabelAlign align = TLabelAlign::Left, const std::string& format = "") {
        detail.Add(Caption(name + "Caption", caption, 5, y, captionWidth - 5));
        // Amounts get a narrower box than text, 30 instead of 60, so their right edge is at 80 and
        // the figures stay near the captions.
        detail.Add(Value(name, expression, valueX, y, align == TLabelAlign::Right ? amountWidth : valueWidth, align,
                         format));
        y += kLine;
    };
    field("Name", "Name:", "name");
    field("Login", "Login-Name:", "loginname");
    field("Stufe", "Stufe:", "stufe");
    field("Aktiv", "Aktiv:", "aktiv", TLabelAlign::Left, kYesNo);
    section("Ansaetze", "Stundensätze bei Verwendung das Ansatztyps 'Bearbeiter':");
    field("AnsatzExt", "Extern:", "ansatzExt", TLabelAlign::Right, kAmount);
    field("AnsatzKosten", "Kostensatz:", "ansatzKosten", TLabelAlign::Right, kAmount);
    field("AnsatzBearbeiter", "Bearbeiter:", "ansatzBearbeiter", TLabelAlign::Right, kAmount);
    field("Tagespauschale", "Tagespauschale:", "tagespauschaleExt", TLabelAlign::Right, kAmount);
    section("Lohn", "Externe Lohnbuchhaltung:");
    field("LohnNR", "Mitarbeiter-Nr.:", "lohnNR");
    section("Leistungen", "Buchhaltungsdaten für Leistungen:");
    field("KostenstelleLeistungen", "Kostenstelle:", "kostenstelleLeistungen");
    field("ErtragskontoLeistungen", "Ertragskonto:", "ertragskontoLeistungen");
    section("Spesen", "Buchhhaltungsdaten für Spesen:");
    field("KostenstelleSpesen", "Kostenstelle:", "kostenstelleSpesen");
    field("ErtragskontoSpesen", "Ertragskonto:", "ertragskontoSpesen");
    // Taken after the last field, so added fields enlarge the band by themselves. Four sections
    // and thirteen fields give 4 * 8.5 + 13 * 4.5 = 92.5, hence a height of 94.5.
    detail.Height = y + 2;

    layout->PageFooter = MakeBand("Fuss", TBandKind::PageFooter, 8);
    layout->PageFooter->Add(RuleAt(1, width));
    TReportLabel date = Caption("Datum", "", 0, 2, 40, false, 8);
    // The caption stays empty because the system date supplies the text.
    date.System = TSystemData::Date;
    layout->PageFooter->Add(date);
    return layout;
}

// May be called repeatedly: a name already registered is left alone. What is registered is a
// factory that creates a fresh report object per call, so runs share no report state.
void RegisterBearbeiterReports() {
    if (!IsReportRegistered("REPBEARBLIST"))
        RegisterReport("REPBEARBLIST", [] { return std::make_unique<TBearbeiterListReport>(); });
    if (!IsReportRegistered("REPBEARBDET"))
        RegisterReport("REPBEARBDET", [] { return std::make_unique<TBearbeiterDetailReport>(); });
}

}  // namespace kalmor
