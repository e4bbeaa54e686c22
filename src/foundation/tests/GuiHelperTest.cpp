/*
 * Tests the helper that stands in when no user interface is registered, and the rules for
 * registering a real one. GetGuiHelper hands out the silent helper until SetGuiHelper puts another
 * in its place, which works once. The registration is global and nothing here takes it back, so
 * each test needs to start without one.
 */
#include <gtest/gtest.h>

#include "foundation/AbstractGui.h"

using namespace kalmor;

TEST(GuiHelper, TheSilentHelperAnswersWithoutWindowsAndRefusesDialogs) {
    InterfacePtr<IGuiHelper> gui = GetGuiHelper();
    ASSERT_TRUE(gui);
    EXPECT_EQ(gui->MsgBox("Hallo", "Kalmor", 0), 1);
    // The answer is empty, not the default text that was passed in.
    EXPECT_EQ(gui->InputBox("c", "p", "default"), "");
    EXPECT_EQ(gui->GetCurrentObject(), nullptr);
    EXPECT_FALSE(gui->ShowAddinImportDialog({}));
    EXPECT_EQ(gui->ShowAddinSelectContainerDialog(), 0);
    EXPECT_EQ(gui->GetMainWindowHandle(), 0u);
    gui->ExecuteFile("/tmp/x");
    gui->ExecuteUrl("https://example.org");
    gui->Reserved1();

    // Passed by reference to SelectFile below; the call must raise before it changes the name.
    std::string file = "kept";
    const std::pair<const char*, std::function<void()>> refused[] = {
        {"TGuiHelper.SelectFromList: not implemented", [&] { gui->SelectFromList("c", "t", "1", "2", "a", {"a"}, {"A"}, nullptr); }},
        {"TGuiHelper.ShowDetailForm: not implemented", [&] { gui->ShowDetailForm(nullptr); }},
        {"TGuiHelper.SelectFile: not implemented", [&] { gui->SelectFile("t", "/", file, "d"); }},
        {"TGuiHelper.ShowRegisteredDialog: not implemented", [&] { gui->ShowRegisteredDialog("d", {}); }},
        {"TGuiHelper.ShowCustomDialog: not implemented", [&] { gui->ShowCustomDialog("d", {}); }},
    };
    for (const auto& [message, call] : refused) {
        // ADD_FAILURE lets the loop go on to the remaining dialogs, where FAIL would leave the
        // test.
        try {
            call();
            ADD_FAILURE() << message;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
    EXPECT_EQ(file, "kept");
    EXPECT_EQ(gui->QueryInterface(IID_IGuiHelper), static_cast<IInterface*>(gui.get()));
}

TEST(GuiHelper, RegistrationOnce) {
    InterfacePtr<IGuiHelper> own(new TDummyGuiHelper);
    SetGuiHelper(own);
    EXPECT_EQ(GetGuiHelper(), own);
    EXPECT_THROW(SetGuiHelper(InterfacePtr<IGuiHelper>(new TDummyGuiHelper)), Exception);
}

// The desktop registers its helper after code that ran before it (the
// start-up's first steps) got the silent one: the registration wins, and a
// second registration is still refused.
TEST(GuiHelper, ARegistrationReplacesTheSilentOneHandedOutBefore) {
    // Fetched before the registration on purpose: handing out the silent helper must not count as
    // one.
    InterfacePtr<IGuiHelper> silent = GetGuiHelper();
    InterfacePtr<IGuiHelper> own(new TDummyGuiHelper);
    SetGuiHelper(own);
    EXPECT_EQ(GetGuiHelper(), own);
    EXPECT_NE(GetGuiHelper(), silent);
    try {
        SetGuiHelper(InterfacePtr<IGuiHelper>(new TDummyGuiHelper));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Error in SetGuiHelper: there is already a GuiHelper instance assigned.");
    }
    // The refused attempt leaves the first registration in place.
    EXPECT_EQ(GetGuiHelper(), own);
}
