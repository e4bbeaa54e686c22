// The preview window of a report form: a list report of services laid out
// with the band components, run through the report manager as a script
// runs it; the window shows its pages, holds the report object while open
// and releases it when it closes. With KALMOR_SCREENSHOTS naming a folder
// the window is saved there as ReportPreview.png (run under xvfb-run to look
// at it).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/ReportLabelHooks.h"
#include "gui/shell/ReportPreview.h"
#include "reports/forms/BuiltInFormBases.h"
#include "reports/invoicing/InvoicePaymentSlips.h"
#include "reports/projects/ProjectCostsByType.h"
#include "reports/tests/ReportSpace.h"

namespace kalmor {

// The services of a folder: text, reference and amount, the total below.
class TrepLeistungenList : public TrepQorKernList {
    KERN_CLASS(TrepLeistungenList, TrepQorKernList)
public:
    // Points to a flag of the running test, which the destructor sets; while it is null, instances
    // are freed without being noted. It is static because the report manager, not the test, makes
    // the instance.
    static bool* freed;
    TrepLeistungenList() {
        // Column heads share their x and width with the columns below them (0/90, 95/40, 140/40),
        // so a change to one needs the same change in the other.
        const auto head = [this](const char* caption, double x, double width, TLabelAlign align) {
            TQRKernLabel& l = pageHeaderBand.AddLabel<TQRKernLabel>();
            l.Caption = caption;
            l.Style.X = x;
            l.Style.Width = width;
            l.Style.Align = align;
            l.Style.Bold = true;
        };
        pageHeaderBand.Height = 7;
        head("Text", 0, 90, TLabelAlign::Left);
        head("Referenz", 95, 40, TLabelAlign::Left);
        head("Betrag", 140, 40, TLabelAlign::Right);
        // Returns the label so that the caller can tie the total to it; the expression names the
        // value to print from each service.
        const auto column = [this](const char* name, const char* expression, double x, double width,
                                   TLabelAlign align) -> TQRKernLabel& {
            TQRKernLabel& l = detailBand.AddLabel<TQRKernLabel>(name);
            l.SetExpression(expression);
            l.Style.X = x;
            l.Style.Width = width;
            l.Style.Align = align;
            return l;
        };
        column("text", "text", 0, 90, TLabelAlign::Left);
        column("referenz", "referenz", 95, 40, TLabelAlign::Left);
        TQRKernLabel& betrag = column("betrag", "xWertExt", 140, 40, TLabelAlign::Right);
        // The footer is switched on before it is fetched, since the next line dereferences the
        // pointer without a check.
        detailBand.Bands.SetHasFooter(true);
        TQRCustomBand& footer = *detailBand.GetFooterBand();
        footer.Height = 7;
        TQRShape& line = footer.AddLabel<TQRShape>();
        line.Style.X = 140;
        line.Style.Width = 40;
        // With no height and a width of 40 the shape lies flat across the amount column, from x =
        // 140 to 180, just above the total at y = 1.
        line.Style.Height = 0;
        TQRKernLabel& caption = footer.AddLabel<TQRKernLabel>();
        caption.Caption = "Total";
        caption.Style.Y = 1;
        caption.Style.Bold = true;
        TxonQRSumLabel& total = footer.AddLabel<TxonQRSumLabel>("total");
        // The sum follows the amount label itself, not the expression a second time, so both use
        // the same source.
        total.SetKernLabel(&betrag);
        total.Style.X = 140;
        total.Style.Y = 1;
        total.Style.Width = 40;
        total.Style.Align = TLabelAlign::Right;
        total.Style.Bold = true;
    }
    ~TrepLeistungenList() override {
        if (freed) *freed = true;
    }
};
bool* TrepLeistungenList::freed = nullptr;

namespace test {
namespace {

// The desktop links its own message dialogs beside the report forms: the
// forms that keep a message of their own (the payment slip's error, the
// costs' information about expenses without a project) are made and freed
// as what they are.
TEST(ReportFormPreview, TheFormsWithAMessageOfTheirOwnAreFreedBesideTheDesktopsMessageDialogs) {
    ReportSpace r;
    // The second round builds the forms anew after the first pair has been freed, so damage done
    // by freeing a dialog as the wrong type has a chance to show.
    for (int i = 0; i < 2; ++i) {
        auto slip = std::make_unique<TrepVESR>();
        slip->dlgError.Message = "VESR-Referenznummer konnte nicht berechnet werden.";
        auto costs = std::make_unique<TrepProjSpesennachTyp>();
        costs->dlgOhneProjekt.Message = TrepProjSpesennachTyp::kOhneProjekt;
        // The test assigns only the message, so the icon is the one the dialog got when it was
        // constructed.
        EXPECT_EQ(costs->dlgOhneProjekt.Icon, TMsgIcon::Error);
    }
}

// ExecuteReport doesn't return until the preview is closed. The test therefore gathers its
// observations from a timer while the window is open and compares them afterwards.
TEST(ReportFormPreview, TheWindowShowsTheFormsPagesHoldsTheReportWhileOpenAndReleasesItWhenClosed) {
    ReportSpace r;
    InstallReportLabelHooks();
    InstallReportService();
    // The report manager outlives this test, so a repeated run in the same process finds the form
    // registered already.
    if (!IsReportRegistered("REPLEISTUNGENLIST"))
        GetReportManager().RegisterReport(ReportFormClassOf<TrepLeistungenList>());
    InstallReportPreview();
    auto* folder = r.space.New<TOrdner>("Ordner");
    folder->TypesMember()->SetAsString("Leistung");
    // Numbers are padded to three digits so that sorting by text keeps the numeric order: 7
    // becomes "Leistung 007" and 42 becomes "Leistung 042". The amounts run from 1005 to 1600.
    for (int i = 1; i <= 120; ++i)
        folder->Add(r.Service("Leistung " + std::string(i < 10 ? "00" : i < 100 ? "0" : "") + std::to_string(i),
                              i % 2 ? "Beratung" : "Entwicklung", 1000 + i * 5));
    bool freed = false;
    TrepLeistungenList::freed = &freed;

    // The starting values of the button flags are the opposite of what is expected below, so a
    // flag that was not filled in fails its check.
    struct Seen {
        bool shown = false, first = true, previous = true, next = false, last = false;
        int pages = 0, zoom = 0;
        std::string page, title, report;
    } seen;
    // Queued before the report starts, because the callback has to run inside the event loop of
    // the modal window. If another widget is modal at that moment, it returns and shown stays
    // false.
    QTimer::singleShot(0, [&] {
        auto* window = dynamic_cast<TfrmReportPreview*>(QApplication::activeModalWidget());
        if (!window) return;
        seen.shown = true;
        seen.pages = window->GetPageCount();
        seen.first = window->btnFirstPage->isEnabled();
        seen.previous = window->btnPrevPage->isEnabled();
        seen.next = window->btnNextPage->isEnabled();
        seen.last = window->btnLastPage->isEnabled();
        seen.page = window->lblPage->text().toStdString();
        seen.title = window->windowTitle().toStdString();
        seen.report = window->lblReport->text().toStdString();
        if (const char* folderName = std::getenv("KALMOR_SCREENSHOTS")) {
            std::filesystem::create_directories(folderName);
            window->resize(820, 900);
            // One step out and one back in go from 100 to 50 to 100, so the zoom checked later is
            // the same with or without a screenshot.
            window->ZoomOut();
            window->ZoomIn();
            window->grab().save(QString::fromStdString(std::string(folderName) + "/ReportPreview.png"));
        }
        // Three halvings in whole numbers: 100, 50, 25, then 12, as the half of 25 / 2 is dropped.
        window->ZoomOut();
        window->ZoomOut();
        window->ZoomOut();
        seen.zoom = window->Zoom();
        // Closing from here ends the modal loop and lets ExecuteReport return to the test.
        window->btnClose->click();
    });
    auto* definition = r.space.New<TBerichtIntern>("BerichtIntern");
    // The internal name selects the registered form, while the name set next is the caption
    // expected in the window title and in lblReport.
    definition->InternalNameMember()->SetAsString("repLeistungenList");
    definition->BerichtNameMember()->SetAsString("Leistungsliste");
    TReportRequest request;
    request.Object = folder;
    request.Definition = definition;
    ReportsInterface::ExecuteReport(request);
    // Stops here if the callback never saw the window, since the remaining fields would hold only
    // their starting values.
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.pages, 3);
    EXPECT_EQ(seen.page, "Seite 1 / 3");
    EXPECT_FALSE(seen.first);
    EXPECT_FALSE(seen.previous);
    EXPECT_TRUE(seen.next);
    EXPECT_TRUE(seen.last);
    EXPECT_EQ(seen.zoom, 12) << "100, 50, 25, 12";
    EXPECT_EQ(seen.title, "Leistungsliste") << "the form's caption";
    EXPECT_EQ(seen.report, "Leistungsliste");
    EXPECT_FALSE(freed) << "closed: the release follows from the window's timer";
    // Keeps the event loop running so that the window's timer can fire, and returns as soon as the
    // flag is set or after five seconds at most.
    EXPECT_TRUE(QTest::qWaitFor([&] { return freed; }, 5000)) << "the window released the report object, which freed the form";
    // The flag is a local variable, so the static pointer must not outlast it.
    TrepLeistungenList::freed = nullptr;
}

}  // namespace
}  // namespace test
}  // namespace kalmor
