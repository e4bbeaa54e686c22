/*
 * Builds the forms for a single absence, a single absence type and the list of types. The two
 * entry forms lay out their bound controls in the constructor through TFormRows, which ties each
 * one to the form's expression handle by a member expression. Each panel is recorded in
 * ownWidgets_ and deleted by the form's own destructor. The type form additionally couples a
 * language combo to the renderer of the designation, and the functions at the end hand out the
 * form classes.
 */
#include "gui/business/worktime/frmAbwesenheit.h"

#include <QComboBox>
#include <QGridLayout>

#include "app/dbmMultilizerU.h"
#include "app/dbmQorU.h"
#include "binding/FontSpec.h"
#include "gui/business/core/frmUserEintragList.h"
#include "gui/business/projects/ProjektPages.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/LanguageCombo.h"
#include "gui/platform/QtText.h"

namespace kalmor {

namespace {

// Null while the data module does not exist, so callers must be ready for a form without a system
// handle.
TKernElementHandle* SystemHandle() { return dbmQOR() ? &dbmQOR()->hdlQorSystem : nullptr; }

TKernLabel* Bold(TKernLabel* label) {
    TFontSpec bold;
    bold.Styles.Bold = true;
    label->SetBaseFont(bold);
    return label;
}

}  // namespace

// ------------------------------------------------------------ the absence

TfrmAbwesenheit::TfrmAbwesenheit() {
    setObjectName("frmAbwesenheit");
    setWindowTitle(FormText("Abwesenheit"));
    resize(520, 420);
    pnlStandard = AddPagePanel(tabStandard, "pnlStandard");
    // Recorded for the destructor, which deletes the panel together with the controls on it.
    ownWidgets_.push_back(pnlStandard);
    TFormRows rows(pnlStandard, &KernExpressionHandle, renderers_);
    // The counter advances only with the last control of a line: both date edits sit in row 1, in
    // columns 1 and 3. A new control belongs before the row++ of its line.
    int row = 0;
    rows.Caption("Bearbeiter / Gruppe:", row, 0);
    lblBearbeiter = Bold(rows.Value("lblBearbeiter", "bearbeiter", "", false, row++, 1, 3));
    rows.Caption("Datum:", row, 0);
    rows.Edit("edtDatum", "datum", "", false, row, 1)->setFixedWidth(100);
    rows.Caption("Bis:", row, 2);
    rows.Edit("edtBisDatum", "bisdatum", "", false, row++, 3)->setFixedWidth(100);
    rows.Caption("Typ:", row, 0);
    // The combo edits typlink and offers only active types, listed by code and description.
    cmbTyp = rows.LinkCombo("cmbTyp", "typlink", "code", SystemHandle(), "abwesenheitstyp->select(aktiv)",
                            {{"code", 50}, {"beschrieb", 150}}, row, 1);
    rows.Caption("Art:", row, 2);
    lblTyp = Bold(rows.Value("lblTyp", "typ", "", false, row++, 3));
    rows.Caption("Beschreibung:", row, 0);
    rows.Edit("edtBeschreibung", "beschreibung", "", false, row++, 1, 3);
    rows.Caption("Stunden abwesend:", row, 0);
    edtMinutenAbwesend = rows.Edit("edtMinutenAbwesend", "minutenAbwesend", "MinuteRenderer", true, row++, 1);
    edtMinutenAbwesend->setFixedWidth(100);
    rows.Check("chkAktiv", "Aktiv", "aktiv", row++, 1);
    rows.Caption("Bemerkungen:", row, 0);
    rows.Memo("memBemerkung", "bemerkung", row++, 1, 80, 3);
    rows.Grid()->setColumnStretch(3, 1);
    // After the memo in row 6 the counter stands at 7, an empty row that takes the spare height
    // and keeps the fields at the top.
    rows.Grid()->setRowStretch(row, 1);
}

TfrmAbwesenheit::~TfrmAbwesenheit() {
    // Deleting here, in the destructor body, removes the bound controls while the handle and
    // renderers they use still exist.
    for (QWidget* widget : ownWidgets_) delete widget;
}

// ------------------------------------------------------------ the type

TfrmAbwesenheitsTyp::TfrmAbwesenheitsTyp() {
    setObjectName("frmAbwesenheitsTyp");
    setWindowTitle(FormText("Abwesenheitstyp"));
    resize(520, 380);
    hdlArten.SetName("hdlArten");
    hdlArten.SetValueSetName("AbwesenheitsArt");
    // hdlArten supplies the entries of cmbArt; it is linked only if there is a system handle.
    if (SystemHandle()) hdlArten.SetKernHandle(SystemHandle());
    pnlStandard = AddPagePanel(tabStandard, "pnlStandard");
    ownWidgets_.push_back(pnlStandard);
    TFormRows rows(pnlStandard, &KernExpressionHandle, renderers_);
    int row = 0;
    rows.Caption("Bezeichnung:", row, 0);
    // This edit uses the form's own renderer, so the language chosen beside it decides which text
    // is shown.
    edtBezeichnung = rows.Edit("edtBezeichnung", "beschrieb", &rndBezeichnung, false, row, 1);
    cmbSprache = new QComboBox(pnlStandard);
    cmbSprache->setObjectName("cmbSprache");
    rows.Grid()->addWidget(cmbSprache, row++, 2);
    rows.Caption("Code:", row, 0);
    rows.Edit("edtCode", "code", "", false, row++, 1)->setFixedWidth(100);
    rows.Caption("Art:", row, 0);
    cmbArt = rows.LinkCombo("cmbArt", "art", "", &hdlArten, "", {{"", 150}}, row++, 1);
    rows.Caption("Priorität:", row, 0);
    rows.Edit("edtPriority", "priority", &rndBezeichnung, true, row++, 1)->setFixedWidth(100);
    rows.Check("chkAktiv", "Aktiv", "aktiv", row++, 1);
    rows.Caption("Bemerkungen:", row, 0);
    rows.Memo("memBemerkung", "bemerkung", row++, 1, 80, 2);
    rows.Grid()->setColumnStretch(1, 1);
    rows.Grid()->setRowStretch(row, 1);
    connect(cmbSprache, &QComboBox::currentIndexChanged, this, [this] { RunReported([this] { cmbSpracheChange(); }); });
}

TfrmAbwesenheitsTyp::~TfrmAbwesenheitsTyp() {
    // The widgets go first because cmbArt still uses hdlArten; only then is the handle detached.
    for (QWidget* widget : ownWidgets_) delete widget;
    hdlArten.SetKernHandle(nullptr);
}

void TfrmAbwesenheitsTyp::FormCreate() {
    TfrmUserEintrag::FormCreate();
    FillLanguageCombo(*cmbSprache);
    // Called explicitly so that the renderer has a language even if filling the combo raised no
    // change signal.
    cmbSpracheChange();
}

void TfrmAbwesenheitsTyp::cmbSpracheChange() {
    // An empty combo, as it can be while being filled, leaves the renderer's language as it was.
    if (!cmbSprache->currentText().isEmpty()) rndBezeichnung.SetLanguage(FromQString(cmbSprache->currentText()));
}

// ------------------------------------------------------------ the type list

TfrmAbwesenheitsTypList::TfrmAbwesenheitsTypList() { setObjectName("frmAbwesenheitsTypList"); }

std::vector<TDesignColumn> TfrmAbwesenheitsTypList::DesignColumns() {
    TDesignColumn aktiv = ListColumn("aktiv", "Aktiv", 40);
    // The translating renderer is used only when its module exists; otherwise the column keeps its
    // default display. The column stores a pointer, so the module must outlive it.
    if (dbmMultilizer()) aktiv.Renderer = &dbmMultilizer()->rndTranslate();
    return {ListColumn("code", "Code", 80), ListColumn("beschrieb", "Bezeichnung", 200), ListColumn("art", "Art", 64),
            ListColumn("priority", "Priorität", 60, nullptr, true), aktiv};
}

// These functions give other code access to the forms without it having to name the concrete
// classes.
TFormClass AbwesenheitFormClass() { return ProvidedFormClass<TfrmAbwesenheit>(); }
TFormClass AbwesenheitsTypFormClass() { return ProvidedFormClass<TfrmAbwesenheitsTyp>(); }
TFormClass AbwesenheitsTypListFormClass() { return ProvidedFormClass<TfrmAbwesenheitsTypList>(); }

}  // namespace kalmor
