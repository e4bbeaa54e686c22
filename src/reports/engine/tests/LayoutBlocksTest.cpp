// The building blocks of the compiled layouts: the page footers of the
// report families and the company line.
#include "reports/engine/LayoutBlocks.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "business/tests/EntryTestSupport.h"
#include "reports/forms/DesignableLayoutBuilder.h"
#include "reports/forms/DesignableLayoutParts.h"
#include "reports/tests/ReportSpace.h"

namespace kalmor::test {
namespace {

// Builds page footers and company lines through the different layout builders and holds them to
// one common geometry. Each footer case wraps a builder in a function of the width, so the same
// checks run for portrait and landscape; labels are then looked up by name, and a missing one is a
// valid answer where the date is optional. The company test stores the setting first and then
// compares the line of the parts with the one in the builder's title.
const TReportLabel* Named(const TReportBand& band, const std::string& name) {
    for (const TReportLabel& l : band.Labels)
        if (l.Name == name) return &l;
    return nullptr;
}

struct FooterCase {
    const char* family;
    // The width is the printable one in millimetres; the caller owns the band that comes back.
    std::function<std::unique_ptr<TReportBand>(double width)> build;
    bool printsDate;  // a left text of its own instead
};

// Every family's page footer: a rule across the width, the date on the left
// and "Seite x von y" right-aligned up to the right margin, under the rule
// and inside the band.
TEST(LayoutBlocks, EveryPageFooterPutsThePageOfPagesAtTheRightMarginUnderItsRule) {
    blocks::TFooterLook narrowPage;
    narrowPage.PageWidth = 34;
    narrowPage.PageCaption = "";
    blocks::TFooterLook leftText;
    leftText.DateWidth = leftText.PageWidth = 60;
    leftText.DateText = "Stand: 31.03.2026";
    // Two of the functions hold their look by reference, so narrowPage and leftText must outlive
    // this table.
    const FooterCase cases[] = {
        {"look of the lists", [](double w) { return blocks::PageFooter(w, blocks::TFooterLook{}); }, true},
        {"narrow page label", [&](double w) { return blocks::PageFooter(w, narrowPage); }, true},
        {"fixed text for the date", [&](double w) { return blocks::PageFooter(w, leftText); }, false},
        {"invoice reports", [](double w) { return layout::PageFooter(w); }, true},
        {"invoice reports with a text", [](double w) { return layout::PageFooter(w, "Stand: 31.03.2026"); }, false},
        {"builder",
         [](double w) {
             // This builder takes an orientation instead of a width: 180 gives portrait and 267
             // landscape, the A4 sides of 210 and 297 less two margins of 15.
             TLayoutBuilder b("Test", w > 200 ? TPageOrientation::Landscape : TPageOrientation::Portrait);
             b.PageFooter();
             // The footer is moved out because the layout does not outlive this call; a unique_ptr
             // member needs the explicit move.
             return std::move(b.Take()->PageFooter);
         },
         true},
        {"designable parts",
         [](double w) {
             TReportLayout layout;
             layout.Page.Orientation = w > 200 ? TPageOrientation::Landscape : TPageOrientation::Portrait;
             // The left label is named Links, so the lookup of Datum finds nothing and printsDate
             // is false for this case.
             layoutparts::AddPageFooter(layout, "Fuss", layoutparts::Caption("Links", "Auswertung", 0, 0, 100));
             return std::move(layout.PageFooter);
         },
         false},
    };
    for (const double width : {180.0, 267.0})
        for (const FooterCase& c : cases) {
            SCOPED_TRACE(std::string(c.family) + " " + std::to_string(width));
            std::unique_ptr<TReportBand> band = c.build(width);
            // A missing band ends the test here, before the checks below dereference it.
            ASSERT_TRUE(band);
            EXPECT_EQ(band->Kind, TBandKind::PageFooter);
            ASSERT_FALSE(band->Labels.empty());
            // The rule has to be the first label; the loop at the end relies on that to leave it
            // out.
            const TLabelStyle& rule = band->Labels.front().Style;
            EXPECT_TRUE(rule.Rule);
            EXPECT_DOUBLE_EQ(rule.X, 0);
            EXPECT_DOUBLE_EQ(rule.Width, width);
            const TReportLabel* page = Named(*band, "Seite");
            ASSERT_TRUE(page);
            EXPECT_EQ(page->System, TSystemData::PageOfPages);
            EXPECT_EQ(page->Style.Align, TLabelAlign::Right);
            // The right edge is what counts: a label may be narrow or wide as long as X plus Width
            // meets the margin.
            EXPECT_DOUBLE_EQ(page->Style.X + page->Style.Width, width);
            const TReportLabel* date = Named(*band, "Datum");
            // Checks both directions: a date that is missing and one that is printed beside a
            // fixed text.
            EXPECT_EQ(date != nullptr, c.printsDate);
            if (date) {
                EXPECT_EQ(date->System, TSystemData::Date);
                EXPECT_DOUBLE_EQ(date->Style.X, 0);
                // The date must end before the page label begins, or the two would print over each
                // other.
                EXPECT_LE(date->Style.X + date->Style.Width, page->Style.X);
            }
            for (const TReportLabel& l : band->Labels) {
                // Compared by address, since the rule itself cannot lie below its own Y.
                if (&l == &band->Labels.front()) continue;
                EXPECT_GT(l.Style.Y, rule.Y) << l.Name;
                EXPECT_LE(l.Style.Y + l.Style.Height, band->Height) << l.Name;
            }
        }
}

// The company line prints the setting; the parts leave it out without a
// company, the builder's title keeps its (empty) label.
TEST(LayoutBlocks, TheCompanyLineShowsTheSettingAndIsLeftOutOfThePartsWithoutOne) {
    for (const std::string company : {"", "Muster AG"}) {
        SCOPED_TRACE(company);
        // A new space for each pass keeps the company of one pass out of the other.
        ReportSpace r;
        // Neither AddCompany nor Title is handed a company, so the setting has to be stored before
        // they are called.
        if (!company.empty()) SetStringSetting(r.space.System(), "Firma", company);
        TReportBand band;
        blocks::AddCompany(band, 120);
        TLayoutBuilder b("Test");
        // The title belongs to the builder, and line below points into it, so b must stay alive
        // until the last comparison.
        const TReportBand& title = b.Title("Titel");
        const TReportLabel* line = Named(title, "Firma");
        ASSERT_TRUE(line);
        EXPECT_EQ(line->Caption, company);
        EXPECT_DOUBLE_EQ(line->Style.Size, 9);
        if (company.empty()) {
            EXPECT_TRUE(band.Labels.empty());
            // Without a company there is no label to index, so the checks below are passed over.
            continue;
        }
        ASSERT_EQ(band.Labels.size(), 1u);
        EXPECT_EQ(band.Labels[0].Name, "Firma");
        EXPECT_EQ(band.Labels[0].Caption, company);
        EXPECT_DOUBLE_EQ(band.Labels[0].Style.Width, 120);
        // Both ways of making the line must agree on its height.
        EXPECT_EQ(band.Labels[0].Style.Height, line->Style.Height);
    }
}

}  // namespace
}  // namespace kalmor::test
