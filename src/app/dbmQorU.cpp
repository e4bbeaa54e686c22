/*
 * Supplies the central data module: named renderers that turn model values into cell and edit
 * texts and back, the process-wide rendering defaults, a few object handles, the login dialog loop
 * and the wait cursor. The constructor sets up the handles, fills the renderer map through Add and
 * then installs the default hooks; the destructor takes those hooks out again. A renderer runs its
 * own handler where one is set and otherwise falls back to the xon functions, which evaluate an
 * expression under the user's rights. Cascading renderers show one member but write, colour and
 * check rights through its partner whose name starts with "x".
 */
#include "app/dbmQorU.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "app/AppState.h"
#include "app/QorCommands.h"
#include "app/ReportLabelHooks.h"
#include "app/UserSettings.h"
#include "app/dbmMultilizerU.h"
#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "binding/KernCheckBoxPack.h"
#include "binding/KernStringPack.h"
#include "binding/KernViewerPack.h"
#include "binding/xonKernCombo.h"
#include "binding/xonKernCtrl.h"
#include "binding/xonKernGrid.h"
#include "business/BusinessClasses.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/SettingsByName.h"
#include "business/common/WaitCursor.h"
#include "business/common/dmModelU.h"
#include "business/common/glbProjekt.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RecordableUsers.h"
#include "foundation/AbstractGui.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernMLString.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "kern/KernValueSet.h"
#include "platform/FormatSettings.h"
#include "platform/LocaleText.h"

namespace kalmor {

namespace {

// With constinit the variable must be constant-initialised, so it is ready before the dynamic
// initialiser of any other translation unit could reach it.
constinit ProcessValue<std::unique_ptr<TFormProvider>> mainFormProvider{"MainFormProvider"};
// The first main data module that exists, while it exists.
constinit ProcessValue<TdbmQOR*> mainDataModule{"dbmQOR"};

// TColor keeps blue in the high byte and red in the low one, the reverse of the usual RGB
// notation, which is why 0x0000FF is red and not blue.
constexpr TColor kOverrideGreen{0x008000};
constexpr TColor kPureRed{0x0000FF};
constexpr TColor kLightRed{0x7F7FFF};

// The value of the expression when the user may read it; nullopt when not.
std::optional<TKernDirectElement*> ReadChecked(TKernElement* element, const std::string& expression,
                                               TKernIndirectElement& result, TKernSubscriber* subscriber) {
    // No element counts as "no value", not as "not readable": callers show an empty text for the
    // null pointer and a row of # signs for nullopt.
    if (!element) return nullptr;
    // Subscribing is tied to the subscriber being present, so a plain read without one leaves no
    // subscription behind.
    if (!TryEvaluateOcl(element, expression, &result, subscriber != nullptr, subscriber)) return std::nullopt;
    // The pointer is taken out of result, so the caller has to keep result in scope for as long as
    // it uses the value. A value that is no direct element comes back as null, just like no value.
    return dynamic_cast<TKernDirectElement*>(result.GetValue());
}

TKernAttribute* AttributeOf(TKernElement* element, const std::string& expression) {
    // Gives null both for a missing element and for an expression that ends in something other
    // than an attribute, such as a link. Callers test the one pointer and need no separate check
    // of the element.
    return element ? dynamic_cast<TKernAttribute*>(element->EvaluateExpressionAsDirectElement(expression)) : nullptr;
}

bool IsNullValue(TKernDirectElement* value) {
    // A missing value and an attribute set to null are treated alike; a value that is not an
    // attribute counts as present.
    if (!value) return true;
    auto* attribute = dynamic_cast<TKernAttribute*>(value);
    return attribute && attribute->IsNull();
}

// The write right of the logged-in user on a member of a business object.
bool MemberWriteRight(TKernMember* member, TKernSubscriber* subscriber) {
    auto* owner = dynamic_cast<TBusinessClassesRoot*>(member->GetOwningObject());
    // A member that does not belong to a business object has no rights to ask for and may be
    // written. The subscriber is passed on to the rights check, so the caller decides whether the
    // answer is watched.
    return !owner || owner->CheckMemberRight(BusinessSession(), 2, member, subscriber);
}

// The prefix goes in front of the whole expression: "minutenext" becomes "xminutenext". It
// therefore suits a plain member name and not a path with dots, where it would land on the first
// step.
std::string XMember(const std::string& expression) { return "x" + expression; }

// Representation 1 is the setting "AnzeigeMinuten" + 2; anything outside 2
// to 4 is 2.
int32_t MinuteMode(int32_t representation) {
    // With representation 1 a setting of 0, 1 or 2 gives mode 2, 3 or 4. A setting of 5 would give
    // 7, which is out of range and falls back to 2. Mode 2 is plain minutes, 3 hours and minutes,
    // 4 decimal hours.
    int32_t mode = representation == 1 ? GetIntegerProperty("AnzeigeMinuten") + 2 : representation;
    return mode >= 2 && mode <= 4 ? mode : 2;
}

const char* MinutePlaceholder(int32_t representation) {
    // The placeholder has the shape of the mode in force, so an unreadable cell looks like its
    // readable neighbours.
    switch (MinuteMode(representation)) {
        case 3: return "#:##";
        case 4: return "#.##";
        default: return "##";
    }
}

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool IsSeparator(char32_t c, const std::string& separator) {
    // Compares one character with a one-byte separator; a longer or empty separator matches
    // nothing. The cast to unsigned char keeps a byte above 127 from turning into a huge value
    // when it is widened to char32_t.
    return separator.size() == 1 && c == static_cast<unsigned char>(separator[0]);
}

// The parts of a text before and after the first separator (the time
// separator, else the decimal separator when allowed).
struct TParts {
    std::string Before, After;
    bool Split = false;
};
TParts SplitAt(const std::string& text, bool timeSeparator, bool decimalSeparator) {
    const TFormatSettings& fs = FormatSettings();
    size_t at = std::string::npos;
    // The time separator is looked for first and wins even if a decimal separator stands before
    // it. With ":" and "." the text "1:30.5" is split into "1" and "30.5".
    if (timeSeparator) at = text.find(fs.TimeSeparator);
    if (at == std::string::npos && decimalSeparator) at = text.find(fs.DecimalSeparator);
    // Without a separator the whole text is the front part, so "8" is read as eight hours by the
    // callers that split times.
    if (at == std::string::npos) return {text, "", false};
    // The two separators may differ in length, so the width skipped has to be that of the one
    // found at this position.
    const size_t width = text.find(fs.TimeSeparator) == at && timeSeparator ? fs.TimeSeparator.size()
                                                                            : fs.DecimalSeparator.size();
    return {text.substr(0, at), text.substr(at + width), true};
}

bool IntegerOrEmpty(const std::string& text, int32_t* value = nullptr) {
    int32_t v = 0;
    // Empty text counts as zero, which lets callers accept ":30" or "8:" without special cases.
    // When the text is no integer, the caller's variable is left untouched.
    if (text.empty()) {
        if (value) *value = 0;
        return true;
    }
    if (!TryStrToInt(text, v)) return false;
    if (value) *value = v;
    return true;
}

bool MinuteCharacter(char32_t c, int32_t representation) {
    const TFormatSettings& fs = FormatSettings();
    // A single character is judged without its position, so a minus passes anywhere here.
    // MinuteString sees the whole text and turns down something like "3-4".
    if (c == U'-' || IsDigit(c)) return true;
    switch (MinuteMode(representation)) {
        case 3: return IsSeparator(c, fs.TimeSeparator) || IsSeparator(c, fs.DecimalSeparator);
        case 4: return IsSeparator(c, fs.DecimalSeparator);
        default: return false;
    }
}

bool MinuteString(const std::string& raw, int32_t representation) {
    const std::string text = text::Trim(raw);
    if (text.empty()) return true;
    switch (MinuteMode(representation)) {
        case 3: {
            // Hours and minutes may be parted by either separator here, and either side may be
            // left out. The size of the minute part is not limited, so "1:90" passes.
            TParts p = SplitAt(text, true, true);
            return IntegerOrEmpty(p.Before) && IntegerOrEmpty(p.After);
        }
        case 4: {
            TParts p = SplitAt(text, false, true);
            return IntegerOrEmpty(p.Before) && IntegerOrEmpty(p.After);
        }
        default: return IntegerOrEmpty(text);
    }
}

bool TimeCharacter(char32_t c, int32_t) {
    const TFormatSettings& fs = FormatSettings();
    // Unlike MinuteCharacter this has no minus, since a time of day cannot be negative.
    return IsDigit(c) || IsSeparator(c, fs.TimeSeparator) || IsSeparator(c, fs.DecimalSeparator);
}

// Hour part 0 to 23, minute part 0 to 60, each optional.
bool TimeString(const std::string& raw, int32_t) {
    TParts p = SplitAt(text::Trim(raw), true, true);
    int32_t hours = 0, minutes = 0;
    // Both parts must be integers or empty before their ranges are looked at. "8" passes as 8
    // hours and 0 minutes, while "24:00" fails on the hour.
    if (!IntegerOrEmpty(text::Trim(p.Before), &hours) || !IntegerOrEmpty(text::Trim(p.After), &minutes)) return false;
    return hours >= 0 && hours <= 23 && minutes >= 0 && minutes <= 60;
}

// Hours before the separator and hundredths after it: "8:3" and "8.3" are
// 8 × 60 + 30, "8:05" is 8 × 60 + 5.
int32_t TimeTextToMinutes(const std::string& raw) {
    TParts p = SplitAt(text::Trim(raw), true, true);
    int32_t hours = 0;
    if (!IntegerOrEmpty(text::Trim(p.Before), &hours)) throw Exception(Format("'%s' is not a valid time", {raw}));
    double fraction = 0;
    const std::string after = text::Trim(p.After);
    if (!after.empty()) {
        int32_t digits = 0;
        if (!IntegerOrEmpty(after, &digits) || digits < 0) throw Exception(Format("'%s' is not a valid time", {raw}));
        // Dividing by ten to the number of digits keeps a leading zero meaningful: "3" becomes 0.3
        // and "05" becomes 0.05. Times 100 that gives 30 and 5 minutes.
        fraction = digits / std::pow(10.0, static_cast<double>(after.size()));
    }
    // Rounding instead of cutting matters because fractions such as 0.29 have no exact double;
    // 0.29 * 100 can come out just under 29 and would lose a minute.
    return hours * 60 + static_cast<int32_t>(std::lround(fraction * 100));
}

// Writes minutes into an integer (or float) attribute; empty text sets null.
void SetMinutesText(TKernElement* element, const std::string& expression, const std::string& text,
                    int32_t representation, int32_t roundUnit) {
    TKernAttribute* attribute = AttributeOf(element, expression);
    if (!attribute) throw Exception("MinuteRenderer used with non integer attribute");
    // Empty text is handled before the number is parsed and before the numeric type is checked, so
    // clearing a field means null and not zero minutes.
    if (text::Trim(text).empty()) {
        attribute->SetToNull();
        return;
    }
    // The representation goes to StrToMinutes as it came, not as the mode worked out by
    // MinuteMode. roundUnit is the one difference between the rounding and the "NoRound"
    // renderers.
    const int32_t minutes = StrToMinutes(text, representation, -1, roundUnit);
    if (auto* numeric = dynamic_cast<TBANumeric*>(attribute))
        numeric->SetAsInteger(minutes);
    else
        throw Exception("MinuteRenderer used with non integer attribute");
}

std::optional<TColor> GreenWhenSet(TKernElement* element, const std::string& expression, bool byText) {
    TKernAttribute* x = AttributeOf(element, XMember(expression));
    // No colour at all means that the cell keeps its normal font. Green marks a value that comes
    // from a filled x-member.
    if (!x || x->IsNull()) return std::nullopt;
    // A text member may be set and still be empty. With byText such a member does not count as an
    // override, while numbers and dates need only be non-null.
    if (byText && x->GetStringRepresentation(1).empty()) return std::nullopt;
    return kOverrideGreen;
}

std::string ShowCurrency(TKernDirectElement* value, int decimals) {
    auto* currency = dynamic_cast<TBACurrency*>(value);
    // Asking for the currency type first lets an amount be formatted from its exact value instead
    // of taking a detour through a double.
    if (currency) return CurrToStrNumber(currency->GetAsCurrency(), decimals);
    if (auto* numeric = dynamic_cast<TBANumeric*>(value))
        return CurrToStrNumber(Currency::FromDouble(numeric->GetAsFloat()), decimals);
    return value->GetStringRepresentation(1);
}

Currency CurrencyOf(TKernDirectElement* value) {
    if (auto* currency = dynamic_cast<TBACurrency*>(value)) return currency->GetAsCurrency();
    if (auto* numeric = dynamic_cast<TBANumeric*>(value)) return Currency::FromDouble(numeric->GetAsFloat());
    // Anything that is neither a currency nor a number yields zero instead of an error, so the
    // caller can go on to format it.
    return Currency{};
}

}  // namespace

TFormProvider& MainFormProvider() {
    // Created on first use. After FreeMainFormProvider the next call makes a fresh provider, so a
    // reference kept from before the release must not be used any more.
    if (!*mainFormProvider) *mainFormProvider = std::make_unique<TFormProvider>();
    return **mainFormProvider;
}

void FreeMainFormProvider() { mainFormProvider->reset(); }

// --- the renderer ----------------------------------------------------------

std::string TQorStringRenderer::GetAsString(TKernElement* element, int32_t representation,
                                            const std::string& expression, TKernSubscriber* subscriber) {
    // An own handler replaces the default completely; it has to check the read right itself, as
    // the handlers built by shown do through ReadChecked.
    if (OnGetAsString) return OnGetAsString(element, representation, expression, subscriber);
    return xonRendererGetAsString(element, representation, expression, subscriber);
}

void TQorStringRenderer::SetAsString(TKernElement* element, const std::string& text, int32_t representation,
                                     const std::string& expression) {
    if (OnSetAsString)
        OnSetAsString(element, text, representation, expression);
    else
        xonStringRendererSetAsString(element, text, representation, expression);
}

bool TQorStringRenderer::ValidateCharacter(char32_t character, int32_t representation) {
    // Without a handler each character is accepted, and the same goes for whole texts in
    // ValidateString. That is what makeX relies on when it clears OnValidateString.
    return !OnValidateCharacter || OnValidateCharacter(character, representation);
}

bool TQorStringRenderer::ValidateString(const std::string& text, int32_t representation) {
    return !OnValidateString || OnValidateString(text, representation);
}

std::optional<TColor> TQorStringRenderer::GetFontColor(TKernElement* element, int32_t representation,
                                                       const std::string& expression) {
    return OnGetFontColor ? OnGetFontColor(element, representation, expression) : std::nullopt;
}

TColor TQorStringRenderer::GetColor(TKernElement* element, TKernSubscriber* subscriber) {
    return OnGetColor ? OnGetColor(element, subscriber) : clNone;
}

bool TQorStringRenderer::IsChanged(const std::string& shown, const std::string& newText, int32_t representation) {
    // The default compares the texts as they stand, so "1.5" and "1.50" count as a change.
    // FloatApplyOnlyWhenChangedRenderer replaces this with a comparison of the numbers.
    return OnIsChanged ? OnIsChanged(shown, newText, representation) : shown != newText;
}

void TQorStringRenderer::Subscribe(TKernElement* element, int32_t representation, const std::string& expression,
                                   TKernSubscriber* subscriber) {
    if (OnSubscribe)
        OnSubscribe(element, representation, expression, subscriber);
    else
        xonRendererSubscribe(element, representation, expression, subscriber);
}

// --- the defaults ----------------------------------------------------------

std::string xonRendererGetAsString(TKernElement* element, int32_t representation, const std::string& expression,
                                   TKernSubscriber* subscriber) {
    TKernIndirectElement result;
    std::optional<TKernDirectElement*> value = ReadChecked(element, expression, result, subscriber);
    // The # signs stand for a value the user may not read, and the empty string for no value.
    // Keeping the two apart shows the user that something is there.
    if (!value) return "####";
    return *value ? (*value)->GetStringRepresentation(representation) : std::string();
}

void xonStringRendererSetAsString(TKernElement* element, const std::string& text, int32_t,
                                  const std::string& expression) {
    // A null element fails this test as well, so it ends in the same exception and the command
    // below gets a real element.
    if (!dynamic_cast<TKernDirectElement*>(element))
        throw Exception("xonCmdAsStringRenderer used with non KernDirectElement");
    ExecuteChangeStringCommand(element, expression, text);
}

bool xonRendererMayModify(TKernElement* element, int32_t, const std::string& expression,
                          TKernSubscriber* subscriber) {
    TKernAttribute* attribute = AttributeOf(element, expression);
    // Two separate conditions must hold: the attribute itself has to allow the change, and the
    // user needs the write right on the member. An expression that ends in no attribute cannot be
    // edited.
    if (!attribute || !attribute->CanModify(nullptr)) return false;
    return MemberWriteRight(attribute, subscriber);
}

void xonRendererSubscribe(TKernElement* element, int32_t representation, const std::string& expression,
                          TKernSubscriber* subscriber) {
    if (!element || !subscriber) return;
    // Three things can change the shown text, and each needs its own subscription: the expression
    // may lead to another value, the value's text may change, or the user's rights may change.
    element->SubscribeToExpression(expression, subscriber, true);
    if (TKernDirectElement* value = element->EvaluateExpressionAsDirectElement(expression))
        value->SubscribeToStringRepresentation(representation, subscriber, RequestReevaluate);
    // ReadChecked depends on the rights of the login. Without this subscription a cell would keep
    // its "####" or its old text after the rights have changed.
    if (TQorSession* session = BusinessSession())
        session->SubscribeToExpression("login.EffRights", subscriber, true);
}

bool xonRendererEvaluate(TKernElement* element, const std::string& expression, TKernIndirectElement* result,
                         TKernSubscriber* subscriber) {
    return TryEvaluateOcl(element, expression, result, subscriber != nullptr, subscriber);
}

void AssignStandardStringHandlers(TKernAsStringRenderer& renderer) {
    // The kernel's handler takes a TKernDirectElement while the shared function takes the more
    // general element, so small lambdas adapt the signature.
    renderer.OnSetAsString = [](TKernDirectElement* element, const std::string& text, int32_t representation,
                                const std::string& expression) {
        xonStringRendererSetAsString(element, text, representation, expression);
    };
    renderer.OnMayModify = xonRendererMayModify;
    renderer.OnGetAsString = [](TKernDirectElement* element, int32_t representation, const std::string& expression) {
        // No subscriber is handed in, because this kind of renderer subscribes in a step of its
        // own through OnSubscribe.
        return xonRendererGetAsString(element, representation, expression, nullptr);
    };
    renderer.OnSubscribe = xonRendererSubscribe;
}

bool MemberMayModify(TKernElement* element, const std::string& expression) {
    if (!element) return false;
    TKernElement* target = element;
    // An empty expression means that the element itself is the thing to be edited. With an
    // expression the result must be a member, and a null result throws too.
    if (!expression.empty()) {
        target = element->EvaluateExpressionAsDirectElement(expression);
        if (!dynamic_cast<TKernMember*>(target))
            throw Exception(Format("Assertion failed: %s is no member", {expression}));
    }
    auto* member = dynamic_cast<TKernMember*>(target);
    // An element that is no member, such as a whole object, may be modified. Only the user's right
    // is asked here; whether the attribute itself accepts a change is not part of the answer,
    // unlike in xonRendererMayModify.
    return !member || MemberWriteRight(member, nullptr);
}

void ComboSetAsLink(TKernElement* element, const std::string& expression, TKernObject* object) {
    TKernElement* link = element && !expression.empty() ? element->EvaluateExpressionAsDirectElement(expression)
                                                        : element;
    // The link is evaluated only to check its type before anything changes. The command below gets
    // the original element and expression and not the link found here. A null element leads to the
    // exception as well.
    if (!dynamic_cast<TKernSingleLink*>(link)) throw Exception("ComboSetAsLink: Element is no SingleLink.");
    ExecuteChangeLinkCommand(element, expression, 0, object);
}

// --- the module ------------------------------------------------------------

TdbmQOR* dbmQOR() { return *mainDataModule; }

TdbmQOR::TdbmQOR(TKernModel* model) {
    // A second module leaves the first one registered, so dbmQOR() keeps returning the same object
    // as long as that one lives.
    if (!*mainDataModule) *mainDataModule = this;
    hdlQorSystem.SetName("hdlQorSystem");
    // The caller may bring its own model; without one the business model of the application is
    // used.
    hdlQorSystem.SetKernModel(model ? model : &BusinessModel());
    hdlQorSystem.SetIsDefault(true);
    hdlQorSystem.SetSessionName("Default");
    hdlQorSystem.SetTrackKern(false);
    hdlCurrentFormElement.SetName("hdlCurrentFormElement");
    hdlCurrentUser.SetName("hdlCurrentUser");
    hdlCurrentUser.SetExpression("login");
    hdlBearbeiterAktiv.SetName("hdlBearbeiterAktiv");
    hdlBearbeiterAktiv.SetKernHandle(&hdlQorSystem);
    hdlBearbeiterAktiv.SetExpression("projektbearbeiter->select(aktiv)");
    hdlBearbeiterCurrentUser.SetName("hdlBearbeiterCurrentUser");
    hdlBearbeiterCurrentUser.SetKernHandle(&hdlQorSystem);
    // The list of users depends on the session and not on a fixed expression, so it is worked out
    // in code. The handle is a member of this module, which keeps the captured pointer valid while
    // the handle exists.
    hdlBearbeiterCurrentUser.SetOnMakeKernCurrent(
        [this](TObject*, TKernElement*, const std::string&, TKernSubscriber* subscriber, TKernIndirectElement* result,
               bool resubscribe) { hdlBearbeiterCurrentUserMakeKernCurrent(result, resubscribe, subscriber); });
    hdlLanguages.SetName("hdlLanguages");
    hdlLanguages.SetKernHandle(&hdlQorSystem);
    hdlLanguages.SetExpression("language");
    hdlLanguages.SetOnMakeKernCurrent(
        [](TObject*, TKernElement* root, const std::string&, TKernSubscriber*, TKernIndirectElement* result, bool) {
            hdlLanguagesMakeKernCurrent(root, result);
        });
    CreateRenderers();
    InstallDefaultRenderers();
    InstallReportLabelHooks();
    SetUpLogin();
}

void TdbmQOR::InstallDefaultRenderers() {
    // These are shared objects and hooks, so controls that have no named renderer also follow the
    // rights of the user. Each default or hook set here has its counterpart in
    // RemoveDefaultRenderers; a new one has to be added in both.
    AssignStandardStringHandlers(*DefaultStringRenderer());
    DefaultCheckBoxStateRenderer()->OnMayModify = xonRendererMayModify;
    TKernAsViewerRenderer* viewer = DefaultViewerRenderer();
    viewer->OnMayModify = xonRendererMayModify;
    viewer->OnEvaluate = xonRendererEvaluate;
    SetEditMayModifyHook(MemberMayModify);
    SetComboMayModifyHook(MemberMayModify);
    SetComboSetAsLinkHook(ComboSetAsLink);
    TMainRendererDefaults defaults;
    defaults.GetAsString = xonRendererGetAsString;
    // The event passes the new text last, whereas the shared setter expects it right after the
    // element, so the arguments are reordered here.
    defaults.SetAsString = [](TKernElement* element, int32_t representation, const std::string& expression,
                              const std::string& value) {
        xonStringRendererSetAsString(element, value, representation, expression);
    };
    defaults.MayModify = xonRendererMayModify;
    SetMainRendererDefaults(std::move(defaults));
    // Grid sums count only what the user may read.
    SetGridEvaluateHook([](TKernElement* element, const std::string& expression, TKernIndirectElement* result,
                           bool resubscribe, TKernSubscriber* subscriber) {
        return TryEvaluateOcl(element, expression, result, resubscribe, subscriber);
    });
}

void TdbmQOR::RemoveDefaultRenderers() {
    // Clears the handlers one by one because the renderer objects are shared and stay in
    // existence; only what this module put into them goes away.
    TKernAsStringRenderer* strings = DefaultStringRenderer();
    strings->OnSetAsString = nullptr;
    strings->OnMayModify = nullptr;
    strings->OnGetAsString = nullptr;
    strings->OnSubscribe = nullptr;
    DefaultCheckBoxStateRenderer()->OnMayModify = nullptr;
    TKernAsViewerRenderer* viewer = DefaultViewerRenderer();
    viewer->OnMayModify = nullptr;
    viewer->OnEvaluate = nullptr;
    SetEditMayModifyHook(nullptr);
    SetComboMayModifyHook(nullptr);
    SetComboSetAsLinkHook(nullptr);
    SetMainRendererDefaults({});
    SetGridEvaluateHook(nullptr);
}

void TdbmQOR::SetUpLogin() {
    // The three functions are assignable members, and LoginLoop and its helpers reach the session,
    // the clock and the settings through them. Without a session a login simply fails.
    Login = [](const std::string& name, const std::string& password) {
        TQorSession* session = BusinessSession();
        return session && session->DoLogin(name, password);
    };
    Sleep = [](std::chrono::seconds duration) { std::this_thread::sleep_for(duration); };
    // Each call builds a new settings object, so nobody holds on to values read earlier.
    UserSettings = [] { return TUserSettings(); };
}

TdbmQOR::~TdbmQOR() {
    // Unregistering comes first, so that code running during the rest of the teardown gets null
    // from dbmQOR() and not a half-destroyed module. A module that was never the registered one
    // leaves the pointer alone.
    if (*mainDataModule == this) *mainDataModule = nullptr;
    LogDebug("finalization", "dbmQOR.Destroy, before MainFormProvider.Free");
    // The form provider goes while the handles are still alive; they are members and are destroyed
    // only after this body has run.
    FreeMainFormProvider();
    hdlCurrentFormElement.SetRoot(nullptr);
    RemoveDefaultRenderers();
}

void TdbmQOR::hdlBearbeiterCurrentUserMakeKernCurrent(TKernIndirectElement* result, bool resubscribe,
                                                      TKernSubscriber* subscriber) {
    TQorSession* session = BusinessSession();
    if (!session) throw Exception("Assertion failed: hdlBearbeiterCurrentUser: QorSession = nil");
    TProjektbearbeiter* login = SessionLogin(session);
    if (!login) throw Exception("Assertion failed: hdlBearbeiterCurrentUser: QorSession.Login = nil");
    // The expression starts from the login, so the handle must be evaluated again when another
    // user logs in. The users themselves are subscribed to in the call below.
    if (resubscribe && subscriber) session->SubscribeToExpression("login", subscriber, true);
    GetUsersForCurrentUser(login, result, subscriber, RequestReevaluate);
}

void TdbmQOR::hdlLanguagesMakeKernCurrent(TKernElement* root, TKernIndirectElement* result) {
    // The handle's root may be empty or something other than an object space; the default system
    // then steps in, and only if that is missing too does the call fail.
    auto* system = root ? dynamic_cast<TKernSystem*>(root->GetValue()) : nullptr;
    if (!system) system = TKernSystem::DefaultSystem();
    if (!system) throw Exception("Assertion failed: hdlLanguages: no object space");
    TKernSystemTypeInfo* types = system->GetSystemTypeInfo();
    TKernAttributeTypeInfo* type = types->GetAttributeTypeInfoByCodeName("TBALanguage");
    if (!type) throw Exception("Assertion failed: hdlLanguages: no language type");
    std::vector<std::string> texts;
    {
        // The value list is reached through an instance of the type, so a throwaway element is
        // created for it. The texts are copied out as strings because the element is gone at the
        // end of the block. Without a value list the result is an empty list.
        std::unique_ptr<TKernDirectElement> probe(type->NewDirectElementWithType(nullptr));
        if (TBAValueSetValueList* values = static_cast<TBAValueSet*>(probe.get())->GetValues())
            texts = values->ToStrings(1);
    }
    // Sorted by name for display; names that compare as equal keep the order they have in the
    // value list.
    std::stable_sort(texts.begin(), texts.end(),
                     [](const std::string& a, const std::string& b) { return text::CompareText(a, b) < 0; });
    auto list = std::make_unique<TKernMemberList>(nullptr);
    if (TKernListTypeInfo* listType = types->GetListTypeInfoByElement(type)) list->SetKernType(listType);
    for (const std::string& name : texts) {
        // One free-standing attribute is made for each language and set by its text. Inserting at
        // the current count appends it, and release hands it over to the list.
        std::unique_ptr<TKernDirectElement> language(type->NewDirectElementWithType(nullptr));
        language->SetStringRepresentation(1, name);
        list->InsertElement(list->InternalCount(), language.release());
    }
    // The list was built for this one evaluation, so ownership passes to result; a plain pointer
    // would leave nobody to free it.
    result->SetOwnedValue(list.release());
}

bool TdbmQOR::HelpRequested() {
    GetGuiHelper()->ExecuteUrl(kSupportPage);
    return false;
}

TQorStringRenderer* TdbmQOR::FindRenderer(const std::string& name) const {
    // Lookup ignores case, outer blanks and the module prefix: " dbmQOR.TimeRenderer" becomes
    // "TIMERENDERER". The 7 is the length of "DBMQOR.", and Add stores its keys in upper case to
    // match.
    std::string key = text::UpperCase(text::Trim(name));
    if (key.rfind("DBMQOR.", 0) == 0) key.erase(0, 7);
    auto it = renderers_.find(key);
    return it == renderers_.end() ? nullptr : it->second.get();
}

TQorStringRenderer& TdbmQOR::Renderer(const std::string& name) const {
    TQorStringRenderer* renderer = FindRenderer(name);
    // For callers that cannot work without the renderer; FindRenderer is the variant that answers
    // null for an unknown name.
    if (!renderer) throw Exception(Format("dbmQOR: no renderer %s", {name}));
    return *renderer;
}

TQorStringRenderer& TdbmQOR::Add(const std::string& name) {
    auto& slot = renderers_[text::UpperCase(name)];
    // A renderer already stored under this name is destroyed here, so pointers to it become
    // invalid. The new one lives on the heap, and its reference stays good while the map grows.
    slot = std::make_unique<TQorStringRenderer>(name);
    // Each renderer starts out with the normal rights check. Those with other rules, such as
    // read-only ones, overwrite it after Add has returned.
    slot->OnMayModify = [](TKernElement* element, int32_t representation, const std::string& expression,
                           TKernSubscriber* subscriber) {
        return xonRendererMayModify(element, representation, expression, subscriber);
    };
    return *slot;
}

namespace {

// Adds a renderer of the name to the module (replacing one of that name).
using TAddRenderer = std::function<TQorStringRenderer&(const std::string& name)>;
using TPlaceholder = std::function<std::string(int32_t representation)>;
using TShow = std::function<std::string(TKernDirectElement* value, TKernElement* element, int32_t representation)>;

// A display that shows the placeholder when the value may not be read
// and empty for no value.
TQorStringRenderer::TGetAsStringEvent shown(TPlaceholder placeholder, TShow show) {
    return [placeholder, show](TKernElement* element, int32_t representation, const std::string& expression,
                               TKernSubscriber* subscriber) -> std::string {
        // result has to live until show has returned, because the value passed to show is taken
        // from it.
        TKernIndirectElement result;
        std::optional<TKernDirectElement*> value = ReadChecked(element, expression, result, subscriber);
        if (!value) return placeholder(representation);
        // show is therefore called only with a value that is present and not null, and the show
        // functions below do without such checks.
        if (IsNullValue(*value)) return {};
        return show(*value, element, representation);
    };
}

TPlaceholder fixed(const char* text) {
    // The closure keeps the pointer and not a copy of the characters, so it must be given a string
    // literal or something that lives as long as the renderer.
    return [text](int32_t) { return std::string(text); };
}

decltype(TQorStringRenderer::OnSubscribe) subscribeSetting(const char* setting) {
    return [setting](TKernElement* element, int32_t representation, const std::string& expression,
                     TKernSubscriber* subscriber) {
        xonRendererSubscribe(element, representation, expression, subscriber);
        // The value read is thrown away; the call is made for its subscription. Without it, cells
        // would keep the old minute format after the setting has been switched.
        if (subscriber) GetIntegerProperty(setting, subscriber);
    };
}

// The x-renderer parts: modify and font of the x-member, every text valid.
void makeX(TQorStringRenderer& r, bool greenByText) {
    // Four handlers are replaced: OnMayModify, OnSubscribe, OnValidateString and OnGetFontColor.
    // Call makeX after minuteRenderer or Add, and set any differing handler after makeX, or it is
    // lost.
    r.OnMayModify = [](TKernElement* element, int32_t representation, const std::string& expression,
                       TKernSubscriber* subscriber) {
        return xonRendererMayModify(element, representation, XMember(expression), subscriber);
    };
    r.OnSubscribe = [](TKernElement* element, int32_t representation, const std::string& expression,
                       TKernSubscriber* subscriber) {
        xonRendererSubscribe(element, representation, expression, subscriber);
        // The shown value and the x-member are both watched: the first decides the text, the
        // second the green font and whether editing is allowed.
        xonRendererSubscribe(element, representation, XMember(expression), subscriber);
    };
    r.OnValidateString = nullptr;
    r.OnGetFontColor = [greenByText](TKernElement* element, int32_t, const std::string& expression) {
        return GreenWhenSet(element, expression, greenByText);
    };
}

void onX(TQorStringRenderer& r) {
    // Reading stays with the plain expression and writing goes to the x-member, so an entry
    // becomes an override and leaves the source of the shown value alone.
    r.OnSetAsString = [](TKernElement* element, const std::string& text, int32_t representation,
                         const std::string& expression) {
        xonStringRendererSetAsString(element, text, representation, XMember(expression));
    };
}

// An x-renderer that writes the x-member by default.
void xDefault(const TAddRenderer& add, const std::string& name, TQorStringRenderer::TGetAsStringEvent display,
              bool greenByText) {
    TQorStringRenderer& r = add(name);
    // With a null display the handler stays unset and GetAsString falls back to
    // xonRendererGetAsString, including its "####".
    if (display) r.OnGetAsString = std::move(display);
    makeX(r, greenByText);
    onX(r);
}

TQorStringRenderer::TGetAsStringEvent MinutesShown() {
    return shown([](int32_t representation) { return std::string(MinutePlaceholder(representation)); },
                 [](TKernDirectElement* value, TKernElement*, int32_t representation) {
                     auto* numeric = dynamic_cast<TBANumeric*>(value);
                     // The mode is worked out anew for each text, so a changed setting takes
                     // effect at the next evaluation. Values that are not numeric fall back to
                     // their own text.
                     return numeric ? FormatMinutes(MinuteMode(representation), numeric->GetAsFloat())
                                    : value->GetStringRepresentation(1);
                 });
}

TQorStringRenderer::TGetAsStringEvent CurrencyShown() {
    return shown(fixed("#.##"), [](TKernDirectElement* value, TKernElement*, int32_t) { return ShowCurrency(value, 2); });
}

decltype(TQorStringRenderer::OnSetAsString) minuteSetter(int32_t roundUnit) {
    return [roundUnit](TKernElement* element, const std::string& text, int32_t representation,
                       const std::string& expression) {
        SetMinutesText(element, expression, text, representation, roundUnit);
    };
}

TQorStringRenderer& minuteRenderer(const TAddRenderer& add, const std::string& name, int32_t roundUnit) {
    TQorStringRenderer& r = add(name);
    // All minute renderers start from this set, and the callers then swap out single handlers. The
    // setting is watched because it decides the format for representation 1.
    r.OnGetAsString = MinutesShown();
    r.OnSetAsString = minuteSetter(roundUnit);
    r.OnValidateCharacter = MinuteCharacter;
    r.OnValidateString = MinuteString;
    r.OnSubscribe = subscribeSetting("AnzeigeMinuten");
    return r;
}

// The renderers of minutes: as hours and minutes (by the setting
// AnzeigeMinuten), of services, of cascading x-members, of budgets, and as
// decimal hours.
void AddMinuteRenderers(const TAddRenderer& add) {
    using std::string;
    minuteRenderer(add, "MinuteRenderer", 0);
    minuteRenderer(add, "MinuteRendererNoRound", 1);
    {
        TQorStringRenderer& r = minuteRenderer(add, "MinuteRendererFloat", 1);
        // Float attributes keep parts of a minute, so the text is parsed here instead of by
        // StrToMinutes, which returns whole minutes.
        r.OnSetAsString = [](TKernElement* element, const string& text, int32_t representation,
                             const string& expression) {
            TKernAttribute* attribute = AttributeOf(element, expression);
            auto* number = dynamic_cast<TBAFloat*>(attribute);
            if (!number) throw Exception("MinuteRendererFloat used with non float attribute");
            if (text::Trim(text).empty()) return attribute->SetToNull();
            const int32_t mode = MinuteMode(representation);
            const string trimmed = text::Trim(text);
            double minutes = 0;
            if (mode == 2) {
                minutes = StrToFloat(trimmed);
            } else if (mode == 4) {
                // Decimal hours: "1.5" is stored as 90 minutes.
                minutes = StrToFloat(trimmed) * 60;
            } else {
                TParts p = SplitAt(trimmed, true, false);
                // The sign is taken from the text because a zero hour cannot carry it. "-0:30"
                // gives hours 0 and rest 30, then the factor -1 makes it -30; by the number alone
                // it would become +30.
                const bool negative = !p.Before.empty() && p.Before[0] == '-';
                const double hours = p.Before.empty() || p.Before == "-" ? 0 : std::fabs(StrToFloat(p.Before));
                // The minute part may have decimals, since SplitAt was told to ignore the decimal
                // separator: "1:30.5" gives 90.5.
                const double rest = p.After.empty() ? 0 : StrToFloat(p.After);
                minutes = (hours * 60 + rest) * (negative ? -1 : 1);
            }
            number->SetAsFloat(minutes);
        };
        r.OnValidateString = [](const string& raw, int32_t representation) {
            const string t = text::Trim(raw);
            if (t.empty()) return true;
            double v = 0;
            if (MinuteMode(representation) != 3) return TryStrToFloat(t, v);
            TParts p = SplitAt(t, true, false);
            string hours = p.Before;
            // Only the leading minus is removed, so "-:30" passes, just as the setter accepts a
            // front part that is a bare "-". The hours must be whole, the minutes may have
            // decimals.
            if (!hours.empty() && hours[0] == '-') hours.erase(0, 1);
            return IntegerOrEmpty(hours) && (p.After.empty() || TryStrToFloat(p.After, v));
        };
    }
    {
        TQorStringRenderer& r = minuteRenderer(add, "MinutenExtRenderer", 0);
        r.OnSetAsString = [](TKernElement* element, const string& text, int32_t representation,
                             const string& expression) {
            const string upper = text::UpperCase(expression);
            auto* service = dynamic_cast<TLeistung*>(element);
            // These two members of a service are written through SetMinutenExt, whichever of the
            // two names the column uses. Names are compared in upper case, so the spelling in the
            // form does not matter. Anything else takes the usual path.
            if (service && (upper == "MINUTENEXT" || upper == "XMINUTENEXT")) {
                service->SetMinutenExt(StrToMinutes(text, representation));
                return;
            }
            SetMinutesText(element, expression, text, representation, 0);
        };
        r.OnMayModify = [](TKernElement* element, int32_t representation, const string& expression,
                           TKernSubscriber* subscriber) {
            const bool ext = text::UpperCase(expression) == "MINUTENEXT";
            // For the shown member the right of its x-partner decides, since the two names lead to
            // the same setter above.
            return xonRendererMayModify(element, representation, ext ? "xminutenext" : expression, subscriber);
        };
    }
    for (auto [name, roundUnit] : {std::pair<const char*, int32_t>{"CascMinuteRenderer", 0},
                                   std::pair<const char*, int32_t>{"CascMinuteRendererNoRound", 1}}) {
        // The order matters: minuteRenderer lays down the minute handlers, makeX replaces the
        // rights, subscription, check and font parts, and the setter that writes to the x-member
        // comes last.
        TQorStringRenderer& r = minuteRenderer(add, name, roundUnit);
        makeX(r, false);
        // The init capture copies the loop's value into the lambda, which lives on in the renderer
        // long after the loop is over.
        r.OnSetAsString = [unit = roundUnit](TKernElement* element, const string& text, int32_t representation,
                                      const string& expression) {
            SetMinutesText(element, XMember(expression), text, representation, unit);
        };
    }
    // The same renderer is registered under two spellings, so a lookup by either name succeeds.
    for (const char* name : {"BudgetMinuteRender", "BudgetMinuteRenderer"}) {
        TQorStringRenderer& r = minuteRenderer(add, name, 0);
        makeX(r, false);
        r.OnSetAsString = [](TKernElement* element, const string& text, int32_t representation,
                             const string& expression) {
            auto* phase = dynamic_cast<TProjektPhase*>(element);
            if (!phase) throw Exception("Assertion failed: BudgetMinuteRenderer needs a TProjektPhase");
            const string trimmed = text::Trim(text);
            // The phase takes the plan value as text: what the user typed is first converted to
            // whole minutes and then written out as digits. Empty text is passed on as empty and
            // not as "0".
            phase->ChangePlanWert(expression,
                                  trimmed.empty() ? string() : std::to_string(StrToMinutes(trimmed, representation)));
        };
    }
    {
        TQorStringRenderer& r = add("DezimalRenderer");
        r.OnGetAsString = shown(fixed("#.##"), [](TKernDirectElement* value, TKernElement*, int32_t) {
            auto* numeric = dynamic_cast<TBANumeric*>(value);
            if (!numeric) return value->GetStringRepresentation(1);
            const auto minutes = static_cast<int64_t>(numeric->GetAsFloat());
            // Currency counts in ten-thousandths, so the hours are built from integers without
            // rounding noise. 90 minutes give 1 * 10000 + 30 * 10000 / 60 = 15000, which is 1.50.
            // Parts of a minute were cut off in the line above.
            const Currency hours = Currency::FromScaled((minutes / 60) * 10000 + (minutes % 60) * 10000 / 60);
            return CurrToStrNumber(hours, 2);
        });
        // Display only; there is no way back from these decimal hours to minutes, so editing is
        // refused whatever the user's rights are.
        r.OnMayModify = [](TKernElement*, int32_t, const string&, TKernSubscriber*) { return false; };
    }
}

// The renderers of times of day, dates and moments.
void AddTimeRenderers(const TAddRenderer& add) {
    using std::string;
    {
        TQorStringRenderer& r = add("TimeRenderer");
        r.OnGetAsString = shown(fixed("##:##"), [](TKernDirectElement* value, TKernElement*, int32_t) -> string {
            auto* number = dynamic_cast<TBAInteger*>(value);
            if (!number) return value->GetStringRepresentation(1);
            const int32_t minutes = number->GetAsInteger();
            // A negative number is no time of day and is shown as empty.
            if (minutes < 0) return {};
            // The value counts minutes from midnight: 485 is 8 hours and 5 minutes, and the
            // two-digit format makes it "8:05" with ":" as separator.
            return Format("%d%s%.2d", {minutes / 60, FormatSettings().TimeSeparator, minutes % 60});
        });
        r.OnSetAsString = [](TKernElement* element, const string& text, int32_t, const string& expression) {
            auto* number = dynamic_cast<TBAInteger*>(AttributeOf(element, expression));
            if (!number) throw Exception("TimeRenderer used with non integer attribute");
            if (text::Trim(text).empty()) return number->SetToNull();
            number->SetAsInteger(TimeTextToMinutes(text));
        };
        r.OnValidateCharacter = TimeCharacter;
        r.OnValidateString = TimeString;
    }
    auto setTimeOfDay = [](TKernElement* element, const string& text, int32_t, const string& expression) {
        auto* date = dynamic_cast<TBADateTime*>(AttributeOf(element, expression));
        if (!date) throw Exception("TimePartRenderer used with non date-time attribute");
        if (text::Trim(text).empty()) return date->SetToNull();
        // A TDateTime has the day before the decimal point and the time after it. Taking the floor
        // keeps the day, and the new time is added: 45000.25 set to six in the evening becomes
        // 45000.75. A null value starts from day 0.
        const TDateTime day = date->IsNull() ? 0 : std::floor(date->GetAsDateTime());
        date->SetAsDateTime(day + ClockTextToTime(text));
    };
    {
        TQorStringRenderer& r = add("TimePartRenderer");
        r.OnGetAsString = shown(fixed("##:##"), [](TKernDirectElement* value, TKernElement*, int32_t) {
            auto* date = dynamic_cast<TBADateTime*>(value);
            // In this format nn means minutes, as mm would be the month. The hour has no leading
            // zero here, unlike in the renderers that use hh.
            return date ? FormatDateTime("h:nn", date->GetAsDateTime()) : value->GetStringRepresentation(1);
        });
        r.OnSetAsString = setTimeOfDay;
        r.OnValidateCharacter = TimeCharacter;
        r.OnValidateString = TimeString;
    }
    {
        TQorStringRenderer& r = add("DatePartRenderer");
        // The mirror image of setTimeOfDay: the day is replaced and the time kept. Display stays
        // with the default, as no OnGetAsString is set.
        r.OnSetAsString = [](TKernElement* element, const string& text, int32_t, const string& expression) {
            auto* date = dynamic_cast<TBADateTime*>(AttributeOf(element, expression));
            if (!date) throw Exception("DatePartRenderer used with non date-time attribute");
            if (text::Trim(text).empty()) return date->SetToNull();
            TDateTime day = 0;
            // The text is checked before the attribute is touched, so a wrong date leaves the old
            // value in place.
            if (!TryStrToDate(text::Trim(text), day)) throw Exception(Format("'%s' is not a valid date", {text}));
            const TDateTime time = date->IsNull() ? 0 : date->GetAsDateTime() - std::floor(date->GetAsDateTime());
            // The floor drops any time of day in the parsed value, so the sum holds just the old
            // time: 45000.75 set to day 45010 gives 45010.75.
            date->SetAsDateTime(std::floor(day) + time);
        };
    }
    {
        TQorStringRenderer& r = add("DateAndTimeRenderer");
        r.OnGetAsString = shown(fixed("#"), [](TKernDirectElement* value, TKernElement*, int32_t) {
            auto* date = dynamic_cast<TBADateTime*>(value);
            const TFormatSettings& fs = FormatSettings();
            return date ? FormatDateTime(fs.ShortDateFormat + " hh:nn", date->GetAsDateTime())
                        : value->GetStringRepresentation(1);
        });
        r.OnMayModify = [](TKernElement*, int32_t, const string&, TKernSubscriber*) { return false; };
    }
    {
        TQorStringRenderer& r = add("rndPraesTime");
        r.OnGetAsString = shown(fixed("##:##"), [](TKernDirectElement* value, TKernElement* element, int32_t) -> string {
            auto* presence = dynamic_cast<TPraesenzZeit*>(element);
            auto* date = dynamic_cast<TBADateTime*>(value);
            if (!presence || !date) return "##:##";
            const TDateTime moment = date->GetAsDateTime();
            auto* day = dynamic_cast<TBADateTime*>(element->EvaluateExpressionAsDirectElement("datum"));
            // The moment is compared with the day of the presence entry. If it falls on another
            // day, for instance when work ends after midnight, or if the day is missing, the date
            // is shown as well, as a bare time would mislead.
            const bool sameDay = day && !day->IsNull() && std::floor(day->GetAsDateTime()) == std::floor(moment);
            return FormatDateTime(sameDay ? "hh:nn" : "dd.mm.yy, hh:nn", moment);
        });
        r.OnSetAsString = setTimeOfDay;
    }
}

// The renderers of amounts and rates.
void AddAmountRenderers(const TAddRenderer& add) {
    using std::string;
    const auto currencyShown = CurrencyShown();
    {
        TQorStringRenderer& r = add("TwoDigitCurrencyRenderer");
        r.OnGetAsString = currencyShown;
    }
    auto ansatzShown = shown(fixed("#.##"), [](TKernDirectElement* value, TKernElement*, int32_t) {
        const Currency rate = CurrencyOf(value);
        // Scaled counts ten-thousandths, so a remainder by 100 means there are digits past the
        // second decimal. 12.5000 is 125000 with remainder 0 and shows two decimals; 12.3450 is
        // 123450 with remainder 50 and shows four.
        const bool more = GetBoolProperty("AnsaetzeNichtRunden") || rate.Scaled % 100 != 0;
        return CurrToStrNumber(rate, more ? 4 : 2);
    });
    {
        TQorStringRenderer& r = add("AnsatzRenderer");
        r.OnGetAsString = ansatzShown;
        r.OnSubscribe = [](TKernElement* element, int32_t representation, const string& expression,
                           TKernSubscriber* subscriber) {
            xonRendererSubscribe(element, representation, expression, subscriber);
            // Read for the subscription alone, as the number of decimals depends on this setting.
            if (subscriber) GetBoolProperty("AnsaetzeNichtRunden", subscriber);
        };
    }
    xDefault(add, "CascAnsatzRenderer", ansatzShown, false);
    {
        TQorStringRenderer& r = add("ProjektEintragWertRenderer");
        r.OnGetAsString = currencyShown;
        r.OnSetAsString = [](TKernElement* element, const string& text, int32_t, const string& expression) {
            auto* entry = dynamic_cast<TProjektEintrag*>(element);
            Currency value;
            // A text that is no amount, or an element of another type, is dropped without a
            // message and the entry stays as it was. Thousand separators go first, because a
            // grouped number would not parse.
            if (!entry || !TryStrToCurr(RemoveThousandSeparators(text::Trim(text)), value)) return;
            const string upper = text::UpperCase(expression);
            // Just these two amounts can be written, each under its plain or its x-name; for other
            // expressions nothing happens.
            if (upper == "WERTINT" || upper == "XWERTINT")
                entry->SetWertInt(value);
            else if (upper == "WERTEXT" || upper == "XWERTEXT")
                entry->SetWertExt(value, true);
        };
        r.OnMayModify = [](TKernElement* element, int32_t, const string& expression, TKernSubscriber* subscriber) {
            auto* member = element ? dynamic_cast<TKernMember*>(element->EvaluateExpressionAsDirectElement(expression))
                                   : nullptr;
            // Only the user's right counts here, not the attribute's CanModify, and an expression
            // that yields no member does not block editing.
            return !member || MemberWriteRight(member, subscriber);
        };
    }
    xDefault(add, "CascCurrencyRenderer", currencyShown, false);
    {
        TQorStringRenderer& r = add("BudgetWertRenderer");
        r.OnGetAsString = currencyShown;
        makeX(r, false);
        r.OnSetAsString = [](TKernElement* element, const string& text, int32_t, const string& expression) {
            auto* phase = dynamic_cast<TProjektPhase*>(element);
            if (!phase) throw Exception("Assertion failed: BudgetWertRenderer needs a TProjektPhase");
            // The phase gets the typed text unchanged and has to interpret it;
            // BudgetMinuteRenderer converts to minutes before the same call.
            phase->ChangePlanWert(expression, text);
        };
    }
}

// The renderers of texts, cascading texts and dates, changed numbers and the
// first column of grids.
void AddTextRenderers(const TAddRenderer& add) {
    using std::string;
    // Texts ask for greenByText, so an x-member that is set but empty does not turn the font
    // green. For the dates below, being non-null is enough.
    xDefault(add, "CascStringRenderer", nullptr, true);
    xDefault(add, "CascDateTimeRenderer", nullptr, false);
    {
        TQorStringRenderer& r = add("CascStringRendererTranslate");
        makeX(r, true);
        r.OnGetAsString = [](TKernElement* element, int32_t representation, const string& expression,
                             TKernSubscriber*) -> string {
            if (!element) return {};
            // The stored text serves as the key for the translation, and the result is shown in
            // the user's language without being written back.
            return Translate(element->EvaluateExpressionAsString(expression, representation));
        };
        r.OnSetAsString = [](TKernElement* element, const string& text, int32_t representation,
                             const string& expression) {
            if (TKernDirectElement* target = element ? element->EvaluateExpressionAsDirectElement(expression) : nullptr)
                target->SetStringRepresentation(representation, text);
        };
    }
    {
        TQorStringRenderer& r = add("MultilineRenderer");
        // Wrapping is the one difference; text, rights and subscriptions stay with the defaults.
        r.WordWrap = true;
    }
    {
        TQorStringRenderer& r = add("FloatApplyOnlyWhenChangedRenderer");
        r.OnGetAsString = shown(fixed("#"), [](TKernDirectElement* value, TKernElement*, int32_t) {
            auto* numeric = dynamic_cast<TBANumeric*>(value);
            return numeric ? FloatToStr(numeric->GetAsFloat()) : value->GetStringRepresentation(1);
        });
        r.OnSetAsString = [](TKernElement* element, const string& text, int32_t representation,
                             const string& expression) {
            if (TKernDirectElement* target = element ? element->EvaluateExpressionAsDirectElement(expression) : nullptr)
                target->SetStringRepresentation(representation, text);
        };
        r.OnIsChanged = [](const string& shown, const string& newText, int32_t) {
            // Clearing the field counts as a change whatever was shown before, so an emptied cell
            // is passed on.
            if (text::Trim(newText).empty()) return true;
            Currency before, after;
            const bool a = TryStrToCurr(text::Trim(shown), before), b = TryStrToCurr(text::Trim(newText), after);
            // Comparing as currency ignores how the number is written: "1.50" and "1.5" are both
            // 15000, so nothing is applied. Differences beyond the fourth decimal are lost and
            // count as no change.
            return a != b || before.Scaled != after.Scaled;
        };
    }
    {
        // The text as the default steps give it (a value the user may not
        // read shows "####"); the colour follows the entry's state.
        TQorStringRenderer& r = add("rndGridFirstColumn");
        r.OnGetColor = [](TKernElement* element, TKernSubscriber* subscriber) -> TColor {
            auto* entry = dynamic_cast<TUserEintrag*>(element);
            if (!entry) return TColor{0};
            auto* aktiv = dynamic_cast<TBABoolean*>(entry->FindMemberByName("aktiv"));
            TBABoolean* valid = entry->IsValidMember();
            // The colour depends on two members, and both are watched before it is worked out, so
            // the cell is repainted when either one changes.
            if (subscriber) {
                if (aktiv) entry->SubscribeToExpression("aktiv", subscriber, true);
                entry->SubscribeToExpression("isValid", subscriber, true);
            }
            // Unknown validity counts as invalid, whereas a missing or unset "aktiv" counts as
            // active. So an entry is greyed only when it is explicitly inactive.
            const bool isValid = !valid->IsNull() && valid->GetAsBoolean();
            const bool active = !aktiv || aktiv->IsNull() || aktiv->GetAsBoolean();
            // Red signals an invalid entry and the paler shade an inactive one: active gives
            // button face or pure red, inactive gives button shadow or light red.
            if (active) return isValid ? clBtnFace : kPureRed;
            return isValid ? clBtnShadow : kLightRed;
        };
    }

}

}  // namespace

void TdbmQOR::CreateRenderers() {
    // The groups receive this function instead of the module, which keeps them free of its
    // internals. The names are distinct across the groups, so the order of the calls does not
    // matter.
    const TAddRenderer add = [this](const std::string& name) -> TQorStringRenderer& { return Add(name); };
    AddAmountRenderers(add);
    AddMinuteRenderers(add);
    AddTimeRenderers(add);
    AddTextRenderers(add);
}

bool TdbmQOR::LoginLoop() {
    const std::string title = GetTranslatedAppTitle() + " Login";
    std::string name, password;
    bool save = RemembersPassword();
    // The name of the last login is offered again.
    try {
        name = UserSettings().LoginName();
    } catch (const std::exception& error) {
        // Unreadable settings must not keep anyone from logging in; the dialog then just starts
        // with an empty name.
        LogWarn("login", std::string("the user's login settings cannot be read: ") + error.what());
    }
    // The database as the user knows it: the instance's name, else where
    // it lies, else the section of the settings that names it.
    std::string database = glbProjekt::InstanceName();
    if (database.empty()) database = hdlQorSystem.GetDatabaseName();
    if (database.empty()) database = DbSectionName();
    int failures = 0;
    for (;;) {
        // A fresh set of values is built for each round from what was typed last, so after a
        // failure the user can correct the entry. The dialog writes its answers into the same
        // object, and they are read back below.
        InterfacePtr<TDialogValues> values(new TDialogValues);
        values->SetItem("Title", Variant(title));
        values->SetItem("Name", Variant(name));
        values->SetItem("Password", Variant(password));
        values->SetItem("Database", Variant(database));
        values->SetItem("SavePassword", Variant(save));
        const Variant answer =
            GetGuiHelper()->ShowRegisteredDialog(kLoginDialog, {Variant(InterfacePtr<IInterface>(values))});
        // Cancelling is the one way out without a login; otherwise the loop runs until one
        // succeeds.
        if (answer.IsEmptyOrNull() || answer.AsInteger() == 0) return false;
        // An item may come back empty or null, and it is then taken as an empty string and not
        // converted.
        name = values->Item("Name").IsEmptyOrNull() ? std::string() : values->Item("Name").AsString();
        password = values->Item("Password").IsEmptyOrNull() ? std::string() : values->Item("Password").AsString();
        const Variant saveItem = values->Item("SavePassword");
        save = !saveItem.IsEmptyOrNull() && saveItem.AsBoolean();
        // The first five attempts go through at once. With five failures behind it the sixth waits
        // 1 second, the seventh 2 seconds, and so on, with no upper limit. The wait comes before
        // the login is tried, so it also delays a correct password.
        if (failures >= 5) Sleep(std::chrono::seconds(failures - 4));
        if (Login(name, password)) {
            LogInfo("login", "Login Dialog erfolgreich. Name = " + name);
            // Saved only after the login has succeeded, so a mistyped name or password does not
            // reach the settings.
            KeepLogin(name, password, save);
            return true;
        }
        ++failures;
        LogWarn("login", "Login Dialog nicht erfolgreich. Name = " + name);
        GetGuiHelper()->MsgBox(
            Translate(kInvalidLogin), GetTranslatedAppTitle(), {TMsgButtons::Ok, TMsgIcon::Warning});
    }
}

bool TdbmQOR::RemembersPassword() const {
    try {
        // Decides whether the box for saving the password starts out ticked: it does if a password
        // is stored already. The stored password itself is not put into the dialog.
        return !UserSettings().LoginPassword().empty();
    } catch (const std::exception& error) {
        LogWarn("login", std::string("the user's login settings cannot be read: ") + error.what());
        return false;
    }
}

void TdbmQOR::KeepLogin(const std::string& name, const std::string& password, bool save) {
    try {
        TUserSettings user = UserSettings();
        // The name is kept regardless of the box. With the box cleared a stored password is wiped,
        // and if none is stored the write is left out.
        user.SetLoginName(name);
        if (save)
            user.SetLoginPassword(password);
        else if (!user.LoginPassword().empty())
            user.SetLoginPassword({});
    } catch (const std::exception& error) {
        // The login stands; only the remembering failed (the message names
        // the file, never the password). A name not remembered is not worth
        // a message.
        if (!save) {
            LogWarn("login", std::string("the login name cannot be remembered: ") + error.what());
            return;
        }
        LogWarn("login", std::string("the login password cannot be remembered: ") + error.what());
        GetGuiHelper()->MsgBox(Format(Translate(kPasswordNotSaved), {std::string(error.what())}),
                               GetTranslatedAppTitle(), {TMsgButtons::Ok, TMsgIcon::Warning});
    }
}

void TdbmQOR::SetCursor(TScreenCursor cursor) {
    // The cursor is remembered even when no handler is attached to display it.
    cursor_ = cursor;
    if (OnScreenCursor) OnScreenCursor(cursor);
}

void TdbmQOR::BeginWait() {
    // Waits can be nested, so they are counted. After two BeginWait calls the first EndWait leaves
    // a count of 1 and the hourglass stays; the second brings the normal cursor back.
    ++waitCount_;
    SetCursor(TScreenCursor::crHourGlass);
}

void TdbmQOR::EndWait() {
    // An EndWait without its BeginWait does not push the count below zero; otherwise the next wait
    // would end at the wrong moment.
    if (waitCount_ > 0) --waitCount_;
    if (waitCount_ == 0) SetCursor(TScreenCursor::crDefault);
}

void TdbmQOR::InstallWaitCursorHooks() {
    // The hooks hold a pointer to this module, so it has to be alive whenever a wait cursor is
    // started or ended through them.
    SetWaitCursorHooks([this] { BeginWait(); }, [this] { EndWait(); });
}

}  // namespace kalmor
