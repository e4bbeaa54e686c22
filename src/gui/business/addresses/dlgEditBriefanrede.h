#pragma once
// The salutation editor ("Briefanrede ändern"): the template text, which may
// embed expressions between "%" signs (Enter adds no line break), and below
// it its expansion on the preview entry, renewed on every change. Main
// thread only.
#include <string>

#include "gui/forms/BaseForms.h"

class QPlainTextEdit;

namespace kalmor {

class TKernObject;

class TdlgEditBriefanrede : public TdlgBase {
public:
    explicit TdlgEditBriefanrede(QWidget* owner = nullptr);

    QPlainTextEdit* edtBriefanrede;
    QPlainTextEdit* edtCalcBriefanrede;

    // The entry the preview expands on; nullptr: no preview.
    void SetPreviewEntry(TKernObject* entry);
    TKernObject* PreviewEntry() const { return preview_; }
    void edtBriefanredeChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TKernObject* preview_ = nullptr;
};

// The preview entry when the caller names none: the address entry of the
// owner form (its innermost embedded form), else none.
TKernObject* PreviewEntryOf(QWidget* owner);

// Edits the template in the dialog over the owner: the edited text on OK,
// the template unchanged on Cancel.
std::string EditBriefanrede(QWidget* owner, const std::string& caption, TKernObject* previewEntry,
                            const std::string& text);

}  // namespace kalmor
