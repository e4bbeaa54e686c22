#pragma once
// The language choice beside a multi-language text: a plain combo of the
// captions of the space's languages and the multi-language renderer
// (binding/KernMLRenderers.h) of the controls it switches.
// - FillLanguageCombo: the captions in the language list's order, the
//   current language of the default space selected ("DE" without one), the
//   renderer set to it.
// - LanguageComboChanged: the renderer set to the language of the item
//   (nothing for no item).
// Main thread only.
class QComboBox;

namespace kalmor {

class TKernAsMLStringRenderer;

void FillLanguageCombo(QComboBox* combo, TKernAsMLStringRenderer& renderer);
void LanguageComboChanged(QComboBox* combo, int index, TKernAsMLStringRenderer& renderer);

}  // namespace kalmor
