/*
 * Lists the expenses of projects in a period through two bands that read the same list, one for
 * expenses with a type and one for those without. The constructor places the bands, totals and
 * expressions. The creation handler asks for the period, loads the open and billed expenses of
 * each project into one list, removes entries without a project and gives the list to hdlSpesen.
 * The untranslated title is kept apart from the printed one, because the printed one may gain a
 * month at each creation.
 */
#include "reports/projects/ProjectCostsByType.h"

#include <vector>

#include "business/BusinessClasses.h"
#include "foundation/TranslationManager.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateCalc.h"
#include "platform/LocaleText.h"
#include "reports/engine/LayoutBlocks.h"
#include "reports/projects/ProjectRowParts.h"
#include "reports/service/ReportRegistry.h"
#include "reports/service/ReportService.h"
#include "reports/forms/BuiltInFormParts.h"

namespace kalmor {

namespace {

// The columns: name, caption, expression, x, width, alignment.
struct TColumn {
    const char* name;
    const char* caption;
    const char* expression;
    double x, width;
    TLabelAlign align = TLabelAlign::Left;
};
// The expression "self" of Verrechnet hands the whole expense to the renderer, which judges it by
// its class. The last column ends at 163 + 17 = 180, the width of the rules.
constexpr TColumn kColumns[] = {
    {"Projekt", "Projekt:", "projekt.code", 0, 22},
    {"Datum", "Datum:", "datum", 23, 17},
    {"Bearbeiter", "Bearb.:", "bearbeiter", 41, 28},
    {"Text", "Text:", "text", 70, 44},
    {"Anzahl", "Anzahl/Kosten:", "anzahl", 115, 23, TLabelAlign::Right},
    {"Wert", "Total:", "wertInt", 139, 22, TLabelAlign::Right},
    {"Verrechnet", "Verrechnet:", "self", 163, 17, TLabelAlign::Center},
};
constexpr double kWidth = 180;

// Used for the header of a type and for that of the untyped expenses; the prefix keeps the label
// names of the two apart.
void Titles(TQRCustomBand& band, const std::string& prefix, double y) {
    for (const TColumn& c : kColumns)
        PlaceLabel(band, prefix + c.name, c.caption, c.x, y, c.width, c.align, true);
    PlaceRule(band, 0, y + 4.5, kWidth);
}

// The rows of an expense band; answers the label of the value.
TQRKernLabel* Rows(TQRKernBand& band, const std::string& prefix, TKernAsStringRenderer& verrechnet) {
    band.Height = 4.5;
    TQRKernLabel* value = nullptr;
    for (const TColumn& c : kColumns) {
        TQRKernLabel& label = PlaceLabel(band, prefix + c.name, "", c.x, 0.25, c.width, c.align);
        label.SetExpression(c.expression);
        label.Caption.clear();
        // Right alignment also marks the numeric columns here, so a new right-aligned column gets
        // two decimals as well.
        if (c.align == TLabelAlign::Right) label.DisplayFormat = blocks::kTwoDigitsFormat;
        if (std::string(c.name) == "Datum") label.DisplayFormat = "dd.mm.yyyy";
        if (std::string(c.name) == "Verrechnet") label.Renderer = &verrechnet;
        // The totals are built on this label, which is found by its column name; renaming the
        // column would leave the result null, and the callers dereference it.
        if (std::string(c.name) == "Wert") value = &label;
    }
    return value;
}

// "Total" and the sum of the value since the band printed last.
void Total(TQRCustomBand& band, const std::string& name, TQRKernLabel* value) {
    band.Height = 7;
    PlaceRule(band, value->Style.X, 0.5, value->Style.Width);
    PlaceLabel(band, name + "Text", "Total", 0, 1.5, 40, TLabelAlign::Left, true);
    TxonQRSumLabel& sum = band.AddLabel<TxonQRSumLabel>(name);
    sum.SetKernLabel(value);
    // Each type's total starts afresh, since the same footer prints once per type.
    sum.ResetAfterPrint = true;
    // Copied before Y and bold are set, as the copy replaces the whole style.
    sum.Style = value->Style;
    sum.Style.Y = 1.5;
    sum.Style.Bold = true;
    sum.DisplayFormat = blocks::kTwoDigitsFormat;
}

}  // namespace

// The end is compared with the last day of the start's own month, so 1 to 31 March gives the
// month, while 1 March to 30 April or 2 to 31 March gives the plain title. An absent start returns
// early, before it is decoded.
std::string MonthTitle(const std::string& title, TDateTime from, TDateTime to) {
    if (from <= 0) return title;
    const DateParts start = DecodeDate(from);
    if (start.Day != 1 || DateOf(to) != LastOfMonth(start.Year, start.Month)) return title;
    return title + " " + LongMonthName(start.Month) + "/" + std::to_string(start.Year);
}

TrepProjSpesennachTyp::TrepProjSpesennachTyp()
    : bndOhneTyp(theReport.NewKernBand("bndOhneTyp")),
      bndSummary(theReport.NewSimpleBand(TBandKind::Summary, "bndSummary")) {
    // Runs this class's own SetTitle, which also fills title_ for the creation handler.
    SetTitle("Kostenübersicht");
    hdlRootList.SetExpression("self");
    hdlSpesen.SetName("hdlSpesen");
    hdlSpesen.SetExpression("self");
    theReport.FirstPageHeader = false;
    titleBand.Height = 22;
    PlaceLabel(titleBand, "lblKosten", "Kosten", 0, 15, 20, TLabelAlign::Left, true);
    PlaceLabel(titleBand, "lblVomText", "vom:", 22, 15, 10);
    vom_ = &PlaceLabel(titleBand, "lblVom", "", 33, 15, 20);
    PlaceLabel(titleBand, "lblBisText", "bis:", 55, 15, 10);
    bis_ = &PlaceLabel(titleBand, "lblBis", "", 66, 15, 20);
    pageHeaderBand.Height = 0;

    // Whether an expense is billed is read from its class: an object of TVerrechneteSpesen prints
    // "x", and any other element, or none, prints nothing.
    rndVerrechnet.OnGetAsString = [](TKernDirectElement* e, int32_t, const std::string&) {
        return dynamic_cast<TVerrechneteSpesen*>(e) ? std::string("x") : std::string();
    };

    // The expenses with a type, per type.
    detailBand.SetKernHandle(&hdlSpesen);
    // Sorted by the type's code first, because the group breaks on it; within a type the rows run
    // by project and date. This filter and the one of bndOhneTyp are opposites, so an expense
    // appears in exactly one of the two bands.
    detailBand.Expression = "self->select(typ->notempty)->ordermulti('typ.code;projekt.code;datum')";
    TQRKernLabel* value = Rows(detailBand, "lbl", rndVerrechnet);
    TxonQRGroup& group = theReport.NewGroup("grpTyp");
    group.OCLExpression = "typ.code";
    group.SetMaster(&detailBand);
    group.Height = 12;
    TQRKernLabel& code = PlaceLabel(group, "lblTypCode", "", 0, 1, 22, TLabelAlign::Left, true);
    code.SetExpression("typ.code");
    code.Caption.clear();
    TQRKernLabel& text = PlaceLabel(group, "lblTypText", "", 23, 1, 100, TLabelAlign::Left, true);
    text.SetExpression("typtext");
    text.Caption.clear();
    Titles(group, "lblKopf", 6);
    TQRKernSimpleBand& groupFooter = theReport.NewSimpleBand(TBandKind::GroupFooter, "bndTypFooter");
    group.FooterBand = &groupFooter;
    Total(groupFooter, "lblTypTotal", value);

    // The expenses without a type.
    bndOhneTyp.SetKernHandle(&hdlSpesen);
    bndOhneTyp.Expression = "self->select(typ->isempty)->ordermulti('projekt.code;datum')";
    TQRKernLabel* untyped = Rows(bndOhneTyp, "lblOhne", rndVerrechnet);
    // Header and footer are switched on before they are fetched and dereferenced below.
    bndOhneTyp.Bands.SetHasHeader(true);
    bndOhneTyp.Bands.SetHasFooter(true);
    TQRCustomBand& head = *bndOhneTyp.GetHeaderBand();
    head.Height = 12;
    PlaceLabel(head, "lblOhneTyp", "Spesen ohne Angabe eines Spesentyps", 0, 1, 120, TLabelAlign::Left, true);
    Titles(head, "lblOhneKopf", 6);
    Total(*bndOhneTyp.GetFooterBand(), "lblOhneTotal", untyped);

    // The grand total over every listed expense.
    bndSummary.KernHandle = &hdlSpesen;
    bndSummary.Height = 9;
    PlaceRule(bndSummary, 0, 1, kWidth);
    PlaceLabel(bndSummary, "lblTotalText", "Total", 0, 2.5, 40, TLabelAlign::Left, true);
    TQRKernLabel& grand = PlaceLabel(bndSummary, "lblTotal", "", value->Style.X, 2.5, value->Style.Width,
                                     TLabelAlign::Right, true);
    grand.SetExpression("self->oclAsType(Spesen).wertInt->sum");
    grand.Caption.clear();
    grand.DisplayFormat = blocks::kTwoDigitsFormat;
    theReport.OnCreateReport = [this](TObject* sender, bool& cancel) { theReportCreateReport(sender, cancel); };
}

// The list is destroyed before the handle, being declared after it, so the handle lets go of it
// here.
TrepProjSpesennachTyp::~TrepProjSpesennachTyp() { hdlSpesen.SetRoot(nullptr); }

// Remembers the title as given. The creation handler calls the base method directly; if it came
// through here, title_ would take in the month and a second creation would append another.
void TrepProjSpesennachTyp::SetTitle(const std::string& text) {
    title_ = text;
    TrepQorKernList::SetTitle(text);
}

void TrepProjSpesennachTyp::theReportCreateReport(TObject*, bool& cancel) {
    cancel = true;
    const DateParts today = DecodeDate(Today());
    // The current calendar month is proposed, so accepting it unchanged gives a title with the
    // month.
    Start = FirstOfMonth(today.Year, today.Month);
    End = LastOfMonth(today.Year, today.Month);
    // Leaving here keeps the list and the title of the creation before, and cancel stays true.
    if (!Prompts().AskPeriod("Datumsintervall", Translate("Datumsintervall"), Start, End)) return;
    TrepQorKernList::SetTitle(MonthTitle(Translate(title_), Start, End));
    // One condition serves every fetch below, so open and billed expenses are cut at the same
    // bounds.
    const std::string condition = SqlHelper().BetweenDates("datum", Start, End);
    vom_->Caption = Start == 0 ? std::string() : DateText(Start);
    bis_->Caption = End >= OpenEndDate() ? std::string() : DateText(End);

    TKernObject* root = GetRootObject();
    hdlSpesen.SetRoot(nullptr);
    spesen_.reset(TKernObjectList::CreateTypedList(root ? root->GetKernSystem() : nullptr, TSpesen::StaticClass()));
    // An expense is reached through one of two links, depending on whether it is open or billed;
    // both are gathered in the same list. The printed order comes from the bands' expressions.
    for (TProjekt* project : projectrows::ProjectsOf(root))
        for (TKernMultiLink* link : {project->OffeneSpesenMember(), project->VerrechneteSpesenMember()})
            link->FetchBySQLCondition(spesen_.get(), condition, "datum");
    bool withoutProject = false;
    // Runs from the end because a removal shifts the later entries down: after removing index 5
    // the old 6 becomes 5, which has been checked already. An entry that is not a TSpesen is
    // removed too.
    for (int i = spesen_->Count(); i-- > 0;) {
        auto* expense = dynamic_cast<TSpesen*>(spesen_->GetKernObject(i));
        if (expense && expense->GetProjekt()) continue;
        spesen_->RemoveByIndex(i);
        withoutProject = true;
    }
    // One message, however many expenses were removed.
    if (withoutProject) {
        dlgOhneProjekt.Icon = TMsgIcon::Information;
        dlgOhneProjekt.Show(Translate(kOhneProjekt));
    }
    hdlSpesen.SetRoot(spesen_.get());
    cancel = false;
}

void RegisterExpensesByTypeReport() { GetReportManager().RegisterReport(ReportFormClassOf<TrepProjSpesennachTyp>()); }

namespace {
// Evaluated at program start, so the report is announced without an explicit call.
const bool registered = AddReportRegistration(&RegisterExpensesByTypeReport);
}  // namespace

}  // namespace kalmor
