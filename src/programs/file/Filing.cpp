/*
 * Files a document from disk into the running Kalmor program and records it there as an activity.
 * SaveToKalmor drives it: it connects, starting the program and waiting for a login if needed,
 * reads the language and activity type from the properties, asks where to file and hands the
 * choice to FileAndRecord. That creates the activity, stages the file or passes it to the document
 * store, saves, and takes its steps back when one fails. The remote calls share the helper's one
 * connection, so ConnectKalmor must come first and objects obtained through it are of no use after
 * ReleaseKalmor.
 */
#include "programs/file/Filing.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"
#include "foundation/xonLoggerU.h"
#include "programs/file/FilingTexts.h"

namespace kalmor::filing {
namespace {

namespace fs = std::filesystem;

const char* const kLog = "shell";
const char* const kAddinCaption = "Kalmor Explorer Addin";
// Compared with the error message the program answers, so the wording must match it exactly; with
// a changed letter AskWhereTo would raise the error instead of showing its own dialog.
const char* const kDialogRefused = "Addin Dialoge werden von Kalmor Classic nicht mehr unterstützt.";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

void Pause(const TFilingEnvironment& env, std::chrono::milliseconds time) {
    if (time.count() <= 0) return;
    if (env.Sleep)
        env.Sleep(time);
    else
        std::this_thread::sleep_for(time);
}

// The program's dialog result as the filing's choice.
TFilingChoice ChoiceOf(const TRemote& result) {
    TFilingChoice choice;
    choice.IsOk = TRemote::BoolOf(result.Call("IsOk", {}, "get"));
    if (!choice.IsOk) return choice;
    choice.filename = TRemote::TextOf(result.Call("filename", {}, "get"));
    choice.selectedItems = result.Object("selectedItems", {}, "get");
    choice.subject = TRemote::TextOf(result.Call("subject", {}, "get"));
    choice.MoveFile = TRemote::BoolOf(result.Call("MoveFile", {}, "get"));
    choice.activityType = result.Object("activityType", {}, "get");
    choice.openActivity = TRemote::BoolOf(result.Call("openActivity", {}, "get"));
    return choice;
}

// The activity keeps the path in at most this many characters.
constexpr size_t kPathCharacters = 255;

// A file of the filing under a new name of its own in the target's folder
// until the activity is saved; then renamed over the target, so that a link
// planted at the target's name is replaced and never followed. Undone, the
// new file goes (a moved source goes back where it was).
class TStagedFile {
public:
    TStagedFile(const std::string& source, const std::string& target, bool move)
        : source_(source), target_(target), move_(move) {
        const fs::path folder = fs::path(target).parent_path();
        // For /docs/a.pdf the pattern is /docs/.a.pdf.XXXXXX, and mkstemp writes its letters over
        // the six X in place. Staging in the target's own folder keeps both names on one file
        // system, which the final rename needs.
        std::string pattern = (folder / ("." + fs::path(target).filename().string() + ".XXXXXX")).string();
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) throw Exception(Format("%s: %s", {target, std::strerror(errno)}));
        ::close(fd);
        staged_ = pattern;
        std::error_code error;
        if (move) {
            LogInfo(kLog, Format("Moving %s to %s", {source, target}));
            // Renaming over the empty file that mkstemp made needs no copy. Between file systems
            // rename fails with cross_device_link; then the bytes are copied, renamed_ stays false
            // and the source remains until Place.
            fs::rename(source, staged_, error);
            renamed_ = !error;
            if (error == std::errc::cross_device_link) error.clear(), Copy(error);
        } else {
            LogInfo(kLog, Format("Copying %s to %s", {source, target}));
            Copy(error);
        }
        if (error) {
            // The destructor does not run for an object whose constructor throws, so the staged
            // file has to be undone here.
            Undo();
            throw Exception(Format("%s: %s", {target, error.message()}));
        }
    }
    ~TStagedFile() { Undo(); }
    TStagedFile(const TStagedFile&) = delete;
    TStagedFile& operator=(const TStagedFile&) = delete;

    // The file under the target's name; a moved source that was copied goes.
    void Place() {
        std::error_code error;
        fs::rename(staged_, target_, error);
        if (error) throw Exception(Format("%s: %s", {target_, error.message()}));
        // An empty staged_ tells Undo in the destructor that nothing is left to take back.
        staged_.clear();
        if (move_ && !renamed_) fs::remove(source_, error);
    }

private:
    // The source's bytes into the new file (never through a link: the name
    // is the one mkstemp made).
    void Copy(std::error_code& error) {
        // The file already exists, made empty by mkstemp, so without overwrite_existing the copy
        // would fail.
        fs::copy_file(source_, staged_, fs::copy_options::overwrite_existing, error);
        // mkstemp creates its file for the owner alone; taking over the source's permissions lets
        // the same users read the filed document.
        if (!error) fs::permissions(staged_, fs::status(source_).permissions(), error);
    }
    void Undo() {
        if (staged_.empty()) return;
        std::error_code error;
        // After a rename staged_ is the only copy of the source, so it is moved back; otherwise
        // the source is still in its place and the new file can go.
        if (renamed_) fs::rename(staged_, source_, error);
        else fs::remove(staged_, error);
        if (error) LogWarn(kLog, Format("%s could not be undone: %s", {staged_, error.message()}));
        staged_.clear();
    }

    std::string source_, target_, staged_;
    bool move_;
    bool renamed_ = false;
};

}  // namespace

// Counts UTF-8 characters, not bytes: a byte of the form 10xxxxxx continues the character before
// it. For "Öl" and a count of 1 the loop steps over both bytes of "Ö" and stops at 2, so no
// character is cut in half. A text with fewer characters comes back whole.
std::string FirstCharacters(const std::string& text, size_t count) {
    size_t at = 0;
    for (size_t characters = 0; at < text.size() && characters < count; ++characters) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return text.substr(0, at);
}

// ------------------------------------------------------------ TKalmorHelper

TKalmorHelper::TKalmorHelper(IFilingUi& ui, TFilingEnvironment environment) : ui_(ui), env_(std::move(environment)) {}

bool TKalmorHelper::CheckKalmorRunning() {
    LogDebug(kLog, "Looking for running Kalmor.Desktop");
    if (client_.Connected()) return true;
    const bool running = client_.Connect(env_.SocketPath);
    if (!running) LogInfo(kLog, "Did not find Kalmor");
    return running;
}

bool TKalmorHelper::WaitForSocket() {
    const auto step = std::chrono::milliseconds(200);
    // Counts only the pauses, not the time Connect takes. With a StartTimeout of 1000 ms the tries
    // come after 0, 200, 400, 600, 800 and 1000 ms of pauses, six in all.
    for (auto waited = std::chrono::milliseconds(0); waited <= env_.StartTimeout; waited += step) {
        if (client_.Connect(env_.SocketPath)) return true;
        Pause(env_, step);
    }
    return false;
}

void TKalmorHelper::ReleaseKalmor() {
    kalmor_ = {};
    client_.Close();
}

// Gives an unassigned object whenever no program with a logged-in user is reached, and kalmor_ is
// then unassigned too. Failures are shown in a dialog, except an error during the login wait,
// which is only logged.
TRemote TKalmorHelper::ConnectKalmor(const std::string& addinCaption) {
    ReleaseKalmor();
    const std::string caption = Tr(addinCaption);
    if (!CheckKalmorRunning()) {
        LogInfo(kLog, "An open Kalmor Application was not found.");
        if (!ui_.Ask(Tr("Es ist keine Kalmor Applikation verfügbar.") + " " + Tr("Soll Kalmor gestartet werden?"),
                     caption)) {
            LogInfo(kLog, "User declined to open a new Kalmor Application.");
            return {};
        }
        if (!env_.StartProgram || !env_.StartProgram() || !WaitForSocket()) {
            LogInfo(kLog, "Unable to get the COM Instance of \"Kalmor.App\".");
            ui_.ShowError(Tr("Kalmor kann nicht gestartet werden."), caption);
            return {};
        }
    }
    TRemote app;
    try {
        app = client_.Create("Kalmor.App");
    } catch (const std::exception&) {
        LogInfo(kLog, "Unable to get the COM Instance of \"Kalmor.App\".");
        ui_.ShowError(Tr("Kalmor kann nicht gestartet werden."), caption);
        ReleaseKalmor();
        return {};
    }
    try {
        // Nobody logged in: the program shows its login window; wait for it.
        for (int poll = 0; !app.Object("User", {}, "get").Assigned() && poll < env_.LoginPolls; ++poll)
            Pause(env_, env_.LoginPollInterval);
        // The loop ends either with a user or after LoginPolls pauses, so the question is asked
        // once more to tell the two apart.
        if (!app.Object("User", {}, "get").Assigned()) {
            LogInfo(kLog, "User did not login into the started Application in time.");
            ui_.ShowError(Tr("Kein aktuelles Login. Bitte melden Sie sich in Kalmor an."), caption);
            ReleaseKalmor();
            return {};
        }
    } catch (const std::exception& e) {
        LogInfo(kLog, Format("waiting for the login failed: %s", {e.what()}));
        ReleaseKalmor();
        return {};
    }
    Pause(env_, env_.SettleAfterLogin);
    kalmor_ = app;
    LogInfo(kLog, "addinUtils.ConnectKalmor sucessfully finished.");
    return app;
}

// A property of the logged-in user wins over the global one, which is the entry without a
// bearbeiter; when neither exists the default is returned. Needs a connected program and raises
// otherwise.
Json TKalmorHelper::GetPropertyValue(const std::string& propname, const Json& defaultValue) {
    if (!kalmor_.Assigned())
        throw Exception("GetPropertyValue: " + Tr("Es ist keine Kalmor Applikation verfügbar."));
    const std::string userQuery = Format("properties->select(propertyname='%s')", {propname});
    const TRemote user = kalmor_.Object("User", {}, "get");
    bool own = false;
    try {
        own = TRemote::IntegerOf(user.Eval(userQuery + "->size")) > 0;
    } catch (const std::exception&) {
        // A user query that fails counts as no own property, and the global one is tried; a
        // failure there is raised.
        own = false;
    }
    if (own) return user.EvalObject(userQuery + "->first").Eval("propertyvalue");
    const std::string globalQuery =
        Format("property->select((propertyname='%s') and (bearbeiter->size=0))", {propname});
    if (TRemote::IntegerOf(kalmor_.Eval(globalQuery + "->size")) > 0)
        return kalmor_.EvalObject(globalQuery + "->first").Eval("propertyvalue");
    return defaultValue;
}

bool TKalmorHelper::IsDesktopClient() {
    const std::string type = TRemote::TextOf(kalmor_.Eval("QorSession.allInstances->first.appType"));
    return type == "Desktop" || type == "Classic";
}

// A leading slash marks a local path: /home/a.pdf is local, Projekte/a.pdf belongs to the store.
// An empty path counts as local.
bool TKalmorHelper::IsPathDocStore(const std::string& path) { return !path.empty() && path[0] != '/'; }

void TKalmorHelper::CloudAppMessage() {
    throw Exception(
        Tr("Die Kalmor Cloud App besitzt keine Docstore Unterstützung. Bitte benutzen Sie die Desktop App."));
}

bool TKalmorHelper::DirectoryExists(const std::string& path) {
    if (IsPathDocStore(path)) {
        // CloudAppMessage always throws, so the store is asked only when the program is a Desktop
        // or Classic client.
        if (!IsDesktopClient()) CloudAppMessage();
        return kalmor_.Bool("DocDirectoryExists", {TRemote::BStr(path)});
    }
    std::error_code error;
    return fs::is_directory(path, error);
}

bool TKalmorHelper::FileExists(const std::string& path) {
    if (IsPathDocStore(path)) {
        if (!IsDesktopClient()) CloudAppMessage();
        return kalmor_.Bool("DocFileExists", {TRemote::BStr(path)});
    }
    // A link counts by its own name, also when it leads nowhere.
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    return !error && fs::exists(status) && !fs::is_directory(status);
}

bool TKalmorHelper::EnsureDirectory(const std::string& path) {
    if (DirectoryExists(path)) return true;
    if (IsPathDocStore(path)) {
        try {
            kalmor_.Call("DocEnsurePath", {TRemote::BStr(path)});
            return true;
        } catch (const std::exception&) {
            // A refusal by the store becomes false, while a client without store support has
            // already raised in DirectoryExists.
            return false;
        }
    }
    std::error_code error;
    fs::create_directories(path, error);
    return !error && fs::is_directory(path, error);
}

// -------------------------------------------------------- TAktivitaetHelper

void TAktivitaetHelper::SelectObjects(const TRemote& objectList) {
    objList_ = kalmor_.Object("CreateList", {TRemote::BStr("UserEintrag")});
    objList_.Call("AddList", {TRemote::Dispatch(objectList)});
    adr_ = objList_.EvalObject("self->select(ocliskindof(Adresseintrag))->first");
    proj_ = objList_.EvalObject("self->select(oclistypeof(Projekt))->first");
    // Without a selected project the first selected phase decides, and its projekt is taken.
    if (!proj_.Assigned()) {
        phase_ = objList_.EvalObject("self->select(oclistypeof(Projektphase))->first");
        if (phase_.Assigned()) proj_ = phase_.Object("Member", {TRemote::BStr("projekt")}, "get");
    } else {
        // With a project, a selected phase whose projekt has the same kernid is preferred, so that
        // project and phase of the activity belong together.
        const std::string projectId = proj_.EvalAsString("kernid");
        phase_ = objList_.EvalObject(
            "self->select(oclistypeof(Projektphase)).oclastype(Projektphase)->select(projekt.kernid=" + projectId +
            ")->first");
        if (!phase_.Assigned()) {
            // No direct match: each selected phase is looked up in the project's allephasen
            // instead, and the first one found there wins.
            const TRemote phases = objList_.EvalObject("self->select(oclistypeof(Projektphase)).oclastype(Projektphase)");
            const int64_t count = phases.Assigned() ? phases.Count() : 0;
            for (int64_t i = 0; i < count; ++i) {
                const TRemote phase = phases.Item(i);
                const std::string test = Format(
                    "self.allephasen.list.oclastype(Projektphase).kernid.asstring->includes('%s')",
                    {phase.EvalAsString("kernid")});
                if (TRemote::BoolOf(proj_.Eval(test))) {
                    phase_ = phase;
                    break;
                }
            }
        }
    }
    if (!adr_.Assigned() && proj_.Assigned()) adr_ = proj_.Object("Member", {TRemote::BStr("kunde")}, "get");
}

void TAktivitaetHelper::CreateAktivitaetFromType(const TRemote& typ, const std::string& titel,
                                                 TKontaktart kontaktart, const std::string& text) {
    aktivitaet_ = kalmor_.Object("CreateObject", {TRemote::BStr("Aktivitaet")});
    // Grows into a query that leaves out the objects linked by role. With project 12 and address 7
    // it ends as self->reject(kernid=12)->reject(kernid=7), so these two are not entered again
    // among the eintraege.
    std::string rest = "self";
    const std::pair<const TRemote*, const char*> links[] = {{&proj_, "projekt"}, {&phase_, "phase"},
                                                            {&adr_, "adresseintrag"}};
    for (const auto& [object, role] : links) {
        if (!object->Assigned()) continue;
        aktivitaet_.Call("SetMember", {TRemote::BStr(role), TRemote::Dispatch(*object)});
        rest = Format("%s->reject(kernid=%s)", {rest, object->EvalAsString("kernid")});
    }
    if (objList_.Assigned()) {
        const TRemote further = objList_.EvalObject(rest);
        if (further.Assigned() && further.Count() > 0)
            aktivitaet_.Object("Member", {TRemote::BStr("eintraege")}, "get")
                .Call("AddList", {TRemote::Dispatch(further)});
    }
    aktivitaet_.Call("SetMember", {TRemote::BStr("Titel"), TRemote::BStr(FirstCharacters(titel, 255))});
    aktivitaet_.Call("SetMember", {TRemote::BStr("Text"), TRemote::BStr(text)});
    aktivitaet_.Call("SetMember", {TRemote::BStr("KontaktArt"), TRemote::I4(kontaktart)});
    aktivitaet_.Call("SetMember", {TRemote::BStr("typ"), TRemote::Dispatch(typ)});
}

void TAktivitaetHelper::DeleteAktivitaet() {
    // There is nothing to delete when the failure came before the activity was created; clearing
    // the member below makes a second call do nothing.
    if (!aktivitaet_.Assigned()) return;
    aktivitaet_.Call("Delete");
    aktivitaet_ = {};
}

// ------------------------------------------------------------- SaveToKalmor

namespace {

// The filing dialog: the program's own when it offers one, else ours.
std::optional<TFilingChoice> AskWhereTo(TKalmorHelper& kalmor, const TFilingRequest& request) {
    const TRemote& app = kalmor.Kalmor();
    LogInfo(kLog, "Calling ShowAddinImportDialog for docFileName " + request.FileName);
    try {
        const TRemote preselected = app.Object("CreateList", {TRemote::BStr("UserEintrag")});
        const TRemote result = app.Object(
            "ShowAddinImportDialog",
            {TRemote::BStr(request.FileName), TRemote::BStr(""), TRemote::Dispatch(preselected),
             TRemote::Dispatch(request.ActivityType), TRemote::Bool(false), TRemote::BStr(""), TRemote::BStr(""),
             TRemote::Bool(true), TRemote::Bool(true), TRemote::Bool(true), TRemote::Bool(true)});
        LogInfo(kLog, "ShowAddinImportDialog closed.");
        if (!result.Assigned()) return std::nullopt;
        return ChoiceOf(result);
    } catch (const Exception& e) {
        const std::string refused = app.Text("Translate", {TRemote::BStr(kDialogRefused)});
        // The refusal may arrive translated or in its German wording, so both are compared. Any
        // other error is passed on rather than hidden behind a second dialog.
        if (e.what() != refused && e.what() != std::string(kDialogRefused)) throw;
    }
    LogInfo(kLog, "the program offers no filing dialog: kalmor-file shows its own");
    return kalmor.Ui().ChooseFiling(kalmor, request);
}

void FileAndRecord(TKalmorHelper& kalmor, const std::string& source, const TFilingChoice& choice) {
    const TRemote& app = kalmor.Kalmor();
    const std::string target = choice.filename;
    const std::string folder = fs::path(target).parent_path().string();
    const std::string caption = Tr(kAddinCaption);
    if (!choice.selectedItems.Assigned() || choice.selectedItems.Count() <= 0) {
        LogWarn(kLog, "Kalmor Document dialog closed with no objects selected");
        return;
    }
    // The cut text is shorter than the whole only beyond 255 characters, so a path of 200 letters
    // "ü", which takes 400 bytes, still passes.
    if (FirstCharacters(target, kPathCharacters).size() < target.size())
        throw Exception(Format("Der Pfad %s ist länger als %d Zeichen und kann nicht abgelegt werden.",
                               {target, static_cast<int>(kPathCharacters)}));
    const bool store = TKalmorHelper::IsPathDocStore(target);
    std::error_code error;
    std::vector<fs::path> createdFolders;  // deepest first
    // equivalent compares the files themselves, not their names, so a link that leads to the
    // source is caught as well.
    if (!store && fs::exists(target, error) && fs::equivalent(source, target, error))
        throw Exception(Format("Die Datei %s kann nicht auf sich selbst abgelegt werden.", {source}));
    if (!folder.empty() && !kalmor.DirectoryExists(folder)) {
        LogInfo(kLog, "Document Directory does not yet exist.");
        if (!kalmor.Ui().Ask(Format(Tr("Das Verzeichnis %s existiert noch nicht.\r\nMöchten Sie dieses Verzeichnis "
                                       "erstellen?"),
                                    {folder}),
                             caption))
            return;
        // Noted before EnsureDirectory creates them, since afterwards they could not be told from
        // older folders. For /a/b/c with only /a present the list becomes /a/b/c, /a/b.
        if (!store)
            for (fs::path missing = folder; !missing.empty() && !fs::exists(missing, error);
                 missing = missing.parent_path())
                createdFolders.push_back(missing);
        kalmor.EnsureDirectory(folder);
    }
    if (kalmor.FileExists(target)) {
        LogInfo(kLog, "Document already exists " + Quoted(target) + ".");
        if (!kalmor.Ui().Ask(Format(Tr("Das File %s existiert bereits. Soll es überschrieben werden ?"), {target}),
                             caption))
            return;
    }
    TAktivitaetHelper activity(app);
    // Nothing of a filing that fails stays: neither the new activity nor
    // the file it copied.
    try {
        activity.SelectObjects(choice.selectedItems);
        std::string subject = text::Trim(choice.subject);
        if (subject.empty()) subject = fs::path(target).filename().string();
        LogInfo(kLog, "Creating Activity " + subject);
        activity.CreateAktivitaetFromType(choice.activityType, subject, kaSchriftlich, "");
        activity.Aktivitaet().As("IAktivitaet").Call("SetPfad", {TRemote::BStr(target)});
        // Lives inside the try block, so when something throws, its destructor takes the staged
        // file away before the handler below runs; only then can the created folders be empty and
        // removable.
        std::optional<TStagedFile> staged;
        if (store) {
            LogInfo(kLog, "Using DocStore extension (Sharepoint).");
            // The project is the root when there is one, and the address goes second; without a
            // project the address becomes the root and second stays none.
            const TRemote root = activity.Proj().Assigned() ? activity.Proj() : activity.Adr();
            const TRemote second = activity.Proj().Assigned() ? activity.Adr() : TRemote();
            LogInfo(kLog, "Calling kalmor.DocStoreDocument(" + source + ", " + target + "...)");
            app.Call("DocStoreDocument", {TRemote::BStr(source), TRemote::BStr(target), TRemote::Dispatch(root),
                                          TRemote::Dispatch(second), TRemote::BStr(choice.subject),
                                          TRemote::BStr(""), TRemote::Nil()});
            // Without a document store the program stores nothing: the
            // source is deleted only once the store holds the document.
            if (!app.Bool("DocFileExists", {TRemote::BStr(target)}))
                throw Exception(Format("Das Dokument %s wurde nicht im Dokumentenspeicher abgelegt (kein "
                                       "Dokumentenspeicher installiert). Die Datei %s bleibt erhalten.",
                                       {target, source}));
        } else {
            LogInfo(kLog, "Not using DocStore extension (Sharepoint).");
            staged.emplace(source, target, choice.MoveFile);
        }
        // Saved before the form opens, so that a form that cannot open
        // loses nothing.
        app.Call("UpdateDatabase");
        // From here the activity is in the database, so the handler must save its deletion as
        // well.
        activity.SetSuccessful(true);
        if (staged) {
            // Placed only after the save: a rename that fails still throws into the handler, which
            // deletes the saved activity again.
            staged->Place();
            LogInfo(kLog, "CopyFileEx finished");
        } else if (choice.MoveFile) {
            fs::remove(source, error);
        }
    } catch (...) {
        // A failure while cleaning up is only logged, so that the throw at the end still raises
        // the first error.
        try {
            const bool saved = activity.Successful();
            activity.DeleteAktivitaet();
            if (saved) app.Call("UpdateDatabase");
        } catch (const std::exception& e) {
            LogWarn(kLog, Format("the new activity could not be deleted: %s", {e.what()}));
        }
        // Deepest first, since remove deletes a folder only when it is empty; one that has gained
        // other content stays.
        for (const fs::path& created : createdFolders) fs::remove(created, error);
        throw;
    }
    if (choice.openActivity) app.Call("ShowForm", {TRemote::Dispatch(activity.Aktivitaet())});
}

}  // namespace

void SaveToKalmor(const std::string& fileName, IFilingUi& ui, TFilingEnvironment environment) {
    TKalmorHelper kalmor(ui, std::move(environment));
    try {
        LogInfo(kLog, "TxonContext.SaveToKalmor called");
        if (!kalmor.ConnectKalmor(kAddinCaption).Assigned()) return;
        // Set before the filing dialogs, so that their texts follow the language property; "DE"
        // applies when the property is missing.
        Texts().SetLanguage(TRemote::TextOf(kalmor.GetPropertyValue("Language", TRemote::BStr("DE"))));
        std::error_code error;
        TFilingRequest request;
        // The program may run in another working directory, so the path is made absolute. In
        // /home/u, "x/../a.pdf" becomes /home/u/a.pdf.
        request.SourceFile = fs::absolute(fileName, error).lexically_normal().string();
        request.FileName = fs::path(request.SourceFile).filename().string();
        if (!fs::is_regular_file(request.SourceFile, error))
            throw Exception(Format("Die Datei %s existiert nicht.", {request.SourceFile}));
        // A missing property gives the value "empty", HandleOf turns that into 0, and the request
        // then carries no activity type.
        request.ActivityType = TRemote(
            kalmor.Kalmor().Client(),
            TRemote::HandleOf(kalmor.GetPropertyValue("AktivitaetstypDokument", Json{{"vt", "empty"}})));
        const std::optional<TFilingChoice> choice = AskWhereTo(kalmor, request);
        if (choice && choice->IsOk) FileAndRecord(kalmor, request.SourceFile, *choice);
    } catch (const std::exception& e) {
        LogError(kLog, e.what());
        ui.ShowError(e.what(), Tr(kAddinCaption));
    }
    // Reached after an error as well, since the handler above does not rethrow.
    kalmor.ReleaseKalmor();
}

}  // namespace kalmor::filing
