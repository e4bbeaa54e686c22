#pragma once
// The forms of additional fields and additional classes.
// - TfrmZusatzfeldKlasse: an additional-field definition (TZusatzfeldKlasse):
//   name, the multi-language designation in the language chosen beside it
//   (cmbSprache, the current language first), the classes (ellipsis: the
//   class selection, several classes), field and choice type (their value
//   sets in code order, ten rows shown), the expression and the condition
//   (ellipses: the expression editor on the first of the classes, only when
//   there is one and with the write right on "expression" respectively
//   "visibleexpression"), order, "versteckt" and the remark.
// - TfrmZusatzfeldklasseList: the list of definitions; one without a
//   designation is listed with its field name.
// - TfrmZusatzKlasse: every additional class (TZusatzKlasseBase); its fields
//   are the entry's additional-field rows, built on the first tab
//   (pnlFelder in boxScroll) as soon as the form is made.
// Main thread only.
#include "binding/KernListHandles.h"
#include "binding/KernMLRenderers.h"
#include "gui/business/core/frmUserEintrag.h"
#include "gui/business/projects/FormRows.h"

class QComboBox;
class QScrollArea;

namespace kalmor {

class TKernCheckBox;
class TKernCombo;
class TKernEdit;
class TKernMemo;

class TfrmZusatzfeldKlasse : public TfrmUserEintrag {
    KERN_CLASS(TfrmZusatzfeldKlasse, TProvidedForm)
public:
    TfrmZusatzfeldKlasse();
    ~TfrmZusatzfeldKlasse() override;

    TKernAsMLStringRenderer rndBezeichnung;
    TKernValueSetHandle hdlFieldTypes;
    TKernValueSetHandle hdlAuswahlTypen;
    TKernEdit* edtFieldname;
    TKernEdit* edtBezeichnung;
    QComboBox* cmbSprache;
    TKernEdit* edtKlassen;
    TKernCombo* cmbFieldType;
    TKernCombo* cmbAuswahltyp;
    TKernEdit* edtExpression;
    TKernEdit* edtOrderIdx;
    TKernCheckBox* chkHidden;
    TKernEdit* edtVisibleExpression;
    TKernMemo* memBemerkung;

    void cmbSpracheChange(int index);
    void edtKlassenButtonClick();
    void edtExpressionButtonClick();
    void edtVisibleExpressionButtonClick();

protected:
    void FormCreate() override;

private:
    void EditOnFirstClass(const char* right, const char* member);

    TSharedControlRenderers renderers_;
    QWidget* pnlStandard_ = nullptr;
};

class TfrmZusatzfeldklasseList : public TProvidedFrm<TfrmQorKernGridList> {
    KERN_CLASS(TfrmZusatzfeldklasseList, TProvidedForm)
public:
    TfrmZusatzfeldklasseList();

protected:
    std::vector<TDesignColumn> DesignColumns() override;
};

class TfrmZusatzKlasse : public TfrmUserEintrag {
    KERN_CLASS(TfrmZusatzKlasse, TProvidedForm)
public:
    TfrmZusatzKlasse();

    QScrollArea* boxScroll;
    QWidget* pnlFelder;

    QWidget* GetZusatzfelderPanel() override;

protected:
    void FormCreate() override;
};

TFormClass ZusatzfeldKlasseFormClass();
TFormClass ZusatzfeldklasseListFormClass();
TFormClass ZusatzKlasseFormClass();

}  // namespace kalmor
