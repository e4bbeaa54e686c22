#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "foundation/AbstractGui.h"

using namespace kalmor;

TEST(GuiHelper, TheSilentHelperAnswersWithoutWindowsAndRefusesWhatNeedsOne) {
    InterfacePtr<IGuiHelper> gui = GetGuiHelper();
    ASSERT_TRUE(gui);
    EXPECT_EQ(gui->MsgBox("Hallo", "Kalmor", {}), TMsgAnswer::Ok);
    EXPECT_EQ(gui->InputBox("c", "p", "default"), "");
    EXPECT_EQ(gui->GetCurrentObject(), nullptr);
    EXPECT_FALSE(gui->GetMainWindowHandle());
    gui->ExecuteFile("/tmp/x");
    gui->ExecuteUrl("https://example.org");
    gui->Reserved1();

    std::string file = "kept";
    const std::pair<const char*, std::function<void()>> refused[] = {
        {"TGuiHelper.SelectFromList: not implemented", [&] { gui->SelectFromList("c", "t", "1", "2", "a", {"a"}, {"A"}, nullptr); }},
        {"TGuiHelper.ShowDetailForm: not implemented", [&] { gui->ShowDetailForm(nullptr); }},
        {"TGuiHelper.SelectFile: not implemented", [&] { gui->SelectFile("t", "/", file, "d"); }},
        {"GuiHelper: no dialog \"SelectTree\" registered.", [&] { gui->ShowRegisteredDialog("SelectTree", {}); }},
        {"TGuiHelper.ShowCustomDialog: not implemented", [&] { gui->ShowCustomDialog("d", {}); }},
        {"Addin Dialoge werden von Kalmor Classic nicht mehr unterstützt.", [&] { gui->ShowAddinImportDialog({}); }},
        {"Addin Dialoge werden von Kalmor Classic nicht mehr unterstützt.", [&] { gui->ShowAddinPrepareEmailDialog({}); }},
        {"Addin Dialoge werden von Kalmor Classic nicht mehr unterstützt.", [&] { gui->ShowAddinSelectContainerDialog(); }},
    };
    for (const auto& [message, call] : refused) {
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

// The numbers of scripts and automation clients, at their interfaces only.
TEST(GuiHelper, MessageBoxCodesOfScriptsAndClients) {
    const struct {
        int code;
        TMsgStyle style;
    } styles[] = {
        {0, {}},
        {4 | 32, {TMsgButtons::YesNo, TMsgIcon::Question}},
        {3 | 48 | 512, {TMsgButtons::YesNoCancel, TMsgIcon::Warning, 2}},
        {1 | 16 | 0x2000, {TMsgButtons::OkCancel, TMsgIcon::Error}},  // modality bits are ignored
        {9 | 64, {TMsgButtons::Ok, TMsgIcon::Information}},           // unknown buttons: OK
    };
    for (const auto& s : styles) EXPECT_EQ(MsgStyleFromCode(s.code), s.style) << s.code;
    const struct {
        TMsgAnswer answer;
        int code;
    } answers[] = {{TMsgAnswer::Ok, 1},    {TMsgAnswer::Cancel, 2}, {TMsgAnswer::Abort, 3}, {TMsgAnswer::Retry, 4},
                   {TMsgAnswer::Ignore, 5}, {TMsgAnswer::Yes, 6},   {TMsgAnswer::No, 7}};
    for (const auto& a : answers) {
        EXPECT_EQ(MsgAnswerCode(a.answer), a.code);
        EXPECT_EQ(MsgAnswerFromCode(a.code), a.answer);
    }
    EXPECT_EQ(MsgAnswerFromCode(0), TMsgAnswer::Cancel);
    EXPECT_EQ(MsgAnswerFromCode(8), TMsgAnswer::Cancel);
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
    EXPECT_EQ(GetGuiHelper(), own);
}

namespace {
// Answers what it was told and counts its runs.
class TCountingProxy : public TDlgProxy {
public:
    TCountingProxy(bool answer, int& runs) : answer_(answer), runs_(runs) {}
    bool Execute(const Variant&) override {
        ++runs_;
        return answer_;
    }

private:
    bool answer_;
    int& runs_;
};
}  // namespace

TEST(GuiHelper, TheRegistryRunsADialogByItsNameInAnyCaseTheFirstRegistrationFirst) {
    int first = 0, second = 0, declined = 0;
    RegisterDialog("SelectOrdner", std::make_unique<TCountingProxy>(true, first));
    RegisterDialog("selectordner", std::make_unique<TCountingProxy>(true, second));
    RegisterDialog("Frage", std::make_unique<TCountingProxy>(false, declined));
    InterfacePtr<IGuiHelper> gui = GetGuiHelper();
    EXPECT_EQ(gui->ShowRegisteredDialog("selectORDNER", {Variant(int32_t{1})}).AsInteger(), -1);
    EXPECT_EQ(ExecuteDialog("FRAGE", Variant()).AsInteger(), 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(declined, 1);
    const std::pair<const char*, std::function<void()>> refused[] = {
        {"GuiHelper: no dialog \"Andere\" registered.", [] { ExecuteDialog("Andere", Variant()); }},
        {"TGuiHelper.RegisterDialog: no name specified", [&] { RegisterDialog("", std::make_unique<TCountingProxy>(true, first)); }},
        {"TGuiHelper.RegisterDialog: no dialog proxy specified", [] { RegisterDialog("Leer", nullptr); }},
    };
    for (const auto& [message, call] : refused) {
        try {
            call();
            ADD_FAILURE() << message;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
}
