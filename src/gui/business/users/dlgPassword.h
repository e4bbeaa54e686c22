#pragma once
// TdlgPassword ("Passwort ändern"): a new password for an employee. The
// person who changes it confirms with the logged-in user's own current
// password (the caption names him when he changes another employee's
// password). OK is enabled only while both new passwords are the same; it
// keeps the dialog open, with its input, on a wrong current password or a
// password that breaks the rules. The employee keeps only the hash; the
// three edits are emptied whenever the dialog closes.
// Main thread only.
#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kalmor {

class TProjektbearbeiter;

class TdlgPassword : public QDialog {
public:
    // name: the logged-in user's text when he changes another employee's
    // password, empty for his own.
    TdlgPassword(QWidget* owner, TProjektbearbeiter* employee, const std::string& name);

    QLineEdit* edtPassword1;
    QLineEdit* edtPassword2;
    QLineEdit* edtCurrentPassword;
    QLabel* lblCurrentPassword;
    QLabel* lblPasswordsDontMatch;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    void edtPasswordExit();
    // Raises the errors of the change; closes with OK when it passed.
    void btnOKClick();

    void done(int result) override;

private:
    TProjektbearbeiter* employee_;
};

}  // namespace kalmor
