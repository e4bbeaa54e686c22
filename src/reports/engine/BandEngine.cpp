/*
 * Turns a report layout into a stream of band records by walking its bands over kernel elements.
 * The constructor registers the sum labels, and Generate then clears them, builds the page header
 * and footer, and runs title, details and summary in that order. RunDetail gathers a band's
 * elements, finds group breaks and calls Print, which goes through PrintRecord and PrintLabel for
 * the fields. PrintLabel also passes a named label's value to the sums that refer to it, so a sum
 * shows what was printed before it. The map current_ holds the element each running band stands
 * on, and engine expressions look bands up there.
 */
#include "reports/engine/BandEngine.h"

#include <algorithm>
#include <optional>

#include "app/ReportLabelHooks.h"
#include "base/Text.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "foundation/CurrencyMath.h"
#include "foundation/xonErrors.h"
#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "ocl/KernOcl.h"
#include "platform/LocaleText.h"
#include "reports/engine/DisplayFormat.h"
#include "reports/engine/EngineExpression.h"
#include "reports/engine/ConditionalComponents.h"
#include "reports/engine/KernPipeline.h"

namespace kalmor {

// The running sum of a sum label: amounts exactly, whole numbers as whole
// numbers, floats as floats.
struct TBandEngine::Sum {
    const TReportLabel* Label = nullptr;
    // Selects which of Amount, Whole and Float holds the total; Empty means that nothing has been
    // added yet.
    VarKind Kind = VarKind::Empty;
    Currency Amount;
    int64_t Whole = 0;
    double Float = 0;
    // Stays set until Clear, even when later values are readable, because the total would lack the
    // refused one.
    bool ReadDenied = false;

    void Clear() {
        Kind = VarKind::Empty;
        Amount = Currency();
        Whole = 0;
        Float = 0;
        ReadDenied = false;
    }
    void Add(const Variant& value) {
        // A null leaves Kind alone, so a sum that met nothing but nulls stays Empty instead of
        // becoming 0.
        if (value.IsEmptyOrNull()) return;
        VarKind kind = value.Kind();
        // The integer kinds fold into Int32, which leaves three kinds for the rest of the method;
        // the total itself is kept in 64 bits.
        if (kind == VarKind::Int64 || kind == VarKind::UInt32) kind = VarKind::Int32;
        if (kind != VarKind::Currency && kind != VarKind::Int32 && kind != VarKind::Double) return;
        // Values of different kinds add up in the widest of them: whole
        // numbers join amounts as whole units, and an amount makes the sum an
        // amount (a number joins it rounded to four decimals).
        if (Kind == VarKind::Empty) Kind = kind;
        // The running total is converted before the new value is added. With Whole at 3 and an
        // amount of 1.50 arriving, Amount becomes FromScaled(30000), which is 3.0000, and the
        // addition below makes it 4.5000.
        if (Kind != kind && (Kind == VarKind::Currency || kind == VarKind::Currency)) {
            if (Kind == VarKind::Int32) Amount = Currency::FromScaled(Whole * 10000);
            else if (Kind == VarKind::Double) Amount = Currency::FromDouble(Float);
            // When the sum already was an amount, neither conversion above applies and Amount
            // keeps its total.
            Kind = VarKind::Currency;
        } else if (Kind != kind) {
            // What remains is a mix of whole number and float: 2 followed by 0.5 moves the 2 into
            // Float, and the total becomes 2.5.
            if (Kind == VarKind::Int32) Float = static_cast<double>(Whole);
            Kind = VarKind::Double;
        }
        // Kind is now the kind of the total, while kind is still that of the incoming value, which
        // is converted here to match.
        if (Kind == VarKind::Currency)
            Amount = curr::Add(Amount, kind == VarKind::Currency ? value.AsCurrency()
                                       : kind == VarKind::Int32  ? Currency::FromScaled(value.AsInt64() * 10000)
                                                                 : Currency::FromDouble(value.AsDouble()));
        else if (Kind == VarKind::Int32) Whole += value.AsInt64();
        else Float += value.AsDouble();
    }
    Variant Value() const {
        switch (Kind) {
            case VarKind::Currency: return Variant(Amount);
            case VarKind::Int32: return Variant(Whole);
            case VarKind::Double: return Variant(Float);
            default: return Variant();
        }
    }
};

namespace {

// A sum's value held by a free attribute of its kind, for a label's display;
// none for an empty sum.
std::unique_ptr<TKernAttribute> HeldSum(const Variant& value) {
    // Lets a label's Display function, which expects an element, write a total that belongs to no
    // object. The caller owns the attribute.
    switch (value.Kind()) {
        case VarKind::Currency: {
            auto held = std::make_unique<TBACurrency>(nullptr);
            held->SetAsCurrency(value.AsCurrency());
            return held;
        }
        case VarKind::Int32:
        case VarKind::Int64: {
            auto held = std::make_unique<TBAInteger>(nullptr);
            held->SetAsInteger(static_cast<int32_t>(value.AsInt64()));
            return held;
        }
        case VarKind::Double: {
            auto held = std::make_unique<TBAFloat>(nullptr);
            held->SetAsFloat(value.AsDouble());
            return held;
        }
        // PrintLabel then keeps the text it has already formed.
        default: return nullptr;
    }
}

}  // namespace

// What RunDetail remembers about one group during a single run. The states are local to that run,
// so a sub-detail starts afresh for each element above it.
struct TBandEngine::GroupState {
    const TReportGroup* Group = nullptr;
    // Without a value until the group's expression has given a key, which makes the first key
    // count as a change.
    std::optional<std::string> Previous;  // the key of the value seen last
    bool Changed = false;
    TKernElement* First = nullptr;  // the element the group began with
};

namespace {

// A comparable key of an expression result: an object by its identity, an
// attribute by its value.
std::optional<std::string> KeyOf(TKernElement* value) {
    // No key means that nothing can be compared; EvaluateGroups then reports no change and keeps
    // the earlier key.
    if (!value) return std::nullopt;
    if (auto* reference = dynamic_cast<TKernObjectReference*>(value)) {
        TKernObject* object = reference->GetKernObject();
        if (!object) return std::nullopt;
        // Going on with the target gives a reference and its object the same key, so two
        // references to one object stay in one group.
        value = object;
    }
    if (dynamic_cast<TKernObject*>(value)) return "@" + std::to_string(reinterpret_cast<uintptr_t>(value));
    if (auto* attribute = dynamic_cast<TKernAttribute*>(value)) {
        // Null has a key of its own: neighbouring nulls form one group, and a step from null to a
        // value breaks it.
        if (attribute->IsNull()) return std::string("\x01null");
        const Variant v = attribute->GetAsVariant();
        // The kind's name in front keeps values of different kinds apart even when their text is
        // equal, such as the text 1 and the number 1.
        return std::string(VarKindName(v.Kind())) + ":" + v.AsString();
    }
    if (auto* direct = dynamic_cast<TKernDirectElement*>(value)) return "~" + direct->GetStringRepresentation(1);
    return std::nullopt;
}

}  // namespace

void ValueOfElement(TKernElement* element, int32_t representation, Variant& value, std::string& text) {
    // Both results are emptied first, so the early returns below leave no remains of an earlier
    // label.
    value = Variant();
    text.clear();
    if (!element) return;
    // The class tokens of the object space: this runs for every label printed.
    if (element->InheritsFrom(TKernObjectReference::StaticClass())) {
        TKernObject* object = static_cast<TKernObjectReference*>(element)->GetKernObject();
        if (object) text = object->GetStringRepresentation(representation);
        return;
    }
    // Objects and references give text but no value, so a sum fed by such a label adds nothing.
    if (element->InheritsFrom(TKernObject::StaticClass())) {
        text = static_cast<TKernObject*>(element)->GetStringRepresentation(representation);
        return;
    }
    if (element->InheritsFrom(TKernAttribute::StaticClass())) {
        auto* attribute = static_cast<TKernAttribute*>(element);
        if (attribute->IsNull()) return;
        value = attribute->GetAsVariant();
        text = attribute->GetStringRepresentation(representation);
        return;
    }
    if (element->InheritsFrom(TKernDirectElement::StaticClass()))
        text = static_cast<TKernDirectElement*>(element)->GetStringRepresentation(representation);
}

// Answers false with a cleared result when the report's evaluator meets a value the user may not
// read. Without that evaluator the hook or TryEvaluateOcl decides about the answer. Callers must
// look at the answer, since an empty result can also be a readable null.
bool TBandEngine::Evaluate(TKernElement* element, const std::string& expression, TKernIndirectElement* result) {
    if (!evaluator_) {
        // The main data module's hook; without it the same read-checked
        // evaluation (a report never reads past the user's rights).
        if (const TReportOclHook& hook = ReportLabelHooks().EvaluateOcl) return hook(element, expression, result);
        return TryEvaluateOcl(element, expression, result);
    }
    try {
        // Only a failed read check becomes false here; other exceptions pass on to the caller.
        evaluator_->Evaluate(expression, element, nullptr, false, result);
    } catch (const EXonReadCheckException&) {
        result->Clear();
        return false;
    }
    // The evaluation may finish without an exception, so the resulting value is checked as well
    // before a caller sees it.
    if (ReadAllowed(result->GetHeldValue())) return true;
    result->Clear();
    return false;
}

// The engine keeps a reference to the layout and pointers to its bands and labels. The layout must
// therefore outlive the engine, and its labels must not move after this point.
TBandEngine::TBandEngine(const TReportLayout& layout) : layout_(layout) {
    CollectSums(layout.Title.get());
    CollectSums(layout.PageHeader.get());
    CollectSums(layout.PageFooter.get());
    CollectSums(layout.Summary.get());
    for (const auto& band : layout.Details) CollectSums(band.get());
}

// Defined here because destroying the owned Sum objects needs the complete type, which the header
// only declares.
TBandEngine::~TBandEngine() = default;

// Visits the band and the bands nested in it. PrintLabel uses the registered sum without a null
// check, so a new place for nested bands in the layout has to be visited here too.
void TBandEngine::CollectSums(const TReportBand* band) {
    if (!band) return;
    for (const TReportLabel& label : band->Labels) {
        if (label.SumOf.empty()) continue;
        auto sum = std::make_unique<Sum>();
        sum->Label = &label;
        // Several sums may refer to one source label. The raw pointers stay valid when sums_
        // grows, because each Sum has its own allocation.
        sumsOf_[text::UpperCase(label.SumOf)].push_back(sum.get());
        sumOfLabel_[&label] = sum.get();
        sums_.push_back(std::move(sum));
    }
    CollectSums(band->Header.get());
    CollectSums(band->Footer.get());
    for (const TReportGroup& group : band->Groups) {
        CollectSums(group.Header.get());
        CollectSums(group.Footer.get());
    }
    for (const auto& child : band->Children) CollectSums(child.get());
    for (const auto& sub : band->SubDetails) CollectSums(sub.get());
}

// The returned reference survives later insertions, since an unordered_map does not move its
// elements. RunDetail relies on this while nested bands add their keys.
const std::string& TBandEngine::BandKey(const TReportBand& band) {
    auto [it, added] = keys_.try_emplace(&band);
    if (added) it->second = text::UpperCase(band.Name);
    return it->second;
}

const std::vector<TBandEngine::Sum*>* TBandEngine::SumsFedBy(const TReportLabel& label) {
    if (sumsOf_.empty() || label.Name.empty()) return nullptr;
    // A label that feeds nothing is stored as nullptr, so its name is not looked up again for each
    // record. The stored pointers stay valid because sumsOf_ is filled in the constructor alone.
    auto [it, added] = fed_.try_emplace(&label, nullptr);
    if (added) {
        const auto found = sumsOf_.find(text::UpperCase(label.Name));
        if (found != sumsOf_.end()) it->second = &found->second;
    }
    return it->second;
}

TKernElement* TBandEngine::CurrentOf(const std::string& bandName) const {
    const auto found = current_.find(text::UpperCase(bandName));
    return found == current_.end() ? nullptr : found->second;
}

TRecordStream TBandEngine::Generate(TKernElement* root) {
    // The previous call moved the stream out, so a new one is needed before anything is appended.
    stream_ = TRecordStream();
    current_.clear();
    for (const auto& sum : sums_) sum->Clear();
    // A band with its own Root function starts from what that makes of the report's root.
    const auto rootOf = [root](const TReportBand& band) { return band.Root ? band.Root(root) : root; };
    const auto simple = [&](const std::unique_ptr<TReportBand>& band, TReportRecord& into) {
        if (!band) return;
        current_[text::UpperCase(band->Name)] = rootOf(*band);
        // Page header and footer go into their own places in the stream and not into Records, and
        // their child bands are not printed.
        into = PrintRecord(*band, rootOf(*band));
    };
    simple(layout_.PageHeader, stream_.PageHeader);
    simple(layout_.PageFooter, stream_.PageFooter);
    if (layout_.Title) {
        // Entering the band before Print makes Print treat it as running and keep the entry, so
        // expressions in later bands can still name the title.
        current_[text::UpperCase(layout_.Title->Name)] = rootOf(*layout_.Title);
        Print(layout_.Title.get(), rootOf(*layout_.Title));
    }
    for (const auto& band : layout_.Details) RunDetail(*band, root);
    // The summary comes after the details, so its sums hold what the details have added since
    // their last reset.
    if (layout_.Summary) {
        current_[text::UpperCase(layout_.Summary->Name)] = rootOf(*layout_.Summary);
        Print(layout_.Summary.get(), rootOf(*layout_.Summary));
    }
    current_.clear();
    // A member is not moved implicitly on return, so the move spares a copy of all records.
    return std::move(stream_);
}

// Collects the band's elements first and then prints them one by one. For a sub-detail, root is
// the current element of the band above.
void TBandEngine::RunDetail(const TReportBand& band, TKernElement* root) {
    std::vector<TKernElement*> elements;
    // Lives for the whole run, because elements keeps raw pointers obtained from the value held
    // here.
    TKernIndirectElement holder;
    // A pipeline supplies its list as it is: Root, Expression, Filter and Before of the band are
    // not consulted on this path.
    if (band.Pipeline) {
        band.Pipeline->First();
        if (TKernObjectList* list = band.Pipeline->AtEnd() ? nullptr : band.Pipeline->List())
            for (int i = 0; i < list->Count(); ++i) elements.push_back(list->GetKernObject(i));
    } else {
        if (band.Root) root = band.Root(root);
        // The band's data: the root itself without an expression, else the
        // expression's value on it.
        TKernElement* value = nullptr;
        if (root && band.Expression.empty()) value = root;
        else if (root && Evaluate(root, band.Expression, &holder)) value = holder.GetHeldValue();
        if (value) {
            if (auto* list = dynamic_cast<TKernObjectList*>(value)) {
                const int count = list->Count();
                std::vector<TKernObject*> objects;
                objects.reserve(static_cast<size_t>(count));
                for (int i = 0; i < count; ++i) {
                    TKernObject* object = list->GetKernObject(i);
                    // Filtering and sorting work on a copy of the pointers, so the source list
                    // keeps its order.
                    if (object && (!band.Filter || band.Filter(object))) objects.push_back(object);
                }
                // The stable sort leaves elements that compare equal in list order, which keeps
                // the output repeatable.
                if (band.Before) std::stable_sort(objects.begin(), objects.end(), band.Before);
                elements.assign(objects.begin(), objects.end());
            } else if (auto* reference = dynamic_cast<TKernObjectReference*>(value)) {
                // A single object runs through the same loop as a list of one; a reference to
                // nothing gives no element.
                if (TKernObject* object = reference->GetKernObject()) elements.push_back(object);
            } else if (value) {
                elements.push_back(value);
            }
        }
    }
    if (elements.empty()) return;

    const std::string& key = BandKey(band);
    std::vector<GroupState> groups;
    for (const TReportGroup& group : band.Groups) {
        GroupState state;
        state.Group = &group;
        groups.push_back(std::move(state));
    }
    const auto printFooters = [&](size_t from, TKernElement* last) {
        // Counts down from the innermost group to from. With three groups and from at 1, the
        // footers of 2 and 1 print; with from at 3, none do.
        for (size_t i = groups.size(); i-- > from;) Print(groups[i].Group->Footer.get(), last);
    };
    TKernElement* previous = nullptr;
    for (size_t n = 0; n < elements.size(); ++n) {
        TKernElement* element = elements[n];
        // Bookmarks count from 1 and n from 0. The pipeline has to follow the element, because
        // visibility conditions read its current record.
        if (band.Pipeline) band.Pipeline->GotoBookmark(static_cast<int>(n) + 1);
        current_[key] = element;
        size_t broke;
        if (n == 0) {
            // The header prints before the groups are evaluated, and so before the first group
            // header.
            Print(band.Header.get(), element);
            broke = EvaluateGroups(groups, element, true);
        } else {
            // The groups are compared while the new element is current; only afterwards does the
            // band step back for the footers.
            broke = EvaluateGroups(groups, element, false);
            // The footers print on the previous element, the pipeline's
            // fields and conditions with them.
            current_[key] = previous;
            // The bookmark of the previous element: at n = 2 the footers print at bookmark 2, and
            // the pipeline then returns to 3.
            if (band.Pipeline) band.Pipeline->GotoBookmark(static_cast<int>(n));
            printFooters(broke, previous);
            if (band.Pipeline) band.Pipeline->GotoBookmark(static_cast<int>(n) + 1);
            current_[key] = element;
        }
        // A band that begins a page per element: the element's first record
        // begins it, after the footers of the element before.
        bool pageBreak = band.NewPage && n > 0;
        for (size_t i = broke; i < groups.size(); ++i) {
            groups[i].First = element;
            const TReportBand* header = groups[i].Group->Header.get();
            // A header gets the page break from its own group or from the band, but not on the
            // first element.
            Print(header, element, (groups[i].Group->NewPage && n > 0) || pageBreak);
            // The break is used up by the first header printed. A group without a header leaves it
            // pending for the next header or for the band itself.
            if (header) pageBreak = false;
        }
        Print(&band, element, pageBreak);
        // Print leaves out the children of a Detail band, so they are printed here, ahead of the
        // sub-details.
        for (const auto& child : band.Children) Print(child.get(), element);
        for (const auto& sub : band.SubDetails) RunDetail(*sub, element);
        previous = element;
    }
    current_[key] = previous;
    // At the end all groups close, innermost first, on the last element.
    printFooters(0, previous);
    Print(band.Footer.get(), previous);
    // From here on, expressions that name this band no longer find an element.
    current_.erase(key);
}

// Compares each group's key with the one remembered from the element before. If the keys go from
// (A, 1) to (A, 2), the answer is 1; from (A, 2) to (B, 2) it is 0, and the second group breaks
// too although its key is unchanged. With reset, the remembered keys are dropped first.
size_t TBandEngine::EvaluateGroups(std::vector<GroupState>& groups, TKernElement* current, bool reset) {
    size_t first = groups.size();
    for (size_t i = 0; i < groups.size(); ++i) {
        GroupState& g = groups[i];
        if (reset) g.Previous.reset();
        g.Changed = false;
        if (!current) continue;
        TKernIndirectElement result;
        std::optional<std::string> key;
        // A refused evaluation gives no key, so it causes no break by itself.
        if (Evaluate(current, g.Group->Expression, &result)) key = KeyOf(result.GetHeldValue());
        if (key && (!g.Previous || *g.Previous != *key)) g.Changed = true;
        // The loop does not stop at the first break, because the inner groups must remember this
        // element's key for the next comparison.
        if (key) g.Previous = key;
        if (first == groups.size() && g.Changed) first = i;
        // An outer break breaks every group inside it.
        if (i > first) g.Changed = true;
    }
    return first;
}

// Makes the band current for the time of its record and its children, then puts back what was
// there before.
void TBandEngine::Print(const TReportBand* band, TKernElement* current, bool newPage) {
    if (!band) return;
    const std::string& key = BandKey(*band);
    const bool running = current_.count(key) != 0;
    TKernElement* before = running ? current_[key] : nullptr;
    current_[key] = current;
    TReportRecord record = PrintRecord(*band, current);
    record.NewPage = newPage;
    // A band whose labels all have conditions that hide them takes no room.
    const bool hidden = !newPage && record.Fields.empty() && !band->Labels.empty() &&
                        std::all_of(band->Labels.begin(), band->Labels.end(),
                                    [](const TReportLabel& label) { return !label.CondPipeline.empty(); });
    // A record that begins a page is kept even without fields, since the break would be lost with
    // it. A band that has no labels at all is kept as well.
    if (!hidden) stream_.Records.push_back(std::move(record));
    if (band->Kind != TBandKind::Detail) {
        // Children print even when the band's own record was dropped, and they do not inherit its
        // page break.
        for (const auto& child : band->Children) Print(child.get(), current);
    }
    if (running) current_[key] = before;
    else if (band->Kind != TBandKind::Detail) current_.erase(key);
}

// Labels are printed in layout order, which matters for sums: a sum placed after its source label
// in the same band includes the current value, one placed before it does not. A hidden sum label
// is not reset either, because PrintLabel is not reached.
TReportRecord TBandEngine::PrintRecord(const TReportBand& band, TKernElement* current) {
    TReportRecord record;
    record.Band = &band;
    record.Fields.reserve(band.Labels.size());
    for (const TReportLabel& label : band.Labels)
        if (Shows(label)) record.Fields.push_back(PrintLabel(label, current));
    return record;
}

// The condition is built anew for each print and reads the pipeline's current record, so the
// answer depends on the position RunDetail has set.
bool TBandEngine::Shows(const TReportLabel& label) const {
    if (label.CondPipeline.empty()) return true;
    TComponentCondition condition;
    condition.ReadCondPipelineName(label.CondPipeline);
    condition.SetCondField(label.CondField);
    condition.ResolvePipelineReferences(pipelines_);
    // Remains true when no pipeline has the wanted name, so such a label prints.
    bool visible = true;
    condition.PrepareForPrint(visible);
    return visible;
}

// The branches are in order of precedence: a sum, page data or a rule, an engine expression, the
// label's own evaluation, an ordinary expression, and last the caption. Whichever applies, a named
// label hands its value to the sums at the end.
TReportField TBandEngine::PrintLabel(const TReportLabel& label, TKernElement* current) {
    TReportField field;
    field.Label = &label;
    bool readDenied = false;
    if (!label.SumOf.empty()) {
        Sum* sum = sumOfLabel_[&label];
        field.Value = sum->Value();
        field.Text = sum->ReadDenied ? "#" : FormatDisplayValue(label.DisplayFormat, field.Value);
        // Without a display format, whole numbers and floats are written plainly, while amounts
        // keep the text of FormatDisplayValue.
        if (!sum->ReadDenied && label.DisplayFormat.empty() && field.Value.Kind() != VarKind::Currency &&
            !field.Value.IsEmpty())
            field.Text = field.Value.Kind() == VarKind::Double ? FloatToStr(field.Value.AsDouble())
                                                               : field.Value.AsString();
        if (!sum->ReadDenied && label.Display) {
            // The label's own display writes the total as it writes a row's value.
            if (std::unique_ptr<TKernAttribute> held = HeldSum(field.Value))
                field.Text = label.Display(held.get(), label.Representation);
        }
        // The reset comes after value and text are in the field. It also drops the mark of a
        // refused read, so the next section starts afresh.
        if (label.ResetAfterPrint) sum->Clear();
    } else if (label.System != TSystemData::None || label.Style.Rule) {
        // Page data is written by the pagination.
    } else if (!label.EngineExpression.empty()) {
        field.Value = EvaluateEngineExpression(
            label.EngineExpression,
            [this](const std::string& band, TKernElement*& e) {
                // Unlike CurrentOf, this tells a band that is not running (false) from one that
                // runs without an element (true with null).
                const auto found = current_.find(text::UpperCase(band));
                if (found == current_.end()) return false;
                e = found->second;
                return true;
            },
            [this](TKernElement* e, const std::string& expression, TKernIndirectElement* result) {
                return Evaluate(e, expression, result);
            });
        // Text results bypass the display format.
        field.Text = label.DisplayFormat.empty() || field.Value.Kind() == VarKind::String
                         ? (field.Value.Kind() == VarKind::Double ? FloatToStr(field.Value.AsDouble())
                                                                  : field.Value.AsString())
                         : FormatDisplayValue(label.DisplayFormat, field.Value);
    } else if (!label.Expression.empty() && label.Evaluate) {
        if (current) {
            TKernIndirectElement result;
            label.Evaluate(current, label.Expression, &result);
            TakeValue(label, result.GetHeldValue(), field);
            readDenied = !ReadAccess(result.GetHeldValue());
        }
    } else if (!label.Expression.empty()) {
        if (label.Renderer) {
            if (current) field.Text = label.Renderer(current, label.Representation, label.Expression);
            // The value a sum adds is the expression's value.
            if (current && SumsFedBy(label)) {
                TKernIndirectElement result;
                // Without the read-access hook the evaluation's own check is
                // the one the sum asks for.
                const bool checked =
                    !ReportLabelHooks().CheckReadAccess && (evaluator_ || !ReportLabelHooks().EvaluateOcl);
                // ReadAccess is asked when a read-access hook is set, or when the OCL hook
                // evaluated without the report's evaluator. In the remaining cases Evaluate has
                // already checked the value.
                if (Evaluate(current, label.Expression, &result) && (checked || ReadAccess(result.GetHeldValue()))) {
                    // The renderer has written the field's text, so only the value is taken over.
                    std::string ignored;
                    ValueOfElement(result.GetHeldValue(), label.Representation, field.Value, ignored);
                } else {
                    readDenied = true;
                }
            }
        } else if (current) {
            TKernIndirectElement result;
            if (Evaluate(current, label.Expression, &result)) {
                TakeValue(label, result.GetHeldValue(), field);
            } else {
                // The field stays empty, and the sums this label feeds print "#" until they are
                // cleared.
                readDenied = true;
            }
        }
    } else {
        field.Text = label.Caption;
    }
    // Captions and labels without an element arrive here with an empty value, which Add skips.
    if (!label.Name.empty()) AddToSums(label, field.Value, readDenied);
    return field;
}

// The label's Display function takes precedence over its display format, but it is not called
// without an element; the format then applies if there is one.
void TBandEngine::TakeValue(const TReportLabel& label, TKernElement* value, TReportField& field) {
    ValueOfElement(value, label.Representation, field.Value, field.Text);
    if (label.Display && value) field.Text = label.Display(value, label.Representation);
    else if (!label.DisplayFormat.empty()) field.Text = FormatDisplayValue(label.DisplayFormat, field.Value);
}

// A missing value counts as readable. A hook that is set replaces ReadAllowed and is not combined
// with it.
bool LabelMayRead(TKernElement* value) {
    if (!value) return true;
    if (const TReportReadAccessHook& hook = ReportLabelHooks().CheckReadAccess) return hook(value);
    return ReadAllowed(value);
}

bool TBandEngine::ReadAccess(TKernElement* value) { return LabelMayRead(value); }

void TBandEngine::AddToSums(const TReportLabel& label, const Variant& value, bool readDenied) {
    const std::vector<Sum*>* fed = SumsFedBy(label);
    if (!fed) return;
    for (Sum* sum : *fed) {
        // A refused value marks the sum but does not stop it: after 5, a refused value and 7 the
        // total is 12, yet "#" prints.
        if (readDenied) sum->ReadDenied = true;
        else sum->Add(value);
    }
}

}  // namespace kalmor
