#pragma once
// A report's pages saved as a PDF in the folder and read back with
// pdftotext; with KALMOR_REPORT_PDF_DIR set, the PDF is kept there too, to
// be looked at.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "reports/service/ReportManager.h"
#include "reports/tests/CommandOutput.h"

namespace kalmor::test {

inline std::string PdfText(TrepXonKern& form, const std::string& folder, const std::string& name) {
    const std::string pdf = folder + "/" + name + ".pdf";
    form.SavePdf(pdf);
    if (const char* keep = std::getenv("KALMOR_REPORT_PDF_DIR"))
        std::filesystem::copy_file(pdf, std::string(keep) + "/" + name + ".pdf",
                                   std::filesystem::copy_options::overwrite_existing);
    return Command("pdftotext -layout " + pdf + " -");
}

}  // namespace kalmor::test
