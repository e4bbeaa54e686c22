/*
 * Builds the evaluation window and keeps its tabs in step with the selected entry and the current
 * period. A tree selection arrives in SelectEntry and a period choice in SetCurrentPeriod; both
 * end in BuildTabs, which gets the master from the manager and puts a form from the provider on a
 * tab for each evaluation. PageChange then calculates the active evaluation, refreshes its form
 * and sets the tool buttons. The current period is kept in the member of holder_, and the combo
 * box only mirrors it. While building_ is set, tab signals do not reach PageChange.
 */
#include "gui/business/evaluations/frmAuswertMain.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "business/evaluations/AuswertManager.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "gui/business/evaluations/AuswertRules.h"
#include "gui/business/evaluations/frmAnaPopups.h"
#include "gui/business/evaluations/frmAuswertPerioden.h"
#include "gui/business/evaluations/frmQorAnaKern.h"
#include "gui/business/projects/FormRows.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernTreeWidget.h"
#include "gui/dialogs/GridToExcelDialog.h"
#include "gui/dialogs/MessageDialogs.h"
#include "gui/forms/EntryTree.h"
#include "gui/forms/FormPanel.h"
#include "gui/forms/frmQorKernSingle.h"
#include "gui/platform/QtText.h"
#include "gui/platform/dmIcons.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"

namespace kalmor {

namespace {

// The QPointer becomes null when the window is destroyed by any route, such as the deletion of its
// owner, so a stale window is not returned.
QPointer<TfrmAuswertMain>& Instance() {
    static QPointer<TfrmAuswertMain> instance;
    return instance;
}

// Gives nullptr for a null element and for one whose value is not a kern object.
TKernObject* ObjectOf(TKernElement* element) {
    return dynamic_cast<TKernObject*>(element ? element->GetValue() : nullptr);
}

// The help context of an evaluation's tab.
int HelpContext(TAuswertBase* evaluation) {
    if (dynamic_cast<TAuswertMultiProjekte*>(evaluation) || dynamic_cast<TAuswertBearbeiterDetail*>(evaluation))
        return 1007;
    if (dynamic_cast<TAuswertMultiBearbeiter*>(evaluation)) return 1006;
    return 1001;
}

}  // namespace

// The returned reference is to one static set, so a replaced function holds for later calls of any
// window. The initialisers go by position and must keep the field order of THooks: Periods,
// ChartFile, Inform, Print.
TfrmAuswertMain::THooks& TfrmAuswertMain::Hooks() {
    static THooks hooks{
        [](QWidget* owner, TKernSystem* system, TKernObject* periode) { ShowAuswertPerioden(owner, system, periode); },
        [](QWidget* owner) {
            // A cancelled dialog gives an empty name, which btnSaveClick takes as the sign to
            // stop.
            return QFileDialog::getSaveFileName(owner, FormText("Speichern unter..."), QString(),
                                                FormText("PNG-Dateien") + " (*.png)")
                .toStdString();
        },
        [](QWidget* owner, const std::string& text) {
            ShowMessageBox(owner, text, Translate("Information"), {TMsgButtons::Ok, TMsgIcon::Information, 0});
        },
        [](QWidget* owner, QWidget& chart) {
            QPrinter printer;
            printer.setPageOrientation(QPageLayout::Landscape);
            QPrintPreviewDialog preview(&printer, owner);
            // The preview emits paintRequested whenever it needs its pages again, so the handler
            // must be repeatable. Holding the chart by reference works because exec() below does
            // not return before the dialog is closed.
            QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&chart](QPrinter* target) {
                QPainter painter(target);
                // With DrawChildren alone the widget's own window background is left out of the
                // print.
                chart.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
            });
            preview.exec();
        }};
    return hooks;
}

TfrmAuswertMain::TfrmAuswertMain(QWidget* owner) : TfrmObjectBase(owner) {
    setObjectName("frmAuswertMain");
    setWindowTitle(FormText("Benchmarking"));
    setWindowFlags(Qt::Window);
    resize(1100, 700);
    TProjektbearbeiter* user = CurrentLogin();
    // Without a login system_ and holder_ stay null. CurrentPeriod then answers nullptr, and
    // BuildTabs leaves the window without tabs.
    system_ = user ? user->GetKernSystem() : nullptr;
    manager_ = std::make_unique<TAuswertManager>();
    if (system_) {
        // A kern object of the window's own, made to hold the current period in its member; the
        // destructor deletes it.
        holder_ = TKernObject::CreateOfClass<TPeriodeHolder>(system_);
        TSkillChecker skills(system_);
        skills.CountSkills();
        manager_->useSkills = skills.SkillCount > 0;
    }
    // These registrations decide which view BuildTabs gets for an evaluation. A registered form
    // has to derive from TfrmQorAnaKern, otherwise its tab stays empty; the chart, list and export
    // tools work only with a TfrmQorAnaKernMulti.
    provider_.RegisterForm(TAuswertBearbeiterDetail::StaticClass(), ProvidedFormClass<TfrmAnaBearbeiterSingle>(),
                           nullptr, false);
    provider_.RegisterForm(TAuswertSingle::StaticClass(), ProvidedFormClass<TfrmQorAnaKernSingle>(), nullptr, false);
    provider_.RegisterForm(TAuswertMulti::StaticClass(), ProvidedFormClass<TfrmQorAnaKernMulti>(), nullptr, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tools = new QToolBar(this);
    tools->setObjectName("ToolBar");
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto action = [tools](const char* name, const char* hint, const char* text) {
        QAction* a = tools->addAction(FormText(text));
        a->setObjectName(name);
        a->setToolTip(FormText(hint));
        // Tools start disabled, as there is no tab yet; SetTools switches them on for the active
        // view.
        a->setEnabled(false);
        return a;
    };
    btnExcel = action("btnExcel", "In Excel exportieren", "Excel");
    btnPrint = action("btnPrint", "Grafik drucken", "Drucken");
    btnSave = action("btnSave", "Grafik speichern", "Speichern");
    tools->addSeparator();
    btnGrafik = action("btnGrafik", "Grafikansicht", "Grafik");
    btnListe = action("btnListe", "Listenansicht", "Liste");
    btnGrafik->setCheckable(true);
    btnListe->setCheckable(true);
    btnListe->setChecked(true);
    tools->addSeparator();
    btnProjekttypen = action("btnProjekttypen", "Projekttypen...", "Projekttypen...");
    btnBearbeiterstufen = action("btnBearbeiterstufen", "Bearbeiter-Stufen...", "Bearbeiter-Stufen...");
    tools->addSeparator();
    tools->addWidget(new QLabel(FormText("Auswertungsperiode:  "), tools));
    cmbPeriodenAuswahl = new QComboBox(tools);
    cmbPeriodenAuswahl->setObjectName("cmbPeriodenAuswahl");
    cmbPeriodenAuswahl->setMinimumWidth(200);
    tools->addWidget(cmbPeriodenAuswahl);
    btnPerioden = new QPushButton("...", tools);
    btnPerioden->setObjectName("btnPerioden");
    btnPerioden->setFixedWidth(28);
    tools->addWidget(btnPerioden);
    tools->addWidget(new QLabel("  " + FormText("Währung") + " ", tools));
    lblWaehrung = new QLabel(tools);
    lblWaehrung->setObjectName("displaywaehrung");
    tools->addWidget(lblWaehrung);
    layout->addWidget(tools);

    auto* split = new QSplitter(this);
    TreeView = new TKernTreeWidget(split, "TreeView");
    TreeView->setObjectName("TreeView");
    if (TdmIcons* icons = Icons()) TreeView->SetImages(icons->TreeIcons());
    DescribeEntryTree(TreeView->Tree().KernProperties());
    hdlTree.SetName("hdlTree");
    // "self" yields the root itself, here the member with the user's root entries. SetRootObject
    // uses the same expression with another root.
    hdlTree.SetExpression("self");
    if (user) hdlTree.SetRoot(user->RootEintraegeMember());
    TreeView->Tree().SetKernHandle(&hdlTree);
    TreeView->Tree().OnChange = [this](TKernTreeView& tree) {
        RunReported([&] { SelectEntry(ObjectOf(tree.GetSelectedElement())); });
    };
    popDetail = new QMenu(this);
    popDetail->setObjectName("popDetail");
    itmProjektionen = popDetail->addAction(FormText("Projektionen..."));
    itmProjektionen->setObjectName("itmProjektionen");
    TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The item under the mouse becomes current first, because the selected element is read
        // from the tree right after. On empty ground there is no item, and the menu applies to the
        // selection as it stands.
        QTreeWidgetItem* item = TreeView->itemAt(at);
        if (item) TreeView->setCurrentItem(item);
        underMouse_ = ObjectOf(TreeView->Tree().GetSelectedElement());
        itmProjektionen->setVisible(HasProjections(underMouse_));
        // popup() returns at once, so the object has to wait in underMouse_ until the action is
        // triggered.
        popDetail->popup(TreeView->viewport()->mapToGlobal(at));
    });
    connect(itmProjektionen, &QAction::triggered, this, [this] { RunReported([this] { EditProjections(underMouse_, this); }); });

    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(4, 4, 4, 4);
    auto* title = new QWidget(right);
    title->setObjectName("pnlTitle");
    auto* titleLayout = new QHBoxLayout(title);
    imgIcon = new QLabel(title);
    imgIcon->setObjectName("imgIcon");
    imgIcon->setFixedSize(34, 34);
    lblTitle = new QLabel(title);
    lblTitle->setObjectName("lblTitle");
    QFont big = lblTitle->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 3);
    lblTitle->setFont(big);
    titleLayout->addWidget(imgIcon);
    titleLayout->addWidget(lblTitle, 1);
    rightLayout->addWidget(title);
    AnalysePageControl = new QTabWidget(right);
    AnalysePageControl->setObjectName("AnalysePageControl");
    AnalysePageControl->setTabPosition(QTabWidget::South);
    rightLayout->addWidget(AnalysePageControl, 1);
    split->addWidget(TreeView);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({240, 860});
    layout->addWidget(split, 1);

    connect(AnalysePageControl, &QTabWidget::currentChanged, this, [this] {
        // Qt emits currentChanged also when the first tab is added and when the current one is
        // removed. Without the flag BuildTabs would run PageChange on half-built tabs.
        if (!building_) RunReported([this] { PageChange(); });
    });
    connect(btnGrafik, &QAction::triggered, this, [this] { RunReported([this] { btnGrafikClick(); }); });
    connect(btnListe, &QAction::triggered, this, [this] { RunReported([this] { btnListeClick(); }); });
    connect(btnExcel, &QAction::triggered, this, [this] { RunReported([this] { btnExcelClick(); }); });
    connect(btnPrint, &QAction::triggered, this, [this] { RunReported([this] { btnPrintClick(); }); });
    connect(btnSave, &QAction::triggered, this, [this] { RunReported([this] { btnSaveClick(); }); });
    connect(btnProjekttypen, &QAction::triggered, this, [this] { RunReported([this] { btnProjekttypenClick(); }); });
    connect(btnBearbeiterstufen, &QAction::triggered, this,
            [this] { RunReported([this] { btnBearbeiterstufenClick(); }); });
    connect(btnPerioden, &QPushButton::clicked, this, [this] { RunReported([this] { btnPeriodenClick(); }); });
    // activated comes only from a choice by the user. FillPeriods sets the index in code, and with
    // currentIndexChanged that would lead back into SetCurrentPeriod without end.
    connect(cmbPeriodenAuswahl, &QComboBox::activated, this, [this](int index) {
        // The void pointer was made from a TAuswertPeriode* in FillPeriods, and a static_cast back
        // is valid only to that same type.
        RunReported([&] { SetCurrentPeriod(static_cast<TAuswertPeriode*>(cmbPeriodenAuswahl->itemData(index).value<void*>())); });
    });

    // The latest period is current.
    if (holder_) holder_->PeriodeMember()->SetKernObject(auswert::LatestPeriod(system_));
    // Must follow the setting of the holder's period, from which the selected row and the currency
    // label are taken.
    FillPeriods();
    // Export only with the right to export.
    btnExcel->setVisible(user && user->HasClassRight(kRightExport, nullptr, "", false));
    if (QScreen* screen = QApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

// Takes the window apart from the outside in: first the tree's callback, so that detaching the
// handle cannot select an entry in a dying window, then the forms, and last the holder and the
// manager behind the evaluations.
TfrmAuswertMain::~TfrmAuswertMain() {
    TreeView->Tree().OnChange = nullptr;
    // hdlTree is a member and is destroyed before the base class deletes the child widgets, so the
    // tree would otherwise be left with a dead handle.
    TreeView->Tree().SetKernHandle(nullptr);
    building_ = true;
    for (QPointer<TFormPanel>& panel : panels_)
        if (panel) panel->SetForm(nullptr);
    panels_.clear();
    if (holder_) holder_->Delete();
    manager_.reset();
    if (Instance() == this) Instance() = nullptr;
}

// The base class may refuse the close, and then the window stays registered. After an accepted one
// Instance() is cleared at once, so that ShowAuswertMain makes a new window even before the
// deferred deletion has run. deleteLater is needed because the window is still inside its own
// event handler.
void TfrmAuswertMain::closeEvent(QCloseEvent* event) {
    TfrmObjectBase::closeEvent(event);
    if (event->isAccepted()) {
        if (Instance() == this) Instance() = nullptr;
        deleteLater();
    }
}

// A given object replaces the user's entries as the tree's root. It is a single object, so the
// first part is told not to read it as a list before the handle gets the new root. With nullptr
// the tree keeps its present root, while root_ and the base class still take the null.
void TfrmAuswertMain::SetRootObject(TKernObject* object) {
    root_ = object;
    if (object) {
        TreeView->Tree().KernProperties().Parts().Item(0)->SetInterpretAsList(false);
        hdlTree.SetExpression("self");
        hdlTree.SetRoot(object);
    }
    TfrmObjectBase::SetRootObject(object);
}

// Answers the entry the tabs belong to, not the root object; both parameters are left unused.
TKernElement* TfrmAuswertMain::GetCurrentObject(TKernSubscriber*, bool) { return selected_; }

// Gives nullptr without a holder, with an empty member and for an object of another class, so
// callers have to check.
TAuswertPeriode* TfrmAuswertMain::CurrentPeriod() const {
    return holder_ ? dynamic_cast<TAuswertPeriode*>(holder_->PeriodeMember()->GetKernObject()) : nullptr;
}

// Setting the same period again is not a no-op: the combo box and the tabs are rebuilt, which
// brings changed period data into view.
void TfrmAuswertMain::SetCurrentPeriod(TAuswertPeriode* periode) {
    if (!holder_) return;
    holder_->PeriodeMember()->SetKernObject(periode);
    FillPeriods();
    BuildTabs();
}

void TfrmAuswertMain::FillPeriods() {
    cmbPeriodenAuswahl->clear();
    // Each row shows the period's text and, if it has a display currency, that currency after
    // three spaces. The row's data is the period's address.
    for (TAuswertPeriode* periode : auswert::PeriodsByEnd(system_)) {
        TWaehrung* shown = periode->displayWaehrungObject();
        cmbPeriodenAuswahl->addItem(
            ToQString(auswert::PeriodText(periode) + (shown ? "   " + shown->GetStringRepresentation(1) : "")),
            QVariant::fromValue<void*>(periode));
    }
    TAuswertPeriode* current = CurrentPeriod();
    // The row is found by address. With no current period, or one that is not in the list,
    // findData gives -1 and the box shows no selection.
    cmbPeriodenAuswahl->setCurrentIndex(cmbPeriodenAuswahl->findData(QVariant::fromValue<void*>(current)));
    TWaehrung* shown = current ? current->displayWaehrungObject() : nullptr;
    lblWaehrung->setText(shown ? ToQString(shown->GetStringRepresentation(1)) : QString());
}

// A tree node that is not a TEintrag counts as no selection: the title is blanked and the tabs are
// removed.
void TfrmAuswertMain::SelectEntry(TKernObject* entry) {
    selected_ = dynamic_cast<TEintrag*>(entry) ? entry : nullptr;
    ShowTitle();
    BuildTabs();
}

void TfrmAuswertMain::ShowTitle() {
    lblTitle->setText(selected_ ? ToQString(Translate(selected_->GetStringRepresentation(1))) : QString());
    auto* entry = dynamic_cast<TEintrag*>(selected_);
    // No entry is treated like a negative icon index, and both clear the picture instead of
    // leaving the previous one.
    const int index = entry ? entry->IconIndexMember()->GetAsInteger() : -1;
    imgIcon->setPixmap(index >= 0 ? LargeIconByIndex(index) : QPixmap());
}

// panels_ runs parallel to the tabs, so a tab index is also a panel index. The lower bound matters
// because currentIndex() is -1 when there are no tabs. The result is also nullptr for a tab whose
// panel is gone or has no fitting form.
TfrmQorAnaKern* TfrmAuswertMain::FormAt(int index) const {
    if (index < 0 || index >= static_cast<int>(panels_.size()) || !panels_[index]) return nullptr;
    return dynamic_cast<TfrmQorAnaKern*>(panels_[index]->GetForm());
}

// A nullptr means that the active tab has no grid and chart, or that there is no tab; the button
// handlers test for this before they act.
TfrmQorAnaKernMulti* TfrmAuswertMain::ActiveMulti() const {
    return dynamic_cast<TfrmQorAnaKernMulti*>(FormAt(AnalysePageControl->currentIndex()));
}

TAuswertBase* TfrmAuswertMain::ActiveEvaluation() const {
    TfrmQorAnaKern* form = FormAt(AnalysePageControl->currentIndex());
    return form ? form->Evaluation() : nullptr;
}

// The filter buttons also depend on the evaluation's class: one for projects gets the project
// types, one for employees the levels. When multi is false the evaluation stays null, both casts
// fail and the two are disabled with the rest.
void TfrmAuswertMain::SetTools(bool multi) {
    TAuswertBase* evaluation = multi ? ActiveEvaluation() : nullptr;
    for (QAction* a : {btnGrafik, btnPrint, btnSave, btnListe, btnExcel}) a->setEnabled(multi);
    btnProjekttypen->setEnabled(dynamic_cast<TAuswertMultiProjekte*>(evaluation) != nullptr);
    btnBearbeiterstufen->setEnabled(dynamic_cast<TAuswertMultiBearbeiter*>(evaluation) != nullptr);
}

// Throws all tabs away and builds them from the master of the selected entry and the current
// period. If either is missing, the window ends up without tabs and with its tools disabled.
// Single views are calculated here, multi views not before they become active.
void TfrmAuswertMain::BuildTabs() {
    TAuswertPeriode* periode = CurrentPeriod();
    TAuswertMaster* master = selected_ && periode ? manager_->GetMaster(selected_, periode) : nullptr;
    building_ = true;
    // The panels let go of their forms while the pages still exist; deleting a page below takes
    // its panel with it.
    for (QPointer<TFormPanel>& panel : panels_)
        if (panel) panel->SetForm(nullptr);
    panels_.clear();
    // removeTab only detaches a page, so it is deleted by hand. The others move down after each
    // removal, hence index 0 every time.
    while (AnalysePageControl->count() > 0) {
        QWidget* page = AnalysePageControl->widget(0);
        AnalysePageControl->removeTab(0);
        delete page;
    }
    for (QAction* a : {btnGrafik, btnPrint, btnSave, btnListe, btnExcel, btnProjekttypen, btnBearbeiterstufen})
        a->setEnabled(false);
    if (master) {
        TKernObjectList* evaluations = master->AuswertungenMember();
        for (int i = 0; i < evaluations->Count(); ++i) {
            auto* evaluation = dynamic_cast<TAuswertBase*>(evaluations->GetKernObject(i));
            if (!evaluation) continue;
            auto* page = new QWidget;
            page->setProperty("helpContext", HelpContext(evaluation));
            auto* pageLayout = new QVBoxLayout(page);
            pageLayout->setContentsMargins(0, 0, 0, 0);
            auto* panel = new TFormPanel(page);
            pageLayout->addWidget(panel);
            AnalysePageControl->addTab(page, ToQString(Translate(evaluation->CaptionMember()->GetAsString())));
            // Recorded for each tab that is added, even if no form is found below, to keep the
            // indexes equal. If the second of three list objects is no evaluation, the first and
            // third become tabs 0 and 1 and panels 0 and 1.
            panels_.emplace_back(panel);
            auto* form = dynamic_cast<TfrmQorAnaKern*>(provider_.GetFormFor(evaluation));
            if (!form) continue;
            panel->SetFormVisible(true);
            panel->SetForm(form);
            form->SetRootObject(evaluation);
            // Multi views are left out here, so opening an entry costs the calculation of the
            // visible one only; PageChange does the others when their tab is chosen.
            if (!dynamic_cast<TfrmQorAnaKernMulti*>(form)) {
                evaluation->Calculate();
                form->Refresh();
            }
            if (i == 0) SetTools(dynamic_cast<TfrmQorAnaKernMulti*>(form) != nullptr);
        }
    }
    building_ = false;
    // The tab signals were held back during the build, so the tab that is now current gets its
    // calculation and tool state here. A master without evaluations is fine too: there is no
    // active form, and the tools stay off.
    if (master) PageChange();
}

// Runs on a tab change, after BuildTabs and after a filter was set. Calculate has to come before
// Refresh, so that the form reads the new figures.
void TfrmAuswertMain::PageChange() {
    TfrmQorAnaKernMulti* multi = ActiveMulti();
    SetTools(multi != nullptr);
    if (TAuswertBase* evaluation = ActiveEvaluation()) {
        evaluation->Calculate();
        if (TfrmQorAnaKern* form = FormAt(AnalysePageControl->currentIndex())) form->Refresh();
    }
    // With a multi view exactly one of the two buttons is checked, following the view that the tab
    // itself remembers. Any other view leaves both unchecked.
    btnGrafik->setChecked(multi && multi->ChartShown());
    btnListe->setChecked(multi && !multi->ChartShown());
}

void TfrmAuswertMain::btnGrafikClick() {
    if (TfrmQorAnaKernMulti* multi = ActiveMulti()) multi->ShowChart(true);
    // Clicking a checkable action toggles it before triggered is emitted. A click on the already
    // checked button would leave it unchecked, so both states are set outright.
    btnGrafik->setChecked(true);
    btnListe->setChecked(false);
}

void TfrmAuswertMain::btnListeClick() {
    if (TfrmQorAnaKernMulti* multi = ActiveMulti()) multi->ShowChart(false);
    btnGrafik->setChecked(false);
    btnListe->setChecked(true);
}

void TfrmAuswertMain::btnExcelClick() {
    TfrmQorAnaKernMulti* multi = ActiveMulti();
    if (!multi) {
        Hooks().Inform(this, Translate("Diese Ansicht kann nicht in Excel exportiert werden. Bitte wählen Sie eine Liste."));
        return;
    }
    if (!CurrentPeriod()) return;
    // The title is put together from the texts on screen, the entry's heading and the tab's
    // caption, so it appears in the language shown.
    const std::string title = auswert::ExportTitle(lblTitle->text().toStdString(),
                                                   AnalysePageControl->tabText(AnalysePageControl->currentIndex()).toStdString(),
                                                   CurrentPeriod());
    ExportGridToExcel(multi->theGrid->Grid(), title, nullptr, this, multi->fontMetrics().horizontalAdvance('0'));
}

namespace {

// Gives the chart a title just for the print or the picture; on screen it has none, so it is set
// to empty afterwards. The lines are escaped because the title is read as rich text: an ampersand
// or angle bracket in a name must appear as typed, and only the line breaks joined in here act as
// markup.
void WithTitle(TfrmQorAnaKernMulti& multi, const std::vector<std::string>& lines, const std::function<void()>& run) {
    QStringList text;
    for (const std::string& line : lines) text << ToQString(line).toHtmlEscaped();
    multi.chart->setTitle(text.join("<br>"));
    run();
    multi.chart->setTitle(QString());
}

}  // namespace

void TfrmAuswertMain::btnPrintClick() {
    TfrmQorAnaKernMulti* multi = ActiveMulti();
    if (!multi || !CurrentPeriod()) return;
    const std::vector<std::string> lines = auswert::ChartTitle(
        lblTitle->text().toStdString(), AnalysePageControl->tabText(AnalysePageControl->currentIndex()).toStdString(),
        CurrentPeriod(), multi->SortCaption());
    WithTitle(*multi, lines, [&] { Hooks().Print(this, *multi->theChart); });
}

void TfrmAuswertMain::btnSaveClick() {
    TfrmQorAnaKernMulti* multi = ActiveMulti();
    if (!multi || !CurrentPeriod()) return;
    std::string file = Hooks().ChartFile(this);
    if (file.empty()) return;
    // The ending is added unless the name has it in all lower or all upper case: "chart" becomes
    // "chart.png", "chart.PNG" stays, and "chart.jpg" becomes "chart.jpg.png". The data is PNG in
    // every case.
    if (!file.ends_with(".png") && !file.ends_with(".PNG")) file += ".png";
    const std::vector<std::string> lines = auswert::ChartTitle(
        lblTitle->text().toStdString(), AnalysePageControl->tabText(AnalysePageControl->currentIndex()).toStdString(),
        CurrentPeriod(), multi->SortCaption());
    WithTitle(*multi, lines, [&] {
        // The chart laid out at the picture's size, then back at the view's.
        QChart* chart = multi->chart;
        const QSizeF shown = chart->size();
        const QSize size(900, 560);
        chart->resize(size);
        // A resize normally reaches the layout's items only with a later event. Activating it now
        // places axes and legend for 900 x 560 before the rendering below.
        if (chart->layout()) chart->layout()->activate();
        QPixmap picture(size);
        // A new pixmap has undefined content, so it is filled before anything is drawn.
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        // The source is the chart's own area of the scene, now 900 x 560 like the target, so it is
        // drawn without scaling.
        chart->scene()->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), chart->sceneBoundingRect());
        painter.end();
        // Done before saving, so the view has its old size back even when the file cannot be
        // written.
        chart->resize(shown);
        if (!picture.save(ToQString(file), "PNG"))
            throw Exception(Format(Translate("Die Datei %s konnte nicht gespeichert werden."), {file}));
    });
}

void TfrmAuswertMain::btnProjekttypenClick() {
    auto* evaluation = dynamic_cast<TAuswertMultiProjekte*>(ActiveEvaluation());
    if (!evaluation) return;
    const std::string text =
        SelectProjekttypen(TypenPopup(), system_, evaluation->ProjektTypenMember()->GetAsString());
    // After Cancel this writes back the text that was read, so no separate case is needed; the
    // evaluation is calculated again either way.
    evaluation->ProjektTypenMember()->SetAsString(text);
    PageChange();
}

void TfrmAuswertMain::btnBearbeiterstufenClick() {
    auto* evaluation = dynamic_cast<TAuswertMultiBearbeiter*>(ActiveEvaluation());
    if (!evaluation) return;
    const std::string text = SelectBearbeiterStufen(StufenPopup(), system_, evaluation->StufenMember()->GetAsString());
    evaluation->StufenMember()->SetAsString(text);
    PageChange();
}

void TfrmAuswertMain::btnPeriodenClick() {
    TProjektbearbeiter* user = CurrentLogin();
    // The button itself stays enabled; without a login or the write right on "periode" a click
    // does nothing.
    if (!user || !user->HasClassRight(kRightWrite, TAuswertMaster::StaticClass(), "periode", false)) return;
    Hooks().Periods(this, system_, CurrentPeriod());
    // The period is read afresh after the dialog, not kept in a pointer from before.
    // SetCurrentPeriod then refills the combo box and rebuilds the tabs, so edits made in the
    // dialog show up.
    SetCurrentPeriod(auswert::PeriodAfterDialog(system_, CurrentPeriod()));
}

// The owner counts only when the window is made. Later calls ignore it and bring the existing
// window to the front.
TfrmAuswertMain* ShowAuswertMain(QWidget* owner) {
    if (!Instance()) Instance() = TfrmBase::Create<TfrmAuswertMain>(owner);
    Instance()->show();
    Instance()->raise();
    return Instance();
}

TfrmAuswertMain* AuswertMainInstance() { return Instance(); }

}  // namespace kalmor
