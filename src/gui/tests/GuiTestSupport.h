#pragma once
// What the widget tests share: running a step on the modal dialog once its
// loop runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace kalmor::test {

inline void WhenModal(const std::function<void(QWidget&)>& step) {
    QTimer::singleShot(0, [step] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        step(*modal);
    });
}

}  // namespace kalmor::test
