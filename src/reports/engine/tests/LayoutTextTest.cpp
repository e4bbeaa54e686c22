// The layout text of designable reports: written, read and written again
// byte for byte, and what the reader refuses.
#include "reports/engine/LayoutText.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "reports/engine/ListReport.h"
#include "testing/base/Messages.h"

namespace kalmor {
namespace {

std::unique_ptr<TReportLayout> RichLayout() {
    TListReportSpec spec;
    // Quotes here, a line break in the company and an umlaut in the subtitle test the quoting of
    // texts, which must keep a value on its line.
    spec.Name = "Leistungen \"alle\"";
    spec.Company = "Muster AG\nBern";
    spec.Title = "Leistungen";
    spec.Subtitle = "März 2026";
    spec.Orientation = TPageOrientation::Landscape;
    // The last value of a column asks for its total; Minuten and Betrag have it, and the group
    // footer gets sums for them.
    spec.Columns = {{"Datum", "Datum", "datum", 25.5, TLabelAlign::Left, "dd/mm/yyyy", nullptr, 1, false},
                    {"Minuten", "Zeit", "minutenExt", 20, TLabelAlign::Right, "h:nn", nullptr, 3, true},
                    {"Betrag", "Betrag", "xWertExt", 25, TLabelAlign::Right, "#,0.00;-#,0.00", nullptr, 1, true}};
    spec.Groups = {{"Projekt", "referenz", true}};
    std::unique_ptr<TReportLayout> layout = BuildListReport(spec);
    TReportBand& detail = *layout->Details.front();
    detail.Children.push_back(MakeBand("Notiz", TBandKind::Child, 4));
    TReportLabel engine;
    engine.Name = "engine";
    // A tab and a backslash at the very end: an unescaped backslash there would run into the
    // closing quote.
    engine.EngineExpression = "'Ref: ' + OCL(Zeile, 'referenz')\t\\";
    engine.Style.WordWrap = true;
    detail.Children.back()->Add(engine);
    detail.SubDetails.push_back(MakeBand("Spesen", TBandKind::Detail, 4));
    detail.SubDetails.back()->Expression = "spesen->select(betrag > 0)";
    detail.Header = MakeBand("Kopf", TBandKind::Header, 3);
    // 3.25 has an exact binary form, so a height with decimals can be compared without rounding.
    detail.Footer = MakeBand("Fuss", TBandKind::Footer, 3.25);
    // The values are name, root, master, expression and fields; the second field has a name but no
    // expression, which must survive too.
    layout->DataViews.push_back({"Projekte", "Eintraege", "", "self->select(aktiv)", {{"Text", "text"}, {"aktiv", ""}}});
    // This view hangs on the first one by its master's name, and its list of fields is empty.
    layout->DataViews.push_back({"Spesen", "", "Projekte", "spesen", {}});
    // Band and label refer to the data view by name only, so the text needs no more than that name
    // to restore the link.
    detail.PipelineName = "Projekte";
    detail.Labels[0].CondPipeline = "Projekte";
    detail.Labels[0].CondField = "aktiv";
    return layout;
}

TEST(LayoutText, ALayoutWrittenReadAndWrittenAgainIsByteIdentical) {
    const std::string written = WriteLayoutText(*RichLayout());
    ASSERT_TRUE(IsLayoutText(written));
    const std::unique_ptr<TReportLayout> read = ReadLayoutText(written);
    // Equal texts alone are not enough: a property the writer forgot would be absent from both,
    // which is why values are checked below.
    EXPECT_EQ(WriteLayoutText(*read), written);
    // What was read is the layout, not only its text.
    EXPECT_EQ(read->Page.Orientation, TPageOrientation::Landscape);
    ASSERT_EQ(read->Details.size(), 1u);
    const TReportBand& detail = *read->Details.front();
    ASSERT_EQ(detail.Groups.size(), 1u);
    EXPECT_TRUE(detail.Groups[0].NewPage);
    // Index 2 is the sum of the Minuten column; it must be reset after printing, or the next group
    // would go on adding to it.
    EXPECT_EQ(detail.Groups[0].Footer->Labels[2].SumOf, "Minuten");
    EXPECT_TRUE(detail.Groups[0].Footer->Labels[2].ResetAfterPrint);
    EXPECT_EQ(detail.Children[0]->Labels[0].EngineExpression, "'Ref: ' + OCL(Zeile, 'referenz')\t\\");
    EXPECT_TRUE(detail.Children[0]->Labels[0].Style.WordWrap);
    // Word wrap was set on one label only, so the flag must not spread to others.
    EXPECT_FALSE(detail.Labels[0].Style.WordWrap);
    EXPECT_EQ(detail.SubDetails[0]->Expression, "spesen->select(betrag > 0)");
    EXPECT_DOUBLE_EQ(detail.Footer->Height, 3.25);
    EXPECT_EQ(read->Title->Labels[0].Caption, "Muster AG\nBern");
    EXPECT_EQ(read->PageFooter->Labels[2].System, TSystemData::PageOfPages);
    ASSERT_EQ(read->DataViews.size(), 2u);
    EXPECT_EQ(read->DataViews[0].Root, "Eintraege");
    EXPECT_EQ(read->DataViews[0].Fields[0].Expression, "text");
    EXPECT_EQ(read->DataViews[1].Master, "Projekte");
    EXPECT_EQ(detail.PipelineName, "Projekte");
    EXPECT_EQ(detail.Labels[0].CondField, "aktiv");
}

TEST(LayoutText, ALayoutOfTheOlderVersionOneIsReadWithoutDataViewsAndWrittenInTheNewVersion) {
    // Written out by hand, because the writer produces only the new version. It has no data views,
    // no pipeline on the band and no word wrap on the label.
    const std::string older =
        "KalmorReportLayout 1\n"
        "layout name=\"alt\" orientation=portrait left=15 top=12 right=15 bottom=12 firstPageHeader=1\n"
        "band kind=detail name=\"Zeile\" height=5 keepTogether=0 expression=\"eintraege\" {\n"
        "  label name=\"Text\" caption=\"\" expression=\"text\" engine=\"\" representation=1 format=\"\" "
        "sumOf=\"\" resetAfterPrint=0 system=none x=0 y=0 width=30 height=4.5 align=left font=\"Arial\" size=9 bold=0 "
        "rule=0\n"
        "}\n";
    const std::unique_ptr<TReportLayout> read = ReadLayoutText(older);
    ASSERT_EQ(read->Details.size(), 1u);
    EXPECT_TRUE(read->DataViews.empty());
    EXPECT_EQ(read->Details[0]->PipelineName, "");
    EXPECT_EQ(read->Details[0]->Labels[0].Expression, "text");
    const std::string written = WriteLayoutText(*read);
    // Position 0 means the text begins with this line: reading version 1 and writing gives version
    // 3.
    EXPECT_EQ(written.rfind("KalmorReportLayout 3\n", 0), 0u);
    EXPECT_EQ(WriteLayoutText(*ReadLayoutText(written)), written);
    // What version 1 did not know is refused in it, not half read.
    std::string withPipeline = older;
    // The 22 characters replaced are those of the searched text, 10 for the word, 1 for the equals
    // sign and 11 for the quoted value. The label's expression differs, so only the band is hit.
    withPipeline.replace(withPipeline.find("expression=\"eintraege\""), 22, "expression=\"eintraege\" pipeline=\"X\"");
    EXPECT_EQ(test::MessageOf<ELayoutTextError>([&] { ReadLayoutText(withPipeline); }),
              "Berichtvorlage, Zeile 3: unknown pipeline");
}

TEST(LayoutText, AFileIsImportedWhenItHoldsALayoutOfOursAndExportedWholeOrNotAtAll) {
    // The process number keeps test runs at the same time out of each other's folder.
    const std::string folder = ::testing::TempDir() + "layout-files-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/Liste.txt";
    WriteLayoutFile(path, *RichLayout());
    EXPECT_EQ(WriteLayoutText(*ReadLayoutFile(path)), WriteLayoutText(*RichLayout()));
    // A finished export leaves no file of the temporary name beside the target.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    EXPECT_EQ(test::MessageOf<ELayoutTextError>([&] { ReadLayoutFile(folder + "/fehlt.txt"); }),
              "Die Datei " + folder + "/fehlt.txt kann nicht gelesen werden.");
    {
        // The block closes the stream, so the content is on disk before the file is read.
        std::ofstream foreign(folder + "/fremd.rtm");
        foreign << "object ppReport: TppReport\nend\n";
    }
    EXPECT_EQ(test::MessageOf<ELayoutTextError>([&] { ReadLayoutFile(folder + "/fremd.rtm"); }),
              "Die Datei " + folder + "/fremd.rtm enthält keine Berichtvorlage dieses Programms.");
    {
        std::ofstream large(folder + "/gross.txt");
        // The first line is valid, so the size alone decides: 21 characters and 1048586 spaces
        // exceed the limit of 1048576.
        large << "KalmorReportLayout 2\n" << std::string((1 << 20) + 10, ' ');
    }
    EXPECT_EQ(test::MessageOf<ELayoutTextError>([&] { ReadLayoutFile(folder + "/gross.txt"); }),
              "Berichtvorlage, Zeile 0: text over 1 MiB");

    // The subfolder does not exist and is not created by the export, so the error names the full
    // target path.
    EXPECT_EQ(test::MessageOf<ELayoutTextError>([&] { WriteLayoutFile(folder + "/fehlt/x.txt", *RichLayout()); }),
              "Die Berichtvorlage kann nicht in die Datei " + folder + "/fehlt/x.txt geschrieben werden.");
    std::filesystem::remove_all(folder);
}

TEST(LayoutText, TheReaderRefusesWhatIsNoLayoutOfOursWithTheLineAndNothingHalfRead) {
    EXPECT_FALSE(IsLayoutText("object ppReport: TppReport\n  AutoStop = False\nend\n"));
    EXPECT_FALSE(IsLayoutText(""));
    const std::string head = "KalmorReportLayout 1\nlayout name=\"x\" orientation=portrait left=15 top=12 right=15 "
                             "bottom=12 firstPageHeader=1\n";
    // The brace stays open; a case has to close the band itself or expects the error for it.
    const std::string band = "band kind=detail name=\"Zeile\" height=5 keepTogether=0 expression=\"eintraege\" {\n";
    std::string deep = head;
    for (int i = 0; i < 20; ++i) deep += band;
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"KalmorReportLayout 4\n",
         "Berichtvorlage, Zeile 1: version 4 of a newer program (this program reads versions 1 to 3)"},
        {"KalmorReportLayout 0\n" + head.substr(head.find('\n') + 1),
         "Berichtvorlage, Zeile 1: version 0 of an older program is no longer read (this program reads versions 1 to 3); "
         "the compiled layout is not replaced"},
        {"KalmorReportLayout 1.0\n", "Berichtvorlage, Zeile 1: unknown version"},
        {"KalmorReportLayout 01\n", "Berichtvorlage, Zeile 1: unknown version"},
        {"KalmorReportLayout \n", "Berichtvorlage, Zeile 1: unknown version"},
        {head + band, "Berichtvorlage, Zeile 3: } expected"},
        {head + "band kind=detail name=\"Zeile height=5 {\n", "Berichtvorlage, Zeile 3: unterminated text"},
        {head + "band kind=detail name=\"Z\" height=5 keepTogether=0 expression=\"\" colour=red {\n}\n",
         "Berichtvorlage, Zeile 3: unknown colour"},
        {head + "band kind=detail name=\"Z\" height=1e9 keepTogether=0 expression=\"\" {\n}\n",
         "Berichtvorlage, Zeile 3: height must be a number"},
        {head + "band kind=header name=\"Z\" height=5 keepTogether=0 expression=\"\" {\n}\n",
         "Berichtvorlage, Zeile 4: a band of this kind belongs inside a detail band"},
        {head + "band kind=title name=\"T\" height=5 keepTogether=0 expression=\"\" {\n}\n"
                "band kind=title name=\"T\" height=5 keepTogether=0 expression=\"\" {\n}\n",
         "Berichtvorlage, Zeile 6: a second band of this kind"},
        {head + "band kind=detail name=\"Z\" height=5 keepTogether=2 expression=\"\" {\n}\n",
         "Berichtvorlage, Zeile 3: keepTogether must be 0 or 1"},
        {head + "\n", "Berichtvorlage, Zeile 3: empty line"},
        {deep, "Berichtvorlage, Zeile 19: nested too deeply"},
        {head + std::string(1 << 20, ' '), "Berichtvorlage, Zeile 0: text over 1 MiB"},
    };
    // Only the first 200 characters go into a failure's output, since one of the texts is over a
    // mebibyte long.
    for (const Case& c : cases)
        EXPECT_EQ(test::MessageOf<ELayoutTextError>([&] { ReadLayoutText(c.text); }), c.message) << c.text.substr(0, 200);
}

}  // namespace
}  // namespace kalmor
