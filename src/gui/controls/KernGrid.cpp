/*
 * Shows the elements of a list handle as table rows. SetKernHandle gives the handle's cursor to
 * the root follower; below it stand row followers and, in them, cell followers, whose display ends
 * in CellDisplayed as an item text that the delegate paints. Edits return through setModelData,
 * clicks and cursor keys through the handle's current index and Select. columns_, the
 * sub-controllers of rowController_ and the table's sections share one index and must change
 * together. Index 0 is the indicator column, and the table keeps one row more than there are
 * elements.
 */
#include "gui/controls/KernGrid.h"

#include <QAction>
#include <QApplication>
#include <QDragMoveEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

#include "binding/KernListBoxRules.h"
#include "binding/KernListHandles.h"
#include "gui/controls/KernControlDrag.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/platform/QtPaint.h"
#include "gui/platform/QtText.h"
#include "platform/FormatSettings.h"
#include "platform/LocaleText.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernRTInfo.h"
#include "kern/KernTypeInfo.h"

namespace kalmor {

namespace {

// Wide enough for both marks that paint draws: the dot on pixels 2 to 6 and the triangle from 8 to
// 13.
constexpr int kIndicatorWidth = 17;
constexpr int kDefaultRowHeight = 17;
constexpr int kDefaultColWidth = 64;

// The order must match the values of TKernCWAdjust, because WidthMenu and TitleMenu cast the
// position in this array to that type.
const char* const kAdjustNames[] = {"caAllowGrow", "caAllowShrink", "caIncludeTitle"};

Qt::Alignment QtAlignment(TKernAlignment alignment) {
    switch (alignment) {
    case TKernAlignment::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case TKernAlignment::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    case TKernAlignment::Left: break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

TFontSpec FontSpecOf(const QFont& font) {
    TFontSpec spec;
    spec.Name = FromQString(font.family());
    // A font sized in pixels answers -1 as its point size; 9 is taken then.
    spec.Size = font.pointSize() > 0 ? font.pointSize() : 9;
    return spec;
}

// The class of the list's elements, or of the handle's static type without list.
TKernClassRTInfo* ElementClass(TKernListHandle* handle) {
    if (!handle) return nullptr;
    TKernMetaElement* type = nullptr;
    // An existing list decides alone: if its type is not a list type, the answer is null and the
    // handle's declared type is not asked. A null also results when the element type is not a
    // class.
    if (TKernList* list = handle->GetList()) {
        if (auto* listType = dynamic_cast<TKernListTypeInfo*>(list->GetKernType())) type = listType->GetElementType();
    } else {
        type = handle->GetDeclaredValueType();
    }
    auto* classType = dynamic_cast<TKernClassTypeInfo*>(type);
    return classType ? classType->GetClassRTInfo() : nullptr;
}

}  // namespace

// The columns a class gets by default, in the order of its members. A null class gives no columns.
std::vector<TKernMemberRTInfo*> KernGridColumnMembers(TKernClassRTInfo* classInfo) {
    std::vector<TKernMemberRTInfo*> shown;
    if (!classInfo) return shown;
    TKernClassTypeInfo* type = classInfo->GetClassTypeInfo();
    for (int i = 0; i < classInfo->GetMemberCount(); ++i) {
        TKernMemberRTInfo* member = classInfo->GetMembers().GetMember(i);
        // A role end that a link class carries itself has no expression.
        if ((member->IsAttribute() || member->IsSingleRole()) &&
            type->MemberTypeByExpressionName(member->GetExpressionName()))
            shown.push_back(member);
    }
    return shown;
}

// ----------------------------------------------------------------- columns

int TKernGridColumn::Index() const {
    // A column does not keep its own place, so moving and deleting need no renumbering. The -1 for
    // a column outside the grid is harmless to ShowTitle and AdjustColumnWidth, which ignore it.
    for (int i = 0; i < grid_.ColumnCount(); ++i)
        if (&grid_.Column(i) == this) return i;
    return -1;
}

// The new set is applied at once to the rows now visible; an empty set leaves the width as it is.
void TKernGridColumn::SetCWAdjust(const TKernCWAdjustSet& adjust) {
    cwAdjust_ = adjust;
    grid_.AdjustColumnWidth(Index());
}

void TKernGridColumn::SetAlignment(TKernAlignment alignment) {
    alignment_ = alignment;
    // set_ records which values were given explicitly. A value not in it is answered from the
    // default, so it follows later changes of that default.
    set_.insert(TKernColumnValue::Alignment);
    Repaint();
}

TFontSpec TKernGridColumn::GetFont() const {
    // Without a font of its own the column answers the grid's present font, not a copy taken
    // earlier.
    return set_.count(TKernColumnValue::Font) ? font_ : FontSpecOf(grid_.font());
}

void TKernGridColumn::SetFont(const TFontSpec& font) {
    font_ = font;
    set_.insert(TKernColumnValue::Font);
    Repaint();
}

TColor TKernGridColumn::GetColor() const {
    if (set_.count(TKernColumnValue::Color)) return color_;
    // The default depends on the present place: the indicator column has the button face, the
    // others are white.
    return Index() == 0 ? clBtnFace : clWhite;
}

void TKernGridColumn::SetColor(TColor color) {
    color_ = color;
    set_.insert(TKernColumnValue::Color);
    Repaint();
}

int TKernGridColumn::GetWidth() const { return grid_.columnWidth(Index()); }

void TKernGridColumn::SetWidth(int width) {
    // Marked here and not in AdjustColumnWidth, which sets the table's width directly: a width
    // found by fitting does not count as one given explicitly.
    set_.insert(TKernColumnValue::Width);
    grid_.setColumnWidth(Index(), width);
}

// Tells whether a value was given and differs from its default. Setting column 2 to clWhite
// answers false, since that is its default; a given width answers true even if it equals the
// default width.
bool TKernGridColumn::IsStored(TKernColumnValue value) const {
    if (!set_.count(value)) return false;
    switch (value) {
    case TKernColumnValue::Font: return font_ != FontSpecOf(grid_.font());
    case TKernColumnValue::Color: return color_ != (Index() == 0 ? clBtnFace : clWhite);
    case TKernColumnValue::Alignment: return alignment_ != TKernAlignment::Left;
    case TKernColumnValue::Width:
    case TKernColumnValue::Caption: break;
    }
    return true;
}

// Goes through the setters so that set_ and the display follow. A colour, font, alignment or width
// that the source was not given leaves this column's own untouched.
void TKernGridColumn::Assign(const TKernGridColumn& source) {
    controller_.Assign(source.controller_);
    UserDraw = source.UserDraw;
    ColReadOnly = source.ColReadOnly;
    DefaultTitlePopupMenu = source.DefaultTitlePopupMenu;
    if (source.set_.count(TKernColumnValue::Color)) SetColor(source.color_);
    if (source.set_.count(TKernColumnValue::Font)) SetFont(source.font_);
    if (source.set_.count(TKernColumnValue::Alignment)) SetAlignment(source.alignment_);
    if (source.set_.count(TKernColumnValue::Width)) SetWidth(source.GetWidth());
    title_.Assign(source.title_);
    // Comes last because the fit measures with the font, the title and the expression copied
    // above.
    SetCWAdjust(source.cwAdjust_);
}

// The title is a header item with its own copy of the values, the cells read theirs while
// painting; so one needs a rewrite and the other a repaint.
void TKernGridColumn::Repaint() {
    grid_.ShowTitle(Index());
    grid_.viewport()->update();
}

// ------------------------------------------------------------------- title

std::string TKernColumnTitle::GetCaption() const {
    // Without a caption of its own the title shows the column's expression and follows it when
    // that changes.
    return set_.count(TKernColumnValue::Caption) ? caption_ : column_.KernProperties().GetExpression();
}

void TKernColumnTitle::SetCaption(const std::string& caption) {
    caption_ = caption;
    set_.insert(TKernColumnValue::Caption);
    column_.grid_.ShowTitle(column_.Index());
}

void TKernColumnTitle::SetAlignment(TKernAlignment alignment) {
    alignment_ = alignment;
    set_.insert(TKernColumnValue::Alignment);
    column_.grid_.ShowTitle(column_.Index());
}

TColor TKernColumnTitle::GetColor() const { return set_.count(TKernColumnValue::Color) ? color_ : clBtnFace; }

void TKernColumnTitle::SetColor(TColor color) {
    color_ = color;
    set_.insert(TKernColumnValue::Color);
    column_.grid_.ShowTitle(column_.Index());
}

TFontSpec TKernColumnTitle::GetFont() const {
    return set_.count(TKernColumnValue::Font) ? font_ : column_.grid_.GetTitleFont();
}

void TKernColumnTitle::SetFont(const TFontSpec& font) {
    font_ = font;
    set_.insert(TKernColumnValue::Font);
    column_.grid_.ShowTitle(column_.Index());
}

// As for the column, a value counts when it was given and differs from its default. A caption
// equal to the expression answers false, and so does Width, which a title does not have.
bool TKernColumnTitle::IsStored(TKernColumnValue value) const {
    if (!set_.count(value)) return false;
    switch (value) {
    case TKernColumnValue::Caption: return caption_ != column_.KernProperties().GetExpression();
    case TKernColumnValue::Alignment: return alignment_ != TKernAlignment::Left;
    case TKernColumnValue::Color: return color_ != clBtnFace;
    case TKernColumnValue::Font: return font_ != column_.grid_.GetTitleFont();
    case TKernColumnValue::Width: break;
    }
    return false;
}

void TKernColumnTitle::Assign(const TKernColumnTitle& source) {
    // Clearing first lets a caption, colour or font that the source was not given fall back to
    // this title's defaults.
    set_.clear();
    if (source.set_.count(TKernColumnValue::Caption)) SetCaption(source.caption_);
    if (source.set_.count(TKernColumnValue::Alignment)) SetAlignment(source.alignment_);
    if (source.set_.count(TKernColumnValue::Color)) SetColor(source.color_);
    if (source.set_.count(TKernColumnValue::Font)) SetFont(source.font_);
    popupMenu_ = source.popupMenu_;
    // Needed although the setters show the title too: if the source had no value set, none of them
    // ran.
    column_.grid_.ShowTitle(column_.Index());
}

// Caption, alignment, colour and font go back to their defaults; the popup menu stays.
void TKernColumnTitle::RestoreDefaults() {
    set_.clear();
    caption_.clear();
    alignment_ = TKernAlignment::Left;
    color_ = clBtnFace;
    font_ = column_.grid_.GetTitleFont();
    column_.grid_.ShowTitle(column_.Index());
}

// ---------------------------------------------------------------- the cells

// Draws the cells: the indicator marks in column 0, the cell string with
// the column's alignment, font and colour elsewhere; the selected rows
// highlighted (without focus too when AlwaysShowSelected).
class TKernGrid::TCellDelegate : public QStyledItemDelegate {
public:
    explicit TCellDelegate(TKernGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

    // Paints the whole cell without the base class. Each way out has to pass painter->restore(),
    // or the pen, brush and font set here would carry over to the next cell.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QPalette& palette = grid_.palette();
        const QRect r = option.rect;
        // Null for the extra last row, which therefore gets neither a dot nor a triangle.
        TKernFollower* row = grid_.RowFollower(index.row());
        painter->save();
        if (index.column() == 0) {
            painter->fillRect(r, palette.color(QPalette::Button));
            if (row) {
                painter->setRenderHint(QPainter::Antialiasing);
                painter->setPen(Qt::NoPen);
                painter->setBrush(palette.color(QPalette::ButtonText));
                if (row->Selected) painter->drawEllipse(QRect(r.left() + 2, r.center().y() - 2, 5, 5));
                // The triangle follows the handle's current index, not the table's current cell.
                if (grid_.handle_ && index.row() == grid_.handle_->GetCurrentIndex()) {
                    const int x = r.left() + 8, y = r.center().y();
                    const QPoint triangle[] = {{x, y - 4}, {x, y + 4}, {x + 5, y}};
                    painter->drawPolygon(triangle, 3);
                }
            }
            painter->restore();
            return;
        }
        TKernFollower* cell = grid_.CellFollower(index.column(), index.row());
        // A cell without a follower, or with one that is neither current nor dirty, is painted
        // blank instead of showing an old text.
        if (!cell || !cell->IsCurrentOrDirty()) {
            painter->fillRect(r, palette.color(QPalette::Base));
            painter->restore();
            return;
        }
        TKernGridColumn& column = grid_.Column(index.column());
        const TFontSpec base = column.GetFont();
        const TColor baseColor = column.GetColor();
        TFontSpec font = base;
        TColor color = baseColor;
        // The controller adjusts a copy; base and baseColor remain the column's own values, from
        // which the next paint starts again.
        column.KernProperties().SetFont(font, base, cell);
        column.KernProperties().SetColor(color, baseColor, cell);
        // The selection is read from the row's follower, since Qt's own selection is switched off.
        const bool selected = row && row->Selected && (grid_.AlwaysShowSelected || grid_.hasFocus());
        const QColor background = selected ? palette.color(QPalette::Highlight) : ToQColor(color, palette);
        painter->fillRect(r, background);
        painter->setFont(ToQFont(font));
        painter->setPen(selected ? palette.color(QPalette::HighlightedText) : FontColor(font, palette));
        painter->setBrush(background);
        if (column.UserDraw) {
            if (grid_.OnUserDrawCell) {
                TKernGridDrawState state;
                state.Selected = selected;
                state.Focused = grid_.hasFocus() && grid_.currentIndex() == index;
                // An error of the handler is caught here, so the restore below still runs. Without
                // a handler the cell shows just its background.
                RunReported([&] { grid_.OnUserDrawCell(column, index.column(), state, *painter, r, index.row()); });
            }
        } else {
            // The text is the item's, written earlier by CellDisplayed; painting does not ask the
            // controller for it. The 2 pixels on either side are the 4 that AdjustColumnWidth
            // adds.
            painter->drawText(r.adjusted(2, 0, -2, 0), static_cast<int>(QtAlignment(column.GetAlignment())),
                              index.data().toString());
        }
        painter->restore();
    }

    // A null editor tells the view not to edit. That is the answer for the indicator column and
    // the extra last row, which have no cell follower, as well as for read-only columns and values
    // the controller will not change.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        TKernFollower* cell = grid_.CellFollower(index.column(), index.row());
        if (!cell || grid_.Column(index.column()).ColReadOnly ||
            !grid_.Column(index.column()).KernProperties().MayModify(cell))
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    // Bypasses the model: the edited text goes to the cell's follower, which holds it as a pending
    // change until it is applied.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        TKernFollower* cell = grid_.CellFollower(index.column(), index.row());
        if (!line || !cell) return;
        TKernStringFollowerController& controller = grid_.Column(index.column()).KernProperties();
        RunReported([&] {
            controller.MayHaveChanged(FromQString(line->text()), cell);
            // Under bapDemand the change stays pending in the follower; under the other policies
            // closing the editor writes it.
            if (controller.ApplyPolicy != TKernApplyPolicy::bapDemand) cell->Apply();
        });
    }

private:
    TKernGrid& grid_;
};

// ------------------------------------------------------------------ the grid

TKernGrid::TKernGrid(QWidget* parent, const std::string& name)
    : QTableWidget(parent),
      rowController_(parent ? static_cast<const void*>(parent) : this, name + ".Columns"),
      listController_(parent ? static_cast<const void*>(parent) : this, name, &rowController_),
      follower_(parent ? static_cast<const void*>(parent) : this, &listController_),
      owner_(parent ? static_cast<const void*>(parent) : this),
      name_(name) {
    setObjectName(ToQString(name));
    titleFont_ = FontSpecOf(font());
    // A view does not own its delegate; the grid is passed as the parent so that it is deleted
    // with the grid.
    setItemDelegate(new TCellDelegate(*this));
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setColumnCount(0);
    // The extra row exists from the start, so an empty grid has one row.
    setRowCount(1);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    verticalHeader()->setMinimumSectionSize(kDefaultRowHeight);
    horizontalHeader()->setDefaultSectionSize(kDefaultColWidth);
    horizontalHeader()->setMinimumSectionSize(kIndicatorWidth);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // Qt's selection is off because the selected state lives in the row followers: Select changes
    // it and the delegate paints it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setCornerButtonEnabled(false);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    // Insertion and deletion both take the count from the follower list instead of stepping by
    // one, so the table agrees with it after several changes too.
    listController_.AfterInsertItem = [this](TKernFollower*) {
        SetRowCountFor(TKernAsFollowerListController::ListData(&follower_).GetSubFollowerCount());
    };
    listController_.AfterDeleteItem = [this](int, TKernFollower*) {
        SetRowCountFor(TKernAsFollowerListController::ListData(&follower_).GetSubFollowerCount());
    };
    listController_.CurrentIndexSet = [this](int index, TKernFollower*) { ShowCurrentIndex(index); };
    // A row matched to moved columns keeps the cell followers of the columns
    // that stayed in their order: their texts go to their new places.
    rowController_.AfterMakeUptodate = [this](TKernFollower* row) {
        // Lets through only rows directly below this grid's own list follower.
        if (row->GetParentFollower() != &follower_) return;
        TKernFollowerList& cells = TKernAsFollowerListController::ListData(row);
        for (int c = 1; c < cells.GetSubFollowerCount(); ++c)
            if (TKernFollower* cell = cells.GetSubFollower(c); cell->IsCurrentOrDirty()) CellDisplayed(cell);
    };
    listController_.AfterMakeUptodate = [this](TKernFollower*) {
        // The element class may be known only once the list is up to date, so automatic columns
        // are checked again here.
        if (automatic_) RunReported([&] { UpdateAutomaticColumns(); });
        viewport()->update();
    };
    handleWatch_.SetMethod([this](TObject* originator, int32_t sentEvent, int32_t) {
        // Lets go of a handle that is being destroyed, so that handle_ does not stay behind as a
        // dangling pointer.
        if (sentEvent == EventDestroying && handle_ && originator == static_cast<TObject*>(handle_))
            SetKernHandle(nullptr);
    });
    // The title's clicks and moves enter the list's rules: an error of them
    // is shown.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { RunReported([&] { TitleClicked(section); }); });
    connect(horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
            [this](const QPoint& pos) { RunReported([&] { TitlePressed(pos); }); });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int logical, int oldVisual, int newVisual) {
        RunReported([&] { SectionMoved(logical, oldVisual, newVisual); });
    });
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int) {
        RunReported([&] {
            // The extra last row has no element, so clicking it leaves the current index alone;
            // OnClick still fires.
            if (handle_ && row < handle_->GetCount()) handle_->SetCurrentIndex(row);
            if (OnClick) OnClick();
        });
    });
}

TKernGrid::~TKernGrid() {
    // The subscription and the list and row callbacks go before the element is taken away:
    // releasing the followers would otherwise resize and repaint a grid that is being destroyed.
    handleWatch_.CancelAllSubscriptions();
    listController_.AfterInsertItem = nullptr;
    listController_.AfterDeleteItem = nullptr;
    listController_.CurrentIndexSet = nullptr;
    listController_.AfterMakeUptodate = nullptr;
    rowController_.AfterMakeUptodate = nullptr;
    follower_.SetElement(nullptr);
    for (auto& column : columns_) column->KernProperties().AfterMakeUptodate = nullptr;
}

void TKernGrid::SetKernHandle(TKernListHandle* handle) {
    // Setting the same handle again changes nothing, so columns and followers are kept.
    if (handle == handle_) return;
    handle_ = handle;
    handleWatch_.CancelAllSubscriptions();
    if (handle_) handle_->GetPublisher()->AddEventSubscription(&handleWatch_, EventDestroying, RequestReevaluate);
    // A grid with no more than its indicator column makes its columns from the element class.
    // Columns added before the first handle prevent this and are kept.
    if (ColumnCount() <= 1) automatic_ = true;
    // The columns are settled before the follower gets its element, so that the rows are built
    // with the right cells from the start.
    if (automatic_) UpdateAutomaticColumns();
    follower_.SetElement(handle_ ? handle_->GetCursor() : nullptr);
}

TKernGridColumn& TKernGrid::AddColumn(const std::string& expression, const std::string& caption) {
    // The first real column brings the indicator column with it. On an empty grid
    // AddColumn("name", "Name") first adds column 0, then "name" as column 1; the inner call has
    // two empty texts and so does not repeat itself.
    if (columns_.empty() && !(expression.empty() && caption.empty())) AddColumn();
    auto controller = std::make_unique<TKernStringFollowerController>(
        owner_, name_ + ".Columns" + std::to_string(columns_.size()));
    controller->SetExpression(expression);
    controller->AfterMakeUptodate = [this](TKernFollower* cell) { CellDisplayed(cell); };
    // The column refers to the controller, whose ownership passes to rowController_ in the next
    // step; the object itself does not move, so the reference stays good.
    columns_.push_back(std::make_unique<TKernGridColumn>(*this, *controller));
    rowController_.Add(std::move(controller));
    const int count = ColumnCount();
    // The table gets its section after the column and its controller exist and before ShowTitle,
    // which puts an item into that section.
    setColumnCount(count);
    // An empty caption is not set, so that the title goes on following the expression.
    if (!caption.empty()) columns_.back()->SetTitleCaption(caption);
    ShowTitle(count - 1);
    ApplyIndicatorLayout();
    return *columns_.back();
}

void TKernGrid::DeleteColumn(int index) {
    // The indicator column cannot be deleted, nor can the last column beside it: with two columns
    // every call returns here.
    if (ColumnCount() <= 2 || index <= 0 || index >= ColumnCount()) return;
    // The column goes before its controller, because it refers to it.
    columns_.erase(columns_.begin() + index);
    rowController_.Delete(index);
    removeColumn(index);
}

// Moves the definition, its controller and its width together. Both places must be existing
// columns other than the indicator; anything else is ignored.
void TKernGrid::MoveColumn(int from, int to) {
    if (from <= 0 || to <= 0 || from >= ColumnCount() || to >= ColumnCount() || from == to) return;
    std::unique_ptr<TKernGridColumn> moved = std::move(columns_[static_cast<size_t>(from)]);
    columns_.erase(columns_.begin() + from);
    // The removal has already closed the gap, so "to" is the final place in either direction:
    // moving 1 to 3 turns A, B, C into B, C, A.
    columns_.insert(columns_.begin() + to, std::move(moved));
    // The controllers move too, so that every cell shows its own column.
    rowController_.Move(from, to);
    const int first = std::min(from, to), last = std::max(from, to);
    std::vector<int> widths;
    // Only the columns between the two places shift. With widths 50, 60, 70 in columns 1 to 3,
    // moving 1 to 3 takes out 50, leaves 60, 70 and appends 50, giving 60, 70, 50.
    for (int i = first; i <= last; ++i) widths.push_back(columnWidth(i));
    const int width = widths[static_cast<size_t>(from - first)];
    widths.erase(widths.begin() + (from - first));
    widths.insert(widths.begin() + (to - first), width);
    for (int i = first; i <= last; ++i) {
        setColumnWidth(i, widths[static_cast<size_t>(i - first)]);
        ShowTitle(i);
    }
    viewport()->update();
}

void TKernGrid::SectionMoved(int, int oldVisual, int newVisual) {
    // The header keeps the visual order equal to the logical one: the column
    // definitions move instead.
    QHeaderView* header = horizontalHeader();
    // Moving the section back would emit sectionMoved again and enter this method once more; the
    // signals are blocked for that step.
    const bool was = header->blockSignals(true);
    header->moveSection(newVisual, oldVisual);
    header->blockSignals(was);
    // Visual and logical places are equal again, so the visual ones serve as column indexes. If
    // one of them is the indicator, MoveColumn does nothing and the header is simply back as it
    // was.
    MoveColumn(oldVisual, newVisual);
}

void TKernGrid::CreateDefaultColumns() {
    while (ColumnCount() > 1) {
        columns_.pop_back();
        // After pop_back the count is the index of the column just removed: of three columns two
        // are left, and controller 2 is deleted.
        rowController_.Delete(ColumnCount());
        setColumnCount(ColumnCount());
    }
    // The expression serves as caption too. A null class adds nothing and leaves the indicator
    // column alone.
    for (TKernMemberRTInfo* member : KernGridColumnMembers(automaticClass_))
        AddColumn(member->GetExpressionName(), member->GetExpressionName());
}

void TKernGrid::UpdateAutomaticColumns() {
    if (columns_.empty()) AddColumn();
    TKernClassRTInfo* shown = ElementClass(handle_);
    // An unchanged class keeps the columns as they are, with widths or settings changed since they
    // were made.
    if (shown == automaticClass_) return;
    // Must be set before CreateDefaultColumns, which reads the class from this field.
    automaticClass_ = shown;
    CreateDefaultColumns();
}

void TKernGrid::ApplyIndicatorLayout() {
    // Called after each added column, so the indicator gets its fixed narrow width as soon as a
    // second column exists.
    if (ColumnCount() <= 1) return;
    setColumnWidth(0, kIndicatorWidth);
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
}

// Copies a title's values into the header item, making the item on first use. Setters of a column
// or title call this with Index(), whose -1 is ignored here.
void TKernGrid::ShowTitle(int column) {
    if (column < 0 || column >= ColumnCount()) return;
    auto* title = horizontalHeaderItem(column);
    if (!title) {
        title = new QTableWidgetItem;
        setHorizontalHeaderItem(column, title);
    }
    const TKernColumnTitle& shown = columns_[static_cast<size_t>(column)]->Title();
    title->setText(column == 0 ? QString() : ToQString(shown.GetCaption()));
    title->setTextAlignment(QtAlignment(shown.GetAlignment()));
    title->setFont(ToQFont(shown.GetFont()));
    title->setForeground(FontColor(shown.GetFont(), palette()));
    // The style's own face unless the title has a colour of its own.
    if (shown.IsStored(TKernColumnValue::Color))
        title->setBackground(ToQColor(shown.GetColor(), palette()));
    else
        title->setData(Qt::BackgroundRole, QVariant());
}

void TKernGrid::SetTitleFont(const TFontSpec& font) {
    titleFont_ = font;
    // Titles with a font of their own keep it, since ShowTitle asks each title's GetFont.
    for (int column = 0; column < ColumnCount(); ++column) ShowTitle(column);
}

void TKernGrid::changeEvent(QEvent* event) {
    QTableWidget::changeEvent(event);
    // The columns without a font of their own follow the grid's.
    if (event->type() == QEvent::FontChange) viewport()->update();
}

// Answers null for a negative index, for the extra last row and while the list has not been built,
// so callers may pass whatever row the table gives them.
TKernFollower* TKernGrid::RowFollower(int index) {
    // A follower that is inactive or still New is not asked for its list data.
    if (!follower_.Active() || follower_.GetState() == TKernFollowerState::New) return nullptr;
    TKernFollowerList& rows = TKernAsFollowerListController::ListData(&follower_);
    if (index < 0 || index >= rows.GetSubFollowerCount()) return nullptr;
    return rows.GetSubFollower(index);
}

// Answers null for the indicator column and wherever RowFollower does; a row that is still New has
// no cells to give yet.
TKernFollower* TKernGrid::CellFollower(int column, int index) {
    TKernFollower* row = RowFollower(index);
    if (!row || column <= 0 || !row->Active() || row->GetState() == TKernFollowerState::New) return nullptr;
    TKernFollowerList& cells = TKernAsFollowerListController::ListData(row);
    return column < cells.GetSubFollowerCount() ? cells.GetSubFollower(column) : nullptr;
}

void TKernGrid::SetRowCountFor(int elements) {
    const bool was = updating_;
    // The old value is put back below instead of false, so that a nested call does not end the
    // updating state of the one around it.
    updating_ = true;
    // Three elements make four rows; the last one has no follower and is where the Down key can
    // add an element.
    setRowCount(elements + 1);
    updating_ = was;
    viewport()->update();
}

namespace {

// An amount of a column without a renderer of its own: the currency's
// decimals (more when it has them) and the thousands separator.
std::string AmountText(Currency amount) {
    // Scaled counts ten-thousandths, so more than four decimals cannot be shown.
    int decimals = std::clamp(FormatSettings().CurrencyDecimals, 0, 4);
    int64_t unit = 1;
    for (int i = decimals; i < 4; ++i) unit *= 10;
    // With two decimals the unit is 100: 12.5 is 125000, divides evenly and shows two decimals;
    // 12.345 is 123450, leaves 50 and shows all four rather than a rounded amount.
    if (amount.Scaled % unit != 0) decimals = 4;
    return CurrToStrNumber(amount, decimals);
}

}  // namespace

void TKernGrid::CellDisplayed(TKernFollower* cell) {
    TKernFollower* row = cell->GetParentFollower();
    // Only cells whose row belongs directly to this grid's list are shown.
    if (!row || row->GetParentFollower() != &follower_) return;
    const int r = row->GetIndex(), c = cell->GetIndex();
    if (r < 0 || c <= 0 || c >= ColumnCount()) return;
    // A cell may be displayed before the table has its row. With 4 rows, a cell of row 5 raises
    // the count to 7: six elements and the extra row.
    if (r >= rowCount() - 1) SetRowCountFor(r + 1);
    TKernStringFollowerController& controller = Column(c).KernProperties();
    // The member the column shows (none for a computed value).
    TKernElement* value = cell->Value();
    // If the follower's value is not itself numeric, the expression is evaluated on it to find the
    // member, whose type decides on the currency format and the alignment.
    if (value && !dynamic_cast<TBANumeric*>(value) && !controller.GetExpression().empty()) {
        try {
            value = value->EvaluateExpressionAsDirectElement(controller.GetExpression());
        } catch (const std::exception&) {
            value = nullptr;  // the text below tells what the cell holds
        }
    }
    auto* amount = dynamic_cast<TBACurrency*>(value);
    // The currency format applies only to an amount that is not null in a column without a
    // renderer; otherwise the controller's own text is used.
    const QString text = amount && !controller.GetRenderer() && !amount->IsNull()
                             ? ToQString(AmountText(amount->GetAsCurrency()))
                             : ToQString(controller.GetCurrentAsString(cell));
    QTableWidgetItem* shown = item(r, c);
    if (!shown) {
        shown = new QTableWidgetItem;
        setItem(r, c, shown);
    }
    const bool was = updating_;
    updating_ = true;
    // Numbers stand right, so that their digits line up.
    const Qt::Alignment alignment = (dynamic_cast<TBANumeric*>(value) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    if (shown->data(Qt::TextAlignmentRole).value<Qt::Alignment>() != alignment) shown->setTextAlignment(alignment);
    // An equal text is not written again, which spares the table a change notice and a repaint.
    if (shown->text() != text) shown->setText(text);
    updating_ = was;
    // A line edit lying over the cell hides the item, so it has to get the new text as well.
    if (QWidget* editor = indexWidget(model()->index(r, c))) {
        if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setText(text);
    }
}

void TKernGrid::ShowCurrentIndex(int index) {
    const bool was = updating_;
    updating_ = true;
    // An index of -1 goes to row 0, and the column is at least 1, so the current cell does not
    // land in the indicator column. A grid with just that column is left alone.
    if (ColumnCount() > 1) setCurrentCell(std::max(index, 0), std::max(currentColumn(), 1));
    updating_ = was;
    viewport()->update();
}

void TKernGrid::Select(int index, Qt::KeyboardModifiers modifiers) {
    // A row without a follower, such as the extra last one, cannot be selected and leaves the
    // selection as it is.
    if (!RowFollower(index)) return;
    KernListBoxSelect(TKernAsFollowerListController::ListData(&follower_), index, modifiers & Qt::ShiftModifier,
                      modifiers & Qt::ControlModifier, RangeSelect);
    viewport()->update();
}

void TKernGrid::mousePressEvent(QMouseEvent* event) {
    QTableWidget::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    const int row = rowAt(at.y());
    // The row is selected on the press, so a drag that follows starts with the selection already
    // updated.
    if (row >= 0) Select(row, event->modifiers());
    // Drags start from the indicator column, after the drag distance.
    dragPressed_ = event->button() == Qt::LeftButton && row >= 0 && columnAt(at.x()) == 0;
    dragPressPos_ = at;
}

void TKernGrid::mouseMoveEvent(QMouseEvent* event) {
    if (dragPressed_ && (event->buttons() & Qt::LeftButton)) {
        // The distance is the sum of both directions: if it is set to 10, moving 4 right and 6
        // down starts the drag.
        if ((event->position().toPoint() - dragPressPos_).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before the drag runs, so that a later move cannot start a second one from
            // the same press.
            dragPressed_ = false;
            KernRunDrag(this, listController_, &follower_);
        }
        // While a press on the indicator column waits to become a drag, the table does not see the
        // moves.
        return;
    }
    QTableWidget::mouseMoveEvent(event);
}

void TKernGrid::mouseReleaseEvent(QMouseEvent* event) {
    dragPressed_ = false;
    QTableWidget::mouseReleaseEvent(event);
}

// Counts rows from 1: the top element gives 1, and a place beside the rows or columns gives -1.
// The handlers and the controller get this same number.
int TKernGrid::DropRow(const QPoint& pos) const {
    const int row = rowAt(pos.y());
    return row >= 0 && columnAt(pos.x()) >= 0 ? row + 1 : -1;
}

// Decides by handler or by controller. If the controller is not to decide and no handler is set,
// the drag is refused; an error leaves the answer at false.
bool TKernGrid::AcceptsDrag(QObject* source, const QPoint& pos) {
    bool accepted = false;
    if (!KernListBoxControllerDecidesDrag(static_cast<bool>(OnDragOver), listController_.GetDropMode(),
                                          source == this || source == viewport(), listController_.InternalDrag)) {
        if (OnDragOver) RunReported([&] { accepted = OnDragOver(source, DropRow(pos)); });
        return accepted;
    }
    RunReported([&] { accepted = listController_.DragOver(&follower_, DropRow(pos)); });
    return accepted;
}

void TKernGrid::dragEnterEvent(QDragEnterEvent* event) {
    // Entering asks just whether objects are dragged, since Qt sends no move events after a
    // refused entry; the place is judged in dragMoveEvent.
    if (KernIsObjectDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TKernGrid::dragMoveEvent(QDragMoveEvent* event) {
    if (AcceptsDrag(event->source(), event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TKernGrid::dropEvent(QDropEvent* event) {
    const QPoint at = event->position().toPoint();
    // The decision is made again for the place of the drop, by the same rules as during the move.
    if (!AcceptsDrag(event->source(), at)) {
        event->ignore();
        return;
    }
    const int row = DropRow(at);
    // A handler replaces the controller's drop completely. The action is accepted only if the
    // chosen one ran through without an error.
    const bool dropped = OnDragDrop ? RunReported([&] { OnDragDrop(event->source(), row); })
                                    : RunReported([&] { listController_.DragDrop(&follower_, row); });
    if (dropped) event->acceptProposedAction();
    viewport()->update();
}

void TKernGrid::TitleClicked(int section) {
    if (section == 0) {
        // Selecting all needs a list that is already built; before that a click on the indicator
        // title just repaints.
        if (follower_.Active() && follower_.GetState() != TKernFollowerState::New)
            listController_.SelectAll(&follower_, true);
        viewport()->update();
        return;
    }
    if (EnableColAdjust && section < ColumnCount()) {
        TKernGridColumn& column = Column(section);
        // A copy, because the next call replaces the set that GetCWAdjust answers from.
        const TKernCWAdjustSet own = column.GetCWAdjust();
        // Fits once in both directions with the title included, then puts the column's own set
        // back. With a width of 100, texts needing 40 and a title needing 60, the column becomes
        // 60 and stays so if its own set is empty.
        column.SetCWAdjust({TKernCWAdjust::caAllowGrow, TKernCWAdjust::caAllowShrink, TKernCWAdjust::caIncludeTitle});
        column.SetCWAdjust(own);
    }
}

// One menu serves all columns; it is made on first use and owned by the grid. TitleMenu notes the
// column in its "tag" property before it is shown.
QMenu& TKernGrid::WidthMenu() {
    if (widthMenu_) return *widthMenu_;
    widthMenu_ = std::make_unique<QMenu>();
    widthMenu_->setObjectName("__mnuKernGridCWA");
    for (int i = 0; i < 3; ++i) {
        QAction* action = widthMenu_->addAction(kAdjustNames[i]);
        action->setObjectName(QString("__mnuKernGridCWA") + kAdjustNames[i]);
        action->setData(i);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, i](bool) {
            // Read when the action fires, not when the menu is made, and checked again because
            // columns may have gone since the menu opened.
            const int column = widthMenu_->property("tag").toInt();
            if (column <= 0 || column >= ColumnCount()) return;
            RunReported([&] {
                // Changes a copy and hands it to SetCWAdjust, so that the column is refitted under
                // the new set at once.
                TKernCWAdjustSet adjust = Column(column).GetCWAdjust();
                const auto value = static_cast<TKernCWAdjust>(i);
                if (adjust.count(value))
                    adjust.erase(value);
                else
                    adjust.insert(value);
                Column(column).SetCWAdjust(adjust);
            });
        });
    }
    widthMenu_->addSeparator()->setObjectName("__mnuKernGridSeparator");
    widthMenu_->addAction("&Close Popup")->setObjectName("__mnuKernGridCancel");
    return *widthMenu_;
}

QMenu* TKernGrid::TitleMenu(int column) {
    if (column <= 0 || column >= ColumnCount()) return nullptr;
    TKernGridColumn& shown = Column(column);
    // The title's own menu wins over the shared one; a column with neither gets null and no menu
    // opens.
    if (QMenu* own = shown.Title().GetPopupMenu()) return own;
    if (!shown.DefaultTitlePopupMenu) return nullptr;
    QMenu& menu = WidthMenu();
    menu.setProperty("tag", column);
    const QList<QAction*> actions = menu.actions();
    // Relies on WidthMenu adding the three checkable actions before the separator. The marks are
    // set anew each time because the last column shown may have had another set.
    for (int i = 0; i < 3; ++i) actions[i]->setChecked(shown.GetCWAdjust().count(static_cast<TKernCWAdjust>(i)) > 0);
    return &menu;
}

void TKernGrid::TitlePressed(const QPoint& pos) {
    const int column = horizontalHeader()->logicalIndexAt(pos);
    // A context click on the indicator title selects all, like a plain click. Beyond the last
    // section the index is -1, for which TitleMenu answers null.
    if (column == 0) {
        TitleClicked(0);
        return;
    }
    if (QMenu* menu = TitleMenu(column)) menu->popup(horizontalHeader()->mapToGlobal(pos));
}

std::pair<int, int> TKernGrid::VisibleRows() const {
    const int elements = std::max(0, rowCount() - 1);
    const int top = std::max(0, rowAt(0));
    int bottom = rowAt(viewport()->height() - 1);
    // rowAt answers -1 if the rows end above the lower edge; the last row is taken then. Three
    // elements in a tall grid give 3, cut down to 2 because the extra row does not count. An empty
    // grid gives 0 and -1, so a loop over the pair does not run.
    if (bottom < 0) bottom = rowCount() - 1;
    return {top, std::min(bottom, elements - 1)};
}

void TKernGrid::AdjustColumnWidth(int column) {
    if (column <= 0 || column >= ColumnCount()) return;
    TKernGridColumn& adjusted = Column(column);
    const TKernCWAdjustSet& adjust = adjusted.GetCWAdjust();
    if (adjust.empty()) return;
    const QFontMetrics metrics(ToQFont(adjusted.GetFont()));
    // Only the visible rows are measured, which keeps long lists quick; scrollContentsBy therefore
    // fits again when other rows come into view.
    int wanted = 0;
    const auto [top, bottom] = VisibleRows();
    for (int row = top; row <= bottom; ++row) {
        if (TKernFollower* cell = CellFollower(column, row); cell && cell->IsCurrentOrDirty())
            wanted = std::max(
                wanted, metrics.horizontalAdvance(ToQString(adjusted.KernProperties().GetCurrentAsString(cell))) + 4);
    }
    if (adjust.count(TKernCWAdjust::caIncludeTitle))
        wanted = std::max(wanted, QFontMetrics(ToQFont(adjusted.Title().GetFont()))
                                          .horizontalAdvance(ToQString(adjusted.GetTitleCaption())) + 4);
    const int width = columnWidth(column);
    // Growing and shrinking are allowed separately: a width of 64 with 90 wanted changes only
    // under caAllowGrow, a width of 120 only under caAllowShrink.
    if ((adjust.count(TKernCWAdjust::caAllowGrow) && width < wanted) ||
        (adjust.count(TKernCWAdjust::caAllowShrink) && width > wanted))
        setColumnWidth(column, wanted);
}

void TKernGrid::scrollContentsBy(int dx, int dy) {
    QTableWidget::scrollContentsBy(dx, dy);
    // Other rows may now be visible, so the columns with a width adjustment are fitted anew before
    // OnTopLeftChanged tells of the move.
    for (int column = 1; column < ColumnCount(); ++column) AdjustColumnWidth(column);
    if (OnTopLeftChanged) OnTopLeftChanged();
}

void TKernGrid::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Gives up the pending change of the current cell; the key is accepted even without one,
        // so it does not travel on to the parent.
        if (TKernFollower* cell = CellFollower(currentColumn(), currentRow())) RunReported([&] { cell->Discard(); });
        event->accept();
        return;
    }
    // Down on the extra last row asks for a new element. The key is accepted even if AddNewAtEnd
    // is off or there is no handle or list, and the table does not handle it further.
    if (event->key() == Qt::Key_Down && currentRow() >= rowCount() - 1) {
        event->accept();
        if (!AddNewAtEnd || !handle_) return;
        RunReported([&] {
            if (TKernList* list = handle_->GetList()) {
                list->AddNew();
                // Makes the follower match the list again, so that the new element gets its row.
                follower_.MarkOutOfDate();
            }
        });
        return;
    }
    // The table moves its current cell first; the code below reads the new row from it.
    QTableWidget::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down:
        RunReported([&] {
            // The extra last row lies beyond the handle's count, so moving there leaves the
            // handle's current index as it was.
            if (handle_ && currentRow() >= 0 && currentRow() < handle_->GetCount())
                handle_->SetCurrentIndex(currentRow());
        });
        // Control is taken out, so moving with it selects as without it; Shift still extends the
        // range.
        Select(currentRow(), event->modifiers() & ~Qt::ControlModifier);
        break;
    default: break;
    }
}

}  // namespace kalmor
