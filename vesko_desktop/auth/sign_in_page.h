#pragma once

#include "vesko_desktop/auth/auth_service.h"
#include "vesko_desktop/auth/sign_in_background.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QGraphicsOpacityEffect;
class QScrollArea;
class QSpacerItem;
class QVariantAnimation;
class QVBoxLayout;

namespace vesko {

class AssetBundle;
class BrandButton;
class CoalescedRefresh;
class TextField;
class TextLabel;
class ProviderSignInButton;
class VButton;

// The sign-in controls: the message box, the provider buttons, the e-mail area with its toggle. Only one
// sign-in started here runs at a time; while it does, all three sign-in actions are disabled.
//
// Reached by objectName: "signInMessage", "googleButton", "appleButton", "appleNote", "emailToggle",
// "emailArea", "emailField", "passwordField", "emailSignInButton".
class AuthActionSection : public QWidget {
    Q_OBJECT

public:
    using GoogleHandler = std::function<QCoro::Task<>()>;
    using EmailHandler = std::function<QCoro::Task<>(QString, QString)>;

    static constexpr int emailAreaMs = 300;

    AuthActionSection(DesktopAuthService& service, const AssetBundle& assets, GoogleHandler google,
                      EmailHandler email, bool macOS, QWidget* parent = nullptr);
    ~AuthActionSection() override;

    // The message shown now: the local check's, else the service's.
    std::optional<QString> message() const;
    bool isGoogleBusy() const { return m_googleBusy; }
    bool isAppleBusy() const { return m_appleBusy; }
    bool isEmailBusy() const { return m_emailBusy; }
    bool showsEmailFields() const { return m_showEmailFields; }
    // The message box, shown only while there is a message.
    QWidget* messageView() const { return m_messageBox; }

    // Opens or closes the e-mail area at once, without the animation (for pictures).
    void setEmailFieldsShown(bool shown);

    // The three actions, as the controls run them.
    QCoro::Task<> submitGoogle();
    QCoro::Task<> submitApple();
    QCoro::Task<> submitEmail();
    void toggleEmailFields();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool anyBusy() const { return m_googleBusy || m_appleBusy || m_emailBusy; }
    // Runs one sign-in with its busy flag set. The flag is cleared afterwards unless the section has gone
    // meanwhile, and a failure is passed on.
    QCoro::Task<> runBusy(bool AuthActionSection::*flag, std::function<QCoro::Task<>()> work);
    void refresh();
    void clearValidation();
    void layoutEmailArea();

    QPointer<DesktopAuthService> m_service;
    GoogleHandler m_googleHandler;
    EmailHandler m_emailHandler;
    std::optional<QString> m_validationError;
    bool m_googleBusy = false;
    bool m_appleBusy = false;
    bool m_emailBusy = false;
    bool m_showEmailFields = false;
    bool m_obscurePassword = true;

    QWidget* m_messageBox;
    TextLabel* m_messageText;
    ProviderSignInButton* m_google;
    ProviderSignInButton* m_apple = nullptr;
    TextLabel* m_appleNote = nullptr;
    VButton* m_toggle;
    QWidget* m_emailArea;
    QWidget* m_emailFields;
    TextField* m_email;
    TextField* m_password;
    QAction* m_eye = nullptr;
    BrandButton* m_signIn;
    QVariantAnimation* m_reveal;
    QGraphicsOpacityEffect* m_revealFade;
    CoalescedRefresh* m_refresh;
};

// The page shown while nobody is signed in: the page colour with its glows and balloons, and in a
// centred column the card with the logo, the tagline, the sign-in controls and the legal line, whose
// links open the policy viewer. It fades and slides in once when created.
//
// Reached by objectName: "signInPage", "signInCard", "balloons", "termsLink", "privacyLink", and the
// section's names.
class DesktopSignInPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int entranceMs = 700;

    DesktopSignInPage(DesktopAuthService& service, const AssetBundle& assets,
                      bool macOS = AuthServiceOptions::isMacOSBuild(), QWidget* parent = nullptr);
    ~DesktopSignInPage() override;

    AuthActionSection* section() const { return m_section; }
    FloatingBalloonsBackground* balloons() const { return m_balloons; }
    bool isEntering() const;
    // Ends the entrance at once (for pictures).
    void finishEntrance();

    QCoro::Task<> handleGoogleSignIn();
    QCoro::Task<> handleEmailSignIn(QString email, QString password);
    void openTerms();
    void openPrivacy();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setEntrance(qreal progress);
    void balanceMessage();

    QPointer<DesktopAuthService> m_service;
    const AssetBundle& m_assets;
    FloatingBalloonsBackground* m_balloons;
    QScrollArea* m_scroll;
    QVBoxLayout* m_slot;
    // Below the column, as high as the shown message box takes: the centred column then grows upwards.
    QSpacerItem* m_messageBalance;
    QWidget* m_column;
    AuthActionSection* m_section;
    QGraphicsOpacityEffect* m_fade = nullptr;
    QVariantAnimation* m_entrance;
};

} // namespace vesko
