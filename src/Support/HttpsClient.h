#pragma once
// The one way the application talks to a web service: one HTTPS request at a time per call, to
// an address that must be https with a host and without user information, checked against the
// trusted certificate authorities of the given TLS configuration (the system's by default; never
// without verification). No cookies are stored or sent, no credentials are offered, no redirect
// is followed (a 3xx is an answer like any other), nothing is cached, and the answer's body is
// kept up to a cap (the rest is read and dropped). A request that takes longer than the time-out
// is abandoned; one the system allows no thread for fails at once. Main thread only; the answer
// arrives on the main thread, never after the client is gone.

#include <QByteArray>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;

class HttpsClient : public QObject {
    Q_OBJECT
public:
    struct Options {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        std::chrono::milliseconds timeout{25'000};
        qsizetype maximumBodyBytes = 64 * 1024;
    };

    struct Response {
        enum class Kind {
            answered,    // `status` and `body` hold the server's answer
            noStatus,    // the exchange ended without an HTTP status
            failed,      // no answer: `error` says why (connection, TLS, time-out)
        };
        Kind kind = Kind::failed;
        int status = 0;
        QByteArray body;
        QString error;

        bool succeeded() const { return kind == Kind::answered && status >= 200 && status <= 299; }
    };
    using Completion = std::function<void(const Response&)>;

    static constexpr const char* kTimedOut = "The request timed out.";

    explicit HttpsClient(Options options, QObject* parent = nullptr);
    // The system's body cap, with these authorities and this time-out.
    HttpsClient(const QSslConfiguration& tls, std::chrono::milliseconds timeout, QObject* parent = nullptr);
    ~HttpsClient() override;

    // `url` must pass WebAddress::secure; anything else fails at once without a connection, as
    // does a request while no thread can be had (the user's task limit: `kNoThreadRefusal`).
    void get(const QUrl& url, Completion done);
    void postJson(const QUrl& url, const QByteArray& body, Completion done);
    // Abandons every request under way; each still completes, as failed.
    void cancelAll();

private:
    // Why a request to `url` is not sent at all; none when it may go.
    static std::optional<QString> refusal(const QUrl& url);
    QNetworkRequest request(const QUrl& url) const;
    void track(class QNetworkReply* reply, Completion done);

    Options options_;
    QNetworkAccessManager* network_;
};
