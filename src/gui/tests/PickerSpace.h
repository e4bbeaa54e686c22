#pragma once
// The ground of the tests of the pickers and the property dialogs: the
// business model in memory with a logged-in user whose write right on one
// member (upper case) the test may refuse, and the display queue on the Qt
// toolkit, so that one round of Qt's loop runs the passes.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <string>

#include "binding/KernDisplayQueue.h"
#include "business/BusinessClasses.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "gui/platform/QtToolkit.h"
#include "ocl/KernOcl.h"

namespace kalmor::test {

class PickerSpace : public ::testing::Test {
protected:
    void SetUp() override {
        TKernOcl::RegisterAsSystemEvaluator();
        space = std::make_unique<BusinessSpace>(AnsweredUserInstaller());
        user = LogIn(*space);
        AnswerRights([this](int kind, TClass, TKernObject*, const std::string& member, bool) {
            return !(kind == 2 && member == refusedMember);
        });
        toolkit = std::make_unique<TQtToolkit>();
        SetQueuePosterFactory(toolkit.get());
        CreateQueueLists();
    }
    void TearDown() override {
        FreeQueueLists();
        SetQueuePosterFactory(nullptr);
        toolkit.reset();
        SetAnsweredRights(nullptr);
        space.reset();
    }
    static void EventLoopRound() {
        for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // A folder of the classes among the user's root entries.
    TOrdner* RootFolder(const std::string& caption, const std::string& types) {
        auto* folder = space->New<TOrdner>("Ordner");
        folder->BezeichnungMember()->SetAsString(caption);
        folder->TypesMember()->SetAsString(types);
        user->PersRootEintraegeMember()->AddKernObject(folder);
        return folder;
    }

    std::unique_ptr<BusinessSpace> space;
    std::unique_ptr<TQtToolkit> toolkit;
    TProjektbearbeiter* user = nullptr;
    std::string refusedMember;
};

}  // namespace kalmor::test
