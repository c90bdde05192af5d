#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares: a Qt application for the readers that need
// one, and the input as the program would meet it, in memory or on disk.
namespace brevo::fuzz
{

// Starts the offscreen GUI application once; call from LLVMFuzzerInitialize.
void startApplication(int* argc, char*** argv);

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The input written to one file, under the given suffix, in a folder of its
// own that lives as long as the process.
QString writeFile(const uint8_t* data, size_t size, const QString& suffix);

} // namespace brevo::fuzz
