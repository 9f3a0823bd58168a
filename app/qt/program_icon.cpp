#include "app/qt/program_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace seqlens {

// Drawn on a 64 x 64 grid and scaled.
QPixmap programPixmap(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);

    p.setPen(QPen(QColor(0x2e, 0x3b, 0x55), 2));
    p.setBrush(QColor(180, 192, 210));
    p.drawRoundedRect(QRectF(3, 3, 58, 58), 10, 10);

    p.setPen(QPen(QColor(0x2e, 0x3b, 0x55), 1.6));
    for (int i = 0; i < 5; ++i) p.drawLine(QPointF(9, 14 + 5 * i), QPointF(55, 14 + 5 * i));

    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.save();
    p.translate(18, 31);
    p.rotate(-20);
    p.drawEllipse(QPointF(0, 0), 4.6, 3.4);
    p.restore();
    p.fillRect(QRectF(21.6, 11, 1.8, 19), Qt::black);

    p.setBrush(QColor(255, 255, 255, 150));
    p.setPen(QPen(QColor(0x1d, 0x4e, 0x89), 4));
    p.drawEllipse(QPointF(36, 30), 12, 12);
    p.setPen(QPen(QColor(0x1d, 0x4e, 0x89), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(45, 39), QPointF(55, 51));
    return pixmap;
}

QIcon programIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(programPixmap(size));
    return icon;
}

}  // namespace seqlens
