/*
 * Builds printed lists of an employee's services or expenses in a period, with day and employee
 * totals. A derived constructor passes its columns to Build, which lays out the bands and gives
 * most labels a key instead of a fixed text. When the report is created, theReportCreateReport
 * asks for the period, builds the SQL condition from it, loads the entries through Load and sorts
 * them with cmpLeistungenSortCompare. While printing, Evaluate turns each key into a value of the
 * current entry, or into a sum over entries_. The period, the condition and the fee switch must
 * therefore be set before loading and printing, and the derived lists differ mainly in their
 * columns, links and sort order.
 */
#include "reports/employees/WorkingTimeControl.h"

#include <algorithm>

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/worktime/Arbeitszeiten.h"
#include "foundation/CurrencyMath.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"
#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateCalc.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/LocaleText.h"
#include "reports/engine/Pagination.h"
#include "reports/service/ReportRegistry.h"
#include "reports/service/ReportService.h"

namespace kalmor {
namespace {

constexpr const char* kEmployeeGroup = "grpBearbeiter";
// Build names the footer band with this and Generate restarts the page numbers by it, so both must
// use the same constant.
constexpr const char* kEmployeeFooter = "grpBearbFooter";

// Answers an empty text for a null object, a member that is no attribute and a null value alike,
// so callers may pass a missing project or phase without testing it.
std::string AttributeText(TKernObject* object, const char* member) {
    auto* attribute = object ? dynamic_cast<TKernAttribute*>(object->MemberByName(member)) : nullptr;
    return attribute && !attribute->IsNull() ? attribute->GetStringRepresentation(1) : std::string();
}
// The same cases as in AttributeText answer an empty Variant, which callers must test with
// IsEmptyOrNull before they convert it.
Variant AttributeValue(TKernObject* object, const char* member) {
    auto* attribute = object ? dynamic_cast<TKernAttribute*>(object->MemberByName(member)) : nullptr;
    return attribute && !attribute->IsNull() ? attribute->GetAsVariant() : Variant();
}
// Null if the object is null or the member is not a reference; AttributeText accepts that null.
TKernObject* Referenced(TKernObject* object, const char* member) {
    auto* reference = object ? dynamic_cast<TKernObjectReference*>(object->MemberByName(member)) : nullptr;
    return reference ? reference->GetKernObject() : nullptr;
}
std::string TextOf(TKernObject* object) { return object ? object->GetStringRepresentation(1) : std::string(); }
// The time part is cut off so that two entries of one day compare as equal. An entry without a
// date answers 0 and sorts before the dated ones.
TDateTime DatumOf(TProjektEintrag* entry) {
    const Variant v = AttributeValue(entry, "Datum");
    return v.IsEmptyOrNull() ? 0 : DateOf(v.AsDateTime());
}
// The class of the entry decides, not an attribute; a null entry counts as not charged.
bool IsCharged(TProjektEintrag* entry) {
    return dynamic_cast<TVerrechneteLeistung*>(entry) || dynamic_cast<TVerrechneteSpesen*>(entry);
}
// Brings the result of a text comparison, whose size carries no meaning, to -1, 0 or 1.
int Sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }
int CompareDates(TProjektEintrag* a, TProjektEintrag* b) {
    const TDateTime x = DatumOf(a), y = DatumOf(b);
    return x < y ? -1 : x > y ? 1 : 0;
}
int CompareEmployeeTexts(TProjektEintrag* a, TProjektEintrag* b) {
    return Sign(CompareTextLocale(TextOf(a->GetBearbeiter()), TextOf(b->GetBearbeiter())));
}
// Two services of different classes on the same day: the open one after
// the charged one.
int OpenAfterCharged(TProjektEintrag* a, TProjektEintrag* b) {
    // Entries of the same class stay equal here, so the stable sort keeps them in the order they
    // were loaded.
    if (a->ClassType() == b->ClassType()) return 0;
    return !IsCharged(a) && IsCharged(b) ? 1 : -1;
}
// The minutes of the day as a time ("8:30"); nothing for a negative value.
std::string TimeOfDay(const Variant& minutes) {
    // For example 485 minutes give 485 / 60 = 8 and 485 % 60 = 5, printed as "8:05" where the time
    // separator is a colon; the minutes are padded to two digits.
    if (minutes.IsEmptyOrNull()) return {};
    const int64_t m = minutes.AsInt64();
    if (m < 0) return {};
    return Format("%d%s%.2d", {static_cast<int>(m / 60), FormatSettings().TimeSeparator, static_cast<int>(m % 60)});
}
// The team is an optional extra field read by an OCL expression. A failed evaluation, an exception
// and a null value all answer an empty text, so the report still prints the employee's name alone.
std::string TeamOf(TProjektbearbeiter* employee) {
    TKernIndirectElement result;
    try {
        if (!TryEvaluateOcl(employee, "zusatzfeld('Team')", &result)) return {};
    } catch (const Exception&) {
        return {};
    }
    TKernElement* value = result.GetHeldValue();
    auto* attribute = dynamic_cast<TKernAttribute*>(value);
    return attribute && !attribute->IsNull() ? attribute->GetStringRepresentation(1) : std::string();
}

// Appends the entries of the link that match the condition.
void AppendFetched(TKernMultiLink* link, TClass entryClass, const std::string& condition,
                   std::vector<TProjektEintrag*>& entries) {
    // The list lives only for this call, while the bare entry pointers are kept in the caller's
    // vector. This relies on the entries outliving the list that fetched them.
    std::unique_ptr<TKernObjectList> found(TKernObjectList::CreateTypedList(TKernSystem::DefaultSystem(), entryClass));
    // Nothing is cleared in entries, so calls for several links and employees add up in one
    // vector.
    link->FetchBySQLCondition(found.get(), condition, "");
    for (int i = 0; i < found->Count(); ++i)
        if (auto* entry = dynamic_cast<TProjektEintrag*>(found->GetKernObject(i))) entries.push_back(entry);
}

}  // namespace

// -------------------------------------------------------------- the lists

TrepBearbArbZeitList::TrepBearbArbZeitList(const std::string& title, bool timeRecord, bool definitive)
    : title_(title), timeRecord_(timeRecord), definitive_(definitive) {
    SetUpListForm(*this, hdlBearbeiter, list_);
    hdlRootList.SetExpression("");
    // The prompt and the loading wait for this event because they call virtual methods: during
    // this constructor the overrides of the derived lists would not be reached yet.
    theReport.OnCreateReport = [this](TObject* sender, bool& cancel) { theReportCreateReport(sender, cancel); };
    if (timeRecord_) {
        // The title band of the time records is empty.
        for (const auto& label : titleBand.Labels()) label->Enabled = false;
        titleBand.Height = 0;
    } else {
        lblTitle.Caption = title_;
        // theReportCreateReport compares titleLabel_ with lblTitle to decide whether to set the
        // form's title too. For a time record Build points it at a label in the employee band
        // instead.
        titleLabel_ = &lblTitle;
    }
}

// Defined here, where TKernObjectList is a complete type; the header only declares it, and the
// unique_ptr list_ needs the full type to delete it.
TrepBearbArbZeitList::~TrepBearbArbZeitList() = default;

// Meant to be called once, from the constructor of a derived list: it creates new bands and
// appends to feeLabels_ on each call. The columns must not be empty, because the footer of the
// time records takes its position from the last one.
void TrepBearbArbZeitList::Build(const std::vector<TColumn>& columns) {
    const double width = theReport.Page.PageWidth() - theReport.Page.Left - theReport.Page.Right;
    FitToWidth(*this, width);
    // Each label gets its own copy of this function, which holds only the form's pointer and so
    // stays valid after Build returns. The call to Evaluate is virtual, so a derived list could
    // add keys of its own.
    const auto evaluate = [this](TKernElement* element, const std::string& expression, TKernSubscriber*,
                                 TKernIndirectElement* result) { Evaluate(element, expression, result); };
    // Places a label whose content comes from Evaluate: the key is stored as its expression and
    // handed back when the label prints. It captures the locals of Build by reference and must not
    // be kept beyond it.
    const auto computed = [&](TQRCustomBand& band, const std::string& name, const std::string& key, double x,
                              double y, double w, TLabelAlign align, bool bold) -> TQRKernLabel& {
        TQRKernLabel& label = PlaceLabel(band, name, "", x, y, w, align, bold);
        label.SetExpression(key);
        label.OnEvaluate = evaluate;
        label.DispRenderer = &display_;
        return label;
    };
    // The key is wrapped in a std::string because comparing two const char* would compare
    // addresses, not texts. The captions, lines and sums of this column are gathered in feeLabels_
    // so that they appear or vanish together.
    const auto isFee = [](const TColumn& c) { return std::string(c.key) == "Honorar"; };
    // The employee: a new page each.
    TxonQRGroup& employee = theReport.NewGroup(kEmployeeGroup);
    grpBearbeiter_ = &employee;
    // The group follows changes of the employee from one line to the next, so each sort order
    // below compares the employee first and the date second. Another order would split an employee
    // or a day into several groups with partial headings.
    employee.OCLExpression = "bearbeiter";
    employee.ForceNewPage = true;
    employee.SetMaster(&detailBand);
    if (timeRecord_) {
        employee.Height = 22;
        // The title stands in the employee's band, so it is printed again for each employee, whose
        // record can then be handed out by itself.
        titleLabel_ = &PlaceLabel(employee, "lblUntertitel", title_, 0, 0, 150, TLabelAlign::Left, true);
        titleLabel_->Style.Size = 12;
        titleLabel_->Style.Height = 6;
        computed(employee, "lblNameTeam", "NameTeam", 0, 8, 120, TLabelAlign::Left, true).Style.Size = 10;
        computed(employee, "lblKuerzel", "Kuerzel", 130, 8, 50, TLabelAlign::Right, true).Style.Size = 10;
        PlaceLabel(employee, "", "vom:", 0, 14, 10);
        computed(employee, "lblVonDatum", "VonDatum", 10, 14, 25, TLabelAlign::Left, false);
        PlaceLabel(employee, "", "bis:", 40, 14, 10);
        computed(employee, "lblBisDatum", "BisDatum", 50, 14, 25, TLabelAlign::Left, false);
    } else {
        employee.Height = 14;
        computed(employee, "lblBearbeiter", "Bearbeiter", 0, 2, 120, TLabelAlign::Left, true).Style.Size = 10;
        PlaceLabel(employee, "", "vom:", 0, 8, 10);
        computed(employee, "lblVonDatum", "VonDatum", 10, 8, 25, TLabelAlign::Left, false);
        PlaceLabel(employee, "", "bis:", 40, 8, 10);
        computed(employee, "lblBisDatum", "BisDatum", 50, 8, 25, TLabelAlign::Left, false);
    }
    // The day: the column captions.
    TxonQRGroup& day = theReport.NewGroup("grpDay");
    day.OCLExpression = "datum";
    day.SetMaster(&detailBand);
    day.Height = 7;
    for (const TColumn& c : columns) {
        TQRKernLabel& caption = PlaceLabel(day, "", c.caption, c.x, 2, c.width, c.align, true);
        if (isFee(c)) feeLabels_.push_back(&caption);
    }
    PlaceRule(day, 0, 6.5, width);
    // A line.
    detailBand.Height = 4.5;
    for (const TColumn& c : columns) {
        // This column bypasses Evaluate: its expression is read from the entry directly, so the
        // key "Erf" has no case there.
        if (std::string(c.key) == "Erf") {
            // Who last changed the service.
            PlaceLabel(detailBand, "lblErf", "", c.x, 0.3, c.width).SetExpression("modifier");
            continue;
        }
        TQRKernLabel& label = computed(detailBand, std::string("lbl") + c.key, c.key, c.x, 0.3, c.width, c.align, false);
        if (isFee(c)) feeLabels_.push_back(&label);
    }
    // The day's total.
    TQRKernSimpleBand& dayFooter = theReport.NewSimpleBand(TBandKind::GroupFooter, "grpDayFooter");
    day.FooterBand = &dayFooter;
    dayFooter.Height = 7;
    if (timeRecord_) {
        PlaceLabel(dayFooter, "", "Tagestotal:", 0, 1, 22, TLabelAlign::Left, true);
        computed(dayFooter, "lblTagDatum", "Datum", 22, 1, 20, TLabelAlign::Left, true);
        computed(dayFooter, "lblTagBearbeiter", "Kuerzel", 44, 1, 30, TLabelAlign::Left, true);
    } else {
        PlaceLabel(dayFooter, "", "Total dieses Tages", 0, 1, 32, TLabelAlign::Left, true);
        computed(dayFooter, "lblTagDatum", "Datum", 32, 1, 20, TLabelAlign::Left, true);
        computed(dayFooter, "lblTagBearbeiter", "Bearbeiter", 54, 1, 60, TLabelAlign::Left, true);
    }
    for (const TColumn& c : columns)
        if (c.summed) {
            PlaceRule(dayFooter, c.x, 0.5, c.width);
            // The prefix tells Evaluate the range of the sum and the rest names the column:
            // "Tag:Minuten" is the minutes of the day, "Bearb:Minuten" those of the employee.
            TQRKernLabel& sum = computed(dayFooter, std::string("lblTag") + c.key, std::string("Tag:") + c.key, c.x, 1,
                                         c.width, c.align, true);
            if (isFee(c)) feeLabels_.push_back(&sum);
        }
    // The employee's total.
    TQRKernSimpleBand& employeeFooter = theReport.NewSimpleBand(TBandKind::GroupFooter, kEmployeeFooter);
    grpBearbFooter_ = &employeeFooter;
    employee.FooterBand = &employeeFooter;
    employeeFooter.Height = 9;
    PlaceRule(employeeFooter, 0, 1, width);
    PlaceLabel(employeeFooter, "", "Total für", 0, 2, 16, TLabelAlign::Left, true);
    computed(employeeFooter, "lblTotalBearbeiter", timeRecord_ ? "Kuerzel" : "Bearbeiter", 16, 2, 90,
             TLabelAlign::Left, true);
    for (const TColumn& c : columns)
        if (c.summed) {
            TQRKernLabel& sum = computed(employeeFooter, std::string("lblBearb") + c.key, std::string("Bearb:") + c.key,
                                         c.x, 2, c.width, c.align, true);
            if (isFee(c)) feeLabels_.push_back(&sum);
        }
    if (timeRecord_) {
        // The figures line up under the last column. With "Aufwand" at 161 and 19 wide, the
        // captions start at 161 - 70 = 91 and end at 159, just left of the figures.
        const double x = columns.back().x, w = columns.back().width;
        double y = 9;
        for (const auto& [caption, key] : std::vector<std::pair<const char*, const char*>>{
                 {"Sollzeit", "Sollzeit"},
                 {"Mehrzeit in dieser Periode", "Mehrzeit"},
                 {"Mehrzeitsaldo ", "UeberzeitSaldo"},
                 {"Feriensaldo", "FerienSaldo"}}) {
            PlaceLabel(employeeFooter, "", caption, x - 70, y, 68);
            computed(employeeFooter, std::string("lbl") + key, key, x, y, w, TLabelAlign::Right, false);
            y += 5;
        }
        // The four lines stand at 9, 14, 19 and 24 and leave y at 29, so the band becomes 31 high.
        // With signatures y moves on to 37 and the height to 45; a further line needs no other
        // change here.
        employeeFooter.Height = y + 2;
        if (definitive_) {
            // Signatures.
            y += 8;
            // A signature block reaches 67 + 20 = 87 from its start, so the blocks end at 87 and
            // 92 + 87 = 179, within the 180 the columns use.
            for (const auto& [label, at] : std::vector<std::pair<const char*, double>>{{"Visum MA:", 0}, {"Visum Vorgesetzter:", 92}}) {
                PlaceLabel(employeeFooter, "", "Datum:", at, y, 12);
                PlaceRule(employeeFooter, at + 12, y + 4, 22);
                PlaceLabel(employeeFooter, "", label, at + 37, y, 30);
                PlaceRule(employeeFooter, at + 67, y + 4, 20);
            }
            employeeFooter.Height = y + 8;
        }
    }
}

// Proposes the current calendar month; the user can change it in the prompt.
void TrepBearbArbZeitList::DefaultPeriod(TDateTime& from, TDateTime& to) const {
    const DateParts today = DecodeDate(Today());
    from = FirstOfMonth(today.Year, today.Month);
    to = LastOfMonth(today.Year, today.Month);
}

// The two dates carry the proposal in and the answer out. False means the prompt was declined, and
// the report is then cancelled.
bool TrepBearbArbZeitList::Ask(TDateTime& from, TDateTime& to) {
    return Prompts().AskPeriod("Periode", Translate("Datumsintervall"), from, to);
}

void TrepBearbArbZeitList::Load(TProjektbearbeiter* employee, std::vector<TProjektEintrag*>& entries) {
    // Open and charged services are held in separate links, so both must be read. The open ones
    // come first, an order that survives the stable sort wherever the comparison finds two entries
    // equal.
    for (TKernMultiLink* link : {employee->OffeneLeistungenMember(), employee->VerrechneteLeistungenMember()})
        AppendFetched(link, TLeistung::StaticClass(), periodCondition_, entries);
}

void TrepBearbArbZeitList::theReportCreateReport(TObject*, bool& cancel) {
    // Cancelled until proven otherwise: a declined prompt returns early and leaves this in place,
    // and only the last statement releases the report.
    cancel = true;
    TDateTime from = 0, to = 0;
    DefaultPeriod(from, to);
    if (!Ask(from, to)) return;
    start_ = DateOf(from);
    end_ = DateOf(to);
    // A whole calendar month names its month in the title.
    if (titleLabel_) {
        // Set afresh on each run, otherwise the month of an earlier period would stay in the
        // title.
        titleLabel_->Caption = title_;
        if (start_ > 0) {
            const DateParts first = DecodeDate(start_);
            // Both ends must match. 1 to 29 February 2024 is a whole month and gets its name,
            // while 1 to 28 February 2024 keeps the plain title, since that year is a leap year.
            if (first.Day == 1 && end_ == LastOfMonth(first.Year, first.Month))
                titleLabel_->Caption = Format("%s %s/%s", {Translate(title_), LongMonthName(first.Month),
                                                           std::to_string(first.Year)});
        }
        if (titleLabel_ == &lblTitle) SetTitle(titleLabel_->Caption);
    }
    // A caption that is already set is kept; the plain title only fills an empty one.
    if (caption_.empty()) caption_ = Translate(title_);
    // Load reads this condition, so it must be built from the final dates before the loop over the
    // employees.
    periodCondition_ = SqlHelper().BetweenDates("datum", start_, end_);
    // showFee_ is false unless the prompt of TrepBearbMonat turned it on; in lists without a fee
    // column feeLabels_ is empty and nothing happens.
    for (TxonQRLabel* label : feeLabels_) label->Enabled = showFee_;
    entries_.clear();
    const TEmployeeRoot root = EmployeeRootOf(GetRootObject());
    std::vector<TProjektbearbeiter*> employees;
    // The qualification is needed because the member EntriesOf hides the free function of the same
    // name. A root that is neither such a container nor an employee leaves the vector empty, and
    // the report runs without lines.
    if (root.Container && root.ContainerOfEmployees) employees = kalmor::EntriesOf(root.Container);
    else if (root.Employee) employees.push_back(root.Employee);
    for (TProjektbearbeiter* employee : employees) Load(employee, entries_);
    // The comparison is virtual, so each list brings its own order. It has to stay consistent for
    // all pairs, as the standard sort demands.
    std::stable_sort(entries_.begin(), entries_.end(), [this](TProjektEintrag* a, TProjektEintrag* b) {
        return cmpLeistungenSortCompare(a, b) < 0;
    });
    // Typed on the common base class so that it takes services and expenses alike. list_ feeds the
    // lines while entries_ feeds the sums, so both must hold the same entries.
    list_.reset(TKernObjectList::CreateTypedList(TKernSystem::DefaultSystem(), TProjektEintrag::StaticClass()));
    for (TProjektEintrag* entry : entries_) list_->AddKernObject(entry);
    cancel = false;
}

int TrepBearbArbZeitList::cmpLeistungenSortCompare(TProjektEintrag* a, TProjektEintrag* b) const {
    if (!a || !b) return 0;
    // The employee's text is compared by the rules of the locale, then the day; the derived orders
    // that call this method only refine entries equal in both.
    if (int c = CompareEmployeeTexts(a, b)) return c;
    return CompareDates(a, b);
}

std::vector<TProjektEintrag*> TrepBearbArbZeitList::EntriesOf(TProjektbearbeiter* employee) const {
    std::vector<TProjektEintrag*> found;
    // Walks through the whole list and compares employees by identity, not by name. Each sum label
    // calls this anew, so the cost grows with the number of entries times the number of footers.
    for (TProjektEintrag* entry : entries_)
        if (entry->GetBearbeiter() == employee) found.push_back(entry);
    return found;
}

TProjektbearbeiter* TrepBearbArbZeitList::EmployeeOf(TKernElement* element) const {
    auto* entry = dynamic_cast<TProjektEintrag*>(element);
    return entry ? entry->GetBearbeiter() : nullptr;
}

// Translates a label's key into a value. An element that is no entry and an unknown key leave
// result untouched. Footers are evaluated through an entry as well: its employee and date say
// which total is meant.
void TrepBearbArbZeitList::Evaluate(TKernElement* element, const std::string& expression,
                                    TKernIndirectElement* result) {
    auto* entry = dynamic_cast<TProjektEintrag*>(element);
    if (!entry) return;
    TProjektbearbeiter* employee = entry->GetBearbeiter();
    TProjekt* project = entry->GetProjekt();
    TProjektPhase* phase = entry->GetPhase();
    TKernObject* activity = Referenced(entry, "typ");
    // Sums over the day (the employee's entries of the date) or over the
    // employee.
    const bool daySum = expression.starts_with("Tag:");
    if (daySum || expression.starts_with("Bearb:")) {
        // Cuts the key after the colon, so "Tag:Honorar" becomes "Honorar". A newly summed column
        // needs its member in the choice below, since any key not named there adds up "Anzahl".
        const std::string key = expression.substr(expression.find(':') + 1);
        const char* member = key == "Minuten" ? "MinutenInt" : key == "Honorar" || key == "WertInt" ? "WertInt" : "Anzahl";
        int64_t minutes = 0;
        Currency amount{};
        for (TProjektEintrag* other : EntriesOf(employee)) {
            // With entries of 90 and 45 minutes on one day and 60 on the next, the first day's sum
            // is 90 + 45 = 135 and the employee's sum 195.
            if (daySum && DatumOf(other) != DatumOf(entry)) continue;
            const Variant v = AttributeValue(other, member);
            if (v.IsEmptyOrNull()) continue;
            // Minutes are added as integers and amounts and counts as Currency, so no
            // floating-point rounding enters the totals.
            if (key == "Minuten") minutes += v.AsInt64();
            else amount = curr::Add(amount, v.AsCurrency());
        }
        if (key == "Minuten") HoldInteger(result, minutes);
        else HoldCurrency(result, amount);
        return;
    }
    if (expression == "Bearbeiter") return HoldString(result, TextOf(employee));
    if (expression == "Kuerzel") return HoldString(result, employee ? AttributeText(employee, "Kuerzel") : "");
    if (expression == "NameTeam") {
        if (!employee) return;
        const std::string team = TeamOf(employee);
        return HoldString(result, AttributeText(employee, "Name") + (team.empty() ? "" : ", " + team));
    }
    if (expression == "VonDatum") return HoldString(result, start_ > 0 ? DateText(start_) : "");
    if (expression == "BisDatum")
        return HoldString(result, end_ > 0 && end_ != OpenEndDate() ? DateText(end_) : "");
    // An entry without a date has the value 0 here and prints an empty text instead of a day.
    if (expression == "Datum") return HoldString(result, DatumOf(entry) > 0 ? DateText(DatumOf(entry)) : "");
    if (expression == "ProjektCode") return HoldString(result, AttributeText(project, "Code"));
    if (expression == "PhaseCode") return HoldString(result, AttributeText(phase, "Code"));
    if (expression == "TaetigkeitCode") return HoldString(result, AttributeText(activity, "Code"));
    if (expression == "TextVoll") return HoldString(result, AttributeText(entry, "TextVoll"));
    if (expression == "Text") return HoldString(result, AttributeText(entry, "Text"));
    if (expression == "SpesenText")
    {
        // The blank appears only between two texts that are both present: type "Bahn" and text
        // "Bern" give "Bahn Bern", either one alone prints as it is.
        const std::string type = AttributeText(entry, "TypText"), text = AttributeText(entry, "Text");
        return HoldString(result, type.empty() ? text : text.empty() ? type : type + " " + text);
    }
    if (expression == "Verrechnet") return HoldString(result, IsCharged(entry) ? "x" : "");
    // Missing minutes count as 0 here, in line with the sums, which skip them.
    if (expression == "Minuten") return HoldInteger(result, AttributeValue(entry, "MinutenInt").IsEmptyOrNull() ? 0 : AttributeValue(entry, "MinutenInt").AsInt64());
    if (expression == "Von") return HoldString(result, TimeOfDay(AttributeValue(entry, "MinutenIntVon")));
    if (expression == "Bis") return HoldString(result, TimeOfDay(AttributeValue(entry, "MinutenIntBis")));
    // "Honorar" and "WertInt" read the same member but are separate keys on purpose of layout: a
    // "Honorar" column is hidden unless the fee is wanted, a "WertInt" column is always shown.
    if (expression == "Honorar" || expression == "WertInt" || expression == "Anzahl") {
        const Variant v = AttributeValue(entry, expression == "Anzahl" ? "Anzahl" : "WertInt");
        return HoldCurrency(result, v.IsEmptyOrNull() ? Currency{} : v.AsCurrency());
    }
    if (expression == "Auftrag")
        return HoldString(result, AttributeText(project, "Code") + " " + AttributeText(project, "Beschrieb"));
    if (expression == "LeistEmpf") {
        // The phase takes precedence; only an entry without one is described by its activity.
        if (phase) return HoldString(result, AttributeText(phase, "Code") + " " + AttributeText(phase, "Beschreibung"));
        return HoldString(result, AttributeText(activity, "Code") + " " + AttributeText(activity, "Text"));
    }
    // The employee footer of the time records.
    if (!employee) return;
    if (expression == "Sollzeit") return HoldInteger(result, employee->GetSollZeitVonBis(start_, end_));
    // Worked time less target time, negative if the employee worked less: 10200 minutes against
    // 9600 give 600. ExtraTimeKind selects which services count, so that the figure matches the
    // lines the record prints.
    if (expression == "Mehrzeit")
        return HoldInteger(result, employee->GetArbeitsZeit(DayOf(start_), DayOf(end_), nullptr, ExtraTimeKind()) -
                                       employee->GetSollZeitVonBis(start_, end_));
    // This balance and the next take only the end of the period, not its start.
    if (expression == "UeberzeitSaldo") return HoldInteger(result, employee->GetUeberzeitSaldo(end_));
    if (expression == "FerienSaldo") return HoldInteger(result, employee->GetFerienSaldo(end_));
}

std::shared_ptr<TReportRun> TrepBearbArbZeitList::Generate() {
    TRunAdjustments adjustments;
    // Only the time records get this adjustment; the other lists number their pages straight
    // through.
    if (timeRecord_)
        adjustments.Pages = [](TPagedReport& pages) { RestartPageNumbers(pages, kEmployeeFooter, "sysPage"); };
    return GenerateAdjusted(theReport, caption_, adjustments);
}

// ------------------------------------------------------------ the members

TrepBearbArbZeitPhase::TrepBearbArbZeitPhase() : TrepBearbArbZeitPhase(false) {}

TrepBearbArbZeitPhase::TrepBearbArbZeitPhase(bool withTimes) : TrepBearbArbZeitList("Arbeitszeitkontrolle", false) {
    if (!withTimes) {
        Build({{"Datum:", "Datum", 0, 18, TLabelAlign::Left, false},
               {"Projekt:", "ProjektCode", 19, 22, TLabelAlign::Left, false},
               {"Phase:", "PhaseCode", 42, 18, TLabelAlign::Left, false},
               {"Text:", "TextVoll", 61, 80, TLabelAlign::Left, false},
               {"Aufwand:", "Minuten", 142, 18, TLabelAlign::Right, true},
               {"Verrechnet:", "Verrechnet", 162, 18, TLabelAlign::Center, false}});
        return;
    }
    // Must come before Build, which reads the page width. The columns reach 247 + 20 = 267,
    // against 180 in the upright lists.
    theReport.Page.Orientation = TPageOrientation::Landscape;
    Build({{"Datum:", "Datum", 0, 18, TLabelAlign::Left, false},
           {"Von:", "Von", 19, 12, TLabelAlign::Right, false},
           {"Bis:", "Bis", 32, 12, TLabelAlign::Right, false},
           {"Projekt:", "ProjektCode", 47, 24, TLabelAlign::Left, false},
           {"Phase:", "PhaseCode", 72, 20, TLabelAlign::Left, false},
           {"Text:", "TextVoll", 93, 130, TLabelAlign::Left, false},
           {"Aufwand:", "Minuten", 225, 20, TLabelAlign::Right, true},
           {"Verrechnet:", "Verrechnet", 247, 20, TLabelAlign::Center, false}});
}

TrepBearbArbZeitPhase::~TrepBearbArbZeitPhase() = default;

int TrepBearbArbZeitPhase::cmpLeistungenSortCompare(TProjektEintrag* a, TProjektEintrag* b) const {
    if (!a || !b) return 0;
    if (int c = TrepBearbArbZeitList::cmpLeistungenSortCompare(a, b)) return c;
    // Codes are compared character by character, not by locale. An entry without a project has an
    // empty code and comes first within its day.
    return Sign(AttributeText(a->GetProjekt(), "Code").compare(AttributeText(b->GetProjekt(), "Code")));
}

TrepBearbArbZeitPhaseMin::TrepBearbArbZeitPhaseMin() : TrepBearbArbZeitPhase(true) {}
TrepBearbArbZeitPhaseMin::~TrepBearbArbZeitPhaseMin() = default;

int TrepBearbArbZeitPhaseMin::cmpLeistungenSortCompare(TProjektEintrag* a, TProjektEintrag* b) const {
    if (!a || !b) return 0;
    // Starts from the employee's "Name" and not from the text the base class compares, so it does
    // not call the inherited order.
    if (int c = Sign(AttributeText(a->GetBearbeiter(), "Name").compare(AttributeText(b->GetBearbeiter(), "Name"))))
        return c;
    if (int c = CompareDates(a, b)) return c;
    const Variant x = AttributeValue(a, "MinutenIntVon"), y = AttributeValue(b, "MinutenIntVon");
    // A missing start time becomes -1 and so sorts before midnight, which is 0.
    const int64_t u = x.IsEmptyOrNull() ? -1 : x.AsInt64(), v = y.IsEmptyOrNull() ? -1 : y.AsInt64();
    return u < v ? -1 : u > v ? 1 : 0;
}

TrepBearbMonat::TrepBearbMonat() : TrepBearbArbZeitList("Arbeitszeitkontrolle", false) {
    Build({{"Datum:", "Datum", 0, 18, TLabelAlign::Left, false},
           {"Projekt:", "ProjektCode", 19, 22, TLabelAlign::Left, false},
           {"Tätigkeit:", "TaetigkeitCode", 42, 18, TLabelAlign::Left, false},
           {"Text:", "TextVoll", 61, 60, TLabelAlign::Left, false},
           {"Verrechnet:", "Verrechnet", 122, 18, TLabelAlign::Center, false},
           {"Aufwand:", "Minuten", 141, 18, TLabelAlign::Right, true},
           {"Honorar:", "Honorar", 160, 20, TLabelAlign::Right, true}});
}

TrepBearbMonat::~TrepBearbMonat() = default;

bool TrepBearbMonat::Ask(TDateTime& from, TDateTime& to) {
    // Cleared first so that the choice of an earlier run is not offered again;
    // theReportCreateReport applies the answer to the fee labels afterwards.
    showFee_ = false;
    return Prompts().AskPeriodFee("Periode", Translate("Datumsintervall"), from, to, showFee_);
}

int TrepBearbMonat::cmpLeistungenSortCompare(TProjektEintrag* a, TProjektEintrag* b) const {
    if (!a || !b) return 0;
    if (int c = TrepBearbArbZeitList::cmpLeistungenSortCompare(a, b)) return c;
    // Load appends the open services first, so without this step they would stay ahead of the
    // charged ones on the same day.
    return OpenAfterCharged(a, b);
}

TrepBearbArbzeitKavrin::TrepBearbArbzeitKavrin() : TrepBearbArbzeitKavrin(false) {}

TrepBearbArbzeitKavrin::TrepBearbArbzeitKavrin(bool definitive)
    : TrepBearbArbZeitList(definitive ? "Definitiver Zeitbeleg" : "Provisorischer Zeitbeleg", true, definitive) {
    std::vector<TColumn> columns;
    if (!definitive) columns.push_back({"Erf.", "Erf", 0, 10, TLabelAlign::Left, false});
    // Without the "Erf." column everything moves 11 to the left and the remark takes up the gap:
    // it spans 107 to 149 in the provisional record and 96 to 149 in the definitive one, so the
    // columns from 150 on stay put.
    const double x = definitive ? 0 : 11;
    columns.push_back({"Datum", "Datum", x, 17, TLabelAlign::Left, false});
    columns.push_back({"Auftrag", "Auftrag", x + 18, 40, TLabelAlign::Left, false});
    columns.push_back({"Leist.-Empf./Abs.-Art", "LeistEmpf", x + 59, 36, TLabelAlign::Left, false});
    columns.push_back({"Bemerkung", "Text", x + 96, 53 - x, TLabelAlign::Left, false});
    columns.push_back({"fix.", "Verrechnet", 150, 10, TLabelAlign::Center, false});
    // Must remain the last column, because Build aligns the target time and the balances of the
    // footer with it.
    columns.push_back({"Aufwand", "Minuten", 161, 19, TLabelAlign::Right, true});
    Build(columns);
}

TrepBearbArbzeitKavrin::~TrepBearbArbzeitKavrin() = default;

void TrepBearbArbzeitKavrin::DefaultPeriod(TDateTime& from, TDateTime& to) const {
    const DateParts today = DecodeDate(Today());
    // In January the previous month lies in the year before: on 15 January 2024 the proposal is 1
    // to 31 December 2023.
    const int year = today.Month == 1 ? today.Year - 1 : today.Year;
    const int month = today.Month == 1 ? 12 : today.Month - 1;
    from = FirstOfMonth(year, month);
    to = LastOfMonth(year, month);
}

int TrepBearbArbzeitKavrin::cmpLeistungenSortCompare(TProjektEintrag* a, TProjektEintrag* b) const {
    if (!a || !b) return 0;
    if (int c = TrepBearbArbZeitList::cmpLeistungenSortCompare(a, b)) return c;
    TProjekt* x = a->GetProjekt();
    TProjekt* y = b->GetProjekt();
    if (x && y)
        if (int c = Sign(CompareTextLocale(TextOf(x), TextOf(y)))) return c;
    return OpenAfterCharged(a, b);
}

TrepBearbArbZeitKavrinDef::TrepBearbArbZeitKavrinDef() : TrepBearbArbzeitKavrin(true) {}
TrepBearbArbZeitKavrinDef::~TrepBearbArbZeitKavrinDef() = default;

void TrepBearbArbZeitKavrinDef::Load(TProjektbearbeiter* employee, std::vector<TProjektEintrag*>& entries) {
    // Leaves out the open services altogether. As the sums run over the loaded entries, they too
    // cover charged services only.
    AppendFetched(employee->VerrechneteLeistungenMember(), TLeistung::StaticClass(), periodCondition_, entries);
}

TrepBearbSpesPhase::TrepBearbSpesPhase() : TrepBearbArbZeitList("Spesenkontrolle", false) {
    Build({{"Datum:", "Datum", 0, 18, TLabelAlign::Left, false},
           {"Projekt:", "ProjektCode", 19, 22, TLabelAlign::Left, false},
           {"Phase:", "PhaseCode", 42, 18, TLabelAlign::Left, false},
           {"Text:", "SpesenText", 61, 52, TLabelAlign::Left, false},
           {"Anzahl/Kosten:", "Anzahl", 114, 28, TLabelAlign::Right, true},
           {"Total:", "WertInt", 143, 18, TLabelAlign::Right, true},
           {"Verrechnet:", "Verrechnet", 162, 18, TLabelAlign::Center, false}});
}

TrepBearbSpesPhase::~TrepBearbSpesPhase() = default;

void TrepBearbSpesPhase::Load(TProjektbearbeiter* employee, std::vector<TProjektEintrag*>& entries) {
    // Replaces the inherited links rather than adding to them, so no services enter the expense
    // list; the period condition is the same.
    for (TKernMultiLink* link : {employee->OffeneSpesenMember(), employee->VerrechneteSpesenMember()})
        AppendFetched(link, TSpesen::StaticClass(), periodCondition_, entries);
}

int TrepBearbSpesPhase::cmpLeistungenSortCompare(TProjektEintrag* a, TProjektEintrag* b) const {
    if (!a || !b || a == b) return 0;
    int c = 0;
    // An exception leaving the comparison would break off the sort and with it the report. Caught
    // here, the entries fall back to the order by date.
    try {
        c = Sign(AttributeText(a->GetBearbeiter(), "Name").compare(AttributeText(b->GetBearbeiter(), "Name")));
    } catch (const Exception&) {
        c = 0;  // names that cannot be read count as equal
    }
    if (c) return c;
    if ((c = CompareDates(a, b))) return c;
    try {
        return Sign(AttributeText(a->GetProjekt(), "Code").compare(AttributeText(b->GetProjekt(), "Code")));
    } catch (const Exception&) {
        return 0;
    }
}

namespace {
// The constant exists for its initializer, which hands over the registrations while the program's
// static objects are set up. A new list must be added here under its own name to be found.
const bool registered = AddReportRegistration([] {
    RegisterOnce(ReportFormClassOf<TrepBearbArbZeitPhase>(), "REPBEARBARBZEITPHASE");
    RegisterOnce(ReportFormClassOf<TrepBearbArbZeitPhaseMin>(), "REPBEARBARBZEITPHASEMIN");
    RegisterOnce(ReportFormClassOf<TrepBearbMonat>(), "REPBEARBMONAT");
    RegisterOnce(ReportFormClassOf<TrepBearbArbzeitKavrin>(), "REPBEARBARBZEITKAVRIN");
    RegisterOnce(ReportFormClassOf<TrepBearbArbZeitKavrinDef>(), "REPBEARBARBZEITKAVRINDEF");
    RegisterOnce(ReportFormClassOf<TrepBearbSpesPhase>(), "REPBEARBSPESPHASE");
});
}  // namespace

}  // namespace kalmor
