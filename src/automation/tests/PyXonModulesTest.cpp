// The modules xonmodel, xontelephony and xonforms as scripts see them.
#include <gtest/gtest.h>

#include <pybind11/eval.h>

#include "automation/python/PyXonTelephony.h"
#include "automation/tests/PyXonKernSupport.h"

namespace py = pybind11;

namespace kalmor::test {
namespace {

// Runs Python snippets against the modules xonmodel, xontelephony and xonforms and compares what
// comes back as text. The fixture imports the modules into the script scope kept by XonKernSpace
// and binds a new TProjekt there as "project", so the snippets can use both directly. Results are
// read through Text, refusals through ErrorOf, which gives the Python exception's type and message
// in one string.
class ScriptModules : public XonKernSpace {
protected:
    void SetUp() override {
        XonKernSpace::SetUp();
        Exec("import xonmodel, xontelephony, xonforms");
        project = space->New<TProjekt>("Projekt");
        Bind("project", project);
    }
    // Applies Python's str() to the result, so a whole tuple is compared at once, with quotes
    // around its strings and with True, False and None in Python's spelling.
    std::string Text(const std::string& expression) { return py::cast<std::string>(py::str(Eval(expression))); }

    TProjekt* project = nullptr;
};

TEST_F(ScriptModules, TypeInformationDescribesClassesAttributesAndRoles) {
    Exec("info = xonmodel.gettypeinfo(project)");
    EXPECT_EQ(Text("(info.name, info.persistent, type(info).__name__)"), "('Projekt', True, 'ClassTypeInfo')");
    const auto* projectInfo = project->GetKernClassRTInfo();
    EXPECT_EQ(py::cast<int>(Eval("len(info.members)")), projectInfo->GetMembers().Count());
    // A member declared in the object's class names that class.
    for (int32_t i = 0; i < projectInfo->GetMembers().Count(); ++i) {
        auto* member = static_cast<TKernMemberRTInfo*>(projectInfo->GetMembers().GetItem(i));
        if (member->GetClassRTInfo() != projectInfo) continue;
        // The name travels as a script variable, so that the expressions below can also transform
        // it, as n.upper() does.
        Scope()["n"] = member->GetExpressionName();
        EXPECT_EQ(Text("info.memberbyname(n).classinfo.name == info.name"), "True") << member->GetExpressionName();
        // The upper-case spelling must find the member and still answer its declared name, so the
        // lookup ignores case.
        EXPECT_EQ(Text("info.memberbyname(n.upper()).name == n"), "True");
    }
    EXPECT_EQ(Text("info.memberbyname('GibtsNicht')"), "None");

    // The [0] raises an IndexError if nothing matches, so TProjekt has to keep at least one
    // multiple role and one persistent, not derived attribute with a length.
    Exec("phases = [m for m in info.members if m.isrole and m.ismultirole][0]\n"
         "attribute = [m for m in info.members if m.isattribute and m.persistent and not m.derived and m.length > 0][0]");
    EXPECT_EQ(Text("(type(phases).__name__, phases.issinglerole, phases.otherend.otherend.name == phases.name)"),
              "('RoleTypeInfo', False, True)");
    EXPECT_EQ(Text("(type(attribute).__name__, attribute.isrole, attribute.derived, attribute.length > 0, "
                   "bool(attribute.valuetype), bool(attribute.columnname))"),
              "('AttributeTypeInfo', False, False, True, True, True)");
    // Reading length works just above; assigning to it is refused with the text for an unknown
    // attribute.
    EXPECT_EQ(ErrorOf("attribute.length = 3"), "AttributeError: Unknown attribute \"length\"");
}

TEST_F(ScriptModules, TypeInformationRefusesWhatIsNoBusinessObject) {
    EXPECT_EQ(ErrorOf("xonmodel.gettypeinfo(3)"), "ValueError: adapter is no program object (int)");
    // The int above is already refused as no program object; project.phasen gets past that check
    // and fails at the next one, whose message names the function.
    EXPECT_EQ(ErrorOf("xonmodel.gettypeinfo(project.phasen)"),
              "ValueError: xonmodel.gettypeinfo: argument is not a kalmor element");
    EXPECT_EQ(ErrorOf("xonmodel.gettypeinfo()"),
              "TypeError: gettypeinfo() takes exactly 1 argument (0 given)");
}

TEST_F(ScriptModules, TelephonyFunctionsWorkOnTheInstalledLine) {
    // Both calls have to come before SetTelephonyLine, because they check the errors raised while
    // no line is installed.
    EXPECT_EQ(ErrorOf("xontelephony.newcall(True, '0441234567', 'Muster')"),
              "RuntimeError: Error on getting TAPI call-item, not getter assigned");
    EXPECT_EQ(ErrorOf("xontelephony.tapi_dial('0441234567')"), "RuntimeError: Keine Telefonie-Leitung vorhanden.");

    std::vector<std::string> calls;
    TTelephonyLine line;
    // The 7 returned here becomes the script's handle; "state 7 2" in the recorded calls shows
    // that it came back unchanged through call_state.
    line.NewCallItem = [&](bool incoming, const std::string& number, const std::string& name) {
        calls.push_back((incoming ? "in " : "out ") + number + " " + name);
        return 7;
    };
    line.SetCallItemState = [&](int32_t handle, int32_t state) {
        calls.push_back("state " + std::to_string(handle) + " " + std::to_string(state));
    };
    line.DeviceNames = [] { return std::vector<std::string>{"Leitung 1", "Leitung 2"}; };
    // The script reads this one call through three functions: number and name as a pair, 2 as the
    // state and 9 as the handle.
    line.CurrentCall = [] { return TTapiCall{"0441234567", "Muster AG", 2, 9}; };
    line.Dial = [&](const std::string& number) { calls.push_back("dial " + number); };
    SetTelephonyLine(line);
    Exec("handle = xontelephony.newcall(True, '0441234567', 'Muster')\nxontelephony.call_state(handle, 2)\n"
         "xontelephony.tapi_dial('0797654321')");
    EXPECT_EQ(calls, (std::vector<std::string>{"in 0441234567 Muster", "state 7 2", "dial 0797654321"}));
    EXPECT_EQ(Text("(xontelephony.get_tapidevices(), xontelephony.get_tapicallerid(), "
                   "xontelephony.get_tapicallstate(), xontelephony.get_tapicallhandle())"),
              "(['Leitung 1', 'Leitung 2'], ('0441234567', 'Muster AG'), 2, 9)");
    // Only the ten characters of "TypeError:" are compared, which leaves the rest of the message
    // free to change.
    EXPECT_EQ(ErrorOf("xontelephony.call_state('x', 1)").substr(0, 10), "TypeError:");
}

TEST_F(ScriptModules, TheFormModuleIsTheDummyWithoutFunctions) {
    EXPECT_EQ(Text("xonforms.__doc__"), "Dummy xonforms module (for cloud client)");
    // Names with a leading underscore are left out because every Python module has some, such as
    // __name__ and __doc__.
    EXPECT_EQ(Text("[n for n in dir(xonforms) if not n.startswith('_')]"), "[]");
}

}  // namespace
}  // namespace kalmor::test
