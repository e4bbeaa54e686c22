#pragma once
// TfrmBerechtigungen: the frame that edits the explicit rights of one user
// or group (the host sets it as the value of hdlAbstractUser): the grid of
// its rights in their order (moved by the two arrow buttons), and below it
// the current right: its kind (chosen in TfrmPopUpSelectRechtTyp), its
// class or object, grant or deny, the member it is limited to (typed, or
// chosen in TfrmPopUpSelectKernMember) and its condition, checked against
// the class the right names (refused with the checker's message, nothing
// written). Which fields may be edited follows the right's kind
// (RightsEditorRules.h). The changes are object-space changes; the host
// saves them, and the rights checks follow them at once. Main thread only.
#include <QDialog>

#include <functional>
#include <string>

#include "binding/KernHandles.h"
#include "binding/KernListHandles.h"
#include "binding/KernStringPack.h"
#include "binding/xonKernCtrl.h"
#include "gui/business/projects/FormRows.h"
#include "gui/forms/BaseForms.h"

class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeWidget;

namespace kalmor {

class TAbstractUser;
class TBenutzerRecht;
class TKernEdit;
class TKernMemo;
class TKernObjectGrid;
class TRechtTyp;

// The right-kind chooser ("Benutzerrecht auswählen"): the kinds that fit
// the class text, the current one preselected.
class TfrmPopUpSelectRechtTyp : public QDialog {
public:
    TfrmPopUpSelectRechtTyp(QWidget* owner, const std::string& classText, TRechtTyp* current);
    QTreeWidget* grdRechtTypen;
    TRechtTyp* Selected() const;

private:
    std::vector<TRechtTyp*> kinds_;
};

// The member chooser ("Feld auswählen") over a class's members.
class TfrmPopUpSelectKernMember : public QDialog {
public:
    TfrmPopUpSelectKernMember(QWidget* owner, TKernClassRTInfo* cls, const std::string& current);
    QTreeWidget* grdMembers;
    std::string Selected() const;
};

class TfrmBerechtigungen : public TfmeQor {
public:
    explicit TfrmBerechtigungen(QWidget* parent = nullptr);
    ~TfrmBerechtigungen() override;

    // The questions and choosers of the frame; a test may answer.
    using TAsk = std::function<bool(QWidget* owner, const std::string& question)>;
    using TInform = std::function<void(QWidget* owner, const std::string& text)>;
    using TChooseKind = std::function<TRechtTyp*(QWidget* owner, const std::string& classText, TRechtTyp* current)>;
    // The chosen member, or the current text in lower case when cancelled.
    using TChooseMember =
        std::function<std::string(QWidget* owner, TKernClassRTInfo* cls, const std::string& current)>;
    using TChooseClass = std::function<bool(QWidget* owner, const std::string& preset, std::string& result)>;
    static TAsk& Ask();
    static TInform& Inform();
    static TChooseKind& ChooseKind();
    static TChooseMember& ChooseMember();
    static TChooseClass& ChooseClass();
    // The expression editor for the class (none: no class) with the rights
    // evaluator: true on OK with the edited text in result.
    using TEditExpression =
        std::function<bool(QWidget* owner, TKernClassRTInfo* cls, const std::string& expression, std::string& result)>;
    static TEditExpression& EditExpression();

    void SetUser(TAbstractUser* user);
    TBenutzerRecht* CurrentRight();

    TKernExpressionHandle hdlAbstractUser;
    TKernListHandle hdlBerechtigungen;
    TKernAsStringRenderer rdrGrantDenyAsString;
    TKernAsStringRenderer rdrClassTypeEintrag;
    TKernAsStringRenderer rdrMemberName;
    TKernAsStringRenderer rndRightExpression;
    TxonKernPlaceableQueue queEnableDisableGrantDeny;
    TxonKernPlaceableQueue queEnableDisableClassOrMemberName;

    TKernObjectGrid* KernGrid1;
    QToolButton* btnUp;
    QToolButton* btnDown;
    TKernEdit* edtRecht;
    TKernEdit* edtKlasseOrObjekt;
    QRadioButton* rdoErteilen;
    QRadioButton* rdoVerweigern;
    TKernEdit* edtMember;
    TKernEdit* edtExpression;
    TKernMemo* memBemerkung;
    QPushButton* btnNeuBerechtigung;
    QPushButton* btnNeuObjRecht;
    QPushButton* btnBerechtigungLoeschen;

    void btnNeuBerechtigungClick();
    void btnNeuObjRechtClick();
    void btnBerechtigungLoeschenClick();
    void btnUpClick();
    void btnDownClick();
    void edtRechtButtonClick();
    void edtKlasseOrObjektButtonClick();
    void edtMemberButtonClick();
    void edtExpressionButtonClick();
    void rdoErteilenClick();
    void rdoVerweigernClick();
    void queEnableDisableGrantDenyMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void queEnableDisableClassOrMemberNameMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);

private:
    void WriteGrant(bool grant);
    void Move(int step);
    TSharedControlRenderers renderers_;
    bool updating_ = false;
};

}  // namespace kalmor
