// The service lists of an invoice over an invoice of a space in memory: the
// services listed, the columns and totals of every variant, flat-rate
// services without effort and rate, the period line, the lines per activity
// and the costs per phase.
#include "reports/invoicing/InvoiceServiceLists.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/common/AmountsAndTimes.h"
#include "kern/KernMember.h"
#include "platform/NumberFormat.h"
#include "reports/engine/ReportPainter.h"
#include "reports/service/ReportRun.h"
#include "reports/tests/CommandOutput.h"
#include "reports/tests/InvoiceSpace.h"

namespace kalmor::test {
namespace {

// Builds a small invoice in memory, runs a form over it with Run and reads the printed result back
// as text through Rows. The invoice, the service and phase helpers and the temporary directory
// come from InvoiceSpace. The tests therefore check what a band prints and not the form's inner
// state.
class ServiceLists : public InvoiceSpace {
protected:
    ServiceLists() {
        // The setting must exist before a form runs. The value 1 is also the first argument the
        // tests pass to FormatMinutes, so expected and printed efforts share one format, such as
        // "2:00" for 120 minutes.
        auto* setting = r.space.New<TIntegerProperty>("IntegerProperty");
        setting->PropertyNameMember()->SetAsString("AnzeigeMinuten");
        setting->PropertyValueMember()->SetAsInteger(1);  // hours and minutes
    }
    // The rows of a band: label name → text, one map per record.
    static std::vector<std::map<std::string, std::string>> Rows(const TReportRun& run, const std::string& band) {
        // Records keep the order of the stream, so the index of a row is its printed position. A
        // band that was not printed gives an empty vector.
        std::vector<std::map<std::string, std::string>> rows;
        for (const TReportRecord& record : run.Stream.Records) {
            if (!record.Band || record.Band->Name != band) continue;
            auto& row = rows.emplace_back();
            // A label that was not printed leaves no key, while one printed empty leaves an empty
            // string. The tests rely on this: count() tells whether a column exists, at() reads it
            // and throws if it is missing. If a name occurs twice in one record, the later text
            // wins.
            for (const TReportField& f : record.Fields)
                if (f.Label) row[f.Label->Name] = f.Text;
        }
        return rows;
    }
    // The root object is set first because BeforeRun and Generate work on it. A cancelled run is
    // only an EXPECT failure, so Generate still follows and the test goes on.
    std::shared_ptr<TReportRun> Run(TrepQorKernSingle& form) {
        form.SetRootObject(invoice);
        bool cancel = false;
        form.BeforeRun(nullptr, cancel);
        EXPECT_FALSE(cancel);
        return form.Generate();
    }
    void Pdf(const TReportRun& run, const std::string& file) {
        WritePdf(run.Pages, dir.File(file), run.Title);
        // The copy is made only when the variable is set, for looking at the pages after the test.
        // The directory must already exist, since copy_file does not create it and throws.
        if (const char* keep = std::getenv("KALMOR_REPORT_PDF_DIR"))
            std::filesystem::copy_file(dir.File(file), std::string(keep) + "/" + file,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    // The activity given, the rate kept.
    static void Typed(TOffeneLeistung* s, TTaetigkeit* activity, int64_t rateHundredths) {
        // The minutes are read before the activity is set and written back after it, as is the
        // rate. Whatever setting the activity does to the two values is thus overwritten, and the
        // external minutes equal the internal ones.
        const int32_t minutes = s->MinutenIntMember()->GetAsInteger();
        s->SettypObject(activity);
        s->AnsatzExtMember()->SetAsCurrency(Chf(rateHundredths));
        s->xMinutenExtMember()->SetAsInteger(minutes);
        s->PrintLeistungAlwaysMember()->SetAsBoolean(true);
    }
    // The code is what the list per activity prints in lblCode. The static_cast does not check the
    // type, so the member must be a TBAString.
    TTaetigkeit* Activity(const std::string& code) {
        auto* t = r.space.New<TTaetigkeit>("Taetigkeit");
        static_cast<TBAString*>(t->MemberByName("code"))->SetAsString(code);
        t->VerrechenbarMember()->SetAsBoolean(true);
        return t;
    }
};

// One row of expectations per form class. The flags say which labels the bands must carry, so a
// new variant needs only a row in Variants() to go through the whole test.
struct ListVariant {
    const char* name;
    std::function<std::unique_ptr<TrepQorKernSingle>()> make;
    const char* title;
    // When false, the label must be absent from the row, not just empty.
    bool effort;       // has the column "Aufwand" (minutenExt)
    bool hidesEffort;  // for a flat-rate service
    bool rate;         // has "Ansatz"
    // When false, the total is not checked at all, unlike feeTotal, where false demands that the
    // label is absent.
    bool effortTotal;  // the effort of the services that are not flat rate
    bool feeTotal;
};

template <class T>
std::function<std::unique_ptr<TrepQorKernSingle>()> Make() {
    // Hides the concrete class behind the base pointer, so that one table can hold all forms. Each
    // call builds a new form, and no state passes from one run to the next.
    return [] { return std::unique_ptr<TrepQorKernSingle>(std::make_unique<T>()); };
}

const std::vector<ListVariant>& Variants() {
    // Built on the first call and kept until the program ends, which makes the returned reference
    // valid for every caller.
    static const std::vector<ListVariant> v = {
        {"List", Make<TrepRechLeistList>(), "Leistungen", false, false, false, false, false},
        {"BS", Make<TrepRechLeistListBS>(), "Leistungen", false, false, false, false, true},
        {"AS", Make<TrepRechLeistListAS>(), "Leistungen", true, true, false, true, true},
        {"BA", Make<TrepRechLeistListBA>(), "Leistungen", true, true, false, true, true},
        {"BAK", Make<TrepRechLeistListBAK>(), "Leistungen", true, true, false, true, true},
        {"G", Make<TrepRechLeistListG>(), "Leistungen", true, true, true, true, true},
        {"Int", Make<TrepRechLeistListInt>(), "Leistungen", true, true, true, false, true},
        {"IntDiff", Make<TrepRechLeistListIntDiff>(), "Leistungen", true, true, true, false, true},
        {"grpPhase", Make<TrepRechLeistListgrpPhase>(), "Leistungen", true, true, true, true, true},
        {"Vorg", Make<TrepRechLeistListVorg>(), "Leistungen", true, true, true, true, true},
        {"VorgErf", Make<TrepRechLeistListVorgErf>(), "Leistungen", true, true, true, true, true},
        {"Bearb", Make<TrepRechLeistListBearb>(), "Leistungen nach Bearbeiter", true, true, true, true, true},
        {"PhaseDiff", Make<TrepPOMRechLeistListPhaseDiff>(), "Leistungen nach Bearbeiter", true, true, true, true, true},
    };
    return v;
}

// Five services give three lines. The hidden one is left out, and so is the one with 0 minutes,
// unless it is marked to be printed regardless.
TEST_F(ServiceLists, EveryVariantListsTheShownServicesWithItsColumnsAndTotals) {
    TProjektPhase* phase = Phase("A", "Entwurf", false);
    TOffeneLeistung* analyse = Service("Analyse", 3, 90, 15000, phase);
    TOffeneLeistung* flat = Service("Pauschale Planung", 4, 120, 10000, phase);
    // Marked before the fee is read from the invoice below, so that the expected total already
    // reflects the flat rate.
    flat->PauschalMember()->SetAsBoolean(true);
    Service("Verdeckt", 5, 60, 15000, phase)->VerdecktMember()->SetAsBoolean(true);
    Service("Ohne Wert", 6, 0, 15000, phase);
    Service("Immer gedruckt", 7, 0, 15000, phase)->PrintLeistungAlwaysMember()->SetAsBoolean(true);
    // The invoice's own fee (the flat rate counts); the effort of the service
    // that is not flat rate.
    const std::string fee = FormatFloat("#,##0.00", invoice->LeistWertExtMember()->GetAsCurrency());
    const std::string effort = FormatMinutes(1, analyse->MinutenExtMember()->GetAsInteger());
    const std::string flatEffort = FormatMinutes(1, flat->MinutenExtMember()->GetAsInteger());
    // Guards the test itself: with equal texts, a total that took the wrong service's effort would
    // go unnoticed.
    ASSERT_NE(effort, flatEffort);
    for (const ListVariant& v : Variants()) {
        SCOPED_TRACE(v.name);
        std::unique_ptr<TrepQorKernSingle> form = v.make();
        std::shared_ptr<TReportRun> run = Run(*form);
        EXPECT_EQ(run->Title, v.title);
        const auto rows = Rows(*run, "bndSubDetail");
        std::vector<std::string> texts;
        for (const auto& row : rows) texts.push_back(row.at("lblTaetigkeit"));
        // Compares the texts before the count, so that a failure names the wrong services. The
        // ASSERT on the size then protects the indexing that follows.
        EXPECT_EQ(texts, (std::vector<std::string>{"Analyse", "Pauschale Planung", "Immer gedruckt"}));
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].count("lblAufwand"), v.effort ? 1u : 0u);
        if (v.effort) {
            EXPECT_EQ(rows[0].at("lblAufwand"), effort);
            // The column stays in the row of the flat-rate service, only its text is empty. A
            // missing label would make at() throw.
            EXPECT_EQ(rows[1].at("lblAufwand"), v.hidesEffort ? "" : flatEffort);
        }
        EXPECT_EQ(rows[0].count("lblAnsatz"), v.rate ? 1u : 0u);
        if (v.rate) {
            EXPECT_EQ(rows[1].at("lblAnsatz"), "") << "a flat-rate service prints no rate";
        }
        const auto totals = Rows(*run, "bndTotal");
        ASSERT_EQ(totals.size(), 1u);
        EXPECT_EQ(totals[0].count("lblTotalHonorar"), v.feeTotal ? 1u : 0u);
        if (v.feeTotal) {
            EXPECT_EQ(totals[0].at("lblTotalHonorar"), fee);
        }
        if (v.effortTotal) {
            // Only the 90 minutes of "Analyse" remain: "Immer gedruckt" adds 0 and the 120 minutes
            // of the flat-rate service are not counted.
            EXPECT_EQ(totals[0].at("lblTotalAufwand"), effort) << "without the flat-rate service";
        }
    }
}

// Runs the same three services grouped by phase and then by employee.
TEST_F(ServiceLists, GroupedVariantsSumEachGroup) {
    TProjektPhase* a = Phase("A", "Entwurf", false);
    TProjektPhase* b = Phase("B", "Ausführung", false);
    auto* other = r.space.New<TProjektbearbeiter>("Projektbearbeiter");
    other->NameMember()->SetAsString("Zürcher");
    // Both employees share the same level object, so they do not differ in it.
    other->SetStufeObject(r.user->StufeObject());
    // The service of phase B is created first, so the expected order of the groups cannot come
    // from the order of creation. The last argument assigns it to the second employee; the
    // services without it count for r.user.
    Service("Bauleitung", 9, 60, 15000, b, other);
    Service("Skizzen", 3, 120, 15000, a);
    Service("Besprechung", 4, 30, 15000, b);
    {
        TrepRechLeistListgrpPhase form;
        std::shared_ptr<TReportRun> run = Run(form);
        const auto groups = Rows(*run, "grpGruppe");
        ASSERT_EQ(groups.size(), 2u);
        EXPECT_EQ(groups[0].at("lblGruppe"), "Entwurf");
        EXPECT_EQ(groups[1].at("lblGruppe"), "Ausführung");
        const auto sums = Rows(*run, "bndGruppenFuss");
        ASSERT_EQ(sums.size(), 2u);
        EXPECT_EQ(sums[0].at("lblAufwandGruppe"), "2:00");
        // Phase B has 60 + 30 = 90 minutes, hence "1:30", and 1.5 hours at 150.00 make the 225.00
        // below.
        EXPECT_EQ(sums[1].at("lblAufwandGruppe"), "1:30");
        EXPECT_EQ(sums[1].at("lblHonorarGruppe"), "225.00");
        EXPECT_EQ(Rows(*run, "bndTotal")[0].at("lblTotalText"), "Gesamttotal:");
        Pdf(*run, "LeistungenPhasen.pdf");
    }
    {
        TrepRechLeistListBearb form;
        std::shared_ptr<TReportRun> run = Run(form);
        const auto sums = Rows(*run, "bndGruppenFuss");
        ASSERT_EQ(sums.size(), 2u);
        EXPECT_EQ(sums[0].at("lblGruppeTotalWer"), r.user->GetStringRepresentation(1));
        // r.user has 120 + 30 = 150 minutes, and 2.5 hours at 150.00 make 375.00. The remaining 60
        // minutes give the other employee 150.00.
        EXPECT_EQ(sums[0].at("lblHonorarGruppe"), "375.00");
        EXPECT_EQ(sums[1].at("lblHonorarGruppe"), "150.00");
        Pdf(*run, "LeistungenBearbeiter.pdf");
    }
}

TEST_F(ServiceLists, ThePeriodLineFollowsTheDatesGiven) {
    struct Case {
        bool von, bis;
        std::vector<std::string> shown;
        // Expected horizontal position of "lblBisText"; compared only in the cases with an end
        // date.
        double bisX;
    };
    for (const Case& c : {Case{true, true, {"lblPeriodeText", "lblVomText", "lblVon", "lblBisText", "lblBis"}, 72},
                          Case{false, true, {"lblPeriodeText", "lblBisText", "lblBis"}, 36},
                          Case{true, false, {"lblPeriodeText", "lblVomText", "lblVon"}, 0},
                          Case{false, false, {}, 0}}) {
        // All cases share one invoice, so a date that is not wanted must be set to null, or the
        // one from the case before would remain.
        if (c.von) invoice->VonMember()->SetAsDate(EncodeDate(2026, 3, 1));
        else invoice->VonMember()->SetAsVariant(Variant::Null());
        if (c.bis) invoice->BisMember()->SetAsDate(EncodeDate(2026, 3, 31));
        else invoice->BisMember()->SetAsVariant(Variant::Null());
        // A new form for each case, so that a label moved in one run cannot influence the position
        // read in the next.
        TrepRechLeistList form;
        std::shared_ptr<TReportRun> run = Run(form);
        std::vector<std::string> shown;
        double bisX = 0;
        std::string vom;
        // The period line is expected in the second record; at() throws if there are fewer than
        // two.
        for (const TReportField& f : run->Stream.Records.at(1).Fields) {
            if (!f.Label) continue;
            const std::string& n = f.Label->Name;
            // Names are collected in the order of the fields, so the comparison checks the order
            // of the labels as well as their presence.
            if (n == "lblPeriodeText" || n == "lblVomText" || n == "lblVon" || n == "lblBisText" || n == "lblBis")
                shown.push_back(n);
            if (n == "lblBisText") bisX = f.Label->Style.X;
            if (n == "lblVomText") vom = f.Text;
        }
        EXPECT_EQ(shown, c.shown) << c.von << c.bis;
        if (c.bis) {
            // Without a start date the end moves left, from 72 to 36, into the place otherwise
            // taken by the start.
            EXPECT_EQ(bisX, c.bisX);
        }
        if (c.von) {
            // With both dates the start reads "vom:", with an open end "ab:".
            EXPECT_EQ(vom, c.bis ? "vom:" : "ab:");
        }
    }
}

TEST_F(ServiceLists, OneLinePerActivityInTheOrderOfTheActivities) {
    TTaetigkeit* a = Activity("A");
    TTaetigkeit* b = Activity("B");
    TProjektPhase* p = Phase("A", "Entwurf", false);
    // The first service belongs to activity B, so lines in the order of the services would begin
    // with B instead of the expected A.
    TOffeneLeistung* firstB = Service("Erste B", 3, 60, 15000, p);
    TOffeneLeistung* onlyA = Service("Nur A", 4, 30, 15000, p);
    TOffeneLeistung* secondB = Service("Zweite B", 5, 90, 15000, p);
    Typed(firstB, b, 15000);
    Typed(onlyA, a, 15000);
    Typed(secondB, b, 15000);
    // This hidden service has no activity. If it were counted, it would add a third line to the
    // two expected.
    Service("Verdeckt", 6, 90, 15000, p)->VerdecktMember()->SetAsBoolean(true);
    {
        TrepRechLeistListTaet form;
        std::shared_ptr<TReportRun> run = Run(form);
        const auto rows = Rows(*run, "bndSubDetail");
        ASSERT_EQ(form.Lines().size(), 2u);
        ASSERT_EQ(rows.size(), 2u) << run->Stream.Text();
        EXPECT_EQ(rows[0].at("lblCode"), "A");
        EXPECT_EQ(rows[1].at("lblCode"), "B");
        // The sums of the services of each line, as the services compute them.
        const auto minutes = [](std::initializer_list<TOffeneLeistung*> services) {
            int32_t m = 0;
            // Adds whole minutes and formats once: for B, 60 + 90 go in as 150.
            for (TOffeneLeistung* s : services) m += s->MinutenExtMember()->GetAsInteger();
            return FormatMinutes(1, m);
        };
        EXPECT_EQ(rows[0].at("lblAufwand"), minutes({onlyA}));
        EXPECT_EQ(rows[1].at("lblAufwand"), minutes({firstB, secondB}));
        Pdf(*run, "LeistungenTaetigkeit.pdf");
    }
    Service("Ohne Tätigkeit", 7, 60, 10000, p);
    Service("Auch ohne", 8, 60, 10000, p);
    TrepRechLeistListTaet form;
    const auto rows = Rows(*Run(form), "bndSubDetail");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].at("lblCode"), "") << "the services without activity come first, on one line";
    // Two times 60 minutes at 100.00. The hidden service would belong to the same line and must
    // not add its 225.00.
    EXPECT_EQ(rows[0].at("lblHonorar"), "200.00") << "both services without activity";
}

TEST_F(ServiceLists, PhaseCostsSplitTheInvoiceByPhase) {
    TProjektPhase* a = Phase("A", "Entwurf", false);
    TProjektPhase* b = Phase("B", "Ausführung", false);
    // Only phase A gets a planned value, so the plan total further down equals this one amount of
    // 5'000.00.
    a->xPlanWertExtMember()->SetAsCurrency(Chf(500000));
    Service("Skizzen", 3, 120, 15000, a);
    Service("Bauleitung", 9, 60, 15000, b);
    Service("Besprechung", 4, 30, 15000, b);
    // 120 minutes at 150.00 are 300.00; phase B has 90 minutes and therefore 225.00.
    EXPECT_EQ(InvoiceCostsOfPhase(invoice, a, "leistungen").Value, Chf(30000));
    EXPECT_EQ(InvoiceCostsOfPhase(invoice, b, "leistungen").Value, Chf(22500));
    // A kind without entries gives zero, and so does a null invoice, so callers need no check of
    // their own.
    EXPECT_EQ(InvoiceCostsOfPhase(invoice, b, "spesen").Value, Chf(0));
    EXPECT_EQ(InvoiceCostsOfPhase(nullptr, b, "leistungen").Value, Chf(0));
    // Both forms must print the same figures; only the title differs.
    for (bool modules : {false, true}) {
        std::unique_ptr<TrepRechProjektphasen> form =
            modules ? std::make_unique<TrepRechPOMProjektphasen>() : std::make_unique<TrepRechProjektphasen>();
        std::shared_ptr<TReportRun> run = Run(*form);
        EXPECT_EQ(run->Title, modules ? "Leistungen nach Modulen" : "Leistungen nach Projektphasen");
        const auto rows = Rows(*run, "bndSubDetail");
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].at("lblCode"), "A");
        EXPECT_EQ(rows[0].at("lblPlanL"), "5'000.00");
        EXPECT_EQ(rows[0].at("lblKostenL"), "300.00");
        EXPECT_EQ(rows[1].at("lblKostenL"), "225.00");
        const auto totals = Rows(*run, "bndTotal");
        // 300.00 of phase A plus 225.00 of phase B.
        EXPECT_EQ(totals.at(0).at("lblKostenTotalL"), "525.00");
        EXPECT_EQ(totals.at(0).at("lblPlanLSumme"), "5'000.00");
        if (!modules) Pdf(*run, "Projektphasen.pdf");
    }
}

}  // namespace
}  // namespace kalmor::test
