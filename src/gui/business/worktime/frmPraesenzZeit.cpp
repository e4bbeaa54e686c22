/*
 * Lays out the detail form of a presence time as a two-column grid of captions and edits. One
 * local helper makes each row and binds its edit to the form's KernExpressionHandle, and the two
 * times share a single renderer.
 */
#include "gui/business/worktime/frmPraesenzZeit.h"

#include <QGridLayout>
#include <QLabel>

#include "foundation/TranslationManager.h"
#include "gui/controls/KernEdit.h"
#include "gui/platform/QtText.h"

namespace kalmor {

TfrmPraesenzZeit::TfrmPraesenzZeit() {
    setObjectName("frmPraesenzZeit");
    auto* grid = new QGridLayout(tabStandard);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    TKernRenderer* time = shared_.Find("dbmQOR", "rndPraesTime");
    int row = 0;
    // A width of 0 lets the edit fill column 1, as the text does; a null renderer leaves the edit
    // with its default display.
    const auto add = [&](const char* caption, const char* name, const char* expression, TKernRenderer* renderer,
                         int width) {
        grid->addWidget(new QLabel(ToQString(Translate(caption)), tabStandard), row, 0);
        auto* edit = new TKernEdit(tabStandard, name);
        edit->setObjectName(name);
        edit->KernProperties().SetExpression(expression);
        if (renderer) edit->KernProperties().SetRenderer(renderer);
        edit->Binding().SetKernHandle(&KernExpressionHandle);
        if (width > 0) {
            edit->setFixedWidth(width);
            grid->addWidget(edit, row, 1, Qt::AlignLeft);
        } else {
            grid->addWidget(edit, row, 1);
        }
        ++row;
        return edit;
    };
    edtDatum = add("Datum:", "edtDatum", "datum", nullptr, 100);
    edtVon = add("Von_t:", "edtVon", "von", time, 120);
    edtBis = add("Bis_t:", "edtBis", "bis", time, 120);
    edtText = add("Text:", "edtText", "text", nullptr, 0);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(row, 1);
}

// The edits let go of the renderers before these go.
TfrmPraesenzZeit::~TfrmPraesenzZeit() {
    // shared_ is destroyed right after this body, but the edits are children of tabStandard and
    // live on until the base class goes, so both ties have to be cut here.
    for (TKernEdit* edit : {edtDatum, edtVon, edtBis, edtText}) {
        edit->Binding().SetKernHandle(nullptr);
        edit->KernProperties().SetRenderer(nullptr);
    }
}

TFormClass PraesenzZeitFormClass() { return ProvidedFormClass<TfrmPraesenzZeit>(); }

}  // namespace kalmor
