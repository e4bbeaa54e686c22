/*
 * Decides from a field of a pipeline's current record whether a component prints, and tells which
 * pipelines and fields a layout offers for that. A TComponentCondition gets a pending pipeline
 * name and a field, and ResolvePipelineReferences has to find the pipeline before PrepareForPrint
 * can have an effect. The field's value then passes through ConditionDefault and ConditionShows.
 */
#include "reports/engine/ConditionalComponents.h"

#include "base/Text.h"
#include "reports/engine/KernPipeline.h"
#include "reports/engine/ReportLayout.h"

namespace kalmor {

const std::vector<TConditionalComponentClass>& ConditionalComponentClasses() {
    static const std::vector<TConditionalComponentClass> classes = {
        {"TppXonRegion", "region", "Advanced Components", 0},
        {"TppXonSubReport", "subreport", "Advanced Components", 1},
        {"TppXonLabel", "label", "Standard Components", 0},
        {"TppXonMemo", "memo", "Standard Components", 1},
        {"TppXonRichText", "rich text", "Standard Components", 2},
        {"TppXonImage", "image", "Standard Components", 5},
        {"TppXonLine", "line", "Standard Components", 7},
        {"TppXonDBText", "data text", "Data Components", 0},
        {"TppXonDBMemo", "data memo", "Data Components", 1},
        {"TppXonDBRichText", "data rich text", "Data Components", 2},
        {"TppXonDBCalc", "data calculation", "Data Components", 3},
    };
    return classes;
}

std::vector<std::string> ConditionPipelineNames(const TReportLayout& layout) {
    std::vector<std::string> names;
    for (const TReportDataView& view : layout.DataViews) names.push_back(view.Name);
    return names;
}

std::vector<std::string> ConditionFieldNames(const TReportLayout& layout, const std::string& pipeline) {
    std::vector<std::string> names;
    for (const TReportDataView& view : layout.DataViews)
        if (text::SameText(view.Name, pipeline)) {
            for (const TDataViewField& field : view.Fields) names.push_back(field.Name);
            // Only the first data view with this name counts.
            break;
        }
    return names;
}

void SetLabelCondition(TReportLabel& label, const std::string& pipeline, const std::string& field) {
    label.CondPipeline = pipeline;
    // A field without a pipeline would have no meaning, so it is not kept.
    label.CondField = pipeline.empty() ? std::string() : field;
}

Variant ConditionDefault(const Variant& value, VarKind fieldType) {
    if (!value.IsEmptyOrNull()) return value;
    switch (fieldType) {
        case VarKind::Boolean: return Variant(false);
        case VarKind::Int32:
        case VarKind::Int64:
        case VarKind::Double:
        case VarKind::Currency:
        // The numeric types and dates share an Int32 zero, which ConditionShows hides.
        case VarKind::DateTime: return Variant(int32_t{0});
        case VarKind::String: return Variant(std::string());
        default: return value;
    }
}

bool ConditionShows(const Variant& value) {
    if (value.Kind() == VarKind::Boolean) return value.AsBoolean();
    // Only Int32 is compared with 0. A Currency value of 0 therefore shows, while a null in the
    // same field has become Int32 0 and hides.
    if (value.Kind() == VarKind::Int32) return value.AsInteger() != 0;
    // A null is not equal to the empty text.
    if (value.IsEmptyOrNull()) return true;
    return !(value.Kind() == VarKind::String && value.AsString().empty());
}

void TComponentCondition::PrepareForPrint(bool& visible) const {
    // Without a pipeline the caller's value stands, so the caller must initialise it.
    if (!pipeline_) return;
    visible = ConditionShows(ConditionDefault(pipeline_->FieldValue(field_), pipeline_->FieldKind(field_)));
}

std::string TComponentCondition::WriteCondPipelineName() const { return pipeline_ ? pipeline_->Name() : std::string(); }

void TComponentCondition::ResolvePipelineReferences(const std::vector<TKernPipeline*>& pipelines) {
    // A pipeline already set is not replaced by the pending name.
    if (pipeline_ || pending_.empty()) return;
    for (TKernPipeline* p : pipelines)
        if (p && text::SameText(p->Name(), pending_)) {
            pipeline_ = p;
            break;
        }
}

void TComponentCondition::PipelineRemoved(TKernPipeline* pipeline) {
    // The pending name is kept, so a later resolve can find a pipeline of that name again.
    if (pipeline_ == pipeline) pipeline_ = nullptr;
}

}  // namespace kalmor
