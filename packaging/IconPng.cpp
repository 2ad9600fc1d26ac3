// Writes the program's window icon as a PNG file, for the desktop's icon
// theme: the picture comes from the same XPM that the window shows.

#include <QImage>
#include <cstdio>

#include "icon/spiketrace.xpm"

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    const QImage icon(spiketrace_xpm);
    if (icon.isNull() || !icon.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
