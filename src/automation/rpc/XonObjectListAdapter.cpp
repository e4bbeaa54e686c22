/*
 * Serves the calls an automation client makes on an object list: count, items, changes, searches
 * and expressions. CallMember receives the call, takes the list behind the adapter from ListObject
 * and picks the action by the member's dispatch id. The changing calls pass CheckListWrite before
 * they touch the list. The reading calls skip it, and the two that evaluate an expression rely on
 * the read check of the shared evaluator instead. Objects and lists are unwrapped from their
 * interfaces on the way in and wrapped again on the way out.
 */
#include "automation/rpc/XonObjectListAdapter.h"

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/users/RightKinds.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernTypeInfo.h"
#include "ocl/KernOcl.h"

namespace kalmor {

TxonObjectListAdapter::TxonObjectListAdapter(TKernAdaptableObject* adaptee, const InterfaceId& iid,
                                             const TTypeLib* typeLib)
    : TxonComAdapter(adaptee, typeLib ? iid : IID_IXonObjectList, typeLib ? typeLib : &KalmorTypeLibrary()) {}

bool TxonObjectListAdapter::ImplementsInterface(const InterfaceId& iid) const {
    return text::SameText(iid, IID_IXonObjectList);
}

InterfacePtr<IInterface> TxonObjectListAdapter::GetDefaultInterface() {
    return InterfacePtr<IInterface>(QueryInterface(IID_IXonObjectList));
}

// The cast is tested on each call, so an adapter made for something other than a list raises an
// error instead of handing CallMember a null pointer.
TKernObjectList* TxonObjectListAdapter::ListObject() const {
    auto* list = dynamic_cast<TKernObjectList*>(EnsuredAdaptee());
    if (!list) throw Exception("Invalid class typecast");
    return list;
}

// Passes at once when no business object owns the list. Otherwise a derived member is refused
// first, whatever rights the user holds, and only then is the session asked for the write right.
void TxonObjectListAdapter::CheckListWrite(TKernObjectList* list) const {
    auto* owner = dynamic_cast<TBusinessClassesRoot*>(list->GetOwningObject());
    if (!owner) return;
    const std::string names =
        owner->GetKernClassRTInfo()->GetExpressionName() + "." + list->GetKernMemberRTInfo()->GetExpressionName();
    if (list->GetIsDerived()) throw Exception("write access denied on derived member " + names);
    if (!owner->CheckMemberRight(ComSession(), kRightWrite, list)) throw Exception("write access denied on " + names);
}

bool TxonObjectListAdapter::CallMember(const TTypeInfo& owner, const TTypeMember& member,
                                       std::vector<OleVariant>& args, OleVariant& result) {
    // The ids below have their meaning only within IXonObjectList, so a call for another interface
    // is left unhandled before its id is looked at.
    if (!text::SameText(owner.Guid, IID_IXonObjectList)) return false;
    TKernObjectList* list = ListObject();
    switch (member.DispId) {
        case 1: result = OleVariant::I4(list->GetCount()); return true;
        case 2: {
            TKernObject* object = list->GetKernObject(static_cast<int>(args[0].Int));
            result = OleVariant::Dispatch(object ? DefaultInterfaceOf(object) : InterfacePtr<IInterface>());
            return true;
        }
        case 3: {
            CheckListWrite(list);
            list->AddKernObject(AdaptedBusinessObject(args[0].Disp.get()));
            return true;
        }
        case 4: {
            CheckListWrite(list);
            list->Remove(AdaptedBusinessObject(args[0].Disp.get()));
            return true;
        }
        case 5: CheckListWrite(list); list->RemoveByIndex(static_cast<int>(args[0].Int)); return true;
        case 6: {
            CheckListWrite(list);
            // The write right is checked even when nil is passed; nil then adds nothing.
            if (TKernObjectList* other = AdaptedList(args[0].Disp.get())) list->AddList(other);
            return true;
        }
        case 7: {
            TBusinessClassesRoot* object = AdaptedBusinessObject(args[0].Disp.get());
            // Nil is answered with -1 without a search. Case 8 below counts an index from 0 up as
            // found.
            result = OleVariant::I4(object ? list->IndexOf(object) : -1);
            return true;
        }
        case 8: {
            TBusinessClassesRoot* object = AdaptedBusinessObject(args[0].Disp.get());
            result = OleVariant::Bool(object && list->IndexOf(object) >= 0);
            return true;
        }
        case 9: {
            const std::string& expression = args[0].Text;
            try {
                TKernIndirectElement holder;
                // Thrown inside the try, so a refused read is logged and wrapped like any
                // evaluation error: for the expression x the client gets "Exception in
                // XonObjectListAdapter.Eval(x): Access denied."
                if (!EvaluateWithReadCheck(list, expression, &holder)) throw Exception("Access denied.");
                ElementToVariant(&holder, result);
            } catch (const std::exception& e) {
                RaiseEvalFailure("TXonObjectListAdapter.Eval", "XonObjectListAdapter.Eval", expression, e.what());
            }
            return true;
        }
        case 10: {
            const std::string& expression = args[0].Text;
            try {
                TKernIndirectElement holder;
                if (!EvaluateWithReadCheck(list, expression, &holder))
                    throw Exception("TXonObjectListAdapter.EvalAsString: Access denied.");
                // A result that is no direct element, or no result at all, reads as an empty text
                // and not as an error.
                auto* held = dynamic_cast<TKernDirectElement*>(holder.GetHeldValue());
                result = OleVariant::BStr(held ? held->GetStringRepresentation(1) : std::string());
            } catch (const std::exception& e) {
                RaiseEvalFailure("TXonObjectListAdapter.EvalAsString", "XonObjectListAdapter.EvalAsString",
                                 expression, e.what());
            }
            return true;
        }
        case 11: {
            TKernMetaElement* type = ComOclEvaluator().ExpressionType(args[0].Text, list->GetKernType(), true);
            TKernValueTypeInfo* info = TKernValueTypeInfo::Of(type);
            // An expression without a value type answers false. The comparison relies on the order
            // of the type kinds: those before KernTypeKindAttribute answer true.
            result = OleVariant::Bool(info && info->GetTypeKind() < KernTypeKindAttribute);
            return true;
        }
        default: return false;
    }
}

}  // namespace kalmor
