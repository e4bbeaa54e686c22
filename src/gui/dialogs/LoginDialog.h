#pragma once
// The login dialog: caption "Login" (the title given when shown), "Name:"
// and "Passwort:" with the edits EditName and EditPassword (the password
// hidden), "Datenbank:" with the database section in use (shown only), the
// check box "Passwort speichern", buttons "&OK" (default) and "&Abbrechen".
// When a name is given but no password, the password edit comes first and
// has the focus.
#include <QDialog>

#include <string>

#include "foundation/AbstractGui.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace kalmor {

class TQorLoginDialog : public QDialog {
public:
    explicit TQorLoginDialog(QWidget* parent = nullptr);
    // Fills the edits and the title, shows the dialog modally; OK answers
    // true with the two texts, cancel false with both emptied.
    bool Execute(const std::string& title, std::string& name, std::string& password);
    // Fills the edits, the database, the check box and the title without
    // showing (Execute's first step).
    void Prepare(const std::string& title, const std::string& name, const std::string& password,
                 const std::string& database = {}, bool savePassword = false);

    QLineEdit& EditName() const { return *name_; }
    QLineEdit& EditPassword() const { return *password_; }
    QLabel& Database() const { return *database_; }
    QCheckBox& SavePassword() const { return *save_; }

private:
    QLineEdit* name_;
    QLineEdit* password_;
    QLabel* database_;
    QCheckBox* save_;
};

// The login dialog of the dialog registry ("QorLoginDialog",
// app/dbmQorU.h): named values "Title", "Name", "Password", "Database" and
// "SavePassword"; confirmed, the values hold the entries. Shown over the
// active window.
class TQorLoginDialogProxy : public TDlgProxy {
public:
    bool Execute(const Variant& arguments) override;
};

// The dialog that offers a password to a user who has none: "Neues
// Passwort:" and "Bestätigen:"; OK only while both are equal and not empty,
// and while a confirmation differs the dialog says so.
class TNewPasswordDialog : public QDialog {
public:
    TNewPasswordDialog(QWidget* parent, const std::string& userName);
    std::string Password() const;
    QLineEdit& EditPassword() const { return *first_; }
    QLineEdit& EditConfirm() const { return *second_; }
    QWidget& OkButton() const { return *ok_; }
    QLabel& Hint() const { return *hint_; }

private:
    QLineEdit* first_;
    QLineEdit* second_;
    QWidget* ok_;
    QLabel* hint_;
};

}  // namespace kalmor
