#pragma once
// The address choice of the file-report dialog, "Adresse auswählen"
// (TdlgSelectOptArg): the address search (TfrmSqlAdressenDlg) on the tab
// "Suchen", and on the tab "Auswählen" a tree of the context object's link
// containers whose entries are projects, phases, addresses or entries of
// additional classes, each with its entries by their text (an entry opens
// to its own containers). The setting "ShowOptargTree" opens the tree tab
// first. OK takes the tree's selected element on the tree tab, else the
// search's current result; only an address counts, otherwise "Bitte wählen
// Sie einen Adresseintrag aus" and the dialog stays open.
#include <QPushButton>

#include <string>

#include "gui/dialogs/SqlOrdnerDlg.h"

class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace kalmor {

class TdlgSelectOptArg : public TfrmSqlAdressenDlg {
public:
    explicit TdlgSelectOptArg(QWidget* owner = nullptr);

    // The root of the tree (nil: an empty tree).
    void SetTreeRoot(TKernObject* root);
    TKernObject* GetSelectedObject() override;
    void InitSearchFields() override;
    // The inherited step, then no height limits: the search panel plus 350
    // pixels, the result grid in the rest of the search tab.
    void UpdateLayout() override;
    void btnOKClick();

    QTabWidget* PageControl;
    QTreeWidget* TreeView;
    QPushButton* btnOK;
    QPushButton* btnAbbrechen;
    // How the information is shown (tests answer here).
    std::function<void(const std::string& text)> Inform;

private:
    void AddEntry(QTreeWidgetItem* parent, TKernObject* entry);
    void FillEntry(QTreeWidgetItem* item);
};

// Creates the dialog, roots its tree at the context, runs the search with
// caption and class name; the chosen object, nil on cancel.
TKernObject* ShowSelectOptArgDialog(QWidget* owner, const std::string& caption, const std::string& className,
                                    TKernObject* context);

}  // namespace kalmor
