#include "editoritems.h"

#include <QQmlEngine>
#include <QtQuickTest>

// QML cannot declare a property named "print" (a global function of its
// script engine), so stand-ins of the application controller derive from
// this type to offer `app.print`.
class ControllerStandIn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* print MEMBER m_print NOTIFY printChanged)

public:
    using QObject::QObject;

signals:
    void printChanged();

private:
    QObject* m_print = nullptr;
};

// Runs Qt Quick Test files against the Brevolinta module linked into this runner.
class Setup : public QObject
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        brevo::registerEditorItems();
        qmlRegisterType<ControllerStandIn>("BrevoTest", 1, 0, "ControllerStandIn");
    }
};

QUICK_TEST_MAIN_WITH_SETUP(brevo_qml, Setup)

#include "main.moc"
