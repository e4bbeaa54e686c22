// System settings: the typed setting classes with their text forms, the
// index that finds the system-wide settings by name, the per-user copies and
// the rights on settings.
//
// System settings (BSystemProperties.cpp): TProperty::PropertyByName looks in one process-wide
// index of the system-wide settings (no Bearbeiter) by upper-cased name; the index follows the
// class extent of "Property" and the PropertyName and Bearbeiter of each setting, so a rename or a
// new user is seen at once. Typed values and text forms are those of the value member of each
// setting class. A masked text setting is stored in the scrambled form of xonIniFile (key "P") and
// is read in clear only by a logged-in user who may read its value; everything else sees the
// stored form.
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/SettingsByName.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/common/ObjectValues.h"
#include "foundation/xonErrors.h"
#include "kern/KernAttributes.h"
#include "kern/KernEvaluator.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernSystemGeneration.h"
#include "kern/KernValueSet.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "platform/LocaleText.h"

namespace kalmor {

namespace {

// The system-wide settings by name (upper case), following the class extent
// of "Property" and the names and users of its settings.
class TPropertyIndex : public TKernSubscriber {
public:
    // Builds the index at the first lookup and again when the default object space has changed.
    // With no space there is nothing to search, and callers get nullptr just as for an unknown
    // name.
    TProperty* Find(const std::string& name) {
        TKernSystem* system = TKernSystem::FindDefaultSystem();
        if (!system) return nullptr;
        // By the space's generation: a space made where a freed one lived
        // has its address, never its settings.
        if (!built_ || SystemGeneration(system) != generation_) Build(system);
        // Keys are upper case, so "Sperrdatum" and "SPERRDATUM" lead to the same entry. The list
        // behind a key can be empty, because Drop takes ids out but leaves the key in place.
        const auto it = byName_.find(text::UpperCase(name));
        if (it == byName_.end() || it->second.empty()) return nullptr;
        return static_cast<TProperty*>(it->second.front()->EnsureKernObject());
    }
    // Null until the first Build and again once the extent has been destroyed, so callers run Find
    // first and still test the result.
    TKernClass* Extent() const { return extent_; }

    // Two kinds of sender arrive here: the class extent, and the name and user members that Enter
    // subscribed to. They are told apart by comparing the sender with extent_.
    void Receive(TObject* originator, int32_t sentEvent, int32_t) override {
        if (originator == extent_) {
            if (sentEvent == EventDestroying) {
                // Clear resets built_, so the next Find builds afresh instead of using the extent
                // pointer that is going away.
                Clear();
                generation_ = 0;
                extent_ = nullptr;
            } else {
                // The index is filled again from the whole extent, since the event is not examined
                // for the setting that came or went.
                Resync();
            }
            return;
        }
        if (sentEvent == EventDestroying) return;
        // The name or the user of one setting changed. Enter takes the setting out of its old
        // place and files it again under its present values.
        if (auto* member = dynamic_cast<TKernMember*>(originator))
            if (auto* p = dynamic_cast<TProperty*>(member->GetOwningObject())) Enter(p);
    }

private:
    // Empties the maps but leaves the subscriptions, the extent and the generation alone; Build
    // replaces those itself.
    void Clear() {
        byName_.clear();
        nameOf_.clear();
        built_ = false;
    }
    void Build(TKernSystem* system) {
        Clear();
        // Subscriptions to the extent and members of an earlier space must end before the new ones
        // are made, or their events would still reach Receive.
        CancelAllSubscriptions();
        generation_ = SystemGeneration(system);
        extent_ = system->GetClassByExpressionName("Property");
        extent_->AddSubscription(this, KernEventSet({EventItemAdded, EventItemRemoved, EventItemReplaced}),
                                 RequestReevaluate);
        Resync();
    }
    // Both maps are emptied together, because each id in byName_ has its key in nameOf_ and Drop
    // relies on that pairing.
    void Resync() {
        byName_.clear();
        nameOf_.clear();
        for (int i = 0; i < extent_->Count(); ++i)
            if (auto* p = static_cast<TProperty*>(extent_->GetKernObject(i))) Enter(p);
        built_ = true;
    }
    // Finds the old key through nameOf_, because the setting itself already carries its new name
    // when the event arrives. After a rename from "A" to "B", nameOf_ still says "A", and the id
    // is removed from that list. An id that was not filed is ignored.
    void Drop(TKernObjectId* id) {
        const auto it = nameOf_.find(id);
        if (it == nameOf_.end()) return;
        std::vector<TKernObjectId*>& ids = byName_[it->second];
        std::erase(ids, id);
        // Comes last: the iterator supplies the key for the lookup in byName_ above.
        nameOf_.erase(it);
    }
    // Can be called repeatedly for the same setting: the earlier entry is dropped first, so an id
    // stands in the index at most once.
    void Enter(TProperty* p) {
        TKernObjectId* id = p->GetId();
        if (!id) return;
        Drop(id);
        // Both subscriptions come before the test for a user. A setting that belongs to a user now
        // is therefore still watched, and enters the index when its user is removed.
        p->PropertyNameMember()->AddSubscription(this, KernEventSet({EventValueChanged}), RequestReevaluate);
        p->BearbeiterMember()->AddSubscription(this, KernEventSet({EventValueChanged}), RequestReevaluate);
        // A setting with a user stays out. If it was system-wide before, the Drop above has
        // already removed it.
        if (p->BearbeiterMember()->GetObjectId()) return;
        const std::string key = text::UpperCase(p->PropertyNameMember()->GetAsString());
        // Where several system-wide settings share a name, Find returns the one at the front. A
        // setting that is renamed or entered again goes to the end of the list.
        byName_[key].push_back(id);
        nameOf_[id] = key;
    }

    // Generation of the space the index was built for; 0 after its extent was destroyed.
    uint64_t generation_ = 0;
    TKernClass* extent_ = nullptr;
    bool built_ = false;
    // Holds ids rather than objects; Find asks the id for its object at the time of the lookup.
    std::unordered_map<std::string, std::vector<TKernObjectId*>> byName_;
    // The reverse of byName_: the key under which each id is filed at present.
    std::unordered_map<TKernObjectId*, std::string> nameOf_;
};

constinit ProcessValue<std::unique_ptr<TPropertyIndex>> propertyIndex{"BSystem.PropertyIndex"};

TPropertyIndex& PropertyIndex() {
    if (!*propertyIndex) *propertyIndex = std::make_unique<TPropertyIndex>();
    return **propertyIndex;
}

// Being noreturn, it lets the typed readers below end with this call and no return value.
[[noreturn]] void NoConversion(const TProperty* p, const char* operation) {
    throw Exception(Format("%s.%s: Umwandlung nicht möglich.", {p->ClassName(), operation}));
}

// Null when the class has no member of that name or when the member is not an attribute, so
// callers must test the result or handle such classes beforehand.
TKernAttribute* ValueMember(TProperty* p) { return dynamic_cast<TKernAttribute*>(p->FindMemberByName("PropertyValue")); }

// Only text settings can be masked; for the other setting classes the answer is false.
bool IsMasked(TProperty* p) {
    auto* s = dynamic_cast<TStringProperty*>(p);
    return s && IsTrue(s->MaskedMember());
}

// Set while a masked setting's value member receives its stored form, so
// that the form is not protected a second time.
constinit ProcessValue<bool> writingMaskedForm{"BSystem.WritingMaskedForm"};

// Sets the flag for the length of a scope and puts the previous value back, also when the write
// throws. Nested scopes therefore do not clear the flag too early.
class TWritingMaskedForm {
public:
    TWritingMaskedForm() : previous_(*writingMaskedForm) { *writingMaskedForm = true; }
    ~TWritingMaskedForm() { *writingMaskedForm = previous_; }
    TWritingMaskedForm(const TWritingMaskedForm&) = delete;
    TWritingMaskedForm& operator=(const TWritingMaskedForm&) = delete;

private:
    bool previous_;
};

// The stored form of the clear text written into a masked setting.
void WriteMaskedForm(TStringProperty* s, const std::string& clear) {
    // Must be in place before the write, since the change is reported to QorMemberChanged, which
    // leaves the value alone while the flag is set.
    const TWritingMaskedForm writing;
    // Empty text is stored as empty text, not in a scrambled form; the reader and QorMemberChanged
    // make the same exception.
    s->PropertyValueMember()->SetAsString(clear.empty() ? "" : MaskedSettingStoredForm(clear));
}

// Masked values are read only by a logged-in user who may read the value.
void CheckMaskedRead(TProperty* p) {
    // Throws unless all three conditions hold, tested in this order so that a missing session is
    // not asked for its login. Callers run it before they turn the stored form into clear text.
    TQorSession* session = BusinessSession();
    if (!session || !SessionLogin(session) || !p->CheckRight(session, kRightRead, "PropertyValue"))
        throw ExonMemberRightError(p, "GetStringRepresentation", p, "PropertyValue");
}

bool HasRightKind(TProjektbearbeiter* login, int32_t kind) { return UserHasRight(login, kind); }

}  // namespace

// ------------------------------------------------------------ lookup by name

TProperty* TProperty::PropertyByName(const std::string& name, TKernSubscriber* subscriber, int32_t requestedEvent) {
    // Find has to run before Extent is asked, because it is Find that builds the index and sets
    // the extent.
    TPropertyIndex& index = PropertyIndex();
    TProperty* p = index.Find(name);
    if (subscriber) {
        // Subscribed even when no setting was found, so that the subscriber hears of one created
        // later. Changes of the value are not covered here; SubscribeToPropertyValue is there for
        // them.
        if (TKernClass* extent = index.Extent())
            extent->AddSubscription(subscriber, KernEventSet({EventItemAdded, EventItemRemoved}), requestedEvent);
        if (p) p->PropertyNameMember()->AddSubscription(subscriber, KernEventSet({EventValueChanged}), requestedEvent);
    }
    return p;
}

// Gives the setting that applies to the logged-in user: the user's own copy when the scope is 1,
// otherwise this setting. Without a login, or without a copy when create is false, the caller also
// gets this setting back, so the result is not null.
TProperty* TProperty::GetUserProperty(bool create, TKernSubscriber* subscriber) {
    if (ScopeMember()->IsNull() || ScopeMember()->GetAsInteger() != 1) return this;
    TQorSession* session = BusinessSession();
    // Another login means another copy, so the subscriber has to subscribe afresh and not merely
    // read the value again.
    if (session && subscriber) session->LoginMember()->DefaultSubscribe(subscriber, RequestResubscribe);
    TProjektbearbeiter* login = session ? SessionLogin(session) : nullptr;
    if (!login) return this;
    TKernMultiLink* own = login->PropertiesMember();
    const std::string name = PropertyNameMember()->GetAsString();
    TProperty* found = nullptr;
    for (int i = 0; i < own->Count() && !found; ++i) {
        auto* p = dynamic_cast<TProperty*>(own->GetKernObject(i));
        // Compares names exactly, including upper and lower case, unlike the index of system-wide
        // settings.
        if (p && p->PropertyNameMember()->GetAsString() == name) found = p;
    }
    if (!found && create) {
        // The copy gets the class of this setting, which is what makes the cast to
        // TAuswahlProperty further down valid. Name, caption, selection type, group, scope and
        // expression are taken over, and the list of choices where there is one; the value is not
        // assigned here.
        found = static_cast<TProperty*>(TKernObject::CreateOfClass(ClassType(), GetKernSystem()));
        found->PropertyNameMember()->SetAsString(name);
        found->PropertyCaptionMember()->SetAsString(PropertyCaptionMember()->GetAsString());
        found->SetBearbeiterObject(login);
        found->AuswahlTypMember()->Assign(AuswahlTypMember());
        found->GruppeMember()->Assign(GruppeMember());
        found->ScopeMember()->Assign(ScopeMember());
        found->ExpressionMember()->Assign(ExpressionMember());
        if (auto* choice = dynamic_cast<TAuswahlProperty*>(this))
            static_cast<TAuswahlProperty*>(found)->AuswahllisteMember()->Assign(choice->AuswahllisteMember());
    }
    if (found) {
        found->SubscribeToPropertyValue(subscriber, false);
        return found;
    }
    // No copy exists yet: watching the user's list of settings lets the subscriber notice when one
    // is added.
    own->DefaultSubscribe(subscriber, RequestReevaluate);
    return this;
}

void TProperty::SubscribeToPropertyValue(TKernSubscriber* subscriber, bool resubscribe) {
    if (!subscriber) return;
    if (TKernMember* value = FindMemberByName("PropertyValue"))
        value->DefaultSubscribe(subscriber, resubscribe ? RequestResubscribe : RequestReevaluate);
}

// ------------------------------------------------------------ typed values

Currency TProperty::AsCurrency() {
    if (auto* c = dynamic_cast<TCurrencyProperty*>(this)) return c->PropertyValueMember()->GetAsCurrency();
    // Currency is scaled by 10000, so the integer 5 becomes 50000. The multiplication is done in
    // 64 bits, because values above 214748 would overflow 32 bits. Null counts as 0.
    if (auto* i = dynamic_cast<TIntegerProperty*>(this))
        return Currency::FromScaled(int64_t{i->PropertyValueMember()->IsNull() ? 0 : i->PropertyValueMember()->GetAsInteger()} * 10000);
    NoConversion(this, "AsCurrency");
}

int32_t TProperty::AsInteger() {
    TBAInteger* value = nullptr;
    if (auto* i = dynamic_cast<TIntegerProperty*>(this)) value = i->PropertyValueMember();
    else if (auto* a = dynamic_cast<TAuswahlProperty*>(this)) value = a->PropertyValueMember();
    else NoConversion(this, "AsInteger");
    // For a choice the number is the index into its list, so an unset choice reads as 0, the same
    // as its first entry.
    return value->IsNull() ? 0 : value->GetAsInteger();
}

TKernObject* TProperty::AsObject() {
    if (auto* o = dynamic_cast<TObjectProperty*>(this)) return o->GetObject(nullptr);
    NoConversion(this, "AsObject");
}

TDateTime TProperty::AsDateTime() {
    // An unset date comes back as 0, which the caller cannot tell apart from a stored 0.
    if (auto* d = dynamic_cast<TDateTimeProperty*>(this))
        return d->PropertyValueMember()->IsNull() ? 0 : d->PropertyValueMember()->GetAsDateTime();
    NoConversion(this, "AsDateTime");
}

bool TProperty::AsBoolean() {
    if (auto* b = dynamic_cast<TBooleanProperty*>(this))
        return IsTrue(b->PropertyValueMember());
    NoConversion(this, "AsBoolean");
}

void TProperty::InitializeNew() {
    TBusinessClassesRoot::InitializeNew();
    // -1 stands for no object; GetObject and SetObject use the same mark.
    if (auto* o = dynamic_cast<TObjectProperty*>(this)) o->ObjectKernIDMember()->SetAsInteger(-1);
}

// -------------------------------------------------------------- text forms

std::string TProperty::GetStringRepresentation(int32_t representation) {
    // The order of the tests matters: the classes with a text form of their own, and masked
    // settings, must be handled before the last line, which returns the plain text of the value
    // member.
    TKernAttribute* value = ValueMember(this);
    if (!value && !dynamic_cast<TObjectProperty*>(this)) return TBusinessClassesRoot::GetStringRepresentation(representation);
    if (auto* b = dynamic_cast<TBooleanProperty*>(this)) {
        if (b->PropertyValueMember()->IsNull()) return "";
        return b->PropertyValueMember()->GetAsBoolean() ? "Ja" : "Nein";
    }
    // A minutes setting is also an integer setting, and without this branch it would show the bare
    // number.
    if (dynamic_cast<TMinutenProperty*>(this)) {
        auto* i = static_cast<TBAInteger*>(value);
        return i->IsNull() ? "" : FormatMinutes(1, i->GetAsInteger());
    }
    if (auto* a = dynamic_cast<TAuswahlProperty*>(this)) {
        if (a->PropertyValueMember()->IsNull()) return "";
        const int32_t index = a->PropertyValueMember()->GetAsInteger();
        const std::vector<std::string> choices = ChoiceEntries(a->AuswahllisteMember()->GetAsString());
        // With three entries the indexes 0 to 2 give their text, while -1 or 3 gives an empty
        // text. A list shortened later therefore does not make reading fail.
        return index >= 0 && index < static_cast<int32_t>(choices.size()) ? choices[static_cast<size_t>(index)] : "";
    }
    if (auto* o = dynamic_cast<TObjectProperty*>(this)) {
        TKernObject* object = o->GetObject(nullptr);
        return object ? object->GetStringRepresentation(1) : "";
    }
    if (IsMasked(this)) {
        // The right is checked before the stored form is even read; a refusal leaves by exception.
        CheckMaskedRead(this);
        auto* s = static_cast<TStringProperty*>(this);
        const std::string stored = s->PropertyValueMember()->GetAsString();
        return stored.empty() ? "" : MaskedSettingClearText(stored);
    }
    return value->GetStringRepresentation(representation);
}

void TProperty::SetStringRepresentation(int32_t representation, const std::string& text) {
    TKernAttribute* value = ValueMember(this);
    if (auto* b = dynamic_cast<TBooleanProperty*>(this)) {
        // Trimming and upper-casing make " ja " match "JA". Any other text, the empty one
        // included, ends in the exception.
        const std::string upper = text::UpperCase(text::Trim(text));
        if (upper == "Y" || upper == "YES" || upper == "J" || upper == "JA")
            b->PropertyValueMember()->SetAsBoolean(true);
        else if (upper == "N" || upper == "NO" || upper == "NEIN")
            b->PropertyValueMember()->SetAsBoolean(false);
        else
            throw Exception("TBooleanProperty.SetStringRepresentation: kein gültiger boolscher Wert.");
        return;
    }
    if (auto* a = dynamic_cast<TAuswahlProperty*>(this)) {
        int32_t index = 0;
        // A choice is written by its index although it is read as the text of its entry. Text that
        // is not a number leaves the setting unchanged.
        if (!TryStrToInt(text::Trim(text), index)) return;
        const auto count = static_cast<int32_t>(ChoiceEntries(a->AuswahllisteMember()->GetAsString()).size());
        if (index < 0 || index >= count)
            throw Exception("TAuswahlProperty.SetStringRepresentation: Value liegt nicht innerhalb des Auswahlbereichs.");
        a->PropertyValueMember()->SetAsInteger(index);
        return;
    }
    if (auto* o = dynamic_cast<TObjectProperty*>(this)) {
        const std::string wanted = text::Trim(text);
        // Empty text keeps the present object; it does not clear the setting.
        if (wanted.empty()) return;
        TKernSystem* system = GetKernSystem();
        TKernIndirectElement result;
        // The setting's expression determines which objects may be chosen. Its result can be a
        // list, a reference or a single object, and all three are brought into one candidate list.
        system->GetEvaluator()->Evaluate(o->ExpressionMember()->GetAsString(), system, nullptr, false, &result);
        std::vector<TKernObject*> candidates;
        TKernElement* held = result.GetHeldValue();
        if (auto* list = dynamic_cast<TKernObjectList*>(held)) {
            for (int i = 0; i < list->Count(); ++i) candidates.push_back(list->GetKernObject(i));
        } else if (auto* ref = dynamic_cast<TKernObjectReference*>(held)) {
            candidates.push_back(ref->GetKernObject());
        } else if (auto* single = dynamic_cast<TKernObject*>(held)) {
            candidates.push_back(single);
        }
        // The text compared is the one GetStringRepresentation shows for the chosen object, so a
        // displayed text can be written back. The first match wins, and the cast also skips null
        // candidates.
        for (TKernObject* c : candidates)
            if (dynamic_cast<TBusinessClassesRoot*>(c) && c->GetStringRepresentation(1) == wanted) {
                o->SetObject(c);
                return;
            }
        throw Exception("TObjectProperty.SetStringRepresentation: Objekt nicht gefunden.");
    }
    if (!value) {
        TBusinessClassesRoot::SetStringRepresentation(representation, text);
        return;
    }
    // Covers minutes settings too, which read their text with StrToMinutes and the same format 1
    // that FormatMinutes uses for display. Empty text sets the value to null, not to 0.
    if (dynamic_cast<TIntegerProperty*>(this)) {
        auto* i = static_cast<TBAInteger*>(value);
        const std::string t = text::Trim(text);
        if (t.empty()) i->SetToNull();
        else if (dynamic_cast<TMinutenProperty*>(this)) i->SetAsInteger(StrToMinutes(t, 1));
        else i->SetAsInteger(StrToInt(t));
        return;
    }
    if (auto* c = dynamic_cast<TCurrencyProperty*>(this)) {
        c->PropertyValueMember()->SetAsCurrency(StrToCurr(RemoveThousandSeparators(text::Trim(text))));
        return;
    }
    // Has to precede the general write below; the text passed in is taken as clear text.
    if (IsMasked(this)) {
        WriteMaskedForm(static_cast<TStringProperty*>(this), text);
        return;
    }
    value->SetStringRepresentation(representation, text);
}

void TProperty::SubscribeToStringRepresentation(int32_t representation, TKernSubscriber* subscriber,
                                                int32_t requestedEvent) {
    if (!subscriber) return;
    if (auto* o = dynamic_cast<TObjectProperty*>(this)) {
        // Called for its side effect: GetObject subscribes to the stored id. The object is not
        // needed, and requestedEvent has no influence here.
        o->GetObject(subscriber);
        return;
    }
    if (TKernMember* value = FindMemberByName("PropertyValue")) value->DefaultSubscribe(subscriber, requestedEvent);
    // The text of a choice depends on the list as well as on the index, so both are watched.
    if (auto* a = dynamic_cast<TAuswahlProperty*>(this)) a->AuswahllisteMember()->DefaultSubscribe(subscriber, requestedEvent);
    // Reads the setting only to subscribe to it; the returned number is dropped.
    if (dynamic_cast<TMinutenProperty*>(this)) GetIntegerProperty("AnzeigeMinuten", subscriber, requestedEvent);
    (void)representation;
}

// A value written into a masked setting through its value member is the
// clear text: it is replaced by its stored form, once (the form written by
// SetStringRepresentation is not protected again).
void TStringProperty::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TProperty::QorMemberChanged(Session, Sender);
    // Three cases need no work: another member changed, the stored form is being written at this
    // moment, or the setting is not masked.
    if (Sender != PropertyValueMember() || *writingMaskedForm || !IsMasked(this)) return;
    const std::string clear = PropertyValueMember()->GetAsString();
    if (clear.empty()) return;
    // Lives to the end of the method and so spans the write below, which changes the same member
    // again.
    const TMemberChangedSuppression once;  // the change was reported already
    WriteMaskedForm(this, clear);
}

// --------------------------------------------------------- object settings

TKernObject* TObjectProperty::GetObject(TKernSubscriber* subscriber) {
    TBAInteger* idMember = ObjectKernIDMember();
    // Subscribes before the first return, so that a subscriber also learns when an empty setting
    // receives an object.
    if (subscriber) idMember->DefaultSubscribe(subscriber, RequestReevaluate);
    const int32_t id = idMember->IsNull() ? -1 : idMember->GetAsInteger();
    if (id < 0) return nullptr;
    TKernSystem* system = GetKernSystem();
    std::unique_ptr<TKernObjectList> found(TKernObjectList::CreateTypedList(system, TBusinessClassesRoot::StaticClass()));
    // The setting stores an id without a class, so the search runs over the common root class
    // BusinessClassesRoot.
    system->FetchObjectsBySQLCondition(found.get(), system->GetSystemRTInfo()->FindClassByExpressionName("BusinessClassesRoot"),
                                       Format("KERN_ID = %d", {id}), "");
    TKernObject* object = found->Count() > 0 ? found->GetKernObject(0) : nullptr;
    if (!object) {
        // An id whose object is no longer found is reset, so reading can change the setting. Later
        // calls then return at the test for a negative id without another query.
        idMember->SetAsInteger(-1);
        return nullptr;
    }
    return object;
}

void TObjectProperty::SetObject(TKernObject* value) {
    // A null value clears the setting by storing -1.
    TKernObjectId* id = value ? value->GetId() : nullptr;
    ObjectKernIDMember()->SetAsInteger(id ? KernDbValueOf(id) : -1);
}

void TObjectProperty::DerivePropertyValue(TKernElement* member, bool subscribe) {
    auto* reference = static_cast<TKernObjectReference*>(member);
    // The reference is derived from the stored id. The subscriber is passed on only when asked
    // for; then a change of the id causes a new derivation.
    reference->SetKernObject(GetObject(subscribe ? PropertyValueSubscriber_.get() : nullptr));
}

// ------------------------------------------------------------------ rights

void TProperty::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                             TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    TProjektbearbeiter* login = session ? SessionLogin(session) : nullptr;
    const std::string name = PropertyNameMember()->GetAsString();
    // Refusal is the starting point; each branch below has to grant the right explicitly.
    result = false;
    if (right == kRightDelete) {
        // Only the user who owns a copy may delete it. A system-wide setting has no user, so this
        // is false for it whoever is logged in.
        result = login && BearbeiterMember()->GetObjectId() && BearbeiterObject() == login;
    } else if (right == kRightRead) {
        // Reading is open to everyone except for the value of "PasswordFibu", which needs the
        // booking right. A check that names no member counts as one for the value.
        result = !(text::SameText(name, "PasswordFibu") && (memberName.empty() || memberName == "PROPERTYVALUE")) ||
                 HasRightKind(login, kRightBook);
    } else if (right == kRightWrite) {
        // Decided before the supervisor rule: in server mode this path cannot be written even by a
        // supervisor, and the refusal is marked final.
        if (BusinessServerMode() && text::SameText(name, "GlobalWordTemplatePath")) {
            isFinal = true;
            return;
        }
        if (HasRightKind(login, kRightSupervisor)) {
            const int32_t gruppe = GruppeMember()->IsNull() ? 0 : GruppeMember()->GetAsInteger();
            // Groups 0 and 2 to 5 may be written, while 1 or 6 is refused. A setting without a
            // group counts as group 0.
            result = gruppe == 0 || (gruppe >= 2 && gruppe <= 5);
            static const char* const locks[] = {"Sperrdatum", "SperrdatumUpdateSatz", "Sperrperiode", "SperreAuslagen",
                                                "SperreSpesen", "SperrePhaseProjekt", "SperreFreigaben"};
            // For the lock settings this answer replaces the one from the group, in both
            // directions. The subscriber goes along because the right changes with
            // "SupervisorBrichtSperren".
            for (const char* lock : locks)
                if (text::SameText(name, lock)) result = GetBoolProperty("SupervisorBrichtSperren", subscriber);
            // Stands last so that it overrides the group. If "SupervisorBrichtSperren" were
            // writable here, a supervisor could switch it on and so open the locks above.
            if (text::SameText(name, "SupervisorBrichtSperren") || text::SameText(name, "PasswordFibu") ||
                text::SameText(name, "DatenbankFibu"))
                result = false;
        }
    }
}

// ------------------------------------------------------------ the folder

bool TPropertyOrdner::GetExpandable() { return false; }

// The settings are shown by their own form: the folder lists no entries and
// no sub-folders, whatever is linked to it.
void TPropertyOrdner::DeriveEintraege(TKernElement*, bool) { EintraegeMember()->Clear(); }

// Nothing is read that could change later, so the subscribe flag is not needed.
void TPropertyOrdner::DeriveSubordner(TKernElement*, bool) { SubordnerMember()->Clear(); }

}  // namespace kalmor
