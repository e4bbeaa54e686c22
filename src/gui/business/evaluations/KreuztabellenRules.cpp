/*
 * Builds the cross table's columns, captions, cell colours and export title from the interval, the
 * grouping text and the start date. The grouping is split into captions, whose number fixes the
 * column count and with it the number of value columns. Those carry the expressions "d1", "d2" and
 * so on, and the colour lookup takes the same number to find the matching "t" member of the row.
 * No state is kept between calls.
 */
#include "gui/business/evaluations/KreuztabellenRules.h"

#include "base/Text.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "platform/DateCalc.h"
#include "platform/LocaleText.h"

namespace kalmor::kreuztabelle {

// Empty parts are kept, so "A,,B" gives three captions and an empty grouping gives one empty
// caption. There is thus always at least one detail column.
std::vector<std::string> DetailCaptions(const std::string& grouping) {
    std::vector<std::string> captions;
    size_t from = 0;
    while (true) {
        const size_t comma = grouping.find(',', from);
        captions.push_back(text::Trim(grouping.substr(from, comma == std::string::npos ? std::string::npos : comma - from)));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return captions;
}

// Each sum is the indicator column, the details, the value columns and the total: 1 + 7 + 1 = 9
// for a week, 1 + 31 + 1 = 33 for a month, 1 + 12 + 1 = 14 for a year.
int ColumnCount(int32_t interval, int details) {
    if (interval == kMonat) return details + 33;
    if (interval == kJahr) return details + 14;
    return details + 9;
}

std::vector<TColumn> Columns(int32_t interval, const std::string& grouping, TDateTime startDate) {
    const std::vector<std::string> captions = DetailCaptions(grouping);
    const int n = static_cast<int>(captions.size());
    std::vector<TColumn> columns;
    for (int i = 1; i <= n; ++i) {
        const std::string number = std::to_string(i);
        columns.push_back({captions[static_cast<size_t>(i - 1)],
                           i == n ? "detail" + number
                                  : "if showdetail" + number + " then detail" + number + ".asstring else '' endif",
                           100, true});
    }
    // Takes off the details, the indicator and the total, which leaves 7, 31 or 12. A month gets
    // 31 columns whatever its length.
    const int values = ColumnCount(interval, n) - n - 2;
    for (int k = 1; k <= values; ++k) {
        std::string title;
        // In a year view the titles run on from the start month: with a start in April, d1 is
        // April and d10 is January.
        if (interval == kWoche) title = WeekdayName(k);
        else if (interval == kMonat) title = std::to_string(k);
        else title = MonthName(GetMonth(IncMonth(startDate, k - 1)));
        columns.push_back({title, "d" + std::to_string(k), 60, false});
    }
    columns.push_back({Translate("Summe"), "dsum", 60, false});
    return columns;
}

// The time of day is removed from both dates before comparing. A start that is not a Monday
// matches neither week and gets the caption with the date.
std::string WeekCaption(TDateTime startDate, TDateTime today) {
    const TDateTime monday = FirstDayOfWeek(DateOf(today));
    const TDateTime start = DateOf(startDate);
    if (start == monday) return Translate("Diese Woche");
    if (start == monday - 7) return Translate("Letzte Woche");
    return Translate("Woche vom ") + DateTimeToStr(startDate);
}

std::optional<TColor> CellColor(TKernObject* row, const std::string& expression) {
    if (!row || expression.size() < 2 || (expression[0] != 'd' && expression[0] != 'D')) return std::nullopt;
    int32_t n = 0;
    // "dsum" and "detail1" also begin with d, but what follows is not a number, so total and
    // detail cells stay without a colour.
    if (!TryStrToInt(expression.substr(1), n)) return std::nullopt;
    try {
        // The kind sits beside the value under the same number: the cell "d5" is coloured by the
        // member "t5".
        auto* kind = dynamic_cast<TKernAttribute*>(row->FindMemberByName("t" + std::to_string(n)));
        if (!kind || kind->IsNull()) return std::nullopt;
        switch (kind->GetAsVariant().AsInt64()) {
            case 1: return TColor::FromRGB(0, 128, 0);
            case 2: return TColor::FromRGB(255, 0, 0);
            case 3: return clBlack;
            default: return std::nullopt;
        }
    } catch (const std::exception&) {
        // A failed read costs the cell its colour but does not reach the caller.
        return std::nullopt;
    }
}

// An empty owner is left out together with its separator. A year is named by the start date alone,
// even if its twelve months run into the next one.
std::string ExportTitle(const std::string& owner, int32_t interval, TDateTime startDate) {
    std::string title = Translate("Übersicht Leistungen");
    if (!owner.empty()) title += ", " + owner;
    title += ", ";
    if (interval == kWoche) title += Translate("Woche vom") + " " + DateToStr(startDate);
    else if (interval == kMonat) title += FormatDateTime("mm/yyyy", startDate);
    else title += FormatDateTime("yyyy", startDate);
    return title;
}

// Month names come from MonthName, as the column titles of the year view do, and are compared
// without regard to case or surrounding blanks.
int MonthOfText(const std::string& text) {
    for (int m = 1; m <= 12; ++m)
        if (text::SameText(text::Trim(text), MonthName(m))) return m;
    return 0;
}

}  // namespace kalmor::kreuztabelle
