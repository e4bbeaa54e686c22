#include "gui/controls/xonKernHTMLEdit.h"

#include <QFocusEvent>

#include "gui/controls/KernControlErrors.h"
#include "gui/platform/QtText.h"

namespace kalmor {

TXonKernHTMLEdit::TXonKernHTMLEdit(QWidget* parent, const std::string& name)
    : QTextEdit(parent), control_(parent ? static_cast<const void*>(parent) : this, name) {
    setObjectName(ToQString(name));
    setAcceptRichText(true);
    QTextEdit::setReadOnly(true);
    control_.Binding().OnDisplayed = [this](TKernFollower*) { Display(); };
    connect(this, &QTextEdit::textChanged, this, [this] { DocumentChanged(); });
}

TXonKernHTMLEdit::~TXonKernHTMLEdit() {
    control_.Binding().OnDisplayed = nullptr;
    control_.Binding().Destroying();
}

void TXonKernHTMLEdit::SetReadOnly(bool readOnly) {
    if (readOnly == readOnly_) return;
    readOnly_ = readOnly;
    if (readOnly_) QTextEdit::setReadOnly(true);
    control_.Binding().Redisplay();
}

std::string TXonKernHTMLEdit::CurrentHtml() const {
    return document()->isModified() ? FromQString(toHtml()) : written_;
}

void TXonKernHTMLEdit::Display() {
    const std::string html = control_.Controller().GetCurrentAsString(&control_.Follower());
    if (html != CurrentHtml()) {
        displaying_ = true;
        setHtml(ToQString(html));
        document()->setModified(false);
        written_ = html;
        displaying_ = false;
    }
    QTextEdit::setReadOnly(readOnly_ || !control_.Binding().MayModify());
}

void TXonKernHTMLEdit::DocumentChanged() {
    if (displaying_ || isReadOnly() || !control_.Binding().Displayed()) return;
    RunReported([&] { control_.Controller().MayHaveChanged(FromQString(toHtml()), &control_.Follower()); });
}

void TXonKernHTMLEdit::focusOutEvent(QFocusEvent* event) {
    RunReported([&] { control_.Binding().Exited(); });
    QTextEdit::focusOutEvent(event);
}

}  // namespace kalmor
