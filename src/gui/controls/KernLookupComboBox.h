#pragma once
// The lookup combo: an object-aware edit (gui/controls/KernEdit.h) with a
// drop-down button whose list is a popup control, a lookup list box in a
// floating window without a parent of its own. KernEditHandle is both the
// edit's handle and the popup link's edit handle; the popup's current row
// follows the edited value and a click in it writes the row's value into it
// (binding/KernLookupLink.h). The list opens where KernLookupDropDownPlace
// (binding/KernLookupDropDown.h) puts it, at most DropDownCount rows high,
// only when the combo is wider than 20 pixels; it closes on releasing the
// left button in it, on a second button press and when the combo loses the
// focus. PageUp, PageDown, Up and Down go to the open list, or open it.
// Selection-only mode (Style bcsDropDownList while the link cannot set the
// edited value): a click on the combo opens or closes the list and typing
// does nothing; moving the held button from the combo into the open list
// presses the list there, and releasing it there chooses and closes. A
// press on any other widget of the program closes the list. Cut and paste
// change nothing. The combo is at least as high as its font needs
// (MinimumComboHeight).
#include <functional>
#include <string>

#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLookupListBox.h"

namespace kalmor {

enum class TKernLookupComboStyle { bcsDropDown, bcsDropDownList };

class TKernLookupComboBox;

class TKernPopupControl : public TKernLookupListBox {
public:
    TKernPopupControl(TKernLookupComboBox& combo, const std::string& name);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TKernLookupComboBox& combo_;
};

class TKernLookupComboBox : public TKernEdit {
public:
    explicit TKernLookupComboBox(QWidget* parent = nullptr, const std::string& name = "lkc");
    ~TKernLookupComboBox() override;

    TKernPopupControl& Popup() { return *popup_; }
    TKernLookupLink& Link() { return popup_->Link(); }

    TKernElementHandle* GetKernEditHandle() const { return popup_->GetKernEditHandle(); }
    void SetKernEditHandle(TKernElementHandle* handle);
    TKernStringFollowerController& KernEditProperties() { return KernProperties(); }
    TKernStringFollowerController& KernRowProperties() { return popup_->KernRowProperties(); }
    TKernListHandle* GetKernListHandle() const { return popup_->GetKernListHandle(); }
    void SetKernListHandle(TKernListHandle* handle) { popup_->SetKernListHandle(handle); }
    const std::string& GetKernEditExpression() const { return popup_->GetKernEditExpression(); }
    void SetKernEditExpression(const std::string& expression) { popup_->SetKernEditExpression(expression); }
    const std::string& GetKernListExpression() const { return popup_->GetKernListExpression(); }
    void SetKernListExpression(const std::string& expression) { popup_->SetKernListExpression(expression); }

    int DropDownCount = 8;
    int DropDownWidth = 0;
    TKernLookupComboStyle Style = TKernLookupComboStyle::bcsDropDown;
    // Entering the combo other than by a mouse click selects its whole
    // text, unless in selection-only mode.
    bool AutoSelect = true;
    std::function<void()> OnDropDown;

    bool ListVisible() const;
    bool SelectionOnly();
    virtual void DropDown();
    virtual void CloseUp();
    // The smallest height for the font: 4 border heights, a quarter of the
    // smaller of the system's and the edit's font height, the edit's font
    // height and 1.
    int MinimumComboHeight() const;

protected:
    void ButtonClick() override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void KeepMinimumHeight();

    TKernPopupControl* popup_;
    // A selection-only press holds the mouse until it is released or
    // moves into the list.
    bool capturing_ = false;
};

}  // namespace kalmor
