/*
 * Supplies the evaluation window's widget-free logic: fixed tables of measures and grid columns,
 * readers and writers for comma-separated filter texts, and helpers that pick, create and
 * recalculate evaluation periods. The measure table ties much of it together, since its index
 * addresses the check states and its names and groups drive the checking rule and the bar values.
 * Filter texts are parsed by one splitter, so levels, project types and stored control names share
 * its trimming and its dropping of empty items. Period selection starts from one list sorted by
 * end date. A period carries two currencies, and recalculating brings them together again.
 */
#include "gui/business/evaluations/AuswertRules.h"

#include <algorithm>
#include <cstdlib>

#include "base/Text.h"
#include "base/Variant.h"
#include "business/BusinessClasses.h"
#include "business/evaluations/AuswertProcessor.h"
#include "foundation/TranslationManager.h"
#include "kern/KernAttributes.h"
#include "kern/KernObject.h"
#include "kern/KernStrings.h"
#include "kern/KernSystem.h"
#include "platform/LocaleText.h"

namespace kalmor::auswert {

// The position in this table is the measure's index everywhere: check states are stored by it and
// the key figures are recognised by it. A new measure needs kMeasureCount raised with it, and a
// key figure has to stay in the closing block.
const std::vector<TMeasure>& Measures() {
    static const std::vector<TMeasure> measures{
        {"SumWertExtVerrechnet", 1, "Honorar", "verrechnet: Honorar"},
        {"SumWertExtOffen", 1, "Honorar verrechenbar", "offen: Honorar verrechenbar"},
        {"SumWertExt", 1, "Honorar verrechenbar", "total: Honorar verrechenbar"},
        {"SumWertIntVerrechnet", 1, "Honorar erfasst", "verrechnet: Honorar erfasst"},
        {"SumWertInt", 1, "Honorar erfasst", "total: Honorar erfasst"},
        {"SumWertDiffVerrechnet", 1, "Honorar abgeschrieben", "verrechnet: Honorar abgeschrieben"},
        {"SumMinutenInt", 2, "Aufwand erfasst", "total: Aufwand erfasst"},
        {"SumMinutenExt", 2, "Aufwand verrechenbar", "total: Aufwand verrechenbar"},
        {"SumMinutenIntVerrechnet", 2, "Aufwand erfasst", "verrechnet: Aufwand erfasst"},
        {"SumMinutenExtVerrechnet", 2, "Aufwand verrechenbar", "verrechnet: Aufwand verrechenbar"},
        {"SumMinutenIntOffen", 2, "Aufwand erfasst", "offen: Aufwand erfasst"},
        {"SumMinutenExtOffen", 2, "Aufwand verrechenbar", "offen: Aufwand verrechenbar"},
        {"SumMinutenDiffVerrechnet", 2, "Aufwand abgeschrieben", "verrechnet: Aufwand abgeschrieben"},
        {"GewinnSum", 1, "Deckungsbeitrag (DB)", "Deckungsbeitrag (DB)"},
        {"SumGewinnKalk", 1, "Kalkulatorischer DB", "Kalkulatorischer DB"},
        {"Kostensum", 1, "Kosten", "Kosten"},
        {"SatzVerrProPraesenz", 3, "Stundensatz produktiv (verrechnet)", "Stundensatz"},
        {"Gewinnsatz", 3, "DB / erfasste Stunde", "DB/Stunde"},
        {"Kostensatz", 3, "Kosten / erfasste Stunde", "Kostensatz"},
    };
    return measures;
}

// With 19 measures and 6 key figures this accepts the indexes 13 to 18, from "GewinnSum" to
// "Kostensatz". It tests the position only, so reordering the table changes the answer.
bool IsKeyFigure(int index) { return index >= kMeasureCount - kKeyFigureCount && index < kMeasureCount; }

int MeasureIndex(const std::string& name) {
    const std::string lower = text::LowerCase(name);
    for (int i = 0; i < kMeasureCount; ++i)
        if (text::LowerCase(Measures()[i].Name) == lower) return i;
    return -1;
}

// Both variants come from one list, and the short one is simply its beginning. Column order is
// therefore significant: a column inserted before the cut pushes another one out of the short
// grid.
std::vector<TGridColumn> GridColumns(bool withKeyFigures) {
    static const std::vector<TGridColumn> columns{
        {"Bezeichnung", "caption", false, false},
        {"Honorar erfasst", "sumWertInt", false, true},
        {"Honorar verrechenbar", "sumWertExt", false, true},
        {"Aufwand erfasst", "sumMinutenInt", true, true},
        {"Aufwand verrechenbar", "sumMinutenExt", true, true},
        {"offen: Honorar", "sumWertExtOffen", false, true},
        {"offen: Aufwand erfasst", "sumMinutenIntOffen", true, true},
        {"offen: Aufwand verrechenbar", "sumMinutenExtOffen", true, true},
        {"offen: Honorar prozentual", "prozWertExtOffen", false, false},
        {"verrechnet: Honorar", "sumWertExtVerrechnet", false, true},
        {"verrechnet: Honorar erfasst", "sumWertIntVerrechnet", false, true},
        {"verrechnet: Honorar abgeschrieben", "sumWertDiffVerrechnet", false, true},
        {"verrechnet: Aufwand erfasst", "sumMinutenIntVerrechnet", true, true},
        {"verrechnet: Aufwand verrechenbar", "sumMinutenExtVerrechnet", true, true},
        {"verrechnet: Aufwand abgeschrieben", "sumMinutenDiffVerrechnet", true, true},
        {"verrechnet: Honorar prozentual", "prozWertExtVerrechnet", false, false},
        {"Honorar verrechenbar produktiv", "sumWertExtProduktiv", false, true},
        {"Honorar verrechenbar produktiv prozentual", "prozWertExtProduktiv", false, false},
        {"Honorar verrechenbar unproduktiv", "sumWertExtUnproduktiv", false, true},
        {"Honorar verrechenbar unproduktiv prozentual", "prozWertExtUnproduktiv", false, false},
        {"Aufwand erfasst produktiv", "sumMinutenIntProduktiv", true, true},
        {"Aufwand erfasst produktiv prozentual", "prozMinutenIntProduktiv", false, false},
        {"Aufwand erfasst unproduktiv", "sumMinutenIntUnproduktiv", true, true},
        {"Aufwand erfasst unproduktiv prozentual", "prozMinutenIntUnproduktiv", false, false},
        {"DB", "gewinnSum", false, true},
        {"kalk. DB", "sumGewinnKalk", false, true},
        {"Kosten", "kostenSum", false, true},
        {"Satz (verrechnet)", "satzVerrProPraesenz", false, false},
        {"DB/Stunde", "gewinnSatz", false, false},
        {"Kosten/Stunde", "kostenSatz", false, false},
    };
    if (withKeyFigures) return columns;
    // The constant also counts the indicator column, which is not in this list, so 20 - 1 = 19
    // entries are copied, indexes 0 to 18.
    return {columns.begin(), columns.begin() + (kColumnsWithoutKeyFigures - 1)};
}

// The group is cleared whether the click ticked or unticked the measure, because the clicked state
// itself is not looked at. Clicking index 6 (group 2) clears 0 to 5 and 13 to 18 and leaves 6 to
// 12 as they were.
std::vector<bool> AfterCheck(std::vector<bool> checked, int clicked) {
    // Brings the vector to one entry per measure, missing ones counting as unchecked, so the loop
    // below can index it without further checks.
    checked.resize(kMeasureCount, false);
    if (clicked < 0 || clicked >= kMeasureCount) return checked;
    const int group = Measures()[clicked].Group;
    for (int i = 0; i < kMeasureCount; ++i)
        if (Measures()[i].Group != group) checked[i] = false;
    return checked;
}

// Drops the three-character prefix whatever it is; a name of three characters or fewer gives an
// empty expression. The lower-case result no longer matches the spelling in the measure table,
// which is why lookups by it have to ignore case.
std::string SortExpression(const std::string& buttonName) {
    return text::LowerCase(buttonName.size() > 3 ? buttonName.substr(3) : std::string());
}

std::optional<int> MaxBars(const std::string& text) {
    const std::string trimmed = text::Trim(text);
    // Nine digits at most keep the number within int: 999999999 still fits, while ten digits might
    // not. A sign or an inner blank fails the digit test and so means no limit.
    if (trimmed.empty() || trimmed.size() > 9 ||
        !std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int count = std::atoi(trimmed.c_str());
    // Catches "0" as well as "000", since the test is on the parsed number and not on the text.
    if (count == 0) return std::nullopt;
    return count;
}

// The conversion follows the type of the member found, not the group in the measure table. A null
// detail, an unknown name and a member of another type all end at 0.
double BarValue(TKernObject* detail, const std::string& member) {
    TKernMember* found = detail ? detail->FindMemberByName(member) : nullptr;
    if (!found) {
        // The members match without regard to case.
        const int index = MeasureIndex(member);
        // Second attempt with the table's own spelling: "sumwertint" is looked up again as
        // "SumWertInt".
        if (index >= 0 && detail) found = detail->FindMemberByName(Measures()[index].Name);
    }
    // A cast of a null pointer yields null, so a member that was not found falls through both
    // casts. 90 minutes become 1.5 hours.
    if (auto* minutes = dynamic_cast<TBAInteger*>(found))
        return minutes->IsNull() ? 0.0 : static_cast<double>(minutes->GetAsInteger()) / 60.0;
    // The currency is held as an integer in ten-thousandths, so a Scaled of 125000 is drawn as
    // 12.5.
    if (auto* amount = dynamic_cast<TxonCurrency*>(found))
        return amount->IsNull() ? 0.0 : static_cast<double>(amount->GetAsCurrency().Scaled) / 10000.0;
    return 0.0;
}

std::vector<TBar> Bars(const std::vector<TKernObject*>& details, const std::string& member, std::optional<int> max) {
    std::vector<TBar> bars;
    for (TKernObject* detail : details) {
        // Tested before a bar is added, so a maximum of 3 gives exactly the first three details.
        // The order of the input decides which ones are cut off.
        if (max && static_cast<int>(bars.size()) >= *max) break;
        // A detail of another class, or a null one, still gets a bar, built from an empty caption,
        // so bars and details keep the same positions.
        auto* evaluation = dynamic_cast<TAuswertBase*>(detail);
        const std::string caption = evaluation ? evaluation->CaptionMember()->GetAsString() : std::string();
        bars.push_back({Translate(caption), BarValue(detail, member)});
    }
    return bars;
}

// The shared splitter for the filter and standard texts. "A, ,B," gives "A" and "B": blanks around
// items go, and empty items vanish, so a trailing comma does no harm.
std::vector<std::string> LevelItems(const std::string& text) {
    std::vector<std::string> items;
    size_t from = 0;
    while (from <= text.size()) {
        // Without a further comma find returns npos, and the minimum turns that into the end of
        // the text. The step past it then makes from larger than the size, which ends the loop.
        const size_t comma = std::min(text.find(',', from), text.size());
        if (std::string item = text::Trim(text.substr(from, comma - from)); !item.empty()) items.push_back(item);
        from = comma + 1;
    }
    return items;
}

// The comparison is case-sensitive and covers the whole item, so "Phase" is not found in "Phase
// 1,". An empty level is never ticked, because the splitter returns no empty items.
bool LevelTicked(const std::string& text, const std::string& level) {
    const std::vector<std::string> items = LevelItems(text);
    return std::find(items.begin(), items.end(), text::Trim(level)) != items.end();
}

// Every name gets its comma, the last one too: "A" and "B" become "A,B,". LevelItems reads this
// form back.
std::string LevelText(const std::vector<std::string>& tickedInListOrder) {
    std::string text;
    for (const std::string& level : tickedInListOrder) text += level + ",";
    return text;
}

// Items containing anything but digits and minus signs are skipped rather than reported, and
// duplicates collapse in the set: "7, x,12,7" gives 7 and 12.
std::set<int32_t> TypeIds(const std::string& text) {
    std::set<int32_t> ids;
    for (const std::string& item : LevelItems(text)) {
        const bool digits = item.size() <= 10 && std::all_of(item.begin(), item.end(), [](char c) {
            return (c >= '0' && c <= '9') || c == '-';
        });
        if (digits) ids.insert(static_cast<int32_t>(std::strtol(item.c_str(), nullptr, 10)));
    }
    return ids;
}

// Here the comma only separates, so 3 and 7 become "3,7" without a trailing one. The list order is
// kept, although TypeIds does not preserve it when reading.
std::string TypeText(const std::vector<int32_t>& tickedInListOrder) {
    std::string text;
    for (int32_t id : tickedInListOrder) text += (text.empty() ? "" : ",") + std::to_string(id);
    return text;
}

std::string StandardText(const std::vector<std::string>& checkedNames) {
    std::string text;
    for (const std::string& name : checkedNames) text += (text.empty() ? "" : ",") + name;
    return text;
}

// Only the stored items are trimmed; the name is compared with its blanks, if it has some.
bool InStandard(const std::string& text, const std::string& name) {
    const std::string lower = text::LowerCase(name);
    for (const std::string& item : LevelItems(text))
        if (text::LowerCase(item) == lower) return true;
    return false;
}

// The pointers are the system's own objects, not copies. A null system or an unknown class gives
// an empty list, which the callers below treat as having no period.
std::vector<TAuswertPeriode*> PeriodsByEnd(TKernSystem* system) {
    std::vector<TAuswertPeriode*> periods;
    TKernClass* all = system ? system->GetClassByExpressionName("AuswertPeriode") : nullptr;
    for (int i = 0; all && i < all->Count(); ++i)
        if (auto* periode = dynamic_cast<TAuswertPeriode*>(all->GetKernObject(i))) periods.push_back(periode);
    // The stable sort leaves periods with the same end date in the order of the class, so the
    // choice of first and last period does not vary between calls.
    std::stable_sort(periods.begin(), periods.end(), [](TAuswertPeriode* a, TAuswertPeriode* b) {
        return a->bisDatumMember()->GetAsDateTime() < b->bisDatumMember()->GetAsDateTime();
    });
    return periods;
}

std::string PeriodText(TAuswertPeriode* periode) {
    if (!periode) return {};
    return DateToStr(periode->vonDatumMember()->GetAsDate()) + " - " + DateToStr(periode->bisDatumMember()->GetAsDate());
}

TAuswertPeriode* LatestPeriod(TKernSystem* system) {
    const std::vector<TAuswertPeriode*> periods = PeriodsByEnd(system);
    return periods.empty() ? nullptr : periods.back();
}

// The current object is compared by address only and never dereferenced. The fallback is the
// period that ends earliest, whereas LatestPeriod takes the other end of the same list.
TAuswertPeriode* PeriodAfterDialog(TKernSystem* system, TKernObject* current) {
    const std::vector<TAuswertPeriode*> periods = PeriodsByEnd(system);
    if (periods.empty()) return nullptr;
    for (TAuswertPeriode* periode : periods)
        if (periode == current) return periode;
    return periods.front();
}

// The system must not be null. The dates are not set here, so they are left to the caller.
TAuswertPeriode* NewPeriod(TKernSystem* system) {
    auto* periode = static_cast<TAuswertPeriode*>(system->CreateNewObjectByExpressionName("AuswertPeriode"));
    periode->useTypMember()->SetAsBoolean(true);
    periode->usePhasenMember()->SetAsBoolean(true);
    TWaehrung* lead = TWaehrung::GetLeitwaehrung();
    // Both currencies start out equal, so CurrencyChanged is false for a new period.
    periode->SetwaehrungObject(lead);
    periode->SetdisplayWaehrungObject(lead);
    return periode;
}

void Recalculate(TAuswertPeriode* periode) {
    if (!periode) return;
    {
        // The inner block ends the processor's life before the display currency is set below.
        TAuswertProcessor processor(periode);
        processor.Calculate(false);
    }
    // Marks the sums as being in the calculation currency, after which CurrencyChanged returns
    // false. Setting it before the calculation would withdraw the hint while the old sums were
    // still there.
    periode->SetdisplayWaehrungObject(periode->waehrungObject());
}

bool CurrencyChanged(TAuswertPeriode* periode) {
    return periode && periode->waehrungObject() != periode->displayWaehrungObject();
}

std::string LastCalcText(TAuswertPeriode* periode) {
    if (!periode || periode->lastCalcMember()->IsNull()) return {};
    return FormatDateTime("c", periode->lastCalcMember()->GetAsDateTime());
}

namespace {

// The compact form for titles, without the blanks around the dash that PeriodText has.
std::string Range(TAuswertPeriode* periode) {
    return periode ? DateToStr(periode->vonDatumMember()->GetAsDate()) + "-" + DateToStr(periode->bisDatumMember()->GetAsDate())
                   : std::string();
}

}  // namespace

// The separators stay even when there is no period: the range and the currency are then empty, and
// the title ends in ", , ".
std::string ExportTitle(const std::string& title, const std::string& tab, TAuswertPeriode* periode) {
    TWaehrung* shown = periode ? periode->displayWaehrungObject() : nullptr;
    return title + ": " + tab + ", " + Range(periode) + ", " + (shown ? shown->GetStringRepresentation(1) : "");
}

// The result has three entries in every case, the last being a single blank.
std::vector<std::string> ChartTitle(const std::string& title, const std::string& tab, TAuswertPeriode* periode,
                                    const std::string& sortCaption) {
    return {title + ": " + tab + ", " + Range(periode), Translate("Sortierung: ") + sortCaption, " "};
}

}  // namespace kalmor::auswert
