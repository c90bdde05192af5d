#pragma once

#include <QString>

namespace brevo::test
{

// From now on every write to the database at path fails as on a full disk
// ("database or disk is full"), on connections open already and new ones
// alike, until allowWrites; reading it goes on as before.
void refuseWrites(const QString& path);
void allowWrites(const QString& path);

// While it lives, the calling thread (and the threads it starts) has no
// more rights on files than their modes give, even when the tests run as
// root: a folder of mode 555 cannot be written.
class FileModesApply
{
  public:
    FileModesApply();
    ~FileModesApply();
    FileModesApply(const FileModesApply&) = delete;
    FileModesApply& operator=(const FileModesApply&) = delete;

  private:
    unsigned m_dropped = 0;
};

} // namespace brevo::test
