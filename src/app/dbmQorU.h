#pragma once
// The main data module: the handles of the object space and the logged-in
// user, the shared renderers that forms, grid definitions and list columns
// name ("dbmQOR.MinuteRenderer", found by name in any case), the login
// loop and the wait-cursor counter. Creating it installs its rights-aware
// display, write and modify defaults where the program's renderers look
// for them (the translating renderer's defaults, dbmMultilizerU.h): a value
// the logged-in user may not read shows a placeholder, one he may not
// write cannot be edited.
//
// The defaults go to the string renderer of controls without a renderer of
// their own (binding/KernStringPack.h), the may-modify check of the check box
// (binding/KernCheckBoxPack.h), the may-modify check and the evaluation of the
// picture viewer (binding/KernViewerPack.h: a picture the user may not see
// shows the placeholder), the may-modify check of the edit with buttons
// (binding/xonKernCtrl.h), the lookup combo's may-modify check and link setter
// (binding/xonKernCombo.h), the object grid's evaluation
// (binding/xonKernGrid.h), the report labels' hooks (app/ReportLabelHooks.h)
// and the translating renderer; the module
// takes them away again when it goes. Text written through the defaults runs
// as a string-change command (TCmdChangeString, app/QorCommands.h), under the
// same rights checks as a menu command.
//
// The x-renderers edit the manual override of a derived value, the member
// named by the expression with "x" in front (xWertExt for WertExt): they
// may modify what that member allows, and paint the text green ($008000)
// while it holds a value.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/UserSettings.h"
#include "binding/Color.h"
#include "binding/FormProvider.h"
#include "binding/KernHandles.h"
#include "binding/KernListHandles.h"
#include "binding/KernRenderer.h"
#include "binding/xonKernHandles.h"

namespace kalmor {

class TKernAsStringRenderer;
class TKernDirectElement;
class TKernObject;
class TKernModel;

// A shared renderer of texts: every operation is a handler the module
// gives it; one it does not give answers as a plain text renderer.
class TQorStringRenderer : public TKernRenderer {
    KERN_CLASS(TQorStringRenderer, TKernRenderer)
public:
    explicit TQorStringRenderer(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }

    using TGetAsStringEvent = std::function<std::string(TKernElement* element, int32_t representation,
                                                        const std::string& expression, TKernSubscriber* subscriber)>;
    TGetAsStringEvent OnGetAsString;
    std::function<void(TKernElement* element, const std::string& text, int32_t representation,
                       const std::string& expression)>
        OnSetAsString;
    std::function<bool(char32_t character, int32_t representation)> OnValidateCharacter;
    std::function<bool(const std::string& text, int32_t representation)> OnValidateString;
    // The font colour of the text; nothing for the control's own.
    std::function<std::optional<TColor>(TKernElement* element, int32_t representation, const std::string& expression)>
        OnGetFontColor;
    std::function<TColor(TKernElement* element, TKernSubscriber* subscriber)> OnGetColor;
    std::function<bool(const std::string& shown, const std::string& newText, int32_t representation)> OnIsChanged;
    bool WordWrap = false;

    std::string GetAsString(TKernElement* element, int32_t representation, const std::string& expression,
                            TKernSubscriber* subscriber = nullptr);
    void SetAsString(TKernElement* element, const std::string& text, int32_t representation,
                     const std::string& expression);
    bool ValidateCharacter(char32_t character, int32_t representation);
    bool ValidateString(const std::string& text, int32_t representation);
    std::optional<TColor> GetFontColor(TKernElement* element, int32_t representation, const std::string& expression);
    TColor GetColor(TKernElement* element, TKernSubscriber* subscriber = nullptr);
    bool IsChanged(const std::string& shown, const std::string& newText, int32_t representation);
    void Subscribe(TKernElement* element, int32_t representation, const std::string& expression,
                   TKernSubscriber* subscriber);

private:
    std::string name_;
};

enum class TScreenCursor { crDefault, crHourGlass };

// The program's form registry: made with the first use and freed by the
// main data module.
TFormProvider& MainFormProvider();
void FreeMainFormProvider();

// The read-checked display text of the expression on the element: "####"
// when it may not be read, empty without element or value.
std::string xonRendererGetAsString(TKernElement* element, int32_t representation, const std::string& expression,
                                   TKernSubscriber* subscriber);
// Raises "xonCmdAsStringRenderer used with non KernDirectElement" without
// element; writes the text into the expression's member as a string-change
// command (the member-right error when the user may not write it).
void xonStringRendererSetAsString(TKernElement* element, const std::string& text, int32_t representation,
                                  const std::string& expression);
// Only attributes that allow a change, and of a business object only with
// the logged-in user's write right on the member.
bool xonRendererMayModify(TKernElement* element, int32_t representation, const std::string& expression,
                          TKernSubscriber* subscriber);
// The expression's value and its text, and the user's effective rights.
void xonRendererSubscribe(TKernElement* element, int32_t representation, const std::string& expression,
                          TKernSubscriber* subscriber);
// The read-checked evaluation of the expression on the element into result,
// subscribing the subscriber: false, the result cleared, when the user may
// not read the value (the viewer then shows its placeholder).
bool xonRendererEvaluate(TKernElement* element, const std::string& expression, TKernIndirectElement* result,
                         TKernSubscriber* subscriber);
// Gives a string renderer the four handlers above: the read-checked text,
// writing as a change command, the write right and the subscription.
void AssignStandardStringHandlers(TKernAsStringRenderer& renderer);
// The write check of the combo and edit hooks: false without element; the
// write right for a member of a business object, true for anything else.
bool MemberMayModify(TKernElement* element, const std::string& expression);
// The lookup combo's link setter: the member expression names on element
// (the element for an empty one) must be a single link, else
// "ComboSetAsLink: Element is no SingleLink."; set through the link-change
// command.
void ComboSetAsLink(TKernElement* element, const std::string& expression, TKernObject* object);

// The login loop's answer to a wrong name or password (before translation).
inline constexpr const char* kInvalidLogin =
    "Sie haben einen ungültigen Namen oder ein ungültiges Passwort eingegeben. Geben Sie im folgend Dialogfeld "
    "gültige Namen und Passwort an oder klicken Sie auf Abbrechen.";

// The login loop's warning when a password to remember cannot be stored
// (%s: why).
inline constexpr const char* kPasswordNotSaved = "Das Passwort konnte nicht gespeichert werden: %s";

// The registered dialog of the login loop; its named values "Title", "Name",
// "Password", "Database" (the database section, shown only) and
// "SavePassword" (a boolean); name, password and SavePassword hold the
// entries when it is confirmed.
inline constexpr const char* kLoginDialog = "QorLoginDialog";

class TdbmQOR;
// The program's main data module (the first one made, while it exists);
// nullptr when there is none.
TdbmQOR* dbmQOR();

class TdbmQOR {
public:
    // Creates the handles and the renderers and installs the defaults.
    // hdlQorSystem gets the model (the business model when none is given),
    // is the default system handle, of session "Default"; the start-up
    // controller activates it.
    explicit TdbmQOR(TKernModel* model = nullptr);
    // Frees the form provider and clears the current form element.
    ~TdbmQOR();
    TdbmQOR(const TdbmQOR&) = delete;
    TdbmQOR& operator=(const TdbmQOR&) = delete;

    TKernSystemHandle hdlQorSystem;
    TKernExpressionHandle hdlCurrentFormElement;
    TKernExpressionHandle hdlCurrentUser;
    TKernListHandle hdlBearbeiterAktiv;
    // The users for whom the logged-in user may record (below), on
    // hdlQorSystem.
    TxonListHandle hdlBearbeiterCurrentUser;
    // One language value per language of the program, sorted by text.
    TxonListHandle hdlLanguages;

    // The list of hdlBearbeiterCurrentUser: the users for whom the
    // logged-in user may record, into result; with resubscribe the
    // subscriber follows the session's login. Raises
    // "hdlBearbeiterCurrentUser: QorSession = nil" without a session and
    // "hdlBearbeiterCurrentUser: QorSession.Login = nil" without a login.
    void hdlBearbeiterCurrentUserMakeKernCurrent(TKernIndirectElement* result, bool resubscribe,
                                                 TKernSubscriber* subscriber);

    // The list of hdlLanguages: a new list, owned by result, of one language
    // value per text of the language value set, sorted; of the object space
    // of root (the default one without).
    static void hdlLanguagesMakeKernCurrent(TKernElement* root, TKernIndirectElement* result);

    // Every help request of the program opens the support web page through
    // the GUI helper; answers false (the help system is not called).
    bool HelpRequested();
    static constexpr const char* kSupportPage = "https://support.kalmor.ch/";

    // A renderer by its name, with or without "dbmQOR." in front, in any
    // case; nullptr for another name.
    TQorStringRenderer* FindRenderer(const std::string& name) const;
    TQorStringRenderer& Renderer(const std::string& name) const;
    const std::map<std::string, std::unique_ptr<TQorStringRenderer>>& Renderers() const { return renderers_; }

    // Shows the login dialog until a login succeeds (true) or the user
    // cancels (false). After five wrong logins in a row each further one
    // waits a second longer before it is tried. "Passwort speichern" starts
    // checked while the user's settings remember a password; after a
    // successful login with it checked they remember the name and the
    // password (encrypted, app/UserSettings.h), unchecked they forget the
    // password. A failure to store it is shown and the login stands.
    bool LoginLoop();
    // The login of a name and password; the session's DoLogin unless a
    // test puts another in.
    std::function<bool(const std::string& name, const std::string& password)> Login;
    // The waiting of the login loop (a test counts it instead).
    std::function<void(std::chrono::seconds)> Sleep;
    // The user's settings that remember the login (the user's own unless a
    // test gives a folder).
    std::function<TUserSettings()> UserSettings;

    void BeginWait();
    void EndWait();
    int32_t WaitCount() const { return waitCount_; }
    TScreenCursor ScreenCursor() const { return cursor_; }
    // Told of every change of the screen cursor.
    std::function<void(TScreenCursor)> OnScreenCursor;
    // Makes BeginWait and EndWait the program's wait-cursor hooks.
    void InstallWaitCursorHooks();

private:
    void CreateRenderers();
    void InstallDefaultRenderers();
    void RemoveDefaultRenderers();
    void SetUpLogin();
    bool RemembersPassword() const;
    void KeepLogin(const std::string& name, const std::string& password, bool save);
    TQorStringRenderer& Add(const std::string& name);
    void SetCursor(TScreenCursor cursor);

    std::map<std::string, std::unique_ptr<TQorStringRenderer>> renderers_;  // by upper-case name
    int32_t waitCount_ = 0;
    TScreenCursor cursor_ = TScreenCursor::crDefault;
};

}  // namespace kalmor
