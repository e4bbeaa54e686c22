/*
 * Shows the entries of a container as a grid whose columns come either from a stored grid
 * definition or from the built-in design columns. SetRootObject feeds hdlContainer; KernListHandle
 * derives the rows from it, hdlGridDef the definition matching the entry class filter, and
 * hdlGridCols that definition's columns. While queGridCols is active it rebuilds the grid whenever
 * something it subscribed to changes. Column changes by the user go the other way, into the
 * definition, which is created when needed; UpdatingColumns keeps the code's own rebuilds from
 * being written back as user changes.
 */
#include "gui/forms/QorKernGridList.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "app/ExceptionsGui.h"
#include "app/QorCommands.h"
#include "app/dbmQorU.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "binding/GridDefRules.h"
#include "binding/QorKernFilters.h"
#include "business/BusinessClasses.h"
#include "business/core/BUserEintrag.h"
#include "business/common/CmdFactory.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "business/common/SettingsByName.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "foundation/AbstractGui.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/dialogs/GridColEdit.h"
#include "gui/dialogs/GridToExcelDialog.h"
#include "gui/platform/QtToolkit.h"
#include "kern/KernMLString.h"
#include "kern/KernRTInfo.h"
#include "kern/KernTypeInfo.h"
#include "kern/KernStrings.h"
#include "kern/KernSystem.h"
#include "gui/platform/Guarded.h"

namespace kalmor {

namespace {

using xongrid::TKernGridColumn;

// The numbers are those stored in a column definition by CreateGridDef: 1 for right, 2 for centre,
// 0 for everything else.
int AlignmentValue(TKernAlignment alignment) {
    switch (alignment) {
        case TKernAlignment::Right: return 1;
        case TKernAlignment::Center: return 2;
        default: return 0;
    }
}

// Returns the member it was given, so a read can be wrapped in the subscription. A null subscriber
// makes it a plain read, which is how the callers run when no resubscription is asked for.
template <class M>
M* Subscribed(M* member, TKernSubscriber* subscriber) {
    if (member && subscriber) member->DefaultSubscribe(subscriber, RequestResubscribe);
    return member;
}

// A value element of a handle or a root: its value changes.
void Watch(TKernElement* element, TKernSubscriber* subscriber) {
    if (!element || !subscriber) return;
    // A direct element can be subscribed to as a whole; others offer the value-changed event
    // instead.
    if (auto* direct = dynamic_cast<TKernDirectElement*>(element)) direct->DefaultSubscribe(subscriber, RequestResubscribe);
    else element->AddEventSubscription(subscriber, EventValueChanged, RequestResubscribe);
}

// The comparison is exact, so "de" does not find "DE".
bool LanguageKnown(const std::string& name) {
    TBADerivedValueSetValueList* languages = KernLanguageList();
    for (int i = 0; i < languages->Count(); ++i)
        if (languages->Items(i)->GetText(1) == name) return true;
    return false;
}

// The field class of a choice field (field type 9) whose value the element
// is; nullptr for anything else.
TZusatzfeldKlasse* ChoiceFieldOf(TKernElement* value) {
    // A choice field keeps the index of the chosen item as an integer, so the way leads from the
    // number to the field that owns it and on to the field's class. A null at any step ends in
    // nullptr.
    auto* number = dynamic_cast<TBAInteger*>(value);
    auto* field = number ? dynamic_cast<TZusatzfeld*>(number->GetOwningObject()) : nullptr;
    TZusatzfeldKlasse* fieldClass = field ? field->MetaZusatzfeldObject() : nullptr;
    return fieldClass && fieldClass->FieldTypeMember()->GetAsInteger() == 9 ? fieldClass : nullptr;
}

// The literal is unsigned because it does not fit a signed 32-bit integer; the cast keeps its bit
// pattern. CreateGridDef passes it as the default colour when it turns a column's background into
// text.
constexpr TColor clWindow{static_cast<std::int32_t>(0x80000005u)};

// The type information of a business class; nullptr for none.
TKernClassRTInfo* ClassInfoOf(TClass cls) {
    TKernSystem* system = TKernSystem::DefaultSystem();
    if (!cls || !system) return nullptr;
    // The type information is looked up without the leading T of the class name: "TEintrag" is
    // searched as "Eintrag". A name without the T is used as it stands.
    const std::string name = cls->Name;
    return system->GetSystemRTInfo()->FindClassByExpressionName(name.starts_with("T") ? name.substr(1) : name);
}

template <class L>
L* FlatLayout(QWidget* widget) {
    auto* layout = new L(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

}  // namespace

// The callback handed to the loop captures this, so the timer must be stopped before the object
// goes.
TLoopTimer::~TLoopTimer() {
    if (loop_ && id_) loop_->StopTimer(id_);
}

// The id belongs to the old loop, so that timer is stopped there before the pointer changes. An
// enabled timer then starts again on the new loop; a null loop leaves it idle but still enabled,
// ready for the next loop.
void TLoopTimer::SetEventLoop(IEventLoop* loop) {
    if (loop_ && id_) loop_->StopTimer(id_);
    id_ = 0;
    loop_ = loop;
    Restart();
}

void TLoopTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Restart();
}

// Stops a running timer before starting another, so at most one is registered; id 0 stands for
// none. A changed Interval takes effect only through a restart, whereas OnTimer is looked up at
// each firing and may be replaced at any time.
void TLoopTimer::Restart() {
    if (loop_ && id_) loop_->StopTimer(id_);
    id_ = 0;
    if (loop_ && enabled_)
        id_ = loop_->StartTimer(Interval, [this] {
            if (OnTimer) OnTimer();
        });
}

// Builds the widgets first and then wires the handles from the container outwards. No root is set
// here and the column query stays inactive, so the grid has nothing to show until FormCreate puts
// in the design columns and SetRootObject gives the rows.
TfrmQorKernGridList::TfrmQorKernGridList(QWidget* owner)
    : TfrmObjectBase(owner), queGridCols(this), toolkit_(std::make_unique<TQtToolkit>()) {
    setObjectName("frmQorKernGridList");
    auto* layout = FlatLayout<QVBoxLayout>(this);
    MainPanel = Named(new QWidget(this), "MainPanel");
    theGrid = Named(new TKernObjectGrid(MainPanel, "theGrid"), "theGrid");
    FlatLayout<QVBoxLayout>(MainPanel)->addWidget(theGrid);
    theGridEditing = new TKernGridCellEditing(theGrid->View());
    theGridEditing->setObjectName("theGridEditing");
    layout->addWidget(MainPanel, 1);

    pnlBottom = Named(new QWidget(this), "pnlBottom");
    pnlBottom->setFixedHeight(19 + 4);
    auto* bottom = FlatLayout<QHBoxLayout>(pnlBottom);
    bottom->addStretch(1);
    tlbGridBottom = Named(new QWidget(pnlBottom), "tlbGridBottom");
    auto* tools = FlatLayout<QHBoxLayout>(tlbGridBottom);
    // Creates a tool button and appends it to the bar, so the order of the calls is the order from
    // left to right.
    auto button = [&](const char* name, const char* hint, const char* text) {
        auto* b = Named(new QToolButton(tlbGridBottom), name);
        b->setToolTip(QString::fromStdString(Translate(hint)));
        b->setText(QString::fromUtf8(text));
        b->setAutoRaise(true);
        tools->addWidget(b);
        return b;
    };
    btnOpenDokpfad = button("btnOpenDokpfad", "Dateiablage öffnen", "…");
    btnOpenDokpfad->hide();
    btnExcelExport = button("btnExcelExport", "Liste in Excel übertragen", "⇲");
    btnColEdit = button("btnColEdit", "Listeneinstellungen", "⚙");
    bottom->addWidget(tlbGridBottom);
    layout->addWidget(pnlBottom);

    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName("edtSearch");
    edtSearch->setFrame(false);
    edtSearch->hide();
    // The filter lets eventFilter close the search box on Return, Enter, Escape or loss of focus.
    edtSearch->installEventFilter(this);
    connect(edtSearch, &QLineEdit::textChanged, this, [this] { Guarded([this] { edtSearchChange(); }); });
    connect(btnColEdit, &QToolButton::clicked, this, [this] { Guarded([this] { btnColEditClick(); }); });
    connect(btnExcelExport, &QToolButton::clicked, this, [this] { Guarded([this] { btnExcelExportClick(); }); });

    TxonKernGrid& grid = theGrid->Grid();
    hdlContainer.SetName("hdlContainer");
    hdlContainer.SetExpression("self");
    KernListHandle.SetName("KernListHandle");
    KernListHandle.SetKernHandle(&hdlContainer);
    KernListHandle.SetExpression("eintraege.list");
    KernListHandle.SetAutoFirst(false);
    KernListHandle.SetOnMakeKernCurrent([this](TObject*, TKernElement* root, const std::string&,
                                               TKernSubscriber* subscriber, TKernIndirectElement* result,
                                               bool resubscribe) {
        KernListHandleMakeKernCurrent(root, subscriber, result, resubscribe);
    });
    hdlGridDef.SetName("hdlGridDef");
    hdlGridDef.SetKernHandle(&hdlContainer);
    hdlGridDef.SetOnMakeKernCurrent([this](TKernElement* root, TKernIndirectElement* result, const std::string&,
                                           TKernSubscriber* subscriber, bool resubscribe) {
        hdlGridDefMakeKernCurrent(root, result, subscriber, resubscribe);
    });
    hdlGridCols.SetName("hdlGridCols");
    // The chain runs container, definition, columns: when the definition changes, the column list
    // is evaluated against the new one.
    hdlGridCols.SetKernHandle(&hdlGridDef);
    hdlGridCols.SetExpression("gridcols->orderby(orderidx)");
    queGridCols.Name = "queGridCols";
    queGridCols.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool resubscribe) {
        queGridColsMakeKernCurrent(subscriber, resubscribe);
    };
    // ShowColumnsInForce or CreateGridDef activates the query; until then changes to definitions
    // do not touch the columns.
    queGridCols.SetActive(false);
    rndZusatzfeld.OnGetAsString = [](TKernDirectElement* element, int32_t representation,
                                     const std::string& expression) { return ZusatzfeldText(element, representation, expression); };
    rndZusatzfeld.OnSubscribe = [](TKernElement* element, int32_t representation, const std::string& expression,
                                   TKernSubscriber* subscriber) {
        TKernIndirectElement result;
        // The evaluation takes the subscriber along the path of the expression. The text itself
        // needs one subscription more: that of a choice field depends on the item list kept in the
        // field's class, that of other values on their string representation.
        if (!TryEvaluateOcl(element, expression, &result, true, subscriber)) return;
        TKernElement* value = result.GetValue();
        if (TZusatzfeldKlasse* choice = ChoiceFieldOf(value)) choice->ExpressionMember()->DefaultSubscribe(subscriber, RequestReevaluate);
        else if (auto* direct = dynamic_cast<TKernDirectElement*>(value))
            direct->SubscribeToStringRepresentation(representation, subscriber, RequestReevaluate);
    };
    // The entry's active and valid state, as the main data module colours it.
    rndFirstColumn.OnGetColor = [](TKernElement* element, const std::string&, TKernSubscriber* subscriber) {
        // Without the data module or its renderer the colour falls back to 0.
        TdbmQOR* module = dbmQOR();
        TQorStringRenderer* shared = module ? module->FindRenderer("rndGridFirstColumn") : nullptr;
        return shared ? shared->GetColor(element ? element->GetValue() : nullptr, subscriber).Value : 0;
    };
    // One minute between refreshes. The timer is armed here, but SetRootObject decides by the kind
    // of container whether it runs.
    tmrRefresh.Interval = std::chrono::milliseconds(60000);
    tmrRefresh.OnTimer = [this] { tmrRefreshTimer(); };
    tmrRefresh.SetEventLoop(toolkit_.get());

    grid.SetAddMode(TxonAddMode::amNone);
    grid.DefaultRowHeight = 17;
    grid.SummaryHeight = 20;
    // Moving columns is allowed at first; with grid definitions in use, SetRootObject takes
    // goColMoving away again from a user who may not edit them.
    grid.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect | goColSizing |
                    goColMoving | goEditing | goTabs | goAlwaysShowEditor);
    grid.OnSetOrder = [this](TxonKernCustomGrid*, const std::string& expression, TxonSortOrder order) {
        theGridSetOrder(expression, order);
    };
    grid.OnColWidthsChanged = [this](TxonKernCustomGrid*) { theGridColWidthsChanged(); };
    grid.OnColumnMoved = [this](TxonKernCustomGrid*, int from, int to) { theGridColumnMoved(from, to); };
    grid.OnDblClick = [this](TxonKernCustomGrid*) { theGridDblClick(); };
    grid.SetKernHandle(&KernListHandle);
    TxonKernGridEditor& editor = theGridEditing->Editor();
    editor.OnNewAtEnd = [this](TxonKernCustomGrid*) -> TKernElement* { return GridNewAtEnd(); };
    // The editor passes the ghost as a general element; one that is not a member arrives as
    // nullptr and gets no default.
    editor.OnGetDefaultValues = [this](TxonKernCustomGrid*, const std::string& expression, TKernElement* ghost,
                                       TKernSubscriber*, bool) {
        theGridGetDefaultValues(expression, dynamic_cast<TKernMember*>(ghost));
    };
}

// The child widgets are deleted by the QWidget base, after this class's members are gone. The grid
// and its editor therefore have to let go of the handles and callbacks here, and the query and
// timer must be quiet before anything is taken apart.
TfrmQorKernGridList::~TfrmQorKernGridList() {
    tmrRefresh.SetEnabled(false);
    queGridCols.SetActive(false);
    theGridEditing->Editor().OnNewAtEnd = nullptr;
    theGridEditing->Editor().OnGetDefaultValues = nullptr;
    RemoveZusatzfeldCombos();
    theGrid->Grid().SetKernHandle(nullptr);
    KernListHandle.SetKernComparer(nullptr);
    KernListHandle.SetOnMakeKernCurrent(nullptr);
    hdlGridDef.SetOnMakeKernCurrent(nullptr);
}

// An expression that cannot be evaluated shows as "####", so it can be told from an empty value.
// For a choice field the number is a zero-based index into the class's comma list: with three
// items, 1 gives the second, while 3 or -1 gives an empty text, as does a null value.
std::string TfrmQorKernGridList::ZusatzfeldText(TKernElement* element, int32_t representation,
                                                const std::string& expression) {
    if (!element) return {};
    TKernIndirectElement result;
    if (!TryEvaluateOcl(element, expression, &result)) return "####";
    TKernElement* value = result.GetValue();
    if (TZusatzfeldKlasse* choice = ChoiceFieldOf(value)) {
        auto* number = static_cast<TBAInteger*>(value);
        if (number->IsNull()) return {};
        const std::vector<std::string> items = KernCommaTextItems(choice->ExpressionMember()->GetAsString(), true);
        const int32_t index = number->GetAsInteger();
        return index >= 0 && index < static_cast<int32_t>(items.size()) ? items[static_cast<size_t>(index)]
                                                                          : std::string();
    }
    auto* direct = dynamic_cast<TKernDirectElement*>(value);
    return direct ? direct->GetStringRepresentation(representation) : std::string();
}

// Starts with the design columns, since no container is known yet; SetRootObject switches to a
// definition later. DesignColumnsShown records which set is in the grid, so that
// ShowColumnsInForce does not rebuild design columns already there.
void TfrmQorKernGridList::FormCreate() {
    TfrmObjectBase::FormCreate();
    UseGridDefs = true;
    MayEditGridDefs = false;
    DesignColumnsShown = true;
    UpdatingColumns = false;
    RestoreDesignColumns();
    DesignColumnsShown = true;
    TxonKernGrid& grid = theGrid->Grid();
    if (grid.GetFixedCols() >= 1) grid.Columns().GetItem(0)->KernProperties().SetRenderer(&rndFirstColumn);
}

// The fallback set is a single column showing the entry itself. RestoreDesignColumns adds the
// fixed indicator columns in front, so they do not belong in this list.
std::vector<TDesignColumn> TfrmQorKernGridList::DesignColumns() {
    TDesignColumn entry;
    entry.Expression = "self";
    entry.Caption = Translate("Eintrag");
    entry.Width = 64;
    return {entry};
}

// ------------------------------------------------------------------ the root

TContainer* TfrmQorKernGridList::GetContainer() {
    // Null when no root is set, when the root has no value, or when the value is not a container;
    // callers have to expect it.
    TKernElement* value = hdlContainer.GetRoot() ? hdlContainer.GetRoot()->GetValue() : nullptr;
    return dynamic_cast<TContainer*>(value);
}

TKernObject* TfrmQorKernGridList::GetRootObject() { return GetContainer(); }

// The folder around the shown container: for a link container the parent of the link, for a folder
// its parent folder, otherwise nullptr.
TEintrag* TfrmQorKernGridList::GetContainerOrdner() {
    TContainer* container = GetContainer();
    if (auto* link = dynamic_cast<TLinkContainer*>(container)) return link->GetContainerParent();
    if (auto* folder = dynamic_cast<TAbstractOrdner*>(container)) return folder->ParentordnerObject();
    return nullptr;
}

void TfrmQorKernGridList::btnExcelExportClick() {
    // The right is checked here too, not only through the button's visibility, because the method
    // can be called directly.
    if (!UserHasRight(CurrentLogin(), kRightExport)) return;
    try {
        ExportGridToExcel(theGrid->Grid(), windowTitle().toStdString(), nullptr, this,
                          QFontMetrics(theGrid->View().font()).horizontalAdvance(QLatin1Char('0')),
                          [](TKernRenderer* renderer) -> TQorStringRenderer* {
                              // A column may hold a wrapper around a renderer of the data module.
                              // The export needs the renderer behind it, so that is tried first
                              // and the column's own renderer only afterwards.
                              if (TQorStringRenderer* shared = TSharedColumnRenderers::SharedOf(renderer)) return shared;
                              return dynamic_cast<TQorStringRenderer*>(renderer);
                          });
    } catch (...) {
        ShowError(std::current_exception());
    }
}

// The editor works on the definition through hdlGridDef and gets creation, deletion and restoring
// as callbacks. The changes thus run through this window's own methods, which keep the query and
// UpdatingColumns in step.
void TfrmQorKernGridList::btnColEditClick() {
    if (!MayEditGridDefs) return;
    TGridColEditSite site;
    site.GridDefHandle = &hdlGridDef;
    TKernClassRTInfo* entry = GetEntryTypeInfo();
    site.EntryType = entry ? entry->GetClassTypeInfo() : nullptr;
    site.CreateGridDef = [this] { CreateGridDef(); };
    site.DeleteGridDef = [this] { DeleteGridDef(); };
    site.RestoreDesignColumns = [this] { RestoreDesignColumns(); };
    ShowColumnEditor(this, site);
}

// Without a container the answer is the common business class, not null, so visibility checks
// still have a class to ask.
TClass TfrmQorKernGridList::EntryClass() {
    if (TContainer* container = GetContainer()) return container->GetEintraegeType();
    return TBusinessClassesRoot::StaticClass();
}

// A class filter goes before the container's entry type, so the column editor offers the members
// of the class actually shown. The result is nullptr when the filter names an unknown class.
TKernClassRTInfo* TfrmQorKernGridList::GetEntryTypeInfo() {
    TKernSystem* system = TKernSystem::DefaultSystem();
    if (!system) return nullptr;
    const std::string filter = EntryClassFilter.GetAsString();
    if (!filter.empty()) return system->GetSystemRTInfo()->FindClassByExpressionName(filter);
    TContainer* container = GetContainer();
    return ClassInfoOf(container ? container->GetEintraegeType() : nullptr);
}

// Only business classes can hide members; for another class, or none, each expression counts as
// visible.
bool TfrmQorKernGridList::MemberVisible(const std::string& expression) {
    TClass cls = EntryClass();
    if (!cls || !cls->InheritsFrom(TBusinessClassesRoot::StaticClass())) return true;
    return TBusinessClassesRoot::CheckMemberVisibleOf(cls, expression);
}

// Exchanges the container. The query is switched off first, so that it does not rebuild columns
// while root, filter and rights are changing, and ShowColumnsInForce switches it on again if the
// new container has a definition. The base class is told last, when grid and buttons already match
// the new root.
void TfrmQorKernGridList::SetRootObject(TKernObject* container) {
    queGridCols.SetActive(false);
    hdlContainer.SetKernHandle(nullptr);
    hdlContainer.SetRoot(container);
    // A list that can make entries keeps its new row below the rows (a grid
    // definition's Ghostrow decides otherwise).
    theGrid->Grid().SetAddMode(GetNewEntryClassName().empty() ? TxonAddMode::amNone : TxonAddMode::amPermanent);
    // With no definition in force the design columns stay, but the new entry class may hide some
    // of them.
    if (!UseGridDefs || !GridDefInForce()) {
        RemoveHiddenColumns();
        ColumnsShown();
    }
    if (UseGridDefs) {
        ShowColumnsInForce();
        // Editing is refused until the object owning the definition list grants the write right
        // for "GRIDDEFS". A container without such a list therefore never allows it.
        MayEditGridDefs = false;
        if (TContainer* c = GetContainer()) {
            if (TKernObjectList* definitions = c->GetGridDefsMember()) {
                auto* holder = dynamic_cast<TBusinessClassesRoot*>(
                    static_cast<TKernObject*>(definitions->GetOwningElement()));
                MayEditGridDefs =
                    holder && holder->CheckRight(BusinessSession(), kRightWrite, "GRIDDEFS");
            }
        }
        btnColEdit->setVisible(MayEditGridDefs);
        TxonKernGrid& grid = theGrid->Grid();
        // Just the goColMoving bit is changed; the other options keep what the constructor or a
        // definition gave them.
        grid.SetOptions(MayEditGridDefs ? grid.GetOptions() | goColMoving : grid.GetOptions() & ~goColMoving);
    }
    btnExcelExport->setVisible(UserHasRight(CurrentLogin(), kRightExport));
    // Only a TAktivitaetenContainer is refreshed by the clock; another root stops the timer.
    tmrRefresh.SetEnabled(dynamic_cast<TAktivitaetenContainer*>(GetContainer()) != nullptr);
    TfrmObjectBase::SetRootObject(container);
}

// Despite its name this takes a class name, which limits the rows to that class. The row list
// follows by itself because it subscribes to EntryClassFilter; the columns have to be chosen anew
// here.
void TfrmQorKernGridList::SetSearchText(const std::string& className) {
    EntryClassFilter.SetAsString(className);
    if (!UseGridDefs) return;
    // The class may have a definition of its own or none: the columns of
    // the previous class never stay.
    queGridCols.SetActive(false);
    ShowColumnsInForce();
}

// Activating the query is what builds the defined columns. Without a definition the design columns
// are restored only when a definition's columns were in the grid, which saves a rebuild and keeps
// them as they are.
void TfrmQorKernGridList::ShowColumnsInForce() {
    if (GridDefInForce()) {
        queGridCols.SetActive(true);
        DesignColumnsShown = false;
    } else if (!DesignColumnsShown) {
        RestoreDesignColumns();
        DesignColumnsShown = true;
    }
}

bool TfrmQorKernGridList::GetHandlesEnabled() { return KernListHandle.GetEnabled(); }
void TfrmQorKernGridList::SetHandlesEnabled(bool enabled) { KernListHandle.SetEnabled(enabled); }

void TfrmQorKernGridList::FocusFirstControl() {
    if (theGrid->isVisible()) theGrid->View().setFocus();
}

TKernElement* TfrmQorKernGridList::GetDropTarget(QWidget* control, QPoint position) {
    // The viewport is compared as well, because Qt delivers mouse and drop events of a scroll area
    // to it and not to the view.
    if (control == theGrid || control == &theGrid->View() || control == theGrid->View().viewport())
        return GetRootObject();
    return TfrmObjectBase::GetDropTarget(control, position);
}

TKernElement* TfrmQorKernGridList::GetCurrentObject(TKernSubscriber* subscriber, bool) {
    if (subscriber) {
        KernListHandle.GetPublisher()->AddEventSubscription(subscriber, EventValueChanged, RequestReevaluate);
        // Another current row is a value change of the cursor, which the
        // handle does not publish.
        KernListHandle.GetValueElement()->AddSubscription(subscriber, KernEventSet({EventValueChanged}),
                                                          RequestReevaluate);
    }
    return KernListHandle.GetCurrentElement();
}

TKernElement* TfrmQorKernGridList::GetObjectAt(QWidget* control, QPoint position) {
    if (control == theGrid || control == &theGrid->View() || control == theGrid->View().viewport())
        return GetGridObjectAt(theGrid->View(), position);
    return nullptr;
}

void TfrmQorKernGridList::GetSelectedObjects(QWidget* control, TObjects& list) {
    if (control != theGrid && control != &theGrid->View()) return;
    TKernObjectList selected(nullptr);
    theGrid->Grid().GetSelectedElements(selected);
    for (int i = 0; i < selected.Count(); ++i) list.push_back(selected.GetKernObject(i));
}

void TfrmQorKernGridList::AddContextObjects(TObjects& list, TKernSubscriber* subscriber) {
    // The container is added even when it is null, so a reader of the list has to skip null
    // entries, as theGridGetDefaultValues does.
    list.push_back(GetContainer());
    if (subscriber) hdlContainer.GetPublisher()->AddEventSubscription(subscriber, EventValueChanged, RequestReevaluate);
}

// --------------------------------------------------------- grid definitions

void TfrmQorKernGridList::hdlGridDefMakeKernCurrent(TKernElement* root, TKernIndirectElement* result,
                                                    TKernSubscriber* subscriber, bool resubscribe) {
    // Cleared at the start, so each early return below means that no definition applies.
    result->SetReferenceValue(nullptr);
    if (!root) return;
    // Subscriptions are made only when asked for; with watch null the same code runs as a plain
    // evaluation.
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    if (watch) {
        EntryClassFilter.DefaultSubscribe(watch, RequestResubscribe);
        Watch(root, watch);
    }
    auto* container = dynamic_cast<TContainer*>(root->GetValue());
    TKernObjectList* definitions = container ? container->GetGridDefsMember() : nullptr;
    if (!definitions) return;
    Subscribed(definitions, watch);
    const std::string wanted = text::UpperCase(EntryClassFilter.GetAsString());
    for (int i = 0; i < definitions->Count(); ++i) {
        auto* definition = dynamic_cast<TGridDef*>(definitions->GetKernObject(i));
        if (!definition) continue;
        // The class is compared without regard to case and the first match wins. An empty filter
        // matches a definition whose class is empty. Definitions passed over are subscribed to as
        // well, so one that later changes its class to the wanted one is noticed.
        if (text::UpperCase(Subscribed(definition->KlasseMember(), watch)->GetAsString()) == wanted) {
            result->SetReferenceValue(definition);
            return;
        }
    }
}

// Null means that the design columns apply. The value is asked from the handle each time, so the
// answer follows the current container and class filter.
TGridDef* TfrmQorKernGridList::GridDefInForce() {
    TKernElement* value = hdlGridDef.GetValue();
    return dynamic_cast<TGridDef*>(value ? value->GetValue() : nullptr);
}

std::vector<TGridColDef*> TfrmQorKernGridList::OrderedColumnDefs(TGridDef* definition) {
    return ::kalmor::OrderedColumnDefs(definition);
}

// Turns the definition in force into grid columns. It reads and subscribes first, lets PlanGridDef
// work out the result, and only then touches the grid. A later change to a subscribed member runs
// the whole method again, so it has to give the same grid however often it is repeated.
void TfrmQorKernGridList::queGridColsMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    if (!UseGridDefs) return;
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    if (watch) {
        Watch(hdlGridDef.GetValueElement(), watch);
        Watch(hdlGridCols.GetValueElement(), watch);
    }
    TxonKernGrid& grid = theGrid->Grid();
    TGridDef* definition = GridDefInForce();
    if (definition) {
        grid.DefaultRowHeight = Subscribed(definition->ZeilenhoeheMember(), watch)->GetAsInteger();
        // Null means "not decided": the grid keeps the editing option it has. The new row below is
        // treated likewise, so it stays as SetRootObject chose it.
        if (TBABoolean* editing = Subscribed(definition->EditingMember(), watch); !editing->IsNull())
            grid.SetOptions(editing->GetAsBoolean() ? grid.GetOptions() | goEditing : grid.GetOptions() & ~goEditing);
        if (TBABoolean* ghost = Subscribed(definition->GhostrowMember(), watch); !ghost->IsNull())
            grid.SetAddMode(ghost->GetAsBoolean() ? TxonAddMode::amPermanent : TxonAddMode::amNone);
        // These three are not read here; they are subscribed to so that a change to them, such as
        // an added column, rebuilds the grid.
        Subscribed(definition->ColorMember(), watch);
        Subscribed(definition->FontColorMember(), watch);
        Subscribed(definition->gridcolsMember(), watch);
    }
    const std::vector<TGridColDef*> definitions = OrderedColumnDefs(definition);
    // A definition without columns leaves the present columns in place rather than emptying the
    // grid.
    if (definitions.empty()) return;

    TBALanguage* language = CurrentLanguageAttribute(TKernSystem::DefaultSystem());
    const bool baseLanguage = !language || language->GetAsInteger() == 0;
    const std::string languageName = language ? language->GetStringRepresentation(1) : std::string();
    std::vector<TGridColDefValues> values;
    for (TGridColDef* d : definitions) {
        TBAMLString* titel = d->TitelMember();
        // A title missing in the current language is filled from the German one, unless the
        // current language is the base language 0. The translation is stored in the definition, so
        // the next run finds it and ReadGridColDef below already reads it.
        if (titel->GetStringRepresentation(1).empty() && !baseLanguage && LanguageKnown("DE")) {
            const std::string german = titel->GetStringByLanguage("DE")->GetAsString();
            const std::string translated = text::Trim(Translate(german));
            if (!translated.empty()) titel->GetStringByLanguage(languageName)->SetAsString(translated);
        }
        values.push_back(ReadGridColDef(d, watch));
    }
    const TGridPlan plan =
        PlanGridDef(definition, values, [this](const std::string& expression) { return MemberVisible(expression); });

    // The controls are registered by column position, which the rebuild reassigns, so they are
    // detached before the columns change.
    RemoveZusatzfeldCombos();
    xongrid::TKernGridColumns& columns = grid.Columns();
    columns.BeginUpdate();
    // Set before the first change, because widths and positions set below would otherwise reach
    // the handlers for user changes and be written back to the definition.
    UpdatingColumns = true;
    grid.ReadingColumns = true;
    grid.SetShowSummary(false);
    // At least the first column is kept as an indicator if there is one: 0 fixed columns with 5
    // present gives 1, an empty grid gives 0.
    const int fixed = std::max(grid.GetFixedCols(), columns.Count() > 0 ? 1 : 0);
    int counter = fixed;
    for (const TGridColumnPlan& c : plan.Columns) {
        // Existing columns are reused and new ones added only when they run out. With one fixed
        // column and three planned ones, positions 1 to 3 are filled, counter ends at 4, and what
        // lies from 4 on is deleted after the loop.
        TKernGridColumn* column = counter < columns.Count() ? columns.GetItem(counter) : columns.Add();
        ApplyShownColumn(*column, c,
                         c.Renderer.Component.empty() ? nullptr
                                                      : FindColumnRenderer(c.Renderer.Owner, c.Renderer.Component));
        column->SetSummed(c.Summed);
        column->ColReadOnly = c.ReadOnly;
        column->TabStop = c.TabStop;
        column->SetWriteableExpression(c.WriteableExpression);
        // A combo made for the field goes before a control named in the definition; a column gets
        // one or the other.
        if (c.ZusatzfeldCombo) AddZusatzfeldCombo(counter, c);
        else if (!c.ControlName.empty()) AttachNamedControl(counter, c.ControlName);
        ++counter;
    }
    while (columns.Count() > counter) columns.Delete(columns.Count() - 1);
    if (grid.GetFixedCols() == 0) grid.SetFixedCols(1);
    grid.SetShowSummary(plan.ShowSummary);
    grid.ReadingColumns = false;
    UpdatingColumns = false;
    columns.EndUpdate();
    theGrid->UpdateSummaryBand();

    if (plan.SortColumn < 0) {
        KernListHandle.SetKernComparer(nullptr);
        if (columns.Count() > 0) columns.GetItem(0)->SetOrder(coNone);
    } else {
        // SortColumn counts the planned columns only, so the fixed ones are added: planned column
        // 2 behind one fixed column is grid column 3.
        columns.GetItem(fixed + plan.SortColumn)->SetOrder(plan.Order);
    }
    ColumnsShown();
}

// The way back from a stored name to a renderer. A name without owner is searched in this window,
// first among its two own renderers and then among the form's; one with an owner comes from the
// shared renderers. RendererNameOf writes the names this method reads, so both have to change
// together.
TKernAsStringRenderer* TfrmQorKernGridList::FindColumnRenderer(const std::string& owner, const std::string& component) {
    if (owner.empty()) {
        if (text::SameText(component, "rndZusatzfeld")) return &rndZusatzfeld;
        if (text::SameText(component, "rndFirstColumn")) return &rndFirstColumn;
        return FindFormRenderer(component);
    }
    return sharedRenderers_.Find(owner, component);
}

void TfrmQorKernGridList::RemoveZusatzfeldCombos() {
    // The editor has to forget the combo before it is deleted. The combo goes before its lookup
    // handle, which it uses by plain pointer and which clear() below destroys.
    for (auto& [column, control] : zusatzfeldCombos_) {
        theGridEditing->ClearColumnControl(column);
        delete control.Combo;
    }
    zusatzfeldCombos_.clear();
    // These controls belong to the form and are only detached, not deleted.
    for (int column : namedControlColumns_) theGridEditing->ClearColumnControl(column);
    namedControlColumns_.clear();
}

// Takes the first child of that name, compared without case, that is a combo or a link edit; a
// child of another kind does not end the search. Without a match the column keeps its ordinary
// editor.
void TfrmQorKernGridList::AttachNamedControl(int column, const std::string& name) {
    for (QWidget* child : findChildren<QWidget*>()) {
        if (!text::SameText(child->objectName().toStdString(), name)) continue;
        if (auto* combo = dynamic_cast<TKernCombo*>(child)) theGridEditing->SetColumnCombo(column, combo);
        else if (auto* edit = dynamic_cast<TKernLinkEdit*>(child)) theGridEditing->SetColumnEdit(column, edit);
        else continue;
        namedControlColumns_.push_back(column);
        return;
    }
}

TKernCombo* TfrmQorKernGridList::ZusatzfeldCombo(int column) const {
    auto found = zusatzfeldCombos_.find(column);
    return found == zusatzfeldCombos_.end() ? nullptr : found->second.Combo;
}

// Gives a column for an additional field a drop-down list, provided a field class with that name
// covers the container's entry class. When any part of this is missing it returns without a
// control, and the column stays as it was planned.
void TfrmQorKernGridList::AddZusatzfeldCombo(int column, const TGridColumnPlan& plan) {
    // The writeable expression is preferred, since the combo edits what that names; the shown
    // expression serves when there is none.
    const std::string name = ZusatzfeldName(plan.WriteableExpression.empty() ? plan.Expression : plan.WriteableExpression);
    TContainer* container = GetContainer();
    if (name.empty() || !container) return;
    TKernClassRTInfo* entryClass = ClassInfoOf(container->GetEintraegeType());
    TKernIndirectElement all;
    if (!entryClass || !TryEvaluateOcl(container, "ZusatzfeldKlasse.allInstances", &all)) return;
    auto* fields = dynamic_cast<TKernObjectList*>(all.GetValue());
    TZusatzfeldKlasse* field = nullptr;
    for (int i = 0; fields && i < fields->Count() && !field; ++i) {
        auto* candidate = dynamic_cast<TZusatzfeldKlasse*>(fields->GetKernObject(i));
        // The name alone is not enough: the field class must also list the entry class among its
        // classes, since the same name may exist for another one.
        if (candidate && candidate->FieldNameMember()->GetAsString() == name &&
            candidate->KlassenMember()->Includes(entryClass))
            field = candidate;
    }
    if (!field) return;
    TZusatzfeldControl control;
    control.Combo = new TKernCombo(&theGrid->View(), "cmbZusatzfeld" + std::to_string(column));
    control.Lookup = std::make_unique<TKernExpressionHandle>();
    control.Lookup->SetExpression("self");
    TxonKernCombo& combo = control.Combo->Combo();
    // The combo holds just a pointer to the handle; both are kept together in zusatzfeldCombos_ so
    // that the handle lives as long as the combo.
    combo.SetLookupHandle(control.Lookup.get());
    xongrid::TKernGridColumn* shown = combo.Columns().Add();
    shown->SetWidth(plan.Width - 2);
    combo.DropDownWidth = plan.Width;
    combo.SetLinkExpression("");
    switch (field->FieldTypeMember()->GetAsInteger()) {
        case 8:  // "Objekt": the objects the field class's expression gives on the row
            // Hung on the row list, so the expression is evaluated on the current row and may
            // offer different objects for each.
            control.Lookup->SetKernHandle(&KernListHandle);
            combo.SetLookupExpression(field->ExpressionMember()->GetAsString());
            shown->KernProperties().SetExpression("self.asstring");
            break;
        case 9:  // "Auswahl": the items of the field class's comma list
            // The list hangs on the field class and is the same for each row. rndZusatzfeld then
            // turns the stored index into the item's text.
            control.Lookup->SetRoot(field);
            combo.SetLookupExpression("expression->stringToList");
            combo.KernProperties().SetRenderer(&rndZusatzfeld);
            break;
        default: break;
    }
    theGridEditing->SetColumnCombo(column, control.Combo);
    // Moving the control does not move the combo or the handle themselves, so the pointers set
    // above stay valid.
    zusatzfeldCombos_[column] = std::move(control);
}

// The name under which FindColumnRenderer finds the renderer again. Own renderers are written
// plainly, shared ones with the owner in front, as in "dbmQOR.rndGridFirstColumn". An unknown
// renderer gives an empty text.
std::string TfrmQorKernGridList::RendererNameOf(TKernRenderer* renderer) {
    if (!renderer) return {};
    if (renderer == &rndZusatzfeld) return "rndZusatzfeld";
    if (renderer == &rndFirstColumn) return "rndFirstColumn";
    if (std::string own = FormRendererName(renderer); !own.empty()) return own;
    if (TQorStringRenderer* shared = TSharedColumnRenderers::SharedOf(renderer))
        return Format("%s.%s", {"dbmQOR", shared->Name()});
    return {};
}

// Saves the columns as they stand in the grid as a new definition for the current class filter, so
// the first change by the user starts from what is on the screen. An existing definition is left
// alone. The query is activated at the end, when the definition is complete, so that it does not
// read a half-filled one.
void TfrmQorKernGridList::CreateGridDef() {
    if (GridDefInForce()) return;
    TContainer* container = GetContainer();
    TKernObjectList* definitions = container ? container->GetGridDefsMember() : nullptr;
    if (definitions) {
        TKernSystem* system = container->GetKernSystem();
        auto* definition = static_cast<TGridDef*>(system->CreateNewObjectByExpressionName("GridDef"));
        definition->KlasseMember()->SetAsString(EntryClassFilter.GetAsString());
        // New members are set to null explicitly, so that the definition does not decide on
        // editing and the new row; queGridColsMakeKernCurrent then leaves both as they are.
        definition->EditingMember()->SetToNull();
        definition->GhostrowMember()->SetToNull();
        TxonKernGrid& grid = theGrid->Grid();
        definition->ZeilenhoeheMember()->SetAsInteger(grid.DefaultRowHeight);
        definitions->AddKernObject(definition);
        const int fixed = grid.GetFixedCols();
        std::vector<std::pair<TBAMLString*, std::string>> titles;
        for (int i = fixed; i < grid.Columns().Count(); ++i) {
            TKernGridColumn* column = grid.Columns().GetItem(i);
            auto* d = static_cast<TGridColDef*>(system->CreateNewObjectByExpressionName("GridColDef"));
            d->SetgriddefObject(definition);
            // The indicator columns are not stored, so numbering starts behind them: with one
            // fixed column, grid column 1 gets index 0.
            d->OrderIdxMember()->SetAsInteger(i - fixed);
            const std::string expression = column->KernProperties().GetExpression();
            d->ExpressionMember()->SetAsString(expression);
            // Stored only when it differs from the shown expression, so an empty member means that
            // both are the same.
            if (column->GetWriteableExpression() != expression)
                d->WriteableExpressionMember()->SetAsString(column->GetWriteableExpression());
            d->AlignmentMember()->SetAsInteger(AlignmentValue(column->GetAlignment()));
            d->TitelAlignmentMember()->SetAsInteger(AlignmentValue(column->Title().GetAlignment()));
            d->BreiteMember()->SetAsInteger(column->GetWidth());
            d->SummiertMember()->SetAsBoolean(column->GetSummed());
            d->RepresentationMember()->SetAsInteger(column->KernProperties().GetRepresentation());
            d->NurLesenMember()->SetAsBoolean(column->ColReadOnly);
            d->TabStopMember()->SetAsBoolean(column->TabStop);
            d->SortOrderMember()->SetAsInteger(column->GetOrder() == coAscending    ? 1
                                               : column->GetOrder() == coDescending ? 2
                                                                                    : 0);
            d->TitelColorMember()->SetAsString(ColorToText(column->Title().GetColor()));
            const TFontSpec titleFont = column->Title().GetFont();
            d->TitelFontColorMember()->SetAsString(ColorToText(titleFont.Color));
            d->TitelFontNameMember()->SetAsString(titleFont.Name);
            d->TitelFontSizeMember()->SetAsInteger(titleFont.Size);
            d->TitelFontStyleMember()->SetAsString(FontStylesToText(titleFont.Styles));
            // A colour can be fixed or come from an expression; both go into one text.
            d->ColorMember()->SetAsString(ColumnColourToText(
                {column->GetColor(), column->KernProperties().GetColorExpression()}, clWindow));
            const TFontSpec font = column->GetFont();
            d->FontColorMember()->SetAsString(
                ColumnColourToText({font.Color, column->KernProperties().GetFontColorExpression()}, clWindowText));
            d->FontNameMember()->SetAsString(font.Name);
            d->FontSizeMember()->SetAsInteger(font.Size);
            d->FontStyleMember()->SetAsString(FontStylesToText(font.Styles));
            d->RendererNameMember()->SetAsString(RendererNameOf(column->KernProperties().GetRenderer()));
            // Collected here and written after the loop, once for each known language.
            titles.emplace_back(d->TitelMember(), column->Title().GetCaption());
        }
        // The number is appended to the language code, so a setting of 2 asks for "DE2", "EN2" and
        // so on, while the title is stored under the plain code.
        const std::string jargon = std::to_string(GetIntegerProperty("Jargon"));
        for (const char* code : {"DE", "EN", "FR", "IT"}) {
            if (!LanguageKnown(code)) continue;
            for (auto& [titel, caption] : titles)
                titel->GetStringByLanguage(code)->SetAsString(TranslateToLanguage(code + jargon, caption));
        }
    }
    queGridCols.SetActive(true);
}

// The query is off before the deletion, so that the vanishing definition does not trigger a
// rebuild. The columns on screen stay; bringing back the design columns is a separate step, given
// to the column editor as its own callback.
void TfrmQorKernGridList::DeleteGridDef() {
    queGridCols.SetActive(false);
    UpdatingColumns = true;
    try {
        if (TGridDef* definition = GridDefInForce()) definition->DoDelete();
    } catch (...) {
        // The flag has to fall on failure too, or later changes by the user would be ignored for
        // good.
        UpdatingColumns = false;
        throw;
    }
    UpdatingColumns = false;
}

// Rebuilds the grid from DesignColumns, discarding the present columns. Titles, widths, renderers
// and the first sort order are set under UpdatingColumns; then the members hidden for the entry
// class are removed, and only after that are the named editors attached.
void TfrmQorKernGridList::RestoreDesignColumns() {
    TxonKernGrid& grid = theGrid->Grid();
    const int fixed = std::max(grid.GetFixedCols(), 1);
    RemoveZusatzfeldCombos();
    UpdatingColumns = true;
    grid.ReadingColumns = true;
    xongrid::TKernGridColumns& columns = grid.Columns();
    columns.BeginUpdate();
    columns.Clear();
    for (int i = 0; i < fixed; ++i) {
        TKernGridColumn* indicator = columns.Add();
        indicator->SetWidth(17);
        indicator->KernProperties().SetRenderer(&rndFirstColumn);
    }
    int sorted = -1;
    TxonSortOrder order = coNone;
    // Kept by column and not by position, because RemoveHiddenColumns shifts the positions. Keys
    // of removed columns may remain, but lookups use just the columns still in the grid.
    std::map<TKernGridColumn*, std::string> controls;
    for (const TDesignColumn& d : DesignColumns()) {
        TKernGridColumn* column = columns.Add();
        if (!d.Control.empty()) controls[column] = d.Control;
        column->KernProperties().SetExpression(d.Expression);
        column->Title().SetCaption(d.Caption);
        column->SetWidth(d.Width);
        column->SetAlignment(d.Alignment);
        column->Title().SetAlignment(d.Alignment);
        column->SetSummed(d.Summed);
        column->ColReadOnly = d.ReadOnly;
        if (d.Renderer) {
            column->KernProperties().SetRenderer(d.Renderer);
        } else if (!d.RendererName.empty()) {
            const TRendererName name = SplitRendererName(d.RendererName);
            column->KernProperties().SetRenderer(FindColumnRenderer(name.Owner, name.Component));
        }
        // The list has one sort order, so the first column asking for one wins. The order is set
        // after the loop, when the columns are complete.
        if (d.Order != coNone && sorted < 0) {
            sorted = column->GetIndex();
            order = d.Order;
        }
    }
    bool summed = false;
    for (int i = 0; i < columns.Count(); ++i) summed = summed || columns.GetItem(i)->GetSummed();
    grid.SetShowSummary(summed);
    grid.ReadingColumns = false;
    columns.EndUpdate();
    grid.SetFixedCols(fixed);
    if (sorted >= 0) columns.GetItem(sorted)->SetOrder(order);
    UpdatingColumns = false;
    grid.DefaultRowHeight = 17;
    theGrid->UpdateSummaryBand();
    RemoveHiddenColumns();
    // The editors of the columns that stay.
    for (int i = 0; i < columns.Count(); ++i)
        if (auto found = controls.find(columns.GetItem(i)); found != controls.end())
            AttachNamedControl(i, found->second);
    ColumnsShown();
}

void TfrmQorKernGridList::RemoveHiddenColumns() {
    TClass cls = EntryClass();
    if (!cls) return;
    xongrid::TKernGridColumns& columns = theGrid->Grid().Columns();
    UpdatingColumns = true;
    columns.BeginUpdate();
    // Runs backwards so that a deletion does not move the columns still to be checked; column 0,
    // the indicator, is never removed.
    for (int i = columns.Count() - 1; i >= 1; --i)
        if (!MemberVisible(columns.GetItem(i)->KernProperties().GetExpression())) columns.Delete(i);
    columns.EndUpdate();
    UpdatingColumns = false;
}

// ----------------------------------------------------- what the user changes

void TfrmQorKernGridList::theGridColWidthsChanged() {
    // Widths set while the code rebuilds the columns do not count as user changes, nor do those of
    // a user without the right to edit definitions.
    if (!UseGridDefs || !MayEditGridDefs || UpdatingColumns) return;
    TxonKernGrid& grid = theGrid->Grid();
    if (!GridDefInForce() && !grid.Loading()) CreateGridDef();
    const std::vector<TGridColDef*> definitions = OrderedColumnDefs(GridDefInForce());
    const int fixed = grid.GetFixedCols();
    // The definition and the grid can differ in length, for instance when columns were left out,
    // so only the common part is written: 3 definitions against 5 columns with 1 fixed gives
    // min(3, 4) = 3.
    const int count = std::min(static_cast<int>(definitions.size()), grid.Columns().Count() - fixed);
    for (int i = 0; i < count; ++i)
        definitions[static_cast<size_t>(i)]->BreiteMember()->SetAsInteger(grid.Columns().GetItem(i + fixed)->GetWidth());
}

void TfrmQorKernGridList::theGridColumnMoved(int fromIndex, int toIndex) {
    if (!MayEditGridDefs || UpdatingColumns) return;
    TxonKernGrid& grid = theGrid->Grid();
    if (UseGridDefs) {
        if (!GridDefInForce() && !grid.Loading()) CreateGridDef();
        if (TGridDef* definition = GridDefInForce()) {
            // The indexes are grid positions, while the definition numbers its columns without the
            // fixed ones: with one fixed column, a move from 3 to 1 becomes 2 to 0.
            MoveAndRenumOrderIdx(definition->gridcolsMember(), fromIndex - grid.GetFixedCols(),
                                 toIndex - grid.GetFixedCols(), "orderidx");
            return;  // the columns follow the definition
        }
    }
    // Reached only when no definition is in force; the move then lasts until the columns are next
    // rebuilt.
    grid.Columns().Move(fromIndex, toIndex);
}

// ------------------------------------------------------------------ the rows

void TfrmQorKernGridList::KernListHandleMakeKernCurrent(TKernElement* root, TKernSubscriber* subscriber,
                                                        TKernIndirectElement* result, bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    Watch(root, watch);
    auto* container = dynamic_cast<TContainer*>(root ? root->GetValue() : nullptr);
    if (!container) {
        result->SetReferenceValue(nullptr);
        return;
    }
    TKernObjectList* entries = container->EintraegeMember();
    if (watch) {
        // Subscribed to the entries and the filter, so an added or removed entry, or another
        // class, has the row list made again.
        entries->DefaultSubscribe(watch, RequestResubscribe);
        EntryClassFilter.DefaultSubscribe(watch, RequestResubscribe);
    }
    const std::string filter = EntryClassFilter.GetAsString();
    if (filter.empty()) {
        // Without a filter the container's own list is shown by reference, not a copy.
        result->SetReferenceValue(entries);
        return;
    }
    TKernClassRTInfo* cls = container->GetKernSystem()->GetSystemRTInfo()->FindClassByExpressionName(filter);
    // The filtered rows need a list of their own, so that the container's entries are not touched.
    // An unknown class name still gives a list, an empty one, rather than showing everything.
    TKernObjectList* shown =
        TKernObjectList::CreateTypedList(container->GetKernSystem(), cls ? cls->GetObjectClass() : TUserEintrag::StaticClass());
    if (cls) {
        for (int i = 0; i < entries->Count(); ++i) {
            TKernObject* entry = entries->GetKernObject(i);
            // Subclasses of the wanted class pass as well.
            if (entry && entry->GetKernClassRTInfo()->ConformsTo(cls)) shown->AddKernObject(entry);
        }
    }
    // The list was made here, so the result takes it over, unlike the container's list above,
    // which is only referenced.
    result->SetOwnedValue(shown);
}

// Called by the grid editor for a row added at the end. The first creating command of the
// container does the work, with the container as its element and the context of the outermost
// form. Nullptr comes back when there is no such command.
TKernObject* TfrmQorKernGridList::GridNewAtEnd() {
    const std::string id = GetNewEntryClassName();
    if (id.empty()) return nullptr;
    std::unique_ptr<TCommand> command = TCmdFactory::CreateCommand(id);
    if (!command) return nullptr;
    if (auto* creator = dynamic_cast<TCreatorCommand*>(command.get())) {
        auto* top = dynamic_cast<TfrmObjectBase*>(GetTopLevelForm(this));
        creator->Context = (top ? top : this)->GetContextObjects();
        creator->SetElement(GetRootObject());
    }
    TKernObject* created = command->Execute();
    // The new object may not meet the active filter yet; letting it pass keeps the row visible
    // while the user fills it in.
    if (auto* filter = dynamic_cast<TqorKernFilter*>(KernListHandle.GetKernFilter())) filter->SetAlwaysPass(created);
    command.reset();
    if (TKernSystem* system = TKernSystem::DefaultSystem()) system->UpdateDatabase();
    return created;
}

// The first command the container offers, or an empty text. SetRootObject takes the empty text as
// a sign to show no new row, and GridNewAtEnd uses the same answer, so both agree on whether
// entries can be made.
std::string TfrmQorKernGridList::GetNewEntryClassName() {
    auto* entry = dynamic_cast<TEintrag*>(GetRootObject());
    if (!entry) return {};
    std::vector<std::string> commands;
    entry->GetCommandNames(commands, 1, nullptr, RequestReevaluate);
    return commands.empty() ? std::string() : commands.front();
}

// Fills a member of a new row with the default its class derives from the surrounding objects.
// Nothing happens when the container has no default class or that is not a kind of TEintrag.
void TfrmQorKernGridList::theGridGetDefaultValues(const std::string& expression, TKernMember* member) {
    TContainer* container = GetContainer();
    TClass cls = container ? container->GetDefaultType() : nullptr;
    if (!cls || !cls->InheritsFrom(TEintrag::StaticClass())) return;
    // The context comes from the outermost form, since this list may be embedded in another window
    // that knows more objects; standing alone it uses its own.
    auto* top = dynamic_cast<TfrmObjectBase*>(GetTopLevelForm(this));
    TKernObjectList context(nullptr);
    for (TKernObject* object : (top ? top : this)->GetContextObjects())
        if (object) context.AddKernObject(object);
    if (!member) return;
    if (member->GetOwningObject()) {
        TEintrag::InitMemberFromContextOf(cls, BusinessSession(), &context, expression, member);
        return;
    }
    // The new row's placeholder belongs to no object yet: the default is
    // the container's entry class's.
    AssignContextDefault(member, TEintrag::GetMemberDefaultFromContextOf(cls, BusinessSession(), &context,
                                                                         expression, nullptr));
}

// A business object opens in a further explorer window (through the GUI
// helper, which the desktop gives its opener).
void TfrmQorKernGridList::OpenObject(TKernObject* object) {
    // Elements that are not business objects have no window to open and are passed over.
    if (!dynamic_cast<TBusinessClassesRoot*>(object)) return;
    if (InterfacePtr<IGuiHelper> gui = GetGuiHelper()) gui->ShowDetailForm(object);
}

void TfrmQorKernGridList::theGridDblClick() {
    if (auto* object = dynamic_cast<TKernObject*>(theGrid->Grid().GetCurrentElement())) OpenObject(object);
}

void TfrmQorKernGridList::theGridSetOrder(const std::string& expression, TxonSortOrder order) {
    // Detached first, so that ListComparer is not changed while the list is using it. With coNone
    // it stays detached and the rows keep the order of the list.
    KernListHandle.SetKernComparer(nullptr);
    if (order == coNone) return;
    ListComparer.SetExpression(expression);
    ListComparer.SetOrder(order);
    KernListHandle.SetKernComparer(&ListComparer);
}

// -------------------------------------------------------------- quick search

void TfrmQorKernGridList::StartQuickSearch(QObject*) {
    // Searches the first sorted column, or the first behind the fixed ones when none is sorted. A
    // grid with nothing but fixed columns gets no search box.
    TxonKernGrid& grid = theGrid->Grid();
    int column = -1;
    for (int i = grid.GetFixedCols(); i < grid.Columns().Count() && column < 0; ++i)
        if (grid.Columns().GetItem(i)->GetOrder() != coNone) column = i;
    if (column < 0) column = grid.GetFixedCols();
    if (column >= grid.Columns().Count()) return;
    PlaceSearchEdit(column);
}

void TfrmQorKernGridList::PlaceSearchEdit(int column) {
    TxonKernGrid& grid = theGrid->Grid();
    searchColumn_ = column;
    int left = 1;
    // Adds up the columns to the left with their grid lines: widths 17 and 64 with a line of 1 put
    // the box for column 2 at 1 + 18 + 65 = 84. The box lies over the top row, and mapTo turns the
    // view's origin into this window's coordinates, as the box is a child of the window.
    for (int i = 0; i < column; ++i) left += grid.Columns().GetItem(i)->GetWidth() + grid.GridLineWidth;
    const QPoint origin = theGrid->View().mapTo(this, QPoint(0, 0));
    edtSearch->setGeometry(origin.x() + left, origin.y() + 1, grid.Columns().GetItem(column)->GetWidth() - 2,
                           grid.DefaultRowHeight - 2);
    // Cleared while a closed box is still hidden, so edtSearchChange ignores this change and
    // starts no search.
    edtSearch->clear();
    edtSearch->show();
    edtSearch->raise();
    edtSearch->setFocus();
}

void TfrmQorKernGridList::edtSearchChange() {
    if (!edtSearch->isVisible() || searchColumn_ < 0) return;
    TxonKernGrid& grid = theGrid->Grid();
    if (searchColumn_ >= grid.Columns().Count()) return;
    const int index = KernListHandle.LocateByText(edtSearch->text().toStdString(),
                                                  grid.Columns().GetItem(searchColumn_)->KernProperties().GetExpression());
    // The view scrolls only when the hit lies more than 10 rows below the top: with top row 5,
    // index 15 stays and 16 scrolls. The list index becomes a grid row by adding the fixed rows.
    if (index >= 0 && index > grid.TopRow() + 10) grid.SetTopRow(index + grid.GetFixedRows());
}

void TfrmQorKernGridList::HideSearch() {
    // Hidden before the column is forgotten; either state alone already makes edtSearchChange do
    // nothing.
    edtSearch->hide();
    searchColumn_ = -1;
}

// Handles just the search box and passes other events to the base class. The closing keys are
// consumed by returning true, so Return and Escape do not also act on the form around it.
bool TfrmQorKernGridList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtSearch) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                HideSearch();
                theGrid->View().setFocus();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && edtSearch->isVisible()) {
            // Hiding takes the focus away by itself; the visibility test above keeps a box already
            // hidden from coming through here again.
            HideSearch();
            theGrid->View().setFocus();
        }
    }
    return TfrmObjectBase::eventFilter(watched, event);
}

// A null loop means back to the window's own toolkit loop, so the refresh timer always has one to
// run on.
void TfrmQorKernGridList::SetEventLoop(IEventLoop* loop) { tmrRefresh.SetEventLoop(loop ? loop : toolkit_.get()); }

void TfrmQorKernGridList::tmrRefreshTimer() {
    if (TContainer* container = GetContainer()) container->RefreshEintraege();
}

// A hidden list does not go on refreshing its entries. In this code the timer is switched on again
// by SetRootObject, not by showing the window.
void TfrmQorKernGridList::hideEvent(QHideEvent* event) {
    tmrRefresh.SetEnabled(false);
    TfrmObjectBase::hideEvent(event);
}

}  // namespace kalmor
