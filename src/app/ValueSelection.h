#pragma once
// Filling a field by its selection type (the value set "AuswahlTyp": 1
// "Objektauswahl", 2 "Adressenauswahl", 3 "Kalmor Ordner", 4 "Fileauswahl",
// 5 "Ordnerauswahl", 6 "Via Extension"; 0 and other codes do nothing): the
// value of a system setting or of an additional field.
//
// The pickers are the desktop's dialogs, installed with SetValueSelectors
// (without them every picker answers "nothing chosen"):
// - DoAuswahl does nothing when the member belongs to a business object on
//   which the session lacks the write right (right kind 2);
// - 1: a reference starts from its object, the object pop-up chooses over the
//   argument's list (EvaluateAuswahlExpression on the context entry), and the
//   reference gets the result; a string gets the chosen object's text, or an
//   empty text when nothing was chosen;
// - 2: the address search; a chosen address becomes the reference, or its
//   text the string;
// - 3: the container chooser of the logged-in user for the entry class the
//   argument names (none when it names none); a folder becomes the
//   reference, a link container is refused for a reference ("Link-Container
//   als Auswahl für Objektfeld nicht zulässig"); a string gets the path of
//   the container (ContainerToString);
// - 4: a file (strings only), starting in the owning entry's document path
//   for an additional field; 5: a directory (strings only), preset with the
//   value, else the owning entry's document path for an additional field;
// - 6: the extension of the kind before the first ":" of the argument (a
//   kind beginning with "PluginFibu" is "DEBI") gives the new text through
//   its SelectPropertyValue (field name, current text); attributes only;
//   "Auswahl Extension %s nicht verfügbar." without that extension.
// A member of the wrong kind is refused with the selection type's message.
#include <string>

#include "kerncore/KernClass.h"

namespace kalmor {


class TKernElement;
class TKernMember;
class TKernObject;
class TKernObjectList;
class TProjektbearbeiter;
class TUserEintrag;

class IValueSelectors {
public:
    virtual ~IValueSelectors() = default;
    // The object pop-up over the list, preset with the object: true on OK
    // (the object then is the chosen one, nullptr after "Löschen").
    virtual bool SelectObject(TKernObjectList& list, TKernObject*& object) = 0;
    // The address search ("In Adressen suchen"): the chosen address or none.
    virtual TKernObject* SelectAddress() = 0;
    // The folder chooser in its container mode: the chosen object or none.
    virtual TKernObject* SelectContainer(TProjektbearbeiter* user, TClass entryClass) = 0;
    // A file to open, starting in the folder with the name: true on OK.
    virtual bool SelectFile(const std::string& folder, std::string& fileName) = 0;
    // A directory ("Ordner auswählen") preset with the path: the chooser's
    // selected directory afterwards.
    virtual std::string SelectDirectory(const std::string& preset) = 0;
};

// The pickers of the process (not owned; nullptr: none).
void SetValueSelectors(IValueSelectors* selectors);
IValueSelectors* GetValueSelectors();

// Evaluates the expression on the element (the default system when none)
// with the read-access check and lets the user choose from the result (an
// empty list when it is no list of objects); on OK the object becomes the
// chosen one, on cancel it keeps its value. Raises "Fehler in
// Auswahlexpression: %s" for an evaluation error and "ungenügende
// Berechtigung für Auswahlexpression" for a refused read.
void EvaluateAuswahlExpression(TKernElement* element, const std::string& expression, TKernObject*& object);

void DoAuswahl(TKernMember* member, const std::string& fieldName, int selectionType, const std::string& argument,
               TUserEintrag* context);

}  // namespace kalmor
