#pragma once
// TfrmSprache ("Sprache"): the detail form of a language (TLanguage), on
// the entry form base. Page "Standard": "Bezeichnung:" and "interne
// Bezeichnung:" (written on each change), "Sortierung:", "interner Index:"
// and the note not to change the two internal fields of an existing
// language.
#include "gui/business/core/frmUserEintrag.h"
#include "gui/business/projects/FormRows.h"

class QLabel;

namespace kalmor {

class TKernEdit;

class TfrmSprache : public TfrmUserEintrag {
    KERN_CLASS(TfrmSprache, TfrmUserEintrag)
public:
    TfrmSprache();
    ~TfrmSprache() override;

    QWidget* pnlStandard;
    TKernEdit* edtBezeichnung;
    TKernEdit* edtIdx;
    TKernEdit* edtLanguageName;
    TKernEdit* edtIntValue;
    QLabel* lblHinweis;

private:
    TSharedControlRenderers renderers_;
};

TFormClass SpracheFormClass();

}  // namespace kalmor
