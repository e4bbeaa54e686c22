#pragma once
// The report manager: the one registry and entry point of every report run.
// It maps report names to report form classes, turns a report definition
// (a Bericht) into a run-time report object, lists the definitions offered
// for an object and runs what menus, the designer, automation and scripts
// ask for. It is the only TAbstractReportManager
// (business/common/ReportsInterface.h); InstallReportService registers it.
//
// Report objects: a TIntReport owns one instance of a registered report
// form (TrepXonKern, the base of every built-in report form) and forwards
// root, title, language, print and preview to it; a TExtReport fills an
// Office template (OOXML: Word .dotx/.dotm/.docx, Excel .xltx/.xltm/.xlsx)
// with our own filler (reports/office/OfficeTemplate.h, the run in
// reports/office/OfficeReport.cpp, docs/OfficeReports.md). A report object lives for one operation, except an internal
// report previewed through ExecuteReport: its preview window holds it
// (AddRef on show) and releases it when it closes.
//
// Names: a form class registered without a name is found by its class name
// without the first letter, upper case (TrepAdressenList: REPADRESSENLIST);
// a definition runs its InternalName, a designable one without a name
// RBQORDEFAULT; an unknown name raises "Interner Report nicht registriert:
// %s.", the name of a base of other reports (a form class registered as not
// running) "Der Bericht %s ist nicht verfügbar: er druckt nur als Grundlage
// anderer Berichte.", and a definition of it is never offered. A report name given to ExecuteReport without a definition runs that
// internal report, unless it is the path of an Office template (a folder
// part or an Office extension).
//
// The report language ("DE0"): the language of the root's language carrier
// (an invoice's, entry's, advance's or offer's project, a phase's project,
// an activity's project or address, else the root) when the report
// translates, else the interface language; "DE" becomes "DD" under the
// interface language "DD" or the setting "DefaultCountry" "DE"; then the
// digit of the setting "Jargon".
//
// Placeholders of save paths and subjects: "%expression%" is the display
// text of the OCL expression on the root ("%betreff%" the subject); on this
// system "/" is the folder delimiter, so slashes inside a placeholder's
// value (and backslashes) become "-", as do " * : < > ? | after the first two
// characters of the result; a failing expression ends the text with
// "Fehler: " and the expression.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Interface.h"
#include "business/common/ReportsInterface.h"
#include "kerncore/KernClass.h"

namespace kalmor {

class IReportPrompts;
class TBAString;
class TBAxonBlob;
class TBericht;
class TAktivitaet;
class TBerichtWordDoc;
class TFileDok;
class TIntReport;
class TKernElement;
class TUserEintrag;
class TKernObject;
class TKernSubscriber;
class TReport;
class TrepXonKern;
class TxonKernQuickRep;
struct TReportRun;

// ---------------------------------------------------------------- preview

// The preview window of a report form (src/gui): made on the form's first
// preview, owned by the form and freed with it.
class IReportPreviewWindow {
public:
    virtual ~IReportPreviewWindow() = default;
    // Shows the pages, modal.
    virtual void ShowModal(std::shared_ptr<TReportRun> run) = 0;
};
using TPreviewHook = std::function<std::unique_ptr<IReportPreviewWindow>(TrepXonKern& form, TOwnerWindow owner)>;
// The desktop's preview window; empty in batch mode and the server.
void SetPreviewHook(TPreviewHook hook);
bool HasPreviewHook();

// ------------------------------------------------------------ report forms

// The base of every built-in report form: never shown itself, it holds the
// report component and its data, made per run by the manager.
class TrepXonKern : public TObject {
    KERN_CLASS(TrepXonKern, TObject)
public:
    TrepXonKern();
    ~TrepXonKern() override;

    // The definition it was made for (may be nil) and the report object
    // that owns it.
    TBericht* Definition = nullptr;
    TIntReport* Report = nullptr;

    virtual TxonKernQuickRep* GetQuickRep() { return nullptr; }
    virtual TObject* GetReportComponent();
    // Whether an error raised by Preview is swallowed.
    virtual bool IsRunAborted() { return false; }
    virtual void SetRootObject(TKernObject* object) = 0;
    virtual TKernObject* GetRootObject() = 0;
    virtual void SetLanguage(const std::string& code) = 0;
    // May cancel the run (asks for periods, fills the data).
    virtual void BeforeRun(TReport* report, bool& cancel) = 0;
    virtual void Print() = 0;
    virtual void Preview(TOwnerWindow ownerWindow) = 0;
    virtual void LoadLayout(TBericht*) {}
    virtual void SaveLayout(TBericht*) {}
    virtual void SetTitle(const std::string& text) = 0;

    // The generated pages (what Print, Preview and SavePdf show).
    virtual std::shared_ptr<TReportRun> Generate() = 0;
    // A designable report form (its entries' design type follows the
    // definition's first class).
    virtual bool IsDesignable() const { return false; }
    virtual void SetDesignTypeExpression(const std::string&) {}

    // Writes the generated pages into the PDF file; a path that does not end
    // in ".pdf" raises "Berichte werden als PDF gespeichert: %s".
    void SavePdf(const std::string& path);
    const std::string& Caption() const { return caption_; }
    // The prompts of the run: the desktop's dialogs, or the request's
    // values (the defaults without either).
    IReportPrompts& Prompts();
    void SetPrompts(std::shared_ptr<IReportPrompts> prompts) { prompts_ = std::move(prompts); }
    // The owner window of the last preview.
    TOwnerWindow OwnerWindow() const { return ownerWindow_; }

protected:
    // Prints the run on the default printer.
    void PrintRun(const TReportRun& run);
    // Shows the run in the form's preview window, made on first use.
    void PreviewRun(std::shared_ptr<TReportRun> run, TOwnerWindow ownerWindow);
    // Switches the report dictionaries to the language code.
    void SwitchReportLanguage(const std::string& code);

    std::string caption_;

private:
    std::shared_ptr<IReportPrompts> prompts_;
    std::unique_ptr<IReportPreviewWindow> previewWindow_;
    TOwnerWindow ownerWindow_ = 0;
};

// A report form class: its class token and how to make an instance.
struct TReportFormClass {
    TClass Class = nullptr;
    std::function<std::unique_ptr<TrepXonKern>()> Create;
    // False for the base of other reports, which prints nothing itself: it
    // keeps its name, is never offered, and a run of it is refused.
    bool Runs = true;
};
template <class T>
TReportFormClass ReportFormClassOf() {
    return {T::StaticClass(), [] { return std::unique_ptr<TrepXonKern>(std::make_unique<T>()); }};
}
template <class T>
TReportFormClass BaseReportFormClassOf() {
    TReportFormClass base = ReportFormClassOf<T>();
    base.Runs = false;
    return base;
}

// --------------------------------------------------------- report objects

class TReport {
public:
    TReport() = default;
    TReport(const TReport&) = delete;
    TReport& operator=(const TReport&) = delete;
    virtual ~TReport();

    std::string Title;
    TKernObject* RootObject = nullptr;
    int32_t UseCount = 0;
    bool TranslateFlag = false;

    virtual void SetRootObject(TKernObject* object);
    virtual void SetTitle(const std::string& text);
    // Raises for a report that runs no template (internal reports).
    virtual void Run();
    virtual void Print() = 0;
    virtual bool Preview(TOwnerWindow ownerWindow) = 0;

    void AddRef();
    // Frees the report object when the count was 1.
    void Release();
    std::string GetReportLanguage();
};

class TIntReport : public TReport {
public:
    ~TIntReport() override;
    std::unique_ptr<TrepXonKern> ReportForm;
    std::string Language;  // empty when made for the designer

    void SetRootObject(TKernObject* object) override;
    void SetTitle(const std::string& text) override;
    void Print() override;
    // False when BeforeRun cancelled; errors of the form's preview propagate
    // unless the form's IsRunAborted answers true.
    bool Preview(TOwnerWindow ownerWindow) override;
    // Takes the form over and hands it the (still empty) title.
    virtual void SetReportForm(std::unique_ptr<TrepXonKern> form);
};

class TExtReport : public TReport {
public:
    ~TExtReport() override;
    // Raises what GetOfficeVersion raises.
    static std::unique_ptr<TExtReport> Create(TKernObject* root, TKernObject* optArg, TBericht* definition);

    TBericht* Definition = nullptr;
    TKernObject* OptArg = nullptr;
    std::string SavePath;
    std::string TemplatePath;
    bool MakeDokument = false;
    bool PrintFlag = false;
    bool ShowDialog = false;
    bool MakeNotiz = false;
    bool LinkToRoot = false;
    bool LinkToOptArg = false;
    std::string SavePattern;
    bool ShowApplication = true;
    InterfacePtr<IInterface> ResultDocument;
    bool KeepApplication = false;
    TKernObject* ActivityType = nullptr;
    double OfficeVersion = 0;
    std::string Language;
    TBerichtWordDoc* TemplateDocument = nullptr;  // the chosen document of the definition

    std::string GetBetreff() const;
    void SetBetreff(const std::string& text);
    std::string GetKommentar() const;
    void SetKommentar(const std::string& text);
    TBAString* BetreffElement() const { return betreff_.get(); }
    // Stores the pattern and sets SavePath to its expansion.
    void SetSavePattern(const std::string& text);
    std::string ExpandPlaceholders(const std::string& text, TKernSubscriber* subscriber) const;
    std::string ResolveTemplatePath(const std::string& name) const;
    static std::string MakeOutputFileName(const std::string& savePath, const std::string& templateExtension);
    // The Office version the files are written for: 16 (the OOXML formats),
    // unless the desktop installed another.
    static double GetOfficeVersion();

    // The whole run: the records, the OCL variables, the template filled,
    // the hooks, saving, showing or printing; on failure the records it
    // created are deleted and the error raised again.
    void Run() override;
    void RunWord(TAktivitaet* activity);
    void RunExcel();
    // Writes the filled document to the target (the document store's rules).
    void SaveDocument(const std::string& documentPath, const std::string& target);
    // A note on the entry, linked with the run's FileDok.
    void CreateNotiz(TUserEintrag* entry);
    void Print() override;
    // Runs unless the file-report dialog is cancelled; answers true.
    bool Preview(TOwnerWindow ownerWindow) override;

private:
    TExtReport();
    // The filled document (a temporary file) and the hook script's answer.
    std::string FillTemplate(bool word);
    void SaveAndShow(const std::string& documentPath, bool word);
    TFileDok* fileDok_ = nullptr;
    std::vector<TKernObject*> createdNotes_;
    std::unique_ptr<TBAString> betreff_;
    std::unique_ptr<TBAxonBlob> kommentar_;
};

// A report hook: a function of the Python script beside the template (the
// template's name with ".py"), "DoReport", "DoReport2" or "AfterReport3",
// called with the document (the filled file) and the run's objects.
struct TOfficeMacroCall {
    std::string ScriptPath;
    std::string Function;
    std::string DocumentPath;
    TKernObject* Root = nullptr;
    TKernObject* OptArg = nullptr;  // nil when it is no business object
    TKernObject* Activity = nullptr;
};

// The window shown while a long step of a report runs off the GUI thread
// (the conversion for the printer); it tells whether the user cancelled.
class IReportWaiting {
public:
    virtual ~IReportWaiting() = default;
    virtual bool Cancelled() = 0;
};

// What the Office reports need from above (each may be empty).
struct TOfficeReports {
    std::function<double()> WordVersion;                       // empty: 16
    std::function<bool(TExtReport& report)> FileReportDialog;  // true on OK
    // The OCL variables of the run on the automation's evaluator; a nil
    // element defines the name as nil of the type named.
    std::function<void(const std::string& name, TKernElement* element, const std::string& nilType)> SetVariable;
    // Runs a hook with the user's rights; nullopt when the script has no
    // such function, else the function's truth.
    std::function<std::optional<bool>(const TOfficeMacroCall& call)> RunMacro;
    // Prints the document file (default: a PDF made by LibreOffice, to the
    // default printer).
    std::function<void(const std::string& path)> PrintDocument;
    // Shows the waiting window with the text until the result is freed
    // (empty: the step waits without a window).
    std::function<std::unique_ptr<IReportWaiting>(const std::string& text)> ShowWaiting;
};
void SetOfficeReports(TOfficeReports office);
const TOfficeReports& OfficeReports();
// Opens the designer on a designable report form.
void SetReportDesigner(std::function<void(TrepXonKern& form)> designer);

// ---------------------------------------------------------------- manager

class TReportManager : public TAbstractReportManager {
public:
    bool IsReportAvailable(TBericht* definition) override;
    void PrintReport(TKernObject* root, TKernObject* optArg, TBericht* definition) override;
    void PreviewReport(TKernObject* root, TKernObject* optArg, TBericht* definition,
                       TOwnerWindow ownerWindow) override;
    void DesignReport(TBericht* definition) override;
    InterfacePtr<IInterface> ExecuteFileReport(const std::string& templatePath, TKernObject* root,
                                               TKernObject* optArg, const std::string& fileName,
                                               const std::string& betreff, const std::string& kommentar,
                                               bool linkToRoot, bool linkToOptArg, bool showApplication) override;
    void ExecuteReport(const TReportRequest& request) override;
    void ExecuteFileReportSimple(TKernObject* root, TKernObject* optArg, TBericht* definition) override;
    void GetReports(TKernObject* object, TKernClassRTInfo* businessClass,
                    std::vector<TBericht*>& resultList) override;
    void PurgeReports() override;

    // An empty name: the class name without its first letter. Adding a name
    // twice is not refused; the first is found.
    void RegisterReport(TReportFormClass formClass, const std::string& name = "");
    bool IsRegistered(const std::string& name) const;
    // Every registered name once, in the order of first registration.
    std::vector<std::string> RegisteredNames() const;
    std::unique_ptr<TReport> CreateReport(TKernObject* root, TKernObject* optArg, TBericht* definition,
                                          bool forDesign);
    // An internal report by its registered name (no definition).
    std::unique_ptr<TIntReport> CreateReportByName(const std::string& name, TKernObject* root);
    // Raises "Reporting method "%s" may only be used in Kalmor Classic or
    // Kalmor Desktop App" outside those clients.
    void CheckReportingMethod(const std::string& methodName);

    // The name an internal definition runs under; empty for others.
    static std::string ReportNameOf(TBericht* definition);

private:
    const TReportFormClass* Find(const std::string& name) const;
    std::unique_ptr<TIntReport> MakeInternal(const std::string& name, TKernObject* root, TBericht* definition,
                                             bool forDesign);

    std::vector<std::pair<std::string, TReportFormClass>> registry_;
};

// The one manager of the process.
TReportManager& GetReportManager();
std::shared_ptr<TReportManager> SharedReportManager();

}  // namespace kalmor
