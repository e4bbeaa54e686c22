#pragma once
// The file-report dialog "Report / Seriendruck ausführen" (TfrmFileReport):
// before an Office report runs with its dialog flag, the user confirms or
// changes the template, where the document is saved (folder and name, the
// name following the subject while a save pattern names "%betreff%"), the
// optional address, subject and comment, the records and links to create
// and whether to print. OK checks the template, the folder (asks to create
// it) and an existing target (asks to overwrite it) and stays open on a
// problem. With the setting "UseWordFiledokNotizen" the records are notes
// and file-document links, else an activity of the chosen type.
// ShowFileReportDialog writes the choices into the report on OK only;
// InstallFileReportDialog makes it the Office reports' dialog.
#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace kalmor {

class TExtReport;
class TKernObject;
class TxonMessageDlg;

class TfrmFileReport : public QDialog {
public:
    explicit TfrmFileReport(QWidget* owner = nullptr);

    // Steps 1 to 5 of the dialog: the report's values into the controls.
    void Prepare(TExtReport& report);
    // The controls into the report (what OK writes).
    void Apply();
    // OK: validates, accepts when everything holds.
    void btnOKClick();
    void btnVorlageDlgClick();
    void btnSaveAsDlgClick();
    void AdresseEllipsisClick();
    void AdresseRemoveClick();
    void SetAdresse(TKernObject* address);
    TKernObject* Adresse() const { return adresse_; }

    QLabel* lblVorlage;
    QLineEdit* edtVorlage;
    QPushButton* btnVorlageDlg;
    QGroupBox* GroupBox1;
    QLineEdit* edtSaveAs;
    QLineEdit* edtFileName;
    QPushButton* btnSaveAsDlg;
    QGroupBox* grpAdresse;
    QLineEdit* edtDefaultAdresse;
    QLineEdit* edtAdresse;
    QToolButton* btnAdresseSelect;
    QToolButton* btnAdresseRemove;
    QGroupBox* grpLinks;
    QCheckBox* chkmakeHistory;
    QCheckBox* chkMakeDocLinks;
    QCheckBox* chkCreateAktivitaeten;
    QCheckBox* chkLinkToRoot;
    QCheckBox* chkLinkToOptArg;
    QLabel* lblBetreff;
    QLineEdit* edtBetreff;
    QLabel* lblComment;
    QPlainTextEdit* memComment;
    QLabel* lblAktivitaetstyp;
    QComboBox* cmbAktivitaetstyp;
    QCheckBox* chkPrint;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    // How a message is asked (tests answer here): the dialog and its text;
    // the modal result.
    std::function<int(TxonMessageDlg& dialog, const std::string& text)> Ask;
    // The file pickers (tests answer here): empty when cancelled.
    std::function<std::string(const std::string& folder, const std::string& file)> ChooseTemplate;
    std::function<std::string(const std::string& folder, const std::string& file)> ChooseTarget;
    // The address picker: the chosen object or none.
    std::function<TKernObject*(TKernObject* context)> ChooseAddress;

private:
    void FillTarget();
    void UpdateLinks();
    void UpdateLinkTargets();
    int AskMessage(TxonMessageDlg& dialog, const std::string& text);

    TExtReport* report_ = nullptr;
    TKernObject* root_ = nullptr;
    TKernObject* defaultAdresse_ = nullptr;
    TKernObject* adresse_ = nullptr;
    bool fileDokNotes_ = false;
};

// Runs the dialog for the report: true on OK (the choices written).
bool ShowFileReportDialog(TExtReport& report, QWidget* owner = nullptr);
// Makes it the dialog of the Office reports (reports/service/ReportManager.h).
void InstallFileReportDialog();

}  // namespace kalmor
