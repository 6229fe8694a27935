// Rack slot configuration: saving a slot row rebuilds the slot's rows of
// `main`, after confirmation, all or nothing.
#include <gtest/gtest.h>

#include <QSqlRecord>

#include "rack_test_support.h"
#include "services/dataset.h"
#include "services/dialogs.h"
#include "services/localdatasets.h"
#include "station/form1.h"
#include "support/mariadb.h"
#include "support/station_fixture.h"

namespace {

// The window on the demo installation, with scripted answers to the
// confirmation.
struct SlotRig : ScriptedDialogs {
    // Edits column `column` of the slot row with `num` in the grid's dataset
    // and stores the row.
    void saveSlot(int num, const QString &column, const QVariant &value)
    {
        DatasetModel *m = s.form->datasets->ZTcorzina.model();
        ASSERT_NE(m, nullptr);
        for (int row = 0; row < m->rowCount(); ++row) {
            if (m->record(row).value("num").toInt() != num)
                continue;
            ASSERT_TRUE(m->setData(m->index(row, m->fieldIndex(column)), value));
            ASSERT_TRUE(m->submit());
            return;
        }
        FAIL() << "no slot " << num;
    }

    QStringList slotRows(int slot) const
    {
        return s.db.rows(QStringLiteral("SELECT slot, number, name, formula FROM main WHERE slot = %1 ORDER BY number").arg(slot));
    }

    // The rows of `slot` that the dataset of `main` holds.
    int datasetRows(int slot) const
    {
        const Dataset &main = s.form->datasets->ZTmain;
        int n = 0;
        for (int row = 0; row < main.rowCount(); ++row)
            n += main.field(row, "slot").toInt() == slot;
        return n;
    }

    StationUnderTest s;
};

const QString kQuestion = QStringLiteral("Данные, по выбранному слоту, будут удалены! Продолжить?");

} // namespace

TEST(RackSlots, ConfirmedSaveRebuildsTheSlot)
{
    SlotRig rig;
    ASSERT_EQ(rig.slotRows(2).size(), 16);
    rig.saveSlot(2, "dev", "87017rw");
    EXPECT_EQ(rig.questions, QStringList{kQuestion});
    EXPECT_EQ(rig.slotRows(2), (QStringList{"2|1|NULL|NULL", "2|2|NULL|NULL", "2|3|NULL|NULL", "2|4|NULL|NULL",
                                            "2|5|NULL|NULL", "2|6|NULL|NULL", "2|7|NULL|NULL", "2|8|NULL|NULL"}));
    EXPECT_EQ(rig.datasetRows(2), 8);
    EXPECT_FALSE(dialogs::failureBoxOpen());

    // A new slot number: the new slot is built, the old one keeps its rows.
    const QStringList slot3 = rig.slotRows(3);
    rig.saveSlot(3, "num", 4);
    EXPECT_EQ(rig.slotRows(3), slot3);
    EXPECT_EQ(rig.slotRows(4).size(), 8);

    // A module type that `device_type` does not know: no rows.
    rig.saveSlot(1, "dev", "nosuch");
    EXPECT_EQ(rig.slotRows(1), QStringList{});
    EXPECT_EQ(rig.datasetRows(1), 0);

    // A new slot row.
    DatasetModel *m = rig.s.form->datasets->ZTcorzina.model();
    const int row = m->rowCount();
    ASSERT_TRUE(m->insertRow(row));
    ASSERT_TRUE(m->setData(m->index(row, m->fieldIndex("num")), 5));
    ASSERT_TRUE(m->setData(m->index(row, m->fieldIndex("dev")), "Impuls"));
    ASSERT_TRUE(m->submit());
    EXPECT_EQ(rig.slotRows(5), QStringList{"5|1|NULL|NULL"});
    EXPECT_EQ(rig.questions.size(), 4);
}

TEST(RackSlots, NoLeavesMainUntouched)
{
    SlotRig rig;
    rig.answer = false;
    const QStringList before = rig.s.db.rows("SELECT * FROM main ORDER BY autoinc");
    rig.saveSlot(2, "dev", "87017rw");
    EXPECT_EQ(rig.questions, QStringList{kQuestion});
    EXPECT_EQ(rig.s.db.rows("SELECT * FROM main ORDER BY autoinc"), before);
    EXPECT_EQ(rig.s.db.scalar("SELECT dev FROM corzina WHERE num = 2").toString(), "87017rw");
    EXPECT_FALSE(dialogs::failureBoxOpen());
}

TEST(RackSlots, FailureInTheMiddleKeepsTheSlotAsItWas)
{
    SlotRig rig;
    // The fifth new row of slot 2 is refused by the database.
    rig.s.db.exec("ALTER TABLE main ADD CONSTRAINT refuse_fifth CHECK (slot <> 2 OR number <> 5 OR enable = 1);");
    const QStringList before = rig.slotRows(2);
    ASSERT_EQ(before.size(), 16);
    rig.saveSlot(2, "dev", "87017rw");
    EXPECT_TRUE(dialogs::failureBoxOpen());
    EXPECT_TRUE(dialogs::failureBoxText().contains("refuse_fifth")) << dialogs::failureBoxText().toStdString();
    dialogs::closeFailureBox();
    EXPECT_EQ(rig.slotRows(2), before);
    EXPECT_EQ(rig.datasetRows(2), 16);

    // The connection works on as before: the next rebuild goes through.
    rig.s.db.exec("ALTER TABLE main DROP CONSTRAINT refuse_fifth;");
    rig.saveSlot(2, "dev", "87053");
    EXPECT_EQ(rig.slotRows(2).size(), 16);
    EXPECT_EQ(rig.s.db.scalar("SELECT COUNT(*) FROM main WHERE slot = 2 AND name IS NULL").toInt(), 16);
}
