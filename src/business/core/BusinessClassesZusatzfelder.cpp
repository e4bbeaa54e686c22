// Custom fields: their definitions, their values on user entries, reading
// and writing them by name under the entry's rights, and the custom classes
// made only of custom fields.
//
// Choices of a choice field are a comma text (comma or blank separated, double quotes keep
// blanks).
#include <algorithm>
#include <vector>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/ObjectInterface.h"
#include "business/common/glbProjekt.h"
#include "business/common/ObjectValues.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/xonErrors.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernMLString.h"
#include "kern/KernMultiLink.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernRTInfo.h"
#include "kern/KernStrings.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"
#include "kern/KernValueSet.h"
#include "kern/xonAttributes.h"
#include "kern/xonValueSets.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"

namespace kalmor {
namespace {

// The value types of custom fields (codes of the value set ZusatzfeldType).
enum : int32_t {
    // Finds the field definitions that apply to an entry's class and reads or writes their values
    // by field name. A name leads to a TZusatzfeldKlasse, and that to the entry's TZusatzfeld,
    // which has one member per kind of value; the definition's type code selects the one in use.
    // Reading never creates a value object, while writing creates it on first use. A value object
    // takes its rights from its entry and reports its changes as changes of that entry. Custom
    // classes show the value of their first field as their text.
    ztZeichen = 0, ztBoolean = 1, ztGanzzahl = 2, ztMinuten = 3, ztFestkomma = 4, ztDatum = 5, ztText = 6,
    // The order carries meaning: SetZusatzfeld applies its null rule to the range ztBoolean to
    // ztText, 1 to 6. These three codes lie outside it, so an empty text is handled by their own
    // cases.
    ztBild = 7, ztObjekt = 8, ztAuswahl = 9
};

TQorSession* Session() { return glbProjekt::Session(); }

// The definition must not be null; callers test it before.
int32_t FieldType(TZusatzfeldKlasse* definition) { return definition->FieldTypeMember()->GetAsInteger(); }

}  // namespace

// ----------------------------------------------------------- definitions

void TUserEintrag::DeriveZusatzfeldklassen(TKernElement*, bool subscribe) {
    // Without subscribe the subscriber stays null, and the list is computed without registering
    // for any changes.
    TKernSubscriber* subscriber = subscribe ? ZusatzfeldklassenSubscriber_.get() : nullptr;
    TKernObjectList* result = ZusatzfeldklassenMember();
    // Cleared before the first exit, so a class that is not persistent ends with an empty list and
    // not with an old one.
    result->Clear();
    TKernClassRTInfo* own = GetKernClassRTInfo();
    if (!own->GetPersistent()) return;
    TKernClass* definitions = GetKernSystem()->GetClassByExpressionName("ZusatzfeldKlasse");
    // A new or removed definition changes what has to be subscribed to, so it asks for a new
    // subscription. A changed class list of a known definition, below, only needs the result
    // computed again.
    if (subscriber)
        definitions->AddSubscription(subscriber, KernEventSet({EventItemAdded, EventItemRemoved}), RequestResubscribe);
    std::vector<TZusatzfeldKlasse*> found;
    for (int i = 0; i < definitions->Count(); ++i) {
        auto* definition = static_cast<TZusatzfeldKlasse*>(definitions->GetKernObject(i));
        if (!definition) continue;
        if (subscriber) definition->KlassenMember()->DefaultSubscribe(subscriber, RequestReevaluate);
        if (definition->KlassenMember()->Accepts(own)) found.push_back(definition);
    }
    // stable_sort keeps definitions of equal rank in the order of the class list. A with 2, B with
    // 1 and C with 2 give B, A, C on every run, which matters because TZusatzKlasseBase uses the
    // first one.
    std::stable_sort(found.begin(), found.end(), [](TZusatzfeldKlasse* a, TZusatzfeldKlasse* b) {
        return a->OrderIdxMember()->GetAsInteger() < b->OrderIdxMember()->GetAsInteger();
    });
    for (TZusatzfeldKlasse* definition : found) result->AddKernObject(definition);
}

// Searches only the definitions that apply to this entry's class, so a field that exists for
// another class is not found. If two share a name, the one sorted first wins.
TZusatzfeldKlasse* TUserEintrag::FindZusatzfeldKlasse(const std::string& name) {
    TKernObjectList* definitions = ZusatzfeldklassenMember();
    for (int i = 0; i < definitions->Count(); ++i) {
        auto* definition = static_cast<TZusatzfeldKlasse*>(definitions->GetKernObject(i));
        if (definition && text::SameText(definition->FieldNameMember()->GetStringRepresentation(1), name)) return definition;
    }
    return nullptr;
}

// Null has two meanings: the name is unknown, or the field exists but has no value object yet.
// GetZusatzfeldInstance tells them apart by asking for the definition again.
TZusatzfeld* TUserEintrag::FindZusatzfeld(const std::string& name) {
    TZusatzfeldKlasse* definition = FindZusatzfeldKlasse(name);
    if (!definition) return nullptr;
    TKernMultiLink* values = ZusatzfelderMember();
    for (int i = 0; i < values->Count(); ++i) {
        auto* value = static_cast<TZusatzfeld*>(values->GetKernObject(i));
        if (value && value->MetaZusatzfeldObject() == definition) return value;
    }
    return nullptr;
}

// Returns null only for an unknown name. A second call finds the object made by the first instead
// of adding another.
TZusatzfeld* TUserEintrag::GetZusatzfeldInstance(const std::string& name) {
    if (TZusatzfeld* value = FindZusatzfeld(name)) return value;
    TZusatzfeldKlasse* definition = FindZusatzfeldKlasse(name);
    if (!definition) return nullptr;
    auto* value = static_cast<TZusatzfeld*>(GetKernSystem()->CreateNewObjectByExpressionName("Zusatzfeld"));
    // These two links are how the value is found again: FindZusatzfeld walks the entry's values
    // and compares their definition.
    value->SetMetaZusatzfeldObject(definition);
    value->SetUserEintragObject(this);
    return value;
}

// --------------------------------------------------------------- reading

Variant TUserEintrag::GetZusatzfeld(const std::string& name, bool asstring) {
    // The right is tested before the name is looked up. A refused reader gets "###" for text,
    // which can be shown in place of the value, and an exception for a typed value.
    if (!CheckRight(Session(), kRightRead, name)) {
        if (asstring) return Variant("###");
        throw ExonMemberRightError(this, "GetZusatzfeld", this, name,
                                   Format("read access denied for zusatzfeld %s", {name}));
    }
    TZusatzfeldKlasse* definition = FindZusatzfeldKlasse(name);
    // An unknown name gives an empty text in both modes, not an error.
    if (!definition) return Variant(std::string());
    // Stays null until the field is first written, so each case below supplies a default of its
    // own.
    TZusatzfeld* value = FindZusatzfeld(name);
    Variant result;
    switch (FieldType(definition)) {
        case ztZeichen:
            result = value ? value->WertMember()->GetStringRepresentation(1) : std::string();
            break;
        case ztBoolean: {
            const bool b = value && IsTrue(value->WertBooleanMember());
            result = asstring ? Variant(b ? "Y" : "N") : Variant(b);
            break;
        }
        case ztGanzzahl: {
            // A missing object and a null member both read as 0, or "0" as text.
            const int32_t n = value && !value->WertIntegerMember()->IsNull() ? value->WertIntegerMember()->GetAsInteger() : 0;
            result = asstring ? Variant(std::to_string(n)) : Variant(n);
            break;
        }
        // The text form separates two cases that the number form merges. No value object gives
        // "0:00", an object with a null member gives an empty text, and as a number both are 0.
        case ztMinuten:
            if (!asstring)
                result = value && !value->WertIntegerMember()->IsNull() ? value->WertIntegerMember()->GetAsInteger() : 0;
            else if (!value)
                result = "0:00";
            else if (value->WertIntegerMember()->IsNull())
                result = std::string();
            else
                result = FormatMinutes(1, value->WertIntegerMember()->GetAsInteger());
            break;
        // A missing or null amount reads as zero, with the text "0.00".
        case ztFestkomma: {
            const bool has = value && !value->WertCurrencyMember()->IsNull();
            if (asstring)
                result = has ? value->WertCurrencyMember()->GetStringRepresentation(1) : std::string("0.00");
            else
                result = has ? value->WertCurrencyMember()->GetAsCurrency() : Currency{};
            break;
        }
        // The time of day is cut off. A missing date is an empty text or, as a value, day 0, which
        // SetZusatzfeld in turn takes as null.
        case ztDatum: {
            const bool has = value && !value->WertDatumMember()->IsNull();
            if (asstring)
                result = has ? DateToStr(DateOf(value->WertDatumMember()->GetAsDateTime())) : std::string();
            else
                result = Variant::FromDateTime(has ? DateOf(value->WertDatumMember()->GetAsDateTime()) : 0.0);
            break;
        }
        case ztText:
        case ztBild:
            result = value && !value->WertBlobMember()->IsNull() ? value->WertBlobMember()->GetStringRepresentation(1)
                                                                : std::string();
            break;
        case ztObjekt: {
            // No value object and an empty link both give a null object, which becomes an empty
            // text or is passed on to ObjectAsInterface.
            TKernObject* object = value ? value->WertObjectMember()->GetKernObject() : nullptr;
            if (asstring)
                result = object ? object->GetStringRepresentation(1) : std::string();
            else
                result = Variant(ObjectAsInterface(object));
            break;
        }
        // The index is stored, not the text. With the choices red,"light blue" an index of 1 reads
        // as "light blue". An index of 2, left over from a longer list, reads as an empty text. An
        // unset field gives 0 as a number, the same as the first choice, but an empty text.
        case ztAuswahl: {
            const bool has = value && !value->WertIntegerMember()->IsNull();
            const int32_t index = has ? value->WertIntegerMember()->GetAsInteger() : 0;
            if (!asstring) {
                result = index;
            } else {
                const std::vector<std::string> choices = KernCommaTextItems(definition->ExpressionMember()->GetStringRepresentation(1));
                result = has && index >= 0 && index < static_cast<int32_t>(choices.size())
                             ? choices[static_cast<size_t>(index)]
                             : std::string();
            }
            break;
        }
        default:
            break;  // unknown types have no value
    }
    // Turns an empty or null result into an empty text, so a caller asking for text gets a string
    // for each type.
    if (asstring) return Variant(result.IsEmptyOrNull() ? std::string() : result.AsString());
    return result;
}

// --------------------------------------------------------------- writing

void TUserEintrag::SetZusatzfeld(const std::string& name, const Variant& value) {
    // The reverse order to GetZusatzfeld: an unknown name is ignored without testing any right,
    // and a known one then needs the write right.
    TZusatzfeldKlasse* definition = FindZusatzfeldKlasse(name);
    if (!definition) return;
    if (!CheckRight(Session(), kRightWrite, name))
        throw ExonMemberRightError(this, "SetZusatzfeld", this, name,
                                   Format("write access denied for zusatzfeld %s.", {name}));
    // Cannot be null here, because the definition was found above.
    TZusatzfeld* field = GetZusatzfeldInstance(name);
    const int32_t type = FieldType(definition);
    const bool isString = value.Kind() == VarKind::String;
    // The null rule: an empty text empties the value (a date also by a value
    // that is day 0).
    if (type >= ztBoolean && type <= ztText) {
        // An empty text sets an integer field to null. A ztZeichen field is outside the range and
        // stores the empty text itself.
        bool toNull = isString && value.AsString().empty();
        if (type == ztDatum && !toNull && !value.IsEmptyOrNull()) {
            TDateTime day = 0;
            // A text that is no date leaves toNull false and goes on to StrToDate below. Only one
            // that parses to day 0 empties the field.
            toNull = isString ? TryStrToDate(value.AsString(), day) && DateOf(day) == 0 : DateOf(value.AsDateTime()) == 0;
        }
        if (toNull) {
            // GetMember picks the member by type. The cast to an attribute holds because the types
            // 1 to 6 are kept in attributes; the one link, for ztObjekt, cannot get here.
            static_cast<TKernAttribute*>(field->GetMember(nullptr, RequestReevaluate))->SetToNull();
            return;
        }
    }
    switch (type) {
        case ztZeichen:
            field->WertMember()->SetAsString(value.IsEmptyOrNull() ? std::string() : value.AsString());
            break;
        case ztBoolean:
            field->WertBooleanMember()->SetAsBoolean(value.AsBoolean());
            break;
        case ztGanzzahl:
            field->WertIntegerMember()->SetAsInteger(value.AsInteger());
            break;
        case ztMinuten:
            // The value is taken as text whatever its kind, so a number is parsed from its text
            // form.
            field->WertIntegerMember()->SetAsInteger(StrToMinutes(value.AsString(), 1, -1, 1));
            break;
        case ztFestkomma:
            field->WertCurrencyMember()->SetAsCurrency(value.AsCurrency());
            break;
        case ztDatum:
            // Text is parsed as a date, other kinds are converted directly. Both lose the time of
            // day, matching what GetZusatzfeld returns.
            field->WertDatumMember()->SetAsDateTime(DateOf(isString ? StrToDate(value.AsString()) : value.AsDateTime()));
            break;
        case ztText:
        case ztBild:
            field->WertBlobMember()->SetStringRepresentation(1, value.IsEmptyOrNull() ? std::string() : value.AsString());
            break;
        case ztObjekt: {
            // Only an interface value is accepted, so an empty or null variant raises. To clear
            // the link, a caller passes an interface value that is nil.
            if (value.Kind() != VarKind::Interface)
                throw Exception("TUserEintrag.SetZusatzfeld: object is no IDispatch interface");
            InterfacePtr<IInterface> unknown = value.AsInterface();
            if (!unknown) {
                field->WertObjectMember()->SetKernObject(nullptr);
                break;
            }
            // Goes back from the interface to the object behind it. A null result means the
            // interface belongs to something that is not a business object.
            auto* object = dynamic_cast<TBusinessClassesRoot*>(AdaptedObject(unknown.get()));
            if (!object) throw Exception("TUsereintrag.SetZusatzfeld: object is no TEintrag");
            field->WertObjectMember()->SetKernObject(object);
            break;
        }
        case ztAuswahl: {
            const std::vector<std::string> choices = KernCommaTextItems(definition->ExpressionMember()->GetStringRepresentation(1));
            // Text is looked up among the choices, other kinds are taken as the index. With
            // red,"light blue" both the text "light blue" and the number 1 store 1, while the text
            // "1" raises because no choice reads so. An empty text raises too, unless it is a
            // choice.
            if (isString) {
                const std::string choice = value.AsString();
                auto hit = std::find_if(choices.begin(), choices.end(),
                                        [&](const std::string& c) { return text::SameText(c, choice); });
                if (hit == choices.end()) throw Exception("TUserEintrag.SetZusatzfeld: ungültiger Wert " + choice);
                field->WertIntegerMember()->SetAsInteger(static_cast<int32_t>(hit - choices.begin()));
            } else {
                const int32_t index = value.AsInteger();
                // Tested before storing, so a written index fits the choices as they stand now.
                // GetZusatzfeld tests again, since the definition may change later.
                if (index < 0 || index >= static_cast<int32_t>(choices.size()))
                    throw Exception("TUsereintrag.SetZusatzfeld: ungültiger Wert " + std::to_string(index));
                field->WertIntegerMember()->SetAsInteger(index);
            }
            break;
        }
        default:
            break;
    }
}

void TUserEintrag::SubscribeToZusatzfeld(const std::string& name, TKernSubscriber* subscriber, int32_t requestedEvent) {
    if (!subscriber) return;
    // Watches the list itself, because the value object may not exist yet. When the first write
    // creates it, the subscriber subscribes again and then reaches the member below.
    ZusatzfelderMember()->AddSubscription(subscriber, KernEventSet({EventItemAdded, EventItemRemoved}),
                                          RequestResubscribe);
    if (TZusatzfeld* value = FindZusatzfeld(name))
        if (TKernMember* member = value->GetMember(subscriber, requestedEvent))
            member->DefaultSubscribe(subscriber, requestedEvent);
}

void TUserEintrag::RemoveZusatzfelder() {
    TKernMultiLink* values = ZusatzfelderMember();
    // Runs from the end because each delete takes the value out of the list; going upwards would
    // skip every second one. DoDelete runs the delete scripts but no CheckDelete.
    for (int i = values->Count(); i-- > 0;)
        if (auto* value = static_cast<TZusatzfeld*>(values->GetKernObject(i))) value->DoDelete();
}

// ------------------------------------------------------------------ values

TKernMember* TZusatzfeld::GetMember(TKernSubscriber* subscriber, int32_t requestedEvent) {
    TZusatzfeldKlasse* definition = MetaZusatzfeldObject();
    if (!definition) return nullptr;
    // The type decides which member holds the value, so a subscriber must also hear when the type
    // changes. Watching only the returned member would leave it on the wrong one.
    if (subscriber) definition->FieldTypeMember()->DefaultSubscribe(subscriber, requestedEvent);
    switch (FieldType(definition)) {
        case ztZeichen: return WertMember();
        case ztBoolean: return WertBooleanMember();
        case ztGanzzahl:
        case ztMinuten:
        case ztAuswahl: return WertIntegerMember();
        case ztFestkomma: return WertCurrencyMember();
        case ztDatum: return WertDatumMember();
        case ztText:
        case ztBild: return WertBlobMember();
        case ztObjekt: return WertObjectMember();
        // An unknown code gives null just like a missing definition, so callers have to test the
        // result.
        default: return nullptr;
    }
}

void TZusatzfeld::DoCheckRight(TQorSession* session, int32_t right, const std::string&, TKernSubscriber* subscriber,
                               bool&, bool& result) {
    // Asks the entry about the field's name, whichever member of this object was meant, so a right
    // set for the field covers its value object. The final flag stays untouched and the user's
    // rights entries are asked with this result as default. A value without an entry is allowed by
    // default.
    TUserEintrag* entry = UserEintragObject();
    TZusatzfeldKlasse* definition = MetaZusatzfeldObject();
    result = entry ? entry->CheckRight(session, right,
                                       definition ? definition->FieldNameMember()->GetStringRepresentation(1) : std::string(),
                                       subscriber)
                   : true;
}

// Makes a change of the value mark the entry as modified, through OwnedObjectChanged.
TKernObject* TZusatzfeld::ModifOwner() { return UserEintragObject(); }

void TZusatzfeld::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    // Fires the event for this object first. If a field named "Rank" gets a new integer, the
    // scripts hear of the integer member here and then of "Rank" on the entry below.
    TBusinessClassesRoot::QorMemberChanged(Session, Sender);
    TZusatzfeldKlasse* definition = MetaZusatzfeldObject();
    TUserEintrag* entry = UserEintragObject();
    if (!definition || !entry) return;
    const TKernMember* values[] = {WertBooleanMember(), WertCurrencyMember(), WertBlobMember(), WertDatumMember(),
                                   WertMember(),        WertIntegerMember(),  WertObjectMember()};
    // Compares member pointers. The links to the definition and the entry are not in the list, so
    // connecting a new value object does not report a change of the field.
    if (std::find(std::begin(values), std::end(values), Sender) != std::end(values))
        TEventScriptManager::FireEvent(2, entry, definition->FieldNameMember()->GetStringRepresentation(1));
}

// ------------------------------------------------------------- definitions

bool TZusatzfeldKlasse::DoCheckCreate(TQorSession* session, TKernSubscriber*, bool&) {
    // Needs a login and raises without one, where CheckCreate would simply refuse. Either of the
    // two class rights is enough, and CheckCreate passes the result on as a default because the
    // final flag is not set.
    TProjektbearbeiter* login = SessionLogin(session);
    if (!login) throw EKernInternal("TZusatzfeldKlasse.DoCheckCreate without login");
    return login->HasClassRight(kRightSupervisor, nullptr, "", false) || login->HasClassRight(kRightAddressAdmin, nullptr, "", false);
}

void TZusatzfeldKlasse::DoCheckRight(TQorSession* session, int32_t right, const std::string&, TKernSubscriber*, bool&,
                                     bool& result) {
    TProjektbearbeiter* login = SessionLogin(session);
    const bool administrator =
        login && (login->HasClassRight(kRightSupervisor, nullptr, "", false) || login->HasClassRight(kRightAddressAdmin, nullptr, "", false));
    // Reading is open even without a login object, since entries need the definitions to show
    // their fields. Any other right needs one of the two administrator rights.
    result = administrator || right == kRightRead;
}

// Hidden wins over the expression, which is evaluated only for a definition that is not hidden.
void TZusatzfeldKlasse::Derivevisible(TKernElement*, bool subscribe) {
    TKernSubscriber* subscriber = subscribe ? visibleSubscriber_.get() : nullptr;
    if (subscriber) {
        HiddenMember()->DefaultSubscribe(subscriber, RequestReevaluate);
        // A new expression may depend on other elements, so its change calls for new
        // subscriptions. A change of Hidden only needs the result computed again.
        visibleExpressionMember()->DefaultSubscribe(subscriber, RequestResubscribe);
    }
    bool visible = !HiddenMember()->GetAsBoolean();
    const std::string expression = visibleExpressionMember()->GetStringRepresentation(1);
    if (visible && !expression.empty()) {
        try {
            TKernIndirectElement result;
            EvaluateAndSubscribeToExpression(expression, subscriber, &result, subscribe);
            auto* b = dynamic_cast<TBABoolean*>(result.GetValue());
            visible = IsTrue(b);
        } catch (const std::exception&) {
            // An expression that cannot be evaluated shows the field, so a mistake in it does not
            // make data disappear from view.
            visible = true;
        }
    }
    visibleMember()->SetAsBoolean(visible);
}

std::string TZusatzfeldKlasse::GetStringRepresentation(int32_t) {
    const std::string caption = BezeichnungMember()->GetStringRepresentation(1);
    // The field name stands in for a missing caption, so the definition can still be recognised in
    // lists.
    return caption.empty() ? FieldNameMember()->GetStringRepresentation(1) : caption;
}

void TZusatzfeldKlasse::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    if (!subscriber) return;
    // Both members are watched, because emptying or filling the caption switches the text from one
    // to the other.
    BezeichnungMember()->DefaultSubscribe(subscriber, requestedEvent);
    FieldNameMember()->DefaultSubscribe(subscriber, requestedEvent);
}

int32_t TZusatzfeldKlasse::GetClassIconIndex() { return 55; }

// ---------------------------------------------------------- custom classes

std::string TZusatzKlasseBase::GetStringRepresentation(int32_t representation) {
    // A text supplied by xonGetStringRep comes first, then the first custom field, and last the
    // text of the base class when there are no definitions.
    std::string text;
    if (xonGetStringRep(representation, text)) return text;
    TKernObjectList* definitions = ZusatzfeldklassenMember();
    if (definitions->Count() == 0) return TUserEintrag::GetStringRepresentation(representation);
    auto* first = static_cast<TZusatzfeldKlasse*>(definitions->GetKernObject(0));
    // Reads through GetZusatzfeld, so a user without the read right sees "###" as the object's
    // text.
    return GetZusatzfeld(first->FieldNameMember()->GetStringRepresentation(1), true).AsString();
}

void TZusatzKlasseBase::SubscribeToStringRepresentation(int32_t representation, TKernSubscriber* subscriber,
                                                        int32_t requestedEvent) {
    // Follows the same three branches as GetStringRepresentation, and the two have to stay in
    // step. Otherwise a subscriber would watch a source the text does not come from.
    if (!subscriber || xonSubscribeToStringRep(subscriber, requestedEvent)) return;
    TKernObjectList* definitions = ZusatzfeldklassenMember();
    // Another definition may become the first one, which changes the field to watch and not just
    // its value, so a new subscription is requested.
    definitions->DefaultSubscribe(subscriber, RequestResubscribe);
    if (definitions->Count() == 0) {
        TUserEintrag::SubscribeToStringRepresentation(representation, subscriber, requestedEvent);
        return;
    }
    auto* first = static_cast<TZusatzfeldKlasse*>(definitions->GetKernObject(0));
    SubscribeToZusatzfeld(first->FieldNameMember()->GetStringRepresentation(1), subscriber, requestedEvent);
}

}  // namespace kalmor
