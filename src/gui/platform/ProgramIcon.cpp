/*
 * Draws the program's icon on the first call and hands out the same object afterwards.
 */
#include "gui/platform/ProgramIcon.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace kalmor {

const QIcon& ProgramIcon() {
    // The first call needs a running QApplication, because QPixmap does.
    static const QIcon icon = [] {
        QIcon made;
        for (int size : {16, 32, 48}) {
            QPixmap pixmap(size, size);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(QColor(0x1f, 0x4e, 0x8c));
            painter.setPen(Qt::NoPen);
            painter.drawRoundedRect(QRectF(0, 0, size, size), size / 5.0, size / 5.0);
            QFont font("DejaVu Sans");
            font.setBold(true);
            // Three quarters of the side: 12 pixels for 16, 24 for 32, 36 for 48.
            font.setPixelSize(size * 3 / 4);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, "K");
            // Painting ends before the pixmap is copied into the icon.
            painter.end();
            made.addPixmap(pixmap);
        }
        return made;
    }();
    return icon;
}

}  // namespace kalmor
