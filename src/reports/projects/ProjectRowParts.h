#pragma once
// What the built-in reports over report rows of projects share (the
// work-in-progress reports, WorkInProgress.h, and the invoiced turnover
// reports, ProjectTurnover.h): the period of a run, the entries of a
// project member that lie in it, the rows (TReportDetail) linked to a
// project, the productive projects of a root, the sums per customer over
// the projects' total rows and the pieces of their landscape layout.
//
// Rows are transient objects of the space linked to their project
// (ReportDetail); a run deletes a project's old rows before it builds new
// ones, so the rows of the last run survive the report form.
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <string>
#include <vector>

#include "base/Variant.h"
#include "reports/forms/BuiltInFormBases.h"
#include "reports/service/ReaderValues.h"

namespace kalmor {

class IReportPrompts;
class TKernMultiLink;
class TProjekt;
class TRechnung;
class TReportDetail;
class TUserEintrag;

namespace projectrows {

struct TReportPeriod {
    TDateTime Start = 0;  // 0: open start
    TDateTime End = 0;
    // The SQL condition that "datum" lies in the period (date literals).
    std::string Condition;
    // "<start> - <end>", each empty when open.
    std::string Text() const;
    bool Contains(TDateTime date) const;
};

// The title with the period's dates it has: "<title> / <start> - <end>",
// "<title> bis <end>", "<title> ab <start>", or the title alone.
std::string TitleOfPeriod(const std::string& title, const TReportPeriod& period);

// Asks for the period ("Datumsintervall", start 0 and end today); false
// when the user declines.
bool AskPeriod(IReportPrompts& prompts, TReportPeriod& period);

// The date part of the value date of a billed invoice; 0 for no invoice or
// one not billed.
TDateTime BilledValueDate(TRechnung* invoice);
// Whether the invoice is billed with a value date up to the period end.
bool BilledBy(TRechnung* invoice, const TReportPeriod& period);

// The entries of the link whose "datum" lies in the period, appended: from
// the database with the period's condition when the link is stored, else
// from the link in memory.
void AppendInPeriod(TKernMultiLink* link, const TReportPeriod& period, std::vector<TKernObject*>& entries);
// The entries of project and phase links in a period for a run over many
// projects: the first link of a role loads the period's entries of its
// class with one statement (the period's condition), and every link of the
// role takes its own from them; a run over a few projects (or a link not
// stored) loads link by link (AppendInPeriod). Either way only stored
// entries of the period are read.
class TPeriodEntries {
public:
    TPeriodEntries();
    ~TPeriodEntries();
    // Starts a run: forgets what was loaded.
    void Start(const TReportPeriod& period, bool bulk);
    void Append(TKernMultiLink* link, std::vector<TKernObject*>& entries);

private:
    struct TClassEntries;
    const TReportPeriod* period_ = nullptr;
    bool bulk_ = false;
    std::map<const void*, std::unique_ptr<TClassEntries>> classes_;
};
// From this many projects on, a run loads its entries class by class.
constexpr int kBulkProjects = 20;

// The amount rounded to 0.05 (RoundCurrency05), a withheld one withheld.
TCheckedAmount Rounded05(const TCheckedAmount& amount);

// Unlinks and deletes the entry's rows, the last first.
void DeleteRows(TUserEintrag* entry);
// A new row of the project's texts: string1 the project (or "Total für
// Projekt " and the project when total), string4 its leader or empty.
TReportDetail* NewRow(TProjekt* project, bool total);
// Links the row to its project when keep, else deletes it; answers the
// row or nullptr.
TReportDetail* KeepRow(TReportDetail* row, TProjekt* project, bool keep);
// The row's curr<n> (withheld when it is) and setting it (withheld
// values as withheld).
TCheckedAmount RowAmount(TReportDetail* row, int n);
void SetRowAmount(TReportDetail* row, int n, const TCheckedAmount& value);
// Whether the row is the last row of its project (its total row).
bool IsLastRow(TKernElement* element);

// The start of a run: asks for the period (false when declined), prints it
// in the period label, starts the entries of the period, runs fill on the productive projects of the root
// handle's root and roots the form's list on them with the expression.
bool StartRun(TrepQorKernList& form, TKernRootedHandle& root, TReportPeriod& period, TQRKernLabel& periodLabel,
              TPeriodEntries& entries, const std::function<void(TProjekt*)>& fill, const std::string& listExpression);

// The projects of the root: the entries of a container whose entry class
// is the project's or derives from it (in list order), or the project
// itself; none for any other root.
std::vector<TProjekt*> ProjectsOf(TKernObject* root);
// Whether the project has a type and the type is productive.
bool IsProductive(TProjekt* project);

// Runs fill on each productive project of the root (a container of
// projects, in list order, or a project) and answers what the root list
// is rooted on: the container's entries, the project, or nullptr.
TKernElement* FillProductive(TKernObject* root, const std::function<void(TProjekt*)>& fill);
// The last row ("reportdetail->last") of each project of the list.
std::vector<TReportDetail*> LastRows(TKernElement* projects);

// The projects' total rows of a run and their sums per customer (object
// identity; no customer equals no customer), each member summed in one
// pass over the rows when first asked.
class TCustomerTotals {
public:
    TCustomerTotals();
    ~TCustomerTotals();
    void Reset(std::vector<TReportDetail*> rows);
    const std::vector<TReportDetail*>& Rows() const { return rows_; }
    // The sum of the currency member over the rows of the customer of the
    // row's project; 0 for a row without project.
    TCheckedAmount Of(TKernElement* row, const std::string& member);

private:
    std::vector<TReportDetail*> rows_;
    std::map<std::string, std::unordered_map<TKernObject*, TCheckedAmount>> sums_;
};
// Hands a new currency value to the result (which owns it); a withheld
// amount as a withheld value, which the label's read check refuses.
void SetCurrencyResult(TKernIndirectElement* result, const TCheckedAmount& value);

// ----------------------------------------------------------------- layout

// Column geometry of a landscape page, in millimetres.
constexpr double kPageWidth = 267;
constexpr double kAmountWidth = 22;

// Lays the inherited title (its caption the title) and page footer out on
// the landscape page and adds the company ("Firma" setting) above the title
// and the period line; the form's report calls create on OnCreateReport.
void LayOutFrame(TrepQorKernList& form, const std::string& title, TQRKernLabel*& periodLabel,
                 std::function<void(TObject* sender, bool& cancel)> create);
TQRKernLabel& Fixed(TQRCustomBand& band, const std::string& name, const std::string& caption, double x,
                      double width, TLabelAlign align = TLabelAlign::Left, bool bold = true);
TQRKernLabel& Field(TQRCustomBand& band, const std::string& name, const std::string& expression, double x,
                    double width, bool bold = false);
// Right-aligned, "#,##0.00".
TQRKernLabel& Amount(TQRCustomBand& band, const std::string& name, const std::string& expression, double x,
                     bool bold = false);
TxonQRSumLabel& AmountSum(TQRCustomBand& band, const std::string& name, TQRKernLabel& of, double x, bool reset);
// A line over the band's width at the height.
void Rule(TQRCustomBand& band, const std::string& name, double y, double x = 0, double width = kPageWidth);
// An evaluation that gives, on a project's total row only, the currency
// member's value negated and rounded to 0.05 (a discount stored positive
// prints negative; sums over the label add what it printed).
void OnTotalRowNegated(TQRKernLabel& label);
// An evaluation that gives the member's value on a project's total row only.
void OnTotalRowOnly(TQRKernLabel& label);

// Where the columns of a landscape line begin: project, phase, leader and
// the amounts (At: the left edge of the i-th amount).
struct TColumns {
    double Projekt, Phase, Leiter, Amounts;
    explicit TColumns(int amounts);
    double At(int i) const;
};
// Right-aligned captions over the amount columns (names prefix1, prefix2, ...).
void AmountCaptions(TQRCustomBand& band, const std::string& prefix, const std::vector<std::string>& captions,
                    const TColumns& c, double y);

// An amount column of the per-customer layout.
struct TAmountColumn {
    enum TKind {
        AllRows,       // printed on every row; the customer footer sums the total rows
        TotalRows,     // printed on total rows only; the footer sums what printed
        TotalNegated,  // the same, negated and rounded to 0.05 (OnTotalRowNegated)
    };
    std::string Name;  // the labels: lbl<Name> (lblbld<Name> when on total rows), lblSumKunde<Name>, lblGesamt<Name>
    std::string Caption;
    std::string Expression;
    TKind Kind = AllRows;
};

// The root lists: projects by customer number, customer name and code; by code.
inline constexpr const char* kByCustomer =
    "self->oclAsType(Projekt)->orderby(' '+kunde->oclAsType(Adresseintrag).kundennr+' '+"
    "kunde->oclAsType(Adresseintrag).name+' '+code)";
inline constexpr const char* kByCode = "self->oclAsType(Projekt)->orderby(code)";

// The group expression of a customer: its number and name.
inline constexpr const char* kCustomerGroup =
    "' '+eintrag->oclAsType(Projekt).kunde->oclAsType(Adresseintrag).kundennr+' '+"
    "eintrag->oclAsType(Projekt).kunde->oclAsType(Adresseintrag).name";

// The detail line of the reports over project rows and the amount captions
// of the title: project, phase and leader on phase rows, the project text
// over those columns on total rows, the amount columns; answers the amount
// labels in column order.
std::vector<TQRKernLabel*> BuildDetailLine(TrepQorKernList& form, const std::vector<TAmountColumn>& columns);
// "Projekt:", "Phase:", "Projektleiter:" and the amount captions at the
// height, with a line below.
void ColumnCaptions(TQRCustomBand& band, const std::vector<TAmountColumn>& columns, double y);

// The common layout of the reports per customer: title captions, the
// customer group (a new group when customer number and name change) with
// "Kunde:" and the column captions, the detail line of a row (project,
// phase and leader on phase rows; the project text over those columns on
// total rows), the customer footer "Total für Kunde" and the summary
// "Gesamttotal:". Columns of every row sum per customer over the rows of
// totals (the projects' total rows); the others sum what printed.
void BuildCustomerLayout(TrepQorKernList& form, TxonQRGroup& group, TQRKernSimpleBand& footer,
                         TQRKernSimpleBand& summary, const std::vector<TAmountColumn>& columns,
                         TCustomerTotals& totals);

// The project's advances of the period (the amount member, summed exactly)
// less the amounts set off on invoices billed with a value date up to the
// period end; not rounded.
TCheckedAmount AdvancesNotSetOff(TProjekt* project, const TReportPeriod& period, TPeriodEntries& entries,
                           const std::string& amount);

}  // namespace projectrows
}  // namespace kalmor
