/*
 * Carries column settings between an object grid and stored definition objects. One direction
 * copies a grid's columns into new definition objects. The other runs in steps: the column
 * definitions are put in order, each is read into a plain value record, the records become a plan,
 * and the plan's entries are set on grid columns one by one. Renderers reach a column through
 * bridges, which pass text, writing and checks on to renderers of the main data module. A caller
 * that passes a subscriber while reading is told when a member it read changes.
 */
#include "app/GridDefColumns.h"

#include <algorithm>

#include "app/dbmQorU.h"
#include "base/Text.h"
#include "binding/xonKernGrid.h"
#include "business/BusinessClasses.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "kern/KernList.h"
#include "kern/KernMLString.h"
#include "kern/KernSystem.h"

namespace kalmor {

// Creates the definition and its column definitions as new objects in the given system and returns
// only the definition. Counting starts at the number of fixed columns: with 1 fixed column of 4,
// the columns 1, 2 and 3 are stored.
TGridDef* GridDefFromColumns(TKernSystem* system, TxonKernCustomGrid& grid) {
    auto* definition = static_cast<TGridDef*>(system->CreateNewObjectByExpressionName("GridDef"));
    xongrid::TKernGridColumns& columns = grid.Columns();
    for (int i = grid.GetFixedCols(); i < columns.Count(); ++i) {
        xongrid::TKernGridColumn* column = columns.GetItem(i);
        auto* col = static_cast<TGridColDef*>(system->CreateNewObjectByExpressionName("GridColDef"));
        // This link ties the column definition to the returned object; without it the caller could
        // not reach the column from the definition.
        col->griddefMember()->SetKernObject(definition);
        const std::string expression = column->KernProperties().GetExpression();
        col->ExpressionMember()->SetAsString(expression);
        const std::string writeable = column->GetWriteableExpression();
        // An equal writeable expression leaves the member untouched, so a value there marks a
        // column that writes somewhere other than where it reads.
        if (writeable != expression) col->WriteableExpressionMember()->SetAsString(writeable);
        col->TitelMember()->SetAsString(column->Title().GetCaption());
        col->BreiteMember()->SetAsInteger(column->GetWidth());
        // Stored as the enumerator's number. AlignmentOf takes 1 for right and 2 for centre, so
        // the enumerators must keep numbers that agree with it.
        col->AlignmentMember()->SetAsInteger(static_cast<int32_t>(column->GetAlignment()));
        col->SummiertMember()->SetAsBoolean(column->GetSummed());
        col->RepresentationMember()->SetAsInteger(column->KernProperties().GetRepresentation());
        col->SortOrderMember()->SetAsInteger(static_cast<int32_t>(column->GetOrder()));
    }
    return definition;
}

namespace {

// A renderer of the main data module as a grid column uses it: the text,
// the writing and the checks are the shared renderer's.
class TSharedColumnRenderer : public TKernAsStringRenderer {
public:
    explicit TSharedColumnRenderer(TQorStringRenderer& shared) : shared_(shared) {}
    TQorStringRenderer& Shared() const { return shared_; }

    // The element may be a holder (a control's handle): the shared renderer
    // reads the value it holds.
    void DefaultMakeUptodateAndSubscribe(TKernElement* element, TKernRendererData* data, int32_t representation,
                                         const std::string& expression, TKernSubscriber* subscriber) override {
        element = element ? element->GetValue() : nullptr;
        auto& text = static_cast<TKernStringRendererData&>(*data);
        // Both strings get the same text, so the data starts out without a difference that could
        // pass for an edit. The subscriber goes along so that the shared renderer can register
        // what it reads.
        text.CurrentString = text.OldString =
            element ? shared_.GetAsString(element, representation, expression, subscriber) : std::string();
        text.MaxStringLength = -1;
        // Editing needs three things at once: an element, a write handler on the shared renderer,
        // and the consent of the general check for this element and expression.
        text.MayModify = element && shared_.OnSetAsString &&
                         xonRendererMayModify(element, representation, expression, subscriber);
    }
    void SetAsString(TKernElement* element, const std::string& value, int32_t representation,
                     const std::string& expression) override {
        // Unwraps the holder just as reading does, so that the write reaches the value whose text
        // was shown.
        shared_.SetAsString(element ? element->GetValue() : nullptr, value, representation, expression);
    }
    bool ValidateString(TKernElement*, const std::string& value, int32_t representation,
                        const std::string&) override {
        return shared_.ValidateString(value, representation);
    }
    bool ValidateCharacter(TKernElement*, char32_t character, int32_t representation, const std::string&) override {
        return shared_.ValidateCharacter(character, representation);
    }

private:
    // Not owned: the shared renderer has to outlive this bridge.
    TQorStringRenderer& shared_;
};

// Colour expressions of stored definitions are user text: read-checked.
bool ReadCheckedColour(TKernElement* element, const std::string& expression, TKernIndirectElement* result,
                       TKernSubscriber* subscriber) {
    return TryEvaluateOcl(element, expression, result, subscriber != nullptr, subscriber);
}

// Hands the member back so that watching and reading fit in one expression. Without a subscriber
// it does nothing else, which lets ReadGridColDef serve both kinds of caller.
template <class M>
M* Watched(M* member, TKernSubscriber* subscriber) {
    if (member && subscriber) member->DefaultSubscribe(subscriber, RequestResubscribe);
    return member;
}

}  // namespace

// A null definition gives an empty list, and linked objects of another class are left out.
std::vector<TGridColDef*> OrderedColumnDefs(TGridDef* definition) {
    std::vector<TGridColDef*> columns;
    if (!definition) return columns;
    TKernMultiLink* all = definition->gridcolsMember();
    for (int i = 0; i < all->Count(); ++i)
        if (auto* column = dynamic_cast<TGridColDef*>(all->GetKernObject(i))) columns.push_back(column);
    // The sort is stable, so equal indexes keep their order in the link: A, B, C with indexes 2,
    // 1, 1 come out as B, C, A.
    std::stable_sort(columns.begin(), columns.end(), [](TGridColDef* a, TGridColDef* b) {
        return a->OrderIdxMember()->GetAsInteger() < b->OrderIdxMember()->GetAsInteger();
    });
    return columns;
}

TGridColDefValues ReadGridColDef(TGridColDef* d, TKernSubscriber* watch) {
    TGridColDefValues v;
    // Watched although its value is not read here: the index matters to OrderedColumnDefs, and a
    // moved column must still notify the subscriber.
    Watched(d->OrderIdxMember(), watch);
    v.Expression = Watched(d->ExpressionMember(), watch)->GetAsString();
    v.WriteableExpression = Watched(d->WriteableExpressionMember(), watch)->GetAsString();
    v.Titel = Watched(d->TitelMember(), watch)->GetStringRepresentation(1);
    v.Alignment = Watched(d->AlignmentMember(), watch)->GetAsInteger();
    v.TitelAlignment = Watched(d->TitelAlignmentMember(), watch)->GetAsInteger();
    v.Breite = Watched(d->BreiteMember(), watch)->GetAsInteger();
    v.Representation = Watched(d->RepresentationMember(), watch)->GetAsInteger();
    v.SortOrder = Watched(d->SortOrderMember(), watch)->GetAsInteger();
    v.Summiert = Watched(d->SummiertMember(), watch)->GetAsBoolean();
    v.NurLesen = Watched(d->NurLesenMember(), watch)->GetAsBoolean();
    v.TabStop = Watched(d->TabStopMember(), watch)->GetAsBoolean();
    v.TitelColor = Watched(d->TitelColorMember(), watch)->GetAsString();
    v.TitelFontColor = Watched(d->TitelFontColorMember(), watch)->GetAsString();
    v.TitelFontName = Watched(d->TitelFontNameMember(), watch)->GetAsString();
    v.TitelFontSize = Watched(d->TitelFontSizeMember(), watch)->GetAsInteger();
    v.TitelFontStyle = Watched(d->TitelFontStyleMember(), watch)->GetAsString();
    v.Color = Watched(d->ColorMember(), watch)->GetAsString();
    v.FontColor = Watched(d->FontColorMember(), watch)->GetAsString();
    v.FontName = Watched(d->FontNameMember(), watch)->GetAsString();
    v.FontSize = Watched(d->FontSizeMember(), watch)->GetAsInteger();
    v.FontStyle = Watched(d->FontStyleMember(), watch)->GetAsString();
    v.ControlName = Watched(d->ControlNameMember(), watch)->GetAsString();
    v.RendererName = Watched(d->RendererNameMember(), watch)->GetAsString();
    return v;
}

// Adds the grid's own colour and font colour to the column values. The definition must not be null
// here, and its two colours are read without a subscriber, so the watch given to ReadGridColDef
// does not cover them.
TGridPlan PlanGridDef(TGridDef* definition, const std::vector<TGridColDefValues>& values,
                      const std::function<bool(const std::string&)>& visible) {
    return PlanGridColumns(values, definition->ColorMember()->GetAsString(), definition->FontColorMember()->GetAsString(),
                           visible);
}

// Numbers other than 1 and 2 fall back to left, so 0 and an unexpected 7 both give a usable
// alignment.
TKernAlignment AlignmentOf(int value) {
    switch (value) {
        case 1: return TKernAlignment::Right;
        case 2: return TKernAlignment::Center;
        default: return TKernAlignment::Left;
    }
}

TKernAsStringRenderer* TSharedColumnRenderers::Find(const std::string& owner, const std::string& component) {
    TdbmQOR* module = dbmQOR();
    if (!module || !text::SameText(owner, "dbmQOR")) return nullptr;
    TQorStringRenderer* shared = module->FindRenderer(component);
    if (!shared) return nullptr;
    // Keyed by the renderer's own name, not by the requested text, so requests that resolve to the
    // same renderer share one bridge. The lookup inserts an empty pointer, which the next line
    // fills on first use.
    std::unique_ptr<TKernAsStringRenderer>& bridge = bridges_[shared->Name()];
    if (!bridge) bridge = std::make_unique<TSharedColumnRenderer>(*shared);
    // The bridge stays owned by the map; a column may use the pointer only while this object
    // lives.
    return bridge.get();
}

// Accepts nullptr too, since the cast then yields nullptr.
TQorStringRenderer* TSharedColumnRenderers::SharedOf(TKernRenderer* renderer) {
    auto* bridge = dynamic_cast<TSharedColumnRenderer*>(renderer);
    return bridge ? &bridge->Shared() : nullptr;
}

void ApplyShownColumn(xongrid::TKernGridColumn& column, const TGridColumnPlan& c, TKernAsStringRenderer* renderer) {
    // The column starts unsorted; a sort order from the stored values is not applied here.
    column.SetOrder(coNone);
    column.SetAlignment(AlignmentOf(c.Alignment));
    column.Title().SetCaption(c.Caption);
    column.SetWidth(c.Width);
    column.KernProperties().SetRepresentation(c.Representation);
    column.KernProperties().SetExpression(c.Expression);
    column.Title().SetAlignment(AlignmentOf(c.TitleAlignment));
    column.Title().SetColor(c.TitleColor);
    column.Title().SetFont(c.TitleFont);
    // Fixed colour and colour expression are both set each time, so a column that is used again
    // keeps neither from its previous plan.
    column.SetColor(c.Colour.Color);
    column.KernProperties().SetColorExpression(c.Colour.Expression);
    column.KernProperties().SetFontColorExpression(c.FontColour.Expression);
    column.KernProperties().ColorEvaluation = ReadCheckedColour;
    column.SetFont(c.Font);
    column.KernProperties().SetRenderer(renderer);
}

}  // namespace kalmor
