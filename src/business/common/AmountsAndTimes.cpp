/*
 * Turns minute counts into text and back, rounds and sums currency amounts, and finds the date
 * range before a given date. Durations are split and joined at the separators of FormatSettings,
 * and settings asked by name supply the mode and rounding unit where the caller leaves them open.
 * The amount functions can tie a subscriber to the values they read, so that a result derived from
 * them is worked out again after a change. SumCurrencyListExp only finds the list and leaves the
 * adding to SumCurrencyList.
 */
#include "business/common/AmountsAndTimes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "foundation/CurrencyMath.h"
#include "foundation/xonUtils.h"
#include "kern/KernAttributes.h"
#include "kern/KernEvaluator.h"
#include "kern/KernMultiLink.h"
#include "kern/KernRTInfo.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"

namespace kalmor {

// --------------------------------------------------------------- durations

namespace {

// Mode 1 becomes the mode of the display setting; -1 when that is unknown.
int32_t EffectiveMinutesMode(int32_t mode) {
    if (mode != 1) return mode;
    const int32_t setting = GetIntegerProperty("AnzeigeMinuten");
    // A setting of 1 gives mode 3. A setting of 7 gives -1, for which FormatMinutes answers an
    // empty text.
    return setting >= 0 && setting <= 2 ? setting + 2 : -1;
}

std::string TwoDigits(int64_t n) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%2.2lld", static_cast<long long>(n));
    return buffer;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    if (from.empty() || from == to) return text;
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again without end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

double TextToFloat(const std::string& text) { return text.empty() ? 0.0 : StrToFloat(text); }

int32_t MinutesRoundUnit() {
    const int32_t unit = GetIntegerProperty("RundenMinuten");
    // A missing or negative unit becomes 1, so RoundMinutes then rounds to whole minutes.
    return unit > 0 ? unit : 1;
}

}  // namespace

std::string FormatMinutes(int32_t mode, double minutes) {
    const TFormatSettings& fs = FormatSettings();
    switch (EffectiveMinutesMode(mode)) {
        case 2: return FloatToStr(minutes);
        case 3: {
            // The sign is set aside because floor goes downwards: -90 minutes would give -2 hours.
            // 125.5 minutes splits into 2 hours, 5 whole minutes and 50 hundredths.
            const std::string sign = minutes < 0 ? "-" : "";
            const double a = std::fabs(minutes);
            const auto hours = static_cast<int64_t>(std::floor(a / 60));
            const double rest = a - static_cast<double>(hours) * 60;
            const auto whole = static_cast<int64_t>(std::floor(rest));
            // A rest of 5.999 minutes has a fraction that rounds to 100 hundredths. The cap keeps
            // it at 99, so that the text never needs a third digit or a carry into the minutes.
            const auto hundredths = std::min<int64_t>(99, std::llround((rest - static_cast<double>(whole)) * 100));
            std::string text = sign + std::to_string(hours) + fs.TimeSeparator + TwoDigits(whole);
            if (hundredths > 0) text += fs.DecimalSeparator + TwoDigits(hundredths);
            return text;
        }
        case 4: {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.2f", minutes / 60);
            return ReplaceAll(buffer, ".", fs.DecimalSeparator);
        }
        default: return "";
    }
}

int32_t StrToMinutes(const std::string& text, int32_t mode, int32_t displayMode, int32_t roundUnit) {
    const std::string s = text::Trim(text);
    if (s.empty()) return 0;
    if (displayMode < 0) displayMode = GetIntegerProperty("AnzeigeMinuten");
    if (roundUnit == 0) roundUnit = GetIntegerProperty("RundenMinuten");
    // Unlike FormatMinutes, an unknown display setting does not end in an empty answer here: the
    // next line reads the text as plain minutes.
    if (mode == 1) mode = displayMode + 2;
    if (mode < 2 || mode > 4) mode = 2;
    const TFormatSettings& fs = FormatSettings();
    double minutes = 0;
    if (mode == 2) {
        minutes = StrToFloat(s);
    } else if (mode == 4) {
        minutes = StrToFloat(s) * 60;
    } else {
        std::string t = s;
        // The sign is taken off and put back on the total, so that it covers hours and minutes
        // alike: "-1:30" is -90, not -60 + 30.
        const bool negative = t.front() == '-';
        if (negative) t.erase(0, 1);
        // With one separator for both, "8:30" and "8.30" read the same. The first separator ends
        // the hours, and a second one starts the fraction of a minute.
        t = ReplaceAll(t, fs.TimeSeparator, fs.DecimalSeparator);
        const size_t first = t.find(fs.DecimalSeparator);
        if (first == std::string::npos) {
            minutes = TextToFloat(t) * 60;
        } else {
            const double hours = TextToFloat(t.substr(0, first));
            const std::string rest = t.substr(first + fs.DecimalSeparator.size());
            const size_t second = rest.find(fs.DecimalSeparator);
            double mins;
            // A lone part is read as a decimal fraction of 100, so "8:30" gives 510 minutes but
            // "8:5" gives 530, the 5 standing for 50. With a second separator the part is a plain
            // number: "8:05.50" gives 485.5.
            if (second != std::string::npos)
                mins = TextToFloat(rest);  // minutes with a fraction of a minute
            else
                mins = rest.empty() ? 0 : TextToFloat("0" + fs.DecimalSeparator + rest) * 100;
            minutes = hours * 60 + mins;
        }
        if (negative) minutes = -minutes;
    }
    // The minutes, rounded or not, must fit the answer: beyond its range
    // the text gives no integer.
    const auto refuse = [&] { throw EConvertError(Format("'%s' is not a valid integer value", {s})); };
    // The test comes before llround, whose result is unspecified for a value that does not fit.
    // Written as a negated condition, it also refuses NaN, for which every comparison is false.
    if (!(minutes > -2147483649.0 && minutes < 2147483648.0)) refuse();
    auto result = static_cast<int64_t>(std::llround(minutes));
    if (roundUnit > 0) result = RoundToMultiple(roundUnit, static_cast<double>(result));
    // Needed again because rounding can leave the range: 2147483647.6 passes the first test and
    // becomes 2147483648.
    if (result < std::numeric_limits<int32_t>::min() || result > std::numeric_limits<int32_t>::max()) refuse();
    return static_cast<int32_t>(result);
}

int32_t RoundMinutes(bool roundUp, double minutes) {
    const int32_t unit = MinutesRoundUnit();
    // Almost half a unit is added before rounding to the nearest multiple. With a unit of 15, 61
    // becomes 68.499 and goes to 75, while 60 becomes 67.499 and stays at 60; the 0.001 keeps
    // exact multiples in place.
    if (roundUp) minutes += unit * 0.5 - 0.001;
    return static_cast<int32_t>(RoundToMultiple(unit, minutes));
}

TDateTime ClockTextToTime(const std::string& text) {
    const TFormatSettings& fs = FormatSettings();
    const double value = TextToFloat(ReplaceAll(text::Trim(text), fs.TimeSeparator, fs.DecimalSeparator));
    const double hours = std::floor(value);
    // The small addition makes up for binary fractions: 8.29 - 8 is slightly below 0.29, and floor
    // would give 28 minutes instead of 29.
    const double minutes = std::floor((value - hours) * 100 + 1e-7);
    return (hours + minutes / 60) / 24;
}

// ----------------------------------------------------------------- amounts

Currency RoundToCurrency(TWaehrung* currency, TKernSubscriber* subscriber, Currency amount) {
    if (!currency) currency = TWaehrung::GetLeitwaehrung();
    Currency step = Currency::FromScaled(500);
    if (currency) {
        TxonCurrency* member = currency->RoundStepMember();
        // Subscribed before the null test, so that a step entered later also triggers the
        // re-evaluation.
        member->DefaultSubscribe(subscriber, RequestReevaluate);
        if (!member->IsNull() && member->GetAsCurrency().Scaled > 0) step = member->GetAsCurrency();
    }
    return curr::RoundToStep(amount, step, GetBoolProperty("CurrencyRoundToNearest", subscriber));
}

int32_t SumCurrencyList(TKernElement* list, const std::string& memberName, Currency& sum, bool viaLinkObjects,
                        bool subscribe, TKernSubscriber* subscriber) {
    auto* objects = dynamic_cast<TKernObjectList*>(list);
    if (!objects) throw Exception("SumCurrencyList: invalid Listmember.");
    if (subscribe) objects->AddSubscription(subscriber, KernEventSet({EventItemAdded, EventItemRemoved}),
                                            RequestResubscribe);
    // Link objects are used only if the role has a link class. Otherwise multi ends as nullptr and
    // the loop quietly reads the listed objects themselves.
    auto* multi = viaLinkObjects ? dynamic_cast<TKernMultiLink*>(objects) : nullptr;
    if (multi && multi->GetKernMemberRTInfo() && !static_cast<TKernRoleRTInfo*>(multi->GetKernMemberRTInfo())->GetLinkClass())
        multi = nullptr;
    int32_t added = 0;
    const int count = objects->Count();
    for (int i = 0; i < count; ++i) {
        TKernObject* o = multi ? multi->GetLinkObject(i) : objects->GetKernObject(i);
        if (!o) continue;
        TKernMember* m = o->MemberByName(memberName);
        // Values skipped below are subscribed too, since a null or zero amount may change later.
        if (subscribe) m->DefaultSubscribe(subscriber, RequestReevaluate);
        auto* value = dynamic_cast<TBACurrency*>(m);
        if (!value || value->IsNull() || value->GetAsCurrency().Scaled == 0) continue;
        // The sum is added to, not reset, so a caller can total several lists but must set the
        // start value. Members of 10, null, 0 and 5 raise it by 15 and answer 2.
        sum.Scaled += value->GetAsCurrency().Scaled;
        ++added;
    }
    return added;
}

int32_t SumCurrencyListExp(TKernElement* element, const std::string& expression, const std::string& memberName,
                           bool subscribe, TKernSubscriber* subscriber, Currency& sum) {
    TKernIndirectElement result;
    element->GetEvaluator()->Evaluate(expression, element, subscribe ? subscriber : nullptr, true, &result);
    auto* member = dynamic_cast<TKernMember*>(result.GetHeldValue());
    if (!member) throw Exception(Format("SumCurrencyListExp: Invalid Expression '%s'", {expression}));
    return SumCurrencyList(member, memberName, sum, false, subscribe, subscriber);
}


// ------------------------------------------------------------------ periods

bool GetPreviousPeriod(int32_t kind, TDateTime& from, TDateTime& to, TDateTime date) {
    const DateParts d = DecodeDate(date);
    // The first day of the month months before the date's month.
    const auto monthStart = [&](int months) {
        // January 2024 less one month gives month 0, which becomes December 2023. Going to the
        // first of the month avoids days that the earlier month does not have.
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
            // Three months back lands in the previous quarter from any month: February gives
            // November, hence October to December.
            const TDateTime earlier = monthStart(3);
            from = FirstDayOfQuarter(earlier);
            to = LastDayOfQuarter(earlier);
            return true;
        }
        case 3: {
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

}  // namespace kalmor
