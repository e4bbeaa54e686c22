/*
 * Edits one data view of a report layout in place and works out the types its expressions yield. A
 * TdaKernDataView holds a layout pointer and an index and looks the view up again on each access,
 * so edits land directly in the layout. Types are found by climbing from a view through its
 * masters to a form handle, then typing each expression on the way back. Renames and removals are
 * carried through the other data views and the band tree. Free functions build labels, place
 * windows and apply the dialogs through the wrapper's setters.
 */
#include "reports/engine/DesignerDataViews.h"

#include <algorithm>

#include "base/Text.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernRTInfo.h"
#include "kern/KernTypeInfo.h"
#include "kern/KernValueSet.h"
#include "ocl/KernOcl.h"
#include "ocl/KernOclTypeAccess.h"
#include "platform/LocaleText.h"
#include "reports/engine/LayoutBlocks.h"

namespace kalmor {

namespace {

// A master chain longer than this comes back to itself.
constexpr int kMaxMasterDepth = 32;

// With an empty new name the conditions naming the old one go.
void RenameIn(TReportBand* band, const std::string& from, const std::string& to) {
    // Headers and footers may be missing, so the recursion can hand in a null pointer and ends
    // here.
    if (!band) return;
    if (band->PipelineName == from) band->PipelineName = to;
    for (TReportLabel& label : band->Labels)
        if (label.CondPipeline == from) {
            label.CondPipeline = to;
            if (to.empty()) label.CondField.clear();
        }
    RenameIn(band->Header.get(), from, to);
    RenameIn(band->Footer.get(), from, to);
    for (TReportGroup& group : band->Groups) {
        RenameIn(group.Header.get(), from, to);
        RenameIn(group.Footer.get(), from, to);
    }
    for (auto& child : band->Children) RenameIn(child.get(), from, to);
    for (auto& sub : band->SubDetails) RenameIn(sub.get(), from, to);
}

}  // namespace

static void RenameInLayout(TReportLayout& layout, const std::string& from, const std::string& to);

const std::vector<std::string>& FormHandleNames() {
    static const std::vector<std::string> names = {"Root", "Eintraege", "CurrentUser"};
    return names;
}

// The call to View() is only a check: its at() throws std::out_of_range for a bad index here
// instead of at the first later use.
TdaKernDataView::TdaKernDataView(TReportLayout& layout, size_t index, TKernOcl& engine, THandleType handleType)
    : layout_(&layout), index_(index), engine_(&engine), handleType_(std::move(handleType)) {
    (void)View();
}

// The cast turns a negative index into a huge one, so at() throws std::out_of_range for it just as
// for an index past the end. The reference is valid only until a field is added or removed.
TDataViewField& TdaKernDataView::Field(int index) const {
    return View().Fields.at(static_cast<size_t>(index));
}

std::string TdaKernDataView::FieldExpression(int index) const {
    const TDataViewField& field = Field(index);
    return field.Expression.empty() ? field.Name : field.Expression;
}

int TdaKernDataView::AddField() {
    View().Fields.emplace_back();
    changed_ = true;
    return FieldCount() - 1;
}

void TdaKernDataView::RemoveField(int index) {
    auto& fields = View().Fields;
    // Field() checks the index before the pointer difference becomes an iterator position, so a
    // bad index throws and nothing is erased.
    fields.erase(fields.begin() + (&Field(index) - fields.data()));
    changed_ = true;
}

// An equal value returns before changed_ is set, here and in the other setters, so confirming a
// dialog without edits does not count as a change.
void TdaKernDataView::SetFieldAlias(int index, const std::string& alias) {
    TDataViewField& field = Field(index);
    if (field.Name == alias) return;
    field.Name = alias;
    changed_ = true;
}

// Besides the text this can replace the data type, width and alignment, because TypeFieldFrom sets
// all three. A caller with its own width or alignment must set them afterwards, as
// ApplyFieldDialog does. An unchanged expression returns early and leaves a width set by hand
// alone.
void TdaKernDataView::SetFieldExpression(int index, const std::string& expression) {
    TDataViewField& field = Field(index);
    if (field.Expression == expression) return;
    field.Expression = expression;
    // Only an empty name is filled, so an alias chosen earlier survives a new expression.
    if (field.Name.empty()) field.Name = expression;
    changed_ = true;
    // Without an element type, for instance when the view has no master, the expression is stored
    // and the field keeps its former type.
    if (TKernValueTypeInfo* element = ElementType()) {
        TKernMetaElement* type = engine_->ExpressionType(expression, element, false);
        TypeFieldFrom(field, TKernValueTypeInfo::Of(type));
    }
}

void TdaKernDataView::SetDisplayFormat(int index, const std::string& format) {
    TDataViewField& field = Field(index);
    if (field.DisplayFormat == format) return;
    field.DisplayFormat = format;
    changed_ = true;
}

void TdaKernDataView::SetDisplayWidth(int index, int width) {
    TDataViewField& field = Field(index);
    if (field.DisplayWidth == width) return;
    field.DisplayWidth = width;
    changed_ = true;
}

void TdaKernDataView::SetAlignment(int index, TLabelAlign align) {
    TDataViewField& field = Field(index);
    if (field.Align == align) return;
    field.Align = align;
    changed_ = true;
}

// The fields are not typed again here; they keep the types found on the earlier element type until
// their own expressions change.
void TdaKernDataView::SetExpression(const std::string& expression) {
    if (View().Expression == expression) return;
    View().Expression = expression;
    changed_ = true;
}

void TdaKernDataView::SetName(const std::string& name) {
    // Copied because the assignment below overwrites the name, and RenameInLayout needs the old
    // one to find what refers to it.
    const std::string old = View().Name;
    if (old == name) return;
    View().Name = name;
    RenameInLayout(*layout_, old, name);
    changed_ = true;
}

// Views, bands and label conditions refer to a data view by its plain name, so a rename has to
// visit each of them. An empty new name detaches them instead, which is how RemoveDataView uses
// it.
static void RenameInLayout(TReportLayout& layout, const std::string& from, const std::string& to) {
    for (TReportDataView& other : layout.DataViews)
        if (other.Master == from) other.Master = to;
    for (TReportBand* band :
         {layout.Title.get(), layout.PageHeader.get(), layout.PageFooter.get(), layout.Summary.get()})
        RenameIn(band, from, to);
    for (auto& band : layout.Details) RenameIn(band.get(), from, to);
}

void RemoveDataView(TReportLayout& layout, size_t index) {
    // Copied because the erase destroys the string that the rename below searches for.
    const std::string name = layout.DataViews.at(index).Name;
    // Later views move down by one, so a wrapper whose index is at or behind this position then
    // addresses the next view, or throws when there is none.
    layout.DataViews.erase(layout.DataViews.begin() + static_cast<std::ptrdiff_t>(index));
    RenameInLayout(layout, name, "");
}

// Root is asked before Master, the same precedence as in ContextTypeOf.
std::string TdaKernDataView::MasterText() const {
    const TReportDataView& view = View();
    if (!view.Root.empty()) return view.Root;
    return view.Master;
}

// Data views come before handles, in the order in which SetMaster and MasterType search. Only the
// view itself is left out; views below it are offered too, and the depth limit in ContextTypeOf
// ends the circle such a choice makes.
std::vector<std::string> TdaKernDataView::MasterCandidates() const {
    std::vector<std::string> names;
    for (size_t i = 0; i < layout_->DataViews.size(); ++i)
        if (i != index_) names.push_back(layout_->DataViews[i].Name);
    for (const std::string& handle : FormHandleNames()) names.push_back(handle);
    return names;
}

// Among views of the same name the first in the layout wins. The pointer leads into DataViews and
// must not be kept while views are added or removed.
TReportDataView* TdaKernDataView::FindView(const std::string& name) const {
    for (TReportDataView& view : layout_->DataViews)
        if (view.Name == name) return &view;
    return nullptr;
}

// Keeps at most one of Root and Master filled by clearing the other. A Root left standing would
// hide the new Master in MasterText and ContextTypeOf.
void TdaKernDataView::SetMaster(const std::string& name) {
    TReportDataView& view = View();
    for (size_t i = 0; i < layout_->DataViews.size(); ++i) {
        if (i == index_ || layout_->DataViews[i].Name != name) continue;
        if (view.Master == name && view.Root.empty()) return;
        view.Master = name;
        view.Root.clear();
        changed_ = true;
        return;
    }
    for (const std::string& handle : FormHandleNames()) {
        if (!text::SameText(handle, name)) continue;
        if (text::SameText(view.Root, handle)) return;
        // The handle's own spelling is stored, not the caller's.
        view.Root = handle;
        view.Master.clear();
        changed_ = true;
        return;
    }
}

// Searches in the same order as SetMaster but changes nothing, so the type of a choice can be
// known before it is made.
TKernValueTypeInfo* TdaKernDataView::MasterType(const std::string& name) const {
    for (size_t i = 0; i < layout_->DataViews.size(); ++i)
        if (i != index_ && layout_->DataViews[i].Name == name) return ElementTypeOf(layout_->DataViews[i], 0);
    for (const std::string& handle : FormHandleNames())
        if (text::SameText(handle, name)) return handleType_ ? handleType_(handle) : nullptr;
    return nullptr;
}

// A Root ends the climb with the handle's type; a Master continues it through ElementTypeOf, one
// level deeper. Two views that are each other's master alternate until depth 33 exceeds the limit,
// and the nullptr from there passes back through every level. A view that is its own master is
// caught at once by the address comparison.
TKernValueTypeInfo* TdaKernDataView::ContextTypeOf(const TReportDataView& view, int depth) const {
    if (!view.Root.empty()) return handleType_ ? handleType_(view.Root) : nullptr;
    if (view.Master.empty() || depth > kMaxMasterDepth) return nullptr;
    const TReportDataView* master = FindView(view.Master);
    return master && master != &view ? ElementTypeOf(*master, depth + 1) : nullptr;
}

TKernValueTypeInfo* TdaKernDataView::ElementTypeOf(const TReportDataView& view, int depth) const {
    TKernValueTypeInfo* context = ContextTypeOf(view, depth);
    if (!context) return nullptr;
    // An empty expression counts as self, so the view walks the context object itself.
    // ElementOrSelf then takes a list to its elements, and AsClass keeps class types only.
    TKernValueTypeInfo* result = TKernValueTypeInfo::Of(engine_->ExpressionType(view.Expression.empty() ? "self" : view.Expression, context, false));
    return ocltypes::AsClass(ocltypes::ElementOrSelf(result));
}

TKernValueTypeInfo* TdaKernDataView::ContextType() const { return ContextTypeOf(View(), 0); }

TKernValueTypeInfo* TdaKernDataView::ElementType() const { return ElementTypeOf(View(), 0); }

// The result is not reduced to an element class as in ElementType, so a list stays a list type.
TKernValueTypeInfo* TdaKernDataView::ResultType(const std::string& expression) const {
    TKernValueTypeInfo* context = ContextType();
    if (expression.empty()) return context;
    if (!context) return nullptr;
    return TKernValueTypeInfo::Of(engine_->ExpressionType(expression, context, false));
}

void TdaKernDataView::ImportAttributes() {
    auto* type = ocltypes::AsClass(ElementType());
    if (!type) return;
    TKernMemberRTInfoList& members = type->GetMemberRTInfoList();
    for (int32_t i = 0; i < members.Count(); ++i) {
        TKernMemberRTInfo* member = members.GetMember(i);
        if (!member->IsAttribute()) continue;
        const std::string name = member->GetExpressionName();
        if (name.empty() || name[0] == 'x') continue;
        // The cast relies on the IsAttribute() test above having skipped other kinds of member.
        TKernAttributeTypeInfo* attributeType = static_cast<TKernAttributeRTInfo*>(member)->GetAttributeTypeInfo();
        if (attributeType && attributeType->GetAttributeClass()->InheritsFrom(TKernObjectList::StaticClass()))
            continue;
        const int index = AddField();
        // Going through the setter gives the imported field its data type, width and alignment
        // from the attribute.
        SetFieldExpression(index, name);
        SetFieldAlias(index, name);
    }
}

// The first matching test decides, so TBANumeric stands behind integer, float and currency and
// takes only the numbers they leave. A null type is accepted: the dynamic_cast yields null and the
// field stays untouched.
bool TypeFieldFrom(TDataViewField& field, TKernValueTypeInfo* type) {
    auto* attribute = dynamic_cast<TKernAttributeTypeInfo*>(type);
    if (!attribute || type->GetTypeKind() != KernTypeKindAttribute) return false;
    const TClass c = attribute->GetAttributeClass();
    const auto set = [&](TFieldDataType dataType, int width, TLabelAlign align) {
        field.DataType = dataType;
        field.DisplayWidth = width;
        field.Align = align;
    };
    if (c->InheritsFrom(TBABoolean::StaticClass())) set(TFieldDataType::Boolean, 10, TLabelAlign::Left);
    else if (c->InheritsFrom(TBADate::StaticClass())) set(TFieldDataType::Date, 50, TLabelAlign::Left);
    else if (c->InheritsFrom(TBATime::StaticClass())) set(TFieldDataType::Time, 50, TLabelAlign::Left);
    else if (c->InheritsFrom(TBADateTime::StaticClass())) set(TFieldDataType::DateTime, 50, TLabelAlign::Left);
    else if (c->InheritsFrom(TBAInteger::StaticClass())) set(TFieldDataType::Integer, 30, TLabelAlign::Right);
    else if (c->InheritsFrom(TBAFloat::StaticClass())) set(TFieldDataType::Double, 30, TLabelAlign::Right);
    else if (c->InheritsFrom(TBACurrency::StaticClass())) set(TFieldDataType::Currency, 30, TLabelAlign::Right);
    else if (c->InheritsFrom(TBANumeric::StaticClass())) set(TFieldDataType::Double, 30, TLabelAlign::Right);
    else set(TFieldDataType::String, 50, TLabelAlign::Left);
    return true;
}

const char* TxonLayoutFactory::ComponentClass(TFieldDataType) {
    // The data types a field can have here are all printed as text.
    return "TppXonDBText";
}

TReportLabel TxonLayoutFactory::CreateComponent(const TDataViewField& field, double x, double y) {
    TReportLabel label;
    label.Name = field.Name;
    label.Expression = field.Expression.empty() ? field.Name : field.Expression;
    label.DisplayFormat = field.DisplayFormat;
    // A display width of 50 becomes 30 mm; a width of 5 would give 3 mm and is raised to the
    // minimum of 5.
    label.Style = blocks::Place(x, y, std::max(5.0, field.DisplayWidth * kWidthPerUnit), field.Align);
    return label;
}

TDataViewPlace PlaceNewDataViewWindow(const std::vector<TDataViewPlace>& windows, int clientWidth, int clientHeight) {
    TDataViewPlace place;
    place.Top = 10;
    place.Width = 200;
    place.Height = 100 + 60;
    std::vector<TDataViewPlace> sorted = windows;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TDataViewPlace& a, const TDataViewPlace& b) { return a.Left < b.Left; });
    bool any = false;
    int reference = 0;
    int previousRight = 0;
    // With windows at 10 and 260, each 200 wide, the right edges are 210 and 460. A third at 700
    // lies beyond 460 + 188 = 648 and ends the scan, so the new window goes to 460 + 50 = 510.
    for (const TDataViewPlace& w : sorted) {
        if (any && w.Left > previousRight + 188) break;
        previousRight = w.Left + w.Width;
        // The maximum is needed because a window that starts further right can still end further
        // left than one before it.
        reference = any ? std::max(reference, previousRight) : previousRight;
        any = true;
    }
    place.Left = any ? reference + 50 : 10;
    // On a page 500 wide, a left edge of 510 becomes 475.
    if (place.Left >= clientWidth) place.Left = clientWidth - 25;
    // On a page 150 high the height shrinks from 160 to 150 - 25 - 10 = 115; on very low pages it
    // stops at 20.
    if (place.Top + place.Height >= clientHeight) place.Height = std::max(20, clientHeight - 25 - place.Top);
    return place;
}

// Only the corner is corrected; width and height stay as stored, so the window may still reach
// past the page.
TDataViewPlace PlaceStoredDataViewWindow(TDataViewPlace place, int clientWidth, int clientHeight) {
    if (place.Left >= clientWidth) place.Left = clientWidth - 25;
    if (place.Top >= clientHeight) place.Top = clientHeight - 25;
    return place;
}

// AlignOfChoice reads positions in this list, so the order here and the numbers there must change
// together.
const std::vector<std::string>& FieldAlignmentChoices() {
    static const std::vector<std::string> choices = {"links", "zentriert", "rechts"};
    return choices;
}

namespace {

TLabelAlign AlignOfChoice(int choice) {
    return choice == 2 ? TLabelAlign::Right : choice == 1 ? TLabelAlign::Center : TLabelAlign::Left;
}

}  // namespace

int ApplyFieldDialog(TdaKernDataView& view, int index, const TFieldDialogValues& values) {
    if (index < 0) {
        index = view.AddField();
        // The expression goes first because typing sets a default width and alignment, which the
        // values given in the dialog then replace.
        view.SetFieldExpression(index, values.Expression);
        view.SetDisplayFormat(index, values.Format);
        if (!values.Alias.empty()) view.SetFieldAlias(index, values.Alias);
        if (!values.Width.empty()) view.SetDisplayWidth(index, StrToInt(values.Width));
        if (values.Alignment >= 0) view.SetAlignment(index, AlignOfChoice(values.Alignment));
        return index;
    }
    // With the alias set before the expression, an emptied alias is filled again by
    // SetFieldExpression when the expression changes too.
    view.SetFieldAlias(index, values.Alias);
    view.SetFieldExpression(index, values.Expression);
    view.SetDisplayFormat(index, values.Format);
    view.SetDisplayWidth(index, StrToInt(values.Width));
    if (values.Alignment >= 0) view.SetAlignment(index, AlignOfChoice(values.Alignment));
    return index;
}

// A master name that matches nothing leaves the present master in place, while the name and the
// expression still apply.
void ApplyDataSourceDialog(TdaKernDataView& view, const std::string& name, const std::string& master,
                           const std::string& expression) {
    view.SetName(name);
    view.SetMaster(master);
    view.SetExpression(expression);
}

}  // namespace kalmor
