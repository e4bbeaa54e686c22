/*
 * Builds the form and the list for constraints: a class, an OCL expression and the message shown
 * when it does not hold. The rows are bound by member name to the form's expression handle, so
 * plain edits need no code here. The class button and the expression button open dialogs that
 * write into the root object. The class comes first, since the expression is edited in its
 * context.
 */
#include "gui/business/system/frmConstraint.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <tuple>

#include "app/dbmMultilizerU.h"
#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "gui/business/expenses/MoneyFormControls.h"
#include "gui/business/projects/ProjektPages.h"
#include "gui/business/system/ModelForms.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernMemo.h"
#include "kern/xonAttributes.h"

namespace kalmor {

TfrmConstraint::TfrmConstraint() {
    setObjectName("frmConstraint");
    setWindowTitle(FormText("Constraint"));
    moneyforms::TitleByCaption(*this);
    resize(600, 480);
    pnlStandard_ = AddPagePanel(tabStandard, "pnlStandard");
    // The explanations wrap above the rows at the page's width.
    auto* outer = static_cast<QVBoxLayout*>(tabStandard->layout());
    // Counts up from 0, so the labels go in front of the panel already in the layout and keep the
    // order of the texts.
    int at = 0;
    for (const char* text : {"Ein Constraint dient dazu, bestimmte Bedingungen für Objekte bestimmter Klassen zu "
                             "überprüfen.",
                             "Geben Sie in diesem Dialog eine Klasse und eine dazugehörige OCL Expression, die einen "
                             "booleschen Wert ergibt, an."}) {
        auto* explanation = new QLabel(FormText(text), tabStandard);
        explanation->setObjectName("lblErklaerung");
        // Without wrapping, the long sentences would force the page to the width of a single line.
        explanation->setWordWrap(true);
        explanation->setContentsMargins(6, 6, 6, 0);
        outer->insertWidget(at++, explanation);
    }
    TFormRows page(pnlStandard_, &KernExpressionHandle, renderers_);
    int row = 0;
    page.Caption("Klasse:", row, 0);
    edtKlasse = page.Edit("edtKlasse", "klasse", "", false, row++, 1);
    edtKlasse->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtKlasse->OnButtonClick = [this] { edtKlasseButtonClick(); };
    page.Caption("OCL Expression:", row, 0);
    edtExpression = page.Edit("edtExpression", "expression", "", false, row++, 1);
    edtExpression->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtExpression->OnButtonClick = [this] { edtExpressionButtonClick(); };
    // The caption is too long for the first column, so caption and edit each take a row of their
    // own across both columns.
    page.Caption("Fehlermeldung, falls die Bedingung nicht erfüllt ist:", row++, 0, 2);
    edtFehlermeldung = page.Edit("edtFehlermeldung", "fehlermeldung", "", false, row++, 0, 2);
    chkAktiv = page.Check("chkAktiv", "Aktiv", "aktiv", row++, 1);
    page.Caption("Bemerkung:", row, 0);
    memBemerkung = page.Memo("memBemerkung", "bemerkung", row++, 1, 80);
    page.Grid()->setColumnStretch(1, 1);
    page.Grid()->setRowStretch(row, 1);
}

// The panel goes first, while renderers_ still exists; the base widget would delete it only after
// the members are destroyed.
TfrmConstraint::~TfrmConstraint() { delete pnlStandard_; }

// Works on the root object at the time of the click, not on one remembered when the form was
// built.
void TfrmConstraint::edtKlasseButtonClick() {
    modelforms::ChooseClassesInto(window(), GetRootObject(), "klasse", false);
}

void TfrmConstraint::edtExpressionButtonClick() {
    auto* constraint = dynamic_cast<TQorConstraint*>(GetRootObject());
    TKernClassRTInfo* context = constraint ? modelforms::FirstClassOf(constraint->KlasseMember()) : nullptr;
    // Context is null whenever constraint is, so the first test also guards the call on
    // constraint. The right is checked before the editor opens, so a user without it does not type
    // an expression in vain.
    if (!context || !constraint->CheckRight(BusinessSession(), kRightWrite, "EXPRESSION")) return;
    modelforms::EditExpressionInto(window(), constraint, "expression", context);
}

TfrmConstraintList::TfrmConstraintList() { setObjectName("frmConstraintList"); }

std::vector<TDesignColumn> TfrmConstraintList::DesignColumns() {
    // May be null while the data module does not exist; the column then simply has no renderer of
    // its own.
    TKernRenderer* translate = dbmMultilizer() ? &dbmMultilizer()->rndTranslate() : nullptr;
    std::vector<TDesignColumn> columns = modelforms::ListColumns(
        {{"Meldung", "fehlermeldung", 200}, {"Klasse", "klasse", 100}, {"Expression", "expression", 150},
         {"Aktiv?", "aktiv", 50}});
    // Meant for the "aktiv" column, which is reached as the last one. A column added after it
    // would take the renderer instead.
    columns.back().Renderer = translate;
    return columns;
}

TFormClass ConstraintFormClass() { return ProvidedFormClass<TfrmConstraint>(); }
TFormClass ConstraintListFormClass() { return ProvidedFormClass<TfrmConstraintList>(); }

}  // namespace kalmor
