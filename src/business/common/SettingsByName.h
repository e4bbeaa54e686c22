#pragma once
// The settings of the object space by name, as business classes, renderers,
// forms and scripts read and write them: the logged-in user's copy of a
// per-user setting where one exists.
#include <cstdint>
#include <string>
#include <vector>

#include "base/Variant.h"
#include "kern/KernSubscription.h"

namespace kalmor {

class TKernObject;
class TKernSubscriber;

// The choices of a choice setting's list (its comma text): entries
// separated by commas, an entry in double quotes may hold commas and blanks
// ("" is one quote).
std::vector<std::string> ChoiceEntries(const std::string& text);

// --- Settings by name ----------------------------------------------------
// The setting found by name, the logged-in user's copy of a per-user setting
// when one exists; the subscriber is subscribed to its value with the
// requested event.
bool GetBoolProperty(const std::string& name, TKernSubscriber* subscriber = nullptr, int32_t requestedEvent = RequestReevaluate);
int32_t GetIntegerProperty(const std::string& name, TKernSubscriber* subscriber = nullptr, int32_t requestedEvent = RequestReevaluate);
TDateTime GetDateTimeProperty(const std::string& name, TKernSubscriber* subscriber = nullptr,
                              int32_t requestedEvent = RequestReevaluate);
TKernObject* GetObjectProperty(const std::string& name, TKernSubscriber* subscriber = nullptr,
                               int32_t requestedEvent = RequestReevaluate);
std::string GetPropertyAsString(const std::string& name, TKernSubscriber* subscriber = nullptr,
                                int32_t requestedEvent = RequestReevaluate);
// A missing setting or one of another kind raises "falscher Propertyname %s".
void SetBoolProperty(const std::string& name, bool value);
void SetStringProperty(const std::string& name, const std::string& value);
void SetObjectProperty(const std::string& name, TKernObject* object);
// The form in which masked settings store their values: "{S1}" + the text
// sealed with the installation key (foundation/SecretBox.h; a key that
// cannot be used is an ESecretKeyError). Raises "Der Wert ist zu lang." for
// a text whose sealed form does not fit the stored text (255 bytes).
std::string MaskedSettingStoredForm(const std::string& clear);
// The clear text of a stored form: the sealed one, or the older scrambled
// form of xonIniFile under the key of masked settings (still read; the
// setting's next save stores it sealed).
std::string MaskedSettingClearText(const std::string& stored);
// Whether the stored form is the sealed one.
bool IsSealedMaskedSetting(const std::string& stored);

}  // namespace kalmor
