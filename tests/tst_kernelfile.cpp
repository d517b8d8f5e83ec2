// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "kernelfile.h"
#include "testfile.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

QByteArray readAll(KernelFile &file, std::size_t capacity = 64)
{
    QByteArray text(int(capacity), '\0');
    const long size = file.read(text.data(), capacity);
    return size < 0 ? QByteArray("failed") : text.left(int(size));
}

} // namespace

class TestKernelFile : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void readsAnewFromTheStart();
    void opensAgainAfterAFailure();
    void fifoFails();
};

void TestKernelFile::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QByteArray>("read");

    QTest::newRow("whole") << QByteArray("46000\n") << 64 << QByteArray("46000\n");
    QTest::newRow("empty") << QByteArray() << 64 << QByteArray();
    QTest::newRow("fills-buffer") << QByteArray("46000\n") << 6 << QByteArray("46000\n");
    QTest::newRow("longer-than-buffer") << QByteArray("123456789") << 4 << QByteArray("1234");
    const QByteArray large(100000, 'x'); // more than one read returns
    QTest::newRow("large") << large << 200000 << large;
}

void TestKernelFile::read()
{
    QFETCH(QByteArray, content);
    QFETCH(int, capacity);
    QFETCH(QByteArray, read);

    QTemporaryDir dir;
    KernelFile file(QFile::encodeName(writeTestFile(dir.filePath("f"), content)).toStdString());
    QCOMPARE(readAll(file, capacity), read);
    QCOMPARE(readAll(file, capacity), read); // again, on the same descriptor
}

void TestKernelFile::readsAnewFromTheStart()
{
    QTemporaryDir dir;
    const QString path = writeTestFile(dir.filePath("f"), "46000\n");
    KernelFile file(QFile::encodeName(path).toStdString());
    QCOMPARE(readAll(file), QByteArray("46000\n"));
    writeTestFile(path, "7\n"); // rewritten in place, shorter
    QCOMPARE(readAll(file), QByteArray("7\n"));
}

void TestKernelFile::opensAgainAfterAFailure()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f");
    KernelFile file(QFile::encodeName(path).toStdString());
    QCOMPARE(readAll(file), QByteArray("failed")); // not there yet
    writeTestFile(path, "46000\n");
    QCOMPARE(readAll(file), QByteArray("46000\n"));

    // A directory opens but does not read.
    KernelFile directory(QFile::encodeName(dir.path()).toStdString());
    QCOMPARE(readAll(directory), QByteArray("failed"));
}

void TestKernelFile::fifoFails()
{
    // A FIFO never blocks the reader: it fails at once, with or without a writer.
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("f"));
    QCOMPARE(mkfifo(path.constData(), 0600), 0);
    KernelFile file(path.toStdString());
    QCOMPARE(readAll(file), QByteArray("failed"));
}

QTEST_GUILESS_MAIN(TestKernelFile)
#include "tst_kernelfile.moc"
