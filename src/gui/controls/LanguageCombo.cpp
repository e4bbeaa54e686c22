/*
 * Rebuilds the combo's entries from the language list and then selects the entry whose text equals
 * that of the current language.
 */
#include "gui/controls/LanguageCombo.h"

#include <QComboBox>
#include <QSignalBlocker>

#include "gui/platform/QtText.h"
#include "kern/KernMLString.h"
#include "kern/KernSystem.h"

namespace kalmor {

void FillLanguageCombo(QComboBox& combo) {
    const QSignalBlocker block(&combo);
    combo.clear();
    TBADerivedValueSetValueList* languages = KernLanguageList();
    for (int i = 0; languages && i < languages->Count(); ++i) combo.addItem(ToQString(languages->Items(i)->GetText(1)));
    if (TBALanguage* current = CurrentLanguageAttribute(TKernSystem::DefaultSystem())) {
        // Without a match findText gives -1 and the selection stays as the refill left it.
        const int index = combo.findText(ToQString(current->GetStringRepresentation(1)));
        if (index >= 0) combo.setCurrentIndex(index);
    }
}

}  // namespace kalmor
