/*
 * Serves the session's automation interface on top of a TQorSession. CallMember takes the calls
 * meant for this interface, and RunMember offers each to three handlers that switch on the
 * dispatch id: data, documents, dialogs. Arguments arrive as OleVariant and adapters among them
 * are turned back into business objects; answers go into result and, for two of the dialogs, also
 * into args. Errors travel to the client as exceptions. hold_ is the session's total of what was
 * raised of the process counters through it, and the destructor gives that back.
 */
#include "automation/rpc/XonComSession.h"

#include <memory>

#include "app/DocStore.h"
#include "business/common/DocStore.h"
#include "automation/rpc/DialogArgumentText.h"
#include "automation/rpc/KernComAdapterFactory.h"
#include "automation/rpc/SessionScriptEngine.h"
#include "automation/rpc/XonComSessionExtension.h"
#include "automation/rpc/XonObjectAdapter.h"
#include "automation/xml/XonObjectXml.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/ReportsInterface.h"
#include "business/common/glbProjekt.h"
#include "business/core/Sync.h"
#include "business/resources/ResourcePlan.h"
#include "foundation/AbstractGui.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "ocl/KernOcl.h"
#include "persistence/sql/SqlUtils.h"

namespace kalmor {

// ----------------------------------------------------------- TxonComSession

TxonComSession::TxonComSession(TKernAdaptableObject* adaptee, const InterfaceId& iid, const TTypeLib* typeLib)
    : TxonComAdapter(adaptee, typeLib ? iid : IID_IXonSession, typeLib ? typeLib : &KalmorTypeLibrary()) {
    // Creating the adapter makes its session the current one of the process, which the checks in
    // SessionServices read through glbProjekt::Session. An adaptee of another class leaves the
    // current session alone.
    if (auto* session = dynamic_cast<TQorSession*>(adaptee)) glbProjekt::SetSession(session);
}

// The counters outlive this adapter, so whatever its client left raised has to be given back here.
TxonComSession::~TxonComSession() { hold_.ReleaseAll(); }

bool TxonComSession::ImplementsInterface(const InterfaceId& iid) const {
    return text::SameText(iid, IID_IXonSession);
}

InterfacePtr<IInterface> TxonComSession::GetDefaultInterface() {
    return InterfacePtr<IInterface>(QueryInterface(IID_IXonSession));
}

// Null when there is no adaptee or it is not a TQorSession, so callers test the answer before
// using it.
TQorSession* TxonComSession::Session() const { return dynamic_cast<TQorSession*>(Adaptee()); }

void TxonComSession::CheckLogin() const {
    TQorSession* session = Session();
    if (!session || !session->LoginObject()) throw Exception("TXonComSession: No Login.");
}

void TxonComSession::Raise(TComCounterHold& holder, int TComCounterHold::*share, const TComCounterSteps& counter,
                           const char* refusal) {
    // hold_ goes first because it may refuse by exception, and the other holder then stays
    // unchanged. Two raises by an outside holder add 2 to its share, 2 to hold_ and 2 to the
    // process counter, not 4, as the line below counts without moving the counter.
    hold_.Raise(share, counter, refusal);
    if (&holder != &hold_) ++(holder.*share);
}

void TxonComSession::Lower(TComCounterHold& holder, int TComCounterHold::*share, const TComCounterSteps& counter) {
    if (&holder != &hold_) {
        // An outside holder with nothing left stops here, so it cannot use up what the session or
        // another holder raised. With a share of 1 and hold_ at 3, the first call leaves 0 and 2,
        // and a second changes nothing.
        if (holder.*share <= 0) return;
        --(holder.*share);
    }
    GiveBackCount(hold_.*share, counter);
}

void TxonComSession::BeginSystemContext(TComCounterHold& holder) {
    Raise(holder, &TComCounterHold::SystemContext, kSystemContextSteps, "BeginSystemContext nicht zulässig");
}

void TxonComSession::EndSystemContext(TComCounterHold& holder) {
    Lower(holder, &TComCounterHold::SystemContext, kSystemContextSteps);
}

void TxonComSession::DisableEvents(TComCounterHold& holder) {
    CheckLogin();
    Raise(holder, &TComCounterHold::EventsDisabled, kEventsDisabledSteps, "DisableEvents nicht zulässig");
}

void TxonComSession::EnableEvents(TComCounterHold& holder) {
    CheckLogin();
    Lower(holder, &TComCounterHold::EventsDisabled, kEventsDisabledSteps);
}

// Uses Lower directly and not EnableEvents, whose login check could raise after a logout and leave
// the counter up.
void TxonComSession::ReleaseHold(TComCounterHold& holder) {
    while (holder.SystemContext > 0) Lower(holder, &TComCounterHold::SystemContext, kSystemContextSteps);
    while (holder.EventsDisabled > 0) Lower(holder, &TComCounterHold::EventsDisabled, kEventsDisabledSteps);
}

namespace {

TKernSystem* Space() {
    TKernSystem* system = TKernSystem::DefaultSystem();
    if (!system) throw Exception("TXonComSession: no object space.");
    return system;
}

// An object answer without an object is a dispatch value holding no interface, so the kind of the
// result stays the same for the client.
OleVariant Nil() { return OleVariant::Dispatch({}); }

OleVariant ObjectValue(TKernObject* object) {
    return object ? OleVariant::Dispatch(DefaultInterfaceOf(object)) : Nil();
}

// The business object of an argument of the expected class (nil passes).
template <class T>
T* ArgumentAs(const OleVariant& value, const char* className) {
    TBusinessClassesRoot* object = AdaptedBusinessObject(value.Disp.get());
    // No object is let through as null, while an object of another class raises below. A caller
    // that needs the object tests for null itself.
    if (!object) return nullptr;
    auto* typed = dynamic_cast<T*>(object);
    if (!typed) throw Exception(std::string("wrong argument type, expected ") + className);
    return typed;
}

TKernObject* ObjectArgument(const OleVariant& value) {
    // A value that is not a dispatch, such as an argument left out, counts as no object and raises
    // nothing here.
    return value.Vt == VT_DISPATCH ? AdaptedBusinessObject(value.Disp.get()) : nullptr;
}

// The default applies to an argument left out, not to a given 0: for the last flag of
// ExecuteFileReport, whose default is true, an empty value gives true and a 0 gives false.
bool BoolArgument(const OleVariant& value, bool absent) { return value.Vt == VT_EMPTY ? absent : value.Int != 0; }

}  // namespace

OleVariant TxonComSession::CurrentObject() const {
    TObject* current = GetGuiHelper()->GetCurrentObject();
    return ObjectValue(dynamic_cast<TBusinessClassesRoot*>(current));
}

OleVariant TxonComSession::Eval(const std::string& expression) {
    CheckLogin();
    OleVariant value;
    try {
        TKernIndirectElement holder;
        // Raised inside the try, so a refused read is logged as well and reaches the client with
        // the prefix "Exception in TXonComSession.Eval:".
        if (!EvaluateWithReadCheck(Space(), expression, &holder))
            throw Exception(Format("Access denied to Expression %s.", {expression}));
        // Has to happen inside the block, because holder, which carries the result, is destroyed
        // at its end.
        ElementToVariant(&holder, value);
    } catch (const std::exception& e) {
        LogException("automation", Format("TXonComSession.Eval(\"%s\"): %s", {expression, e.what()}));
        throw Exception(Format("Exception in TXonComSession.Eval: %s", {e.what()}));
    }
    return value;
}

OleVariant TxonComSession::CreateObject(const std::string& clsName) {
    CheckLogin();
    TKernSystem* system = Space();
    TKernClassRTInfo* info = system->GetSystemRTInfo()->FindClassByExpressionName(clsName);
    // The tests run from left to right and each guards the next: a known name, then a class behind
    // it, then descent from TBusinessClassesRoot.
    if (!info || !info->GetObjectClass() || !info->GetObjectClass()->InheritsFrom(TBusinessClassesRoot::StaticClass()))
        throw Exception(Format(Translate("Ungültiger Klassenname %s"), {clsName}));
    // Asked before anything is created, so a refusal leaves no new object behind.
    if (!TBusinessClassesRoot::CheckCreate(info->GetObjectClass(), Session()))
        throw Exception(
            Format(Translate("Keine Berechtigung zum Erzeugen von Objekten des Typs %s."), {Translate(clsName)}));
    return ObjectValue(system->CreateNewObjectByExpressionName(clsName));
}

OleVariant TxonComSession::GetWithSQL(const std::string& clsName, const std::string& sqlWhere,
                                      const std::string& sqlOrder) {
    CheckLogin();
    TKernSystem* system = Space();
    // Takes the model name of the class, where CreateObject and CreateList look up the expression
    // name.
    TKernClassRTInfo* info = system->GetSystemRTInfo()->FindClassByModelName(clsName);
    if (!info || !info->GetObjectClass() || !info->GetObjectClass()->InheritsFrom(TBusinessClassesRoot::StaticClass()))
        throw Exception(Format("GetWithSQL: unknown class %s", {clsName}));
    std::unique_ptr<TKernObjectList> list(TKernObjectList::CreateTypedList(system, info->GetObjectClass()));
    // May raise on a refused text; the unique_ptr then frees the list. After success its ownership
    // moves on into OwnedListValue.
    FetchWithUserSql(list.get(), info, sqlWhere, sqlOrder, "GetWithSQL");
    return OwnedListValue(std::move(list));
}

OleVariant TxonComSession::CreateList(const std::string& clsName) {
    TKernSystem* system = Space();
    TKernClassRTInfo* info = system->GetSystemRTInfo()->FindClassByExpressionName(clsName);
    if (!info || !info->GetObjectClass()) throw Exception("unknown classname: " + clsName);
    std::unique_ptr<TKernObjectList> list(TKernObjectList::CreateTypedList(system, info->GetObjectClass()));
    return OwnedListValue(std::move(list));
}

void TxonComSession::EvalToVariable(IInterface* root, const std::string& expression, const std::string& varName) {
    CheckLogin();
    // Lowered before the comparison, so "Self" and "SELF" are refused too; the variable is then
    // set under the lowered name.
    const std::string name = text::LowerCase(varName);
    if (name == "self")
        throw Exception(Format("EvalToVariable(%s): setting OCL self variable not allowed", {varName}));
    if (!root) throw Exception(Format("EvalToVariable(%s): root is not Kalmor object", {varName}));
    TBusinessClassesRoot* object = AdaptedBusinessObject(root);
    ComOclEvaluator().SetVariableFromExpression(name, expression, object, false);
}

void TxonComSession::SetResourcePlanValue(std::vector<OleVariant>& args) {
    try {
        auto* user = ArgumentAs<TProjektbearbeiter>(args[0], "Projektbearbeiter");
        auto* projekt = ArgumentAs<TProjekt>(args[1], "Projekt");
        auto* phase = ArgumentAs<TProjektPhase>(args[2], "ProjektPhase");
        // projekt and phase may be nil, but CheckResourcePlanWrite dereferences user, so a missing
        // one has to be stopped here.
        if (!user) throw Exception("no user given");
        TQorSession* session = Session();
        if (!session || !session->LoginObject()) throw Exception("TXonComSession: No Login.");
        // Raises when the write is not allowed, so it must stay ahead of SetResourcePlanMinutes.
        // Like the other errors in this block it reaches the client behind "Error in
        // SetResourcePlanValue:".
        CheckResourcePlanWrite(user, projekt, phase);
        SetResourcePlanMinutes(user, projekt, phase, args[3].Real, static_cast<int32_t>(args[4].Int),
                               OleToVariant(args[5]), nullptr, nullptr);
    } catch (const std::exception& e) {
        throw Exception(Format("Error in SetResourcePlanValue: %s", {e.what()}));
    }
}

void TxonComSession::ScriptExecute(const std::string& text, IInterface* argObject) {
    CheckLogin();
    TBusinessClassesRoot* arg = AdaptedBusinessObject(argObject);
    RunSessionScript("ScriptExecute", text, arg);
}

OleVariant TxonComSession::ExecuteFileReport(std::vector<OleVariant>& args) {
    CheckLogin();
    const TFileReportExecutor& execute = ReportsInterface::FileReportExecutor();
    return OleVariant::Dispatch(execute(
        args[0].Text, ObjectArgument(args[1]), ObjectArgument(args[2]), args[3].Text, args[4].Text, args[5].Text,
        BoolArgument(args[6], false), BoolArgument(args[7], false), BoolArgument(args[8], true)));
}

// The dialog "SelectTree" with the values mode and searchstring; it answers
// its choice in the values resultlist and acttype.
OleVariant TxonComSession::ShowTreeDialog(std::vector<OleVariant>& args) {
    InterfacePtr<IDialogValues> values(new TDialogValues);
    values->SetItem("mode", Variant(static_cast<int32_t>(args[0].Int)));
    values->SetItem("searchstring", Variant(args[1].Text));
    GetGuiHelper()->ShowRegisteredDialog("SelectTree", {Variant(InterfacePtr<IInterface>(values))});
    const Variant chosen = values->Item("resultlist");
    InterfacePtr<IInterface> list = chosen.Kind() == VarKind::Interface ? chosen.AsInterface() : nullptr;
    // An empty choice passes and gives a null list. Anything else must be an interface that also
    // answers to IID_IXonObjectList; a plain text or another object raises.
    if (!chosen.IsEmptyOrNull() && !(list && list->QueryInterface(IID_IXonObjectList)))
        throw Exception("Invalid class typecast");
    const Variant actType = values->Item("acttype");
    // The third argument serves as an output: a dialog that sets acttype to "x" gives "acttype=x",
    // and one that sets nothing gives "acttype=".
    args[2] = OleVariant::BStr(Format("acttype=%s", {actType.IsEmptyOrNull() ? std::string() : actType.AsString()}));
    return OleVariant::Dispatch(list);
}

// ShowAddinImportDialog (34) and ShowAddinPrepareEmailDialog (35): the
// arguments checked by their class, then the GUI helper's answer.
OleVariant TxonComSession::ShowAddinDialog(int dispId, std::vector<OleVariant>& args) {
    GuiArguments arguments;
    for (size_t i = 0; i < args.size(); ++i) {
        const OleVariant& a = args[i];
        if (a.Vt != VT_DISPATCH) {
            arguments.push_back(OleToVariant(a));
            continue;
        }
        // i counts from 0, so member 34 has a list third and an activity type fourth, and member
        // 35 has a list first. The results of these calls are dropped, since they stand here as
        // checks; what goes on to the GUI helper is the client's own interface.
        if (dispId == 34 && i == 3)
            ArgumentAs<TAktivitaetsTyp>(a, "AktivitaetsTyp");
        else if ((dispId == 34 && i == 2) || (dispId == 35 && i == 0))
            AdaptedList(a.Disp.get());
        else
            AdaptedBusinessObject(a.Disp.get());
        arguments.push_back(Variant(a.Disp));
    }
    InterfacePtr<IGuiHelper> gui = GetGuiHelper();
    return OleVariant::Dispatch(dispId == 34 ? gui->ShowAddinImportDialog(arguments)
                                             : gui->ShowAddinPrepareEmailDialog(arguments));
}

bool TxonComSession::CallMember(const TTypeInfo& owner, const TTypeMember& member, std::vector<OleVariant>& args,
                                OleVariant& result) {
    // False means that the member belongs to another interface and that nothing has run.
    if (!text::SameText(owner.Guid, IID_IXonSession)) return false;
    RunMember(member, args, result);
    return true;
}

void TxonComSession::RunMember(const TTypeMember& member, std::vector<OleVariant>& args, OleVariant& result) {
    // The first handler that knows the id runs the member and ends the chain. The three sets of
    // ids do not overlap; a new id belongs in one handler, as a second case for it further down
    // the chain would not be reached.
    if (RunDataMember(member, args, result) || RunDocumentMember(member, args, result) ||
        RunDialogMember(member, args, result))
        return;
    throw Exception(Format("TXonComSession: member %s not served", {member.Name}));
}

// The members of login, objects, expressions, SQL, the counters, extensions,
// scripts and the resource plan.
bool TxonComSession::RunDataMember(const TTypeMember& member, std::vector<OleVariant>& args, OleVariant& result) {
    switch (member.DispId) {
        case 1: {  // Login
            TQorSession* session = ComSession();
            // No CheckLogin here, since this call is what logs the user in; without a session the
            // answer is false.
            result = OleVariant::Bool(session && session->DoLogin(args[0].Text, args[1].Text));
            return true;
        }
        case 2: CheckLogin(); result = CurrentObject(); return true;
        case 3: {  // User
            TQorSession* session = Session();
            // Before a login this answers nil and does not raise, so a client can use it to ask
            // whether somebody is logged in.
            result = ObjectValue(session ? session->LoginObject() : nullptr);
            return true;
        }
        case 4: result = Eval(args[0].Text); return true;
        case 5: result = CreateObject(args[0].Text); return true;
        case 6: {  // SetObjVariable
            CheckLogin();
            if (args[1].Vt == VT_DISPATCH)
                ComOclEvaluator().DefineVariable(args[0].Text, AdaptedBusinessObject(args[1].Disp.get()), nullptr,
                                                 false);
            return true;
        }
        case 7: result = GetWithSQL(args[0].Text, args[1].Text, args[2].Text); return true;
        case 8: throw Exception("Method not implemented: GetPlugin");
        case 9: throw Exception("Method not implemented: ExecutePlugin");
        case 10: CheckLogin(); GetSyncManager().UpdateDatabase(); return true;
        case 11: CheckLogin(); result = OleVariant::Dispatch(ExtensionAutomationObject(args[0].Text)); return true;
        case 12: result = OleVariant::BStr(Translate(args[0].Text)); return true;
        case 13: result = CreateList(args[0].Text); return true;
        // Passing hold_ itself marks the session as the holder, so Raise and Lower count the step
        // once and skip the separate share of an outside holder.
        case 15: BeginSystemContext(hold_); return true;
        case 16: EndSystemContext(hold_); return true;
        case 18: {  // ArgObject: the running script's argument object, else the current object
            CheckLogin();
            // The cast also fails for a running script without an argument object or with one that
            // is not a business object; the current object answers then.
            if (auto* argument = dynamic_cast<TBusinessClassesRoot*>(RunningSessionScriptObject()))
                result = ObjectValue(argument);
            else
                result = CurrentObject();
            return true;
        }
        case 20: DisableEvents(hold_); return true;
        case 21: EnableEvents(hold_); return true;
        case 28: EvalToVariable(args[0].Disp.get(), args[1].Text, args[2].Text); return true;
        case 30: ScriptExecute(args[0].Text, args[1].Disp.get()); return true;
        case 31: SetResourcePlanValue(args); return true;
        case 37: {  // IsObjectExpression
            TKernSystem* system = Space();
            TKernMetaElement* type = ComOclEvaluator().ExpressionType(args[0].Text, system->GetSystemTypeInfo(), true);
            TKernValueTypeInfo* info = TKernValueTypeInfo::Of(type);
            // An expression for which no type information is found answers false.
            result = OleVariant::Bool(info && info->GetTypeKind() < KernTypeKindAttribute);
            return true;
        }
        default: return false;
    }
}

// The members of the document store and the file reports.
bool TxonComSession::RunDocumentMember(const TTypeMember& member, std::vector<OleVariant>& args, OleVariant& result) {
    switch (member.DispId) {
        case 22: CheckLogin(); result = OleVariant::Bool(DocStore::CheckFolderExists(args[0].Text)); return true;
        case 23: CheckLogin(); result = OleVariant::Bool(DocStore::CheckFileExists(args[0].Text)); return true;
        case 24: CheckLogin(); DocStore::EnsurePath(args[0].Text); return true;
        case 25: {  // DocStoreDocument
            CheckLogin();
            DocStore::StoreDocument(args[0].Text, args[1].Text, ObjectArgument(args[2]), ObjectArgument(args[3]),
                                    args[4].Text, args[5].Text, ObjectArgument(args[6]), BoolArgument(args[7], false));
            return true;
        }
        case 26: CheckLogin(); result = OleVariant::BStr(DocStore::ServerPath(args[0].Text)); return true;
        case 27: result = ExecuteFileReport(args); return true;
        default: return false;
    }
}

// The members that the GUI helper answers: forms, dialogs, message boxes
// and the program's message processing.
bool TxonComSession::RunDialogMember(const TTypeMember& member, std::vector<OleVariant>& args, OleVariant& result) {
    switch (member.DispId) {
        case 14: {  // ShowForm
            CheckLogin();
            GetGuiHelper()->ShowDetailForm(AdaptedBusinessObject(args[0].Disp.get()));
            return true;
        }
        case 17: result = ShowTreeDialog(args); return true;
        case 19: {  // ShowDialog
            // A client without an argument object passes the keys as text
            // and gets them back, with the dialog's answers, in the same
            // argument.
            if (args[1].Vt == VT_BSTR) {
                InterfacePtr<TDialogValues> values = ReadDialogArguments(args[1].Text);
                // The dialog gets the values object itself and puts its answers into it, so the
                // text for args[1] can be written only after this call returns.
                const Variant answer = GetGuiHelper()->ShowRegisteredDialog(
                    args[0].Text, {Variant(InterfacePtr<IInterface>(static_cast<IDialogValues*>(values.get())))});
                args[1] = OleVariant::BStr(WriteDialogArguments(*values));
                // The emptiness test comes first, so AsBoolean is not asked of an empty answer; a
                // dialog that answers nothing counts as false.
                result = OleVariant::Bool(!answer.IsEmptyOrNull() && answer.AsBoolean());
                return true;
            }
            const Variant answer = GetGuiHelper()->ShowRegisteredDialog(args[0].Text, {OleToVariant(args[1])});
            result = OleVariant::Bool(!answer.IsEmptyOrNull() && answer.AsBoolean());
            return true;
        }
        case 29: ProcessMessages(); return true;
        case 32: {  // MsgBox
            // Buttons left out count as code 0. The code is turned into a style for the GUI
            // helper, and its answer back into a code for the client.
            const int buttons = args[1].Vt == VT_EMPTY ? 0 : static_cast<int>(args[1].Int);
            result = OleVariant::I4(
                MsgAnswerCode(GetGuiHelper()->MsgBox(args[0].Text, args[2].Text, MsgStyleFromCode(buttons))));
            return true;
        }
        case 33:
            result = OleVariant::BStr(GetGuiHelper()->InputBox(args[0].Text, args[1].Text, args[2].Text));
            return true;
        case 34:
        case 35: result = ShowAddinDialog(member.DispId, args); return true;
        case 36: {  // ShowAddinSelectContainerDialog: the chosen container's id
            const int id = GetGuiHelper()->ShowAddinSelectContainerDialog();
            // Set in advance, so that an id of 0 or less and an id without an object both answer
            // nil.
            result = Nil();
            if (id > 0) {
                TKernObject* container = FindBusinessObject(std::to_string(id));
                if (container) result = OleVariant::Dispatch(InterfacePtr<IInterface>(
                    container->GetAdapterInterface()->QueryInterface(IID_IXonObject)));
            }
            return true;
        }
        default: return false;
    }
}

void RegisterSessionAdapter() {
    // The function passes the requested interface and type library on to the constructor. If lib
    // is null, the constructor replaces both, taking IID_IXonSession and the Kalmor type library.
    KernComAdapterFactory().RegisterAdapterClass(
        TQorSession::StaticClass(), TxonComSession::StaticClass(),
        [](TKernAdaptableObject* adaptee, const InterfaceId& iid, const TTypeLib* lib) {
            return new TxonComSession(adaptee, iid, lib);
        });
}

}  // namespace kalmor
