/*
 * Keeps the latest value and passes it to a single listener.
 */
#include "service/TextStream.h"

namespace vetrano {

TextStreamController::TextStreamController(QObject* parent) : QObject(parent) {}

void TextStreamController::add(const TextValue& value)
{
    m_latest = value;
    m_hasValue = true;
    emit valueAdded(value);
}

void TextStreamController::listen(QObject* context, Listener listener)
{
    // Disconnecting first keeps one listener; a value already held is replayed to the new one at
    // once.
    disconnect(m_listener);
    m_listener = connect(this, &TextStreamController::valueAdded, context, listener);
    if (m_hasValue)
        listener(m_latest);
}

} // namespace vetrano
