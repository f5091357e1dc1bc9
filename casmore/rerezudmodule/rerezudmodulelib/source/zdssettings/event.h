#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Rerezud {

using EventToken = uint64_t;  // 0 is never handed out

// A list of handlers. Raise calls a snapshot of the list, taken under the event's own
// lock, outside that lock, in the order of addition and on the raising thread, so a
// handler may add or remove handlers (the change counts from the next raise) and may
// call back into the raiser. A handler removed while another thread raises may still be
// called once by that raise. Any thread may add, remove and raise.
template <typename... Args>
class CEvent {
public:
    using Handler = std::function<void(Args...)>;

    CEvent() = default;
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // An empty handler is not added and gets the token 0.
    EventToken Add(Handler handler)
    {
        if (!handler)
            return 0;
        auto shared = std::make_shared<const Handler>(std::move(handler));
        std::lock_guard<std::mutex> lock(m_mutex);
        const EventToken token = ++m_lastToken;
        m_handlers.push_back({token, std::move(shared)});
        return token;
    }

    // Whether the token named a handler of this event.
    bool Remove(EventToken token)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_handlers.begin(); it != m_handlers.end(); ++it) {
            if (it->token == token) {
                m_handlers.erase(it);
                return true;
            }
        }
        return false;
    }

    void Raise(Args... args) const
    {
        std::vector<std::shared_ptr<const Handler>> snapshot;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            snapshot.reserve(m_handlers.size());
            for (const Registration& r : m_handlers)
                snapshot.push_back(r.handler);
        }
        for (const auto& handler : snapshot)
            (*handler)(args...);
    }

private:
    struct Registration {
        EventToken token;
        std::shared_ptr<const Handler> handler;  // shared with snapshots that still run it
    };

    mutable std::mutex m_mutex;
    EventToken m_lastToken = 0;
    std::vector<Registration> m_handlers;
};

} // namespace Rerezud
