/*
 * Reads and changes block styles and OCL marks directly in a QTextDocument through cursors. Block
 * styles are recognised by heading level and margins, so reading and writing must agree on the
 * same values. The OCL functions first settle on a span, the selection or the run of text at the
 * caret, and then walk its fragments, each of which has one character format. Cursors are taken by
 * value where they are moved, so the caller's caret and selection stay put, and each change forms
 * a single undo step.
 */
#include "gui/business/system/TextbausteinRules.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

#include "gui/controls/xonKernHTMLEdit.h"

namespace kalmor::textbaustein {

namespace {

// Written by SetBlockStyle and compared for equality by BlockStyle; both have to use this
// constant, or an indented block no longer shows its style.
constexpr qreal kIndentMargin = 40;

// The run of text the toggle acts on: the selection, else the fragment
// around the character before the caret (after it at a block's start).
QTextCursor CurrentSpan(QTextCursor cursor) {
    if (cursor.hasSelection()) return cursor;
    const QTextBlock block = cursor.block();
    const int position = cursor.position();
    // In a block starting at 10, a caret at 14 probes character 13, and a caret at 10 probes 10
    // itself, as 9 belongs to the block before.
    const int probe = position > block.position() ? position - 1 : position;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.contains(probe)) {
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            return cursor;
        }
    }
    // An empty block has no fragment. The cursor then comes back without a selection, which the
    // callers test for.
    return cursor;
}

// Each fragment's part inside [from, to) in turn.
template <class Step>
void ForEachPart(QTextDocument* document, int from, int to, Step step) {
    for (QTextBlock block = document->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Clips the fragment to the range: with 5 to 12 asked for, a fragment from 3 to 9
            // yields 5 to 9. Fragments wholly outside give start >= end and are skipped.
            const int start = std::max(from, fragment.position());
            const int end = std::min(to, fragment.position() + fragment.length());
            if (start < end) step(start, end, fragment.charFormat());
        }
    }
}

}  // namespace

const std::vector<std::string>& BlockStyles() {
    static const std::vector<std::string> styles{"", "h1", "h2", "h3", "indent"};
    return styles;
}

std::string BlockStyle(const QTextCursor& cursor) {
    const QTextBlockFormat format = cursor.blockFormat();
    const int level = format.headingLevel();
    if (level >= 1 && level <= 3) return "h" + std::to_string(level);
    // Heading levels beyond 3 are not in the style list and must not pass for "indent" or plain
    // text.
    if (level != 0) return {};
    if (format.leftMargin() == kIndentMargin && format.rightMargin() == kIndentMargin) return "indent";
    if (format.leftMargin() == 0 && format.rightMargin() == 0) return "";
    return {};
}

void SetBlockStyle(QTextCursor cursor, const std::string& style) {
    // "h2" gives '2' - '0' = 2; "" and "indent" give 0. The digit is not checked, so style should
    // come from BlockStyles.
    const int level = style.size() == 2 && style[0] == 'h' ? style[1] - '0' : 0;
    const bool indent = style == "indent";
    cursor.beginEditBlock();
    QTextBlockFormat block;
    // Merging changes only properties that are set. Level 0 and margin 0 are therefore written
    // out, to clear an earlier heading or indent.
    block.setHeadingLevel(level);
    block.setLeftMargin(indent ? kIndentMargin : 0);
    block.setRightMargin(indent ? kIndentMargin : 0);
    cursor.mergeBlockFormat(block);
    // A heading's text as the HTML import sets it: bold and larger.
    QTextCharFormat text;
    text.setFontWeight(level > 0 ? QFont::Bold : QFont::Normal);
    // The larger the heading, the larger the step: h1 gets 3, h2 gets 2, h3 gets 1, and plain text
    // goes back to 0.
    text.setProperty(QTextFormat::FontSizeAdjustment, level > 0 ? 4 - level : 0);
    QTextCursor whole = cursor;
    whole.setPosition(cursor.document()->findBlock(cursor.selectionStart()).position());
    const QTextBlock last = cursor.document()->findBlock(cursor.selectionEnd());
    // The length of a block counts its separator. A last block at 20 with length 6 ends at 25,
    // which keeps the selection out of the following block.
    whole.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    whole.mergeCharFormat(text);
    cursor.endEditBlock();
}

bool OclAt(const TXonKernHTMLEdit& edit, const QTextCursor& cursor) {
    const QTextCursor span = CurrentSpan(cursor);
    // In an empty block there is no text to look at, so the format that typing would use decides.
    if (!span.hasSelection()) return edit.SpanClassOf(cursor.charFormat()) == kOclClass;
    bool marked = false;
    ForEachPart(cursor.document(), span.selectionStart(), span.selectionEnd(),
                [&](int, int, const QTextCharFormat& format) { marked = marked || edit.SpanClassOf(format) == kOclClass; });
    return marked;
}

// The parameter ticked is the state before the toggle, as OclAt reports it, not the state wanted.
// With no selection and no text at the caret nothing happens.
void ToggleOcl(const TXonKernHTMLEdit& edit, QTextCursor cursor, bool ticked) {
    QTextCursor span = CurrentSpan(cursor);
    if (!span.hasSelection()) return;
    span.beginEditBlock();
    if (!ticked) {
        span.mergeCharFormat(edit.SpanClassFormat(kOclClass));
    } else {
        // The parts are gathered first and changed afterwards, because a format change can split
        // or join the fragments the walk is standing on. The positions stay valid, as no text is
        // added or removed.
        std::vector<std::pair<std::pair<int, int>, QTextCharFormat>> parts;
        ForEachPart(span.document(), span.selectionStart(), span.selectionEnd(),
                    [&](int start, int end, const QTextCharFormat& format) {
                        if (edit.SpanClassOf(format) != kOclClass) return;
                        QTextCharFormat plain = format;
                        plain.clearBackground();
                        parts.push_back({{start, end}, plain});
                    });
        for (const auto& [range, format] : parts) {
            QTextCursor part(span.document());
            part.setPosition(range.first);
            part.setPosition(range.second, QTextCursor::KeepAnchor);
            // Sets the whole format instead of merging, since a merge cannot take a property away.
            // Each part keeps its own remaining formatting, such as bold.
            part.setCharFormat(format);
        }
    }
    span.endEditBlock();
}

}  // namespace kalmor::textbaustein
