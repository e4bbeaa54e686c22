/*
 * Builds finished Office documents from templates: a zip package is read into memory, its XML
 * parts are filled through ITemplateValues, and the result is zipped again. FillTemplateFile runs
 * the whole path: ReadPackageFile, FillPackage, WritePackage, WriteFileAtomically. Inside
 * FillPackage the parts are first parsed as a check, then macros are taken out, then Word or sheet
 * parts are filled against one shared TBuildBudget. ExpandPieces does the placeholder work for
 * both formats, and lists are bracketed by BeginList and Leave on the caller's values. Failures
 * found along the way go through Refuse, which throws, so a refused template stops before the
 * output is written.
 */
#include "reports/office/OfficeTemplate.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <pugixml.hpp>
#include <sstream>
#include <system_error>

namespace kalmor::office {
namespace {

// parse_doctype puts a document type declaration into the tree, where ParsePart can see it;
// pugixml's defaults would skip it silently. parse_ws_pcdata_single keeps a text that is only
// whitespace, such as a run holding one space between two words, which would otherwise vanish on
// saving.
constexpr unsigned kParseFlags =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype | pugi::parse_ws_pcdata_single;
// Deepest level the recursive walks may reach; it bounds the stack used on nested XML.
constexpr int kMaxDepth = 256;
// Entries of up to 1 MiB (1048576 bytes) are exempt from the ratio check, since small, repetitive
// XML can pack very tightly.
constexpr uint64_t kRatioFloor = 1ull << 20;

[[noreturn]] void Refuse(const std::string& message) { throw EOfficeTemplateError(message); }

// The size test comes first because the subtraction would wrap around when tail is longer than
// text.
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
bool StartsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

// Whether the entry name stays inside the package.
bool IsSafeEntryName(const std::string& name) {
    // An empty name, one over 1024 bytes or one starting at the root is turned down before its
    // characters are looked at.
    if (name.empty() || name.size() > 1024 || name[0] == '/') return false;
    // Backslash and colon count as separators or drive marks on Windows, so they are refused on
    // every platform. The unsigned type keeps UTF-8 bytes from 0x80 up from comparing as negative
    // and so as control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == '\\' || c == ':' || c == 0x7f) return false;
    // Whole path segments are compared, not substrings: "word/../x.xml" is refused, while
    // "word/a..b.xml" passes.
    std::stringstream parts(name);
    std::string part;
    while (std::getline(parts, part, '/'))
        if (part == ".." || part == ".") return false;
    return true;
}

// Owns a source until an archive takes it over. Once zip_open_from_source has succeeded the
// archive owns the source, so the pointer must be cleared or an extra reference taken, otherwise
// it would be freed twice.
struct ZipSource {
    zip_source_t* source = nullptr;
    ~ZipSource() {
        if (source) zip_source_free(source);
    }
};
// Ends with zip_discard, not zip_close, because this holder is used for reading and nothing is to
// be written back.
struct ZipArchive {
    zip_t* archive = nullptr;
    ~ZipArchive() {
        if (archive) zip_discard(archive);
    }
};
// Must be declared after the ZipArchive it reads from, so that it is destroyed, and the entry
// closed, before the archive goes.
struct ZipFile {
    zip_file_t* file = nullptr;
    ~ZipFile() {
        if (file) zip_fclose(file);
    }
};

// ---------------------------------------------------------------- XML

struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

// Parses one part into doc or throws; the name serves only the message. Every part that is read as
// XML goes through here, so the rules on document types and on a missing root element hold for all
// of them.
void ParsePart(pugi::xml_document& doc, const std::string& bytes, const std::string& name) {
    const pugi::xml_parse_result result = doc.load_buffer(bytes.data(), bytes.size(), kParseFlags, pugi::encoding_utf8);
    if (!result)
        Refuse("Die Vorlage ist beschädigt: der Teil " + name + " ist kein gültiges XML (" + result.description() +
               ").");
    // A document type stands beside the root element, so looking at the top-level nodes is enough.
    for (pugi::xml_node node = doc.first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_doctype)
            Refuse("Die Vorlage wird nicht gelesen: der Teil " + name + " enthält eine Dokumenttyp-Deklaration.");
    if (!doc.document_element()) Refuse("Die Vorlage ist beschädigt: der Teil " + name + " ist leer.");
}

// format_raw adds no indentation, which would become extra whitespace in the document. A
// declaration that was parsed is a node of the tree and is written again; format_no_declaration
// only keeps pugixml from adding one where the part had none.
std::string SavePart(const pugi::xml_document& doc) {
    StringWriter writer;
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.text;
}

// What the document being built may still grow by: its text parts as XML,
// all together. Each copy of a repeated row counts the row's size, each
// filled placeholder what its value adds; a list that would take the
// document past the bound is refused before its first copy is made.
class TBuildBudget {
public:
    explicit TBuildBudget(uint64_t bound) : left_(bound) {}
    // Takes bytes * times off the budget or throws and leaves it unchanged. Dividing instead of
    // multiplying keeps the test free of overflow: with 50000 left and 20 copies the limit is 2500
    // bytes a copy, so 3000 is refused, while 2400 passes and leaves 2000. Zero copies cost
    // nothing and must not reach the division.
    void Charge(uint64_t bytes, uint64_t times = 1) {
        if (times != 0 && bytes > left_ / times)
            Refuse("Das Dokument wird zu gross: die Listen der Vorlage ergeben zu viele Zeilen.");
        left_ -= bytes * times;
    }
    // What the text grew by, when it grew.
    void ChargeGrowth(size_t before, size_t after) {
        // A text that shrinks gives nothing back, so the budget only ever goes down.
        if (after > before) Charge(after - before);
    }

private:
    // Bytes still free. Charge never takes off more than is left, so the unsigned value cannot
    // wrap.
    uint64_t left_;
};

// The size of the node written as XML.
uint64_t XmlSize(pugi::xml_node node) {
    // Counts the bytes pugixml would write without storing them, so measuring a large row needs no
    // second copy of it in memory.
    struct Counter : pugi::xml_writer {
        uint64_t size = 0;
        void write(const void*, size_t bytes) override { size += bytes; }
    } counter;
    node.print(counter, "", pugi::format_raw, pugi::encoding_utf8);
    return counter.size;
}

// Called on entry by the recursive walks, which pass depth + 1 downwards; level 256 is still
// accepted, 257 is refused.
void CheckDepth(int depth) {
    if (depth > kMaxDepth) Refuse("Die Vorlage wird nicht gelesen: ihr XML ist zu tief verschachtelt.");
}

// Appends the text of every element named tag below node (not below a
// nested element named stop).
void CollectTexts(pugi::xml_node node, const char* tag, const char* stop, std::vector<pugi::xml_node>& texts,
                  int depth) {
    CheckDepth(depth);
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        // A match is collected but not searched further, and the nodes come out in document order,
        // which ExpandPieces relies on when it joins their texts. An element named stop is left
        // out together with all below it.
        if (std::strcmp(child.name(), tag) == 0) texts.push_back(child);
        else if (!stop || std::strcmp(child.name(), stop) != 0) CollectTexts(child, tag, stop, texts, depth + 1);
    }
}

// Searches without a stop element, so the text of nested paragraphs and of several runs is joined
// too. This is how a list marker split over runs is still recognised.
std::string JoinedText(pugi::xml_node node, const char* tag, int depth) {
    std::vector<pugi::xml_node> texts;
    CollectTexts(node, tag, nullptr, texts, depth);
    std::string joined;
    for (pugi::xml_node t : texts) joined += t.text().get();
    return joined;
}

// The expression of a list marker at the start of the text; empty when the
// text begins with none.
std::string MarkerExpression(const std::string& text) {
    // Leading whitespace is allowed before the marker: " %@items% Pos" gives "items". Text without
    // a closing percent sign is no marker, and "%@%" gives an empty expression, which the callers
    // treat as an ordinary row.
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || text.compare(start, 2, "%@") != 0) return "";
    const size_t close = text.find('%', start + 2);
    if (close == std::string::npos) return "";
    return text.substr(start + 2, close - start - 2);
}

// The pieces of a text split over several runs, expanded: a placeholder's
// value goes into the piece where it began.
std::vector<std::string> ExpandPieces(const std::vector<std::string>& pieces, ITemplateValues& values) {
    std::string joined;
    // For each byte of joined, the index of the piece it came from. Working on bytes is fine for
    // UTF-8, since '%' never occurs inside a multi-byte character.
    std::vector<size_t> owner;
    for (size_t k = 0; k < pieces.size(); ++k) {
        joined += pieces[k];
        owner.insert(owner.end(), pieces[k].size(), k);
    }
    std::vector<std::string> out(pieces.size());
    size_t at = 0;
    // Example: the pieces "Hello %na" and "me%!" join to "Hello %name%!". The opening sign at 6
    // belongs to piece 0 and the closing one is at 11, so with the value "Ann" piece 0 becomes
    // "Hello Ann", and scanning goes on at 12, where "!" goes to piece 1.
    while (at < joined.size()) {
        if (joined[at] != '%') {
            out[owner[at]] += joined[at];
            ++at;
            continue;
        }
        const size_t close = joined.find('%', at + 1);
        // A percent sign without a partner is ordinary text, so "100 % sure" comes out unchanged.
        if (close == std::string::npos) {
            for (; at < joined.size(); ++at) out[owner[at]] += joined[at];
            break;
        }
        const std::string expression = joined.substr(at + 1, close - at - 1);
        // An empty expression is the escape "%%". One beginning with '@' is a list marker and
        // leaves no text, which is how the marker disappears from the copied rows. Values are
        // appended to out and not scanned again, so a percent sign inside a value stays literal.
        if (expression.empty()) out[owner[at]] += '%';
        else if (expression[0] != '@') out[owner[at]] += values.Value(expression);
        at = close + 1;
    }
    return out;
}

// Without xml:space="preserve" leading and trailing blanks of a filled text may be dropped when
// the document is opened, joining a value to its neighbouring run.
void SetPreservedText(pugi::xml_node node, const std::string& text) {
    node.text().set(text.c_str());
    if (!node.attribute("xml:space")) node.append_attribute("xml:space") = "preserve";
    else node.attribute("xml:space") = "preserve";
}

// ---------------------------------------------------------------- Word

void FillWordParagraph(pugi::xml_node paragraph, ITemplateValues& values, TBuildBudget& budget, int depth) {
    std::vector<pugi::xml_node> texts;
    // Stops at nested w:p elements, such as those of a text box. Their text must not be joined to
    // this paragraph's; FillWord reaches them later by its own descent.
    CollectTexts(paragraph, "w:t", "w:p", texts, depth);
    std::vector<std::string> pieces;
    bool any = false;
    for (pugi::xml_node t : texts) {
        pieces.emplace_back(t.text().get());
        any = any || pieces.back().find('%') != std::string::npos;
    }
    // Paragraphs without a percent sign are left as they are and cost no call to values.
    if (!any) return;
    const std::vector<std::string> filled = ExpandPieces(pieces, values);
    for (size_t k = 0; k < texts.size(); ++k) {
        // Only runs whose text changed are written, so the others keep their nodes and attributes
        // as they were.
        if (filled[k] == pieces[k]) continue;
        budget.ChargeGrowth(pieces[k].size(), filled[k].size());
        SetPreservedText(texts[k], filled[k]);
    }
}

// Walks the tree below node, filling paragraphs and repeating table rows. A marked row is copied
// once per element and each copy is filled by a recursive call while that element is current,
// which is what makes a repeated table inside a repeated row work. The recursion starts on the
// copy's children, so the copy's own marker is not taken for a new list.
void FillWord(pugi::xml_node node, ITemplateValues& values, TBuildBudget& budget, int depth) {
    CheckDepth(depth);
    for (pugi::xml_node child = node.first_child(); child;) {
        // Fetched before the child is handled, because a repeated row is removed below and could
        // not lead to its sibling any more.
        pugi::xml_node next = child.next_sibling();
        if (child.type() != pugi::node_element) {
            child = next;
            continue;
        }
        const std::string name = child.name();
        if (name == "w:tr") {
            pugi::xml_node firstCell = child.child("w:tc");
            const std::string expression = firstCell ? MarkerExpression(JoinedText(firstCell, "w:t", depth + 1)) : "";
            if (!expression.empty()) {
                // Stands outside the try block: when BeginList itself throws, no list was begun
                // here and Leave must not be called.
                const size_t count = values.BeginList(expression);
                try {
                    // Charged before the first copy, so a huge list is refused before it uses
                    // memory. A count of 0 costs nothing.
                    budget.Charge(XmlSize(child), count);
                    for (size_t i = 0; i < count; ++i) {
                        // Inserting before the original keeps the copies in list order and behind
                        // the loop, which goes on at next and so never visits them. The original
                        // stays unfilled, so every copy starts from the template's text.
                        pugi::xml_node copy = node.insert_copy_before(child, child);
                        values.Enter(i);
                        FillWord(copy, values, budget, depth + 1);
                    }
                } catch (...) {
                    // Each BeginList that returned is matched by one Leave, also on an exception;
                    // otherwise the caller's current object would stay inside the list.
                    values.Leave();
                    throw;
                }
                values.Leave();
                // The original is only the pattern. Removing it leaves the filled copies, or no
                // row at all for an empty list.
                node.remove_child(child);
                child = next;
                continue;
            }
        }
        if (name == "w:p") FillWordParagraph(child, values, budget, depth + 1);
        // Also runs after a paragraph was filled, for paragraphs nested in it. The paragraph's own
        // texts are not expanded a second time, since only w:p elements found below it are filled.
        FillWord(child, values, budget, depth + 1);
        child = next;
    }
}

bool IsWordTextPart(const std::string& name) {
    if (name == "word/document.xml" || name == "word/footnotes.xml" || name == "word/endnotes.xml") return true;
    // Headers and footers are numbered, as in word/header1.xml, hence the prefix test. The search
    // from 5, just behind "word/", rules out files in subfolders.
    return (StartsWith(name, "word/header") || StartsWith(name, "word/footer")) && EndsWith(name, ".xml") &&
           name.find('/', 5) == std::string::npos;
}

// ---------------------------------------------------------------- Excel

std::vector<std::string> SharedStrings(const TPackage& package) {
    std::vector<std::string> strings;
    auto part = package.Parts.find("xl/sharedStrings.xml");
    if (part == package.Parts.end()) return strings;
    pugi::xml_document doc;
    ParsePart(doc, part->second, part->first);
    // Each si adds one entry, an empty one included, because cells refer to the strings by
    // position. Rich text, split over several t elements, is joined to one string.
    for (pugi::xml_node si = doc.document_element().child("si"); si; si = si.next_sibling("si"))
        strings.push_back(JoinedText(si, "t", 1));
    return strings;
}

// The text a cell shows when it holds a string; nothing for other cells.
bool CellString(pugi::xml_node cell, const std::vector<std::string>& shared, std::string& text) {
    // Type "s" holds an index into the shared strings, "inlineStr" its own text. Any other type,
    // including numbers and the string results of formulas, gives false and leaves text untouched,
    // so such cells are never filled.
    const std::string type = cell.attribute("t").value();
    if (type == "s") {
        const char* v = cell.child_value("v");
        char* end = nullptr;
        const unsigned long index = std::strtoul(v, &end, 10);
        // No digits at all, or an index past the end, makes the cell count as holding no string. A
        // negative number wraps to a huge index in strtoul and ends here too.
        if (end == v || index >= shared.size()) return false;
        text = shared[index];
        return true;
    }
    if (type == "inlineStr") {
        text = JoinedText(cell.child("is"), "t", 1);
        return true;
    }
    return false;
}

// Turns the cell into one with its own text. Copies of a repeated row all carry the same shared
// index, so they could not show different values through it. The old children must go, since a
// leftover v would still hold that index; the cell's other attributes, such as its style, stay.
void SetInlineString(pugi::xml_node cell, const std::string& text) {
    while (pugi::xml_node child = cell.first_child()) cell.remove_child(child);
    if (!cell.attribute("t")) cell.append_attribute("t");
    cell.attribute("t") = "inlineStr";
    pugi::xml_node t = cell.append_child("is").append_child("t");
    SetPreservedText(t, text);
}

// The column part of a cell reference: "AB12" gives "AB".
std::string ColumnLetters(const std::string& reference) {
    size_t n = 0;
    while (n < reference.size() && std::isalpha(static_cast<unsigned char>(reference[n]))) ++n;
    return reference.substr(0, n);
}

void RenumberRow(pugi::xml_node row, unsigned long number) {
    const std::string text = std::to_string(number);
    if (!row.attribute("r")) row.append_attribute("r");
    row.attribute("r") = text.c_str();
    // Cell references repeat the row number and must agree with the row: for number 12 the cell
    // "B7" becomes "B12". Cells without a reference are left without one.
    for (pugi::xml_node cell = row.child("c"); cell; cell = cell.next_sibling("c"))
        if (pugi::xml_attribute r = cell.attribute("r")) r = (ColumnLetters(r.value()) + text).c_str();
}

void FillRowCells(pugi::xml_node row, const std::vector<std::string>& shared, ITemplateValues& values,
                  TBuildBudget& budget) {
    for (pugi::xml_node cell = row.child("c"); cell; cell = cell.next_sibling("c")) {
        std::string text;
        if (!CellString(cell, shared, text) || text.find('%') == std::string::npos) continue;
        const std::string filled = ExpandPieces({text}, values)[0];
        // The full length is charged, not the growth, because the text moves from the shared
        // strings into the sheet, where only its index was counted before.
        budget.Charge(filled.size());
        SetInlineString(cell, filled);
    }
}

// Goes through the rows from top to bottom, copying marked rows and renumbering those that follow.
// The marker is looked for in the first cell stored in the row, which need not be column A. A
// sheet without sheetData yields a null node and the loop does not run.
void FillSheet(pugi::xml_document& doc, const std::vector<std::string>& shared, ITemplateValues& values,
               TBuildBudget& budget) {
    pugi::xml_node data = doc.document_element().child("sheetData");
    // How far the rows still to come move down. Row 5 with a list of three becomes rows 5, 6 and 7
    // and the shift is 2, so the template's row 6 is written as 8. Later lists add to it.
    unsigned long shift = 0;
    unsigned long last = 0;
    constexpr unsigned long kMaxRows = 1048576;
    for (pugi::xml_node row = data.child("row"); row;) {
        pugi::xml_node next = row.next_sibling("row");
        // A row may come without its number; it then follows the previous one. last keeps template
        // numbers, without the shift, so that the shift is added just once.
        const unsigned long number = row.attribute("r") ? row.attribute("r").as_uint() : last + 1;
        last = number;
        std::string first;
        pugi::xml_node firstCell = row.child("c");
        const std::string expression =
            firstCell && CellString(firstCell, shared, first) ? MarkerExpression(first) : std::string();
        if (expression.empty()) {
            if (shift) RenumberRow(row, number + shift);
            FillRowCells(row, shared, values, budget);
            row = next;
            continue;
        }
        const size_t count = values.BeginList(expression);
        // Tested before any copying. The list is already begun at this point and the try block not
        // yet entered, so Leave has to be called here by hand.
        if (number + shift + count > kMaxRows) {
            values.Leave();
            Refuse("Die Liste ist für eine Tabelle zu lang.");
        }
        try {
            budget.Charge(XmlSize(row), count);
            for (size_t i = 0; i < count; ++i) {
                pugi::xml_node copy = data.insert_copy_before(row, row);
                // Each copy gets its own number at once, since two rows with the same r would make
                // the sheet invalid.
                RenumberRow(copy, number + shift + i);
                values.Enter(i);
                FillRowCells(copy, shared, values, budget);
            }
        } catch (...) {
            values.Leave();
            throw;
        }
        values.Leave();
        data.remove_child(row);
        shift = shift + count - 1;  // unsigned wrap on an empty list moves the rows up by one
        row = next;
    }
}

// ---------------------------------------------------------------- macros

bool IsMacroPart(const std::string& name) {
    // Compares only the ends of names, so one test serves package names ("word/vbaProject.bin"),
    // content type names with a leading slash and relationship targets relative to their folder.
    return EndsWith(name, "vbaProject.bin") || EndsWith(name, "vbaData.xml") ||
           EndsWith(name, "vbaProject.bin.rels") || EndsWith(name, "vbaProjectSignature.bin");
}

// Removes the relationships for which drop returns true. A package without that part is left
// alone, and a part in which nothing matched keeps its original bytes.
void RemoveRelationships(TPackage& package, const std::string& partName,
                         const std::function<bool(pugi::xml_node)>& drop) {
    auto part = package.Parts.find(partName);
    if (part == package.Parts.end()) return;
    pugi::xml_document doc;
    ParsePart(doc, part->second, partName);
    bool changed = false;
    pugi::xml_node root = doc.document_element();
    for (pugi::xml_node rel = root.first_child(); rel;) {
        pugi::xml_node next = rel.next_sibling();
        if (rel.type() == pugi::node_element && drop(rel)) {
            root.remove_child(rel);
            changed = true;
        }
        rel = next;
    }
    if (changed) part->second = SavePart(doc);
}

void ConvertContentTypes(TPackage& package, TOfficeKind kind) {
    auto part = package.Parts.find("[Content_Types].xml");
    if (part == package.Parts.end()) Refuse("Die Vorlage ist kein Office-Dokument: [Content_Types].xml fehlt.");
    pugi::xml_document doc;
    ParsePart(doc, part->second, part->first);
    pugi::xml_node root = doc.document_element();
    // Part names in the content types begin with a slash, unlike the entry names in TPackage.
    const std::string mainPart = kind == TOfficeKind::Word ? "/word/document.xml" : "/xl/workbook.xml";
    const char* mainType = kind == TOfficeKind::Word
                               ? "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"
                               : "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
    bool mainFound = false;
    for (pugi::xml_node node = root.first_child(); node;) {
        pugi::xml_node next = node.next_sibling();
        const std::string name = node.name();
        const std::string type = node.attribute("ContentType").value();
        if (name == "Override") {
            const std::string partName = node.attribute("PartName").value();
            if (IsMacroPart(partName) || type.find("vbaProject") != std::string::npos ||
                type.find("vbaData") != std::string::npos) {
                root.remove_child(node);
            } else if (partName == mainPart) {
                node.attribute("ContentType") = mainType;
                mainFound = true;
            }
        } else if (name == "Default" && type == "application/vnd.ms-office.vbaProject") {
            root.remove_child(node);
        }
        node = next;
    }
    // Without an entry of its own the main part would fall under the default for its file
    // extension, so one is added.
    if (!mainFound) {
        pugi::xml_node node = root.append_child("Override");
        node.append_attribute("PartName") = mainPart.c_str();
        node.append_attribute("ContentType") = mainType;
    }
    part->second = SavePart(doc);
}

// Removes the macro parts and everything that points to them: the main part's relationship and the
// content types. A relationship left behind would lead to an entry that is no longer in the
// package.
void RemoveMacros(TPackage& package, TOfficeKind kind) {
    std::vector<std::string> kept;
    for (const std::string& name : package.Names) {
        // Names and Parts must change together, because WritePackage looks up every name with
        // at(), which throws when the part is gone.
        if (IsMacroPart(name)) package.Parts.erase(name);
        else kept.push_back(name);
    }
    package.Names = std::move(kept);
    const std::string rels = kind == TOfficeKind::Word ? "word/_rels/document.xml.rels" : "xl/_rels/workbook.xml.rels";
    RemoveRelationships(package, rels, [](pugi::xml_node rel) {
        const std::string type = rel.attribute("Type").value();
        return EndsWith(type, "/vbaProject") || IsMacroPart(rel.attribute("Target").value());
    });
    ConvertContentTypes(package, kind);
}

// The link to the template has two halves, the element in the settings and the relationship it
// refers to by id; both are removed. Without settings there is nothing to detach.
void DetachTemplate(TPackage& package) {
    auto settings = package.Parts.find("word/settings.xml");
    if (settings == package.Parts.end()) return;
    pugi::xml_document doc;
    ParsePart(doc, settings->second, settings->first);
    pugi::xml_node root = doc.document_element();
    if (pugi::xml_node attached = root.child("w:attachedTemplate")) {
        root.remove_child(attached);
        settings->second = SavePart(doc);
    }
    RemoveRelationships(package, "word/_rels/settings.xml.rels", [](pugi::xml_node rel) {
        return EndsWith(rel.attribute("Type").value(), "/attachedTemplate");
    });
}

}  // namespace

// Compares exactly and with the dot, so the caller must lower-case first: ".DOCX" gives false.
bool IsWordExtension(const std::string& e) { return e == ".dotx" || e == ".dotm" || e == ".docx" || e == ".docm"; }
bool IsExcelExtension(const std::string& e) { return e == ".xltx" || e == ".xltm" || e == ".xlsx" || e == ".xlsm"; }

// Checks each entry's declared name and sizes before unpacking it, so an entry over a limit is
// refused before memory is taken for it. Names keeps the archive's order, and WritePackage writes
// the entries in that order again.
TPackage ReadPackage(const std::string& bytes, const TPackageLimits& limits) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It reads straight from bytes, which therefore has
    // to outlive the archive.
    ZipSource source{zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error)};
    if (!source.source) Refuse("Die Vorlage kann nicht gelesen werden.");
    ZipArchive archive{zip_open_from_source(source.source, ZIP_RDONLY | ZIP_CHECKCONS, &error)};
    zip_error_fini(&error);
    if (!archive.archive) Refuse("Die Vorlage ist kein Office-Dokument (keine gültige Zip-Datei).");
    source.source = nullptr;  // the archive owns it now
    const zip_int64_t entries = zip_get_num_entries(archive.archive, 0);
    if (entries < 0 || static_cast<uint64_t>(entries) > limits.MaxEntries)
        Refuse("Die Vorlage wird nicht gelesen: sie hat zu viele Einträge.");
    TPackage package;
    uint64_t total = 0;
    for (zip_int64_t i = 0; i < entries; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // libzip fills only the fields flagged in valid, so name and both sizes must be flagged
        // before the checks below may use them.
        if (zip_stat_index(archive.archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE) || !(stat.valid & ZIP_STAT_COMP_SIZE))
            Refuse("Die Vorlage ist beschädigt.");
        const std::string name = stat.name;
        if (EndsWith(name, "/")) continue;  // a folder
        if (!IsSafeEntryName(name))
            Refuse("Die Vorlage wird nicht gelesen: der Eintrag \"" + name + "\" liegt ausserhalb des Pakets.");
        if (package.Has(name)) Refuse("Die Vorlage wird nicht gelesen: der Eintrag \"" + name + "\" kommt doppelt vor.");
        if (stat.size > limits.MaxEntrySize)
            Refuse("Die Vorlage wird nicht gelesen: der Eintrag \"" + name + "\" ist zu gross.");
        // Checked after every entry, not once at the end, so reading stops at the first entry that
        // takes the sum over the limit.
        total += stat.size;
        if (total > limits.MaxTotalSize) Refuse("Die Vorlage wird nicht gelesen: sie ist entpackt zu gross.");
        // Example with the default limit of 100: 2 MiB packed into 10 KiB is 2097152 / 10240 = 204
        // and is refused. max() avoids a division by zero when the packed size is given as 0.
        if (stat.size > kRatioFloor && stat.size / std::max<uint64_t>(stat.comp_size, 1) > limits.MaxRatio)
            Refuse("Die Vorlage wird nicht gelesen: der Eintrag \"" + name + "\" ist unplausibel stark gepackt.");
        ZipFile file{zip_fopen_index(archive.archive, static_cast<zip_uint64_t>(i), 0)};
        if (!file.file) Refuse("Die Vorlage wird nicht gelesen: der Eintrag \"" + name + "\" ist nicht lesbar.");
        // One byte more than declared: an entry that unpacks to more than its stated size fills
        // the spare byte, read then differs from stat.size, and the entry is refused. A shorter
        // one fails the same comparison.
        std::string content(static_cast<size_t>(stat.size) + 1, '\0');
        zip_int64_t read = 0;
        while (static_cast<uint64_t>(read) < content.size()) {
            const zip_int64_t n = zip_fread(file.file, content.data() + read, content.size() - read);
            if (n < 0) Refuse("Die Vorlage ist beschädigt: der Eintrag \"" + name + "\" ist nicht lesbar.");
            if (n == 0) break;
            read += n;
        }
        if (static_cast<uint64_t>(read) != stat.size)
            Refuse("Die Vorlage ist beschädigt: der Eintrag \"" + name + "\" hat nicht die angegebene Grösse.");
        content.resize(static_cast<size_t>(stat.size));
        package.Names.push_back(name);
        package.Parts.emplace(name, std::move(content));
    }
    return package;
}

TPackage ReadPackageFile(const std::string& path, const TPackageLimits& limits) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error) Refuse("Die Vorlage " + path + " kann nicht gelesen werden.");
    // A first bound before the file is loaded; ReadPackage then applies the limits to the unpacked
    // sizes.
    if (size > limits.MaxTotalSize) Refuse("Die Vorlage wird nicht gelesen: sie ist zu gross.");
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    // Reading fewer bytes than the size asked for earlier sets the stream's fail state, so a file
    // that shrank in between is refused.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size)))
        Refuse("Die Vorlage " + path + " kann nicht gelesen werden.");
    return ReadPackage(bytes, limits);
}

std::string WritePackage(const TPackage& package) {
    zip_error_t error;
    zip_error_init(&error);
    // An empty source that grows in memory; libzip writes the new archive into it instead of into
    // a file.
    ZipSource source{zip_source_buffer_create(nullptr, 0, 0, &error)};
    if (!source.source) Refuse("Das Dokument kann nicht geschrieben werden.");
    zip_t* archive = zip_open_from_source(source.source, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!archive) Refuse("Das Dokument kann nicht geschrieben werden.");
    // The archive took over the source when it opened and releases it on closing. This extra
    // reference keeps it alive for reading the result back and is the one ZipSource gives up at
    // the end.
    zip_source_keep(source.source);
    for (const std::string& name : package.Names) {
        const std::string& bytes = package.Parts.at(name);
        // libzip does not copy these bytes and reads them only in zip_close, so package must stay
        // unchanged until then.
        zip_source_t* part = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (!part || zip_file_add(archive, name.c_str(), part, ZIP_FL_ENC_UTF_8) < 0) {
            // The archive takes over part only when zip_file_add succeeds; after a failure it is
            // still ours to free.
            if (part) zip_source_free(part);
            zip_discard(archive);
            Refuse("Das Dokument kann nicht geschrieben werden.");
        }
    }
    // Here the entries are actually packed. A failed zip_close leaves the archive open, so it has
    // to be discarded.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        Refuse("Das Dokument kann nicht geschrieben werden.");
    }
    std::string out;
    if (zip_source_open(source.source) != 0) Refuse("Das Dokument kann nicht geschrieben werden.");
    char buffer[65536];
    zip_int64_t n;
    while ((n = zip_source_read(source.source, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    zip_source_close(source.source);
    return out;
}

void WriteFileAtomically(const std::string& path, const std::string& bytes) {
    // In the same folder as the target, so that the rename stays within one file system and can
    // replace the file in one step.
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        // The flush brings errors such as a full disk to light here, before the old file is
        // replaced.
        if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            Refuse("Das Dokument " + path + " kann nicht geschrieben werden.");
        }
    }
    std::error_code error;
    // The stream's block has ended by now, so the file is closed; Windows would not rename it
    // while open.
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        Refuse("Das Dokument " + path + " kann nicht geschrieben werden.");
    }
}

std::string ExpandText(const std::string& text, ITemplateValues& values) { return ExpandPieces({text}, values)[0]; }

std::string CustomProperty(const TPackage& package, const std::string& name) {
    auto part = package.Parts.find("docProps/custom.xml");
    if (part == package.Parts.end()) return "";
    pugi::xml_document doc;
    ParsePart(doc, part->second, part->first);
    // The value sits in a typed child element, as in a property holding <vt:bool>true</vt:bool>,
    // so the text of the first child is returned whatever its type. The first property with the
    // name wins.
    for (pugi::xml_node property = doc.document_element().first_child(); property;
         property = property.next_sibling())
        if (name == property.attribute("name").value()) return property.first_child().child_value();
    return "";
}

void SetDocumentTitle(TPackage& package, const std::string& title) {
    auto part = package.Parts.find("docProps/core.xml");
    if (part == package.Parts.end()) return;
    pugi::xml_document doc;
    ParsePart(doc, part->second, part->first);
    pugi::xml_node root = doc.document_element();
    pugi::xml_node node = root.child("dc:title");
    if (!node) {
        // A new dc:title needs its prefix declared, or the part would not be valid namespaced XML.
        if (!root.attribute("xmlns:dc")) root.append_attribute("xmlns:dc") = "http://purl.org/dc/elements/1.1/";
        node = root.append_child("dc:title");
    }
    node.text().set(title.c_str());
    part->second = SavePart(doc);
}

// The order matters: first all XML is checked while the package is still unchanged, then macros
// are removed, then the budget is charged with the parts' present size, and only then are parts
// filled.
void FillPackage(TPackage& package, TOfficeKind kind, ITemplateValues& values, const TPackageLimits& limits) {
    const std::string mainPart = kind == TOfficeKind::Word ? "word/document.xml" : "xl/workbook.xml";
    if (!package.Has(mainPart))
        Refuse(kind == TOfficeKind::Word ? "Die Vorlage ist keine Word-Vorlage: word/document.xml fehlt."
                                         : "Die Vorlage ist keine Excel-Vorlage: xl/workbook.xml fehlt.");
    // Every XML part is checked, also those that are not filled.
    for (const std::string& name : package.Names) {
        if (!EndsWith(name, ".xml") && !EndsWith(name, ".rels")) continue;
        pugi::xml_document doc;
        ParsePart(doc, package.Parts[name], name);
    }
    RemoveMacros(package, kind);
    TBuildBudget budget(limits.MaxDocumentSize);
    // Chooses the parts to fill, and the same choice decides which are charged, so the two cannot
    // drift apart. For Excel these are the files directly in "xl/worksheets/", whose 14 characters
    // are skipped in the search for a further slash.
    const auto filled = [&](const std::string& name) {
        if (kind == TOfficeKind::Word) return IsWordTextPart(name);
        return StartsWith(name, "xl/worksheets/") && EndsWith(name, ".xml") && name.find('/', 14) == std::string::npos;
    };
    // The unfilled parts count too, so the limit applies to the size of the parts as a whole and
    // not just to what filling adds.
    for (const std::string& name : package.Names)
        if (filled(name)) budget.Charge(package.Parts[name].size());
    if (kind == TOfficeKind::Word) {
        for (const std::string& name : package.Names) {
            if (!filled(name)) continue;
            pugi::xml_document doc;
            ParsePart(doc, package.Parts[name], name);
            FillWord(doc, values, budget, 0);
            package.Parts[name] = SavePart(doc);
        }
        std::string detach = CustomProperty(package, "KalmorDetachTemplate");
        // tolower is defined only for unsigned char values and EOF, hence the parameter type.
        std::transform(detach.begin(), detach.end(), detach.begin(), [](unsigned char c) { return std::tolower(c); });
        if (detach == "true" || detach == "1") DetachTemplate(package);
    } else {
        // Read once for all sheets. The shared strings part itself is not changed, since unfilled
        // cells still refer to it by index.
        const std::vector<std::string> shared = SharedStrings(package);
        for (const std::string& name : package.Names) {
            if (!filled(name)) continue;
            pugi::xml_document doc;
            ParsePart(doc, package.Parts[name], name);
            FillSheet(doc, shared, values, budget);
            package.Parts[name] = SavePart(doc);
        }
    }
}

void FillTemplateFile(const std::string& templatePath, const std::string& outputPath, TOfficeKind kind,
                      ITemplateValues& values, const TPackageLimits& limits) {
    TPackage package = ReadPackageFile(templatePath, limits);
    FillPackage(package, kind, values, limits);
    // Reached only when filling succeeded and WritePackage has returned the complete bytes, so a
    // refusal before that leaves an existing output file as it was.
    WriteFileAtomically(outputPath, WritePackage(package));
}

}  // namespace kalmor::office
