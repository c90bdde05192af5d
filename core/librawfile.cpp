/*
 * Opens raw photographs through LibRaw: open makes a processor and passes it to openFile, which
 * checks the path before LibRaw touches it.
 */
#include "librawfile.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace brevo::librawfile
{

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

std::unique_ptr<LibRaw> newProcessor()
{
    return std::make_unique<LibRaw>(0);
}

int openFile(LibRaw& processor, const QString& path)
{
    // LibRaw would wait for ever on a pipe and read a device to its end.
    if (!QFileInfo(path).isFile()) return LIBRAW_IO_ERROR;
    return processor.open_file(nativePath(path).constData());
}

std::unique_ptr<LibRaw> open(const QString& path, int* code)
{
    auto processor = newProcessor();
    const int result = openFile(*processor, path);
    // Written on success as well as on failure, before a failed processor is dropped.
    if (code) *code = result;
    if (result != LIBRAW_SUCCESS) return nullptr;
    return processor;
}

QString errorText(int code)
{
    return QString::fromUtf8(libraw_strerror(code));
}

double fact(float value)
{
    // Infinity becomes 0 as well as NaN.
    return std::isfinite(value) ? double(value) : 0;
}

} // namespace brevo::librawfile
