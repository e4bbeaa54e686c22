#pragma once
// Pagination: the records of a stream on A4 pages of the layout's
// orientation and margins, in two passes. The first places the bands: the
// title on the first page, the page header at the top of every page (of
// the first one too, below the title, when the layout says so), the page
// footer at the bottom; a band that does not fit below the last one begins
// a new page, and so does a record marked as beginning one (a group or a
// detail band that begins a new page); a header band that keeps together
// moves with the band after it. The second pass writes the page data ("Seite 2 von 3",
// page number, page count, the date) now that the count is known. A band
// with wrapping labels (TextWrap.h) is as high as its lines need.
#include <string>
#include <vector>

#include "reports/engine/ReportRecords.h"

namespace kalmor {

struct TPlacedBand {
    const TReportRecord* Record = nullptr;
    double Top = 0;  // millimetres from the top of the page, margins and offsets included
    double Height = 0;  // the band's, or more where a wrapping label needs it
    std::vector<std::string> Texts;  // the texts of the record's fields, page data written
};

struct TReportPage {
    std::vector<TPlacedBand> Bands;
};

struct TPagedReport {
    TPageSetup Page;
    std::vector<TReportPage> Pages;
    // Every text of the pages, page by page and band by band, one per line
    // (what the preview and the PDF show).
    std::string Text() const;
};

// The stream must outlive the answer (the placed bands point into it);
// date is the text page data of the kind Date prints.
TPagedReport Paginate(const TReportLayout& layout, const TRecordStream& stream, const std::string& date);

}  // namespace kalmor
