#pragma once
// The folder chooser ("Ordner auswählen") over the user's folder tree in the
// modes of app/SelectionRules.h (TFolderChoice): the first level is the
// mode's roots, a node's children are filled when it is first opened. OK is
// enabled exactly when the selected object may be chosen (a caller's extra
// button, placed 15 pixels right of Abbrechen, follows it); a double click
// on such a node is OK. Answers the chosen object, nothing on cancel. The
// tree follows the object space: a folder added, removed, renamed, moved
// in the order or given another icon shows so at once; the nodes show the
// entries' icons (gui/controls/EntryIcons.h).
// The dialog registry's "SelectOrdner" (TSelectOrdnerProxy): the arguments
// "entryclass" (a class name) and "folderclass" (the kind, TAbstractOrdner
// without it); on OK "resultobj" gets the chosen object's interface.
#include <QDialog>

#include <string>

#include "app/SelectionRules.h"
#include "binding/xonKernCtrl.h"
#include "foundation/AbstractGui.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kalmor {

class TKernObject;
class TProjektbearbeiter;

class TfrmSelectOrdner : public QDialog {
public:
    TfrmSelectOrdner(QWidget* owner, TProjektbearbeiter* user, TFolderChoice choice, QPushButton* extra = nullptr);
    ~TfrmSelectOrdner() override;

    QTreeWidget& Tree() const { return *tree_; }
    QPushButton& OkButton() const { return *ok_; }
    const TFolderChoice& Choice() const { return choice_; }
    // The object of the selected node; nullptr without one.
    TKernObject* Selected() const;
    // The item of an object shown in the tree (opening none); nullptr when
    // not shown.
    QTreeWidgetItem* ItemOf(TKernObject* object) const;
    TKernObject* Execute();

private:
    void AddChildren(QTreeWidgetItem* parent);
    void SelectionChanged();
    void Refresh(TKernSubscriber* subscriber);

    TFolderChoice choice_;
    TProjektbearbeiter* user_;
    QTreeWidget* tree_;
    QPushButton* ok_;
    QPushButton* extra_;
    TxonKernPlaceableQueue queTree_;
};

TKernObject* SelectOrdnerDialog(TProjektbearbeiter* user, TClass entryClass, QWidget* owner,
                                QPushButton* extraButton = nullptr);
TKernObject* SelectAbstractOrdnerDialog(TProjektbearbeiter* user, TClass entryClass, QWidget* owner);
TKernObject* SelectContainerDialog(TProjektbearbeiter* user, TClass entryClass, QWidget* owner);

class TSelectOrdnerProxy : public TDlgProxy {
public:
    bool Execute(const Variant& arguments) override;
};

}  // namespace kalmor
