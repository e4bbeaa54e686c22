// The link types a database needs: the built-in link types (one object of
// each class) and the default wrapper link types, found by their EintragID
// or by the expressions of their two roles.
#include <string>
#include <string_view>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/SystemDatabase.h"
#include "business/links/BLinks.h"
#include "dbsetup/DefaultData.h"
#include "dbsetup/DefaultDataSupport.h"
#include "dbsetup/UpgradeStepSupport.h"
#include "kern/KernSystem.h"

namespace kalmor {

using namespace upgrade;

namespace {

// One role of a default wrapper link type. Exp nullptr: not set; "" set to
// the empty text. Icon and Order 0: not set. Flags: "s1 a0 c1 f0" sets
// showContainer, AlwaysCreateContainer, CanCreateTarget, DefaultFiltered.
struct RoleRow {
    // The table fills these fields by position, so a new field belongs at the end, with a default,
    // unless the rows are reworked too. A row may stop early: {"Bearbeiter", "Projektbearbeiter",
    // "bearbeiter"} ends after Exp, and the remaining fields take the defaults given here.
    const char* Caption;
    const char* Target;
    // In a row without an Id this text is also half of the search key. Changing it there means
    // that a database holding the former text no longer matches and gets a second link type.
    const char* Exp;
    const char* Container = nullptr;
    // The plain member behind the expression. Rows whose Exp is more than a single name give it,
    // for example "positionen" for "positionen->orderby(orderidx)" and "personA" for the union of
    // personA and personB.
    const char* Member = nullptr;
    // True writes an empty LinkPartnerExp; false leaves that attribute as the new role came with
    // it.
    bool EmptyPartner = false;
    // Because 0 stands for "not set", a row cannot write a 0 for the icon or the order; the role
    // then keeps the value it was created with.
    int32_t Icon = 0;
    int32_t Order = 0;
    const char* Flags = "";
};

// Aktiv and CreateLink: -1 not set, else 0 or 1.
struct LinkRow {
    // A key is needed where the expressions do not tell two types apart. The three "Übersicht
    // Leistungen" rows all pair "ownedKTInfo" with an empty text, and both the calendar and the
    // activities row of a Bearbeiter pair "eigeneaktivitaeten" with "erfasser".
    const char* Id;        // the key; nullptr: found by the two role expressions
    const char* StoredId;  // the EintragID stored when it differs in case from the key
    // Three states, so that a row can leave the value of a new link type alone (-1) as well as
    // switch it off (0) or on (1).
    int Aktiv, CreateLink;
    bool Billed;           // role A is a role of billed entries
    // A and B are not interchangeable: the search compares A with RoleA and B with RoleB, and
    // Billed gives the special role class to A.
    RoleRow A, B;
};

// Container classes named by more than one row. They are stored as plain text in
// ContainerClassName, so the compiler does not notice a misspelt class. A class needed once, such
// as "WochenLeistContainer", is written out in its row.
constexpr const char* kDate = "DateFilterContainer";
constexpr const char* kActivities = "AktivitaetenContainer";
constexpr const char* kActivitiesDate = "AktivitaetenDateFilterContainer";
constexpr const char* kResources = "ResourceContainer";
constexpr const char* kCross = "KreuztabellenContainer";
constexpr const char* kCalendar = "CalendarContainer";

// The companies' activities node of a new database also lists the
// activities of the companies' contacts; an upgraded one keeps its former
// expression.
constexpr const char* kAddressActivities =
    "if self->oclIsTypeOf(Firma) then adressAktivitaeten->union(aktivitaeten)->union(projekte.projektaktivitaeten)"
    "->union(self.oclAsType(Firma).kontakte.adressAktivitaeten)->union(self.oclAsType(Firma).kontakte.aktivitaeten) "
    "else adressAktivitaeten->union(aktivitaeten)->union(projekte.projektaktivitaeten) endif";
// The part that is cut out of kAddressActivities for an upgraded database. It must stay the same,
// character for character, as the last union of the company branch; otherwise the search for it
// finds nothing and the upgraded database gets the full expression.
constexpr std::string_view kContactActivities = "->union(self.oclAsType(Firma).kontakte.aktivitaeten)";

// Types are made in the order of these rows. For rows without an Id the pair of expressions has to
// be unique within the table: "offeneAuslagen" occurs three times and is told apart by "projekt",
// "bearbeiter" and "phase" in role B. If two such rows had the same pair, the second would be
// taken for present as soon as the first was made.
const LinkRow kWrapperLinkTypes[] = {
    {"LnkBearbeiterWochenerfassung", nullptr, -1, 0, false,
     {"Wochenerfassung", "WochenLeistZeile", "", "WochenLeistContainer", nullptr, false, 65, 110, "s1 a1"},
     {"Bearbeiter", "Projektbearbeiter", "", nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkBearbeiterUebersichtLeistungen", nullptr, -1, 0, false,
     {"Übersicht Leistungen", "Projektbearbeiter", "ownedKTInfo", kCross, nullptr, false, 56, 150, "s1 a1"},
     {"Bearbeiter", "Projektbearbeiter", "", nullptr, nullptr, false, 0, 0, "s0"}},
    {"LinktypProjektBearbeiterLink", nullptr, -1, -1, false,
     {"Bearbeiters", "BearbeiterLink", "bearbeiterlinks", nullptr, nullptr, false, 43, 150, "s1 a1 c1"},
     {"Projekt", "Projekt", "bearbprojekte", nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkProjektUebersichtLeistungen", nullptr, -1, 0, false,
     {"Übersicht Leistungen", "Projekt", "ownedKTInfo", kCross, nullptr, false, 56, 350, "s1 a1"},
     {"Projekt", "Projekt", "", nullptr, nullptr, false, 0, 0, "s0"}},
    {nullptr, nullptr, -1, -1, false,
     {"offene Auslagen", "OffeneAuslage", "offeneAuslagen", kDate, nullptr, true, 48, 500, "s1 a1 c1 f0"},
     {"Projekt", "Projekt", "projekt", nullptr, nullptr, false, 0, 0, "s1"}},
    {nullptr, nullptr, -1, -1, false,
     {"offene Auslagen", "OffeneAuslage", "offeneAuslagen", kDate, nullptr, true, 48, 300, "a1 c1 f1"},
     {"Bearbeiter", "Projektbearbeiter", "bearbeiter"}},
    {nullptr, nullptr, -1, -1, true,
     {"verrechnete Auslagen", "VerrechneteAuslage", "verrechneteAuslagen", kDate, nullptr, false, 48, 800, "a1 f0"},
     {"Projekt", "Projekt", "projekt"}},
    {nullptr, nullptr, -1, -1, true,
     {"verrechnete Auslagen", "VerrechneteAuslage", "verrechneteAuslagen", kDate, nullptr, false, 48, 600, "a1 f0"},
     {"Bearbeiter", "Projektbearbeiter", "bearbeiter"}},
    {"LinktypPhaseAuslagetyplink", nullptr, -1, -1, false,
     {"Auslagentypen", "AuslagetypPhaseLink", "auslagetypphaselink", nullptr, nullptr, false, 49, 300, "s1 a1 c1"},
     {"Phasen", "Projektphase", "phasen", nullptr, nullptr, false, 0, 0, "s0"}},
    {nullptr, nullptr, -1, -1, false,
     {"Spesen", "Spesen", "spesen", kDate, nullptr, true, 8, 100, "s1 a0 c1"},
     {"Kreditor", "Kreditor", "kreditor", nullptr, nullptr, false, 0, 0, "s1 c0"}},
    {nullptr, nullptr, -1, -1, false,
     {"Auslagen", "Auslage", "auslagen", kDate, nullptr, true, 48, 200, "s1 a1 c1"},
     {"Kreditor", "Kreditor", "kreditor", nullptr, nullptr, false, 0, 0, "s1 c0"}},
    {nullptr, nullptr, -1, -1, false,
     {"Lieferant", "Adresseintrag", "lieferant", nullptr, nullptr, false, 3, 0, "s1 c0"},
     {"Kreditoren", "Kreditor", "kreditoren", nullptr, nullptr, false, 50, 0, "s1 c1"}},
    {"LnkAuslageAuslagePosition", nullptr, 1, 1, false,
     {"Positionen", "AuslagePosition", "positionen->orderby(orderidx)", nullptr, "positionen", false, 18, 0, "s1 a1 c1"},
     {"Auslage", "Auslage", "auslage", nullptr, nullptr, false, 48, 0, "s0 c0"}},
    {nullptr, nullptr, -1, -1, false,
     {"Adresse", "Adresseintrag", "adresse", nullptr, nullptr, false, 0, 1200, "s1"},
     {"Bearbeiter", "Projektbearbeiter", "bearbeiter", nullptr, nullptr, false, 0, 0, "s1"}},
    {nullptr, nullptr, -1, -1, false,
     {"Rechnungsadresse", "Adresseintrag", "xrechnungsadresse", nullptr, nullptr, false, 0, 0, "s0"},
     {"Projekte als Rechnungsadresse", "Projekt", "projektealsrechnungsadresse", nullptr, nullptr, false, 0, 0, "s1"}},
    {nullptr, nullptr, -1, -1, false,
     {"Auftraggeber", "Adresseintrag", "auftraggeber", nullptr, nullptr, false, 0, 0, "s0"},
     {"Projekte als Auftraggeber", "Projekt", "projektealsauftraggeber", nullptr, nullptr, false, 0, 0, "s1"}},
    {nullptr, nullptr, -1, -1, false,
     {"Pauschalphasen", "Projektphase", "pauschalphasen", nullptr, nullptr, false, 32, 400, "s1"},
     {"Rechnung", "Rechnung", "rechnung", nullptr, nullptr, false, 0, 0, "s0"}},
    {nullptr, nullptr, -1, -1, false,
     {"Zahlungen", "Zahlung", "zahlungen", nullptr, nullptr, false, 51, 500, "s1 c1"},
     {"Rechnung", "Rechnung", "rechnung", nullptr, nullptr, false, 0, 0, "s0"}},
    {nullptr, nullptr, -1, -1, false,
     {"Vorschuesse", "Vorschuss", "vorschuesseaufrechnung", nullptr, nullptr, false, 14, 350, "s1 c1"},
     {"Rechnung", "Rechnung", "vorschussrechnung", nullptr, nullptr, false, 0, 0, "s1"}},
    {nullptr, nullptr, -1, -1, false,
     {"Offene Leistungen", "OffeneLeistung", "offeneLeistungen", kDate, nullptr, false, 7, 800, "s1 a1 c1"},
     {"Phase", "Projektphase", "phase", nullptr, nullptr, false, 0, 0, "s0"}},
    {nullptr, nullptr, -1, -1, false,
     {"Offene Spesen", "OffeneSpesen", "offeneSpesen", kDate, nullptr, false, 8, 900, "s1 a1 c1"},
     {"Phase", "Projektphase", "phase", nullptr, nullptr, false, 0, 0, "s0"}},
    {nullptr, nullptr, -1, -1, false,
     {"Offene Auslagen", "OffeneAuslage", "offeneAuslagen", kDate, nullptr, false, 48, 1000, "s1 a1 c1"},
     {"Phase", "Projektphase", "phase", nullptr, nullptr, false, 0, 0, "s0"}},
    {nullptr, nullptr, -1, -1, true,
     {"Verrechnete Leistungen", "VerrechneteLeistung", "verrechneteLeistungen", kDate, nullptr, false, 7, 1100, "s1"},
     {"Phase", "Projektphase", "phase", nullptr, nullptr, false, 0, 0, "s0"}},
    {nullptr, nullptr, -1, -1, true,
     {"Verrechnete Spesen", "VerrechneteSpesen", "verrechneteSpesen", kDate, nullptr, false, 8, 1200, "s1"},
     {"Phase", "Projektphase", "phase", nullptr, nullptr, false, 0, 0, "s0"}},
    {nullptr, nullptr, -1, -1, true,
     {"Verrechnete Auslagen", "VerrechneteAuslage", "verrechneteAuslagen", kDate, nullptr, false, 48, 1300, "s1"},
     {"Phase", "Projektphase", "phase", nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkProjektphaseUebersichtLeistungen", nullptr, -1, 0, false,
     {"Übersicht Leistungen", "Projektphase", "ownedKTInfo", kCross, nullptr, false, 56, 750, "s1 a1"},
     {"Phase", "Projektphase", "", nullptr, nullptr, false, 0, 0, "s0"}},
    {nullptr, nullptr, -1, -1, false,
     {"Auslagen", "Auslage", "auslagen", kDate, nullptr, false, 48, 300, "s1"},
     {"Rechnung", "Rechnung", "rechnung", nullptr, nullptr, false, 0, 0, "s0"}},
    {nullptr, nullptr, 0, -1, false,
     {"Skills", "SkillEintrag", "skills", nullptr, nullptr, false, 53, 400, "s1 c1"},
     {"Bearbeiter", "ProjektBearbeiter", "bearbeiter", nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkProjektKalenderAktivitaeten", nullptr, 0, -1, false,
     {"Kalender", "Aktivitaet", "projektAktivitaeten->union(aktivitaeten)", kCalendar, "projektAktivitaeten", false, 66,
      880, "s1 a1 c1 f0"},
     {"Projekt", "Projekt", "projekt", nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkProjektAktivitaeten", nullptr, 1, -1, false,
     {"Aktivitäten", "Aktivitaet", "projektAktivitaeten->union(aktivitaeten)", kActivities, "projektAktivitaeten", false,
      57, 890, "s1 a1 c1 f1"},
     {"Projekt", "Projekt", "projekt", nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkProjektphaseAktivitaeten", "LnkProjektPhaseAktivitaeten", 1, -1, false,
     {"Aktivitäten", "Aktivitaet", "phasenAktivitaeten->union(aktivitaeten)", kActivities, "phasenAktivitaeten", false, 57,
      0, "s1 c1 f1"},
     {"Phase", "Projektphase", "phase", nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkAdresseintragAktivitaeten", nullptr, 1, -1, false,
     {"Aktivitäten", "Aktivitaet", kAddressActivities, kActivities, "adressAktivitaeten", false, 57, 0, "s1 c1 f1"},
     {"Adresseintrag", "Adresseintrag", "adresseintrag", nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkRechnungAktivitaeten", nullptr, 1, -1, false,
     {"Aktivitäten", "Aktivitaet", "aktivitaeten->orderby(termin)", kActivities, "aktivitaeten", false, 57, 0, "s1 c0"},
     {"RechEintraege", "Rechnung", "eintraege", nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkBearbeiterKalenderAktivitaeten", nullptr, 0, -1, false,
     {"Kalender", "Aktivitaet", "eigeneaktivitaeten", kCalendar, nullptr, false, 66, 670, "s1 a1 c1 f1"},
     {"Bearbeiter", "Projektbearbeiter", "erfasser", nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkBearbeiterAktivitaeten", nullptr, 1, -1, false,
     {"Aktivitäten", "Aktivitaet", "eigeneaktivitaeten", kActivitiesDate, nullptr, false, 57, 690, "s1 a1 c1 f1"},
     {"Erfasser", "Projektbearbeiter", "erfasser", nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkBearbeiterAktivitaetenPendent", nullptr, 1, -1, false,
     {"Aktivitäten pendent", "Aktivitaet", "pendaktivitaeten", "AktivitaetenContainerOffen", nullptr, false, 57, 680,
      "s1 c0"},
     {"Zuständiger", "Projektbearbeiter", "zustaendig", nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkAktivitaetZugeordneteEintraege", nullptr, 1, 1, false,
     {"Zugeordnete Einträge", "UserEintrag", "eintraege->reject(oclIsKindOf(Adresseintrag))", nullptr, "eintraege", false,
      0, 0, "s1 a0 c0"},
     {"Aktivitäten", "Aktivitaet", "aktivitaeten", kActivitiesDate, nullptr, false, 0, 0, "s0 c0"}},
    {"LnkAktivitaetZugeordneteAdressen", nullptr, 1, 1, false,
     {"Zugeordnete Adressen", "AdressEintrag",
      "eintraege->select(oclIsKindOf(Adresseintrag))->oclAsType(Adresseintrag)", nullptr, "eintraege", false, 3, 0,
      "s1 a0 c0"},
     {"Aktivitäten", "Aktivitaet", "aktivitaeten", kActivitiesDate, nullptr, false, 0, 0, "s0 c0"}},
    {"LnkBearbeiterRessourcenplan", nullptr, 1, 0, false,
     {"Ressourcenplanung", "Projekt", "bearbprojekte->select(aktiv)", kResources, "bearbprojekte", false, 54, 750,
      "s1 a1 c0"},
     {"Bearbeiter", "Projektbearbeiter", nullptr, nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkProjektRessourcenplan", nullptr, 1, 0, false,
     {"Ressourcenplanung", "Projektbearbeiter", "bearbeiter", kResources, "bearbeiter", false, 54, 950, "s1 a1 c0"},
     {"Projekt", "Projekt", nullptr, nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkBearbeiterPhasenRessourcenplan", nullptr, 0, 0, false,
     {"Ressourcenplanung Phasen", "Projektphase", "bearbprojekte->select(aktiv).phasen->select(aktiv)", kResources,
      "bearbprojekte", false, 54, 755, "s1 a1 c0"},
     {"Bearbeiter", "Projektbearbeiter", nullptr, nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkPhaseRessourcenplan", nullptr, 0, 0, false,
     {"Ressourcenplanung", "Projektbearbeiter", "projekt.bearbeiter", kResources, "projekt", false, 54, 950, "s1 a0 c0"},
     {"Phase", "Projektphase", nullptr, nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkProjekttypProjekttypBearbeiterLink", nullptr, 1, 1, false,
     {"Bearbeiter", "ProjekttypBearbeiterLink", "bearbeiterlinks", nullptr, nullptr, false, 10, 100, "s1 a1 c1"},
     {"Projekttyp", "Projekttyp", "projekttyp", nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkProjekttypProjekttypTaetigkeitLink", nullptr, 1, 1, false,
     {"Tätigkeiten", "ProjekttypTaetigkeitLink", "taetigkeitenlinks", nullptr, nullptr, false, 12, 200, "s1 a1 c1"},
     {"Projekttyp", "Projekttyp", "projekttyp", nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkProjekttypProjekttypSpesentypLink", nullptr, 1, 1, false,
     {"Spesentypen", "ProjekttypSpesentypLink", "spesentypenlinks", nullptr, nullptr, false, 15, 300, "s1 a1 c1"},
     {"Projekttyp", "Projekttyp", "projekttyp", nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkProjekttypProjekttypAuslagetypLink", nullptr, 1, 1, false,
     {"Auslagetypen", "ProjekttypAuslagetypLink", "auslagetypenlinks", nullptr, nullptr, false, 49, 400, "s1 a1 c1"},
     {"Projekttyp", "Projekttyp", "projekttyp", nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkTeamleiterTeam", nullptr, 1, 1, false,
     {"Team", "Projektbearbeiter", "team", nullptr, nullptr, false, 10, 800, "s1"},
     {"Teamleiter", "Projektbearbeiter", "teamleiter", nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkStellvertreterVertretene", nullptr, 1, 1, false,
     {"Stellvertreter für", "Projektbearbeiter", "vertretene", nullptr, nullptr, false, 10, 810, "s1"},
     {"Stellvertreter", "Projektbearbeiter", "stellvertreter", nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkBearbeiterFreigaben", nullptr, 0, 1, false,
     {"Freigaben", "Freigabe", "eigenefreigaben", nullptr, nullptr, false, 64, 700, "s1 a1 c1"},
     {"Bearbeiter", "Projektbearbeiter", "bearbeiter", nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkBearbeiterAbwesenheiten", nullptr, 1, 1, false,
     {"Abwesenheiten", "Abwesenheit", "abwesenheiten", nullptr, nullptr, false, 62, 200, "s1 a1 c1"},
     {"Bearbeiter", "Projektbearbeiter", "bearbeiter", nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkBenutzergruppeAbwesenheiten", nullptr, 1, 1, false,
     {"Abwesenheiten", "Abwesenheit", "abwesenheiten", nullptr, nullptr, false, 62, 760, "s1 a1 c1"},
     {"Gruppe", "Benutzergruppe", "bearbeiter", nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkBearbeiterVorgaben", nullptr, 1, 0, false,
     {"Vorgaben", "BearbeiterVorgabe", "orderedvorgaben", nullptr, "vorgaben", false, 100, 770, "s1 a0 c1"},
     {"Bearbeiter", "Projektbearbeiter", "bearbeiter", nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkBenutzergruppeVorgaben", nullptr, 1, 0, false,
     {"Vorgaben", "BearbeiterVorgabe", "orderedvorgaben", nullptr, "vorgaben", false, 100, 770, "s1 a1 c1"},
     {"Gruppe", "Benutzergruppe", "bearbeiter", nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkMutterFirmaTochterFirma", nullptr, 1, 1, false,
     {"Tochterfirmen", "Firma", "tochterfirmen", nullptr, nullptr, false, 3, 50, "s1 c1"},
     {"Mutterfirma", "Firma", "mutterfirma", nullptr, nullptr, false, 3, 45, "s1"}},
    {"LnkBetreuerAdressen", nullptr, 1, 1, false,
     {"betreute Adressen", "Adresseintrag", "betreuteadressen", nullptr, nullptr, false, 3, 910, "s1"},
     {"Betreuer", "Projektbearbeiter", "betreuer", nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkPaarPersonen", nullptr, 1, 0, false,
     {"Personen", "Person", "personA->asSet->union(personB->asSet)", nullptr, "personA", false, 2, 10, "s1 c0"},
     {"Paar", "Paar", "paareA->union(paareB)", nullptr, "paareA", false, 61, 10, "s1 c0"}},
    {"LnkProjektOfferten", nullptr, 1, 0, false,
     {"Offerten", "Offerte", "offerten", nullptr, nullptr, false, 88, 250, "s1 a0 c1"},
     {"Projekt", "Projekt", "projekt", nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkOffertePhasen", nullptr, 1, 1, false,
     {"Phasen", "ProjektPhase", "phasen", nullptr, nullptr, false, 32, 100, "s1 a1 c1"},
     {"Offerte", "Offerte", "offerte", nullptr, nullptr, false, 0, 0, "s0"}},
    {"LnkBenutzerGruppeBenutzerRechte", nullptr, 1, 0, false,
     {"Berechtigungen", "BenutzerRecht", "rechte", nullptr, nullptr, false, 101, 780, "s1 a0 c1"},
     {"Gruppe", "BenutzerGruppe", "benutzer", nullptr, nullptr, false, 0, 0, "s0"}},
};

// Reads the flags as groups of a letter and a digit with one separator between them. A letter that
// does not occur leaves its attribute untouched, which differs from switching it off with 0.
void ApplyFlags(TKernObject* role, std::string_view flags) {
    // Groups start at 0, 3, 6 and so on: "s1 a0 c1" has 8 characters and is read at 0, 3 and 6.
    // Testing i + 1 keeps the digit inside the text, and an empty text gives no round at all.
    for (size_t i = 0; i + 1 < flags.size(); i += 3) {
        // Any character but '1' counts as off.
        const bool on = flags[i + 1] == '1';
        switch (flags[i]) {
        case 's': SetBool(role, "showContainer", on); break;
        case 'a': SetBool(role, "AlwaysCreateContainer", on); break;
        case 'c': SetBool(role, "CanCreateTarget", on); break;
        case 'f': SetBool(role, "DefaultFiltered", on); break;
        // An unknown letter is passed over silently, so a typing error in a row shows up only as
        // an attribute that was not set.
        default: break;
        }
    }
}

// Writes one row's role to an existing role object, and only the values the row gives. The
// expression comes separately because the caller may have shortened it; row.Exp then only tells
// whether one is to be written.
void FillRole(TKernObject* role, const RoleRow& row, const std::string& expression) {
    SetText(role, "Bezeichnung", row.Caption);
    SetText(role, "TargetClassName", row.Target);
    // An empty text in the row is written and clears the expression, while nullptr keeps the one
    // the role was created with. The resource planning rows rely on the latter for their role B.
    if (row.Exp) SetText(role, "EintraegeExp", expression);
    if (row.Container) SetText(role, "ContainerClassName", row.Container);
    if (row.Member) SetText(role, "linkMember", row.Member);
    if (row.EmptyPartner) SetText(role, "LinkPartnerExp", "");
    if (row.Icon) SetInt(role, "PersistentIcon", row.Icon);
    if (row.Order) SetInt(role, "orderIdx", row.Order);
    // Flags come from the row as one text; with the default "" this call changes nothing.
    ApplyFlags(role, row.Flags);
}

// The roles of billed entries replace the two that a new wrapper link type
// starts with.
void ReplaceWithBilledRoles(TWrapperLinkTyp* type) {
    // Both pointers are fetched before DeleteRollen, because afterwards the type can no longer be
    // relied on to hand out its former roles.
    TLinkRolle* oldA = type->RolleAObject();
    TLinkRolle* oldB = type->RolleBObject();
    // The roles are first taken off the type and then deleted one by one, so that the type does
    // not refer to deleted objects when the new ones are set.
    type->DeleteRollen();
    for (TLinkRolle* role : {oldA, oldB})
        if (role) role->Delete();
    // Only role A gets the class for billed entries; role B is an ordinary wrapper role. Both are
    // new objects, so whatever is to be stored in the roles has to be written after this point.
    type->SetRolleAObject(CreateDefault<TVerrechneteProjektEintraegeLinkRolle>());
    type->SetRolleBObject(CreateDefault<TWrapperLinkRolle>());
}

// The built-in link types, in the order they are made.
template <class... T>
void EnsureBuiltIn() {
    (LinkTypInstance<T>(), ...);
}

// Databases made while the leader link named the led projects "eigprojekte"
// take the model's name of that end.
void RenameLedProjectsEnd() {
    // A role B of another class, or none at all, gives a null pointer here and is left alone.
    auto* role = dynamic_cast<TWrapperLinkRolle*>(LinkTypInstance<TProjektLeiterLinkTyp>()->RolleBObject());
    if (!role) return;
    // The whole text has to match, apart from case, so an expression that was adapted in the
    // database stays as it is. After the change the text no longer matches, which makes a further
    // run harmless.
    if (text::LowerCase(role->EintraegeExpMember()->GetAsString()) == "eigprojekte->select(aktiv)")
        role->EintraegeExpMember()->SetAsString("leiterProjekte->select(aktiv)");
    // Tested apart from the expression, so the member name is also corrected where the expression
    // has been changed by hand, and the other way round.
    if (text::LowerCase(role->linkMemberMember()->GetAsString()) == "eigprojekte")
        role->linkMemberMember()->SetAsString("LeiterProjekte");
}

}  // namespace

// Walks through all wrapper link types and returns the first whose two role expressions equal the
// given texts, or nullptr. The comparison is exact, including case and spaces: "offeneAuslagen"
// does not find "offeneauslagen". The order of the arguments counts too, since A is compared only
// with role A.
TWrapperLinkTyp* FindWrapperLinkTyp(const std::string& expressionA, const std::string& expressionB) {
    for (TKernObject* object : AllOf<TWrapperLinkTyp>()) {
        auto* type = static_cast<TWrapperLinkTyp*>(object);
        // The roles are reached through a checked cast because a type may have a missing role or
        // one of another class; such a type is skipped, not treated as an error.
        auto* a = dynamic_cast<TWrapperLinkRolle*>(type->RolleAObject());
        auto* b = dynamic_cast<TWrapperLinkRolle*>(type->RolleBObject());
        if (a && b && a->EintraegeExpMember()->GetAsString() == expressionA &&
            b->EintraegeExpMember()->GetAsString() == expressionB)
            return type;
    }
    return nullptr;
}

// Adds what is absent and leaves existing link types as they are, so it serves both a new database
// and an upgrade. The built-in types come first, then the correction of the leader link, then the
// table. It does not call UpdateDatabase itself.
void CreateDefaultLinkTypes() {
    // Version number 0 marks a database that is just being set up. The answer decides which form
    // of the address activities expression is stored.
    const bool newDatabase = GetDbVersionNumber() == 0;
    // The comma fold in EnsureBuiltIn evaluates its operands from left to right, so the order of
    // this list is the order of creation. Moving a name moves its link type.
    EnsureBuiltIn<TKontaktPersonLink, TKontaktFirmaLink, TProjektKundeLinkTyp, TProjektGegenparteiLinkTyp,
                  TLeistungSpesenLinkTyp, TProjektBearbeiterLinkTyp, TTaetigkeitPhaseLinkTyp, TSpesenTypPhaseLinkTyp,
                  TProjektLeiterLinkTyp, TProjektVorschussLinkTyp, TProjektOffeneLeistungLinkTyp,
                  TProjektVerrechneteLeistungLinkTyp, TProjektOffeneSpesenLinkTyp, TProjektVerrechneteSpesenLinkTyp,
                  TBearbeiterOffeneLeistungLinkTyp, TBearbeiterVerrechneteLeistungLinkTyp,
                  TBearbeiterOffeneSpesenLinkTyp, TBearbeiterVerrechneteSpesenLinkTyp, TBenutzerBenutzerGruppeLinkTyp,
                  TProjektPhaseLinkTyp, TPhaseBearbeiterPhaseLinkLinkTyp, TPhaseSubphaseLinkTyp,
                  TBearbeiterPhaseLinkLinkTyp, TProjektErfBearbeiterLinkTyp, TProjektRechnungLinkTyp,
                  TRechnungLeistungLinkTyp, TRechnungSpesenLinkTyp, TRechnungVorschussLinkTyp>();
    // Runs after the list because it asks for the leader link type itself; called earlier, it
    // would bring that type forward from its place in the order.
    RenameLedProjectsEnd();

    for (const LinkRow& row : kWrapperLinkTypes) {
        // Made before the search, so that the search and the later filling work with the same
        // text. A missing expression becomes an empty one because std::string cannot be built from
        // nullptr.
        std::string expressionA = row.A.Exp ? row.A.Exp : "";
        // This compares pointers, not texts. It holds for the one row that names
        // kAddressActivities itself; a row with the same text written out as a literal would not
        // be recognised reliably.
        if (!newDatabase && row.A.Exp == kAddressActivities) {
            const size_t at = expressionA.rfind(kContactActivities);
            // Only the union with the contacts' aktivitaeten goes. The company branch then ends
            // with the union of kontakte.adressAktivitaeten, and the blank before "else" remains,
            // so the expression stays well formed.
            if (at != std::string::npos) expressionA.erase(at, kContactActivities.size());
        }
        // A row with an Id is looked up by that alone, whatever its expressions are in the
        // database. Thus a keyed type whose expression was changed by a user still counts as
        // present, and a changed expression in a keyed row does not lead to a second type.
        const bool present = row.Id ? ByAttr<TWrapperLinkTyp>("EintragId", row.Id) != nullptr
                                    : FindWrapperLinkTyp(expressionA, row.B.Exp ? row.B.Exp : "") != nullptr;
        // Present types are skipped as a whole: later changes to captions, icons or flags in the
        // table do not reach databases that already have the type.
        if (present) continue;
        auto* type = CreateDefault<TWrapperLinkTyp>();
        // Has to come before FillRole, which would otherwise write to the two roles that are about
        // to be deleted.
        if (row.Billed) ReplaceWithBilledRoles(type);
        // The search uses Id, the object gets StoredId where one is given. That concerns a single
        // row: "LnkProjektphaseAktivitaeten" is stored as "LnkProjektPhaseAktivitaeten".
        if (row.Id) SetText(type, "EintragID", row.StoredId ? row.StoredId : row.Id);
        // With -1 nothing is written, and the value from the creation of the type stands.
        if (row.Aktiv >= 0) SetBool(type, "Aktiv", row.Aktiv == 1);
        if (row.CreateLink >= 0) SetBool(type, "createLink", row.CreateLink == 1);
        // Role A gets the expression worked out above, not row.A.Exp, because the two differ for
        // the address activities of an upgraded database.
        FillRole(type->RolleAObject(), row.A, expressionA);
        // The empty text passed for a missing expression is not stored: FillRole sees that
        // row.B.Exp is nullptr and leaves the attribute alone.
        FillRole(type->RolleBObject(), row.B, row.B.Exp ? row.B.Exp : "");
    }
}

}  // namespace kalmor
