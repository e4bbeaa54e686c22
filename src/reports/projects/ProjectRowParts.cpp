/*
 * Holds what project reports with stored rows share: asking for the period, collecting its
 * entries, making and reading the rows, and laying out the bands. StartRun leads a run: it asks
 * for the period, prepares the entry cache, has the caller's function fill the rows of the
 * productive projects and then hands the projects to the form's root list. The last row linked to
 * a project counts as its total row, so it has to be added last; the print handlers and LastRows
 * rely on that order. Amounts travel with a withheld mark, which the sums carry along.
 */
#include "reports/projects/ProjectRowParts.h"

#include <cmath>
#include <unordered_map>

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "foundation/CurrencyMath.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"
#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "kern/KernMultiLink.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/xonAttributes.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateCalc.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"
#include "reports/engine/LayoutBlocks.h"
#include "reports/service/ReportRoots.h"
#include "reports/service/ReportService.h"

namespace kalmor::projectrows {

// A start of 0 and an end equal to OpenEndDate() mean open, and an open side stays empty. With
// both sides open only the dash is left.
std::string TReportPeriod::Text() const {
    return (Start == 0 ? std::string() : DateTimeToStr(Start)) + " - " +
           (End == OpenEndDate() ? std::string() : DateTimeToStr(End));
}

// Puts the period into words according to which sides are set: both give the title, a slash and
// the two dates, an end alone gives \"bis\" and its date, a start alone \"ab\" and its date, and
// none leaves the title bare.
std::string TitleOfPeriod(const std::string& title, const TReportPeriod& period) {
    const bool from = period.Start != 0, to = period.End != OpenEndDate();
    if (from && to) return title + " / " + period.Text();
    if (to) return title + " " + Translate("bis") + " " + DateTimeToStr(period.End);
    if (from) return title + " " + Translate("ab") + " " + DateTimeToStr(period.Start);
    return title;
}

// Compares whole days, so both boundary days belong to the period: with an end of 45000, an entry
// at 45000.75 is still inside.
bool TReportPeriod::Contains(TDateTime date) const {
    const TDateTime day = std::floor(date);
    return day >= std::floor(Start) && day <= std::floor(End);
}

// Offers everything up to today as the default. When the user declines, the condition keeps its
// former value, so callers must stop on false.
bool AskPeriod(IReportPrompts& prompts, TReportPeriod& period) {
    period.Start = 0;
    period.End = Today();
    if (!prompts.AskPeriod("Periode", Translate("Datumsintervall"), period.Start, period.End)) return false;
    // Built after the prompt from the dates as they then stand; the database fetches use this text
    // while Contains uses the dates, so the two must change together.
    period.Condition = SqlHelper().BetweenDates("datum", period.Start, period.End);
    return true;
}

// Returns 0 for a missing invoice and for one not yet billed, which callers must treat as \"no
// date\". Otherwise the value date comes without its time.
TDateTime BilledValueDate(TRechnung* invoice) {
    if (!invoice || !invoice->VerrechnetMember()->GetAsBoolean()) return 0;
    return DateOf(invoice->ValutaDatumMember()->GetAsDateTime());
}

// Looks at the end of the period alone: an invoice valued before the start counts as well, one
// valued on the last day counts, and one valued a day later does not.
bool BilledBy(TRechnung* invoice, const TReportPeriod& period) {
    const TDateTime valuta = BilledValueDate(invoice);
    return valuta != 0 && valuta <= std::floor(period.End);
}

// Adds to the entries without clearing them, so several links can be collected into one vector. A
// link with a persistence mapper is asked by the SQL condition instead of being walked object by
// object.
void AppendInPeriod(TKernMultiLink* link, const TReportPeriod& period, std::vector<TKernObject*>& entries) {
    if (!link) return;
    if (link->GetMemberPersistenceMapper()) {
        TKernObjectList found(link->GetKernSystem());
        link->FetchBySQLCondition(&found, period.Condition, "");
        for (int i = 0; i < found.Count(); ++i)
            if (TKernObject* entry = found.GetKernObject(i)) entries.push_back(entry);
        return;
    }
    // Without a mapper the objects are at hand in the link and are tested one by one; an object
    // without a date member named \"datum\" is left out.
    for (int i = 0; i < link->Count(); ++i) {
        TKernObject* entry = link->GetKernObject(i);
        auto* datum = entry ? dynamic_cast<TBADateTime*>(entry->FindMemberByName("datum")) : nullptr;
        if (datum && period.Contains(datum->GetAsDateTime())) entries.push_back(entry);
    }
}

// One fetch per class serves several links, as the index is kept per back link. If two links of a
// project lead to the same class through different back links, its objects are loaded once and
// indexed twice.
struct TPeriodEntries::TClassEntries {
    std::unique_ptr<TKernObjectList> loaded;
    // By the name of the back link: the entries of each owner.
    std::map<std::string, std::unordered_map<TKernObject*, std::vector<TKernObject*>>> byOwner;
};

TPeriodEntries::TPeriodEntries() = default;
TPeriodEntries::~TPeriodEntries() = default;

// Keeps a pointer to the period, which must therefore outlive the use of this object. Clearing the
// classes matters because their objects were fetched by the condition of the former period.
void TPeriodEntries::Start(const TReportPeriod& period, bool bulk) {
    period_ = &period;
    bulk_ = bulk;
    classes_.clear();
}

// Gives the entries of one owner. In bulk mode the first call for a class fetches that class for
// the whole period, and later calls look their owner up in the index, which replaces a query per
// project and link by one per class.
void TPeriodEntries::Append(TKernMultiLink* link, std::vector<TKernObject*>& entries) {
    if (!link || !period_) return;
    TKernRoleRTInfo* role = link->GetRoleRTInfo();
    TKernRoleRTInfo* back = role ? role->GetRoleRTInfoOfOtherEnd() : nullptr;
    TKernClassRTInfo* cls = role ? role->GetClassOfOtherEnd() : nullptr;
    // The index needs a direct link with a known class and a way back to the owner. Where one of
    // these is lacking, or bulk mode is off, the link itself is asked.
    if (!bulk_ || !link->GetMemberPersistenceMapper() || !back || !cls || role->GetIsIndirect()) {
        AppendInPeriod(link, *period_, entries);
        return;
    }
    // A reference into the map, so filling it below stores the result; a null pointer here marks
    // the first use of the class.
    std::unique_ptr<TClassEntries>& known = classes_[cls];
    if (!known) {
        known = std::make_unique<TClassEntries>();
        TKernSystem* system = link->GetKernSystem();
        known->loaded = std::make_unique<TKernObjectList>(system);
        // Not limited to the projects of the report: the entries of every owner in the period come
        // along, and the index separates them.
        system->FetchObjectsBySQLCondition(known->loaded.get(), cls, period_->Condition, "");
    }
    const std::string& name = back->GetExpressionName();
    auto index = known->byOwner.find(name);
    if (index == known->byOwner.end()) {
        index = known->byOwner.emplace(name, std::unordered_map<TKernObject*, std::vector<TKernObject*>>()).first;
        for (int i = 0; i < known->loaded->Count(); ++i) {
            TKernObject* entry = known->loaded->GetKernObject(i);
            // An entry whose back link is empty or is no single reference has no owner to be found
            // under and stays out of the index.
            auto* owner = entry ? dynamic_cast<TKernObjectReference*>(entry->FindMemberByName(name)) : nullptr;
            if (owner && owner->GetKernObject()) index->second[owner->GetKernObject()].push_back(entry);
        }
    }
    // An owner that is not in the index simply has no entries in the period, so nothing is
    // appended.
    auto found = index->second.find(link->GetOwningObject());
    if (found != index->second.end()) entries.insert(entries.end(), found->second.begin(), found->second.end());
}

TCheckedAmount Rounded05(const TCheckedAmount& amount) { return {RoundCurrency05(amount.Value), amount.Withheld}; }

void DeleteRows(TUserEintrag* entry) {
    TKernMultiLink* rows = entry->ReportDetailMember();
    // Runs from the end because rows leave the link as they are deleted: with three rows the order
    // is 2, 1, 0, and the indexes still to come stay valid.
    for (int i = rows->Count(); i-- > 0;) {
        TKernObject* row = rows->GetKernObject(i);
        if (!row) continue;
        row->UnlinkAll();
        row->Delete();
    }
}

// Makes a row with the project's text and its leader, left empty without one. The row is not yet
// linked to the project; KeepRow does that or deletes it.
TReportDetail* NewRow(TProjekt* project, bool total) {
    auto* row = static_cast<TReportDetail*>(project->GetKernSystem()->CreateNewObjectByExpressionName("ReportDetail"));
    const std::string text = project->GetStringRepresentation(1);
    row->string1Member()->SetAsString(total ? Translate("Total für Projekt ") + text : text);
    TProjektbearbeiter* leader = project->projektleiterObject();
    row->string4Member()->SetAsString(leader ? leader->GetStringRepresentation(1) : std::string());
    return row;
}

// Linking appends the row to the project, so the order of these calls decides which row is last
// and thus the total row. When the row is not kept it is deleted, and the caller must go on with
// the returned null instead of the old pointer.
TReportDetail* KeepRow(TReportDetail* row, TProjekt* project, bool keep) {
    if (keep) {
        project->ReportDetailMember()->AddKernObject(row);
        return row;
    }
    row->Delete();
    return nullptr;
}

// The number is part of the member's name: 3 reads \"curr3\".
TCheckedAmount RowAmount(TReportDetail* row, int n) {
    return RowAmountOf(dynamic_cast<TKernAttribute*>(row->FindMemberByName("curr" + std::to_string(n))));
}

void SetRowAmount(TReportDetail* row, int n, const TCheckedAmount& value) {
    // The cast is unchecked, so n must name an existing currency member of the row.
    SetChecked(static_cast<TBACurrency*>(row->MemberByName("curr" + std::to_string(n))), value);
}

// Decides by position in the owner's link, not by a mark on the row. A project's single row
// therefore counts as its total row, and a row without an owner never does.
bool IsLastRow(TKernElement* element) {
    auto* row = dynamic_cast<TReportDetail*>(element);
    TUserEintrag* owner = row ? row->EintragObject() : nullptr;
    if (!owner) return false;
    TKernMultiLink* rows = owner->ReportDetailMember();
    return rows->Count() > 0 && rows->GetKernObject(rows->Count() - 1) == row;
}

namespace {

// The entries of a container of projects; nullptr for any other root.
TKernObjectList* ProjectEntries(TKernObject* root) {
    TContainer* container = ContainerOfClass(root, TProjekt::StaticClass());
    return container ? container->EintraegeMember() : nullptr;
}

}  // namespace

// Accepts a single project or a container of projects; another root, or null, gives an empty
// vector.
std::vector<TProjekt*> ProjectsOf(TKernObject* root) {
    std::vector<TProjekt*> projects;
    if (auto* project = dynamic_cast<TProjekt*>(root)) return {project};
    if (TKernObjectList* entries = ProjectEntries(root))
        for (int i = 0; i < entries->Count(); ++i)
            if (auto* p = dynamic_cast<TProjekt*>(entries->GetKernObject(i))) projects.push_back(p);
    return projects;
}

// A missing project or one without a type counts as not productive.
bool IsProductive(TProjekt* project) {
    TProjektTyp* type = project ? project->typObject() : nullptr;
    return type && type->ProduktivMember()->GetAsBoolean();
}

// Fills the productive projects but returns the whole container list, so the others remain in it
// without rows from this run. A single project is returned as itself, whether filled or not, and
// another root gives null.
TKernElement* FillProductive(TKernObject* root, const std::function<void(TProjekt*)>& fill) {
    for (TProjekt* project : ProjectsOf(root))
        if (IsProductive(project)) fill(project);
    if (TKernObjectList* entries = ProjectEntries(root)) return entries;
    return dynamic_cast<TProjekt*>(root);
}

// False means that the period was declined; neither the rows nor the root list have been touched
// by then. The fill function is expected to read its entries through the same cache object that is
// passed in here.
bool StartRun(TrepQorKernList& form, TKernRootedHandle& root, TReportPeriod& period, TQRKernLabel& periodLabel,
              TPeriodEntries& entries, const std::function<void(TProjekt*)>& fill, const std::string& listExpression) {
    if (!AskPeriod(form.Prompts(), period)) return false;
    periodLabel.Caption = period.Text();
    auto* container = dynamic_cast<TContainer*>(root.GetRoot());
    // Loading whole classes is meant for large containers; below kBulkProjects, and for a single
    // project, each link is asked by itself.
    entries.Start(period, container && container->EintraegeMember()->Count() >= kBulkProjects);
    TKernElement* projects = FillProductive(dynamic_cast<TKernObject*>(root.GetRoot()), fill);
    entries.Start(period, false);  // what was loaded for the run is let go
    // Set after the filling, since the list is to find the rows of this run.
    form.hdlRootList.SetExpression(listExpression);
    form.hdlRootList.SetRoot(projects);
    return true;
}

// Takes what FillProductive returned, a list or a single object, and gives the total row of each
// project; projects without rows are skipped.
std::vector<TReportDetail*> LastRows(TKernElement* projects) {
    std::vector<TReportDetail*> rows;
    auto add = [&rows](TKernObject* object) {
        auto* entry = dynamic_cast<TUserEintrag*>(object);
        TKernMultiLink* details = entry ? entry->ReportDetailMember() : nullptr;
        if (details && details->Count() > 0)
            if (auto* row = dynamic_cast<TReportDetail*>(details->GetKernObject(details->Count() - 1))) rows.push_back(row);
    };
    if (auto* list = dynamic_cast<TKernObjectList*>(projects))
        for (int i = 0; i < list->Count(); ++i) add(list->GetKernObject(i));
    else if (auto* object = dynamic_cast<TKernObject*>(projects))
        add(object);
    return rows;
}

namespace {

// Null also stands for a project without a customer, so such projects share one key in the
// customer totals.
TKernObject* CustomerOf(TKernElement* element) {
    auto* row = dynamic_cast<TReportDetail*>(element);
    auto* project = row ? dynamic_cast<TProjekt*>(row->EintragObject()) : nullptr;
    return project ? project->KundeObject() : nullptr;
}

}  // namespace

TCustomerTotals::TCustomerTotals() = default;
TCustomerTotals::~TCustomerTotals() = default;

// Has to be called again after the rows are made anew or their amounts change: the sums are kept
// until then, and the row pointers are borrowed.
void TCustomerTotals::Reset(std::vector<TReportDetail*> rows) {
    rows_ = std::move(rows);
    sums_.clear();
}

// Sums a member for all customers when it is first asked for and answers later questions from the
// map. With rows of 100 and 50 for one customer and 30 for another, a row of the first gives 150.
// A row that belongs to no project gives an empty amount.
TCheckedAmount TCustomerTotals::Of(TKernElement* row, const std::string& member) {
    auto* current = dynamic_cast<TReportDetail*>(row);
    if (!current || !dynamic_cast<TProjekt*>(current->EintragObject())) return {};
    auto sums = sums_.find(member);
    if (sums == sums_.end()) {
        sums = sums_.emplace(member, std::unordered_map<TKernObject*, TCheckedAmount>()).first;
        for (TReportDetail* other : rows_)
            if (dynamic_cast<TProjekt*>(other->EintragObject()))
                if (auto* value = dynamic_cast<TBACurrency*>(other->FindMemberByName(member)))
                    sums->second[CustomerOf(other)].Add(RowAmountOf(value));
    }
    auto found = sums->second.find(CustomerOf(row));
    return found == sums->second.end() ? TCheckedAmount() : found->second;
}

void SetCurrencyResult(TKernIndirectElement* result, const TCheckedAmount& value) { HoldChecked(result, value); }

// ----------------------------------------------------------------- layout

void LayOutFrame(TrepQorKernList& form, const std::string& title, TQRKernLabel*& periodLabel,
                 std::function<void(TObject* sender, bool& cancel)> create) {
    form.theReport.OnCreateReport = std::move(create);
    form.lblTitle.Caption = title;
    form.theReport.Page.Orientation = TPageOrientation::Landscape;
    TQRKernSimpleBand& band = form.titleBand;
    band.Height = 22;
    TQRKernLabel& firma = band.AddLabel<TQRKernLabel>("lblFirma");
    firma.Caption = blocks::CompanyName();
    firma.Style = blocks::Place(0, 0, kPageWidth / 2, 4.5, 9, false, TLabelAlign::Left);
    TQRKernLabel& lblTitle = form.lblTitle;
    lblTitle.Style.Y = 5;
    lblTitle.Style.Width = kPageWidth;
    // The base form's own labels are found by name and stretched or moved to the landscape width.
    for (const auto& label : band.Labels())
        if (label->Name == "shpTitle") {
            label->Style.Y = 14;
            label->Style.Width = kPageWidth;
        }
    Fixed(band, "lblPeriodeCaption", "Periode: ", 0, 16, TLabelAlign::Left, false).Style.Y = 16;
    TQRKernLabel& period = Fixed(band, "lblPeriode", "", 16, 60, TLabelAlign::Left, false);
    period.Style.Y = 16;
    // The label is handed back because its text is known only once the period has been asked;
    // StartRun fills it.
    periodLabel = &period;
    for (const auto& label : form.pageFooterBand.Labels()) {
        if (label->Name == "lblSeite") label->Style.X = kPageWidth - 17;
        if (label->Name == "sysPage") {
            label->Style.X = kPageWidth - 4.5;
            label->Style.Width = 10;
        }
    }
}

TQRKernLabel& Fixed(TQRCustomBand& band, const std::string& name, const std::string& caption, double x,
                      double width, TLabelAlign align, bool bold) {
    // Placed at the top of the band; callers that need another height set Style.Y on the returned
    // label.
    TQRKernLabel& label = band.AddLabel<TQRKernLabel>(name);
    label.Caption = caption;
    label.Style = blocks::Place(x, 0, width, 4.5, 8, bold, align);
    return label;
}

TQRKernLabel& Field(TQRCustomBand& band, const std::string& name, const std::string& expression, double x,
                    double width, bool bold) {
    TQRKernLabel& label = band.AddLabel<TQRKernLabel>(name);
    label.SetExpression(expression);
    label.Style = blocks::Place(x, 0, width, 4.5, 8, bold, TLabelAlign::Left);
    return label;
}

TQRKernLabel& Amount(TQRCustomBand& band, const std::string& name, const std::string& expression, double x,
                     bool bold) {
    TQRKernLabel& label = Field(band, name, expression, x, kAmountWidth, bold);
    label.Style.Align = TLabelAlign::Right;
    label.DisplayFormat = blocks::kTwoDigitsFormat;
    return label;
}

TxonQRSumLabel& AmountSum(TQRCustomBand& band, const std::string& name, TQRKernLabel& of, double x, bool reset) {
    TxonQRSumLabel& sum = band.AddLabel<TxonQRSumLabel>(name);
    sum.SetKernLabel(&of);
    // With reset the sum starts again after each print, as a group footer needs; without it the
    // sum runs on to the end of the report.
    sum.ResetAfterPrint = reset;
    sum.DisplayFormat = blocks::kTwoDigitsFormat;
    sum.Style = blocks::Place(x, 0, kAmountWidth, 4.5, 8, true, TLabelAlign::Right);
    return sum;
}

void Rule(TQRCustomBand& band, const std::string& name, double y, double x, double width) {
    band.AddLabel<TQRShape>(name).Style = blocks::RulePlace(x, y, width);
}

void OnTotalRowNegated(TQRKernLabel& label) {
    label.OnEvaluate = [](TKernElement* element, const std::string& expression, TKernSubscriber*,
                          TKernIndirectElement* result) {
        // Leaving the result unset keeps the field empty in the phase rows.
        if (!IsLastRow(element)) return;
        auto* value = dynamic_cast<TBACurrency*>(static_cast<TKernObject*>(element)->FindMemberByName(expression));
        if (!value) return;
        const TCheckedAmount amount = RowAmountOf(value);
        // The sign changes before the rounding, and the withheld mark is carried over. An amount
        // of 12.00 prints as -12.00.
        SetCurrencyResult(result, TCheckedAmount(RoundCurrency05(curr::Neg(amount.Value)), amount.Withheld));
    };
}

void OnTotalRowOnly(TQRKernLabel& label) {
    label.OnEvaluate = [](TKernElement* element, const std::string& expression, TKernSubscriber*,
                          TKernIndirectElement* result) {
        if (!IsLastRow(element)) return;
        // Refers to the row's own member instead of computing a value, so the label shows the
        // stored attribute.
        if (auto* row = dynamic_cast<TKernObject*>(element)) result->SetReferenceValue(row->FindMemberByName(expression));
    };
}

}  // namespace kalmor::projectrows

namespace kalmor::projectrows {

namespace {

// From the left edge of one amount column to the next, with a gap of 1 between them.
constexpr double kStep = kAmountWidth + 1;

// Texts of phase rows only: the total row's project text spans them.
void OnPhaseRowOnly(TQRKernLabel& label) {
    label.OnEvaluate = [](TKernElement* element, const std::string& expression, TKernSubscriber*,
                          TKernIndirectElement* result) {
        if (IsLastRow(element)) return;
        if (auto* row = dynamic_cast<TKernObject*>(element)) result->SetReferenceValue(row->FindMemberByName(expression));
    };
}

}  // namespace

TColumns::TColumns(int amounts) {
    // Counts back from the right edge; the + 1 drops the gap after the last column, so that column
    // ends exactly at kPageWidth. Three columns of width w start at kPageWidth - 3w - 2.
    Amounts = kPageWidth - amounts * kStep + 1;
    Projekt = 0;
    // Project, phase and leader divide the space left of the amounts: with 100 to share they start
    // at 0, 42 and 72.
    Phase = Amounts * 0.42;
    Leiter = Amounts * 0.72;
}

double TColumns::At(int i) const { return Amounts + i * kStep; }

void AmountCaptions(TQRCustomBand& band, const std::string& prefix, const std::vector<std::string>& captions,
                    const TColumns& c, double y) {
    for (size_t i = 0; i < captions.size(); ++i)
        Fixed(band, prefix + std::to_string(i + 1), captions[i], c.At(static_cast<int>(i)), kAmountWidth,
              TLabelAlign::Right)
            .Style.Y = y;
}

// Returns the amount labels in the order of the columns, so that entry i belongs to column i; the
// customer layout pairs them by that index.
std::vector<TQRKernLabel*> BuildDetailLine(TrepQorKernList& form, const std::vector<TAmountColumn>& columns) {
    std::vector<std::string> captions;
    for (const TAmountColumn& column : columns) captions.push_back(column.Caption);
    const TColumns c(static_cast<int>(columns.size()));
    AmountCaptions(form.titleBand, "lblTitel", captions, c, 16);
    TQRKernBand& detail = form.detailBand;
    detail.Expression = "reportdetail";
    detail.Height = 5;
    OnPhaseRowOnly(Field(detail, "lblProjekt", "string1", c.Projekt, c.Phase - 1));
    // Lies over the three text fields of the phase rows and starts where the project field does.
    // The handlers exclude each other by IsLastRow, so the texts never print on top of one
    // another.
    OnTotalRowOnly(Field(detail, "lblProjektTotal", "string1", c.Projekt, c.Amounts - 1, true));
    OnPhaseRowOnly(Field(detail, "lblPhase", "string3", c.Phase, c.Leiter - c.Phase - 1));
    OnPhaseRowOnly(Field(detail, "lblLeiter", "string4", c.Leiter, c.Amounts - c.Leiter - 1));
    std::vector<TQRKernLabel*> printed;
    for (size_t i = 0; i < columns.size(); ++i) {
        const TAmountColumn& column = columns[i];
        const bool everyRow = column.Kind == TAmountColumn::AllRows;
        TQRKernLabel& label = Amount(detail, (everyRow ? "lbl" : "lblbld") + column.Name, column.Expression,
                                     c.At(static_cast<int>(i)));
        if (column.Kind == TAmountColumn::TotalRows) OnTotalRowOnly(label);
        if (column.Kind == TAmountColumn::TotalNegated) OnTotalRowNegated(label);
        printed.push_back(&label);
    }
    return printed;
}

// Computes the same column positions as the detail line, which holds as long as both get the same
// number of columns.
void ColumnCaptions(TQRCustomBand& band, const std::vector<TAmountColumn>& columns, double y) {
    std::vector<std::string> captions;
    for (const TAmountColumn& column : columns) captions.push_back(column.Caption);
    const TColumns c(static_cast<int>(columns.size()));
    Fixed(band, "lblKopfProjekt", "Projekt:", c.Projekt, c.Phase - 1).Style.Y = y;
    Fixed(band, "lblKopfPhase", "Phase:", c.Phase, c.Leiter - c.Phase - 1).Style.Y = y;
    Fixed(band, "lblKopfLeiter", "Projektleiter:", c.Leiter, c.Amounts - c.Leiter - 1).Style.Y = y;
    AmountCaptions(band, "lblKopf", captions, c, y);
    Rule(band, "shpKopf", y + 5);
}

// Adds the customer group with its footer and the grand total to the detail line. The totals
// object is captured by reference, so it must live as long as the labels, and it must be reset
// with the rows of the current run before printing.
void BuildCustomerLayout(TrepQorKernList& form, TxonQRGroup& group, TQRKernSimpleBand& footer,
                         TQRKernSimpleBand& summary, const std::vector<TAmountColumn>& columns,
                         TCustomerTotals& totals) {
    const TColumns c(static_cast<int>(columns.size()));
    const std::vector<TQRKernLabel*> printed = BuildDetailLine(form, columns);
    TQRKernBand& detail = form.detailBand;
    group.OCLExpression = kCustomerGroup;
    group.SetMaster(&detail);
    group.Height = 12;
    Fixed(group, "lblKunde", "Kunde:", 0, 14).Style.Y = 1;
    Field(group, "lblKundeWert", "eintrag.oclAsType(Projekt).kunde", 14, c.Amounts - 15, true).Style.Y = 1;
    ColumnCaptions(group, columns, 6);

    group.FooterBand = &footer;
    footer.MasterBand = &detail;
    footer.Height = 10;
    Rule(footer, "shpFuss", 0.5, c.Amounts, kPageWidth - c.Amounts);
    Fixed(footer, "lblTotalKunde", "Total für Kunde", 0, 28).Style.Y = 1.5;
    Field(footer, "lblTotalKundeWert", "eintrag.oclAsType(Projekt).kunde", 28, c.Amounts - 29, true).Style.Y = 1.5;

    summary.Height = 10;
    Rule(summary, "shpSumme", 1, c.Amounts, kPageWidth - c.Amounts);
    Fixed(summary, "lblGesamttotal", "Gesamttotal:", 0, 40).Style.Y = 2;

    for (size_t i = 0; i < columns.size(); ++i) {
        const TAmountColumn& column = columns[i];
        const double x = c.At(static_cast<int>(i));
        TQRKernLabel* summed = printed[i];
        // Such a column prints in phase rows and in the total row, so adding up its printed values
        // would count twice: phases of 60 and 40 with their total of 100 would give 200. The
        // footer therefore asks the customer totals, which add the rows they were given.
        if (column.Kind == TAmountColumn::AllRows) {
            TQRKernLabel& customer = Amount(footer, "lblSumKunde" + column.Name, column.Expression, x, true);
            customer.OnEvaluate = [&totals](TKernElement* element, const std::string& expression, TKernSubscriber*,
                                            TKernIndirectElement* result) {
                SetCurrencyResult(result, totals.Of(element, expression));
            };
            customer.Style.Y = 1.5;
            summed = &customer;
        } else {
            // Prints in total rows only, so a running sum of the detail label is right; it starts
            // anew with the next customer.
            AmountSum(footer, "lblSumKunde" + column.Name, *printed[i], x, true).Style.Y = 1.5;
        }
        // Adds up the customer sums for the columns of the first kind and the detail values for
        // the others, without a reset.
        AmountSum(summary, "lblGesamt" + column.Name, *summed, x, false).Style.Y = 2;
    }
}

// What remains of the advances dated in the period once the parts set off by the end of the period
// are taken away. An advance of 500 with 200 set off on an invoice billed in time and 100 on a
// later one leaves 300.
TCheckedAmount AdvancesNotSetOff(TProjekt* project, const TReportPeriod& period, TPeriodEntries& entries,
                                 const std::string& amount) {
    if (!project) return {};
    std::vector<TKernObject*> advances;
    entries.Append(project->VorschuesseMember(), advances);
    TCheckedAmount sum;
    for (TKernObject* object : advances) {
        auto* advance = dynamic_cast<TVorschuss*>(object);
        if (!advance) continue;
        sum.Add(ReadAmount(advance, amount));
        TKernMultiLink* invoices = advance->RechnungenMember();
        for (int i = 0; i < invoices->Count(); ++i) {
            if (!BilledBy(dynamic_cast<TRechnung*>(invoices->GetKernObject(i)), period)) continue;
            // The amount set off belongs to the pair of advance and invoice, so it is read from
            // the link object at the same index as the invoice.
            if (auto* link = dynamic_cast<TRechnungVorschussLink*>(invoices->GetLinkObject(i)))
                sum.Sub(ReadAmount(link, "Betrag"));
        }
    }
    return sum;
}

}  // namespace kalmor::projectrows
