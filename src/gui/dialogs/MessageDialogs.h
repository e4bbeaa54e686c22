#pragma once
// The program's message and prompt dialogs, with its own German captions and
// its own button order (left to right as listed below):
// - TMessageForm: the one window of every message: an icon, the message
//   (wrapped within half the screen's width) and a centred row of buttons,
//   sized in dialog units of the system's message font. A button closes it
//   and answers its index, except the help button, which opens the
//   application help and leaves it open; Escape clicks the cancel button
//   (nothing without one); the close box answers -1.
// - TxonCustomDlg: a message with freely captioned buttons; answers the index
//   of the button pressed, -1 when closed otherwise.
// - TxonMessageDlg: a message with buttons of a set (Ja, Nein, OK, Abbrechen,
//   Abbrechen, Wiederholen, Ignorieren, Alle, Nein für alle, Ja für alle,
//   Hilfe); answers the modal result. Escape and the close box answer the
//   cancelling button (Abbrechen, else Nein, else the abort button, else OK).
// - ShowMessageBox: the GUI helper's message box (foundation/AbstractGui.h)
//   as a TxonMessageDlg.
// - TxonPromptForStringDlg: asks for one line of text in TdlgPromptForString.
// Forms hold these as members configured once, so that a message's text
// lives with the form; the texts pass the translation before they show.
#include <QDialog>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "foundation/AbstractGui.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kalmor {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
// In the order of the button row.
enum class TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = std::set<TMsgDlgBtn>;

// The modal results of the message dialog.
enum TModalResult : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
    mrAll = 8, mrNoToAll = 9, mrYesToAll = 10
};

// What the help buttons open (context 0 for a custom dialog): the main data
// module's help unless a test put another in.
std::function<void(int helpContext)>& ApplicationHelp();

// The sizes of a message form, in pixels, from its font's dialog units.
struct TMessageMetrics {
    int HorzMargin = 0, VertMargin = 0, HorzSpacing = 0, VertSpacing = 0;
    int ButtonWidth = 0, ButtonHeight = 0, ButtonSpacing = 0;
};

class TMessageForm : public QDialog {
public:
    struct TSpec {
        std::string Caption;  // the window title
        std::string Message;
        TMsgDlgType Type = TMsgDlgType::mtCustom;
        std::vector<std::string> Buttons;
        int DefaultButton = -1, CancelButton = -1, HelpButton = -1;
        int HelpContext = 0;
    };
    TMessageForm(QWidget* parent, const TSpec& spec);

    // Shows it modally: the index of the button pressed, -1 when it was
    // closed otherwise.
    int Run();
    int ClickedIndex() const { return clicked_; }
    const TMessageMetrics& Metrics() const { return metrics_; }
    QPushButton* Button(int index) const;
    int ButtonCount() const { return static_cast<int>(buttons_.size()); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TSpec spec_;
    TMessageMetrics metrics_;
    std::vector<QPushButton*> buttons_;
    int clicked_ = -1;
};

// The Windows rounding of a * b / c: to the nearest, halves away from zero.
int MulDiv(int a, int b, int c);

class TxonCustomDlg {
public:
    explicit TxonCustomDlg(QWidget* owner = nullptr) : owner_(owner) {}
    std::string Message;
    int CancelButton = -1;
    int DefaultButton = -1;
    int HelpButton = -1;
    TMsgDlgType DlgType = TMsgDlgType::mtCustom;
    int HelpContext = 0;
    const std::vector<std::string>& Buttons() const { return buttons_; }
    // Copies the captions; nullptr is ignored.
    void SetButtons(const std::vector<std::string>* captions) {
        if (captions) buttons_ = *captions;
    }

    // With an empty text, Message.
    int Execute(const std::string& text = std::string());
    // The form Execute runs, not yet shown (for those that place it).
    TMessageForm* MakeForm(const std::string& text = std::string()) const;

private:
    QWidget* owner_;
    std::vector<std::string> buttons_;
};

class TxonMessageDlg {
public:
    explicit TxonMessageDlg(QWidget* owner = nullptr) : owner_(owner) {}
    std::string Message;
    TMsgDlgType DlgType = TMsgDlgType::mtInformation;
    TMsgDlgButtons Buttons{TMsgDlgBtn::mbOK};
    // The row's order when given (the message box of a style keeps the
    // style's), else the desktop's.
    std::vector<TMsgDlgBtn> Order;
    int HelpContext = 0;
    // The title; empty: the type's ("Warnung", "Fehler", "Information",
    // "Bestätigen", the application's title for mtCustom).
    std::string Caption;
    // The default button; none: OK, else Ja, else Wiederholen, else the
    // first.
    int DefaultButton = -1;

    // The text (Message when empty) with the buttons; answers the modal
    // result.
    int Execute(const std::string& text = std::string());
    TMessageForm* MakeForm(const std::string& text = std::string()) const;
    // The modal result of a button index of MakeForm's form (-1: closed).
    int ResultOf(int index) const;

private:
    QWidget* owner_;
};

TMsgAnswer ShowMessageBox(QWidget* parent, const std::string& text, const std::string& caption, TMsgStyle style);
// The dialog ShowMessageBox runs.
TxonMessageDlg MessageBoxDialog(QWidget* parent, const std::string& caption, TMsgStyle style);
TMsgAnswer MsgAnswerOfResult(int modalResult);

// The prompt's form: "Prompt", a label, one line of text, OK and Abbrechen.
class TdlgPromptForString : public QDialog {
public:
    explicit TdlgPromptForString(QWidget* parent = nullptr);
    QLabel& Prompt() const { return *prompt_; }
    QLineEdit& Edit() const { return *edit_; }
    // Sets the label and widens the form when the prompt needs it.
    void SetPrompt(const std::string& prompt);

private:
    QLabel* prompt_;
    QLineEdit* edit_;
};

class TxonPromptForStringDlg {
public:
    explicit TxonPromptForStringDlg(QWidget* owner = nullptr) : owner_(owner) {}
    std::string DlgCaption;
    std::string DlgPrompt;
    std::string Text;
    // OK: Text takes the entry, true; Abbrechen, Escape or the close box:
    // Text unchanged, false.
    bool Execute();

private:
    QWidget* owner_;
};

// A TxonPromptForStringDlg over the parent.
bool PromptForString(QWidget* parent, const std::string& caption, const std::string& prompt, std::string& text);

}  // namespace kalmor
