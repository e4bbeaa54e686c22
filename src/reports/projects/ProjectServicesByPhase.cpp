/*
 * Lists the services of one or more projects within a period, grouped by project, phase and
 * employee, with sums at the end of each group. The constructor lays out the bands once from two
 * tables, kSums for the columns and kGroups for the nesting. Each run then asks for the period,
 * gathers the services phase by phase, sorts them and puts them into lstLeistungen_, which the
 * detail band takes as its list. Grouping relies on that sort, so the sort key and the group table
 * have to name the same things in the same order.
 */
#include "reports/projects/ProjectServicesByPhase.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <set>
#include <vector>

#include "business/BusinessClasses.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"
#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateTime.h"
#include "reports/engine/LayoutBlocks.h"
#include "reports/projects/ProjectRowParts.h"
#include "reports/service/ReportRegistry.h"
#include "reports/service/ReportService.h"
#include "reports/service/ReportManager.h"
#include "reports/forms/BuiltInFormParts.h"
#include "reports/forms/BandComponents.h"

namespace kalmor {

namespace {

using blocks::kMinutesFormat;
using blocks::kTwoDigitsFormat;

// The summed columns of a line: caption, member, x, width, minutes.
struct TSumColumn {
    const char* name;
    const char* caption;
    const char* expression;
    double x;
    bool minutes;
};
constexpr double kSumWidth = 20;
// The positions are in step with the rules, which end at 180: the last column starts at 160 and is
// 20 wide. The constructor also uses the first x as the right limit of the texts to its left.
constexpr TSumColumn kSums[] = {
    {"MinutenInt", "Aufwand int.:", "minutenInt", 96, true},
    {"MinutenExt", "Aufwand ext.:", "minutenExt", 117, true},
    {"WertInt", "Honorar int.:", "wertInt", 138, false},
    {"WertExt", "Honorar ext.:", "wertExt", 160, false},
};

// The groups from the outermost: name, expression, header caption, footer
// caption, the member the header and footer print.
struct TGroupInfo {
    const char* name;
    const char* expression;
    const char* header;
    const char* footer;
    const char* member;
};
// An empty header means that no caption is placed and the value starts at the left edge. The
// constructor picks out the employee group by its name "Bearbeiter", so renaming that entry would
// lose the column titles.
constexpr TGroupInfo kGroups[] = {
    {"Projekt", "projekt.asstring", "Projekt:", "Total für Projekt", "projekt"},
    {"Phase", "phase.asstring", "Phase:", "Total für Phase", "phase"},
    {"Bearbeiter", "bearbeiter.asstring", "", "Total für", "bearbeiter"},
};

// A missing object gives an empty text, so a service without an employee can still be sorted.
std::string TextOf(TKernObject* object) { return object ? object->GetStringRepresentation(1) : std::string(); }

// Project, phase and employee follow the order of kGroups. With another order, equal groups would
// no longer be adjacent and one employee's services could be split over several footers.
std::string KeyOf(TLeistung* service) {
    return " " + TextOf(service->GetProjekt()) + " " + TextOf(service->GetPhase()) + " " +
           TextOf(service->GetBearbeiter());
}

TQRKernLabel& Value(TQRCustomBand& band, const std::string& name, const std::string& expression, double x, double y,
                    double width, TLabelAlign align = TLabelAlign::Left, bool bold = false) {
    TQRKernLabel& label = PlaceLabel(band, name, "", x, y, width, align, bold);
    label.SetExpression(expression);
    return label;
}

}  // namespace

namespace {
constexpr const char* kTitle = "Leistungen gruppiert nach Phasen und Mitarbeitern";
}  // namespace

TrepProjLeistListPhasBearb::TrepProjLeistListPhasBearb() {
    SetTitle(kTitle);
    hdlProjekt.SetName("hdlProjekt");
    hdlProjekt.SetExpression("self");
    hdlRootList.SetExpression("");
    theReport.OnCreateReport = [this](TObject* sender, bool& cancel) { theReportCreateReport(sender, cancel); };
    // The column titles stand in the employee group's header instead of on a page header.
    pageHeaderBand.Height = 0;
    // The form keeps ownership of the list and hands out only a reference, so the list has to
    // outlive the printing. Without a list the result is left as it is.
    detailBand.OnMakeCurrent = [this](TKernElement*, TKernIndirectElement* result, const std::string&) {
        if (lstLeistungen_) result->SetReferenceValue(lstLeistungen_.get());
    };

    // A line per service.
    detailBand.Height = 4.5;
    Value(detailBand, "lblDatum", "datum", 0, 0.3, 17);
    // The width is 96 - 19 = 77, so the text ends at 95, just short of the first sum column.
    Value(detailBand, "lblText", "textvoll", 18, 0.3, kSums[0].x - 19);
    // Kept in the order of kSums, because the footers below find the label they sum by the same
    // index.
    std::vector<TQRKernLabel*> summed;
    for (const TSumColumn& c : kSums) {
        TQRKernLabel& label = Value(detailBand, std::string("lbl") + c.name, c.expression, c.x, 0.3, kSumWidth,
                                    TLabelAlign::Right);
        label.DisplayFormat = c.minutes ? kMinutesFormat : kTwoDigitsFormat;
        summed.push_back(&label);
    }

    // The groups: project, phase, employee (with the column titles), each
    // with its footer of sums.
    for (const TGroupInfo& g : kGroups) {
        TxonQRGroup& group = theReport.NewGroup(std::string("grp") + g.name);
        group.OCLExpression = g.expression;
        group.SetMaster(&detailBand);
        const bool employee = std::string(g.name) == "Bearbeiter";
        const double headerX = std::string(g.header).empty() ? 0 : 20;
        // The employee header is higher to make room for the column titles at 6 and the rule at
        // 10.5.
        group.Height = employee ? 11 : 7;
        if (!std::string(g.header).empty()) PlaceLabel(group, "", g.header, 0, 2, 20, TLabelAlign::Left, true);
        Value(group, std::string("lbl") + g.name, g.member, headerX, 2, 160 - headerX, TLabelAlign::Left, true);
        if (employee) {
            for (const TSumColumn& c : kSums)
                PlaceLabel(group, "", c.caption, c.x, 6, kSumWidth, TLabelAlign::Right, true);
            PlaceRule(group, 0, 10.5, 180);
        }

        TQRKernSimpleBand& footer = theReport.NewSimpleBand(TBandKind::GroupFooter, std::string("grp") + g.name + "Footer");
        group.FooterBand = &footer;
        footer.Height = employee ? 7 : 8;
        PlaceRule(footer, kSums[0].x, 0.5, 180 - kSums[0].x);
        constexpr double captionWidth = 28;
        PlaceLabel(footer, "", g.footer, 0, 1.5, captionWidth, TLabelAlign::Left, true);
        Value(footer, std::string("lblTotal") + g.name, g.member, captionWidth, 1.5, kSums[0].x - captionWidth - 1,
              TLabelAlign::Left, true);
        for (size_t i = 0; i < std::size(kSums); ++i) {
            const TSumColumn& c = kSums[i];
            // Each group level has its own sum labels over the same detail labels. Resetting after
            // printing makes the next group of that level start from zero, while the outer levels
            // go on adding.
            TxonQRSumLabel& sum = footer.AddLabel<TxonQRSumLabel>(std::string("sum") + g.name + c.name);
            sum.SetKernLabel(summed[i]);
            sum.ResetAfterPrint = true;
            sum.DisplayFormat = c.minutes ? kMinutesFormat : kTwoDigitsFormat;
            sum.Style = blocks::Place(c.x, 1.5, kSumWidth, 4, 8, true, TLabelAlign::Right);
        }
    }
}

TrepProjLeistListPhasBearb::~TrepProjLeistListPhasBearb() = default;

int TrepProjLeistListPhasBearb::cmpProjekteCompare(TLeistung* a, TLeistung* b) const {
    if (const int byKey = CompareTextLocale(KeyOf(a), KeyOf(b))) return byKey;
    // The time of day is cut off: 100.25 and 100.75 both become 100 and compare equal, so such
    // services keep the order in which they were gathered.
    const TDateTime x = std::floor(a->DatumMember()->GetAsDateTime());
    const TDateTime y = std::floor(b->DatumMember()->GetAsDateTime());
    return x < y ? -1 : x > y ? 1 : 0;
}

void TrepProjLeistListPhasBearb::theReportCreateReport(TObject*, bool& cancel) {
    // Cancelled until the list is ready, so declining the period prompt leaves the run cancelled
    // and the previous list in place.
    cancel = true;
    SetTitle(kTitle);
    period_ = projectrows::TReportPeriod{};
    period_.Start = FirstDayOfMonth(Today());
    period_.End = Today();
    if (!Prompts().AskPeriod("Datumsintervall", Translate("Datumsintervall"), period_.Start, period_.End)) return;
    // Built after the prompt, since the user may have changed both dates.
    period_.Condition = SqlHelper().BetweenDates("datum", period_.Start, period_.End);
    TKernObject* root = GetRootObject();
    std::vector<TLeistung*> services;
    // A service met again through another link or phase is listed, and so summed, only once.
    std::set<TLeistung*> taken;
    for (TProjekt* project : projectrows::ProjectsOf(root)) {
        TKernObjectList* phases = project->AllePhasenMember();
        for (int i = 0; i < phases->Count(); ++i) {
            auto* phase = dynamic_cast<TProjektPhase*>(phases->GetKernObject(i));
            if (!phase) continue;
            std::vector<TKernObject*> found;
            projectrows::AppendInPeriod(phase->offeneLeistungenMember(), period_, found);
            projectrows::AppendInPeriod(phase->verrechneteLeistungenMember(), period_, found);
            for (TKernObject* entry : found)
                if (auto* service = dynamic_cast<TLeistung*>(entry); service && taken.insert(service).second)
                    services.push_back(service);
        }
    }
    // A stable sort, because the comparison treats services with the same key and day as equal.
    std::stable_sort(services.begin(), services.end(),
                     [this](TLeistung* a, TLeistung* b) { return cmpProjekteCompare(a, b) < 0; });
    // Replaces the list of the previous run. Without a root there are no projects and no list, yet
    // the report is still not cancelled.
    lstLeistungen_.reset(root ? TKernObjectList::CreateTypedList(root->GetKernSystem(), TLeistung::StaticClass())
                              : nullptr);
    if (lstLeistungen_)
        for (TLeistung* service : services) lstLeistungen_->AddKernObject(service);
    cancel = false;
}

void RegisterProjLeistListPhasBearbReport() {
    GetReportManager().RegisterReport(ReportFormClassOf<TrepProjLeistListPhasBearb>());
}

namespace {
// The initialiser is what counts here: it runs during static initialisation and hands over the
// registration function without a call from elsewhere in this source.
const bool registered = AddReportRegistration(&RegisterProjLeistListPhasBearbReport);
}  // namespace

}  // namespace kalmor
