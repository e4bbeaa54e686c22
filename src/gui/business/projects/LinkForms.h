#pragma once
// The detail forms of the link objects of project types and phases and of
// the rate and employee levels, on the entry form base
// (gui/business/core/frmUserEintrag.h): each lays out its fields from a
// table (LinkFormOf) on "Standard", in rows of a caption and a control, a
// group box gathering the rows after its head. Field kinds: edits (numbers
// right-aligned), applied check boxes, memos, link combos over a lookup
// on the system handle (or over the active employees), the employee-level
// edit (ellipsis: PickBearbeiterStufe, LinkLists.h; remove button), labels
// and the rate rows of the project forms. A combo of "bearbeiter" with a
// remove button empties the link with the write right on "bearbeiter"
// only.
// TfrmBearbeiterPhaseLink adds the budget of the employee on the phase:
// the planned values write the link's own overrides; the effective values
// and the differences are bound while "Werte anzeigen ?" is ticked
// (ticked at start with the setting "DispPhasenSummen").
// Main thread only.
#include <string>
#include <vector>

#include "gui/business/core/frmUserEintrag.h"
#include "gui/business/projects/FormRows.h"
#include "gui/business/projects/ProjektFormRules.h"

class QCheckBox;
class QToolButton;

namespace kalmor {

class TKernLabel;

enum class TLinkFieldKind { Edit, Number, Check, Memo, Combo, TypeCombo, Label, LevelEdit, Rates, Group };

struct TLinkField {
    TLinkFieldKind Kind;
    const char* Caption;
    const char* Expression = "";
    const char* Renderer = "";
    // Combos: the lookup on the system handle ("" for the active employees).
    const char* Lookup = "";
    bool RemoveButton = false;
};

struct TLinkForm {
    const char* FormName;
    const char* Title;
    std::vector<TLinkField> Fields;
};

const TLinkForm* LinkFormOf(const std::string& formName);

class TfrmLinkForm : public TfrmUserEintrag {
    KERN_CLASS(TfrmLinkForm, TfrmUserEintrag)
public:
    explicit TfrmLinkForm(const char* formName);
    ~TfrmLinkForm() override;

    QWidget* pnlStandard;
    QToolButton* btnRemoveBearbeiter = nullptr;

    void btnRemoveBearbeiterClick();

protected:
    void FormCreate() override;
    TSharedControlRenderers renderers_;
    const TLinkForm* form_;
    int nextRow_ = 0;
};

class TfrmBearbeiterPhaseLink : public TfrmLinkForm {
    KERN_CLASS(TfrmBearbeiterPhaseLink, TfrmLinkForm)
public:
    TfrmBearbeiterPhaseLink();

    QCheckBox* chkWerteAnzeigen;
    const std::vector<TKernEdit*>& PlanEdits() const { return planEdits_; }
    const std::vector<TKernLabel*>& SumLabels() const { return sumLabels_; }
    void chkWerteAnzeigenClick();

protected:
    void FormCreate() override;

private:
    std::vector<TKernEdit*> planEdits_;
    std::vector<TKernLabel*> sumLabels_;
};

#define KALMOR_LINK_FORM(Name)                       \
    class Name : public TfrmLinkForm {               \
        KERN_CLASS(Name, TfrmLinkForm)               \
    public:                                          \
        Name() : TfrmLinkForm(#Name) {}              \
    };
KALMOR_LINK_FORM(TfrmProjekttypTaetigkeitLink)
KALMOR_LINK_FORM(TfrmProjekttypSpesentypLink)
KALMOR_LINK_FORM(TfrmProjekttypAuslagetypLink)
KALMOR_LINK_FORM(TfrmProjekttypBearbeiterLink)
KALMOR_LINK_FORM(TfrmTaetigkeitPhaseLink)
KALMOR_LINK_FORM(TfrmSpesenTypPhaseLink)
KALMOR_LINK_FORM(TfrmAuslageTypPhaseLink)
KALMOR_LINK_FORM(TfrmTarifstufe)
#undef KALMOR_LINK_FORM

// The budget rows of an employee on a phase.
const std::vector<TBudgetRow>& BearbeiterPhaseBudgetRows();

TFormClass ProjekttypTaetigkeitLinkFormClass();
TFormClass ProjekttypSpesentypLinkFormClass();
TFormClass ProjekttypAuslagetypLinkFormClass();
TFormClass ProjekttypBearbeiterLinkFormClass();
TFormClass BearbeiterPhaseLinkFormClass();
TFormClass TaetigkeitPhaseLinkFormClass();
TFormClass SpesenTypPhaseLinkFormClass();
TFormClass AuslageTypPhaseLinkFormClass();
TFormClass TarifstufeFormClass();

}  // namespace kalmor
