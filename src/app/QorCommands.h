#pragma once
// The commands that work on any business object, and the change commands
// through which displays, combo boxes, drag and drop and folders change
// objects, so that every edit made there is a command with the same rights
// checks and rules as a menu command.
//
// Registered (RegisterQorCommands, list flag off): "CMDDELETEOBJECT"
// (TCmdDeleteObject, "Eintrag löschen"), "CMDREFRESH" (TCmdRefresh,
// "Aktualisieren"), "CMDOPENFILEDOK" (TCmdOpenFileDok, "Öffnen"),
// "CMDCREATEOBJECT_<class>" (TCmdCreateObject, caption "neu" and the class's
// caption for new objects), "CMDCREATEAKTIVITAET_<type>"
// (TCmdCreateAktivitaet, "neu Aktivität(<type>)"), "CMDOPENDOKPFAD"
// (TCmdOpenDokpfad, "Dokumentablage öffnen").
//
// Not registered: TCmdChangeString, TCmdChangeKernLink, TCmdMakeLink and
// TCmdAddToOrdner, which forms and controls run through the Execute...
// helpers: each makes its command without the copy flag, fills it, runs it
// once and frees it, and answers what DoIt answered.
//
// Questions to the user (a link warning, creating a missing document
// folder) go to the GUI helper (foundation/AbstractGui.h); the headless
// helper answers No.
//
// The creating commands save: a new object is saved at once (before its
// InitFromContext, and again after it), and they refuse to run while the
// object space holds other unsaved changes ("Es bestehen ungespeicherte
// Änderungen. ..."), so that their saves never commit an edit that is not
// theirs. When a step after the creation fails, the new object is deleted in
// the system context and the deletion saved: nothing half-made stays stored.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "business/common/CmdFactory.h"

namespace kalmor {

class TContainer;
class TKernObject;
class TLinkRolle;
class TOrdner;
class TUserEintrag;

// Registers the generic commands (once per process state; again is a no-op).
void RegisterQorCommands();

// True for an empty (trimmed) warning; otherwise asks with Yes and No:
// the translated warning, a line break and the translated "Soll die
// Verknüpfung trotzdem erstellt werden ?"; true on Yes.
bool ConfirmLinkWarning(const std::string& warning);

// The element the expression yields on the element (without subscription);
// none when the result is a temporary value of the evaluation; without
// expression the element itself.
TKernElement* EvaluateMember(TKernElement* element, const std::string& expression);

// Changes a member of the target element (the member of its expression).
class TCmdChangeKern : public TQorCommand {
    KERN_CLASS(TCmdChangeKern, TQorCommand)
public:
    // The element's text, followed by "." and the expression when there is
    // one.
    std::string GetObjectText() override;

    TKernElement* TargetElement = nullptr;
    std::string MemberExpression;
};

// Writes a text (representation 1) into the member; the member-right error
// when the session may not write the attribute.
class TCmdChangeString : public TCmdChangeKern {
    KERN_COMMAND(TCmdChangeString, TCmdChangeKern)
public:
    TKernObject* DoIt() override;
    std::string GetActionText() override;

    std::string NewText;
    // The member's text before the change.
    std::string PreviousText;
};

// Sets a single link (link mode 0) or adds to (1) or removes from (2) a
// multi link, after the owner's link check; mode 0 on a multi link changes
// nothing.
class TCmdChangeKernLink : public TCmdChangeKern {
    KERN_COMMAND(TCmdChangeKernLink, TCmdChangeKern)
public:
    TKernObject* DoIt() override;
    std::string GetActionText() override;

    TKernObject* TargetObject = nullptr;
    int32_t LinkMode = 0;
};

// Links two entries through a role after confirming the link type's
// warning; without target the role creates a new one. Answers the target
// (none when the user declined).
class TCmdMakeLink : public TQorCommand {
    KERN_COMMAND(TCmdMakeLink, TQorCommand)
public:
    TKernObject* DoIt() override;

    TLinkRolle* Role = nullptr;
    TUserEintrag* Source = nullptr;
    TUserEintrag* Target = nullptr;
};

// Adds an entry to a folder's own contents.
class TCmdAddToOrdner : public TQorCommand {
    KERN_COMMAND(TCmdAddToOrdner, TQorCommand)
public:
    TKernObject* DoIt() override;
    std::string GetActionText() override;
    std::string GetObjectText() override;

    TOrdner* Folder = nullptr;
    TUserEintrag* Entry = nullptr;
};

// "CMDDELETEOBJECT": deletes the element, or with RemoveOnly takes it out of
// the folder or link container through which it was reached. Saves nothing.
class TCmdDeleteObject : public TQorCommand {
    KERN_COMMAND(TCmdDeleteObject, TQorCommand)
public:
    TKernObject* DoIt() override;
    std::string GetActionText() override;
    std::string GetObjectText() override;

    // The expression name of the deleted element's class.
    std::string DeletedClassName;
    TKernObject* ContextObject = nullptr;
    bool RemoveOnly = false;
};

// "CMDREFRESH": reloads a container's entries and the object itself.
class TCmdRefresh : public TQorCommand {
    KERN_COMMAND(TCmdRefresh, TQorCommand)
public:
    TKernObject* DoIt() override;
};

// "CMDOPENFILEDOK": opens the file of a file document or an activity.
class TCmdOpenFileDok : public TQorCommand {
    KERN_COMMAND(TCmdOpenFileDok, TQorCommand)
public:
    TKernObject* DoIt() override;
};

// "CMDOPENDOKPFAD": opens the document folder of an entry, offering to
// create it when it does not exist.
class TCmdOpenDokpfad : public TQorCommand {
    KERN_COMMAND(TCmdOpenDokpfad, TQorCommand)
public:
    TKernObject* DoIt() override;
};

// A command that creates an object; the context list goes to the new
// entry's InitFromContext.
class TCreatorCommand : public TQorCommand {
    KERN_CLASS(TCreatorCommand, TQorCommand)
public:
    std::vector<TKernObject*> Context;

protected:
    // Refuses to run while the space holds unsaved changes; runs make, which
    // sets created as soon as the object exists (none: declined), saves it,
    // stamps and initialises an entry from the context, and saves again. On
    // an error after the creation the object is deleted in the system
    // context and that saved; a member-right error becomes "Sie haben keine
    // Berechtigung diesen Eintrag zu erzeugen.".
    TKernObject* CreateAndSave(const std::function<void(TKernObject*& created)>& make);
};

// "CMDCREATEOBJECT_<class>": a new object of the class (its expression
// name): in a folder (the element), through a link role of an entry or a
// link container, else plain.
class TCmdCreateObject : public TCreatorCommand {
    KERN_COMMAND(TCmdCreateObject, TCreatorCommand)
public:
    TKernObject* DoIt() override;
    std::string GetActionText() override;
    std::string GetObjectText() override;
    std::string GetParam() override { return NewClassName; }
    void SetParam(const std::string& parameter) override { NewClassName = parameter; }

    TKernObject* Created = nullptr;
    std::string NewClassName;

private:
    void CreateInFolder(TOrdner* folder, TKernObject*& created);
    void CreateThroughRole(TKernObject*& created);
};

// "CMDCREATEAKTIVITAET_<type>": a new activity of the type.
class TCmdCreateAktivitaet : public TCreatorCommand {
    KERN_COMMAND(TCmdCreateAktivitaet, TCreatorCommand)
public:
    TKernObject* DoIt() override;
    std::string GetActionText() override;
    std::string GetObjectText() override;
    std::string GetParam() override { return Code; }
    void SetParam(const std::string& parameter) override { Code = parameter; }

    TKernObject* Created = nullptr;
    std::string Code;
};

// The execute helpers (the class may be a subclass of the named one).
template <class T = TCmdChangeString>
TKernObject* ExecuteChangeStringCommand(TKernElement* element, const std::string& expression,
                                        const std::string& text) {
    auto command = std::make_unique<T>();
    command->SetCopyFlag(false);
    command->TargetElement = element;
    command->MemberExpression = expression;
    command->NewText = text;
    return command->Execute();
}

template <class T = TCmdChangeKernLink>
TKernObject* ExecuteChangeLinkCommand(TKernElement* element, const std::string& expression, int32_t linkMode,
                                      TKernObject* target) {
    auto command = std::make_unique<T>();
    command->SetCopyFlag(false);
    command->TargetElement = element;
    command->MemberExpression = expression;
    command->LinkMode = linkMode;
    command->TargetObject = target;
    return command->Execute();
}

template <class T = TCmdMakeLink>
TKernObject* ExecuteMakeLinkCommand(TLinkRolle* role, TUserEintrag* source, TUserEintrag* target) {
    auto command = std::make_unique<T>();
    command->SetCopyFlag(false);
    command->Role = role;
    command->Source = source;
    command->Target = target;
    return command->Execute();
}

// The new object, or none.
template <class T = TCmdCreateObject>
TKernObject* ExecuteCreateObjectCommand(const std::string& className, TKernObject* context) {
    auto command = std::make_unique<T>();
    command->SetCopyFlag(false);
    command->SetParam(className);
    command->SetElement(context);
    return command->Execute();
}

template <class T = TCmdAddToOrdner>
TKernObject* ExecuteAddToOrdnerCommand(TOrdner* folder, TUserEintrag* entry) {
    auto command = std::make_unique<T>();
    command->SetCopyFlag(false);
    command->Folder = folder;
    command->Entry = entry;
    return command->Execute();
}

template <class T = TCmdOpenDokpfad>
TKernObject* ExecuteOpenDokpfadCommand(TQorSession* session, TKernElement* element) {
    auto command = std::make_unique<T>();
    command->SetCopyFlag(false);
    command->SetSession(session);
    command->SetElement(element);
    return command->Execute();
}

}  // namespace kalmor
