/*
 * Builds the sign-in page and the block of sign-in controls inside it, and runs each sign-in as a
 * coroutine. A click or Return starts a submit method, which refuses to run beside another sign-in
 * and then goes through one shared routine that sets a busy flag, awaits the work and clears the
 * flag. Google and e-mail sign-ins reach the service through handlers supplied by the page, while
 * Apple's goes to it directly from the controls. Widget state is derived in a single refresh,
 * called after each change of a busy flag or local error and whenever the service reports a
 * change. Two time-driven animations, the page's entrance and the e-mail area's reveal, compute
 * their geometry by hand, so resizing has to repeat that work.
 */
#include "sign_in_page.h"

#include "vesko_desktop/auth/policy_dialog.h"
#include "vesko_desktop/auth/sign_in_buttons.h"
#include "vesko_desktop/platform/asset_bundle.h"
#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/accessibility.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/coalesced_refresh.h"
#include "vesko_desktop/ui/controls/icons.h"
#include "vesko_desktop/ui/controls/text_field.h"
#include "vesko_desktop/ui/controls/text_label.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace vesko {

namespace {

// An asset that cannot be loaded becomes an empty array, so the button is still created and only
// its icon data is empty.
QByteArray loadBytes(const AssetBundle& assets, const QString& name) {
    return assets.load(name).value_or(QByteArray());
}

// Starts a task that nothing awaits; the sign-in steps report their failures through the service, so
// anything that still escapes is logged rather than lost.
void start(QCoro::Task<> task) {
    // The task travels as a parameter, which moves it into the coroutine's frame. A captured task
    // would live in the temporary closure, which is gone at the end of this statement while the
    // coroutine may still be suspended. The returned task is dropped on purpose: QCoro starts
    // coroutines at once and lets them run on after their task object is destroyed.
    [](QCoro::Task<> running) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (const std::exception& error) {
            qWarning().noquote() << QStringLiteral("Sign-in step failed: ") + QString::fromUtf8(error.what());
        }
    }(std::move(task));
}

// A rounded panel with a fill and a 1-pixel rim, both worked out from the colours in force: the card
// and the message box.
class RoundedPanel final : public QWidget {
public:
    struct Look {
        QColor fill;
        QColor rim;
    };
    using Style = Look (*)(const VeskoColors& colors, bool dark);

    // The style is a plain function pointer, so a lambda passed here must capture nothing; all it
    // needs comes in as arguments.
    RoundedPanel(qreal radius, Style style)
        : m_radius(radius)
        , m_style(style) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VeskoColors& colors = VeskoColors::of(this);
        // The colours are worked out at each paint and never stored, so a repaint is enough to
        // follow a change of theme.
        const Look look = m_style(colors, colors.isDark());
        QPainterPath panel;
        // A 1-pixel pen is centred on its path. With the half-pixel inset, a panel 100 wide has
        // its path from 0.5 to 99.5 and its rim covers exactly 0 to 100; without it half of the
        // rim would be cut off at the widget's edge.
        panel.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
        painter.fillPath(panel, look.fill);
        painter.setPen(QPen(look.rim, 1));
        painter.drawPath(panel);
    }

private:
    qreal m_radius;
    Style m_style;
};

// The red-tinted box of the section's message.
RoundedPanel* messageBox() {
    // Returned without a parent; the layout it is added to gives it one, and with that an owner.
    return new RoundedPanel(12, [](const VeskoColors& colors, bool) {
        return RoundedPanel::Look{withOpacity(colors.danger, 0.10), withOpacity(colors.danger, 0.28)};
    });
}

// The translucent card that holds the page's content.
RoundedPanel* signInCard() {
    return new RoundedPanel(24, [](const VeskoColors& colors, bool dark) {
        return RoundedPanel::Look{withOpacity(colors.surface, dark ? 0.78 : 0.82), colors.hairline};
    });
}

// The app logo, 44 × 44 with rounded corners.
class LogoView final : public QWidget {
public:
    explicit LogoView(QPixmap logo)
        : m_logo(std::move(logo)) {
        setFixedSize(44, 44);
        auto* glow = new QGraphicsDropShadowEffect(this);
        glow->setBlurRadius(24);
        glow->setOffset(0, 4);
        glow->setColor(withOpacity(VeskoColors::brandOrange(), 0.55));
        setGraphicsEffect(glow);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 11, 11);
        painter.setClipPath(clip);
        // With no logo to draw, the rounded square is filled with the brand colour, so the header
        // keeps its shape.
        if (m_logo.isNull()) {
            painter.fillPath(clip, VeskoColors::brandOrange());
        } else {
            // Drawing into the whole rectangle scales the pixmap to 44 × 44 whatever its own size
            // or proportions.
            painter.drawPixmap(rect(), m_logo);
        }
    }

private:
    QPixmap m_logo;
};

} // namespace

// AuthActionSection

AuthActionSection::AuthActionSection(DesktopAuthService& service, const AssetBundle& assets,
                                     GoogleHandler google, EmailHandler email, bool macOS, QWidget* parent)
    : QWidget(parent)
    , m_service(&service)
    , m_googleHandler(std::move(google))
    , m_emailHandler(std::move(email))
    , m_messageBox(messageBox())
    , m_messageText(new TextLabel({}, textStyles::message.withColor(ColorRole::danger)))
    , m_google(new ProviderSignInButton(QStringLiteral("Continue with Google"),
                                        loadBytes(assets, QStringLiteral("assets/svg/google.svg")),
                                        std::nullopt))
    , m_toggle(new VButton(QStringLiteral("Sign in with email"), ButtonKind::plain))
    , m_emailArea(new QWidget)
    , m_emailFields(new QWidget(m_emailArea))
    , m_email(new TextField(FieldLook::boxed, QStringLiteral("Email address")))
    , m_password(new TextField(FieldLook::boxed, QStringLiteral("Password")))
    , m_signIn(new BrandButton(QStringLiteral("Sign in")))
    , m_reveal(new QVariantAnimation(this))
    , m_revealFade(new QGraphicsOpacityEffect(m_emailFields))
    , m_refresh(new CoalescedRefresh(this, [this] { refresh(); })) {
    // The widgets created above without a parent are adopted as they are added to a layout. The
    // e-mail fields are the exception: they are a direct child of the e-mail area, in no layout of
    // its own, and are placed by layoutEmailArea().
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    m_messageBox->setObjectName(QStringLiteral("signInMessage"));
    setKitAccessibleRole(m_messageBox, QAccessible::AlertMessage);
    auto* messageLayout = new QHBoxLayout(m_messageBox);
    messageLayout->setContentsMargins(12, 10, 12, 10);
    messageLayout->setSpacing(10);
    messageLayout->addWidget(new IconView(Icon::exclamation, 16, ColorRole::danger), 0, Qt::AlignTop);
    messageLayout->addWidget(m_messageText, 1);
    layout->addWidget(m_messageBox);

    m_google->setObjectName(QStringLiteral("googleButton"));
    layout->addWidget(m_google);
    // Elsewhere both Apple members stay null. They are created together, so the one null check on
    // the button in refresh() covers the note as well.
    if (macOS) {
        m_apple = new ProviderSignInButton(QStringLiteral("Continue with Apple"),
                                           loadBytes(assets, QStringLiteral("assets/svg/apple.svg")),
                                           ColorRole::text);
        m_apple->setObjectName(QStringLiteral("appleButton"));
        layout->addWidget(m_apple);
        m_appleNote =
            new TextLabel(QStringLiteral("Finish Apple sign-in in your browser."), textStyles::caption);
        m_appleNote->setObjectName(QStringLiteral("appleNote"));
        m_appleNote->setAlignment(Qt::AlignHCenter);
        setKitAccessibleRole(m_appleNote, QAccessible::StatusBar);
        layout->addWidget(m_appleNote);
    }

    m_toggle->setObjectName(QStringLiteral("emailToggle"));
    m_toggle->setAction([this] { toggleEmailFields(); });
    layout->addWidget(m_toggle, 0, Qt::AlignHCenter);

    // The e-mail area clips its fields while it grows from the top, and fades them with it.
    m_emailArea->setObjectName(QStringLiteral("emailArea"));
    auto* fields = new QVBoxLayout(m_emailFields);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(10);
    m_email->setObjectName(QStringLiteral("emailField"));
    m_email->setLeadingIcon(Icon::envelope);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase |
                                 Qt::ImhNoPredictiveText);
    m_email->setMinimumHeight(40);
    fields->addWidget(m_email);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setLeadingIcon(Icon::lockClosed);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                    Qt::ImhNoAutoUppercase);
    m_password->setMinimumHeight(40);
    // The handler reads the member m_eye when it is clicked, by which time this assignment has
    // been made. The echo mode set above must agree with the initial true of m_obscurePassword, or
    // the first click would change nothing.
    m_eye = m_password->addTrailingButton(Icon::eye, QStringLiteral("Show password"), [this] {
        m_obscurePassword = !m_obscurePassword;
        m_password->setEchoMode(m_obscurePassword ? QLineEdit::Password : QLineEdit::Normal);
        m_password->setButtonIcon(m_eye, m_obscurePassword ? Icon::eye : Icon::eyeCrossed);
        const QString tip =
            m_obscurePassword ? QStringLiteral("Show password") : QStringLiteral("Hide password");
        m_eye->setToolTip(tip);
        m_eye->setText(tip);
    });
    fields->addWidget(m_password);
    m_signIn->setObjectName(QStringLiteral("emailSignInButton"));
    fields->addWidget(m_signIn);
    // Return stays active during a sign-in, unlike the button, whose action is taken away; the
    // busy check inside submitEmail() is what stops a second run from here.
    connect(m_password, &QLineEdit::returnPressed, this, [this] { start(submitEmail()); });
    // Typing, moving the cursor or changing the selection in either field dismisses the local
    // error. These signals come often, but clearValidation() does nothing when there is no error
    // to clear.
    for (TextField* field : {m_email, m_password}) {
        connect(field, &QLineEdit::textChanged, this, &AuthActionSection::clearValidation);
        connect(field, &QLineEdit::cursorPositionChanged, this, &AuthActionSection::clearValidation);
        connect(field, &QLineEdit::selectionChanged, this, &AuthActionSection::clearValidation);
    }
    // The widget takes ownership of the effect. Zero opacity, zero height and hidden together are
    // the closed state, matching the initial false of m_showEmailFields.
    m_emailFields->setGraphicsEffect(m_revealFade);
    m_revealFade->setOpacity(0);
    m_emailArea->setFixedHeight(0);
    m_emailArea->hide();
    layout->addWidget(m_emailArea);

    m_reveal->setDuration(emailAreaMs);
    m_reveal->setStartValue(0.0);
    m_reveal->setEndValue(1.0);
    // The animated value itself is not used: valueChanged serves as a tick, and layoutEmailArea()
    // reads the animation's clock.
    connect(m_reveal, &QVariantAnimation::valueChanged, this, [this] { layoutEmailArea(); });
    // When finished arrives the animation is no longer running, so this last pass applies the
    // exact end state rather than an eased value near it.
    connect(m_reveal, &QVariantAnimation::finished, this, [this] { layoutEmailArea(); });

    // Later changes of the service arrive through the watcher; the direct call sets up the initial
    // state, since no signal has been sent for it.
    m_refresh->watch(&service, &AccountSession::changed);
    refresh();
}

AuthActionSection::~AuthActionSection() = default;

std::optional<QString> AuthActionSection::message() const {
    // The local error hides the service's message without discarding it, so that message shows
    // again once the local one is cleared.
    if (m_validationError) {
        return m_validationError;
    }
    return m_service ? m_service->errorMessage() : std::nullopt;
}

void AuthActionSection::refresh() {
    const std::optional<QString> shown = message();
    // The label's old text is the record of what was last shown, so it has to be compared before
    // it is overwritten. Refreshing twice with the same message announces it once; if it was
    // cleared in between, the label was emptied and the message is announced again.
    const bool changed = shown.value_or(QString()) != m_messageText->text();
    m_messageBox->setVisible(shown.has_value());
    m_messageText->setText(shown.value_or(QString()));
    m_messageBox->setAccessibleName(shown.value_or(QString()));
    if (changed && shown) {
        announceAlert(m_messageBox);
    }

    // One busy flag takes the action from all the sign-in buttons, but only the button whose own
    // flag is set shows a spinner. The e-mail toggle keeps its action throughout.
    const bool enabled = !anyBusy();
    m_google->setBusy(m_googleBusy);
    m_google->setAction(enabled ? std::function<void()>([this] { start(submitGoogle()); }) : nullptr);
    if (m_apple != nullptr) {
        m_apple->setBusy(m_appleBusy);
        m_apple->setAction(enabled ? std::function<void()>([this] { start(submitApple()); }) : nullptr);
        m_appleNote->setVisible(m_appleBusy);
    }
    m_signIn->setBusy(m_emailBusy);
    m_signIn->setAction(enabled ? std::function<void()>([this] { start(submitEmail()); }) : nullptr);
    m_toggle->setText(m_showEmailFields ? QStringLiteral("Hide email sign in")
                                        : QStringLiteral("Sign in with email"));
}

void AuthActionSection::clearValidation() {
    // Only the local error is dropped here; a message held by the service is left alone.
    if (m_validationError) {
        m_validationError.reset();
        refresh();
    }
}

QCoro::Task<> AuthActionSection::runBusy(bool AuthActionSection::*flag, std::function<QCoro::Task<>()> work) {
    // The section may be destroyed while the work is awaited. From the co_await on, members may be
    // reached only through this guarded pointer, while the locals stay valid because they live in
    // the coroutine's frame.
    QPointer<AuthActionSection> self(this);
    // Coroutines here run at once up to their first suspension, so the flag is already set before
    // control returns to the event loop and a second click finds the section busy.
    this->*flag = true;
    refresh();
    // The exception is held back so that the flag is cleared and the buttons are enabled again on
    // failure too, before the caller sees it.
    std::exception_ptr failure;
    try {
        co_await work();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        self.data()->*flag = false;
        self->refresh();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> AuthActionSection::submitGoogle() {
    // The method is public and can be called without the button, so it makes the busy check
    // itself.
    if (anyBusy()) {
        co_return;
    }
    // The handler is copied into the runner's parameter, so the copy being run does not depend on
    // the section staying alive.
    co_await runBusy(&AuthActionSection::m_googleBusy, m_googleHandler);
}

QCoro::Task<> AuthActionSection::submitApple() {
    if (anyBusy() || !m_service) {
        co_return;
    }
    m_validationError.reset();
    QPointer<DesktopAuthService> service = m_service;
    // A named local: GCC 12 may destroy a temporary in an awaited call twice.
    const std::function<QCoro::Task<>()> work = [service]() -> QCoro::Task<> {
        // This coroutine reads its capture from the closure, not from its own frame, so the
        // closure must outlive it. The runner's own copy does, as it lasts until the awaited work
        // has ended.
        if (service) {
            co_await service->signInWithApple();
        }
    };
    co_await runBusy(&AuthActionSection::m_appleBusy, work);
}

QCoro::Task<> AuthActionSection::submitEmail() {
    if (anyBusy()) {
        co_return;
    }
    // Only the address is trimmed, so " a@b " is sent as "a@b"; spaces in a password are kept,
    // since they may belong to it.
    const QString email = m_email->text().trimmed();
    const QString password = m_password->text();
    // This is a rough check for an "@" anywhere: "a@" passes, and judging such an address is left
    // to the handler. A refusal here or below returns before any busy flag is set.
    if (email.isEmpty() || !email.contains(QLatin1Char('@'))) {
        m_validationError = QStringLiteral("Please enter a valid email address.");
        refresh();
        co_return;
    }
    // The size counts UTF-16 units: five plain letters are refused and six pass, while a character
    // outside the basic plane counts as two.
    if (password.size() < 6) {
        m_validationError = QStringLiteral("Password must be at least 6 characters.");
        refresh();
        co_return;
    }
    // The box is not updated here, because the runner refreshes right after setting its flag.
    m_validationError.reset();
    // Both texts are captured by value, so edits to the fields, or the end of the section, do not
    // affect the sign-in under way.
    const std::function<QCoro::Task<>()> work = [handler = m_emailHandler, email, password] {
        return handler(email, password);
    };
    co_await runBusy(&AuthActionSection::m_emailBusy, work);
}

void AuthActionSection::toggleEmailFields() {
    // The animation's time is the area's linear progress; reversing part-way goes on from where it stands.
    const int at = m_reveal->state() == QAbstractAnimation::Running ? m_reveal->currentTime()
                                                                    : (m_showEmailFields ? emailAreaMs : 0);
    // The position above had to be read before this flip and before stop(), as it depends on both
    // the flag and the running state. Clicked 120 ms into opening, it is 120 and the area closes
    // from there; clicked when fully open, it is 300.
    m_showEmailFields = !m_showEmailFields;
    // Closing, the focus goes back to the toggle before the fields may hide, which would pass it on.
    if (!m_showEmailFields && m_emailFields->isAncestorOf(QApplication::focusWidget())) {
        m_toggle->setFocus(Qt::OtherFocusReason);
    }
    m_reveal->stop();
    m_reveal->setDirection(m_showEmailFields ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    m_reveal->start();
    // This has to follow start(), which puts a stopped animation at the beginning of its
    // direction: 0 forwards, the full duration backwards. Set earlier, the position would be lost
    // and a reversal would jump.
    m_reveal->setCurrentTime(at);
    // Laid out before the focus moves: when opening, this makes the area visible, and a field
    // inside a hidden area could not take the focus.
    layoutEmailArea();
    // Opening, what is typed next is the address; the area is shown (if still flat) from the start.
    if (m_showEmailFields) {
        m_email->setFocus(Qt::OtherFocusReason);
    }
    refresh();
}

void AuthActionSection::setEmailFieldsShown(bool shown) {
    m_showEmailFields = shown;
    // Once stopped, the animation no longer counts as running, so the layout below goes straight
    // to fully open or fully closed.
    m_reveal->stop();
    layoutEmailArea();
    refresh();
}

void AuthActionSection::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The fields are placed by hand, so their width follows the section only through this call.
    layoutEmailArea();
}

void AuthActionSection::layoutEmailArea() {
    // Opening eases out cubically, closing eases in cubically.
    qreal shown = m_showEmailFields ? 1.0 : 0.0;
    if (m_reveal->state() == QAbstractAnimation::Running) {
        // Progress counts up when opening and down when closing, and both branches below come to 1
        // - (1 - p)³. At 150 of 300 ms either gives 0.875, so reversing part-way changes the
        // direction but not the height. If one curve is changed, the other must be changed to
        // match.
        const qreal progress = qreal(m_reveal->currentTime()) / emailAreaMs;
        shown = m_showEmailFields ? QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress)
                                  : 1 - QEasingCurve(QEasingCurve::InCubic).valueForProgress(1 - progress);
    }
    // The fields keep their full natural height and only the area around them shrinks, so they are
    // uncovered rather than squeezed. With a natural height of 160 and 0.875 shown, the area is
    // 140 high and cuts off the lowest 20.
    const int natural = m_emailFields->sizeHint().height();
    m_emailFields->setGeometry(0, 0, width(), natural);
    m_emailArea->setFixedHeight(qRound(natural * shown));
    // While opening the area is shown even at no height, so that its address field can hold the focus.
    m_emailArea->setVisible(shown > 0 || m_showEmailFields);
    m_revealFade->setOpacity(shown);
    // Fully open, the fields paint directly; the fade is only for the animation.
    m_revealFade->setEnabled(shown < 1.0);
}

// DesktopSignInPage

DesktopSignInPage::DesktopSignInPage(DesktopAuthService& service, const AssetBundle& assets, bool macOS,
                                     QWidget* parent)
    : QWidget(parent)
    , m_service(&service)
    , m_assets(assets)
    , m_balloons(new FloatingBalloonsBackground(assets, this))
    , m_scroll(new QScrollArea(this))
    , m_messageBalance(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed))
    , m_column(new QWidget)
    , m_entrance(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("signInPage"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes straight to the first control; the column scrolls to whatever takes focus.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setAttribute(Qt::WA_TranslucentBackground);
    m_scroll->viewport()->setAutoFillBackground(false);

    auto* area = new QWidget;
    m_slot = new QVBoxLayout(area);
    // These are the resting margins; setEntrance() writes the same values with an addition at the
    // top, so the two places must agree.
    m_slot->setContentsMargins(24, 32, 24, 32);
    m_slot->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_column->setMaximumWidth(420);
    m_column->setMinimumWidth(280);
    // The large stretch gives the column nearly all the width until its maximum stops it. In a
    // viewport 800 wide, 752 remain inside the margins: 420 go to the column and about 166 to each
    // side.
    row->addWidget(m_column, 100);
    row->addStretch(1);
    m_slot->addLayout(row);
    m_slot->addSpacerItem(m_messageBalance);
    m_slot->addStretch(1);
    m_scroll->setWidget(area);
    // The scroll area fills its widget by default; the page's own background shows through instead.
    area->setAutoFillBackground(false);

    auto* columnLayout = new QVBoxLayout(m_column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    auto* card = signInCard();
    card->setObjectName(QStringLiteral("signInCard"));
    columnLayout->addWidget(card);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(28, 32, 28, 26);
    layout->setSpacing(0);

    auto* brand = new QHBoxLayout;
    brand->setSpacing(12);
    brand->addStretch();
    auto* logo = new LogoView(assets.loadPixmap(QStringLiteral("assets/app_icon/app_logo.png")));
    logo->setAccessibleName(QStringLiteral("Vesko"));
    setKitAccessibleRole(logo, QAccessible::Graphic);
    brand->addWidget(logo);
    auto* word =
        new TextLabel(QStringLiteral("VESKO"), TextStyle{.pixelSize = 26, .weight = 900, .letterSpacing = 6});
    word->setSingleLine(true);
    setKitAccessibleRole(word, QAccessible::Heading);
    brand->addWidget(word, 0, Qt::AlignVCenter);
    brand->addStretch();
    layout->addLayout(brand);
    layout->addSpacing(12);
    auto* tagline = new TextLabel(QStringLiteral("Stay social. Skip the scroll."), textStyles::bodySecondary);
    tagline->setAlignment(Qt::AlignHCenter);
    layout->addWidget(tagline);
    layout->addSpacing(24);

    // The constructor already refreshes the section, but the handlers are only called when a
    // sign-in is submitted, so they may safely refer to a page still being built.
    m_section = new AuthActionSection(
        service, assets, [this] { return handleGoogleSignIn(); },
        [this](QString email, QString password) {
            return handleEmailSignIn(std::move(email), std::move(password));
        },
        macOS);
    layout->addWidget(m_section);
    layout->addSpacing(22);
    // The message box opens above the buttons; balanced below the column, it leaves them where they are.
    m_section->messageView()->installEventFilter(this);

    auto* legal =
        new TextLabel(QStringLiteral("By signing in, you agree to our"), textStyles::smallSecondary);
    legal->setAlignment(Qt::AlignHCenter);
    layout->addWidget(legal);
    auto* links = new QHBoxLayout;
    links->setSpacing(0);
    links->addStretch();
    auto* terms = new LinkButton(QStringLiteral("Terms of Service"));
    terms->setObjectName(QStringLiteral("termsLink"));
    terms->setAction([this] { openTerms(); });
    links->addWidget(terms);
    links->addWidget(new TextLabel(QStringLiteral(" & "), textStyles::smallSecondary));
    auto* privacy = new LinkButton(QStringLiteral("Privacy Policy"));
    privacy->setObjectName(QStringLiteral("privacyLink"));
    privacy->setAction([this] { openPrivacy(); });
    links->addWidget(privacy);
    links->addWidget(new TextLabel(QStringLiteral("."), textStyles::smallSecondary));
    links->addStretch();
    layout->addLayout(links);

    // The balloons stay beneath the scroll area, so they are seen through its transparent
    // background and do not cover the controls.
    m_balloons->lower();
    m_fade = new QGraphicsOpacityEffect(m_column);
    m_column->setGraphicsEffect(m_fade);
    m_entrance->setDuration(entranceMs);
    m_entrance->setStartValue(0.0);
    m_entrance->setEndValue(1.0);
    connect(m_entrance, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setEntrance(value.toReal()); });
    connect(m_entrance, &QVariantAnimation::finished, this, [this] { setEntrance(1.0); });
    // Applied before the start so that the column is transparent from its first paint. The page
    // does not have its final height yet; resizeEvent() repeats the calculation when it does.
    setEntrance(0.0);
    m_entrance->start();
}

DesktopSignInPage::~DesktopSignInPage() = default;

bool DesktopSignInPage::isEntering() const {
    return m_entrance->state() == QAbstractAnimation::Running;
}

void DesktopSignInPage::finishEntrance() {
    // Stopping comes first, so that no later tick can move the column back; the end state is then
    // set directly.
    m_entrance->stop();
    setEntrance(1.0);
}

void DesktopSignInPage::setEntrance(qreal progress) {
    // The fade eases out; the slide eases out cubically from 3 % of the page's height.
    const qreal fade = QEasingCurve(QEasingCurve::OutQuad).valueForProgress(progress);
    // The slide runs from 1 down to 0. On a page 800 high the offset starts at 24, for a top
    // margin of 80; half-way through, the slide is 0.125 and the offset 3, for a margin of 38.
    const qreal slide = 1 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress);
    const int offset = qRound(height() * 0.03 * slide);
    // The column sits between two equal stretches, so twice the offset above moves it by the offset.
    m_slot->setContentsMargins(24, 32 + 2 * offset, 24, 32);
    if (progress >= 1.0) {
        // The effect is removed for good, so the column paints directly from then on. The null
        // check makes reaching the end more than once harmless.
        if (m_fade != nullptr) {
            m_column->setGraphicsEffect(nullptr); // deletes the effect
            m_fade = nullptr;
        }
    } else if (m_fade != nullptr) {
        m_fade->setOpacity(fade);
    }
}

bool DesktopSignInPage::eventFilter(QObject* watched, QEvent* event) {
    // A resize counts as well as showing and hiding, because a message that wraps onto more lines
    // makes the box higher. The event is only observed, and still goes on to the box.
    if (watched == m_section->messageView() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide || event->type() == QEvent::Resize)) {
        balanceMessage();
    }
    return QWidget::eventFilter(watched, event);
}

void DesktopSignInPage::balanceMessage() {
    const QWidget* box = m_section->messageView();
    // Visibility is asked relative to the section, so the answer also holds while the page itself
    // is hidden. A box 44 high takes 56 with the spacing of 12: the column and this spacer grow by
    // 56 each, the centred block starts 56 higher, and the buttons, pushed down by 56 inside it,
    // stay in place while the stretches have room.
    const int space = box->isVisibleTo(m_section) ? box->height() + m_section->layout()->spacing() : 0;
    // An unchanged height ends here, so repeated events do not force needless layout passes.
    if (space == m_messageBalance->sizeHint().height()) {
        return;
    }
    m_messageBalance->changeSize(0, space, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // A spacer's new size is not noticed by its layout until the layout is invalidated.
    m_slot->invalidate();
}

void DesktopSignInPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = VeskoColors::of(this).isDark();
    painter.fillRect(rect(), VeskoColors::of(this).surface);
    const QColor glow = VeskoColors::brandOrange();
    // The reach follows the longer side. On a page of 1000 × 800 it is 550, with the centres at
    // (-82.5, -55) and (1082.5, 855), outside opposite corners, so only the outer part of each
    // glow falls on the page.
    const qreal reach = std::max(width(), height()) * 0.55;
    for (const QPointF& centre :
         {QPointF(-reach * 0.15, -reach * 0.1), QPointF(width() + reach * 0.15, height() + reach * 0.1)}) {
        QRadialGradient gradient(centre, reach);
        gradient.setColorAt(0, withOpacity(glow, dark ? 0.22 : 0.16));
        // The outer stop is the same colour at zero opacity, so the glow thins out without
        // shifting in hue.
        gradient.setColorAt(1, withOpacity(glow, 0));
        painter.fillRect(rect(), gradient);
    }
}

void DesktopSignInPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_balloons->setGeometry(rect());
    m_scroll->setGeometry(rect());
    // The slide is a share of the height, so it is recalculated for the new size while the
    // entrance runs. Afterwards the offset is zero at any height.
    if (isEntering()) {
        setEntrance(m_entrance->currentValue().toReal());
    }
}

QCoro::Task<> DesktopSignInPage::handleGoogleSignIn() {
    // The service is copied into a guarded local, and the page is not touched after the await, so
    // either may go away meanwhile. With no service left, the task simply completes.
    QPointer<DesktopAuthService> service = m_service;
    if (service) {
        co_await service->signInWithGoogle();
    }
}

// The strings are taken by value because a coroutine keeps its parameters in its own frame;
// references could outlast what they refer to.
QCoro::Task<> DesktopSignInPage::handleEmailSignIn(QString email, QString password) {
    QPointer<DesktopAuthService> service = m_service;
    if (service) {
        co_await service->signInWithEmail(std::move(email), std::move(password));
    }
}

void DesktopSignInPage::openTerms() {
    // The call returns without waiting for the dialog, and a failure to show it is logged by
    // start(). The bundle is held by reference, so it must outlive the page for the links to work.
    start(DesktopPolicyViewerDialog::show(this, m_assets,
                                          QStringLiteral("assets/policies/terms_and_conditions.html"),
                                          QStringLiteral("Terms of Service")));
}

void DesktopSignInPage::openPrivacy() {
    start(DesktopPolicyViewerDialog::show(this, m_assets,
                                          QStringLiteral("assets/policies/privacy_policy.html"),
                                          QStringLiteral("Privacy Policy")));
}

} // namespace vesko
