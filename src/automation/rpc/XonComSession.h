#pragma once
// The adapter of a session object (IXonSession): the entry point of every
// automation client. Constructing one makes its session the automation
// layer's current session (the one whose rights the adapters check).
//
// Every member but CreateList, Translate, User, Login, GetPlugin,
// ExecutePlugin, BeginSystemContext, EndSystemContext, ProcessMessages,
// IsObjectExpression and the dialogs answered by the GUI helper needs a
// logged-in user ("TXonComSession: No Login."): running scripts, saving,
// the document store, reports and the events switch change data or reach
// files and so are no less guarded than Eval.
//
// The system context and the events-disabled counter are process-wide.
// What an adapter raised it gives back, never more: EndSystemContext and
// EnableEvents only undo a Begin or Disable of the same holder and never
// take a counter below 0, and a destroyed adapter gives back what it still
// holds (other holders' counts stay). GetWithSQL passes the client's where
// and order texts through the preparation of user SQL (one statement).
// SetResourcePlanValue needs the write right of the logged-in user as well
// as of the user given.
#include <string>
#include <vector>

#include "automation/rpc/KernComBase.h"
#include "automation/rpc/SessionServices.h"

namespace kalmor {

class TQorSession;

class TxonComSession : public TxonComAdapter {
    KERN_CLASS(TxonComSession, TxonComAdapter)
public:
    // Without a library: IXonSession and the program's library.
    TxonComSession(TKernAdaptableObject* adaptee, const InterfaceId& iid, const TTypeLib* typeLib);
    ~TxonComSession() override;

    InterfacePtr<IInterface> GetDefaultInterface() override;
    TQorSession* Session() const;

    // Runs a member of IXonSession (the App object forwards here).
    void RunMember(const TTypeMember& member, std::vector<OleVariant>& args, OleVariant& result);
    // The counter members for a holder of its own (an App object): the
    // counts move as through this adapter, and the holder records its share.
    void BeginSystemContext(TComCounterHold& holder);
    void EndSystemContext(TComCounterHold& holder);
    void DisableEvents(TComCounterHold& holder);
    void EnableEvents(TComCounterHold& holder);
    // A holder that goes gives its share back through here.
    void ReleaseHold(TComCounterHold& holder);

    const TComCounterHold& Hold() const { return hold_; }

protected:
    bool ImplementsInterface(const InterfaceId& iid) const override;
    bool CallMember(const TTypeInfo& owner, const TTypeMember& member, std::vector<OleVariant>& args,
                    OleVariant& result) override;

private:
    // A count up for the holder (refused outside super-user mode and the
    // program's scripts), and one of its share back.
    void Raise(TComCounterHold& holder, int TComCounterHold::*share, const TComCounterSteps& counter,
               const char* refusal);
    void Lower(TComCounterHold& holder, int TComCounterHold::*share, const TComCounterSteps& counter);
    void CheckLogin() const;
    OleVariant CurrentObject() const;
    OleVariant Eval(const std::string& expression);
    OleVariant CreateObject(const std::string& clsName);
    OleVariant GetWithSQL(const std::string& clsName, const std::string& sqlWhere, const std::string& sqlOrder);
    OleVariant CreateList(const std::string& clsName);
    void EvalToVariable(IInterface* root, const std::string& expression, const std::string& varName);
    void SetResourcePlanValue(std::vector<OleVariant>& args);
    void ScriptExecute(const std::string& text, IInterface* argObject);
    OleVariant ExecuteFileReport(std::vector<OleVariant>& args);
    OleVariant ShowTreeDialog(std::vector<OleVariant>& args);
    OleVariant ShowAddinDialog(int dispId, std::vector<OleVariant>& args);
    // RunMember by subject: each answers whether the member is one of its own.
    bool RunDataMember(const TTypeMember& member, std::vector<OleVariant>& args, OleVariant& result);
    bool RunDocumentMember(const TTypeMember& member, std::vector<OleVariant>& args, OleVariant& result);
    bool RunDialogMember(const TTypeMember& member, std::vector<OleVariant>& args, OleVariant& result);

    // What this adapter raised itself (also the part its App objects hold).
    TComCounterHold hold_;
};

// Registers TQorSession with the adapter factory (after StartComAdapters).
void RegisterSessionAdapter();

}  // namespace kalmor
