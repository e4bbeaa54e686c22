#pragma once
// TfrmZoom: edits the text of one control in a large memo. ZoomControl runs
// it for a control: the memo takes the control's text, and for an
// object-bound edit or memo or any line edit also its maximum length and
// read-only state; on OK, unless the memo is read-only, the control takes
// the memo's text. Afterwards an object-bound control's owner applies its
// pending values, and the cell editor of an object grid hands the text to
// the string controller of the current cell. Enter in the memo presses OK;
// Ctrl+Enter breaks the line.
#include <string>

#include "gui/forms/BaseForms.h"

class QPlainTextEdit;
class QPushButton;

namespace kalmor {

class TfrmZoom : public TfrmBase {
public:
    TfrmZoom();

    QPlainTextEdit& Memo() const { return *memZoom_; }
    QPushButton& OkButton() const { return *Button1_; }
    QPushButton& CancelButton() const { return *Button2_; }
    // 0: no limit.
    void SetMaxLength(int length);
    int MaxLength() const { return maxLength_; }
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);
    std::string Text() const;
    void SetText(const std::string& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CutToMaxLength();

    QPlainTextEdit* memZoom_;
    QPushButton* Button1_;
    QPushButton* Button2_;
    int maxLength_ = 0;
};

// Runs the zoom window on the control (nothing for a control without text).
void ZoomControl(QWidget* control);

}  // namespace kalmor
