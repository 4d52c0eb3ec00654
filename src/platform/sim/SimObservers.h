// SimObservers: the observers of one simulated notification, each with the queue it is delivered
// on. `post` queues every live observer's callback; destroying a token removes its observer.
//
//   token_ = observers.add(queue, [] { ... });
//   observers.post();   // each callback runs when its queue gets to it
//
// Thread affinity: any thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/Observation.h"
#include "platform/Runtime.h"

namespace qvt::sim {

class SimObservers {
public:
    std::unique_ptr<ObservationToken> add(DispatchQueue& queue, std::function<void()> callback) {
        std::lock_guard lock(state_->mutex);
        auto id = state_->nextId++;
        state_->entries[id] = Entry{&queue, std::make_shared<std::function<void()>>(std::move(callback))};
        return std::make_unique<Token>(state_, id);
    }

    void post() {
        std::lock_guard lock(state_->mutex);
        for (const auto& [id, entry] : state_->entries) {
            std::weak_ptr<std::function<void()>> callback = entry.callback;
            entry.queue->async([callback] {
                if (auto live = callback.lock()) (*live)();
            });
        }
    }

    std::size_t count() const {
        std::lock_guard lock(state_->mutex);
        return state_->entries.size();
    }

private:
    struct Entry {
        DispatchQueue* queue;
        std::shared_ptr<std::function<void()>> callback;
    };
    struct State {
        mutable std::mutex mutex;
        std::map<int, Entry> entries;
        int nextId = 1;
    };
    class Token final : public ObservationToken {
    public:
        Token(std::shared_ptr<State> state, int id) : state_(std::move(state)), id_(id) {}
        ~Token() override {
            std::lock_guard lock(state_->mutex);
            state_->entries.erase(id_);
        }

    private:
        std::shared_ptr<State> state_;
        int id_;
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace qvt::sim
