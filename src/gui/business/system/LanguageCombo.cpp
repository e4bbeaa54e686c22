/*
 * Offers the languages in a combo and hands the chosen one to the renderer by its caption, so the
 * item text is the key between the two.
 */
#include "gui/business/system/LanguageCombo.h"

#include <QComboBox>

#include <string>

#include "binding/KernMLRenderers.h"
#include "gui/platform/QtText.h"
#include "kern/KernMLString.h"
#include "kern/KernSystem.h"

namespace kalmor {

void FillLanguageCombo(QComboBox* combo, TKernAsMLStringRenderer& renderer) {
    combo->clear();
    TBADerivedValueSetValueList* languages = KernLanguageList();
    // Without a language list the combo stays empty, yet the renderer still gets its language
    // below.
    for (int i = 0; languages && i < languages->Count(); ++i)
        combo->addItem(ToQString(languages->Items(i)->GetText(1)));
    TBALanguage* current = CurrentLanguageAttribute(TKernSystem::FindDefaultSystem());
    const std::string name = current ? current->GetStringRepresentation(1) : std::string("DE");
    const int index = combo->findText(ToQString(name));
    if (index >= 0) combo->setCurrentIndex(index);
    renderer.SetLanguage(name);
}

void LanguageComboChanged(QComboBox* combo, int index, TKernAsMLStringRenderer& renderer) {
    // Qt reports index -1 when a combo is cleared; the renderer then keeps its language.
    if (index >= 0 && index < combo->count()) renderer.SetLanguage(combo->itemText(index).toStdString());
}

}  // namespace kalmor
