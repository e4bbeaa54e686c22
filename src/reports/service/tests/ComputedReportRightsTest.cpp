// The reports that compute their rows from services, expenses and outlays
// print only what their reader may read: for a reader refused the fees, the
// internal values, the costs or the minutes, none of those figures (nor a
// sum that holds one) appears in the printed text, while a reader with every
// right, and the system context, see them all. The project summary, which
// sums its services in the database, withholds a row's sum of a member that
// the reader may not read of one of its services.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/core/SystemContext.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/EntryTestSupport.h"
#include "business/tests/SystemSpace.h"
#include "foundation/CurrencyMath.h"
#include "foundation/xonUtils.h"
#include "kern/KernAttributes.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "reports/employees/ExpenseReimbursementLists.h"
#include "reports/invoicing/InvoiceServiceLists.h"
#include "reports/projects/DesignableProjectSums.h"
#include "reports/service/ReportManager.h"
#include "reports/service/ReportService.h"
#include "reports/tests/InvoiceSpace.h"
#include "reports/tests/RunText.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

// The members a reader is refused in turn, and how their figures print.
struct Refusal {
    const char* Name;
    std::vector<std::string> Members;
    bool Minutes;  // printed as hours ("1:15", "1.25"), else as amounts
};
const Refusal kRefusals[] = {
    {"fees", {"WertExt", "xWertExt"}, false},
    {"internal values", {"WertInt"}, false},
    {"costs", {"WertKosten"}, false},
    {"minutes", {"MinutenInt", "MinutenExt"}, true},
};

enum class ReportRoot { Projects, Project, Employees, Employee, Invoice };

// A computed report, its root, and the refusals whose figures it prints
// (by their names in kRefusals).
struct Report {
    const char* Name;
    ReportRoot Takes;
    std::set<std::string> Shows;
    // Asked for the period up to the end of the services' month (its
    // default ends with the month before).
    bool ToMonthEnd = false;
};
const Report kReports[] = {
    {"REPANGEFARB", ReportRoot::Projects, {"fees"}},
    {"REPANGEFARBKOST", ReportRoot::Projects, {"fees", "costs"}},
    {"REPANGEFARBNACHPROJEKT", ReportRoot::Projects, {"fees"}},
    {"REPPROJKUNDENUMSATZ", ReportRoot::Projects, {"fees"}},
    {"REPPROJEKTUMSATZ", ReportRoot::Projects, {"fees"}},
    {"REPFAKTURAVORSCHLAGP", ReportRoot::Projects, {"fees", "minutes"}},
    {"REPFAKTURAVORSCHLAGPINT", ReportRoot::Projects, {"fees", "minutes"}},
    {"REPFAKTURAVORSCHLAGPHBSTV", ReportRoot::Projects, {"fees", "minutes"}},
    {"REPFAKTURAVORSCHLAGPHBSTVOK", ReportRoot::Projects, {"fees", "minutes"}},
    {"REPFAKTURAVORSCHLAGPDET", ReportRoot::Project, {"fees", "minutes"}},
    {"REPFAKTURAVORSCHLAGPDETOK", ReportRoot::Project, {"fees", "minutes"}},
    {"REPFAKTURAVORSCHLAGPDETMWST", ReportRoot::Project, {"fees", "minutes"}},
    {"REPFAKTURAVORSCHLAGTAET", ReportRoot::Projects, {"fees", "minutes"}},
    {"REPPROJFAKTVORSCH2", ReportRoot::Projects, {"fees", "minutes"}},
    {"REPPROJFAKTVORSCHABGESCH", ReportRoot::Projects, {"fees", "minutes"}},
    {"REPPROJFAKTVORSCH3", ReportRoot::Projects, {"fees", "minutes"}},
    {"REPPROJEKTSTAND", ReportRoot::Projects, {"fees", "minutes"}},
    {"REPBEARBUMSATZ", ReportRoot::Employees, {"fees"}},
    {"REPKREUZTABELLE", ReportRoot::Employee, {"minutes"}},
    {"REPPROJAUFWKOSTBEARB", ReportRoot::Project, {"fees", "minutes"}},
    {"REPPROJAUFWKOSTTAET", ReportRoot::Project, {"fees", "minutes"}},
    {"RBANGEFARB", ReportRoot::Projects, {"fees", "internal values"}, true},
    {"REPRECHLEISTLISTTAET", ReportRoot::Invoice, {"fees", "minutes"}},
};

// The amounts as printed: two decimals, thousands apart by "'".
std::string AmountText(Currency amount) {
    const bool negative = amount.Scaled < 0;
    const int64_t cents = (negative ? -amount.Scaled : amount.Scaled) / 100;
    std::string whole = std::to_string(cents / 100);
    for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) whole.insert(static_cast<size_t>(i), "'");
    const int64_t rest = cents % 100;
    return (negative ? "-" : "") + whole + "." + (rest < 10 ? "0" : "") + std::to_string(rest);
}
// Minutes as they are, as hours and minutes and as decimal hours.
std::vector<std::string> MinutesTexts(int64_t minutes) {
    const int64_t m = minutes % 60, hundredths = minutes * 100 / 60;
    return {std::to_string(minutes), std::to_string(minutes / 60) + ":" + (m < 10 ? "0" : "") + std::to_string(m),
            std::to_string(hundredths / 100) + "." + (hundredths % 100 < 10 ? "0" : "") + std::to_string(hundredths % 100)};
}

// Whether the figure stands in the text as a number of its own.
bool Prints(const std::string& text, const std::string& figure) {
    for (size_t at = text.find(figure); at != std::string::npos; at = text.find(figure, at + 1)) {
        const auto part = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '\'' || c == ':'; };
        const bool before = at > 0 && part(text[at - 1]);
        const size_t end = at + figure.size();
        const bool after = end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) ||
                                                 (text[end] == '.' && end + 1 < text.size() &&
                                                  std::isdigit(static_cast<unsigned char>(text[end + 1]))));
        if (!before && !after) return true;
    }
    return false;
}

// A productive project with a phase and its leader, an open and a billed
// service of one activity with distinct minutes, rates and costs, open and billed expenses
// and outlays, and an advance; every figure a computed report shows comes
// out of these.
struct ComputedReportRights : ::testing::Test {
    bool evaluator = (TKernOcl::RegisterAsSystemEvaluator(), true);
    SystemSpace space{AnsweredUserInstaller()};
    TestDir dir;
    std::vector<std::string> refused;
    std::vector<TKernObject*> entries;
    std::map<ReportRoot, TKernObject*> roots;

    void SetUp() override {
        PinClock(EncodeDate(2026, 3, 20) + EncodeTime(10, 0, 0, 0));
        SetFormatSettings(SwissGermanFormatSettings());
        SetAnsweredRights([this](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string& member, bool) {
            if (kind != 1) return true;
            for (const std::string& name : refused)
                if (text::SameText(name, member)) return false;
            return true;
        });
        InstallReportService();
        auto* chf = space.New<TWaehrung>("Waehrung");
        chf->BezeichnungMember()->SetAsString("CHF");
        chf->SetLeitwaehrungObject(chf);
        space.New<TTarifstufe>("Tarifstufe");
        auto* level = space.New<TBearbeiterStufe>("BearbeiterStufe");
        level->BezeichnungMember()->SetAsString("Senior");
        auto* meier = space.New<TProjektbearbeiter>("Projektbearbeiter");
        meier->NameMember()->SetAsString("Meier Hans");
        meier->AktivMember()->SetAsBoolean(true);
        meier->SetStufeObject(level);
        meier->EintrittPerMember()->SetAsDate(EncodeDate(2020, 1, 1));
        space.Session()->SetLoginObject(meier);
        auto* firma = space.New<TFirma>("Firma");
        firma->NameMember()->SetAsString("Beispiel GmbH");
        auto* type = space.New<TProjektTyp>("ProjektTyp");
        type->ProduktivMember()->SetAsBoolean(true);

        auto* project = space.New<TProjekt>("Projekt");
        project->CodeMember()->SetAsString("P-100");
        project->BeschriebMember()->SetAsString("Umbau");
        project->SetWaehrungObject(chf);
        project->AktivMember()->SetAsBoolean(true);
        project->SettypObject(type);
        Set(project, "projektleiter", meier);
        Set(project, "hBStv", meier);
        Set(project, "kunde", firma);
        auto* phase = space.New<TProjektPhase>("ProjektPhase");
        phase->SetProjektObject(project);
        phase->CodeMember()->SetAsString("A");
        phase->BeschreibungMember()->SetAsString("Entwurf");
        phase->AktivMember()->SetAsBoolean(true);
        auto* activity = space.New<TKernObject>("Taetigkeit");
        static_cast<TBAString*>(activity->MemberByName("code"))->SetAsString("BE");
        auto* invoice = space.New<TRechnung>("Rechnung");
        invoice->SetProjektObject(project);
        invoice->NummerMember()->SetAsString("2026-017");
        invoice->DatumMember()->SetAsDate(EncodeDate(2026, 3, 10));
        invoice->SetxRechnungsadresseObject(firma);

        const auto entry = [&](const char* cls, int day, const char* text) {
            auto* e = static_cast<TProjektEintrag*>(space.New<TKernObject>(cls));
            Set(e, "Projekt", project);
            Set(e, "Phase", phase);
            Set(e, "Bearbeiter", meier);
            e->DatumMember()->SetAsDate(EncodeDate(2026, 3, day));
            static_cast<TBAString*>(e->MemberByName("Text"))->SetAsString(text);
            entries.push_back(e);
            return e;
        };
        // Minutes internal and external, rates internal, external and of cost.
        const auto service = [&](int day, const char* text, int internal, int external, int rateInt, int rateExt,
                                 int rateCost) {
            auto* s = static_cast<TLeistung*>(entry("OffeneLeistung", day, text));
            Set(s, "typ", activity);
            s->MinutenIntMember()->SetAsInteger(internal);
            s->MinutenExtMember()->SetAsInteger(external);
            s->AnsatzIntMember()->SetAsCurrency(Chf(rateInt * 100));
            s->AnsatzExtMember()->SetAsCurrency(Chf(rateExt * 100));
            static_cast<TBACurrency*>(s->MemberByName("AnsatzKosten"))->SetAsCurrency(Chf(rateCost * 100));
            return s;
        };
        const auto amount = [&](const char* cls, int day, const char* text, int64_t cents) {
            TProjektEintrag* e = entry(cls, day, text);
            static_cast<TBACurrency*>(e->MemberByName("Anzahl"))->SetAsCurrency(Chf(cents));
            return e;
        };
        service(3, "Beratung", 75, 45, 161, 201, 97);
        Set(service(2, "Entwurf Grundriss", 105, 63, 141, 261, 83), "Rechnung", invoice);
        amount("OffeneSpesen", 4, "Bahn", 2335);
        Set(amount("OffeneSpesen", 2, "Parkgebühr", 1215), "Rechnung", invoice);
        amount("OffeneAuslage", 5, "Planplot", 4565);
        Set(amount("OffeneAuslage", 2, "Kopien", 835), "Rechnung", invoice);
        invoice->MakeVerrechnet();
        auto* advance = space.New<TVorschuss>("Vorschuss");
        advance->SetProjektObject(project);
        advance->DatumMember()->SetAsDate(EncodeDate(2026, 1, 15));
        advance->BezeichnungMember()->SetAsString("Akonto");
        advance->BetragMember()->SetAsCurrency(Chf(50000));
        advance->BetragOffenMember()->SetAsCurrency(Chf(50000));

        roots = {{ReportRoot::Projects, Folder("Projekt", project)},
                 {ReportRoot::Project, project},
                 {ReportRoot::Employees, Folder("Projektbearbeiter", meier)},
                 {ReportRoot::Employee, meier},
                 {ReportRoot::Invoice, invoice}};
        space.Save();
    }
    void TearDown() override {
        SetAnsweredRights(nullptr);
        SetClock({});
    }

    TOrdner* Folder(const std::string& types, TKernObject* entry) {
        auto* folder = space.New<TOrdner>("Ordner");
        folder->BezeichnungMember()->SetAsString(types);
        folder->TypesMember()->SetAsString(types);
        folder->EintraegeMember()->AddKernObject(entry);
        return folder;
    }

    // The figures of the members over the entries: every value and every
    // sum of some of them, also less the advance.
    std::set<std::string> Figures(const std::vector<std::string>& members, bool minutes) {
        std::vector<int64_t> values;  // amounts scaled, or minutes
        for (TKernObject* e : entries)
            for (const std::string& name : members) {
                if (text::SameText(name.substr(0, 1), "x")) continue;  // the override shows as the value
                auto* m = e->FindMemberByName(name);
                if (auto* a = dynamic_cast<TBACurrency*>(m); a && !a->IsNull() && a->GetAsCurrency().Scaled != 0)
                    values.push_back(a->GetAsCurrency().Scaled);
                if (auto* i = dynamic_cast<TBAInteger*>(m); i && !i->IsNull() && i->GetAsInteger() != 0)
                    values.push_back(i->GetAsInteger());
            }
        std::set<std::string> figures;
        for (size_t subset = 1; subset < (size_t{1} << values.size()); ++subset) {
            int64_t sum = 0;
            for (size_t i = 0; i < values.size(); ++i)
                if (subset & (size_t{1} << i)) sum += values[i];
            if (minutes) {
                for (const std::string& t : MinutesTexts(sum)) figures.insert(t);
            } else {
                figures.insert(AmountText(Currency::FromScaled(sum)));
                figures.insert(AmountText(Currency::FromScaled(sum - Chf(50000).Scaled)));
            }
        }
        return figures;
    }
    // The figures of a refusal that no member left readable shows as well.
    std::set<std::string> OnlyOf(const Refusal& refusal) {
        std::set<std::string> figures = Figures(refusal.Members, refusal.Minutes);
        for (const Refusal& other : kRefusals) {
            if (&other == &refusal) continue;
            for (const std::string& f : Figures(other.Members, other.Minutes)) figures.erase(f);
        }
        return figures;
    }

    // The report's text; its PDF is named after the report, the refused
    // members and the context (KALMOR_REPORT_PDF_DIR keeps it).
    std::string Printed(const Report& report, const std::string& context = "") {
        std::map<std::string, Variant> answers;
        if (report.ToMonthEnd) answers["PeriodeTo"] = Variant::FromDateTime(EncodeDate(2026, 3, 31));
        TValuePrompts prompts(answers);
        std::unique_ptr<TReportRun> run = RunReport(report.Name, nullptr, roots.at(report.Takes), prompts);
        if (!run) {
            ADD_FAILURE() << report.Name << " did not run";
            return {};
        }
        std::string name = report.Name;
        for (const std::string& member : refused) name += "-" + member;
        if (!context.empty()) name += "-" + context;
        return PdfTextOf(*run, dir.Path(), name);
    }
};

TEST_F(ComputedReportRights, NoReportPrintsAFigureItsReaderMayNotRead) {
    for (const Report& report : kReports) {
        SCOPED_TRACE(report.Name);
        refused.clear();
        const std::string everything = Printed(report);
        for (const Refusal& refusal : kRefusals) {
            SCOPED_TRACE(refusal.Name);
            const std::set<std::string> figures = OnlyOf(refusal);
            ASSERT_FALSE(figures.empty());
            std::string shown;
            for (const std::string& f : figures)
                if (Prints(everything, f)) shown += f + " ";
            EXPECT_EQ(!shown.empty(), report.Shows.count(refusal.Name) > 0)
                << "with every right the report shows: " << shown << "\n" << everything;

            refused = refusal.Members;
            const std::string text = Printed(report);
            for (const std::string& f : figures) EXPECT_FALSE(Prints(text, f)) << f << " printed:\n" << text;
            {
                // The system context reads everything, as before.
                TSystemContext system;
                EXPECT_EQ(Printed(report, "system"), everything);
            }
            refused.clear();
        }
    }
}

// The costs per phase of an invoice (REPRECHPROJEKTPHASEN's "Kosten:") are
// withheld as soon as one service or expense they add may not be read.
TEST_F(ComputedReportRights, AnInvoicesPhaseCostsAreWithheldWhenOneOfTheirValuesMayNotBeRead) {
    TKernObject* invoice = roots.at(ReportRoot::Invoice);
    // The invoice's own services and expenses, as billing left them.
    const auto total = [&](const char* list) {
        Currency sum;
        auto* entries = dynamic_cast<TKernList*>(invoice->EvaluateExpressionAsDirectElement(list));
        for (int i = 0; entries && i < entries->GetCount(); ++i)
            sum = curr::Add(sum, static_cast<TBACurrency*>(ObjectAt(entries, i)->MemberByName("WertExt"))->GetAsCurrency());
        return sum;
    };
    const Currency fees = total("leistungen"), expenses = total("spesen");
    ASSERT_NE(fees, Currency{});
    ASSERT_NE(expenses, Currency{});
    struct Case {
        std::vector<std::string> refused;
        const char* list;
        bool withheld;
        Currency value;
    };
    for (const Case& c : std::vector<Case>{{{}, "leistungen", false, fees},
                                           {{}, "spesen", false, expenses},
                                           {{"WertExt"}, "leistungen", true, {}},
                                           {{"WertExt"}, "spesen", true, {}},
                                           {{"WertInt"}, "leistungen", false, fees}}) {
        SCOPED_TRACE(std::string(c.list) + (c.refused.empty() ? "" : " without " + c.refused.front()));
        refused = c.refused;
        const TCheckedAmount costs = InvoiceCostsOfPhase(invoice, nullptr, c.list);
        EXPECT_EQ(costs.Withheld, c.withheld);
        EXPECT_EQ(costs.Value, c.value);
    }
    refused.clear();
}

// The reimbursement list of an employee's expenses prints no amount of an
// expense whose internal value or purchase VAT its reader may not read, and
// "#" for the employee's total.
TEST_F(ComputedReportRights, TheReimbursementListPrintsNoAmountItsReaderMayNotRead) {
    TSpesen* bahn = nullptr;
    for (TKernObject* e : entries)
        if (auto* expense = dynamic_cast<TOffeneSpesen*>(e); expense && expense->TextMember()->GetAsString() == "Bahn")
            bahn = expense;
    ASSERT_NE(bahn, nullptr);
    bahn->RuckerstattenMember()->SetAsBoolean(true);
    space.Save();
    const TCheckedAmount amount = RueckAmount(bahn);
    ASSERT_FALSE(amount.Withheld);
    ASSERT_NE(amount.Value, Currency{});
    const std::string figure = AmountText(RoundCurrency05(amount.Value));
    const auto printed = [&] {
        TValuePrompts prompts({{"PeriodeFrom", Variant::FromDateTime(EncodeDate(2026, 3, 1))},
                               {"PeriodeTo", Variant::FromDateTime(EncodeDate(2026, 3, 31))},
                               {"PeriodeAuswahl", Variant(int32_t(0))}});
        std::unique_ptr<TReportRun> run = RunReport("REPBEARBRUECKLIST", nullptr, roots.at(ReportRoot::Employees), prompts);
        if (!run) {
            ADD_FAILURE() << "REPBEARBRUECKLIST did not run";
            return std::string();
        }
        std::string name = "REPBEARBRUECKLIST";
        for (const std::string& member : refused) name += "-" + member;
        return PdfTextOf(*run, dir.Path(), name);
    };
    // The count column shows the same figure here (the expense counts its
    // amount): the amount column is the one that loses it.
    const auto times = [&](const std::string& text) {
        size_t n = 0;
        for (size_t at = text.find(figure); at != std::string::npos; at = text.find(figure, at + 1)) ++n;
        return n;
    };
    const std::string everything = printed();
    EXPECT_GE(times(everything), 2u) << figure << "\n" << everything;
    EXPECT_EQ(everything.find('#'), std::string::npos) << everything;
    for (const char* member : {"WertInt", "MWSTBetragEK"}) {
        SCOPED_TRACE(member);
        refused = {member};
        EXPECT_TRUE(RueckAmount(bahn).Withheld);
        const std::string text = printed();
        EXPECT_EQ(times(text) + 1, times(everything)) << text;
        EXPECT_NE(text.find('#'), std::string::npos) << text;
    }
    refused.clear();
}

// The project summary of March, with the period as a test sets it.
class MarchSummary : public TrbProjektSum {
public:
    MarchSummary() { SetPeriod(0, EncodeDate(2026, 3, 31)); }
};

TEST_F(ComputedReportRights, TheProjectSummaryWithholdsTheSumsOfMembersItsReaderMayNotRead) {
    // The sums of services, expenses and outlays a refusal withholds.
    const std::map<std::string, std::set<std::string>> withheld = {
        {"fees", {"curr1", "curr5", "curr8"}},
        {"internal values", {"curr2", "curr6", "curr9"}},
        {"costs", {"curr3", "curr7", "curr10"}},
        {"minutes", {"curr4"}}};
    // Each row's sums as text, "#" for a sum the reader may not read.
    const auto sums = [&] {
        MarchSummary report;
        report.SetRootObject(roots.at(ReportRoot::Project));
        report.DoCalcReport();
        std::vector<std::map<std::string, std::string>> rows;
        for (TReportDetail* row : report.Details()) {
            auto& values = rows.emplace_back();
            for (int i = 1; i <= 11; ++i) {
                const std::string name = "curr" + std::to_string(i);
                auto* m = static_cast<TBACurrency*>(row->FindMemberByName(name));
                values[name] = ReadAllowed(m) ? AmountText(m->GetAsCurrency()) : "#";
            }
        }
        return rows;
    };
    const auto all = sums();
    ASSERT_FALSE(all.empty());
    EXPECT_NE(all[0].at("curr1"), "0.00") << "the services' fees";
    for (const Refusal& refusal : kRefusals) {
        SCOPED_TRACE(refusal.Name);
        refused = refusal.Members;
        const auto seen = sums();
        ASSERT_EQ(seen.size(), all.size());
        const std::set<std::string>& hidden = withheld.at(refusal.Name);
        std::set<std::string> marked;
        for (size_t i = 0; i < all.size(); ++i)
            for (const auto& [member, value] : all[i]) {
                const std::string& shown = seen[i].at(member);
                if (!hidden.count(member)) {
                    EXPECT_EQ(shown, value) << "row " << i << " " << member;
                } else if (shown == "#") {
                    marked.insert(member);
                } else {
                    EXPECT_EQ(shown, "0.00") << "row " << i << " " << member;
                    EXPECT_EQ(value, "0.00") << "row " << i << " " << member;
                }
            }
        EXPECT_TRUE(marked.count(*hidden.begin())) << "the services' sum is withheld";
        {
            TSystemContext system;
            EXPECT_EQ(sums(), all);
        }
        refused.clear();
    }
}

}  // namespace
}  // namespace kalmor::test
