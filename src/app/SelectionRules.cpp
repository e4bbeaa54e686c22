/*
 * Decides what a folder tree shows and what may be picked in it, without touching a window. Roots
 * gives the first level and Children the next one below a node; both read their lists through
 * ObjectsOf and order folders with SortByIdx. Shows decides which subfolders appear, MayChoose
 * separately whether a visible object may be taken. A subscriber passed in is hung on the lists
 * and idx members read on the way.
 */
#include "app/SelectionRules.h"

#include <algorithm>

#include "business/BusinessClasses.h"
#include "kern/KernList.h"

namespace kalmor {

namespace {

// Hands the member back unchanged so that a read can be watched in passing; a null member or
// subscriber simply subscribes nothing.
template <class M>
M* Watched(M* member, TKernSubscriber* subscriber) {
    if (member && subscriber) member->DefaultSubscribe(subscriber, RequestResubscribe);
    return member;
}

// Anything that is not a TAbstractOrdner counts as index 0.
int IdxOf(TKernObject* object) {
    auto* folder = dynamic_cast<TAbstractOrdner*>(object);
    return folder ? folder->IdxMember()->GetAsInteger() : 0;
}

void SortByIdx(std::vector<TKernObject*>& objects, TKernSubscriber* subscriber) {
    for (TKernObject* object : objects)
        if (auto* folder = dynamic_cast<TAbstractOrdner*>(object)) Watched(folder->IdxMember(), subscriber);
    // Stable, so folders with the same idx keep the order of their list.
    std::stable_sort(objects.begin(), objects.end(),
                     [](TKernObject* a, TKernObject* b) { return IdxOf(a) < IdxOf(b); });
}

std::vector<TKernObject*> ObjectsOf(TKernObjectList* list, TKernSubscriber* subscriber = nullptr) {
    std::vector<TKernObject*> objects;
    if (!list) return objects;
    // Subscribed before reading, so an empty list is watched too.
    Watched(list, subscriber);
    for (int i = 0; i < list->Count(); ++i)
        if (TKernObject* object = list->GetKernObject(i)) objects.push_back(object);
    return objects;
}

// Looks one level down and does not ask whether those subfolders would be shown themselves.
bool HasSubfolders(TKernObject* object) {
    auto* folder = dynamic_cast<TOrdner*>(object);
    return folder && folder->SubordnerMember()->Count() > 0;
}

// A container without a role sorts as 0.
int RoleOrderOf(TKernObject* object) {
    auto* container = dynamic_cast<TLinkContainer*>(object);
    TLinkRolle* role = container ? container->RolleObject() : nullptr;
    return role ? role->orderIdxMember()->GetAsInteger() : 0;
}

}  // namespace

TFolderChoice::TFolderChoice(TMode mode, TClass entryClass, TClass kind)
    : mode_(mode), entryClass_(entryClass), kind_(kind) {
    // A kind given by the caller wins over the mode's own.
    if (kind_) return;
    switch (mode_) {
    case TMode::Folders: kind_ = TOrdner::StaticClass(); break;
    case TMode::AbstractFolders: kind_ = TAbstractOrdner::StaticClass(); break;
    case TMode::Containers: kind_ = TContainer::StaticClass(); break;
    }
}

std::string TFolderChoice::RootExpression() const {
    // Must describe the same objects in the same order as Roots, which builds the level in code;
    // change both together.
    const std::string folders =
        "rootEintraege->select(oclIsKindOf(AbstractOrdner))->oclAsType(AbstractOrdner)->orderby(idx)";
    return mode_ == TMode::Containers ? "self->union(" + folders + ")" : folders;
}

std::vector<TKernObject*> TFolderChoice::Roots(TProjektbearbeiter* user, TKernSubscriber* subscriber) const {
    std::vector<TKernObject*> roots;
    if (!user) return roots;
    // The user is added apart from the folders, so that sorting them by idx cannot move it from
    // the front.
    if (mode_ == TMode::Containers) roots.push_back(user);
    std::vector<TKernObject*> folders;
    for (TKernObject* entry : ObjectsOf(user->RootEintraegeMember(), subscriber))
        if (dynamic_cast<TAbstractOrdner*>(entry)) folders.push_back(entry);
    SortByIdx(folders, subscriber);
    roots.insert(roots.end(), folders.begin(), folders.end());
    return roots;
}

bool TFolderChoice::Shows(TKernObject* object) const {
    if (!entryClass_) return true;
    auto* folder = dynamic_cast<TOrdner*>(object);
    // Anything but a TOrdner fails here, while the other modes go on to test a plain container.
    if (mode_ == TMode::Folders)
        return folder && (folder->CanContainClass(entryClass_) || HasSubfolders(folder));
    if (folder) return folder->ContainsClass(entryClass_) || HasSubfolders(folder);
    auto* container = dynamic_cast<TContainer*>(object);
    return container && container->ContainsClass(entryClass_);
}

std::vector<TKernObject*> TFolderChoice::Children(TKernObject* node, TKernSubscriber* subscriber) const {
    std::vector<TKernObject*> children;
    if (auto* folder = dynamic_cast<TOrdner*>(node)) {
        for (TKernObject* sub : ObjectsOf(folder->SubordnerMember(), subscriber)) {
            // Shows depends on whether the subfolder has subfolders itself, so that list is
            // watched before the test, for hidden subfolders too.
            if (auto* subfolder = dynamic_cast<TOrdner*>(sub)) Watched(subfolder->SubordnerMember(), subscriber);
            if (Shows(sub)) children.push_back(sub);
        }
        SortByIdx(children, subscriber);
    } else if (auto* entry = dynamic_cast<TUserEintrag*>(node); entry && !dynamic_cast<TContainer*>(node)) {
        // Reached for an entry that is not itself a container; a container that is no TOrdner thus
        // has no children.
        for (TKernObject* object : ObjectsOf(entry->ContainersMember(), subscriber)) {
            auto* container = dynamic_cast<TContainer*>(object);
            if (container && (!entryClass_ || container->ContainsClass(entryClass_))) children.push_back(object);
        }
        std::stable_sort(children.begin(), children.end(),
                         [](TKernObject* a, TKernObject* b) { return RoleOrderOf(a) < RoleOrderOf(b); });
    }
    return children;
}

// Stricter than Shows: a folder that is visible just because it has subfolders cannot be chosen
// when it fails the test for the entry class.
bool TFolderChoice::MayChoose(TKernObject* object) const {
    if (!object || !object->InheritsFrom(kind_)) return false;
    if (!entryClass_) return true;
    auto* container = dynamic_cast<TContainer*>(object);
    if (!container) return false;
    return mode_ == TMode::Folders ? container->CanContainClass(entryClass_) : container->ContainsClass(entryClass_);
}

// Null fails each cast and gets the general dialog.
TFolderDialogKind FolderDialogKindOf(TKernObject* folder) {
    if (dynamic_cast<TOrdner*>(folder)) return TFolderDialogKind::Ordner;
    if (dynamic_cast<TAbfrageOrdner*>(folder)) return TFolderDialogKind::AbfrageOrdner;
    if (dynamic_cast<TSqlOrdner*>(folder)) return TFolderDialogKind::SqlOrdner;
    if (dynamic_cast<TExpressionOrdner*>(folder)) return TFolderDialogKind::ExpressionOrdner;
    return TFolderDialogKind::General;
}

std::vector<TSelectableClass> SelectableClasses(bool openEntries) {
    std::vector<TSelectableClass> classes{
        {"UserEintrag", "alle Einträge"}, {"Adresseintrag", "Adressen"},          {"Firma", "Firmen"},
        {"Person", "Personen"},           {"Kontakt", "Kontakte"},                {"Paar", "Paare"},
        {"EinfacheAdresse", "Einfache Adressen"}, {"Projekt", "Projekte"},        {"Projektphase", "Projektphasen"},
        {"Projektbearbeiter", "Bearbeiters"}};
    // Just these three entries depend on the flag; those before and after are the same in both
    // lists.
    if (openEntries) {
        classes.push_back({"OffeneLeistung", "Offene Leistungen"});
        classes.push_back({"OffeneSpesen", "Offene Spesen"});
        classes.push_back({"OffeneAuslage", "Offene Auslagen"});
    } else {
        classes.push_back({"Leistung", "Leistungen"});
        classes.push_back({"Spesen", "Spesen"});
        classes.push_back({"Auslage", "Auslagen"});
    }
    classes.push_back({"Rechnung", "Rechnungen"});
    classes.push_back({"Aktivitaet", "Aktivitäten"});
    classes.push_back({"Vorschuss", "Vorschüsse"});
    return classes;
}

}  // namespace kalmor
