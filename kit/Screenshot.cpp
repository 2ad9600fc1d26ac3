/*
 * Takes a picture of the compositor's output by running weston-screenshooter in a temporary folder
 * and loading the PNG it leaves there, and searches one picture for another.
 */
#include "kit/Screenshot.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>

namespace spiketrace {

QImage Screenshot()
{
    QTemporaryDir dir;
    QProcess shooter;
    shooter.setWorkingDirectory(dir.path());
    shooter.start(QStringLiteral("weston-screenshooter"), {});
    if (!shooter.waitForFinished(5000) || shooter.exitCode() != 0) return {};
    // The folder was empty before the tool ran, so the single PNG in it is the shot, whatever its
    // name.
    const QStringList shots = QDir(dir.path()).entryList({QStringLiteral("*.png")});
    if (shots.size() != 1) return {};
    return QImage(dir.filePath(shots.front())).convertToFormat(QImage::Format_RGB32);
}

std::optional<QPoint> Find(const QImage& whole, const QImage& part)
{
    // Bytes per line at 4 a pixel: a part 10 wide compares 40.
    const qsizetype row = part.width() * 4;
    for (int y = 0; y + part.height() <= whole.height(); ++y)
        for (int x = 0; x + part.width() <= whole.width(); ++x) {
            int line = 0;
            while (line < part.height() &&
                   std::memcmp(whole.constScanLine(y + line) + x * 4, part.constScanLine(line),
                               row) == 0)
                ++line;
            // Scanning by rows, the topmost match wins, then the leftmost.
            if (line == part.height()) return QPoint(x, y);
        }
    return std::nullopt;
}

}  // namespace spiketrace
