#pragma once
// The class selection ("Klassen auswählen"): a check list of the entry
// classes (app/SelectionRules.h, captions translated, sorted by caption), an
// item checked when its class name is in the preset comma text. Unless
// several classes may be chosen, checking an item unchecks all others. OK
// answers the comma text of the checked class names in the list's order,
// Abbrechen the preset.
#include <QListWidget>

#include <string>
#include <vector>

#include "gui/forms/BaseForms.h"

namespace kalmor {

class TfrmSelectClasses : public TfrmQorDialog {
public:
    TfrmSelectClasses(QWidget* owner, const std::string& preset, bool multiSelect, bool openEntries);
    QListWidget& Classes() const { return *list_; }
    // The checked class names as comma text, in the list's order.
    std::string CheckedClasses() const;

private:
    void ClickCheck(QListWidgetItem* item);

    QListWidget* list_;
    std::vector<std::string> names_;  // in the order added; each item holds its index
    bool multiSelect_;
    bool guard_ = false;
};

// result := the checked classes on OK, the preset on cancel; true on OK.
bool SelectClassesDialog(QWidget* owner, const std::string& preset, bool multiSelect, bool openEntries,
                         std::string& result);

}  // namespace kalmor
