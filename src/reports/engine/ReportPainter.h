#pragma once
// The painting of paged reports through QPainter: one page onto any paint
// device (the preview paints the same page), every page into a PDF file
// (QPdfWriter: the text stays text and the fonts are embedded) or onto a
// printer (QPrinter). Fonts are found by family: "Arial" prints in
// Liberation Sans, the payment slip's "OCR-B" in the OCR-B font.
//
// QPainter needs a QGuiApplication for its fonts: EnsureGuiApplication
// makes one when the process has none (batch mode, the server, tests), on
// the offscreen platform when there is no display. That platform is chosen
// on the application's command line: the process's environment is never
// changed, for the process's threads may read it by then.
#include <string>

#include "reports/engine/Pagination.h"

class QPainter;
class QPrinter;

namespace kalmor {

void EnsureGuiApplication();
// Whether the process can show windows (a display, or a platform other
// than the offscreen one).
bool HasDisplay();

// Paints the page with its top left corner at the painter's origin;
// pixelsPerMm is the scale of the painter's device.
void PaintPage(QPainter& painter, const TPagedReport& report, size_t page, double pixelsPerMm);

// Raises "Die PDF-Datei %s kann nicht geschrieben werden." when the file
// cannot be written.
void WritePdf(const TPagedReport& report, const std::string& path, const std::string& title);
// Prints every page (or the pages from..to, counted from 1) on the printer.
void PrintPages(const TPagedReport& report, QPrinter& printer, int from = 0, int to = 0);

}  // namespace kalmor
