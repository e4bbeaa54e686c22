// The grid export: cell types by renderer, the workbook's layout and
// formats, the text format, and an object grid turned into a table.
#include "reports/office/GridExport.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "app/dbmQorU.h"
#include "binding/KernListHandles.h"
#include "binding/xonKernGrid.h"
#include "kern/KernAttributes.h"
#include "platform/DateTime.h"
#include "reports/office/OfficeTemplate.h"
#include "reports/tests/ReportSpace.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

// Passes the same string as value and as display text, so line-break handling and quoting can be
// followed from one input. The unit is Plain because no renderer is involved.
TExportCell Text(const std::string& text) { return CellOfValue(Variant(text), text, TExportUnit::Plain); }

// The cell of the sheet by reference: its value (a shared string's text)
// and its style's number format code.
struct SheetReader {
    // Holds the shared strings in file order. A cell of type "s" stores only a position in this
    // list.
    std::vector<std::string> strings;
    // The nodes that Cell and Style return are handles into these two documents, so use them only
    // while the reader exists.
    pugi::xml_document sheet, styles;
    std::map<std::string, std::string> formats;  // numFmtId -> code

    // Reads the package once and keeps it parsed. The shared strings are fetched with [], so a
    // workbook without that part just yields no strings, while a missing sheet or styles part
    // throws from at() and fails the test.
    explicit SheetReader(const std::string& path) {
        office::TPackage package = office::ReadPackageFile(path);
        pugi::xml_document shared;
        shared.load_string(package.Parts["xl/sharedStrings.xml"].c_str());
        for (pugi::xml_node si : shared.document_element().children("si")) strings.push_back(si.child("t").text().get());
        sheet.load_string(package.Parts.at("xl/worksheets/sheet1.xml").c_str());
        styles.load_string(package.Parts.at("xl/styles.xml").c_str());
        for (pugi::xml_node f : styles.document_element().child("numFmts").children("numFmt"))
            formats[f.attribute("numFmtId").value()] = f.attribute("formatCode").value();
        // Built-in number formats are referred to by id alone and do not appear under numFmts, so
        // the ones the tests meet are entered by hand. Without them NumberFormat would answer "?".
        formats["0"] = "General";
        formats["1"] = "0";
        formats["2"] = "0.00";
        formats["49"] = "@";
    }
    // Finds the row that contains the reference, then looks the cell up again within it. If no row
    // has it, the second lookup runs on a null node and gives a null node, which tests as false.
    pugi::xml_node Cell(const std::string& ref) const {
        return sheet.document_element().child("sheetData").find_child([&](pugi::xml_node row) {
            return static_cast<bool>(row.find_child_by_attribute("c", "r", ref.c_str()));
        }).find_child_by_attribute("c", "r", ref.c_str());
    }
    // For a cell with t="s" and v=0 the result is strings[0]; for other types it is the raw v
    // text. A missing cell gives an empty string.
    std::string Value(const std::string& ref) const {
        pugi::xml_node cell = Cell(ref);
        const std::string v = cell.child("v").text().get();
        return std::string(cell.attribute("t").value()) == "s" ? strings.at(std::stoul(v)) : v;
    }
    // The s attribute is a position in cellXfs, so s=2 means two steps from the first entry. A
    // cell without the attribute gets index 0, the default style.
    pugi::xml_node Style(const std::string& ref) const {
        const int index = Cell(ref).attribute("s").as_int();
        pugi::xml_node xf = styles.document_element().child("cellXfs").first_child();
        for (int i = 0; i < index; ++i) xf = xf.next_sibling();
        return xf;
    }
    // An id without a known code gives "?", so a comparison fails with a visible value.
    std::string NumberFormat(const std::string& ref) const {
        auto found = formats.find(Style(ref).attribute("numFmtId").value());
        return found == formats.end() ? "?" : found->second;
    }
    // Follows the chain from cell to style to font, where fontId is again a position. Only the
    // presence of the b element counts; its val attribute is not looked at.
    bool Bold(const std::string& ref) const {
        const int font = Style(ref).attribute("fontId").as_int();
        pugi::xml_node f = styles.document_element().child("fonts").first_child();
        for (int i = 0; i < font; ++i) f = f.next_sibling();
        return static_cast<bool>(f.child("b"));
    }
    // Takes the same path as Bold. A font without a size element gives 0.
    double FontSize(const std::string& ref) const {
        const int font = Style(ref).attribute("fontId").as_int();
        pugi::xml_node f = styles.document_element().child("fonts").first_child();
        for (int i = 0; i < font; ++i) f = f.next_sibling();
        return f.child("sz").attribute("val").as_double();
    }
};

TEST(GridExport, CellsAreTypedByTheirValueAndTheColumnsRenderer) {
    // The date cell's number format is compared below with the ShortDateFormat of these settings,
    // so they are installed before any cell is built.
    SetFormatSettings(SwissGermanFormatSettings());
    EXPECT_EQ(UnitOfRenderer("dbmQOR.MinuteRenderer"), TExportUnit::Minutes);
    EXPECT_EQ(UnitOfRenderer("rndtabminuten"), TExportUnit::Minutes);
    EXPECT_EQ(UnitOfRenderer("TimeRenderer"), TExportUnit::Time);
    // A date renderer needs no unit of its own: the date cell below is built as Plain and still
    // becomes a date through its value.
    EXPECT_EQ(UnitOfRenderer("DateRenderer"), TExportUnit::Plain);

    TExportTable table;
    table.Title = "Liste: März";
    table.Heads = {"Text", "Minuten", "Zeit", "Betrag", "Datum", "Anzahl"};
    table.Widths = {20, 8, 8, 10, 10, 6};
    // The 0.75 is three quarters of a day, 18:00. It is there to show that the export drops the
    // time.
    TDateTime day = EncodeDate(2026, 3, 14) + 0.75;
    // The same 90 minutes go in twice: as Minutes they become 90 / 60 = 1.5 hours, as Time 90 /
    // 1440 = 0.0625 of a day. The currency is scaled by 10000, so 12345000 is 1234.50.
    table.Rows.push_back({Text("Zeile 1\r\nZeile 2"), CellOfValue(Variant(int32_t{90}), "1:30", TExportUnit::Minutes),
                          CellOfValue(Variant(int32_t{90}), "01:30", TExportUnit::Time),
                          CellOfValue(Variant(Currency::FromScaled(12345000)), "1234.50", TExportUnit::Plain),
                          CellOfValue(Variant::FromDateTime(day), "14.03.2026", TExportUnit::Plain),
                          CellOfValue(Variant(int32_t{7}), "7", TExportUnit::Plain)});
    // 900000 / 10000 is 90 minutes, held as currency instead of an integer. The rest of the row
    // covers the kinds of empty cell: a null value, an empty text and a default cell.
    table.Rows.push_back({Text("Er sagt \"Ja\""), CellOfValue(Variant(Currency::FromScaled(900000)), "90", TExportUnit::Minutes),
                          CellOfValue(Variant::Null(), "", TExportUnit::Time), Text(""), TExportCell{}, TExportCell{}});
    EXPECT_EQ(table.Rows[0][0].Text, "Zeile 1\nZeile 2") << "carriage returns removed";
    EXPECT_EQ(table.Rows[0][4].Date, EncodeDate(2026, 3, 14)) << "the date part";

    TestDir dir;
    WriteWorkbook(table, dir.File("liste.xlsx"));
    SheetReader book(dir.File("liste.xlsx"));
    EXPECT_EQ(book.Value("A1"), "Liste: März");
    EXPECT_TRUE(book.Bold("A1"));
    EXPECT_EQ(book.FontSize("A1"), 16);
    EXPECT_FALSE(book.Cell("A2")) << "row 2 stays empty";
    // With a title in row 1 and a blank row 2, the heads stand in row 3 and the data starts in row
    // 4.
    EXPECT_EQ(book.Value("B3"), "Minuten");
    EXPECT_TRUE(book.Bold("B3"));
    EXPECT_EQ(book.Value("A4"), "Zeile 1\nZeile 2");
    EXPECT_STREQ(book.Style("A4").attribute("quotePrefix").value(), "1") << "a text stays a text";
    EXPECT_STREQ(book.Style("A4").child("alignment").attribute("vertical").value(), "top");
    EXPECT_STREQ(book.Style("A4").child("alignment").attribute("wrapText").value(), "1") << "its two lines shown";
    // The height covers both lines of the text, 15 points for each.
    EXPECT_STREQ(book.Cell("A4").parent().attribute("ht").value(), "30");
    EXPECT_EQ(book.Value("B4"), "1.5");
    EXPECT_EQ(book.NumberFormat("B4"), "0.00");
    EXPECT_DOUBLE_EQ(std::stod(book.Value("C4")), 90.0 / 1440);
    EXPECT_EQ(book.NumberFormat("C4"), "hh:mm");
    // The stored number has no trailing zero; the second decimal comes from the cell's format.
    EXPECT_EQ(book.Value("D4"), "1234.5");
    EXPECT_EQ(book.NumberFormat("D4"), "0.00");
    EXPECT_EQ(std::stod(book.Value("E4")), EncodeDate(2026, 3, 14));
    EXPECT_EQ(book.NumberFormat("E4"), FormatSettings().ShortDateFormat);
    EXPECT_EQ(book.Value("F4"), "7");
    EXPECT_EQ(book.NumberFormat("F4"), "0");
    EXPECT_EQ(book.Value("B5"), "1.5") << "minutes held as a currency amount";

    // Without a title the blank row goes too, so the heads move up to row 1 and the data to row 2.
    table.Title.clear();
    WriteWorkbook(table, dir.File("ohne.xlsx"));
    SheetReader plain(dir.File("ohne.xlsx"));
    EXPECT_EQ(plain.Value("A1"), "Text");
    EXPECT_EQ(plain.Value("A2"), "Zeile 1\nZeile 2");

    // Texts are quoted and their inner quotes doubled, while numbers, times and dates stay bare.
    // Empty cells keep their tabs, so each line has five of them and the columns stay aligned.
    EXPECT_EQ(TextExport(table),
              "\"Text\"\t\"Minuten\"\t\"Zeit\"\t\"Betrag\"\t\"Datum\"\t\"Anzahl\"\r\n"
              "\"Zeile 1\nZeile 2\"\t1:30\t01:30\t1234.50\t14.03.2026\t7\r\n"
              "\"Er sagt \"\"Ja\"\"\"\t90.00\t\t\t\t\r\n");
}

TEST(GridExport, TheProposedNameIsTheTitleUpToItsColon) {
    EXPECT_EQ(ProposedExportName("Liste: März"), "Liste");
    // A title without a colon proposes no name at all, not the whole title.
    EXPECT_EQ(ProposedExportName("Leistungen"), "");
    EXPECT_EQ(ProposedExportName(""), "");
}

TEST(GridExport, AnUnwritableWorkbookRaisesAndLeavesNothing) {
    TestDir dir;
    TExportTable table;
    table.Heads = {"A"};
    // The folder "fehlt" does not exist, so the file cannot be opened. The writer must report that
    // and not create the folder.
    EXPECT_THROW(WriteWorkbook(table, dir.File("fehlt/liste.xlsx")), std::exception);
    EXPECT_FALSE(std::filesystem::exists(dir.File("fehlt")));
}

TEST(GridExport, AnObjectGridExportsItsColumnsWithoutTheIndicatorAndItsFixedColumnsBold) {
    ReportSpace r;
    auto* folder = r.space.New<TOrdner>("Ordner");
    folder->TypesMember()->SetAsString("Leistung");
    folder->Add(r.Service("Beratung\r\nvor Ort", "A", 150));
    folder->Add(r.Service("Reise", "B", 30));
    TKernListHandle handle;
    handle.SetRoot(folder);
    handle.SetExpression("eintraege");
    int form = 0;
    TxonKernGrid grid(&form, "frm.grd");
    // The first column has no expression and serves as the indicator. The export leaves it out, so
    // grid column 1 becomes table column 0.
    for (const char* expression : {"", "referenz", "text", "xWertExt"}) grid.AddColumn()->KernProperties().SetExpression(expression);
    // The count includes the indicator, which leaves "referenz" as the one exported column that is
    // fixed and therefore bold.
    grid.SetFixedCols(2);
    grid.Columns().GetItem(2)->Title().SetCaption("Text");
    // With the 7 passed to TableOfGrid, the width of 70 is expected as 11, one more than 70 / 7.
    grid.Columns().GetItem(3)->SetWidth(70);
    TQorStringRenderer minutes("MinuteRenderer");
    grid.Columns().GetItem(3)->KernProperties().SetRenderer(&minutes);
    grid.SetKernHandle(&handle);
    const TExportTable table = TableOfGrid(grid, "Leistungen", nullptr, 7);
    ASSERT_EQ(table.Heads.size(), 3u);
    EXPECT_EQ(table.Heads[1], "Text");
    EXPECT_EQ(table.Widths[2], 11);
    ASSERT_EQ(table.Rows.size(), 2u);
    EXPECT_TRUE(table.Rows[0][0].Bold) << "a fixed column";
    EXPECT_FALSE(table.Rows[0][1].Bold);
    EXPECT_EQ(table.Rows[0][0].Text, "A");
    EXPECT_EQ(table.Rows[0][1].Text, "Beratung\nvor Ort");
    // Kind and unit are independent: the value makes the cell an amount, the column's renderer
    // makes its unit minutes.
    EXPECT_EQ(table.Rows[0][2].Kind, TExportKind::Amount);
    EXPECT_EQ(table.Rows[0][2].Unit, TExportUnit::Minutes);

    // The callback is given grid coordinates: row 0 is the heading and columns count from 1
    // because the indicator is column 0. The first data cell is thus 1 * 10 + 1 = "11".
    const TExportTable called = TableOfGrid(grid, "", [](int column, int row, TGridCell& cell) {
        cell.Text(row == 0 ? "Kopf " + std::to_string(column) : std::to_string(column * 10 + row));
    }, 7);
    EXPECT_EQ(called.Heads[0], "Kopf 1");
    // 32 characters are three quoted heads of 8, two tabs, the line end of 2 and the 4 of the
    // first data cell.
    EXPECT_EQ(TextExport(called).substr(0, 32), "\"Kopf 1\"\t\"Kopf 2\"\t\"Kopf 3\"\r\n\"11\"");
}

// A cell-value callback hands over the member a cell shows, and the export
// takes its value only under the reader's read check: a fee he may not read
// leaves the cell empty, in the table and in the text.
TEST(GridExport, ACallbackCellTakesAMemberOnlyWhenTheReaderMayReadIt) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "readable");
        ReportSpace r;
        if (refused) r.refusedRead = {"xWertExt"};
        auto* folder = r.space.New<TOrdner>("Ordner");
        folder->TypesMember()->SetAsString("Leistung");
        // The amount is given in hundredths: 12345 appears as 123.45 in the text export.
        TLeistung* service = r.Service("Beratung", "A", 12345);
        folder->Add(service);
        TKernListHandle handle;
        handle.SetRoot(folder);
        handle.SetExpression("eintraege");
        int form = 0;
        TxonKernGrid grid(&form, "frm.grd");
        grid.AddColumn()->KernProperties().SetExpression("text");
        grid.SetKernHandle(&handle);
        const TExportTable table = TableOfGrid(grid, "", [service](int, int row, TGridCell& cell) {
            if (row == 0) cell.Text("Honorar");
            else cell.Show(service->xWertExtMember());
        }, 7);
        ASSERT_EQ(table.Rows.size(), 1u);
        EXPECT_EQ(table.Heads[0], "Honorar");
        EXPECT_EQ(table.Rows[0][0].Kind, refused ? TExportKind::Empty : TExportKind::Amount);
        const std::string text = TextExport(table);
        // Searches for the leading digits only, so a refused amount would be noticed in whatever
        // format it came out. The heading contains no digits that could match.
        EXPECT_EQ(text.find("123") != std::string::npos, !refused) << text;
        if (!refused) {
            EXPECT_NE(text.find("123.45"), std::string::npos) << text;
        }
    }
}

}  // namespace
}  // namespace kalmor::test
