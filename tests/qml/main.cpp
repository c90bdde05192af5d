#include "albumrig.h"
#include "editoritems.h"
#include "iconimageprovider.h"
#include "liverigs.h"
#include "pendinginputs.h"
#include "printcontroller.h"
#include "programlook.h"
#include "shotrig.h"
#include "waitlimit.h"

#include <QApplication>
#include <QDir>
#include <QJSEngine>
#include <QJSValue>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QUrl>
#include <QtQuickTest>

// QML cannot declare a property named "print" (a global function of its
// script engine), so stand-ins of the application controller derive from
// this type to offer `app.print`; and the fields of the window find the
// controller's own register of typed text in `app.inputs`.
class ControllerStandIn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* print MEMBER m_print NOTIFY printChanged)
    Q_PROPERTY(brevo::PendingInputs* inputs READ inputs CONSTANT)

  public:
    using QObject::QObject;

    brevo::PendingInputs* inputs() { return &m_inputs; }

  signals:
    void printChanged();

private:
    QObject* m_print = nullptr;
    brevo::PendingInputs m_inputs;
};

// Stands in for `app.print`: the real built-in print sizes, to which a test
// adds saved sizes as the catalog would hand them over.
class PrintSizesStandIn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList sizes MEMBER m_sizes NOTIFY libraryChanged)

public:
    using QObject::QObject;

    Q_INVOKABLE void addSaved(const QString& id, const QString& name, double widthMm, double heightMm)
    {
        m_sizes.append(QVariantMap{{QStringLiteral("id"), id},
                                   {QStringLiteral("label"), name},
                                   {QStringLiteral("value"), id},
                                   {QStringLiteral("group"), QStringLiteral("My sizes")},
                                   {QStringLiteral("widthMm"), widthMm},
                                   {QStringLiteral("heightMm"), heightMm},
                                   {QStringLiteral("builtin"), false}});
        emit libraryChanged();
    }

signals:
    void libraryChanged();

private:
    QVariantList m_sizes = brevo::PrintController().sizes();
};

// A temporary folder for a test's files, removed with the object.
class ScratchFolder : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // An empty folder of that name inside the temporary one.
    Q_INVOKABLE QUrl makeFolder(const QString& name) const
    {
        if (!m_dir.isValid() || !QDir(m_dir.path()).mkpath(name)) return {};
        return QUrl::fromLocalFile(m_dir.filePath(name));
    }

private:
    QTemporaryDir m_dir;
};

// Runs Qt Quick Test files against the Brevolinta module linked into this runner.
class Setup : public QObject
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        brevo::useProgramText();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->addImageProvider(QStringLiteral("icon"), new brevo::IconImageProvider);
        brevo::registerEditorItems();
        qmlRegisterType<ControllerStandIn>("BrevoTest", 1, 0, "ControllerStandIn");
        qmlRegisterType<PrintSizesStandIn>("BrevoTest", 1, 0, "PrintSizesStandIn");
        qmlRegisterType<ScratchFolder>("BrevoTest", 1, 0, "ScratchFolder");
        // The scenes wait as long as the C++ tests for a pool's work or a
        // window's first frames: `Waits.limit`.
        qmlRegisterSingletonType("BrevoTest", 1, 0, "Waits", [](QQmlEngine*, QJSEngine* js) {
            QJSValue waits = js->newObject();
            waits.setProperty(QStringLiteral("limit"), brevo::test::kWaitMs);
            return waits;
        });
        registerAlbumRig();
        registerLiveRigs();
        registerShotRig();
    }
};

// The program runs a QApplication, whose file dialogs are Qt's widget ones
// where the desktop offers none: the scenes run under one too.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "brevo_qml", nullptr, &setup);
}

#include "main.moc"
