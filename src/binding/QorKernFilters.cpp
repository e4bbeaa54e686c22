/*
 * Decides for a list which elements stay, by a date test on the member "datum" and by an
 * expression, and tells the list stage what that answer rests on. Filter joins the two tests,
 * while Subscribe registers the stage with the same settings, datum and expression that the tests
 * read, so the two must change together. The manager owns the filters and hands out plain pointers
 * to them, found by key.
 */
#include "binding/QorKernFilters.h"

#include <algorithm>

#include "base/ProcessValue.h"
#include "kern/KernAttributes.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"
#include "kern/KernValueSet.h"
#include "platform/DateTime.h"

namespace kalmor {

namespace {

// constinit demands constant initialization, so the variable is ready before any dynamic
// initializer of the program runs.
constinit ProcessValue<TFilterManager> filterManager{"binding.FilterManager"};

// The date-time member "datum" of a business object, else nullptr.
TBADateTime* DatumOf(TKernElement* element) {
    auto* object = dynamic_cast<TKernObject*>(element);
    if (object == nullptr) return nullptr;
    return dynamic_cast<TBADateTime*>(object->FindMemberByName("datum"));
}

template <class T>
std::unique_ptr<T> NullAttribute() {
    std::unique_ptr<T> attribute(TKernAttribute::CreateFreeStanding<T>(nullptr));
    attribute->SetToNull();
    return attribute;
}

}  // namespace

// The three date settings start as null, which means "not set"; the condition is read as text
// instead, where empty means that there is none.
TqorKernFilter::TqorKernFilter()
    : singleDay_(NullAttribute<TBABoolean>()),
      dateFrom_(NullAttribute<TBADateTime>()),
      dateTo_(NullAttribute<TBADateTime>()),
      condition_(TKernAttribute::CreateFreeStanding<TBAString>(nullptr)) {}

TqorKernFilter::~TqorKernFilter() = default;

// SingleDay does not count here: a filter with only that set is freed by ReleaseFilter.
bool TqorKernFilter::Restricts() const {
    return !dateFrom_->IsNull() || !dateTo_->IsNull() || !condition_->GetAsString().empty();
}

void TqorKernFilter::Subscribe(TKernElement* element, TKernSubscriber* subscriber) {
    if (subscriber == nullptr) return;
    // A change of a setting changes what an element's answer rests on.
    singleDay_->DefaultSubscribe(subscriber, RequestResubscribe);
    dateFrom_->DefaultSubscribe(subscriber, RequestResubscribe);
    dateTo_->DefaultSubscribe(subscriber, RequestResubscribe);
    condition_->DefaultSubscribe(subscriber, RequestResubscribe);
    // Without an element the answer rests on the settings alone.
    if (element == nullptr) return;
    const std::string condition = condition_->GetAsString();
    if (!condition.empty()) {
        try {
            TKernIndirectElement result;
            element->EvaluateAndSubscribeToExpression(condition, subscriber, &result, false);
        } catch (const std::exception&) {
            // A condition that does not evaluate hides the element (Filter).
        }
    }
    if (!singleDay_->IsNull()) {
        // A new datum changes only the answer, not what it rests on, so evaluating again is
        // enough; the settings above ask for a new subscription.
        if (TBADateTime* datum = DatumOf(element)) datum->DefaultSubscribe(subscriber, RequestReevaluate);
    }
}

bool TqorKernFilter::DatePart(TKernDirectElement* element) const {
    if (singleDay_->IsNull()) return true;
    TBADateTime* datum = DatumOf(element);
    if (datum == nullptr) return true;
    // Reached only while a date restriction is set, so an element without a date drops out.
    if (datum->IsNull()) return false;
    const TDateTime day = datum->GetAsDateTime();
    if (singleDay_->GetAsBoolean()) {
        return !dateFrom_->IsNull() && day == dateFrom_->GetAsDateTime();
    }
    if (dateFrom_->IsNull() || dateTo_->IsNull()) return false;
    // The bound is a day: every time of that day lies within it.
    return dateFrom_->GetAsDateTime() <= day && DateOf(day) <= DateOf(dateTo_->GetAsDateTime());
}

bool TqorKernFilter::ConditionPart(TKernDirectElement* element) const {
    const std::string condition = condition_->GetAsString();
    if (condition.empty()) return true;
    try {
        TKernIndirectElement result;
        element->EvaluateExpression(condition, &result);
        // A result that is missing or of another type gives nullptr in the cast and so hides the
        // element.
        auto* boolean = dynamic_cast<TBABoolean*>(result.GetValue());
        return boolean != nullptr && !boolean->IsNull() && boolean->GetAsBoolean();
    } catch (const std::exception&) {
        return false;
    }
}

bool TqorKernFilter::Filter(TKernDirectElement* element) {
    // The null test matters: alwaysPass_ is null when unset and would otherwise match a null
    // element.
    if (element != nullptr && static_cast<TKernElement*>(element) == alwaysPass_) return true;
    if (element == nullptr) return false;
    return DatePart(element) && ConditionPart(element);
}

// ------------------------------------------------------------------ manager

TFilterManager::TFilterManager() = default;
TFilterManager::~TFilterManager() = default;
TFilterManager::TFilterManager(TFilterManager&&) noexcept = default;
TFilterManager& TFilterManager::operator=(TFilterManager&&) noexcept = default;

// Searches in order of creation. The entries own their filters through pointers, so a filter
// handed out keeps its address when the vector grows.
TqorKernFilter* TFilterManager::GetFilter(std::intptr_t key) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [key](const TEntry& e) { return e.Key == key; });
    if (it == entries_.end()) {
        entries_.push_back({key, std::make_unique<TqorKernFilter>()});
        it = entries_.end() - 1;
    }
    it->Filter->SetAlwaysPass(nullptr);
    return it->Filter.get();
}

// After the erase the caller's pointer is dead; a filter that still restricts stays and is found
// again by GetFilter with its settings.
void TFilterManager::ReleaseFilter(TqorKernFilter* filter) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [filter](const TEntry& e) { return e.Filter.get() == filter; });
    if (it == entries_.end() || it->Filter->Restricts()) return;
    entries_.erase(it);
}

TFilterManager& FilterManager() { return *filterManager; }

}  // namespace kalmor
