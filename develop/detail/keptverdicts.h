#pragma once

#include "fileverdicts.h"

#include <QString>

#include <optional>

namespace brevo::photo
{

// One kind of verdict, as the refusal it gives (empty: sound), kept by file
// identity in the shared book.
class KeptVerdicts
{
  public:
    explicit constexpr KeptVerdicts(char kind) : m_kind(kind) {}

    std::optional<QString> find(const FileIdentity& file) const;
    // As find, but nothing at once while the kept verdicts are still read.
    std::optional<QString> findNow(const FileIdentity& file) const;
    void keep(const FileIdentity& file, const QString& refusal) const;

  private:
    char m_kind;
};

// Counts a walk of a file's picture data.
void countDataWalk();

} // namespace brevo::photo
