/*
 * Turns a stream of records into pages of placed bands. Heights come first: RecordMeasures wraps
 * the texts that need it and remembers the result, so placement and the writing of the texts use
 * the same numbers. The first pass runs down the records with a cursor y and opens a page when the
 * next band would cross the bottom limit; the second adds the footers and fills in the texts,
 * since the page count is known only then. Placed bands hold pointers to the stream's records, not
 * copies.
 */
#include "reports/engine/Pagination.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "base/Exception.h"
#include "reports/engine/TextWrap.h"

namespace kalmor {
namespace {

bool IsHeaderKind(TBandKind kind) { return kind == TBandKind::Header || kind == TBandKind::GroupHeader; }
bool IsFooterKind(TBandKind kind) { return kind == TBandKind::Footer || kind == TBandKind::GroupFooter; }

// The height of each record and the texts of its wrapping labels broken
// into lines, measured once per record; the fonts only when a layout has a
// wrapping label.
class RecordMeasures {
public:
    // What one record needs on paper; a field without an entry in Wrapped prints its text as it
    // is.
    struct Measure {
        double Height = 0;
        std::map<size_t, std::string> Wrapped;  // field index: its lines
    };

    // Measures on the first call for a record and answers from the map afterwards. The key is the
    // record's address, so the records must not move while pages are made. Later insertions leave
    // the returned reference valid, as std::map does not move its nodes.
    const Measure& Of(const TReportRecord& record) {
        auto [at, made] = measures_.try_emplace(&record);
        if (!made) return at->second;
        Measure& measure = at->second;
        measure.Height = record.Band->Height;
        for (size_t i = 0; i < record.Fields.size(); ++i) {
            const TReportField& field = record.Fields[i];
            const TLabelStyle& style = field.Label->Style;
            // Rules, page data and empty texts are not wrapped and leave the height as it is; the
            // page data has no final text yet.
            if (!style.WordWrap || style.Rule || field.Label->System != TSystemData::None || field.Text.empty())
                continue;
            if (!wrapper_) wrapper_.emplace();
            TWrappedText wrapped = wrapper_->Wrap(style, field.Text);
            // The band grows to its lowest label and never shrinks: in a band 5 mm high, a label
            // at Y 1 whose lines take 9 mm makes it 10 mm.
            measure.Height = std::max(measure.Height, style.Y + wrapped.Height);
            measure.Wrapped.emplace(i, std::move(wrapped.Text));
        }
        return measure;
    }
    double Height(const TReportRecord& record) { return Of(record).Height; }

private:
    std::map<const TReportRecord*, Measure> measures_;
    std::optional<TTextWrapper> wrapper_;
};

}  // namespace

std::string TPagedReport::Text() const {
    std::string text;
    for (const TReportPage& page : Pages)
        for (const TPlacedBand& band : page.Bands)
            for (const std::string& t : band.Texts)
                if (!t.empty()) text += t + "\n";
    return text;
}

TPagedReport Paginate(const TReportLayout& layout, const TRecordStream& stream, const std::string& date) {
    TPagedReport paged;
    paged.Page = layout.Page;
    const TPageSetup& page = layout.Page;
    RecordMeasures measures;
    const double top = page.Top + page.OffsetY;
    // The lowest point the body may reach, which is also where the footer starts. Portrait with a
    // 12 mm bottom margin and a 10 mm footer gives 297 - 12 - 10 = 275. OffsetY shifts top and
    // limit alike, so the usable height stays the same.
    const double bottomLimit = page.PageHeight() - page.Bottom + page.OffsetY -
                               (stream.PageFooter.Band ? measures.Height(stream.PageFooter) : 0);
    double y = top;
    // Puts a record at y on the last page and moves y below it; a page must have been started
    // before.
    const auto place = [&](const TReportRecord& record) {
        TPlacedBand placed;
        placed.Record = &record;
        placed.Top = y;
        placed.Height = measures.Height(record);
        y += placed.Height;
        paged.Pages.back().Bands.push_back(std::move(placed));
    };
    const auto startPage = [&](bool first) {
        paged.Pages.emplace_back();
        y = top;
        if (first && stream.Records.size() && stream.Records.front().Band->Kind == TBandKind::Title) {
            place(stream.Records.front());
            if (!layout.FirstPageHeader) return;
        }
        if (stream.PageHeader.Band) place(stream.PageHeader);
    };
    startPage(true);
    // startPage has already placed a leading title, so the body begins after it.
    const size_t firstRecord =
        !stream.Records.empty() && stream.Records.front().Band->Kind == TBandKind::Title ? 1 : 0;
    // Guards the page break: as long as a page has no body band, neither NewPage nor lack of room
    // opens another. Otherwise a band higher than the page would leave an empty page before it.
    bool bodyOnPage = false;
    size_t rowsOnPage = 0;
    for (size_t i = firstRecord; i < stream.Records.size(); ++i) {
        const TReportRecord& record = stream.Records[i];
        // The sum follows a chain of headers up to the first band that is not one. Headers of 8
        // and 6 mm before a 5 mm row need 19 mm: at y 260 with a limit of 275 the first header
        // already moves, and the rest follow it.
        double needed = measures.Height(record);
        // A header that keeps together needs the band after it on its page.
        for (size_t j = i; j + 1 < stream.Records.size() && IsHeaderKind(stream.Records[j].Band->Kind) &&
                           stream.Records[j].Band->KeepTogether;
             ++j)
            needed += measures.Height(stream.Records[j + 1]);
        // A band that ends exactly on the limit still fits.
        if (bodyOnPage && (record.NewPage || y + needed > bottomLimit)) {
            // A total that moves takes the last row above it along, unless
            // that row is the only one of its page.
            const TReportRecord* lastRow = nullptr;
            // Only a footer pushed over by lack of room takes a row along, and only when that row
            // stands directly above it.
            if (!record.NewPage && IsFooterKind(record.Band->Kind) && rowsOnPage > 1 &&
                paged.Pages.back().Bands.back().Record->Band->Kind == TBandKind::Detail) {
                // The row must come off before startPage, which makes another page the last one.
                // The pointer leads into the stream and outlives the removed band.
                lastRow = paged.Pages.back().Bands.back().Record;
                paged.Pages.back().Bands.pop_back();
            }
            startPage(false);
            bodyOnPage = false;
            rowsOnPage = 0;
            if (lastRow) {
                place(*lastRow);
                bodyOnPage = true;
                ++rowsOnPage;
            }
        }
        place(record);
        bodyOnPage = true;
        if (record.Band->Kind == TBandKind::Detail) ++rowsOnPage;
    }
    // The second pass: the page data, and the footer on every page.
    const int32_t count = static_cast<int32_t>(paged.Pages.size());
    for (int32_t n = 0; n < count; ++n) {
        TReportPage& p = paged.Pages[static_cast<size_t>(n)];
        if (stream.PageFooter.Band) {
            TPlacedBand footer;
            footer.Record = &stream.PageFooter;
            // Added before the texts are written, so that the footer gets its own in the loop
            // below.
            footer.Top = bottomLimit;
            footer.Height = measures.Height(stream.PageFooter);
            p.Bands.push_back(std::move(footer));
        }
        for (TPlacedBand& band : p.Bands) {
            const RecordMeasures::Measure& measure = measures.Of(*band.Record);
            for (const TReportField& field : band.Record->Fields) {
                switch (field.Label->System) {
                    case TSystemData::None: {
                        // Each case below adds exactly one text, so the size of Texts is the index
                        // of the current field, the key Wrapped was filled with.
                        const auto wrapped = measure.Wrapped.find(band.Texts.size());
                        band.Texts.push_back(wrapped == measure.Wrapped.end() ? field.Text : wrapped->second);
                        break;
                    }
                    case TSystemData::PageNumber: band.Texts.push_back(std::to_string(n + 1)); break;
                    case TSystemData::PageCount: band.Texts.push_back(std::to_string(count)); break;
                    case TSystemData::Date: band.Texts.push_back(date); break;
                    case TSystemData::PageOfPages:
                        // A caption replaces the word in front: "Blatt" on the second of three
                        // pages gives "Blatt 2 von 3".
                        band.Texts.push_back(Format("%s %d von %d", {field.Label->Caption.empty() ? std::string("Seite")
                                                                                               : field.Label->Caption,
                                                                    n + 1, count}));
                        break;
                }
            }
        }
    }
    return paged;
}

}  // namespace kalmor
