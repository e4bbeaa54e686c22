#pragma once
// The designer of the designable reports, "Bericht Designer": three pages
// over the layout of one report form (reports/forms/DesignableFormBase.h).
// - "Daten": one window per data view (DataDialogs.h), placed where the
//   data view keeps its place (a new one right of the others), and
//   "Neue Datenansicht" in the menu "&Daten".
// - "Entwurf": the layout's bands one below the other in print order, each
//   with its name on a strip above it, and their labels. A click selects a
//   label (or the band); dragging moves it, dragging its lower right corner
//   resizes it, in steps of 0.5 mm; the arrow keys move it by 0.5 mm, with
//   Shift they resize it; Delete removes it. The panel on the right edits
//   the selected label's or band's properties; "Neuer Text" puts a text and
//   "Feld einfügen" a field of a data view (the layout factory,
//   reports/engine/DesignerDataViews.h) into the selected band.
// - "Quelltext": the layout text as it would be saved.
// The menu "&Datei" holds "&Speichern" (into the definition),
// "Aus Datei importieren...", "In Datei exportieren...", "Seite
// einrichten...", "&Drucken" and "Schliessen"; "Vorschau" shows the report
// as it is now in the preview window. Closing (also Escape) with a changed
// layout asks "Sollen die Änderungen in der Berichtvorlage gespeichert
// werden ?" (Ja saves, Nein drops the changes, Abbrechen stays open).
//
// InstallReportDesigner makes it the designer the report manager opens.
#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/AbstractGui.h"
#include "reports/engine/ReportLayout.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;

namespace kalmor {

class TrbQorBase;
class TdaKernDataView;
class TKernValueTypeInfo;
class TfrmRbKernToolWin;
struct TReportRun;

// The bands of a layout in print order, with their depth below the top.
struct TDesignBandRow {
    TReportBand* Band = nullptr;
    int Depth = 0;
    int Top = 0;  // pixels: the strip with the band's name
};
std::vector<TDesignBandRow> DesignBandRows(TReportLayout& layout);
// The caption of a band on its strip ("Detail: Liste").
std::string BandCaption(const TReportBand& band);

class TRbLayoutCanvas : public QWidget {
public:
    static constexpr double kScale = 3.2;  // pixels per millimetre
    static constexpr int kStrip = 18;      // the strip above each band
    static constexpr int kMargin = 8;

    explicit TRbLayoutCanvas(QWidget* parent = nullptr);
    void SetLayout(TReportLayout* layout);
    void Rebuild();

    TReportBand* SelectedBand() const { return band_; }
    TReportLabel* SelectedLabel() const;
    void Select(TReportBand* band, int label);
    // Where a band's area and a label lie on the canvas.
    QRect BandRect(const TReportBand* band) const;
    QRect LabelRect(const TReportBand* band, int label) const;
    const std::vector<TDesignBandRow>& Rows() const { return rows_; }

    std::function<void()> OnSelect;
    std::function<void()> OnChange;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int ContentWidth() const;
    void Changed();

    TReportLayout* layout_ = nullptr;
    std::vector<TDesignBandRow> rows_;
    TReportBand* band_ = nullptr;
    int label_ = -1;
    enum class TDrag { None, Move, Resize } drag_ = TDrag::None;
    QPoint dragFrom_;
    TLabelStyle dragStart_;
    bool dragMoved_ = false;
};

class TfrmRbDesigner : public QDialog {
public:
    // How the save question is answered (a test may answer).
    using TAsk = std::function<TMsgAnswer(QWidget* parent, const std::string& question)>;
    static TAsk& Ask();
    // The file dialogs of import and export (a test may answer; empty: cancelled).
    using TChooseFile = std::function<std::string(QWidget* parent, bool save)>;
    static TChooseFile& ChooseFile();

    explicit TfrmRbDesigner(TrbQorBase& form, QWidget* parent = nullptr);
    ~TfrmRbDesigner() override;

    TrbQorBase& Form() const { return form_; }
    TReportLayout& Layout() const;
    TRbLayoutCanvas& Canvas() const { return *canvas_; }
    QTabWidget& Pages() const { return *pages_; }
    QPlainTextEdit& Source() const { return *source_; }
    QMenuBar& Menu() const { return *menu_; }
    const std::vector<TfrmRbKernToolWin*>& DataViewWindows() const { return windows_; }
    // The property editors of the selected label or band, by their captions.
    QWidget* Property(const std::string& caption) const;
    QComboBox& FieldChoice() const { return *fieldChoice_; }

    void Save();
    void ImportFromFile();
    void ExportToFile();
    void PageSetup();
    void NewDataView();
    void AddText();
    void AddField();
    void DeleteSelection();
    // Generates the report as it is now and shows it in the preview.
    void Preview();
    std::shared_ptr<TReportRun> LastRun() const { return lastRun_; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenu();
    void BuildDataPage(QWidget* page);
    void BuildLayoutPage(QWidget* page);
    void RebuildDataViews();
    void RebuildFieldChoice();
    void ShowProperties();
    void LayoutChanged();
    void RefreshSource();
    void StorePlaces();
    TdaKernDataView& WrapperFor(size_t index);
    TKernValueTypeInfo* HandleType(const std::string& handle) const;

    TrbQorBase& form_;
    QMenuBar* menu_;
    QTabWidget* pages_;
    QWidget* dataSurface_ = nullptr;
    TRbLayoutCanvas* canvas_ = nullptr;
    QWidget* properties_ = nullptr;
    QFormLayout* propertyForm_ = nullptr;
    QComboBox* fieldChoice_ = nullptr;
    QPlainTextEdit* source_ = nullptr;
    std::vector<std::unique_ptr<TdaKernDataView>> views_;
    std::vector<TfrmRbKernToolWin*> windows_;
    std::shared_ptr<TReportRun> lastRun_;
    bool closing_ = false;
};

// Opens the designer on the form, modal, over the active window.
void OpenReportDesigner(TrbQorBase& form, QWidget* parent = nullptr);
// Makes it the designer of the report manager (reports/service/ReportManager.h).
void InstallReportDesigner();

}  // namespace kalmor
