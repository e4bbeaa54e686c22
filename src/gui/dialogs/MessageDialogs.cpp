#include "gui/dialogs/MessageDialogs.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>
#include <vector>

#include "gui/platform/QtText.h"

namespace kalmor {

namespace {

constexpr int kAnswerOk = 1, kAnswerCancel = 2, kAnswerAbort = 3, kAnswerRetry = 4, kAnswerIgnore = 5,
              kAnswerYes = 6, kAnswerNo = 7;

struct TBoxButton {
    const char* Caption;
    QMessageBox::ButtonRole Role;
    int Answer;
};

std::vector<TBoxButton> ButtonsOf(int style) {
    switch (style & 0x0F) {
    case 1: return {{"OK", QMessageBox::AcceptRole, kAnswerOk}, {"Abbrechen", QMessageBox::RejectRole, kAnswerCancel}};
    case 2:
        return {{"&Abbrechen", QMessageBox::RejectRole, kAnswerAbort},
                {"&Wiederholen", QMessageBox::AcceptRole, kAnswerRetry},
                {"&Ignorieren", QMessageBox::AcceptRole, kAnswerIgnore}};
    case 3:
        return {{"&Ja", QMessageBox::YesRole, kAnswerYes}, {"&Nein", QMessageBox::NoRole, kAnswerNo},
                {"Abbrechen", QMessageBox::RejectRole, kAnswerCancel}};
    case 4: return {{"&Ja", QMessageBox::YesRole, kAnswerYes}, {"&Nein", QMessageBox::NoRole, kAnswerNo}};
    case 5:
        return {{"&Wiederholen", QMessageBox::AcceptRole, kAnswerRetry},
                {"Abbrechen", QMessageBox::RejectRole, kAnswerCancel}};
    default: return {{"OK", QMessageBox::AcceptRole, kAnswerOk}};
    }
}

QMessageBox::Icon IconOf(int style) {
    switch (style & 0xF0) {
    case 16: return QMessageBox::Critical;
    case 32: return QMessageBox::Question;
    case 48: return QMessageBox::Warning;
    case 64: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

const char* const kAnswerProperty = "kalmorAnswer";

}  // namespace

QMessageBox* MakeMessageBox(QWidget* parent, const std::string& text, const std::string& caption, int style) {
    auto* box = new QMessageBox(parent);
    box->setWindowTitle(ToQString(caption));
    box->setText(ToQString(text));
    box->setIcon(IconOf(style));
    const std::vector<TBoxButton> buttons = ButtonsOf(style);
    QAbstractButton* escape = nullptr;
    for (size_t i = 0; i < buttons.size(); ++i) {
        QPushButton* button = box->addButton(QString::fromUtf8(buttons[i].Caption), buttons[i].Role);
        button->setProperty(kAnswerProperty, buttons[i].Answer);
        if (i == 0) box->setDefaultButton(button);
        if (buttons[i].Role == QMessageBox::RejectRole || buttons[i].Role == QMessageBox::NoRole) escape = button;
    }
    // Escape and the close box press the cancelling button; OK alone is its own.
    box->setEscapeButton(escape ? escape : box->buttons().front());
    return box;
}

int MessageBoxAnswer(QMessageBox& box) {
    QAbstractButton* clicked = box.clickedButton();
    if (!clicked) clicked = box.escapeButton();
    return clicked ? clicked->property(kAnswerProperty).toInt() : kAnswerCancel;
}

int ShowMessageBox(QWidget* parent, const std::string& text, const std::string& caption, int style) {
    std::unique_ptr<QMessageBox> box(MakeMessageBox(parent, text, caption, style));
    box->exec();
    return MessageBoxAnswer(*box);
}

TPromptDialog::TPromptDialog(QWidget* parent, const std::string& caption, const std::string& prompt,
                             const std::string& text)
    : QDialog(parent), prompt_(new QLabel(ToQString(prompt))), edit_(new QLineEdit(ToQString(text))) {
    setWindowTitle(ToQString(caption.empty() ? std::string("Prompt") : caption));
    prompt_->setObjectName("lblPrompt");
    edit_->setObjectName("edtString");
    edit_->setMinimumWidth(281);
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    buttons->addButton("Abbrechen", QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt_);
    layout->addWidget(edit_);
    layout->addWidget(buttons);
}

std::string TPromptDialog::Text() const { return FromQString(edit_->text()); }

bool PromptForString(QWidget* parent, const std::string& caption, const std::string& prompt, std::string& text) {
    TPromptDialog dialog(parent, caption, prompt, text);
    if (dialog.exec() != QDialog::Accepted) return false;
    text = dialog.Text();
    return true;
}

}  // namespace kalmor
