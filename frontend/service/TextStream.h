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

// Carries text values to one display at a time. The controller remembers the
// latest value so that a display bound after a rebuild shows the running job
// or the shown result at once instead of waiting for the next value.
class TextStreamController : public QObject {
    Q_OBJECT

public:
    using Listener = std::function<void(const TextValue&)>;

    explicit TextStreamController(QObject* parent = nullptr);

    void add(const TextValue& value);

    // Replaces the previous listener; the binding ends with `context`.
    void listen(QObject* context, Listener listener);

    bool hasValue() const { return m_hasValue; }
    const TextValue& latest() const { return m_latest; }

signals:
    void valueAdded(const vetrano::TextValue& value);

private:
    QMetaObject::Connection m_listener;
    TextValue m_latest;
    bool m_hasValue = false;
};

// A view on a controller, as handed out by the runner's getters.
class TextStream {
public:
    explicit TextStream(TextStreamController* controller) : m_controller(controller) {}

    void listen(QObject* context, TextStreamController::Listener listener) const
    {
        m_controller->listen(context, std::move(listener));
    }
    TextStreamController* controller() const { return m_controller; }

private:
    TextStreamController* m_controller;
};

} // namespace vetrano
