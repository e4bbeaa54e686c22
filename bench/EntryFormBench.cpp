// Entry detail form benchmark: opening the detail form of a company with 20
// additional fields (four each of text, yes/no, whole number, date and
// choice) and 5 link containers (one note each), on Qt's offscreen platform
// in a 620 by 520 window: making the form, rooting it on the entry, the
// display passes until it shows, then the page "Weitere Info" with its
// generated rows. Beside it the same widgets built without binding: the
// pages, the title, the stamps, the document path, the folder grid, the 20
// rows with their labels and plain controls, and per container page a
// table with its search field and buttons, filled with the same texts.
// Printed: the medians of the runs, in milliseconds of the main thread's
// processor time and of the wall clock, and the ratio bound / plain (goal:
// within 2x, and the bound form under 150 ms).
//
//   kalmor_bench_entryform [--runs=15]
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/dbmQorU.h"
#include "binding/KernDisplayQueue.h"
#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "gui/business/core/BusinessForms.h"
#include "gui/business/core/UserEintragRules.h"
#include "gui/business/core/frmUserEintrag.h"
#include "gui/platform/QtToolkit.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"
#include "kern/xonAttributes.h"
#include "ocl/KernOcl.h"
#include "platform/FormatSettings.h"

using namespace kalmor;
using namespace kalmor::bench;
using namespace kalmor::test;

namespace {

// main compares the total of rows and pages of both forms, which comes to 20 + 5 = 25. Both
// builders work from these two counts, so a change here reaches the bound and the plain form
// alike.
constexpr int kFields = 20;
constexpr int kContainers = 5;
// Field i takes type kTypes[i % 5], here and in main, so field 7 is a zftGanzzahl in both forms.
// The 5 is written out at each use and must follow the length of this array.
const int kTypes[] = {zftZeichen, zftWahrFalsch, zftGanzzahl, zftDatum, zftAuswahl};

// Handling one event can post further ones, so a single pass might leave work behind. The number
// of passes is fixed, which gives both forms the same treatment.
void Round() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The form dies with the unique_ptr at the end of the function, so its destruction falls within
// the measured time, as does that of the dialog on the stack in OpenPlain.
void OpenBound(TKernObject* entry, int& rows) {
    std::unique_ptr<TfrmUserEintrag> form(TfrmBase::Create<TfrmUserEintrag>());
    form->resize(620, 520);
    form->SetRootObject(entry);
    form->show();
    Round();
    // The page is switched only after the first passes have run; rows is read after the second
    // Round, once the generated rows and the container tabs can be counted.
    form->PageControl->setCurrentWidget(form->tabZusatzfelder);
    Round();
    rows = static_cast<int>(form->FieldPanels().size()) + form->ContainerTabCount();
}

// Label and control are children of the row and go with it. They sit at fixed positions without a
// layout of their own. Text and whole number fields both fall to the default case, a line edit.
QWidget* PlainRow(QWidget* parent, int type, const std::string& caption) {
    auto* row = new QWidget(parent);
    row->setFixedHeight(24);
    // A check box carries its caption itself, so that type gets no label.
    if (type != zftWahrFalsch) (new QLabel(QString::fromStdString(caption + ":"), row))->setGeometry(8, 3, 148, 17);
    QWidget* control = nullptr;
    switch (type) {
        case zftWahrFalsch: control = new QCheckBox(QString::fromStdString(caption), row); break;
        case zftDatum: control = new QDateEdit(row); break;
        case zftAuswahl: {
            auto* combo = new QComboBox(row);
            combo->addItems({"rot", "grün", "blau"});
            control = combo;
            break;
        }
        default: control = new QLineEdit(QStringLiteral("Wert"), row); break;
    }
    control->setGeometry(161, 0, 240, 21);
    return row;
}

// Widgets made here without a parent get one when a layout or the tab widget takes them in, so the
// dialog on the stack deletes them all on return.
void OpenPlain(const std::vector<std::string>& containers, int& rows) {
    QDialog form;
    form.resize(620, 520);
    auto* layout = new QVBoxLayout(&form);
    auto* title = new QLabel(QStringLiteral("Firma: Holzbau Brunner AG"));
    layout->addWidget(title);
    auto* pages = new QTabWidget;
    pages->setTabPosition(QTabWidget::South);
    layout->addWidget(pages, 1);
    pages->addTab(new QWidget, QStringLiteral("Standard"));
    auto* info = new QWidget;
    auto* infoLayout = new QVBoxLayout(info);
    auto* stamps = new QHBoxLayout;
    for (const char* text : {"Erstellt am:", "18.12.2026 08:00", "durch:", "anna", "Geändert am:", "18.12.2026 09:00",
                             "durch:", "beat"})
        stamps->addWidget(new QLabel(QString::fromUtf8(text)));
    // Until this call the row of stamps belongs to nobody; adding it to the page's layout also
    // gives its labels their parent.
    infoLayout->addLayout(stamps);
    auto* path = new QHBoxLayout;
    path->addWidget(new QLabel(QStringLiteral("Speicherpfad für Dokumente:")));
    path->addWidget(new QLineEdit(QStringLiteral("/srv/dokumente/holzbau")), 1);
    path->addWidget(new QPushButton(QStringLiteral("Öffnen")));
    infoLayout->addLayout(path);
    auto* folders = new QTableWidget(0, 2);
    folders->setFixedHeight(96);
    infoLayout->addWidget(folders);
    auto* scroll = new QScrollArea;
    auto* fields = new QWidget;
    auto* fieldLayout = new QVBoxLayout(fields);
    for (int i = 0; i < kFields; ++i)
        fieldLayout->addWidget(PlainRow(fields, kTypes[i % 5], "Feld " + std::to_string(i)));
    // The scroll area takes the widget only after its layout is in place, since Qt would not show
    // the contents if the layout came later.
    scroll->setWidget(fields);
    scroll->setWidgetResizable(true);
    infoLayout->addWidget(scroll, 1);
    pages->addTab(info, QStringLiteral("Weitere Info"));
    pages->addTab(new QWidget, QStringLiteral("Stichworte"));
    for (const std::string& caption : containers) {
        auto* page = new QWidget;
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->addWidget(new QLineEdit);
        // One row stands for the single note that main links to the company for each link type.
        auto* table = new QTableWidget(1, 3);
        table->setHorizontalHeaderLabels({"", " ", "Typ"});
        table->setItem(0, 1, new QTableWidgetItem(QStringLiteral("Besprechung")));
        table->setItem(0, 2, new QTableWidgetItem(QStringLiteral("Notiz")));
        pageLayout->addWidget(table, 1);
        auto* buttons = new QHBoxLayout;
        for (int b = 0; b < 3; ++b) buttons->addWidget(new QToolButton);
        buttons->addStretch();
        pageLayout->addLayout(buttons);
        pages->addTab(page, QString::fromStdString(caption));
    }
    form.show();
    Round();
    pages->setCurrentWidget(info);
    Round();
    // The layout holds nothing but the field rows, so its count is 20. A stretch or spacer added
    // to it would count as an item and upset the comparison in main.
    rows = fieldLayout->count() + static_cast<int>(containers.size());
}

}  // namespace

int main(int argc, char** argv) {
    const long runs = Option(argc, argv, "runs", 15);
    // The last argument 0 keeps a platform already set in the environment. The variable must be
    // set before the QApplication is made, which reads it.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // With a count of 1 Qt sees only the program name and not the benchmark's own options.
    // QApplication keeps a reference to this variable, so it must outlive app.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    TKernOcl::RegisterAsSystemEvaluator();
    SetFormatSettings(SwissGermanFormatSettings());
    auto space = std::make_unique<BusinessSpace>(AnsweredUserInstaller());
    LogIn(*space);
    AnswerRights([](int, TClass, TKernObject*, const std::string&, bool) { return true; });
    {
        // These locals end with the block, before the object space is released below.
        TdbmQOR dbm;
        TQtToolkit toolkit;
        SetQueuePosterFactory(&toolkit);
        // Queue lists are made only if none exist, and the flag makes sure that only lists made
        // here are freed at the end.
        const bool ownLists = !QueueListsExist();
        if (ownLists) CreateQueueLists();
        RegisterDefaultForms(MainFormProvider());
        RegisterBusinessForms(MainFormProvider());

        auto* firma = space->New<TFirma>("Firma");
        firma->NameMember()->SetAsString("Holzbau Brunner AG");
        TKernSystem* system = space->System();
        for (int i = 0; i < kFields; ++i) {
            auto* field = space->New<TZusatzfeldKlasse>("ZusatzfeldKlasse");
            field->KlassenMember()->Add(system->GetSystemRTInfo()->FindClassByModelName("Firma"));
            field->FieldNameMember()->SetAsString("Feld" + std::to_string(i));
            field->FieldTypeMember()->SetAsInteger(kTypes[i % 5]);
            field->OrderIdxMember()->SetAsInteger(i);
            field->ExpressionMember()->SetAsString(kTypes[i % 5] == zftAuswahl ? "rot,grün,blau" : "");
        }
        std::vector<std::string> captions;
        for (int i = 0; i < kContainers; ++i) {
            auto* typ = space->New<TCustomLinkTyp>("CustomLinkTyp");
            // The captions are kept for OpenPlain, so that its tabs bear the same texts.
            captions.push_back("Verweise " + std::to_string(i));
            typ->RolleAObject()->TargetClassNameMember()->SetAsString("Notiz");
            typ->RolleAObject()->BezeichnungMember()->SetAsString(captions.back());
            typ->RolleAObject()->orderIdxMember()->SetAsInteger(i);
            typ->RolleBObject()->TargetClassNameMember()->SetAsString("Firma");
            auto* note = space->New<TUserEintrag>("Notiz");
            typ->MakeLink(firma, note);
        }
        // With fewer containers the bound form would have less to build than the plain one, and
        // the ratio would mean nothing.
        if (firma->ContainersMember()->Count() != kContainers) {
            std::fprintf(stderr, "expected %d link containers, got %d\n", kContainers,
                         firma->ContainersMember()->Count());
            return 1;
        }

        std::vector<double> boundThread, boundWall, plainThread, plainWall;
        int boundRows = 0, plainRows = 0;
        // Counting to runs inclusive gives one extra pass: 15 runs open each form 16 times, and
        // the first pair is dropped.
        for (long run = 0; run <= runs; ++run) {
            PerfEnable();
            const CpuTimes bound = CpuTimesOf([&] { OpenBound(firma, boundRows); });
            PerfDisable();
            // Events left over from one form are handled outside the timing, so that they are not
            // charged to the other.
            Round();
            const CpuTimes plain = CpuTimesOf([&] { OpenPlain(captions, plainRows); });
            Round();
            if (run == 0) continue;  // warm-up
            boundThread.push_back(bound.thread * 1000);
            boundWall.push_back(bound.wall * 1000);
            plainThread.push_back(plain.thread * 1000);
            plainWall.push_back(plain.wall * 1000);
        }
        // Each opening overwrites the counts, so this compares those of the last pass.
        if (boundRows != plainRows) {
            std::fprintf(stderr, "the bound form shows %d rows and pages, the plain one %d\n", boundRows, plainRows);
            return 1;
        }
        // The ratios printed below divide these medians; they are not medians of ratios per run.
        // 90 ms against 60 ms gives 1.50.
        const double bt = Median(boundThread), bw = Median(boundWall), pt = Median(plainThread), pw = Median(plainWall);
        std::printf("entry form, %d additional fields, %d link containers, %ld runs (medians)\n", kFields, kContainers,
                    runs);
        std::printf("  bound form: %8.1f ms processor, %8.1f ms wall\n", bt, bw);
        std::printf("  plain:      %8.1f ms processor, %8.1f ms wall\n", pt, pw);
        std::printf("  ratio:      %8.2f processor, %8.2f wall (goal: within 2x, bound under 150 ms)\n", bt / pt,
                    bw / pw);
        if (ownLists) FreeQueueLists();
        // The factory points at the local toolkit and is cleared before that goes out of scope.
        SetQueuePosterFactory(nullptr);
    }
    SetAnsweredRights(nullptr);
    // Released by hand, so that the space goes while the QApplication still exists.
    space.reset();
    return 0;
}
