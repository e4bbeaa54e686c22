#pragma once
// The adapter of every business object (IXonObject) and the services that
// the object, list and typed adapters share: rights checks of the automation
// layer's session, the shared evaluator with its read check, and the
// conversion of members and expression results to values.
//
// Reading a member through Member never fails for want of a right: an
// unreadable attribute reads "###", an unreadable link or list nil. Eval
// fails instead ("Exception in XonObjectAdapter.Eval(%s): %s" around
// "Access denied."), and every failure is logged as an exception.
//
// Beside the rights of the object's own rules: Delete asks the delete right
// of the session's user itself first ("COM Object delete access denied for
// %s."); MemberWithSQL passes the client's where and order texts through
// PrepareUserSql (one statement, comments cannot hide a second one) and the
// check of business/common/UserSqlCheck.h (only columns of members the user
// may read, never a password), and reads the fetched objects with the read
// check, leaving out those the user may not read. UnloadObject refuses an object that was never saved ("%s is
// not saved."): it could not be loaded again.
#include <memory>
#include <string>

#include "automation/rpc/KernComBase.h"
#include "business/common/ObjectInterface.h"

namespace kalmor {

class TBusinessClassesRoot;
class TKernElement;
class TKernIndirectElement;
class TKernMember;
class TKernObject;
class TKernObjectList;
class TKernOcl;
class TQorSession;

// The session whose rights the automation layer uses.
TQorSession* ComSession();

// The business object behind an interface (AdaptedObject of the adapters):
// nullptr for nil; an interface
// that is no adapter raises "Interface not supported", an adapter of another
// kind of object "Invalid class typecast".
TBusinessClassesRoot* AdaptedBusinessObject(IInterface* intf);
TKernObjectList* AdaptedList(IInterface* intf);

// Pass when the member is nil or not owned by a business object; else the
// member right of the session, or "COM Object read access denied for %s.%s."
// / "COM Object write access denied for %s.%s.".
void CheckReadAccess(TKernMember* member);
void CheckWriteAccess(TKernMember* member);
// "COM Access check error: %s needs admin rights." unless the session's user
// holds the right kind 6.
void CheckAdminRight(const std::string& name);

// The shared evaluator of the automation layer (made on first use, its read
// check ComReadCheck); it keeps its variables until the process state is
// reset.
TKernOcl& ComOclEvaluator();
// Raises EXonReadCheckException "comReadCheck failed." for a business object
// or a member of one that the session may not read.
void ComReadCheck(TKernElement* element);
// Evaluates with the shared evaluator into the holder; a failed read check
// clears the holder and answers false, any other error propagates.
bool EvaluateWithReadCheck(TKernElement* context, const std::string& expression, TKernIndirectElement* holder);
// The holder's value as an automation value (a computed list's adapter takes
// the list over).
void ElementToVariant(TKernIndirectElement* holder, OleVariant& value);

// The adapter of an object or list as the interface that represents it best.
InterfacePtr<IInterface> DefaultInterfaceOf(TKernObject* object);
InterfacePtr<IInterface> ListInterfaceOf(TKernObjectList* list, bool owns);
// The adapter of a list it takes over, as an automation value (the list is
// freed when its adapter cannot be made).
OleVariant OwnedListValue(std::unique_ptr<TKernObjectList> list);

// Members by name (VT_BSTR) or index (VT_I4 only).
OleVariant InternalGetMember(TBusinessClassesRoot* object, const OleVariant& index, const std::string& language);
void InternalSetMember(TBusinessClassesRoot* object, const OleVariant& index, const OleVariant& value,
                       const std::string& language);

// Records a failure of a member in the exception log and raises it again as
// "Exception in <adapter>.<member>(<expression>): <message>".
[[noreturn]] void RaiseEvalFailure(const std::string& logSource, const std::string& messageSource,
                                   const std::string& expression, const std::string& message);

// Also the object interface that the business layer knows (custom fields
// take their object values through it).
class TXonObjectAdapter : public TxonComAdapter, public IXonObjectAdapter {
    KERN_CLASS(TXonObjectAdapter, TxonComAdapter)
public:
    // Without a library: IXonObject and the program's library.
    TXonObjectAdapter(TKernAdaptableObject* adaptee, const InterfaceId& iid, const TTypeLib* typeLib);

    InterfacePtr<IInterface> GetDefaultInterface() override;
    TBusinessClassesRoot* BusinessObject() const;
    // The object, or nullptr when the adapter lost it.
    TKernObject* GetAdaptedObject() override;
    int32_t AddRef() override { return TxonComAdapter::AddRef(); }
    int32_t Release() override { return TxonComAdapter::Release(); }
    IInterface* QueryInterface(const InterfaceId& iid) override { return TxonComAdapter::QueryInterface(iid); }

protected:
    bool ImplementsInterface(const InterfaceId& iid) const override;
    bool CallMember(const TTypeInfo& owner, const TTypeMember& member, std::vector<OleVariant>& args,
                    OleVariant& result) override;

private:
    OleVariant Eval(const std::string& expression);
    std::string EvalAsString(const std::string& expression);
    OleVariant MemberWithSQL(const std::string& membName, const std::string& sqlWhere, const std::string& sqlOrder);
    void Link(bool make, IInterface* target, const std::string& rolle);
    void Delete();
    void SetMemberOutOfDate(const std::string& name);
};

}  // namespace kalmor
