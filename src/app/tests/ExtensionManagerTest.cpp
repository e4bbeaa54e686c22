/*
 * Exercises the extension manager end to end, with libraries loaded from disk and with Python
 * extensions that a fake stands in for. Each test puts installed entries into the object space,
 * calls the manager's static methods and then compares three views of the result: the manager's
 * lists, the Loaded member of the entry and what the process has really loaded. Python behaviour
 * enters through hooks, so a test has to set them before it activates a Python class. The fixture
 * holds the call counts, which lets a test read them after the extension objects are gone. Counts
 * from a library live inside that library and start afresh when it is loaded again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "app/ExtensionManager.h"
#include "app/tests/ExtensionTestSupport.h"
#include "business/common/glbProjekt.h"
#include "business/core/SystemContext.h"
#include "kerncore/KernInterfaced.h"
#include "testing/base/Messages.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

namespace fs = std::filesystem;

// What the Python engine would create for a Python extension class: it
// counts the calls of each method, raises from the methods named in
// Failing and knows only the members named in Members.
struct PythonCalls {
    // Raising calls are counted too, because Invoke increments before it checks Failing.
    std::map<std::string, int> Count;
    // Invoke looks for the called name inside this text, and the search minds case: "Uninstall"
    // does not make "Install" fail, nor does "Deactivate" make "Activate" fail. Empty text makes
    // no call fail.
    std::string Failing;
    // Each name ends with a comma and the lookup appends one, so the beginning of a name does not
    // count as a member: "Log," is not found in "LogLevel,". Keep the last comma when changing the
    // list.
    std::string Members = "Activate,Deactivate,Install,Uninstall,GetMenuCaption,LogLevel,";
};

// Both bases declare the interface methods, so the class overrides them once and sends the
// counting to TKernRefCountedObject. That way one count governs the lifetime, whichever base a
// caller holds.
class FakePythonExtension final : public TKernRefCountedObject, public IExtensionDispatch {
public:
    // Keeps a reference, not a copy: all objects made from one PythonCalls add to the same counts,
    // and it has to outlive them.
    explicit FakePythonExtension(PythonCalls& calls) : calls_(calls) {}
    IInterface* QueryInterface(const InterfaceId& iid) override {
        // The cast matters because the IExtensionDispatch part need not start at the same address
        // as the object. Other interfaces are left to the base class.
        if (iid == IID_IExtensionDispatch) return static_cast<IExtensionDispatch*>(this);
        return TKernRefCountedObject::QueryInterface(iid);
    }
    int32_t AddRef() override { return TKernRefCountedObject::AddRef(); }
    int32_t Release() override { return TKernRefCountedObject::Release(); }
    // The order of the checks is the contract the tests rely on: HasMethod answers without being
    // counted, an unknown member raises uncounted, and a known one is counted before it may raise.
    // A failing Activate therefore still leaves Count["Activate"] at 1.
    Variant Invoke(const std::string& name, TExtensionInvokeKind, const std::vector<Variant>& args) override {
        if (name == "HasMethod") return Variant(calls_.Members.find(args.at(0).AsString() + ",") != std::string::npos);
        if (calls_.Members.find(name + ",") == std::string::npos) throw EExtensionNoMember(name);
        ++calls_.Count[name];
        if (calls_.Failing.find(name) != std::string::npos) throw Exception(name + " ging schief");
        if (name == "GetMenuCaption") return Variant("Adressen abgleichen");
        // Known members other than GetMenuCaption succeed with an empty value.
        return Variant();
    }

private:
    PythonCalls& calls_;
};

// The object space and the test folder come from ExtensionSpace, a base class, so they exist
// before the fixture's own members and are destroyed after them.
class Extensions : public ::testing::Test, public ExtensionSpace {
protected:
    // Python extensions of the classes "adressen.Abgleich" and
    // "adressen.Export"; a class named in failingClass cannot be created.
    void WithPython(const std::string& failingClass = "") {
        TExtensionAutomationHooks hooks;
        // The class name is captured by value since the hook runs after WithPython has returned;
        // the fixture is captured by pointer so that the calls land in its members.
        hooks.CreateExtensionObject = [this, failingClass](const std::string& id) {
            if (id == failingClass) throw Exception("No module named 'adressen'");
            // Each call makes a new object. The cast picks IExtensionDispatch as the base through
            // which the object becomes an IInterface.
            return Variant(InterfacePtr<IInterface>(static_cast<IExtensionDispatch*>(new FakePythonExtension(python))));
        };
        hooks.UnloadExtensionModule = [this](const std::string& module) { unloaded.push_back(module); };
        // One class per module: "adressen" yields "adressen.Abgleich". The module "kaputt" raises,
        // as a file that cannot be parsed would.
        hooks.GetExtensionClasses = [](const std::string& module, const std::string&) {
            if (module == "kaputt") throw Exception("SyntaxError");
            return std::vector<std::string>{module + ".Abgleich"};
        };
        hooks.GetExtensionClassInfo = [](const std::string& id) {
            // The fields are description, kind and version, in this order; the scan test reads the
            // last two back.
            return TPythonClassInfo{"Abgleich von " + id, "ADRESSENLINK", "1.2"};
        };
        SetExtensionAutomationHooks(hooks);
    }
    // The empty module file is what makes this entry a Python extension, which is then found
    // through its id.
    TExtensionEintrag* PythonEntry(const std::string& id = "adressen.Abgleich") { return Entry(id, "ADRESSENLINK", ""); }

    // Turns an object into a bare pointer for comparing identity. Null and empty both become
    // nullptr, so two failed lookups compare as equal. The pointer takes no reference and should
    // not be kept.
    static IInterface* Raw(const Variant& object) { return object.IsEmptyOrNull() ? nullptr : object.AsInterface().get(); }

    PythonCalls python;
    std::vector<std::string> unloaded;
};

TEST_F(Extensions, AScanListsLibrariesByFileNameAndLoadsOneOnlyToReadWhatItOffers) {
    // The content may be empty because without hooks the scan goes by the file name, and later the
    // fake hook answers from the module name. The text file beside it must not be listed.
    dir.Write("adressen.py", "");
    dir.Write("notiz.txt", "");
    fs::create_directory(dir.File("allowed"));
    fs::copy_file(LibraryPath(), dir.File("allowed/whole.so"));
    // The path is given with a trailing slash here and without one further down; both forms have
    // to work.
    ExtensionManager::ScanExtensions(dir.Path() + "/");
    ASSERT_EQ(ExtensionManager::AvailableCount(), 1);  // the library lies in a subfolder
    EXPECT_EQ(ExtensionManager::GetAvailable(0).ExtensionID, "adressen");  // no Python engine: by name
    EXPECT_EQ(ExtensionManager::GetAvailable(0).Description, "adressen.py");

    // Without a folder the scan lists the test libraries, and the result replaces the earlier one:
    // "adressen" is no longer there.
    ExtensionManager::ScanExtensions();
    std::vector<std::string> names;
    ExtensionManager::GetAvailableNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"incompatible.so", "old.so", "whole.so"}));
    EXPECT_EQ(ExtensionManager::GetAvailable(2).ModuleFile, kWhole);
    // The id stays empty since it can be learned only from the library itself, which is not loaded
    // for a listing.
    EXPECT_TRUE(ExtensionManager::GetAvailable(2).ExtensionID.empty());
    EXPECT_FALSE(Loaded());

    ExtensionManager::ReadLibraryExtensions(kWhole);
    // Index 2 held the row of whole.so without an id and now holds its debtor extension. The list
    // grows from 3 rows to 7, as one library can offer several extensions.
    ASSERT_EQ(ExtensionManager::AvailableCount(), 7);
    const TAvailableExtension& debi = ExtensionManager::GetAvailable(2);
    EXPECT_EQ(debi.ExtensionID, kDebiId);
    EXPECT_EQ(debi.Kind, "DEBI");
    EXPECT_EQ(debi.Description, "Test Debitoren");
    EXPECT_EQ(debi.ModuleFile, kWhole);  // not where the library says it lies
    // Reading loads the library for a moment and lets it go again; it also does not enter the list
    // of modules in use.
    EXPECT_FALSE(Loaded());
    EXPECT_TRUE(ExtensionManager::Modules().empty());

    WithPython();
    dir.Write("kaputt.py", "");
    // With the hooks set, the same file is listed by the class it contains instead of by its name.
    // The error of "kaputt" does not leave the scan: what was found before it stays, and HadErrors
    // is how a caller learns of it.
    ExtensionManager::ScanExtensions(dir.Path());
    ASSERT_EQ(ExtensionManager::AvailableCount(), 1);  // the Python part ends at the broken module
    EXPECT_EQ(ExtensionManager::GetAvailable(0).ExtensionID, "adressen.Abgleich");
    EXPECT_EQ(ExtensionManager::GetAvailable(0).Kind, "ADRESSENLINK");
    EXPECT_EQ(ExtensionManager::GetAvailable(0).Version, "1.2");
    EXPECT_TRUE(ExtensionManager::HadErrors());
}

TEST_F(Extensions, ANameIsAKindInAnyCaseOrAnIdExactlyAndASecondActivationReturnsTheSameObject) {
    WithPython();
    Entry(kDebiId, "DEBI");
    PythonEntry();
    struct Case {
        const char* name;
        bool found;
    } cases[] = {
        {"DEBI", true}, {"debi", true}, {kDebiId, true}, {"{7e1d0001-debi}", false}, {"7E1D0001-DEBI", false},
        {"adressen.Abgleich", true}, {"ADRESSENLINK", true}, {"adressen.abgleich", false}, {"KREDI", false},
    };
    // The cases share one state. The first, "DEBI", creates the object, and later names that match
    // have to find that active one.
    for (const Case& c : cases) {
        // An unknown name gives null and raises nothing, so callers have to test the result.
        const Variant first = ExtensionManager::ActivateExtension(c.name);
        EXPECT_EQ(!first.IsNull(), c.found) << c.name;
        EXPECT_EQ(Raw(ExtensionManager::ActivateExtension(c.name)), Raw(first)) << c.name;
    }
    // Three names match the debtor extension and each is activated twice, so six activations led
    // to one creation. For the Python class it is four activations and one Activate.
    EXPECT_EQ(Counter("create"), 1);
    EXPECT_EQ(python.Count["Activate"], 1);
    EXPECT_EQ(ExtensionManager::Active().size(), 2u);
    EXPECT_TRUE(TExtensionEintrag::ExtensionById(kDebiId)->LoadedMember()->GetAsBoolean());
}

TEST_F(Extensions, DeactivatingOneExtensionOfALibraryDeactivatesAllAndReleasesTheLibraryOnce) {
    TExtensionEintrag* debi = Entry(kDebiId, "DEBI");
    TExtensionEintrag* kredi = Entry(kKrediId, "KREDI");
    // The result is dropped on purpose: the manager's own list keeps the extension active.
    ExtensionManager::GetDebi();
    Variant held = ExtensionManager::GetKredi();
    // Two extensions share one module record, hence one initialisation but two created objects.
    EXPECT_EQ(ExtensionManager::Modules().size(), 1u);
    EXPECT_EQ(Counter("init"), 1);
    EXPECT_EQ(Counter("create"), 2);

    ExtensionManager::DeactivateExtension(kDebiId);
    EXPECT_TRUE(ExtensionManager::Active().empty());
    EXPECT_TRUE(ExtensionManager::Modules().empty());
    EXPECT_FALSE(debi->LoadedMember()->GetAsBoolean());
    // Nobody asked for this one to be deactivated, but the library is released as a whole, so its
    // entry has to follow.
    EXPECT_FALSE(kredi->LoadedMember()->GetAsBoolean());
    // An object still held keeps its code loaded; letting it go releases it.
    EXPECT_FALSE(ExtensionHasMethod(held, "Buchen"));
    // Of the two objects one is gone and the held one remains. The number also proves that the
    // library is still loaded, since Counter would give -1 otherwise.
    EXPECT_EQ(Counter("alive"), 1);
    // Drops the last reference into the library, which is the moment it can be unloaded.
    held = Variant();
    EXPECT_FALSE(Loaded());

    // The next activation loads it again.
    ExtensionManager::ActivateExtension("KREDI");
    // The value is 1 and not 2 because the counter belongs to the library and began again with the
    // new load.
    EXPECT_EQ(Counter("init"), 1);
    ExtensionManager::DeactivateAll();
    EXPECT_FALSE(Loaded());
}

TEST_F(Extensions, ALibraryThatCannotServeIsRefusedWithItsReason) {
    struct Case {
        const char* id;
        const char* moduleFile;
        std::string message;
    } cases[] = {
        {kDebiId, "Extensions/old.so",
         "Die gewählte Extension Library liegt in einer alten Version vor. Bitte fordern Sie vom Hersteller eine neue "
         "Version an."},
        {kDebiId, "Extensions/incompatible.so",
         std::string("Fehler beim Laden der Extension ") + kDebiId +
             ".\r\nInkompatibles Extensionfile Extensions/incompatible.so."},
        {"{7E1D0099-NONE}", kWhole, "Fehler beim Laden der Extension {7E1D0099-NONE}.\r\nExtension kann nicht erzeugt werden."},
        {kDebiId, "Extensions/fehlt.so", "Fehler bei Extension laden. File Extensions/fehlt.so nicht gefunden."},
        // Not taken from the loader's search path.
        {kDebiId, "libm.so.6", "Fehler bei Extension laden. File libm.so.6 nicht gefunden."},
    };
    // Each round installs an entry, lets the activation fail and checks that nothing is left: no
    // active extension, no module and no loaded mark.
    for (const Case& c : cases) {
        TExtensionEintrag* entry = Entry(c.id, "DEBI", c.moduleFile);
        EXPECT_EQ(MessageOf([] { ExtensionManager::GetDebi(); }), c.message) << c.moduleFile;
        EXPECT_TRUE(ExtensionManager::Active().empty());
        EXPECT_TRUE(ExtensionManager::Modules().empty()) << c.moduleFile;
        EXPECT_FALSE(entry->LoadedMember()->GetAsBoolean());
        // Takes this entry out of the kind "DEBI"; GetDebi would otherwise have several candidates
        // in the next round, and the ids do not tell them apart either.
        entry->KindMember()->SetAsString("ALT");
    }
    // Here the library itself loads well and just has no object for the id, so it has to be
    // released after the failure.
    EXPECT_FALSE(Loaded());
    EXPECT_FALSE(Loaded("Extensions/old.so"));
    // Installing runs into the same refusal as activating, and the text can be shared because it
    // names no id. The entry must not survive the failed installation.
    EXPECT_EQ(MessageOf([] { ExtensionManager::InstallExtension("{7E1D0098-ALT}", "DEBI", "Extensions/old.so", "alt"); }),
              cases[0].message);
    EXPECT_EQ(TExtensionEintrag::ExtensionById("{7E1D0098-ALT}"), nullptr);
}

TEST_F(Extensions, AStoredModulePathOutsideTheAllowedFoldersIsRefusedAndNothingIsLoaded) {
    fs::create_directories(dir.File("allowed"));
    fs::create_directories(dir.File("outside"));
    const std::string outside = dir.File("outside/whole.so");
    fs::copy_file(LibraryPath(), outside);
    fs::create_symlink(outside, dir.File("allowed/link.so"));
    // Three spellings of one file: its plain path, a link that lies in the allowed folder and a
    // path that passes through that folder with "..". The last two look allowed as text, so the
    // check has to use the place they resolve to.
    for (const std::string& moduleFile : {outside, dir.File("allowed/link.so"), dir.File("allowed/../outside/whole.so")}) {
        TExtensionEintrag* entry = Entry(kDebiId, "DEBI", moduleFile);
        EXPECT_EQ(MessageOf([] { ExtensionManager::ActivateExtension("DEBI"); }),
                  "Die Extension Library " + moduleFile + " liegt nicht in einem zugelassenen Ordner.");
        // Reading what a library offers loads it as well, so it goes through the same check. The
        // message repeats the path as it was given, not as it resolves.
        EXPECT_EQ(MessageOf([&] { ExtensionManager::ReadLibraryExtensions(moduleFile); }),
                  "Die Extension Library " + moduleFile + " liegt nicht in einem zugelassenen Ordner.");
        EXPECT_FALSE(Loaded(outside)) << moduleFile;
        EXPECT_TRUE(ExtensionManager::Modules().empty());
        // Keeps the next round's lookup by kind from finding this entry.
        entry->KindMember()->SetAsString("ALT");
    }
    // The folder that Kalmor.ini names is allowed.
    fs::copy_file(LibraryPath(), dir.File("allowed/whole.so"));
    // The same library content is accepted from here, which shows that the place decided and not
    // the file.
    Entry(kDebiId, "DEBI", dir.File("allowed/whole.so"));
    EXPECT_FALSE(ExtensionManager::GetDebi().IsNull());
}

TEST_F(Extensions, TheAccessorsFindTheirKindAndNameTheMissingInterface) {
    struct Miss {
        Variant (*get)();
        const char* name;
    } misses[] = {
        {ExtensionManager::GetDebi, "Debitoren-Schnittstelle"},
        {ExtensionManager::GetKredi, "Kreditoren-Schnittstelle"},
        {ExtensionManager::GetBuchhaltung, "Buchhaltungs-Schnittstelle"},
        {ExtensionManager::GetAuftrag, "Auftrag-Schnittstelle"},
        {ExtensionManager::GetPaymentImport, "Zahlungsimport-Schnittstelle"},
        {ExtensionManager::GetDial, "Wähl-Schnittstelle"},
        {ExtensionManager::GetAdressenImport, "Adressenimport-Schnittstelle"},
        {ExtensionManager::GetAdressenExport, "Adressenexport-Schnittstelle"},
        {ExtensionManager::GetAdressenLink, "Adressenlink-Schnittstelle"},
        {ExtensionManager::GetActivities, "Aktivitäten-Schnittstelle"},
        {ExtensionManager::GetCalendar, "Kalender-Schnittstelle"},
    };
    // Nothing is installed yet, so each accessor has to raise and name its own interface.
    for (const Miss& miss : misses)
        EXPECT_EQ(MessageOf(miss.get), std::string("Die Aktion kann nicht durchgeführt werden, da keine ") + miss.name +
                                           " installiert ist.");
    // The Has questions answer false where the accessors raise, and GetDocStore gives null: a
    // missing document store is no error.
    EXPECT_FALSE(ExtensionManager::HasDebiExtension());
    EXPECT_FALSE(ExtensionManager::HasPaymentImportExtension());
    EXPECT_TRUE(ExtensionManager::GetDocStore().IsNull());

    // A debtor extension that reads only "ReadRechnung" imports payments;
    // the only dialler is taken while "TeleDialExtension" names none.
    space.New<TObjectProperty>("ObjectProperty")->PropertyNameMember()->SetAsString("TeleDialExtension");
    // Two entries now serve several accessors. The debtor extension also answers for payment
    // import and for accounting, and the comparisons by pointer show that no second object is made
    // for them.
    Entry(kDebiId, "DEBI");
    Entry(kSkypeId, "TELESKYPE");
    EXPECT_EQ(Raw(ExtensionManager::GetPaymentImport()), Raw(ExtensionManager::GetDebi()));
    EXPECT_TRUE(ExtensionManager::HasPaymentImportExtension());
    EXPECT_EQ(Raw(ExtensionManager::GetBuchhaltung()), Raw(ExtensionManager::GetDebi()));
    EXPECT_TRUE(ExtensionHasMethod(ExtensionManager::GetDial(), "Dial"));
    EXPECT_EQ(Raw(ExtensionManager::GetDial()), Raw(ExtensionManager::ActivateExtension(kSkypeId)));

    // Search services are listed by their kind as it is written.
    Entry("{7E1D0005-SEARCH}", "SEARCH")->DescriptionMember()->SetAsString("Test Suche");
    // The old element shows that the list is emptied before it is filled.
    std::vector<std::string> list{"alt"};
    ExtensionManager::GetExtensionIdsByKind(list, "SEARCH");
    EXPECT_EQ(list, std::vector<std::string>{"{7E1D0005-SEARCH}"});
    // The kind is compared with its case here, unlike in ActivateExtension, so "search" finds
    // nothing.
    ExtensionManager::GetExtensionDescriptionsByKind(list, "search");
    EXPECT_TRUE(list.empty());
    ExtensionManager::GetExtensionIdsByKind(list);
    // Without a kind all three installed entries are listed: debtor, dialler and search.
    EXPECT_EQ(list.size(), 3u);

    // The server for other clients than the classic one activates nothing.
    glbProjekt::ApplicationMode() = 1;
    // The debtor extension is active already and still reported as absent, so the mode is checked
    // before the active list. Going back to client kind 0 is enough to make it visible again.
    glbProjekt::ClientKind() = 3;
    EXPECT_FALSE(ExtensionManager::HasDebiExtension());
    EXPECT_FALSE(ExtensionManager::HasDialExtension());
    glbProjekt::ClientKind() = 0;
    EXPECT_TRUE(ExtensionManager::HasDebiExtension());
    // The mode is global state that outlives this test, so it has to be put back for the ones that
    // follow.
    glbProjekt::ApplicationMode() = 0;
}

TEST_F(Extensions, ALateBoundCallCarriesValuesAndTheExtensionsErrors) {
    Entry(kDebiId, "DEBI");
    const Variant debi = ExtensionManager::GetDebi();
    // Each value travels into the library and back. 1 << 40 does not fit into 32 bits, the text
    // has a letter outside ASCII, and null and empty have to stay two different things.
    for (const Variant& value : {Variant(int32_t{42}), Variant(int64_t{1} << 40), Variant(true), Variant(2.5),
                                 Variant("Rechnung 17 für Müller"), Variant::Null(), Variant()}) {
        const Variant echo = CallExtension(debi, "Echo", {value});
        // Compared apart from the value, so that a number coming back in another type is noticed.
        EXPECT_EQ(echo.Kind(), value.Kind());
        EXPECT_TRUE(echo == value) << VarKindName(value.Kind());
    }
    // Three sources of errors: the extension's own failure with its text, a member it does not
    // know with a type of its own, and an object that is not there at all.
    EXPECT_EQ(MessageOf([&] { CallExtension(debi, "Fail"); }), "Buchhaltung nicht erreichbar");
    EXPECT_EQ(MessageOf<EExtensionNoMember>([&] { CallExtension(debi, "Buchen"); }), "Die Extension kennt Buchen nicht.");
    EXPECT_EQ(MessageOf([] { CallExtension(Variant::Null(), "Buchen"); }), "Extension-Objekt ist nicht verfügbar.");
}

// The program's property bag: "Item" answers the settings it holds and
// raises for others ("Absturz": with something that is no std::exception).
class FakeProperties final : public TKernRefCountedObject, public IExtensionDispatch {
public:
    IInterface* QueryInterface(const InterfaceId& iid) override {
        if (iid == IID_IExtensionDispatch) return static_cast<IExtensionDispatch*>(this);
        return TKernRefCountedObject::QueryInterface(iid);
    }
    int32_t AddRef() override { return TKernRefCountedObject::AddRef(); }
    int32_t Release() override { return TKernRefCountedObject::Release(); }
    Variant Invoke(const std::string& name, TExtensionInvokeKind, const std::vector<Variant>& args) override {
        // The method name is checked before the argument is touched, since at(0) raises by itself
        // when there is none.
        if (name != "Item") throw EExtensionNoMember(name);
        if (args.at(0).AsString() == "Absturz") throw 42;
        if (args.at(0).AsString() != "Konto") throw Exception("Eigenschaft " + args.at(0).AsString() + " fehlt");
        return Variant(int32_t{1100});
    }
};

TEST_F(Extensions, AnExtensionAsksTheProgramsPropertyBagAndGetsItsAnswersAndErrors) {
    TExtensionAutomationHooks hooks;
    // Only this hook is set, so the object is made when the extension first needs the properties.
    hooks.ExtensionProperties = [] {
        return Variant(InterfacePtr<IInterface>(static_cast<IExtensionDispatch*>(new FakeProperties)));
    };
    SetExtensionAutomationHooks(hooks);
    Entry(kDebiId, "DEBI");
    const Variant debi = ExtensionManager::GetDebi();
    // The call crosses the border twice: the test calls the library, the library asks the program
    // through the hook for "Item", and 1100 comes back the same way.
    EXPECT_EQ(CallExtension(debi, "Property", {"Konto"}).AsInteger(), 1100);
    EXPECT_EQ(MessageOf([&] { CallExtension(debi, "Property", {"Mandant"}); }), "Eigenschaft Mandant fehlt");
    // Whatever the program throws stays on its side of the library's frames.
    EXPECT_EQ(MessageOf([&] { CallExtension(debi, "Property", {"Absturz"}); }), "unknown program error");
}

TEST_F(Extensions, InstallingMakesTheEntryAndActivatesItAndRemovingDeletesItWhateverHappens) {
    Entry(kKrediId, "KREDI");
    ExtensionManager::GetKredi();  // keeps the library loaded
    // The installation works on a fresh object, releases it and then activates the extension,
    // which creates another one.
    ExtensionManager::InstallExtension(kDebiId, "DEBI", kWhole, "Test Debitoren");
    TExtensionEintrag* debi = TExtensionEintrag::ExtensionById(kDebiId);
    ASSERT_NE(debi, nullptr);
    EXPECT_EQ(debi->MenuCaptionMember()->GetAsString(), "Menü Test Debitoren");
    EXPECT_TRUE(debi->AutoLoadMember()->GetAsBoolean());
    EXPECT_TRUE(debi->LoadedMember()->GetAsBoolean());
    EXPECT_EQ(Counter("install"), 1);
    // The two objects are the active creditor and debtor extensions.
    EXPECT_EQ(Counter("alive"), 2);  // the fresh object of the installation is gone
    EXPECT_EQ(ExtensionManager::Active().size(), 2u);
    EXPECT_EQ(ExtensionManager::CountPropertyUsers("Mandant"), 2);
    EXPECT_EQ(ExtensionManager::CountPropertyUsers("KREDI"), 1);
    {
        TSystemContext administrator;  // removing needs the right to delete the entry
        // Removing uninstalls, deactivates and deletes the entry. As the library is shared, the
        // creditor extension becomes inactive too, although its entry stays.
        ExtensionManager::RemoveExtension(debi);
    }
    EXPECT_EQ(TExtensionEintrag::ExtensionById(kDebiId), nullptr);
    EXPECT_TRUE(ExtensionManager::Active().empty());  // its library went with it
    EXPECT_FALSE(Loaded());

    // Without the Python engine a Python extension is refused.
    EXPECT_EQ(MessageOf([] { ExtensionManager::InstallExtension("adressen.Abgleich", "ADRESSENLINK", "", "Abgleich"); }),
              "Die Python-Extension adressen.Abgleich kann nicht geladen werden: das Python Runtime System ist nicht "
              "verfügbar.");
    // The refusal comes before an entry could remain.
    EXPECT_EQ(TExtensionEintrag::ExtensionById("adressen.Abgleich"), nullptr);

    WithPython();
    ExtensionManager::InstallExtension("adressen.Abgleich", "ADRESSENLINK", "", "Abgleich");
    TExtensionEintrag* abgleich = TExtensionEintrag::ExtensionById("adressen.Abgleich");
    ASSERT_NE(abgleich, nullptr);
    EXPECT_EQ(abgleich->MenuCaptionMember()->GetAsString(), "Adressen abgleichen");
    EXPECT_EQ(python.Count["LogLevel"], 1);
    EXPECT_EQ(python.Count["Install"], 1);
    EXPECT_EQ(python.Count["Activate"], 1);
    // The module name is the part of the id before the dot.
    EXPECT_EQ(unloaded, std::vector<std::string>{"adressen"});  // after the fresh object, before activating
    python.Failing = "Uninstall";
    // The error of Uninstall reaches the caller, but only after the rest is done: the entry is
    // deleted and Deactivate has run once.
    EXPECT_EQ(MessageOf([&] {
                  TSystemContext administrator;
                  ExtensionManager::RemoveExtension(abgleich);
              }),
              "Uninstall ging schief");
    EXPECT_EQ(TExtensionEintrag::ExtensionById("adressen.Abgleich"), nullptr);
    EXPECT_TRUE(ExtensionManager::Active().empty());
    EXPECT_EQ(python.Count["Deactivate"], 1);

    // An extension whose set-up fails leaves no entry behind.
    python.Failing = "Install";
    EXPECT_EQ(MessageOf([] { ExtensionManager::InstallExtension("adressen.Export", "ADRESSENEXPORT", "", "Export"); }),
              "Install ging schief");
    EXPECT_EQ(TExtensionEintrag::ExtensionById("adressen.Export"), nullptr);
}

TEST_F(Extensions, AutoLoadLogsEachExtensionThatFailsAndLoadsTheLaterOnes) {
    WithPython();
    python.Failing = "Activate";
    std::vector<std::string> logged;
    // The handler refers to a local list, so it is taken off again before the test ends.
    ExtensionManager::SetOnLog([&](const std::string& id, const std::string&) { logged.push_back(id); });
    // The order matters: both failing entries come before the good one, which shows that a failure
    // does not end the run.
    for (TExtensionEintrag* entry : {Entry("fehlt.Debi", "DEBI", "fehlt.so"), PythonEntry(), Entry(kKrediId, "KREDI")})
        entry->AutoLoadMember()->SetAsBoolean(true);
    // The single errors go to the log, and one summary is raised after the last entry was tried.
    EXPECT_EQ(MessageOf([] { ExtensionManager::AutoLoad(); }), "AutoLoad: errors on loading extensions");
    // Searched for instead of compared as a whole, so further log lines would not break the test.
    for (const char* failed : {"fehlt.Debi", "adressen.Abgleich"})
        EXPECT_NE(std::find(logged.begin(), logged.end(), failed), logged.end()) << failed;
    EXPECT_EQ(std::find(logged.begin(), logged.end(), kKrediId), logged.end());
    EXPECT_TRUE(TExtensionEintrag::ExtensionById(kKrediId)->LoadedMember()->GetAsBoolean());
    EXPECT_FALSE(ExtensionManager::GetKredi().IsNull());
    // A library that fails leaves its entry unloaded, in contrast to a Python extension whose
    // Activate fails.
    EXPECT_FALSE(TExtensionEintrag::ExtensionById("fehlt.Debi")->LoadedMember()->GetAsBoolean());
    ExtensionManager::SetOnLog({});
}

// A debtor extension whose library does not load is logged once and counts
// as absent at every later question; what needs it hears why, and once
// unloaded it is tried again.
TEST_F(Extensions, ADebtorExtensionThatDoesNotLoadIsLoggedOnceAndCountsAsAbsent) {
    std::vector<std::string> logged;
    ExtensionManager::SetOnLog(
        [&](const std::string& id, const std::string& text) { logged.push_back(id + " " + text); });
    Entry("fehlt.Debi", "DEBI", "fehlt.so");
    // The first question tries to load and logs; the other two are answered from the remembered
    // failure.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(ExtensionManager::HasDebiExtension());
    ASSERT_EQ(logged.size(), 1u);
    ASSERT_EQ(ExtensionManager::LoadFailures().size(), 1u);
    const TExtensionLoadFailure failure = ExtensionManager::LoadFailures()[0];
    EXPECT_EQ(failure.ExtensionID, "fehlt.Debi");
    EXPECT_NE(failure.Reason, "");
    EXPECT_NE(logged[0].find(failure.Reason), std::string::npos) << logged[0];
    // The accessor raises the remembered reason and does not log it a second time.
    EXPECT_EQ(MessageOf([] { ExtensionManager::GetDebi(); }), failure.Reason);
    EXPECT_EQ(logged.size(), 1u);
    // The extension was not active, yet deactivating it is what clears the remembered failure and
    // allows a new attempt.
    ExtensionManager::DeactivateExtension("fehlt.Debi");
    EXPECT_TRUE(ExtensionManager::LoadFailures().empty());
    EXPECT_FALSE(ExtensionManager::HasDebiExtension());
    EXPECT_EQ(logged.size(), 2u);
    ExtensionManager::SetOnLog({});
}

TEST_F(Extensions, APythonExtensionThatFailsStaysActiveAndMakesTheNextAutoLoadRaise) {
    WithPython("adressen.Kaputt");
    PythonEntry()->AutoLoadMember()->SetAsBoolean(true);
    python.Failing = "Activate";
    // The first activation raises, but the object stays registered. The second therefore returns
    // it without calling Activate again, and the count remains 1.
    EXPECT_EQ(MessageOf([] { ExtensionManager::ActivateExtension("adressen.Abgleich"); }),
              "Fehler beim Aktivieren der Extension adressen.Abgleich");
    EXPECT_FALSE(ExtensionManager::ActivateExtension("adressen.Abgleich").IsNull());
    EXPECT_EQ(python.Count["Activate"], 1);
    EXPECT_TRUE(ExtensionManager::HadErrors());
    EXPECT_EQ(MessageOf([] { ExtensionManager::AutoLoad(); }), "AutoLoad: errors on loading extensions");

    // A class that cannot be created is active with no object: not there for the accessors.
    PythonEntry("adressen.Kaputt")->KindMember()->SetAsString("ADRESSENIMPORT");
    EXPECT_TRUE(ExtensionManager::ActivateExtension("ADRESSENIMPORT").IsNull());
    // A Python class that could not be created is marked as loaded although it has no object;
    // callers have to look at the object and not at the mark.
    EXPECT_TRUE(TExtensionEintrag::ExtensionById("adressen.Kaputt")->LoadedMember()->GetAsBoolean());
    EXPECT_FALSE(ExtensionManager::HasAdressenImportExtension());
    EXPECT_EQ(ExtensionManager::Active().size(), 2u);

    // Deactivation reaches every class of the module; a failing Deactivate is raised.
    python.Failing = "Deactivate";
    EXPECT_EQ(MessageOf([] { ExtensionManager::DeactivateExtension("adressen.Abgleich"); }),
              "Fehler beim Deaktivieren der Extension adressen.Abgleich.");
    // Both classes belong to the module "adressen". The one without an object had nothing that
    // could fail and went; the one that raised stays, so it can be deactivated again.
    EXPECT_EQ(ExtensionManager::Active().size(), 1u);  // the class without an object is gone
    python.Failing.clear();
    ExtensionManager::DeactivateExtension("adressen.Abgleich");
    EXPECT_TRUE(ExtensionManager::Active().empty());
    // The failed attempt was counted before it raised, and the repeated one makes two.
    EXPECT_EQ(python.Count["Deactivate"], 2);
}

TEST_F(Extensions, LoggingIsSwitchedOnAtActivationAndAnObjectWithoutItIsRefused) {
    std::vector<std::string> lines;
    ExtensionManager::SetOnLog([&](const std::string& id, const std::string& text) { lines.push_back(id + ": " + text); });
    // Set before the activation, because that is when the entry's logging is passed on to the
    // object.
    Entry(kDebiId, "DEBI")->LoggingMember()->SetAsBoolean(true);
    const Variant debi = ExtensionManager::GetDebi();
    EXPECT_TRUE(DispatchOf(debi)->Invoke("LogLevel", TExtensionInvokeKind::PropertyGet, {}).AsBoolean());
    WithPython();
    // Leaves no LogLevel among the known members, so the object counts as one that cannot log.
    // HasMethod itself would be answered without being listed.
    python.Members = "HasMethod,";
    EXPECT_EQ(MessageOf([] { ExtensionManager::SetLogging(ExtensionManager::GetExtensionObject("a.B", ""), true); }),
              "Extension unterstützt kein Logging.");
    ExtensionManager::LogFromExtension("a.B", "verbunden");
    // Exactly one line: switching the logging on wrote nothing by itself.
    EXPECT_EQ(lines, std::vector<std::string>{"a.B: verbunden"});
}

}  // namespace
