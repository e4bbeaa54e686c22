// The activity lists on the project entry list base: which filter panel a
// root shows and how the filter starts, the date boxes writing a date filter
// container's dates and its dateFilter, and the type filter of the date
// panel, the cell editors of the link columns.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/business/activities/frmAktivitaet.h"
#include "gui/business/activities/frmAktivitaetList.h"
#include "gui/business/activities/tests/BusinessFormSpace.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/tests/GuiTestSupport.h"
#include "gui/controls/xonKernDatePicker.h"
#include "kern/KernMember.h"
#include "kern/KernMultiLink.h"
#include "platform/DateTime.h"

namespace kalmor::test {
namespace {

// Holds one list form at a time for the tests below. A test builds its objects in the space of the
// base class, opens a list on one of them, works the form's controls and then reads the result
// back from the container or activity rather than from the form.
class ActivityLists : public BusinessFormSpace {
protected:
    // The clock is pinned before the base class sets up, so whatever reads the time there or later
    // sees 17 December 2026. A date counts in days, so the added 0.4 is 0.4 * 24 = 9.6 hours, that
    // is 09:36.
    void SetUp() override {
        PinClock(EncodeDate(2026, 12, 17) + 0.4);
        BusinessFormSpace::SetUp();
    }
    // Runs in the reverse order of SetUp: the base class still tears down under the pinned time,
    // and only then is the clock replaced by an empty one.
    void TearDown() override {
        BusinessFormSpace::TearDown();
        SetClock({});
    }
    // Resetting an empty pointer does nothing, so this also works when no form was opened or when
    // it is called twice.
    void CloseForms() override { form.reset(); }
    // Replaces the form with a new one on the given root. The new form is created before the old
    // one is destroyed, and references or widget pointers taken from the old form are invalid
    // afterwards. The root is set before the form is shown.
    TfrmAktivitaetList& Open(TKernObject* root) {
        form.reset(TfrmBase::Create<TfrmAktivitaetList>());
        form->SetRootObject(root);
        form->resize(900, 320);
        form->show();
        Round();
        return *form;
    }
    // Asks whether the widget would show inside the form. The answer depends on the hide flags
    // between the two, not on whether the window itself is on the screen.
    bool Shown(QWidget* w) const { return w->isVisibleTo(form.get()); }

    std::unique_ptr<TfrmAktivitaetList> form;
};

TEST_F(ActivityLists, TheRootChoosesThePanelAndHowTheFilterStarts) {
    Typ("Telefon");
    Typ("Brief");
    // The root is a function, so each container is made and adjusted only when its case runs. The
    // flags are the expectations after opening: the date panel, the top panel, and the container's
    // filtered switch.
    struct Case {
        const char* what;
        std::function<TSqlLinkContainer*()> root;
        bool dates, top, filtered;
    };
    const std::vector<Case> cases{
        {"a date filter container filtered by its role",
         [&] { return Aktivitaeten<TAktivitaetenDateFilterContainer>("AktivitaetenDateFilterContainer", true); }, true,
         false, true},
        {"a date filter container unfiltered by its role",
         [&] {
             auto* c = Aktivitaeten<TAktivitaetenDateFilterContainer>("AktivitaetenDateFilterContainer", false);
             // With no start date there is no day to begin with, and the list is expected to open
             // unfiltered.
             c->VonDatumMember()->SetToNull();
             return c;
         },
         true, false, false},
        {"a filtered SQL container whose role says nothing",
         [&] {
             auto* c = Aktivitaeten<TSqlLinkContainer>("SqlLinkContainer", std::nullopt);
             // Switched on beforehand so that the expected false shows that opening the list
             // turned it off.
             c->FilteredMember()->SetAsBoolean(true);
             return c;
         },
         false, false, false},
        {"an activities container",
         [&] { return Aktivitaeten<TAktivitaetenContainer>("AktivitaetenContainer", std::nullopt); }, false, true, true},
    };
    for (const Case& c : cases) {
        // Called once per case, because each call makes another container.
        TSqlLinkContainer* root = c.root();
        Open(root);
        EXPECT_EQ(Shown(form->pnlDateFilter), c.dates) << c.what;
        EXPECT_EQ(Shown(form->pnlTop), c.top) << c.what;
        EXPECT_EQ(root->FilteredMember()->GetAsBoolean(), c.filtered) << c.what;
        // Each panel has its own type combo. The count of three is the empty item plus the two
        // types, and index 1 is "Brief" although "Telefon" was created first, so the types are
        // offered by name and not in order of creation.
        QComboBox* types = c.top ? form->cmbAktivitaetPend : form->cmbAktivitaet;
        if (c.dates || c.top) {
            ASSERT_EQ(types->count(), 3) << c.what;
            EXPECT_EQ(types->itemText(1).toStdString(), "Brief") << c.what;
        }
    }
}

TEST_F(ActivityLists, TheDateBoxesSetTheContainersDatesAndItsDateFilter) {
    // Three days before the pinned today, so a form that started from the clock instead of the
    // container's dates would be noticed. Equal start and end dates make the form tick the single
    // day box.
    const TDateTime day = EncodeDate(2026, 12, 14);
    auto* container = Aktivitaeten<TAktivitaetenDateFilterContainer>("AktivitaetenDateFilterContainer", true);
    container->VonDatumMember()->SetAsDateTime(day);
    container->BisDatumMember()->SetAsDateTime(day);
    Open(container);
    EXPECT_TRUE(form->chkEinzelnerTag->isChecked());
    EXPECT_TRUE(container->dateFilterMember()->GetAsBoolean());
    // Clearing the box shows every date and ends the filter.
    form->chkEinzelnerTag->click();
    Round();
    EXPECT_FALSE(container->dateFilterMember()->GetAsBoolean());
    // No type is chosen here, so the date filter and the filtered switch go off together. The next
    // test separates the two.
    EXPECT_FALSE(container->FilteredMember()->GetAsBoolean());
    // An interval filters by both dates.
    form->dtpBis->SetDate(day + 3);
    form->chkDatumsintervall->click();
    Round();
    EXPECT_TRUE(container->dateFilterMember()->GetAsBoolean());
    EXPECT_TRUE(container->FilteredMember()->GetAsBoolean());
    EXPECT_EQ(container->VonDatumMember()->GetAsDateTime(), day);
    // The start stays on the 14th while the end becomes 14 + 3 = 17. The button below then moves
    // the end one day on, to the 18th.
    EXPECT_EQ(container->BisDatumMember()->GetAsDateTime(), day + 3);
    form->btnBisVor->click();
    Round();
    EXPECT_EQ(container->BisDatumMember()->GetAsDateTime(), day + 4);
}

TEST_F(ActivityLists, TheTypeOfTheDatePanelFiltersAndKeepsTheFilterWithoutADate) {
    TAktivitaetsTyp* telefon = Typ("Telefon");
    auto* container = Aktivitaeten<TAktivitaetenDateFilterContainer>("AktivitaetenDateFilterContainer", false);
    container->VonDatumMember()->SetToNull();
    Open(container);
    ASSERT_FALSE(form->chkEinzelnerTag->isChecked());
    ASSERT_FALSE(container->FilteredMember()->GetAsBoolean());
    // Index 0 is the empty item, so 1 is the only type. The expectations follow without a Round(),
    // so the form has to write the type and the switch within this call.
    form->cmbAktivitaet->setCurrentIndex(1);
    EXPECT_EQ(container->typFilterMember()->GetKernObject(), telefon);
    EXPECT_TRUE(container->FilteredMember()->GetAsBoolean());
    // Without a date box the chosen type keeps the filter on.
    form->chkEinzelnerTag->click();
    // The first click ticks the box and this one unticks it. The box ends as it began, but the
    // form has gone through removing a date filter, which is where it decides whether the filtered
    // switch stays on.
    form->chkEinzelnerTag->click();
    Round();
    EXPECT_FALSE(container->dateFilterMember()->GetAsBoolean());
    EXPECT_TRUE(container->FilteredMember()->GetAsBoolean());
    // The empty item clears the type and leaves the switch.
    form->cmbAktivitaet->setCurrentIndex(0);
    EXPECT_EQ(container->typFilterMember()->GetKernObject(), nullptr);
    EXPECT_TRUE(container->FilteredMember()->GetAsBoolean());
    // Now the date boxes alone decide.
    form->chkEinzelnerTag->click();
    // The same two clicks as before, now without a type: nothing is left to filter by, so the
    // switch goes off.
    form->chkEinzelnerTag->click();
    Round();
    EXPECT_FALSE(container->FilteredMember()->GetAsBoolean());
}

TEST_F(ActivityLists, TheLinkColumnsEditInCombosAndTheContactInTheAddressSearch) {
    Typ("Telefon");
    // Phase "20" is inactive and phase "30" belongs to another project, so the phase combo must
    // leave out both for different reasons.
    TProjekt* projekt = Projekt("P-1", true, {{"10", true}, {"20", false}});
    Projekt("P-2", true, {{"30", true}});
    auto* firma = space->New<TFirma>("Firma");
    firma->NameMember()->SetAsString("Muster AG");
    auto* folder = space->New<TOrdner>("Ordner");
    folder->TypesMember()->SetAsString("Aktivitaet");
    auto* aktivitaet = space->New<TAktivitaet>("Aktivitaet");
    aktivitaet->TitelMember()->SetAsString("Rückruf");
    aktivitaet->SetprojektObject(projekt);
    folder->Add(aktivitaet);
    Open(folder);

    // In the order of the grid's columns, since the loop below collects in that order and the
    // vectors are compared element by element. Two columns share one combo.
    const std::vector<std::pair<std::string, QWidget*>> expected{
        {"Typ", form->cmbTyp},           {"Kontaktart", form->cmbKontaktart}, {"Erfasser", form->cmbBearbeiterAktiv},
        {"Zuständig", form->cmbBearbeiterAktiv}, {"Projekt", form->cmbProjektAll}, {"Phase", form->cmbPhase},
        {"Kontakt", form->edtKontakt}};
    TxonKernGrid& grid = form->theGrid->Grid();
    std::vector<std::pair<std::string, QWidget*>> edited;
    int phaseColumn = -1, kontaktColumn = -1;
    // Starts after the fixed columns. The index counts them too, and the same index addresses the
    // column's control in the editor.
    for (int i = grid.GetFixedCols(); i < grid.Columns().Count(); ++i) {
        const std::string caption = grid.Columns().GetItem(i)->Title().GetCaption();
        if (caption == "Phase") phaseColumn = i;
        if (caption == "Kontakt") kontaktColumn = i;
        const TxonCellControl& control = form->theGridEditing->Editor().ColumnControl(i);
        for (const auto& [shown, widget] : expected) {
            auto* combo = dynamic_cast<TKernCombo*>(widget);
            // A column's control points to the inner combo or to the edit's rules, not to the
            // widget, so those addresses are compared. A column with the wrong control adds no
            // entry, and the comparison with the expected list then fails.
            if (shown == caption && ((combo && control.Combo == &combo->Combo()) ||
                                     (!combo && control.Edit == &form->edtKontakt->Rules())))
                edited.emplace_back(caption, widget);
        }
    }
    EXPECT_EQ(edited, expected);

    // The phase offers the active phases of the row's project.
    const int row = grid.GetFixedRows();
    grid.SetCurrentCell(phaseColumn, row);
    Round();
    ASSERT_TRUE(form->theGridEditing->OpenEditor());
    ASSERT_EQ(form->theGridEditing->EditorWidget(), form->cmbPhase);
    EXPECT_EQ(Offered(form->cmbPhase), std::vector<std::string>{"10"});
    form->theGridEditing->CloseEditor(false);

    // The contact's ellipsis asks the address search for the row's contact.
    std::vector<std::string> captions;
    TfrmAktivitaet::TChooseAddress saved = TfrmAktivitaet::ChooseAddress();
    // Stands in for the address search: it notes the caption it is asked with and answers with the
    // company at once, without a dialog.
    TfrmAktivitaet::ChooseAddress() = [&](const std::string& caption, TKernMultiLink*) -> TKernObject* {
        captions.push_back(caption);
        return firma;
    };
    grid.SetCurrentCell(kontaktColumn, row);
    Round();
    ASSERT_TRUE(form->theGridEditing->OpenEditor());
    ASSERT_EQ(form->theGridEditing->EditorWidget(), form->edtKontakt);
    // Triggers the select button's action directly instead of clicking it. The chosen company must
    // then arrive in the activity of the current row.
    form->edtKontakt->Rules().ButtonAction(TXonKernEditButton::Select);
    Round();
    TfrmAktivitaet::ChooseAddress() = saved;
    EXPECT_EQ(captions, std::vector<std::string>{"Adresse wählen"});
    EXPECT_EQ(aktivitaet->adresseintragObject(), firma);

    // The open activities choose their project among those the user may
    // record on.
    form.reset(TfrmBase::Create<TfrmAktivitaetListOffen>());
    form->SetRootObject(folder);
    Round();
    // The earlier grid reference belonged to the form just replaced, so the grid is fetched again.
    TxonKernGrid& open = form->theGrid->Grid();
    int projektColumn = -1;
    for (int i = open.GetFixedCols(); i < open.Columns().Count(); ++i)
        if (open.Columns().GetItem(i)->Title().GetCaption() == "Projekt") projektColumn = i;
    ASSERT_GE(projektColumn, 0);
    EXPECT_EQ(form->theGridEditing->Editor().ColumnControl(projektColumn).Combo, &form->cmbProjekt->Combo());
}

#ifdef KALMOR_SCREENSHOT_FOLDER
TEST_F(ActivityLists, Screenshot) {
    user->NameMember()->SetAsString("Anna Keller");
    TAktivitaetsTyp* telefon = Typ("Telefon");
    TAktivitaetsTyp* besprechung = Typ("Besprechung");
    auto* container = Aktivitaeten<TAktivitaetenDateFilterContainer>("AktivitaetenDateFilterContainer", true);
    // One activity of the picture; tag is its day in December 2026. The appointment is set seven
    // days later, 14 giving 21, so a day up to 24 keeps it within the month.
    struct Row {
        const char* titel;
        TAktivitaetsTyp* typ;
        int tag;
    };
    // The rows also in a folder: the link columns filled.
    TProjekt* projekt = Projekt("2026-014", true, {{"SIA 31", true}});
    auto* firma = space->New<TFirma>("Firma");
    firma->NameMember()->SetAsString("Holzbau Brunner AG");
    auto* folder = space->New<TOrdner>("Ordner");
    folder->TypesMember()->SetAsString("Aktivitaet");
    for (const Row& r : {Row{"Offerte Umbau besprochen", besprechung, 14}, Row{"Rückruf Bauherrschaft", telefon, 15},
                         Row{"Termin Baustelle vereinbart", telefon, 16}}) {
        auto* aktivitaet = space->New<TAktivitaet>("Aktivitaet");
        aktivitaet->TitelMember()->SetAsString(r.titel);
        aktivitaet->DatumMember()->SetAsDate(EncodeDate(2026, 12, r.tag));
        aktivitaet->TerminMember()->SetAsDate(EncodeDate(2026, 12, r.tag + 7));
        aktivitaet->SettypObject(r.typ);
        aktivitaet->KontaktArtMember()->SetAsInteger(r.typ == telefon ? 0 : 3);
        aktivitaet->SeterfasserObject(user);
        aktivitaet->SetzustaendigObject(user);
        aktivitaet->SetprojektObject(projekt);
        // The project was made with a single phase, so index 0 exists. The member returns the
        // general object type, hence the cast.
        aktivitaet->SetphaseObject(static_cast<TProjektPhase*>(projekt->AllePhasenMember()->GetKernObject(0)));
        aktivitaet->SetadresseintragObject(firma);
        folder->Add(aktivitaet);
    }
    container->VonDatumMember()->SetAsDateTime(EncodeDate(2026, 12, 14));
    // Start and end differ, so the form is expected to open with the interval box ticked instead
    // of the single day box.
    container->BisDatumMember()->SetAsDateTime(EncodeDate(2026, 12, 18));
    Open(container);
    form->resize(900, 320);
    // The window must be exposed before its picture is taken.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    Round();
    EXPECT_TRUE(form->chkDatumsintervall->isChecked());
    EXPECT_TRUE(SavedScreenshot(*form, KALMOR_SCREENSHOT_FOLDER, "activity-list-dates"));
    Open(folder);
    // Wider than the date list, to give the filled link columns room.
    form->resize(1040, 240);
    Round();
    // The folder holds three activities, and the grid is expected to have one row more than these
    // below its fixed rows.
    EXPECT_EQ(form->theGrid->Grid().RowCount(), form->theGrid->Grid().GetFixedRows() + 4);
    EXPECT_TRUE(SavedScreenshot(*form, KALMOR_SCREENSHOT_FOLDER, "activity-list-rows"));
}
#endif

}  // namespace
}  // namespace kalmor::test
