/*
 * Builds and runs the editor form that shows one rate table as a grid of employee levels (rows) by
 * rate levels (columns). The row list comes from a handle evaluated on the root, while two
 * subscribed queues refill the currency list and rebuild the rate columns when the data they watch
 * changes. A cell holds no value of its own: its renderer combines the shown table, the column's
 * rate level, the row's employee level and the current rate kind. Choosing a currency, activity or
 * kind therefore only changes shared state and repaints. SetRootObject must store the root before
 * it activates the queues, because their callbacks read it.
 */
#include "gui/business/services/frmTariftabelle.h"

#include <QAction>
#include <QButtonGroup>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/core/SystemContext.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "gui/business/services/TariftabelleRules.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/dialogs/GridToExcelDialog.h"
#include "gui/dialogs/ObjectPopup.h"
#include "gui/platform/QtText.h"
#include "gui/platform/dmIcons.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"
#include "reports/office/GridExport.h"

namespace kalmor {

namespace {

// Rate columns start at this index, so it is also the offset between a grid column and its entry
// in steps_, and the count at which the column rebuild stops deleting.
constexpr int kFixedColumns = 2;  // the indicator and the employee levels
constexpr int kTitleIcon = 33;    // the rate levels' icon

QString Tr(const char* text) { return ToQString(Translate(text)); }

// Gives nullptr for a missing element as well as for a value that is no TKernObject, so callers
// need just one check after their own cast.
TKernObject* ObjectOf(TKernElement* element) { return dynamic_cast<TKernObject*>(element ? element->GetValue() : nullptr); }

TKernSystem* SystemOf(TKernObject* root) {
    return root ? root->GetKernSystem() : nullptr;
}

}  // namespace

// Returns a reference to one function object shared by all forms of this class, so an assignment
// through it replaces the picker for the whole process until it is assigned again.
TfrmTariftabelle::TChooseActivity& TfrmTariftabelle::ChooseActivity() {
    static TChooseActivity choose = [] { return SelectObjectFromList("taetigkeit", nullptr, true); };
    return choose;
}

TfrmTariftabelle::TfrmTariftabelle()
    : queWaehrungen(this), queTarifstufen(this), kind_(std::make_unique<TBAInteger>(nullptr)) {
    setObjectName("frmTariftabelle");
    setWindowTitle(Tr("Tariftabelle"));
    resize(760, 480);
    // Kind 0 matches btnAnsatz[0], which is checked further down, so the stored kind and the
    // pressed button agree from the start.
    kind_->SetAsInteger(0);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    pnlTitle = new QWidget(this);
    pnlTitle->setObjectName("pnlTitle");
    pnlTitle->setAutoFillBackground(true);
    pnlTitle->setBackgroundRole(QPalette::Base);
    auto* title = new QHBoxLayout(pnlTitle);
    title->setContentsMargins(6, 4, 6, 4);
    imgTitle = new QLabel(pnlTitle);
    imgTitle->setObjectName("imgTitle");
    imgTitle->setFixedSize(34, 34);
    auto* caption = new QLabel(Tr("Tariftabellen"), pnlTitle);
    caption->setObjectName("lblTitle");
    QFont bold = caption->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 3);
    caption->setFont(bold);
    title->addWidget(imgTitle);
    title->addWidget(caption, 1);
    page->addWidget(pnlTitle);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(6, 6, 6, 6);
    page->addLayout(body, 1);
    auto* left = new QVBoxLayout;
    body->addLayout(left);
    left->addWidget(new QLabel(Tr("Währungen:"), this));
    lbxWaehrungen = new QListWidget(this);
    lbxWaehrungen->setObjectName("lbxWaehrungen");
    lbxWaehrungen->setFixedWidth(180);
    left->addWidget(lbxWaehrungen, 1);
    left->addWidget(new QLabel(Tr("Tätigkeiten:"), this));
    lbxTaetigkeiten = new QListWidget(this);
    lbxTaetigkeiten->setObjectName("lbxTaetigkeiten");
    lbxTaetigkeiten->setFixedWidth(180);
    left->addWidget(lbxTaetigkeiten, 1);
    popTaetigkeiten = new QMenu(this);
    popTaetigkeiten->setObjectName("popTaetigkeiten");
    itmTaetigkeitHinzufuegen = popTaetigkeiten->addAction(Tr("Tätigkeit hinzufügen"));
    itmTaetigkeitHinzufuegen->setObjectName("itmTaetigkeitHinzufuegen");
    itmTaetigkeitEntfernen = popTaetigkeiten->addAction(Tr("Tätigkeit entfernen"));
    itmTaetigkeitEntfernen->setObjectName("itmTaetigkeitEntfernen");
    lbxTaetigkeiten->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lbxTaetigkeiten, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popTaetigkeiten->popup(lbxTaetigkeiten->mapToGlobal(at)); });
    left->addWidget(new QLabel(Tr("Angezeigter Ansatz:"), this));
    auto* kinds = new QButtonGroup(this);
    // With an exclusive group, clicking the pressed button again leaves it pressed, so the user
    // cannot reach a state without a chosen kind.
    kinds->setExclusive(true);
    const char* kindCaptions[] = {"Externer Ansatz", "Kostensatz", "Ansatz Bearbeiter", "Tagespauschale"};
    // The loop index is at once the caption's position, the button's group id and its place in
    // btnAnsatz. The order of the captions must therefore stay in step with the rate kinds.
    for (int kind = 0; kind < 4; ++kind) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString("btnAnsatz%1").arg(kind));
        button->setText(Tr(kindCaptions[kind]));
        button->setCheckable(true);
        button->setFixedWidth(180);
        kinds->addButton(button, kind);
        left->addWidget(button);
        btnAnsatz[kind] = button;
        // The clicked signal comes from the user and not from setChecked, so checking the first
        // button below runs no handler while the grid does not exist yet.
        connect(button, &QToolButton::clicked, this, [this] { RunReported([this] { btnAnsatzClick(); }); });
    }
    btnAnsatz[0]->setChecked(true);

    auto* right = new QVBoxLayout;
    body->addLayout(right, 1);
    right->addWidget(new QLabel(Tr("Zugehörige Tariftabelle:"), this));
    grdTarif = new TKernObjectGrid(this, "grdTarif");
    grdTarif->setObjectName("grdTarif");
    right->addWidget(grdTarif, 1);
    grdTarifEditing = new TKernGridCellEditing(grdTarif->View());
    grdTarifEditing->setObjectName("grdTarifEditing");

    auto* tools = new QWidget(this);
    tools->setObjectName("tlbBottom");
    auto* bar = new QHBoxLayout(tools);
    bar->setContentsMargins(6, 2, 6, 4);
    btnExcel = new QToolButton(tools);
    btnExcel->setObjectName("btnExcel");
    btnExcel->setText(Tr("Excel"));
    btnExcel->setToolTip(Tr("Liste in Excel übertragen"));
    bar->addWidget(btnExcel);
    bar->addStretch(1);
    page->addWidget(tools);
    connect(btnExcel, &QToolButton::clicked, this, [this] { RunReported([this] { btnExcelClick(); }); });
    // This signal also fires when code clears the list or sets its row, which is why
    // lbxWaehrungenChange has to look at filling_.
    connect(lbxWaehrungen, &QListWidget::currentRowChanged, this,
            [this] { RunReported([this] { lbxWaehrungenChange(); }); });
    // itemClicked is used instead of a row change, so refilling the list does not switch the
    // table, and a click on the row that is already current still shows its table.
    connect(lbxTaetigkeiten, &QListWidget::itemClicked, this,
            [this] { RunReported([this] { lbxTaetigkeitenClick(); }); });
    connect(itmTaetigkeitHinzufuegen, &QAction::triggered, this,
            [this] { RunReported([this] { itmTaetigkeitHinzufuegenClick(); }); });
    connect(itmTaetigkeitEntfernen, &QAction::triggered, this,
            [this] { RunReported([this] { itmTaetigkeitEntfernenClick(); }); });

    hdlTariftabelle.SetName("hdlTariftabelle");
    hdlTariftabelle.SetExpression("self");
    hdlBearbeiterStufen.SetName("hdlBearbeiterStufen");
    hdlBearbeiterStufen.SetExpression("self");
    // Computes the grid's rows: a fresh list of the employee levels in the root's system. The
    // subscriber is passed on only when resubscribing is asked for; otherwise the list is built
    // without placing subscriptions.
    hdlBearbeiterStufen.SetOnMakeKernCurrent([](TObject*, TKernElement* root, const std::string&,
                                                TKernSubscriber* subscriber, TKernIndirectElement* result,
                                                bool resubscribe) {
        TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
        // Placed before the check for a system, so a root whose value yields none yet is still
        // watched and the rows are worked out again when that value changes.
        if (root && watch) root->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
        TKernSystem* system = SystemOf(ObjectOf(root));
        if (!system) {
            result->SetReferenceValue(nullptr);
            return;
        }
        TKernObjectList* levels = TKernObjectList::CreateTypedList(system, TBearbeiterStufe::StaticClass());
        for (TBearbeiterStufe* level : GridEmployeeLevels(system, watch, resubscribe)) levels->AddKernObject(level);
        result->SetOwnedValue(levels);
    });
    hdlRoot.SetName("hdlRoot");
    hdlRoot.SetExpression("self");
    // The rows hang on hdlRoot, so setting its root in SetRootObject is enough to supply them; the
    // list handle gets no root of its own.
    hdlBearbeiterStufen.SetKernHandle(&hdlRoot);

    TxonKernGrid& grid = grdTarif->Grid();
    grid.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goEditing | goTabs);
    grid.DefaultColWidth = 100;
    grid.DefaultRowHeight = 19;
    grid.SetShowSummary(false);
    // The first added column is the narrow indicator and the second the employee level. Together
    // they are the kFixedColumns, so another column added here would shift the mapping to the rate
    // levels.
    grid.AddColumn()->SetWidth(11);
    xongrid::TKernGridColumn* levels = grid.AddColumn();
    levels->Title().SetCaption("");
    levels->KernProperties().SetExpression("self");
    // The level's name is translated for display, which makes the shown text differ from the
    // stored one. Modifying is refused below, so a translation is never written back as the name.
    rndStufe.OnGetAsString = [](TKernDirectElement* element, int32_t, const std::string&) {
        auto* level = dynamic_cast<TBearbeiterStufe*>(ObjectOf(element));
        return level ? Translate(level->BezeichnungMember()->GetAsString()) : std::string();
    };
    rndStufe.OnSubscribe = [](TKernElement* element, int32_t, const std::string&, TKernSubscriber* subscriber) {
        if (auto* level = dynamic_cast<TBearbeiterStufe*>(ObjectOf(element)); level && subscriber)
            level->BezeichnungMember()->DefaultSubscribe(subscriber, RequestResubscribe);
    };
    rndStufe.OnMayModify = [](TKernElement*, int32_t, const std::string&, TKernSubscriber*) { return false; };
    levels->KernProperties().SetRenderer(&rndStufe);
    levels->SetWidth(140);
    levels->ColReadOnly = true;
    grid.SetFixedCols(kFixedColumns);
    grid.SetKernHandle(&hdlBearbeiterStufen);
    grid.SetAddMode(TxonAddMode::amNone);

    queWaehrungen.Name = "queWaehrungen";
    // The callbacks are only assigned here. The queues become active in SetRootObject, once root_
    // is set.
    queWaehrungen.OnMakeKernCurrent = [this](TKernSubscriber* s, bool r) { queWaehrungenMakeKernCurrent(s, r); };
    queTarifstufen.Name = "queTarifstufen";
    queTarifstufen.OnMakeKernCurrent = [this](TKernSubscriber* s, bool r) { queTarifstufenMakeKernCurrent(s, r); };
}

// The columns hold plain pointers to rndStufe and to the renderers in columnRenderers_. Those
// members are destroyed before the base class deletes the child widgets, the grid among them, so
// the pointers must be taken out here. The queues are switched off first, so that no rebuild can
// add columns during the teardown.
TfrmTariftabelle::~TfrmTariftabelle() {
    queWaehrungen.SetActive(false);
    queTarifstufen.SetActive(false);
    grdTarifEditing->CloseEditor(false);
    TxonKernGrid& grid = grdTarif->Grid();
    for (int i = 0; i < grid.Columns().Count(); ++i) grid.Columns().GetItem(i)->KernProperties().SetRenderer(nullptr);
    grid.SetKernHandle(nullptr);
    hdlBearbeiterStufen.SetKernHandle(nullptr);
}

void TfrmTariftabelle::FormCreate() {
    TProvidedFrm<TfrmObjectBase>::FormCreate();
    const QPixmap icon = LargeIconByIndex(kTitleIcon);
    if (!icon.isNull()) imgTitle->setPixmap(icon.scaled(34, 34, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Brings kind_ in line with the checked button, since no click has happened yet.
    btnAnsatzClick();
}

// root_ and hdlRoot are set before the queues are activated, because both callbacks take their
// system from root_. Without a login the export button is hidden, just as it is without the export
// right.
void TfrmTariftabelle::SetRootObject(TKernObject* root) {
    root_ = root;
    hdlRoot.SetRoot(root);
    TProjektbearbeiter* login = SessionLogin(BusinessSession());
    btnExcel->setVisible(login && login->HasClassRight(kRightExport, nullptr, "", false, nullptr));
    queWaehrungen.SetActive(true);
    queTarifstufen.SetActive(true);
}

TKernObject* TfrmTariftabelle::GetRootObject() { return root_; }

// ------------------------------------------------------------ currencies

void TfrmTariftabelle::queWaehrungenMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    // Must be read before currencies_ is replaced and the list cleared, since CurrentWaehrung
    // looks up the list's row in currencies_. The pointer is only compared afterwards and not
    // dereferenced, so it does no harm if that currency has left the list.
    TWaehrung* current = CurrentWaehrung();
    currencies_ = OfferedCurrencies(SystemOf(root_), resubscribe ? subscriber : nullptr, resubscribe);
    // Clearing the list and setting the row both emit currentRowChanged while list and vector may
    // not match. The flag suppresses those calls, and the handler runs once at the end, even if
    // the row number has stayed the same.
    filling_ = true;
    lbxWaehrungen->clear();
    // Falls back to the first currency, or to no row when there is none. If the second of two
    // currencies was selected at row 1 and a new one now comes before both, the loop finds it at
    // row 2 and the selection follows it.
    int row = currencies_.empty() ? -1 : 0;
    for (size_t i = 0; i < currencies_.size(); ++i) {
        lbxWaehrungen->addItem(ToQString(currencies_[i]->GetStringRepresentation(1)));
        if (currencies_[i] == current) row = static_cast<int>(i);
    }
    lbxWaehrungen->setCurrentRow(row);
    filling_ = false;
    lbxWaehrungenChange();
}

TWaehrung* TfrmTariftabelle::CurrentWaehrung() const {
    const int row = lbxWaehrungen->currentRow();
    // Row i of the list belongs to currencies_[i]. Without a selection currentRow is -1, which
    // gives nullptr.
    return row >= 0 && row < static_cast<int>(currencies_.size()) ? currencies_[row] : nullptr;
}

// A change of currency starts again with the table for no activity, because the activity rows of
// the previous currency are gone after the refill.
void TfrmTariftabelle::lbxWaehrungenChange() {
    if (filling_) return;
    FillTaetigkeiten();
    ShowTable(nullptr);
    btnAnsatzClick();
}

// ------------------------------------------------------------ activities

void TfrmTariftabelle::FillTaetigkeiten() {
    // Rows and activities_ are cleared and filled together, as the click handlers use the row
    // number as an index into activities_. Without a currency both stay empty.
    lbxTaetigkeiten->clear();
    activities_.clear();
    TWaehrung* currency = CurrentWaehrung();
    if (!currency) return;
    for (const TActivityItem& item : ActivityItems(currency)) {
        lbxTaetigkeiten->addItem(ToQString(item.Text));
        activities_.push_back(item.Activity);
    }
}

// A null activity asks for the currency's table without an activity. Without a currency the handle
// gets a null root, ShownTable returns nullptr and the rate cells become empty.
void TfrmTariftabelle::ShowTable(TTaetigkeit* activity) {
    TWaehrung* currency = CurrentWaehrung();
    hdlTariftabelle.SetRoot(currency ? TTariftabelle::GetTabelle(currency, activity) : nullptr);
    // The row elements are employee levels, which do not change with the table, so the repaint is
    // requested directly.
    grdTarif->View().viewport()->update();
}

// The handle is the one place that holds the shown table. Renderers, removal and export ask here
// each time instead of keeping a pointer that could go stale.
TTariftabelle* TfrmTariftabelle::ShownTable() {
    return dynamic_cast<TTariftabelle*>(ObjectOf(hdlTariftabelle.GetValue()));
}

void TfrmTariftabelle::lbxTaetigkeitenClick() {
    const int row = lbxTaetigkeiten->currentRow();
    // Without a valid row this falls back to the table for no activity.
    ShowTable(row >= 0 && row < static_cast<int>(activities_.size()) ? activities_[row] : nullptr);
}

void TfrmTariftabelle::itmTaetigkeitHinzufuegenClick() {
    TWaehrung* currency = CurrentWaehrung();
    // The create right is checked before the picker opens, so a user without it is not asked to
    // choose in vain.
    if (!currency || !TBusinessClassesRoot::CheckCreate(TTariftabelle::StaticClass(), BusinessSession())) return;
    auto* activity = dynamic_cast<TTaetigkeit*>(ChooseActivity()());
    if (!activity) return;
    TKernMultiLink* tables = currency->TarifeMember();
    // Keeps to one table for each activity within a currency: if the chosen activity already has
    // one, nothing is created.
    for (int i = 0; i < tables->Count(); ++i)
        if (auto* table = dynamic_cast<TTariftabelle*>(tables->GetKernObject(i)); table && table->TaetigkeitObject() == activity)
            return;
    auto* table = static_cast<TTariftabelle*>(currency->GetKernSystem()->CreateNewObjectByExpressionName("Tariftabelle"));
    table->SetWaehrungObject(currency);
    table->SetTaetigkeitObject(activity);
    // Refilled only after both links are set, since the list is built from the currency's
    // activities. The table shown in the grid stays the same; the new one appears once its row is
    // clicked.
    FillTaetigkeiten();
}

void TfrmTariftabelle::itmTaetigkeitEntfernenClick() {
    const int row = lbxTaetigkeiten->currentRow();
    TWaehrung* currency = CurrentWaehrung();
    TTaetigkeit* activity = row >= 0 && row < static_cast<int>(activities_.size()) ? activities_[row] : nullptr;
    if (!activity || !currency) return;
    TTariftabelle* table = TTariftabelle::GetTabelle(currency, activity);
    // The table found must really belong to the chosen activity. This keeps a table for another
    // activity, or for none, from being deleted in its place.
    if (!table || table->TaetigkeitObject() != activity) return;
    if (!table->CheckRight(BusinessSession(), kRightDelete)) return;
    // The handle and the cells refer to the shown table, so the display moves to the table for no
    // activity before the object is deleted.
    if (ShownTable() == table) ShowTable(nullptr);
    table->Delete();
    FillTaetigkeiten();
}

// ------------------------------------------------------------ the grid

int TfrmTariftabelle::RateKind() const { return kind_->GetAsInteger(); }

// Takes the kind from the buttons' state, not from the click, which is why it can also be called
// on creation and after a change of currency.
void TfrmTariftabelle::btnAnsatzClick() {
    // Comes before kind_ changes, because OnSetAsString reads the kind at the moment of storing.
    // Text stored by this close thus goes to the kind under which it was typed.
    grdTarifEditing->CloseEditor(true);
    std::array<bool, 4> pressed{};
    for (int kind = 0; kind < 4; ++kind) pressed[kind] = btnAnsatz[kind]->isChecked();
    const int kind = RateKindOfButtons(pressed);
    // Written only on a real difference, so the cells subscribed to kind_ are not told to
    // resubscribe for nothing.
    if (kind_->GetAsInteger() != kind) kind_->SetAsInteger(kind);
    grdTarif->View().viewport()->update();
}

// Column 3 gives index 1 and so the second rate level, while column 1 gives -1 and nullptr.
// Columns beyond the last rate level give nullptr too.
TTarifstufe* TfrmTariftabelle::RateLevelOfColumn(int column) const {
    const int index = column - kFixedColumns;
    return index >= 0 && index < static_cast<int>(steps_.size()) ? steps_[index] : nullptr;
}

// Binds one renderer to one rate level. The level is captured as a pointer, so the renderer has to
// be replaced when the levels change; table and kind are looked up at each call and need no new
// renderer.
void TfrmTariftabelle::SetUpColumnRenderer(TKernAsStringRenderer& renderer, TTarifstufe* step) {
    renderer.OnGetAsString = [this, step](TKernDirectElement* element, int32_t, const std::string&) {
        auto* level = dynamic_cast<TBearbeiterStufe*>(ObjectOf(element));
        TTariftabelle* table = ShownTable();
        return table && level ? table->GetAnsatzWithTypAsString(step, level, RateKind()) : std::string();
    };
    renderer.OnSubscribe = [this, step](TKernElement* element, int32_t, const std::string&, TKernSubscriber* subscriber) {
        if (!subscriber) return;
        // The kind and the handle's value are watched before the check for a table, so a cell that
        // is empty for lack of one still notices when a table is set.
        kind_->AddSubscription(subscriber, KernEventSet({EventValueChanged}), RequestResubscribe);
        hdlTariftabelle.GetValueElement()->AddSubscription(subscriber, KernEventSet({EventValueChanged}),
                                                            RequestResubscribe);
        TTariftabelle* table = ShownTable();
        if (!table) return;
        // Watching the collection of rates covers a combination without a rate row: there is no
        // member to subscribe to until such a row is added.
        table->AnsaetzeMember()->DefaultSubscribe(subscriber, RequestResubscribe);
        auto* level = dynamic_cast<TBearbeiterStufe*>(ObjectOf(element));
        TSystemContext context;
        // All four amounts of the row are watched, whichever kind is shown. A missing level or
        // rate row simply adds no further subscriptions.
        if (TAnsatz* row = level ? table->GetAnsatz(step, level) : nullptr)
            for (TKernElement* rate : {static_cast<TKernElement*>(row->AnsatzExtMember()),
                                       static_cast<TKernElement*>(row->AnsatzKostenMember()),
                                       static_cast<TKernElement*>(row->AnsatzBearbeiterMember()),
                                       static_cast<TKernElement*>(row->TagespauschaleExtMember())})
                rate->AddSubscription(subscriber, KernEventSet({EventValueChanged}), RequestResubscribe);
    };
    // Passes the subscriber on to the rights check, unlike OnSetAsString, which checks the same
    // right again at the moment of storing and needs no notification.
    renderer.OnMayModify = [this](TKernElement*, int32_t, const std::string&, TKernSubscriber* subscriber) {
        TTariftabelle* table = ShownTable();
        return table && table->CheckRight(BusinessSession(), kRightWrite, "ansaetze", subscriber);
    };
    renderer.OnSetAsString = [this, step](TKernDirectElement* element, const std::string& value, int32_t,
                                          const std::string&) {
        TTariftabelle* table = ShownTable();
        if (!table || !table->CheckRight(BusinessSession(), kRightWrite, "ansaetze")) return;
        StoreRateText(table, step, dynamic_cast<TBearbeiterStufe*>(ObjectOf(element)), RateKind(), value);
    };
}

void TfrmTariftabelle::queTarifstufenMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    // The levels are fetched with the subscriber, so a change in what GridRateLevels watches runs
    // this rebuild again.
    std::vector<TTarifstufe*> steps = GridRateLevels(SystemOf(root_), watch, resubscribe);
    if (watch)
        for (TTarifstufe* step : steps) step->BezeichnungMember()->DefaultSubscribe(watch, RequestResubscribe);
    // An open editor may sit in a column that is about to be deleted, so it is closed while
    // columns, renderers and steps_ still fit together.
    grdTarifEditing->CloseEditor(true);
    TxonKernGrid& grid = grdTarif->Grid();
    // Keeps the old renderers alive until the function returns, because the columns still point to
    // them while they are being removed one by one.
    std::vector<std::unique_ptr<TKernAsStringRenderer>> previous = std::move(columnRenderers_);
    columnRenderers_.clear();
    // Deletes from the right, so the fixed columns keep their positions. With three rate columns
    // the count is 5, and columns 4, 3 and 2 go in turn until 2 remain.
    while (grid.Columns().Count() > kFixedColumns) {
        const int last = grid.Columns().Count() - 1;
        grid.Columns().GetItem(last)->KernProperties().SetRenderer(nullptr);
        if (grid.Columns().Count() >= 3) grid.DeleteColumn(last);
        else break;
    }
    // Replaced in the same pass as the columns, since RateLevelOfColumn relies on steps_ having
    // the order of the rate columns.
    steps_ = steps;
    for (TTarifstufe* step : steps_) {
        auto renderer = std::make_unique<TKernAsStringRenderer>();
        SetUpColumnRenderer(*renderer, step);
        xongrid::TKernGridColumn* column = grid.AddColumn();
        // The caption is a copied text and does not follow the level by itself. That is why the
        // names are subscribed above: a renamed level leads to a rebuild.
        column->Title().SetCaption(Translate(step->BezeichnungMember()->GetAsString()));
        // The expression yields the row's employee level, not a rate; the renderer turns it into
        // the cell's amount.
        column->KernProperties().SetExpression("self");
        column->KernProperties().SetRenderer(renderer.get());
        column->SetAlignment(TKernAlignment::Right);
        // Each rebuild starts at the default width, so a width dragged by the user lasts until the
        // rate levels next change.
        column->SetWidth(grid.DefaultColWidth);
        // The column already holds the renderer's address. Moving the unique_ptr, or the vector
        // growing, does not move the renderer itself, so that address stays valid.
        columnRenderers_.push_back(std::move(renderer));
    }
}

// ------------------------------------------------------------ the export

std::string TfrmTariftabelle::ExportTitle() { return TariffExportTitle(ShownTable(), RateKind()); }

// Rows are counted with the header rows included. With one fixed row, grid row 3 is list element
// 2, while row 0 gives -1 and thus no level. The texts are formed just as the renderers form them,
// so the export matches the screen.
void TfrmTariftabelle::ExportCell(int column, int row, TGridCell& cell) {
    TxonKernGrid& grid = grdTarif->Grid();
    const int dataRow = row - grid.GetFixedRows();
    TKernList* list = grid.GetKernList();
    auto* level = list && dataRow >= 0 && dataRow < list->Count()
                      ? dynamic_cast<TBearbeiterStufe*>(ObjectOf(list->GetElement(dataRow)))
                      : nullptr;
    TTarifstufe* step = RateLevelOfColumn(column);
    if (row < grid.GetFixedRows()) {
        cell.Text(step ? Translate(step->BezeichnungMember()->GetAsString()) : std::string());
    } else if (!step) {
        // A column without a rate level belongs to the fixed ones and gives the employee level's
        // name.
        cell.Text(level ? Translate(level->BezeichnungMember()->GetAsString()) : std::string());
    } else {
        TTariftabelle* table = ShownTable();
        cell.Text(table && level ? table->GetAnsatzWithTypAsString(step, level, RateKind()) : std::string());
    }
}

void TfrmTariftabelle::btnExcelClick() {
    // The export reads the rates from the table and not from the editor, so an open editor is
    // closed first.
    grdTarifEditing->CloseEditor(true);
    ExportGridToExcel(
        grdTarif->Grid(), ExportTitle(), [this](int column, int row, TGridCell& cell) { ExportCell(column, row, cell); },
        this, QFontMetrics(grdTarif->font()).horizontalAdvance('0'));
}

TFormClass TariftabelleFormClass() { return ProvidedFormClass<TfrmTariftabelle>(); }

}  // namespace kalmor
