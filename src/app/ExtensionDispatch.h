#pragma once
// Extension objects as the program holds them: late-bound objects that are
// called by method name (IExtensionDispatch), the extension interface of a
// library's objects with its ten slots (IExtension), and the wrappers that
// present the objects of an extension library (app/ExtensionAbi.h) through
// these interfaces. An extension object travels in a Variant holding the
// interface; CallExtension and its companions call it.
//
// A wrapper keeps its library loaded (TExtensionLibrary is shared by the
// library's entry of the extension manager and by every object made from
// it), so that an object held a moment too long never runs code of a
// released library. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/Interface.h"
#include "base/Variant.h"

namespace kalmor {

inline const InterfaceId IID_IExtensionDispatch = "{3B5D7E20-6A41-4C8E-9F12-7D0C5B2E8A14}";
inline const InterfaceId IID_IExtension = "{8501F935-3302-49CF-98B2-CE13637E90D5}";

enum class TExtensionInvokeKind { Method, PropertyGet, PropertyPut };

// A late-bound object: a member called by name.
class IExtensionDispatch : public virtual IInterface {
public:
    // Raises EExtensionNoMember when the object has no member of that name,
    // and the extension's own message when the call fails.
    virtual Variant Invoke(const std::string& name, TExtensionInvokeKind kind, const std::vector<Variant>& args) = 0;
};

// The extension interface of a library's extension object, in slot order
// (slots 4, 6 and 8 are reserved and never called). A failing slot raises.
class IExtension : public virtual IInterface {
public:
    virtual std::string PropertyName(int32_t index) = 0;
    virtual std::string SelectPropertyValue(const std::string& name, const std::string& current) = 0;
    virtual std::string MenuCaption() = 0;
    virtual void Install() = 0;
    virtual int32_t PropertyCount() = 0;
    virtual void SetProperties(const Variant& properties) = 0;
    virtual Variant AutomationObject() = 0;
};

class EExtensionNoMember : public Exception {
public:
    using Exception::Exception;
};

// A loaded extension library: released (dlclose) when the last holder lets
// go. The handle is that of dlopen.
class TExtensionLibrary {
public:
    TExtensionLibrary(std::string fileName, void* handle);
    ~TExtensionLibrary();
    TExtensionLibrary(const TExtensionLibrary&) = delete;
    TExtensionLibrary& operator=(const TExtensionLibrary&) = delete;
    // The export of that name, or nullptr.
    void* Symbol(const char* name) const;
    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
    void* handle_;
};

// The Variant of the object that the library's CreateObject handed out (one
// reference, taken over): the IExtension wrapper when the object is an
// extension, else the dispatch wrapper, else empty.
Variant WrapLibraryObject(const std::shared_ptr<TExtensionLibrary>& library, void* unknown);

// The late-bound interface of a Variant, or none.
InterfacePtr<IExtensionDispatch> DispatchOf(const Variant& object);
// The extension interface of a Variant, or none.
InterfacePtr<IExtension> ExtensionOf(const Variant& object);

// Calls a method of the extension object. An object that holds no
// late-bound object raises "Extension-Objekt ist nicht verfügbar.".
Variant CallExtension(const Variant& object, const std::string& method, const std::vector<Variant>& args = {});
// Puts a property of the extension object.
void PutExtensionProperty(const Variant& object, const std::string& name, const Variant& value);
// The object's answer to HasMethod(name); false when it holds no object or
// the question raises.
bool ExtensionHasMethod(const Variant& object, const std::string& name);

// The class name of an error, for log lines.
std::string ErrorClassName(const std::exception& error);

}  // namespace kalmor
