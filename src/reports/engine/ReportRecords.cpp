/*
 * Turns a record stream into plain text, one line per record that has a band, with the page header
 * and footer ahead of the rest.
 */
#include "reports/engine/ReportRecords.h"

namespace kalmor {
namespace {

void AppendRecord(std::string& text, const TReportRecord& record) {
    if (!record.Band) return;
    text += record.Band->Name + ":";
    bool first = true;
    for (const TReportField& field : record.Fields) {
        if (!field.Label || field.Label->Name.empty() || field.Label->System != TSystemData::None ||
            field.Label->Style.Rule)
            continue;
        // The flag, not the field's position, chooses the separator, because fields before this
        // one may have been skipped.
        text += first ? " " : " | ";
        text += field.Label->Name + "=" + field.Text;
        first = false;
    }
    text += "\n";
}

}  // namespace

std::string TRecordStream::Text() const {
    std::string text;
    AppendRecord(text, PageHeader);
    AppendRecord(text, PageFooter);
    for (const TReportRecord& record : Records) AppendRecord(text, record);
    return text;
}

}  // namespace kalmor
