// Masking a process list as it arrives, beside its anchor: the UTF-8 check
// that the capture makes of the same bytes anyway. bench/run.sh runs it under
// GNU time for the peak memory.
//
//   maskbench MIB
//
// Feeds MIB MiB of process-list lines, some holding a password or a token, in
// pieces of 16 KiB as a pipe delivers them, and prints "mask_seconds=S
// check_seconds=C masked=N".

#include "secretmask.h"
#include "utf8escape.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    const qint64 size = argc == 2 ? QByteArray(argv[1]).toLongLong() * 1024 * 1024 : 0;
    if (size <= 0) {
        std::fprintf(stderr, "usage: maskbench MIB\n");
        return 2;
    }
    QByteArray lines;
    for (int i = 0; lines.size() < 16 * 1024; ++i) {
        lines += "ana       " + QByteArray::number(4000 + i) +
                 "  0.3  1.2 123456 45678 ?        Sl   09:12   0:42 /usr/lib/app/worker "
                 "--config=/etc/app/worker.conf --listen 127.0.0.1:8080";
        if (i % 10 == 0)
            lines += " --password=hunter2 https://deploy:tok3n@git.example.com/repo.git";
        lines += '\n';
    }
    // Pieces that do not end at a line's end, as a pipe gives them.
    const QByteArrayView piece(lines.constData(), 16 * 1024 - 7);

    QElapsedTimer timer;
    timer.start();
    SecretMasker masker;
    QByteArray out;
    for (qint64 done = 0; done < size; done += piece.size()) {
        out.clear();
        masker.mask(piece, out);
    }
    masker.finish(out);
    const double mask = timer.nsecsElapsed() / 1e9;

    timer.restart();
    Utf8Escaper checker;
    for (qint64 done = 0; done < size; done += piece.size())
        checker.check(piece);
    checker.finishCheck();
    const double check = timer.nsecsElapsed() / 1e9;

    std::printf("mask_seconds=%.3f check_seconds=%.3f masked=%lld\n", mask, check,
                static_cast<long long>(masker.maskedValues()));
    return 0;
}
