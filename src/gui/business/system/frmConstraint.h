#pragma once
// The forms of constraints (TQorConstraint): OCL conditions that the
// objects of a class must fulfil.
// - TfrmConstraint: two lines of explanation, "Klasse:" (ellipsis: the class
//   selection, one class), "OCL Expression:" (ellipsis: the expression
//   editor on that class, only when a class is given and with the write
//   right on "EXPRESSION"), the message shown when the condition fails,
//   "Aktiv" and "Bemerkung:".
// - TfrmConstraintList: icon, message, class, expression, active
//   (translated).
// Main thread only.
#include "gui/business/core/frmUserEintrag.h"
#include "gui/business/projects/FormRows.h"

namespace kalmor {

class TKernCheckBox;
class TKernEdit;
class TKernMemo;

class TfrmConstraint : public TfrmUserEintrag {
    KERN_CLASS(TfrmConstraint, TProvidedForm)
public:
    TfrmConstraint();
    ~TfrmConstraint() override;

    TKernEdit* edtKlasse;
    TKernEdit* edtExpression;
    TKernEdit* edtFehlermeldung;
    TKernCheckBox* chkAktiv;
    TKernMemo* memBemerkung;

    void edtKlasseButtonClick();
    void edtExpressionButtonClick();

private:
    TSharedControlRenderers renderers_;
    QWidget* pnlStandard_ = nullptr;
};

class TfrmConstraintList : public TProvidedFrm<TfrmQorKernGridList> {
    KERN_CLASS(TfrmConstraintList, TProvidedForm)
public:
    TfrmConstraintList();

protected:
    std::vector<TDesignColumn> DesignColumns() override;
};

TFormClass ConstraintFormClass();
TFormClass ConstraintListFormClass();

}  // namespace kalmor
