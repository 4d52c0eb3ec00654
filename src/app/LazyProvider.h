// LazyProvider: a provider built on its first use and then kept, on the main queue only.
//
//   LazyProvider<StartAppProvider> startAppProvider_{runtime.mainQueue(), [this] { return makeStartApps();
//   }}; startAppProvider_.get().refreshIndexIfNeeded(...);
//
// Building is confined to the main queue, where every reader of the provider runs, so two threads
// can never build it at once. Work that must happen elsewhere (warming an index on a utility queue)
// takes the provider's shared_ptr from the main queue: build first, then dispatch. A use from any
// other queue is a programming error and stops the process.
// Thread affinity: main queue only.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "platform/Check.h"
#include "platform/Runtime.h"

namespace qvt {

template <typename T>
class LazyProvider {
public:
    using Factory = std::function<std::shared_ptr<T>()>;

    LazyProvider(DispatchQueue& mainQueue, Factory make) : mainQueue_(mainQueue), make_(std::move(make)) {}

    T& get() { return *shared(); }

    std::shared_ptr<T> shared() {
        QVT_CHECK(mainQueue_.isCurrent());
        if (!provider_) {
            provider_ = make_();
            QVT_CHECK(provider_ != nullptr);
        }
        return provider_;
    }

    bool isBuilt() const { return provider_ != nullptr; }

private:
    DispatchQueue& mainQueue_;
    Factory make_;
    std::shared_ptr<T> provider_;
};

}  // namespace qvt
