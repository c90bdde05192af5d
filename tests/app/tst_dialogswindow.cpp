#include "albumcontroller.h"
#include "appfixture.h"
#include "photoexportcontroller.h"
#include "photolistmodel.h"
#include "projectsession.h"
#include "skips.h"
#include "waitlimit.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyCombination>
#include <QLineEdit>
#include <QList>
#include <QMetaObject>
#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTreeView>
#include <QVariant>
#include <QWindow>

#include <functional>
#include <memory>

using namespace brevo;
using namespace brevo::apptest;

// The main window's file and folder dialogs, driven as a person drives them:
// keys to the window, clicks and keys in the dialog that opens.
class TestDialogsWindow : public QObject, protected AppFixture
{
    Q_OBJECT

    std::unique_ptr<AppController> m_app;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;

    QString path(const QString& name) const { return m_dir->path() + QLatin1Char('/') + name; }

    // A project of three small pictures, its library shown in the real window.
    void openLibrary()
    {
        QList<PhotoAsset> list;
        for (const QString& name :
             {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")}) {
            writePicture(path(QStringLiteral("library/") + name));
            list << photoAt(path(QStringLiteral("library/") + name));
        }
        m_app = appWith(QStringLiteral("Wedding"));
        QVERIFY(m_app);
        QCOMPARE(m_app->session()->addAssets(list), list.size());
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_window = loadMainWindow(*m_app, *m_engine);
        QVERIFY(m_window);
        m_window->resize(1320, 820);
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window, test::kWaitMs));
        QMetaObject::invokeMethod(m_window, "go", Q_ARG(QVariant, QStringLiteral("library")));
    }

    // A key as a person presses it: to the window that has the keyboard.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QWindow* focused = QGuiApplication::focusWindow();
        QVERIFY(focused);
        QTest::keyClick(focused, key, modifiers);
    }

    static QFileDialog* shownDialog()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
                return dialog;
        return nullptr;
    }

    // The dialog that the keys opened, holding the keyboard.
    static QFileDialog* openedDialog()
    {
        QFileDialog* dialog = shownDialog();
        if (dialog && QGuiApplication::focusWindow() != dialog->windowHandle()) return nullptr;
        return dialog;
    }

    static QLineEdit* nameField(QFileDialog* dialog)
    {
        return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    }

    // Types into the dialog's name field and presses Enter.
    static void typeAndEnter(QFileDialog* dialog, const QString& text)
    {
        QLineEdit* field = nameField(dialog);
        QVERIFY(field);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    // The item of that name drawn inside root; a repeater's items are drawn
    // there but are no QObject children of it.
    static QQuickItem* drawn(QQuickItem* root, const QString& name)
    {
        if (!root || root->objectName() == name) return root;
        for (QQuickItem* child : root->childItems())
            if (QQuickItem* found = drawn(child, name)) return found;
        return nullptr;
    }

    // Keys as a person types them into a field: an open pop-up takes them
    // first, as it holds the keyboard; a line feed is Return.
    static void typeInto(QLineEdit* field, const QString& text)
    {
        for (const QChar c : text) {
            // The offscreen platform may make a pop-up it shows the active
            // window and leave no widget with the keyboard once the pop-up
            // closes (asking the dialog to activate does nothing then, as the
            // hidden pop-up's window still counts as the dialog's); a window
            // system keeps the keyboard with the dialog under the pop-up.
            if (!QApplication::activePopupWidget() && !field->hasFocus()) {
                QApplication::setActiveWindow(field->window());
                QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus(), test::kWaitMs);
            }
            QWidget* to = QApplication::activePopupWidget();
            if (!to) to = field;
            if (c == QLatin1Char('\n'))
                QTest::keyClick(to, Qt::Key_Return);
            else
                QTest::keyClick(to, c.toLatin1());
        }
    }

    // The entry of that name in the dialog's list, once the list is read.
    static QModelIndex entry(QFileDialog* dialog, const QString& name)
    {
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        if (!view) return {};
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
            const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
            if (index.data().toString() == name) return index;
        }
        return {};
    }

    // The names the dialog's list shows, in its order.
    static QStringList listedNames(QFileDialog* dialog)
    {
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        QStringList names;
        if (!view) return names;
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            names << view->model()->index(row, 0, view->rootIndex()).data().toString();
        return names;
    }

    // The names of the files the dialog would hand over, sorted.
    static QStringList chosenNames(QFileDialog* dialog)
    {
        QStringList names;
        for (const QString& file : dialog->selectedFiles())
            names << QFileInfo(file).fileName();
        names.sort();
        return names;
    }

    static void clickEntry(QFileDialog* dialog, const QString& name,
                           Qt::KeyboardModifiers modifiers = {})
    {
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(view && view->isVisible());
        QModelIndex index;
        QTRY_VERIFY_WITH_TIMEOUT((index = entry(dialog, name)).isValid(), test::kWaitMs);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers,
                          view->visualRect(index).center());
    }

    static void clickOpen(QFileDialog* dialog)
    {
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QVERIFY(buttons);
        QAbstractButton* open = buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave
                                                    ? QDialogButtonBox::Save
                                                    : QDialogButtonBox::Open);
        QVERIFY(open && open->isEnabled());
        QTest::mouseClick(open, Qt::LeftButton);
    }

    QStringList importedNames() const
    {
        QStringList names;
        for (const PhotoAsset& photo : m_app->session()->assets())
            names << photo.fileName;
        return names;
    }

    // Opens the dialog of one kind and mode as the menus' keys do.
    void openWithKeys(const QString& opener)
    {
        // The window has the keyboard back from the dialog before.
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), static_cast<QWindow*>(m_window),
                                  test::kWaitMs);
        if (opener == QLatin1String("photos files")) {
            press(Qt::Key_I, Qt::ControlModifier);
        } else if (opener == QLatin1String("photos folder")) {
            press(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        } else if (opener == QLatin1String("project file")) {
            press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        } else if (opener == QLatin1String("project folder")) {
            // The new-project dialog's Choose… button.
            press(Qt::Key_N, Qt::ControlModifier);
            QObject* newProject = m_window->findChild<QObject*>(QStringLiteral("newProjectDialog"));
            QTRY_VERIFY_WITH_TIMEOUT(newProject->property("opened").toBool(), test::kWaitMs);
            auto* choose = m_window->findChild<QQuickItem*>(QStringLiteral("chooseFolderButton"));
            QVERIFY(choose && choose->isVisible());
            const QPoint at =
                choose->mapToScene(QPointF(choose->width() / 2, choose->height() / 2)).toPoint();
            QTest::mouseMove(m_window, at);
            QTest::mouseClick(m_window, Qt::LeftButton, {}, at);
        } else {
            QFAIL(qPrintable(QStringLiteral("no opener ") + opener));
        }
    }

    // Holds each photograph of an export at its start until the test lets
    // it go, then writes it as an export does.
    struct HeldExport {
        std::shared_ptr<QSemaphore> go = std::make_shared<QSemaphore>(0);
        ~HeldExport() { go->release(1000); }
        PhotoExportJob::Exporter exporter() const
        {
            return [go = go](const ExportItem& item, const ExportOptions& options) {
                go->acquire();
                return PhotoExportJob::exportOne(item, options);
            };
        }
    };

    // The folder the tests' exports write into.
    QString exportFolder() const { return path(QStringLiteral("out")); }

    // The photographs exported from now on are held by held, every one of
    // the library selected.
    PhotoExportController* holdExportsOfAll(const HeldExport& held)
    {
        PhotoExportController* run = m_app->editor()->photoExport();
        run->exportJob().setExporter(held.exporter());
        [&] {
            QVERIFY(QDir().mkpath(exportFolder()));
            QTRY_COMPARE_WITH_TIMEOUT(m_app->photos()->count(), 3, test::kWaitMs);
            press(Qt::Key_A, Qt::ControlModifier);
            QTRY_COMPARE_WITH_TIMEOUT(m_app->photos()->selectedCount(), 3, test::kWaitMs);
        }();
        return run;
    }

    // Export Photographs by its key, into the folder typed in its dialog.
    void exportWithKeys()
    {
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), static_cast<QWindow*>(m_window),
                                  test::kWaitMs);
        press(Qt::Key_E, Qt::ControlModifier);
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = openedDialog()), test::kWaitMs);
        typeAndEnter(dialog, exportFolder());
        QTRY_VERIFY_WITH_TIMEOUT(!shownDialog(), test::kWaitMs);
    }

    // The item of that name in the window, drawn or in a pop-up, while it shows.
    QQuickItem* shown(const QString& name) const
    {
        QQuickItem* found = drawn(m_window->contentItem(), name);
        if (!found) found = m_window->findChild<QQuickItem*>(name);
        return found && found->isVisible() ? found : nullptr;
    }

    bool asked() const
    {
        QObject* question = m_window->findChild<QObject*>(QStringLiteral("closeQuestion"));
        return question && question->property("opened").toBool();
    }

    void clickItem(QQuickItem* target)
    {
        QVERIFY(target);
        const QPoint at =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseMove(m_window, at);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, at);
    }

    // Closes the window one way a person does.
    void closeBy(const QString& way)
    {
        if (way == QLatin1String("Ctrl+Q")) {
            press(Qt::Key_Q, Qt::ControlModifier);
        } else if (way == QLatin1String("close button")) {
            // What the window system sends when its close button is clicked.
            QCloseEvent event;
            QCoreApplication::sendEvent(m_window, &event);
        } else {
            QVERIFY(QMetaObject::invokeMethod(m_window, "close"));
        }
    }

    QStringList writtenIn(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }

  private slots:
    void initTestCase() { setUpWindowTests(); }
    void init() { setUpProfile(); }
    void cleanup()
    {
        while (QFileDialog* dialog = shownDialog())
            dialog->reject();
        m_engine.reset();
        m_app.reset();
        tearDownProfile();
    }

    // Closing the window or Quit while the project cannot be saved keeps the
    // window open with the message, and the rescue copy written is named in
    // it; closing again lets the window go, a rescue copy holding the work.
    void aWindowWhoseProjectCannotBeSavedStaysOpen_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("window closed") << false;
        QTest::newRow("Ctrl+Q") << true;
    }
    void aWindowWhoseProjectCannotBeSavedStaysOpen()
    {
        QFETCH(bool, quit);
        openLibrary();
        const QString project = m_app->projectPath();
        QVERIFY(m_app->save());
        m_app->setProjectName(QStringLiteral("Wedding changed"));
        refuseSaves(project);
        const auto closeOnce = [&]() {
            if (quit)
                press(Qt::Key_Q, Qt::ControlModifier);
            else
                QVERIFY(QMetaObject::invokeMethod(m_window, "close"));
        };
        closeOnce();
        QVERIFY(m_window->isVisible());
        QVERIFY(m_app->hasProject());
        QCOMPARE(m_app->saveState(), QStringLiteral("error"));
        const QFileInfoList rescued =
            QDir(root() + QStringLiteral("/AppData/Backups")).entryInfoList(QDir::Files);
        QCOMPARE(rescued.size(), 1);
        QCOMPARE(projectNameIn(rescued.first().filePath()), QStringLiteral("Wedding changed"));
        auto* toastText = m_window->findChild<QQuickItem*>(QStringLiteral("toastText"));
        QVERIFY(toastText);
        const QString shown = toastText->property("text").toString();
        QVERIFY2(shown.startsWith(QStringLiteral("Could not save before closing: ")),
                 qPrintable(shown));
        QVERIFY2(shown.contains(QDir::toNativeSeparators(rescued.first().filePath())),
                 qPrintable(shown));

        closeOnce();
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), test::kWaitMs);
        QVERIFY(!m_app->hasProject());
        allowSaves(project);
        QCOMPARE(projectNameIn(project), QStringLiteral("Wedding"));
    }

    // An export of the library's selection, started from the library or the
    // editor, holds the window when it is closed: the question asks to stop
    // it or wait for it, asked once however often the window is closed.
    // Stopped, it ends after the photograph under way and the window goes;
    // waited for, every photograph is written first. What it said as the
    // window went is told at the next start; work ending while the question
    // is open lets the window go, and Escape keeps it and the work.
    void closingDuringAnExportAsksToStopOrWait_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("written");
        const QStringList two{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")};
        const QStringList all{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"),
                              QStringLiteral("c.jpg")};
        for (const char* from : {"library", "editor"}) {
            for (const char* way : {"Close", "Ctrl+Q", "close button"}) {
                QTest::addRow("%s, %s, stop", from, way) << from << way << "stop" << two;
                QTest::addRow("%s, %s, wait", from, way) << from << way << "wait" << all;
            }
        }
        QTest::newRow("library, Ctrl+Q, ends meanwhile") << "library"
                                                         << "Ctrl+Q"
                                                         << "ends meanwhile" << all;
        QTest::newRow("editor, close button, Escape") << "editor"
                                                      << "close button"
                                                      << "Escape" << all;
    }

    void closingDuringAnExportAsksToStopOrWait()
    {
        QFETCH(QString, from);
        QFETCH(QString, way);
        QFETCH(QString, answer);
        QFETCH(QStringList, written);
        QGuiApplication::setQuitOnLastWindowClosed(false);
        openLibrary();
        if (QTest::currentTestFailed()) return;
        HeldExport held;
        PhotoExportController* run = holdExportsOfAll(held);
        if (QTest::currentTestFailed()) return;
        const QString out = exportFolder();
        if (from == QLatin1String("editor")) {
            press(Qt::Key_3, Qt::ControlModifier | Qt::AltModifier);
            QTRY_COMPARE_WITH_TIMEOUT(m_window->property("page").toString(),
                                      QStringLiteral("editor"), test::kWaitMs);
            // The editor shows one photograph; a shift-click in its filmstrip
            // takes the others in again.
            QTRY_COMPARE_WITH_TIMEOUT(m_app->photos()->selectedCount(), 1, test::kWaitMs);
            QQuickItem* last = nullptr;
            std::function<void(QQuickItem*)> find = [&](QQuickItem* at) {
                if (at->objectName() == QLatin1String("stripArea") &&
                    at->parentItem()->property("index").toInt() == 2)
                    last = at;
                for (QQuickItem* child : at->childItems())
                    if (!last) find(child);
            };
            QTRY_VERIFY_WITH_TIMEOUT((find(shown(QStringLiteral("filmstripBand"))), last),
                                     test::kWaitMs);
            const QPoint at =
                last->mapToScene(QPointF(last->width() / 2, last->height() / 2)).toPoint();
            QTest::mouseClick(m_window, Qt::LeftButton, Qt::ShiftModifier, at);
            QTRY_COMPARE_WITH_TIMEOUT(m_app->photos()->selectedCount(), 3, test::kWaitMs);
        }
        exportWithKeys();
        if (QTest::currentTestFailed()) return;
        QVERIFY(run->exporting());

        // Where it was started, its progress shows with a Cancel.
        const QString band = from == QLatin1String("library") ? QStringLiteral("photoExportBand")
                                                              : QStringLiteral("exportProgress");
        held.go->release();
        QTRY_COMPARE_WITH_TIMEOUT(run->exportDone(), 1, test::kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(shown(band), test::kWaitMs);

        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), static_cast<QWindow*>(m_window),
                                  test::kWaitMs);
        closeBy(way);
        QTRY_VERIFY_WITH_TIMEOUT(asked(), test::kWaitMs);
        QVERIFY(m_window->isVisible());
        QVERIFY(m_app->hasProject());
        QVERIFY(run->exporting());
        const QString question =
            shown(QStringLiteral("closeQuestionText"))->property("text").toString();
        QVERIFY2(
            question.contains(QStringLiteral("exporting photographs: 1 of 3 photographs written")),
            qPrintable(question));
        // Asked again while the question is open: still the one question.
        closeBy(way);
        QVERIFY(m_window->isVisible());
        QVERIFY(asked());

        if (answer == QLatin1String("stop")) {
            clickItem(shown(QStringLiteral("stopAndQuitButton")));
            // The photograph under way is finished, no other begun.
            held.go->release(10);
        } else if (answer == QLatin1String("wait")) {
            clickItem(shown(QStringLiteral("waitAndQuitButton")));
            QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("quitWhenDoneBar")), test::kWaitMs);
            QVERIFY(m_window->isVisible());
            held.go->release(10);
        } else if (answer == QLatin1String("ends meanwhile")) {
            held.go->release(10);
        } else {
            press(Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!asked(), test::kWaitMs);
            held.go->release(10);
            QTRY_VERIFY_WITH_TIMEOUT(!run->exporting(), test::kWaitMs);
            QCOMPARE(writtenIn(out), written);
            QVERIFY(m_window->isVisible());
            QVERIFY(m_app->hasProject());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), test::kWaitMs);
        QVERIFY(!m_app->hasProject());
        QVERIFY(!run->exporting());
        QCOMPARE(writtenIn(out), written);

        // The next start says how the export ended, what it did not write among it.
        m_engine.reset();
        m_app.reset();
        auto next = startedApp();
        QVERIFY(next);
        const QString told = next->startupNotice();
        const QString ended = answer == QLatin1String("stop")
                                  ? QStringLiteral("2 photographs exported · cancelled · 1 not "
                                                   "written (c)")
                                  : QStringLiteral("3 photographs exported");
        QVERIFY2(told.startsWith(QStringLiteral("When Brevolinta last closed: ")),
                 qPrintable(told));
        QVERIFY2(told.contains(ended), qPrintable(told));
        // Nothing failed: it is news, not a warning.
        QVERIFY(!next->startupNoticeWarns());
        // Told once.
        next.reset();
        next = startedApp();
        QVERIFY(next);
        QCOMPARE(next->startupNotice(), QString());
    }

    // Close Project, Open and New during an export ask first, as closing the
    // window does, and what was asked for is done once the export has ended
    // with the project still open; the Home page shows the export meanwhile.
    void leavingTheProjectDuringAnExportAsksFirst_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("waitLabel");
        QTest::addColumn<QStringList>("written");
        const QStringList all{"a.jpg", "b.jpg", "c.jpg"};
        const QStringList two{"a.jpg", "b.jpg"};
        const QString close = QStringLiteral(
            "Stop it now and close the project, or let it finish and close the project then?");
        const QString open =
            QStringLiteral("Stop it now and open “Other”, or let it finish and open it then?");
        const QString made =
            QStringLiteral("Stop it now and create “Next”, or let it finish and create it then?");
        QTest::newRow("Close Project, wait") << "close"
                                             << "wait" << close << "Wait, Then Close" << all;
        QTest::newRow("Close Project, stop") << "close"
                                             << "stop" << close << "Wait, Then Close" << two;
        QTest::newRow("Open, wait") << "open"
                                    << "wait" << open << "Wait, Then Open" << all;
        QTest::newRow("Open, Escape") << "open"
                                      << "Escape" << open << "Wait, Then Open" << all;
        QTest::newRow("New, wait") << "new"
                                   << "wait" << made << "Wait, Then Create" << all;
        QTest::newRow("New, stop") << "new"
                                   << "stop" << made << "Wait, Then Create" << two;
    }
    void leavingTheProjectDuringAnExportAsksFirst()
    {
        QFETCH(QString, how);
        QFETCH(QString, answer);
        QFETCH(QString, choice);
        QFETCH(QString, waitLabel);
        QFETCH(QStringList, written);
        openLibrary();
        if (QTest::currentTestFailed()) return;
        const QString project = m_app->session()->file().path();
        const QString other = path(QStringLiteral("other/Other.brevobook"));
        if (how == QLatin1String("open")) {
            auto made = ProjectSession::create(other, QStringLiteral("Other"), AlbumSpec{});
            QVERIFY2(made.ok(), qPrintable(made.status.message));
        }
        HeldExport held;
        PhotoExportController* run = holdExportsOfAll(held);
        if (QTest::currentTestFailed()) return;
        bool openAtTheEnd = false;
        connect(run, &PhotoExportController::exportChanged, m_app.get(), [&] {
            if (!run->exporting()) openAtTheEnd = m_app->hasProject();
        });
        exportWithKeys();
        if (QTest::currentTestFailed()) return;
        QVERIFY(run->exporting());

        QMetaObject::invokeMethod(m_window, "go", Q_ARG(QVariant, QStringLiteral("home")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("runningWork")), test::kWaitMs);
        QCOMPARE(shown(QStringLiteral("runningWork"))->property("text").toString(),
                 QStringLiteral("Brevolinta is still exporting photographs: 0 of 3 photographs "
                                "written."));
        QMetaObject::invokeMethod(m_window, "go", Q_ARG(QVariant, QStringLiteral("library")));
        held.go->release();
        QTRY_COMPARE_WITH_TIMEOUT(run->exportDone(), 1, test::kWaitMs);

        bool done = false;
        if (how == QLatin1String("close")) {
            QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(),
                                      static_cast<QWindow*>(m_window), test::kWaitMs);
            press(Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        } else if (how == QLatin1String("open")) {
            done = m_app->openProject(other);
        } else {
            done = m_app->newProject(QStringLiteral("Next"), path(QStringLiteral("next")), 200, 200,
                                     QStringLiteral("mm"), 300, false);
        }
        QVERIFY(!done);
        QTRY_VERIFY_WITH_TIMEOUT(asked(), test::kWaitMs);
        QVERIFY(m_app->hasProject());
        QCOMPARE(m_app->session()->file().path(), project);
        QVERIFY(run->exporting());
        QCOMPARE(shown(QStringLiteral("closeQuestionText"))->property("text").toString(),
                 QStringLiteral("Brevolinta is still exporting photographs: 1 of 3 photographs "
                                "written. ") +
                     choice);
        QCOMPARE(shown(QStringLiteral("waitAndQuitButton"))->property("text").toString(),
                 waitLabel);

        // The pointer on the question is closingDuringAnExportAsksToStopOrWait's.
        const auto answerBy = [this](const QString& button) {
            QQuickItem* item = shown(button);
            QVERIFY(item);
            QVERIFY(QMetaObject::invokeMethod(item, "clicked"));
        };
        if (answer == QLatin1String("wait")) {
            answerBy(QStringLiteral("waitAndQuitButton"));
            QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("quitWhenDoneBar")), test::kWaitMs);
            QVERIFY(m_app->hasProject());
        } else if (answer == QLatin1String("stop")) {
            answerBy(QStringLiteral("stopAndQuitButton"));
        } else {
            press(Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!asked(), test::kWaitMs);
        }
        held.go->release(10);
        QTRY_VERIFY_WITH_TIMEOUT(!run->exporting(), test::kWaitMs);
        QCOMPARE(writtenIn(exportFolder()), written);
        QVERIFY(openAtTheEnd);
        if (answer == QLatin1String("Escape")) {
            QVERIFY(!asked());
            QCOMPARE(m_app->session()->file().path(), project);
            return;
        }
        if (how == QLatin1String("close"))
            QTRY_VERIFY_WITH_TIMEOUT(!m_app->hasProject(), test::kWaitMs);
        else if (how == QLatin1String("open"))
            QTRY_VERIFY_WITH_TIMEOUT(m_app->hasProject() &&
                                         QFileInfo(m_app->session()->file().path()) ==
                                             QFileInfo(other),
                                     test::kWaitMs);
        else
            QTRY_VERIFY_WITH_TIMEOUT(m_app->hasProject() && m_app->session()->name() == u"Next",
                                     test::kWaitMs);
        QVERIFY(m_window->isVisible());
        QVERIFY(!shown(QStringLiteral("quitWhenDoneBar")));
    }

    // A batch exported from the library shows its progress over the library,
    // and its Cancel stops it: the notice and the report name what was not
    // written.
    void aLibraryExportShowsItsProgressAndStops()
    {
        openLibrary();
        if (QTest::currentTestFailed()) return;
        HeldExport held;
        PhotoExportController* run = holdExportsOfAll(held);
        exportWithKeys();
        if (QTest::currentTestFailed()) return;
        const QString out = exportFolder();

        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("photoExportBand")), test::kWaitMs);
        QCOMPARE(shown(QStringLiteral("photoExportText"))->property("text").toString(),
                 QStringLiteral("Exporting photograph 1 of 3"));
        held.go->release();
        QTRY_COMPARE_WITH_TIMEOUT(
            shown(QStringLiteral("photoExportText"))->property("text").toString(),
            QStringLiteral("Exporting photograph 2 of 3"), test::kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), static_cast<QWindow*>(m_window),
                                  test::kWaitMs);
        clickItem(shown(QStringLiteral("cancelPhotoExportButton")));
        held.go->release(10);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(QStringLiteral("photoExportBand")), test::kWaitMs);
        QCOMPARE(writtenIn(out), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));
        const auto toast = [this] {
            QQuickItem* text = shown(QStringLiteral("toastText"));
            return text ? text->property("text").toString() : QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(toast(),
                                  QStringLiteral("2 photographs exported · cancelled · 1 not "
                                                 "written (c)"),
                                  test::kWaitMs);
        QQuickItem* report = shown(QStringLiteral("exportFailuresBar"));
        QVERIFY(report);
        QCOMPARE(run->exportFailures(),
                 QStringList{QStringLiteral("c: not written, the export was stopped first.")});
    }

    // A close refused because the project cannot be saved leaves the
    // designer as it was: the spread in view and the layer chosen on it.
    void aRefusedCloseLeavesTheDesignerAsItWas_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("window closed") << false;
        QTest::newRow("Ctrl+Q") << true;
    }
    void aRefusedCloseLeavesTheDesignerAsItWas()
    {
        QFETCH(bool, quit);
        m_app = appWithSmallAlbum(QStringLiteral("Wedding"));
        QVERIFY(m_app);
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_window = loadMainWindow(*m_app, *m_engine);
        QVERIFY(m_window);
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window, test::kWaitMs));
        QMetaObject::invokeMethod(m_window, "go", Q_ARG(QVariant, QStringLiteral("album")));
        AlbumController* album = m_app->album();
        album->addSpread();
        QCOMPARE(album->spreadCount(), 3);
        album->setCurrentSpread(1);
        album->addText();
        const QStringList chosen = album->selection();
        QCOMPARE(chosen.size(), 1);
        const QString project = m_app->projectPath();
        refuseSaves(project);
        if (quit)
            press(Qt::Key_Q, Qt::ControlModifier);
        else
            QVERIFY(QMetaObject::invokeMethod(m_window, "close"));
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_app->saveState(), QStringLiteral("error"));
        QCOMPARE(m_window->property("page").toString(), QStringLiteral("album"));
        QCOMPARE(album->currentSpread(), 1);
        QCOMPARE(album->selection(), chosen);
        allowSaves(project);
    }

    // Every way of choosing several files in Import Photographs imports them all.
    void severalFilesChosenAreAllImported_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("imported");
        QTest::newRow("shift-click a range") << QStringList{"click s1.jpg", "shift s3.jpg"}
                                             << QStringList{"s1.jpg", "s2.jpg", "s3.jpg"};
        QTest::newRow("ctrl-click each")
            << QStringList{"click s1.jpg", "ctrl s3.jpg", "ctrl s4.jpg"}
            << QStringList{"s1.jpg", "s3.jpg", "s4.jpg"};
        QTest::newRow("Ctrl+A in the list") << QStringList{"click s2.jpg", "select all"}
                                            << QStringList{"s1.jpg", "s2.jpg", "s3.jpg", "s4.jpg"};
        QTest::newRow("names typed")
            << QStringList{"type \"s2.jpg\" \"s4.jpg\""} << QStringList{"s2.jpg", "s4.jpg"};
    }

    void severalFilesChosenAreAllImported()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, imported);
        openLibrary();
        if (QTest::currentTestFailed()) return;
        for (int i = 1; i <= 4; ++i)
            writePicture(path(QStringLiteral("shoot/s%1.jpg").arg(i)));
        m_app->rememberDialogFolder(QStringLiteral("photos"), path(QStringLiteral("shoot")));
        press(Qt::Key_I, Qt::ControlModifier);
        QFileDialog* dialog = openedDialog();
        QVERIFY2(dialog, "a dialog of its own took the keyboard");
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
        // The folder is read and sorted in the background; a range clicked
        // before that spans the entries as they then lay.
        QTRY_COMPARE_WITH_TIMEOUT(listedNames(dialog),
                                  QStringList({"s1.jpg", "s2.jpg", "s3.jpg", "s4.jpg"}),
                                  test::kWaitMs);
        for (const QString& step : steps) {
            const QString name = step.section(QLatin1Char(' '), 1);
            if (step.startsWith(QLatin1String("click "))) clickEntry(dialog, name);
            if (step.startsWith(QLatin1String("shift ")))
                clickEntry(dialog, name, Qt::ShiftModifier);
            if (step.startsWith(QLatin1String("ctrl ")))
                clickEntry(dialog, name, Qt::ControlModifier);
            if (step == QLatin1String("select all")) press(Qt::Key_A, Qt::ControlModifier);
            if (step.startsWith(QLatin1String("type "))) QTest::keyClicks(nameField(dialog), name);
            if (QTest::currentTestFailed()) return;
        }
        QCOMPARE(chosenNames(dialog), imported);
        clickOpen(dialog);
        QVERIFY(!shownDialog());
        QTRY_COMPARE_WITH_TIMEOUT(importedNames().size(), 3 + imported.size(), test::kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->importing(), test::kWaitMs);
        QStringList added = importedNames().mid(3);
        added.sort();
        QCOMPARE(added, imported);
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), static_cast<QWindow*>(m_window),
                                  test::kWaitMs);
    }

    // No key pressed while a dialog is open reaches the window behind it, and
    // once it closes the keys go to the window again.
    void keysInADialogStayThere_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QKeyCombination>("opener");
        QTest::addColumn<QKeyCombination>("key");
        const QList<std::pair<const char*, QKeyCombination>> dialogs = {
            {"openDialog", Qt::ControlModifier | Qt::Key_O},
            {"importFilesDialog", Qt::ControlModifier | Qt::Key_I},
            {"saveAsDialog", Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_S},
            {"importFolderDialog", Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_I},
            {"newProjectDialog", Qt::ControlModifier | Qt::Key_N}};
        const QList<std::pair<const char*, QKeyCombination>> keys = {
            {"Ctrl+A", Qt::ControlModifier | Qt::Key_A},
            {"Space", QKeyCombination(Qt::Key_Space)},
            {"Right", QKeyCombination(Qt::Key_Right)},
            {"Delete", QKeyCombination(Qt::Key_Delete)},
            {"3", QKeyCombination(Qt::Key_3)},
            {"Ctrl+Z", Qt::ControlModifier | Qt::Key_Z}};
        for (const auto& [dialog, opener] : dialogs)
            for (const auto& [name, key] : keys)
                QTest::addRow("%s, %s", dialog, name)
                    << QString::fromLatin1(dialog) << opener << key;
    }

    void keysInADialogStayThere()
    {
        QFETCH(QString, dialog);
        QFETCH(QKeyCombination, opener);
        QFETCH(QKeyCombination, key);
        openLibrary();
        if (QTest::currentTestFailed()) return;
        PhotoListModel* photos = m_app->photos();
        photos->select(0, false, false);
        m_app->setStars(2);
        QQuickItem* page = m_window->findChild<QQuickItem*>(QStringLiteral("libraryPage"));
        QObject* shown = m_window->findChild<QObject*>(dialog);
        QVERIFY(page && shown);

        press(opener.key(), opener.keyboardModifiers());
        QTRY_VERIFY_WITH_TIMEOUT(shown->property("visible").toBool(), test::kWaitMs);
        if (dialog == QLatin1String("newProjectDialog")) {
            QTRY_VERIFY_WITH_TIMEOUT(shown->property("opened").toBool(), test::kWaitMs);
            // Off the name field, whose own keys are the field's.
            press(Qt::Key_Tab);
        }
        press(key.key(), key.keyboardModifiers());
        QCOMPARE(importedNames().size(), 3);
        QCOMPARE(photos->selectedCount(), 1);
        QCOMPARE(photos->currentIndex(), 0);
        QCOMPARE(page->property("loupe").toBool(), false);
        QCOMPARE(m_app->session()->assets().first().marks.stars, 2);

        // Closed with Escape, as a person closes them; Space on the new
        // project's Choose… opened its folder dialog over it.
        if (shownDialog()) {
            press(Qt::Key_Escape);
            QVERIFY(!shownDialog());
            QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(),
                                      static_cast<QWindow*>(m_window), test::kWaitMs);
        }
        if (shown->property("visible").toBool()) {
            press(Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!shown->property("visible").toBool(), test::kWaitMs);
        }
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), static_cast<QWindow*>(m_window),
                                  test::kWaitMs);
        press(Qt::Key_Right);
        QCOMPARE(photos->currentIndex(), 1);
    }

    // Each dialog opens where its kind chose last, whichever dialog of the
    // kind chose it: a step opens a dialog, checks where it opens and
    // chooses in a folder of its own.
    void dialogsStartWhereTheirKindLastChose_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("photos: folder, files, folder")
            << QStringList{"photos folder", "photos files", "photos folder"};
        QTest::newRow("photos: files, files")
            << QStringList{"photos files", "photos files", "photos files"};
        QTest::newRow("photos: folder, folder")
            << QStringList{"photos folder", "photos folder", "photos folder"};
        QTest::newRow("project: folder, file, folder")
            << QStringList{"project folder", "project file", "project folder"};
        QTest::newRow("project: file, file")
            << QStringList{"project file", "project file", "project file"};
        QTest::newRow("project: folder, folder")
            << QStringList{"project folder", "project folder", "project folder"};
    }

    void dialogsStartWhereTheirKindLastChose()
    {
        QFETCH(QStringList, steps);
        openLibrary();
        if (QTest::currentTestFailed()) return;
        const QString kind = steps.first().section(QLatin1Char(' '), 0, 0);
        QString expected = m_app->dialogFolder(kind).toLocalFile();
        for (int i = 0; i < steps.size(); ++i) {
            const QString folder = path(QStringLiteral("place%1").arg(i));
            writePicture(folder + QStringLiteral("/p%1.jpg").arg(i));
            openWithKeys(steps[i]);
            if (QTest::currentTestFailed()) return;
            QFileDialog* dialog = openedDialog();
            QVERIFY2(dialog, qPrintable(steps[i]));
            QCOMPARE(dialog->directory().absolutePath(), QDir(expected).absolutePath());
            if (steps[i].endsWith(QLatin1String("folder")))
                typeAndEnter(dialog, folder);
            else if (steps[i] == QLatin1String("photos files"))
                typeAndEnter(dialog, folder + QStringLiteral("/p%1.jpg").arg(i));
            else
                typeAndEnter(dialog, folder + QStringLiteral("/Copy %1.brevobook").arg(i));
            QVERIFY2(!shownDialog(), qPrintable(steps[i] + QStringLiteral(" chose")));
            QTRY_VERIFY_WITH_TIMEOUT(!m_app->importing(), test::kWaitMs);
            // The new-project dialog the folder was chosen for is left with Escape.
            QObject* newProject = m_window->findChild<QObject*>(QStringLiteral("newProjectDialog"));
            if (newProject->property("visible").toBool()) {
                QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(),
                                          static_cast<QWindow*>(m_window), test::kWaitMs);
                press(Qt::Key_Escape);
                QTRY_VERIFY_WITH_TIMEOUT(!newProject->property("visible").toBool(), test::kWaitMs);
            }
            expected = folder;
        }
    }

    // A path typed into a dialog with its completion list showing and chosen
    // with Return leaves nothing of the dialog over the window: the first
    // click after it reaches the window.
    void aPathTypedAndReturnedLeavesNothingOverTheWindow_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("typed");
        QTest::newRow("Import Folder") << "photos folder"
                                       << "shoot/export40";
        QTest::newRow("Import Photographs") << "photos files"
                                            << "shoot/export40/e.jpg";
        QTest::newRow("Save As") << "project file"
                                 << "shoot/export40/Copy.brevobook";
        QTest::newRow("a new project's folder") << "project folder"
                                                << "shoot/export40";
    }

    void aPathTypedAndReturnedLeavesNothingOverTheWindow()
    {
        QFETCH(QString, opener);
        QFETCH(QString, typed);
        openLibrary();
        if (QTest::currentTestFailed()) return;
        writePicture(path(QStringLiteral("shoot/export40/e.jpg")));
        QVERIFY(QDir().mkpath(path(QStringLiteral("shoot/export41"))));
        openWithKeys(opener);
        if (QTest::currentTestFailed()) return;
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = openedDialog()), test::kWaitMs);
        QLineEdit* field = nameField(dialog);
        QVERIFY(field && field->completer());
        // Gone with the dialog, or hidden.
        const QPointer<QAbstractItemView> list = field->completer()->popup();
        // Typed up to where the two folders part, the list offers both.
        const QString full = path(typed);
        const qsizetype parting = full.indexOf(QStringLiteral("export4")) + 7;
        typeInto(field, full.left(parting));
        QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), test::kWaitMs);
        typeInto(field, full.mid(parting));
        typeInto(field, QStringLiteral("\n"));
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY_WITH_TIMEOUT(!shownDialog(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!list || !list->isVisible(), 60000);
        QVERIFY(!QApplication::activePopupWidget());

        // A modal dialog that asked for the folder is left by its Cancel.
        QObject* newProject = m_window->findChild<QObject*>(QStringLiteral("newProjectDialog"));
        QQuickItem* target = nullptr;
        const bool asked = newProject->property("visible").toBool();
        if (asked) {
            const auto content = newProject->property("contentItem").value<QQuickItem*>();
            target =
                content ? content->findChild<QQuickItem*>(QStringLiteral("cancelButton")) : nullptr;
        } else {
            target = drawn(m_window->contentItem(), QStringLiteral("nav_album"));
        }
        QVERIFY(target && target->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), static_cast<QWindow*>(m_window),
                                  test::kWaitMs);
        const QPoint at =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(m_window, Qt::LeftButton, {}, at);
        if (asked)
            QTRY_VERIFY_WITH_TIMEOUT(!newProject->property("visible").toBool(), test::kWaitMs);
        else
            QTRY_COMPARE_WITH_TIMEOUT(m_window->property("page").toString(),
                                      QStringLiteral("album"), test::kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->importing(), test::kWaitMs);
    }

    // The folder shown can be chosen, also when it holds no folder; a folder
    // clicked in it is chosen instead.
    void theFolderShownCanBeChosen_data()
    {
        QTest::addColumn<QStringList>("inside");
        QTest::addColumn<QString>("clicked");
        QTest::newRow("empty") << QStringList{} << QString();
        QTest::newRow("with a folder inside") << QStringList{"Day 1"} << QString();
        QTest::newRow("a folder inside clicked")
            << QStringList{"Day 1", "Day 2"} << QStringLiteral("Day 2");
    }

    void theFolderShownCanBeChosen()
    {
        QFETCH(QStringList, inside);
        QFETCH(QString, clicked);
        openLibrary();
        if (QTest::currentTestFailed()) return;
        const QString shoot = path(QStringLiteral("shoot"));
        QVERIFY(QDir().mkpath(shoot));
        for (const QString& name : inside)
            QVERIFY(QDir(shoot).mkpath(name));
        m_app->rememberDialogFolder(QStringLiteral("photos"), shoot);
        press(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        QFileDialog* dialog = openedDialog();
        QVERIFY(dialog);
        if (!clicked.isEmpty()) clickEntry(dialog, clicked);
        clickOpen(dialog);
        QVERIFY(!shownDialog());
        const QString chosen = clicked.isEmpty() ? shoot : shoot + QLatin1Char('/') + clicked;
        QCOMPARE(m_app->dialogFolder(QStringLiteral("photos")).toLocalFile(), chosen);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->importing(), test::kWaitMs);
    }
};

BREVO_TEST_MAIN(TestDialogsWindow)
#include "tst_dialogswindow.moc"
