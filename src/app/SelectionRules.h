#pragma once
// The rules of the desktop's pickers that need no window:
// - TFolderChoice: the folder chooser's modes. Its root list is the user's
//   root folders ordered by idx (the container mode puts the user in front,
//   whose link containers appear below it). A folder's children are its
//   subfolders ordered by idx: in the folder mode (kind TOrdner) with an
//   entry class only folders that can contain the class or have subfolders;
//   in the other modes with an entry class a folder that contains the class
//   or has subfolders, any other kind when it contains the class; without an
//   entry class all. A user's children are the link containers that contain
//   the entry class (all without one), ordered by their role's orderidx. An
//   object may be chosen when it is of the mode's kind and, with an entry
//   class, can contain it (folder mode) or contains it (other modes).
// - FolderDialogKindOf: which property dialog a folder gets, tested in this
//   order: TOrdner, TAbfrageOrdner, TSqlOrdner, TExpressionOrdner, else the
//   general one (a SQL folder is an expression folder too).
// - SelectableClasses: the entry classes the class selection offers, as
//   class name and untranslated caption (open services, expenses and outlays
//   instead of the booked ones for open entries).
// - CheckedClassesText: the comma text of the checked class names.
#include <string>
#include <vector>

#include "kerncore/KernClass.h"

namespace kalmor {

class TKernObject;
class TKernSubscriber;
class TProjektbearbeiter;

class TFolderChoice {
public:
    enum class TMode { Folders, AbstractFolders, Containers };
    // kind: the class that chosen objects must be of (nullptr: the mode's
    // own: TOrdner, TAbstractOrdner, TContainer); entryClass: nullptr for none.
    TFolderChoice(TMode mode, TClass entryClass, TClass kind = nullptr);

    TMode Mode() const { return mode_; }
    TClass Kind() const { return kind_; }
    TClass EntryClass() const { return entryClass_; }
    // The expression on the user that gives the tree's first level.
    std::string RootExpression() const;
    // With a subscriber the lists and the order indexes read are watched.
    std::vector<TKernObject*> Roots(TProjektbearbeiter* user, TKernSubscriber* subscriber = nullptr) const;
    std::vector<TKernObject*> Children(TKernObject* node, TKernSubscriber* subscriber = nullptr) const;
    bool MayChoose(TKernObject* object) const;

private:
    bool Shows(TKernObject* folder) const;

    TMode mode_;
    TClass entryClass_;
    TClass kind_;
};

enum class TFolderDialogKind { General, Ordner, AbfrageOrdner, SqlOrdner, ExpressionOrdner };
TFolderDialogKind FolderDialogKindOf(TKernObject* folder);

struct TSelectableClass {
    std::string Name;
    std::string Caption;
};
std::vector<TSelectableClass> SelectableClasses(bool openEntries);

}  // namespace kalmor
