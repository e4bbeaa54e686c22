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

struct TBoxButton {
    const char* Caption;
    QMessageBox::ButtonRole Role;
    TMsgAnswer Answer;
};

std::vector<TBoxButton> ButtonsOf(TMsgButtons buttons) {
    using A = TMsgAnswer;
    switch (buttons) {
    case TMsgButtons::OkCancel:
        return {{"OK", QMessageBox::AcceptRole, A::Ok}, {"Abbrechen", QMessageBox::RejectRole, A::Cancel}};
    case TMsgButtons::AbortRetryIgnore:
        return {{"&Abbrechen", QMessageBox::RejectRole, A::Abort},
                {"&Wiederholen", QMessageBox::AcceptRole, A::Retry},
                {"&Ignorieren", QMessageBox::AcceptRole, A::Ignore}};
    case TMsgButtons::YesNoCancel:
        return {{"&Ja", QMessageBox::YesRole, A::Yes}, {"&Nein", QMessageBox::NoRole, A::No},
                {"Abbrechen", QMessageBox::RejectRole, A::Cancel}};
    case TMsgButtons::YesNo: return {{"&Ja", QMessageBox::YesRole, A::Yes}, {"&Nein", QMessageBox::NoRole, A::No}};
    case TMsgButtons::RetryCancel:
        return {{"&Wiederholen", QMessageBox::AcceptRole, A::Retry},
                {"Abbrechen", QMessageBox::RejectRole, A::Cancel}};
    case TMsgButtons::Ok: break;
    }
    return {{"OK", QMessageBox::AcceptRole, A::Ok}};
}

QMessageBox::Icon IconOf(TMsgIcon icon) {
    switch (icon) {
    case TMsgIcon::Error: return QMessageBox::Critical;
    case TMsgIcon::Question: return QMessageBox::Question;
    case TMsgIcon::Warning: return QMessageBox::Warning;
    case TMsgIcon::Information: return QMessageBox::Information;
    case TMsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

const char* const kAnswerProperty = "kalmorAnswer";

}  // namespace

QMessageBox* MakeMessageBox(QWidget* parent, const std::string& text, const std::string& caption, TMsgStyle style) {
    auto* box = new QMessageBox(parent);
    box->setWindowTitle(ToQString(caption));
    box->setText(ToQString(text));
    box->setIcon(IconOf(style.Icon));
    const std::vector<TBoxButton> buttons = ButtonsOf(style.Buttons);
    QAbstractButton* escape = nullptr;
    for (size_t i = 0; i < buttons.size(); ++i) {
        QPushButton* button = box->addButton(QString::fromUtf8(buttons[i].Caption), buttons[i].Role);
        button->setProperty(kAnswerProperty, static_cast<int>(buttons[i].Answer));
        if (static_cast<int>(i) == style.DefaultButton) box->setDefaultButton(button);
        if (buttons[i].Role == QMessageBox::RejectRole || buttons[i].Role == QMessageBox::NoRole) escape = button;
    }
    // Escape and the close box press the cancelling button; OK alone is its own.
    box->setEscapeButton(escape ? escape : box->buttons().front());
    return box;
}

TMsgAnswer MessageBoxAnswer(QMessageBox& box) {
    QAbstractButton* clicked = box.clickedButton();
    if (!clicked) clicked = box.escapeButton();
    return clicked ? static_cast<TMsgAnswer>(clicked->property(kAnswerProperty).toInt()) : TMsgAnswer::Cancel;
}

TMsgAnswer ShowMessageBox(QWidget* parent, const std::string& text, const std::string& caption, TMsgStyle style) {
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
