/*
 * Drives cell editing for an object grid and turns the grid's extra last row into a real object
 * once it is changed. UpdateContents aims the editor at the current cell: it finds the cell's
 * follower, points handle_ or an embedded control at its element and caches text and limits. Typed
 * text then passes through SetEditText to the follower's controller, and Commit applies what is
 * still held back. On the new row the followers belong to per-column ghosts, and a change there
 * runs CreateFromNewRow, which creates the object, copies the ghosts, announces it and queues
 * Continue. Continue may run several times until the list has caught up, then moves to the last
 * row and replays the typed text, using pendingText_, pendingColumn_ and pinned_ left by the
 * earlier steps.
 */
#include "binding/xonKernGridEdit.h"

#include <algorithm>

#include "base/Exception.h"
#include "base/Text.h"
#include "binding/KernControlBinding.h"
#include "binding/KernFollower.h"
#include "binding/KernListHandles.h"
#include "binding/KernStringPack.h"
#include "binding/XonKernEdit.h"
#include "binding/xonKernCombo.h"
#include "kern/KernAttributes.h"
#include "kern/KernClassFactory.h"
#include "kern/KernComparer.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernRegistries.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"

namespace kalmor {

// ------------------------------------------------------------ ghost value set

namespace {

constexpr int kGhostValues = 20;

void StartGhostValueSet() {
    RegisterKernClassFactory(KernMemberClassFactory<TBAGhostValueSet>());
    MemberTypes().AddMemberType("GhostValueSet", TBAGhostValueSet::StaticClass(), true);
}

const TKernRegistryModule g_ghostValueSet(KernStartAttributeTypes, &StartGhostValueSet);

}  // namespace

TBAGhostValueSet::TBAGhostValueSet(TKernElement* owningElement) : TBAValueSet(owningElement) { Init(); }
TBAGhostValueSet::TBAGhostValueSet(TKernElement* owningElement, TKernMemberRTInfo* memberInfo)
    : TBAValueSet(owningElement, memberInfo) {
    Init();
}

// Called from both constructor bodies, where own_ exists and GetValues already dispatches to this
// class. The ghost ends up null, which CreateFromNewRow reads as "nothing entered".
void TBAGhostValueSet::Init() {
    for (int32_t code = 0; code < kGhostValues; ++code) {
        const std::string name = "value" + std::to_string(code);
        own_.Add(code, {name, name});
    }
    InitializeValueSet();
    SetToNull();
}

TBAValueSetValueList* TBAGhostValueSet::GetValues() { return &own_; }

// The entry is added before the code is set. Hold(42) finds no entry, adds one and sets 42; a
// second Hold(42) finds it and adds nothing. Added codes stay in own_ when the value is later
// cleared.
void TBAGhostValueSet::Hold(int32_t code) {
    // A code outside the placeholder's values is held with an empty text.
    if (!own_.FindByInteger(code)) own_.Add(code, {std::string(), std::string()});
    SetByInteger(code);
}

// Another value set is taken over by its code alone, so its own names do not matter. A null value
// set, a null pointer or any other kind of element goes to the base class.
void TBAGhostValueSet::Assign(TKernElement* source) {
    auto* values = dynamic_cast<TBAValueSet*>(source);
    if (values && !values->IsNull()) {
        Hold(values->GetValueCode());
        return;
    }
    TBAValueSet::Assign(source);
}

void TBAGhostValueSet::SetAsVariant(const Variant& value) {
    if (value.IsEmptyOrNull()) SetToNull();
    else Hold(value.AsInteger());
}

// ------------------------------------------------------------------ editor

namespace {

// Returns null both for a missing follower and for a controller that does not handle strings, so
// callers need one test for the two cases.
TKernStringFollowerController* StringController(TKernFollower* follower) {
    return follower ? dynamic_cast<TKernStringFollowerController*>(follower->GetController()) : nullptr;
}

// Only the first character counts: "True" and "yes" are ticked, "F", " T" and an empty text are
// not.
bool StartsTicked(const std::string& text) {
    return !text.empty() && std::string("JTYjty").find(text[0]) != std::string::npos;
}

}  // namespace

// Decides how CreateFromNewRow copies a ghost: a String by its text, a Reference by its object, a
// ValueSet by its code.
enum class TGhostKind { String, Reference, ValueSet };

struct TxonKernGridEditor::TGhost {
    TGhost(const void* owner, const std::string& name) : controller(owner, name) {}
    // The follower lets go of its element and is destroyed while element and controller still
    // exist, since it points to both. Keep controller declared before follower, so that it also
    // outlives it in implicit destruction.
    ~TGhost() {
        if (follower) follower->SetElement(nullptr);
        follower.reset();
        subscriber.CancelAllSubscriptions();
    }
    TGhostKind kind = TGhostKind::String;
    std::unique_ptr<TKernElement> element;
    TKernStringFollowerController controller;
    std::unique_ptr<TKernFollower> follower;
    TKernPassthroughSubscriber subscriber;
};

TxonKernGridEditor::TxonKernGridEditor(TxonKernCustomGrid& grid) : grid_(grid) {
    // The queue entry runs Continue later, after CreateFromNewRow has returned. The callbacks set
    // below capture this, so the destructor has to clear them while the grid lives.
    entry_ = std::make_unique<TKernPasstroughQueue>(this, [this](TKernPasstroughQueue*) { Continue(); }, nullptr,
                                                   nullptr, nullptr);
    grid_.OnCommitEditor = [this] { Commit(); };
    grid_.OnNewRowCellFollower = [this](int column) {
        // The row follower count is the data row just past the last object: with 3 objects, rows 0
        // to 2 are real and 3 is the new row.
        TKernFollower* ghost = CellFollower(column, grid_.RowFollowerCount());
        // A placeholder's follower that has not shown yet.
        if (ghost && !ghost->IsCurrentOrDirty()) ghost->Display();
        return ghost;
    };
    grid_.OnCellShownText = [this](int column) { return ColumnControl(column).ShownText; };
}

TxonKernGridEditor::~TxonKernGridEditor() {
    if (!gridGone_) {
        grid_.OnCommitEditor = nullptr;
        grid_.OnNewRowCellFollower = nullptr;
        grid_.OnCellShownText = nullptr;
    }
    // Detach touches only the embedded controls and not grid_, so it can run after ForgetGrid. The
    // controls are not owned here and must still exist at this point.
    Detach();
    entry_.reset();
    // Cleared by hand because the ghosts subscribe to publisher_, which is declared after ghosts_
    // and would otherwise be destroyed before them.
    ghosts_.clear();
}

// The current column is detached first, while embedded_ still names the old control and its
// callbacks can be cleared. The ghost is freed because its element type depends on the control;
// the next request builds a fitting one. Setting column 4 when two entries exist grows the list to
// five, and columns 2 and 3 get no control.
void TxonKernGridEditor::SetColumnControl(int column, const TxonCellControl& control) {
    if (column < 0) return;
    if (column == grid_.Col()) Detach();
    if (controls_.size() <= static_cast<size_t>(column)) controls_.resize(static_cast<size_t>(column) + 1);
    controls_[static_cast<size_t>(column)] = control;
    if (control.Combo) control.Combo->SetLinkExpression("");
    FreeGhost(column);
}

// Columns without an entry share one static empty control, so callers need no null test. Other
// results point into controls_ and go stale when SetColumnControl grows it.
const TxonCellControl& TxonKernGridEditor::ColumnControl(int column) const {
    static const TxonCellControl none;
    if (column < 0 || static_cast<size_t>(column) >= controls_.size()) return none;
    return controls_[static_cast<size_t>(column)];
}

bool TxonKernGridEditor::IsNewRow(int dataRow) {
    return grid_.NewRowShown() && dataRow >= grid_.RowFollowerCount();
}

void TxonKernGridEditor::FreeGhost(int column) {
    if (static_cast<size_t>(column) < ghosts_.size()) ghosts_[static_cast<size_t>(column)].reset();
}

// Builds the ghost on first use and returns the same one until FreeGhost. It does not check the
// range of column; GhostElement does that first.
TxonKernGridEditor::TGhost& TxonKernGridEditor::Ghost(int column) {
    if (ghosts_.size() <= static_cast<size_t>(column)) ghosts_.resize(static_cast<size_t>(column) + 1);
    std::unique_ptr<TGhost>& ghost = ghosts_[static_cast<size_t>(column)];
    if (ghost) return *ghost;
    ghost = std::make_unique<TGhost>(this, grid_.GetName() + ".ghost" + std::to_string(column));
    const TxonCellControl& control = ColumnControl(column);
    bool reference = false;
    if (control.Kind == TxonCellControlKind::Combo && control.Combo) {
        // A combo over a value-set lookup needs a ghost that can hold a code. Any other combo
        // picks an object, so its ghost is a reference.
        if (dynamic_cast<TKernValueSetHandle*>(control.Combo->GetLookupHandle())) {
            ghost->kind = TGhostKind::ValueSet;
            ghost->element.reset(TKernAttribute::CreateFreeStanding<TBAGhostValueSet>(nullptr));
        } else {
            reference = true;
        }
    } else if (control.Kind == TxonCellControlKind::Edit && control.EditSelectsObjects) {
        reference = true;
    } else {
        ghost->element.reset(TKernAttribute::CreateFreeStanding<TBAString>(nullptr));
    }
    if (reference) {
        ghost->kind = TGhostKind::Reference;
        ghost->element = std::make_unique<TKernObjectReference>(nullptr);
        // Typed to the model's root class.
        if (TKernSystem* system = TKernSystem::DefaultSystem())
            if (TKernSystemTypeInfo* types = system->GetSystemTypeInfo())
                ghost->element->SetKernType(types->GetRootClassTypeInfo());
    }
    // Runs when a created object is announced. It passes false because the subscription was
    // already made by the first reset below.
    ghost->subscriber.SetMethod([this, column](TObject*, int32_t, int32_t) { ResetGhost(column, false); });
    // A placeholder that shows anew repaints the new row.
    ghost->controller.AfterMakeUptodate = [this](TKernFollower*) {
        if (OnRefreshEditor) OnRefreshEditor();
    };
    ghost->follower = std::make_unique<TKernFollower>(this, &ghost->controller);
    ghost->follower->SetElement(ghost->element.get());
    // Comes last because ResetGhost looks the ghost up in ghosts_ and fills in defaults, which
    // needs the element and its subscriber in place.
    ResetGhost(column, true);
    return *ghost;
}

// With at least one fixed column, column 0 is the indicator and has no ghost. A null result also
// makes CellFollower return null, so such a cell of the new row cannot be edited.
TKernElement* TxonKernGridEditor::GhostElement(int column) {
    if (Designing || grid_.Loading() || column < 0 || column >= grid_.Columns().Count()) return nullptr;
    if (grid_.GetFixedCols() >= 1 && column == 0) return nullptr;
    return Ghost(column).element.get();
}

// Clears first and asks OnGetDefaultValues afterwards, so the handler's defaults are not wiped.
// The static cast relies on Ghost creating nothing but references and attributes.
void TxonKernGridEditor::ResetGhost(int column, bool subscribe) {
    if (Designing || static_cast<size_t>(column) >= ghosts_.size() || !ghosts_[static_cast<size_t>(column)]) return;
    TGhost& ghost = *ghosts_[static_cast<size_t>(column)];
    if (auto* reference = dynamic_cast<TKernObjectReference*>(ghost.element.get())) reference->SetKernObject(nullptr);
    else static_cast<TKernAttribute*>(ghost.element.get())->SetToNull();
    if (subscribe) publisher_.GetPublisher()->AddEventSubscription(&ghost.subscriber, EventValueChanged, RequestReevaluate);
    if (OnGetDefaultValues)
        OnGetDefaultValues(&grid_, grid_.Columns().GetItem(column)->GetWriteableExpression(), ghost.element.get(),
                           &ghost.subscriber, subscribe);
}

TKernFollower* TxonKernGridEditor::CellFollower(int column, int dataRow) {
    if (dataRow < 0) return nullptr;
    if (IsNewRow(dataRow)) {
        if (!GhostElement(column)) return nullptr;
        return Ghost(column).follower.get();
    }
    return grid_.GetCellFollower(column, dataRow);
}

// The new row's text is its placeholder's (OnNewRowCellFollower).
std::string TxonKernGridEditor::CellText(int column, int dataRow) { return grid_.GetCellText(column, dataRow); }

// A cell without a follower has nothing to write to, so no editor opens on it.
bool TxonKernGridEditor::CanEditShow() {
    if (Designing || !(grid_.GetOptions() & goEditing)) return false;
    const int column = grid_.Col();
    if (column < 0 || column >= grid_.Columns().Count() || grid_.Columns().GetItem(column)->ColReadOnly) return false;
    return CellFollower(column, grid_.DataRow()) != nullptr;
}

// Unlike CanEditShow, a missing follower does not refuse here. With a follower, its controller
// decides, which on the new row is the ghost's.
bool TxonKernGridEditor::CanEditModify() {
    const int column = grid_.Col();
    if (column >= 0 && column < grid_.Columns().Count() && grid_.Columns().GetItem(column)->ColReadOnly) return false;
    TKernFollower* follower = CellFollower(column, grid_.DataRow());
    if (!follower) return true;
    return follower->GetController()->MayModify(follower);
}

// With a maximum of 10, a text of length 9 takes another key and one of length 10 does not. A
// maximum of 0 or less, or a controller that is not for strings, sets no limit here.
bool TxonKernGridEditor::CanEditAcceptKey(const std::string& currentText) {
    TKernFollower* follower = CellFollower(grid_.Col(), grid_.DataRow());
    if (!follower || !StringController(follower)) return true;
    const int32_t maximum = TKernStringFollowerController::Data(follower).MaxStringLength;
    return maximum <= 0 || static_cast<int32_t>(text::Length(currentText)) < maximum;
}

// Undoes the wiring of UpdateContents. The control callbacks capture this and act on the current
// cell, so they must not stay on a control the editor has left. Calling it with nothing embedded
// is harmless, as Kind is then None.
void TxonKernGridEditor::Detach() {
    if (embedded_.Kind == TxonCellControlKind::Combo && embedded_.Combo) {
        embedded_.Combo->SetRoot(nullptr);
        embedded_.Combo->SetLinkExpression("");
        embedded_.Combo->OnAfterLink = nullptr;
    } else if (embedded_.Kind == TxonCellControlKind::Edit) {
        if (embedded_.EditBinding) embedded_.EditBinding->SetKernHandle(nullptr);
        if (embedded_.Edit) embedded_.Edit->OnAfterSelect = nullptr;
    }
    embedded_ = TxonCellControl();
    bound_ = false;
}

void TxonKernGridEditor::UpdateContents() {
    if (Designing) return;
    // An open list is applied and closed before anything is rebound, so the choice goes to the
    // cell it was made for.
    if (bound_ && embedded_.Combo && embedded_.Combo->DroppedDown()) embedded_.Combo->ApplyAndCloseUp();
    const int column = grid_.Col();
    const int dataRow = grid_.DataRow();
    TKernFollower* follower = CellFollower(column, dataRow);
    // A placeholder's follower that has not shown yet.
    if (follower && !follower->IsCurrentOrDirty()) follower->Display();
    // Commit works on this follower. Replacing it applies nothing, so a value still pending in the
    // old cell has to be committed before the editor moves.
    editorFollower_ = follower;
    const bool newRow = IsNewRow(dataRow);
    Detach();
    // A ghost is no member of an object, so there is no root or expression to evaluate. The handle
    // gets the ghost itself as its value.
    if (newRow) {
        handle_.SetRoot(nullptr);
        handle_.SetTrackKern(false);
        handle_.SetExpression("");
        handle_.RefreshValue();
        handle_.GetValueElement()->SetReferenceValue(follower ? follower->GetElement() : nullptr);
    } else {
        handle_.SetTrackKern(true);
        handle_.SetExpression(column >= 0 && column < grid_.Columns().Count()
                                  ? grid_.Columns().GetItem(column)->GetWriteableExpression()
                                  : std::string());
        handle_.SetRoot(follower ? follower->GetElement() : nullptr);
    }
    cachedText_ = CellText(column, dataRow);
    const TxonCellControl& control = ColumnControl(column);
    embedded_ = control;
    if (control.Kind == TxonCellControlKind::Combo && control.Combo) {
        // The row's object and the column's member, or the placeholder.
        control.Combo->SetKernHandle(nullptr);
        control.Combo->SetLinkExpression(newRow || column < 0 || column >= grid_.Columns().Count()
                                             ? std::string()
                                             : grid_.Columns().GetItem(column)->GetWriteableExpression());
        control.Combo->SetRoot(follower ? follower->GetElement() : nullptr);
        // On the new row the picked value already sits in the ghost, so no dirty follower is
        // passed. On other rows the link wrote to the real member and nothing more is needed.
        control.Combo->OnAfterLink = [this] {
            if (IsNewRow(grid_.DataRow())) CreateFromNewRow(nullptr);
        };
        bound_ = true;
    } else if (control.Kind == TxonCellControlKind::Edit && control.EditBinding) {
        control.EditBinding->SetKernHandle(&handle_);
        bound_ = true;
        // An empty expression with a reference as value is the mark of a reference ghost, so
        // selecting an object there creates the new row's object.
        if (handle_.GetExpression().empty() && dynamic_cast<TKernObjectReference*>(handle_.GetValue()) && control.Edit)
            control.Edit->OnAfterSelect = [this] {
                if (IsNewRow(grid_.DataRow())) CreateFromNewRow(nullptr);
            };
        if (control.SetEditReadOnly) control.SetEditReadOnly(readOnly_);
    }
    readOnly_ = false;
    maxLength_ = 0;
    if (follower) {
        // A renderer without string data leaves the limit at 0, and a negative length is raised to
        // 0, which MaxLength reports as no limit.
        TKernRendererData* data = follower->GetRendererData();
        readOnly_ = data && !data->MayModify;
        if (auto* strings = dynamic_cast<TKernStringRendererData*>(data))
            maxLength_ = std::max(0, static_cast<int>(strings->MaxStringLength));
    }
}

bool TxonKernGridEditor::Checked() const { return StartsTicked(cachedText_); }

// Bound controls write through their own binding, so text is ignored while one is active. So is
// text for a cell other than the current one, or with the editor closed. inSetEditText_ blocks
// nested calls that a write may cause, and it is reset on the exception path too, or typing would
// stay blocked.
void TxonKernGridEditor::SetEditText(int column, int dataRow, const std::string& value) {
    if (Designing || inSetEditText_ || bound_) return;
    TKernFollower* follower = CellFollower(column, dataRow);
    if (!follower || !EditorMode || column != grid_.Col() || dataRow != grid_.DataRow()) return;
    TKernStringFollowerController* controller = StringController(follower);
    if (!controller) return;
    // A placeholder's follower that has not shown yet.
    if (!follower->IsCurrentOrDirty()) follower->Display();
    inSetEditText_ = true;
    try {
        std::string text = value;
        const int32_t maximum = TKernStringFollowerController::Data(follower).MaxStringLength;
        // A length of 0 (a number, an unbounded text) sets no limit.
        if (maximum > 0 && static_cast<int32_t>(text::Length(text)) > maximum) text = text::Sub(text, 0, maximum);
        controller->MayHaveChanged(text, follower);
        // Only the first accepted change creates an object. While pendingText_ is filled, further
        // typing falls to the else branch and cannot create a second one before Continue has run.
        if (IsNewRow(dataRow) && follower->GetState() == TKernFollowerState::Dirty && pendingText_.empty()) {
            pendingText_ = text;
            pendingColumn_ = column;
            try {
                CreateFromNewRow(follower);
            } catch (...) {
                // The pending state is dropped so that a later keystroke can try again; left
                // filled, it would keep the test above from succeeding.
                pendingText_.clear();
                pendingColumn_ = -1;
                follower->Discard();
                throw;
            }
        } else {
            editorFollower_ = follower;
        }
    } catch (...) {
        inSetEditText_ = false;
        throw;
    }
    inSetEditText_ = false;
}

// A check box updates the cached text itself, because SetEditText does not and Checked reads only
// that text.
void TxonKernGridEditor::ControlChanged(const std::string& text) {
    if (bound_) return;
    if (embedded_.Kind == TxonCellControlKind::CheckBox) cachedText_ = text;
    SetEditText(grid_.Col(), grid_.DataRow(), text);
}

// The follower is forgotten before Apply, so a repeated call, or one after a failure, does not
// apply it twice. Only bapExit is handled: bapChange has nothing left to write and bapDemand must
// stay pending.
void TxonKernGridEditor::Commit() {
    if (bound_) return;
    TKernFollower* follower = editorFollower_;
    editorFollower_ = nullptr;
    if (!follower || follower->GetController()->ApplyPolicy != TKernApplyPolicy::bapExit) return;
    try {
        follower->Apply();
    } catch (...) {
        follower->Discard();
        throw;
    }
}

// Discard comes before the text is read, so the cache holds the stored value and not the dropped
// one.
void TxonKernGridEditor::Escape() {
    if (TKernFollower* follower = CellFollower(grid_.Col(), grid_.DataRow())) follower->Discard();
    cachedText_ = CellText(grid_.Col(), grid_.DataRow());
}

// A handler takes precedence over the list's declared type. Without one, the type must lead to a
// class and a default system must exist, or this raises. The handler may return null, and that is
// then also what gets pinned.
TKernElement* TxonKernGridEditor::AddNewAtEnd() {
    if (Designing) return nullptr;
    TKernElement* element = nullptr;
    TKernListHandle* handle = grid_.GetKernHandle();
    if (OnNewAtEnd) {
        element = OnNewAtEnd(&grid_);
    } else {
        TKernMetaElement* type = handle ? handle->GetDeclaredValueType() : nullptr;
        // The handle may declare the list or its elements; a list type is unwrapped to the class
        // of its elements.
        if (auto* list = dynamic_cast<TKernListTypeInfo*>(type)) type = list->GetElementType();
        auto* objects = dynamic_cast<TKernClassTypeInfo*>(type);
        if (!objects || !TKernSystem::DefaultSystem())
            throw Exception("TxonKernCustomGrid.AddNewAtEnd: no handler assigned.");
        element = TKernSystem::DefaultSystem()->CreateNewObjectByExpressionName(objects->GetExpressionName());
    }
    pinned_ = element;
    if (handle) {
        // The comparer learns of the pinned element before the refresh, so the refreshed order can
        // already keep it last.
        if (TKernComparer* comparer = handle->GetKernComparer()) comparer->SetPinnedElement(element);
        handle->RefreshValue();
    }
    return element;
}

void TxonKernGridEditor::CreateFromNewRow(TKernFollower* dirty) {
    if (Designing) return;
    TKernElement* created = AddNewAtEnd();
    // Brings the typed text from the follower into the ghost element. If it is refused, the
    // exception leaves before anything is copied or announced.
    if (dirty) dirty->Apply();
    if (auto* object = dynamic_cast<TKernObject*>(created)) {
        for (size_t i = 0; i < ghosts_.size(); ++i) {
            if (!ghosts_[i]) continue;
            // Copies only what was entered: null attributes, empty strings and references without
            // an object are skipped, so the new object keeps its own initial values there. A
            // column whose expression yields no member is skipped as well.
            TGhost& ghost = *ghosts_[i];
            const int column = static_cast<int>(i);
            auto* attribute = dynamic_cast<TKernAttribute*>(ghost.element.get());
            if (attribute && attribute->IsNull()) continue;
            if (ghost.kind == TGhostKind::String && attribute->GetStringRepresentation(1).empty()) continue;
            // The typed column is left out because Continue replays its text into the real cell,
            // where it passes the member's own controller.
            if (attribute && column == pendingColumn_ && !pendingText_.empty()) continue;
            auto* reference = dynamic_cast<TKernObjectReference*>(ghost.element.get());
            if (reference && !reference->GetKernObject()) continue;
            TKernElement* member =
                object->EvaluateExpressionAsDirectElement(grid_.Columns().GetItem(column)->GetWriteableExpression());
            if (!member) continue;
            if (ghost.kind == TGhostKind::String) {
                if (auto* target = dynamic_cast<TKernAttribute*>(member))
                    target->SetStringRepresentation(1, attribute->GetStringRepresentation(1));
            } else if (reference) {
                if (auto* target = dynamic_cast<TKernObjectReference*>(member))
                    target->SetKernObject(reference->GetKernObject());
            } else {
                // By its code, as the placeholder holds it.
                const int32_t code = static_cast<TBAValueSet*>(attribute)->GetValueCode();
                if (auto* target = dynamic_cast<TBAValueSet*>(member)) target->SetByInteger(code);
                else if (auto* plain = dynamic_cast<TKernAttribute*>(member)) plain->SetAsVariant(Variant(code));
            }
        }
    }
    if (grid_.GetAddMode() != TxonAddMode::amPermanent) grid_.SetAddMode(grid_.GetAddMode());
    // The event makes every subscribed ghost reset itself, so it must follow the copying loop;
    // sent earlier, it would erase the values first.
    publisher_.SendEvent(nullptr, EventValueChanged);
    // The list may not show the new object yet, so moving to its row waits for the display queue.
    entry_->AddToDisplayQueue();
}

// Each early return that requeues the entry waits for one condition, and the next run starts again
// from the top. It therefore relies on no state from an earlier run except the pending text, its
// column and pinned_.
void TxonKernGridEditor::Continue() {
    TKernFollower& list = grid_.ListFollower();
    if (list.InDisplayQueue()) {
        entry_->AddToDisplayQueue();
        entry_->PromoteInDisplayQueue(&list);
        if (OnRefreshEditor) OnRefreshEditor();
        return;
    }
    TKernListHandle* handle = grid_.GetKernHandle();
    const int rows = grid_.RowFollowerCount();
    // Makes the last row current and waits another round, since the change may send the list back
    // to the queue. With 4 rows the index becomes 3, and the next run passes this test.
    if (handle && rows > 0 && handle->GetCurrentIndex() != rows - 1) {
        handle->SetCurrentIndex(rows - 1);
        entry_->AddToDisplayQueue();
        return;
    }
    if (rows == 0) {
        pendingText_.clear();
        pendingColumn_ = -1;
        return;
    }
    // Without typed text, as after a pick in a combo, no column is pending and the current one is
    // kept.
    const int column = pendingColumn_ >= 0 ? pendingColumn_ : grid_.Col();
    // Data rows start below the fixed rows: with 1 fixed row and 4 objects, the last object is in
    // grid row 4.
    grid_.SetCurrentCell(column, grid_.GetFixedRows() + rows - 1);
    TKernFollower* cell = grid_.GetCellFollower(column, rows - 1);
    TKernFollower* row = cell ? cell->GetParentFollower() : nullptr;
    // Replays only if the last row really shows the object just created, so the text cannot land
    // in another object.
    if (row && pinned_ && row->Value() == pinned_ && !pendingText_.empty()) {
        // The text is decoded to whole characters and the pending state cleared before the replay,
        // which may call back into SetEditText. UpdateContents runs in between so that the
        // character reaches the new object's cell and not the ghost.
        const std::vector<char32_t> typed = text::Decode(pendingText_);
        pendingText_.clear();
        pendingColumn_ = -1;
        UpdateContents();
        if (OnReplayCharacter && !typed.empty()) OnReplayCharacter(typed.front());
    }
    // An embedded control does not need typed text to be replayed; it is asked to show its cell
    // again, now that the row holds a real object.
    if (embedded_.Kind != TxonCellControlKind::None && OnRefreshEditor) OnRefreshEditor();
}

}  // namespace kalmor
