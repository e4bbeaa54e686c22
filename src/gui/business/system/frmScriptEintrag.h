#pragma once
// TfrmScriptEintrag: the detail form of a script entry (TScriptEintrag), on
// the entry form base. Page "Standard": "Bezeichnung:", "Klassen:" (the
// class selection, several classes), the two "anwendbar" check boxes,
// "Bedingung:" (the expression editor on the first class; without one
// "Keine Klassen für Script-Objekt eingetragen"), "Eventscript für:" over
// the value set "EventType", "Klasse:" (the class selection, one class),
// "Felder:", "Erweiterte Berechtigungen" and the script text with
// "Ausführen...".
// "Ausführen..." shows only for a user who may use the script editors (the
// administrator right) and does nothing for anyone else. A text beginning
// with "#" is a Python script: it opens in the Python editor under
// "<Bezeichnung>"; any other text is VBScript, for which this program has
// no engine: it is refused with the program's VBScript message and never
// run.
// TfrmScriptEintragList: the list of script entries ("Bezeichnung",
// "Klassen", "auf Objekt?", "auf Liste?").
// Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "binding/KernListHandles.h"
#include "gui/business/core/frmUserEintrag.h"
#include "gui/business/projects/FormRows.h"
#include "gui/forms/BerichtForms.h"
#include "gui/forms/frmQorKernSingle.h"

class QPushButton;

namespace kalmor {

class TKernCheckBox;
class TKernCombo;
class TKernEdit;
class TKernMemo;
class TScriptEintrag;

class TfrmScriptEintrag : public TfrmUserEintrag {
    KERN_CLASS(TfrmScriptEintrag, TfrmUserEintrag)
public:
    TfrmScriptEintrag();
    ~TfrmScriptEintrag() override;

    // The class selection (owner, preset, several classes, result; true on
    // OK) and the expression editor (a test may answer).
    using TChooseClasses =
        std::function<bool(QWidget* owner, const std::string& preset, bool multiSelect, std::string& result)>;
    static TChooseClasses& ChooseClasses();
    static TEditCondition& EditExpression();

    QWidget* pnlStandard;
    TKernEdit* edtBezeichnung;
    TKernEdit* edtKlassen;
    TKernCheckBox* chkObjectScript;
    TKernCheckBox* chkContainerScript;
    TKernEdit* edtCondExpression;
    TKernCombo* cmbEventType;
    TKernEdit* edtEventClass;
    TKernEdit* edtEventMembers;
    TKernCheckBox* chkExtendedRights;
    TKernMemo* memScriptText;
    QPushButton* btnExecute;
    TKernValueSetHandle hdlValueSetEventType;

    TScriptEintrag* GetScriptEintrag();
    // Whether the logged-in user may run scripts here.
    static bool MayExecute();

    void btnExecuteClick();
    void edtKlassenButtonClick();
    void edtEventClassButtonClick();
    void edtCondExpressionButtonClick();

protected:
    void FormCreate() override;

private:
    // The class selection for the type list member, written back on OK.
    void ChooseClassesInto(const char* member, bool multiSelect);

    TSharedControlRenderers renderers_;
};

class TfrmScriptEintragList : public TProvidedFrm<TfrmQorKernGridList> {
    KERN_CLASS(TfrmScriptEintragList, TProvidedForm)
public:
    TfrmScriptEintragList();

protected:
    std::vector<TDesignColumn> DesignColumns() override;
};

TFormClass ScriptEintragFormClass();
TFormClass ScriptEintragListFormClass();

}  // namespace kalmor
