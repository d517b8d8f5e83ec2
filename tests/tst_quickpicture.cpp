// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The 6.0 dock adapter's picture of an older plugin's item.

#include "quickpicture.h"

#include <QLabel>
#include <QTest>

class TestQuickPicture : public QObject
{
    Q_OBJECT

private slots:
    void pictureAndSizeAfter();
    void noItem();
};

void TestQuickPicture::pictureAndSizeAfter()
{
    QWidget window;
    auto *item = new QLabel(QStringLiteral("172 M/s"), &window);
    item->resize(93, 36);
    const QPixmap picture = QuickPicture::take(item);
    QCOMPARE(picture.size() / picture.devicePixelRatio(), QSize(24, 24));
    // Fixed at the size it had, no longer free to follow its layout.
    QCOMPARE(item->size(), QSize(93, 36));
    QCOMPARE(item->minimumSize(), QSize(93, 36));
    QCOMPARE(item->maximumSize(), QSize(93, 36));
}

void TestQuickPicture::noItem()
{
    QVERIFY(QuickPicture::take(nullptr).isNull());
}

QTEST_MAIN(TestQuickPicture)
#include "tst_quickpicture.moc"
