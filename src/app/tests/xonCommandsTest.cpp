// The command proxies: enabling by the offered ids, running on an object or
// a selection, and the context menus.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/QorCommands.h"
#include "app/tests/CommandSpace.h"
#include "app/xonCommands.h"
#include "binding/KernDisplayQueue.h"
#include "binding/KernHandles.h"
#include "binding/KernStringPack.h"
#include "binding/ManualToolkit.h"
#include "kern/KernList.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

using Ids = std::vector<std::string>;

// A registered list command that records the objects it ran on and fails on
// those named in its failures.
struct ProbeLog {
    std::vector<TKernElement*> ran;
    // The text is the message of the error that DoIt throws for the object.
    std::map<TKernElement*, std::string> failures;
};
// The factory creates the commands, so a test cannot hand them its log; they find it through this
// pointer instead. It must be set before a probe runs, because DoIt dereferences it.
constinit ProcessValue<ProbeLog*> probeLog{"test.ProbeLog"};

class TCmdProbe : public TQorCommand {
    KERN_COMMAND(TCmdProbe, TQorCommand)
public:
    TKernObject* DoIt() override {
        ProbeLog& log = **probeLog;
        // Recorded before the failure is looked up, so an object whose run fails appears in the
        // log too.
        log.ran.push_back(GetElement());
        auto failure = log.failures.find(GetElement());
        if (failure != log.failures.end()) throw ExonBusinessRuleError(nullptr, "DoIt", nullptr, failure->second);
        return nullptr;
    }
};

class CommandProxies : public CommandSpace {
protected:
    void SetUp() override {
        CommandSpace::SetUp();
        *probeLog = &log_;
        // The second argument is the caption, the third marks a list command. CMDA and CMDC have
        // neither, which the menu tests use to tell them from CMDPROBE.
        for (const char* id : {"CMDA", "CMDC"}) TCmdFactory::Register<TCmdProbe>(id, "", false);
        TCmdFactory::Register<TCmdProbe>("CMDPROBE", "Probe", true);
        a_ = New<TNotiz>("Notiz");
        b_ = New<TNotiz>("Notiz");
        c_ = New<TNotiz>("Notiz");
        // The poster comes before the queue lists and the command list after both, so that the
        // queue is served by the stepped loop and display passes happen only when a test calls
        // RunPending.
        SetQueuePosterFactory(&loop_);
        CreateQueueLists();
        list_ = std::make_unique<TCmdProxyList>();
        // The ids each object offers.
        list_->OnGetCommands = [this](TKernElement* object, std::vector<std::string>& ids, TContextList& context) {
            // An object without an entry leaves the ids as they came in, while the context is set
            // in either case. The key may be nullptr, which stands for no current element.
            auto found = offered_.find(object);
            if (found != offered_.end()) ids = found->second;
            context = context_;
        };
    }
    void TearDown() override {
        // As a member the list would live until after TearDown, when the queue lists are already
        // freed, so it is destroyed here first.
        list_.reset();
        FreeQueueLists();
        SetQueuePosterFactory(nullptr);
        CommandSpace::TearDown();
    }
    // A handle of the form whose value is the object.
    static std::unique_ptr<TKernExpressionHandle> CurrentHandle(TKernObject* object) {
        auto handle = std::make_unique<TKernExpressionHandle>();
        // With this expression the value is the root itself, so a test changes the current object
        // with SetRoot alone.
        handle->SetExpression("self");
        handle->SetRoot(object);
        return handle;
    }
    // A selection of objects.
    std::unique_ptr<TKernObjectList> Selection(std::vector<TKernObject*> objects) {
        auto list = std::make_unique<TKernObjectList>(nullptr);
        for (TKernObject* object : objects) list->AddKernObject(object);
        return list;
    }
    // The captions of a menu's entries, sub-entries in braces.
    static std::string Shown(const TMenuItem& menu) {
        // An entry P with the sub-entries Q and T reads "P{Q T}". The caption of the menu passed
        // in is not part of the text.
        std::string text;
        for (const auto& item : menu.Items()) {
            text += (text.empty() ? "" : " ") + item->Caption;
            if (item->Count()) text += "{" + Shown(*item) + "}";
        }
        return text;
    }

    ProbeLog log_;
    TSteppedEventLoop loop_;  // outlives the list, whose queue it serves
    std::unique_ptr<TCmdProxyList> list_;
    std::map<TKernElement*, Ids> offered_;
    TContextList context_;
    TNotiz* a_ = nullptr;
    TNotiz* b_ = nullptr;
    TNotiz* c_ = nullptr;
};

}  // namespace

TEST_F(CommandProxies, TheFactoryFindsTheGenericCommandsByIdInAnyCaseWithTheirParameter) {
    // The parameter lies between the first and the second underscore: "Projekt_x" after the id
    // yields "Projekt".
    EXPECT_EQ(TCmdFactory::FindCommandClass("CMDCREATEOBJECT_Projekt_x"), TCmdCreateObject::StaticClass());
    std::unique_ptr<TCommand> create = TCmdFactory::CreateCommand("CMDCREATEOBJECT_Projekt_x");
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->GetParam(), "Projekt");
    std::unique_ptr<TCommand> remove = TCmdFactory::CreateCommand("cmddeleteobject");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->ClassType(), TCmdDeleteObject::StaticClass());
    // A command without an undo of its own answers with an exception that names the class and the
    // method.
    EXPECT_EQ(MessageOf<Exception>([&] { remove->Undo(); }), "TCmdDeleteObject.Undo: not supported");
    EXPECT_EQ(TCmdFactory::CreateCommand("CMDNOSUCHTHING"), nullptr);

    // The captions: the registered one, or the action and the object text.
    auto* type = New<TAktivitaetsTyp>("AktivitaetsTyp");
    // With this type stored, the parameter "anruf" is shown in the stored spelling "Anruf"; "Fax"
    // has no such object and is shown as it was given.
    type->BezeichnungMember()->SetAsString("Anruf");
    struct Case {
        const char* id;
        const char* caption;
    };
    for (const Case& c : {Case{"CMDREFRESH", "Aktualisieren"}, Case{"CMDOPENFILEDOK", "Öffnen"},
                          Case{"CMDOPENDOKPFAD", "Dokumentablage öffnen"}, Case{"CMDDELETEOBJECT", "löschen"},
                          Case{"CMDCREATEOBJECT_Notiz", "neu Notiz"},
                          Case{"CMDCREATEAKTIVITAET_anruf", "neu Aktivität(Anruf)"},
                          Case{"CMDCREATEAKTIVITAET_Fax", "neu Aktivität(Fax)"}}) {
        std::unique_ptr<TCommand> command = TCmdFactory::CreateCommand(c.id);
        ASSERT_NE(command, nullptr) << c.id;
        EXPECT_EQ(command->GetCaption(), c.caption) << c.id;
    }
    // Registering again adds nothing.
    const size_t count = TCmdFactory::Ids().size();
    RegisterQorCommands();
    EXPECT_EQ(TCmdFactory::Ids().size(), count);
}

TEST_F(CommandProxies, ProxiesAreEnabledExactlyWhenTheCurrentObjectOffersTheirIdUnlessTheyKeepTheirState) {
    TCmdProxy* a = list_->AddProxy("CmdA");
    TCmdProxy* c = list_->AddProxy("CMDC");
    // A second proxy for the id of the first one, so that the two differ in nothing but
    // KernAutoEnable.
    TCmdProxy* fixed = list_->AddProxy("CMDA");
    fixed->KernAutoEnable = false;
    fixed->Enabled = false;
    offered_[a_] = {"CMDA", "CMDPROBE"};
    context_ = {b_};

    auto handle = CurrentHandle(a_);
    // Assigning the handle enables the proxies at once; the expectations below hold without a pass
    // of the loop.
    list_->SetKernHandle(handle.get());
    EXPECT_TRUE(a->Enabled);
    EXPECT_FALSE(c->Enabled);
    EXPECT_FALSE(fixed->Enabled);
    EXPECT_EQ(a->Context, context_);

    // A change of the handle's value reaches the proxies in the next pass.
    fixed->Enabled = true;
    // b_ has no entry in offered_, so CMDA should go off, but the proxy keeps its old state until
    // RunPending.
    handle->SetRoot(b_);
    EXPECT_TRUE(a->Enabled);
    loop_.RunPending();
    EXPECT_FALSE(a->Enabled);
    EXPECT_TRUE(fixed->Enabled);
    // A freed handle leaves the list without a current element.
    offered_[nullptr] = {"CMDC"};
    handle.reset();
    EXPECT_EQ(list_->GetKernHandle(), nullptr);
    loop_.RunPending();
    EXPECT_TRUE(c->Enabled);
    EXPECT_FALSE(a->Enabled);
}

TEST_F(CommandProxies, TheDisplayQueueEnablesOncePerPassAndOnlyWhileItTracks) {
    TCmdProxy* a = list_->AddProxy("CMDA");
    offered_[a_] = {"CMDA"};
    int asked = 0;
    // A copy of the fixture's callback, needed because the next assignment replaces it with the
    // counting one that calls it.
    auto offer = list_->OnGetCommands;
    list_->OnGetCommands = [&](TKernElement* object, std::vector<std::string>& ids, TContextList& context) {
        ++asked;
        offer(object, ids, context);
    };
    auto handle = CurrentHandle(a_);
    list_->SetKernHandle(handle.get());
    loop_.RunPending();
    // The single question came from assigning the handle; the pass that followed had nothing left
    // to do.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(a->Enabled);
    // Changes before a pass: one run.
    handle->SetRoot(b_);
    handle->SetRoot(c_);
    // Back at the object it started from, the handle still counts as changed: the pass asks once
    // more, for the last value alone.
    handle->SetRoot(a_);
    EXPECT_TRUE(list_->GetQueue().Waiting());
    loop_.RunPending();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(a->Enabled);

    // Not tracking: the proxies keep their state until it tracks again,
    // then the next pass enables them anew.
    list_->SetTrackKern(false);
    EXPECT_FALSE(list_->GetTrackKern());
    // This change goes by unseen. When tracking resumes, the pass asks for b_, which offers
    // nothing, and so the proxy goes off.
    handle->SetRoot(b_);
    loop_.RunPending();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(a->Enabled);
    list_->SetTrackKern(true);
    loop_.RunPending();
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(a->Enabled);
    // Resubscribed: the next change is seen again.
    handle->SetRoot(a_);
    loop_.RunPending();
    EXPECT_EQ(asked, 4);
    EXPECT_TRUE(a->Enabled);
}

TEST_F(CommandProxies, TheFollowerSettingsAreAssignedIntoTheListsOwn) {
    TKernFollowerController settings(nullptr, "frm.actions");
    settings.SetExpression("self.bezeichnung");
    settings.ApplyPolicy = TKernApplyPolicy::bapDemand;
    TKernFollowerController& own = list_->GetKernProperties();
    list_->SetKernProperties(settings);
    // The address stays the same: the settings are copied into the controller the list already
    // has, so references to it remain valid.
    EXPECT_EQ(&list_->GetKernProperties(), &own);
    EXPECT_EQ(own.GetExpression(), "self.bezeichnung");
    EXPECT_EQ(own.ApplyPolicy, TKernApplyPolicy::bapDemand);
    // The source is changed after the assignment to show that the two share nothing.
    settings.SetExpression("self");
    EXPECT_EQ(own.GetExpression(), "self.bezeichnung");
    // A controller of another class is refused with an error naming both classes.
    TKernStringFollowerController other(nullptr, "frm.edt");
    EXPECT_EQ(MessageOf<EKern>([&] { list_->SetKernProperties(other); }),
              "Cannot assign a TKernStringFollowerController to a TKernFollowerController");
}

TEST_F(CommandProxies, AProxyRunsItsCommandOnEachObjectOfASelectionAndReportsTheLastFailure) {
    auto selection = Selection({a_, b_, c_});
    // Two of the three objects fail, so the test can tell the last message from the first and see
    // that the run goes on after a failure.
    log_.failures = {{b_, "B geht nicht."}, {c_, "C geht nicht."}};
    TCmdProxy* proxy = list_->AddProxy("CMDPROBE");
    proxy->Element = selection.get();
    std::vector<TCommand*> created;
    list_->AfterCreateCommand = [&](TCmdProxyList* sender, TCommand* command) {
        EXPECT_EQ(sender, list_.get());
        // The pointers are only counted. The command is gone once Execute returns, so they must
        // not be dereferenced later.
        created.push_back(command);
    };
    const int live = TCmdFactory::LiveCommandCount();
    EXPECT_EQ(MessageOf<Exception>([&] { proxy->Execute(); }),
              "Die Ausführung der Aktion hat zu Fehlern bei einem oder mehreren Einträgen geführt. Die letzte "
              "Fehlermeldung lautet: C geht nicht.");
    EXPECT_EQ(log_.ran, (std::vector<TKernElement*>{a_, b_, c_}));
    // One command serves the whole selection and is moved from object to object, instead of one
    // being created for each of the three.
    EXPECT_EQ(created.size(), 1u);

    // On one object its error reaches the caller as it is.
    log_.ran.clear();
    proxy->Element = b_;
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { proxy->Execute(); }), "B geht nicht.");
    EXPECT_EQ(log_.ran, std::vector<TKernElement*>{b_});
    // Without an element of its own the proxy runs on the current element.
    proxy->Element = nullptr;
    auto handle = CurrentHandle(a_);
    list_->SetKernHandle(handle.get());
    // a_ offers nothing in this test, so assigning the handle has switched the proxy off; without
    // this line Execute would not run.
    proxy->Enabled = true;
    EXPECT_TRUE(proxy->Execute());
    EXPECT_EQ(log_.ran.back(), a_);
    // Every command a proxy made is gone once it ran.
    EXPECT_EQ(TCmdFactory::LiveCommandCount(), live);
}

TEST_F(CommandProxies, BeforeExecuteCanSkipTheRunAndADisabledProxyRunsNothing) {
    TCmdProxy* proxy = list_->AddProxy("CMDPROBE");
    proxy->Element = a_;
    TCommand* seen = nullptr;
    proxy->BeforeExecute = [&](TCmdProxy* sender, TCommand* command) {
        EXPECT_EQ(sender, proxy);
        seen = command;
        return false;
    };
    // The result is true although the command was skipped: it tells that the proxy was enabled,
    // not that something ran.
    EXPECT_TRUE(proxy->Execute());
    // The callback gets a command that exists already, so creation comes before the decision to
    // skip. The pointer is only compared with null here.
    EXPECT_NE(seen, nullptr);
    EXPECT_TRUE(log_.ran.empty());
    proxy->BeforeExecute = nullptr;
    proxy->Enabled = false;
    EXPECT_FALSE(proxy->Execute());
    EXPECT_TRUE(log_.ran.empty());
    // An id that is not registered runs nothing.
    TCmdProxy* unknown = list_->AddProxy("CMDUNKNOWN");
    // Unlike a disabled proxy, one with an unregistered id still answers true.
    EXPECT_TRUE(unknown->Execute());
}

TEST_F(CommandProxies, TheMenuOfASelectionOffersWhatEveryObjectOffersAndOnlyListCommands) {
    offered_[a_] = {"CMDA", "CMDPROBE", "CMDC"};
    // Both objects offer CMDPROBE and CMDC, the first in different case, so ids are compared
    // without regard to case. CMDC is dropped because it is no list command, which leaves "Probe".
    offered_[b_] = {"CMDC", "cmdprobe"};
    struct Case {
        std::vector<TKernObject*> objects;
        bool listCommand;
        const char* shown;
    };
    const Case cases[] = {
        {{a_, b_}, true, "anchor Probe"},
        {{a_, b_}, false, "anchor"},
        {{a_}, false, "anchor"},  // a selection of one is a selection
        {{}, true, "anchor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // A fresh list for each case, since the menu call creates proxies that the next case would
        // otherwise find.
        TCmdProxyList list;
        list.OnGetCommands = list_->OnGetCommands;
        TMenuItem menu;
        TMenuItem* anchor = menu.Add(std::make_unique<TMenuItem>("anchor"));
        // A proxy added beforehand is not marked as a list command, although its id is registered
        // as one, and the menu takes it as it stands.
        if (!c.listCommand) list.AddProxy("CMDPROBE")->Caption = "Probe";
        auto selection = Selection(c.objects);
        list.AddCommandMenuItems(anchor, selection.get(), {1}, false, {});
        EXPECT_EQ(Shown(menu), c.shown);
    }
    // A single object shows all its commands, each with its proxy acting on
    // the object.
    TMenuItem menu;
    TMenuItem* anchor = menu.Add(std::make_unique<TMenuItem>("anchor"));
    // Probe keeps its registered caption; the callback supplies one for CMDA and CMDC, which were
    // registered with an empty text.
    list_->OnGetCaption = [](TCmdProxyList*, TCmdProxy* proxy) { proxy->Caption = "<" + proxy->CmdName + ">"; };
    list_->AddCommandMenuItems(anchor, a_, {1}, false, {c_});
    EXPECT_EQ(Shown(menu), "anchor <CMDA> Probe <CMDC>");
    // The list had no proxies before the call, so the menu call itself created the one found here.
    ASSERT_EQ(menu.Item(1)->Action, list_->FindProxy("CMDA"));
    EXPECT_EQ(menu.Item(1)->Action->Element, a_);
    EXPECT_EQ(menu.Item(1)->Action->Context, TContextList{c_});
    EXPECT_TRUE(list_->FindProxy("cmdprobe")->IsListCommand);
    EXPECT_FALSE(list_->FindProxy("CMDC")->IsListCommand);
}

TEST_F(CommandProxies, MenuEntriesAreGroupedBelowTheEntryOfTheirGroupAndReplacedOnTheNextCall) {
    offered_[a_] = {"CMDP", "CMDQ", "CMDR", "CMDS", "CMDT"};
    // SubGroup makes P the parent of group 5, so Q and T, whose Group is 5, move below it.
    list_->AddProxy("CMDP")->SubGroup = 5;
    list_->AddProxy("CMDQ")->Group = 5;
    list_->AddProxy("CMDR")->Group = 0;
    // With no entry to go under, S stays on the top level, ahead of P and R.
    list_->AddProxy("CMDS")->Group = 9;  // no entry has tag 9
    list_->AddProxy("CMDT")->Group = 5;
    for (const auto& proxy : list_->Proxies()) proxy->Caption = proxy->CmdName.substr(3);
    TMenuItem menu;
    menu.Add(std::make_unique<TMenuItem>("first"));
    TMenuItem* anchor = menu.Add(std::make_unique<TMenuItem>("anchor"));
    // The neighbours on both sides show that new entries go directly behind the anchor and not to
    // the end of the menu.
    menu.Add(std::make_unique<TMenuItem>("last"));
    list_->AddCommandMenuItems(anchor, a_, {1}, false, {});
    const std::string shown = "first anchor S P{Q T} R last";
    EXPECT_EQ(Shown(menu), shown);
    list_->AddCommandMenuItems(anchor, a_, {1}, false, {});
    EXPECT_EQ(Shown(menu), shown);
    // With true the earlier entries stay and the new ones are placed between the anchor and them;
    // with false the earlier ones are removed first.
    list_->AddCommandMenuItems(anchor, a_, {1}, true, {});
    EXPECT_EQ(Shown(menu), "first anchor S P{Q T} R S P{Q T} R last");
    // Choosing an entry runs its proxy.
    menu.Item(3)->Items()[0]->Action->Execute();
    EXPECT_TRUE(log_.ran.empty());  // CMDQ is no registered id
}

}  // namespace kalmor::test
