/*
 * Holds the rows of the domain enumerations in one table and derives the rest from it: the value
 * lists behind the attribute classes, the row lookup and the list of type names. A macro generates
 * the constructors and the value list access for each class, tied to its table by the type name. A
 * second table pairs the same names with class factories, and StartXonValueSets and
 * StopXonValueSets walk it to register and remove the types. The type name is thus the key that
 * links the parts, and it must be spelled alike in all of them.
 */
#include "kern/xonValueSets.h"

#include <map>

#include "kern/KernAttributes.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernRegistries.h"

namespace kalmor {

namespace {

// One enumeration: the name it is registered under and its rows.
struct Table {
    const char* TypeName;
    std::vector<TXonValueSetEntry> Rows;
};

// The tables in registration order; rows in list order (the first row is the
// value of a new attribute).
const std::vector<Table>& Tables() {
    // Built on the first call and shared from then on. The position of a row and its code are
    // independent: "AbwesenheitsArt" lists code 1 before code 0, so its first row is "Ferien" with
    // code 1. Since codes are what is stored, renumbering a row would change the meaning of
    // existing data, while a caption can change without that effect.
    static const std::vector<Table> tables = {
        {"Geschlecht", {{0, "männlich", "M"}, {1, "weiblich", "F"}, {2, "Firma", "C"}}},
        {"RechnungsIntervall",
         {{0, "kein", "K"}, {1, "monatlich", "M"}, {2, "quartalsweise", "Q"}, {3, "halbjährlich", "H"},
          {4, "jährlich", "J"}}},
        {"ProjektTyp", {{0, "Auftragsprojekt", "ptA"}, {1, "internes Projekt", "ptI"}, {2, "Produktprojekt", "ptProdukt"}}},
        {"Prioritaet", {{0, "hoch", "H"}, {1, "normal", "N"}, {2, "tief", "T"}}},
        {"ProjektMWST", {{0, "Normal", "N"}, {1, "Export", "E"}, {2, "Keine", "K"}}},
        {"KTInfoTyp", {{0, "Nicht zugeordnet", "N"}, {1, "Offen", "O"}, {2, "Verrechnet", "A"}, {3, "Beides", "B"}}},
        {"PropertyScope", {{0, "Global", "G"}, {1, "Bearbeiter", "B"}, {2, "Maschine", "A"}}},
        {"AbfrageOperator",
         {{0, "Anfügen", "+"}, {1, "Auschliessen", "-"}, {2, "Schnittmenge", "^"}, {3, "Expression", "e"}}},
        {"AuslageStatus", {{0, "geplant", "P"}, {1, "bestellt", "B"}, {2, "eingegangen", "E"}}},
        {"ZusatzfeldType",
         {{0, "Zeichen", "S"}, {1, "Wahr, Falsch", "B"}, {2, "Ganzzahl", "I"}, {3, "Minuten", "M"},
          {4, "Festkommazahl", "C"}, {5, "Datum", "D"}, {6, "Text", "T"}, {7, "Bild", "P"}, {8, "Objekt", "O"},
          {9, "Auswahl", "X"}}},
        {"AuswahlTyp",
         {{0, "Keine", "NON"}, {1, "Objektauswahl", "OBJ"}, {2, "Adressenauswahl", "A"}, {3, "Kalmor Ordner", "ORD"},
          {4, "Fileauswahl", "F"}, {5, "Ordnerauswahl", "P"}, {6, "Via Extension", "EXT"}}},
        {"ProjektphaseStatus", {{0, "Angebot", "0"}, {1, "Erteilt", "1"}, {2, "Abgeschlossen", "2"}, {3, "Abgelehnt", "3"}}},
        {"ProjectionType", {{0, "Phasen", "PH"}, {1, "Projekte", "PR"}, {2, "Bearbeiter", "B"}}},
        {"KontaktArt",
         {{0, "Telefon", "T"}, {1, "EMail", "E"}, {2, "Schriftlich", "S"}, {3, "Vor Ort", "V"}, {4, "Notiz", "N"},
          {5, "Im Haus", "H"}}},
        {"AbwesenheitsArt", {{1, "Ferien", "F"}, {0, "Frei", "R"}, {2, "Kompensation", "K"}}},
        {"EventType",
         {{0, "EventType.None", "N"}, {1, "EventType.Create", "CR"}, {2, "EventType.Changed", "CH"},
          {3, "EventType.Login", "LI"}, {4, "EventType.Delete", "DL"}, {5, "EventType.Businesslogic", "BL"}}},
        {"PlanungsIntervall", {{0, "Tag", "T"}, {1, "Woche", "W"}, {2, "Monat", "M"}}},
        {"ResourceValueType", {{0, "Berechnet", "C"}, {1, "Gesetzt", "S"}, {2, "Gemischt", "M"}}},
        {"OutputFormat", {{0, "Office", "O"}, {1, "PDF", "P"}}},
    };
    return tables;
}

// Builds the value list of one enumeration once; it lives until the process ends.
TBAValueSetValueList* BuildList(const char* typeName) {
    auto* list = new TBAValueSetValueList;
    // The order of the two texts decides which representation they become. For "Geschlecht" code 0
    // gets "M" as representation 1 and "männlich" as 2; for "Prioritaet" code 0 gets "hoch" as 1
    // and "H" as 2.
    bool shortFirst = std::string(typeName) == "Geschlecht";
    // A type name without a table yields no rows, and so an empty value list rather than an error.
    // A misspelt name in the macro calls below would show up that way.
    for (const TXonValueSetEntry& e : XonValueSetEntries(typeName)) {
        if (shortFirst) list->Add(e.Code, {e.ShortCode, e.Caption});
        else list->Add(e.Code, {e.Caption, e.ShortCode});
    }
    return list;
}

}  // namespace

// Searches the tables one by one for an exact match, upper and lower case included. The rows are
// returned as a copy, but their texts point to string literals and stay valid for the whole run.
std::vector<TXonValueSetEntry> XonValueSetEntries(const std::string& typeName) {
    for (const Table& t : Tables())
        if (typeName == t.TypeName) return t.Rows;
    return {};
}

const std::vector<std::string>& XonValueSetTypeNames() {
    // The lambda runs once, on the first call; later calls return the same vector, so references
    // to it stay valid.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const Table& t : Tables()) n.push_back(t.TypeName);
        return n;
    }();
    return names;
}

// Adds the comparison with an integer attribute; other partners go to the base class.
int TXonValueSet::CompareToAs(TKernCompareType kind, TKernElement* other) {
    if (auto* i = dynamic_cast<TBAInteger*>(other)) {
        // Against an integer just the default kind has a meaning, as there is no text to compare
        // on that side.
        if (kind != ctDefault) CompareTypeError(kind);
        if (EitherIsNull(this, i)) return CompareNull(i);
        // The result is the plain difference, not limited to -1, 0 and 1: code 2 against the
        // integer 5 gives -3. Callers should look at the sign.
        return GetValueCode() - i->GetAsInteger();
    }
    return TBAValueSet::CompareToAs(kind, other);
}

// Generates the members declared by the header's macro. InitializeValueSet is called in the
// constructors of the final class and not in TXonValueSet, because virtual calls made while a base
// constructor runs do not reach the overrides of the derived class, here GetValues. Values keeps
// its list in a function-level static, so each class has one list of its own, built on first use
// and shared by its instances.
#define KALMOR_XON_VALUE_SET_IMPL(Name, TypeName)                                              \
    Name::Name(TKernElement* owningElement) : TXonValueSet(owningElement) { InitializeValueSet(); } \
    Name::Name(TKernElement* owningElement, TKernMemberRTInfo* memberInfo)                     \
        : TXonValueSet(owningElement, memberInfo) {                                            \
        InitializeValueSet();                                                                  \
    }                                                                                          \
    TBAValueSetValueList* Name::GetValues() { return Values(); }                               \
    TBAValueSetValueList* Name::Values() {                                                     \
        static TBAValueSetValueList* const list = BuildList(TypeName); /* a constant table */  \
        return list;                                                                           \
    }

// The second argument must be a type name from Tables(). It need not follow the class name:
// TBAProjektMWSTTyp belongs to "ProjektMWST".
KALMOR_XON_VALUE_SET_IMPL(TBAGeschlecht, "Geschlecht")
KALMOR_XON_VALUE_SET_IMPL(TBARechnungsIntervall, "RechnungsIntervall")
KALMOR_XON_VALUE_SET_IMPL(TBAProjektTyp, "ProjektTyp")
KALMOR_XON_VALUE_SET_IMPL(TBAPrioritaet, "Prioritaet")
KALMOR_XON_VALUE_SET_IMPL(TBAProjektMWSTTyp, "ProjektMWST")
KALMOR_XON_VALUE_SET_IMPL(TBAKTInfoTyp, "KTInfoTyp")
KALMOR_XON_VALUE_SET_IMPL(TBAPropertyScope, "PropertyScope")
KALMOR_XON_VALUE_SET_IMPL(TBAAbfrageOperator, "AbfrageOperator")
KALMOR_XON_VALUE_SET_IMPL(TBAAuslageStatus, "AuslageStatus")
KALMOR_XON_VALUE_SET_IMPL(TBAZusatzfeldType, "ZusatzfeldType")
KALMOR_XON_VALUE_SET_IMPL(TBAAuswahlTyp, "AuswahlTyp")
KALMOR_XON_VALUE_SET_IMPL(TBAProjektphaseStatus, "ProjektphaseStatus")
KALMOR_XON_VALUE_SET_IMPL(TBAProjectionType, "ProjectionType")
KALMOR_XON_VALUE_SET_IMPL(TBAKontaktArt, "KontaktArt")
KALMOR_XON_VALUE_SET_IMPL(TBAAbwesenheitsArt, "AbwesenheitsArt")
KALMOR_XON_VALUE_SET_IMPL(TBAEventType, "EventType")
KALMOR_XON_VALUE_SET_IMPL(TBAPlanungsIntervall, "PlanungsIntervall")
KALMOR_XON_VALUE_SET_IMPL(TBAResourceValueType, "ResourceValueType")
KALMOR_XON_VALUE_SET_IMPL(TBAOutputFormat, "OutputFormat")

#undef KALMOR_XON_VALUE_SET_IMPL

}  // namespace kalmor

namespace kalmor {

namespace {
// Links a registry name to the factory that creates the attribute class.
struct XonClass {
    const char* name;
    TKernClassFactory factory;
};

// Has the same names in the same order as Tables(). A new enumeration needs a table there, a
// declaration in the header, an implementation line above and an entry here; without the entry the
// class exists but is not registered.
const std::vector<XonClass>& XonClasses() {
    static const std::vector<XonClass> classes = {
        {"Geschlecht", KernMemberClassFactory<TBAGeschlecht>()},
        {"RechnungsIntervall", KernMemberClassFactory<TBARechnungsIntervall>()},
        {"ProjektTyp", KernMemberClassFactory<TBAProjektTyp>()},
        {"Prioritaet", KernMemberClassFactory<TBAPrioritaet>()},
        {"ProjektMWST", KernMemberClassFactory<TBAProjektMWSTTyp>()},
        {"KTInfoTyp", KernMemberClassFactory<TBAKTInfoTyp>()},
        {"PropertyScope", KernMemberClassFactory<TBAPropertyScope>()},
        {"AbfrageOperator", KernMemberClassFactory<TBAAbfrageOperator>()},
        {"AuslageStatus", KernMemberClassFactory<TBAAuslageStatus>()},
        {"ZusatzfeldType", KernMemberClassFactory<TBAZusatzfeldType>()},
        {"AuswahlTyp", KernMemberClassFactory<TBAAuswahlTyp>()},
        {"ProjektphaseStatus", KernMemberClassFactory<TBAProjektphaseStatus>()},
        {"ProjectionType", KernMemberClassFactory<TBAProjectionType>()},
        {"KontaktArt", KernMemberClassFactory<TBAKontaktArt>()},
        {"AbwesenheitsArt", KernMemberClassFactory<TBAAbwesenheitsArt>()},
        {"EventType", KernMemberClassFactory<TBAEventType>()},
        {"PlanungsIntervall", KernMemberClassFactory<TBAPlanungsIntervall>()},
        {"ResourceValueType", KernMemberClassFactory<TBAResourceValueType>()},
        {"OutputFormat", KernMemberClassFactory<TBAOutputFormat>()},
    };
    return classes;
}
}  // namespace

void StartXonValueSets() {
    TKernMemberTypeList& types = MemberTypes();
    // The common base is entered first and gets no class factory, as it is not meant to be created
    // itself.
    types.AddMemberType("XonValueSet", TXonValueSet::StaticClass(), false);
    for (const XonClass& c : XonClasses()) {
        // The factory entry also carries the class, so one row here serves both registrations.
        RegisterKernClassFactory(c.factory);
        types.AddMemberType(c.name, c.factory.Class, true);
    }
}

void StopXonValueSets() {
    // Without a registry there is nothing to remove, and MemberTypes() is not called.
    if (!MemberTypesAssigned()) return;
    TKernMemberTypeList& types = MemberTypes();
    // The enumerations go first and their base last, the reverse of the start. Names no longer
    // registered are skipped, so a second stop does nothing.
    for (const XonClass& c : XonClasses())
        if (types.DescriptorByName(c.name)) types.RemoveMemberType(c.name);
    if (types.DescriptorByName("XonValueSet")) types.RemoveMemberType("XonValueSet");
}

}  // namespace kalmor
