/*
 * Implements two modal dialogs for staff targets. The weekday dialog copies the target's stored
 * days into a temporary helper object, binds all its edits to that helper through one expression
 * handle, and writes the days back as text only on OK. The weekly total and the employment level
 * are further views of the same helper: typing in them changes the days, and changes to the days
 * refresh them. The period dialog passes two picked dates to PeriodValuesText and shows the
 * returned text. Both are opened through replaceable runner functions.
 */
#include "gui/business/worktime/dlgWTage.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/ObjectValues.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "gui/business/expenses/MoneyFormControls.h"
#include "gui/business/worktime/VorgabeRules.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/xonKernDatePicker.h"
#include "gui/platform/QtText.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"
#include "platform/NumberFormat.h"
#include "base/Text.h"

namespace kalmor {

namespace {

// The helper a renderer is asked about: the helper itself (the edit's
// expression names the member) or one of its members.
TWTageHelper* HelperOf(TKernDirectElement* element) {
    // Renderers can be handed the helper or one of its members, depending on how the expression
    // was resolved; both lead to the same helper. Anything else, including null, yields null,
    // which the renderers below must tolerate.
    if (auto* helper = dynamic_cast<TWTageHelper*>(element)) return helper;
    auto* member = dynamic_cast<TKernMember*>(element);
    return member ? dynamic_cast<TWTageHelper*>(member->GetOwningObject()) : nullptr;
}

// Suits display and arithmetic only: null and 0 become indistinguishable here, whereas the stored
// days keep them apart.
double FloatIn(TBAFloat* member) { return member->IsNull() ? 0 : member->GetAsFloat(); }

}  // namespace

TRunWTageDialog& RunWTageDialog() {
    // The function is created on first use and returned by reference, so assigning to the result
    // replaces how later dialogs are run.
    static TRunWTageDialog run = [](TdlgWTage& dialog) { dialog.exec(); };
    return run;
}

TRunPeriodDialog& RunPeriodDialog() {
    static TRunPeriodDialog run = [](TdlgCalcBearbeiterWerte& dialog) { dialog.exec(); };
    return run;
}

TdlgWTage::TdlgWTage(QWidget* owner, TBearbeiterVorgabe* target) : QDialog(owner), target_(target) {
    setObjectName("dlgWTage");
    setWindowTitle(ToQString(Translate("Wochensollzeit bearbeiten")));
    // The helper belongs to this dialog, which deletes it in the destructor. The cast is unchecked
    // and relies on this expression name yielding a TWTageHelper.
    helper_ = static_cast<TWTageHelper*>(target->GetKernSystem()->CreateNewObjectByExpressionName("WTageHelper"));
    // The days must be in place before the weekly total is read below.
    vorgaben::FillHelper(helper_, TextOf(target->WTageMember()));
    if (auto* employee = dynamic_cast<TProjektbearbeiter*>(target->bearbeiterObject())) {
        // The standard week that makes the shown level the employee's.
        const double level = employee->GetBeschaeftigungsGradPer(
            target->datumMember()->IsNull() ? Today() : target->datumMember()->GetAsDateTime());
        const double week = FloatIn(helper_->wochensollMember());
        // The level is a fraction: a week of 2016 minutes at 0.8 gives a standard week of 2520. A
        // level of 0 would divide by zero, so the standard week is then left unset.
        if (level > 0) helper_->stdWochensollMember()->SetAsFloat(week / level);
    }
    hdlHelper_.SetName("hdlHelper");
    // Whenever the handle resolves its element it is given the helper, which makes the bare member
    // names used as expressions below work. The lambda captures this, so the destructor has to
    // remove it.
    hdlHelper_.SetOnMakeKernCurrent([this](TKernElement*, TKernIndirectElement* result, const std::string&,
                                           TKernSubscriber*, bool) { result->SetReferenceValue(helper_); });

    rndWochensoll_.OnGetAsString = [](TKernDirectElement* element, int32_t, const std::string&) {
        TWTageHelper* helper = HelperOf(element);
        return helper ? FormatMinutes(1, FloatIn(helper->wochensollMember())) : std::string();
    };
    rndWochensoll_.OnSetAsString = [](TKernDirectElement* element, const std::string& value, int32_t,
                                      const std::string&) {
        TWTageHelper* helper = HelperOf(element);
        if (!helper) return;
        const std::string typed = text::Trim(value);
        // Erasing the weekly total empties the days instead of setting a target of zero, so that
        // OK can store an empty text.
        if (typed.empty()) {
            for (TBAFloat* day : {helper->soll0Member(), helper->soll1Member(), helper->soll2Member(),
                                  helper->soll3Member(), helper->soll4Member(), helper->soll5Member(),
                                  helper->soll6Member()})
                day->SetToNull();
            return;
        }
        helper->SetWochensoll(StrToMinutes(typed, 1, -1, -1));
    };
    rndBeschaeftigungsgrad_.OnGetAsString = [](TKernDirectElement* element, int32_t, const std::string&) {
        TWTageHelper* helper = HelperOf(element);
        return helper ? FormatFloat("#,##0.00", FloatIn(helper->BeschaeftigungsgradMember())) : std::string();
    };
    rndBeschaeftigungsgrad_.OnSetAsString = [](TKernDirectElement* element, const std::string& value, int32_t,
                                               const std::string&) {
        if (TWTageHelper* helper = HelperOf(element)) helper->SetBeschaeftigungsgrad(moneyforms::TypedAmount(value).ToDouble());
    };

    // Both are always editable and follow the days they are made of.
    for (TKernAsStringRenderer* renderer : {&rndWochensoll_, &rndBeschaeftigungsgrad_}) {
        renderer->OnMayModify = [](TKernElement*, int32_t, const std::string&, TKernSubscriber*) { return true; };
        renderer->OnSubscribe = [](TKernElement* element, int32_t, const std::string&, TKernSubscriber* subscriber) {
            // Here the element is a wrapper whose value has to be unpacked first, unlike in the
            // text callbacks above.
            TWTageHelper* helper = HelperOf(dynamic_cast<TKernDirectElement*>(element ? element->GetValue() : nullptr));
            if (!helper || !subscriber) return;
            // Each of the two fields listens to all ten members, so editing one day, the total or
            // the level refreshes both.
            for (TBAFloat* member : {helper->wochensollMember(), helper->BeschaeftigungsgradMember(),
                                     helper->stdWochensollMember(), helper->soll0Member(), helper->soll1Member(),
                                     helper->soll2Member(), helper->soll3Member(), helper->soll4Member(),
                                     helper->soll5Member(), helper->soll6Member()})
                member->AddEventSubscription(subscriber, EventValueChanged, RequestReevaluate);
        };
    }

    auto* page = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    page->addLayout(grid);
    TKernAsStringRenderer* minutes = renderers_.Find("MinuteRendererFloat");
    // Builds one right-aligned edit on the helper. The name also becomes the Qt object name, and
    // the expression is the helper member to show. A null renderer, as a failed lookup of the
    // minute renderer would give, leaves the edit's own default.
    const auto edit = [&](const char* name, const char* expression, TKernAsStringRenderer* renderer) {
        auto* e = new TKernEdit(this, name);
        e->setObjectName(name);
        e->KernProperties().SetExpression(expression);
        if (renderer) e->KernProperties().SetRenderer(renderer);
        e->SetAlignment(TKernAlignment::Right);
        e->setFixedWidth(80);
        e->Binding().SetKernHandle(&hdlHelper_);
        return e;
    };
    for (int i = 0; i < 7; ++i) {
        grid->addWidget(new QLabel(ToQString(ShortWeekdayName(i + 1)), this), 0, i, Qt::AlignHCenter);
        // Column, edit index and member number are the same i, which keeps each edit on its own
        // position in the stored text. The name strings are temporaries that last only until this
        // call returns.
        edtTage[i] = edit(("edtSoll" + std::to_string(i)).c_str(), ("soll" + std::to_string(i)).c_str(), minutes);
        grid->addWidget(edtTage[i], 1, i);
    }
    grid->addWidget(new QLabel(ToQString(Translate("Wochensollzeit:")), this), 2, 0, 1, 2);
    edtWochensoll = edit("edtWochensoll", "wochensoll", &rndWochensoll_);
    grid->addWidget(edtWochensoll, 2, 2);
    lblBeschaeftigungsgrad = new QLabel(ToQString(Translate("Beschäftigungsgrad:")), this);
    grid->addWidget(lblBeschaeftigungsgrad, 3, 0, 1, 2);
    edtBeschaeftigungsgrad = edit("edtBeschaeftigungsgrad", "beschaeftigungsgrad", &rndBeschaeftigungsgrad_);
    grid->addWidget(edtBeschaeftigungsgrad, 3, 2);
    // The owner is a group when it is not an employee. It has no level of its own, matching the
    // skipped calculation at the top of the constructor, so label and edit are hidden but still
    // created.
    const bool group = !dynamic_cast<TProjektbearbeiter*>(target->bearbeiterObject());
    lblBeschaeftigungsgrad->setVisible(!group);
    edtBeschaeftigungsgrad->setVisible(!group);

    auto* buttons = new QHBoxLayout;
    btnClear = new QPushButton(ToQString(Translate("Werte löschen")), this);
    btnClear->setObjectName("btnClear");
    btnOK = new QPushButton(ToQString(Translate("OK")), this);
    btnOK->setObjectName("btnOK");
    btnCancel = new QPushButton(ToQString(Translate("Abbrechen")), this);
    btnCancel->setObjectName("btnCancel");
    buttons->addWidget(btnClear);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    page->addLayout(buttons);
    // The handlers can throw, as btnOKClick does on a missing right, and exceptions must not
    // travel through Qt's signal delivery; hence the detour through RunReported.
    connect(btnClear, &QPushButton::clicked, this, [this] { RunReported([this] { btnClearClick(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { RunReported([this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TdlgWTage::~TdlgWTage() {
    // The edits are Qt children and die in the base class destructor, after the handle and
    // renderers held as members are gone. They must therefore be detached from both here, before
    // the helper itself is deleted.
    for (TKernEdit* e : edtTage) e->Binding().SetKernHandle(nullptr);
    for (TKernEdit* e : {edtWochensoll, edtBeschaeftigungsgrad}) {
        e->Binding().SetKernHandle(nullptr);
        e->KernProperties().SetRenderer(nullptr);
    }
    // The minute renderer comes from renderers_, which is a member too and also goes before the
    // edits.
    for (TKernEdit* e : edtTage) e->KernProperties().SetRenderer(nullptr);
    hdlHelper_.SetOnMakeKernCurrent(nullptr);
    helper_->Delete();
}

void TdlgWTage::btnClearClick() {
    // Only the helper changes; the target keeps its days until OK.
    for (TBAFloat* day : {helper_->soll0Member(), helper_->soll1Member(), helper_->soll2Member(), helper_->soll3Member(),
                          helper_->soll4Member(), helper_->soll5Member(), helper_->soll6Member()})
        day->SetToNull();
}

void TdlgWTage::btnOKClick() {
    // Text still being typed has to reach the helper before the days are read. Days go first, then
    // the total, then the level, so the later two work on days that are already up to date.
    for (TKernEdit* e : edtTage) e->Follower().Apply();
    edtWochensoll->Follower().Apply();
    // In Qt this is also false while the dialog itself is not showing, so the level is applied
    // only from a dialog on screen.
    if (edtBeschaeftigungsgrad->isVisible()) edtBeschaeftigungsgrad->Follower().Apply();
    // The right is checked before anything is written, even if the days are unchanged. The
    // exception skips accept(), so the dialog stays open with its input.
    if (!moneyforms::MayWrite(target_, "wtage"))
        throw ExonMemberRightError(target_, "SetWTage", target_, "wtage");
    const std::string wtage = vorgaben::HelperWTage(helper_);
    // An unchanged text is not written, which avoids a needless modification of the target. The
    // comparison is textual: equal numbers in another spelling are rewritten in the form
    // EncodeWTage produces.
    if (wtage != TextOf(target_->WTageMember())) target_->WTageMember()->SetAsString(wtage);
    accept();
}

void EditWeekdayTargets(QWidget* owner, TBearbeiterVorgabe* target) {
    if (!target) return;
    // The dialog lives on the stack, so the runner has to finish with it before returning; the
    // helper goes with it.
    TdlgWTage dialog(owner, target);
    RunWTageDialog()(dialog);
}

// ------------------------------------------------------------ the period values

TdlgCalcBearbeiterWerte::TdlgCalcBearbeiterWerte(QWidget* owner, TProjektbearbeiter* employee)
    : QDialog(owner), employee_(employee) {
    setObjectName("dlgCalcBearbeiterWerte");
    setWindowTitle(ToQString(Translate("Bearbeiterwerte berechnen")));
    resize(460, 420);
    auto* page = new QVBoxLayout(this);
    auto* choice = new QGroupBox(ToQString(Translate("Auswahl")), this);
    auto* grid = new QGridLayout(choice);
    grid->addWidget(new QLabel(ToQString(Translate("Mitarbeiter:")), choice), 0, 0);
    lblMitarbeiter = new QLabel(ToQString(employee ? TextOf(employee) : std::string()), choice);
    lblMitarbeiter->setObjectName("lblMitarbeiter");
    grid->addWidget(lblMitarbeiter, 0, 1, 1, 3);
    grid->addWidget(new QLabel(ToQString(Translate("Periode:")), choice), 1, 0);
    edtVon = new TXonDatePickerEdit(choice, "edtVon");
    edtVon->setObjectName("edtVon");
    // Only the start may be left empty; PeriodValuesText takes a start of 0 as an open period.
    edtVon->AllowNoDate = true;
    edtVon->SetDate(Today());
    edtBis = new TXonDatePickerEdit(choice, "edtBis");
    edtBis->setObjectName("edtBis");
    edtBis->SetDate(Today());
    // Room for a whole date beside each picker's button.
    edtVon->setMinimumWidth(110);
    edtBis->setMinimumWidth(110);
    grid->addWidget(edtVon, 1, 1);
    grid->addWidget(new QLabel(ToQString(Translate("bis")), choice), 1, 2);
    grid->addWidget(edtBis, 1, 3);
    btnBerechnen = new QPushButton(ToQString(Translate("Berechnen")), choice);
    btnBerechnen->setObjectName("btnBerechnen");
    grid->addWidget(btnBerechnen, 1, 4);
    grid->setColumnStretch(5, 1);
    page->addWidget(choice);
    memResult = new QPlainTextEdit(this);
    memResult->setObjectName("memResult");
    memResult->setReadOnly(true);
    // PeriodLine aligns its columns with blanks, which works only in a fixed-width font.
    memResult->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    page->addWidget(memResult, 1);
    auto* buttons = new QHBoxLayout;
    btnCopy = new QPushButton(ToQString(Translate("In Zwischenablage kopieren")), this);
    btnCopy->setObjectName("btnCopy");
    btnClose = new QPushButton(ToQString(Translate("Schliessen")), this);
    btnClose->setObjectName("btnClose");
    buttons->addWidget(btnCopy);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    page->addLayout(buttons);
    connect(btnBerechnen, &QPushButton::clicked, this, [this] { RunReported([this] { btnBerechnenClick(); }); });
    connect(btnCopy, &QPushButton::clicked, this, [this] { btnCopyClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TdlgCalcBearbeiterWerte::btnBerechnenClick() {
    // Cleared first, so that a calculation that throws does not leave the previous result standing
    // beside the new dates.
    memResult->clear();
    memResult->setPlainText(ToQString(vorgaben::PeriodValuesText(employee_, edtVon->GetDate(), edtBis->GetDate())));
}

// Takes the whole text, regardless of any selection.
void TdlgCalcBearbeiterWerte::btnCopyClick() { QApplication::clipboard()->setText(memResult->toPlainText()); }

void ShowEmployeePeriodValues(QWidget* owner, TProjektbearbeiter* employee) {
    // Without an employee no dialog opens at all.
    if (!employee) return;
    TdlgCalcBearbeiterWerte dialog(owner, employee);
    RunPeriodDialog()(dialog);
}

}  // namespace kalmor
