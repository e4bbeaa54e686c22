#pragma once
// What the tests of the service forms share: a business space on a
// database of its own (the tables save every edit, settings included) with
// a logged-in, active employee who may do everything, the
// main data module's renderers, the display queue on Qt, the clock pinned
// and the forms registered as the program registers them.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <string>

#include "business/BusinessClasses.h"
#include "business/core/UpdateDbTracker.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/SystemSpace.h"
#include "gui/tests/FormsEnvironment.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

namespace kalmor::test {

class ServiceFormsSpace : public ::testing::Test {
protected:
    void SetUp() override {
        TKernOcl::RegisterAsSystemEvaluator();
        space_ = std::make_unique<SystemSpace>(AnsweredUserInstaller());
        SetAnsweredRights([](TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool) { return true; });
        SetFormatSettings(SwissGermanFormatSettings());
        GetUpdateDbTracker().SetNewObjectsValidation([](TQorSession&) {});
        // Wednesday, 16 October 2013, in the week of Monday the 14th.
        PinClock(EncodeDate(2013, 10, 16) + EncodeTime(10, 0, 0, 0));
        user = New<TProjektbearbeiter>("Projektbearbeiter");
        space_->Session()->SetLoginObject(user);
        user->AktivMember()->SetAsBoolean(true);
        user->EintrittPerMember()->SetAsDate(EncodeDate(2010, 1, 1));
        forms_ = std::make_unique<FormsEnvironment>();
    }
    void TearDown() override {
        Round();
        forms_.reset();
        SetAnsweredRights(nullptr);
        SetClock(nullptr);
        space_.reset();
    }
    // The posted passes of the display queue and the repaints they ask for.
    static void Round() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    static TDateTime Monday() { return EncodeDate(2013, 10, 14); }
    TKernSystem* System() const { return space_->System(); }
    template <class T>
    T* New(const std::string& name) const {
        return space_->New<T>(name);
    }
    void Save() const { System()->UpdateDatabase(); }
    TProjekt* Projekt(const std::string& code, const std::string& beschrieb = "") {
        auto* projekt = New<TProjekt>("Projekt");
        projekt->CodeMember()->SetAsString(code);
        projekt->BeschriebMember()->SetAsString(beschrieb);
        projekt->AktivMember()->SetAsBoolean(true);
        return projekt;
    }
    TOffeneLeistung* Service(TProjekt* projekt, TDateTime day, int minutes, TTaetigkeit* typ = nullptr) {
        auto* service = New<TOffeneLeistung>("OffeneLeistung");
        service->SetProjektObject(projekt);
        service->SetBearbeiterObject(user);
        if (typ) service->SettypObject(typ);
        service->DatumMember()->SetAsDate(day);
        service->MinutenIntMember()->SetAsInteger(minutes);
        return service;
    }
    TTaetigkeit* Activity(const std::string& code) {
        auto* activity = New<TTaetigkeit>("Taetigkeit");
        activity->CodeMember()->SetAsString(code);
        activity->aktivMember()->SetAsBoolean(true);
        return activity;
    }
    template <class T>
    T* Setting(const std::string& name) {
        auto* setting = static_cast<T*>(System()->CreateNewObjectByExpressionName(T::StaticClass()->Name + 1));
        setting->PropertyNameMember()->SetAsString(name);
        return setting;
    }

    std::unique_ptr<SystemSpace> space_;
    TProjektbearbeiter* user = nullptr;
    std::unique_ptr<FormsEnvironment> forms_;
};

}  // namespace kalmor::test
