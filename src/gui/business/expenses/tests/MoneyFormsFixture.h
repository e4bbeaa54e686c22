#pragma once
// A space in memory for the money forms: a logged-in user whose refused
// rights a test names (member names in upper case for reading and
// writing, of every object or of one, right kinds it lacks), the main data module's renderers, the
// display queue on Qt, the default and the business forms registered, a
// currency rounding to 0.05 and a project in it with a VAT type of 8.1 %.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/dbmQorU.h"
#include "binding/KernDisplayQueue.h"
#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "gui/tests/FormsEnvironment.h"
#include "gui/business/core/BusinessForms.h"
#include "gui/forms/frmQorKernSingle.h"
#include "gui/platform/QtToolkit.h"
#include "gui/tests/GuiTestSupport.h"
#include "ocl/KernOcl.h"
#include "platform/FormatSettings.h"

namespace kalmor::test {

class MoneyForms : public ::testing::Test {
protected:
    void SetUp() override {
        TKernOcl::RegisterAsSystemEvaluator();
        SetFormatSettings(SwissGermanFormatSettings());
        space = std::make_unique<BusinessSpace>(AnsweredUserInstaller());
        user = LogIn(*space);
        AnswerRights([this](int kind, TClass, TKernObject* object, const std::string& member, bool) {
            if (std::find(refusedKinds.begin(), refusedKinds.end(), kind) != refusedKinds.end()) return false;
            if (kind == 2 && std::find(refusedWriteOf.begin(), refusedWriteOf.end(), std::pair{object, member}) !=
                                 refusedWriteOf.end())
                return false;
            const std::vector<std::string>& refused = kind == 2 ? refusedWrite : refusedRead;
            return std::find(refused.begin(), refused.end(), member) == refused.end();
        });
        forms = std::make_unique<FormsEnvironment>();
        chf = New<TWaehrung>("Waehrung");
        chf->BezeichnungMember()->SetAsString("CHF");
        chf->RoundStepMember()->SetAsCurrency(Currency::FromScaled(500));
        vat = New<TMWSTTyp>("MWSTTyp");
        vat->CodeMember()->SetAsString("N81");
        vat->BezeichnungMember()->SetAsString("Normalsatz");
        vat->SatzMember()->SetAsCurrency(Currency::FromScaled(81000));
        projekt = New<TProjekt>("Projekt");
        projekt->CodeMember()->SetAsString("2026-014");
        projekt->BeschriebMember()->SetAsString("Schulhaus Wiesental");
        projekt->SetWaehrungObject(chf);
    }
    void TearDown() override {
        form.reset();
        Round();
        forms.reset();
        SetAnsweredRights(nullptr);
        space.reset();
    }
    static void Round() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    TKernSystem* System() const { return space->System(); }
    template <class T>
    T* New(const std::string& cls) {
        return space->New<T>(cls);
    }
    // The form of the class opened on the root and shown.
    template <class F>
    F& Open(TKernObject* root, int width = 640, int height = 600) {
        auto* f = TfrmBase::Create<F>();
        form.reset(f);
        f->resize(width, height);
        f->SetRootObject(root);
        f->show();
        Round();
        return *f;
    }

    std::unique_ptr<BusinessSpace> space;
    TProjektbearbeiter* user = nullptr;
    std::vector<std::string> refusedRead, refusedWrite;
    // Members (upper case) refused for writing on one object only.
    std::vector<std::pair<TKernObject*, std::string>> refusedWriteOf;
    std::vector<int> refusedKinds;
    std::unique_ptr<FormsEnvironment> forms;
    std::unique_ptr<QWidget> form;
    TWaehrung* chf = nullptr;
    TMWSTTyp* vat = nullptr;
    TProjekt* projekt = nullptr;
};

}  // namespace kalmor::test
