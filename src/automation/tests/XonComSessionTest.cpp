// The session's members that reach the running script, the dialogs of the
// registry and the program's message processing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "automation/rpc/KernComAdapterFactory.h"
#include "automation/rpc/XonObjectAdapter.h"
#include "automation/python/dmPython.h"
#include "automation/tests/ComTestSpace.h"
#include "automation/tests/PyXonKernSupport.h"
#include "business/BusinessClasses.h"
#include "foundation/AbstractGui.h"
#include "foundation/xonErrors.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// The headless helper with a current object, and a hook in its message box
// (a script's way to hand the test control while it runs).
class TScriptProbeGui : public TDummyGuiHelper {
    KERN_CLASS(TScriptProbeGui, TDummyGuiHelper)
public:
    TObject* GetCurrentObject() override { return current; }
    TMsgAnswer MsgBox(const std::string&, const std::string&, TMsgStyle) override {
        // Runs inside the script's call, so the hook sees the session as it is while that script
        // is still active.
        if (onMsgBox) onMsgBox();
        return TMsgAnswer::Ok;
    }
    TObject* current = nullptr;
    std::function<void()> onMsgBox;
};

// A "SelectTree" that answers a list and an activity type.
class TSelectTree : public TDlgProxy {
public:
    TSelectTree(InterfacePtr<IInterface> list, std::vector<std::string>& seen) : list_(std::move(list)), seen_(seen) {}
    bool Execute(const Variant& arguments) override {
        // An argument that is no interface, or one without IDialogValues, leaves named null and is
        // recorded as "plain"; the dialog still succeeds.
        InterfacePtr<IInterface> values = arguments.Kind() == VarKind::Interface ? arguments.AsInterface() : nullptr;
        auto* named = values ? dynamic_cast<IDialogValues*>(values->QueryInterface(IID_IDialogValues)) : nullptr;
        if (!named) {
            seen_.push_back("plain");
            return true;
        }
        // Read before anything is written back: mode 2 with the search text "Müller" is recorded
        // as "2 Müller".
        seen_.push_back(named->Item("Mode").AsString() + " " + named->Item("SEARCHSTRING").AsString());
        named->SetItem("resultlist", Variant(list_));
        named->SetItem("acttype", Variant(int32_t{7}));
        return true;
    }

private:
    InterfacePtr<IInterface> list_;
    // Refers to the test's own vector, which must outlive every Execute.
    std::vector<std::string>& seen_;
};

class Session : public XonKernSpace {
protected:
    void SetUp() override {
        XonKernSpace::SetUp();
        StartComAdapters();
        // Taken from the space's session, so the base SetUp has to come first; TearDown goes the
        // other way round and drops the interface before the space.
        session_ = DefaultInterfaceOf(space->Session());
    }
    void TearDown() override {
        session_.reset();
        XonKernSpace::TearDown();
    }
    TNotiz* Note() { return space->New<TNotiz>("Notiz"); }

    InterfacePtr<IInterface> session_;
};

}  // namespace

// Each script opens a message box, whose hook asks the session for ArgObject at that moment. Two
// different notes serve as argument and current object, so the recorded pointers tell which of
// them was answered.
TEST_F(Session, ArgObjectIsTheRunningScriptsArgumentAndTheCurrentObjectOutsideOne) {
    auto* gui = new TScriptProbeGui;
    // The helper is handed over in an interface pointer, while the plain pointer stays here to set
    // its current object and hook.
    SetGuiHelper(InterfacePtr<IGuiHelper>(gui));
    TNotiz* current = Note();
    TNotiz* argument = Note();
    gui->current = current;
    std::vector<TKernObject*> seen;
    gui->onMsgBox = [&] { seen.push_back(AdaptedBusinessObject(Get(session_.get(), "ArgObject").Value.Disp.get())); };

    dmPythonU::RunScript("#\nimport xonapp\nxonapp.msgbox('a')\n", argument, nullptr, "", "");
    // The box comes before the raise, so the hook still records the argument. The next script, run
    // without one, then shows that the failed script's argument did not stay behind.
    EXPECT_THROW(dmPythonU::RunScript("#\nimport xonapp\nxonapp.msgbox('b')\nraise ValueError('x')\n", argument,
                                      nullptr, "", ""),
                 EScriptError);
    dmPythonU::RunScript("#\nimport xonapp\nxonapp.msgbox('c')\n", nullptr, nullptr, "", "");
    EXPECT_EQ(seen, (std::vector<TKernObject*>{argument, argument, current}));
    // After the scripts, also the one that failed: the current object.
    EXPECT_EQ(AdaptedBusinessObject(Get(session_.get(), "ArgObject").Value.Disp.get()), current);
}

// Goes through the refusals first and then registers a dialog, which both ShowTreeDialog and
// ShowDialog must reach. The name is registered as "selecttree" and asked for as "SELECTTREE", so
// the lookup has to ignore case.
TEST_F(Session, TheDialogsComeFromTheRegistryAndTheTreeDialogWritesItsOptions) {
    const std::string none = "GuiHelper: no dialog \"SelectTree\" registered.";
    const std::string addins = "Addin Dialoge werden von Kalmor Classic nicht mehr unterstützt.";
    struct Case {
        const char* member;
        std::vector<OleVariant> args;
        std::string message;
    };
    const Case refused[] = {
        {"ShowTreeDialog", {OleVariant::I4(1), OleVariant::BStr("Müller"), OleVariant::BStr("")}, none},
        {"ShowDialog", {OleVariant::BStr("SelectTree"), OleVariant::I4(1)}, none},
        {"ShowAddinPrepareEmailDialog",
         {OleVariant::Dispatch({}), OleVariant::BStr("a@b.ch"), OleVariant::BStr(""), OleVariant::BStr("")},
         addins},
        {"ShowAddinSelectContainerDialog", {}, addins},
    };
    // Has to run before RegisterDialog below, because the first two cases expect that no
    // "SelectTree" is there. The two addin members are refused with a fixed text of their own.
    for (const Case& c : refused) {
        const CallResult r = Get(session_.get(), c.member, c.args);
        EXPECT_EQ(r.Hr, E_UNEXPECTED) << c.member;
        EXPECT_EQ(r.Message, c.message) << c.member;
    }

    std::unique_ptr<TKernObjectList> list(TKernObjectList::CreateTypedList(space->System(), TNotiz::StaticClass()));
    list->AddKernObject(Note());
    InterfacePtr<IInterface> listAdapter = ListInterfaceOf(list.get(), false);
    std::vector<std::string> seen;
    RegisterDialog("selecttree", std::make_unique<TSelectTree>(listAdapter, seen));
    const CallResult tree =
        Get(session_.get(), "ShowTreeDialog", {OleVariant::I4(2), OleVariant::BStr("Müller"), OleVariant::BStr("x")});
    ASSERT_EQ(tree.Hr, S_OK) << tree.Message;
    // Compares the list behind the returned adapter by address: the caller must get the very list
    // the dialog put under "resultlist", not a copy.
    EXPECT_EQ(AdaptedList(tree.Value.Disp.get()), list.get());
    // Of the three arguments only the options come back changed: the "x" passed in is replaced by
    // "acttype=7", built from the value 7 that the dialog set.
    ASSERT_EQ(tree.ByRef.size(), 1u);
    EXPECT_EQ(tree.ByRef[0].first, "options");
    EXPECT_EQ(tree.ByRef[0].second.Text, "acttype=7");
    const CallResult dialog = Get(session_.get(), "ShowDialog", {OleVariant::BStr("SELECTTREE"), OleVariant::I4(0)});
    ASSERT_EQ(dialog.Hr, S_OK) << dialog.Message;
    // The dialog's Execute returned true, which arrives here as a nonzero number.
    EXPECT_NE(dialog.Value.Int, 0);
    // The tree call handed the dialog named values, whereas ShowDialog with the plain number 0 did
    // not, hence "plain" as the second entry.
    EXPECT_EQ(seen, (std::vector<std::string>{"2 Müller", "plain"}));
}

TEST_F(Session, ProcessMessagesRunsWhatTheProgramProcessesAsItsMessages) {
    int runs = 0;
    SetMessageProcessing([&runs] { ++runs; });
    ASSERT_EQ(Get(session_.get(), "ProcessMessages").Hr, S_OK);
    EXPECT_EQ(runs, 1);
    // The callback refers to the local counter, so it is taken out before the test ends; with none
    // set, the member must still succeed.
    SetMessageProcessing(nullptr);
    EXPECT_EQ(Get(session_.get(), "ProcessMessages").Hr, S_OK);
}
