/*
 * Sums the services, expenses, outlays and advances of projects into rows held in memory, and
 * builds a landscape report on work in progress from them. A calculation takes the projects of the
 * root, queries the database in batches and adds the results to the row for their project, phase,
 * fourth reference (invoice or service type) and employee. SetGrouping decides which fourth
 * reference counts, whether employees are kept apart and whether a phase's plan caps its fees.
 * TakeRows then publishes the rows through the "Details" handle, which the layout's data view
 * reads. The report owns these rows until the next calculation or its destruction.
 */
#include "reports/projects/DesignableProjectSums.h"

#include <algorithm>
#include <functional>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/ObjectValues.h"
#include "business/common/glbProjekt.h"
#include "business/evaluations/LeistungSumIterator.h"
#include "foundation/CurrencyMath.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateTime.h"
#include "reports/engine/LayoutBlocks.h"
#include "reports/forms/DesignableLayoutParts.h"
#include "reports/forms/DesignableReports.h"
#include "reports/service/ReaderValues.h"

namespace kalmor {

namespace {

// Upper bound for the ids in one IN list; 450 projects give three rounds of 200, 200 and 50.
constexpr size_t kBatch = 200;
constexpr int32_t kPhaseCompleted = 2;

// Follows a reference by member name. A null object, or a member that is no reference, gives null,
// so callers can chain calls, as with the invoice of a phase, without testing each step.
TKernObject* Ref(TKernObject* object, const char* member) {
    auto* ref = object ? dynamic_cast<TKernObjectReference*>(object->MemberByName(member)) : nullptr;
    return ref ? ref->GetKernObject() : nullptr;
}

// Reads a plain amount; a null object or a member of another type counts as 0, so a caller cannot
// tell a missing amount from a real zero.
Currency Amount(TKernObject* object, const char* member) {
    auto* m = object ? dynamic_cast<TBACurrency*>(object->MemberByName(member)) : nullptr;
    return m ? AmountOf(m) : Currency{};
}

// An unset flag counts as false, just like a missing object or member.
bool Flag(TKernObject* object, const char* member) {
    auto* m = object ? dynamic_cast<TBABoolean*>(object->MemberByName(member)) : nullptr;
    return m && !m->IsNull() && m->GetAsBoolean();
}

// Goes through the checked amount instead of the plain Currency because a row sum can also be
// withheld, a state a bare number cannot express.
void AddTo(TBACurrency* m, const TCheckedAmount& value) { SetChecked(m, RowAmountOf(m).Add(value)); }

}  // namespace

// ------------------------------------------------------------------ the rows

size_t TProjektSumRows::KeyHash::operator()(const Key& k) const {
    // The sum of the four identities.
    return (reinterpret_cast<uintptr_t>(k.Projekt) + reinterpret_cast<uintptr_t>(k.Phase) +
            reinterpret_cast<uintptr_t>(k.Fourth) + reinterpret_cast<uintptr_t>(k.Employee));
}

// Finds the row of the four references or creates it on first use, so a key never gets two rows.
// Null is a key value like any other: amounts without a phase gather in a row of their own, apart
// from those of the project's phases.
TReportDetail* TProjektSumRows::Row(TKernObject* projekt, TKernObject* phase, TKernObject* fourth,
                                    TKernObject* employee) {
    const Key key{projekt, phase, fourth, employee};
    if (auto found = index_.find(key); found != index_.end()) return found->second;
    auto* row = TKernObject::CreateOfClass<TReportDetail>(system_);
    row->obj1Member()->SetKernObject(projekt);
    row->obj2Member()->SetKernObject(phase);
    row->obj3Member()->SetKernObject(fourth);
    row->obj4Member()->SetKernObject(employee);
    // A new row starts with all its sums at zero, which gives AddTo a number to add to. The
    // methods below fill them so: curr1 to curr4 take the external, internal and cost value and
    // the minutes of services, curr5 to curr7 the three values of expenses, curr8 to curr10 those
    // of outlays, and curr11 the advances.
    for (TBACurrency* m : std::initializer_list<TBACurrency*>{
             row->curr1Member(), row->curr2Member(), row->curr3Member(), row->curr4Member(), row->curr5Member(),
             row->curr6Member(), row->curr7Member(), row->curr8Member(), row->curr9Member(), row->curr10Member(),
             row->curr11Member()})
        m->SetAsCurrency(Currency{});
    // The vector keeps the order in which the rows were first needed; the index serves only the
    // lookup.
    rows_.push_back(row);
    index_.emplace(key, row);
    return row;
}

// ---------------------------------------------------------------- the report

TrbProjektSum::TrbProjektSum() : details_(std::make_unique<TKernIndirectElement>()) {}

// The published list does not delete the rows, so they have to be deleted here.
TrbProjektSum::~TrbProjektSum() { ClearDetails(); }

// The switches are read while rows are filled. A change therefore shows only after the next
// calculation and has to be made before it.
void TrbProjektSum::SetGrouping(bool invoice, bool employee, bool budgetCap) {
    invoiceGrouping_ = invoice;
    employeeGrouping_ = employee;
    budgetCap_ = budgetCap;
}

// Hands out the list that TakeRows stored last. Each calculation replaces it, so the pointer must
// not be kept across one.
TKernElement* TrbProjektSum::HandleValue(const std::string& name) const {
    if (text::SameText(name, "Details")) return details_->GetHeldValue();
    return TrbVonBisBase::HandleValue(name);
}

// The vector is a copy, but its rows still belong to the report and are deleted by the next
// ClearDetails.
std::vector<TReportDetail*> TrbProjektSum::Details() const { return made_; }

// The list goes first and its rows after it, so that at no time does the published list hold
// deleted rows.
void TrbProjektSum::ClearDetails() {
    details_->SetOwnedValue(nullptr);
    for (TReportDetail* row : made_) row->Delete();
    made_.clear();
}

// Takes over the rows of a finished calculation: deletes the previous ones, drops the zero rows if
// so configured and publishes the rest. From here on made_ is what keeps track of the rows for
// deletion.
void TrbProjektSum::TakeRows(const TProjektSumRows& rows) {
    ClearDetails();
    made_ = rows.Rows();
    if (!keepZeroRows_) {
        // A row is kept while one of its listed sums is not known to be 0
        // (a withheld sum may be anything).
        const auto listed = [](TReportDetail* row) {
            // Costs, minutes and the internal values of expenses and outlays are not looked at: a
            // row with only a cost value of 50 in curr3 is dropped.
            for (TxonCurrency* m : {row->curr1Member(), row->curr2Member(), row->curr5Member(), row->curr8Member(),
                                    row->curr11Member()})
                if (!RowAmountOf(m).IsZero()) return true;
            return false;
        };
        // A partition rather than std::remove_if, because the dropped pointers must stay intact
        // behind the boundary for the loop that deletes them. The stable form keeps the order of
        // the remaining rows.
        const auto zero = std::stable_partition(made_.begin(), made_.end(), listed);
        for (auto it = zero; it != made_.end(); ++it) (*it)->Delete();
        made_.erase(zero, made_.end());
    }
    // Without rows there is none to ask for the system, so the default one is used. If that is
    // missing too, an untyped empty list is published.
    TKernSystem* system = made_.empty() ? TKernSystem::FindDefaultSystem() : made_.front()->GetKernSystem();
    auto* list = system ? TKernObjectList::CreateTypedList(system, TReportDetail::StaticClass())
                        : new TKernObjectList(nullptr);
    for (TReportDetail* row : made_) list->AddKernObject(row);
    details_->SetOwnedValue(list);
}

// A project as root gives itself, a container its projects. Any other root, or none, gives an
// empty vector, which leads to an empty report and not to an error.
std::vector<TProjekt*> TrbProjektSum::ProjectsOfRoot() const {
    std::vector<TProjekt*> projects;
    TKernObject* root = const_cast<TrbProjektSum*>(this)->GetRootObject();
    if (auto* container = dynamic_cast<TContainer*>(root)) {
        // The entry class is compared exactly, so a container declared for a different class
        // yields nothing, even if some of its entries happen to be projects.
        if (container->GetEintraegeType() != TProjekt::StaticClass()) return projects;
        TKernObjectList* entries = container->EintraegeMember();
        for (int i = 0; i < entries->Count(); ++i)
            if (auto* p = dynamic_cast<TProjekt*>(entries->GetKernObject(i))) projects.push_back(p);
    } else if (auto* p = dynamic_cast<TProjekt*>(root)) {
        projects.push_back(p);
    }
    return projects;
}

void TrbProjektSum::DoCalcReport() { CalcDetails(ProjectsOfRoot()); }

// Adds one database sum to its row. Without employee grouping the employee key is null, which
// brings the services of all employees into the same row.
void TrbProjektSum::AddServices(TProjektSumRows& rows, const TProjektSumServices& s) const {
    TKernObject* fourth = invoiceGrouping_ ? s.Rechnung : s.Typ;
    TKernObject* employee = employeeGrouping_ ? s.Bearbeiter : nullptr;
    TReportDetail* row = rows.Row(s.Projekt, s.Phase, fourth, employee);
    AddTo(row->curr1Member(), s.WertExt);
    // Applies the plan to a phase flagged "Pauschal". The test runs after each addition and on the
    // row's running total, not on the single sum. A missing plan reads as 0.
    if (budgetCap_ && s.Phase && Flag(s.Phase, "Pauschal")) {
        auto* phase = dynamic_cast<TProjektPhase*>(s.Phase);
        const Currency planned = Amount(s.Phase, "PlanWertExt");
        const bool completed = phase && !phase->StatusMember()->IsNull() &&
                               phase->StatusMember()->GetAsInteger() == kPhaseCompleted;
        // With a plan of 1000, sums of 700 and 400 first leave 700, then reach 1100 and are cut to
        // 1000. If the phase is completed, the plan replaces the total in either direction, so 700
        // alone already becomes 1000.
        if (completed || planned <= AmountOf(row->curr1Member())) row->curr1Member()->SetAsCurrency(planned);
    }
    AddTo(row->curr2Member(), s.WertInt);
    AddTo(row->curr3Member(), s.WertKosten);
    // Stores the minutes as a currency value: 90 minutes become the scaled number 900000. Widening
    // before the multiplication matters, since a 32-bit product would overflow from 214749 minutes
    // on.
    AddTo(row->curr4Member(), Currency::FromScaled(int64_t{s.MinutenInt} * 10000));
}

// Checks the service members behind curr1 to curr4 one by one and marks the sum of each unreadable
// one as withheld. One such service is enough to withhold that sum for the whole row, while the
// row's other sums stay visible.
void TrbProjektSum::WithholdUnreadable(TProjektSumRows& rows, TKernObject* service) const {
    auto* s = dynamic_cast<TLeistung*>(service);
    if (!s) return;
    const struct {
        const char* Member;
        TxonCurrency* (TReportDetail::*Sum)() const;
    } sums[] = {{"WertExt", &TReportDetail::curr1Member},
                {"WertInt", &TReportDetail::curr2Member},
                {"WertKosten", &TReportDetail::curr3Member},
                {"MinutenInt", &TReportDetail::curr4Member}};
    TReportDetail* row = nullptr;
    for (const auto& sum : sums) {
        if (ReaderMayRead(service->FindMemberByName(sum.Member))) continue;
        // The row is looked up only at the first unreadable member, so a fully readable service
        // neither costs a lookup nor creates a row.
        if (!row) {
            TKernObject* phase = Ref(service, "Phase");
            // The key has to match the one AddServices used, or the mark would land on a different
            // row from the sum. For a phase flagged "Pauschal" the invoice is taken from the
            // phase, otherwise from the service.
            TKernObject* fourth = invoiceGrouping_ ? (phase && Flag(phase, "Pauschal") ? Ref(phase, "Rechnung")
                                                                                      : Ref(service, "Rechnung"))
                                                   : Ref(service, "Typ");
            row = rows.Row(Ref(service, "Projekt"), phase, fourth, employeeGrouping_ ? Ref(service, "Bearbeiter") : nullptr);
        }
        SetWithheld((row->*sum.Sum)(), true);
    }
}

// Adds one expense or, with outlay set, one outlay; the flag chooses both the target columns and
// the phase flag that decides whose invoice counts.
void TrbProjektSum::AddEntry(TProjektSumRows& rows, TKernObject* entry, bool outlay) const {
    TKernObject* phase = Ref(entry, "Phase");
    // Stays null without invoice grouping, as these entries have no service type here. They then
    // stand in a row beside the typed service rows of the same phase.
    TKernObject* fourth = nullptr;
    if (invoiceGrouping_)
        fourth = phase && Flag(phase, outlay ? "PauschalAuslagen" : "PauschalSpesen") ? Ref(phase, "Rechnung")
                                                                                    : Ref(entry, "Rechnung");
    TKernObject* employee = employeeGrouping_ ? Ref(entry, "Bearbeiter") : nullptr;
    TReportDetail* row = rows.Row(Ref(entry, "Projekt"), phase, fourth, employee);
    AddTo(outlay ? row->curr8Member() : row->curr5Member(), ReadAmount(entry, "WertExt"));
    AddTo(outlay ? row->curr9Member() : row->curr6Member(), ReadAmount(entry, "WertInt"));
    AddTo(outlay ? row->curr10Member() : row->curr7Member(), ReadAmount(entry, "WertKosten"));
}

// Spreads the net amount of an advance over the invoices that deducted it and puts the rest in a
// row without invoice. With a net amount of 1000, 300 on an invoice flagged "Verrechnet" and 200
// on one without the flag, the rows get 300 and 700. The parts always add up to the net amount,
// and the phase stays null.
void TrbProjektSum::AddAdvance(TProjektSumRows& rows, TKernObject* advance) const {
    auto* v = dynamic_cast<TVorschuss*>(advance);
    if (!v) return;
    TKernObject* projekt = v->ProjektObject();
    Currency deducted{};
    TKernMultiLink* invoices = v->RechnungenMember();
    for (int i = 0; i < invoices->Count(); ++i) {
        auto* invoice = dynamic_cast<TRechnung*>(invoices->GetKernObject(i));
        if (!invoice || !Flag(invoice, "Verrechnet")) continue;
        // The amount comes from the link between advance and invoice, not from the invoice, since
        // one advance can be spread over several invoices.
        const Currency netto = Amount(invoices->GetLinkObject(i), "BetragNetto");
        AddTo(rows.Row(projekt, nullptr, invoiceGrouping_ ? invoice : nullptr, nullptr)->curr11Member(), netto);
        deducted = curr::Add(deducted, netto);
    }
    const Currency netto = AmountOf(v->NettoBetragMember());
    // The rest can be negative if more was deducted than the advance holds; only an exact match
    // adds no further amount.
    if (netto != deducted) AddTo(rows.Row(projekt, nullptr, nullptr, nullptr)->curr11Member(), curr::Sub(netto, deducted));
}

// Runs the whole calculation: per batch first the service sums, then the withheld marks, then the
// single entries and advances. Without projects the loop is skipped, but TakeRows still runs and
// replaces the old rows with an empty list.
void TrbProjektSum::CalcDetails(const std::vector<TProjekt*>& projects) {
    TKernSystem* system = projects.empty() ? TKernSystem::FindDefaultSystem() : projects.front()->GetKernSystem();
    TProjektSumRows rows(system);
    std::vector<std::string> ids;
    for (TProjekt* p : projects) ids.push_back(std::to_string(StoredIdOf(p)));
    const TDateTime from = VonDatum(), to = BisDatum();
    while (!ids.empty()) {
        std::string batch;
        for (size_t n = 0; n < kBatch && !ids.empty(); ++n) {
            batch += (batch.empty() ? "" : ",") + ids.back();
            ids.pop_back();
        }
        // Services, open and charged, summed by the database.
        for (bool charged : {false, true}) {
            std::unique_ptr<TLeistungSumIterator> it;
            if (charged) it = std::make_unique<TVerrechneteLeistungSumIterator>(false, nullptr, true);
            else it = std::make_unique<TOffeneLeistungSumIterator>(false, nullptr, true);
            it->SetKernSystem(system);
            it->SetApplyDiscount(false);
            it->SetDateFrom(from);
            it->SetDateTo(to);
            // The key columns set how finely the database sums, and they mirror the row key:
            // invoice or type, and the employee only if grouped. Only columns added here are read
            // back below; the others stay null.
            it->AddKeyColumn("L.PROJEKT", "PROJEKT");
            if (invoiceGrouping_) it->AddKeyColumn("L.RECHNUNG", "RECHNUNG");
            else it->AddKeyColumn("L.TYP", "TYP");
            if (employeeGrouping_) it->AddKeyColumn("L.BEARBEITER", "BEARBEITER");
            it->AddKeyColumn("L.PHASE", "PHASE");
            it->Conditions().push_back("L.PROJEKT IN (" + batch + ")");
            for (it->Open(); !it->Eof(); it->Next()) {
                TProjektSumServices s;
                s.Projekt = it->GetProjekt();
                s.Phase = it->GetPhase();
                s.Typ = invoiceGrouping_ ? nullptr : it->GetTyp();
                s.Rechnung = invoiceGrouping_ ? it->GetRechnung() : nullptr;
                s.Bearbeiter = employeeGrouping_ ? it->GetBearbeiter() : nullptr;
                s.WertExt = it->GetWertExtSum();
                s.WertInt = it->GetWertIntSum();
                s.WertKosten = it->GetWertKostenSum();
                s.MinutenInt = it->GetMinutenIntSum();
                AddServices(rows, s);
            }
        }
        const std::string period = SqlHelper().BetweenDates("datum", from, to);
        // Fetches the objects of a class that meet the condition and passes them to the callback
        // one at a time. The range is loaded in one go before the loop, and the count is tested
        // first because an empty list would give a range ending at -1.
        const auto load = [&](const char* className, const std::string& where,
                              const std::function<void(TKernObject*)>& add) {
            TKernClassRTInfo* info = system->GetSystemRTInfo()->FindClassByExpressionName(className);
            std::unique_ptr<TKernObjectList> list(TKernObjectList::CreateTypedList(system, info->GetObjectClass()));
            system->FetchObjectsBySQLCondition(list.get(), info, where, "");
            if (list->Count() > 0) list->EnsureRange(0, list->Count() - 1);
            for (int i = 0; i < list->Count(); ++i) add(list->GetKernObject(i));
        };
        const std::string entries = "(" + period + ") and (PROJEKT in (" + batch + "))";
        // The database sums every service; the reader sees a sum only when he
        // may read that member of each of its services.
        if (!glbProjekt::Session() || !glbProjekt::Session()->IsSystemContext())
            for (const char* services : {"OffeneLeistung", "VerrechneteLeistung"})
                load(services, entries, [&](TKernObject* service) { WithholdUnreadable(rows, service); });
        // Expenses, outlays and advances: one statement each.
        load("Spesen", entries, [&](TKernObject* e) { AddEntry(rows, e, false); });
        load("Auslage", entries, [&](TKernObject* e) { AddEntry(rows, e, true); });
        // Advances are taken from date 0 up to the end of the period, not from its start: one paid
        // before the period still counts.
        load("Vorschuss",
             "(vorschussrechnung<>-1) and (" + SqlHelper().BetweenDates("datum", 0, to) + ") and (PROJEKT in (" +
                 batch + "))",
             [&](TKernObject* v) { AddAdvance(rows, v); });
    }
    TakeRows(rows);
}

// ------------------------------------------------------------- work in progress

namespace {

// Divides by the rate of the project's currency: 300 at a rate of 1.5 gives 200. The parentheses
// around the amount make the division apply to a whole sum such as "curr8 + curr5".
std::string InLead(const std::string& amount) {
    return "(" + amount + ")/(obj1->oclasType(Projekt).waehrung->oclastype(Waehrung).kurs)";
}

}  // namespace

// The data view keeps productive projects and rows whose invoice is not charged or has a value
// date after the end of the period. With an end of 31 March, a charged invoice valued 5 April is
// still work in progress, one valued 20 March is not. The view sorts by project and then phase,
// which the two groups below rely on.
std::unique_ptr<TReportLayout> AngefArbLayout() {
    using namespace layout;
    auto l = std::make_unique<TReportLayout>();
    l->Name = "RBANGEFARB";
    l->Page.Orientation = TPageOrientation::Landscape;
    l->Page.Left = l->Page.Right = 15;
    // The 30 is the sum of the two margins of 15 and has to change with them.
    const double width = l->Page.PageWidth() - 30;
    // Columns: project and phase, project leader, six amounts, invoice date.
    const double xLeader = 64, xAmounts = 100, w = 22, xDate = xAmounts + 6 * (w + 2);
    // Left edge of amount column i, from 0 to 5: 22 wide with a gap of 2 gives 100, 124 and so on
    // up to 220, and the date column starts at 244.
    const auto col = [&](int i) { return xAmounts + i * (w + 2); };

    l->DataViews.push_back(DataView(
        "DetailZeilen", "Details", "",
        "self->select(obj1->oclAsType(Projekt).typ.produktiv)->select((not obj3->oclAsType(Rechnung).verrechnet) or "
        "(obj3->oclAsType(Rechnung).valutadatum > varBisDatum))->ordermulti('obj1.asstring;obj2->oclasType(Projektphase).orderidx')",
        {{"Projekt", "obj1.asstring"},
         {"Phase", "obj2.asstring"},
         {"RechDatum", "obj3->oclAsType(Rechnung).datum"},
         {"VonDatum", "if varVonDatum.datetofloat=0 then '' else varVonDatum.asString endif"},
         {"BisDatum", "varBisDatum"},
         {"ProjektId", "obj1.kernid"},
         {"PhasenId", "obj2.kernid"},
         {"LeistWertExt", "curr1/(obj1->oclasType(Projekt).waehrung->oclastype(Waehrung).kurs)"},
         {"Projektleiter", "obj1->oclAsType(Projekt).projektleiter.asstring"},
         {"SpesenWertExt", "(curr8 + curr5)/(obj1->oclasType(Projekt).waehrung->oclastype(Waehrung).kurs)"},
         {"LeistSpesWertExt", "(curr1 + curr5 + curr8)/(obj1->oclasType(Projekt).waehrung->oclastype(Waehrung).kurs)"},
         {"Vorschuss", "curr11/(obj1->oclasType(Projekt).waehrung->oclastype(Waehrung).kurs)"},
         {"Total", "(curr1 + curr5 + curr8 - curr11)/(obj1->oclasType(Projekt).waehrung->oclastype(Waehrung).kurs)"},
         {"ProjektTotal", "obj1.asstring + ' - Total:'"},
         {"LeistWertInt", "curr2/(obj1->oclasType(Projekt).waehrung->oclastype(Waehrung).kurs)"}}));

    l->Title = MakeBand("Titel", TBandKind::Title, 22);
    l->Title->Add(blocks::CompanyLabel(width, kLine, 9));
    l->Title->Add(Caption("Titel", "Angefangene Arbeiten", 0, 6, width, TLabelAlign::Left, 14, true));
    l->Title->Add(Caption("PeriodeText", "Periode:", 0, 14, 16));
    l->Title->Add(Value("VonDatum", "if varVonDatum.datetofloat=0 then '' else varVonDatum.asString endif", 16, 14, 20,
                        TLabelAlign::Right));
    l->Title->Add(Caption("Bis", "-", 36, 14, 4, TLabelAlign::Center));
    l->Title->Add(Value("BisDatum", "varBisDatum", 40, 14, 22));

    l->PageHeader = MakeBand("Kopf", TBandKind::PageHeader, 11);
    TReportBand& head = *l->PageHeader;
    head.Add(Caption("KopfProjekt", "Projekt / Phase:", 0, 5, 60, TLabelAlign::Left, 9, true));
    head.Add(Caption("KopfLeiter", "Projektleiter:", xLeader, 5, 34, TLabelAlign::Left, 9, true));
    const char* heads[6][2] = {{"Ext.", "Leistungen:"}, {"Int.", "Leistungen:"}, {"Spesen /", "Auslagen"},
                               {"", "Subtotal:"},   {"", "Vorschüsse:"},  {"", "Total:"}};
    for (int i = 0; i < 6; ++i) {
        head.Add(Caption("Kopf" + std::to_string(i) + "a", heads[i][0], col(i), 0.5, w, TLabelAlign::Right, 9, true));
        head.Add(Caption("Kopf" + std::to_string(i) + "b", heads[i][1], col(i), 5, w, TLabelAlign::Right, 9, true));
    }
    head.Add(Caption("KopfDatum", "Rech.-Datum", xDate, 5, width - xDate, TLabelAlign::Right, 9, true));
    head.Add(Rule(0, 10.5, width));

    TReportBand& detail = l->AddDetail("DetailZeilen", "");
    detail.PipelineName = "DetailZeilen";
    detail.Height = 4.5;
    // Headings, names and expressions share the index i, so a column has to be moved in all three.
    // The subtotal leaves out the internal value: fees of 1000, expenses of 50 and outlays of 30
    // give 1080, and an advance of 200 leaves a total of 880.
    const char* amounts[6] = {"LeistWertExt", "LeistWertInt", "SpesenWertExt", "LeistSpesWertExt", "Vorschuss", "Total"};
    const std::string expressions[6] = {InLead("curr1"),           InLead("curr2"),          InLead("curr8 + curr5"),
                                        InLead("curr1 + curr5 + curr8"), InLead("curr11"), InLead("curr1 + curr5 + curr8 - curr11")};
    for (int i = 0; i < 6; ++i) detail.Add(Amount(amounts[i], expressions[i], col(i), 0, w));
    detail.Add(Value("RechDatum", "obj3->oclAsType(Rechnung).datum", xDate, 0, width - xDate, TLabelAlign::Right));

    TReportGroup& projekt = detail.Groups.emplace_back();
    projekt.Name = "ProjektId";
    projekt.Expression = "obj1";
    projekt.Header = MakeBand("ProjektKopf", TBandKind::GroupHeader, 7);
    projekt.Header->KeepTogether = true;
    projekt.Header->Add(Value("Projekt", "obj1.asstring", 0, 2, xLeader - 2, TLabelAlign::Left, "", 9, true));
    projekt.Header->Add(Value("Projektleiter", "obj1->oclAsType(Projekt).projektleiter.asstring", xLeader, 2, 34));
    projekt.Footer = MakeBand("ProjektFuss", TBandKind::GroupFooter, 7);
    projekt.Footer->Add(Rule(xAmounts, 0.5, width - xAmounts));
    projekt.Footer->Add(Value("ProjektTotalText", "obj1.asstring + ' - Total:'", 0, 1, xAmounts - 2, TLabelAlign::Left, "", 9, true));
    // The sums refer to the detail amounts by name, so renaming one in the array changes both
    // sides together.
    for (int i = 0; i < 6; ++i) projekt.Footer->Add(Sum(std::string("Projekt") + amounts[i], amounts[i], col(i), 1, w));

    // Added second and thus nested inside the project group. It has no header; the phase name
    // appears only in its footer, beside the sums. The reference to the project group is not used
    // after this point, as growing the container may invalidate it.
    TReportGroup& phase = detail.Groups.emplace_back();
    phase.Name = "PhasenId";
    phase.Expression = "obj2";
    phase.Footer = MakeBand("PhasenFuss", TBandKind::GroupFooter, 5);
    phase.Footer->Add(Value("Phase", "obj2.asstring", 4, 0, xAmounts - 6, TLabelAlign::Left, "", 9, false));
    for (int i = 0; i < 6; ++i)
        phase.Footer->Add(Sum(std::string("Phase") + amounts[i], amounts[i], col(i), 0, w, kAmount, true, false));

    l->Summary = MakeBand("Zusammenfassung", TBandKind::Summary, 16);
    l->Summary->Add(Rule(0, 1, width));
    l->Summary->Add(Caption("GesamttotalText", "Gesamttotal:", 0, 2, 60, TLabelAlign::Left, 10, true));
    // Column 1, the internal value of services, is skipped and gets no grand total.
    for (int i : {0, 2, 3, 4, 5})
        l->Summary->Add(Sum(std::string("Gesamt") + amounts[i], amounts[i], col(i), 2, w, kAmount, false));
    l->Summary->Add(Caption("Hinweis", "(Alle Angaben in Leitwährung. Währungsumrechnungen erfolgen anhand aktueller Kurse.)",
                            0, 9, width, TLabelAlign::Left, 8));
    l->PageFooter = PageFooter(width);
    return l;
}

// Groups by invoice because the layout reads the fourth reference as an invoice for its filter and
// date column. Employees are merged, and the plan caps the fees.
TrbAngefArb::TrbAngefArb() {
    SetGrouping(true, false, true);
    DropZeroRows();
    SetReport(AngefArbLayout());
}

void TrbAngefArb::SetDefaultParameters() {
    TrbProjektSum::SetDefaultParameters();
    const DateParts today = DecodeDate(Today());
    // Replaces the period set by the base class: open at the start, which the title prints as
    // blank, and ending on the last day of the previous month. On 15 April this gives 31 March.
    SetPeriod(0, EncodeDate(today.Year, today.Month, 1) - 1);
}

namespace {
// Registers both reports during static initialisation; the constant exists only to make the call
// happen.
const bool designable = AddDesignableReports([] {
    return std::vector{
        Designable<TrbProjektSum>(),
        Designable<TrbAngefArb>(),
    };
});
}  // namespace

}  // namespace kalmor
