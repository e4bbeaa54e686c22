#pragma once
// The object-aware image control: shows and edits a picture member (a blob)
// through the viewer pack (binding/KernViewerPack.h) and the picture
// formats on Qt (gui/platform/QtViewAdapters.h). Where the picture goes is
// the layout of binding/KernImageLayout.h (stretch modes, scale, centre);
// AutoSize takes the scaled picture's size. Copy (Ctrl+C, Ctrl+Insert),
// cut (Ctrl+X, Shift+Delete) and paste (Ctrl+V, Shift+Insert) go through the
// clipboard; Escape discards the pending picture. Read-only (ReadOnly, or a
// member that may not be modified) refuses cut, paste and loading. A
// change made while the control has no focus is written at once under
// bapExit; leaving the control writes it; an error of that write keeps the
// focus in the control. Destruction does not write.
#include <QWidget>

#include <functional>

#include <memory>
#include <string>

#include "binding/KernControlBinding.h"
#include "binding/KernImageLayout.h"
#include "binding/KernViewerPack.h"
#include "binding/Color.h"

namespace kalmor {

class TKernImage : public QWidget {
public:
    explicit TKernImage(QWidget* parent = nullptr, const std::string& name = "img");
    ~TKernImage() override;

    TKernViewerFollowerController& KernProperties() { return control_.Controller(); }
    TKernControlBinding& Binding() { return control_.Binding(); }
    TKernFollower& Follower() { return control_.Follower(); }

    bool ReadOnly = false;
    bool AutoSize = false;
    bool DrawFocus = true;
    bool QuickDraw = false;
    std::string ContentTypeOnPaste;
    TColor Color{static_cast<int32_t>(0x80000005u)};  // the window colour
    // After every size change, not while the form reads the control.
    std::function<void()> OnResize;
    void BeginLoading() { loading_ = true; }
    void Loaded() { loading_ = false; }

    TKernStretchMode GetStretchMode() const { return layout_.StretchMode; }
    void SetStretchMode(TKernStretchMode mode);
    int GetScale() const { return layout_.GetScale(); }
    void SetScale(int percent);
    double ScaleFactor() const { return layout_.ScaleFactor(); }
    bool GetCenter() const { return layout_.Center; }
    void SetCenter(bool center);
    // Where the last paint drew the picture.
    TKernRect DrawRect() const { return drawRect_; }

    // The follower's picture; nullptr when none.
    TKernAbstractViewAdapter* Viewer();
    // Hands a picture (nullptr: none) to the follower as the content.
    void SetContent(std::unique_ptr<TKernAbstractViewAdapter> adapter);
    bool IsReadOnly();
    bool IsAccessDenied();

    // Raises "TKernImage.LoadFromFile: Fileformat unknown: File: '%s'"
    // when no registered format reads the file.
    void LoadFromFile(const std::string& fileName);
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Changed();

    TKernSingleControl<TKernViewerFollowerController> control_;
    TKernImageLayout layout_;
    TKernRect drawRect_;
    bool loading_ = false;
};

}  // namespace kalmor
