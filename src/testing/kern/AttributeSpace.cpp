/*
 * Supplies the model text and the set-up, opening and tear-down behind the attribute-type tests.
 * SetUp fixes the format settings and opens nothing; a test, or WerteSpace on its behalf, then
 * calls Open, which builds the object space and makes its system the default one. System, New and
 * AddLanguage reach into that space, so they need Open first. TearDown takes things apart in the
 * order attributes, default system, object space.
 */
#include "testing/kern/AttributeSpace.h"

#include "kern/KernAttributes.h"
#include "platform/FormatSettings.h"

namespace kalmor::test {

// "Werte" holds an attribute of every value type; "Language" gives the
// languages; "Projekt" and "Teilprojekt" are classes for type lists.
const char* const kAttributeModel = R"(VERSION 16
( Model "Attributmodell" "" "" "Wurzel" "<default>" "" 1
( Classes
( Class "Wurzel" "<Name>" 0 35 "<NONE>" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
( Class "Werte" "<Name>" 0 40 "Wurzel" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes
    ( Attribute "Text" "<Name>" "String" FALSE TRUE FALSE FALSE 10 "<Name>" "<default>" )
    ( Attribute "Name" "<Name>" "XonString" FALSE TRUE FALSE FALSE 255 "<Name>" "<default>" )
    ( Attribute "Notiz" "<Name>" "XonString" FALSE FALSE FALSE FALSE 255 "<Name>" "<default>" )
    ( Attribute "Zahl" "<Name>" "Integer" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Anzahl" "<Name>" "integer" FALSE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Faktor" "<Name>" "Float" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Betrag" "<Name>" "Currency" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Preis" "<Name>" "XonCurrency" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Datum" "<Name>" "Date" FALSE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Termin" "<Name>" "DateTime" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Zeit" "<Name>" "Time" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Bild" "<Name>" "Blob" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Pflichtbild" "<Name>" "Blob" FALSE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Anhang" "<Name>" "BlobContent" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Dokument" "<Name>" "XonBlob" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Aktiv" "<Name>" "Boolean" FALSE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Art" "<Name>" "AbwesenheitsArt" FALSE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Monat" "<Name>" "YearMonth" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Typen" "<Name>" "TypeList" TRUE TRUE FALSE FALSE 255 "<Name>" "<default>" )
    ( Attribute "Titel" "<Name>" "MLString" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" ) )
  ( Methods ) )
( Class "Vorlage" "<Name>" 0 46 "Wurzel" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes ( Attribute "Sprache" "<Name>" "TBALanguage" FALSE TRUE FALSE FALSE 0 "<Name>" "<default>" ) )
  ( Methods ) )
( Class "Language" "<Name>" 0 41 "Wurzel" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes
    ( Attribute "IntValue" "<Name>" "Integer" FALSE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "LanguageName" "<Name>" "String" FALSE TRUE FALSE FALSE 10 "<Name>" "<default>" ) )
  ( Methods ) )
( Class "Projekt" "<Name>" 0 42 "Wurzel" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
( Class "Teilprojekt" "<Name>" 0 43 "Projekt" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
( Class "Auftrag" "<Name>" 0 44 "Projekt" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
( Class "Kunde" "<Name>" 0 45 "Wurzel" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) ) )
( Associations ) )
)";


// Fixed settings keep the texts that the tests compare independent of the locale of the machine.
// The object space is left to Open, because tests choose their own model and persistence.
void AttributeSpace::SetUp() { SetFormatSettings(SwissGermanFormatSettings()); }

// The system must exist before it can become the default, so the space is built first. With
// persistent false there is no fake database behind it.
void AttributeSpace::Open(const char* modelText, bool persistent) {
    space_ = std::make_unique<ObjectSpace>(persistent, modelText);
    TKernSystem::SetDefaultSystem(space_->System());
}

// Needs a model with the class "Language", as kAttributeModel has. The members are looked up with
// a lower-case first letter, although the model text declares them as "IntValue" and
// "LanguageName".
void AttributeSpace::AddLanguage(int code, const std::string& name) {
    TKernObject* language = New("Language");
    Member<TBAInteger>(language, "intValue")->SetAsInteger(code);
    Member<TBAString>(language, "languageName")->SetAsString(name);
}

void AttributeSpace::TearDown() {
    // The attributes handed out by Free belong to this fixture. They go newest first and while the
    // object space still stands.
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) delete *it;
    owned_.clear();
    // A test that never called Open has no space to close.
    if (space_) {
        // Cleared before the space goes, so that the default never points to a freed system.
        TKernSystem::SetDefaultSystem(nullptr);
        space_.reset();
    }
}

}  // namespace kalmor::test
