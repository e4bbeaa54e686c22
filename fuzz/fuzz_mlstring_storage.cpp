// Multilanguage storage texts: set as the storage text of a multilanguage
// attribute, then read in each language, written back and copied.
#include <memory>
#include <string>

#include "FuzzSpace.h"
#include "kern/KernMLString.h"
#include "kern/KernObject.h"

using namespace kalmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzSpace& space = fuzz::Space();
    auto* titel = dynamic_cast<TBAMLString*>(space.Werte->MemberByName("titel"));
    if (titel == nullptr) return 0;
    try {
        titel->SetStorageText(fuzz::Text(data, size));
        for (const char* language : {"DE", "EN"}) {
            KernSetCurrentLanguageByName(space.System, language);
            titel->GetStringRepresentation(1);
            titel->SetStringRepresentation(1, titel->GetStringRepresentation(1) + "x");
        }
        std::unique_ptr<TKernElement> copy(titel->CreateCopy());
        titel->SetStringRepresentation(-1, titel->GetStorageText());
    } catch (const std::exception&) {
    }
    return 0;
}
