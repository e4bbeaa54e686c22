#pragma once
// The settings of extension libraries: one object of the program
// (GetExtensionProperties) that the extension manager hands to every
// extension object it creates from a library. Through it an extension asks
// whether a setting (a TProperty) exists, reads and writes its value as
// text, creates a setting of a given class with caption, group and selection
// kind, updates an existing one, and removes one that no other installed
// extension declares.
//
// Late-bound callers (IExtensionDispatch, what a library reaches through the
// property bag) find exactly the five members of IExtensionProperties;
// EnsureProperty is reached only through IExtensionProperties2.
// IExtensionProperties3 is declared by the automation interface but not
// offered: asking for it gives nothing.
//
// The selection kind of a setting is given as text: its beginning, in
// capitals, picks the code ("EXTENSION" 6, "PATH" 5, "FILE" 4, "OBJECT" 1,
// "ADRESSE" 2, "ORDNER" 3, else 0), and for EXTENSION and ORDNER the rest
// after one separator is the setting's expression ("Extension:Debi" gives 6
// and "DEBI"). A setting that cannot be made whole is not left behind.
// Main thread only.
#include <string>

#include "base/Interface.h"
#include "base/Variant.h"

namespace kalmor {

inline const InterfaceId IID_IExtensionProperties = "{1F541711-AABD-11D5-84C4-0050DAB53A6C}";
inline const InterfaceId IID_IExtensionProperties2 = "{68A69398-5BE2-4BF1-A148-BF23574A4C80}";
inline const InterfaceId IID_IExtensionProperties3 = "{C5BFE174-F2E0-4C6D-A655-CF54EDEBD96B}";

class IExtensionProperties : public virtual IInterface {
public:
    // Whether a setting of the name (in capitals) exists.
    virtual bool CheckProperty(const std::string& name) = 0;
    // The setting's value as text; "unknown property "%s"" for none.
    virtual Variant GetPropertyValue(const std::string& name) = 0;
    // Sets the value from the text of the value; "unknown property "%s"".
    virtual void SetPropertyValue(const std::string& name, const Variant& value) = 0;
    // A new setting of the class PropType (Property or a class below it,
    // else "invalid property type"); editMethod is not used, an existing
    // setting of the name is not looked for.
    virtual void CreateProperty(const std::string& propType, const std::string& name, const std::string& caption,
                                int32_t group, const std::string& extensionId, const std::string& editMethod,
                                const std::string& auswahlTyp) = 0;
    // Deletes the setting when exactly one installed extension declares it.
    virtual void RemoveProperty(const std::string& name) = 0;
};

class IExtensionProperties2 : public virtual IInterface {
public:
    // Sets caption, group, selection kind and expression of an existing
    // setting and answers true; false (nothing changed) when there is none.
    virtual bool EnsureProperty(const std::string& propType, const std::string& name, const std::string& caption,
                                int32_t group, const std::string& auswahlTyp) = 0;
};

// The one object of the program, made on first use.
InterfacePtr<IExtensionProperties> GetExtensionProperties();

namespace ExtensionPropertiesText {
// The kind code and the expression of a selection-kind text.
int32_t KindCode(const std::string& auswahlTyp);
std::string ExpressionFromKind(const std::string& auswahlTyp);
}  // namespace ExtensionPropertiesText

}  // namespace kalmor
