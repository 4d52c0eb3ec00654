/*
 * Connects two bridge methods to the objects that do the work: queries go to a shared
 * orchestrator, openings to an opener held by value. Both are given the same history store.
 */
#include "app/search/SearchRequestHandlers.h"

namespace qvt {

// The documents folder closure is copied because both members need it; closures used by one member
// alone are moved.
SearchRequestHandlers::SearchRequestHandlers(Dependencies dependencies)
    : orchestrator_(SearchQueryOrchestrator::create(
          {dependencies.runtime, dependencies.log, std::move(dependencies.sources), dependencies.history,
           dependencies.documentsFolder, std::move(dependencies.sendEvent)})),
      opener_({dependencies.workspace, dependencies.fileSystem, dependencies.runtime, dependencies.history,
               dependencies.documentsFolder, std::move(dependencies.activateApp),
               std::move(dependencies.navigateSettings), std::move(dependencies.showSettings)}) {}

void SearchRequestHandlers::registerRows(BridgeMethodTable& table) {
    table.bind("search.query", *this, &SearchRequestHandlers::handleSearchQuery);
    table.bind("search.open", *this, &SearchRequestHandlers::handleSearchOpen);
}

// The asking web view is passed along so that late results can reach it after this reply has
// returned.
BridgeResponse SearchRequestHandlers::handleSearchQuery(const BridgeCall& call) {
    return call.succeed(
        orchestrator_->handleSearchQuery(SearchQueryRequest::read(call.payload), call.webView));
}

BridgeResponse SearchRequestHandlers::handleSearchOpen(const BridgeCall& call) {
    return opener_.handleSearchOpen(call);
}

}  // namespace qvt
