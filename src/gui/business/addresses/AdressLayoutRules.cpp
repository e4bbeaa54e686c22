/*
 * Orders, captions, creates and removes the layouts through which an address entry shows postal
 * addresses. CompareLayouts defines the one order that the sorted list, the captions and the
 * choice of a missing default all rely on. A layout only refers to its address, which may belong
 * to another entry, so deletion asks OwnsLayoutAddress first. Changes are made directly on the
 * entry's links.
 */
#include "gui/business/addresses/AdressLayoutRules.h"

#include <algorithm>

#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"

namespace kalmor {

namespace {

// A missing layout or address counts as an empty label, which sorts ahead of every labelled one.
std::string Label(TAdressLayout* layout) {
    TAdresse* address = layout ? layout->AdresseObject() : nullptr;
    return address ? address->BezeichnungMember()->GetAsString() : "";
}

}  // namespace

int CompareLayouts(TAdresseintrag* entry, TAdressLayout* a, TAdressLayout* b) {
    TAdressLayout* standard = entry->DefaultAdresseObject();
    // True only when exactly one of the two is the default; otherwise the labels decide, so
    // comparing the default with itself gives 0, as sorting requires. With "Privat" as default,
    // the order is "Privat", "Arbeit", "Ferien".
    if ((a == standard) != (b == standard)) return a == standard ? -1 : 1;
    return Label(a).compare(Label(b));
}

std::vector<TAdressLayout*> SortedLayouts(TAdresseintrag* entry) {
    std::vector<TAdressLayout*> layouts;
    TKernMultiLink* all = entry->AdresslayoutsMember();
    for (int i = 0; i < all->Count(); ++i)
        if (auto* layout = dynamic_cast<TAdressLayout*>(all->GetKernObject(i))) layouts.push_back(layout);
    // Layouts with equal labels keep the order of the entry's link.
    std::stable_sort(layouts.begin(), layouts.end(),
                     [entry](TAdressLayout* a, TAdressLayout* b) { return CompareLayouts(entry, a, b) < 0; });
    return layouts;
}

// Captions run parallel to SortedLayouts: caption i belongs to layout i as long as neither
// layouts, labels nor default change in between.
std::vector<std::string> LayoutTabCaptions(TAdresseintrag* entry) {
    std::vector<std::string> captions;
    TAdressLayout* standard = entry->DefaultAdresseObject();
    for (TAdressLayout* layout : SortedLayouts(entry))
        captions.push_back(layout == standard ? "\u2022 " + Label(layout) : Label(layout));
    return captions;
}

// May write to the entry, although it reads like a query. The answer is nullptr for an entry
// without layouts.
TAdressLayout* EnsureDefaultLayout(TAdresseintrag* entry) {
    if (!entry->DefaultAdresseObject()) {
        const std::vector<TAdressLayout*> layouts = SortedLayouts(entry);
        if (!layouts.empty()) entry->SetDefaultAdresseObject(layouts.front());
    }
    return entry->DefaultAdresseObject();
}

TAdressLayout* NewAddressLayout(TAdresseintrag* entry, const std::string& label) {
    TQorSession* session = BusinessSession();
    // Both rights are checked before anything is created, so a refusal leaves no half-made layout
    // or address behind.
    if (!TBusinessClassesRoot::CheckCreate(TAdresse::StaticClass(), session) ||
        !entry->CheckRight(session, 2, "ownedadressen"))
        throw ExonBusinessRuleError(entry, "NewAddressLayout", nullptr,
                                    Translate("keine Berechtigung zum Erzeugen einer neuen Adresse"));
    TKernSystem* system = entry->GetKernSystem();
    auto* layout = static_cast<TAdressLayout*>(system->CreateNewObjectByExpressionName("AdressLayout"));
    auto* address = static_cast<TAdresse*>(system->CreateNewObjectByExpressionName("Adresse"));
    layout->SetAdresseObject(address);
    address->BezeichnungMember()->SetAsString(label);
    entry->AdresslayoutsMember()->AddKernObject(layout);
    entry->OwnedAdressenMember()->AddKernObject(address);
    if (!entry->DefaultAdresseObject()) entry->SetDefaultAdresseObject(layout);
    return layout;
}

bool OwnsLayoutAddress(TAdresseintrag* entry, TAdressLayout* layout) {
    TAdresse* address = layout ? layout->AdresseObject() : nullptr;
    return address && address->ownerObject() == entry;
}

void DeleteLayout(TAdresseintrag* entry, TAdressLayout* layout) {
    if (!layout) return;
    // The address goes first because it is reached through the layout.
    if (OwnsLayoutAddress(entry, layout)) layout->AdresseObject()->Delete();
    layout->Delete();
}

TAdressLayout* AssignAddress(TAdresseintrag* entry, TAdresse* address) {
    if (!entry || !address) return nullptr;
    TKernMultiLink* layouts = entry->AdresslayoutsMember();
    // Looks for the address before creating anything, so a repeated assignment adds no second tab
    // and leaves the default as it was.
    for (int i = 0; i < layouts->Count(); ++i)
        if (auto* shown = dynamic_cast<TAdressLayout*>(layouts->GetKernObject(i)); shown && shown->AdresseObject() == address)
            return nullptr;
    auto* layout = static_cast<TAdressLayout*>(entry->GetKernSystem()->CreateNewObjectByExpressionName("AdressLayout"));
    layout->SetAdresseObject(address);
    layouts->AddKernObject(layout);
    entry->SetDefaultAdresseObject(layout);
    return layout;
}

}  // namespace kalmor
