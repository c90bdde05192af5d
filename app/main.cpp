#include "formats.h"

#include <QGuiApplication>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Brevolinta"));
    QGuiApplication::setApplicationVersion(QStringLiteral("0.2.16"));
    brevo::formats::configureImageIo();
    return 0;
}
