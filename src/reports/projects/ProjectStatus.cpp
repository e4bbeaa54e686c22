/*
 * Builds a project status report with one page per project that has something to show. After the
 * user gives a period and a project type, one pass over the projects gathers services, expenses
 * and open advances into a shared data object, which also holds one summed recapitulation row per
 * phase. The layout is then assembled as nested bands whose lambdas query that object while
 * printing: recapitulation, advances, then details per direct phase with its services and
 * expenses. Collection has to be complete before the first band asks for data, because the lists
 * per project and phase are cut from the collected ones on first request and then cached. A static
 * initializer hands the registration function to the report registry.
 */
#include "reports/projects/ProjectStatus.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateCalc.h"
#include "platform/LocaleText.h"
#include "platform/NumberFormat.h"
#include "reports/engine/LayoutBlocks.h"
#include "reports/projects/ProjectRowParts.h"
#include "reports/service/ReportRegistry.h"
#include "reports/service/ReportRoots.h"
#include "reports/service/ReportService.h"

namespace kalmor {

namespace {

// Height of one text row. Detail bands use it as their height; total footers add 3 to make room
// for the rule at 0.5 and the sums at 1.
constexpr double kLine = 4.2;
// Display format for the columns that hold minutes instead of money: curr5 in the recapitulation
// and LeistMinuten in the service list.
constexpr const char* kMinutes = "hn";

TReportLabel Text(const std::string& name, const std::string& caption, double x, double y, double width,
                  bool bold = false, double size = 8, TLabelAlign align = TLabelAlign::Left) {
    return blocks::Text(name, caption, blocks::Place(x, y, width, kLine, size, bold, align));
}

// The label sits at y 0 of its band; callers that need another row set Style.Y afterwards.
TReportLabel Value(const std::string& name, const std::string& expression, double x, double width,
                   TLabelAlign align = TLabelAlign::Left, const std::string& format = "") {
    TReportLabel l = Text(name, "", x, 0, width, false, 8, align);
    l.Expression = expression;
    l.DisplayFormat = format;
    return l;
}

std::string Mark(bool on) { return on ? "x" : " "; }

// A null project and a project without a leader both give an empty name, so neither the sort nor
// the page head has to check for them.
std::string LeaderName(TProjekt* project) {
    TProjektbearbeiter* leader = project ? project->projektleiterObject() : nullptr;
    return leader ? leader->NameMember()->GetAsString() : std::string();
}

// A start of 0 and an end of 0, or one at or beyond OpenEndDate, count as open and leave their
// side blank. With no start the text is " - " followed by the end date.
std::string PeriodText(TDateTime from, TDateTime to) {
    const std::string start = from == 0 ? std::string() : DateToStr(from);
    const std::string end = to == 0 || to >= OpenEndDate() ? std::string() : DateToStr(to);
    return start + " - " + end;
}

}  // namespace

// Holds what the bands print. It owns the recapitulation rows, which AddRow creates, and deletes
// them at the end; the projects, services, expenses and advances are merely listed here and are
// not deleted.
class TProjektstandData {
public:
    // The lists are created from the parameter and not from system_, which is declared after them
    // and so has no value yet when they are initialized.
    explicit TProjektstandData(TKernSystem* system)
        : projects(TKernObjectList::CreateTypedList(system, TProjekt::StaticClass())),
          services(TKernObjectList::CreateTypedList(system, TLeistung::StaticClass())),
          expenses(TKernObjectList::CreateTypedList(system, TSpesen::StaticClass())),
          advances(TKernObjectList::CreateTypedList(system, TVorschuss::StaticClass())),
          system_(system) {}
    // The rows exist for this report alone, so they are deleted with it. Each one leaves its list
    // before Delete so that the list never points to a deleted object, and the loop counts down
    // because removal shrinks the list.
    ~TProjektstandData() {
        for (auto& [project, list] : rows_)
            for (int i = list->Count(); i-- > 0;)
                if (TKernObject* row = list->GetKernObject(i)) {
                    list->Remove(row);
                    row->Delete();
                }
    }
    // The destructor deletes the rows, so exactly one object may hold them. The report and the
    // layout's lambdas share that one object through a shared_ptr.
    TProjektstandData(const TProjektstandData&) = delete;
    TProjektstandData& operator=(const TProjektstandData&) = delete;

    // These lists mix the entries of the different projects; AddRow, EntriesOf and AdvancesOf
    // later pick out what belongs to one project or phase.
    std::unique_ptr<TKernObjectList> projects, services, expenses, advances;
    std::set<TKernObject*> charged;  // the charged services and expenses

    // Fills the rows of the project; false when it has nothing to show.
    bool FillProject(TProjekt* project, const std::string& period, const std::string& advancePeriod);

    TKernObjectList* RowsOf(TKernElement* project) { return Rows(project); }
    TKernObjectList* AdvancesOf(TKernElement* project);
    // The direct phases of the project by their order index, or the project
    // itself without phases.
    TKernObjectList* ElementsOf(TKernElement* project);
    // The services (expenses) of the project or phase.
    TKernObjectList* EntriesOf(TKernElement* element, bool ofServices);
    // Whether the element of a project gets a detail section.
    bool HasDetails(TKernObject* element);
    // The charged values of the list that holds the entry.
    TCheckedAmount ChargedOfListWith(TKernObject* entry, bool ofServices);

private:
    // The lookup inserts an empty slot for an unknown project and fills it at once, so callers get
    // a list, possibly empty, and never null. The list lives behind a unique_ptr, so the returned
    // pointer stays valid while other projects are added.
    TKernObjectList* Rows(TKernElement* project) {
        auto& list = rows_[project];
        if (!list) list.reset(TKernObjectList::CreateTypedList(system_, TReportDetail::StaticClass()));
        return list.get();
    }
    // lists_ keeps ownership and the caller gets a plain pointer. Growing the vector moves the
    // unique_ptrs but not the lists, so pointers handed out earlier, such as those in the caches,
    // remain valid.
    TKernObjectList* NewList(TClass objectClass) {
        lists_.emplace_back(TKernObjectList::CreateTypedList(system_, objectClass));
        return lists_.back().get();
    }
    void AddRow(TProjekt* project, TProjektPhase* phase);

    TKernSystem* system_;
    // Recapitulation rows by project. Unlike the cached lists below, the objects in these lists
    // are owned as well.
    std::map<TKernElement*, std::unique_ptr<TKernObjectList>> rows_;
    // Owner of the lists made by NewList; they live until the data object goes, since bands may
    // still be reading them.
    std::vector<std::unique_ptr<TKernObjectList>> lists_;
    // The key pairs the project or phase with the ofServices flag, so one element can have a list
    // of services and a separate one of expenses. The pointers are not owned here.
    std::map<std::pair<TKernElement*, bool>, TKernObjectList*> entries_;
    std::map<TKernElement*, TKernObjectList*> advancesOf_;
};

namespace {

// Fetches the linked objects that meet the condition, sorted by datum, and appends those not yet
// in the target list. An entry already there is skipped entirely: it neither enters the charged
// set nor sets the flag. The flag is never cleared, so the calls for open and charged entries can
// share one.
void FetchInto(TKernMultiLink* link, const std::string& condition, TKernObjectList& into, TClass objectClass,
               std::set<TKernObject*>* charged, bool& any) {
    std::unique_ptr<TKernObjectList> found(TKernObjectList::CreateTypedList(link->GetKernSystem(), objectClass));
    link->FetchBySQLCondition(found.get(), condition, "datum");
    for (int i = 0; i < found->Count(); ++i) {
        TKernObject* entry = found->GetKernObject(i);
        if (!entry || into.IndexOf(entry) >= 0) continue;
        into.AddKernObject(entry);
        if (charged) charged->insert(entry);
        any = true;
    }
}

}  // namespace

// Works in two stages: first the entries are fetched into the shared lists, then AddRow sums them
// up, so the order cannot be swapped. Call it once per project: the flags react only to newly
// added entries, so a second call would drop the rows and return false.
bool TProjektstandData::FillProject(TProjekt* project, const std::string& period, const std::string& advancePeriod) {
    bool anyService = false, anyExpense = false, anyAdvance = false;
    // Open entries pass no set, while charged ones are also recorded in charged. That set is the
    // sole mark that later tells the two apart, since both kinds end up in the same list.
    FetchInto(project->OffeneLeistungenMember(), period, *services, TLeistung::StaticClass(), nullptr, anyService);
    FetchInto(project->VerrechneteLeistungenMember(), period, *services, TLeistung::StaticClass(), &charged,
              anyService);
    FetchInto(project->OffeneSpesenMember(), period, *expenses, TSpesen::StaticClass(), nullptr, anyExpense);
    FetchInto(project->VerrechneteSpesenMember(), period, *expenses, TSpesen::StaticClass(), &charged, anyExpense);
    // Advances do not go through FetchInto because they have to pass an extra test on the open
    // amount and are never recorded as charged.
    std::unique_ptr<TKernObjectList> found(TKernObjectList::CreateTypedList(system_, TVorschuss::StaticClass()));
    project->VorschuesseMember()->FetchBySQLCondition(found.get(), advancePeriod, "datum");
    for (int i = 0; i < found->Count(); ++i) {
        auto* advance = dynamic_cast<TVorschuss*>(found->GetKernObject(i));
        if (!advance || advances->IndexOf(advance) >= 0) continue;
        // An advance that is used up, with an open amount of zero or less, is not listed and
        // cannot by itself bring a project into the report.
        if (advance->BetragOffenMember()->GetAsCurrency().Scaled <= 0) continue;
        advances->AddKernObject(advance);
        anyAdvance = true;
    }
    TKernObjectList* rows = Rows(project);
    // Rows from an earlier call are deleted first, before the early return, so a project without
    // entries is left with an empty row list.
    for (int i = rows->Count(); i-- > 0;)
        if (TKernObject* row = rows->GetKernObject(i)) {
            rows->Remove(row);
            row->Delete();
        }
    if (!anyService && !anyExpense && !anyAdvance) return false;
    std::vector<TProjektPhase*> phases;
    // The recapitulation takes its phases from AllePhasenMember, whereas ElementsOf takes those
    // for the detail sections from PhasenMember. The two sets need not be the same.
    TKernObjectList* all = project->AllePhasenMember();
    for (int i = 0; i < all->Count(); ++i)
        if (auto* phase = dynamic_cast<TProjektPhase*>(all->GetKernObject(i))) phases.push_back(phase);
    // The stable sort keeps phases with equal order index in the sequence of the link. Indexes 2,
    // 1, 2 come out as second, first, third.
    std::stable_sort(phases.begin(), phases.end(), [](TProjektPhase* a, TProjektPhase* b) {
        return a->orderIdxMember()->GetAsInteger() < b->orderIdxMember()->GetAsInteger();
    });
    // A project without phases gets one row of its own, marked by the null phase.
    if (phases.empty()) AddRow(project, nullptr);
    for (TProjektPhase* phase : phases) AddRow(project, phase);
    return true;
}

// Sums the collected entries of one phase, or of the whole project when phase is null, into a
// general purpose detail object. The layout addresses its fields by name: string2 to string7 hold
// the phase texts and flags, curr5 the minutes, curr1 open fees, curr4 charged fees, curr2
// expenses, curr3 the total. Changing a field here means changing the bndRekap band too.
void TProjektstandData::AddRow(TProjekt* project, TProjektPhase* phase) {
    auto* row = TKernObject::CreateOfClass<TReportDetail>(system_);
    // Until the row joins the project's list nothing else refers to it, so an exception while
    // filling it has to delete it here.
    try {
        row->string1Member()->SetAsString(project->CodeMember()->GetAsString());
        row->obj1Member()->SetKernObject(project);
        // Without a phase these fields are not set, and the row carries amounts only.
        if (phase) {
            row->obj2Member()->SetKernObject(phase);
            row->string2Member()->SetAsString(phase->CodeMember()->GetAsString());
            row->string3Member()->SetAsString(phase->BeschreibungMember()->GetAsString());
            row->string4Member()->SetAsString(Mark(phase->AktivMember()->GetAsBoolean()));
            row->string5Member()->SetAsString(Mark(phase->PauschalMember()->GetAsBoolean()));
            row->string6Member()->SetAsString(Mark(phase->AbgeschlossenMember()->GetAsBoolean()));
            row->string7Member()->SetAsString(Mark(phase->verrechenbarMember()->GetAsBoolean()));
        }
        // Entries of the phase, or of the project without phases.
        auto belongs = [&](TProjektEintrag* entry) {
            return phase ? entry->GetPhase() == phase : entry->GetProjekt() == project;
        };
        // The checked sums carry a Withheld flag next to the value, which travels with them into
        // the row through SetChecked.
        TCheckedCount minutes;
        TCheckedAmount open, chargedValue, expenseValue;
        int count = 0;
        for (int i = 0; i < services->Count(); ++i) {
            auto* service = dynamic_cast<TLeistung*>(services->GetKernObject(i));
            if (!service || !belongs(service)) continue;
            minutes.Add(ReadCount(service, "MinutenInt"));
            // A service goes either into the charged or into the open sum, never both, so the
            // total below counts it once. Services of 100 open and 50 charged with expenses of 20
            // give curr1 100, curr4 50, curr2 20 and curr3 170.
            const TCheckedAmount value = ReadAmount(service, "WertExt");
            if (charged.count(service)) chargedValue.Add(value);
            else open.Add(value);
            ++count;
        }
        for (int i = 0; i < expenses->Count(); ++i) {
            auto* expense = dynamic_cast<TSpesen*>(expenses->GetKernObject(i));
            if (!expense || !belongs(expense)) continue;
            // Expenses are not split here: charged and open ones both go into curr2. The
            // difference shows only in the detail section.
            expenseValue.Add(ReadAmount(expense, "WertExt"));
            ++count;
        }
        // Minutes travel in a currency field so that the band can treat them like the amounts. The
        // field is scaled by 10000, so 90 minutes are stored as 900000 and read back as 90.
        SetChecked(row->curr5Member(), TCheckedAmount(Currency::FromScaled(minutes.Value * 10000), minutes.Withheld));
        SetChecked(row->curr1Member(), open);
        SetChecked(row->curr4Member(), chargedValue);
        SetChecked(row->curr2Member(), expenseValue);
        SetChecked(row->curr3Member(), open + expenseValue + chargedValue);
        // The number of entries decides in HasDetails whether the phase gets a section. A count is
        // used and not a sum, so entries worth 0 still show. The multiplication runs in 64 bits,
        // as a 32 bit int would overflow from 214749 entries on.
        row->curr13Member()->SetAsCurrency(Currency::FromScaled(int64_t{count} * 10000));
    } catch (...) {
        row->Delete();
        throw;
    }
    // From here on the row belongs to the project's list, and the destructor or the next
    // FillProject deletes it.
    Rows(project)->AddKernObject(row);
}

// Cut from the collected advances on the first request and cached, so advances added later for
// this project would not appear. The reference into the map stays valid because NewList does not
// touch advancesOf_. An empty result is cached too, since the pointer is set either way.
TKernObjectList* TProjektstandData::AdvancesOf(TKernElement* project) {
    auto& list = advancesOf_[project];
    if (list) return list;
    list = NewList(TVorschuss::StaticClass());
    for (int i = 0; i < advances->Count(); ++i)
        if (auto* advance = dynamic_cast<TVorschuss*>(advances->GetKernObject(i)))
            if (advance->ProjektObject() == project) list->AddKernObject(advance);
    return list;
}

// Builds a new list on each call, kept in lists_ until the data goes. It is typed by TUserEintrag
// because it holds either phases or the project itself; an element that is not a project gives an
// empty list.
TKernObjectList* TProjektstandData::ElementsOf(TKernElement* element) {
    TKernObjectList* list = NewList(TUserEintrag::StaticClass());
    auto* project = dynamic_cast<TProjekt*>(element);
    if (!project) return list;
    std::vector<TProjektPhase*> phases;
    TKernMultiLink* direct = project->PhasenMember();
    for (int i = 0; i < direct->Count(); ++i)
        if (auto* phase = dynamic_cast<TProjektPhase*>(direct->GetKernObject(i))) phases.push_back(phase);
    std::stable_sort(phases.begin(), phases.end(), [](TProjektPhase* a, TProjektPhase* b) {
        return a->orderIdxMember()->GetAsInteger() < b->orderIdxMember()->GetAsInteger();
    });
    if (phases.empty()) list->AddKernObject(project);
    for (TProjektPhase* phase : phases) list->AddKernObject(phase);
    return list;
}

// A phase selects entries by GetPhase, anything else by GetProjekt, the same test as in AddRow, so
// the detail lists match the row sums. The cached lists are also what ChargedOfListWith searches.
TKernObjectList* TProjektstandData::EntriesOf(TKernElement* element, bool ofServices) {
    auto& list = entries_[{element, ofServices}];
    if (list) return list;
    list = NewList(ofServices ? TLeistung::StaticClass() : TSpesen::StaticClass());
    auto* phase = dynamic_cast<TProjektPhase*>(element);
    TKernObjectList* from = ofServices ? services.get() : expenses.get();
    for (int i = 0; i < from->Count(); ++i) {
        auto* entry = dynamic_cast<TProjektEintrag*>(from->GetKernObject(i));
        if (!entry) continue;
        if (phase ? entry->GetPhase() == phase : entry->GetProjekt() == element) list->AddKernObject(entry);
    }
    return list;
}

// Reads the entry count that AddRow left in the phase's row, found by comparing phase codes; a
// count of 0 suppresses the section. A project passes without a test, because it stands here only
// when it has no phases, and so does a phase for which no row is found.
bool TProjektstandData::HasDetails(TKernObject* element) {
    auto* phase = dynamic_cast<TProjektPhase*>(element);
    if (!phase) return true;
    TKernObjectList* rows = Rows(phase->GetProjekt());
    for (int i = 0; i < rows->Count(); ++i)
        if (auto* row = dynamic_cast<TReportDetail*>(rows->GetKernObject(i)))
            if (row->string2Member()->GetAsString() == phase->CodeMember()->GetAsString())
                return row->curr13Member()->GetAsCurrency().Scaled != 0;
    return true;
}

// The footer has an entry at hand but not its list, so the cached lists of that kind are searched
// for the one containing it. EntriesOf must therefore have built the list before; otherwise the
// result is an empty amount. In a list of 100 charged, 40 open and 60 charged the sum is 160.
TCheckedAmount TProjektstandData::ChargedOfListWith(TKernObject* entry, bool ofServices) {
    for (const auto& [key, list] : entries_) {
        if (key.second != ofServices || !list || list->IndexOf(entry) < 0) continue;
        TCheckedAmount sum;
        for (int i = 0; i < list->Count(); ++i) {
            auto* e = dynamic_cast<TProjektEintrag*>(list->GetKernObject(i));
            if (e && charged.count(e)) sum.Add(ReadAmount(e, "WertExt"));
        }
        return sum;
    }
    return {};
}

// Returns the data as a shared_ptr because both the report object and the lambdas of the layout
// hold on to it.
std::shared_ptr<TProjektstandData> CollectProjektstand(TKernObject* root, TDateTime from, TDateTime to,
                                                       const std::string& projectType) {
    auto data = std::make_shared<TProjektstandData>(root->GetKernSystem());
    const std::string period = SqlHelper().BetweenDates("datum", from, to);
    // Advances are taken from date 0 on and not from the start of the period, since an older one
    // may still be open. For a period in March, an open advance from January is listed while a
    // service from January is not.
    const std::string advancePeriod = SqlHelper().BetweenDates("datum", 0, to);
    for (TProjekt* project : projectrows::ProjectsOf(root)) {
        // The chosen type picks among the projects of a container; a single
        // project is listed whatever its type.
        if (project != root && !IsOfProjectType(project, projectType)) continue;
        // Projects with no entries are left out here and so get no page, as this list is the root
        // of the project band.
        if (data->FillProject(project, period, advancePeriod)) data->projects->AddKernObject(project);
    }
    return data;
}

namespace {

// Renders the text of a member of the band's object by a function.
template <typename T>
TReportLabel Rendered(const std::string& name, double x, double width, std::string (*text)(T*),
                      TLabelAlign align = TLabelAlign::Left) {
    // The renderer works on the band's object itself, hence the expression "self".
    TReportLabel l = Value(name, "self", x, width, align);
    // Captures a plain function pointer by value, so nothing can dangle once the layout is built.
    // An object of another type prints as empty text.
    l.Renderer = [text](TKernElement* element, int32_t, const std::string&) {
        T* object = dynamic_cast<T*>(element);
        return object ? text(object) : std::string();
    };
    return l;
}

std::string EmployeeOf(TProjektEintrag* entry) {
    TProjektbearbeiter* employee = entry->GetBearbeiter();
    return employee ? employee->NameMember()->GetAsString() : std::string();
}

std::string ExpenseText(TSpesen* expense) { return expense->TextMember()->GetAsString(); }

// ElementsOf delivers phases or a project, so both are handled: a phase shows code and
// description, as in "10 - Planung", a project its code alone.
std::string DetailsTitle(TKernObject* element) {
    if (auto* phase = dynamic_cast<TProjektPhase*>(element))
        return phase->CodeMember()->GetAsString() + " - " + phase->BeschreibungMember()->GetAsString();
    if (auto* project = dynamic_cast<TProjekt*>(element)) return project->CodeMember()->GetAsString();
    return {};
}

std::string YesNo(bool on) { return Translate(on ? "Ja" : "Nein"); }

}  // namespace

// Each lambda that reads the data holds its own shared_ptr copy, so the layout can outlive the
// report that built it. No lambda stored in the layout may capture a local by reference, since
// they run only after this function has returned.
std::unique_ptr<TReportLayout> ProjektstandLayout(std::shared_ptr<TProjektstandData> data, TDateTime from,
                                                  TDateTime to) {
    auto layout = std::make_unique<TReportLayout>();
    layout->Name = "REPPROJEKTSTAND";
    // Usable width between the margins. Rules and the page footer follow it, but the table columns
    // are fixed and end at 180, for example totalX 166 plus amountW 14, so a narrower page would
    // need new positions.
    const double width = layout->Page.PageWidth() - layout->Page.Left - layout->Page.Right;
    const std::string company = GetPropertyAsString("Firma");

    layout->Title = MakeBand("Titel", TBandKind::Title, 14);
    if (!company.empty()) layout->Title->Add(Text("Firma", company, 0, 0, width, false, 9));
    TReportLabel title = Text("Titel", "Projektstand", 0, 5, width, true, 13, TLabelAlign::Center);
    title.Style.Height = 7;
    layout->Title->Add(title);

    // A page per project, its head in the group's header.
    TReportBand& projects = layout->AddDetail("detailBand", "");
    // The element passed in is ignored: the top band runs over the collected projects whatever
    // object the report was started on.
    projects.Root = [data](TKernElement*) -> TKernElement* { return data->projects.get(); };
    // Sorts by leader name under the locale's rules, so one leader's projects follow each other.
    // The static casts rely on CollectProjektstand adding nothing but TProjekt objects to this
    // list.
    projects.Before = [](TKernObject* a, TKernObject* b) {
        return CompareTextLocale(LeaderName(static_cast<TProjekt*>(a)) + " ",
                                 LeaderName(static_cast<TProjekt*>(b)) + " ") < 0;
    };
    // The band itself prints nothing; its content comes from the group header and the sub-details.
    projects.Height = 0;
    TReportGroup& perProject = projects.Groups.emplace_back();
    perProject.Name = "Projektkopf";
    // Grouping by the object and not by a field keeps two projects apart even if their visible
    // values are equal.
    perProject.Expression = "self";
    perProject.NewPage = true;
    // The height has to cover the lowest item, the rule under the recapitulation captions at 41.5
    // + 4.2 + 0.3 = 46.
    perProject.Header = MakeBand("Projektkopf", TBandKind::GroupHeader, 47);
    TReportBand& head = *perProject.Header;
    head.Add(Text("ProjektleiterCaption", "Projektleiter:", 0, 1, 25, true, 9));
    // The template argument is spelled out because a lambda converts to the expected function
    // pointer only when T is already known. Add returns the stored label, so the position can be
    // set on it directly.
    head.Add(Rendered<TProjekt>("Projektleiter", 25, 80, [](TProjekt* p) { return LeaderName(p); })).Style.Y = 1;
    head.Add(Text("PeriodeCaption", "Periode: ", 110, 1, 16, true, 9));
    head.Add(Text("Periode", PeriodText(from, to), 126, 1, width - 126, false, 9));
    head.Add(Text("ProjektCaption", "Projekt:", 0, 6, 25, true, 9));
    head.Add(Value("Projekt", "code", 25, 30)).Style.Y = 6;
    head.Add(Value("Beschrieb", "beschrieb", 57, width - 57)).Style.Y = 6;
    head.Add(Value("Betreffend", "betreffend", 57, width - 57)).Style.Y = 10.5;
    head.Add(Text("BearbeitungCaption", "Bearbeitung:", 0, 16, 25, true, 9));
    const char* instructions[] = {"nicht fakturieren",       "Rechnung stellen",     "übertragen auf Phase",
                                  "übertragen auf Projekt",  "Projekt inaktiv stellen", "Phase inaktiv stellen",
                                  "Korrektur bearbeiten",    "",                     ""};
    // Numbered options in a grid of three columns and three rows: index 4 lands at x 25 + 52 = 77
    // and y 16 + 6 = 22. Each has its number, a short line and its text; an empty text becomes a
    // blank line. The bound must match the size of the array.
    for (int i = 0; i < 9; ++i) {
        const double x = 25 + (i % 3) * 52, y = 16 + (i / 3) * 6;
        head.Add(Text("Anweisung" + std::to_string(i + 1) + "Nr", std::to_string(i + 1), x, y, 4, false, 8,
                      TLabelAlign::Right));
        head.Add(blocks::Rule(x + 5, y + 3.8, 5));
        const std::string what = instructions[i];
        if (what.empty()) head.Add(blocks::Rule(x + 12, y + 3.8, 38));
        else head.Add(Text("Anweisung" + std::to_string(i + 1), what, x + 12, y, 40));
    }
    head.Add(blocks::Rule(0, 35, width));
    // The recapitulation's heads in the project's header.
    constexpr double phaseX = 0, descX = 17, flagX = 46, flagW = 11.5, minX = 93, openX = 111, chargedX = 129,
                     spesX = 147, totalX = 166, amountW = 14;
    head.Add(Text("RekapCaption", "Rekapitulation:", 0, 36.5, 40, true, 9));
    const double capY = 41.5;
    head.Add(Text("PhaseCaption", "Phase:", phaseX, capY, descX - phaseX - 1, true, 7));
    head.Add(Text("BeschreibungCaption", "Beschreibung:", descX, capY, flagX - descX - 1, true, 7));
    const char* flags[] = {"aktiv", "pauschal", "abgeschl.", "verrech."};
    // The four flag columns fill the gap before the amounts: the last starts at 46 + 3 * 11.5 =
    // 80.5 and ends at 92, just short of minX at 93.
    for (int i = 0; i < 4; ++i)
        head.Add(Text(std::string("FlagCaption") + flags[i], flags[i], flagX + i * flagW, capY, flagW, true, 6.5,
                      TLabelAlign::Center));
    // The name serves three purposes: as the field of the row to read, as the name of the label,
    // and as the target that the footer sum refers to.
    const struct {
        const char* name;
        const char* caption;
        double x;
    } amounts[] = {{"curr5", "Std. erfasst:", minX}, {"curr1", "Honorar offen:", openX},
                   {"curr4", "verrechnet:", chargedX}, {"curr2", "Spesen:", spesX}, {"curr3", "Total:", totalX}};
    // The captions start 4 further left and are 4 wider than their column, which gives longer
    // words room while the right edge stays aligned: for curr5, 89 + 18 equals 93 + 14.
    for (const auto& a : amounts)
        head.Add(Text(std::string(a.name) + "Caption", a.caption, a.x - 4, capY, amountW + 4, true, 6.5,
                      TLabelAlign::Right));
    head.Add(blocks::Rule(0, capY + kLine + 0.3, width));

    auto rekap = std::make_unique<TReportBand>();
    rekap->Name = "bndRekap";
    rekap->Kind = TBandKind::Detail;
    rekap->Height = kLine;
    // Called with the project of the parent band and answered with the rows that FillProject
    // prepared, so printing sums nothing anew.
    rekap->Root = [data](TKernElement* project) -> TKernElement* { return data->RowsOf(project); };
    rekap->Add(Value("Phase", "string2", phaseX, descX - phaseX - 1));
    rekap->Add(Value("Beschreibung", "string3", descX, flagX - descX - 1));
    // Must stay in the same order as the flags array, which supplies the captions, and as the
    // fields set in AddRow.
    const char* flagFields[] = {"string4", "string5", "string6", "string7"};
    for (int i = 0; i < 4; ++i)
        rekap->Add(Value(std::string("Flag") + flags[i], flagFields[i], flagX + i * flagW, flagW, TLabelAlign::Center));
    for (const auto& a : amounts)
        rekap->Add(Value(a.name, a.name, a.x, amountW, TLabelAlign::Right,
                         std::string(a.name) == "curr5" ? kMinutes : blocks::kTwoDigitsFormat));
    rekap->Footer = MakeBand("bndRekapTotal", TBandKind::Footer, kLine + 3);
    rekap->Footer->Add(blocks::Rule(0, 0.5, width));
    rekap->Footer->Add(Text("RekapTotalCaption", "Total:", descX, 1, 30, true));
    // Each footer label sums the label named in SumOf and resets after printing, so one project's
    // totals do not run into the next.
    for (const auto& a : amounts) {
        TReportLabel sum = Text(std::string("Summe") + a.name, "", a.x, 1, amountW, true, 8, TLabelAlign::Right);
        sum.SumOf = a.name;
        sum.ResetAfterPrint = true;
        sum.DisplayFormat = std::string(a.name) == "curr5" ? kMinutes : blocks::kTwoDigitsFormat;
        rekap->Footer->Add(sum);
    }
    projects.SubDetails.push_back(std::move(rekap));

    // The open advances.
    auto advances = std::make_unique<TReportBand>();
    advances->Name = "bndVorsch";
    advances->Kind = TBandKind::Detail;
    advances->Height = kLine;
    // Comes from the cache in the data object, so asking again for the same project costs no
    // second scan.
    advances->Root = [data](TKernElement* project) -> TKernElement* { return data->AdvancesOf(project); };
    constexpr double aDateX = 0, aTextX = 20, aAmountX = 130, aOpenX = 162, aAmountW = 18;
    advances->Header = MakeBand("bndVorschHeader", TBandKind::Header, 12);
    advances->Header->KeepTogether = true;
    TReportLabel advHead = Value("VorschCaption", "code", 0, width, TLabelAlign::Left);
    advHead.Style.Y = 2;
    advHead.Style.Bold = true;
    advHead.Style.Size = 9;
    // Here the element is taken as an advance, so the heading reaches the project code through
    // ProjektObject. Without an advance or project the text ends after the colon.
    advHead.Renderer = [](TKernElement* element, int32_t, const std::string&) {
        auto* advance = dynamic_cast<TVorschuss*>(element);
        TProjekt* project = advance ? advance->ProjektObject() : nullptr;
        return std::string("Vorschüsse des Projekts: ") + (project ? project->CodeMember()->GetAsString() : "");
    };
    advances->Header->Add(advHead);
    advances->Header->Add(Text("VDatumCaption", "Datum:", aDateX, 7, 18, true, 7));
    advances->Header->Add(Text("VBezeichnungCaption", "Bezeichnung:", aTextX, 7, 60, true, 7));
    advances->Header->Add(Text("VBetragCaption", "Betrag:", aAmountX, 7, aAmountW, true, 7, TLabelAlign::Right));
    advances->Header->Add(Text("VOffenCaption", "noch offen:", aOpenX, 7, aAmountW, true, 7, TLabelAlign::Right));
    advances->Header->Add(blocks::Rule(0, 11.5, width));
    advances->Add(Value("VDatum", "datum", aDateX, 19));
    advances->Add(Value("VBezeichnung", "bezeichnung", aTextX, aAmountX - aTextX - 2));
    advances->Add(Value("VBetrag", "betrag", aAmountX, aAmountW, TLabelAlign::Right, blocks::kTwoDigitsFormat));
    advances->Add(Value("VOffen", "betragOffen", aOpenX, aAmountW, TLabelAlign::Right, blocks::kTwoDigitsFormat));
    advances->Footer = MakeBand("bndVorschTotal", TBandKind::Footer, kLine + 3);
    advances->Footer->Add(blocks::Rule(0, 0.5, width));
    advances->Footer->Add(Text("VTotalCaption", "Total:", aTextX, 1, 30, true));
    // The strings are the names of the two amount labels above; renaming a label there breaks its
    // sum here.
    for (const char* name : {"VBetrag", "VOffen"}) {
        TReportLabel sum = Text(std::string("Summe") + name, "", std::string(name) == "VBetrag" ? aAmountX : aOpenX, 1,
                                aAmountW, true, 8, TLabelAlign::Right);
        sum.SumOf = name;
        sum.ResetAfterPrint = true;
        sum.DisplayFormat = blocks::kTwoDigitsFormat;
        advances->Footer->Add(sum);
    }
    projects.SubDetails.push_back(std::move(advances));

    // Details per direct phase (or for the project without phases).
    auto phases = std::make_unique<TReportBand>();
    phases->Name = "bndPhasen";
    phases->Kind = TBandKind::Detail;
    phases->Height = 11;
    phases->KeepTogether = true;
    phases->Root = [data](TKernElement* project) -> TKernElement* { return data->ElementsOf(project); };
    // Drops phases without services or expenses, judged by the count in the recapitulation row, so
    // that no empty section appears.
    phases->Filter = [data](TKernObject* element) { return data->HasDetails(element); };
    phases->Add(blocks::Rule(0, 1.5, width));
    phases->Add(Text("DetailsCaption", "Details zu:", 0, 2.5, 22, true, 9));
    TReportLabel detailsTitle = Value("Details", "self", 22, 90);
    detailsTitle.Style.Y = 2.5;
    detailsTitle.Style.Bold = true;
    detailsTitle.Style.Size = 9;
    detailsTitle.Renderer = [](TKernElement* element, int32_t, const std::string&) {
        return DetailsTitle(dynamic_cast<TKernObject*>(element));
    };
    phases->Add(detailsTitle);
    // The element may be a phase or a project without phases. Only the first mark looks at the
    // project as well; the other three exist for phases alone and show "Nein" for a project.
    const struct {
        const char* name;
        const char* caption;
        bool (*on)(TKernObject*);
    } marks[] = {
        {"Aktiv", "aktiv :",
         [](TKernObject* e) {
             if (auto* p = dynamic_cast<TProjektPhase*>(e)) return p->AktivMember()->GetAsBoolean();
             auto* project = dynamic_cast<TProjekt*>(e);
             return project && project->AktivMember()->GetAsBoolean();
         }},
        {"Pauschal", "pauschal :",
         [](TKernObject* e) {
             auto* p = dynamic_cast<TProjektPhase*>(e);
             return p && p->PauschalMember()->GetAsBoolean();
         }},
        {"Abgeschlossen", "abgeschlossen :",
         [](TKernObject* e) {
             auto* p = dynamic_cast<TProjektPhase*>(e);
             return p && p->AbgeschlossenMember()->GetAsBoolean();
         }},
        {"Verrechenbar", "verrechenbar :",
         [](TKernObject* e) {
             auto* p = dynamic_cast<TProjektPhase*>(e);
             return p && p->verrechenbarMember()->GetAsBoolean();
         }},
    };
    // Four pairs of caption and value, 40 apart; the last value starts at 22 + 120 + 25 = 167 and
    // ends at 179.
    for (int i = 0; i < 4; ++i) {
        const double x = 22 + i * 40;
        phases->Add(Text(std::string(marks[i].name) + "Caption", marks[i].caption, x, 6.5, 24, false, 8,
                         TLabelAlign::Right));
        TReportLabel mark = Value(marks[i].name, "self", x + 25, 12);
        mark.Style.Y = 6.5;
        // Copied out of the local array because the renderer runs after that array is gone.
        auto on = marks[i].on;
        mark.Renderer = [on](TKernElement* element, int32_t, const std::string&) {
            return YesNo(on(dynamic_cast<TKernObject*>(element)));
        };
        phases->Add(mark);
    }

    // The charged value of a service or expense, 0.00 for an open one.
    auto charged = [data](const std::string& name, double x, double w) {
        TReportLabel c = Value(name, "wertExt", x, w, TLabelAlign::Right);
        c.Renderer = [data](TKernElement* element, int32_t, const std::string&) {
            // Read as the label would read it: nothing when he may not.
            auto* entry = dynamic_cast<TProjektEintrag*>(element);
            // The value is read only for entries in the charged set. An open entry therefore
            // prints 0.00 even where its own value may not be read.
            const TCheckedAmount value =
                entry && data->charged.count(entry) ? ReadAmount(entry, "WertExt") : TCheckedAmount();
            return value.Withheld ? std::string() : FormatFloat(blocks::kTwoDigitsFormat, value.Value);
        };
        return c;
    };
    // The services and the expenses of the element.
    for (const bool ofServices : {true, false}) {
        // Both bands come from the same code; the prefix in n keeps their label names distinct,
        // which the sums need because they refer to labels by name.
        auto band = std::make_unique<TReportBand>();
        const std::string n = ofServices ? "Leist" : "Spes";
        band->Name = "bnd" + n;
        band->Kind = TBandKind::Detail;
        band->Height = kLine;
        // Called with the phase or project of the section, and so fills the cache on which the
        // charged total in the footer depends.
        band->Root = [data, ofServices](TKernElement* element) -> TKernElement* {
            return data->EntriesOf(element, ofServices);
        };
        band->Header = MakeBand("bnd" + n + "Header", TBandKind::Header, 14);
        band->Header->KeepTogether = true;
        TReportBand& h = *band->Header;
        h.Add(Text(n + "Caption", ofServices ? "Leistungen:" : "Spesen:", 0, 1, 40, true, 9));
        constexpr double dX = 0, eX = 19, tX = 50, xX = 67;
        const double capY1 = 5.5, capY2 = 9;
        h.Add(Text(n + "DatumCaption", "Datum:", dX, capY1, 18, true, 7));
        h.Add(Text(n + "BearbeiterCaption", "Bearbeiter:", eX, capY1, 30, true, 7));
        h.Add(Text(n + "TypCaption", ofServices ? "Tätigkeit:" : "Code:", tX, capY1, 16, true, 7));
        h.Add(Text(n + "TextCaption", "Text:", xX, capY1, 50, true, 7));
        band->Add(Value(n + "Datum", "datum", dX, 18));
        band->Add(Rendered<TProjektEintrag>(n + "Bearbeiter", eX, 30, EmployeeOf));
        band->Add(Value(n + "Typ", "typ.code", tX, 16));
        const std::string chargedName = n + "Verrechnet";
        if (ofServices) {
            // The captions above the minutes start 3 further left than the column, and 120 + 16
            // ends at 136 just as 123 + 13 does. The footer repeats these positions as plain
            // numbers.
            constexpr double mX = 123, rX = 137, vX = 151, cX = 166;
            h.Add(Text("AufwandCaption", "Aufwand:", mX - 3, capY1, 16, true, 7, TLabelAlign::Right));
            h.Add(Text("AufwandCaption2", "erfasst:", mX - 3, capY2, 16, true, 7, TLabelAlign::Right));
            h.Add(Text("AnsatzCaption", "Ansatz:", rX, capY1, 13, true, 7, TLabelAlign::Right));
            h.Add(Text("HonorarCaption", "Honorar:", vX, capY1, 14, true, 7, TLabelAlign::Right));
            h.Add(Text("HonorarCaption2", "erfasst:", vX, capY2, 14, true, 7, TLabelAlign::Right));
            h.Add(Text("LeistVerrechnetCaption", "verrechnet:", cX, capY1, 14, true, 7, TLabelAlign::Right));
            band->Add(Value("LeistText", "textVoll", xX, mX - xX - 1));
            band->Add(Value("LeistMinuten", "minutenInt", mX, 13, TLabelAlign::Right, kMinutes));
            band->Add(Value("LeistAnsatz", "ansatzExt", rX, 13, TLabelAlign::Right, blocks::kTwoDigitsFormat));
            band->Add(Value("LeistWert", "wertExt", vX, 14, TLabelAlign::Right, blocks::kTwoDigitsFormat));
            band->Add(charged(chargedName, cX, 14));
        } else {
            // The expense columns are set apart from those of the services because there are fewer
            // and wider ones; the footer repeats their positions as well.
            constexpr double nX = 133, vX = 149, cX = 165;
            h.Add(Text("AnzahlCaption", "Anzahl/Kosten:", nX - 5, capY1, 20, true, 7, TLabelAlign::Right));
            h.Add(Text("BetragCaption", "Betrag:", vX, capY1, 15, true, 7, TLabelAlign::Right));
            h.Add(Text("SpesVerrechnetCaption", "verrechnet:", cX, capY1, 15, true, 7, TLabelAlign::Right));
            band->Add(Rendered<TSpesen>("SpesText", xX, nX - xX - 1, ExpenseText));
            band->Add(Value("SpesAnzahl", "anzahl", nX, 15, TLabelAlign::Right, blocks::kTwoDigitsFormat));
            band->Add(Value("SpesWert", "wertExt", vX, 15, TLabelAlign::Right, blocks::kTwoDigitsFormat));
            band->Add(charged(chargedName, cX, 15));
        }
        h.Add(blocks::Rule(0, 13.5, width));
        band->Footer = MakeBand("bnd" + n + "Total", TBandKind::Footer, kLine + 3);
        TReportBand& f = *band->Footer;
        f.Add(blocks::Rule(0, 0.5, width));
        f.Add(Text(n + "TotalCaption", "Total:", xX, 1, 30, true));
        // Positions and widths repeat the column constants of the two branches above, which are
        // out of scope here: 123 is mX, 151 and 149 are the two vX. Moving a column means changing
        // both places.
        const std::vector<std::pair<std::string, std::pair<double, double>>> sums =
            ofServices ? std::vector<std::pair<std::string, std::pair<double, double>>>{{"LeistMinuten", {123, 13}},
                                                                                         {"LeistWert", {151, 14}}}
                       : std::vector<std::pair<std::string, std::pair<double, double>>>{{"SpesWert", {149, 15}}};
        for (const auto& [name, at] : sums) {
            TReportLabel sum = Text("Summe" + name, "", at.first, 1, at.second, true, 8, TLabelAlign::Right);
            sum.SumOf = name;
            sum.ResetAfterPrint = true;
            sum.DisplayFormat = name == "LeistMinuten" ? kMinutes : blocks::kTwoDigitsFormat;
            f.Add(sum);
        }
        // An ordinary sum will not do for this column: wertExt is filled for open entries too, so
        // the renderer asks for the charged part of the list. The positions 166 and 165 repeat cX
        // of each branch.
        TReportLabel chargedSum = Value("Summe" + chargedName, "wertExt", ofServices ? 166 : 165, ofServices ? 14 : 15,
                                        TLabelAlign::Right);
        chargedSum.Style.Y = 1;
        chargedSum.Style.Bold = true;
        chargedSum.Renderer = [data, ofServices](TKernElement* element, int32_t, const std::string&) {
            auto* entry = dynamic_cast<TKernObject*>(element);
            const TCheckedAmount sum = entry ? data->ChargedOfListWith(entry, ofServices) : TCheckedAmount();
            // A sum over a value he may not read prints as a report sum does.
            return sum.Withheld ? std::string("#") : FormatFloat(blocks::kTwoDigitsFormat, sum.Value);
        };
        f.Add(chargedSum);
        phases->SubDetails.push_back(std::move(band));
    }
    projects.SubDetails.push_back(std::move(phases));

    layout->PageFooter = MakeBand("Fuss", TBandKind::PageFooter, 8);
    layout->PageFooter->Add(blocks::Rule(0, 1, width));
    TReportLabel date = Text("Datum", "", 0, 2, 40);
    date.System = TSystemData::Date;
    layout->PageFooter->Add(date);
    TReportLabel page = Text("Seite", "", width - 34, 2, 34, false, 8, TLabelAlign::Right);
    page.System = TSystemData::PageOfPages;
    layout->PageFooter->Add(page);
    return layout;
}

namespace {

// Ties prompt, collection and layout together for one run. It keeps its own reference to the data
// beside those held in the layout.
class TProjektstandReport : public TBuiltInReport {
public:
    // Returns null when the prompt is cancelled or there is no root object. The previous run's
    // data is let go only after the prompt is confirmed and before new data is collected, so a
    // cancelled prompt leaves it untouched.
    std::unique_ptr<TReportLayout> BuildLayout(TKernObject* root, IReportPrompts& prompts) override {
        // The prompt starts with these values: no start date, and today as the end. The floor cuts
        // off the time of day, so 45000.75 becomes 45000.
        TDateTime from = 0, to = std::floor(Now());
        std::string projectType;
        if (!prompts.AskPeriodProjectType("Periode", Translate("Datumsintervall"), from, to, projectType))
            return nullptr;
        data_.reset();
        if (!root) return nullptr;
        data_ = CollectProjektstand(root, from, to, projectType);
        return ProjektstandLayout(data_, from, to);
    }

private:
    std::shared_ptr<TProjektstandData> data_;
};

}  // namespace

// The check makes repeated calls harmless to the registry. The factory builds a new report object
// on each request, so runs do not share collected data.
void RegisterProjektstandReport() {
    if (!IsReportRegistered("REPPROJEKTSTAND"))
        RegisterReport("REPPROJEKTSTAND", [] { return std::make_unique<TProjektstandReport>(); });
}

namespace {
// Runs during static initialization and passes on just the function pointer; the report itself is
// registered when that function is called.
const bool registered = AddReportRegistration(&RegisterProjektstandReport);
}  // namespace

}  // namespace kalmor
