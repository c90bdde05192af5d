#include "appfixture.h"
#include "developsettings.h"
#include "dngwriter.h"
#include "editorcontroller.h"
#include "photofixtures.h"
#include "photolistmodel.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

using namespace brevo;
using namespace brevo::apptest;

// The library page in the real main window on the real controller, with real
// photographs among a deleted one, an unreadable one and a RAW file.
class TestLibraryWindow : public QObject, protected AppFixture
{
    Q_OBJECT

    std::unique_ptr<AppController> m_app;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;
    QString m_photos;

    QString copyPhoto(const QString& name, const QString& as)
    {
        const QString path = m_photos + QLatin1Char('/') + as;
        return QFile::copy(test::cameraPhoto(name), path) ? path : QString();
    }

    // Rows in import order: three photographs, a deleted one, garbage named
    // .jpg, a RAW file and a name that looks like markup.
    void openLibrary()
    {
        m_photos = m_dir->path() + QStringLiteral("/photos");
        QDir().mkpath(m_photos);
        const QString gone = copyPhoto(QStringLiteral("messi5.jpg"), QStringLiteral("gone.jpg"));
        const QString garbage = m_photos + QStringLiteral("/garbage.jpg");
        QFile file(garbage);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(4000, 'x')) == 4000);
        file.close();
        QImage scene(96, 64, QImage::Format_RGB32);
        scene.fill(QColor(180, 120, 60));
        const QString raw = m_photos + QStringLiteral("/shot.NEF");
        QVERIFY(test::writeDng(raw, scene));
        QList<PhotoAsset> list;
        for (const auto& [name, as] :
             {std::pair{"leuvenA.jpg", "leuven.jpg"}, std::pair{"grace_hopper.jpg", "grace.jpg"},
              std::pair{"Storm.jpg", "storm.jpg"}})
            list << photoAt(copyPhoto(QLatin1String(name), QLatin1String(as)));
        list << photoAt(gone) << photoAt(garbage) << photoAt(raw, PhotoKind::Raw)
             << photoAt(copyPhoto(QStringLiteral("Wood.jpg"), QStringLiteral("<b>bold&amp;.jpg")));
        QVERIFY(!gone.isEmpty() && QFile::remove(gone));
        m_app = appWith(QStringLiteral("Wedding"));
        QVERIFY(m_app);
        QCOMPARE(m_app->session()->addAssets(list), list.size());
        m_app->refreshMissing();
        m_engine = std::make_unique<QQmlApplicationEngine>();
        QVERIFY(m_app->attach(m_engine.get()));
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        m_window->resize(1600, 1000);
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QMetaObject::invokeMethod(m_window, "go", Q_ARG(QVariant, QStringLiteral("library")));
        QVERIFY(page() && page()->property("active").toBool());
    }

    QQuickItem* page() const
    {
        return m_window->findChild<QQuickItem*>(QStringLiteral("libraryPage"));
    }
    PhotoListModel* photos() const { return m_app->photos(); }
    const PhotoAsset& asset(int row) const { return m_app->session()->assets().at(row); }

    QQuickItem* tile(int row) const
    {
        auto* grid = m_window->findChild<QQuickItem*>(QStringLiteral("photoGrid"));
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item),
                                  Q_ARG(int, row));
        return item;
    }

    template <typename T = QQuickItem> T* inTile(int row, const char* name) const
    {
        QQuickItem* t = tile(row);
        return t ? t->findChild<T*>(QLatin1String(name)) : nullptr;
    }

    QObject* menuEntry(const char* name) const
    {
        return page()->findChild<QObject*>(QLatin1String(name));
    }

    void rightPress(int row)
    {
        QQuickItem* t = tile(row);
        const QPoint at = t->mapToScene(QPointF(30, 30)).toPoint();
        QTest::mousePress(m_window, Qt::RightButton, {}, at);
        QTest::mouseRelease(m_window, Qt::RightButton, {}, at);
        QTRY_VERIFY(menuEntry("photoContextMenu")->property("opened").toBool());
    }

    void trigger(const char* name)
    {
        QVERIFY(QMetaObject::invokeMethod(menuEntry(name), "triggered"));
    }

  private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("0.2.16"));
        QQuickStyle::setStyle(QStringLiteral("Basic"));
    }
    void init() { setUpProfile(); }
    void cleanup()
    {
        m_engine.reset();
        m_app.reset();
        tearDownProfile();
    }

    void tilesShowRealPhotographsAndTheirFailures()
    {
        if (test::cameraPhoto(QStringLiteral("Storm.jpg")).isEmpty())
            QSKIP("the camera photographs are not unpacked (scripts/fetch-test-photos.sh)");
        openLibrary();
        if (QTest::currentTestFailed()) return;
        QCOMPARE(photos()->count(), 7);
        for (int row : {0, 1, 2, 5})
            QTRY_COMPARE(inTile(row, "picture")->property("status").toInt(), 1);
        QTRY_VERIFY(inTile(3, "noPicture")->isVisible());
        QCOMPARE(inTile<QObject>(3, "noPictureText")->property("text").toString(),
                 QStringLiteral("File not found"));
        QTRY_VERIFY(inTile(4, "noPicture")->isVisible());
        QCOMPARE(inTile<QObject>(4, "noPictureText")->property("text").toString(),
                 QStringLiteral("Cannot be decoded"));
        QVERIFY(inTile(5, "formatBadge")->isVisible());
        QVERIFY(!inTile(0, "formatBadge")->isVisible());
        QObject* name = inTile<QObject>(6, "nameLine");
        QCOMPARE(name->property("text").toString(), QStringLiteral("<b>bold&amp;.jpg"));
        QCOMPARE(name->property("textFormat").toInt(), int(Qt::PlainText));
        auto* pill = m_window->findChild<QObject*>(QStringLiteral("missingText"));
        QCOMPARE(pill->property("text").toString(), QStringLiteral("1 missing"));
    }

    void keysAndMenuMarkBinAndRemove()
    {
        if (test::cameraPhoto(QStringLiteral("Storm.jpg")).isEmpty())
            QSKIP("the camera photographs are not unpacked (scripts/fetch-test-photos.sh)");
        openLibrary();
        if (QTest::currentTestFailed()) return;
        Messages messages(*m_app);
        photos()->select(0, false, false);
        photos()->select(1, true, false);
        QTest::keyClick(m_window, Qt::Key_3);
        QTest::keyClick(m_window, Qt::Key_P);
        QTest::keyClick(m_window, Qt::Key_BracketRight);
        QTest::keyClick(m_window, Qt::Key_8);
        for (int row : {0, 1}) {
            QCOMPARE(asset(row).marks.stars, 3);
            QCOMPARE(asset(row).marks.flag, 1);
            QCOMPARE(asset(row).marks.rotation, 90);
            QCOMPARE(asset(row).marks.colorLabel, QStringLiteral("green"));
        }
        QCOMPARE(asset(2).marks.stars, 0);
        QCOMPARE(inTile(0, "picture")->rotation(), 90.0);

        // A right press inside the selection keeps it; the bin takes both.
        rightPress(1);
        QCOMPARE(photos()->selectedCount(), 2);
        trigger("newBinItem");
        QCOMPARE(m_app->session()->bins().size(), 1);
        QCOMPARE(m_app->session()->bins().first().assetIds.size(), 2);
        rightPress(1);
        trigger("newBinItem");
        QCOMPARE(messages.last(), QStringLiteral("A bin named “New Bin” already exists."));
        QVERIFY(messages.lastIsError());
        QCOMPARE(m_app->session()->bins().size(), 1);

        // A right press outside the selection makes it the selection alone.
        rightPress(4);
        QCOMPARE(photos()->selectedCount(), 1);
        trigger("removeItem");
        QCOMPARE(photos()->count(), 6);
        QTest::keyClick(m_window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(photos()->count(), 7);
    }

    // Runs once the editor offers its clipboard and presets.
    void copyPasteAndPresetFromTheLibrary()
    {
        if (test::cameraPhoto(QStringLiteral("Storm.jpg")).isEmpty())
            QSKIP("the camera photographs are not unpacked (scripts/fetch-test-photos.sh)");
        const QMetaObject* editor = &EditorController::staticMetaObject;
        for (const char* member : {"canPaste", "presets"})
            if (editor->indexOfProperty(member) < 0)
                QSKIP(qPrintable(QStringLiteral("the editor has no property %1 yet")
                                     .arg(QLatin1String(member))));
        for (const char* member :
             {"copyEditsFrom(QString)", "pasteSettings()", "applyPreset(QString)"})
            if (editor->indexOfMethod(member) < 0)
                QSKIP(qPrintable(
                    QStringLiteral("the editor has no method %1 yet").arg(QLatin1String(member))));
        openLibrary();
        if (QTest::currentTestFailed()) return;
        DevelopSettings brighter;
        brighter.setValue(QStringLiteral("exposure"), 1);
        m_app->session()->setEdits({{asset(0).id, brighter.toBytes()}}, QStringLiteral("Exposure"));
        photos()->select(0, false, false);
        QTest::keyClick(m_window, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(m_app->editor()->property("canPaste").toBool());
        photos()->select(1, false, false);
        photos()->select(2, true, false);
        QTest::keyClick(m_window, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(DevelopSettings::fromBytes(asset(1).recipe).value(QStringLiteral("exposure")),
                 1.0);
        QCOMPARE(DevelopSettings::fromBytes(asset(2).recipe).value(QStringLiteral("exposure")),
                 1.0);
        QVERIFY(inTile(1, "editedBadge")->isVisible());

        rightPress(2);
        QCOMPARE(menuEntry("pasteEditsItem")->property("text").toString(),
                 QStringLiteral("Paste Edits to 2 Photos"));
        trigger("applyPresetItem");
        QObject* picker = menuEntry("presetPicker");
        QTRY_VERIFY(picker->property("opened").toBool());
        const QVariantList shown = picker->property("shown").toList();
        QVERIFY(!shown.isEmpty());
        const QString preset = shown.first().toMap().value(QStringLiteral("id")).toString();
        const QByteArray before = asset(1).recipe;
        auto* list = picker->findChild<QQuickItem*>(QStringLiteral("presetList"));
        QVERIFY(list);
        QQuickItem* row = nullptr;
        QTRY_VERIFY(QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row),
                                              Q_ARG(int, 0)) &&
                    row);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, row->mapToScene(QPointF(20, 18)).toPoint());
        QTRY_VERIFY(!picker->property("visible").toBool());
        QVERIFY2(asset(1).recipe != before, qPrintable(preset));
        QCOMPARE(m_app->undoText(),
                 QStringLiteral("Undo Preset: %1")
                     .arg(shown.first().toMap().value(QStringLiteral("name")).toString()));
    }
};

QTEST_MAIN(TestLibraryWindow)
#include "tst_librarywindow.moc"
