/*
 * Lets the text of a line edit or a plain text edit be changed in a larger modal window.
 * ZoomControl loads the limit, the read-only state and the text from the control, waits for the
 * dialog to end and writes the text back along the path that fits the control's kind. The window
 * enforces the limit itself, because a change of the memo's text runs through CutToMaxLength.
 */
#include "gui/forms/ZoomForm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "binding/KernDisplayQueue.h"
#include "foundation/TranslationManager.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernMemo.h"
#include "gui/platform/QtText.h"

namespace kalmor {
namespace {

// The length QLineEdit admits when nobody limits it.
constexpr int kLineEditNoLimit = 32767;

// The search begins at the parent, so the control itself is not tested, and the nearest enclosing
// grid wins. A null control gives nullptr.
TKernGridView* GridOf(QWidget* control) {
    for (QWidget* widget = control ? control->parentWidget() : nullptr; widget; widget = widget->parentWidget())
        if (auto* grid = dynamic_cast<TKernGridView*>(widget)) return grid;
    return nullptr;
}

}  // namespace

TfrmZoom::TfrmZoom()
    : TfrmBase(nullptr),
      memZoom_(new QPlainTextEdit),
      Button1_(new QPushButton(ToQString(Translate("&OK")))),
      Button2_(new QPushButton(ToQString(Translate("&Abbrechen")))) {
    setObjectName("frmZoom");
    setWindowTitle(ToQString(Translate("Zoom")));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    memZoom_->setObjectName("memZoom");
    memZoom_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memZoom_->installEventFilter(this);
    Button1_->setObjectName("Button1");
    Button1_->setDefault(true);
    Button2_->setObjectName("Button2");
    connect(Button1_, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2_, &QPushButton::clicked, this, &QDialog::reject);
    // QPlainTextEdit has no maximum length of its own, so the limit is applied after the change;
    // this covers typing, pasting and SetText alike.
    connect(memZoom_, &QPlainTextEdit::textChanged, this, [this] { CutToMaxLength(); });
    auto* right = new QVBoxLayout;
    right->addWidget(Button1_);
    right->addWidget(Button2_);
    right->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(memZoom_, 1);
    layout->addLayout(right);
    resize(414, 242);
}

// A negative length counts as 0, no limit. Text already in the memo is cut at once, so the limit
// and the text may be set in either order.
void TfrmZoom::SetMaxLength(int length) {
    maxLength_ = length > 0 ? length : 0;
    CutToMaxLength();
}

bool TfrmZoom::ReadOnly() const { return memZoom_->isReadOnly(); }
void TfrmZoom::SetReadOnly(bool readOnly) { memZoom_->setReadOnly(readOnly); }
std::string TfrmZoom::Text() const { return FromQString(memZoom_->toPlainText()); }
void TfrmZoom::SetText(const std::string& text) { memZoom_->setPlainText(ToQString(text)); }

void TfrmZoom::CutToMaxLength() {
    if (maxLength_ <= 0) return;
    const QString text = memZoom_->toPlainText();
    if (text.size() <= maxLength_) return;
    // With a limit of 5, "abcdefgh" becomes "abcde". setPlainText fires textChanged and so enters
    // this method again; the second pass ends at the size test. It also puts the cursor at the
    // start, hence the move to the end.
    memZoom_->setPlainText(text.left(maxLength_));
    memZoom_->moveCursor(QTextCursor::End);
}

bool TfrmZoom::eventFilter(QObject* watched, QEvent* event) {
    if (watched == memZoom_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & Qt::ControlModifier)) {
            Button1_->click();
            return true;
        }
    }
    return TfrmBase::eventFilter(watched, event);
}

void ZoomControl(QWidget* control) {
    auto* line = dynamic_cast<QLineEdit*>(control);
    auto* plain = dynamic_cast<QPlainTextEdit*>(control);
    if (!line && !plain) return;
    auto* kernEdit = dynamic_cast<TKernEdit*>(control);
    auto* kernMemo = dynamic_cast<TKernMemo*>(control);
    std::unique_ptr<TfrmZoom> zoom(TfrmBase::Create<TfrmZoom>());
    if (line) {
        zoom->SetMaxLength(line->maxLength() == kLineEditNoLimit ? 0 : line->maxLength());
        zoom->SetReadOnly(line->isReadOnly());
        zoom->SetText(FromQString(line->text()));
    } else {
        if (kernMemo) zoom->SetMaxLength(kernMemo->ShownMaxLength());
        zoom->SetReadOnly(plain->isReadOnly());
        zoom->SetText(FromQString(plain->toPlainText()));
    }
    const bool accepted = zoom->exec() == QDialog::Accepted;
    if (!accepted || zoom->ReadOnly()) return;
    const std::string text = zoom->Text();
    // The bound kinds are tested first: a bound control also has line or plain set, and the later
    // branches would write its text without applying the owner's pending values.
    if (kernEdit) {
        kernEdit->SetText(text);
        TKernQueueable::ApplyAllMatching(kernEdit->KernProperties().GetOwner());
    } else if (kernMemo) {
        kernMemo->setPlainText(ToQString(text));
        TKernQueueable::ApplyAllMatching(kernMemo->KernProperties().GetOwner());
    } else if (line) {
        line->setText(ToQString(text));
        // Outside a grid, or without a current cell that has a string controller, only the line
        // edit itself changes.
        if (TKernGridView* grid = GridOf(control)) {
            if (TKernFollower* cell = grid->Grid().GetCurrentCellFollower()) {
                if (auto* controller = dynamic_cast<TKernStringFollowerController*>(cell->GetController()))
                    controller->SetAsString(text, cell);
            }
        }
    } else {
        plain->setPlainText(ToQString(text));
    }
}

}  // namespace kalmor
