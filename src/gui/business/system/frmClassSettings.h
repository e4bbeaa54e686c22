#pragma once
// The forms of class settings (TClassSettings): how a class is named,
// shown and filed.
// - TfrmClassSettings: the class (ellipsis: the class selection, one class;
//   the button enabled while the class may be changed), the expression
//   of its display name and of its objects' standard text (ellipses: the
//   expression editor on that class, only when a class is given), its
//   document folder, icon index, the page adjustments and the remark.
// - TfrmClassSettingsList: icon, class, display name, standard text and
//   document folder.
// Main thread only.
#include "binding/xonKernCtrl.h"
#include "gui/business/core/frmUserEintrag.h"
#include "gui/business/projects/FormRows.h"

namespace kalmor {

class TKernEdit;
class TKernMemo;

class TfrmClassSettings : public TfrmUserEintrag {
    KERN_CLASS(TfrmClassSettings, TProvidedForm)
public:
    TfrmClassSettings();
    ~TfrmClassSettings() override;

    TKernEdit* edtClassname;
    TKernEdit* edtClassnameExpression;
    TKernEdit* edtStringrepExpression;
    TKernEdit* edtDokpfad;
    TKernEdit* edtIconindex;
    TKernMemo* memCustomPages;
    TKernMemo* memBemerkung;
    // Enables the class's ellipsis while the class may be changed.
    TxonKernPlaceableQueue queClassnameButton;

    void edtClassnameButtonClick();
    void edtClassnameExpressionButtonClick();
    void edtStringrepExpressionButtonClick();

private:
    void EditOnClass(const char* member);

    TSharedControlRenderers renderers_;
    QWidget* pnlStandard_ = nullptr;
};

class TfrmClassSettingsList : public TProvidedFrm<TfrmQorKernGridList> {
    KERN_CLASS(TfrmClassSettingsList, TProvidedForm)
public:
    TfrmClassSettingsList();

protected:
    std::vector<TDesignColumn> DesignColumns() override;
};

TFormClass ClassSettingsFormClass();
TFormClass ClassSettingsListFormClass();

}  // namespace kalmor
