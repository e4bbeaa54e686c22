// The salutation editor and the address templates, in memory: the live
// preview, the chooser's previews two a row and its buttons, and the
// template editor (fields at the caret, one default template a class).
#include "gui/business/addresses/frmAdrVorlagen.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTest>

#include "business/BusinessClasses.h"
#include "gui/business/addresses/dlgEditBriefanrede.h"
#include "gui/platform/QtText.h"
#include "gui/tests/GuiTestSupport.h"
#include "gui/tests/PickerSpace.h"

namespace kalmor::test {
namespace {

// Checks how address templates and salutations are shown and edited. The first test covers the
// pure arithmetic of the preview places; the others build templates and a person in memory and run
// the salutation editor, the chooser and the template editor on them. Previews are worked out from
// a template and an entry or its layout, so the tests change either side and read the text again.
// Changes to stored objects reach the chooser after a round of the event loop.
TEST(AddressTemplatePreviews, TwoPreviewsARowEachHalfTheBoxLessTwelve) {
    struct Case {
        int index, boxWidth, boxHeight;
        QRect place;
    };
    // A preview is 600 / 2 - 12 = 288 wide and 400 / 2 - 12 = 188 high. Index 5 is the second one
    // in the third row, so it starts at 2 + 288 = 290 and 2 + 2 * 188 = 378. A box of 601 by 401
    // gives the same places, because the halves are cut to 300 and 200.
    const Case cases[] = {
        {0, 600, 400, QRect(2, 2, 288, 188)},
        {1, 600, 400, QRect(290, 2, 288, 188)},
        {2, 600, 400, QRect(2, 190, 288, 188)},
        {5, 600, 400, QRect(290, 378, 288, 188)},
        // Halves rounded towards zero.
        {1, 601, 401, QRect(290, 2, 288, 188)},
    };
    for (const Case& c : cases) EXPECT_EQ(PreviewGeometry(c.index, c.boxWidth, c.boxHeight), c.place) << c.index;
}

class AddressTemplates : public PickerSpace {
protected:
    // Gives each test the same starting value; the chooser test changes it in its last step.
    void SetUp() override {
        PickerSpace::SetUp();
        refusedMember = "-";
    }
    // Leaves the default class untouched, so no template starts out as the default of a class.
    TAdressmuster* Muster(const std::string& name, const std::string& layout) {
        auto* m = space->New<TAdressmuster>("Adressmuster");
        m->MusternameMember()->SetAsString(name);
        m->AdressLayoutMember()->SetAsString(layout);
        return m;
    }
    TPerson* Person() {
        auto* p = space->New<TPerson>("Person");
        p->NameMember()->SetAsString("Muster");
        return p;
    }
    // Gives null when no button has the name, and the callers use the result unchecked.
    static QRadioButton* Button(TfrmAdrLayout& editor, const char* name) {
        for (QRadioButton* b : editor.DefaultButtons)
            if (b->objectName() == name) return b;
        return nullptr;
    }
};

TEST_F(AddressTemplates, TheSalutationEditorPreviewsOnTheEntryAndEnterAddsNoLine) {
    TPerson* person = Person();
    TdlgEditBriefanrede dialog;
    dialog.edtBriefanrede->setPlainText("Sehr geehrter Herr %name%");
    EXPECT_TRUE(dialog.edtCalcBriefanrede->toPlainText().isEmpty());
    // The text was set before there was an entry, so setting the entry has to fill the preview by
    // itself, without a further edit.
    dialog.SetPreviewEntry(person);
    EXPECT_EQ(FromQString(dialog.edtCalcBriefanrede->toPlainText()), "Sehr geehrter Herr Muster");
    // setPlainText leaves the caret at the start, where the comma would otherwise go.
    dialog.edtBriefanrede->moveCursor(QTextCursor::End);
    QTest::keyClicks(dialog.edtBriefanrede, ",");
    EXPECT_EQ(FromQString(dialog.edtCalcBriefanrede->toPlainText()), "Sehr geehrter Herr Muster,");
    EXPECT_TRUE(dialog.edtCalcBriefanrede->isReadOnly());
    dialog.show();
#ifdef KALMOR_SCREENSHOT_FOLDER
    EXPECT_TRUE(SavedScreenshot(dialog, KALMOR_SCREENSHOT_FOLDER, "SalutationEditor"));
#endif
    // Return closes the dialog as accepted. The single block shows that the key did not reach the
    // text as a line break.
    QTest::keyClick(dialog.edtBriefanrede, Qt::Key_Return);
    EXPECT_EQ(dialog.edtBriefanrede->blockCount(), 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Without an address form behind it there is no preview.
    EXPECT_EQ(PreviewEntryOf(nullptr), nullptr);
}

TEST_F(AddressTemplates, TheChooserShowsEveryTemplateAndFollowsTheCurrentOne) {
    TPerson* person = Person();
    TAdressLayout* layout = person->DefaultAdresseObject();
    {
        // With no templates there is no current one: making a new template is possible, while
        // editing and deleting need one to work on.
        TfrmAdrVorlagen empty(nullptr, layout);
        EXPECT_TRUE(empty.Previews().empty());
        EXPECT_TRUE(empty.btnNew->isEnabled());
        EXPECT_FALSE(empty.btnEdit->isEnabled());
        EXPECT_FALSE(empty.btnDelete->isEnabled());
    }
    Muster("Brief", "%name%");
    // The person has no value for "%zusatz%", so this layout tries out an empty field followed by
    // a blank.
    TAdressmuster* second = Muster("Couvert", "%name%\n%zusatz% %ort%");
    Muster("Etikette", "%name%");
    TfrmAdrVorlagen chooser(nullptr, layout);
    chooser.show();
    EventLoopRound();
    ASSERT_EQ(chooser.Previews().size(), 3u);
    // Read only after the window is shown and the events have run, since the viewport has its real
    // size only then.
    const QSize box = chooser.pnlDisplay->viewport()->size();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(chooser.Previews()[i]->geometry(), PreviewGeometry(i, box.width(), box.height())) << i;
    // The name first, then the address with the empty field and its blank
    // dropped and no empty line inside it.
    const std::string text = FromQString(chooser.Previews()[1]->toPlainText());
    EXPECT_TRUE(text.starts_with("Couvert\n\nMuster\n")) << text;
    // A text edit in Qt receives its mouse events through the viewport, so the click is sent
    // there.
    QTest::mouseClick(chooser.Previews()[1]->viewport(), Qt::LeftButton);
    EXPECT_EQ(chooser.Current(), second);
    EXPECT_EQ(chooser.Previews()[1]->frameShape(), QFrame::Box);
    EXPECT_EQ(chooser.Previews()[0]->frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(chooser.btnEdit->isEnabled());
    EXPECT_TRUE(chooser.btnDelete->isEnabled());
#ifdef KALMOR_SCREENSHOT_FOLDER
    EXPECT_TRUE(SavedScreenshot(chooser, KALMOR_SCREENSHOT_FOLDER, "AddressTemplateChooser"));
#endif
    // Without the write right on the current template nothing may be made.
    refusedMember = "";
    // Choosing the same template again makes the chooser work out its buttons with the changed
    // right.
    chooser.SetCurrent(second);
    EXPECT_FALSE(chooser.btnNew->isEnabled());
    EXPECT_FALSE(chooser.btnEdit->isEnabled());
}

TEST_F(AddressTemplates, TheEditorInsertsAtTheCaretAndOneTemplateIsTheDefaultOfAClass) {
    TPerson* person = Person();
    TAdressLayout* layout = person->DefaultAdresseObject();
    TAdressmuster* first = Muster("Brief", "Zeile 1\nZeile 2\nZeile drei");
    TAdressmuster* second = Muster("Couvert", "");
    TfrmAdrLayout editor;
    editor.SetTemplate(first, layout);
    ASSERT_GT(editor.KernListBox1->count(), 0);
    // MatchFixedString ignores case, so the field is found however it is spelled. The expected
    // texts below therefore use the item's own spelling.
    const QList<QListWidgetItem*> names = editor.KernListBox1->findItems("name", Qt::MatchFixedString);
    ASSERT_FALSE(names.isEmpty());
    editor.KernListBox1->setCurrentItem(names[0]);
    QTextCursor caret = editor.memLayoutEdit->textCursor();
    // 8 + 8 + 5 = 21 characters, line breaks included, puts the caret right behind "Zeile" in the
    // third line. The field must land between it and " drei".
    caret.setPosition(QString("Zeile 1\nZeile 2\nZeile").size());
    editor.memLayoutEdit->setTextCursor(caret);
    editor.btnInsert->click();
    EXPECT_EQ(FromQString(editor.memLayoutEdit->toPlainText()), "Zeile 1\nZeile 2\nZeile%" +
                                                                    FromQString(names[0]->text()) + "% drei");
    // The widget is checked first and the member only after this call, which is what writes the
    // text to the template.
    editor.ApplyEdits();
    EXPECT_EQ(first->AdressLayoutMember()->GetAsString(),
              "Zeile 1\nZeile 2\nZeile%" + FromQString(names[0]->text()) + "% drei");

    // The default class is stored by the click itself, without ApplyEdits.
    QTest::mouseClick(Button(editor, "btnFirma"), Qt::LeftButton);
    EXPECT_EQ(first->DefaultForClassNameMember()->GetAsString(), "Firma");
    editor.SetTemplate(second, layout);
    EXPECT_FALSE(Button(editor, "btnFirma")->isChecked());
    // Taking the class for the second template has to clear it on the first, or two templates
    // would both claim "Firma".
    QTest::mouseClick(Button(editor, "btnFirma"), Qt::LeftButton);
    EXPECT_EQ(second->DefaultForClassNameMember()->GetAsString(), "Firma");
    EXPECT_EQ(first->DefaultForClassNameMember()->GetAsString(), "");
    // A template is the default of one class at most: choosing "Paar" gives up "Firma", which then
    // has no default here.
    QTest::mouseClick(Button(editor, "btnPaar"), Qt::LeftButton);
    EXPECT_EQ(second->DefaultForClassNameMember()->GetAsString(), "Paar");
    EXPECT_FALSE(Button(editor, "btnFirma")->isChecked());
    editor.SetTemplate(first, layout);
    // The first template lost its class, so no button may be checked. Qt refuses to uncheck the
    // checked button of an exclusive group directly, which makes this state easy to miss when
    // switching templates.
    for (QRadioButton* b : editor.DefaultButtons) EXPECT_FALSE(b->isChecked()) << FromQString(b->objectName());
    editor.show();
#ifdef KALMOR_SCREENSHOT_FOLDER
    EXPECT_TRUE(SavedScreenshot(editor, KALMOR_SCREENSHOT_FOLDER, "AddressTemplateEditor"));
#endif
    // Lets go of the template and the layout while both still exist.
    editor.SetTemplate(nullptr, nullptr);
}

// The chooser follows what is stored: a renamed template, a changed address,
// a template added or deleted elsewhere.
TEST_F(AddressTemplates, ThePreviewsFollowTheTemplatesAndTheLayout) {
    TPerson* person = Person();
    TAdressLayout* layout = person->DefaultAdresseObject();
    TAdressmuster* brief = Muster("Brief", "%name%");
    TfrmAdrVorlagen chooser(nullptr, layout);
    chooser.show();
    EventLoopRound();
    ASSERT_EQ(chooser.Previews().size(), 1u);
    // Fetches the preview anew with each call, because the chooser may have rebuilt its widgets in
    // the meantime; a kept pointer could be stale.
    auto text = [&chooser](size_t i) { return FromQString(chooser.Previews()[i]->toPlainText()); };
    EXPECT_TRUE(text(0).starts_with("Brief\n\nMuster\n")) << text(0);

    // Two changes, one to the template and one to the person, are made before a single round; the
    // preview must show both.
    brief->MusternameMember()->SetAsString("Briefkopf");
    person->NameMember()->SetAsString("Meier");
    EventLoopRound();
    EXPECT_TRUE(text(0).starts_with("Briefkopf\n\nMeier\n")) << text(0);

    TAdressmuster* couvert = Muster("Couvert", "%name%");
    EventLoopRound();
    ASSERT_EQ(chooser.Previews().size(), 2u);
    EXPECT_TRUE(text(1).starts_with("Couvert")) << text(1);
    // The template about to be deleted is made the current one, so the chooser must forget it:
    // Current becomes null and editing is switched off.
    chooser.SetCurrent(brief);
    brief->Delete();
    EventLoopRound();
    ASSERT_EQ(chooser.Previews().size(), 1u);
    EXPECT_TRUE(text(0).starts_with("Couvert")) << text(0);
    EXPECT_EQ(chooser.Current(), nullptr);
    EXPECT_FALSE(chooser.btnEdit->isEnabled());
    const QSize box = chooser.pnlDisplay->viewport()->size();
    // The remaining preview moves up from place 1 to place 0.
    EXPECT_EQ(chooser.Previews()[0]->geometry(), PreviewGeometry(0, box.width(), box.height()));
    chooser.SetCurrent(couvert);
    EXPECT_EQ(chooser.Previews()[0]->frameShape(), QFrame::Box);
}

}  // namespace
}  // namespace kalmor::test
