// Object grid benchmark: a grid over 1,000, 10,000 and 100,000 services
// (a transient model of services with 8 members: date, project, employee,
// text, minutes, rate, amount, state) with 8 columns and the indicator
// column, in a 900 by 600 window on Qt's offscreen platform, beside a
// QTableView over a plain vector of the same texts. Printed per size:
// - first display: binding the list handle (the plain view: setting its
//   model), the display pass and the first paint of the window, and the
//   ratio grid / plain (goal: within 1.5x, flat);
// - page scroll: moving down by one page, the pass and the repaint, per page
//   (goal: flat from 1,000 to 100,000 rows and under 8 ms).
// Processor time of the main thread, medians of the runs (the ratio: the
// median of the runs' ratios); the shown texts are checked.
//
//   kalmor_bench_grid [--runs=3] [--pages=40] [--max=100000]
#include <QAbstractTableModel>
#include <QApplication>
#include <QCoreApplication>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "binding/KernDisplayQueue.h"
#include "binding/KernListHandles.h"
#include "gui/controls/KernGridView.h"
#include "gui/models/KernGridModel.h"
#include "kern/KernAttributes.h"
#include "kern/KernObject.h"
#include "kern/xonAttributes.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "testing/kern/ObjectSpaceFixture.h"

using namespace kalmor;
using namespace kalmor::bench;
using namespace kalmor::test;

namespace kalmor {
// The program's error handler, which the widget's events end at: the bench
// has no desktop and prints the error.
void ApplicationErrorHandler(std::exception_ptr error, uintptr_t) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
    }
}
}  // namespace kalmor

namespace {

const char* const kServiceModel = R"(VERSION 16
( Model "Leistungsmodell" "" "" "Wurzel" "<default>" "" 1
( Classes
( Class "Wurzel" "<Name>" 0 35 "<NONE>" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
( Class "Leistung" "<Name>" 0 40 "Wurzel" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes
    ( Attribute "Datum" "<Name>" "Date" FALSE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Projekt" "<Name>" "String" FALSE TRUE FALSE FALSE 80 "<Name>" "<default>" )
    ( Attribute "Bearbeiter" "<Name>" "String" FALSE TRUE FALSE FALSE 80 "<Name>" "<default>" )
    ( Attribute "Text" "<Name>" "String" FALSE TRUE FALSE FALSE 255 "<Name>" "<default>" )
    ( Attribute "Minuten" "<Name>" "Integer" FALSE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Ansatz" "<Name>" "XonCurrency" FALSE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Betrag" "<Name>" "XonCurrency" FALSE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Status" "<Name>" "Integer" FALSE TRUE FALSE FALSE 0 "<Name>" "<default>" ) )
  ( Methods ) ) )
( Associations ) )
)";

constexpr int kColumns = 8;
const char* const kExpressions[kColumns] = {"datum", "projekt", "bearbeiter", "text",
                                            "minuten", "ansatz", "betrag", "status"};

// The display queue's poster on Qt's loop: a pass and a retire are queued
// calls; a freed poster drops what has not arrived.
class TQueuedPoster : public IQueuePoster {
public:
    explicit TQueuedPoster(IQueuePosterTarget& target) : target_(target) {}
    ~TQueuedPoster() override { *alive_ = false; }
    void PostPass() override { Post(false); }
    void PostRetire() override { Post(true); }

private:
    void Post(bool retire) {
        QMetaObject::invokeMethod(
            qApp,
            [this, retire, alive = alive_] {
                if (!*alive) return;
                if (retire) target_.RetireArrived(*this);
                else target_.PassArrived(*this);
            },
            Qt::QueuedConnection);
    }
    IQueuePosterTarget& target_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class TQueuedPosters : public IQueuePosterFactory {
public:
    std::unique_ptr<IQueuePoster> CreatePoster(IQueuePosterTarget& target) override {
        return std::make_unique<TQueuedPoster>(target);
    }
};

void EventLoopRound() {
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The plain comparison: a table model over a vector of texts.
class TPlainModel : public QAbstractTableModel {
public:
    explicit TPlainModel(const std::vector<std::array<QString, kColumns>>& rows) : rows_(rows) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : kColumns; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return rows_[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())];
    }

private:
    const std::vector<std::array<QString, kColumns>>& rows_;
};

struct Times {
    std::vector<double> first, plainFirst, page, plainPage, ratios;
    bool right = true;
};

// Pages down, answers the time per page.
double ScrollPages(QTableView& view, int pages) {
    QScrollBar* bar = view.verticalScrollBar();
    const int step = std::max(1, bar->pageStep());
    const double start = ThreadCpuSeconds();
    for (int i = 0; i < pages; ++i) {
        bar->setValue(bar->value() + step);
        EventLoopRound();
        view.viewport()->repaint();
    }
    return (ThreadCpuSeconds() - start) / pages;
}

void Run(int count, int pages, Times& times) {
    ObjectSpace space(false, kServiceModel);
    TKernSystem::SetDefaultSystem(space.System());
    TQueuedPosters posters;
    SetQueuePosterFactory(&posters);
    CreateQueueLists();
    std::vector<std::array<QString, kColumns>> texts;
    {
        texts.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            TKernObject* s = space.New("Leistung");
            static_cast<TBADateTime*>(s->MemberByName("datum"))->SetAsDateTime(EncodeDate(2026, 1 + i % 12, 1 + i % 28));
            static_cast<TBAString*>(s->MemberByName("projekt"))->SetAsString("P-" + std::to_string(1000 + i % 300));
            static_cast<TBAString*>(s->MemberByName("bearbeiter"))->SetAsString("MA" + std::to_string(i % 40));
            static_cast<TBAString*>(s->MemberByName("text"))->SetAsString("Leistung " + std::to_string(i));
            static_cast<TBAInteger*>(s->MemberByName("minuten"))->SetAsInteger(15 + i % 480);
            static_cast<TBACurrency*>(s->MemberByName("ansatz"))->SetAsCurrency(Currency::FromScaled(1800000));
            static_cast<TBACurrency*>(s->MemberByName("betrag"))
                ->SetAsCurrency(Currency::FromScaled(1800000LL * (15 + i % 480) / 60));
            static_cast<TBAInteger*>(s->MemberByName("status"))->SetAsInteger(i % 3);
            std::array<QString, kColumns> row;
            for (int c = 0; c < kColumns; ++c)
                row[static_cast<size_t>(c)] =
                    QString::fromStdString(s->EvaluateExpressionAsString(kExpressions[c], 1));
            texts.push_back(std::move(row));
        }

        TKernListHandle handle;
        handle.SetRoot(space.System());
        handle.SetExpression("Leistung.allInstances");
        handle.GetList();
        TKernObjectGrid grid(nullptr, "grdLeistungen");
        grid.Grid().AddColumn();
        for (const char* expression : kExpressions) {
            xongrid::TKernGridColumn* column = grid.Grid().AddColumn();
            column->KernProperties().SetExpression(expression);
            column->SetWidth(95);
        }
        grid.resize(900, 600);
        grid.show();
        EventLoopRound();
        double start = ThreadCpuSeconds();
        grid.Grid().SetKernHandle(&handle);
        EventLoopRound();
        grid.View().viewport()->repaint();
        times.first.push_back(ThreadCpuSeconds() - start);
        times.right = times.right && grid.View().Model().rowCount() == count &&
                      grid.View().Model().index(3, 4).data().toString() == texts[3][3];
        times.page.push_back(ScrollPages(grid.View(), pages));
        const int top = grid.View().rowAt(0);
        times.right = times.right && top > 0 &&
                      grid.View().Model().index(top, 4).data().toString() == texts[static_cast<size_t>(top)][3];

        QTableView plain;
        plain.resize(900, 600);
        plain.show();
        EventLoopRound();
        TPlainModel model(texts);
        start = ThreadCpuSeconds();
        plain.setModel(&model);
        EventLoopRound();
        plain.viewport()->repaint();
        times.plainFirst.push_back(ThreadCpuSeconds() - start);
        times.ratios.push_back(times.first.back() / times.plainFirst.back());
        times.plainPage.push_back(ScrollPages(plain, pages));
        plain.setModel(nullptr);
    }
    FreeQueueLists();
    SetQueuePosterFactory(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetFormatSettings(SwissGermanFormatSettings());
    TKernOcl::RegisterAsSystemEvaluator();
    const int runs = static_cast<int>(Option(argc, argv, "runs", 3));
    const int pages = static_cast<int>(Option(argc, argv, "pages", 40));
    std::printf("%10s %12s %12s %8s %14s %14s\n", "rows", "first ms", "plain ms", "ratio", "page ms", "plain page ms");
    for (long n : Decades(argc, argv, 1000, 100000)) {
        Times times;
        for (int r = 0; r < runs; ++r) Run(static_cast<int>(n), pages, times);
        std::printf("%10ld %12.2f %12.2f %8.2f %14.2f %14.2f%s\n", n, Median(times.first) * 1e3,
                    Median(times.plainFirst) * 1e3, Median(times.ratios), Median(times.page) * 1e3,
                    Median(times.plainPage) * 1e3, times.right ? "" : "  wrong result");
    }
    return 0;
}
