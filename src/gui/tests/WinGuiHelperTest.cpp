// The desktop's GUI helper: named dialogs found without regard to case and
// the refusal of an unknown one, the selection, file and input dialogs as
// they answer a cancel, the folder that the user declines to create (still
// opened, through the document store's opener: a script in place of the
// desktop's, on the search path), the addresses it refuses, and the
// operations it does not offer.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "gui/shell/QtGuiHelper.h"
#include "gui/tests/GuiTestSupport.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

// The count lives outside the proxy, which only refers to it, so a test can still read it after
// the registry has taken ownership of the proxy.
class TCountingProxy : public TDlgProxy {
public:
    explicit TCountingProxy(int& runs) : runs_(runs) {}
    bool Execute(const Variant&) override {
        ++runs_;
        return true;
    }

private:
    int& runs_;
};

// Turns a refusal into text that can be compared. A call that returns normally yields "(nothing
// raised)", so a missing refusal shows up as a readable mismatch; exceptions not derived from
// Exception pass through.
std::string Raised(const std::function<void()>& call) {
    try {
        call();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(nothing raised)";
}

class WinGuiHelper : public ::testing::Test {
protected:
    InterfacePtr<TWinGuiHelper> gui{new TWinGuiHelper};
};

TEST_F(WinGuiHelper, ARegisteredDialogIsFoundInAnyCaseAndAnUnknownNameIsRefused) {
    // Static because the registry outlives the test and its proxy keeps a reference to this
    // counter. When the test is repeated in one process, Find sees the earlier registration and
    // the same counter goes on being used.
    static int runs = 0;
    if (!TRegisteredDialogs::Instance().Find("ZaehlDialog"))
        RegisterDialog("ZaehlDialog", std::make_unique<TCountingProxy>(runs));
    // A repeated run would otherwise start from the count of the previous one.
    runs = 0;
    // The proxy's true arrives as -1, the automation convention for a true boolean read as an
    // integer.
    EXPECT_EQ(gui->ShowRegisteredDialog("zaehldialog", {}).AsInteger(), -1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Raised([this] { gui->ShowRegisteredDialog("SelectAnderes", {}); }),
              "GuiHelper: no dialog \"SelectAnderes\" registered.");
    // The desktop's own dialogs are there with the helper.
    EXPECT_NE(TRegisteredDialogs::Instance().Find("QORLOGINDIALOG"), nullptr);
    EXPECT_NE(TRegisteredDialogs::Instance().Find("SELECTORDNER"), nullptr);
}

TEST_F(WinGuiHelper, CancelledDialogsAnswerEmpty) {
    // The handler has to be in place before InputBox is called, because that call does not return
    // until its dialog has closed.
    WhenModal([](QWidget& w) {
        EXPECT_EQ(w.windowTitle().toStdString(), "Rechnung");
        EXPECT_EQ(w.findChild<QLineEdit*>("edtString")->text().toStdString(), "R-2026-001");
        // Escape must give the empty string and not the preset "R-2026-001", so the caller can
        // tell a cancel from an accepted preset.
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    EXPECT_EQ(gui->InputBox("Rechnung", "Nummer:", "R-2026-001"), "");
    WhenModal([](QWidget& w) {
        // The keys are added behind the preset text: "R-7" followed by "-B" gives "R-7-B".
        QTest::keyClicks(w.findChild<QLineEdit*>("edtString"), "-B");
        QTest::keyClick(w.findChild<QLineEdit*>("edtString"), Qt::Key_Return);
    });
    EXPECT_EQ(gui->InputBox("Rechnung", "Nummer:", "R-7"), "R-7-B");

    // Starts with a name in it, so that the check for "" below proves the cancel clears the
    // caller's variable.
    std::string file = "vorher.txt";
    WhenModal([](QWidget& w) {
        auto* dialog = qobject_cast<QFileDialog*>(&w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        // Matches the ending of the suggested name "notiz.txt".
        EXPECT_EQ(dialog->defaultSuffix().toStdString(), "txt");
        dialog->reject();
    });
    EXPECT_FALSE(gui->SelectFile("Datei wählen", "/tmp", file, "notiz.txt"));
    EXPECT_EQ(file, "");

    // The two lists run in parallel: the names are the keys that get returned, the texts fill the
    // second column. The preset "eur" selects row two, and the answer is "EUR" as the list spells
    // it.
    const std::vector<std::string> names{"CHF", "EUR", "USD"}, texts{"Franken", "Euro", "Dollar"};
    WhenModal([](QWidget& w) {
        auto* rows = w.findChild<QTreeWidget*>("grdList");
        EXPECT_EQ(rows->currentItem()->text(1).toStdString(), "Euro");  // the preset key, case ignored
        QTest::mouseClick(w.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    EXPECT_EQ(gui->SelectFromList("Währung", "Bitte wählen", "Code", "Name", "eur", names, texts, nullptr), "EUR");
    // The preset row is selected here as well, yet a cancel must answer "" and not that row's key.
    WhenModal([](QWidget& w) { QTest::mouseClick(w.findChild<QPushButton*>("btnCancel"), Qt::LeftButton); });
    EXPECT_EQ(gui->SelectFromList("Währung", "Bitte wählen", "Code", "Name", "eur", names, texts, nullptr), "");
}

// The desktop's opener is a script that notes what it was given.
class OpenedFolders : public WinGuiHelper {
protected:
    OpenedFolders() {
        // The script bears the name xdg-open and appends its arguments to the file "opened", one
        // per line, so a test can compare both what was opened and in which order.
        const std::string opener = dir.File("xdg-open");
        // The stream is a temporary that closes at the end of this statement, so the script is
        // complete before it is made executable and run.
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + dir.File("opened") + "\"\n";
        ::chmod(opener.c_str(), 0755);
        // Kept for the destructor. The test directory goes in front of the old path, so its script
        // is found before an installed opener.
        oldPath = std::getenv("PATH");
        ::setenv("PATH", (dir.Path() + ":" + oldPath).c_str(), 1);
    }
    // The search path belongs to the whole process, so later tests would otherwise look in a
    // directory that is gone.
    ~OpenedFolders() override { ::setenv("PATH", oldPath.c_str(), 1); }
    std::string Opened() { return TestDir::Read(dir.File("opened")); }

    TestDir dir;
    std::string oldPath;
};

TEST_F(OpenedFolders, AMissingFolderIsMadeOnYesAndOpenedWhateverTheAnswer) {
    const std::string declined = dir.File("akten/neu");
    WhenModal([&declined](QWidget& w) {
        // Looks for the text within the label, so the message may hold more than the question
        // itself.
        EXPECT_NE(w.findChild<QLabel*>("Message")->text().toStdString().find(
                      "Das Verzeichnis " + declined + " existiert noch nicht.\nMöchten Sie dieses Verzeichnis erstellen?"),
                  std::string::npos);
        QTest::mouseClick(w.findChild<QPushButton*>("button1"), Qt::LeftButton);  // Nein
    });
    gui->ExecuteFolder(declined);
    EXPECT_FALSE(std::filesystem::exists(declined));

    const std::string made = dir.File("akten/ja");
    // Here button0 is the yes, the counterpart of button1 above.
    WhenModal([](QWidget& w) { QTest::mouseClick(w.findChild<QPushButton*>("button0"), Qt::LeftButton); });
    gui->ExecuteFolder(made);
    EXPECT_TRUE(std::filesystem::is_directory(made));
    // The declined folder was tried (the store opens folders only, so
    // nothing reached the opener); the made one was opened.
    EXPECT_EQ(Opened(), made + "\n");
}

TEST_F(OpenedFolders, ProgramsAndUnknownAddressesAreNeverOpened) {
    dir.Write("brief.txt", "Hallo");
    dir.Write("run.sh", "#!/bin/sh\n");
    ::chmod(dir.File("run.sh").c_str(), 0755);
    // The test gives this file no execute permission, so its refusal below cannot rest on the file
    // mode as that of run.sh might.
    dir.Write("start.desktop", "[Desktop Entry]\n");
    gui->ExecuteFile(dir.File("brief.txt"));
    // A file address reaches the opener as a plain path, which is why the expected text lists the
    // path of brief.txt twice.
    gui->ExecuteUrl("file://" + dir.File("brief.txt"));
    gui->ExecuteUrl("https://support.kalmor.ch/");
    EXPECT_EQ(Raised([&] { gui->ExecuteFile(dir.File("run.sh")); }),
              "Die Datei " + dir.File("run.sh") + " ist ein Programm und wird nicht geöffnet.");
    EXPECT_EQ(Raised([&] { gui->ExecuteUrl("file://" + dir.File("start.desktop")); }),
              "Die Datei " + dir.File("start.desktop") + " ist ein Programm und wird nicht geöffnet.");
    EXPECT_EQ(Raised([&] { gui->ExecuteUrl("steam://run/1"); }), "Die Adresse steam://run/1 wird nicht geöffnet.");
    // Three calls leave three lines in call order; the refused ones must leave none.
    EXPECT_EQ(Opened(), dir.File("brief.txt") + "\n" + dir.File("brief.txt") + "\nhttps://support.kalmor.ch/\n");
}

TEST_F(WinGuiHelper, WhatTheDesktopDoesNotOfferIsRefusedWithItsOwnText) {
    EXPECT_EQ(Raised([this] { gui->ShowCustomDialog("d", {}); }),
              "Custom Dialoge werden von Kalmor Classic nicht unterstützt.");
    EXPECT_EQ(Raised([this] { gui->ExecuteServerWordReport({}); }),
              "Kalmor Generierte Berichte werden von Kalmor Classic nicht unterstützt.");
    EXPECT_EQ(Raised([this] { gui->ShowAddinImportDialog({}); }),
              "Addin Dialoge werden von Kalmor Classic nicht mehr unterstützt.");
    EXPECT_EQ(gui->GetCurrentObject(), nullptr);  // no main data module
    EXPECT_EQ(Raised([this] { gui->ShowDetailForm(nullptr); }), "TGuiHelper.ShowDetailForm: no explorer window");
    std::vector<TObject*> shown;
    gui->SetDetailFormOpener([&shown](TObject* object) { shown.push_back(object); });
    // With an opener set, even a null object is handed on instead of raising, so the list holds
    // one entry, a null pointer.
    gui->ShowDetailForm(nullptr);
    EXPECT_EQ(shown.size(), 1u);
}

}  // namespace
}  // namespace kalmor::test
