#pragma once
// What the tests of the telephony module and the call journal share: a line
// that the test drives, a telephony extension (a Python extension as the
// engine would create it) that records the methods called on it, and a test
// on the shared database with a logged-in user.
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/ExtensionDispatch.h"
#include "app/ExtensionManager.h"
#include "app/dmTapi.h"
#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "business/core/UpdateDbTracker.h"
#include "business/tests/BusinessStoredSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "kern/KernSystem.h"
#include "kerncore/KernInterfaced.h"
#include "ocl/KernOcl.h"

namespace kalmor::test {

class TFakeTapiLine : public ITapiLine {
public:
    void SetEnabled(bool enabled) override { Enabled = enabled; }
    void SetDeviceActive(bool active) override { Active = active; }
    void SelectDevice(const std::string& name) override {
        if (name != Device_.DeviceName) throw Exception("no device " + name);
        Selected = name;
    }
    std::vector<std::string> DeviceNames() override { return {Device_.DeviceName}; }
    TTapiDevice Device() override { return Device_; }
    int32_t CallCount() override { return 1; }
    TTapiLineCall CurrentCall() override { return Call; }
    void Dial(const std::string& number) override { Dialled.push_back(number); }
    void SetEventHandler(std::function<void(TTapiLineEvent, int32_t)> handler) override { handler_ = std::move(handler); }

    void Fire(TTapiLineEvent event, int32_t handle) { handler_(event, handle); }

    TTapiDevice Device_{2, 1, "Amt 1", 1, "Linie 1"};
    TTapiLineCall Call;
    bool Enabled = false;
    bool Active = false;
    std::string Selected;
    std::vector<std::string> Dialled;

private:
    std::function<void(TTapiLineEvent, int32_t)> handler_;
};

// A method called on the extension with its arguments as texts.
struct TExtensionCall {
    std::string Method;
    std::vector<std::string> Args;
    friend bool operator==(const TExtensionCall&, const TExtensionCall&) = default;
    friend void PrintTo(const TExtensionCall& call, std::ostream* out) {
        *out << call.Method << "(";
        for (const std::string& arg : call.Args) *out << arg << (&arg == &call.Args.back() ? "" : ", ");
        *out << ")";
    }
};

class TRecordingExtension final : public TKernRefCountedObject, public IExtensionDispatch {
public:
    explicit TRecordingExtension(std::vector<TExtensionCall>& calls, std::string failing)
        : calls_(calls), failing_(std::move(failing)) {}
    IInterface* QueryInterface(const InterfaceId& iid) override {
        if (iid == IID_IExtensionDispatch) return static_cast<IExtensionDispatch*>(this);
        return TKernRefCountedObject::QueryInterface(iid);
    }
    int32_t AddRef() override { return TKernRefCountedObject::AddRef(); }
    int32_t Release() override { return TKernRefCountedObject::Release(); }
    Variant Invoke(const std::string& name, TExtensionInvokeKind, const std::vector<Variant>& args) override {
        if (name == "HasMethod") return Variant(false);
        TExtensionCall call{name, {}};
        for (const Variant& arg : args) call.Args.push_back(arg.AsString());
        calls_.push_back(call);
        if (name == failing_) throw Exception(name + " ging schief");
        return Variant();
    }

private:
    std::vector<TExtensionCall>& calls_;
    std::string failing_;
};

// Python extensions of every class id: each records into calls; a method
// named failing raises.
inline void InstallRecordingExtensions(std::vector<TExtensionCall>& calls, const std::string& failing = "") {
    TExtensionAutomationHooks hooks;
    hooks.CreateExtensionObject = [&calls, failing](const std::string&) {
        return Variant(InterfacePtr<IInterface>(static_cast<IExtensionDispatch*>(new TRecordingExtension(calls, failing))));
    };
    SetExtensionAutomationHooks(hooks);
}

// A test on the shared database with a logged-in, active user; new objects
// are saved without the session's validation.
class TapiStoredTest : public StoredBusinessTest {
protected:
    void SetUp() override {
        StoredBusinessTest::SetUp();
        TKernOcl::RegisterAsSystemEvaluator();
        GetUpdateDbTracker().SetNewObjectsValidation([](TQorSession&) {});
        user_ = LogIn(*space_);
        user_->AktivMember()->SetAsBoolean(true);
    }
    TProjektbearbeiter* user_ = nullptr;
};

inline TExtensionEintrag* ExtensionEntry(TKernSystem* system, const std::string& id, const std::string& kind) {
    auto* entry = static_cast<TExtensionEintrag*>(system->CreateNewObjectByExpressionName("ExtensionEintrag"));
    entry->ExtensionIDMember()->SetAsString(id);
    entry->KindMember()->SetAsString(kind);
    entry->ModuleFileMember()->SetAsString("");
    return entry;
}

}  // namespace kalmor::test
