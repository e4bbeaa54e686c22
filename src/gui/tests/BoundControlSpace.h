#pragma once
// The ground of the tests of the object-aware controls on Qt: the picture
// object space (testing/binding/PictureSpace.h) with the display queue on
// the Qt toolkit, so that one round of Qt's loop runs the passes and the
// repaints; pictures of each format made by Qt's writers.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <memory>
#include <string>

#include "binding/KernDisplayQueue.h"
#include "gui/platform/QtToolkit.h"
#include "gui/platform/QtViewAdapters.h"
#include "ocl/KernOclStandardOperations.h"
#include "testing/binding/PictureSpace.h"

namespace kalmor::test {

class BoundControlSpace : public PictureSpace {
protected:
    void SetUp() override {
        // Not the business model: without the program's own operations.
        SetOclExtensionHook(nullptr);
        PictureSpace::SetUp();
        toolkit = std::make_unique<TQtToolkit>();
        SetQueuePosterFactory(toolkit.get());
        EnsureImageViewAdapters();
    }
    void TearDown() override {
        SetQueuePosterFactory(&loop);
        toolkit.reset();
        PictureSpace::TearDown();
    }
    // What Qt's loop does between two handlers: the posted passes, then the
    // repaints they asked for.
    static void EventLoopRound() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // A width x height picture in a format ("BMP", "JPEG", "PNG").
    static std::string PictureBytes(const char* format, int width = 200, int height = 100) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return std::string(data.constData(), static_cast<size_t>(data.size()));
    }

    std::unique_ptr<TQtToolkit> toolkit;
    int form = 0;
};

}  // namespace kalmor::test
