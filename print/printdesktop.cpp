/*
 * Hands reveal requests to paths::revealInFinder and opens files through Qt's desktop services,
 * behind one shared object that system() builds on its first call.
 */
#include "printdesktop.h"

#include "paths.h"

#include <QDesktopServices>
#include <QUrl>

namespace brevo
{

namespace
{
class SystemDesktop final : public PrintDesktop
{
  public:
    bool reveal(const QString& path) override { return paths::revealInFinder(path); }
    void open(const QString& path) override
    {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
};
} // namespace

PrintDesktop& PrintDesktop::system()
{
    static SystemDesktop desktop;
    return desktop;
}

} // namespace brevo
