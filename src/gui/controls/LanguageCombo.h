#pragma once
// The combo of the languages of a multi-language text: the names of the
// object space's languages in code order, the current language selected,
// without signalling a change. Main thread only.
class QComboBox;

namespace kalmor {

void FillLanguageCombo(QComboBox& combo);

}  // namespace kalmor
