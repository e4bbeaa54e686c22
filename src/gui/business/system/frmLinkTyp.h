#pragma once
// The forms of link types and comment links.
// - TfrmLinkTyp ("Linktyp"): a link type (TLinkTyp) with its two roles side
//   by side, "Von_t" (role B, hdlRolleB on "rolleB") and "Nach" (role A,
//   hdlRolleA on "rolleA"): designation, class (ellipsis: the class
//   selection, several classes for a generic role, with the write right on
//   the role's "targetClassName"), container class, the expression of a
//   wrapper role (ellipsis: the expression editor on the partner role's
//   first class, with the write right on "eintraegeExp"; shown only for a
//   wrapper link type), order, icon, link member and the check boxes
//   "Container anzeigen", "Container immer anzeigen", "'neu' Menü", and,
//   only for a custom link type, "Löschweitergabe" and "Single Link".
//   "Löschweitergabe" of role A is enabled only while role B is single and
//   the other way round (the queue queLinktyp follows both). Below: "Aktiv",
//   "Links erlauben" and "Bemerkung:".
// - TfrmLinkTypList: the list of link types (icon, designation, the classes
//   of both roles, active).
// - TfrmKommentarLink ("Kommentar Link"): designation and remark.
// Main thread only.
#include "binding/KernHandles.h"
#include "binding/xonKernCtrl.h"
#include "gui/business/core/frmUserEintrag.h"
#include "gui/business/projects/FormRows.h"

class QLabel;

namespace kalmor {

class TKernCheckBox;
class TKernEdit;
class TKernMemo;
class TLinkRolle;

// The editors of one role.
struct TLinkRolleEditors {
    TKernEdit* edtBezeichnung = nullptr;
    TKernEdit* edtClassname = nullptr;
    TKernEdit* edtContainerClass = nullptr;
    QLabel* lblExpression = nullptr;
    TKernEdit* edtExpression = nullptr;
    TKernEdit* edtOrderIdx = nullptr;
    TKernEdit* edtIcon = nullptr;
    TKernEdit* edtLinkMember = nullptr;
    TKernCheckBox* chkShowContainer = nullptr;
    TKernCheckBox* chkAlwaysCreateContainer = nullptr;
    TKernCheckBox* chkCanCreateTarget = nullptr;
    TKernCheckBox* chkDeleteTarget = nullptr;
    TKernCheckBox* chkIsSingle = nullptr;
};

class TfrmLinkTyp : public TfrmUserEintrag {
    KERN_CLASS(TfrmLinkTyp, TProvidedForm)
public:
    TfrmLinkTyp();
    ~TfrmLinkTyp() override;

    TKernExpressionHandle hdlRolleA;
    TKernExpressionHandle hdlRolleB;
    TLinkRolleEditors RolleA;
    TLinkRolleEditors RolleB;
    TKernCheckBox* chkAktiv;
    TKernCheckBox* chkCreateLink;
    TKernMemo* memBemerkung;
    TxonKernPlaceableQueue queLinktyp;

    void SetRootObject(TKernObject* object) override;
    // The ellipses of the role whose editors are given.
    void edtClassnameButtonClick(TLinkRolleEditors& role);
    void edtExpRolleBButtonClick(TLinkRolleEditors& role);

private:
    void BuildRole(TFormRows& rows, TLinkRolleEditors& role, const char* suffix);
    TLinkRolle* RoleOf(const TLinkRolleEditors& role);
    void queLinktypMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);

    TSharedControlRenderers renderers_;
    QWidget* pnlStandard_ = nullptr;
};

class TfrmLinkTypList : public TProvidedFrm<TfrmQorKernGridList> {
    KERN_CLASS(TfrmLinkTypList, TProvidedForm)
public:
    TfrmLinkTypList();

protected:
    std::vector<TDesignColumn> DesignColumns() override;
};

class TfrmKommentarLink : public TfrmUserEintrag {
    KERN_CLASS(TfrmKommentarLink, TProvidedForm)
public:
    TfrmKommentarLink();
    ~TfrmKommentarLink() override;

    TKernEdit* edtBezeichnung;
    TKernMemo* memBemerkung;

private:
    TSharedControlRenderers renderers_;
    QWidget* pnlStandard_ = nullptr;
};

TFormClass LinkTypFormClass();
TFormClass LinkTypListFormClass();
TFormClass KommentarLinkFormClass();

}  // namespace kalmor
