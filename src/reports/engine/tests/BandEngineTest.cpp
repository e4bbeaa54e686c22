// Generation: the band pass over lists of the object space, groups, labels
// and sums, compared as record streams.
#include "reports/engine/BandEngine.h"

#include <gtest/gtest.h>

#include "reports/engine/EngineExpression.h"
#include "reports/engine/Pagination.h"
#include "reports/tests/ReportSpace.h"

namespace kalmor::test {
namespace {

TReportLabel Label(const std::string& name, const std::string& expression) {
    TReportLabel l;
    l.Name = name;
    l.Expression = expression;
    return l;
}

// The source is the name of another label, not an expression: the tests sum "betrag", whose own
// expression is xWertExt. With reset the sum starts again from nothing each time it has been
// printed.
TReportLabel SumLabel(const std::string& name, const std::string& source, bool reset) {
    TReportLabel l;
    l.Name = name;
    l.SumOf = source;
    l.ResetAfterPrint = reset;
    return l;
}

// The casts are unchecked, so this order fits only lists that hold nothing but TLeistung objects.
bool ByText(TKernObject* a, TKernObject* b) {
    return static_cast<TLeistung*>(a)->TextMember()->GetAsString() <
           static_cast<TLeistung*>(b)->TextMember()->GetAsString();
}

// Each test gets a fresh space and layout. Run makes a new engine on every call but works on the
// same layout and space, so a test can change either between two runs and compare the results.
struct BandEngine : ::testing::Test {
    ReportSpace r;
    TReportLayout layout;

    // The services of the space, by text.
    TReportBand& Services() {
        // The explicit order by text makes the expected streams independent of the order in which
        // a test creates its services.
        TReportBand& band = layout.AddDetail("Zeile", "Leistung.allInstances");
        band.Before = ByText;
        band.Add(Label("text", "text"));
        return band;
    }
    std::string Run() {
        TBandEngine engine(layout);
        return engine.Generate(r.user).Text();
    }
};

TEST_F(BandEngine, ADetailBandOverAnEmptyListPrintsNeitherHeaderNorFooter) {
    TReportBand& band = layout.AddDetail("Zeile", "Leistung.allInstances->select(text = 'keine')");
    band.Add(Label("text", "text"));
    band.Header = MakeBand("Kopf", TBandKind::Header, 5);
    band.Footer = MakeBand("Fuss", TBandKind::Footer, 5);
    layout.Summary = MakeBand("Schluss", TBandKind::Summary, 5);
    r.Service("eine", "A", 10);
    // The select finds nothing among the services, so the detail band drops out with its header
    // and footer, while the summary, which belongs to the layout, still prints.
    EXPECT_EQ(Run(), "Schluss:\n");
    // One matching element is enough to bring header and footer back; the service "eine" stays
    // filtered out.
    r.Service("keine", "A", 10);
    EXPECT_EQ(Run(), "Kopf:\nZeile: text=keine\nFuss:\nSchluss:\n");
}

TEST_F(BandEngine, AnOuterGroupBreakBreaksTheInnerGroupEvenWhenItsValueIsEqual) {
    TReportBand& band = Services();
    // The order of the groups is their nesting: Referenz is added first and is the outer one,
    // Datum the inner.
    for (const char* name : {"Referenz", "Datum"}) {
        TReportGroup& g = band.Groups.emplace_back();
        g.Name = name;
        g.Expression = text::LowerCase(name) == "referenz" ? "referenz" : "datum";
        g.Header = MakeBand(std::string(name) + "Kopf", TBandKind::GroupHeader, 5);
        g.Header->Add(Label("wert", g.Expression));
        g.Footer = MakeBand(std::string(name) + "Fuss", TBandKind::GroupFooter, 5);
    }
    // The same date in both references: the inner group breaks with the outer one.
    r.Service("a1", "A", 10, 5);
    r.Service("a2", "A", 10, 5);
    // Only the reference changes here, from A to B. Comparing the dates alone would find
    // 05.03.2026 twice and print no DatumFuss and DatumKopf in between. Footers close from the
    // inner group outwards, headers open from the outer group inwards.
    r.Service("b1", "B", 10, 5);
    EXPECT_EQ(Run(),
              "ReferenzKopf: wert=A\nDatumKopf: wert=05.03.2026\nZeile: text=a1\nZeile: text=a2\n"
              "DatumFuss:\nReferenzFuss:\n"
              "ReferenzKopf: wert=B\nDatumKopf: wert=05.03.2026\nZeile: text=b1\nDatumFuss:\nReferenzFuss:\n");
}

TEST_F(BandEngine, SumsAddAmountsExactlyAndRestartAfterPrintWhenAsked) {
    TReportBand& band = Services();
    band.Add(Label("betrag", "xWertExt"));
    TReportGroup& g = band.Groups.emplace_back();
    g.Name = "Referenz";
    g.Expression = "referenz";
    g.Footer = MakeBand("Zwischentotal", TBandKind::GroupFooter, 5);
    // Both labels add the same amounts in the same footer and differ only in the reset: after 0.60
    // for reference A, "gruppe" begins again and shows 0.05 for B, while "laufend" goes on to
    // 0.65.
    g.Footer->Add(SumLabel("gruppe", "betrag", true));
    g.Footer->Add(SumLabel("laufend", "betrag", false));
    layout.Summary = MakeBand("Total", TBandKind::Summary, 5);
    // The summary keeps a sum of its own, which the reset of "gruppe" in the group footer must not
    // touch.
    layout.Summary->Add(SumLabel("total", "betrag", false));
    // The third argument is in hundredths: 10 prints as 0.10.
    r.Service("a1", "A", 10);
    r.Service("a2", "A", 20);
    r.Service("a3", "A", 30);
    r.Service("b1", "B", 5);
    const std::string expected =
        "Zeile: text=a1 | betrag=0.10\nZeile: text=a2 | betrag=0.20\nZeile: text=a3 | betrag=0.30\n"
        "Zwischentotal: gruppe=0.60 | laufend=0.60\n"
        "Zeile: text=b1 | betrag=0.05\nZwischentotal: gruppe=0.05 | laufend=0.65\nTotal: total=0.65\n";
    // The layout is used again for the second run, so a sum carried over would print a total of
    // 1.30 instead of 0.65.
    EXPECT_EQ(Run(), expected);
    // A second generation starts with cleared sums.
    EXPECT_EQ(Run(), expected);
}

TEST_F(BandEngine, LabelsPrintObjectsByTheirTextAndWhatMayNotBeReadAsEmptyAndItsSumAsHash) {
    TReportBand& band = Services();
    band.Add(Label("betrag", "xWertExt"));
    // The expression "self" gives the object itself, which prints as its string representation 1.
    band.Add(Label("wer", "self"));
    TReportLabel renderer = Label("gross", "text");
    // The renderer is handed the element and the label's expression and its result is what the
    // label prints, so it has to evaluate the expression itself.
    renderer.Renderer = [](TKernElement* e, int32_t rep, const std::string& expression) {
        return text::UpperCase(e->EvaluateExpressionAsString(expression, rep));
    };
    band.Add(renderer);
    layout.Summary = MakeBand("Total", TBandKind::Summary, 5);
    layout.Summary->Add(SumLabel("total", "betrag", false));
    TLeistung* s = r.Service("a1", "A", 10);
    const std::string shown = s->GetStringRepresentation(1);
    EXPECT_EQ(Run(), "Zeile: text=a1 | betrag=0.10 | wer=" + shown + " | gross=A1\nTotal: total=0.10\n");
    // From here on reading the amount is refused. The field prints empty, and the sum prints "#"
    // rather than a total that lacks an amount.
    r.refusedRead = {"xWertExt"};
    EXPECT_EQ(Run(), "Zeile: text=a1 | betrag= | wer=" + shown + " | gross=A1\nTotal: total=#\n");
}

TEST_F(BandEngine, ChildAndSubDetailBandsFollowTheirElement) {
    TReportBand& band = Services();
    // A child band has no list of its own; its labels read the element of the detail band it hangs
    // on.
    band.Children.push_back(MakeBand("Notiz", TBandKind::Child, 4));
    band.Children.back()->Add(Label("ref", "referenz"));
    auto sub = MakeBand("Unter", TBandKind::Detail, 4);
    // Evaluated on the parent's element, "self" yields just that element, so the sub-detail prints
    // once per service. It comes after the child band.
    sub->Expression = "self";
    sub->Add(Label("datum", "datum"));
    // The layout takes over the sub-detail here, so it has to be filled before the move.
    band.SubDetails.push_back(std::move(sub));
    r.Service("a1", "A", 10, 2);
    r.Service("b1", "B", 10, 3);
    EXPECT_EQ(Run(), "Zeile: text=a1\nNotiz: ref=A\nUnter: datum=02.03.2026\n"
                     "Zeile: text=b1\nNotiz: ref=B\nUnter: datum=03.03.2026\n");
}

// Each page as the names of its bands with their texts, one band a line.
std::vector<std::string> PageTexts(const TPagedReport& paged) {
    std::vector<std::string> pages;
    for (const TReportPage& page : paged.Pages) {
        std::string text;
        for (const TPlacedBand& band : page.Bands) {
            text += band.Record->Band->Name;
            // Empty texts are left out, so a band without any text appears as its bare name.
            for (const std::string& t : band.Texts)
                if (!t.empty()) text += " " + t;
            text += "\n";
        }
        pages.push_back(text);
    }
    return pages;
}

TEST_F(BandEngine, ABandThatBeginsAPagePerElementBreaksBeforeTheElementsFirstRecord) {
    TReportBand& band = Services();
    band.Header = MakeBand("Kopf", TBandKind::Header, 5);
    band.Footer = MakeBand("Fuss", TBandKind::Footer, 5);
    TReportGroup& g = band.Groups.emplace_back();
    g.Name = "Referenz";
    g.Expression = "referenz";
    g.Header = MakeBand("RefKopf", TBandKind::GroupHeader, 5);
    g.Header->Add(Label("ref", "referenz"));
    g.Footer = MakeBand("RefFuss", TBandKind::GroupFooter, 5);
    layout.Title = MakeBand("Titel", TBandKind::Title, 10);
    layout.PageFooter = MakeBand("Seitenfuss", TBandKind::PageFooter, 5);
    // The page number is system data. The footer is evaluated once for the whole report, so its
    // number can only be filled in page by page during pagination.
    TReportLabel page;
    page.Name = "seite";
    page.System = TSystemData::PageNumber;
    layout.PageFooter->Add(page);
    r.Service("a1", "A", 10);
    r.Service("a2", "A", 10);
    r.Service("b1", "B", 10);
    const struct {
        bool newPage;
        std::vector<std::string> pages;
    } cases[] = {
        {false,
         {"Titel\nKopf\nRefKopf A\nZeile a1\nZeile a2\nRefFuss\nRefKopf B\nZeile b1\nRefFuss\nFuss\nSeitenfuss 1\n"}},
        // Within a group the band itself begins the page; where a group
        // breaks, its header does, and the footer of the group before stays
        // on the page before. The page footer and its number on every page.
        {true,
         {"Titel\nKopf\nRefKopf A\nZeile a1\nSeitenfuss 1\n", "Zeile a2\nRefFuss\nSeitenfuss 2\n",
          "RefKopf B\nZeile b1\nRefFuss\nFuss\nSeitenfuss 3\n"}},
    };
    // The same layout runs twice and only NewPage differs. With it set, three services give three
    // pages: the first element stays on the page of the title and the header, and no empty page
    // comes before it.
    for (const auto& c : cases) {
        band.NewPage = c.newPage;
        TBandEngine engine(layout);
        // The stream is a named local so that it lives while PageTexts reads the names of the
        // bands through the placed records.
        const TRecordStream stream = engine.Generate(r.user);
        EXPECT_EQ(PageTexts(Paginate(layout, stream, "17.12.2026")), c.pages) << c.newPage;
    }
}

TEST_F(BandEngine, TheEngineFunctionOclReadsTheCurrentElementOfTheNamedBand) {
    TReportBand& band = Services();
    TReportLabel ocl;
    ocl.Name = "engine";
    // The first argument of OCL is the bare name of a band, the second a quoted expression
    // evaluated on that band's current element.
    ocl.EngineExpression = "'Ref ' + OCL(Zeile, 'referenz')";
    band.Add(ocl);
    // Same label with a band that the layout does not have: the message becomes the printed text,
    // and the rest of the record prints as usual.
    TReportLabel wrong = ocl;
    wrong.Name = "falsch";
    wrong.EngineExpression = "OCL(Nirgends, 'referenz')";
    band.Add(wrong);
    r.Service("a1", "A", 10);
    EXPECT_EQ(Run(), "Zeile: text=a1 | engine=Ref A | falsch=no valid root assigned.\n");

    struct Case {
        const char* expression;
        const char* result;
    };
    // Without a context only the syntax and plain arithmetic are at work. A text on the left makes
    // + join, so 'a' + 1 gives a1. Positions count from 1: in OCL(Zeile 'x') the quote stands at
    // 11, and 'open, five characters long, ends before position 6.
    for (const Case& c : {Case{"1 + 2", "3"}, Case{"'it''s'", "it's"}, Case{"'a' + 1", "a1"},
                          Case{"OCL(1, 'x')", "no valid root assigned."}, Case{"OCL(Zeile 'x')", "',' expected at 11"}, Case{"'open", "unterminated text at 6"}})
        EXPECT_EQ(EvaluateEngineExpression(c.expression, nullptr).AsString(), c.result) << c.expression;
}

}  // namespace
}  // namespace kalmor::test
