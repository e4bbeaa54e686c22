/*
 * Checks that a change to an object runs the Python script registered for it, that a script in
 * another language is refused, and how JSON texts and Python dates turn into each other. The
 * scripts' printed text is compared through output of the fixture. A failed JSON call leaves its
 * error set in the interpreter, so the tests look at it and then clear it.
 */
#include <gtest/gtest.h>

#include <pybind11/eval.h>

#include "app/Scripting.h"
#include "automation/python/EventScriptRunner.h"
#include "automation/python/PyAdapter.h"
#include "automation/python/PyJson.h"
#include "automation/python/ScriptLanguage.h"
#include "automation/tests/PyTestSupport.h"
#include "business/BusinessClasses.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "testing/base/Messages.h"

namespace py = pybind11;
using namespace kalmor;
using namespace kalmor::test;

using PythonEventScripts = PythonSpace;

TEST_F(PythonEventScripts, AHashScriptRunsAsPythonWithItsEventAndAnyOtherIsRefused) {
    InstallPythonScriptRunner();
    scripting::InstallEventScriptService();
    // The leading # makes the first line a Python comment as well, so MsgBox does not run and only
    // the print gives output.
    auto* script = static_cast<TScriptEintrag*>(
        NewScript("OnOrt", "#MsgBox \"x\"\nprint(args.eventtype, args.eventmember, argobject.name)"));
    script->EventTypeMember()->SetAsInteger(2);
    script->EventClassMember()->Add(space_->System()->GetSystemRTInfo()->FindClassByExpressionName("Adresse"));
    scripting::EventScriptManager().SetEnabled(true);
    auto* address = space_->New<TAdresse>("Adresse");
    address->OrtMember()->SetAsString("Bern");
    scripting::EventScriptManager().ExecuteEvents();
    EXPECT_EQ(output, "change ort TAdresse\n");

    // The name quoted in the message is the last argument of ExecuteScript, here "Vb".
    EXPECT_EQ(MessageOf<EScriptLanguage>([] { ExecuteScript("MsgBox \"x\"", nullptr, nullptr, "", "", false, "Vb"); }),
              "Das Skript \"Vb\" ist kein Python-Skript (die erste Zeile beginnt nicht mit \"#\"); "
              "VBScript-Skripte werden nicht ausgeführt.");
}

TEST_F(PythonEventScripts, JsonCarriesDatesAsIsoTexts) {
    TPyJson json;
    // Only the text with date and time becomes a datetime; the bare date in t stays a text.
    py::object decoded = json.Decode(R"({"d":"2020-05-01T12:00:00","n":5,"t":"2020-05-01"})");
    ASSERT_TRUE(decoded);
    py::dict scope;
    scope["v"] = decoded;
    py::exec("import datetime\n"
             "r = (v['d'] == datetime.datetime(2020, 5, 1, 12, 0, 0), v['n'] == 5, v['t'])\n",
             scope, scope);
    EXPECT_EQ(py::str(scope["r"]).cast<std::string>(), "(True, True, '2020-05-01')");

    // A plain date is written with midnight as its time, so it does not keep the short form that t
    // has above.
    py::exec("e = {'a': datetime.date(2020, 5, 1), 'b': datetime.datetime(2020, 5, 1, 8, 30, 15), 'c': 'ä'}", scope,
             scope);
    EXPECT_EQ(json.Encode(scope["e"]), R"({"a": "2020-05-01T00:00:00", "b": "2020-05-01T08:30:15", "c": "\u00e4"})");

    py::exec("f = {'x': object()}", scope, scope);
    EXPECT_EQ(MessageOf<ELeaveToPythonException>([&] { json.Encode(scope["f"]); }), "python call json.dumps failed");
    // The Python error stays set behind the C++ exception and has to be cleared before the next
    // Python call.
    ASSERT_TRUE(PyErr_Occurred());
    EXPECT_TRUE(PyErr_ExceptionMatches(PyExc_TypeError));
    PyErr_Clear();

    // Unlike a failed Encode, broken text raises no C++ exception: Decode answers a null object
    // and leaves the Python error set.
    EXPECT_FALSE(json.Decode("{kaputt"));
    ASSERT_TRUE(PyErr_Occurred());
    PyErr_Clear();
}
