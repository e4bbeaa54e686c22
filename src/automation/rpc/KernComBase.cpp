/*
 * Answers late-bound calls from the type library tables and ties an adapter to its object.
 * QueryInterface selects the current interface; GetIDsOfNames and Invoke search its members and
 * those of its parents. Invoke converts the arguments and passes them to CallMember, which derived
 * classes override; an exception from there ends in SafeCallException, which leaves the details in
 * a per-thread slot for TakeErrorInfo. The adapter points to its object while the object's
 * registration holds a reference to the adapter, and SetAdaptee, Release and the destructor keep
 * the two sides in step.
 */
#include "automation/rpc/KernComBase.h"

#include <exception>
#include <utility>

#include "base/Text.h"

namespace kalmor {

namespace {
// Per thread, as the error object of the platform was: not process-wide state.
thread_local std::optional<TErrorInfo> currentErrorInfo;

// The member of the interface (or of its parents) with the dispatch id that
// the flags may call: a property get is also reached as a method call.
const TTypeMember* FindMember(const TTypeLib& lib, const TTypeInfo* type, int32_t dispId, uint16_t flags,
                              const TTypeInfo*& owner, bool& idKnown) {
    idKnown = false;
    for (const TTypeInfo* t = type; t; t = lib.ParentOf(*t)) {
        for (const auto& m : t->Members) {
            if (m.DispId != dispId) continue;
            idKnown = true;
            const auto kind = static_cast<uint16_t>(m.Kind);
            // Getter and setter may share a dispatch id, so a kind that does not fit only
            // continues the search. Flags 3 (method or get) match a getter (3 & 2 = 2) but pass
            // over a setter (3 & 4 = 0).
            if ((flags & kind) != 0) {
                owner = t;
                return &m;
            }
        }
    }
    return nullptr;
}

bool IsPut(const TTypeMember& m) {
    return m.Kind == TInvokeKind::PropertyPut || m.Kind == TInvokeKind::PropertyPutRef;
}
}  // namespace

void SetErrorInfo(std::optional<TErrorInfo> info) { currentErrorInfo = std::move(info); }

std::optional<TErrorInfo> TakeErrorInfo() { return std::exchange(currentErrorInfo, std::nullopt); }

// ------------------------------------------------------------ TKernAutoInterfacedObject

TKernAutoInterfacedObject::TKernAutoInterfacedObject(const TTypeLib* typeLib, const InterfaceId& iid)
    : typeLib_(typeLib) {
    // Set before the lookup, so the id is kept even when the library does not describe it; the
    // type info then stays null.
    interfaceId_ = iid;
    if (typeLib_) MakeCurrent(iid);
}

void TKernAutoInterfacedObject::MakeCurrent(const InterfaceId& iid) {
    const TTypeInfo* info = typeLib_ ? typeLib_->FindByGuid(iid) : nullptr;
    // An unknown id or a coclass leaves the current interface as it was.
    if (!info || info->Kind != TTypeKind::Interface) return;
    typeInfo_ = info;
    interfaceId_ = info->Guid;
}

bool TKernAutoInterfacedObject::ImplementsInterface(const InterfaceId&) const { return false; }

bool TKernAutoInterfacedObject::CallMember(const TTypeInfo&, const TTypeMember&, std::vector<OleVariant>&,
                                           OleVariant&) {
    return false;
}

IInterface* TKernAutoInterfacedObject::QueryInterface(const InterfaceId& iid) {
    if (text::SameText(iid, IID_IInterface)) return static_cast<IInterface*>(static_cast<IKernDispatch*>(this));
    if (text::SameText(iid, IID_IDispatch)) return static_cast<IKernDispatch*>(this);
    if (text::SameText(iid, IID_ISupportErrorInfo)) return static_cast<ISupportErrorInfo*>(this);
    if (!ImplementsInterface(iid)) return nullptr;
    // The current interface belongs to the object, not to the returned pointer: calls through
    // pointers obtained earlier are resolved against the new one too.
    MakeCurrent(iid);
    return static_cast<IKernDispatch*>(this);
}

HRESULT TKernAutoInterfacedObject::GetTypeInfo(uint32_t index, const TTypeInfo*& typeInfo) {
    typeInfo = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    typeInfo = typeInfo_;
    return S_OK;
}

HRESULT TKernAutoInterfacedObject::GetIDsOfNames(const std::vector<std::string>& names,
                                                 std::vector<int32_t>& dispIds) {
    dispIds.assign(names.size(), -1);
    HRESULT hr = DISP_E_UNKNOWNNAME;
    if (!names.empty() && typeLib_ && typeInfo_) {
        const TTypeMember* found = nullptr;
        // The search stops at the first interface that has the name, so a member hides one of the
        // same name in a parent.
        for (const TTypeInfo* t = typeInfo_; t && !found; t = typeLib_->ParentOf(*t))
            for (const auto& m : t->Members)
                if (text::SameText(m.Name, names[0])) {
                    // The parameter names of a property come from its getter
                    // or its setter, whichever names them.
                    if (!found || (IsPut(*found) && !IsPut(m))) found = &m;
                }
        if (found) {
            dispIds[0] = found->DispId;
            hr = S_OK;
            for (size_t i = 1; i < names.size(); ++i) {
                // A parameter's id is its position: for a member with parameters A and B, asking
                // for the member and B yields its dispatch id and 1. One unknown parameter name
                // fails the call, though the ids already found stay filled in.
                for (size_t p = 0; p < found->Params.size(); ++p)
                    if (!found->Params[p].Name.empty() && text::SameText(found->Params[p].Name, names[i]))
                        dispIds[i] = static_cast<int32_t>(p);
                if (dispIds[i] < 0) hr = DISP_E_UNKNOWNNAME;
            }
        }
    }
    // The marker is tried only after the library lookup has failed, so it also answers for an
    // object without type information.
    if (hr != DISP_E_UNKNOWNNAME) return hr;
    for (size_t i = 0; i < names.size(); ++i)
        if (text::SameText(names[i], kComMarkerName)) {
            dispIds[i] = kComMarkerDispId;
            hr = S_OK;
        }
    return hr;
}

HRESULT TKernAutoInterfacedObject::Invoke(int32_t dispId, uint16_t flags, TDispParams& params, OleVariant* result,
                                          uint32_t* argError) {
    // Either put flag becomes both (4 | 8 = 12), so a setter is found whichever way it is
    // declared, and any method or get bit is dropped so that a getter cannot match.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) flags = DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF;
    if (dispId == kComMarkerDispId && (flags & DISPATCH_METHOD)) return S_OK;
    if (!typeLib_ || !typeInfo_) return DISP_E_MEMBERNOTFOUND;
    const TTypeInfo* owner = nullptr;
    bool idKnown = false;
    const TTypeMember* member = FindMember(*typeLib_, typeInfo_, dispId, flags, owner, idKnown);
    if (!member) return DISP_E_MEMBERNOTFOUND;

    // Positional arguments first, named ones into their places.
    const size_t count = member->Params.size();
    // An unset slot means that the argument was not passed, which differs from one passed with an
    // empty value.
    std::vector<std::optional<OleVariant>> slots(count);
    if (params.Args.size() > count) return DISP_E_BADPARAMCOUNT;
    for (size_t i = 0; i < params.Args.size(); ++i) slots[i] = params.Args[i];
    for (auto& [name, value] : params.Named) {
        size_t place = count;
        for (size_t p = 0; p < count; ++p)
            if (!member->Params[p].Name.empty() && text::SameText(member->Params[p].Name, name)) place = p;
        if (place == count) return DISP_E_PARAMNOTFOUND;
        // The place is already taken by a positional argument or by an earlier named one.
        if (slots[place]) return DISP_E_BADPARAMCOUNT;
        slots[place] = value;
    }
    std::vector<OleVariant> args(count);
    for (size_t p = 0; p < count; ++p) {
        const TTypeParam& param = member->Params[p];
        // An omitted optional parameter stays empty unless it has a default, which goes in as its
        // stored text and skips the conversion below.
        if (!slots[p]) {
            if (!(param.Flags & pfOptional)) return DISP_E_BADPARAMCOUNT;
            if (param.Flags & pfHasDefault) args[p] = OleVariant::BStr(param.Default);
            continue;
        }
        bool converted = ConvertToParamType(*slots[p], param.Type, args[p]);
        // A null pointer skips this check and reaches the member as it is. ImplementsInterface is
        // asked instead of QueryInterface because the latter would change the current interface of
        // the argument's object.
        if (converted && param.Type == TParamType::Interface && args[p].Disp) {
            // The pointer must serve the declared interface.
            const TTypeInfo* wanted = typeLib_->FindByName(param.InterfaceName);
            TKernAutoInterfacedObject* object = nullptr;
            if (auto* d = dynamic_cast<TKernAutoInterfacedObject*>(args[p].Disp.get())) object = d;
            converted = wanted && object && object->ImplementsInterface(wanted->Guid);
        }
        if (!converted) {
            if (argError) *argError = static_cast<uint32_t>(p);
            return DISP_E_TYPEMISMATCH;
        }
    }

    // The member needs somewhere to write even when the caller wants no result. Argument errors
    // have returned by now, so they leave the caller's result untouched.
    OleVariant local;
    OleVariant& out = result ? *result : local;
    out = OleVariant::Empty();
    // Keeps the object alive while its member runs (a member may drop the
    // last other reference).
    InterfacePtr<IInterface> self(static_cast<IKernDispatch*>(this));
    try {
        if (!CallMember(*owner, *member, args, out)) return DISP_E_MEMBERNOTFOUND;
    } catch (...) {
        out = OleVariant::Empty();
        return SafeCallException();
    }
    // CallMember received args by reference, so the out parameters now hold what the member wrote;
    // those the caller left out are not reported.
    params.ByRef.clear();
    for (size_t p = 0; p < count; ++p) {
        const TTypeParam& param = member->Params[p];
        if ((param.Flags & pfOut) && !(param.Flags & pfRetval) && slots[p]) params.ByRef.emplace_back(param.Name, args[p]);
    }
    return S_OK;
}

HRESULT TKernAutoInterfacedObject::InterfaceSupportsErrorInfo(const InterfaceId& iid) {
    return text::SameText(iid, interfaceId_) ? S_OK : S_FALSE;
}

// Call this only inside a catch block: the bare throw raises the current exception again to sort
// it by type, and without one it ends the program.
HRESULT TKernAutoInterfacedObject::SafeCallException() {
    TErrorInfo info;
    info.Guid = interfaceId_;
    HRESULT hr = E_UNEXPECTED;
    try {
        throw;
    } catch (const EOleSysError& e) {
        info.Description = e.what();
        // Zero and positive codes such as S_FALSE (1) count as success, so they must not replace
        // E_UNEXPECTED for a failed call.
        if (e.ErrorCode() < 0) hr = e.ErrorCode();
    } catch (const std::exception& e) {
        info.Description = e.what();
    } catch (...) {
        info.Description = "unknown error";
    }
    SetErrorInfo(std::move(info));
    return hr;
}

// ------------------------------------------------------------ TKernComAdapter

TKernComAdapter::TKernComAdapter(TKernAdaptableObject* adaptee, const InterfaceId& iid, const TTypeLib* typeLib)
    : TKernAutoInterfacedObject(typeLib, iid) {
    SetAdaptee(adaptee);
}

TKernComAdapter::~TKernComAdapter() {
    try {
        if (ownsAdaptee_ && adaptee_) {
            // The pointer is cleared before the delete, so a SetAdaptee(nullptr) that arrives
            // while the object is being destroyed returns at once.
            TKernAdaptableObject* owned = std::exchange(adaptee_, nullptr);
            delete owned;
        } else {
            SetAdaptee(nullptr);
        }
    } catch (...) {
        // A destructor stays silent.
    }
}

IInterface* TKernComAdapter::QueryInterface(const InterfaceId& iid) {
    if (text::SameText(iid, IID_IKernAdapter)) return static_cast<IKernAdapter*>(this);
    return TKernAutoInterfacedObject::QueryInterface(iid);
}

int32_t TKernComAdapter::Release() {
    // An adapter that owns its object is held by the registry and by its
    // clients; when the last client goes, the registry's reference is the
    // only one left and nobody can reach the adapter again: it unregisters
    // and frees its object, so that lists computed for a client do not stay
    // until the registry is cleared.
    if (ownsAdaptee_ && adaptee_ && GetRefCount() == 2 && adaptee_->FindAdapter().get() == this) {
        TKernAdaptableObject* owned = adaptee_;
        // Cleared first, so that the releases below do not enter this block again and the
        // destructor does not delete the object a second time. The count goes from 2 to 3 with
        // keep, to 2 without the registry, to 1 when keep ends, and the final Release brings it to
        // 0.
        ownsAdaptee_ = false;
        InterfacePtr<IKernAdapter> keep(this);
        owned->SetAdapter({});
        delete owned;
    }
    return TKernAutoInterfacedObject::Release();
}

void TKernComAdapter::SetAdaptee(TKernAdaptableObject* adaptee) {
    if (adaptee == adaptee_) return;
    TKernAdaptableObject* previous = adaptee_;
    // Stored before registering, so a nested call with the same object returns at once. The new
    // registration precedes the removal of the old one, which keeps the adapter referenced during
    // a move. That removal may drop the last reference, so no member may be used after it.
    adaptee_ = adaptee;
    if (adaptee) adaptee->SetAdapter(InterfacePtr<IKernAdapter>(this));
    if (previous && previous->FindAdapter().get() == this) previous->SetAdapter({});
}

// Members should reach the object through this check rather than through Adaptee(). An owning
// adapter needs no standing registration, since it frees the object itself.
TKernAdaptableObject* TKernComAdapter::EnsuredAdaptee() const {
    // A registered adapter learns when its object goes; one whose entry is
    // gone (the registry was freed first) cannot know, so it trusts the
    // pointer only while the registration stands.
    if (!adaptee_ || (!ownsAdaptee_ && adaptee_->FindAdapter().get() != this))
        throw EKernCom("KernComAdapter: No or invalid adaptee.");
    return adaptee_;
}

TKernComAdapter* ComAdapterOf(IInterface* intf) {
    if (!intf) return nullptr;
    // IInterface is a virtual base, so only dynamic_cast can get from it to the adapter class.
    return dynamic_cast<TKernComAdapter*>(intf);
}

}  // namespace kalmor
