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
// does nothing.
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
    std::function<void()> OnDropDown;

    bool ListVisible() const;
    bool SelectionOnly();
    virtual void DropDown();
    virtual void CloseUp();

protected:
    void ButtonClick() override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    TKernPopupControl* popup_;
};

}  // namespace kalmor
