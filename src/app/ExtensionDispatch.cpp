/*
 * Carries late-bound calls between the program and extension libraries across the plain binary
 * interface of ExtensionAbi.h. Calls to a library go through TLibraryDispatch or
 * TLibraryExtension, which turn Variants into KxValues with TArguments and collect the answer in a
 * THostResult or TTextSink. Calls from a library reach the program's objects through
 * THostDispatch, which converts in the opposite direction. Exceptions become result codes and
 * messages at the border and are raised again on the program's side. Each wrapper shares ownership
 * of the TExtensionLibrary, so the shared object stays loaded while one of them lives.
 */
#include "app/ExtensionDispatch.h"

#include <atomic>
#include <cxxabi.h>
#include <dlfcn.h>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <typeinfo>

#include "app/ExtensionAbi.h"
#include "foundation/TranslationManager.h"
#include "kerncore/KernInterfaced.h"

namespace kalmor {

// ------------------------------------------------------------- the library

TExtensionLibrary::TExtensionLibrary(std::string fileName, void* handle)
    : fileName_(std::move(fileName)), handle_(handle) {}

// Runs when the last shared owner lets go; from then on no code or virtual table of the library
// may be used.
TExtensionLibrary::~TExtensionLibrary() {
    if (handle_) dlclose(handle_);
}

void* TExtensionLibrary::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

namespace {

using namespace abi;

class TLibraryDispatch;

[[noreturn]] void SlotFailed(const char* slot, int32_t code) {
    throw Exception(Format("Extension-Aufruf %s ist fehlgeschlagen (%d).", {slot, code}));
}

void Check(const char* slot, int32_t code) {
    if (code != kxOk) SlotFailed(slot, code);
}

// What a library calls on the program's objects runs below a frame of the
// library: no error of the program crosses it. An error is kept and raised
// by the program's side once the library's call has returned.
constexpr const char* kUnknownError = "unknown program error";

// Runs a step and stores its exception instead of letting it out. Only the first failure is kept,
// since a later one is often just its consequence. The owner of the failure field must check it
// after the library's call has returned.
template <class F>
void Keeping(std::exception_ptr& failure, F&& step) noexcept {
    try {
        step();
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
}

class TTextSink : public KxTextSink {
public:
    void SetText(const char* text) override {
        // The text is copied at once because the library's pointer is valid for this call only; a
        // null pointer counts as an empty text.
        Keeping(failure, [&] { value = text ? text : ""; });
    }
    // The text; raises what setting it raised.
    const std::string& Text() const {
        if (failure) std::rethrow_exception(failure);
        return value;
    }

private:
    std::string value;
    std::exception_ptr failure;
};

Variant ToVariant(const KxValue& value, const std::shared_ptr<TExtensionLibrary>& library);

// The program's answer to a late-bound call of the extension: values are
// copied, objects take a reference of their own.
class THostResult : public KxResult {
public:
    // The library is needed for object results: the wrapper that ToVariant makes for them must
    // keep it loaded.
    explicit THostResult(std::shared_ptr<TExtensionLibrary> library) : library_(std::move(library)) {}
    void SetText(const char* text) override {
        Keeping(failure, [&] { value = std::string(text ? text : ""); });
    }
    void SetValue(const KxValue& v) override {
        Keeping(failure, [&] { value = ToVariant(v, library_); });
    }
    void SetError(const char* message) override {
        Keeping(failure, [&] { error = message ? message : ""; });
    }
    Variant value;
    std::string error;
    std::exception_ptr failure;  // of setting the value or the error

private:
    std::shared_ptr<TExtensionLibrary> library_;
};

// The arguments of a call in the form of the library: the texts and the
// objects live as long as the call.
class TArguments {
public:
    // The pointers in Data() lead into texts_ and to the referenced objects, so this object must
    // outlive the call it is made for. Copying is deleted because a copy would release the same
    // references a second time.
    TArguments(const std::vector<Variant>& args, const std::shared_ptr<TExtensionLibrary>& library);
    ~TArguments();
    TArguments(const TArguments&) = delete;
    TArguments& operator=(const TArguments&) = delete;
    const KxValue* Data() const { return values_.empty() ? nullptr : values_.data(); }
    int32_t Count() const { return static_cast<int32_t>(values_.size()); }

private:
    std::vector<std::string> texts_;
    std::vector<KxValue> values_;
    std::vector<KxDispatch*> objects_;
};

// A late-bound object of the program handed to an extension (the property
// bag, a business object's wrapper).
class THostDispatch final : public KxDispatch {
public:
    THostDispatch(InterfacePtr<IExtensionDispatch> target, std::shared_ptr<TExtensionLibrary> library)
        : target_(std::move(target)), library_(std::move(library)) {}

    // The three accepted identities yield the same KxDispatch pointer, and the caller owns the
    // reference added here. For another or a null iid, *out stays nullptr.
    int32_t QueryInterface(const char* iid, void** out) override {
        *out = nullptr;
        const auto is = [iid](const char* known) { return iid && std::strcmp(iid, known) == 0; };
        if (!is(kIidUnknown) && !is(kIidDispatch) && !is(kIidProperties)) return kxNoInterface;
        AddRef();
        *out = static_cast<KxDispatch*>(this);
        return kxOk;
    }
    uint32_t AddRef() override { return ++count_; }
    // The count is taken into a local variable because the member no longer exists after the
    // delete.
    uint32_t Release() override {
        const uint32_t count = --count_;
        if (count == 0) delete this;
        return count;
    }
    int32_t Invoke(const char* name, int32_t kind, const KxValue* args, int32_t argCount,
                   KxResult* result) override {
        // No error of the program crosses into the library.
        try {
            std::vector<Variant> values;
            for (int32_t i = 0; i < argCount; ++i) values.push_back(ToVariant(args[i], library_));
            // A kind other than get or put is treated as a method call.
            const TExtensionInvokeKind k = kind == kxPropertyGet   ? TExtensionInvokeKind::PropertyGet
                                  : kind == kxPropertyPut ? TExtensionInvokeKind::PropertyPut
                                                          : TExtensionInvokeKind::Method;
            const Variant answer = target_->Invoke(name ? name : "", k, values);
            // The converted answer has to live until SetValue has returned, because the receiver
            // copies texts and takes its own object reference only during that call. One argument
            // goes in, so Data()[0] exists even for an empty answer.
            TArguments converted({answer}, library_);
            if (result) result->SetValue(converted.Data()[0]);
            return kxOk;
        } catch (const EExtensionNoMember&) {
            // This handler must stay ahead of the general ones, which would report an unknown
            // member as kxFail instead of kxUnknownName.
            return kxUnknownName;
        } catch (const std::exception& e) {
            if (result) result->SetError(e.what());
            return kxFail;
        } catch (...) {
            if (result) result->SetError(kUnknownError);
            return kxFail;
        }
    }

private:
    // Private, so that the object can only be destroyed through Release.
    ~THostDispatch() = default;
    // Starts at zero: whoever creates the object must call AddRef before handing it out, as
    // TArguments does. A QueryInterface and Release pair before that would already delete it.
    std::atomic<uint32_t> count_{0};
    InterfacePtr<IExtensionDispatch> target_;
    std::shared_ptr<TExtensionLibrary> library_;
};

// A late-bound object of a library.
class TLibraryDispatch : public TKernRefCountedObject, public IExtensionDispatch {
public:
    // Takes over one reference of the object.
    TLibraryDispatch(std::shared_ptr<TExtensionLibrary> library, KxDispatch* object)
        : library_(std::move(library)), object_(object) {}
    // Release runs code of the library. That works because library_ is destroyed only after this
    // body, so an unload can't come before the object is let go.
    ~TLibraryDispatch() override { object_->Release(); }

    IInterface* QueryInterface(const InterfaceId& iid) override {
        if (iid == IID_IExtensionDispatch) return static_cast<IExtensionDispatch*>(this);
        return TKernRefCountedObject::QueryInterface(iid);
    }
    int32_t AddRef() override { return TKernRefCountedObject::AddRef(); }
    int32_t Release() override { return TKernRefCountedObject::Release(); }

    // Calls the library's member with converted arguments. Both converted and result live on this
    // frame until the answer has been evaluated, so the library may use its pointers to them only
    // during the call.
    Variant Invoke(const std::string& name, TExtensionInvokeKind kind, const std::vector<Variant>& args) override {
        TArguments converted(args, library_);
        THostResult result(library_);
        const int32_t k = kind == TExtensionInvokeKind::PropertyGet   ? kxPropertyGet
                          : kind == TExtensionInvokeKind::PropertyPut ? kxPropertyPut
                                                             : kxMethod;
        const int32_t code = object_->Invoke(name.c_str(), k, converted.Data(), converted.Count(), &result);
        // Checked before the code: the library may well answer kxOk although its value couldn't be
        // taken over on this side.
        if (result.failure) std::rethrow_exception(result.failure);
        if (code == kxOk) return result.value;
        // Raised as a class of its own, so that THostDispatch can turn it back into kxUnknownName
        // when the call itself came from a library.
        if (code == kxUnknownName)
            throw EExtensionNoMember(Format(Translate("Die Extension kennt %s nicht."), {name}));
        if (!result.error.empty()) throw Exception(result.error);
        SlotFailed(name.c_str(), code);
    }

    KxDispatch* Object() const { return object_; }
    const std::shared_ptr<TExtensionLibrary>& Library() const { return library_; }

private:
    std::shared_ptr<TExtensionLibrary> library_;
    KxDispatch* object_;
};

// A library object that also offers the extension methods. It can be called by name like its base,
// and the typed methods go straight to the KxExtension, with a failure code raised under the
// method's name.
class TLibraryExtension final : public TLibraryDispatch, public IExtension {
public:
    // Base and extension_ hold the same object, but there is only one reference, which the base
    // releases.
    TLibraryExtension(std::shared_ptr<TExtensionLibrary> library, KxExtension* object)
        : TLibraryDispatch(std::move(library), object), extension_(object) {}

    IInterface* QueryInterface(const InterfaceId& iid) override {
        if (iid == IID_IExtension) return static_cast<IExtension*>(this);
        return TLibraryDispatch::QueryInterface(iid);
    }
    // Both bases declare the counting methods; these overrides lead them to the one count in
    // TLibraryDispatch.
    int32_t AddRef() override { return TLibraryDispatch::AddRef(); }
    int32_t Release() override { return TLibraryDispatch::Release(); }

    std::string PropertyName(int32_t index) override {
        TTextSink name;
        // The code is checked before the text is read, so a failure code takes precedence over an
        // error kept while the text was stored.
        Check("PropertyName", extension_->PropertyName(index, &name));
        return name.Text();
    }
    std::string SelectPropertyValue(const std::string& name, const std::string& current) override {
        TTextSink value;
        Check("SelectPropertyValue", extension_->SelectPropertyValue(name.c_str(), current.c_str(), &value));
        return value.Text();
    }
    std::string MenuCaption() override {
        TTextSink caption;
        Check("MenuCaption", extension_->MenuCaption(&caption));
        return caption.Text();
    }
    void Install() override { Check("Install", extension_->Install()); }
    int32_t PropertyCount() override {
        int32_t count = 0;
        Check("PropertyCount", extension_->PropertyCount(&count));
        return count;
    }
    void SetProperties(const Variant& properties) override {
        // The references in converted end with this method. A library that wants to keep the
        // property bag must call AddRef on it. A value that isn't an object arrives as nullptr.
        TArguments converted({properties}, Library());
        Check("SetProperties", extension_->SetProperties(converted.Data()[0].Object));
    }
    Variant AutomationObject() override {
        KxDispatch* object = nullptr;
        Check("AutomationObject", extension_->AutomationObject(&object));
        // Success without an object is allowed and becomes Null.
        if (!object) return Variant::Null();
        // Often the extension object itself: it keeps its extension interface.
        return WrapLibraryObject(Library(), static_cast<KxUnknown*>(object));
    }

private:
    KxExtension* extension_;
};

// Makes a program value from a library's value, copying texts. Empty and unknown types both become
// an empty Variant.
Variant ToVariant(const KxValue& value, const std::shared_ptr<TExtensionLibrary>& library) {
    switch (value.Type) {
        case kxNull: return Variant::Null();
        case kxInteger:
            // Values that fit are narrowed to 32 bits: 2147483647 becomes an Int32, 2147483648
            // stays a 64-bit value.
            if (value.Int >= INT32_MIN && value.Int <= INT32_MAX) return Variant(static_cast<int32_t>(value.Int));
            return Variant(value.Int);
        case kxDouble: return Variant(value.Double);
        case kxBoolean: return Variant(value.Int != 0);
        case kxText: return Variant(std::string(value.Text ? value.Text : ""));
        case kxObject:
            if (!value.Object) return Variant::Null();
            // The value only lends its object, while TLibraryDispatch takes over a reference, so
            // one is added for it first. Without it the wrapper's destructor would release a
            // reference that belongs to the library.
            value.Object->AddRef();
            return Variant(
                InterfacePtr<IInterface>(static_cast<IExtensionDispatch*>(new TLibraryDispatch(library, value.Object))));
        default: return Variant();
    }
}

TArguments::TArguments(const std::vector<Variant>& args, const std::shared_ptr<TExtensionLibrary>& library) {
    // Room for the largest possible number of texts, one per argument, so that texts_ never has to
    // move its strings.
    texts_.reserve(args.size());
    for (const Variant& arg : args) {
        KxValue value;
        switch (arg.Kind()) {
            case VarKind::Empty: break;
            case VarKind::Null: value.Type = kxNull; break;
            case VarKind::Boolean: value.Type = kxBoolean; value.Int = arg.AsBoolean() ? 1 : 0; break;
            case VarKind::Int32:
            case VarKind::Int64:
            case VarKind::UInt32: value.Type = kxInteger; value.Int = arg.AsInt64(); break;
            case VarKind::Double:
            // A date crosses as its plain number, so on the way back ToVariant yields a Double and
            // no longer a DateTime.
            case VarKind::DateTime: value.Type = kxDouble; value.Double = arg.AsDouble(); break;
            // Amounts keep their four decimals: they cross as text.
            case VarKind::Currency:
            case VarKind::String: value.Type = kxText; texts_.push_back(arg.AsString()); break;
            case VarKind::Interface: {
                value.Type = kxObject;
                InterfacePtr<IInterface> object = arg.AsInterface();
                // An empty interface still crosses as kxObject, with a null pointer.
                if (!object) break;
                KxDispatch* raw = nullptr;
                // A library's own object is handed over bare instead of being wrapped once more.
                // This test must come first, because such an object would pass DispatchOf as well.
                // The added reference is the one the destructor gives back.
                if (auto* own = dynamic_cast<TLibraryDispatch*>(object.get())) {
                    raw = own->Object();
                    raw->AddRef();
                } else if (InterfacePtr<IExtensionDispatch> dispatch = DispatchOf(arg)) {
                    raw = new THostDispatch(dispatch, library);
                    raw->AddRef();
                } else {
                    throw Exception(Translate("Das Objekt kann keiner Extension übergeben werden."));
                }
                objects_.push_back(raw);
                value.Object = raw;
                break;
            }
        }
        values_.push_back(value);
    }
    // The texts are in place now (reserved: no reallocation moved them).
    size_t text = 0;
    // Texts were stored in argument order, so a running index pairs them up: for the arguments 5,
    // "a" and an amount, values_[1] gets texts_[0] and values_[2] gets texts_[1].
    for (size_t i = 0; i < args.size(); ++i)
        if (values_[i].Type == kxText) values_[i].Text = texts_[text++].c_str();
}

// Gives back one reference per object; a THostDispatch on which the library kept none is deleted
// here.
TArguments::~TArguments() {
    for (KxDispatch* object : objects_) object->Release();
}

}  // namespace

// Consumes the caller's reference to the object. The richer extension interface is asked for
// first, so an extension keeps its typed methods; an object with neither interface gives an empty
// Variant.
Variant WrapLibraryObject(const std::shared_ptr<TExtensionLibrary>& library, void* unknown) {
    auto* object = static_cast<KxUnknown*>(unknown);
    if (!object) return Variant();
    void* extension = nullptr;
    void* dispatch = nullptr;
    Variant result;
    if (object->QueryInterface(kIidExtension, &extension) == kxOk && extension) {
        result = Variant(InterfacePtr<IInterface>(
            static_cast<IExtensionDispatch*>(new TLibraryExtension(library, static_cast<KxExtension*>(extension)))));
    } else if (object->QueryInterface(kIidDispatch, &dispatch) == kxOk && dispatch) {
        result = Variant(InterfacePtr<IInterface>(
            static_cast<IExtensionDispatch*>(new TLibraryDispatch(library, static_cast<KxDispatch*>(dispatch)))));
    }
    // QueryInterface added a reference that the wrapper now owns, so the incoming one is released:
    // from 1 the count goes to 2 and back to 1.
    object->Release();
    return result;
}

// Gives an empty pointer when the Variant holds no interface, holds a null one, or its object
// doesn't offer late binding.
InterfacePtr<IExtensionDispatch> DispatchOf(const Variant& object) {
    if (object.Kind() != VarKind::Interface) return {};
    InterfacePtr<IInterface> root = object.AsInterface();
    if (!root) return {};
    return InterfacePtr<IExtensionDispatch>(dynamic_cast<IExtensionDispatch*>(root->QueryInterface(IID_IExtensionDispatch)));
}

InterfacePtr<IExtension> ExtensionOf(const Variant& object) {
    if (object.Kind() != VarKind::Interface) return {};
    InterfacePtr<IInterface> root = object.AsInterface();
    if (!root) return {};
    return InterfacePtr<IExtension>(dynamic_cast<IExtension*>(root->QueryInterface(IID_IExtension)));
}

namespace {

// For callers that can't go on without a callable object: the empty pointer of DispatchOf becomes
// an error here.
InterfacePtr<IExtensionDispatch> RequireDispatch(const Variant& object) {
    InterfacePtr<IExtensionDispatch> dispatch = DispatchOf(object);
    if (!dispatch) throw Exception(Translate("Extension-Objekt ist nicht verfügbar."));
    return dispatch;
}

}  // namespace

Variant CallExtension(const Variant& object, const std::string& method, const std::vector<Variant>& args) {
    return RequireDispatch(object)->Invoke(method, TExtensionInvokeKind::Method, args);
}

// The new value travels as the single argument, and an answer from the member is dropped.
void PutExtensionProperty(const Variant& object, const std::string& name, const Variant& value) {
    RequireDispatch(object)->Invoke(name, TExtensionInvokeKind::PropertyPut, {value});
}

// Asks the object itself through its member "HasMethod". A std::exception from the call or from
// reading the answer as a boolean counts as no, so an object that can't answer is treated as
// lacking the method.
bool ExtensionHasMethod(const Variant& object, const std::string& name) {
    InterfacePtr<IExtensionDispatch> dispatch = DispatchOf(object);
    if (!dispatch) return false;
    try {
        return dispatch->Invoke("HasMethod", TExtensionInvokeKind::Method, {Variant(name)}).AsBoolean();
    } catch (const std::exception&) {
        return false;
    }
}

// Uses the dynamic type of the error, so a reference to the base class still gives the derived
// class. The namespace is cut off: "kalmor::EGuiError" gives "EGuiError".
std::string ErrorClassName(const std::exception& error) {
    const char* mangled = typeid(error).name();
    int status = 0;
    // The leading :: is needed, because plain abi would find kalmor::abi here.
    char* demangled = ::abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // If demangling fails, the mangled name is used instead. The text is copied before the buffer,
    // which __cxa_demangle allocated with malloc, is freed.
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

}  // namespace kalmor
