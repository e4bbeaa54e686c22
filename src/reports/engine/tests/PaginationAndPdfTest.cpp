// Pagination and the PDF: a list report of many services on several pages,
// read back with pdftotext.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <QFont>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <iterator>
#include <sstream>
#include <vector>
#include <string>
#include <thread>

#include "base/Text.h"
#include "reports/engine/BandEngine.h"
#include "reports/engine/ListReport.h"
#include "reports/engine/Pagination.h"
#include "reports/engine/ReportPainter.h"
#include "reports/tests/CommandOutput.h"
#include "reports/tests/ReportSpace.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

bool ByServiceText(TKernObject* a, TKernObject* b) {
    return static_cast<TLeistung*>(a)->TextMember()->GetAsString() <
           static_cast<TLeistung*>(b)->TextMember()->GetAsString();
}

TListReportSpec ServiceList() {
    TListReportSpec spec;
    spec.Name = "Leistungsliste";
    spec.Company = "Muster AG";
    spec.Title = "Leistungen";
    spec.Subtitle = "März 2026";
    spec.ListExpression = "Leistung.allInstances";
    spec.Columns = {
        {"Datum", "Datum", "datum", 25, TLabelAlign::Left, "dd/mm/yyyy", nullptr, 1, false},
        {"Text", "Text", "text", 90, TLabelAlign::Left, "", nullptr, 1, false},
        {"Referenz", "Referenz", "referenz", 30, TLabelAlign::Left, "", nullptr, 1, false},
        {"Betrag", "Betrag", "xWertExt", 25, TLabelAlign::Right, "#,0.00;-#,0.00", nullptr, 1, true},
    };
    return spec;
}

struct ListReportPdf : ::testing::Test {
    ReportSpace r;
    TestDir dir;

    void Services(int count) {
        for (int i = 1; i <= count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "Leistung %03d", i);
            r.Service(name, i <= count / 2 ? "Projekt A" : "Projekt B", 1000 + i, 1 + i % 28);
        }
    }

    std::unique_ptr<TReportLayout> layout;
    TRecordStream stream;
    TPagedReport paged;  // points into stream

    // Generates, paginates and writes the list; answers the PDF file.
    std::string Pdf(const TListReportSpec& spec, const std::string& name) {
        layout = BuildListReport(spec);
        layout->Details.front()->Before = ByServiceText;
        TBandEngine engine(*layout);
        stream = engine.Generate(r.user);
        paged = Paginate(*layout, stream, "17.03.2026");
        const std::string pdf = dir.File(name);
        WritePdf(paged, pdf, "Leistungen");
        return pdf;
    }
};

TEST_F(ListReportPdf, ManyRowsGiveSeveralPagesWithTheColumnHeadsAndPageNumbersOnEach) {
    Services(120);
    const std::string pdf = Pdf(ServiceList(), "liste.pdf");
    ASSERT_EQ(paged.Pages.size(), 3u);

    EXPECT_EQ(Command("pdfinfo " + pdf + " | grep Pages"), "Pages:           3\n");
    // The fonts are embedded and the text stays text.
    const std::string fonts = Command("pdffonts " + pdf);
    EXPECT_NE(fonts.find("LiberationSans"), std::string::npos) << fonts;
    std::istringstream lines(fonts);
    int embedded = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
        if (w.size() < 6 || w[0] == "name" || w[0][0] == '-') continue;
        EXPECT_EQ(w[w.size() - 5], "yes") << line;
        ++embedded;
    }
    EXPECT_GE(embedded, 2) << fonts;
    for (int page = 1; page <= 3; ++page) {
        const std::string text =
            Command("pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + pdf + " -");
        for (const char* head : {"Datum", "Text", "Referenz", "Betrag"})
            EXPECT_NE(text.find(head), std::string::npos) << head << " on page " << page;
        EXPECT_NE(text.find("Seite " + std::to_string(page) + " von 3"), std::string::npos) << text;
        EXPECT_NE(text.find("17.03.2026"), std::string::npos);
    }
    const std::string all = Command("pdftotext -layout " + pdf + " -");
    EXPECT_NE(all.find("Muster AG"), std::string::npos);
    EXPECT_NE(all.find("März 2026"), std::string::npos);
    // 120 rows of 10.01 to 11.20: the total is exact.
    EXPECT_NE(all.find("1'272.60"), std::string::npos);
    EXPECT_EQ(all.find("Muster AG", all.find("Muster AG") + 1), std::string::npos) << "the title prints once";
}

TEST_F(ListReportPdf, TheRecordStreamThePagesAndThePdfShowTheSameTexts) {
    Services(45);
    const std::string pdf = Pdf(ServiceList(), "liste.pdf");
    const std::string pdfText = Command("pdftotext -raw " + pdf + " -");
    // Every text of every record is on the pages, and every text of the
    // pages is in the PDF, in the order of the pages.
    const std::string pages = paged.Text();
    for (const TReportRecord& record : stream.Records)
        for (const TReportField& field : record.Fields) {
            if (!field.Text.empty()) {
                EXPECT_NE(pages.find(field.Text), std::string::npos) << field.Text;
            }
        }
    size_t at = 0;
    std::istringstream lines(pages);
    for (std::string line; std::getline(lines, line);) {
        const size_t found = pdfText.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found;
    }
}

// A text wider than its column ends in an ellipsis, one that fits prints
// whole, however close to the column's edge it ends and whatever its letters.
TEST_F(ListReportPdf, TextsWiderThanTheirColumnEndInAnEllipsis) {
    EnsureGuiApplication();
    r.Service("Probe", "Projekt A", 1000, 1);
    layout = BuildListReport(ServiceList());
    TBandEngine probe(*layout);
    const TRecordStream probeStream = probe.Generate(r.user);
    const TLabelStyle* style = nullptr;
    for (const TReportRecord& record : probeStream.Records)
        for (const TReportField& field : record.Fields)
            if (field.Text == "Probe") style = &field.Label->Style;
    ASSERT_NE(style, nullptr);
    // The text column's font as the PDF's device measures it: the widest run
    // of W that still fits, and one W more.
    QPdfWriter device(QString::fromStdString(dir.File("mass.pdf")));
    device.setResolution(600);
    const double pixelsPerMm = device.resolution() / 25.4;
    QFont font(QString::fromStdString(style->Font));
    font.setPointSizeF(style->Size * pixelsPerMm * 25.4 / device.logicalDpiY());
    font.setBold(style->Bold);
    const QFontMetricsF metrics(font, &device);
    const double column = style->Width * pixelsPerMm;
    std::string fits = "W";
    while (metrics.horizontalAdvance(QString::fromStdString(fits + "W")) <= column) fits += "W";
    const std::pair<std::string, bool> cases[] = {
        {"Kurz", true},          {std::string(200, 'x'), false}, {"Änderung " + std::string(150, 'e'), false},
        {"Ωmega " + std::string(150, 'o'), false}, {fits, true}, {fits + "W", false},
    };
    for (const auto& [text, whole] : cases) r.Service(text, "Projekt A", 1000, 1);
    std::istringstream pdfText(Command("pdftotext -raw " + Pdf(ServiceList(), "breit.pdf") + " -"));
    const std::vector<std::string> words{std::istream_iterator<std::string>(pdfText),
                                         std::istream_iterator<std::string>()};
    const std::string ellipsis = "…";
    for (const auto& [text, whole] : cases) {
        SCOPED_TRACE(text);
        const std::string last = text.substr(text.rfind(' ') + 1);
        const bool found = std::find(words.begin(), words.end(), last) != words.end();
        EXPECT_EQ(found, whole);
        if (whole) continue;
        // a word of the text's last word's beginning and an ellipsis
        EXPECT_TRUE(std::any_of(words.begin(), words.end(), [&](const std::string& w) {
            return w.size() > ellipsis.size() && w.ends_with(ellipsis) &&
                   last.starts_with(w.substr(0, w.size() - ellipsis.size()));
        }));
    }
}

TEST_F(ListReportPdf, GroupsThatAskForItBeginANewPageAndLandscapePagesAreWide) {
    Services(6);
    TListReportSpec spec = ServiceList();
    spec.Orientation = TPageOrientation::Landscape;
    spec.Groups.push_back({"Projekt", "referenz", true});
    const std::string pdf = Pdf(spec, "quer.pdf");
    ASSERT_EQ(paged.Pages.size(), 2u);
    EXPECT_EQ(stream.Text().find("Projekt: Projekt=Projekt A"), stream.Text().find("Projekt:"));
    EXPECT_NE(Command("pdfinfo " + pdf).find("842 x 595 pts (A4)"), std::string::npos)
        << Command("pdfinfo " + pdf);
    const std::string second = Command("pdftotext -layout -f 2 -l 2 " + pdf + " -");
    EXPECT_NE(second.find("Projekt B"), std::string::npos);
    EXPECT_EQ(second.find("Projekt A"), std::string::npos);
    EXPECT_NE(second.find("30.15"), std::string::npos) << "the group total of 10.04 + 10.05 + 10.06";
}

TEST(ReportFonts, ArialPrintsInLiberationSansAndTheSlipsOcrBInOcrB) {
    TReportLayout layout;
    layout.Title = MakeBand("Titel", TBandKind::Title, 20);
    TReportLabel text;
    text.Caption = "Einzahlungsschein";
    layout.Title->Add(text);
    TReportLabel code = text;
    code.Caption = "0100000123456>";
    code.Style.Font = "OCR-B";
    code.Style.Width = 80;
    code.Style.Y = 10;
    layout.Title->Add(code);
    TBandEngine engine(layout);
    const TRecordStream stream = engine.Generate(nullptr);
    const TPagedReport paged = Paginate(layout, stream, "");
    TestDir dir;
    WritePdf(paged, dir.File("schein.pdf"), "Schein");
    const std::string fonts = Command("pdffonts " + dir.File("schein.pdf"));
    EXPECT_NE(fonts.find("LiberationSans "), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("OCRB"), std::string::npos) << fonts;
    EXPECT_NE(Command("pdftotext " + dir.File("schein.pdf") + " -").find("0100000123456>"), std::string::npos);
}

// The first report of a process without a display, while another thread
// reads the environment: the painter's application runs offscreen, and the
// environment stays as it was (a thread may read it at any time).
TEST(ReportApplication, WithoutADisplayRunsOffscreenAndLeavesTheEnvironmentAlone) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) unsetenv(name);
            std::atomic<bool> stop{false};
            std::thread reader([&stop] {
                while (!stop) (void)std::getenv("QT_QPA_PLATFORM");
            });
            EnsureGuiApplication();
            stop = true;
            reader.join();
            const char* platform = std::getenv("QT_QPA_PLATFORM");
            std::fprintf(stderr, "environment %s, platform %s\n", platform ? platform : "unset",
                         QGuiApplication::platformName().toUtf8().constData());
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "environment unset, platform offscreen");
}

TEST(Pagination, PrintOffsetsMoveEveryBandAndAKeptHeaderMovesWithItsBand) {
    TReportLayout layout;
    layout.Page.Top = 10;
    layout.Page.Bottom = 10;
    layout.Page.OffsetY = 2;
    TRecordStream stream;
    auto header = MakeBand("Kopf", TBandKind::GroupHeader, 10);
    header->KeepTogether = true;
    auto row = MakeBand("Zeile", TBandKind::Detail, 30);
    // Nine rows fill 270 of the 277 mm; the header after them needs its row too.
    for (int i = 0; i < 9; ++i) stream.Records.push_back(TReportRecord{row.get(), false, {}});
    stream.Records.push_back(TReportRecord{header.get(), false, {}});
    stream.Records.push_back(TReportRecord{row.get(), false, {}});
    const TPagedReport paged = Paginate(layout, stream, "");
    ASSERT_EQ(paged.Pages.size(), 2u);
    EXPECT_EQ(paged.Pages[0].Bands.size(), 9u);
    EXPECT_DOUBLE_EQ(paged.Pages[0].Bands[0].Top, 12);
    EXPECT_EQ(paged.Pages[1].Bands[0].Record->Band, header.get());
    EXPECT_DOUBLE_EQ(paged.Pages[1].Bands[1].Top, 22);
}

// A total that does not fit below the last row of its page takes that row
// along to the next page, so that no page begins with a total alone; a
// total that fits stays, and a page never gives away its only row.
TEST(Pagination, ATotalKeepsItsLastRowWithIt) {
    TReportLayout layout;
    layout.Page.Top = 10;
    layout.Page.Bottom = 10;
    auto row = MakeBand("Zeile", TBandKind::Detail, 30);
    struct Case {
        TBandKind kind;
        int rows;
        double rowHeight, totalHeight;
        std::vector<size_t> bandsPerPage;
    };
    for (const Case& c : std::vector<Case>{
             {TBandKind::GroupFooter, 9, 30, 10, {8, 2}},  // 270 of 277 mm: the total and the ninth row move
             {TBandKind::Footer, 9, 30, 10, {8, 2}},
             {TBandKind::GroupFooter, 9, 30, 5, {10}},     // the total fits below the ninth row
             {TBandKind::GroupFooter, 1, 270, 10, {1, 1}},  // the only row of its page stays
         }) {
        SCOPED_TRACE(c.rows);
        auto total = MakeBand("Total", c.kind, c.totalHeight);
        row->Height = c.rowHeight;
        TRecordStream stream;
        for (int i = 0; i < c.rows; ++i) stream.Records.push_back(TReportRecord{row.get(), false, {}});
        stream.Records.push_back(TReportRecord{total.get(), false, {}});
        const TPagedReport paged = Paginate(layout, stream, "");
        std::vector<size_t> bands;
        for (const TReportPage& page : paged.Pages) bands.push_back(page.Bands.size());
        EXPECT_EQ(bands, c.bandsPerPage);
        EXPECT_EQ(paged.Pages.back().Bands.back().Record->Band, total.get());
    }
}

// A wrapping label breaks its text between words onto the lines its width
// needs, keeps every character, and its band grows by those lines: the
// next band starts below them and no band reaches into the page's foot.
TEST(Pagination, AWrappingLabelGrowsItsBandByTheLinesItNeeds) {
    EnsureGuiApplication();
    TReportLayout layout;
    auto row = MakeBand("Zeile", TBandKind::Detail, 5);
    TReportLabel wrapping;
    wrapping.Name = "Text";
    wrapping.Style.Y = 0.5;
    wrapping.Style.Width = 40;
    wrapping.Style.Size = 8;
    wrapping.Style.WordWrap = true;
    row->Add(wrapping);
    TReportLabel plain = wrapping;
    plain.Name = "Kurz";
    plain.Style.X = 50;
    plain.Style.WordWrap = false;
    row->Add(plain);
    std::string sentence;
    for (int i = 0; i < 12; ++i) sentence += "Aufnahme der Regale im Lager ";
    sentence.pop_back();
    struct Case {
        std::string text;
        bool grows;
    };
    const std::vector<Case> cases{
        {"Kurz", false},
        {"", false},
        {sentence, true},
        {"Erste Zeile\nZweite Zeile", true},
        {std::string(120, 'x'), true},  // one word wider than the label breaks between its characters
    };
    TRecordStream stream;
    for (int copy = 0; copy < 20; ++copy)
        for (const Case& c : cases)
            stream.Records.push_back(TReportRecord{row.get(), false, {{&row->Labels[0], c.text, {}}, {&row->Labels[1], c.text, {}}}});
    const TPagedReport paged = Paginate(layout, stream, "");
    ASSERT_GT(paged.Pages.size(), 1u);

    // The PDF's device measures the lines as the painter prints them.
    TestDir dir;
    QPdfWriter device(QString::fromStdString(dir.File("mass.pdf")));
    device.setResolution(600);
    const double pixelsPerMm = device.resolution() / 25.4;
    QFont font("Arial");
    font.setPointSizeF(8 * pixelsPerMm * 25.4 / device.logicalDpiY());
    const QFontMetricsF metrics(font, &device);
    const double bottom = layout.Page.PageHeight() - layout.Page.Bottom;
    double lineHeight = 0;
    size_t record = 0;
    for (const TReportPage& page : paged.Pages) {
        for (size_t b = 0; b < page.Bands.size(); ++b, ++record) {
            const TPlacedBand& band = page.Bands[b];
            const Case& c = cases[record % cases.size()];
            SCOPED_TRACE(c.text);
            EXPECT_LE(band.Top + band.Height, bottom + 1e-9);
            if (b + 1 < page.Bands.size()) {
                EXPECT_DOUBLE_EQ(page.Bands[b + 1].Top, band.Top + band.Height);
            }
            EXPECT_EQ(band.Texts[1], c.text);  // the label that does not wrap keeps its text
            const QStringList lines = QString::fromStdString(band.Texts[0]).split('\n');
            std::string joined, given = c.text;
            for (const QString& line : lines) {
                EXPECT_LE(metrics.horizontalAdvance(line), 40 * pixelsPerMm) << line.toStdString();
                joined += line.toStdString();
            }
            std::erase_if(joined, [](char ch) { return ch == ' ' || ch == '\n'; });
            std::erase_if(given, [](char ch) { return ch == ' ' || ch == '\n'; });
            EXPECT_EQ(joined, given);
            EXPECT_EQ(band.Height > 5, c.grows);
            if (!c.grows) {
                EXPECT_DOUBLE_EQ(band.Height, 5);
                continue;
            }
            EXPECT_GE(lines.size(), 2);
            // Every line takes the same height below the label's top.
            const double each = (band.Height - 0.5) / lines.size();
            if (lineHeight == 0) lineHeight = each;
            EXPECT_NEAR(each, lineHeight, 1e-9);
        }
    }
    EXPECT_EQ(record, stream.Records.size());
    EXPECT_GT(lineHeight, 3);
}

}  // namespace
}  // namespace kalmor::test
