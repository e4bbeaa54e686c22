/*
 * Drives the global log handler and the user query without a screen. A logged line is indented by
 * the current level and then goes to the handler's list, the callback and the log form, so the
 * first test compares all three with one expected list. A query goes to an installed handler
 * function, or without one to the message box of the GUI helper. The helper defined here stands in
 * for the user: it records what it was asked and gives a fixed answer, which also lets the last
 * test choose a file for saving.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "foundation/AbstractGui.h"
#include "persistence/mapping/KernLogHandler.h"

using namespace kalmor;

TEST(KernLogHandler, IndentsByTwoBlanksPerLevelAndNeverBelowTheFirst) {
    TKernLogHandler& log = GlobalKernLogHandler();
    std::vector<std::string> passed;
    log.SetOnLog([](void* data, const std::string& line) { static_cast<std::vector<std::string>*>(data)->push_back(line); },
                 &passed);
    log.StartLog(true);
    // LogAndIndent writes first and then raises the level, while OutdentAndLog lowers it first and
    // then writes. So "Start" and "Done" line up at two blanks, and the line between them, at
    // level 1, gets four.
    log.LogAndIndent("Start");
    log.LogFmt("Creating Table: %s", "Kurs");
    log.OutdentAndLog("Done");
    log.OutdentAndLog("Still level 0");
    EXPECT_EQ(log.GetIndentLevel(), 0);
    // The separator is three lines, and its empty ones still carry the indentation: hence the two
    // entries of two blanks below.
    log.Separator();
    const std::vector<std::string> expected{"  Start", "    Creating Table: Kurs", "  Done", "  Still level 0",
                                            "  ", "  -={++++}=-", "  "};
    EXPECT_EQ(log.GetLines(), expected);
    EXPECT_EQ(passed, expected);  // the callback gets the same indented text
    // A silent run still fills the window, which stays hidden.
    ASSERT_NE(log.FindLogForm(), nullptr);
    EXPECT_EQ(log.FindLogForm()->GetText(), expected);
    EXPECT_FALSE(log.FindLogForm()->GetVisible());
    log.SetActivity("Generating Persistent Storage");
    EXPECT_EQ(log.FindLogForm()->GetCaption(), "Logging Activity: Generating Persistent Storage");

    // A new run starts empty at level 0 and shows the window unless silent.
    log.LogAndIndent("left open");
    // The level is 1 here because of the open LogAndIndent, so the 0 checked below can come only
    // from StartLog.
    log.StartLog(false);
    EXPECT_TRUE(log.GetLines().empty());
    EXPECT_TRUE(log.FindLogForm()->GetText().empty());
    EXPECT_EQ(log.GetIndentLevel(), 0);
    EXPECT_TRUE(log.FindLogForm()->GetVisible());
}

namespace {

// A GUI helper that records the message box and answers with a given button.
class AnsweringHelper : public TDummyGuiHelper {
public:
    // Without a file name SelectFile returns false, like a dialog the user cancelled.
    explicit AnsweringHelper(int answer, std::string file = {}) : answer_(answer), file_(std::move(file)) {}
    bool SelectFile(const std::string& title, const std::string&, std::string& fileName, const std::string&) override {
        lastCaption = title;
        fileName = file_;
        return !file_.empty();
    }
    TMsgAnswer MsgBox(const std::string& text, const std::string& caption, TMsgStyle) override {
        lastText = text;
        lastCaption = caption;
        return MsgAnswerFromCode(answer_);
    }
    std::string lastText, lastCaption;

private:
    int answer_;
    std::string file_;
};

}  // namespace

TEST(KernQueryUser, AnInstalledDialogAnswersWithItsButtonAndHeadlessOnlyYesMeansYes) {
    std::vector<std::pair<std::string, std::string>> asked;
    SetKernQueryUserHandler([&](const std::string& caption, const std::string& question) {
        asked.emplace_back(caption, question);
        return static_cast<int>(kqaYesAll);
    });
    EXPECT_EQ(QueryUser("Delete Table", "Table X?"), kqaYesAll);
    // Empty texts are replaced before the handler is called, as the second recorded pair shows.
    EXPECT_EQ(QueryUser("", ""), kqaYesAll);
    const std::vector<std::pair<std::string, std::string>> expected{{"Delete Table", "Table X?"},
                                                                    {"User Query", "What do you think?"}};
    EXPECT_EQ(asked, expected);

    SetKernQueryUserHandler(nullptr);
    InterfacePtr<AnsweringHelper> helper(new AnsweringHelper(6));  // the Yes button
    SetGuiHelper(InterfacePtr<IGuiHelper>(helper.get()));
    // Caption and question are defaulted separately: the empty question is replaced and the given
    // caption stays.
    EXPECT_EQ(QueryUser("Delete Table", ""), kqaYes);
    EXPECT_EQ(helper->lastText, "What do you think?");
    EXPECT_EQ(helper->lastCaption, "Delete Table");
}

TEST(KernQueryUser, TheSilentHelperOfAHeadlessProcessAnswersNo) {
    EXPECT_EQ(QueryUser("Delete Table", "Table X?"), kqaNo);
}

TEST(KernLogHandler, SavesItsLinesIntoTheFileTheUserChooses) {
    const std::string file = ::testing::TempDir() + "kalmor-persistence.log";
    InterfacePtr<AnsweringHelper> helper(new AnsweringHelper(1, file));
    SetGuiHelper(InterfacePtr<IGuiHelper>(helper.get()));
    TKernLogHandler& log = GlobalKernLogHandler();
    log.StartLog(true);
    log.LogAndIndent("Start");
    log.Log("Kurs");
    log.SaveLog();
    EXPECT_EQ(helper->lastCaption, "Save Log As");
    // Binary mode keeps the CR LF pairs as written, the one after the last line included.
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "  Start\r\n    Kurs\r\n");
    std::remove(file.c_str());
}
