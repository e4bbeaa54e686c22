/*
 * Supplies the report manager with the designable report classes and builds the layout that one of
 * them, TrbQorDefault, uses. One static table pairs a form class with the name derived from its
 * C++ class name; the list of names and the registration both walk that table, so a class added
 * there appears in both. Registration passes over names the manager already knows. The default
 * layout starts as a generic list report and is then switched from an expression to a data view as
 * its source.
 */
#include "reports/rbDesignableReports.h"

#include "base/Text.h"
#include "foundation/TranslationManager.h"
#include "platform/DateTime.h"
#include "reports/LayoutBlocks.h"
#include "reports/ListReport.h"
#include "reports/ReportService.h"

namespace kalmor {

std::unique_ptr<TReportLayout> DefaultDesignableLayout() {
    TListReportSpec spec;
    spec.Name = "RBQORDEFAULT";
    spec.Company = blocks::CompanyName();
    spec.ListExpression = "self";
    spec.Margin = 6.35;
    TListColumn entry;
    entry.Name = "Eintrag";
    entry.Caption = "Eintrag";
    entry.Expression = "self";
    // The single column fills the sheet between the side margins: 210 - 2 * 6.35 = 197.3.
    entry.Width = 210 - 2 * spec.Margin;
    spec.Columns.push_back(entry);
    std::unique_ptr<TReportLayout> layout = BuildListReport(spec);
    layout->Page.Top = layout->Page.Bottom = 6.35;
    // The title is the root's text.
    for (TReportLabel& label : layout->Title->Labels)
        if (label.Name == "Titel") label.Expression = "self";
    TReportDataView liste;
    liste.Name = "Liste";
    liste.Root = "Eintraege";
    liste.Expression = "self";
    layout->DataViews.push_back(liste);
    TReportBand& detail = *layout->Details.front();
    detail.Name = "Liste";
    // The band takes its rows from the data view "Liste", so the list expression is cleared and
    // does not stay as a second source.
    detail.Expression.clear();
    detail.PipelineName = "Liste";
    return layout;
}

TrbQorDefault::TrbQorDefault() { SetReport(DefaultDesignableLayout()); }

namespace {

struct TDesignable {
    TReportFormClass FormClass;
    std::string Name;
};

template <class T>
TDesignable Designable() {
    return {ReportFormClassOf<T>(), text::UpperCase(std::string(T::StaticClass()->Name).substr(1))};
}

const std::vector<TDesignable>& Designables() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<TDesignable> all = {
        Designable<TrbQorDefault>(),
        Designable<TrbVonBisBase>(),
        Designable<TrbVonBisJahr>(),
        Designable<TrbVonBisLastMonth>(),
        Designable<TrbVonBisNoMonth>(),
        Designable<TrbFaktVorschBase>(),
        Designable<TrbStichdatumBase>(),
        Designable<TrbKreuztabelleBase>(),
        Designable<TrbProjektSum>(),
        Designable<TrbAngefArb>(),
        Designable<TrbRechnungRechts>(),
        Designable<TrbRechnungLinks>(),
        Designable<TrbVesrBase>(),
        Designable<TrbRechLeistList>(),
        Designable<TrbRechLeistListBearb>(),
        Designable<TrbRechAuslagenList>(),
        Designable<TrbRechSpesenList>(),
        Designable<TrbFaktVorschlag>(),
        Designable<TrbProjRekapBuchungen>(),
        Designable<TrbProjVorschuesse>(),
        Designable<TrbBearbMonat>(),
        Designable<TrbBearbAuswertung>(),
        Designable<TrbBearbSpesTyp>(),
        Designable<TrbBearbZeitabrechnung>(),
        Designable<TrbBearbUeberstunden>(),
        Designable<TrbBearbUeberzeit>(),
        Designable<TrbBearbFerien>(),
        Designable<TrbProjektAuswertung>(),
        Designable<TrbVerkaufsUebersicht>(),
        Designable<TrbProjektBudgetEasy>(),
        Designable<TrbProjektanzeige>(),
        Designable<TrbProjMonatsuebersicht>(),
        Designable<TrbBearbMonatsuebersicht>(),
    };
    return all;
}

}  // namespace

std::vector<std::string> DesignableReportNames() {
    std::vector<std::string> names;
    for (const TDesignable& d : Designables()) names.push_back(d.Name);
    return names;
}

void RegisterDesignableReports() {
    TReportManager& manager = GetReportManager();
    // The test goes by d.Name, while the manager is handed just the form class; both must follow
    // the naming rule in Designable().
    for (const TDesignable& d : Designables())
        if (!manager.IsRegistered(d.Name)) manager.RegisterReport(d.FormClass);
}

}  // namespace kalmor
