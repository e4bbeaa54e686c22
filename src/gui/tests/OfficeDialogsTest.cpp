// The file-report dialog and the grid export's dialog: what the controls
// take from the report, the target following the subject, the links
// enabled by the target and the records asked for, OK's questions, and what
// OK writes; pictures of both under xvfb-run (OfficeDialogsScreenshot).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "business/BusinessClasses.h"
#include "business/tests/LoggedInSpace.h"
#include "gui/dialogs/FileReportDialog.h"
#include "gui/dialogs/GridToExcelDialog.h"
#include "gui/dialogs/MessageDialogs.h"
#include "gui/dialogs/SelectOptArgDialog.h"
#include "gui/tests/GuiTestSupport.h"
#include "kern/KernAttributes.h"
#include "kern/KernSystem.h"
#include "reports/service/ReportManager.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

// Holds a project as the report's root, a template on disk and two activity types. Each dialog
// made through Dialog shares the lists of questions and answers kept here.
class FileReportDialog : public LoggedInSpace {
protected:
    void SetUp() override {
        // The base comes first, since it provides space_ in which the objects below are created.
        LoggedInSpace::SetUp();
        // The temporary stream closes at the end of the statement, so the file is on disk before a
        // dialog looks for it. The tests here need a template that exists, not one that can be
        // opened as a document.
        std::ofstream(dir.File("brief.dotx")) << "PK";
        project = space_->New<TProjekt>("Projekt");
        // This code is what %code% in a save pattern turns into.
        project->CodeMember()->SetAsString("P-1");
        for (const char* name : {"Brief", "Anruf"}) {
            auto* type = space_->New<TAktivitaetsTyp>("AktivitaetsTyp");
            type->BezeichnungMember()->SetAsString(name);
        }
    }
    // Creates the property on the first call and later changes just its value. The name of a later
    // call is ignored, so one test can work with one setting only.
    void Setting(const std::string& name, bool value) {
        if (!setting) {
            setting = space_->New<TBooleanProperty>("BooleanProperty");
            setting->PropertyNameMember()->SetAsString(name);
        }
        setting->PropertyValueMember()->SetAsBoolean(value);
    }
    // Builds a report on the project; the caller owns it. The pattern holds folder and file name
    // without an extension.
    std::unique_ptr<TExtReport> Report(const std::string& templatePath, const std::string& pattern) {
        std::unique_ptr<TExtReport> report = TExtReport::Create(project, nullptr, nullptr);
        report->TemplatePath = templatePath;
        report->SetSavePattern(pattern);
        report->SetTitle("Brief");
        return report;
    }
    // A dialog whose questions are answered from a list and recorded.
    std::unique_ptr<TfrmFileReport> Dialog(TExtReport& report) {
        auto dialog = std::make_unique<TfrmFileReport>();
        // Stands in for the message box: records the text and takes the next answer from the front
        // of the list, or mrOk once the list is empty. It is set before Prepare, so that a
        // question asked there would be recorded too.
        dialog->Ask = [this](TxonMessageDlg&, const std::string& text) {
            asked.push_back(text);
            const int answer = answers.empty() ? mrOk : answers.front();
            if (!answers.empty()) answers.erase(answers.begin());
            return answer;
        };
        // The dialog works on the report itself and writes to it while the user types, so the
        // report has to outlive the dialog. The tests declare the report first for that reason.
        dialog->Prepare(report);
        return dialog;
    }

    TestDir dir;
    TProjekt* project = nullptr;
    TBooleanProperty* setting = nullptr;
    // Grows over all dialogs of one test, so a test that compares the whole list a second time has
    // to clear it.
    std::vector<std::string> asked;
    // Used up from the front, one per question.
    std::vector<int> answers;
};

TEST_F(FileReportDialog, AnExistingTemplateIsFixedAndTheTargetFollowsTheTypedSubject) {
    // The pattern is split into folder and file name. With no subject yet the name is "P-1",
    // without the blank that stood before %betreff%; typing "Offerte" makes it "P-1 Offerte".
    std::unique_ptr<TExtReport> report = Report(dir.File("brief.dotx"), dir.File("%code% %betreff%"));
    std::unique_ptr<TfrmFileReport> dialog = Dialog(*report);
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Report / Seriendruck ausführen");
    EXPECT_FALSE(dialog->edtVorlage->isEnabled());
    EXPECT_FALSE(dialog->btnVorlageDlg->isEnabled());
    EXPECT_EQ(dialog->edtSaveAs->text().toStdString(), dir.Path());
    EXPECT_EQ(dialog->edtFileName->text().toStdString(), "P-1");
    QTest::keyClicks(dialog->edtBetreff, "Offerte");
    EXPECT_EQ(dialog->edtFileName->text().toStdString(), "P-1 Offerte");
    // The subject reaches the report with the typing, before OK or Apply.
    EXPECT_EQ(report->GetBetreff(), "Offerte");

    // A template that does not exist leaves the field and its button enabled, so that another can
    // be chosen.
    std::unique_ptr<TExtReport> missing = Report(dir.File("fehlt.dotx"), "");
    std::unique_ptr<TfrmFileReport> choosing = Dialog(*missing);
    EXPECT_TRUE(choosing->edtVorlage->isEnabled());
    EXPECT_TRUE(choosing->btnVorlageDlg->isEnabled());
    choosing->btnOK->click();
    // The first dialog asked nothing, so the list holds this one message.
    EXPECT_EQ(asked, (std::vector<std::string>{"Die Pfadangabe " + dir.File("fehlt.dotx") + " ist fehlerhaft."}));
    // Rejected is also the result of a QDialog that has not been finished, so this shows that OK
    // did not accept.
    EXPECT_EQ(choosing->result(), QDialog::Rejected) << "stays open";
    // Replaces the file dialog and returns the existing template, whose path must then appear in
    // the field.
    choosing->ChooseTemplate = [&](const std::string&, const std::string&) { return dir.File("brief.dotx"); };
    choosing->btnVorlageDlg->click();
    EXPECT_EQ(choosing->edtVorlage->text().toStdString(), dir.File("brief.dotx"));
}

TEST_F(FileReportDialog, TheLinksNeedATargetAndARecordAndTheRecordsFollowTheSetting) {
    for (bool fileDokNotes : {true, false}) {
        // The same property object serves both rounds; the second round just turns its value to
        // false.
        Setting("UseWordFiledokNotizen", fileDokNotes);
        std::unique_ptr<TExtReport> report = Report(dir.File("brief.dotx"), dir.File("brief"));
        report->MakeNotiz = true;
        report->MakeDokument = true;
        report->LinkToRoot = true;
        std::unique_ptr<TfrmFileReport> dialog = Dialog(*report);
        // isVisible is false for children of a window that has not been shown, so the checks below
        // need the dialog on screen.
        dialog->show();
        EXPECT_EQ(dialog->chkmakeHistory->isVisible(), fileDokNotes);
        EXPECT_EQ(dialog->chkMakeDocLinks->isVisible(), fileDokNotes);
        EXPECT_EQ(dialog->chkCreateAktivitaeten->isVisible(), !fileDokNotes);
        EXPECT_EQ(dialog->cmbAktivitaetstyp->isVisible(), !fileDokNotes);
        EXPECT_TRUE(dialog->grpLinks->isEnabled());
        EXPECT_TRUE(dialog->chkLinkToRoot->isEnabled());
        // Unticks the hidden boxes along with the visible ones, so that no record is asked for in
        // either variant. Both link boxes must then be disabled.
        for (QCheckBox* box : {dialog->chkmakeHistory, dialog->chkMakeDocLinks, dialog->chkCreateAktivitaeten})
            box->setChecked(false);
        EXPECT_FALSE(dialog->chkLinkToRoot->isEnabled());
        EXPECT_FALSE(dialog->chkLinkToOptArg->isEnabled());
        // Ticks the boxes of both variants again; the links come back because at least one record
        // is asked for.
        dialog->chkmakeHistory->setChecked(true);
        dialog->chkMakeDocLinks->setChecked(true);
        dialog->chkCreateAktivitaeten->setChecked(true);
        EXPECT_TRUE(dialog->chkLinkToRoot->isEnabled());
        if (!fileDokNotes) {
            // The two types come from SetUp.
            EXPECT_EQ(dialog->cmbAktivitaetstyp->count(), 2);
            dialog->cmbAktivitaetstyp->setCurrentText("Brief");
        }
        // Without a file name there is no target, and the whole link group goes off although the
        // records are still ticked.
        dialog->edtFileName->clear();
        EXPECT_FALSE(dialog->grpLinks->isEnabled());
        dialog->memComment->setPlainText("Zur Kenntnis");
        // Carries the controls over into the report. With the target gone the save path is empty
        // and the notes are dropped, while MakeDokument stays true in the activity variant.
        dialog->Apply();
        EXPECT_EQ(report->SavePath, "");
        EXPECT_FALSE(report->MakeNotiz) << "no notes without a target";
        EXPECT_EQ(report->MakeDokument, !fileDokNotes) << "the activity variant keeps its box";
        EXPECT_EQ(report->GetKommentar(), "Zur Kenntnis");
        if (!fileDokNotes) {
            // The null check turns a type that was not taken over into a failed comparison instead
            // of a crash.
            EXPECT_EQ(report->ActivityType ? report->ActivityType->GetStringRepresentation(1) : "", "Brief");
        }
    }
}

TEST_F(FileReportDialog, OkAsksBeforeOverwritingAndBeforeAMissingFolderIsCreated) {
    // The save path is "brief" without an extension. The question has to name brief.docx, so the
    // dialog must complete the name before it looks for the file.
    std::ofstream(dir.File("brief.docx")) << "alt";
    std::unique_ptr<TExtReport> report = Report(dir.File("brief.dotx"), dir.File("brief"));
    std::unique_ptr<TfrmFileReport> dialog = Dialog(*report);
    // mrNo leaves the dialog unfinished, so the same dialog can be confirmed again with mrYes.
    answers = {mrNo};
    dialog->btnOK->click();
    EXPECT_EQ(asked, (std::vector<std::string>{"Das File " + dir.File("brief.docx") +
                                               " existiert bereits. Soll es überschrieben werden ?"}));
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    answers = {mrYes};
    dialog->btnOK->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    dialog->Apply();
    // The report keeps the path without the extension that was used for the question.
    EXPECT_EQ(report->SavePath, dir.File("brief"));

    // Cleared because the comparison below expects one question in the whole list.
    asked.clear();
    dialog = Dialog(*report);
    // The folder "neu" does not exist and so holds no brief.docx either; the question about the
    // folder is the only one to expect.
    dialog->edtSaveAs->setText(QString::fromStdString(dir.File("neu")));
    answers = {mrCancel};
    dialog->btnOK->click();
    EXPECT_EQ(asked, (std::vector<std::string>{"Das Verzeichnis konnte nicht gefunden werden. Soll es erstellt werden?"}));
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    answers = {mrYes};
    dialog->btnOK->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(FileReportDialog, AChosenAddressBecomesTheOptionalArgumentAndOnlyAnAddressCounts) {
    auto* person = space_->New<TPerson>("Person");
    person->NameMember()->SetAsString("Muster");
    std::unique_ptr<TExtReport> report = Report(dir.File("brief.dotx"), dir.File("brief"));
    std::unique_ptr<TfrmFileReport> dialog = Dialog(*report);
    // The lambda refers to this variable, so changing it changes what the next click on the select
    // button is offered.
    TKernObject* offered = person;
    dialog->ChooseAddress = [&](TKernObject* context) {
        // The choice is made in the context of the report's project.
        EXPECT_EQ(context, project);
        return offered;
    };
    dialog->btnAdresseSelect->click();
    EXPECT_EQ(dialog->Adresse(), person);
    EXPECT_EQ(dialog->edtAdresse->text().toStdString(), person->GetStringRepresentation(1));
    offered = project;  // not an address
    // An object that is no address is ignored: the person chosen before stays, and Apply still
    // hands it to the report.
    dialog->btnAdresseSelect->click();
    EXPECT_EQ(dialog->Adresse(), person);
    dialog->Apply();
    EXPECT_EQ(report->OptArg, person);
    dialog->btnAdresseRemove->click();
    EXPECT_TRUE(dialog->edtAdresse->text().isEmpty());
    // Removing must reach the report too; OptArg would otherwise still point to the person from
    // the Apply before.
    dialog->Apply();
    EXPECT_EQ(report->OptArg, nullptr) << "the project has no default address";
}

TEST_F(FileReportDialog, Screenshot) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (ctest OfficeDialogsScreenshot)";
    std::unique_ptr<TExtReport> report = Report(dir.File("brief.dotx"), dir.File("%code% %betreff%"));
    report->SetBetreff("Offerte Umbau");
    // With the subject "Offerte Umbau" this pattern gives the file name "P-1 Offerte Umbau" that
    // is checked below.
    report->SetSavePattern(dir.File("%code% %betreff%"));
    report->MakeDokument = true;
    report->LinkToRoot = true;
    std::unique_ptr<TfrmFileReport> dialog = Dialog(*report);
    dialog->memComment->setPlainText("Bitte bis Ende Monat prüfen.");
    dialog->show();
    // Waits until the window system has exposed the window; a picture taken earlier could be
    // empty.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    EXPECT_EQ(dialog->edtFileName->text().toStdString(), "P-1 Offerte Umbau");
    EXPECT_TRUE(SavedScreenshot(*dialog, KALMOR_SCREENSHOT_FOLDER, "FileReportDialog"));

    TfrmGridToExcel exportDialog;
    exportDialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&exportDialog));
    EXPECT_EQ(exportDialog.btnExcelFile->text().toStdString(), "Excel-Datei schreiben");
    EXPECT_TRUE(SavedScreenshot(exportDialog, KALMOR_SCREENSHOT_FOLDER, "GridToExcelDialog"));

    TdlgSelectOptArg select;
    // The root is set before Prepare, as the dialog is to be shown with the project's tree ready.
    select.SetTreeRoot(project);
    select.Prepare("Adresse auswählen", "Adresseintrag", "", "", "", nullptr, false, true);
    select.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&select));
    EXPECT_EQ(select.windowTitle().toStdString(), "Adresse auswählen");
    EXPECT_TRUE(SavedScreenshot(select, KALMOR_SCREENSHOT_FOLDER, "SelectOptArgDialog"));
}

}  // namespace
}  // namespace kalmor::test

namespace kalmor::test {
namespace {

using SelectOptArgDialog = LoggedInSpace;

TEST_F(SelectOptArgDialog, OnTheTreeTabOnlyAnAddressIsTaken) {
    auto* project = space_->New<TProjekt>("Projekt");
    project->CodeMember()->SetAsString("P-1");
    auto* person = space_->New<TPerson>("Person");
    person->NameMember()->SetAsString("Muster");
    TdlgSelectOptArg dialog;
    std::vector<std::string> informed;
    // Collects the messages instead of opening a box that would wait for a user.
    dialog.Inform = [&](const std::string& text) { informed.push_back(text); };
    EXPECT_EQ(dialog.PageControl->tabText(0).toStdString(), "Suchen");
    EXPECT_EQ(dialog.PageControl->tabText(1).toStdString(), "Auswählen");
    // The dialog is never shown here, so isVisible would be false for every child. isVisibleTo
    // asks whether the button would show together with the dialog.
    EXPECT_FALSE(dialog.btnGoto->isVisibleTo(&dialog));
    // The casts give both pointers one type, without which the braced list has no element type.
    for (TKernObject* root : {static_cast<TKernObject*>(project), static_cast<TKernObject*>(person)}) {
        dialog.SetTreeRoot(root);
        dialog.PageControl->setCurrentIndex(1);
        // The first top item must be the root itself, which makes the root the selected object.
        dialog.TreeView->setCurrentItem(dialog.TreeView->topLevelItem(0));
        EXPECT_EQ(dialog.GetSelectedObject(), root);
        // Resets the result, so that each round's OK starts from Rejected.
        dialog.setResult(QDialog::Rejected);
        dialog.btnOK->click();
    }
    // One message over two rounds: the project was refused, the person was taken without a word.
    EXPECT_EQ(informed, (std::vector<std::string>{"Bitte wählen Sie einen Adresseintrag aus"})) << "the project only";
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << "the person";
}

}  // namespace
}  // namespace kalmor::test
