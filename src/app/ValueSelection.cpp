/*
 * Fills one field with a value the user picks. DoAuswahl checks the write right, sorts the member
 * into a kind and hands it to the routine for the selection type. That routine refuses kinds it
 * cannot fill, asks the installed pickers or an extension, and stores the answer in the member.
 * The pickers hang on one process-wide pointer that starts as null, so SetValueSelectors has to
 * run before a dialog can appear. Refusals and failures leave as exceptions, mostly with
 * translated text.
 */
#include "app/ValueSelection.h"

#include <memory>

#include "app/ExtensionDispatch.h"
#include "app/ExtensionManager.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/WaitCursor.h"
#include "business/common/glbProjekt.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/links/ContainerPaths.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"

namespace kalmor {

namespace {

IValueSelectors* selectors = nullptr;


// What a member is for the selection: a reference, a string, or another
// attribute (anything else is none of them).
enum class TFieldKind { Reference, String, Attribute, Other };

// The first matching cast decides, so the general attribute test has to come last: a string member
// that is also an attribute must still count as String.
TFieldKind KindOf(TKernMember* member) {
    if (dynamic_cast<TKernObjectReference*>(member)) return TFieldKind::Reference;
    if (dynamic_cast<TBAString*>(member)) return TFieldKind::String;
    if (dynamic_cast<TKernAttribute*>(member)) return TFieldKind::Attribute;
    return TFieldKind::Other;
}

[[noreturn]] void Refuse(const char* text) { throw Exception(Translate(text)); }

// The entry that owns an additional field's member; none for other members.
TUserEintrag* FieldEntryOf(TKernMember* member) {
    auto* field = dynamic_cast<TZusatzfeld*>(member->GetOwningObject());
    return field ? field->UserEintragObject() : nullptr;
}

std::string DocumentPathOf(TKernMember* member) {
    TUserEintrag* entry = FieldEntryOf(member);
    return entry ? entry->DokPfadMember()->GetAsString() : std::string();
}

TProjektbearbeiter* LoggedInUser() {
    TQorSession* session = glbProjekt::Session();
    return session ? session->LoginObject() : nullptr;
}

// Sets the reference, or the string to the object's text.
void Store(TKernMember* member, TFieldKind kind, TKernObject* object) {
    // The static casts rely on KindOf having proved the type by a dynamic cast. Callers let only
    // Reference and String through, so the other branch can assume a string.
    if (kind == TFieldKind::Reference) {
        static_cast<TKernObjectReference*>(member)->SetKernObject(object);
    } else {
        static_cast<TBAString*>(member)->SetAsString(object ? object->GetStringRepresentation(0) : std::string());
    }
}

TKernObject* ObjectOf(TKernMember* member, TFieldKind kind) {
    return kind == TFieldKind::Reference ? static_cast<TKernObjectReference*>(member)->GetKernObject() : nullptr;
}

void SelectByExpression(TKernMember* member, TFieldKind kind, const std::string& argument, TUserEintrag* context) {
    if (kind != TFieldKind::Reference && kind != TFieldKind::String)
        Refuse("DoAuswahl: Objekt Auswahl nur möglich für Objekt- oder Zeichenfelder");
    // A string has no object to start from, so object stays null unless something is chosen, and
    // Store then writes an empty text. A reference starts from its present object and gets the
    // same one back on cancel.
    TKernObject* object = ObjectOf(member, kind);
    EvaluateAuswahlExpression(context, argument, object);
    Store(member, kind, object);
}

void SelectAddress(TKernMember* member, TFieldKind kind) {
    if (kind != TFieldKind::Reference && kind != TFieldKind::String)
        Refuse("DoAuswahl: Adressen Auswahl nur möglich für Objekt- oder Zeichenfelder");
    if (!selectors) return;
    if (TKernObject* address = selectors->SelectAddress()) Store(member, kind, address);
}

void SelectKalmorFolder(TKernMember* member, TFieldKind kind, const std::string& argument) {
    if (kind != TFieldKind::Reference && kind != TFieldKind::String)
        Refuse("DoAuswahl: Kalmor-Ordner Auswahl nur möglich für Objekt- oder Zeichenfelder");
    if (!selectors) return;
    TKernSystem* system = member->GetKernSystem();
    // An empty argument skips the lookup. Without a class found, the chooser is given a null entry
    // class.
    TKernClassRTInfo* info = argument.empty() ? nullptr : system->GetSystemRTInfo()->FindClassByExpressionName(argument);
    TProjektbearbeiter* user = LoggedInUser();
    // The cast gives null both when nothing was chosen and when the choice is no container; the
    // field keeps its value in either case.
    auto* chosen = dynamic_cast<TContainer*>(selectors->SelectContainer(user, info ? info->GetObjectClass() : nullptr));
    if (!chosen) return;
    if (kind == TFieldKind::Reference) {
        if (dynamic_cast<TLinkContainer*>(chosen))
            throw ExonBusinessRuleError(member->GetOwningObject(), "DoAuswahl", nullptr,
                                        Translate("Link-Container als Auswahl für Objektfeld nicht zulässig"));
        static_cast<TKernObjectReference*>(member)->SetKernObject(chosen);
        return;
    }
    std::string path;
    ContainerToString(user, chosen, path);
    static_cast<TBAString*>(member)->SetAsString(path);
}

void SelectFile(TKernMember* member, TFieldKind kind) {
    if (kind != TFieldKind::String) Refuse("DoAuswahl: File Auswahl nur möglich für Zeichenfelder");
    if (!selectors) return;
    auto* text = static_cast<TBAString*>(member);
    // Serves both ways: it goes in as the preset name and comes back as the chosen one. It is
    // stored only on OK, so a cancelled dialog changes nothing.
    std::string fileName = text->GetAsString();
    if (selectors->SelectFile(DocumentPathOf(member), fileName)) text->SetAsString(fileName);
}

void SelectDirectory(TKernMember* member, TFieldKind kind) {
    if (kind != TFieldKind::String) Refuse("DoAuswahl: Pfad Auswahl nur möglich für Zeichenfelder");
    if (!selectors) return;
    auto* text = static_cast<TBAString*>(member);
    std::string preset = text->GetAsString();
    // The present value takes precedence; the document path is used only for an empty field, and
    // is itself empty when the member belongs to no additional field.
    if (preset.empty()) preset = DocumentPathOf(member);
    text->SetAsString(selectors->SelectDirectory(preset));
}

void SelectByExtension(TKernMember* member, TFieldKind kind, const std::string& fieldName,
                       const std::string& argument) {
    if (kind != TFieldKind::String && kind != TFieldKind::Attribute)
        Refuse("DoAuswahl: Extension Auswahl nur möglich für Attributfelder");
    // Ends the wait cursor in its destructor, so it is also taken back when the extension is
    // missing or its call throws.
    struct TWait {
        TWait() { BeginWaitCursor(); }
        ~TWait() { EndWaitCursor(); }
    } wait;
    // Without a ":" find returns npos and the whole argument is the kind. "PluginFibuX:1" is first
    // cut to "PluginFibuX" and then becomes "DEBI".
    std::string extensionKind = argument.substr(0, argument.find(':'));
    if (extensionKind.rfind("PluginFibu", 0) == 0) extensionKind = "DEBI";
    const Variant object = ExtensionManager::ActivateExtension(extensionKind);
    if (object.IsEmptyOrNull())
        throw Exception(Format(Translate("Auswahl Extension %s nicht verfügbar."), {extensionKind}));
    const std::string current = member->GetStringRepresentation(0);
    std::string chosen;
    // An object that offers the typed interface is called directly; any other is called by method
    // name with the same two values.
    if (InterfacePtr<IExtension> extension = ExtensionOf(object)) {
        chosen = extension->SelectPropertyValue(fieldName, current);
    } else {
        chosen = CallExtension(object, "SelectPropertyValue", {Variant(fieldName), Variant(current)}).AsString();
    }
    member->SetStringRepresentation(0, chosen);
}

}  // namespace

void SetValueSelectors(IValueSelectors* installed) { selectors = installed; }
IValueSelectors* GetValueSelectors() { return selectors; }

void EvaluateAuswahlExpression(TKernElement* element, const std::string& expression, TKernObject*& object) {
    TKernElement* context = element ? element : static_cast<TKernElement*>(TKernSystem::DefaultSystem());
    TKernIndirectElement result;
    bool allowed = false;
    try {
        // A refused read is reported through the return value, not an exception. It is therefore
        // raised after the try block, where it does not get wrapped in the "Fehler in
        // Auswahlexpression" text.
        allowed = TryEvaluateOcl(context, expression, &result);
    } catch (const std::exception& error) {
        throw Exception(Format(Translate("Fehler in Auswahlexpression: %s"), {std::string(error.what())}));
    }
    if (!allowed) throw Exception(Translate("ungenügende Berechtigung für Auswahlexpression"));
    // The list still belongs to result, and the substitute below to empty; both must live until
    // SelectObject has returned. A missing value or one of another type gives null here.
    TKernObjectList* list = dynamic_cast<TKernObjectList*>(result.GetValue());
    std::unique_ptr<TKernObjectList> empty;
    if (!list) {
        empty = std::make_unique<TKernObjectList>(nullptr);
        list = empty.get();
    }
    // Tested only after the evaluation, so a wrong expression or a refused read is reported even
    // when no pickers are installed.
    if (!selectors) return;
    // The picker works on a copy, so whatever it leaves there on cancel does not reach the
    // caller's object.
    TKernObject* chosen = object;
    if (selectors->SelectObject(*list, chosen)) object = chosen;
}

void DoAuswahl(TKernMember* member, const std::string& fieldName, int selectionType, const std::string& argument,
               TUserEintrag* context) {
    // Members whose owner is no business object skip the right check. When the right is missing,
    // the function returns silently, before any dialog opens or the kind is examined.
    if (auto* owner = dynamic_cast<TBusinessClassesRoot*>(member->GetOwningObject())) {
        const std::string name = text::UpperCase(member->GetKernMemberRTInfo()->GetModelName());
        if (!owner->CheckRight(glbProjekt::Session(), kRightWrite, name)) return;
    }
    const TFieldKind kind = KindOf(member);
    switch (selectionType) {
    case 1: SelectByExpression(member, kind, argument, context); break;
    case 2: SelectAddress(member, kind); break;
    case 3: SelectKalmorFolder(member, kind, argument); break;
    case 4: SelectFile(member, kind); break;
    case 5: SelectDirectory(member, kind); break;
    case 6: SelectByExtension(member, kind, fieldName, argument); break;
    default: break;
    }
}

}  // namespace kalmor
