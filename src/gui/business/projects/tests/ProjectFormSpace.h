/*
 * Builds a complete small world for each test and takes it down again in reverse. SetUp creates
 * the space, logs a user in, installs the answer to rights checks and then brings up the forms
 * environment. A test makes its objects with New or Projekt, opens one form at a time with Open,
 * and works it through ShowPage, Type and the lookup helpers. Display changes arrive through the
 * event loop, so the helpers end in Round, and a test that changes members directly calls Round
 * itself before reading the form. Changed rights reach an open form through RightsMoved.
 */
#pragma once
// What the tests of the project, phase and service forms share: a space in
// memory with a logged-in user whose refused rights the test names (right
// kind and member name as the rights check hears it, compared in any case),
// the main data module's renderers, the display queue on Qt and the forms
// registered as the program does; settings by name, a project with a
// currency and rate level, and a form opened on a root.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFocusEvent>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/dbmQorU.h"
#include "base/Text.h"
#include "binding/KernDisplayQueue.h"
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "gui/tests/FormsEnvironment.h"
#include "gui/business/core/BusinessForms.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLabel.h"
#include "gui/forms/frmQorKernSingle.h"
#include "gui/platform/QtToolkit.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "platform/FormatSettings.h"

namespace kalmor::test {

// The answered user whose verdicts a test can announce as changed: every
// rights check with a subscriber subscribes it to the user's name, which
// RightsMoved changes.
class TRightsWatchedUser : public TAnsweredUser {
    KERN_CLASS(TRightsWatchedUser, TAnsweredUser)
public:
    using TAnsweredUser::TAnsweredUser;
    // The verdict is the base class's own. The subscription to the name is added beside it, so a
    // later change of the name makes the subscriber ask again; a check without a subscriber has
    // nobody to notify.
    bool HasClassRight(int32_t kind, TClass cls, const std::string& memberName, bool defaultResult,
                       TKernSubscriber* subscriber, int32_t requestedEvent) override {
        if (subscriber) NameMember()->DefaultSubscribe(subscriber, RequestReevaluate);
        return TAnsweredUser::HasClassRight(kind, cls, memberName, defaultResult, subscriber, requestedEvent);
    }
    bool HasElementRight(int32_t kind, TKernObject* element, const std::string& memberName, bool defaultResult,
                         TKernSubscriber* subscriber, int32_t requestedEvent) override {
        if (subscriber) NameMember()->DefaultSubscribe(subscriber, RequestReevaluate);
        return TAnsweredUser::HasElementRight(kind, element, memberName, defaultResult, subscriber, requestedEvent);
    }
};

// Clears rights answers left from before and puts the watched class in place of Projektbearbeiter.
// RightsMoved works only if the logged-in user is of that class.
inline TKernGeneratedClassInstaller RightsWatchedUserInstaller() {
    RegisterKernClassFactory(KernObjectClassFactory<TRightsWatchedUser>());
    SetAnsweredRights(nullptr);
    return ReplacedClasses({{"Projektbearbeiter", TRightsWatchedUser::StaticClass()}});
}

class ProjectFormSpace : public ::testing::Test {
protected:
    void SetUp() override {
        TKernOcl::RegisterAsSystemEvaluator();
        // Expected texts such as 12'500.00 depend on these settings.
        SetFormatSettings(SwissGermanFormatSettings());
        space = std::make_unique<BusinessSpace>(RightsWatchedUserInstaller());
        user = LogIn(*space);
        user->AktivMember()->SetAsBoolean(true);
        // The lambda reads the lists at the time of each check, so a test can change them at any
        // point. It captures this, which is why TearDown has to remove it.
        AnswerRights([this](int kind, TClass cls, TKernObject*, const std::string& member, bool defaultResult) {
            // Comes before the other rules, so these fields keep their default result even under
            // refuseAllWrites.
            if (cls && cls->InheritsFrom(TZusatzfeld::StaticClass())) return defaultResult;
            if (kind == 2 && refuseAllWrites) return false;
            // Kind 2 is checked against the write list and kind 1 against the read list. Other
            // kinds use the list none, which must stay empty so that they are granted.
            const std::vector<std::string>& refused = kind == 2 ? refusedWrite : kind == 1 ? refusedRead : none;
            const std::string upper = text::UpperCase(member);
            return std::none_of(refused.begin(), refused.end(),
                                [&](const std::string& r) { return text::UpperCase(r) == upper; });
        });
        forms = std::make_unique<FormsEnvironment>();
        chf = New<TWaehrung>("Waehrung");
        New<TTarifstufe>("Tarifstufe");
        user->SetStufeObject(New<TBearbeiterStufe>("BearbeiterStufe"));
    }
    // The form goes first, and the round delivers what its end has posted while the environment
    // and the space still exist. The rights answer is removed before the space, because it refers
    // to this fixture.
    void TearDown() override {
        form.reset();
        Round();
        forms.reset();
        SetAnsweredRights(nullptr);
        space.reset();
    }
    // Handling one event can post another, so a single pass may leave work behind. Four passes
    // cover such chains and still end if something keeps posting.
    static void Round() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // The rights answer anew after a test changed its lists.
    void RightsMoved() {
        RightsChanged();
        // Appending a character gives the name a new value each time, and that change is what
        // notifies the subscribers. The user's name grows with each call, so a test should not
        // compare it afterwards.
        user->NameMember()->SetAsString(user->NameMember()->GetAsString() + "+");
        Round();
    }
    TKernSystem* System() const { return space->System(); }
    template <class T>
    T* New(const std::string& cls) {
        return space->New<T>(cls);
    }
    // Returns the setting so that a test can change its value later. A second call with the same
    // name would create a second object instead of changing the first.
    TBooleanProperty* BoolSetting(const std::string& name, bool value) {
        auto* setting = static_cast<TBooleanProperty*>(System()->CreateNewObjectByExpressionName("BooleanProperty"));
        setting->PropertyNameMember()->SetAsString(name);
        setting->PropertyValueMember()->SetAsBoolean(value);
        return setting;
    }
    void IntegerSetting(const std::string& name, int value) {
        auto* setting = static_cast<TIntegerProperty*>(System()->CreateNewObjectByExpressionName("IntegerProperty"));
        setting->PropertyNameMember()->SetAsString(name);
        setting->PropertyValueMember()->SetAsInteger(value);
    }
    TProjekt* Projekt(const std::string& code) {
        auto* projekt = New<TProjekt>("Projekt");
        projekt->CodeMember()->SetAsString(code);
        return projekt;
    }
    // Replaces the form opened before, so references to that one are dead after the call. The root
    // is set before the form is shown.
    template <class F>
    F& Open(TKernObject* root) {
        auto* made = TfrmBase::Create<F>();
        form.reset(made);
        // Looks idle, but an explicit resize keeps Qt from adjusting the widget to its size hint
        // when it is first shown.
        made->resize(made->size());
        made->SetRootObject(root);
        made->show();
        Round();
        return *made;
    }
    // The cast is unchecked, so the open form must derive from TfrmQorKernSingle. The same holds
    // for TabShown.
    void ShowPage(QWidget* page) {
        auto* frm = static_cast<TfrmQorKernSingle*>(form.get());
        frm->PageControl->setCurrentWidget(page);
        Round();
    }
    bool TabShown(QWidget* page) const {
        auto* frm = static_cast<TfrmQorKernSingle*>(form.get());
        return frm->PageControl->isTabVisible(frm->PageControl->indexOf(page));
    }
    // A missing widget fails the test without ending it, and the null pointer is returned. Callers
    // that use the result directly would crash; EditText and LabelText return an empty text
    // instead.
    template <class C>
    C* Find(const char* name) const {
        C* found = form->findChild<C*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    std::string EditText(const char* name) const {
        auto* edit = Find<TKernEdit>(name);
        return edit ? edit->text().toStdString() : std::string();
    }
    std::string LabelText(const char* name) const {
        auto* label = Find<TKernLabel>(name);
        return label ? label->Text() : std::string();
    }
    // Typing into an edit and leaving it with Tab.
    void Type(const char* name, const std::string& text) {
        auto* edit = Find<TKernEdit>(name);
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        Round();
        // Selecting all makes the typed text replace the old one instead of being added to it.
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(text));
        // Sent to the edit directly, so it behaves as if left by Tab although no other widget
        // takes the focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(edit, &out);
        Round();
    }

    // Declared before the form members, so it is also destroyed after them should TearDown not
    // have run.
    std::unique_ptr<BusinessSpace> space;
    TProjektbearbeiter* user = nullptr;
    TWaehrung* chf = nullptr;
    std::vector<std::string> refusedRead, refusedWrite, none;
    bool refuseAllWrites = false;
    std::unique_ptr<FormsEnvironment> forms;
    std::unique_ptr<QWidget> form;
};

}  // namespace kalmor::test
