// Reading this process's resident memory, on which the soak's and the
// benchmark's memory figures rest: touching 64 MB raises it by about that
// many bytes, giving them back lowers it again, and the peak stays.

#include <QtTest>
#include <cstring>
#include <sys/mman.h>

#include "support/ResidentMemory.h"

using namespace spiketrace;

class TestResidentMemory : public QObject {
    Q_OBJECT

private slots:
    void followsTouchedMemory();
};

void TestResidentMemory::followsTouchedMemory()
{
    constexpr long Size = 64L << 20;
    const long before = ResidentBytes();
    QVERIFY(before > 0);
    // Straight from the kernel, past any allocator that would keep it.
    void* mapped = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    QVERIFY(mapped != MAP_FAILED);
    char* const block = static_cast<char*>(mapped);
    std::memset(block, 1, Size);
    const long after = ResidentBytes();
    QVERIFY2(after - before > Size * 9 / 10 && after - before < Size * 11 / 10,
             qPrintable(QString::number(after - before)));
    QCOMPARE(block[Size - 1], char(1));

    munmap(mapped, Size);
    QVERIFY2(after - ResidentBytes() > Size * 9 / 10,
             qPrintable(QString::number(after - ResidentBytes())));
    // The kernel brings its counts up to date in steps of some pages.
    QVERIFY2(PeakResidentBytes() > after - (1 << 20),
             qPrintable(QStringLiteral("%1 %2").arg(PeakResidentBytes()).arg(after)));
}

QTEST_GUILESS_MAIN(TestResidentMemory)
#include "tst_residentmemory.moc"
