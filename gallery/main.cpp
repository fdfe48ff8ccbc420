// Renders every registered picture in the light and the dark theme to <out>/<name>-<theme>.png.
#include "gallery.h"
#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/keyboard_highlight.h"
#include "vesko_desktop/ui/controls/style.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTextStream>

namespace {

// The offscreen platform says so for every window it cannot resize or raise; that is no news here.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("This plugin does not support"))) {
        return;
    }
    QTextStream(stderr) << qFormatLogMessage(type, context, message) << "\n";
}

} // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(quietHandler);
    // Offscreen and at twice the density unless told otherwise, so hairlines show as they do on a
    // high-density screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")) {
        qputenv("QT_SCALE_FACTOR", "2");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vesko gallery"));

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Directory for the PNG files."),
                                 QStringLiteral("dir"), QStringLiteral("build/gallery"));
    QCommandLineOption onlyOption(QStringLiteral("only"),
                                  QStringLiteral("Render only pictures whose name contains this."),
                                  QStringLiteral("text"));
    parser.addOption(outOption);
    parser.addOption(onlyOption);
    parser.process(app);

    const QDir out(parser.value(outOption));
    if (!out.mkpath(QStringLiteral("."))) {
        QTextStream(stderr) << "gallery: cannot create " << out.path() << "\n";
        return 1;
    }

    vesko::ThemeController theme(nullptr, vesko::ThemeMode::light);
    vesko::VeskoStyle::install(&theme);
    int written = 0;
    int failed = 0;
    for (const auto& [mode, suffix] : {std::pair{vesko::ThemeMode::light, QStringLiteral("light")},
                                       std::pair{vesko::ThemeMode::dark, QStringLiteral("dark")}}) {
        theme.setMode(mode, false);
        for (const auto& picture : vesko::gallery::pictures()) {
            if (parser.isSet(onlyOption) && !picture.name.contains(parser.value(onlyOption))) {
                continue;
            }
            const QString path = out.filePath(QStringLiteral("%1-%2.png").arg(picture.name, suffix));
            // Each picture starts as after a pointer click: no focus rings unless it tabs itself.
            vesko::KeyboardHighlight::instance()->setActive(false);
            const QImage image = picture.render();
            if (image.isNull() || !image.save(path)) {
                QTextStream(stderr) << "gallery: could not write " << path << "\n";
                ++failed;
                continue;
            }
            ++written;
        }
    }
    QTextStream(stdout) << "gallery: wrote " << written << " pictures to " << out.absolutePath() << "\n";
    return failed == 0 ? 0 : 1;
}
