#pragma once
// The two hooks through which report labels and sums read the object space
// (reports/forms/BandComponents.h): the OCL evaluation hook evaluates an expression
// on an element with the read-access check (false, the result cleared, when
// the logged-in user may not read it); the read-access hook answers whether
// he may read an element. Both are empty until the main data module
// installs them (InstallReportLabelHooks, with TryEvaluateOcl and
// ReadAllowed of business/common/qorOclEvaluatorProvider.h).
#include <functional>
#include <string>

namespace kalmor {

class TKernElement;
class TKernIndirectElement;

using TReportOclHook =
    std::function<bool(TKernElement* element, const std::string& expression, TKernIndirectElement* result)>;
using TReportReadAccessHook = std::function<bool(TKernElement* element)>;

struct TReportLabelHooks {
    TReportOclHook EvaluateOcl;
    TReportReadAccessHook CheckReadAccess;
};

// Empty functions remove a hook.
void SetReportLabelHooks(TReportLabelHooks hooks);
const TReportLabelHooks& ReportLabelHooks();
// The main data module's hooks: TryEvaluateOcl and ReadAllowed.
void InstallReportLabelHooks();

}  // namespace kalmor
