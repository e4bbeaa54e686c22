#include "binding/FormProvider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>
#include <memory>

namespace kalmor {
namespace {

// Business and container classes standing for the program's own.
struct TBusinessClassesRoot : TObject { KERN_CLASS(TBusinessClassesRoot, TObject) };
struct TUserEintrag : TBusinessClassesRoot { KERN_CLASS(TUserEintrag, TBusinessClassesRoot) };
struct TLeistung : TUserEintrag { KERN_CLASS(TLeistung, TUserEintrag) };
struct TAktivitaet : TUserEintrag { KERN_CLASS(TAktivitaet, TUserEintrag) };
struct TProjekt : TUserEintrag { KERN_CLASS(TProjekt, TUserEintrag) };
struct TContainer : TBusinessClassesRoot { KERN_CLASS(TContainer, TBusinessClassesRoot) };
struct TAbstractOrdner : TContainer { KERN_CLASS(TAbstractOrdner, TContainer) };
struct TLinkContainerLeistungInRechnung : TContainer { KERN_CLASS(TLinkContainerLeistungInRechnung, TContainer) };
struct TCalendarContainer : TContainer { KERN_CLASS(TCalendarContainer, TContainer) };
struct TMyCalendar : TCalendarContainer { KERN_CLASS(TMyCalendar, TCalendarContainer) };

struct TfrmUserEintragList : TProvidedForm { KERN_CLASS(TfrmUserEintragList, TProvidedForm) };
struct TfrmLeistungList : TProvidedForm { KERN_CLASS(TfrmLeistungList, TProvidedForm) };
struct TfrmLeistungInRechnungList : TfrmLeistungList { KERN_CLASS(TfrmLeistungInRechnungList, TfrmLeistungList) };
struct TfrmAktivitaetList : TProvidedForm { KERN_CLASS(TfrmAktivitaetList, TProvidedForm) };
struct TfrmAktivitaetListKalender : TProvidedForm { KERN_CLASS(TfrmAktivitaetListKalender, TProvidedForm) };
struct TfrmContainer : TProvidedForm { KERN_CLASS(TfrmContainer, TProvidedForm) };
struct TfrmLeistung : TProvidedForm { KERN_CLASS(TfrmLeistung, TProvidedForm) };

struct TfrmFailing : TProvidedForm { KERN_CLASS(TfrmFailing, TProvidedForm) };

using Reg = void (*)(TFormProvider&);
void RegRoot(TFormProvider& p) { p.RegisterForm(TBusinessClassesRoot::StaticClass(), FormClassOf<TfrmUserEintragList>(), nullptr, true); }
void RegLeistungList(TFormProvider& p) { p.RegisterForm(TLeistung::StaticClass(), FormClassOf<TfrmLeistungList>(), nullptr, true); }
void RegLeistungInRechnung(TFormProvider& p) {
    p.RegisterForm(TLeistung::StaticClass(), FormClassOf<TfrmLeistungInRechnungList>(),
                   TLinkContainerLeistungInRechnung::StaticClass(), true);
}
void RegAktivitaetList(TFormProvider& p) { p.RegisterForm(TAktivitaet::StaticClass(), FormClassOf<TfrmAktivitaetList>(), nullptr, true); }
void RegKalender(TFormProvider& p) {
    p.RegisterForm(TAktivitaet::StaticClass(), FormClassOf<TfrmAktivitaetListKalender>(), TCalendarContainer::StaticClass(), true);
}
void RegContainer(TFormProvider& p) { p.RegisterForm(TContainer::StaticClass(), FormClassOf<TfrmContainer>(), nullptr, false); }
void RegLeistung(TFormProvider& p) { p.RegisterForm(TLeistung::StaticClass(), FormClassOf<TfrmLeistung>(), nullptr, false); }

// Every order of the registrations gives the same answers.
TEST(FormProvider, LookupDoesNotDependOnTheOrderOfRegistration) {
    std::vector<Reg> regs{RegRoot, RegLeistungList, RegLeistungInRechnung, RegAktivitaetList, RegKalender,
                          RegContainer, RegLeistung};
    std::sort(regs.begin(), regs.end());
    int orders = 0;
    do {
        TFormProvider p;
        for (Reg r : regs) r(p);
        SCOPED_TRACE(++orders);
        struct Case {
            TClass container;
            TClass business;
            bool isList;
            TClass expected;
        };
        const Case cases[] = {
            {TLinkContainerLeistungInRechnung::StaticClass(), TLeistung::StaticClass(), true,
             TfrmLeistungInRechnungList::StaticClass()},
            {TAbstractOrdner::StaticClass(), TLeistung::StaticClass(), true, TfrmLeistungList::StaticClass()},
            {nullptr, TLeistung::StaticClass(), true, TfrmLeistungInRechnungList::StaticClass()},
            {TMyCalendar::StaticClass(), TAktivitaet::StaticClass(), true, TfrmAktivitaetListKalender::StaticClass()},
            {TAbstractOrdner::StaticClass(), TAktivitaet::StaticClass(), true, TfrmAktivitaetList::StaticClass()},
            {TAbstractOrdner::StaticClass(), TProjekt::StaticClass(), true, TfrmUserEintragList::StaticClass()},
            {TAbstractOrdner::StaticClass(), TAbstractOrdner::StaticClass(), false, TfrmContainer::StaticClass()},
            {TLeistung::StaticClass(), TLeistung::StaticClass(), false, TfrmLeistung::StaticClass()},
            {TProjekt::StaticClass(), TProjekt::StaticClass(), false, nullptr},
            {TAbstractOrdner::StaticClass(), nullptr, true, nullptr},
        };
        for (const Case& c : cases) {
            TFormClass found = p.FindFormClass(c.container, c.business, c.isList);
            EXPECT_EQ(found.Class, c.expected) << (c.business ? c.business->Name : "none") << " in "
                                               << (c.container ? c.container->Name : "none");
        }
        // The root's list entry stays last.
        EXPECT_EQ(p.Registrations().back().FormClass.Class, TfrmUserEintragList::StaticClass());
    } while (std::next_permutation(regs.begin(), regs.end()));
}

TEST(FormProvider, DuplicatesAreKeptAndTheFirstWins) {
    TFormProvider p;
    p.RegisterForm(TLeistung::StaticClass(), FormClassOf<TfrmLeistung>(), nullptr, false);
    p.RegisterForm(TLeistung::StaticClass(), FormClassOf<TfrmContainer>(), nullptr, false);
    EXPECT_EQ(p.Registrations().size(), 2u);
    EXPECT_EQ(p.FindFormClass(nullptr, TLeistung::StaticClass(), false).Class, TfrmContainer::StaticClass());
}

struct Fixture : ::testing::Test {
    TFormProvider provider;
    TAbstractOrdner folder;
    TLeistung service;
    void SetUp() override {
        RegLeistungList(provider);
        RegLeistung(provider);
    }
};

TEST_F(Fixture, FormsInUseAreNotSharedAndClosingReleasesThem) {
    TProvidedForm* first = provider.GetListFormFor(&folder, TLeistung::StaticClass());
    TProvidedForm* second = provider.GetListFormFor(&folder, TLeistung::StaticClass());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->ClassType(), TfrmLeistungList::StaticClass());
    EXPECT_EQ(provider.OpenForms().size(), 2u);
    first->Close();  // released after its handler: the sanitizer sees a leak or a double free otherwise
    EXPECT_EQ(provider.OpenForms().size(), 1u);
    TProvidedForm* third = provider.GetListFormFor(&folder, TLeistung::StaticClass());
    EXPECT_NE(third, second);
    EXPECT_EQ(provider.OpenForms().size(), 2u);
}

TEST_F(Fixture, CachedFormsAreHiddenAndHandedOutAgain) {
    provider.CacheForms = true;
    TProvidedForm* form = provider.GetFormFor(&service);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->ClassType(), TfrmLeistung::StaticClass());
    form->Show();
    form->Close();
    EXPECT_FALSE(form->Visible());
    ASSERT_EQ(provider.OpenForms().size(), 1u);
    EXPECT_FALSE(provider.OpenForms()[0]->InUse);
    EXPECT_EQ(provider.GetFormFor(&service), form);
    EXPECT_TRUE(provider.OpenForms()[0]->InUse);
}

// A form's own close handler runs first and the provider's decision holds.
struct TfrmWithHandler : TProvidedForm {
    KERN_CLASS(TfrmWithHandler, TProvidedForm)
    static inline int calls = 0;
    TfrmWithHandler() {
        OnClose = [](TProvidedForm&, TCloseAction& action) {
            ++calls;
            action = TCloseAction::caNone;
        };
    }
};

TEST(FormProvider, TheFormsOwnCloseHandlerRunsFirst) {
    TFormProvider p;
    TfrmWithHandler::calls = 0;
    TProvidedForm* form = p.AcquireForm(FormClassOf<TfrmWithHandler>(), nullptr);
    form->Close();
    EXPECT_EQ(TfrmWithHandler::calls, 1);
    EXPECT_TRUE(p.OpenForms().empty());
}

TEST(FormProvider, AFormItDidNotMakeKeepsItsAction) {
    TFormProvider p;
    TfrmLeistung stranger;
    TCloseAction action = TCloseAction::caMinimize;
    p.FormClose(stranger, action);
    EXPECT_EQ(action, TCloseAction::caMinimize);
}

TEST(FormProvider, AFailingConstructorAddsNoEntry) {
    TFormProvider p;
    TFormClass failing{TfrmFailing::StaticClass(), []() -> std::unique_ptr<TProvidedForm> {
                           throw std::runtime_error("no form");
                       }};
    EXPECT_THROW(p.AcquireForm(failing, nullptr), std::runtime_error);
    EXPECT_TRUE(p.OpenForms().empty());
    EXPECT_EQ(p.AcquireForm(TFormClass{}, nullptr), nullptr);
}

TEST(FormProvider, FormsStillHeldAreDestroyedWithIt) {
    auto p = std::make_unique<TFormProvider>();
    RegLeistung(*p);
    TLeistung service;
    ASSERT_NE(p->GetFormFor(&service), nullptr);
    p.reset();  // the sanitizer reports the form otherwise
}

// A form of a widget library: its hooks run with Show and Close, and a freed
// form is released the library's way, later (here: into a list that the
// test empties, as the event loop would).
struct TfrmDeferred : TProvidedForm {
    KERN_CLASS(TfrmDeferred, TProvidedForm)
    static inline std::vector<std::string> log;
    static inline std::vector<std::unique_ptr<TfrmDeferred>> released;
    void DoShow() override { log.push_back("show"); }
    void DoHide() override { log.push_back("hide"); }
    void Release() override {
        log.push_back("release");
        released.emplace_back(this);
    }
};

TEST(FormProvider, WidgetFormsGetTheirHooksAndAreReleasedTheirWay) {
    TfrmDeferred::log.clear();
    {
        TFormProvider p;
        TProvidedForm* closed = p.AcquireForm(FormClassOf<TfrmDeferred>(), nullptr);
        closed->Show();
        closed->Close();
        EXPECT_TRUE(p.OpenForms().empty());
        EXPECT_EQ(TfrmDeferred::log, (std::vector<std::string>{"show", "hide", "release"}));
        ASSERT_EQ(TfrmDeferred::released.size(), 1u);
        TfrmDeferred::released.clear();  // the deferred deletion: no entry is left to touch it
        p.AcquireForm(FormClassOf<TfrmDeferred>(), nullptr);
        TfrmDeferred::log.clear();
    }
    // The provider's end releases what is still open, the same way.
    EXPECT_EQ(TfrmDeferred::log, (std::vector<std::string>{"release"}));
    EXPECT_EQ(TfrmDeferred::released.size(), 1u);
    TfrmDeferred::released.clear();
}

// A widget parent that destroys a form it holds takes it out of the list,
// so the provider's end does not free it again.
TEST(FormProvider, AFormDestroyedByItsParentLeavesTheList) {
    TFormProvider p;
    TProvidedForm* kept = p.AcquireForm(FormClassOf<TfrmLeistung>(), nullptr);
    TProvidedForm* destroyed = p.AcquireForm(FormClassOf<TfrmLeistung>(), nullptr);
    delete destroyed;
    ASSERT_EQ(p.OpenForms().size(), 1u);
    EXPECT_EQ(p.OpenForms()[0]->Form, kept);
}

}  // namespace
}  // namespace kalmor
