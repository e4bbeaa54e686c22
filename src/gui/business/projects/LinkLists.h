#pragma once
// The list forms of the link objects of project types and phases and of
// the rate and employee levels: each the generic list form
// (gui/forms/QorKernGridList.h) with its designed columns (LinkListOf). A
// column may have a renderer ("translate", "minutes" for a minute display
// whose sum shows as minutes, or a shared renderer by name), a sum in the
// summary row, no editing, and a cell editor: a combo over a lookup on the
// system handle (or over the active employees, "@bearbeiter") that writes
// the column's link, or the employee-level edit whose ellipsis offers
// "bearbeiterstufe->select(aktiv)->orderby(idx)" (unsorted) and whose
// remove button clears the link. Main thread only.
#include <string>
#include <vector>

#include "gui/business/projects/FormRows.h"
#include "gui/forms/frmQorKernSingle.h"

namespace kalmor {

class TKernCombo;
class TKernLinkEdit;

struct TLinkListColumn {
    const char* Caption;
    const char* Expression;
    int Width;
    const char* Renderer = "";
    bool Summed = false;
    bool ReadOnly = false;
    // "" none; "@bearbeiter": the active employees; "@stufe": the
    // employee-level edit; else a lookup expression on the system handle.
    const char* Editor = "";
};

struct TLinkList {
    const char* FormName;
    std::vector<TLinkListColumn> Columns;
};

// The list of that form class name; nullptr for another.
const TLinkList* LinkListOf(const std::string& formName);
const std::vector<TLinkList>& LinkLists();

// The employee level picked from the active ones by idx; nullptr when
// cancelled (a test may answer).
TKernObject*& AnsweredBearbeiterStufe();
TKernObject* PickBearbeiterStufe();

class TfrmLinkList : public TProvidedFrm<TfrmQorKernGridList> {
    KERN_CLASS(TfrmLinkList, TProvidedForm)
public:
    explicit TfrmLinkList(const char* formName);
    ~TfrmLinkList() override;

    // The cell editor of the column with that expression; nullptr for none.
    QWidget* ColumnEditor(const std::string& expression) const;

protected:
    std::vector<TDesignColumn> DesignColumns() override;
    void RestoreDesignColumns() override;

private:
    const TLinkList* list_;
    TSharedControlRenderers renderers_;
    TKernAsStringRenderer languages_[4];
    std::vector<std::pair<std::string, QWidget*>> editors_;
    std::vector<int> editorColumns_;
};

#define KALMOR_LINK_LIST(Name)                       \
    class Name : public TfrmLinkList {               \
        KERN_CLASS(Name, TfrmLinkList)               \
    public:                                          \
        Name() : TfrmLinkList(#Name) {}              \
    };
KALMOR_LINK_LIST(TfrmProjekttypTaetigkeitLinkList)
KALMOR_LINK_LIST(TfrmProjekttypSpesentypLinkList)
KALMOR_LINK_LIST(TfrmProjekttypAuslagetypLinkList)
KALMOR_LINK_LIST(TfrmProjekttypBearbeiterLinkList)
KALMOR_LINK_LIST(TfrmBearbeiterPhaseLinkList)
KALMOR_LINK_LIST(TfrmTaetigkeitPhaseLinkList)
KALMOR_LINK_LIST(TfrmSpesenTypPhaseLinkList)
KALMOR_LINK_LIST(TfrmAuslageTypPhaseLinkList)
KALMOR_LINK_LIST(TfrmTaetigkeitList)
KALMOR_LINK_LIST(TfrmTarifstufeList)
KALMOR_LINK_LIST(TfrmBearbeiterStufeList)
#undef KALMOR_LINK_LIST

TFormClass ProjekttypTaetigkeitLinkListFormClass();
TFormClass ProjekttypSpesentypLinkListFormClass();
TFormClass ProjekttypAuslagetypLinkListFormClass();
TFormClass ProjekttypBearbeiterLinkListFormClass();
TFormClass BearbeiterPhaseLinkListFormClass();
TFormClass TaetigkeitPhaseLinkListFormClass();
TFormClass SpesenTypPhaseLinkListFormClass();
TFormClass AuslageTypPhaseLinkListFormClass();
TFormClass TaetigkeitListFormClass();
TFormClass TarifstufeListFormClass();
TFormClass BearbeiterStufeListFormClass();

}  // namespace kalmor
