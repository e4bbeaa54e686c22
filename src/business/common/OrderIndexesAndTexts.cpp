/*
 * Keeps an integer order attribute consecutive over the objects of a list, and turns templates,
 * numbers and codes into texts or colour values. The two move functions sort a copy of the list by
 * the attribute, work with positions in that sorted sequence and write new numbers into the
 * objects; the list keeps its own sequence. Template expansion splits a text at percent signs and
 * evaluates what stands between them. Checking and converting colour texts share one table, so
 * both know the same names.
 */
#include "business/common/OrderIndexesAndTexts.h"

#include <algorithm>
#include <map>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "foundation/TranslationManager.h"
#include "kern/KernAttributes.h"
#include "kern/KernRTInfo.h"
#include "platform/LocaleText.h"

namespace kalmor {

// ----------------------------------------------------------- order indexes

namespace {

TBAInteger* OrderAttribute(TKernObject* o, const std::string& attrName, const char* operation) {
    TKernMember* m = o->MemberByName(attrName);
    // The attribute name comes from the caller, so the type is checked at run time; a member of
    // another type ends the operation with a message naming the operation and both classes.
    auto* attr = dynamic_cast<TBAInteger*>(m);
    if (!attr)
        throw Exception(Format("%s: wrong Attribute type %s in %s.%s.",
                               {operation, m->ClassName(), o->ClassName(), m->GetKernMemberRTInfo()->GetExpressionName()}));
    return attr;
}

int32_t OrderValue(TKernObject* o, const std::string& attrName, const char* operation) {
    TBAInteger* attr = OrderAttribute(o, attrName, operation);
    // An unset attribute counts as 0, so such objects sort among those numbered 0 until a
    // renumbering gives them a value.
    return attr->IsNull() ? 0 : attr->GetAsInteger();
}

// The objects of the list ordered by the attribute (stable).
std::vector<TKernObject*> OrderedBy(TKernObjectList* list, const std::string& attrName, const char* operation) {
    // The keys are read before sorting, so a wrong attribute raises here. Empty list entries are
    // dropped, so a position in the result can differ from the position in the list.
    std::vector<std::pair<int32_t, TKernObject*>> keyed;
    for (int i = 0; i < list->Count(); ++i)
        if (TKernObject* o = list->GetKernObject(i)) keyed.emplace_back(OrderValue(o, attrName, operation), o);
    // Equal keys keep their list sequence: A=2, B=1, C=1 gives B, C, A.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TKernObject*> ordered;
    for (const auto& [key, o] : keyed) ordered.push_back(o);
    return ordered;
}

// Works on its own copy of the sequence. Both positions must lie within it; the two callers check
// that first.
void MoveAndRenumber(std::vector<TKernObject*> ordered, int32_t from, int32_t to, const std::string& attrName,
                     const char* operation) {
    TKernObject* moving = ordered[static_cast<size_t>(from)];
    ordered.erase(ordered.begin() + from);
    // With the object taken out, "to" is its final position: for A, B, C, D with from 0 and to 2,
    // the erase leaves B, C, D and the insert gives B, C, A, D.
    ordered.insert(ordered.begin() + to, moving);
    // The whole sequence is numbered from 0, which also removes gaps, duplicates and unset values.
    for (size_t i = 0; i < ordered.size(); ++i)
        OrderAttribute(ordered[i], attrName, operation)->SetAsInteger(static_cast<int32_t>(i));
}

}  // namespace

// One more than the highest value, but at least 1: the values 4, unset and 7 give 8, an empty list
// gives 1.
int32_t GetNextOrderIdx(TKernObjectList* list, const std::string& attrName) {
    int32_t next = 1;
    for (int i = 0; i < list->Count(); ++i)
        if (TKernObject* o = list->GetKernObject(i)) next = std::max(next, OrderValue(o, attrName, "GetNextOrderIdx") + 1);
    return next;
}

// The delta counts positions, not attribute values: with A=1, B=5, C=9, moving B by 1 gives A=0,
// C=1, B=2. An object that is not in the list changes nothing.
void IncOrderIdx(TKernObjectList* owner, TKernObject* object, int32_t delta, const std::string& attrName) {
    const std::vector<TKernObject*> ordered = OrderedBy(owner, attrName, "IncOrderIdx");
    const auto at = std::find(ordered.begin(), ordered.end(), object);
    if (at == ordered.end()) return;
    const auto from = static_cast<int32_t>(at - ordered.begin());
    const int32_t to = from + delta;
    // A move past either end is dropped, not clamped, and no object is renumbered then.
    if (to < 0 || to >= static_cast<int32_t>(ordered.size())) return;
    MoveAndRenumber(ordered, from, to, attrName, "IncOrderIdx");
}

// Both indexes are positions from 0 in the sequence sorted by the attribute, not in the list.
// Equal indexes move nothing but still renumber.
void MoveAndRenumOrderIdx(TKernObjectList* list, int32_t fromIndex, int32_t toIndex, const std::string& attrName) {
    const std::vector<TKernObject*> ordered = OrderedBy(list, attrName, "MoveAndRenumOrderIdx");
    const auto count = static_cast<int32_t>(ordered.size());
    if (toIndex < 0 || toIndex >= count || fromIndex < 0 || fromIndex >= count) return;
    MoveAndRenumber(ordered, fromIndex, toIndex, attrName, "MoveAndRenumOrderIdx");
}

// ------------------------------------------------------------------- texts

std::string ExpandExpressionText(const std::string& text, TKernElement* element, TKernSubscriber* subscriber) {
    std::string result;
    // Declared outside the try block so that the handler can name the expression that failed; it
    // is cleared after each success.
    std::string expression;
    try {
        size_t i = 0;
        while (i < text.size()) {
            const size_t open = text.find('%', i);
            if (open == std::string::npos) {
                result += text.substr(i);
                break;
            }
            result += text.substr(i, open - i);
            // This test must come before the search for the closing sign, or "%%" would be taken
            // for an empty expression.
            if (open + 1 < text.size() && text[open + 1] == '%') {
                result += '%';
                i = open + 2;
                continue;
            }
            const size_t close = text.find('%', open + 1);
            // A percent sign without a partner is plain text and is copied with the rest.
            if (close == std::string::npos) {
                result += text.substr(open);
                break;
            }
            expression = text.substr(open + 1, close - open - 1);
            TKernIndirectElement value;
            TryEvaluateOcl(element, expression, &value, true, subscriber);
            TKernElement* held = value.GetHeldValue();
            // A result that is missing or not a direct element is shown as empty text.
            auto* direct = dynamic_cast<TKernDirectElement*>(held);
            const std::string shown = direct ? direct->GetStringRepresentation(1) : "";
            result += shown;
            i = close + 1;
            // An empty value also swallows one following blank: "Dear %a% %b%" with an empty a and
            // b = "Smith" gives "Dear Smith" with a single blank.
            if (shown.empty() && i < text.size() && text[i] == ' ') ++i;
            expression.clear();
        }
    } catch (const std::exception&) {
        // What was expanded so far is discarded; the caller gets the error text in place of a
        // result, not an exception.
        return "Fehler: " + expression;
    }
    // Searching again from the start after each replacement shrinks longer runs too: three line
    // breaks in a row become two, then one.
    for (size_t at = result.find("\r\n\r\n"); at != std::string::npos; at = result.find("\r\n\r\n"))
        result.replace(at, 4, "\r\n");
    return result;
}

// Days count from 1 for Monday to 7 for Sunday; other numbers give an empty text.
std::string WeekdayName(int32_t day) {
    static const char* const names[] = {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"};
    return day >= 1 && day <= 7 ? Translate(names[day - 1]) : "";
}

std::string ShortWeekdayName(int32_t day) {
    static const char* const names[] = {"tag_MO", "tag_DI", "tag_MI", "tag_DO", "tag_FR", "tag_SA", "tag_SO"};
    return day >= 1 && day <= 7 ? Translate(names[day - 1]) : "";
}

std::string MonthName(int32_t month) {
    static const char* const names[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                        "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    return month >= 1 && month <= 12 ? Translate(names[month - 1]) : "";
}

std::string KommMittelKindName(const std::string& code) {
    static const std::map<std::string, std::string> names = {
        {"T", "telefon"}, {"F", "fax"}, {"E", "email"}, {"H", "homepage"}, {"M", "mobile"}};
    const auto it = names.find(code);
    return it == names.end() ? "" : it->second;
}

namespace {

// Colour identifiers with their values (blue, green, red bytes from the
// lowest; system colours carry 0xFF in the highest byte and their index).
const std::map<std::string, int32_t, bool (*)(const std::string&, const std::string&)>& ColorTable() {
    // Built on first use. In the plain colours red is the lowest byte, as clRed is 0x0000FF and
    // clBlue 0xFF0000. The casts are needed because values from 0xFF000000 up exceed the int32_t
    // range; they become negative, so clWindow is -16777211.
    static const std::map<std::string, int32_t, bool (*)(const std::string&, const std::string&)> table(
        {{"clBlack", 0x000000},     {"clMaroon", 0x000080},   {"clGreen", 0x008000},     {"clOlive", 0x008080},
         {"clNavy", 0x800000},      {"clPurple", 0x800080},   {"clTeal", 0x808000},      {"clGray", 0x808080},
         {"clSilver", 0xC0C0C0},    {"clRed", 0x0000FF},      {"clLime", 0x00FF00},      {"clYellow", 0x00FFFF},
         {"clBlue", 0xFF0000},      {"clFuchsia", 0xFF00FF},  {"clAqua", 0xFFFF00},      {"clWhite", 0xFFFFFF},
         {"clLtGray", 0xC0C0C0},    {"clDkGray", 0x808080},   {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
         {"clCream", 0xF0FBFF},     {"clMedGray", 0xA4A0A0},  {"clNone", 0x1FFFFFFF},    {"clDefault", 0x20000000},
         {"clScrollBar", static_cast<int32_t>(0xFF000000)},   {"clBackground", static_cast<int32_t>(0xFF000001)},
         {"clActiveCaption", static_cast<int32_t>(0xFF000002)}, {"clInactiveCaption", static_cast<int32_t>(0xFF000003)},
         {"clMenu", static_cast<int32_t>(0xFF000004)},        {"clWindow", static_cast<int32_t>(0xFF000005)},
         {"clWindowFrame", static_cast<int32_t>(0xFF000006)}, {"clMenuText", static_cast<int32_t>(0xFF000007)},
         {"clWindowText", static_cast<int32_t>(0xFF000008)},  {"clCaptionText", static_cast<int32_t>(0xFF000009)},
         {"clActiveBorder", static_cast<int32_t>(0xFF00000A)}, {"clInactiveBorder", static_cast<int32_t>(0xFF00000B)},
         {"clAppWorkSpace", static_cast<int32_t>(0xFF00000C)}, {"clHighlight", static_cast<int32_t>(0xFF00000D)},
         {"clHighlightText", static_cast<int32_t>(0xFF00000E)}, {"clBtnFace", static_cast<int32_t>(0xFF00000F)},
         {"clBtnShadow", static_cast<int32_t>(0xFF000010)},   {"clGrayText", static_cast<int32_t>(0xFF000011)},
         {"clBtnText", static_cast<int32_t>(0xFF000012)},     {"clInactiveCaptionText", static_cast<int32_t>(0xFF000013)},
         {"clBtnHighlight", static_cast<int32_t>(0xFF000014)}, {"cl3DDkShadow", static_cast<int32_t>(0xFF000015)},
         {"cl3DLight", static_cast<int32_t>(0xFF000016)},     {"clInfoText", static_cast<int32_t>(0xFF000017)},
         {"clInfoBk", static_cast<int32_t>(0xFF000018)}},
        [](const std::string& a, const std::string& b) { return text::CompareText(a, b) < 0; });
    return table;
}

}  // namespace

bool IsValidColorText(const std::string& text) {
    int32_t n = 0;
    return text::SameText(text, "clTransparent") || ColorTable().count(text) > 0 || TryStrToInt(text, n);
}

int32_t StrToColorSafe(const std::string& text) {
    // The table has no entry for clTransparent, so it is replaced by clWhite and gives 0xFFFFFF.
    // Names found in the table win; the rest is read as a number.
    const std::string name = text::SameText(text, "clTransparent") ? "clWhite" : text;
    const auto it = ColorTable().find(name);
    if (it != ColorTable().end()) return it->second;
    return StrToInt(name);
}

}  // namespace kalmor
