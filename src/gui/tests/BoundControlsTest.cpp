// The object-aware controls on Qt, driven as a user would: the image, the
// check box, the edit, the memo, the label, the HTML edit, the list box and
// the caption controller over Karten.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "binding/KernCaptionController.h"
#include "binding/KernHandles.h"
#include "binding/KernListHandles.h"
#include "gui/controls/KernCaptionTarget.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernImage.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernListBox.h"
#include "gui/controls/KernMemo.h"
#include "gui/controls/xonKernHTMLEdit.h"
#include "gui/platform/QtPaint.h"
#include "gui/tests/BoundControlSpace.h"
#include "kern/KernAttributes.h"
#include "kern/KernObject.h"
#include "kern/KernValueSet.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

using Box = TCheckBoxState;

// Drives the bound controls with mouse, key, focus and clipboard input and compares the widget
// with the attribute behind it. A test usually creates a Karte, gives the control an expression,
// binds the element and shows the widget; a follower then brings the value to the display, and a
// user's change goes back when the apply policy says so. Display updates are awaited with
// EventLoopRound, so an assertion placed before that call checks what happened at once. Renderers
// and list handles are handed over as raw pointers and stay owned by the test.
class BoundControls : public BoundControlSpace {
protected:
    TBAString* Name(TKernObject* karte) { return Member<TBAString>(karte, "name"); }
    TBABoolean* Aktiv(TKernObject* karte) { return Member<TBABoolean>(karte, "aktiv"); }
    TBABlob* Foto(TKernObject* karte) { return Member<TBABlob>(karte, "foto"); }
    // Activation is needed because many tests depend on real keyboard focus, and the final round
    // lets the first display happen. The ASSERT returns from this helper alone: if the window is
    // never exposed, the failure is recorded but the calling test goes on.
    static void Show(QWidget& widget) {
        widget.show();
        widget.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        EventLoopRound();
    }
    // A renderer that refuses every change.
    static std::unique_ptr<TKernAsStringRenderer> Refusing() {
        // The caller keeps the ownership and passes get() to a control, so the returned pointer
        // has to be declared before that control to be destroyed after it.
        auto renderer = std::make_unique<TKernAsStringRenderer>();
        renderer->OnMayModify = [](TKernElement*, int32_t, const std::string&, TKernSubscriber*) { return false; };
        return renderer;
    }
    // The QFile closes in its destructor on return, so the bytes are on disk before the caller
    // uses the path. An existing file of that name is truncated, and the suffix in the name is
    // kept.
    std::string TempFile(const std::string& name, const std::string& bytes) {
        const std::string path = ::testing::TempDir() + name;
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }
};

// ------------------------------------------------------------------- image

TEST_F(BoundControls, TheImageStretchesProportionallyAndScales) {
    TKernObject* karte = NewKarte("Karte");
    Foto(karte)->SetStringRepresentation(1, PictureBytes("PNG", 200, 100));
    TKernImage image;
    image.KernProperties().SetExpression("foto");
    image.Binding().SetElement(karte);
    image.resize(100, 100);
    image.SetStretchMode(TKernStretchMode::bsmStretchProportional);
    Show(image);
    ASSERT_NE(image.Viewer(), nullptr);
    // repaint() paints synchronously, so the rectangle and factor read next belong to the current
    // size and mode.
    image.repaint();
    const TKernRect drawn = image.DrawRect();
    // The 200x100 picture has to fit into 100x100: the width allows 0.5, the height 1.0. The
    // smaller factor wins, which gives 100x50.
    EXPECT_EQ(drawn.Right - drawn.Left, 100);
    EXPECT_EQ(drawn.Bottom - drawn.Top, 50);
    EXPECT_DOUBLE_EQ(image.ScaleFactor(), 0.5);

    // A scale of 0 is ignored and leaves the stretch mode alone, while 150 switches the mode to
    // bsmStretchToScale with the factor 150 / 100 = 1.5.
    image.SetScale(0);
    EXPECT_EQ(image.GetStretchMode(), TKernStretchMode::bsmStretchProportional);
    image.SetScale(150);
    EXPECT_EQ(image.GetStretchMode(), TKernStretchMode::bsmStretchToScale);
    EXPECT_DOUBLE_EQ(image.ScaleFactor(), 1.5);
    image.repaint();
    // 200 * 1.5 = 300, so the drawing is now wider than the 100 pixel control; it is no longer
    // fitted to it.
    EXPECT_EQ(image.DrawRect().Right, 300);
    // With AutoSize the control takes the scaled size when it paints: 200 * 1.5 by 100 * 1.5,
    // hence 300x150.
    image.AutoSize = true;
    image.repaint();
    EXPECT_EQ(image.width(), 300);
    EXPECT_EQ(image.height(), 150);
    EXPECT_TRUE(errors.empty());
}

TEST_F(BoundControls, ARefusedReadShowsThePlaceholderAndAReadOnlyImageRefusesCutPasteAndLoad) {
    TKernObject* karte = NewKarte("Karte");
    const std::string stored = PictureBytes("PNG", 20, 10);
    Foto(karte)->SetStringRepresentation(1, stored);
    TKernAsViewerRenderer refusing;
    // The two callbacks refuse different things: OnEvaluate the read, which leads to the
    // placeholder, and OnMayModify the change, which makes the control read-only.
    refusing.OnEvaluate = [](TKernElement*, const std::string&, TKernIndirectElement*, TKernSubscriber*) { return false; };
    refusing.OnMayModify = [](TKernElement*, int32_t, const std::string&, TKernSubscriber*) { return false; };
    TKernImage image;
    image.KernProperties().SetExpression("foto");
    image.KernProperties().SetRenderer(&refusing);
    image.Binding().SetElement(karte);
    Show(image);
    EXPECT_TRUE(image.IsAccessDenied());
    EXPECT_TRUE(image.IsReadOnly());
    // The stored picture is 20 pixels wide, so a width of 50 shows that the viewer holds the
    // placeholder and not the refused content.
    EXPECT_EQ(image.Viewer()->Width(), 50);

    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    // A valid picture on the clipboard, and a valid PNG for the load below, leave the missing
    // write right as the reason why nothing changes.
    QGuiApplication::clipboard()->setImage(picture);
    image.CutToClipboard();
    image.PasteFromClipboard();
    image.LoadFromFile(TempFile("neu.png", PictureBytes("PNG", 5, 5)));
    EventLoopRound();
    EXPECT_TRUE(image.IsAccessDenied());
    // Compared byte for byte with what was stored. The follower being Current adds that no change
    // is left pending that a later exit could write.
    EXPECT_EQ(Foto(karte)->GetStringRepresentation(1), stored);
    EXPECT_EQ(image.Follower().GetState(), TKernFollowerState::Current);
}

TEST_F(BoundControls, TheImageLoadsByFormatRefusesAnUnknownOneAndCutsAtOnceWhenUnfocused) {
    TKernObject* karte = NewKarte("Karte");
    Foto(karte)->SetToNull();
    QWidget form;
    auto* edit = new TKernEdit(&form);
    // Both controls are created with the form as parent, which deletes them; the reference just
    // saves the arrow.
    auto& image = *new TKernImage(&form);
    image.move(0, 40);
    image.KernProperties().SetExpression("foto");
    image.Binding().SetElement(karte);
    Show(form);
    // The focus is parked in the edit because the image treats a change differently while it has
    // the focus itself: then the change waits for the exit.
    edit->setFocus();
    EventLoopRound();
    ASSERT_FALSE(image.hasFocus());
    EXPECT_EQ(image.Viewer(), nullptr);

    const std::string unknown = TempFile("bild.gif", "GIF89a");
    // The exception text carries the full path, so the expected string is built from the path that
    // TempFile returned.
    EXPECT_EQ(MessageOf<EKern>([&] { image.LoadFromFile(unknown); }),
              "TKernImage.LoadFromFile: Fileformat unknown: File: '" + unknown + "'");

    // Not focused under bapExit: loading writes at once.
    const std::string jpeg = PictureBytes("JPEG", 30, 20);
    // The attribute is checked before the event loop runs, the viewer after it: the write is
    // immediate, the display follows later. The upper-case long suffix is accepted as JPEG.
    image.LoadFromFile(TempFile("beleg.JPEG", jpeg));
    EXPECT_EQ(Foto(karte)->GetStringRepresentation(1), jpeg);
    EventLoopRound();
    ASSERT_NE(image.Viewer(), nullptr);
    EXPECT_EQ(image.Viewer()->ClassName(), std::string("TKernViewJPEGAdapter"));

    // Cut from the context menu: copied, and the empty content written.
    image.CutToClipboard();
    EXPECT_TRUE(Foto(karte)->IsNull());
    // A width of 30 identifies the 30x20 JPEG loaded above, so the cut put the picture on the
    // clipboard before the attribute was emptied.
    EXPECT_EQ(QGuiApplication::clipboard()->image().width(), 30);

    // Focused, the paste waits for the exit.
    image.setFocus();
    EventLoopRound();
    ASSERT_TRUE(image.hasFocus());
    // Pastes the picture that the cut left on the clipboard. The attribute stays null while the
    // follower is Dirty, as the image has the focus.
    QTest::keyClick(&image, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(Foto(karte)->IsNull());
    EXPECT_EQ(image.Follower().GetState(), TKernFollowerState::Dirty);
    // Escape drops the pending paste. After the next round the image shows the attribute again,
    // which is still null, so there is no viewer.
    QTest::keyClick(&image, Qt::Key_Escape);
    EventLoopRound();
    EXPECT_EQ(image.Viewer(), nullptr);
    EXPECT_TRUE(errors.empty());
}

// --------------------------------------------------------------- check box

TEST_F(BoundControls, ANullBooleanShowsGrayedAndChoosingGrayedWritesNull) {
    TKernObject* karte = NewKarte("Karte");
    Aktiv(karte)->SetToNull();
    TKernCheckBox box;
    box.setText("Aktiv");
    box.AllowGrayed = true;
    box.KernProperties().SetExpression("aktiv");
    // With bapChange each click is written without leaving the box, which this test needs as it
    // has no second control to move the focus to.
    box.KernProperties().ApplyPolicy = TKernApplyPolicy::bapChange;
    box.Binding().SetElement(karte);
    Show(box);
    EXPECT_EQ(box.checkState(), Qt::PartiallyChecked);
    // The clicks go from grayed to unchecked, to checked and back to grayed. Qt's own tristate
    // order would go from partially checked to checked, so the first click tells the two apart.
    QTest::mouseClick(&box, Qt::LeftButton);
    EventLoopRound();
    EXPECT_EQ(box.GetState(), Box::cbUnchecked);
    EXPECT_FALSE(Aktiv(karte)->IsNull());
    EXPECT_FALSE(Aktiv(karte)->GetAsBoolean());
    QTest::mouseClick(&box, Qt::LeftButton);
    EventLoopRound();
    EXPECT_TRUE(Aktiv(karte)->GetAsBoolean());
    QTest::mouseClick(&box, Qt::LeftButton);
    EventLoopRound();
    EXPECT_EQ(box.GetState(), Box::cbGrayed);
    // The third click ends in grayed, which is written as null and not as false; null and false
    // stay distinct in both directions.
    EXPECT_TRUE(Aktiv(karte)->IsNull());
    EXPECT_TRUE(errors.empty());
}

TEST_F(BoundControls, AReadOnlyCheckBoxIgnoresClicksAndStillFollowsTheObjectSpace) {
    TKernObject* karte = NewKarte("Karte");
    Aktiv(karte)->SetAsBoolean(true);
    TKernCheckBox box;
    box.KernProperties().SetExpression("aktiv");
    box.SetReadOnly(true);
    box.Binding().SetElement(karte);
    Show(box);
    EXPECT_TRUE(box.Checked());
    // Mouse and space bar are both tried, as they reach the box by different events. Neither may
    // toggle it or leave the follower Dirty.
    QTest::mouseClick(&box, Qt::LeftButton);
    QTest::keyClick(&box, Qt::Key_Space);
    EXPECT_TRUE(box.Checked());
    EXPECT_EQ(box.Follower().GetState(), TKernFollowerState::Current);
    // User input is ignored silently, but a change from code is answered with an exception.
    EXPECT_EQ(MessageOf<EKern>([&] { box.SetState(Box::cbUnchecked); }), "TKernCheckBox.State: Not modifiable");
    // The change is made on the attribute itself, which the control's read-only flag does not
    // lock: the box follows it, and GetMutable below is still true.
    Aktiv(karte)->SetAsBoolean(false);
    EventLoopRound();
    EXPECT_EQ(box.GetState(), Box::cbUnchecked);
    EXPECT_TRUE(Aktiv(karte)->GetMutable());
    EXPECT_TRUE(errors.empty());
}

// -------------------------------------------------------------------- edit

TEST_F(BoundControls, TheEditWritesOnExitAndEscapeRestoresAndSelectsAll) {
    TKernObject* karte = NewKarte("Muster AG");
    QWidget form;
    auto* edit = new TKernEdit(&form);
    auto* other = new TKernEdit(&form, "edtAndere");
    other->move(0, 40);
    edit->KernProperties().SetExpression("name");
    edit->Binding().SetElement(karte);
    Show(form);
    EXPECT_EQ(edit->Text(), "Muster AG");
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_EQ(edit->maxLength(), 40);
    edit->setFocus();
    EventLoopRound();
    // Selecting everything makes the typed text replace the old value instead of being inserted
    // into it.
    edit->selectAll();
    QTest::keyClicks(edit, "Beta");
    EXPECT_EQ(edit->Follower().GetState(), TKernFollowerState::Dirty);
    QTest::keyClick(edit, Qt::Key_Escape);
    EventLoopRound();
    EXPECT_EQ(edit->Text(), "Muster AG");
    // The selection matters for the next step: the keys typed after Escape replace the restored
    // text, so the result is "Gamma GmbH" without a call to selectAll.
    EXPECT_EQ(edit->selectedText(), QString("Muster AG"));
    EXPECT_EQ(Name(karte)->GetAsString(), "Muster AG");

    QTest::keyClicks(edit, "Gamma GmbH");
    // Moving the focus to the other edit is the exit that writes the pending text.
    other->setFocus();
    EventLoopRound();
    EXPECT_EQ(Name(karte)->GetAsString(), "Gamma GmbH");
    EXPECT_TRUE(errors.empty());
}

TEST_F(BoundControls, UpperCaseMakesTheEditReadOnlyAndAReadOnlyEditRefusesItsText) {
    TKernObject* karte = NewKarte("klein");
    TKernEdit edit;
    // Between BeginLoading and Loaded the text may be set although the edit is read-only. The
    // value set then does not last, since the bound name is shown afterwards; the same call after
    // Loaded throws.
    edit.BeginLoading();
    edit.CharCase = TEditCharCase::ecUpperCase;
    edit.KernProperties().SetExpression("name");
    edit.Binding().SetElement(karte);
    edit.SetText("beim Laden");
    edit.Loaded();
    Show(edit);
    EXPECT_TRUE(edit.GetReadOnly());
    EXPECT_TRUE(edit.isReadOnly());
    // The upper case exists in the display alone. The attribute keeps "klein", as checked below,
    // because a read-only edit has nothing to write back.
    EXPECT_EQ(edit.Text(), "KLEIN");
    EXPECT_EQ(MessageOf<EKern>([&] { edit.SetText("neu"); }), "TKernEdit.Text: Not modifiable");
    EXPECT_EQ(Name(karte)->GetAsString(), "klein");

    // A member the renderer refuses makes the edit read-only too.
    auto refusing = Refusing();
    TKernEdit refused;
    refused.KernProperties().SetExpression("name");
    refused.KernProperties().SetRenderer(refusing.get());
    refused.Binding().SetElement(karte);
    Show(refused);
    EXPECT_TRUE(refused.isReadOnly());
    EXPECT_EQ(MessageOf<EKern>([&] { refused.SetText("neu"); }), "TKernEdit.Text: Not modifiable");
}

TEST_F(BoundControls, ARendererMaximumOfMinusOneKeepsMaxLengthAndAlignmentShowsWhileUnfocused) {
    TKernObject* karte = NewKarte("12.50");
    TKernAsStringRenderer renderer;
    // A maximum of -1 sets no limit of its own, so the MaxLength of 12 given below stays in force.
    renderer.OnGetMaxStringLength = [](TKernDirectElement*, int32_t, const std::string&) { return -1; };
    QWidget form;
    auto* edit = new TKernEdit(&form);
    auto* other = new TKernEdit(&form, "edtAndere");
    other->move(0, 40);
    edit->MaxLength = 12;
    edit->SetAlignment(TKernAlignment::Right);
    edit->KernProperties().SetExpression("name");
    edit->KernProperties().SetRenderer(&renderer);
    edit->Binding().SetElement(karte);
    // Set before the form is shown, so that the edit, created first, does not receive the initial
    // focus and its unfocused alignment can be checked.
    other->setFocus();
    Show(form);
    EXPECT_EQ(edit->maxLength(), 12);
    EXPECT_TRUE(edit->alignment() & Qt::AlignRight);
    edit->setFocus();
    EventLoopRound();
    // While focused the edit is aligned left for typing; the chosen alignment comes back once the
    // focus has left.
    EXPECT_TRUE(edit->alignment() & Qt::AlignLeft);
    other->setFocus();
    EventLoopRound();
    EXPECT_TRUE(edit->alignment() & Qt::AlignRight);

    int pressed = 0;
    edit->OnButtonClick = [&] { ++pressed; };
    edit->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    EventLoopRound();
    // The other edit had the focus until now, so hasFocus below shows that pressing the button
    // also brings the focus into the edit it belongs to.
    QTest::mouseClick(edit->Button(), Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->Button()->text(), QString("..."));
    EXPECT_TRUE(errors.empty());
}

// ---------------------------------------------------------- memo and label

TEST_F(BoundControls, AReadOnlyMemoShowsTheValueAndRefusesTyping) {
    TKernObject* karte = NewKarte("Karte");
    Member<TBAString>(karte, "notiz")->SetAsString("Zeile 1\nZeile 2");
    QWidget form;
    auto* memo = new TKernMemo(&form);
    auto* edit = new TKernEdit(&form);
    edit->move(0, 120);
    memo->KernProperties().SetExpression("notiz");
    memo->SetReadOnly(true);
    memo->Binding().SetElement(karte);
    Show(form);
    EXPECT_EQ(memo->Text(), "Zeile 1\nZeile 2");
    memo->setFocus();
    QTest::keyClicks(memo, "xyz");
    EXPECT_EQ(memo->Text(), "Zeile 1\nZeile 2");

    // Lifting the read-only state needs no new binding, but it takes a round of the event loop
    // before the memo accepts keys.
    memo->SetReadOnly(false);
    EventLoopRound();
    // Keys go in at the caret, so it is moved to the end to make the expected text definite.
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, " und 3");
    EXPECT_EQ(memo->Follower().GetState(), TKernFollowerState::Dirty);
    edit->setFocus();
    EventLoopRound();
    EXPECT_EQ(Member<TBAString>(karte, "notiz")->GetAsString(), "Zeile 1\nZeile 2 und 3");
    EXPECT_TRUE(errors.empty());
}

TEST_F(BoundControls, TheLabelShowsItsTextAndAtDesignTimeItsExpressionOrName) {
    TKernObject* karte = NewKarte("Offerte");
    TKernLabel label(nullptr, "lblTitel");
    label.Controller().SetExpression("name");
    label.SetElement(karte);
    Show(label);
    EXPECT_EQ(label.Text(), "Offerte");
    // At design time the text comes from the expression, and from the control's name if the
    // expression is empty. The value "Offerte" is not used although the label is still bound.
    label.Designing = true;
    EXPECT_EQ(label.Text(), "name");
    label.Controller().SetExpression("");
    EXPECT_EQ(label.Text(), "lblTitel");
}

// --------------------------------------------------------------- HTML edit

TEST_F(BoundControls, ARefreshWithUnchangedHtmlKeepsTheContentAndTheCaret) {
    TKernObject* karte = NewKarte("Karte");
    Member<TBAString>(karte, "html")->SetAsString("<p>Sehr geehrte <b>Frau</b> Muster</p>");
    QWidget form;
    auto* html = new TXonKernHTMLEdit(&form);
    auto* edit = new TKernEdit(&form);
    edit->move(0, 200);
    html->KernProperties().SetExpression("html");
    html->Binding().SetElement(karte);
    Show(form);
    EXPECT_EQ(html->toPlainText(), QString("Sehr geehrte Frau Muster"));
    EXPECT_FALSE(html->isReadOnly());
    QTextCursor cursor = html->textCursor();
    // Position 6 lies behind the g of "geehrte": "Sehr " takes 0 to 4 and the g is character 5.
    // The X typed later therefore gives "gXeehrte".
    cursor.setPosition(6);
    html->setTextCursor(cursor);
    const std::string before = html->CurrentHtml();
    // Forces a new display of an equal value. Setting the HTML again would put the caret back to
    // the start, so the unchanged position shows that the content was left alone.
    html->Follower().MarkOutOfDate();
    EventLoopRound();
    EXPECT_EQ(html->textCursor().position(), 6);
    EXPECT_EQ(html->CurrentHtml(), before);

    html->setFocus();
    EventLoopRound();
    QTest::keyClicks(html, "X");
    edit->setFocus();
    EventLoopRound();
    const std::string written = Member<TBAString>(karte, "html")->GetAsString();
    EXPECT_EQ(html->toPlainText(), QString("Sehr gXeehrte Frau Muster"));
    // The attribute receives the editor's own form of the HTML and not the short source markup, so
    // the test looks for the changed word.
    EXPECT_NE(written.find("gXeehrte"), std::string::npos);
    // Written back and displayed again: the editor's own HTML stays.
    EXPECT_EQ(html->CurrentHtml(), written);
    EXPECT_TRUE(errors.empty());
}

TEST_F(BoundControls, AnHtmlMemberWithoutWriteRightIsReadOnlyAndBapDemandDropsTheEdit) {
    TKernObject* karte = NewKarte("Karte");
    Member<TBAString>(karte, "html")->SetAsString("<p>alt</p>");
    auto refusing = Refusing();
    {
        // The inner scope destroys this editor before the second one is made, and before the
        // renderer it points to.
        TXonKernHTMLEdit html;
        html.KernProperties().SetExpression("html");
        html.KernProperties().SetRenderer(refusing.get());
        html.Binding().SetElement(karte);
        Show(html);
        EXPECT_TRUE(html.isReadOnly());
    }
    {
        TXonKernHTMLEdit html;
        html.KernProperties().SetExpression("html");
        // Under bapDemand the typed text stays pending until something asks for it to be applied.
        html.KernProperties().ApplyPolicy = TKernApplyPolicy::bapDemand;
        html.Binding().SetElement(karte);
        Show(html);
        html.setFocus();
        QTest::keyClicks(&html, "neu ");
        EXPECT_EQ(html.Follower().GetState(), TKernFollowerState::Dirty);
    }
    // Checked after the scope has ended: destroying an editor that is still Dirty writes nothing.
    EXPECT_EQ(Member<TBAString>(karte, "html")->GetAsString(), "<p>alt</p>");
}

// ---------------------------------------------------------------- list box

class BoundListBox : public BoundControls {
protected:
    // The handle lists the parts of one folder Karte and each row shows the name of its part. Row
    // 2 has an empty name, which the row height test relies on.
    void SetUp() override {
        BoundControls::SetUp();
        ordner = NewKarte("Ordner");
        for (const char* name : {"Anna", "Beat", "", "Dora", "Emil"}) NewKarte(name, ordner);
        handle.SetRoot(ordner);
        handle.SetExpression("teile");
        box = std::make_unique<TKernListBox>();
        box->KernRowProperties().SetExpression("name");
        box->SetKernHandle(&handle);
        box->resize(200, 200);
        Show(*box);
    }
    // The box is released before the base's TearDown runs. Left to the fixture's destructor it
    // would still be bound to the handle at that time.
    void TearDown() override {
        box.reset();
        BoundControls::TearDown();
    }
    // The rectangle is in viewport coordinates, which is why Click sends its event to the viewport
    // and not to the box. The row has to exist.
    QPoint RowPoint(int row) { return box->visualItemRect(box->item(row)).center(); }
    void Click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(box->viewport(), Qt::LeftButton, modifiers, RowPoint(row));
    }
    // Joins the indices of the selected rows in ascending order, so rows 1, 3 and 4 give "134". It
    // reads the followers' flags and not Qt's selection; the result is unambiguous up to row 9.
    std::string Selected() {
        std::string text;
        for (int i = 0; i < box->Follower().SubFollowerCount(); ++i)
            if (box->Follower().SubFollowers(i)->Selected) text += std::to_string(i);
        return text;
    }
    TKernObject* ordner = nullptr;
    TKernListHandle handle;
    std::unique_ptr<TKernListBox> box;
};

TEST_F(BoundListBox, AClickMakesTheRowsElementCurrentAndTheHandleMovesTheRow) {
    ASSERT_EQ(box->count(), 5);
    EXPECT_EQ(box->item(1)->text(), QString("Beat"));
    Click(3);
    EXPECT_EQ(handle.GetCurrentIndex(), 3);
    // The cast holds because the rows come from the folder's parts, which were all made by
    // NewKarte.
    EXPECT_EQ(Name(static_cast<TKernObject*>(box->GetCurrentElement()))->GetAsString(), "Dora");
    // The opposite direction: the handle changes first, and the box moves its row in the next
    // round.
    handle.SetCurrentIndex(1);
    EventLoopRound();
    EXPECT_EQ(box->currentRow(), 1);
    // A part added later appears at the end as row 5, without touching the handle or the box.
    NewKarte("Fritz", ordner);
    EventLoopRound();
    ASSERT_EQ(box->count(), 6);
    EXPECT_EQ(box->item(5)->text(), QString("Fritz"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(BoundListBox, WithoutMultiSelectShiftAndCtrlSelectOneRow) {
    struct Step {
        int row;
        Qt::KeyboardModifiers modifiers;
        const char* single;
        const char* multi;
    };
    // With MultiSelect, Shift extends from row 1 to 3 ("123"), Ctrl on 4 adds it ("1234") and Ctrl
    // on 2 takes it out again ("134"). Without it, the clicked row replaces the selection whatever
    // the modifier.
    const std::vector<Step> steps = {
        {1, Qt::NoModifier, "1", "1"},
        {3, Qt::ShiftModifier, "3", "123"},
        {4, Qt::ControlModifier, "4", "1234"},
        {2, Qt::ControlModifier, "2", "134"},
    };
    // The same box serves both runs. That works because the first step is a plain click, which
    // replaces the selection left by the run before.
    for (bool multi : {false, true}) {
        box->MultiSelect = multi;
        for (const Step& s : steps) {
            SCOPED_TRACE(std::to_string(s.row) + (multi ? " multi" : " single"));
            Click(s.row, s.modifiers);
            EXPECT_EQ(Selected(), multi ? s.multi : s.single);
        }
    }
}

TEST_F(BoundListBox, AnEmptyRowIsTheFontHeightPlusTwoHighAndADragOntoItselfIsRefused) {
    // QFontInfo gives the size of the font really used, which can differ from the requested one.
    // The empty row follows this pixel size plus 2, a row with text follows the height of the font
    // metrics.
    const QFontInfo font(ToQFont(box->BaseFont));
    EXPECT_EQ(box->RowHeight(2), font.pixelSize() + 2);
    EXPECT_EQ(box->RowHeight(1), QFontMetrics(ToQFont(box->BaseFont)).height());
    EXPECT_EQ(box->visualItemRect(box->item(2)).height(), font.pixelSize() + 2);

    Click(1);
    EXPECT_FALSE(box->KernProperties().InternalDrag);
    EXPECT_FALSE(box->AcceptsDrag(box.get(), RowPoint(3)));
    box->KernProperties().InternalDrag = true;
    box->KernProperties().SetDropMode(TKernDropMode::bdpInsert);
    // With InternalDrag, the insert mode and a running drag from its own follower, the box accepts
    // itself as target. Before that, it refused the same point.
    box->KernProperties().StartDrag(&box->Follower());
    EXPECT_TRUE(box->AcceptsDrag(box.get(), RowPoint(3)));
    box->KernProperties().EndDrag();
    // At this point near the lower edge the drop index is 5, the number of rows: the dropped
    // element would go behind the last row, which has index 4.
    EXPECT_EQ(box->DropIndex(QPoint(5, 190)), 5);
}

// ------------------------------------------------------ caption controller

TEST_F(BoundControls, TheCaptionControllerSetsTheFormCaptionAndWritesNothingWhenEqual) {
    TKernObject* karte = NewKarte("Offerte 7");
    auto window = std::make_unique<QWidget>();
    int titleChanges = 0;
    QObject::connect(window.get(), &QWidget::windowTitleChanged, [&] { ++titleChanges; });
    TKernCaptionController caption(&form, "ccTitel");
    caption.KernProperties().SetExpression("name");
    // The target connects the controller to a widget. Both targets in this test are declared after
    // the controller and so are destroyed before it.
    auto target = std::make_unique<TKernCaptionTarget>(caption, window.get());
    caption.Binding().SetElement(karte);
    EventLoopRound();
    EXPECT_EQ(window->windowTitle(), QString("Offerte 7"));
    // The count is taken after the first display and compared with itself, so it does not matter
    // how many changes that display took.
    const int changes = titleChanges;
    caption.Binding().Follower().MarkOutOfDate();
    EventLoopRound();
    EXPECT_EQ(titleChanges, changes);

    QToolButton button;
    // A target added later shows the current caption at once; no event loop round lies before the
    // next check.
    TKernCaptionTarget onButton(caption, &button);
    EXPECT_EQ(button.text(), QString("Offerte 7"));
    // The first target still exists but its widget is gone. The next caption change has to pass
    // over it and still reach the button.
    window.reset();  // the first target's widget goes first
    Name(karte)->SetAsString("Offerte 8");
    EventLoopRound();
    EXPECT_EQ(button.text(), QString("Offerte 8"));
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace kalmor::test
