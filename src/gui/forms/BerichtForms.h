#pragma once
// The detail forms of report definitions and the template-document dialog.
// - TfrmBerichtIntern "Bericht" (BerichtIntern): on tabStandard "Name:",
//   "Klassen:" (ellipsis: the class selection, only for a BerichtIntern),
//   "Bemerkung:", "Interner Name:", "Aktiv", "Einzelreport",
//   "Listenreport", "Sortierung im Menü:", "Gruppierung:", "Einzelindex:",
//   "Übersetzung in Projektsprache aktivieren" and "Bedingung:" (ellipsis:
//   the expression editor on the first class of "Klassen:"; without classes
//   the business-rule error "Keine Klassen für Bericht eingetragen"). The
//   check boxes write at once.
// - TfrmBerichtRb (BerichtRb) adds "Testdaten:" (read-only) and the buttons
//   "anzeigen...", "bearbeiten...", "Originalzustand" and "Quelltext...".
//   Its report object is built on demand for the definition (the test data
//   as root, for design while the designer is open) and held while kept;
//   it is dropped when the definition changes, after the designer, after
//   "Originalzustand" and with the form. "anzeigen..." needs the read right
//   on "reportDef", "bearbeiten..." also the write right, with which
//   "Originalzustand" is enabled unless nothing is stored or the report's
//   form is the default report. "Originalzustand" asks "Sind Sie sicher,
//   dass Sie die benutzerdefinierte Version dieses Berichts löschen wollen
//   ?" and on Ja empties the stored layout. "Quelltext..." (super-user mode
//   only) shows the stored layout text.
// - TfrmBerichtWordDoc "Vorlagendokument für Bericht": "Vorlage" (ellipsis:
//   the template file, stored relative to the template folder of
//   "GlobalWordTemplatePath" when it lies in it, without extension),
//   "Sprache", "Dokumentname für automatisches Speichern" and "Jargon"
//   ("<alle>" for none, then the choices of the setting "Jargon"); what is
//   typed is written only on OK.
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "binding/xonKernCtrl.h"
#include "gui/forms/BaseForms.h"
#include "gui/forms/frmQorKernSingle.h"

class QComboBox;
class QFormLayout;
class QPushButton;

namespace kalmor {

class TBerichtWordDoc;
class TKernCheckBox;
class TKernEdit;
class TKernMemo;
class TKernValueTypeInfo;
class TReport;
class TIntReport;

class TBATypeList;
class TxonString;

// The expression editor (owner, context, expression in, result out; true
// when the result is to be written).
using TEditCondition =
    std::function<bool(QWidget* owner, TKernValueTypeInfo* context, const std::string& expression, std::string& result)>;
// The expression editor itself (EditOclExpression): true when the result
// differs from the expression.
bool OpenConditionEditor(QWidget* owner, TKernValueTypeInfo* context, const std::string& expression,
                         std::string& result);
// Edits the condition in the context of the first class of classes and
// writes a changed result back; without a class raises the business-rule
// error on the object's member with the translated text, changing nothing.
void EditConditionOnFirstClass(TKernObject* object, const char* member, TBATypeList* classes, TxonString* condition,
                               const char* noClasses, QWidget* owner, const TEditCondition& edit);

class TfrmBerichtIntern : public TfrmQorKernSingle {
public:
    // The class selection and the expression editor (a test may answer).
    using TChooseClasses = std::function<bool(QWidget* owner, const std::string& preset, std::string& result)>;
    using TEditExpression = TEditCondition;
    static TChooseClasses& ChooseClasses();
    static TEditExpression& EditExpression();

    explicit TfrmBerichtIntern(QWidget* owner = nullptr);

    TKernEdit* edtName;
    TKernEdit* edtKlassen;
    TKernMemo* memBemerkung;
    TKernEdit* edtInternalName;
    TKernCheckBox* chkAktiv;
    TKernCheckBox* chkSingleReport;
    TKernCheckBox* chkListReport;
    TKernEdit* edtOrderIdx;
    TKernEdit* edtGroupIdx;
    TKernCheckBox* chkTranslate;
    TKernEdit* edtCondition;

    void edtKlassenButtonClick();
    void edtConditionButtonClick();

protected:
    template <class C>
    C* Bound(C* control, const std::string& expression);
    QFormLayout* Fields() const { return fields_; }

private:
    QFormLayout* fields_;
};

class TfrmBerichtRb : public TfrmBerichtIntern {
public:
    static constexpr const char* kResetQuestion =
        "Sind Sie sicher, dass Sie die benutzerdefinierte Version dieses Berichts löschen wollen ?";
    // The question of "Originalzustand" (a test may answer).
    using TConfirm = std::function<bool(QWidget* owner, const std::string& question)>;
    static TConfirm& Confirm();

    explicit TfrmBerichtRb(QWidget* owner = nullptr);
    ~TfrmBerichtRb() override;

    TKernEdit* edtTestData;
    QPushButton* btnShow;
    QPushButton* btnEdit;
    QPushButton* btnReset;
    QPushButton* btnSource;
    TxonKernPlaceableQueue queButtonsEnable;

    void SetRootObject(TKernObject* object) override;
    // The report object of the definition, built on demand; nullptr when it
    // is no internal report of a designable form.
    TIntReport* ReportObject();
    void DropReportObject();
    bool Designing() const { return designing_; }
    // queButtonsEnable's work.
    void UpdateButtons(TKernSubscriber* subscriber = nullptr);

    void btnShowClick();
    void btnEditClick();
    void btnResetClick();
    void btnSourceClick();

private:
    TReport* report_ = nullptr;
    TKernObject* shown_ = nullptr;
    bool designing_ = false;
};

// The path stored for a template chosen in the open dialog: without its
// extension; relative to the template folder when it lies within it
// (compared upper-case), else whole.
std::string StoredTemplatePath(const std::string& chosen, const std::string& templateFolder);
// The entries of the jargon list: "<alle>", then the choices of the setting
// "Jargon" (translated); just "<alle>" without that setting.
std::vector<std::string> JargonEntries();

class TfrmBerichtWordDoc : public TdlgBase {
public:
    // The open dialog (a test may answer; empty: cancelled).
    using TChooseTemplate = std::function<std::string(QWidget* owner, const std::string& folder, const std::string& name)>;
    static TChooseTemplate& ChooseTemplate();

    explicit TfrmBerichtWordDoc(QWidget* owner = nullptr);
    ~TfrmBerichtWordDoc() override;

    void SetDocument(TBerichtWordDoc* document);
    // OK: the jargon, then every pending edit is written.
    void ApplyChanges();

    TKernEdit* edtVorlage;
    TKernEdit* edtSprache;
    TKernEdit* edtSaveName;
    QComboBox* cmbJargon;

    void edtVorlageButtonClick();

private:
    TBerichtWordDoc* document_ = nullptr;
};

// Shows the dialog for one template document, modal; answers the modal
// result (QDialog::Accepted on OK).
int EditBerichtWordDoc(TBerichtWordDoc* document, QWidget* owner);

// Registers TfrmBerichtIntern and TfrmBerichtRb with the form provider.
// The provided forms of report definitions (the business forms' table
// registers them); RegisterBerichtForms registers both.
TFormClass BerichtInternFormClass();
TFormClass BerichtRbFormClass();
void RegisterBerichtForms(TFormProvider& provider);

}  // namespace kalmor
