#pragma once
// A search extension as the Python engine would create it, for the tests of
// the search manager and the search panel: it searches in a context (icon
// 3), records each search as "text|context" and refuses the text "kaputt".
#include <string>
#include <vector>

#include "app/ExtensionDispatch.h"
#include "app/ExtensionManager.h"
#include "base/Exception.h"
#include "kerncore/KernInterfaced.h"

namespace kalmor::test {

class TSearchExtension final : public TKernRefCountedObject, public IExtensionDispatch {
public:
    explicit TSearchExtension(std::vector<std::string>& searches) : searches_(searches) {}
    IInterface* QueryInterface(const InterfaceId& iid) override {
        if (iid == IID_IExtensionDispatch) return static_cast<IExtensionDispatch*>(this);
        return TKernRefCountedObject::QueryInterface(iid);
    }
    int32_t AddRef() override { return TKernRefCountedObject::AddRef(); }
    int32_t Release() override { return TKernRefCountedObject::Release(); }
    Variant Invoke(const std::string& name, TExtensionInvokeKind, const std::vector<Variant>& args) override {
        if (name == "SupportsContext") return Variant(true);
        if (name == "IconIndex") return Variant(int32_t{3});
        if (name == "Search") {
            if (args.at(0).AsString() == "kaputt") throw Exception("Volltextindex nicht erreichbar");
            searches_.push_back(args.at(0).AsString() + "|" + args.at(1).AsString());
        }
        return Variant(false);
    }

private:
    std::vector<std::string>& searches_;
};

// Python extensions of every class id are such search extensions; with
// present false none comes back (the extension is gone).
inline void InstallSearchExtensions(std::vector<std::string>& searches, const bool& present) {
    TExtensionAutomationHooks hooks;
    hooks.CreateExtensionObject = [&searches, &present](const std::string&) {
        if (!present) return Variant();
        return Variant(InterfacePtr<IInterface>(static_cast<IExtensionDispatch*>(new TSearchExtension(searches))));
    };
    SetExtensionAutomationHooks(hooks);
}

}  // namespace kalmor::test
