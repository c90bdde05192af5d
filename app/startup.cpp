/*
 * Turns the raw environment value and command line into usable start-up settings, and offers a
 * window for a failed start and timing lines for a slow one.
 */
#include "startup.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QUrl>
#include <QVariantMap>

#include <cstdio>

namespace brevo::startup
{

int splashMilliseconds(const QByteArray& value)
{
    bool ok = false;
    const int ms = value.trimmed().toInt(&ok);
    // A value under the shortest is replaced by the default, not raised to the limit: "450" gives
    // 450, while "200" and "abc" both give 700.
    return ok && ms >= kShortestSplashMs ? ms : kDefaultSplashMs;
}

QString projectArgument(const QStringList& arguments)
{
    if (arguments.size() < 2 || arguments.at(1).startsWith(QLatin1Char('-'))) return {};
    return arguments.at(1);
}

std::unique_ptr<QQuickView> failureWindow(const QString& message)
{
    auto view = std::make_unique<QQuickView>();
    view->setTitle(QStringLiteral("Brevolinta"));
    view->setResizeMode(QQuickView::SizeViewToRootObject);
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view->setInitialProperties({{QStringLiteral("message"), message}});
    view->setSource(
        QUrl(QStringLiteral("qrc:/qt/qml/Brevolinta/controls/StartupFailureContent.qml")));
    if (view->status() != QQuickView::Ready || !view->rootObject()) return nullptr;
    // Connected by name, because quit() is a signal of the QML root and has no C++ member to point
    // to.
    QObject::connect(view->rootObject(), SIGNAL(quit()), view.get(), SLOT(close()));
    return view;
}

void Timing::line(const char* label)
{
    if (!m_enabled || m_written.contains(QByteArray(label))) return;
    m_written.append(QByteArray(label));
    std::fprintf(stderr, "[start-up] %6lld ms  %s\n", static_cast<long long>(m_clock.elapsed()),
                 label);
    std::fflush(stderr);
}

} // namespace brevo::startup
