#include "reports/lists/MasterDataLists.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "binding/KernStringPack.h"
#include "business/BusinessClasses.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/SettingsByName.h"
#include "kern/KernAttributes.h"
#include "kern/KernValueSet.h"
#include "reports/engine/LayoutBlocks.h"
#include "reports/service/ReportManager.h"
#include "reports/service/ReportRegistry.h"

namespace kalmor {

namespace {

constexpr double kWidth = 180;  // printable width of A4 portrait
constexpr double kRow = 4.5;

// ------------------------------------------------------------- renderers

using TEntryTest = std::function<bool(TKernDirectElement* entry)>;

// A renderer for the life of the process (labels keep a pointer).
TKernAsStringRenderer* MakeRenderer(TKernAsStringRenderer::TGetAsStringEvent text) {
    static std::vector<std::unique_ptr<TKernAsStringRenderer>> kept;
    kept.push_back(std::make_unique<TKernAsStringRenderer>());
    kept.back()->OnGetAsString = std::move(text);
    return kept.back().get();
}

std::string TextOf(TKernAsStringRenderer* renderer, TKernDirectElement* entry, int32_t representation,
                   const std::string& expression) {
    return renderer->DefaultGetAsStringAndSubscribe(entry, representation, expression, nullptr);
}

// A renderer (for the life of the process) whose text reads the entry's
// expressions through the renderer itself: text(self, entry,
// representation, expression).
using TSelfText =
    std::function<std::string(TKernAsStringRenderer* self, TKernDirectElement* entry, int32_t representation,
                              const std::string& expression)>;
TKernAsStringRenderer* SelfRenderer(TSelfText text) {
    auto holder = std::make_shared<TKernAsStringRenderer*>(nullptr);
    TKernAsStringRenderer* made = MakeRenderer(
        [holder, text = std::move(text)](TKernDirectElement* entry, int32_t representation,
                                         const std::string& expression) {
            return text(*holder, entry, representation, expression);
        });
    *holder = made;
    return made;
}

// Evaluates the label's expression only on entries that pass the test.
TKernAsStringRenderer* Guarded(TEntryTest test) {
    return SelfRenderer([test](TKernAsStringRenderer* self, TKernDirectElement* entry, int32_t representation,
                               const std::string& expression) {
        if (!entry || !test(entry)) return std::string();
        return TextOf(self, entry, representation, expression);
    });
}

template <class T>
bool Is(TKernDirectElement* entry) {
    return dynamic_cast<T*>(entry) != nullptr;
}

// A contact prints the value of its company.
TKernAsStringRenderer* FirmaOfKontakt() {
    static TKernAsStringRenderer* renderer = SelfRenderer(
        [](TKernAsStringRenderer* self, TKernDirectElement* entry, int32_t representation,
           const std::string& expression) {
            if (!entry) return std::string();
            return TextOf(self, entry, representation, Is<TKontakt>(entry) ? "firma." + expression : expression);
        });
    return renderer;
}

// The first name of a person or simple address; a contact's person in full.
TKernAsStringRenderer* VornameRenderer() {
    static TKernAsStringRenderer* renderer = SelfRenderer(
        [](TKernAsStringRenderer* self, TKernDirectElement* entry, int32_t representation,
           const std::string& expression) {
            if (Is<TPerson>(entry) || Is<TEinfacheAdresse>(entry)) return TextOf(self, entry, representation, expression);
            if (Is<TKontakt>(entry)) {
                const std::string first = TextOf(self, entry, representation, "person.vorname");
                const std::string last = TextOf(self, entry, representation, "person.name");
                return first.empty() || last.empty() ? first + last : first + " " + last;
            }
            return std::string();
        });
    return renderer;
}

// "x" when the display text of projektTypen holds the digit.
TKernAsStringRenderer* ProjektTypMark(char digit) {
    return SelfRenderer(
        [digit](TKernAsStringRenderer* self, TKernDirectElement* entry, int32_t representation, const std::string&) {
            if (!entry) return std::string();
            const std::string types = TextOf(self, entry, representation, "projektTypen");
            return types.find(digit) != std::string::npos ? std::string("x") : std::string();
        });
}

// The display text followed by "%".
TKernAsStringRenderer* RateRenderer() {
    static TKernAsStringRenderer* renderer = SelfRenderer(
        [](TKernAsStringRenderer* self, TKernDirectElement* entry, int32_t representation,
           const std::string& expression) {
            if (!entry) return std::string();
            const std::string text = TextOf(self, entry, representation, expression);
            return text.empty() ? text : text + "%";
        });
    return renderer;
}

// Minutes as the setting "AnzeigeMinuten" shows them (the display of a held
// value, so that sums add the minutes).
TKernAsStringRenderer* MinuteDisplay() {
    static TKernAsStringRenderer* renderer =
        MakeRenderer([](TKernDirectElement* value, int32_t, const std::string&) {
            if (!value) return std::string();
            if (auto* minutes = dynamic_cast<TBAInteger*>(value))
                return FormatMinutes(1, static_cast<double>(minutes->GetAsInteger()));
            std::string digits;
            for (char c : value->GetStringRepresentation(1))
                if ((c >= '0' && c <= '9') || c == '-' || c == '.') digits += c;
            if (digits.empty()) return std::string();
            return FormatMinutes(1, std::strtod(digits.c_str(), nullptr));
        });
    return renderer;
}

// Yes or no in German; other values as they display.
TKernAsStringRenderer* YesNoDisplay() {
    static TKernAsStringRenderer* renderer =
        MakeRenderer([](TKernDirectElement* value, int32_t representation, const std::string&) {
            if (!value) return std::string();
            if (auto* flag = dynamic_cast<TBABoolean*>(value)) return std::string(flag->GetAsBoolean() ? "Ja" : "Nein");
            return value->GetStringRepresentation(representation);
        });
    return renderer;
}

// ------------------------------------------------------------ components

struct TColumn {
    const char* Caption;
    std::string Expression;
    double X;
    double Width;
    TLabelAlign Align = TLabelAlign::Left;
    int Line = 0;  // the line of a row of two
};

TQRKernLabel& FixedText(TQRCustomBand& band, const std::string& text, double x, double y, double width,
                      TLabelAlign align = TLabelAlign::Left, bool bold = true) {
    TQRKernLabel& label = band.AddLabel<TQRKernLabel>();
    label.Caption = text;
    label.Style = blocks::Place(x, y, width, align, bold);
    return label;
}

TQRKernLabel& Field(TQRCustomBand& band, const std::string& name, const std::string& expression, double x, double y,
                    double width, TLabelAlign align = TLabelAlign::Left) {
    TQRKernLabel& label = band.AddLabel<TQRKernLabel>(name);
    label.SetExpression(expression);
    for (const char* flag : {"verdeckt", "ruckerstatten", "aktiv", "verdecken", "useTagespauschale"})
        if (expression == flag) label.DispRenderer = YesNoDisplay();
    label.Style = blocks::Place(x, y, width, align);
    return label;
}

void Rule(TQRCustomBand& band, double x, double y, double width) {
    band.AddLabel<TQRShape>().Style = blocks::RulePlace(x, y, width);
}

// The captions of the columns at y, a line below them; answers the height.
int Lines(const std::vector<TColumn>& columns) {
    int lines = 1;
    for (const TColumn& column : columns) lines = std::max(lines, column.Line + 1);
    return lines;
}

double Captions(TQRCustomBand& band, const std::vector<TColumn>& columns, double y) {
    for (const TColumn& column : columns)
        FixedText(band, column.Caption, column.X, y + column.Line * kRow, column.Width, column.Align);
    const double height = Lines(columns) * kRow;
    Rule(band, 0, y + height + 0.5, kWidth);
    return y + height + 1.5;
}

// The captions below the title and at the top of later pages, the values in
// the detail band; answers the value labels by column.
// (After GroupCaptions, the page header's captions go below the groups.)
std::vector<TQRKernLabel*> Columns(TrepQorKernList& form, const std::vector<TColumn>& columns,
                                   bool belowGroups = false) {
    form.titleBand.Height = Captions(form.titleBand, columns, form.titleBand.Height + 2);
    form.pageHeaderBand.Height =
        Captions(form.pageHeaderBand, columns, belowGroups ? form.pageHeaderBand.Height : 0);
    std::vector<TQRKernLabel*> labels;
    form.detailBand.Height = Lines(columns) * kRow + 0.5;
    int n = 0;
    for (const TColumn& column : columns)
        labels.push_back(&Field(form.detailBand, "lbl" + std::to_string(++n), column.Expression, column.X,
                                column.Line * kRow, column.Width, column.Align));
    return labels;
}

TxonQRSumLabel& Sum(TQRCustomBand& band, TQRKernLabel& of, bool reset, double y) {
    TxonQRSumLabel& sum = band.AddLabel<TxonQRSumLabel>("sum" + of.Name + band.Name);
    sum.SetKernLabel(&of);
    sum.ResetAfterPrint = reset;
    sum.DispRenderer = of.DispRenderer;
    sum.Style = of.Style;
    sum.Style.Y = y;
    sum.Style.Bold = true;
    return sum;
}

// "Total:" with the sums of the labels, a line above.
TQRKernSimpleBand& Summary(TrepQorKernList& form, const std::vector<TQRKernLabel*>& of, bool reset) {
    TQRKernSimpleBand& summary = form.theReport.NewSimpleBand(TBandKind::Summary, "summaryBand");
    summary.KernHandle = &form.hdlRootList;
    summary.Height = 8;
    Rule(summary, 0, 0.5, kWidth);
    FixedText(summary, "Total:", 0, 1.5, 30);
    for (TQRKernLabel* label : of) Sum(summary, *label, reset, 1.5);
    return summary;
}

// Caption and value side by side; answers the next line.
double Fact(TQRCustomBand& band, const std::string& caption, const std::string& name, const std::string& expression,
            double y, double captionX = 0, double valueX = 58, double width = 122) {
    FixedText(band, caption, captionX, y, valueX - captionX - 1, TLabelAlign::Left, false);
    Field(band, name, expression, valueX, y, width);
    return y + kRow;
}

double Section(TQRCustomBand& band, const std::string& caption, double y) {
    FixedText(band, caption, 0, y + 1.5, kWidth);
    return y + 1.5 + kRow;
}

const char* const kTypText =
    "if (typ.code.asstring <> '') then (typ.code+': '+text) else (text) \rendif";

// The three project-type marks and the accounting fields of expense types
// and activities.
std::vector<TColumn> TypeColumns() {
    return {{"Code:", "code", 0, 16},
            {"Text:", "text", 17, 50},
            {"Auftragsprojekte", "projektTypen", 68, 27, TLabelAlign::Center},
            {"Interne Projekte", "projektTypen", 96, 26, TLabelAlign::Center},
            {"Produktprojekte", "projektTypen", 123, 26, TLabelAlign::Center}};
}

// The accounting block on the second line of each row.
void AccountingColumns(std::vector<TColumn>& columns) {
    columns.push_back({"Kostenstelle:", "kostenstelle", 24, 28, TLabelAlign::Left, 1});
    columns.push_back({"Ertragskonto:", "ertragskonto", 53, 29, TLabelAlign::Left, 1});
    columns.push_back({"MWSt-Kürzel:", "mWSTTyp.bezeichnung", 83, 30, TLabelAlign::Left, 1});
    columns.push_back({"Lohn-Art:", "lohnArt", 114, 30, TLabelAlign::Left, 1});
}

// "Buchhaltung:" before the accounting captions of the second line.
void Buchhaltung(TrepQorKernList& form) {
    for (TQRCustomBand* band : {static_cast<TQRCustomBand*>(&form.titleBand),
                                static_cast<TQRCustomBand*>(&form.pageHeaderBand)})
        for (const auto& label : band->Labels())
            if (label->Caption == "Kostenstelle:") {
                const double y = label->Style.Y;
                FixedText(*band, "Buchhaltung:", 0, y, 23);
                break;
            }
}

void MarkTypes(std::vector<TQRKernLabel*>& labels) {
    labels[2]->Renderer = ProjektTypMark('0');
    labels[3]->Renderer = ProjektTypMark('1');
    labels[4]->Renderer = ProjektTypMark('2');
}

// Captions over groups of columns, one line above the column captions.
struct TGroupCaption {
    const char* Text;
    double X;
    double Width;
};

void GroupCaptions(TrepQorKernList& form, const std::vector<TGroupCaption>& groups) {
    const double y = form.titleBand.Height + 2;
    for (const TGroupCaption& group : groups) {
        FixedText(form.titleBand, group.Text, group.X, y, group.Width);
        FixedText(form.pageHeaderBand, group.Text, group.X, 0, group.Width);
    }
    form.titleBand.Height = y + kRow - 2;
    form.pageHeaderBand.Height = kRow;
}

// The captions of the cost overviews: the code and text columns, then the
// cost columns.
std::vector<TColumn> CostCaptions(const char* code, const char* text) {
    return {{code, "", 0, 20},
            {text, "", 21, 45},
            {"", "", 67, 20},
            {"Kostendach:", "", 88, 26, TLabelAlign::Right},
            {"Aufgelaufene Kosten:", "", 115, 34, TLabelAlign::Right},
            {"Rest Kostendach:", "", 150, 30, TLabelAlign::Right}};
}

// The two lines of a project or phase: code, text and the six costs; the
// footer "Totale:" sums the costs over the whole pass.
void CostLines(TQRCustomBand& band, const char* textExpression, TQRCustomBand& footer) {
    band.Height = 2 * kRow + 1.5;
    Field(band, "code", "code", 0, 0, 20);
    Field(band, textExpression, textExpression, 21, 0, 45);
    footer.Height = 2 * kRow + 3;
    Rule(footer, 0, 0.5, kWidth);
    FixedText(footer, "Totale:", 0, 1.5, 30);
    for (auto [target, y] : {std::pair<TQRCustomBand*, double>{&band, 0}, {&footer, 1.5}}) {
        FixedText(*target, "Leistungen:", 67, y, 20, TLabelAlign::Left, false);
        FixedText(*target, "Spesen:", 67, y + kRow, 20, TLabelAlign::Left, false);
    }
    const struct {
        const char* name;
        const char* expression;
        double x, width;
        int line;
    } values[] = {{"planL", "planWertExt", 88, 26, 0},
                  {"sumL", "sumWertExt", 115, 34, 0},
                  {"restL", "planwertExt - sumWertExt", 150, 30, 0},
                  {"planS", "planSpesenWert", 88, 26, 1},
                  {"sumS", "sumSpesenWert", 115, 34, 1},
                  {"restS", "planSpesenWert - sumSpesenWert", 150, 30, 1}};
    for (const auto& v : values) {
        TQRKernLabel& value = Field(band, v.name, v.expression, v.x, v.line * kRow, v.width, TLabelAlign::Right);
        Sum(footer, value, false, 1.5 + v.line * kRow);
    }
}

}  // namespace

// ----------------------------------------------------------------- bases

namespace {

// The company of the settings above the title, the title lower.
TQRKernLabel& CompanyHeader(TQRKernSimpleBand& band, TQRKernLabel& title) {
    TQRKernLabel& company = FixedText(band, "", 0, 0, kWidth, TLabelAlign::Left, false);
    company.Name = "lblFirma";
    title.Style.Y = 5;
    for (const auto& label : band.Labels())
        if (label->Name == "shpTitle") label->Style.Y = 15.5;
    band.Height = 18;
    return company;
}

}  // namespace

TrepSimpleList::TrepSimpleList(const std::string& title) : company_(CompanyHeader(titleBand, lblTitle)) {
    theReport.FirstPageHeader = false;
    lblTitle.Caption = title;
    theReport.ReportTitle = title;
}

void TrepSimpleList::SetTitle(const std::string& text) { TrepQorKern::SetTitle(text); }

void TrepSimpleList::BeforeRun(TReport* report, bool& cancel) {
    company_.Caption = GetPropertyAsString("Firma");
    TrepQorKernList::BeforeRun(report, cancel);
}

TrepSimpleSingle::TrepSimpleSingle(const std::string& title) : company_(CompanyHeader(bndHeader, lblTitle)) {
    lblTitle.Caption = title;
    theReport.ReportTitle = title;
    bndDetail.SetKernHandle(&hdlRoot);
    bndDetail.Expression = "self";
}

void TrepSimpleSingle::SetTitle(const std::string& text) { TrepQorKern::SetTitle(text); }

void TrepSimpleSingle::BeforeRun(TReport* report, bool& cancel) {
    company_.Caption = GetPropertyAsString("Firma");
    TrepQorKernSingle::BeforeRun(report, cancel);
}

// ----------------------------------------------------------------- lists

TrepAdressenList::TrepAdressenList() : TrepSimpleList("Adressen") {
    detailBand.Expression = "self->orderby(asstring)";
    std::vector<TQRKernLabel*> labels = Columns(*this, {{"Name:", "name", 0, 38},
                                                        {"Vorname:", "vorname", 39, 30},
                                                        {"Strasse:", "standardAdresse", 70, 42},
                                                        {"PLZ:", "standardPLZ", 113, 12},
                                                        {"Ort:", "standardOrt", 126, 28},
                                                        {"Telefonnummer:", "standardTelefon", 155, 25}});
    labels[0]->Renderer = FirmaOfKontakt();
    labels[1]->Renderer = VornameRenderer();
    for (size_t i = 2; i < labels.size(); ++i) labels[i]->Renderer = FirmaOfKontakt();
}

TrepLeistungList::TrepLeistungList() : TrepSimpleList("Leistungsübersicht") {
    detailBand.Expression = "self->select(oclIsKindOf(Leistung))->oclAsType(Leistung)->orderby(datum)";
    std::vector<TQRKernLabel*> labels = Columns(*this, {{"Projektcode:", "projekt.code", 0, 20},
                                                        {"Datum:", "datum", 21, 17},
                                                        {"Bearbeiter:", "bearbeiter", 39, 22},
                                                        {"Tätigkeit:", kTypText, 62, 46},
                                                        {"Aufwand:", "minutenint", 109, 15, TLabelAlign::Right},
                                                        {"Ansatz:", "ansatzInt", 125, 15, TLabelAlign::Right},
                                                        {"Honorar:", "wertInt", 141, 20, TLabelAlign::Right},
                                                        {"verdeckt:", "verdeckt", 164, 16}});
    labels[4]->DispRenderer = MinuteDisplay();
    Summary(*this, {labels[4], labels[6]}, true);
}

TrepSpesenList::TrepSpesenList() : TrepSimpleList("Spesenübersicht") {
    detailBand.Expression = "self->select(oclIsKindOf(Spesen))->oclAsType(Spesen)->orderby(datum)";
    std::vector<TQRKernLabel*> labels = Columns(*this, {{"Projektcode:", "projekt.code", 0, 20},
                                                        {"Datum:", "datum", 21, 17},
                                                        {"Bearbeiter:", "bearbeiter", 39, 22},
                                                        {"Spesentyp / Kommentar:", kTypText, 62, 52},
                                                        {"Anzahl/Kosten:", "anzahl", 115, 22, TLabelAlign::Right},
                                                        {"Kosten (int.):", "wertInt", 138, 20, TLabelAlign::Right},
                                                        {"Rückerstatten ?", "ruckerstatten", 160, 20}});
    Summary(*this, {labels[4], labels[5]}, true);
}

TrepSpesTypList::TrepSpesTypList() : TrepSimpleList("Übersicht Spesentypen") {
    detailBand.Expression = "self->select(oclIsKindOf(Spesentyp))->oclAsType(Spesentyp)->orderby(code)";
    std::vector<TColumn> columns = TypeColumns();
    columns.push_back({"int.:", "wertProEinheitInt", 150, 14, TLabelAlign::Right});
    columns.push_back({"ext.:", "wertProEinheitExt", 166, 14, TLabelAlign::Right});
    AccountingColumns(columns);
    columns.push_back({"Rückerstatten:", "ruckerstatten", 150, 30, TLabelAlign::Left, 1});
    GroupCaptions(*this, {{"Projekttypen:", 68, 81}, {"Kosten/Einheit:", 150, 30}});
    std::vector<TQRKernLabel*> labels = Columns(*this, columns, true);
    MarkTypes(labels);
    Buchhaltung(*this);
}

TrepTaetigkeitenList::TrepTaetigkeitenList() : TrepSimpleList("Übersicht Tätigkeiten") {
    detailBand.Expression = "self->select(oclIsKindOf(Taetigkeit))->oclAsType(Taetigkeit)->orderby(code)";
    std::vector<TColumn> columns = TypeColumns();
    columns.push_back({"Leist. verdecken:", "verdecken", 150, 30});
    AccountingColumns(columns);
    columns.push_back({"Tagespauschale:", "useTagespauschale", 150, 30, TLabelAlign::Left, 1});
    GroupCaptions(*this, {{"Projekttypen:", 68, 81}});
    std::vector<TQRKernLabel*> labels = Columns(*this, columns, true);
    MarkTypes(labels);
    Buchhaltung(*this);
}

TrepProjektList::TrepProjektList() : TrepSimpleList("Projekte") {
    detailBand.Expression = "self->select(oclIsKindOf(Projekt))->oclAsType(Projekt)->orderby(code)";
    Columns(*this, {{"Code:", "code", 0, 20},
                    {"Betreffend:", "betreffend", 21, 52},
                    {"Beschrieb:", "beschrieb", 74, 60},
                    {"Aktiv:", "aktiv", 135, 12},
                    {"Projektleiter:", "projektleiter", 148, 32}});
}

TrepProjektuebersicht::TrepProjektuebersicht() : TrepSimpleList("Kostenübersicht nach Projekten") {
    detailBand.Expression = "self->select(oclIsKindOf(Projekt))->oclAsType(Projekt)->orderby(code)";
    const std::vector<TColumn> captions = CostCaptions("Projekt:", "Betreffend:");
    titleBand.Height = Captions(titleBand, captions, titleBand.Height + 2);
    pageHeaderBand.Height = Captions(pageHeaderBand, captions, 0);
    TQRKernSimpleBand& footer = theReport.NewSimpleBand(TBandKind::Summary, "footerBand");
    footer.KernHandle = &hdlRootList;
    CostLines(detailBand, "betreffend", footer);
}

// ------------------------------------------------------------ fact sheets

TrepProjektDetail::TrepProjektDetail() : TrepSimpleSingle("Übersicht Einzelprojekt") {
    TQRKernBand& band = bndDetail;
    double y = 0;
    y = Fact(band, "Code:", "code", "code", y);
    y = Fact(band, "Betreffend:", "betreffend", "betreffend", y);
    y = Fact(band, "Beschrieb:", "beschrieb", "beschrieb", y);
    y = Fact(band, "Bemerkungen:", "bemerkung", "bemerkung", y);
    y = Section(band, "Zuteilungen:", y);
    y = Fact(band, "Personenkonto:", "personenkonto", "personenkonto", y);
    y = Fact(band, "Projektleiter:", "projektleiter", "projektleiter", y);
    y = Fact(band, "Hauptbearbeiter:", "hB", "hB", y);
    y = Fact(band, "Hauptbearbeiter Stv.:", "hBStv", "hBStv", y);
    y = Fact(band, "Sekretariat:", "sekr", "sekr", y);
    y = Fact(band, "Tarifstufe:", "tarifstufe", "tarifstufe.bezeichnung", y);
    y = Fact(band, "Währung:", "waehrung", "waehrung.bezeichnung", y);
    y = Fact(band, "Sprache:", "sprache", "sprache", y);
    y = Fact(band, "Projekt-Typ:", "projektTyp", "projektTyp", y);
    y = Fact(band, "Rechnungsintervall:", "rechnungsIntervall", "rechnungsIntervall", y);
    y = Section(band, "Buchhaltung", y);
    y = Fact(band, "MWSt:", "mwsttyp", "mwsttyp", y);
    const double rates = y;
    y = Fact(band, "MWSt-Satz (Leistungen):", "satzL", "mWSTSatzLeistungen", y);
    y = Fact(band, "MWSt-Satz (Spesen):", "satzS", "mWSTSatzSpesen", y);
    static_cast<TQRKernLabel*>(band.Labels()[band.Labels().size() - 1].get())->Renderer = RateRenderer();
    static_cast<TQRKernLabel*>(band.Labels()[band.Labels().size() - 3].get())->Renderer = RateRenderer();
    (void)rates;
    y = Fact(band, "MWSt-Code (Leistungen):", "codeL", "mWSTCodeLeistungen", y);
    y = Fact(band, "MWSt-Code (Spesen):", "codeS", "mWSTCodeSpesen", y);
    y = Fact(band, "MWSt-Kürzel Leistungen:", "typL", "mWSTTypLeistungen", y);
    y = Fact(band, "MWSt-Kürzel Spesen:", "typS", "mWSTTypSpesen", y);
    y = Fact(band, "Ertragskonto Leistungen:", "ertragL", "ertragskontoLeistungen", y);
    y = Fact(band, "Ertragskonto Spesen:", "ertragS", "ertragskontoSpesen", y);
    y = Fact(band, "Kostenstelle Leistungen:", "kstL", "kostenstelleLeistungen", y);
    y = Fact(band, "Kostenstelle Spesen:", "kstS", "kostenstelleSpesen", y);
    y = Section(band, "weitere Daten:", y);
    y = Fact(band, "Aktiv:", "aktiv", "aktiv", y);
    y = Fact(band, "Kontaktperson:", "kontaktPerson", "kontaktPerson", y);
    band.Height = y + 1;
}

TrepProjektanzeige::TrepProjektanzeige() : TrepSimpleSingle("Projektanzeige") {
    TQRKernBand& band = bndDetail;
    double y = 0;
    y = Fact(band, "Code:", "code", "code", y);
    y = Fact(band, "Erfassungsdatum:", "creationDateTime", "creationDateTime", y);
    y = Fact(band, "Kunde:", "kunde", "kunde", y);
    y = Fact(band, "Alias:", "alias", "kunde.oclAsType(Adresseintrag).alias", y);
    y = Fact(band, "Sprache:", "sprache", "sprache", y);
    y = Fact(band, "Betreffend:", "betreffend", "betreffend", y);
    y = Fact(band, "Beschrieb:", "beschrieb", "beschrieb", y);
    auto contact = [&](const char* caption, const std::string& name, const std::string& address,
                       const std::string& of, const char* mail) {
        y += 1.5;
        FixedText(band, caption, 0, y, 57, TLabelAlign::Left, false);
        TQRKernLabel& text = Field(band, name, address, 58, y, 70);
        text.Style.Height = 4 * kRow;
        Fact(band, "Tel.:", name + "Tel", of + ".standardTelefon", y, 130, 142, 38);
        Fact(band, "Fax:", name + "Fax", of + ".standardFax", y + kRow, 130, 142, 38);
        Fact(band, mail, name + "Mail", of + ".standardEMail", y + 2 * kRow, 130, 142, 38);
        y += 4 * kRow;
    };
    contact("Klientenadresse:", "kundenadresse", "kundenadresstext", "kunde.oclAsType(Adresseintrag)", "E-Mail:");
    y = Fact(band, "Verflechtungen:", "verflechtungen", "verflechtungen.asstring", y);
    contact("Rechnungs-adresse:", "rechnungsadresse", "rechnungsadresstext",
            "rechnungsadresse.oclAsType(Adresseintrag)", "E-Mail:");
    contact("Gegenpartei:", "gegenpartei", "gegenparteien->first.adresstext",
            "gegenparteien->first.oclAsType(Adresseintrag)", "Email");
    y = Fact(band, "Verflechtungen Gegenpartei:", "gegenverflechtungen", "gegenverflechtungen.asstring", y);
    y = Fact(band, "Zuweisung:", "zuweisung", "zusatzfeld('Zuweisung')", y);
    y = Fact(band, "Bemerkung:", "bemerkung", "bemerkung", y);
    y += 1.5;
    y = Fact(band, "Projektleiter:", "projektleiter", "projektleiter", y);
    y = Fact(band, "Hauptbearbeiter:", "hB", "hB", y);
    y = Fact(band, "Hauptbearbeiter Stv.:", "hBStv", "hBStv", y);
    y = Fact(band, "Sekretariat:", "sekr", "sekr", y);
    y = Fact(band, "MWSt.:", "mwst", "mwsttyp.asstring + ' (' + mWSTSatzLeistungen.asstring + '%)'", y);
    y += 6;
    FixedText(band, "Visum:", 0, y, 57, TLabelAlign::Left, false);
    Rule(band, 58, y + kRow, 60);
    band.Height = y + kRow + 2;
    bndPageFooter.KernHandle = &hdlRoot;
    FixedText(bndPageFooter, "erstellt durch:", 120, 0, 25, TLabelAlign::Right, false).Style.Size = 8;
    Field(bndPageFooter, "creator", "creator", 146, 0, 34).Style.Size = 8;
}

TrepProjektphasen::TrepProjektphasen() : TrepProjektphasen("Kostenübersicht nach Projektphasen", "Code:",
                                                           "Projektphase:") {}

TrepProjektphasen::TrepProjektphasen(const std::string& title, const std::string& codeCaption,
                                     const std::string& phaseCaption)
    : TrepSimpleSingle(title) {
    double y = 0;
    y = Fact(bndDetail, "Projekt:", "code", "code", y, 0, 25, 60);
    y = Fact(bndDetail, "Beginn:", "beginn", "(phasen->orderby(startDatum)->first).startdatum", y, 0, 25, 60);
    y = Fact(bndDetail, "Ende:", "ende", "phasen->orderby(enddatum)->last.enddatum", y, 0, 25, 60);
    bndDetail.Height = y + 3;

    TQRKernBand& phases = theReport.NewKernBand("bndPhasen");
    phases.SetKernHandle(&hdlRoot);
    phases.Expression = "phasen->orderby(code)";
    phases.Bands.SetHasHeader(true);
    TQRCustomBand& header = *phases.GetHeaderBand();
    header.Height = Captions(header, CostCaptions(codeCaption.c_str(), phaseCaption.c_str()), 0);
    phases.Bands.SetHasFooter(true);
    CostLines(phases, "beschreibung", *phases.GetFooterBand());
}

TrepPOMProjektphasen::TrepPOMProjektphasen() : TrepProjektphasen("Kostenübersicht nach Modulen", "Nr.:", "Modul:") {}

// ---------------------------------------------------------- address sheet

TrepAdressenDetail::TrepAdressenDetail() : TrepSimpleSingle("Übersicht Einzeladresse") {
    static TKernAsStringRenderer* firma = Guarded(Is<TFirma>);
    static TKernAsStringRenderer* person = Guarded(Is<TPerson>);
    static TKernAsStringRenderer* kontakt = Guarded(Is<TKontakt>);
    static TKernAsStringRenderer* einfach = Guarded(Is<TEinfacheAdresse>);
    TQRKernBand& band = bndDetail;
    Field(band, "heading", "self.asString", 0, 0, kWidth).Style.Bold = true;
    double y = kRow + 2;
    FixedText(band, "Druckansicht der Hauptadresse:", 0, y, 57, TLabelAlign::Left, false);
    Field(band, "adressText", "defaultAdresse.adressText", 58, y, 70).Style.Height = 5 * kRow;
    y += 5 * kRow + 1;
    y = Fact(band, "Titel:", "titel", "titel", y);
    y = Fact(band, "Anrede:", "anrede", "anrede", y);
    y = Fact(band, "Sprache:", "sprache", "sprache", y);
    y = Section(band, "Briefformeln:", y);
    y = Fact(band, "Briefanrede:", "briefanrede", "briefanrede", y, 5);
    y = Fact(band, "Grussformel:", "grussformel", "grussformel", y, 5);
    y += 1.5;
    y = Fact(band, "Stellung:", "stellung", "stellung", y);
    y = Fact(band, "Alias:", "alias", "alias", y);
    y = Fact(band, "Geburtsdatum:", "geburtsdatum", "geburtsdatum", y);
    y = Fact(band, "Bankverbindung:", "bankverbindung", "bankverbindung", y);
    y = Fact(band, "Kunden-Nr.:", "kundenNR", "kundenNR", y);
    y = Section(band, "wichtige zusätzliche Informationen:", y);
    // One line shared by the class-specific fields; each shows for its class.
    const double classLine = y;
    auto classField = [&](TQRKernLabel*& captionLabel, TQRKernLabel*& value, const char* caption,
                          const char* name, const char* expression, double line, TKernAsStringRenderer* renderer) {
        captionLabel = &FixedText(band, caption, 5, line, 52, TLabelAlign::Left, false);
        value = &Field(band, name, expression, 58, line, 122);
        value->Renderer = renderer;
        captionLabel->Enabled = false;
        value->Enabled = false;
    };
    classField(ahvCaption_, ahv_, "AHV-Nr.:", "aHVNR", "aHVNR", classLine, person);
    classField(zuHandenCaption_, zuHanden_, "zu Handen:", "zuHanden", "zuHanden", classLine, einfach);
    classField(mwstCaption_, mwst_, "MWSt-Nr.:", "mWSTNR", "mWSTNR", classLine, firma);
    classField(abteilungCaption_, abteilung_, "Abteilung:", "abteilung", "abteilung", classLine, kontakt);
    classField(arbeitsplatzCaption_, arbeitsplatz_, "Arbeitsplatz:", "arbeitsplatz", "arbeitsplatz",
               classLine + kRow, kontakt);
    kontaktBemerkung_ = &Field(band, "kontaktBemerkung", "bemerkung", 58, classLine + 2 * kRow, 122);
    kontaktBemerkung_->Renderer = kontakt;
    kontaktBemerkung_->Enabled = false;
    y = classLine + 3 * kRow;
    y = Fact(band, "Bemerkungen:", "bemerkung", "bemerkung", y);
    y = Section(band, "Standard-Kommunikationsmittel:", y);
    y = Fact(band, "Telefon:", "standardTelefon", "standardTelefon", y, 5);
    y = Fact(band, "Fax:", "standardFax", "standardFax", y, 5);
    y = Fact(band, "Email:", "standardEMail", "standardEMail", y, 5);
    y = Fact(band, "WWW:", "standardHomepage", "standardHomepage", y, 5);
    band.Height = y + 2;

    TQRKernBand& addresses = theReport.NewKernBand("bndAdressen");
    addresses.SetKernHandle(&hdlRoot);
    addresses.Expression = "adresslayouts";
    addresses.Height = kRow + 0.5;
    addresses.Bands.SetHasHeader(true);
    TQRCustomBand& addressHeader = *addresses.GetHeaderBand();
    FixedText(addressHeader, "Alle Adressen:", 0, 1.5, kWidth);
    addressHeader.Height = Captions(addressHeader,
                                    {{"Bezeichnung:", "", 0, 30},
                                     {"Strasse:", "", 31, 50},
                                     {"PLZ:", "", 82, 12},
                                     {"Ort:", "", 95, 40},
                                     {"Kanton:", "", 136, 14},
                                     {"Land:", "", 151, 29}},
                                    1.5 + kRow + 1);
    Field(addresses, "bezeichnung", "adresse.bezeichnung", 0, 0, 30);
    Field(addresses, "adresse", "adresse.adresse", 31, 0, 50);
    Field(addresses, "pLZ", "adresse.pLZ", 82, 0, 12);
    Field(addresses, "ort", "adresse.ort", 95, 0, 40);
    Field(addresses, "kanton", "adresse.kanton", 136, 0, 14);
    Field(addresses, "land", "adresse.land", 151, 0, 29);

    TQRKernBand& means = theReport.NewKernBand("bndKommMittel");
    means.SetKernHandle(&hdlRoot);
    means.Expression = "kommMittel";
    means.Height = kRow + 0.5;
    means.Bands.SetHasHeader(true);
    TQRCustomBand& meansHeader = *means.GetHeaderBand();
    FixedText(meansHeader, "Kommunikationsmittel:", 0, 3, kWidth);
    meansHeader.Height = Captions(meansHeader,
                                  {{"Typ:", "", 0, 40}, {"Bezeichnung:", "", 41, 50}, {"Nummer/Mailadresse:", "", 92, 88}},
                                  3 + kRow + 1);
    Field(means, "typ", "typ.asString", 0, 0, 40);
    Field(means, "kmBezeichnung", "bezeichnung", 41, 0, 50);
    Field(means, "zieladresse", "zieladresse", 92, 0, 88);
}

void TrepAdressenDetail::BeforeRun(TReport* report, bool& cancel) {
    TrepSimpleSingle::BeforeRun(report, cancel);
    for (TQRKernLabel* label : {ahvCaption_, ahv_, zuHandenCaption_, zuHanden_, abteilungCaption_, abteilung_,
                                arbeitsplatzCaption_, arbeitsplatz_, kontaktBemerkung_, mwstCaption_, mwst_})
        label->Enabled = false;
    TKernObject* root = GetRootObject();
    if (dynamic_cast<TPerson*>(root)) {
        ahvCaption_->Enabled = ahv_->Enabled = true;
    } else if (dynamic_cast<TEinfacheAdresse*>(root)) {
        zuHandenCaption_->Enabled = zuHanden_->Enabled = true;
    } else if (dynamic_cast<TKontakt*>(root)) {
        abteilungCaption_->Enabled = abteilung_->Enabled = true;
        arbeitsplatzCaption_->Enabled = arbeitsplatz_->Enabled = true;
        kontaktBemerkung_->Enabled = true;
    } else {
        mwst_->Enabled = true;
        mwstCaption_->Enabled = dynamic_cast<TFirma*>(root) != nullptr;
    }
}

// ------------------------------------------------------------ registration

void RegisterSimpleListReports(TReportManager& manager) {
    manager.RegisterReport(ReportFormClassOf<TrepAdressenList>());
    manager.RegisterReport(ReportFormClassOf<TrepAdressenDetail>());
    manager.RegisterReport(ReportFormClassOf<TrepLeistungList>());
    manager.RegisterReport(ReportFormClassOf<TrepSpesenList>());
    manager.RegisterReport(ReportFormClassOf<TrepSpesTypList>());
    manager.RegisterReport(ReportFormClassOf<TrepTaetigkeitenList>());
    manager.RegisterReport(ReportFormClassOf<TrepProjektList>());
    manager.RegisterReport(ReportFormClassOf<TrepProjektuebersicht>());
    manager.RegisterReport(ReportFormClassOf<TrepProjektDetail>());
    manager.RegisterReport(ReportFormClassOf<TrepProjektanzeige>());
    manager.RegisterReport(ReportFormClassOf<TrepProjektphasen>());
    manager.RegisterReport(ReportFormClassOf<TrepPOMProjektphasen>());
}

namespace {
const bool registered = AddReportRegistration([] { RegisterSimpleListReports(GetReportManager()); });
}  // namespace

}  // namespace kalmor
