/*
 * Helpers that the business code shares: settings, minutes and amounts, order numbers, texts and
 * colours, object handles, database access, container paths and the system information. Reading a
 * setting goes through one lookup that finds the value for the user and subscribes the caller;
 * writing goes through a second one that raises on a wrong name. The object handles and the wait
 * cursor hooks are the state kept between calls, the handles until their object space is
 * destroyed. Database helpers work on the default object space and take pooled queries or tables
 * that have to be given back. Texts meant for people depend on the format settings and on
 * translation.
 */
#include "business/services/qorUtils.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <limits>
#include <map>
#include <unordered_map>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "foundation/CurrencyMath.h"
#include "business/BusinessClasses.h"
#include "business/services/glbProjekt.h"
#include "business/services/qorOclEvaluatorProvider.h"
#include "foundation/PasswordHashHelper.h"
#include "foundation/xonIniFile.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/db/KernSqlText.h"
#include "persistence/mapping/KernBDEMapper.h"
#include "persistence/mapping/KernPSDescription.h"
#include "persistence/sysdb/qorSystemDb.h"
#include "platform/SystemInfo.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"
#include "kern/KernAttributes.h"
#include "kern/KernEvaluator.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "kern/KernValueSet.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"

namespace kalmor {

// ---------------------------------------------------------------- settings

namespace {

// The setting of that name that applies to the logged-in user, subscribed.
TProperty* EffectiveProperty(const std::string& name, TKernSubscriber* subscriber, int32_t requestedEvent) {
    // The lookup subscribes with RequestResubscribe whatever the caller asked for, because another
    // setting object may apply later. Only the subscription to the value below follows
    // requestedEvent.
    TProperty* p = TProperty::PropertyByName(name, subscriber, RequestResubscribe);
    if (!p) return nullptr;
    // With false no copy for the user is created: reading a setting must not add objects.
    // WritableProperty passes true for the opposite reason.
    p = p->GetUserProperty(false, subscriber);
    p->SubscribeToPropertyValue(subscriber, requestedEvent == RequestResubscribe);
    return p;
}

// Finds the value by member name instead of by setting class, so the caller can test the type of
// the value itself. A null setting gives null.
TKernAttribute* ValueOf(TProperty* p) {
    return p ? dynamic_cast<TKernAttribute*>(p->FindMemberByName("PropertyValue")) : nullptr;
}

// The setting to write: the user's copy of a per-user setting (created when
// missing); a missing one or one of another class raises.
template <class T>
T* WritableProperty(const std::string& name) {
    // Writing takes no subscriber. The lookup and the step to the user's copy both come before the
    // class check, so the check applies to the object that is really written.
    TProperty* p = TProperty::PropertyByName(name);
    if (p) p = p->GetUserProperty(true, nullptr);
    if (!p || !p->InheritsFrom(T::StaticClass())) throw Exception(Format("falscher Propertyname %s", {name}));
    return static_cast<T*>(p);
}

}  // namespace

// A missing setting, one of another class and one with a null value all read as false, so the
// caller can't tell them from a setting that is switched off.
bool GetBoolProperty(const std::string& name, TKernSubscriber* subscriber, int32_t requestedEvent) {
    auto* p = dynamic_cast<TBooleanProperty*>(EffectiveProperty(name, subscriber, requestedEvent));
    return p && !p->PropertyValueMember()->IsNull() && p->PropertyValueMember()->GetAsBoolean();
}

// Accepts a setting of whatever class as long as its PropertyValue member is a TBAInteger; the
// class of the setting itself is not tested. Missing, null or of another type gives 0.
int32_t GetIntegerProperty(const std::string& name, TKernSubscriber* subscriber, int32_t requestedEvent) {
    TProperty* p = EffectiveProperty(name, subscriber, requestedEvent);
    auto* value = dynamic_cast<TBAInteger*>(ValueOf(p));
    if (!value || value->IsNull()) return 0;
    return value->GetAsInteger();
}

// Answers 0 when the setting is missing, of another class or null, so 0 has to be treated as "no
// date" by the caller.
TDateTime GetDateTimeProperty(const std::string& name, TKernSubscriber* subscriber, int32_t requestedEvent) {
    auto* p = dynamic_cast<TDateTimeProperty*>(EffectiveProperty(name, subscriber, requestedEvent));
    if (!p || p->PropertyValueMember()->IsNull()) return 0;
    return p->PropertyValueMember()->GetAsDateTime();
}

// The subscriber is handed on to GetObject as well, in addition to the subscription to the
// setting's value made by EffectiveProperty.
TKernObject* GetObjectProperty(const std::string& name, TKernSubscriber* subscriber, int32_t requestedEvent) {
    auto* p = dynamic_cast<TObjectProperty*>(EffectiveProperty(name, subscriber, requestedEvent));
    return p ? p->GetObject(subscriber) : nullptr;
}

// Works for settings of every class because it asks for the text form, the counterpart of
// SetStringProperty, which writes through the same representation 1.
std::string GetPropertyAsString(const std::string& name, TKernSubscriber* subscriber, int32_t requestedEvent) {
    TProperty* p = EffectiveProperty(name, subscriber, requestedEvent);
    return p ? p->GetStringRepresentation(1) : std::string();
}

// Raises through WritableProperty when the name is unknown or belongs to a setting that is not
// boolean; nothing is written then.
void SetBoolProperty(const std::string& name, bool value) {
    WritableProperty<TBooleanProperty>(name)->PropertyValueMember()->SetAsBoolean(value);
}

void SetStringProperty(const std::string& name, const std::string& value) {
    // Through the text form, so that a masked setting stores its protected form.
    WritableProperty<TStringProperty>(name)->SetStringRepresentation(1, value);
}

void SetObjectProperty(const std::string& name, TKernObject* object) {
    WritableProperty<TObjectProperty>(name)->SetObject(object);
}

namespace {
// Both directions below must use the same key. With a changed key, settings already stored would
// no longer turn back into their clear text.
constexpr char kMaskedSettingKey = 'P';
}  // namespace

std::string MaskedSettingStoredForm(const std::string& clear) { return ScrambleSetting(clear, kMaskedSettingKey); }

std::string MaskedSettingClearText(const std::string& stored) { return DescrambleSetting(stored, kMaskedSettingKey); }

// --------------------------------------------------------------- durations

namespace {

// Mode 1 becomes the mode of the display setting; -1 when that is unknown.
int32_t EffectiveMinutesMode(int32_t mode) {
    // Modes other than 1 pass unchanged, also unknown ones, which FormatMinutes answers with an
    // empty text.
    if (mode != 1) return mode;
    const int32_t setting = GetIntegerProperty("AnzeigeMinuten");
    // The setting counts from 0 and the modes from 2, so 0, 1 and 2 become 2 (plain minutes), 3
    // (hours and minutes) and 4 (decimal hours).
    return setting >= 0 && setting <= 2 ? setting + 2 : -1;
}

// The precision .2 pads with zeros, so 5 gives "05". Numbers of three digits and more are not cut.
std::string TwoDigits(int64_t n) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%2.2lld", static_cast<long long>(n));
    return buffer;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again and the loop ends. An empty search text would match everywhere and is turned
// away first.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    if (from.empty() || from == to) return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// An empty part counts as 0, which lets ":30" be read as half an hour instead of failing in
// StrToFloat.
double TextToFloat(const std::string& text) { return text.empty() ? 0.0 : StrToFloat(text); }

// A unit of 0 or less means that no rounding is set. It becomes 1, so that RoundMinutes can use it
// as a multiple without dividing by zero.
int32_t MinutesRoundUnit() {
    const int32_t unit = GetIntegerProperty("RundenMinuten");
    return unit > 0 ? unit : 1;
}

}  // namespace

// Gives 90.5 minutes as the plain number in mode 2, as "1:30,50" in mode 3 and as "1,51" in mode 4
// with ":" and "," as separators. An unknown mode, or mode 1 with an unknown display setting,
// gives an empty text.
std::string FormatMinutes(int32_t mode, double minutes) {
    const TFormatSettings& fs = FormatSettings();
    switch (EffectiveMinutesMode(mode)) {
        case 2: return FloatToStr(minutes);
        case 3: {
            // The sign is kept apart and the rest works on the absolute value. Otherwise floor
            // would turn -30 minutes into -1 hour and 30 minutes, and "-0:30" could not be shown
            // at all.
            const std::string sign = minutes < 0 ? "-" : "";
            const double a = std::fabs(minutes);
            const auto hours = static_cast<int64_t>(std::floor(a / 60));
            const double rest = a - static_cast<double>(hours) * 60;
            const auto whole = static_cast<int64_t>(std::floor(rest));
            // Hundredths of a minute are capped at 99: for 30.999 minutes rounding gives 100,
            // which would otherwise show as three digits. They are not carried over into the
            // minutes.
            const auto hundredths = std::min<int64_t>(99, std::llround((rest - static_cast<double>(whole)) * 100));
            std::string text = sign + std::to_string(hours) + fs.TimeSeparator + TwoDigits(whole);
            if (hundredths > 0) text += fs.DecimalSeparator + TwoDigits(hundredths);
            return text;
        }
        case 4: {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.2f", minutes / 60);
            // The number is written with a point first and then given the separator of the format
            // settings, so the text can be read back by StrToMinutes.
            return ReplaceAll(buffer, ".", fs.DecimalSeparator);
        }
        default: return "";
    }
}

// Reads what FormatMinutes writes and returns whole minutes. An empty text is 0. A negative
// displayMode and a roundUnit of 0 stand for "take the setting"; a negative roundUnit, or a
// setting that is not positive, switches rounding off.
int32_t StrToMinutes(const std::string& text, int32_t mode, int32_t displayMode, int32_t roundUnit) {
    const std::string s = text::Trim(text);
    if (s.empty()) return 0;
    if (displayMode < 0) displayMode = GetIntegerProperty("AnzeigeMinuten");
    if (roundUnit == 0) roundUnit = GetIntegerProperty("RundenMinuten");
    if (mode == 1) mode = displayMode + 2;
    // Unlike FormatMinutes, an unknown mode does not fail here: the text is read as plain minutes.
    if (mode < 2 || mode > 4) mode = 2;
    const TFormatSettings& fs = FormatSettings();
    double minutes = 0;
    if (mode == 2) {
        minutes = StrToFloat(s);
    } else if (mode == 4) {
        minutes = StrToFloat(s) * 60;
    } else {
        std::string t = s;
        // The sign is taken off before the parts are read and put back at the end. With "-0:30"
        // the hours would read as 0 and lose the sign; this way the result is -30.
        const bool negative = t.front() == '-';
        if (negative) t.erase(0, 1);
        // Both separators are made equal, so "1:30" and "1,30" mean the same in this mode: one
        // hour and thirty minutes, not 1.3 hours.
        t = ReplaceAll(t, fs.TimeSeparator, fs.DecimalSeparator);
        const size_t first = t.find(fs.DecimalSeparator);
        if (first == std::string::npos) {
            // Without a separator the number is whole hours: "2" gives 120 minutes.
            minutes = TextToFloat(t) * 60;
        } else {
            const double hours = TextToFloat(t.substr(0, first));
            const std::string rest = t.substr(first + fs.DecimalSeparator.size());
            // A second separator tells the two forms apart: "1:30,50" leaves "30,50" as the rest,
            // which is 30.5 minutes, while "1:30" leaves just "30".
            const size_t second = rest.find(fs.DecimalSeparator);
            double mins;
            if (second != std::string::npos)
                mins = TextToFloat(rest);  // minutes with a fraction of a minute
            else
                mins = rest.empty() ? 0 : TextToFloat("0" + fs.DecimalSeparator + rest) * 100;
            // The digits behind a single separator are read as a fraction times 100. "1:05" gives
            // 60 + 5 = 65, but "1:5" gives 60 + 50 = 110, because one digit counts as tens.
            minutes = hours * 60 + mins;
        }
        if (negative) minutes = -minutes;
    }
    // The minutes, rounded or not, must fit the answer: beyond its range
    // the text gives no integer.
    const auto refuse = [&] { throw EConvertError(Format("'%s' is not a valid integer value", {s})); };
    // Tested before llround, whose result is unspecified for values that don't fit. Written as a
    // negated condition so that a value that is not a number, for which both comparisons are
    // false, is refused too.
    if (!(minutes > -2147483649.0 && minutes < 2147483648.0)) refuse();
    auto result = static_cast<int64_t>(std::llround(minutes));
    if (roundUnit > 0) result = RoundToMultiple(roundUnit, static_cast<double>(result));
    // Checked again because rounding can leave the range: 2147483647.6 passes the first test but
    // rounds to 2147483648.
    if (result < std::numeric_limits<int32_t>::min() || result > std::numeric_limits<int32_t>::max()) refuse();
    return static_cast<int32_t>(result);
}

// Rounds to the unit of the setting "RundenMinuten"; without one, to whole minutes.
int32_t RoundMinutes(bool roundUp, double minutes) {
    const int32_t unit = MinutesRoundUnit();
    // The shift stays just below half a unit, so that exact multiples are not lifted. With unit
    // 15, 60 becomes 67.499, still closest to 60, while 61 becomes 68.499, closest to 75.
    if (roundUp) minutes += unit * 0.5 - 0.001;
    return static_cast<int32_t>(RoundToMultiple(unit, minutes));
}

// Gives the time as a fraction of a day: "8:30" is read as 8.30, that is 8 hours and 30 minutes,
// and gives 8.5 / 24. The digits behind the separator are hundredths here too, so "8:5" means 8
// hours and 50 minutes. An empty text is midnight, 0.
TDateTime ClockTextToTime(const std::string& text) {
    const TFormatSettings& fs = FormatSettings();
    const double value = TextToFloat(ReplaceAll(text::Trim(text), fs.TimeSeparator, fs.DecimalSeparator));
    const double hours = std::floor(value);
    // The small addend makes up for binary fractions: a difference times 100 that comes out just
    // under a whole minute would lose that minute in floor.
    const double minutes = std::floor((value - hours) * 100 + 1e-7);
    return (hours + minutes / 60) / 24;
}

// ----------------------------------------------------------------- amounts

Currency RoundToCurrency(TWaehrung* currency, TKernSubscriber* subscriber, Currency amount) {
    // Without a currency the one from GetLeitwaehrung decides the step. That may be missing as
    // well, hence the second test below.
    if (!currency) currency = TWaehrung::GetLeitwaehrung();
    // The step that applies when there is no currency, or when its own step is null or not
    // positive.
    Currency step = Currency::FromScaled(500);
    if (currency) {
        TxonCurrency* member = currency->RoundStepMember();
        // Subscribed before the value is tested, so that a step that is still null is noticed when
        // it is entered later.
        member->DefaultSubscribe(subscriber, RequestReevaluate);
        if (!member->IsNull() && member->GetAsCurrency().Scaled > 0) step = member->GetAsCurrency();
    }
    return curr::RoundToStep(amount, step, GetBoolProperty("CurrencyRoundToNearest", subscriber));
}

// Adds the member of each object to sum, which is not reset, so several lists can be added up in
// one variable. Returns how many amounts other than zero were added, not the length of the list.
// An element that is not an object list, null included, raises.
int32_t SumCurrencyList(TKernElement* list, const std::string& memberName, Currency& sum, bool viaLinkObjects,
                        bool subscribe, TKernSubscriber* subscriber) {
    auto* objects = dynamic_cast<TKernObjectList*>(list);
    if (!objects) throw Exception("SumCurrencyList: invalid Listmember.");
    // A changed list changes the set of subscribed members, hence RequestResubscribe here. A
    // changed amount only needs RequestReevaluate below.
    if (subscribe) objects->AddSubscription(subscriber, KernEventSet({EventItemAdded, EventItemRemoved}),
                                            RequestResubscribe);
    auto* multi = viaLinkObjects ? dynamic_cast<TKernMultiLink*>(objects) : nullptr;
    // A multi-link without a link class has no link objects to read from, so the amounts are then
    // taken from the linked objects themselves.
    if (multi && multi->GetKernMemberRTInfo() && !static_cast<TKernRoleRTInfo*>(multi->GetKernMemberRTInfo())->GetLinkClass())
        multi = nullptr;
    int32_t added = 0;
    const int count = objects->Count();
    for (int i = 0; i < count; ++i) {
        TKernObject* o = multi ? multi->GetLinkObject(i) : objects->GetKernObject(i);
        if (!o) continue;
        TKernMember* m = o->MemberByName(memberName);
        // Subscribes also to members that are null or zero now and get skipped next; otherwise a
        // later amount in them would go unnoticed.
        if (subscribe) m->DefaultSubscribe(subscriber, RequestReevaluate);
        auto* value = dynamic_cast<TBACurrency*>(m);
        if (!value || value->IsNull() || value->GetAsCurrency().Scaled == 0) continue;
        sum.Scaled += value->GetAsCurrency().Scaled;
        ++added;
    }
    return added;
}

// Evaluates the expression on the element and sums over the list it yields. A result that is not a
// member raises here, a member that is not an object list raises in SumCurrencyList. Link objects
// are not used on this way.
int32_t SumCurrencyListExp(TKernElement* element, const std::string& expression, const std::string& memberName,
                           bool subscribe, TKernSubscriber* subscriber, Currency& sum) {
    TKernIndirectElement result;
    // The subscriber is held back when no subscription is wanted, so the evaluation leaves no
    // subscriptions behind either.
    element->GetEvaluator()->Evaluate(expression, element, subscribe ? subscriber : nullptr, true, &result);
    auto* member = dynamic_cast<TKernMember*>(result.GetHeldValue());
    if (!member) throw Exception(Format("SumCurrencyListExp: Invalid Expression '%s'", {expression}));
    return SumCurrencyList(member, memberName, sum, false, subscribe, subscriber);
}

// ----------------------------------------------------------- order indexes

namespace {

// Checks the attribute type in one place for the order functions; operation is the name of the
// public function, so that the message tells which call failed.
TBAInteger* OrderAttribute(TKernObject* o, const std::string& attrName, const char* operation) {
    TKernMember* m = o->MemberByName(attrName);
    auto* attr = dynamic_cast<TBAInteger*>(m);
    if (!attr)
        throw Exception(Format("%s: wrong Attribute type %s in %s.%s.",
                               {operation, m->ClassName(), o->ClassName(), m->GetKernMemberRTInfo()->GetExpressionName()}));
    return attr;
}

// A null order number counts as 0, so objects not yet numbered sort before those numbered from 1
// on.
int32_t OrderValue(TKernObject* o, const std::string& attrName, const char* operation) {
    TBAInteger* attr = OrderAttribute(o, attrName, operation);
    return attr->IsNull() ? 0 : attr->GetAsInteger();
}

// The objects of the list ordered by the attribute (stable).
std::vector<TKernObject*> OrderedBy(TKernObjectList* list, const std::string& attrName, const char* operation) {
    // The numbers are read once up front, and the result is a separate vector. Renumbering can
    // therefore not disturb the walk, even if a list changes its order while numbers are written.
    // Null entries are left out.
    std::vector<std::pair<int32_t, TKernObject*>> keyed;
    for (int i = 0; i < list->Count(); ++i)
        if (TKernObject* o = list->GetKernObject(i)) keyed.emplace_back(OrderValue(o, attrName, operation), o);
    // Stable sorting keeps the list order between equal numbers, so repeated calls give the same
    // order when numbers are missing or occur twice.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TKernObject*> ordered;
    for (const auto& [key, o] : keyed) ordered.push_back(o);
    return ordered;
}

// Expects both positions to be inside the vector; the two callers check that. All objects are
// numbered anew from 0, which also closes gaps and removes duplicates.
void MoveAndRenumber(std::vector<TKernObject*> ordered, int32_t from, int32_t to, const std::string& attrName,
                     const char* operation) {
    TKernObject* moving = ordered[static_cast<size_t>(from)];
    ordered.erase(ordered.begin() + from);
    // The target position counts after the removal, so it is the final place of the object: moving
    // A in A, B, C from 0 to 2 gives B, C, A with the numbers 0, 1, 2.
    ordered.insert(ordered.begin() + to, moving);
    for (size_t i = 0; i < ordered.size(); ++i)
        OrderAttribute(ordered[i], attrName, operation)->SetAsInteger(static_cast<int32_t>(i));
}

}  // namespace

// One more than the highest number, and at least 1: an empty list or one with only null numbers
// gives 1, the numbers 0, 1, 2 give 3.
int32_t GetNextOrderIdx(TKernObjectList* list, const std::string& attrName) {
    int32_t next = 1;
    for (int i = 0; i < list->Count(); ++i)
        if (TKernObject* o = list->GetKernObject(i)) next = std::max(next, OrderValue(o, attrName, "GetNextOrderIdx") + 1);
    return next;
}

// Moves the object by delta places in the numbered order, not by delta in the number itself. If
// the object is not in the list, or the target lies before the start or behind the end, nothing is
// changed, also no renumbering.
void IncOrderIdx(TKernObjectList* owner, TKernObject* object, int32_t delta, const std::string& attrName) {
    const std::vector<TKernObject*> ordered = OrderedBy(owner, attrName, "IncOrderIdx");
    const auto at = std::find(ordered.begin(), ordered.end(), object);
    if (at == ordered.end()) return;
    const auto from = static_cast<int32_t>(at - ordered.begin());
    const int32_t to = from + delta;
    if (to < 0 || to >= static_cast<int32_t>(ordered.size())) return;
    MoveAndRenumber(ordered, from, to, attrName, "IncOrderIdx");
}

// The positions refer to the order by attribute, which can differ from the present order of the
// list. Positions outside the list change nothing; equal positions leave the order but still
// renumber.
void MoveAndRenumOrderIdx(TKernObjectList* list, int32_t fromIndex, int32_t toIndex, const std::string& attrName) {
    const std::vector<TKernObject*> ordered = OrderedBy(list, attrName, "MoveAndRenumOrderIdx");
    const auto count = static_cast<int32_t>(ordered.size());
    if (toIndex < 0 || toIndex >= count || fromIndex < 0 || fromIndex >= count) return;
    MoveAndRenumber(ordered, fromIndex, toIndex, attrName, "MoveAndRenumOrderIdx");
}

// ------------------------------------------------------------------- texts

std::string ExpandExpressionText(const std::string& text, TKernElement* element, TKernSubscriber* subscriber) {
    // Replaces each expression between two "%" signs by the text of its value on the element. "%%"
    // stands for one percent sign, and a sign without partner is kept as it is with the rest of
    // the text.
    std::string result;
    // Declared outside the try so that the handler can name the expression that failed. It is
    // cleared after each success, so that an old one is never reported.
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
            if (open + 1 < text.size() && text[open + 1] == '%') {
                result += '%';
                i = open + 2;
                continue;
            }
            const size_t close = text.find('%', open + 1);
            if (close == std::string::npos) {
                result += text.substr(open);
                break;
            }
            expression = text.substr(open + 1, close - open - 1);
            TKernIndirectElement value;
            TryEvaluateOcl(element, expression, &value, true, subscriber);
            TKernElement* held = value.GetHeldValue();
            auto* direct = dynamic_cast<TKernDirectElement*>(held);
            // A value that is not a direct element, or no value at all, counts as empty text and
            // is not an error.
            const std::string shown = direct ? direct->GetStringRepresentation(1) : "";
            result += shown;
            i = close + 1;
            // Takes one space away after an empty value, so that "A %x% B" becomes "A B" and not a
            // text with two spaces.
            if (shown.empty() && i < text.size() && text[i] == ' ') ++i;
            expression.clear();
        }
    } catch (const std::exception&) {
        // The text gathered so far is dropped: the caller gets either the whole expansion or only
        // the error text.
        return "Fehler: " + expression;
    }
    // Blank lines are removed, also those that stood in the text from the start. The search begins
    // at the front each time, so three line breaks in a row shrink to one as well; every round
    // shortens the text, so the loop ends.
    for (size_t at = result.find("\r\n\r\n"); at != std::string::npos; at = result.find("\r\n\r\n"))
        result.replace(at, 4, "\r\n");
    return result;
}

// Days count from 1 for Monday to 7 for Sunday. Other numbers give an empty text instead of
// reading outside the table.
std::string WeekdayName(int32_t day) {
    static const char* const names[] = {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"};
    return day >= 1 && day <= 7 ? Translate(names[day - 1]) : "";
}

// Counts the days as WeekdayName does. The entries are keys for the translation and not texts to
// show.
std::string ShortWeekdayName(int32_t day) {
    static const char* const names[] = {"tag_MO", "tag_DI", "tag_MI", "tag_DO", "tag_FR", "tag_SA", "tag_SO"};
    return day >= 1 && day <= 7 ? Translate(names[day - 1]) : "";
}

std::string MonthName(int32_t month) {
    static const char* const names[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                        "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    return month >= 1 && month <= 12 ? Translate(names[month - 1]) : "";
}

// The codes are compared exactly, so a lower-case "t" is unknown. An unknown code gives an empty
// text.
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
    // The comparison ignores case, so "clred" finds clRed. Names may share a value (clSilver and
    // clLtGray), so a value does not lead back to a single name. The casts are needed because
    // 0xFF000000 and above do not fit a positive int32_t; these colours are negative numbers.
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

// Accepts the same texts as StrToColorSafe can convert: "clTransparent", a name of the table or an
// integer. Checking here first spares the caller a failing conversion.
bool IsValidColorText(const std::string& text) {
    int32_t n = 0;
    return text::SameText(text, "clTransparent") || ColorTable().count(text) > 0 || TryStrToInt(text, n);
}

int32_t StrToColorSafe(const std::string& text) {
    // The table has no transparent colour, so it is shown as white.
    const std::string name = text::SameText(text, "clTransparent") ? "clWhite" : text;
    const auto it = ColorTable().find(name);
    if (it != ColorTable().end()) return it->second;
    return StrToInt(name);
}

// ------------------------------------------------------------------ values

int32_t GetSafeInteger(TKernAttribute* attribute) {
    if (auto* i = dynamic_cast<TBAInteger*>(attribute)) return i->IsNull() ? 0 : i->GetAsInteger();
    if (auto* v = dynamic_cast<TBAValueSet*>(attribute)) return v->IsNull() ? 0 : v->GetAsInteger();
    throw Exception("GetSafeInteger: Attribute of type " + std::string(attribute->ClassName()) + " not supported.");
}

namespace {

// The ids that object variants carry, by handle, and the handles of each
// object space: they go when their space is destroyed (its ids are still
// alive then: the space tells of its end before it frees them). Handles
// are not given twice while the process lives, so an old handle of a freed
// space names nothing, never an object of another space.
struct ObjectHandles {
    // The last handle given out. It is not set back when the handles are dropped, so that old
    // variants do not meet new objects.
    uint32_t last = 0;
    // From handle to id, the way VariantToObject goes.
    std::unordered_map<uint32_t, TKernObjectId*> ids;
    // The opposite way, per object space: it finds the handle an id already has and lists what
    // must go with the space. The key is a plain TObject because the event hands over its
    // originator as one.
    std::unordered_map<const TObject*, std::unordered_map<TKernObjectId*, uint32_t>> spaces;
    TKernPassthroughSubscriber watcher;
};

void DropHandles(ObjectHandles& h) {
    // The subscriptions end first, so that no object space reports its end while the tables are
    // being emptied.
    h.watcher.CancelAllSubscriptions();
    h.ids.clear();
    h.spaces.clear();
}

constinit ProcessValue<ObjectHandles> objectHandles{"qorUtils.ObjectHandles", &DropHandles};

void SpaceDestroying(ObjectHandles& h, const TObject* space) {
    const auto it = h.spaces.find(space);
    if (it == h.spaces.end()) return;
    // The handles are taken out of ids while the entry of the space still exists, since that entry
    // is the only list of them.
    for (const auto& entry : it->second) h.ids.erase(entry.second);
    h.spaces.erase(it);
}

}  // namespace

// Gives an object a number that fits into a variant. The same object gets the same handle on each
// call as long as its space lives. Null, or an object without id, gives 0, which VariantToObject
// turns back into null.
Variant ObjectToVariant(TKernObject* object) {
    if (!object || !object->GetId()) return Variant::FromUInt32(0);
    ObjectHandles& h = *objectHandles;
    TKernObjectId* id = object->GetId();
    TKernSystem* space = id->GetSystem();
    auto known = h.spaces.find(space);
    if (known == h.spaces.end()) {
        // A space is watched from its first object on. The handler looks the table up again by
        // itself and captures nothing, so setting it anew for each further space does no harm.
        h.watcher.SetMethod([](TObject* originator, int32_t sentEvent, int32_t) {
            if (sentEvent == EventDestroying) SpaceDestroying(*objectHandles, originator);
        });
        space->AddEventSubscription(&h.watcher, EventDestroying, RequestReevaluate);
        known = h.spaces.emplace(space, std::unordered_map<TKernObjectId*, uint32_t>()).first;
    }
    // Tries to enter the id with a placeholder 0. If it is already known nothing is inserted and
    // the present handle is returned below.
    auto [it, added] = known->second.emplace(id, 0);
    if (added) {
        // Skips 0, which is reserved for "no object", and handles still in use. Both matter once
        // the counter has passed 4294967295 and starts again.
        do ++h.last;
        while (h.last == 0 || h.ids.count(h.last));
        it->second = h.last;
        h.ids.emplace(h.last, id);
    }
    return Variant::FromUInt32(it->second);
}

// Only an unsigned 32-bit variant is taken as a handle; a signed number of the same value gives
// null. Unknown handles, for example of a destroyed space, give null too.
TKernObject* VariantToObject(const Variant& value) {
    if (value.Kind() != VarKind::UInt32) return nullptr;
    const ObjectHandles& h = *objectHandles;
    const auto it = h.ids.find(static_cast<uint32_t>(value.AsInt64()));
    return it == h.ids.end() ? nullptr : it->second->EnsureKernObject();
}

// Resolves the handle completely, so it costs as much as VariantToObject. A caller that needs the
// object should call that one and test for null.
bool VariantIsObject(const Variant& value) { return VariantToObject(value) != nullptr; }

// Finds the whole period before the one that holds the date: 1 month, 2 quarter, 3 half-year, 4
// year. Kind 0 answers false. Other kinds answer true but leave from and to as they were, so the
// caller must have filled them.
bool GetPreviousPeriod(int32_t kind, TDateTime& from, TDateTime& to, TDateTime date) {
    const DateParts d = DecodeDate(date);
    // The first day of the month months before the date's month.
    const auto monthStart = [&](int months) {
        // Counts from the first of the month, so a 31st never meets a shorter month. The loop
        // carries into earlier years: February 2024 less 3 months gives -1, then 11, so 1 November
        // 2023.
        int m = d.Month - months;
        int y = d.Year;
        while (m < 1) m += 12, --y;
        return EncodeDate(y, m, 1);
    };
    switch (kind) {
        case 0: return false;
        case 1: {
            const TDateTime start = monthStart(1);
            from = start;
            to = LastDayOfMonth(start);
            return true;
        }
        case 2: {
            // Three months back always lies in the previous quarter, whichever month of the
            // quarter the date is in: 15 February 2024 leads to November 2023 and so to October to
            // December 2023.
            const TDateTime earlier = monthStart(3);
            from = FirstDayOfQuarter(earlier);
            to = LastDayOfQuarter(earlier);
            return true;
        }
        case 3: {
            // Same idea with six months: 15 February 2024 leads to August 2023, so the period is 1
            // July to 31 December 2023.
            const DateParts e = DecodeDate(monthStart(6));
            from = EncodeDate(e.Year, e.Month <= 6 ? 1 : 7, 1);
            to = e.Month <= 6 ? EncodeDate(e.Year, 6, 30) : EncodeDate(e.Year, 12, 31);
            return true;
        }
        case 4:
            from = EncodeDate(d.Year - 1, 1, 1);
            to = EncodeDate(d.Year - 1, 12, 31);
            return true;
        default: return true;
    }
}

void MarkLinkCurrent(TKernLink* link) {
    // A derived link computes its content, so there is nothing to declare current. Its deriver is
    // marked out of date instead and the rest is skipped.
    if (link->GetIsDerived()) {
        link->SetDeriverState(KernDeriverSubscriptionsOutOfDate);
        return;
    }
    // What is in memory is the link's content from now on: those who read the
    // current link hear of the change, and no fetch replaces it.
    if (link->GetDbFetchState() == KernFetchCurrent)
        link->SendEvent(link, dynamic_cast<TKernMultiLink*>(link) ? EventItemAdded : EventValueChanged);
    link->SetDbFetchState(KernFetchCurrent);
}

// Brings target to the ids and order of source with few changes. After step i the places 0 to i
// agree. From A, B, C and C, A, D: A moves to the front (A, C, D), B is inserted (A, B, C, D), C
// already fits, and D is cut off at the end.
void SyncListOrder(TKernObjectList* source, TKernObjectList* target) {
    const int count = source->Count();
    for (int i = 0; i < count; ++i) {
        TKernObjectId* id = source->GetObjectId(i);
        if (i < target->Count() && target->GetObjectId(i) == id) continue;
        const int at = target->IndexOfId(id);
        // Only an id found further back may be moved. One found before i belongs to a place
        // already settled (the id occurs twice in source), and -1 means missing; both are
        // inserted.
        if (at > i) target->Move(at, i);
        else target->InsertId(i, id);
    }
    while (target->Count() > count) target->RemoveByIndex(target->Count() - 1);
}

// Looks the class up in the type information of its own system by expression name, as its element
// type or, with asList, as the list type over it. No class gives null.
TKernValueTypeInfo* GetTypeInfoForClass(TKernClassRTInfo* cls, bool asList) {
    if (!cls) return nullptr;
    TKernSystemTypeInfo* system = cls->GetSystemRTInfo()->GetSystemTypeInfo();
    TKernValueTypeInfo* type = system->GetClassTypeInfoByExpressionName(cls->GetExpressionName());
    return asList ? system->GetListTypeInfoByElement(type) : type;
}

// The way back from GetTypeInfoForClass: a list type is first replaced by its element type. Types
// that are no class, and null, give null.
TKernClassRTInfo* GetClassOfTypeInfo(TKernValueTypeInfo* type) {
    if (auto* list = dynamic_cast<TKernListTypeInfo*>(type)) type = list->GetElementType();
    auto* cls = dynamic_cast<TKernClassTypeInfo*>(type);
    return cls ? cls->GetClassRTInfo() : nullptr;
}

// Climbs from a itself upwards, so the first class that b conforms to is also the nearest one. If
// b derives from a, the answer is a.
TKernClassRTInfo* CommonBaseClass(TKernClassRTInfo* a, TKernClassRTInfo* b) {
    if (!a || !b) return nullptr;
    for (TKernClassRTInfo* c = a; c; c = c->GetSuperClass())
        if (b->ConformsTo(c)) return c;
    return nullptr;
}

namespace {

// The wait cursor is supplied from outside, so this code needs no user interface. A hook that is
// not set is skipped.
struct WaitHooks {
    std::function<void()> begin, end;
};
constinit ProcessValue<WaitHooks> waitHooks{"qorUtils.WaitHooks"};

}  // namespace

// Replaces both hooks together. Passing empty functions takes them away again.
void SetWaitCursorHooks(std::function<void()> begin, std::function<void()> end) {
    *waitHooks = {std::move(begin), std::move(end)};
}

// Keeps no count of nested calls: each call reaches the hook, which has to cope with nesting
// itself. The same holds for EndWaitCursor.
void BeginWaitCursor() {
    if (waitHooks->begin) waitHooks->begin();
}

void EndWaitCursor() {
    if (waitHooks->end) waitHooks->end();
}

// ------------------------------------------------ the object space's database

TSystemQuery::TSystemQuery() : query_(GetSystemQuery()) {}

// Gives the pooled query back also when an exception leaves the block, so a TSystemQuery belongs
// on the stack.
TSystemQuery::~TSystemQuery() { ReleaseSystemQuery(query_); }

// For statements without result set; Open is the one for reading. Both need an "id" parameter in
// the text because Prepare sets it each time.
void TSystemQuery::Exec(const std::string& sql, int32_t id) {
    Prepare(sql, id);
    query_->ExecSQL();
}

void TSystemQuery::Open(const std::string& sql, int32_t id) {
    Prepare(sql, id);
    query_->Open();
}

void TSystemQuery::Prepare(const std::string& sql, int32_t id) {
    // Closed first, since the same helper may still hold the result of an earlier Open. The
    // parameter comes last because it belongs to the new statement text.
    query_->Close();
    query_->GetSQL() = {sql};
    query_->ParamByName("id")->SetAsInteger(id);
}

IKernTable* GetSystemTable() {
    // Tested apart from the mapper, so that the messages tell a missing object space from a
    // database that can't be reached through it.
    if (!SystemDatabaseExists()) throw Exception("GetSystemTable: no DefaultKernSystem.");
    IKernDataBase* database = nullptr;
    try {
        database = GetSystemDatabase();
    } catch (const Exception&) {
        throw Exception("GetSystemTable: no Default PMapper.");
    }
    // Taken only when the database is known, so the failures above leave no table to give back.
    // From here on the handler below returns it before passing the error on.
    IKernTable* table = AcquireTable();
    try {
        table->LinkToDatabase(database);
    } catch (...) {
        ReleaseTable(table);
        throw;
    }
    return table;
}

// Counterpart of GetSystemTable. Null is allowed, so a caller can release in its clean-up without
// knowing whether it got a table.
void ReleaseSystemTable(IKernTable* table) {
    if (table) ReleaseTable(table);
}

// Returns the first field of the first row, or an empty variant when there is no row. The value is
// fetched before the query goes back to the pool at the end of the block. The SQL is set directly
// and not by Prepare, so it needs no "id" parameter.
Variant ExecuteSqlScalar(const std::string& sql) {
    TSystemQuery query;
    query->GetSQL() = {sql};
    query->Open();
    return query->Eof() ? Variant() : query->GetFields().Fields(0).GetValue();
}

// Counts in the database, so changes that are only in memory are not included. whereText is put
// behind "where" as it stands and must be a complete condition.
int32_t CountObjects(TClass cls, const std::string& whereText) {
    TKernSystem* system = TKernSystem::DefaultSystem();
    TKernClassRTInfo* info = system->GetSystemRTInfo()->GetClasses().FindByClass(cls);
    TKernClass* extent = info ? system->GetClassByExpressionName(info->GetExpressionName()) : nullptr;
    // Each missing step (unknown class, no extent, another kind of mapper) ends in a null mapper
    // and so in the one exception below.
    auto* mapper = extent ? dynamic_cast<TKernObjectSQLMapper*>(extent->GetObjectMapper()) : nullptr;
    if (!mapper || mapper->GetTableMapping() != 0 || !mapper->GetMainTable())
        throw Exception("CountObject supported only for table mapping \"own\"");
    const Variant count =
        ExecuteSqlScalar(Format("select count(*) from %s where %s", {mapper->GetMainTable()->GetSQLName(), whereText}));
    return count.IsEmptyOrNull() ? 0 : count.AsInteger();
}

void DeleteByIds(const std::string& table, const std::vector<std::string>& ids) { DeleteByIds(table, ids, ExecuteSql); }

// Deletes the rows with these kern_id values through run, which gets the finished statements. All
// ids are checked before the first statement, so one bad id means that nothing is deleted. An
// empty list runs nothing.
void DeleteByIds(const std::string& table, const std::vector<std::string>& ids,
                 const std::function<void(const std::string&)>& run) {
    if (!IsPlainIdentifier(table)) throw Exception(Format("DeleteByIds: invalid table name %s", {table}));
    std::vector<std::string> numbers;
    for (const std::string& id : ids) {
        const std::string t = text::Trim(id);
        const size_t digits = t.starts_with('-') ? 1 : 0;
        // Needs at least one digit behind an optional minus. At most 18 digits always fit into 64
        // bits, so stoll below can't overflow.
        bool ok = t.size() > digits && t.size() - digits <= 18;
        for (size_t i = digits; ok && i < t.size(); ++i) ok = std::isdigit(static_cast<unsigned char>(t[i])) != 0;
        if (!ok) throw Exception(Format("DeleteByIds: %s is not an integer", {id}));
        // Written anew from the number, so " 007 " goes into the statement as 7.
        numbers.push_back(std::to_string(std::stoll(t)));
    }
    // At most 200 ids per statement keep the list within a moderate length: 450 ids give
    // statements with 200, 200 and 50.
    for (size_t from = 0; from < numbers.size(); from += 200) {
        std::string list;
        for (size_t i = from; i < std::min(numbers.size(), from + 200); ++i) list += (i > from ? "," : "") + numbers[i];
        run(Format("delete from %s where kern_id in (%s)", {table, list}));
    }
}

// Fills idList with the objects of the class, named by its expression name, that meet the
// condition. The list is created and kept by the caller.
void FetchIdsByCondition(const std::string& className, const std::string& where, const std::string& order,
                         TKernObjectList* idList) {
    TKernSystem* system = TKernSystem::DefaultSystem();
    TKernClass* extent = system->GetClassByExpressionName(className);
    system->FetchObjects(idList, extent->GetObjectMapper(), where, order);
}

// --------------------------------------------- objects and users by condition

namespace {

// The value is put in capitals because the callers compare it with upper(column); that makes the
// search independent of case.
std::string UpperSqlLiteral(const std::string& value) { return text::UpperCase("'" + EscapeSqlQuotes(value) + "'"); }

std::vector<TKernObject*> FetchByCondition(TKernClassRTInfo* info, const std::string& where) {
    TKernSystem* system = TKernSystem::DefaultSystem();
    // The list serves only the fetch and is freed at the end. The pointers are copied out before
    // that, and the caller must not delete the objects.
    std::unique_ptr<TKernObjectList> list(TKernObjectList::CreateTypedList(system, info->GetObjectClass()));
    system->FetchObjectsBySQLCondition(list.get(), info, where, "");
    std::vector<TKernObject*> found;
    for (int i = 0; i < list->Count(); ++i) found.push_back(list->GetKernObject(i));
    return found;
}

TKernClassRTInfo* InfoOf(TClass cls) {
    return TKernSystem::DefaultSystem()->GetSystemRTInfo()->GetClasses().FindByClass(cls);
}

}  // namespace

// Searches by number without knowing the class, by asking for TBusinessClassesRoot. A text that is
// no integer, and -1, give null without a query.
TKernObject* FindObjectByKernId(const std::string& text) {
    int32_t id = 0;
    if (!TryStrToInt(text::Trim(text), id) || id == -1) return nullptr;
    const std::vector<TKernObject*> found =
        FetchByCondition(InfoOf(TBusinessClassesRoot::StaticClass()), Format("kern_id = %d", {id}));
    return found.empty() ? nullptr : found.front();
}

TKernObject* FindUserByAttribute(TClass cls, const std::string& attribute, const std::string& value) {
    // The attribute becomes part of the statement text and can't be passed as a value, so it must
    // be a plain identifier.
    if (!IsPlainIdentifier(attribute)) throw Exception(Format("FindUserByAttribute: invalid attribute %s", {attribute}));
    const std::vector<TKernObject*> found =
        FetchByCondition(InfoOf(cls), Format("upper(%s)=%s", {attribute, UpperSqlLiteral(value)}));
    // When several users match, the first one fetched is returned, and the fetch asks for no
    // order. Where the match must be unique, FindActiveUserByLogin is the stricter choice.
    return found.empty() ? nullptr : found.front();
}

// Exactly one active user must match. Two logins that differ only in case count as two matches,
// and the message is then the same as for none.
TProjektbearbeiter* FindActiveUserByLogin(const std::string& login) {
    const std::vector<TKernObject*> found = FetchByCondition(
        InfoOf(TProjektbearbeiter::StaticClass()), Format("upper(loginName)=%s AND aktiv=1", {UpperSqlLiteral(login)}));
    if (found.size() != 1) throw Exception("user not found");
    return static_cast<TProjektbearbeiter*>(found.front());
}

// Sets a first password for an active user. Only the hash is stored, and only if the present
// password is blank. An empty password still runs these checks but changes nothing.
void InitializePassword(const std::string& login, const std::string& password) {
    TProjektbearbeiter* user = FindActiveUserByLogin(login);
    if (!text::Trim(user->passwdMember()->GetAsString()).empty())
        throw Exception("initializing password not allowed if existing password not empty.");
    if (!password.empty()) user->passwdMember()->SetAsString(TPasswordHashHelper::HashPassword(password));
}

// --------------------------------------------------------- database version

int64_t GetDbVersionNumber() {
    return VersionStringToInt(MapDbVersionText(TDBVersion::GetInstance()->VersionMember()->GetAsString()));
}

// Translates certain ranges of version numbers: 8000000 to 8099999, 8101000 to 8101004, 8101005
// itself, and all above it. Other texts come back unchanged, also those from 8100000 to 8100999.
// The order of the tests doesn't matter because the ranges don't overlap.
std::string MapDbVersionText(const std::string& text) {
    const int64_t n = VersionStringToInt(text);
    if (n > 7999999 && n < 8100000) return "3.1.9.4";
    if (n > 8100999 && n <= 8101004) return "4.0.6.1";
    if (n == 8101005) return "4.1.0.0";
    if (n > 8101005) return "4.1.0.2";
    return text;
}

// -------------------------------------------------- users a user may record for

void GetUsersForCurrentUser(TProjektbearbeiter* user, TKernIndirectElement* result, TKernSubscriber* subscriber,
                            int32_t requestedEvent) {
    // Subscribed before the rights are asked, so that a change of rights has the list computed
    // again whichever branch is taken.
    if (subscriber) user->EffRightsMember()->DefaultSubscribe(subscriber, RequestResubscribe);
    const auto has = [&](int32_t kind) { return user->HasClassRight(kind, nullptr, "", false, subscriber); };
    TKernSystem* system = user->GetKernSystem();
    // The rights 7 and 8 count only together with the setting and only when a subscriber is given;
    // without one they are ignored. The rights 6 and 17 are enough on their own.
    if (((has(7) || has(8)) && subscriber && GetBoolProperty("ProjektleiterMayModify", subscriber)) || has(6) ||
        has(17)) {
        system->GetEvaluator()->Evaluate("projektbearbeiter->select(aktiv)", system, subscriber,
                                         requestedEvent == RequestResubscribe, result);
        return;
    }
    TKernObjectList* list = TKernObjectList::CreateTypedList(system, TProjektbearbeiter::StaticClass());
    // Without these rights the list holds just the user, so the result is never empty. The list is
    // handed over to result, which owns it from then on.
    list->AddKernObject(user);
    result->SetOwnedValue(list);
}

// ----------------------------------------------------------- container paths

void ContainerToString(TProjektbearbeiter* user, TContainer* container, std::string& text) {
    text = container->GetStringRepresentation(1);
    for (TContainer* current = container;;) {
        TEintrag* parent = current->GetContainerParent();
        if (!parent) break;
        if (parent == user) {
            text = "current_user/" + text;
            break;
        }
        if (!dynamic_cast<TContainer*>(parent))
            throw Exception(Format("Error in ContainerToString: unsupported entry %s, %s",
                                   {parent->GetKernClassRTInfo()->GetExpressionName(), parent->GetStringRepresentation(1)}));
        text = parent->GetStringRepresentation(1) + "/" + text;
        current = static_cast<TContainer*>(parent);
    }
    text = "/" + text;
}

namespace {

// The entry of the list whose display text is the part (any case).
TKernObject* EntryNamed(TKernObjectList* list, const std::string& part) {
    // Compares display texts, as ContainerToString writes them into the path. With equal names the
    // first entry in the list wins.
    const std::string wanted = text::UpperCase(part);
    for (int i = 0; i < list->Count(); ++i)
        if (TKernObject* o = list->GetKernObject(i); o && text::UpperCase(o->GetStringRepresentation(1)) == wanted)
            return o;
    return nullptr;
}

}  // namespace

// Reads a path as ContainerToString writes it, one part at a time, with result as the entry
// reached so far. A part that is not found raises, and so does a path whose last entry is not a
// container.
TContainer* ContainerFromString(TProjektbearbeiter* user, const std::string& path) {
    TKernObject* result = nullptr;
    size_t start = 0;
    while (start <= path.size()) {
        // Without a further slash the part runs to the end of the path. start then becomes larger
        // than the size, which ends the loop.
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        // Empty parts are skipped, so the leading slash as well as doubled or closing ones have no
        // effect. A path of nothing else leaves result null and raises at the end.
        if (part.empty()) continue;
        TKernObject* next = nullptr;
        // Leads to the user from wherever it stands in the path. A path that does not start with
        // it is looked up in the root entries of the user.
        if (part == "current_user") {
            next = user;
        } else if (!result) {
            next = EntryNamed(user->RootEintraegeMember(), part);
        } else if (auto* folder = dynamic_cast<TAbstractOrdner*>(result)) {
            // Only a TOrdner has subfolders. They are searched before the entries, so a subfolder
            // wins over an entry of the same name.
            if (auto* plain = dynamic_cast<TOrdner*>(folder)) next = EntryNamed(plain->SubordnerMember(), part);
            if (!next) next = EntryNamed(folder->EintraegeMember(), part);
        } else if (auto* entry = dynamic_cast<TUserEintrag*>(result)) {
            next = EntryNamed(entry->ContainersMember(), part);
        }
        if (!next) throw Exception(Format(Translate("Ungültiger Container-Pfad %s"), {path}));
        result = next;
    }
    auto* container = dynamic_cast<TContainer*>(result);
    if (!container) throw Exception(Format(Translate("Pfad %s gibt keinen Container an"), {path}));
    return container;
}

// -------------------------------------------------------------- environment

std::string GetAppDataDir() { return os::AppDataDir(); }

std::string GetCommonAppDataDir() { return os::CommonAppDataDir(); }

namespace {

// The locale of the process: language and territory of LC_ALL, LC_MESSAGES
// or LANG ("de_CH.UTF-8" gives "de" and "CH").
std::pair<std::string, std::string> LocaleParts() {
    // The first variable that is set and not empty decides; later ones are not looked at. Encoding
    // and modifier are cut off, and a name without "_" gives an empty territory.
    std::string name;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(variable); v && *v) {
            name = v;
            break;
        }
    name = name.substr(0, name.find_first_of(".@"));
    const size_t bar = name.find('_');
    return {text::LowerCase(name.substr(0, bar)), bar == std::string::npos ? "" : text::UpperCase(name.substr(bar + 1))};
}

}  // namespace

// The configured language wins and is returned as it stands. Otherwise the locale decides: German
// in Germany gives "DD", other German locales and unknown languages give "DE".
std::string GetLanguageCode() {
    const std::string configured = ReadIniString("License", "Language", "");
    if (!configured.empty()) return configured;
    const auto [language, territory] = LocaleParts();
    if (language == "fr") return "FR";
    if (language == "en") return "EN";
    if (language == "it") return "IT";
    return language == "de" && territory == "DE" ? "DD" : "DE";
}

// Goes by the territory alone, so "fr_CH" gives "CH". Territories not listed, and a missing one,
// give "AN".
std::string GetCountryCode() {
    const std::string territory = LocaleParts().second;
    if (territory == "CH" || territory == "AT" || territory == "DE") return territory;
    if (territory == "GB") return "UK";
    return "AN";
}

// Ignores case and answers -1 when the argument is missing. Test for that before adding 1 to get
// the next argument, since -1 + 1 is 0 and would name the first entry.
int32_t FindParamIndex(const std::string& text) {
    const std::vector<std::string>& args = glbProjekt::CommandLine();
    for (size_t i = 0; i < args.size(); ++i)
        if (text::SameText(args[i], text)) return static_cast<int32_t>(i);
    return -1;
}

// An index outside the command line gives an empty text, so the argument after the last one can be
// asked for without a check.
std::string GetParam(int32_t index) {
    const std::vector<std::string>& args = glbProjekt::CommandLine();
    return index >= 0 && index < static_cast<int32_t>(args.size()) ? args[static_cast<size_t>(index)] : "";
}

namespace {

// The operating system and its release ("Linux, 6.1.0-13-amd64").
std::string PlatformText() {
    utsname name{};
    if (uname(&name) != 0) return "Linux";
    return std::string(name.sysname) + ", " + name.release;
}

// Keys of a database section that name a login or hold a password: left
// out of the system information.
bool IsLoginOrPasswordKey(const std::string& key) {
    // The whole key must match, apart from case and outer spaces. Keys that only contain such a
    // word are kept, and NamesSecret then has their value masked.
    for (const char* secret : {"User Name", "User ID", "Password", "PlainPassword", "PWP"})
        if (text::SameText(text::Trim(key), secret)) return true;
    return false;
}

constexpr const char* kMasked = "*****";

// A key whose name says that its value is a secret.
bool NamesSecret(std::string_view key) {
    // Looks for the words anywhere in the name, so "UserPwd" is recognised too. It rather masks a
    // harmless value than shows a secret one.
    const std::string name = text::UpperCase(key);
    for (const char* word : {"PASSWORD", "PASSWORT", "KENNWORT", "PWD", "SECRET", "TOKEN"})
        if (name.find(word) != std::string::npos) return true;
    return false;
}

// The end of a value that starts at `from`: the next ";", except inside a
// value in braces ("}}" stands for "}") or quotes (a doubled quote for the
// quote), which runs to its closing sign (or the end of the text).
size_t ValueEnd(const std::string& text, size_t from) {
    size_t i = from;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // In "{a;b};Server=x" the value starts with a brace, so the first ";" belongs to it and the
    // end is the ";" behind the closing brace.
    if (i < text.size() && (text[i] == '{' || text[i] == '"' || text[i] == '\'')) {
        const char close = text[i] == '{' ? '}' : text[i];
        for (++i; i < text.size(); ++i) {
            if (text[i] != close) continue;
            if (i + 1 < text.size() && text[i + 1] == close) {
                ++i;
                continue;
            }
            ++i;
            break;
        }
    }
    // Starts behind the closing sign. Text between that sign and the next ";" still counts as part
    // of the value and gets masked with it.
    const size_t end = text.find(';', i);
    return end == std::string::npos ? text.size() : end;
}

// The text with the value of every "key=value" part masked whose key names a
// secret. Parts are separated by ";" (connection strings); a value that is
// not masked is read as parts again, so that a connection string given as
// the value of a key ("ConnectionString=Provider=...;Pwd=...") is masked
// too.
std::string MaskSecretValues(const std::string& text) {
    std::string result;
    size_t i = 0;
    while (i < text.size()) {
        // Copies up to and including the next sign. "ConnectionString=Provider=X;Pwd=abc;Server=s"
        // comes out as "ConnectionString=Provider=X;Pwd=*****;Server=s".
        const size_t sign = text.find_first_of("=;", i);
        if (sign == std::string::npos) {
            result.append(text, i, std::string::npos);
            break;
        }
        result.append(text, i, sign + 1 - i);
        if (text[sign] == ';' || !NamesSecret(std::string_view(text).substr(i, sign - i))) {
            i = sign + 1;
            continue;
        }
        result += kMasked;
        // Goes on at the ";" itself, which the next round copies, so the separator is kept. The
        // text behind it is read as a new key.
        i = ValueEnd(text, sign + 1);
    }
    return result;
}

// The command line with the arguments of "/setpassword" (login and
// password) and every secret value of an argument masked.
std::string MaskedCommandLine(const std::vector<std::string>& args) {
    std::string line;
    // Counts the arguments still to be hidden. They are masked without being looked at, so a login
    // or password that looks like a switch is hidden as well.
    int masked = 0;
    for (const std::string& a : args) {
        if (masked > 0) {
            line += std::string(" ") + kMasked;
            --masked;
            continue;
        }
        line += " " + MaskSecretValues(a);
        if (text::SameText(a, "/setpassword")) masked = 2;
    }
    return line;
}

}  // namespace

// Gathers version, platform, command line, database section and loaded objects in the form of an
// ini file. An empty dbSection means the configured one. The former content of text is replaced,
// and each line ends with a carriage return and line feed.
void GetSystemInfoText(const std::string& dbSection, std::string& text) {
    const std::string section = dbSection.empty() ? glbProjekt::ConfigSection() : dbSection;
    std::vector<std::string> lines;
    lines.push_back("[General]");
    lines.push_back("Program Version=" + GetFileVersionString());
    lines.push_back("System Platform=" + PlatformText());
    lines.push_back("Command Line=" + GetProgramFileName() + MaskedCommandLine(glbProjekt::CommandLine()));
    lines.push_back("");
    lines.push_back("[Database]");
    lines.push_back("DbSection=" + section);
    std::vector<std::string> keys;
    ReadIniSection(section, keys);
    for (const std::string& line : keys)
        if (!IsLoginOrPasswordKey(line.substr(0, line.find('=')))) lines.push_back(MaskSecretValues(line));
    lines.push_back("");
    std::vector<std::string> notif;
    ReadIniSection("Notif", notif);
    if (!notif.empty()) {
        lines.push_back("[Notif]");
        for (const std::string& line : notif) lines.push_back(MaskSecretValues(line));
        lines.push_back("");
    }
    lines.push_back("[LoadedObjects]");
    ListLoadedObjects(lines);
    text.clear();
    for (const std::string& line : lines) text += line + "\r\n";
}

void ListLoadedObjects(std::vector<std::string>& lines) {
    // Only looks for an object space. Without one the section stays empty, so the information can
    // also be asked for early in the start.
    TKernSystem* system = TKernSystem::FindDefaultSystem();
    if (!system) return;
    // Sorted by class name without regard to case, which is also the order of the lines.
    std::map<std::string, int32_t, bool (*)(const std::string&, const std::string&)> counts(
        [](const std::string& a, const std::string& b) { return text::CompareText(a, b) < 0; });
    for (TKernObject* o : system->GetLoadedObjects()) ++counts[o->GetKernClassRTInfo()->GetExpressionName()];
    for (const auto& [name, count] : counts) lines.push_back(Format("%4d  %s", {count, name}));
}

// Removes the first entry with this key, ignoring case, and leaves later ones. An entry without
// "=" is compared as a whole.
void RemoveListKey(std::vector<std::string>& list, const std::string& name) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (text::SameText(it->substr(0, it->find('=')), name)) {
            list.erase(it);
            // The iterator is no longer valid after erase, so the loop must not go on.
            return;
        }
}

}  // namespace kalmor
