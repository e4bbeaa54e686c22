#pragma once
// What the address classes share beyond their generated declarations: the
// expansion of address layout templates, the checked evaluation of their
// placeholders, the boolean settings they read, and the telephony service
// that normalises and dials numbers.
//
// BAdressen.cpp (address entries, postal addresses, layouts, patterns, communication means,
// postcodes) and BQorAdressen.cpp (firms, persons, contacts, couples, simple addresses, the
// contact link types) hold the bodies. business/addresses/BAdressen.h has what they share: the
// layout template expansion, the number normalisation, and the services they take from around
// them, each with a start value that tests may replace: SetAddressServices (the read-checked
// evaluation of the evaluator pool, ExpandExpressionText, settings by name; loaded extensions
// answer none until the extension manager exists) and SetTelephony (normalisation; dialling does
// nothing until there is a telephony line).
//
// The stored copies (Alias, Standard...) are kept in the member-change reactions; those
// reactions may run more than once for one change, so they are written to give the same result
// when repeated.
//
// Addresses, layouts and communication means take their entry's right of the same kind as for
// any member (CheckRight with "*"), so the address right kinds and rights entries decide and a
// refused placeholder shows "#"; the expanded layout text AdressText is a plain String, so its
// blanks and line breaks at either end stay.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kalmor {

class TKernElement;
class TKernSubscriber;
class TAdressLayout;
class TLinkRolle;
class TLinkTyp;
class TKernObject;
class TKommMittel;

// The value of a placeholder, asked for the name between two "%" signs.
using TAdrPlaceholderValue = std::function<std::string(const std::string& name)>;

// Expands a layout template: every "%name%" is replaced by its value ("%%"
// gives "%"); a blank right after a placeholder with an empty value is
// dropped; a "%" without a closing one ends the scan and the rest stays as
// it is. Double line breaks ("\r\n\r\n") are then collapsed, repeatedly.
std::string ExpandAdressTemplate(const std::string& tmpl, const TAdrPlaceholderValue& value);

// The result of a read-checked expression evaluation on an element.
enum class TAdrEvalResult { Value, Refused, Failed };

// What the address classes take from the services around them: the
// read-checked evaluation of expressions, the expansion of %expression%
// texts, system settings by name, and the extensions that are loaded. A
// member left empty falls back to its
// start value; tests put their own in place.
struct TAddressServices {
    // Evaluates the expression on the element with the read check of the
    // logged-in user; text receives the value's text (empty for none).
    // Failed when the expression raises, Refused when the user may not read
    // the value. Start value: the checked evaluation of the evaluator pool.
    std::function<TAdrEvalResult(TKernElement* element, const std::string& expression, TKernSubscriber* subscriber,
                                 std::string& text)>
        EvaluateChecked;
    // Every %expression% of the text evaluated on the element and replaced by
    // its text ("%%" is "%"). Start value: ExpandExpressionText.
    std::function<std::string(const std::string& text, TKernElement* element, TKernSubscriber* subscriber)> ExpandText;
    // Boolean and object-valued system settings ("EffFirmaStringrepOrt",
    // "TeleDialWithURI", "DebiKondition", ...), the subscriber following the
    // setting. Start values: the settings by name of the object space.
    std::function<bool(const std::string& name, TKernSubscriber* subscriber)> BoolSetting;
    std::function<TKernObject*(const std::string& name, TKernSubscriber* subscriber)> ObjectSetting;
    // Loaded extensions: debtor and creditor accounting (start values: the
    // extension manager's answers), dialling, and whether an extension entry
    // of the kind exists (start values: false).
    std::function<bool()> HasDebiExtension;
    std::function<bool()> HasKrediExtension;
    std::function<bool()> HasDialExtension;
    std::function<bool(const std::string& kind)> HasExtensionEntry;
};
void SetAddressServices(TAddressServices services);
const TAddressServices& AddressServices();

TAdrEvalResult EvaluateAdrChecked(TKernElement* element, const std::string& expression, TKernSubscriber* subscriber,
                                  std::string& text);
bool AdrBoolSetting(const std::string& name, TKernSubscriber* subscriber = nullptr);

// The value of a placeholder of an address layout: evaluated on the layout's
// address, else on its entry; "?" when both fail, "#" when the value may not
// be read, empty without layout.
std::string EvalAdrExpression(TAdressLayout* layout, const std::string& expression, TKernSubscriber* subscriber);

// The telephony of the program as the address classes see it.
struct TTelephony {
    // The number normalised: country code and national number joined (the start value adds a
    // leading "+" and raises for a number it cannot normalise; app/dmTapi.h adds none).
    std::function<std::string(const std::string& number)> NormalizeNumber;
    // Dials the number of the communication means on a telephony line.
    std::function<void(TKommMittel* means)> DialKommMittel;
};
// The start value normalises with NormalizeTelephoneNumber (country code
// "41") and dials nothing: there is no telephony line.
void SetTelephony(TTelephony telephony);
const TTelephony& Telephony();

// The normalisation: a trunk prefix "(0)", blanks, ".", "-", "/" and brackets
// are dropped; a
// leading "+" or "00" starts the country code, a single leading "0" the
// national number of the given country; anything else that is not a digit,
// or no digits at all, raises "Nummer kann nicht normalisiert werden: %s".
std::string NormalizeTelephoneNumber(const std::string& number, const std::string& countryCode);

// The statement that rebuilds the stored aliases of one address class on the
// table adresseintrag (all of them, or only the empty ones), in the dialect
// of SqlHelper(); SqlUpdateAlias runs them in this order.
struct TAliasUpdate {
    std::string ClassName;
    std::vector<std::string> Lines;
};
std::vector<TAliasUpdate> AliasUpdateStatements(bool updateAll);

// The names in the spelling of the object's own members (expression names
// compared without regard to case); a name that no member has is left out.
std::vector<std::string> AdressMemberSpellings(const TKernObject* object, const std::vector<std::string>& names);

}  // namespace kalmor
