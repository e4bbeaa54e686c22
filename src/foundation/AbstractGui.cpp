#include "foundation/AbstractGui.h"

#include "base/Exception.h"
#include "base/ProcessValue.h"

namespace kalmor {

namespace {
// The helper of the process, and whether it is the silent one that a use
// before any registration installed (a registration replaces that one).
struct TRegisteredHelper {
    InterfacePtr<IGuiHelper> Helper;
    bool Silent = false;
};
constinit ProcessValue<TRegisteredHelper> helper{"AbstractGui"};

InterfacePtr<IGuiHelper>& Registered() { return helper->Helper; }

[[noreturn]] void NotImplemented(const char* operation) {
    throw Exception(std::string("TGuiHelper.") + operation + ": not implemented");
}
}  // namespace

IInterface* TDummyGuiHelper::QueryInterface(const InterfaceId& iid) {
    if (iid == IID_IGuiHelper) return static_cast<IGuiHelper*>(this);
    return TKernRefCountedObject::QueryInterface(iid);
}

std::string TDummyGuiHelper::SelectFromList(const std::string&, const std::string&, const std::string&,
                                            const std::string&, const std::string&, const std::vector<std::string>&,
                                            const std::vector<std::string>&, const std::vector<std::string>*) {
    NotImplemented("SelectFromList");
}
void TDummyGuiHelper::ShowDetailForm(TObject*) { NotImplemented("ShowDetailForm"); }
bool TDummyGuiHelper::SelectFile(const std::string&, const std::string&, std::string&, const std::string&) {
    NotImplemented("SelectFile");
}
Variant TDummyGuiHelper::ShowRegisteredDialog(const std::string&, const GuiArguments&) {
    NotImplemented("ShowRegisteredDialog");
}
Variant TDummyGuiHelper::ShowCustomDialog(const std::string&, const GuiArguments&) {
    NotImplemented("ShowCustomDialog");
}

void SetGuiHelper(InterfacePtr<IGuiHelper> registered) {
    if (Registered() && !helper->Silent)
        throw Exception("Error in SetGuiHelper: there is already a GuiHelper instance assigned.");
    Registered() = std::move(registered);
    helper->Silent = false;
}

InterfacePtr<IGuiHelper> GetGuiHelper() {
    if (!Registered()) {
        Registered() = InterfacePtr<IGuiHelper>(new TDummyGuiHelper);
        helper->Silent = true;
    }
    return Registered();
}

}  // namespace kalmor
