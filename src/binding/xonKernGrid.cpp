/*
 * Drives a data grid over a list: the list follower holds one row follower per element, each row
 * holds a cell per column, and a view interface is told what to show again. While the list
 * refreshes, callbacks just note changed rows and a wanted current row; RefreshRows then settles
 * row count, current row and active window in one go. Grid rows start with the fixed rows, so a
 * data row is the grid row minus fixedRows_. A column's controller must sit in the grid's
 * controller list at the column's own index. Mouse and keyboard go through MoveTo and Click to the
 * list handle, then through SelectRow to the selection.
 */
#include "binding/xonKernGrid.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <utility>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "binding/KernListHandles.h"
#include "foundation/CurrencyMath.h"
#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/xonAttributes.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {

namespace {

constinit ProcessValue<TxonGridEvaluateHook> gridEvaluateHook{"binding.GridEvaluateHook"};

constexpr int kIndicatorWidth = 17;
constexpr int kGlyphSize = 8;

// Draws every text through the shown form of an embedded control.
class TShownTextCanvas : public ICanvas {
public:
    TShownTextCanvas(ICanvas& canvas, std::function<std::string(const std::string&)> shown)
        : canvas_(canvas), shown_(std::move(shown)) {}
    void FillRect(const TKernRect& rect) override { canvas_.FillRect(rect); }
    void DrawText(const std::string& text, const TKernRect& rect, TKernDrawFlags flags) override {
        canvas_.DrawText(shown_(text), rect, flags);
    }

private:
    // Held by reference, so the wrapped canvas must outlive this object; DrawCell keeps both
    // within one call.
    ICanvas& canvas_;
    std::function<std::string(const std::string&)> shown_;
};

}  // namespace

const TxonGridEvaluateHook& GridEvaluateHook() { return *gridEvaluateHook; }
// A hook that is set takes the place of plain expression evaluation in DeriveSum and can leave an
// element out of the sum by returning false.
void SetGridEvaluateHook(TxonGridEvaluateHook hook) { *gridEvaluateHook = std::move(hook); }

// ------------------------------------------------------- column controller

void TKernColumnFollowerController::DrawOnCanvas(TKernFollower* follower, ICanvas& canvas, const TKernRect& rect,
                                                 TKernAlignment alignment, int margins) {
    // With a fixed column, column 0 draws marks instead of text. A null follower counts as the
    // indicator too, because DrawCell passes null for the row after the last data row. Without a
    // fixed column a null follower draws nothing, not even a background.
    const bool indicator = grid_ && grid_->GetFixedCols() >= 1 && (!follower || follower->GetIndex() == 0);
    if (!indicator) {
        if (follower) TKernStringFollowerController::DrawOnCanvas(follower, canvas, rect, alignment, margins);
        return;
    }
    canvas.FillRect(rect);
    // Glyphs need the wider canvas interface; on any other canvas the cell keeps just its filled
    // background.
    auto* glyphs = dynamic_cast<IxonGridCanvas*>(&canvas);
    if (!glyphs) return;
    // Centres the glyph vertically: in a cell from 100 to 120 it starts at 100 + (20 - 8) / 2 =
    // 106.
    const int top = rect.Top + (rect.Bottom - rect.Top - kGlyphSize) / 2;
    if (!follower) {
        if (grid_->NewRowShown()) glyphs->DrawGlyph(TxonGridGlyph::New, rect.Left + 4, top);
        return;
    }
    TKernFollower* row = follower->GetParentFollower();
    if (!row) return;
    // The selected mark takes the first 8 units from the left and the current mark the next 8, so
    // a row that is both shows both within kIndicatorWidth.
    if (grid_->IsCurrentDataRow(row->GetIndex())) glyphs->DrawGlyph(TxonGridGlyph::Current, rect.Left + 8, top);
    if (row->Selected) glyphs->DrawGlyph(TxonGridGlyph::Selected, rect.Left, top);
}

namespace xongrid {

// ------------------------------------------------------------------- title

std::string TKernColumnTitle::GetDefaultCaption() const { return column_->KernProperties().GetExpression(); }

// captionSet_ decides, not an empty caption_, so a caption deliberately set to an empty text stays
// empty instead of falling back to the expression.
std::string TKernColumnTitle::GetCaption() const { return captionSet_ ? caption_ : GetDefaultCaption(); }

void TKernColumnTitle::Changed() {
    TxonKernCustomGrid* grid = column_->GetGrid();
    if (grid && grid->view_) grid->view_->TitleChanged(column_->GetIndex());
}

void TKernColumnTitle::SetCaption(const std::string& caption) {
    caption_ = caption;
    captionSet_ = true;
    Changed();
}

void TKernColumnTitle::SetAlignment(TKernAlignment alignment) {
    alignment_ = alignment;
    alignmentSet_ = true;
    Changed();
}

TColor TKernColumnTitle::GetColor() const {
    if (colorSet_) return color_;
    TxonKernCustomGrid* grid = column_->GetGrid();
    return grid ? grid->FixedColor : clBtnFace;
}

void TKernColumnTitle::SetColor(TColor color) {
    color_ = color;
    colorSet_ = true;
    Changed();
}

TFontSpec TKernColumnTitle::GetFont() const {
    if (fontSet_) return font_;
    TxonKernCustomGrid* grid = column_->GetGrid();
    return grid ? grid->TitleFont : column_->GetFont();
}

void TKernColumnTitle::SetFont(const TFontSpec& font) {
    font_ = font;
    fontSet_ = true;
    Changed();
}

// A colour equal to the inherited one is reported as not stored even after SetColor. colorSet_
// stays true all the same, so a later change of the grid's FixedColor does not reach this title.
bool TKernColumnTitle::IsColorStored() const {
    TxonKernCustomGrid* grid = column_->GetGrid();
    return colorSet_ && !(color_ == (grid ? grid->FixedColor : clBtnFace));
}

bool TKernColumnTitle::IsFontStored() const {
    TxonKernCustomGrid* grid = column_->GetGrid();
    return fontSet_ && !(font_ == (grid ? grid->TitleFont : column_->GetFont()));
}

// color_ and font_ keep their last values; the getters ignore them once the flags are cleared.
void TKernColumnTitle::RestoreDefaults() {
    captionSet_ = alignmentSet_ = colorSet_ = fontSet_ = false;
    caption_.clear();
    Changed();
}

// Copies just what was set in the source and leaves the other values alone, which is why the
// column's Assign restores the defaults before calling it.
void TKernColumnTitle::Assign(const TKernColumnTitle& source) {
    if (source.captionSet_) SetCaption(source.caption_);
    if (source.alignmentSet_) SetAlignment(source.alignment_);
    if (source.colorSet_) SetColor(source.color_);
    if (source.fontSet_) SetFont(source.font_);
}

// ------------------------------------------------------------------ column

TKernGridColumn::TKernGridColumn(TKernGridColumns* collection) : collection_(collection) {
    if (!collection_) throw EKern("Cannot create TKernGridColumn outside a TKernGridColumns");
    TxonKernCustomGrid* grid = collection_->GetGrid();
    // Add builds the column before appending it, so Count() is still the index the new column will
    // get: the first one is named ".Columns[0]". Its controller goes to the end of the controller
    // list and thus to the same index.
    auto controller = std::make_unique<TKernColumnFollowerController>(
        grid->owner_, grid->name_ + ".Columns[" + std::to_string(collection_->Count()) + "]", grid);
    controller->AfterMakeUptodate = [grid](TKernFollower* cell) { grid->RowDisplayed(cell); };
    controller_ = controller.get();
    // The list takes ownership here; controller_ is a plain pointer that stays valid until the
    // destructor deletes the entry.
    grid->controllerList_.Add(std::move(controller));
    width_ = grid->DefaultColWidth;
    // Carries value changes of the sum to the view. The subscription is made in SumAttribute, so
    // this stays silent until somebody asks for the sum.
    sumWatch_.SetMethod([this](TObject*, int32_t sentEvent, int32_t) {
        TxonKernCustomGrid* owner = GetGrid();
        if (sentEvent == EventValueChanged && owner && owner->view_) owner->view_->SummaryChanged();
    });
}

TKernGridColumn::~TKernGridColumn() {
    // The sum goes first because DeriveSum reads controller_, which is deleted below.
    FreeSum();
    TKernControllerList& controllers = collection_->GetGrid()->controllerList_;
    // The controller is looked up by pointer, since Delete and Clear take the column out of the
    // collection before destroying it and GetIndex would give -1 by now.
    for (int i = 0; i < controllers.Count(); ++i) {
        if (controllers.Item(i) == controller_) {
            try {
                controllers.Delete(i);
            } catch (...) {
                // A destructor stays silent.
            }
            break;
        }
    }
}

TxonKernCustomGrid* TKernGridColumn::GetGrid() const { return collection_->GetGrid(); }

int TKernGridColumn::GetIndex() const { return collection_->IndexOf(this); }

void TKernGridColumn::Changed() { collection_->Update(this); }

void TKernGridColumn::SetWidth(int width) {
    // Setting the present width leaves widthSet_ untouched, so a column given exactly the grid's
    // default width still counts as unset for Assign.
    if (width == width_) return;
    width_ = width;
    widthSet_ = true;
    TxonKernCustomGrid* grid = GetGrid();
    if (grid->view_) grid->view_->ColumnsChanged();
    if (grid->OnColWidthsChanged) grid->OnColWidthsChanged(grid);
    if (grid->view_) grid->view_->SummaryChanged();
}

TColor TKernGridColumn::GetColor() const {
    if (colorSet_) return color_;
    const int index = GetIndex();
    // Without a colour of its own a fixed column looks like a button face and the others are
    // white. The test for a negative index covers a column that is not in the collection.
    return index >= 0 && index < GetGrid()->GetFixedCols() ? clBtnFace : clWhite;
}

void TKernGridColumn::SetColor(TColor color) {
    color_ = color;
    colorSet_ = true;
    Changed();
}

TFontSpec TKernGridColumn::GetFont() const { return fontSet_ ? font_ : GetGrid()->Font; }

void TKernGridColumn::SetFont(const TFontSpec& font) {
    font_ = font;
    fontSet_ = true;
    Changed();
}

void TKernGridColumn::SetAlignment(TKernAlignment alignment) {
    alignment_ = alignment;
    alignmentSet_ = true;
    Changed();
}

void TKernGridColumn::SetSummed(bool summed) {
    if (summed == summed_) return;
    summed_ = summed;
    // Switching off drops the attribute with its subscriptions; switching on builds nothing yet,
    // as SumAttribute does that on first demand.
    if (!summed_) FreeSum();
    TxonKernCustomGrid* grid = GetGrid();
    if (grid->view_) grid->view_->SummaryChanged();
}

void TKernGridColumn::SetCWAdjust(TKernCWAdjustSet adjust) {
    cwAdjust_ = adjust;
    GetGrid()->ApplyAutoWidth(this);
}

void TKernGridColumn::SetOrder(TxonSortOrder order) {
    TxonKernCustomGrid* grid = GetGrid();
    // While loading, the order is just noted and Loaded applies the first one it finds. Otherwise
    // SetSortColumn also clears the order of the other columns, so that one column sorts at a
    // time.
    if (grid->loading_ || grid->ReadingColumns) {
        order_ = order;
        return;
    }
    grid->SetSortColumn(GetIndex(), order);
}

std::string TKernGridColumn::GetWriteableExpression() const {
    return writeableExpression_.empty() ? controller_->GetExpression() : writeableExpression_;
}

// Gives null for a column that is not summed. Otherwise the first call builds a currency attribute
// of its own whose value comes from DeriveSum, together with the subscriber that carries its
// dependencies; later calls return the same one.
TxonCurrency* TKernGridColumn::SumAttribute() {
    if (!summed_) return nullptr;
    if (!sum_) {
        sum_.reset(TKernAttribute::CreateFreeStanding<TxonCurrency>(nullptr));
        sumSubscriber_ = std::make_unique<TKernDerivedElementSubscriber>(sum_.get());
        sum_->SetEventHandler(KernDeriveHandler, [this](TKernElement*, bool subscribe) { DeriveSum(subscribe); });
        sum_->SetDerived(true);
        sum_->AddEventSubscription(&sumWatch_, EventValueChanged, RequestReevaluate);
    }
    return sum_.get();
}

Currency TKernGridColumn::GetSum() {
    TxonCurrency* sum = SumAttribute();
    if (!sum) return Currency{};
    sum->BringUpToDate();
    return sum->GetAsCurrency();
}

std::string TKernGridColumn::GetSumText() {
    TxonCurrency* sum = SumAttribute();
    if (!sum) return {};
    sum->BringUpToDate();
    // Three sources for the text, in this order: the handler of the column's renderer, the grid's
    // default handler, and the plain text of the currency.
    auto* renderer = dynamic_cast<TKernAsStringRenderer*>(controller_->GetRenderer());
    if (renderer && renderer->OnGetAsString) return renderer->OnGetAsString(sum, 1, "");
    TxonKernCustomGrid* grid = GetGrid();
    if (grid->DefaultOnGetSumAsString) return grid->DefaultOnGetSumAsString(sum, 1, controller_->GetExpression());
    return sum->GetStringRepresentation(1);
}

// The subscriber was built with a pointer to sum_, so both watchers let go of their subscriptions
// before the attribute is deleted. Calling this without a sum does no harm, and SumAttribute can
// build a fresh pair afterwards.
void TKernGridColumn::FreeSum() {
    sumWatch_.CancelAllSubscriptions();
    if (sumSubscriber_) sumSubscriber_->CancelAllSubscriptions();
    sum_.reset();
    sumSubscriber_.reset();
}

// Adds up the column's expression over the list of the grid's handle and stores the result in
// sum_. With subscribe it also renews what the sum depends on; without it the subscriber passed on
// is null and the present subscriptions stay. Missing elements, empty results and null numbers are
// skipped.
void TKernGridColumn::DeriveSum(bool subscribe) {
    TxonKernCustomGrid* grid = GetGrid();
    TKernSubscriber* subscriber = subscribe ? sumSubscriber_.get() : nullptr;
    // Old subscriptions go before new ones are added; otherwise they would pile up with each
    // derivation and elements no longer in the list would still trigger the sum.
    if (subscribe) sumSubscriber_->CancelAllSubscriptions();
    TKernListHandle* handle = grid->handle_;
    TKernList* list = handle ? handle->GetList() : nullptr;
    if (subscribe && handle) {
        // Membership and order changes derive the sum again, with the
        // subscriptions of the new elements.
        if (TKernElement* listElement = handle->GetListElement())
            listElement->AddEventSubscription(subscriber, EventValueChanged, RequestResubscribe);
        if (list) list->AddEventSubscription(subscriber, EventValueChanged, RequestResubscribe);
    }
    if (!list) {
        // No list: no sum, and none of a list shown before.
        sum_->SetAsCurrency(Currency{});
        return;
    }
    // A handler can supply the sum itself. The list is already subscribed at this point, but
    // dependencies on the elements are the handler's to add through the subscriber it gets.
    // Leaving handled false falls through to the loop below.
    if (grid->OnSumMakeCurrent) {
        bool handled = false;
        const Currency value = grid->OnSumMakeCurrent(this, subscriber, subscribe, handled);
        if (handled) {
            sum_->SetAsCurrency(value);
            return;
        }
    }
    // Amounts and whole numbers add exactly; floating values are added as
    // they are and rounded once to four decimals at the end.
    __int128 exact = 0;
    double floating = 0.0;
    bool numeric = true;
    const std::string& expression = controller_->GetExpression();
    const TxonGridEvaluateHook& hook = GridEvaluateHook();
    for (int i = 0; i < list->GetCount() && numeric; ++i) {
        TKernElement* element = list->GetElement(i);
        if (!element) continue;
        TKernIndirectElement result;
        bool counted = true;
        if (hook) {
            counted = hook(element, expression, &result, subscribe, subscriber);
        } else {
            element->EvaluateAndSubscribeToExpression(expression, subscriber, &result, subscribe);
        }
        if (!counted) continue;
        TKernElement* value = result.GetValue();
        if (!value) continue;
        auto* number = dynamic_cast<TBANumeric*>(value);
        if (!number) {
            numeric = false;
            break;
        }
        if (number->IsNull()) continue;
        if (auto* amount = dynamic_cast<TBACurrency*>(number)) {
            exact += amount->GetAsCurrency().Scaled;
        } else if (auto* whole = dynamic_cast<TBAInteger*>(number)) {
            // exact counts ten-thousandths, like Scaled: an amount of 12.5 adds 125000 and the
            // integer 3 adds 30000, together 155000 or 15.5. The cast comes before the
            // multiplication so that a large integer is widened first.
            exact += static_cast<__int128>(whole->GetAsInteger()) * 10000;
        } else {
            floating += number->GetAsFloat();
        }
    }
    // A single value that is not a number makes the whole sum 0; amounts added before it are
    // dropped instead of being shown as a partial sum.
    if (!numeric) {
        sum_->SetAsCurrency(Currency{});
        return;
    }
    const Currency rounded = curr::MulFactor(curr::FromInt(1), floating);
    exact += rounded.Scaled;
    // The 128-bit total can exceed what a currency holds, so the range is checked before the
    // narrowing cast, which would otherwise cut off the upper bits silently.
    if (exact > INT64_MAX || exact < INT64_MIN) curr::RaiseOverflow();
    sum_->SetAsCurrency(Currency::FromScaled(static_cast<int64_t>(exact)));
}

void TKernGridColumn::RestoreDefaults() {
    title_.RestoreDefaults();
    // width_ keeps its number; just the mark that it was set is removed.
    colorSet_ = widthSet_ = fontSet_ = alignmentSet_ = false;
    alignment_ = TKernAlignment::Left;
    Changed();
}

void TKernGridColumn::Assign(const TKernGridColumn& source) {
    // The batch holds back the column updates of the setters until the copy is complete. The catch
    // must end it as well, or the counter would stay above 0 and the grid would hear of no further
    // column change.
    collection_->BeginUpdate();
    try {
        RestoreDefaults();
        controller_->AssignFrom(*source.controller_);
        if (source.colorSet_) SetColor(source.color_);
        if (source.widthSet_) SetWidth(source.width_);
        if (source.fontSet_) SetFont(source.font_);
        if (source.alignmentSet_) SetAlignment(source.alignment_);
        title_.Assign(source.title_);
        if (source.widthSet_) SetWidth(source.width_);
    } catch (...) {
        collection_->EndUpdate();
        throw;
    }
    collection_->EndUpdate();
}

// ------------------------------------------------------------------ columns

TKernGridColumns::~TKernGridColumns() { Clear(); }

TKernGridColumn* TKernGridColumns::Add() {
    columns_.push_back(std::make_unique<TKernGridColumn>(this));
    TKernGridColumn* column = columns_.back().get();
    // Column 0 takes the narrow indicator width once there is a second column, so adding that one
    // can change the width of the first.
    grid_->ApplyIndicatorWidth();
    Update(nullptr);
    return column;
}

int TKernGridColumns::IndexOf(const TKernGridColumn* column) const {
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].get() == column) return static_cast<int>(i);
    return -1;
}

void TKernGridColumns::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    // The column leaves the vector before it is destroyed, so whatever its destructor reaches sees
    // a collection without it.
    std::unique_ptr<TKernGridColumn> gone = std::move(columns_[static_cast<size_t>(index)]);
    columns_.erase(columns_.begin() + index);
    gone.reset();
    Update(nullptr);
}

// Works from the back, so the remaining columns keep their indexes meanwhile. It sends no update
// itself; within Assign the closing EndUpdate does.
void TKernGridColumns::Clear() {
    while (!columns_.empty()) {
        std::unique_ptr<TKernGridColumn> gone = std::move(columns_.back());
        columns_.pop_back();
    }
}

void TKernGridColumns::Move(int from, int to) {
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return;
    std::unique_ptr<TKernGridColumn> moved = std::move(columns_[static_cast<size_t>(from)]);
    columns_.erase(columns_.begin() + from);
    // The target is the index after removal: moving 0 to 2 in A B C D gives B C A D.
    columns_.insert(columns_.begin() + to, std::move(moved));
    // Cells are found by column index among a row's followers, so the controllers must make the
    // same move, or columns would show each other's values.
    grid_->controllerList_.Move(from, to);
    Update(nullptr);
}

void TKernGridColumns::BeginUpdate() {
    // Batches nest by counting. The outermost call alone notes which column sorts, taking the
    // first with an order.
    if (updates_++ > 0) return;
    sortColumn_ = -1;
    sortOrder_ = coNone;
    for (int i = 0; i < Count(); ++i) {
        if (columns_[static_cast<size_t>(i)]->order_ != coNone) {
            sortColumn_ = i;
            sortOrder_ = columns_[static_cast<size_t>(i)]->order_;
            break;
        }
    }
}

void TKernGridColumns::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored, which keeps the counter from going
    // negative.
    if (updates_ == 0 || --updates_ > 0) return;
    // The noted order is applied again by index, not by column: after Assign it lands on whichever
    // new column stands at that place. If the index is past the new end, SetSortColumn just clears
    // the orders. During loading this is left to Loaded.
    if (sortColumn_ >= 0 && !grid_->loading_) grid_->SetSortColumn(sortColumn_, sortOrder_);
    Update(nullptr);
}

void TKernGridColumns::Update(TKernGridColumn*) {
    if (updates_ > 0) return;
    grid_->ColumnsUpdated();
}

void TKernGridColumns::Assign(const TKernGridColumns& source) {
    // Assigning a collection to itself would clear the very columns it is about to copy.
    if (&source == this) return;
    BeginUpdate();
    try {
        Clear();
        for (const auto& column : source.columns_) Add()->Assign(*column);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

}  // namespace xongrid

using xongrid::TKernGridColumn;

// ------------------------------------------------------------------- grid

TxonKernCustomGrid::TxonKernCustomGrid(const void* owner, std::string name)
    : owner_(owner),
      name_(std::move(name)),
      controllerList_(owner, name_ + ".Columns"),
      kernProperties_(owner, name_, &controllerList_) {
    listFollower_ = std::make_unique<TKernFollower>(owner, &kernProperties_);
    kernProperties_.DefaultDblClick = false;
    kernProperties_.BeforeMakeUptodate = [this](TKernFollower* follower) {
        if (follower == listFollower_.get()) BeforeListRefresh();
    };
    kernProperties_.AfterMakeUptodate = [this](TKernFollower* follower) {
        if (follower == listFollower_.get()) AfterListRefresh();
    };
    kernProperties_.AfterInsertItem = [this](TKernFollower* follower) {
        // New rows start inactive; ActivateWindow later activates those that fall into the visible
        // window, so that a long list does not fill cells nobody sees.
        follower->SetActive(false);
        rowsChanged_ = true;
        CommitEditorWhileRowsChange();
    };
    kernProperties_.BeforeDeleteItem = [this](TKernFollower*) { CommitEditorWhileRowsChange(); };
    kernProperties_.AfterDeleteItem = [this](int, TKernFollower*) { rowsChanged_ = true; };
    kernProperties_.CurrentIndexSet = [this](int index, TKernFollower*) {
        // Turns the data index into a grid row: with one fixed row, index 4 is row 5. The move
        // waits in pendingRow_ for RefreshRows, because rowCount_ may not cover the new row yet. A
        // negative index leaves the current row where it is.
        if (index >= 0 && index + fixedRows_ != row_) pendingRow_ = index + fixedRows_;
        if (view_) view_->IndicatorChanged();
    };
    handleWatch_.SetMethod([this](TObject* originator, int32_t sentEvent, int32_t) {
        // Reacts to the end of the handle now in use and ignores other events. The pointer is
        // cleared before the follower loses its element, so nothing called from there reaches the
        // dying handle.
        if (sentEvent != EventDestroying || !handle_ || originator != static_cast<TObject*>(handle_)) return;
        handle_ = nullptr;
        handleWatch_.CancelAllSubscriptions();
        listFollower_->SetElement(nullptr);
    });
    fixedRows_ = 0;
    rowCount_ = 1;
    row_ = 0;
    topRow_ = 0;
}

TxonKernCustomGrid::~TxonKernCustomGrid() {
    *alive_ = false;
    handleWatch_.CancelAllSubscriptions();
    // Rows, then columns, then the controllers.
    listFollower_.reset();
    columns_.Clear();
}

TxonKernGrid::TxonKernGrid(const void* owner, std::string name) : TxonKernCustomGrid(owner, std::move(name)) {
    SetFixedRows(1);
    // There are no columns yet, so GetFixedCols still gives 0; the indicator takes effect with the
    // second column.
    SetFixedCols(1);
}

void TxonKernCustomGrid::SetKernHandle(TKernListHandle* handle) {
    if (handle == handle_) return;
    // The open editor commits while the old handle is still in place, so that the edit belongs to
    // the list it was made in.
    if (OnCommitEditor) OnCommitEditor();
    handleWatch_.CancelAllSubscriptions();
    handle_ = handle;
    if (handle_) handle_->AddSmallSubscription(&handleWatch_, KernEventSet({EventDestroying}), RequestResubscribe);
    listFollower_->SetElement(handle_ ? handle_->GetCursor() : nullptr);
    rowsChanged_ = true;
    for (int i = 0; i < columns_.Count(); ++i) {
        TKernGridColumn* column = columns_.GetItem(i);
        // DeriveSum reads the grid's handle, so sums already built must subscribe again, this time
        // to the new list. Columns without a sum attribute pick up the new handle when theirs is
        // built.
        if (column->sum_) column->sum_->SetDeriverState(KernDeriverSubscriptionsOutOfDate);
    }
}

void TxonKernCustomGrid::SetAddMode(TxonAddMode mode) {
    // Stored first, because HideNewRow refuses as long as the mode is amPermanent.
    addMode_ = mode;
    if (mode == TxonAddMode::amPermanent) ShowNewRow();
    else HideNewRow();
}

// goRangeSelect lives in multiSelect_ alone and is merged in here; SetOptions takes it out of
// options_ again, so the two cannot disagree.
TGridOptions TxonKernCustomGrid::GetOptions() const { return options_ | (multiSelect_ ? goRangeSelect : 0u); }

void TxonKernCustomGrid::SetOptions(TGridOptions options) {
    const TGridOptions before = GetOptions();
    multiSelect_ = (options & goRangeSelect) != 0;
    options_ = options & ~static_cast<TGridOptions>(goRangeSelect);
    // Sizing and moving are the widget's title row's.
    if (view_ && GetOptions() != before) view_->ColumnsChanged();
}

int TxonKernCustomGrid::ColCount() const { return std::max(1, columns_.Count()); }

// At least one column stays unfixed: a fixedCols_ of 1 gives 0 with one column and 1 with two. The
// requested number itself is kept, so it takes effect as soon as enough columns exist.
int TxonKernCustomGrid::GetFixedCols() const { return std::max(0, std::min(fixedCols_, ColCount() - 1)); }

void TxonKernCustomGrid::SetFixedCols(int count) {
    // The columns may still be missing while loading, so the number waits in deferredFixedCols_
    // until Loaded applies it.
    if (loading_) {
        deferredFixedCols_ = count;
        return;
    }
    fixedCols_ = std::max(0, count);
    col_ = std::max(col_, GetFixedCols());
    ApplyIndicatorWidth();
    if (view_) view_->ColumnsChanged();
}

void TxonKernCustomGrid::SetFixedRows(int count) {
    fixedRows_ = std::max(0, count);
    rowCount_ = ComputeRowCount();
    // std::clamp requires a lower bound that is not above the upper one, which the inner max
    // ensures for any rowCount_. The current row thereby stays out of the fixed rows.
    row_ = std::clamp(row_, fixedRows_, std::max(fixedRows_, rowCount_ - 1));
    topRow_ = std::max(topRow_, fixedRows_);
    if (view_) view_->RowCountChanged();
}

void TxonKernCustomGrid::SetShowSummary(bool show) {
    showSummary_ = show;
    if (view_) view_->SummaryChanged();
}

void TxonKernCustomGrid::Loaded() {
    // Must be cleared before the steps below: SetFixedCols would otherwise just defer its number
    // again.
    loading_ = false;
    for (int i = 0; i < columns_.Count(); ++i) {
        if (columns_.GetItem(i)->order_ != coNone) {
            SetSortColumn(i, columns_.GetItem(i)->order_);
            break;
        }
    }
    if (deferredFixedCols_ >= 0) {
        const int count = deferredFixedCols_;
        deferredFixedCols_ = -1;
        SetFixedCols(count);
    }
}

// ----------------------------------------------------------- rows and refresh

TKernFollower* TxonKernCustomGrid::RowFollower(int dataRow) {
    if (dataRow < 0 || dataRow >= NumRows()) return nullptr;
    return listFollower_->SubFollowers(dataRow);
}

int TxonKernCustomGrid::NumRows() {
    // A list follower that is inactive or has no element counts as having no rows, which makes
    // RowFollower return null for any index.
    if (!listFollower_ || !listFollower_->Active() || !listFollower_->GetElement()) return 0;
    return listFollower_->SubFollowerCount();
}

int TxonKernCustomGrid::RowFollowerCount() { return NumRows(); }

// Never less than one row beyond the fixed ones, so the current cell has a place. With one fixed
// row, 3 data rows give 4, or 5 with the new row; an empty list gives 2, with or without the new
// row, because that one fills the blank place.
int TxonKernCustomGrid::ComputeRowCount() {
    const int rows = NumRows();
    int count = rows + fixedRows_ + (newRowShown_ ? 1 : 0);
    if (rows == 0 && !newRowShown_) ++count;
    return count;
}

void TxonKernCustomGrid::BeforeListRefresh() {
    // No row is active before the grid asks for its window.
    TKernFollowerList& data = TKernAsFollowerListController::ListData(listFollower_.get());
    // INT_MAX means that no window has been set yet, and 0 to -1 is an empty one. A window set by
    // ActivateWindow stays as it is.
    if (data.LastActive == INT_MAX) {
        data.FirstActive = 0;
        data.LastActive = -1;
    }
}

// Runs in the middle of inserting or deleting rows, where an exception would leave the list half
// updated. The first error is kept for AfterListRefresh to raise, and later ones are dropped.
void TxonKernCustomGrid::CommitEditorWhileRowsChange() {
    if (!OnCommitEditor) return;
    try {
        OnCommitEditor();
    } catch (...) {
        if (!commitError_) commitError_ = std::current_exception();
    }
}

void TxonKernCustomGrid::AfterListRefresh() {
    RefreshRows();
    // The exchange clears commitError_ before raising it, so the next refresh does not report the
    // same error again.
    if (std::exception_ptr error = std::exchange(commitError_, nullptr)) std::rethrow_exception(error);
}

void TxonKernCustomGrid::RefreshRows() {
    if (!rowsChanged_ && pendingRow_ < 0) return;
    const bool changed = rowsChanged_;
    // Cleared before the view is told, so changes noted during the calls below are kept for the
    // next refresh.
    rowsChanged_ = false;
    const int count = ComputeRowCount();
    const bool countChanged = count != rowCount_;
    rowCount_ = count;
    const int lastRow = std::max(fixedRows_, rowCount_ - 1);
    row_ = std::clamp(row_, fixedRows_, lastRow);
    topRow_ = std::clamp(topRow_, fixedRows_, lastRow);
    bool moved = false;
    // A pending row outranks the old position and is cut to the new row count, so a stale index
    // ends on the last row.
    if (pendingRow_ >= 0) {
        row_ = std::clamp(pendingRow_, fixedRows_, lastRow);
        pendingRow_ = -1;
        moved = true;
    }
    // The window is activated before the view hears of the change, so a view that reads cells at
    // once finds the visible ones active.
    ActivateWindow();
    if (view_) {
        if (changed || countChanged) view_->RowCountChanged();
        if (moved) view_->CurrentCellChanged();
        view_->IndicatorChanged();
    }
}

void TxonKernCustomGrid::ActivateWindow() {
    if (!handle_ || !listFollower_->GetElement() || !listFollower_->Active()) return;
    const int rows = NumRows();
    // With one fixed row, top row 11 and 5 visible rows, data rows 10 to 14 become active, cut off
    // at the last one. An empty list gives 0 to -1, an empty range.
    const int first = std::max(topRow_ - fixedRows_, 0);
    const int last = std::min(first + visibleRowCount_ - 1, rows - 1);
    kernProperties_.SetActiveRange(listFollower_.get(), first, last);
}

void TxonKernCustomGrid::TopLeftChanged() {
    const int rows = NumRows();
    const int first = topRow_ - fixedRows_;
    // A shown new row takes one of the visible places, so the last data row to check lies one
    // higher up.
    const int last = std::min(first + visibleRowCount_ - (newRowShown_ ? 1 : 0) - 1, rows - 1);
    TKernFollower* top = RowFollower(first);
    TKernFollower* bottom = RowFollower(last);
    // A new window is activated just when the first or last visible data row is inactive. A null
    // follower lies outside the data and does not count.
    if ((top && !top->Active()) || (bottom && !bottom->Active())) ActivateWindow();
    if (view_) view_->SummaryChanged();
    if (OnTopLeftChanged) OnTopLeftChanged(this);
}

void TxonKernCustomGrid::SetTopRow(int row) {
    row = std::clamp(row, fixedRows_, std::max(fixedRows_, rowCount_ - 1));
    if (row == topRow_) return;
    topRow_ = row;
    TopLeftChanged();
}

void TxonKernCustomGrid::SetVisibleRowCount(int count) {
    count = std::max(1, count);
    if (count == visibleRowCount_) return;
    visibleRowCount_ = count;
    ActivateWindow();
}

void TxonKernCustomGrid::RowDisplayed(TKernFollower* cell) {
    // GetCellFollower brings cells up to date while they are read, possibly by the view's own
    // drawing; noting them here would make drawing a cell ask for another repaint of it.
    if (readingCells_) return;
    TKernFollower* row = cell->GetParentFollower();
    if (!row || row->GetParentFollower() != listFollower_.get()) return;
    // The set merges the cells of a row, so a row with ten changed cells is repainted once.
    dirtyRows_.insert(row->GetIndex());
    // Without a poster there is nothing to collect for, and the row is repainted at once.
    if (!poster_) {
        FlushRepaints();
        return;
    }
    if (repaintPosted_) return;
    repaintPosted_ = true;
    // The posted call can run after the grid is gone. The weak pointer and the flag that the
    // destructor sets to false keep it from touching the grid then.
    poster_([this, alive = std::weak_ptr<bool>(alive_)] {
        if (auto living = alive.lock(); living && *living) FlushRepaints();
    });
}

void TxonKernCustomGrid::FlushRepaints() {
    repaintPosted_ = false;
    std::set<int> rows;
    // The rows are swapped out before the view is called, and the posted flag is already cleared,
    // so rows that change during the calls start a new round instead of altering the set being
    // walked.
    rows.swap(dirtyRows_);
    if (!view_) return;
    // Joins neighbouring rows into runs: 2, 3, 4 and 7 become RowsChanged(2, 4) and RowsChanged(7,
    // 7). A first of -1 means no open run, and a last of -2 makes row 0 start one too, which -1
    // would not.
    int first = -1, last = -2;
    for (int row : rows) {
        if (row != last + 1) {
            if (first >= 0) view_->RowsChanged(first, last);
            first = row;
        }
        last = row;
    }
    // The last run has no following row to close it, so it is reported here.
    if (first >= 0) view_->RowsChanged(first, last);
}

void TxonKernCustomGrid::ShowNewRow() {
    if (newRowShown_) return;
    newRowShown_ = true;
    rowCount_ = ComputeRowCount();
    if (view_) view_->RowCountChanged();
}

void TxonKernCustomGrid::HideNewRow() {
    if (!newRowShown_ || addMode_ == TxonAddMode::amPermanent) return;
    newRowShown_ = false;
    rowCount_ = ComputeRowCount();
    // If the current cell stood on the new row, it falls back to the last row that remains.
    row_ = std::min(row_, std::max(fixedRows_, rowCount_ - 1));
    if (view_) view_->RowCountChanged();
}

bool TxonKernCustomGrid::IsCurrentDataRow(int dataRow) {
    // Asks the handle instead of row_, which can lag behind until RefreshRows applies pendingRow_.
    return handle_ && dataRow >= 0 && handle_->GetCurrentIndex() == dataRow;
}

bool TxonKernCustomGrid::IsSelectedDataRow(int dataRow) {
    TKernFollower* row = RowFollower(dataRow);
    return row && row->Selected;
}

// ------------------------------------------------------------- columns

void TxonKernCustomGrid::ApplyIndicatorWidth() {
    // Written past SetWidth, so the indicator width does not count as set by hand in Assign and
    // raises no width events.
    if (fixedCols_ >= 1 && columns_.Count() >= 2) columns_.GetItem(0)->width_ = kIndicatorWidth;
}

void TxonKernCustomGrid::ColumnsUpdated() {
    col_ = std::clamp(col_, GetFixedCols(), ColCount() - 1);
    if (view_) view_->ColumnsChanged();
}

TKernGridColumn* TxonKernCustomGrid::AddColumn() {
    columns_.BeginUpdate();
    TKernGridColumn* column = nullptr;
    try {
        column = columns_.Add();
    } catch (...) {
        columns_.EndUpdate();
        throw;
    }
    columns_.EndUpdate();
    ApplyIndicatorWidth();
    return column;
}

void TxonKernCustomGrid::DeleteColumn(int index) {
    // Keeps two columns, as many as an indicator and one column of data need. Deleting through the
    // collection itself has no such limit.
    if (columns_.Count() < 3) return;
    columns_.Delete(index);
}

void TxonKernCustomGrid::MoveColumn(int fromIndex, int toIndex) {
    // A handler replaces the move completely, so it has to move the column itself if the move is
    // to happen.
    if (OnColumnMoved) {
        OnColumnMoved(this, fromIndex, toIndex);
        return;
    }
    columns_.Move(fromIndex, toIndex);
}

void TxonKernCustomGrid::ClearColumnOrders() {
    for (int i = 0; i < columns_.Count(); ++i)
        if (columns_.GetItem(i)->GetOrder() != coNone) columns_.GetItem(i)->SetOrder(coNone);
}

// The column searched by FindDataRowByText: the one set explicitly, else the sorted one, else the
// first that is not fixed.
int TxonKernCustomGrid::GetValueColumn() const {
    if (valueColumn_ >= 0) return valueColumn_;
    for (int i = 0; i < columns_.Count(); ++i)
        if (columns_.GetItem(i)->GetOrder() != coNone) return i;
    return GetFixedCols();
}

void TxonKernCustomGrid::SetSortColumn(int columnIndex, TxonSortOrder order) {
    // Every order is cleared first, so at most one column has one. An index outside the columns
    // therefore works as clearing, without a refresh or an event.
    for (int i = 0; i < columns_.Count(); ++i) columns_.GetItem(i)->order_ = coNone;
    if (columnIndex < 0 || columnIndex >= columns_.Count()) return;
    TKernGridColumn* column = columns_.GetItem(columnIndex);
    column->order_ = order;
    if (handle_) {
        // The pinned element is released before RefreshValue, so that the refresh no longer finds
        // it pinned.
        if (TKernComparer* comparer = handle_->GetKernComparer()) comparer->SetPinnedElement(nullptr);
        handle_->RefreshValue();
    }
    // Also raised with coNone, so a listener learns that sorting was switched off.
    if (OnSetOrder) OnSetOrder(this, column->KernProperties().GetExpression(), order);
    if (view_) view_->TitleChanged(columnIndex);
}

void TxonKernCustomGrid::ApplyAutoWidth(TKernGridColumn* column) {
    const TKernCWAdjustSet adjust = column->GetCWAdjust();
    if (!(adjust & (caAllowGrow | caAllowShrink))) return;
    const int index = column->GetIndex();
    int needed = 0;
    const int first = std::max(topRow_ - fixedRows_, 0);
    // Just the visible rows are measured, not the whole list. The count can be 0 or less near the
    // end of a short list, and the loop then does nothing.
    const int count = std::min(visibleRowCount_, NumRows() - first);
    for (int i = 0; i < count; ++i) {
        const int width = view_ ? view_->TextWidth(GetCellText(index, first + i), false)
                                : IxonGridView().TextWidth(GetCellText(index, first + i), false);
        needed = std::max(needed, width + 4);
    }
    if (adjust & caIncludeTitle) {
        const std::string caption = column->Title().GetCaption();
        const int width = view_ ? view_->TextWidth(caption, true) : IxonGridView().TextWidth(caption, true);
        needed = std::max(needed, width + 4);
    }
    // Growing and shrinking are allowed separately: a width of 60 with 80 needed changes with
    // caAllowGrow and stays with caAllowShrink alone.
    if (((adjust & caAllowGrow) && column->GetWidth() < needed) ||
        ((adjust & caAllowShrink) && column->GetWidth() > needed))
        column->SetWidth(needed);
}

// ---------------------------------------------------------------- cells

TKernFollower* TxonKernCustomGrid::GetCellFollower(int column, int dataRow) {
    if (!listFollower_->GetElement()) return nullptr;
    if (column < 0 || column >= ColCount()) return nullptr;
    // Fixed rows have negative data rows and raise here instead of giving null, so callers must
    // sort them out first, as DrawCell and GetCellText do.
    if (dataRow < 0) throw EKernInternal("TxonKernCustomGrid.GetCellFollower: DataRow < 0");
    TKernFollower* row = RowFollower(dataRow);
    if (!row) return nullptr;
    // The former value is put back instead of false, so that an inner read does not end the outer
    // one. It is restored on an exception too, because RowDisplayed would ignore every later
    // change if the flag stayed set.
    const bool reading = readingCells_;
    readingCells_ = true;
    try {
        row->EnsureSubfollowersUptodate();
    } catch (...) {
        readingCells_ = reading;
        throw;
    }
    readingCells_ = reading;
    // A row can have fewer cells than ColCount, which reports 1 even without columns.
    return column < row->SubFollowerCount() ? row->SubFollowers(column) : nullptr;
}

TKernFollower* TxonKernCustomGrid::NewRowCellFollower(int column, int dataRow) {
    if (!newRowShown_ || dataRow < NumRows() || !OnNewRowCellFollower) return nullptr;
    return OnNewRowCellFollower(column);
}

std::string TxonKernCustomGrid::GetCellText(int column, int dataRow) {
    if (IsFixedCol(column) || dataRow < 0) return {};
    // The new row has no row follower in the list, so its placeholder is asked before
    // GetCellFollower, which would give null there.
    if (TKernFollower* placeholder = NewRowCellFollower(column, dataRow)) {
        auto* controller = dynamic_cast<TKernStringFollowerController*>(placeholder->GetController());
        return controller ? controller->GetCurrentAsString(placeholder) : std::string();
    }
    TKernFollower* cell = GetCellFollower(column, dataRow);
    if (!cell || !cell->Active()) return {};
    return TKernStringFollowerController::Data(cell).CurrentString;
}

TKernElement* TxonKernCustomGrid::GetCurrentElement() { return handle_ ? handle_->GetCurrentElement() : nullptr; }

TKernList* TxonKernCustomGrid::GetKernList() { return handle_ ? handle_->GetList() : nullptr; }

void TxonKernCustomGrid::GetSelectedElements(TKernObjectList& list) {
    const int rows = NumRows();
    for (int i = 0; i < rows; ++i) {
        TKernFollower* row = RowFollower(i);
        if (!row->Selected) continue;
        // Selected rows outside the visible window may be inactive, so they are activated before
        // their element is read.
        row->SetActive(true);
        if (auto* object = dynamic_cast<TKernObject*>(row->Value())) list.AddKernObject(object);
    }
}

TKernObject* TxonKernCustomGrid::GetObjectAt(int column, int dataRow) {
    if (dataRow < 0) return nullptr;
    TKernFollower* cell = GetCellFollower(column, dataRow);
    TKernElement* element = cell ? cell->Value() : nullptr;
    // A cell that shows an object reference yields the object it points to; otherwise the cell's
    // element counts if it is an object itself, and anything else gives null.
    if (auto* reference = dynamic_cast<TKernObjectReference*>(element)) return reference->GetKernObject();
    return dynamic_cast<TKernObject*>(element);
}

int TxonKernCustomGrid::FindDataRowByText(const std::string& text, bool stopAtGreater) {
    TKernList* list = GetKernList();
    const int valueColumn = GetValueColumn();
    if (!list || text.empty() || valueColumn < 0 || valueColumn >= columns_.Count()) return -1;
    const TKernColumnFollowerController& controller = columns_.GetItem(valueColumn)->KernProperties();
    const size_t length = text::Length(text);
    for (int i = 0; i < list->GetCount(); ++i) {
        TKernElement* element = list->GetElement(i);
        if (!element) continue;
        // The texts come from the elements, not from the row followers, so rows outside the active
        // window are found as well.
        const std::string shown = element->EvaluateExpressionAsString(controller.GetExpression(),
                                                                      controller.GetRepresentation());
        // Compares just as many characters as were typed: "Ber" finds "Berlin".
        if (text::SameText(text::Sub(shown, 0, length), text)) return i;
        // Meant for an ascending list: once a text sorts after the one sought, no later one can
        // match.
        if (stopAtGreater && text::CompareText(shown, text) > 0) return -1;
    }
    return -1;
}

TColor TxonKernCustomGrid::CellColor(int column, int dataRow) {
    if (column < 0 || column >= columns_.Count()) return clWhite;
    TKernGridColumn* col = columns_.GetItem(column);
    TColor color = col->GetColor();
    if (IsFixedCol(column) || dataRow < 0) return color;
    // The controller can replace the column's colour for this one cell; an inactive cell keeps
    // that of the column.
    if (TKernFollower* cell = GetCellFollower(column, dataRow); cell && cell->Active())
        col->KernProperties().SetColor(color, col->GetColor(), cell);
    return color;
}

TFontSpec TxonKernCustomGrid::CellFont(int column, int dataRow) {
    if (column < 0 || column >= columns_.Count()) return Font;
    TKernGridColumn* col = columns_.GetItem(column);
    TFontSpec font = col->GetFont();
    if (IsFixedCol(column) || dataRow < 0) return font;
    if (TKernFollower* cell = GetCellFollower(column, dataRow); cell && cell->Active())
        col->KernProperties().SetFont(font, col->GetFont(), cell);
    return font;
}

void TxonKernCustomGrid::DrawCell(int column, int dataRow, ICanvas& canvas, const TKernRect& rect) {
    if (column < 0 || column >= columns_.Count()) {
        canvas.FillRect(rect);
        return;
    }
    TKernGridColumn* col = columns_.GetItem(column);
    TKernFollower* cell = dataRow >= 0 ? GetCellFollower(column, dataRow) : nullptr;
    std::function<std::string(const std::string&)> shown;
    // Fixed columns keep the plain canvas, because the wrapper is no IxonGridCanvas and the
    // indicator could not draw its glyphs through it.
    if (OnCellShownText && !IsFixedCol(column)) shown = OnCellShownText(column);
    std::optional<TShownTextCanvas> asShown;
    if (shown) asShown.emplace(canvas, std::move(shown));
    ICanvas& text = asShown ? static_cast<ICanvas&>(*asShown) : canvas;
    // The first case that fits draws the cell: the user's handler, an active data cell, the
    // placeholder of the new row, the indicator, and otherwise just the background. The handler
    // gets the plain canvas, with the background already filled.
    if (cell && cell->Active() && col->UserDraw && OnDrawCell) {
        canvas.FillRect(rect);
        OnDrawCell(this, col, column, dataRow, rect, canvas);
    } else if (cell && cell->Active()) {
        col->KernProperties().DrawOnCanvas(cell, text, rect, col->GetAlignment(), 2);
    } else if (TKernFollower* placeholder = IsFixedCol(column) ? nullptr : NewRowCellFollower(column, dataRow)) {
        placeholder->GetController()->DrawOnCanvas(placeholder, text, rect, col->GetAlignment(), 2);
    } else if (IsFixedCol(column) && column == 0) {
        // For the row right after the data the follower is null, which the column controller takes
        // as the place for the new-row mark.
        col->KernProperties().DrawOnCanvas(dataRow == NumRows() ? nullptr : cell, canvas, rect, col->GetAlignment(),
                                           2);
    } else {
        canvas.FillRect(rect);
    }
    if (!IsFixedCol(column)) return;
    // The raised edge: right and bottom only along the fixed lines; on a
    // side without a line the cell reaches over the line's width.
    auto* edges = dynamic_cast<IxonGridCanvas*>(&canvas);
    if (!edges) return;
    const TGridOptions options = GetOptions();
    TKernRect edge = rect;
    const TxonEdgeSides sides{true, true, (options & goFixedVertLine) != 0, (options & goFixedHorzLine) != 0};
    // With a GridLineWidth of 1 and no vertical lines, the edge of a cell ending at 50 reaches to
    // 51.
    if (!sides.Right) edge.Right += GridLineWidth;
    if (!sides.Bottom) edge.Bottom += GridLineWidth;
    edges->DrawRaisedEdge(edge, sides);
}

void TxonKernCustomGrid::DrawFixedRowCell(int column, int row, ICanvas& canvas, const TKernRect& rect) {
    canvas.FillRect(rect);
    // The last fixed row is the title row and gets just its background here, so a grid with one
    // fixed row does not call the handler. A null column tells the handler that it draws a fixed
    // row.
    if (OnDrawCell && row >= 0 && row < fixedRows_ - 1 && column >= 0 && column < ColCount())
        OnDrawCell(this, nullptr, column, row, rect, canvas);
}

bool TxonKernCustomGrid::FixedRowCellJoinsNext(int column, int row) {
    // The title row does not join cells, and the last column has no neighbour to join.
    if (!OnFixedRowCellJoinsNext || row < 0 || row >= fixedRows_ - 1 || column < 0 || column + 1 >= ColCount())
        return false;
    return OnFixedRowCellJoinsNext(column, row);
}

// ------------------------------------------------------------ current cell

void TxonKernCustomGrid::MoveTo(int col, int row) {
    col = std::clamp(col, GetFixedCols(), ColCount() - 1);
    row = std::clamp(row, fixedRows_, std::max(fixedRows_, rowCount_ - 1));
    const bool changed = col != col_ || row != row_;
    col_ = col;
    row_ = row;
    // Scrolls no further than needed. With 5 visible rows and top row 1, moving to row 8 makes 8 -
    // 5 + 1 = 4 the top row, so that row 8 is the last one visible.
    if (row_ < topRow_) SetTopRow(row_);
    else if (row_ >= topRow_ + visibleRowCount_) SetTopRow(row_ - visibleRowCount_ + 1);
    if (view_ && changed) view_->CurrentCellChanged();
    // Runs even if the cell stays the same, so a click on the current cell still aligns the handle
    // and raises OnClick.
    Click();
}

void TxonKernCustomGrid::SetCurrentCell(int col, int row) { MoveTo(col, row); }

void TxonKernCustomGrid::Click() {
    if (handle_) {
        const int dataRow = DataRow();
        // The new row and the blank row of an empty list have no element; the handle gets -1 for
        // them, no current element.
        const int target = dataRow >= 0 && dataRow < NumRows() ? dataRow : -1;
        // An unchanged index is not set again. The test against the handle's count covers a list
        // that has already shrunk while the rows here are not refreshed yet.
        if (handle_->GetCurrentIndex() != target && target < handle_->GetCount()) handle_->SetCurrentIndex(target);
    }
    // Leaving the last row takes a temporary new row away again.
    if (row_ != rowCount_ - 1 && newRowShown_ && addMode_ != TxonAddMode::amPermanent) HideNewRow();
    if (view_) view_->IndicatorChanged();
    if (OnClick) OnClick(this);
}

// -------------------------------------------------------------- selection

void TxonKernCustomGrid::SelectRow(int dataRow, TxonShiftState shift) {
    if (dataRow < 0 || !listFollower_->GetElement() || !listFollower_->Active()) return;
    TKernFollower* list = listFollower_.get();
    // The new row or the blank row cannot be selected; going there clears the selection.
    if (dataRow >= NumRows()) {
        kernProperties_.SelectAll(list, false);
    } else if ((!shift.Shift && !shift.Ctrl) || !multiSelect_) {
        // MouseDown and KeyDown move before they select, so a plain click on a selected row finds
        // it current already and keeps the whole selection, from which several rows can be
        // dragged. Other rows replace the selection.
        if (!(IsSelectedDataRow(dataRow) && dataRow == DataRow())) {
            kernProperties_.SelectAll(list, false);
            kernProperties_.SetSelected(list, dataRow, true);
        }
    } else if (shift.Shift) {
        kernProperties_.SelectRange(list, dataRow);
    } else {
        kernProperties_.ToggleSelected(list, dataRow);
    }
    if (view_) view_->IndicatorChanged();
}

void TxonKernCustomGrid::MouseDown(int col, int row, TxonShiftState shift) {
    if (col < 0 || row < 0 || col >= ColCount() || row >= rowCount_) return;
    if (!IsFixedCol(col)) {
        if (row < fixedRows_) return;
        MoveTo(col, row);
        SelectRow(row - fixedRows_, shift);
        return;
    }
    // A click on the indicator selects the row but leaves the current column as it is; one in the
    // fixed rows above it selects everything.
    if (row >= fixedRows_) {
        MoveTo(col_, row);
        SelectRow(row - fixedRows_, shift);
    } else if (listFollower_->GetElement() && listFollower_->Active()) {
        kernProperties_.SelectAll(listFollower_.get(), true);
    }
    if (view_) view_->IndicatorChanged();
}

void TxonKernCustomGrid::DblClick(int col, int row) {
    if (row == fixedRows_ - 1 && !IsFixedCol(col) && col < columns_.Count()) {
        const TxonSortOrder order = columns_.GetItem(col)->GetOrder();
        // Each double click on a title goes one step on: none, ascending, descending, none.
        const TxonSortOrder next = order == coNone ? coAscending : order == coAscending ? coDescending : coNone;
        SetSortColumn(col, next);
        return;
    }
    if (row < fixedRows_) return;
    if (OnDblClick) OnDblClick(this);
}

// -------------------------------------------------------------- keyboard

bool TxonKernCustomGrid::KeyDown(TxonGridKey key, TxonShiftState shift) {
    // Returning true means the key is used up. Enter returns false even after OnDblClick, so it
    // remains available to the caller.
    const int lastRow = rowCount_ - 1;
    switch (key) {
        case TxonGridKey::Down:
            if (row_ >= lastRow) {
                if (addMode_ == TxonAddMode::amOnArrow && !newRowShown_) {
                    ShowNewRow();
                    // Uses rowCount_ and not lastRow, which was read before ShowNewRow and may be
                    // one too small by now.
                    MoveTo(col_, rowCount_ - 1);
                }
                return true;
            }
            MoveTo(col_, row_ + 1);
            // DataRow() is read after the move, because MoveTo may have cut the target to the rows
            // there are.
            SelectRow(DataRow(), shift);
            return true;
        case TxonGridKey::Up:
            MoveTo(col_, row_ - 1);
            SelectRow(DataRow(), shift);
            return true;
        case TxonGridKey::PageDown:
            MoveTo(col_, std::min(row_ + visibleRowCount_, lastRow));
            SelectRow(DataRow(), shift);
            return true;
        case TxonGridKey::PageUp:
            MoveTo(col_, std::max(row_ - visibleRowCount_, fixedRows_));
            SelectRow(DataRow(), shift);
            return true;
        case TxonGridKey::Left:
            MoveTo(col_ - 1, row_);
            return true;
        case TxonGridKey::Right:
            MoveTo(col_ + 1, row_);
            return true;
        case TxonGridKey::Home:
            MoveTo(GetFixedCols(), row_);
            return true;
        case TxonGridKey::End:
            MoveTo(ColCount() - 1, row_);
            return true;
        case TxonGridKey::Tab: {
            if (shift.Alt) return false;
            const int first = GetFixedCols();
            const int cols = ColCount();
            int c = col_, r = row_;
            bool leaves = false;
            // Walks cell by cell and wraps at the row ends: with columns 1 to 3 unfixed, Tab from
            // column 3 of row 2 goes to column 1 of row 3. Columns without TabStop are passed over
            // while the grid has the focus.
            while (true) {
                if (!shift.Shift) {
                    if (++c >= cols) {
                        c = first;
                        ++r;
                    }
                } else if (--c < first) {
                    c = cols - 1;
                    --r;
                }
                // Stepping past the first or last row leaves the grid instead of wrapping around;
                // Ctrl leaves it from any cell.
                if (r > lastRow || r < fixedRows_) {
                    leaves = true;
                    break;
                }
                // Coming back to the starting column also ends the walk, so with no other tab stop
                // the cell moves one row on in the same column.
                if (c == col_ || !Focused || c >= columns_.Count() || columns_.GetItem(c)->TabStop) break;
            }
            if (leaves || shift.Ctrl) {
                if (view_) view_->FocusNextControl(shift.Shift);
                return true;
            }
            MoveTo(c, r);
            return true;
        }
        case TxonGridKey::Enter:
            if (OnDblClick) OnDblClick(this);
            return false;
        case TxonGridKey::Escape:
            // Escape throws away the edit of the current cell and moves nothing.
            if (DataRow() >= 0)
                if (TKernFollower* cell = GetCurrentCellFollower()) cell->Discard();
            return true;
    }
    return false;
}

// ---------------------------------------------------------- drag and drop

void TxonKernCustomGrid::StartDrag() {
    if (listFollower_->GetElement()) kernProperties_.StartDrag(listFollower_.get());
}

void TxonKernCustomGrid::EndDrag() { kernProperties_.EndDrag(); }

bool TxonKernCustomGrid::DragOver(int row) {
    if (!listFollower_->GetElement() || !listFollower_->Active()) return false;
    // The controller counts in data rows: with one fixed row, grid row 3 is passed as 2 and the
    // title row as -1.
    return kernProperties_.DragOver(listFollower_.get(), row - fixedRows_);
}

void TxonKernCustomGrid::DragDrop(int row) {
    // Without an active list a drop does nothing, in line with DragOver, which refuses it there.
    if (listFollower_->GetElement() && listFollower_->Active())
        kernProperties_.DragDrop(listFollower_.get(), row - fixedRows_);
}

}  // namespace kalmor
