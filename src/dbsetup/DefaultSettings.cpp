// The system settings that a database holds: each created with its kind,
// caption, group, scope, selection and default when no setting of its name
// exists; an existing setting is never changed.
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/common/Environment.h"
#include "business/common/SettingsByName.h"
#include "business/common/SystemDatabase.h"
#include "dbsetup/DefaultData.h"
#include "dbsetup/DefaultDataSupport.h"
#include "dbsetup/UpgradeStepSupport.h"
#include "foundation/xonUtils.h"
#include "kern/KernElement.h"
#include "kern/KernSystem.h"

namespace kalmor {

using namespace upgrade;

namespace {

// Decides which property class NewSetting creates, and whether an empty default is written: for
// Str it is, for the other kinds it is not. A new kind needs its own case in NewSetting.
enum class K { Str, Bool, Int, Choice, Obj, Date };

// One row of the table, filled by position, so a field inserted or moved here shifts the meaning
// of every row. The pointers refer to string literals and are not owned. In the row of
// RundenMinuten, Kind Int, group 2, scope 0 and value "1" give an integer setting without
// selection type, expression or list.
struct SettingRow {
    // The key by which CreateDefaultSettings looks for an existing setting. SpecialValue compares
    // the same text, so a renamed row also loses its computed default and leaves the setting of
    // the old name in the database.
    const char* Name;
    // Must be Obj for MWSTTypDefault, because CreateDefaultSettings casts that setting to
    // TObjectProperty without a check.
    K Kind;
    // Written only on creation; a caption changed here does not reach a database that already has
    // the setting.
    const char* Caption;
    // Has no "not set" value: whatever number stands here is written, unlike Scope and AuswahlTyp.
    int32_t Group;
    // Zero is a real scope and is written; only a negative number skips the assignment.
    int32_t Scope;       // -1: left as created
    // Used only if SpecialValue returns nothing for the name. A null pointer and an empty text
    // differ: "" is written for a Str row, while for a number or date it leaves the setting
    // without a value.
    const char* Value;   // nullptr: no value written
    // In the table, the rows with 1, 2 or 6 also carry an Expression, and those with 5 have none.
    // TIdConv5802023 rewrites the expressions of settings with type 1, so new rows of that type
    // should start with a capitalised class name, as in "Taetigkeit.allInstances".
    int32_t AuswahlTyp;  // -1: not set
    // What it holds follows AuswahlTyp: an object expression for 1, a lower-case class name such
    // as "adresseintrag" for 2, and the text "DEBI" for 6.
    const char* Expression;
    // The entries of a Choice row, separated by commas. The default of such a row is a number in
    // Value that stays below the count of entries: PlanungsIntervall has three entries and the
    // default "2". Inserting an entry in front of others would change what stored numbers select.
    const char* List;
};

// In the order of creation.
const SettingRow kSettings[] = {
    {"Firma", K::Obj, "Firma", 0, 0, nullptr, 2, "adresseintrag", nullptr},
    {"GlobalDokPfad", K::Str, "Dokumentenpfad", 0, 0, nullptr, 5, nullptr, nullptr},
    {"GlobalWordTemplatePath", K::Str, "Vorlagen-Pfad für Word-Berichte", 0, 0, nullptr, 5, nullptr, nullptr},
    {"DefaultCountry", K::Str, "Land", 99, 0, nullptr, -1, nullptr, nullptr},
    {"Jargon", K::Choice, "Programmjargon", 0, 0, "0", -1, nullptr, "Projekte,Mandate"},
    {"CodeUpperCase", K::Bool, "Codes in Grossbuchstaben umwandeln?", 0, 0, "Y", -1, nullptr, nullptr},
    {"TreeViewStandard", K::Bool, "Baumanzeige als Standard", 0, 1, "Y", -1, nullptr, nullptr},
    {"Language", K::Str, "Sprache", 99, 1, nullptr, -1, nullptr, nullptr},
    {"TreeViewDetailform", K::Bool, "Detailansicht mit Baumanzeige", 0, 1, "Y", -1, nullptr, nullptr},
    {"DoCheckFileDokExists", K::Bool, "Existenz von Dokumentfiles überprüfen", 0, 0, "Y", -1, nullptr, nullptr},
    {"ShowOrdnerList", K::Bool, "Ordnerliste (weitere Info) anzeigen", 0, 0, nullptr, -1, nullptr, nullptr},
    {"GlobalSuchOrdner", K::Obj, "SQL-Ordner für Kalmor Suche", 0, 0, nullptr, 1, "Sqlordner.allInstances->select(expression.toLower='businessclassesroot')", nullptr},
    {"AutoSaveSessionSettings", K::Bool, "Sitzungseinstellungen beim Beenden speichern", 0, 1, "N", -1, nullptr, nullptr},
    {"UseExtAdressen", K::Bool, "Nur externe Adressen verwenden", 1, 0, "N", -1, nullptr, nullptr},
    {"ShowOptargTree", K::Bool, "Berichtadresse in Baumansicht auswählen als Standard", 1, 0, "N", -1, nullptr, nullptr},
    {"DublettenCheck", K::Bool, "Dublettenprüfung bei Adresserfassung", 1, 0, nullptr, -1, nullptr, nullptr},
    {"FirmaStringrepOrt", K::Bool, "Stringdarstellung von Firmen enthält Ort", 1, 0, "N", -1, nullptr, nullptr},
    {"EffFirmaStringrepOrt", K::Bool, "Interne Property für FirmaStringrepOrt", 99, 0, nullptr, -1, nullptr, nullptr},
    {"AdressenSuchOrdner", K::Obj, "Vorlage-Ordner für Adressensuche", 1, 0, nullptr, 1, "Sqlordner.allinstances->select(expression.toLower='adresseintrag')", nullptr},
    {"AnzeigeMinuten", K::Choice, "Anzeige Minuten", 2, 0, "1", -1, nullptr, "Minuten,Stunden:Minuten,Stunden.Dezimal"},
    {"ShowVerrechneteProjektEintraegeContainer", K::Bool, "Verrechnete Leistungen und Spesen anzeigen?", 2, 1, "N", -1, nullptr, nullptr},
    {"RundenMinuten", K::Int, "Runden Minuten auf", 2, 0, "1", -1, nullptr, nullptr},
    {"CurrencyRoundToNearest", K::Bool, "Kaufmännische Rundungsregeln verwenden", 2, -1, "N", -1, nullptr, nullptr},
    {"UseBearbeiterLinkForSecurity", K::Bool, "Bearbeiter müssen bei Projekt zugeordnet werden", 2, 0, "N", -1, nullptr, nullptr},
    {"UseSpesenTypenLinkForPhase", K::Bool, "Spesentypen zu Phasen Zuordnung zwingend", 2, 0, "N", -1, nullptr, nullptr},
    {"UseAuslageTypenLinkForPhase", K::Bool, "Auslagentypen zu Phasen Zuordnung zwingend", 2, 0, "N", -1, nullptr, nullptr},
    {"UseTaetigkeitenLinkForPhase", K::Bool, "Tätigkeiten zu Phasen Zuordnung zwingend (bei neuen Phasen)", 2, 0, "N", -1, nullptr, nullptr},
    {"UseBearbeiterLinkForPhase", K::Bool, "Bearbeiter zu Phasen Zuordnung zwingend (bei neuen Phasen)", 2, 0, "N", -1, nullptr, nullptr},
    {"LogBudgetChanges", K::Bool, "Änderungen an Budgetwerten auf Phase protokollieren", 2, 0, "N", -1, nullptr, nullptr},
    {"UsersCanViewLeistWert", K::Bool, "Bearbeiter dürfen Honorar bei Leistungen sehen", 2, 0, "Y", -1, nullptr, nullptr},
    {"FerienTaetigkeit", K::Obj, "Tätigkeit für Ferien", 2, 0, nullptr, 1, "Taetigkeit.allInstances", nullptr},
    {"Sperrdatum", K::Date, "Sperrdatum", 2, 0, "", -1, nullptr, nullptr},
    {"SperrdatumUpdateSatz", K::Date, "Sperrdatum Ansatz neu berechnen", 2, 0, "", -1, nullptr, nullptr},
    {"Sperrperiode", K::Int, "Sperrperiode", 2, 0, "", -1, nullptr, nullptr},
    {"SupervisorBrichtSperren", K::Bool, "Sperren für Supervisor aufheben", 2, 0, "N", -1, nullptr, nullptr},
    {"SperrePhaseProjekt", K::Bool, "Sperren gelten auch für Projekt- und Phasenzuordnungen", 2, 0, "N", -1, nullptr, nullptr},
    {"SperreSpesen", K::Bool, "Sperren gelten auch für Spesen", 2, 0, "Y", -1, nullptr, nullptr},
    {"SperreAuslagen", K::Bool, "Sperren gelten auch für Auslagen", 2, 0, "Y", -1, nullptr, nullptr},
    {"SperreFreigaben", K::Bool, "Sperren durch Benutzer-Freigaben", 2, 0, "N", -1, nullptr, nullptr},
    {"StandardPhase", K::Bool, "Standardphase zuordnen", 2, 0, "Y", -1, nullptr, nullptr},
    {"DefaultVerrechnungsartAuslagenProjekt", K::Choice, "Verrechnungsart Auslagen für neue Projekte", 2, 0, "0", -1, nullptr, "\"nicht festgelegt\",\"verrechnen\",\"weiterleiten\""},
    {"SperrdatumVerrechnen", K::Date, "Sperrdatum Rechnungen", 3, 0, "", -1, nullptr, nullptr},
    {"ProjektleiterMayModify", K::Bool, "Projektleiter darf Leistungen ändern", 2, 0, "Y", -1, nullptr, nullptr},
    {"SpesenMWSTRunden", K::Bool, "MWST auf Spesen und Auslagen runden", 2, 0, "N", -1, nullptr, nullptr},
    {"DispPhasenSummen", K::Bool, "Summen anzeigen", 2, 0, "Y", -1, nullptr, nullptr},
    {"FreigabeSpesen", K::Bool, "Spesen müssen freigegeben werden", 2, 0, "N", -1, nullptr, nullptr},
    {"FreigabeAuslagen", K::Bool, "Auslagen müssen freigegeben werden", 2, 0, "N", -1, nullptr, nullptr},
    {"AutoSetProjektBeschrieb", K::Bool, "Projekt Beschrieb automatisch setzen", 2, 0, "Y", -1, nullptr, nullptr},
    {"FilterLieferantOnKrediCode", K::Bool, "Auswahl von Lieferanten nur mit Kreditor PK", 2, 0, "N", -1, nullptr, nullptr},
    {"CheckSperreAfterDatumChanged", K::Bool, "Bei Datumsänderung Sperrdatum erneut prüfen", 2, 0, "Y", -1, nullptr, nullptr},
    {"ShowTimer", K::Bool, "Timer für Leistungserfassung anzeigen", 2, -1, nullptr, -1, nullptr, nullptr},
    {"TimerRoundUp", K::Bool, "Bei Timer-Erfassung Zeit aufrunden", 2, -1, "Y", -1, nullptr, nullptr},
    {"ShowPraesenzList", K::Bool, "Präsenzzeitenliste für Leistungserfassung anzeigen", 2, 1, nullptr, -1, nullptr, nullptr},
    {"ShowWochenUebersicht", K::Bool, "Wochenübersicht für Leistungserfassung anzeigen", 2, 1, nullptr, -1, nullptr, nullptr},
    {"ShowSollzeit", K::Bool, "Sollzeit Übersicht für Leistungserfassung anzeigen", 2, 1, nullptr, -1, nullptr, nullptr},
    {"ShowVerflechtungen", K::Bool, "Angaben zu Projektverflechtungen anzeigen (Konfliktsuche)", 2, 0, nullptr, -1, nullptr, nullptr},
    {"AnsaetzeNichtRunden", K::Bool, "Stundensätze nicht runden (bei Verwendung als Bruttoansätze)", 2, 0, "N", -1, nullptr, nullptr},
    {"PhasenStatus", K::Choice, "Status für neue Projektphasen", 2, 0, "1", -1, nullptr, "Angebot,Erteilt"},
    {"PreloadProjekteAktiv", K::Bool, "Aktive Projekte beim Programmstart einlesen", 2, 0, "Y", -1, nullptr, nullptr},
    {"ProjektSperreKreditorGebucht", K::Bool, "Projektzuordnung von gebuchten Auslagen und Spesen sperren", 2, 0, "N", -1, nullptr, nullptr},
    {"LaengeRechnungsnummer", K::Int, "Länge Rechnungsnummer", 3, 0, "8", -1, nullptr, nullptr},
    {"PraefixRechnungsnummer", K::Str, "Präfix Rechnungsnummer", 3, 0, "9904", -1, nullptr, nullptr},
    {"NaechsteRechnungsnummer", K::Str, "Nächste Rechnungsnummer", 3, 0, "", -1, nullptr, nullptr},
    {"MWSTTypDefault", K::Obj, "Standard MWST-Typ", 3, 0, nullptr, 1, "Mwsttyp.allInstances", nullptr},
    {"VESRBESRAuswahl", K::Choice, "VESR oder BESR verwenden?", 3, 0, "1", -1, nullptr, "VESR,BESR"},
    {"BESR-Bank", K::Obj, "BESR-Bank", 3, 0, nullptr, 2, "adresseintrag", nullptr},
    {"BESRKndnNr", K::Str, "BESR-Kunden-Identifikations-Nummer", 3, 0, "000000", -1, nullptr, nullptr},
    {"VESRKndnNr", K::Str, "VESR-Teilnehmer-Nummer", 3, 0, "00-000000-0", -1, nullptr, nullptr},
    {"VESRRefNrLaenge", K::Choice, "VESR-Referenznummerlänge", 3, 0, "1", -1, nullptr, "16-stellig,27-stellig"},
    {"PKNrLaenge", K::Int, "Anzahl Stellen für die Personenkontonummer", 3, 0, "0", -1, nullptr, nullptr},
    {"VESRBelegart", K::Choice, "VESR-Belegart", 3, 0, "0", -1, nullptr, "ESR(Betragvorgedruckt),ESR+(Betragleer)"},
    {"ShowVesrAscii", K::Bool, "Sonderzeichen in VESR Referenznummer als ASCII Code darstellen", 3, 0, nullptr, -1, nullptr, nullptr},
    {"RechDefaultManipulationenVerdeckt", K::Bool, "Gesamtbetrags-Manipulationen standardmässig verdeckt?", 3, 0, "Y", -1, nullptr, nullptr},
    {"RechnungAutoFill", K::Bool, "Neue Rechnung automatisch mit offenen Einträgen füllen", 3, 0, "Y", -1, nullptr, nullptr},
    {"RechValutaDatumBis", K::Bool, "Bis Datum für Rechnung Valutadatum berücksichtigen", 3, 0, "Y", -1, nullptr, nullptr},
    {"RechnungBelegDirektBuchen", K::Bool, "Beleg direkt buchen?", 4, 0, "N", -1, nullptr, nullptr},
    {"ErtragskontoLeistungen", K::Str, "Ertragskonto Leistungen", 4, 0, "3400", 6, "DEBI", nullptr},
    {"ErtragskontoSpesen", K::Str, "Ertragskonto Spesen", 4, 0, "3407", 6, "DEBI", nullptr},
    {"ErtragskontoAuslagen", K::Str, "Ertragskonto Auslagen", 4, 0, "3200", 6, "DEBI", nullptr},
    {"VorschussKonto", K::Str, "Vorschusskonto", 4, 0, "2030", 6, "DEBI", nullptr},
    {"DebitorenKonto", K::Str, "Debitoren-Sammelkonto", 4, 0, "1100", 6, "DEBI", nullptr},
    {"AufwandkontoSpesen", K::Str, "Aufwandkonto Spesen", 4, 0, "", 6, "DEBI", nullptr},
    {"AufwandkontoAuslagen", K::Str, "Aufwandkonto Auslagen", 4, 0, "", 6, "DEBI", nullptr},
    {"RabattKonto", K::Str, "Rabatt-Konto", 4, 0, "", 6, "DEBI", nullptr},
    {"AutoUpdateDebitor", K::Bool, "Debitor Adresse beim Buchen überschreiben", 4, 0, "N", -1, nullptr, nullptr},
    {"BuchungsText", K::Str, "Buchungstext", 4, 0, "%nummer%, %projekt.beschrieb%", -1, nullptr, nullptr},
    {"KrediSammelText", K::Str, "Buchungstext Kreditor Sammelbuchung", 4, 0, "", -1, nullptr, nullptr},
    {"KrediDetailText", K::Str, "Buchungstext Kreditor Detailbuchungen", 4, 0, "", -1, nullptr, nullptr},
    {"UseDebiMitarbeiterKST", K::Bool, "Mitarbeiter-Kostenstelle für Debitorbuchungen verwenden", 4, 0, "Y", -1, nullptr, nullptr},
    {"UseKrediMitarbeiterKST", K::Bool, "Mitarbeiter-Kostenstelle für Kreditorbuchungen verwenden", 4, 0, "Y", -1, nullptr, nullptr},
    {"KrediUseProjektMandant", K::Bool, "Für Kreditor Buchungen Mandant von Projekt verwenden", 4, 0, "Y", -1, nullptr, nullptr},
    {"DebiKondition", K::Obj, "Zahlungskonditionen Debitoren", 4, 0, nullptr, 1, "Debikondition.allInstances->orderby(code)", nullptr},
    {"KrediKondition", K::Obj, "Zahlungskonditionen Kreditoren", 4, 0, nullptr, 1, "Kredikondition.allInstances->orderby(code)", nullptr},
    {"AuswertShowKennzahlen", K::Bool, "Kennzahlen anzeigen", 5, 0, "Y", -1, nullptr, nullptr},
    {"Kostenberechnung", K::Choice, "Methode Kostenberechnung", 5, 0, "0", -1, nullptr, "Normkosten,Lohn-/Gemeinkosten"},
    {"AuswStandardDisp", K::Str, "Benchmarking Standard Anzeige", 99, -1, "", -1, nullptr, nullptr},
    {"PlanungsIntervall", K::Choice, "Standard-Planungsintervall für Resourcenplanung", 8, 0, "2", -1, nullptr, "Tag,Woche,Monat"},
    {"ShowResourceSubDetail", K::Bool, "Ressourcenplan für Detailzeile anzeigen", 8, -1, "Y", -1, nullptr, nullptr},
    {"ResourcePlanEbene", K::Choice, "Planungsebene für neue Projekte", 8, 0, "0", -1, nullptr, "Projekt,Phasen"},
    {"PendenzenVorschauTage", K::Int, "Anzahl Tage Vorschau in pendenten Aktivitäten", 9, 0, "30", -1, nullptr, nullptr},
    {"HandleSendEmail", K::Bool, "Kalmor Dialog beim Senden von Mails anzeigen (Outlook)", 9, 1, "N", -1, nullptr, nullptr},
    {"EmailOrdner", K::Str, "Unterordner für E-Mail Dokumente", 9, 0, "", -1, nullptr, nullptr},
    {"ShowFavoriten", K::Bool, "Favoriten in Such-Dialogen anzeigen", 0, 1, "Y", -1, nullptr, nullptr},
    {"SearchInactiveEntries", K::Bool, "Deaktivierte Einträge in Such-Dialogen berücksichtigen (Standardwert)", 0, 0, "N", -1, nullptr, nullptr},
    {"DocLinkToProject", K::Bool, "Projekt-Zuordnung von Dokumenten via Addins sicherstellen", 9, -1, "N", -1, nullptr, nullptr},
    {"Kalenderansicht", K::Choice, "Standard Kalenderansicht", 9, 1, "0", -1, nullptr, "Woche,Monat"},
    {"AktivitaetstypEmail", K::Obj, "Standard Aktivitätstyp für Emails (Outlook Addin)", 9, 0, nullptr, 1, "Aktivitaetstyp.allInstances", nullptr},
    {"AktivitaetstypDokument", K::Obj, "Standard Aktivitätstyp für Dokumente (Word-Berichte)", 9, 0, nullptr, 1, "Aktivitaetstyp.allInstances", nullptr},
    {"DocStoreAbsolutePath", K::Bool, "Absolute Dokumentpfade auf Aktivitäten speichern", 9, 0, "N", -1, nullptr, nullptr},
    {"FormPosTapi", K::Str, "Position des Anrufe Fensters", 99, 1, "", -1, nullptr, nullptr},
    {"TeleTaetigkeit", K::Obj, "Tätigkeit für Telefonanrufe", 10, 0, nullptr, 1, "Taetigkeit.allInstances->select(aktiv)", nullptr},
    {"TeleCountryCode", K::Str, "Landesvorwahl (ohne 00)", 10, 0, nullptr, -1, nullptr, nullptr},
    {"TeleDialExtension", K::Obj, "Extension für Telefonwahl (ausgehend)", 10, 1, nullptr, 1, "Extensioneintrag.allInstances->select(kind.sqllike('TELE%'))", nullptr},
    {"TeleDialWithURI", K::Bool, "Wählen via URI unterstützen", 10, 0, "Y", -1, nullptr, nullptr},
    {"ShowTextInWeeklyView", K::Bool, "Leistungstext in Wochenerfassung anzeigen", 11, -1, "N", -1, nullptr, nullptr},
    {"UseOpenId", K::Bool, "OpenID Authentifizierung unterstützen", 11, -1, "N", -1, nullptr, nullptr},
    {"ShowMonthValidation", K::Bool, "Monatsfreigabe anzeigen", 11, -1, "N", -1, nullptr, nullptr},
    {"PasswordRequirements", K::Choice, "Kalmor Passwort Anforderungen", 12, 0, "0", -1, nullptr, "PR_Keine,PR_Gross/Klein,PR_Ziffern,PR_Sonderzeichen"},
    {"PasswordLength", K::Int, "Kalmor Passwort Minimallänge", 12, 0, "0", -1, nullptr, nullptr},
    {"LDAPServerAddress", K::Str, "LDAP Server Adresse", 12, 0, "", -1, nullptr, nullptr},
    {"LDAPServerPort", K::Str, "LDAP Server Port", 12, 0, "", -1, nullptr, nullptr},
    {"LDAPAdmin", K::Obj, "LDAP Administrator", 12, 0, nullptr, 1, "Rechttyp.allInstances->select(bezeichnung='super').benutzerRechte.benutzer->select(oclIsKindOf(Benutzergruppe))->oclAsType(Benutzergruppe).benutzer->asSet", nullptr},
    {"LDAPDomainName", K::Str, "LDAP Authentisierung über Domain", 12, 0, "", -1, nullptr, nullptr},
    {"LDAPSCertThumbprint", K::Str, "LDAPS Zertifikat-Fingerabdruck", 12, 0, "", -1, nullptr, nullptr},
};

// Maps the kind to its concrete property class and returns the new object through the common base,
// so that the caller can fill all kinds alike. The caller uses the result without testing it for
// null, hence each enumerator needs a case here.
TProperty* NewSetting(K kind) {
    // Has no default label, which lets a compiler warn when an enumerator is added without a case.
    switch (kind) {
    case K::Str: return CreateDefault<TStringProperty>();
    case K::Bool: return CreateDefault<TBooleanProperty>();
    case K::Int: return CreateDefault<TIntegerProperty>();
    case K::Choice: return CreateDefault<TAuswahlProperty>();
    // The later static_cast to TObjectProperty for MWSTTypDefault relies on this class being
    // created for Obj.
    case K::Obj: return CreateDefault<TObjectProperty>();
    case K::Date: return CreateDefault<TDateTimeProperty>();
    }
    // Reached only with a value outside the enumerators; it gives the function a return on that
    // path too.
    return nullptr;
}

// Gives the same "Y" and "N" texts that the Bool rows hold, so that computed and fixed defaults
// are written through the same call. The literals live as long as the program, so the pointer may
// be kept.
const char* YesNo(bool yes) { return yes ? "Y" : "N"; }

// The value of the settings whose default depends on the database or the
// program; nullptr for the others.
std::optional<std::string> SpecialValue(const std::string& name, bool newDatabase) {
    // The documents live in the user's data folder, not beside the program.
    if (name == "GlobalDokPfad") {
        // An empty result means that no data folder is known; the path then falls back to the
        // program folder.
        const std::string data = GetAppDataDir();
        // The two paths are joined differently: a slash is put after the data folder, whereas the
        // program folder is used as it comes and has to end with its separator. With "/home/x/app"
        // as data folder the result is "/home/x/app/Dokumente".
        return data.empty() ? GetProgramDir() + "Dokumente" : data + "/Dokumente";
    }
    // Joined without a separator as well, so it depends on the program folder text ending in one.
    if (name == "GlobalWordTemplatePath") return GetProgramDir() + "Reports";
    // Country and language both come from DefaultCodes. Their rows have a null Value, so without
    // these two branches the settings would be created with no value.
    if (name == "DefaultCountry") return DefaultCodes().Country;
    if (name == "Language") return DefaultCodes().Language;
    // A new database gets "N" and an existing one "Y": a database that is being upgraded starts
    // with these two switched on.
    if (name == "ShowOrdnerList" || name == "ShowVesrAscii") return YesNo(!newDatabase);
    // The reverse of the line before: "Y" in a new database, "N" in an existing one, where these
    // functions therefore do not appear switched on after an upgrade.
    if (name == "DublettenCheck" || name == "ShowTimer" || name == "ShowPraesenzList" ||
        name == "ShowWochenUebersicht" || name == "ShowSollzeit")
        return YesNo(newDatabase);
    // Takes over the current value of FirmaStringrepOrt. That row stands earlier in the table, so
    // by now the setting has been found or has just been created with "N". If it cannot be found,
    // the result is "N".
    if (name == "EffFirmaStringrepOrt") {
        TProperty* source = Setting("FirmaStringrepOrt");
        return YesNo(source && source->AsBoolean());
    }
    // Position 1 in the list of Jargon, "Projekte,Mandate", is "Mandate"; only then is the default
    // "Y". Jargon stands earlier in the table and is created with "0", so a new database gets "N"
    // here.
    if (name == "ShowVerflechtungen") return YesNo(GetIntegerProperty("Jargon") == 1);
    // Tells the caller to use the Value of the row. An empty string would not do that: the caller
    // tests whether a result is present, not whether it has text.
    return std::nullopt;
}

}  // namespace

// Clears out nameless settings, then walks the table and creates what is missing. It can run again
// on the same database: rows whose setting is found are skipped, so values that users changed
// stay. Only the removal of nameless settings, the removal of SQLOrdnerDialog and the call of
// NormalVatType happen on each run.
void CreateDefaultSettings() {
    // Version number 0 stands for a database that is just being set up. It is read once, so all
    // rows of a run are judged by the same answer.
    const bool newDatabase = GetDbVersionNumber() == 0;
    // A list taken before anything is created, so the loop below cannot touch settings made in
    // this run. After that loop it may hold pointers to deleted objects and must not be used
    // again.
    std::vector<TKernObject*> settings = AllOf<TProperty>();
    // Goes from the back to the front and deletes settings without a name, which no lookup by name
    // could match to a row.
    for (auto it = settings.rbegin(); it != settings.rend(); ++it)
        if (Text(*it, "PropertyName").empty()) (*it)->Delete();

    // The order of the rows matters, since SpecialValue reads settings created by earlier rows:
    // EffFirmaStringrepOrt needs FirmaStringrepOrt, and ShowVerflechtungen needs Jargon. Moving a
    // source row behind its reader would make the reader see no value on a new database.
    for (const SettingRow& row : kSettings) {
        // Made a std::string so that the comparisons with literals below compare text; with the
        // plain pointer they would compare addresses.
        const std::string name = row.Name;
        // Stands before the check for an existing setting, so SQLOrdnerDialog is removed even in a
        // database that already has TreeViewStandard.
        if (name == "TreeViewStandard") DeleteSetting("SQLOrdnerDialog");
        // Stays null for all rows but MWSTTypDefault and is used again only at the end of the pass
        // for that row.
        TKernObject* normalVat = nullptr;
        // Called before the existence check, so it runs even if MWSTTypDefault is already there
        // and its result is not needed.
        if (name == "MWSTTypDefault") normalVat = NormalVatType();
        // Nothing below runs for an existing setting, not even for its caption or scope. A changed
        // row therefore reaches only databases that lack the setting; for the others an upgrade
        // step has to make the change, as TIdConv5803003 does for the scope of ShowTimer.
        if (Setting(name)) continue;
        TProperty* setting = NewSetting(row.Kind);
        // The name is what later lookups go by, including those of SpecialValue for rows further
        // down and of the next run of this function.
        SetText(setting, "PropertyName", name);
        SetText(setting, "PropertyCaption", row.Caption);
        SetInt(setting, "Gruppe", row.Group);
        // CurrencyRoundToNearest has -1 and so keeps the scope that the new object came with,
        // whereas 0 in the row of Firma is assigned.
        if (row.Scope >= 0) SetCode(setting, "Scope", row.Scope);
        if (row.AuswahlTyp >= 0) SetCode(setting, "AuswahlTyp", row.AuswahlTyp);
        // A null pointer must be kept away from SetText, which takes a text; the same holds for
        // the list below.
        if (row.Expression) SetText(setting, "Expression", row.Expression);
        if (row.List) SetText(setting, "Auswahlliste", row.List);
        // A computed value takes precedence over the one in the row. Otherwise "1" of
        // RundenMinuten is written as it stands, "" of the Str row AufwandkontoSpesen is written
        // as an empty text, and "" of the Date row Sperrdatum is passed over. Obj rows have a null
        // Value and get nothing here.
        if (const std::optional<std::string> special = SpecialValue(name, newDatabase))
            setting->SetStringRepresentation(1, *special);
        else if (row.Value && (*row.Value || row.Kind == K::Str))  // an empty number or date stays null
            setting->SetStringRepresentation(1, row.Value);
        // An object cannot be given as text in the table, so this default is assigned directly.
        // The cast is valid because the row has the kind Obj.
        if (name == "MWSTTypDefault") static_cast<TObjectProperty*>(setting)->SetObject(normalVat);
    }
}

// Counts the rows of the table, not the settings created or present in a database. It follows the
// table by itself when rows are added.
size_t DefaultSettingCount() { return std::size(kSettings); }

}  // namespace kalmor
