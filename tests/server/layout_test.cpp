// The layout publisher ("Мастер таблица") against a private local database
// and a private central server.
#include <gtest/gtest.h>

#include "server/layout_publisher.h"
#include "server_testing.h"
#include "services/dbconnection.h"
#include "support/central_servers.h"
#include "support/mariadb.h"

namespace {

// The base class supplies niz, serv, local and central. It is built before these members, so
// publisher can take niz and serv.
struct PublisherRig : ExchangeDatabases {
    RecordingLog log;
    LayoutPublisher publisher{niz, serv, log};
    // The progress reported: the last run's length and the steps done in it.
    int maximum = 0;
    int steps = 0;

    PublisherRig()
    {
        // steps is reset on each start, so after a publish it counts that run's steps only.
        QObject::connect(&publisher, &LayoutPublisher::progressStarted, [this](int m) {
            maximum = m;
            steps = 0;
        });
        QObject::connect(&publisher, &LayoutPublisher::progressStep, [this] { ++steps; });
    }

    // The table name goes through DbConnection::quoteName, so names with "_", such as ZEL_4_m, are
    // queried as they stand.
    QStringList layout(const QString &table, const QString &key) const
    {
        return central.rows(QStringLiteral("SELECT name, formula, `top`, `left`, height, width, fontsize, type, "
                                           "color0, color1 FROM %1 WHERE name = '%2' ORDER BY id")
                                .arg(DbConnection::quoteName(table), key));
    }
};

// The first publish below expects one more central row than this after adding a single named row.
constexpr int demoNamedRows = 29;

} // namespace

TEST(LayoutPublisher, FirstPublishCreatesAndFillsLaterOnesOnlyUpdate)
{
    PublisherRig rig;
    // A named row with an empty formula and no place yet.
    rig.local.exec(QStringLiteral("INSERT INTO main (number, slot, name, formula) VALUES (1, 70, 'Новый', '')"));

    // Keys join number, slot and name, as in "1_70_Новый". An empty formula and unset places are
    // published as 0, and serv is disconnected again afterwards.
    rig.publisher.publish(QStringLiteral("ZELM4"));
    EXPECT_TRUE(rig.log.lines.isEmpty()) << rig.log.lines.join('\n').toStdString();
    EXPECT_FALSE(rig.serv.connected());
    EXPECT_EQ(rig.central.rows(QStringLiteral("SELECT obj, descr FROM settings")), QStringList{"ZELM4|NULL"});
    EXPECT_EQ(rig.central.columns(QStringLiteral("ZELM4_m")),
              (QStringList{"id", "name", "formula", "top", "left", "height", "width", "fontsize", "type", "color0",
                           "color1"}));
    const QString create = rig.central.rows(QStringLiteral("SHOW CREATE TABLE ZELM4_m")).join(' ');
    EXPECT_TRUE(create.contains(QStringLiteral("`name` varchar(30) NOT NULL"))) << create.toStdString();
    EXPECT_TRUE(create.contains(QStringLiteral("`formula` varchar(120) NOT NULL")));
    EXPECT_TRUE(create.contains(QStringLiteral("PRIMARY KEY (`id`)")));
    EXPECT_EQ(rig.central.scalar(QStringLiteral("SELECT COUNT(*) FROM ZELM4_m")).toInt(), demoNamedRows + 1);
    EXPECT_EQ(rig.layout("ZELM4_m", "1_3_Т подачи"),
              QStringList{"1_3_Т подачи|((X-S0)*(T1-T0)/(S1-S0))|120|40|24|220|12|0|0|16777215"});
    EXPECT_EQ(rig.layout("ZELM4_m", "1_70_Новый"), QStringList{"1_70_Новый|0|0|0|0|0|0|0|0|0"});
    // The maximum and the step count both equal the number of named local rows: one step per row.
    EXPECT_EQ(rig.maximum, demoNamedRows + 1);
    EXPECT_EQ(rig.steps, demoNamedRows + 1);

    // Moved, and one row named since: the move is published, the new row not.
    rig.local.exec(QStringLiteral("UPDATE main SET `top` = 500, formula = 'X*2' WHERE slot = 3 AND number = 1;"
                                  "INSERT INTO main (number, slot, name) VALUES (2, 70, 'Позже');"));
    // An existing key is updated. The new key "2_70_Позже" gets no row, and settings gets no
    // second entry. The run still counts 31 rows, including the new one.
    rig.publisher.publish(QStringLiteral("ZELM4"));
    EXPECT_TRUE(rig.log.lines.isEmpty()) << rig.log.lines.join('\n').toStdString();
    EXPECT_EQ(rig.layout("ZELM4_m", "1_3_Т подачи"), QStringList{"1_3_Т подачи|X*2|500|40|24|220|12|0|0|16777215"});
    EXPECT_EQ(rig.central.scalar(QStringLiteral("SELECT COUNT(*) FROM ZELM4_m")).toInt(), demoNamedRows + 1);
    EXPECT_EQ(rig.central.rows(QStringLiteral("SELECT obj FROM settings")), QStringList{"ZELM4"});
    EXPECT_EQ(rig.maximum, demoNamedRows + 2);
    EXPECT_EQ(rig.steps, demoNamedRows + 2);
}

TEST(LayoutPublisher, TwoRowsWithOneKeyAndAKnownObject)
{
    PublisherRig rig;
    rig.central.exec(QStringLiteral("INSERT INTO settings (obj, descr) VALUES ('ZELM4', 'known')"));
    rig.local.exec(QStringLiteral("DELETE FROM main WHERE name IS NOT NULL;"
                                  "INSERT INTO main (number, slot, name, `top`) VALUES (1, 50, 'twice', 10), "
                                  "(1, 50, 'twice', 20);"));
    // Two local rows share one key and both are inserted, in order, with their own top values 10
    // and 20. The existing settings row keeps its descr.
    rig.publisher.publish(QStringLiteral("ZELM4"));
    EXPECT_EQ(rig.central.rows(QStringLiteral("SELECT `top` FROM ZELM4_m ORDER BY id")), (QStringList{"10", "20"}));
    EXPECT_EQ(rig.central.rows(QStringLiteral("SELECT obj, descr FROM settings")), QStringList{"ZELM4|known"});

    rig.local.exec(QStringLiteral("UPDATE main SET `top` = `top` + 20 WHERE name = 'twice'"));
    rig.publisher.publish(QStringLiteral("ZELM4"));
    // Both take the later record's values.
    EXPECT_EQ(rig.central.rows(QStringLiteral("SELECT `top` FROM ZELM4_m ORDER BY id")), (QStringList{"40", "40"}));
    EXPECT_TRUE(rig.log.lines.isEmpty()) << rig.log.lines.join('\n').toStdString();
}

TEST(LayoutPublisher, AnObjectNameWithAWildcardFindsItsOwnTable)
{
    PublisherRig rig;
    // Another object's layout table that the bare pattern "ZEL_4_m" matches
    // first.
    rig.central.exec(QStringLiteral("CREATE TABLE ZELM4_m (id INT NOT NULL, name VARCHAR(30) NOT NULL)"));
    rig.publisher.publish(QStringLiteral("ZEL_4"));
    rig.local.exec(QStringLiteral("UPDATE main SET `top` = 777 WHERE slot = 3 AND number = 1"));
    rig.publisher.publish(QStringLiteral("ZEL_4"));
    EXPECT_TRUE(rig.log.lines.isEmpty()) << rig.log.lines.join('\n').toStdString();
    EXPECT_EQ(rig.central.scalar(QStringLiteral("SELECT COUNT(*) FROM `ZEL_4_m`")).toInt(), demoNamedRows);
    EXPECT_EQ(rig.central.scalar(QStringLiteral("SELECT `top` FROM `ZEL_4_m` WHERE name = '1_3_Т подачи'")).toInt(),
              777);
    EXPECT_EQ(rig.central.scalar(QStringLiteral("SELECT COUNT(*) FROM ZELM4_m")).toInt(), 0);
}

TEST(LayoutPublisher, FailuresLogTheMessageAndTheStatementWithoutSecrets)
{
    PublisherRig rig;
    // No table `settings` at the server: the lookup fails after the create.
    rig.central.exec(QStringLiteral("DROP TABLE settings"));
    // The CREATE runs before the settings lookup. That lookup fails, and the log shows the message
    // and the statement with placeholders, not the values.
    rig.publisher.publish(QStringLiteral("ZELM4"));
    EXPECT_EQ(rig.log.lines, (QStringList{"ET Ошибка создания мастер таблицы",
                                          "ET SELECT * FROM `settings` WHERE `obj` = ?"}));
    EXPECT_FALSE(rig.serv.connected());
    // Neither log line may contain the server password.
    EXPECT_FALSE(rig.log.lines.join(' ').contains(rig.central.password()));
    // The create took effect on its own.
    EXPECT_EQ(rig.central.columns(QStringLiteral("ZELM4_m")).size(), 11);

    // A key longer than the column: the insert of that record is the last
    // statement.
    rig.central.exec(QStringLiteral("CREATE TABLE settings (obj VARCHAR(255) NOT NULL);"
                                    "DROP TABLE ZELM4_m;"));
    // This key is longer than the 30-character name column, so its INSERT fails. The log names
    // that INSERT, and the other 28 rows remain.
    rig.local.exec(QStringLiteral("UPDATE main SET name = 'Очень длинное имя строки для схемы' "
                                  "WHERE slot = 21 AND number = 9"));
    rig.log.lines.clear();
    rig.publisher.publish(QStringLiteral("ZELM4"));
    EXPECT_EQ(rig.log.lines,
              (QStringList{"ET Ошибка создания мастер таблицы",
                           "ET INSERT INTO `ZELM4_m` (`name`, `formula`, `top`, `left`, `height`, `width`, "
                           "`fontsize`, `type`, `color0`, `color1`) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"}));
    EXPECT_EQ(rig.central.scalar(QStringLiteral("SELECT COUNT(*) FROM ZELM4_m")).toInt(), demoNamedRows - 1);

    // A failed connect: the same message twice, nothing else.
    DbSettings wrong = rig.central.settings();
    wrong.password = QStringLiteral("wrong");
    // A connection with a wrong password.
    DbConnection refused(QStringLiteral("refused"), wrong);
    RecordingLog log;
    LayoutPublisher publisher(rig.niz, refused, log);
    publisher.publish(QStringLiteral("ZELM4"));
    // The connect failure is logged twice with the same message and no statement line.
    EXPECT_EQ(log.lines, (QStringList{"ET Ошибка подключения к БД сервера", "ET Ошибка подключения к БД сервера"}));
}
