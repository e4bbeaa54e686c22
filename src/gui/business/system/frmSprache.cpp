/*
 * Lays out one page of captioned edits on tabStandard. Each edit names the member of the language
 * object it shows, and TFormRows binds it through KernExpressionHandle, so this code needs no load
 * or save step. The edits use the renderers kept in renderers_, which is why the destructor
 * removes the page itself.
 */
#include "gui/business/system/frmSprache.h"

#include <QGridLayout>
#include <QLabel>

#include "gui/business/expenses/MoneyFormControls.h"
#include "gui/business/projects/ProjektPages.h"
#include "gui/controls/KernEdit.h"

namespace kalmor {

TfrmSprache::TfrmSprache() {
    setObjectName("frmSprache");
    setWindowTitle(FormText("Sprache"));
    moneyforms::TitleByCaption(*this);
    resize(520, 400);
    pnlStandard = AddPagePanel(tabStandard, "pnlStandard");
    TFormRows rows(pnlStandard, &KernExpressionHandle, renderers_);
    int row = 0;
    rows.Caption("Bezeichnung:", row, 0);
    edtBezeichnung = rows.Edit("edtBezeichnung", "bezeichnung", "", false, row++, 1);
    rows.Caption("Sortierung:", row, 0);
    edtIdx = rows.Edit("edtIdx", "idx", "", true, row++, 1);
    rows.Caption("interne Bezeichnung:", row, 0);
    edtLanguageName = rows.Edit("edtLanguageName", "languagename", "", false, row++, 1);
    rows.Caption("interner Index:", row, 0);
    edtIntValue = rows.Edit("edtIntValue", "intvalue", "", true, row++, 1);
    // Only the two text edits get the change policy; the two number edits keep the one that
    // rows.Edit gave them.
    for (TKernEdit* edit : {edtBezeichnung, edtLanguageName})
        edit->KernProperties().ApplyPolicy = TKernApplyPolicy::bapChange;
    for (TKernEdit* edit : {edtIdx, edtIntValue}) edit->setMaximumWidth(80);
    const QString note = FormText("Ändern Sie bei schon bestehenden Sprachen die beiden Felder") + "\n" +
                         FormText("'interne Bezeichnung' und 'interner Index' nicht.") + "\n" +
                         FormText("Achten Sie bei neuen Sprachen darauf, dass diese beiden Felder") + "\n" +
                         FormText("eindeutig sind.");
    lblHinweis = new QLabel(note, pnlStandard);
    lblHinweis->setObjectName("lblHinweis");
    rows.Grid()->setRowMinimumHeight(row++, 8);
    rows.Grid()->addWidget(lblHinweis, row++, 0, 1, 2);
    // row now points past the note, so this empty row takes the spare height and the fields stay
    // together at the top.
    rows.Grid()->setRowStretch(row, 1);
    rows.Grid()->setColumnStretch(1, 1);
}

// renderers_ is destroyed right after this body, but Qt would delete the page only later, in the
// base class. Deleting it here means the edits go while their renderers still exist.
TfrmSprache::~TfrmSprache() { delete pnlStandard; }

TFormClass SpracheFormClass() { return ProvidedFormClass<TfrmSprache>(); }

}  // namespace kalmor
