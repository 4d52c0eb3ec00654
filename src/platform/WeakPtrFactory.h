// WeakPtrFactory: weak references to an object that no shared_ptr owns (a member of its owner, or
// one held by a unique_ptr), for the closures it hands to queues, timers, panels and providers.
//
//   class Area {
//       ...
//       WeakPtrFactory<Area> weakFactory_{this};   // the last member, so it expires first
//   };
//   store.start([weak = weakFactory_.weakPtr()](auto snapshot) {
//       if (auto self = weak.lock()) self->publish(snapshot);
//   });
//
// An object owned by a shared_ptr uses `weak_from_this()` instead. The references expire when the
// factory is destroyed; declared last, it goes before the object's other members, so a closure never
// finds a half-destroyed object. Lock and use them on the queue the object lives on.
#pragma once

#include <memory>

namespace qvt {

template <class T>
class WeakPtrFactory {
public:
    explicit WeakPtrFactory(T* owner) : anchor_(owner, [](T*) {}) {}
    WeakPtrFactory(const WeakPtrFactory&) = delete;
    WeakPtrFactory& operator=(const WeakPtrFactory&) = delete;

    std::weak_ptr<T> weakPtr() const { return anchor_; }

private:
    // Shares nothing with the owner's lifetime: it deletes nothing and only marks while it lives.
    std::shared_ptr<T> anchor_;
};

}  // namespace qvt
