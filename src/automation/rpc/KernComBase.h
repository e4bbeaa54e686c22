#pragma once
// The dispatch base layer of the automation interface: a reference-counted
// object that answers late-bound calls (names to dispatch ids, invoke by
// dispatch id) from the type information of the interface it currently
// serves, its error information, and the adapter that wraps exactly one
// object of the object space and registers itself as that object's adapter.
//
// TKernAutoInterfacedObject: the current dispatch interface is the one the
// object was created for, and changes with every successful QueryInterface
// for an interface that the type library describes (IUnknown, IDispatch and
// IKernAdapter never change it). GetIDsOfNames resolves the member name and
// its parameter names against the current interface and its parents; the
// framework's marker name (kComMarkerName, any case) answers 9999. Invoke
// converts the arguments to the declared parameter types and calls the
// member inside one guard: any exception becomes E_UNEXPECTED (or the code
// of an EOleSysError whose code is negative) with an error-information object
// for the calling thread that carries the current interface id and the
// exception's message; the result is cleared before the work starts.
//
// TKernComAdapter: EnsuredAdaptee raises "KernComAdapter: No or invalid
// adaptee." when the adapter has no object, and also when its object is no
// longer registered with it (the registry was freed before the object was:
// the pointer is never followed then). An adapter that owns its object frees
// it when the adapter goes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "automation/rpc/KalmorTLB.h"
#include "automation/rpc/OleVariant.h"
#include "base/Exception.h"
#include "kern/KernAdapter.h"
#include "kerncore/KernExceptions.h"
#include "kerncore/KernInterfaced.h"

namespace kalmor {

using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
inline constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000Bu);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);

inline constexpr uint16_t DISPATCH_METHOD = 1;
inline constexpr uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr uint16_t DISPATCH_PROPERTYPUT = 4;
inline constexpr uint16_t DISPATCH_PROPERTYPUTREF = 8;

// The dispatch id of the framework's marker method.
inline constexpr int32_t kComMarkerDispId = 9999;
inline constexpr const char* kComMarkerName = "KernComMarker";

inline const InterfaceId IID_ISupportErrorInfo = "{DF0B3D60-548F-101B-8E65-08002B2BD119}";

// The error class of the adapter layer.
class EKernCom : public EKern {
public:
    using EKern::EKern;
};

// A failure that carries its own error code.
class EOleSysError : public Exception {
public:
    EOleSysError(const std::string& message, HRESULT code) : Exception(message), code_(code) {}
    HRESULT ErrorCode() const { return code_; }

private:
    HRESULT code_;
};

struct TErrorInfo {
    InterfaceId Guid;
    std::string Source;
    std::string Description;
    std::string HelpFile;
    int32_t HelpContext = 0;
};
// The error information of the calling thread: set by a failed member,
// taken (and cleared) by the caller that reads it.
void SetErrorInfo(std::optional<TErrorInfo> info);
std::optional<TErrorInfo> TakeErrorInfo();

// Arguments of a call: positional in the order of the library, then named
// ones (parameter name, value).
struct TDispParams {
    std::vector<OleVariant> Args;
    std::vector<std::pair<std::string, OleVariant>> Named;
    // After a call: the values of the by-reference (out) parameters the
    // caller passed, by parameter name.
    std::vector<std::pair<std::string, OleVariant>> ByRef = {};
};

// IDispatch.
class IKernDispatch : public virtual IInterface {
public:
    virtual int32_t GetTypeInfoCount() = 0;
    virtual HRESULT GetTypeInfo(uint32_t index, const TTypeInfo*& typeInfo) = 0;
    // names[0] is the member, the rest its parameters (their positions).
    virtual HRESULT GetIDsOfNames(const std::vector<std::string>& names, std::vector<int32_t>& dispIds) = 0;
    // argError: the position of the argument that failed to convert.
    virtual HRESULT Invoke(int32_t dispId, uint16_t flags, TDispParams& params, OleVariant* result,
                           uint32_t* argError) = 0;
};

class ISupportErrorInfo : public virtual IInterface {
public:
    virtual HRESULT InterfaceSupportsErrorInfo(const InterfaceId& iid) = 0;
};

class TKernAutoInterfacedObject : public TKernRefCountedObject, public IKernDispatch, public ISupportErrorInfo {
    KERN_CLASS(TKernAutoInterfacedObject, TKernRefCountedObject)
public:
    // Without a library there is no current type info.
    TKernAutoInterfacedObject(const TTypeLib* typeLib, const InterfaceId& iid);

    IInterface* QueryInterface(const InterfaceId& iid) override;
    int32_t AddRef() override { return TKernRefCountedObject::AddRef(); }
    int32_t Release() override { return TKernRefCountedObject::Release(); }

    int32_t GetTypeInfoCount() override { return 1; }
    HRESULT GetTypeInfo(uint32_t index, const TTypeInfo*& typeInfo) override;
    HRESULT GetIDsOfNames(const std::vector<std::string>& names, std::vector<int32_t>& dispIds) override;
    HRESULT Invoke(int32_t dispId, uint16_t flags, TDispParams& params, OleVariant* result,
                   uint32_t* argError) override;
    HRESULT InterfaceSupportsErrorInfo(const InterfaceId& iid) override;

    const TTypeInfo* CurrentTypeInfo() const { return typeInfo_; }
    const InterfaceId& CurrentInterfaceId() const { return interfaceId_; }
    const TTypeLib* TypeLibrary() const { return typeLib_; }

    // Turns the exception being handled into the result of a member.
    HRESULT SafeCallException();

protected:
    // Whether the class implements the (dispatch) interface.
    virtual bool ImplementsInterface(const InterfaceId& iid) const;
    // Runs the member with the converted arguments (parameter order, missing
    // optional ones empty); false when the class has no body for it.
    virtual bool CallMember(const TTypeInfo& owner, const TTypeMember& member, std::vector<OleVariant>& args,
                            OleVariant& result);

private:
    void MakeCurrent(const InterfaceId& iid);

    const TTypeInfo* typeInfo_ = nullptr;
    InterfaceId interfaceId_;
    const TTypeLib* typeLib_ = nullptr;
};

class TKernComAdapter : public TKernAutoInterfacedObject, public IKernAdapter {
    KERN_CLASS(TKernComAdapter, TKernAutoInterfacedObject)
public:
    TKernComAdapter(TKernAdaptableObject* adaptee, const InterfaceId& iid, const TTypeLib* typeLib);
    ~TKernComAdapter() override;

    IInterface* QueryInterface(const InterfaceId& iid) override;
    int32_t AddRef() override { return TKernAutoInterfacedObject::AddRef(); }
    int32_t Release() override;

    TKernAdaptableObject* Adaptee() const { return adaptee_; }
    bool OwnsAdaptee() const { return ownsAdaptee_; }
    void SetAdaptee(TKernAdaptableObject* adaptee) override;
    void SetOwnsAdaptee(bool owns) { ownsAdaptee_ = owns; }
    TKernAdaptableObject* EnsuredAdaptee() const;

private:
    TKernAdaptableObject* adaptee_ = nullptr;
    bool ownsAdaptee_ = false;
};

// The program's adapter base: adds the interface that represents the adaptee
// best.
class TxonComAdapter : public TKernComAdapter {
    KERN_CLASS(TxonComAdapter, TKernComAdapter)
public:
    using TKernComAdapter::TKernComAdapter;
    virtual InterfacePtr<IInterface> GetDefaultInterface() = 0;
};

// The adapter behind an interface of the automation layer; nullptr for
// anything else.
TKernComAdapter* ComAdapterOf(IInterface* intf);

}  // namespace kalmor
