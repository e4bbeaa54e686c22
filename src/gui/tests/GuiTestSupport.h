#pragma once
// What the widget tests share: running a step on the modal dialog once its
// loop runs; grabbing a window to a PNG.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>
#include <QImage>
#include <QMenu>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>

namespace kalmor::test {

inline void WhenModal(const std::function<void(QWidget&)>& step) {
    QTimer::singleShot(0, [step] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        step(*modal);
    });
}

// The action of the object name (ignoring case) in the menu or its
// submenus; nullptr when none.
inline QAction* FindAction(const QMenu& menu, const QString& name) {
    for (QAction* action : menu.actions()) {
        if (action->objectName().compare(name, Qt::CaseInsensitive) == 0) return action;
        if (action->menu())
            if (QAction* inner = FindAction(*action->menu(), name)) return inner;
    }
    return nullptr;
}

// Grabs the window to <folder>/<name>.png; answers whether it was saved and
// is more than one flat colour.
inline bool SavedScreenshot(QWidget& window, const std::string& folder, const std::string& name) {
    std::filesystem::create_directories(folder);
    const QImage image = window.grab().toImage();
    if (!image.save(QString::fromStdString(folder + "/" + name + ".png"))) return false;
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    return colours.size() > 8;
}

}  // namespace kalmor::test
