#pragma once
// A small transient object space for the expression tests: persons with a
// manager and children, projects, and the link class Einsatz between persons
// and projects.
//
//   Person: name (String), alter (Integer), aktiv (Boolean), lohn (Float),
//           tiefe (Integer, derived by the tests), manager (Person),
//           children (Person, many), projekte (Projekt, many, through Einsatz)
//   Projekt: titel (String), mitarbeiter (Person, many, through Einsatz)
//   Einsatz: anteil (Float)
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/Variant.h"
#include "kern/KernElement.h"
#include "kern/KernModel.h"
#include "testing/base/Messages.h"

namespace kalmor {
class TKernSystem;
class TKernObject;
class TKernMember;
class TKernOcl;
}  // namespace kalmor

namespace kalmor::test {

class OclObjectSpace : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TKernSystem* System() const { return system_; }
    // The evaluator of the system's type information.
    TKernOcl& Ocl() const;

    TKernObject* NewPerson(const std::string& name, TKernObject* manager = nullptr);
    TKernObject* NewProjekt(const std::string& titel);
    TKernMember* Member(TKernObject* object, const std::string& expressionName) const;
    void Set(TKernObject* object, const std::string& member, const Variant& value) const;
    void SetManager(TKernObject* person, TKernObject* manager) const;
    // Links a person to a project through a new Einsatz link object.
    TKernObject* Assign(TKernObject* person, TKernObject* projekt, double anteil) const;

    // The result of an expression on an element as text (representation 1
    // of every element of a list, joined by "|"), or "<empty>".
    std::string Eval(TKernElement* element, const std::string& expression);
    // The message of the error the expression raises, or "(no error)".
    std::string ErrorOf(TKernElement* element, const std::string& expression);
    // The static type's text of an expression in a context class (or the
    // error message).
    std::string TypeOf(const std::string& className, const std::string& expression);

    static std::string Text(TKernElement* value);

private:
    std::unique_ptr<TKernModel> model_;
    TKernSystem* system_ = nullptr;
};

}  // namespace kalmor::test
