#pragma once
// The edit with buttons: the object-aware edit (gui/controls/KernEdit.h)
// with a select button (ButtonStyle) and a remove button side by side at
// its right edge, 17 pixels each, for a reference member. The rules are
// TXonKernEdit's (binding/XonKernEdit.h): the select button asks
// OnSelectObject for the object, the remove button clears the reference;
// Ctrl+Down acts as the select button and Ctrl+Delete as the remove button.
// The buttons are enabled with the edit and, with RendererControlsButton,
// only when the user may write the member. Setting the text while the edit
// is read-only raises "TXonKernEdit.Text: Not modifiable".
#include <string>

#include "binding/XonKernEdit.h"
#include "gui/controls/KernEdit.h"

class QToolButton;

namespace kalmor {

class TKernLinkEdit : public TKernEdit {
public:
    explicit TKernLinkEdit(QWidget* parent = nullptr, const std::string& name = "edt");

    TXonKernEdit& Rules() { return rules_; }
    // The select button's glyph; the button acts on the press.
    void SetButtonStyle(TKernEditButtonStyle style);
    bool GetShowRemoveButton() const { return removeButton_ != nullptr; }
    void SetShowRemoveButton(bool show);
    QToolButton* RemoveButton() const { return removeButton_; }
    // The select button (nullptr with bbsNone).
    QToolButton* SelectButton() const;
    void SetText(const std::string& text);
    // The buttons' enabled state from the rules (after each display and a
    // change of Enabled).
    void UpdateButtons();

protected:
    void ButtonClick() override;
    void AfterDisplay() override { UpdateButtons(); }
    void LayoutButton() override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Act(TXonKernEditButton button);

    TXonKernEdit rules_;
    QToolButton* removeButton_ = nullptr;
    QToolButton* pressWired_ = nullptr;
};

}  // namespace kalmor
