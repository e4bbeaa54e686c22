/*
 * Prints what is open for invoicing on projects in a chosen period: a recapitulation with a line
 * per phase, the open advances, and the services, expenses and outlays of the phases. One form
 * draws several variants; art_ decides the columns, the phase list and some of the arithmetic. The
 * constructor sets the renderers and lays out the bands before there is any data. The create event
 * then runs CreateReport, which asks for the period and calls Collect for the projects that
 * qualify. Collect fills the shared entry lists and the transient lines in details_, which band
 * handlers and renderers read while printing.
 */
#include "reports/invoicing/PhaseInvoiceProposals.h"

#include <algorithm>
#include <cmath>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/AmountsAndTimes.h"
#include "foundation/TranslationManager.h"
#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernObjectId.h"
#include "kern/KernSystem.h"
#include "kern/xonAttributes.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateCalc.h"
#include "platform/FormatSettings.h"
#include "platform/LocaleText.h"
#include "reports/service/ReportRegistry.h"
#include "reports/service/ReportService.h"
#include "reports/service/ReportManager.h"
#include "reports/invoicing/InvoiceProposalParts.h"
#include "reports/forms/BandComponents.h"

namespace kalmor {

using namespace faktvorschlag;
using A = TProjFaktArt;

namespace {

// Vorsch2 and Abgesch have titles of their own; other variants, such as Vorsch3 and Taet, share
// the plain one.
const char* TitleOf(A art) {
    switch (art) {
    case A::Vorsch2: return "Fakturavorschlag nach Phase";
    case A::Abgesch: return "Fakturavorschlag nach Phase (effektiv)";
    default: return "Fakturavorschlag";
    }
}

// A missing object, a missing "datum" member and a null date all give 0, so ByDate puts undated
// entries ahead of those with a present-day date.
TDateTime DateOf(TKernObject* o) {
    auto* d = o ? dynamic_cast<TBADateTime*>(o->FindMemberByName("datum")) : nullptr;
    return d && !d->IsNull() ? d->GetAsDateTime() : 0;
}

// Works on its own copy of the list. The sort is stable, so entries of the same date keep the
// order in which they were fetched.
std::vector<TKernObject*> ByDate(std::vector<TKernObject*> list) {
    std::stable_sort(list.begin(), list.end(), [](TKernObject* a, TKernObject* b) { return DateOf(a) < DateOf(b); });
    return list;
}

// Stores a whole number in a currency member, which counts in ten-thousandths: 90 minutes become
// 900000 scaled and read as 90. Collect stores its count of entries the same way.
Currency Minutes(int64_t minutes) { return Currency{minutes * 10000}; }

// Hands a list of objects to a band.
void Hand(const std::vector<TKernObject*>& objects, TKernIndirectElement* result) {
    // The result takes over the list before it is filled, so an exception while adding objects
    // does not leave the list without an owner.
    auto* list = new TKernObjectList(nullptr);
    result->SetOwnedValue(list);
    for (TKernObject* o : objects) list->AddKernObject(o);
}

}  // namespace

// The handlers set here capture this, so the form has to stay at its address and outlive the
// report run. art_ is set before the body because Build lays out the bands by it.
TrepProjFaktvorschBase::TrepProjFaktvorschBase(A art) : art_(art) {
    hdlProjekt.SetName("hdlProjekt");
    hdlProjekt.SetExpression("self");
    rndMinus.OnGetAsString = [](TKernDirectElement* e, int32_t rep, const std::string& expression) -> std::string {
        // A value the reader may not read prints as nothing at all, not as a lone minus sign.
        return e && MayReadAt(e, expression) ? "- " + e->EvaluateExpressionAsString(expression, rep) : "";
    };
    rndX.OnGetAsString = [](TKernDirectElement* e, int32_t rep, const std::string& expression) -> std::string {
        TKernDirectElement* v = ReadElement(e, expression);
        // Only a boolean that is set and true prints "x"; false and null both stay empty. Values
        // of other types print in their normal text form.
        if (auto* b = dynamic_cast<TBABoolean*>(v)) return !b->IsNull() && b->GetAsBoolean() ? "x" : "";
        return v ? v->GetStringRepresentation(rep) : "";
    };
    // The flags of a phase block ("x" for a true one); nothing on a project.
    static const char* const flagMembers[4] = {"aktiv", "pauschal", "abgeschlossen", "verrechenbar"};
    // One renderer per flag is needed because the fields pass "self", so the expression cannot
    // tell which flag is meant. The order of flagMembers must match the flags table in Build,
    // which picks the renderer by the same index.
    for (int i = 0; i < 4; ++i) {
        const char* member = flagMembers[i];
        rndFlag[i].OnGetAsString = [member](TKernDirectElement* e, int32_t, const std::string&) -> std::string {
            auto* block = dynamic_cast<TKernObject*>(e);
            if (!block || IsProject(block)) return "";
            return BoolOf(block, member) ? "x" : "";
        };
    }
    // Minutes sit in plain number or currency members; this turns them into text for the columns
    // marked as minutes.
    rndMinuten.OnGetAsString = [](TKernDirectElement* e, int32_t, const std::string& expression) {
        return e ? MinutesText(ReadElement(e, expression)) : std::string();
    };
    rndVorschuss.OnGetAsString = [this](TKernDirectElement* e, int32_t, const std::string&) -> std::string {
        // The footer reads the project, or the last line of its project.
        auto* element = dynamic_cast<TKernObject*>(e);
        TKernObject* project = IsProject(element) ? element : LinkedObject(element, "Eintrag");
        if (!project) return "";
        TCheckedAmount sum;
        // advances_ holds the advances of all collected projects, so they are narrowed to this one
        // by comparing the linked object itself.
        for (TKernObject* a : advances_)
            if (LinkedObject(a, "projekt") == project) sum.Add(CurrOf(a, "BetragOffen"));
        // One withheld advance blanks the whole figure, since a sum without it would look complete
        // but be too low.
        if (sum.Withheld) return "";
        return "- " + CurrToStrNumber(sum.Value, FormatSettings().CurrencyDecimals);
    };
    // A phase's code and description; a project's code.
    rndPhase.OnGetAsString = [](TKernDirectElement* e, int32_t, const std::string&) -> std::string {
        auto* block = dynamic_cast<TKernObject*>(e);
        if (!block) return "";
        auto text = [block](const char* m) {
            auto* a = dynamic_cast<TKernAttribute*>(block->FindMemberByName(m));
            return a ? a->GetStringRepresentation(1) : std::string();
        };
        return IsProject(block) ? text("code") : text("code") + " - " + text("beschreibung");
    };
    // Finds the code of the block a footer belongs to. A project or phase is used directly; an
    // entry leads to its phase, and if it has none, to its project. So a service on phase "20"
    // prints "20", and one without a phase prints the project's code.
    rndBlockCode.OnGetAsString = [](TKernDirectElement* e, int32_t, const std::string&) -> std::string {
        auto* element = dynamic_cast<TKernObject*>(e);
        TKernObject* block = element;
        if (element && !IsProject(element) && !dynamic_cast<TProjektPhase*>(element)) {
            block = LinkedObject(element, "phase");
            if (!block) block = LinkedObject(element, "projekt");
        }
        auto* code = block ? dynamic_cast<TKernAttribute*>(block->FindMemberByName("code")) : nullptr;
        return code ? code->GetStringRepresentation(1) : "";
    };
    rndPeriode.OnGetAsString = [this](TKernDirectElement*, int32_t, const std::string&) { return PeriodeText(); };
    // CreateReport returns false when the prompt is cancelled, which is turned round here to stop
    // the run. The data must be collected in this event, because the band handlers only read what
    // it left behind.
    theReport.OnCreateReport = [this](TObject*, bool& cancel) {
        cancel = !CreateReport(Prompts());
        CompanyHeader(titleBand);
        SetTitle(TitleOf(art_));
    };
    Build();
}

TrepProjFaktvorschBase::~TrepProjFaktvorschBase() {
    // FormDestroy: the lines of every collected project.
    std::vector<TKernObject*> rest;
    // The keys are copied first, because FreeDetails erases from details_ and would invalidate an
    // iterator running over it.
    for (auto& [project, details] : details_) rest.push_back(project);
    for (TKernObject* project : rest) FreeDetails(project);
}

// Gives a shared empty list for a project that was not collected, without adding an entry to
// details_. The reference for a collected project is valid only until FreeDetails runs for it.
const std::vector<TReportDetail*>& TrepProjFaktvorschBase::DetailsOf(TKernObject* project) const {
    static const std::vector<TReportDetail*> none;
    auto it = details_.find(project);
    return it == details_.end() ? none : it->second;
}

void TrepProjFaktvorschBase::FreeDetails(TKernObject* project) {
    auto it = details_.find(project);
    if (it == details_.end()) return;
    for (TReportDetail* d : it->second) {
        // The link to the project is cleared first, so the project is no longer tied to the line
        // when the line is deleted.
        d->EintragMember()->SetKernObject(nullptr);
        d->Delete();
    }
    details_.erase(it);
}

// Asks for the period and project type, then rebuilds selected_ from the root. Returns false only
// if the prompt is cancelled; a period in which nothing is open still returns true, with no
// projects to print. The defaults offered are no start and today as the end.
bool TrepProjFaktvorschBase::CreateReport(IReportPrompts& prompts) {
    Start = 0;
    End = Today();
    ProjectType.clear();
    if (!prompts.AskPeriodProjectType("Datumsintervall", Translate("Datumsintervall"), Start, End, ProjectType))
        return false;
    PeriodCondition = SqlHelper().BetweenDates("datum", Start, End);
    // Advances have no lower limit: one paid in January still counts in a proposal for March,
    // while a service from January does not.
    AdvanceCondition = SqlHelper().BetweenDates("datum", 0, End);
    auto* root = dynamic_cast<TKernObject*>(hdlProjekt.GetRoot());
    // The root is either a container, whose project entries are taken in their order, or a single
    // project. The project type narrows only a container; a single project is collected whatever
    // its type.
    if (auto* container = dynamic_cast<TContainer*>(root)) {
        selected_.clear();
        auto* entries = dynamic_cast<TKernObjectList*>(container->FindMemberByName("eintraege"));
        for (int i = 0; entries && i < entries->Count(); ++i) {
            TKernObject* entry = entries->GetKernObject(i);
            if (!IsProject(entry)) continue;
            // An empty type means no restriction. Otherwise the id of the entry's type is compared
            // as text, and an entry without a type, or whose type has no id, is left out.
            if (!ProjectType.empty()) {
                TKernObject* type = LinkedObject(entry, "typ");
                if (!type || !type->GetId() || std::to_string(type->GetId()->AsInteger()) != ProjectType) continue;
            }
            if (Collect(entry)) selected_.push_back(entry);
        }
    } else if (IsProject(root)) {
        selected_.clear();
        if (Collect(root)) selected_.push_back(root);
    }
    return true;
}

// Gathers the open entries of one project into the shared lists and builds its recapitulation
// lines. Returns false when there is nothing to invoice, and the caller then leaves the project
// out of selected_. The argument must be a project, which both callers check, since it is cast
// without a test below.
bool TrepProjFaktvorschBase::Collect(TKernObject* project) {
    auto append = [](std::vector<TKernObject*>& to, const std::vector<TKernObject*>& found) {
        to.insert(to.end(), found.begin(), found.end());
    };
    const auto services = ByDate(FetchDated(project, "OffeneLeistungen", PeriodCondition, Start, End));
    const auto expenses = ByDate(FetchDated(project, "OffeneSpesen", PeriodCondition, Start, End));
    std::vector<TKernObject*> outlays;
    // Only Vorsch2 has an outlay column and section; in the other variants the list stays empty
    // and the outlay sums below come to zero.
    if (art_ == A::Vorsch2) outlays = ByDate(FetchDated(project, "offeneAuslagen", PeriodCondition, Start, End));
    std::vector<TKernObject*> advances;
    for (TKernObject* a : ByDate(FetchDated(project, "Vorschuesse", AdvanceCondition, 0, End)))
        if (const TCheckedAmount open = CurrOf(a, "BetragOffen"); open.Withheld || open.Value.Scaled > 0)
            advances.push_back(a);
    append(services_, services);
    append(expenses_, expenses);
    append(outlays_, outlays);
    append(advances_, advances);
    // Old lines go before the test for empty lists, so a project that has nothing open this time
    // does not keep lines from an earlier run.
    FreeDetails(project);
    if (services.empty() && expenses.empty() && outlays.empty() && advances.empty()) return false;

    auto* p = static_cast<TProjekt*>(project);
    std::vector<TKernObject*> blocks;
    // The phase list depends on the variant. The handler of bndPhasen in Build repeats this
    // choice, the sort and the fallback to the project; change both together, or the
    // recapitulation and the details will show different blocks.
    auto* phases = dynamic_cast<TKernObjectList*>(project->FindMemberByName(art_ == A::Taet ? "phasen" : "AllePhasen"));
    for (int i = 0; phases && i < phases->Count(); ++i) blocks.push_back(phases->GetKernObject(i));
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](TKernObject* a, TKernObject* b) { return IntOf(a, "orderIdx").Value < IntOf(b, "orderIdx").Value; });
    const bool hasPhases = !blocks.empty();
    // A project without phases is its own single block, so the code below needs no separate case
    // for it.
    if (!hasPhases) blocks.push_back(project);
    // FreeDetails has removed any earlier entry, so this starts as an empty list.
    std::vector<TReportDetail*>& lines = details_[project];
    for (TKernObject* block : blocks) {
        auto* d = static_cast<TReportDetail*>(project->GetKernSystem()->CreateNewObjectByExpressionName("ReportDetail"));
        // Until it is added to lines, the new line belongs to nobody, so a failure while filling
        // it must delete it here. Lines finished earlier are already in details_ and are deleted
        // from there.
        try {
            d->string1Member()->SetAsString(p->CodeMember()->GetAsString());
            const bool phase = block != project;
            auto text = [](TKernObject* o, const char* m) {
                auto* a = dynamic_cast<TKernAttribute*>(o->FindMemberByName(m));
                return a ? a->GetStringRepresentation(1) : std::string();
            };
            // The filter of bndPhasen finds a phase's line again by this code, so it has to be
            // made from the same text form there. The line of a project as its own block has no
            // code.
            d->string2Member()->SetAsString(phase ? text(block, "code") : "");
            if (phase && (art_ == A::Vorsch2 || art_ == A::Abgesch)) {
                d->string3Member()->SetAsString(text(block, "beschreibung"));
                d->string4Member()->SetAsString(BoolOf(block, "aktiv") ? "x" : " ");
                d->string5Member()->SetAsString(BoolOf(block, "pauschal") ? "x" : " ");
                d->string6Member()->SetAsString(BoolOf(block, "abgeschlossen") ? "x" : " ");
                d->string7Member()->SetAsString(BoolOf(block, "verrechenbar") ? "x" : " ");
            }
            // Only Abgesch treats closed phases differently. In a closed phase, "pauschal" leaves
            // out the services and "pauschalSpesen" the expenses, each on its own. With services
            // worth 500, expenses worth 80 and only "pauschal" set, the fee is 0, the expenses are
            // 80 and the total is 80.
            const bool closed = art_ == A::Abgesch && phase && BoolOf(block, "abgeschlossen");
            const bool zeroServices = closed && BoolOf(block, "pauschal");
            const bool zeroExpenses = closed && BoolOf(block, "pauschalSpesen");
            TCheckedCount minInt, minExt;
            int64_t count = 0;
            TCheckedAmount fee, spesen, auslagen;
            if (!zeroServices)
                for (TKernObject* s : EntriesOf(services, block)) {
                    minInt.Add(IntOf(s, "minutenInt"));
                    minExt.Add(IntOf(s, "minutenExt"));
                    fee.Add(CurrOf(s, "wertExt"));
                    ++count;
                }
            if (!zeroExpenses)
                for (TKernObject* e : EntriesOf(expenses, block)) {
                    spesen.Add(CurrOf(e, "wertExt"));
                    ++count;
                }
            for (TKernObject* o : EntriesOf(outlays, block)) {
                auslagen.Add(CurrOf(o, "wertExt"));
                ++count;
            }
            SetChecked(d->curr1Member(), fee);
            SetChecked(d->curr2Member(), spesen);
            SetChecked(d->curr6Member(), auslagen);
            SetChecked(d->curr3Member(), fee + spesen + auslagen);
            // The sum and its withheld mark are passed on together, so minutes the reader may not
            // see are not shown as a plain number.
            SetChecked(d->curr4Member(), TCheckedAmount(Minutes(minInt.Value), minInt.Withheld));
            SetChecked(d->curr5Member(), TCheckedAmount(Minutes(minExt.Value), minExt.Withheld));
            // The number of entries counted, not an amount: three services and two expenses give
            // 5. The filter of bndPhasen tests it for zero; a count works there where sums would
            // not, as entries can have a value of zero.
            d->curr13Member()->SetAsCurrency(Minutes(count));
            d->EintragMember()->SetKernObject(project);
        } catch (...) {
            d->Delete();
            throw;
        }
        lines.push_back(d);
    }
    return true;
}

// The entries of a phase block: of the phase itself, or of the project for
// a project without phases.
std::vector<TKernObject*> TrepProjFaktvorschBase::EntriesOf(const std::vector<TKernObject*>& list,
                                                            TKernObject* block) const {
    std::vector<TKernObject*> found;
    const bool project = IsProject(block);
    // Compares the linked objects themselves, not their codes, so phases of different projects
    // with the same code stay apart. The order of the list, by date within a project, is kept.
    for (TKernObject* e : list)
        if (LinkedObject(e, project ? "projekt" : "phase") == block) found.push_back(e);
    return found;
}

// An open side stays blank: without a start the text begins with " - ", and with the open end date
// as the end nothing follows the dash.
std::string TrepProjFaktvorschBase::PeriodeText() const {
    return (Start != 0 ? DateTimeToStr(Start) : "") + " - " + (SameDay(End, OpenEndDate()) ? "" : DateTimeToStr(End));
}

void TrepProjFaktvorschBase::Build() {
    SetTitle(TitleOf(art_));
    // The projects: the selected ones, in their order.
    detailBand.SetKernHandle(&hdlProjekt);
    detailBand.OnMakeCurrent = [this](TKernElement*, TKernIndirectElement* result, const std::string&) {
        Hand(selected_, result);
    };
    TQRKernBand& project = detailBand;
    Text(project, "Projektleiter:", 0, 0, 28, true);
    Field(project, "lblProjektleiter", "projektleiter", 28, 0, 80);
    Text(project, "Periode: ", 115, 0, 14, true);
    Field(project, "lblPeriode", "self", 129, 0, 51, TLabelAlign::Left, &rndPeriode);
    Text(project, "Projekt:", 0, 5, 28, true);
    Field(project, "lblCode", "code", 28, 5, 30);
    if (art_ == A::Taet) {
        Field(project, "lblKunde", "kunde", 60, 5, 120);
    } else {
        Field(project, "lblBeschrieb", "beschrieb", 60, 5, 120);
        if (art_ != A::Vorsch3) Field(project, "lblBetreffend", "betreffend", 60, 9.5, 120);
    }
    Text(project, "Bearbeitung:", 0, 16, 28, true);
    const char* const boxes[] = {"nicht fakturieren",       "Rechnung stellen",     "übertragen auf Phase",
                                 "übertragen auf Projekt",  "Projekt inaktiv stellen", "Phase inaktiv stellen",
                                 "Korrektur bearbeiten",    "..........................................",
                                 ".........................................."};
    // Nine numbered tick boxes in three columns, filled row by row. For i = 4 the column and row
    // are both 1, so the number stands at x 74 and y 21, the box at 77 and the caption at 82.
    for (int i = 0; i < 9; ++i) {
        const double bx = 20 + (i % 3) * 54;
        const double by = 16 + (i / 3) * 5;
        Text(project, std::to_string(i + 1), bx, by, 3);
        Box(project, bx + 3, by);
        Text(project, boxes[i], bx + 8, by, 46).Style.Size = 7.5;
    }
    project.Height = 33;

    // The recapitulation.
    TQRKernBand& recap = theReport.NewKernBand("bndRekap");
    recap.SetMaster(&project);
    recap.OnMakeCurrent = [this](TKernElement* root, TKernIndirectElement* result, const std::string&) {
        std::vector<TKernObject*> lines;
        // The lines are copied into a list of the base type, which is what Hand takes; the lines
        // themselves stay with details_.
        for (TReportDetail* d : DetailsOf(dynamic_cast<TKernObject*>(root))) lines.push_back(d);
        Hand(lines, result);
    };
    recap.Height = 4.5;
    recap.Bands.SetHasHeader(true);
    recap.Bands.SetHasFooter(true);
    TQRCustomBand& head = *recap.GetHeaderBand();
    head.Name = "bndRekapKopf";
    head.Height = 15;
    Text(head, "Rekapitulation:", 0, 0, 60, true);
    TQRCustomBand& foot = *recap.GetFooterBand();
    foot.Name = "bndRekapTotal";
    // Describes a column of both the recapitulation and the entry tables further down. "summed"
    // adds a total to the footer, and "minutes" prints the value and its total as a time. A width
    // of 0, used only in the entry tables, means the space left over.
    struct TCol {
        const char* caption;
        const char* expression;
        double width;
        bool right, summed, minutes;
    };
    std::vector<TCol> cols;
    // Also serves as the key by which the loop below finds the column that gets the heading
    // "Leistungen:" above it.
    const char* erfasst = art_ == A::Abgesch || art_ == A::Taet ? "Aufwand erfasst:" : "Std. erfasst:";
    if (art_ == A::Vorsch3) {
        cols = {{"Projekt:", "string1", 25, false, false, false},
                {"Phase:", "string2", 25, false, false, false},
                {"Leistungen:", "curr1", 25, true, true, false},
                {"Spesen:", "curr2", 25, true, true, false},
                {"Total:", "curr3", 25, true, true, false}};
    } else {
        cols.push_back({"Phase:", "string2", 10, false, false, false});
        if (art_ != A::Taet) {
            cols.push_back({"Beschreibung:", "string3", 20, false, false, false});
            cols.push_back({"aktiv", "string4", 8, false, false, false});
            cols.push_back({"pauschal", "string5", 11, false, false, false});
            cols.push_back({"abgeschl.", "string6", 12, false, false, false});
            cols.push_back({"verrech.", "string7", 11, false, false, false});
        }
        cols.push_back({erfasst, "curr4", 20, true, true, true});
        cols.push_back({"verrechnet:", "curr5", 15, true, true, true});
        cols.push_back({"Honorar:", "curr1", 15, true, true, false});
        cols.push_back({"Spesen:", "curr2", 13, true, true, false});
        if (art_ == A::Vorsch2) cols.push_back({"Auslagen:", "curr6", 14, true, true, false});
        cols.push_back({"Total:", "curr3", 15, true, true, false});
    }
    double fixed = 0;
    for (const TCol& c : cols) fixed += c.width + 1;
    // Each column has a gap of 1, but none is needed after the last, hence the + 1. In Vorsch2 the
    // widths and gaps come to 176, leaving 5, so the description grows from 20 to 25 and the table
    // ends at 180. Vorsch3 keeps its fixed widths.
    double x = 180 - fixed + 1;
    if (x > 0 && art_ != A::Vorsch3) {
        // The description (the phase in the report without one) takes what is left.
        cols[art_ == A::Taet ? 0 : 1].width += x;
    }
    x = 0;
    Text(foot, "Total:", 0, 1.5, 30, true);
    double lastX = 0, lastWidth = 0;
    for (const TCol& c : cols) {
        const TLabelAlign align = c.right ? TLabelAlign::Right : TLabelAlign::Left;
        Text(head, c.caption, x, 10, c.width, true, align).Style.Size = 7;
        // Compares the text, not the pointers. Vorsch3 has no such column and so gets no heading
        // here.
        if (std::string(c.caption) == erfasst) Text(head, "Leistungen:", x, 5.5, 40, true);
        TQRKernLabel& value = Field(recap, std::string("lblRekap_") + c.expression, c.expression, x, 0, c.width, align,
                                    c.minutes ? &rndMinuten : nullptr);
        if (c.summed) {
            Line(foot, x, 0.8, c.width);
            SumOf(foot, std::string("sumRekap_") + c.expression, value, x, 1.5, c.width,
                  c.minutes);
        }
        // After the loop these hold the place of the last column, which is "Total:" in every
        // variant. The footer lines below are aligned to it, so that column must stay last.
        lastX = x;
        lastWidth = c.width;
        x += c.width + 1;
    }
    Line(head, 0, 14.5, 180);
    // The surcharge and the final total get only a caption and a rule, with no value computed for
    // them; the advance between them is filled in.
    Text(foot, "Zu-/Abschlag:", lastX - 40, 6.5, 38);
    Line(foot, lastX, 10.5, lastWidth);
    Text(foot, "Vorschuss:", lastX - 40, 11.5, 38);
    // lblbldVorschussEvaluate: the collected open advances of the project.
    Field(foot, "lblVorschuss", "betragoffen->sum", lastX, 11.5, lastWidth, TLabelAlign::Right, &rndVorschuss);
    Text(foot, "Total:", lastX - 40, 16.5, 38, true);
    Line(foot, lastX, 20.5, lastWidth);
    foot.Height = 22;

    // The advances of the project.
    TQRKernBand& adv = theReport.NewKernBand("bndVorsch");
    adv.SetMaster(&project);
    // advances_ covers all selected projects, so each project picks out its own. The total of this
    // band comes from the same advances as the figure in the recapitulation.
    adv.OnMakeCurrent = [this](TKernElement* root, TKernIndirectElement* result, const std::string&) {
        std::vector<TKernObject*> found;
        for (TKernObject* a : advances_)
            if (LinkedObject(a, "projekt") == root) found.push_back(a);
        Hand(found, result);
    };
    adv.Height = 4.5;
    adv.Bands.SetHasHeader(true);
    adv.Bands.SetHasFooter(true);
    TQRCustomBand& advHead = *adv.GetHeaderBand();
    advHead.Name = "bndVorschKopf";
    advHead.Height = 11.5;
    Text(advHead, "Vorschüsse des Projekts:", 0, 1.5, 45, true);
    Field(advHead, "lblVorschProjekt", "projekt.code", 45, 1.5, 60).Style.Bold = true;
    Text(advHead, "Datum:", 0, 6.5, 20, true);
    Text(advHead, "Bezeichnung:", 21, 6.5, 100, true);
    Text(advHead, "Betrag:", 160, 6.5, 20, true, TLabelAlign::Right);
    Line(advHead, 0, 11, 180);
    Field(adv, "lblVorschDatum", "datum", 0, 0, 20);
    Field(adv, "lblVorschBezeichnung", "bezeichnung", 21, 0, 130);
    TQRKernLabel& betrag = Field(adv, "lblVorschBetrag", "betragoffen", 160, 0, 20, TLabelAlign::Right);
    TQRCustomBand& advFoot = *adv.GetFooterBand();
    advFoot.Name = "bndVorschTotal";
    advFoot.Height = 7;
    Text(advFoot, "Total:", 0, 1.5, 30, true);
    Line(advFoot, 160, 0.8, 20);
    SumOf(advFoot, "sumVorsch", betrag, 160, 1.5, 20);

    // The phase blocks with their entries.
    TQRKernBand& phasen = theReport.NewKernBand("bndPhasen");
    phasen.SetMaster(&project);
    phasen.OnMakeCurrent = [this](TKernElement* root, TKernIndirectElement* result, const std::string&) {
        auto* p = dynamic_cast<TKernObject*>(root);
        std::vector<TKernObject*> blocks;
        // Rebuilds the blocks exactly as Collect did, with the same list, sort and fallback, so
        // that each block has its line in the recapitulation.
        auto* list = p ? dynamic_cast<TKernObjectList*>(p->FindMemberByName(art_ == A::Taet ? "phasen" : "AllePhasen"))
                       : nullptr;
        for (int i = 0; list && i < list->Count(); ++i) blocks.push_back(list->GetKernObject(i));
        std::stable_sort(blocks.begin(), blocks.end(),
                         [](TKernObject* a, TKernObject* b) { return IntOf(a, "orderIdx").Value < IntOf(b, "orderIdx").Value; });
        if (blocks.empty() && p) blocks.push_back(p);
        Hand(blocks, result);
    };
    // cmpLeistCompare: services with an employee by activity code and
    // employee (without regard to case), then by date; others are equal.
    cmpLeist.OnCompare = [](TKernDirectElement* a, TKernDirectElement* b) {
        auto* x = dynamic_cast<TKernObject*>(a);
        auto* y = dynamic_cast<TKernObject*>(b);
        TKernObject* ex = LinkedObject(x, "bearbeiter");
        TKernObject* ey = LinkedObject(y, "bearbeiter");
        if (!ex || !ey) return 0;
        // Code and employee form one key in capitals, so "a1" with "Meier" becomes "A1MEIER" and
        // case does not matter. A service without an activity gets a space in place of the code.
        auto key = [](TKernObject* service, TKernObject* employee) {
            TKernObject* type = LinkedObject(service, "typ");
            auto* code = type ? dynamic_cast<TKernAttribute*>(type->FindMemberByName("code")) : nullptr;
            return text::UpperCase((code ? code->GetStringRepresentation(1) : std::string(" ")) +
                                   employee->GetStringRepresentation(1));
        };
        const int order = key(x, ex).compare(key(y, ey));
        if (order != 0) return order < 0 ? -1 : 1;
        const TDateTime dx = DateOf(x), dy = DateOf(y);
        return dx < dy ? -1 : (dx > dy ? 1 : 0);
    };
    // bndPhasenBeforePrint: a phase prints only when its line counted entries.
    phasen.Filter = &fltPhasen;
    // Decides per block whether it prints. A project standing as its own block always does, and so
    // does a phase for which no line is found; otherwise the line and the collected entries
    // decide.
    fltPhasen.OnFilter = [this](TKernDirectElement* e) {
        auto* block = dynamic_cast<TKernObject*>(e);
        if (!block || IsProject(block)) return true;
        TKernObject* project = LinkedObject(block, "projekt");
        auto* code = dynamic_cast<TKernAttribute*>(block->FindMemberByName("code"));
        const std::string phaseCode = code ? code->GetStringRepresentation(1) : "";
        // The line links to the project and not to the phase, so the match goes by the phase's
        // code within this project's lines.
        for (TReportDetail* d : DetailsOf(project))
            if (d->string2Member()->GetAsString() == phaseCode)
                // A closed flat-rate phase counts nothing but still lists
                // its entries.
                return d->curr13Member()->GetAsCurrency().Scaled != 0 || !EntriesOf(services_, block).empty() ||
                       !EntriesOf(expenses_, block).empty() || !EntriesOf(outlays_, block).empty();
        return true;
    };
    phasen.Height = 7;
    Text(phasen, "Details zu:", 0, 2, 20, true);
    Field(phasen, "lblPhase", "code", 21, 2, 90, TLabelAlign::Left, &rndPhase).Style.Bold = true;
    if (art_ == A::Vorsch2 || art_ == A::Abgesch) {
        const struct {
            const char* caption;
            const char* member;
            double x, width;
        } flags[] = {{"aktiv :", "aktiv", 98, 9},
                     {"pauschal :", "pauschal", 112, 13},
                     {"abgeschlossen :", "abgeschlossen", 130, 20},
                     {"verrechenbar :", "verrechenbar", 155, 19}};
        // The mark follows its caption directly: "aktiv :" takes 98 to 107 and its "x" stands at
        // 107. The index also picks the renderer, so these rows must stay in the order of
        // flagMembers.
        for (int i = 0; i < 4; ++i) {
            const auto& f = flags[i];
            Text(phasen, f.caption, f.x, 2, f.width).Style.Size = 7.5;
            Field(phasen, std::string("lblFlag_") + f.member, "self", f.x + f.width, 2, 4, TLabelAlign::Left,
                  &rndFlag[i]);
        }
    }
    // Points at a member list and not at its contents, as the lists are still empty when the bands
    // are laid out.
    struct TSection {
        const char* name;
        const char* title;
        const std::vector<TKernObject*>* list;
    };
    std::vector<TSection> sections = {{"Leist", "Leistungen:", &services_}, {"Spes", "Spesen:", &expenses_}};
    if (art_ == A::Vorsch2) sections.push_back({"Auslage", "Auslagen:", &outlays_});
    for (const TSection& s : sections) {
        TQRKernBand& band = theReport.NewKernBand(std::string("bnd") + s.name);
        band.SetMaster(&phasen);
        // The handler captures this pointer by value, since the section s is gone once Build
        // returns. The list it points to is a member and lives as long as the form.
        const std::vector<TKernObject*>* list = s.list;
        band.OnMakeCurrent = [this, list](TKernElement* root, TKernIndirectElement* result, const std::string&) {
            Hand(EntriesOf(*list, dynamic_cast<TKernObject*>(root)), result);
        };
        band.Height = 4.5;
        band.Bands.SetHasHeader(true);
        band.Bands.SetHasFooter(true);
        TQRCustomBand& h = *band.GetHeaderBand();
        h.Name = std::string("bnd") + s.name + "Kopf";
        h.Height = 11.5;
        Text(h, s.title, 0, 1.5, 40, true);
        TQRCustomBand& f = *band.GetFooterBand();
        f.Name = std::string("bnd") + s.name + "Total";
        f.Height = 7;
        // Tells the services section from the others; it alone has columns for effort and rate.
        const bool services = list == &services_;
        if (art_ == A::Taet) {
            // QRKernLabel5Evaluate: the code of the block the rows belong to.
            Text(f, services ? "Total Leistungen:" : "Total Spesen:", 0, 1.5, 30, true);
            Field(f, std::string("lblBlock") + s.name, "self", 30, 1.5, 40, TLabelAlign::Left, &rndBlockCode)
                .Style.Bold = true;
        } else {
            Text(f, "Total:", 0, 1.5, 30, true);
        }
        // In the grouped table the employee and the activity stand in the group heads, so their
        // columns are left out and the text gains the space.
        const bool grouped = services && art_ == A::Taet;
        std::vector<TCol> c;
        c.push_back({"Datum:", "datum", 16, false, false, false});
        if (!grouped) {
            c.push_back({"Bearbeiter:", "bearbeiter", 24, false, false, false});
            c.push_back({services ? "Tätigkeit:" : "Code:", "typ.code", 14, false, false, false});
        }
        // Width 0 gives the text the rest of the line. For ungrouped services the other widths and
        // the gaps come to 124, leaving 56; for expenses and outlays they come to 100, leaving 80.
        c.push_back({"Text:", services ? "textVoll" : "text", 0, false, false, false});
        if (services) {
            c.push_back({"erfasst:", "minutenInt", 14, true, true, true});
            c.push_back({"verrechnet:", "minutenExt", 17, true, true, true});
            // The rate is not totalled, since a sum of rates means nothing.
            c.push_back({"Ansatz:", "ansatzExt", 14, true, false, false});
            c.push_back({"Honorar:", "wertExt", 17, true, true, false});
        } else {
            c.push_back({"Anzahl/Kosten:", "anzahl", 23, true, false, false});
            c.push_back({"Betrag:", "wertExt", 17, true, true, false});
        }
        double used = 0;
        for (const TCol& col : c) used += col.width + 1;
        double cx = 0;
        // Remembers where the totalled columns stand, so the group footers can add up the same
        // labels and print the sums right below them.
        struct TSummed {
            TQRKernLabel* label;
            double x, width;
            bool minutes;
        };
        std::vector<TSummed> summed;
        for (const TCol& col : c) {
            const double w = col.width > 0 ? col.width : 180 - used;
            const TLabelAlign align = col.right ? TLabelAlign::Right : TLabelAlign::Left;
            Text(h, col.caption, cx, 6.5, w, true, align);
            if (services && std::string(col.expression) == "minutenInt") Text(h, "Aufwand:", cx, 1.5, 29, true);
            TQRKernLabel& v = Field(band, std::string("lbl") + s.name + "_" + col.expression, col.expression, cx, 0,
                                    w, align, col.minutes ? &rndMinuten : nullptr);
            if (col.summed) {
                Line(f, cx, 0.8, w);
                SumOf(f, std::string("sum") + s.name + "_" + col.expression, v, cx, 1.5, w,
                      col.minutes);
                summed.push_back({&v, cx, w, col.minutes});
            }
            cx += w + 1;
        }
        Line(h, 0, 11, 180);
        if (grouped) {
            // By activity, then by employee within it (cmpLeist), each group
            // with its sums of recorded and billable minutes and fees.
            band.Comparer = &cmpLeist;
            const struct {
                const char* name;
                const char* expression;
                const char* caption;
            } groups[] = {{"Taetigkeit", "typ.code.asstring", "Tätigkeitsart : "},
                          {"Bearbeiter", "bearbeiter.asstring", "Bearbeiter:"}};
            // The outer group comes first. Both this order and the two expressions have to agree
            // with the key in cmpLeist.
            for (const auto& g : groups) {
                TxonQRGroup& group = theReport.NewGroup(std::string("grp") + g.name);
                group.OCLExpression = g.expression;
                group.Height = 5.5;
                Text(group, g.caption, 0, 1, 28, true);
                Field(group, std::string("lblGrp") + g.name, g.expression, 28, 1, 100).Style.Bold = true;
                group.SetMaster(&band);
                TQRKernSimpleBand& footer = theReport.NewSimpleBand(TBandKind::GroupFooter, std::string("grp") + g.name + "Total");
                footer.Height = 6;
                Text(footer, "Total ", 0, 1, 10, true);
                Field(footer, std::string("lblGrpTotal") + g.name, g.expression, 10, 1, 80).Style.Bold = true;
                // Numbers the sums so that their names differ within a group: 0 for the recorded
                // minutes, 1 for the billable minutes and 2 for the fee.
                int n = 0;
                for (const TSummed& sum : summed) {
                    Line(footer, sum.x, 0.5, sum.width);
                    SumOf(footer, std::string("sumGrp") + g.name + std::to_string(n++), *sum.label, sum.x, 1, sum.width,
                          sum.minutes);
                }
                // Ties the footer to its group, so the sums close that group and not the whole
                // section.
                group.FooterBand = &footer;
            }
        }
    }
}

// A new variant needs its form class registered here as well as its cases for art_ in the code
// above.
void RegisterProjFaktvorschReports() {
    TReportManager& manager = GetReportManager();
    manager.RegisterReport(ReportFormClassOf<TrepProjFaktvorsch2>());
    manager.RegisterReport(ReportFormClassOf<TrepProjFaktvorschAbgesch>());
    manager.RegisterReport(ReportFormClassOf<TrepProjFaktvorsch3>());
    manager.RegisterReport(ReportFormClassOf<TrepFakturavorschlagTaet>());
}

namespace {
// Initialising this constant hands the function to the report registry while the program loads, so
// no other code has to call it by name.
const bool registered = AddReportRegistration(&RegisterProjFaktvorschReports);
}  // namespace

}  // namespace kalmor
