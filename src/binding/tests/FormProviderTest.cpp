/*
 * Registers form classes for business classes and checks which one a lookup finds, then follows
 * the forms made from them until they are closed. The position of a registration decides the
 * lookup, so one test checks the results and another the resulting order. The later tests take
 * forms from a provider, close them and look at its list of open forms, with and without caching.
 * Forms with their own handlers, failing creators or deferred release show who owns a form at each
 * point. Static logs and counters outlive the forms and are therefore reset before use.
 */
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
// Has no registration of its own: its list form is found through the root class, and as a single
// form it finds nothing.
struct TProjekt : TUserEintrag { KERN_CLASS(TProjekt, TUserEintrag) };
struct TContainer : TBusinessClassesRoot { KERN_CLASS(TContainer, TBusinessClassesRoot) };
// Also unregistered; it reaches TfrmContainer through its ancestor TContainer.
struct TAbstractOrdner : TContainer { KERN_CLASS(TAbstractOrdner, TContainer) };
struct TLinkContainerLeistungInRechnung : TContainer { KERN_CLASS(TLinkContainerLeistungInRechnung, TContainer) };
struct TCalendarContainer : TContainer { KERN_CLASS(TCalendarContainer, TContainer) };
// Descends from the registered TCalendarContainer, so a lookup with this container shows that a
// registered container class also covers its subclasses.
struct TMyCalendar : TCalendarContainer { KERN_CLASS(TMyCalendar, TCalendarContainer) };

struct TfrmUserEintragList : TProvidedForm { KERN_CLASS(TfrmUserEintragList, TProvidedForm) };
struct TfrmLeistungList : TProvidedForm { KERN_CLASS(TfrmLeistungList, TProvidedForm) };
struct TfrmLeistungInRechnungList : TfrmLeistungList { KERN_CLASS(TfrmLeistungInRechnungList, TfrmLeistungList) };
struct TfrmAktivitaetList : TProvidedForm { KERN_CLASS(TfrmAktivitaetList, TProvidedForm) };
struct TfrmAktivitaetListKalender : TProvidedForm { KERN_CLASS(TfrmAktivitaetListKalender, TProvidedForm) };
struct TfrmContainer : TProvidedForm { KERN_CLASS(TfrmContainer, TProvidedForm) };
struct TfrmLeistung : TProvidedForm { KERN_CLASS(TfrmLeistung, TProvidedForm) };

// Gives its class to a TFormClass whose creator throws; no test constructs it.
struct TfrmFailing : TProvidedForm { KERN_CLASS(TfrmFailing, TProvidedForm) };

using Reg = void (*)(TFormProvider&);
// The last argument marks a list form. A registration made with true is not found by a lookup for
// a single form, nor the other way round.
void RegRoot(TFormProvider& p) { p.RegisterForm(TBusinessClassesRoot::StaticClass(), FormClassOf<TfrmUserEintragList>(), nullptr, true); }
void RegLeistungList(TFormProvider& p) { p.RegisterForm(TLeistung::StaticClass(), FormClassOf<TfrmLeistungList>(), nullptr, true); }
void RegLeistungInRechnung(TFormProvider& p) {
    // Meant for TLeistung inside this container class; the same business class also gets a list
    // form without a container in RegLeistungList.
    p.RegisterForm(TLeistung::StaticClass(), FormClassOf<TfrmLeistungInRechnungList>(),
                   TLinkContainerLeistungInRechnung::StaticClass(), true);
}
void RegAktivitaetList(TFormProvider& p) { p.RegisterForm(TAktivitaet::StaticClass(), FormClassOf<TfrmAktivitaetList>(), nullptr, true); }
void RegKalender(TFormProvider& p) {
    p.RegisterForm(TAktivitaet::StaticClass(), FormClassOf<TfrmAktivitaetListKalender>(), TCalendarContainer::StaticClass(), true);
}
void RegContainer(TFormProvider& p) { p.RegisterForm(TContainer::StaticClass(), FormClassOf<TfrmContainer>(), nullptr, false); }
void RegLeistung(TFormProvider& p) { p.RegisterForm(TLeistung::StaticClass(), FormClassOf<TfrmLeistung>(), nullptr, false); }

// Registered in this order, the lookups take the first match from the front.
TEST(FormProvider, LookupTakesTheFirstMatchingRegistration) {
    TFormProvider p;
    // The list ends up in another order than this one: LeistungInRechnung, LeistungList, Leistung,
    // Container, Kalender, AktivitaetList, root. Container and root match no earlier entry's
    // subclass and are appended, while the later ones are put in front of an entry for the same
    // class or an ancestor.
    for (Reg r : {RegLeistung, RegLeistungInRechnung, RegContainer, RegRoot, RegLeistungList, RegAktivitaetList,
                  RegKalender})
        r(p);
    struct Case {
        // With nullptr, registrations tied to a container still match, so TLeistung without a
        // container gets TfrmLeistungInRechnungList, which stands ahead of the plain list form.
        TClass container;
        TClass business;
        bool containerRequired;
        bool isList;
        // nullptr where no registration fits, for instance for a missing business class or for
        // TProjekt as a single form.
        TClass expected;
    };
    const Case cases[] = {
        {TLinkContainerLeistungInRechnung::StaticClass(), TLeistung::StaticClass(), false, true,
         TfrmLeistungInRechnungList::StaticClass()},
        {TAbstractOrdner::StaticClass(), TLeistung::StaticClass(), false, true, TfrmLeistungList::StaticClass()},
        {nullptr, TLeistung::StaticClass(), false, true, TfrmLeistungInRechnungList::StaticClass()},
        {TMyCalendar::StaticClass(), TAktivitaet::StaticClass(), false, true, TfrmAktivitaetListKalender::StaticClass()},
        {TAbstractOrdner::StaticClass(), TAktivitaet::StaticClass(), false, true, TfrmAktivitaetList::StaticClass()},
        {TAbstractOrdner::StaticClass(), TProjekt::StaticClass(), false, true, TfrmUserEintragList::StaticClass()},
        {TAbstractOrdner::StaticClass(), TAbstractOrdner::StaticClass(), false, false, TfrmContainer::StaticClass()},
        {TLeistung::StaticClass(), TLeistung::StaticClass(), false, false, TfrmLeistung::StaticClass()},
        {TProjekt::StaticClass(), TProjekt::StaticClass(), false, false, nullptr},
        {TAbstractOrdner::StaticClass(), nullptr, false, true, nullptr},
        // With a container class required only registrations with one count.
        {TLinkContainerLeistungInRechnung::StaticClass(), TLeistung::StaticClass(), true, true,
         TfrmLeistungInRechnungList::StaticClass()},
        {TAbstractOrdner::StaticClass(), TLeistung::StaticClass(), true, true, nullptr},
        {TMyCalendar::StaticClass(), TProjekt::StaticClass(), true, true, nullptr},
        {nullptr, TAktivitaet::StaticClass(), true, true, TfrmAktivitaetListKalender::StaticClass()},
    };
    for (const Case& c : cases) {
        TFormClass found = p.FindFormClass(c.container, c.business, c.containerRequired, c.isList);
        // Both classes may be null in the table, so the message checks them before it reads a
        // name.
        EXPECT_EQ(found.Class, c.expected) << (c.business ? c.business->Name : "none") << " in "
                                           << (c.container ? c.container->Name : "none")
                                           << (c.containerRequired ? " (container required)" : "");
    }
    // The root was registered fourth of seven and still stands last. Ahead of the more specific
    // list entries it would match first and hide them.
    EXPECT_EQ(p.Registrations().back().FormClass.Class, TfrmUserEintragList::StaticClass());
}

// Where each new registration goes, for sequences of registrations.
TEST(FormProvider, ARegistrationGoesInFrontOfTheFirstAncestorUnlessContainerRegistrationsCarryItOn) {
    // One call of RegisterForm; a case replays its steps on a new provider and compares the whole
    // order afterwards.
    struct Step {
        TClass business;
        TClass container;
        TClass form;
    };
    auto root = TBusinessClassesRoot::StaticClass();
    auto leistung = TLeistung::StaticClass();
    auto aktivitaet = TAktivitaet::StaticClass();
    auto inRechnung = TLinkContainerLeistungInRechnung::StaticClass();
    auto calendar = TCalendarContainer::StaticClass();
    auto myCalendar = TMyCalendar::StaticClass();
    auto uel = TfrmUserEintragList::StaticClass(), ll = TfrmLeistungList::StaticClass(),
         lir = TfrmLeistungInRechnungList::StaticClass(), l = TfrmLeistung::StaticClass(),
         al = TfrmAktivitaetList::StaticClass(), ak = TfrmAktivitaetListKalender::StaticClass(),
         other = TfrmContainer::StaticClass();
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<TClass> order;
    };
    // A new entry looks for the first entry whose business class is its own or an ancestor. If
    // that entry has a container class and the new one has none or an unrelated one, the search
    // goes on. With [lir, l, uel], a plain ll passes lir and lands before l; with [lir, uel] it
    // finds no plain entry for its own class and goes back in front of lir.
    const Case cases[] = {
        {"a subclass goes ahead of its ancestor", {{root, nullptr, uel}, {leistung, nullptr, ll}}, {ll, uel}},
        {"an unrelated class goes to the end", {{leistung, nullptr, ll}, {aktivitaet, nullptr, al}}, {ll, al}},
        {"a class registered again goes ahead of its earlier registration",
         {{leistung, nullptr, l}, {leistung, nullptr, other}}, {other, l}},
        {"carried on past container registrations to the last one, it goes in front of the first",
         {{leistung, inRechnung, lir}, {root, nullptr, uel}, {leistung, nullptr, ll}}, {ll, lir, uel}},
        {"carried on past container registrations, it goes in front of the first one without",
         {{leistung, nullptr, l}, {leistung, inRechnung, lir}, {root, nullptr, uel}, {leistung, nullptr, ll}},
         {lir, ll, l, uel}},
        {"a container class that descends from the first one's stops at once",
         {{aktivitaet, nullptr, al}, {aktivitaet, calendar, ak}, {root, nullptr, uel}, {aktivitaet, myCalendar, other}},
         {other, ak, al, uel}},
        {"another container class is carried on",
         {{aktivitaet, nullptr, al}, {aktivitaet, calendar, ak}, {root, nullptr, uel}, {aktivitaet, inRechnung, other}},
         {ak, other, al, uel}},
    };
    for (const Case& c : cases) {
        TFormProvider p;
        // The form class carries no creator, because only the order is examined and no form is
        // made.
        for (const Step& step : c.steps)
            p.RegisterForm(step.business, TFormClass{step.form, nullptr}, step.container, true);
        // Class names are compared instead of pointers, so a failure prints a readable order.
        std::vector<std::string> order, expected;
        for (const TFrmRegEntry& entry : p.Registrations()) order.push_back(entry.FormClass.Class->Name);
        for (TClass form : c.order) expected.push_back(form->Name);
        EXPECT_EQ(order, expected) << c.what;
    }
}

// The second registration goes ahead of the first for the same class, so the lookup returns the
// form registered last, and the older entry stays behind it.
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
    // One list form and one single form for the same class: GetListFormFor yields TfrmLeistungList
    // and GetFormFor yields TfrmLeistung.
    void SetUp() override {
        RegLeistungList(provider);
        RegLeistung(provider);
    }
};

// Caching is left off here, so closing a form removes its entry and destroys the form.
TEST_F(Fixture, FormsInUseAreNotSharedAndClosingReleasesThem) {
    TProvidedForm* first = provider.GetListFormFor(&folder, TLeistung::StaticClass());
    TProvidedForm* second = provider.GetListFormFor(&folder, TLeistung::StaticClass());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The first form is still in use when the same folder and class are asked for again, so a
    // second one has to be made.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->ClassType(), TfrmLeistungList::StaticClass());
    EXPECT_EQ(provider.OpenForms().size(), 2u);
    first->Close();  // released after its handler: the sanitizer sees a leak or a double free otherwise
    EXPECT_EQ(provider.OpenForms().size(), 1u);
    TProvidedForm* third = provider.GetListFormFor(&folder, TLeistung::StaticClass());
    // Compared with second alone: first has been destroyed, and a new form may well get its old
    // address.
    EXPECT_NE(third, second);
    EXPECT_EQ(provider.OpenForms().size(), 2u);
}

TEST_F(Fixture, CachedFormsAreHiddenAndHandedOutAgain) {
    // Set before the form is closed, because with caching the close hides the form and keeps its
    // entry instead of freeing it.
    provider.CacheForms = true;
    TProvidedForm* form = provider.GetFormFor(&service);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->ClassType(), TfrmLeistung::StaticClass());
    form->Show();
    form->Close();
    EXPECT_FALSE(form->Visible());
    ASSERT_EQ(provider.OpenForms().size(), 1u);
    // The entry stays but is free, and this lets the next request return the same form and mark it
    // as used again.
    EXPECT_FALSE(provider.OpenForms()[0]->InUse);
    EXPECT_EQ(provider.GetFormFor(&service), form);
    EXPECT_TRUE(provider.OpenForms()[0]->InUse);
}

// A form's own close handler runs first and the provider's decision holds.
struct TfrmWithHandler : TProvidedForm {
    KERN_CLASS(TfrmWithHandler, TProvidedForm)
    static inline int calls = 0;
    // The handler asks for caNone, which would leave the form open. The provider has to override
    // that answer, or its list would not be empty after Close.
    TfrmWithHandler() {
        OnClose = [](TProvidedForm&, TCloseAction& action) {
            ++calls;
            action = TCloseAction::caNone;
        };
    }
};

TEST(FormProvider, TheFormsOwnCloseHandlerRunsFirst) {
    TFormProvider p;
    // The counter is static so that it can still be read once Close has destroyed the form; that
    // also means it must start from zero here.
    TfrmWithHandler::calls = 0;
    TProvidedForm* form = p.AcquireForm(FormClassOf<TfrmWithHandler>(), nullptr);
    form->Close();
    EXPECT_EQ(TfrmWithHandler::calls, 1);
    EXPECT_TRUE(p.OpenForms().empty());
}

TEST(FormProvider, AFormItDidNotMakeKeepsItsAction) {
    TFormProvider p;
    // Lives on the stack and was not acquired from the provider, so a changed action could lead to
    // the deletion of an object the provider does not own.
    TfrmLeistung stranger;
    TCloseAction action = TCloseAction::caMinimize;
    p.FormClose(stranger, action);
    EXPECT_EQ(action, TCloseAction::caMinimize);
}

TEST(FormProvider, AFailingConstructorAddsNoEntry) {
    TFormProvider p;
    // The creator throws before there is a form. The exception must reach the caller, and no entry
    // without a form may remain in the list.
    TFormClass failing{TfrmFailing::StaticClass(), []() -> std::unique_ptr<TProvidedForm> {
                           throw std::runtime_error("no form");
                       }};
    EXPECT_THROW(p.AcquireForm(failing, nullptr), std::runtime_error);
    EXPECT_TRUE(p.OpenForms().empty());
    // A form class without a creator gives nullptr instead of an exception, the same value a
    // failed lookup leads to.
    EXPECT_EQ(p.AcquireForm(TFormClass{}, nullptr), nullptr);
}

TEST(FormProvider, FormsStillHeldAreDestroyedWithIt) {
    // Held by pointer so that the test can end the provider while the form is still open.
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
    // Owns the released forms until a test empties it. The forms are still alive in here, though
    // the provider has already dropped them.
    static inline std::vector<std::unique_ptr<TfrmDeferred>> released;
    void DoShow() override { log.push_back("show"); }
    void DoHide() override { log.push_back("hide"); }
    // Takes ownership of the form itself, so the caller must have given up its own pointer by
    // then; otherwise the form would be deleted twice.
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
        // Hiding comes before the release, so the hook still runs on a living form.
        EXPECT_EQ(TfrmDeferred::log, (std::vector<std::string>{"show", "hide", "release"}));
        ASSERT_EQ(TfrmDeferred::released.size(), 1u);
        TfrmDeferred::released.clear();  // the deferred deletion: no entry is left to touch it
        // This form is left open and is not shown, so that the end of the block has something to
        // release.
        p.AcquireForm(FormClassOf<TfrmDeferred>(), nullptr);
        // Clears what the first form logged, so that the entries below come from the provider's
        // end alone.
        TfrmDeferred::log.clear();
    }
    // The provider's end releases what is still open, the same way.
    EXPECT_EQ(TfrmDeferred::log, (std::vector<std::string>{"release"}));
    EXPECT_EQ(TfrmDeferred::released.size(), 1u);
    // The form is deleted after its provider has gone, so its destructor must not reach back into
    // the provider.
    TfrmDeferred::released.clear();
}

// A widget parent that destroys a form it holds takes it out of the list,
// so the provider's end does not free it again.
TEST(FormProvider, AFormDestroyedByItsParentLeavesTheList) {
    TFormProvider p;
    TProvidedForm* kept = p.AcquireForm(FormClassOf<TfrmLeistung>(), nullptr);
    TProvidedForm* destroyed = p.AcquireForm(FormClassOf<TfrmLeistung>(), nullptr);
    // Deletes the form behind the provider's back. Its entry has to vanish with it, or the list
    // would keep a dangling pointer and the provider's end would use it.
    delete destroyed;
    ASSERT_EQ(p.OpenForms().size(), 1u);
    EXPECT_EQ(p.OpenForms()[0]->Form, kept);
}

}  // namespace
}  // namespace kalmor
