#pragma once
// The lookup list box: an object-aware list box (gui/controls/KernListBox.h)
// that carries a lookup link (binding/KernLookupLink.h): its rows are the
// candidates of KernListHandle, the current row follows the edited value,
// and choosing a row writes the row's value into the edited value.
// KernListHandle is both the box's handle and the link's list handle.
#include <string>

#include "binding/KernLookupLink.h"
#include "gui/controls/KernListBox.h"

namespace kalmor {

class TKernElementHandle;

class TKernLookupListBox : public TKernListBox {
public:
    explicit TKernLookupListBox(QWidget* parent = nullptr, const std::string& name = "lkp");

    TKernLookupLink& Link() { return link_; }
    TKernElementHandle* GetKernEditHandle() const { return link_.GetKernEditHandle(); }
    void SetKernEditHandle(TKernElementHandle* handle) { link_.SetKernEditHandle(handle); }
    const std::string& GetKernEditExpression() const { return link_.GetKernEditExpression(); }
    void SetKernEditExpression(const std::string& expression) { link_.SetKernEditExpression(expression); }
    const std::string& GetKernListExpression() const { return link_.GetKernListExpression(); }
    void SetKernListExpression(const std::string& expression) { link_.SetKernListExpression(expression); }
    TKernListHandle* GetKernListHandle() const { return link_.GetKernListHandle(); }
    void SetKernListHandle(TKernListHandle* handle);

private:
    TKernLookupLink link_;
};

}  // namespace kalmor
