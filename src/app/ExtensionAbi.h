#pragma once
// The binary interface between the program and an extension library (a
// shared object in the Extensions folder). This header is all a library
// needs: it depends on nothing of the program, and docs/Extensions.md
// describes it for the makers of extensions.
//
// The objects that cross are C++ classes of pure virtual functions whose
// parameters are plain types only (integers, doubles, zero-terminated UTF-8
// texts, pointers to these interfaces), so that the layout of the virtual
// tables is all the two sides share. Every object is reference-counted:
// whoever receives an object through an out parameter owns one reference.
// Texts passed in are valid for the call only; texts handed back go through
// a KxTextSink (the receiver copies them), so that no memory crosses owners.
#include <cstdint>

namespace kalmor::abi {

// Result codes of every call: 0 success, a negative code a failure.
constexpr int32_t kxOk = 0;
constexpr int32_t kxFail = -1;
constexpr int32_t kxNoInterface = -2;
constexpr int32_t kxUnknownName = -3;

// Interface identities, as GUID texts.
inline constexpr const char* kIidUnknown = "{00000000-0000-0000-C000-000000000046}";
inline constexpr const char* kIidDispatch = "{3B5D7E20-6A41-4C8E-9F12-7D0C5B2E8A14}";
inline constexpr const char* kIidExtension = "{8501F935-3302-49CF-98B2-CE13637E90D5}";
inline constexpr const char* kIidProperties = "{1F541711-AABD-11D5-84C4-0050DAB53A6C}";

class KxUnknown {
public:
    // *out receives the object as the interface iid (one reference), or
    // nullptr with kxNoInterface.
    virtual int32_t QueryInterface(const char* iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~KxUnknown() = default;
};

// Receives a text handed back; the receiver copies it.
class KxTextSink {
public:
    virtual void SetText(const char* text) = 0;

protected:
    ~KxTextSink() = default;
};

class KxDispatch;

// A value passed to or returned by a late-bound call.
enum KxType : int32_t {
    kxEmpty = 0,
    kxNull = 1,
    kxInteger = 3,  // Int (64 bits)
    kxDouble = 5,   // Double
    kxBoolean = 11, // Int: 0 false, anything else true
    kxObject = 13,  // Object (may be nullptr)
    kxText = 256,   // Text (zero-terminated UTF-8)
};

struct KxValue {
    int32_t Type = kxEmpty;
    int64_t Int = 0;
    double Double = 0;
    const char* Text = nullptr;
    KxDispatch* Object = nullptr;
};

// Receives the result of a late-bound call: a value, or the message of the
// failure. Texts are copied and objects take a reference of their own.
class KxResult : public KxTextSink {
public:
    virtual void SetValue(const KxValue& value) = 0;
    // The message the caller raises when the call answers kxFail.
    virtual void SetError(const char* message) = 0;

protected:
    ~KxResult() = default;
};

// Late binding: a method (or a property) called by name.
enum KxInvokeKind : int32_t { kxMethod = 1, kxPropertyGet = 2, kxPropertyPut = 4 };

class KxDispatch : public KxUnknown {
public:
    // Calls the member `name` with argCount arguments (for kxPropertyPut the
    // one argument is the new value). Answers kxOk with the result set (empty
    // when none), kxUnknownName when the object has no such member, kxFail
    // with the message set through result->SetError.
    virtual int32_t Invoke(const char* name, int32_t kind, const KxValue* args, int32_t argCount,
                           KxResult* result) = 0;

protected:
    ~KxDispatch() = default;
};

// The extension object a library creates: ten methods in this order.
class KxExtension : public KxDispatch {
public:
    virtual int32_t PropertyName(int32_t index, KxTextSink* name) = 0;
    virtual int32_t SelectPropertyValue(const char* name, const char* current, KxTextSink* newValue) = 0;
    virtual int32_t MenuCaption(KxTextSink* caption) = 0;
    virtual int32_t Reserved4() = 0;
    virtual int32_t Install() = 0;
    virtual int32_t Reserved6() = 0;
    virtual int32_t PropertyCount(int32_t* count) = 0;
    virtual int32_t Reserved8() = 0;
    // The program's property bag (interface kIidProperties, a KxDispatch).
    virtual int32_t SetProperties(KxDispatch* properties) = 0;
    // The object through which the program talks to the extension (one
    // reference for the caller).
    virtual int32_t AutomationObject(KxDispatch** object) = 0;

protected:
    ~KxExtension() = default;
};

// The exports of a library (extern "C", default visibility).
using KxRegisterCallback = void (*)(void* context, const char* id, const char* kind, const char* name,
                                    const char* moduleFile);
extern "C" {
using KxRegisterExtensionsFn = void (*)(KxRegisterCallback callback, void* context);
using KxInitModuleFn = void (*)();
using KxCreateObjectFn = void (*)(KxUnknown** object, const char* id);
using KxCanUnloadFn = int32_t (*)();
}

}  // namespace kalmor::abi
