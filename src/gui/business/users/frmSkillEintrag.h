#pragma once
// The skills of employees (TSkillEintrag): a skill in a field, which is the
// one folder that holds the entry, for a year or for every year.
// - TfrmSkillEintrag: "Bearbeiter:" and "Fachgebiet:" read-only (the
//   ellipsis of the field puts the entry into the chosen folder instead of
//   the one before), "Jahr:", and the group "Skill" with "Kompetenz:" and
//   "Potential:".
// - TfrmSkillEintragList: the skills of the year chosen in "Jahr" (the
//   twelve years from ten before this one to the next; this one at start)
//   and those without a year.
// Main thread only.
#include <functional>
#include <vector>

#include "binding/KernListHandles.h"
#include "gui/business/core/frmUserEintrag.h"
#include "gui/business/core/frmUserEintragList.h"
#include "gui/business/projects/FormRows.h"

class QComboBox;

namespace kalmor {

class TAbstractOrdner;
class TKernLinkEdit;
class TSkillEintrag;

namespace skills {

// Whether the skill shows under the year.
bool ShowsUnderYear(TSkillEintrag* skill, int year);
// The years the list offers, oldest first.
std::vector<int> OfferedYears(int currentYear);
// The skill in exactly this field folder, after the rights check of
// "ordner".
void PutInField(TSkillEintrag* skill, TAbstractOrdner* field);

}  // namespace skills

class TfrmSkillEintrag : public TfrmUserEintrag {
    KERN_CLASS(TfrmSkillEintrag, TProvidedForm)
public:
    TfrmSkillEintrag();
    ~TfrmSkillEintrag() override;

    // The folder chooser for the field (a test may answer); nullptr when
    // nothing was chosen.
    using TChooseField = std::function<TKernObject*(QWidget* owner)>;
    static TChooseField& ChooseField();

    QWidget* pnlStandard;
    TKernLinkEdit* edtFachgebiet;

    void edtFachgebietButtonClick();

private:
    TSharedControlRenderers renderers_;
    std::vector<QWidget*> ownWidgets_;
};

class TfrmSkillEintragList : public TfrmUserEintragList {
    KERN_CLASS(TfrmSkillEintragList, TProvidedForm)
public:
    TfrmSkillEintragList();
    ~TfrmSkillEintragList() override;

    QWidget* pnlJahr;
    QComboBox* cmbJahr;
    TKernFilter fltSkillJahr;

    int Jahr() const;
    void cmbJahrChange();

protected:
    std::vector<TDesignColumn> DesignColumns() override;
    void FormCreate() override;
};

TFormClass SkillEintragFormClass();
TFormClass SkillEintragListFormClass();

}  // namespace kalmor
