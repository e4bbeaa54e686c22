/*
 * Turns search templates and the user's input into SQL conditions. ScanSqlZones tells code from
 * literals, quoted names and comments; ScanPlaceholders finds the "\n" marks on top of it,
 * FillPlaceholders puts the values in, and BuildWhereClause adds the order and the fixed
 * conditions. TSQLSearchDef edits the templates behind this: parallel lists with one entry per
 * search, plus the fields of the current search unpacked into lists of their own, which
 * StoreFields must pack back before another search becomes current. The rest supplies ready-made
 * searches, filters their results and evaluates field defaults.
 */
#include "app/SqlSearch.h"

#include <algorithm>
#include <utility>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "kern/KernBusinessElement.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernObjectId.h"
#include "kern/KernStrings.h"
#include "kern/KernSystem.h"
#include "persistence/mapping/KernBDEMapper.h"
#include "persistence/mapping/KernPSDescription.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateCalc.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

namespace kalmor {

// --- comma texts -------------------------------------------------------------

std::vector<std::string> SearchCommaItems(const std::string& text) { return KernCommaTextItems(text, true); }

// --- the literal scanner -----------------------------------------------------

std::vector<TSqlTextZone> ScanSqlZones(const std::string& sql) {
    // One zone per byte, so a position in the text is also valid in the result. Bytes that no
    // branch below marks stay Code.
    std::vector<TSqlTextZone> zones(sql.size(), TSqlTextZone::Code);
    size_t i = 0;
    const size_t n = sql.size();
    while (i < n) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            const TSqlTextZone zone = c == '\'' ? TSqlTextZone::Literal : TSqlTextZone::QuotedName;
            // The quotes belong to the zone they enclose. A literal or name that is not closed
            // runs to the end of the text, which BuildWhereClause relies on when it scans just the
            // part before a value.
            zones[i++] = zone;
            while (i < n) {
                zones[i] = zone;
                if (sql[i] == c) {
                    // A doubled quote is content and does not close: in 'a''b' all six characters
                    // are one literal.
                    if (i + 1 < n && sql[i + 1] == c) {
                        zones[i + 1] = zone;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') zones[i++] = TSqlTextZone::Comment;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            zones[i] = zones[i + 1] = TSqlTextZone::Comment;
            i += 2;
            while (i < n) {
                zones[i] = TSqlTextZone::Comment;
                if (sql[i] == '*' && i + 1 < n && sql[i + 1] == '/') {
                    zones[i + 1] = TSqlTextZone::Comment;
                    i += 2;
                    break;
                }
                ++i;
            }
        } else {
            ++i;
        }
    }
    return zones;
}

// A placeholder is a run of backslashes followed by digits, in whatever zone. In "a=\12" it has
// Begin 2, End 5 and Number 12; several backslashes before the digits belong to one placeholder
// and are replaced with it.
std::vector<TSqlPlaceholder> ScanPlaceholders(const std::string& sqlTemplate) {
    const std::vector<TSqlTextZone> zones = ScanSqlZones(sqlTemplate);
    std::vector<TSqlPlaceholder> found;
    const size_t n = sqlTemplate.size();
    size_t i = 0;
    while (i < n) {
        if (sqlTemplate[i] != '\\') {
            ++i;
            continue;
        }
        const size_t begin = i;
        while (i < n && sqlTemplate[i] == '\\') ++i;
        const size_t digits = i;
        while (i < n && sqlTemplate[i] >= '0' && sqlTemplate[i] <= '9') ++i;
        // Backslashes without a number are ordinary text; i already stands behind them.
        if (i == digits) continue;
        // A number too long for a field counts as none that exists.
        const std::string number = sqlTemplate.substr(digits, i - digits);
        TSqlPlaceholder p;
        p.Begin = begin;
        p.End = i;
        // Six digits give at most 999999, so 1000000 cannot collide with a number read, and stoi
        // cannot overflow.
        p.Number = number.size() > 6 ? 1000000 : std::stoi(number);
        p.Zone = zones[begin];
        found.push_back(p);
    }
    return found;
}

// --- search fields -----------------------------------------------------------

std::string InferFieldType(const std::string& sqlTemplate, int number) {
    // One occurrence inside a literal decides for "string", even if the number also stands bare:
    // "nr=\1 or name='\1'" gives "string". A number that does not occur gives "string" as well.
    bool anywhere = false;
    for (const TSqlPlaceholder& p : ScanPlaceholders(sqlTemplate)) {
        if (p.Number != number) continue;
        if (p.Zone == TSqlTextZone::Literal) return "string";
        anywhere = true;
    }
    return anywhere ? "number" : "string";
}

namespace {

// The point counts whatever the format settings say; their separator counts in addition if it is a
// single byte.
bool IsDecimalMark(char c) {
    const std::string& separator = FormatSettings().DecimalSeparator;
    return c == '.' || (separator.size() == 1 && c == separator[0]);
}

bool SameType(const std::string& type, const char* key) { return text::SameText(text::Trim(type), key); }

}  // namespace

// Keeps the digits and the first plus, minus and decimal mark, wherever they stand: "1.2.3"
// becomes "1.23", but "1-2" stays. The result need not be a number; SqlNumberText makes the strict
// check.
std::string FilterNumberText(const std::string& text) {
    std::string kept;
    bool plus = false, minus = false, mark = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            kept += c;
        } else if (c == '+' && !plus) {
            plus = true;
            kept += c;
        } else if (c == '-' && !minus) {
            minus = true;
            kept += c;
        } else if (IsDecimalMark(c) && !mark) {
            mark = true;
            kept += c;
        }
    }
    return kept;
}

// Builds the number anew from the parts read, so the result consists of an optional minus, digits
// and at most one point, whatever mark was typed. With a comma as separator "-,5" becomes "-0.5",
// and "+7," becomes "7".
std::string SqlNumberText(const std::string& text) {
    const std::string t = text::Trim(text);
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    std::string whole, fraction;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') whole += t[i++];
    bool mark = false;
    if (i < t.size() && IsDecimalMark(t[i])) {
        mark = true;
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') fraction += t[i++];
    }
    // Text left over, as in "1 000" or "1e5", or a sign without digits is an error. Empty input
    // would be one too, so ValueText deals with it before calling.
    if (i != t.size() || (whole.empty() && fraction.empty()))
        throw EGuiError(Format(Translate("Ungültige Zahl: %s"), {text}));
    std::string number = negative ? "-" : "";
    number += whole.empty() ? "0" : whole;
    if (mark && !fraction.empty()) number += "." + fraction;
    return number;
}

namespace {

// The text a value gives in its zone; nullopt when its condition drops.
std::optional<std::string> ValueText(const TSearchValue& value, TSqlTextZone zone) {
    const TSqlHelper& sql = SqlHelper();
    // Tested before the type, so an invalid number raises nothing when its placeholder stands in a
    // comment.
    if (zone == TSqlTextZone::Comment) return std::string();
    if (zone == TSqlTextZone::QuotedName)
        throw EGuiError(Translate("Ungültige Abfrage: ein Suchfeld steht in einem Namen in Anführungszeichen."));
    const bool inLiteral = zone == TSqlTextZone::Literal;
    // A check box has a value in either state, so its condition is not dropped.
    if (SameType(value.Type, "boolean")) return std::string(value.Checked ? "1" : "0");
    if (SameType(value.Type, "date")) {
        // Nothing between the quotes of a literal still leaves complete SQL, but "datum > "
        // without a value would not; there the condition has to drop.
        if (!value.Date) {
            if (inLiteral) return std::string();
            return std::nullopt;
        }
        // In a literal the template already brings the quotes.
        return inLiteral ? sql.FormatDate(*value.Date) : sql.QuotedDate(*value.Date);
    }
    if (SameType(value.Type, "number")) {
        // Same rule as for a missing date. Any other text must pass SqlNumberText, in a literal
        // too.
        if (text::Trim(value.Text).empty()) {
            if (inLiteral) return std::string();
            return std::nullopt;
        }
        return SqlNumberText(value.Text);
    }
    // Every other type, the empty one included, is text. Even in a literal the value is quoted
    // first and then loses the outer quotes, so that quotes inside it stay escaped: 'O''Neill'
    // becomes O''Neill. This needs QuotedString to put exactly one character at each end. Empty
    // text is kept as an empty string and drops nothing.
    const std::string quoted = sql.QuotedString(value.Text);
    return inLiteral ? quoted.substr(1, quoted.size() - 2) : quoted;
}

// The innermost parentheses of code around a position: [open, close], or
// none.
std::optional<std::pair<size_t, size_t>> EnclosingParentheses(const std::string& sql,
                                                              const std::vector<TSqlTextZone>& zones,
                                                              size_t position) {
    // The stack pairs each closing parenthesis with the last open one; parentheses in literals,
    // names and comments do not count, and a surplus closing one is ignored. For "(a=1 and
    // (b>\1))" and the position of "\1" the result is [9, 14], not the outer pair.
    std::vector<size_t> open;
    std::optional<std::pair<size_t, size_t>> best;
    for (size_t i = 0; i < sql.size(); ++i) {
        if (zones[i] != TSqlTextZone::Code) continue;
        if (sql[i] == '(') {
            open.push_back(i);
        } else if (sql[i] == ')' && !open.empty()) {
            const size_t o = open.back();
            open.pop_back();
            if (o < position && position < i && (!best || o > best->first)) best = std::make_pair(o, i);
        }
    }
    return best;
}

}  // namespace

// Works in two passes: first the text of every placeholder and the ranges to drop are settled
// against the unchanged template, then the result is copied together from left to right. All
// positions therefore refer to the template.
std::string FillPlaceholders(const std::string& sqlTemplate, const std::vector<TSearchValue>& values) {
    const std::vector<TSqlPlaceholder> placeholders = ScanPlaceholders(sqlTemplate);
    const std::vector<TSqlTextZone> zones = ScanSqlZones(sqlTemplate);
    std::vector<std::optional<std::string>> texts(placeholders.size());
    // Ranges whose content becomes "1=1".
    std::vector<std::pair<size_t, size_t>> dropped;
    for (size_t k = 0; k < placeholders.size(); ++k) {
        const TSqlPlaceholder& p = placeholders[k];
        // A number without a value stays in the result as it was written.
        if (p.Number < 1 || p.Number > static_cast<int>(values.size())) {
            texts[k] = sqlTemplate.substr(p.Begin, p.End - p.Begin);
            continue;
        }
        // Placeholders count from 1, the values from 0.
        texts[k] = ValueText(values[static_cast<size_t>(p.Number - 1)], p.Zone);
        if (texts[k]) continue;
        const auto parentheses = EnclosingParentheses(sqlTemplate, zones, p.Begin);
        // Without parentheses there is no telling how far the condition reaches, so the whole text
        // drops: "datum > \1" without a date gives an empty result, which BuildWhereClause takes
        // as no condition.
        if (!parentheses) return {};
        // The parentheses themselves stay outside the range: "(a=1) and (datum > \1)" becomes
        // "(a=1) and (1=1)", which keeps the "and" complete.
        dropped.emplace_back(parentheses->first + 1, parentheses->second);
    }
    std::string filled;
    size_t next = 0;
    size_t i = 0;
    while (i < sqlTemplate.size()) {
        // Two empty fields in the same parentheses, as in a from-to condition, give the same range
        // twice but "1=1" once. A range nested in another is jumped over with it.
        auto range = std::find_if(dropped.begin(), dropped.end(), [&](const auto& r) { return r.first == i; });
        if (range != dropped.end()) {
            // The outermost range that begins here.
            size_t end = range->second;
            for (const auto& r : dropped)
                if (r.first <= i && r.second > end) end = r.second;
            filled += "1=1";
            // Copying goes on at the closing parenthesis. The placeholders jumped over must be
            // skipped as well, or next would stay behind i and no later placeholder would be
            // filled.
            i = end;
            while (next < placeholders.size() && placeholders[next].Begin < i) ++next;
            continue;
        }
        if (next < placeholders.size() && placeholders[next].Begin == i) {
            // The text is present here, because a placeholder without one lies inside a dropped
            // range. What is inserted is not scanned again, so a typed "\2" stays as it is.
            filled += *texts[next];
            i = placeholders[next].End;
            ++next;
            continue;
        }
        filled += sqlTemplate[i++];
    }
    return filled;
}

void BuildWhereClause(const TSearchQuery& query, std::string& condition, std::string& order) {
    const TSqlHelper& sql = SqlHelper();
    std::string sqlTemplate = query.Template;
    // An order given by the caller wins. The template's own must be read before the next step
    // takes it out; left in, it would end up in the middle of the joined condition.
    if (order.empty()) order = sql.OrderByColumns(sqlTemplate);
    sqlTemplate = sql.RemoveOrderBy(sqlTemplate);

    std::string filled;
    const size_t format = sqlTemplate.find("%s");
    // The other template form, for exactly one value: with the raw caption "name" and the value
    // "Mei", "%s like '%s%'" becomes "name like 'Mei%'".
    if (query.Values.size() == 1 && format != std::string::npos) {
        // The first "%s" names the column (the raw caption), the second
        // takes the value as a placeholder in its place would.
        const std::string prefix = sqlTemplate.substr(0, format) + query.RawCaption;
        const std::string rest = sqlTemplate.substr(format + 2);
        const size_t second = rest.find("%s");
        if (second != std::string::npos) {
            const std::string before = prefix + rest.substr(0, second);
            // The added "x" stands where the value will, so its zone is the value's. The last
            // character of the text before would not do: after a closing quote it still counts as
            // Literal, though Code follows.
            const TSqlTextZone zone = ScanSqlZones(before + "x").back();
            const std::optional<std::string> value = ValueText(query.Values.front(), zone);
            // A dropped value empties the whole condition here; parentheses play no part.
            filled = value ? before + *value + rest.substr(second + 2) : std::string();
        } else {
            filled = prefix + rest;
        }
        // In this form the column searched also sets the order, replacing the one determined
        // above.
        order = query.RawCaption;
    } else {
        filled = FillPlaceholders(sqlTemplate, query.Values);
    }

    std::string extra = query.ExtraWhere;
    // Inactive objects are let in when the option is both visible and checked; in any other case a
    // class with AKTIV is limited to active ones.
    if (query.ClassHasAktiv && (!query.ShowInactiveVisible || !query.ShowInactiveChecked))
        extra = extra.empty() ? "AKTIV<>0" : "(" + extra + ") AND (AKTIV<>0)";

    // Showing all discards what was typed but keeps the fixed condition. Where both are joined,
    // each gets its own parentheses so that an "or" inside cannot reach across the "and"; a blank
    // filled text is left out, as "()" would not be valid SQL.
    if (query.AllVisible && query.AllChecked)
        condition = extra;
    else if (!extra.empty())
        condition = text::Trim(filled).empty() ? extra : "(" + extra + ") AND (" + filled + ")";
    else
        condition = filled;
}

// An empty result means that there is nothing to complain about.
std::string SearchInputMessage(bool hasInput, bool allVisible) {
    if (hasInput) return {};
    return Translate(allVisible ? "Bitte geben Sie einen Suchbegriff an oder wählen Sie 'alle anzeigen'."
                                : "Bitte geben Sie einen Suchbegriff an.");
}

// --- the search definitions -------------------------------------------------

void TSQLSearchDef::Load(const std::string& attributes, const std::string& formats, bool showDialog,
                         bool allowShowAll) {
    LoadItems(SearchCommaItems(attributes), SearchCommaItems(formats), showDialog, allowShowAll);
}

void TSQLSearchDef::LoadItems(const std::vector<std::string>& attributes, const std::vector<std::string>& templates,
                              bool showDialog, bool allowShowAll) {
    // Each item has the form "caption|field:type:default|field...". "Kunde|Name:string|Ab:date"
    // gives the caption "Kunde" and the field text "Name:string|Ab:date", which LoadFields takes
    // apart once the search is current.
    Captions.clear();
    FieldDefs.clear();
    RawAttributes.clear();
    for (const std::string& item : attributes) {
        // Keeps the item untranslated and whole, including the fields after the bar.
        RawAttributes.push_back(text::Trim(item));
        const std::string translated = Translate(item);
        const size_t bar = translated.find('|');
        Captions.push_back(bar == std::string::npos ? translated : translated.substr(0, bar));
        FieldDefs.push_back(bar == std::string::npos ? std::string() : translated.substr(bar + 1));
    }
    Templates = templates;
    // With no search at all one empty search is made up, so that index 0 below exists.
    if (Captions.empty()) {
        Captions.push_back("Neue Abfrage");
        FieldDefs.emplace_back();
        RawAttributes.emplace_back();
    }
    // Brings the templates to the number of captions: missing ones become empty, surplus ones are
    // cut off. The lists belong together by index.
    Templates.resize(Captions.size());
    CurrentSearch = 0;
    CurrentField = -1;
    LoadFields();
    AllowShowAll = allowShowAll;
    ShowDialog = showDialog;
}

// Unpacks the field text of the current search and overwrites the unpacked lists, so changes to
// them must have been stored before. Without a current search or without fields the lists stay
// empty and CurrentField is -1.
void TSQLSearchDef::LoadFields() {
    FieldNames.clear();
    FieldTypes.clear();
    FieldDefaults.clear();
    CurrentField = -1;
    if (CurrentSearch < 0 || CurrentSearch >= SearchCount()) return;
    const std::string& defs = FieldDefs[static_cast<size_t>(CurrentSearch)];
    if (defs.empty()) return;
    size_t start = 0;
    while (true) {
        const size_t bar = defs.find('|', start);
        const std::string item = Translate(text::Trim(defs.substr(start, bar == std::string::npos ? bar : bar - start)));
        const size_t colon = item.find(':');
        FieldNames.push_back(text::Trim(item.substr(0, colon)));
        const std::string rest = colon == std::string::npos ? std::string() : item.substr(colon + 1);
        // Just the first two colons separate, so a default may contain more: "Ab:date:10:30" has
        // the type "date" and the default "10:30".
        const size_t second = rest.find(':');
        FieldTypes.push_back(text::Trim(rest.substr(0, second)));
        FieldDefaults.push_back(second == std::string::npos ? std::string() : text::Trim(rest.substr(second + 1)));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    CurrentField = 0;
}

// The reverse of LoadFields. Without a current search it stores nothing.
void TSQLSearchDef::StoreFields() {
    if (CurrentSearch < 0 || CurrentSearch >= SearchCount()) return;
    std::string defs;
    for (size_t i = 0; i < FieldNames.size(); ++i) {
        if (i > 0) defs += '|';
        const std::string type = text::Trim(FieldTypes[i]);
        const std::string value = text::Trim(FieldDefaults[i]);
        defs += FieldNames[i];
        // A plain name gets no colons. A default without a type keeps the empty place, "Name::5",
        // so that LoadFields does not read the 5 as the type.
        if (type.empty() && value.empty()) continue;
        defs += ":" + type;
        if (!value.empty()) defs += ":" + value;
    }
    FieldDefs[static_cast<size_t>(CurrentSearch)] = defs;
}

void TSQLSearchDef::LoadFromFolder(TSqlOrdner* folder) {
    Load(folder->WhereAttributesMember()->GetAsString(), folder->WhereFormatsMember()->GetAsString(),
         folder->ShowDialogMember()->GetAsBoolean(), folder->AllowShowAllMember()->GetAsBoolean());
}

void TSQLSearchDef::SaveToFolder(TSqlOrdner* folder) {
    // The latest state of the current search may exist only in the unpacked lists, and the items
    // below are built from FieldDefs.
    StoreFields();
    std::vector<std::string> items;
    for (size_t i = 0; i < Captions.size(); ++i)
        items.push_back(FieldDefs[i].empty() ? Captions[i] : Captions[i] + "|" + FieldDefs[i]);
    folder->WhereAttributesMember()->SetAsString(KernCommaText(items));
    folder->WhereFormatsMember()->SetAsString(KernCommaText(Templates));
    folder->ShowDialogMember()->SetAsBoolean(ShowDialog);
    folder->AllowShowAllMember()->SetAsBoolean(AllowShowAll);
    // Without a dialog nobody picks a search, so the first template becomes the folder's condition
    // directly; an empty one leaves the existing condition alone.
    if (!ShowDialog && !Templates.empty() && !Templates.front().empty())
        folder->WhereClauseMember()->SetAsString(Templates.front());
}

// The order matters: StoreFields writes to the search that is still current, so the index may
// change only after it. An index out of range deselects.
void TSQLSearchDef::SetCurrentSearch(int index) {
    StoreFields();
    CurrentSearch = index >= 0 && index < SearchCount() ? index : -1;
    LoadFields();
}

void TSQLSearchDef::AddSearch(const std::string& caption) {
    // Packs the fields of the search being left; then all four lists grow together, which keeps
    // their indexes matched.
    StoreFields();
    Captions.push_back(caption);
    FieldDefs.emplace_back();
    Templates.emplace_back();
    RawAttributes.push_back(caption);
    CurrentSearch = SearchCount() - 1;
    LoadFields();
}

// Does not store the fields first, since they go with the search. The following search moves up
// into the index and becomes current; after the last one it is the one before, and with none left
// the index is -1.
void TSQLSearchDef::DeleteSearch() {
    if (CurrentSearch < 0) return;
    const auto at = static_cast<size_t>(CurrentSearch);
    Captions.erase(Captions.begin() + static_cast<std::ptrdiff_t>(at));
    FieldDefs.erase(FieldDefs.begin() + static_cast<std::ptrdiff_t>(at));
    Templates.erase(Templates.begin() + static_cast<std::ptrdiff_t>(at));
    if (at < RawAttributes.size()) RawAttributes.erase(RawAttributes.begin() + static_cast<std::ptrdiff_t>(at));
    CurrentSearch = std::min(CurrentSearch, SearchCount() - 1);
    LoadFields();
}

namespace {

// Swaps the two entries in each list given; a list too short to hold both is left as it is.
template <class... L>
void SwapAll(size_t a, size_t b, L&... lists) {
    (..., (a < lists.size() && b < lists.size() ? std::swap(lists[a], lists[b]) : void()));
}

}  // namespace

void TSQLSearchDef::MoveSearchUp() {
    if (CurrentSearch <= 0) return;
    // FieldDefs is swapped along, so it must be up to date. The same search stays current under
    // its new index, so the unpacked fields remain right and need no loading.
    StoreFields();
    const auto at = static_cast<size_t>(CurrentSearch);
    SwapAll(at, at - 1, Captions, FieldDefs, Templates, RawAttributes);
    --CurrentSearch;
}

void TSQLSearchDef::MoveSearchDown() {
    if (CurrentSearch < 0 || CurrentSearch >= SearchCount() - 1) return;
    StoreFields();
    const auto at = static_cast<size_t>(CurrentSearch);
    SwapAll(at, at + 1, Captions, FieldDefs, Templates, RawAttributes);
    ++CurrentSearch;
}

// Like the other field operations it packs the fields at once, so FieldDefs follows each change.
// The new field becomes the current one.
void TSQLSearchDef::AddField(const std::string& name) {
    if (CurrentSearch < 0) return;
    FieldNames.push_back(name);
    FieldTypes.emplace_back();
    FieldDefaults.emplace_back();
    CurrentField = FieldCount() - 1;
    StoreFields();
}

void TSQLSearchDef::DeleteField() {
    if (CurrentField < 0 || CurrentField >= FieldCount()) return;
    const auto at = static_cast<std::ptrdiff_t>(CurrentField);
    FieldNames.erase(FieldNames.begin() + at);
    FieldTypes.erase(FieldTypes.begin() + at);
    FieldDefaults.erase(FieldDefaults.begin() + at);
    // Stays on the same place, or on the new last field; -1 when none is left.
    CurrentField = std::min(CurrentField, FieldCount() - 1);
    StoreFields();
}

void TSQLSearchDef::MoveFieldUp() {
    if (CurrentField <= 0 || CurrentField >= FieldCount()) return;
    const auto at = static_cast<size_t>(CurrentField);
    SwapAll(at, at - 1, FieldNames, FieldTypes, FieldDefaults);
    --CurrentField;
    StoreFields();
}

void TSQLSearchDef::MoveFieldDown() {
    if (CurrentField < 0 || CurrentField >= FieldCount() - 1) return;
    const auto at = static_cast<size_t>(CurrentField);
    SwapAll(at, at + 1, FieldNames, FieldTypes, FieldDefaults);
    ++CurrentField;
    StoreFields();
}

namespace {

// Gives an empty text for an index out of range, so the getters below also work at -1, with no
// search or field selected.
template <class L>
std::string At(const L& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)] : std::string();
}
// Ignores an index out of range instead of growing the list.
template <class L>
void SetAt(L& list, int index, const std::string& value) {
    if (index >= 0 && index < static_cast<int>(list.size())) list[static_cast<size_t>(index)] = value;
}

}  // namespace

std::string TSQLSearchDef::Caption() const { return At(Captions, CurrentSearch); }
void TSQLSearchDef::SetCaption(const std::string& caption) { SetAt(Captions, CurrentSearch, caption); }
std::string TSQLSearchDef::Template() const { return At(Templates, CurrentSearch); }
void TSQLSearchDef::SetTemplate(const std::string& sqlTemplate) { SetAt(Templates, CurrentSearch, sqlTemplate); }
std::string TSQLSearchDef::FieldName() const { return At(FieldNames, CurrentField); }
// The field setters change an unpacked list and so must pack it; SetCaption and SetTemplate write
// to the lists of searches directly and need not.
void TSQLSearchDef::SetFieldName(const std::string& name) {
    SetAt(FieldNames, CurrentField, name);
    StoreFields();
}
std::string TSQLSearchDef::FieldType() const { return At(FieldTypes, CurrentField); }
void TSQLSearchDef::SetFieldType(const std::string& type) {
    SetAt(FieldTypes, CurrentField, type);
    StoreFields();
}
std::string TSQLSearchDef::FieldDefault() const { return At(FieldDefaults, CurrentField); }
void TSQLSearchDef::SetFieldDefault(const std::string& value) {
    SetAt(FieldDefaults, CurrentField, value);
    StoreFields();
}

// --- the where pop-up ------------------------------------------------------

std::vector<std::string> ClassSqlColumns(const std::string& className) {
    TKernSystem* system = TKernSystem::DefaultSystem();
    TKernClass* cls = system && system->GetSystemRTInfo()->FindClassByExpressionName(className)
                          ? system->GetClassByExpressionName(className)
                          : nullptr;
    // An unknown class raises, while a known class without an SQL mapper just gives an empty list.
    if (!cls) throw EGuiError(Format(Translate("Ungültiger Klassenname: %s."), {className}));
    std::vector<std::string> columns;
    if (auto* mapper = dynamic_cast<TKernObjectSQLMapper*>(cls->GetObjectMapper()))
        for (TKernSQLTableDescription* table : mapper->GetTables())
            for (int32_t i = 0; i < table->GetColumns().Count(); ++i)
                columns.push_back(table->GetColumns().GetItem(i)->GetSQLName());
    // A column name found in several of the class's tables is offered once. unique removes equal
    // neighbours only, hence the sort before it.
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    return columns;
}

// The order of the captions must match the kinds 0 to 3 of SqlComparison. The "\1" shown is
// replaced by the number of the field meant; a translation without it stays as it is.
std::vector<std::string> SqlComparisonCaptions(int k) {
    std::vector<std::string> captions;
    for (const char* caption : {"Zeichen-, Datumsvergleich, Exakt (='\\1')", "Zeichenvergleich, Anfang (like '\\1%')",
                                "Zeichenvergleich, Teil (like '%\\1%')", "Zahlenvergleich, Exakt (=\\1)"}) {
        std::string text = Translate(caption);
        const size_t at = text.find("\\1");
        if (at != std::string::npos) text.replace(at, 2, "\\" + std::to_string(k));
        captions.push_back(text);
    }
    return captions;
}

// With the column "name", kind 1 and k 2 the result is "name like '\2%'". Kinds 0 to 2 put the
// placeholder in a literal, so InferFieldType makes it a "string"; kind 3 leaves it bare, a
// "number". An unknown kind or an empty column gives nothing.
std::string SqlComparison(const std::string& column, int kind, int k) {
    if (column.empty()) return {};
    const std::string p = "\\" + std::to_string(k);
    switch (kind) {
    case 0: return column + "='" + p + "'";
    case 1: return column + " like '" + p + "%'";
    case 2: return column + " like '%" + p + "%'";
    case 3: return column + "=" + p;
    default: return {};
    }
}

// --- the pickers' searches ---------------------------------------------------

TDefaultSearch AddressDefaultSearch(bool allowShowAll) {
    TDefaultSearch search;
    search.AllowShowAll = allowShowAll;
    search.Folder = dynamic_cast<TSqlOrdner*>(GetObjectProperty("AdressenSuchOrdner"));
    // A configured folder replaces the built-in searches entirely, and its own setting overrides
    // the allowShowAll passed in.
    if (search.Folder) {
        search.Attributes = SearchCommaItems(search.Folder->WhereAttributesMember()->GetAsString());
        search.Templates = SearchCommaItems(search.Folder->WhereFormatsMember()->GetAsString());
        search.AllowShowAll = search.Folder->AllowShowAllMember()->GetAsBoolean();
        return search;
    }
    search.BuiltIn = true;
    // Caption and template belong together by their place in the two lists. Several "\1" in one
    // template all take the same single input.
    search.Attributes = {"Name/Alias(Teil)", "Name/Alias", "Name", "Alias", "Kundennr", "PLZ"};
    search.Templates = {"(name like '%\\1%') or (alias like '%\\1%') order by name",
                        "(name like '\\1%') or (alias like '\\1%') order by name",
                        "name like '\\1%' order by name",
                        "alias like '\\1%' order by alias",
                        "kundennr = '\\1'",
                        "standardPLZ = '\\1'"};
    return search;
}

TDefaultSearch ProjektDefaultSearch() {
    TDefaultSearch search;
    search.BuiltIn = true;
    // One caption, not three: the list is filled directly and not split at commas.
    search.Attributes = {"Code, Beschrieb, Betreffend"};
    search.Templates = {"(code like '%\\1%') or (beschrieb like '%\\1%') or (betreffend like '%\\1%')"};
    return search;
}

TDefaultSearch PhasenDefaultSearch() {
    TDefaultSearch search;
    search.BuiltIn = true;
    search.Attributes = {"Phase, Projekt, Code, Beschrieb, Betreffend"};
    // The first condition applies to all alternatives, hence the parentheses around the "or"
    // chain. The subquery also finds phases by the texts of their project, provided that project
    // is active.
    search.Templates = {"(xaktiv<>0) and ((code like '%\\1%') or (beschreibung like '%\\1%') or "
                        "(projektphase.projekt in (select kern_id from projekt p where (p.aktiv<>0) and "
                        "((p.code like '%\\1%') or (p.beschrieb like '%\\1%') or (p.betreffend like '%\\1%')))))"};
    return search;
}

namespace {

// An employee without an object id gives an empty text, for which both favourites functions return
// no condition.
std::string EmployeeId(TProjektbearbeiter* employee) {
    TKernObjectId* id = employee->GetId();
    return id ? std::to_string(id->AsInteger()) : std::string();
}

}  // namespace

// Active projects for which the employee has open or booked services dated after the same day of
// the previous month. The one pattern is filled twice, once per table.
std::string ProjektFavoritenWhere(TProjektbearbeiter* employee) {
    if (!employee || EmployeeId(employee).empty()) return {};
    const std::string from = SqlHelper().QuotedDate(IncMonth(Today(), -1));
    const std::string id = EmployeeId(employee);
    const char* services = "projekt.kern_id in (select projekt from %s l where (l.datum > %s) and (l.bearbeiter=%s))";
    return Format("aktiv=1 and (%s or %s)", {Format(services, {"offeneleistung", from, id}),
                                             Format(services, {"verrechneteleistung", from, id})});
}

// Like ProjektFavoritenWhere, but for phases: the project must be active as well, and services
// dated after today do not count.
std::string PhasenFavoritenWhere(TProjektbearbeiter* employee) {
    if (!employee || EmployeeId(employee).empty()) return {};
    const TSqlHelper& sql = SqlHelper();
    const std::string from = sql.QuotedDate(IncMonth(Today(), -1));
    const std::string to = sql.QuotedDate(Today());
    const std::string id = EmployeeId(employee);
    const char* services =
        "projektphase.kern_id in (select phase from %s l where (l.datum > %s) and (l.datum <= %s) and "
        "(l.bearbeiter=%s))";
    return Format("xaktiv=1 and (%s) and (%s or %s)",
                  {"projekt in (select kern_id from projekt where aktiv=1)",
                   Format(services, {"offeneleistung", from, to, id}),
                   Format(services, {"verrechneteleistung", from, to, id})});
}

// Runs backwards, because removing an entry shifts those behind it, and a forward loop would skip
// one. Entries that are no TProjekt are removed too.
void FilterProjektResults(TKernObjectList* list, TProjektbearbeiter* employee) {
    for (int i = list->Count() - 1; i >= 0; --i) {
        auto* projekt = dynamic_cast<TProjekt*>(list->GetKernObject(i));
        if (!projekt || !projekt->ProjektbearbeiterIsAssigned(employee)) list->RemoveByIndex(i);
    }
}

void FilterPhasenResults(TKernObjectList* list, TProjektbearbeiter* employee) {
    for (int i = list->Count() - 1; i >= 0; --i) {
        auto* phase = dynamic_cast<TProjektPhase*>(list->GetKernObject(i));
        TProjekt* projekt = phase ? phase->GetProjekt() : nullptr;
        // The test for projekt has to come first: it is null whenever phase is, and phase is used
        // further on. A phase stays if it and its project are both active and the employee is
        // assigned to both.
        const bool keep = projekt && projekt->AktivMember()->GetAsBoolean() &&
                          projekt->ProjektbearbeiterIsAssigned(employee) && phase->AktivMember()->GetAsBoolean() &&
                          phase->BearbeiterAssigned(employee, true);
        if (!keep) list->RemoveByIndex(i);
    }
}

// No result means that there is no default to use: nobody logged in, a blank expression, or one
// that fails. An expression that evaluates to something without a text form gives an empty text
// instead.
std::optional<std::string> EvaluateFieldDefault(const std::string& expression) {
    TProjektbearbeiter* user = CurrentLogin();
    if (!user || text::Trim(expression).empty()) return std::nullopt;
    try {
        TKernIndirectElement result;
        if (!TryEvaluateOcl(user, expression, &result)) return std::nullopt;
        auto* value = dynamic_cast<TKernBusinessElement*>(result.GetValue());
        return value ? value->GetStringRepresentation(1) : std::string();
    } catch (const std::exception&) {
        // A faulty expression in a search definition must not keep the search from opening, so the
        // error ends here as no default.
        return std::nullopt;
    }
}

}  // namespace kalmor
