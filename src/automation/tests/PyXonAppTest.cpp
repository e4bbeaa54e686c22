/*
 * Drives the Python module xonapp the way a script does and compares what comes back, mostly as
 * text: Str() gives Python's str() of a result, ErrorOf() the exception as "Type: message".
 * Objects made in C++ are bound to names in the scope the expressions run in, and results are
 * checked again in C++ or by counting rows in the database. Rights, the GUI helper, the report
 * manager and the ini file are exchanged in the middle of tests, so the order of the steps inside
 * a test matters.
 */
#include <gtest/gtest.h>

#include <pybind11/eval.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "automation/python/PyAdapter.h"
#include "automation/python/PyXonKern.h"
#include "automation/tests/PyXonKernSupport.h"
#include "business/BusinessClasses.h"
#include "business/common/ReportsInterface.h"
#include "business/common/glbProjekt.h"
#include "business/core/SystemContext.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/FakeReportManager.h"
#include "foundation/AbstractGui.h"
#include "foundation/xonIniFile.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"
#include "reports/service/ReportService.h"
#include "testing/foundation/ScopedSecretKey.h"
#include "testing/foundation/TestDir.h"

namespace py = pybind11;
using namespace kalmor;
using namespace kalmor::test;

namespace {

// What the dialogs and reports handed to the GUI helper.
class TRecordingGui : public TDummyGuiHelper {
    KERN_CLASS(TRecordingGui, TDummyGuiHelper)
public:
    // Notes the arguments and picks an answer that tells the two cases apart: the last key if keys
    // were handed over, else the first entry of column one. The vector used must not be empty,
    // since back() and front() need an element.
    std::string SelectFromList(const std::string& caption, const std::string& text, const std::string& col1Caption,
                               const std::string& col2Caption, const std::string& defaultKey,
                               const std::vector<std::string>& col1, const std::vector<std::string>& col2,
                               const std::vector<std::string>* keys) override {
        calls.push_back(caption + "|" + text + "|" + col1Caption + "|" + col2Caption + "|" + defaultKey);
        rows = col1;
        seconds = col2;
        hadKeys = keys != nullptr;
        // The parameter hides the member of the same name, hence this->. Without keys the member
        // keeps what an earlier call left, so hadKeys has to be looked at first.
        if (keys) this->keys = *keys;
        return keys ? keys->back() : col1.front();
    }
    // The style is noted as its number, so a test can compare it with the number the script
    // passed.
    TMsgAnswer MsgBox(const std::string& text, const std::string& caption, TMsgStyle style) override {
        calls.push_back(text + "|" + caption + "|" + std::to_string(MsgStyleCode(style)));
        return TMsgAnswer::Yes;
    }

    // The texts in calls pile up over all calls, while rows, seconds and keys are overwritten by
    // the next list dialog.
    std::vector<std::string> calls, rows, seconds, keys;
    bool hadKeys = false;
};

// Adds to the kernel tests' space the imports that the expressions below rely on, a log catcher
// and short forms for notes and text results.
class XonAppModule : public XonKernSpace {
protected:
    void SetUp() override {
        XonKernSpace::SetUp();
        // Imported into the scope the tests' expressions use, with date also under its bare name,
        // as in date(2021, 1, 31).
        Exec("import xonapp, datetime, decimal\nfrom datetime import date\n");
    }
    void TearDown() override {
        // The appender's lambda holds this fixture's pointer, so it has to go before the fixture
        // does. The call is made whether or not CatchLog() ran.
        RemoveLogEventAppender("pyxonapp-test");
        if (!iniFile.empty()) std::filesystem::remove(iniFile);
        XonKernSpace::TearDown();
    }
    // The log events from now on.
    void CatchLog() {
        AddLogEventAppender("pyxonapp-test", [this](const LogEvent& e) { log.push_back(e); });
    }
    // The note is just created here; tests that look for it with SQL call space->Save() first.
    TNotiz* NewNotiz(const std::string& bezeichnung) {
        auto* notiz = space->New<TNotiz>("Notiz");
        notiz->BezeichnungMember()->SetAsString(bezeichnung);
        return notiz;
    }
    // The text is that of Python's str(), so a list shows its elements quoted, as in ['N3', 'N2',
    // 'N1'], and None would read "None".
    std::string Str(const std::string& expression) { return py::str(Eval(expression)).cast<std::string>(); }

    std::vector<LogEvent> log;
    std::string iniFile;
};

}  // namespace

TEST_F(XonAppModule, PythonValuesBecomeVariantsOfTheirKind) {
    // For amounts the text is the scaled whole number: 0.03125 gives 312.5 and goes down to the
    // even 312, 0.09375 gives 937.5 and goes up to the even 938. The third amount scales to the
    // largest 64-bit integer. An int takes the smaller kind if it fits, so -7 is Int32 while 2**40
    // needs Int64.
    const struct {
        const char* value;
        VarKind kind;
        const char* text;
    } cases[] = {
        {"None", VarKind::Null, ""},
        {"True", VarKind::Boolean, "True"},
        {"-7", VarKind::Int32, "-7"},
        {"2**40", VarKind::Int64, "1099511627776"},
        {"1.5", VarKind::Double, "1.5"},
        {"'Grüezi'", VarKind::String, "Grüezi"},
        // Amounts are exact: a Decimal times 10000 rounded half to even.
        {"decimal.Decimal('0.03125')", VarKind::Currency, "312"},
        {"decimal.Decimal('0.09375')", VarKind::Currency, "938"},
        {"decimal.Decimal('922337203685477.5807')", VarKind::Currency, "9223372036854775807"},
    };
    for (const auto& c : cases) {
        const Variant v = PyXonKern::PythonToVariant(Eval(c.value).ptr());
        EXPECT_EQ(v.Kind(), c.kind) << c.value;
        if (c.kind == VarKind::Currency) {
            // Compared as the scaled integer, because a double could not tell the largest amount
            // from its neighbours.
            EXPECT_EQ(std::to_string(v.AsCurrency().Scaled), c.text) << c.value;
        } else if (c.kind == VarKind::Boolean) {
            // This check and the one for doubles are fixed to the single row of their kind; a row
            // with False or another fraction would need a comparison with its own text.
            EXPECT_TRUE(v.AsBoolean());
        } else if (c.kind == VarKind::Double) {
            EXPECT_EQ(v.AsDouble(), 1.5);
        } else if (c.kind != VarKind::Null) {
            EXPECT_EQ(v.AsString(), c.text) << c.value;
        }
    }
    const Variant day = PyXonKern::PythonToVariant(Eval("datetime.datetime(2021, 1, 31, 6, 0)").ptr());
    EXPECT_EQ(day.Kind(), VarKind::DateTime);
    // A DateTime counts days, with the time of day as fraction: 6:00 is a quarter of a day, so
    // 0.25 is added. A bare date has no fraction, as the next check shows.
    EXPECT_DOUBLE_EQ(day.AsDateTime(), EncodeDate(2021, 1, 31) + 0.25);
    EXPECT_EQ(PyXonKern::PythonToVariant(Eval("date(2021, 1, 31)").ptr()).AsDateTime(), EncodeDate(2021, 1, 31));

    Bind("u", user);
    const Variant object = PyXonKern::PythonToVariant(Eval("u").ptr());
    EXPECT_EQ(object.Kind(), VarKind::Interface);

    // Values without a variant are refused, not cut down: 2**70 lies beyond 64 bits, and 1e30
    // times 10000 does not fit the scaled integer of an amount either.
    const struct {
        const char* value;
        const char* message;
    } refused[] = {
        {"2**70", "int out of range for a Variant"},
        {"[1]", "cannot convert a value of type list to a Variant"},
        {"{'a': 1}", "cannot convert a value of type dict to a Variant"},
        {"decimal.Decimal('1e30')", "Decimal out of range for an amount"},
        {"decimal.Decimal('NaN')", "a Decimal that is no finite number cannot be an amount"},
    };
    for (const auto& r : refused) {
        try {
            PyXonKern::PythonToVariant(Eval(r.value).ptr());
            // Reached if the conversion did not throw. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << r.value;
        } catch (const EPyValueError& e) {
            EXPECT_EQ(e.Message(), r.message);
        }
    }
}

TEST_F(XonAppModule, AnElementBecomesAVariantAndAnAmountStaysExact) {
    auto* project = space->New<TProjekt>("Projekt");
    project->CodeMember()->SetAsString("P1");
    // 2^53 + 1 ten-thousandths: no double holds it.
    project->RechPauschalBetragMember()->SetAsCurrency(Currency::FromScaled(9007199254740993));
    // A detour through a double would come back as 9007199254740992, one less than was stored.
    const Variant amount = PyXonKern::ElementToVariant(project->RechPauschalBetragMember());
    ASSERT_EQ(amount.Kind(), VarKind::Currency);
    EXPECT_EQ(amount.AsCurrency().Scaled, 9007199254740993);
    EXPECT_EQ(PyXonKern::ElementToVariant(project->CodeMember()).AsString(), "P1");
    // An amount without a value has to become Null and not an amount of 0.
    project->RechPauschalBetragMember()->SetToNull();
    EXPECT_TRUE(PyXonKern::ElementToVariant(project->RechPauschalBetragMember()).IsNull());
    // The object itself, unlike its members, is handed on as an interface.
    EXPECT_EQ(PyXonKern::ElementToVariant(project).Kind(), VarKind::Interface);
}

TEST_F(XonAppModule, CreatingObjectsAndListsNeedsTheCreateRight) {
    EXPECT_EQ(Str("xonapp.checkcreate('Projekt')"), "1");
    Exec("p = xonapp.createobject('Projekt')\n");
    EXPECT_EQ(Str("type(p).__name__"), "ProjectAdapter");
    // None in the list is skipped, so one of the two entries remains. In the next check a second
    // argument that is no list gives an empty list and no error.
    EXPECT_EQ(Str("len(xonapp.createlist('Projekt', [None, p]))"), "1");
    EXPECT_EQ(Str("len(xonapp.createlist('Projekt', 5))"), "0");
    EXPECT_EQ(ErrorOf("xonapp.createobject('Nix')"), "ValueError: unknown class name Nix");
    // The first 11 characters are "ValueError:"; the rest of the message is left open.
    EXPECT_EQ(ErrorOf("xonapp.createlist('Projekt', [1])").substr(0, 11), "ValueError:");

    // Without a login object nobody holds the create right: createobject raises, while checkcreate
    // answers 0 for the same class.
    space->Session()->SetLoginObject(nullptr);
    EXPECT_TRUE(Eval("xonapp.currentlogin() is None").cast<bool>());
    EXPECT_EQ(ErrorOf("xonapp.createobject('Projekt')"),
              "AccessDeniedError: not allowed to create object of class Projekt");
    EXPECT_EQ(Str("xonapp.checkcreate('Projekt')"), "0");
    // Python's own parser reports wrong arguments under the function's name.
    EXPECT_EQ(ErrorOf("xonapp.checkcreate(1)"), "TypeError: xonapp.checkright() argument 1 must be str, not int");
}

TEST_F(XonAppModule, ObjectsAreFoundByTheirIdAsNumberOrText) {
    TNotiz* notiz = NewNotiz("N");
    space->Save();
    const int32_t id = SystemSpace::IdOf(notiz);
    Bind("n", notiz);
    Scope()["id"] = id;
    // The chained "is" asks for one and the same Python object, not for equal ones: both lookups
    // must return the wrapper already bound to n.
    EXPECT_TRUE(Eval("xonapp.getobjectbyid(str(id)) is xonapp.getobjectbyid(id) is n").cast<bool>());
    // A float is refused by its type, even though its value is a whole number that names an
    // existing object.
    EXPECT_EQ(ErrorOf("xonapp.getobjectbyid(float(id))"), "ValueError: getobjectbyid: argument type not supported");
    // An id that belongs to no object raises an error here; the script does not get None.
    EXPECT_EQ(ErrorOf("xonapp.getobjectbyid(987654)"), "ValueError: getobjectbyid: invalid objectid 987654");
    EXPECT_TRUE(Eval("xonapp.currentlogin().objid > 0").cast<bool>());
}

TEST_F(XonAppModule, SqlFetchesKeepTheTrailingOrderAndRunOneStatementOnly) {
    // Created out of order, so that a sorted result shows the order clause at work and not the
    // order of creation.
    for (const char* name : {"N2", "N1", "N3"}) NewNotiz(name);
    space->Save();
    // The order stands at the end of the condition and the third argument is empty; the next fetch
    // passes its order as third argument instead.
    EXPECT_EQ(Str("[n.Bezeichnung for n in xonapp.getwithsql('Notiz', \"Bezeichnung like 'N%' order by Bezeichnung "
                  "desc\", '')]"),
              "['N3', 'N2', 'N1']");
    EXPECT_EQ(Str("[n.Bezeichnung for n in xonapp.getwithsql('Notiz', \"Bezeichnung <> 'N2'\", 'Bezeichnung')]"),
              "['N1', 'N3']");
    // The second statement never reaches the database.
    EXPECT_EQ(Str("len(xonapp.getwithsql('Notiz', '1=1; delete from Notiz', ''))"), "3");
    EXPECT_EQ(space->Scalar("select count(*) from Notiz").AsInt64(), 3);
    EXPECT_EQ(ErrorOf("xonapp.getwithsql('Nix', '1=1', '')"), "ValueError: unknown class name Nix");

    // A fetch along an association role prepares the texts the same way.
    auto* mine = space->Setting<TStringProperty>("Mine");
    // Ties the setting to the user, which makes it reachable through his role Properties.
    mine->SetBearbeiterObject(user);
    space->Save();
    Bind("u", user);
    EXPECT_EQ(Str("[s.PropertyName for s in xonapp.getmemberwithsql(u, 'Properties', \"PropertyName = 'Mine'; "
                  "delete from Notiz\", '')]"),
              "['Mine']");
    EXPECT_EQ(space->Scalar("select count(*) from Notiz").AsInt64(), 3);
    // loginName is a plain attribute of the user, and a fetch along a member needs a role that
    // leads to many objects.
    EXPECT_EQ(ErrorOf("xonapp.getmemberwithsql(u, 'loginName', '1=1', '')"),
              "ValueError: member Projektbearbeiter.loginName is not multilink");
    // From here on the role may not be read, so the kind of call that worked above fails before it
    // gives any object away.
    Refuse(1, "Properties");
    EXPECT_EQ(ErrorOf("xonapp.getmemberwithsql(u, 'Properties', '1=1', '')"),
              "AccessDeniedError: not allowed to access Projektbearbeiter.Properties");
}

// A script's condition is an oracle for the values it names: it may name only
// members its user may read, never a stored password, and a sub-select only
// to look the object itself up in another table.
TEST_F(XonAppModule, SqlFetchesNameOnlyWhatTheUserMayReadAndNeverAPassword) {
    for (const char* name : {"N1", "N2"}) NewNotiz(name);
    space->Save();
    Bind("u", user);
    // Takes the read right from Bemerkung. The password columns in the table below are refused
    // without any such step.
    Refuse(1, "Bemerkung");
    struct Case {
        const char *call, *error;
    };
    // Names are matched without regard to case and reported in their declared spelling, so
    // "bemerkung" comes back as Bemerkung. The order argument and sub-selects go through the same
    // check as the condition. A row's position depends on its text: in the second row passwd,
    // behind the alias p, is character 61 counted from 1, so rewording a row changes the number
    // expected.
    const Case refused[] = {
        {"xonapp.getwithsql('Projektbearbeiter', \"passwd like '$%'\", '')",
         "getwithsql: column passwd is never accepted in a condition at position 7"},
        {"xonapp.getwithsql('Notiz', \"kern_id in (select kern_id from projektbearbeiter p where p.passwd > 'a')\", '')",
         "getwithsql: column passwd is never accepted in a condition at position 61"},
        {"xonapp.getwithsql('Projekt', \"kern_id in (select kern_id from projekttyp where xpasswordfibu is not null)\", '')",
         "getwithsql: column xPasswordFibu is never accepted in a condition at position 50"},
        {"xonapp.getwithsql('Notiz', \"bemerkung like 'x%'\", '')",
         "getwithsql: no read access to column Bemerkung (Notiz.Bemerkung) at position 7"},
        {"xonapp.getwithsql('Notiz', '1=1', 'bemerkung desc')",
         "getwithsql: no read access to column Bemerkung (Notiz.Bemerkung) at position 1"},
        {"xonapp.getmemberwithsql(u, 'Properties', \"kern_id in (select kern_id from notiz where bemerkung = 'b')\", '')",
         "getmemberwithsql: no read access to column Bemerkung (Notiz.Bemerkung) at position 45"},
        {"xonapp.getwithsql('Notiz', '\"PASSWD\" > 1', '')", "getwithsql: \"\"\" not accepted at position 1"},
        {"xonapp.getwithsql('Notiz', \"bezeichnung = 'a' or 1 = (select count(*) from projektbearbeiter)\", '')",
         "getwithsql: a sub-select is accepted only as KERN_ID IN (SELECT KERN_ID FROM ...) at position 27"},
        {"xonapp.getwithsql('Notiz', \"bezeichnung = 'a' union select passwd from projektbearbeiter\", '')",
         "getwithsql: no column union at position 19"},
        {"xonapp.getwithsql('Notiz', \"rdb$get_context('SYSTEM', 'DB_NAME') = 'x'\", '')",
         "getwithsql: \"$\" not accepted at position 4"},
        {"xonapp.getwithsql('Notiz', 'bezeichnung = 1 /* x */', '')", "getwithsql: comments not accepted at position 17"},
    };
    // The table leaves out the exception type, which is RuntimeError for all its rows; a failure
    // prints the call it belongs to.
    for (const Case& c : refused) EXPECT_EQ(ErrorOf(c.call), std::string("RuntimeError: ") + c.error) << c.call;

    // The conditions of members that may be read still run, a look-up of the
    // object itself in its own table included.
    EXPECT_EQ(Str("[n.Bezeichnung for n in xonapp.getwithsql('Notiz', \"upper(Bezeichnung) like 'N%' and "
                  "kern_id in (select kern_id from notiz n where n.bezeichnung <> 'N2')\", 'Bezeichnung')]"),
              "['N1']");
}

TEST_F(XonAppModule, ExpressionsEvaluateAndSelfCannotBeRebound) {
    EXPECT_EQ(Str("xonapp.evalocl('1 + 2')"), "3");
    // The 9 characters compared are "OclError:"; the parser's own wording after it may change
    // without breaking the test.
    EXPECT_EQ(ErrorOf("xonapp.evalocl('1 +')").substr(0, 9), "OclError:");
    Bind("u", user);
    // Both spellings must be refused, and the message repeats the name as the script wrote it.
    for (const char* name : {"self", "Self"})
        EXPECT_EQ(ErrorOf(std::string("xonapp.evaltovariable(u, '1', '") + name + "')"),
                  std::string("RuntimeError: EvalToVariable(") + name + "): setting OCL self variable not allowed");
    // The time of day is dropped: 13:00 on 17 May 2020 gives the same literal as the bare date.
    EXPECT_EQ(Str("xonapp.sqldateliteral(datetime.datetime(2020, 5, 17, 13, 0)) == xonapp.sqldateliteral(date(2020, "
                  "5, 17))"),
              "True");
    EXPECT_EQ(ErrorOf("xonapp.sqldateliteral('2020-05-17')"),
              "ValueError: xonapp.sqldateliteral: datetime value expected");
    // XML requests answer with their response document, a refused one too.
    EXPECT_EQ(Str("'document type declarations are not accepted' in xonapp.xmlquery('<!DOCTYPE x><x/>')"), "True");
}

TEST_F(XonAppModule, TheScriptsGiveBackOnlyTheSystemContextTheyRaised) {
    // Outside an elevated run a script may neither raise the system context nor switch events off;
    // the same two calls work after BeginElevatedScriptRun() below.
    EXPECT_EQ(ErrorOf("xonapp.beginsystemcontext()"), "RuntimeError: system context not allowed");
    EXPECT_EQ(ErrorOf("xonapp.disableevents()"), "RuntimeError: disabling events not allowed");

    glbProjekt::BeginElevatedScriptRun();
    CatchLog();
    // The second end finds nothing to give back: it leaves the count at 0 and logs a warning.
    Exec("xonapp.beginsystemcontext()\nxonapp.endsystemcontext()\nxonapp.endsystemcontext()\n");
    EXPECT_EQ(glbProjekt::SystemContextCount(), 0);
    // The surplus end before this must not leave a debt. With a count of -1 this begin would only
    // reach 0, and the context would not be in force.
    Exec("xonapp.beginsystemcontext()\n");
    EXPECT_EQ(glbProjekt::SystemContextCount(), 1);  // in force again
    Exec("xonapp.endsystemcontext()\n");
    {
        // A context the program holds is not the scripts' to close.
        TSystemContext held;
        Exec("xonapp.endsystemcontext()\n");
        EXPECT_EQ(glbProjekt::SystemContextCount(), 1);
    }
    // The count is back at 0 through the end of the block, not through the script.
    EXPECT_EQ(glbProjekt::SystemContextCount(), 0);
    // Events follow the same rule: one disable, two enables, and the surplus enable adds the third
    // warning without pushing the count below 0.
    Exec("xonapp.disableevents()\nxonapp.enableevents()\nxonapp.enableevents()\n");
    EXPECT_EQ(glbProjekt::EventsDisabledCount(), 0);
    int warnings = 0;
    // The comparison yields 0 or 1, so the sum counts the warnings of this one category and passes
    // over other log events.
    for (const LogEvent& e : log) warnings += e.Level == "WARN" && e.Category == "kalmor.pyxonapp";
    // One each for the repeated endsystemcontext, the end call under the held context and the
    // repeated enableevents.
    EXPECT_EQ(warnings, 3);
    // An ASSERT in the lines above would return before this call and leave the elevated run open.
    glbProjekt::EndElevatedScriptRun();
}

TEST_F(XonAppModule, DatesComeBackAsTheKindTheyCameIn) {
    // The expected text is the module of the result's type followed by its value: "datetime" for a
    // datetime, "xontypes" for a date, "builtins" for plain text or numbers. Days that do not
    // exist move back to the end of the month: 31 January plus one month is 28 February 2021, and
    // 29 February 2020 plus one year is 28 February 2021. lastdayofmonth keeps the datetime type
    // but sets the time to 00:00.
    const struct {
        const char* call;
        const char* result;
    } cases[] = {
        {"xonapp.incmonth(date(2021, 1, 31), 1)", "xontypes 2021-02-28"},
        {"xonapp.incmonth(datetime.datetime(2021, 1, 31, 8, 30), 1)", "datetime 2021-02-28 08:30:00"},
        {"xonapp.incyear(date(2020, 2, 29), 1)", "xontypes 2021-02-28"},
        {"xonapp.incday(datetime.datetime(2021, 12, 31, 23, 0), 1)", "datetime 2022-01-01 23:00:00"},
        {"xonapp.incminute(datetime.datetime(2021, 1, 1, 23, 59), 2)", "datetime 2021-01-02 00:01:00"},
        {"xonapp.lastdayofmonth(datetime.datetime(2020, 2, 10, 14, 0))", "datetime 2020-02-29 00:00:00"},
        {"xonapp.firstdayofmonth(date(2020, 2, 10))", "xontypes 2020-02-01"},
        {"xonapp.firstdayofyear(date(2020, 7, 4))", "xontypes 2020-01-01"},
        {"xonapp.lastdayofyear(date(2020, 7, 4))", "xontypes 2020-12-31"},
        {"xonapp.thismonday(date(2021, 1, 10))", "xontypes 2021-01-04"},  // a Sunday
        {"xonapp.thismonday(date(2021, 1, 4))", "xontypes 2021-01-04"},
        {"xonapp.ocldate(datetime.datetime(2021, 3, 7, 9, 0))", "builtins encodedate(2021,3,7)"},
        {"xonapp.versiontointeger('5.4.1.10')", "builtins 5401010"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Str(std::string("(lambda v: '%s %s' % (type(v).__module__, v))(") + c.call + ")"), c.result) << c.call;
    // Minutes need a time of day, so a bare date is refused and not taken as midnight.
    EXPECT_EQ(ErrorOf("xonapp.incminute(date(2021, 1, 1), 5)"), "ValueError: incminute expects datetime not date");
    EXPECT_EQ(ErrorOf("xonapp.thismonday('2021-01-04')"), "ValueError: date or datetime value expected");
    EXPECT_EQ(ErrorOf("xonapp.datetostr(5)"), "ValueError: datetostr(date): date or datetime value expected");
    EXPECT_EQ(ErrorOf("xonapp.lastdayofyear()"),
              "TypeError: xonapp.lasdayofyear() takes exactly 1 argument (0 given)");
}

TEST_F(XonAppModule, DialogsGoThroughTheGuiHelper) {
    // The headless helper answers the message box and refuses the list.
    EXPECT_EQ(Str("xonapp.msgbox('Hallo')"), "1");
    // This call is well formed and therefore gets as far as the helper, whose refusal is the error
    // seen. The malformed lists below fail with a ValueError about the argument instead.
    EXPECT_EQ(ErrorOf("xonapp.SelectFromList('c', 't', '1', '2', 'b', [('a', 'Alpha')])"),
              "RuntimeError: TGuiHelper.SelectFromList: not implemented");
    // Rows in a tuple are refused although their content is right: the outer container must be a
    // list, the elements tuples.
    EXPECT_EQ(ErrorOf("xonapp.selectfromlist('c', 't', '1', '2', 'b', (('a', 'Alpha'),))"),
              "ValueError: SelectFromList(): list argument is not a list");
    EXPECT_EQ(ErrorOf("xonapp.SelectFromList('c', 't', '1', '2', 'b', ['a'])"),
              "ValueError: SelectFromList(): list elements must be tuples");
    EXPECT_EQ(ErrorOf("xonapp.showcustomdialog('d', [])"),
              "RuntimeError: showcustomdialog: second argument must be a dictionary");
}

TEST_F(XonAppModule, DialogsAndReportsHandTheHelperWhatTheScriptGave) {
    // The plain pointer is kept for reading the notes afterwards; it is good as long as the
    // installed helper lives.
    auto* gui = new TRecordingGui;
    SetGuiHelper(InterfacePtr<IGuiHelper>(gui));
    // 6 is what the script gets for TMsgAnswer::Yes. The style and caption it left out show up in
    // calls below as 64 and Information.
    EXPECT_EQ(Str("xonapp.msgbox('Hallo')"), "6");
    EXPECT_EQ(Str("xonapp.msgbox('Frage', 36, 'Kalmor')"), "6");
    // Tuples of two carry no keys, so the recorder answers with the first entry of column one,
    // "a".
    EXPECT_EQ(Str("xonapp.SelectFromList('c', 't', 'K1', 'K2', 'b', [('a', 'Alpha'), ('b', 'Beta')])"), "a");
    EXPECT_FALSE(gui->hadKeys);
    // One tuple with a third element is enough for keys to be passed. The tuple without one gets
    // an empty key, and since the recorder answers with the last key, the script receives the
    // empty text. The number 2 arrives as the text "2".
    EXPECT_EQ(Str("xonapp.SelectFromList('c', 't', 'K1', 'K2', 'b', [('a', 'Alpha', 'k1'), ('b', 2)])"), "");
    EXPECT_TRUE(gui->hadKeys);
    EXPECT_EQ(gui->keys, (std::vector<std::string>{"k1", ""}));
    EXPECT_EQ(gui->seconds, (std::vector<std::string>{"Alpha", "2"}));
    EXPECT_EQ(gui->calls, (std::vector<std::string>{"Hallo|Information|64", "Frage|Kalmor|36", "c|t|K1|K2|b",
                                                     "c|t|K1|K2|b"}));

}

TEST_F(XonAppModule, ExecutereportHandsTheReportServiceATypedRequest) {
    // Without a report engine the request fails instead of doing nothing.
    EXPECT_EQ(ErrorOf("xonapp.executereport(None, None, 'Vorlage')"),
              "RuntimeError: ReportsInterface.ReportManager: no ReportManager registered");

    std::vector<TReportRequest> requests;
    // The second callback copies each request into the local vector, which it holds by reference,
    // so no report may be started through it once the test has returned.
    FakeReportManager::Register([](TBericht*) { return true; },
                                [&requests](const TReportRequest& r) { requests.push_back(r); });
    auto* definition = space->New<TBerichtIntern>("BerichtIntern");
    Bind("definition", definition);
    Bind("user", user);
    // Options by position or keyword: saveAs None is not given, showDialog
    // None is given (as false), doPrint false and showApp true by default.
    Exec("xonapp.executereport(None, None, 'Vorlage', saveAs=None, showDialog=None, other=1)\n"
         "xonapp.executereport(user, None, definition, '/tmp/a.pdf', True, 1, 0)\n");
    // An ASSERT, because the lines below index both entries.
    ASSERT_EQ(requests.size(), 2u);
    const TReportRequest& named = requests[0];
    EXPECT_EQ(named.Object, nullptr);
    EXPECT_EQ(named.Definition, nullptr);
    EXPECT_EQ(named.TemplateName, "Vorlage");
    EXPECT_FALSE(named.SaveAs.has_value());
    // An optional distinguishes false from not given: None for showDialog counts as given, while
    // None for saveAs leaves the option empty.
    EXPECT_EQ(named.ShowDialog, std::optional<bool>(false));
    EXPECT_FALSE(named.DoPrint);
    EXPECT_TRUE(named.ShowApp);
    const TReportRequest& defined = requests[1];
    EXPECT_EQ(defined.Object, user);
    EXPECT_EQ(defined.Definition, definition);
    EXPECT_EQ(defined.SaveAs, std::optional<std::string>("/tmp/a.pdf"));
    // The positions after saveAs are showDialog, doPrint and showApp; the script's 1 and 0 are
    // taken as true and false.
    EXPECT_EQ(defined.ShowDialog, std::optional<bool>(true));
    EXPECT_TRUE(defined.DoPrint);
    EXPECT_FALSE(defined.ShowApp);
    // The template may be a text, which goes into TemplateName, or a report object, which goes
    // into Definition; a number is neither.
    EXPECT_EQ(ErrorOf("xonapp.executereport(None, None, 5)"),
              "RuntimeError: executereport python function: template argument must be subclass of Bericht or string");
}

TEST_F(XonAppModule, ExecutereportHandsOnThePromptValuesItIsGiven) {
    std::vector<TReportRequest> requests;
    FakeReportManager::Register([](TBericht*) { return true; },
                                [&requests](const TReportRequest& r) { requests.push_back(r); });
    auto* type = space->New<TProjektTyp>("ProjektTyp");
    Bind("typ", type);
    // The first call uses seven known prompt keywords and one unknown one. As end is None and
    // other is dropped, six values remain.
    Exec("import datetime\n"
         "xonapp.executereport(None, None, 'Vorlage', start=datetime.date(2026, 3, 1), end=None, month=3, year=2026,\n"
         "                     referenceDate=datetime.datetime(2026, 3, 5, 12, 0), projectType=typ, openInvoices=True,\n"
         "                     other=1)\n"
         "xonapp.executereport(None, None, 'Vorlage', projectType='4711')\n"
         "xonapp.executereport(None, None, 'Vorlage')\n");
    ASSERT_EQ(requests.size(), 3u);
    const std::map<std::string, Variant>& given = requests[0].PromptValues;
    EXPECT_EQ(given.size(), 6u) << "None is not given, an unknown keyword is no prompt value";
    EXPECT_EQ(given.at("start").AsDateTime(), EncodeDate(2026, 3, 1));
    EXPECT_EQ(given.count("end"), 0u);
    // Noon is half a day, hence 0.5 on top of the date.
    EXPECT_EQ(given.at("referenceDate").AsDateTime(), EncodeDate(2026, 3, 5) + 0.5);
    EXPECT_EQ(given.at("month").AsInteger(), 3);
    EXPECT_EQ(given.at("year").AsInteger(), 2026);
    EXPECT_EQ(given.at("projectType").AsString(), type->GetId()->AsString()) << "a project type as its object id";
    EXPECT_TRUE(given.at("openInvoices").AsBoolean());
    // A project type given as text is passed on unchanged, without a lookup of an object.
    EXPECT_EQ(requests[1].PromptValues.at("projectType").AsString(), "4711");
    EXPECT_TRUE(requests[2].PromptValues.empty());
}

TEST_F(XonAppModule, LogWritesAtThePythonLevelsWithWindowsLineEnds) {
    CatchLog();
    // Level 25 lies between Python's INFO (20) and WARNING (30) and writes nothing, so one event
    // is left. The doubled backslash lets Python see \n and build a real line feed, which is
    // logged as \r\n.
    Exec("xonapp.log('skript', 25, 'nichts')\nxonapp.log('skript', 20, 'a\\nb')\n");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].Level, "INFO");
    EXPECT_EQ(log[0].Category, "kalmor.skript");
    EXPECT_EQ(log[0].Message, "a\r\nb");
}

TEST_F(XonAppModule, SettingsAndIniValues) {
    // The default steps in for a missing property; without one the same lookup is an error.
    EXPECT_EQ(Str("xonapp.getpropertyvalue('missing', 3)"), "3");
    EXPECT_EQ(ErrorOf("xonapp.getpropertyvalue('missing')"),
              "ValueError: xonapp.getpropertyvalue: no property \"missing\" found and no default value");
    // setpropertyvalue changes existing properties and creates none, so the setting is made here
    // first, and the missing name further down is refused.
    space->Setting<TStringProperty>("Gruss");
    Exec("xonapp.setpropertyvalue('Gruss', 'Hoi')\n");
    EXPECT_EQ(Str("xonapp.getpropertyvalue('Gruss')"), "Hoi");
    EXPECT_EQ(ErrorOf("xonapp.setpropertyvalue('fehlt', 1)"),
              "ValueError: xonapp.setpropertyvalue: no property \"fehlt\" found");
    // A missing right must not hide behind the default: the call passes 1 as default and still has
    // to fail.
    Refuse(1, "PropertyValue");
    EXPECT_EQ(ErrorOf("xonapp.getpropertyvalue('Gruss', 1)"), "AccessDeniedError: not allowed to read property Gruss");

    // Kept in the member so that TearDown() deletes the file, even if a check below fails.
    iniFile = (std::filesystem::temp_directory_path() / ("kalmor-xonapp-" + std::to_string(::getpid()) + ".ini"))
                  .string();
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before its name is set. Params holds a whole list of settings in one value, to show that the
    // password is masked inside it and its neighbours stay readable.
    std::ofstream(iniFile) << "[database]\nServerName=localhost:/data/k.fdb\nPassword=geheim\n"
                              "Params=User=sysdba;Password=geheim;Role=x\n";
    SetIniFileName(iniFile);
    EXPECT_EQ(Str("xonapp.readinivalue('database', 'ServerName')"), "localhost:/data/k.fdb");
    EXPECT_EQ(Str("xonapp.readinivalue('database', 'Password')"), "*****");
    EXPECT_EQ(Str("xonapp.readinivalue('database', 'Params')"), "User=sysdba;Password=*****;Role=x");
    EXPECT_EQ(Str("xonapp.readinivalue('database', 'fehlt', 'd')"), "d");
}

TEST_F(XonAppModule, ResourcePlansNeedTheWriteRightOfTheLoggedInUserToo) {
    auto* other = space->New<TProjektbearbeiter>("Projektbearbeiter");
    Bind("u", user);
    Bind("o", other);
    // The three refusals up to the project check concern the arguments alone: the interval 3, a
    // missing employee, and a user in the place of the project.
    EXPECT_EQ(ErrorOf("xonapp.setresourceplanvalue(u, None, None, date(2021, 3, 1), 3, 60)"),
              "ValueError: interval out of range");
    EXPECT_EQ(ErrorOf("xonapp.setresourceplanvalue(None, None, None, date(2021, 3, 1), 0, 60)"),
              "ValueError: bearbeiter argument is not a Projektbearbeiter");
    EXPECT_EQ(ErrorOf("xonapp.setresourceplanvalue(u, u, None, date(2021, 3, 1), 0, 60)"),
              "ValueError: project argument is not a Project");
    // A project the logged-in user leads: the named employee may write his
    // plan, the logged-in user may not.
    auto* project = space->New<TProjekt>("Projekt");
    project->CodeMember()->SetAsString("P1");
    space->Save();
    Bind("p", project);
    TProjektbearbeiter* login = user;
    // Grants kinds up to 7 to everybody, except kind 2 on PLANMINUTEN for the logged-in user. The
    // employee named in the call keeps that right, so the refusal below can come only from the
    // check of the login.
    SetAnsweredRights([login](TProjektbearbeiter* who, int kind, TClass, TKernObject*, const std::string& member,
                              bool) { return kind <= 7 && !(kind == 2 && member == "PLANMINUTEN" && who == login); });
    EXPECT_EQ(ErrorOf("xonapp.setresourceplanvalue(o, p, None, date(2021, 3, 1), 0, 60)"),
              "AccessDeniedError: write access denied to resource data");
    // The refusal must come before the write: no row may be left behind.
    EXPECT_EQ(space->Scalar("select count(*) from ResourceLink").AsInt64(), 0);
    // His own plan, with the right: written, and a value of 0 removes it.
    Refuse(0, "");
    space->Save();
    // "(no error)" is what ErrorOf() answers when the expression raises nothing; the row count
    // after it shows that the plan value was written.
    EXPECT_EQ(ErrorOf("xonapp.setresourceplanvalue(u, None, None, date(2021, 3, 1), 0, 60)"), "(no error)");
    EXPECT_EQ(space->Scalar("select count(*) from ResourceLink").AsInt64(), 1);
    EXPECT_EQ(ErrorOf("xonapp.setresourceplanvalue(u, None, None, date(2021, 3, 1), 0, 0)"), "(no error)");
}

TEST_F(XonAppModule, CheckedFunctionsRefuseOtherThreads) {
    // An exception in a Python thread would not reach the test, so the worker collects the
    // messages in caught, and join() makes sure the list is complete before it is read. The three
    // calls in the loop are refused off the main thread. incday() is not among the checked
    // functions and still works there, which gives the last entry, 2021-01-02.
    Exec(R"(import threading
caught = []
def work():
    for call in (lambda: xonapp.createobject('Projekt'), lambda: xonapp.getsysteminfo(),
                 lambda: xonapp.strtodate('1.1.2021')):
        try:
            call()
        except RuntimeError as e:
            caught.append(str(e))
    caught.append(str(xonapp.incday(date(2021, 1, 1), 1)))
t = threading.Thread(target=work)
t.start()
t.join()
)");
    EXPECT_EQ(Str("caught"),
              "['Calling Kalmor API (xonapp.createobject) from thread is not allowed', 'Calling Kalmor API "
              "(xonapp.getsysteminfo) from thread is not allowed', 'Calling Kalmor API (xonapp.strtodate) from thread "
              "is not allowed', '2021-01-02']");
}

// Even a super user (the switch /SUPER and every right) reads the accounting
// password of a project type as it is stored, sealed, never in clear.
TEST_F(XonAppModule, ASuperUserReadsTheAccountingPasswordOnlyInItsStoredForm) {
    // Lives to the end of the test and so spans both the storing of the password and the reads.
    const ScopedSecretKey key;
    glbProjekt::SetCommandLine({"/SUPER"});
    // Without super user mode the checks below would prove nothing about a super user, so the test
    // stops here if the switch did not take.
    ASSERT_TRUE(glbProjekt::IsSuperUserMode());
    auto* type = space->New<TProjektTyp>("ProjektTyp");
    type->BezeichnungMember()->SetAsString("Extern");
    type->xPasswordFibuMember()->SetAsString("geheim-123");
    space->Save();
    Bind("t", type);
    // Three ways to the same value: the stored member, the name without the leading x, and the
    // object fetched with SQL.
    for (const char* expression :
         {"t.xPasswordFibu", "t.PasswordFibu", "xonapp.getwithsql('ProjektTyp', \"Bezeichnung = 'Extern'\", '')[0].xPasswordFibu"}) {
        const std::string value = Str(expression);
        // Searching backwards from position 0 can match at the start only, so this tests for the
        // prefix without scanning the rest.
        EXPECT_EQ(value.rfind("{S1}", 0), 0u) << expression << ": " << value;
        EXPECT_EQ(value.find("geheim"), std::string::npos) << expression;
    }
}

namespace {

// A script's report through the installed report service: into a PDF file
// without a display; a preview without a window fails before anything runs.
TEST_F(XonAppModule, ExecutereportWritesThePdfWithoutADisplay) {
    // Puts the real report service in place, where the tests above work with the fake manager.
    InstallReportService();
    TestDir dir;
    Bind("user", user);
    const std::string pdf = dir.File("bericht.pdf");
    Exec("xonapp.executereport(user, None, 'rbqordefault', saveAs='" + pdf + "')\n");
    // An ASSERT, as there is no text to extract without the file.
    ASSERT_TRUE(std::filesystem::exists(pdf));
    std::string text;
    {
        // pdftotext writes to its standard output because of the "-". The tool must be installed
        // on the machine; if it is not, text stays empty and the checks below fail. The unique_ptr
        // calls pclose at the end of the block.
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("pdftotext " + pdf + " -").c_str(), "r"), pclose);
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) text.append(buffer, n);
    }
    // The user's own text shows that the object handed over reached the report, and the page line
    // that its one page was laid out to the end.
    EXPECT_NE(text.find(user->GetStringRepresentation(1)), std::string::npos) << text;
    EXPECT_NE(text.find("Seite 1 von 1"), std::string::npos) << text;

    // The same report as above in capitals, so its name is found in either spelling; without
    // saveAs it would need a window and is refused.
    EXPECT_EQ(ErrorOf("xonapp.executereport(user, None, 'RBQORDEFAULT')"),
              "RuntimeError: Der Bericht \"RBQORDEFAULT\" braucht ein Fenster; ohne Bildschirm kann er nur mit saveAs "
              "als PDF-Datei gespeichert werden.");
    // The file's extension decides: a name ending in .docx is refused, and the message repeats the
    // path.
    EXPECT_EQ(ErrorOf("xonapp.executereport(user, None, 'RBQORDEFAULT', saveAs='" + dir.File("b.docx") + "')"),
              "RuntimeError: Berichte werden als PDF gespeichert: " + dir.File("b.docx"));
    // An unknown name is an error even with a valid PDF path, and it is reported in capitals.
    EXPECT_EQ(ErrorOf("xonapp.executereport(user, None, 'Unbekannt', saveAs='" + pdf + "')"),
              "RuntimeError: Interner Report nicht registriert: UNBEKANNT.");
}

}  // namespace
