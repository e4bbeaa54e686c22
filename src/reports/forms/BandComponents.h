#pragma once
// The band components of the built-in report forms (BuiltInFormBases.h): a report
// component whose bands iterate object lists given by OCL expressions and
// handles, labels that print OCL values through renderers, labels that sum
// another label, group bands that break when an OCL value changes, and the
// expression function OCL(Band, 'expression'). They add no printing of
// their own: each generation compiles them into a layout (ReportLayout.h)
// that the band engine (BandEngine.h) generates, so a band's pass, its
// groups, sums and read checks are the engine's.
//
// What the components add to the layout:
// - a detail band's root: the list of its KernHandle when that is a list
//   handle, else the handle's value; without a handle, the current element
//   of its master band (nested detail bands), else nothing;
// - OnMakeCurrent computes the band's data from that root instead of
//   Expression;
// - a simple band prints on its handle's list or value;
// - a label's Renderer gives its text (its OnGetAsString, else its default
//   text), OnEvaluate its value, DispRenderer the text of the held value;
// - Bands.HasHeader / HasFooter make (and free) the header and footer bands;
//   a group band set as HeaderBand becomes a group of the band;
// - removing a band clears every reference to it.
// Expression evaluation and the read check go through the hooks of
// app/ReportLabelHooks.h, which the main data module installs.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kerncore/KernClass.h"
#include "reports/engine/ReportLayout.h"
#include "reports/engine/ReportRecords.h"

namespace kalmor {

class TBandEngine;
class TKernAsStringRenderer;
class TKernComparer;
class TKernElementHandle;
class TKernFilter;
class TKernIndirectElement;
class TKernSubscriber;
class TQRCustomBand;
class TQRKernBand;
class TxonKernQuickRep;

// ------------------------------------------------------------------ labels

class TxonQRLabel : public TObject {
    KERN_CLASS(TxonQRLabel, TObject)
public:
    std::string Name;
    std::string Caption;
    // Its OnGetAsString writes the text of the held value.
    TKernAsStringRenderer* DispRenderer = nullptr;
    int32_t Representation = 1;
    std::string DisplayFormat;
    TLabelStyle Style;
    bool Enabled = true;  // printed; a label that is not adds nothing to sums
    TQRCustomBand* Band() const { return band_; }

    // What the label prints, as the engine's label.
    virtual void Compile(TReportLabel& label) const;

private:
    friend class TQRCustomBand;
    TQRCustomBand* band_ = nullptr;
};

class TQRKernLabel : public TxonQRLabel {
    KERN_CLASS(TQRKernLabel, TxonQRLabel)
public:
    using TEvaluateEvent = std::function<void(TKernElement* element, const std::string& expression,
                                              TKernSubscriber* subscriber, TKernIndirectElement* result)>;
    TKernAsStringRenderer* Renderer = nullptr;
    TEvaluateEvent OnEvaluate;
    const std::string& GetExpression() const { return expression_; }
    // A non-empty expression becomes the caption too (what the designer shows).
    void SetExpression(const std::string& expression);

    void Compile(TReportLabel& label) const override;

private:
    std::string expression_;
};

class TxonQRSumLabel : public TxonQRLabel {
    KERN_CLASS(TxonQRSumLabel, TxonQRLabel)
public:
    bool ResetAfterPrint = false;
    TQRKernLabel* GetKernLabel() const { return kernLabel_; }
    // Registers with the label (and leaves the previous one).
    void SetKernLabel(TQRKernLabel* label);

    void Compile(TReportLabel& label) const override;

private:
    TQRKernLabel* kernLabel_ = nullptr;
};

// Page data: the page number, the page count, the date, "Seite x von y".
class TQRSysData : public TxonQRLabel {
    KERN_CLASS(TQRSysData, TxonQRLabel)
public:
    TSystemData Data = TSystemData::Date;
    void Compile(TReportLabel& label) const override;
};

// A label of the report's own expression language, with the function
// OCL(Band, 'expression') (EngineExpression.h): OCL(<Root>, <Expr>)
// evaluates the expression on the current element of the band <Root>; a
// first argument that is no running band gives "no valid root assigned.".
class TQRExpr : public TxonQRLabel {
    KERN_CLASS(TQRExpr, TxonQRLabel)
public:
    std::string Expression;
    void Compile(TReportLabel& label) const override;
};

// A line along the top of the label's place, or a frame around it (an
// empty box to tick or to write in).
class TQRShape : public TxonQRLabel {
    KERN_CLASS(TQRShape, TxonQRLabel)
public:
    enum class TShape { HorLine, Rectangle };
    TShape Shape = TShape::HorLine;
    void Compile(TReportLabel& label) const override;
};

// ------------------------------------------------------------------- bands

class TQRCustomBand : public TObject {
    KERN_CLASS(TQRCustomBand, TObject)
public:
    ~TQRCustomBand() override;
    std::string Name;
    TBandKind BandType = TBandKind::Detail;
    double Height = 5;
    TxonKernQuickRep* Report() const { return report_; }

    template <class T = TQRKernLabel>
    T& AddLabel(const std::string& name = "") {
        auto label = std::make_unique<T>();
        T& added = *label;
        Adopt(std::move(label), name);
        return added;
    }
    const std::vector<std::unique_ptr<TxonQRLabel>>& Labels() const { return labels_; }
    // The element its labels read while the report generates; nullptr
    // otherwise.
    TKernElement* CurrentElement() const;
    // The engine's band of this component: kind, height and labels.
    std::unique_ptr<TReportBand> CompileBand() const;

protected:
    explicit TQRCustomBand(TxonKernQuickRep* report) : report_(report) {}

private:
    friend class TxonKernQuickRep;
    void Adopt(std::unique_ptr<TxonQRLabel> label, const std::string& name);
    TxonKernQuickRep* report_;
    std::vector<std::unique_ptr<TxonQRLabel>> labels_;
};

// A title, header, footer or summary band whose labels read a current
// element: the list of KernHandle when that is a list handle, else its
// value; without a handle the current element of MasterBand.
class TQRKernSimpleBand : public TQRCustomBand {
    KERN_CLASS(TQRKernSimpleBand, TQRCustomBand)
public:
    explicit TQRKernSimpleBand(TxonKernQuickRep* report) : TQRCustomBand(report) {}
    TKernElementHandle* KernHandle = nullptr;
    TQRCustomBand* MasterBand = nullptr;

    std::unique_ptr<TReportBand> Compile() const;
};

// A group header band of a detail band: breaks when the value of
// OCLExpression on the master's current element changes (by value, an
// object by its identity); a break breaks every group after it.
class TxonQRGroup : public TQRCustomBand {
    KERN_CLASS(TxonQRGroup, TQRCustomBand)
public:
    explicit TxonQRGroup(TxonKernQuickRep* report) : TQRCustomBand(report) { BandType = TBandKind::GroupHeader; }
    std::string OCLExpression;
    // Every group after the first begins a new page.
    bool ForceNewPage = false;
    TQRKernBand* GetMaster() const { return master_; }
    // Attaches the group to the detail band, after its other groups.
    void SetMaster(TQRKernBand* band);
    TQRCustomBand* FooterBand = nullptr;

private:
    friend class TQRKernBand;
    friend class TxonKernQuickRep;
    TQRKernBand* master_ = nullptr;
};

// The pass of one detail band: its current element while it prints.
class TQRKernController : public TObject {
    KERN_CLASS(TQRKernController, TObject)
public:
    explicit TQRKernController(TQRKernBand& band) : band_(band) {}
    TQRKernBand& DetailBand() const { return band_; }
    TKernElement* CurrentElement() const;

private:
    TQRKernBand& band_;
};

// The Bands sub-object of a detail band.
class TQRKernGroupBands {
public:
    explicit TQRKernGroupBands(TQRKernBand& band) : band_(band) {}
    bool GetHasHeader() const;
    // True makes a new simple band the header; false frees the header.
    void SetHasHeader(bool value);
    bool GetHasFooter() const;
    // True makes a new simple band the footer (its master the band's
    // master); false frees it.
    void SetHasFooter(bool value);

private:
    TQRKernBand& band_;
};

class TQRKernBand : public TQRCustomBand {
    KERN_CLASS(TQRKernBand, TQRCustomBand)
public:
    using TMakeCurrentEvent = std::function<void(TKernElement* root, TKernIndirectElement* result,
                                                 const std::string& expression)>;
    explicit TQRKernBand(TxonKernQuickRep* report);
    ~TQRKernBand() override;

    std::string Expression;
    std::string DesignTypeExpression;
    TKernComparer* Comparer = nullptr;
    TKernFilter* Filter = nullptr;
    // Every element after the first begins a page.
    bool ForceNewPage = false;
    // Computes the band's data from its root instead of Expression.
    TMakeCurrentEvent OnMakeCurrent;
    TQRKernGroupBands Bands{*this};

    TKernElementHandle* GetKernHandle() const { return kernHandle_; }
    // Clears Master.
    void SetKernHandle(TKernElementHandle* handle);
    TQRKernBand* GetMaster() const { return master_; }
    void SetMaster(TQRKernBand* band);
    TQRCustomBand* GetHeaderBand() const { return headerBand_; }
    // The band becomes a group header band; a group band gets this band as
    // its master.
    void SetHeaderBand(TQRCustomBand* band);
    TQRCustomBand* GetFooterBand() const { return footerBand_; }
    void SetFooterBand(TQRCustomBand* band);
    const std::vector<TxonQRGroup*>& Groups() const { return groups_; }
    TQRKernController& Controller() { return controller_; }

    std::unique_ptr<TReportBand> Compile() const;

private:
    friend class TxonQRGroup;
    friend class TxonKernQuickRep;
    TKernElementHandle* kernHandle_ = nullptr;
    TQRKernBand* master_ = nullptr;
    TQRCustomBand* headerBand_ = nullptr;
    TQRCustomBand* footerBand_ = nullptr;
    std::vector<TxonQRGroup*> groups_;
    TQRKernController controller_{*this};
    std::shared_ptr<TKernIndirectElement> made_;  // OnMakeCurrent's value of the pass
};

// ------------------------------------------------------------------ report

// A generated report: its layout, the records and the pages.
struct TReportRun;

class TxonKernQuickRep : public TObject {
    KERN_CLASS(TxonKernQuickRep, TObject)
public:
    TxonKernQuickRep();
    ~TxonKernQuickRep() override;

    // Called by the report form's BeforeRun only, never by the component.
    std::function<void(TObject* sender, bool& cancel)> OnCreateReport;
    std::string ReportTitle;
    TPageSetup Page;
    bool FirstPageHeader = true;
    // The translation of the fixed texts of labels (the form's translator).
    std::function<std::string(const std::string& text)> TranslateCaption;

    // A detail band ("KernBand<n>"), a simple band ("KernSimpleBand<n>") of
    // the kind, a group band; an empty name is made unique on the report.
    TQRKernBand& NewKernBand(const std::string& name = "");
    TQRKernSimpleBand& NewSimpleBand(TBandKind kind, const std::string& name = "");
    TxonQRGroup& NewGroup(const std::string& name = "");
    // Frees the band and clears every reference to it.
    void RemoveBand(TQRCustomBand* band);
    const std::vector<std::unique_ptr<TQRCustomBand>>& Bands() const { return bands_; }
    TQRCustomBand* FindBand(const std::string& name) const;

    // The layout the bands make now.
    std::unique_ptr<TReportLayout> BuildLayout() const;
    // Generates the pages (every sum cleared first).
    std::shared_ptr<TReportRun> Generate(const std::string& date);
    // The running engine's current element of a band; nullptr when it does
    // not run.
    TKernElement* CurrentOf(const TQRCustomBand& band) const;
    // The base with the first number no band or label has.
    std::string UniqueName(const std::string& base) const;

private:
    TQRCustomBand& Add(std::unique_ptr<TQRCustomBand> band, const std::string& name, const std::string& base);

    std::vector<std::unique_ptr<TQRCustomBand>> bands_;
    const TBandEngine* running_ = nullptr;
};

}  // namespace kalmor
