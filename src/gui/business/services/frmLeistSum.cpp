/*
 * Lays out a read-only page of captions and bound labels for the sum of services. Labels are made
 * by one helper that binds them to the form's expression handle, so they follow the object shown
 * without further code. The helper also records them in values_, which ValueLabel searches and the
 * destructor walks. The renderers come from shared_, so the labels have to give them up before
 * that member goes.
 */
#include "gui/business/services/frmLeistSum.h"

#include <QGridLayout>
#include <QLabel>

#include "foundation/TranslationManager.h"
#include "gui/controls/KernLabel.h"
#include "gui/platform/QtText.h"

namespace kalmor {

namespace {

QLabel* Caption(QWidget* parent, const char* text) { return new QLabel(ToQString(Translate(text)), parent); }

}  // namespace

TfrmLeistSum::TfrmLeistSum() {
    setObjectName("frmLeistSum");
    auto* grid = new QGridLayout(tabStandard);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    // Makes one label for an expression. The expression is also its object name, which is how
    // ValueLabel finds it again. Without a renderer the label keeps its default one.
    const auto bind = [this](const std::string& expression, TKernRenderer* renderer, TKernAlignment alignment) {
        auto* label = new TKernLabel(tabStandard, expression);
        label->setObjectName(ToQString(expression));
        label->Alignment = alignment;
        label->KernProperties().SetExpression(expression);
        if (renderer) label->KernProperties().SetRenderer(renderer);
        label->Binding().SetKernHandle(&KernExpressionHandle);
        label->setMinimumHeight(17);
        values_.push_back(label);
        return label;
    };
    struct Key {
        const char* caption;
        const char* expression;
    };
    const Key keys[] = {{"Projekt:", "projekt"},  {"Projektphase:", "phase"}, {"Bearbeiter:", "bearbeiter"},
                        {"Tätigkeit", "typ"},     {"Datum:", "datum"},        {"Anzahl Leistungen:", "leistungcount"}};
    int row = 0;
    for (const Key& key : keys) {
        grid->addWidget(Caption(tabStandard, key.caption), row, 0);
        // Spans the three value columns of the table below, so long names have its whole width.
        grid->addWidget(bind(key.expression, nullptr, TKernAlignment::Left), row, 1, 1, 3);
        ++row;
    }
    // Takes a row of its own as a gap: the six keys fill rows 0 to 5, the gap is row 6, the
    // headings row 7, and the lines start at row 8.
    grid->setRowMinimumHeight(row++, 12);
    const int head = row++;
    const char* heads[] = {"Offen:", "Verrechnet:", "Total:"};
    for (int column = 0; column < 3; ++column) {
        QLabel* title = Caption(tabStandard, heads[column]);
        title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(title, head, column + 1);
    }
    struct Line {
        const char* caption;
        const char* open;
        const char* billed;
        const char* total;
        const char* renderer;
    };
    // The totals are expressions too, evaluated by the label itself, so they stay the sum of the
    // two columns beside them.
    const Line lines[] = {
        {"Aufwand intern:", "minutenIntOffen", "minutenIntVerrechnet", "minutenIntOffen + minutenIntVerrechnet",
         "MinuteRenderer"},
        {"Aufwand extern:", "minutenextoffen", "minutenextVerrechnet", "minutenextoffen + minutenextverrechnet",
         "MinuteRenderer"},
        {"Honorar intern:", "wertintoffen", "wertintverrechnet", "wertintoffen+wertintverrechnet",
         "TwoDigitCurrencyRenderer"},
        {"Honorar extern:", "wertextoffen", "wertextverrechnet", "wertextoffen + wertextverrechnet",
         "TwoDigitCurrencyRenderer"},
    };
    for (const Line& line : lines) {
        grid->addWidget(Caption(tabStandard, line.caption), row, 0);
        // Looked up once per line; its three labels share the renderer.
        TKernRenderer* renderer = shared_.Find("dbmQOR", line.renderer);
        int column = 1;
        for (const char* expression : {line.open, line.billed, line.total})
            grid->addWidget(bind(expression, renderer, TKernAlignment::Right), row, column++);
        ++row;
    }
    for (int column = 1; column <= 3; ++column) grid->setColumnMinimumWidth(column, 110);
    // Column 4 and the row after the last line hold nothing. They take up the spare space, so the
    // table stays at the top left.
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(row, 1);
}

// The labels let go of the renderers before these go.
TfrmLeistSum::~TfrmLeistSum() {
    for (TKernLabel* label : values_) {
        // The labels are children of tabStandard and outlive this body, whereas shared_ is
        // destroyed right after it.
        label->Binding().SetKernHandle(nullptr);
        label->KernProperties().SetRenderer(nullptr);
    }
}

// The text must match the constructor's exactly, in case and blanks:
// "wertintoffen+wertintverrechnet" is found, the same with blanks around the plus isn't.
TKernLabel* TfrmLeistSum::ValueLabel(const std::string& expression) const {
    for (TKernLabel* label : values_)
        if (label->objectName() == ToQString(expression)) return label;
    return nullptr;
}

TFormClass LeistSumFormClass() { return ProvidedFormClass<TfrmLeistSum>(); }

}  // namespace kalmor
