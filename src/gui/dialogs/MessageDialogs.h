#pragma once
// The standard message box and the prompt for one line of text, with the
// program's own German button captions:
// - ShowMessageBox: buttons, icon and default button of the style
//   (foundation/AbstractGui.h); answers the button pressed; Escape and the
//   close box answer the cancelling button (Cancel, No for Yes/No, Abort for
//   Abort/Retry/Ignore, OK for OK alone).
// - TPromptDialog: caption, prompt and text; "OK" and "Abbrechen".
#include <QDialog>

#include <string>

#include "foundation/AbstractGui.h"

class QLabel;
class QLineEdit;
class QMessageBox;

namespace kalmor {

TMsgAnswer ShowMessageBox(QWidget* parent, const std::string& text, const std::string& caption, TMsgStyle style);
// The box ShowMessageBox shows, not yet shown (for tests and callers that
// place it).
QMessageBox* MakeMessageBox(QWidget* parent, const std::string& text, const std::string& caption, TMsgStyle style);
TMsgAnswer MessageBoxAnswer(QMessageBox& box);

class TPromptDialog : public QDialog {
public:
    TPromptDialog(QWidget* parent, const std::string& caption, const std::string& prompt, const std::string& text);
    std::string Text() const;
    QLineEdit& Edit() const { return *edit_; }

private:
    QLabel* prompt_;
    QLineEdit* edit_;
};

// Shows the prompt modally; true with the edited text on OK, false (text
// unchanged) otherwise.
bool PromptForString(QWidget* parent, const std::string& caption, const std::string& prompt, std::string& text);

}  // namespace kalmor
