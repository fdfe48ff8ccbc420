/*
 * Turns screen changes and foreground changes into timed usage events for an AnalyticsClient.
 * DesktopTrackedScreen takes a token from DesktopAnalytics when first shown and passes it back to
 * rename or end its screen, so a call from a screen that has since been replaced changes nothing.
 * A single stopwatch times the current screen: start() sets it and reports a view, finish() clears
 * it and reports the seconds. Events reach the client only after initialize() has succeeded, and
 * quit() stops them again.
 */
#include "analytics.h"

#include "build_settings.h"
#include "vesko_desktop/platform/clock.h"

#include <QDebug>
#include <QGuiApplication>
#include <QVBoxLayout>

namespace vesko {

namespace {

DesktopAnalytics* g_instance = nullptr;

} // namespace

AppLifecycleState lifecycleStateOf(Qt::ApplicationState state) {
    switch (state) {
    case Qt::ApplicationActive:
        return AppLifecycleState::resumed;
    case Qt::ApplicationInactive:
        return AppLifecycleState::inactive;
    case Qt::ApplicationHidden:
        return AppLifecycleState::hidden;
    case Qt::ApplicationSuspended:
        break;
    }
    // Suspended shares this return with any value outside the cases, so an unknown state counts as
    // out of the foreground.
    return AppLifecycleState::paused;
}

DesktopAnalytics::DesktopAnalytics(AnalyticsClient& client, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_clock(clock) {
    g_instance = this;
    if (QCoreApplication* application = QCoreApplication::instance()) {
        connect(application, &QCoreApplication::aboutToQuit, this, &DesktopAnalytics::quit);
    }
}

DesktopAnalytics::~DesktopAnalytics() {
    // A newer instance may have taken the pointer over, and destroying the older one must not
    // clear it.
    if (g_instance == this) {
        g_instance = nullptr;
    }
}

DesktopAnalytics* DesktopAnalytics::instance() {
    return g_instance;
}

AnalyticsConfig DesktopAnalytics::configFromBuild() {
    return {QString::fromUtf8(buildsettings::analyticsKey),
            QUrl(QString::fromUtf8(buildsettings::analyticsHost))};
}

QCoro::Task<> DesktopAnalytics::initialize(AnalyticsConfig config) {
    // The object can be destroyed while the set-up is suspended, so self is checked before the
    // resumed coroutine touches a member.
    QPointer<DesktopAnalytics> self(this);
    try {
        co_await m_client.setup(std::move(config));
    } catch (const std::exception& error) {
        qDebug().noquote().nospace() << "Desktop analytics initialization failed: " << error.what();
        co_return;
    }
    if (!self) {
        co_return;
    }
    m_ready = true;
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (application == nullptr) {
        co_return;
    }
    // Before the window is first shown the state reads inactive; that is not yet a known state.
    const Qt::ApplicationState state = QGuiApplication::applicationState();
    m_foreground = state == Qt::ApplicationActive || state == Qt::ApplicationInactive;
    connect(application, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState changed) { didChangeAppLifecycleState(lifecycleStateOf(changed)); });
}

DesktopAnalytics::Token DesktopAnalytics::show(const QString& name) {
    // Ends the previous stretch while m_screen still holds its name; after the assignment below
    // its time would be booked to the new screen.
    finish("navigation");
    const Token token = ++m_lastToken;
    m_owner = token;
    m_screen = name;
    start();
    return token;
}

void DesktopAnalytics::update(Token token, const QString& name) {
    if (m_owner != token || m_screen == name) {
        return;
    }
    finish("navigation");
    m_screen = name;
    start();
}

void DesktopAnalytics::hide(Token token) {
    // If A holds token 1 and B is shown with token 2 before A goes, m_owner is 2 and A's late
    // hide(1) returns here, leaving B's stopwatch running.
    if (m_owner != token) {
        return;
    }
    finish("navigation");
    m_owner.reset();
    m_screen.reset();
}

void DesktopAnalytics::didChangeAppLifecycleState(AppLifecycleState state) {
    if (state == AppLifecycleState::resumed) {
        if (!m_foreground) {
            m_foreground = true;
            start();
        }
        return;
    }
    // Leaving the foreground can arrive as several changes, such as inactive and then hidden; only
    // the first ends the stretch and sends app_backgrounded.
    if (!m_foreground) {
        return;
    }
    finish("background");
    if (m_screen) {
        Json properties = Json::object();
        properties["screen"] = m_screen->toStdString();
        send(QStringLiteral("app_backgrounded"), properties);
    }
    m_foreground = false;
    if (m_ready) {
        m_client.flush();
    }
}

void DesktopAnalytics::quit() {
    // The screen is torn down only after the event loop has ended, too late for its last stretch to
    // be sent: end it here, before the last flush.
    finish("navigation");
    m_owner.reset();
    m_screen.reset();
    if (m_ready) {
        m_client.flushBeforeQuit();
    }
    m_ready = false;
}

void DesktopAnalytics::start() {
    if (!m_ready || !m_foreground || !m_screen) {
        return;
    }
    m_stopwatch = m_clock.elapsed();
    m_client.screen(*m_screen);
}

void DesktopAnalytics::finish(const char* reason) {
    // No stopwatch means no running stretch: the client was not ready, the app was in the
    // background, or the stretch has already ended, so a repeated call reports nothing twice.
    if (!m_stopwatch || !m_screen) {
        return;
    }
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(m_clock.elapsed() - *m_stopwatch);
    // For a stretch of 2500 ms, micros is 2500000 and seconds comes to 2.5.
    const double seconds = static_cast<double>(micros.count()) / 1'000'000.0;
    m_stopwatch.reset();
    Json properties = Json::object();
    properties["screen"] = m_screen->toStdString();
    properties["seconds"] = seconds;
    properties["reason"] = reason;
    send(QStringLiteral("screen_time"), properties);
}

void DesktopAnalytics::send(const QString& event, const Json& properties) {
    if (m_ready) {
        m_client.capture(event, properties);
    }
}

DesktopTrackedScreen::DesktopTrackedScreen(QString name, QWidget* content, QWidget* parent,
                                           DesktopAnalytics* analytics)
    : QWidget(parent)
    , m_name(std::move(name))
    , m_content(content)
    , m_analytics(analytics != nullptr ? analytics : DesktopAnalytics::instance()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
}

DesktopTrackedScreen::~DesktopTrackedScreen() {
    // The QPointer reads null once the analytics object is gone, so the two may be destroyed in
    // either order.
    if (m_analytics && m_token) {
        m_analytics->hide(*m_token);
    }
}

void DesktopTrackedScreen::setName(const QString& name) {
    if (name == m_name) {
        return;
    }
    m_name = name;
    if (m_analytics && m_token) {
        m_analytics->update(*m_token, m_name);
    }
}

void DesktopTrackedScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event each time the widget reappears; the token kept from the first one
    // prevents a second screen view.
    if (!m_token && m_analytics) {
        m_token = m_analytics->show(m_name);
    }
}

} // namespace vesko
