// The run of an Office report (TExtReport::Run, reports/service/ReportManager.h): the
// records of the document, the OCL variables, the template filled by
// reports/office/OfficeTemplate.h, the hook scripts, saving through the document
// store, showing and printing. docs/OfficeReports.md describes the
// templates.
#include <filesystem>
#include <memory>

#include "app/DocStore.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "business/common/WaitCursor.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonLoggerU.h"
#include "foundation/xonUtils.h"
#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "kern/KernMember.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "kern/xonAttributes.h"
#include "platform/SystemInfo.h"
#include "reports/engine/BandEngine.h"
#include "reports/office/OfficePrint.h"
#include "reports/office/OfficeTemplate.h"
#include "reports/service/ReportManager.h"

namespace kalmor {
namespace {

constexpr const char* kLog = "reports";

// The result keeps the dot: "Angebot.DOCX" gives ".docx". A path without an extension gives an
// empty text.
std::string LowerExtension(const std::string& path) {
    return text::LowerCase(std::filesystem::path(path).extension().string());
}

// A folder, a missing file or a path that cannot be examined all count as not existing; the error
// code keeps the test from throwing.
bool FileExists(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// Called from destructors, hence the overload with an error code; a file that is already gone is
// no problem.
void RemoveQuietly(const std::string& path) {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove(path, ignored);
}

std::string DisplayText(TKernElement* element) {
    Variant value;
    std::string shown;
    ValueOfElement(element, 1, value, shown);
    return shown;
}

// The template's values: expressions on the root, or on the element of the
// list a repeated row walks.
class ReportValues : public office::ITemplateValues {
public:
    explicit ReportValues(const TExtReport& report) : report_(report) {}

    // The two report texts are answered before any evaluation, so these names, in any case, never
    // reach OCL. A failing expression does not end the run: the document shows "Fehler: " and the
    // expression in its place, also when there is no root object.
    std::string Value(const std::string& expression) override {
        if (text::SameText(expression, "betreff")) return report_.GetBetreff();
        if (text::SameText(expression, "kommentar")) return report_.GetKommentar();
        try {
            TKernElement* context = Current();
            if (!context) throw Exception("no root object");
            TKernIndirectElement result;
            EvaluateOclReadChecked(context, expression, &result);
            return DisplayText(result.GetHeldValue());
        } catch (const std::exception&) {
            return "Fehler: " + expression;
        }
    }
    // The list is evaluated on the current element before its own level is pushed, so an inner
    // list starts from the row of the outer one. A level is pushed even when the evaluation fails
    // or gives no list; the count is then 0, and the caller still owes one Leave.
    size_t BeginList(const std::string& expression) override {
        auto level = std::make_unique<Level>();
        try {
            if (TKernElement* context = Current()) EvaluateOclReadChecked(context, expression, &level->holder);
        } catch (const std::exception& e) {
            LogWarn(kLog, Format("Template list \"%s\" failed: %s", {expression, e.what()}));
        }
        // The list pointer comes from the holder, which is why the holder lives in the level until
        // Leave.
        level->list = dynamic_cast<TKernObjectList*>(level->holder.GetHeldValue());
        const size_t count = level->list ? static_cast<size_t>(level->list->Count()) : 0;
        levels_.push_back(std::move(level));
        return count;
    }
    // Needs an open level and an index below the count BeginList returned; with a count of 0 the
    // list may be null.
    void Enter(size_t index) override {
        Level& level = *levels_.back();
        level.current = level.list->GetKernObject(static_cast<int>(index));
    }
    void Leave() override { levels_.pop_back(); }

private:
    struct Level {
        TKernIndirectElement holder;
        TKernObjectList* list = nullptr;
        TKernObject* current = nullptr;
    };
    // Searches from the innermost level outwards and skips levels that have not been entered yet.
    // With an outer list at its third row and an inner one just begun, the outer row's element is
    // the context; without any entered level it is the root object.
    TKernElement* Current() const {
        for (auto it = levels_.rbegin(); it != levels_.rend(); ++it)
            if ((*it)->current) return (*it)->current;
        return report_.RootObject;
    }
    const TExtReport& report_;
    std::vector<std::unique_ptr<Level>> levels_;
};

// The four OCL variables of a run, reset to nil when it ends.
class RunVariables {
public:
    // Without a SetVariable callback nothing is set, and Reset does nothing either. An OptArg that
    // is not a business object is passed as nil.
    RunVariables(TExtReport& report, TKernElement* betreff, TKernElement* kommentar) {
        const TOfficeReports& office = OfficeReports();
        if (!office.SetVariable) return;
        office.SetVariable("rootObj", report.RootObject, "");
        TKernElement* optArg = dynamic_cast<TBusinessClassesRoot*>(report.OptArg) ? report.OptArg : nullptr;
        office.SetVariable("optArg", optArg, "Adresseintrag");
        office.SetVariable("betreff", betreff, "");
        office.SetVariable("kommentar", kommentar, "");
    }
    ~RunVariables() { Reset(); }
    // Each variable has its own try, so one that fails does not leave the others set, and no
    // std::exception leaves the destructor.
    static void Reset() {
        const TOfficeReports& office = OfficeReports();
        if (!office.SetVariable) return;
        for (const char* name : {"rootObj", "optArg", "betreff", "kommentar"}) {
            try {
                office.SetVariable(name, nullptr, "");
            } catch (const std::exception& e) {
                LogWarn(kLog, Format("Resetting the variable %s failed: %s", {name, e.what()}));
            }
        }
    }
};

// The script lies beside the template under the same name: "Angebot.docx" has "Angebot.py". An
// empty result means that no script or no macro runner exists, which callers distinguish from an
// answer of false.
std::optional<bool> CallHook(const std::string& templatePath, const std::string& function,
                             const std::string& documentPath, TExtReport& report, TKernObject* activity) {
    const std::filesystem::path script = std::filesystem::path(templatePath).replace_extension(".py");
    if (!FileExists(script.string()) || !OfficeReports().RunMacro) return std::nullopt;
    TOfficeMacroCall call;
    call.ScriptPath = script.string();
    call.Function = function;
    call.DocumentPath = documentPath;
    call.Root = report.RootObject;
    call.OptArg = dynamic_cast<TBusinessClassesRoot*>(report.OptArg) ? report.OptArg : nullptr;
    call.Activity = activity;
    return OfficeReports().RunMacro(call);
}

// The filled document, removed at the end of the run unless it is kept
// (an unsaved document that is shown).
struct TemporaryDocument {
    // Removal is the default, so a run that throws before keep is decided leaves no file behind.
    std::string path;
    bool keep = false;
    ~TemporaryDocument() {
        if (!keep) RemoveQuietly(path);
    }
};

// Used while another error is being handled: a failed deletion is only logged, so that the
// remaining objects get their turn and the first error reaches the caller.
void DeleteCreated(TKernObject* object) {
    if (!object) return;
    try {
        object->Delete();
    } catch (const std::exception& e) {
        LogWarn(kLog, std::string("Error on deleting activity after Report Error: ") + e.what());
    }
}

}  // namespace

// The records are created first, then the template is filled, saved and shown, and last the
// records get the final path. An error in between deletes the created records again before it is
// passed on.
void TExtReport::Run() {
    struct Wait {
        Wait() { BeginWaitCursor(); }
        ~Wait() { EndWaitCursor(); }
    } wait;
    RunVariables variables(*this, betreff_.get(), kommentar_.get());
    TAktivitaet* activity = nullptr;
    fileDok_ = nullptr;
    createdNotes_.clear();
    TKernSystem* system = RootObject ? RootObject->GetKernSystem() : TKernSystem::DefaultSystem();
    const std::string heading = GetBetreff().empty() ? Title : GetBetreff();
    auto* rootEntry = dynamic_cast<TUserEintrag*>(RootObject);
    auto* rootContainer = dynamic_cast<TContainer*>(RootObject);
    auto* optEntry = dynamic_cast<TUserEintrag*>(OptArg);
    // Applies the action to the root if it is an entry, or to the entries of a root container,
    // skipping members of other types. For any other root nothing happens.
    const auto eachRootEntry = [&](const std::function<void(TUserEintrag*)>& act) {
        if (rootEntry) act(rootEntry);
        else if (rootContainer)
            for (int i = 0; i < rootContainer->EintraegeMember()->Count(); ++i)
                if (auto* entry = dynamic_cast<TUserEintrag*>(rootContainer->EintraegeMember()->GetKernObject(i)))
                    act(entry);
    };
    try {
        // Records describe a saved document, so without a save path none are created.
        if (!SavePath.empty() && system) {
            // The property chooses between two kinds of record: one TFileDok shared by the notes
            // and entries, or one activity holding the entries.
            if (GetBoolProperty("UseWordFiledokNotizen")) {
                if ((LinkToRoot || LinkToOptArg) && (MakeNotiz || MakeDokument)) {
                    // Must exist before the entries are walked, because CreateNotiz attaches
                    // fileDok_ to each note.
                    fileDok_ = dynamic_cast<TFileDok*>(system->CreateNewObjectByExpressionName("FileDok"));
                    fileDok_->BemerkungMember()->SetStringRepresentation(1, GetKommentar());
                    fileDok_->BetreffMember()->SetAsString(heading);
                    const auto link = [&](TUserEintrag* entry) {
                        if (MakeNotiz) CreateNotiz(entry);
                        // The same entry can come from the root and from OptArg; the test keeps
                        // the document from being listed twice there.
                        if (MakeDokument && !entry->DokumenteMember()->Includes(fileDok_))
                            entry->DokumenteMember()->AddKernObject(fileDok_);
                    };
                    if (LinkToRoot) eachRootEntry(link);
                    if (LinkToOptArg && optEntry) link(optEntry);
                }
            } else if (MakeDokument && (LinkToRoot || LinkToOptArg)) {
                activity = dynamic_cast<TAktivitaet*>(system->CreateNewObjectByExpressionName("Aktivitaet"));
                if (LinkToOptArg && optEntry) activity->AddEintrag(optEntry);
                // OptArg may already have been added above, so members of a container are checked
                // before they are added.
                if (LinkToRoot) {
                    if (rootEntry) activity->AddEintrag(rootEntry);
                    else if (rootContainer)
                        for (int i = 0; i < rootContainer->EintraegeMember()->Count(); ++i)
                            if (TKernObject* entry = rootContainer->EintraegeMember()->GetKernObject(i);
                                entry && !activity->eintraegeMember()->Includes(entry))
                                activity->eintraegeMember()->AddKernObject(entry);
                }
                activity->TextMember()->SetStringRepresentation(1, GetKommentar());
                activity->TitelMember()->SetAsString(heading);
                activity->KontaktArtMember()->SetAsInteger(2);
                activity->SettypObject(dynamic_cast<TAktivitaetsTyp*>(ActivityType));
            }
        }
        // The resolved template path comes first because the output name takes its extension from
        // it: a ".docx" template gives a ".docx" document.
        TemplatePath = ResolveTemplatePath(TemplatePath);
        if (!SavePath.empty()) SavePath = MakeOutputFileName(SavePath, LowerExtension(TemplatePath));
        if (!FileExists(TemplatePath))
            throw Exception(Format(Translate("Vorlagedatei '%s' existiert nicht."), {TemplatePath}));
        const std::string extension = LowerExtension(TemplatePath);
        if (office::IsWordExtension(extension)) RunWord(activity);
        else if (office::IsExcelExtension(extension)) RunExcel();
        else throw Exception(Format(Translate("Unbekannter Vorlagentyp %s für Office Bericht"), {extension}));
        // Set after the run, since RunWord may have replaced SavePath by the path a hook chose.
        // The file record gets it only if it has no path by then.
        if (activity) activity->SetPfad(SavePath);
        if (fileDok_ && fileDok_->EffPfadMember()->GetAsString().empty()) fileDok_->SetPfad(SavePath);
    } catch (...) {
        // The list is cleared after the deletions so that no pointers to deleted notes stay in the
        // report; fileDok_ is set to null for the same reason.
        for (TKernObject* note : createdNotes_) DeleteCreated(note);
        createdNotes_.clear();
        DeleteCreated(activity);
        DeleteCreated(fileDok_);
        fileDok_ = nullptr;
        RunVariables::Reset();
        throw;
    }
}

// Returns the path of a new file that the caller has to remove. The template itself is only read;
// the changes are made to the package in memory.
std::string TExtReport::FillTemplate(bool word) {
    // The temporary file reserves a unique name, and the document adds its extension to it: "XON1"
    // leads to "XON1.docx". The reservation is held until the document is written, then removed.
    const std::string reserved = os::CreateTempFile("XON");
    const std::string document = reserved + (word ? ".docx" : ".xlsx");
    struct Unreserve {
        std::string path;
        ~Unreserve() { RemoveQuietly(path); }
    } unreserve{reserved};
    ReportValues values(*this);
    office::TPackage package = office::ReadPackageFile(TemplatePath);
    office::FillPackage(package, word ? office::TOfficeKind::Word : office::TOfficeKind::Excel, values);
    if (word) office::SetDocumentTitle(package, GetBetreff());
    office::WriteFileAtomically(document, office::WritePackage(package));
    return document;
}

void TExtReport::RunWord(TAktivitaet* activity) {
    // The activity gets its path before the hooks run, so that AfterReport3 finds it there and can
    // change it.
    if (!SavePath.empty() && activity) activity->SetPfad(SavePath);
    if (TemplatePath.empty()) throw Exception(Translate("BerichtWord: keine Vorlage angegeben."));
    const std::string document = FillTemplate(true);
    TemporaryDocument cleanup{document};
    // The hook works on the temporary file before SaveAndShow copies it, so its changes are part
    // of the saved document. Its answer is not used for Word.
    CallHook(TemplatePath, "DoReport", document, *this, nullptr);
    // Only when the hook was run is the path read back from the activity; it then decides where
    // the document is saved.
    if (CallHook(TemplatePath, "AfterReport3", document, *this, activity).has_value() && activity)
        SavePath = activity->EffPfadMember()->GetAsString();
    SaveAndShow(document, true);
    // An unsaved document is shown from its temporary file.
    cleanup.keep = SavePath.empty() && !PrintFlag && ShowApplication;
}

void TExtReport::RunExcel() {
    const std::string workbook = FillTemplate(false);
    TemporaryDocument cleanup{workbook};
    // DoReport is tried only if DoReport2 gave no answer at all; an answer of false from DoReport2
    // already counts.
    std::optional<bool> used = CallHook(TemplatePath, "DoReport2", workbook, *this, nullptr);
    if (!used) used = CallHook(TemplatePath, "DoReport", workbook, *this, nullptr);
    // On this return the cleanup object removes the workbook, and nothing is saved, printed or
    // shown.
    if (used.has_value() && !*used) return;  // closed unsaved
    const bool show = ShowApplication;
    ShowApplication = true;  // Excel reports are always shown unless printed
    SaveAndShow(workbook, false);
    ShowApplication = show;
    // ShowApplication is not asked here as it is in RunWord, because an unprinted workbook is
    // shown whatever its value.
    cleanup.keep = SavePath.empty() && !PrintFlag;
}

// Saving comes first, so a document that cannot be saved is neither printed nor shown. Printing
// takes precedence over showing and uses the temporary file, even if a saved copy exists.
void TExtReport::SaveAndShow(const std::string& documentPath, bool word) {
    std::string shown = documentPath;
    if (!SavePath.empty()) {
        SaveDocument(documentPath, SavePath);
        if (!DocStore::GoesToStore(SavePath)) shown = SavePath;
    }
    if (PrintFlag) {
        (OfficeReports().PrintDocument ? OfficeReports().PrintDocument : office::PrintWithOffice)(documentPath);
        return;
    }
    if (!ShowApplication) return;
    // A document in the store is opened by its store path; otherwise the saved file is opened, or
    // the temporary one when there is no save path.
    if (!SavePath.empty() && DocStore::GoesToStore(SavePath)) DocStore::OpenFile(SavePath, true);
    else DocStore::OpenFile(shown, true);
    (void)word;
}

void TExtReport::SaveDocument(const std::string& documentPath, const std::string& target) {
    // Plain files are written when the store is inactive or the target names a drive; everything
    // else goes to the store.
    if (!DocStore::IsActive() || DocStore::HasDrive(target)) {
        const std::string folder = std::filesystem::path(target).parent_path().string();
        if (!folder.empty() && !DocStore::CheckFolderExists(folder)) DocStore::EnsurePath(folder);
        std::error_code error;
        // The copy goes to a neighbouring ".part" file and is then renamed, so an interrupted copy
        // does not leave a half-written target. Being in the same folder, the rename needs no
        // second copy.
        const std::string part = target + ".part";
        std::filesystem::copy_file(documentPath, part, std::filesystem::copy_options::overwrite_existing, error);
        // The rename is skipped after a failed copy, which also keeps the copy's error for the
        // message.
        if (!error) std::filesystem::rename(part, target, error);
        if (error) {
            RemoveQuietly(part);
            throw Exception(Format(Translate("Das Dokument %s kann nicht gespeichert werden: %s"),
                                   {target, error.message()}));
        }
        return;
    }
    const std::string folder = std::filesystem::path(target).parent_path().string();
    if (!folder.empty()) DocStore::EnsurePath(folder);
    // Only a workbook passes the subject on; for a Word document the argument is empty.
    const bool word = office::IsWordExtension(LowerExtension(documentPath));
    DocStore::StoreDocument(documentPath, target, RootObject, OptArg, word ? std::string() : GetBetreff(),
                            GetKommentar(), Definition, false);
}

void TExtReport::CreateNotiz(TUserEintrag* entry) {
    TKernSystem* system = entry->GetKernSystem();
    auto* note = dynamic_cast<TNotiz*>(system->CreateNewObjectByExpressionName("Notiz"));
    // Recorded right after creation, before any member is set, so that Run can delete the note
    // even if one of the following steps fails.
    createdNotes_.push_back(note);
    note->EintragMember()->SetKernObject(entry);
    note->BenutzerMember()->SetKernObject(CurrentLogin());
    note->BezeichnungMember()->SetAsString(GetBetreff().empty() ? Title : GetBetreff());
    note->TextMember()->SetStringRepresentation(1, GetKommentar());
    // Without a file record the note stands alone.
    if (fileDok_ && !note->DokumenteMember()->Includes(fileDok_)) note->DokumenteMember()->AddKernObject(fileDok_);
}

}  // namespace kalmor
