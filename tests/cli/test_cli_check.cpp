// The check as a monitoring system runs it: whatever goes wrong with its command line, its data
// folder or its store, one line and the UNKNOWN status, as JSON when asked; no store address
// shown with its password, by the check or any other verb.
#include "CliRig.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace clirig;

class TestCliCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ownProblemsAreUnknown_data();
    void ownProblemsAreUnknown();
    void passwordsAreNeverShown_data();
    void passwordsAreNeverShown();
    void silentStoreAnswersInTime();
};

void TestCliCheck::ownProblemsAreUnknown_data()
{
    QTest::addColumn<QStringList>("arguments"); // FILE: a file in the data folder
    QTest::addColumn<QString>("reason");
    QTest::newRow("an age that is no number, as JSON")
        << QStringList{"--json", "check", "--warning", "abc"}
        << "--warning abc is not a number of hours";
    QTest::newRow("an operand, as JSON")
        << QStringList{"--json", "check", "extra"} << "check takes no operand";
    QTest::newRow("an unusable store address, as JSON")
        << QStringList{"--json", "--store", "bad:", "check"}
        << "store \"bad:\": not sqlite:PATH or postgresql://";
    QTest::newRow("an option of the check before it, as JSON")
        << QStringList{"--json", "--warning", "5", "check"} << "unknown option --warning";
    QTest::newRow("an unknown option before the verb")
        << QStringList{"--bogus", "check"} << "unknown option --bogus";
    QTest::newRow("ages past ten years")
        << QStringList{"check", "--warning", "1e15", "--critical", "1e16"}
        << "the ages must be more than 0 hours and at most 87660 hours (10 years)";
    QTest::newRow("an infinite age")
        << QStringList{"check", "--critical", "inf"}
        << "the ages must be more than 0 hours and at most 87660 hours (10 years)";
    QTest::newRow("critical before warning")
        << QStringList{"check", "--warning", "5", "--critical", "4"}
        << "the critical age is below the warning age";
    QTest::newRow("a file as the data folder, as JSON")
        << QStringList{"--json", "--data-dir", "FILE", "check"} << "FILE: not a folder";
}

void TestCliCheck::ownProblemsAreUnknown()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    Rig rig;
    QVERIFY2(rig.ready, qPrintable(rig.error));
    QVERIFY(rig.write(QStringLiteral("file"), "not a folder"));
    const QString file = rig.path(QStringLiteral("file"));
    arguments.replaceInStrings(QStringLiteral("FILE"), file);
    reason.replace(QStringLiteral("FILE"), file);
    const Run r = rig.run(arguments);
    QCOMPARE(r.exitCode, 3);
    const QString line = QStringLiteral("ORVEXDAB UNKNOWN - ") + reason;
    if (!arguments.contains(QStringLiteral("--json"))) {
        QCOMPARE(r.out, line + QLatin1Char('\n'));
        return;
    }
    QCOMPARE(r.lines().size(), 1);
    const QJsonObject json = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(json.value(QStringLiteral("state")).toInt(-1), 3);
    QCOMPARE(json.value(QStringLiteral("line")).toString(), line);
}

void TestCliCheck::passwordsAreNeverShown_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("shown");
    const QString user = QStringLiteral("postgresql://ops:s3cret@db.invalid/fleet");
    const QString setting = QStringLiteral("postgresql://ops@db.invalid/fleet?password=s3cret");
    QTest::newRow("check, the user's password")
        << QStringList{"--store", user, "check"} << 3 << "postgresql://ops:***@db.invalid/fleet";
    QTest::newRow("check as JSON, a password setting")
        << QStringList{"--json", "--store", setting, "check"} << 3
        << "postgresql://ops@db.invalid/fleet?password=***";
    QTest::newRow("site list, on standard error") << QStringList{"--store", user, "site", "list"}
                                                  << 2 << "postgresql://ops:***@db.invalid/fleet";
    QTest::newRow("backup as JSON") << QStringList{"--json", "--store", setting, "backup", "--all"}
                                    << 2 << "postgresql://ops@db.invalid/fleet?password=***";
}

void TestCliCheck::passwordsAreNeverShown()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, shown);
    Rig rig;
    QVERIFY2(rig.ready, qPrintable(rig.error));
    const Run r = rig.run(arguments);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2((r.out + r.err).contains(shown), qPrintable(r.out + r.err));
    QVERIFY2(!(r.out + r.err).contains(QLatin1String("s3cret")), qPrintable(r.out + r.err));
}

void TestCliCheck::silentStoreAnswersInTime()
{
    // Accepts and never says a word: the check's own connection bound ends it.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        while (QTcpSocket* s = server.nextPendingConnection()) {
            s->setParent(&server);
        }
    });
    Rig rig;
    QVERIFY2(rig.ready, qPrintable(rig.error));
    QElapsedTimer clock;
    clock.start();
    const Run r = rig.run(
        {"--store", QStringLiteral("postgresql://ops@127.0.0.1:%1/fleet").arg(server.serverPort()),
         "check"});
    QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(r.exitCode, 3);
    QCOMPARE(r.lines().size(), 1);
    QVERIFY2(r.out.startsWith(QStringLiteral("ORVEXDAB UNKNOWN - postgresql://ops@127.0.0.1:")),
             qPrintable(r.out));
}

QTEST_GUILESS_MAIN(TestCliCheck)
#include "test_cli_check.moc"
