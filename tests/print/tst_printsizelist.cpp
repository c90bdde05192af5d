/*
 * Tests the size list that PrintController hands to the interface as a list of maps. Each test
 * makes a controller, calls initialize with a catalog or a null pointer, and compares sizes() with
 * print::builtinSizes() plus the rows saved in the catalog. Built-in rows come first, so the
 * user's rows are looked for from index builtin.size() on. Calling initialize again on the same
 * controller is how a reload is made, and a signal spy checks that one such call emits
 * libraryChanged once.
 */
#include "catalog.h"
#include "printcontroller.h"
#include "skips.h"

#include <QList>
#include <QObject>
#include <QSignalSpy>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantList>
#include <QVariantMap>

using namespace brevo;

class TstPrintSizeList : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts up before use, so the folders are catalog-1, catalog-2 and so on, and rows saved by
    // one test can't turn up in another's list.
    int m_serial = 0;

    QString freshFolder() { return m_dir.filePath(QStringLiteral("catalog-%1").arg(++m_serial)); }

  private slots:
    // The interface builds its size list from these maps, so they must carry the
    // built-in rows unchanged and then the user's rows in the catalog's order.
    void builtinThenSavedInCatalogOrder()
    {
        CatalogStore catalog;
        QVERIFY(catalog.open(freshFolder()).ok);
        QVERIFY(
            catalog.savePrintSize({QStringLiteral("u1"), QStringLiteral("panorama"), 100, 300}).ok);
        QVERIFY(
            catalog.savePrintSize({QStringLiteral("u2"), QStringLiteral("Bookmark"), 50, 150}).ok);

        // Declared after the catalog and so destroyed before it, since initialize takes a bare
        // pointer to the catalog. The spy has to be attached before that call or it would miss the
        // signal.
        PrintController controller;
        QSignalSpy changed(&controller, &PrintController::libraryChanged);
        controller.initialize(&catalog);
        QCOMPARE(changed.count(), 1);

        const QVariantList sizes = controller.sizes();
        const QList<PrintSize> builtin = print::builtinSizes();
        QCOMPARE(sizes.size(), builtin.size() + 2);
        for (int i = 0; i < builtin.size(); ++i) {
            const QVariantMap row = sizes[i].toMap();
            QCOMPARE(row.value(QStringLiteral("id")).toString(), builtin[i].id);
            QCOMPARE(row.value(QStringLiteral("label")).toString(), builtin[i].label);
            QCOMPARE(row.value(QStringLiteral("group")).toString(), builtin[i].group);
            QCOMPARE(row.value(QStringLiteral("builtin")).toBool(), true);
        }
        // The user's rows are compared as whole maps, so a missing, extra or renamed key fails the
        // test. Bookmark was saved second but must come first, and the value key repeats the id.
        const QVariantMap expected[] = {
            {{QStringLiteral("id"), QStringLiteral("u2")},
             {QStringLiteral("label"), QStringLiteral("Bookmark")},
             {QStringLiteral("value"), QStringLiteral("u2")},
             {QStringLiteral("group"), QStringLiteral("My sizes")},
             {QStringLiteral("widthMm"), 50.0},
             {QStringLiteral("heightMm"), 150.0},
             {QStringLiteral("unit"), QStringLiteral("mm")},
             {QStringLiteral("landscape"), false},
             {QStringLiteral("builtin"), false}},
            {{QStringLiteral("id"), QStringLiteral("u1")},
             {QStringLiteral("label"), QStringLiteral("panorama")},
             {QStringLiteral("value"), QStringLiteral("u1")},
             {QStringLiteral("group"), QStringLiteral("My sizes")},
             {QStringLiteral("widthMm"), 100.0},
             {QStringLiteral("heightMm"), 300.0},
             {QStringLiteral("unit"), QStringLiteral("mm")},
             {QStringLiteral("landscape"), false},
             {QStringLiteral("builtin"), false}},
        };
        QCOMPARE(sizes[builtin.size()].toMap(), expected[0]);
        QCOMPARE(sizes[builtin.size() + 1].toMap(), expected[1]);
    }

    // Each reload reads the catalog afresh: a deleted size goes, a new one comes.
    void reloadFollowsTheCatalog()
    {
        CatalogStore catalog;
        QVERIFY(catalog.open(freshFolder()).ok);
        QVERIFY(catalog.savePrintSize({QStringLiteral("u1"), QStringLiteral("Old"), 100, 300}).ok);
        PrintController controller;
        controller.initialize(&catalog);
        QVERIFY(catalog.deletePrintSize(QStringLiteral("u1")).ok);
        QVERIFY(catalog.savePrintSize({QStringLiteral("u2"), QStringLiteral("New"), 90, 90}).ok);

        // Attached after the first initialize so that the count covers the reload alone. Were the
        // deleted u1 still listed, the size would be the built-in count + 2.
        QSignalSpy changed(&controller, &PrintController::libraryChanged);
        controller.initialize(&catalog);
        QCOMPARE(changed.count(), 1);
        const QVariantList sizes = controller.sizes();
        QCOMPARE(sizes.size(), print::builtinSizes().size() + 1);
        QCOMPARE(sizes.last().toMap().value(QStringLiteral("label")).toString(),
                 QStringLiteral("New"));
    }

    // A null catalog is accepted, and the signal is still sent, so listeners hear of the list in
    // this case too.
    void withoutACatalogOnlyBuiltins()
    {
        PrintController controller;
        QSignalSpy changed(&controller, &PrintController::libraryChanged);
        controller.initialize(nullptr);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(controller.sizes().size(), print::builtinSizes().size());
    }
};

BREVO_TEST_GUILESS_MAIN(TstPrintSizeList)
#include "tst_printsizelist.moc"
