/*
 * Builds the editing form for a text block, as rich text on one tab and as HTML source on the
 * other, and describes the columns of the list of text blocks. Both tabs bind to the expression
 * "text" of the same handle, so the bound object carries an edit from one to the other. Tool bar
 * actions change the document at the cursor; cursor and text changes lead back to UpdateActions,
 * which sets the buttons and the style box from the document. The constructor builds the controls,
 * and FormCreate then loads the style list that the style box depends on.
 */
#include "gui/business/system/frmTextbaustein.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QGridLayout>
#include <QLabel>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

#include "app/dbmMultilizerU.h"
#include "app/dbmQorU.h"
#include "foundation/TranslationManager.h"
#include "gui/business/expenses/MoneyFormControls.h"
#include "gui/business/activities/FieldRows.h"
#include "gui/business/projects/ProjektPages.h"
#include "gui/business/system/TextbausteinRules.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernMemo.h"
#include "gui/controls/xonKernHTMLEdit.h"

namespace kalmor {

namespace {

// The background that stands for an OCL span in the editor.
const QColor kOclBackground(0xff, 0xf2, 0xcc);

// The tool bar's pictures, drawn: a letter in its style, or lines set as
// the alignment or list sets them.
enum class TGlyph { Bold, Italic, Underline, Left, Center, Right, Justify, Numbered, Bullets };

// Draws on a transparent 16 by 16 pixmap without antialiasing, so the one-pixel lines stay sharp.
// The three letter glyphs return early; the other glyphs share the four-line loop below.
QIcon GlyphIcon(TGlyph glyph) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor ink(0x30, 0x30, 0x30);
    painter.setPen(ink);
    if (glyph == TGlyph::Bold || glyph == TGlyph::Italic || glyph == TGlyph::Underline) {
        QFont font = painter.font();
        font.setPixelSize(13);
        font.setBold(glyph == TGlyph::Bold);
        font.setItalic(glyph == TGlyph::Italic);
        font.setUnderline(glyph == TGlyph::Underline);
        painter.setFont(font);
        const char* letter = glyph == TGlyph::Bold ? "F" : glyph == TGlyph::Italic ? "K" : "U";
        painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letter);
        return QIcon(pixmap);
    }
    // Long and short lines alternate, so that the alignment shows at the ragged edge. The loop
    // puts them at y = 2, 6, 10 and 14.
    const int lengths[] = {14, 9, 14, 9};
    for (int line = 0; line < 4; ++line) {
        const int y = 2 + line * 4;
        int from = 1;
        int length = lengths[line];
        if (glyph == TGlyph::Justify) length = 14;
        // A short line of 9 starts at 1 + (14 - 9) / 2 = 3 and ends at 11; a full line of 14 stays
        // at 1.
        if (glyph == TGlyph::Center) from = 1 + (14 - length) / 2;
        // Right alignment keeps the last pixel at 14: a length of 9 starts at 6, a length of 14 at
        // 1.
        if (glyph == TGlyph::Right) from = 15 - length;
        // List glyphs put a marker at the left, a 2 by 2 dot or a short upright stroke, and set
        // the four lines to equal length from 5 to 14 to leave room for it.
        if (glyph == TGlyph::Numbered || glyph == TGlyph::Bullets) {
            if (glyph == TGlyph::Bullets) painter.fillRect(1, y - 1, 2, 2, ink);
            else painter.drawLine(2, y - 1, 2, y + 1);
            from = 5;
            length = 10;
        }
        // drawLine includes both end points, hence the -1: from 1 with length 14 ends at 14,
        // inside the pixmap.
        painter.drawLine(from, y, from + length - 1, y);
    }
    return QIcon(pixmap);
}

}  // namespace

TfrmTextbaustein::TfrmTextbaustein() {
    setObjectName("frmTextbaustein");
    setWindowTitle(FormText("Textbaustein"));
    moneyforms::TitleByCaption(*this);
    resize(720, 640);
    pnlStandard = AddPagePanel(tabStandard, "pnlStandard");
    TFormRows rows(pnlStandard, &KernExpressionHandle, renderers_);
    // The current grid row. Only the last control of a row advances it, so a caption and the
    // controls beside it share one number; a control added to a row must keep the increment at its
    // end.
    int row = 0;
    rows.Caption("Bezeichnung:", row, 0);
    edtBezeichnung = rows.Edit("edtBezeichnung", "bezeichnung", "", false, row++, 1, 3);
    QLabel* commentCaption = rows.Caption("Kommentar:", row, 0);
    memKommentar = rows.Memo("memKommentar", "kommentar", row++, 1, 48, 3);
    rows.Grid()->setAlignment(commentCaption, Qt::AlignLeft | Qt::AlignTop);
    rows.Caption("Autor:", row, 0);
    // Author and both check boxes share row 2, and only the last of them counts on. Without dbmQOR
    // the combo gets no list handle.
    cmbAutor = rows.LinkCombo("cmbAutor", "autor", "", dbmQOR() ? &dbmQOR()->hdlBearbeiterAktiv : nullptr, "",
                              {{"", 200}}, row, 1);
    chkAktiv = rows.Check("chkAktiv", "Aktiv", "aktiv", row, 2);
    chkInBearbeitung = rows.Check("chkInBearbeitung", "in Bearbeitung", "inbearbeitung", row++, 3);

    pagText = new QTabWidget(pnlStandard);
    pagText->setObjectName("pagText");
    // Made without a parent, as addTab below hands both pages to pagText, which lies in
    // pnlStandard and so goes with it.
    tabText = new QWidget;
    tabText->setObjectName("tabText");
    tabHTML = new QWidget;
    tabHTML->setObjectName("tabHTML");
    pagText->addTab(tabText, FormText("Text"));
    pagText->addTab(tabHTML, FormText("HTML"));
    // By now row is 3. The tabs span all four columns, and the stretch gives this row the spare
    // height, so the text grows with the window.
    rows.Grid()->addWidget(pagText, row, 0, 1, 4);
    rows.Grid()->setRowStretch(row, 1);
    rows.Grid()->setColumnStretch(1, 1);

    auto* textLayout = new QVBoxLayout(tabText);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(0);
    tlbText = new QToolBar(tabText);
    tlbText->setObjectName("tlbText");
    tlbText->setIconSize(QSize(16, 16));
    cmbStyles = new QComboBox(tlbText);
    cmbStyles->setObjectName("cmbStyles");
    // The position of an entry is its link to styles_: cmbStylesChange and UpdateActions use the
    // same index for both. A change in number or order here must match
    // textbaustein::BlockStyles().
    for (const char* item : {"Standard", "Überschrift 1", "Überschrift 2", "Überschrift 3", "Eingerückt"})
        cmbStyles->addItem(FormText(item));
    tlbText->addWidget(cmbStyles);
    tlbText->addSeparator();
    edtHTML = new TXonKernHTMLEdit(tabText, "edtHTML");
    edtHTML->KernProperties().SetExpression("text");
    // The source page follows each change.
    edtHTML->KernProperties().ApplyPolicy = TKernApplyPolicy::bapChange;
    edtHTML->Binding().SetKernHandle(&KernExpressionHandle);
    edtHTML->AddSpanClass(textbaustein::kOclClass, kOclBackground);
    edtHTML->PastePlainText = true;
    edtHTML->NumericReferences = true;
    textLayout->addWidget(tlbText);
    textLayout->addWidget(edtHTML, 1);

    // Each EditorAction call appends its button to the tool bar at once, so the order of these
    // calls and of the separators is the order on screen.
    actBold = EditorAction("actBold", "Fett", true);
    actItalic = EditorAction("actItalic", "Kursiv", true);
    actUnderline = EditorAction("actUnderline", "Unterstrichen", true);
    actBold->setIcon(GlyphIcon(TGlyph::Bold));
    actItalic->setIcon(GlyphIcon(TGlyph::Italic));
    actUnderline->setIcon(GlyphIcon(TGlyph::Underline));
    tlbText->addSeparator();
    grpAlign = new QActionGroup(this);
    // Exclusive, so checking one alignment unchecks the others; UpdateActions relies on this and
    // only ever sets the one that applies.
    grpAlign->setExclusive(true);
    actAlignLeft = EditorAction("actAlignLeft", "Linksbündig", true);
    actAlignCenter = EditorAction("actAlignCenter", "Zentriert", true);
    actAlignRight = EditorAction("actAlignRight", "Rechtsbündig", true);
    actAlignJustify = EditorAction("actAlignJustify", "Blocksatz", true);
    for (QAction* action : {actAlignLeft, actAlignCenter, actAlignRight, actAlignJustify}) grpAlign->addAction(action);
    actAlignLeft->setIcon(GlyphIcon(TGlyph::Left));
    actAlignCenter->setIcon(GlyphIcon(TGlyph::Center));
    actAlignRight->setIcon(GlyphIcon(TGlyph::Right));
    actAlignJustify->setIcon(GlyphIcon(TGlyph::Justify));
    tlbText->addSeparator();
    actNumbering = EditorAction("actNumbering", "Nummerierung", true);
    actBullets = EditorAction("actBullets", "Aufzählungszeichen", true);
    actNumbering->setIcon(GlyphIcon(TGlyph::Numbered));
    actBullets->setIcon(GlyphIcon(TGlyph::Bullets));
    tlbText->addSeparator();
    actOCL = EditorAction("actOCL", "OCL", true);
    actOCL->setToolTip(FormText("Als OCL markieren"));
    // In the action list, not on the tool bar.
    actIndent = EditorAction("actIndent", "Einzug vergrössern", false);
    actOutdent = EditorAction("actOutdent", "Einzug verkleinern", false);
    actShowStructure = EditorAction("actShowStructure", "Struktur anzeigen", true);
    // EditorAction has put these three on the tool bar as well, so they are taken off again and
    // attached to the editor.
    for (QAction* action : {actIndent, actOutdent, actShowStructure}) {
        tlbText->removeAction(action);
        edtHTML->addAction(action);
    }

    // Merges a format that holds just the one property set by apply, so making a word bold keeps
    // its italics and its background. The handlers copy this helper, because they run after the
    // constructor's locals are gone.
    const auto charFormat = [this](auto apply) {
        QTextCharFormat format;
        apply(format);
        edtHTML->mergeCurrentCharFormat(format);
    };
    // The handlers listen to triggered, not toggled: setChecked in UpdateActions does not emit
    // triggered, so showing the state of the text never formats it.
    connect(actBold, &QAction::triggered, this, [charFormat](bool on) {
        charFormat([on](QTextCharFormat& f) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
    });
    connect(actItalic, &QAction::triggered, this,
            [charFormat](bool on) { charFormat([on](QTextCharFormat& f) { f.setFontItalic(on); }); });
    connect(actUnderline, &QAction::triggered, this,
            [charFormat](bool on) { charFormat([on](QTextCharFormat& f) { f.setFontUnderline(on); }); });
    const std::pair<QAction*, Qt::Alignment> alignments[] = {{actAlignLeft, Qt::AlignLeft},
                                                             {actAlignCenter, Qt::AlignHCenter},
                                                             {actAlignRight, Qt::AlignRight},
                                                             {actAlignJustify, Qt::AlignJustify}};
    for (const auto& [action, alignment] : alignments) {
        // A structured binding cannot be captured by a lambda before C++20, hence the plain copy.
        const Qt::Alignment to = alignment;
        connect(action, &QAction::triggered, this, [this, to] { edtHTML->setAlignment(to); });
    }
    const auto list = [this](QTextListFormat::Style style, bool on) {
        QTextCursor cursor = edtHTML->textCursor();
        if (QTextList* current = cursor.currentList(); current && !on) {
            QTextBlockFormat block = cursor.blockFormat();
            current->remove(cursor.block());
            block.setIndent(0);
            cursor.setBlockFormat(block);
        } else if (on) {
            cursor.createList(style);
        }
        // Numbering and bullets are not in an exclusive group, so the buttons are read back from
        // the document here; otherwise both could stay checked after a change from one list style
        // to the other.
        UpdateActions();
    };
    connect(actNumbering, &QAction::triggered, this, [list](bool on) { list(QTextListFormat::ListDecimal, on); });
    connect(actBullets, &QAction::triggered, this, [list](bool on) { list(QTextListFormat::ListDisc, on); });
    const auto indent = [this](int delta) {
        QTextCursor cursor = edtHTML->textCursor();
        QTextBlockFormat block = cursor.blockFormat();
        // Keeps the indent from going negative: outdenting at level 0 gives max(0, -1) = 0.
        block.setIndent(std::max(0, block.indent() + delta));
        cursor.setBlockFormat(block);
    };
    connect(actIndent, &QAction::triggered, this, [indent] { indent(1); });
    connect(actOutdent, &QAction::triggered, this, [indent] { indent(-1); });
    // Changes only how the document is displayed, not its text. Switching off clears all option
    // flags, so a further flag set elsewhere would be lost here.
    connect(actShowStructure, &QAction::triggered, this, [this](bool on) {
        QTextOption option = edtHTML->document()->defaultTextOption();
        option.setFlags(on ? QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators
                           : QTextOption::Flags());
        edtHTML->document()->setDefaultTextOption(option);
    });
    connect(actOCL, &QAction::triggered, this, [this] { RunReported([this] { actOCLExecute(); }); });
    // activated comes only from a choice by the user. currentIndexChanged would also fire when
    // UpdateActions sets the box, and each cursor move could then restyle a paragraph.
    connect(cmbStyles, &QComboBox::activated, this, [this] { RunReported([this] { cmbStylesChange(); }); });
    // Both signals are needed: the cursor moves without a change to the text, and formatting a
    // selection changes the document without moving the cursor.
    connect(edtHTML, &QTextEdit::cursorPositionChanged, this, [this] { edtHTMLCursorMoved(); });
    connect(edtHTML, &QTextEdit::textChanged, this, [this] { edtHTMLDocumentChanged(); });

    auto* htmlLayout = new QVBoxLayout(tabHTML);
    htmlLayout->setContentsMargins(0, 0, 0, 0);
    memHTML = new TKernMemo(tabHTML, "memHTML");
    memHTML->setObjectName("memHTML");
    memHTML->KernProperties().SetExpression("text");
    memHTML->Binding().SetKernHandle(&KernExpressionHandle);
    htmlLayout->addWidget(memHTML);
}

// The body runs before members and bases are destroyed, so the controls go while the renderers and
// the handle they were given still exist.
TfrmTextbaustein::~TfrmTextbaustein() { delete pnlStandard; }

// The form owns the action and the tool bar merely shows it, so removing it from the bar does not
// delete it. tlbText must exist before the first call.
QAction* TfrmTextbaustein::EditorAction(const char* name, const char* caption, bool checkable) {
    auto* action = new QAction(FormText(caption), this);
    action->setObjectName(name);
    action->setCheckable(checkable);
    action->setToolTip(FormText(caption));
    tlbText->addAction(action);
    return action;
}

void TfrmTextbaustein::FormCreate() {
    TfrmUserEintrag::FormCreate();
    // Until this line styles_ is empty: cmbStylesChange then applies nothing and UpdateActions
    // leaves the style box alone. The call below brings the box in line with the text.
    styles_ = textbaustein::BlockStyles();
    UpdateActions();
}

void TfrmTextbaustein::cmbStylesChange() {
    const int index = cmbStyles->currentIndex();
    // The index must exist in styles_ too, not just in the box. Entry 2, for example, applies
    // styles_[2].
    if (index >= 0 && index < static_cast<int>(styles_.size()) && !edtHTML->isReadOnly() &&
        edtHTML->textCursor().block().isValid())
        textbaustein::SetBlockStyle(edtHTML->textCursor(), styles_[static_cast<size_t>(index)]);
    // Runs even if no style was applied, so typing goes on in the text and not in the drop-down.
    edtHTML->setFocus();
}

void TfrmTextbaustein::edtHTMLCursorMoved() { UpdateActions(); }

void TfrmTextbaustein::edtHTMLDocumentChanged() { UpdateActions(); }

void TfrmTextbaustein::actOCLExecute() {
    if (edtHTML->isReadOnly()) return;
    // The present state is read from the document, not from the button, which Qt has already
    // flipped by the time triggered arrives. actOCLUpdate then sets the button to what the text
    // really holds.
    textbaustein::ToggleOcl(*edtHTML, edtHTML->textCursor(), textbaustein::OclAt(*edtHTML, edtHTML->textCursor()));
    actOCLUpdate();
}

void TfrmTextbaustein::actOCLUpdate() { actOCL->setChecked(textbaustein::OclAt(*edtHTML, edtHTML->textCursor())); }

// Reads the document and writes only to the controls. It must not edit the text, as textChanged
// calls it and would start it again.
void TfrmTextbaustein::UpdateActions() {
    const QTextCursor cursor = edtHTML->textCursor();
    if (cursor.block().isValid()) {
        const std::string style = textbaustein::BlockStyle(cursor);
        // A style missing from the list leaves the box on its last entry.
        const auto found = std::find(styles_.begin(), styles_.end(), style);
        if (found != styles_.end()) cmbStyles->setCurrentIndex(static_cast<int>(found - styles_.begin()));
    }
    const QTextCharFormat format = cursor.charFormat();
    // Weights above bold count as bold too; medium weights do not.
    actBold->setChecked(format.fontWeight() >= QFont::Bold);
    actItalic->setChecked(format.fontItalic());
    actUnderline->setChecked(format.fontUnderline());
    const Qt::Alignment alignment = cursor.blockFormat().alignment();
    if (alignment & Qt::AlignHCenter) actAlignCenter->setChecked(true);
    else if (alignment & Qt::AlignRight) actAlignRight->setChecked(true);
    else if (alignment & Qt::AlignJustify) actAlignJustify->setChecked(true);
    else actAlignLeft->setChecked(true);
    QTextList* list = cursor.currentList();
    actNumbering->setChecked(list && list->format().style() == QTextListFormat::ListDecimal);
    actBullets->setChecked(list && list->format().style() == QTextListFormat::ListDisc);
    actOCLUpdate();
    // Edits through a cursor work even in a read-only QTextEdit, so the formatting handlers
    // without a check of their own depend on their action being disabled here.
    const bool editable = !edtHTML->isReadOnly();
    cmbStyles->setEnabled(editable);
    for (QAction* action : tlbText->actions())
        if (action != actShowStructure) action->setEnabled(editable);
    // These two are no longer on the tool bar, so the loop above does not reach them.
    // actShowStructure stays enabled, since it changes only the display.
    for (QAction* action : {actIndent, actOutdent}) action->setEnabled(editable);
}

// ------------------------------------------------------------------ the list

TfrmTextbausteinList::TfrmTextbausteinList() { setObjectName("frmTextbausteinList"); }

std::vector<TDesignColumn> TfrmTextbausteinList::DesignColumns() {
    using fieldrows::Column;
    std::vector<TDesignColumn> columns{Column("bezeichnung", "Bezeichnung", 262), Column("autor", "Autor", 98),
                                       Column("aktiv", "", 39), Column("inbearbeitung", "in Bearbeitung", 74)};
    columns[2].Caption.clear();
    // The flag columns are found by position, 2 for "aktiv" and 3 for "inbearbeitung", as is the
    // caption cleared above; reordering the columns means changing these numbers. Without
    // dbmMultilizer they get no renderer.
    for (size_t flag : {2u, 3u}) columns[flag].Renderer = dbmMultilizer() ? &dbmMultilizer()->rndTranslate() : nullptr;
    return columns;
}

TFormClass TextbausteinFormClass() { return ProvidedFormClass<TfrmTextbaustein>(); }
TFormClass TextbausteinListFormClass() { return ProvidedFormClass<TfrmTextbausteinList>(); }

}  // namespace kalmor
