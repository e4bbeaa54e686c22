/*
 * Sums the effort and fees of one project's services per employee or per activity and prints them
 * as open, billed and total. A single class serves both reports: the art given to the constructor
 * selects titles, member names and widths, and decides what a service is grouped by. The rows are
 * temporary objects of a local space with a class made for the report, and the labels of the row
 * band read from them. At each creation the handler clears the old rows, checks the reader's
 * right, asks for the period and lets Collect build, fill and sort the new rows.
 */
#include "reports/projects/ProjectEffortAndFees.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"
#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateCalc.h"
#include "platform/DateTime.h"
#include "reports/engine/LayoutBlocks.h"
#include "reports/forms/ReportLocalSpace.h"
#include "reports/service/ReportRegistry.h"
#include "reports/service/ReportService.h"
#include "reports/service/ReportManager.h"
#include "reports/forms/BuiltInFormParts.h"
#include "reports/forms/BandComponents.h"
#include "reports/service/ReaderValues.h"

namespace kalmor {

namespace {

using blocks::kMinutesFormat;
using blocks::kTwoDigitsFormat;

// What differs between the two reports: the title, the members of a row
// that name it (the key and its text) with their captions and widths.
struct TArtInfo {
    // The key and text entries name the members of the local row class and also go into label
    // names and expressions, so they have to be valid member names.
    const char* title;
    const char* key;
    const char* text;
    const char* keyCaption;
    const char* textCaption;
    double keyWidth;
};
// Answers a reference to a static object, which callers may keep. The key width divides the space
// up to kTextEnd: 44 leaves 73 - 44 = 29 for the level of an employee, 18 leaves 55 for the text
// of an activity.
const TArtInfo& InfoOf(TAufwKostArt art) {
    static const TArtInfo kBearbeiter{"Aufwand und Kosten nach Bearbeiter", "Bearbeiter", "Stufe", "Bearbeiter:",
                                      "Bearbeiterstufe:", 44};
    static const TArtInfo kTaetigkeit{"Aufwand und Kosten nach Tätigkeit", "Code", "Text", "Code:", "Text:", 18};
    return art == TAufwKostArt::Bearbeiter ? kBearbeiter : kTaetigkeit;
}

// The six value columns: effort (minutes) and fee (amounts), each open,
// billed and their total.
struct TValueColumn {
    const char* name;
    const char* expression;
    const char* caption;
    bool minutes;
};
// The expressions are evaluated on a row object and must use members declared in LocalModel. The
// two totals are computed when read and not stored, so they can't drift from their parts.
constexpr TValueColumn kValues[] = {
    {"AufwandOffen", "aufwandoffen", "offen:", true},
    {"AufwandVerrechnet", "aufwandVerrechnet", "verrechnet:", true},
    {"AufwandTotal", "aufwandOffen + aufwandVerrechnet", "Total:", true},
    {"KostenOffen", "kostenOffen", "offen:", false},
    {"KostenVerrechnet", "kostenVerrechnet", "verrechnet:", false},
    {"KostenTotal", "kostenOffen + kostenVerrechnet", "Total:", false},
};
constexpr double kTextEnd = 73;      // the key and text columns end here
constexpr double kValueWidth = 16.5;  // a value column
// Columns are 17.5 apart, a width of 16.5 and a gap of 1, with 1 more before the fees. Column 0
// starts at 75, column 2 at 110, column 3 at 75 + 52.5 + 1 = 128.5 and column 5 at 163.5, which
// ends at 180.
double ValueX(size_t column) { return 75 + static_cast<double>(column) * 17.5 + (column >= 3 ? 1 : 0); }

// The class of a row: two texts whose names depend on the art, whole minutes and currency amounts.
// Collect sets these members by name, so a change here has to be made there and in kValues too.
std::vector<TLocalClass> LocalModel(TAufwKostArt art) {
    const TArtInfo& info = InfoOf(art);
    return {{"BusinessClassesRoot",
             {{info.text, "XonString"},
              {info.key, "XonString"},
              {"Aufwandoffen", "Integer"},
              {"AufwandVerrechnet", "Integer"},
              {"KostenOffen", "XonCurrency"},
              {"KostenVerrechnet", "XonCurrency"}}}};
}

// Null for a null object, an unknown member, a member that is no reference or an empty link, so
// callers need only one check.
TKernObject* Linked(TKernObject* object, const char* member) {
    auto* link = object ? dynamic_cast<TKernObjectReference*>(object->FindMemberByName(member)) : nullptr;
    return link ? link->GetKernObject() : nullptr;
}

// A missing object, member or value gives an empty text.
std::string TextOf(TKernObject* object, const char* member) {
    auto* attribute = object ? dynamic_cast<TKernAttribute*>(object->FindMemberByName(member)) : nullptr;
    return attribute && !attribute->IsNull() ? attribute->GetStringRepresentation(1) : std::string();
}

// The column titles: the key and its text, then "Aufwand:" and "Honorar:"
// over their three columns each; a rule below.
void ColumnTitles(TQRCustomBand& band, const TArtInfo& info, double y) {
    PlaceLabel(band, "", info.keyCaption, 0, y + 4.5, info.keyWidth - 1, TLabelAlign::Left, true);
    PlaceLabel(band, "", info.textCaption, info.keyWidth, y + 4.5, kTextEnd - info.keyWidth, TLabelAlign::Left, true);
    // Each heading is centred over its three columns: effort from 75 to 110 + 16.5 = 126.5, fees
    // from 128.5 to 180, both 51.5 wide.
    PlaceLabel(band, "", "Aufwand:", ValueX(0), y, ValueX(2) + kValueWidth - ValueX(0), TLabelAlign::Center, true);
    PlaceLabel(band, "", "Honorar:", ValueX(3), y, ValueX(5) + kValueWidth - ValueX(3), TLabelAlign::Center, true);
    for (size_t i = 0; i < std::size(kValues); ++i)
        PlaceLabel(band, "", kValues[i].caption, ValueX(i), y + 4.5, kValueWidth, TLabelAlign::Right, true);
    PlaceRule(band, 0, y + 9.5, 180);
}

}  // namespace

// Places the bands for the given art. The column titles are made twice, in the page header and
// below the project's data, and only the local row class and the labels for key and text differ
// between the arts.
TrepProjAufwKost::TrepProjAufwKost(TAufwKostArt art)
    : bndPageHeader(theReport.NewSimpleBand(TBandKind::PageHeader, "bndPageHeader")),
      bndBearbeiter(theReport.NewKernBand("bndBearbeiter")),
      art_(art),
      local_(std::make_unique<TReportLocalSpace>("ProjAufwKostLocal", LocalModel(art))),
      rows_(std::make_unique<TKernObjectList>(nullptr)) {
    const TArtInfo& info = InfoOf(art);
    SetTitle(info.title);
    theReport.OnCreateReport = [this](TObject* sender, bool& cancel) { theReportCreateReport(sender, cancel); };
    // The titles print on the first page below the project, on the others
    // as the page header.
    theReport.FirstPageHeader = false;
    bndPageHeader.Height = 11;
    ColumnTitles(bndPageHeader, info, 0);

    // Asks for the text when the label prints, since the period is not known yet when the form is
    // built. The element is ignored, so the label's expression matters only as something to
    // evaluate.
    rndPeriode.OnGetAsString = [this](TKernDirectElement*, int32_t, const std::string&) { return PeriodText(); };
    bndDetail.SetKernHandle(&hdlRoot);
    bndDetail.Expression = "self";
    bndDetail.Height = 24;
    PlaceLabel(bndDetail, "", "Projekt:", 0, 0, 20, TLabelAlign::Left, true);
    PlaceLabel(bndDetail, "lblCode", "", 20, 0, 160).SetExpression("code");
    PlaceLabel(bndDetail, "", "Periode:", 0, 5, 20, TLabelAlign::Left, true);
    TQRKernLabel& period = PlaceLabel(bndDetail, "lblbis", "", 20, 5, 100);
    period.SetExpression("self");
    period.Renderer = &rndPeriode;
    // The titles reach down to 12 + 9.5 = 21.5 and so fit the band's height of 24.
    ColumnTitles(bndDetail, info, 12);

    // A row per local object.
    bndBearbeiter.SetMaster(&bndDetail);
    // Supplies the collected list directly, as the rows are not reachable from the project by an
    // expression.
    bndBearbeiter.OnMakeCurrent = [this](TKernElement*, TKernIndirectElement* result, const std::string&) {
        result->SetReferenceValue(rows_.get());
    };
    bndBearbeiter.Height = 4.5;
    // Makes a label of the row band. The rows live in the local space and not in the project's
    // system, hence ReadLocally on each of these labels.
    auto local = [this](const std::string& name, const std::string& expression, double x, double width,
                        TLabelAlign align, const char* format) -> TQRKernLabel& {
        TQRKernLabel& label = PlaceLabel(bndBearbeiter, name, "", x, 0.3, width, align);
        label.SetExpression(expression);
        label.DisplayFormat = format;
        ReadLocally(label);
        return label;
    };
    local(std::string("lbl") + info.key, info.key, 0, info.keyWidth - 1, TLabelAlign::Left, "");
    local(std::string("lbl") + info.text, info.text, info.keyWidth, kTextEnd - info.keyWidth, TLabelAlign::Left, "");
    bndBearbeiter.Bands.SetHasFooter(true);
    TQRCustomBand& footer = *bndBearbeiter.GetFooterBand();
    footer.Name = "bndTotal";
    footer.Height = 7;
    PlaceRule(footer, 0, 0.5, 180);
    PlaceLabel(footer, "", "Total:", 0, 1.5, 30, TLabelAlign::Left, true);
    // Row label and sum are made as a pair with the same position and format, so minutes are
    // totalled as minutes and fees as amounts.
    for (size_t i = 0; i < std::size(kValues); ++i) {
        const TValueColumn& c = kValues[i];
        const char* format = c.minutes ? kMinutesFormat : kTwoDigitsFormat;
        TQRKernLabel& value =
            local(std::string("lbl") + c.name, c.expression, ValueX(i), kValueWidth, TLabelAlign::Right, format);
        TxonQRSumLabel& sum = footer.AddLabel<TxonQRSumLabel>(std::string("sum") + c.name);
        sum.SetKernLabel(&value);
        sum.ResetAfterPrint = true;
        sum.DisplayFormat = format;
        sum.Style = blocks::Place(ValueX(i), 1.5, kValueWidth, 4, 8, true, TLabelAlign::Right);
    }
}

TrepProjAufwKost::~TrepProjAufwKost() = default;

TKernSystem* TrepProjAufwKost::LocalSystem() const { return local_->System(); }

// The rows in printed order. The pointers are good only until the next creation, which clears the
// list and the local space.
std::vector<TKernObject*> TrepProjAufwKost::Rows() const {
    std::vector<TKernObject*> rows;
    for (int i = 0; i < rows_->Count(); ++i) rows.push_back(rows_->GetKernObject(i));
    return rows;
}

// A start of 0 and an end of 0 or from OpenEndDate on count as absent. One bound alone still
// prints the dash; with neither the text is empty.
std::string TrepProjAufwKost::PeriodText() const {
    const bool hasStart = period_.Start != 0;
    const bool hasEnd = period_.End != 0 && DateOf(period_.End) < DateOf(OpenEndDate());
    if (!hasStart && !hasEnd) return {};
    return (hasStart ? DateText(period_.Start) : std::string()) + " - " +
           (hasEnd ? DateText(period_.End) : std::string());
}

void TrepProjAufwKost::theReportCreateReport(TObject*, bool& cancel) {
    cancel = true;
    SetTitle(InfoOf(art_).title);
    // The list is emptied before the local space, since it points to objects made there.
    rows_->Clear();
    local_->Clear();
    auto* project = dynamic_cast<TProjekt*>(GetRootObject());
    // A root that is no project skips the right check and the prompt, and the report is created
    // without rows.
    if (project) {
        // Checked before the prompt; without the right a message appears and cancel stays true.
        if (!project->HasProjektleiterRight(BusinessSession(), nullptr)) {
            ShowKeineBerechtigung();
            return;
        }
        // Starts from a fresh period, so nothing of the last creation carries over, and proposes
        // an open end.
        period_ = projectrows::TReportPeriod{};
        period_.End = OpenEndDate();
        if (!Prompts().AskPeriod("Datumsintervall", Translate("Datumsintervall"), period_.Start, period_.End))
            return;
        // Has to be set before Collect, which passes the period on to the loading of both service
        // lists.
        period_.Condition = SqlHelper().BetweenDates("datum", period_.Start, period_.End);
        Collect(project);
    }
    cancel = false;
}

// Adds up the open services first and then the billed ones over the same map, so one row takes
// both. An employee with 60 open and 30 billed minutes gets one row with 60 and 30, and the total
// column shows 90.
void TrepProjAufwKost::Collect(TProjekt* project) {
    const TArtInfo& info = InfoOf(art_);
    std::vector<TKernObject*> open, billed;
    projectrows::AppendInPeriod(project->OffeneLeistungenMember(), period_, open);
    projectrows::AppendInPeriod(project->VerrechneteLeistungenMember(), period_, billed);
    // Rows are found by their printed key, so entries with the same key text share a row, which
    // keeps the second text of the first service met.
    std::map<std::string, TKernObject*> byKey;
    for (const bool isBilled : {false, true}) {
        for (TKernObject* entry : isBilled ? billed : open) {
            auto* service = dynamic_cast<TLeistung*>(entry);
            if (!service) continue;
            std::string key, text;
            if (art_ == TAufwKostArt::Bearbeiter) {
                TProjektbearbeiter* employee = service->GetBearbeiter();
                // A service without an employee, or without an activity in the other report, has
                // no row and is missing from the totals as well.
                if (!employee) continue;
                key = employee->GetStringRepresentation(1);
                if (TKernObject* level = Linked(employee, "Stufe")) text = level->GetStringRepresentation(1);
            } else {
                TKernObject* activity = Linked(service, "typ");
                if (!activity) continue;
                key = TextOf(activity, "Code");
                text = TextOf(activity, "Text");
            }
            // The reference points into the map, so assigning the new object below also stores it
            // under the key.
            TKernObject*& row = byKey[key];
            if (!row) {
                row = local_->New("BusinessClassesRoot");
                SetLocal(row, info.key, Variant(key));
                SetLocal(row, info.text, Variant(text));
                // The sums start at zero because the adding below reads the present value first,
                // and a row with only open services still needs billed figures.
                for (const char* member : {"Aufwandoffen", "AufwandVerrechnet"}) SetLocal(row, member, Variant(int32_t{0}));
                for (const char* member : {"KostenOffen", "KostenVerrechnet"}) SetLocal(row, member, Variant(Currency{}));
            }
            const char* minutes = isBilled ? "AufwandVerrechnet" : "Aufwandoffen";
            const char* fee = isBilled ? "KostenVerrechnet" : "KostenOffen";
            auto* minutesMember = static_cast<TKernAttribute*>(row->FindMemberByName(minutes));
            auto* feeMember = static_cast<TKernAttribute*>(row->FindMemberByName(fee));
            // The running sum is held in the row object itself: it is read, increased by the
            // service's value and written back.
            SetChecked(minutesMember, RowCountOf(minutesMember).Add(ReadCount(service, "MinutenExt")));
            SetChecked(feeMember, RowAmountOf(feeMember).Add(ReadAmount(service, "WertExt")));
        }
    }
    // The map is ordered by character codes, which puts an umlaut after Z, so the rows are sorted
    // again by the rules of the language. The stable sort keeps the map's order for keys that
    // compare as equal.
    std::vector<std::pair<std::string, TKernObject*>> ordered(byKey.begin(), byKey.end());
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return CompareTextLocale(a.first, b.first) < 0; });
    for (const auto& [key, row] : ordered) rows_->AddKernObject(row);
}

// Each art has a form class of its own, so the two appear as separate reports.
void RegisterProjAufwKostReports() {
    TReportManager& manager = GetReportManager();
    manager.RegisterReport(ReportFormClassOf<TrepProjAufwKostBearb>());
    manager.RegisterReport(ReportFormClassOf<TrepProjAufwKostTaet>());
}

namespace {
// Runs at program start and enters the function above for registration.
const bool registered = AddReportRegistration(&RegisterProjAufwKostReports);
}  // namespace

}  // namespace kalmor
