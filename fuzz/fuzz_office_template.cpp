// Office templates: the input read as a package (a zip file), or as the main
// text part of a Word template or the sheet of an Excel template, then
// filled; anything but a clear refusal (EOfficeTemplateError) is a finding.
#include <map>
#include <string>

#include "FuzzSpace.h"
#include "reports/office/OfficeTemplate.h"

using namespace kalmor;
using namespace kalmor::office;

namespace {

struct Values : ITemplateValues {
    int depth = 0;
    std::string Value(const std::string& expression) override { return "<" + expression.substr(0, 8) + "&>"; }
    // Lists of three letters have 20 elements, so that rows repeated inside
    // repeated rows reach the bound of the document built.
    size_t BeginList(const std::string& expression) override {
        ++depth;
        return expression.size() == 3 ? 20 : expression.size() % 3;
    }
    void Enter(size_t) override {}
    void Leave() override { --depth; }
};

std::string Package(const std::map<std::string, std::string>& parts) {
    TPackage package;
    for (const auto& [name, bytes] : parts) package.Names.push_back(name);
    package.Parts = {parts.begin(), parts.end()};
    return WritePackage(package);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int mode = data[0] % 3;
    const std::string text = fuzz::Text(data + 1, size - 1);
    TPackageLimits limits;
    limits.MaxEntrySize = 1 << 20;
    limits.MaxTotalSize = 4 << 20;
    limits.MaxDocumentSize = 4 << 20;
    std::string bytes = text;
    const char* types = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
    if (mode == 1)
        bytes = Package({{"[Content_Types].xml", types}, {"word/document.xml", text}});
    else if (mode == 2)
        bytes = Package({{"[Content_Types].xml", types},
                         {"xl/workbook.xml", "<workbook/>"},
                         {"xl/sharedStrings.xml", "<sst><si><t>%@a%%b%</t></si></sst>"},
                         {"xl/worksheets/sheet1.xml", text}});
    for (TOfficeKind kind : {TOfficeKind::Word, TOfficeKind::Excel}) {
        Values values;
        try {
            TPackage package = ReadPackage(bytes, limits);
            FillPackage(package, kind, values, limits);
            (void)WritePackage(package);
        } catch (const EOfficeTemplateError&) {
        }
        if (values.depth != 0) std::abort();
    }
    return 0;
}
