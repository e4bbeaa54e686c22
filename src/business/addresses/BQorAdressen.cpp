// The concrete address classes: firms, persons, contacts, couples and simple
// addresses with their display names, the stored alias (kept current in
// memory and rebuilt in bulk by SQL), their first postal address, the
// addresses and means a contact or couple takes from its firm or persons,
// the conversions between the kinds, and the two contact link types.
#include <initializer_list>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/addresses/BAdressen.h"
#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"
#include "business/common/ObjectValues.h"
#include "business/common/SystemDatabase.h"
#include "business/links/LinkRoles.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/sql/SqlUtils.h"

namespace kalmor {

namespace {

// The lower-case form lets the change reactions below compare against plain lower-case literals
// such as "standardort" or "vornamea", whatever spelling the member's expression name uses. New
// comparisons must therefore use lower-case text too.
std::string LowerName(TKernMember* member) {
    return text::LowerCase(member->GetKernMemberRTInfo()->GetExpressionName());
}

// Cuts blanks, tabs and line ends from both ends. Text made up only of these gives an empty
// string, which is why callers can use the result to test whether there is anything to show.
std::string Trimmed(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// The object passed as near only supplies the kern system in which the new object is created; the
// two are not linked by this call.
TKernObject* CreateByName(TKernObject* near, const std::string& expressionName) {
    return near->GetKernSystem()->CreateNewObjectByExpressionName(expressionName);
}

// The first postal address of a new entry, owned by it and shown by its
// default layout.
void CreateFirstAddress(TAdresseintrag* entry, const std::string& caption) {
    // The casts are unchecked, so the expression name and the target type must match. The address
    // gets its owner and the layout gets both its links before the layout is set as default, so a
    // reaction to the default link finds a complete layout.
    auto* address = static_cast<TAdresse*>(CreateByName(entry, "Adresse"));
    address->BezeichnungMember()->SetAsString(caption);
    address->SetownerObject(entry);
    auto* layout = static_cast<TAdressLayout*>(CreateByName(entry, "AdressLayout"));
    layout->SetAdresseObject(address);
    layout->SetEintragObject(entry);
    entry->SetDefaultAdresseObject(layout);
}

// A new layout of the entry showing the address, made its default.
TAdressLayout* AddLayoutShowing(TAdresseintrag* entry, TAdresse* address, const std::string& tmpl, bool withTemplate) {
    // The layout text is written only when withTemplate is set, so an empty tmpl can still be
    // written on purpose, while without the flag the layout keeps its initial text. The callers
    // set the returned layout as the entry's default where they want that.
    auto* layout = static_cast<TAdressLayout*>(CreateByName(entry, "AdressLayout"));
    layout->SetAdresseObject(address);
    layout->SetEintragObject(entry);
    if (withTemplate) layout->AdressLayoutMember()->SetAsString(tmpl);
    return layout;
}

// Gives nullptr both for a layout without an address and for an address without an owner. Callers
// rely on this: a dynamic_cast of nullptr yields nullptr, so such layouts count as belonging to
// neither a firm nor a person.
TAdresseintrag* OwnerOf(TAdressLayout* layout) {
    TAdresse* address = layout->AdresseObject();
    return address ? address->ownerObject() : nullptr;
}

// Detaches and deletes, from the end, every own layout that keep refuses.
template <class Keep>
void DropLayouts(TAdresseintrag* entry, Keep keep) {
    // keep returns true for a layout that stays. The walk runs from the end because detaching a
    // layout from its entry takes it out of this very list, which would shift the positions still
    // to be visited if the walk ran forwards.
    TKernMultiLink* layouts = entry->AdresslayoutsMember();
    for (int i = layouts->Count() - 1; i >= 0; --i) {
        auto* layout = static_cast<TAdressLayout*>(layouts->GetKernObject(i));
        if (!layout || keep(layout)) continue;
        // The links to address, entry and default are cut before the deletion, so neither the
        // address nor the entry is left pointing at a deleted layout. The address itself stays,
        // since it may belong to a firm or person.
        layout->SetAdresseObject(nullptr);
        layout->SetEintragObject(nullptr);
        layout->fromDefaultMember()->Clear();
        layout->DeleteEintrag();
    }
}

// The own layout that shows the address, nullptr when none does.
TAdressLayout* LayoutShowing(TAdresseintrag* entry, TAdresse* address) {
    // Compares address objects by identity, not by content. A null address matches nothing, even
    // if the entry has layouts without an address.
    TKernMultiLink* layouts = entry->AdresslayoutsMember();
    for (int i = 0; i < layouts->Count(); ++i) {
        auto* layout = static_cast<TAdressLayout*>(layouts->GetKernObject(i));
        if (layout && address && layout->AdresseObject() == address) return layout;
    }
    return nullptr;
}

// Each name must begin with "default" followed by the letter of its means type, because LetterOf
// derives the type from that position. RecheckDefaults uses the looked-up member without a null
// check, so the entries passed to it must have all five members.
constexpr const char* kDefaultMembers[] = {"defaulttelefon", "defaultfax", "defaultemail", "defaulthomepage",
                                           "defaultmobile"};

// "default" has seven letters, so position 7 is the first letter after it: "defaulttelefon" gives
// "T", "defaultfax" gives "F" and "defaultmobile" gives "M".
std::string LetterOf(const std::string& defaultMember) { return text::UpperCase(defaultMember.substr(7, 1)); }

// Keeps each default means that belongs to one of the owners, else takes
// the best one of the entry.
void RecheckDefaults(TAdresseintrag* entry, TAdresseintrag* other1, TAdresseintrag* other2) {
    // Runs after a contact or couple has changed its firm or persons. A default taken from the
    // former firm no longer matches an accepted owner and is replaced, while one from the entry
    // itself or from a current partner stays. An empty default is filled in the same step. other1
    // and other2 may be null; the test for a non-null owner keeps them from matching.
    for (const char* name : kDefaultMembers) {
        auto* link = static_cast<TKernSingleLink*>(entry->FindMemberByName(name));
        auto* current = static_cast<TKommMittel*>(link->GetKernObject());
        TAdresseintrag* owner = current ? current->EintragObject() : nullptr;
        if (current && owner && (owner == entry || owner == other1 || owner == other2)) continue;
        link->SetKernObject(entry->FindDefaultKommMittel(LetterOf(name)));
    }
}

// Counts only means linked directly to the entry, not inherited ones. Empty slots and means
// without a type are skipped, and the letter must match the type's internal text exactly,
// including case.
int OwnCount(TAdresseintrag* entry, const std::string& letter) {
    int n = 0;
    TKernMultiLink* list = entry->KommMittelMember();
    for (int i = 0; i < list->Count(); ++i) {
        auto* m = static_cast<TKommMittel*>(list->GetKernObject(i));
        TKommMittelTyp* typ = m ? m->TypObject() : nullptr;
        if (typ && typ->InternerTypMember()->GetAsString() == letter) ++n;
    }
    return n;
}

// The default check of contacts and couples: the entry's own first means
// wins over an inherited one, and a default of someone else is replaced.
void CheckInheritedDefault(TAdresseintrag* entry, const std::string& kommTyp, TKommMittel* newly,
                           TAdresseintrag* other1, TAdresseintrag* other2) {
    // A type without a default member is ignored. An empty default is simply filled with the best
    // means found; the ownership rules below matter only when there is already one.
    TKernSingleLink* member = entry->GetDefaultKommMember(kommTyp);
    if (!member) return;
    auto* current = static_cast<TKommMittel*>(member->GetKernObject());
    if (!current) {
        member->SetKernObject(entry->FindDefaultKommMittel(kommTyp));
        return;
    }
    TAdresseintrag* owner = current->EintragObject();
    // The count includes the newly assigned means, so 1 means it is the entry's first of this
    // type. Example: a contact shows its firm's phone and gets a phone of its own, the count is 1
    // and the default is searched again. With a second own phone the count is 2, and an inherited
    // default that was kept until then stays.
    const bool newlyOwn = newly && newly->EintragObject() == entry;
    if ((newlyOwn && owner != entry && OwnCount(entry, kommTyp) == 1) ||
        (owner != entry && owner != other1 && owner != other2))
        member->SetKernObject(entry->FindDefaultKommMittel(kommTyp));
}

// Copies the members of the entry to the target except those named. The
// copy compares expression names exactly, so the names are taken in the
// spelling of the entry's own members.
void CopyExcept(TAdresseintrag* source, TAdresseintrag* target, const std::vector<std::string>& names) {
    std::vector<std::string> exceptions = AdressMemberSpellings(source, names);
    source->CopyToWithExceptions(target, exceptions);
}

// The cast is unchecked, so the expression name must be that of a class derived from
// TAdresseintrag. Callers narrow the result further to the concrete class they named.
TAdresseintrag* NewEntryOf(TKernObject* near, const std::string& expressionName) {
    return static_cast<TAdresseintrag*>(CreateByName(near, expressionName));
}

// Runs one bulk statement through a pooled query of the object space's
// database and logs it. The bulk alias update runs one statement per class
// in the dialect of SqlHelper(): missing columns read as empty (coalesce),
// texts read from other rows trimmed as a text member shows them, and on
// SQL Server the correlated update is written update k set ... from
// adresseintrag k.
void RunAliasUpdate(const char* className, const std::vector<std::string>& lines) {
    LogDebug("BQorAdressen", std::string(className) + ".SqlUpdateAlias started");
    TSystemQuery query;
    // The lines replace the text of the query and are executed as a single statement, so the line
    // breaks chosen by the builders have no meaning beyond readability.
    query->GetSQL() = lines;
    query->ExecSQL();
}

bool OnMsSql() { return SqlHelper().GetDialect() == TSqlDialect::sdMsSql; }

// The SQL text of a string column that reads a missing value as empty.
std::string Col(const std::string& column) { return "coalesce(" + column + ",'')"; }

// The text without leading and trailing blanks, as a text member shows it.
std::string Trim(bool msSql, const std::string& expression) {
    return msSql ? "ltrim(rtrim(" + expression + "))" : "trim(" + expression + ")";
}

// The conversion commands of an address entry: only for a logged-in address
// administrator who may read and delete the entry, each only when the user
// may create the target class.
void AddConversionCommands(TAdresseintrag* entry, std::vector<std::string>& cmdList, int32_t category,
                           TKernSubscriber* subscriber,
                           std::initializer_list<std::pair<const char*, TClass>> commands) {
    // Without a login, or in a category other than 0 and 2, nothing is added. The subscriber is
    // handed to the right checks and to CheckCreate so that the caller can follow changes in the
    // rights behind the list.
    TQorSession* session = glbProjekt::Session();
    TProjektbearbeiter* login = SessionLogin(session);
    if (!login || (category != 0 && category != 2)) return;
    if (!login->HasClassRight(kRightAddressAdmin, nullptr, "", false, subscriber, RequestReevaluate) || !entry->CheckRight(session, kRightRead, "", subscriber) ||
        !entry->CheckRight(session, kRightDelete, "", subscriber))
        return;
    for (const auto& [command, cls] : commands)
        if (TBusinessClassesRoot::CheckCreate(cls, session, subscriber)) cmdList.push_back(command);
}

}  // namespace

namespace {

// The bulk alias statements of the classes, in the dialect of SqlHelper().

std::vector<std::string> FirmaAliasSql(bool updateAll) {
    // Concatenating a missing value makes the whole result missing in standard SQL, so every
    // column that goes into the text is read through Col. With the setting on, name "Muster GmbH"
    // and town "Bonn" give "Muster GmbH, Bonn", the same form that
    // TFirma::CalcStringRepresentation builds; change both together.
    const std::string& cat = SqlHelper().GetConcatOperator();
    std::string sql = AdrBoolSetting("EffFirmaStringrepOrt")
                          ? "update adresseintrag set alias = " + Col("name") + " " + cat + " ', ' " + cat + " " +
                                Col("standardort")
                          : "update adresseintrag set alias = " + Col("name");
    sql += " where (kern_type=84)";
    // A partial run also takes rows whose alias equals the bare name, not only empty ones. Thus
    // after EffFirmaStringrepOrt is switched on, aliases written without the town are extended,
    // while aliases that differ from the name are left alone.
    if (!updateAll) sql += " and ((" + Col("alias") + "='') or (alias=name))";
    return {sql};
}

std::vector<std::string> PersonAliasSql(bool updateAll) {
    // Builds the same text as TPerson::CalcStringRepresentation. Name "Muster" and first name
    // "Eva" give "Muster Eva"; if one of the two is empty, the other stands alone without a blank.
    const std::string& cat = SqlHelper().GetConcatOperator();
    std::vector<std::string> lines = {
        // The blank goes with the first name: a case of the two literals ' '
        // and '' is a CHAR(1) on Firebird, which pads the empty one.
        "update adresseintrag set alias=" + Col("name") + " " + cat + " case when (" + Col("name") + " <> '') and (" +
            Col("vorname") + " <> '') then ' ' " + cat + " vorname else " + Col("vorname") + " end",
        "where (kern_type=88)"};
    if (!updateAll) lines.push_back("and (" + Col("alias") + "='')");
    return lines;
}

std::vector<std::string> KontaktAliasSql(bool updateAll) {
    // Mirrors TKontakt::CalcStringRepresentation: firm alias first, then the linked person's
    // alias, else the contact's own name with first name, else zusatz. With firm alias "Muster
    // GmbH" and no person, name "Beispiel" and first name "Jan" give "Muster GmbH, Beispiel Jan";
    // without a name, zusatz "Einkauf" gives "Muster GmbH, Einkauf". A link column that is missing
    // or -1 counts as not linked.
    const std::string& cat = SqlHelper().GetConcatOperator();
    const bool msSql = OnMsSql();
    std::vector<std::string> lines = {
        msSql ? "update k set alias = " : "update adresseintrag k set alias = ",
        "case when coalesce(k.firma,-1)<>-1 then " +
            Trim(msSql, "coalesce((select f.alias from adresseintrag f where f.kern_id=k.firma),'')") + " else '' end " +
            cat,
        "case when coalesce(k.person,-1)<>-1 then ', ' " + cat + " " +
            Trim(msSql, "coalesce((select p.alias from adresseintrag p where p.kern_id=k.person),'')") + " else",
        "case when " + Col("k.name") + "<>'' then ', ' " + cat + " k.name " + cat,
        "case when " + Col("k.vorname") + " <> '' then ' ' " + cat + " k.vorname else '' end",
        "else case when " + Col("k.zusatz") + " <> '' then ', ' " + cat + " k.zusatz else '' end end end"};
    if (msSql) lines.push_back("from adresseintrag k");
    lines.push_back("where (k.kern_type=85)");
    if (!updateAll) lines.push_back("and (" + Col("k.alias") + "='')");
    return lines;
}

std::vector<std::string> EinfacheAdresseAliasSql(bool updateAll) {
    // Mirrors TEinfacheAdresse::CalcStringRepresentation. Trimming serves only the test whether
    // zuhanden holds anything; the column itself is appended as stored. Without a name, zuhanden
    // alone becomes the alias and the first name is not used.
    const std::string& cat = SqlHelper().GetConcatOperator();
    const std::string trim = Trim(OnMsSql(), Col("zuhanden"));
    std::vector<std::string> lines = {
        "update adresseintrag set alias = ",
        "case when " + Col("name") + "<>'' then name " + cat,
        "case when " + Col("vorname") + "<>'' then ' ' " + cat + " vorname else '' end " + cat,
        "case when " + trim + "<>'' then  ', ' " + cat + " zuhanden else '' end",
        "else " + Col("zuhanden") + " end",
        "where (kern_type=102)"};
    if (!updateAll) lines.push_back("and (" + Col("alias") + "='')");
    return lines;
}

}  // namespace

// The contact statement reads the stored aliases of firms and persons, so it comes last and the
// list should be run in this order. Otherwise contacts would take over outdated or empty aliases.
// With updateAll false, the statements leave existing aliases alone except for the firm rows whose
// alias equals the name.
std::vector<TAliasUpdate> AliasUpdateStatements(bool updateAll) {
    return {{"TFirma", FirmaAliasSql(updateAll)},
            {"TPerson", PersonAliasSql(updateAll)},
            {"TEinfacheAdresse", EinfacheAdresseAliasSql(updateAll)},
            {"TKontakt", KontaktAliasSql(updateAll)}};
}

// ------------------------------------------------------------------ TFirma

int32_t TFirma::GetClassIconIndex() { return 3; }

std::string TFirma::CalcStringRepresentation(TKernSubscriber* subscriber, int32_t requestedEvent) {
    // The setting is read with the subscriber as well, so a display that follows this text can
    // also learn when the town is switched on or off. The town is read only while it is shown.
    const std::string name = ReadText(NameMember(), subscriber, requestedEvent);
    if (!AdrBoolSetting("EffFirmaStringrepOrt", subscriber)) return name;
    return name + ", " + ReadText(StandardOrtMember(), subscriber, requestedEvent);
}

void TFirma::GetCommandNames(std::vector<std::string>& cmdList, int32_t category, TKernSubscriber* subscriber,
                             int32_t reqEvent) {
    // The base class adds its commands first and the conversions follow. No conversion to a
    // contact is offered, in line with ChangeAdressType, which refuses it for a firm.
    TAdresseintrag::GetCommandNames(cmdList, category, subscriber, reqEvent);
    AddConversionCommands(this, cmdList, category, subscriber,
                          {{"CMDCHANGETOPERSON", TPerson::StaticClass()},
                           {"CMDCHANGETOEINFACHEADRESSE", TEinfacheAdresse::StaticClass()}});
}

void TFirma::InitializeNew() {
    // The first address is created after the base class has set up the entry. Conversions into a
    // firm must reckon with this address and remove it, as TEinfacheAdresse::ChangeAdressType
    // does.
    TAdresseintrag::InitializeNew();
    CreateFirstAddress(this, "Firma");
}

void TFirma::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TAdresseintrag::QorMemberChanged(Session, Sender);
    if (!Sender) return;
    const std::string name = LowerName(Sender);
    // The town matters only while the setting makes it part of the alias. The firm's own alias is
    // renewed before those of its contacts, because a contact builds its text from the firm's
    // stored alias and would otherwise take the old one.
    if (name == "name" || (name == "standardort" && AdrBoolSetting("EffFirmaStringrepOrt"))) {
        UpdateAlias();
        TKernMultiLink* contacts = KontakteMember();
        for (int i = 0; i < contacts->Count(); ++i)
            if (auto* k = static_cast<TKontakt*>(contacts->GetKernObject(i))) k->UpdateAlias();
    }
}

void TFirma::SqlUpdateAlias(bool updateAll) { RunAliasUpdate("TFirma", FirmaAliasSql(updateAll)); }

TAdresseintrag* TFirma::ChangeAdressType(TClass NewClassType) {
    // Classes derived from TKontakt are refused too, while the firm itself is compared exactly. A
    // null class passes this test and is left to the base class, which also carries out the
    // permitted conversions.
    if (NewClassType && (NewClassType->InheritsFrom(TKontakt::StaticClass()) || NewClassType == TFirma::StaticClass()))
        throw Exception("Fehler in Firma.ChangeAdressType: Kann icht in Kontakt oder Firma umwandeln.");
    return TAdresseintrag::ChangeAdressType(NewClassType);
}

// ----------------------------------------------------------------- TPerson

int32_t TPerson::GetClassIconIndex() { return 2; }

std::string TPerson::CalcStringRepresentation(TKernSubscriber* subscriber, int32_t requestedEvent) {
    // The blank is added only between two non-empty parts, so a person with just a first name
    // shows no leading blank. PersonAliasSql follows the same rule and has to be changed along
    // with it.
    std::string text = ReadText(NameMember(), subscriber, requestedEvent);
    const std::string vorname = ReadText(VornameMember(), subscriber, requestedEvent);
    if (!vorname.empty()) text += (text.empty() ? "" : " ") + vorname;
    return text;
}

void TPerson::GetCommandNames(std::vector<std::string>& cmdList, int32_t category, TKernSubscriber* subscriber,
                              int32_t reqEvent) {
    TAdresseintrag::GetCommandNames(cmdList, category, subscriber, reqEvent);
    AddConversionCommands(this, cmdList, category, subscriber,
                          {{"CMDCHANGETOFIRMA", TFirma::StaticClass()},
                           {"CMDCHANGETOEINFACHEADRESSE", TEinfacheAdresse::StaticClass()}});
}

void TPerson::InitializeNew() {
    TAdresseintrag::InitializeNew();
    CreateFirstAddress(this, "Privat");
}

void TPerson::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TAdresseintrag::QorMemberChanged(Session, Sender);
    if (!Sender) return;
    const std::string name = LowerName(Sender);
    if (name != "name" && name != "vorname") return;
    UpdateAlias();
    // Contacts and couples embed the stored alias of the person, so the person's own alias is
    // renewed first and then that of each entry using it. A person can be on either side of a
    // couple, hence the two lists.
    for (TKernMultiLink* list : {static_cast<TKernMultiLink*>(KontakteMember()), paareAMember(), paareBMember()})
        for (int i = 0; i < list->Count(); ++i)
            if (auto* e = static_cast<TAdresseintrag*>(list->GetKernObject(i))) e->UpdateAlias();
}

void TPerson::SqlUpdateAlias(bool updateAll) { RunAliasUpdate("TPerson", PersonAliasSql(updateAll)); }

TAdresseintrag* TPerson::ChangeAdressType(TClass NewClassType) {
    if (NewClassType && (NewClassType->InheritsFrom(TKontakt::StaticClass()) || NewClassType == TPerson::StaticClass()))
        throw Exception("Fehler in Person.ChangeAdressType: Kann icht in Kontakt oder Person umwandeln.");
    return TAdresseintrag::ChangeAdressType(NewClassType);
}

// ---------------------------------------------------------------- TKontakt

int32_t TKontakt::GetClassIconIndex() { return 4; }

std::string TKontakt::CalcStringRepresentation(TKernSubscriber* subscriber, int32_t requestedEvent) {
    // Both links are observed with a resubscribe request, since a changed link means that the
    // alias of a different object has to be watched. The texts themselves are observed with the
    // event the caller asked for.
    Subscribe(FirmaMember(), subscriber, RequestResubscribe);
    Subscribe(PersonMember(), subscriber, RequestResubscribe);
    TFirma* firma = FirmaObject();
    std::string text = firma ? ReadText(firma->AliasMember(), subscriber, requestedEvent) : std::string();
    // A linked person takes precedence over the contact's own name fields. If there is neither a
    // person nor a name, zusatz is used; a first name alone is not shown. The order must match
    // KontaktAliasSql, or a bulk run would change aliases kept in memory.
    if (TPerson* person = PersonObject()) return text + ", " + ReadText(person->AliasMember(), subscriber, requestedEvent);
    const std::string name = ReadText(NameMember(), subscriber, requestedEvent);
    const std::string vorname = ReadText(VornameMember(), subscriber, requestedEvent);
    if (!name.empty()) return text + ", " + name + (vorname.empty() ? "" : " " + vorname);
    const std::string zusatz = ReadText(ZusatzMember(), subscriber, requestedEvent);
    if (!zusatz.empty()) text += ", " + zusatz;
    return text;
}

void TKontakt::GetCommandNames(std::vector<std::string>& cmdList, int32_t category, TKernSubscriber* subscriber,
                               int32_t reqEvent) {
    TAdresseintrag::GetCommandNames(cmdList, category, subscriber, reqEvent);
    AddConversionCommands(this, cmdList, category, subscriber,
                          {{"CMDCHANGETOEINFACHEADRESSE", TEinfacheAdresse::StaticClass()}});
}

void TKontakt::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    // Only the two links have effects beyond the alias: they decide which addresses and default
    // means the contact takes from elsewhere. By the time this runs, FirmaObject and PersonObject
    // already give the new partners.
    TAdresseintrag::QorMemberChanged(Session, Sender);
    if (!Sender) return;
    const std::string name = LowerName(Sender);
    if (name == "firma") {
        // Layouts of another firm's address go; the new firm's default address
        // is shown once (a repeated notification finds it shown).
        TFirma* firma = FirmaObject();
        TAdressLayout* firmLayout = firma ? firma->DefaultAdresseObject() : nullptr;
        TAdresse* shown = firmLayout ? firmLayout->AdresseObject() : nullptr;
        // Kept are layouts whose address does not belong to a firm, and the one already showing
        // the new firm's default address. When the contact moves from one firm to another, the
        // layouts on the former firm's addresses therefore go. When the firm is removed, shown is
        // null and all layouts on firm addresses go.
        DropLayouts(this, [shown](TAdressLayout* l) {
            return !dynamic_cast<TFirma*>(OwnerOf(l)) || (shown && l->AdresseObject() == shown);
        });
        if (firmLayout && !LayoutShowing(this, shown))
            SetDefaultAdresseObject(AddLayoutShowing(this, shown, "", false));
        // Must follow the change of the link, because the means of the former firm are recognised
        // by their owner no longer being among the current partners.
        RecheckDefaults(this, PersonObject(), FirmaObject());
    } else if (name == "person") {
        // Drops the layouts on addresses owned by persons, including those of the newly linked
        // one: in contrast to the firm branch, no address is taken over from the person. The
        // contact's own and the firm's addresses stay.
        DropLayouts(this, [](TAdressLayout* l) { return !dynamic_cast<TPerson*>(OwnerOf(l)); });
        RecheckDefaults(this, PersonObject(), FirmaObject());
        // From here on the person's alias supplies the name, so the contact's own name fields are
        // emptied. Removing the person later does not bring the old names back.
        if (PersonObject()) {
            NameMember()->SetAsString("");
            VornameMember()->SetAsString("");
        }
    }
    if (name == "firma" || name == "person" || name == "zusatz" || name == "name" || name == "vorname") UpdateAlias();
}

std::string TKontakt::GetPersonenkonto(TKernSubscriber* subscriber, int32_t requestedEvent) {
    // The contact's own account wins. It is read with the subscriber even when it is empty, so
    // that an account entered later replaces the one inherited from the firm.
    const std::string own = ReadText(PersonenkontoMember(), subscriber, requestedEvent);
    if (!own.empty()) return own;
    Subscribe(FirmaMember(), subscriber, requestedEvent);
    TFirma* firma = FirmaObject();
    return firma ? ReadText(firma->PersonenkontoMember(), subscriber, requestedEvent) : std::string();
}

TKommMittel* TKontakt::FindDefaultKommMittel(const std::string& Typ) {
    // The search goes from near to far: the contact itself, then its person, then its firm. The
    // first hit ends it, so a firm's phone is used only if neither the contact nor the person has
    // one to offer.
    if (TKommMittel* own = TAdresseintrag::FindDefaultKommMittel(Typ)) return own;
    if (TPerson* person = PersonObject())
        if (TKommMittel* m = person->FindDefaultKommMittel(Typ)) return m;
    TFirma* firma = FirmaObject();
    return firma ? firma->FindDefaultKommMittel(Typ) : nullptr;
}

void TKontakt::CheckDefaultKommMittel(const std::string& kommTyp, TKommMittel* newlyAssignedKomm) {
    CheckInheritedDefault(this, kommTyp, newlyAssignedKomm, PersonObject(), FirmaObject());
}

bool TKontakt::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber, bool) {
    Subscribe(FirmaMember(), Subscriber, RequestResubscribe);
    if (FirmaObject()) return true;
    Messages.push_back("Keine Firma zugeordnet");
    return false;
}

bool TKontakt::CheckLinkMember(const std::string& membName, TKernObject* newValue, int32_t opType,
                               bool raiseException) {
    // A refusal by the base class stands. In addition, the firm link does not accept an empty
    // value, because CheckIsValid regards a contact without a firm as invalid; the member name is
    // compared without regard to case.
    if (!TAdresseintrag::CheckLinkMember(membName, newValue, opType, raiseException)) return false;
    return text::UpperCase(membName) != "FIRMA" || newValue;
}

TAdresseintrag* TKontakt::ChangeAdressType(TClass NewClassType) {
    if (NewClassType != TEinfacheAdresse::StaticClass())
        throw Exception("Fehler in Kontakt.ChangeAdressType: Kann nur in EinfacheAdresse umwandeln.");
    // The firm's name becomes the name and the person moves into ZuHanden as first name, blank,
    // name, for example "Eva Muster". TEinfacheAdresse::ChangeAdressType splits at the first
    // blank, so this order lets the way back find both parts again.
    auto* target = static_cast<TEinfacheAdresse*>(NewEntryOf(this, "EinfacheAdresse"));
    if (TFirma* firma = FirmaObject()) target->NameMember()->SetAsString(firma->NameMember()->GetAsString());
    TPerson* person = PersonObject();
    target->ZuHandenMember()->SetAsString(
        person ? person->VornameMember()->GetAsString() + " " + person->NameMember()->GetAsString()
               : VornameMember()->GetAsString() + " " + NameMember()->GetAsString());
    TAdressLayout* layout = DefaultAdresseObject();
    // The names are excluded because the target has just been given the firm's name and the
    // composed ZuHanden, which the contact's own fields must not overwrite. The default layout was
    // noted beforehand and is handed over before the contact is deleted.
    CopyExcept(this, target, {"Name", "Vorname", "ZuHanden", "Alias"});
    target->SetDefaultAdresseObject(layout);
    SetDefaultAdresseObject(nullptr);
    DeleteEintrag();
    return target;
}

void TKontakt::SqlUpdateAlias(bool updateAll) { RunAliasUpdate("TKontakt", KontaktAliasSql(updateAll)); }

// ------------------------------------------------------------------- TPaar

int32_t TPaar::GetClassIconIndex() { return 61; }

// Couples have no bulk statement: their alias follows their persons in memory.
void TPaar::SqlUpdateAlias(bool) {}

std::string TPaar::CalcStringRepresentation(TKernSubscriber* subscriber, int32_t requestedEvent) {
    Subscribe(personAMember(), subscriber, RequestResubscribe);
    Subscribe(personBMember(), subscriber, RequestResubscribe);
    // Each side is built independently: the person's alias if linked, otherwise name and first
    // name from the couple itself. A linked person with alias "Muster Eva" and a typed-in
    // "Beispiel" and "Jan" give "Muster Eva, Beispiel Jan".
    auto side = [&](TPerson* person, TxonString* name, TxonString* vorname) {
        if (person) return ReadText(person->AliasMember(), subscriber, requestedEvent);
        return ReadText(name, subscriber, requestedEvent) + " " + ReadText(vorname, subscriber, requestedEvent);
    };
    return side(personAObject(), NameAMember(), VornameAMember()) + ", " +
           side(personBObject(), NameBMember(), VornameBMember());
}

void TPaar::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TAdresseintrag::QorMemberChanged(Session, Sender);
    if (!Sender) return;
    const std::string name = LowerName(Sender);
    if (name == "persona" || name == "personb") {
        TPerson* a = personAObject();
        TPerson* b = personBObject();
        // Stays: layouts on the couple's own addresses and on those of its two current persons. In
        // contrast to contacts, a layout without an address or owner is dropped here.
        DropLayouts(this, [&](TAdressLayout* l) {
            TAdresseintrag* owner = OwnerOf(l);
            return owner == this || (owner && (owner == a || owner == b));
        });
        // An address is borrowed only if no layout is left, so one the couple already shows is not
        // displaced. Person A's default address comes first, person B's only if A has no default
        // layout.
        if (AdresslayoutsMember()->Count() == 0) {
            TAdressLayout* from = a ? a->DefaultAdresseObject() : nullptr;
            if (!from && b) from = b->DefaultAdresseObject();
            if (from) SetDefaultAdresseObject(AddLayoutShowing(this, from->AdresseObject(), "", false));
        }
        RecheckDefaults(this, a, b);
        // Each side is handled on its own: a linked person replaces the typed-in names of that
        // side, while the other side keeps its names as long as nobody is linked there.
        if (a) {
            NameAMember()->SetAsString("");
            VornameAMember()->SetAsString("");
        }
        if (b) {
            NameBMember()->SetAsString("");
            VornameBMember()->SetAsString("");
        }
    }
    if (name == "persona" || name == "personb" || name == "namea" || name == "nameb" || name == "vornamea" ||
        name == "vornameb")
        UpdateAlias();
}

TKommMittel* TPaar::FindDefaultKommMittel(const std::string& Typ) {
    // The order own, person A, person B also decides which inherited means becomes the default
    // when both persons have a suitable one.
    if (TKommMittel* own = TAdresseintrag::FindDefaultKommMittel(Typ)) return own;
    if (TPerson* a = personAObject())
        if (TKommMittel* m = a->FindDefaultKommMittel(Typ)) return m;
    TPerson* b = personBObject();
    return b ? b->FindDefaultKommMittel(Typ) : nullptr;
}

void TPaar::CheckDefaultKommMittel(const std::string& kommTyp, TKommMittel* newlyAssignedKomm) {
    CheckInheritedDefault(this, kommTyp, newlyAssignedKomm, personAObject(), personBObject());
}

bool TPaar::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber, bool Resubscribe) {
    Subscribe(personAMember(), Subscriber, RequestResubscribe);
    Subscribe(personBMember(), Subscriber, RequestResubscribe);
    // A side counts as filled by a linked person or by a typed-in name; a first name alone is not
    // enough. The name is read only when no person is linked, and the subscriptions on the links
    // above cover a later change of that.
    const bool a = personAObject() || !ReadText(NameAMember(), Subscriber, RequestReevaluate).empty();
    const bool b = personBObject() || !ReadText(NameBMember(), Subscriber, RequestReevaluate).empty();
    if (!a || !b) {
        Messages.push_back("Personen nicht vollständig zugeordnet");
        return false;
    }
    return TAdresseintrag::CheckIsValid(Messages, Subscriber, Resubscribe);
}

// -------------------------------------------------------- TEinfacheAdresse

int32_t TEinfacheAdresse::GetClassIconIndex() { return 3; }

std::string TEinfacheAdresse::CalcStringRepresentation(TKernSubscriber* subscriber, int32_t requestedEvent) {
    const std::string name = ReadText(NameMember(), subscriber, requestedEvent);
    const std::string zuHanden = ReadText(ZuHandenMember(), subscriber, requestedEvent);
    // Without a name, ZuHanden is the whole text and the first name is left out. Otherwise it
    // follows after a comma, for example "Muster GmbH, Eva Beispiel", unless it consists only of
    // blanks.
    if (name.empty()) return zuHanden;
    const std::string vorname = ReadText(VornameMember(), subscriber, requestedEvent);
    std::string text = name;
    if (!vorname.empty()) text += " " + vorname;
    if (!Trimmed(zuHanden).empty()) text += ", " + zuHanden;
    return text;
}

void TEinfacheAdresse::GetCommandNames(std::vector<std::string>& cmdList, int32_t category,
                                       TKernSubscriber* subscriber, int32_t reqEvent) {
    TAdresseintrag::GetCommandNames(cmdList, category, subscriber, reqEvent);
    AddConversionCommands(this, cmdList, category, subscriber,
                          {{"CMDCHANGETOPERSON", TPerson::StaticClass()},
                           {"CMDCHANGETOFIRMA", TFirma::StaticClass()},
                           {"CHDCHANGETOKONTAKT", TKontakt::StaticClass()}});
}

void TEinfacheAdresse::InitializeNew() {
    TAdresseintrag::InitializeNew();
    CreateFirstAddress(this, "Standard");
}

void TEinfacheAdresse::SqlUpdateAlias(bool updateAll) {
    RunAliasUpdate("TEinfacheAdresse", EinfacheAdresseAliasSql(updateAll));
}

TAdresseintrag* TEinfacheAdresse::ChangeAdressType(TClass NewClassType) {
    if (NewClassType == TKontakt::StaticClass()) {
        // One simple address becomes two entries: the firm takes the name, layouts and postal
        // addresses, the contact takes the means of communication, the remaining members and the
        // person from ZuHanden. The contact is returned, and the firm is reached through it.
        auto* firma = static_cast<TFirma*>(NewEntryOf(this, "Firma"));
        auto* kontakt = static_cast<TKontakt*>(NewEntryOf(this, "Kontakt"));
        const std::string zuHanden = ZuHandenMember()->GetAsString();
        const size_t blank = zuHanden.find(' ');
        // The split is at the first blank: "Eva Maria Muster" gives first name "Eva" and name
        // "Maria Muster". Without a blank the whole text becomes the name.
        kontakt->VornameMember()->SetAsString(blank == std::string::npos ? "" : zuHanden.substr(0, blank));
        kontakt->NameMember()->SetAsString(blank == std::string::npos ? zuHanden : zuHanden.substr(blank + 1));
        firma->NameMember()->SetAsString(NameMember()->GetAsString());
        // The firm's own first address makes way for those of the simple
        // address.
        TAdressLayout* ownDefault = firma->DefaultAdresseObject();
        // The default link is emptied before its address and layout are deleted. The addresses are
        // deleted from the end, because each deletion shortens the list.
        firma->SetDefaultAdresseObject(nullptr);
        for (int i = firma->OwnedAdressenMember()->Count() - 1; i >= 0; --i)
            static_cast<TAdresse*>(firma->OwnedAdressenMember()->GetKernObject(i))->DoDelete();
        if (ownDefault) ownDefault->DoDelete();
        // The default layout is remembered before the link is emptied. It is needed twice later:
        // as the firm's default once the layouts have moved, and to recognise which of the
        // contact's new layouts becomes its default.
        TAdressLayout* defaultLayout = DefaultAdresseObject();
        SetDefaultAdresseObject(nullptr);
        // Each pass takes the first element, since detaching it shortens the list until it is
        // empty. Moving the layouts, addresses and means away also keeps them from being attached
        // to the simple address when it is deleted at the end.
        while (AdresslayoutsMember()->Count() > 0) {
            auto* l = static_cast<TAdressLayout*>(AdresslayoutsMember()->GetKernObject(0));
            l->SetEintragObject(nullptr);
            l->SetEintragObject(firma);
        }
        while (OwnedAdressenMember()->Count() > 0) {
            auto* a = static_cast<TAdresse*>(OwnedAdressenMember()->GetKernObject(0));
            a->SetownerObject(nullptr);
            a->SetownerObject(firma);
        }
        firma->SetDefaultAdresseObject(defaultLayout);
        while (KommMittelMember()->Count() > 0) {
            auto* m = static_cast<TKommMittel*>(KommMittelMember()->GetKernObject(0));
            m->SetEintragObject(nullptr);
            m->SetEintragObject(kontakt);
        }
        CopyExcept(this, kontakt, {"Name", "Vorname", "ZuHanden", "Alias"});
        kontakt->SetFirmaObject(firma);
        // The contact shows each of the firm's addresses in a layout of its own.
        TAdressmuster* muster = TAdressmuster::GetDefaultMusterFor(kontakt);
        TKernMultiLink* firmLayouts = firma->AdresslayoutsMember();
        // The firm's layouts are collected before new ones are made, so the loop below works on a
        // fixed set and does not depend on changes to the links in between.
        std::vector<TAdressLayout*> sources;
        for (int i = 0; i < firmLayouts->Count(); ++i)
            if (auto* l = static_cast<TAdressLayout*>(firmLayouts->GetKernObject(i))) sources.push_back(l);
        // Linking the firm lets the contact's change reaction add a layout for the default
        // address, and copying may have brought others. All are removed first, so that exactly one
        // new layout per collected firm layout is made below.
        DropLayouts(kontakt, [](TAdressLayout*) { return false; });
        for (TAdressLayout* source : sources) {
            // The default template for the contact takes precedence over the text of the source
            // layout. If the simple address had no default layout, no source matches it and no
            // default is set here.
            const std::string tmpl =
                muster ? muster->AdressLayoutMember()->GetAsString() : source->AdressLayoutMember()->GetAsString();
            TAdressLayout* made = AddLayoutShowing(kontakt, source->AdresseObject(), tmpl, true);
            if (source == defaultLayout) kontakt->SetDefaultAdresseObject(made);
        }
        DeleteEintrag();
        return kontakt;
    }
    if (NewClassType == TPerson::StaticClass()) {
        auto* person = static_cast<TPerson*>(NewEntryOf(this, "Person"));
        const std::string zuHanden = ZuHandenMember()->GetAsString();
        const size_t blank = zuHanden.find(' ');
        std::vector<std::string> exceptions = {"ZuHanden", "Alias"};
        // ZuHanden is split only if there is no first name and it contains a blank. With "Eva
        // Muster" the person gets first name "Eva" and name "Muster", and both names are excluded
        // from the copy so that they survive it. Otherwise name and first name are copied as they
        // are.
        if (VornameMember()->GetAsString().empty() && blank != std::string::npos) {
            person->VornameMember()->SetAsString(zuHanden.substr(0, blank));
            person->NameMember()->SetAsString(zuHanden.substr(blank + 1));
            exceptions.push_back("Name");
            exceptions.push_back("Vorname");
        }
        TAdressLayout* ownDefault = person->DefaultAdresseObject();
        // The addresses the new person was created with are noted before copying, because
        // afterwards the list may also contain those of the simple address. Only the noted ones
        // are deleted at the end.
        std::vector<TAdresse*> ownAddresses;
        for (int i = 0; i < person->OwnedAdressenMember()->Count(); ++i)
            ownAddresses.push_back(static_cast<TAdresse*>(person->OwnedAdressenMember()->GetKernObject(i)));
        person->SetDefaultAdresseObject(nullptr);
        TAdressLayout* defaultLayout = DefaultAdresseObject();
        CopyExcept(this, person, exceptions);
        person->UpdateAlias();  // copied names have no reactions
        // The default is set after the copy so that the copy cannot overwrite it, and the simple
        // address gives it up before it is deleted.
        person->SetDefaultAdresseObject(defaultLayout);
        SetDefaultAdresseObject(nullptr);
        DeleteEintrag();
        for (TAdresse* a : ownAddresses) a->DoDelete();
        if (ownDefault) ownDefault->DoDelete();
        return person;
    }
    // The change to a firm needs no special handling here and is left to the base class. For other
    // classes, including null, the result is nullptr and the entry stays unchanged; callers must
    // check for this, as no exception is raised.
    if (NewClassType == TFirma::StaticClass()) return TAdresseintrag::ChangeAdressType(NewClassType);
    return nullptr;
}

// ------------------------------------------------------------ link types

void TKontaktPersonLink::InitializeRollen() {
    // The first role leads from the contact to its person, the second from the person back to its
    // contacts. A person cannot be created through the first role. Designated initializers must
    // follow the order in which the fields are declared, so new fields cannot be inserted at will.
    SetWrapperRoles(this, 
                    {.Bezeichnung = "Kontaktperson", .EintraegeExp = "person", .TargetClassName = "Person",
                     .LinkPartnerExp = "", .CanCreateTarget = false, .PersistentIcon = 2},
                    {.Bezeichnung = "Kontakte", .EintraegeExp = "kontakte", .TargetClassName = "Kontakt",
                     .LinkPartnerExp = "", .CanCreateTarget = true, .PersistentIcon = 4});
}

void TKontaktFirmaLink::InitializeRollen() {
    // Built like the person link, but here the target of the first role may be created, and
    // Firma.allInstances supplies the link partners. The second role matches the one of the person
    // link, so contacts are described alike from both sides.
    SetWrapperRoles(this, 
                    {.Bezeichnung = "Kontakt bei Firma", .EintraegeExp = "firma", .TargetClassName = "Firma",
                     .LinkPartnerExp = "Firma.allInstances", .CanCreateTarget = true, .PersistentIcon = 3},
                    {.Bezeichnung = "Kontakte", .EintraegeExp = "kontakte", .TargetClassName = "Kontakt",
                     .LinkPartnerExp = "", .CanCreateTarget = true, .PersistentIcon = 4});
}

}  // namespace kalmor
