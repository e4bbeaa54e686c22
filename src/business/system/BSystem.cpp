// Stored configuration: script entries, extension entries, class settings,
// languages, the database version, and the reset of an evaluation sum.
//
// Stored configuration (BSystem.cpp): script entries, extensions, class settings (FindSettings:
// the most specific settings in any order), languages, the database version, the evaluation-sum
// reset; list and column definitions in BGridDefs.cpp.
#include <algorithm>
#include <memory>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "business/common/Environment.h"
#include "business/common/glbProjekt.h"
#include "foundation/xonLoggerU.h"
#include "foundation/xonUtils.h"
#include "kern/KernEvaluator.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"

namespace kalmor {

namespace {

// The callers use the answer directly, so the default object system must exist and must know the
// expression name.
TKernClass* Extent(const char* expressionName) {
    return TKernSystem::DefaultSystem()->GetClassByExpressionName(expressionName);
}

// Without a session the question is put for no user, as nullptr.
bool LoginHasAllRights(TQorSession* session) { return UserHasRight(session ? SessionLogin(session) : nullptr, kRightAdmin); }

TKernClassRTInfo* ClassInfoOf(TClass cls) {
    // Answers nullptr without an object system or a class, so each caller needs a path for that:
    // AppliesTo says no, FindSettings finds no match and FindNewClassName leaves the name empty.
    TKernSystem* system = TKernSystem::FindDefaultSystem();
    return system && cls ? system->GetSystemRTInfo()->GetClasses().FindByClass(cls) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- scripts

void TScriptEintrag::InitializeNew() {
    TUserEintrag::InitializeNew();
    ScriptTextMember()->SetToNull();
}

// A container and a plain entry are judged by separate flags, and a flag that is null counts as
// off. The container branch returns before the condition is read, so CondExpression matters for
// plain entries only.
bool TScriptEintrag::AppliesTo(TEintrag* entry) {
    if (!entry) return false;
    if (auto* container = dynamic_cast<TContainer*>(entry)) {
        if (ContainerScriptMember()->IsNull() || !ContainerScriptMember()->GetAsBoolean()) return false;
        // What counts is the class of the entries the container lists, not the container's own
        // class.
        TKernClassRTInfo* listed = ClassInfoOf(container->GetEintraegeType());
        return listed && KlassenMember()->Accepts(listed);
    }
    if (ObjectScriptMember()->IsNull() || !ObjectScriptMember()->GetAsBoolean()) return false;
    if (!KlassenMember()->Accepts(entry->GetKernClassRTInfo())) return false;
    const std::string condition = CondExpressionMember()->GetAsString();
    // A blank condition, also one of spaces only, puts no further limit on the script.
    if (text::Trim(condition).empty()) return true;
    try {
        // Only the exact text "Y" lets the script apply; an empty text or any other result means
        // no.
        return entry->EvaluateExpressionAsString(condition, 1) == "Y";
    } catch (const std::exception& e) {
        // A condition that fails to evaluate is logged with the script's name and counts as not
        // met, so one faulty script doesn't stop a caller that is going through several.
        LogError("bsystem", Format("Error in conditional expression for Script %s: %s",
                                   {BezeichnungMember()->GetAsString(), e.what()}));
        return false;
    }
}

void TScriptEintrag::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                                  TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    // The base class answers first, and the lines below override it only for reading and for two
    // protected members. Other writes and deleting keep the base's answer.
    TUserEintrag::DoCheckRight(session, right, memberName, subscriber, isFinal, result);
    if (right == kRightRead) result = true;
    // The names are compared exactly, so memberName must arrive in upper case for this rule to
    // take hold. The base's answer is dropped here: the admin right alone decides.
    if (right == kRightWrite && (memberName == "EXTENDEDRIGHTS" || memberName == "SCRIPTTEXT")) {
        result = LoginHasAllRights(session);
        isFinal = true;
    }
    // Reading is already granted above; for these two members the answer is also marked final.
    if (right == kRightRead && (memberName == "SCRIPTTEXT" || memberName == "BEZEICHNUNG")) {
        result = true;
        isFinal = true;
    }
}

int32_t TScriptEintrag::GetClassIconIndex() { return 45; }

std::string TScriptEintrag::GetStringRepresentation(int32_t) { return BezeichnungMember()->GetAsString(); }

// ------------------------------------------------------------- extensions

void TExtensionEintrag::InitializeNew() {
    TUserEintrag::InitializeNew();
    AutoLoadMember()->SetAsBoolean(false);
}

// Walks the whole extent and answers the first entry whose id is exactly equal, or nullptr. The
// kind searches below compare through SameText instead.
TExtensionEintrag* TExtensionEintrag::ExtensionById(const std::string& id) {
    TKernClass* extent = Extent("ExtensionEintrag");
    for (int i = 0; i < extent->Count(); ++i) {
        auto* e = static_cast<TExtensionEintrag*>(extent->GetKernObject(i));
        if (e->ExtensionIDMember()->GetAsString() == id) return e;
    }
    return nullptr;
}

TExtensionEintrag* TExtensionEintrag::ExtensionByKind(const std::string& kind) {
    TKernClass* extent = Extent("ExtensionEintrag");
    for (int i = 0; i < extent->Count(); ++i) {
        auto* e = static_cast<TExtensionEintrag*>(extent->GetKernObject(i));
        if (text::SameText(e->KindMember()->GetAsString(), kind)) return e;
    }
    return nullptr;
}

void TExtensionEintrag::ExtensionsByKind(const std::string& kind, std::vector<std::string>& list) {
    // Earlier content is dropped even when nothing matches. The list then holds the descriptions
    // of the matches in extent order, with equal ones repeated.
    list.clear();
    TKernClass* extent = Extent("ExtensionEintrag");
    for (int i = 0; i < extent->Count(); ++i) {
        auto* e = static_cast<TExtensionEintrag*>(extent->GetKernObject(i));
        if (text::SameText(e->KindMember()->GetAsString(), kind)) list.push_back(e->GetStringRepresentation(1));
    }
}

std::string TExtensionEintrag::GetStringRepresentation(int32_t) { return DescriptionMember()->GetAsString(); }

// --------------------------------------------------------- class settings

void TClassSettings::InitializeNew() {
    TUserEintrag::InitializeNew();
    ClassIconIndexMember()->SetToNull();
    CustomPagesMember()->SetToNull();
    CustomPagesActiveMember()->SetAsBoolean(true);
}

void TClassSettings::PostFetch(bool found) {
    TUserEintrag::PostFetch(found);
    // Runs after a fetch whatever found says, so a fetched object starts with its custom pages
    // active just like a new one.
    CustomPagesActiveMember()->SetAsBoolean(true);
}

void TClassSettings::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                                  TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    TUserEintrag::DoCheckRight(session, right, memberName, subscriber, isFinal, result);
    if (right == kRightRead) result = true;
    // Unlike TScriptEintrag, the admin right is needed for writing any member, since memberName
    // isn't looked at. Deleting stays with the base class.
    if (right == kRightWrite) {
        result = LoginHasAllRights(session);
        isFinal = true;
    }
}

// Keeps one best candidate while walking the extent. With settings for a class A and for B derived
// from A, a search for B ends at B in either order: after A, B replaces it because A accepts B;
// after B, A is passed over because B doesn't accept A. Of two settings for the same class the
// later one wins.
TClassSettings* TClassSettings::FindSettings(TClass cls, TKernSubscriber* subscriber, int32_t requestedEvent) {
    TKernClassRTInfo* info = ClassInfoOf(cls);
    TKernClass* extent = Extent("ClassSettings");
    extent->DefaultSubscribe(subscriber, requestedEvent);
    TClassSettings* best = nullptr;
    for (int i = 0; i < extent->Count(); ++i) {
        auto* s = static_cast<TClassSettings*>(extent->GetKernObject(i));
        // Subscribed before the test, so settings that don't match now are watched too: a change
        // of their classes can make them the better choice.
        s->KlasseMember()->DefaultSubscribe(subscriber, requestedEvent);
        if (!info || !s->KlasseMember()->Accepts(info)) continue;
        // A later candidate wins when it is at least as specific.
        TKernClassRTInfo* common = s->KlasseMember()->CommonSuperClass();
        if (!best || (common && best->KlasseMember()->Accepts(common))) best = s;
    }
    return best;
}

// Every way of not getting a name, be it a blank expression, an error or an unsuitable result,
// ends in an empty text, which FindNewClassName takes as the sign to fall back. parent must not be
// nullptr once there is an expression.
std::string TClassSettings::GetNewClassName(TKernObject* parent, TKernSubscriber* subscriber, int32_t requestedEvent) {
    const std::string expression = classnameExpressionMember()->GetAsString();
    if (text::Trim(expression).empty()) return "";
    try {
        TKernIndirectElement result;
        parent->GetEvaluator()->Evaluate(expression, parent, subscriber, requestedEvent == RequestResubscribe, &result);
        // Only a held value that is a TKernDirectElement yields a name; no value or one of another
        // kind counts as none.
        auto* value = dynamic_cast<TKernDirectElement*>(result.GetHeldValue());
        return value ? value->GetStringRepresentation(1) : "";
    } catch (const std::exception&) {
        return "";
    }
}

std::string TClassSettings::FindNewClassName(TClass cls, TKernObject* parent, TKernSubscriber* subscriber,
                                             int32_t requestedEvent) {
    TClassSettings* settings = FindSettings(cls, subscriber, requestedEvent);
    std::string name = settings ? settings->GetNewClassName(parent, subscriber, requestedEvent) : "";
    // Falls back to the expression name of the class itself, both without settings and when their
    // expression gives nothing. The name stays empty only if the class isn't known either.
    if (name.empty())
        if (TKernClassRTInfo* info = ClassInfoOf(cls)) name = info->GetExpressionName();
    return name;
}

int32_t TClassSettings::GetClassIconIndex() { return 93; }

std::string TClassSettings::GetStringRepresentation(int32_t) { return KlasseMember()->GetStringRepresentation(1); }

// -------------------------------------------------------------- languages

void TLanguage::InitializeNew() {
    TUserEintrag::InitializeNew();
    // Starting at -1 gives the first language 0 in both members. Later ones get the highest value
    // plus one, so after 0 and 3 comes 4 and gaps aren't filled.
    int32_t intValue = -1;
    int32_t idx = -1;
    TKernClass* extent = GetKernSystem()->GetClassByExpressionName("Language");
    for (int i = 0; i < extent->Count(); ++i) {
        auto* l = static_cast<TLanguage*>(extent->GetKernObject(i));
        // The new object may already be in the extent and must not count towards its own number.
        if (l == this) continue;
        if (!l->IntValueMember()->IsNull()) intValue = std::max(intValue, l->IntValueMember()->GetAsInteger());
        if (!l->IdxMember()->IsNull()) idx = std::max(idx, l->IdxMember()->GetAsInteger());
    }
    IntValueMember()->SetAsInteger(intValue + 1);
    IdxMember()->SetAsInteger(idx + 1);
}

bool TLanguage::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber, bool Resubscribe) {
    // valid can only go from true to false from here on, so an objection of the base class stands.
    // Both texts are checked in any case, and the user gets all messages at once.
    bool valid = TUserEintrag::CheckIsValid(Messages, Subscriber, Resubscribe);
    const int32_t requested = Resubscribe ? RequestResubscribe : RequestReevaluate;
    // Both members are subscribed before they are tested, so that correcting either one triggers a
    // new check.
    BezeichnungMember()->DefaultSubscribe(Subscriber, requested);
    LanguageNameMember()->DefaultSubscribe(Subscriber, requested);
    if (text::Trim(BezeichnungMember()->GetAsString()).empty()) {
        Messages.push_back("Bezeichnung ist leer");
        valid = false;
    }
    if (text::Trim(LanguageNameMember()->GetAsString()).empty()) {
        Messages.push_back("interne Bezeichnung ist leer");
        valid = false;
    }
    return valid;
}

int32_t TLanguage::GetClassIconIndex() { return 17; }

std::string TLanguage::GetStringRepresentation(int32_t) { return BezeichnungMember()->GetAsString(); }

// ------------------------------------------------------- database version

TDBVersion* TDBVersion::GetInstance() {
    // The first object of the extent serves as the single instance. When there is none it is
    // created, so even a mere question such as VersionChanged can add an object.
    TKernClass* extent = Extent("DBVersion");
    if (extent->Count() > 0) return static_cast<TDBVersion*>(extent->GetKernObject(0));
    return TKernObject::CreateOfClass<TDBVersion>(TKernSystem::DefaultSystem());
}

std::string TDBVersion::AppVersion() { return GetFileVersionString(); }

int32_t TDBVersion::VerToInt(const std::string& version) { return static_cast<int32_t>(VersionStringToInt(version)); }

std::string TDBVersion::GetDBPart(const std::string& version) {
    size_t at = std::string::npos;
    for (int points = 0; points < 3; ++points) {
        // Each search starts one past the last point found; otherwise it would find the same point
        // again.
        at = version.find('.', at == std::string::npos ? 0 : at + 1);
        if (at == std::string::npos) return version;
    }
    return version.substr(0, at);
}

bool TDBVersion::VersionChanged() {
    // True only if the stored version is lower than the program's; an equal or a newer one answers
    // false.
    return VerToInt(GetInstance()->VersionMember()->GetAsString()) < VerToInt(AppVersion());
}

void TDBVersion::DeriveSystemInfo(TKernElement* member, bool) {
    std::string section = "Database";
    const std::vector<std::string>& args = glbProjekt::CommandLine();
    // Stops one short of the end because the section name is the argument after "/DB". A "/DB" in
    // last place is ignored and "Database" stays; of several, the first one counts.
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (text::SameText(args[i], "/DB")) {
            section = args[i + 1];
            break;
        }
    std::string text;
    GetSystemInfoText(section, text);
    // The cast is unchecked, so this may be attached only to a member that is a TxonString.
    static_cast<TxonString*>(member)->SetAsString(text);
}

void TDBVersion::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                              TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    TBusinessClassesRoot::DoCheckRight(session, right, memberName, subscriber, isFinal, result);
    // Replaces the base's result: reading is granted and everything else refused. Its isFinal is
    // kept, except for deleting, where the refusal is made final.
    result = right == kRightRead;
    if (right == kRightDelete) isFinal = true;
}

// ---------------------------------------------------------- evaluation sum

void TAuswertSumme::Reset() {
    // A new amount member has to be added to this list, or it would carry its old sum into the
    // next evaluation.
    for (TxonCurrency* amount : {WertIntOffenMember(), WertIntVerrechnetMember(), WertExtOffenMember(),
                                 WertExtVerrechnetMember(), WertExtIndirektMember(), WertExtOffenUnprodMember(),
                                 WertExtVerrechnetUnprodMember(), KostenDirektMember(), KostenIndirektMember(),
                                 NormkostenMember()})
        amount->SetAsCurrency(Currency{});
    // The minutes and counters need a loop of their own, because a braced list in a range-for
    // takes pointers of one type only. They become 0, not null.
    for (TBAInteger* count : {MinutenIntOffenMember(), MinutenIntVerrechnetMember(), MinutenIntOffenUnprodMember(),
                              MinutenIntVerrechnetUnprodMember(), MinutenExtOffenMember(), MinutenExtVerrechnetMember(),
                              LeistungCountMember(), ProjektMember(), BearbeiterMember(), PhaseMember(), TypMember()})
        count->SetAsInteger(0);
}

}  // namespace kalmor
