/*
 * Turns a report layout into line-based text and back, in memory or through a file. Writing walks
 * the band tree recursively and appends to a single string. Reading loads one line at a time,
 * splits it into attributes and descends into nested blocks until the matching brace; a nested
 * read method expects its opening line to be loaded already. Keys and words must agree on both
 * sides, because the reader refuses an attribute it does not ask for as well as a missing one.
 * Which attributes it asks for depends on the version in the header.
 */
#include "reports/engine/LayoutText.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

namespace kalmor {
namespace {

constexpr std::string_view kHeader = "KalmorReportLayout ";
// The limits are inclusive: a text of exactly 1,048,576 bytes and a line of exactly 65,536 bytes
// still pass. The line length counts the indentation but not the line break.
constexpr size_t kMaxText = 1 << 20;
constexpr size_t kMaxLine = 1 << 16;
// A group takes a level of its own: a top-level detail band is at 1, its group at 2 and that
// group's header at 3.
constexpr int kMaxDepth = 16;
// Bands are counted over the whole text, nested ones included. The same number separately limits
// the data views.
constexpr size_t kMaxBands = 1000;
// Applies to one band, and again to the fields of one data view.
constexpr size_t kMaxLabels = 1000;

// ------------------------------------------------------------------ writing

std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

// Without a precision, std::to_chars gives the shortest digits that read back to the same double
// and ignores the locale: 20.0 becomes 20, and 12.5 keeps its point under a German locale.
std::string Number(double v) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

// These words must stay the ones KindOf accepts; a new band kind needs an entry in both.
const char* KindText(TBandKind kind) {
    switch (kind) {
        case TBandKind::Title: return "title";
        case TBandKind::PageHeader: return "pageheader";
        case TBandKind::PageFooter: return "pagefooter";
        case TBandKind::Summary: return "summary";
        case TBandKind::Detail: return "detail";
        case TBandKind::Header: return "header";
        case TBandKind::Footer: return "footer";
        case TBandKind::GroupHeader: return "groupheader";
        case TBandKind::GroupFooter: return "groupfooter";
        case TBandKind::Child: return "child";
    }
    return "detail";
}

const char* AlignText(TLabelAlign a) {
    return a == TLabelAlign::Right ? "right" : a == TLabelAlign::Center ? "center" : "left";
}

// Serves both directions: FieldTypeText finds the word for a type, ReadDataView the type for a
// word, so a new type is added here once.
constexpr std::pair<const char*, TFieldDataType> kFieldTypes[] = {
    {"string", TFieldDataType::String},     {"boolean", TFieldDataType::Boolean},
    {"date", TFieldDataType::Date},         {"time", TFieldDataType::Time},
    {"datetime", TFieldDataType::DateTime}, {"integer", TFieldDataType::Integer},
    {"double", TFieldDataType::Double},     {"currency", TFieldDataType::Currency},
};

const char* FieldTypeText(TFieldDataType type) {
    for (const auto& [name, t] : kFieldTypes)
        if (t == type) return name;
    return "string";
}

// The words must match the systems table in ReadLabel.
const char* SystemText(TSystemData s) {
    switch (s) {
        case TSystemData::PageNumber: return "pagenumber";
        case TSystemData::PageCount: return "pagecount";
        case TSystemData::Date: return "date";
        case TSystemData::PageOfPages: return "pageofpages";
        default: return "none";
    }
}

// The methods only append to out, so the order of the calls is the order of the text.
class Writer {
public:
    std::string out;

    // Calls itself for nested bands. The depth sets the indentation alone; the reader skips
    // leading blanks and takes the nesting from the braces.
    void Band(const TReportBand& band, int depth) {
        Indent(depth);
        out += "band kind=" + std::string(KindText(band.Kind)) + " name=" + Quote(band.Name) +
               " height=" + Number(band.Height) + " keepTogether=" + (band.KeepTogether ? "1" : "0") +
               " expression=" + Quote(band.Expression) + " pipeline=" + Quote(band.PipelineName) + " {\n";
        for (const TReportLabel& l : band.Labels) {
            Indent(depth + 1);
            const TLabelStyle& s = l.Style;
            out += "label name=" + Quote(l.Name) + " caption=" + Quote(l.Caption) +
                   " expression=" + Quote(l.Expression) + " engine=" + Quote(l.EngineExpression) +
                   " representation=" + std::to_string(l.Representation) + " format=" + Quote(l.DisplayFormat) +
                   " sumOf=" + Quote(l.SumOf) + " resetAfterPrint=" + (l.ResetAfterPrint ? "1" : "0") +
                   " system=" + SystemText(l.System) + " x=" + Number(s.X) + " y=" + Number(s.Y) +
                   " width=" + Number(s.Width) + " height=" + Number(s.Height) + " align=" + AlignText(s.Align) +
                   " font=" + Quote(s.Font) + " size=" + Number(s.Size) + " bold=" + (s.Bold ? "1" : "0") +
                   " rule=" + (s.Rule ? "1" : "0") + " wrap=" + (s.WordWrap ? "1" : "0") + " condPipelineName=" + Quote(l.CondPipeline) +
                   " condField=" + Quote(l.CondField) + "\n";
        }
        // The fixed order of header, groups, children, sub-details and footer makes equal layouts
        // give equal text. The reader sorts nested bands by kind and keeps the order within each
        // list.
        if (band.Header) Band(*band.Header, depth + 1);
        for (const TReportGroup& g : band.Groups) {
            Indent(depth + 1);
            out += "group name=" + Quote(g.Name) + " expression=" + Quote(g.Expression) +
                   " newPage=" + (g.NewPage ? "1" : "0") + " {\n";
            if (g.Header) Band(*g.Header, depth + 2);
            if (g.Footer) Band(*g.Footer, depth + 2);
            Indent(depth + 1);
            out += "}\n";
        }
        for (const auto& c : band.Children) Band(*c, depth + 1);
        for (const auto& d : band.SubDetails) Band(*d, depth + 1);
        if (band.Footer) Band(*band.Footer, depth + 1);
        Indent(depth);
        out += "}\n";
    }

    void DataView(const TReportDataView& view) {
        out += "dataview name=" + Quote(view.Name) + " root=" + Quote(view.Root) + " master=" + Quote(view.Master) +
               " expression=" + Quote(view.Expression);
        const TDataViewPlace& p = view.Place;
        // Without a positive width the place is left out as a whole and the reader keeps its
        // default. The four numbers go together because the reader, once it finds left, requires
        // the other three.
        if (p.Width > 0)
            out += " left=" + std::to_string(p.Left) + " top=" + std::to_string(p.Top) +
                   " width=" + std::to_string(p.Width) + " height=" + std::to_string(p.Height);
        out += " {\n";
        // A field that differs from a default-built one in none of its four extra values is
        // written short, and the reader leaves the defaults in place. One difference writes all
        // four: a field that is merely right-aligned also gets type, format and displayWidth.
        const TDataViewField plain;
        for (const TDataViewField& f : view.Fields) {
            out += "  field name=" + Quote(f.Name) + " expression=" + Quote(f.Expression);
            if (f.DataType != plain.DataType || !f.DisplayFormat.empty() || f.DisplayWidth != plain.DisplayWidth ||
                f.Align != plain.Align)
                out += std::string(" type=") + FieldTypeText(f.DataType) + " format=" + Quote(f.DisplayFormat) +
                       " displayWidth=" + std::to_string(f.DisplayWidth) + " align=" + AlignText(f.Align);
            out += "\n";
        }
        out += "}\n";
    }

private:
    void Indent(int depth) { out.append(static_cast<size_t>(depth) * 2, ' '); }
};

// ------------------------------------------------------------------ reading

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // The header's version: ours is read; an older or a newer one is
    // refused by name, so that the user knows which program wrote it.
    void CheckVersion() {
        const std::string_view line = line_;
        if (line.substr(0, kHeader.size()) != kHeader) Fail("unknown version");
        const std::string_view digits = line.substr(kHeader.size());
        // At most four digits keep std::stoi within range, and signs, blanks and letters fail
        // here: 3x and -1 both count as an unknown version.
        if (digits.empty() || digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string_view::npos)
            Fail("unknown version");
        const int version = std::stoi(std::string(digits));
        if (version < kOldestLayoutTextVersion)
            Fail("version " + std::to_string(version) + " of an older program is no longer read (this program reads versions " +
                 std::to_string(kOldestLayoutTextVersion) + " to " + std::to_string(kLayoutTextVersion) +
                 "); the compiled layout is not replaced");
        if (version > kLayoutTextVersion)
            Fail("version " + std::to_string(version) + " of a newer program (this program reads versions " +
                 std::to_string(kOldestLayoutTextVersion) + " to " + std::to_string(kLayoutTextVersion) + ")");
        // Gives a version a single spelling: 03 passes both range checks as 3 and is refused here.
        if (digits.size() > 1 && digits[0] == '0') Fail("unknown version");
        version_ = version;
    }

    // Expects the header line, then the layout line, then data views and top-level bands until the
    // text ends. The layout is owned locally up to the return, so an exception discards what was
    // read so far.
    std::unique_ptr<TReportLayout> Read() {
        auto layout = std::make_unique<TReportLayout>();
        if (!NextLine()) Fail("empty text");
        CheckVersion();
        if (!NextLine()) Fail("layout expected");
        Attributes a = Parse("layout", false);
        layout->Name = a.Text("name");
        const std::string orientation = a.Word("orientation");
        if (orientation == "landscape") layout->Page.Orientation = TPageOrientation::Landscape;
        else if (orientation != "portrait") Fail("orientation must be portrait or landscape");
        layout->Page.Left = a.Num("left");
        layout->Page.Top = a.Num("top");
        layout->Page.Right = a.Num("right");
        layout->Page.Bottom = a.Num("bottom");
        layout->FirstPageHeader = a.Flag("firstPageHeader");
        a.Done();
        while (NextLine()) {
            // Version 1 knew no data views.
            if (version_ >= 2 && line_.rfind("dataview ", 0) == 0) {
                if (layout->DataViews.size() >= kMaxBands) Fail("too many data views");
                layout->DataViews.push_back(ReadDataView());
                continue;
            }
            // In a version 1 text a dataview line also ends up here, and Parse refuses it with
            // "band expected".
            std::unique_ptr<TReportBand> band = ReadBand(1);
            switch (band->Kind) {
                case TBandKind::Title: Slot(layout->Title, std::move(band)); break;
                case TBandKind::PageHeader: Slot(layout->PageHeader, std::move(band)); break;
                case TBandKind::PageFooter: Slot(layout->PageFooter, std::move(band)); break;
                case TBandKind::Summary: Slot(layout->Summary, std::move(band)); break;
                case TBandKind::Detail: layout->Details.push_back(std::move(band)); break;
                default: Fail("a band of this kind belongs inside a detail band");
            }
        }
        return layout;
    }

private:
    // The attributes of one line, copied out of line_, so they do not change when NextLine loads
    // another. The getters note the keys they were asked for, and Done reports the rest.
    struct Attributes {
        Reader* reader = nullptr;
        std::map<std::string, std::string> values;
        std::map<std::string, bool> quoted;
        bool opens = false;

        // Texts must be quoted, words and numbers must not: name=Total and kind="detail" are both
        // refused. The reference points into values and stays valid because nothing is removed
        // from the map.
        const std::string& Raw(const std::string& key, bool mustQuote) {
            const auto found = values.find(key);
            if (found == values.end()) reader->Fail("missing " + key);
            if (quoted[key] != mustQuote) reader->Fail(key + (mustQuote ? " must be a text" : " must not be a text"));
            used.push_back(key);
            return found->second;
        }
        // Does not mark the key as used; a key found this way must still be read before Done.
        bool Has(const std::string& key) const { return values.count(key) != 0; }
        std::string Text(const std::string& key) { return Raw(key, true); }
        std::string Word(const std::string& key) { return Raw(key, false); }
        double Num(const std::string& key) {
            const std::string& s = Raw(key, false);
            double v = 0;
            const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
            // The value must be consumed to its end, so 12mm fails. The range is tested as a
            // negation because from_chars accepts nan, for which both comparisons are false; this
            // way it is refused. The bounds themselves are refused too.
            if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !(v > -100000 && v < 100000))
                reader->Fail(key + " must be a number");
            return v;
        }
        int32_t Int(const std::string& key) {
            const std::string& s = Raw(key, false);
            int32_t v = 0;
            const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
            // Refuses 12.5, where parsing stops at the point, and 3000000000, which does not fit
            // into int32_t.
            if (r.ec != std::errc() || r.ptr != s.data() + s.size()) reader->Fail(key + " must be a whole number");
            return v;
        }
        bool Flag(const std::string& key) {
            const std::string& s = Raw(key, false);
            if (s != "0" && s != "1") reader->Fail(key + " must be 0 or 1");
            return s == "1";
        }
        // Must come after the last getter. Comparing the counts is enough to find a leftover
        // because the callers read a key at most once per line. This also ties attributes to their
        // version: wrap in a version 2 text is never asked for and gives "unknown wrap".
        void Done() {
            if (used.size() != values.size()) {
                for (const auto& [key, value] : values)
                    if (std::find(used.begin(), used.end(), key) == used.end()) reader->Fail("unknown " + key);
            }
        }
        std::vector<std::string> used;
    };

    // Reports the line loaded last, so a } missing at the end of the text is reported at the last
    // line. With [[noreturn]], callers need no return after it.
    [[noreturn]] void Fail(const std::string& what) const {
        throw ELayoutTextError(Format("Berichtvorlage, Zeile %d: %s", {lineNumber_, what}));
    }

    // Loads the next line into line_ without its indentation; false means the text is used up. A
    // line break at the very end is optional and adds no empty line, but a line that is empty or
    // holds blanks alone is an error.
    bool NextLine() {
        if (pos_ >= text_.size()) return false;
        const size_t end = text_.find('\n', pos_);
        const size_t stop = end == std::string_view::npos ? text_.size() : end;
        // Counted before the checks, so that an error names the line that caused it.
        ++lineNumber_;
        if (stop - pos_ > kMaxLine) Fail("line too long");
        std::string_view line = text_.substr(pos_, stop - pos_);
        pos_ = end == std::string_view::npos ? text_.size() : end + 1;
        size_t start = 0;
        while (start < line.size() && line[start] == ' ') ++start;
        line_ = std::string(line.substr(start));
        if (line_.empty()) Fail("empty line");
        return true;
    }

    // The line as "<word> key=value ... [{]".
    Attributes Parse(const std::string& word, bool mayOpen) {
        // At the top of each round i stands on the blank before the next attribute. Exactly one
        // blank separates attributes: after a second one the key would begin with a blank, and
        // after a trailing one no = is found, so both fail.
        Attributes a;
        a.reader = this;
        size_t i = 0;
        const std::string& s = line_;
        while (i < s.size() && s[i] != ' ') ++i;
        if (s.substr(0, i) != word) Fail(word + " expected");
        while (i < s.size()) {
            if (s[i] != ' ') Fail("blank expected");
            ++i;
            // A { opens a block only as the last character of the line; elsewhere it is taken as
            // the start of a key.
            if (i < s.size() && s[i] == '{' && i + 1 == s.size()) {
                if (!mayOpen) Fail("unexpected {");
                a.opens = true;
                break;
            }
            const size_t eq = s.find('=', i);
            if (eq == std::string::npos) Fail("key=value expected");
            const std::string key = s.substr(i, eq - i);
            if (key.empty() || key.find(' ') != std::string::npos) Fail("key expected");
            if (a.values.count(key)) Fail("duplicate " + key);
            i = eq + 1;
            std::string value;
            bool isQuoted = false;
            // A quoted value runs to the next unescaped quote and may hold blanks, = and braces; a
            // bare one ends at the next blank.
            if (i < s.size() && s[i] == '"') {
                isQuoted = true;
                for (++i;; ++i) {
                    if (i >= s.size()) Fail("unterminated text");
                    const char c = s[i];
                    // Moves past the closing quote, so that the outer loop finds the blank after
                    // it. In name="A"height=5 it finds an h instead and reports "blank expected".
                    if (c == '"') {
                        ++i;
                        break;
                    }
                    if (c == '\\') {
                        if (++i >= s.size()) Fail("unterminated text");
                        switch (s[i]) {
                            case '"': value += '"'; break;
                            case '\\': value += '\\'; break;
                            case 'n': value += '\n'; break;
                            case 'r': value += '\r'; break;
                            case 't': value += '\t'; break;
                            default: Fail("unknown escape");
                        }
                        continue;
                    }
                    value += c;
                }
            } else {
                while (i < s.size() && s[i] != ' ') value += s[i++];
                if (value.empty()) Fail("value of " + key + " expected");
            }
            a.values[key] = std::move(value);
            a.quoted[key] = isQuoted;
        }
        if (mayOpen && !a.opens) Fail("{ expected");
        return a;
    }

    // The inverse of KindText. The match is exact, so Detail with a capital is refused; kind is
    // left untouched when no word matches.
    static bool KindOf(const std::string& word, TBandKind& kind) {
        static const std::pair<const char*, TBandKind> kinds[] = {
            {"title", TBandKind::Title},     {"pageheader", TBandKind::PageHeader},
            {"pagefooter", TBandKind::PageFooter}, {"summary", TBandKind::Summary},
            {"detail", TBandKind::Detail},   {"header", TBandKind::Header},
            {"footer", TBandKind::Footer},   {"groupheader", TBandKind::GroupHeader},
            {"groupfooter", TBandKind::GroupFooter}, {"child", TBandKind::Child},
        };
        for (const auto& [name, k] : kinds)
            if (word == name) {
                kind = k;
                return true;
            }
        return false;
    }

    // On entry line_ is the opening line of the band, on return its closing brace. The count in
    // bands_ never goes down and so covers the whole text, while depth follows the current path
    // only.
    std::unique_ptr<TReportBand> ReadBand(int depth) {
        if (depth > kMaxDepth) Fail("nested too deeply");
        if (++bands_ > kMaxBands) Fail("too many bands");
        Attributes a = Parse("band", true);
        auto band = std::make_unique<TReportBand>();
        if (!KindOf(a.Word("kind"), band->Kind)) Fail("unknown band kind");
        band->Name = a.Text("name");
        band->Height = a.Num("height");
        band->KeepTogether = a.Flag("keepTogether");
        band->Expression = a.Text("expression");
        if (version_ >= 2) band->PipelineName = a.Text("pipeline");
        a.Done();
        for (;;) {
            if (!NextLine()) Fail("} expected");
            if (line_ == "}") return band;
            if (line_.rfind("label ", 0) == 0) {
                if (band->Labels.size() >= kMaxLabels) Fail("too many labels");
                band->Labels.push_back(ReadLabel());
            } else if (line_.rfind("group ", 0) == 0) {
                if (band->Kind != TBandKind::Detail) Fail("groups belong to detail bands");
                band->Groups.push_back(ReadGroup(depth + 1));
            } else {
                // A line that is no brace, label or group must open a band; if it does not, Parse
                // in the nested call reports "band expected".
                std::unique_ptr<TReportBand> inner = ReadBand(depth + 1);
                // Comes after the inner band has been read, since its kind is known only then; the
                // error therefore names the line of the inner closing brace. Bands other than
                // details take child bands alone, and a child may hold further children.
                if (band->Kind != TBandKind::Detail && inner->Kind != TBandKind::Child)
                    Fail("only child bands belong to a band of this kind");
                switch (inner->Kind) {
                    case TBandKind::Header: Slot(band->Header, std::move(inner)); break;
                    case TBandKind::Footer: Slot(band->Footer, std::move(inner)); break;
                    case TBandKind::Child: band->Children.push_back(std::move(inner)); break;
                    // A detail band inside a detail band is a sub-detail.
                    case TBandKind::Detail: band->SubDetails.push_back(std::move(inner)); break;
                    default: Fail("a band of this kind does not belong here");
                }
            }
        }
    }

    // Takes one level for the group and passes depth + 1 on to its bands. Header and footer are
    // both optional, and they may come in either order.
    TReportGroup ReadGroup(int depth) {
        if (depth > kMaxDepth) Fail("nested too deeply");
        Attributes a = Parse("group", true);
        TReportGroup g;
        g.Name = a.Text("name");
        g.Expression = a.Text("expression");
        g.NewPage = a.Flag("newPage");
        a.Done();
        for (;;) {
            if (!NextLine()) Fail("} expected");
            if (line_ == "}") return g;
            std::unique_ptr<TReportBand> inner = ReadBand(depth + 1);
            if (inner->Kind == TBandKind::GroupHeader) Slot(g.Header, std::move(inner));
            else if (inner->Kind == TBandKind::GroupFooter) Slot(g.Footer, std::move(inner));
            else Fail("a group holds a group header and a group footer");
        }
    }

    // Attributes are found by their key, so their order within the line is free.
    TReportLabel ReadLabel() {
        Attributes a = Parse("label", false);
        TReportLabel l;
        l.Name = a.Text("name");
        l.Caption = a.Text("caption");
        l.Expression = a.Text("expression");
        l.EngineExpression = a.Text("engine");
        l.Representation = a.Int("representation");
        l.DisplayFormat = a.Text("format");
        l.SumOf = a.Text("sumOf");
        l.ResetAfterPrint = a.Flag("resetAfterPrint");
        const std::string system = a.Word("system");
        static const std::pair<const char*, TSystemData> systems[] = {
            {"none", TSystemData::None},         {"pagenumber", TSystemData::PageNumber},
            {"pagecount", TSystemData::PageCount}, {"date", TSystemData::Date},
            {"pageofpages", TSystemData::PageOfPages},
        };
        // Tells the valid word none apart from a word that is not in the table; l.System alone
        // would not show the difference.
        bool known = false;
        for (const auto& [name, value] : systems)
            if (system == name) l.System = value, known = true;
        if (!known) Fail("unknown system data");
        l.Style.X = a.Num("x");
        l.Style.Y = a.Num("y");
        l.Style.Width = a.Num("width");
        l.Style.Height = a.Num("height");
        const std::string align = a.Word("align");
        if (align == "right") l.Style.Align = TLabelAlign::Right;
        else if (align == "center") l.Style.Align = TLabelAlign::Center;
        else if (align != "left") Fail("align must be left, right or center");
        l.Style.Font = a.Text("font");
        l.Style.Size = a.Num("size");
        l.Style.Bold = a.Flag("bold");
        l.Style.Rule = a.Flag("rule");
        // Asked for by version: a version 2 text leaves WordWrap at its default, and a version 1
        // text leaves the two condition fields at theirs as well.
        if (version_ >= 3) l.Style.WordWrap = a.Flag("wrap");
        if (version_ >= 2) {
            l.CondPipeline = a.Text("condPipelineName");
            l.CondField = a.Text("condField");
        }
        a.Done();
        return l;
    }

    TReportDataView ReadDataView() {
        Attributes a = Parse("dataview", true);
        TReportDataView view;
        view.Name = a.Text("name");
        view.Root = a.Text("root");
        view.Master = a.Text("master");
        view.Expression = a.Text("expression");
        // The key left decides whether there is a place. With it the other three are required;
        // without it a stray width stays unread and Done reports "unknown width".
        if (a.Has("left")) {
            view.Place.Left = a.Int("left");
            view.Place.Top = a.Int("top");
            view.Place.Width = a.Int("width");
            view.Place.Height = a.Int("height");
            // Width and height run from 1 to 10000, left and top from -10000 to 10000, so a
            // position may be negative. The writer's test for a positive width matches the lower
            // bound here.
            if (view.Place.Width <= 0 || view.Place.Height <= 0 || view.Place.Width > 10000 ||
                view.Place.Height > 10000 || view.Place.Left < -10000 || view.Place.Left > 10000 ||
                view.Place.Top < -10000 || view.Place.Top > 10000)
                Fail("place out of range");
        }
        a.Done();
        for (;;) {
            if (!NextLine()) Fail("} expected");
            if (line_ == "}") return view;
            if (view.Fields.size() >= kMaxLabels) Fail("too many fields");
            Attributes f = Parse("field", false);
            TDataViewField field;
            field.Name = f.Text("name");
            field.Expression = f.Text("expression");
            // As left does for the place, type announces the whole set: format, displayWidth and
            // align must follow it, and without it they are refused as unknown.
            if (f.Has("type")) {
                const std::string type = f.Word("type");
                bool known = false;
                for (const auto& [name, t] : kFieldTypes)
                    if (type == name) {
                        field.DataType = t;
                        known = true;
                    }
                if (!known) Fail("unknown field type");
                field.DisplayFormat = f.Text("format");
                field.DisplayWidth = f.Int("displayWidth");
                if (field.DisplayWidth < 0 || field.DisplayWidth > 10000) Fail("displayWidth out of range");
                const std::string align = f.Word("align");
                if (align == "left") field.Align = TLabelAlign::Left;
                else if (align == "right") field.Align = TLabelAlign::Right;
                else if (align == "center") field.Align = TLabelAlign::Center;
                else Fail("unknown align");
            }
            f.Done();
            view.Fields.push_back(std::move(field));
        }
    }

    // Takes over the band if the place is still free. A second band of the same kind is an error
    // rather than a silent replacement of the first.
    void Slot(std::unique_ptr<TReportBand>& slot, std::unique_ptr<TReportBand> band) {
        if (slot) Fail("a second band of this kind");
        slot = std::move(band);
    }

    std::string_view text_;
    size_t pos_ = 0;
    int32_t lineNumber_ = 0;
    std::string line_;
    size_t bands_ = 0;
    // Set by CheckVersion before the first attribute is read; later reads compare it to decide
    // which attributes to ask for.
    int version_ = kLayoutTextVersion;
};

}  // namespace

// Tests the beginning only, so a text of an unsupported version answers true and ReadLayoutText
// then names that version. A text shorter than the header gives false, because substr stops at its
// end.
bool IsLayoutText(std::string_view text) { return text.substr(0, kHeader.size()) == kHeader; }

std::string WriteLayoutText(const TReportLayout& layout) {
    Writer w;
    const TPageSetup& p = layout.Page;
    // The header carries the current version whatever version the layout was read from, so saving
    // an old text upgrades it.
    w.out = std::string(kHeader) + std::to_string(kLayoutTextVersion) + "\n";
    w.out += "layout name=" + Quote(layout.Name) + " orientation=" +
             (p.Orientation == TPageOrientation::Landscape ? "landscape" : "portrait") + " left=" + Number(p.Left) +
             " top=" + Number(p.Top) + " right=" + Number(p.Right) + " bottom=" + Number(p.Bottom) +
             " firstPageHeader=" + (layout.FirstPageHeader ? "1" : "0") + "\n";
    for (const TReportDataView& view : layout.DataViews) w.DataView(view);
    if (layout.Title) w.Band(*layout.Title, 0);
    if (layout.PageHeader) w.Band(*layout.PageHeader, 0);
    for (const auto& d : layout.Details) w.Band(*d, 0);
    if (layout.Summary) w.Band(*layout.Summary, 0);
    if (layout.PageFooter) w.Band(*layout.PageFooter, 0);
    return w.out;
}

std::unique_ptr<TReportLayout> ReadLayoutText(std::string_view text) {
    if (text.size() > kMaxText) throw ELayoutTextError("Berichtvorlage, Zeile 0: text over 1 MiB");
    return Reader(text).Read();
}

std::unique_ptr<TReportLayout> ReadLayoutFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ELayoutTextError(Format("Die Datei %s kann nicht gelesen werden.", {path}));
    // Asks for one byte more than the limit, so that a larger file shows: with 1,048,577 bytes
    // read, ReadLayoutText refuses it and the rest is never loaded.
    std::string text(kMaxText + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets eofbit and failbit, which is the normal case; bad()
    // alone reports a real read error. The resize then cuts the buffer to the bytes received.
    if (in.bad()) throw ELayoutTextError(Format("Die Datei %s kann nicht gelesen werden.", {path}));
    text.resize(static_cast<size_t>(in.gcount()));
    // An oversized file skips this test and gets the size message, whatever it begins with.
    if (text.size() <= kMaxText && !IsLayoutText(text))
        throw ELayoutTextError(Format("Die Datei %s enthält keine Berichtvorlage dieses Programms.", {path}));
    return ReadLayoutText(text);
}

void WriteLayoutFile(const std::string& path, const TReportLayout& layout) {
    // Built before a file is opened, so an exception while writing the text leaves nothing on
    // disk.
    const std::string text = WriteLayoutText(layout);
    const std::string temporary = path + ".tmp";
    // Removes the temporary file and throws, so nothing after a call to it runs. The error_code
    // overload keeps a failed removal from replacing the message.
    const auto fail = [&] {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw ELayoutTextError(Format("Die Berichtvorlage kann nicht in die Datei %s geschrieben werden.", {path}));
    };
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) fail();
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closing flushes the buffer, and a full disk may show only then, so the stream is tested
        // again afterwards. It also ends the writing before the rename.
        out.close();
        if (!out) fail();
    }
    std::error_code error;
    // The target is first touched here, when the new text has been written and closed.
    std::filesystem::rename(temporary, path, error);
    if (error) fail();
}

}  // namespace kalmor
