#pragma once
// The text of a designable layout, as it is stored in a report
// definition's reportDef, imported, exported and shown as source: one
// reader and one writer (docs/ReportLayoutText.md describes the format).
// The writer is deterministic, so a layout written, read back and written
// again gives the same bytes; the byte-wise compare of a stored text with
// the written layout tells whether it changed.
//
// The reader takes outside text: it refuses a text over 1 MiB, lines over
// 64 KiB, nesting over 16 levels, more than 1,000 bands or 1,000 labels in
// a band, with ELayoutTextError "Berichtvorlage, Zeile %d: %s" and nothing
// half read. A text that does not begin with our header (a template of
// another designer) is no layout of ours: IsLayoutText answers false and
// callers run their compiled layout instead.
#include <memory>
#include <string>
#include <string_view>

#include "base/Exception.h"
#include "reports/engine/ReportLayout.h"

namespace kalmor {

class ELayoutTextError : public Exception {
public:
    using Exception::Exception;
};

// The version the writer writes, and the oldest one the reader still reads
// (version 1 had no data views, band pipelines and label conditions,
// version 2 no wrapping labels).
inline constexpr int kLayoutTextVersion = 3;
inline constexpr int kOldestLayoutTextVersion = 1;

bool IsLayoutText(std::string_view text);
std::string WriteLayoutText(const TReportLayout& layout);
std::unique_ptr<TReportLayout> ReadLayoutText(std::string_view text);

// Import and export of a layout as a file. Reading takes at most the
// reader's limit (a larger file is refused like a larger text); a file that
// cannot be opened raises ELayoutTextError "Die Datei %s kann nicht gelesen
// werden.", one that holds no layout of ours "Die Datei %s enthält keine
// Berichtvorlage dieses Programms.". Writing goes through a temporary file
// beside the target that replaces it only when written whole; a failure
// raises "Die Berichtvorlage kann nicht in die Datei %s geschrieben
// werden." and leaves an existing file as it was.
std::unique_ptr<TReportLayout> ReadLayoutFile(const std::string& path);
void WriteLayoutFile(const std::string& path, const TReportLayout& layout);

}  // namespace kalmor
