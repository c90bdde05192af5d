#pragma once

#include <QString>

#include <memory>

namespace brevo::sqlite
{

struct LookState;

// A private view of a database and the files SQLite keeps beside it, for a
// connection that must see the file as a connection that may write will see
// it: SQLite reads the files where they are, and what it writes while it
// opens them (a journal rolled back, a log read in, a journal deleted) is
// kept in memory and goes with the view. Nothing is copied, so a view costs
// what SQLite changes, never the size of the files. One connection a view;
// the view outlives its connection.
class LookVfs
{
  public:
    LookVfs();
    ~LookVfs();
    LookVfs(const LookVfs&) = delete;
    LookVfs& operator=(const LookVfs&) = delete;

    // The name to open the connection with (SQLite's "vfs" parameter);
    // empty when the view could not be set up.
    QString name() const;

  private:
    std::unique_ptr<LookState> m_state;
};

} // namespace brevo::sqlite
