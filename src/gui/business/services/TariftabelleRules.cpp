/*
 * Turns what the rate table form shows and receives into plain values: the rate kind, the lists of
 * activities, currencies and levels, the stored rate and the export title. The list functions go
 * through Evaluated, which runs an expression on a system or currency and, given a subscriber,
 * registers it for changes, so a caller can run them again when something moves. StoreRateText is
 * the one function here that writes to a table. The others read and keep no state between calls.
 */
#include "gui/business/services/TariftabelleRules.h"

#include <algorithm>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "foundation/TranslationManager.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"
#include "platform/LocaleCompare.h"
#include "platform/LocaleText.h"

namespace kalmor {

namespace {

// Runs the expression and keeps those objects of the result list that are a T, in list order. A
// null element, or a result that is no object list, gives an empty vector, so callers need no
// check of their own.
template <class T>
std::vector<T*> Evaluated(TKernElement* on, const std::string& expression, TKernSubscriber* subscriber,
                          bool resubscribe) {
    std::vector<T*> objects;
    if (!on) return objects;
    TKernIndirectElement result;
    on->EvaluateAndSubscribeToExpression(expression, subscriber, &result, resubscribe);
    auto* list = dynamic_cast<TKernObjectList*>(result.GetValue());
    if (!list) return objects;
    for (int i = 0; i < list->Count(); ++i)
        if (auto* object = dynamic_cast<T*>(list->GetKernObject(i))) objects.push_back(object);
    return objects;
}

}  // namespace

// Walks from the highest kind down, so with 1 and 3 both pressed the answer is 3. Index 0 isn't
// read: 0 is also the answer when nothing is pressed.
int RateKindOfButtons(const std::array<bool, 4>& pressed) {
    for (int kind = 3; kind >= 1; --kind)
        if (pressed[kind]) return kind;
    return 0;
}

const char* RateKindName(int kind) {
    switch (kind) {
    case 1: return "Kostensätze";
    case 2: return "Bearbeitersätze";
    case 3: return "Tagespauschalen";
    default: return "extern";
    }
}

std::vector<TActivityItem> ActivityItems(TWaehrung* currency, TKernSubscriber* subscriber, bool resubscribe) {
    std::vector<TActivityItem> items;
    const std::vector<TTaetigkeit*> activities =
        Evaluated<TTaetigkeit>(currency, "tarife.taetigkeit->orderby(code)", subscriber, resubscribe);
    // With no activities the single item carries a null activity, just as the first item of the
    // longer list does; the two cases differ in their text.
    if (activities.empty()) {
        items.push_back({Translate("alle Tätigkeiten"), nullptr});
        return items;
    }
    items.push_back({Translate("andere Tätigkeiten"), nullptr});
    for (TTaetigkeit* activity : activities) items.push_back({activity->TextMember()->GetAsString(), activity});
    return items;
}

// A currency is the lead one when its lead link points at itself. If both or neither do, the
// designation decides.
bool CurrencyBefore(TWaehrung* a, TWaehrung* b) {
    const bool aLead = a->LeitwaehrungObject() == a;
    const bool bLead = b->LeitwaehrungObject() == b;
    if (aLead != bLead) return aLead;
    return LocaleCompareStr(a->BezeichnungMember()->GetAsString(), b->BezeichnungMember()->GetAsString()) < 0;
}

std::vector<TWaehrung*> OfferedCurrencies(TKernSystem* system, TKernSubscriber* subscriber, bool resubscribe) {
    std::vector<TWaehrung*> currencies =
        Evaluated<TWaehrung>(system, "waehrung->select(aktiv)", subscriber, resubscribe);
    // The order depends on designation and lead link, which the expression doesn't mention, so the
    // subscriber has to watch both members itself.
    if (subscriber)
        for (TWaehrung* currency : currencies) {
            currency->BezeichnungMember()->DefaultSubscribe(subscriber, RequestResubscribe);
            currency->LeitwaehrungMember()->DefaultSubscribe(subscriber, RequestResubscribe);
        }
    std::stable_sort(currencies.begin(), currencies.end(), CurrencyBefore);
    return currencies;
}

TRateInput StoreRateText(TTariftabelle* table, TTarifstufe* step, TBearbeiterStufe* level, int kind,
                         const std::string& text, const TFormatSettings& settings) {
    if (!table || !step || !level) return TRateInput::Ignored;
    const std::string trimmed = text::Trim(text);
    if (trimmed.empty()) {
        table->SetAnsatzToNull(step, level, kind);
        return TRateInput::Cleared;
    }
    Currency value;
    bool read = TryStrToCurr(trimmed, value, settings);
    // Second try for a comma typed under a decimal point: with "." and "'" as separators, "12,5"
    // fails at first and then reads as 12.5. Where the comma groups thousands this is skipped, as
    // it would change the meaning of the text.
    if (!read && settings.DecimalSeparator != "," && settings.ThousandSeparator != ",") {
        TFormatSettings comma = settings;
        comma.DecimalSeparator = ",";
        read = TryStrToCurr(trimmed, value, comma);
    }
    if (!read) return TRateInput::Ignored;
    table->SetAnsatz(step, level, kind, value);
    return TRateInput::Stored;
}

std::string TariffExportTitle(TTariftabelle* table, int kind) {
    std::string title = Translate("Tariftabelle") + " " + Translate(RateKindName(kind));
    if (!table) return title;
    if (TTaetigkeit* activity = table->TaetigkeitObject())
        title += ", " + Translate("Tätigkeit") + " " + activity->TextMember()->GetAsString();
    if (TWaehrung* currency = table->WaehrungObject()) title += " (" + currency->GetStringRepresentation(1) + ")";
    return title;
}

// A null system yields an empty list through Evaluated. Filter and order both lie in the
// expression; nothing is sorted here.
std::vector<TBearbeiterStufe*> GridEmployeeLevels(TKernSystem* system, TKernSubscriber* subscriber, bool resubscribe) {
    return Evaluated<TBearbeiterStufe>(system, "bearbeiterstufe->select(aktiv)->orderby(idx)", subscriber,
                                       resubscribe);
}

std::vector<TTarifstufe*> GridRateLevels(TKernSystem* system, TKernSubscriber* subscriber, bool resubscribe) {
    return Evaluated<TTarifstufe>(system, "tarifstufe->select(aktiv)->orderby(idx)", subscriber, resubscribe);
}

}  // namespace kalmor
