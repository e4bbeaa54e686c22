// The argument keys a client of the automation socket passes to a dialog
// opened by name, as text, and the checks of the document import's keys on
// what the text gives. Whatever the text holds: it is read whole or refused
// with an error; what is read is written back and read again unchanged; a
// document name that passes the checks names one file directly inside the
// document folder.
#include <string>

#include "FuzzSpace.h"
#include "automation/rpc/DialogArgumentText.h"
#include "base/Exception.h"
#include "gui/business/office/AddinRules.h"

using namespace kalmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz::Text(data, size);
    InterfacePtr<TDialogValues> values;
    try {
        values = ReadDialogArguments(text);
    } catch (const Exception&) {
        return 0;
    }
    const std::string written = WriteDialogArguments(*values);
    if (WriteDialogArguments(*ReadDialogArguments(written)) != written) __builtin_trap();

    const std::string folder = "/nonexistent-kalmor-fuzz/docs";
    try {
        const std::string name = addin::CheckedDocumentName(addin::TextKey(*values, "filename", addin::kMaxNameLength));
        const std::string sub = addin::CheckedSubFolder(addin::TextKey(*values, "emailordner", addin::kMaxNameLength));
        (void)addin::BoolKey(*values, "movefile", false);
        const std::string file = addin::DocumentFileInFolder(addin::WithSubFolder(folder, sub), name);
        const std::string base = addin::WithSubFolder(folder, sub) + "/";
        if (file.compare(0, base.size(), base) != 0) __builtin_trap();
        const std::string rest = file.substr(base.size());
        if (rest.find('/') != std::string::npos || rest == ".." || rest.find('\n') != std::string::npos)
            __builtin_trap();
        // The sub-folder has no part that climbs.
        if (("/" + sub + "/").find("/../") != std::string::npos) __builtin_trap();
    } catch (const Exception&) {
    }
    return 0;
}
