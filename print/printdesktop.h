#pragma once

#include <QString>

namespace brevo
{

// What the print controller asks of the desktop: show a file or folder in the
// file manager, open a file with its usual application. Tests give a fake.
class PrintDesktop
{
  public:
    virtual ~PrintDesktop() = default;
    // False when nothing is there or the file manager cannot be asked.
    virtual bool reveal(const QString& path) = 0;
    virtual void open(const QString& path) = 0;

    // The real desktop: the file manager and xdg-open.
    static PrintDesktop& system();

  protected:
    PrintDesktop() = default;
    PrintDesktop(const PrintDesktop&) = default;
    PrintDesktop& operator=(const PrintDesktop&) = default;
};

} // namespace brevo
