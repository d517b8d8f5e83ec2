// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Draws the two arrow icons of the dock item:
//   draw-icons OUTPUT_DIR   writes OUTPUT_DIR/upload.png and OUTPUT_DIR/download.png
//
// The upload icon is an upward chevron of two capsules tilted at 45 degrees, mirror images
// about x = 100: the left one hollow, the right one filled and lying over the left one's
// upper end. The download icon is the same picture turned 180 degrees about (99.5, 99.5).

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

constexpr int canvasWidth = 183;
constexpr int canvasHeight = 200;
constexpr qreal capsuleRadius = 26; // half of the capsule's 52-pixel thickness
constexpr qreal strokeWidth = 10;
const QColor outline(0x21, 0x97, 0xef);
const QColor fill(0xce, 0xe8, 0xfa);

// A bar with semicircular ends around the segment from `a` to `b`.
QPainterPath capsule(QPointF a, QPointF b)
{
    QPainterPath axis(a);
    axis.lineTo(b);
    QPainterPathStroker stroker;
    stroker.setWidth(2 * capsuleRadius);
    stroker.setCapStyle(Qt::RoundCap);
    return stroker.createStroke(axis).simplified();
}

QImage drawUpload()
{
    QImage image(canvasWidth, canvasHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(outline, strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    // The segment ends lie 31 pixels (radius plus half the stroke) inside the shape's box,
    // pixels x 19 to 181 and y 29 to 147, whose middle column 100 is centred on x = 100.5.
    // The upper ends cross over that axis by 6 pixels.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(capsule(QPointF(50.5, 116.5), QPointF(106.5, 60.5)));
    painter.setBrush(fill);
    painter.drawPath(capsule(QPointF(94.5, 60.5), QPointF(150.5, 116.5)));
    return image;
}

// The picture turned 180 degrees about (99.5, 99.5): pixel (x, y) is the source's
// (199 - x, 199 - y), transparent where that lies off the canvas.
QImage turned(const QImage &source)
{
    QImage image(source.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QPoint from(199 - x, 199 - y);
            if (source.rect().contains(from))
                image.setPixel(x, y, source.pixel(from));
        }
    }
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // painting on a QImage needs no display
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: draw-icons OUTPUT_DIR\n");
        return 2;
    }
    const QDir dir(app.arguments().at(1));
    const QImage upload = drawUpload();
    const QString uploadPath = dir.filePath(QStringLiteral("upload.png"));
    const QString downloadPath = dir.filePath(QStringLiteral("download.png"));
    if (!upload.save(uploadPath, "PNG") || !turned(upload).save(downloadPath, "PNG")) {
        std::fprintf(stderr, "draw-icons: cannot write into %s\n", qPrintable(dir.path()));
        return 1;
    }
    return 0;
}
