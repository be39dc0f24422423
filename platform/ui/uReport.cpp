// This source is compiled on its own, not in a batch of its library: its report class keeps members of types from its
// unnamed namespace, which a batch would take for a header's.
#include "platform/ui/uReport.h"

#include "platform/db/uClientDataSet.h"
#include "platform/uDateUtils.h"
#include "platform/uFiles.h"
#include "platform/ui/uReportBarcode.h"
#include "platform/ui/uReportPrintTarget.h"

#include <QBuffer>
#include <QDialog>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPixmap>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <variant>

namespace {
// The templates name Windows families. Receipts print with the DejaVu fonts
// the program is installed with, so that a roll's line breaks and heights are
// the same on every terminal: left to font matching, "Courier New" or "Arial"
// would take whatever metric clone another package brought (a printer
// driver's PostScript fonts, for one) and the layout would change with it.
std::string FamiliaDaImpressao(const std::string& familia)
{
    static const char* const monoespacadas[] = {"Courier New", "Courier", "Lucida Console", "Consolas"};
    static const char* const serifadas[] = {"Times New Roman", "Times", "Georgia"};
    static const char* const semSerifa[] = {
        "Arial", "Helvetica", "Tahoma", "Verdana", "MS Sans Serif", "Microsoft Sans Serif", "Segoe UI", "Calibri"};
    for (const char* f : monoespacadas)
        if (SameText(familia, f)) return "DejaVu Sans Mono";
    for (const char* f : serifadas)
        if (SameText(familia, f)) return "DejaVu Serif";
    for (const char* f : semSerifa)
        if (SameText(familia, f)) return "DejaVu Sans";
    // A family in none of the lists passes through unchanged, so a template that names a DejaVu
    // font directly gets it.
    return familia;
}
}  // namespace

namespace {

// Pages are laid out and painted in device units of this resolution, on
// every output, so that what was measured is what is drawn.
constexpr double kDpi = 1200;
// Slack for comparing positions, so that rounding in sums of millimetres neither separates objects
// that touch nor sends a band that fits exactly to a new page.
constexpr double kEpsilonMm = 0.01;

// 25.4 mm are 1200 units, so 10 mm become about 472.4. Templates and heights are in millimetres,
// painted items in these units; mmOf goes back the other way.
double dev(double mm) { return mm * kDpi / 25.4; }
double mmOf(double d) { return d * 25.4 / kDpi; }

QString qs(const std::string& s) { return QString::fromStdString(s); }

// One line of text, placed by its baseline and not by its top, because that is the point drawText
// starts from.
struct TTextItem {
    QFont Font;
    QPointF Baseline;
    QString Text;
};
struct TFillItem {
    QPainterPath Path;
};
struct TLineItem {
    QLineF Line;
    double Width;
};
// The image keeps its own pixels and is scaled into Rect only when it is painted.
struct TImageItem {
    QRectF Rect;
    QImage Image;
};
using TItem = std::variant<TTextItem, TFillItem, TLineItem, TImageItem>;

// PrintBand calls this once for each item, to turn a place relative to the object into a place on
// the page. The last branch takes whatever the first three do not, so a new kind of item needs a
// branch of its own unless it has a Rect.
void translate(TItem& item, QPointF by)
{
    std::visit(
        [&](auto& i) {
            using T = std::decay_t<decltype(i)>;
            if constexpr (std::is_same_v<T, TTextItem>) i.Baseline += by;
            else if constexpr (std::is_same_v<T, TFillItem>)
                i.Path.translate(by);
            else if constexpr (std::is_same_v<T, TLineItem>)
                i.Line.translate(by);
            else
                i.Rect.translate(by);
        },
        item);
}

// A finished page, with its items in device units from the corner of the paper. Painting it reads
// no data set, so it can be output again after the tables have moved on.
struct TPreparedPage {
    std::vector<TItem> Items;
    double Height = 0;  // mm
};

// A laid-out object, relative to its own top-left corner.
struct TPlaced {
    double Left = 0, Top = 0;         // mm, within the band, before shifting
    // Declared is the room the template counts on, Actual the room the content took. PrintBand
    // pushes lower objects down by the difference when it is positive.
    double Declared = 0, Actual = 0;  // heights, mm
    std::vector<TItem> Items;
};

// The measuring device: an image of the layout resolution.
const QPaintDevice& measureDevice()
{
    // The metrics need only the resolution, so one pixel is enough: 1200 / 0.0254 rounds to 47244
    // dots per metre. The image is built on first use and shared by all reports.
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_Mono);
        int dpm = int(std::lround(kDpi / 0.0254));
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return image;
}

// The font stays beside the metrics taken from it, so that a line is painted with the same font
// that measured it.
struct TFontEntry {
    QFont Font;
    QFontMetricsF Metrics;
};

}  // namespace

// The engine behind TReport. Prepare walks the template's bands, reads data sets, variables and
// hooks as they stand at that moment, and leaves finished pages in Pages; the PDF, printer and
// preview paths then paint those pages. It is also the value source that expressions call back
// through Resolve. Current, Y, CurrentLine and LastBandPrinted hold the state of a single run, so
// a hook must not prepare the same report again while it is being laid out.
struct TReport::TImpl : public IReportValueSource {
    TReportTemplate Template;
    bool HasTemplate = false;
    // The pointers are borrowed: a data set must stay alive for as long as it is bound here.
    std::map<std::string, TClientDataSet*> DataSets;  // upper-cased names
    TGetValue GetValue;
    std::vector<TPreparedPage> Pages;
    double PageHeight = 0;
    // Set by the program between preparations, by name (upper-cased).
    std::map<std::string, bool> Visible;
    std::map<std::string, TReportPicture> Pictures;
    std::map<std::string, std::string> Variables;
    TBeforePrint BeforePrint;
    TReportPdfInfo PdfInfo;
    // Tells a child band whether the band before it was printed. If A prints and its child B is
    // hidden, a child C after B is skipped as well.
    bool LastBandPrinted = true;
    // Keyed by the family as the template writes it, before FamiliaDaImpressao replaces it.
    // Entries stay until the report is destroyed, so references from FontOf remain valid through a
    // layout.
    std::map<std::tuple<std::string, double, bool, bool>, std::unique_ptr<TFontEntry>> Fonts;
    int CurrentLine = 0;  // template line being laid out, for messages

    // ---------------------------------------------------------- errors

    [[noreturn]] void Fail(const std::string& what) const
    {
        // A line number above zero appears in the message as "(linha 12)"; zero leaves the bracket
        // out.
        std::string where = CurrentLine > 0 ? " (linha " + IntToStr(CurrentLine) + ")" : "";
        throw EReportError("Relatório " + Template.Name + where + ": " + what);
    }

    void CheckLoaded() const
    {
        if (!HasTemplate) throw EReportError("Relatório sem modelo carregado");
    }

    // ---------------------------------------------------------- values

    TClientDataSet* FindDataSet(const std::string& name) const
    {
        auto it = DataSets.find(UpperCase(name));
        return it == DataSets.end() ? nullptr : it->second;
    }

    TClientDataSet& DataSetOf(const std::string& name) const
    {
        TClientDataSet* ds = FindDataSet(name);
        if (!ds) Fail("tabela '" + name + "' não vinculada ao relatório");
        return *ds;
    }

    TField& FieldOf(TClientDataSet& ds, const std::string& dsName, const std::string& field) const
    {
        // Tested before the field lookup, so that a closed table is reported as closed and not as
        // lacking the field.
        if (!ds.Active()) Fail("tabela '" + dsName + "' não está aberta");
        TField* f = ds.FindField(field);
        if (!f) Fail("campo '" + field + "' não existe na tabela '" + dsName + "'");
        return *f;
    }

    // Finds a value in a fixed order: a sum over a table, the built-in Date and Time, a field of a
    // bound table, a variable, and last the program's handler. A dotted name is split at its first
    // dot; when its table is not bound, the whole name still goes to the handler. A name that
    // nobody answers stops the report.
    TReportValue Resolve(const TReportTerm& term) override
    {
        size_t dot = term.Name.find('.');
        std::string dsName = dot == std::string::npos ? "" : term.Name.substr(0, dot);
        std::string field = dot == std::string::npos ? "" : term.Name.substr(dot + 1);
        if (term.Kind == TReportTerm::tkSum) {
            TClientDataSet& ds = DataSetOf(dsName);
            TField& f = FieldOf(ds, dsName, field);
            double sum = 0;
            // The sum moves the same cursor that PrintSection may be walking, so the row is put
            // back afterwards. Without that, a total printed inside a data band would leave the
            // section's loop at the end of its table.
            int at = ds.RecNo();
            for (ds.First(); !ds.Eof(); ds.Next()) sum += f.AsFloat();
            if (at > 0) ds.SetRecNo(at);
            return {Variant(sum), ""};
        }
        if (SameText(term.Name, "Date")) return {Variant::FromDateTime(::Date()), "dd/mm/yyyy"};
        if (SameText(term.Name, "Time")) return {Variant::FromDateTime(::Now()), "hh:nn:ss"};
        if (TClientDataSet* ds = dot == std::string::npos ? nullptr : FindDataSet(dsName)) {
            TField& f = FieldOf(*ds, dsName, field);
            // A field of a table without a current row gives an empty value and no error, so a
            // title band can name a field of an empty table.
            if (ds->IsEmpty() || ds->Eof()) return {};
            return {f.Value(), ""};
        }
        if (dot == std::string::npos) {
            if (const std::string* expr = VariableOf(term.Name)) return {VariableValue(*expr), ""};
        }
        // The handler is asked last, so it cannot override a bound field or a variable of the same
        // name.
        Variant value;
        if (!GetValue || !GetValue(term.Name, value)) Fail("variável desconhecida [" + term.Name + "]");
        return {value, ""};
    }

    // The program's value of a variable, else the template's; nullptr when
    // neither has it.
    const std::string* VariableOf(const std::string& name) const
    {
        // The program's value is looked for first and so hides the template's. The pointer leads
        // into the map or the template and must be used before either changes.
        auto it = Variables.find(UpperCase(name));
        if (it != Variables.end()) return &it->second;
        for (const TReportVariable& v : Template.Variables)
            if (SameText(v.Name, name)) return &v.Expression;
        return nullptr;
    }

    // A quoted text ('S', '' for a quote inside) or a number; anything else
    // is taken as the text itself.
    static Variant VariableValue(const std::string& expression)
    {
        std::string e = Trim(expression);
        if (e.size() >= 2 && e.front() == '\'' && e.back() == '\'') {
            std::string out;
            // The loop leaves out the outer quotes and takes a doubled quote once: 'a''b' gives
            // a'b. The test i + 2 < size keeps the closing quote from being read as the second
            // half of a pair.
            for (size_t i = 1; i + 1 < e.size(); ++i) {
                out += e[i];
                if (e[i] == '\'' && i + 2 < e.size() && e[i + 1] == '\'') ++i;
            }
            return Variant(out);
        }
        double d = 0;
        {
            // Makes the point the decimal separator while the number is read, so that 2.5 means
            // the same whichever separator the program uses elsewhere.
            TDecimalSeparatorScope ponto('.');
            if (!e.empty() && TryStrToFloat(e, d)) return Variant(d);
        }
        return Variant(e);
    }

    bool IsVisible(const std::string& name) const
    {
        // Something without a name cannot be hidden by name, and a name that was never set counts
        // as visible, so the map needs to hold only what the program has decided.
        if (name.empty()) return true;
        auto it = Visible.find(UpperCase(name));
        return it == Visible.end() || it->second;
    }

    void CallBeforePrint(const std::string& name)
    {
        if (BeforePrint && !name.empty()) BeforePrint(name);
    }

    // Errors of the platform (a field that does not convert, a symbol that
    // does not encode) get the template's name and line.
    template <class F>
    auto Guarded(int line, F&& f) -> decltype(f())
    {
        // The line stays set after the call, so a failure raised between two guarded steps still
        // names the element handled last.
        CurrentLine = line;
        try {
            return f();
        } catch (const EReportError&) {
            // This error already carries the report's name and line; passing it through Fail would
            // add them a second time. Its handler has to come before the general one.
            throw;
        } catch (const Exception& e) {
            // Fail does not return, so this branch needs no value for the caller.
            Fail(e.Message());
        }
    }

    // ---------------------------------------------------------- fonts

    const TFontEntry& FontOf(const TReportFont& f)
    {
        // Two names for one printed family, such as "Arial" and "Helvetica", get separate entries,
        // although both end as DejaVu Sans.
        auto key = std::make_tuple(f.Family, f.Size, f.Bold, f.Italic);
        auto it = Fonts.find(key);
        if (it != Fonts.end()) return *it->second;
        QFont font(qs(FamiliaDaImpressao(f.Family)));
        font.setPointSizeF(f.Size);
        font.setBold(f.Bold);
        font.setItalic(f.Italic);
        // The same glyph widths on the measuring image and on paper.
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setStyleStrategy(QFont::ForceOutline);
        // Matters when the chosen family is not installed: Qt then prefers a typewriter-like
        // substitute, which keeps columns aligned.
        if (ContainsText(f.Family, "courier") || ContainsText(f.Family, "mono")) font.setStyleHint(QFont::TypeWriter);
        auto entry = std::make_unique<TFontEntry>(TFontEntry{font, QFontMetricsF(font, &measureDevice())});
        return *Fonts.emplace(key, std::move(entry)).first->second;
    }

    // ---------------------------------------------------------- objects

    double ObjectWidth(const TReportObject& o) const
    {
        // An object without a width reaches to the right margin: with 72 mm printable and Left at
        // 10 it gets 62. One that starts beyond the margin gets 0 instead of a negative width.
        return std::max(o.Width.value_or(Template.Page.PrintableWidth() - o.Left), 0.0);
    }

    // The offset of the content inside its box, in whichever unit both are given: PlaceMemo passes
    // device units, the other callers millimetres. A box of 60 and content of 20 give 20 for
    // Center, 40 for Right and 0 otherwise. Content wider than the box gives a negative offset for
    // Center and Right, so it sticks out on the left.
    static double AlignedX(TReportAlign align, double box, double content)
    {
        switch (align) {
        case TReportAlign::Center: return (box - content) / 2;
        case TReportAlign::Right: return box - content;
        default: return 0;
        }
    }

    // Breaks a paragraph into lines no wider than width (device units): at
    // the last blank that fits, or inside a word longer than the line.
    static void Wrap(const QString& paragraph, const QFontMetricsF& fm, double width, QStringList& lines)
    {
        QString rest = paragraph;
        while (!rest.isEmpty() && fm.horizontalAdvance(rest) > width) {
            // A binary search for the largest number of characters that fits. It starts at 1, so
            // at least one character is taken even when none fits, and the outer loop always moves
            // on.
            int lo = 1, hi = int(rest.size());
            while (lo < hi) {
                // Rounded up, because with lo = 4 and hi = 5 a middle of 4 that fits would leave
                // both bounds unchanged for ever.
                int mid = (lo + hi + 1) / 2;
                if (fm.horizontalAdvance(rest.left(mid)) <= width) lo = mid;
                else
                    hi = mid - 1;
            }
            int cut = lo;
            // A character made of two UTF-16 units must not be split between lines, so the cut
            // steps back before it, unless nothing would then be left on this line.
            if (cut < rest.size() && rest[cut - 1].isHighSurrogate() && cut > 1) --cut;
            // Looks one character past the cut, since a blank there also allows a full line: "ab
            // cd" with room for two characters breaks into "ab" and "cd". The blank itself is
            // dropped. A blank at position 0 does not count, as it would give an empty line.
            int blank = rest.left(cut + 1).lastIndexOf(' ');
            if (blank > 0) {
                lines << rest.left(blank);
                rest = rest.mid(blank + 1);
            } else {
                lines << rest.left(cut);
                rest = rest.mid(cut);
            }
        }
        // Added even when empty, so that an empty paragraph keeps its blank line.
        lines << rest;
    }

    // Expands the text with the values of this moment and makes one item per line. With Stretch
    // the object grows to hold all its lines; without it the lines beyond the declared height are
    // left out.
    TPlaced PlaceMemo(const TReportObject& o)
    {
        const TFontEntry& font = FontOf(o.Font);
        const QFontMetricsF& fm = font.Metrics;
        QString text = qs(o.Text.Expand(*this, o.NumberFormat, o.DateFormat));
        // A line ends at CR LF, at LF or at a CR of its own.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // Has to follow the replacement of the pairs; done first, it would turn one CR LF into two
        // line breaks.
        text.replace('\r', '\n');
        // The listed tags are taken out and not interpreted: text between bold tags prints in the
        // object's own font.
        if (o.AllowHtml)
            text.remove(
                QRegularExpression(QStringLiteral("</?(b|i|u|br)\\s*/?>"), QRegularExpression::CaseInsensitiveOption));
        double width = dev(ObjectWidth(o));
        QStringList lines;
        if (!text.isEmpty()) {
            for (const QString& paragraph : text.split('\n')) {
                if (o.WordWrap) Wrap(paragraph, fm, width, lines);
                else
                    lines << paragraph;
            }
        }
        double lineHeight = fm.lineSpacing();
        TPlaced p{o.Left, o.Top, 0, 0, {}};
        // An object without a height counts as one line high.
        p.Declared = o.Height.value_or(mmOf(lineHeight));
        p.Actual = p.Declared;
        if (o.Stretch) {
            p.Actual = std::max(p.Declared, mmOf(lineHeight * lines.size()));
        } else {
            // A height of 10 mm with lines of 4 mm holds 2 lines, and a third is dropped. The 0.01
            // keeps a height of exactly three lines from rounding down to two, and the lower bound
            // of 1 shows a line even in a box that is too low for it.
            int fit = std::max(1, int(std::floor(dev(p.Declared) / lineHeight + 0.01)));
            while (lines.size() > fit) lines.removeLast();
        }
        for (int i = 0; i < lines.size(); ++i) {
            double x = AlignedX(o.Align, width, fm.horizontalAdvance(lines[i]));
            // The first baseline lies one ascent below the object's top, and each following one a
            // line spacing lower.
            p.Items.push_back(TTextItem{font.Font, QPointF(x, i * lineHeight + fm.ascent()), lines[i]});
        }
        return p;
    }

    TPlaced PlaceLine(const TReportObject& o)
    {
        // With a height, the line runs from the top left to the bottom right corner of its box, so
        // a width of 0 makes it vertical. The object takes up at least the pen's thickness, so a
        // rule of height 0 still needs room in the band.
        double w = ObjectWidth(o);
        double h = o.Height.value_or(0);
        TPlaced p{o.Left, o.Top, std::max(h, o.Thickness), std::max(h, o.Thickness), {}};
        // A rule's pen straddles its line: move it down by half the pen so
        // the whole rule lies inside the band.
        double y = h == 0 ? o.Thickness / 2 : 0;
        p.Items.push_back(TLineItem{QLineF(0, dev(y), dev(w), dev(y + h)), dev(o.Thickness)});
        return p;
    }

    TPlaced PlaceBarcode(const TReportObject& o)
    {
        double h = o.Height.value_or(10);
        TPlaced p{o.Left, o.Top, h, h, {}};
        std::string value = o.Value.Expand(*this);
        // No value means no bars, but the object keeps its height, so the band's layout does not
        // change.
        if (value.empty()) return p;
        TBarcodeBars bars = EncodeCode128C(value);
        // The width comes from the symbol and not from the box: 100 modules of 0.25 mm are 25 mm,
        // and centred in 65 mm they start at 20.
        double x0 = AlignedX(o.Align, ObjectWidth(o), bars.Modules * o.Module);
        QPainterPath path;
        // With the winding rule, rectangles that overlap through rounding stay solid; the odd-even
        // rule would leave the overlap white.
        path.setFillRule(Qt::WindingFill);
        for (const auto& bar : bars.Bars)
            path.addRect(QRectF(dev(x0 + bar.Start * o.Module), 0, dev(bar.Width * o.Module), dev(h)));
        p.Items.push_back(TFillItem{path});
        return p;
    }

    TPlaced PlaceQRCode(const TReportObject& o)
    {
        TPlaced p{o.Left, o.Top, o.Height.value_or(0), o.Height.value_or(0), {}};
        std::string value = o.Value.Expand(*this);
        if (value.empty()) return p;
        TQRSymbol symbol = EncodeQRCode(value, o.Level);
        // The quiet zone counts on both sides: 25 modules with a zone of 4 make 33. A Size of 33
        // mm then gives modules of 1 mm, and Size takes precedence over Module.
        int total = symbol.Side + 2 * o.QuietZone;
        double module = o.Size ? *o.Size / total : o.Module;
        double side = module * total;
        double x0 = AlignedX(o.Align, ObjectWidth(o), side) + module * o.QuietZone;
        double y0 = module * o.QuietZone;
        // One path of horizontal runs: no seams between modules on paper.
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        // Each row is cut into runs of dark modules: dark, dark, dark, light, dark gives one
        // rectangle three modules wide at 0 and one a single module wide at 4.
        for (int y = 0; y < symbol.Side; ++y) {
            for (int x = 0; x < symbol.Side;) {
                if (!symbol.At(x, y)) {
                    ++x;
                    continue;
                }
                int run = x;
                while (run < symbol.Side && symbol.At(run, y)) ++run;
                path.addRect(QRectF(dev(x0 + x * module), dev(y0 + y * module), dev((run - x) * module), dev(module)));
                x = run;
            }
        }
        p.Items.push_back(TFillItem{path});
        // Without a height in the template, the symbol's side is the declared height and nothing
        // below is pushed. With a Height of 20 and a side of 26, the objects below move down by 6.
        if (!o.Height) p.Declared = side;
        p.Actual = std::max(p.Declared, side);
        return p;
    }

    // A QR code painted into a picture's rectangle, centred, as large as the
    // smaller side allows.
    TPlaced PlacePictureQRCode(const TReportObject& o, const std::string& text)
    {
        double w = ObjectWidth(o);
        // A picture without a height is treated as a square of its width.
        double h = o.Height.value_or(w);
        TPlaced p{o.Left, o.Top, h, h, {}};
        if (text.empty()) return p;
        TQRSymbol symbol = EncodeQRCode(text, o.Level);
        int total = symbol.Side + 2 * o.QuietZone;
        // In a box of 40 by 30 mm, 33 modules share the smaller side, about 0.91 mm each, which
        // leaves 5 mm free on the left and on the right.
        double module = std::min(w, h) / total;
        double x0 = (w - module * total) / 2 + module * o.QuietZone;
        double y0 = (h - module * total) / 2 + module * o.QuietZone;
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        for (int y = 0; y < symbol.Side; ++y) {
            for (int x = 0; x < symbol.Side;) {
                if (!symbol.At(x, y)) {
                    ++x;
                    continue;
                }
                int run = x;
                while (run < symbol.Side && symbol.At(run, y)) ++run;
                path.addRect(QRectF(dev(x0 + x * module), dev(y0 + y * module), dev((run - x) * module), dev(module)));
                x = run;
            }
        }
        p.Items.push_back(TFillItem{path});
        return p;
    }

    // The picture comes from what the program set under the object's name, or else from the file
    // named by the object's Value. Missing content leaves the space empty, while content that
    // cannot be decoded stops the report.
    TPlaced PlaceImage(const TReportObject& o)
    {
        TPlaced p{o.Left, o.Top, o.Height.value_or(0), o.Height.value_or(0), {}};
        QImage image;
        std::string path;
        // An object without a name has no key to look up and goes straight to its file.
        auto pic = o.Name.empty() ? Pictures.end() : Pictures.find(UpperCase(o.Name));
        if (pic != Pictures.end() && pic->second.Kind == TReportPicture::pkQRCode)
            return PlacePictureQRCode(o, pic->second.Data);
        if (pic != Pictures.end() && pic->second.Kind == TReportPicture::pkImage) {
            if (pic->second.Data.empty()) return p;
            image =
                QImage::fromData(reinterpret_cast<const uchar*>(pic->second.Data.data()), int(pic->second.Data.size()));
            path = o.Name;
        } else {
            std::string src = o.Value.Expand(*this);
            if (src.empty()) return p;
            // A relative name is appended to the folder as it is, so Folder has to end with a
            // separator or be empty.
            path = src[0] == PathDelim ? src : Template.Folder + src;
            image = QImage(qs(path));
        }
        if (image.isNull()) Fail("imagem não pôde ser lida: " + path);
        // The natural width comes from the image's own resolution, or from 96 dots per inch when
        // it has none: 192 pixels are then 50.8 mm.
        double nativeW =
            image.dotsPerMeterX() > 0 ? image.width() * 1000.0 / image.dotsPerMeterX() : image.width() * 25.4 / 96;
        double w = o.Width.value_or(nativeW);
        // A missing height follows the width: 400 by 200 pixels at a width of 50 mm give 25. A
        // missing width is the natural one, even when a height is given.
        double h = o.Height.value_or(w * image.height() / image.width());
        // The picture keeps its proportions inside its rectangle.
        double scale = std::min(w / image.width(), h / image.height());
        // With 400 by 200 pixels in a box of 50 by 50 mm, the smaller scale of 0.125 wins: the
        // picture is 50 by 25 and has 12.5 mm free above and below.
        double dw = image.width() * scale, dh = image.height() * scale;
        QRectF rect(dev(AlignedX(o.Align, w, dw)), dev((h - dh) / 2), dev(dw), dev(dh));
        p.Items.push_back(TImageItem{rect, image});
        // Both heights are the box's, so an image does not push other objects down, even when its
        // height was known only after loading.
        p.Declared = p.Actual = h;
        return p;
    }

    TPlaced Place(const TReportObject& o)
    {
        // Laying out inside Guarded gives an error from any kind of object that object's template
        // line.
        return Guarded(o.Line, [&] {
            switch (o.Kind) {
            case TReportObject::okMemo: return PlaceMemo(o);
            case TReportObject::okLine: return PlaceLine(o);
            case TReportObject::okBarcode: return PlaceBarcode(o);
            case TReportObject::okQRCode: return PlaceQRCode(o);
            case TReportObject::okImage: return PlaceImage(o);
            }
            return TPlaced{};
        });
    }

    // ---------------------------------------------------------- pages

    TPreparedPage Current;
    // Guards against blank pages: a page break happens only after something was put on the page. A
    // band taller than the paper therefore starts on the page at hand if that is still empty.
    bool CurrentHasContent = false;
    double Y = 0;  // mm from the top of the page

    void NewPage()
    {
        Current.Height = Template.Page.Height;
        Pages.push_back(std::move(Current));
        // A moved-from page has no promised content, so it is set afresh before the next item
        // arrives.
        Current = {};
        CurrentHasContent = false;
        Y = Template.Page.MarginTop;
    }

    // Lays out one band from the values as they are now and puts it on the
    // page, on a new page when it does not fit what is left of this one.
    void PrintBand(const TReportBand& band)
    {
        if (band.Child && !LastBandPrinted) return;
        // Set before the early returns below, so that a band hidden by name or by its condition
        // takes its child bands with it.
        LastBandPrinted = false;
        // The hook runs before visibility is tested and values are read, so it can still show or
        // hide this very band and set the variables and pictures it uses.
        Guarded(band.Line, [&] { CallBeforePrint(band.Name); });
        // Tested before the condition, so that a band hidden by name does not need the values its
        // condition refers to.
        if (!IsVisible(band.Name)) return;
        bool visible = Guarded(band.Line, [&] { return band.Condition.Evaluate(*this); });
        if (!visible) return;
        LastBandPrinted = true;
        std::vector<TPlaced> placed;
        placed.reserve(band.Objects.size());
        for (const auto& o : band.Objects) {
            // Hook and layout alternate object by object, in template order: what a hook changes
            // is seen by its own object and by those after it.
            Guarded(o.Line, [&] { CallBeforePrint(o.Name); });
            if (IsVisible(o.Name)) placed.push_back(Place(o));
        }

        // An object that grew pushes down the objects that start below it.
        std::vector<size_t> order(placed.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Going from top to bottom makes the shift of every object above final before it is used.
        // The objects themselves stay in template order, which is also the painting order.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return placed[a].Top < placed[b].Top; });
        std::vector<double> shift(placed.size(), 0.0);
        double height = band.Height.value_or(0);
        for (size_t k = 0; k < order.size(); ++k) {
            const TPlaced& o = placed[order[k]];
            // Say A starts at 0 with 5 mm declared and 15 actual: B at 5 moves down by 10. If B
            // also grows by 3 and C starts at 10, C moves by 13, the larger of 10 through A and 10
            // + 3 through B. An object at 2, beside A, does not move, because A's declared end
            // lies below its top.
            for (size_t j = 0; j < k; ++j) {
                const TPlaced& above = placed[order[j]];
                double growth = above.Actual - above.Declared;
                if (growth > 0 && above.Top + above.Declared <= o.Top + kEpsilonMm)
                    shift[order[k]] = std::max(shift[order[k]], shift[order[j]] + growth);
            }
            // The declared height of a band is a minimum; the lowest end of its shifted objects
            // can extend it.
            height = std::max(height, o.Top + shift[order[k]] + o.Actual);
        }

        const TReportPage& page = Template.Page;
        // A band is moved whole and not split. On 297 mm paper with a bottom margin of 10, a band
        // of 20 mm at 270 would end at 290, past 287, and goes to the next page. Its objects are
        // already laid out, so the hooks do not run a second time. A page with AutoHeight grows
        // instead.
        if (!page.AutoHeight && CurrentHasContent && Y + height > page.Height - page.MarginBottom + kEpsilonMm)
            NewPage();
        for (size_t i = 0; i < placed.size(); ++i) {
            QPointF at(dev(page.MarginLeft + placed[i].Left), dev(Y + placed[i].Top + shift[i]));
            for (auto& item : placed[i].Items) {
                translate(item, at);
                Current.Items.push_back(std::move(item));
            }
        }
        Y += height;
        // A band with objects counts as content even if they are all hidden and its height is 0.
        CurrentHasContent = CurrentHasContent || height > 0 || !band.Objects.empty();
        CurrentLine = 0;
    }

    void PrintSection(const TReportSection& section)
    {
        // Outside a data section only the first band is printed, and there has to be one.
        if (!section.IsData) {
            PrintBand(section.Bands.front());
            return;
        }
        CurrentLine = section.Line;
        TClientDataSet& ds = DataSetOf(section.DataSet);
        // A bound but closed table prints no rows and raises no error, whereas a table that is not
        // bound stops the report one line earlier.
        if (!ds.Active()) return;
        // The walk starts at the first row wherever the program had left the table, and ends past
        // the last one. The program's own position is not restored.
        for (ds.First(); !ds.Eof(); ds.Next()) {
            // The first row stays on the current page if nothing has been printed there yet.
            if (section.PagePerRow && CurrentHasContent) NewPage();
            for (const auto& band : section.Bands) PrintBand(band);
        }
        CurrentLine = 0;
    }

    int Prepare(bool clearPrevious = true)
    {
        CheckLoaded();
        // Qt needs its application object before any font is used, so its absence is reported
        // here, ahead of the first measurement.
        if (!QGuiApplication::instance())
            throw EReportError("Relatório " + Template.Name + ": a aplicação gráfica não foi iniciada");
        const TReportPage& page = Template.Page;
        CurrentLine = 0;
        // A page that follows its content has no fixed height to check, so only its width can rule
        // it out.
        if (page.PrintableWidth() <= 0 || (!page.AutoHeight && page.Height <= page.MarginTop + page.MarginBottom))
            Fail("as margens não deixam espaço na página");
        // Without clearing, the new pages go after the earlier ones, and the result counts them
        // all: two kept and one new return 3.
        if (clearPrevious) Pages.clear();
        Current = {};
        CurrentHasContent = false;
        LastBandPrinted = true;
        Y = page.MarginTop;
        for (const auto& band : Template.Titles) PrintBand(band);
        for (const auto& section : Template.Body) PrintSection(section);
        for (const auto& band : Template.Summaries) PrintBand(band);
        // The height is known only now, after the last band. The minimum of 1 mm keeps a report
        // without bands or margins from having a page of no height.
        PageHeight = page.AutoHeight ? std::max(Y + page.MarginBottom, 1.0) : page.Height;
        Current.Height = PageHeight;
        // The last page is added even when it is empty, so a successful run yields at least one
        // page.
        Pages.push_back(std::move(Current));
        Current = {};
        return int(Pages.size());
    }

    // ---------------------------------------------------------- output

    // Paper sizes are whole points; a page that follows its content is
    // rounded up, so that its last line is never cut.
    QPageSize PageSize(size_t index = 0) const
    {
        // An index beyond the prepared pages falls back on the height of the latest run.
        double height = index < Pages.size() ? Pages[index].Height : PageHeight;
        // 100 mm are 283.46 points, which become 284, or about 100.19 mm. The small subtraction
        // keeps a height that is already a whole number of points from gaining another through
        // rounding.
        if (Template.Page.AutoHeight) height = std::ceil(height * 72 / 25.4 - 1e-6) * 25.4 / 72;
        return QPageSize(QSizeF(Template.Page.Width, height), QPageSize::Millimeter, qs(Template.Name),
                         QPageSize::ExactMatch);
    }

    // Serves both QPdfWriter and QPrinter. The items are drawn without scaling, so the device must
    // have been set to the layout's resolution with no margins before the painter began.
    template <class Device>
    void Paint(Device& device, QPainter& painter)
    {
        for (size_t i = 0; i < Pages.size(); ++i) {
            if (i > 0) {
                // The size applies from the next page on, so it has to be set before newPage. The
                // first page's size is set by the caller before painting begins.
                device.setPageSize(PageSize(i));
                if (!device.newPage()) Fail("não foi possível começar a página " + IntToStr(int64_t(i + 1)));
            }
            for (const auto& item : Pages[i].Items) {
                std::visit(
                    [&](const auto& it) {
                        using T = std::decay_t<decltype(it)>;
                        if constexpr (std::is_same_v<T, TTextItem>) {
                            painter.setFont(it.Font);
                            painter.setPen(Qt::black);
                            painter.drawText(it.Baseline, it.Text);
                        } else if constexpr (std::is_same_v<T, TFillItem>) {
                            painter.fillPath(it.Path, Qt::black);
                        } else if constexpr (std::is_same_v<T, TLineItem>) {
                            // A flat cap ends the rule at its exact length; Qt's default square
                            // cap would add half the pen's width at both ends.
                            painter.setPen(QPen(Qt::black, it.Width, Qt::SolidLine, Qt::FlatCap));
                            painter.drawLine(it.Line);
                        } else {
                            painter.drawImage(it.Rect, it.Image);
                        }
                    },
                    item);
            }
        }
    }

    // The values go between XML tags, where a plain ampersand or angle bracket from a company name
    // would break the metadata.
    static QString XmlEscaped(const std::string& s) { return qs(s).toHtmlEscaped(); }

    // The document information: title and creator in the PDF's information
    // dictionary, and all six in its XMP metadata.
    void SetMetadata(QPdfWriter& writer)
    {
        const TReportPdfInfo& i = PdfInfo;
        writer.setTitle(qs(i.Title.empty() ? Template.Name : i.Title));
        writer.setCreator(qs(i.Creator.empty() ? std::string("KIVOSat") : i.Creator));
        // The title and creator are already set above, so the XMP text is built only when at least
        // one of the other four is given.
        if (i.Author.empty() && i.Subject.empty() && i.Keywords.empty() && i.Producer.empty()) return;
        // The six values are filled in by a single call to arg, so a "%2" that occurs inside a
        // title is not taken for a placeholder.
        QString xmp =
            QStringLiteral(
                "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
                "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
                "xmlns:pdf='http://ns.adobe.com/pdf/1.3/' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>"
                "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>%1</rdf:li></rdf:Alt></dc:title>"
                "<dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>"
                "<dc:description><rdf:Alt><rdf:li xml:lang='x-default'>%3</rdf:li></rdf:Alt></dc:description>"
                "<pdf:Keywords>%4</pdf:Keywords><pdf:Producer>%5</pdf:Producer>"
                "<xmp:CreatorTool>%6</xmp:CreatorTool>"
                "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>")
                .arg(XmlEscaped(i.Title.empty() ? Template.Name : i.Title), XmlEscaped(i.Author), XmlEscaped(i.Subject),
                     XmlEscaped(i.Keywords), XmlEscaped(i.Producer), XmlEscaped(i.Creator));
        writer.setDocumentXmpMetadata(xmp.toUtf8());
    }

    void WritePDF(QIODevice* device, const std::string& what)
    {
        QPdfWriter writer(device);
        // One unit of the writer is then one layout unit, and the item coordinates can be used as
        // they are. Resolution, page size and margins are set before the painter begins, because
        // they decide the first page.
        writer.setResolution(int(kDpi));
        writer.setPageSize(PageSize(0));
        // The template's margins are already part of each item's position; margins here would
        // shift everything a second time.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        SetMetadata(writer);
        QPainter painter;
        if (!painter.begin(&writer))
            throw EReportError("Relatório " + Template.Name + ": não foi possível gravar o PDF " + what);
        Paint(writer, painter);
        // Ended by hand, because an error while finishing the document would go unnoticed in the
        // painter's destructor.
        if (!painter.end())
            throw EReportError("Relatório " + Template.Name + ": não foi possível gravar o PDF " + what);
    }

    void ExportPreparedPDF(const std::string& path)
    {
        CheckLoaded();
        QFile file(qs(path));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw EReportError("Relatório " + Template.Name + ": não foi possível gravar o PDF " + path);
        WritePDF(&file, path);
        // Closing writes out what is still buffered, so a full disk may show only now; the error
        // is therefore read after it.
        file.close();
        if (file.error() != QFileDevice::NoError || !FileExists(path))
            throw EReportError("Relatório " + Template.Name + ": não foi possível gravar o PDF " + path);
    }

    std::string ExportPreparedPDFBytes()
    {
        CheckLoaded();
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        WritePDF(&buffer, "em memória");
        return buffer.data().toStdString();
    }

    void ExportPDF(const std::string& path)
    {
        // Lays the report out again from the present data and drops the earlier pages, unlike
        // ExportPreparedPDF, which writes them as they are.
        Prepare();
        ExportPreparedPDF(path);
    }

    void Print(const std::string& printerName, int copies, bool prepared = false)
    {
        CheckLoaded();
        copies = std::max(copies, 1);
        // With a print target set, the job becomes a PDF file and a record, and no printer is
        // looked up, so the name need not exist. The file holds one copy; the number asked for
        // goes into the record.
        if (!ReportPrintTarget().empty()) {
            std::string file = NextReportPrintFile(Template.Name);
            if (!prepared) Prepare();
            ExportPreparedPDF(file);
            RecordReportPrintJob({Template.Name, printerName, copies, file});
            return;
        }
        // The printer is looked up before the layout, so that a wrong name fails without running
        // the hooks or moving any table.
        QPrinterInfo info =
            printerName.empty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(qs(printerName));
        if (info.isNull()) {
            if (printerName.empty())
                throw EReportError("Relatório " + Template.Name + ": não há impressora padrão instalada");
            throw EReportError("Impressora não encontrada: " + printerName);
        }
        if (!prepared) Prepare();
        QPrinter printer(info, QPrinter::HighResolution);
        printer.setResolution(int(kDpi));
        // Puts the origin at the corner of the paper and not of the printable area, as the item
        // positions expect.
        printer.setFullPage(true);
        printer.setPageSize(PageSize(0));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        printer.setCopyCount(copies);
        printer.setDocName(qs(Template.Name));
        QPainter painter;
        if (!painter.begin(&printer))
            throw EReportError("Relatório " + Template.Name + ": não foi possível imprimir na impressora " +
                               info.printerName().toStdString());
        Paint(printer, painter);
        if (!painter.end())
            throw EReportError("Relatório " + Template.Name + ": não foi possível imprimir na impressora " +
                               info.printerName().toStdString());
    }

    // Each prepared page as an image of the screen's resolution.
    std::vector<QImage> PageImages(double dpi)
    {
        std::vector<QImage> out;
        for (size_t i = 0; i < Pages.size(); ++i) {
            double h = Pages[i].Height;
            // Rounded up so that no part of the page is cut: 80 mm at 96 dpi are 302.4 pixels and
            // give 303.
            QImage img(int(std::ceil(Template.Page.Width * dpi / 25.4)), int(std::ceil(h * dpi / 25.4)),
                       QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter painter(&img);
            painter.setRenderHint(QPainter::Antialiasing);
            // At 96 dpi the factor is 0.08, which brings the 1200 units of an inch down to 96
            // pixels.
            painter.scale(dpi / kDpi, dpi / kDpi);
            for (const auto& item : Pages[i].Items) {
                std::visit(
                    [&](const auto& it) {
                        using T = std::decay_t<decltype(it)>;
                        if constexpr (std::is_same_v<T, TTextItem>) {
                            // Point sizes follow the image's resolution, which is lower than the
                            // layout's. On an image of 96 dpi, 10 points become 125, or 166.7
                            // units, the same as 10 points at 1200 dpi, and the painter's scale
                            // then shrinks them with everything else.
                            QFont f = it.Font;
                            // Point sizes are for the layout's resolution.
                            f.setPointSizeF(f.pointSizeF() * kDpi / painter.device()->logicalDpiY());
                            painter.setFont(f);
                            painter.setPen(Qt::black);
                            painter.drawText(it.Baseline, it.Text);
                        } else if constexpr (std::is_same_v<T, TFillItem>) {
                            painter.fillPath(it.Path, Qt::black);
                        } else if constexpr (std::is_same_v<T, TLineItem>) {
                            painter.setPen(QPen(Qt::black, it.Width, Qt::SolidLine, Qt::FlatCap));
                            painter.drawLine(it.Line);
                        } else {
                            painter.drawImage(it.Rect, it.Image);
                        }
                    },
                    item);
            }
            out.push_back(std::move(img));
        }
        return out;
    }

    // Shows the pages that are already prepared and does no layout itself, so Prepare has to run
    // first.
    void ShowPreview(const TReportPreviewOptions& options)
    {
        CheckLoaded();
        QDialog dialog;
        dialog.setWindowTitle(qs(Template.Name));
        // CustomizeWindowHint switches off the default title bar buttons, so only those asked for
        // in the options are added.
        Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (options.SystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (options.Minimize) flags |= Qt::WindowMinimizeButtonHint;
        if (options.Maximize) flags |= Qt::WindowMaximizeButtonHint;
        if (options.Help) flags |= Qt::WindowContextHelpButtonHint;
        dialog.setWindowFlags(flags);
        auto* layout = new QVBoxLayout(&dialog);
        auto* scroll = new QScrollArea(&dialog);
        auto* pages = new QWidget;
        auto* pagesLayout = new QVBoxLayout(pages);
        for (const QImage& img : PageImages(96)) {
            auto* label = new QLabel;
            label->setPixmap(QPixmap::fromImage(img));
            pagesLayout->addWidget(label);
        }
        // The scroll area takes ownership of the page widget and its labels, and the dialog owns
        // the scroll area, so all of them go when the dialog does.
        scroll->setWidget(pages);
        layout->addWidget(scroll);
        dialog.resize(int(Template.Page.Width * 96 / 25.4) + 60, 700);
        // Runs once the dialog is complete but before it opens. The dialog lives on the stack, so
        // the pointer must not be kept after the preview closes.
        if (options.OnShow) options.OnShow(&dialog);
        dialog.exec();
    }
};

TReport::TReport() : FImpl(std::make_unique<TImpl>()) {}
TReport::~TReport() = default;

void TReport::LoadFromFile(const std::string& path) { LoadTemplate(ReadReportTemplateFile(path)); }

// Pages, visibility and pictures belong to the former template and are dropped. Data sets,
// variables, handlers and PDF information stay, so they can be set before or after loading.
void TReport::LoadTemplate(TReportTemplate t)
{
    FImpl->Template = std::move(t);
    FImpl->HasTemplate = true;
    FImpl->Pages.clear();
    FImpl->Visible.clear();
    FImpl->Pictures.clear();
}

bool TReport::Loaded() const { return FImpl->HasTemplate; }
const std::string& TReport::Name() const { return FImpl->Template.Name; }
// Changes made through this reference belong before Prepare: margins and height are used by the
// layout, but the width and AutoHeight are read again at output and would no longer match the
// prepared pages.
TReportPage& TReport::Page() { return FImpl->Template.Page; }

void TReport::SetDataSet(const std::string& name, TClientDataSet* dataSet)
{
    // A null pointer removes the binding; do this before destroying a data set that the report may
    // still use.
    if (dataSet) FImpl->DataSets[UpperCase(name)] = dataSet;
    else
        FImpl->DataSets.erase(UpperCase(name));
}

void TReport::SetOnGetValue(TGetValue getValue) { FImpl->GetValue = std::move(getValue); }
int TReport::Prepare() { return FImpl->Prepare(); }
int TReport::Prepare(bool clearPrevious) { return FImpl->Prepare(clearPrevious); }
void TReport::ExportPreparedPDF(const std::string& path) { FImpl->ExportPreparedPDF(path); }
std::string TReport::ExportPreparedPDF() { return FImpl->ExportPreparedPDFBytes(); }
// The final true skips the layout, so the paper shows the pages as they were prepared, whatever
// the tables hold now.
void TReport::PrintPrepared(const std::string& printerName, int copies) { FImpl->Print(printerName, copies, true); }
void TReport::ShowPreview(const TReportPreviewOptions& options) { FImpl->ShowPreview(options); }
void TReport::SetPdfInfo(const TReportPdfInfo& info) { FImpl->PdfInfo = info; }
void TReport::SetOnBeforePrint(TBeforePrint hook) { FImpl->BeforePrint = std::move(hook); }
void TReport::SetVisible(const std::string& name, bool visible) { FImpl->Visible[UpperCase(name)] = visible; }
bool TReport::Visible(const std::string& name) const { return FImpl->IsVisible(name); }
void TReport::SetPicture(const std::string& name, const TReportPicture& picture)
{
    FImpl->Pictures[UpperCase(name)] = picture;
}
void TReport::SetVariable(const std::string& name, const std::string& expression)
{
    FImpl->Variables[UpperCase(name)] = expression;
}
void TReport::ClearVariables() { FImpl->Variables.clear(); }

// Searches the names of bands and objects in the titles, summaries and body of the template,
// whether or not they are visible.
bool TReport::HasObject(const std::string& name) const
{
    auto inBands = [&](const std::vector<TReportBand>& bands) {
        for (const auto& b : bands) {
            if (SameText(b.Name, name)) return true;
            for (const auto& o : b.Objects)
                if (SameText(o.Name, name)) return true;
        }
        return false;
    };
    const TReportTemplate& t = FImpl->Template;
    if (inBands(t.Titles) || inBands(t.Summaries)) return true;
    for (const auto& s : t.Body)
        if (inBands(s.Bands)) return true;
    return false;
}

TReportTemplate& TReport::Template() { return FImpl->Template; }
int TReport::PageCount() const { return int(FImpl->Pages.size()); }
// The height from the latest run, or 0 before the first. Pages kept from earlier runs may have
// other heights.
double TReport::PreparedPageHeight() const { return FImpl->PageHeight; }
void TReport::ExportPDF(const std::string& path) { FImpl->ExportPDF(path); }
void TReport::Print(const std::string& printerName, int copies) { FImpl->Print(printerName, copies); }
