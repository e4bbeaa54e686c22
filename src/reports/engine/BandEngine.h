#pragma once
// Generation: walks a layout over the object space and answers the record
// stream of the band instances it printed.
//
// The pass of a detail band: its list is its expression on the report's
// root (on the current element of the band above it for a sub-detail),
// kept through its filter and sorted by its comparer. For the first element
// the header prints and every group starts; for each later element the
// groups are evaluated, the footers of the broken groups print (innermost
// first), then the headers of the broken groups (outermost first), the
// detail band, its child bands and its sub-detail bands. A break of a group
// breaks every group inside it, even when their values are equal. After
// the last element the remaining group footers print, then the footer. A
// list without elements prints neither header nor footer; a single element
// prints once with its header. A band with NewPage begins a page with each
// element after the first (the first record of the element: the header of
// a group that breaks, else the band; the group footers of the element
// before stay on its page).
//
// Labels: a caption; an expression evaluated on the band's current element
// (through the label's renderer or its own evaluation when it has one, else
// under the read check of the logged-in user through the OCL evaluation
// hook of app/ReportLabelHooks.h, the same check without it: a value he may
// not read prints empty; a value its display renderer writes); the
// engine's own expression (EngineExpression.h); a sum of the values another
// label printed (amounts summed exactly in their fixed-point units, whole
// numbers as whole numbers, mixed kinds in the widest of them: whole numbers
// join amounts as whole units; "#" once a summed value could not be read, or
// the read-access hook refuses it);
// with ResetAfterPrint a sum starts again after it printed. A band whose
// labels all have visibility conditions and are all hidden prints no record
// (it takes no room), unless it begins a page. An object
// prints its display text in the label's representation.
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "reports/engine/ReportRecords.h"

namespace kalmor {

class TKernElement;
class TKernIndirectElement;
class TKernOcl;
class TKernPipeline;

class TBandEngine {
public:
    explicit TBandEngine(const TReportLayout& layout);
    ~TBandEngine();
    TBandEngine(const TBandEngine&) = delete;
    TBandEngine& operator=(const TBandEngine&) = delete;

    // Evaluates through the report's evaluator (the one its pipelines
    // publish their variables in) instead of the pool; its element filter
    // is the read check.
    void SetEvaluator(TKernOcl* evaluator) { evaluator_ = evaluator; }
    // The pipelines that the labels' visibility conditions name
    // (ConditionalComponents.h): a label whose condition hides it prints
    // nothing and feeds no sum.
    void SetPipelines(std::vector<TKernPipeline*> pipelines) { pipelines_ = std::move(pipelines); }

    // Every generation starts with cleared sums.
    TRecordStream Generate(TKernElement* root);

    // The element the band prints now (the engine's "OCL" function asks);
    // nullptr when the band is not running.
    TKernElement* CurrentOf(const std::string& bandName) const;

private:
    struct Sum;
    struct GroupState;

    void RunDetail(const TReportBand& band, TKernElement* root);
    void Print(const TReportBand* band, TKernElement* current, bool newPage = false);
    TReportRecord PrintRecord(const TReportBand& band, TKernElement* current);
    TReportField PrintLabel(const TReportLabel& label, TKernElement* current);
    void AddToSums(const TReportLabel& label, const Variant& value, bool readDenied);
    // Evaluates the groups on the element; answers the index of the first
    // group that broke, or the group count when none did.
    size_t EvaluateGroups(std::vector<GroupState>& groups, TKernElement* current, bool reset);
    void CollectSums(const TReportBand* band);
    bool Evaluate(TKernElement* element, const std::string& expression, TKernIndirectElement* result);
    // The field's value and text from the element the label's expression gave.
    void TakeValue(const TReportLabel& label, TKernElement* value, TReportField& field);
    // Whether the user may read a value that fed a sum (the read-access hook).
    bool ReadAccess(TKernElement* value);
    // The upper-case name of a band, the sums a label feeds (nullptr for
    // none): looked up once per band and label.
    const std::string& BandKey(const TReportBand& band);
    const std::vector<Sum*>* SumsFedBy(const TReportLabel& label);

    const TReportLayout& layout_;
    bool Shows(const TReportLabel& label) const;

    TKernOcl* evaluator_ = nullptr;
    std::vector<TKernPipeline*> pipelines_;
    TRecordStream stream_;
    std::map<std::string, TKernElement*> current_;  // by upper-case band name
    std::map<std::string, std::vector<Sum*>> sumsOf_;  // by source label name
    std::vector<std::unique_ptr<Sum>> sums_;
    std::map<const TReportLabel*, Sum*> sumOfLabel_;
    std::unordered_map<const TReportBand*, std::string> keys_;
    std::unordered_map<const TReportLabel*, const std::vector<Sum*>*> fed_;
};

// Whether the logged-in user may read the value a label prints: the report
// labels' read-access hook, else ReadAllowed.
bool LabelMayRead(TKernElement* value);

// The value and display text of an expression result: an attribute's value
// and text, an object's text in the representation; empty for nothing.
void ValueOfElement(TKernElement* element, int32_t representation, Variant& value, std::string& text);

}  // namespace kalmor
