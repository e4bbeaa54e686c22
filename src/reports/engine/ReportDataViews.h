#pragma once
// The pipelines of a designable layout's data views for one run: one
// pipeline (KernPipeline.h) per data view, in the form's evaluator, rooted
// on the form's handle the view names (the handle's value; a list handle's
// whole list) or, with a master view, on the master's current object; all
// opened among each other, so that their expressions and fields find each
// other's variables, and each on its first record. Attach gives each band of the layout that names a data
// view its pipeline (names compare case-insensitively; a band naming no
// data view of the layout walks its expression instead). A master that no
// data view has, or a master chain that comes back to itself, raises
// EReportDataViewError "Datenquelle \"%s\": ..." before anything is opened.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "reports/engine/ReportLayout.h"

namespace kalmor {

class TKernElement;
class TKernOcl;
class TKernPipeline;

class EReportDataViewError : public Exception {
public:
    using Exception::Exception;
};

class TReportDataViews {
public:
    // The value of a handle of the form by its name; nullptr for a name
    // the form has no handle of.
    using THandleValue = std::function<TKernElement*(const std::string& handle)>;

    TReportDataViews(const TReportLayout& layout, TKernOcl& engine, const THandleValue& handles);
    ~TReportDataViews();
    TReportDataViews(const TReportDataViews&) = delete;
    TReportDataViews& operator=(const TReportDataViews&) = delete;

    // With detach, takes the pipelines off the bands again (before the
    // data views go, when the layout outlives them).
    void Attach(TReportLayout& layout, bool detach = false) const;
    const std::vector<TKernPipeline*>& Pipelines() const { return pipelines_; }
    TKernPipeline* Find(const std::string& name) const;

private:
    void Attach(TReportBand* band, bool detach) const;
    std::vector<std::unique_ptr<TKernPipeline>> owned_;
    std::vector<TKernPipeline*> pipelines_;
};

}  // namespace kalmor
