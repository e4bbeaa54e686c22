#pragma once
// The tests of the commands: an object space on the shared embedded
// database of the business model, with a logged-in user whose rights the
// test answers, the generic commands registered, a GUI helper whose answers
// the test gives, and a note class whose InitFromContext can be made to fail.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/QorCommands.h"
#include "business/BusinessClasses.h"
#include "business/core/UpdateDbTracker.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessStoredSpace.h"
#include "foundation/AbstractGui.h"
#include "foundation/xonErrors.h"
#include "kern/KernObjectId.h"
#include "ocl/KernOcl.h"

namespace kalmor::test {

// A note whose InitFromContext raises while failInit is set; the id of the
// note that failed is kept.
class TFailingNotiz : public TNotiz {
    KERN_CLASS(TFailingNotiz, TNotiz)
public:
    using TNotiz::TNotiz;
    void InitFromContext(TQorSession* session, TKernObjectList* context) override {
        if (failInit) {
            failedId = IdOf(this);
            throw Exception("the context does not fit");
        }
        TNotiz::InitFromContext(session, context);
    }
    static std::string IdOf(TKernObject* object) { return std::to_string(KernDbValueOf(object->GetId())); }
    static inline bool failInit = false;
    static inline std::string failedId;
};

// Answers every message box with the next answer (6 Yes, 7 No; none left:
// No) and keeps the texts and the folders opened.
class TAnsweringGui : public TDummyGuiHelper {
public:
    TMsgAnswer MsgBox(const std::string& text, const std::string&, TMsgStyle) override {
        Asked.push_back(text);
        if (Answers.empty()) return TMsgAnswer::No;
        const int answer = Answers.front();
        Answers.erase(Answers.begin());
        return MsgAnswerFromCode(answer);
    }
    void ExecuteFolder(const std::string& path) override { Opened.push_back(path); }

    std::vector<int> Answers;
    std::vector<std::string> Asked;
    std::vector<std::string> Opened;
};

class CommandSpace : public ::testing::Test {
protected:
    void SetUp() override {
        // Made first: making it resets the process state.
        const std::string file = SharedBusinessDatabase().File();
        gui_ = new TAnsweringGui;
        SetGuiHelper(InterfacePtr<IGuiHelper>(gui_));
        TKernOcl::RegisterAsSystemEvaluator();
        InstallFIBInterfaces();
        RegisterKernClassFactory(KernObjectClassFactory<TFailingNotiz>());
        TFailingNotiz::failInit = false;
        TFailingNotiz::failedId.clear();
        space_ = std::make_unique<BusinessSpace>(file, false, AnsweredUserInstaller([](TKernGeneratedClassList& classes) {
            GeneratedCodes().FindByModelName("BusinessClasses")->Installer(classes);
            for (int i = 0; i < classes.Count(); ++i) {
                auto* d = static_cast<TKernGeneratedClassDescriptor*>(classes.Items(i));
                if (d->ModelClassName == "Notiz") d->Class = TFailingNotiz::StaticClass();
            }
        }));
        GetUpdateDbTracker().SetNewObjectsValidation([](TQorSession&) {});
        check_ = fbtest::Connection(fbtest::Access::Embedded, file);
        check_->Open();
        user_ = New<TProjektbearbeiter>("Projektbearbeiter");
        user_->AktivMember()->SetAsBoolean(true);
        space_->Session()->SetLoginObject(user_);
        Grant([](int, TKernObject*, const std::string&) { return true; });
        Save();
        RegisterQorCommands();
    }
    void TearDown() override {
        check_.reset();
        space_.reset();
    }

    // The user's answer to (right kind, element or nullptr, member name).
    void Grant(std::function<bool(int, TKernObject*, const std::string&)> answer) {
        SetAnsweredRights([answer](TProjektbearbeiter*, int kind, TClass, TKernObject* element,
                                   const std::string& member, bool) { return answer(kind, element, member); });
    }
    template <class T>
    T* New(const std::string& name) const {
        return static_cast<T*>(space_->New(name));
    }
    static void Save() { GetUpdateDbTracker().UpdateDatabase(); }
    bool Dirty() const { return !space_->System()->GetDirtyObjects().empty(); }
    static std::string IdOf(TKernObject* object) { return TFailingNotiz::IdOf(object); }
    // How many committed rows of the table have the id.
    int StoredRows(const std::string& table, const std::string& id) {
        return static_cast<int>(fbtest::Column(*check_, "SELECT KERN_ID FROM " + table + " WHERE KERN_ID = " + id).size());
    }

    std::unique_ptr<BusinessSpace> space_;
    std::unique_ptr<TKernFIBDatabase> check_;
    TProjektbearbeiter* user_ = nullptr;
    TAnsweringGui* gui_ = nullptr;
};

}  // namespace kalmor::test
