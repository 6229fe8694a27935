// The yardstick for the station's resident memory and CPU share: a bare Qt
// Widgets window with the station's window flags (borderless, maximised,
// screen-sized), a table view and four buttons, and nothing else.
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    QWidget window;
    window.setWindowTitle(QStringLiteral("bare window"));
    auto *layout = new QVBoxLayout(&window);
    auto *table = new QTableView(&window);
    auto *model = new QStandardItemModel(10, 5, &window);
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column)
            model->setItem(row, column, new QStandardItem(QString::number(row * 10 + column)));
    table->setModel(model);
    layout->addWidget(table, 1);
    auto *buttons = new QHBoxLayout;
    for (const char *caption : {"Главная", "Уставки", "Редактор", "Админ"})
        buttons->addWidget(new QPushButton(QString::fromUtf8(caption), &window));
    layout->addLayout(buttons);

    window.setWindowFlag(Qt::FramelessWindowHint, true);
    window.setWindowState(Qt::WindowMaximized);
    window.move(0, 0);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        window.resize(screen->size());
    window.show();
    return app.exec();
}
