/*
 * Edits a salutation template with a live preview of its expansion. Each change of the upper text
 * expands it on the preview entry and writes the result into the read-only lower text.
 * EditBriefanrede fills the dialog, picks the preview entry, runs it and returns either the edited
 * or the given text. If the caller names no entry, one is sought from the form around the owner.
 */
#include "gui/business/addresses/dlgEditBriefanrede.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "business/BusinessClasses.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "foundation/TranslationManager.h"
#include "gui/platform/QtText.h"

namespace kalmor {

TdlgEditBriefanrede::TdlgEditBriefanrede(QWidget* owner) : TdlgBase(owner) {
    setObjectName("dlgEditBriefanrede");
    setWindowTitle(ToQString(Translate("Briefanrede ändern")));
    auto* layout = new QVBoxLayout(&Client());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* hint = new QLabel(
        ToQString(Translate("Vorlage, kann eingebettete OCL Expressions enthalten (mit % abgetrennt).")), &Client());
    hint->setWordWrap(true);
    edtBriefanrede = new QPlainTextEdit(&Client());
    edtBriefanrede->setObjectName("edtBriefanrede");
    // The filter sees Enter before the text field does and so can keep a line break out.
    edtBriefanrede->installEventFilter(this);
    connect(edtBriefanrede, &QPlainTextEdit::textChanged, this, [this] { edtBriefanredeChange(); });
    edtCalcBriefanrede = new QPlainTextEdit(&Client());
    edtCalcBriefanrede->setObjectName("edtCalcBriefanrede");
    edtCalcBriefanrede->setReadOnly(true);
    // The texts wrap at the width: no horizontal scroll bar.
    for (QPlainTextEdit* memo : {edtBriefanrede, edtCalcBriefanrede})
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(hint);
    layout->addWidget(edtBriefanrede, 1);
    layout->addWidget(new QLabel(ToQString(Translate("Ansicht")), &Client()));
    layout->addWidget(edtCalcBriefanrede, 1);
    resize(420, 280);
}

void TdlgEditBriefanrede::SetPreviewEntry(TKernObject* entry) {
    preview_ = entry;
    // Fills the preview at once; otherwise it would wait for the next change of the text.
    edtBriefanredeChange();
}

void TdlgEditBriefanrede::edtBriefanredeChange() {
    // Without an entry there is nothing to expand on, and the lower text stays as it is.
    if (!preview_) return;
    edtCalcBriefanrede->setPlainText(
        ToQString(ExpandExpressionText(FromQString(edtBriefanrede->toPlainText()), preview_, nullptr)));
}

bool TdlgEditBriefanrede::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtBriefanrede && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter acts as OK through the button's own click, so both take the same path. The key
            // pad's Enter counts too.
            OkButton().click();
            return true;
        }
    }
    return TdlgBase::eventFilter(watched, event);
}

TKernObject* PreviewEntryOf(QWidget* owner) {
    // The search starts at the owner itself and stops at the first object form above it. If that
    // form's root is no address entry, the result is nullptr and forms further out are not tried.
    for (QWidget* w = owner; w; w = w->parentWidget())
        if (auto* form = dynamic_cast<TfrmObjectBase*>(w)) {
            TfrmObjectBase* inner = TfrmObjectBase::GetInnermostSubForm(form);
            return dynamic_cast<TAdresseintrag*>((inner ? inner : form)->GetRootObject());
        }
    return nullptr;
}

std::string EditBriefanrede(QWidget* owner, const std::string& caption, TKernObject* previewEntry,
                            const std::string& text) {
    auto dialog = std::make_unique<TdlgEditBriefanrede>(owner);
    dialog->setWindowTitle(ToQString(caption));
    // The text goes in before the entry: this change finds no entry and returns early, and
    // SetPreviewEntry then makes the first expansion.
    dialog->edtBriefanrede->setPlainText(ToQString(text));
    dialog->SetPreviewEntry(previewEntry ? previewEntry : PreviewEntryOf(owner));
    // Centres the dialog on the owner's window. At 420 x 280 its own centre is (209, 139), so a
    // window centre of (800, 500) places it at (591, 361).
    if (owner) dialog->move(owner->window()->geometry().center() - dialog->rect().center());
    if (dialog->exec() != QDialog::Accepted) return text;
    return FromQString(dialog->edtBriefanrede->toPlainText());
}

}  // namespace kalmor
