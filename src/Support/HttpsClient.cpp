#include "Support/HttpsClient.h"

#include "ModelKit/BackgroundJob.h"
#include "Platform/DetachedJobs.h"
#include "Support/WebAddress.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

HttpsClient::HttpsClient(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), network_(new QNetworkAccessManager(this)) {
    network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HttpsClient::HttpsClient(const QSslConfiguration& tls, std::chrono::milliseconds timeout, QObject* parent)
    : HttpsClient(Options{tls, timeout}, parent) {}

HttpsClient::~HttpsClient() = default;

QNetworkRequest HttpsClient::request(const QUrl& url) const {
    QNetworkRequest request(url);
    request.setSslConfiguration(options_.tls);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return request;
}

std::optional<QString> HttpsClient::refusal(const QUrl& url) {
    if (!WebAddress::secure(url.toString(QUrl::FullyEncoded)))
        return QStringLiteral("The address is not a secure https address.");
    // The toolkit looks the host up and talks to it on threads of its own, which it starts as the
    // request goes out: one the system refuses (the user's task limit) would leave the request
    // waiting on it for good, and the toolkit's network thread broken for every later one.
    if (!DetachedJobs::threadCanStart()) return QString::fromUtf8(kNoThreadRefusal);
    return std::nullopt;
}

void HttpsClient::get(const QUrl& url, Completion done) {
    if (const std::optional<QString> refused = refusal(url)) {
        Response response;
        response.error = *refused;
        done(response);
        return;
    }
    track(network_->get(request(url)), std::move(done));
}

void HttpsClient::postJson(const QUrl& url, const QByteArray& body, Completion done) {
    if (const std::optional<QString> refused = refusal(url)) {
        Response response;
        response.error = *refused;
        done(response);
        return;
    }
    QNetworkRequest post = request(url);
    post.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    track(network_->post(post, body), std::move(done));
}

void HttpsClient::cancelAll() {
    for (QNetworkReply* reply : network_->findChildren<QNetworkReply*>()) {
        if (reply->isRunning()) reply->abort();
    }
}

void HttpsClient::track(QNetworkReply* reply, Completion done) {
    struct Exchange {
        QByteArray body;
        bool timedOut = false;
    };
    auto exchange = std::make_shared<Exchange>();
    const qsizetype cap = options_.maximumBodyBytes;
    connect(reply, &QNetworkReply::readyRead, this, [reply, exchange, cap] {
        const QByteArray chunk = reply->readAll();
        if (exchange->body.size() < cap) exchange->body.append(chunk.left(cap - exchange->body.size()));
    });
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply, exchange] {
        exchange->timedOut = true;
        reply->abort();
    });
    deadline->start(options_.timeout);
    connect(reply, &QNetworkReply::finished, this, [reply, exchange, cap, done = std::move(done)] {
        reply->deleteLater();
        // An abandoned reply (time-out, cancelAll) is closed and has nothing more to read.
        if (reply->isOpen()) {
            const QByteArray rest = reply->readAll();
            if (exchange->body.size() < cap) exchange->body.append(rest.left(cap - exchange->body.size()));
        }
        Response response;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (exchange->timedOut) {
            response.kind = Response::Kind::failed;
            response.error = QString::fromLatin1(kTimedOut);
        } else if (status.isValid()) {
            response.kind = Response::Kind::answered;
            response.status = status.toInt();
            response.body = exchange->body;
        } else if (reply->error() != QNetworkReply::NoError) {
            response.kind = Response::Kind::failed;
            response.error = reply->errorString();
        } else {
            response.kind = Response::Kind::noStatus;
        }
        done(response);
    });
}
