/*
 * Lays out the detail page of one staff target and binds each field to an attribute of the shown
 * entry by its expression. The constructor does all the work through TFormRows, which gets the
 * entry's handle and the shared renderers; afterwards the bindings carry the data. Only the weekly
 * target has extra behaviour, a button that hands the entry to the weekday dialog.
 */
#include "gui/business/worktime/frmBearbeiterVorgabe.h"

#include <QGridLayout>
#include <QLabel>

#include "business/BusinessClasses.h"
#include "gui/business/projects/ProjektPages.h"
#include "gui/business/worktime/dlgWTage.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLabel.h"

namespace kalmor {

TfrmBearbeiterVorgabe::TfrmBearbeiterVorgabe() {
    setObjectName("frmBearbeiterVorgabe");
    setWindowTitle(FormText("Vorgabe"));
    resize(560, 520);
    pnlStandard = AddPagePanel(tabStandard, "pnlStandard");
    ownWidgets_.push_back(pnlStandard);
    TFormRows rows(pnlStandard, &KernExpressionHandle, renderers_);
    // The counter moves on only with the last control of a line: "Datum" uses row 1 in columns 0
    // and 1, "Bis" the same row in columns 2 and 3, and its row++ then leads to row 2.
    int row = 0;
    rows.Caption("Bearbeiter / Gruppe:", row, 0);
    QFont bold = font();
    bold.setBold(true);
    rows.Value("lblBearbeiter", "bearbeiter", "", false, row++, 1, 2)->setFont(bold);
    rows.Caption("Datum:", row, 0);
    rows.Edit("edtDatum", "datum", "", false, row, 1)->setFixedWidth(100);
    rows.Caption("Bis:", row, 2);
    rows.Edit("edtEndDatum", "enddatum", "", false, row++, 3)->setFixedWidth(100);
    rows.Caption("Wochensollzeit:", row, 0);
    edtWSoll = rows.Edit("edtWSoll", "wsoll", "MinuteRendererNoRound", true, row++, 1);
    edtWSoll->setFixedWidth(100);
    edtWSoll->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtWSoll->OnButtonClick = [this] { RunReported([this] { edtWtageButtonClick(); }); };
    rows.Caption("Sollzeit:", row, 0);
    rows.Edit("edtSoll", "soll", "MinuteRendererNoRound", true, row, 1)->setFixedWidth(100);
    rows.Check("chkIsMonth", "Monatlich", "ismonth", row++, 2, 2);
    const struct {
        const char* caption;
        const char* name;
        const char* expression;
        const char* renderer;
    } fields[] = {
        {"Überzeitvortrag:", "edtUeberzeitvortrag", "ueberzeitvortrag", "MinuteRendererNoRound"},
        {"Ferien (100%):", "edtFerien", "ferien", "MinuteRendererNoRound"},
        {"Ferien absolut:", "edtFerienAbsolut", "ferienabsolut", "MinuteRendererNoRound"},
        {"Ferienvortrag:", "edtFerienvortrag", "ferienvortrag", "MinuteRendererNoRound"},
        {"Lohn:", "edtLohn", "lohn", "TwoDigitCurrencyRenderer"},
        {"Gemeinkosten:", "edtGemeinkosten", "gemeinkosten", "TwoDigitCurrencyRenderer"},
    };
    for (const auto& field : fields) {
        rows.Caption(field.caption, row, 0);
        rows.Edit(field.name, field.expression, field.renderer, true, row++, 1)->setFixedWidth(100);
    }
    // The memo is taller than one line, so its caption is pinned to the top instead of being
    // centred beside it.
    rows.Grid()->setAlignment(rows.Caption("Bemerkungen:", row, 0), Qt::AlignLeft | Qt::AlignTop);
    rows.Memo("memBemerkung", "bemerkung", row++, 1, 90, 3);
    rows.Grid()->setColumnStretch(3, 1);
    // After the memo's row++ this is the first empty row; it takes the spare height and keeps the
    // fields together at the top.
    rows.Grid()->setRowStretch(row, 1);
}

TfrmBearbeiterVorgabe::~TfrmBearbeiterVorgabe() {
    // Deleted here, while renderers_ still exists, because the controls on the panel use those
    // renderers. Qt removes a deleted widget from its parent, so the base class does not delete it
    // again.
    for (QWidget* widget : ownWidgets_) delete widget;
}

void TfrmBearbeiterVorgabe::edtWtageButtonClick() {
    EditWeekdayTargets(this, dynamic_cast<TBearbeiterVorgabe*>(GetEintrag()));
}

TFormClass BearbeiterVorgabeFormClass() { return ProvidedFormClass<TfrmBearbeiterVorgabe>(); }

}  // namespace kalmor
