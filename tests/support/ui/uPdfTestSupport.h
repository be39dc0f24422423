#pragma once
// Reading printouts back as a user would: the text of a PDF (pdftotext), its
// pages and their sizes (pdfinfo), a page as a picture (pdftoppm) and the
// barcodes on it (zbarimg).

#include <QImage>

#include <string>
#include <vector>

struct TPdfPageSize {
    double WidthMm, HeightMm;
};

// The text of the document, or of one page (1-based); with layout, lines
// keep their columns.
std::string PdfText(const std::string& pdf, bool layout = false, int page = 0);
// The text lines of the document (or page) as laid out, each with its runs
// of blanks made one blank and trimmed; empty lines left out.
std::vector<std::string> PdfLines(const std::string& pdf, int page = 0);
// A word of the document and its box, millimetres from the page's top-left
// corner (pdftotext -bbox).
struct TPdfWord {
    int Page;
    double Left, Top, Right, Bottom;
    std::string Text;
};
std::vector<TPdfWord> PdfWords(const std::string& pdf);
// One size per page.
std::vector<TPdfPageSize> PdfPageSizes(const std::string& pdf);
// Page (1-based) rendered in grey at dpi; the PNG is kept as pngPath.
QImage RenderPdfPage(const std::string& pdf, int page, int dpi, const std::string& pngPath);
// What zbarimg reads on the page, one "TYPE:data" per symbol ("QR-Code:...",
// "CODE-128:..."), in zbarimg's order.
std::vector<std::string> PdfBarcodes(const std::string& pdf, int page = 1, int dpi = 300);
