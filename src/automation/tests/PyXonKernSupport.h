#pragma once
// The wrapper tests: a business space on an embedded database with a
// logged-in user whose rights the test names, the program's wrapper types
// of the module xonkern, and Python run in a namespace of its own.
#include <gtest/gtest.h>

#include <pybind11/pybind11.h>

#include <memory>
#include <string>

#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/SystemSpace.h"

namespace kalmor::test {

class XonKernSpace : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The user holds every right and the right kinds 6 and 7 (the managing
    // ones) except the one right on the member named ("": on the object).
    void Refuse(int right, const std::string& memberName);
    // Runs statements in the test's namespace.
    void Exec(const std::string& code);
    // "<exception type>: <message>" of the statements, "(no error)" when
    // they pass.
    std::string ErrorOf(const std::string& code);
    pybind11::object Eval(const std::string& expression);
    // Puts the wrapper of the object into the namespace under the name.
    void Bind(const std::string& name, TObject* object);

    std::unique_ptr<SystemSpace> space;
    TProjektbearbeiter* user = nullptr;
    // The namespace of the statements.
    pybind11::dict Scope() const { return pybind11::reinterpret_borrow<pybind11::dict>(scope_); }

private:
    PyObject* scope_ = nullptr;  // owned
};

}  // namespace kalmor::test
