// Address entries: their postal addresses and layouts, address patterns,
// communication means with their types and defaults, the stored copies of
// the defaults, commands, rights and delete rules; the postcode table; and
// the expansion of layout templates and the number normalisation they use.
#include "business/addresses/BAdressen.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/ObjectValues.h"
#include "business/common/qorSessionAccess.h"
#include "business/core/BUserEintrag.h"
#include "business/common/ExtensionKinds.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "business/common/glbProjekt.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/common/SettingsByName.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernElement.h"
#include "kern/KernMLString.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"

namespace kalmor {

// ------------------------------------------------------------- templates

std::string ExpandAdressTemplate(const std::string& tmpl, const TAdrPlaceholderValue& value) {
    // Copies the template and replaces each %name% by its value. "%%" gives a single percent sign,
    // and a percent sign without a partner stays in the text as it is. With an empty first value,
    // "%Titel% %Name%" yields only the name, without a leading blank.
    std::string result;
    size_t pos = 0;
    for (;;) {
        const size_t open = tmpl.find('%', pos);
        const size_t close = open == std::string::npos ? std::string::npos : tmpl.find('%', open + 1);
        // Fewer than two percent signs are left, so the rest, with a lone sign if there is one, is
        // taken over unchanged.
        if (close == std::string::npos) {
            result += tmpl.substr(pos);
            break;
        }
        const std::string name = tmpl.substr(open + 1, close - open - 1);
        const std::string v = name.empty() ? std::string("%") : value(name);
        result += tmpl.substr(pos, open - pos);
        result += v;
        pos = close + 1;
        // An empty value takes one following blank with it, so no gap stays where a title or first
        // name is missing.
        if (v.empty() && pos < tmpl.size() && tmpl[pos] == ' ') ++pos;
    }
    // A line whose placeholders all came out empty would leave a blank line. The search starts
    // again from the front after each replacement, so three breaks in a row also shrink to one. A
    // blank line written on purpose in the template disappears in the same way.
    static const std::string twice = "\r\n\r\n";
    for (size_t at = result.find(twice); at != std::string::npos; at = result.find(twice))
        result.replace(at, twice.size(), "\r\n");
    return result;
}

namespace {

// Tells three outcomes apart: a value, an evaluation that was refused, and one that threw.
// EvalAdrExpression needs the difference, because only a failure lets it try the entry instead.
TAdrEvalResult CheckedEvaluation(TKernElement* element, const std::string& expression, TKernSubscriber* subscriber,
                                 std::string& text) {
    text.clear();
    try {
        TKernIndirectElement value;
        if (!TryEvaluateOcl(element, expression, &value, true, subscriber)) return TAdrEvalResult::Refused;
        // A result that is not a single element still counts as a value, with the empty text set
        // at the start.
        auto* direct = dynamic_cast<TKernDirectElement*>(value.GetHeldValue());
        if (direct) text = direct->GetStringRepresentation(1);
        return TAdrEvalResult::Value;
    } catch (const std::exception&) {
        // No standard exception leaves here, so one wrong placeholder cannot break the derivation
        // of the whole address text.
        return TAdrEvalResult::Failed;
    }
}

// Fills only the empty slots. Callers may therefore replace a single service, and the code below
// calls each slot without testing it first.
void CompleteServices(TAddressServices& s) {
    if (!s.EvaluateChecked) s.EvaluateChecked = CheckedEvaluation;
    if (!s.ExpandText) s.ExpandText = ExpandExpressionText;
    if (!s.BoolSetting)
        s.BoolSetting = [](const std::string& name, TKernSubscriber* subscriber) {
            return GetBoolProperty(name, subscriber);
        };
    if (!s.ObjectSetting)
        s.ObjectSetting = [](const std::string& name, TKernSubscriber* subscriber) {
            return GetObjectProperty(name, subscriber);
        };
    if (!s.HasDebiExtension) s.HasDebiExtension = [] { return TExtensionKinds::HasDebiExtension(); };
    if (!s.HasKrediExtension) s.HasKrediExtension = [] { return TExtensionKinds::HasKrediExtension(); };
    // Without an installed service there is no dialling and no extension entry, so the commands
    // that depend on them are not offered by default.
    if (!s.HasDialExtension) s.HasDialExtension = [] { return false; };
    if (!s.HasExtensionEntry) s.HasExtensionEntry = [](const std::string&) { return false; };
}

TAddressServices MakeServices() {
    TAddressServices s;
    CompleteServices(s);
    return s;
}

// The constinit guarantees that the holder is initialised at compile time, so its use does not
// depend on the order in which other static objects are constructed.
constinit ProcessValue<TAddressServices> addressServices{"BAdressen.Services", MakeServices};

// Numbers written without a country are taken as belonging to country code 41 unless another
// normaliser is installed.
std::string DefaultNormalize(const std::string& number) { return NormalizeTelephoneNumber(number, "41"); }

TTelephony MakeTelephony() {
    TTelephony t;
    t.NormalizeNumber = DefaultNormalize;
    // Dialling does nothing until a telephony is set, but it can be called.
    t.DialKommMittel = [](TKommMittel*) {};
    return t;
}

constinit ProcessValue<TTelephony> telephony{"BAdressen.Telephony", MakeTelephony};

}  // namespace

void SetAddressServices(TAddressServices services) {
    // The new set replaces the old one as a whole: a slot left empty falls back to the default and
    // not to what was installed before.
    CompleteServices(services);
    *addressServices = std::move(services);
}

const TAddressServices& AddressServices() { return *addressServices; }

TAdrEvalResult EvaluateAdrChecked(TKernElement* element, const std::string& expression, TKernSubscriber* subscriber,
                                  std::string& text) {
    return addressServices->EvaluateChecked(element, expression, subscriber, text);
}

bool AdrBoolSetting(const std::string& name, TKernSubscriber* subscriber) {
    return addressServices->BoolSetting(name, subscriber);
}

void SetTelephony(TTelephony t) {
    // Same rule as for the address services: an empty slot gets its default, so neither function
    // has to be tested before a call.
    if (!t.NormalizeNumber) t.NormalizeNumber = DefaultNormalize;
    if (!t.DialKommMittel) t.DialKommMittel = [](TKommMittel*) {};
    *telephony = std::move(t);
}

const TTelephony& Telephony() { return *telephony; }

// Evaluates one placeholder, first on the layout's address and then on its entry. In the finished
// text "?" marks a name that neither could evaluate and "#" one that was refused. Without a layout
// the result is empty.
std::string EvalAdrExpression(TAdressLayout* layout, const std::string& expression, TKernSubscriber* subscriber) {
    if (!layout) return std::string();
    std::string text;
    // Starts as failed, so a layout without an address goes straight on to the entry.
    TAdrEvalResult r = TAdrEvalResult::Failed;
    if (TAdresse* address = layout->AdresseObject()) r = EvaluateAdrChecked(address, expression, subscriber, text);
    // A refusal does not move on: the entry must not answer what was denied on the address.
    if (r == TAdrEvalResult::Failed) {
        if (TAdresseintrag* entry = layout->EintragObject()) r = EvaluateAdrChecked(entry, expression, subscriber, text);
    }
    if (r == TAdrEvalResult::Failed) return "?";
    if (r == TAdrEvalResult::Refused) return "#";
    return text;
}

std::string NormalizeTelephoneNumber(const std::string& number, const std::string& countryCode) {
    // "(0)" marks the trunk prefix that international dialling leaves out.
    std::string written = number;
    // Must run before the digits are collected, or the zero in the brackets would end up in the
    // number: "+41 (0)31 000 00 00" has to become "+41310000000".
    for (size_t at = written.find("(0)"); at != std::string::npos; at = written.find("(0)")) written.erase(at, 3);
    std::string digits;
    bool international = false;
    for (const char c : written) {
        // A plus sign counts only once and only before the first digit. Any other falls through to
        // the last branch and is rejected.
        if (c == '+' && digits.empty() && !international) {
            international = true;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            digits += c;
        } else if (c != ' ' && c != '.' && c != '-' && c != '/' && c != '(' && c != ')' && c != '\t') {
            // Only the usual separators are skipped. A letter or another sign rejects the number,
            // and the message shows it as it was entered.
            throw Exception(Format("Nummer kann nicht normalisiert werden: %s", {number}));
        }
    }
    // Tested before the single zero: "0041 31 ..." loses both zeros and goes on as international.
    // In the next branch it would lose only one and get the country code in front again.
    if (!international && digits.rfind("00", 0) == 0) {
        international = true;
        digits.erase(0, 2);
    } else if (!international && digits.rfind('0', 0) == 0) {
        // One leading zero marks a national number: with code 41, "031 000 00 00" becomes
        // "41310000000".
        digits = countryCode + digits.substr(1);
        international = true;
    } else if (!international) {
        // Digits without a leading zero are taken as national too, so the code is put in front
        // without removing anything.
        digits = countryCode + digits;
    }
    // Catches what is left without a real number. Empty input ends up as the country code alone, a
    // single "+" as no digits, and "+0..." would start a country code with zero.
    if (digits.empty() || digits == countryCode || digits[0] == '0')
        throw Exception(Format("Nummer kann nicht normalisiert werden: %s", {number}));
    return "+" + digits;
}

// ------------------------------------------------------------ helpers

namespace adressen {

TQorSession* Session() { return glbProjekt::Session(); }

// Gives the member's name in lower case, so that the change reactions can compare it and its
// prefix with lower-case literals.
std::string LowerName(TKernMember* member) { return text::LowerCase(member->GetKernMemberRTInfo()->GetExpressionName()); }

}  // namespace adressen

using namespace adressen;

namespace {

// The letters of the default kinds and the members that hold them.
struct KommKind {
    // Compared with the internal type of a means' type. Each letter in the table needs a branch in
    // FromDefaultMember, because CheckFromDefaults uses the list it returns without a null test.
    const char* letter;
    const char* defaultMember;  // of the entry, lower case
};
constexpr KommKind kKommKinds[] = {{"T", "defaulttelefon"}, {"F", "defaultfax"}, {"E", "defaultemail"},
                                   {"H", "defaulthomepage"}, {"M", "defaultmobile"}};

// Empty for no means or a means without a type. The empty text matches none of the kinds, so such
// a means becomes nobody's default.
std::string TypLetter(TKommMittel* means) {
    TKommMittelTyp* typ = means ? means->TypObject() : nullptr;
    return typ ? typ->InternerTypMember()->GetAsString() : std::string();
}

// The multi link of a means that lists the entries using it as default of
// the kind.
TKernMultiLink* FromDefaultMember(TKommMittel* means, const std::string& letter) {
    // Answers null for an empty or unknown letter. A caller whose letter comes from a stored type
    // has to test for that.
    if (letter == "T") return means->FromDefaultTelefonMember();
    if (letter == "M") return means->FromDefaultMobileMember();
    if (letter == "F") return means->FromDefaultFaxMember();
    if (letter == "E") return means->FromDefaultEMailMember();
    if (letter == "H") return means->FromDefaultHomepageMember();
    return nullptr;
}

// The copy member of the entry for a default member ("defaulttelefon" ->
// "standardtelefon").
TKernMember* CopyMemberOf(TKernObject* entry, const std::string& defaultName) {
    // The 7 is the length of "default". The name must start with that prefix, as QorMemberChanged
    // makes sure before it calls SetCopy.
    return entry->FindMemberByName("standard" + defaultName.substr(7));
}

void SetCopy(TKernObject* entry, const std::string& defaultName, const std::string& value) {
    // If no attribute of that name is found on the entry, nothing is written and no error is
    // raised.
    if (auto* copy = dynamic_cast<TKernAttribute*>(CopyMemberOf(entry, defaultName))) copy->SetStringRepresentation(1, value);
}

bool IsActive(TKernObject* object) {
    // The member is looked up by name, so the function can be used as a test on lists of any
    // class. No object, no such member or one of another type all hand a null to IsTrue.
    auto* aktiv = dynamic_cast<TBABoolean*>(object ? object->FindMemberByName("Aktiv") : nullptr);
    return IsTrue(aktiv);
}

// The first object of the list that passes, nullptr when none.
template <class Pred>
TKernObject* FirstOf(TKernObjectList* list, Pred pred) {
    // Stops at the first hit, and the delete checks name that object as the reason.
    for (int i = 0; i < list->Count(); ++i) {
        TKernObject* o = list->GetKernObject(i);
        if (o && pred(o)) return o;
    }
    return nullptr;
}

// Either throws or answers false, so a delete check can return its result directly in both modes.
// The text is translated before the cause is put in for %s, so it must match the translation key
// with the placeholder still in it.
bool RefuseDelete(TKernObject* self, bool raiseException, const std::string& text, TKernObject* cause) {
    if (raiseException)
        throw ExonBusinessRuleError(self, "CheckDelete", nullptr, Format(Translate(text), {TextOf(cause)}));
    return false;
}

// Rights of objects that belong to an entry: the entry's right of the same
// kind for any member ("*"), so that the entry's right kinds and rights
// entries decide (an empty name would pass every reading); without an entry
// the given answer.
void OwnerRight(TKernObject* owner, TQorSession* session, int32_t right, TKernSubscriber* subscriber,
                bool withoutOwner, bool& result) {
    // The last parameter differs by caller: an address without an owner is refused, while a layout
    // or a means without an entry is granted.
    auto* entry = dynamic_cast<TBusinessClassesRoot*>(owner);
    result = entry ? entry->CheckRight(session, right, "*", subscriber) : withoutOwner;
}

}  // namespace

// ------------------------------------------------- TAbstractAdresseintrag

void TAbstractAdresseintrag::DeriveAdresstext(TKernElement*, bool subscribe) {
    // The member is declared on the abstract class, but only a TAdresseintrag has a default layout
    // to take the text from. For other objects the text is empty.
    auto* entry = dynamic_cast<TAdresseintrag*>(this);
    if (!entry) {
        AdresstextMember()->SetAsString("");
        return;
    }
    TKernSubscriber* s = subscribe ? AdresstextSubscriber_.get() : nullptr;
    // A change of the default link brings in another layout, whose text then has to be subscribed
    // to. A changed text of the same layout only needs a new evaluation.
    Subscribe(entry->DefaultAdresseMember(), s, RequestResubscribe);
    TAdressLayout* layout = entry->DefaultAdresseObject();
    if (layout) Subscribe(layout->AdressTextMember(), s, RequestReevaluate);
    AdresstextMember()->SetAsString(layout ? layout->AdressTextMember()->GetAsString() : std::string());
}

void TAbstractAdresseintrag::DeriveAuslagenWeiterleiten(TKernElement*, bool subscribe) {
    if (subscribe) Subscribe(xAuslagenWeiterleitenMember(), AuslagenWeiterleitenSubscriber_.get(), RequestReevaluate);
    // A value that was never set reads as false, so readers of the derived member need not deal
    // with null.
    AuslagenWeiterleitenMember()->SetAsBoolean(!xAuslagenWeiterleitenMember()->IsNull() &&
                                               xAuslagenWeiterleitenMember()->GetAsBoolean());
}

void TAbstractAdresseintrag::DoCheckRight(TQorSession*, int32_t right, const std::string& memberName,
                                          TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    // The members starting with STANDARD are copies that the change reactions keep up to date.
    // Writing them by hand is refused for administrators too, and the answer is marked final. The
    // prefix is compared in upper case only.
    if (right == kRightWrite && memberName.rfind("STANDARD", 0) == 0) {
        result = false;
        isFinal = true;
        return;
    }
    TProjektbearbeiter* login = CurrentLogin();
    // The administrator right covers each kind of access, the plain address right only reading.
    result = UserHolds(login, kRightAddressAdmin, subscriber, RequestReevaluate) ||
             (right == kRightRead && UserHolds(login, kRightAddressUser, subscriber, RequestReevaluate));
}

bool TAbstractAdresseintrag::DoCheckCreate(TQorSession*, TKernSubscriber*, bool& IsFinal) {
    // The abstract class itself cannot be created, whoever is logged in. Subclasses answer for
    // themselves.
    IsFinal = true;
    return false;
}

bool TAbstractAdresseintrag::CheckDelete(bool raiseException, TKernObjectList* originator) {
    if (!TUserEintrag::CheckDelete(raiseException, originator)) return false;
    // Only active projects stand in the way. An entry whose projects are all inactive passes this
    // check.
    if (TKernObject* p = FirstOf(ProjekteMember(), IsActive))
        return RefuseDelete(this, raiseException,
                            "Der Adresseintrag kann nicht gelöscht werden, da er Kunde eines aktiven Projekts ist. (%s)", p);
    return true;
}

// --------------------------------------------------------- TAdresseintrag

void TAdresseintrag::InitializeNew() {
    // The base class goes first, so the values set here are the ones that remain.
    TAbstractAdresseintrag::InitializeNew();
    AktivMember()->SetAsBoolean(true);
    // The birth date starts as null, meaning unknown, and not as some default date.
    GeburtsdatumMember()->SetToNull();
    // A new entry starts with the language currently in use, and keeps the base's value if there
    // is none.
    if (TBALanguage* current = CurrentLanguageAttribute(GetKernSystem())) SpracheMember()->Assign(current);
    IsMaleMember()->SetAsBoolean(true);
}

std::string TAdresseintrag::GetStringRepresentation(int32_t representation) {
    std::string text;
    // The text is looked for in three places: the general representation, then the stored alias,
    // and only when that is empty is it worked out from the members.
    if (xonGetStringRep(representation, text)) return text;
    const std::string alias = AliasMember()->GetAsString();
    if (!alias.empty()) return alias;
    return CalcStringRepresentation(nullptr, RequestReevaluate);
}

void TAdresseintrag::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    if (xonSubscribeToStringRep(subscriber, requestedEvent)) return;
    // An alias that is set or emptied changes what the text reads.
    Subscribe(AliasMember(), subscriber, RequestResubscribe);
    // Follows the same path as reading the text. While an alias is set, the parts of the name do
    // not influence the text, so they are not subscribed to.
    if (AliasMember()->GetAsString().empty()) CalcStringRepresentation(subscriber, requestedEvent);
}

// This class has no text of its own. A subclass that overrides it must also subscribe to the
// members it reads, because SubscribeToStringRepresentation relies on this call for that.
std::string TAdresseintrag::CalcStringRepresentation(TKernSubscriber*, int32_t) { return std::string(); }

// Stores the worked-out text. It must not use GetStringRepresentation, which would give back the
// old alias.
void TAdresseintrag::UpdateAlias() { AliasMember()->SetAsString(CalcStringRepresentation(nullptr, RequestReevaluate)); }

std::string TAdresseintrag::GetPersonenkonto(TKernSubscriber* subscriber, int32_t requestedEvent) {
    Subscribe(PersonenkontoMember(), subscriber, requestedEvent);
    return PersonenkontoMember()->GetAsString();
}

TAdresseintrag* TAdresseintrag::GetDefaultAdresse() { return this; }

// Copies six fields of the default address into the entry's STANDARD members. Called when the
// default link changes and when an address used by a default layout changes. Without a layout or
// an address all six are emptied, so no old address remains.
void TAdresseintrag::NewDefaultAdresse() {
    TAdressLayout* layout = DefaultAdresseObject();
    TAdresse* a = layout ? layout->AdresseObject() : nullptr;
    auto get = [a](TxonString* m) { return a ? m->GetAsString() : std::string(); };
    StandardAdresseMember()->SetAsString(a ? get(a->AdresseMember()) : "");
    StandardPLZMember()->SetAsString(a ? get(a->PlzMember()) : "");
    StandardOrtMember()->SetAsString(a ? get(a->OrtMember()) : "");
    StandardKantonMember()->SetAsString(a ? get(a->KantonMember()) : "");
    StandardLandMember()->SetAsString(a ? get(a->LandMember()) : "");
    StandardBezeichnungMember()->SetAsString(a ? get(a->BezeichnungMember()) : "");
}

std::string TAdresseintrag::EvalAdrExpression(TAdressLayout* Adresse, const std::string& Expression,
                                              TKernSubscriber* subscriber) {
    // The namespace has to be named: inside the class the plain name finds this member first and
    // hides the free function.
    return kalmor::EvalAdrExpression(Adresse, Expression, subscriber);
}

// The counterpart of FromDefaultMember, seen from the entry. Both must know the same letters,
// because CheckFromDefaults uses them as a pair.
TKernSingleLink* TAdresseintrag::GetDefaultKommMember(const std::string& kommTyp) {
    if (kommTyp == "T") return DefaultTelefonMember();
    if (kommTyp == "M") return DefaultMobileMember();
    if (kommTyp == "F") return DefaultFaxMember();
    if (kommTyp == "E") return DefaultEMailMember();
    if (kommTyp == "H") return DefaultHomepageMember();
    return nullptr;
}

// Picks the means of the kind with the lowest priority number. Of equal numbers the earlier in the
// list wins, since only a smaller one replaces the candidate: with 3, 1, 1 it is the second. Null
// when the entry has none of that kind.
TKommMittel* TAdresseintrag::FindDefaultKommMittel(const std::string& Typ) {
    TKommMittel* best = nullptr;
    TKernMultiLink* list = KommMittelMember();
    for (int i = 0; i < list->Count(); ++i) {
        auto* m = static_cast<TKommMittel*>(list->GetKernObject(i));
        if (!m || TypLetter(m) != Typ) continue;
        if (!best || m->PriorityMember()->GetAsInteger() < best->PriorityMember()->GetAsInteger()) best = m;
    }
    return best;
}

void TAdresseintrag::CheckDefaultKommMittel(const std::string& kommTyp, TKommMittel*) {
    TKernSingleLink* member = GetDefaultKommMember(kommTyp);
    // Only an empty default is filled, so one that was chosen stays even if a means with a better
    // priority is added. To have it chosen anew the link must be cleared first, as
    // CheckFromDefaults does.
    if (member && !member->GetObjectId()) member->SetKernObject(FindDefaultKommMittel(kommTyp));
}

void TAdresseintrag::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    // Keeps the stored copies in step with the links. Whoever changes a default link need not
    // touch the copies, provided the change is notified here.
    TAbstractAdresseintrag::QorMemberChanged(Session, Sender);
    if (!Sender) return;
    const std::string name = LowerName(Sender);
    if (Sender == DefaultAdresseMember()) {
        NewDefaultAdresse();
    } else if (name.rfind("default", 0) == 0 && name != "defaultadresse") {
        auto* link = dynamic_cast<TKernSingleLink*>(Sender);
        auto* means = link ? dynamic_cast<TKommMittel*>(link->GetKernObject()) : nullptr;
        // A cleared link empties the copy as well, so no number or address of a former default is
        // left behind.
        SetCopy(this, name, means ? means->ZieladresseMember()->GetAsString() : std::string());
    } else if (name == "name" || name == "vorname" || name == "zuhanden") {
        // The attention line is part of a simple address's name.
        UpdateAlias();
    }
}

std::vector<std::string> AdressMemberSpellings(const TKernObject* object, const std::vector<std::string>& names) {
    // Returns the names as the class spells them, whatever case the caller used. Names without a
    // matching member are left out of the result.
    std::vector<std::string> spellings;
    for (int m = 0; m < object->GetKernMemberCount(); ++m) {
        TKernMember* member = object->InternalMember(m);
        TKernMemberRTInfo* info = member ? member->GetKernMemberRTInfo() : nullptr;
        if (!info) continue;
        for (const std::string& name : names)
            if (text::SameText(name, info->GetExpressionName())) spellings.push_back(info->GetExpressionName());
    }
    return spellings;
}

TAdresseintrag* TAdresseintrag::ChangeAdressType(TClass NewClassType) {
    // The type of an object cannot change in place. A new object of the wanted class is created,
    // the contents are copied over, and this one is deleted. The checks stand before the creation,
    // so a refused class leaves nothing behind.
    if (!NewClassType || !NewClassType->InheritsFrom(TAdresseintrag::StaticClass()))
        throw ExonBusinessRuleError(this, "ChangeAdressType", nullptr,
                                    "Fehler in Adresseintrag.ChangeAdressType: Kann nur in Subklassen von Adresseintrag "
                                    "umwandeln.");
    TKernSystem* system = GetKernSystem();
    TKernClassRTInfo* info = system->GetSystemRTInfo()->GetClasses().FindByClass(NewClassType);
    // An abstract class passes the first test but cannot be instantiated.
    if (!info || info->GetIsAbstract())
        throw ExonBusinessRuleError(this, "ChangeAdressType", nullptr,
                                    "Fehler in Adresseintrag.ChangeAdressType: Kann nur in Subklassen von Adresseintrag "
                                    "umwandeln.");
    auto* target = static_cast<TAdresseintrag*>(system->CreateNewObjectByExpressionName(info->GetExpressionName()));
    // A new entry may come with additional fields, addresses and layouts from its creation. They
    // are removed so that the copied ones do not stand beside them.
    target->RemoveZusatzfelder();
    // Runs backwards because a deletion can take the object out of the list, which would shift the
    // ones still to come.
    for (int i = target->OwnedAdressenMember()->Count() - 1; i >= 0; --i)
        if (auto* a = dynamic_cast<TBusinessClassesRoot*>(target->OwnedAdressenMember()->GetKernObject(i))) a->DoDelete();
    // The default link is cleared first, so none of the layouts is deleted while it still serves
    // as the default.
    target->SetDefaultAdresseObject(nullptr);
    for (int i = target->AdresslayoutsMember()->Count() - 1; i >= 0; --i)
        if (auto* l = dynamic_cast<TBusinessClassesRoot*>(target->AdresslayoutsMember()->GetKernObject(i))) l->DoDelete();
    // The alias is left out because the new class may build its text differently. It is made again
    // after the copy.
    std::vector<std::string> exceptions = AdressMemberSpellings(this, {"Alias"});
    CopyToWithExceptions(target, exceptions);
    // The copy sets the names without their reactions: the stored display
    // name is made here.
    target->UpdateAlias();
    // Releases the default layout before this entry goes. After the next line the caller must
    // continue with the returned object and no longer use this one.
    SetDefaultAdresseObject(nullptr);
    DeleteEintrag();
    return target;
}

void TAdresseintrag::SqlUpdateAlias(bool updateAll) {
    // The stored names are made differently for each kind of entry, so the four classes update
    // their own and get the same flag.
    TFirma::SqlUpdateAlias(updateAll);
    TPerson::SqlUpdateAlias(updateAll);
    TEinfacheAdresse::SqlUpdateAlias(updateAll);
    TKontakt::SqlUpdateAlias(updateAll);
}

void TAdresseintrag::GetCommandNames(std::vector<std::string>& cmdList, int32_t category, TKernSubscriber* subscriber,
                                     int32_t reqEvent) {
    // Without a login no command is offered, not even those of the base class.
    if (!CurrentLogin()) return;
    TAbstractAdresseintrag::GetCommandNames(cmdList, category, subscriber, reqEvent);
    if (category != 0 && category != 2) return;
    TQorSession* session = Session();
    const TAddressServices& ext = AddressServices();
    // Remembers whether either side of the accounting is open to the user, so the shared command
    // below appears once even if both are.
    bool accounting = false;
    // The extension is asked first. Without it the right is neither checked nor subscribed to.
    if (ext.HasDebiExtension() && CheckMemberRight(session, kRightWrite, PersonenkontoMember(), subscriber)) {
        cmdList.push_back("CMDCREATEDEBITOR");
        cmdList.push_back("CMDUPDATEDEBITOR");
        accounting = true;
    }
    // Either of the two address rights is enough for the export.
    if (ext.HasExtensionEntry("ADRESSENEXPORT") &&
        (UserHolds(CurrentLogin(), kRightAddressAdmin, subscriber, RequestReevaluate) ||
         UserHolds(CurrentLogin(), kRightAddressUser, subscriber, RequestReevaluate)))
        cmdList.push_back("CMDEXPORTADRESSE");
    if (ext.HasKrediExtension() &&
        // The right decides whether the member right is read.
        (UserHolds(CurrentLogin(), kRightBookCreditor, subscriber, RequestResubscribe) ||
         CheckMemberRight(session, kRightWrite, KrediCodeMember(), subscriber))) {
        cmdList.push_back("CMDCREATEKREDITOR");
        cmdList.push_back("CMDUPDATEKREDITOR");
        accounting = true;
    }
    if (accounting) cmdList.push_back("CMDPROJEKTBUCHHALTUNG");
    cmdList.push_back("CMDOPENDOKPFAD");
    // Dialling needs either an installed extension or the setting on a non-classic client. The
    // setting is read only if the first condition fails.
    if (ext.HasDialExtension() || (glbProjekt::IsNonClassicClient() && AdrBoolSetting("TeleDialWithURI", subscriber))) {
        // A command that dials a number is offered only to those who may read it. A missing
        // default simply yields no command.
        auto mayRead = [&](TKommMittel* m) { return m && m->CheckMemberRight(session, kRightRead, m->ZieladresseMember(), subscriber); };
        if (mayRead(DefaultTelefonObject())) cmdList.push_back("CMDDIALTELEFON");
        if (mayRead(DefaultMobileObject())) cmdList.push_back("CMDDIALMOBILE");
    }
}

bool TAdresseintrag::DoCheckCreate(TQorSession*, TKernSubscriber* subscriber, bool& IsFinal) {
    // Without a login the refusal is final. With one, the right of the address administrator
    // decides.
    if (!CurrentLogin()) {
        IsFinal = true;
        return false;
    }
    return UserHolds(CurrentLogin(), kRightAddressAdmin, subscriber, RequestReevaluate);
}

bool TAdresseintrag::CheckDelete(bool raiseException, TKernObjectList* originator) {
    // The base class checks the rules for customers first. What follows concerns the entry as the
    // address for bills, which may be a different project from the one it is the customer of.
    if (!TAbstractAdresseintrag::CheckDelete(raiseException, originator)) return false;
    if (TKernObject* p = FirstOf(ProjekteAlsRechnungsAdresseMember(), IsActive))
        return RefuseDelete(this, raiseException,
                            "Der Adresseintrag kann nicht gelöscht werden, da er Rechnungsadresse eines aktiven Projekts "
                            "ist. (%s)",
                            p);
    // An invoice counts as open unless it is clearly marked as billed: a missing or unset flag
    // also blocks the deletion.
    auto open = [](TKernObject* invoice) {
        auto* billed = dynamic_cast<TBABoolean*>(invoice->FindMemberByName("Verrechnet"));
        return !billed || billed->IsNull() || !billed->GetAsBoolean();
    };
    if (TKernObject* r = FirstOf(fromxrechnungsadresseMember(), open))
        return RefuseDelete(this, raiseException,
                            "Der Adresseintrag kann nicht gelöscht werden, da er Rechnungsadresse einer offenen Rechnung "
                            "ist. (%s)",
                            r);
    return true;
}

void TAdresseintrag::DeriveDebiKondition(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? DebiKonditionSubscriber_.get() : nullptr;
    // The entry's own value comes first. The setting is read, and with it subscribed to, only when
    // there is none, and a change of the own value leads back here.
    Subscribe(xDebiKonditionMember(), s, RequestReevaluate);
    TKernObject* value = xDebiKonditionMember()->GetKernObject();
    if (!value) value = AddressServices().ObjectSetting("DebiKondition", s);
    DebiKonditionMember()->SetKernObject(value);
}

void TAdresseintrag::DeriveKrediKondition(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? KrediKonditionSubscriber_.get() : nullptr;
    // Same order as for the debtor side: the entry's own condition, then the general setting, then
    // possibly none.
    Subscribe(xKrediKonditionMember(), s, RequestReevaluate);
    TKernObject* value = xKrediKonditionMember()->GetKernObject();
    if (!value) value = AddressServices().ObjectSetting("KrediKondition", s);
    KrediKonditionMember()->SetKernObject(value);
}

void TAdresseintrag::DeriveBriefanrede(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? BriefanredeSubscriber_.get() : nullptr;
    // A changed template names other members, so the subscriptions have to be made anew. Those to
    // the members in the text are left to the expansion, which gets the same subscriber.
    Subscribe(BriefanredeTemplateMember(), s, RequestResubscribe);
    BriefanredeMember()->SetAsString(AddressServices().ExpandText(BriefanredeTemplateMember()->GetAsString(), this, s));
}

void TAdresseintrag::DeriveAnrede(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? AnredeSubscriber_.get() : nullptr;
    // Handled like the letter salutation above, with its own template and its own subscriber.
    Subscribe(AnredeTemplateMember(), s, RequestResubscribe);
    AnredeMember()->SetAsString(AddressServices().ExpandText(AnredeTemplateMember()->GetAsString(), this, s));
}

// ---------------------------------------------------------------- TAdresse

TKernObject* TAdresse::ModifOwner() { return ownerObject(); }

// Passes a change of the address on to the entries that show it: from the address to its layouts,
// and from each layout to the entries that have it as default. The sender is not looked at, since
// NewDefaultAdresse copies all the fields anyway.
void TAdresse::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TBusinessClassesRoot::QorMemberChanged(Session, Sender);
    TKernMultiLink* layouts = LayoutsMember();
    for (int i = 0; i < layouts->Count(); ++i) {
        auto* layout = static_cast<TAdressLayout*>(layouts->GetKernObject(i));
        if (!layout) continue;
        TKernMultiLink* entries = layout->fromDefaultMember();
        for (int j = 0; j < entries->Count(); ++j)
            if (auto* entry = static_cast<TAdresseintrag*>(entries->GetKernObject(j))) entry->NewDefaultAdresse();
    }
}

bool TAdresse::CheckLinkMember(const std::string& membName, TKernObject* newValue, int32_t opType,
                               bool raiseException) {
    if (!TBusinessClassesRoot::CheckLinkMember(membName, newValue, opType, raiseException)) return false;
    // An address gets its owner once: accepted only while there is none, and never null. The
    // refusal is a plain false, even when the caller asked for an exception.
    if (text::UpperCase(membName) == "OWNER") return !ownerMember()->GetObjectId() && newValue;
    return true;
}

void TAdresse::DoCheckRight(TQorSession* session, int32_t right, const std::string&, TKernSubscriber* subscriber,
                            bool&, bool& result) {
    // The address has no rights of its own and answers as its owner does. Without an owner it is
    // closed.
    OwnerRight(ownerObject(), session, right, subscriber, false, result);
}

bool TAdresse::DoCheckCreate(TQorSession*, TKernSubscriber*, bool&) { return true; }

// ----------------------------------------------------------- TAdressLayout

TKernObject* TAdressLayout::ModifOwner() { return EintragObject(); }

void TAdressLayout::DeriveAdressText(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? AdressTextSubscriber_.get() : nullptr;
    // Another template means other placeholders, so the subscriptions are renewed as a whole.
    Subscribe(AdressLayoutMember(), s, RequestResubscribe);
    const std::string text = ExpandAdressTemplate(AdressLayoutMember()->GetAsString(), [&](const std::string& name) {
        // The subscriber goes along with each placeholder, so a change in the address or entry
        // members it read brings the text up to date.
        return kalmor::EvalAdrExpression(this, name, s);
    });
    AdressTextMember()->SetAsString(text);
}

void TAdressLayout::ApplyAdressMuster(TAdressmuster* Muster) {
    if (!Muster) return;
    // The layout is taken over even if the pattern's is empty. The entry's templates below are
    // only replaced by texts that are not.
    AdressLayoutMember()->SetAsString(Muster->AdressLayoutMember()->GetAsString());
    TAdresseintrag* entry = EintragObject();
    // A layout that belongs to no entry yet still gets its template, and only the salutations and
    // the closing are skipped.
    if (!entry) return;
    auto take = [](TxonString* from, TxonString* to) {
        const std::string v = from->GetAsString();
        if (!v.empty()) to->SetAsString(v);
    };
    take(Muster->AnredeMember(), entry->AnredeTemplateMember());
    take(Muster->BriefanredeMember(), entry->BriefanredeTemplateMember());
    take(Muster->GrussformelMember(), entry->GrussformelMember());
}

void TAdressLayout::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TBusinessClassesRoot::QorMemberChanged(Session, Sender);
    // A layout gets its starting template when it is linked to its entry, because only then is the
    // class known for which a default pattern is looked up. Without such a pattern the layout
    // stays as it is.
    if (Sender == EintragMember()) {
        if (TAdresseintrag* entry = EintragObject())
            if (TAdressmuster* muster = TAdressmuster::GetDefaultMusterFor(entry)) ApplyAdressMuster(muster);
    }
}

bool TAdressLayout::CheckLinkMember(const std::string& membName, TKernObject* newValue, int32_t opType,
                                    bool raiseException) {
    if (!TBusinessClassesRoot::CheckLinkMember(membName, newValue, opType, raiseException)) return false;
    // Same rule as for the owner of an address: linked once, then neither moved nor released
    // through this check.
    if (text::UpperCase(membName) == "EINTRAG") return !EintragMember()->GetObjectId() && newValue;
    return true;
}

bool TAdressLayout::CheckDelete(bool raiseException, TKernObjectList* originator) {
    if (!TBusinessClassesRoot::CheckDelete(raiseException, originator)) return false;
    TKernMultiLink* entries = fromDefaultMember();
    for (int i = 0; i < entries->Count(); ++i) {
        TKernObject* entry = entries->GetKernObject(i);
        // An entry that is itself in the list of objects being deleted does not count. Otherwise
        // an entry could not be deleted together with its own default layout.
        if (!entry || (originator && originator->IndexOfId(entry->GetId()) >= 0)) continue;
        if (raiseException)
            throw ExonBusinessRuleError(
                this, "CheckDelete", nullptr,
                Format(Translate("Die Adresse kann nicht gelöscht werden da sie als Defaultadresse (%s) eingetragen ist."),
                       {TextOf(entry)}));
        return false;
    }
    return true;
}

void TAdressLayout::DoCheckRight(TQorSession* session, int32_t right, const std::string&, TKernSubscriber* subscriber,
                                 bool&, bool& result) {
    // Without an entry the right is granted, so a layout can be worked on before it is linked.
    OwnerRight(EintragObject(), session, right, subscriber, true, result);
}

bool TAdressLayout::DoCheckCreate(TQorSession*, TKernSubscriber*, bool&) { return true; }

// ----------------------------------------------------------- TAdressmuster

TAdressmuster* TAdressmuster::GetDefaultMusterFor(TAdresseintrag* AdressEintrag) {
    if (!AdressEintrag) return nullptr;
    // Patterns store the class name without its leading letter: for a TFirma the pattern must say
    // "Firma", in the same case.
    const std::string className = std::string(AdressEintrag->ClassName()).substr(1);
    TKernClass* extent = AdressEintrag->GetKernSystem()->GetClassByExpressionName("Adressmuster");
    // The first match is taken. QorMemberChanged of this class keeps a class name from standing in
    // two patterns, so the order in the list does not matter.
    for (int i = 0; i < extent->Count(); ++i) {
        auto* m = static_cast<TAdressmuster*>(extent->GetKernObject(i));
        if (m && m->DefaultForClassNameMember()->GetAsString() == className) return m;
    }
    return nullptr;
}

// Builds a sample of the pattern for display. No subscriber is passed, so the text is a snapshot
// that does not follow later changes.
std::string TAdressmuster::GetMusterText(TAdressLayout* Layout) {
    TAdresseintrag* entry = Layout ? Layout->EintragObject() : nullptr;
    // Without a layout the placeholders come out empty, as EvalAdrExpression returns no text for
    // null.
    const std::string address = ExpandAdressTemplate(AdressLayoutMember()->GetAsString(), [&](const std::string& name) {
        return kalmor::EvalAdrExpression(Layout, name, nullptr);
    });
    // Without an entry there is nothing to evaluate against, so the salutation templates are shown
    // as they were written.
    const std::string anrede = entry ? AddressServices().ExpandText(AnredeMember()->GetAsString(), entry, nullptr) : AnredeMember()->GetAsString();
    const std::string brief =
        entry ? AddressServices().ExpandText(BriefanredeMember()->GetAsString(), entry, nullptr) : BriefanredeMember()->GetAsString();
    // The blank lines between the parts are added after the expansion, which would have reduced
    // them to single breaks.
    return MusternameMember()->GetAsString() + "\r\n\r\n" + address + "\r\n\r\n" + anrede + "\r\n" + brief + "\r\n" +
           GrussformelMember()->GetAsString();
}

// Makes sure that at most one pattern is the default for a class: when one takes a class name, the
// others that hold it are emptied.
void TAdressmuster::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TBusinessClassesRoot::QorMemberChanged(Session, Sender);
    if (Sender != DefaultForClassNameMember()) return;
    const std::string value = DefaultForClassNameMember()->GetAsString();
    // Needed for the loop below too: emptying another pattern can notify that one in turn, and its
    // call ends here.
    if (value.empty()) return;
    TKernClass* extent = GetKernSystem()->GetClassByExpressionName("Adressmuster");
    for (int i = 0; i < extent->Count(); ++i) {
        auto* m = static_cast<TAdressmuster*>(extent->GetKernObject(i));
        if (m && m != this && m->DefaultForClassNameMember()->GetAsString() == value)
            m->DefaultForClassNameMember()->SetAsString("");
    }
}

void TAdressmuster::DoCheckRight(TQorSession*, int32_t right, const std::string&, TKernSubscriber* subscriber, bool&,
                                 bool& result) {
    TProjektbearbeiter* login = CurrentLogin();
    // Changing a pattern takes the general administrator right. The two address rights only allow
    // reading here.
    result = UserHolds(login, kRightAdmin, subscriber, RequestReevaluate) ||
             (right == kRightRead && (UserHolds(login, kRightAddressUser, subscriber, RequestReevaluate) ||
                                      UserHolds(login, kRightAddressAdmin, subscriber, RequestReevaluate)));
}

bool TAdressmuster::DoCheckCreate(TQorSession* session, TKernSubscriber* subscriber, bool& IsFinal) {
    if (!CurrentLogin()) {
        IsFinal = true;
        return false;
    }
    if (UserHolds(CurrentLogin(), kRightAddressAdmin, subscriber, RequestReevaluate)) return true;
    // Without the address administrator right the base class decides, so this is not yet a
    // refusal.
    return TBusinessClassesRoot::DoCheckCreate(session, subscriber, IsFinal);
}

// ------------------------------------------------------------- TKommMittel

TKernObject* TKommMittel::ModifOwner() { return EintragObject(); }

// Keeps the normalised form beside the number as entered. A number that cannot be normalised is
// still accepted: the normalised form is emptied and a warning is logged.
void TKommMittel::NormalizeZiel() {
    const std::string number = ZieladresseMember()->GetAsString();
    try {
        NormalizedZielMember()->SetAsString(Telephony().NormalizeNumber(number));
    } catch (const std::exception&) {
        // Emptied, so that the normalised form of the previous number does not remain beside the
        // new one.
        NormalizedZielMember()->SetAsString("");
        TAdresseintrag* entry = EintragObject();
        std::string entryText = "nil";
        if (entry) {
            // The warning never fails the change: an entry that cannot show
            // its text is named by its class and id.
            try {
                entryText = TextOf(entry);
            } catch (const std::exception&) {
                // The qualified call goes past the overrides, one of which has just failed.
                entryText = entry->TBusinessClassesRoot::GetStringRepresentation(1);
            }
        }
        LogWarn("BAdressen", Format("NormalizeNumber failed: Adresseintrag %s, Number %s", {entryText, number}));
    }
}

// Releases this means wherever it serves as a default and lets those entries choose again. It may
// be chosen once more if it still has the right type and belongs to the entry.
void TKommMittel::CheckFromDefaults() {
    for (const KommKind& kind : kKommKinds) {
        TKernMultiLink* users = FromDefaultMember(this, kind.letter);
        if (users->Count() == 0) continue;
        // The entries are copied first, because clearing their links takes them out of the very
        // list that is being walked.
        std::vector<TAdresseintrag*> entries;
        for (int i = 0; i < users->Count(); ++i)
            if (auto* e = static_cast<TAdresseintrag*>(users->GetKernObject(i))) entries.push_back(e);
        // All links are cleared before the new choice, since CheckDefaultKommMittel leaves a
        // default that is set untouched.
        for (TAdresseintrag* e : entries)
            if (TKernSingleLink* m = e->GetDefaultKommMember(kind.letter)) m->SetKernObject(nullptr);
        for (TAdresseintrag* e : entries) e->CheckDefaultKommMittel(kind.letter, nullptr);
    }
}

void TKommMittel::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TBusinessClassesRoot::QorMemberChanged(Session, Sender);
    if (Sender == ZieladresseMember()) {
        // Comes before the test for the kind, so means without a default kind get their normalised
        // form too.
        NormalizeZiel();
        const std::string letter = TypLetter(this);
        TKernMultiLink* users = FromDefaultMember(this, letter);
        if (!users) return;
        // The 11 is the length of "FromDefault": the list FromDefaultTelefon leads to the copy
        // standardTelefon. The copies are written directly, because the default links of the
        // entries do not change here and so would not trigger it.
        const std::string copy = "standard" + users->GetKernMemberRTInfo()->GetExpressionName().substr(11);
        for (int i = 0; i < users->Count(); ++i)
            if (TKernObject* e = users->GetKernObject(i))
                if (auto* m = dynamic_cast<TKernAttribute*>(e->FindMemberByName(copy)))
                    m->SetStringRepresentation(1, ZieladresseMember()->GetAsString());
    } else if (Sender == EintragMember()) {
        TAdresseintrag* entry = EintragObject();
        // Numbering and the choice of a default need both the entry and the type, so nothing
        // happens until both are there.
        if (!entry || !TypObject()) return;
        // Numbered after the entry's other means, so that a repeated
        // notification of the same change gives the same number.
        int32_t highest = 0;
        TKernMultiLink* all = entry->KommMittelMember();
        for (int i = 0; i < all->Count(); ++i)
            if (auto* m = static_cast<TKommMittel*>(all->GetKernObject(i)); m && m != this)
                highest = std::max(highest, m->PriorityMember()->GetAsInteger());
        // With other means numbered 1 and 4 this one gets 5, and the first of an entry gets 1. A
        // later means thus ranks behind the earlier ones in FindDefaultKommMittel.
        PriorityMember()->SetAsInteger(highest + 1);
        entry->CheckDefaultKommMittel(TypLetter(this), this);
    } else if (Sender == TypMember()) {
        // Gives up the defaults of the former kind first. After that the means is offered as
        // default for its new kind, which it becomes only if the entry has none.
        CheckFromDefaults();
        TAdresseintrag* entry = EintragObject();
        if (entry && TypObject()) entry->CheckDefaultKommMittel(TypLetter(this), this);
    }
}

void TKommMittel::DoDeleteImpl() {
    // The order matters. The means leaves its entry first, so the search for a new default does
    // not find it again. Then the defaults are chosen anew, and only then does the object itself
    // go.
    SetEintragObject(nullptr);
    CheckFromDefaults();
    TBusinessClassesRoot::DoDeleteImpl();
}

void TKommMittel::Call() {
    const std::string letter = TypLetter(this);
    // Only telephone, mobile and fax numbers can be dialled. For other kinds the call does nothing
    // and reports nothing.
    if (letter != "T" && letter != "M" && letter != "F") return;
    // Checked here as well as in the command list, because this method can be called without going
    // through a command.
    if (!CheckMemberRight(Session(), kRightRead, ZieladresseMember())) throw ExonMemberRightError(this, "Call", this, "Zieladresse");
    Telephony().DialKommMittel(this);
}

bool TKommMittel::CheckLinkMember(const std::string& membName, TKernObject* newValue, int32_t opType,
                                  bool raiseException) {
    if (!TBusinessClassesRoot::CheckLinkMember(membName, newValue, opType, raiseException)) return false;
    // A means belongs to one entry for good, by the same rule as addresses and layouts.
    if (text::UpperCase(membName) == "EINTRAG") return !EintragMember()->GetObjectId() && newValue;
    return true;
}

void TKommMittel::DoCheckRight(TQorSession* session, int32_t right, const std::string&, TKernSubscriber* subscriber,
                               bool&, bool& result) {
    // Answers as the entry does, and grants access while there is no entry yet.
    OwnerRight(EintragObject(), session, right, subscriber, true, result);
}

bool TKommMittel::DoCheckCreate(TQorSession*, TKernSubscriber*, bool&) { return true; }

// ---------------------------------------------------------- TKommMittelTyp

int32_t TKommMittelTyp::GetClassIconIndex() { return 96; }

TKommMittelTyp* TKommMittelTyp::GetTypByInternerTyp(const std::string& InternerTyp) {
    // Being static, the search has no object to take the system from and uses the default one.
    // Without a default system the answer is null, the same as for an unknown type.
    TKernSystem* system = TKernSystem::DefaultSystem();
    if (!system) return nullptr;
    TKernClass* extent = system->GetClassByExpressionName("KommMittelTyp");
    for (int i = 0; i < extent->Count(); ++i) {
        auto* t = static_cast<TKommMittelTyp*>(extent->GetKernObject(i));
        // Compared exactly, so the letter must have the same case as the stored one. The first
        // match wins.
        if (t && t->InternerTypMember()->GetAsString() == InternerTyp) return t;
    }
    return nullptr;
}

std::string TKommMittelTyp::GetStringRepresentation(int32_t representation) {
    return StringRepOrMember(this, representation, BezeichnungMember());
}

void TKommMittelTyp::DoCheckRight(TQorSession*, int32_t right, const std::string&, TKernSubscriber* subscriber, bool&,
                                  bool& result) {
    TProjektbearbeiter* login = CurrentLogin();
    // The types follow the address rights: the administrator right for changes, the plain one for
    // reading.
    result = UserHolds(login, kRightAddressAdmin, subscriber, RequestReevaluate) ||
             (right == kRightRead && UserHolds(login, kRightAddressUser, subscriber, RequestReevaluate));
}

bool TKommMittelTyp::DoCheckCreate(TQorSession* session, TKernSubscriber* subscriber, bool& IsFinal) {
    if (!CurrentLogin()) {
        IsFinal = true;
        return false;
    }
    // The right grants creation at once. Without it the question goes on to the base class.
    if (UserHolds(CurrentLogin(), kRightAddressAdmin, subscriber, RequestReevaluate)) return true;
    return TUserEintrag::DoCheckCreate(session, subscriber, IsFinal);
}

// ------------------------------------------------------------- TPlzEintrag

int32_t TPlzEintrag::GetClassIconIndex() { return 95; }

std::string TPlzEintrag::GetStringRepresentation(int32_t representation) {
    std::string text;
    // A general representation goes before the own text, which is postcode and place with a blank
    // between, as in "3000 Bern".
    if (xonGetStringRep(representation, text)) return text;
    return PLZMember()->GetAsString() + " " + OrtMember()->GetAsString();
}

void TPlzEintrag::SubscribeToStringRepresentation(int32_t representation, TKernSubscriber* subscriber,
                                                  int32_t requestedEvent) {
    if (xonSubscribeToStringRep(subscriber, requestedEvent)) return;
    // Subscribes to exactly the two members the text is made of. If the text is extended, the new
    // member has to be added here.
    Subscribe(PLZMember(), subscriber, requestedEvent);
    Subscribe(OrtMember(), subscriber, requestedEvent);
    (void)representation;
}

void TPlzEintrag::DoCheckRight(TQorSession*, int32_t right, const std::string&, TKernSubscriber* subscriber, bool&,
                               bool& result) {
    // Reading the postcode table is open to anyone, even without a login, and in that case no
    // right is looked up or subscribed to. The other kinds need the address administrator right.
    result = right == kRightRead || UserHolds(CurrentLogin(), kRightAddressAdmin, subscriber, RequestReevaluate);
}

bool TPlzEintrag::DoCheckCreate(TQorSession* session, TKernSubscriber* subscriber, bool& IsFinal) {
    // The same steps as for the other classes: a final no without a login, a yes for the address
    // administrator, and otherwise the answer of the base class.
    if (!CurrentLogin()) {
        IsFinal = true;
        return false;
    }
    if (UserHolds(CurrentLogin(), kRightAddressAdmin, subscriber, RequestReevaluate)) return true;
    return TUserEintrag::DoCheckCreate(session, subscriber, IsFinal);
}

}  // namespace kalmor
