/*
 * Brings the data of older databases to the form newer releases work with: it switches link types
 * and reports on or off, renames or deletes settings, and creates missing objects and totals.
 * Steps mostly change objects in the object space and leave the save to the transaction around
 * them; a few run SQL directly. Later steps build on earlier ones, for example on the EintragID
 * keys from TPreConv450213 or the owners written by TConv430001, so ascending order matters.
 * RegisterVersionSteps ties the classes to their version numbers.
 */
#include "dbsetup/VersionUpgradeSteps.h"

#include <map>
#include <vector>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "business/common/SystemDatabase.h"
#include "business/core/UpdateDbTracker.h"
#include "business/links/BLinks.h"
#include "dbsetup/UpgradeStepSupport.h"
#include "foundation/CurrencyMath.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonLoggerU.h"
#include "foundation/xonUtils.h"
#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernObjectId.h"
#include "kern/KernStrings.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "persistence/sql/SqlUtils.h"
#include "persistence/sysdb/qorSystemDb.h"

namespace kalmor {

using namespace upgrade;

namespace {

TKernObject* RoleA(TKernObject* type) { return Link(type, "RolleA"); }
TKernObject* RoleB(TKernObject* type) { return Link(type, "RolleB"); }

// Needed only where something must be stored before the step ends. The transaction held around the
// step still covers it, so a later failure takes these changes back too.
void Save() { GetUpdateDbTracker().UpdateDatabase(); }

// Reads the value through its string representation, because the kind of attribute behind
// PropertyValue depends on the class of the setting; a boolean setting holds a boolean there.
std::string SettingValue(TProperty* setting) { return setting->MemberByName("PropertyValue")->GetStringRepresentation(1); }

// Searching backwards from position 0 can match only at the very start, so the rest of the text is
// not scanned.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

std::string DbId(TKernObject* object) { return std::to_string(KernDbValueOf(object->GetId())); }

// The comma text of a list of items, quoting items with blanks, commas or
// quotes.
std::string CommaText(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string& item = items[i];
        if (i > 0) out += ",";
        // An empty item is quoted as well, so that its position survives: the items a, nothing and
        // b c become a,"","b c". TConv500514 relies on this, as it pairs two lists by position.
        if (item.find_first_of(" ,\"") == std::string::npos && !item.empty()) {
            out += item;
            continue;
        }
        out += '"';
        for (char c : item) out += c == '"' ? std::string("\"\"") : std::string(1, c);
        out += '"';
    }
    return out;
}

}  // namespace

void TConv410004::ConvertLate(int64_t) {
    // The link types are switched off and not deleted, so whatever refers to them still finds
    // them.
    SetBool(LinkTypInstance<TPhaseLeistungLinkTyp>(), "Aktiv", false);
    SetBool(LinkTypInstance<TPhaseSpesenLinktyp>(), "Aktiv", false);
}

void TConv420400::ConvertLate(int64_t) {
    for (TKernObject* report : AllOf<TBerichtRb>()) {
        const std::string name = Text(report, "InternalName");
        if (name == "rbRechAuslagenList" || name == "rbRechLeistList") SetBool(report, "TranslateFlag", true);
    }
}

void TConv430001::ConvertLate(int64_t) {
    static const char* const lohn[] = {"PfadLohnNTExportFile", "DefaultLohnArtLeistungen", "DefaultLohnArtSpesen",
                                       "LohnExportUseWertExt", "PfadLohnMandant", "LohnKSTExportLogFile"};
    for (TKernObject* setting : AllOf<TProperty>()) {
        const std::string kind = Text(setting, "OldAuswahlTyp");
        const std::string name = Text(setting, "PropertyName");
        // The prefix Extension_ has ten characters, so the owner keeps the opening brace:
        // Extension_{ABC} gives {ABC}.
        if (kind.substr(0, 11) == "Extension_{") SetText(setting, "Owner", kind.substr(10));
        // This runs after the extension test, so for the listed names the owner Plugin_LohnExport
        // wins. TConv440200 later cuts it down to LohnExport.
        for (const char* n : lohn)
            if (name == n) SetText(setting, "Owner", "Plugin_LohnExport");
        if (name == "ErtragskontoLeistungen" || name == "ErtragskontoSpesen") SetInt(setting, "Gruppe", 4);
    }
    // The column is recognised by its complete old expression, so a column whose expression was
    // changed in the database is left alone.
    if (TKernObject* col = ByAttr<TGridColDef>(
            "expression", "verrechneteLeistungen.wertext->sum + verrechneteSpesen.wertext->sum"))
        SetText(col, "Expression", "sumWertExt + sumSpesenWert - (summeOffeneLeistungen + summeOffeneSpesen)");
    static const char* const letters[][2] = {{"Brief (Word)", "Deutsch\\Brief.dot"},
                                             {"Kurzbrief (Word)", "Deutsch\\Kurzbrief2.dot"},
                                             {"Fax (Word)", "Deutsch\\fax.dot"}};
    for (TKernObject* report : AllOf<TBerichtWord>()) {
        TKernMultiLink* docs = Many(report, "Docs");
        // The first document is read below, so a report without documents has to be skipped here.
        if (docs->Count() == 0) continue;
        const std::string name = Text(report, "BerichtName");
        const std::string path = Text(docs->GetKernObject(0), "DocPfad");
        // Name and path must both match. A report called Brief (Word) that points to another
        // template than Deutsch\Brief.dot stays active.
        for (const auto& letter : letters)
            if (name == letter[0] && path == letter[1]) SetBool(report, "Aktiv", false);
    }
}

// Replaces two on/off switches by a pattern in the path setting itself. With the switch on and the
// base Docs, an object path P1 becomes Docs\P1 and the project setting becomes Docs\%code%.
// Objects are rewritten with the old base, because the setting no longer holds that plain base
// afterwards.
void TConv430015::ConvertLate(int64_t) {
    struct Kind {
        const char *Switch, *PathSetting;
        TClass Class;
        const char* Suffix;
    };
    const Kind kinds[] = {
        {"UseProjCodeAsSubFolder", "ProjektDokPfad", TProjekt::StaticClass(), "\\%code%"},
        {"UseAdrNameAsSubFolder", "AdressDokPfad", TAdresseintrag::StaticClass(),
         "\\%if oclistypeof(Kontakt) then oclastype(Kontakt).firma.name else name endif%"}};
    for (const Kind& kind : kinds) {
        TProperty* on = Setting(kind.Switch);
        // A switch that is missing or off needs no conversion: the path setting and the object
        // paths stay as they are, and the switch is not deleted.
        if (!on || !on->AsBoolean()) continue;
        if (TProperty* pathSetting = Setting(kind.PathSetting)) {
            const std::string base = SettingValue(pathSetting);
            // In SQL a null path does not satisfy <> '' either, so objects without a path of their
            // own are not touched.
            for (TKernObject* object : Fetch(kind.Class, "xDokpfad <> ''")) {
                const std::string path = Text(object, "xDokPfad");
                if (!IsAbsolutePath(path)) SetText(object, "xDokPfad", StripLeadingBackslashes(base) + "\\" + path);
            }
            SetText(pathSetting, "PropertyValue", base + kind.Suffix);
        }
        // The switch goes even when there is no path setting, and only after its value has been
        // used.
        on->Delete();
    }
}

void TConv430027::ConvertLate(int64_t) {
    for (const char* name : {"rbVesrBase", "rbRechLeistListBearb"})
        if (TKernObject* report = ByAttr<TBerichtRb>("internalName", name)) SetBool(report, "Aktiv", false);
}

void TConv430201::ConvertLate(int64_t) {
    TKernObject* advances = LinkTypInstance<TRechnungVorschussLinkTyp>();
    if (TKernObject* role = RoleA(advances)) SetText(role, "Bezeichnung", "geleistete Vorschuesse");
    if (TKernObject* role = RoleB(advances)) SetText(role, "Bezeichnung", "abgezogen auf Rechnung");
    if (TKernObject* role = RoleA(LinkTypInstance<TBearbeiterOffeneLeistungLinkTyp>()))
        SetText(role, "ContainerClassName", "LeistungContainer");
}

// Maps the old combined kind text to a kind code, an expression and a bare owner. Ordner_X with
// owner Plugin_LohnExport gives kind 3, expression X and owner LohnExport; Extension_{A} gives
// kind 6 and expression {A}, while a text starting with Plugin is kept whole as the expression. A
// kind text matching none of the tests leaves AuswahlTyp at its default.
TSettingKind SettingKindOf(const std::string& oldKind, const std::string& owner, bool objectSetting) {
    TSettingKind kind;
    kind.Owner = owner;
    if (StartsWith(oldKind, "Plugin")) {
        kind.AuswahlTyp = 6;
        kind.Expression = oldKind;
    }
    if (StartsWith(oldKind, "Extension_")) {
        kind.AuswahlTyp = 6;
        kind.Expression = oldKind.substr(10);
    }
    if (StartsWith(oldKind, "Ordner_")) {
        kind.AuswahlTyp = 3;
        kind.Expression = oldKind.substr(7);
    }
    if (oldKind == "Path") kind.AuswahlTyp = 5;
    if (oldKind == "File") kind.AuswahlTyp = 4;
    // This comes last on purpose of precedence: an object setting gets kind 1 whatever its old
    // kind text said. An expression may be filled in by then, but ConvertLate writes it only for
    // kinds 3 and 6.
    if (objectSetting) kind.AuswahlTyp = 1;
    if (StartsWith(kind.Owner, "Extension_")) kind.Owner = kind.Owner.substr(10);
    if (StartsWith(kind.Owner, "Plugin_")) kind.Owner = kind.Owner.substr(7);
    return kind;
}

void TConv440200::ConvertLate(int64_t) {
    for (TKernObject* setting : AllOf<TProperty>()) {
        const std::string oldKind = Text(setting, "OldAuswahlTyp");
        const std::string owner = Text(setting, "Owner");
        const TSettingKind kind = SettingKindOf(oldKind, owner, dynamic_cast<TObjectProperty*>(setting) != nullptr);
        // A negative code means that no rule applied, and the setting keeps the value set it has.
        if (kind.AuswahlTyp >= 0) SetCode(setting, "AuswahlTyp", kind.AuswahlTyp);
        if (kind.AuswahlTyp == 6 || kind.AuswahlTyp == 3) SetText(setting, "Expression", kind.Expression);
        if (kind.Owner != owner) SetText(setting, "Owner", kind.Owner);
    }
}

void TConv450204::ConvertLate(int64_t) {
    for (TKernObject* role : AllOf<TLinkRolle>())
        if (text::UpperCase(Text(role, "TargetClassName")) == "BENUTZER")
            SetText(role, "TargetClassName", "Projektbearbeiter");
    if (TProperty* setting = Setting("DispPhasenSummen")) SetText(setting, "PropertyCaption", "Summen anzeigen");
}

// Gives groups and folders fixed EintragID keys, so that they can be found without relying on
// their visible labels. It belongs to the early phase, so the keys are in place before any late
// step runs; TConv520302 looks up OrdnerAdressgruppen this way.
void TPreConv450213::ConvertEarly(int64_t) {
    if (TKernObject* g = TBusinessClassesRoot::GetFirst(TSuperGruppe::StaticClass()))
        SetText(g, "EintragID", "BenutzerGruppeSuper");
    if (TKernObject* g = TBusinessClassesRoot::GetFirst(TNormalGruppe::StaticClass()))
        SetText(g, "EintragID", "BenutzerGruppeNormal");
    static const char* const groups[][2] = {{"Projekt Supervisors", "BenutzerGruppeSupervisors"},
                                            {"Power Users", "BenutzerGruppePowerusers"},
                                            {"Gast Benutzer", "BenutzerGruppeGast"},
                                            {"Projekt Leiter", "BenutzerGruppeProjektleiter"},
                                            {"Ordner/Links Administratoren", "BenutzerGruppeOrdnerAdmin"},
                                            {"Ordner/Links Benutzer", "BenutzerGruppeOrdnerNormal"},
                                            {"Adressen Administratoren", "BenutzerGruppeAdressAdmin"},
                                            {"Benchmarking Benutzer", "BenutzerGruppeBenchmarking"}};
    // The groups are found by their current label, so one that has been renamed or removed gets no
    // key and is passed over.
    for (const auto& group : groups)
        if (TKernObject* g = ByAttr<TBenutzerGruppe>("bezeichnung", group[0])) SetText(g, "EintragID", group[1]);
    if (TKernObject* f = ByAttr<TOrdner>("bemerkung", "AuswertOrdner by DefaultData"))
        SetText(f, "EintragID", "OrdnerAuswertungen");
    if (TKernObject* f = ByAttr<TOrdner>("EintragId", "OrdAdressgruppen")) SetText(f, "EintragID", "OrdnerAdressgruppen");
}

void TConv450507::ConvertLate(int64_t) {
    for (const char* name : {"AdressDokPfad", "ProjektDokPfad"})
        if (TProperty* setting = Setting(name)) {
            const std::string value = SettingValue(setting);
            // One leading backslash is cut. TConv430015 can produce such a value: an empty base
            // plus its suffix gives \%code%, which becomes %code% here.
            if (StartsWith(value, "\\")) SetText(setting, "PropertyValue", value.substr(1));
        }
}

void TConv500306::ConvertLate(int64_t) {
    // An existing setting of this name keeps its value; the default of true is only for databases
    // that do not have it yet.
    if (Setting("UseWordFiledokNotizen")) return;
    auto* setting = TKernObject::CreateOfClass<TBooleanProperty>(TKernSystem::DefaultSystem());
    SetText(setting, "PropertyName", "UseWordFiledokNotizen");
    SetText(setting, "PropertyCaption", "Verknüpfungen zu Wordberichten mittels Dokument und Notizen");
    SetInt(setting, "Gruppe", 0);
    SetCode(setting, "Scope", 0);
    SetBool(setting, "PropertyValue", true);
}

// WhereAttributes and WhereFormats are parallel lists: the format at position i belongs to the
// attribute at position i. Only the formats of the two Name/Alias entries are replaced.
void TConv500514::ConvertLate(int64_t) {
    for (TKernObject* folder : AllOf<TSqlOrdner>()) {
        const std::vector<std::string> attributes = KernCommaTextItems(Text(folder, "WhereAttributes"), true);
        std::vector<std::string> formats = KernCommaTextItems(Text(folder, "WhereFormats"), true);
        bool changed = false;
        for (size_t i = 0; i < attributes.size(); ++i) {
            const char* format = attributes[i] == "Name/Alias"         ? "(name like '\\1%') or (alias like '\\1%') order by name"
                                 : attributes[i] == "Name/Alias(Teil)" ? "(name like '%\\1%') or (alias like '%\\1%') order by name"
                                                                       : nullptr;
            if (!format) continue;
            // The format list may be shorter than the attribute list. With the attributes Code and
            // Name/Alias and no formats, it grows to two items, the first empty, so the new format
            // lands at position 1.
            if (formats.size() <= i) formats.resize(i + 1);
            formats[i] = format;
            changed = true;
        }
        if (changed) SetText(folder, "WhereFormats", CommaText(formats));
    }
}

// Moves old grid columns, which hang directly on a folder or link role, under grid definitions,
// one for each class named in dpKlasse. The new definition takes its owner from the first column
// of its class.
void TConv500600::ConvertLate(int64_t) {
    std::vector<TKernObject*> owners = AllOf<TAbstractOrdner>();
    for (TKernObject* role : AllOf<TLinkRolle>()) owners.push_back(role);
    for (TKernObject* owner : owners) {
        // An owner that has grid definitions is treated as converted; going on would create a
        // second set and pull the columns over to it.
        if (Many(owner, "dpGridCols")->Count() == 0 || Many(owner, "gridDefs")->Count() > 0) continue;
        TKernIndirectElement result;
        // The sort is what makes one definition per class work, because the loop below starts a
        // new one whenever the class changes. Person, Person, Projekt gives two definitions;
        // unsorted as Person, Projekt, Person it would give three.
        owner->EvaluateExpression("dpgridcols->orderby(dpklasse)", &result);
        auto* cols = dynamic_cast<TKernObjectList*>(result.GetValue());
        if (!cols) continue;
        // The columns are copied before the loop starts changing their links.
        std::vector<TKernObject*> ordered;
        for (int i = 0; i < cols->Count(); ++i) ordered.push_back(cols->GetKernObject(i));
        TKernObject* current = nullptr;
        for (TKernObject* col : ordered) {
            const std::string klasse = Text(col, "dpKlasse");
            if (!current || Text(current, "Klasse") != klasse) {
                current = TKernObject::CreateOfClass<TGridDef>(TKernSystem::DefaultSystem());
                if (TKernObject* folder = Link(col, "dpOrdner"))
                    SetLink(current, "ordner", folder);
                else
                    SetLink(current, "linkrolle", Link(col, "dpLinkRolle"));
                SetText(current, "Klasse", klasse);
                // Both attributes are cleared explicitly, so the new definition holds null there
                // whatever its creation put in.
                static_cast<TKernAttribute*>(current->MemberByName("Editing"))->SetToNull();
                static_cast<TKernAttribute*>(current->MemberByName("Ghostrow"))->SetToNull();
                SetInt(current, "Zeilenhoehe", 17);
            }
            SetLink(col, "griddef", current);
        }
    }
}

void TConv501001::ConvertLate(int64_t) {
    DeleteSetting("SollZeitBerechnen");
    if (TProperty* setting = Setting("PendenzenVorschauTage"))
        SetText(setting, "PropertyCaption", "Anzahl Tage Vorschau in pendenten Aktivitäten");
}

namespace {

// The VAT amount of an amount at a rate in percent, rounded to 0.05.
Currency VatOf(TKernObject* total, Currency amount) {
    const Currency rate = static_cast<TBACurrency*>(total->MemberByName("MWSTSatz"))->GetAsCurrency();
    // The divisor combines 100 for the percent with 10,000 for the four decimals held in Scaled.
    // An amount of 123.00 has Scaled 1,230,000; at a rate of 7.6 that gives 9.348, rounded to
    // 9.35.
    return RoundCurrency05(curr::MulDiv(rate, amount.Scaled, 1000000));
}

Currency Amount(TKernObject* object, const std::string& member) {
    // The cast is unchecked, so Amount and SetAmount may be used only with currency members.
    return static_cast<TBACurrency*>(object->MemberByName(member))->GetAsCurrency();
}

void SetAmount(TKernObject* object, const std::string& member, Currency value) {
    static_cast<TBACurrency*>(object->MemberByName(member))->SetAsCurrency(value);
}

}  // namespace

// Gives charged flat-rate invoices the services total they lack. The condition selects only
// invoices without one in rechnungstotal, so an existing total is not doubled. A flat amount of
// 1000.00 at 7.6 percent gives a total of 1000.00 with VAT of 76.00, written to the plain and the
// Rabatt members alike.
void TConv510048::ConvertLate(int64_t) {
    for (TKernObject* invoice :
         Fetch(TRechnung::StaticClass(), "pauschal=1 and verrechnet=1 and kern_id not in (select rechnungleistungen from rechnungstotal)")) {
        TKernObject* project = Link(invoice, "Projekt");
        const Currency flat = Amount(invoice, "PauschalBetrag");
        // The account and the cost centre come from the project, so an invoice without one cannot
        // be completed; a zero flat amount needs no total.
        if (!project || flat == Currency{}) continue;
        auto* total = TKernObject::CreateOfClass<TRechnungsTotal>(TKernSystem::DefaultSystem());
        Many(invoice, "xTotaleLeistungen")->AddKernObject(total);
        // The rate has to be on the total before VatOf is called below, because VatOf reads it
        // from there and not from the invoice.
        SetAmount(total, "MWSTSatz", Amount(invoice, "verrLeistMWSTSatz"));
        SetText(total, "MWSTCode", Text(invoice, "verrLeistMWSTCode"));
        SetText(total, "ErtragsKonto", Text(project, "ErtragskontoLeistungen"));
        SetText(total, "Kostenstelle", Text(project, "KostenstelleLeistungen"));
        SetAmount(total, "WertExt", flat);
        SetAmount(total, "WertExtRabatt", flat);
        const Currency vat = VatOf(total, flat);
        SetAmount(total, "xMWSTBetrag", vat);
        SetAmount(total, "MWSTBetragRabatt", vat);
    }
}

void TConv510202::ConvertLate(int64_t) {
    if (TProperty* setting = Setting("PendenzenVorschauTage")) SetInt(setting, "Gruppe", 9);
}

void TConv510400::ConvertEarly(int64_t) {
    if (TKernObject* f = ByAttr<TSqlOrdner>("Bezeichnung", "Kreditoren in Bearbeitung"))
        SetText(f, "EintragID", "OrdnerKreditorenBearb");
    if (TKernObject* f = ByAttr<TSqlOrdner>("Bezeichnung", "Kreditoren")) SetText(f, "EintragID", "OrdnerKreditoren");
    auto key = [](TKernObject* type, const char* id, const char* entries, const char* target) {
        // The search for the outlay link type below may find nothing, and then there is nothing to
        // key.
        if (!type) return;
        SetText(type, "EintragID", id);
        if (TKernObject* a = RoleA(type)) {
            SetText(a, "EintraegeExp", entries);
            SetText(a, "TargetClassName", target);
            SetBool(a, "CanCreateTarget", true);
        }
        if (TKernObject* b = RoleB(type)) SetText(b, "EintraegeExp", "phasen");
    };
    TKernObject* outlays = nullptr;
    // The outlay link type is one of the general wrapper types and cannot be fetched by its class
    // as the other two are, so it is recognised by the expressions of its two roles. The search
    // must run before key, which overwrites the expression of role A.
    for (TKernObject* type : AllOf<TWrapperLinkTyp>()) {
        TKernObject* a = RoleA(type);
        TKernObject* b = RoleB(type);
        if (a && b && Text(a, "EintraegeExp") == "auslagetypen" && Text(b, "EintraegeExp") == "phasen") {
            outlays = type;
            break;
        }
    }
    key(outlays, "LinktypPhaseAuslagetyplink", "auslagetypphaselink", "AuslageTypPhaseLink");
    key(LinkTypInstance<TSpesenTypPhaseLinkTyp>(), "LinktypPhaseSpesentypLink", "spesentypphaselink", "SpesenTypPhaseLink");
    key(LinkTypInstance<TTaetigkeitPhaseLinkTyp>(), "LinktypPhaseTaetigkeitLink", "taetigkeitphaselink",
        "TaetigkeitPhaseLink");
    if (TKernObject* report = ByAttr<TBerichtRb>("internalName", "rbBearbArbeitszeit")) {
        SetText(report, "InternalName", "rbBearbUeberzeit");
        SetText(report, "BerichtName", "Überzeitauswertung");
    }
}

void TConv510400::ConvertLate(int64_t) {
    if (TKernObject* role = RoleA(LinkTypInstance<TProjektBearbeiterLinkTyp>())) SetBool(role, "showContainer", false);
    DeleteSetting("VorschussAbzugRunden");
}

void TConv520000::ConvertLate(int64_t) {
    static const char* const keys[] = {"LnkProjektAktivitaeten",         "LnkProjektphaseAktivitaeten",
                                       "LnkAdresseintragAktivitaeten",   "LnkRechnungAktivitaeten",
                                       "LnkBearbeiterAktivitaeten",      "LnkBearbeiterAktivitaetenPendent",
                                       "LnkAktivitaetZugeordneteEintraege"};
    bool first = true;
    for (const char* key : keys) {
        TKernObject* type = ByAttr<TWrapperLinkTyp>("eintragId", key);
        if (!type) continue;
        SetBool(type, "Aktiv", true);
        // Only the first link type that exists gets AlwaysCreateContainer. If
        // LnkProjektAktivitaeten is missing, the flag goes to LnkProjektphaseAktivitaeten instead.
        if (first)
            if (TKernObject* role = RoleA(type)) SetBool(role, "AlwaysCreateContainer", true);
        first = false;
    }
    DeleteSetting("UseDebitoren");
    DeleteSetting("ExtensionPfad");
}

// Brings the expense totals of charged invoices in line with their flat expense amount. It first
// finds or creates the total that matches the invoice's VAT rate, code, account and cost centre.
// Where itemised expenses are used, the flat amount is added on top; otherwise it replaces what
// the totals hold.
void TConv520014::ConvertLate(int64_t dbVersion) {
    for (TKernObject* invoice : Fetch(TRechnung::StaticClass(), "verrechnet<>0 AND (pauschalspesen<>0 OR usespesen=0)")) {
        const Currency amount = Amount(invoice, "PauschalSpesenBetragEff");
        TKernMultiLink* totals = Many(invoice, "xTotaleSpesen");
        // Stays null when the flat amount is zero; the branches below rely on that.
        TKernObject* total = nullptr;
        if (amount != Currency{}) {
            TKernObject* project = Link(invoice, "Projekt");
            const Currency rate = Amount(invoice, "SpesenMWSTSatz");
            const std::string code = Text(invoice, "SpesenMWSTCode");
            const std::string account = Text(invoice, "ErtragskontoSpesen");
            const std::string costCentre = project ? Text(project, "KostenstelleSpesen") : std::string();
            for (int i = 0; i < totals->Count() && !total; ++i) {
                TKernObject* t = totals->GetKernObject(i);
                if (Amount(t, "MWSTSatz") == rate && Text(t, "MWSTCode") == code && Text(t, "ErtragsKonto") == account &&
                    Text(t, "Kostenstelle") == costCentre)
                    total = t;
            }
            if (!total) {
                total = TKernObject::CreateOfClass<TRechnungsTotal>(TKernSystem::DefaultSystem());
                totals->AddKernObject(total);
                SetAmount(total, "MWSTSatz", rate);
                SetText(total, "MWSTCode", code);
                SetText(total, "ErtragsKonto", account);
                SetText(total, "Kostenstelle", costCentre);
                // The addition below reads WertExt and xMWSTBetrag back, so a new total must start
                // from zero.
                for (const char* m : {"WertExt", "xMWSTBetrag", "WertExtRabatt", "MWSTBetragRabatt"})
                    SetAmount(total, m, Currency{});
            }
        }
        if (Bool(invoice, "UseSpesen")) {
            // Adding is not repeatable, so it is limited to databases older than 5200007. With
            // 200.00 and VAT 15.20 on the total, a flat amount of 50.00 at 7.6 percent gives
            // 250.00 and 19.00.
            if (dbVersion < 5200007 && total) {
                SetAmount(total, "WertExt", curr::Add(Amount(total, "WertExt"), amount));
                SetAmount(total, "xMWSTBetrag", curr::Add(Amount(total, "xMWSTBetrag"), VatOf(total, amount)));
            }
            continue;
        }
        // Without itemised expenses the matching total carries the whole flat amount and the
        // others drop to zero. When the flat amount is zero, total is null and all of them are set
        // to zero.
        for (int i = 0; i < totals->Count(); ++i) {
            TKernObject* t = totals->GetKernObject(i);
            SetAmount(t, "WertExt", t == total ? amount : Currency{});
            SetAmount(t, "xMWSTBetrag", t == total ? VatOf(t, amount) : Currency{});
        }
    }
}

namespace {

// The product project type, created and saved at once when absent.
TKernObject* ProductProjectType() {
    // Looking the type up first lets several callers share it: the first call creates it, later
    // ones find it by its key.
    if (TKernObject* type = ByAttr<TProjektTyp>("eintragid", "ProjekttypProdukt")) return type;
    auto* type = TKernObject::CreateOfClass<TProjektTyp>(TKernSystem::DefaultSystem());
    SetText(type, "EintragID", "ProjekttypProdukt");
    SetText(type, "Bezeichnung", "Produktprojekt");
    SetBool(type, "Produktiv", true);
    SetInt(type, "Idx", 2);
    // Saved here because TConv520200 puts the type's database id into an SQL statement straight
    // away.
    Save();
    return type;
}

void Log(const std::string& line) { LogDebug(kLog, line); }

}  // namespace

void TConv520200::ConvertEarly(int64_t) {
    Log("PreConv520200");
    if (TProperty* setting = Setting("MWSTTypLeistungenNormal")) {
        // The setting is renamed in place and so keeps its value. The late part does not list it
        // among the settings it deletes.
        SetText(setting, "PropertyName", "MWSTTypDefault");
        SetText(setting, "PropertyCaption", "Standard MWST-Typ");
    }
    Save();
}

void TConv520200::ConvertLate(int64_t) {
    Log("Conv520200");
    // Either type may be absent. Projects of that kind then keep their TYP, and no links are made
    // for it below.
    TKernObject* productive = ByAttr<TProjektTyp>("eintragid", "ProjekttypProduktiv");
    TKernObject* internal = ByAttr<TProjektTyp>("eintragid", "ProjekttypUnproduktiv");
    Log("before GetQuery");
    if (productive) {
        Log("before update typAuftrag");
        ExecuteSql("UPDATE PROJEKT SET TYP=" + DbId(productive) + " WHERE DPPROJEKTTYP=0");
        Log("typAuftrag updated");
    }
    if (internal) {
        Log("before update typIntern");
        ExecuteSql("UPDATE PROJEKT SET TYP=" + DbId(internal) + " WHERE DPPROJEKTTYP=1");
        Log("typIntern updated");
    }
    Log("before check Typ Produkt");
    // Counting first means that projects alone cause the product type to be created only if at
    // least one of them needs it.
    const Variant products = ExecuteSqlScalar("SELECT COUNT(*) FROM PROJEKT WHERE DPPROJEKTTYP=2");
    if (!products.IsEmptyOrNull() && products.AsInt64() > 0) {
        Log("before update typProdukt");
        ExecuteSql("UPDATE PROJEKT SET TYP=" + DbId(ProductProjectType()) + " WHERE DPPROJEKTTYP=2");
        Log("typProdukt updated");
    }
    Log("before Taetigkeiten Zuordnung");
    for (TKernObject* entryType : AllOf<TProjektEintragsTyp>()) {
        const std::vector<std::string> items = KernCommaTextItems(Text(entryType, "dpProjekttypen"));
        // The mapping below knows just the kinds 0, 1 and 2, so a list of three is taken as all of
        // them and gets no links. The list 0,2 gets two links, one to the productive and one to
        // the product type; an empty list gets none.
        if (items.size() == 3) continue;
        for (const std::string& item : items) {
            TKernObject* projectType = item == "0"   ? productive
                                       : item == "1" ? internal
                                       : item == "2" ? ProductProjectType()
                                                     : nullptr;
            if (!projectType) continue;
            TKernObject* link = nullptr;
            // The member that points back to the entry type has a different name in each link
            // class, so it is chosen together with the class.
            const char* member = nullptr;
            if (dynamic_cast<TTaetigkeit*>(entryType)) {
                link = TKernObject::CreateOfClass<TProjekttypTaetigkeitLink>(TKernSystem::DefaultSystem());
                member = "taetigkeit";
            } else if (dynamic_cast<TSpesentyp*>(entryType)) {
                link = TKernObject::CreateOfClass<TProjekttypSpesentypLink>(TKernSystem::DefaultSystem());
                member = "spesentyp";
            } else if (dynamic_cast<TAuslageTyp*>(entryType)) {
                link = TKernObject::CreateOfClass<TProjekttypAuslagetypLink>(TKernSystem::DefaultSystem());
                member = "auslagetyp";
            }
            if (!link) continue;
            SetLink(link, "projekttyp", projectType);
            SetLink(link, member, entryType);
        }
    }
    Log("before MWSTTyp Zuordnung");
    // These settings are read before the loop below deletes them. Only projects whose XMWSTTYP is
    // -1 are updated, so any other value stays.
    if (TKernObject* exportType = GetObjectProperty("MWSTTypLeistungenExport")) {
        ExecuteSql("UPDATE PROJEKT SET XMWSTTYP=" + DbId(exportType) + " WHERE (XMWSTTYP=-1) AND (DPMWST=1)");
        Log("mwstExport updated");
    }
    if (TKernObject* none = GetObjectProperty("MWSTTypLeistungenKeine")) {
        ExecuteSql("UPDATE PROJEKT SET XMWSTTYP=" + DbId(none) + " WHERE (XMWSTTYP=-1) AND (DPMWST=2)");
        Log("mwstKeine updated");
    }
    Log("before Properties delete");
    for (const char* name : {"MWSTTypLeistungenExport", "MWSTTypLeistungenKeine", "MWSTTypSpesenNormal",
                             "MWSTTypSpesenExport", "MWSTTypSpesenKeine", "MWSTTypAuslagenNormal",
                             "MWSTTypAuslagenExport", "MWSTTypAuslagenKeine"})
        DeleteSetting(name);
    Save();
}

void TConv520302::ConvertLate(int64_t) {
    Log("Conv520302");
    if (TKernObject* folder = ByAttr<TOrdner>("eintragId", "OrdnerAdressgruppen")) SetBool(folder, "Stichwort", true);
}

void TConv520603::ConvertLate(int64_t) {
    Log("Conv520603");
    // The cast gives null both for a setting that does not exist and for one that is not an object
    // setting, so both are skipped.
    for (const char* name : {"Firma", "BESR-Bank"})
        if (auto* setting = dynamic_cast<TObjectProperty*>(Setting(name))) SetCode(setting, "AuswahlTyp", 2);
}

void TConv520901::ConvertLate(int64_t) {
    Log("Conv520901");
    TProperty* setting = Setting("ZahlBedingung");
    if (!setting) return;
    const std::string value = SettingValue(setting);
    // The old text serves as code and label of a new condition: 30 Tage gives a condition with 30
    // Tage in both. An empty text creates nothing, but the setting is still deleted.
    if (!value.empty()) {
        auto* condition = TKernObject::CreateOfClass<TDebiKondition>(TKernSystem::DefaultSystem());
        SetText(condition, "code", value);
        SetText(condition, "bezeichnung", value);
        // The new condition becomes the default only where the setting DebiKondition exists.
        if (Setting("DebiKondition")) SetObjectProperty("DebiKondition", condition);
    }
    setting->Delete();
}

void TConv521209::ConvertLate(int64_t) {
    Log("Conv521209");
    static const std::map<std::string, int32_t> order = {
        {"Tariftabelle", 40},    {"Tätigkeiten", 50},      {"Spesentypen", 60},     {"Auslagentypen", 70},
        {"Zahlungstypen", 80},   {"Aktivitätstypen", 85},  {"Währungen", 90},       {"Sprachen", 100},
        {"Linktypen", 110},      {"Report Vorlagen", 120}, {"Benutzergruppen", 130}, {"Scripts", 140},
        {"Constraints", 150},    {"Zusatzfelder", 160}};
    if (TKernObject* settings = SingletonOrdnerOf<TOrdnerEinstellungen>()) {
        TKernMultiLink* subfolders = Many(settings, "xSubordner");
        for (int i = 0; i < subfolders->Count(); ++i) {
            TKernObject* folder = subfolders->GetKernObject(i);
            // Folders are matched by their exact label; one with a label outside the table keeps
            // its Idx.
            const auto it = order.find(Text(folder, "Bezeichnung"));
            if (it != order.end()) SetInt(folder, "Idx", it->second);
        }
    }
    if (TKernObject* type = ByAttr<TWrapperLinkTyp>("EintragId", "LnkAktivitaetZugeordneteEintraege")) {
        SetBool(type, "createLink", true);
        if (TKernObject* role = RoleA(type)) {
            // oclIsKindOf also holds for subclasses, so the reject drops persons, companies and
            // other kinds of address entry alike.
            SetText(role, "EintraegeExp", "eintraege->reject(oclIsKindOf(Adresseintrag))");
            SetText(role, "linkMember", "eintraege");
        }
    }
    DeleteSetting("BenutzteFibu");
    DeleteSetting("CreatePersOrdner");
}

void TConv530210::ConvertLate(int64_t) {
    Log("Conv530210 started");
    // The root rows are deleted first, because the subselect finds them through the zusatzfeld
    // rows that the next statement removes.
    ExecuteSql("delete from businessclassesroot where kern_id in (select kern_id from zusatzfeld where usereintrag=-1)");
    ExecuteSql("delete from zusatzfeld where usereintrag=-1");
    Log("Conv530210 zusatzfeld entries without usereintrag deleted");
    // Each pass removes the highest id of every duplicate group, until no group has more than one
    // row. For the ids 5, 8 and 9 the first pass deletes 9, the second 8, and the third finds
    // nothing, so 5 remains. count skips nulls, so rows without a metazusatzfeld never form a
    // group to be deleted.
    for (;;) {
        std::vector<std::string> ids;
        {
            // The inner block ends the query before the rows it selected are deleted.
            TSystemQuery query;
            query->GetSQL() = {"select max(kern_id) from zusatzfeld group by usereintrag, metazusatzfeld "
                               "having count(metazusatzfeld) > 1"};
            query->Open();
            for (; !query->Eof(); query->Next()) ids.push_back(std::to_string(query->GetFields().Fields(0).AsInteger()));
            query->Close();
        }
        if (ids.empty()) break;
        DeleteByIds("zusatzfeld", ids);
        DeleteByIds("businessclassesroot", ids);
    }
    Log("Conv530210 double zusatzfeld entries deleted");
    const bool msSql = SqlHelper().GetDialect() == TSqlDialect::sdMsSql;
    for (const char* kind : {"telefon", "fax", "email", "homepage", "mobile"}) {
        const std::string k = kind;
        // An entry without a default of this kind takes it from the owner of its default address,
        // reached through the address layout. SQL Server accepts no alias after the table name in
        // UPDATE, so its variant refers to the outer row by the table name, the other by the alias
        // k.
        if (msSql)
            ExecuteSql("update adresseintrag set default" + k + "=(select a.default" + k +
                       " from adresseintrag a where a.kern_id = (select ad.owner from adresse ad where "
                       "ad.kern_id=(select l.adresse from adresslayout l where l.kern_id=adresseintrag.defaultadresse))) "
                       "where kern_type=85 and default" + k + "=-1");
        else
            ExecuteSql("update adresseintrag k set k.default" + k + "=(select a.default" + k +
                       " from adresseintrag a where a.kern_id = (select ad.owner from adresse ad where "
                       "ad.kern_id=(select l.adresse from adresslayout l where l.kern_id=k.defaultadresse))) "
                       "where k.kern_type=85 and k.default" + k + "=-1");
    }
    Log("Conv530210 default Kommmittel updated");
    // This has to follow the loop above, since it copies the text of the defaults just filled in.
    // Rows still at -1 are left out; their subselect would find no row and set the standard column
    // to null.
    for (const char* kind : {"telefon", "fax", "email", "homepage", "mobile"}) {
        const std::string k = kind;
        ExecuteSql("update adresseintrag set standard" + k + "=(select zieladresse from kommMittel k where "
                   "k.kern_id=adresseintrag.default" + k + ") where default" + k + " <> -1");
    }
    Log("Conv530210 standard members updated");
}

void TConv530403::ConvertLate(int64_t) {
    // Label and expression must both be the old ones, so a folder with a changed expression keeps
    // it.
    for (TKernObject* folder : Fetch(TExpressionOrdner::StaticClass(),
                                     "(bezeichnung='Projekte aktiv') and (expression='projekt->select(aktiv)')"))
        SetText(folder, "Expression", "qorSession->first.projekteaktiv");
    for (TKernObject* pattern : AllOf<TAdressmuster>()) {
        const std::string forClass = Text(pattern, "DefaultForClassName");
        if (forClass != "Person" && forClass != "Kontakt" && forClass != "EinfacheAdresse") continue;
        SetText(pattern, "Anrede", Translate("%if ismale then 'Herr' else 'Frau' endif%"));
        // The parts between percent signs are expressions. A man with the title Dr. gets Sehr
        // geehrter Herr Dr. and his name; a woman without a title gets Sehr geehrte Frau and her
        // name, as the title part is then empty.
        SetText(pattern, "Briefanrede",
                Translate("Sehr geehrte%if ismale then 'r Herr' else ' Frau' endif% %if titel<>'' then titel+' ' else '' "
                          "endif%%name%"));
    }
    DeleteSetting("UsePlugins");
}

void TConv540110::ConvertLate(int64_t) {
    for (int n = 0; n < 20; ++n) {
        TProperty* setting = Setting("ZusatzKlasse" + std::to_string(n) + "Name");
        if (!setting) continue;
        const std::string value = SettingValue(setting);
        // An empty name creates no class settings, yet the old setting is deleted below in either
        // case.
        if (!value.empty()) {
            auto* classSettings = TKernObject::CreateOfClass<TClassSettings>(TKernSystem::DefaultSystem());
            SetText(classSettings, "Klasse", "ZusatzKlasse" + std::to_string(n));
            // The member holds an expression, so the plain name has to be turned into a text
            // literal; otherwise it would be evaluated as OCL.
            SetText(classSettings, "classnameExpression", OclTextLiteral(value));
        }
        setting->Delete();
    }
    for (TClass cls : {TPerson::StaticClass(), TFirma::StaticClass(), TEinfacheAdresse::StaticClass()})
        TAdresseintrag::SqlUpdateAliasOf(cls, false);
}

void RegisterVersionSteps(TUpgradeManager& manager) {
    manager.RegisterVersionHandler<TConv410004>(4100004);
    manager.RegisterVersionHandler<TConv420400>(4204000);
    manager.RegisterVersionHandler<TConv430001>(4300001);
    manager.RegisterVersionHandler<TConv430015>(4300015);
    manager.RegisterVersionHandler<TConv430027>(4300027);
    manager.RegisterVersionHandler<TConv430201>(4302001);
    manager.RegisterVersionHandler<TConv440200>(4402000);
    manager.RegisterVersionHandler<TConv450204>(4502004);
    manager.RegisterVersionHandler<TPreConv450213>(4502013);
    manager.RegisterVersionHandler<TConv450507>(4505007);
    manager.RegisterVersionHandler<TConv500306>(5003006);
    manager.RegisterVersionHandler<TConv500514>(5005014);
    manager.RegisterVersionHandler<TConv500600>(5006000);
    manager.RegisterVersionHandler<TConv501001>(5010001);
    manager.RegisterVersionHandler<TConv510048>(5100048);
    manager.RegisterVersionHandler<TConv510202>(5102002);
    manager.RegisterVersionHandler<TConv510400>(5104000);
    manager.RegisterVersionHandler<TConv520000>(5200000);
    manager.RegisterVersionHandler<TConv520014>(5200014);
    manager.RegisterVersionHandler<TConv520200>(5202000);
    manager.RegisterVersionHandler<TConv520302>(5203002);
    manager.RegisterVersionHandler<TConv520603>(5206003);
    manager.RegisterVersionHandler<TConv520901>(5209001);
    manager.RegisterVersionHandler<TConv521209>(5212009);
    manager.RegisterVersionHandler<TConv530210>(5302010);
    manager.RegisterVersionHandler<TConv530403>(5304003);
    manager.RegisterVersionHandler<TConv540110>(5401010);
}

}  // namespace kalmor
