#pragma once
// Process-wide state in one visible form. Every registry, switch, hook,
// counter and cache that exists once per process is a ProcessValue declared
// at namespace scope, so that one search for "ProcessValue<" lists all of it:
//
//   constinit ProcessValue<TSettings> settings{"layer.Settings"};
//
// The name, unique in the program, is the name of its reset.
// The value is made on first use, from any thread (its default constructor,
// or the make routine), and ResetProcessState puts it back to its start (the
// reset routine, by default a freshly made value); values marked
// kKeptOnReset are facts of the program (registrations of its classes) and
// keep what they hold. A value is never destroyed, so it outlives every static
// destructor that may still reach it. The constructor is constexpr: a value is
// ready before any static initialiser of another unit uses it.
#include <atomic>
#include <mutex>
#include <type_traits>

#include "base/ProcessState.h"

namespace kalmor {

enum TProcessValueKept { kKeptOnReset };

template <class T>
class ProcessValue {
public:
    using Make = T (*)();
    using Reset = void (*)(T&);

    constexpr explicit ProcessValue(const char* name) : name_(name) {
        static_assert(std::is_move_assignable_v<T>, "a value that cannot be assigned needs a reset routine");
    }
    constexpr ProcessValue(const char* name, Reset reset) : name_(name), reset_(reset) {}
    constexpr ProcessValue(const char* name, Make make) : name_(name), make_(make) {
        static_assert(std::is_move_assignable_v<T>, "a value that cannot be assigned needs a reset routine");
    }
    constexpr ProcessValue(const char* name, Make make, Reset reset) : name_(name), make_(make), reset_(reset) {}
    constexpr ProcessValue(const char* name, TProcessValueKept) : name_(name), kept_(true) {}
    constexpr ProcessValue(const char* name, Make make, TProcessValueKept) : name_(name), make_(make), kept_(true) {}
    ProcessValue(const ProcessValue&) = delete;
    ProcessValue& operator=(const ProcessValue&) = delete;

    T& Get() {
        T* value = value_.load(std::memory_order_acquire);
        return value ? *value : Create();
    }
    T& operator*() { return Get(); }
    T* operator->() { return &Get(); }
    const char* Name() const { return name_; }

private:
    T Fresh() const { return make_ ? make_() : T(); }

    T& Create() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (T* value = value_.load(std::memory_order_relaxed)) return *value;
        T* value = make_ ? new T(make_()) : new T();
        value_.store(value, std::memory_order_release);
        if (!kept_) {
            RegisterProcessReset(name_, [this] {
                T& v = *value_.load(std::memory_order_acquire);
                if (reset_) reset_(v);
                else if constexpr (std::is_move_assignable_v<T>) v = Fresh();
            });
        }
        return *value;
    }

    const char* name_;
    Make make_ = nullptr;
    Reset reset_ = nullptr;
    bool kept_ = false;
    std::mutex mutex_;
    std::atomic<T*> value_{nullptr};
};

}  // namespace kalmor
