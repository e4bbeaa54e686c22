// Folders of the explorer tree: plain folders with their entries and
// subfolders, the singleton top folders, the personal folder of a user,
// expression folders, SQL folders and query folders.
#include <algorithm>
#include <memory>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/common/ObjectValues.h"
#include "business/common/UserSqlCheck.h"
#include "business/common/glbProjekt.h"
#include "business/common/qorSessionAccess.h"
#include "business/links/BLinks.h"
#include "business/core/BUserEintrag.h"
#include "business/BusinessClasses.h"
#include "business/core/Sync.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "kern/KernEvaluator.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/sql/SqlUtils.h"
#include "persistence/sysdb/qorSystemDb.h"

namespace kalmor {

namespace {

// Goes from the object to the class list of its object space and looks the class up there. A null
// class gives nullptr, so callers such as CanContainClass only have to test the result.
TKernClassRTInfo* ClassInfoOf(TKernObject* any, TClass cls) {
    return cls ? any->GetKernClassRTInfo()->GetSystemRTInfo()->GetClasses().FindByClass(cls) : nullptr;
}

// Passes nullptr through, so that the result of a lookup or of CommonSuperClass can go in
// untested.
TClass ObjectClassOf(TKernClassRTInfo* info) { return info ? info->GetObjectClass() : nullptr; }

// Command categories: 1 and 2 take the commands that create, 0 and 2 the
// others.
bool Creating(int32_t category) { return category == 1 || category == 2; }
bool Editing(int32_t category) { return category == 0 || category == 2; }

// Turns a comma text into one command per name. For "Ab,Cd" the first pass takes positions 0 to 2
// and goes on at 3, the second ends at 5 and sets start to 6, which ends the loop. Empty pieces
// are passed over, so "Ab,,Cd" also gives two commands.
void AddCreateCommands(std::vector<std::string>& cmdList, const std::string& names) {
    size_t start = 0;
    while (start < names.size()) {
        size_t end = names.find(',', start);
        // The last name has no comma after it and reaches to the end of the text.
        if (end == std::string::npos) end = names.size();
        if (end > start) cmdList.push_back("CmdCreateObject_" + names.substr(start, end - start));
        start = end + 1;
    }
}

// The classes of a type list as the bases of creatable classes.
std::vector<TKernClassRTInfo*> ClassesOf(TBATypeList* types) {
    std::vector<TKernClassRTInfo*> classes;
    // Null entries are kept here; CreateableClassNames passes over them.
    for (int t = 0; t < types->Count(); ++t) classes.push_back(types->Items(t));
    return classes;
}

// Every folder's list, after the kind's own filling: empty positions and
// entries that are not to be seen go, from the end.
void FilterEintraege(TKernObjectList* list) {
    // Going from the end, a removal moves only positions that were already looked at.
    for (int i = list->Count() - 1; i >= 0; --i) {
        // An empty position is recognised by its missing id, before an object is asked for.
        if (!list->GetObjectId(i)) {
            list->RemoveByIndex(i);
            continue;
        }
        // An object that is no TBusinessClassesRoot has no visibility check to ask, so it goes as
        // well.
        auto* entry = dynamic_cast<TBusinessClassesRoot*>(list->GetKernObject(i));
        if (!entry || !entry->CheckObjectVisible()) list->RemoveByIndex(i);
    }
}

// A folder that is its own parent loses the parent and the caller hears of
// it.
void CheckHierarchy(TAbstractOrdner* folder) {
    // Looks one step up only. Whoever walks a longer chain, as IsInOrdner and SubscribeToHierarchy
    // do, calls it for every folder on the way.
    if (folder->ParentordnerObject() != folder) return;
    // The parent is cleared before the exception is raised, so the next walk finds a folder that
    // ends its chain instead of raising again.
    folder->SetParentordnerObject(nullptr);
    throw ExonBusinessRuleError(
        folder, "CheckHierarchy", nullptr,
        Format(Translate("Ungültige Ordnerhierarchie: Ordner %s, Id:%s hat sich selbst als Oberordner. Oberordner "
                         "Zuordnung wurde zurückgesetzt."),
               {TextOf(folder), folder->GetId() ? folder->GetId()->AsString() : std::string()}));
}

// The first personal folder among the root entries of the logged-in user. Without a login, or when
// that user has no such folder, the result is nullptr, and callers must test it before they hand
// it to IsInOrdner.
TPersoenlicherOrdner* PersonalFolderOfLogin() {
    TQorSession* session = links::Session();
    TProjektbearbeiter* login = SessionLogin(session);
    if (!login) return nullptr;
    TKernMultiLink* roots = login->PersRootEintraegeMember();
    for (int i = 0; i < roots->Count(); ++i)
        if (auto* folder = dynamic_cast<TPersoenlicherOrdner*>(roots->GetKernObject(i))) return folder;
    return nullptr;
}

// Walks from the folder itself up to the top, so the singleton folder counts as being in itself.
// The test is by inheritance, so descendants of the singleton class count too.
bool InSingleton(TAbstractOrdner* folder, TClass singleton) {
    for (TAbstractOrdner* f = folder; f; f = f->ParentordnerObject()) {
        if (f->InheritsFrom(singleton)) return true;
        // A folder that is its own parent would keep this loop running for ever. The walk just
        // ends here, without the reset and the exception of CheckHierarchy.
        if (f->ParentordnerObject() == f) break;
    }
    return false;
}

void LoadAll(TKernObjectList* list) {
    // The guard keeps an empty list from asking for the range 0 to -1. The others ask for the
    // whole range in one call, before the caller goes through the objects one by one.
    if (list->Count() > 0) list->EnsureRange(0, list->Count() - 1);
}

}  // namespace

// ---------------------------------------------------------------- every folder

void TAbstractOrdner::InitializeNew() {
    TContainer::InitializeNew();
    // -1 stands for "no icon of its own"; CalcIconIndex then takes the icon of the class.
    PersistentIconMember()->SetAsInteger(-1);
}

std::string TAbstractOrdner::GetStringRepresentation(int32_t representation) {
    return StringRepOrMember(this, representation, BezeichnungMember());
}

// Has to name the same member as GetStringRepresentation; otherwise a changed text would not reach
// whoever shows it.
void TAbstractOrdner::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    SubscribeToStringRepOrMember(this, subscriber, requestedEvent, BezeichnungMember());
}

int32_t TAbstractOrdner::CalcIconIndex(TKernSubscriber* subscriber, int32_t requestedEvent) {
    Subscribe(PersistentIconMember(), subscriber, requestedEvent);
    const int32_t icon = PersistentIconMember()->GetAsInteger();
    // Only -1 falls back to the class icon, so 0 is a valid icon of the folder's own.
    return icon != -1 ? icon : GetClassIconIndexOf(ClassType());
}

// A folder is in itself, and the answer for a null folder is false once the top is reached. Since
// CheckHierarchy runs before the comparison, a folder on the way that is its own parent loses that
// parent and raises, even when it is the folder looked for.
bool TAbstractOrdner::IsInOrdner(TAbstractOrdner* ord) {
    for (TAbstractOrdner* f = this; f; f = f->ParentordnerObject()) {
        CheckHierarchy(f);
        if (f == ord) return true;
    }
    return false;
}

// Subscribes to the parent link of every folder up to the top, because moving any of them changes
// what this folder lies in. The event is a resubscribe, as the chain to listen to is then a
// different one.
void TAbstractOrdner::SubscribeToHierarchy(TKernSubscriber* subscriber) {
    for (TAbstractOrdner* f = this; f; f = f->ParentordnerObject()) {
        CheckHierarchy(f);
        Subscribe(f->ParentordnerMember(), subscriber, RequestResubscribe);
    }
}

// Takes only the folder's own entries; TOrdner adds those of its subfolders. A null class takes
// entries of every class.
void TAbstractOrdner::GetEintraegeRekursiv(TClass eintraegeType, TKernObjectList* list) {
    TKernObjectList* entries = EintraegeMember();
    for (int i = 0; i < entries->Count(); ++i) {
        TKernObject* entry = entries->GetKernObject(i);
        if (entry && (!eintraegeType || entry->InheritsFrom(eintraegeType))) list->AddKernObject(entry);
    }
}

void TAbstractOrdner::GetParentAuswertProjections(TKernObjectList* list, TKernSubscriber* subscriber,
                                                  int32_t requestedEvent) {
    // Collects the folders from this one upwards. The search in the chain ends the walk at a
    // folder already met, so a circular chain ends too.
    std::vector<TAbstractOrdner*> chain;
    for (TAbstractOrdner* f = this; f && std::find(chain.begin(), chain.end(), f) == chain.end(); f = f->ParentordnerObject())
        chain.push_back(f);
    // Runs from the top down: for Root > A > B, called on B, the links of Root come first, then
    // those of A, then those of B. The list receives the link objects, not the projections they
    // lead to.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        TKernMultiLink* projections = (*it)->auswertProjectionsMember();
        Subscribe(projections, subscriber, requestedEvent);
        for (int i = 0; i < projections->Count(); ++i)
            if (TKernObject* link = projections->GetLinkObject(i)) list->AddKernObject(link);
    }
}

// A folder made in a folder goes below it. The creation context names the
// new object first and its owner after it, so the folder itself is passed
// over: it must never become its own parent.
void TAbstractOrdner::InitFromContext(TQorSession* session, TKernObjectList* context) {
    TEintrag::InitFromContext(session, context);
    // A context with fewer than two objects names no owner, and a parent that is already set is
    // kept.
    if (!context || context->Count() < 2 || ParentordnerObject()) return;
    TKernObject* first = context->GetKernObject(0);
    if (first == this) first = context->GetKernObject(1);
    // Only a TOrdner can take the folder in here; with any other owner the folder stays without a
    // parent.
    if (auto* parent = dynamic_cast<TOrdner*>(first); parent && parent != this) SetParentordnerObject(parent);
}

TEintrag* TAbstractOrdner::GetContainerParent() { return ParentordnerObject(); }

TKernObjectList* TAbstractOrdner::GetGridDefsMember() { return gridDefsMember(); }

bool TAbstractOrdner::CheckObjectVisible() { return true; }

// There is no answer for folders in general. The kinds of folder override it, from their type
// list, their expression or their sources.
TClass TAbstractOrdner::GetEintraegeType() { throw Exception("TAbstractOrdner.GetEintraegeType called."); }

// Decides in steps, each of which may replace the result of the one before: the container's rules,
// the ban on deleting, the user's personal folder, then the general folder right. isFinal tells
// the overriding methods to leave the result alone.
void TAbstractOrdner::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                                   TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    TContainer::DoCheckRight(session, right, memberName, subscriber, isFinal, result);
    // The answer depends on the folders above this one (personal, Stammdaten, Einstellungen), so a
    // move anywhere in the chain has to trigger a new check.
    if (subscriber) SubscribeToHierarchy(subscriber);
    // Whoever may not create folders of this class may not delete them either. This is final and
    // comes first, so it holds within the personal folder too.
    if (right == kRightDelete && !links::MayCreate(GetKernClassRTInfo())) {
        result = false;
        isFinal = true;
        return;
    }
    // Within the personal folder the user has every right that got this far. isFinal stays unset,
    // so that TOrdner can still refuse to delete the personal folder itself.
    if (TPersoenlicherOrdner* personal = PersonalFolderOfLogin(); personal && IsInOrdner(personal)) {
        result = true;
        return;
    }
    const bool masterData = InSingleton(this, TOrdnerStammdaten::StaticClass()) ||
                            InSingleton(this, TOrdnerEinstellungen::StaticClass());
    // Reading is open to everyone. Any other right needs kRightFolderLinksAdmin and a folder
    // outside Stammdaten and Einstellungen: below those two, even a user with that right only
    // reads as far as this check goes.
    result = right == kRightRead || (!masterData && UserHasRight(CurrentLogin(), kRightFolderLinksAdmin));
}

bool TAbstractOrdner::DoCheckCreate(TQorSession*, TKernSubscriber*, bool&) { return true; }

// ---------------------------------------------------------------- plain folders

void TOrdner::InitializeNew() {
    TAbstractOrdner::InitializeNew();
    // AddSubOrdner and GetCommandNames ask this flag, so a new folder takes subfolders until it is
    // cleared.
    CanHaveSubOrdnerMember()->SetAsBoolean(true);
    StichwortMember()->SetAsBoolean(false);
}

// Works in three steps: fetch the link objects from the database, copy the ids of the stored
// membership into the derived list, then drop what the user is not to see. The stored membership
// itself is not changed by the filter.
void TOrdner::DeriveEintraege(TKernElement*, bool subscribe) {
    const TKernPersistenceState state = GetPersistenceState();
    // A folder that is not saved yet has no link rows to look for, and the condition below needs
    // its id.
    if (state != bpsVirgin && state != bpsModifiedNew && GetId()) {
        // Brings the membership up to date with the database.
        TKernClassRTInfo* links = GetKernClassRTInfo()->GetSystemRTInfo()->FindClassByExpressionName("OrdnerLink");
        std::unique_ptr<TKernObjectList> found(new TKernObjectList(nullptr));
        // The found list is thrown away: what counts is that the link objects are fetched before
        // ordEintraegeMember is read below.
        GetKernSystem()->FetchObjectsBySQLCondition(found.get(), links, Format("ordner=%d", {GetId()->AsInteger()}), "");
    }
    if (subscribe) Subscribe(ordEintraegeMember(), EintraegeSubscriber_.get(), RequestResubscribe);
    TKernObjectList* entries = EintraegeMember();
    entries->Clear();
    TKernMultiLink* members = ordEintraegeMember();
    for (int i = 0; i < members->Count(); ++i) entries->AddId(members->GetObjectId(i));
    FilterEintraege(entries);
}

// Copies the stored subfolders into a list of its own for display. TOrdnerEinstellungen can
// therefore take folders out of the shown list while the stored links stay.
void TOrdner::DeriveSubordner(TKernElement*, bool subscribe) {
    if (subscribe) Subscribe(xSubordnerMember(), SubordnerSubscriber_.get(), RequestResubscribe);
    TKernObjectList* shown = SubordnerMember();
    shown->Clear();
    for (int i = 0; i < xSubordnerMember()->Count(); ++i) shown->AddId(xSubordnerMember()->GetObjectId(i));
}

void TOrdner::Add(TUserEintrag* eintrag) {
    // Null and entries already held are ignored, so UpdateInclusive and LinkNewEntry may call it
    // without checking first.
    if (eintrag && !ordEintraegeMember()->Includes(eintrag)) ordEintraegeMember()->AddKernObject(eintrag);
}

void TOrdner::LinkNewEntry(TUserEintrag* entry) { Add(entry); }

void TOrdner::AddSubOrdner(TOrdner* ordner) {
    // The flag is tested before the argument, so a folder without subfolders raises even for a
    // null folder.
    if (!CanHaveSubOrdnerMember()->GetAsBoolean())
        throw Exception("TOrdner: AddSubOrdner with CanHaveSubOrdner=false.");
    if (ordner && !xSubordnerMember()->Includes(ordner)) xSubordnerMember()->AddKernObject(ordner);
}

bool TOrdner::CanAdd(TUserEintrag* eintrag) {
    return eintrag && TypesMember()->Includes(eintrag->GetKernClassRTInfo());
}

// Asks the type list with Includes, as CanAdd does, whereas ContainsClass asks with Accepts.
// CheckLinkNewEntry relies on this one.
bool TOrdner::CanContainClass(TClass cls) {
    TKernClassRTInfo* info = ClassInfoOf(this, cls);
    return info && TypesMember()->Includes(info);
}

bool TOrdner::ContainsClass(TClass cls) {
    TKernClassRTInfo* info = ClassInfoOf(this, cls);
    return info && TypesMember()->Accepts(info);
}

TClass TOrdner::GetDefaultType() {
    TBATypeList* types = TypesMember();
    // Only the first type counts. If it is missing or does not conform to the root class of the
    // object space, there is no default.
    TKernClassRTInfo* first = types->Count() > 0 ? types->Items(0) : nullptr;
    return first && first->ConformsTo(GetKernClassRTInfo()->GetSystemRTInfo()->GetRootClass()) ? first->GetObjectClass()
                                                                                                : nullptr;
}

TClass TOrdner::GetEintraegeType() { return ObjectClassOf(TypesMember()->CommonSuperClass()); }

TClass TOrdner::GetValueType(TKernSubscriber* subscriber, int32_t requestedEvent) {
    Subscribe(TypesMember(), subscriber, requestedEvent);
    TClass type = GetEintraegeType();
    // Without a common superclass, for instance because the types share none, the entries are
    // taken to be TUserEintrag.
    return type ? type : TUserEintrag::StaticClass();
}

std::string TOrdner::GetSubordnerTypeName() { return "Ordner"; }

std::string TOrdner::GetCreateableClasses(TKernSubscriber* subscriber) {
    // The listed types serve as bases here, so their creatable subclasses are offered too.
    return links::CreateableClassNames(this, ClassesOf(TypesMember()), subscriber);
}

// Raises unless the folder takes the class and the user may write its membership; a return means
// that both hold. A null class ends in the first exception, with an empty class name.
void TOrdner::CheckLinkNewEntry(TClass cls) {
    if (!CanContainClass(cls))
        throw Exception(Format("Container %s cannot contain object of class %s.", {TextOf(this), cls ? cls->Name : ""}));
    if (!CheckRight(links::Session(), kRightWrite, "ordEintraege"))
        throw Exception(Format("Not allowed to add entry to container %s.", {TextOf(this)}));
}

void TOrdner::RefreshEintraege() { ordEintraegeMember()->BringUpToDate(); }

// Adds commands in two stages: first for entries of the folder's types, then for new subfolders.
// The second stage has conditions of its own, so a user may be offered entries but no subfolders.
void TOrdner::GetCommandNames(std::vector<std::string>& cmdList, int32_t category,
                              TKernSubscriber* subscriber, int32_t reqEvent) {
    TAbstractOrdner::GetCommandNames(cmdList, category, subscriber, reqEvent);
    TQorSession* session = links::Session();
    // Commands that create need a logged-in user and a category that takes them, which is 1 or 2.
    if (!session || !session->LoginObject() || !Creating(category)) return;
    AddCreateCommands(cmdList, GetCreateableClasses(subscriber));
    if (!GetExpandable() || !CanHaveSubOrdnerMember()->GetAsBoolean()) return;
    TPersoenlicherOrdner* personal = PersonalFolderOfLogin();
    // Subfolders may be made by users with the folder admin right, and by everyone within their
    // own personal folder.
    if (!UserHasRight(CurrentLogin(), kRightFolderLinksAdmin) && !(personal && IsInOrdner(personal))) return;
    TKernSystemRTInfo* rt = GetKernClassRTInfo()->GetSystemRTInfo();
    // The first kind comes from GetSubordnerTypeName, so a derived folder class can name its own.
    // A kind that the model does not have, or that the user may not create, is passed over.
    for (const std::string& name : {GetSubordnerTypeName(), std::string("ExpressionOrdner"), std::string("SqlOrdner"),
                                    std::string("AbfrageOrdner")})
        if (TKernClassRTInfo* c = rt->FindClassByExpressionName(name); c && links::MayCreate(c, subscriber))
            cmdList.push_back("CmdCreateObject_" + name);
}

// Sees to it that every candidate entry is held somewhere below an inclusive folder, and puts the
// rest into the default folder. With candidates A, B and C, where A lies in a subfolder and B is
// shown by an expression folder below, only C is added to the default folder.
void TOrdner::UpdateInclusive(TKernSubscriber* subscriber) {
    // These subscriptions come before the early return, so that setting the flag or the default
    // folder later brings the method back.
    Subscribe(InclusiveMember(), subscriber, RequestResubscribe);
    Subscribe(BaseOrdnerMember(), subscriber, RequestResubscribe);
    Subscribe(DefaultOrdnerMember(), subscriber, RequestResubscribe);
    TOrdner* target = DefaultOrdnerObject();
    // A flag without a value counts as off, and without a default folder there is nowhere to put
    // the entries.
    if (InclusiveMember()->IsNull() || !InclusiveMember()->GetAsBoolean() || !target) return;
    std::unique_ptr<TKernObjectList> candidates(new TKernObjectList(nullptr));
    // The candidates are the entries of the base folder or, without one, all objects of the
    // classes in SubordnerTypes.
    if (TAbstractOrdner* base = BaseOrdnerObject()) {
        Subscribe(base->EintraegeMember(), subscriber, RequestResubscribe);
        links::AddObjects(base->EintraegeMember(), candidates.get());
    } else {
        TBATypeList* types = SubordnerTypesMember();
        for (int t = 0; t < types->Count(); ++t) {
            if (!types->Items(t)) continue;
            TKernClass* extent = GetKernSystem()->GetClassByExpressionName(types->Items(t)->GetExpressionName());
            // Listening to the extent catches objects of the class that are made later.
            Subscribe(extent, subscriber, RequestResubscribe);
            links::AddObjects(extent, candidates.get());
        }
    }
    LoadAll(candidates.get());
    // Entries that the expression folders below this one show count as held.
    std::unique_ptr<TKernObjectList> shown(new TKernObjectList(nullptr));
    // A stack of folders still to visit takes the place of recursion, starting with this folder.
    std::vector<TOrdner*> pending{this};
    while (!pending.empty()) {
        TOrdner* f = pending.back();
        pending.pop_back();
        TKernMultiLink* subs = f->xSubordnerMember();
        for (int i = subs->Count() - 1; i >= 0; --i) {
            TKernObject* sub = subs->GetKernObject(i);
            // The test for an expression folder comes first: its entries are taken and the walk
            // does not go below it. SQL folders derive from it and are handled the same way. Plain
            // folders go on the stack.
            if (auto* expression = dynamic_cast<TExpressionOrdner*>(sub))
                links::AddObjects(expression->EintraegeMember(), shown.get());
            else if (auto* plain = dynamic_cast<TOrdner*>(sub))
                pending.push_back(plain);
        }
    }
    for (int i = 0; i < candidates->Count(); ++i) {
        auto* entry = dynamic_cast<TUserEintrag*>(candidates->GetKernObject(i));
        if (!entry) continue;
        // An entry that is taken out of its folder later has to be checked again.
        Subscribe(entry->ordnerMember(), subscriber, RequestResubscribe);
        bool held = shown->Includes(entry);
        TKernMultiLink* folders = entry->ordnerMember();
        // IsInOrdner also holds for the folder itself, so an entry lying directly in this one
        // counts as held. The loop ends at the first folder that fits.
        for (int k = 0; !held && k < folders->Count(); ++k)
            if (auto* f = dynamic_cast<TAbstractOrdner*>(folders->GetKernObject(k))) held = f->IsInOrdner(this);
        if (!held) target->Add(entry);
    }
}

int32_t TOrdner::CalcIconIndex(TKernSubscriber* subscriber, int32_t requestedEvent) {
    Subscribe(InclusiveMember(), subscriber, RequestResubscribe);
    Subscribe(ExclusiveMember(), subscriber, RequestResubscribe);
    const bool inclusive = IsTrue(InclusiveMember());
    const bool exclusive = IsTrue(ExclusiveMember());
    if (inclusive || exclusive) {
        // Asking for the icon is what keeps an inclusive folder complete: the call can add entries
        // to the default folder. For a folder that is only exclusive it returns early, and just
        // the icon 41 remains.
        UpdateInclusive(subscriber);
        return 41;
    }
    return TAbstractOrdner::CalcIconIndex(subscriber, requestedEvent);
}

// Takes the folder's own entries first, then goes into each subfolder in turn. The call is
// virtual, so each kind of folder below adds its entries in its own way.
void TOrdner::GetEintraegeRekursiv(TClass eintraegeType, TKernObjectList* list) {
    TAbstractOrdner::GetEintraegeRekursiv(eintraegeType, list);
    TKernMultiLink* subs = xSubordnerMember();
    for (int i = 0; i < subs->Count(); ++i)
        if (auto* sub = dynamic_cast<TAbstractOrdner*>(subs->GetKernObject(i))) sub->GetEintraegeRekursiv(eintraegeType, list);
}

void TOrdner::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                           TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    TAbstractOrdner::DoCheckRight(session, right, memberName, subscriber, isFinal, result);
    if (isFinal) return;
    // The base class grants every right within the personal folder; this takes back deleting the
    // personal folder itself.
    if (right == kRightDelete && this == PersonalFolderOfLogin()) {
        result = false;
        isFinal = true;
        return;
    }
    // For these members the result of the base class is replaced. A user who has only
    // kRightFolderLinksUser may thus change the entries of a folder, but not settings such as
    // INCLUSIVE or BASEORDNER.
    if (memberName == "ORDEINTRAEGE") {
        result = right == kRightRead || UserHasRight(CurrentLogin(), kRightFolderLinksAdmin) || UserHasRight(CurrentLogin(), kRightFolderLinksUser);
    } else if (memberName == "INCLUSIVE" || memberName == "EXCLUSIVE" || memberName == "DEFAULTORDNER" ||
               memberName == "BASEORDNER" || memberName == "STICHWORT") {
        result = right == kRightRead || UserHasRight(CurrentLogin(), kRightFolderLinksAdmin);
    }
}

// Membership: an entry stays in one direct subfolder of an exclusive folder.
void TOrdnerLink::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TBusinessClassesRoot::QorMemberChanged(Session, Sender);
    // Reacts only to the two ends of the link. If they are set one after the other, the first
    // change returns below because the other end is still missing, and the second does the work.
    if (Sender != ordnerMember() && Sender != ordEintraegeMember()) return;
    TOrdner* folder = ordnerObject();
    TUserEintrag* entry = ordEintraegeObject();
    if (!folder || !entry) return;
    TOrdner* parent = folder->ParentordnerObject();
    if (!parent || parent->ExclusiveMember()->IsNull() || !parent->ExclusiveMember()->GetAsBoolean()) return;
    TKernMultiLink* folders = entry->ordnerMember();
    // With the subfolders S1 and S2 of an exclusive folder, linking an entry of S1 to S2 removes
    // it from S1. The new link stays, as do links to folders below other parents.
    for (int i = folders->Count() - 1; i >= 0; --i) {
        auto* other = dynamic_cast<TOrdner*>(folders->GetKernObject(i));
        if (other && other != folder && other->ParentordnerObject() == parent) folders->RemoveByIndex(i);
    }
}

// ---------------------------------------------------------------- singleton folders

TSingletonOrdner* TSingletonOrdner::GetInstance() { return SingletonOrdnerInstance(StaticClass()); }

// Users may not create singleton folders: the program does.
TSingletonOrdner* SingletonOrdnerInstance(TClass folderClass) {
    // The cast is not checked, so the class must be a singleton folder class. The true asks for a
    // new object to be made inside a system context.
    return static_cast<TSingletonOrdner*>(links::FirstOrNewObject(folderClass, true));
}

void TSingletonOrdner::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                                    TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    TOrdner::DoCheckRight(session, right, memberName, subscriber, isFinal, result);
    // Replaces whatever TOrdner granted, including the rights on the entries: a singleton folder
    // can only be read, unless an earlier step made its answer final.
    if (!isFinal) result = right == kRightRead;
}

bool TSingletonOrdner::DoCheckCreate(TQorSession*, TKernSubscriber*, bool&) { return false; }

// Leaves the decision to the delete right and only chooses how a refusal is reported, as an
// exception or as false.
bool TSingletonOrdner::CheckDelete(bool raiseException, TKernObjectList*) {
    if (CheckRight(links::Session(), kRightDelete)) return true;
    if (raiseException) throw ExonError(this, "CheckDelete", "Singleton Ordner lässt sich nicht löschen.");
    return false;
}

void TOrdnerOeffentlich::InitializeNew() {
    TSingletonOrdner::InitializeNew();
    BezeichnungMember()->SetAsString("öffentliche Ordner");
    CanHaveSubOrdnerMember()->SetAsBoolean(true);
    IdxMember()->SetAsInteger(200);
}

void TOrdnerStammdaten::InitializeNew() {
    TSingletonOrdner::InitializeNew();
    BezeichnungMember()->SetAsString("Stammdaten");
    CanHaveSubOrdnerMember()->SetAsBoolean(true);
    IdxMember()->SetAsInteger(300);
}

void TOrdnerEinstellungen::InitializeNew() {
    TSingletonOrdner::InitializeNew();
    BezeichnungMember()->SetAsString("Einstellungen");
    CanHaveSubOrdnerMember()->SetAsBoolean(true);
    IdxMember()->SetAsInteger(500);
    // Has to follow the inherited call, which sets the icon to -1.
    PersistentIconMember()->SetAsInteger(5);
}

// Lets the base class fill the list and then, in the classic client only, takes out the property
// folders and those with one of the hidden ids. Only the shown list shrinks; the stored subfolders
// stay linked.
void TOrdnerEinstellungen::DeriveSubordner(TKernElement* member, bool subscribe) {
    TSingletonOrdner::DeriveSubordner(member, subscribe);
    if (!glbProjekt::IsClassicClient()) return;
    static const std::vector<std::string> hidden = {"FolderKondition", "FolderMwstTyp", "FolderPlzEintrag",
                                                    "FolderKommMittelTyp", "FolderIdGenerator"};
    TKernObjectList* shown = SubordnerMember();
    for (int i = shown->Count() - 1; i >= 0; --i) {
        auto* sub = dynamic_cast<TEintrag*>(shown->GetKernObject(i));
        if (!sub) continue;
        const std::string id = sub->EintragIDMember()->GetAsString();
        if (sub->InheritsFrom(TPropertyOrdner::StaticClass()) ||
            std::find(hidden.begin(), hidden.end(), id) != hidden.end())
            shown->RemoveByIndex(i);
    }
}

// ---------------------------------------------------------------- expression folders

int32_t TExpressionOrdner::GetClassIconIndex() { return 42; }

// Users with a logged-in session may create expression, SQL and query
// folders whatever their rights entries say.
bool TExpressionOrdner::DoCheckCreate(TQorSession*, TKernSubscriber*, bool& IsFinal) { return IsFinal = true; }

// Evaluates the folder's expression and lists the objects it yields. Without subscribe the
// subscriber is null, and the expression is evaluated without following changes.
void TExpressionOrdner::DeriveEintraege(TKernElement*, bool subscribe) {
    TKernSubscriber* subscriber = subscribe ? EintraegeSubscriber_.get() : nullptr;
    Subscribe(ExpressionMember(), subscriber, RequestResubscribe);
    TKernObjectList* entries = EintraegeMember();
    // Emptied before the evaluation, so that an empty or failing expression does not leave old
    // entries behind.
    entries->Clear();
    const std::string expression = ExpressionMember()->GetAsString();
    if (!expression.empty()) {
        TKernIndirectElement holder;
        // Read-checked: an expression that reads what the user may not read
        // lists nothing.
        TryEvaluateOcl(GetKernSystem(), expression, &holder, subscriber != nullptr, subscriber);
        TKernElement* value = holder.GetValue();
        // Only a list of objects or a single entry is taken over. An expression that yields
        // something else, such as a number or a text, lists nothing.
        if (dynamic_cast<TKernObjectList*>(value) || dynamic_cast<TEintrag*>(value)) links::AddObjects(value, entries);
    }
    FilterEintraege(entries);
}

// Finds the class from the type of the expression, without evaluating it. Only an expression typed
// as a list of objects gives one; for a single object the result is nullptr.
TClass TExpressionOrdner::GetEintraegeType() {
    TKernMetaElement* type = GetKernSystem()->GetEvaluator()->ExpressionType(
        ExpressionMember()->GetAsString(), GetKernSystem()->GetSystemTypeInfo(), false);
    auto* list = dynamic_cast<TKernListTypeInfo*>(type);
    auto* element = list ? dynamic_cast<TKernClassTypeInfo*>(list->GetElementType()) : nullptr;
    return element ? ObjectClassOf(element->GetClassRTInfo()) : nullptr;
}

TClass TExpressionOrdner::GetValueType(TKernSubscriber* subscriber, int32_t requestedEvent) {
    Subscribe(ExpressionMember(), subscriber, requestedEvent);
    return GetEintraegeType();
}

// The expression only says what is shown. What can be created here comes from the creator types,
// of which the first is the default.
TClass TExpressionOrdner::GetDefaultType() {
    TBATypeList* types = CreatorTypesMember();
    return types->Count() > 0 ? ObjectClassOf(types->Items(0)) : nullptr;
}

// Offers just the listed classes themselves, whereas TOrdner also offers their subclasses.
std::string TExpressionOrdner::GetCreateableClasses(TKernSubscriber* subscriber) {
    std::string text;
    TBATypeList* types = CreatorTypesMember();
    for (int t = 0; t < types->Count(); ++t)
        if (TKernClassRTInfo* c = types->Items(t); c && links::MayCreate(c, subscriber))
            text += (text.empty() ? "" : ",") + c->GetExpressionName();
    return text;
}

void TExpressionOrdner::GetCommandNames(std::vector<std::string>& cmdList, int32_t category,
                                        TKernSubscriber* subscriber, int32_t reqEvent) {
    TAbstractOrdner::GetCommandNames(cmdList, category, subscriber, reqEvent);
    if (Creating(category)) AddCreateCommands(cmdList, GetCreateableClasses(subscriber));
}

void TExpressionOrdner::RefreshEintraege() {
    TBATypeList* types = CreatorTypesMember();
    if (types->Count() == 0 || !types->Items(0)) return;
    TKernClass* extent = GetKernSystem()->GetClassByExpressionName(types->Items(0)->GetExpressionName());
    // The extent is marked as not fetched so that BringUpToDate reads it again instead of relying
    // on what was loaded before. Only the class of the first creator type is refreshed.
    extent->SetDbFetchState(KernFetchNotFetched);
    extent->BringUpToDate();
}

bool TExpressionOrdner::GetExpandable() { return EintragIDMember()->GetAsString() != "FolderPlzEintrag"; }

// ---------------------------------------------------------------- SQL folders

void TSqlOrdner::InitializeNew() {
    TExpressionOrdner::InitializeNew();
    AllowShowAllMember()->SetAsBoolean(true);
}

// Gives a folder without a condition the first of its formats: "a,b" yields "a", and a text
// without a comma is taken whole. A folder with a dialog keeps its empty condition, and an
// existing one is never overwritten.
void TSqlOrdner::EnsureWhereClause() {
    if (ShowDialogMember()->GetAsBoolean() || !WhereClauseMember()->GetAsString().empty()) return;
    const std::string formats = WhereFormatsMember()->GetAsString();
    if (formats.empty()) return;
    WhereClauseMember()->SetAsString(formats.substr(0, formats.find(',')));
}

std::string TSqlOrdner::GetPreparedWhereClause() { return SqlHelper().PrepareUserSql(WhereClauseMember()->GetAsString()); }

// Runs the folder's condition and fills the entries with the result. The expression of an SQL
// folder is the name of a class, not something to evaluate; if no such class exists, the entries
// stay as they are.
void TSqlOrdner::Refresh() {
    TKernClassRTInfo* cls =
        GetKernClassRTInfo()->GetSystemRTInfo()->FindClassByExpressionName(ExpressionMember()->GetAsString());
    if (!cls) return;
    // Declared outside the try block so that the error message can show it. It is still empty if
    // the failure came before the condition was prepared.
    std::string prepared;
    // Pending changes are saved first, so that the query sees them. This stands outside the try
    // block, so a failed save is not reported as an error of the SQL query.
    SaveBeforeReading();
    try {
        TKernObjectList* entries = EintraegeMember();
        entries->Clear();
        const std::string where = WhereClauseMember()->GetAsString();
        // An empty condition lists nothing; all objects have to be asked for with ALL.
        if (where.empty()) return;
        // ALL, in capitals and with blanks around it allowed, fetches the whole class and is never
        // handled as SQL.
        if (text::Trim(where) == "ALL") {
            GetKernSystem()->FetchAllObjectsOfClass(entries, cls);
            return;
        }
        prepared = GetPreparedWhereClause();
        links::FetchByUserSql(GetKernSystem(), cls, prepared, OrderClauseMember()->GetAsString(), entries);
    } catch (const std::exception& e) {
        // Whatever was filled in before the error goes, so the folder does not show half a result.
        // Every exception leaves here as a business rule error that names the condition.
        EintraegeMember()->Clear();
        throw ExonBusinessRuleError(this, "Refresh", nullptr,
                                    Format(Translate("Fehler in SQL Abfrage %s: %s"), {prepared, e.what()}));
    }
}

void links::FetchByUserSql(TKernSystem* system, TKernClassRTInfo* cls, const std::string& preparedWhere, std::string order,
                           TKernObjectList* list, bool checkCondition) {
    // The condition is a user's SQL: only its first statement runs, and only
    // as a read outside any write transaction.
    if (order.empty()) order = SqlHelper().OrderByColumns(preparedWhere);
    // The order has to be taken from the condition before it is cut off here. From "Name like 'A%'
    // order by Name" the name goes into the order and the comparison stays as the condition,
    // unless the caller gave an order, which then wins.
    const std::string condition = SqlHelper().RemoveOrderBy(preparedWhere);
    // It names only what the logged-in user may read.
    TUserSqlColumns columns(cls, glbProjekt::Session(), "WhereClause");
    // Condition and order are checked together, since both go into the query as text.
    if (checkCondition) columns.CheckFreeSql(condition, order);
    // Raises instead of reading when a transaction is open, so callers save first, as Refresh
    // does.
    if (GetSystemDatabase()->GetInTransaction())
        throw Exception("the condition runs only outside a write transaction");
    system->FetchObjectsBySQLCondition(list, cls, condition, order);
    // This also runs when the condition was not checked: objects that the user may not read leave
    // the list after the fetch.
    columns.DropUnreadable(list);
}

void TSqlOrdner::DeriveEintraege(TKernElement*, bool subscribe) {
    // May write the condition itself, so it runs before the subscription to that member is placed.
    EnsureWhereClause();
    if (subscribe) {
        Subscribe(WhereClauseMember(), EintraegeSubscriber_.get(), RequestReevaluate);
        Subscribe(OrderClauseMember(), EintraegeSubscriber_.get(), RequestReevaluate);
    }
    Refresh();
    FilterEintraege(EintraegeMember());
}

void TSqlOrdner::RefreshEintraege() { Refresh(); }

void TSqlOrdner::GetCommandNames(std::vector<std::string>& cmdList, int32_t category,
                                 TKernSubscriber* subscriber, int32_t reqEvent) {
    TExpressionOrdner::GetCommandNames(cmdList, category, subscriber, reqEvent);
    if (Editing(category) && ShowDialogMember()->GetAsBoolean()) cmdList.push_back("CMDSQLDIALOG");
}

// The expression names the class directly, so a lookup by name replaces the type evaluation of the
// expression folders.
TClass TSqlOrdner::GetEintraegeType() {
    return ObjectClassOf(GetKernClassRTInfo()->GetSystemRTInfo()->FindClassByExpressionName(ExpressionMember()->GetAsString()));
}

TClass TSqlOrdner::GetValueType(TKernSubscriber* subscriber, int32_t requestedEvent) {
    Subscribe(ExpressionMember(), subscriber, requestedEvent);
    return GetEintraegeType();
}

// ---------------------------------------------------------------- query folders

TKernObject* TAbfrageSource::ModifOwner() { return OrdnerObject(); }

void TAbfrageSource::InitializeNew() {
    TBusinessClassesRoot::InitializeNew();
    // "self" leaves the current value as it is; DeriveEintraege passes over an expression step
    // with this text.
    ExpressionMember()->SetAsString("self");
}

namespace {

// The sources of a query folder by their processing order.
std::vector<TAbfrageSource*> OrderedSources(TAbfrageOrdner* folder, TKernSubscriber* subscriber) {
    // Subscribes to the sources and to the number of each, so that adding, removing or renumbering
    // one brings a new evaluation.
    TKernMultiLink* sources = folder->sourcesMember();
    Subscribe(sources, subscriber, RequestResubscribe);
    std::vector<TAbfrageSource*> ordered;
    for (int i = 0; i < sources->Count(); ++i)
        if (auto* s = dynamic_cast<TAbfrageSource*>(sources->GetKernObject(i))) {
            Subscribe(s->OrderIdxMember(), subscriber, RequestResubscribe);
            ordered.push_back(s);
        }
    // The sort is stable, so sources with the same number keep the order they have in the link.
    std::stable_sort(ordered.begin(), ordered.end(), [](TAbfrageSource* a, TAbfrageSource* b) {
        return a->OrderIdxMember()->GetAsInteger() < b->OrderIdxMember()->GetAsInteger();
    });
    return ordered;
}

// The ids that a source's folder holds: those of its entries, or for an SQL
// folder those matching its condition, without loading the objects.
void SourceFolderIds(TAbstractOrdner* folder, TKernObjectList* ids) {
    // An SQL folder is refreshed explicitly, so its condition runs again each time it serves as a
    // source. Other folders give what their entries member holds.
    auto* sql = dynamic_cast<TSqlOrdner*>(folder);
    if (!sql) {
        links::AddObjects(folder->EintraegeMember(), ids);
        return;
    }
    // Must come before Refresh, which lists nothing for an empty condition.
    sql->EnsureWhereClause();
    sql->Refresh();
    links::AddObjects(sql->EintraegeMember(), ids);
}

}  // namespace

// Follows the type of the result through the first idx sources without evaluating them, starting
// from the type of the object space. An idx beyond the number of sources takes them all. The
// result can be nullptr when a step has no known type.
TKernElement* TAbfrageOrdner::GetSourceTypeInfo(int32_t idx, TKernSubscriber* subscriber, int32_t) {
    TKernSystemTypeInfo* systemType = GetKernSystem()->GetSystemTypeInfo();
    TKernMetaElement* type = systemType;
    std::vector<TAbfrageSource*> sources = OrderedSources(this, subscriber);
    for (int32_t i = 0; i < idx && i < static_cast<int32_t>(sources.size()); ++i) {
        TAbfrageSource* s = sources[i];
        Subscribe(s->OrdnerMember(), subscriber, RequestResubscribe);
        Subscribe(s->ExpressionMember(), subscriber, RequestResubscribe);
        TAbstractOrdner* folder = s->OrdnerObject();
        const std::string expression = s->ExpressionMember()->GetAsString();
        if (!folder) {
            // A source without a folder applies its expression to the type reached so far; an
            // empty one changes nothing.
            if (!expression.empty()) type = GetKernSystem()->GetEvaluator()->ExpressionType(expression, type, false);
            continue;
        }
        TKernClassRTInfo* folderClass = ClassInfoOf(this, folder->GetEintraegeType());
        TKernMetaElement* folderType =
            folderClass ? systemType->GetListTypeInfoByElement(folderClass->GetClassTypeInfo()) : nullptr;
        auto* current = dynamic_cast<TKernListTypeInfo*>(type);
        // The first folder sets the type, as there is no list yet to combine it with.
        if (type == systemType || !current) {
            type = folderType;
        } else if (s->OperatorMember()->GetAsInteger() == 0) {
            // Adding a folder widens the type to the nearest class that both sides conform to: a
            // list of B and a folder of C, both directly below A, give a list of A. The other
            // operators only take objects away, so they leave the type alone.
            auto* a = dynamic_cast<TKernClassTypeInfo*>(current->GetElementType());
            TKernClassRTInfo* common = nullptr;
            if (a && folderClass)
                for (TKernClassRTInfo* c = a->GetClassRTInfo(); c && !common; c = c->GetSuperClass())
                    if (folderClass->ConformsTo(c)) common = c;
            type = common ? systemType->GetListTypeInfoByElement(common->GetClassTypeInfo()) : nullptr;
        }
    }
    return type;
}

TClass TAbfrageOrdner::GetValueType(TKernSubscriber* subscriber, int32_t requestedEvent) {
    Subscribe(sourcesMember(), subscriber, requestedEvent);
    return GetEintraegeType();
}

TClass TAbfrageOrdner::GetEintraegeType() {
    // Passes all sources and no subscriber: this only asks for the type and does not follow
    // changes.
    auto* list = dynamic_cast<TKernListTypeInfo*>(
        GetSourceTypeInfo(static_cast<int32_t>(sourcesMember()->Count()), nullptr, RequestReevaluate));
    auto* element = list ? dynamic_cast<TKernClassTypeInfo*>(list->GetElementType()) : nullptr;
    return element ? ObjectClassOf(element->GetClassRTInfo()) : nullptr;
}

int32_t TAbfrageOrdner::GetClassIconIndex() { return 42; }

bool TAbfrageOrdner::DoCheckCreate(TQorSession*, TKernSubscriber*, bool& IsFinal) { return IsFinal = true; }

// Runs the sources in order, each working on the result of the one before. Operator 0 adds the
// folder's objects, 1 takes them away, 2 keeps only those in both, 3 evaluates an expression on
// the current value. From {1,2,3}, operator 1 with {2} leaves {1,3}, and operator 2 with {3,4}
// then leaves {3}.
void TAbfrageOrdner::DeriveEintraege(TKernElement*, bool subscribe) {
    TKernSubscriber* subscriber = subscribe ? EintraegeSubscriber_.get() : nullptr;
    std::vector<TAbfrageSource*> sources = OrderedSources(this, subscriber);
    // The current value: the object space at first, then a list of objects
    // (owned here) or an element the expressions reached.
    TKernElement* current = GetKernSystem();
    std::unique_ptr<TKernObjectList> currentList;
    std::unique_ptr<TKernIndirectElement> holder;
    for (size_t n = 0; n < sources.size(); ++n) {
        TAbfrageSource* s = sources[n];
        Subscribe(s->OperatorMember(), subscriber, RequestResubscribe);
        Subscribe(s->OrdnerMember(), subscriber, RequestResubscribe);
        Subscribe(s->ExpressionMember(), subscriber, RequestResubscribe);
        const int32_t op = s->OperatorMember()->GetAsInteger();
        const std::string expression = s->ExpressionMember()->GetAsString();
        if (op == 3) {
            if (expression.empty() || expression == "self") continue;
            // The expression is evaluated into a new holder because the current value may still
            // belong to the old one, which is released only by the assignment afterwards.
            auto next = std::make_unique<TKernIndirectElement>();
            TryEvaluateOcl(current, expression, next.get(), subscriber != nullptr, subscriber);
            holder = std::move(next);
            current = holder->GetValue();
            continue;
        }
        TAbstractOrdner* folder = s->OrdnerObject();
        // A source without a folder is passed over, unless it is an expression step.
        if (!folder) continue;
        Subscribe(folder->EintraegeMember(), subscriber, RequestResubscribe);
        auto list = std::make_unique<TKernObjectList>(nullptr);
        // Works on a copy of the current objects. The object space as current value means that
        // nothing has been collected yet, so the list starts empty.
        if (current != GetKernSystem()) links::AddObjects(current, list.get());
        std::unique_ptr<TKernObjectList> ids(new TKernObjectList(nullptr));
        SourceFolderIds(folder, ids.get());
        // The first source has nothing to work on, so its objects are added whatever its operator.
        // Operator 2 then keeps them all, while operator 1 takes them out again. The test for the
        // id keeps an object from being added twice.
        if (n == 0 || op == 0) {
            for (int i = 0; i < ids->Count(); ++i)
                if (list->IndexOfId(ids->GetObjectId(i)) < 0) list->AddId(ids->GetObjectId(i));
        }
        if (op == 1) {
            for (int i = 0; i < ids->Count(); ++i) {
                const int at = list->IndexOfId(ids->GetObjectId(i));
                if (at >= 0) list->RemoveByIndex(at);
            }
        }
        if (op == 2) {
            for (int i = list->Count() - 1; i >= 0; --i)
                if (ids->IndexOfId(list->GetObjectId(i)) < 0) list->RemoveByIndex(i);
        }
        // Replaces the previous list, which current may still point to, only now that its objects
        // have been copied.
        currentList = std::move(list);
        current = currentList.get();
    }
    TKernObjectList* entries = EintraegeMember();
    entries->Clear();
    // Set before the objects are added, since the value of an expression may name the same object
    // more than once.
    entries->SetDuplicateMode(TKernList::dmIgnore);
    // If no source took effect, current is still the object space and the folder stays empty
    // instead of listing everything.
    if (current != GetKernSystem()) links::AddObjects(current, entries);
    // Loads the objects together, before the filter looks at each of them.
    LoadAll(entries);
    FilterEintraege(entries);
}

}  // namespace kalmor
