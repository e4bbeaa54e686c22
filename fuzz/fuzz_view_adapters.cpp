// Picture data as the image control reads them from a blob or a file: the
// first bytes pick the format, its reader reads the rest; every format's
// reader also reads the input as it is. A picture that reads is drawn,
// written and read again; data that do not read raise and nothing else.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "FuzzSpace.h"
#include "binding/KernViewerPack.h"
#include "gui/platform/QtViewAdapters.h"

using namespace kalmor;

namespace {

void Exercise(TKernAbstractViewAdapter& adapter, const std::string& bytes) {
    std::istringstream stream(bytes);
    try {
        adapter.LoadFromStream(stream);
    } catch (const std::exception&) {
        return;
    }
    if (adapter.IsEmpty()) return;
    if (adapter.Width() > kMaxPictureSide || adapter.Height() > kMaxPictureSide) std::abort();
    QImage surface(32, 32, QImage::Format_RGB32);
    {
        QPainter painter(&surface);
        TQtViewCanvas canvas(painter);
        adapter.DrawViewer(canvas, {0, 0, 32, 32});
    }
    std::ostringstream saved;
    adapter.SaveToStream(saved);
    // Unchanged, the picture is written as it was read.
    if (saved.str() != bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "fuzz_view_adapters";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    EnsureImageViewAdapters();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes = fuzz::Text(data, size);
    std::istringstream stream(bytes);
    if (std::unique_ptr<TKernAbstractViewAdapter> chosen = AdapterForStream(stream)) Exercise(*chosen, bytes);
    for (int i = 0; i < ViewAdapterCount(); ++i) Exercise(*ViewAdapterClass(i)->Create(), bytes);
    return 0;
}
