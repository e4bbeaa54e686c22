// The expense and outlay forms: the gross or net entry of the external
// amount, the price or margin mode and its rights, and the receipt image
// with its refusals and its buttons by picture and rights.
#include "gui/business/expenses/frmAuslageBase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "gui/business/expenses/tests/MoneyFormsFixture.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernImage.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/controls/KernMemo.h"
#include "gui/platform/dmIcons.h"
#include "platform/DateTime.h"

namespace kalmor::test {
namespace {

// Fixture for the expense tests. It supplies a priced expense, files that are or merely claim to
// be pictures, and a replacement for the file dialog, so that the form's handlers run without user
// input.
class ExpenseForm : public MoneyForms {
protected:
    // ChooseImageFile is shared by all forms of the process. It is put back before the base class
    // cleans up, or the next test would still get this test's file name.
    void TearDown() override {
        TfrmUserEintrag::ChooseImageFile() = saveChoose;
        MoneyForms::TearDown();
    }
    // Currency values are scaled by 10000: 10000 is a quantity of 1 and 864000 a price of 86.40.
    // Purchase and selling price start equal, and HasMarginSetter(false) puts the expense into
    // price mode, which the margin test relies on as its starting state.
    TOffeneSpesen* Expense() {
        auto* e = New<TOffeneSpesen>("OffeneSpesen");
        e->SetProjektObject(projekt);
        e->SetBearbeiterObject(user);
        e->DatumMember()->SetAsDate(EncodeDate(2026, 12, 3));
        e->AnzahlMember()->SetAsCurrency(Currency::FromScaled(10000));
        e->WertProEinheitIntMember()->SetAsCurrency(Currency::FromScaled(864000));
        e->WertProEinheitExtMember()->SetAsCurrency(Currency::FromScaled(864000));
        e->HasMarginSetter(false);
        return e;
    }
    // Writes a real PNG of the given size, as the counterpart to File(), whose content cannot be
    // decoded. The returned path lies in the temporary folder and disappears with the fixture.
    std::string Png(const std::string& name, int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(255, 250, 225));
        QPainter painter(&image);
        painter.drawRect(0, 0, width - 1, height - 1);
        painter.drawText(12, 24, "Quittung SBB  Zürich HB – Bern  CHF 93.40");
        // Painting ends before the image is saved, so the painter no longer holds it.
        painter.end();
        const QString path = dir.filePath(QString::fromStdString(name));
        EXPECT_TRUE(image.save(path, "PNG"));
        return path.toStdString();
    }
    std::string File(const std::string& name, qint64 size, char fill = 'x') {
        const QString path = dir.filePath(QString::fromStdString(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // A PNG signature in front: the extension and the first bytes say
        // picture, the rest does not.
        file.write("\x89PNG\r\n\x1a\n", 8);
        // Writes in blocks of 1 MiB and counts the 8 signature bytes, so the file gets exactly the
        // requested size. For 4096 the loop runs once and writes 4088 bytes. For 20 MiB it runs 20
        // times, and the last block is cut to 1048568 bytes.
        const QByteArray block(1024 * 1024, fill);
        for (qint64 written = 8; written < size; written += block.size())
            file.write(block.constData(), std::min<qint64>(block.size(), size - written));
        return path.toStdString();
    }
    // The file name is captured by value, because the function outlives this call. Load and save
    // both ask through this hook, so the name is either the source or the target, depending on the
    // handler called next.
    void Choose(const std::string& file) {
        TfrmUserEintrag::ChooseImageFile() = [file](QWidget*, bool, const std::string&, const std::string&,
                                                    const std::string&) { return file; };
    }
    // A member that is not null but has an empty representation counts as no picture too, so the
    // tests don't depend on how clearing is stored.
    static bool NoPicture(TOffeneSpesen* expense) {
        return expense->BelegbildMember()->IsNull() || expense->BelegbildMember()->GetStringRepresentation(1).empty();
    }
    // The handler's error, as the button reports it; empty when none.
    static std::string Run(const std::function<void()>& step) {
        // Only exceptions derived from std::exception become text; anything else escapes and fails
        // the test. An empty result therefore means that the step went through.
        try {
            step();
        } catch (const std::exception& error) {
            return error.what();
        }
        return {};
    }

    QTemporaryDir dir;
    // The initializer runs when the fixture is constructed, before a test body can call Choose, so
    // it keeps the function that was in place before.
    TfrmUserEintrag::TChooseImageFile saveChoose = TfrmUserEintrag::ChooseImageFile();
};

// Each amount has an edit and a label, and exactly one of the two is visible. Ticking the gross
// box must swap both pairs together, so the test checks all four controls before and after the
// click.
TEST_F(ExpenseForm, BruttoSwapsTheEditableExternalAmountAndTheGrossIsWrittenIntoXWertExt) {
    TOffeneSpesen* expense = Expense();
    auto& f = Open<TfrmSpesen>(expense);
    EXPECT_TRUE(f.edtWertExt->isVisible());
    EXPECT_FALSE(f.lblWertExt->isVisible());
    EXPECT_FALSE(f.edtBruttoExt->isVisible());
    EXPECT_TRUE(f.lblBruttoExt->isVisible());

    f.chkBrutto->click();
    Round();
    EXPECT_TRUE(expense->IsBruttoMember()->GetAsBoolean());
    EXPECT_FALSE(f.edtWertExt->isVisible());
    EXPECT_TRUE(f.lblWertExt->isVisible());
    EXPECT_TRUE(f.edtBruttoExt->isVisible());
    EXPECT_FALSE(f.lblBruttoExt->isVisible());

    // The override must be empty here, or the value checked below could have been there before the
    // typing.
    ASSERT_TRUE(expense->xWertExtMember()->IsNull());
    f.edtBruttoExt->setFocus();
    f.edtBruttoExt->selectAll();
    QTest::keyClicks(f.edtBruttoExt, "93.40");
    // Apply hands the typed text to the object at once, without the focus having to leave the
    // edit. "93.40" arrives as 934000 in units of a ten-thousandth.
    f.edtBruttoExt->Follower().Apply();
    Round();
    EXPECT_EQ(expense->xWertExtMember()->GetAsCurrency(), Currency::FromScaled(934000));
    // It shows the gross amount the entry derives.
    EXPECT_EQ(f.edtBruttoExt->text().toStdString(),
              forms->dbm->Renderer("TwoDigitCurrencyRenderer").GetAsString(expense, 0, "wertExt + mWSTBetrag"));
    // Green while the override is set.
    TFontSpec font;
    // The font handler is called directly with a fresh TFontSpec, so the colour can be checked
    // without reading pixels.
    f.rndBrutto.OnSetFont(expense, font, 0, "wertext");
    EXPECT_EQ(font.Color, TColor{0x008000});
}

// Switching to margin mode must give the margin a starting value of 1.0 and rebind edtPreisMarge
// to "margin". Switching back is checked on the mode flag and the caption.
TEST_F(ExpenseForm, MarginModeSetsOneAndSwapsTheControlsAndNeedsTheWriteRights) {
    TOffeneSpesen* expense = Expense();
    auto& f = Open<TfrmSpesen>(expense);
    EXPECT_TRUE(f.rdoPreis->isChecked());
    EXPECT_EQ(f.lblAnzahl->text().toStdString(), "Anzahl:");
    EXPECT_TRUE(f.edtVerkauf->isVisible());
    EXPECT_TRUE(f.rdoMarge->isEnabled());

    f.rdoMarge->click();
    Round();
    EXPECT_TRUE(expense->HasMarginMember()->GetAsBoolean());
    EXPECT_EQ(expense->MarginMember()->GetAsFloat(), 1.0);
    EXPECT_TRUE(f.rdoMarge->isChecked());
    EXPECT_EQ(f.lblAnzahl->text().toStdString(), "Betrag:");
    EXPECT_FALSE(f.edtVerkauf->isVisible());
    EXPECT_TRUE(f.lblWertExtEingabe->isVisible());
    EXPECT_EQ(f.edtPreisMarge->KernProperties().GetExpression(), "margin");

    f.rdoPreis->click();
    Round();
    EXPECT_FALSE(expense->HasMarginMember()->GetAsBoolean());
    EXPECT_EQ(f.lblAnzahl->text().toStdString(), "Anzahl:");

    // Each pass refuses exactly one member and opens a new form on a new expense. A single missing
    // right among the three must already lock both radio buttons, since a switch of mode can touch
    // any of these values.
    for (const char* member : {"MARGIN", "WERTPROEINHEITEXT", "WERTPROEINHEITINT"}) {
        refusedWrite = {member};
        auto& g = Open<TfrmSpesen>(Expense());
        EXPECT_FALSE(g.rdoPreis->isEnabled()) << member;
        EXPECT_FALSE(g.rdoMarge->isEnabled()) << member;
    }
}

// Goes through the receipt's life in order: two refused files, a loaded one, a saved copy, then
// clearing without and with the write right. Later steps need the picture loaded by the earlier
// ones.
TEST_F(ExpenseForm, AReceiptTooLargeOrNoPictureIsRefusedAndNothingIsSaved) {
    ASSERT_TRUE(dir.isValid());
    TOffeneSpesen* expense = Expense();
    auto& f = Open<TfrmSpesen>(expense);
    EXPECT_TRUE(f.btnLoadFile->isEnabled());
    EXPECT_FALSE(f.btnSaveToFile->isEnabled());
    EXPECT_FALSE(f.btnClearImage->isEnabled());

    // At 20 MiB this file is above the 10 MB limit, and the error must name the size although the
    // content is no picture either. The second file has only 4096 bytes, so it passes the size
    // limit and must fail on its content.
    const std::string large = File("gross.png", 20 * 1024 * 1024);
    Choose(large);
    EXPECT_EQ(Run([&] { f.btnLoadFileClick(); }), "Das Belegbild '" + large + "' ist zu gross (höchstens 10 MB).");
    EXPECT_TRUE(NoPicture(expense));
    const std::string fake = File("quittung.png", 4096);
    Choose(fake);
    EXPECT_EQ(Run([&] { f.btnLoadFileClick(); }), "Die Datei '" + fake + "' ist kein Bild.");
    EXPECT_TRUE(NoPicture(expense));

    Choose(Png("sbb.png", 60, 40));
    EXPECT_EQ(Run([&] { f.btnLoadFileClick(); }), "");
    Round();
    EXPECT_FALSE(NoPicture(expense));
    EXPECT_TRUE(f.btnSaveToFile->isEnabled());
    EXPECT_TRUE(f.btnClearImage->isEnabled());
    const std::string saved = dir.filePath("kopie.png").toStdString();
    // The hook now names a file that does not exist yet, so finding it afterwards proves that the
    // save handler wrote it.
    Choose(saved);
    f.btnSaveToFileClick();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(saved)));

    // Read but no write: save, but neither load nor clear.
    refusedWrite = {"BELEGBILD"};
    // The form is opened again after refusedWrite was set, so its buttons are set up under the
    // reduced rights.
    auto& g = Open<TfrmSpesen>(expense);
    EXPECT_TRUE(g.btnSaveToFile->isEnabled());
    EXPECT_FALSE(g.btnLoadFile->isEnabled());
    EXPECT_FALSE(g.btnClearImage->isEnabled());
    // The direct call goes past the disabled button, so the handler itself has to check the right
    // and leave the picture in place.
    g.btnClearImageClick();
    EXPECT_FALSE(NoPicture(expense));
    refusedWrite.clear();
    // With the refusal lifted the same handler clears the same picture, which shows that the right
    // alone had stopped it before.
    auto& h = Open<TfrmSpesen>(expense);
    h.btnClearImageClick();
    EXPECT_TRUE(NoPicture(expense));
}

// The expected charging word is taken from the outlay's own member, so the test holds whichever
// value a new outlay starts with.
TEST_F(ExpenseForm, AnOutlayNamesItsRowsAndShowsHowItIsCharged) {
    auto* outlay = New<TOffeneAuslage>("OffeneAuslage");
    outlay->SetProjektObject(projekt);
    auto& f = Open<TfrmAuslage>(outlay);
    EXPECT_EQ(f.lblTyp->text().toStdString(), "Auslagentyp:");
    EXPECT_EQ(f.lblRowIntern->text().toStdString(), "Einkauf (interne Werte)");
    EXPECT_EQ(f.lblWeiterleiten->Text(), outlay->WeiterleitenMember()->GetAsBoolean() ? "weiterleiten" : "verrechnen");
}

// Adds a scripted address search to the expense fixture: a test sets chosen to the answer it
// wants, presses an ellipsis button, and later reads from searches what the form asked for.
class OutlayAddresses : public ExpenseForm {
protected:
    // The replacement captures this and writes into the fixture, so it must not survive it;
    // TearDown puts the saved function back. Each search is logged as title and filter, with
    // nothing after the bar when there is no filter.
    void SetUp() override {
        ExpenseForm::SetUp();
        moneyforms::SearchAddress() = [this](QWidget*, const std::string& title, const std::string& where) {
            searches.push_back(title + " | " + where);
            return chosen;
        };
    }
    void TearDown() override {
        moneyforms::SearchAddress() = saveSearch;
        ExpenseForm::TearDown();
    }
    // A company whose default address prints the name and the street.
    TFirma* Company(const std::string& name, const std::string& street) {
        // The address text is not set directly. The company gets a default address whose layout
        // holds name and street, so a change to that layout later has to reach the forms through
        // the model.
        auto* company = New<TFirma>("Firma");
        company->NameMember()->SetAsString(name);
        auto* layout = New<TAdressLayout>("AdressLayout");
        layout->AdressLayoutMember()->SetAsString(name + "\n" + street);
        company->SetDefaultAdresseObject(layout);
        return company;
    }
    TOffeneAuslage* Outlay() {
        auto* outlay = New<TOffeneAuslage>("OffeneAuslage");
        outlay->SetProjektObject(projekt);
        outlay->IdCodeMember()->SetAsString("M-2026-117");
        outlay->TextMember()->SetAsString("Dämmplatten 120 mm");
        return outlay;
    }
    // Creates a new property object in the system on every call and does not look for an existing
    // one, so a test should call it once.
    void FilterSuppliers(bool on) {
        auto* setting = static_cast<TBooleanProperty*>(System()->CreateNewObjectByExpressionName("BooleanProperty"));
        setting->PropertyNameMember()->SetAsString("FilterLieferantOnKrediCode");
        setting->PropertyValueMember()->SetAsBoolean(on);
    }
    // Triggers the select action through the edit's rules, the same path as its ellipsis button,
    // without needing a mouse position.
    static void Ellipsis(TKernLinkEdit* edit) { edit->Rules().ButtonAction(TXonKernEditButton::Select); }

    TKernObject* chosen = nullptr;
    std::vector<std::string> searches;
    moneyforms::TSearchAddress saveSearch = moneyforms::SearchAddress();
};

// Plays through choosing, showing, refreshing, refusing and filtering on one open form. The log of
// searches is compared once at the end, so an added or moved Ellipsis call changes the expected
// list.
TEST_F(OutlayAddresses, TheSupplierAndTheAddressesAreChosenAndShowTheirAddressTexts) {
    TOffeneAuslage* outlay = Outlay();
    TFirma* supplier = Company("Baustoffe Meier AG", "Industriestrasse 12, 8400 Winterthur");
    TFirma* billing = Company("Wohnbau Genossenschaft Sonnegg", "Sonneggstrasse 3, 8006 Zürich");
    auto& f = Open<TfrmAuslage>(outlay);
    f.PageControl->setCurrentWidget(f.tabAdressen);
    Round();

    // The answer has to be set before each button press, because the replaced search returns
    // whatever chosen holds at that moment.
    chosen = supplier;
    Ellipsis(f.edtLieferant);
    chosen = billing;
    Ellipsis(f.edtRechnungsadresse);
    Round();
    EXPECT_EQ(outlay->LieferantObject(), supplier);
    EXPECT_EQ(outlay->xRechnungsadresseObject(), billing);
    ASSERT_FALSE(supplier->AdresstextMember()->GetAsString().empty());
    EXPECT_EQ(f.memLieferant->Text(), supplier->AdresstextMember()->GetAsString());
    EXPECT_EQ(f.memRechnungsadresse->Text(), billing->AdresstextMember()->GetAsString());
    // The delivery address in effect, whatever the business model takes.
    auto* delivery = dynamic_cast<TAbstractAdresseintrag*>(
        static_cast<TKernObjectReference*>(outlay->MemberByName("lieferadresse"))->GetKernObject());
    // The member is read by name and its object cast to an address entry. Without one the memo
    // must be empty.
    EXPECT_EQ(f.memLieferadresse->Text(), delivery ? delivery->AdresstextMember()->GetAsString() : "");
    // It follows a changed address.
    supplier->DefaultAdresseObject()->AdressLayoutMember()->SetAsString("Baustoffe Meier & Söhne AG");
    Round();
    EXPECT_EQ(f.memLieferant->Text().substr(0, 10), "Baustoffe ");
    EXPECT_EQ(f.memLieferant->Text(), supplier->AdresstextMember()->GetAsString());

    // Only an address entry is taken; cancel keeps the value.
    chosen = vat;
    // Here chosen is vat, which is used elsewhere as a VAT type and is no address entry, so the
    // delivery address must stay null. The null answer after it stands for a cancelled search, and
    // the supplier chosen earlier must remain.
    Ellipsis(f.edtLieferadresse);
    chosen = nullptr;
    Ellipsis(f.edtLieferant);
    EXPECT_EQ(outlay->xLieferadresseObject(), nullptr);
    EXPECT_EQ(outlay->LieferantObject(), supplier);

    // With "FilterLieferantOnKrediCode" the supplier search offers only
    // addresses with a creditor code; the other two never filter.
    FilterSuppliers(true);
    // Still answers null, so these two presses change no address and only add their filters to the
    // log.
    Ellipsis(f.edtLieferant);
    Ellipsis(f.edtRechnungsadresse);
    // Six entries in order of the presses: supplier, billing, the refused delivery address, the
    // cancelled supplier, and then, with the setting on, supplier and billing again. Only the
    // fifth carries a filter.
    EXPECT_EQ(searches, (std::vector<std::string>{
                            "Lieferant auswählen | ", "Rechnungsadresse auswählen | ", "Lieferadresse auswählen | ",
                            "Lieferant auswählen | ", "Lieferant auswählen | kredicode <> ''",
                            "Rechnungsadresse auswählen | "}));
}

#ifdef KALMOR_SCREENSHOT_FOLDER
// Built only when a screenshot folder is defined. The scaled values stand for a quantity of 24, a
// purchase price of 18.45 and a selling price of 21.50.
TEST_F(OutlayAddresses, ScreenshotOfAnOutlay) {
    TdmIcons icons;
    TOffeneAuslage* outlay = Outlay();
    outlay->SetLieferantObject(Company("Baustoffe Meier AG", "Industriestrasse 12, 8400 Winterthur"));
    outlay->AnzahlMember()->SetAsCurrency(Currency::FromScaled(240000));
    outlay->WertProEinheitIntMember()->SetAsCurrency(Currency::FromScaled(184500));
    outlay->WertProEinheitExtMember()->SetAsCurrency(Currency::FromScaled(215000));
    outlay->HasMarginSetter(false);
    outlay->SetxMWSTTypEKObject(vat);
    auto& f = Open<TfrmAuslage>(outlay, 760, 760);
    // The wait makes sure the window is on screen before it is captured; a failure ends the test
    // without writing a picture.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "OutlayForm"));
    f.PageControl->setCurrentWidget(f.tabAdressen);
    Round();
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "OutlayFormAddresses"));
}
#endif

#ifdef KALMOR_SCREENSHOT_FOLDER
// The icons object is created before the form and lives until the test ends, so it is there for
// the whole life of the form's buttons.
TEST_F(ExpenseForm, Screenshot) {
    TdmIcons icons;
    TOffeneSpesen* expense = Expense();
    user->NameMember()->SetAsString("Anna Keller");
    expense->TextMember()->SetAsString("Bahnbillett Zürich–Bern retour, Sitzung Bauherrschaft");
    auto& f = Open<TfrmSpesen>(expense, 760, 700);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    Choose(Png("billett.png", 360, 220));
    // The receipt is loaded before the first capture, so that picture already shows the form with
    // a receipt. The second one is taken after switching to the receipt page.
    f.btnLoadFileClick();
    Round();
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "ExpenseForm"));
    f.PageControl->setCurrentWidget(f.tabBelegbild);
    Round();
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "ExpenseFormReceipt"));
}
#endif

}  // namespace
}  // namespace kalmor::test
