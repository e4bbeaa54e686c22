// The band components: detail bands over lists of handles, headers and
// footers, nested groups, sum labels, labels through renderers and the read
// right of the logged-in user, the function OCL, and what removing a band
// leaves.
#include "reports/forms/BandComponents.h"

#include <gtest/gtest.h>

#include "app/ReportLabelHooks.h"
#include "binding/KernStringPack.h"
#include "binding/xonKernHandles.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "kern/KernElement.h"
#include "reports/service/ReportRun.h"
#include "reports/tests/ReportSpace.h"

namespace kalmor::test {
namespace {

// A report with one detail band "Zeile" over the services, sorted by text, which the tests extend
// and then compare as printed text: a line per band, its labels as name=value joined by " | ". The
// order of the members matters: band refers into report and so follows it, and report is destroyed
// before the handle and the space it reads from. The amounts given to Service are hundredths, so
// 10 prints as 0.10.
struct KernRep : ::testing::Test {
    ReportSpace r;
    TxonExpressionHandle hdlRoot;
    TxonKernQuickRep report;
    TQRKernBand& band = report.NewKernBand("Zeile");

    void SetUp() override {
        // Installed anew before each test, because one test below replaces the hooks and leaves
        // them empty.
        InstallReportLabelHooks();
        hdlRoot.SetRoot(r.user);
        hdlRoot.SetExpression("self");
        band.SetKernHandle(&hdlRoot);
        // The sorting makes the expected lines independent of the order in which the services are
        // created.
        band.Expression = "Leistung.allInstances->orderby(text)";
        Label(band, "text", "text");
    }
    TQRKernLabel& Label(TQRCustomBand& on, const std::string& name, const std::string& expression) {
        TQRKernLabel& label = on.AddLabel<TQRKernLabel>(name);
        label.SetExpression(expression);
        return label;
    }
    // Adds a label that sums the values of another label. With reset it starts again at zero after
    // printing; without, it runs on through the report.
    TxonQRSumLabel& Sum(TQRCustomBand& on, const std::string& name, TQRKernLabel& of, bool reset) {
        TxonQRSumLabel& sum = on.AddLabel<TxonQRSumLabel>(name);
        sum.SetKernLabel(&of);
        sum.ResetAfterPrint = reset;
        return sum;
    }
    std::string Run() { return report.Generate("17.03.2026")->Stream.Text(); }
};

TEST_F(KernRep, ADetailBandOverAnEmptyListPrintsNeitherItsHeaderNorItsFooter) {
    // The filter lets the test switch from an empty list to one row by adding a service with the
    // matching text.
    band.Expression = "Leistung.allInstances->select(text = 'keine')";
    band.Bands.SetHasHeader(true);
    band.Bands.SetHasFooter(true);
    band.GetHeaderBand()->Name = "Kopf";
    band.GetFooterBand()->Name = "Fuss";
    report.NewSimpleBand(TBandKind::Summary, "Schluss");
    r.Service("eine", "A", 10);
    // A service exists but does not match, so the list is empty; the summary does not depend on
    // rows and still prints.
    EXPECT_EQ(Run(), "Schluss:\n");
    r.Service("keine", "A", 10);
    EXPECT_EQ(Run(), "Kopf:\nZeile: text=keine\nFuss:\nSchluss:\n");

    // Freeing the header through Bands clears the band's reference.
    band.Bands.SetHasHeader(false);
    EXPECT_EQ(band.GetHeaderBand(), nullptr);
    EXPECT_EQ(report.FindBand("Kopf"), nullptr);
    EXPECT_EQ(Run(), "Zeile: text=keine\nFuss:\nSchluss:\n");
}

TEST_F(KernRep, AnOuterGroupBreakBreaksTheInnerGroupThoughItsValueIsEqualAndSumsRestartPerGroup) {
    TQRKernLabel& betrag = Label(band, "betrag", "xWertExt");
    TxonQRGroup& outer = report.NewGroup("ReferenzKopf");
    outer.OCLExpression = "referenz";
    Label(outer, "wert", "referenz");
    TxonQRGroup& inner = report.NewGroup("DatumKopf");
    inner.OCLExpression = "datum";
    band.SetHeaderBand(&outer);  // a group band set as header becomes a group
    // The inner group joins the band after the outer one, and this order makes it the nested one.
    inner.SetMaster(&band);
    ASSERT_EQ(band.Groups().size(), 2u);
    TQRKernSimpleBand& footer = report.NewSimpleBand(TBandKind::GroupFooter, "Zwischentotal");
    outer.FooterBand = &footer;
    // Both sums sit in the same footer and read the same label, so their difference comes from the
    // reset alone: after reference B, "gruppe" shows 0.05 and "laufend" 0.60 + 0.05 = 0.65.
    Sum(footer, "gruppe", betrag, true);
    Sum(footer, "laufend", betrag, false);
    TQRKernSimpleBand& summary = report.NewSimpleBand(TBandKind::Summary, "Total");
    Sum(summary, "total", betrag, false);
    // The same date under both references.
    r.Service("a1", "A", 10, 5);
    r.Service("a2", "A", 20, 5);
    r.Service("a3", "A", 30, 5);
    r.Service("b1", "B", 5, 5);
    // DatumKopf appears again before b1 although the date is still the same, because the change
    // from A to B breaks the outer group. Within A it prints once for three rows.
    const std::string expected =
        "ReferenzKopf: wert=A\nDatumKopf:\nZeile: text=a1 | betrag=0.10\nZeile: text=a2 | betrag=0.20\n"
        "Zeile: text=a3 | betrag=0.30\nZwischentotal: gruppe=0.60 | laufend=0.60\n"
        "ReferenzKopf: wert=B\nDatumKopf:\nZeile: text=b1 | betrag=0.05\n"
        "Zwischentotal: gruppe=0.05 | laufend=0.65\nTotal: total=0.65\n";
    EXPECT_EQ(Run(), expected);
    // Sums carried over from the first run would show here: "laufend" would start from 0.65 and
    // print 1.25 after reference A.
    EXPECT_EQ(Run(), expected) << "every generation clears the sums first";

    // Removing the outer group leaves the inner one.
    report.RemoveBand(&outer);
    EXPECT_EQ(band.GetHeaderBand(), nullptr);
    ASSERT_EQ(band.Groups().size(), 1u);
    EXPECT_EQ(band.Groups()[0], &inner);
}

TEST_F(KernRep, LabelsPrintObjectsByTheirTextAndThroughTheirRenderers) {
    Label(band, "wer", "self");
    // The labels are given the address of the renderers, so these must live until Run has
    // finished.
    TKernAsStringRenderer upper;
    // A Renderer gets the band's element and the label's expression and evaluates it itself, while
    // the DispRenderer below gets the value already evaluated.
    upper.OnGetAsString = [](TKernDirectElement* e, int32_t rep, const std::string& expression) {
        return text::UpperCase(e->EvaluateExpressionAsString(expression, rep));
    };
    Label(band, "gross", "text").Renderer = &upper;
    TKernAsStringRenderer bracketed;
    bracketed.OnGetAsString = [](TKernDirectElement* value, int32_t rep, const std::string&) {
        return "[" + value->GetStringRepresentation(rep) + "]";
    };
    Label(band, "ref", "referenz").DispRenderer = &bracketed;
    // The handler ignores the label's expression and supplies the reference, so "egal" never needs
    // to be a valid expression.
    Label(band, "eigen", "egal").OnEvaluate = [](TKernElement* element, const std::string&, TKernSubscriber*,
                                                 TKernIndirectElement* result) {
        result->SetReferenceValue(element->EvaluateExpressionAsDirectElement("referenz"));
    };
    TLeistung* s = r.Service("a1", "A", 10);
    EXPECT_EQ(Run(), "Zeile: text=a1 | wer=" + s->GetStringRepresentation(1) + " | gross=A1 | ref=[A] | eigen=A\n");
}

TEST_F(KernRep, TheFunctionOclReadsTheCurrentElementOfARunningBandAndRefusesAnyOtherRoot) {
    report.NewSimpleBand(TBandKind::Summary, "Schluss");
    // The band is named without quotes and stands for its current element. The appended '!' shows
    // that the result is a text the expression can go on using.
    band.AddLabel<TQRExpr>("ocl").Expression = "OCL(Zeile, 'text') + '!'";
    static_cast<TQRCustomBand*>(report.FindBand("Schluss"))->AddLabel<TQRExpr>("fehler").Expression =
        "OCL(Schluss2, 'text')";
    // In quotes the name is a plain text, not a band, so it is refused just as the unknown name
    // Schluss2 is. The refusal prints as the label's value and the report runs on.
    band.AddLabel<TQRExpr>("keinBand").Expression = "OCL('Zeile', 'text')";
    r.Service("a1", "A", 10);
    EXPECT_EQ(Run(),
              "Zeile: text=a1 | ocl=a1! | keinBand=no valid root assigned.\nSchluss: fehler=no valid root assigned.\n");
}

// A user without the read right on the amount: its label prints empty, and
// a sum fed by it prints "#"; the other labels print.
TEST_F(KernRep, AUserWithoutTheReadRightSeesTheLabelEmptyAndItsSumAsHash) {
    // Two labels read the same amount: this one through the normal evaluation with its read check,
    // the other through a handler of its own. Comparing them separates what the label prints from
    // what its sum may show.
    TQRKernLabel& betrag = Label(band, "betrag", "xWertExt");
    Sum(report.NewSimpleBand(TBandKind::Summary, "Total"), "total", betrag, false);
    // A value that a handler hands over without a check still marks the sum.
    TQRKernLabel& eigen = Label(band, "eigen", "xWertExt");
    eigen.OnEvaluate = [](TKernElement* element, const std::string& expression, TKernSubscriber*,
                          TKernIndirectElement* result) {
        result->SetReferenceValue(element->EvaluateExpressionAsDirectElement(expression));
    };
    Sum(*report.FindBand("Total"), "eigensumme", eigen, false);
    r.Service("a1", "A", 10);
    r.Service("a2", "A", 20);
    EXPECT_EQ(Run(), "Zeile: text=a1 | betrag=0.10 | eigen=0.10\nZeile: text=a2 | betrag=0.20 | eigen=0.20\n"
                     "Total: total=0.30 | eigensumme=0.30\n");
    // The right is withdrawn between two runs of the same report, so the difference in the output
    // comes from the right alone.
    r.refusedRead = {"xWertExt"};
    // "eigen" still prints its amounts, yet its sum turns to "#" like the other one.
    EXPECT_EQ(Run(), "Zeile: text=a1 | betrag= | eigen=0.10\nZeile: text=a2 | betrag= | eigen=0.20\n"
                     "Total: total=# | eigensumme=#\n");
}

TEST_F(KernRep, LabelsEvaluateThroughTheInstalledHookAndWithoutOneStillUnderTheReadCheck) {
    Label(band, "betrag", "xWertExt");
    r.Service("a1", "A", 10);
    int evaluations = 0;
    // The counting hook passes the work on to TryEvaluateOcl, so the output stays the same as
    // without counting. It refers to a local counter and must be replaced before the test ends.
    SetReportLabelHooks({[&](TKernElement* element, const std::string& expression, TKernIndirectElement* result) {
                             ++evaluations;
                             return TryEvaluateOcl(element, expression, result);
                         },
                         nullptr});
    EXPECT_EQ(Run(), "Zeile: text=a1 | betrag=0.10\n");
    // One evaluation for the list plus two labels on the single row; a second service would make
    // it five.
    EXPECT_EQ(evaluations, 3) << "the band's list and both labels";
    // With the hooks empty the labels still evaluate, and the refused amount still prints empty,
    // so the read check does not depend on a hook.
    SetReportLabelHooks({});
    r.refusedRead = {"xWertExt"};
    EXPECT_EQ(Run(), "Zeile: text=a1 | betrag=\n");
}

TEST_F(KernRep, NewBandsAreNamedUniquelyAndRemovingABandClearsEveryReference) {
    TQRKernBand& sub = report.NewKernBand();
    TQRKernBand& other = report.NewKernBand();
    // The numbers run separately for each kind of band: the simple band below starts at 1 again
    // although two bands were already named.
    EXPECT_EQ(sub.Name, "KernBand1");
    EXPECT_EQ(other.Name, "KernBand2");
    EXPECT_EQ(report.NewSimpleBand(TBandKind::Title).Name, "KernSimpleBand1");
    sub.SetMaster(&band);
    // Gives the master a footer first, to show that a sub-band does not take over its master's
    // footer.
    band.Bands.SetHasFooter(true);
    auto* footer = dynamic_cast<TQRKernSimpleBand*>(sub.GetFooterBand());
    EXPECT_EQ(footer, nullptr);
    sub.Bands.SetHasFooter(true);
    footer = dynamic_cast<TQRKernSimpleBand*>(sub.GetFooterBand());
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->MasterBand, &band) << "a footer's master is the band's master";
    TxonQRSumLabel& sum = footer->AddLabel<TxonQRSumLabel>("summe");
    // The sum in the sub-band's footer reads the first label of the master band, the "text" label
    // from SetUp, so removing that band must also clear a reference held by a label elsewhere.
    sum.SetKernLabel(static_cast<TQRKernLabel*>(band.Labels()[0].get()));
    sub.SetKernHandle(&hdlRoot);
    EXPECT_EQ(sub.GetMaster(), nullptr) << "a handle replaces the master";
    // The handle has just displaced the master, so it is set again; otherwise the removal below
    // would find no reference to clear.
    sub.SetMaster(&band);
    report.RemoveBand(&band);
    // The sub-band and its footer outlive the removed master and must be left without pointers to
    // it or to its labels.
    EXPECT_EQ(sub.GetMaster(), nullptr);
    EXPECT_EQ(footer->MasterBand, nullptr);
    EXPECT_EQ(sum.GetKernLabel(), nullptr);
}

}  // namespace
}  // namespace kalmor::test
