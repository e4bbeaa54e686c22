// A small detail form with every single-value control bound to one Karte:
// the widget tree shows the object's values; with KALMOR_SCREENSHOT_FOLDER
// set (under xvfb-run) the form is also grabbed to bound-controls.png there.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <string>

#include "binding/KernCaptionController.h"
#include "binding/KernListHandles.h"
#include "gui/controls/KernCaptionTarget.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernImage.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernListBox.h"
#include "gui/controls/KernMemo.h"
#include "gui/controls/xonKernHTMLEdit.h"
#include "gui/tests/BoundControlSpace.h"
#include "kern/KernAttributes.h"
#include "kern/KernObject.h"
#include "kern/KernValueSet.h"

namespace kalmor::test {
namespace {

// Builds one form with a label, edit, memo, check box, list box, HTML edit and two images, all fed
// from a single Karte, and checks that each shows its value. Receipt supplies the picture as PNG
// bytes; the parts of the Karte reach the list through a list handle, and its name also becomes
// the window title through a caption controller. Everything is bound before the window is shown,
// and the checks follow after one round of the event loop. Saving a picture of the form comes last
// and depends on the environment.
class BoundForm : public BoundControlSpace {};

// Paints the receipt in memory and encodes it through a QBuffer, so no picture file is needed
// beside the test.
std::string Receipt() {
    QImage image(240, 120, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 240, 120);
    gradient.setColorAt(0, QColor(250, 245, 230));
    gradient.setColorAt(1, QColor(210, 200, 170));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QColor(60, 60, 60));
    // drawRect draws its right and lower lines one pixel outside the rectangle's own edge. Taking
    // off 5 there and 4 on the other sides leaves an equal margin: the lines are at x = 4 and x =
    // 235 of 0 to 239.
    painter.drawRect(image.rect().adjusted(4, 4, -5, -5));
    QFont font;
    font.setPointSize(14);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, "Quittung 0815\nCHF 128.50");
    // The painter has to finish before the image is encoded, as it still holds the image as its
    // paint device.
    painter.end();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The size is passed explicitly because PNG data contains zero bytes, at which a plain C
    // string would end.
    return std::string(data.constData(), static_cast<size_t>(data.size()));
}

TEST_F(BoundForm, EveryControlShowsTheValuesOfTheKarte) {
    TKernObject* karte = NewKarte("Spesen Zürich");
    Member<TBAString>(karte, "notiz")->SetAsString("Reise zur Kundin.\nZug und Mittagessen.");
    Member<TBAString>(karte, "html")->SetAsString("<p>Beleg für <b>Frau Muster</b>, <i>Projekt 4711</i></p>");
    Member<TBABoolean>(karte, "aktiv")->SetAsBoolean(true);
    Member<TBABlob>(karte, "foto")->SetStringRepresentation(1, Receipt());
    for (const char* teil : {"Bahnbillett", "Mittagessen", "Taxi"}) NewKarte(teil, karte);
    // Declared before the window, so the list box, which the window deletes as its child, is gone
    // before the handle it uses.
    TKernListHandle teile;
    teile.SetRoot(karte);
    teile.SetExpression("teile");

    QWidget window;
    window.resize(640, 430);
    auto* grid = new QGridLayout(&window);
    auto* title = new TKernLabel(&window, "lblTitel");
    title->Controller().SetExpression("name");
    title->SetBaseFont({"", 12, clWindowText, {true, false, false, false}});
    title->SetElement(karte);
    grid->addWidget(title, 0, 0, 1, 4);
    // The labels are static texts and not bound. The window owns them, like the other widgets made
    // with new here.
    auto caption = [&](const char* text, int row, int column) { grid->addWidget(new QLabel(text, &window), row, column); };
    caption("Name", 1, 0);
    auto* name = new TKernEdit(&window, "edtName");
    name->KernProperties().SetExpression("name");
    name->Binding().SetElement(karte);
    grid->addWidget(name, 1, 1);
    caption("Notiz", 2, 0);
    auto* notiz = new TKernMemo(&window, "memNotiz");
    notiz->KernProperties().SetExpression("notiz");
    notiz->Binding().SetElement(karte);
    notiz->setMaximumHeight(70);
    grid->addWidget(notiz, 2, 1);
    auto* aktiv = new TKernCheckBox(&window, "chkAktiv");
    aktiv->setText("Aktiv");
    aktiv->KernProperties().SetExpression("aktiv");
    aktiv->Binding().SetElement(karte);
    grid->addWidget(aktiv, 3, 1);
    caption("Teile", 4, 0);
    auto* liste = new TKernListBox(&window, "lstTeile");
    liste->KernRowProperties().SetExpression("name");
    liste->SetKernHandle(&teile);
    liste->setMaximumHeight(80);
    grid->addWidget(liste, 4, 1);
    caption("Text", 5, 0);
    auto* text = new TXonKernHTMLEdit(&window, "htmText");
    text->KernProperties().SetExpression("html");
    text->Binding().SetElement(karte);
    text->setMaximumHeight(70);
    grid->addWidget(text, 5, 1);
    caption("Beleg", 1, 2);
    auto* beleg = new TKernImage(&window, "imgBeleg");
    beleg->KernProperties().SetExpression("foto");
    beleg->SetStretchMode(TKernStretchMode::bsmStretchProportional);
    beleg->SetCenter(true);
    beleg->setMinimumSize(200, 110);
    beleg->Binding().SetElement(karte);
    // The picture spans rows 1 and 2 of column 3, beside the name and the memo.
    grid->addWidget(beleg, 1, 3, 2, 1);
    caption("Gesperrt", 3, 2);
    TKernAsViewerRenderer refusing;
    // Refuses the read alone and has no say about changes. The second image uses the same
    // expression as the first, so the difference between the two comes from this renderer.
    refusing.OnEvaluate = [](TKernElement*, const std::string&, TKernIndirectElement*, TKernSubscriber*) { return false; };
    auto* gesperrt = new TKernImage(&window, "imgGesperrt");
    gesperrt->KernProperties().SetExpression("foto");
    gesperrt->KernProperties().SetRenderer(&refusing);
    gesperrt->setFixedSize(60, 60);
    gesperrt->Binding().SetElement(karte);
    grid->addWidget(gesperrt, 3, 3, 2, 1, Qt::AlignLeft | Qt::AlignTop);
    // Row 6 holds no widget and takes the spare height, which keeps the rows above together; spare
    // width goes to the input column.
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(1, 1);
    TKernCaptionController windowCaption(&window, "ccFenster");
    windowCaption.KernProperties().SetExpression("name");
    // The window is both the owner given to the controller and the widget whose title it sets.
    TKernCaptionTarget windowTitle(windowCaption, &window);
    windowCaption.Binding().SetElement(karte);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EventLoopRound();
    EXPECT_EQ(window.windowTitle(), QString("Spesen Zürich"));
    EXPECT_EQ(title->Text(), "Spesen Zürich");
    EXPECT_EQ(name->Text(), "Spesen Zürich");
    EXPECT_EQ(notiz->Text(), "Reise zur Kundin.\nZug und Mittagessen.");
    EXPECT_TRUE(aktiv->Checked());
    ASSERT_EQ(liste->count(), 3);
    // The rows keep the order in which the parts were created, so "Taxi", made last, is at index
    // 2.
    EXPECT_EQ(liste->item(2)->text(), QString("Taxi"));
    // The plain text has no tags, so it shows that the markup was parsed and not displayed as
    // text.
    EXPECT_EQ(text->toPlainText(), QString("Beleg für Frau Muster, Projekt 4711"));
    ASSERT_NE(beleg->Viewer(), nullptr);
    // This is the width of the stored picture, 240, and not the width at which the stretched image
    // is drawn.
    EXPECT_EQ(beleg->Viewer()->Width(), 240);
    EXPECT_TRUE(gesperrt->IsAccessDenied());
    EXPECT_TRUE(errors.empty());

    // Without the variable the test ends with the checks above. With it the folder has to exist,
    // as save() creates none and its false result fails the test.
    if (const char* folder = std::getenv("KALMOR_SCREENSHOT_FOLDER")) {
        window.repaint();
        EXPECT_TRUE(window.grab().toImage().save(QString::fromUtf8(folder) + "/bound-controls.png"));
    }
}

}  // namespace
}  // namespace kalmor::test
