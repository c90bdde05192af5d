#include <QQmlEngine>
#include <QtQuickTest>

// Runs Qt Quick Test files against the Brevolinta module linked into this runner.
class Setup : public QObject
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath(QStringLiteral("qrc:/qt/qml")); }
};

QUICK_TEST_MAIN_WITH_SETUP(brevo_qml, Setup)

#include "main.moc"
