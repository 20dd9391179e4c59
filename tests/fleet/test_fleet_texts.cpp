// The texts of the fleet: values as the store keeps them, store addresses and the metrics file,
// each against text written out by hand.
#include "SiteSamples.h"
#include "fleet/FleetPolicy.h"
#include "fleet/Metrics.h"
#include "fleet/StoreLocation.h"
#include "fleet/ValuesText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using sitesamples::kNow;
using sitesamples::site;

class TestFleetTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valuesAreKeptAsNamesAndNumbers_data();
    void valuesAreKeptAsNamesAndNumbers();
    void malformedValuesAreRefused_data();
    void malformedValuesAreRefused();
    void storeAddresses_data();
    void storeAddresses();
    void storeOfADataFolder_data();
    void storeOfADataFolder();
    void fleetPolicyOfAnIni_data();
    void fleetPolicyOfAnIni();
    void refusedAddressesHideTheirPassword_data();
    void refusedAddressesHideTheirPassword();
    void metricsText();
};

void TestFleetTexts::valuesAreKeptAsNamesAndNumbers_data()
{
    QTest::addColumn<lnk::Layout>("layout");
    QTest::addColumn<QString>("text");
    QTest::newRow("day: 32 members in reply order")
        << lnk::Layout::Day
        << "gate=8 ranges=255 bassrel=255 masterrel=255 bassamount=1 eq200600=1 eq60016=1 "
           "eq1638=1 eq3815=1 rel200600=255 rel60016=255 rel1638=255 rel3815=255 density=1 "
           "obbass=1 ob200600=1 ob60016=1 ob1638=1 ob3815=1 optidrive=1 mpxpow=255 mainexp=1 "
           "mclipdrive=0 Space=0 Digin=1 Daynight=0 chkTurbo=2 MSlimit=0 Enhancement=0 "
           "HFShift=0 LFShift=0 LUFSOffset=3";
    QTest::newRow("night: 25 members")
        << lnk::Layout::Night
        << "gate=8 ranges=255 bassrel=255 masterrel=255 bassamount=1 eq200600=1 eq60016=1 "
           "eq1638=1 eq3815=1 rel200600=255 rel60016=255 rel1638=255 rel3815=255 density=1 "
           "obbass=1 ob200600=1 ob60016=1 ob1638=1 ob3815=1 optidrive=1 mpxpow=255 mainexp=1 "
           "mclipdrive=0 Space=0 Digin=1";
}

void TestFleetTexts::valuesAreKeptAsNamesAndNumbers()
{
    QFETCH(lnk::Layout, layout);
    QFETCH(QString, text);
    fleet::Values v = fleet::initialValues();
    v[model::index(model::Member::gate)] = 8;
    v[model::index(model::Member::Digin)] = 1;
    v[model::index(model::Member::chkTurbo)] = 2;
    v[model::index(model::Member::LUFSOffset)] = 3;
    v[model::index(model::Member::AutoDensity)] = 1; // carried by no reply: not kept
    QCOMPARE(fleet::encodeValues(layout, v), text);
    const std::optional<fleet::Values> back = fleet::decodeValues(layout, text);
    QVERIFY(back);
    QCOMPARE(fleet::encodeValues(layout, *back), text);
    QCOMPARE((*back)[model::index(model::Member::AutoDensity)], 0);
}

void TestFleetTexts::malformedValuesAreRefused_data()
{
    QTest::addColumn<lnk::Layout>("layout");
    QTest::addColumn<QString>("text");
    const QString night = QStringLiteral(
        "gate=8 ranges=255 bassrel=255 masterrel=255 bassamount=1 eq200600=1 eq60016=1 "
        "eq1638=1 eq3815=1 rel200600=255 rel60016=255 rel1638=255 rel3815=255 density=1 "
        "obbass=1 ob200600=1 ob60016=1 ob1638=1 ob3815=1 optidrive=1 mpxpow=255 mainexp=1 "
        "mclipdrive=0 Space=0");
    QTest::newRow("a member missing") << lnk::Layout::Night << night;
    QTest::newRow("night members for the day layout") << lnk::Layout::Day << night + " Digin=1";
    QTest::newRow("a member the layout does not carry")
        << lnk::Layout::Night << night + " Digin=1 Daynight=0";
    QTest::newRow("a member twice") << lnk::Layout::Night << night + " Space=0";
    QTest::newRow("an unknown name") << lnk::Layout::Night << night + " digin=1";
    QTest::newRow("a flag of 2") << lnk::Layout::Night << night + " Digin=2";
    QTest::newRow("not a number") << lnk::Layout::Night << night + " Digin=x";
    QTest::newRow("no equals sign") << lnk::Layout::Night << night + " Digin";
    QTest::newRow("empty") << lnk::Layout::Night << QString();
}

void TestFleetTexts::malformedValuesAreRefused()
{
    QFETCH(lnk::Layout, layout);
    QFETCH(QString, text);
    QVERIFY(!fleet::decodeValues(layout, text));
}

void TestFleetTexts::storeAddresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("display"); // empty: refused
    QTest::newRow("sqlite file") << "sqlite:/var/lib/orvexdab/fleet.sqlite"
                                 << "/var/lib/orvexdab/fleet.sqlite";
    QTest::newRow("postgresql host, port, user") << "postgresql://ops@db.example:5433/fleet"
                                                 << "postgresql://ops@db.example:5433/fleet";
    QTest::newRow("postgresql default host") << "postgresql:///fleet"
                                             << "postgresql:///fleet";
    QTest::newRow("postgresql socket folder") << "postgresql:///fleet?host=/run/postgresql"
                                              << "postgresql:///fleet?host=/run/postgresql";
    QTest::newRow("a password in the address") << "postgresql://ops:secret@db/fleet"
                                               << "";
    QTest::newRow("no database") << "postgresql://db/"
                                 << "";
    QTest::newRow("unknown setting") << "postgresql:///fleet?application_name=x"
                                     << "";
    QTest::newRow("TLS settings")
        << "postgresql://ops@db:5432/fleet?sslmode=verify-full&"
           "sslrootcert=/etc/ca.pem&sslcert=c.pem&sslkey=k.pem&sslcrl=r.pem"
        << "postgresql://ops@db:5432/fleet?sslmode=verify-full&"
           "sslrootcert=/etc/ca.pem&sslcert=c.pem&sslkey=k.pem&sslcrl=r.pem";
    QTest::newRow("an sslmode the client does not know") << "postgresql://db/fleet?sslmode=on"
                                                         << "";
    QTest::newRow("a key's pass phrase") << "postgresql://db/fleet?sslpassword=x"
                                         << "";
    QTest::newRow("a password setting") << "postgresql://db/fleet?password=x"
                                        << "";
    QTest::newRow("other scheme") << "mysql://db/fleet"
                                  << "";
    QTest::newRow("sqlite without a file") << "sqlite:"
                                           << "";
}

void TestFleetTexts::storeAddresses()
{
    QFETCH(QString, url);
    QFETCH(QString, display);
    const fleet::LocationParse parsed = fleet::parseStoreUrl(url);
    QCOMPARE(parsed.location ? parsed.location->display() : QString(), display);
    QCOMPARE(parsed.error.isEmpty(), !display.isEmpty());
}

void TestFleetTexts::refusedAddressesHideTheirPassword_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("shown");
    QTest::newRow("after the user") << "postgresql://ops:s3cret@db.invalid/fleet"
                                    << "postgresql://ops:***@db.invalid/fleet";
    QTest::newRow("with an @ in it") << "postgresql://ops:s3@cret@db.invalid:5433/fleet"
                                     << "postgresql://ops:***@db.invalid:5433/fleet";
    QTest::newRow("a password setting") << "postgresql://ops@db.invalid/fleet?password=s3cret"
                                        << "postgresql://ops@db.invalid/fleet?password=***";
    QTest::newRow("among other settings")
        << "postgresql:///fleet?host=/run/pg&PASSWORD=s3cret&sslpassword=s3cret"
        << "postgresql:///fleet?host=/run/pg&PASSWORD=***&sslpassword=***";
    QTest::newRow("in a scheme the store does not take") << "mysql://ops:s3cret@db/fleet"
                                                         << "mysql://ops:***@db/fleet";
}

void TestFleetTexts::refusedAddressesHideTheirPassword()
{
    QFETCH(QString, url);
    QFETCH(QString, shown);
    QCOMPARE(fleet::shownAddress(url), shown);
    const fleet::LocationParse parsed = fleet::parseStoreUrl(url);
    QVERIFY(!parsed.location);
    QVERIFY2(parsed.error.contains(shown), qPrintable(parsed.error));
    QVERIFY2(!parsed.error.contains(QLatin1String("s3")), qPrintable(parsed.error));
}

void TestFleetTexts::storeOfADataFolder_data()
{
    QTest::addColumn<QByteArray>("ini"); // "(none)": no fleet.ini
    QTest::addColumn<QString>("store");  // "DIR/" stands for the data folder; empty: refused
    QTest::newRow("no fleet.ini") << QByteArray("(none)") << "DIR/fleet.sqlite";
    QTest::newRow("another section only")
        << QByteArray("[ports]\nurl=sqlite:/x\n") << "DIR/fleet.sqlite";
    QTest::newRow("a shared file")
        << QByteArray("; shared\r\n[store]\r\nurl = sqlite:/var/lib/orvexdab/fleet.sqlite\r\n")
        << "/var/lib/orvexdab/fleet.sqlite";
    QTest::newRow("a database server")
        << QByteArray("[Store]\nURL=postgresql://ops@db/fleet\n") << "postgresql://ops@db/fleet";
    QTest::newRow("a relative path is the data folder's, wherever the command runs")
        << QByteArray("[store]\nurl=sqlite:fleet-shared.sqlite\n") << "DIR/fleet-shared.sqlite";
    QTest::newRow("an address that does not parse")
        << QByteArray("[store]\nurl=db.example\n") << "";
}

void TestFleetTexts::storeOfADataFolder()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, store);
    QTemporaryDir dir;
    if (ini != "(none)") {
        QFile f(dir.filePath(QStringLiteral("fleet.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(ini) == ini.size());
    }
    const fleet::LocationParse where = fleet::storeLocationFor(dir.path());
    QCOMPARE(where.location ? where.location->display() : QString(),
             QString(store).replace(QStringLiteral("DIR"), dir.path()));
    // Named on the command line, the file is not read.
    QCOMPARE(fleet::storeLocationFor(dir.path(), QStringLiteral("sqlite:/x.sqlite")).location->path,
             QStringLiteral("/x.sqlite"));
    // A relative path on the command line is taken from the working folder, as a shell's is.
    QCOMPARE(
        fleet::storeLocationFor(dir.path(), QStringLiteral("sqlite:rel/x.sqlite")).location->path,
        QDir::current().absoluteFilePath(QStringLiteral("rel/x.sqlite")));
}

void TestFleetTexts::fleetPolicyOfAnIni_data()
{
    QTest::addColumn<QByteArray>("ini");
    // "hook|metrics|parallel|deadline s|hooks deadline s", or the error's start.
    QTest::addColumn<QString>("policy");
    const auto row = [](const char* name, const char* ini, const char* policy) {
        QTest::newRow(name) << QByteArray(ini) << QString::fromUtf8(policy);
    };
    row("no [fleet]: the defaults", "[store]\nurl=sqlite:x.sqlite\n", "||64|30|300");
    row("every setting",
        "[fleet]\non_change=tell-the-desk \"$ORVEXDAB_SITE\"\nmetrics=/m/f.prom\n"
        "parallel=8\ndeadline=45\nhooks_deadline=60\n",
        "tell-the-desk \"$ORVEXDAB_SITE\"|/m/f.prom|8|45|60");
    row("a relative metrics file is the data folder's", "[Fleet]\nMetrics=m/f.prom\n",
        "|DIR/m/f.prom|64|30|300");
    row("parallel 0", "[fleet]\nparallel=0\n", "F: [fleet] parallel=0 is not a number of sites");
    row("a deadline in words", "[fleet]\ndeadline=half a minute\n",
        "F: [fleet] deadline=half a minute is not a number of seconds");
    row("a setting it does not know", "[fleet]\nonchange=x\n",
        "F: [fleet] has no setting onchange");
}

void TestFleetTexts::fleetPolicyOfAnIni()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, policy);
    const fleet::PolicyParse p =
        fleet::parseFleetPolicy(ini, QStringLiteral("/data"), QStringLiteral("F"));
    if (!p.error.isEmpty()) {
        QVERIFY2(p.error.startsWith(policy), qPrintable(p.error));
        return;
    }
    const auto seconds = [](std::chrono::milliseconds ms) {
        return QString::number(ms.count() / 1000);
    };
    QCOMPARE(
        QStringList({p.policy.onChange, p.policy.metrics, QString::number(p.policy.pool.parallel),
                     seconds(p.policy.pool.deadline), seconds(p.policy.hooksDeadline)})
            .join(QLatin1Char('|')),
        QString(policy).replace(QStringLiteral("DIR"), QStringLiteral("/data")));
}

void TestFleetTexts::metricsText()
{
    fleet::Site up = site("North", 60, 0, 2);
    up.status.lastChange = kNow.addSecs(-3600);
    const fleet::Site down = site("South 2", std::nullopt, 1);
    // West's last attempt succeeded, but this run could not record its next one.
    const fleet::Site unrecorded = site("West", 60, 0);
    const fleet::RunFacts run{12.5, kNow, {QStringLiteral("West")}};
    QCOMPARE(fleet::metricsText({up, down, unrecorded}, run),
             QStringLiteral(
                 "# HELP orvexdab_site_up 1 when the last backup attempt of the site succeeded.\n"
                 "# TYPE orvexdab_site_up gauge\n"
                 "orvexdab_site_up{site=\"North\"} 1\n"
                 "orvexdab_site_up{site=\"South 2\"} 0\n"
                 "orvexdab_site_up{site=\"West\"} 0\n"
                 "# HELP orvexdab_site_last_success_timestamp_seconds When a backup of the site "
                 "last succeeded, in seconds since 1970.\n"
                 "# TYPE orvexdab_site_last_success_timestamp_seconds gauge\n"
                 "orvexdab_site_last_success_timestamp_seconds{site=\"North\"} 1772366340.000\n"
                 "orvexdab_site_last_success_timestamp_seconds{site=\"South 2\"} 0\n"
                 "orvexdab_site_last_success_timestamp_seconds{site=\"West\"} 1772366340.000\n"
                 "# HELP orvexdab_site_last_change_timestamp_seconds When a new version of the "
                 "site was last stored, in seconds since 1970.\n"
                 "# TYPE orvexdab_site_last_change_timestamp_seconds gauge\n"
                 "orvexdab_site_last_change_timestamp_seconds{site=\"North\"} 1772362800.000\n"
                 "# HELP orvexdab_site_drift_parameters Parameters in which the site's latest "
                 "version differs from its approved reference.\n"
                 "# TYPE orvexdab_site_drift_parameters gauge\n"
                 "orvexdab_site_drift_parameters{site=\"North\"} 2\n"
                 "# HELP orvexdab_backup_duration_seconds How long the last backup run took.\n"
                 "# TYPE orvexdab_backup_duration_seconds gauge\n"
                 "orvexdab_backup_duration_seconds 12.500\n"
                 "# HELP orvexdab_backup_last_run_timestamp_seconds When the last backup run "
                 "ended, in seconds since 1970.\n"
                 "# TYPE orvexdab_backup_last_run_timestamp_seconds gauge\n"
                 "orvexdab_backup_last_run_timestamp_seconds 1772366400.000\n"
                 "# HELP orvexdab_backup_last_run_recorded 1 when the store kept every attempt of "
                 "the last backup run.\n"
                 "# TYPE orvexdab_backup_last_run_recorded gauge\n"
                 "orvexdab_backup_last_run_recorded 0\n"));
    QCOMPARE(fleet::escapeLabel(QStringLiteral("a\"b\\c\nd")), QStringLiteral("a\\\"b\\\\c\\nd"));
}

QTEST_GUILESS_MAIN(TestFleetTexts)
#include "test_fleet_texts.moc"
