/*
 * Drives the sign-in page against fake surroundings: a local HTTP server for the identity and
 * Google endpoints, a command runner that records the URL it is asked to open, and a clock moved
 * by hand. A test usually calls page() to build the service and the page, acts on widgets found by
 * object name, and waits with settle() until no sign-in is running before it reads the message.
 * The checks so follow a click or key to the request it sends, and the answer back to what the
 * page shows. The entrance animation and the balloon placement are tested without page(), since
 * page() skips the first and the second is plain arithmetic.
 */
#include "tests/support/fake_http_server.h"
#include "tests/support/fake_platform.h"
#include "tests/support/find_widget.h"
#include "tests/support/kit_window.h"
#include "tests/support/manual_clock.h"
#include "tests/support/sign_in_peers.h"
#include "tests/support/temp_dir.h"
#include "vesko_desktop/auth/auth_service.h"
#include "vesko_desktop/auth/policy_dialog.h"
#include "vesko_desktop/auth/sign_in_buttons.h"
#include "vesko_desktop/auth/sign_in_page.h"
#include "vesko_desktop/platform/asset_bundle.h"
#include "vesko_desktop/ui/controls/accessibility.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/text_field.h"
#include "vesko_desktop/ui/controls/text_label.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace vesko {
namespace {

using namespace std::chrono_literals;
using testing::find;
using testing::HttpAnswer;
using testing::HttpRequest;

class SignInPageTest : public ::testing::Test {
protected:
    SignInPageTest() {
        installKitAccessibility();
        // The answer is read from the member at each request, so a test may change identityAnswer
        // at any time before the request is made.
        identity.answer = [this](const HttpRequest&) { return identityAnswer; };
        runner.onRun = [this](const testing::FakeCommandRunner::Command& command) {
            // The address is the first argument of the command. With no arguments, value(0) gives
            // an empty string instead of failing, and opened is then not a valid URL.
            opened = QUrl(command.arguments.value(0));
            return CommandResult{};
        };
    }

    // Builds a new service and page on each call, so a test can call it again for another platform
    // or for a fresh state. The macOS flag goes to both the service and the page.
    DesktopSignInPage& page(bool macOS = false) {
        AuthServiceOptions options;
        options.endpoints.identityApiKey = QStringLiteral("key");
        // The identity, token and Google addresses all lead to the same server, which is why
        // emailRequests() has to tell requests apart by path.
        options.endpoints.identityToolkitUrl = testing::baseUrl(identity);
        options.endpoints.secureTokenUrl = testing::baseUrl(identity);
        options.endpoints.googleClientId = QStringLiteral("client");
        options.endpoints.googleClientSecret = QStringLiteral("secret");
        options.endpoints.googleAuthUrl = testing::baseUrl(identity);
        options.endpoints.googleTokenUrl = testing::baseUrl(identity);
        options.endpoints.webAppConfig = QStringLiteral(R"({"apiKey":"web","authDomain":"id.example"})");
        options.endpoints.identityProjectId = QStringLiteral("project");
        // The service takes its time from this clock, so its timeouts run out when a test advances
        // it and not by waiting.
        options.clock = &clock;
        options.macOS = macOS;
        // The old page holds a reference to the old service, so it has to be destroyed before the
        // service is replaced below.
        m_page.reset();
        service = std::make_unique<DesktopAuthService>(dir.paths(), network, runner, options);
        m_page = std::make_unique<DesktopSignInPage>(*service, assets, macOS);
        m_page->resize(900, 760);
        m_page->show();
        // Ends the opening animation at once, so that positions are final and clicks land where
        // the controls stay.
        m_page->finishEntrance();
        return *m_page;
    }

    void click(const char* name) const {
        QWidget* target = find(name);
        // A fatal assertion needs a function returning void, which is why this helper has no
        // result.
        ASSERT_NE(target, nullptr) << name;
        QTest::mouseClick(target, Qt::LeftButton);
    }

    // Replaces what is in both fields, so it can be called repeatedly in one test. The text goes
    // in key by key, as from a user, with any spaces kept.
    void openEmailAndType(const QString& email, const QString& password) {
        // The toggle also hides the fields, so it is clicked only while they are hidden.
        if (!m_page->section()->showsEmailFields()) {
            click("emailToggle");
            ASSERT_TRUE(QTest::qWaitFor([&] { return find("emailField")->isVisible(); }, 1000));
        }
        find<TextField>("emailField")->clear();
        find<TextField>("passwordField")->clear();
        QTest::keyClicks(find("emailField"), email);
        QTest::keyClicks(find("passwordField"), password);
    }

    // nullopt means that no message is on screen, which differs from a visible message with empty
    // text. The words come from the accessible name.
    std::optional<QString> shownMessage() const {
        if (!find("signInMessage")->isVisible()) {
            return std::nullopt;
        }
        return find("signInMessage")->accessibleName();
    }

    std::size_t emailRequests() const {
        std::size_t count = 0;
        for (const HttpRequest& request : identity.requests()) {
            // The comparison adds 1 when it is true and 0 otherwise.
            count += request.path() == "/v1/accounts:signInWithPassword";
        }
        return count;
    }

    // Waits until neither the service nor one of the three sign-in buttons is busy. The limit of 3
    // seconds is real time, whatever the manual clock says; on a timeout the result is false, so
    // callers assert it.
    bool settle() {
        return QTest::qWaitFor(
            [&] {
                return !service->isLoading() && !m_page->section()->isEmailBusy() &&
                       !m_page->section()->isGoogleBusy() && !m_page->section()->isAppleBusy();
            },
            3000);
    }

    testing::TempDataDir dir;
    testing::FakeHttpServer identity;
    // Refuses each sign-in unless a test replaces it, and leads to the "Incorrect email or
    // password" message.
    HttpAnswer identityAnswer{400, R"({"error":{"message":"INVALID_LOGIN_CREDENTIALS"}})"};
    testing::ManualClock clock;
    testing::FakeCommandRunner runner;
    QUrl opened;
    QNetworkAccessManager network;
    // Given the test program's own directory, where the policy documents must be found for
    // TheLinksOpenTheirPolicies to pass.
    AppAssetBundle assets{QCoreApplication::applicationDirPath()};
    // Members are destroyed from last to first, so the page goes before the service it refers to,
    // and the service before the clock, runner and network declared above. Keep this order.
    std::unique_ptr<DesktopAuthService> service;
    std::unique_ptr<DesktopSignInPage> m_page;
};

TEST_F(SignInPageTest, LocalChecksComeBeforeAnyRequest) {
    page();
    struct Case {
        const char* email;
        const char* password;
        std::optional<QString> message; // none: the sign-in is sent
    };
    // The e-mail check is loose: "ana" fails for want of an @, while " ana@ " passes and is sent.
    // The password limit is tried on both sides, with five characters refused and six accepted.
    const Case cases[] = {
        {"ana", "secret1", QStringLiteral("Please enter a valid email address.")},
        {"   ", "secret1", QStringLiteral("Please enter a valid email address.")},
        {"ana@example.org", "12345", QStringLiteral("Password must be at least 6 characters.")},
        {" ana@ ", "123456", std::nullopt},
    };
    // A running total across the cases; the refused ones must leave it unchanged.
    std::size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email);
        openEmailAndType(QString::fromLatin1(c.email), QString::fromLatin1(c.password));
        click("emailSignInButton");
        if (c.message) {
            EXPECT_EQ(shownMessage(), c.message);
            // A request that should not exist can only be missed after some time, so a wrongly
            // sent one gets 50 ms to arrive.
            QTest::qWait(50);
            EXPECT_EQ(emailRequests(), sent);
        } else {
            ASSERT_TRUE(identity.waitForRequests(++sent, 2000));
            ASSERT_TRUE(settle());
            // The spaces typed around the address are gone from the request, so trimming affects
            // what is sent and not just the check.
            EXPECT_EQ(testing::jsonBody(identity.requests().back())["email"], "ana@");
            EXPECT_EQ(shownMessage(),
                      QStringLiteral("Incorrect email or password. Please check and try again."));
        }
    }
}

TEST_F(SignInPageTest, EnterInThePasswordFieldSignsInAndAValidationMessageHidesTheServiceOne) {
    page();
    openEmailAndType(QStringLiteral("ana@example.org"), QStringLiteral("wrong-password"));
    QTest::keyClick(find("emailField"), Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_EQ(emailRequests(), 0u) << "the e-mail field has no Enter action";
    QTest::keyClick(find("passwordField"), Qt::Key_Return);
    ASSERT_TRUE(identity.waitForRequests(1, 2000));
    ASSERT_TRUE(settle());
    const QString incorrect = QStringLiteral("Incorrect email or password. Please check and try again.");
    EXPECT_EQ(shownMessage(), incorrect);

    find<TextField>("passwordField")->clear();
    // Five letters fail the local length check, so the message below appears without a request and
    // stands in front of the one from the service.
    QTest::keyClicks(find("passwordField"), QStringLiteral("short"));
    QTest::keyClick(find("passwordField"), Qt::Key_Return);
    EXPECT_EQ(shownMessage(), QStringLiteral("Password must be at least 6 characters."));
    // Moving the cursor is a change of the field too.
    QTest::keyClick(find("passwordField"), Qt::Key_Left);
    // Editing drops only the validation message. The error of the earlier attempt is still held by
    // the service and shows again.
    EXPECT_EQ(shownMessage(), incorrect);
}

TEST_F(SignInPageTest, AMessageOpensAboveTheButtonsWithoutMovingThem) {
    page();
    m_page->section()->setEmailFieldsShown(true);
    // Where the widget is once the layouts have settled: a layout's activation may post requests to the
    // layouts around it, so what is posted is delivered a few rounds over.
    const auto layoutAndPlace = [&](const char* name) {
        for (int round = 0; round < 4; ++round) {
            QCoreApplication::sendPostedEvents();
        }
        // Measured from the page and not from the parent widget, so a card that grows upwards can
        // be told apart from buttons that move.
        return find(name)->mapTo(m_page.get(), QPoint(0, 0));
    };
    openEmailAndType(QStringLiteral("ana"), QStringLiteral("secret1"));
    // These positions are taken after typing and before the click, so that the message is the one
    // thing that changes between the two measurements.
    const QPoint google = layoutAndPlace("googleButton");
    const QPoint signIn = layoutAndPlace("emailSignInButton");
    const QPoint cardTop = layoutAndPlace("signInCard");

    click("emailSignInButton");
    // "ana" fails the local check, so the message is there right after the click, with no answer
    // to wait for.
    ASSERT_TRUE(shownMessage());
    EXPECT_EQ(layoutAndPlace("googleButton"), google);
    EXPECT_EQ(layoutAndPlace("emailSignInButton"), signIn);
    EXPECT_LT(layoutAndPlace("signInCard").y(), cardTop.y()) << "the card grows upwards";

    QTest::keyClick(find("emailField"), Qt::Key_Left);
    ASSERT_FALSE(shownMessage());
    // The result is dropped; the call is made to deliver more rounds of posted layout work before
    // the comparisons.
    layoutAndPlace("emailSignInButton");
    EXPECT_EQ(layoutAndPlace("emailSignInButton"), signIn);
    // The card has to return to exactly its old place, not just shrink.
    EXPECT_EQ(layoutAndPlace("signInCard"), cardTop);
}

TEST_F(SignInPageTest, ASuccessfulEmailSignInSignsTheServiceIn) {
    // The server's answer decides the outcome here; the typed password only has to pass the local
    // length check.
    identityAnswer = testing::jsonAnswer(200, {{"localId", "u"}, {"idToken", "i"}, {"refreshToken", "r"}});
    page();
    openEmailAndType(QStringLiteral("ana@example.org"), QStringLiteral("correct horse"));
    click("emailSignInButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->isSignedIn(); }, 3000));
    EXPECT_EQ(shownMessage(), std::nullopt);
}

TEST_F(SignInPageTest, WhileGoogleWaitsTheOtherSignInsAreDisabledAndIgnored) {
    page(true);
    // The click runs one command to open the browser. Nothing ever answers the attempt, so it
    // stays busy until the clock reaches its limit.
    click("googleButton");
    auto* google = find<ProviderSignInButton>("googleButton");
    ASSERT_TRUE(google->isBusy());
    EXPECT_EQ(runner.commands.size(), 1u);
    openEmailAndType(QStringLiteral("ana@example.org"), QStringLiteral("correct horse"));
    for (const char* name : {"emailSignInButton", "appleButton", "googleButton"}) {
        EXPECT_FALSE(find(name)->isEnabled()) << name;
        // Clicking each disabled button checks that it also does nothing. The counts below must
        // stay at no e-mail request and one command.
        click(name);
    }
    // Enter in the password field starts a sign-in without going through the button, so a disabled
    // button alone would not stop it.
    QTest::keyClick(find("passwordField"), Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_EQ(emailRequests(), 0u);
    EXPECT_EQ(runner.commands.size(), 1u);
    EXPECT_TRUE(find("emailToggle")->isEnabled()) << "showing and hiding stays usable";
    EXPECT_TRUE(find("termsLink")->isEnabled());

    // Moves the service's clock to its time limit, so the timeout is reached at once instead of
    // after three minutes.
    clock.advance(180s);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(google->isBusy());
    EXPECT_EQ(shownMessage(), QStringLiteral("Google sign in failed: Timed out."));
    for (const char* name : {"emailSignInButton", "appleButton", "googleButton"}) {
        EXPECT_TRUE(find(name)->isEnabled()) << name;
    }
}

TEST_F(SignInPageTest, AppleIsOfferedOnlyOnMacOSAndCancellingItShowsNoMessage) {
    page(false);
    EXPECT_EQ(find("appleButton"), nullptr);
    EXPECT_EQ(find("appleNote"), nullptr);

    // Replaces the page built above, so the lookups that follow find the controls of the macOS
    // page.
    page(true);
    EXPECT_FALSE(find("appleNote")->isVisible());
    click("appleButton");
    EXPECT_TRUE(find<ProviderSignInButton>("appleButton")->isBusy());
    EXPECT_TRUE(find("appleNote")->isVisible());
    ASSERT_TRUE(opened.isValid());
    // The opened address is on this machine. Its port and path show where the service listens for
    // the outcome, and the test uses them to answer in place of the browser.
    const QByteArray host = "localhost:" + QByteArray::number(opened.port());
    const QByteArray body = R"({"error":"auth/popup-closed-by-user"})";
    // Posts the outcome to the opened path with "/complete" added, with Host and Origin naming
    // that same address. Content-Length is taken from the body, here 37 bytes, so that it stays
    // right if the error text is changed.
    const auto reply = testing::sendRaw(static_cast<quint16>(opened.port()),
                                        "POST " + opened.path().toLatin1() +
                                            "/complete HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://" +
                                            host + "\r\nContent-Type: application/json\r\nContent-Length: " +
                                            QByteArray::number(body.size()) + "\r\n\r\n" + body);
    // The post is accepted although it reports an error. The page then treats a closed popup as a
    // cancelled attempt and shows nothing.
    EXPECT_EQ(reply.status, 200);
    ASSERT_TRUE(settle());
    EXPECT_EQ(shownMessage(), std::nullopt);
    EXPECT_FALSE(find("appleNote")->isVisible());
    for (const char* name : {"emailSignInButton", "appleButton", "googleButton"}) {
        EXPECT_TRUE(find(name)->isEnabled()) << name;
    }
}

TEST_F(SignInPageTest, TheEmailAreaOpensAndClosesAndThePasswordCanBeShown) {
    page();
    EXPECT_FALSE(find("emailArea")->isVisible());
    EXPECT_EQ(find<VButton>("emailToggle")->text(), QStringLiteral("Sign in with email"));
    click("emailToggle");
    EXPECT_EQ(find<VButton>("emailToggle")->text(), QStringLiteral("Hide email sign in"));
    // The height is taken right after the click and again at each poll, keeping the lowest. If the
    // area opened in one step, the lowest would equal the final height and the check below would
    // fail.
    int smallest = find("emailArea")->height();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            smallest = std::min(smallest, find("emailArea")->height());
            // Open enough means that the sign-in button's bottom edge fits into the area.
            return find("emailArea")->height() >= find("emailSignInButton")->geometry().bottom();
        },
        1000));
    EXPECT_LT(smallest, find("emailArea")->height()) << "it grows over time";

    auto* password = find<TextField>("passwordField");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // The list is a copy, so the iterator found in it stays valid while triggering the action
    // changes its tooltip.
    QList<QAction*> actions = password->actions();
    // The eye is found by its tooltip, which names what the next press will do and so changes with
    // the echo mode.
    auto eye = std::find_if(actions.begin(), actions.end(), [](QAction* action) {
        return action->toolTip() == QStringLiteral("Show password");
    });
    ASSERT_NE(eye, actions.end());
    (*eye)->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ((*eye)->toolTip(), QStringLiteral("Hide password"));

    click("emailToggle");
    // The area stays visible while it closes and is hidden at the end, so this has to wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !find("emailArea")->isVisible(); }, 1000));
    EXPECT_EQ(find<VButton>("emailToggle")->text(), QStringLiteral("Sign in with email"));
}

TEST_F(SignInPageTest, TheSignInLabelIsWhiteOnTheBrandOrange) {
    page();
    click("emailToggle");
    QWidget* button = find("emailSignInButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isVisible(); }, 1000));
    const QImage face = button->grab().toImage();
    // Smoothed letter edges blend white with the orange, so the pixels differ widely. Starting
    // from black and keeping the lightest one finds the pure label colour inside the strokes.
    QColor brightest = Qt::black;
    for (int y = 0; y < face.height(); ++y) {
        for (int x = 0; x < face.width(); ++x) {
            if (face.pixelColor(x, y).lightness() > brightest.lightness()) {
                brightest = face.pixelColor(x, y);
            }
        }
    }
    EXPECT_EQ(brightest.rgb(), QColor(Qt::white).rgb()) << "the label is drawn in white";
}

TEST_F(SignInPageTest, ControlsAreNamedAsTheyReadForAssistiveTechnology) {
    page(true);
    click("emailToggle");
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("emailField")->isVisible(); }, 1000));
    // Each row holds an object name, the name a screen reader gets, and the role. The toggle reads
    // "Hide email sign in" because the area was opened first.
    const std::tuple<const char*, QString, QAccessible::Role> controls[] = {
        {"googleButton", QStringLiteral("Continue with Google"), QAccessible::Button},
        {"appleButton", QStringLiteral("Continue with Apple"), QAccessible::Button},
        {"emailToggle", QStringLiteral("Hide email sign in"), QAccessible::Button},
        {"emailField", QStringLiteral("Email address"), QAccessible::EditableText},
        {"passwordField", QStringLiteral("Password"), QAccessible::EditableText},
        {"emailSignInButton", QStringLiteral("Sign in"), QAccessible::Button},
        {"termsLink", QStringLiteral("Terms of Service"), QAccessible::Link},
        {"privacyLink", QStringLiteral("Privacy Policy"), QAccessible::Link},
    };
    for (const auto& [name, label, role] : controls) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(find(name));
        ASSERT_NE(node, nullptr) << name;
        EXPECT_EQ(node->text(QAccessible::Name), label) << name;
        EXPECT_EQ(node->role(), role) << name;
    }
    // A busy provider button keeps its label as its name.
    click("googleButton");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(find("googleButton"))->text(QAccessible::Name),
              QStringLiteral("Continue with Google"));
    // Lets the Google attempt time out, so that none is still running when the fixture is torn
    // down.
    clock.advance(180s);
    ASSERT_TRUE(settle());
}

TEST_F(SignInPageTest, TabReachesEveryControlInReadingOrder) {
    page(true);
    click("emailToggle");
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("emailField")->isVisible(); }, 1000));
    // Activation is asynchronous: the window has no focus widget until it arrives.
    m_page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_page.get()));
    // Starts from the page itself, so that the first Tab lands on the first control.
    m_page->setFocus();
    QStringList order;
    // Nine presses for the nine names expected below. Each key goes to the widget that has the
    // focus at that moment, and a lost focus is recorded as "(none)", so a failure shows where the
    // chain broke.
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_page.get(),
                        Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        // The password field's eye is the field's own button, named only by its tooltip.
        order.append(!focused                                                ? QStringLiteral("(none)")
                     : focused->toolTip() == QStringLiteral("Show password") ? QStringLiteral("eye")
                                                                             : focused->objectName());
    }
    EXPECT_EQ(order, (QStringList{"googleButton", "appleButton", "emailToggle", "emailField", "passwordField",
                                  "eye", "emailSignInButton", "termsLink", "privacyLink"}));
}

// Opening the e-mail area from the keyboard hands the focus to the address, so typing goes on there.
TEST_F(SignInPageTest, OpeningTheEmailAreaByKeyFocusesTheAddress) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        // A new page for each key, so that the e-mail area starts closed both times.
        page();
        m_page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_page.get()));
        find("emailToggle")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), key);
        // At once, so that nothing typed while the area opens is lost.
        ASSERT_EQ(QApplication::focusWidget(), find("emailField")) << key;
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("me@example.com"));
        EXPECT_EQ(find<TextField>("emailField")->text(), QStringLiteral("me@example.com")) << key;

        // Closed again, the area gives the focus back to its toggle.
        find<VButton>("emailToggle")->activate();
        EXPECT_EQ(QApplication::focusWidget(), find("emailToggle")) << key;
    }
}

TEST_F(SignInPageTest, TheGoogleButtonShowsTheKitsFocusRing) {
    page();
    m_page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_page.get()));
    m_page->setFocus();
    // The focus has to arrive by Tab, since the ring marks focus given by the keyboard.
    QTest::keyClick(m_page.get(), Qt::Key_Tab);
    QWidget* google = find("googleButton");
    ASSERT_EQ(QApplication::focusWidget(), google);
    EXPECT_TRUE(testing::focusRingShows(google));
}

TEST_F(SignInPageTest, TheLinksOpenTheirPolicies) {
    page();
    QWidget window;
    const std::pair<const char*, QString> links[] = {{"termsLink", QStringLiteral("Terms of Service")},
                                                     {"privacyLink", QStringLiteral("Privacy Policy")}};
    for (const auto& [link, title] : links) {
        click(link);
        auto* dialog = m_page->findChild<DesktopPolicyViewerDialog*>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->accessibleName(), title);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isLoading(); }, 2000));
        // On failure this prints the loader's own error, which helps when a document is not where
        // the bundle looks.
        EXPECT_FALSE(dialog->loadError()) << dialog->loadError().value_or(QString()).toStdString();
        QTest::mouseClick(dialog->findChild<VButton*>("policyFooterClose"), Qt::LeftButton);
        // The first dialog must be gone before the next link is clicked, or findChild could return
        // it again.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_page->findChild<DesktopPolicyViewerDialog*>() == nullptr; }, 2000));
    }
}

TEST_F(SignInPageTest, BalloonsMoveOnlyWhileThePageIsOnScreen) {
    page();
    FloatingBalloonsBackground* balloons = m_page->balloons();
    EXPECT_TRUE(balloons->isAnimating());
    // Lets clicks pass through the moving background to what lies beneath.
    EXPECT_TRUE(balloons->testAttribute(Qt::WA_TransparentForMouseEvents));
    m_page->hide();
    EXPECT_FALSE(balloons->isAnimating());
    m_page->show();
    EXPECT_TRUE(balloons->isAnimating());
    m_page->showMinimized();
    // Hiding takes effect within the call, but a minimised state is reported by the window system
    // later, so this and the restore below are waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !balloons->isAnimating(); }, 1000));
    m_page->showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return balloons->isAnimating(); }, 1000));
}

TEST_F(SignInPageTest, ThePageFadesAndSlidesInOnce) {
    AuthServiceOptions options;
    options.clock = &clock;
    service = std::make_unique<DesktopAuthService>(dir.paths(), network, runner, options);
    // Built by hand because page() would end the entrance. As a local object it is destroyed
    // before the service it refers to.
    DesktopSignInPage fresh(*service, assets, false);
    fresh.resize(900, 760);
    fresh.show();
    EXPECT_TRUE(fresh.isEntering());
    auto* card = fresh.findChild<QWidget*>(QStringLiteral("signInCard"));
    // Taken straight after show(), while the card is still at its lower starting point; y grows
    // downwards, so sliding up makes it smaller.
    const int startTop = card->mapTo(&fresh, QPoint()).y();
    // Allows half a second beyond the animation's own length for a slow machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fresh.isEntering(); }, DesktopSignInPage::entranceMs + 500));
    EXPECT_LT(card->mapTo(&fresh, QPoint()).y(), startTop) << "it slid up";
    EXPECT_EQ(card->parentWidget()->graphicsEffect(), nullptr) << "the fade is gone once in place";
}

TEST(FloatingBalloonsTest, BalloonsRiseFromBelowTheBottomToAboveTheTop) {
    const BalloonSpec& first = FloatingBalloonsBackground::balloons().front();
    EXPECT_EQ(FloatingBalloonsBackground::balloons().size(), 10u);
    const QSizeF area(1000, 800);
    // First balloon: progress is t × 0.85 + 0.1.
    const auto quarter = FloatingBalloonsBackground::place(first, (0.25 - 0.1) / 0.85, area, true);
    EXPECT_NEAR(quarter.rect.top(), 0.75 * (800 + 128) - 64, 1e-6) << "low on its way up";
    EXPECT_NEAR(quarter.opacity, std::sin(std::numbers::pi / 4) * 0.75, 1e-6);
    // Half way up, the top edge is at 400, the sideways sway is zero, which leaves the left edge
    // at 80, and the opacity is at its peak.
    const auto middle = FloatingBalloonsBackground::place(first, (0.5 - 0.1) / 0.85, area, true);
    EXPECT_NEAR(middle.rect.top(), 0.5 * (800 + 128) - 64, 1e-6);
    EXPECT_NEAR(middle.rect.left(), 0.08 * 1000 + std::sin(2 * std::numbers::pi) * 24, 1e-6);
    EXPECT_NEAR(middle.opacity, 0.75, 1e-6);
    // The last argument changes only the peak here: 0.85 when false against 0.75 when true.
    EXPECT_NEAR(FloatingBalloonsBackground::place(first, (0.5 - 0.1) / 0.85, area, false).opacity, 0.85,
                1e-6);
    EXPECT_EQ(middle.rect.width(), 64);
}

} // namespace
} // namespace vesko
