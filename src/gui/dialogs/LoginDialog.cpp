/*
 * Builds the login dialog and the dialog that sets a new password, and lets the dialog registry
 * run the former from named values. A login passes through Prepare, which fills the widgets and
 * picks the focus, then through the modal loop, and the edits are read back only when it was
 * accepted. TQorLoginDialog::Execute and the proxy share Prepare but differ on cancel: the first
 * empties the caller's strings, the second leaves the values as they were. The new password dialog
 * guards its OK button itself, so an accepted entry needs no second comparison.
 */
#include "gui/dialogs/LoginDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Exception.h"
#include "gui/platform/QtText.h"

namespace kalmor {

namespace {

// The edit starts without a parent; the dialog takes ownership once the layout holding it is
// installed.
QLineEdit* NamedEdit(const char* name, bool hidden) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setMinimumWidth(220);
    if (hidden) edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// The buddy receives the focus when the label's "&" shortcut is pressed. Only the new password
// dialog's captions carry one.
QLabel* LabelFor(const char* text, QWidget* buddy) {
    auto* label = new QLabel(QString::fromUtf8(text));
    label->setBuddy(buddy);
    return label;
}

}  // namespace

TQorLoginDialog::TQorLoginDialog(QWidget* parent)
    : QDialog(parent),
      name_(NamedEdit("EditName", false)),
      password_(NamedEdit("EditPassword", true)),
      database_(new QLabel),
      save_(new QCheckBox(QString::fromUtf8("Passwort speichern"))) {
    setObjectName("frmQorLoginDialog");
    setWindowTitle("Login");
    database_->setObjectName("lblDatabase");
    database_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    save_->setObjectName("chkSavePassword");
    auto* form = new QFormLayout;
    form->addRow(LabelFor("Name:", name_), name_);
    form->addRow(LabelFor("Passwort:", password_), password_);
    form->addRow(new QLabel(QString::fromUtf8("Datenbank:")), database_);
    // The empty label keeps the check box in the column of the edits.
    form->addRow(QString(), save_);
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton("&Abbrechen", QDialogButtonBox::RejectRole);
    ok->setObjectName("btnOK");
    cancel->setObjectName("btnCancel");
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addWidget(buttons);
    // The dialog follows its content's size and cannot be resized by hand, so a long database text
    // widens it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TQorLoginDialog::Prepare(const std::string& title, const std::string& name, const std::string& password,
                              const std::string& database, bool savePassword) {
    // An empty title keeps the constructor's "Login".
    if (!title.empty()) setWindowTitle(ToQString(title));
    name_->setText(ToQString(name));
    password_->setText(ToQString(password));
    database_->setText(ToQString(database));
    save_->setChecked(savePassword);
    // With name "anna" and no password, Tab runs password, name, check box. With both given or
    // both empty, the name comes first.
    const bool passwordFirst = !name.empty() && password.empty();
    if (passwordFirst) {
        // Each call links one pair, so the second must start from the widget the first ended on.
        setTabOrder(password_, name_);
        setTabOrder(name_, save_);
        password_->setFocus();
    } else {
        setTabOrder(name_, password_);
        setTabOrder(password_, save_);
        name_->setFocus();
    }
}

bool TQorLoginDialog::Execute(const std::string& title, std::string& name, std::string& password) {
    // Database and check box get Prepare's defaults here: empty and unchecked.
    Prepare(title, name, password);
    if (exec() == QDialog::Accepted) {
        name = FromQString(name_->text());
        password = FromQString(password_->text());
        return true;
    }
    // Cancel also wipes what the caller passed in as proposals.
    name.clear();
    password.clear();
    return false;
}

namespace {
// An empty or null value reads as an empty text, without reaching AsString.
std::string TextItem(IDialogValues& values, const char* name) {
    const Variant value = values.Item(name);
    return value.IsEmptyOrNull() ? std::string() : value.AsString();
}
}  // namespace

bool TQorLoginDialogProxy::Execute(const Variant& arguments) {
    IDialogValues* values = DialogValuesOf(arguments);
    // Thrown rather than answered with false, because false means that the user cancelled.
    if (!values) throw Exception("QorLoginDialog: no dialog values given");
    TQorLoginDialog dialog(QApplication::activeWindow());
    const Variant save = values->Item("SavePassword");
    // The null test comes first, so AsBoolean runs only on a value that is present; without one
    // the box is unchecked.
    dialog.Prepare(TextItem(*values, "Title"), TextItem(*values, "Name"), TextItem(*values, "Password"),
                   TextItem(*values, "Database"), !save.IsEmptyOrNull() && save.AsBoolean());
    if (dialog.exec() != QDialog::Accepted) return false;
    values->SetItem("Name", Variant(FromQString(dialog.EditName().text())));
    values->SetItem("Password", Variant(FromQString(dialog.EditPassword().text())));
    values->SetItem("SavePassword", Variant(dialog.SavePassword().isChecked()));
    return true;
}

TNewPasswordDialog::TNewPasswordDialog(QWidget* parent, const std::string& userName)
    : QDialog(parent), first_(NamedEdit("EditNewPassword", true)), second_(NamedEdit("EditConfirm", true)) {
    setObjectName("dlgNewPassword");
    setWindowTitle(QString::fromUtf8("Passwort setzen"));
    auto* intro = new QLabel(ToQString("Neues Passwort für " + userName + ":"));
    auto* form = new QFormLayout;
    form->addRow(LabelFor("&Neues Passwort:", first_), first_);
    form->addRow(LabelFor("&Bestätigen:", second_), second_);
    hint_ = new QLabel(QString::fromUtf8("Die Passwörter stimmen nicht überein."));
    hint_->setObjectName("lblMismatch");
    hint_->setStyleSheet("color: #b00000;");
    // The line keeps its place, so that the dialog does not jump.
    QSizePolicy keep = hint_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    hint_->setSizePolicy(keep);
    hint_->hide();
    form->addRow(QString(), hint_);
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    buttons->addButton("Abbrechen", QDialogButtonBox::RejectRole);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    // The lambda below runs only on a text change, so the state for two empty edits is set here.
    ok->setEnabled(false);
    ok_ = ok;
    // With "abc" and "ab", OK is off and the hint shows; with "abc" twice, OK is on and the hint
    // hidden. While the confirmation is empty the hint stays hidden, so it does not complain
    // before the user has typed there.
    auto update = [this, ok] {
        ok->setEnabled(!first_->text().isEmpty() && first_->text() == second_->text());
        hint_->setVisible(!second_->text().isEmpty() && first_->text() != second_->text());
    };
    // Both edits trigger the check, since changing the first after a match must disable OK again.
    connect(first_, &QLineEdit::textChanged, this, update);
    connect(second_, &QLineEdit::textChanged, this, update);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

std::string TNewPasswordDialog::Password() const { return FromQString(first_->text()); }

}  // namespace kalmor
