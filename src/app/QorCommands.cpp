/*
 * Implements the commands through which business objects are edited, linked, filed, created,
 * deleted, refreshed and opened. Each command carries its input in fields that must be filled
 * before it is executed; DoIt reads them, and the editing commands check rights or link rules
 * before they change anything. The change commands find their member through EvaluateMember. The
 * creating commands hand a callback to CreateAndSave, which saves the new object and removes it
 * again on an error; the other commands call no save themselves.
 */
#include "app/QorCommands.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/core/SystemContext.h"
#include "business/core/UpdateDbTracker.h"
#include "business/users/RightKinds.h"
#include "foundation/AbstractGui.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"

namespace kalmor {

namespace {


// Representation 1 is also what TCmdChangeString reads and writes. Null, or an element that is no
// TKernDirectElement, gives an empty string, so captions can be built before the fields are
// filled.
std::string TextOf(TKernElement* element) {
    auto* direct = dynamic_cast<TKernDirectElement*>(element);
    return direct ? direct->GetStringRepresentation(1) : std::string();
}

std::string MemberName(TKernMember* member) {
    TKernMemberRTInfo* info = member->GetKernMemberRTInfo();
    return info ? info->GetExpressionName() : std::string();
}

// A required field is missing: a fault of the caller.
[[noreturn]] void Missing(const TCommand& command, const char* what) {
    throw ExonCmdError(Format("%s.DoIt: %s missing", {command.ClassName(), what}));
}

bool Ask(const std::string& text, TMsgIcon icon) {
    return GetGuiHelper()->MsgBox(text, GetTranslatedAppTitle(), {TMsgButtons::YesNo, icon}) == TMsgAnswer::Yes;
}

// The document folders on the local file system.
bool FolderExists(const std::string& path) {
    // The error_code overload does not throw; a path that cannot be examined counts as not
    // existing.
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}
void EnsurePath(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // A failure is only logged, so the caller has to test the folder again before using it.
    if (error) LogError("commands", Format("creating the folder %s failed: %s", {path, error.message()}));
}

TKernObject* CreateByName(TKernSystem* system, const std::string& className) {
    return system->CreateNewObjectByExpressionName(className);
}

// Deletes an object the command made, in the system context.
void DeleteCreated(TKernObject* object) {
    // The context object lives until the function returns and so covers both ways of deleting.
    TSystemContext context;
    if (auto* root = dynamic_cast<TBusinessClassesRoot*>(object)) {
        root->DeleteEintrag();
    } else {
        object->UnlinkAll();
        object->Delete();
    }
}

bool MayWrite(TQorSession* session, TBusinessClassesRoot* object, TKernMember* member) {
    return object->CheckMemberRight(session, kRightWrite, member);
}

TClass ClassOf(const std::string& expressionName) {
    TKernClassRTInfo* info =
        TKernSystem::DefaultSystem()->GetSystemRTInfo()->FindClassByExpressionName(expressionName);
    // Null for an unknown name; the callers test for it.
    return info ? info->GetObjectClass() : nullptr;
}

}  // namespace

void RegisterQorCommands() {
    // The delete command stands for the whole set: the commands are registered together, so
    // finding this one means the rest are there too.
    if (TCmdFactory::FindCommandClass("CMDDELETEOBJECT") == TCmdDeleteObject::StaticClass()) return;
    TCmdFactory::Register<TCmdDeleteObject>("CMDDELETEOBJECT", "Eintrag löschen", false);
    TCmdFactory::Register<TCmdRefresh>("CMDREFRESH", "Aktualisieren", false);
    TCmdFactory::Register<TCmdOpenFileDok>("CMDOPENFILEDOK", "Öffnen", false);
    TCmdFactory::Register<TCmdCreateObject>("CMDCREATEOBJECT", "", false);
    TCmdFactory::Register<TCmdCreateAktivitaet>("CMDCREATEAKTIVITAET", "", false);
    TCmdFactory::Register<TCmdOpenDokpfad>("CMDOPENDOKPFAD", "Dokumentablage öffnen", false);
}

bool ConfirmLinkWarning(const std::string& warning) {
    // Only the test is trimmed: a warning of blanks counts as none, any other text is translated
    // as it stands.
    if (text::Trim(warning).empty()) return true;
    return Ask(Translate(warning) + "\n" + Translate("Soll die Verknüpfung trotzdem erstellt werden ?"), TMsgIcon::Warning);
}

TKernElement* EvaluateMember(TKernElement* element, const std::string& expression) {
    if (!element || expression.empty()) return element;
    // A path that ends in a member name gives that member of the object the
    // rest yields (a single link as the link, not the object it holds).
    const size_t dot = expression.rfind('.');
    // For "a.b.c" the last part is "c" and the recursion below resolves "a.b", which in turn
    // resolves "a". Blanks around the last name are cut, so "a. b" looks for member "b".
    const std::string last = text::Trim(dot == std::string::npos ? expression : expression.substr(dot + 1));
    TKernElement* owner = element;
    if (dot != std::string::npos) {
        owner = EvaluateMember(element, expression.substr(0, dot));
        // A link on the way is replaced by the object it holds, since the next name is a member of
        // that object. An empty link ends the search with null.
        if (auto* reference = dynamic_cast<TKernObjectReference*>(owner)) owner = reference->GetKernObject();
        if (!owner) return nullptr;
    }
    if (auto* object = dynamic_cast<TKernObject*>(owner))
        if (TKernMember* member = object->FindMemberByName(last)) return member;
    // Reached when the last part names no member of an object. The whole expression is then
    // evaluated from the original element, not the last part from owner.
    TKernElement* result = element->EvaluateExpressionAsDirectElement(expression);
    return dynamic_cast<TKernMetaElement*>(result) ? nullptr : result;
}

// ----------------------------------------------------------- change commands

std::string TCmdChangeKern::GetObjectText() {
    std::string text = TextOf(TargetElement);
    if (!MemberExpression.empty()) text += "." + MemberExpression;
    return text;
}

std::string TCmdChangeString::GetActionText() { return "ändern"; }

TKernObject* TCmdChangeString::DoIt() {
    if (!TargetElement) throw ExonCmdError(Format(Translate("%s.DoIt: KernObject=nil"), {ClassName()}));
    // The cast fails for a missing member as well as for one that is no direct element, so both
    // give the same error.
    auto* member = dynamic_cast<TKernDirectElement*>(EvaluateMember(TargetElement, MemberExpression));
    if (!member)
        throw ExonCmdError(Format(Translate("%s.DoIt: Illegal Expression %s"), {ClassName(), MemberExpression}));
    // Stands before both assignments below, so a refused change leaves PreviousText and the member
    // as they were.
    if (auto* attribute = dynamic_cast<TKernAttribute*>(member))
        if (auto* owner = dynamic_cast<TBusinessClassesRoot*>(attribute->GetOwningObject()))
            if (!MayWrite(GetSession(), owner, attribute))
                throw ExonMemberRightError(this, "DoIt", TargetElement, MemberExpression);
    // Must be read before the write, which replaces the text.
    PreviousText = member->GetStringRepresentation(1);
    member->SetStringRepresentation(1, NewText);
    return nullptr;
}

std::string TCmdChangeKernLink::GetActionText() { return "ändern"; }

TKernObject* TCmdChangeKernLink::DoIt() {
    if (!TargetElement) throw ExonCmdError(Format(Translate("%s.DoIt: KernElement=nil"), {ClassName()}));
    // An expression of blanks means the target itself; EvaluateMember makes that exception for an
    // empty string only, hence the trim here.
    TKernElement* member =
        text::Trim(MemberExpression).empty() ? TargetElement : EvaluateMember(TargetElement, MemberExpression);
    if (!member)
        throw ExonCmdError(Format(Translate("%s.DoIt: Illegal Expression %s"), {ClassName(), MemberExpression}));
    // The owner's check runs before any change, so an exception from it leaves the link untouched.
    if (auto* kernMember = dynamic_cast<TKernMember*>(member))
        if (auto* owner = dynamic_cast<TBusinessClassesRoot*>(kernMember->GetOwningObject()))
            owner->CheckLinkMember(MemberName(kernMember), TargetObject, 0, true);
    if (auto* multi = dynamic_cast<TKernMultiLink*>(member)) {
        // A multi link stays as it is in either mode when there is no TargetObject. A single link,
        // below, ignores LinkMode and takes TargetObject as given, null included.
        if (LinkMode == 1 && TargetObject) multi->AddKernObject(TargetObject);
        if (LinkMode == 2 && TargetObject) multi->Remove(TargetObject);
    } else if (auto* reference = dynamic_cast<TKernObjectReference*>(member)) {
        reference->SetKernObject(TargetObject);
    }
    return nullptr;
}

TKernObject* TCmdMakeLink::DoIt() {
    if (!Role || !Source) Missing(*this, "role or source");
    // The source is the first argument for an A link type and the second for a B one, so the two
    // calls swap their arguments. A role with neither leaves the warning empty and links without a
    // question. Target may still be null here.
    std::string warning;
    if (TLinkTyp* a = Role->LinkAObject())
        warning = a->GetLinkWarning(Source, Target);
    else if (TLinkTyp* b = Role->LinkBObject())
        warning = b->GetLinkWarning(Target, Source);
    if (!ConfirmLinkWarning(warning)) return nullptr;
    if (Target) {
        Role->MakeLink(Source, Target);
        return Target;
    }
    return Role->CreateTarget(Source);
}

std::string TCmdAddToOrdner::GetActionText() { return "in Ordner " + TextOf(Folder); }
std::string TCmdAddToOrdner::GetObjectText() { return TextOf(Entry); }

TKernObject* TCmdAddToOrdner::DoIt() {
    if (!Folder || !Entry) Missing(*this, "folder or entry");
    // The right that counts is the one on the folder's entry list; the entry's own rights are not
    // asked here.
    if (!MayWrite(GetSession(), Folder, Folder->ordEintraegeMember()))
        throw EGuiError(Translate("Sie haben keine Berechtigung, Elemente diesem Ordner hinzuzufügen."));
    Folder->Add(Entry);
    return Entry;
}

// ----------------------------------------------------------- generic commands

std::string TCmdDeleteObject::GetActionText() { return "löschen"; }
std::string TCmdDeleteObject::GetObjectText() { return TextOf(GetElement()); }

TKernObject* TCmdDeleteObject::DoIt() {
    auto* object = dynamic_cast<TKernObject*>(GetElement());
    if (!object) Missing(*this, "element");
    // Read before the deletion, after which the object can no longer be relied on to answer.
    DeletedClassName = object->GetKernClassRTInfo()->GetExpressionName();
    try {
        auto* root = dynamic_cast<TBusinessClassesRoot*>(object);
        auto* entry = dynamic_cast<TUserEintrag*>(object);
        // Picks the way by what the object is: a plain kernel object is deleted directly, a
        // business object that is no entry through DeleteEintrag, and only for entries does
        // ContextObject matter.
        if (!root) {
            object->Delete();
        } else if (!entry) {
            root->DeleteEintrag();
        } else if (auto* folder = dynamic_cast<TOrdner*>(ContextObject)) {
            if (!RemoveOnly) {
                entry->DeleteEintrag();
            } else {
                if (!MayWrite(GetSession(), folder, folder->ordEintraegeMember()))
                    throw ExonMemberRightError(this, "DoIt", folder, "ordEintraege");
                entry->ordnerMember()->BringUpToDate();
                // Takes the entry out of this folder's list; DeleteEintrag is not called, so the
                // entry itself lives on.
                folder->ordEintraegeMember()->Remove(entry);
            }
        } else if (auto* container = dynamic_cast<TLinkContainer*>(ContextObject); container && RemoveOnly) {
            // Here the entry only loses its link; without RemoveOnly the same container leads to
            // the deletion below.
            container->RemoveLink(entry);
        } else {
            entry->DeleteEintrag();
        }
    } catch (const ExonMemberRightError&) {
        // Covers the right error thrown above as well as those raised inside the deleting calls,
        // so the user gets one plain message.
        throw EGuiError(Translate("Sie haben keine Berechtigung, diesen Eintrag zu löschen."));
    }
    return nullptr;
}

TKernObject* TCmdRefresh::DoIt() {
    if (auto* container = dynamic_cast<TContainer*>(GetElement())) {
        // The entry list is refreshed first, so the reload works on the current entries. The test
        // after this block is no else: a container that is itself a business object is reloaded
        // too.
        container->RefreshEintraege();
        TKernObjectList* entries = container->EintraegeMember();
        for (int i = 0; i < entries->Count(); ++i)
            if (auto* entry = dynamic_cast<TBusinessClassesRoot*>(entries->GetKernObject(i))) entry->ReloadFromDB();
    }
    if (auto* object = dynamic_cast<TBusinessClassesRoot*>(GetElement())) object->ReloadFromDB();
    return nullptr;
}

// An element of neither kind, null included, does nothing and raises no error.
TKernObject* TCmdOpenFileDok::DoIt() {
    if (auto* document = dynamic_cast<TFileDok*>(GetElement()))
        document->Execute();
    else if (auto* activity = dynamic_cast<TAktivitaet*>(GetElement()))
        activity->Execute();
    return nullptr;
}

TKernObject* TCmdOpenDokpfad::DoIt() {
    auto* entry = dynamic_cast<TUserEintrag*>(GetElement());
    if (!entry) return nullptr;
    const std::string path = entry->DokPfadMember()->GetAsString();
    if (path.empty()) return nullptr;
    // The question comes only when the folder is missing, because an existing one already ends the
    // condition.
    if (!FolderExists(path) && Ask(Format(Translate("Das Verzeichnis %s existiert noch nicht."), {path}) + "\n" +
                                       Translate("Möchten Sie dieses Verzeichnis erstellen?"),
                                   TMsgIcon::Question))
        EnsurePath(path);
    // Tested again because by now the folder may have been created, declined or failed to be
    // created; it is opened only if it is there.
    if (FolderExists(path)) GetGuiHelper()->ExecuteFolder(path);
    return nullptr;
}

// ---------------------------------------------------------- creating commands

TKernObject* TCreatorCommand::CreateAndSave(const std::function<void(TKernObject*& created)>& make) {
    TKernSystem* system = TKernSystem::DefaultSystem();
    // Starting clean also gives the later dirty tests their meaning: whatever is unsaved then
    // stems from this command.
    if (!system->GetDirtyObjects().empty())
        throw ExonBusinessRuleError(nullptr, "DoIt", nullptr,
                                    Translate("Es bestehen ungespeicherte Änderungen. Bitte speichern Sie diese, "
                                              "bevor Sie einen neuen Eintrag erzeugen."));
    // Declared outside the try and passed by reference, so undo sees the object even when make
    // throws after setting it.
    TKernObject* created = nullptr;
    auto undo = [&] {
        if (!created) return;
        // Errors of the clean-up are logged and not passed on, so the caller gets the error that
        // caused it.
        try {
            DeleteCreated(created);
            if (!system->GetDirtyObjects().empty()) GetUpdateDbTracker().UpdateDatabase();
        } catch (const std::exception& error) {
            LogError("commands", Format("removing the new %s failed: %s", {created->ClassName(), error.what()}));
        }
    };
    try {
        make(created);
        // Nothing was made, for instance because the user declined the link warning or the folder
        // takes no subfolders; there is nothing to save.
        if (!created) return nullptr;
        GetUpdateDbTracker().UpdateDatabase();
        // Time stamp and context apply to a TEintrag only; any other object is complete after the
        // first save. The list serves this one call and is freed at the end of the block.
        if (auto* entry = dynamic_cast<TEintrag*>(created)) {
            entry->CreationDateTimeMember()->SetAsDateTime(GetExecutedAt());
            auto context = std::make_unique<TKernObjectList>(nullptr);
            for (TKernObject* object : Context) context->AddKernObject(object);
            entry->InitFromContext(GetSession(), context.get());
        }
        // A second save is needed only when the steps since the first one changed something.
        if (!system->GetDirtyObjects().empty()) GetUpdateDbTracker().UpdateDatabase();
    } catch (const ExonMemberRightError&) {
        undo();
        throw ExonBusinessRuleError(nullptr, "DoIt", nullptr,
                                    Translate("Sie haben keine Berechtigung diesen Eintrag zu erzeugen."));
    } catch (...) {
        undo();
        // Passes on the original error; undo has finished with its own exceptions by then.
        throw;
    }
    return created;
}

std::string TCmdCreateObject::GetActionText() { return "neu"; }

std::string TCmdCreateObject::GetObjectText() {
    // An unknown class name is shown as it is, an empty one gives an empty text.
    TClass cls = NewClassName.empty() ? nullptr : ClassOf(NewClassName);
    return cls ? TClassSettings::FindNewClassName(cls, nullptr, nullptr, RequestReevaluate) : NewClassName;
}

TKernObject* TCmdCreateObject::DoIt() {
    if (NewClassName.empty()) Missing(*this, "class name");
    TClass cls = ClassOf(NewClassName);
    if (cls && !TBusinessClassesRoot::CheckCreate(cls, GetSession()))
        throw ExonBusinessRuleError(nullptr, "DoIt", nullptr,
                                    Format(Translate("Sie haben keine Berechtigung, Objekte des Typs %s zu erzeugen."),
                                           {Translate(NewClassName)}));
    Created = CreateAndSave([&](TKernObject*& created) {
        // The order of the tests decides: a folder goes to CreateInFolder whatever else it casts
        // to, and a null context ends in the plain creation.
        TKernElement* context = GetElement();
        if (auto* folder = dynamic_cast<TOrdner*>(context))
            CreateInFolder(folder, created);
        else if (dynamic_cast<TUserEintrag*>(context) || dynamic_cast<TLinkContainer*>(context))
            CreateThroughRole(created);
        else
            created = CreateByName(TKernSystem::DefaultSystem(), NewClassName);
    });
    return Created;
}

void TCmdCreateObject::CreateInFolder(TOrdner* folder, TKernObject*& created) {
    // Set at once, so that an error in the steps below lets CreateAndSave remove the object.
    created = CreateByName(folder->GetKernSystem(), NewClassName);
    if (auto* subfolder = dynamic_cast<TAbstractOrdner*>(created)) {
        if (!folder->CanHaveSubOrdnerMember()->GetAsBoolean() ||
            !MayWrite(GetSession(), folder, folder->xSubordnerMember())) {
            // The reference is cleared before the deletion: CreateAndSave then sees nothing to
            // save, and undo does not delete the object a second time should DeleteCreated throw.
            TKernObject* declined = created;
            created = nullptr;
            DeleteCreated(declined);
            return;
        }
        // Becomes the highest index among the siblings, skipping those without one. Indexes 10,
        // none and 30 give 30, so the new folder gets 40; without siblings it gets 10.
        int32_t idx = 0;
        TKernMultiLink* siblings = folder->xSubordnerMember();
        for (int i = 0; i < siblings->Count(); ++i)
            if (auto* sibling = dynamic_cast<TAbstractOrdner*>(siblings->GetKernObject(i)))
                if (!sibling->IdxMember()->IsNull()) idx = std::max(idx, sibling->IdxMember()->GetAsInteger());
        subfolder->BezeichnungMember()->SetAsString(Translate("neuer Ordner"));
        // A TOrdner takes over as its Types what the parent prescribes for subfolders; another
        // kind of folder only gets its parent set.
        if (auto* plain = dynamic_cast<TOrdner*>(subfolder)) {
            folder->AddSubOrdner(plain);
            plain->TypesMember()->SetAsString(folder->SubordnerTypesMember()->GetAsString());
        } else {
            subfolder->SetParentordnerObject(folder);
        }
        // An unset icon is not copied, so the subfolder keeps its own value.
        if (!folder->PersistentIconMember()->IsNull())
            subfolder->PersistentIconMember()->SetAsInteger(folder->PersistentIconMember()->GetAsInteger());
        subfolder->IdxMember()->SetAsInteger(idx + 10);
    } else if (auto* entry = dynamic_cast<TUserEintrag*>(created)) {
        // An entry the folder does not take is still created, just not filed there.
        if (folder->CanAdd(entry) && MayWrite(GetSession(), folder, folder->ordEintraegeMember())) folder->Add(entry);
    }
}

void TCmdCreateObject::CreateThroughRole(TKernObject*& created) {
    TKernElement* context = GetElement();
    TUserEintrag* source = nullptr;
    TLinkRolle* role = nullptr;
    // A container brings its own role. For an entry, the first creator role that accepts the new
    // class wins; an unknown class name leaves info null, which skips the loop and so yields no
    // role.
    if (auto* container = dynamic_cast<TLinkContainer*>(context)) {
        source = container->GetParent();
        role = container->RolleObject();
    } else if (auto* entry = dynamic_cast<TUserEintrag*>(context)) {
        source = entry;
        TKernClassRTInfo* info = entry->GetKernSystem()->GetSystemRTInfo()->FindClassByExpressionName(NewClassName);
        std::unique_ptr<TKernObjectList> roles(
            TKernObjectList::CreateTypedList(entry->GetKernSystem(), TLinkRolle::StaticClass()));
        entry->GetCreatorRollen(roles.get());
        for (int i = 0; info && !role && i < roles->Count(); ++i) {
            auto* candidate = static_cast<TLinkRolle*>(roles->GetKernObject(i));
            if (candidate->TargetClassNameMember()->Accepts(info)) role = candidate;
        }
    }
    // Without a source there is nothing to link from, so the object is created plain.
    if (!source) role = nullptr;
    if (role) {
        // Asked with no target yet, so a refusal comes before anything has been created.
        if (!role->IsLinkable(source, nullptr))
            throw ExonBusinessRuleError(
                nullptr, "DoIt", nullptr,
                Format(Translate("Sie haben keine Berechtigung, Objekte des Typs %s in diesem Kontext zu erzeugen."),
                       {Translate(NewClassName)}));
        std::string warning;
        if (TLinkTyp* a = role->LinkAObject())
            warning = a->GetLinkWarning(source, nullptr);
        else if (TLinkTyp* b = role->LinkBObject())
            warning = b->GetLinkWarning(nullptr, source);
        // The new object does not exist yet, so declining makes CreateAndSave end without saving.
        if (!ConfirmLinkWarning(warning)) return;
    }
    created = CreateByName(TKernSystem::DefaultSystem(), NewClassName);
    auto* entry = dynamic_cast<TUserEintrag*>(created);
    // The earlier check knew no target; this one asks with the real entry. On a refusal the new
    // object stays, unlinked.
    if (!role || !entry || !role->IsLinkable(source, entry)) return;
    // For a role that names a member of the source, an object already held in that link keeps its
    // place; the new one is created but not linked.
    if (dynamic_cast<TWrapperLinkRolle*>(role)) {
        const std::string member = role->linkMemberMember()->GetAsString();
        auto* held = dynamic_cast<TKernObjectReference*>(source->FindMemberByName(member));
        if (held && held->GetKernObject()) return;
    }
    // Links directly and not through TCmdMakeLink, whose DoIt would ask about the warning again.
    role->MakeLink(source, entry);
}

std::string TCmdCreateAktivitaet::GetActionText() { return Translate("neu"); }

namespace {

// The activity type of a code: the model keeps an activity type's code in
// its designation.
TAktivitaetsTyp* FindActivityType(const std::string& code) {
    // An empty code is answered here, without a search for a type whose designation is empty.
    if (code.empty()) return nullptr;
    return dynamic_cast<TAktivitaetsTyp*>(
        TBusinessClassesRoot::GetByAttr(TAktivitaetsTyp::StaticClass(), "Bezeichnung", code));
}

}  // namespace

std::string TCmdCreateAktivitaet::GetObjectText() {
    TAktivitaetsTyp* type = FindActivityType(Code);
    // When no type is found the bare code stands in its place, so code X gives "Aktivität(X)"
    // before translation.
    return Translate("Aktivität") + "(" + (type ? TextOf(type) : Code) + ")";
}

TKernObject* TCmdCreateAktivitaet::DoIt() {
    if (!TBusinessClassesRoot::CheckCreate(TAktivitaet::StaticClass(), GetSession()))
        throw ExonBusinessRuleError(nullptr, "DoIt", nullptr,
                                    Translate("Sie haben keine Berechtigung, Aktivitäten zu erzeugen"));
    // Right and type are settled before CreateAndSave, so these errors leave nothing to undo.
    TAktivitaetsTyp* type = FindActivityType(Code);
    if (!type)
        throw ExonBusinessRuleError(
            nullptr, "DoIt", nullptr,
            Translate("Neue Aktivität fehlgeschlagen: ") + Format(Translate("Typ %s nicht gefunden."), {Code}));
    Created = CreateAndSave([&](TKernObject*& created) {
        auto* activity = static_cast<TAktivitaet*>(CreateByName(TKernSystem::DefaultSystem(), "Aktivitaet"));
        // Set before the type is assigned, so that a failure there still gets the new activity
        // removed.
        created = activity;
        activity->SettypObject(type);
    });
    return Created;
}

}  // namespace kalmor
