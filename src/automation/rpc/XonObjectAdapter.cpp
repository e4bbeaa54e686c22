/*
 * Lets automation clients read, write, evaluate, link and delete business objects under the rights
 * of the current session. CallMember maps dispatch ids to the adapter's methods, which fetch the
 * adaptee through BusinessObject and pass it to the free functions: InternalGetMember and
 * InternalSetMember for a single member, EvaluateWithReadCheck and ElementToVariant for an
 * expression. Objects and lists leave as interfaces of their own adapters, plain values as
 * variants. One evaluator is shared between calls, and its filter asks ComSession at each check
 * instead of keeping a session.
 */
#include "automation/rpc/XonObjectAdapter.h"

#include <memory>

#include "automation/rpc/KernComAdapterFactory.h"
#include "automation/rpc/SessionServices.h"
#include "automation/rpc/XonObjectListAdapter.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernMLString.h"
#include "kern/KernMember.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "kern/KernValueSet.h"
#include "ocl/KernOcl.h"
#include "persistence/sql/SqlUtils.h"

namespace kalmor {

namespace {

// Empty until ComOclEvaluator is first called; later calls reuse the same evaluator with its read
// filter.
constinit ProcessValue<std::unique_ptr<TKernOcl>> comEvaluator{"automation.ComOclEvaluator"};

std::string ClassNameOf(TKernObject* object) { return object->GetKernClassRTInfo()->GetExpressionName(); }

std::string MemberNameOf(TKernMember* member) { return member->GetKernMemberRTInfo()->GetExpressionName(); }

// A type without value type info counts as an attribute, so tests for a kind below
// KernTypeKindAttribute answer false for it.
uint8_t TypeKindOf(TKernMetaElement* type) {
    TKernValueTypeInfo* info = TKernValueTypeInfo::Of(type);
    return info ? info->GetTypeKind() : KernTypeKindAttribute;
}

bool MemberReadable(TBusinessClassesRoot* object, TKernMember* member) {
    return object->CheckMemberRight(ComSession(), kRightRead, member);
}

// Takes a member name as text or a position as VT_I4; a position past the end and every other
// variant type end in the exception. With 5 members, index 4 resolves and index 5 is refused. The
// accessor name only goes into the message.
TKernMember* ResolveMember(TBusinessClassesRoot* object, const OleVariant& index, const char* accessor) {
    if (index.Vt == VT_BSTR) return object->MemberByName(index.Text);
    if (index.Vt == VT_I4 && index.Int < object->GetKernMemberCount())
        return object->GetKernMembers(static_cast<int>(index.Int));  // a negative index raises the range error
    throw Exception(Format("%s.%s: invalid member index.", {ClassNameOf(object), accessor}));
}

// An object variant with an empty pointer: the client still sees the type VT_DISPATCH, which
// differs from an Empty value.
OleVariant NilObject() { return OleVariant::Dispatch({}); }

OleVariant AttributeValue(TKernAttribute* attribute) { return VariantToOle(attribute->GetAsVariant()); }

}  // namespace

TQorSession* ComSession() { return glbProjekt::Session(); }

// ------------------------------------------------------------------ services

namespace {
// The adaptee of the adapter behind the interface as a T.
template <class T>
T* AdapteeAs(IInterface* intf) {
    // Nil in gives nil out, without an error; a caller that needs an object, like Link, has to
    // test for nil itself.
    if (!intf) return nullptr;
    // The two failures stay distinguishable: an object that is no kernel adapter gets "Interface
    // not supported", an adapter around an object of another class gets "Invalid class typecast".
    if (!intf->QueryInterface(IID_IKernAdapter)) throw Exception("Interface not supported");
    TKernComAdapter* adapter = ComAdapterOf(intf);
    auto* adaptee = dynamic_cast<T*>(adapter ? adapter->EnsuredAdaptee() : nullptr);
    if (!adaptee) throw Exception("Invalid class typecast");
    return adaptee;
}
}  // namespace

TBusinessClassesRoot* AdaptedBusinessObject(IInterface* intf) { return AdapteeAs<TBusinessClassesRoot>(intf); }

TKernObjectList* AdaptedList(IInterface* intf) { return AdapteeAs<TKernObjectList>(intf); }

namespace {
// Member rights are asked of the owning business object, so a nil member, or one whose owner is no
// TBusinessClassesRoot, returns without a check. A refusal is an exception that names the class
// and the member.
void CheckAccess(TKernMember* member, int right, const char* what) {
    if (!member) return;
    auto* owner = dynamic_cast<TBusinessClassesRoot*>(member->GetOwningObject());
    if (!owner) return;
    if (!owner->CheckMemberRight(ComSession(), right, member))
        throw Exception(Format("COM Object %s access denied for %s.%s.", {what, ClassNameOf(owner), MemberNameOf(member)}));
}
}  // namespace

void CheckReadAccess(TKernMember* member) { CheckAccess(member, kRightRead, "read"); }
void CheckWriteAccess(TKernMember* member) { CheckAccess(member, kRightWrite, "write"); }

// A missing session or a session without a logged-in user is treated like a user without the admin
// right: both end in the exception.
void CheckAdminRight(const std::string& name) {
    TQorSession* session = ComSession();
    TProjektbearbeiter* user = session ? session->LoginObject() : nullptr;
    if (!user || !user->HasClassRight(kRightAdmin, nullptr, "", false))
        throw Exception(Format("COM Access check error: %s needs admin rights.", {name}));
}

// The kind of element decides which right is asked: an object is checked as a whole, a member
// through its owner, and other elements pass. The exception type matters, since
// EvaluateWithReadCheck catches exactly this one to tell a refusal from other failures.
void ComReadCheck(TKernElement* element) {
    bool allowed = true;
    if (auto* object = dynamic_cast<TBusinessClassesRoot*>(element)) {
        allowed = object->CheckRight(ComSession(), kRightRead);
    } else if (auto* member = dynamic_cast<TKernMember*>(element)) {
        if (auto* owner = dynamic_cast<TBusinessClassesRoot*>(member->GetOwningObject()))
            allowed = owner->CheckMemberRight(ComSession(), kRightRead, member);
    }
    if (!allowed) throw EXonReadCheckException("comReadCheck failed.", "");
}

TKernOcl& ComOclEvaluator() {
    auto& evaluator = *comEvaluator;
    if (!evaluator) {
        evaluator = std::make_unique<TKernOcl>();
        // The filter never answers false. An element without the read right ends the evaluation by
        // exception, so it is not silently left out of a result.
        evaluator->SetElementFilter([](TKernElement* element) {
            ComReadCheck(element);
            return true;
        });
    }
    return *evaluator;
}

// Answers false only for a refused read; a faulty expression or any other failure still reaches
// the caller as an exception. Callers must therefore test the answer before they use the holder.
bool EvaluateWithReadCheck(TKernElement* context, const std::string& expression, TKernIndirectElement* holder) {
    try {
        ComOclEvaluator().Evaluate(expression, context, nullptr, false, holder);
    } catch (const EXonReadCheckException&) {
        // Drops what the evaluation had put into the holder before the refusal, so a caller cannot
        // pick up a partial result.
        holder->Clear();
        return false;
    }
    return true;
}

// An adapter of the TxonComAdapter family chooses its own default interface; for another adapter
// the interface from GetAdapterInterface is handed out as it is.
InterfacePtr<IInterface> DefaultInterfaceOf(TKernObject* object) {
    InterfacePtr<IInterface> intf = object->GetAdapterInterface();
    auto* adapter = dynamic_cast<TxonComAdapter*>(ComAdapterOf(intf.get()));
    return adapter ? adapter->GetDefaultInterface() : intf;
}

// With owns set, the adapter becomes responsible for the list. Pass false for a list that belongs
// to an object, such as a member list, because the object keeps it.
InterfacePtr<IInterface> ListInterfaceOf(TKernObjectList* list, bool owns) {
    InterfacePtr<IInterface> intf = list->GetAdapterInterface();
    TKernComAdapter* adapter = ComAdapterOf(intf.get());
    if (!adapter) throw Exception("Invalid class typecast");
    if (owns) adapter->SetOwnsAdaptee(true);
    return InterfacePtr<IInterface>(adapter->QueryInterface(IID_IXonObjectList));
}

OleVariant OwnedListValue(std::unique_ptr<TKernObjectList> list) {
    // The unique_ptr keeps the list while its adapter is being made and lets go only after that
    // has succeeded.
    InterfacePtr<IInterface> adapter = ListInterfaceOf(list.get(), true);
    list.release();  // the adapter owns it now
    return OleVariant::Dispatch(std::move(adapter));
}

// Turns an evaluation result into a client value by the class of the held element. An owned list
// moves to its adapter, a reference is followed to its target, and references and attributes are
// checked once more for the read right on their owner.
void ElementToVariant(TKernIndirectElement* holder, OleVariant& value) {
    TKernElement* held = holder->GetHeldValue();
    if (auto* list = dynamic_cast<TKernObjectList*>(held)) {
        const bool owned = holder->GetOwnsValue();
        // Must come before the adapter is made: otherwise the holder would still own the list and
        // free it while the client uses it.
        if (owned) holder->RelinquishValue();
        try {
            value = OleVariant::Dispatch(ListInterfaceOf(list, owned));
        } catch (...) {
            // The holder has already given the list up, so when no adapter could be made nobody
            // else would free it.
            if (owned) delete list;
            throw;
        }
        return;
    }
    if (auto* object = dynamic_cast<TBusinessClassesRoot*>(held)) {
        value = OleVariant::Dispatch(DefaultInterfaceOf(object));
        return;
    }
    if (auto* reference = dynamic_cast<TKernObjectReference*>(held)) {
        if (auto* owner = dynamic_cast<TBusinessClassesRoot*>(reference->GetOwningObject()))
            if (!owner->CheckMemberRight(ComSession(), kRightRead, reference))
                throw Exception(Format("Access denied to %s.", {MemberNameOf(reference)}));
        TKernObject* target = reference->GetKernObject();
        // An unset reference gives a nil object, not Empty, so the client can test it like any
        // other object value.
        value = target ? OleVariant::Dispatch(DefaultInterfaceOf(target)) : NilObject();
        return;
    }
    if (auto* attribute = dynamic_cast<TKernAttribute*>(held)) {
        if (auto* owner = dynamic_cast<TBusinessClassesRoot*>(attribute->GetOwningObject()))
            if (!owner->CheckMemberRight(ComSession(), kRightRead, attribute))
                throw Exception(Format("Access denied to %s.", {MemberNameOf(attribute)}));
        value = AttributeValue(attribute);
        return;
    }
    // For anything not handled above, including no value at all, the type of the expression
    // decides: an expression of a class type gives a nil object, any other gives Empty.
    value = TypeKindOf(holder->GetValueType()) == KernTypeKindClass ? NilObject() : OleVariant::Empty();
}

// A missing read right is no error here, unlike in Eval: the client gets "###" for a value set or
// attribute and nil for a reference or list. This lets a client walk over all members by index
// without stopping at a protected one.
OleVariant InternalGetMember(TBusinessClassesRoot* object, const OleVariant& index, const std::string& language) {
    TKernMember* member = ResolveMember(object, index, "Get_Member");
    const bool readable = MemberReadable(object, member);
    // The static_cast to TBAMLString further down relies on this test: a language is accepted for
    // that class alone.
    if (!language.empty() && !dynamic_cast<TBAMLString*>(member))
        throw Exception(Format("GetMLValue is only allowed for MLString Attribute (%s)", {MemberNameOf(member)}));
    // Tested before the general attribute branch, so a value set is answered with its string
    // representation and not with its variant value.
    if (auto* valueSet = dynamic_cast<TBAValueSet*>(member))
        return OleVariant::BStr(readable ? valueSet->GetStringRepresentation(1) : "###");
    if (auto* attribute = dynamic_cast<TKernAttribute*>(member)) {
        if (!readable) return OleVariant::BStr("###");
        // A null attribute reads as empty text whatever its type, so a client cannot tell it from
        // a stored empty string here.
        if (attribute->IsNull()) return OleVariant::BStr("");
        if (!language.empty())
            return OleVariant::BStr(static_cast<TBAMLString*>(attribute)
                                        ->GetStringByLanguage(text::UpperCase(language))
                                        ->GetStringRepresentation(1));
        return AttributeValue(attribute);
    }
    if (auto* reference = dynamic_cast<TKernObjectReference*>(member)) {
        TKernObject* target = readable ? reference->GetKernObject() : nullptr;
        return target ? OleVariant::Dispatch(DefaultInterfaceOf(target)) : NilObject();
    }
    if (auto* list = dynamic_cast<TKernObjectList*>(member))
        return readable ? OleVariant::Dispatch(ListInterfaceOf(list, false)) : NilObject();
    return OleVariant::Empty();
}

// The checks run in a fixed order before anything is changed: derived member, language on a member
// that is no MLString, then the write right. A member that fails several of them reports the
// first.
void InternalSetMember(TBusinessClassesRoot* object, const OleVariant& index, const OleVariant& value,
                       const std::string& language) {
    TKernMember* member = ResolveMember(object, index, "Set_Member");
    if (member->GetIsDerived())
        throw Exception(
            Format("write access denied on derived attribute %s.%s", {ClassNameOf(object), MemberNameOf(member)}));
    if (!language.empty() && !dynamic_cast<TBAMLString*>(member))
        throw Exception(Format("SetMLValue is only allowed for MLString attributes (%s)", {MemberNameOf(member)}));
    if (!object->CheckMemberRight(ComSession(), kRightWrite, member))
        throw Exception(Format("write access denied on %s.%s", {ClassNameOf(object), MemberNameOf(member)}));
    if (auto* attribute = dynamic_cast<TKernAttribute*>(member)) {
        if (!language.empty()) {
            OleVariant textValue;
            // A text in one language can only be set from a value that converts to a string; the
            // member's other languages are not addressed.
            if (!ConvertToParamType(value, TParamType::BStr, textValue)) throw Exception("unpassender Variant Typ in SetMember");
            static_cast<TBAMLString*>(attribute)
                ->GetStringByLanguage(text::UpperCase(language))
                ->SetStringRepresentation(1, textValue.Text);
        } else if (value.Vt == VT_BSTR) {
            // Text goes through the string representation, so the attribute interprets it itself;
            // other variant types are handed over as values. A client may therefore pass "12" or
            // the number 12, and each takes its own path.
            attribute->SetStringRepresentation(1, value.Text);
        } else {
            attribute->SetAsVariant(OleToVariant(value));
        }
        return;
    }
    if (auto* reference = dynamic_cast<TKernObjectReference*>(member)) {
        if (value.Vt == VT_DISPATCH) {
            TBusinessClassesRoot* target = nullptr;
            if (value.Disp) {
                // Tested before the adaptee is fetched, so an adapter of another kind, such as a
                // list, is refused by its interface.
                if (!value.Disp->QueryInterface(IID_IXonObject)) throw Exception("Interface not supported");
                target = AdaptedBusinessObject(value.Disp.get());
            }
            // The class is compared only if there is a target and the role names a class for its
            // other end. Subclasses of that class conform too. A nil target skips the test and
            // clears the reference below.
            if (TKernRoleRTInfo* role = reference->GetRoleRTInfo(); role && target && role->GetClassOfOtherEnd() &&
                                                                    !target->GetKernClassRTInfo()->ConformsTo(
                                                                        role->GetClassOfOtherEnd()))
                throw Exception(Format(Translate("falscher Klassentyp bei set member(%s): %s."),
                                       {MemberNameOf(member), ClassNameOf(target)}));
            reference->SetKernObject(target);
        } else if (value.IsEmptyOrNull()) {
            reference->SetKernObject(nullptr);
        } else {
            throw Exception("unpassender Variant Typ in SetMember");
        }
        return;
    }
    // A list member is not written through Member, and that is no error.
}

// Always throws, which is why Eval and EvalAsString return nothing after their catch blocks. A
// refused Eval of "name" is logged as TXonObjectAdapter.Eval("name"): Access denied. and reaches
// the client as Exception in XonObjectAdapter.Eval(name): Access denied.
void RaiseEvalFailure(const std::string& logSource, const std::string& messageSource, const std::string& expression,
                      const std::string& message) {
    LogException("automation", Format("%s(\"%s\"): %s", {logSource, expression, message}));
    throw Exception(Format("Exception in %s(%s): %s", {messageSource, expression, message}));
}

// --------------------------------------------------------- TXonObjectAdapter

TXonObjectAdapter::TXonObjectAdapter(TKernAdaptableObject* adaptee, const InterfaceId& iid, const TTypeLib* typeLib)
    : TxonComAdapter(adaptee, typeLib ? iid : IID_IXonObject, typeLib ? typeLib : &KalmorTypeLibrary()) {}

bool TXonObjectAdapter::ImplementsInterface(const InterfaceId& iid) const {
    return text::SameText(iid, IID_IXonObject);
}

InterfacePtr<IInterface> TXonObjectAdapter::GetDefaultInterface() {
    return InterfacePtr<IInterface>(QueryInterface(IID_IXonObject));
}

// BusinessObject throws when the adaptee is of another class; for callers of this method that
// becomes nil.
TKernObject* TXonObjectAdapter::GetAdaptedObject() {
    try {
        return BusinessObject();
    } catch (const Exception&) {
        return nullptr;
    }
}

// Methods call this anew each time instead of keeping the pointer, so the adaptee is looked up and
// its class tested on each call.
TBusinessClassesRoot* TXonObjectAdapter::BusinessObject() const {
    auto* object = dynamic_cast<TBusinessClassesRoot*>(EnsuredAdaptee());
    if (!object) throw Exception("Invalid class typecast");
    return object;
}

// The object is fetched outside the try block, so a failure there reaches the client unchanged. A
// refusal or an evaluation error inside it is logged and reworded by RaiseEvalFailure.
OleVariant TXonObjectAdapter::Eval(const std::string& expression) {
    TBusinessClassesRoot* object = BusinessObject();
    try {
        TKernIndirectElement holder;
        if (!EvaluateWithReadCheck(object, expression, &holder)) throw Exception("Access denied.");
        OleVariant value;
        ElementToVariant(&holder, value);
        return value;
    } catch (const std::exception& e) {
        RaiseEvalFailure("TXonObjectAdapter.Eval", "XonObjectAdapter.Eval", expression, e.what());
    }
}

std::string TXonObjectAdapter::EvalAsString(const std::string& expression) {
    TBusinessClassesRoot* object = BusinessObject();
    try {
        TKernIndirectElement holder;
        if (!EvaluateWithReadCheck(object, expression, &holder))
            throw Exception("TXonObjectAdapter.EvalAsString: Access denied.");
        // Only a direct element has a string representation to give. A missing result or another
        // kind of element yields empty text, not an error.
        auto* held = dynamic_cast<TKernDirectElement*>(holder.GetHeldValue());
        return held ? held->GetStringRepresentation(1) : std::string();
    } catch (const std::exception& e) {
        RaiseEvalFailure("TXonObjectAdapter.EvalAsString", "XonObjectAdapter.EvalAsString", expression, e.what());
    }
}

// The member is evaluated first to obtain its link under the read check, then the link is fetched
// with the client's where and order texts, and last the fetched objects are filtered by right into
// a new list that the client owns.
OleVariant TXonObjectAdapter::MemberWithSQL(const std::string& membName, const std::string& sqlWhere,
                                            const std::string& sqlOrder) {
    TBusinessClassesRoot* object = BusinessObject();
    TKernIndirectElement holder;
    if (!EvaluateWithReadCheck(object, membName, &holder))
        throw Exception("TXonObjectAdapter.MemberWithSQL: Access denied to Member " + membName);
    auto* link = dynamic_cast<TKernMultiLink*>(holder.GetHeldValue());
    if (!link) throw Exception("TXonObjectAdapter.MemberWithSQL: Member " + membName + " is no Multilink.");

    // The root class is the fallback. It is narrowed to the link's element class only if the
    // result is typed as a list of a class that the system knows by name.
    TClass elementClass = TBusinessClassesRoot::StaticClass();
    if (auto* listType = dynamic_cast<TKernListTypeInfo*>(TKernValueTypeInfo::Of(holder.GetValueType())))
        if (auto* classType = dynamic_cast<TKernClassTypeInfo*>(listType->GetElementType()))
            if (TKernClassRTInfo* info = object->GetKernSystem()->GetSystemRTInfo()->FindClassByExpressionName(
                    classType->GetExpressionName()))
                elementClass = info->GetObjectClass();

    std::unique_ptr<TKernObjectList> fetched(TKernObjectList::CreateTypedList(object->GetKernSystem(), elementClass));
    FetchLinkWithUserSql(link, fetched.get(), sqlWhere, sqlOrder, "MemberWithSQL");
    std::unique_ptr<TKernObjectList> result(TKernObjectList::CreateTypedList(object->GetKernSystem(), elementClass));
    for (int i = 0; i < fetched->GetCount(); ++i) {
        TKernObject* element = fetched->GetKernObject(i);
        auto* business = dynamic_cast<TBusinessClassesRoot*>(element);
        // Unreadable objects are skipped instead of failing the call: if 3 of 10 fetched objects
        // are protected, the client gets 7 and no hint of the rest. The order of the fetch is
        // kept.
        if (business && !business->CheckRight(ComSession(), kRightRead)) continue;
        result->AddKernObject(element);
    }
    return OwnedListValue(std::move(result));
}

// Makes or removes a link, depending on the flag. Both ends must be a TUserEintrag, and the role
// is looked up from this object towards the partner, so the same role name may have a different
// outcome when called on the other end.
void TXonObjectAdapter::Link(bool make, IInterface* target, const std::string& rolle) {
    const std::string prefix = make ? "Kalmor_TLB.IXonObject.LinkTo: " : "Kalmor_TLB.IXonObject.Unlink: ";
    auto* source = dynamic_cast<TUserEintrag*>(BusinessObject());
    if (!source) throw Exception(prefix + "Objekt unterstützt keine Links (ist kein UserEintrag).");
    if (!target) throw Exception(prefix + "kein Linkpartner angegeben.");
    auto* partner = dynamic_cast<TUserEintrag*>(AdaptedBusinessObject(target));
    if (!partner) throw Exception(prefix + "Linkpartner unterstützt keine Links (ist kein UserEintrag).");
    TLinkRolle* role = source->GetLinkRolleFor(partner, rolle);
    if (!role) throw Exception(Format(prefix + "LinkRolle %s nicht gefunden.", {rolle}));
    if (make)
        role->MakeLink(source, partner);
    else
        role->DestroyLink(source, partner);
}

void TXonObjectAdapter::Delete() {
    TBusinessClassesRoot* object = BusinessObject();
    // The right comes first, whatever the object's own delete rules say.
    if (!object->CheckRight(ComSession(), kRightDelete))
        throw Exception(Format("COM Object delete access denied for %s.", {ClassNameOf(object)}));
    // Entries have a deletion of their own, DeleteEintrag; objects outside the TEintrag family use
    // the plain Delete.
    if (object->InheritsFrom(TEintrag::StaticClass()))
        object->DeleteEintrag();
    else
        object->Delete();
}

// A derived member is marked through its deriver state. A stored member is marked only from fetch
// state 0, after its event has been published: item added for a multilink, value changed for
// others. In any other fetch state nothing happens.
void TXonObjectAdapter::SetMemberOutOfDate(const std::string& name) {
    TKernMember* member = BusinessObject()->MemberByName(name);
    if (member->GetIsDerived()) {
        member->SetDeriverState(2);
    } else if (member->GetDbFetchState() == 0) {
        member->PublishEventDirect(member, dynamic_cast<TKernMultiLink*>(member) ? EventItemAdded : EventValueChanged);
        member->SetDbFetchState(2);
    }
}

namespace {
TUserEintrag* CustomFieldOwner(TBusinessClassesRoot* object) {
    auto* entry = dynamic_cast<TUserEintrag*>(object);
    if (!entry) throw Exception("Zusatzfeld ist nur auf Objekten vom Typ UserEintrag erlaubt");
    return entry;
}
}  // namespace

// Answers false for a foreign interface or an unknown dispatch id, which tells the caller that the
// member was not handled here. Failures inside a known member are exceptions, never false.
bool TXonObjectAdapter::CallMember(const TTypeInfo& owner, const TTypeMember& member, std::vector<OleVariant>& args,
                                   OleVariant& result) {
    if (!text::SameText(owner.Guid, IID_IXonObject)) return false;
    // Ids 1, 2, 12 and 16 are properties that serve both directions, and this flag picks the
    // branch. When writing, the value is the last argument, after the index or name if there is
    // one.
    const bool put = member.Kind == TInvokeKind::PropertyPut || member.Kind == TInvokeKind::PropertyPutRef;
    switch (member.DispId) {
        case 1:  // Member
            if (put)
                InternalSetMember(BusinessObject(), args[0], args[1], "");
            else
                result = InternalGetMember(BusinessObject(), args[0], "");
            return true;
        case 2: {  // AsString
            TBusinessClassesRoot* object = BusinessObject();
            if (!put) {
                result = OleVariant::BStr(object->GetStringRepresentation(1));
                return true;
            }
            // The text stands for the object as a whole, so the write right is asked of the object
            // and not of a single member.
            if (!object->CheckRight(ComSession(), kRightWrite)) throw Exception("keine Berechtigung");
            object->SetStringRepresentation(1, args[0].Text);
            return true;
        }
        case 3: result = OleVariant::BStr(ClassNameOf(BusinessObject())); return true;
        case 4: result = OleVariant::I4(BusinessObject()->GetKernMemberCount()); return true;
        case 5: Delete(); return true;
        case 6: result = Eval(args[0].Text); return true;
        case 7: {
            TBusinessClassesRoot* object = BusinessObject();
            TKernClassRTInfo* cls = object->GetKernSystem()->GetSystemRTInfo()->FindClassByExpressionName(args[0].Text);
            // An unknown class name answers false instead of raising an error; the object's own
            // class and its ancestors answer true.
            result = OleVariant::Bool(cls && object->GetKernClassRTInfo()->ConformsTo(cls));
            return true;
        }
        case 8: result = OleVariant::BStr(EvalAsString(args[0].Text)); return true;
        case 9: result = MemberWithSQL(args[0].Text, args[1].Text, args[2].Text); return true;
        case 10: result = OleVariant::Dispatch(GetDefaultInterface()); return true;
        case 11:
        // These ids write whatever the invoke kind is, unlike id 1, where the same arguments reach
        // InternalSetMember only for a property put.
        case 23: InternalSetMember(BusinessObject(), args[0], args[1], ""); return true;
        case 12: {  // Zusatzfeld
            TUserEintrag* entry = CustomFieldOwner(BusinessObject());
            // This property deals in text both ways; ZusatzfeldAsVariant below keeps the value's
            // own type.
            if (put)
                entry->SetZusatzfeld(args[0].Text, Variant(args[1].Text));
            else
                result = OleVariant::BStr(entry->GetZusatzfeld(args[0].Text, true).AsString());
            return true;
        }
        case 13: Link(true, args[0].Disp.get(), args[1].Text); return true;
        case 14: Link(false, args[0].Disp.get(), args[1].Text); return true;
        case 15: {
            TBusinessClassesRoot* object = BusinessObject();
            // An object that was never saved cannot be loaded again: dropping
            // it would lose it, and its id would fail whoever reaches it.
            TKernObjectId* id = object->GetId();
            const TKernPersistenceState state = object->GetPersistenceState();
            if (!id || dynamic_cast<TKernTransientObjectId*>(id) || state == bpsCreated || state == bpsModifiedNew ||
                state == bpsDeletedNew)
                throw Exception(Format("UnloadObject: %s is not saved.", {ClassNameOf(object)}));
            id->Unload();
            return true;
        }
        case 16: {  // ZusatzfeldAsVariant
            TUserEintrag* entry = CustomFieldOwner(BusinessObject());
            if (put)
                entry->SetZusatzfeld(args[0].Text, OleToVariant(args[1]));
            else
                result = VariantToOle(entry->GetZusatzfeld(args[0].Text, false));
            // An object value comes as the business layer's reference: the
            // client gets the object's own adapter.
            if (result.Vt == VT_DISPATCH && result.Disp && !ComAdapterOf(result.Disp.get())) {
                TKernObject* value = kalmor::AdaptedObject(result.Disp.get());
                result = value ? OleVariant::Dispatch(DefaultInterfaceOf(value)) : NilObject();
            }
            return true;
        }
        case 17: SetMemberOutOfDate(args[0].Text); return true;
        case 18: InternalSetMember(BusinessObject(), args[0], args[1], args[2].Text); return true;
        case 19: result = OleVariant::BStr(InternalGetMember(BusinessObject(), args[0], args[1].Text).Text); return true;
        case 20: {
            TBusinessClassesRoot* object = BusinessObject();
            // Worked out from the class alone: the object is not passed in, so its current values
            // have no influence on the answer.
            TKernMetaElement* type =
                ComOclEvaluator().ExpressionType(args[0].Text, object->GetKernClassRTInfo()->GetClassTypeInfo(), true);
            result = OleVariant::Bool(TypeKindOf(type) < KernTypeKindAttribute);
            return true;
        }
        case 21: {
            TBusinessClassesRoot* object = BusinessObject();
            auto* entry = dynamic_cast<TUserEintrag*>(object);
            if (!entry)
                throw Exception(Format("IsObjectZusatzfeld: class  %s is not a UserEintrag", {ClassNameOf(object)}));
            TZusatzfeldKlasse* definition = entry->FindZusatzfeldKlasse(args[0].Text);
            // An unknown field or a definition without a type answers false; the null test comes
            // first so that the number is read only if there is one.
            result = OleVariant::Bool(definition && !definition->FieldTypeMember()->IsNull() &&
                                      definition->FieldTypeMember()->GetAsInteger() == 8);
            return true;
        }
        case 22: {
            TKernMember* found = BusinessObject()->MemberByName(args[0].Text);
            result = OleVariant::Bool(TypeKindOf(found->GetKernType()) < KernTypeKindAttribute);
            return true;
        }
        case 24: CustomFieldOwner(BusinessObject())->SetZusatzfeld(args[0].Text, Variant(args[1].Text)); return true;
        case 25: CustomFieldOwner(BusinessObject())->SetZusatzfeld(args[0].Text, OleToVariant(args[1])); return true;
        default: return false;
    }
}

}  // namespace kalmor
