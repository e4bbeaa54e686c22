#pragma once
// The editing rules of the text-block editor that need no window: the
// block styles of the style list and the OCL marks, on a text cursor of
// the editor's document.
// - Block styles, in the order of the style list: "" (none), "h1", "h2",
//   "h3" (a heading of that level, its text bold and larger) and "indent"
//   (the block set in on both sides). A block shows its style when it is
//   one of these.
// - OCL marks: a run of text marked as OCL is a span of the class "ocl"
//   (an expression evaluated when the text block is used). The current
//   span is the run of the same format around the character before the
//   caret (after it at the start of a block). Toggling with a selection
//   marks the selected text, or unmarks it when a span of it is marked;
//   without a selection it does the same to the current span.
#include <QTextCursor>

#include <string>
#include <vector>

namespace kalmor {

class TXonKernHTMLEdit;

namespace textbaustein {

inline constexpr const char* kOclClass = "ocl";

// The styles of the list: "", "h1", "h2", "h3", "indent".
const std::vector<std::string>& BlockStyles();
// The style of the cursor's block; empty for none or one outside the list.
std::string BlockStyle(const QTextCursor& cursor);
// Gives the cursor's block (the blocks of its selection) the style.
void SetBlockStyle(QTextCursor cursor, const std::string& style);

// Whether a span at the cursor (of its selection) is marked.
bool OclAt(const TXonKernHTMLEdit& edit, const QTextCursor& cursor);
// Marks (ticked false) or unmarks (ticked true) the selection, or the
// current span without one.
void ToggleOcl(const TXonKernHTMLEdit& edit, QTextCursor cursor, bool ticked);

}  // namespace textbaustein
}  // namespace kalmor
