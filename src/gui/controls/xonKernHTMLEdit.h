#pragma once
// The object-aware HTML edit: a string member holding an HTML document,
// edited in a QTextEdit through a string controller. The display writes
// the member's HTML into the editor only when it differs from the editor's
// current HTML (the HTML last written while the document is unmodified,
// else the editor's own), so a refresh that changes nothing keeps the
// content, the caret and the undo steps. The editor is read-only when
// ReadOnly is set or the member may not be modified; a change of the
// document is handed to the controller (written at once under bapChange);
// leaving writes under bapExit; destruction writes under bapChange and
// bapExit and drops the edit under bapDemand.
#include <QTextEdit>

#include <string>

#include "binding/KernControlBinding.h"
#include "binding/KernStringPack.h"

namespace kalmor {

class TXonKernHTMLEdit : public QTextEdit {
public:
    explicit TXonKernHTMLEdit(QWidget* parent = nullptr, const std::string& name = "htm");
    ~TXonKernHTMLEdit() override;

    TKernStringFollowerController& KernProperties() { return control_.Controller(); }
    TKernControlBinding& Binding() { return control_.Binding(); }
    TKernFollower& Follower() { return control_.Follower(); }

    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    // The document as the editor holds it now.
    std::string CurrentHtml() const;

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Display();
    void DocumentChanged();

    TKernSingleControl<TKernStringFollowerController> control_;
    std::string written_;
    bool readOnly_ = false;
    bool displaying_ = false;
};

}  // namespace kalmor
