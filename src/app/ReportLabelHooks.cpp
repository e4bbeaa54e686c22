/*
 * Keeps one process-wide pair of report hooks, which the setter replaces as a whole and the getter
 * hands out by reference; installing fills both slots with lambdas that forward to the OCL
 * evaluator and the read check.
 */
#include "app/ReportLabelHooks.h"

#include <utility>

#include "base/ProcessValue.h"
#include "business/common/qorOclEvaluatorProvider.h"

namespace kalmor {
namespace {

constinit ProcessValue<TReportLabelHooks> hooks{"app.ReportLabelHooks"};

}  // namespace

void SetReportLabelHooks(TReportLabelHooks value) { *hooks = std::move(value); }

const TReportLabelHooks& ReportLabelHooks() { return *hooks; }

void InstallReportLabelHooks() {
    SetReportLabelHooks({[](TKernElement* element, const std::string& expression, TKernIndirectElement* result) {
                             return TryEvaluateOcl(element, expression, result);
                         },
                         [](TKernElement* element) { return ReadAllowed(element); }});
}

}  // namespace kalmor
