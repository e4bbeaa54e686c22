/*
 * Shows one skill entry for editing and lists skill entries by year. The entry form binds its rows
 * to the form's expression handle; its field button runs the replaceable chooser and passes the
 * folder to PutInField, which checks the right before touching any link. The list form filters its
 * handle through fltSkillJahr, whose callback reads the year from the combo box. The constructor
 * wires the callbacks, but FormCreate attaches the filter only once the combo has its years, and
 * the destructor detaches it.
 */
#include "gui/business/users/frmSkillEintrag.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "gui/business/projects/ProjektPages.h"
#include "gui/business/users/UserFormRules.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/dialogs/SelectOrdner.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"
#include "platform/DateTime.h"

namespace kalmor {

namespace {

// Yields nullptr for a null element and for a value that is no object, so callers can cast the
// result unchecked.
TKernObject* ObjectOf(TKernElement* element) { return dynamic_cast<TKernObject*>(element ? element->GetValue() : nullptr); }

}  // namespace

namespace skills {

// Under 2025 an entry of 2025 and one with a null year show, one of 2024 does not. The null test
// must come first, as a null year has no number to compare.
bool ShowsUnderYear(TSkillEintrag* skill, int year) {
    return skill && (skill->jahrMember()->IsNull() || skill->jahrMember()->GetAsInteger() == year);
}

std::vector<int> OfferedYears(int currentYear) {
    std::vector<int> years;
    // Both ends are included: 2025 gives 2015 to 2026.
    for (int year = currentYear - 10; year <= currentYear + 1; ++year) years.push_back(year);
    return years;
}

void PutInField(TSkillEintrag* skill, TAbstractOrdner* field) {
    if (!skill || !field) return;
    // Checked before the loop below, so a refused write leaves the entry in its old folders.
    if (!userforms::MayWriteMember(skill, "ordner"))
        throw ExonMemberRightError(skill, "SetOrdner", skill, "ordner");
    TKernMultiLink* folders = skill->ordnerMember();
    while (folders->Count() > 0) folders->Remove(folders->GetKernObject(folders->Count() - 1));
    // The loop has emptied the link, so this folder becomes the first and only one, the one the
    // form shows through "ordner->first".
    folders->AddKernObject(field);
}

}  // namespace skills

// ------------------------------------------------------------ the skill

TfrmSkillEintrag::TChooseField& TfrmSkillEintrag::ChooseField() {
    // One chooser for the whole process, returned by reference so that an assignment replaces it
    // for later clicks.
    static TChooseField choose = [](QWidget* owner) {
        return SelectOrdnerDialog(CurrentLogin(), TSkillEintrag::StaticClass(), owner);
    };
    return choose;
}

TfrmSkillEintrag::TfrmSkillEintrag() {
    setObjectName("frmSkillEintrag");
    setWindowTitle(FormText("Skill"));
    resize(520, 360);
    pnlStandard = AddPagePanel(tabStandard, "pnlStandard");
    ownWidgets_.push_back(pnlStandard);
    TFormRows rows(pnlStandard, &KernExpressionHandle, renderers_);
    // A caption uses the row without advancing it; the control beside it does. After the group the
    // value is 4, an empty row that takes the spare height.
    int row = 0;
    rows.Caption("Bearbeiter:", row, 0);
    rows.Value("lblBearbeiter", "bearbeiter", "", false, row++, 1);
    rows.Caption("Fachgebiet:", row, 0);
    edtFachgebiet = rows.ObjectEdit("edtFachgebiet", nullptr, "ordner->first", "", row++, 1);
    edtFachgebiet->SetShowRemoveButton(false);
    edtFachgebiet->Rules().RendererControlsButton = false;
    edtFachgebiet->setReadOnly(true);
    edtFachgebiet->Rules().OnButtonClick = [this] { RunReported([this] { edtFachgebietButtonClick(); }); };
    rows.Caption("Jahr:", row, 0);
    rows.Edit("edtJahr", "jahr", "", true, row++, 1)->setFixedWidth(80);
    QGroupBox* group = rows.Group("Skill", row++, 0, 1, 2);
    TFormRows skill(group, &KernExpressionHandle, renderers_);
    skill.Caption("Kompetenz:", 0, 0);
    skill.Edit("edtSkillFeld1", "skillfeld1", "", false, 0, 1);
    skill.Caption("Potential:", 1, 0);
    skill.Edit("edtSkillFeld2", "skillfeld2", "", false, 1, 1);
    skill.Grid()->setColumnStretch(1, 1);
    rows.Grid()->setColumnStretch(1, 1);
    rows.Grid()->setRowStretch(row, 1);
}

TfrmSkillEintrag::~TfrmSkillEintrag() {
    // Deleted here, while renderers_ still exists; as ordinary child widgets they would outlive
    // it.
    for (QWidget* widget : ownWidgets_) delete widget;
}

void TfrmSkillEintrag::edtFachgebietButtonClick() {
    auto* skill = dynamic_cast<TSkillEintrag*>(GetEintrag());
    if (!skill) return;
    // A cancelled choice is nullptr and fails the cast, so the entry stays as it was.
    if (auto* field = dynamic_cast<TAbstractOrdner*>(ChooseField()(this))) skills::PutInField(skill, field);
}

// ------------------------------------------------------------ the list

TfrmSkillEintragList::TfrmSkillEintragList() {
    setObjectName("frmSkillEintragList");
    pnlJahr = new QWidget(MainPanel);
    pnlJahr->setObjectName("pnlJahr");
    auto* top = new QHBoxLayout(pnlJahr);
    top->setContentsMargins(4, 2, 4, 2);
    top->addWidget(new QLabel(FormText("Jahr"), pnlJahr));
    cmbJahr = new QComboBox(pnlJahr);
    cmbJahr->setObjectName("cmbJahr");
    top->addWidget(cmbJahr);
    top->addStretch(1);
    // The cast is unchecked: MainPanel's layout must be a QBoxLayout.
    static_cast<QBoxLayout*>(MainPanel->layout())->insertWidget(0, pnlJahr);
    fltSkillJahr.OnFilter = [this](TKernDirectElement* element) {
        return skills::ShowsUnderYear(dynamic_cast<TSkillEintrag*>(ObjectOf(element)), Jahr());
    };
    // Lets an edit of an entry's year request a new evaluation of the filter.
    fltSkillJahr.OnSubscribe = [](TKernElement* element, TKernSubscriber* subscriber) {
        if (auto* skill = dynamic_cast<TSkillEintrag*>(ObjectOf(element)); skill && subscriber)
            skill->jahrMember()->AddEventSubscription(subscriber, EventValueChanged, RequestReevaluate);
    };
}

TfrmSkillEintragList::~TfrmSkillEintragList() {
    // The filter is a member of this class and dies before the inherited handle, which must not
    // keep pointing to it.
    if (KernListHandle.GetKernFilter() == &fltSkillJahr) KernListHandle.SetKernFilter(nullptr);
}

std::vector<TDesignColumn> TfrmSkillEintragList::DesignColumns() {
    return {ListColumn("bearbeiter", "Bearbeiter", 150), ListColumn("ordner->first.bezeichnung", "Kategorie", 200),
            ListColumn("skillfeld1", "Kompetenz", 85), ListColumn("skillfeld2", "Potential", 85),
            ListColumn("jahr", "Jahr", 64)};
}

void TfrmSkillEintragList::FormCreate() {
    TfrmUserEintragList::FormCreate();
    const int current = DecodeDate(Today()).Year;
    cmbJahr->blockSignals(true);
    for (int year : skills::OfferedYears(current)) cmbJahr->addItem(QString::number(year), year);
    cmbJahr->setCurrentIndex(cmbJahr->findData(current));
    cmbJahr->blockSignals(false);
    connect(cmbJahr, &QComboBox::currentIndexChanged, this, [this] { RunReported([this] { cmbJahrChange(); }); });
    // Set last, because the filter reads the combo's current year.
    KernListHandle.SetKernFilter(&fltSkillJahr);
}

// Gives 0 while the combo is empty.
int TfrmSkillEintragList::Jahr() const { return cmbJahr->currentData().toInt(); }

void TfrmSkillEintragList::cmbJahrChange() {
    // The filter object is the same and only the year it reads has changed, so it is taken off and
    // set again to be applied afresh.
    KernListHandle.SetKernFilter(nullptr);
    KernListHandle.SetKernFilter(&fltSkillJahr);
}

TFormClass SkillEintragFormClass() { return ProvidedFormClass<TfrmSkillEintrag>(); }
TFormClass SkillEintragListFormClass() { return ProvidedFormClass<TfrmSkillEintragList>(); }

}  // namespace kalmor
