// The floor of the content benchmarks: the least a Qt Widgets program does to show what vesko's window
// shows of the agent's state: a QListView of the profiles' names beside a label with the first
// profile's name, fed by the same agent over the same socket, each document parsed with simdjson and
// the list replaced whole. It writes "content frame" to standard output after the first frame that
// shows the label with a profile's name. With VESKO_REPORT_TIMER_LATENESS set it runs a 10 ms timer and
// writes "lateness" and the milliseconds each firing came late, once a second, as vesko does.

#include "bench/support/qt_frames.h"
#include "host/timer_lateness.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLocalSocket>
#include <QStringListModel>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <simdjson.h>
#include <string>

namespace {

using vesko::bench::completeFrameLength;
using vesko::bench::frame;

class Floor : public QWidget {
public:
    Floor() {
        auto* layout = new QHBoxLayout(this);
        m_list->setModel(&m_names);
        m_list->setFixedWidth(240);
        m_list->setUniformItemSizes(true);
        layout->addWidget(m_list);
        layout->addWidget(m_label, 1);
        m_label->installEventFilter(this);
        resize(1040, 720);
        QObject::connect(&m_socket, &QLocalSocket::readyRead, this, [this] { read(); });
        QObject::connect(&m_socket, &QLocalSocket::connected, this, [this] {
            m_socket.write(frame(R"({"role":"app"})"));
            m_socket.write(frame(R"({"jsonrpc":"2.0","id":1,"method":"getState"})"));
        });
        m_socket.connectToServer(qEnvironmentVariable("VESKO_DATA_DIR") + QStringLiteral("/agent.sock"));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_label && event->type() == QEvent::Paint && m_showing && !m_reported) {
            m_reported = true;
            QTimer::singleShot(0, this, [] {
                std::fputs("content frame\n", stdout);
                std::fflush(stdout);
            });
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    void read() {
        m_buffer += m_socket.readAll();
        while (const std::optional<qsizetype> length = completeFrameLength(m_buffer)) {
            apply(std::string_view(m_buffer.constData() + 4, static_cast<std::size_t>(*length)));
            m_buffer.remove(0, 4 + *length);
        }
    }

    // A reply's result or a notification's params: the state document.
    void apply(std::string_view payload) {
        simdjson::padded_string text(payload);
        simdjson::dom::element message;
        if (m_parser.parse(text).get(message)) {
            return;
        }
        simdjson::dom::element state;
        if (message["result"].get(state) && message["params"].get(state)) {
            return;
        }
        simdjson::dom::array profiles;
        if (state["profiles"].get(profiles)) {
            return;
        }
        QStringList names;
        for (simdjson::dom::element profile : profiles) {
            std::string_view name;
            if (!profile["name"].get(name)) {
                names.append(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
            }
        }
        m_names.setStringList(names);
        if (!names.isEmpty()) {
            m_label->setText(names.front());
            m_showing = true;
        }
    }

    QListView* m_list = new QListView;
    QLabel* m_label = new QLabel;
    QStringListModel m_names;
    QLocalSocket m_socket;
    QByteArray m_buffer;
    simdjson::dom::parser m_parser;
    bool m_showing = false;
    bool m_reported = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    Floor window;
    window.show();
    if (!qEnvironmentVariableIsEmpty("VESKO_REPORT_TIMER_LATENESS")) {
        vesko::reportTimerLateness(&application);
    }
    return QApplication::exec();
}
