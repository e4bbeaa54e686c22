// The toolkit services on Qt: passes and the display queue's posts arrive
// through Qt's event loop in the order posted, a freed poster drops what it
// has not delivered, timers fire and stop (also from their own handler), and
// colours and fonts of the binding map onto Qt's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPainter>
#include <QImage>
#include <QTest>

#include <string>
#include <vector>

#include "gui/platform/QtPaint.h"
#include "gui/platform/QtToolkit.h"

namespace kalmor::test {
namespace {

// Logs both kinds of arrival as text in one list, so a test can compare their order. Owned lets
// the target hold its own poster, which is what makes freeing it during a delivery possible.
struct TRecordingTarget : IQueuePosterTarget {
    std::vector<std::string> Arrived;
    std::unique_ptr<IQueuePoster> Owned;
    void PassArrived(IQueuePoster&) override { Arrived.push_back("pass"); }
    void RetireArrived(IQueuePoster& poster) override {
        Arrived.push_back("retire");
        // This destroys the poster while its own delivery is still on the stack, so nothing may
        // touch the poster once RetireArrived has returned. A poster held elsewhere, as in the
        // next test, is left alone.
        if (Owned.get() == &poster) Owned.reset();
    }
};

TEST(QtToolkit, PassesAndPostsArriveInOrderAfterThePosterReturns) {
    TQtToolkit toolkit;
    TRecordingTarget target;
    target.Owned = toolkit.CreatePoster(target);
    std::vector<std::string> order;
    toolkit.Post([&] { order.push_back("first"); });
    target.Owned->PostPass();
    toolkit.Post([&] { order.push_back("second"); });
    target.Owned->PostRetire();
    // Posting must only queue: if a handler ran inside Post or PostPass, one of these lists would
    // already have an entry.
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(target.Arrived.empty());
    // Delivers what is queued without a running event loop.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(target.Arrived, (std::vector<std::string>{"pass", "retire"}));
    // The retire freed the poster in its own delivery.
    EXPECT_EQ(target.Owned, nullptr);
}

TEST(QtToolkit, AFreedPosterDropsWhatItHasNotDelivered) {
    TQtToolkit toolkit;
    TRecordingTarget target;
    std::unique_ptr<IQueuePoster> poster = toolkit.CreatePoster(target);
    poster->PostPass();
    poster->PostRetire();
    // Both posts are still queued at this point. Delivering them later would call through a freed
    // poster, so they have to vanish with it.
    poster.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(target.Arrived.empty());
}

TEST(QtToolkit, TimersFireUntilStoppedAlsoFromTheirOwnHandler) {
    TQtToolkit toolkit;
    int fired = 0;
    TTimerId self = 0;
    // The handler captures self by reference because the id exists only once StartTimer has
    // returned; the handler runs later, from the event loop, and then reads the assigned id.
    self = toolkit.StartTimer(std::chrono::milliseconds(1), [&] {
        if (++fired == 3) toolkit.StopTimer(self);
    });
    EXPECT_NE(self, 0u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired >= 3; }, 5000));
    EXPECT_EQ(toolkit.TimerCount(), 0);
    // One more round of the loop would show a fourth firing if the stop had not taken effect.
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 3);
    toolkit.StopTimer(self);  // a stopped id is ignored
    // An id that was just stopped is not handed out again at once, so a late StopTimer with the
    // old id cannot hit the new timer.
    EXPECT_NE(toolkit.StartTimer(std::chrono::milliseconds(0), [] {}), self);
}

TEST(QtToolkit, ClipboardHoldsTheText) {
    TQtToolkit toolkit;
    toolkit.SetText("Grüezi \xE2\x82\xAC");
    EXPECT_TRUE(toolkit.HasText());
    EXPECT_EQ(toolkit.GetText(), "Grüezi \xE2\x82\xAC");
}

TEST(QtPaint, StoredColoursAreBgrAndSystemColoursComeFromThePalette) {
    QPalette palette;
    // Each role gets a colour of its own, so a mix-up of roles or of the active and disabled
    // groups shows up as a wrong value.
    palette.setColor(QPalette::Active, QPalette::Button, QColor(1, 2, 3));
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(4, 5, 6));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(7, 8, 9));
    // The stored number has red in its lowest byte: 0x0000FF becomes QColor(255, 0, 0) and
    // 0xFF0000 becomes blue.
    struct Case {
        TColor Color;
        QColor Expected;
    } cases[] = {
        {TColor{0x0000FF}, QColor(255, 0, 0)},     {TColor{0xFF0000}, QColor(0, 0, 255)},
        {TColor::FromRGB(10, 20, 30), QColor(10, 20, 30)}, {clBtnFace, QColor(1, 2, 3)},
        {*ColorFromText("clHighlight"), QColor(4, 5, 6)},  {*ColorFromText("clGrayText"), QColor(7, 8, 9)},
        {clNone, QColor(Qt::transparent)},
    };
    for (const Case& c : cases) EXPECT_EQ(ToQColor(c.Color, palette), c.Expected) << ColorToText(c.Color);
}

TEST(QtPaint, FontSpecBecomesAQFont) {
    TFontSpec spec;
    spec.Name = "Liberation Sans";
    spec.Size = 11;
    // The numbers in the text are style positions: 0 gives bold and 2 underline, while 1, italic,
    // is left out and must stay off.
    spec.Styles = FontStylesFromText("0,2");
    const QFont font = ToQFont(spec);
    EXPECT_EQ(font.family().toStdString(), "Liberation Sans");
    EXPECT_EQ(font.pointSize(), 11);
    EXPECT_TRUE(font.bold());
    EXPECT_FALSE(font.italic());
    EXPECT_TRUE(font.underline());
}

// The canvas fills with the painter's brush and clips the text to the cell.
TEST(QtPaint, CanvasFillsTheCellAndKeepsTheTextInside) {
    QImage image(60, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        painter.setBrush(QColor(200, 0, 0));
        painter.setPen(Qt::black);
        TQtCanvas canvas(painter);
        canvas.FillRect({0, 0, 30, 20});
        // Twelve wide letters need far more than the 30 pixels of the cell, so without clipping
        // they would run into the right half.
        canvas.DrawText("WWWWWWWWWWWW", {0, 0, 30, 20}, KernDrawNoPrefix);
    }
    EXPECT_EQ(image.pixelColor(1, 1), QColor(200, 0, 0));
    // The fill colour (200, 0, 0) has lightness 100, the mean of 200 and 0, so a value below 60
    // can come only from the black text.
    bool darkInside = false;
    for (int x = 0; x < 30; ++x)
        for (int y = 0; y < 20; ++y) darkInside |= image.pixelColor(x, y).lightness() < 60;
    EXPECT_TRUE(darkInside);
    for (int x = 30; x < 60; ++x)
        for (int y = 0; y < 20; ++y) ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
}

}  // namespace
}  // namespace kalmor::test
