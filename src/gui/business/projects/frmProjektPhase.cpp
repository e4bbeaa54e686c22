/*
 * Builds the detail form of a project phase and keeps it in step with the phase shown. The
 * constructor sets up the renderers and the status value set, then lays out the pages as rows
 * bound to expressions on KernExpressionHandle, so edits reach the phase through its members.
 * FormCreate applies the setting for showing sums and starts the queue that decides which
 * flat-rate boxes are visible. Double clicks on plan and account edits arrive through one event
 * filter, which tells them apart by a dynamic property set while the pages are built.
 */
#include "gui/business/projects/frmProjektPhase.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/Debitoren.h"
#include "app/dbmQorU.h"
#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "gui/business/projects/FormRows.h"
#include "gui/business/projects/ProjektFormRules.h"
#include "gui/business/projects/ProjektPages.h"
#include "gui/business/projects/dlgBudgetLog.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernMemo.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"

namespace kalmor {

namespace {

// A null element, an element without a value and a value of another kind all give null, so the
// renderer callbacks need one test after their own cast.
TKernObject* ObjectOf(TKernElement* element) { return dynamic_cast<TKernObject*>(element ? element->GetValue() : nullptr); }

}  // namespace

// One static set serves all instances of the form, so replacing an entry changes open forms as
// well. RunDialog blocks until the dialog is closed by default.
TfrmProjektPhase::TPickers& TfrmProjektPhase::Pickers() {
    static TPickers pickers{
        [](const std::string& current, TKernObject* project) { return app::Debitoren::ChooseKonto(current, project); },
        [](const std::string& current, TKernObject* project) {
            return app::Debitoren::ChooseKostenstelle(current, project);
        },
        [](QDialog& dialog) { dialog.exec(); },
    };
    return pickers;
}

// The Build methods hand the addresses of the renderers and of hdlValueSetStatus to the controls,
// which is why these members are configured first and must live as long as the controls do.
TfrmProjektPhase::TfrmProjektPhase() : quePauschal(this) {
    setObjectName("frmProjektPhase");
    resize(760, 600);
    // "aktiv" as it is in force; a click writes the phase's own value.
    rndAktiv.OnSetAsCheckBoxState = [](TKernElement* element, TCheckBoxState state, int32_t, const std::string&) {
        auto* phase = dynamic_cast<TProjektPhase*>(ObjectOf(element));
        if (!phase) return;
        // Three box states become three stored values: grayed clears the phase's own value to
        // null, checked stores true and unchecked stores false.
        if (state == TCheckBoxState::cbGrayed)
            phase->xAktivMember()->SetToNull();
        else
            phase->xAktivMember()->SetAsBoolean(state == TCheckBoxState::cbChecked);
    };
    // The row is bound to "aktiv" but a click writes xAktivMember, so the right to modify is asked
    // for "xaktiv" instead of the row's expression.
    rndAktiv.OnMayModify = [](TKernElement* element, int32_t representation, const std::string&,
                              TKernSubscriber* subscriber) {
        return xonRendererMayModify(element, representation, "xaktiv", subscriber);
    };
    MakeRuleRenderer(rndWeiterleiten, [](TKernElement* e, TKernSubscriber* s) { return WeiterleitenText(e, s); });
    rndKontoProjekt.OnGetAsString = [](TKernDirectElement* element, int32_t, const std::string& expression) {
        bool own = false;
        return KontoProjektText(dynamic_cast<TProjektPhase*>(ObjectOf(element)), expression, own);
    };
    // The returned text is dropped here. The call is made for the subscriber it passes on, with
    // the same phase and expression as the text callback, so that both follow the same lookup.
    rndKontoProjekt.OnSubscribe = [](TKernElement* element, int32_t, const std::string& expression,
                                     TKernSubscriber* subscriber) {
        bool own = false;
        KontoProjektText(dynamic_cast<TProjektPhase*>(ObjectOf(element)), expression, own, subscriber);
    };
    // The text is worked out once more just for the flag: when KontoProjektText sets own, the
    // label turns green, otherwise the font is left as it came.
    rndKontoProjekt.OnSetFont = [](TKernDirectElement* element, TFontSpec& font, int32_t, const std::string& expression) {
        bool own = false;
        KontoProjektText(dynamic_cast<TProjektPhase*>(ObjectOf(element)), expression, own);
        if (own) font.Color = TColor{0x008000};
    };
    rndKontoProjekt.OnMayModify = [](TKernElement*, int32_t, const std::string&, TKernSubscriber*) { return false; };

    hdlValueSetStatus.SetName("hdlValueSetStatus");
    hdlValueSetStatus.SetValueSetName("ProjektphaseStatus");
    // Without dbmQOR the value set has no system to read from and stays unconnected. The
    // destructor takes this link off again.
    if (dbmQOR()) hdlValueSetStatus.SetKernHandle(&dbmQOR()->hdlQorSystem);

    BuildStandard();
    BuildWeitereInfo();
    BuildVorgaben();
    BuildBuchhaltung();

    quePauschal.Name = "quePauschal";
    quePauschal.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool resubscribe) {
        quePauschalMakeKernCurrent(subscriber, resubscribe);
    };
}

// The order matters. The queue stops first because its callback touches flat-rate boxes that live
// on the pages. The pages are then deleted by hand: left to the base class they would outlive this
// class's members, and their controls would still point at destroyed renderers and at
// hdlValueSetStatus. The handle is unhooked once no combo uses it.
TfrmProjektPhase::~TfrmProjektPhase() {
    quePauschal.SetActive(false);
    for (QWidget* widget : ownWidgets_) delete widget;
    hdlValueSetStatus.SetKernHandle(nullptr);
}

// Null when the form has no entry or the entry is not a phase; callers have to allow for that.
TProjektPhase* TfrmProjektPhase::GetPhase() { return dynamic_cast<TProjektPhase*>(GetEintrag()); }

void TfrmProjektPhase::BuildStandard() {
    pnlStandard = AddPagePanel(tabStandard, "pnlStandard");
    ownWidgets_.push_back(pnlStandard);
    TFormRows rows(pnlStandard, &KernExpressionHandle, renderers_);
    QGridLayout* grid = rows.Grid();
    // The row counter moves on in the last cell of a line (row++), so a control added to a line
    // must go before the call that increments it.
    int row = 0;
    rows.Caption("Code:", row, 0);
    rows.Edit("edtCode", "code", "", false, row, 1);
    chkAktiv = rows.Check("chkAktiv", "Aktiv", "aktiv", row, 2);
    chkAktiv->KernProperties().SetRenderer(&rndAktiv);
    // The third state must be allowed, since graying the box is how the user gives up the phase's
    // own value and stores null.
    chkAktiv->AllowGrayed = true;
    rows.Check("chkVerrechenbar", "Verrechenbar", "verrechenbar", row++, 3);
    rows.Caption("Beschreibung:", row, 0);
    rows.Memo("memBeschreibung", "beschreibung", row++, 1, 40, 3);
    rows.Caption("Start-, Enddatum:", row, 0);
    rows.Edit("edtStartdatum", "startdatum", "CascDateTimeRenderer", false, row, 1);
    rows.Edit("edtEnddatum", "enddatum", "CascDateTimeRenderer", false, row++, 2);
    rows.Caption("Verantwortlicher:", row, 0);
    rows.LinkCombo("cbxVerantwortlicher", "verantwortlicher", "", dbmQOR() ? &dbmQOR()->hdlBearbeiterAktiv : nullptr, "",
                   {{"", 180}}, row, 1);
    rows.Caption("Status:", row, 2);
    rows.LinkCombo("cbxStatus", "status", "", &hdlValueSetStatus, "", {{"", 150}}, row++, 3);
    rows.Check("chkAbgeschlossen", "Pauschalen abgeschlossen per", "abgeschlossen", row, 0, 2);
    rows.Edit("edtAbschlussdatum", "abschlussdatum", "", false, row, 2);
    chkWerteAnzeigen = new QCheckBox(FormText("Werte anzeigen ?"), pnlStandard);
    chkWerteAnzeigen->setObjectName("chkWerteAnzeigen");
    connect(chkWerteAnzeigen, &QCheckBox::clicked, this, [this] { RunReported([this] { chkWerteAnzeigenClick(); }); });
    grid->addWidget(chkWerteAnzeigen, row++, 3);

    QGroupBox* budget = rows.Group("Budget", row++, 0, 1, 4);
    budget->setObjectName("grpBudget");
    {
        TFormRows table(budget, &KernExpressionHandle, renderers_);
        int line = 0;
        // From here on the name budget means the returned controls and hides the group box of the
        // same name, so the table has to be created on the group before this line.
        TBudgetControls budget =
            AddBudgetTable(table, line, PhaseBudgetRows(), "BudgetMinuteRenderer", "BudgetWertRenderer", true);
        planEdits_ = budget.Plans;
        sumLabels_ = budget.Sums;
        flatRateBoxes_ = budget.FlatRates;
        // Plan edits and PhaseBudgetRows are matched by index, which relies on AddBudgetTable
        // returning one plan edit per row in the same order. The logTitle property both marks the
        // edit for eventFilter and carries the title of its log dialog.
        for (size_t i = 0; i < planEdits_.size(); ++i) {
            planEdits_[i]->installEventFilter(this);
            planEdits_[i]->setProperty("logTitle", PhaseBudgetRows()[i].LogTitle);
        }
        table.Grid()->setColumnStretch(6, 1);
    }
    rows.Caption("Bemerkung:", row, 0);
    rows.Memo("memBemerkung", "bemerkung", row, 1, 0, 3);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
}

void TfrmProjektPhase::BuildWeitereInfo() {
    // The cast is unchecked and relies on the base form giving this tab a vertical box layout. At
    // the end the panel goes directly below pnlDokPfad; were that widget not in the layout,
    // indexOf would give -1 and the panel would land at the top.
    auto* info = static_cast<QVBoxLayout*>(tabZusatzfelder->layout());
    pnlDaten = new QWidget(tabZusatzfelder);
    pnlDaten->setObjectName("pnlDaten");
    ownWidgets_.push_back(pnlDaten);
    TFormRows rows(pnlDaten, &KernExpressionHandle, renderers_);
    rows.Grid()->setContentsMargins(4, 0, 4, 0);
    const std::pair<const char*, const char*> dates[] = {{"Datum offeriert:", "offertDatum"},
                                                         {"Datum erteilt:", "erteiltDatum"},
                                                         {"Datum abgeschlossen:", "abschlussDatum"},
                                                         {"Datum abgelehnt:", "abgelehntDatum"}};
    int row = 0;
    for (const auto& [caption, expression] : dates) {
        rows.Caption(caption, row / 2, (row % 2) * 2);
        rows.Edit((std::string("edt_") + expression).c_str(), expression, "", false, row / 2, (row % 2) * 2 + 1)
            ->setFixedWidth(100);
        ++row;
    }
    rows.Grid()->setColumnStretch(4, 1);
    info->insertWidget(info->indexOf(pnlDokPfad) + 1, pnlDaten);
}

void TfrmProjektPhase::BuildVorgaben() {
    // Created without a parent; addTab hands it to the page control. It is still listed in
    // ownWidgets_, so that the destructor removes it before the renderers go.
    tabVorgaben = new QWidget;
    tabVorgaben->setObjectName("tabVorgaben");
    ownWidgets_.push_back(tabVorgaben);
    PageControl->addTab(tabVorgaben, FormText("Vorgaben"));
    TFormRows page(tabVorgaben, &KernExpressionHandle, renderers_);
    {
        QGroupBox* group = page.Group("Leistungen", 0, 0);
        TFormRows rows(group, &KernExpressionHandle, renderers_);
        AddRateRows(rows, "AnsatzRenderer");
    }
    {
        QGroupBox* group = page.Group("Zuordnungen", 1, 0);
        TFormRows rows(group, &KernExpressionHandle, renderers_);
        rows.Check("chkBearbeiterzuordnung", "Bearbeiter müssen der Phase zugeordnet sein", "bearbeiterzuordnung", 0, 0);
        rows.Check("chkSpesentypenzuordnung", "Spesentypen müssen der Phase zugeordnet sein", "spesentypenzuordnung", 1, 0);
        rows.Check("chkAuslagetypenzuordnung", "Auslagentypen müssen der Phase zugeordnet sein", "auslagetypenzuordnung",
                   2, 0);
        rows.Check("chkTaetigkeitenzuordnung", "Tätigkeiten müssen der Phase zugeordnet sein", "taetigkeitenzuordnung", 3,
                   0);
    }
    {
        auto* panel = new QWidget(tabVorgaben);
        page.Grid()->addWidget(panel, 2, 0);
        TFormRows rows(panel, &KernExpressionHandle, renderers_);
        AddWeiterleitenRow(rows, 0, &rndWeiterleiten);
        rows.Grid()->setColumnStretch(3, 1);
    }
    page.Grid()->setRowStretch(3, 1);
}

void TfrmProjektPhase::BuildBuchhaltung() {
    tabBuchhaltung = new QWidget;
    tabBuchhaltung->setObjectName("tabBuchhaltung");
    ownWidgets_.push_back(tabBuchhaltung);
    PageControl->addTab(tabBuchhaltung, FormText("Buchhaltung"));
    TFormRows page(tabBuchhaltung, &KernExpressionHandle, renderers_);
    // The three members of a group must stand in the order of the captions below, services,
    // expenses, outlays, because both are read with the same index. The costCentre flag decides
    // later which chooser the ellipsis opens.
    const struct {
        const char* group;
        bool costCentre;
        const char* members[3];
    } groups[] = {
        {"Ertragskonti", false, {"ertragskontoleistungen", "ertragskontospesen", "ertragskontoauslagen"}},
        {"Kostenstellen", true, {"kostenstelleleistungen", "kostenstellespesen", "kostenstelleauslagen"}},
    };
    int at = 0;
    for (const auto& g : groups) {
        QGroupBox* box = page.Group(g.group, at++, 0);
        TFormRows rows(box, &KernExpressionHandle, renderers_);
        const char* captions[] = {"Leistungen", "Spesen", "Auslagen"};
        for (int i = 0; i < 3; ++i) {
            rows.Caption(captions[i], i, 0);
            const std::string member = g.members[i];
            // Label and edit are bound to the same member but differ in purpose: the label shows
            // the text from rndKontoProjekt and cannot be modified, while the edit beside it shows
            // and writes the phase's member.
            TKernLabel* shown = rows.Value(("lbl_" + member).c_str(), member, &rndKontoProjekt, false, i, 1);
            shown->setMinimumWidth(160);
            accountLabels_.push_back(shown);
            TKernEdit* edit = rows.Edit(("edt_" + member).c_str(), member, "", false, i, 2);
            edit->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
            edit->installEventFilter(this);
            // The property is set for accounts too, with the value false, because eventFilter
            // recognises these edits by the property being present and reads its value only to
            // pick the chooser.
            edit->setProperty("costCentre", g.costCentre);
            const bool costCentre = g.costCentre;
            edit->OnButtonClick = [this, edit, costCentre] { RunReported([&] { AccountButtonClick(edit, costCentre); }); };
            accountEdits_.push_back(edit);
        }
        rows.Grid()->setColumnStretch(2, 1);
    }
    page.Grid()->setRowStretch(at, 1);
}

// ------------------------------------------------------------ behaviour

void TfrmProjektPhase::FormCreate() {
    TfrmUserEintrag::FormCreate();
    TProperty* setting = TProperty::PropertyByName("DispPhasenSummen");
    auto* flag = dynamic_cast<TBooleanProperty*>(setting);
    // A missing setting, or one that is not a boolean property, counts as on.
    chkWerteAnzeigen->setChecked(!flag || flag->PropertyValueMember()->GetAsBoolean());
    // setChecked does not emit clicked, so the handler is called by hand to bring the sum labels
    // in line with the box.
    chkWerteAnzeigenClick();
    quePauschal.SetActive(true);
}

// The right is looked up again on each show, so a changed login takes effect the next time.
// Without a login the two tabs are hidden. Pages are found by object name, and a page that is not
// there is simply passed over.
void TfrmProjektPhase::showEvent(QShowEvent* event) {
    TfrmUserEintrag::showEvent(event);
    TProjektbearbeiter* login = CurrentLogin();
    const bool supervisor = login && login->HasClassRight(kRightSupervisor, nullptr, "", false, nullptr);
    for (int i = 0; i < PageControl->count(); ++i) {
        const QString name = PageControl->widget(i)->objectName();
        if (name == "tabTaetigkeiten" || name == "tabSpesentypen") PageControl->setTabVisible(i, supervisor);
    }
}

// The labels stay in place and just lose or regain their expression handle, so the layout does not
// jump when the sums are switched off.
void TfrmProjektPhase::chkWerteAnzeigenClick() {
    for (TKernLabel* label : sumLabels_)
        label->Binding().SetKernHandle(chkWerteAnzeigen->isChecked() ? &KernExpressionHandle : nullptr);
}

// Subscriptions are placed only when resubscribe is set; otherwise watch is null and the
// visibility is merely worked out again. The subscription on the handle's value element makes the
// queue subscribe afresh when the form gets another object.
void TfrmProjektPhase::quePauschalMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    if (watch) KernExpressionHandle.GetValueElement()->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
    TProjektPhase* phase = GetPhase();
    size_t box = 0;
    // flatRateBoxes_ holds entries just for rows with a flat rate, so box advances on those rows
    // alone. If the second and fourth rows had one, they would take boxes 0 and 1.
    for (const TBudgetRow& row : PhaseBudgetRows())
        if (row.FlatRate && box < flatRateBoxes_.size())
            flatRateBoxes_[box++]->setVisible(FlatRateBoxVisible(phase, row.FlatRate, watch));
}

// Reached from the ellipsis and from a double click. The chooser's answer replaces the text
// whatever it is, so a chooser has to return the current text to leave the value as it was. Apply
// then writes the edit's text to the member at once instead of waiting for the edit to be left.
void TfrmProjektPhase::AccountButtonClick(TKernEdit* sender, bool costCentre) {
    TProjektPhase* phase = GetPhase();
    if (!phase || !sender) return;
    // The phase's own project link: none for a sub-phase.
    TKernObject* project = phase->ProjektObject();
    const std::string current = sender->Text();
    sender->SetText(costCentre ? Pickers().Kostenstelle(current, project) : Pickers().Konto(current, project));
    sender->Follower().Apply();
}

// Two conditions come before the dialog: the phase must permit the log, and the dialog itself must
// agree once it is built for this edit. The dialog lives on the stack, so RunDialog must be done
// with it when it returns.
void TfrmProjektPhase::PlanEditDblClick(TKernEdit* sender, const char* title) {
    if (!MayOpenBudgetLog(GetPhase())) return;
    TdlgBudgetLog dialog(sender, title);
    if (!dialog.MayShow()) return;
    Pickers().RunDialog(dialog);
}

// A double click on a marked edit is consumed by returning true, so the edit does not also handle
// it, for instance by selecting a word. Edits with neither property, and other events, go to the
// base form.
bool TfrmProjektPhase::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick)
        if (auto* edit = dynamic_cast<TKernEdit*>(watched)) {
            const QVariant title = edit->property("logTitle");
            if (title.isValid()) {
                // The copy keeps the characters alive while the dialog runs, as PlanEditDblClick
                // takes a plain pointer.
                const std::string text = title.toString().toStdString();
                RunReported([&] { PlanEditDblClick(edit, text.c_str()); });
                return true;
            }
            const QVariant costCentre = edit->property("costCentre");
            if (costCentre.isValid()) {
                RunReported([&] { AccountButtonClick(edit, costCentre.toBool()); });
                return true;
            }
        }
    return TfrmUserEintrag::eventFilter(watched, event);
}

TFormClass ProjektPhaseFormClass() { return ProvidedFormClass<TfrmProjektPhase>(); }

}  // namespace kalmor
