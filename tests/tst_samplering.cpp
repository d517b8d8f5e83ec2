// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "samplering.h"

#include <QTest>

// Checks that SampleRing keeps the latest samples up to its capacity, gives them back oldest
// first, and takes its peaks from those alone. Each test builds its own ring, so none depends on
// another, and no application object is needed.
class TestSampleRing : public QObject
{
    Q_OBJECT

private slots:
    void wrapsAround_data();
    void wrapsAround();
    void clearStartsOver();
    void peaks();
};

void TestSampleRing::wrapsAround_data()
{
    QTest::addColumn<int>("added");
    QTest::newRow("empty") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("one short of full") << SampleRing::capacity - 1;
    QTest::newRow("full") << SampleRing::capacity;
    QTest::newRow("one past full") << SampleRing::capacity + 1;
    QTest::newRow("twice around and then some") << 2 * SampleRing::capacity + 7;
}

void TestSampleRing::wrapsAround()
{
    QFETCH(int, added);
    SampleRing ring;
    // Each field gets a different series, so swapped fields or a shifted index would show.
    for (int i = 0; i < added; ++i)
        ring.add(i, 1000 + i, i % 100);
    const int kept = qMin(added, SampleRing::capacity);
    QCOMPARE(ring.size(), kept);
    // Oldest first, the newest last.
    for (int i = 0; i < kept; ++i) {
        // One past full, added - kept is 1: sample 0 is gone and at(0) holds sample 1.
        const int number = added - kept + i;
        QCOMPARE(ring.at(i).upload, static_cast<unsigned long long>(number));
        QCOMPARE(ring.at(i).download, static_cast<unsigned long long>(1000 + number));
        QCOMPARE(ring.at(i).temperature, number % 100);
    }
}

void TestSampleRing::clearStartsOver()
{
    SampleRing ring;
    // Filled past capacity, so clear() is tried on a ring that has already wrapped.
    for (int i = 0; i < SampleRing::capacity + 3; ++i)
        ring.add(5, 5, 40);
    ring.clear();
    QCOMPARE(ring.size(), 0);
    QCOMPARE(ring.peakRate(), 0ULL);
    ring.add(7, 8, 50);
    QCOMPARE(ring.size(), 1);
    QCOMPARE(ring.at(0).upload, 7ULL);
    QCOMPARE(ring.at(0).download, 8ULL);
}

void TestSampleRing::peaks()
{
    SampleRing ring;
    QCOMPARE(ring.peakTemperature(), SampleRing::noTemperature);
    ring.add(900, 10, SampleRing::noTemperature);
    ring.add(20, 300, 61);
    ring.add(0, 0, 45);
    // The peak covers both directions: here an upload beats the highest download, 300.
    QCOMPARE(ring.peakRate(), 900ULL);
    QCOMPARE(ring.peakTemperature(), 61);
    // A peak that left the ring no longer counts.
    for (int i = 0; i < SampleRing::capacity; ++i)
        ring.add(1, 2, 30);
    // A full capacity of new samples has pushed out all three earlier ones.
    QCOMPARE(ring.peakRate(), 2ULL);
    QCOMPARE(ring.peakTemperature(), 30);
}

QTEST_APPLESS_MAIN(TestSampleRing)
#include "tst_samplering.moc"
