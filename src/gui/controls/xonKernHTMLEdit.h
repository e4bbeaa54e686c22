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
//
// Span classes: a span of a registered class (<span class="ocl">) shows in
// the editor with the class's background colour, and a run of text with
// exactly that background is written as a span of the class (the colour
// itself is not written). With PastePlainText, a paste of text inserts the
// text alone, in the format at the caret without any span class: pasted
// formatting and pasted spans are dropped. With NumericReferences the HTML
// written holds ASCII only.
#include <QColor>
#include <QTextEdit>
#include <QTextFormat>

#include <string>
#include <vector>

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

    // Registers a span class with the colour that stands for it.
    void AddSpanClass(const std::string& name, const QColor& background);
    // The class a character format stands for; empty for none.
    std::string SpanClassOf(const QTextCharFormat& format) const;
    // The format with the background of a span class, or without any.
    QTextCharFormat SpanClassFormat(const std::string& name) const;
    // The editor's HTML with the span classes in place of their colours.
    std::string ExportedHtml() const;
    bool PastePlainText = false;
    // Characters outside ASCII are written as numeric character references
    // ("&#252;").
    bool NumericReferences = false;

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void Display();
    void DocumentChanged();

    struct TSpanClass {
        std::string Name;
        QColor Background;
    };
    std::vector<TSpanClass> spanClasses_;
    TKernSingleControl<TKernStringFollowerController> control_;
    std::string written_;
    bool readOnly_ = false;
    bool displaying_ = false;
};

}  // namespace kalmor
