// The Office template filler on packages made here: placeholders across
// runs, repeated rows, macros removed, hostile packages refused.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "reports/office/OfficeTemplate.h"
#include "reports/tests/OfficePackages.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

using namespace office;

// A placeholder may be cut by run borders: %name% starts in the bold run and ends in the next. The
// value goes whole into the first run and takes its formatting, while the second run keeps only
// what follows the closing percent sign, here " (".
TEST(OfficeTemplate, PlaceholdersSplitOverRunsAreFilledInTheRunWhereTheyBegin) {
    FakeValues values;
    values.values = {{"name", "Muster AG"}, {"code", "P-1"}};
    TPackage package = ReadPackage(WritePackage(WordTemplate(
        "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Firma: %na</w:t></w:r><w:r><w:t>me% (</w:t></w:r>"
        "<w:r><w:t>%code%) 100%% sicher</w:t></w:r></w:p>",
        false)));
    FillPackage(package, TOfficeKind::Word, values);
    const std::string& xml = package.Parts.at("word/document.xml");
    EXPECT_NE(xml.find("<w:b/></w:rPr><w:t xml:space=\"preserve\">Firma: Muster AG</w:t>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<w:t xml:space=\"preserve\"> (</w:t>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("P-1) 100% sicher"), std::string::npos) << xml;
    // The two searches meet at one position only if the first percent sign of the part is the
    // literal one made from %%. A placeholder left standing before it would be found earlier and
    // fail the comparison.
    EXPECT_EQ(xml.find("%"), xml.find("% sicher")) << "no placeholder left";
}

// The rules of the text expansion, without a package around it: a doubled sign gives one, a sign
// without a partner stays as typed, and a list marker vanishes, so "%@liste%Zeile" gives "Zeile".
TEST(OfficeTemplate, ExpandTextKeepsUnclosedPercentSignsAndDropsListMarkers) {
    FakeValues values;
    values.values = {{"a", "1"}};
    const std::pair<const char*, const char*> cases[] = {
        {"x %a% y", "x 1 y"}, {"%%", "%"}, {"10 % offen", "10 % offen"}, {"%@liste%Zeile", "Zeile"}, {"", ""}};
    for (const auto& [in, out] : cases) EXPECT_EQ(ExpandText(in, values), out) << in;
}

TEST(OfficeTemplate, ARowWithAListMarkerRepeatsPerElementAndAnEmptyListRemovesIt) {
    FakeValues values;
    values.values = {{"titel", "Liste"}};
    // Each inner map is one element of the list. Its names are looked up while the row for that
    // element is written, so the first copy gets Beratung and the second Reise.
    values.lists["positionen"] = {{{"text", "Beratung"}, {"betrag", "100.00"}},
                                  {{"text", "Reise"}, {"betrag", "20.50"}}};
    values.lists["leer"] = {};
    // The marker stands in the first cell but governs the whole row: %betrag% in the second cell
    // must come from the same element.
    const std::string row = "<w:tr><w:tc><w:p><w:r><w:t>%@positionen%%text%</w:t></w:r></w:p></w:tc>"
                            "<w:tc><w:p><w:r><w:t>%betrag%</w:t></w:r></w:p></w:tc></w:tr>";
    const std::string empty = "<w:tr><w:tc><w:p><w:r><w:t>%@leer%%text%</w:t></w:r></w:p></w:tc></w:tr>";
    TPackage package = ReadPackage(WritePackage(WordTemplate(
        "<w:p><w:r><w:t>%titel%</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p><w:r><w:t>Kopf</w:t></w:r></w:p></w:tc></w:tr>" +
            row + empty + "</w:tbl>",
        false)));
    FillPackage(package, TOfficeKind::Word, values);
    const std::string& xml = package.Parts.at("word/document.xml");
    const size_t first = xml.find(">Beratung<");
    const size_t second = xml.find(">Reise<");
    ASSERT_NE(first, std::string::npos) << xml;
    ASSERT_NE(second, std::string::npos) << xml;
    EXPECT_LT(first, second);
    // This also proves that the head row survived, since a missing "Kopf" would give npos, which
    // is not below first.
    EXPECT_LT(xml.find("Kopf"), first);
    EXPECT_NE(xml.find(">20.50<"), std::string::npos);
    size_t rows = 0;
    for (size_t at = xml.find("<w:tr>"); at != std::string::npos; at = xml.find("<w:tr>", at + 1)) ++rows;
    EXPECT_EQ(rows, 3u) << "the head and two positions; the empty list's row is gone";
    // The counter has to be back at zero after the fill, for the empty list as well as for the one
    // with elements.
    EXPECT_EQ(values.open, 0) << "every list left";
}

// Three elements turn row 3 into rows 3, 4 and 5, so the old row 4 moves down by two and becomes
// row 6, with its cell references changed alike. Row 2 does not exist in the sheet and its gap
// stays.
TEST(OfficeTemplate, SheetCellsAreFilledAsTextAndRowsBelowARepeatedRowMoveDown) {
    FakeValues values;
    values.values = {{"titel", "Offerte"}};
    values.lists["positionen"] = {{{"text", "A"}}, {{"text", "B"}}, {{"text", "C"}}};
    TPackage package = ReadPackage(WritePackage(ExcelTemplate(
        {"%titel%", "%@positionen%%text%", "Total"},
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row><row r=\"3\"><c r=\"A3\" t=\"s\"><v>1</v></c>"
        "<c r=\"B3\"><v>5</v></c></row><row r=\"4\"><c r=\"A4\" t=\"s\"><v>2</v></c></row>",
        true)));
    FillPackage(package, TOfficeKind::Excel, values);
    const std::string& sheet = package.Parts.at("xl/worksheets/sheet1.xml");
    // Filled cells become inline strings, because a shared string could not differ per copied row.
    // "Total" holds no placeholder and keeps its shared index 2, and the plain number 5 is copied
    // along as B5.
    for (const char* expected :
         {"<c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Offerte</t></is></c>", "<row r=\"3\"><c r=\"A3\"",
          ">A<", "<row r=\"5\"><c r=\"A5\" t=\"inlineStr\"><is><t xml:space=\"preserve\">C</t>", "<c r=\"B5\"><v>5</v>",
          "<row r=\"6\"><c r=\"A6\" t=\"s\"><v>2</v>"})
        EXPECT_NE(sheet.find(expected), std::string::npos) << expected << "\n" << sheet;
    EXPECT_FALSE(package.Has("xl/vbaProject.bin"));
    // The declared type of the workbook has to change together with the removed project, or the
    // package would still announce macros it no longer holds.
    EXPECT_EQ(package.Parts.at("[Content_Types].xml").find("macroEnabled"), std::string::npos);
    EXPECT_NE(package.Parts.at("[Content_Types].xml").find("spreadsheetml.sheet.main+xml"), std::string::npos);
}

TEST(OfficeTemplate, AMacroTemplateBecomesAPlainDocumentWithoutItsProject) {
    FakeValues values;
    TPackage package = ReadPackage(WritePackage(WordTemplate("<w:p/>", true)));
    // Asserted before the fill, so that the absence checked afterwards shows a removal and not a
    // template that never had the project.
    ASSERT_TRUE(package.Has("word/vbaProject.bin"));
    FillPackage(package, TOfficeKind::Word, values);
    EXPECT_FALSE(package.Has("word/vbaProject.bin"));
    // Names lists the entries beside the map of parts, and a removed part has to leave both. A
    // name without its part would show here.
    for (const std::string& name : package.Names) EXPECT_TRUE(package.Has(name)) << name;
    const std::string& types = package.Parts.at("[Content_Types].xml");
    EXPECT_EQ(types.find("vbaProject"), std::string::npos) << types;
    EXPECT_NE(types.find("wordprocessingml.document.main+xml"), std::string::npos) << types;
    // The relationship goes too, as it would otherwise point at a part that is gone.
    EXPECT_EQ(package.Parts.at("word/_rels/document.xml.rels").find("vbaProject"), std::string::npos);
}

TEST(OfficeTemplate, DetachingTheTemplateRemovesItsAttachment) {
    FakeValues values;
    std::map<std::string, std::string> parts = WordTemplate("<w:p/>", false);
    parts["word/settings.xml"] = "<w:settings xmlns:w=\"" + std::string(kWordNs) +
                                 "\"><w:attachedTemplate r:id=\"rId1\" xmlns:r=\"r\"/></w:settings>";
    // The custom property is the switch that asks for the detaching. It is read from the package
    // once before the fill, so a failure there is told apart from one in the removal.
    parts["docProps/custom.xml"] =
        "<Properties xmlns:vt=\"vt\"><property name=\"KalmorDetachTemplate\"><vt:bool>true</vt:bool></property>"
        "</Properties>";
    TPackage package = ReadPackage(WritePackage(parts));
    EXPECT_EQ(CustomProperty(package, "KalmorDetachTemplate"), "true");
    FillPackage(package, TOfficeKind::Word, values);
    EXPECT_EQ(package.Parts.at("word/settings.xml").find("attachedTemplate"), std::string::npos);
}

// Word tables nested in the first cell of a repeated row, each level a list
// of its own ("l1" outermost), the innermost row holding a value.
std::string NestedRows(int levels) {
    std::string row = "<w:tr><w:tc><w:p><w:r><w:t>%@l" + std::to_string(levels) + "%%wert%</w:t></w:r></w:p></w:tc></w:tr>";
    // Wraps from the inside out: for two levels the l2 row with the value is built first and then
    // put into an l1 row. Filled with 20 elements per list, that gives 20 * 20 = 400 innermost
    // rows.
    for (int level = levels - 1; level >= 1; --level)
        row = "<w:tr><w:tc><w:p><w:r><w:t>%@l" + std::to_string(level) + "%</w:t></w:r></w:p><w:tbl>" + row +
              "</w:tbl></w:tc></w:tr>";
    return "<w:tbl>" + row + "</w:tbl>";
}

// Advances by one character after each hit, so overlapping hits count as well: "aa" is found twice
// in "aaa".
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(OfficeTemplate, NestedRepeatedRowsAndLongListsAreBoundedOnTheDocumentBuilt) {
    TestDir dir;
    const std::string refused = "Das Dokument wird zu gross: die Listen der Vorlage ergeben zu viele Zeilen.";
    TPackageLimits limits;
    // The bound of 1,048,576 lies between the cases: 400 rows fit, while four levels would give
    // 20^4 = 160,000 rows. It measures the document built, as the template itself stays small in
    // each case.
    limits.MaxDocumentSize = 1 << 20;
    struct Case {
        const char* what;
        TOfficeKind kind;
        int levels;       // Word: nested lists of 20
        size_t rows;      // Excel: one list of as many rows
        size_t expected;  // rows of values written; 0: refused
    };
    const Case cases[] = {
        {"two levels of 20 fit", TOfficeKind::Word, 2, 0, 400},
        {"four levels of 20 do not", TOfficeKind::Word, 4, 0, 0},
        {"a sheet of 1000 rows fits", TOfficeKind::Excel, 0, 1000, 1000},
        {"a sheet of 200000 rows does not, though a sheet holds them", TOfficeKind::Excel, 0, 200000, 0},
    };
    for (const Case& c : cases) {
        FakeValues values;
        values.values = {{"wert", "Wert"}};
        // The elements are empty maps, so %wert% is not found in them and comes from the outer
        // values. Only the number of elements matters here.
        for (int level = 1; level <= 4; ++level) values.lists["l" + std::to_string(level)].resize(20);
        values.lists["zeilen"].resize(c.rows);
        const bool word = c.kind == TOfficeKind::Word;
        dir.Write("vorlage", WritePackage(word ? WordTemplate(NestedRows(c.levels), false)
                                              : ExcelTemplate({"%@zeilen%%wert%"},
                                                              "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", false)));
        const std::string output = dir.File(word ? "dokument.docx" : "mappe.xlsx");
        // Stays empty when nothing is thrown, which the accepted cases check below.
        std::string message;
        try {
            FillTemplateFile(dir.File("vorlage"), output, c.kind, values, limits);
        } catch (const EOfficeTemplateError& e) {
            message = e.what();
        }
        // Checked on both paths: a refusal in the middle of nested lists has to leave the lists
        // already entered, too.
        EXPECT_EQ(values.open, 0) << c.what << ": every list left";
        if (c.expected == 0) {
            EXPECT_EQ(message, refused) << c.what;
            EXPECT_FALSE(std::filesystem::exists(output)) << c.what;
            EXPECT_FALSE(std::filesystem::exists(output + ".part")) << c.what << ": nothing half-written";
            continue;
        }
        // Asserted, because without a written file there is nothing to read back.
        ASSERT_EQ(message, "") << c.what;
        const TPackage document = ReadPackageFile(output);
        const std::string& xml = document.Parts.at(word ? "word/document.xml" : "xl/worksheets/sheet1.xml");
        EXPECT_EQ(Occurrences(xml, ">Wert<"), c.expected) << c.what;
        // Cases of one kind share the output name. Without this the refused case would find the
        // document of the accepted one before it.
        std::filesystem::remove(output);
    }
}

TEST(OfficeTemplate, HostilePackagesAreRefusedWithAClearMessage) {
    FakeValues values;
    // Runs reading and filling under one handler, since a refusal may come from either, and turns
    // the outcome into text. A package that gets through yields "accepted" and fails the
    // comparison with a readable value.
    const auto refusal = [&](const std::map<std::string, std::string>& parts, TPackageLimits limits = {}) {
        try {
            TPackage package = ReadPackage(WritePackage(parts), limits);
            FillPackage(package, TOfficeKind::Word, values);
        } catch (const EOfficeTemplateError& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    std::map<std::string, std::string> entity = WordTemplate("<w:p/>", false);
    // The entities would expand to eight letters only, so the refusal rests on the declaration
    // itself and not on the size of the result.
    entity["word/document.xml"] = "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;\">]>"
                                  "<w:document xmlns:w=\"w\"><w:body>&b;</w:body></w:document>";
    EXPECT_EQ(refusal(entity),
              "Die Vorlage wird nicht gelesen: der Teil word/document.xml enthält eine Dokumenttyp-Deklaration.");
    std::map<std::string, std::string> external = WordTemplate("<w:p/>", false);
    // The declaration sits in a header, which shows that parts other than the main document are
    // checked as well.
    external["word/header1.xml"] = "<!DOCTYPE h SYSTEM \"file:///etc/passwd\"><h/>";
    EXPECT_NE(refusal(external).find("Dokumenttyp-Deklaration"), std::string::npos);

    std::map<std::string, std::string> bomb = WordTemplate("<w:p/>", false);
    // 8,388,608 zero bytes pack to a tiny fraction of that, so the ratio is what gets the entry
    // refused under the default limits.
    bomb["word/media/bomb.bin"] = std::string(8u << 20, '\0');
    EXPECT_EQ(refusal(bomb), "Die Vorlage wird nicht gelesen: der Eintrag \"word/media/bomb.bin\" ist unplausibel "
                             "stark gepackt.");
    TPackageLimits small;
    small.MaxEntrySize = 1000;
    EXPECT_EQ(refusal(WordTemplate(std::string(2000, ' ') + "<w:p/>", false), small),
              "Die Vorlage wird nicht gelesen: der Eintrag \"word/document.xml\" ist zu gross.");
    // Back to the defaults first, or the entry size of the case above would still apply and could
    // refuse the package for the wrong reason.
    small = {};
    small.MaxEntries = 2;
    EXPECT_EQ(refusal(WordTemplate("<w:p/>", false), small), "Die Vorlage wird nicht gelesen: sie hat zu viele Einträge.");

    // Four ways to write a name that is not a plain path inside the package: a parent step, an
    // absolute path, backslashes as separators and a "." segment.
    for (const char* name : {"../evil.xml", "/etc/evil.xml", "word\\..\\evil.xml", "word/./x.xml"}) {
        std::map<std::string, std::string> traversal = WordTemplate("<w:p/>", false);
        traversal[name] = "<x/>";
        EXPECT_NE(refusal(traversal).find("liegt ausserhalb des Pakets"), std::string::npos) << name;
    }
    std::map<std::string, std::string> broken = WordTemplate("<w:p/>", false);
    broken["word/document.xml"] = "<w:document><w:body>";
    EXPECT_NE(refusal(broken).find("ist kein gültiges XML"), std::string::npos);
    // 400 levels, properly closed, so the XML is well-formed and only its depth can be the reason
    // for the refusal.
    std::string nested;
    for (int i = 0; i < 400; ++i) nested += "<w:x>";
    for (int i = 0; i < 400; ++i) nested += "</w:x>";
    EXPECT_EQ(refusal(WordTemplate(nested, false)), "Die Vorlage wird nicht gelesen: ihr XML ist zu tief verschachtelt.");
    std::map<std::string, std::string> notWord = WordTemplate("<w:p/>", false);
    notWord.erase("word/document.xml");
    EXPECT_EQ(refusal(notWord), "Die Vorlage ist keine Word-Vorlage: word/document.xml fehlt.");
    // Begins with the signature of a ZIP entry but has no directory behind it, so a check of the
    // first bytes alone would let it pass.
    EXPECT_THROW(ReadPackage("PK\x03\x04 not really a zip"), EOfficeTemplateError);
}

}  // namespace
}  // namespace kalmor::test
