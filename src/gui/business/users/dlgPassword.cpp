/*
 * Asks for a new password twice and for the current one, and hands them to
 * userforms::ChangePassword. The constructor builds the fields and connects them to
 * edtPasswordExit, which sets OK and the mismatch note from the two new entries. OK leads to
 * btnOKClick, which compares once more, makes the change and then accepts. Both accept and reject
 * end in done, where the typed text is wiped.
 */
#include "gui/business/users/dlgPassword.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "business/common/qorSessionAccess.h"
#include "foundation/TranslationManager.h"
#include "gui/business/users/UserFormRules.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/platform/QtText.h"

namespace kalmor {

namespace {

// The style sheet value is a character code: 42 is the asterisk, so typed characters show as "*"
// and not as the platform's own mask sign.
QLineEdit* MaskedEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet("lineedit-password-character: 42");
    return edit;
}

}  // namespace

TdlgPassword::TdlgPassword(QWidget* owner, TProjektbearbeiter* employee, const std::string& name)
    : QDialog(owner), employee_(employee) {
    setObjectName("dlgPassword");
    setWindowTitle(ToQString(Translate("Passwort ändern")));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(12);
    edtCurrentPassword = MaskedEdit(this, "edtCurrentPassword");
    edtPassword1 = MaskedEdit(this, "edtPassword1");
    edtPassword2 = MaskedEdit(this, "edtPassword2");
    lblCurrentPassword = new QLabel(ToQString(userforms::CurrentPasswordCaption(name)), this);
    lblCurrentPassword->setObjectName("lblCurrentPassword");
    grid->addWidget(lblCurrentPassword, 0, 0);
    grid->addWidget(edtCurrentPassword, 0, 1);
    grid->addWidget(new QLabel(ToQString(Translate("Passwort")), this), 1, 0);
    grid->addWidget(edtPassword1, 1, 1);
    grid->addWidget(new QLabel(ToQString(Translate("Passwort-Bestätigung:")), this), 2, 0);
    grid->addWidget(edtPassword2, 2, 1);
    lblPasswordsDontMatch = new QLabel(ToQString(Translate("Die Passwörter stimmen nicht überein.")), this);
    lblPasswordsDontMatch->setObjectName("lblPasswordsDontMatch");
    lblPasswordsDontMatch->setStyleSheet("color: #c00000");
    lblPasswordsDontMatch->hide();
    grid->addWidget(lblPasswordsDontMatch, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(ToQString(Translate("OK")), this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton(ToQString(Translate("Abbrechen")), this);
    btnCancel->setObjectName("btnCancel");
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 4, 0, 1, 2);
    grid->setColumnMinimumWidth(1, 200);
    // The first new password and the current one are looked at when the field is left or Enter is
    // pressed, the confirmation at each keystroke. OK may therefore lag behind while the first
    // field is being edited.
    connect(edtPassword1, &QLineEdit::editingFinished, this, [this] { edtPasswordExit(); });
    connect(edtCurrentPassword, &QLineEdit::editingFinished, this, [this] { edtPasswordExit(); });
    connect(edtPassword2, &QLineEdit::textChanged, this, [this] { edtPasswordExit(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { RunReported([this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(edtCurrentPassword, edtPassword1);
    setTabOrder(edtPassword1, edtPassword2);
    edtCurrentPassword->setFocus();
    // No signal has fired yet, so the starting state of OK and of the note is set here for the
    // empty fields.
    edtPasswordExit();
}

void TdlgPassword::edtPasswordExit() {
    const std::string first = edtPassword1->text().toStdString();
    const std::string second = edtPassword2->text().toStdString();
    btnOK->setEnabled(userforms::PasswordsMatch(first, second));
    lblPasswordsDontMatch->setVisible(userforms::ShowsMismatch(first, second));
}

void TdlgPassword::btnOKClick() {
    // OK can still be enabled from an earlier comparison, so the texts as they are now decide.
    if (!userforms::PasswordsMatch(edtPassword1->text().toStdString(), edtPassword2->text().toStdString())) return;
    // An exception from the change skips accept(), which leaves the dialog and its fields as they
    // were.
    userforms::ChangePassword(employee_, CurrentLogin(), edtCurrentPassword->text().toStdString(),
                              edtPassword1->text().toStdString());
    accept();
}

void TdlgPassword::done(int result) {
    // Clearing a filled edtPassword2 fires textChanged and so runs edtPasswordExit once more; this
    // must happen while the button and the label still exist.
    for (QLineEdit* edit : {edtCurrentPassword, edtPassword1, edtPassword2}) edit->clear();
    QDialog::done(result);
}

}  // namespace kalmor
