/*
 * Lets the user edit a report layout in a dialog with three pages: data views, a drawn canvas of
 * bands and labels, and the layout as text. The form owns the layout, and canvas, property panel
 * and data windows work on that same object through pointers and indexes. An edit changes the
 * layout first, then rebuilds the canvas rows, refreshes the property panel where needed and
 * finally updates the title through LayoutChanged. When the form may have replaced its layout, the
 * canvas must get the new one through SetLayout before the other parts are refreshed, since its
 * selection points into the old bands.
 */
#include "gui/designer/ReportDesigner.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "foundation/TranslationManager.h"
#include "kern/KernRTInfo.h"
#include "kern/xonAttributes.h"
#include "gui/designer/DataDialogs.h"
#include "gui/dialogs/MessageDialogs.h"
#include "gui/forms/EditCondition.h"
#include "gui/forms/PageSetupDialog.h"
#include "gui/platform/QtText.h"
#include "gui/shell/ReportPreview.h"
#include "ocl/KernOclTypeAccess.h"
#include "reports/engine/LayoutText.h"
#include "reports/service/ReportRun.h"
#include "reports/engine/DesignerDataViews.h"
#include "reports/forms/DesignableFormBase.h"

namespace kalmor {

namespace {

// Wraps Translate for Qt widgets; the German source text doubles as the translation key, so
// changing a literal here also changes which translation is looked up.
QString Tr(const char* text) { return ToQString(Translate(text)); }

// Rounds to the half-millimetre grid used while dragging: 12.3 becomes 24.6, rounds to 25 and
// gives 12.5, whereas 12.2 gives 12.0.
double Snap(double mm) { return std::round(mm * 2) / 2; }

// Lists one detail band with what belongs to it in printing order. Group headers run from first to
// last and group footers in reverse, so groups A and B give A head, B head, the detail, B foot, A
// foot. Attached bands are indented one step deeper than the detail, and a sub-detail recurses
// with that deeper level, which puts its own header two steps in.
void AddDetailRows(TReportBand& band, int depth, std::vector<TDesignBandRow>& rows) {
    const auto add = [&](TReportBand* b, int d) {
        // Header, footer and group bands are optional, so null pointers are skipped here. The last
        // value is the row's Top, which stays 0 until the canvas computes it in Rebuild.
        if (b) rows.push_back({b, d, 0});
    };
    add(band.Header.get(), depth + 1);
    for (TReportGroup& group : band.Groups) add(group.Header.get(), depth + 1);
    add(&band, depth);
    for (auto& child : band.Children) add(child.get(), depth + 1);
    for (auto& sub : band.SubDetails) AddDetailRows(*sub, depth + 1, rows);
    for (auto group = band.Groups.rbegin(); group != band.Groups.rend(); ++group) add(group->Footer.get(), depth + 1);
    add(band.Footer.get(), depth + 1);
}

// Returns the untranslated caption; BandCaption passes it to Translate. The return after the
// switch covers a value that is none of the listed kinds.
const char* KindCaption(TBandKind kind) {
    switch (kind) {
        case TBandKind::Title: return "Titel";
        case TBandKind::PageHeader: return "Seitenkopf";
        case TBandKind::PageFooter: return "Seitenfuss";
        case TBandKind::Summary: return "Zusammenfassung";
        case TBandKind::Detail: return "Detail";
        case TBandKind::Header: return "Kopf";
        case TBandKind::Footer: return "Fuss";
        case TBandKind::GroupHeader: return "Gruppenkopf";
        case TBandKind::GroupFooter: return "Gruppenfuss";
        case TBandKind::Child: return "Anhang";
    }
    return "Detail";
}

// Picks the text that stands for a label on the canvas, where no data is evaluated. The order of
// the tests is the precedence: system data, sum, fixed caption, expression, engine expression, and
// at last the name. A label with both a caption and an expression therefore shows the caption, and
// one with only the expression Preis shows [Preis].
std::string LabelText(const TReportLabel& label) {
    switch (label.System) {
        case TSystemData::PageNumber: return Translate("<Seite>");
        case TSystemData::PageCount: return Translate("<Seitenzahl>");
        case TSystemData::Date: return Translate("<Datum>");
        case TSystemData::PageOfPages: return Translate("<Seite x von y>");
        default: break;
    }
    if (!label.SumOf.empty()) return "Σ " + label.SumOf;
    if (!label.Caption.empty()) return label.Caption;
    if (!label.Expression.empty()) return "[" + label.Expression + "]";
    if (!label.EngineExpression.empty()) return "{" + label.EngineExpression + "}";
    return label.Name;
}

const std::vector<std::string>& AlignCaptions() { return FieldAlignmentChoices(); }

// AlignIndex and AlignOf are inverses and rely on the alignment choices being listed as left,
// centre, right. If that order changes, both must change with it, or the property panel would set
// a different alignment from the one it shows.
int AlignIndex(TLabelAlign align) { return align == TLabelAlign::Center ? 1 : align == TLabelAlign::Right ? 2 : 0; }
TLabelAlign AlignOf(int index) {
    return index == 1 ? TLabelAlign::Center : index == 2 ? TLabelAlign::Right : TLabelAlign::Left;
}

}  // namespace

// Flattens the layout into the rows the canvas draws from top to bottom. The summary comes before
// the page footer because the footer closes the page. The rows hold plain pointers to bands owned
// by the layout, so the list must be built again after bands are added, removed or replaced.
std::vector<TDesignBandRow> DesignBandRows(TReportLayout& layout) {
    std::vector<TDesignBandRow> rows;
    if (layout.Title) rows.push_back({layout.Title.get(), 0, 0});
    if (layout.PageHeader) rows.push_back({layout.PageHeader.get(), 0, 0});
    for (auto& detail : layout.Details) AddDetailRows(*detail, 0, rows);
    if (layout.Summary) rows.push_back({layout.Summary.get(), 0, 0});
    if (layout.PageFooter) rows.push_back({layout.PageFooter.get(), 0, 0});
    return rows;
}

// Gives, for a detail named Band1 fed by Daten1, the text "Detail: Band1  (Datenquelle Daten1)"
// before translation; the bracket is dropped when the band has no pipeline.
std::string BandCaption(const TReportBand& band) {
    std::string caption = Translate(KindCaption(band.Kind)) + ": " + band.Name;
    if (!band.PipelineName.empty()) caption += "  (" + Translate("Datenquelle") + " " + band.PipelineName + ")";
    return caption;
}

// ---------------------------------------------------------- TRbLayoutCanvas

TRbLayoutCanvas::TRbLayoutCanvas(QWidget* parent) : QWidget(parent) {
    // Strong focus lets the canvas receive the arrow and Delete keys after a click or by tabbing.
    // Mouse tracking delivers moves without a pressed button, which mouseMoveEvent needs to change
    // the cursor over the resize corner.
    setObjectName("LayoutCanvas");
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

// Takes over a layout, or none when null. The selection is cleared before Rebuild because the old
// band pointer may belong to a layout that is gone. OnSelect is not called, so the caller has to
// refresh the property panel itself.
void TRbLayoutCanvas::SetLayout(TReportLayout* layout) {
    layout_ = layout;
    band_ = nullptr;
    label_ = -1;
    Rebuild();
}

// Recomputes the rows and their pixel positions after a change to bands, heights or page size. The
// selection survives if its band is still among the rows; the band is looked up by address, so
// band_ is not dereferenced until it has been found.
void TRbLayoutCanvas::Rebuild() {
    rows_ = layout_ ? DesignBandRows(*layout_) : std::vector<TDesignBandRow>{};
    int y = kMargin;
    bool found = false;
    for (TDesignBandRow& row : rows_) {
        row.Top = y;
        // A row takes the caption strip, the band's height in pixels and a gap of 2 pixels.
        // BandRect rounds the height in the same way, so the two must stay in step or the rows
        // would overlap.
        y += kStrip + static_cast<int>(std::lround(row.Band->Height * kScale)) + 2;
        if (row.Band == band_) found = true;
    }
    if (!found) {
        band_ = nullptr;
        label_ = -1;
    }
    // Labels may have been deleted since the last build; an index past the end falls back to
    // selecting the band itself.
    if (band_ && label_ >= static_cast<int>(band_->Labels.size())) label_ = -1;
    // The scroll area does not resize the canvas, so the minimum size is what makes it grow with
    // the content: Qt enlarges a widget that is smaller than its new minimum.
    setMinimumSize(ContentWidth() + 2 * kMargin, y + kMargin);
    update();
}

// Width of the printable area in pixels, that is, page width less both side margins. A page 210 mm
// wide with margins of 10 mm gives 190 mm times kScale. The 400 is a stand-by width for a canvas
// without a layout.
int TRbLayoutCanvas::ContentWidth() const {
    if (!layout_) return 400;
    const TPageSetup& p = layout_->Page;
    return static_cast<int>(std::lround((p.PageWidth() - p.Left - p.Right) * kScale));
}

// Returns null when nothing or only a band is selected. The pointer leads into the band's label
// vector, so adding or erasing labels invalidates it and it should not be kept across such a
// change.
TReportLabel* TRbLayoutCanvas::SelectedLabel() const {
    if (!band_ || label_ < 0 || label_ >= static_cast<int>(band_->Labels.size())) return nullptr;
    return &band_->Labels[static_cast<size_t>(label_)];
}

// Sets the selection and reports it through OnSelect, even if it is the same as before. A label of
// -1 means the band itself, and without a band the label is forced to -1 so that the two fields
// stay consistent.
void TRbLayoutCanvas::Select(TReportBand* band, int label) {
    band_ = band;
    label_ = band ? label : -1;
    update();
    if (OnSelect) OnSelect();
}

// Gives the white area below the caption strip. A band that is not among the rows yields a null
// rectangle, which LabelRect tests for; the minimum height of 1 pixel keeps a band of height 0
// from looking like that case.
QRect TRbLayoutCanvas::BandRect(const TReportBand* band) const {
    for (const TDesignBandRow& row : rows_)
        if (row.Band == band)
            return QRect(kMargin, row.Top + kStrip, ContentWidth(),
                         std::max(1, static_cast<int>(std::lround(band->Height * kScale))));
    return {};
}

// Converts a label's position from millimetres within its band to canvas pixels. At least 3 pixels
// in both directions keep very thin labels, such as rules, visible and clickable. An unknown band
// or an index out of range gives a null rectangle.
QRect TRbLayoutCanvas::LabelRect(const TReportBand* band, int label) const {
    const QRect area = BandRect(band);
    if (area.isNull() || label < 0 || label >= static_cast<int>(band->Labels.size())) return {};
    const TLabelStyle& s = band->Labels[static_cast<size_t>(label)].Style;
    return QRect(area.left() + static_cast<int>(std::lround(s.X * kScale)),
                 area.top() + static_cast<int>(std::lround(s.Y * kScale)),
                 std::max(3, static_cast<int>(std::lround(s.Width * kScale))),
                 std::max(3, static_cast<int>(std::lround(s.Height * kScale))));
}

void TRbLayoutCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xD8, 0xDB, 0xE0));
    for (const TDesignBandRow& row : rows_) {
        const QRect strip(kMargin, row.Top, ContentWidth(), kStrip);
        // The strip is highlighted only when the band itself is selected; with a selected label
        // the frame around that label shows the selection instead.
        const bool selectedBand = row.Band == band_ && label_ < 0;
        p.fillRect(strip, selectedBand ? QColor(0x9C, 0xC3, 0xE6) : QColor(0xC4, 0xCB, 0xD6));
        p.setPen(QColor(0x20, 0x28, 0x38));
        QFont stripFont = font();
        stripFont.setPointSizeF(8);
        p.setFont(stripFont);
        p.drawText(strip.adjusted(4 + 12 * row.Depth, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   ToQString(BandCaption(*row.Band)));
        const QRect area = BandRect(row.Band);
        p.fillRect(area, Qt::white);
        p.setPen(QPen(QColor(0xB0, 0xB6, 0xC0), 1, Qt::DotLine));
        // With a pen one pixel wide, drawRect paints one pixel beyond the given width and height,
        // so the rectangle is shrunk to keep the frame inside the band.
        p.drawRect(area.adjusted(0, 0, -1, -1));
        for (int i = 0; i < static_cast<int>(row.Band->Labels.size()); ++i) {
            const TReportLabel& label = row.Band->Labels[static_cast<size_t>(i)];
            const QRect r = LabelRect(row.Band, i);
            // A rule is drawn as a line along the top edge of its rectangle, whatever its height,
            // and has no text or grey frame.
            if (label.Style.Rule) {
                p.setPen(QPen(Qt::black, 1));
                p.drawLine(r.topLeft(), r.topRight());
            } else {
                QFont f(ToQString(label.Style.Font == "Arial" ? std::string("Liberation Sans") : label.Style.Font));
                // The font size is in points and one point is 25.4 / 72 = 0.3528 mm, so the text
                // scales with the canvas: 10 points become 3.528 mm times kScale. The lower limit
                // of 6 pixels keeps small print legible.
                f.setPixelSize(std::max(6, static_cast<int>(std::lround(label.Style.Size * 0.3528 * kScale))));
                f.setBold(label.Style.Bold);
                p.setFont(f);
                // Black marks a label with a fixed caption or system data; the others, whose text
                // is a bracketed expression, a sum or just the name, are drawn in blue.
                p.setPen(label.Caption.empty() && label.System == TSystemData::None ? QColor(0x10, 0x40, 0x90)
                                                                                      : QColor(Qt::black));
                const Qt::Alignment align = label.Style.Align == TLabelAlign::Right    ? Qt::AlignRight
                                            : label.Style.Align == TLabelAlign::Center ? Qt::AlignHCenter
                                                                                       : Qt::AlignLeft;
                p.drawText(r.adjusted(1, 0, -1, 0), static_cast<int>(align | Qt::AlignVCenter),
                           ToQString(LabelText(label)));
                p.setPen(QPen(QColor(0xC8, 0xCC, 0xD2), 1));
                p.drawRect(r.adjusted(0, 0, -1, -1));
            }
            if (row.Band == band_ && i == label_) {
                p.setPen(QPen(QColor(0x00, 0x60, 0xD0), 2));
                p.drawRect(r.adjusted(0, 0, -1, -1));
                // The filled square marks the corner for resizing. It covers 7 by 7 pixels and
                // reaches one pixel past the lower right corner of the label.
                p.fillRect(QRect(r.right() - 5, r.bottom() - 5, 7, 7), QColor(0x00, 0x60, 0xD0));
            }
        }
    }
    if (rows_.empty()) {
        p.setPen(Qt::black);
        p.drawText(rect(), Qt::AlignCenter, Tr("Der Bericht hat keine Bänder."));
    }
}

// Finds what was clicked, selects it and, for the left button, prepares a drag. A hit on a band
// but on none of its labels selects the band, and a click outside the bands clears the selection.
void TRbLayoutCanvas::mousePressEvent(QMouseEvent* event) {
    setFocus();
    const QPoint at = event->position().toPoint();
    drag_ = TDrag::None;
    dragMoved_ = false;
    for (const TDesignBandRow& row : rows_) {
        const QRect area = BandRect(row.Band);
        // Joins the caption strip and the area below it, so a click on the strip selects the band
        // as well.
        const QRect whole(area.left(), row.Top, area.width(), area.bottom() - row.Top + 1);
        if (!whole.contains(at)) continue;
        // The selected label first, so that its corner can be taken where
        // another label lies close; then the topmost.
        std::vector<int> order;
        if (row.Band == band_ && label_ >= 0) order.push_back(label_);
        // Labels are painted in index order, so the last one lies on top; counting down finds it
        // first. The selected label turns up a second time here, which changes nothing because it
        // has been tested already.
        for (int i = static_cast<int>(row.Band->Labels.size()); i-- > 0;) order.push_back(i);
        for (const int i : order) {
            const QRect exact = LabelRect(row.Band, i);
            // The hit area is 2 pixels larger at the left and top and 3 at the right and bottom,
            // so a rule only 3 pixels high can be caught over a height of 8.
            const QRect r = exact.adjusted(-2, -2, 3, 3);
            if (!r.contains(at)) continue;
            Select(row.Band, i);
            if (event->button() == Qt::LeftButton) {
                // The distance is the sum of the horizontal and vertical offsets from the corner:
                // 3 across and 5 down make 8 and still resize, while 4 and 5 move the label. It is
                // measured from the exact rectangle, not the widened one.
                drag_ = (at - exact.bottomRight()).manhattanLength() <= 8 ? TDrag::Resize : TDrag::Move;
                dragFrom_ = at;
                // The style at the time of the press is kept, and the moves are computed from it
                // rather than from the previous step. Otherwise the rounding to the grid would
                // swallow small mouse movements.
                dragStart_ = row.Band->Labels[static_cast<size_t>(i)].Style;
            }
            return;
        }
        Select(row.Band, -1);
        return;
    }
    Select(nullptr, -1);
}

void TRbLayoutCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    TReportLabel* label = SelectedLabel();
    // Without a running drag the method only sets the cursor, using the same distance of 8 pixels
    // as mousePressEvent, so the cursor shows beforehand whether a press will resize.
    if (drag_ == TDrag::None || !label || !(event->buttons() & Qt::LeftButton)) {
        bool corner = false;
        if (label) corner = (at - LabelRect(band_, label_).bottomRight()).manhattanLength() <= 8;
        setCursor(corner ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
        return;
    }
    // Converts the whole way since the press into millimetres. A label that started at 10 and was
    // dragged 3.3 mm lands on Snap(13.3) = 13.5. Position stops at 0 and size at 1 mm, but there
    // is no limit towards the right or bottom.
    const double dx = (at.x() - dragFrom_.x()) / kScale;
    const double dy = (at.y() - dragFrom_.y()) / kScale;
    TLabelStyle& s = label->Style;
    if (drag_ == TDrag::Move) {
        s.X = std::max(0.0, Snap(dragStart_.X + dx));
        s.Y = std::max(0.0, Snap(dragStart_.Y + dy));
    } else {
        s.Width = std::max(1.0, Snap(dragStart_.Width + dx));
        s.Height = std::max(1.0, Snap(dragStart_.Height + dy));
    }
    // Once set, the flag stays set for the rest of the drag, even if the label returns to its
    // start. Until the release only the canvas is repainted; OnChange would rebuild the property
    // panel on every mouse move.
    dragMoved_ = dragMoved_ || s.X != dragStart_.X || s.Y != dragStart_.Y || s.Width != dragStart_.Width ||
                 s.Height != dragStart_.Height;
    update();
}

void TRbLayoutCanvas::mouseReleaseEvent(QMouseEvent*) {
    // The flag is copied and the drag state reset before Changed runs, so the callbacks find the
    // drag finished. A plain click leaves the flag false and reports no change.
    const bool moved = dragMoved_;
    drag_ = TDrag::None;
    dragMoved_ = false;
    if (moved) Changed();
}

// Arrow keys move the selected label by half a millimetre, and with Shift they change its size.
// The step is added without snapping, so a label at 10.3 goes to 10.8 and keeps its offset from
// the grid. Keys that are not handled go to the base class, which lets the dialog react to them,
// for example to Escape.
void TRbLayoutCanvas::keyPressEvent(QKeyEvent* event) {
    TReportLabel* label = SelectedLabel();
    if (!label) return QWidget::keyPressEvent(event);
    const bool resize = event->modifiers() & Qt::ShiftModifier;
    TLabelStyle& s = label->Style;
    double dx = 0, dy = 0;
    switch (event->key()) {
        case Qt::Key_Left: dx = -0.5; break;
        case Qt::Key_Right: dx = 0.5; break;
        case Qt::Key_Up: dy = -0.5; break;
        case Qt::Key_Down: dy = 0.5; break;
        case Qt::Key_Delete: {
            band_->Labels.erase(band_->Labels.begin() + label_);
            TReportBand* band = band_;
            // After the erase label_ would name the following label, so the selection moves to the
            // band before the change is reported. This also makes the panel drop editors that
            // refer to the removed label by its index.
            Select(band, -1);
            Changed();
            return;
        }
        default: return QWidget::keyPressEvent(event);
    }
    if (resize) {
        s.Width = std::max(1.0, s.Width + dx);
        s.Height = std::max(1.0, s.Height + dy);
    } else {
        s.X = std::max(0.0, s.X + dx);
        s.Y = std::max(0.0, s.Y + dy);
    }
    Changed();
}

// Reports a finished change to the owner. The designer answers with Rebuild, a new property panel
// and a new title, so this belongs after the layout has reached its final state.
void TRbLayoutCanvas::Changed() {
    update();
    if (OnChange) OnChange();
}

// ----------------------------------------------------------- TfrmRbDesigner

TfrmRbDesigner::TAsk& TfrmRbDesigner::Ask() {
    static TAsk ask = [](QWidget* parent, const std::string& question) {
        return ShowMessageBox(parent, question, Translate("Bericht Designer"),
                              {TMsgButtons::YesNoCancel, TMsgIcon::Question, 0});
    };
    return ask;
}

// Replaceable in the same way as Ask. The flag selects the save or the open dialog, and a
// cancelled dialog gives an empty path, which the callers take as the sign to stop.
TfrmRbDesigner::TChooseFile& TfrmRbDesigner::ChooseFile() {
    static TChooseFile choose = [](QWidget* parent, bool save) {
        const QString filter = Tr("Berichtvorlagen (*.txt);;Alle Dateien (*)");
        const QString path = save ? QFileDialog::getSaveFileName(parent, Tr("In Datei exportieren"), QString(), filter)
                                  : QFileDialog::getOpenFileName(parent, Tr("Aus Datei importieren"), QString(), filter);
        return FromQString(path);
    };
    return choose;
}

TfrmRbDesigner::TfrmRbDesigner(TrbQorBase& form, QWidget* parent)
    : QDialog(parent), form_(form), menu_(new QMenuBar(this)), pages_(new QTabWidget) {
    setObjectName("ppDesigner");
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setMenuBar(menu_);
    main->addWidget(pages_);
    pages_->setObjectName("Pages");
    auto* data = new QWidget;
    auto* design = new QWidget;
    source_ = new QPlainTextEdit;
    source_->setObjectName("Quelltext");
    source_->setReadOnly(true);
    source_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono("DejaVu Sans Mono");
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(9);
    source_->setFont(mono);
    pages_->addTab(data, Tr("Daten"));
    pages_->addTab(design, Tr("Entwurf"));
    pages_->addTab(source_, Tr("Quelltext"));
    // The page builders create the widgets that the calls further down fill: dataSurface_ for
    // RebuildDataViews and fieldChoice_ for RebuildFieldChoice. They must therefore run first.
    BuildMenu();
    BuildDataPage(data);
    BuildLayoutPage(design);
    pages_->setCurrentIndex(1);
    // The text page is written afresh when it is opened, since LayoutChanged skips it while it is
    // hidden. The number 2 is its position among the tabs and is used in LayoutChanged too, so
    // reordering the tabs affects both places.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 2) RefreshSource();
    });
    RebuildDataViews();
    RebuildFieldChoice();
    RefreshSource();
    LayoutChanged();
    resize(1060, 760);
}

TfrmRbDesigner::~TfrmRbDesigner() = default;

// Asks the form on each call instead of keeping a pointer, because importing or discarding changes
// can give the form another layout. The canvas does keep a pointer and has to be told through
// SetLayout.
TReportLayout& TfrmRbDesigner::Layout() const { return form_.GetReport(); }

void TfrmRbDesigner::BuildMenu() {
    QMenu* file = menu_->addMenu(Tr("&Datei"));
    file->setObjectName("MainMenu1");
    // Actions are looked up by the untranslated caption, which must match the entry from
    // DesignerFileMenu exactly, including the ampersand and the dots. An entry without a match
    // still appears in the menu but does nothing; an empty caption becomes a separator.
    const std::map<std::string, std::pair<const char*, std::function<void()>>> handlers = {
        {"&Speichern", {"mnuSpeichern", [this] { Save(); }}},
        {"Aus Datei importieren...", {"mnuImport", [this] { ImportFromFile(); }}},
        {"In Datei exportieren...", {"mnuSaveToFile", [this] { ExportToFile(); }}},
        {"Seite einrichten...", {"Seiteeinrichten1", [this] { PageSetup(); }}},
        {"&Drucken", {"mnuDrucken", [this] { form_.Print(); }}},
        {"Schliessen", {"itmClose", [this] { close(); }}},
    };
    for (const TDesignerMenuItem& item : DesignerFileMenu()) {
        if (!*item.Caption) {
            file->addSeparator();
            continue;
        }
        QAction* action = file->addAction(ToQString(Translate(item.Caption)));
        if (item.ShortCut && *item.ShortCut) action->setShortcut(QKeySequence(QString::fromUtf8(item.ShortCut)));
        const auto found = handlers.find(item.Caption);
        if (found == handlers.end()) continue;
        action->setObjectName(found->second.first);
        connect(action, &QAction::triggered, this, found->second.second);
    }
    QMenu* data = menu_->addMenu(Tr("D&aten"));
    data->setObjectName("mnuDaten");
    QAction* newView = data->addAction(Tr("Neue Datenansicht"));
    newView->setObjectName("mnuNewDataView");
    connect(newView, &QAction::triggered, this, [this] { NewDataView(); });
    QMenu* report = menu_->addMenu(Tr("&Bericht"));
    report->setObjectName("mnuBericht");
    QAction* preview = report->addAction(Tr("&Vorschau"));
    preview->setObjectName("mnuVorschau");
    preview->setShortcut(QKeySequence(Qt::Key_F9));
    connect(preview, &QAction::triggered, this, [this] { Preview(); });
}

namespace {

// A page of the designer: a bar of buttons above its content.
QVBoxLayout* PageWithBar(QWidget* page, QHBoxLayout*& bar) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // The bar is handed back without being added to the page's layout. The caller fills it and
    // must add it before the content, because the vertical layout stacks its items in the order
    // they are added.
    bar = new QHBoxLayout;
    bar->setContentsMargins(6, 6, 6, 0);
    return layout;
}

}  // namespace

void TfrmRbDesigner::BuildDataPage(QWidget* page) {
    QHBoxLayout* bar = nullptr;
    QVBoxLayout* layout = PageWithBar(page, bar);
    auto* add = new QPushButton(Tr("Neue Datenansicht"));
    add->setObjectName("btnNewDataView");
    connect(add, &QPushButton::clicked, this, [this] { NewDataView(); });
    bar->addWidget(add);
    bar->addStretch(1);
    layout->addLayout(bar);
    auto* scroll = new QScrollArea;
    scroll->setObjectName("DataScroll");
    dataSurface_ = new QWidget;
    dataSurface_->setObjectName("DataSurface");
    // This minimum size is also the area in which RebuildDataViews and NewDataView place the
    // windows, as both read it back from the widget.
    dataSurface_->setMinimumSize(1600, 1000);
    // Without this setting a plain child widget does not paint its own background, and the window
    // colour set below would not show.
    dataSurface_->setAutoFillBackground(true);
    QPalette palette = dataSurface_->palette();
    palette.setColor(QPalette::Window, QColor(0xE4, 0xE7, 0xEB));
    dataSurface_->setPalette(palette);
    scroll->setWidget(dataSurface_);
    layout->addWidget(scroll, 1);
}

void TfrmRbDesigner::BuildLayoutPage(QWidget* page) {
    QHBoxLayout* bar = nullptr;
    QVBoxLayout* layout = PageWithBar(page, bar);
    auto* text = new QPushButton(Tr("Neuer Text"));
    text->setObjectName("btnNewText");
    fieldChoice_ = new QComboBox;
    fieldChoice_->setObjectName("cmbFields");
    fieldChoice_->setMinimumWidth(220);
    auto* field = new QPushButton(Tr("Feld einfügen"));
    field->setObjectName("btnAddField");
    auto* remove = new QPushButton(Tr("Löschen"));
    remove->setObjectName("btnDelete");
    auto* preview = new QPushButton(Tr("Vorschau"));
    preview->setObjectName("btnPreview");
    bar->addWidget(text);
    bar->addSpacing(12);
    bar->addWidget(fieldChoice_);
    bar->addWidget(field);
    bar->addSpacing(12);
    bar->addWidget(remove);
    bar->addStretch(1);
    bar->addWidget(preview);
    layout->addLayout(bar);
    connect(text, &QPushButton::clicked, this, [this] { AddText(); });
    connect(field, &QPushButton::clicked, this, [this] { AddField(); });
    connect(remove, &QPushButton::clicked, this, [this] { DeleteSelection(); });
    connect(preview, &QPushButton::clicked, this, [this] { Preview(); });

    auto* splitter = new QSplitter;
    auto* scroll = new QScrollArea;
    scroll->setObjectName("LayoutScroll");
    canvas_ = new TRbLayoutCanvas;
    // The layout is set before the callbacks are installed further down, so the first build runs
    // without them; the ShowProperties call at the end fills the panel for the first time.
    canvas_->SetLayout(&Layout());
    scroll->setWidget(canvas_);
    scroll->setWidgetResizable(false);
    splitter->addWidget(scroll);
    properties_ = new QWidget;
    properties_->setObjectName("Properties");
    properties_->setMinimumWidth(250);
    auto* propertyBox = new QVBoxLayout(properties_);
    auto* title = new QLabel(Tr("Eigenschaften"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    propertyBox->addWidget(title);
    propertyForm_ = new QFormLayout;
    propertyBox->addLayout(propertyForm_);
    propertyBox->addStretch(1);
    splitter->addWidget(properties_);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    layout->addWidget(splitter, 1);

    canvas_->OnSelect = [this] { ShowProperties(); };
    // Rebuild comes first because it checks the selection that ShowProperties reads. This callback
    // serves changes made on the canvas itself; the editors in the panel must not use it, as it
    // would delete them while their signal is being handled.
    canvas_->OnChange = [this] {
        canvas_->Rebuild();
        ShowProperties();
        LayoutChanged();
    };
    ShowProperties();
}

// Finds the type behind a data handle. The first class of the definition is used for the entries
// if there is one; without a definition, with an empty class list or for another handle, the type
// of the handle's present value decides.
TKernValueTypeInfo* TfrmRbDesigner::HandleType(const std::string& handle) const {
    // The entries are of the definition's first class, whatever the test
    // data holds.
    if (text::SameText(handle, "Eintraege") && form_.Definition && form_.Definition->KlassenMember()->Count() > 0)
        if (TKernClassRTInfo* entries = form_.Definition->KlassenMember()->Items(0))
            return entries->GetClassTypeInfo();
    return ocltypes::TypeOf(form_.HandleValue(handle));
}

TdaKernDataView& TfrmRbDesigner::WrapperFor(size_t index) {
    // The wrapper refers to its data view by index, so removing a view makes the wrappers behind
    // it wrong and calls for a full rebuild. Holding them through unique_ptr keeps their addresses
    // fixed while views_ grows, which matters because the windows are given references to them.
    auto view = std::make_unique<TdaKernDataView>(Layout(), index, form_.GetOclEngine(),
                                                  [this](const std::string& handle) { return HandleType(handle); });
    views_.push_back(std::move(view));
    return *views_.back();
}

void TfrmRbDesigner::RebuildDataViews() {
    // Never called from a handler of one of the windows (their removal is
    // posted), so they may go now, and their wrappers with them.
    for (TfrmRbKernToolWin* window : windows_) delete window;
    windows_.clear();
    views_.clear();
    std::vector<TDataViewPlace> places;
    const int width = dataSurface_->minimumWidth();
    const int height = dataSurface_->minimumHeight();
    for (size_t i = 0; i < Layout().DataViews.size(); ++i) {
        TdaKernDataView& view = WrapperFor(i);
        const size_t index = i;
        auto* window = new TfrmRbKernToolWin(
            dataSurface_, view,
            [this] {
                canvas_->Rebuild();
                RebuildFieldChoice();
                LayoutChanged();
            },
            [this, index] {
                // The removal waits until control is back in the event loop, because rebuilding
                // deletes the window whose handler is running now. Tying the timer to the dialog
                // cancels it if the dialog goes first, and the index is checked again because the
                // views may have changed in the meantime.
                QTimer::singleShot(0, this, [this, index] {
                    if (index >= Layout().DataViews.size()) return;
                    RemoveDataView(Layout(), index);
                    RebuildDataViews();
                    RebuildFieldChoice();
                    canvas_->Rebuild();
                    LayoutChanged();
                });
            });
        TDataViewPlace place = view.View().Place;
        // A width above 0 means the view has a stored place, which is fitted to the surface.
        // Otherwise a new place is chosen with regard to the windows set up so far, which is why
        // places is filled inside the loop.
        place = place.Width > 0 ? PlaceStoredDataViewWindow(place, width, height)
                                : PlaceNewDataViewWindow(places, width, height);
        // The window's caption, facts and buttons come on top of the
        // content height the place leaves for the field list.
        place.Height = std::max(place.Height, window->minimumSizeHint().height());
        window->setGeometry(place.Left, place.Top, place.Width, place.Height);
        places.push_back(place);
        // Qt keeps a child hidden if it is created after its parent has become visible, so windows
        // made by a later rebuild need this call.
        window->show();
        windows_.push_back(window);
    }
}

// Writes the window positions back into the layout. It has to run before the layout is saved or
// exported, or the positions of moved windows would be missing there.
void TfrmRbDesigner::StorePlaces() {
    for (TfrmRbKernToolWin* window : windows_) window->StorePlace();
}

void TfrmRbDesigner::RebuildFieldChoice() {
    const QSignalBlocker block(fieldChoice_);
    // The chosen text is remembered and looked up again after refilling, since the indexes may
    // have shifted. If the field no longer exists the first entry is taken, or none when the list
    // is empty.
    const QString present = fieldChoice_->currentText();
    fieldChoice_->clear();
    for (size_t v = 0; v < Layout().DataViews.size(); ++v) {
        const TReportDataView& view = Layout().DataViews[v];
        // Each entry carries its data view and field number packed into a QPoint: (1, 2) is the
        // third field of the second view. The numbers hold only for the present layout, so this
        // list must be refilled when views or fields change.
        for (size_t f = 0; f < view.Fields.size(); ++f)
            fieldChoice_->addItem(ToQString(view.Name + "." + view.Fields[f].Name),
                                  QVariant::fromValue(QPoint(static_cast<int>(v), static_cast<int>(f))));
    }
    const int index = fieldChoice_->findText(present);
    fieldChoice_->setCurrentIndex(index >= 0 ? index : (fieldChoice_->count() ? 0 : -1));
}

// Finds an editor by its caption in the current language and returns null if there is none. Some
// rows have no label, such as the word wrap box with its empty caption, hence the check on the
// item.
QWidget* TfrmRbDesigner::Property(const std::string& caption) const {
    for (int row = 0; row < propertyForm_->rowCount(); ++row) {
        auto* label = qobject_cast<QLabel*>(propertyForm_->itemAt(row, QFormLayout::LabelRole)
                                                ? propertyForm_->itemAt(row, QFormLayout::LabelRole)->widget()
                                                : nullptr);
        if (label && FromQString(label->text()) == Translate(caption))
            return propertyForm_->itemAt(row, QFormLayout::FieldRole)->widget();
    }
    return nullptr;
}

// Builds the panel anew for the selected label, the selected band or nothing. Removing a row also
// deletes its widgets, so this must not be called straight from a signal of one of the editors;
// they call Rebuild and LayoutChanged instead.
void TfrmRbDesigner::ShowProperties() {
    while (propertyForm_->rowCount() > 0) propertyForm_->removeRow(0);
    TReportBand* band = canvas_->SelectedBand();
    TReportLabel* label = canvas_->SelectedLabel();
    const auto text = [this](const char* caption, const std::string& value, std::function<void(const std::string&)> set) {
        auto* edit = new QLineEdit(ToQString(value));
        // The value is stored when editing ends, through Enter or loss of focus, and not on every
        // keystroke.
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, set] {
            set(FromQString(edit->text()));
            canvas_->Rebuild();
            LayoutChanged();
        });
        propertyForm_->addRow(Tr(caption), edit);
    };
    const auto number = [this](const char* caption, double value, double low, double high,
                               std::function<void(double)> set) {
        auto* spin = new QDoubleSpinBox;
        spin->setRange(low, high);
        spin->setDecimals(1);
        spin->setSingleStep(0.5);
        spin->setValue(value);
        // Connected after the value is set, so filling the panel does not write anything back. A
        // stored 12.34 is shown as 12.3 but keeps its value until the user changes the field.
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this, set](double v) {
            set(v);
            canvas_->Rebuild();
            LayoutChanged();
        });
        propertyForm_->addRow(Tr(caption), spin);
    };
    if (label) {
        TReportBand* owner = band;
        const int index = static_cast<int>(label - owner->Labels.data());
        // Fetches the label by index on each use, because a pointer would break when the label
        // vector reallocates. The index stays right because adding or deleting a label ends in a
        // new selection, and that rebuilds the panel.
        const auto at = [owner, index]() -> TReportLabel& { return owner->Labels[static_cast<size_t>(index)]; };
        text("Name:", label->Name, [at](const std::string& v) { at().Name = v; });
        text("Text:", label->Caption, [at](const std::string& v) { at().Caption = v; });
        text("Expression:", label->Expression, [at](const std::string& v) { at().Expression = v; });
        text("Format:", label->DisplayFormat, [at](const std::string& v) { at().DisplayFormat = v; });
        number("Links (mm):", label->Style.X, 0, 1000, [at](double v) { at().Style.X = v; });
        number("Oben (mm):", label->Style.Y, 0, 1000, [at](double v) { at().Style.Y = v; });
        number("Breite (mm):", label->Style.Width, 1, 1000, [at](double v) { at().Style.Width = v; });
        number("Höhe (mm):", label->Style.Height, 1, 1000, [at](double v) { at().Style.Height = v; });
        auto* align = new QComboBox;
        for (const std::string& caption : AlignCaptions()) align->addItem(ToQString(Translate(caption)));
        align->setCurrentIndex(AlignIndex(label->Style.Align));
        connect(align, &QComboBox::currentIndexChanged, this, [this, at](int i) {
            at().Style.Align = AlignOf(i);
            // Alignment and bold do not affect row heights, so repainting is enough here and no
            // Rebuild is needed.
            canvas_->update();
            LayoutChanged();
        });
        propertyForm_->addRow(Tr("Ausrichtung:"), align);
        number("Schriftgrösse:", label->Style.Size, 4, 72, [at](double v) { at().Style.Size = v; });
        auto* bold = new QCheckBox(Tr("Fett"));
        bold->setChecked(label->Style.Bold);
        connect(bold, &QCheckBox::toggled, this, [this, at](bool on) {
            at().Style.Bold = on;
            canvas_->update();
            LayoutChanged();
        });
        propertyForm_->addRow(Tr("Schrift:"), bold);
        auto* wrap = new QCheckBox(Tr("Zeilenumbruch"));
        wrap->setObjectName("WordWrap");
        wrap->setChecked(label->Style.WordWrap);
        connect(wrap, &QCheckBox::toggled, this, [this, at](bool on) {
            at().Style.WordWrap = on;
            // The canvas is left alone because paintEvent does not take word wrap into account.
            LayoutChanged();
        });
        propertyForm_->addRow(QString(), wrap);
        auto* condition = new QPushButton(Tr("Bedingung..."));
        condition->setObjectName("Condition");
        condition->setCheckable(false);
        // A condition counts as set when both its pipeline and its field are given; the button
        // then shows them, for example Daten1.Menge, in place of its general caption.
        const bool has = !label->CondPipeline.empty() && !label->CondField.empty();
        condition->setText(has ? ToQString(label->CondPipeline + "." + label->CondField) : Tr("Bedingung..."));
        connect(condition, &QPushButton::clicked, this, [this, at] {
            if (EditCondition(Layout(), at(), WindowHandle())) {
                LayoutChanged();
                // Rebuilding the panel deletes this very button, so it is put off until its click
                // handler has returned.
                QTimer::singleShot(0, this, [this] { ShowProperties(); });
            }
        });
        propertyForm_->addRow(Tr("Bedingung:"), condition);
    } else if (band) {
        text("Name:", band->Name, [band](const std::string& v) { band->Name = v; });
        number("Höhe (mm):", band->Height, 1, 280, [band](double v) { band->Height = v; });
        if (band->Kind == TBandKind::Detail) {
            text("Expression:", band->Expression, [band](const std::string& v) { band->Expression = v; });
            auto* pipeline = new QComboBox;
            pipeline->addItem(QString());
            for (const TReportDataView& view : Layout().DataViews) pipeline->addItem(ToQString(view.Name));
            // A name that is not among the data views gives -1, which max turns into 0, the blank
            // entry. The signal is connected afterwards, so the band keeps its stored name until
            // the user picks another entry.
            pipeline->setCurrentIndex(std::max(0, pipeline->findText(ToQString(band->PipelineName))));
            connect(pipeline, &QComboBox::currentTextChanged, this, [this, band](const QString& name) {
                band->PipelineName = FromQString(name);
                canvas_->update();
                LayoutChanged();
            });
            propertyForm_->addRow(Tr("Datenquelle:"), pipeline);
        }
    } else {
        propertyForm_->addRow(new QLabel(Tr("Nichts ausgewählt.")));
    }
}

void TfrmRbDesigner::RefreshSource() {
    const QString textNow = ToQString(WriteLayoutText(Layout()));
    // The text is replaced only when it differs, since setting it would throw away the cursor
    // position and the scroll position of a reader.
    if (source_->toPlainText() != textNow) source_->setPlainText(textNow);
}

// Updates the title, with a star while the form reports unsaved changes, and is the last step of
// the editing actions. The source text is written only while its page is visible, which spares
// producing the whole text on each small edit.
void TfrmRbDesigner::LayoutChanged() {
    std::string title = Translate("Bericht Designer");
    if (!form_.Caption().empty()) title += " - " + form_.Caption();
    if (form_.LayoutChanged()) title += " *";
    setWindowTitle(ToQString(title));
    if (pages_->currentIndex() == 2) RefreshSource();
}

void TfrmRbDesigner::Save() {
    // The window positions must be in the layout before it is written. The source page is
    // refreshed afterwards even if it is hidden, as storing the places can alter the text.
    StorePlaces();
    form_.SaveLayout(form_.Definition);
    RefreshSource();
    LayoutChanged();
}

// Loads a layout from a chosen file and then refreshes everything that refers to it. After an
// error the message is shown and the same refresh still runs, so the views follow whatever layout
// the form holds at that point. SetLayout stands first because ShowProperties reads the selection
// from the canvas.
void TfrmRbDesigner::ImportFromFile() {
    const std::string path = ChooseFile()(this, false);
    if (path.empty()) return;
    try {
        form_.ImportLayout(path);
    } catch (const std::exception& error) {
        ShowMessageBox(this, error.what(), Translate("Bericht Designer"), {TMsgButtons::Ok, TMsgIcon::Error, 0});
    }
    canvas_->SetLayout(&Layout());
    RebuildDataViews();
    RebuildFieldChoice();
    ShowProperties();
    RefreshSource();
    LayoutChanged();
}

void TfrmRbDesigner::ExportToFile() {
    const std::string path = ChooseFile()(this, true);
    if (path.empty()) return;
    // Placed after the check of the path, so a cancelled file dialog leaves the layout untouched.
    // The title is updated even after a failed export, because storing the places may already have
    // changed the layout.
    StorePlaces();
    try {
        form_.ExportLayout(path);
    } catch (const std::exception& error) {
        ShowMessageBox(this, error.what(), Translate("Bericht Designer"), {TMsgButtons::Ok, TMsgIcon::Error, 0});
    }
    LayoutChanged();
}

void TfrmRbDesigner::PageSetup() {
    if (!EditPageSetup(Layout().Page)) return;
    // The page size and margins determine ContentWidth, so the rows and the canvas size have to be
    // computed again.
    canvas_->Rebuild();
    LayoutChanged();
}

void TfrmRbDesigner::NewDataView() {
    TReportDataView view;
    // Takes the first free number: with Daten1 and Daten3 present the new view becomes Daten2. The
    // names must differ because bands and the field list refer to a view by its name.
    for (int n = 1;; ++n) {
        view.Name = "Daten" + std::to_string(n);
        const auto& views = Layout().DataViews;
        if (std::none_of(views.begin(), views.end(), [&](const TReportDataView& v) { return v.Name == view.Name; }))
            break;
    }
    // This is the handle that HandleType resolves to the first class of the form's definition, so
    // a new view can offer fields even when no test data is loaded.
    view.Root = "Eintraege";
    view.Expression = "self";
    std::vector<TDataViewPlace> places;
    // The occupied places are read from the windows as they stand now, so the new one also takes
    // account of windows the user has moved.
    for (TfrmRbKernToolWin* window : windows_) places.push_back({window->x(), window->y(), window->width(), window->height()});
    view.Place = PlaceNewDataViewWindow(places, dataSurface_->minimumWidth(), dataSurface_->minimumHeight());
    Layout().DataViews.push_back(view);
    RebuildDataViews();
    RebuildFieldChoice();
    pages_->setCurrentIndex(0);
    LayoutChanged();
}

// Adds a text label at the top left of the selected band, or of the first band if none is
// selected. The name is numbered by the label count, so a band with three labels gets Text4.
void TfrmRbDesigner::AddText() {
    TReportBand* band = canvas_->SelectedBand();
    if (!band) {
        const auto& rows = canvas_->Rows();
        if (rows.empty()) return;
        band = rows.front().Band;
    }
    TReportLabel label;
    label.Name = "Text" + std::to_string(band->Labels.size() + 1);
    label.Caption = Translate("Text");
    label.Style.X = 0;
    label.Style.Y = 0;
    band->Labels.push_back(label);
    // Rebuild comes before Select so that the rows are current when the new label is chosen. The
    // band pointer stays valid, as only its label vector has grown.
    canvas_->Rebuild();
    canvas_->Select(band, static_cast<int>(band->Labels.size()) - 1);
    LayoutChanged();
}

void TfrmRbDesigner::AddField() {
    const QVariant data = fieldChoice_->currentData();
    // An empty field list has no current entry and so no data. The range checks below guard
    // against numbers that no longer fit the data views.
    if (!data.isValid()) return;
    const QPoint at = data.toPoint();
    if (at.x() < 0 || static_cast<size_t>(at.x()) >= Layout().DataViews.size()) return;
    const TReportDataView& view = Layout().DataViews[static_cast<size_t>(at.x())];
    if (at.y() < 0 || static_cast<size_t>(at.y()) >= view.Fields.size()) return;
    TReportBand* band = canvas_->SelectedBand();
    if (!band) {
        // Without a selected band the field goes to a band fed by its data view; if several match,
        // the last one in row order is taken. If there is none, nothing is inserted.
        for (const TDesignBandRow& row : canvas_->Rows())
            if (row.Band->PipelineName == view.Name) band = row.Band;
    }
    if (!band) return;
    double x = 0;
    // Places the field 2 mm to the right of the label reaching furthest right: with labels ending
    // at 30 and 45 mm the new one starts at 47. In an empty band it starts at 0.
    for (const TReportLabel& label : band->Labels) x = std::max(x, label.Style.X + label.Style.Width + 2);
    TReportLabel label = TxonLayoutFactory::CreateComponent(view.Fields[static_cast<size_t>(at.y())], x, 0.5);
    band->Labels.push_back(label);
    canvas_->Rebuild();
    canvas_->Select(band, static_cast<int>(band->Labels.size()) - 1);
    LayoutChanged();
}

// Deletes a selected label but leaves a band that is selected on its own alone. The label's
// position follows from its address within the vector; after the erase that pointer is no longer
// usable, so the selection is set back to the band.
void TfrmRbDesigner::DeleteSelection() {
    TReportBand* band = canvas_->SelectedBand();
    TReportLabel* label = canvas_->SelectedLabel();
    if (!band || !label) return;
    band->Labels.erase(band->Labels.begin() + (label - band->Labels.data()));
    canvas_->Rebuild();
    canvas_->Select(band, -1);
    LayoutChanged();
}

// Generates the report and shows it in a modal window. After an exception, a null result or a
// cancelled run no window opens; the exception alone produces a message.
void TfrmRbDesigner::Preview() {
    try {
        lastRun_ = form_.Generate();
    } catch (const std::exception& error) {
        ShowMessageBox(this, error.what(), Translate("Bericht Designer"), {TMsgButtons::Ok, TMsgIcon::Error, 0});
        return;
    }
    if (!lastRun_ || form_.Cancelled()) return;
    TfrmReportPreview preview(lastRun_, this);
    preview.setWindowTitle(windowTitle());
    preview.exec();
}

// Escape reaches a dialog as reject, which would hide it without a close event. Going through
// close makes sure the question about unsaved changes in closeEvent is asked on this way too.
void TfrmRbDesigner::reject() { close(); }

void TfrmRbDesigner::closeEvent(QCloseEvent* event) {
    // Once closing has been agreed to, a further close event passes without asking again.
    if (closing_) return event->accept();
    // The form decides whether a question is needed and what follows from the answer; this
    // function only shows it. On Yes the window places are stored before the answer is returned,
    // so that they are part of what the form saves. Cancel and any other answer keep the dialog
    // open.
    const bool may = form_.DesignerClose([this](const std::string& question) {
        switch (Ask()(this, Translate(question))) {
            case TMsgAnswer::Yes: StorePlaces(); return TSaveAnswer::Yes;
            case TMsgAnswer::No: return TSaveAnswer::No;
            default: return TSaveAnswer::Cancel;
        }
    });
    if (!may) return event->ignore();
    // "Nein" loaded the stored layout: nothing may point into the old one.
    canvas_->SetLayout(&Layout());
    RebuildDataViews();
    closing_ = true;
    event->accept();
}

// Runs the designer modally and returns after it is closed. The designer holds only a reference to
// the form, so the form must outlive this call.
void OpenReportDesigner(TrbQorBase& form, QWidget* parent) {
    TfrmRbDesigner designer(form, parent);
    designer.exec();
}

// Registers the function that opens the designer for a form. A form that is not a TrbQorBase is
// passed over without a message, and the window active at the time of the call becomes the parent.
void InstallReportDesigner() {
    SetReportDesigner([](TrepXonKern& form) {
        if (auto* designable = dynamic_cast<TrbQorBase*>(&form)) OpenReportDesigner(*designable, QApplication::activeWindow());
    });
}

}  // namespace kalmor
