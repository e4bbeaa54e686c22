#pragma once
// What the tests of the activity and document forms share: a space in
// memory with a logged-in user who holds the rights up to kind 5 (and what
// Allowed answers for the others), the main data module's renderers, the
// display queue on Qt, the default and the business forms registered as the
// program does, and a GUI helper of the test's own; projects with phases
// and what a combo offers.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QTableView>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/dbmQorU.h"
#include "binding/KernDisplayQueue.h"
#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "foundation/AbstractGui.h"
#include "gui/controls/KernCombo.h"
#include "gui/tests/FormsEnvironment.h"
#include "gui/business/core/BusinessForms.h"
#include "gui/forms/frmQorKernSingle.h"
#include "gui/platform/QtToolkit.h"
#include "ocl/KernOcl.h"
#include "platform/FormatSettings.h"

namespace kalmor::test {

class BusinessFormSpace : public ::testing::Test {
protected:
    void SetUp() override {
        TKernOcl::RegisterAsSystemEvaluator();
        SetFormatSettings(SwissGermanFormatSettings());
        space = std::make_unique<BusinessSpace>(AnsweredUserInstaller());
        user = LogIn(*space);
        AnswerRights([this](int kind, TClass, TKernObject*, const std::string&, bool defaultResult) {
            return Allowed(kind, defaultResult || kind <= 5);
        });
        forms = std::make_unique<FormsEnvironment>();
    }
    void TearDown() override {
        CloseForms();
        Round();
        forms.reset();
        SetAnsweredRights(nullptr);
        space.reset();
    }
    virtual bool Allowed(int, bool allowed) { return allowed; }
    // The forms go before the space.
    virtual void CloseForms() = 0;
    static void Round() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // A container of the logged-in employee's own activities; its role's
    // DefaultFiltered as given (std::nullopt: no value).
    template <class C>
    C* Aktivitaeten(const std::string& cls, std::optional<bool> defaultFiltered = false) {
        auto* typ = space->New<TWrapperLinkTyp>("WrapperLinkTyp");
        auto* role = static_cast<TWrapperLinkRolle*>(typ->RolleAObject());
        auto* back = static_cast<TWrapperLinkRolle*>(typ->RolleBObject());
        role->TargetClassNameMember()->SetAsString("Aktivitaet");
        back->TargetClassNameMember()->SetAsString("Projektbearbeiter");
        role->EintraegeExpMember()->SetAsString("eigeneAktivitaeten");
        back->EintraegeExpMember()->SetAsString("erfasser");
        role->ContainerClassNameMember()->SetAsString(cls);
        if (defaultFiltered) role->DefaultFilteredMember()->SetAsBoolean(*defaultFiltered);
        else role->DefaultFilteredMember()->SetToNull();
        auto* container = space->New<C>(cls);
        container->SetRolleObject(role);
        container->ParentEintragMember()->SetKernObject(user);
        return container;
    }
    // What a combo's drop-down shows, one text per row (its first column).
    static std::vector<std::string> Offered(TKernCombo* combo) {
        combo->DropDown();
        Round();
        std::vector<std::string> texts;
        if (QAbstractItemModel* model = combo->DropDownTable()->model())
            for (int row = 0; row < model->rowCount(); ++row)
                texts.push_back(model->index(row, 0).data().toString().toStdString());
        combo->CloseUp();
        return texts;
    }
    // A project with its phases (code, active).
    TProjekt* Projekt(const char* code, bool aktiv, std::initializer_list<std::pair<const char*, bool>> phasen = {}) {
        auto* projekt = space->New<TProjekt>("Projekt");
        projekt->CodeMember()->SetAsString(code);
        projekt->AktivMember()->SetAsBoolean(aktiv);
        for (auto [phaseCode, phaseAktiv] : phasen) {
            auto* phase = space->New<TProjektPhase>("ProjektPhase");
            phase->SetProjektObject(projekt);
            phase->CodeMember()->SetAsString(phaseCode);
            phase->xAktivMember()->SetAsBoolean(phaseAktiv);
        }
        return projekt;
    }
    TAktivitaetsTyp* Typ(const std::string& name) {
        auto* typ = space->New<TAktivitaetsTyp>("AktivitaetsTyp");
        typ->BezeichnungMember()->SetAsString(name);
        return typ;
    }

    std::unique_ptr<BusinessSpace> space;
    TProjektbearbeiter* user = nullptr;
    std::unique_ptr<FormsEnvironment> forms;
};

}  // namespace kalmor::test
