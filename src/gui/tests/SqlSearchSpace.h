#pragma once
// What the tests of the search dialogs share: the shared database with a
// logged-in, active user, the toolkit and the display queue that the result
// grid needs, a GUI helper that records the messages, and addresses.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

#include "binding/KernDisplayQueue.h"
#include "business/BusinessClasses.h"
#include "business/core/UpdateDbTracker.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessStoredSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "foundation/AbstractGui.h"
#include "gui/platform/QtToolkit.h"
#include "kern/KernList.h"
#include "ocl/KernOcl.h"
#include "platform/FormatSettings.h"

namespace kalmor::test {

class MessageRecordingGui : public TDummyGuiHelper {
public:
    TMsgAnswer MsgBox(const std::string& text, const std::string&, TMsgStyle) override {
        Messages.push_back(text);
        return TMsgAnswer::Ok;
    }
    std::vector<std::string> Messages;
};

class SqlSearchSpace : public StoredBusinessTest {
protected:
    void SetUp() override {
        StoredBusinessTest::SetUp();
        // A user who may read and write everything, without named rights
        // (of those, Super would assign every project to him).
        TKernOcl::RegisterAsSystemEvaluator();
        space_.reset();
        space_ = std::make_unique<BusinessSpace>(SharedBusinessDatabase().File(), false, AnsweredUserInstaller());
        SetAnsweredRights([](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&, bool) { return kind <= 5; });
        SetFormatSettings(SwissGermanFormatSettings());
        GetUpdateDbTracker().SetNewObjectsValidation([](TQorSession&) {});
        user = LogIn(*space_);
        user->AktivMember()->SetAsBoolean(true);
        toolkit = std::make_unique<TQtToolkit>();
        SetQueuePosterFactory(toolkit.get());
        CreateQueueLists();
        gui = new MessageRecordingGui;
        SetGuiHelper(InterfacePtr<IGuiHelper>(gui));
    }
    void TearDown() override {
        FreeQueueLists();
        SetQueuePosterFactory(nullptr);
        toolkit.reset();
        StoredBusinessTest::TearDown();
    }
    // The posted passes of the display queue and the repaints they ask for.
    static void EventLoopRound() {
        for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    TPerson* Address(const std::string& name, const std::string& zusatz, bool active = true) {
        auto* person = New<TPerson>("Person");
        person->NameMember()->SetAsString(name);
        person->ZusatzMember()->SetAsString(zusatz);
        person->AktivMember()->SetAsBoolean(active);
        return person;
    }
    static std::vector<std::string> Names(TKernObjectList* list) {
        std::vector<std::string> names;
        for (int i = 0; i < list->Count(); ++i)
            names.push_back(static_cast<TAdresseintrag*>(list->GetKernObject(i))->NameMember()->GetAsString());
        return names;
    }
    TProjektbearbeiter* user = nullptr;
    std::unique_ptr<TQtToolkit> toolkit;
    MessageRecordingGui* gui = nullptr;
};

}  // namespace kalmor::test
