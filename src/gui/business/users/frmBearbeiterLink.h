#pragma once
// The rates of one employee on a project (TBearbeiterLink), which take the
// place of the employee's own rates there.
// - TfrmBearbeiterLink: "Bearbeiter:" (the active employees), "Bearbeiter-
//   stufe:" (ellipsis: the active levels in their order), "Bezeichnung:" and
//   the group "Ansätze" with the four rates.
// - TfrmBearbeiterLinkList: the links as rows, the employee chosen in place
//   in a combo and the level in an edit with the same ellipsis.
// Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "app/GridDefColumns.h"
#include "gui/business/core/frmUserEintrag.h"
#include "gui/business/projects/FormRows.h"
#include "gui/forms/frmQorKernSingle.h"

namespace kalmor {

class TKernCombo;
class TKernLinkEdit;

namespace ratelinks {

// What the levels are chosen from, on the object space.
inline constexpr const char* kStufen = "bearbeiterstufe->select(aktiv)->orderby(idx)";
// The object chooser over an expression in its own order (a test may
// answer); nullptr when nothing was chosen.
using TChooseStufe = std::function<TKernObject*(const std::string& expression)>;
TChooseStufe& ChooseStufe();
// The ellipsis of a level: a chosen level becomes the value, nothing chosen
// leaves it.
void SelectStufe(TKernObject*& object);

}  // namespace ratelinks

class TfrmBearbeiterLink : public TfrmUserEintrag {
    KERN_CLASS(TfrmBearbeiterLink, TProvidedForm)
public:
    TfrmBearbeiterLink();
    ~TfrmBearbeiterLink() override;

    QWidget* pnlStandard;
    TKernCombo* cmbBearbeiter;
    TKernLinkEdit* edtBearbeiterstufe;

private:
    TSharedControlRenderers renderers_;
    std::vector<QWidget*> ownWidgets_;
};

class TfrmBearbeiterLinkList : public TProvidedFrm<TfrmQorKernGridList> {
    KERN_CLASS(TfrmBearbeiterLinkList, TProvidedForm)
public:
    TfrmBearbeiterLinkList();
    ~TfrmBearbeiterLinkList() override;

    TKernCombo* cmbBearbeiter;
    TKernLinkEdit* edtBearbeiterstufe;

protected:
    std::vector<TDesignColumn> DesignColumns() override;
    void ColumnsShown() override;

private:
    std::vector<int> controlColumns_;
};

TFormClass BearbeiterLinkFormClass();
TFormClass BearbeiterLinkListFormClass();

}  // namespace kalmor
