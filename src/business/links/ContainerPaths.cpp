/*
 * Turns a container into a slash-separated path of display texts and resolves such a path back to
 * its object. Writing climbs from the container to its parents and puts their texts in front;
 * reading walks down from the user, where the object found for one part decides in which list the
 * next part is looked up. Both directions throw when the chain leads through or ends at something
 * that does not fit.
 */
#include "business/links/ContainerPaths.h"

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "foundation/TranslationManager.h"

namespace kalmor {

// ----------------------------------------------------------- container paths

void ContainerToString(TProjektbearbeiter* user, TContainer* container, std::string& text) {
    text = container->GetStringRepresentation(1);
    for (TContainer* current = container;;) {
        TEintrag* parent = current->GetContainerParent();
        if (!parent) break;
        // The user ends the climb before the container test below could reject him: "Notizen"
        // becomes "current_user/Notizen".
        if (parent == user) {
            text = "current_user/" + text;
            break;
        }
        if (!dynamic_cast<TContainer*>(parent))
            throw Exception(Format("Error in ContainerToString: unsupported entry %s, %s",
                                   {parent->GetKernClassRTInfo()->GetExpressionName(), parent->GetStringRepresentation(1)}));
        text = parent->GetStringRepresentation(1) + "/" + text;
        current = static_cast<TContainer*>(parent);
    }
    text = "/" + text;
}

namespace {

// The entry of the list whose display text is the part (any case).
TKernObject* EntryNamed(TKernObjectList* list, const std::string& part) {
    // Of several entries with the same text the first in list order is found.
    const std::string wanted = text::UpperCase(part);
    for (int i = 0; i < list->Count(); ++i)
        if (TKernObject* o = list->GetKernObject(i); o && text::UpperCase(o->GetStringRepresentation(1)) == wanted)
            return o;
    return nullptr;
}

}  // namespace

TContainer* ContainerFromString(TProjektbearbeiter* user, const std::string& path) {
    TKernObject* result = nullptr;
    size_t start = 0;
    while (start <= path.size()) {
        // Without a further slash, find gives npos and min cuts it to the size, so start ends one
        // past the size and the loop stops.
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        // Leading, doubled and trailing slashes give empty parts: "kunden//AKTIV/" reads as two
        // parts.
        if (part.empty()) continue;
        TKernObject* next = nullptr;
        if (part == "current_user") {
            next = user;
        } else if (!result) {
            next = EntryNamed(user->RootEintraegeMember(), part);
        } else if (auto* folder = dynamic_cast<TAbstractOrdner*>(result)) {
            // A subfolder wins over an entry with the same text.
            if (auto* plain = dynamic_cast<TOrdner*>(folder)) next = EntryNamed(plain->SubordnerMember(), part);
            if (!next) next = EntryNamed(folder->EintraegeMember(), part);
        } else if (auto* entry = dynamic_cast<TUserEintrag*>(result)) {
            next = EntryNamed(entry->ContainersMember(), part);
        }
        if (!next) throw Exception(Format(Translate("Ungültiger Container-Pfad %s"), {path}));
        result = next;
    }
    // An empty path leaves result null; the cast then gives null as well and the error follows.
    auto* container = dynamic_cast<TContainer*>(result);
    if (!container) throw Exception(Format(Translate("Pfad %s gibt keinen Container an"), {path}));
    return container;
}

}  // namespace kalmor
