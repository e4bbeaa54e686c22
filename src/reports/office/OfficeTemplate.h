#pragma once
// Office templates (OOXML: .dotx/.dotm/.docx and .xltx/.xltm/.xlsx) filled
// without Office: the package (a zip file) is read whole into memory under
// bounds, its text parts are filled, and a new package is written as a
// document (.docx) or workbook (.xlsx).
//
// Templates are outside input. A package is refused with an
// EOfficeTemplateError (a clear German message, nothing written) when it
// has more than MaxEntries entries, an entry larger than MaxEntrySize, more
// than MaxTotalSize in all, an entry that inflates more than MaxRatio times
// its compressed size (a zip bomb), an entry name that leaves the package
// (absolute, "..", a backslash, a drive, a control character) or that
// comes twice, an XML part with a document type declaration (so no entity
// of any kind, internal or external, is ever expanded), or XML that does not
// parse. The main part must be there (word/document.xml, xl/workbook.xml).
//
// Placeholders: "%expression%" in the text of a paragraph, also when Word
// split the text into several runs; the placeholder's text goes into the
// run where it began, the runs keep their formats. "%%" stays one "%". The
// values come from ITemplateValues (the report: the display text of the
// OCL expression on the root, "%betreff%" the subject; a failing expression
// writes "Fehler: " and the expression in its place).
//
// Repeated rows: a table row (Word: w:tr; Excel: a sheet row) whose first
// cell begins with the list marker "%@expression%" is written once per
// element of the OCL list of the expression; inside such a row the
// placeholders evaluate on the element. The marker itself is removed. An
// empty list removes the row. In a sheet, the rows after a repeated one
// move down (their cell references follow; formulas are not rewritten).
// Rows repeat also inside repeated rows (a table in a table). The document
// built is bounded: its filled parts together may grow to MaxDocumentSize
// (copies of rows and the text of the values counted); a list that would
// take it further is refused before its copies are made, with the message
// "Das Dokument wird zu gross: die Listen der Vorlage ergeben zu viele
// Zeilen." A sheet also holds no more than 1048576 rows.
//
// Macros: a macro-enabled template's VBA project (vbaProject.bin, its
// relationship, its content types, vbaData.xml) is left out of the
// document; the main part's content type becomes that of a plain document
// or workbook. Nothing of a template is ever run. The custom document
// property "KalmorDetachTemplate" set true detaches the document from its
// template (w:attachedTemplate removed from the settings).
#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace kalmor::office {

class EOfficeTemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TPackageLimits {
    size_t MaxEntries = 2000;
    uint64_t MaxEntrySize = 64ull << 20;
    uint64_t MaxTotalSize = 256ull << 20;
    // Compression ratio allowed to entries larger than 1 MB.
    uint64_t MaxRatio = 100;
    // The filled parts of the document built, together, as XML.
    uint64_t MaxDocumentSize = 64ull << 20;
};

enum class TOfficeKind { Word, Excel };

// The application of a template file by its lower-cased extension; throws
// EOfficeTemplateError for anything else.
bool IsWordExtension(const std::string& lowerExtension);
bool IsExcelExtension(const std::string& lowerExtension);

// What the filler asks of its caller.
class ITemplateValues {
public:
    virtual ~ITemplateValues() = default;
    // The text of the expression on the current object.
    virtual std::string Value(const std::string& expression) = 0;
    // Begins a list: the number of its elements; Enter(i) makes element i
    // the current object until Leave ends the list.
    virtual size_t BeginList(const std::string& expression) = 0;
    virtual void Enter(size_t index) = 0;
    virtual void Leave() = 0;
};

// A package in memory: entry names in their order, and their bytes.
struct TPackage {
    std::vector<std::string> Names;
    std::map<std::string, std::string> Parts;
    bool Has(const std::string& name) const { return Parts.count(name) != 0; }
};

// Reads the package from bytes or from a file (bounded as above).
TPackage ReadPackage(const std::string& bytes, const TPackageLimits& limits = {});
TPackage ReadPackageFile(const std::string& path, const TPackageLimits& limits = {});
// The package as zip bytes (deflated).
std::string WritePackage(const TPackage& package);
// Writes the bytes to a temporary file beside the path and renames it over
// the path, so that no half-written file is left.
void WriteFileAtomically(const std::string& path, const std::string& bytes);

// Fills the package as a document of the kind: placeholders, repeated rows,
// macros removed, the document's content type. Refused with an
// EOfficeTemplateError, the package is left half-filled: nothing of it may
// be written.
void FillPackage(TPackage& package, TOfficeKind kind, ITemplateValues& values, const TPackageLimits& limits = {});

// Expands the placeholders of one text (what a paragraph holds).
std::string ExpandText(const std::string& text, ITemplateValues& values);

// Sets the document's title (dc:title of docProps/core.xml, when there).
void SetDocumentTitle(TPackage& package, const std::string& title);

// The value of the custom document property, empty when not there.
std::string CustomProperty(const TPackage& package, const std::string& name);

// Template file in, document file out (the output file is written whole or
// not at all).
void FillTemplateFile(const std::string& templatePath, const std::string& outputPath, TOfficeKind kind,
                      ITemplateValues& values, const TPackageLimits& limits = {});

}  // namespace kalmor::office
