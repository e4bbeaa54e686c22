#pragma once
// What the tests of the address forms make: a communication means of a
// kind, and an entry stripped of its postal addresses.
#include <string>

#include "business/BusinessClasses.h"
#include "business/tests/BusinessSpace.h"
#include "kern/KernMultiLink.h"

namespace kalmor::test {

// A means of the entry of a new kind with the letter (its label: label, or
// the letter when empty).
inline TKommMittel* NewMeans(const BusinessSpace& space, TAdresseintrag* entry, const std::string& letter,
                             const std::string& target, const std::string& label = "") {
    auto* type = space.New<TKommMittelTyp>("KommMittelTyp");
    type->InternerTypMember()->SetAsString(letter);
    type->BezeichnungMember()->SetAsString(label.empty() ? letter : label);
    auto* means = space.New<TKommMittel>("KommMittel");
    means->SetTypObject(type);
    means->SetEintragObject(entry);
    means->BezeichnungMember()->SetAsString(label);
    means->ZieladresseMember()->SetAsString(target);
    return means;
}

// Deletes the entry's layouts and the postal addresses they show.
inline void DropLayouts(TAdresseintrag* entry) {
    entry->SetDefaultAdresseObject(nullptr);
    while (entry->AdresslayoutsMember()->Count() > 0) {
        auto* layout = static_cast<TAdressLayout*>(entry->AdresslayoutsMember()->GetKernObject(0));
        if (TAdresse* address = layout->AdresseObject()) address->Delete();
        layout->Delete();
    }
}

}  // namespace kalmor::test
