/*
 * Builds the forms for link types and comment links and the columns of the link type list. In the
 * link type form one builder fills both role groups, and each group is bound to its own handle,
 * which follows the form's handle to rolleA or rolleB. SetRootObject shows the fields that fit the
 * kind of link type, while the queue queLinktyp enables each "Löschweitergabe" box by the partner
 * role. The ellipsis handlers find the role through the editors struct they are given, check the
 * write right and then open a dialog.
 */
#include "gui/business/system/frmLinkTyp.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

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
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"
#include "kern/xonAttributes.h"

namespace kalmor {

namespace {

// Accepts null for both, so callers can pass the result of a failed lookup or cast directly; the
// answer is then false.
bool MayWriteRoleMember(TLinkRolle* role, TKernMember* member) {
    return role && member && role->CheckMemberRight(BusinessSession(), kRightWrite, member);
}

}  // namespace

// ---------------------------------------------------------------- link type

TfrmLinkTyp::TfrmLinkTyp() : queLinktyp(this) {
    setObjectName("frmLinkTyp");
    setWindowTitle(FormText("Linktyp"));
    moneyforms::TitleByCaption(*this);
    resize(640, 560);
    hdlRolleA.SetName("hdlRolleA");
    // Both role handles hang on the form's handle, so a new root object reaches the role editors
    // without further code.
    hdlRolleA.SetKernHandle(&KernExpressionHandle);
    hdlRolleA.SetExpression("rolleA");
    hdlRolleB.SetName("hdlRolleB");
    hdlRolleB.SetKernHandle(&KernExpressionHandle);
    hdlRolleB.SetExpression("rolleB");

    pnlStandard_ = AddPagePanel(tabStandard, "pnlStandard");
    // These rows are bound to the link type itself, the rows inside the loop to a role. That is
    // why "bezeichnung" in BuildRole means the designation of the role.
    TFormRows page(pnlStandard_, &KernExpressionHandle, renderers_);
    // Ties each group to its handle, its editors, its name suffix and its column. These must stay
    // matched: a swapped handle would show one role's data in the other role's editors.
    for (auto [group, handle, role, suffix, column] :
         {std::tuple{"Von_t", &hdlRolleB, &RolleB, "B", 0}, std::tuple{"Nach", &hdlRolleA, &RolleA, "A", 1}}) {
        QGroupBox* box = page.Group(group, 0, column);
        box->setObjectName(std::string("grpRolle").append(suffix).c_str());
        TFormRows rows(box, handle, renderers_);
        BuildRole(rows, *role, suffix);
    }
    auto* flags = new QHBoxLayout;
    chkAktiv = page.Check("chkAktiv", "Aktiv", "aktiv", 1, 0);
    chkCreateLink = page.Check("chkCreateLink", "Links erlauben", "createLink", 1, 1);
    // Check has put both boxes into grid cells. They are taken out again and placed in one row
    // layout across both columns, so they stand next to each other instead of each at the start of
    // its half.
    page.Grid()->removeWidget(chkAktiv);
    page.Grid()->removeWidget(chkCreateLink);
    flags->addWidget(chkAktiv);
    flags->addWidget(chkCreateLink);
    flags->addStretch(1);
    page.Grid()->addLayout(flags, 1, 0, 1, 2);
    page.Caption("Bemerkung:", 2, 0, 2);
    memBemerkung = page.Memo("memBemerkung", "bemerkung", 3, 0, 70, 2);
    page.Grid()->setRowStretch(4, 1);
    page.Grid()->setColumnStretch(0, 1);
    page.Grid()->setColumnStretch(1, 1);

    queLinktyp.Name = "queLinktyp";
    queLinktyp.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool resubscribe) {
        queLinktypMakeKernCurrent(subscriber, resubscribe);
    };
    // Started last, because the handler uses chkDeleteTarget of both roles, which is null until
    // BuildRole has run.
    queLinktyp.SetActive(true);
}

// The queue stops before the check boxes it sets are deleted. The panel is deleted here because
// its controls use the role handles and renderers_; left to the base class, it would go only after
// these members are gone.
TfrmLinkTyp::~TfrmLinkTyp() {
    queLinktyp.SetActive(false);
    delete pnlStandard_;
}

// Fills one role group; the same code serves both roles. Each caption takes the current row and
// its editor raises the counter: "Bezeichnung:" is row 0, "Linkmember:" row 6, the check boxes
// rows 7 to 11, and the empty row 12 takes the spare height.
void TfrmLinkTyp::BuildRole(TFormRows& rows, TLinkRolleEditors& role, const char* suffix) {
    // Makes object names unique across the two groups, for example "edtIcon" with suffix "B"
    // becomes "edtIconB". The result is a temporary, so its c_str() may be used only within the
    // same call expression.
    auto name = [suffix](const char* stem) { return std::string(stem).append(suffix); };
    int row = 0;
    rows.Caption("Bezeichnung:", row, 0);
    role.edtBezeichnung = rows.Edit(name("edtBezeichnung").c_str(), "bezeichnung", "", false, row++, 1);
    rows.Caption("Klasse:", row, 0);
    role.edtClassname = rows.Edit(name("edtClassname").c_str(), "targetClassName", "", false, row++, 1);
    role.edtClassname->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    // The reference leads to the member RolleA or RolleB, which lives as long as the form. A copy
    // would not do, since RoleOf tells the roles apart by address.
    role.edtClassname->OnButtonClick = [this, &role] { edtClassnameButtonClick(role); };
    rows.Caption("Containerklasse:", row, 0);
    role.edtContainerClass = rows.Edit(name("edtContainerClass").c_str(), "containerClassName", "", false, row++, 1);
    role.lblExpression = rows.Caption("Expression:", row, 0);
    role.edtExpression = rows.Edit(name("edtExpRolle").c_str(), "eintraegeExp", "", false, row++, 1);
    role.edtExpression->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    role.edtExpression->OnButtonClick = [this, &role] { edtExpRolleBButtonClick(role); };
    rows.Caption("Sortierung:", row, 0);
    role.edtOrderIdx = rows.Edit(name("edtOrderIdx").c_str(), "orderIdx", "", true, row++, 1);
    rows.Caption("Icon:", row, 0);
    role.edtIcon = rows.Edit(name("edtIcon").c_str(), "persistentIcon", "", true, row++, 1);
    rows.Caption("Linkmember:", row, 0);
    role.edtLinkMember = rows.Edit(name("edtLinkMember").c_str(), "linkMember", "", false, row++, 1);
    role.chkShowContainer = rows.Check(name("chkShowContainer").c_str(), "Container anzeigen", "showContainer", row++, 1);
    role.chkAlwaysCreateContainer = rows.Check(name("chkAlwaysCreateContainer").c_str(), "Container immer anzeigen",
                                               "alwaysCreateContainer", row++, 1);
    role.chkCanCreateTarget = rows.Check(name("chkCanCreateTarget").c_str(), "'neu' Menü", "canCreateTarget", row++, 1);
    role.chkDeleteTarget = rows.Check(name("chkDeleteTarget").c_str(), "Löschweitergabe", "deleteTarget", row++, 1);
    role.chkIsSingle = rows.Check(name("chkIsSingle").c_str(), "Single Link", "isSingle", row++, 1);
    rows.Grid()->setColumnStretch(1, 1);
    rows.Grid()->setRowStretch(row, 1);
}

// Decides by the address of the struct: RolleA gives role A, anything else role B. The result is
// null when the root is no link type, and it can be null when the role is not set.
TLinkRolle* TfrmLinkTyp::RoleOf(const TLinkRolleEditors& role) {
    auto* type = dynamic_cast<TLinkTyp*>(GetRootObject());
    if (!type) return nullptr;
    return &role == &RolleA ? type->RolleAObject() : type->RolleBObject();
}

// Adapts both groups to the kind of link type. A null root fails both casts and so hides all the
// optional fields.
void TfrmLinkTyp::SetRootObject(TKernObject* object) {
    TfrmUserEintrag::SetRootObject(object);
    const bool wrapper = dynamic_cast<TWrapperLinkTyp*>(object) != nullptr;
    const bool custom = dynamic_cast<TCustomLinkTyp*>(object) != nullptr;
    for (auto [role, handle] : {std::pair{&RolleA, &hdlRolleA}, std::pair{&RolleB, &hdlRolleB}}) {
        // The expression editor is unbound and not merely hidden for other link types, since
        // "eintraegeExp" is a member of wrapper roles.
        role->edtExpression->Binding().SetKernHandle(wrapper ? handle : nullptr);
        role->edtExpression->setVisible(wrapper);
        role->lblExpression->setVisible(wrapper);
        role->chkDeleteTarget->setVisible(custom);
        role->chkIsSingle->setVisible(custom);
    }
}

// Recomputes the enabled state of both "Löschweitergabe" boxes. A change of the root or of a role
// asks for a resubscribe, because the watched objects are then different ones; a change of the
// single flag needs only a new evaluation.
void TfrmLinkTyp::queLinktypMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    if (watch) KernExpressionHandle.GetValueElement()->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
    auto* type = dynamic_cast<TLinkTyp*>(GetRootObject());
    TLinkRolle* a = type ? type->RolleAObject() : nullptr;
    TLinkRolle* b = type ? type->RolleBObject() : nullptr;
    if (watch && type) {
        // The role members are watched even while they are empty, so a role assigned later is
        // noticed.
        type->RolleAMember()->DefaultSubscribe(watch, RequestResubscribe);
        type->RolleBMember()->DefaultSubscribe(watch, RequestResubscribe);
    }
    auto single = [watch](TLinkRolle* role) {
        // A missing role counts as not single, which disables the box of its partner.
        if (!role) return false;
        if (watch) role->IsSingleMember()->DefaultSubscribe(watch, RequestReevaluate);
        return role->IsSingleMember()->GetAsBoolean();
    };
    // The roles are crossed on purpose. If role B is single and role A is not, the box of role A
    // is enabled and that of role B disabled.
    RolleA.chkDeleteTarget->setEnabled(single(b));
    RolleB.chkDeleteTarget->setEnabled(single(a));
}

void TfrmLinkTyp::edtClassnameButtonClick(TLinkRolleEditors& editors) {
    TLinkRolle* role = RoleOf(editors);
    if (!MayWriteRoleMember(role, role ? role->TargetClassNameMember() : nullptr)) return;
    modelforms::ChooseClassesInto(window(), role, "targetClassName", dynamic_cast<TGenericLinkRolle*>(role) != nullptr);
}

// Serves both roles despite its name. A role that is not a wrapper role becomes null in the cast
// and ends the method at the right check.
void TfrmLinkTyp::edtExpRolleBButtonClick(TLinkRolleEditors& editors) {
    auto* role = dynamic_cast<TWrapperLinkRolle*>(RoleOf(editors));
    if (!MayWriteRoleMember(role, role ? role->EintraegeExpMember() : nullptr)) return;
    // The expression of one role is edited on the class of the other: for RolleA the context is
    // the first target class of role B. Without a partner the context is null.
    TLinkRolle* partner = RoleOf(&editors == &RolleA ? RolleB : RolleA);
    TKernClassRTInfo* context = partner ? modelforms::FirstClassOf(partner->TargetClassNameMember()) : nullptr;
    modelforms::EditExpressionInto(window(), role, "eintraegeExp", context);
}

// ----------------------------------------------------------- link type list

TfrmLinkTypList::TfrmLinkTypList() { setObjectName("frmLinkTypList"); }

// The expressions start at the link type of the row, so the class columns go through its role
// objects.
std::vector<TDesignColumn> TfrmLinkTypList::DesignColumns() {
    return modelforms::ListColumns({{"Bezeichnung", "self", 220},
                                    {"Rolle A Klasse", "rolleA.targetClassName", 100},
                                    {"Rolle B Klasse", "rolleB.targetClassName", 100},
                                    {"Aktiv?", "aktiv", 50}});
}

// -------------------------------------------------------------- comment link

TfrmKommentarLink::TfrmKommentarLink() {
    // All fields here belong to the comment link itself, so the form's own handle is enough and no
    // queue is needed.
    setObjectName("frmKommentarLink");
    setWindowTitle(FormText("Kommentar Link"));
    moneyforms::TitleByCaption(*this);
    resize(560, 400);
    pnlStandard_ = AddPagePanel(tabStandard, "pnlStandard");
    TFormRows page(pnlStandard_, &KernExpressionHandle, renderers_);
    page.Caption("Bezeichnung:", 0, 0);
    edtBezeichnung = page.Edit("edtBezeichnung", "bezeichnung", "", false, 0, 1);
    page.Caption("Bemerkung:", 1, 0);
    memBemerkung = page.Memo("memBemerkung", "bemerkung", 1, 1, 120);
    page.Grid()->setColumnStretch(1, 1);
    // The empty row 2 takes the spare height, which keeps the fields at the top.
    page.Grid()->setRowStretch(2, 1);
}

// Deleted here while renderers_, which the controls were built with, still exists.
TfrmKommentarLink::~TfrmKommentarLink() { delete pnlStandard_; }

TFormClass LinkTypFormClass() { return ProvidedFormClass<TfrmLinkTyp>(); }
TFormClass LinkTypListFormClass() { return ProvidedFormClass<TfrmLinkTypList>(); }
TFormClass KommentarLinkFormClass() { return ProvidedFormClass<TfrmKommentarLink>(); }

}  // namespace kalmor
