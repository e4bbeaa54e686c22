#pragma once
// The visibility condition of the printable components of designable
// layouts: a pipeline (CondPipeline) and the alias of one of its fields
// (CondField). Each time the component is prepared for printing and a
// pipeline is set, the field of the pipeline's current record decides:
// a null or empty value becomes the default of the field's type (false,
// 0, the empty text; a value of another type stays null); a boolean shows
// when true, a 32-bit integer when not 0, anything else when it is not the
// empty text (a null is not). A component with a
// condition thus ignores the visibility of its layout.
//
// The layout stores the pipeline by its name ("CondPipelineName"); after
// loading, the name is resolved among the report's pipelines, and a name
// no pipeline has leaves the condition unset, without an error. A pipeline
// that goes away clears CondPipeline.
#include <string>
#include <vector>

#include "base/Variant.h"

namespace kalmor {

class TKernPipeline;
struct TReportDataView;
struct TReportLabel;
struct TReportLayout;

// The eleven conditional component classes and where the designer offers
// them.
struct TConditionalComponentClass {
    const char* ClassName;
    const char* EngineKind;
    const char* Toolbar;
    int Position;
};
const std::vector<TConditionalComponentClass>& ConditionalComponentClasses();

// The context menu item of the condition.
inline constexpr const char* kConditionItemName = "Condition";
inline constexpr const char* kConditionItemCaption = "Bedingung...";

// A value of a field turned into visibility (after the default of its type
// replaced a null or empty value).
Variant ConditionDefault(const Variant& value, VarKind fieldType);
bool ConditionShows(const Variant& value);

// What the condition dialog ("Bedingungsfeld auswählen") offers and does
// on a designable layout: the names of the pipelines the report can reach
// (its data views), the field names of one of them (none for a name no
// data view has), and the result taken over by a label on OK: an empty
// pipeline text removes the condition (its field is then cleared too).
std::vector<std::string> ConditionPipelineNames(const TReportLayout& layout);
std::vector<std::string> ConditionFieldNames(const TReportLayout& layout, const std::string& pipeline);
void SetLabelCondition(TReportLabel& label, const std::string& pipeline, const std::string& field);

class TComponentCondition {
public:
    TKernPipeline* CondPipeline() const { return pipeline_; }
    void SetCondPipeline(TKernPipeline* pipeline) { pipeline_ = pipeline; }
    const std::string& CondField() const { return field_; }
    void SetCondField(const std::string& field) { field_ = field; }
    // Whether the context menu's item shows a check mark.
    bool Checked() const { return pipeline_ && !field_.empty(); }

    // Before every print: the visibility, changed only with a pipeline.
    void PrepareForPrint(bool& visible) const;

    // "CondPipelineName": written as the pipeline's name, read as a pending
    // name, resolved among the report's pipelines.
    std::string WriteCondPipelineName() const;
    void ReadCondPipelineName(const std::string& name) { pending_ = name; }
    void ResolvePipelineReferences(const std::vector<TKernPipeline*>& pipelines);
    // The pipeline goes away.
    void PipelineRemoved(TKernPipeline* pipeline);

private:
    TKernPipeline* pipeline_ = nullptr;
    std::string field_;
    std::string pending_;
};

}  // namespace kalmor
