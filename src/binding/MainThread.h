#pragma once
// The binding framework's state belongs to the program's main thread (the
// thread that started the process). MainThreadValue is a ProcessValue whose
// every access checks that it runs there: a widget, a report worker or a
// server thread that touches the display queue, a comparer in use or the
// list of system handles from another thread fails loudly with
// EKernInternal "<name>: used outside the main thread" instead of racing.
#include <utility>

#include "base/ProcessValue.h"

namespace kalmor {

bool IsMainThread();
// Raises EKernInternal "<name>: used outside the main thread" on any other.
void CheckMainThread(const char* name);

template <class T>
class MainThreadValue {
public:
    template <class... Args>
    constexpr explicit MainThreadValue(const char* name, Args&&... args)
        : name_(name), value_(name, std::forward<Args>(args)...) {}
    MainThreadValue(const MainThreadValue&) = delete;
    MainThreadValue& operator=(const MainThreadValue&) = delete;

    T& Get() {
        CheckMainThread(name_);
        return value_.Get();
    }
    T& operator*() { return Get(); }
    T* operator->() { return &Get(); }

private:
    const char* name_;
    ProcessValue<T> value_;
};

}  // namespace kalmor
