// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QImage>
#include <QPixmap>
#include <QTest>

namespace {

// The smallest rectangle holding every pixel that is not fully transparent.
QRect shapeBounds(const QImage &image)
{
    // Starts null; uniting a null rectangle with a pixel gives that pixel, and an image with no
    // visible pixel returns the null rectangle.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// Counts exact matches, alpha included, so blended edge pixels of a shape do not count.
int countPixels(const QImage &image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == colour;
    }
    return count;
}

} // namespace

class TestIcons : public QObject
{
    Q_OBJECT

private slots:
    void icon_data();
    void icon();
    void downloadIsUploadTurned();
};

void TestIcons::icon_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QRect>("bounds");
    // The two points are the first and last visible pixels, both inclusive: 181 - 19 + 1 = 163
    // wide and 147 - 29 + 1 = 119 high.
    QTest::newRow("upload") << QStringLiteral(":/icon/上传")
                            << QRect(QPoint(19, 29), QPoint(181, 147));
    // The upload bounds after a half turn: 199 - 181 = 18 and 199 - 147 = 52 for the first corner,
    // 199 - 19 = 180 and 199 - 29 = 170 for the last.
    QTest::newRow("download") << QStringLiteral(":/icon/下载")
                              << QRect(QPoint(18, 52), QPoint(180, 170));
}

void TestIcons::icon()
{
    QFETCH(QString, path);
    QFETCH(QRect, bounds);

    const QPixmap pixmap(path); // no extension: the format comes from the data
    QVERIFY(!pixmap.isNull());
    QCOMPARE(pixmap.size(), QSize(183, 200));
    QVERIFY(pixmap.hasAlphaChannel());

    // Gives the pixels one known format, whatever the platform's pixmaps use, before colours are
    // compared exactly.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shapeBounds(image), bounds);
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    // Outline in blue, one capsule filled in pale blue.
    QVERIFY(countPixels(image, qRgba(0x21, 0x97, 0xef, 255)) > 1000);
    QVERIFY(countPixels(image, qRgba(0xce, 0xe8, 0xfa, 255)) > 1000);
}

void TestIcons::downloadIsUploadTurned()
{
    const QImage upload
            = QImage(QStringLiteral(":/icon/上传")).convertToFormat(QImage::Format_ARGB32);
    const QImage download
            = QImage(QStringLiteral(":/icon/下载")).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < download.height(); ++y) {
        for (int x = 0; x < download.width(); ++x) {
            // A half turn within a square of 200 pixels: download (18, 52) comes from upload (181,
            // 147).
            const QPoint from(199 - x, 199 - y);
            // The image is 183 wide, so for x from 0 to 16 the source column is 199 down to 183,
            // outside the upload image. Those pixels must be fully transparent, and reading them
            // without the check would be out of range.
            const QRgb expected = upload.rect().contains(from) ? upload.pixel(from) : 0;
            if (download.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
        }
    }
}

// QPixmap needs a GUI application object, so the main without a GUI would not do here.
QTEST_MAIN(TestIcons)
#include "tst_icons.moc"
