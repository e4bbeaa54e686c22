#pragma once
// Filing a file into the running desktop program: kalmor-file connects to
// the program of the same user through its automation interface, lets the
// user choose where the document belongs, copies or moves the file (into the
// program's document store or a folder) and records a written activity
// (kaSchriftlich) that points to it, linked to the chosen project, phase,
// address and further entries.
//
// The program answers its add-in filing dialog (ShowAddinImportDialog) with
// the refusal "Addin Dialoge werden von Kalmor Classic nicht mehr
// unterstützt."; kalmor-file then shows a filing dialog of its own (the
// IFilingUi's ChooseFiling).
//
// Document-store paths: the program hands a path to its document store when
// the path does not begin with "/" (the store's own paths, "Projekte/X");
// a path that begins with "/" (including "//host/share") is the file system's.
// kalmor-file follows the same rule (docs/FileManagerFiling.md).
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "programs/file/AutomationClient.h"

namespace kalmor::filing {

enum TKontaktart { kaTelefon = 0, kaEmail = 1, kaSchriftlich = 2 };

// What the filing dialog answers (the members of IAddinDialogResult).
struct TFilingChoice {
    bool IsOk = false;
    std::string filename;      // the full target file name
    TRemote selectedItems;     // an object list
    std::string subject;
    bool MoveFile = false;
    TRemote activityType;      // an activity type, or none
    bool openActivity = false;
};

// What the filing asks of the dialog.
struct TFilingRequest {
    std::string SourceFile;    // the full path of the file to file
    std::string FileName;      // its name without folder
    TRemote ActivityType;      // the preset activity type, or none
};

class TKalmorHelper;

// The user's side: questions, messages and the filing dialog.
class IFilingUi {
public:
    virtual ~IFilingUi() = default;
    // Yes (true) or No.
    virtual bool Ask(const std::string& text, const std::string& caption) = 0;
    virtual void ShowError(const std::string& text, const std::string& caption) = 0;
    // The filing dialog of kalmor-file: nothing when the user cancels.
    virtual std::optional<TFilingChoice> ChooseFiling(TKalmorHelper& kalmor, const TFilingRequest& request) = 0;
};

// How kalmor-file reaches the program; tests replace the start and the wait.
struct TFilingEnvironment {
    std::string SocketPath = AutomationSocketPath();
    // Starts the desktop program (no shell); false when it cannot start.
    std::function<bool()> StartProgram;
    std::function<void(std::chrono::milliseconds)> Sleep;
    // How often and how far apart `User` is asked while nobody is logged in.
    int LoginPolls = 600;
    std::chrono::milliseconds LoginPollInterval{100};
    // The pause after a login before the work starts.
    std::chrono::milliseconds SettleAfterLogin{1500};
    // How long a started program may take until its socket answers.
    std::chrono::milliseconds StartTimeout{60000};
};

class TKalmorHelper {
public:
    TKalmorHelper(IFilingUi& ui, TFilingEnvironment environment);

    // The App object of the running program with a logged-in user, or none
    // (the messages have been shown).
    TRemote ConnectKalmor(const std::string& addinCaption);
    void ReleaseKalmor();
    const TRemote& Kalmor() const { return kalmor_; }
    // Whether a program answers on the automation socket.
    bool CheckKalmorRunning();

    // A setting: the user's own value first, then the global one, else the
    // default.
    Json GetPropertyValue(const std::string& propname, const Json& defaultValue);
    bool IsDesktopClient();
    static bool IsPathDocStore(const std::string& path);
    bool DirectoryExists(const std::string& path);
    bool FileExists(const std::string& path);
    bool EnsureDirectory(const std::string& path);

    IFilingUi& Ui() { return ui_; }

private:
    bool WaitForSocket();
    [[noreturn]] void CloudAppMessage();

    IFilingUi& ui_;
    TFilingEnvironment env_;
    TAutomationClient client_;
    TRemote kalmor_;
};

// The activity of one filing.
class TAktivitaetHelper {
public:
    explicit TAktivitaetHelper(TRemote kalmor) : kalmor_(kalmor) {}

    // Takes the dialog's selection apart into address, project and phase.
    void SelectObjects(const TRemote& objectList);
    // Creates the activity with the type object (or none) and its links; the
    // title cut to 255 characters.
    void CreateAktivitaetFromType(const TRemote& typ, const std::string& titel, TKontaktart kontaktart,
                                  const std::string& text);
    void DeleteAktivitaet();

    const TRemote& Aktivitaet() const { return aktivitaet_; }
    const TRemote& Adr() const { return adr_; }
    const TRemote& Proj() const { return proj_; }
    const TRemote& Phase() const { return phase_; }
    bool Successful() const { return successful_; }
    void SetSuccessful(bool value) { successful_ = value; }

private:
    TRemote kalmor_, aktivitaet_, adr_, proj_, phase_, objList_;
    bool successful_ = false;
};

// The first count characters (code points) of a UTF-8 text.
std::string FirstCharacters(const std::string& text, size_t count);

// Files the file (the whole action of the context-menu entry); errors reach
// the user through the ui's error message, never the caller.
void SaveToKalmor(const std::string& fileName, IFilingUi& ui, TFilingEnvironment environment);

}  // namespace kalmor::filing
