/*
 * Checks how business objects, their lists and their rights behave when used from Python. The
 * tests bind wrappers into the namespace of XonKernSpace, run statements there, and compare what
 * Python sees with the members read directly in C++; refusals are compared as the type and text of
 * the Python error. Rights are mostly answered by a function the test installs. The last test
 * builds its own space with real right records, to follow a kept read verdict through their
 * changes.
 */
#include <gtest/gtest.h>

#include <pybind11/eval.h>

#include <memory>
#include <string>
#include <vector>

#include "automation/python/PyAdapter.h"
#include "automation/python/PyBusinessAdapters.h"
#include "automation/python/PyXonKern.h"
#include "automation/python/dmPython.h"
#include "automation/tests/PyTestSupport.h"
#include "automation/tests/PyXonKernSupport.h"
#include "base/Text.h"
#include "business/common/glbProjekt.h"
#include "business/core/SystemContext.h"
#include "business/users/RightKinds.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"

namespace py = pybind11;
using namespace kalmor;
using namespace kalmor::test;

namespace {

// Every test starts with one new project, code P1, known to Python as p and to C++ as project.
class PyObjectWrapper : public XonKernSpace {
protected:
    void SetUp() override {
        XonKernSpace::SetUp();
        project = space->New<TProjekt>("Projekt");
        project->CodeMember()->SetAsString("P1");
        Bind("p", project);
    }
    TProjekt* project = nullptr;
};

std::string TypeNameOf(const py::object& value) {
    // Py_TYPE gives a borrowed pointer, so it is kept in a handle that does not touch the
    // reference count.
    py::handle type = reinterpret_cast<PyObject*>(Py_TYPE(value.ptr()));
    return py::str(type.attr("__module__")).cast<std::string>() + "." + py::str(type.attr("__name__")).cast<std::string>();
}

}  // namespace

TEST_F(PyObjectWrapper, ReadsEveryKindOfMember) {
    auto* service = space->New<TOffeneLeistung>("OffeneLeistung");
    // MemberByName answers the general member type; the cast relies on Projekt being a link to an
    // object.
    static_cast<TKernObjectReference*>(service->MemberByName("Projekt"))->SetKernObject(project);
    service->DatumMember()->SetAsDate(EncodeDate(2026, 3, 2));
    Bind("s", service);
    // Currency counts in ten-thousandths, so 125000 is 12.5, which Python must see as a float.
    project->RechPauschalBetragMember()->SetAsCurrency(Currency::FromScaled(125000));
    project->dpMWSTMember()->SetToNull();

    EXPECT_TRUE(Eval("p.dpMWST is None").cast<bool>());  // a null integer
    EXPECT_EQ(Eval("p.KontaktPerson").cast<std::string>(), "");  // a null string
    EXPECT_EQ(Eval("p.code").cast<std::string>(), "P1");  // names ignore case
    EXPECT_TRUE(Eval("p.RechPauschalBetrag == 12.5 and type(p.RechPauschalBetrag) is float").cast<bool>());
    // An object has one wrapper while it is in use, so Python can compare business objects with
    // 'is'.
    EXPECT_TRUE(Eval("s.Projekt is p").cast<bool>());
    EXPECT_EQ(TypeNameOf(Eval("p.projektAktivitaeten")), "xonkern.KernListAdapter");
    EXPECT_EQ(TypeNameOf(Eval("s.Datum")), "xontypes.date");
    // The date type of the module answers itself from date(), so scripts may call it on a value
    // that is a date already, and the value can be written back to the member unchanged.
    Exec("d = s.Datum\nsame = d.date() is d\ns.Datum = d\n");
    EXPECT_TRUE(Scope()["same"].cast<bool>());
    EXPECT_EQ(Eval("str(s.Datum)").cast<std::string>(), "2026-03-02");

    // A new object reserves its database id at once, and keeps it.
    Exec("first = p.objid\nsecond = p.objid\n");
    EXPECT_GT(Scope()["first"].cast<int64_t>(), 0);
    EXPECT_EQ(Scope()["first"].cast<int64_t>(), Scope()["second"].cast<int64_t>());
    EXPECT_EQ(ErrorOf("p.nosuch"), "AttributeError: Unknown attribute \"nosuch\"");
}

TEST_F(PyObjectWrapper, CurrencyWritesRoundTheFloatHalfToEven) {
    const struct {
        const char* value;
        int64_t scaled;
    } cases[] = {{"0.03125", 312}, {"0.09375", 938}, {"7", 70000}, {"-0.03125", -312}, {"1.23456789", 12346}};
    // Amounts are kept to four places. 0.03125 is 312.5 ten-thousandths and goes to the even 312,
    // 0.09375 is 937.5 and goes to 938; both fractions are exact in binary, so they are true
    // halves. 1.23456789 is no half and rounds normally to 12346.
    for (const auto& c : cases) {
        Exec(std::string("p.RechPauschalBetrag = ") + c.value);
        EXPECT_EQ(project->RechPauschalBetragMember()->GetAsCurrency().Scaled, c.scaled) << c.value;
    }
    // An infinite float has no scaled value and is refused instead of being cut to some limit.
    EXPECT_EQ(ErrorOf("p.RechPauschalBetrag = float('inf')"),
              "ValueError: float out of range for member Projekt.RechPauschalBetrag");
}

TEST_F(PyObjectWrapper, WritesTakeOnlyWhatTheMemberHolds) {
    // True counts as the integer 1, and None makes an integer member null. Whether None is allowed
    // depends on the member, as the first case below shows for Keys.
    Exec("p.dpMWST = True\np.KontaktPerson = 'Frau Muster'\n");
    EXPECT_EQ(project->dpMWSTMember()->GetAsInteger(), 1);
    EXPECT_EQ(project->KontaktPersonMember()->GetAsString(), "Frau Muster");
    Exec("p.dpMWST = None");
    EXPECT_TRUE(project->dpMWSTMember()->IsNull());

    // Nothing is converted from text, even where the text is a number, and 2 ** 40 is refused
    // because it does not fit the 32 bits of the member. The boolean member is the exception: it
    // takes any object, here a wrapper, without an error.
    const struct {
        const char* code;
        const char* error;
    } cases[] = {
        {"p.Keys = None", "ValueError: None value not allowed for member Projekt.Keys"},
        {"p.projektAktivitaeten = []",
         "ValueError: cannot set list member Projekt.projektAktivitaeten. use append method instead"},
        {"p.dpMWST = 2 ** 40", "ValueError: int value expected for member Projekt.dpMWST"},
        {"p.dpMWST = '3'", "ValueError: int value expected for member Projekt.dpMWST"},
        {"p.RechPauschalBetrag = '1.5'", "ValueError: float or int value expected for member Projekt.RechPauschalBetrag"},
        {"p.KontaktPerson = 5", "ValueError: string type expected for member Projekt.KontaktPerson"},
        {"p.Aktiv = p", "(no error)"},
        {"p.nosuch = 1", "AttributeError: unknown member Projekt.nosuch"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.code), c.error) << c.code;
    // The refused writes must leave the members as they were: Keys still empty and dpMWST null
    // from the None written before.
    EXPECT_EQ(project->KeysMember()->GetAsString(), "");
    EXPECT_TRUE(project->dpMWSTMember()->IsNull());
}

TEST_F(PyObjectWrapper, LinksTakeObjectsOfTheirClassAndNone) {
    auto* service = space->New<TOffeneLeistung>("OffeneLeistung");
    Bind("s", service);
    auto* other = space->New<TWaehrung>("Waehrung");
    Bind("w", other);
    // A link takes the wrapper and stores the object behind it. A wrapper of another class and a
    // plain text get different errors, the first naming both classes, and None clears the link.
    Exec("s.Projekt = p");
    EXPECT_EQ(static_cast<TKernObjectReference*>(service->MemberByName("Projekt"))->GetKernObject(), project);
    EXPECT_EQ(ErrorOf("s.Projekt = w"), "ValueError: wrong classtype Waehrung for member OffeneLeistung.Projekt.");
    EXPECT_EQ(ErrorOf("s.Projekt = 'P1'"), "ValueError: object expected for member OffeneLeistung.Projekt");
    Exec("s.Projekt = None");
    EXPECT_EQ(static_cast<TKernObjectReference*>(service->MemberByName("Projekt"))->GetKernObject(), nullptr);
}

TEST_F(PyObjectWrapper, RightsGuardReadsAndWrites) {
    Refuse(1, "Code");
    EXPECT_EQ(ErrorOf("p.Code"), "AccessDeniedError: read access denied on Projekt.Code");
    // Takes the place of the refusal above, so from here reading the code is allowed and only
    // writing it is refused.
    Refuse(2, "Code");
    EXPECT_EQ(ErrorOf("p.Code = 'P2'"), "AccessDeniedError: write access denied on Projekt.Code");
    EXPECT_EQ(project->CodeMember()->GetAsString(), "P1");
    // checkright answers 1 or 0 instead of raising, and takes the name of the right in any case.
    // An empty member name asks about the object as a whole; an unknown right is an error, so a
    // misspelt name cannot pass for a refusal.
    EXPECT_EQ(Eval("p.checkright('WRITE', 'Code')").cast<int>(), 0);
    EXPECT_EQ(Eval("p.checkright('write', 'KontaktPerson')").cast<int>(), 1);
    EXPECT_EQ(Eval("p.checkright('read', '')").cast<int>(), 1);
    EXPECT_EQ(ErrorOf("p.checkright('lesen', '')"), "ValueError: unknown rightname lesen");
    // Only the code is refused to the user here; a derived member cannot be written whatever the
    // rights say.
    EXPECT_EQ(ErrorOf("p.IconIndex = 3"), "AccessDeniedError: write access denied on derived member Projekt.IconIndex");
}

TEST_F(PyObjectWrapper, TheReadCheckAsksOncePerMemberUntilTheRightsChange) {
    int asked = 0;
    // Counts only read questions about Code, so that other checks made on the way do not disturb
    // the number.
    auto counting = [&asked](bool allowed) {
        return [&asked, allowed](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string& member, bool) {
            if (kind == 1 && text::SameText(member, "Code")) {
                ++asked;
                return allowed;
            }
            return kind <= 7;
        };
    };
    SetAnsweredRights(counting(true));
    EXPECT_EQ(Eval("p.Code").cast<std::string>(), "P1");
    // The first read may ask more than once, so the number is noted rather than assumed; the five
    // reads that follow must not raise it.
    const int once = asked;
    EXPECT_GE(once, 1);
    EXPECT_TRUE(Eval("all(p.Code == 'P1' for i in range(5))").cast<bool>());
    EXPECT_EQ(asked, once) << "the verdict is kept";
    // New answers: the next read asks, and is refused, until they change back.
    SetAnsweredRights(counting(false));
    // Read twice because a refusal has to hold on the second read as well, when a verdict may
    // already be kept.
    EXPECT_EQ(ErrorOf("p.Code"), "AccessDeniedError: read access denied on Projekt.Code");
    EXPECT_EQ(ErrorOf("p.Code"), "AccessDeniedError: read access denied on Projekt.Code");
    SetAnsweredRights(counting(true));
    EXPECT_EQ(Eval("p.Code").cast<std::string>(), "P1");
    // Another login, and a system context (every read passes there), ask again.
    auto* other = space->New<TProjektbearbeiter>("Projektbearbeiter");
    other->AktivMember()->SetAsBoolean(true);
    // The answer now depends on who asks: only the second user is refused. The first read still
    // passes because the session has not changed its login yet.
    SetAnsweredRights([&](TProjektbearbeiter* who, int kind, TClass, TKernObject*, const std::string& member, bool) {
        return !(who == other && kind == 1 && text::SameText(member, "Code")) && kind <= 7;
    });
    EXPECT_EQ(Eval("p.Code").cast<std::string>(), "P1");
    space->Session()->SetLoginObject(other);
    EXPECT_EQ(ErrorOf("p.Code"), "AccessDeniedError: read access denied on Projekt.Code");
    {
        // The context ends with this block. The read inside passes although the logged-in user is
        // refused, and the read after it must be refused again, so a verdict reached inside may
        // not be used outside.
        TSystemContext context(*space->Session());
        EXPECT_EQ(Eval("p.Code").cast<std::string>(), "P1");
    }
    EXPECT_EQ(ErrorOf("p.Code"), "AccessDeniedError: read access denied on Projekt.Code");
    space->Session()->SetLoginObject(user);
    EXPECT_EQ(Eval("p.Code").cast<std::string>(), "P1");
}

TEST_F(PyObjectWrapper, MethodsOfTheObject) {
    // The test covers ancestors too: a Projekt is also a UserEintrag. A class that exists but is
    // not an ancestor gives 0, while an unknown class name is an error.
    EXPECT_EQ(Eval("p.istypeof('UserEintrag')").cast<int>(), 1);
    EXPECT_EQ(Eval("p.IsTypeOf('Rechnung')").cast<int>(), 0);
    EXPECT_EQ(ErrorOf("p.istypeof('Nichts')"), "ValueError: unknown classname Nichts");
    EXPECT_EQ(Eval("p.eval('self.Code')").cast<std::string>(), "P1");
    // Only the beginning is compared, so the test fixes the type of the error and not the wording
    // of the expression parser.
    EXPECT_EQ(ErrorOf("p.eval('self.nichts')").substr(0, 10), "OclError: ");
    EXPECT_EQ(ErrorOf("p.istypeof()").substr(0, 10), "TypeError:");
    // The project is new: it cannot be unloaded.
    EXPECT_EQ(ErrorOf("p.unload()").substr(0, 27), "RuntimeError: dirty object ");
    EXPECT_EQ(project->CodeMember()->GetAsString(), "P1");
    EXPECT_EQ(ErrorOf("p.getmlvalue('Code', 'de')"), "ValueError: getmlvalue only allowed for ML attributes (Code)");
    EXPECT_GT(Eval("p.getmemfootprint()").cast<int64_t>(), 0);
    // Kind 4 on the object as a whole is the right to delete, as the message below shows.
    Refuse(4, "");
    EXPECT_EQ(ErrorOf("p.delete()"), "AccessDeniedError: not allowed to delete object of class Projekt");
}

TEST_F(PyObjectWrapper, EachClassGetsTheTypeOfItsNearestRegisteredClass) {
    // A class without a wrapper type of its own takes that of an ancestor: ScriptEintrag gets the
    // type of UserEintrag, and OffeneSpesen that of Projekteintrag.
    const struct {
        const char* cls;
        const char* type;
    } cases[] = {
        {"Projekt", "xonkern.ProjectAdapter"},          {"OffeneLeistung", "xonkern.LeistungAdapter"},
        {"OffeneSpesen", "xonkern.ProjekteintragAdapter"}, {"Rechnung", "xonkern.RechnungAdapter"},
        {"Waehrung", "xonkern.WaehrungAdapter"},        {"ScriptEintrag", "xonkern.UserEintragAdapter"},
        {"Projektbearbeiter", "xonkern.ProjektbearbeiterAdapter"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypeNameOf(PyAdapterFactory().GetAdapter(space->New<TKernObject>(c.cls))), c.type) << c.cls;
    // A list wrapper made from Python has no list behind it. It can exist, but using it has to
    // raise an error and not reach for a null list.
    Exec("import xonkern\nlst = xonkern.CreateKernListAdapter()\n");
    EXPECT_EQ(ErrorOf("len(lst)"), "RuntimeError: KernList adapter has no list");
    EXPECT_EQ(Eval("xonkern.__doc__").cast<std::string>(), "Module contains adaptertypes for Kern objects");
    EXPECT_EQ(Eval("str(p)").cast<std::string>(), project->GetStringRepresentation(1));
    EXPECT_EQ(Eval("repr(p)").cast<std::string>(), "<ProjectAdapter TProjekt>");
}

// ------------------------------------------------------------ lists

class PyListWrapper : public XonKernSpace {
protected:
    // Two lists that belong to no business object, lst with the projects A, B and C and lst2 with
    // D. The fixture owns them, and Python only gets wrappers.
    void SetUp() override {
        XonKernSpace::SetUp();
        first = std::make_unique<TKernObjectList>(space->System());
        second = std::make_unique<TKernObjectList>(space->System());
        for (const char* code : {"A", "B", "C"}) {
            auto* p = space->New<TProjekt>("Projekt");
            p->CodeMember()->SetAsString(code);
            first->AddKernObject(p);
        }
        auto* d = space->New<TProjekt>("Projekt");
        d->CodeMember()->SetAsString("D");
        second->AddKernObject(d);
        Bind("lst", first.get());
        Bind("lst2", second.get());
    }
    void TearDown() override {
        // The wrappers have to go before the lists they point to, and the lists before the base
        // class takes down the space they were made in.
        Scope().clear();
        first.reset();
        second.reset();
        XonKernSpace::TearDown();
    }
    std::unique_ptr<TKernObjectList> first;
    std::unique_ptr<TKernObjectList> second;
};

TEST_F(PyListWrapper, BehavesAsASequence) {
    EXPECT_EQ(Eval("len(lst)").cast<int>(), 3);
    EXPECT_EQ(Eval("lst[-1].Code").cast<std::string>(), "C");
    // The end of the list is reported as IndexError, which is what Python's iteration over a
    // sequence stops at; the loop on the next line depends on it.
    EXPECT_EQ(ErrorOf("lst[len(lst)]"), "IndexError: Index 3 out of range (count=3)");
    Exec("codes = [o.Code for o in lst]");
    EXPECT_EQ(py::str(Scope()["codes"]).cast<std::string>(), "['A', 'B', 'C']");
    EXPECT_TRUE(Eval("lst[1] in lst and lst2[0] not in lst").cast<bool>());
    // Asking for something that is no business object is an error here, where a Python list would
    // answer False.
    EXPECT_EQ(ErrorOf("1 in lst"), "ValueError: KernObject expected");
    // Adding in place must extend the wrapped list and hand back the same wrapper. If it built a
    // new Python list, the name would point elsewhere and the C++ list would still have 3 elements
    // instead of 4.
    Exec("before = lst\nlst += lst2\nsame = lst is before\n");
    EXPECT_TRUE(Scope()["same"].cast<bool>());
    EXPECT_EQ(first->GetCount(), 4);
    EXPECT_EQ(ErrorOf("lst += [1]"), "ValueError: KernList expected");
    auto* other = space->New<TProjekt>("Projekt");
    Bind("e", other);
    // Assignment replaces the element at the position in the C++ list itself.
    Exec("lst[0] = e");
    EXPECT_EQ(first->GetKernObject(0), other);
    EXPECT_EQ(ErrorOf("lst[0] = 5"), "ValueError: KernDirectElement expected");
}

TEST_F(PyListWrapper, MethodsAndRefusals) {
    EXPECT_EQ(ErrorOf("del lst[0]"), "TypeError: KernListAdapter does not support item deletion");
    EXPECT_EQ(first->GetCount(), 3);
    // The project from lst2 is now in both lists; removing it goes by the object and not by
    // position, and brings the count back from 4 to 3.
    Exec("lst.append(lst2[0])");
    EXPECT_EQ(first->GetCount(), 4);
    Exec("lst.remove(lst2[0])");
    EXPECT_EQ(first->GetCount(), 3);
    EXPECT_EQ(ErrorOf("lst.append('x')"), "ValueError: appended object is no KernObject");
    EXPECT_EQ(ErrorOf("lst.remove(None)"), "ValueError: object to remove is no KernObject");
}

TEST_F(PyListWrapper, AListOfAnObjectNeedsTheWriteRightOfItsMember) {
    auto* project = space->New<TProjekt>("Projekt");
    auto* activity = space->New<TAktivitaet>("Aktivitaet");
    Bind("p", project);
    Bind("a", activity);
    // The list belongs to a member of the project, so changing it counts as writing that member.
    // Reading the list is still allowed, which is how the statement gets as far as append.
    Refuse(2, "projektAktivitaeten");
    EXPECT_EQ(ErrorOf("p.projektAktivitaeten.append(a)"),
              "AccessDeniedError: write access denied on Projekt.projektAktivitaeten");
    // The right is checked before the list changes.
    EXPECT_EQ(project->projektAktivitaetenMember()->GetCount(), 0);
    Refuse(0, "");
    Exec("p.projektAktivitaeten.append(a)");
    EXPECT_EQ(Eval("p.projektAktivitaeten.eval('self->size')").cast<int>(), 1);
    // A list of an object is wrapped; a list the expression built is copied.
    EXPECT_TRUE(Eval("p.eval('self.projektAktivitaeten') is p.projektAktivitaeten").cast<bool>());
    // The condition x = x holds for each element, so the select builds a new list with the one
    // activity, and Python can compare it with a list of its own.
    EXPECT_TRUE(Eval("p.eval('self.projektAktivitaeten->select(x | x = x)') == [a]").cast<bool>());
}

// Python adds the count to a negative index first: -1 is the last element;
// an index at or past the end reads as IndexError (the end of an iteration),
// one still negative and every assignment outside the list are refused by
// the list itself (RuntimeError); the program runs on and nothing changes.
TEST_F(PyListWrapper, EveryListKindRefusesAnIndexOutsideIt) {
    auto* project = space->New<TProjekt>("Projekt");
    auto* member = space->New<TProjektbearbeiter>("Projektbearbeiter");
    Bind("p", project);
    Bind("u", member);
    // Brings the two member lists to two elements; lst2 holds D already and gets its second one
    // below. All three kinds can then share the same index cases.
    for (int i = 0; i < 2; ++i) {
        project->projektAktivitaetenMember()->AddKernObject(space->New<TAktivitaet>("Aktivitaet"));
        member->gruppenMember()->AddKernObject(space->New<TNormalGruppe>("NormalGruppe"));
    }
    second->AddKernObject(space->New<TProjekt>("Projekt"));
    struct Case {
        const char* list;
        const char* newObject;
    };
    // Each list comes with a statement that makes an object of the class it holds, so that a
    // refused assignment can only be due to the index.
    const Case cases[] = {{"lst2", "xonapp.createobject('Projekt')"},
                          {"p.projektAktivitaeten", "xonapp.createobject('Aktivitaet')"},
                          {"u.gruppen", "xonapp.createobject('NormalGruppe')"}};
    for (const Case& c : cases) {
        Exec(std::string("import xonapp\ng = ") + c.list + "\nnew = " + c.newObject + "\n");
        ASSERT_EQ(Eval("len(g)").cast<int>(), 2) << c.list;
        EXPECT_TRUE(Eval("g[-1] is g[1] and g[-2] is g[0]").cast<bool>()) << c.list;
        for (const char* index : {"2", "3"})
            EXPECT_EQ(ErrorOf(std::string("g[") + index + "]"),
                      std::string("IndexError: Index ") + index + " out of range (count=2)")
                << c.list;
        // Python turns -3 into -3 + 2 = -1 before the wrapper sees it, so the message of the list
        // names -1 and not the index written in the script.
        EXPECT_NE(ErrorOf("g[-3]").find("RuntimeError: "), std::string::npos) << c.list;
        EXPECT_NE(ErrorOf("g[-3]").find("List index out of bounds (-1)"), std::string::npos) << c.list;
        for (const char* index : {"-3", "2", "3"}) {
            // One value is already in the list and one is new, so neither moving an element nor
            // adding one may get past the check of the index.
            for (const char* value : {"g[0]", "new"}) {
                const std::string error = ErrorOf(std::string("g[") + index + "] = " + value);
                // Searching backwards from position 0 finds the text only at the very start, so
                // this tests the beginning of the message.
                EXPECT_EQ(error.rfind("RuntimeError: ", 0), 0u) << c.list << "[" << index << "] = " << value;
                EXPECT_NE(error.find("List index out of bounds"), std::string::npos) << error;
            }
        }
        // After all refusals the list has the same two elements, and the new object was not taken
        // in anywhere.
        EXPECT_EQ(Eval("len(g)").cast<int>(), 2) << c.list;
        EXPECT_TRUE(Eval("new not in g").cast<bool>()) << c.list;
        EXPECT_EQ(Eval("[o for o in g] == [g[0], g[1]]").cast<bool>(), true) << c.list;
    }
}

// ------------------------------------------------------------ tags and keys

TEST_F(PyObjectWrapper, TagsIgnoreCase) {
    // The second call finds the tag of the first and adds nothing. A tag with a blank is stored in
    // quotes, so that it stays one tag.
    Exec("p.addtag('Dringend')\np.addtag('dringend')\np.addtag('mit Blank')\n");
    // The present tags are kept in lower case, the new one as given.
    EXPECT_EQ(project->TagsMember()->GetAsString(), "dringend,\"mit Blank\"");
    EXPECT_EQ(Eval("p.hastag('DRINGEND')").cast<int>(), 1);
    // A tag matches only as a whole: 'mit' is the start of 'mit Blank' but no tag itself.
    EXPECT_EQ(Eval("p.hastag('mit')").cast<int>(), 0);
    Exec("p.removetag('MIT BLANK')");
    EXPECT_EQ(project->TagsMember()->GetAsString(), "dringend");
    // A tab stays inside its tag; an empty tag is none (and the present
    // ones are written again in lower case).
    Exec("p.addtag('mit\\tTab')\np.addtag('')");
    EXPECT_EQ(project->TagsMember()->GetAsString(), "dringend,\"mit\ttab\"");
    EXPECT_EQ(Eval("p.hastag('mit\\tTab')").cast<int>(), 1);
    EXPECT_EQ(Eval("p.hastag('mit')").cast<int>(), 0);
}

TEST_F(PyObjectWrapper, KeysStoreValuesByTheirType) {
    // Each case writes the same key again, so the expected text is the whole member: a second
    // write replaces the pair and does not add another. Floats are cut to four places, 1.23456 to
    // 1.2346, and written without trailing zeros; dates are written in ISO form.
    const struct {
        const char* value;
        const char* stored;
    } cases[] = {
        {"1.23456", "k=1.2346"}, {"True", "k=True"}, {"42", "k=42"}, {"'ab'", "k=ab"},
        // A float rounds as the decimal it is written as, halves to even,
        // whichever side of the half its binary value lies; every digit of
        // the amount is kept.
        {"1.00005", "k=1"}, {"0.00015", "k=0.0002"}, {"-2.00105", "k=-2.001"}, {"2.5", "k=2.5"},
        {"123456789012.3456", "k=123456789012.3456"}, {"1e20", "k=1E20"},
        {"datetime.date(2026, 3, 2)", "k=2026-03-02"}, {"datetime.datetime(2026, 3, 2, 8, 5, 9)", "k=2026-03-02T08:05:09"},
    };
    Exec("import datetime");
    for (const auto& c : cases) {
        Exec(std::string("p.setkeyvalue('k', ") + c.value + ")");
        EXPECT_EQ(project->KeysMember()->GetAsString(), c.stored) << c.value;
    }
    Exec("p.setkeyvalue('k', 1.23456)");
    // The key is found without regard to case, and the value read is the rounded one that was
    // stored.
    EXPECT_DOUBLE_EQ(Eval("p.getkeycurr('K')").cast<double>(), 1.2346);
    Exec("p.setkeyvalue('k', True)");
    EXPECT_TRUE(Eval("p.getkeybool('k')").cast<bool>());
    Exec("p.setkeyvalue('k', 0)");
    EXPECT_FALSE(Eval("p.getkeybool('k')").cast<bool>());
    EXPECT_EQ(Eval("p.getkeyint('k')").cast<int>(), 0);
    // None removes the pair and keeps the others, so only j is left. Reading the missing key as
    // text gives an empty string, and a value that is no date reads as None.
    Exec("p.setkeyvalue('j', 'x')\np.setkeyvalue('k', None)");
    EXPECT_EQ(project->KeysMember()->GetAsString(), "j=x");
    EXPECT_EQ(Eval("p.getkeystring('k')").cast<std::string>(), "");
    EXPECT_TRUE(Eval("p.getkeydate('j') is None").cast<bool>());
    EXPECT_EQ(ErrorOf("p.setkeyvalue('k', [1])"), "ValueError: setkeyvalue(): unsupported type of value for key \"k\".");
    EXPECT_EQ(project->KeysMember()->GetAsString(), "j=x");
    // Values that are not finite have no decimal text to store; they are refused, and the pairs
    // already there stay.
    for (const char* notANumber : {"float('nan')", "float('-inf')"}) {
        EXPECT_EQ(ErrorOf(std::string("p.setkeyvalue('k', ") + notANumber + ")"),
                  "ValueError: setkeyvalue(): the value for key \"k\" is not a finite number.")
            << notANumber;
        EXPECT_EQ(project->KeysMember()->GetAsString(), "j=x");
    }
    // The limit applies to the whole member: 1000 characters plus the key and the equals sign are
    // already too long, whatever else is stored. The old text stays complete and is not cut.
    EXPECT_EQ(ErrorOf("p.setkeyvalue('long', 'x' * 1000)"),
              "ValueError: Maximum length (1000) exceeded for member Projekt.Keys");
    EXPECT_EQ(project->KeysMember()->GetAsString(), "j=x");
}

// ------------------------------------------------------------ custom fields

TEST_F(PyObjectWrapper, CustomFieldsReadAndWriteTheirValueObject) {
    // Defines a field for the class Projekt at run time; the field then appears as an attribute of
    // p. In this test type 0 is used with text, 5 with a date and 2 with an integer.
    auto addField = [&](const std::string& name, int type) {
        auto* field = space->New<TZusatzfeldKlasse>("ZusatzfeldKlasse");
        field->KlassenMember()->Add(space->System()->GetSystemRTInfo()->FindClassByModelName("Projekt"));
        field->FieldNameMember()->SetAsString(name);
        field->FieldTypeMember()->SetAsInteger(type);
    };
    addField("Branche", 0);
    addField("Termin", 5);
    addField("Stufe", 2);
    // Before any value is written, the text field reads as an empty string and the date field as
    // None.
    EXPECT_EQ(Eval("p.Branche").cast<std::string>(), "");
    EXPECT_TRUE(Eval("p.Termin is None").cast<bool>());
    Exec("import datetime\np.Branche = 'Bau'\np.Termin = datetime.date(2026, 4, 1)\np.stufe = 3\n");
    // Each type keeps its value in a member of its own on the value object, Wert for text and
    // WertInteger for integers, which is why the error for 'drei' names Zusatzfeld.WertInteger and
    // not the field.
    EXPECT_EQ(project->FindZusatzfeld("Branche")->WertMember()->GetAsString(), "Bau");
    EXPECT_EQ(project->FindZusatzfeld("Stufe")->WertIntegerMember()->GetAsInteger(), 3);
    EXPECT_EQ(Eval("str(p.Termin)").cast<std::string>(), "2026-04-01");
    EXPECT_EQ(ErrorOf("p.Stufe = 'drei'"), "ValueError: int value expected for member Zusatzfeld.WertInteger");
    // The right is asked under the name of the field, as if it were a member of the project,
    // though the value lies in another object.
    Refuse(1, "Branche");
    EXPECT_EQ(ErrorOf("p.Branche"), "AccessDeniedError: read access denied for extfield Projekt.Branche");
    Refuse(2, "Branche");
    EXPECT_EQ(ErrorOf("p.Branche = 'Handel'"), "AccessDeniedError: not allowed to write extfield Projekt.Branche");
    EXPECT_EQ(project->FindZusatzfeld("Branche")->WertMember()->GetAsString(), "Bau");
}

// ------------------------------------------------------------ state changes of services

class PyServiceWrapper : public XonKernSpace {
protected:
    // Builds an open service of 90 minutes on a project with a currency, done by the logged-in
    // user, who gets a level and an entry date before the date of the service.
    void SetUp() override {
        XonKernSpace::SetUp();
        auto* chf = space->New<TWaehrung>("Waehrung");
        space->New<TTarifstufe>("Tarifstufe");
        user->SetStufeObject(space->New<TBearbeiterStufe>("BearbeiterStufe"));
        user->EintrittPerMember()->SetAsDate(EncodeDate(2020, 1, 1));
        auto* project = space->New<TProjekt>("Projekt");
        project->CodeMember()->SetAsString("P");
        project->SetWaehrungObject(chf);
        service = space->New<TOffeneLeistung>("OffeneLeistung");
        static_cast<TKernObjectReference*>(service->MemberByName("Projekt"))->SetKernObject(project);
        static_cast<TKernObjectReference*>(service->MemberByName("Bearbeiter"))->SetKernObject(user);
        service->DatumMember()->SetAsDate(EncodeDate(2026, 3, 2));
        service->MinutenIntMember()->SetAsInteger(90);
        Bind("s", service);
    }
    TOffeneLeistung* service = nullptr;
};

TEST_F(PyServiceWrapper, MakeVerrechnetAndBackHandTheReplacingService) {
    // The change of state makes a new object of the other class and answers its wrapper; the
    // minutes carry over. The name s still refers to the old service, so a script has to go on
    // with the answer.
    Exec("b = s.makeverrechnet()\ncls = b.istypeof('VerrechneteLeistung')\n");
    EXPECT_EQ(Scope()["cls"].cast<int>(), 1);
    EXPECT_EQ(TypeNameOf(Scope()["b"]), "xonkern.LeistungAdapter");
    EXPECT_EQ(Eval("b.MinutenInt").cast<int>(), 90);
    // The open service is deleted.
    EXPECT_TRUE(service->GetPersistenceState() == bpsDeletedNew || service->GetPersistenceState() == bpsToDelete)
        << KernPersistenceStateName(service->GetPersistenceState());
    // A billed service is never deleted by a user: the way back needs the
    // system context (in which every rights check passes).
    EXPECT_EQ(ErrorOf("b.makeoffen()"), "RuntimeError: makeoffen() not allowed");
    glbProjekt::BeginSystemContext();
    // ErrorOf turns a Python error into text, so the system context is ended in either case. The
    // ASSERT stands after the end for the same reason: it leaves the test at once when it fails.
    // Called on a service that is already open, makeoffen answers the same object.
    const std::string error = ErrorOf("o = b.makeoffen()\nagain = o.istypeof('OffeneLeistung')\nsame = o.makeoffen() is o\n");
    glbProjekt::EndSystemContext();
    ASSERT_EQ(error, "(no error)");
    EXPECT_EQ(Scope()["again"].cast<int>(), 1);
    EXPECT_TRUE(Scope()["same"].cast<bool>());
}

TEST_F(PyServiceWrapper, StateChangesNeedTheDeleteRight) {
    // The old service is deleted in the change, so the right to delete it is what is asked.
    Refuse(4, "");
    EXPECT_EQ(ErrorOf("s.makeverrechnet()"), "RuntimeError: makeverrechnet() not allowed");
    // The refusal comes before anything is changed: the service is still a new, modified object
    // and not marked as deleted.
    EXPECT_EQ(service->GetPersistenceState(), bpsModifiedNew);
    EXPECT_EQ(ErrorOf("s.makeoffen()"), "RuntimeError: makeoffen() not allowed");
}

namespace {

// The right type of the kind, made once per object space.
TRechtTyp* RightKind(TKernSystem* system, int kind) {
    TKernClass* types = system->GetClassByExpressionName("RechtTyp");
    // Looks through the existing types first, so several records of one space share a type. Types
    // without an index are passed over.
    for (int i = 0; i < types->Count(); ++i) {
        auto* type = static_cast<TRechtTyp*>(types->GetKernObject(i));
        if (!type->IdxMember()->IsNull() && type->IdxMember()->GetAsInteger() == kind) return type;
    }
    auto* type = TKernObject::CreateOfClass<TRechtTyp>(system);
    type->IdxMember()->SetAsInteger(kind);
    // Set because the records of the test deny the right.
    type->CanDenyMember()->SetAsBoolean(true);
    return type;
}

}  // namespace

TEST(PyReadChecks, KeptVerdictsFollowTheRightRecordsAndTheLogin) {
    // Real users with right records (no answered rights; a member whose read
    // the class does not decide itself): a kept read verdict
    // gives way to every change of a record, of the login and of the object.
    auto space = std::make_unique<SystemSpace>();
    TKernSystem* system = space->System();
    auto user = [&](const char* name) {
        auto* u = space->New<TProjektbearbeiter>("Projektbearbeiter");
        u->loginNameMember()->SetAsString(name);
        u->AktivMember()->SetAsBoolean(true);
        return u;
    };
    TProjektbearbeiter* anna = user("anna");
    TProjektbearbeiter* beat = user("beat");
    // Makes a record that denies one user reading the member EventMembers of ScriptEintrag, where
    // GrantDeny false means deny. An empty expression sets no condition. The record is handed back
    // so that the test can change it later.
    auto deny = [&](TProjektbearbeiter* who, const std::string& expression) {
        auto* record = TKernObject::CreateOfClass<TClassRecht>(system);
        record->KlassenMember()->Add(system->GetSystemRTInfo()->FindClassByExpressionName("ScriptEintrag"));
        record->SetRechtTypObject(RightKind(system, kRightRead));
        record->GrantDenyMember()->SetAsBoolean(false);
        record->MemberNameMember()->SetAsString("EventMembers");
        record->ExpressionMember()->SetAsString(expression);
        record->SetBenutzerObject(who);
        return record;
    };
    auto* script = space->New<TScriptEintrag>("ScriptEintrag");
    script->EventMembersMember()->SetAsString("S1");
    space->Session()->SetLoginObject(anna);
    dmPythonU::PythonEngine();
    UseProgramAdapterTypes();
    py::dict scope;
    scope["s"] = PyAdapterFactory().GetAdapter(script);
    // Gives the value or the text of the error. That text may go on after the message, so the
    // refusals below are compared by their beginning only.
    auto read = [&]() -> std::string {
        try {
            return py::eval("s.EventMembers", scope, scope).cast<std::string>();
        } catch (const py::error_already_set& e) {
            return e.what();
        }
    };
    const std::string denied = "AccessDeniedError: read access denied on ScriptEintrag.EventMembers";
    ASSERT_EQ(read(), "S1");
    // A record for beat must not touch the verdict kept for anna.
    TClassRecht* beats = deny(beat, "");
    EXPECT_EQ(read(), "S1");
    // The same object and member were just read with success; the new login must not inherit that
    // verdict.
    space->Session()->SetLoginObject(beat);  // the login changes
    EXPECT_EQ(read().rfind(denied, 0), 0u) << read();
    beats->GrantDenyMember()->SetAsBoolean(true);  // a record changes
    EXPECT_EQ(read(), "S1");
    beats->GrantDenyMember()->SetAsBoolean(false);
    EXPECT_EQ(read().rfind(denied, 0), 0u) << read();
    space->Session()->SetLoginObject(anna);
    EXPECT_EQ(read(), "S1");
    TClassRecht* annas = deny(anna, "");  // a record comes
    EXPECT_EQ(read().rfind(denied, 0), 0u) << read();
    // Without a user the record no longer applies to anna, though the record itself still exists.
    annas->SetBenutzerObject(nullptr);  // and goes
    EXPECT_EQ(read(), "S1");
    // A record whose expression reads the object: its change reaches the
    // kept verdict.
    deny(anna, "self.EventMembers = 'geheim'");
    // The new record denies only while the text of the script is 'geheim'; it is still S1, so the
    // read passes. Writing 'geheim' turns the verdict and writing 'offen' turns it back, with no
    // change to any record.
    EXPECT_EQ(read(), "S1");
    script->EventMembersMember()->SetAsString("geheim");
    EXPECT_EQ(read().rfind(denied, 0), 0u) << read();
    script->EventMembersMember()->SetAsString("offen");
    EXPECT_EQ(read(), "offen");
    // The wrapper has to be let go while the interpreter still runs, and the space goes last,
    // after the data module.
    scope = py::dict();
    dmPythonU::FreeDataModule();
    space.reset();
}
