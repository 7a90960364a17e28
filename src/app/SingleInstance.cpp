/*
 * Encodes and decodes the start request and its one-byte answer, and keeps requests that arrive
 * before a handler is set. The bytes of RequestMessage come back through ReadRequest; Take passes
 * the request on, and its result travels as Answer's byte to HandOverOf.
 */
#include "app/SingleInstance.h"

#include <QDataStream>
#include <QIODevice>
#include <QTimer>

namespace skinwell {

namespace {

const char Magic[] = "skinwell-start-1";
const char Taken = 'y';
const char Refused = 'n';

} // namespace

void InstanceServer::SetHandler(std::function<bool(const StartRequest &)> handler)
{
    handler_ = std::move(handler);
    if (waiting_.empty())
        return;
    // With this as the context, the call is dropped if the server is destroyed first.
    QTimer::singleShot(0, this, [this] {
        std::vector<StartRequest> requests = std::move(waiting_);
        waiting_.clear();
        for (const StartRequest &request : requests)
            handler_(request);
    });
}

bool InstanceServer::Take(const StartRequest &request)
{
    if (handler_)
        return handler_(request);
    waiting_.push_back(request); // the window is still being made (a box at its start)
    return true;
}

QByteArray RequestMessage(const StartRequest &request)
{
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    // A fixed version keeps the layout the same between builds with different Qt versions.
    out.setVersion(QDataStream::Qt_6_0);
    out << QByteArray(Magic) << request.startupId << request.files;
    return message;
}

Received ReadRequest(const QByteArray &bytes, StartRequest &request)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    QByteArray magic;
    in >> magic;
    // Magic cut short leaves ReadPastEnd, which later reads don't clear, so it ends as Partly. The
    // caller passes all bytes so far each time.
    if (in.status() == QDataStream::Ok && magic != Magic)
        return Received::Foreign;
    in >> request.startupId >> request.files;
    if (in.status() == QDataStream::ReadPastEnd)
        return Received::Partly;
    return in.status() == QDataStream::Ok ? Received::Whole : Received::Foreign;
}

char Answer(bool taken) { return taken ? Taken : Refused; }

HandOver HandOverOf(char answer)
{
    return answer == Taken ? HandOver::Taken : answer == Refused ? HandOver::Refused : HandOver::Unanswered;
}

} // namespace skinwell
