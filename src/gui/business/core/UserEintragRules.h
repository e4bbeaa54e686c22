#pragma once
// The rules of the entry detail form (gui/business/core/frmUserEintrag.h)
// that need no widget:
// - the additional fields: the value expression of a field type
//   ("zusatzfeld%s('%s')" with the type's word: zusatzfeldBool('Aktiv')),
//   the height of its row (none for an unknown type) and whether a
//   definition shows for an entry (not Hidden, and an empty visibility
//   expression or one that yields true on the entry; a non-boolean result
//   or a failing evaluation hides it);
// - the folder column: the parents of a folder from the top, each
//   translated and followed by "\" (a folder C in B in A: "A\B\");
// - the keywords: the keyword folders an entry may carry (keyword folders
//   whose subfolder classes take the entry's class, not below a personal
//   folder assigned only to other users), the keywords of such a folder
//   (its own subfolders by index) and the height of a keyword group.
#include <string>
#include <vector>

namespace kalmor {

class TKernElement;
class TKernSubscriber;
class TOrdner;
class TProjektbearbeiter;
class TUserEintrag;
class TZusatzfeldKlasse;

// The codes of the value set ZusatzfeldType.
enum TZusatzfeldTypeCode : int {
    zftZeichen = 0,
    zftWahrFalsch = 1,
    zftGanzzahl = 2,
    zftMinuten = 3,
    zftFestkommazahl = 4,
    zftDatum = 5,
    zftText = 6,
    zftBild = 7,
    zftObjekt = 8,
    zftAuswahl = 9,
};
// The codes of the value set AuswahlTyp that the rows look at.
inline constexpr int kAuswahlKeine = 0;

// Empty for a type above 9 (a field without controls), and for a name the
// expression's text literal cannot hold as it is: one with a quote or a line
// break, or ending in an odd run of backslashes (the language keeps a
// backslash and the character after it in the text, so no escape would read
// back the name).
std::string ZusatzfeldValueExpression(int fieldType, const std::string& fieldName);
// The row's height: 24, 69 for "Text", 125 for "Bild"; 0 for a type above 9.
int ZusatzfeldRowHeight(int fieldType);
// With a subscriber: subscribes to Hidden and the visibility expression and
// what its evaluation reads.
bool ZusatzfeldVisible(TZusatzfeldKlasse* definition, TUserEintrag* entry, TKernSubscriber* subscriber = nullptr,
                       bool resubscribe = false);

std::string FolderHierarchyText(TKernElement* element);

// Keyword group layout: rows start 16 below the group's top, 16 apart; a
// group of check boxes ends 8 below its last row, a combo's group is 32
// high; the panel adds 16 (its border) to the group.
inline constexpr int kKeywordRowLeft = 10;
inline constexpr int kKeywordRowHeight = 16;
inline constexpr int kKeywordComboWidth = 250;
int KeywordGroupHeight(bool exclusive, int keywords);

// Without the read right on "ordner" of the entry: none.
std::vector<TOrdner*> KeywordFolders(TUserEintrag* entry, TProjektbearbeiter* login, TKernSubscriber* subscriber = nullptr,
                                     bool resubscribe = false);
std::vector<TOrdner*> Keywords(TOrdner* folder, TKernSubscriber* subscriber = nullptr, bool resubscribe = false);

}  // namespace kalmor
