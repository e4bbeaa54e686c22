#pragma once
// The text of a report run, for the tests of built-in reports: the fields
// of a band's records, and the PDF's text (pdftotext -layout). With
// KALMOR_REPORT_PDF_DIR set, the PDF is also copied there to be looked at.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "reports/engine/ReportPainter.h"
#include "reports/service/ReportService.h"
#include "reports/tests/CommandOutput.h"

namespace kalmor::test {

// One line per record of the band: the texts of the labels, in the given
// order, joined by " | ".
inline std::vector<std::string> BandLines(const TReportRun& run, const std::string& band,
                                          const std::vector<std::string>& labels) {
    std::vector<std::string> lines;
    for (const TReportRecord& record : run.Stream.Records) {
        if (!record.Band || record.Band->Name != band) continue;
        std::string line;
        for (const std::string& name : labels)
            for (const TReportField& field : record.Fields)
                if (field.Label && field.Label->Name == name) line += (line.empty() ? "" : " | ") + field.Text;
        lines.push_back(line);
    }
    return lines;
}

// Writes the run's pages as <folder>/<name>.pdf and answers its text.
inline std::string PdfTextOf(const TReportRun& run, const std::string& folder, const std::string& name) {
    const std::string pdf = folder + "/" + name + ".pdf";
    WritePdf(run.Pages, pdf, run.Title);
    if (const char* keep = std::getenv("KALMOR_REPORT_PDF_DIR"))
        std::filesystem::copy_file(pdf, std::string(keep) + "/" + name + ".pdf",
                                   std::filesystem::copy_options::overwrite_existing);
    return Command("pdftotext -layout " + pdf + " -");
}

}  // namespace kalmor::test
