#pragma once
// The standard message box and the prompt for one line of text, with the
// program's own German button captions:
// - ShowMessageBox: buttons and icon by the style code of the GUI helper
//   (foundation/AbstractGui.h: buttons 0 OK, 1 OK/Cancel, 2 Abort/Retry/
//   Ignore, 3 Yes/No/Cancel, 4 Yes/No, 5 Retry/Cancel; icons 16 error,
//   32 question, 48 warning, 64 information); answers the helper's answer
//   code of the button pressed (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore,
//   6 Yes, 7 No); closing the box answers its cancel button's code (Cancel,
//   No for Yes/No, OK for OK alone).
// - TPromptDialog: caption, prompt and text; "OK" and "Abbrechen".
#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QMessageBox;

namespace kalmor {

int ShowMessageBox(QWidget* parent, const std::string& text, const std::string& caption, int style);
// The box ShowMessageBox shows, not yet shown (for tests and callers that
// place it).
QMessageBox* MakeMessageBox(QWidget* parent, const std::string& text, const std::string& caption, int style);
int MessageBoxAnswer(QMessageBox& box);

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
