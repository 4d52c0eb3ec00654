// Observation: a registration for platform notifications that ends when its token is destroyed.
//
//   storeObservation_ = store->observeChanges(runtime.mainQueue(), [weak] { ... });
//   storeObservation_.reset();   // no callback is queued after this
//
// Thread affinity: destroy the token on any thread; a callback already queued may still run, so
// callbacks hold their owner weakly.
#pragma once

namespace qvt {

class ObservationToken {
public:
    virtual ~ObservationToken() = default;
};

}  // namespace qvt
