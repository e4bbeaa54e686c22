// The address detail form in memory: the tabs of the postal addresses and
// their menu, the salutations, the communication means (the "Default?"
// column, the menu, mail and web through the GUI helper, the right to add
// one), the gender, and the duplicate check after an edit only; pictures of
// a company address on every page.
#include "gui/business/addresses/frmAdresse.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "base/Text.h"
#include "binding/KernDisplayQueue.h"
#include "business/BusinessClasses.h"
#include "foundation/AbstractGui.h"
#include "foundation/xonErrors.h"
#include "gui/business/activities/tests/BusinessFormSpace.h"
#include "gui/business/addresses/tests/AddressTestData.h"
#include "gui/business/addresses/KommMittelRules.h"
#include "gui/business/addresses/dlgEditBriefanrede.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/controls/KernMemo.h"
#include "gui/platform/QtText.h"
#include "gui/tests/GuiTestSupport.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"

namespace kalmor::test {
namespace {

// Records the messages and the opened addresses; answers every question
// with Answer.
class AddressGui : public TDummyGuiHelper {
public:
    // The text is recorded before the answer is chosen, so a declined question is found in
    // Messages too. Answer maps to Ok or Cancel for an OkCancel box and to Yes or No for any other
    // set of buttons.
    TMsgAnswer MsgBox(const std::string& text, const std::string&, TMsgStyle style) override {
        Messages.push_back(text);
        if (style.Buttons == TMsgButtons::OkCancel) return Answer ? TMsgAnswer::Ok : TMsgAnswer::Cancel;
        return Answer ? TMsgAnswer::Yes : TMsgAnswer::No;
    }
    // Recording in place of opening keeps the tests from starting a browser or mail program.
    void ExecuteUrl(const std::string& url) override { Urls.push_back(url); }
    std::vector<std::string> Messages, Urls;
    bool Answer = true;
};

// The form of a class whose duplicates are the entries of the same name.
class TfrmDoubletProbe : public TfrmAdresse {
public:
    // The candidates for a match, filled by the test after the form is open. The form's own entry
    // is left out, as it would otherwise match itself.
    std::vector<TAdresseintrag*> Others;
    // Counts the searches themselves, so a test can tell "not searched" from "searched without a
    // hit"; the dialog stays away in both cases.
    int Searches = 0;

protected:
    // Adds the name to the members the base form watches. Without this subscription a changed name
    // would not ask for a new search.
    void SubscribeDoubletMembers(TKernSubscriber* subscriber) override {
        TfrmAdresse::SubscribeDoubletMembers(subscriber);
        GetAdresseintrag()->NameMember()->DefaultSubscribe(subscriber, RequestReevaluate);
    }
    // Compares the names exactly, so case and blanks count: "Holz AG " with a blank at the end
    // does not match "Holz AG".
    void FindDoublets(TKernObjectList& list) override {
        ++Searches;
        const std::string name = GetAdresseintrag()->NameMember()->GetAsString();
        for (TAdresseintrag* other : Others)
            if (other->NameMember()->GetAsString() == name) list.AddKernObject(other);
    }
};

// Replaces the GUI helper and the form's dialogs with recorders, so that no test waits for a user,
// and can refuse the right on one member by name. It holds one open form at a time.
class AddressForm : public BusinessFormSpace {
protected:
    void SetUp() override {
        BusinessFormSpace::SetUp();
        // An empty refused refuses nothing. Otherwise a question of kind 2 about that member is
        // denied, in whatever case the name is written. What is left is granted for kinds up to 5
        // and keeps the given answer above that.
        AnswerRights([this](int kind, TClass, TKernObject*, const std::string& member, bool allowed) {
            if (kind == 2 && !refused.empty() && text::UpperCase(member) == text::UpperCase(refused)) return false;
            return allowed || kind <= 5;
        });
        // The plain pointer is kept beside the interface pointer handed over, so that tests can
        // set Answer and read Messages and Urls.
        gui = new AddressGui;
        SetGuiHelper(InterfacePtr<IGuiHelper>(gui));
        // Dialogs() gives access to one shared set of callbacks, so the set found here is copied
        // before any of them is replaced.
        saved = TfrmAdresse::Dialogs();
        // The last parameter goes both ways: the proposed text is recorded first, then overwritten
        // with the next queued answer. With no answer left the prompt counts as cancelled.
        TfrmAdresse::Dialogs().Prompt = [this](QWidget*, const std::string& caption, const std::string& prompt,
                                               std::string& text) {
            prompts.push_back(caption + " | " + prompt + " | " + text);
            if (answers.empty()) return false;
            text = answers.front();
            answers.erase(answers.begin());
            return true;
        };
        // Keeps just the number of entries offered; one element in shownDoublets stands for one
        // dialog shown.
        TfrmAdresse::Dialogs().ShowDoublets = [this](QWidget*, TKernObjectList& doublets) {
            shownDoublets.push_back(doublets.Count());
        };
    }
    // The dialogs are put back after the base tear-down, so anything that still runs there meets
    // the recorders. Left in place, the callbacks would point to a fixture that is gone.
    void TearDown() override {
        BusinessFormSpace::TearDown();
        TfrmAdresse::Dialogs() = saved;
    }
    // Does nothing if the test opened no form, as resetting an empty pointer has no effect.
    void CloseForms() override { form.reset(); }
    // Creates the form, sets its entry before showing it and runs a Round() so that the caller
    // reads an updated display. The fixture owns the form; opening a second one deletes the first
    // and with it the reference returned earlier.
    template <class F = TfrmAdresse>
    F& Open(TKernObject* root) {
        auto* made = TfrmBase::Create<F>();
        form.reset(made);
        form->SetRootObject(root);
        form->show();
        Round();
        return *made;
    }
    TFirma* Firma(const std::string& name) {
        auto* firma = space->New<TFirma>("Firma");
        firma->NameMember()->SetAsString(name);
        return firma;
    }
    // The letter selects the kind. In the tests below "E" gets the mail item, "H" the homepage
    // item and "X" neither of them.
    TKommMittel* Means(TAdresseintrag* entry, const std::string& letter, const std::string& target,
                       const std::string& label = "") {
        return NewMeans(*space, entry, letter, target, label);
    }
    // Reads the captions from the tab widget rather than from the layout rules, so the tests see
    // what the form really shows.
    std::vector<std::string> Tabs() const {
        std::vector<std::string> tabs;
        for (int i = 0; i < form->tabAdressen->count(); ++i) tabs.push_back(FromQString(form->tabAdressen->tabText(i)));
        return tabs;
    }
    // The row counts from the first means, without the fixed rows of the grid; SetCurrentCell
    // below needs them added.
    std::string CellText(int column, int row) {
        return form->xonKernGrid1->Grid().GetCellText(column, row);
    }
    static bool Visible(QAction* item) { return item->isVisible(); }

    std::unique_ptr<TfrmAdresse> form;
    AddressGui* gui = nullptr;
    // The callbacks as they were before SetUp, restored by TearDown.
    TfrmAdresse::TDialogs saved;
    // prompts collects "caption | prompt | proposed text"; answers is a queue that the Prompt
    // callback empties from the front.
    std::vector<std::string> prompts, answers;
    std::vector<int> shownDoublets;
    // Name of the member whose right is denied; empty denies none. It can be changed while a form
    // is open, as the rights callback reads it anew at each question.
    std::string refused;
};

TEST_F(AddressForm, TheTabsFollowTheLayoutsTheFirstBecomesTheDefaultAndTheMenuKeepsForeignAddresses) {
    TFirma* firma = Firma("Holz AG");
    // A new company already has a default address, which has to go for the form to start without
    // tabs.
    DropLayouts(firma);
    TfrmAdresse& f = Open(firma);
    EXPECT_EQ(f.tabAdressen->count(), 0);
    EXPECT_FALSE(f.btnLayout->isEnabled());
    EXPECT_FALSE(f.btnEditLayout->isEnabled());

    // One answer for each of the two clicks below; a missing one would count as a cancelled
    // prompt.
    answers = {"Geschäft", "Atelier"};
    // -1 stands for a click beside the tabs: with no address under it, the menu is left with
    // creating one.
    f.mnuAdressTabPopup(-1);
    EXPECT_TRUE(Visible(f.itmNeueAdresse));
    EXPECT_FALSE(Visible(f.itmBezeichnung));
    EXPECT_FALSE(Visible(f.itmAlsStandard));
    f.itmNeueAdresseClick();
    Round();
    f.itmNeueAdresseClick();
    Round();
    // Ends the test here if a prompt is missing, since the next line reads the first element.
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0], "Zusätzliche Adresse | Bitte geben Sie eine Bezeichnung für die neue Adresse an: | ");
    // "Geschäft" found no default and became it; "Atelier" did not take that over, although it is
    // the tab selected after its creation.
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"\u2022 Geschäft", "Atelier"}));
    EXPECT_EQ(f.CurrentLayout()->AdresseObject()->BezeichnungMember()->GetAsString(), "Atelier");
    EXPECT_EQ(f.tabAdressen->currentIndex(), 1);
    EXPECT_TRUE(f.btnLayout->isEnabled());

    // The other address becomes the default: it moves to the front.
    f.mnuAdressTabPopup(1);
    EXPECT_TRUE(Visible(f.itmAlsStandard));
    // An address the entry owns is deleted, a foreign one is only removed; the caption tells
    // which, see "Adresse entfernen" below.
    EXPECT_EQ(FromQString(f.itmAdresseLoeschen->text()), "Adresse löschen");
    f.itmAlsStandardClick();
    Round();
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"\u2022 Atelier", "Geschäft"}));
    // The selection stays with the address and not with the position: "Atelier" moved from index 1
    // to 0 and is still current.
    EXPECT_EQ(f.tabAdressen->currentIndex(), 0);
    // The default's own tab offers neither deleting nor the default.
    f.mnuAdressTabPopup(0);
    EXPECT_FALSE(Visible(f.itmAdresseLoeschen));
    EXPECT_FALSE(Visible(f.itmAlsStandard));
    EXPECT_TRUE(Visible(f.itmBezeichnung));

    // A layout of a foreign address is removed, the address stays.
    TPerson* person = space->New<TPerson>("Person");
    TAdresse* foreign = space->New<TAdresse>("Adresse");
    foreign->BezeichnungMember()->SetAsString("Privat");
    // The person owns the address, while the company gets just a layout that points to it. This is
    // what makes it foreign to the company.
    person->OwnedAdressenMember()->AddKernObject(foreign);
    auto* shown = space->New<TAdressLayout>("AdressLayout");
    shown->SetAdresseObject(foreign);
    firma->AdresslayoutsMember()->AddKernObject(shown);
    // The layout was added past the form, so the new tab shows that the form follows the member by
    // itself.
    Round();
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"\u2022 Atelier", "Geschäft", "Privat"}));
    f.mnuAdressTabPopup(2);
    EXPECT_FALSE(Visible(f.itmBezeichnung));
    EXPECT_EQ(FromQString(f.itmAdresseLoeschen->text()), "Adresse entfernen");
    // Declining leaves the three layouts in place. The second click needs no new popup, as the
    // menu still refers to tab 2.
    gui->Answer = false;
    f.itmAdresseLoeschenClick();
    EXPECT_EQ(firma->AdresslayoutsMember()->Count(), 3);
    gui->Answer = true;
    f.itmAdresseLoeschenClick();
    Round();
    EXPECT_EQ(gui->Messages.back(), "Wollen Sie die Adresse 'Privat' wirklich entfernen?");
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"\u2022 Atelier", "Geschäft"}));
    EXPECT_TRUE(person->OwnedAdressenMember()->Includes(foreign));
    // The owner must be unchanged as well: removing the layout may neither delete the address nor
    // detach it from the person.
    EXPECT_EQ(foreign->ownerObject(), person);

    // Without the right on the owned addresses no new one.
    refused = "ownedadressen";
    // An answer is queued so that a cancelled prompt cannot be the reason why no address is
    // created.
    answers = {"Lager"};
    EXPECT_THROW(f.itmNeueAdresseClick(), ExonBusinessRuleError);
    EXPECT_EQ(firma->AdresslayoutsMember()->Count(), 2);
}

// The address memo shows the formatted address or, with "&Layout", the
// template to edit; ">>" applies the chosen address template.
TEST_F(AddressForm, TheAddressMemoSwitchesToTheTemplateAndATemplateChosenIsApplied) {
    TFirma* firma = Firma("Holz AG");
    TAdressLayout* layout = firma->DefaultAdresseObject();
    ASSERT_NE(layout, nullptr);
    // The template holds a placeholder, so the two views differ: "%name%" as template and "Holz
    // AG" as formatted address.
    layout->AdressLayoutMember()->SetAsString("%name%");
    TfrmAdresse& f = Open(firma);
    EXPECT_EQ(FromQString(f.memAdresse->toPlainText()), "Holz AG");
    EXPECT_TRUE(f.memAdresse->isReadOnly());
    // One button shows the template and the other the formatted address. The memo can be edited
    // just in the template view, since the formatted text is derived from it.
    QTest::mouseClick(f.btnLayout, Qt::LeftButton);
    Round();
    EXPECT_EQ(FromQString(f.memAdresse->toPlainText()), "%name%");
    EXPECT_FALSE(f.memAdresse->isReadOnly());
    QTest::mouseClick(f.btnAnsicht, Qt::LeftButton);
    Round();
    EXPECT_EQ(FromQString(f.memAdresse->toPlainText()), "Holz AG");

    auto* muster = space->New<TAdressmuster>("Adressmuster");
    muster->AdressLayoutMember()->SetAsString("z.H. %name%");
    std::vector<TAdressLayout*> offered;
    TAdressmuster* chosen = nullptr;
    // Captures chosen by reference, so the test can change the reply between the clicks without
    // setting the callback again.
    TfrmAdresse::Dialogs().ChooseTemplate = [&](QWidget*, TAdressLayout* l) {
        offered.push_back(l);
        return chosen;
    };
    // A null template means that nothing was chosen, and the layout keeps its "%name%".
    f.btnEditLayout->click();
    EXPECT_EQ(layout->AdressLayoutMember()->GetAsString(), "%name%");
    chosen = muster;
    f.btnEditLayout->click();
    Round();
    // The chooser is asked on both clicks, each time with the layout of the current tab.
    EXPECT_EQ(offered, (std::vector<TAdressLayout*>{layout, layout}));
    EXPECT_EQ(layout->AdressLayoutMember()->GetAsString(), "z.H. %name%");
    // The memo is still in the formatted view, so the new template appears expanded: "z.H. %name%"
    // becomes "z.H. Holz AG".
    EXPECT_EQ(FromQString(f.memAdresse->toPlainText()), "z.H. Holz AG");
}

// The object edits of the presets take only an object of their class; the
// label beside "weiterleiten?" says how outlays are handled.
TEST_F(AddressForm, ThePresetsTakeOnlyObjectsOfTheirClassAndTellHowOutlaysGo) {
    TFirma* firma = Firma("Holz AG");
    auto* zahlungstyp = space->New<TZahlungsTyp>("ZahlungsTyp");
    auto* debi = space->New<TDebiKondition>("DebiKondition");
    auto* kredi = space->New<TKrediKondition>("KrediKondition");
    TfrmAdresse& f = Open(firma);
    std::vector<std::string> lists;
    TKernObject* picked = nullptr;
    // Appends " (sorted)" when the form asks for sorting, so one string checks both the expression
    // and the flag.
    TfrmAdresse::Dialogs().SelectFromList = [&](const std::string& expression, bool sorted) {
        lists.push_back(expression + (sorted ? " (sorted)" : ""));
        return picked;
    };
    struct Case {
        TKernLinkEdit* edit;
        TKernObject* right;
        const char* list;
    };
    // The payment types leave the order to the list, hence the flag; the two conditions are
    // ordered by code within the expression itself.
    const Case cases[] = {
        {f.edtZahlungstyp, zahlungstyp, "zahlungstyp->select(aktiv) (sorted)"},
        {f.edtDebiKondition, debi, "debikondition->orderby(code)"},
        {f.edtKrediKondition, kredi, "kredikondition->orderby(code)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        lists.clear();
        // The company is offered first as an object of the wrong class and must come back as null;
        // the object of the right class is then taken. The cast gives both elements of the list
        // one type.
        for (TKernObject* offer : {static_cast<TKernObject*>(firma), c.right}) {
            picked = offer;
            TKernObject* object = nullptr;
            c.edit->Rules().OnSelectObject(object);
            EXPECT_EQ(object, offer == firma ? nullptr : c.right);
        }
        // The list is asked for once per offer, so two equal entries are expected.
        EXPECT_EQ(lists, (std::vector<std::string>{c.list, c.list}));
    }
    EXPECT_EQ(f.lblWeiterleiten->Text(), firma->AuslagenWeiterleitenMember()->GetAsBoolean()
                                                            ? "weiterleiten"
                                                            : "verrechnen");
    // The test does not set the starting value, so the first check reads it from the member.
    // Turning it round here makes sure that both captions are seen in one run, whichever comes
    // first.
    const bool forward = !firma->AuslagenWeiterleitenMember()->GetAsBoolean();
    firma->xAuslagenWeiterleitenMember()->SetAsBoolean(forward);
    Round();
    EXPECT_EQ(f.lblWeiterleiten->Text(), forward ? "weiterleiten" : "verrechnen");
}

TEST_F(AddressForm, APlainSalutationIsGreenAndTypedATemplateShowsItsExpansionReadOnly) {
    TFirma* firma = Firma("Holz AG");
    firma->AnredeTemplateMember()->SetAsString("Firma");
    firma->BriefanredeTemplateMember()->SetAsString("Sehr geehrte Damen und Herren der %name%");
    TfrmAdresse& f = Open(firma);
    // "Firma" has no placeholder, so it reads the same as template and as expansion and can be
    // typed over. The letter salutation shows "%name%" expanded, and typing there would not be
    // editing the template; it stays read-only.
    EXPECT_EQ(f.edtAnrede->Text(), "Firma");
    EXPECT_EQ(f.edtBriefanrede->Text(), "Sehr geehrte Damen und Herren der Holz AG");
    EXPECT_FALSE(f.edtAnrede->isReadOnly());
    EXPECT_TRUE(f.edtBriefanrede->isReadOnly());
    // Green marks the salutation that may be typed directly; the expanded one must not carry that
    // colour.
    EXPECT_EQ(f.edtAnrede->palette().color(QPalette::Text), QColor(0, 128, 0));
    EXPECT_NE(f.edtBriefanrede->palette().color(QPalette::Text), QColor(0, 128, 0));

    // The ellipsis edits the template; what comes back is written.
    std::vector<std::string> edited;
    TfrmAdresse::Dialogs().EditSalutation = [&edited](QWidget*, const std::string& caption, TKernObject* preview,
                                                      const std::string& text) {
        edited.push_back(caption + ": " + text + (preview ? " (preview)" : ""));
        return std::string("Liebe %name%");
    };
    // The argument selects the field: false edits the Anrede, true the Briefanrede.
    f.btnAnredeClick(false);
    Round();
    // No " (preview)" in the text: the form passes no preview object, and the editor finds the
    // entry through the form instead, as PreviewEntryOf shows.
    EXPECT_EQ(edited, std::vector<std::string>{"Anrede bearbeiten: Firma"});
    EXPECT_EQ(firma->AnredeTemplateMember()->GetAsString(), "Liebe %name%");
    EXPECT_EQ(f.edtAnrede->Text(), "Liebe Holz AG");
    // The new template contains a placeholder, so the field that was open for typing before is now
    // read-only.
    EXPECT_TRUE(f.edtAnrede->isReadOnly());
    // The editor opened over the form previews on the form's entry.
    EXPECT_EQ(PreviewEntryOf(&f), firma);
    // Without the write right the editor does not open.
    refused = "briefanredetemplate";
    f.btnAnredeClick(true);
    EXPECT_EQ(edited.size(), 1u);
}

TEST_F(AddressForm, TheCommunicationMeansShowTheirDefaultsAndTheMenuOpensMailAndWeb) {
    TFirma* firma = Firma("Holz AG");
    TKommMittel* mail = Means(firma, "E", "info@holz.ch", "Zentrale");
    TKommMittel* web = Means(firma, "H", "www.holz.ch", "Web");
    TKommMittel* secure = Means(firma, "H", "https://shop.holz.ch", "Shop");
    TKommMittel* other = Means(firma, "X", "Postfach 12", "Anderes");
    TKommMittel* local = Means(firma, "H", "file:///usr/bin/xterm", "Lokal");
    // Clears the default so that the "N" expected below does not depend on what creating the means
    // has set.
    firma->SetDefaultEMailObject(nullptr);
    TfrmAdresse& f = Open(firma);
    ASSERT_EQ(f.hdlKomm.GetCount(), 5);
    // Looks the means up by identity, as the test assumes no order of the rows. Gives -1 for a
    // means that is not shown.
    auto row = [&f](TKommMittel* means) {
        for (int i = 0; i < f.hdlKomm.GetCount(); ++i)
            if (f.KommMittelAt(i) == means) return i;
        return -1;
    };
    EXPECT_EQ(CellText(4, row(mail)), "N");
    // "y" typed into "Default?" makes the mail address the default.
    TxonKernGrid& grid = f.xonKernGrid1->Grid();
    // Types one letter into the "Default?" cell of a means and tells whether an editor opened. The
    // Up key leaves the editor so that the letter is written. After the last Round() the editor
    // pointer is only compared with null, so it may already be deleted by then.
    auto type = [&](TKommMittel* means, Qt::Key key) {
        f.xonKernGrid1->View().setFocus();
        grid.SetCurrentCell(4, grid.GetFixedRows() + row(means));
        Round();
        QTest::keyClick(&f.xonKernGrid1->View(), key);
        QWidget* editor = f.xonKernGrid1Editing->EditorWidget();
        if (editor) QTest::keyClick(editor, Qt::Key_Up);
        Round();
        return editor != nullptr;
    };
    EXPECT_TRUE(type(mail, Qt::Key_Y));
    EXPECT_EQ(firma->DefaultEMailObject(), mail);
    EXPECT_EQ(CellText(4, row(mail)), "Y");
    // A kind without a default cannot be typed into.
    EXPECT_FALSE(type(other, Qt::Key_Y));
    EXPECT_EQ(CellText(4, row(other)), "N");
    // Typing "N" on the current default leaves the entry without a mail default; no other means
    // takes its place.
    EXPECT_TRUE(type(mail, Qt::Key_N));
    EXPECT_EQ(firma->DefaultEMailObject(), nullptr);
    // Sets the default again without the grid, so the first case below also shows that a default
    // means can be deleted.
    SetKommDefault(mail, firma, "Y");
    EXPECT_EQ(CellText(3, row(web)), "www.holz.ch");

    struct Case {
        TKommMittel* means;
        bool mail, homepage, remove;
        const char* opened;
    };
    const Case cases[] = {
        {mail, true, false, true, "mailto:info@holz.ch"},
        {web, false, true, true, "http://www.holz.ch"},
        {secure, false, true, true, "https://shop.holz.ch"},
        {other, false, false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.means->BezeichnungMember()->GetAsString());
        gui->Urls.clear();
        f.mnuKommPopup(c.means);
        EXPECT_EQ(Visible(f.itmEMail), c.mail);
        EXPECT_EQ(Visible(f.itmHomepage), c.homepage);
        EXPECT_EQ(Visible(f.itmKommLoeschen), c.remove);
        EXPECT_FALSE(Visible(f.itmAnrufen));
        if (c.mail) f.itmEMailClick();
        if (c.homepage) f.itmHomepageClick();
        // Compares the whole list, so a second call or one from a wrong item would show. For
        // "Postfach 12" both items are hidden, nothing is clicked and the list stays empty.
        EXPECT_EQ(gui->Urls, c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{});
    }
    // A stored address of another scheme opens nothing.
    gui->Urls.clear();
    // The address starts with "file:", so the click raises the error before the GUI helper is
    // reached.
    f.mnuKommPopup(local);
    EXPECT_THROW(f.itmHomepageClick(), EGuiError);
    EXPECT_TRUE(gui->Urls.empty());
    // A row without a means (the new row) shows nothing to act on.
    f.mnuKommPopup(nullptr);
    EXPECT_FALSE(Visible(f.itmKommLoeschen));

    // "Eintrag löschen" asks first.
    f.mnuKommPopup(other);
    gui->Answer = false;
    f.itmKommLoeschenClick();
    // Declined, so the means stays. After the confirmed click the grid is down from five rows to
    // four.
    EXPECT_TRUE(firma->KommMittelMember()->Includes(other));
    f.mnuKommPopup(other);
    gui->Answer = true;
    f.itmKommLoeschenClick();
    Round();
    EXPECT_EQ(gui->Messages.back(), "Möchten Sie dieses Kommunikationsmittel wirklich löschen?");
    EXPECT_EQ(f.hdlKomm.GetCount(), 4);
}

TEST_F(AddressForm, ANewMeansNeedsTheWriteRightOnTheMeansOfTheEntry) {
    TFirma* firma = Firma("Holz AG");
    TfrmAdresse& f = Open(firma);
    // Stops here if the form has set no handler, as the next line calls it directly.
    ASSERT_TRUE(f.xonKernGrid1Editing->Editor().OnNewAtEnd);
    TKernElement* made = f.xonKernGrid1Editing->Editor().OnNewAtEnd(&f.xonKernGrid1->Grid());
    // The handler returns the general element type; the cast proves that it made a means, and the
    // next check that it belongs to the company of the form.
    auto* means = dynamic_cast<TKommMittel*>(made);
    ASSERT_NE(means, nullptr);
    EXPECT_EQ(means->EintragObject(), firma);
    refused = "kommMittel";
    // Caught by hand because the text of the error is checked too, not just its type.
    try {
        f.xonKernGrid1Editing->Editor().OnNewAtEnd(&f.xonKernGrid1->Grid());
        ADD_FAILURE() << "no error";
    } catch (const EGuiError& e) {
        EXPECT_STREQ(e.what(), "Keine Berechtigung zum Anlegen von Kommunikationsmitteln");
    }
    // The one means is from the first call; the refused call must not leave a half-made second
    // one.
    EXPECT_EQ(firma->KommMittelMember()->Count(), 1);
}

TEST_F(AddressForm, TheGenderButtonsFollowTheMemberAndWriteItOnlyWithTheRight) {
    auto* person = space->New<TPerson>("Person");
    person->IsMaleMember()->SetAsBoolean(true);
    TfrmAdresse& f = Open(person);
    EXPECT_TRUE(f.rbMaennlich->isChecked());
    // Both buttons stand for a single boolean member, so choosing the female one writes false to
    // it.
    QTest::mouseClick(f.rbWeiblich, Qt::LeftButton);
    Round();
    EXPECT_FALSE(person->IsMaleMember()->GetAsBoolean());
    refused = "ismale";
    // The click checks the button in Qt at first. As the member may not be written, the form has
    // to set the buttons back to what the member says.
    QTest::mouseClick(f.rbMaennlich, Qt::LeftButton);
    Round();
    EXPECT_FALSE(person->IsMaleMember()->GetAsBoolean());
    EXPECT_TRUE(f.rbWeiblich->isChecked());
    // The refusal is still in force but concerns the buttons: a value set on the member itself is
    // taken, and the buttons follow it.
    person->IsMaleMember()->SetAsBoolean(true);
    Round();
    EXPECT_TRUE(f.rbMaennlich->isChecked());
}

// The duplicates are searched after a change of a subscribed member, with
// the setting on, and never when the form opens.
TEST_F(AddressForm, TheDuplicateDialogShowsOnlyAfterAnEditAndWithTheSetting) {
    auto* setting = static_cast<TBooleanProperty*>(space->System()->CreateNewObjectByExpressionName("BooleanProperty"));
    setting->PropertyNameMember()->SetAsString("DublettenCheck");
    setting->PropertyValueMember()->SetAsBoolean(true);
    // Both companies have the same name from the start, so a search on opening would have a match
    // to report.
    TFirma* twin = Firma("Holz AG");
    TFirma* firma = Firma("Holz AG");
    // The dialog waits for its timer.
    auto Settle = [] {
        Round();
        QTest::qWait(15);
        Round();
    };
    auto& f = Open<TfrmDoubletProbe>(firma);
    // Others is still empty while the form opens, so a search at that point would show no dialog.
    // This is why Searches is checked as well.
    f.Others = {twin};
    Settle();
    EXPECT_TRUE(shownDoublets.empty());
    EXPECT_EQ(f.Searches, 0);

    // First search: no candidate has this name, so no dialog. Changing back to "Holz AG" starts
    // the second, which finds the twin.
    firma->NameMember()->SetAsString("Metall AG");
    Settle();
    EXPECT_TRUE(shownDoublets.empty());
    firma->NameMember()->SetAsString("Holz AG");
    Settle();
    EXPECT_EQ(shownDoublets, std::vector<int>{1});

    // The same form shown for another entry: not on its opening either.
    TFirma* other = Firma("Holz AG");
    f.SetRootObject(other);
    Settle();
    EXPECT_EQ(shownDoublets, std::vector<int>{1});
    // The name has to differ for a moment to count as a change. With no Settle() in between, the
    // two changes lead to one search and one dialog.
    other->NameMember()->SetAsString("Holz AG ");
    other->NameMember()->SetAsString("Holz AG");
    Settle();
    EXPECT_EQ(shownDoublets, (std::vector<int>{1, 1}));

    setting->PropertyValueMember()->SetAsBoolean(false);
    other->NameMember()->SetAsString("Holz");
    other->NameMember()->SetAsString("Holz AG");
    Settle();
    EXPECT_EQ(shownDoublets, (std::vector<int>{1, 1}));
    // One search for "Metall AG", one for "Holz AG" and one for the pair of changes on the other
    // entry; the changes with the setting off add none.
    EXPECT_EQ(f.Searches, 3);
}

TEST_F(AddressForm, ACompanyAddressOnEveryPage) {
    TFirma* firma = Firma("Holz AG");
    firma->ZusatzMember()->SetAsString("Sägerei und Zimmerei");
    firma->AnredeTemplateMember()->SetAsString("Firma");
    firma->BriefanredeTemplateMember()->SetAsString("Sehr geehrte Damen und Herren");
    firma->GrussformelMember()->SetAsString("Freundliche Grüsse");
    firma->BemerkungMember()->SetStringRepresentation(1, "Kunde seit 2019");
    firma->AliasMember()->SetAsString("HOLZ");
    firma->KundenNRMember()->SetAsString("K-1042");
    TAdressLayout* layout = firma->DefaultAdresseObject();
    ASSERT_NE(layout, nullptr);
    TfrmAdresse& f = Open(firma);
    // The address is filled after the form was opened, so the town in edtOrt shows that open
    // fields follow the members.
    TAdresse* address = layout->AdresseObject();
    address->BezeichnungMember()->SetAsString("Geschäft");
    address->AdresseMember()->SetAsString("Industriestrasse 12");
    address->PlzMember()->SetAsString("8400");
    address->OrtMember()->SetAsString("Winterthur");
    address->KantonMember()->SetAsString("ZH");
    address->LandMember()->SetAsString("CH");
    layout->AdressLayoutMember()->SetAsString("%name%\n%adresse%\n%plz% %ort%");
    Means(firma, "T", "052 212 34 56", "Zentrale");
    Means(firma, "E", "info@holz.ch", "E-Mail");
    Means(firma, "H", "www.holz.ch", "Web");
    Round();
    EXPECT_EQ(f.edtOrt->Text(), "Winterthur");
    EXPECT_EQ(f.PageControl->tabText(f.PageControl->indexOf(f.tabVorgaben)), "Vorgaben");
#ifdef KALMOR_SCREENSHOT_FOLDER
    // Compiled only if a folder for the pictures is defined; otherwise the test ends with the
    // checks above. The fixed size keeps the pictures comparable between runs.
    f.resize(820, 700);
    const struct {
        QWidget* page;
        const char* name;
    } pages[] = {{f.tabStandard, "AddressFormStandard"},
                 {f.tabZusatzfelder, "AddressFormWeitereInfo"},
                 {f.tabVorgaben, "AddressFormVorgaben"}};
    for (const auto& p : pages) {
        // The page must be the current one and have had its Round() before the picture, or the
        // picture would show the page before it.
        f.PageControl->setCurrentWidget(p.page);
        Round();
        EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, p.name));
    }
#endif
}

}  // namespace
}  // namespace kalmor::test
