#include "secretmask.h"

#include <QTest>

// Lines as ps wwaux prints them (the columns before the command cut short),
// each masked whole and one byte at a time.
class TestSecretMask : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
};

void TestSecretMask::lines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("masked");
    QTest::addColumn<qint64>("count");
    const auto row = [](const char *name, const QByteArray &line, const QByteArray &masked,
                        qint64 count) { QTest::newRow(name) << line << masked << count; };
    const auto same = [](const char *name, const QByteArray &line) {
        QTest::newRow(name) << line << line << 0LL;
    };

    row("option=value", "backup 812 S 0:00 /usr/bin/pg_dump --host=db --password=hunter2 sales",
        "backup 812 S 0:00 /usr/bin/pg_dump --host=db --password=[masked] sales", 1);
    row("option and next word, any case and _ for -",
        "ana 90 S node server.js --api-key X7kq9 --port 80 --DB_Secret s --auth tok",
        "ana 90 S node server.js --api-key [masked] --port 80 --DB_Secret [masked] --auth [masked]",
        3);
    row("one dash, dotted name", "java -Djavax.net.ssl.keyStorePassword=changeit -jar app.jar",
        "java -Djavax.net.ssl.keyStorePassword=[masked] -jar app.jar", 1);
    row("tunnel client's token", "root 77 Sl /usr/local/bin/tunnel run --token eyJhIjoiNGY0",
        "root 77 Sl /usr/local/bin/tunnel run --token [masked]", 1);
    row("environment in a shell line",
        "sh -c PGPASSWORD=s3cret pg_dump -h db\nenv GITHUB_TOKEN=ghp_16C7e42 "
        "AWS_SECRET_ACCESS_KEY=wJalrXUtn/K7MDENG AWS_ACCESS_KEY_ID=AKIAIOSF aws s3 ls",
        "sh -c PGPASSWORD=[masked] pg_dump -h db\nenv GITHUB_TOKEN=[masked] "
        "AWS_SECRET_ACCESS_KEY=[masked] AWS_ACCESS_KEY_ID=AKIAIOSF aws s3 ls",
        3);
    // The user part runs to the last "@" before the path.
    row("URLs with passwords",
        "git clone https://deploy:glpat-x@y@git.example.com/team/repo.git\t"
        "redis-cli -u redis://:hunter2@127.0.0.1:6379 --url=ftp://ana:pw@h?x=1 http://ana@h/",
        "git clone https://deploy:[masked]@git.example.com/team/repo.git\t"
        "redis-cli -u redis://:[masked]@127.0.0.1:6379 --url=ftp://ana:[masked]@h?x=1 "
        "http://ana@h/",
        3);
    row("headers",
        "curl -H Authorization: Bearer eyJhbGciOi.e30.x https://api.example.com/v1 "
        "-H x-api-key: 0123abcd --proxy-header=Proxy-Authorization:Basic dXNlcjpw "
        "-H X-Api-Key:77aa",
        "curl -H Authorization: Bearer [masked] https://api.example.com/v1 "
        "-H x-api-key: [masked] --proxy-header=Proxy-Authorization:Basic [masked] "
        "-H X-Api-Key:[masked]",
        4);
    row("the value of an option that stands last on its line is not the next line's",
        "mysql --password\nroot 1 S /sbin/init splash",
        "mysql --password\nroot 1 S /sbin/init splash", 0);
    row("masked again: nothing more", "tool --password=[masked] --token [masked] X_TOKEN=[masked]",
        "tool --password=[masked] --token [masked] X_TOKEN=[masked]", 0);
    row("overlong value",
        "x --password=" + QByteArray(SecretMasker::wordLimit + 5, 'p') + " --token t",
        "x --password=[masked] --token [masked]", 2);
    same("overlong word", "x " + QByteArray(SecretMasker::wordLimit + 5, 'w') + " --token");
    same("ping pattern, ssh port", "ping -p ff 10.0.0.1\nssh -p 22 ana@host.example.com");
    same("options that only begin or end alike",
         "lftp --passive h\npython3 train.py --tokenizer bert --max-tokens 5 --bypass x");
    same("paths and files of secrets",
         "python3 /home/ana/token-refresh/run.py --password-file /etc/pw --token-file=/t");
    same("value that is an option, empty value", "tool --token -v --password= x");
    same("not UTF-8", "tool \xFF\xFE --name=caf\xC3\xA9");
}

void TestSecretMask::lines()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, masked);
    QFETCH(qint64, count);

    SecretMasker whole;
    QByteArray out;
    whole.mask(line, out);
    whole.finish(out);
    QCOMPARE(out, masked);
    QCOMPARE(whole.maskedValues(), count);

    SecretMasker bytewise;
    QByteArray pieces;
    for (const char byte : line)
        bytewise.mask(QByteArrayView(&byte, 1), pieces);
    bytewise.finish(pieces);
    QCOMPARE(pieces, masked);
}

QTEST_APPLESS_MAIN(TestSecretMask)
#include "tst_secretmask.moc"
