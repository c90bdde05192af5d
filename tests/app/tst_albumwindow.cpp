#include "appfixture.h"
#include "templatecontroller.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

using namespace brevo;
using namespace brevo::apptest;

// The album's commands in the real main window, chosen from its menus.
class TestAlbumWindow : public QObject, protected AppFixture
{
    Q_OBJECT

    QQuickWindow* m_window = nullptr;

    // Opens the menu and clicks the entry as the user would.
    void choose(const char* menuName, const char* entryName)
    {
        auto* menu = m_window->findChild<QObject*>(QLatin1String(menuName));
        auto* entry = m_window->findChild<QQuickItem*>(QLatin1String(entryName));
        QVERIFY(menu && entry);
        QVERIFY(QMetaObject::invokeMethod(menu, "open"));
        QTRY_VERIFY(entry->isVisible() && entry->width() > 0);
        QTRY_VERIFY(menu->property("opened").toBool());
        QVERIFY(entry->isEnabled());
        const QPointF centre = entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
        QTRY_VERIFY(!menu->property("visible").toBool());
    }

    // Where the first spread's frames sit, and what they hold.
    static QList<QPair<QRectF, QString>> framesOf(AppController& app)
    {
        QList<QPair<QRectF, QString>> frames;
        for (const AlbumLayer& layer : app.session()->album().spreads.first().layers)
            if (layer.kind == AlbumLayer::Frame) frames.append({layer.rect, layer.asset});
        return frames;
    }

  private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("0.2.16"));
        QQuickStyle::setStyle(QStringLiteral("Basic"));
    }
    void init() { setUpProfile(); }
    void cleanup() { tearDownProfile(); }

    void layoutStepsAreUndoneOneByOne()
    {
        auto app = appWithPhotosOnASpread(QStringLiteral("Wedding"), 2);
        QVERIFY(app);
        QQmlApplicationEngine engine;
        m_window = loadMainWindow(*app, engine);
        QVERIFY(m_window);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QMetaObject::invokeMethod(m_window, "go", Q_ARG(QVariant, QStringLiteral("album")));

        TemplateController* templates = app->templates();
        const QVariantList matches = templates->spreadMatches();
        QVERIFY(matches.size() >= 2);
        const auto unlaid = framesOf(*app);

        choose("albumMenu", "nextLayoutItem");
        QCOMPARE(templates->currentLayoutId(), matches.first().toMap().value("id").toString());
        const auto first = framesOf(*app);
        QVERIFY(first != unlaid);
        QCOMPARE(first.size(), 2);

        choose("albumMenu", "previousLayoutItem");
        QCOMPARE(templates->currentLayoutId(), matches.last().toMap().value("id").toString());
        QVERIFY(framesOf(*app) != first);

        choose("editMenu", "undoItem");
        QCOMPARE(framesOf(*app), first);
        choose("editMenu", "undoItem");
        QCOMPARE(framesOf(*app), unlaid);
    }
};

QTEST_MAIN(TestAlbumWindow)
#include "tst_albumwindow.moc"
