#pragma once
// TfrmMemo: the read-only text window (the system information): the text in
// memValues (fixed-pitch, both scroll bars, no wrapping), "speichern..."
// writes it to a file chosen in the save dialog (default suffix "txt"),
// "Schliessen" closes. Its caption is "<application title> - <title>".
#include <string>

#include "gui/forms/BaseForms.h"

class QFileDialog;
class QPlainTextEdit;

namespace kalmor {

class TfrmMemo : public TfrmQorDialog {
public:
    explicit TfrmMemo(QWidget* owner = nullptr);

    void SetTitle(const std::string& title) { title_ = title; }
    const std::string& Title() const { return title_; }
    void SetText(const std::string& text);
    void SetSaveFileName(const std::string& name) { saveFileName_ = name; }
    QPlainTextEdit& Values() const { return *memValues_; }

    // The save dialog btnSaveClick runs (for a test to answer).
    QFileDialog* MakeSaveDialog();
    // Writes the lines to the file; raises when it cannot.
    void SaveTo(const std::string& path) const;
    void btnSaveClick();
    void btnCloseClick() { close(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* memValues_;
    std::string title_;
    std::string saveFileName_;
};

// Writes the text and a line break to the file (replaced); raises "Die Datei
// %s kann nicht geschrieben werden." when it cannot.
void SaveTextToFile(const std::string& path, const std::string& text);

// The system information (business/common/Environment.h) in a TfrmMemo
// owned by the owner, shown modally and freed.
void ShowSystemInfo(QWidget* owner);

}  // namespace kalmor
