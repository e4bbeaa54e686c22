#pragma once
// Three small windows that other parts of the desktop open:
// - DatumDialog: one date (TdlgDatum: the prompt lblPrompt, the date field
//   edtDatum, which takes no empty date); the caption "Datum wählen" and the
//   prompt "Datum:" unless others are given, translated. OK answers the
//   chosen day without its time of day; any other result leaves the date.
// - TfrmWaiting: the waiting window around a long operation. It is made
//   hidden and shows itself (not modal) once the operation has lasted 10
//   seconds by the process's clock (platform/DateTime.h), provided the
//   operation lets window messages in; the caller frees it when the
//   operation ends, also after an error. A looping animation at its right.
// - SelectLanguage: "Sprache auswählen", the base interface languages of the
//   dictionaries (no jargon variants) with the current one selected; OK (or a
//   double click) switches the interface to the chosen language and stores
//   its two-letter code in the setting "Language"; Cancel changes nothing.
// Main thread only.
#include <QDialog>

#include <memory>
#include <string>
#include <vector>

#include "base/Variant.h"
#include "foundation/AbstractGui.h"
#include "gui/forms/BaseForms.h"

class QHBoxLayout;
class QLabel;
class QListWidget;
class QMovie;
class QTimer;

namespace kalmor {

class TXonDatePickerEdit;

// The buttons "OK" (btnOK, the default; accepts) and "Abbrechen" (btnCancel;
// rejects) of a plain dialog, right-aligned in a row for its layout.
QHBoxLayout* OkCancelRow(QDialog& dialog);

class TdlgDatum : public TdlgBase {
public:
    explicit TdlgDatum(QWidget* owner = nullptr);
    QLabel& lblPrompt() const { return *prompt_; }
    TXonDatePickerEdit& edtDatum() const { return *date_; }

private:
    QLabel* prompt_;
    TXonDatePickerEdit* date_;
};

// Answers mrOk or mrCancel (MessageDialogs.h); the dialog is freed in every
// case. The owner window (none: 0) keeps the dialog above it.
int DatumDialog(QWidget* owner, TDateTime& date, const std::string& caption = std::string(),
                const std::string& prompt = std::string(), WindowHandle ownerWindow = WindowHandle());

class TfrmWaiting : public TfrmBase {
public:
    // The window with its caption and two lines, not shown.
    static TfrmWaiting* CreateWithTexts(QWidget* owner, const std::string& caption, const std::string& firstLine,
                                        const std::string& secondLine);
    ~TfrmWaiting() override;

    // How long an operation runs before the window shows.
    static constexpr double kDelaySeconds = 10.0;

    QLabel& lblText1() const { return *text1_; }
    QLabel& lblText2() const { return *text2_; }
    QLabel& imgAnimation() const { return *picture_; }
    QMovie& Animation() const { return *movie_; }
    QTimer& tmrDelay() const { return *delay_; }
    // Shows the window once the delay is over and stops the timer.
    void tmrDelayTimer();

private:
    friend class TfrmBase;
    explicit TfrmWaiting(QWidget* owner);

    QLabel* text1_;
    QLabel* text2_;
    QLabel* picture_;
    std::unique_ptr<QMovie> movie_;
    QTimer* delay_;
    TDateTime started_;
};

class TfrmSelectLanguage : public TfrmQor {
public:
    explicit TfrmSelectLanguage(QWidget* owner = nullptr);
    QListWidget& lstLanguages() const { return *list_; }
    // The code of the selected language; empty when none is selected.
    std::string SelectedCode() const;

private:
    void FormCreate();

    QListWidget* list_;
    std::vector<std::string> codes_;
};

// Answers the modal result (mrOk or mrCancel); the form is freed in every
// case.
int SelectLanguage(QWidget* owner);

}  // namespace kalmor
