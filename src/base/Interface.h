#pragma once
// The root of the system's reference-counted interfaces and a smart pointer
// that holds one counted reference.
#include <cstdint>
#include <string>
#include <utility>

namespace kalmor {

// Interface identity: a GUID text such as "{7AEE60E8-FBDD-11D2-81D4-0060081DF6C8}".
using InterfaceId = std::string;
// Identity of the interface root itself.
inline const InterfaceId IID_IInterface = "{00000000-0000-0000-C000-000000000046}";

class IInterface {
public:
    virtual ~IInterface() = default;
    // Answers the interface with the given id, or nullptr (no-interface result).
    // The answer carries no extra reference; wrap it in an InterfacePtr.
    virtual IInterface* QueryInterface(const InterfaceId& iid) = 0;
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
};

template <class T>
class InterfacePtr {
public:
    InterfacePtr() = default;
    InterfacePtr(std::nullptr_t) {}
    explicit InterfacePtr(T* p) : p_(p) { if (p_) p_->AddRef(); }
    InterfacePtr(const InterfacePtr& o) : p_(o.p_) { if (p_) p_->AddRef(); }
    InterfacePtr(InterfacePtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
    InterfacePtr(const InterfacePtr<U>& o) : p_(o.get()) { if (p_) p_->AddRef(); }
    ~InterfacePtr() { if (p_) p_->Release(); }

    InterfacePtr& operator=(InterfacePtr o) noexcept { std::swap(p_, o.p_); return *this; }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset() { InterfacePtr().swap(*this); }
    void swap(InterfacePtr& o) noexcept { std::swap(p_, o.p_); }
    bool operator==(const InterfacePtr& o) const { return p_ == o.p_; }

private:
    T* p_ = nullptr;
};

}  // namespace kalmor
