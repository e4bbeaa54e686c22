// The object-bound shortcut bar on Qt over a folder tree of the business
// model, as the explorer shows it: the first folders are the sheets, their
// subfolders the items. A click on a tab shows that sheet's list, a click on
// an item tells its folder, the context menu is the bar's, and the focus goes
// with the sheet; Alt and a letter in a list click its item or open the sheet
// of that accelerator. The screenshot of the bar left of an empty pane is
// written to screenshots/ of the build folder (ShortcutBarScreenshot runs it
// under xvfb-run).
#include "gui/controls/ShortcutWidgets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QStyle>
#include <QTest>

#include "binding/KernDisplayQueue.h"
#include "binding/ManualToolkit.h"
#include "business/tests/LoggedInSpace.h"

namespace kalmor::test {
namespace {

class ShortcutBarWidgets : public LoggedInSpace {
protected:
    void SetUp() override {
        LoggedInSpace::SetUp();
        SetQueuePosterFactory(&loop);
        CreateQueueLists();
        SetQueueErrorHandler([this](const std::exception& error, TObject*) { errors.push_back(error.what()); });
        root = Folder("Explorer", nullptr);
        widget = std::make_unique<TxonKernShortCutBarWidget>(&form, "frmExplorer.OutlookBar");
        widget->SetEventLoop(&loop);
        TxonKernShortCutBar& bar = widget->ObjectBar();
        // As the explorer sets it up.
        bar.Color = clBtnShadow;
        TShortcutOptions options;
        options.FlatTabs = true;
        options.ButtonTabs = true;
        options.AnimatedSheets = false;
        bar.SetOptions(options);
        bar.SetMinSheetHeight(0);
        TKernGenericListPart* top = bar.KernProperties().Parts().Add();
        top->SetElementExpression("xSubordner");
        top->SetInterpretAsList(true);
        TKernNodeDescription* folder = bar.KernProperties().NodeDescriptions().Add("Ordner");
        TKernGenericListPart* children = folder->ListController().Parts().Add();
        children->SetElementExpression("xSubordner");
        children->SetInterpretAsList(true);
        folder->TextController().SetExpression("bezeichnung");
        folder->IconController().SetExpression("0");
        QStyle* style = QApplication::style();
        widget->SetImages({style->standardIcon(QStyle::SP_DirIcon)}, QSize(32, 32));
        handle = std::make_unique<TKernExpressionHandle>();
        handle->SetRoot(root);
        handle->SetExpression("self");
    }
    void TearDown() override {
        widget.reset();
        handle.reset();
        FreeQueueLists();
        SetQueueErrorHandler(nullptr);
        SetQueuePosterFactory(nullptr);
        LoggedInSpace::TearDown();
    }
    TOrdner* Folder(const std::string& caption, TOrdner* parent) {
        auto* folder = space_->New<TOrdner>("Ordner");
        folder->BezeichnungMember()->SetAsString(caption);
        if (parent) folder->SetParentordnerObject(parent);
        folders[caption] = folder;
        return folder;
    }
    void Tree() {
        for (const auto& [sheet, items] : std::vector<std::pair<std::string, std::vector<std::string>>>{
                 {"Kunden", {"Aktive Kunden", "Interessenten", "Lieferanten"}},
                 {"Projekte", {"Laufende Projekte", "Offerten", "Abgeschlossene Projekte"}},
                 {"Dokumente", {"Vorlagen", "Korrespondenz"}},
                 {"Buchhaltung", {"Rechnungen", "Zahlungen", "Mahnungen"}}}) {
            TOrdner* parent = Folder(sheet, root);
            for (const std::string& item : items) Folder(item, parent);
        }
    }
    void Pass() {
        for (int round = 0; round < 5 && loop.HasPending(); ++round) loop.RunPending();
    }
    void Show() {
        widget->ObjectBar().SetKernHandle(handle.get());
        Pass();
    }
    QPoint TabCentre(int index) {
        const TKernRect tab = widget->Bar().TabRect(index);
        const int border = widget->Bar().BorderWidth();
        return QPoint((tab.Left + tab.Right) / 2 + border, (tab.Top + tab.Bottom) / 2 + border);
    }
    std::string Captions(const TShortcutSheet* sheet) {
        std::string text;
        TShortcutItems& items = sheet->ItemList()->Items();
        for (int i = 0; i < items.Count(); ++i) text += (i ? "," : "") + items.Item(i)->GetCaption();
        return text;
    }

    TSteppedEventLoop loop;
    std::vector<std::string> errors;
    int form = 0;
    TOrdner* root = nullptr;
    std::map<std::string, TOrdner*> folders;
    std::unique_ptr<TKernExpressionHandle> handle;
    std::unique_ptr<TxonKernShortCutBarWidget> widget;
};

TEST_F(ShortcutBarWidgets, ATabClickShowsItsSheetsListAndAnItemClickTellsItsFolder) {
    Tree();
    std::vector<QPoint> popups;
    widget->ObjectBar().ShortCutListPopup = [&](TShortcutList&, int x, int y) { popups.emplace_back(x, y); };
    Show();
    widget->resize(140, 400);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    TShortcutBar& bar = widget->Bar();
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(bar.SheetCount(), 4);
    EXPECT_EQ(bar.GetActiveSheet(), bar.Sheets(0));
    EXPECT_EQ(Captions(bar.Sheets(1)), "Laufende Projekte,Offerten,Abgeschlossene Projekte");
    EXPECT_TRUE(widget->ListWidget(bar.Sheets(0))->isVisible());
    EXPECT_FALSE(widget->ListWidget(bar.Sheets(1))->isVisible());

    widget->activateWindow();
    widget->ListWidget(bar.Sheets(0))->setFocus();
    QTest::mouseMove(widget.get(), TabCentre(1));
    QTest::mouseClick(widget.get(), Qt::LeftButton, {}, TabCentre(1));
    EXPECT_EQ(bar.GetActiveSheet(), bar.Sheets(1));
    EXPECT_EQ(bar.GetActiveSheet()->GetCaption(), "Projekte");
    TShortcutListWidget* list = widget->ListWidget(bar.Sheets(1));
    ASSERT_TRUE(list->isVisible());
    // The focus went with the sheet.
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_FALSE(widget->ListWidget(bar.Sheets(0))->isVisible());
    // Inside the bar's frame and the sheet's, 5 pixels from its edges.
    EXPECT_EQ(list->geometry().top(), 1 + bar.Sheets(1)->Bounds.Top + 1 + 5);
    EXPECT_EQ(list->geometry().left(), 1 + 1 + 5);
    EXPECT_EQ(bar.ClientWidth(), widget->width() - 2);

    std::vector<TKernElement*> clicked;
    widget->ObjectBar().OnItemClick = [&](TxonKernShortCutBar& b) { clicked.push_back(b.ClickedElement()); };
    const TShortcutItem* offers = list->List().Items().Item(1);
    const QPoint onOffers(offers->Left + 16, offers->Top + 16);
    QTest::mouseMove(list, onOffers);
    QTest::mouseClick(list, Qt::LeftButton, {}, onOffers);
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], folders.at("Offerten"));

    // The context menu of a list is the bar's.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, onOffers, list->mapToGlobal(onOffers));
    QApplication::sendEvent(list, &menu);
    EXPECT_EQ(popups, (std::vector<QPoint>{onOffers}));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST(ShortcutBarFont, TheTabsAre166PercentOfTheFontHighAndANewFontSetsThemAgain) {
    TShortcutBar bar;
    TShortcutBarWidget widget(bar);
    EXPECT_EQ(bar.GetTabHeight(), (QFontMetrics(widget.font()).height() * 166 + 50) / 100);
    QFont larger = widget.font();
    larger.setPointSize(larger.pointSize() * 2);
    widget.setFont(larger);
    EXPECT_EQ(bar.GetTabHeight(), (QFontMetrics(larger).height() * 166 + 50) / 100);
    EXPECT_GT(bar.GetTabHeight(), 19);
}

TEST(ShortcutBarKeys, AnAltLetterInAListOpensTheSheetOfThatAcceleratorOrClicksTheItem) {
    TShortcutBar bar;
    TShortcutOptions options;
    options.AnimatedSheets = false;
    bar.SetOptions(options);
    for (const char* caption : {"&Kunden", "&Archiv"}) {
        auto sheet = std::make_unique<TShortcutSheet>();
        sheet->SetCaption(caption);
        sheet->AddShortcutList()->Items().Add()->SetCaption(std::string(caption) == "&Kunden" ? "&Offerten" : "Alt");
        bar.InsertSheet(std::move(sheet));
    }
    TShortcutBarWidget widget(bar);
    widget.resize(120, 300);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    bar.SetActiveSheet(bar.Sheets(0));
    int clicks = 0;
    bar.Sheets(0)->ItemList()->OnClick = [&](TShortcutList&) { ++clicks; };
    TShortcutListWidget* first = widget.ListWidget(bar.Sheets(0));
    widget.activateWindow();
    first->setFocus();
    QTest::keyClick(first, Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(bar.GetActiveSheet(), bar.Sheets(0));
    QTest::keyClick(first, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(bar.GetActiveSheet(), bar.Sheets(1));
    EXPECT_EQ(QApplication::focusWidget(), widget.ListWidget(bar.Sheets(1)));
}

// The explorer in shortcut-bar mode: the bar over the folder tree left of an
// empty pane, the second sheet open and one item hot; grabbed to
// screenshots/ShortcutBar.png.
// The items' white text stands out on a dark bar; on the light grey of a
// desktop's button shadow it turns black, so that it can be read.
TEST(ShortcutListText, TheTextColourStandsOutFromTheBar) {
    const struct {
        QColor background, wanted, shown;
    } cases[] = {
        {QColor(0x80, 0x80, 0x80), Qt::white, Qt::black},
        {QColor(0xa0, 0xa0, 0xa0), Qt::white, Qt::black},
        {QColor(0x40, 0x40, 0x40), Qt::white, Qt::white},
        {QColor(0x20, 0x20, 0x20), Qt::black, Qt::white},
        {QColor(0xf0, 0xf0, 0xf0), QColor(0, 0, 128), QColor(0, 0, 128)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.background.name().toStdString());
        EXPECT_EQ(ReadableTextColor(c.background, c.wanted), c.shown);
    }
}

TEST_F(ShortcutBarWidgets, Screenshot) {
    Tree();
    Show();
    QWidget window;
    window.setWindowTitle("Kalmor");
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    widget->setFixedWidth(150);
    layout->addWidget(widget.get());
    auto* pane = new QFrame(&window);
    pane->setFrameShape(QFrame::StyledPanel);
    pane->setAutoFillBackground(true);
    pane->setBackgroundRole(QPalette::Base);
    layout->addWidget(pane, 1);
    window.resize(560, 420);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseMove(widget.get(), TabCentre(1));
    QTest::mouseClick(widget.get(), Qt::LeftButton, {}, TabCentre(1));
    TShortcutListWidget* list = widget->ListWidget(widget->Bar().GetActiveSheet());
    ASSERT_NE(list, nullptr);
    const TShortcutItem* first = list->List().Items().Item(0);
    QTest::mouseMove(list, QPoint(first->Left + 16, first->Top + 16));
    QApplication::processEvents();
    EXPECT_EQ(widget->Bar().GetActiveSheet()->GetCaption(), "Projekte");
    EXPECT_EQ(list->List().HotItem(), first);
    // The pointer over the list is over no tab.
    EXPECT_EQ(widget->Bar().HotIndex(), -1);

    std::filesystem::create_directories(KALMOR_SCREENSHOT_FOLDER);
    const QImage image = window.grab().toImage();
    image.save(QString::fromStdString(std::string(KALMOR_SCREENSHOT_FOLDER) + "/ShortcutBar.png"));
    EXPECT_EQ(image.width(), 560);

    // A low window: the list's down arrow shows the items below.
    window.resize(560, 200);
    QApplication::processEvents();
    EXPECT_TRUE(list->DownButton()->isVisible());
    EXPECT_FALSE(list->UpButton()->isVisible());
    window.grab().toImage().save(QString::fromStdString(std::string(KALMOR_SCREENSHOT_FOLDER) + "/ShortcutBarLow.png"));
    layout->removeWidget(widget.get());
    widget->setParent(nullptr);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace
}  // namespace kalmor::test
