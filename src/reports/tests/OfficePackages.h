/*
 * Builds minimal Office packages as maps from part name to bytes and supplies the values to fill
 * them with. WordTemplate and ExcelTemplate return such a map, which a test can still change
 * before WritePackage turns it into the bytes of one file. The parts refer to each other by name
 * and relationship id, so renaming one means changing the content types and relationships with it.
 * FakeValues answers a template's expressions from plain tables and keeps a stack of the lists
 * being walked, so that rows of inner lists hide outer values.
 */
#pragma once
// Small OOXML packages for the tests of the Office reports, and template
// values from tables.
#include <map>
#include <string>
#include <vector>

#include "reports/office/OfficeTemplate.h"

namespace kalmor::test {

// Bound to the prefix "w" in WordTemplate, so the body given there must write its elements as w:p,
// w:r and so on.
inline constexpr const char* kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// The map should contain "[Content_Types].xml", because its name is listed whether or not there
// are bytes for it.
inline std::string WritePackage(const std::map<std::string, std::string>& parts) {
    office::TPackage package;
    // The content types first, as Office writes them.
    package.Names.push_back("[Content_Types].xml");
    // The remaining names follow in the map's sorted order, which makes the order of parts the
    // same on each run. The content types are left out here, or they would be listed twice.
    for (const auto& [name, bytes] : parts)
        if (name != "[Content_Types].xml") package.Names.push_back(name);
    package.Parts = {parts.begin(), parts.end()};
    return office::WritePackage(package);
}

// A Word template (.dotx, or .dotm with a VBA project) whose body holds the
// XML given.
inline std::map<std::string, std::string> WordTemplate(const std::string& body, bool macros) {
    // The main part's content type is what tells a .dotm from a .dotx, so it has to change
    // together with the VBA parts added below.
    const std::string mainType = macros ? "application/vnd.ms-word.template.macroEnabledTemplate.main+xml"
                                        : "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";
    std::map<std::string, std::string> parts;
    // The optional entry is wrapped in std::string because a choice between two literals is a
    // plain pointer, which can't be joined to another literal with +.
    parts["[Content_Types].xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>" +
        std::string(macros ? "<Default Extension=\"bin\" ContentType=\"application/vnd.ms-office.vbaProject\"/>" : "") +
        "<Override PartName=\"/word/document.xml\" ContentType=\"" + mainType +
        "\"/><Override PartName=\"/docProps/core.xml\" "
        "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/></Types>";
    // Targets in this part are relative to the package root, so "word/document.xml" is the full
    // part name.
    parts["_rels/.rels"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"word/document.xml\"/><Relationship Id=\"rId2\" "
        "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
        "Target=\"docProps/core.xml\"/></Relationships>";
    parts["docProps/core.xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Vorlage</dc:title></cp:coreProperties>";
    // The body goes in unescaped: it must be well-formed XML, with & and < in texts already
    // written as entities.
    parts["word/document.xml"] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document xmlns:w=\"" +
                                 std::string(kWordNs) + "\"><w:body>" + body + "</w:body></w:document>";
    if (macros) {
        // The explicit length covers four escaped bytes and the 15 characters of " Sub
        // DoReport()". The bytes are not valid UTF-8, so the part only survives if it is handled
        // as binary data and not as text.
        parts["word/vbaProject.bin"] = std::string("\xd0\xcf\x11\xe0 Sub DoReport()", 19);
        // The target is relative to the folder of the document, so "vbaProject.bin" means
        // word/vbaProject.bin. Without macros the document has no relationships part at all.
        parts["word/_rels/document.xml.rels"] =
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId9\" Type=\"http://schemas.microsoft.com/office/2006/relationships/vbaProject\" "
            "Target=\"vbaProject.bin\"/></Relationships>";
    }
    return parts;
}

// An Excel template with the shared strings and the rows of sheet 1.
inline std::map<std::string, std::string> ExcelTemplate(const std::vector<std::string>& shared,
                                                        const std::string& rows, bool macros) {
    std::map<std::string, std::string> parts;
    // The VBA project is declared by an override for its one part name, where WordTemplate uses a
    // default for the extension "bin".
    parts["[Content_Types].xml"] =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
        std::string(macros ? "application/vnd.ms-excel.template.macroEnabled.main+xml"
                           : "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml") +
        "\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
        "<Override PartName=\"/xl/sharedStrings.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>" +
        std::string(macros ? "<Override PartName=\"/xl/vbaProject.bin\" ContentType=\"application/vnd.ms-office.vbaProject\"/>"
                           : "") +
        "</Types>";
    parts["_rels/.rels"] =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    // The sheet's r:id must match the id of the worksheet relationship in the next part, as that
    // is the only link from the name "Tabelle1" to sheet1.xml.
    parts["xl/workbook.xml"] =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"Tabelle1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    // Targets are relative to xl/. The ids rId1 and rId2 stay the same with and without macros,
    // since the VBA project takes rId3 at the end.
    parts["xl/_rels/workbook.xml.rels"] =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
        "Target=\"sharedStrings.xml\"/>" +
        std::string(macros ? "<Relationship Id=\"rId3\" Type=\"http://schemas.microsoft.com/office/2006/relationships/"
                             "vbaProject\" Target=\"vbaProject.bin\"/>"
                           : "") +
        "</Relationships>";
    std::string strings = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    // A cell with t="s" refers to these by position from 0: with shared {"Name", "Ort"}, the value
    // 1 shows "Ort". The order and any duplicates are therefore kept, and the texts must already
    // be escaped for XML.
    for (const std::string& s : shared) strings += "<si><t>" + s + "</t></si>";
    parts["xl/sharedStrings.xml"] = strings + "</sst>";
    // The rows are complete row elements, inserted as given.
    parts["xl/worksheets/sheet1.xml"] =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + rows +
        "</sheetData></worksheet>";
    if (macros) parts["xl/vbaProject.bin"] = "VBA";
    return parts;
}

// Values from tables: names to texts, lists of such tables.
struct FakeValues : office::ITemplateValues {
    using Row = std::map<std::string, std::string>;
    Row values;
    std::map<std::string, std::vector<Row>> lists;
    // One entry per open list: its rows, null for an unknown list, and the current row, null until
    // Enter. These point into lists, so the rows of an open list must not be added to or removed.
    std::vector<std::pair<const std::vector<Row>*, const Row*>> stack;
    // Goes up with BeginList and down with Leave, so a value other than 0 after a template is
    // filled shows an unbalanced pair.
    int open = 0;

    // Searches the current rows from the innermost list outwards, then the general values. With
    // "Name" as "A" in values and "B" in the current row, the answer is "B", and "A" again after
    // Leave. An unknown expression gives a visible text such as "Fehler: Name" instead of failing.
    std::string Value(const std::string& expression) override {
        for (auto it = stack.rbegin(); it != stack.rend(); ++it)
            if (it->second && it->second->count(expression)) return it->second->at(expression);
        auto found = values.find(expression);
        return found == values.end() ? "Fehler: " + expression : found->second;
    }
    // An unknown list counts as empty but is still pushed, so Leave is due after every BeginList,
    // even one that returned 0.
    size_t BeginList(const std::string& expression) override {
        ++open;
        auto found = lists.find(expression);
        stack.push_back({found == lists.end() ? nullptr : &found->second, nullptr});
        return found == lists.end() ? 0 : found->second.size();
    }
    // Moves the innermost list to a row, replacing the one before, so it can be called for row
    // after row without Leave. It needs a known list, and an index beyond its rows throws
    // std::out_of_range.
    void Enter(size_t index) override { stack.back().second = &stack.back().first->at(index); }
    // Closes the whole list, not just its current row, and the enclosing list's row is in effect
    // again.
    void Leave() override {
        --open;
        stack.pop_back();
    }
};

}  // namespace kalmor::test
