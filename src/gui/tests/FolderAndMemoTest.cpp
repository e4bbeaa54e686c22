// The folder chooser (what it selects when it opens, what it answers, the
// refusal when nothing can be selected) and the system information window
// (its caption, its text, saving it).
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

#include "base/Exception.h"
#include "foundation/TranslationManager.h"
#include "gui/dialogs/FolderExplorer.h"
#include "gui/forms/Memo.h"
#include "gui/tests/GuiTestSupport.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

TEST(FolderExplorer, ItOpensOnTheSelectedFolderAndAnswersTheChosenOne) {
    TestDir dir;
    std::filesystem::create_directories(dir.File("akten/P1"));
    TxonFolderExplorer explorer;
    explorer.Title = "Dokumentenpfad wählen";
    explorer.SetSelectedDir(dir.File("akten"));
    std::unique_ptr<QFileDialog> dialog(explorer.MakeDialog());
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Dokumentenpfad wählen");
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(dialog->directory().absolutePath().toStdString(), dir.File("akten"));
    EXPECT_FALSE(explorer.TakeAnswer(*dialog, false));
    EXPECT_EQ(explorer.SelectedDir(), dir.File("akten"));

    WhenModal([&dir](QWidget& w) {
        auto& d = static_cast<QFileDialog&>(w);
        d.setDirectory(QString::fromStdString(dir.File("akten")));
        d.selectFile(QString::fromStdString(dir.File("akten/P1")));
        QMetaObject::invokeMethod(&d, "accept");
    });
    ASSERT_TRUE(explorer.Execute());
    EXPECT_EQ(explorer.SelectedDir(), dir.File("akten/P1"));
    EXPECT_EQ(explorer.DisplayName, "P1");

    // A folder that does not exist is cleared, and with nothing to select
    // the chooser refuses to open.
    explorer.SetSelectedDir(dir.File("fehlt"));
    try {
        explorer.Execute();
        ADD_FAILURE() << "no refusal";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Directory  not found");
    }
    EXPECT_EQ(explorer.SelectedDir(), "");
    // Another selected folder than a path clears the path; a special folder
    // of this system opens.
    explorer.SetSelectedDir(dir.File("akten"));
    explorer.SetSelectedFolder(TbfSpecialFolder::bfDesktop);
    EXPECT_EQ(explorer.SelectedDir(), "");
    explorer.SetRootFolder(TbfSpecialFolder::bfCustomPath);
    explorer.SetRootDir(dir.Path());
    explorer.SetRootFolder(TbfSpecialFolder::bfPersonal);
    EXPECT_EQ(explorer.RootDir(), "");
}

TEST(MemoForm, TheSystemInformationShowsTitledReadOnlyAndIsSavedAsText) {
    TestDir dir;
    TfrmMemo memo;
    memo.SetTitle("System Info");
    memo.SetSaveFileName("kalmorinfo.txt");
    memo.SetText("[Programm]\nVersion=5.6.0.22");
    memo.show();
    EXPECT_EQ(memo.windowTitle().toStdString(), GetTranslatedAppTitle() + " - System Info");
    EXPECT_TRUE(memo.Values().isReadOnly());
    EXPECT_EQ(memo.Values().lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(memo.findChild<QPushButton*>("btnSave")->text().toStdString(), "speichern...");
    EXPECT_EQ(memo.findChild<QPushButton*>("btnClose")->text().toStdString(), "Schliessen");

    std::unique_ptr<QFileDialog> save(memo.MakeSaveDialog());
    EXPECT_EQ(save->defaultSuffix().toStdString(), "txt");
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    memo.SaveTo(dir.File("kalmorinfo.txt"));
    EXPECT_EQ(TestDir::Read(dir.File("kalmorinfo.txt")), "[Programm]\nVersion=5.6.0.22\n");
    EXPECT_THROW(memo.SaveTo(dir.File("fehlt/kalmorinfo.txt")), Exception);

    QTest::mouseClick(memo.findChild<QPushButton*>("btnClose"), Qt::LeftButton);
    EXPECT_FALSE(memo.isVisible());
}

}  // namespace
}  // namespace kalmor::test
