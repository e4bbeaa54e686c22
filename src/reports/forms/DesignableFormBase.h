#pragma once
// The base of the designable report forms: a layout (compiled by the
// derived form, replaced by the layout text stored in the definition's
// reportDef), the form's own evaluator, and the variables of every run:
// "varRoot" (the root), "varEintraege" (the entries of the root: a
// container's entry list, or an entry alone; nothing for any other root)
// and "varCurrentUser" (the logged-in user). They are declared at creation
// and again before every run.
//
// A run (ReportBeforePrint): a screen run computes the data — the
// parameter defaults, the parameter questions (which may cancel through
// CancelReport), the variables, DoCalcReport; a printer run only declares
// the variables, so a print from the preview reuses what the screen run
// computed. A cancelled preview shows nothing, and the error of its run is
// swallowed (IsRunAborted).
//
// The designer's save prompt: an unchanged layout closes; otherwise the
// question "Sollen die Änderungen in der Berichtvorlage gespeichert werden
// ?" with Yes (save, close), No (load the stored layout again, close) and
// Cancel (stay open). The layout counts as changed when any byte of the
// written layout differs from the stored text, or nothing is stored.
//
// The language of the report's own texts follows the first two letters of
// the language code, case-sensitively: "FR" French, "IT" Italian, "EN"
// English, anything else German.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "reports/engine/ReportLayout.h"
#include "reports/service/ReportManager.h"

namespace kalmor {

class TKernElement;
class TKernIndirectElement;
class TKernMetaElement;
class TKernObject;
class TKernOcl;

enum class TReportTextLanguage { German, French, Italian, English };
TReportTextLanguage ReportTextLanguageOf(const std::string& code);

// Where a run goes.
enum class TReportDevice { Screen, Printer };

// An item of the designer's menu "&Datei" (an empty caption is a
// separator).
struct TDesignerMenuItem {
    const char* Caption;
    const char* ShortCut;
};
const std::vector<TDesignerMenuItem>& DesignerFileMenu();

enum class TSaveAnswer { Yes, No, Cancel };

class TrbQorBase : public TrepXonKern {
    KERN_CLASS(TrbQorBase, TrepXonKern)
public:
    static constexpr const char* kSaveQuestion = "Sollen die Änderungen in der Berichtvorlage gespeichert werden ?";

    TrbQorBase();
    ~TrbQorBase() override;

    // The layout the runs print.
    TReportLayout& GetReport() { return *layout_; }
    void SetReport(std::unique_ptr<TReportLayout> layout);
    // The form's own evaluator, made on first use; the pipelines of the
    // layout evaluate through it. Its element check is the read check: an
    // element the logged-in user may not read stops the evaluation with
    // EXonReadCheckException "read-access check failed.".
    TKernOcl& GetOclEngine();
    // Declares the variable with the object as its value (not constant);
    // the type is used only without an object.
    void DefineVariable(const std::string& name, TKernElement* object, TKernMetaElement* type = nullptr);

    bool IsDesignable() const override { return true; }
    bool IsRunAborted() override { return cancelled_; }
    void SetRootObject(TKernObject* object) override { root_ = object; }
    TKernObject* GetRootObject() override { return root_; }
    void SetLanguage(const std::string& code) override;
    TReportTextLanguage TextLanguage() const { return textLanguage_; }
    void BeforeRun(TReport*, bool& cancel) override { cancel = false; }
    void Print() override;
    void Preview(TOwnerWindow ownerWindow) override;
    void LoadLayout(TBericht* definition) override;
    void SaveLayout(TBericht* definition) override;
    void SetTitle(const std::string& text) override { caption_ = text; }
    // A screen run's pages.
    std::shared_ptr<TReportRun> Generate() override;

    // The designer's file menu: the layout from a layout text file (not
    // saved into the definition until "&Speichern"; a refused or unreadable
    // file raises and the layout stays), and the layout into a file (written
    // whole or not at all).
    void ImportLayout(const std::string& path);
    void ExportLayout(const std::string& path) const;

    // The value of the form's handle of that name ("Root", "Eintraege",
    // "CurrentUser"; case-insensitive), which data views name as their root;
    // a derived form adds its own handles.
    virtual TKernElement* HandleValue(const std::string& name) const;

    // Whether the layout differs from the definition's stored text.
    bool LayoutChanged() const;
    // The designer is about to close: whether it may; asks through the
    // callback when the layout changed.
    bool DesignerClose(const std::function<TSaveAnswer(const std::string& question)>& ask);

    // The run's start (see above) and its parts for the derived forms.
    void ReportBeforePrint(TReportDevice device);
    virtual void SetDefaultParameters() {}
    virtual void AskParameters() {}
    virtual void DoCalcReport() {}
    void CancelReport();
    bool Cancelled() const { return cancelled_; }
    bool Calculating() const { return calculate_; }

    // The entries of the root: a new list owned by the holder.
    static void ComputeEintraege(TKernObject* root, TKernIndirectElement& result);

private:
    void DeclareVariables();
    std::shared_ptr<TReportRun> Run(TReportDevice device);

    std::unique_ptr<TReportLayout> layout_;
    std::unique_ptr<TKernOcl> engine_;
    std::unique_ptr<TKernIndirectElement> eintraege_;
    TKernObject* root_ = nullptr;
    TReportTextLanguage textLanguage_ = TReportTextLanguage::German;
    bool cancelled_ = false;
    bool calculate_ = false;
};

}  // namespace kalmor
