/*
 * Builds the fixture once and hands out one shared instance of it. On the first call the accessor
 * runs the builder, which sets the evaluator and its limits, turns the model text into a runtime
 * model, creates a system on it and fills that system with a few linked objects. Later calls get
 * the same instance, so whatever one caller changes in the objects is still there for the next.
 * The objects are reached by member name, which ties the strings in the builder to the model text:
 * renaming a class, attribute or role means changing both.
 */
#include "FuzzSpace.h"

#include <sstream>
#include <vector>

#include "kern/KernAttributes.h"
#include "kern/KernMember.h"
#include "kern/KernModel.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "ocl/KernOclOperationRules.h"
#include "platform/FormatSettings.h"

namespace kalmor::fuzz {

namespace {

// The text starts right behind the opening parenthesis so that VERSION is the first line handed to
// the model; a line break there would put an empty line in front. A role is listed with the class
// that carries the member: "Projekte" stands with "Person", and Make reads it from a person.
// "Mitarbeit" names "Einsatz" as its link class, so a person's share in a project (Anteil) sits on
// the link and not on either end. Names are capitalised here, while Make looks members up with a
// small first letter, as in "intValue" for IntValue.
const char* const kModel = R"(VERSION 16
( Model "Fuzz" "" "" "Wurzel" "<default>" "" 1
 ( Classes
  ( Class "Wurzel" "KERN_OBJECT" 0 1 "<NONE>" FALSE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
  ( Class "Person" "<Name>" 0 2 "Wurzel" FALSE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
   ( Attributes
    ( Attribute "Name" "<Name>" "String" TRUE FALSE FALSE FALSE 80 "<Name>" "<default>" )
    ( Attribute "Alter" "<Name>" "Integer" TRUE FALSE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Aktiv" "<Name>" "Boolean" TRUE FALSE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Lohn" "<Name>" "Float" TRUE FALSE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Betrag" "<Name>" "Currency" TRUE FALSE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Geboren" "<Name>" "DateTime" TRUE FALSE FALSE FALSE 0 "<Name>" "<default>" ) )
   ( Methods ) )
  ( Class "Projekt" "<Name>" 0 3 "Wurzel" FALSE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
   ( Attributes ( Attribute "Titel" "<Name>" "String" TRUE FALSE FALSE FALSE 80 "<Name>" "<default>" ) )
   ( Methods ) )
  ( Class "Einsatz" "<Name>" 0 4 "Wurzel" FALSE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
   ( Attributes ( Attribute "Anteil" "<Name>" "Float" TRUE FALSE FALSE FALSE 0 "<Name>" "<default>" ) )
   ( Methods ) )
  ( Class "Werte" "<Name>" 0 5 "Wurzel" FALSE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
   ( Attributes
    ( Attribute "Text" "<Name>" "String" FALSE TRUE FALSE FALSE 10 "<Name>" "<default>" )
    ( Attribute "Name" "<Name>" "XonString" FALSE TRUE FALSE FALSE 255 "<Name>" "<default>" )
    ( Attribute "Zahl" "<Name>" "Integer" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Klein" "<Name>" "SmallInt" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Kurz" "<Name>" "ShortInt" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Wort" "<Name>" "Word" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Oktett" "<Name>" "Byte" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Faktor" "<Name>" "Float" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Betrag" "<Name>" "Currency" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Preis" "<Name>" "XonCurrency" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Datum" "<Name>" "Date" FALSE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Termin" "<Name>" "DateTime" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Zeit" "<Name>" "Time" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Bild" "<Name>" "Blob" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Anhang" "<Name>" "BlobContent" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Dokument" "<Name>" "XonBlob" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Aktiv" "<Name>" "Boolean" FALSE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Art" "<Name>" "AbwesenheitsArt" FALSE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Monat" "<Name>" "YearMonth" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Typen" "<Name>" "TypeList" TRUE TRUE FALSE FALSE 255 "<Name>" "<default>" )
    ( Attribute "Titel" "<Name>" "MLString" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" ) )
   ( Methods ) )
  ( Class "Language" "<Name>" 0 6 "Wurzel" FALSE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
   ( Attributes
    ( Attribute "IntValue" "<Name>" "Integer" FALSE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "LanguageName" "<Name>" "String" FALSE TRUE FALSE FALSE 10 "<Name>" "<default>" ) )
   ( Methods ) ) )
 ( Associations
  ( Association "Fuehrung" "<NONE>" FALSE FALSE
   ( Roles
    ( Role "Manager" "<Name>" FALSE TRUE FALSE "Person" "<Name>" FALSE TRUE "<default>" FALSE )
    ( Role "Children" "<Name>" TRUE TRUE FALSE "Person" "<Name>" FALSE FALSE "<default>" FALSE ) ) )
  ( Association "Mitarbeit" "Einsatz" FALSE FALSE
   ( Roles
    ( Role "Projekte" "<Name>" TRUE TRUE FALSE "Person" "<Name>" FALSE FALSE "<default>" FALSE )
    ( Role "Mitarbeiter" "<Name>" TRUE TRUE FALSE "Projekt" "<Name>" FALSE FALSE "<default>" FALSE ) ) ) ) )
)";

// Unlike the function of the same name in the header, this one gives no empty last line when the
// text ends with a line break: "a\nb\n" yields two lines here and three there. Make finds this one
// first because it lies in the same unnamed namespace.
std::vector<std::string> Lines(const char* text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The cast is unchecked, so the name must be that of an attribute; the name of a role would be
// undefined behaviour.
void Set(TKernObject* object, const char* member, const Variant& value) {
    static_cast<TKernAttribute*>(object->MemberByName(member))->SetAsVariant(value);
}

// Works only for roles that hold a single object, such as "manager". A list role such as
// "projekte" is a TKernMultiLink and must be filled through that type, as Make does for Anna.
void Link(TKernObject* object, const char* role, TKernObject* target) {
    static_cast<TKernObjectReference*>(object->MemberByName(role))->SetKernObject(target);
}

// The result holds plain pointers, so returning it by value copies the pointers and not the
// objects.
FuzzSpace Make() {
    SetFormatSettings(SwissGermanFormatSettings());
    TKernOcl::RegisterAsSystemEvaluator();
    // Lists of a million values are allowed but take seconds each under the
    // sanitizers; a smaller limit keeps the fuzzer exploring.
    SetOclSizeLimit(10000);
    // The system made from this model lives on after Make returns, so the model must not be a
    // local that ends with the function.
    static TKernModel model;  // kept for the whole run
    model.SetModelAsStrings(Lines(kModel));
    FuzzSpace space;
    space.System = TKernSystem::CreateWithRTInfo(nullptr, nullptr, model.CreateRTModel(false, false));
    TKernSystem::SetDefaultSystem(space.System);
    // Gives two Language objects: 0 with "DE" and 1 with "EN".
    for (auto [code, name] : {std::pair{0, "DE"}, std::pair{1, "EN"}}) {
        TKernObject* language = space.System->CreateNewObjectByExpressionName("Language");
        Set(language, "intValue", Variant(int32_t{code}));
        Set(language, "languageName", Variant(std::string(name)));
    }
    // The persons are filled unevenly: alter is set only on Boss, aktiv and lohn only on Anna, and
    // Carl gets just a name. Expressions over all persons therefore meet attributes that were set
    // and others that were not.
    space.Boss = space.System->CreateNewObjectByExpressionName("Person");
    Set(space.Boss, "name", Variant(std::string("Boss")));
    Set(space.Boss, "alter", Variant(int32_t{60}));
    space.Anna = space.System->CreateNewObjectByExpressionName("Person");
    Set(space.Anna, "name", Variant(std::string("Anna")));
    Set(space.Anna, "aktiv", Variant(true));
    Set(space.Anna, "lohn", Variant(1234.5));
    Link(space.Anna, "manager", space.Boss);
    TKernObject* carl = space.System->CreateNewObjectByExpressionName("Person");
    Set(carl, "name", Variant(std::string("Carl")));
    // Completes a chain of three, Carl to Anna to Boss, and makes Carl the one child of Anna. Carl
    // has no pointer of his own in the result and is reached through the space.
    Link(carl, "manager", space.Anna);
    TKernObject* projekt = space.System->CreateNewObjectByExpressionName("Projekt");
    Set(projekt, "titel", Variant(std::string("P1")));
    auto* projekte = static_cast<TKernMultiLink*>(space.Anna->MemberByName("projekte"));
    // Adding the project comes first, as its result selects the link object that belongs to the
    // new entry; the share of 0.5 is then written to that Einsatz.
    Set(projekte->GetLinkObject(projekte->AddKernObject(projekt)), "anteil", Variant(0.5));
    space.Werte = space.System->CreateNewObjectByExpressionName("Werte");
    return space;
}

}  // namespace

FuzzSpace& Space() {
    // A local static is initialised on the first call, and concurrent first calls wait for it. If
    // Make throws, the variable counts as not initialised and the next call runs Make again.
    static FuzzSpace space = Make();
    return space;
}

}  // namespace kalmor::fuzz
