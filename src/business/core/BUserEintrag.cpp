// Entries, user entries and containers: creation stamps, icons, display
// texts, the creation context, document folders, validity and link
// containers.
#include "business/common/qorSessionAccess.h"
#include "business/core/BUserEintrag.h"

#include <memory>
#include <vector>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/core/Sync.h"
#include "business/core/SystemContext.h"
#include "business/common/IconModule.h"
#include "business/common/ObjectValues.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "business/common/glbProjekt.h"
#include "business/common/SettingsByName.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"
#include "kern/KernValueSet.h"
#include "kern/xonAttributes.h"
#include "platform/DateTime.h"

namespace kalmor {

// ------------------------------------------------------------ path texts

namespace dokpfad {
namespace {

// Implements the shared behaviour of entries and containers: derived members are computed from
// settings, expressions and link roles, and each Derive method passes a subscriber on only when it
// is asked to subscribe, so that a later change triggers it again. The path functions at the top
// work on plain text without touching the file system, and the document folder methods build on
// them. A new entry is initialised by its base class first, then by its own class, and may
// afterwards take defaults from a context list. Link containers are reused between derivations, so
// the held list is read before it is rebuilt.
bool IsDelimiter(char c) { return c == '/' || c == '\\'; }

// The root of a path ("/", "c:/", "c:") and its remaining parts.
struct SplitPath {
    std::string root;
    // Holds no empty part and no ".". A ".." can stand only at the front, and only when the root
    // is empty.
    std::vector<std::string> parts;
};

// Cuts at both kinds of delimiter and resolves "." and ".." on the way. "c:\a\.\b\..\x" gives the
// root "c:/" and the parts a and x; "../a/../../b" gives "..", ".." and b.
SplitPath Split(const std::string& path) {
    SplitPath s;
    size_t i = 0;
    if (path.size() >= 2 && path[1] == ':') {
        s.root = path.substr(0, 2);
        i = 2;
        if (i < path.size() && IsDelimiter(path[i])) {
            s.root += '/';
            ++i;
        }
    } else if (!path.empty() && IsDelimiter(path[0])) {
        s.root = "/";
        i = 1;
    }
    std::string part;
    for (; i <= path.size(); ++i) {
        // The loop runs one step past the last character so that a final part without a delimiter
        // behind it is stored too. The end is tested first, which keeps the index in range.
        if (i == path.size() || IsDelimiter(path[i])) {
            if (part == "..") {
                // A ".." removes the part before it but not another "..". At the top of a rooted
                // path it is dropped, so "/../a" becomes "/a".
                if (!s.parts.empty() && s.parts.back() != "..")
                    s.parts.pop_back();
                else if (s.root.empty())
                    s.parts.push_back(part);  // a relative path keeps what it cannot resolve
            } else if (!part.empty() && part != ".") {
                s.parts.push_back(part);
            }
            part.clear();
        } else {
            part += path[i];
        }
    }
    return s;
}

std::string Join(const std::string& root, const std::vector<std::string>& parts, size_t from = 0) {
    std::string out = root;
    for (size_t i = from; i < parts.size(); ++i) {
        // A bare "c:" as the root takes its first part without a slash, "c:a". Normalize adds the
        // slash to the root before it calls this, so its results read "c:/a".
        if (!out.empty() && out.back() != '/' && !(out.size() == 2 && out[1] == ':' && i == from && root == out))
            out += '/';
        out += parts[i];
    }
    return out;
}

}  // namespace

// A drive counts as absolute even without a slash behind it, in line with Split, which takes "c:"
// for a root.
bool IsAbsolute(const std::string& path) {
    return (!path.empty() && IsDelimiter(path[0])) || (path.size() >= 2 && path[1] == ':');
}

// One character is always kept, so "/" stays "/", while "c:/" becomes "c:". Callers that append a
// folder therefore put the "/" back themselves.
std::string WithoutTrailingDelimiters(const std::string& path) {
    size_t end = path.size();
    while (end > 1 && IsDelimiter(path[end - 1])) --end;
    return path.substr(0, end);
}

// A text of delimiters only becomes empty. Used on a relative folder before it is put behind a
// base and a "/".
std::string WithoutLeadingDelimiters(const std::string& path) {
    size_t start = 0;
    while (start < path.size() && IsDelimiter(path[start])) ++start;
    return path.substr(start);
}

// Gives one spelling with forward slashes for paths that mean the same: "c:a\b\" becomes "c:/a/b".
// A drive without parts stays "c:".
std::string Normalize(const std::string& path) {
    const SplitPath s = Split(path);
    std::string root = s.root;
    // "c:" followed by parts is written "c:/..."
    if (root.size() == 2 && !s.parts.empty()) root += '/';
    return Join(root, s.parts);
}

// Compares whole parts, so "c:/docs2" does not lie in "c:/docs", and a folder lies in itself. Only
// the first two characters of the roots count, without regard to case, which makes "C:" and "c:/"
// equal; the parts are compared with case.
bool LiesIn(const std::string& path, const std::string& folder) {
    const SplitPath p = Split(path), f = Split(folder);
    if (!text::SameText(p.root.substr(0, 2), f.root.substr(0, 2)) || p.parts.size() < f.parts.size()) return false;
    for (size_t i = 0; i < f.parts.size(); ++i)
        if (p.parts[i] != f.parts[i]) return false;
    return true;
}

// Skips the common leading parts and climbs once for each base part left over. From the base
// "c:/docs/a/b" to "c:/docs/x" one part is common, which gives "../../x"; equal paths give an
// empty text.
std::string RelativeTo(const std::string& target, const std::string& base) {
    const SplitPath t = Split(target), b = Split(base);
    // No relative path leads from one root to another. The result is then the normalised target,
    // which SetDokPfad recognises as absolute.
    if (!text::SameText(t.root.substr(0, 2), b.root.substr(0, 2))) return Normalize(target);
    size_t common = 0;
    while (common < t.parts.size() && common < b.parts.size() && t.parts[common] == b.parts[common]) ++common;
    std::vector<std::string> parts(b.parts.size() - common, "..");
    parts.insert(parts.end(), t.parts.begin() + static_cast<std::ptrdiff_t>(common), t.parts.end());
    return Join("", parts);
}

std::string ReplaceForbiddenCharacters(const std::string& path) {
    std::string out = path;
    // Starts behind the first two characters so that the colon of a drive survives: "c:/a:b"
    // becomes "c:/a-b". Delimiters are not in the list and stay.
    for (size_t i = 2; i < out.size(); ++i) {
        switch (out[i]) {
            case '"': case '*': case ':': case '<': case '>': case '?': case '|': out[i] = '-'; break;
            default: break;
        }
    }
    return out;
}

}  // namespace dokpfad

namespace {

TQorSession* Session() { return glbProjekt::Session(); }

// The display text of an expression's result on the element, evaluated with
// the rights of the logged-in user: what the user may not read gives "#"
// (and the text is derived again when another user logs in); empty for no
// result.
std::string EvaluateText(TKernElement* element, const std::string& expression, TKernSubscriber* subscriber,
                         bool resubscribe) {
    if (TQorSession* session = Session(); session && subscriber)
        session->LoginMember()->AddSubscription(subscriber, KernEventSet({EventValueChanged}), RequestResubscribe);
    TKernIndirectElement result;
    // Only a refused evaluation ends here as "#". An exception passes through to the caller:
    // DeriveDerivedStringRep then shows "#Error#", and GetDisplayClassName keeps the model name.
    if (!TryEvaluateOcl(element, expression, &result, resubscribe, subscriber)) return "#";
    auto* value = dynamic_cast<TKernDirectElement*>(result.GetValue());
    return value ? value->GetStringRepresentation(1) : std::string();
}

// The system setting of the document root, as stored.
std::string GetGlobalDokPfad(TKernSubscriber* subscriber, int32_t requestedEvent) {
    return GetPropertyAsString("GlobalDokPfad", subscriber, requestedEvent);
}

}  // namespace

// ----------------------------------------------------------------- TEintrag

void TEintrag::InitializeNew() {
    TBusinessClassesRoot::InitializeNew();
    {
        // The values a new entry starts with are no changes to react to.
        TMemberChangedSuppression initialValues;
        // Read once, so both stamps of a new entry are exactly equal.
        const TDateTime now = Now();
        CreationDateTimeMember()->SetAsDateTime(now);
        ModifiedDateTimeMember()->SetAsDateTime(now);
        if (TProjektbearbeiter* login = CurrentLogin()) SetCreatorObject(login);
        BemerkungMember()->SetToNull();
        if (auto* entry = dynamic_cast<TUserEintrag*>(this)) TIdGenerator::SetIdForEintrag(entry);
    }
    // The suppression ended with the block above, so changes made by a script are handled as
    // usual. For a user entry this runs before TUserEintrag::InitializeNew has created the
    // additional field values.
    TEventScriptManager::FireEvent(1, this, std::string());
}

void TEintrag::GetCommandNames(std::vector<std::string>& cmdList, int32_t category, TKernSubscriber* subscriber,
                               int32_t reqEvent) {
    TBusinessClassesRoot::GetCommandNames(cmdList, category, subscriber, reqEvent);
    // Categories 0 and 2 get the commands for opening and editing. TUserEintrag adds its creation
    // commands for 1 and 2, so category 2 receives both groups.
    if (category != 0 && category != 2) return;
    if (!GetKernClassRTInfo()->GetPersistent()) return;
    TProjektbearbeiter* login = CurrentLogin();
    // Only the tab and form commands depend on the right to view. The property command is offered
    // for a persistent class even without a login.
    if (login && login->HasClassRight(kRightView, ClassType(), "", false, nullptr, RequestReevaluate)) {
        if (glbProjekt::IsNonClassicClient()) cmdList.push_back("CMDOPENINTAB");
        cmdList.push_back("CMDFORMEDIT");
    }
    cmdList.push_back("CMDPROPERTYEDIT");
}

// The default for entries: reading is granted and every other right refused, whatever the member
// or session. The unnamed flag is left as the caller set it.
void TEintrag::DoCheckRight(TQorSession*, int32_t right, const std::string&, TKernSubscriber*, bool&, bool& result) {
    result = right == kRightRead;
}

int32_t TEintrag::GetClassIconIndex() { return 0; }
int32_t TContainer::GetClassIconIndex() { return 1; }

int32_t TEintrag::CalcIconIndex(TKernSubscriber*, int32_t) { return GetClassIconIndexOf(ClassType()); }

void TEintrag::DeriveIconIndex(TKernElement*, bool subscribe) {
    // Without a subscription the subscriber is null and the index is merely computed. The other
    // Derive methods of this file follow the same pattern.
    IconIndexMember()->SetAsInteger(CalcIconIndex(subscribe ? IconIndexSubscriber_.get() : nullptr, RequestReevaluate));
}

std::string TEintrag::GetStringRepExp(TKernSubscriber* subscriber, int32_t requestedEvent) {
    // Subscribed even when the own expression is empty, because filling it later has to take
    // precedence over the class setting. When it is filled, the class setting cannot matter and is
    // not observed.
    Subscribe(StringRepExpressionMember(), subscriber, requestedEvent);
    const std::string own = StringRepExpressionMember()->GetStringRepresentation(1);
    if (!own.empty()) return own;
    TClassSettings* settings = TClassSettings::FindSettings(ClassType(), subscriber, requestedEvent);
    if (!settings) return std::string();
    Subscribe(settings->ClassStringrepExpressionMember(), subscriber, requestedEvent);
    return settings->ClassStringrepExpressionMember()->GetStringRepresentation(1);
}

void TEintrag::DeriveDerivedStringRep(TKernElement*, bool subscribe) {
    TKernSubscriber* subscriber = subscribe ? DerivedStringRepSubscriber_.get() : nullptr;
    std::string text;
    try {
        const std::string expression = GetStringRepExp(subscriber, RequestResubscribe);
        // Without an expression the text stays empty, and xonGetStringRep then reports that the
        // entry has no display text of its own.
        if (!expression.empty()) text = EvaluateText(this, expression, subscriber, subscribe);
    } catch (const std::exception&) {
        // The error becomes the text, so one faulty stored expression does not break off the
        // derivation for whoever displays the entry.
        text = "#Error#";
    }
    DerivedStringRepMember()->SetAsString(text);
}

bool TEintrag::xonGetStringRep(int32_t, std::string& varResult) {
    // A pure read without a subscriber. False tells the caller to choose another text, as
    // StringRepOrMember does with its member.
    if (GetStringRepExp(nullptr, RequestReevaluate).empty()) return false;
    varResult = DerivedStringRepMember()->GetStringRepresentation(1);
    return true;
}

bool TEintrag::xonSubscribeToStringRep(TKernSubscriber* Subscriber, int32_t requestedEvent) {
    // The expression is subscribed before the answer is known. If it is empty now and filled
    // later, the resubscribe request lets the observer change from its fallback member to the
    // derived text.
    if (GetStringRepExp(Subscriber, RequestResubscribe).empty()) return false;
    Subscribe(DerivedStringRepMember(), Subscriber, requestedEvent);
    return true;
}

std::string StringRepOrMember(TEintrag* entry, int32_t representation, TBAString* member) {
    std::string text;
    if (entry->xonGetStringRep(representation, text)) return text;
    return member->GetAsString();
}

// Counterpart of StringRepOrMember. Both must be given the same member, otherwise the observer
// would watch a value other than the one shown.
void SubscribeToStringRepOrMember(TEintrag* entry, TKernSubscriber* subscriber, int32_t requestedEvent,
                                  TBAString* member) {
    if (!entry->xonSubscribeToStringRep(subscriber, requestedEvent)) Subscribe(member, subscriber, requestedEvent);
}

std::string TEintrag::GetDisplayClassName(TKernSubscriber* subscriber, int32_t requestedEvent) {
    std::string name = GetKernClassRTInfo()->GetModelName();
    TClassSettings* settings = TClassSettings::FindSettings(ClassType(), subscriber, requestedEvent);
    if (!settings) return name;
    Subscribe(settings->classnameExpressionMember(), subscriber, requestedEvent);
    const std::string expression = settings->classnameExpressionMember()->GetStringRepresentation(1);
    if (expression.empty()) return name;
    try {
        // If the evaluation throws, the assignment does not happen and the name keeps the model
        // name set at the start. A refused evaluation does not throw, so its "#" becomes the name.
        name = EvaluateText(this, expression, subscriber, subscriber != nullptr);
    } catch (const std::exception&) {
        // the model name stays
    }
    return name;
}

bool TEintrag::GetExpandable() { return true; }

// The empty value makes AssignContextDefault leave the member alone, so a class has to answer only
// for the members it has a default for.
Variant TEintrag::GetMemberDefaultFromContext(TQorSession*, TKernObjectList*, const std::string&, TKernObject*) {
    return Variant();
}

void TEintrag::InitFromContext(TQorSession* session, TKernObjectList* context) {
    for (int i = 0; i < GetKernMemberCount(); ++i) {
        TKernMember* member = InternalMember(i);
        if (!member) continue;
        // The member name is handed on in upper case, so code that answers for a member has to
        // compare with upper-case names.
        InitMemberFromContextOf(ClassType(), session, context,
                                text::UpperCase(member->GetKernMemberRTInfo()->GetExpressionName()), member);
    }
}

void TEintrag::InitMemberFromContext(TQorSession* session, TKernObjectList* context, const std::string& membername,
                                     TKernMember* member) {
    TKernObject* instance = member->GetOwningObject();
    if (!instance) return;  // a free-standing member has no class to ask
    AssignContextDefault(member,
                         GetMemberDefaultFromContextOf(instance->ClassType(), session, context, membername, instance));
}

// Assigns a default by the kind of its value and the type of the member. A currency value given to
// a string member is written as text, given to an integer member it throws, and a null or empty
// value leaves the member as it is.
void AssignContextDefault(TKernMember* member, const Variant& value) {
    if (value.IsEmptyOrNull()) return;
    auto objectOf = [&]() { return VariantToObject(value); };
    if (auto* text = dynamic_cast<TBAString*>(member)) {
        // An unsigned 32-bit value stands for an object here, not for a number. A string member
        // takes the display text of that object, or an empty text when there is none.
        if (value.Kind() == VarKind::UInt32) {
            TKernObject* object = objectOf();
            text->SetAsString(object ? object->GetStringRepresentation(1) : std::string());
        } else {
            text->SetAsString(value.AsString());
        }
        return;
    }
    // A value of the wrong kind is an error in the class that supplied the default, so it is
    // reported with the member instead of being dropped quietly.
    auto incompatible = [&]() {
        throw Exception(Format("InitMemberFromContext internal error. Incompatible variant type %d for member %s.",
                               {value.VarType(), member->GetStringRepresentation(1)}));
    };
    switch (value.Kind()) {
        case VarKind::Int32:
        case VarKind::Int64:
            if (auto* integer = dynamic_cast<TBAInteger*>(member)) integer->SetAsInteger(value.AsInteger());
            else incompatible();
            break;
        case VarKind::Currency:
            if (auto* currency = dynamic_cast<TBACurrency*>(member)) currency->SetAsCurrency(value.AsCurrency());
            else incompatible();
            break;
        case VarKind::DateTime:
            if (auto* date = dynamic_cast<TBADateTime*>(member)) date->SetAsDateTime(value.AsDateTime());
            else incompatible();
            break;
        case VarKind::String:
            incompatible();  // string members took it above
            break;
        case VarKind::UInt32:
            if (auto* reference = dynamic_cast<TKernObjectReference*>(member)) reference->SetKernObject(objectOf());
            else incompatible();
            break;
        default:
            break;  // booleans and floating-point values are not assigned
    }
}

// --------------------------------------------------------------- TContainer

bool TContainer::ContainsClass(TClass cls) {
    TClass type = GetEintraegeType();
    return cls && type && type->InheritsFrom(cls);
}

// Asks the opposite question to ContainsClass. With entries of type TUserEintrag, ContainsClass
// accepts the base class TEintrag because the entries are of that kind, while this refuses it
// because a plain TEintrag need not be a user entry.
bool TContainer::CanContainClass(TClass cls) {
    TClass type = GetEintraegeType();
    return cls && type && cls->InheritsFrom(type);
}

// Looks at the entries present, not at the declared type, so an empty container answers false even
// for a class it could hold.
bool TContainer::HasEintragType(TClass cls) {
    TKernObjectList* entries = EintraegeMember();
    for (int i = 0; i < entries->Count(); ++i) {
        TKernObject* entry = entries->GetKernObject(i);
        if (entry && entry->InheritsFrom(cls)) return true;
    }
    return false;
}

TClass TContainer::GetDefaultType() { return TUserEintrag::StaticClass(); }
// A container class has to override this before ContainsClass or CanContainClass is used on it,
// since both ask for the type first.
TClass TContainer::GetEintraegeType() { throw Exception("TContainer.GetEintraegeType called."); }
TClass TContainer::GetValueType(TKernSubscriber*, int32_t) { throw Exception("TContainer.GetValueType called."); }
void TContainer::RefreshEintraege() {}
void TContainer::CheckLinkNewEntry(TClass) {}
// Hook that CreateEntry calls right after the object exists. CheckLinkNewEntry is its counterpart
// before creation and can still refuse by throwing.
void TContainer::LinkNewEntry(TUserEintrag*) {}
void TContainer::DeriveEintraege(TKernElement*, bool) {}
TKernObjectList* TContainer::GetGridDefsMember() { return nullptr; }
TEintrag* TContainer::GetContainerParent() { return nullptr; }
std::string TContainer::GetCreateableClasses(TKernSubscriber*) { return std::string(); }

// Runs its checks first, then creates, links and initialises the entry, and updates the database
// only when all of that succeeded. A failure on the way leaves no entry behind and reaches the
// caller as an exception.
TUserEintrag* TContainer::CreateEntry(const std::string& clsname) {
    TKernSystem* system = GetKernSystem();
    TKernClassRTInfo* info = system->GetSystemRTInfo()->FindClassByExpressionName(clsname);
    TKernClassRTInfo* userEintrag = system->GetSystemRTInfo()->FindClassByModelName("UserEintrag");
    // Being a kind of UserEintrag is also what makes the static cast after the creation valid.
    if (!info || !info->ConformsTo(userEintrag))
        throw Exception(Format("class %s is not a subclass of UserEintrag", {clsname}));
    TClass cls = info->GetObjectClass();
    TQorSession* session = Session();
    if (!TBusinessClassesRoot::CheckCreate(cls, session))
        throw Exception(Format("Not allowed to create objects of class %s.", {clsname}));
    CheckLinkNewEntry(cls);
    TUserEintrag* entry = nullptr;
    try {
        entry = static_cast<TUserEintrag*>(system->CreateNewObjectByExpressionName(info->GetExpressionName()));
        LinkNewEntry(entry);
        TKernObject* owner = this;
        // A link container only represents one role of an entry, so the entry it belongs to goes
        // into the context in its place.
        if (auto* linkContainer = dynamic_cast<TLinkContainer*>(this)) owner = linkContainer->GetParent();
        std::unique_ptr<TKernObjectList> context(TKernObjectList::CreateTypedList(system, TEintrag::StaticClass()));
        // The new entry takes index 0 and the owner follows. TUserEintrag::InitFromContext looks
        // only at index 0 and so does not meet the owner there; the link to it comes from
        // LinkNewEntry.
        context->AddKernObject(entry);
        if (owner) context->AddKernObject(owner);
        entry->InitFromContext(session, context.get());
    } catch (...) {
        // Still null when the creation itself failed, and then there is nothing to remove.
        if (entry) {
            TSystemContext context(*session);
            entry->DeleteEintrag();
        }
        throw;
    }
    GetSyncManager().UpdateDatabase();
    return entry;
}

// ------------------------------------------------------------- TUserEintrag

void TUserEintrag::InitializeStates() {
    TEintrag::InitializeStates();
    // Two entries may be linked more than once, for example with different link types, so the same
    // partner has to be allowed several times in both lists.
    customLinksMember()->SetDuplicateMode(TKernList::dmAllow);
    fromCustomLinksMember()->SetDuplicateMode(TKernList::dmAllow);
}

void TUserEintrag::InitializeNew() {
    TEintrag::InitializeNew();
    // Lasts to the end of the method, so creating the additional fields and marking the creator
    // count as initial values too.
    TMemberChangedSuppression initialValues;
    TKernObjectList* definitions = ZusatzfeldklassenMember();
    for (int i = 0; i < definitions->Count(); ++i) {
        auto* definition = static_cast<TZusatzfeldKlasse*>(definitions->GetKernObject(i));
        // Creates a value only for definitions whose field name has none yet, which keeps a field
        // from appearing twice.
        if (!FindZusatzfeld(definition->FieldNameMember()->GetStringRepresentation(1))) {
            auto* value = static_cast<TZusatzfeld*>(GetKernSystem()->CreateNewObjectByExpressionName("Zusatzfeld"));
            value->SetMetaZusatzfeldObject(definition);
            value->SetUserEintragObject(this);
        }
    }
    TProjektbearbeiter* login = CurrentLogin();
    // The mark lasts until DeriveIsValid finds the entry valid for the first time and clears it.
    if (login && GetKernClassRTInfo()->GetPersistent()) SetnewlyCreatedByObject(login);
}

// The icons lie in four blocks of n: valid, invalid, inactive and valid, inactive and invalid.
// With n = 100 and a base of 7 the results are 7, 107, 207 and 307.
int32_t TUserEintrag::CalcIconIndex(TKernSubscriber* subscriber, int32_t requestedEvent) {
    int32_t base = GetClassIconIndexOf(ClassType());
    if (TClassSettings* settings = TClassSettings::FindSettings(ClassType(), subscriber, requestedEvent)) {
        TBAInteger* own = settings->ClassIconIndexMember();
        Subscribe(own, subscriber, requestedEvent);
        // Null means that the setting gives no icon and the class icon stays. A stored 0 is a real
        // choice and replaces it.
        if (!own->IsNull()) base = own->GetAsInteger();
    }
    const int32_t n = IconBlockSize();
    // A base beyond the first block would show the icon of another state, so it falls back to 0.
    if (n > 0 && base >= n) base = 0;
    bool inactive = false;
    // Looked up by name because not every class has this member. Without it, or with a null value,
    // the entry counts as active.
    if (auto* aktiv = dynamic_cast<TBABoolean*>(FindMemberByName("aktiv"))) {
        Subscribe(aktiv, subscriber, requestedEvent);
        inactive = !aktiv->IsNull() && !aktiv->GetAsBoolean();
    }
    Subscribe(IsValidMember(), subscriber, requestedEvent);
    const bool valid = IsValidMember()->GetAsBoolean();
    if (inactive) return base + n * (valid ? 2 : 3);
    return valid ? base : base + n;
}

bool TUserEintrag::CheckIsValid(std::vector<std::string>&, TKernSubscriber*, bool) { return true; }

void TUserEintrag::DeriveIsValid(TKernElement*, bool subscribe) {
    TKernSubscriber* subscriber = subscribe ? IsValidSubscriber_.get() : nullptr;
    std::vector<std::string> messages;
    // The constraints are checked only when the class's own check has passed, since && stops at
    // the first false.
    const bool valid = CheckIsValid(messages, subscriber, subscribe) &&
                       TQorConstraint::CheckConstraints(this, messages, subscriber, subscribe);
    IsValidMember()->SetAsBoolean(valid);
    // The first time the entry is valid it stops counting as newly created. The id is tested
    // first, so an entry without the mark is not written to.
    if (valid && newlyCreatedByMember()->GetObjectId()) SetnewlyCreatedByObject(nullptr);
}

void TUserEintrag::DeriveHintIsValid(TKernElement*, bool subscribe) {
    TKernSubscriber* subscriber = subscribe ? HintIsValidSubscriber_.get() : nullptr;
    std::vector<std::string> messages;
    // Uses the same order as DeriveIsValid, so the hint explains the result shown there. Only the
    // first message is displayed; with no message the entry is reported as being in order.
    if (CheckIsValid(messages, subscriber, subscribe)) TQorConstraint::CheckConstraints(this, messages, subscriber, subscribe);
    HintIsValidMember()->SetAsString(Translate(messages.empty() ? std::string("Eintrag ist OK") : messages.front()));
}

TAdresseintrag* TUserEintrag::GetDefaultAdresse() { return nullptr; }

bool TUserEintrag::CheckMemberVisible(const std::string& memberName) {
    const std::string name = text::UpperCase(memberName);
    // These three members are visible without asking the base class, and the comparison ignores
    // case.
    if (name == "NOTIZEN" || name == "DOKUMENTE" || name == "AKTIVITAETEN") return true;
    return TBusinessClassesRoot::CheckMemberVisible(memberName);
}

bool TUserEintrag::IsModifMember(TKernMember* member) { return member == ordnerMember(); }

bool TUserEintrag::IsInOrdner(TAbstractOrdner* ord) {
    if (!ord) return false;
    TKernMultiLink* folders = ordnerMember();
    for (int i = 0; i < folders->Count(); ++i) {
        auto* folder = dynamic_cast<TAbstractOrdner*>(folders->GetKernObject(i));
        // The question goes on to each folder that holds the entry instead of comparing pointers
        // here, so the folder itself decides what counts as lying in ord.
        if (folder && folder->IsInOrdner(ord)) return true;
    }
    return false;
}

void TUserEintrag::InitFromContext(TQorSession* session, TKernObjectList* context) {
    // The defaults come first, so CanAdd and IsLinkable below judge an entry whose members are
    // already filled.
    TEintrag::InitFromContext(session, context);
    // Only the first object of the context can become the folder or link container of the entry. A
    // missing or empty list links nothing.
    TKernObject* first = context && context->Count() > 0 ? context->GetKernObject(0) : nullptr;
    if (auto* folder = dynamic_cast<TOrdner*>(first)) {
        if (folder->CanAdd(this)) folder->Add(this);
    } else if (auto* container = dynamic_cast<TLinkContainer*>(first)) {
        if (container->IsLinkable(this)) container->LinkTo(this);
    }
}

void TUserEintrag::GetCommandNames(std::vector<std::string>& cmdList, int32_t category, TKernSubscriber* subscriber,
                                   int32_t reqEvent) {
    TEintrag::GetCommandNames(cmdList, category, subscriber, reqEvent);
    if (category != 1 && category != 2) return;
    std::unique_ptr<TKernObjectList> roles(TKernObjectList::CreateTypedList(GetKernSystem(), TLinkRolle::StaticClass()));
    GetCreatorRollen(roles.get());
    for (int i = 0; i < roles->Count(); ++i) {
        const std::string classes = static_cast<TLinkRolle*>(roles->GetKernObject(i))->GetCreateableClasses(subscriber);
        size_t start = 0;
        // Cuts a comma-separated list and skips blank names: "Adresse, ,Projekt" gives
        // CmdCreateObject_Adresse and CmdCreateObject_Projekt. An empty list passes once and adds
        // nothing; the last step sets start past the end, which ends the loop.
        while (start <= classes.size()) {
            size_t comma = classes.find(',', start);
            if (comma == std::string::npos) comma = classes.size();
            const std::string name = text::Trim(classes.substr(start, comma - start));
            if (!name.empty()) cmdList.push_back("CmdCreateObject_" + name);
            start = comma + 1;
        }
    }
}

// --------------------------------------------------------------- deleting

void TUserEintrag::DoDeleteImpl() {
    // Custom links whose type deletes the partner of a single link: the
    // partner goes with this entry.
    auto deletePartners = [](TKernMultiLink* links, bool targets) {
        for (int i = links->Count(); i-- > 0;) {
            // Deleting a partner can take further links out of the list, so the index from the
            // countdown may already lie beyond its end.
            if (i >= links->Count()) continue;
            auto* link = dynamic_cast<TCustomLink*>(links->GetLinkObject(i));
            TLinkTyp* type = link ? link->linktypObject() : nullptr;
            TLinkRolle* a = type ? type->RolleAObject() : nullptr;
            TLinkRolle* b = type ? type->RolleBObject() : nullptr;
            if (!a || !b) continue;
            // The two lists see a link type from opposite ends. For customLinks role A must ask
            // for the deletion and role B be single, for fromCustomLinks the other way round.
            TLinkRolle* deleting = targets ? a : b;
            TLinkRolle* single = targets ? b : a;
            if (deleting->DeleteTargetMember()->GetAsBoolean() && single->IsSingleMember()->GetAsBoolean())
                if (auto* partner = dynamic_cast<TBusinessClassesRoot*>(links->GetKernObject(i))) partner->DeleteEintrag();
        }
    };
    // Runs before the lists are cleared, because afterwards the partners could no longer be found.
    deletePartners(customLinksMember(), true);
    deletePartners(fromCustomLinksMember(), false);
    customLinksMember()->Clear();
    fromCustomLinksMember()->Clear();
    // Only the link containers that were made exist: the list is not derived
    // for this.
    TKernObjectList* containers = ContainersMember();
    for (int i = containers->InternalCount(); i-- > 0;) {
        TKernObjectId* id = containers->InternalId(i);
        auto* wrapper = id ? dynamic_cast<TWrapperLinkContainer*>(id->GetKernObject()) : nullptr;
        if (!wrapper) continue;
        // Taken out of the list before it is deleted, so the list does not keep a reference to a
        // deleted container. Counting down keeps the remaining indexes valid.
        containers->InternalRemoveByIndex(i);
        wrapper->Delete();
    }
    // The base class comes last, while the links and containers above still have their entry.
    TEintrag::DoDeleteImpl();
}

// ---------------------------------------------------------- link roles

void TUserEintrag::GetLinkRollen(TUserEintrag* eintrag, TKernObjectList* list, TKernSubscriber* subscriber) {
    TKernSystem* system = GetKernSystem();
    TKernClass* types = system->GetClassByExpressionName("LinkTyp");
    // Fetches the link types as one range before the loop asks every role for its partner. The
    // test for a count above 0 avoids a range that ends at -1.
    if (types->Count() > 0) types->EnsureRange(0, types->Count() - 1);
    TKernClass* roles = system->GetClassByExpressionName("LinkRolle");
    if (subscriber) roles->AddSubscription(subscriber, KernEventSet({EventItemAdded, EventItemRemoved}), RequestResubscribe);
    for (int i = 0; i < roles->Count(); ++i) {
        auto* role = static_cast<TLinkRolle*>(roles->GetKernObject(i));
        TLinkRolle* partner = role ? role->GetPartnerRolle() : nullptr;
        // A role is listed when its partner role accepts this entry, because the role itself
        // describes the other end of the link. With an entry given, the role must accept that one
        // as well.
        if (!partner || !partner->IsTarget(this)) continue;
        if (eintrag && !role->IsTarget(eintrag)) continue;
        list->AddKernObject(role);
    }
}

TLinkRolle* TUserEintrag::GetLinkRolleFor(TUserEintrag* target, const std::string& rolename) {
    std::unique_ptr<TKernObjectList> roles(TKernObjectList::CreateTypedList(GetKernSystem(), TLinkRolle::StaticClass()));
    GetLinkRollen(target, roles.get());
    for (int i = 0; i < roles->Count(); ++i) {
        auto* role = static_cast<TLinkRolle*>(roles->GetKernObject(i));
        // The first role whose name matches without regard to case wins. If none matches, the
        // result is null.
        if (text::SameText(role->BezeichnungMember()->GetStringRepresentation(1), rolename)) return role;
    }
    return nullptr;
}

void TUserEintrag::GetLinkableRollen(TUserEintrag* target, TKernObjectList* list) {
    std::unique_ptr<TKernObjectList> roles(TKernObjectList::CreateTypedList(GetKernSystem(), TLinkRolle::StaticClass()));
    GetLinkRollen(target, roles.get());
    for (int i = 0; i < roles->Count(); ++i) {
        auto* role = static_cast<TLinkRolle*>(roles->GetKernObject(i));
        try {
            TLinkTyp* type = role->GetLinkTyp();
            // Beyond being linkable, the link type has to allow that links are created by hand
            // through createLink; a role without a type is left out.
            if (role->IsLinkable(this, target) && type && type->createLinkMember()->GetAsBoolean()) list->AddKernObject(role);
        } catch (const std::exception&) {
            // a role that cannot answer is not offered
        }
    }
}

void TUserEintrag::GetCreatorRollen(TKernObjectList* list) {
    std::unique_ptr<TKernObjectList> roles(TKernObjectList::CreateTypedList(GetKernSystem(), TLinkRolle::StaticClass()));
    GetLinkRollen(nullptr, roles.get());
    for (int i = 0; i < roles->Count(); ++i) {
        auto* role = static_cast<TLinkRolle*>(roles->GetKernObject(i));
        try {
            // The target is null because it does not exist yet; the role is asked whether it could
            // link to something it creates.
            if (role->IsLinkable(this, nullptr) && role->CanCreateTargetMember()->GetAsBoolean()) list->AddKernObject(role);
        } catch (const std::exception&) {
            // a role that cannot answer is not offered
        }
    }
}

namespace {

// The container of the role among the containers made so far (the list as
// it is held, without deriving it).
TLinkContainer* HeldContainerOf(TKernObjectList* containers, TLinkRolle* role) {
    for (int i = 0; i < containers->InternalCount(); ++i) {
        TKernObjectId* id = containers->InternalId(i);
        auto* container = id ? dynamic_cast<TLinkContainer*>(id->EnsureKernObject()) : nullptr;
        // Containers are matched by the role object itself, not by its name, so two roles of the
        // same name keep separate containers.
        if (container && container->RolleObject() == role) return container;
    }
    return nullptr;
}

// Whether the role shows a container on the entry. A role that cannot
// answer (a stored entries expression that names no member of the entry,
// such as "betreuteadressen" on a user, whose role is not navigable) shows
// none: the entry's other containers stay, and the error is logged.
bool RoleHasContainer(TLinkRolle* role, TUserEintrag* entry, TKernSubscriber* subscriber) {
    try {
        return role->HasContainer(entry, subscriber);
    } catch (const std::exception& error) {
        LogError("bm", "containers of " + entry->ClassName() + ": the role " +
                           role->BezeichnungMember()->GetStringRepresentation(1) + " cannot answer: " + error.what());
        return false;
    }
}

TLinkContainer* MakeLinkContainer(TUserEintrag* entry, TLinkRolle* role) {
    TKernClassRTInfo* info = nullptr;
    // The role names a program class, while objects are created by their model name, so the model
    // is searched for the matching class. Null is returned when the role names none or the model
    // does not know it.
    if (TClass cls = role->GetContainerClass()) {
        TKernClassRTInfoList& classes = entry->GetKernSystem()->GetSystemRTInfo()->GetClasses();
        for (int i = 0; i < classes.Count() && !info; ++i)
            if (classes.GetClass(i)->GetObjectClass() == cls) info = classes.GetClass(i);
    }
    if (!info) return nullptr;
    auto* container =
        static_cast<TLinkContainer*>(entry->GetKernSystem()->CreateNewObjectByExpressionName(info->GetExpressionName()));
    container->SetRolleObject(role);
    container->ParentEintragMember()->SetKernObject(entry);
    auto* sql = dynamic_cast<TSqlLinkContainer*>(container);
    auto* wrapperRole = dynamic_cast<TWrapperLinkRolle*>(role);
    // Only an SQL container of a wrapper role has this switch. It starts with the default of the
    // role.
    if (sql && wrapperRole) sql->FilteredMember()->SetAsBoolean(wrapperRole->DefaultFilteredMember()->GetAsBoolean());
    return container;
}

}  // namespace

// Returns the listed container of the role or makes one and adds it. Unlike DeriveContainers it
// does not ask whether the role shows a container, so the result can be one that the next
// derivation leaves out.
TLinkContainer* TUserEintrag::GetLinkContainer(TLinkRolle* role) {
    TKernObjectList* containers = ContainersMember();
    for (int i = 0; i < containers->Count(); ++i) {
        auto* container = dynamic_cast<TLinkContainer*>(containers->GetKernObject(i));
        if (container && container->RolleObject() == role) return container;
    }
    // Containers of generic roles are stored objects reached through GenericContainers, so none is
    // made up for them here.
    if (dynamic_cast<TGenericLinkRolle*>(role)) return nullptr;
    TLinkContainer* container = MakeLinkContainer(this, role);
    if (container) containers->AddKernObject(container);
    return container;
}

void TUserEintrag::DeriveContainers(TKernElement*, bool subscribe) {
    TKernSubscriber* subscriber = subscribe ? ContainersSubscriber_.get() : nullptr;
    TKernObjectList* containers = ContainersMember();
    std::vector<TLinkContainer*> result;
    TKernMultiLink* generic = GenericContainersMember();
    Subscribe(generic, subscriber, RequestResubscribe);
    for (int i = 0; i < generic->Count(); ++i) {
        auto* container = dynamic_cast<TLinkContainer*>(generic->GetKernObject(i));
        TLinkRolle* role = container ? container->RolleObject() : nullptr;
        TLinkTyp* type = role ? role->GetLinkTyp() : nullptr;
        // Subscribed before the value is tested, so switching an inactive link type on brings its
        // container back.
        if (type) Subscribe(type->AktivMember(), subscriber, RequestResubscribe);
        if (role && RoleHasContainer(role, this, subscriber) && type && type->AktivMember()->GetAsBoolean())
            result.push_back(container);
    }
    std::unique_ptr<TKernObjectList> roles(TKernObjectList::CreateTypedList(GetKernSystem(), TLinkRolle::StaticClass()));
    GetLinkRollen(nullptr, roles.get(), subscriber);
    for (int i = 0; i < roles->Count(); ++i) {
        auto* role = static_cast<TLinkRolle*>(roles->GetKernObject(i));
        // Generic roles were handled by the loop above and would otherwise appear a second time.
        if (dynamic_cast<TGenericLinkRolle*>(role) || !RoleHasContainer(role, this, subscriber)) continue;
        // Reusing the held container keeps the same object, with its state, from one derivation to
        // the next. This needs the old list, so it must happen before the list is cleared below.
        TLinkContainer* container = HeldContainerOf(containers, role);
        if (!container) container = MakeLinkContainer(this, role);
        if (container) result.push_back(container);
    }
    // In the order of the roles, then of the display texts.
    std::vector<std::pair<std::pair<int32_t, std::string>, TLinkContainer*>> ordered;
    for (TLinkContainer* container : result) {
        TLinkRolle* role = container->RolleObject();
        // The order number comes first and the display text decides among equals: (2, A), (1, Z)
        // and (1, B) end up as B, Z, A.
        ordered.push_back({{role ? role->orderIdxMember()->GetAsInteger() : 0, container->GetStringRepresentation(1)},
                           container});
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    containers->Clear();
    for (const auto& entry : ordered) containers->AddKernObject(entry.second);
}

// ------------------------------------------------------------------ copying

void TUserEintrag::CopyToWithCustomLinks(TUserEintrag* target) {
    // Left out of the general copy because the links are moved by the code below: afterwards they
    // belong to the target and this entry has none of them.
    std::vector<std::string> exceptions{"customLinks", "fromCustomLinks"};
    CopyToWithExceptions(target, exceptions);
    auto move = [&](TKernMultiLink* links, bool outgoing) {
        // Counts down because deleting the old link shortens the list that is being walked.
        for (int i = links->Count(); i-- > 0;) {
            auto* link = dynamic_cast<TCustomLink*>(links->GetLinkObject(i));
            if (!link) continue;
            auto* moved = static_cast<TCustomLink*>(GetKernSystem()->CreateNewObjectByExpressionName("CustomLink"));
            moved->SetlinktypObject(link->linktypObject());
            if (outgoing) {
                // The target takes the place of this entry at its end of the link, and the partner
                // at the other end stays. The old link is deleted only after its ends and type
                // have been read.
                moved->SetfromCustomLinksObject(target);
                moved->SetcustomLinksObject(link->customLinksObject());
            } else {
                moved->SetfromCustomLinksObject(link->fromCustomLinksObject());
                moved->SetcustomLinksObject(target);
            }
            link->Delete();
        }
    };
    move(customLinksMember(), true);
    move(fromCustomLinksMember(), false);
}

// ------------------------------------------------------ document folders

std::string TUserEintrag::GetDokPfadRoot(TKernSubscriber* subscriber, int32_t requestedEvent) {
    const std::string root = dokpfad::WithoutTrailingDelimiters(GetGlobalDokPfad(subscriber, requestedEvent));
    // Without a setting the drive "c:" serves as the root, so the methods built on this one do not
    // start from an empty path.
    return root.empty() ? std::string("c:") : root;
}

std::string TUserEintrag::GetDokPfadBase(TKernSubscriber* subscriber, int32_t requestedEvent) {
    std::string base = GetDokPfadRoot(subscriber, requestedEvent);
    if (TClassSettings* settings = TClassSettings::FindSettings(ClassType(), subscriber, requestedEvent)) {
        Subscribe(settings->ClassDokpfadMember(), subscriber, requestedEvent);
        const std::string own = settings->ClassDokpfadMember()->GetStringRepresentation(1);
        if (!own.empty()) {
            const std::string expanded = ExpandExpressionText(own, this, subscriber);
            // An absolute class folder replaces the document root, a relative one is put below it:
            // "Projekte\4711" under "c:/docs" becomes "c:/docs/Projekte/4711" once normalised.
            base = dokpfad::IsAbsolute(expanded) ? expanded : base + "/" + dokpfad::WithoutLeadingDelimiters(expanded);
        }
    }
    // The class folder may be written with backslashes ("Projekte\%code%").
    return dokpfad::WithoutTrailingDelimiters(dokpfad::Normalize(base));
}

void TUserEintrag::DeriveDokPfad(TKernElement*, bool subscribe) {
    TKernSubscriber* subscriber = subscribe ? DokPfadSubscriber_.get() : nullptr;
    // If another entry holds the folder, its finished path is taken over and the own setting is
    // ignored. The subscription lets a change of the holder's path arrive here.
    if (TUserEintrag* holder = DokPfadHolderOf(this, subscriber)) {
        Subscribe(holder->DokPfadMember(), subscriber, RequestReevaluate);
        DokPfadMember()->SetAsString(holder->DokPfadMember()->GetStringRepresentation(1));
        return;
    }
    Subscribe(xDokPfadMember(), subscriber, RequestReevaluate);
    const std::string own = xDokPfadMember()->GetStringRepresentation(1);
    const std::string base = GetDokPfadBase(subscriber, RequestResubscribe);
    std::string path;
    // Blanks alone count as no path of its own, and the entry then uses its base folder.
    if (text::Trim(own).empty()) {
        path = base;
    } else if (dokpfad::IsAbsolute(own)) {
        // An absolute path is kept as stored and may lie outside the document root. Only a
        // relative one is checked against it below.
        path = own;
    } else {
        path = dokpfad::Normalize(base + "/" + dokpfad::WithoutLeadingDelimiters(own));
        // A relative path never leads out of the document root: one that
        // climbs above it shows the entry's base folder.
        if (!dokpfad::LiesIn(path, GetDokPfadRoot(subscriber, RequestResubscribe))) path = dokpfad::Normalize(base);
    }
    // Characters are replaced at the very end, after drive and delimiters have been interpreted:
    // "Plan:A" under "c:/docs" is shown as "c:/docs/Plan-A". The stored text is not changed.
    DokPfadMember()->SetAsString(dokpfad::ReplaceForbiddenCharacters(dokpfad::WithoutTrailingDelimiters(path)));
}

std::string TUserEintrag::GetEffDokPfad(TKernSubscriber* subscriber) {
    Subscribe(DokPfadMember(), subscriber, RequestReevaluate);
    return DokPfadMember()->GetStringRepresentation(1);
}

// Stores a folder relative to the base where possible, so that it follows when the document root
// moves. The base folder itself gives an empty text, which DeriveDokPfad reads as the base again.
void TUserEintrag::SetDokPfad(const std::string& pfad) {
    if (text::Trim(pfad).empty()) {
        xDokPfadMember()->SetAsString(std::string());
        return;
    }
    const std::string base = dokpfad::Normalize(GetDokPfadBase());
    // A relative input is read from the base folder.
    const std::string target = dokpfad::Normalize(dokpfad::IsAbsolute(pfad) ? pfad : base + "/" + pfad);
    const std::string relative = dokpfad::RelativeTo(target, base);
    // Tests for ".." as a whole part, so a folder named "..a" is not mistaken for climbing.
    const bool climbs = relative == ".." || relative.rfind("../", 0) == 0;
    // With the base "c:/docs/P" and the root "c:/docs", "c:/docs/Q/x" is stored as "../Q/x"
    // because it climbs but stays inside the root. "c:/other" leads out and is stored as an
    // absolute path, as is a target on another drive.
    if (!dokpfad::IsAbsolute(relative) &&
        (!climbs || dokpfad::LiesIn(dokpfad::Normalize(base + "/" + relative), GetGlobalDokPfad(nullptr, RequestReevaluate)))) {
        xDokPfadMember()->SetAsString(dokpfad::WithoutTrailingDelimiters(relative));
    } else {
        // Outside the document root the folder is kept as an absolute path.
        xDokPfadMember()->SetAsString(dokpfad::WithoutTrailingDelimiters(target));
    }
}

}  // namespace kalmor
