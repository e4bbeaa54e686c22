/*
 * Moves HTML between a string controller and a QTextEdit. Display pulls the controller's string
 * into the document, and textChanged pushes the exported HTML back through MayHaveChanged.
 * displaying_ keeps the first direction from setting off the second, while written_ and the
 * document's modified flag tell whether the editor still shows what was loaded. Export turns
 * registered background colours into class names, the reverse of the style sheet built by
 * AddSpanClass.
 */
#include "gui/controls/xonKernHTMLEdit.h"

#include <QFocusEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>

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
    // The callback captures this, so it is cleared first: nothing raised during Destroying can
    // reach Display any more.
    control_.Binding().OnDisplayed = nullptr;
    control_.Binding().Destroying();
}

void TXonKernHTMLEdit::SetReadOnly(bool readOnly) {
    if (readOnly == readOnly_) return;
    readOnly_ = readOnly;
    // Locking takes effect here; unlocking is left to Display, which also asks MayModify.
    if (readOnly_) QTextEdit::setReadOnly(true);
    control_.Binding().Redisplay();
}

std::string TXonKernHTMLEdit::CurrentHtml() const {
    // toHtml() returns Qt's own rewriting of the text, which would differ from the loaded string
    // and make Display reload an untouched document.
    return document()->isModified() ? ExportedHtml() : written_;
}

void TXonKernHTMLEdit::AddSpanClass(const std::string& name, const QColor& background) {
    spanClasses_.push_back({name, background});
    QString sheet;
    for (const TSpanClass& span : spanClasses_)
        sheet += QString(".%1 { background-color: %2; }\n").arg(ToQString(span.Name), span.Background.name());
    // Qt applies the default style sheet only to HTML set afterwards, so classes must be
    // registered before content that uses them is loaded.
    document()->setDefaultStyleSheet(sheet);
}

std::string TXonKernHTMLEdit::SpanClassOf(const QTextCharFormat& format) const {
    if (format.background().style() != Qt::SolidPattern) return {};
    for (const TSpanClass& span : spanClasses_)
        if (format.background().color() == span.Background) return span.Name;
    return {};
}

QTextCharFormat TXonKernHTMLEdit::SpanClassFormat(const std::string& name) const {
    QTextCharFormat format;
    for (const TSpanClass& span : spanClasses_)
        if (span.Name == name) format.setBackground(span.Background);
    // An explicit empty brush lets a merge of this format remove an existing background; an unset
    // property would leave it. Unknown names end here too.
    if (!format.hasProperty(QTextFormat::BackgroundBrush)) format.setBackground(Qt::NoBrush);
    return format;
}

std::string TXonKernHTMLEdit::ExportedHtml() const {
    QString html = toHtml();
    for (const TSpanClass& span : spanClasses_) {
        // Qt writes the colour as the last or only property of the span.
        const QString colour = QRegularExpression::escape(QString(" background-color:%1;").arg(span.Background.name()));
        // With "ocl" as #ffff00, style=" font-weight:700; background-color:#ffff00;" becomes
        // class="ocl" style=" font-weight:700;".
        const QRegularExpression styled(QString("<span style=\"([^\"]*?)%1([^\"]*)\">").arg(colour));
        QString out;
        qsizetype from = 0;
        for (auto it = styled.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            out += html.mid(from, match.capturedStart() - from);
            const QString rest = (match.captured(1) + match.captured(2)).trimmed();
            out += QString("<span class=\"%1\"").arg(ToQString(span.Name));
            if (!rest.isEmpty()) out += QString(" style=\" %1\"").arg(rest);
            out += ">";
            from = match.capturedEnd();
        }
        html = out + html.mid(from);
    }
    if (NumericReferences) {
        QString ascii;
        ascii.reserve(html.size());
        // Going through UCS-4 gives a character beyond 16 bits one reference, U+1F600 as
        // "&#128512;", instead of two surrogate halves.
        for (const char32_t code : html.toUcs4()) {
            if (code < 0x80) ascii += QChar(static_cast<char16_t>(code));
            else ascii += QString("&#%1;").arg(static_cast<uint>(code));
        }
        html = ascii;
    }
    return FromQString(html);
}

void TXonKernHTMLEdit::insertFromMimeData(const QMimeData* source) {
    if (!PastePlainText || !source || !source->hasText()) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    QTextCursor cursor = textCursor();
    QTextCharFormat format = cursor.charFormat();
    if (!SpanClassOf(format).empty()) format.clearBackground();
    cursor.insertText(source->text(), format);
    // textCursor() returned a copy, so the visible caret moves only when it is set back.
    setTextCursor(cursor);
}

void TXonKernHTMLEdit::Display() {
    const std::string html = control_.Controller().GetCurrentAsString(&control_.Follower());
    if (html != CurrentHtml()) {
        displaying_ = true;
        setHtml(ToQString(html));
        // From here CurrentHtml answers with written_ until the next edit.
        document()->setModified(false);
        written_ = html;
        displaying_ = false;
    }
    QTextEdit::setReadOnly(readOnly_ || !control_.Binding().MayModify());
}

void TXonKernHTMLEdit::DocumentChanged() {
    if (displaying_ || isReadOnly() || !control_.Binding().Displayed()) return;
    RunReported([&] { control_.Controller().MayHaveChanged(ExportedHtml(), &control_.Follower()); });
}

void TXonKernHTMLEdit::focusOutEvent(QFocusEvent* event) {
    RunReported([&] { control_.Binding().Exited(); });
    QTextEdit::focusOutEvent(event);
}

}  // namespace kalmor
