// The form panel: the hosted form fitted once per pass of resizes, what
// hosting the same form, none or a destroyed one does; the docking set's
// panel that owns what it made, fits at once, and docks below its grab bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QTest>

#include <memory>

#include "gui/forms/FormPanel.h"
#include "gui/forms/xonForms.h"

namespace kalmor::test {
namespace {

// A form that counts its resizes and closes.
class TCountedForm : public QWidget {
public:
    TCountedForm() { setObjectName("frmCounted"); }
    int resizes = 0;
    int closes = 0;

protected:
    void resizeEvent(QResizeEvent* event) override {
        ++resizes;
        QWidget::resizeEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        ++closes;
        QWidget::closeEvent(event);
    }
};

TEST(FormPanel, SeveralResizesFitTheFormOncePerPass) {
    QWidget window;
    window.resize(400, 300);
    auto* panel = new TFormPanel(&window);
    panel->setGeometry(0, 0, 200, 150);
    TCountedForm form;
    form.resize(50, 50);
    panel->SetFormVisible(true);
    panel->SetForm(&form);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(form.parentWidget(), panel);
    EXPECT_EQ(form.geometry(), panel->contentsRect());
    EXPECT_EQ(panel->FormName(), "frmCounted");

    for (int pass = 0; pass < 2; ++pass) {
        form.resizes = 0;
        panel->resize(300 + pass, 200);
        panel->resize(320 + pass, 210);
        panel->resize(340 + pass, 220);
        EXPECT_EQ(form.resizes, 0);
        QApplication::processEvents();
        EXPECT_EQ(form.resizes, 1) << pass;
        EXPECT_EQ(form.geometry(), QRect(0, 0, 340 + pass, 220));
    }
    panel->SetForm(nullptr);
}

TEST(FormPanel, TheSameFormStaysNoneClosesTheFormAndADestroyedOneIsForgotten) {
    QWidget window;
    auto* panel = new TFormPanel(&window);
    panel->resize(200, 100);
    int shown = 0;
    panel->AfterShowForm = [&shown](TFormPanel*) { ++shown; };
    panel->SetFormVisible(true);
    window.show();
    TCountedForm first;
    panel->SetForm(&first);
    panel->SetForm(&first);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(first.closes, 0);
    EXPECT_TRUE(first.isVisible());

    panel->SetForm(nullptr);
    EXPECT_EQ(first.closes, 1);
    EXPECT_FALSE(first.isVisible());
    EXPECT_EQ(first.parentWidget(), nullptr);
    EXPECT_EQ(panel->GetForm(), nullptr);

    // FormVisible shows and hides the hosted form.
    panel->SetForm(&first);
    panel->SetFormVisible(false);
    EXPECT_EQ(first.closes, 2);
    EXPECT_EQ(panel->GetForm(), nullptr);

    panel->SetFormVisible(true);
    auto* doomed = new TCountedForm;
    panel->SetForm(doomed);
    delete doomed;
    EXPECT_EQ(panel->GetForm(), nullptr);
    EXPECT_EQ(panel->GetHostForm(), &window);

    // Destroying the panel closes its form and leaves it to its owner.
    TCountedForm last;
    panel->SetForm(&last);
    delete panel;
    EXPECT_EQ(last.closes, 1);
    EXPECT_EQ(last.parentWidget(), nullptr);
}

TEST(XonFormPanel, ItOwnsWhatItMadeFitsAtOnceAndDocksBelowItsGrabBar) {
    QWidget window;
    window.resize(400, 300);
    auto* panel = new TxonFormPanel(&window);
    panel->setGeometry(0, 0, 200, 150);
    panel->SetFormVisible(true);
    window.show();
    QPointer<QWidget> made;
    panel->SetFormClass([&made] { return made = new TCountedForm; });
    ASSERT_TRUE(made);
    EXPECT_TRUE(panel->OwnsForm());
    panel->resize(250, 120);
    EXPECT_EQ(made->geometry(), QRect(0, 0, 250, 120));  // without waiting for a pass

    QPointer<QWidget> replaced = made;
    panel->SetFormClass([&made] { return made = new TCountedForm; });
    EXPECT_TRUE(replaced.isNull());

    // As a dock panel the form sits below the grab bar and keeps its size;
    // the arrow at the right end of the bar hides it.
    made->resize(120, 60);
    panel->SetIsDockPanel(true);
    EXPECT_EQ(made->geometry(), QRect(0, TxonDockManager::kGrabBarHeight, 120, 60));
    EXPECT_TRUE(made->isVisible());
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(panel->width() - 4, 4));
    EXPECT_FALSE(panel->FormVisible());

    // A drop of a form is taken only where the panel accepts one and holds
    // none.
    auto* drop = new TxonFormPanel(&window);
    drop->setGeometry(210, 0, 150, 150);
    TCountedForm dropped;
    EXPECT_FALSE(drop->DockDrop(&dropped));
    drop->AcceptDragDock = true;
    int hidden = 0;
    drop->AfterHideForm = [&hidden](TFormPanel*) { ++hidden; };
    EXPECT_TRUE(drop->DockDrop(&dropped));
    EXPECT_EQ(dropped.parentWidget(), drop);
    TCountedForm second;
    EXPECT_FALSE(drop->DockDrop(&second));
    drop->Undock();
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(drop->GetForm(), nullptr);
    EXPECT_EQ(dropped.parentWidget(), nullptr);
}

}  // namespace
}  // namespace kalmor::test
