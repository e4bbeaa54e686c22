/*
 * Builds two lists of the minutes each employee worked per month from 1 January to the end of a
 * chosen month, one grouped by customer and one by project. The constructor lays out the bands
 * once; at each run theReportCreateReport asks for the month and has FillEmployee turn the
 * services into TReportDetail rows linked to the employee. The bands then select and sort these
 * rows, and Evaluate computes the cells and totals from them while printing. The two derived
 * classes differ in which rows a service is added to, and byProject_ must agree with that. The
 * rows are temporary objects, deleted before the next run and in the destructor.
 */
#include "reports/employees/ActualTimeControl.h"

#include <algorithm>
#include <exception>

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "foundation/CurrencyMath.h"
#include "foundation/TranslationManager.h"
#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateTime.h"
#include "reports/service/ReaderValues.h"
#include "reports/service/ReportRegistry.h"
#include "reports/service/ReportService.h"

namespace kalmor {
namespace {

const char* const kMonthCaptions[12] = {"Jan.", "Feb.", "März", "April", "Mai",  "Juni",
                                        "Juli", "Aug.", "Sept.", "Okt.", "Nov.", "Dez."};
// Marks the total row of a project in string8. It isn't translated, so IsTotalRow recognises the
// row in every language; the text that prints is in string2.
constexpr const char* kProjekttotal = "Projekttotal";
// The first month column begins at 62 and each further one 15.4 to the right, with the total as
// the thirteenth. March begins at 62 + 2 * 15.4 = 92.8, and the line ends at 62 + 13 * 15.4 =
// 262.2, within the 267 the constructor fits the form to.
constexpr double kFirstMonth = 62;
constexpr double kColumn = 15.4;
constexpr double kLineWidth = kFirstMonth + 13 * kColumn;

// Columns 1 to 12 are the months and 13 is the total, in the members curr1 to curr13. The cast is
// unchecked, so the column must be in this range.
TxonCurrency* Column(TReportDetail* row, int32_t column) {
    return static_cast<TxonCurrency*>(row->MemberByName("curr" + std::to_string(column)));
}
// Null reads as an empty string, so keys can be compared without a null check at each place.
std::string Text(TxonString* member) { return member->IsNull() ? std::string() : member->GetAsString(); }
bool IsTotalRow(TReportDetail* row) { return Text(row->string8Member()).find(kProjekttotal) != std::string::npos; }
std::string TextOf(TKernObject* object) { return object ? object->GetStringRepresentation(1) : std::string(); }

// "P" for a productive project type, "U" for another, empty without type.
std::string KindOf(TProjekt* project) {
    // The letter chooses the section in which the row prints. A project without a type gets an
    // empty kind, which matches neither "P" nor "U".
    TProjektTyp* type = project->typObject();
    if (!type) return {};
    return type->ProduktivMember()->GetAsBoolean() ? "P" : "U";
}

// A Currency keeps four decimals in a scaled integer, and the rows hold whole minutes as amounts.
// 90 minutes are stored as 900000, and dividing by 10000 leaves 90 in Scaled.
int64_t MinutesOf(Currency minutes) { return curr::MulDiv(minutes, 1, 10000).Scaled; }

}  // namespace

TrepBearbIstZeitBase::TrepBearbIstZeitBase(bool byProject) : byProject_(byProject) {
    SetUpListForm(*this, hdlBearbeiter, employees_);
    hdlRootList.SetExpression("");
    theReport.Page.Orientation = TPageOrientation::Landscape;
    // The handler captures this, so the form must outlive its report.
    theReport.OnCreateReport = [this](TObject* sender, bool& cancel) { theReportCreateReport(sender, cancel); };
    FitToWidth(*this, 267);
    lblTitle.Caption = "IST-Zeitkontrollen";
    // The employee: the title with the period and the employee.
    detailBand.Height = 16;
    detailBand.ForceNewPage = true;  // each employee begins a page
    lblTitel_ = &PlaceLabel(detailBand, "lblTitel", "IST-Zeitkontrolle", 0, 0, 200, TLabelAlign::Left, true);
    lblTitel_->Style.Size = 12;
    lblTitel_->Style.Height = 6;
    PlaceLabel(detailBand, "", "Mitarbeiter:", 0, 8, 25, TLabelAlign::Left, true).Style.Size = 10;
    TQRKernLabel& employee = PlaceLabel(detailBand, "lblBearbeiter", "", 26, 8, 150, TLabelAlign::Left, true);
    employee.SetExpression("self");
    employee.Style.Size = 10;
    // Both sections hang on the same employee band and differ in the kind of row they select.
    // byProject_ is set by now, and BuildSection relies on it for names, captions and columns.
    BuildSection("P", "produktive Projekte", byProject_ ? "Total für Projekt " : "Total für Kunde ");
    BuildSection("U", "unproduktive Projekte", byProject_ ? "Total für Projekt" : "Total für Kunde ");
}

// The rows are objects of the kern system and not members of the form, so they would remain after
// it if they weren't deleted here.
TrepBearbIstZeitBase::~TrepBearbIstZeitBase() { ClearRows(); }

void TrepBearbIstZeitBase::BuildSection(const char* kind, const char* caption, const char* groupFooterCaption) {
    const std::string k = kind;
    // Captures only this, because it is called during printing, long after BuildSection has
    // returned.
    const auto evaluate = [this](TKernElement* element, const std::string& expression, TKernSubscriber*,
                                 TKernIndirectElement* result) { Evaluate(element, expression, result); };
    // Makes a label whose value comes from Evaluate: the expression is a keyword such as "Zeile3"
    // that Evaluate takes apart. A new keyword needs its case there.
    const auto computed = [&](TQRCustomBand& band, const std::string& name, const std::string& expression, double x,
                              double width, TLabelAlign align, bool bold) -> TQRKernLabel& {
        TQRKernLabel& label = PlaceLabel(band, name, "", x, 0.5, width, align, bold);
        label.SetExpression(expression);
        label.OnEvaluate = evaluate;
        label.DispRenderer = &display_;
        return label;
    };
    TQRKernBand& rows = theReport.NewKernBand(byProject_ ? "bndDetail" + k : (k == "P" ? "detailRows" : "bndDetailInt"));
    rows.SetMaster(&detailBand);
    rows.Height = 4.5;
    rows.Expression = "reportdetail->select(string7='" + k + "')";
    // Makes the selection in code, so that the rows arrive sorted. k is captured by value since
    // the handler outlives this call.
    rows.OnMakeCurrent = [this, k](TKernElement* root, TKernIndirectElement* result, const std::string&) {
        auto* employee = dynamic_cast<TProjektbearbeiter*>(root);
        if (!employee) return;
        std::vector<TReportDetail*> selected;
        for (TReportDetail* row : RowsOf(employee))
            if (Text(row->string7Member()) == k) selected.push_back(row);
        // The key begins with the fields the group expression is made of, so that rows of one
        // group stand together. In the customer list string8 comes last: a phase row with "100"
        // sorts before the project's total row with "100Projekttotal".
        const auto key = [this](TReportDetail* row) {
            return byProject_ ? Text(row->string1Member()) + Text(row->string3Member())
                              : " " + Text(row->string6Member()) + " " + Text(row->string1Member()) + " " +
                                    Text(row->string8Member());
        };
        // Stable, so rows with equal keys keep the order in which they were created.
        std::stable_sort(selected.begin(), selected.end(),
                         [&](TReportDetail* a, TReportDetail* b) { return key(a) < key(b); });
        // The result takes ownership of the list through SetOwnedValue.
        auto* list = TKernObjectList::CreateTypedList(TKernSystem::DefaultSystem(), TReportDetail::StaticClass());
        for (TReportDetail* row : selected) list->AddKernObject(row);
        result->SetOwnedValue(list);
    };
    // The section's captions.
    rows.Bands.SetHasHeader(true);
    TQRCustomBand& header = *rows.GetHeaderBand();
    header.Height = 12;
    PlaceLabel(header, "", caption, 0, 1, 80, TLabelAlign::Left, true).Style.Size = 9;
    double x = 0;
    if (!byProject_) {
        PlaceLabel(header, "", "Projekt:", 0, 7, 22, TLabelAlign::Left, true);
        x = 22;
    }
    PlaceLabel(header, "", byProject_ ? "Phase:" : "Kunde/Phase:", x, 7, 22, TLabelAlign::Left, true);
    PlaceLabel(header, "", "PL:", x + 22, 7, 16, TLabelAlign::Left, true);
    // The thirteenth column, m = 12, is the total and has no entry in kMonthCaptions.
    for (int m = 0; m < 13; ++m)
        PlaceLabel(header, "", m < 12 ? kMonthCaptions[m] : "Total:", kFirstMonth + m * kColumn, 7, kColumn,
                   TLabelAlign::Right, true);
    PlaceRule(header, 0, 11.5, kLineWidth);
    // The group of a customer (of a project in the per-project list).
    TxonQRGroup& group = theReport.NewGroup((byProject_ ? "grpProjekt" : "grpKunde") + std::string(k == "P" ? "" : "Int"));
    // Must fit the sort key above: a change of the group's value begins a new group, so unsorted
    // rows would split a customer or project into several. The project list leaves string6 unset,
    // and there string1 alone tells the groups apart.
    group.OCLExpression = "' ' + string6.asstring + ' ' + string1.asstring";
    group.SetMaster(&rows);
    group.Height = 5.5;
    PlaceLabel(group, "lblGruppe" + k, "", 0, 1, byProject_ ? 60 : 120, TLabelAlign::Left, true).SetExpression("string1");
    if (byProject_) PlaceLabel(group, "lblKunde" + k, "", 62, 1, 120).SetExpression("string5");
    // A row.
    if (!byProject_) {
        // Both labels start at 0 and overlap. Evaluate fills just one of them: the code in a phase
        // row, or the wider total text in a project's total row.
        computed(rows, "lblbldProjekt" + k, "Projekt", 0, 22, TLabelAlign::Left, false);
        computed(rows, "lblProjektTotal" + k, "ProjektTotal", 0, 44, TLabelAlign::Left, false);
    }
    // x is 22 in the customer list, after the project column, and 0 in the project list, which has
    // no such column.
    PlaceLabel(rows, "lblPhase" + k, "", x, 0.5, 22).SetExpression("string3");
    PlaceLabel(rows, "lblPL" + k, "", x + 22, 0.5, 16).SetExpression("string4");
    for (int m = 1; m <= 13; ++m)
        computed(rows, "lblMonat" + k + std::to_string(m), "Zeile" + std::to_string(m),
                 kFirstMonth + (m - 1) * kColumn, kColumn, TLabelAlign::Right, m == 13);
    // The group's total.
    TQRKernSimpleBand& groupFooter = theReport.NewSimpleBand(TBandKind::GroupFooter,
                                                             std::string(byProject_ ? "bndgrpProjekt" : "bndgrpKunde") +
                                                                 (k == "P" ? "" : "Int") + "Footer");
    // The footer is a band of its own and belongs to the group only through this link.
    group.FooterBand = &groupFooter;
    groupFooter.Height = 7;
    PlaceRule(groupFooter, kFirstMonth, 0.3, 13 * kColumn);
    PlaceLabel(groupFooter, "", groupFooterCaption, 0, 0.5, 27, TLabelAlign::Left, true);
    PlaceLabel(groupFooter, "lblGruppeTotal" + k, "", 27, 0.5, kFirstMonth - 28, TLabelAlign::Left, true)
        .SetExpression("string1");
    for (int m = 1; m <= 13; ++m)
        computed(groupFooter, "lblGruppe" + k + std::to_string(m), "Gruppe" + std::to_string(m),
                 kFirstMonth + (m - 1) * kColumn, kColumn, TLabelAlign::Right, true);
    // The employee's total of the section.
    rows.Bands.SetHasFooter(true);
    TQRCustomBand& footer = *rows.GetFooterBand();
    footer.Height = 10;
    PlaceRule(footer, 0, 1, kLineWidth);
    PlaceLabel(footer, "", "Total für", 0, 2, 14, TLabelAlign::Left, true);
    // computed places labels at 0.5; the footer's rule lies at 1, so its labels are moved down to
    // 2.
    computed(footer, "lblBearbTotal" + k, "Bearbeiter", 14, kFirstMonth - 15, TLabelAlign::Left, true).Style.Y = 2;
    for (int m = 1; m <= 13; ++m)
        computed(footer, "lblBearb" + k + std::to_string(m), "Bearb" + std::to_string(m),
                 kFirstMonth + (m - 1) * kColumn, kColumn, TLabelAlign::Right, true)
            .Style.Y = 2;
}

// Returns a copy of the links, so callers may delete rows while they go through the result.
std::vector<TReportDetail*> TrepBearbIstZeitBase::RowsOf(TProjektbearbeiter* employee) {
    std::vector<TReportDetail*> rows;
    TKernMultiLink* link = employee->ReportDetailMember();
    for (int i = 0; i < link->Count(); ++i)
        if (auto* row = dynamic_cast<TReportDetail*>(link->GetKernObject(i))) rows.push_back(row);
    return rows;
}

// Reaches just the employees of the last run's list, which is enough because theReportCreateReport
// adds each employee that has rows. It must run before the list is emptied or filled anew.
void TrepBearbIstZeitBase::ClearRows() {
    if (!employees_) return;
    for (int i = 0; i < employees_->Count(); ++i)
        if (auto* employee = dynamic_cast<TProjektbearbeiter*>(employees_->GetKernObject(i)))
            for (TReportDetail* row : RowsOf(employee)) {
                // The link to the employee is cut before the row is deleted, so that the employee
                // keeps no reference to it.
                row->EintragMember()->SetKernObject(nullptr);
                row->Delete();
            }
    employees_->Clear();
}

void TrepBearbIstZeitBase::theReportCreateReport(TObject*, bool& cancel) {
    // Stays true until the rows are complete, so a declined prompt or an exception on the way
    // leaves the report cancelled.
    cancel = true;
    const DateParts today = DecodeDate(Today());
    int32_t year = today.Year, month = today.Month;
    // The current month and year are the defaults. Declining returns before ClearRows, so the rows
    // of an earlier run are untouched.
    if (!Prompts().AskMonth("Monat", Translate("vom 1.1. bis Ende ..."), month, year)) return;
    // The period lies within one calendar year, which lets FillEmployee choose the column by month
    // alone. March 2024 gives 1.1.2024 to 31.3.2024.
    start_ = EncodeDate(year, 1, 1);
    end_ = LastOfMonth(year, month);
    lblTitel_->Caption = Format("%s %s %s %s", {Translate("IST-Zeitkontrolle"), Translate("bis"),
                                                LongMonthName(month), std::to_string(year)});
    // The title band prints nothing: the title is the employee band's.
    for (const auto& label : titleBand.Labels()) label->Enabled = false;
    titleBand.Height = 0;
    periodCondition_ = SqlHelper().BetweenDates("datum", start_, end_);
    ClearRows();
    if (!employees_)
        employees_.reset(TKernObjectList::CreateTypedList(TKernSystem::DefaultSystem(), TUserEintrag::StaticClass()));
    const TEmployeeRoot root = EmployeeRootOf(GetRootObject());
    std::vector<TProjektbearbeiter*> listed;
    if (root.Container && root.ContainerOfEmployees) {
        // The customer list sorts the employees by their text; the project list keeps the order of
        // the container.
        listed = EntriesOf(root.Container);
        if (!byProject_)
            std::stable_sort(listed.begin(), listed.end(), [](TProjektbearbeiter* a, TProjektbearbeiter* b) {
                return a->GetStringRepresentation(1) < b->GetStringRepresentation(1);
            });
    } else if (root.Employee) {
        listed.push_back(root.Employee);
    }
    for (TProjektbearbeiter* employee : listed) {
        FillEmployee(employee);
        // Employees without a row are left out, otherwise each would get an empty page.
        if (!RowsOf(employee).empty()) employees_->AddKernObject(employee);
    }
    cancel = false;
}

void TrepBearbIstZeitBase::FillEmployee(TProjektbearbeiter* employee) {
    // Rows from an earlier fill would be found again by the key searches and their minutes counted
    // twice, so each fill starts without any.
    std::vector<TReportDetail*> previous = RowsOf(employee);
    for (auto it = previous.rbegin(); it != previous.rend(); ++it) {
        (*it)->EintragMember()->SetKernObject(nullptr);
        (*it)->Delete();
    }
    // The two links together make up the employee's services; both are read with the same period
    // condition and add to the same rows.
    for (TKernMultiLink* link : {employee->OffeneLeistungenMember(), employee->VerrechneteLeistungenMember()}) {
        std::unique_ptr<TKernObjectList> services(
            TKernObjectList::CreateTypedList(TKernSystem::DefaultSystem(), TLeistung::StaticClass()));
        link->FetchBySQLCondition(services.get(), periodCondition_, "");
        for (int i = 0; i < services->Count(); ++i) {
            auto* service = dynamic_cast<TLeistung*>(services->GetKernObject(i));
            // A service without a date has no month column, and one without a project has no row
            // to go to.
            if (!service || service->DatumMember()->IsNull()) continue;
            TProjekt* project = service->GetProjekt();
            if (!project) continue;
            const int32_t month = DecodeDate(service->DatumMember()->GetAsDateTime()).Month;
            // A row that cannot be made loses the service's minutes; the run goes on.
            try {
                AddService(employee, service, project, month);
            } catch (const std::exception&) {
            }
        }
    }
}

// A null phase asks for the row of the whole project. In the customer list that is the total row,
// marked in string8; in the project list it is the row of a project without phases.
TReportDetail* TrepBearbIstZeitBase::NewRow(TProjektbearbeiter* employee, TProjekt* project, TProjektPhase* phase) {
    auto* row = TKernObject::CreateOfClass<TReportDetail>(TKernSystem::DefaultSystem());
    try {
        // The amounts start at zero instead of null, since AddMinutes reads a column before it
        // adds to it.
        for (int m = 1; m <= 13; ++m) Column(row, m)->SetAsCurrency(Currency{});
        const std::string code = Text(project->CodeMember());
        TKernObject* customer = project->KundeObject();
        if (byProject_) {
            row->string1Member()->SetAsString(TextOf(project));
            row->string2Member()->SetAsString(phase ? code : "");
            row->string3Member()->SetAsString(phase ? Text(phase->CodeMember()) : "");
            row->string5Member()->SetAsString(phase ? TextOf(customer) : "");
            row->string8Member()->SetAsString(phase ? code : "");
        } else {
            row->string1Member()->SetAsString(customer ? TextOf(customer) : " ");
            // For the project code "100" the total row gets "Total für Projekt 100" here and
            // "100Projekttotal" in string8. GetPhaseRow compares string2 with the bare code and so
            // doesn't take a total row for a phase row.
            row->string2Member()->SetAsString(phase ? code : Translate("Total für Projekt ") + code);
            row->string3Member()->SetAsString(phase ? Text(phase->CodeMember()) : "");
            auto* address = dynamic_cast<TAdresseintrag*>(customer);
            row->string6Member()->SetAsString(address ? Text(address->KundenNRMember()) : " ");
            row->string8Member()->SetAsString(phase ? code : code + kProjekttotal);
        }
        row->string4Member()->SetAsString(TextOf(project->projektleiterObject()));
        row->string7Member()->SetAsString(KindOf(project));
        // Linked last: RowsOf sees a row only once it is complete, and one that fails before this
        // is deleted without the employee having known it.
        row->EintragMember()->SetKernObject(employee);
    } catch (...) {
        row->Delete();
        throw;
    }
    return row;
}

// Finds the row by project code and phase code together, as phase codes can repeat between
// projects. Without a phase, or for a phase without a project, the answer is nullptr and the
// caller adds nothing to a phase row.
TReportDetail* TrepBearbIstZeitBase::GetPhaseRow(TProjektbearbeiter* employee, TProjektPhase* phase) {
    TProjekt* project = phase ? phase->GetProjekt() : nullptr;
    if (!project) return nullptr;
    const std::string code = Text(project->CodeMember());
    const std::string phaseCode = Text(phase->CodeMember());
    TReportDetail* found = nullptr;
    for (TReportDetail* row : RowsOf(employee))
        if (Text(row->string3Member()) == phaseCode && Text(row->string2Member()) == code) found = row;
    return found ? found : NewRow(employee, project, phase);
}

// Adds to the month and to column 13 in one step, which keeps the row's total equal to the sum of
// its months. 30 minutes in March go to curr3 and curr13. The withheld mark of the count travels
// with the amount into both.
void TrepBearbIstZeitBase::AddMinutes(TReportDetail* row, int32_t month, const TCheckedCount& minutes) {
    const TCheckedAmount added(curr::FromInt(minutes.Value), minutes.Withheld);
    for (int32_t column : {month, 13}) SetChecked(Column(row, column), RowAmountOf(Column(row, column)).Add(added));
}

void TrepBearbIstZeitBase::Evaluate(TKernElement* element, const std::string& expression,
                                    TKernIndirectElement* result) {
    auto* row = dynamic_cast<TReportDetail*>(element);
    if (!row) return;
    auto* employee = dynamic_cast<TProjektbearbeiter*>(row->EintragMember()->GetKernObject());
    // Reads the column behind the prefix: "Zeile13" gives 13. Text that is no number gives 0,
    // which the range checks below turn away.
    const auto number = [&](const char* prefix) {
        return std::atoi(expression.c_str() + std::string(prefix).size());
    };
    if (expression == "Projekt") return HoldString(result, IsTotalRow(row) ? "" : Text(row->string2Member()));
    if (expression == "ProjektTotal") return HoldString(result, IsTotalRow(row) ? Text(row->string2Member()) : "");
    if (expression.starts_with("Zeile")) {
        const int32_t column = number("Zeile");
        if (column < 1 || column > 13) return;
        const TCheckedAmount value = RowAmountOf(Column(row, column));
        if (value.Withheld) HoldChecked(result, value);
        else if (!value.IsZero()) HoldInteger(result, MinutesOf(value.Value));
        return;
    }
    // Has to come before the totals: "Bearbeiter" also begins with "Bearb", and would be read
    // there as a column number.
    if (expression == "Bearbeiter") return HoldString(result, TextOf(employee));
    if (!employee) return;
    // Totals over the employee's rows of the row's kind: of its group
    // (customer or project) or of the whole section.
    const bool group = expression.starts_with("Gruppe");
    const int32_t column = number(group ? "Gruppe" : "Bearb");
    if (column < 1 || column > 13) return;
    TCheckedAmount total;
    for (TReportDetail* other : RowsOf(employee)) {
        // The band's current row tells the section and the group, so the totals are computed from
        // any row of them without a running sum.
        if (Text(other->string7Member()) != Text(row->string7Member())) continue;
        if (group && Text(other->string1Member()) != Text(row->string1Member())) continue;
        // In the customer list the same minutes stand in the phase row and in the project's total
        // row. With 60 minutes on a phase, adding both would give 120, so only total rows count.
        // The project list puts a service into one row, and there each row counts.
        if (!byProject_ && !IsTotalRow(other)) continue;
        total.Add(RowAmountOf(Column(other, column)));
    }
    // One withheld amount affects the whole total, which then goes out as a checked value and not
    // as a plain number.
    if (total.Withheld) HoldChecked(result, total);
    else HoldInteger(result, MinutesOf(total.Value));
}

std::shared_ptr<TReportRun> TrepBearbIstZeitBase::Generate() {
    return GenerateAdjusted(theReport, caption_, {});
}

// -------------------------------------------------------- TrepBearbIstZeit

TrepBearbIstZeit::TrepBearbIstZeit() : TrepBearbIstZeitBase(false) {}
TrepBearbIstZeit::~TrepBearbIstZeit() = default;

// string8 holds the code with the marker only in total rows, so a phase row of the same project is
// not found by this key.
TReportDetail* TrepBearbIstZeit::GetProjectRow(TProjektbearbeiter* employee, TProjekt* project) {
    const std::string key = Text(project->CodeMember()) + kProjekttotal;
    for (TReportDetail* row : RowsOf(employee))
        if (Text(row->string8Member()) == key) return row;
    return NewRow(employee, project, nullptr);
}

void TrepBearbIstZeit::AddService(TProjektbearbeiter* employee, TLeistung* service, TProjekt* project, int32_t month) {
    // A project without phases gets only its total row, and so does a service that has no phase.
    TReportDetail* phaseRow = project->PhasenMember()->Count() > 0 ? GetPhaseRow(employee, service->GetPhase()) : nullptr;
    TReportDetail* projectRow = GetProjectRow(employee, project);
    const TCheckedCount minutes = ReadCount(service, "MinutenInt");
    if (phaseRow) AddMinutes(phaseRow, month, minutes);
    // The total row receives the minutes whether or not a phase row did. The group and employee
    // totals in Evaluate are built on this.
    AddMinutes(projectRow, month, minutes);
}

// --------------------------------------------- TrepBearbIstZeitNachProjekt

TrepBearbIstZeitNachProjekt::TrepBearbIstZeitNachProjekt() : TrepBearbIstZeitBase(true) {}
TrepBearbIstZeitNachProjekt::~TrepBearbIstZeitNachProjekt() = default;

// Compares the project's text with string1, since rows of this list carry no marker in string8.
// Phase rows have the same string1; AddService calls this only for projects without phases.
TReportDetail* TrepBearbIstZeitNachProjekt::GetProjectRow(TProjektbearbeiter* employee, TProjekt* project) {
    const std::string key = TextOf(project);
    for (TReportDetail* row : RowsOf(employee))
        if (Text(row->string1Member()) == key) return row;
    return NewRow(employee, project, nullptr);
}

void TrepBearbIstZeitNachProjekt::AddService(TProjektbearbeiter* employee, TLeistung* service, TProjekt* project,
                                             int32_t month) {
    // One row per service, either phase or project, never both: Evaluate adds up each row of this
    // list.
    TReportDetail* row = project->PhasenMember()->Count() > 0 ? GetPhaseRow(employee, service->GetPhase())
                                                              : GetProjectRow(employee, project);
    const TCheckedCount minutes = ReadCount(service, "MinutenInt");
    if (row) AddMinutes(row, month, minutes);
}

namespace {
// The constant exists for its initializer, which hands over the registration of both forms during
// static initialization. The names are the internal names that report definitions refer to.
const bool registered = AddReportRegistration([] {
    RegisterOnce(ReportFormClassOf<TrepBearbIstZeit>(), "REPBEARBISTZEIT");
    RegisterOnce(ReportFormClassOf<TrepBearbIstZeitNachProjekt>(), "REPBEARBISTZEITNACHPROJEKT");
});
}  // namespace

}  // namespace kalmor
