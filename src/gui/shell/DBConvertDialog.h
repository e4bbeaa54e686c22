#pragma once
// The conversion dialog (TfrmDBConvert, "<title> Datenbank Converter"): the
// parameters and passwords of the source and the target database, the
// version to set, the options of the converter and its log. Start checks
// the passwords against the stored ones (app/DbConversion.h: a wrong one
// stops with "Falsches Passwort für die Quelldatenbank" or "... für die
// Zieldatenbank" before anything is touched) and runs the converter through
// the program's conversion service; while it runs, "Start" and
// "Schliessen" are disabled and the log shows the converter's lines. An
// error of the run reaches the program's error display.
//
// "Tabellen neu erzeugen" and "SQL verwenden" are offered only when the
// dialog was given the business model. RunConversionDialog is the desktop
// program's mode DC: the dialog in place of the main window, on the
// configured database as the target, until it is closed.
#include <string>
#include <vector>

#include "gui/forms/BaseForms.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTextEdit;

namespace kalmor {

class TdmModel;

class TfrmDBConvert : public TfrmBase {
public:
    // Remembers the model; offers "Tabellen neu erzeugen" and "SQL
    // verwenden" only with one.
    void SetModel(TdmModel* model);
    void SetNewVersion(const std::string& version);
    // The options for the lines of the target box.
    void PresetForTarget();
    void Start();
    // The converter's log writer: a new line of the log, then the waiting
    // window messages.
    void WriteLog(const std::string& message);

    QPlainTextEdit& SourceDB() const { return *memSourceDB_; }
    QPlainTextEdit& TargetDB() const { return *memTargetDB_; }
    QLineEdit& SourcePassword() const { return *edtSourcePassword_; }
    QLineEdit& TargetPassword() const { return *edtTargetPassword_; }

protected:
    friend class TfrmBase;
    TfrmDBConvert();
    void FormCreate() override;

private:
    QPlainTextEdit* memSourceDB_;
    QPlainTextEdit* memTargetDB_;
    QLineEdit* edtSourcePassword_;
    QLineEdit* edtTargetPassword_;
    QLineEdit* edtNewVersion_;
    QCheckBox* chkInplaceconvert_;
    QCheckBox* chkCreateTables_;
    QCheckBox* chkCopyData_;
    QCheckBox* chkGenSql_;
    QRadioButton* chkIBO_;
    QRadioButton* chkDTS_;
    QPushButton* btnStart_;
    QPushButton* btnClose_;
    QTextEdit* edtLog_;
    TdmModel* model_ = nullptr;
};

// The lines of a parameter box (blank lines left out).
std::vector<std::string> ParameterLines(const QPlainTextEdit& box);

// Shows the dialog with the model, the settings in the target box and the
// options preset for them, and the program's version (three numbers) to
// set; returns when the user closed it.
void RunConversionDialog(const std::vector<std::string>& settings, TdmModel* model, const std::string& version);

}  // namespace kalmor
