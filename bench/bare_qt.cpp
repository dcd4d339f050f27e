// bare_qt.cpp — the yardstick of the players' start-up: a bare Qt Widgets program that shows one
// window with one line of text and writes "painted" to standard output after the text's first
// paint, then ends. The text makes it load the font database, as any window with a caption does.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

namespace {

class TMarkedLabel : public QLabel {
public:
    TMarkedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        QLabel::paintEvent(event);
        if (m_painted) return;
        m_painted = true;
        static const char marker[] = "painted\n";
        if (::write(1, marker, sizeof marker - 1) < 0) return;
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(320, 240);
    TMarkedLabel label("hello", &window);
    label.move(16, 16);
    window.show();
    return app.exec();
}
