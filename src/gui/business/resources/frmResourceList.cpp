/*
 * Shows and edits a planning grid whose rows and interval columns come from a TResourceContainer.
 * Data reaches the screen through three queues that subscribe to the container: one rebuilds the
 * columns, one refreshes the top panel and headers, one feeds a nested form of the same class for
 * the current row. Input goes the other way: buttons, combo box, menu and cell renderers write to
 * the container or its columns, and the subscriptions bring the change back. Column expressions
 * are the key that ties a grid column to its interval, its template and its extra settings. The
 * queues start inactive, so SetRootObject must come before anything is displayed.
 */
#include "gui/business/resources/frmResourceList.h"

#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QShowEvent>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/SettingsByName.h"
#include "business/common/qorSessionAccess.h"
#include "business/resources/ResourcePlan.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "gui/business/resources/ResourceListRules.h"
#include "gui/business/resources/dlgResourceValues.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/xonKernDatePicker.h"
#include "gui/dialogs/ObjectPopup.h"
#include "gui/platform/Guarded.h"
#include "gui/platform/QtText.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "kern/xonAttributes.h"

namespace kalmor {

namespace {

// Accepts null, and answers null when the element's value is not an object.
TKernObject* ObjectOf(TKernElement* element) {
    return dynamic_cast<TKernObject*>(element ? element->GetValue() : nullptr);
}

// Does nothing without a subscriber. The queue methods rely on this: they pass null when a run
// should only refresh the display and leave the subscriptions as they are.
template <class E>
void Watch(E* element, TKernSubscriber* subscriber) {
    if (element && subscriber) element->DefaultSubscribe(subscriber, RequestReevaluate);
}

// Whether the class list holds the class or one of its ancestors.
bool ListHolds(TBATypeList* list, TClass cls) {
    if (!list || !cls) return false;
    // Missing entries are passed over. A list that names a base class also matches each class
    // derived from it.
    for (int i = 0; i < list->Count(); ++i)
        if (TKernClassRTInfo* info = list->Items(i); info && cls->InheritsFrom(info->GetObjectClass())) return true;
    return false;
}

// A role knows its link type through the side it stands on: as side A it answers role B, as side B
// role A. Null when it is attached to neither.
TLinkRolle* OppositeOf(TLinkRolle* role) {
    if (TLinkTyp* typ = role->LinkAObject()) return typ->RolleBObject();
    if (TLinkTyp* typ = role->LinkBObject()) return typ->RolleAObject();
    return nullptr;
}

// A phase is shown with its project in front, so phase "Design" of project "Tower" reads "Tower
// Design". The project comes from the first entry of the parent list, or from the phase itself
// when that list is empty. Any other object shows its own text.
constexpr const char* kSubDetailLabel =
    "if detailobj->oclIsTypeOf(Projektphase) then if "
    "detailobj->oclAsType(Projektphase).parentlist.list->size>0 then "
    "detailobj->oclAsType(Projektphase).parentlist.list->first->oclAsType(ProjektPhase).projekt.asstring else "
    "detailobj->oclAsType(Projektphase).projekt.asstring endif + ' ' + detailobj.asstring else "
    "detailobj.asstring endif";

}  // namespace

// ------------------------------------------------------------- renderers

TResourceCellRenderer::TResourceCellRenderer(TfrmResourceList& form, TKind kind) : form_(form), kind_(kind) {
    // The text, the subscriptions and the right through this renderer, not
    // the plain evaluation (which refuses every derived member).
    OnMayModify = [this](TKernElement* element, int32_t representation, const std::string& expression,
                         TKernSubscriber* subscriber) {
        return DefaultMayModify(element, representation, expression, subscriber);
    };
    // Bold depends on the row and applies to every kind of cell; the colour applies to planned
    // minutes alone. There kValueGesetzt gives green and kValueGemischt orange, and other value
    // types keep the normal colour.
    OnSetFont = [this](TKernDirectElement* element, TFontSpec& font, int32_t, const std::string& expression) {
        if (form_.IsBoldRow(element)) font.Styles.Bold = true;
        if (kind_ != TKind::Plan) return;
        TResourceSpalte* column = TfrmResourceList::ColumnOf(element, expression);
        if (!column) return;
        const int32_t type = column->ValueTypeMember()->GetAsInteger();
        if (type == kValueGesetzt) font.Color = TColor::FromRGB(0, 128, 0);
        else if (type == kValueGemischt) font.Color = TColor::FromRGB(255, 128, 0);
    };
    // Cells with the row's name stop here and get no colour handler.
    if (kind_ == TKind::RowName) return;
    // The colour expression on the row, or on the first row below an
    // employee (whose available time is the same on every row).
    OnGetColor = [this](TKernElement* element, const std::string& colorExpression, TKernSubscriber* subscriber) {
        // Each case without a usable colour answers 0: no expression, no element, no value, blank
        // text, an unknown colour name or a failing evaluation.
        if (colorExpression.empty() || !element) return 0;
        TKernElement* row = element;
        TResourceContainer* container = form_.GetResourceContainer();
        if (container && dynamic_cast<TProjektbearbeiter*>(container->ParentEintragMember()->GetKernObject())) {
            TKernObjectList* rows = container->zeilenMember();
            if (rows->Count() > 0) row = rows->GetKernObject(0);
        }
        try {
            TKernIndirectElement result;
            // The cell's subscriber goes along, so a change in what the expression reads also
            // refreshes the colour.
            row->EvaluateAndSubscribeToExpression(colorExpression, subscriber, &result, false);
            auto* value = dynamic_cast<TKernDirectElement*>(result.GetValue());
            if (!value) return 0;
            const std::string text = text::Trim(value->GetStringRepresentation(1));
            if (text.empty()) return 0;
            if (text::SameText(text, "clTransparent")) return clWhite.Value;
            const std::optional<TColor> color = ColorFromText(text);
            return color ? color->Value : 0;
        } catch (const std::exception&) {
            return 0;
        }
    };
}

// Looked up anew at each call. The result can be null, and the methods below then fall back to the
// default handling.
TKernAsStringRenderer* TResourceCellRenderer::Minutes() const {
    return form_.SharedRenderers().Find("dbmQOR", "MinuteRenderer");
}

std::string TResourceCellRenderer::GetAsStringAndSubscribe(TKernElement* element, int32_t representation,
                                                           const std::string& expression,
                                                           TKernSubscriber* subscriber) {
    TKernAsStringRenderer* minutes = kind_ == TKind::RowName ? nullptr : Minutes();
    // OnSetFont picks the colour from the value type but gets no subscriber. The subscription is
    // therefore made here, with the text; without it a cell whose type alone changes would keep
    // its old colour.
    if (kind_ == TKind::Plan && subscriber)
        if (TResourceSpalte* column = TfrmResourceList::ColumnOf(element, expression))
            column->ValueTypeMember()->DefaultSubscribe(subscriber, RequestReevaluate);
    if (!minutes) return DefaultGetAsStringAndSubscribe(element, representation, expression, subscriber);
    return minutes->GetAsStringAndSubscribe(element, representation, expression, subscriber);
}

void TResourceCellRenderer::SetAsString(TKernElement* element, const std::string& value, int32_t representation,
                                        const std::string& expression) {
    // Planned minutes are written through the column object, not through the element. A result of
    // 90 minutes is passed as the text "90", while blank input is passed as empty text, which is
    // not the same as "0". A cell without a column ignores the input.
    if (kind_ == TKind::Plan) {
        TResourceSpalte* column = TfrmResourceList::ColumnOf(element, expression);
        if (!column) return;
        const std::string typed = text::Trim(value);
        column->SetPlanMinuten(typed.empty() ? std::string() : std::to_string(StrToMinutes(typed, 1)));
        return;
    }
    // Available time goes through the minute renderer; row names, or a missing minute renderer,
    // take the default path.
    if (TKernAsStringRenderer* minutes = kind_ == TKind::Available ? Minutes() : nullptr)
        minutes->SetAsString(element, value, representation, expression);
    else
        DefaultSetAsString(element, value, representation, expression);
}

bool TResourceCellRenderer::ValidateCharacter(TKernElement* element, char32_t character, int32_t representation,
                                              const std::string& expression) {
    if (TKernAsStringRenderer* minutes = kind_ == TKind::RowName ? nullptr : Minutes())
        return minutes->ValidateCharacter(element, character, representation, expression);
    return DefaultValidateCharacter(element, character, representation, expression);
}

bool TResourceCellRenderer::ValidateString(TKernElement* element, const std::string& value, int32_t representation,
                                           const std::string& expression) {
    // Blank is valid for planned minutes whatever the minute renderer thinks of it, because
    // SetAsString has its own meaning for it.
    if (kind_ == TKind::Plan && text::Trim(value).empty()) return true;
    if (TKernAsStringRenderer* minutes = kind_ == TKind::RowName ? nullptr : Minutes())
        return minutes->ValidateString(element, value, representation, expression);
    return DefaultValidateString(element, value, representation, expression);
}

// For planned minutes the write right is asked of the interval's column object, with the
// subscriber, so that a change of the right is noticed. A cell without a column can't be edited.
bool TResourceCellRenderer::DefaultMayModify(TKernElement* element, int32_t representation,
                                             const std::string& expression, TKernSubscriber* subscriber) {
    if (kind_ != TKind::Plan) return TKernAsStringRenderer::DefaultMayModify(element, representation, expression, subscriber);
    TResourceSpalte* column = TfrmResourceList::ColumnOf(element, expression);
    return column && column->CheckRight(BusinessSession(), kRightWrite, "PLANMINUTEN", subscriber);
}

// ------------------------------------------------------------- the form

TfrmResourceList::TChooseRow& TfrmResourceList::ChooseRow() {
    // Kept in a static and returned by reference: assigning to the result replaces the selection
    // for every form of this class.
    static TChooseRow choose = [](const std::string& expression) {
        return SelectObjectFromList(expression, nullptr, true);
    };
    return choose;
}

// Replaceable in the same way as ChooseRow; by default it opens the modal dialog and answers its
// result.
TfrmResourceList::TSetValues& TfrmResourceList::SetValues() {
    static TSetValues set = [](TResourceZeile* row, QWidget* owner) { return ShowResourceValues(row, owner); };
    return set;
}

TfrmResourceList::TfrmResourceList() : queColumns(this), queTop(this), queSubDetail(this) {
    setObjectName("frmResourceList");
    resize(900, 520);
    UseGridDefs = false;

    // ---- top panel
    pnlTop = new QWidget(this);
    pnlTop->setObjectName("pnlTop");
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(6, 4, 6, 4);
    top->addWidget(new QLabel(ToQString(Translate("Planungsintervall:")), pnlTop));
    cmbIntervall = new QComboBox(pnlTop);
    cmbIntervall->setObjectName("cmbIntervall");
    // The index of an item is the interval type stored in the container, so the order must stay
    // day, week, month.
    for (const char* item : {"Tag", "Woche", "Monat"}) cmbIntervall->addItem(ToQString(Translate(item)));
    top->addWidget(cmbIntervall);
    // Each picker is bound to the container by an expression and reads and writes the date itself,
    // which is why the date pickers need no change handlers here.
    const auto picker = [this, top](const char* name, const char* expression) {
        auto* p = new TXonKernDatePickerEdit(pnlTop, name);
        p->setObjectName(name);
        p->setFixedWidth(100);
        p->KernProperties().SetExpression(expression);
        p->Binding().SetKernHandle(&hdlContainer);
        top->addWidget(p);
        return p;
    };
    btnPrev = new QToolButton(pnlTop);
    btnPrev->setObjectName("btnPrev");
    btnPrev->setText(QStringLiteral("◀"));
    top->addWidget(btnPrev);
    dtpStart = picker("dtpStart", "startdatum");
    top->addWidget(new QLabel("-", pnlTop));
    dtpEnd = picker("dtpEnd", "enddatum");
    btnNext = new QToolButton(pnlTop);
    btnNext->setObjectName("btnNext");
    btnNext->setText(QStringLiteral("▶"));
    top->addWidget(btnNext);
    top->addSpacing(16);
    top->addWidget(new QLabel(ToQString(Translate("Stichdatum:")), pnlTop));
    dtpStichdatum = picker("dtpStichdatum", "stichdatum");
    top->addStretch(1);
    connect(btnPrev, &QToolButton::clicked, this, [this] { Guarded([this] { btnPrevClick(); }); });
    connect(btnNext, &QToolButton::clicked, this, [this] { Guarded([this] { btnNextClick(); }); });
    // Connected after the items were added, because adding the first one already moves the index
    // from -1 to 0. The signal also comes when code sets the index; queTopMakeKernCurrent guards
    // against that with syncingTop_.
    connect(cmbIntervall, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { cmbIntervallChange(); }); });

    // ---- the grid below the top panel, the sub-detail below a splitter
    splSubDetail = new QSplitter(Qt::Vertical, this);
    splSubDetail->setObjectName("splSubDetail");
    // The base form's main panel moves into the splitter, which then takes its place in the form's
    // layout below the top panel.
    MainPanel->setParent(splSubDetail);
    splSubDetail->addWidget(MainPanel);
    pnlSubDetail = new QWidget(splSubDetail);
    pnlSubDetail->setObjectName("pnlSubDetail");
    auto* sub = new QVBoxLayout(pnlSubDetail);
    sub->setContentsMargins(0, 2, 0, 0);
    lblSubDetail = new QLabel(pnlSubDetail);
    lblSubDetail->setObjectName("lblSubDetail");
    sub->addWidget(lblSubDetail);
    pnlSubForm = new QWidget(pnlSubDetail);
    pnlSubForm->setObjectName("pnlSubForm");
    new QVBoxLayout(pnlSubForm);
    pnlSubForm->layout()->setContentsMargins(0, 0, 0, 0);
    sub->addWidget(pnlSubForm, 1);
    splSubDetail->addWidget(pnlSubDetail);
    pnlSubDetail->hide();
    if (auto* main = qobject_cast<QBoxLayout*>(layout())) {
        main->insertWidget(0, pnlTop);
        main->insertWidget(1, splSubDetail, 1);
    }

    TxonKernGrid& grid = theGrid->Grid();
    grid.SetAddMode(TxonAddMode::amNone);
    grid.SetFixedRows(2);
    grid.OnDrawCell = [this](TxonKernCustomGrid*, xongrid::TKernGridColumn* column, int col, int, const TKernRect& rect,
                             ICanvas& canvas) {
        // Cells that belong to a grid column are left alone; only those reported without one get
        // the interval header.
        if (!column) DrawHeader(col, rect, canvas);
    };
    grid.OnFixedRowCellJoinsNext = [this](int column, int) { return JoinsNext(column); };
    grid.OnColWidthsChanged = [this](TxonKernCustomGrid*) { ColumnWidthsChanged(); };
    // Every summed column sums minutes.
    grid.DefaultOnGetSumAsString = [](TKernDirectElement* sum, int32_t, const std::string&) {
        auto* value = dynamic_cast<TxonCurrency*>(sum);
        return value ? FormatMinutes(1, value->GetAsCurrency().ToDouble()) : std::string();
    };
    // The rows of the planning grid.
    KernListHandle.SetOnMakeKernCurrent([](TObject*, TKernElement* root, const std::string&, TKernSubscriber* subscriber,
                                           TKernIndirectElement* result, bool resubscribe) {
        auto* container = dynamic_cast<TResourceContainer*>(ObjectOf(root));
        // Without a container the result is set to null explicitly, so the grid has no rows
        // instead of those of an earlier root.
        if (!container) {
            result->SetReferenceValue(nullptr);
            return;
        }
        TKernObjectList* rows = container->zeilenMember();
        // Changes of the stored links refresh the grid.
        if (resubscribe && subscriber) {
            // A change in the row list asks for new subscriptions, since the rows themselves may
            // be others. A change in the stored links asks only for a new evaluation.
            rows->DefaultSubscribe(subscriber, RequestResubscribe);
            container->ResourceLinksMember()->DefaultSubscribe(subscriber, RequestReevaluate);
        }
        result->SetReferenceValue(rows);
    });

    // ---- the pop-up menu
    popResource = new QMenu(this);
    mnuAddRow = popResource->addAction(ToQString(Translate("Zeile hinzufügen...")));
    mnuRemoveRow = popResource->addAction(ToQString(Translate("Zeile entfernen")));
    mnuSetValues = popResource->addAction(ToQString(Translate("Planwerte setzen...")));
    connect(mnuAddRow, &QAction::triggered, this, [this] { Guarded([this] { mnuAddRowClick(); }); });
    connect(mnuRemoveRow, &QAction::triggered, this, [this] { Guarded([this] { mnuRemoveRowClick(); }); });
    connect(mnuSetValues, &QAction::triggered, this, [this] { Guarded([this] { mnuSetValuesClick(); }); });

    // ---- the display queues
    queColumns.Name = "queColumns";
    queColumns.OnMakeKernCurrent = [this](TKernSubscriber* s, bool r) { queColumnsMakeKernCurrent(s, r); };
    queTop.Name = "queTop";
    queTop.OnMakeKernCurrent = [this](TKernSubscriber* s, bool r) { queTopMakeKernCurrent(s, r); };
    queSubDetail.Name = "queSubDetail";
    queSubDetail.OnMakeKernCurrent = [this](TKernSubscriber* s, bool r) { queSubDetailMakeKernCurrent(s, r); };
    // There is no container yet. SetRootObject turns the queues on once there is one.
    for (TxonKernPlaceableQueue* queue : {&queColumns, &queTop, &queSubDetail}) queue->SetActive(false);
}

TfrmResourceList::~TfrmResourceList() {
    // The queues go first, so that none of their callbacks runs while the parts they use are being
    // taken down.
    for (TxonKernPlaceableQueue* queue : {&queColumns, &queTop, &queSubDetail}) queue->SetActive(false);
    for (TXonKernDatePickerEdit* p : {dtpStart, dtpEnd, dtpStichdatum}) p->Binding().SetKernHandle(nullptr);
    // The nested form shows subContainer_ and must be gone before it. The container is a kernel
    // object and is deleted only while the kernel system still exists.
    subForm_.reset();
    if (subContainer_ && TKernSystem::DefaultSystem()) subContainer_->Delete();
    // The columns point to renderers that are members of this class. Those are destroyed before
    // the base class part, so the columns must let go of them now.
    theGrid->Grid().Columns().Clear();
    KernListHandle.SetOnMakeKernCurrent(nullptr);
}

TResourceContainer* TfrmResourceList::GetResourceContainer() {
    return dynamic_cast<TResourceContainer*>(GetRootObject());
}

// Intervals count from 1 and the row's columns from 0, so an expression for interval 3 gives the
// column at index 2. Null for other rows, for expressions without an interval and for intervals
// beyond the row's columns.
TResourceSpalte* TfrmResourceList::ColumnOf(TKernElement* row, const std::string& expression) {
    auto* r = dynamic_cast<TResourceZeile*>(ObjectOf(row));
    const int n = resourcelist::IntervalOfExpression(expression);
    if (!r || n <= 0 || n > r->spaltenMember()->Count()) return nullptr;
    return static_cast<TResourceSpalte*>(r->spaltenMember()->GetKernObject(n - 1));
}

// In a grid laid out for phases a row can also stand for a project; those rows are set off in
// bold. Grids with another detail class have no bold rows.
bool TfrmResourceList::IsBoldRow(TKernElement* row) {
    auto* r = dynamic_cast<TResourceZeile*>(ObjectOf(row));
    TResourceContainer* container = GetResourceContainer();
    if (!r || !container || container->GetDetailClass() != TProjektPhase::StaticClass()) return false;
    return dynamic_cast<TProjekt*>(r->detailObjMember()->GetKernObject()) != nullptr;
}

void TfrmResourceList::SetRootObject(TKernObject* container) {
    UseGridDefs = false;
    // The base takes the container before the queues start, so their first run already finds it.
    TfrmQorKernGridList::SetRootObject(container);
    for (TxonKernPlaceableQueue* queue : {&queColumns, &queTop}) queue->SetActive(true);
    // A nested form never starts this queue, which ends the nesting after one level. IsSubDetail
    // must therefore be set before the root object.
    queSubDetail.SetActive(!IsSubDetail);
}

// A planning row only stands for something: what opens is the project, phase or employee behind
// it. Other objects are opened as they are.
void TfrmResourceList::OpenObject(TKernObject* object) {
    auto* row = dynamic_cast<TResourceZeile*>(object);
    TfrmQorKernGridList::OpenObject(row ? row->detailObjMember()->GetKernObject() : object);
}

void TfrmResourceList::DeleteGridDef() {
    TfrmQorKernGridList::DeleteGridDef();
    // Switching the queue off and on makes it run afresh, which rebuilds the columns.
    queColumns.SetActive(false);
    queColumns.SetActive(true);
}

void TfrmResourceList::showEvent(QShowEvent* event) {
    TfrmQorKernGridList::showEvent(event);
    // The date has not changed; the notice is sent because queColumns and queTop both subscribe to
    // this member and so run again when the form appears.
    if (TResourceContainer* c = GetResourceContainer()) c->startDatumMember()->Changed();
    theGrid->View().setContextMenuPolicy(Qt::CustomContextMenu);
    // This runs at every show. Without the disconnect a form shown twice would handle each right
    // click twice.
    disconnect(&theGrid->View(), &QWidget::customContextMenuRequested, this, nullptr);
    connect(&theGrid->View(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        Guarded([this, at] {
            // Must come before popup(): it remembers the row and decides which items are visible.
            PreparePopup(GetGridObjectAt(theGrid->View(), at));
            popResource->popup(theGrid->View().viewport()->mapToGlobal(at));
        });
    });
}

// The container's columns: its template repeated per interval.
std::vector<TDesignColumn> TfrmResourceList::DesignColumns() {
    std::vector<TDesignColumn> columns;
    // Both maps are rebuilt together with the columns and keyed by expression. ColumnsShown and
    // ColumnWidthsChanged read them later, so they must not keep entries from an earlier
    // container, even on the early return below.
    columnExtras_.clear();
    templateOf_.clear();
    TResourceContainer* container = GetResourceContainer();
    if (!container || !container->ParentEintragMember()->GetKernObject()) return columns;
    TKernObjectList* defs = container->derivedGridColsMember();
    for (int i = 0; i < defs->Count(); ++i) {
        auto* d = dynamic_cast<TTransientGridColDef*>(defs->GetKernObject(i));
        if (!d) continue;
        TDesignColumn c;
        c.Expression = d->ExpressionMember()->GetAsString();
        c.Caption = d->TitelMember()->GetStringRepresentation(1);
        // A title is never clipped.
        c.Width = std::max(d->BreiteMember()->GetAsInteger(),
                           theGrid->View().fontMetrics().horizontalAdvance(ToQString(c.Caption)) + 8);
        c.Alignment = d->AlignmentMember()->GetAsInteger() == 1 ? TKernAlignment::Right : TKernAlignment::Left;
        c.Summed = d->SummiertMember()->GetAsBoolean();
        c.ReadOnly = d->NurLesenMember()->GetAsBoolean();
        const std::string renderer = d->RendererNameMember()->GetAsString();
        // Three names, compared without regard to case, mean this form's own renderers. Any other
        // name is looked up among the shared ones by its component part; an empty name sets none.
        if (text::SameText(renderer, "rndPlanMinuten")) c.Renderer = &rndPlanMinuten;
        else if (text::SameText(renderer, "rndMinuten")) c.Renderer = &rndMinuten;
        else if (text::SameText(renderer, "rndResourceList")) c.Renderer = &rndResourceList;
        else if (!renderer.empty())
            c.Renderer = shared_.Find("dbmQOR", SplitRendererName(renderer).Component);
        columnExtras_[c.Expression] = {d->ColorMember()->GetAsString(), d->TabStopMember()->GetAsBoolean()};
        // The template's expression is remembered because a changed width is stored in the
        // template, not in the column made from it.
        if (auto* t = dynamic_cast<TAbstractGridColDef*>(d->templateGridColObject()))
            templateOf_[c.Expression] = t->ExpressionMember()->GetAsString();
        columns.push_back(std::move(c));
    }
    return columns;
}

void TfrmResourceList::ColumnsShown() {
    xongrid::TKernGridColumns& columns = theGrid->Grid().Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        xongrid::TKernGridColumn* column = columns.GetItem(i);
        // Colour expression and tab stop are kept outside the design column and are put on the
        // finished grid columns here. A column that DesignColumns did not deliver keeps its
        // settings.
        const auto found = columnExtras_.find(column->KernProperties().GetExpression());
        if (found == columnExtras_.end()) continue;
        column->KernProperties().SetColorExpression(found->second.first);
        column->TabStop = found->second.second;
    }
    theGrid->FixedRowsBand().update();
}

void TfrmResourceList::queColumnsMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    TResourceContainer* container = GetResourceContainer();
    if (!container) return;
    // These are the things the set of columns depends on; a change in any of them runs this method
    // again and rebuilds the grid's columns.
    Watch(container->ParentEintragMember(), watch);
    Watch(container->intervallTypMember(), watch);
    Watch(container->startDatumMember(), watch);
    Watch(container->derivedGridColsMember(), watch);
    // Counts the rebuilds.
    ++ColumnBuilds;
    TfrmQorKernGridList::RestoreDesignColumns();
}

void TfrmResourceList::queTopMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    TResourceContainer* container = GetResourceContainer();
    if (!container) return;
    Watch(container->intervallTypMember(), watch);
    Watch(container->startDatumMember(), watch);
    Watch(container->ResourceLinksMember(), watch);
    // setCurrentIndex sends its signal at once. The flag keeps cmbIntervallChange from treating
    // this as the user's choice and writing to the container during the refresh.
    syncingTop_ = true;
    cmbIntervall->setCurrentIndex(container->intervallTypMember()->GetAsInteger());
    syncingTop_ = false;
    // The header texts are computed while drawing, so after a change of interval or start date the
    // band has to be repainted.
    theGrid->FixedRowsBand().update();
}

// ------------------------------------------------------------- headers

int TfrmResourceList::GroupIndexOf(int column) {
    // Worked out from the present column expressions at each call, so there is nothing to keep up
    // to date. A group with First 2 and Count 3 covers columns 2 to 4; a column outside all groups
    // gives -1.
    xongrid::TKernGridColumns& columns = theGrid->Grid().Columns();
    std::vector<std::string> expressions;
    for (int i = 0; i < columns.Count(); ++i) expressions.push_back(columns.GetItem(i)->KernProperties().GetExpression());
    const std::vector<resourcelist::TIntervalGroup> groups = resourcelist::IntervalGroups(expressions);
    for (size_t g = 0; g < groups.size(); ++g)
        if (column >= groups[g].First && column < groups[g].First + groups[g].Count) return static_cast<int>(g);
    return -1;
}

// Empty for columns without an interval and also for indexes outside the grid, so callers may ask
// for a neighbour without checking the range.
std::string TfrmResourceList::HeaderOf(int column) {
    xongrid::TKernGridColumns& columns = theGrid->Grid().Columns();
    if (column < 0 || column >= columns.Count()) return {};
    const int n = resourcelist::IntervalOfExpression(columns.GetItem(column)->KernProperties().GetExpression());
    TResourceContainer* container = GetResourceContainer();
    if (n <= 0 || !container) return {};
    return resourcelist::IntervalHeader(container->intervallTypMember()->GetAsInteger(),
                                        container->startDatumMember()->GetAsDateTime(), n);
}

bool TfrmResourceList::JoinsNext(int column) {
    // Group and header text must both agree. The last column never joins: the index after it
    // belongs to no group, which gives -1.
    const int group = GroupIndexOf(column);
    return group >= 0 && GroupIndexOf(column + 1) == group && HeaderOf(column) == HeaderOf(column + 1) &&
           !HeaderOf(column).empty();
}

// A header can span several cells, but the grid draws cell by cell. Each cell therefore centres
// the text in the whole span and shows only its own part of it; side by side the parts make one
// caption.
void TfrmResourceList::DrawHeader(int column, const TKernRect& rect, ICanvas& canvas) {
    TxonKernGrid& g = theGrid->Grid();
    auto* gridCanvas = dynamic_cast<IxonGridCanvas*>(&canvas);
    if (gridCanvas) gridCanvas->FillColored(rect, clBtnFace);
    else canvas.FillRect(rect);
    const std::string header = HeaderOf(column);
    if (header.empty()) return;
    // The whole group's extent around this cell.
    int first = column, last = column;
    while (first > 0 && HeaderOf(first - 1) == header) --first;
    while (last + 1 < g.Columns().Count() && HeaderOf(last + 1) == header) ++last;
    // Example with widths 50, 60 and 70, drawing the middle cell at Left 200 with a line width of
    // 1: before is 50 and width 180, so the span runs from 150 to 150 + 180 - 2 = 328. Each of the
    // three cells arrives at the same span.
    int before = 0, width = 0;
    for (int i = first; i < column; ++i) before += g.Columns().GetItem(i)->GetWidth();
    for (int i = first; i <= last; ++i) width += g.Columns().GetItem(i)->GetWidth();
    TKernRect whole = rect;
    whole.Left = rect.Left - before;
    whole.Right = whole.Left + width - (last - first) * g.GridLineWidth;
    TKernRect clip = rect;
    // Inside a span the clip also covers the grid line to the right, so the text is not cut there.
    // The last cell stops at its own edge.
    if (column < last) clip.Right += g.GridLineWidth;
    TKernDrawFlags flags;
    flags.Alignment = TKernAlignment::Center;
    flags.NoPrefix = true;
    // A canvas without the grid interface gets the text over the full span, without the clip.
    if (gridCanvas) gridCanvas->DrawTextClipped(header, whole, clip, flags);
    else canvas.DrawText(header, whole, flags);
    // Only the last cell draws the black line that closes the span on the right.
    if (gridCanvas && column == last)
        gridCanvas->FillColored({rect.Right - 1, rect.Top, rect.Right, rect.Bottom + 1}, clBlack);
}

// All intervals share the width of the first one that changed.
void TfrmResourceList::ColumnWidthsChanged() {
    // Width changes that arrive while UpdatingColumns is set are not stored.
    if (UpdatingColumns) return;
    TResourceContainer* container = GetResourceContainer();
    TLinkRolle* role = container ? container->RolleObject() : nullptr;
    // The widths live in the first grid definition of the container's role; without one there is
    // nowhere to store them.
    if (!role || role->gridDefsMember()->Count() == 0) return;
    auto* def = dynamic_cast<TAbstractGridDef*>(role->gridDefsMember()->GetKernObject(0));
    if (!def) return;
    xongrid::TKernGridColumns& columns = theGrid->Grid().Columns();
    TKernMultiLink* templates = def->gridcolsMember();
    for (int i = 0; i < columns.Count(); ++i) {
        xongrid::TKernGridColumn* column = columns.GetItem(i);
        const std::string expression = column->KernProperties().GetExpression();
        if (resourcelist::IntervalOfExpression(expression) <= 0) continue;
        const auto found = templateOf_.find(expression);
        if (found == templateOf_.end()) continue;
        // Example: three intervals share a template of width 60 and the second is dragged to 80.
        // The first equals its template and is passed over, the second differs, so the template
        // becomes 80 and the search ends. The queue watching the derived columns then brings the
        // new width to all three.
        for (int t = 0; t < templates->Count(); ++t) {
            auto* tcol = static_cast<TAbstractGridColDef*>(templates->GetKernObject(t));
            if (tcol->ExpressionMember()->GetAsString() != found->second) continue;
            if (tcol->BreiteMember()->GetAsInteger() == column->GetWidth()) break;
            tcol->BreiteMember()->SetAsInteger(column->GetWidth());
            return;
        }
    }
}

// ------------------------------------------------------------- handlers

void TfrmResourceList::btnPrevClick() {
    // Only the container moves its dates; the pickers, columns and headers follow through their
    // bindings and subscriptions.
    if (TResourceContainer* c = GetResourceContainer()) c->IncrementDatum(-1);
}

void TfrmResourceList::btnNextClick() {
    if (TResourceContainer* c = GetResourceContainer()) c->IncrementDatum(1);
}

void TfrmResourceList::cmbIntervallChange() {
    // A change made by queTopMakeKernCurrent is only display and must not be written back.
    if (syncingTop_) return;
    TResourceContainer* c = GetResourceContainer();
    // An index of -1 means no selection and is not stored. An equal value is not written either,
    // which avoids a needless rebuild of the columns.
    if (c && cmbIntervall->currentIndex() >= 0 && c->intervallTypMember()->GetAsInteger() != cmbIntervall->currentIndex())
        c->intervallTypMember()->SetAsInteger(cmbIntervall->currentIndex());
}

void TfrmResourceList::PreparePopup(TKernObject* row) {
    // popup() returns before the user has picked an item, so the row is kept for the click
    // handlers.
    popupRow_ = row;
    TResourceContainer* container = GetResourceContainer();
    const bool mayAdd = container && container->MayAddRemoveZeilenObj(nullptr, RequestReevaluate);
    mnuAddRow->setVisible(mayAdd);
    mnuRemoveRow->setVisible(mayAdd);
    bool mayWrite = false;
    // One writable interval is enough to offer the item, and the loop stops at the first. A click
    // outside the planning rows hides it.
    if (auto* r = dynamic_cast<TResourceZeile*>(row)) {
        TKernMultiLink* columns = r->spaltenMember();
        for (int i = 0; i < columns->Count() && !mayWrite; ++i)
            mayWrite = static_cast<TResourceSpalte*>(columns->GetKernObject(i))
                           ->CheckRight(BusinessSession(), kRightWrite, "PLANMINUTEN", nullptr);
    }
    mnuSetValues->setVisible(mayWrite);
}

void TfrmResourceList::mnuAddRowClick() {
    TResourceContainer* container = GetResourceContainer();
    if (!container) return;
    TKernObject* owner = container->ParentEintragMember()->GetKernObject();
    // The grid's parent decides what can be added: under a project or phase the rows are
    // employees, otherwise projects. When the detail class is the phase, only projects with at
    // least one active phase are offered.
    const bool employees = dynamic_cast<TProjekt*>(owner) || dynamic_cast<TProjektPhase*>(owner);
    const char* expression = employees ? "projektbearbeiter->select(aktiv)"
                             : container->GetDetailClass() == TProjektPhase::StaticClass()
                                 ? "projekt->select(aktiv)->select(allephasen->select(aktiv)->size > 0)"
                                 : "projekt->select(aktiv)";
    // A null choice adds nothing.
    if (auto* chosen = dynamic_cast<TUserEintrag*>(ChooseRow()(expression))) container->AddZeilenObj(chosen);
}

void TfrmResourceList::mnuRemoveRowClick() {
    TResourceContainer* container = GetResourceContainer();
    auto* row = dynamic_cast<TResourceZeile*>(popupRow_);
    if (!container || !row) return;
    // The container is given the object behind the row, not the row itself.
    if (auto* object = dynamic_cast<TUserEintrag*>(row->detailObjMember()->GetKernObject()))
        container->RemoveZeilenObj(object);
}

void TfrmResourceList::mnuSetValuesClick() {
    // The top-level window is the owner, so the dialog also belongs to the main window when it is
    // opened from the nested grid.
    if (auto* row = dynamic_cast<TResourceZeile*>(popupRow_)) SetValues()(row, window());
}

// ------------------------------------------------------------- sub-detail

void TfrmResourceList::queSubDetailMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    // Shows the current row's object from the other side: in an employee's grid with a project as
    // the current row, the panel below shows that project's grid with its employees. This needs a
    // role that leads from the row's class back to the class of this grid's parent, which is
    // searched for below.
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    if (IsSubDetail) return;
    const auto hide = [this] {
        pnlSubDetail->hide();
        if (subForm_) subForm_->hide();
    };
    // Read with the subscriber, so switching the property shows or hides the panel without further
    // calls.
    if (!GetBoolProperty("ShowResourceSubDetail", watch)) return hide();
    TResourceContainer* container = GetResourceContainer();
    if (!container) return hide();
    auto* row = dynamic_cast<TResourceZeile*>(ObjectOf(GetCurrentObject(watch, resubscribe)));
    TKernObject* rowObject = row ? row->detailObjMember()->GetKernObject() : nullptr;
    TKernObject* owner = container->ParentEintragMember()->GetKernObject();
    // With no current row the container's detail class stands in, so a role can be found for an
    // empty grid too.
    const TClass rowClass = rowObject ? rowObject->ClassType() : container->GetDetailClass();
    if (!owner || !rowClass) return;
    TLinkRolle* found = nullptr;
    try {
        TKernIndirectElement roles;
        // The roles come sorted by orderidx, and the first one that fits is taken.
        TKernSystem::DefaultSystem()->EvaluateAndSubscribeToExpression("wrapperlinkrolle->orderby(orderidx)", watch,
                                                                       &roles, false);
        auto* list = dynamic_cast<TKernList*>(roles.GetValue());
        for (int i = 0; list && i < list->Count() && !found; ++i) {
            auto* role = dynamic_cast<TLinkRolle*>(ObjectOf(list->GetElement(i)));
            if (!role || text::LowerCase(role->ContainerClassNameMember()->GetAsString()) != "resourcecontainer")
                continue;
            TLinkRolle* opposite = OppositeOf(role);
            // Both ends must fit: the role's targets have to include the parent's class and the
            // opposite role's targets the row's class. Base classes in the lists count as well.
            if (ListHolds(role->TargetClassNameMember(), owner->ClassType()) && opposite &&
                ListHolds(opposite->TargetClassNameMember(), rowClass))
                found = role;
        }
    } catch (const std::exception&) {
        // A failed search leaves the panel as it was.
        return;
    }
    if (!found) return;
    // Container and form are made when first needed and reused for later rows; the destructor
    // takes them down.
    if (!subForm_) {
        subContainer_ = dynamic_cast<TResourceContainer*>(
            TKernSystem::DefaultSystem()->CreateNewObjectByExpressionName("ResourceContainer"));
        if (!subContainer_) return;
        subContainer_->SetRolleObject(found);
        subForm_.reset(TfrmBase::Create<TfrmResourceList>());
        // Has to be set before SetRootObject below, which otherwise would start a sub-detail
        // inside the sub-detail.
        subForm_->IsSubDetail = true;
        subForm_->pnlTop->hide();
        subForm_->setParent(pnlSubForm, Qt::Widget);
        pnlSubForm->layout()->addWidget(subForm_.get());
        // Both halves get the same share of the height: 520 with a top panel of 40 gives 240 each.
        // The floor of 0 covers a form lower than its top panel.
        const int below = std::max(0, height() - pnlTop->height());
        splSubDetail->setSizes({below / 2, below / 2});
    }
    // Period, interval and key date are copied from the main grid to the nested one, never back.
    // The parent follows last, when the window is already in place.
    subContainer_->intervallTypMember()->SetAsInteger(container->intervallTypMember()->GetAsInteger());
    subContainer_->startDatumMember()->SetAsDate(container->startDatumMember()->GetAsDateTime());
    subContainer_->endDatumMember()->SetAsDate(container->endDatumMember()->GetAsDateTime());
    subContainer_->stichDatumMember()->SetAsDate(container->stichDatumMember()->GetAsDateTime());
    // Without a current row the parent becomes null, and DesignColumns then delivers no columns
    // for the nested grid.
    subContainer_->ParentEintragMember()->SetKernObject(rowObject);
    // Needed only once, since the same container is reused; later rows reach the nested form
    // through its subscriptions to that container.
    if (subForm_->GetRootObject() != subContainer_) subForm_->SetRootObject(subContainer_);
    lblSubDetail->setText(row ? ToQString(row->EvaluateExpressionAsString(kSubDetailLabel, 1)) : QString());
    pnlSubDetail->show();
    subForm_->show();
}

TFormClass ResourceListFormClass() { return ProvidedFormClass<TfrmResourceList>(); }

}  // namespace kalmor
