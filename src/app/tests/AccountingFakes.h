#pragma once
// Fake accounting and address extensions for the tests of the debtor,
// creditor and address interfaces: late-bound objects whose methods the test
// scripts (FakeDispatch), business objects handed to them as handles
// (ObjectHandle), and an extension manager that activates the fakes as the
// Python engine would activate Python extensions.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/ExtensionManager.h"
#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "kern/KernSystem.h"
#include "kerncore/KernInterfaced.h"

namespace kalmor::test {

// A business object as an extension receives it.
class ObjectHandle final : public TKernRefCountedObject, public IExtensionDispatch {
public:
    explicit ObjectHandle(TKernObject* object) : object(object) {}
    IInterface* QueryInterface(const InterfaceId& iid) override {
        if (iid == IID_IExtensionDispatch) return static_cast<IExtensionDispatch*>(this);
        return TKernRefCountedObject::QueryInterface(iid);
    }
    int32_t AddRef() override { return TKernRefCountedObject::AddRef(); }
    int32_t Release() override { return TKernRefCountedObject::Release(); }
    Variant Invoke(const std::string& name, TExtensionInvokeKind, const std::vector<Variant>&) override {
        throw EExtensionNoMember(name);
    }
    TKernObject* object;
};

inline TKernObject* Unwrap(const Variant& value) {
    if (value.Kind() != VarKind::Interface || !value.AsInterface()) return nullptr;
    auto* handle = dynamic_cast<ObjectHandle*>(value.AsInterface().get());
    return handle ? handle->object : nullptr;
}

// A late-bound object with the methods (and property gets) the test gives
// it; it records every call by name. HasMethod answers from the methods.
class FakeDispatch : public TKernRefCountedObject, public IExtensionDispatch {
public:
    using Method = std::function<Variant(const std::vector<Variant>&)>;
    IInterface* QueryInterface(const InterfaceId& iid) override {
        if (iid == IID_IExtensionDispatch) return static_cast<IExtensionDispatch*>(this);
        return TKernRefCountedObject::QueryInterface(iid);
    }
    int32_t AddRef() override { return TKernRefCountedObject::AddRef(); }
    int32_t Release() override { return TKernRefCountedObject::Release(); }
    Variant Invoke(const std::string& name, TExtensionInvokeKind, const std::vector<Variant>& args) override {
        if (name == "HasMethod") return Variant(methods.count(args.at(0).AsString()) > 0);
        auto found = methods.find(name);
        if (found == methods.end()) throw EExtensionNoMember(name);
        calls.push_back(name);
        return found->second(args);
    }
    // Answers the value, whatever the arguments.
    void Answer(const std::string& name, Variant value) {
        methods[name] = [value](const std::vector<Variant>&) { return value; };
    }
    std::map<std::string, Method> methods;
    std::vector<std::string> calls;
};

template <class T>
Variant AsVariant(T* object) {
    IInterface& root = static_cast<IExtensionDispatch&>(*object);
    return Variant(InterfacePtr<IInterface>(&root));
}

// Activates the fakes registered by id as Python extensions of their kind.
class FakeExtensions {
public:
    FakeExtensions() {
        TExtensionAutomationHooks hooks;
        hooks.CreateExtensionObject = [this](const std::string& id) {
            auto found = objects_.find(id);
            if (found == objects_.end()) throw Exception("no fake " + id);
            return found->second;
        };
        hooks.ElementToVariant = [](TKernObject* object) {
            return Variant(InterfacePtr<IInterface>(static_cast<IExtensionDispatch*>(new ObjectHandle(object))));
        };
        hooks.UnloadExtensionModule = [](const std::string&) {};
        SetExtensionAutomationHooks(hooks);
    }
    ~FakeExtensions() { SetExtensionAutomationHooks({}); }
    FakeExtensions(const FakeExtensions&) = delete;
    FakeExtensions& operator=(const FakeExtensions&) = delete;

    // Installs the object as the extension "fakes.<kind>" of the kind.
    void Install(TKernSystem* system, const std::string& kind, const Variant& object) {
        const std::string id = "fakes." + kind;
        objects_[id] = object;
        auto* entry = static_cast<TExtensionEintrag*>(system->CreateNewObjectByExpressionName("ExtensionEintrag"));
        entry->ExtensionIDMember()->SetAsString(id);
        entry->KindMember()->SetAsString(kind);
        entry->DescriptionMember()->SetAsString(kind);
    }

private:
    std::map<std::string, Variant> objects_;
};

}  // namespace kalmor::test
