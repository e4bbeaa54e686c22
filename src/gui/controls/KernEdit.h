#pragma once
// The object-aware edit: one element as text through a string controller
// (binding/KernStringPack.h). The display writes only a text that differs
// from the one shown; the edit is read-only when ReadOnly is set or the
// renderer refuses changes; the shown font and colour are the base ones as
// the controller adjusts them; the maximum length is the renderer's, or
// MaxLength where the renderer gives -1 (0: no limit). Typing hands the
// text to the controller; a character the controller refuses beeps and is
// dropped; Escape discards the pending text, shows the stored one and
// selects it all. Leaving writes under bapExit; destruction writes under
// bapChange and bapExit and discards under bapDemand. After Loaded a
// CharCase other than ecNormal makes the edit read-only. An Alignment other
// than left shows while the edit has no focus; focused it edits left-
// aligned. A PasswordChar shows in place of every character. ButtonStyle
// puts a button inside the right edge (combo arrow, ellipsis or a custom
// one) that fires OnButtonClick.
#include <QLineEdit>

#include <functional>
#include <string>

#include "binding/Color.h"
#include "binding/FontSpec.h"
#include "binding/KernControlBinding.h"
#include "binding/KernStringPack.h"
#include "gui/controls/KernSingleControlEvents.h"

class QToolButton;

namespace kalmor {

enum class TKernEditButtonStyle { bbsNone, bbsCombo, bbsEllipsis, bbsCustom };
enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class TKernEdit : public TKernSingleControlEvents<QLineEdit> {
public:
    explicit TKernEdit(QWidget* parent = nullptr, const std::string& name = "edt");
    ~TKernEdit() override;

    TKernStringFollowerController& KernProperties() { return control_.Controller(); }
    TKernControlBinding& Binding() { return control_.Binding(); }
    TKernFollower& Follower() { return control_.Follower(); }

    // The form reads the edit between BeginLoading and Loaded.
    void BeginLoading() { loading_ = true; }
    void Loaded();

    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    const TFontSpec& GetBaseFont() const { return baseFont_; }
    void SetBaseFont(const TFontSpec& font);
    TColor GetBaseColor() const { return baseColor_; }
    void SetBaseColor(TColor color);
    TKernAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TKernAlignment alignment);
    int MaxLength = 0;
    TEditCharCase CharCase = TEditCharCase::ecNormal;
    // Shows every character as this one (0: the text itself).
    char32_t GetPasswordChar() const { return passwordChar_; }
    void SetPasswordChar(char32_t character);
    // A text as the edit shows it: cased by CharCase, every character
    // replaced by the PasswordChar when one is set (a grid's cells of the
    // column the edit is embedded in show their texts so).
    std::string ShownText(const std::string& text) const;

    TKernEditButtonStyle GetButtonStyle() const { return buttonStyle_; }
    void SetButtonStyle(TKernEditButtonStyle style);
    // The button; made (custom) when there is none.
    QToolButton* Button();
    std::function<void()> OnButtonClick;

    // Ignored while loading; raises "TKernEdit.Text: Not modifiable" when
    // the edit is read-only; else an edit of the text.
    void SetText(const std::string& text);
    std::string Text() const;

    // Drag and drop, with the replace drop (gui/controls/KernControlDrag.h).
    TKernSingleDragDrop& DragDrop() { return dragDrop_; }

protected:
    TKernSingleDragDrop& DragSite() override { return dragDrop_; }
    TKernControlBinding& BindingSite() override { return control_.Binding(); }
    TKernPopup& PopupSite() override { return control_.Controller().Popup; }
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    virtual void ButtonClick();
    // After each display of the follower.
    virtual void AfterDisplay() {}
    // Places the button (the right edge) and ends the text left of it.
    virtual void LayoutButton();

private:
    void Display();
    void Edited();
    void ShowAlignment();

    TKernSingleControl<TKernStringFollowerController> control_;
    TKernSingleDragDrop dragDrop_;
    TFontSpec baseFont_;
    TColor baseColor_{static_cast<int32_t>(0x80000005u)};  // the window colour
    TKernAlignment alignment_ = TKernAlignment::Left;
    TKernEditButtonStyle buttonStyle_ = TKernEditButtonStyle::bbsNone;
    QToolButton* button_ = nullptr;
    char32_t passwordChar_ = 0;
    bool readOnly_ = false;
    bool loading_ = false;
    bool selectAllAfterDisplay_ = false;
};

}  // namespace kalmor
