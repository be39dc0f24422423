/*
 * Reads PDF files for tests by running pdftotext, pdfinfo, pdftoppm and zbarimg and parsing their
 * results. Commands started through run() raise when they fail, so the parsers see only output of
 * successful calls; PdfBarcodes runs zbarimg directly, as one of its nonzero exit codes is a
 * normal answer. Positions and page sizes arrive in points and leave in millimetres.
 */
#include "tests/support/ui/uPdfTestSupport.h"

#include "platform/uProcess.h"
#include "platform/uSysUtils.h"

#include <chrono>
#include <sstream>

namespace {

std::string run(const std::vector<std::string>& argv)
{
    TProcessResult r = RunProcess(argv, "", std::chrono::seconds(60));
    if (r.exitCode != 0) throw Exception(argv[0] + " falhou (" + IntToStr(r.exitCode) + "): " + r.output);
    return r.output;
}

}  // namespace

// A page of 0 or less means the whole document; page 3 becomes "-f 3 -l 3". The final "-" sends
// the text to standard output, where run() collects it.
std::string PdfText(const std::string& pdf, bool layout, int page)
{
    std::vector<std::string> argv{"pdftotext", "-enc", "UTF-8"};
    if (layout) argv.push_back("-layout");
    if (page > 0) argv.insert(argv.end(), {"-f", IntToStr(page), "-l", IntToStr(page)});
    argv.push_back(pdf);
    argv.push_back("-");
    return run(argv);
}

std::vector<std::string> PdfLines(const std::string& pdf, int page)
{
    std::vector<std::string> lines;
    std::istringstream in(PdfText(pdf, true, page));
    std::string line;
    while (std::getline(in, line)) {
        std::string collapsed;
        for (char c : line) {
            bool blank = c == ' ' || c == '\t' || c == '\f';
            // Drops blanks at the start of a line and after another blank, so "Total \t 5,00"
            // becomes "Total 5,00". The form feed that pdftotext puts between pages goes the same
            // way.
            if (blank && (collapsed.empty() || collapsed.back() == ' ')) continue;
            collapsed += blank ? ' ' : c;
        }
        collapsed = Trim(collapsed);
        if (!collapsed.empty()) lines.push_back(collapsed);
    }
    return lines;
}

namespace {

// A missing attribute gives 0. stod stops at the closing quote, so xMin="56.8" gives 56.8.
double attribute(const std::string& tag, const char* name)
{
    std::string key = std::string(name) + "=\"";
    size_t at = tag.find(key);
    if (at == std::string::npos) return 0;
    return std::stod(tag.substr(at + key.size()));
}

std::string unescape(std::string s)
{
    // The ampersand must come last: "&amp;lt;" stands for the text "&lt;", and replacing it first
    // would turn that into "<".
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities) s = StringReplace(s, from, to);
    return s;
}

}  // namespace

std::vector<TPdfWord> PdfWords(const std::string& pdf)
{
    std::istringstream in(run({"pdftotext", "-enc", "UTF-8", "-bbox", pdf, "-"}));
    std::vector<TPdfWord> words;
    std::string line;
    int page = 0;
    // A point is 1/72 inch, so 72 points give 25.4 mm.
    const double mm = 25.4 / 72;
    while (std::getline(in, line)) {
        // Page tags come before their words, so pages count from 1. The parsing relies on
        // pdftotext writing each word element on a line of its own.
        if (line.find("<page ") != std::string::npos) ++page;
        size_t open = line.find("<word ");
        if (open == std::string::npos) continue;
        size_t textStart = line.find('>', open) + 1;
        size_t textEnd = line.find("</word>", textStart);
        std::string tag = line.substr(open, textStart - open);
        words.push_back({page, attribute(tag, "xMin") * mm, attribute(tag, "yMin") * mm, attribute(tag, "xMax") * mm,
                         attribute(tag, "yMax") * mm, unescape(line.substr(textStart, textEnd - textStart))});
    }
    return words;
}

std::vector<TPdfPageSize> PdfPageSizes(const std::string& pdf)
{
    // Given a page range, pdfinfo prints a numbered size line per page; pages after 9999 would be
    // left out.
    std::string out = run({"pdfinfo", "-f", "1", "-l", "9999", pdf});
    std::vector<TPdfPageSize> sizes;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        // "Page    1 size: 226.772 x 600.945 pts"
        if (line.rfind("Page", 0) != 0 || line.find("size:") == std::string::npos) continue;
        // The sample line above gives 226.772 and 600.945 points, about 80 x 212 mm. Anything
        // after the height is ignored.
        std::istringstream fields(line.substr(line.find("size:") + 5));
        double w = 0, h = 0;
        std::string x;
        fields >> w >> x >> h;
        sizes.push_back({w * 25.4 / 72, h * 25.4 / 72});
    }
    return sizes;
}

QImage RenderPdfPage(const std::string& pdf, int page, int dpi, const std::string& pngPath)
{
    // pdftoppm adds ".png" to the prefix itself, and -singlefile keeps the page number out of the
    // name. pngPath must therefore end in ".png", or the image is written under another name than
    // the one loaded below.
    std::string prefix = pngPath.substr(0, pngPath.size() - 4);  // without ".png"
    run({"pdftoppm", "-gray", "-png", "-singlefile", "-r", IntToStr(dpi), "-f", IntToStr(page), "-l", IntToStr(page),
         pdf, prefix});
    QImage image(QString::fromStdString(pngPath));
    if (image.isNull()) throw Exception("pdftoppm não gerou " + pngPath);
    return image;
}

std::vector<std::string> PdfBarcodes(const std::string& pdf, int page, int dpi)
{
    // The image stays beside the PDF, as in "x.pdf-p1.png", so that folder must be writable.
    std::string png = pdf + "-p" + IntToStr(page) + ".png";
    RenderPdfPage(pdf, page, dpi, png);
    TProcessResult r = RunProcess({"zbarimg", "-q", png}, "", std::chrono::seconds(60));
    // zbarimg ends with 4 when it finds nothing.
    if (r.exitCode != 0 && r.exitCode != 4) throw Exception("zbarimg falhou: " + r.output);
    std::vector<std::string> symbols;
    std::istringstream in(r.output);
    std::string line;
    while (std::getline(in, line)) {
        // Symbols are "TYPE:data"; zbarimg also says, on the same pipe, that
        // it found no message bus ("Connection Error (...: ...)").
        size_t colon = line.find(':');
        // Only the text before the first colon is tested, so the data may hold spaces and colons.
        // The type prefix stays in the returned string.
        if (colon != std::string::npos && colon > 0 && line.substr(0, colon).find(' ') == std::string::npos)
            symbols.push_back(line);
    }
    return symbols;
}
