#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace vetrano {

// An absent value is an ordinary event of the stream (it clears a display),
// not the end of it.
using TextValue = std::optional<QString>;

// The signal half of a stream controller; a class template cannot declare
// signals of its own.
class StreamNotifier : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void valueAdded();
};

// Carries values to one display at a time. The controller remembers the
// latest value so that a display bound after a rebuild shows the running job
// or the shown result at once instead of waiting for the next value.
template <typename Value>
class StreamController : public StreamNotifier {
public:
    using Listener = std::function<void(const Value&)>;

    explicit StreamController(QObject* parent = nullptr) : StreamNotifier(parent) {}

    void add(const Value& value)
    {
        m_latest = value;
        m_hasValue = true;
        emit valueAdded();
    }

    // Replaces the previous listener; the binding ends with `context`.
    void listen(QObject* context, Listener listener)
    {
        disconnect(m_listener);
        m_listener = connect(this, &StreamNotifier::valueAdded, context, [this, listener] { listener(m_latest); });
        if (m_hasValue)
            listener(m_latest);
    }

    bool hasValue() const { return m_hasValue; }
    const Value& latest() const { return m_latest; }

private:
    QMetaObject::Connection m_listener;
    Value m_latest{};
    bool m_hasValue = false;
};

// A view on a controller, as handed out by the runner's getters.
template <typename Value>
class Stream {
public:
    explicit Stream(StreamController<Value>* controller) : m_controller(controller) {}

    void listen(QObject* context, typename StreamController<Value>::Listener listener) const
    {
        m_controller->listen(context, std::move(listener));
    }
    StreamController<Value>* controller() const { return m_controller; }

private:
    StreamController<Value>* m_controller;
};

using TextStreamController = StreamController<TextValue>;
using TextStream = Stream<TextValue>;

} // namespace vetrano
