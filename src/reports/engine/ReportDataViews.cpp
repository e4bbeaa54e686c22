/*
 * Builds the pipelines of a layout's data views, links them to their roots or masters, opens them
 * and hands them to the bands. The constructor works in strict order: create all, resolve and
 * check the masters, link, open, go to the first record. Attach then walks the tree of bands and
 * sets or clears each band's pipeline by name. The bands receive plain pointers, while this object
 * keeps the ownership.
 */
#include "reports/engine/ReportDataViews.h"

#include <map>

#include "base/Text.h"
#include "reports/engine/KernPipeline.h"

namespace kalmor {

TReportDataViews::TReportDataViews(const TReportLayout& layout, TKernOcl& engine, const THandleValue& handles) {
    for (const TReportDataView& view : layout.DataViews) {
        auto pipeline = std::make_unique<TKernPipeline>(view.Name, &engine);
        pipeline->SetExpression(view.Expression);
        for (const TDataViewField& field : view.Fields) pipeline->AddField(field.Name, field.Expression);
        // Both vectors grow in step with layout.DataViews, so an index means the same view in all
        // of them; the linking below relies on it.
        pipelines_.push_back(pipeline.get());
        owned_.push_back(std::move(pipeline));
    }
    // The master of each data view by its index (none: -1), then every
    // chain of masters must end at a handle.
    const size_t count = layout.DataViews.size();
    std::map<std::string, size_t> byName;
    // Of several views with the same name the first one counts, as it does in Find.
    for (size_t i = 0; i < count; ++i) byName.emplace(text::UpperCase(layout.DataViews[i].Name), i);
    std::vector<long> master(count, -1);
    for (size_t i = 0; i < count; ++i) {
        const TReportDataView& view = layout.DataViews[i];
        if (view.Master.empty()) continue;
        const auto found = byName.find(text::UpperCase(view.Master));
        if (found == byName.end())
            throw EReportDataViewError(
                Format("Datenquelle \"%s\": die Master-Datenquelle \"%s\" fehlt", {view.Name, view.Master}));
        master[i] = static_cast<long>(found->second);
    }
    for (size_t i = 0; i < count; ++i) {
        long step = master[i];
        // A chain without a circle has fewer steps than there are views, so reaching count proves
        // one. With a single view that is its own master, n becomes 1 and raises.
        for (size_t n = 0; step >= 0; ++n, step = master[static_cast<size_t>(step)])
            if (n >= count)
                throw EReportDataViewError(
                    Format("Datenquelle \"%s\": die Master-Datenquellen bilden einen Kreis", {layout.DataViews[i].Name}));
    }
    // A view with a master ignores its Root; without a handles function the root is null.
    for (size_t i = 0; i < count; ++i) {
        if (master[i] < 0) pipelines_[i]->SetRoot(handles ? handles(layout.DataViews[i].Root) : nullptr);
        else pipelines_[i]->SetMaster(pipelines_[static_cast<size_t>(master[i])]);
    }
    // Opening waits until every pipeline has its root or master, because each one is given the
    // whole list.
    for (TKernPipeline* p : pipelines_) p->Open(pipelines_);
    // Each stands on its first record, so that a pipeline no band walks
    // still answers the conditions and fields that name it.
    for (TKernPipeline* p : pipelines_) p->First();
}

TReportDataViews::~TReportDataViews() {
    // Details before their masters.
    while (!owned_.empty()) owned_.pop_back();
}

TKernPipeline* TReportDataViews::Find(const std::string& name) const {
    for (TKernPipeline* p : pipelines_)
        if (text::SameText(p->Name(), name)) return p;
    return nullptr;
}

void TReportDataViews::Attach(TReportBand* band, bool detach) const {
    if (!band) return;
    // Also resets a band that names no view or an unknown one, so no pointer of an earlier run
    // remains.
    band->Pipeline = detach || band->PipelineName.empty() ? nullptr : Find(band->PipelineName);
    Attach(band->Header.get(), detach);
    Attach(band->Footer.get(), detach);
    for (TReportGroup& g : band->Groups) {
        Attach(g.Header.get(), detach);
        Attach(g.Footer.get(), detach);
    }
    // Child bands and sub-details can carry bands of their own, hence the recursion.
    for (auto& c : band->Children) Attach(c.get(), detach);
    for (auto& d : band->SubDetails) Attach(d.get(), detach);
}

void TReportDataViews::Attach(TReportLayout& layout, bool detach) const {
    Attach(layout.Title.get(), detach);
    Attach(layout.PageHeader.get(), detach);
    Attach(layout.PageFooter.get(), detach);
    Attach(layout.Summary.get(), detach);
    for (auto& d : layout.Details) Attach(d.get(), detach);
}

}  // namespace kalmor
