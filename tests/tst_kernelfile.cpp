// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "kernelfile.h"
#include "netdevtext.h"
#include "testfile.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>

extern char **environ;

// This test is linked with --wrap=pread: while `pieces` holds sizes, each pread the read loop
// makes returns at most the next one, as proc does for a file longer than a page; -1 fails it
// with EINTR once, -2 with EIO (a descriptor gone bad). A FIFO or a pipe cannot stand in, as
// pread on them fails with ESPIPE.
namespace {
std::deque<long> pieces;
int wrappedReads = 0;

template<typename Real>
ssize_t shortRead(Real real, int fd, void *buffer, size_t count, off_t offset)
{
    if (pieces.empty())
        return real(fd, buffer, count, offset);
    ++wrappedReads;
    const long piece = pieces.front();
    pieces.pop_front();
    if (piece < 0) {
        errno = piece == -1 ? EINTR : EIO;
        return -1;
    }
    return real(fd, buffer, std::min(count, static_cast<size_t>(piece)), offset);
}
} // namespace

extern "C" {
ssize_t __real_pread(int fd, void *buffer, size_t count, off_t offset);
ssize_t __real_pread64(int fd, void *buffer, size_t count, off64_t offset);
ssize_t __wrap_pread(int fd, void *buffer, size_t count, off_t offset)
{
    return shortRead(__real_pread, fd, buffer, count, offset);
}
ssize_t __wrap_pread64(int fd, void *buffer, size_t count, off64_t offset)
{
    return shortRead(__real_pread64, fd, buffer, count, offset);
}
}

namespace {

QByteArray readAll(KernelFile &file, std::size_t capacity = 64)
{
    QByteArray text(int(capacity), '\0');
    const long size = file.read(text.data(), capacity);
    return size < 0 ? QByteArray("failed") : text.left(int(size));
}

QSet<QString> openDescriptors()
{
    const QStringList names
            = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    return QSet<QString>(names.begin(), names.end());
}

// Whether a program started now finds descriptor `fd` open.
bool inherited(int fd)
{
    const QByteArray script = "[ -e /proc/$$/fd/" + QByteArray::number(fd) + " ]";
    char *argv[] = {const_cast<char *>("sh"), const_cast<char *>("-c"),
                    const_cast<char *>(script.constData()), nullptr};
    pid_t child = -1;
    int status = 0;
    if (posix_spawn(&child, "/bin/sh", nullptr, nullptr, argv, environ) != 0
        || waitpid(child, &status, 0) != child)
        qFatal("cannot start /bin/sh");
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
    void triesAFreshDescriptorOnce();
    void shortReads_data();
    void shortReads();
    void notInheritedByChildren();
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
    QCOMPARE(file.error(), ENOENT);
    writeTestFile(path, "46000\n");
    QCOMPARE(readAll(file), QByteArray("46000\n"));
    QCOMPARE(file.error(), 0);

    // A directory opens but does not read.
    KernelFile directory(QFile::encodeName(dir.path()).toStdString());
    QCOMPARE(readAll(directory), QByteArray("failed"));
    QCOMPARE(directory.error(), EISDIR);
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

// A read that fails on the kept descriptor is tried on a fresh one, once: a second failure
// is the caller's to see.
void TestKernelFile::triesAFreshDescriptorOnce()
{
    QTemporaryDir dir;
    KernelFile file(QFile::encodeName(writeTestFile(dir.filePath("f"), "46000\n")).toStdString());
    QCOMPARE(readAll(file), QByteArray("46000\n")); // the descriptor is kept

    ::pieces = {-2};
    wrappedReads = 0;
    QCOMPARE(readAll(file), QByteArray("46000\n"));
    QCOMPARE(wrappedReads, 1);

    ::pieces = {-2, -2, 6};
    wrappedReads = 0;
    QCOMPARE(readAll(file), QByteArray("failed"));
    QCOMPARE(wrappedReads, 2);
    QCOMPARE(file.error(), EIO);
    ::pieces.clear();
    QCOMPARE(readAll(file), QByteArray("46000\n")); // and the next read opens it again
    QCOMPARE(file.error(), 0);
}

void TestKernelFile::shortReads_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<long>>("pieces"); // what each pread returns at most; -1: EINTR

    // /proc/net/dev with 101 interfaces comes in pieces of about a page.
    const QByteArray netDev = netDevText(100);
    QTest::newRow("proc-pages") << netDev << QList<long> {4013, 4059, 4059, 492};
    QTest::newRow("interrupted") << netDev << QList<long> {-1, 4013, -1, 4059, 4059, -1, 492};
    QTest::newRow("byte-by-byte") << QByteArray("46000\n") << QList<long> {1, 1, 1, 1, 1, 1};
}

// The loop reads on from where the last read ended, until the file's end.
void TestKernelFile::shortReads()
{
    QFETCH(QByteArray, content);
    QFETCH(QList<long>, pieces);

    QTemporaryDir dir;
    KernelFile file(QFile::encodeName(writeTestFile(dir.filePath("f"), content)).toStdString());
    for (int round = 0; round < 2; ++round) { // the second on the kept descriptor
        ::pieces.assign(pieces.begin(), pieces.end());
        wrappedReads = 0;
        const QByteArray read = readAll(file, 100000);
        const int made = wrappedReads;
        ::pieces.clear();
        QVERIFY2(made > 0, "no read was cut short: is the test linked with --wrap=pread?");
        QCOMPARE(read.size(), content.size());
        QCOMPARE(read, content);
    }
}

// Programs the dock starts do not get the descriptor kept open.
void TestKernelFile::notInheritedByChildren()
{
    QTemporaryDir dir;
    const QString path = writeTestFile(dir.filePath("f"), "46000\n");
    const QSet<QString> before = openDescriptors();
    KernelFile file(QFile::encodeName(path).toStdString());
    QCOMPARE(readAll(file), QByteArray("46000\n"));
    const QSet<QString> kept = openDescriptors() - before;
    QCOMPARE(kept.size(), 1);
    const int fd = kept.begin()->toInt();
    QVERIFY(!inherited(fd));

    // One opened without O_CLOEXEC is seen by the child: the check itself works.
    const int plain = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    QVERIFY(plain >= 0);
    const bool seen = inherited(plain);
    ::close(plain);
    QVERIFY(seen);
}

QTEST_GUILESS_MAIN(TestKernelFile)
#include "tst_kernelfile.moc"
