/*
 * Sets up a transient system over a small company model and gives expression tests short helpers
 * to fill and query it. SetUp turns the model text into run-time information and makes the new
 * system the default one; TearDown undoes this in reverse. Tests create persons and projects, link
 * them, and then pass an expression to Eval, ErrorOf or TypeOf. These go through the one evaluator
 * of the system's type information and answer plain strings that a test can compare.
 */
#include "testing/ocl/OclObjectSpace.h"

#include "base/ProcessState.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernModel.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "ocl/KernOcl.h"
#include "platform/FormatSettings.h"
#include "testing/kern/ObjectSpaceFixture.h"

namespace kalmor::test {

namespace {

// The class named in a role is the one that gets the member: "Projekte" stands with Person and
// becomes a person's projekte. "Mitarbeit" names Einsatz as its link class, so each of its links
// has an object of its own, while "Fuehrung" has none. Member access uses the expression names,
// which begin in lower case, such as "titel" for "Titel".
const char* const kFirmaModel = R"(VERSION 16
( Model "Firma" "" "" "FirmaRoot" "<default>" "" 1
 ( Classes
  ( Class "FirmaRoot" "KERN_OBJECT" 0 1 "<NONE>" FALSE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
  ( Class "Person" "<Name>" 0 2 "FirmaRoot" FALSE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
   ( Attributes
    ( Attribute "Name" "<Name>" "String" TRUE FALSE FALSE FALSE 80 "<Name>" "<default>" )
    ( Attribute "Alter" "<Name>" "Integer" TRUE FALSE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Aktiv" "<Name>" "Boolean" TRUE FALSE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Lohn" "<Name>" "Float" TRUE FALSE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Tiefe" "<Name>" "Integer" TRUE FALSE TRUE FALSE 0 "<Name>" "<default>" ) )
   ( Methods ) )
  ( Class "Projekt" "<Name>" 0 3 "FirmaRoot" FALSE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
   ( Attributes ( Attribute "Titel" "<Name>" "String" TRUE FALSE FALSE FALSE 80 "<Name>" "<default>" ) )
   ( Methods ) )
  ( Class "Einsatz" "<Name>" 0 4 "FirmaRoot" FALSE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
   ( Attributes ( Attribute "Anteil" "<Name>" "Float" TRUE FALSE FALSE FALSE 0 "<Name>" "<default>" ) )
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

}  // namespace

void OclObjectSpace::SetUp() {
    SetFormatSettings(SwissGermanFormatSettings());
    // Ocl() casts the system's evaluator to TKernOcl without a check and so relies on this
    // registration.
    TKernOcl::RegisterAsSystemEvaluator();
    model_ = std::make_unique<TKernModel>();
    model_->SetModelAsStrings(ModelLines(kFirmaModel));
    std::unique_ptr<TKernSystemRTInfo> info = model_->CreateRTModel(false, false);
    system_ = TKernSystem::CreateWithRTInfo(nullptr, nullptr, std::move(info));
    TKernSystem::SetDefaultSystem(system_);
}

void OclObjectSpace::TearDown() {
    // The default is cleared first, so that it does not point to a deleted system.
    TKernSystem::SetDefaultSystem(nullptr);
    if (system_ != nullptr) {
        // Tests leave new objects unsaved; they are discarded before the system is deleted. The
        // null check covers a SetUp that failed before the system existed.
        system_->Discard();
        delete system_;
    }
    system_ = nullptr;
    model_.reset();
}

TKernOcl& OclObjectSpace::Ocl() const {
    return *static_cast<TKernOcl*>(system_->GetSystemTypeInfo()->GetEvaluator());
}

TKernObject* OclObjectSpace::NewPerson(const std::string& name, TKernObject* manager) {
    TKernObject* person = system_->CreateNewObjectByExpressionName("Person");
    Set(person, "name", Variant(name));
    // Without a manager the link is left untouched, which makes the person a root of the
    // hierarchy.
    if (manager != nullptr) SetManager(person, manager);
    return person;
}

TKernObject* OclObjectSpace::NewProjekt(const std::string& titel) {
    TKernObject* projekt = system_->CreateNewObjectByExpressionName("Projekt");
    Set(projekt, "titel", Variant(titel));
    return projekt;
}

TKernMember* OclObjectSpace::Member(TKernObject* object, const std::string& expressionName) const {
    TKernMember* member = object->MemberByName(expressionName);
    // A wrong name is recorded as a test failure that shows the name, but the test is not stopped
    // here.
    EXPECT_NE(member, nullptr) << expressionName;
    return member;
}

void OclObjectSpace::Set(TKernObject* object, const std::string& member, const Variant& value) const {
    static_cast<TKernAttribute*>(Member(object, member))->SetAsVariant(value);
}

void OclObjectSpace::SetManager(TKernObject* person, TKernObject* manager) const {
    static_cast<TKernObjectReference*>(Member(person, "manager"))->SetKernObject(manager);
}

TKernObject* OclObjectSpace::Assign(TKernObject* person, TKernObject* projekt, double anteil) const {
    auto* projekte = static_cast<TKernMultiLink*>(Member(person, "projekte"));
    // Adding the project creates the Einsatz object as well, and the returned index is the key to
    // it. The share belongs to that link object, not to the person or the project.
    int index = projekte->AddKernObject(projekt);
    TKernObject* einsatz = projekte->GetLinkObject(index);
    Set(einsatz, "anteil", Variant(anteil));
    return einsatz;
}

std::string OclObjectSpace::Text(TKernElement* value) {
    // No value and an empty list differ: the first gives "<empty>", the second an empty string. A
    // list of "A" and "B" gives "A|B"; a nested list is joined with the same separator, so its
    // borders don't show.
    if (value == nullptr) return "<empty>";
    if (value->InheritsFrom(TKernList::StaticClass())) {
        auto* list = static_cast<TKernList*>(value);
        std::string text;
        for (int i = 0; i < list->GetCount(); ++i) {
            if (i > 0) text += "|";
            text += Text(list->GetElement(i));
        }
        return text;
    }
    return static_cast<TKernDirectElement*>(value)->GetStringRepresentation(1);
}

std::string OclObjectSpace::Eval(TKernElement* element, const std::string& expression) {
    TKernIndirectElement result;
    Ocl().Evaluate(expression, element, nullptr, false, &result);
    // The text is taken while result still exists, because the held value may go with it.
    return Text(result.GetHeldValue());
}

std::string OclObjectSpace::ErrorOf(TKernElement* element, const std::string& expression) {
    return MessageOf([&] { Eval(element, expression); });
}

std::string OclObjectSpace::TypeOf(const std::string& className, const std::string& expression) {
    // The class lookup stands outside the try block, so an exception from it reaches the test
    // instead of becoming the answer.
    TKernMetaElement* context = system_->GetSystemTypeInfo()->GetClassTypeInfoByExpressionName(className);
    try {
        TKernMetaElement* type = Ocl().ExpressionType(expression, context, true);
        return type != nullptr ? type->GetStringRepresentation(1) : "<none>";
    } catch (const std::exception& e) {
        return e.what();
    }
}

}  // namespace kalmor::test
