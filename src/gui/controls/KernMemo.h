#pragma once
// The object-aware memo: a multi-line text through a string controller, as
// the edit (gui/controls/KernEdit.h) without button, alignment painting
// and character case: only a changed text is written into it; read-only
// when ReadOnly is set or the renderer refuses changes; the maximum length
// is the renderer's, or MaxLength where it gives -1 (0: no limit); every
// change of the text is handed to the controller; Escape discards and
// selects all; leaving writes under bapExit; destruction writes or
// discards by the apply policy.
#include <QPlainTextEdit>

#include <string>

#include "binding/Color.h"
#include "binding/FontSpec.h"
#include "binding/KernControlBinding.h"
#include "binding/KernStringPack.h"
#include "gui/controls/KernSingleControlEvents.h"


namespace kalmor {

class TKernMemo : public TKernSingleControlEvents<QPlainTextEdit> {
public:
    explicit TKernMemo(QWidget* parent = nullptr, const std::string& name = "mem");
    ~TKernMemo() override;

    TKernStringFollowerController& KernProperties() { return control_.Controller(); }
    TKernControlBinding& Binding() { return control_.Binding(); }
    TKernFollower& Follower() { return control_.Follower(); }

    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    void SetBaseFont(const TFontSpec& font);
    void SetBaseColor(TColor color);
    int MaxLength = 0;
    // The length the memo admits: the renderer's, else MaxLength (0: no
    // limit).
    int ShownMaxLength();
    std::string Text() const;

    // As the edit's, without the replace drop.
    TKernSingleDragDrop& DragDrop() { return dragDrop_; }

protected:
    TKernSingleDragDrop& DragSite() override { return dragDrop_; }
    TKernControlBinding& BindingSite() override { return control_.Binding(); }
    TKernPopup& PopupSite() override { return control_.Controller().Popup; }
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Display();
    void TextChanged();

    TKernSingleControl<TKernStringFollowerController> control_;
    TKernSingleDragDrop dragDrop_;
    TFontSpec baseFont_;
    TColor baseColor_{static_cast<int32_t>(0x80000005u)};
    bool readOnly_ = false;
    bool displaying_ = false;
    bool selectAllAfterDisplay_ = false;
};

}  // namespace kalmor
