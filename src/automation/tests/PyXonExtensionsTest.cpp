// Python extensions: the operations of the extension manager, the module
// xonextensions with its host object, and the extension properties of the
// libraries, over an embedded database with a user whose rights the test
// names and an extension file in a folder of the test.
#include <gtest/gtest.h>

#include <pybind11/eval.h>

#include "app/ExtensionDispatch.h"
#include "app/ExtensionManager.h"
#include "automation/rpc/ExtensionProperties.h"
#include "automation/python/PyXonExtensions.h"
#include "automation/python/dmPython.h"
#include "automation/tests/PyXonKernSupport.h"
#include "business/users/RightKinds.h"
#include "testing/base/Messages.h"
#include "testing/foundation/TestDir.h"

namespace py = pybind11;

namespace kalmor::test {
namespace {

// Module the tests import as kxdemo. Demo carries a docstring, a category and a version, while
// Plain has only the docstring, so asking for its details fails on the first missing attribute.
// XonExtensionClasses names the classes the manager lists, in this order.
const char* const kExtensionFile = R"PY(
import xonextensions

class Demo:
    "Demo Suche"
    __category__ = "SEARCH"
    __version__ = "1.2"
    def __init__(self, host):
        self.host = host
    def Install(self):
        pass

class Plain:
    "ohne Kategorie"
    def __init__(self, host):
        self.host = host

XonExtensionClasses = [Demo, Plain]
)PY";

// Each test gets its own folder with kxdemo.py on Python's search path, and a host object for the
// id kxdemo.Demo bound to the name host. Settings, VAT rates and extension entries made by the
// helpers go straight into the space and so pass by the host and its rights checks.
class PythonExtensions : public XonKernSpace {
protected:
    void SetUp() override {
        XonKernSpace::SetUp();
        dir.Write("kxdemo.py", kExtensionFile);
        // Python answers an import from sys.modules before it looks at any folder, so a kxdemo
        // still loaded there would be used in place of the file just written.
        PyXonExtensions::UnloadExtensionModule("kxdemo");
        InstallPythonExtensionHooks();
        // The names xonextensions, builtins and host stay in the namespace for the statements of
        // the test. Making the host does not import kxdemo: the folder joins the search path only
        // afterwards, and a later test still finds the module absent from sys.modules.
        Exec("import xonextensions, builtins\nhost = xonextensions.XonExtensionHost('kxdemo.Demo')\n");
        dmPythonU::AddToSysPath(dir.Path());
    }

    std::string Text(const std::string& expression) { return py::cast<std::string>(py::str(Eval(expression))); }
    // Answers nullptr when no setting has the name, which the tests use to show that a setting was
    // deleted or never made.
    TProperty* Setting(const std::string& name) { return TProperty::PropertyByName(name); }
    TStringProperty* NewString(const std::string& name) {
        auto* setting = space->New<TStringProperty>("StringProperty");
        setting->PropertyNameMember()->SetAsString(name);
        return setting;
    }
    TMWSTTyp* Vat(const std::string& name, const std::string& code) {
        auto* vat = space->New<TMWSTTyp>("MWSTTyp");
        vat->BezeichnungMember()->SetAsString(name);
        vat->CodeMember()->SetAsString(code);
        vat->AktivMember()->SetAsBoolean(true);
        return vat;
    }
    // Makes the entry of an installed extension by hand, without InstallExtension, so that a test
    // can name a library file as its module.
    TExtensionEintrag* Entry(const std::string& id, const std::string& kind, const std::string& moduleFile) {
        auto* entry = space->New<TExtensionEintrag>("ExtensionEintrag");
        entry->ExtensionIDMember()->SetAsString(id);
        entry->KindMember()->SetAsString(kind);
        entry->ModuleFileMember()->SetAsString(moduleFile);
        return entry;
    }

    TestDir dir;
};

TEST_F(PythonExtensions, TheManagerListsDescribesAndCreatesTheClassesOfAFile) {
    // The ids are the module name, a dot and the class name, in the order of XonExtensionClasses.
    // A module that cannot be found gives an empty list, not an exception.
    EXPECT_EQ(PyXonExtensions::GetExtensionClasses("kxdemo", dir.Path()),
              (std::vector<std::string>{"kxdemo.Demo", "kxdemo.Plain"}));
    EXPECT_TRUE(PyXonExtensions::GetExtensionClasses("kxfehlt").empty());

    // Description comes from the docstring, the other two from __category__ and __version__. Plain
    // has no __category__, and Python's own error arrives in C++ as an Exception whose message is
    // the type name and the text.
    const TPythonClassInfo info = PyXonExtensions::GetExtensionClassInfo("kxdemo.Demo");
    EXPECT_EQ(info.Description + "|" + info.Category + "|" + info.Version, "Demo Suche|SEARCH|1.2");
    EXPECT_EQ(MessageOf<Exception>([] { PyXonExtensions::GetExtensionClassInfo("kxdemo.Plain"); }),
              "AttributeError: type object 'Plain' has no attribute '__category__'");

    // Creating the object imports the module and hands the class a host of its own, so the host
    // that Demo keeps must answer the same id the object was created with.
    const Variant object = PyXonExtensions::CreateExtensionObject("kxdemo.Demo");
    ASSERT_NE(PythonObjectOf(object), nullptr);
    // Borrowing takes a further reference, so the namespace and the Variant each hold the object
    // and either may let go first.
    Scope()["made"] = py::reinterpret_borrow<py::object>(PythonObjectOf(object));
    EXPECT_EQ(Text("(type(made).__name__, made.host.ExtensionId)"), "('Demo', 'kxdemo.Demo')");
    // Demo defines Install but not Activate; asking for a method must answer false for the missing
    // one rather than raise.
    EXPECT_TRUE(ExtensionHasMethod(object, "Install"));
    EXPECT_FALSE(ExtensionHasMethod(object, "Activate"));

    // Unloading has to remove the module from sys.modules, or the next import would not read the
    // file again.
    PyXonExtensions::UnloadExtensionModule("kxdemo");
    EXPECT_EQ(Text("'kxdemo' in __import__('sys').modules"), "False");
}

TEST_F(PythonExtensions, AnIdHoldingCodeCreatesNothingAndRunsNothing) {
    // The first three would run statements or calls if the id were pasted into Python source: one
    // closes a string and a bracket, one brings its own lines, one is an expression. The last is
    // harmless text but names a module without a class, and is refused the same way.
    const char* const ids[] = {
        "kxdemo.Demo\")\nimport builtins; builtins.kx_pwned = 1\n(\"",
        "kxdemo\nimport builtins\nbuiltins.kx_pwned = 1\nimport kxdemo.Demo",
        "kxdemo.Demo(xonextensions.XonExtensionHost('x')) or __import__('builtins').setattr",
        "kxdemo",
    };
    for (const char* id : ids) {
        EXPECT_EQ(MessageOf<Exception>([&] { PyXonExtensions::CreateExtensionObject(id); }),
                  std::string("Ungültige ExtensionId ") + id);
        // The marker would be set on builtins, which every namespace sees, so its absence shows
        // that no part of the id was executed.
        EXPECT_EQ(Text("hasattr(builtins, 'kx_pwned')"), "False") << id;
    }
    // All four ids begin with the name of a module that could be imported, so this also shows that
    // the id is checked as a whole before any import.
    EXPECT_EQ(Text("'kxdemo' in __import__('sys').modules"), "False");
}

// Attribute names are matched without regard to case, for the id and for methods alike. Writing is
// refused for the existing attribute as well as for new names, with the same message as reading an
// unknown one, and the last line shows that the id survived the attempts.
TEST_F(PythonExtensions, TheHostReadsItsIdInAnyCaseAndRefusesEveryAssignment) {
    EXPECT_EQ(Text("(host.ExtensionId, host.extensionid, host.EXTENSIONID)"),
              "('kxdemo.Demo', 'kxdemo.Demo', 'kxdemo.Demo')");
    EXPECT_EQ(Text("(host.__members__, host.__properties__)"), "(['ExtensionId'], ['ExtensionId'])");
    EXPECT_EQ(ErrorOf("host.ExtensionId = 'anders'"), "AttributeError: Unknown attribute \"ExtensionId\"");
    EXPECT_EQ(ErrorOf("host.neu = 1"), "AttributeError: Unknown attribute \"neu\"");
    EXPECT_EQ(ErrorOf("host.fehlt"), "AttributeError: Unknown attribute \"fehlt\"");
    EXPECT_EQ(ErrorOf("xonextensions.XonExtensionHost()"),
              "TypeError: XonExtensionHost(extensionId)() takes exactly 1 argument (0 given)");
    EXPECT_EQ(Text("host.hasproperty.__doc__ == host.HasProperty.__doc__"), "True");
    EXPECT_EQ(Text("host.ExtensionId"), "kxdemo.Demo");
}

TEST_F(PythonExtensions, PropertyConfigurationSetsGroupSelectionScopeAndExpression) {
    TStringProperty* setting = NewString("Mandant");
    struct Case {
        const char* config;
        int32_t group;
        std::string expression;
    };
    // All cases run in turn on the same setting. A method wins over an expression given beside it
    // and is stored as the extension id, a colon and the method name, so 'Waehlen' becomes
    // kxdemo.Demo:Waehlen; an expression alone is stored as given. An unknown group does not fail
    // but ends in group 2, the same as 'Projekt'.
    const Case cases[] = {
        {"{'name': 'Mandant', 'group': 'crm'}", 9, ""},
        {"{'name': 'Mandant', 'group': 'Projekt'}", 2, ""},
        {"{'name': 'Mandant', 'group': 'unbekannt'}", 2, ""},
        {"{'name': 'Mandant', 'expression': 'x', 'method': 'Waehlen'}", 2, "kxdemo.Demo:Waehlen"},
        {"{'name': 'Mandant', 'expression': 'self.name'}", 2, "self.name"},
    };
    for (const Case& c : cases) {
        Exec(std::string("host.SetPropertyConfig(") + c.config + ")");
        EXPECT_EQ(setting->GruppeMember()->GetAsInteger(), c.group) << c.config;
        EXPECT_EQ(setting->ExpressionMember()->GetAsString(), c.expression) << c.config;
        // The setting was made without the host, so the owner seen here comes from
        // SetPropertyConfig, which enters the id of its extension.
        EXPECT_EQ(setting->OwnerMember()->GetAsString(), "kxdemo.Demo");
    }
    // The selection type and the scope are given as words and stored as numbers: 'Ordner' becomes
    // 3 and 'User' becomes 1.
    Exec("host.SetPropertyConfig({'name': 'Mandant', 'auswahltyp': 'Ordner', 'scope': 'User', 'masked': True, "
         "'caption': 'Der Mandant'})");
    EXPECT_EQ(setting->AuswahlTypMember()->GetAsInteger(), 3);
    EXPECT_EQ(setting->ScopeMember()->GetAsInteger(), 1);
    EXPECT_TRUE(setting->MaskedMember()->GetAsBoolean());
    EXPECT_EQ(setting->PropertyCaptionMember()->GetAsString(), "Der Mandant");

    // The refusals in turn: no name, a name without a setting, an argument that is no dictionary,
    // and a caption that is no text. SetPropertyConfig never creates the missing setting; that is
    // left to CreateProperty.
    EXPECT_EQ(ErrorOf("host.SetPropertyConfig({'group': 'crm'})"), "ValueError: SetPropertyConfig ohne Namen aufgerufen");
    EXPECT_EQ(ErrorOf("host.SetPropertyConfig({'name': 'Fehlt'})"), "AttributeError: keine Property namens Fehlt vorhanden");
    EXPECT_EQ(ErrorOf("host.SetPropertyConfig(['name'])"),
              "ValueError: XonExtensionHost.SetPropertyConfig: argument muss dictionary sein");
    EXPECT_EQ(ErrorOf("host.SetPropertyConfig({'name': 'Mandant', 'caption': 7})"),
              "TypeError: XonExtensionHost: caption muss ein Text sein");
}

TEST_F(PythonExtensions, CreatePropertyMakesTheSettingOfTheTypeOnceAndOnlyWithTheRight) {
    // The type word picks the class of the setting, here 'auswahl' for TAuswahlProperty, which the
    // cast below confirms. The remaining keys are applied as a configuration, and the creating
    // extension becomes the owner.
    Exec("host.CreateProperty({'name': 'Konto', 'type': 'auswahl', 'caption': 'Konto', 'auswahlliste': 'A,B'})");
    auto* made = dynamic_cast<TAuswahlProperty*>(Setting("Konto"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->OwnerMember()->GetAsString(), "kxdemo.Demo");
    EXPECT_EQ(made->PropertyCaptionMember()->GetAsString(), "Konto");
    EXPECT_EQ(made->AuswahllisteMember()->GetAsString(), "A,B");
    // A second creation under a name in use is an error and does not act as a change of the
    // existing setting.
    EXPECT_EQ(ErrorOf("host.CreateProperty({'name': 'Konto', 'type': 'auswahl'})"),
              "RuntimeError: Eine Property mit Namen Konto existiert bereits");
    // A configuration the type refuses leaves no setting behind.
    EXPECT_EQ(ErrorOf("host.CreateProperty({'name': 'Zahl', 'type': 'integer', 'masked': True})"),
              "ValueError: masked Eigenschaft nur bei String properties verfügbar. propertyname = Zahl");
    EXPECT_EQ(Setting("Zahl"), nullptr);
    EXPECT_EQ(ErrorOf("host.CreateProperty({'name': 'Zahl'})"),
              "ValueError: XonExtensionHost.CreateProperty: name und type müssen als Text angegeben sein");
    // An empty member name stands for the object as a whole, which is how the right to create is
    // asked.
    Refuse(kRightCreate, "");
    EXPECT_EQ(ErrorOf("host.CreateProperty({'name': 'Neu', 'type': 'string'})"),
              "RuntimeError: not allowed to create property Neu");
    EXPECT_EQ(Setting("Neu"), nullptr);
}

TEST_F(PythonExtensions, PropertyValuesAreReadAndWrittenUnderTheUsersRights) {
    NewString("Pfad");
    Exec("host.SetPropertyValue('Pfad', '/srv/akten')");
    EXPECT_EQ(Text("(host.GetPropertyValue('Pfad'), host.HasProperty('Pfad'), host.hasproperty('Fehlt'))"),
              "('/srv/akten', True, False)");
    EXPECT_EQ(ErrorOf("host.GetPropertyValue('Fehlt')"), "AttributeError: keine Property mit Namen Fehlt gefunden");
    // Reading and writing a value are checked against the member PropertyValue of the setting.
    // Each Refuse replaces the one before it, so after the next call reading is allowed again and
    // only writing is refused.
    Refuse(kRightRead, "PropertyValue");
    EXPECT_EQ(ErrorOf("host.GetPropertyValue('Pfad')"), "RuntimeError: not allowed to read property Pfad");
    Refuse(kRightWrite, "PropertyValue");
    EXPECT_EQ(ErrorOf("host.SetPropertyValue('Pfad', '/tmp')"), "RuntimeError: not allowed to write property Pfad");
    // Reads the setting directly, past the host, to show that the refused write left the old
    // value.
    EXPECT_EQ(Setting("Pfad")->GetStringRepresentation(1), "/srv/akten");
    // Refusing kind 0 takes none of the rights used here away, so this gives the user back the
    // right to delete.
    Refuse(0, "");
    Exec("host.DeleteProperty('Pfad')");
    EXPECT_EQ(Setting("Pfad"), nullptr);
}

// The arguments of SetSteuerCodes are the codes for Normalsatz, Keine and Exportsatz, in that
// order. Refusal has to come before any rate is touched, so both codes checked after it are the
// old ones.
TEST_F(PythonExtensions, VatCodesAndScriptsChangeOnlyWithTheUsersRights) {
    TMWSTTyp* normal = Vat("Normalsatz", "N");
    TMWSTTyp* exportRate = Vat("Exportsatz", "E");
    TMWSTTyp* none = Vat("Keine", "K");
    Refuse(kRightWrite, "Code");
    EXPECT_EQ(ErrorOf("host.SetSteuerCodes('N1', 'K1', 'E1')"),
              "RuntimeError: not allowed to change the VAT code of Normalsatz");
    EXPECT_EQ(normal->CodeMember()->GetAsString() + none->CodeMember()->GetAsString(), "NK");
    Refuse(0, "");
    // An empty code means no change: the third argument is empty, and Exportsatz keeps its E while
    // the other two take N1 and K1.
    Exec("host.SetSteuerCodes('N1', 'K1', '')");
    EXPECT_EQ(normal->CodeMember()->GetAsString() + none->CodeMember()->GetAsString() +
                  exportRate->CodeMember()->GetAsString(),
              "N1K1E");

    Refuse(kRightCreate, "");
    EXPECT_EQ(ErrorOf("host.CreateScript('kx.export', 'Export', 'Projekt', True, False, '#print(1)')"),
              "RuntimeError: not allowed to create script kx.export");
    EXPECT_EQ(TBusinessClassesRoot::GetByAttr(TScriptEintrag::StaticClass(), "EintragId", "kx.export"), nullptr);
    Refuse(0, "");
    // The second id differs from the first only in case. It counts as the same script, and the
    // call neither fails nor overwrites: the checks below still find the title, class, flag and
    // text of the first call.
    Exec("host.CreateScript('kx.export', 'Export', 'Projekt', True, False, '#print(1)')\n"
         "host.CreateScript('KX.EXPORT', 'Anders', '', False, True, '#print(2)')");
    auto* script = dynamic_cast<TScriptEintrag*>(
        TBusinessClassesRoot::GetByAttr(TScriptEintrag::StaticClass(), "EintragId", "kx.export"));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->BezeichnungMember()->GetAsString(), "Export");
    EXPECT_EQ(script->KlassenMember()->GetStringRepresentation(1), "Projekt");
    EXPECT_TRUE(script->ObjectScriptMember()->GetAsBoolean());
    EXPECT_EQ(script->ScriptTextMember()->GetStringRepresentation(1), "#print(1)");
    // Deleting an id that no script has must pass silently, since Exec would throw on a Python
    // error and fail the test.
    Exec("host.DeleteScript('kx.export')\nhost.DeleteScript('kx.fehlt')");
}

TEST_F(PythonExtensions, GetExtensionAnswersTheObjectTheManagerCreatedAndNoneForALibrary) {
    ExtensionManager::InstallExtension("kxdemo.Demo", "SEARCH", "", "Demo Suche");
    // An extension can be asked for by its id or by its kind, and the function name ignores case
    // as well. The marker set through the first answer is there on the second, so both are one
    // object and not two instances.
    Exec("first = xonextensions.GetExtension('kxdemo.Demo')\nfirst.marker = 5\n"
         "second = xonextensions.getextension('SEARCH')");
    EXPECT_EQ(Text("(first is second, second.marker, type(first).__name__)"), "(True, 5, 'Demo')");
    // The C++ side must answer the very same Python object, compared here by pointer.
    EXPECT_EQ(PythonObjectOf(ExtensionManager::ActivateExtension("kxdemo.Demo")), Eval("first").ptr());

    // An entry whose module is a library has no Python object to hand out, so GetExtension answers
    // None for it, just as for an id that is not installed.
    Entry("{7E1D0001-DEBI}", "DEBI", "Extensions/whole.so");
    EXPECT_EQ(Text("(xonextensions.GetExtension('{7E1D0001-DEBI}'), xonextensions.GetExtension('kx.Fehlt'))"),
              "(None, None)");
    EXPECT_EQ(ErrorOf("xonextensions.GetExtension()"), "TypeError: GetExtension(id) -> obj() takes exactly 1 argument (0 given)");
    // Comes ahead of TearDown, while the Python data module and the space are both still there.
    ExtensionManager::DeactivateAll();
}

// ------------------------------------------------------------ libraries

TEST_F(PythonExtensions, LibrariesCreateSettingsWithTheKindOfTheirSelectionText) {
    InterfacePtr<IExtensionProperties> properties = GetExtensionProperties();
    struct Case {
        const char* name;
        const char* kind;
        int32_t code;
        const char* expression;
    };
    // The selection text splits at the colon: the part before it gives the numeric kind and the
    // part after it, in capitals, the expression. 'Extension:Debi' becomes 6 with DEBI and
    // 'Ordner:Projekte' becomes 3 with PROJEKTE; 'pathx' has no colon and leaves the expression
    // empty.
    const Case cases[] = {
        {"Debitor", "Extension:Debi", 6, "DEBI"},
        {"Ablage", "Ordner:Projekte", 3, "PROJEKTE"},
        {"Pfadx", "pathx", 5, ""},
        {"Frei", "", 0, ""},
    };
    for (const Case& c : cases) {
        properties->CreateProperty("StringProperty", c.name, "Titel", 4, "{EXT}", "", c.kind);
        TProperty* made = Setting(c.name);
        ASSERT_NE(made, nullptr) << c.name;
        EXPECT_EQ(made->AuswahlTypMember()->GetAsInteger(), c.code) << c.name;
        EXPECT_EQ(made->ExpressionMember()->GetAsString(), c.expression) << c.name;
        EXPECT_EQ(made->GruppeMember()->GetAsInteger(), 4);
        EXPECT_EQ(made->OwnerMember()->GetAsString(), "{EXT}");
    }
    // Projekt is a class of the model but no kind of setting, Gibtsnicht is no class at all; both
    // get the same message, and neither leaves a setting behind.
    for (const char* type : {"Projekt", "Gibtsnicht"})
        EXPECT_EQ(MessageOf<Exception>([&] { properties->CreateProperty(type, "Falsch", "", 0, "", "", ""); }),
                  "invalid property type");
    EXPECT_EQ(Setting("Falsch"), nullptr);

    EXPECT_TRUE(properties->CheckProperty("debitor"));
    EXPECT_FALSE(properties->CheckProperty("Fehlt"));
    // An integer written to a text setting is read back as its decimal text. The lookup by name
    // ignores case, as the check for 'debitor' above shows.
    properties->SetPropertyValue("Debitor", Variant(int32_t{4711}));
    EXPECT_EQ(properties->GetPropertyValue("Debitor").AsString(), "4711");
    EXPECT_EQ(MessageOf<Exception>([&] { properties->GetPropertyValue("Fehlt"); }), "unknown property \"Fehlt\"");
}

TEST_F(PythonExtensions, EnsurePropertyIsEarlyBoundOnlyAndChangesOnlyAnExistingSetting) {
    InterfacePtr<IExtensionProperties> properties = GetExtensionProperties();
    // EnsureProperty belongs to the second interface, which a library has to ask for; the third is
    // not offered, and the query answers nullptr.
    auto* second = dynamic_cast<IExtensionProperties2*>(properties->QueryInterface(IID_IExtensionProperties2));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(properties->QueryInterface(IID_IExtensionProperties3), nullptr);
    // For a missing setting the answer is false and nothing is created. For an existing one the
    // class name may be empty, and caption and selection text are applied, so 'Extension:Kredi'
    // gives the expression KREDI.
    EXPECT_FALSE(second->EnsureProperty("StringProperty", "Fehlt", "Titel", 1, "File"));
    EXPECT_EQ(Setting("Fehlt"), nullptr);
    NewString("Mandant");
    EXPECT_TRUE(second->EnsureProperty("", "Mandant", "Der Mandant", 1, "Extension:Kredi"));
    EXPECT_EQ(Setting("Mandant")->PropertyCaptionMember()->GetAsString(), "Der Mandant");
    EXPECT_EQ(Setting("Mandant")->ExpressionMember()->GetAsString(), "KREDI");

    // The same object, now called by member name. CheckProperty can be reached this way, while
    // EnsureProperty raises EExtensionNoMember with the name as its message, so a caller without
    // the interface cannot use it.
    InterfacePtr<IExtensionDispatch> late = DispatchOf(Variant(InterfacePtr<IInterface>(properties)));
    ASSERT_TRUE(late);
    EXPECT_TRUE(late->Invoke("CheckProperty", TExtensionInvokeKind::Method, {Variant("mandant")}).AsBoolean());
    EXPECT_EQ(MessageOf<EExtensionNoMember>([&] {
                  late->Invoke("EnsureProperty", TExtensionInvokeKind::Method,
                               {Variant(""), Variant("Mandant"), Variant(""), Variant(int32_t{0}), Variant("")});
              }),
              "EnsureProperty");
}

TEST_F(PythonExtensions, RemovePropertyDeletesOnlyASettingThatOneInstalledExtensionDeclares) {
    InterfacePtr<IExtensionProperties> properties = GetExtensionProperties();
    NewString("Mandant");
    NewString("DEBI");
    // Two extensions from one library file, told apart by id and kind. What counts for
    // RemoveProperty is how many installed entries declare a setting, not how many files: with
    // two, it leaves the setting and raises nothing.
    Entry("{7E1D0001-DEBI}", "DEBI", "Extensions/whole.so");
    Entry("{7E1D0002-KREDI}", "KREDI", "Extensions/whole.so");
    properties->RemoveProperty("Mandant");  // both declare it
    EXPECT_NE(Setting("Mandant"), nullptr);
    properties->RemoveProperty("DEBI");  // only the debtor extension
    EXPECT_EQ(Setting("DEBI"), nullptr);
    // No setting called KREDI was made, so the name is reported as unknown although an extension
    // of that kind is installed.
    EXPECT_EQ(MessageOf<Exception>([&] { properties->RemoveProperty("KREDI"); }), "unknown property \"KREDI\"");
    ExtensionManager::DeactivateAll();
}

// Ids are checked without the interpreter: the start-up loads its
// extensions before the engine starts, and the server's main thread holds no
// interpreter lock between its stretches of Python work. Ids that are no
// Python names, texts that are no UTF-8 among them, are refused in both.
TEST(PythonExtensionIds, AreCheckedBeforeTheEngineStartsAndWithoutTheInterpreterLock) {
    // The first three are not valid UTF-8; the others start with a digit, hold a blank or a
    // hyphen, or have an empty part before, between or after the dots.
    const std::vector<std::string> ids{"kx\xff.Demo", "kx\xed\xa0\x80.Demo", "kx\xc3.Demo", "1kx.Demo", "kx.De mo",
                                       "kx..Demo", ".Demo", "kx.", "kx.Demo-2"};
    const auto refused = [&ids] {
        for (const std::string& id : ids)
            EXPECT_EQ(MessageOf<Exception>([&] { PyXonExtensions::CreateExtensionObject(id); }),
                      "Ungültige ExtensionId " + id);
    };
    // Skipped when an earlier test in the same process has already started Python. The second
    // check shows that refusing an id does not start it either.
    if (!Py_IsInitialized()) {  // the test's own process: the engine has not started
        refused();
        EXPECT_FALSE(Py_IsInitialized());
    }
    TdmPython& module = dmPythonU::DataModule();
    module.SetThreadedMode(true);
    // Answers false here and true further down, where the lock was given up in between.
    EXPECT_FALSE(module.AcquireInterpreter());
    EXPECT_TRUE(module.ReleaseInterpreter());  // the lock given up, as between two jobs
    // No Python object may be touched without the lock, so the check of the names has to do
    // without the interpreter altogether.
    refused();
    // The lock must be back before the next call, which gets as far as an import, and before the
    // data module is freed.
    EXPECT_TRUE(module.AcquireInterpreter());
    module.SetThreadedMode(false);
    // A valid id that names no module reaches the import.
    EXPECT_EQ(MessageOf<Exception>([] { PyXonExtensions::CreateExtensionObject("k\xc3\xa4_fehlt.Demo"); }),
              "ModuleNotFoundError: No module named 'k\xc3\xa4_fehlt'");
    dmPythonU::FreeDataModule();
}

}  // namespace
}  // namespace kalmor::test
