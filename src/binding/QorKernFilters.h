#pragma once
// The date filter of lists of dated entries: a list filter (TKernFilter) that
// keeps the elements of one day or of a date range, and additionally those
// for which an expression holds.
//
// - AlwaysPass: one element (not owned) that passes whatever the rest says;
//   the generic list view sets it to the row it just created at the end.
// - SingleDay: null no date restriction, true one day (DateFrom), false a
//   range from DateFrom to DateTo. DateTo includes its whole day: an entry
//   with a time on that day stays in. A missing bound hides every dated
//   element.
// - Only business objects with a date-time member "datum" are dated; all
//   others pass the date part (a null datum lies in no range).
// - Condition: an expression evaluated on the element; the element stays
//   only when it yields a true Boolean (no result or another value hides it).
//
// The filter subscribes a list stage to its four settings (a change makes
// the stage subscribe again), to the element's "datum" while a date
// restriction is set and to the condition's evaluation.
//
// TFilterManager keeps one filter per container for the program run, so that
// a list shown again for the same container keeps its date selection.
// Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "binding/KernListHandles.h"

namespace kalmor {

class TBABoolean;
class TBADateTime;
class TBAString;

class TqorKernFilter : public TKernFilter {
    KERN_CLASS(TqorKernFilter, TKernFilter)
public:
    TqorKernFilter();
    ~TqorKernFilter() override;

    void Subscribe(TKernElement* element, TKernSubscriber* subscriber) override;
    bool Filter(TKernDirectElement* element) override;

    TKernElement* GetAlwaysPass() const { return alwaysPass_; }
    void SetAlwaysPass(TKernElement* element) { alwaysPass_ = element; }
    TBABoolean* SingleDay() const { return singleDay_.get(); }
    TBADateTime* DateFrom() const { return dateFrom_.get(); }
    TBADateTime* DateTo() const { return dateTo_.get(); }
    TBAString* Condition() const { return condition_.get(); }

    // Whether the filter restricts by date bounds or by a condition.
    bool Restricts() const;

private:
    bool DatePart(TKernDirectElement* element) const;
    bool ConditionPart(TKernDirectElement* element) const;

    TKernElement* alwaysPass_ = nullptr;
    std::unique_ptr<TBABoolean> singleDay_;
    std::unique_ptr<TBADateTime> dateFrom_;
    std::unique_ptr<TBADateTime> dateTo_;
    std::unique_ptr<TBAString> condition_;
};

class TFilterManager {
public:
    TFilterManager();
    ~TFilterManager();
    TFilterManager(const TFilterManager&) = delete;
    TFilterManager& operator=(const TFilterManager&) = delete;
    TFilterManager(TFilterManager&&) noexcept;
    TFilterManager& operator=(TFilterManager&&) noexcept;

    // The filter kept under the key (the identity of the container), made
    // on first use; its AlwaysPass is reset on every call.
    TqorKernFilter* GetFilter(std::intptr_t key);
    // Frees a filter the manager holds unless it still restricts (bounds or
    // a condition); a filter it does not hold is ignored.
    void ReleaseFilter(TqorKernFilter* filter);
    int Count() const { return static_cast<int>(entries_.size()); }

private:
    struct TEntry {
        std::intptr_t Key;
        std::unique_ptr<TqorKernFilter> Filter;
    };
    std::vector<TEntry> entries_;
};

// The one manager of the process.
TFilterManager& FilterManager();

}  // namespace kalmor
