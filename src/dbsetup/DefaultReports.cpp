// The report definitions a database offers: the Word and Excel templates
// with their documents in four languages, and the built-in reports. A
// definition is found by its classes and German template, by its EintragID
// or by its internal name; a missing one is created, an existing one kept.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/SystemDatabase.h"
#include "dbsetup/DefaultData.h"
#include "dbsetup/DefaultDataSupport.h"
#include "dbsetup/UpgradeStepSupport.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"

namespace kalmor {

using namespace upgrade;

namespace {

// Stored as a save name exactly as it stands; nothing in the code below replaces the parts between
// percent signs.
constexpr const char* kS = "%date.formatdatetime('yymmdd')% %Qorsession.allInstances->first.login.kuerzel% %betreff%";
// The order must match Docs and SaveNames in WordRow, because CreateWordReport uses one index for
// all three arrays.
constexpr const char* kLanguages[] = {"DE", "EN", "FR", "IT"};

// Flags: letter and digit pairs ("A1 D0 L1"): A Aktiv, D ShowDialog,
// L ListReport, S SingleReport, R DefaultLinkToRoot, O DefaultLinkToOptArg,
// N DefaultMakeNotiz, M DefaultMakeDokument, T TranslateFlag.
void ApplyFlags(TKernObject* report, std::string_view flags) {
    // Each pair takes three characters with its space, so "A1 D0" is read at 0 ('A', '1') and at 3
    // ('D', '0'), and the loop ends at 6. The last pair needs no space after it. A second space
    // between pairs would shift the reading of all that follow. A letter left out of the string
    // leaves its member as the new object had it.
    for (size_t i = 0; i + 1 < flags.size(); i += 3) {
        const char* member = nullptr;
        switch (flags[i]) {
        case 'A': member = "Aktiv"; break;
        case 'D': member = "ShowDialog"; break;
        case 'L': member = "ListReport"; break;
        case 'S': member = "SingleReport"; break;
        case 'R': member = "DefaultLinkToRoot"; break;
        case 'O': member = "DefaultLinkToOptArg"; break;
        case 'N': member = "DefaultMakeNotiz"; break;
        case 'M': member = "DefaultMakeDokument"; break;
        case 'T': member = "TranslateFlag"; break;
        // An unknown letter leaves member null, and its pair is passed over without any message.
        default: break;
        }
        // Only '1' sets the member; any other character in the digit's place clears it.
        if (member) SetBool(report, member, flags[i + 1] == '1');
    }
}

// A row is recognised in one of two ways: by Classes together with KeyPaths, or by Id when Classes
// is null. The remaining fields are used only when the definition has to be created, so changing
// them in the table does not touch definitions that a database already holds.
struct WordRow {
    const char* Classes;                 // the key's class list; nullptr: keyed by Id
    // One match among these is enough. The document created for the row comes from Docs[0], so
    // Docs[0] has to equal one of these after PathKey; otherwise the new definition would not be
    // recognised at the next check. "Deutsch\\memo" and "Deutsch\\Memo" both give "DEUTSCH\MEMO"
    // and so agree.
    std::vector<const char*> KeyPaths;   // German template paths that count as this definition
    const char* Id;                      // EintragID
    const char* Name;
    const char* Klassen;                 // the text the class list is set from
    const char* Flags;
    int32_t Group;                       // -1: not set
    const char* Betreff;                 // nullptr: not set
    const char* SavePfad;
    std::array<const char*, 4> Docs;     // DE, EN, FR, IT; nullptr: none
    // Read only at the positions where Docs has a path. The envelope row passes four names, but
    // only the first is used because it has just a German document.
    std::array<const char*, 4> SaveNames;
};

using Four = std::array<const char*, 4>;
constexpr Four kSSS = {kS, kS, kS, kS};
constexpr Four kNone = {"", "", "", ""};
constexpr Four kNumber = {"%nummer%", "%nummer%", "%nummer%", "%nummer%"};
constexpr Four kLetter = {"Deutsch\\Brief", "English\\Letter", "Français\\Lettre", "Italiano\\Lettera"};
constexpr Four kShortLetter = {"Deutsch\\Kurzbrief", "English\\Shortletter", "Français\\Lettre bref", "Italiano\\Lettera breve"};
// The three null paths make CreateWordReport skip those languages, so such a definition gets a
// German document only.
constexpr Four kGermanOnly(const char* path) { return {path, nullptr, nullptr, nullptr}; }

// The same German template may serve several rows: "Deutsch\\Brief" appears for Projekt and for
// Adresseintrag, which is why the classes are part of the key. Missing definitions are created in
// the order of the table.
const WordRow kWordReports[] = {
    {"Adresseintrag", {"Deutsch\\Liste der Adressen"}, nullptr, "Liste der Adressen (Word)", "Adresseintrag",
     "A1 D0 L1 S0 R0 O0 N0 M0", -1, nullptr, "",
     {"Deutsch\\Liste der Adressen", "English\\List of addresses", "Français\\Liste des adresses",
      "Italiano\\Lista degli indirizzi"},
     {"Adressliste", "Addresses", "Adresses", "Indirizzi"}},
    {"Projekt", {"Deutsch\\Brief"}, nullptr, "Brief (Word)", "Projekt", "A1 D1 S1 R1 O1 N0 M1", 1, nullptr, "%dokpfad%",
     kLetter, kSSS},
    {"Adresseintrag", {"Deutsch\\Brief"}, nullptr, "Brief (Word)", "Adresseintrag", "A1 D0 S1 N0 M0", 1, "Titel", "",
     kLetter, kNone},
    {"Rechnung", {"Deutsch\\Mahnung"}, nullptr, "Mahnung (Word)", "Rechnung", "A0 D0 S1 N0 M0", 1, "Titel", "",
     {"Deutsch\\Mahnung", "English\\Reminder", "Français\\Rappel", "Italiano\\Lettra monitoria"}, kNone},
    {"Projekt", {"Deutsch\\Kurzbrief", "Deutsch\\kurzbrief2"}, nullptr, "Kurzbrief (Word)", "Projekt",
     "A1 D1 S1 R1 O1 N0 M1", 1, nullptr, "%dokpfad%", kShortLetter, kSSS},
    {"Adresseintrag", {"C5 Couvert Adresse"}, nullptr, "C5 Briefumschlag (Word)", "Adresseintrag",
     "A1 D0 L1 S1 R1 O0 N0 M0", 0, nullptr, "", kGermanOnly("C5 Couvert Adresse"), kSSS},
    {"Adresseintrag", {"Deutsch\\Kurzbrief", "Deutsch\\Kurzbrief2"}, nullptr, "Kurzbrief (Word)", "Adresseintrag",
     "A1 D0 S1 N0 M0", 1, "Titel", "", kShortLetter, kNone},
    {"Projekt", {"Deutsch\\Fax"}, nullptr, "Fax (Word)", "Projekt", "A1 D1 S1 R1 O1 N0 M1", 1, "Titel", "%dokpfad%",
     {"Deutsch\\Fax", "English\\Fax", "Français\\Fax", "Italiano\\Fax"}, kSSS},
    {"Adresseintrag", {"Deutsch\\Fax"}, nullptr, "Fax (Word)", "Adresseintrag", "A1 D0 S1 N0 M0", 1, "Titel", "",
     {"Deutsch\\Fax", "English\\Fax", "Français\\fax", "Italiano\\fax"}, kNone},
    {"Projekt", {"Deutsch\\memo"}, nullptr, "Memo (Word)", "Projekt", "A1 D1 S1 R1 O1 N0 M1", 1, nullptr, "%dokpfad%",
     {"Deutsch\\Memo", "English\\Memo", "Français\\Memo", "Italiano\\Memo"}, kSSS},
    {"Rechnung", {"Deutsch\\Rechnung"}, nullptr, "Rechnung (Word)", "rechnung", "A1 D1 S1 N0 M1", -1, nullptr, "%dokpfad%",
     {"Deutsch\\Rechnung", "English\\Invoice", "Français\\Facture", "Italiano\\Fattura"}, kNumber},
    {"Rechnung", {"Deutsch\\Rechnung mit Bearbeitersummen"}, nullptr, "Rechnung mit Bearbeitersummen (Word)", "rechnung",
     "A1 D1 S1 N0 M1", -1, nullptr, "%dokpfad%",
     {"Deutsch\\Rechnung mit Bearbeitersummen", "English\\Invoice with totals by collaborator",
      "Français\\Facture avec sommes par collaborateurs", "Italiano\\Fattura con totali per collaboratore"},
     kNumber},
    {"Rechnung", {"Deutsch\\Rechnung mit Phasensummen"}, nullptr, "Rechnung mit Phasensummen (Word)", "rechnung",
     "A1 D1 S1 N0 M1", -1, nullptr, "%dokpfad%",
     {"Deutsch\\Rechnung mit Phasensummen", "English\\Invoice with totals by phase",
      "Français\\Facture avec sommes par phase", "Italiano\\Fattura con totali per fase"},
     kNumber},
    {"Rechnung", {"Deutsch\\Rechnung mit Leistungsliste"}, nullptr, "Rechnung mit Leistungsliste (Word)", "rechnung",
     "A1 D1 S1 N0 M1", -1, nullptr, "%dokpfad%",
     {"Deutsch\\Rechnung mit Leistungsliste", "English\\Invoice with list of details",
      "Français\\Facture avec liste de details", "Italiano\\Fattura con lista di detagli"},
     kNumber},
    {"Auslage", {"Deutsch\\Bestellung"}, nullptr, "Bestellung (Word)", "Auslage", "A1 D1 L0 S1 N0 M0", -1, nullptr,
     "%projekt.dokpfad%", {"Deutsch\\Bestellung", "English\\Order", "Français\\Commande", "Italiano\\Ordinazione"},
     {"Bestellung %idcode%", "Order %idcode%", "Commande %idcode%", "Ordinazione %idcode%"}},
    {nullptr, {}, "BerichtWordRessourcenplan", "Ressourcenplan (Excel)", "Projektbearbeiter,Projekt,ProjektPhase",
     "A1 D0 L1 S1 N0 M0", 20, nullptr, "", kGermanOnly("Ressourcenplan"), kNone},
    {nullptr, {}, "BerichtWordRessourcenuebersicht", "Ressourcen-Übersicht (Excel)",
     "Projektbearbeiter,Projekt,ProjektPhase", "A1 D0 L1 S1 N0 M0", 20, nullptr, "", kGermanOnly("Ressourcenuebersicht"),
     kNone},
    {nullptr, {}, "BerichtWordRessourcentabelle", "Ressourcen-Tabelle (Excel)", "Projektbearbeiter,Projekt,ProjektPhase",
     "A1 D0 L1 S1 N0 M0", 20, nullptr, "", kGermanOnly("Ressourcentabelle"), kNone},
    {nullptr, {}, "BerichtWordProjektkontrolle", "Projektkontrolle (Excel)", "Projekt,ProjektPhase", "A1 D0 L0 S1 N0 M0",
     20, nullptr, "", kGermanOnly("Projektkontrolle"), kNone},
    {nullptr, {}, "BerichtWordWochenuebersichtMitarbeiter", "Wochenübersicht Mitarbeiter (Excel)", "Projektbearbeiter",
     "A1 D0 L1 S1 N0 M0", -1, nullptr, "", kGermanOnly("Wochenuebersicht"), kNone},
    {nullptr, {}, "BerichtWordAbwesenheitsliste", "Abwesenheitsliste Mitarbeiter (Excel)", "Projektbearbeiter",
     "A1 D0 L1 S1 N0 M0", -1, nullptr, "", kGermanOnly("Abwesenheitsliste"), kNone},
    {nullptr, {}, "BerichtWordArbeitsnachweis", "Arbeitsnachweis Mitarbeiter (Excel)", "Projektbearbeiter",
     "A1 D0 L1 S1 N0 M0", -1, nullptr, "", kGermanOnly("Arbeitsnachweis"), kNone},
    {nullptr, {}, "BerichtWordOfferte2", "Offerte (Word)", "Offerte", "A1 D1 L0 S1 R1 O1 M1", -1, nullptr, "%dokpfad%",
     {"Deutsch\\Offerte2", "English\\Offer2", "Français\\Offre2", "Italiano\\Offerta2"},
     {"Offerte %nummer%", "Offer %nummer%", "Offre %nummer%", "Offerta %nummer%"}},
};

// Where the active state of a built-in definition comes from when its flags
// do not give it: the database's age, or the active state of the internal
// report it replaces (the default when there is none).
enum class Active { Given, New, From };

// InternalName and Rb together form the key: Rb selects both the type that is searched and the
// type that is created. As with the Word rows, the other fields matter only at creation.
struct BuiltInRow {
    const char* InternalName;
    bool Rb;  // TBerichtRb, else TBerichtIntern
    const char* Name;
    const char* Klassen;
    // An A pair belongs here only with Active::Given, since the other two rules write Aktiv after
    // the flags. A Given row without an A pair, such as "L1 S0", keeps the active state the new
    // object starts with.
    const char* Flags;
    Active ActiveRule = Active::Given;
    // Read only for Active::From, and must then be set; it is the internal name of a
    // TBerichtIntern.
    const char* ActiveFrom = nullptr;
    bool ActiveDefault = false;
    // A negative value leaves the member as the new object had it, so 0 can be given as a real
    // position.
    int32_t Order = -1, Group = -1;
};

// DefaultBuiltInReportNames hands out the names in this order. None of the names in the ActiveFrom
// column is itself a row here, so the loop that creates the built-in reports does not create the
// reports whose state it reads.
const BuiltInRow kBuiltInReports[] = {
    {"rbBearbFerien", true, "Ferienabrechnung", "Projektbearbeiter", "L1 S1 T0 A1"},
    {"rbBearbMonat", true, "Monatskontrolle", "Projektbearbeiter", "L1 S1 T0", Active::New},
    {"rbBearbUeberstunden", true, "Überstundenkontrolle", "Projektbearbeiter", "L1 S1 T0", Active::From,
     "repBearbUeberstunden", true},
    {"rbBearbSpesTyp", true, "Rückzuerstattende Spesen nach Typ", "Projektbearbeiter", "L1 S1 T1", Active::New},
    {"rbProjektanzeige", true, "Projektanzeige", "Projekt", "L1 S1 T1", Active::New},
    {"repProjOffLSVList", false, "Offene Leist./Spesen/Vorsch. nach Projekt", "Projekt", "L1 S0"},
    {"repProjAufwKostTaet", false, "Aufwand und Kosten nach Tätigkeit", "Projekt", "L0 S1"},
    {"repProjAufwKostBearb", false, "Aufwand und Kosten nach Bearbeiter", "Projekt", "L0 S1"},
    {"rbProjRekapBuchungen", true, "Rekapitulation Buchungen", "Projekt", "L1 S1", Active::From, "repProjRekapBuchung",
     false},
    {"rbRechLeistList", true, "Leistungen", "Rechnung", "L0 S1 T1", Active::Given, nullptr, false, 10, 30},
    {"rbRechLeistListBearb", true, "Leistungen nach Bearbeiter", "Rechnung", "L0 S1 T1", Active::Given, nullptr, false, 20,
     30},
    {"rbRechSpesenList", true, "Spesen", "Rechnung", "L0 S1 T1", Active::Given, nullptr, false, 30, 30},
    {"rbProjVorschuesse", true, "Vorschüsse", "Projekt", "L1 S1 T0"},
    {"rbProjMonatsuebersicht", true, "Monatsübersicht", "Projekt", "L1 S1 T0"},
    {"rbBearbMonatsuebersicht", true, "Monatsübersicht", "Projektbearbeiter", "L1 S1 T0", Active::From,
     "repKreuztabelle", true},
    {"rbBearbZeitabrechnung", true, "Zeitabrechnung", "Projektbearbeiter", "L1 S1", Active::New},
    {"repProjektUebersicht", false, "Kostenübersicht nach Projekten", "Projekt", "L1 S1 A0"},
    {"repProjKundenumsatz", false, "Kundenumsatz fakturiert", "Projekt", "L1 S1 A0"},
    {"repProjLeistListPhasBearb", false, "Leistungen gruppiert nach Phase und Bearbeiter", "Projekt", "L1 S1 A1"},
    {"rbAngefArb", true, "Angefangene Arbeiten", "Projekt", "L1 S1 T0 A1"},
    {"rbFaktVorschlag", true, "Fakturavorschlag", "Projekt", "L1 S1 T0 A1"},
    {"rbBearbAuswertung", true, "Bearbeiter Auswertung", "Projektbearbeiter", "L1 S1 T0 A1"},
    {"rbProjektAuswertung", true, "Projekt Auswertung", "Projekt", "L1 S1 T0 A1"},
    {"rbProjektBudgetEasy", true, "Budget Übersicht", "Projekt", "L1 S1 T0 A1"},
    {"rbVerkaufsUebersicht", true, "Verkaufsübersicht", "Projekt", "L1 S1 T0 A1"},
};

// A template path compared as the definitions store it: upper case, without
// the file's extension.
std::string PathKey(const std::string& path) {
    std::string key = path;
    // The last dot starts an extension only if it comes after the last separator.
    // "Deutsch\Brief.dot" becomes "DEUTSCH\BRIEF", while in "V1.2\Brief" the dot at 2 lies before
    // the separator at 4 and stays. A dot inside a file name also counts, so "Plan 1.2" is cut to
    // "PLAN 1".
    const size_t dot = key.rfind('.');
    const size_t slash = key.find_last_of("\\/");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) key.erase(dot);
    return text::UpperCase(key);
}

// A new definition starts with one document: it becomes the German one,
// and each further language gets one of its own.
void FillDocument(TKernObject* doc, TKernObject* report, const char* path, const char* saveName, const char* language) {
    SetText(doc, "DocPfad", path);
    SetText(doc, "SaveName", saveName);
    // A database without the language keeps the document for every language.
    if (ByAttr<TLanguage>("LanguageName", language)) SetText(doc, "Sprache", language);
    // The document that came with the new report may already point to it; the link is written only
    // when it differs, which is the case for documents made separately.
    if (Link(doc, "Bericht") != report) SetLink(doc, "Bericht", report);
}

// Builds the definition first and its documents afterwards, because each document is linked back
// to the report. It does not test for an existing definition; CheckDefaultBerichte calls it only
// after WordReportPresent has found none.
void CreateWordReport(const WordRow& row) {
    auto* report = CreateDefault<TBerichtWord>();
    // Rows with an Id are searched by this value alone, so without it they would be created again
    // at each check.
    if (row.Id) SetText(report, "EintragID", row.Id);
    SetText(report, "BerichtName", row.Name);
    SetText(report, "Klassen", row.Klassen);
    ApplyFlags(report, row.Flags);
    if (row.Group >= 0) SetInt(report, "GroupIdx", row.Group);
    if (row.Betreff) SetText(report, "DefaultBetreff", row.Betreff);
    SetText(report, "SavePfad", row.SavePfad);
    TKernMultiLink* docs = report->DocsMember();
    // Taken before the loop adds documents, so it can only be one the new report came with. It may
    // be null, and the German document is then created like the others.
    TKernObject* first = docs->Count() > 0 ? docs->GetKernObject(0) : nullptr;
    for (size_t i = 0; i < row.Docs.size(); ++i) {
        if (!row.Docs[i]) continue;
        // The condition groups as (i == 0 && first): only the German position reuses the existing
        // document, and each other language with a path gets a new one.
        TKernObject* doc = i == 0 && first ? first : CreateDefault<TBerichtWordDoc>();
        FillDocument(doc, report, row.Docs[i], row.SaveNames[i], kLanguages[i]);
    }
}

bool WordReportPresent(const WordRow& row) {
    // Rows without Classes have no KeyPaths, so the Id decides alone; a changed name or template
    // does not make such a definition count as missing.
    if (!row.Classes) return ByAttr<TBerichtWord>("EintragId", row.Id) != nullptr;
    // A short letter stored as "Deutsch\Kurzbrief2" is found through the second path, so no
    // additional "Kurzbrief" definition is created beside it.
    for (const char* path : row.KeyPaths)
        if (FindWordReport(row.Classes, path)) return true;
    return false;
}

// Meant for the rules New and From only. With Given, ActiveFrom is null and there would be nothing
// to look up, so the caller tests the rule first.
bool ActiveOf(const BuiltInRow& row, bool newDatabase) {
    if (row.ActiveRule == Active::New) return newDatabase;
    // A replaced report that was switched off hands that state on to its successor. For
    // rbBearbMonatsuebersicht the state of repKreuztabelle is copied; if that report does not
    // exist, ActiveDefault makes the new one active.
    TKernObject* former = ByAttr<TBerichtIntern>("internalname", row.ActiveFrom);
    return former ? Bool(former, "Aktiv") : row.ActiveDefault;
}

void CreateBuiltInReport(const BuiltInRow& row, bool newDatabase) {
    TKernObject* report = nullptr;
    if (row.Rb) {
        report = CreateDefault<TBerichtRb>();
    } else {
        report = CreateDefault<TBerichtIntern>();
    }
    SetText(report, "InternalName", row.InternalName);
    SetText(report, "BerichtName", row.Name);
    SetText(report, "Klassen", row.Klassen);
    ApplyFlags(report, row.Flags);
    // Has to follow ApplyFlags so that the rule has the last word on Aktiv.
    if (row.ActiveRule != Active::Given) SetBool(report, "Aktiv", ActiveOf(row, newDatabase));
    if (row.Order >= 0) SetInt(report, "OrderIdx", row.Order);
    if (row.Group >= 0) SetInt(report, "GroupIdx", row.Group);
}

// Searches the type that CreateBuiltInReport would create for the row, so the two must branch on
// Rb in the same way.
bool BuiltInReportPresent(const BuiltInRow& row) {
    if (row.Rb) return ByAttr<TBerichtRb>("internalName", row.InternalName) != nullptr;
    return FindInternalReport("internalName=" + Quoted(row.InternalName)) != nullptr;
}

}  // namespace

// Returns the first match in the order of AllOf, or null. The classes must equal the stored text
// exactly, including case and the order in a list; the path is compared through PathKey and
// tolerates another case or an extension.
TBerichtWord* FindWordReport(const std::string& classes, const std::string& germanPath) {
    const std::string wanted = PathKey(germanPath);
    for (TKernObject* object : AllOf<TBerichtWord>()) {
        if (Text(object, "Klassen") != classes) continue;
        // All documents of the definition are tried, whatever their language or position, so the
        // German one need not come first.
        TKernMultiLink* docs = Many(object, "Docs");
        for (int i = 0; i < docs->Count(); ++i)
            if (TKernObject* doc = docs->GetKernObject(i); doc && PathKey(Text(doc, "DocPfad")) == wanted)
                return static_cast<TBerichtWord*>(object);
    }
    return nullptr;
}

// The condition goes unchanged into select(...), so the caller has to quote text values, as
// BuiltInReportPresent does with Quoted. If several reports satisfy it, the first is returned.
TBerichtIntern* FindInternalReport(const std::string& condition) {
    TKernIndirectElement result;
    TKernSystem::DefaultSystem()->EvaluateExpression("berichtIntern->select(" + condition + ")->first", &result);
    TKernElement* value = result.GetValue();
    // The expression may yield a reference to the object instead of the object itself; without
    // this step the cast below would fail and the report would seem to be missing.
    if (auto* reference = dynamic_cast<TKernObjectReference*>(value)) value = reference->GetKernObject();
    // Null when nothing was found or the value is of another type.
    return dynamic_cast<TBerichtIntern*>(value);
}

std::vector<std::string> DefaultBuiltInReportNames() {
    std::vector<std::string> names;
    for (const BuiltInRow& row : kBuiltInReports) names.emplace_back(row.InternalName);
    return names;
}

// Can be run repeatedly, since each row is tested before it is created. Changes users made to an
// existing definition stay, but a definition they deleted comes back at the next run.
void CheckDefaultBerichte() {
    // Version 0 stands for a new database. It affects only rows with Active::New: rbBearbMonat,
    // for example, starts active in a new database and inactive when added to an older one.
    const bool newDatabase = GetDbVersionNumber() == 0;
    for (const WordRow& row : kWordReports)
        if (!WordReportPresent(row)) CreateWordReport(row);
    for (const BuiltInRow& row : kBuiltInReports)
        if (!BuiltInReportPresent(row)) CreateBuiltInReport(row, newDatabase);
}

}  // namespace kalmor
